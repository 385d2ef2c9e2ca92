// Messages to the user: the routines yo, confirm, errmsg and winYo, which
// show their message through the installed presenter (or, where no window
// can be shown, log the text and return the default answer at once), the
// suppression of repeated messages within one operation, the number displays
// YoNumbers and Numbers, appcap, beep, LastErrorMessage and makeicon.
#include <cctype>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_sound.h"
#include "platform/core/pl_loop.h"
#include "platform/core/pl_save.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"

namespace korvane {

TmessageMode messageMode = TmessageMode::automatic;

namespace {

std::string wdx(const std::string& group, const std::string& term) {
  return osExists() ? osText().wd(group, term) : term;
}

// ---- repeated messages ----------------------------------------------------

// Explicit operation scopes: depth and the id of the outermost one.
int32_t scopeDepth = 0;
uint64_t scopeId = 0, scopeCounter = 0;

struct Tmemo {
  std::string operation;             // key of the operation the memo belongs to
  std::map<std::string, bool> shown; // message kind + text -> the answer given
};
Tmemo& memo() {
  static Tmemo m;
  return m;
}

// The operation under way: the outermost message scope, else the outermost
// procedure on os's trace within the main loop's unit of work (a procedure
// left on the trace by one click does not join the next click's questions);
// empty outside both.
std::string currentOperation() {
  if (scopeDepth > 0) return "s" + std::to_string(scopeId);
  if (osExists() && !os.procnames.empty())
    return "p" + std::to_string(os.procOperation) + "." + std::to_string(platform::workSerial());
  return "";
}

// True when the same message was shown earlier in this operation; `answer`
// then gets the answer it had.
bool repeated(const std::string& key, bool& answer) {
  Tmemo& m = memo();
  const std::string op = currentOperation();
  if (op != m.operation) {
    m.shown.clear();
    m.operation = op;
  }
  if (op.empty()) return false;
  auto it = m.shown.find(key);
  if (it == m.shown.end()) return false;
  answer = it->second;
  return true;
}

void remember(const std::string& key, bool answer) {
  if (!memo().operation.empty()) memo().shown[key] = answer;
}

// ---- showing --------------------------------------------------------------

// Shows the request modally through the presenter; none when no window can
// be shown.
TmessageAnswer runDialog(const TmessageRequest& request) {
  if (!messageWindowsPossible()) return TmessageAnswer::none;
  const bool was = appState().yoActive;
  appState().yoActive = true;
  const TmessageAnswer r = messagePresenter()->show(request);
  appState().yoActive = was;
  return r;
}

TmessageRequest request(TmessageKind kind, const std::string& text,
                        std::vector<std::string> buttons) {
  TmessageRequest r;
  r.kind = kind;
  r.text = text;
  r.buttons = std::move(buttons);
  return r;
}

std::string formatNumber(double v) {
  char buf[400]; // the longest fixed text of a double has 309 digits before the point
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
  const bool whole = std::trunc(v) == v;
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, whole ? 0 : 10);
  if (res.ec != std::errc()) return "?";
  const std::string s(buf, res.ptr);
  if (whole) return s;
  std::string t = s;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') return s; // a fraction below the tenth decimal
  return t;
}

std::string numberLines(const std::string* text, std::initializer_list<double> values) {
  std::string s = text ? *text : std::string();
  bool first = text == nullptr;
  for (double v : values) {
    if (!first) s += '\r';
    s += formatNumber(v);
    first = false;
  }
  return s;
}

} // namespace

// ---------------------------------------------------------------------------
// When windows can be shown.

bool messageWindowsPossible() {
  if (messageMode == TmessageMode::headless) return false;
  if (!messagePresenter() || !platform::isMainThread()) return false;
  const bool automatic = messageMode == TmessageMode::automatic;
  if (automatic) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
      return false;
  }
  return messagePresenter()->windowsPossible(automatic);
}

void setMessagePresenter(TmessagePresenter* p) {
  appState().messagePresenter = p;
}

TmessagePresenter* messagePresenter() {
  return appState().messagePresenter;
}

TmessageOperation::TmessageOperation() {
  if (scopeDepth++ == 0) scopeId = ++scopeCounter;
}

