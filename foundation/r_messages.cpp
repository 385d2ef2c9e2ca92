// Messages to the user: the modal dialog Tyo and the routines yo, confirm,
// errmsg and winYo that show it (or, where no window can be shown, log the
// text and return the default answer at once), the suppression of repeated
// messages within one operation, the number displays YoNumbers and Numbers,
// appcap, beep, LastErrorMessage, makeicon and the hint window TZQhintWindow.
#include <cctype>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "foundation/r_base.h"
#include "foundation/r_base_yo.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_sound.h"
#include "platform/vcl/app_work.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "platform/core/pl_save.h"

namespace korvane {

TmessageMode messageMode = TmessageMode::automatic;

namespace {

constexpr TColor kNavy = 0x800000, kGreen = 0x008000, kMaroon = 0x000080, kWhite = 0xFFFFFF;

int32_t gpx(int32_t v) {
  return osExists() ? os.gp(v) : v;
}

std::string wdx(const std::string& group, const std::string& term) {
  return osExists() ? os.wd(group, term) : term;
}

std::string dialogFont() {
  return osExists() && !os.fontname().empty() ? os.fontname() : std::string("Open Sans");
}

int32_t baseFontSize() {
  return osExists() ? os.fontsize() : 8;
}

// A canvas for measuring text, kept for the run (main thread only).
Tcanvas& measureCanvas() {
  static TdibSection one(1, 1, 32);
  static Tcanvas c(&one);
  return c;
}

void setFont(Tcanvas& c, const std::string& name, int32_t points, TColor colour) {
  c.Font.Name = name;
  c.Font.SetSize(points);
  c.Font.Color = colour;
  c.Font.Style = 0;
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
    return "p" + std::to_string(os.procOperation) + "." + std::to_string(applicationWorkSerial());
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

// Runs the dialog modally; mrNone when no window can be shown.
TModalResult runDialog(Tyo& dlg) {
  if (!messageWindowsPossible()) return mrNone;
  const bool was = appState().yoActive;
  appState().yoActive = true;
  const TModalResult r = dlg.ShowModal();
  appState().yoActive = was;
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
  Tapplication& app = Application();
  if (!app.IsMainThread() || app.Terminated()) return false;
  if (messageMode == TmessageMode::automatic) {
    if (!app.MainForm()) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
      return false;
  }
  return app.Initialize();
}

TmessageOperation::TmessageOperation() {
  if (scopeDepth++ == 0) scopeId = ++scopeCounter;
}

TmessageOperation::~TmessageOperation() {
  --scopeDepth;
}

// ---------------------------------------------------------------------------
// The label.

void TyoLabel::setText(const std::string& text, int32_t wrapWidth) {
  Tcanvas& c = measureCanvas();
  setFont(c, fontName, fontSize, fontColour);
  lineHeight = c.TextHeight("Ag");
  flines.clear();
  // paragraphs at CR, LF or CR LF
  std::vector<std::string> paras(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paras.emplace_back();
    } else {
      paras.back() += ch;
    }
  }
  for (const std::string& p : paras) {
    std::string line;
    size_t pos = 0;
    bool any = false;
    while (pos <= p.size()) {
      size_t end = p.find(' ', pos);
      if (end == std::string::npos) end = p.size();
      const std::string word = p.substr(pos, end - pos);
      const std::string candidate = any ? line + " " + word : word;
      if (!any || c.TextWidth(candidate) <= wrapWidth) {
        line = candidate;
      } else {
        flines.push_back(line);
        line = word;
      }
      any = true;
      pos = end + 1;
    }
    flines.push_back(line);
  }
  int32_t w = 0;
  for (const std::string& l : flines) w = std::max(w, c.TextWidth(l));
  SetBounds(Left(), Top(), w, lineHeight * int32_t(flines.size()));
}

void TyoLabel::Paint(Tcanvas& canvas) {
  setFont(canvas, fontName, fontSize, fontColour);
  canvas.Brush.Style = bsClear;
  for (size_t i = 0; i < flines.size(); ++i) canvas.TextOut(0, int32_t(i) * lineHeight, flines[i]);
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// The dialog.

int32_t Tyo::dialogTextSize() {
  return std::max(baseFontSize(), 11);
}

Tyo::Tyo() {
  labelwidth = gpx(240);
  cap1 = wdx("general", "OK");
  lab = std::make_unique<TyoLabel>(this);
  lab->fontName = dialogFont();
  lab->fontSize = dialogTextSize();
  lab->SetColor(TColorRef(colour));
  lab->Transparent = true;
  lab->SetCursor(crHandPoint);
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCaption(appState().appTitle.empty() ? std::string("Korvane") : appState().appTitle);
  SetCursor(crHandPoint);
  KeyPreview = true;
  // the label's presses, moves and releases act as the dialog's own
  auto toDialog = [this](int32_t& x, int32_t& y) {
    x += lab->Left();
    y += lab->Top();
  };
  lab->onMouseDown = [this, toDialog](Tcontrol&, TMouseButton b, TShiftState s, int32_t x,
                                      int32_t y) {
    toDialog(x, y);
    MouseDown(b, s, x, y);
  };
  lab->onMouseUp = [this, toDialog](Tcontrol&, TMouseButton b, TShiftState s, int32_t x,
                                    int32_t y) {
    toDialog(x, y);
    MouseUp(b, s, x, y);
  };
  lab->onMouseMove = [this, toDialog](Tcontrol&, TShiftState s, int32_t x, int32_t y) {
    toDialog(x, y);
    MouseMove(s, x, y);
  };
}

// The label, a child of the dialog, goes with it before the form itself.
Tyo::~Tyo() = default;

void Tyo::setFirstButton(const std::string& v) {
  cap1 = v;
  layoutButtons();
}
void Tyo::setSecondButton(const std::string& v) {
  cap2 = v;
  layoutButtons();
}
void Tyo::setThirdButton(const std::string& v) {
  cap3 = v;
  layoutButtons();
}

void Tyo::setcaption(const std::string& text) {
  fcaption = text;
  SetColor(TColorRef(colour));
  lab->SetColor(TColorRef(colour));
  lab->fontColour = fontcolour;
  lab->setText(text, labelwidth);
  if (lab->Width() < gpx(120)) lab->SetBounds(lab->Left(), lab->Top(), gpx(120), lab->Height());
  sizeToLabel();
  lab->Invalidate();
}

void Tyo::sizeToLabel() {
  SetBounds(Left(), Top(), lab->Width() + gpx(12), lab->Height() + gpx(32));
  layoutButtons();
}

void Tyo::layoutButtons() {
  Tcanvas& c = measureCanvas();
  setFont(c, dialogFont(), dialogTextSize(), fontcolour);
  const int32_t bottom = Height() - gpx(4), top = bottom - gpx(18);
  int32_t right = Width() - gpx(4);
  box1 = {right - gpx(8) - c.TextWidth(cap1), top, right, bottom};
  box2 = box3 = TRect{};
  if (!cap2.empty()) {
    right = box1.left - gpx(4);
    box2 = {right - gpx(8) - c.TextWidth(cap2), top, right, bottom};
    if (!cap3.empty()) {
      right = box2.left - gpx(4);
      box3 = {right - gpx(8) - c.TextWidth(cap3), top, right, bottom};
    }
  } else if (!cap3.empty()) {
    // a third button without a second stands where the second would
    right = box1.left - gpx(4);
    box3 = {right - gpx(8) - c.TextWidth(cap3), top, right, bottom};
  }
  if (lab) lab->SetBounds(gpx(6), gpx(4), lab->Width(), lab->Height());
  Invalidate();
}

void Tyo::Resize() {
  layoutButtons();
  Tform::Resize();
}

TModalResult Tyo::ShowModal() {
  SetColor(TColorRef(colour));
  layoutButtons();
  if (centred) {
    const TRect area = Screen().PrimaryMonitor().WorkareaRect;
    SetBounds(area.left + (area.width() - Width()) / 2, area.top + (area.height() - Height()) / 2,
              Width(), Height());
  }
  dragging = gonedown = false;
  return Tform::ShowModal();
}

void Tyo::Paint(Tcanvas& canvas) {
  Tform::Paint(canvas);
  setFont(canvas, dialogFont(), baseFontSize(), fontcolour);
  canvas.Brush.Color = colour;
  canvas.Brush.Style = bsSolid;
  canvas.Pen = TcanvasPen{};
  canvas.Pen.Color = clBlack;
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Pen.Color = fontcolour;
  canvas.Rectangle(1, 1, Width() - 1, Height() - 1);
  const std::pair<const TRect*, const std::string*> boxes[] = {
      {&box1, &cap1}, {&box2, &cap2}, {&box3, &cap3}};
  for (size_t i = 0; i < 3; ++i) {
    const TRect& b = *boxes[i].first;
    const std::string& cap = *boxes[i].second;
    if (i > 0 && cap.empty()) continue;
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(b);
    canvas.Brush.Style = bsClear;
    const int32_t h = canvas.TextHeight(cap.empty() ? std::string("Ag") : cap);
    canvas.TextOut(b.left + gpx(3), (b.top + b.bottom - h) / 2, cap);
  }
  canvas.Brush.Style = bsSolid;
}

void Tyo::MouseDown(TMouseButton, TShiftState, int32_t x, int32_t y) {
  downx = x;
  downy = y;
  dragging = true;
}

void Tyo::MouseMove(TShiftState, int32_t x, int32_t y) {
  if (!dragging) return;
  SetBounds(Left() + x - downx, Top() + y - downy, Width(), Height());
}

void Tyo::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  dragging = false;
  if (button == TMouseButton::mbRight) {
    SetModalResult(mrCancel);
  } else if (box1.contains(x, y)) {
    SetModalResult(mrOk);
  } else if (!cap2.empty() && box2.contains(x, y)) {
    SetModalResult(mrCancel);
  } else if (!cap3.empty() && box3.contains(x, y)) {
    SetModalResult(mrNo);
  }
}

void Tyo::KeyDown(uint16_t& key, TShiftState) {
  gonedown = true;
  key = 0;
}

void Tyo::KeyUp(uint16_t& key, TShiftState) {
  if (gonedown) SetModalResult(mrCancel);
  key = 0;
}

// ---------------------------------------------------------------------------
// The hint window.

namespace {
constexpr TColor kHintLine = 0x808080, kHintBack = 0xDCFFFF; // grey; pale yellow (255, 255, 220)

int32_t hintFontSize() {
  return osExists() ? os.fontsize(9.0) : 9;
}
} // namespace

TZQhintWindow::TZQhintWindow() {
  Transparent = true; // the paint covers the whole window itself
}

TRect TZQhintWindow::CalcHintRect(int32_t, const std::string& hint) {
  if (hint.empty()) return {0, 0, 1, 1};
  Tcanvas& c = measureCanvas();
  setFont(c, dialogFont(), hintFontSize(), clBlack);
  const TSize s = c.TextExtent(hint);
  return {0, 0, s.cx + gpx(9), s.cy + gpx(2)};
}

void TZQhintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
  ThintWindow::ActivateHint(rect, hint);
  setcaption(hint);
}

void TZQhintWindow::setcaption(const std::string& text) {
  fcaption = text;
  ftext = text;
  const TRect r = CalcHintRect(0, text);
  SetBounds(Left(), Top(), r.width(), r.height());
  Invalidate();
}

void TZQhintWindow::Paint(Tcanvas& canvas) {
  canvas.Pen = TcanvasPen{};
  canvas.Pen.Color = kHintLine;
  canvas.Brush.Color = kHintBack;
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(ClientRect());
  setFont(canvas, dialogFont(), hintFontSize(), clBlack);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(gpx(4), 0, fcaption);
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// The routines.

namespace {
// Messages from other threads are only logged: the dialog, the measuring
// canvas and the memo of shown messages belong to the main thread.
bool mainThread() {
  return Application().IsMainThread();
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
  Tyo dlg;
  dlg.colour = kNavy;
  dlg.fontcolour = kWhite;
  dlg.setcaption(userText(text));
  runDialog(dlg);
}

namespace {

// Where a question of `w` x `h` pixels opens: its top-left corner at (x, y),
// or with no position (0, 0) centred over the main window (the work area's
// centre without one); either way moved wholly inside the work area.
TPoint questionPlace(int32_t x, int32_t y, int32_t w, int32_t h) {
  const TRect area = Screen().WorkAreaRect();
  if (x == 0 && y == 0) {
    TRect over = area;
    if (Tform* m = Application().MainForm(); m && m->Visible()) over = m->BoundsRect();
    x = over.left + (over.width() - w) / 2;
    y = over.top + (over.height() - h) / 2;
  }
  x = std::max(area.left, std::min(x, area.right - w));
  y = std::max(area.top, std::min(y, area.bottom - h));
  return {x, y};
}

} // namespace

bool confirm(const std::string& question, int32_t x, int32_t y) {
  const std::string key = "confirm\n" + question;
  bool answer = false;
  if (mainThread() && repeated(key, answer)) return answer;
  if (!messageWindowsPossible()) {
    log("confirm (answered no): " + question);
    if (mainThread()) remember(key, false);
    return false;
  }
  Tyo dlg;
  dlg.colour = kGreen;
  dlg.fontcolour = kWhite;
  dlg.cap1 = wdx("general", "Yes");
  dlg.cap2 = wdx("general", "No");
  dlg.setcaption(question);
  dlg.centred = false;
  const TPoint at = questionPlace(x, y, dlg.Width(), dlg.Height());
  dlg.SetBounds(at.x, at.y, dlg.Width(), dlg.Height());
  answer = runDialog(dlg) == mrOk;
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
  ClipCursor(nullptr);
  Tyo dlg;
  dlg.colour = kMaroon;
  dlg.fontcolour = kWhite;
  dlg.labelwidth = gpx(500);
  dlg.cap2 = "copy to clipboard";
  dlg.setcaption(userText(text));
  if (runDialog(dlg) == mrCancel) Clipboard().SetAsText(text);
}

std::string userText(const std::string& text) {
  auto word = [&](size_t at) {
    size_t e = at;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
      ++e;
    return e;
  };
  size_t at = 0;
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
  return at == 0 ? text : text.substr(at);
}

void errmsg(TzqObject* sender, const std::string& text) {
  // The sender's class is for the log: the window says what failed.
  if (sender) log("errmsg of " + sender->getClassName() + ":");
  errmsg(text);
}

void winYo(const std::string& text) {
  log("winYo: " + text);
  if (!messageWindowsPossible()) return;
  Tyo dlg;
  dlg.colour = clSilver;
  dlg.fontcolour = clBlack;
  dlg.setcaption(userText(text));
  runDialog(dlg);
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
  if (Tform* f = Application().MainForm())
    f->SetCaption(std::to_string(Application().TickCount() % 1000) + "  " + text);
}

void appcap(int32_t n) {
  appcap(std::to_string(n));
}

void beep() {
  if (osExists() && os.FileExists(os.resourcedir + "sound_beep.wav") &&
      platform::playWave(os.resourcedir + "sound_beep.wav", false))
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