TmessageOperation::~TmessageOperation() {
  --scopeDepth;
}

// ---------------------------------------------------------------------------
// The routines.

namespace {
// Messages from other threads are only logged: the window and the memo of
// shown messages belong to the main thread.
bool mainThread() {
  return platform::isMainThread();
}
} // namespace

void yo(const std::string& text) {
  const std::string key = "yo\n" + text;
  bool answer = false;
  if (mainThread() && repeated(key, answer)) return;
  log("yo: " + text);
  if (!messageWindowsPossible()) {
    if (mainThread()) remember(key, true);
    return;
  }
  remember(key, true);
  runDialog(request(TmessageKind::info, userText(text), {wdx("general", "OK")}));
}

bool confirm(const std::string& question, int32_t x, int32_t y) {
  const std::string key = "confirm\n" + question;
  bool answer = false;
  if (mainThread() && repeated(key, answer)) return answer;
  if (!messageWindowsPossible()) {
    log("confirm (answered no): " + question);
    if (mainThread()) remember(key, false);
    return false;
  }
  TmessageRequest ask =
      request(TmessageKind::question, question, {wdx("general", "Yes"), wdx("general", "No")});
  ask.x = x;
  ask.y = y;
  answer = runDialog(ask) == TmessageAnswer::first;
  remember(key, answer);
  log(std::string(answer ? "confirm (yes): " : "confirm (no): ") + question);
  return answer;
}

void errmsg(const std::string& text) {
  const std::string key = "errmsg\n" + text;
  bool answer = false;
  if (mainThread() && repeated(key, answer)) return;
  log("errmsg: " + text);
  if (!messageWindowsPossible()) {
    if (mainThread()) remember(key, true);
    return;
  }
  remember(key, true);
  const TmessageAnswer a = runDialog(
      request(TmessageKind::error, userText(text), {wdx("general", "OK"), "copy to clipboard"}));
  if (a == TmessageAnswer::second) messagePresenter()->copyText(text);
}

std::string userText(const std::string& text) {
  auto word = [&](size_t at) {
    size_t e = at;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
      ++e;
    return e;
  };
  // The end of the chain of "module.Class." names that begins at `from`
  // (`from` itself when none does).
  auto chainEnd = [&](size_t from) {
    size_t at = from;
    for (;;) {
      // module name ("r_..."), '.', class name beginning with 'T', '.'
      if (text.compare(at, 2, "r_") != 0) break;
      const size_t m = word(at);
      if (m >= text.size() || text[m] != '.') break;
      if (m + 1 >= text.size() || text[m + 1] != 'T') break;
      const size_t c = word(m + 1);
      if (c >= text.size() || text[c] != '.') break;
      at = c + 1;
    }
    return at;
  };
  // At the start and after each ": ", where a caller put an object's error
  // text after its own words.
  std::string out;
  size_t from = 0;
  for (;;) {
    from = chainEnd(from);
    const size_t next = text.find(": ", from);
    if (next == std::string::npos) break;
    out.append(text, from, next + 2 - from);
    from = next + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

void errmsg(TzqObject* sender, const std::string& text) {
  // The sender's class is for the log: the window says what failed.
  if (sender) log("errmsg of " + sender->getClassName() + ":");
  errmsg(text);
}

void winYo(const std::string& text) {
  log("winYo: " + text);
  if (!messageWindowsPossible()) return;
  runDialog(request(TmessageKind::fallback, userText(text), {wdx("general", "OK")}));
}

void YoNumbers(const std::string& text, double a) {
  yo(numberLines(&text, {a}));
}
void YoNumbers(const std::string& text, double a, double b) {
  yo(numberLines(&text, {a, b}));
}
void YoNumbers(const std::string& text, double a, double b, double c) {
  yo(numberLines(&text, {a, b, c}));
}
void YoNumbers(const std::string& text, double a, double b, double c, double d) {
  yo(numberLines(&text, {a, b, c, d}));
}
void YoNumbers(const std::string& text, double a, double b, double c, double d, double e,
               double f) {
  yo(numberLines(&text, {a, b, c, d, e, f}));
}
void Numbers(double a) {
  yo(numberLines(nullptr, {a}));
}
void Numbers(double a, double b) {
  yo(numberLines(nullptr, {a, b}));
}
void Numbers(double a, double b, double c) {
  yo(numberLines(nullptr, {a, b, c}));
}
void Numbers(double a, double b, double c, double d) {
  yo(numberLines(nullptr, {a, b, c, d}));
}
void Numbers(double a, double b, double c, double d, double e, double f, double g, double h) {
  yo(numberLines(nullptr, {a, b, c, d, e, f, g, h}));
}

std::string numberText(double v) {
  return formatNumber(v);
}

void appcap(const std::string& text) {
  if (messagePresenter())
    messagePresenter()->setMainCaption(std::to_string(uint32_t(platform::loopTicks()) % 1000) +
                                       "  " + text);
}

void appcap(int32_t n) {
  appcap(std::to_string(n));
}

void beep() {
  if (osExists() && osFiles().FileExists(osFiles().resourcedir + "sound_beep.wav") &&
      platform::playWave(osFiles().resourcedir + "sound_beep.wav", false))
    return;
  platform::beep();
}

std::string LastErrorMessage() {
  return systemErrorText(errno);
}

std::string systemErrorText(int code) {
  if (code == 0) return "";
  char buf[256];
  std::string s = strerror_r(code, buf, sizeof buf);
  while (!s.empty() && (static_cast<unsigned char>(s.back()) <= 32 || s.back() == '.'))
    s.pop_back();
  return s;
}

// An icon file holding one image: the 6-byte header (reserved 0, type 1,
// count 1; uint16 little-endian each), one 16-byte directory entry (width,
// height as uint8 with 0 meaning 256, colour count 0, reserved 0, planes 1
// and bit count 32 as uint16, image size and image offset 22 as uint32),
// then the image: a 40-byte bitmap header whose height is twice the
// picture's, the 32-bit BGRA rows bottom-up, and the 1-bit AND mask rows
// (set = transparent) padded to 4 bytes.
bool makeicon(const std::string& bmpFile, const std::string& icoFile, int32_t transparentColour) {
  TdibSection src;
  if (!readImage(bmpFile, src)) {
    log("makeicon: cannot read " + bmpFile);
    return false;
  }
  const int32_t w = src.width(), h = src.height();
  if (w < 1 || h < 1 || w > 256 || h > 256) {
    log("makeicon: an icon is at most 256 x 256 pixels: " + bmpFile);
    return false;
  }
  const uint32_t maskRow = uint32_t(((w + 31) / 32) * 4);
  const uint32_t imageSize = 40 + uint32_t(w) * uint32_t(h) * 4 + maskRow * uint32_t(h);
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);
  u16(1);
  u16(1);
  out.push_back(uint8_t(w == 256 ? 0 : w));
  out.push_back(uint8_t(h == 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  u16(1);
  u16(32);
  u32(imageSize);
  u32(22);
  u32(40);
  u32(uint32_t(w));
  u32(uint32_t(h * 2));
  u16(1);
  u16(32);
  u32(0);
  u32(uint32_t(w) * uint32_t(h) * 4 + maskRow * uint32_t(h));
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  const TColorRef key = TColorRef(transparentColour) & 0xFFFFFF;
  std::vector<uint8_t> mask(maskRow * uint32_t(h), 0);
  for (int32_t row = h - 1; row >= 0; --row) { // bottom-up
    for (int32_t x = 0; x < w; ++x) {
      const TColorRef c = src.pixel(x, row) & 0xFFFFFF;
      const bool clear = c == key;
      out.push_back(uint8_t(c >> 16)); // blue
      out.push_back(uint8_t(c >> 8));  // green
      out.push_back(uint8_t(c));       // red
      out.push_back(clear ? 0 : 255);
      if (clear) mask[size_t(h - 1 - row) * maskRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  out.insert(out.end(), mask.begin(), mask.end());
  std::string why;
  if (!platform::saveFileBytes(
          icoFile, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), why)) {
    log("makeicon: cannot write " + icoFile + ": " + why);
    return false;
  }
  return true;
}

} // namespace korvane
