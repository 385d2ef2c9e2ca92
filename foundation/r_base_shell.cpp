// Shell and system services of the environment object: starting programs and
// documents, special folders, shortcuts, binary-field signatures, sounds,
// input state, delays, and the window operations and the application message
// hook, which go to the installed desktop (r_desktop.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/r_base.h"
#include "foundation/r_controlCore.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "foundation/r_desktop.h"
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_displays.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_process.h"
#include "platform/shell/sh_sound.h"
#include "platform/shell/sh_sysinfo.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_cursor.h"
#include "platform/core/pl_input.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr uint32_t kMenuGapMs = 200;
constexpr uint32_t kWaitPollMs = 20;
constexpr int32_t kMaxBlobName = 4096; // UTF-16 units of a "ZQBLOB" name

std::string replaceAllNoCase(const std::string& s, const std::string& what,
                             const std::string& with) {
  std::string out;
  const std::string ls = asciiLower(s), lw = asciiLower(what);
  size_t i = 0;
  while (i < s.size()) {
    if (ls.compare(i, lw.size(), lw) == 0) {
      out += with;
      i += lw.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Quotes a desktop-entry Exec argument: '"', '`', '$' and '\\' get a
// backslash inside the quotes, and every backslash is then doubled by the
// file's own string escaping.
std::string quoteExecArg(const std::string& s) {
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Whether the key (VK_*) is down now; no key is down without windows.
bool desktopKeyDown(int32_t vk) {
  const Tdesktop* desktop = installedDesktop();
  return desktop && desktop->keyDownNow(vk);
}

// The first argument of an Exec value, undoing both escapings.
std::string firstExecArg(const std::string& value) {
  std::string exec;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
    exec += value[i];
  }
  if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find(' '));
  std::string arg;
  for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
    arg += exec[i];
  }
  return arg;
}

} // namespace

// ---------------------------------------------------------------------------
// Programs and documents.

bool Tos::ExecAndWait(const std::vector<std::string>& args) {
  const int64_t pid = platform::startProgram(args);
  if (pid < 0) {
    log("** ExecAndWait failed: " + (args.empty() ? std::string() : args[0]));
    return false;
  }
  Tdesktop* desktop = installedDesktop();
  while (!desktop || !desktop->terminated()) {
    if (platform::waitProgram(pid, int32_t(kWaitPollMs)) != platform::TwaitResult::running) break;
    if (desktop) desktop->processMessages();
  }
  return true;
}

void Tos::Launch(const std::vector<std::string>& args) {
  if (!platform::startDetached(args))
    log("** Launch failed: " + (args.empty() ? std::string() : args[0]));
}

void Tos::ReStart(const std::vector<std::string>& args) {
  std::vector<std::string> all{platform::programPath()};
  all.insert(all.end(), args.begin(), args.end());
  Launch(all);
  if (Tdesktop* desktop = installedDesktop()) desktop->terminate();
}

std::string Tos::fileUrlToPath(const std::string& url) const {
  std::string path = url;
  if (startsWithIgnoringCase(path, "file://"))
    path = path.substr(7);
  else if (startsWithIgnoringCase(path, "file:"))
    path = path.substr(5);
  path = replaceAllNoCase(path, "%20", " ");
  const size_t hash = path.find('#');
  if (hash != std::string::npos) path.resize(hash);
  return path;
}

bool Tos::gotoWeb(const std::string& base, const std::string& page) {
  if (startsWithIgnoringCase(base, "file")) {
    const std::string path = fileUrlToPath(base + page);
    if (!FileExists(path) && !DirectoryExists(path)) return false;
    return shellOpen && shellOpen(path);
  }
  const std::string url = base + page;
  if (!startsWithIgnoringCase(url, "http://") && !startsWithIgnoringCase(url, "https://")) {
    log("** gotoWeb refused: only http and https addresses are opened");
    return false;
  }
  return shellOpen && shellOpen(url);
}

void Tos::setTopic(const std::string& value) {
  ftopic = value;
  if (onHelpTopic) onHelpTopic(this);
}

std::string Tos::LocationOf(int32_t code) const {
  std::string dir;
  switch (code) {
  case csidl_desktop: {
    const char* home = getenv("HOME");
    if (home && *home) dir = std::string(home) + "/Desktop";
    break;
  }
  case csidl_personal:
    dir = platform::documentsFolder();
    break;
  case csidl_appdata:
  case csidl_local_appdata:
    dir = platform::localAppDataFolder();
    break;
  case csidl_common_appdata:
    dir = platform::commonAppDataFolder();
    break;
  default:
    return "";
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string Tos::GetShortcutTarget(const std::string& LinkFileName) const {
  std::ifstream in(LinkFileName);
  if (!in) return "";
  std::string line, type, url, exec;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    if (line.rfind("Type=", 0) == 0)
      type = line.substr(5);
    else if (line.rfind("URL=", 0) == 0)
      url = line.substr(4);
    else if (line.rfind("Exec=", 0) == 0)
      exec = line.substr(5);
  }
  if (type == "Link") return url;
  if (type != "Application" || exec.empty()) return "";
  return firstExecArg(exec);
}

bool Tos::MakeShortcut(const std::string& LinkFileName, const std::string& target,
                       const std::string& params) {
  std::string text = "[Desktop Entry]\nType=Application\nName=" + ExtractFileName(target) +
                     "\nExec=" + quoteExecArg(target);
  if (!params.empty()) text += " " + params;
  text += "\nPath=" + ExtractFilePath(target) + "\n";
  std::string why;
  return platform::saveFileBytes(LinkFileName, text, why);
}

// ---------------------------------------------------------------------------
// Binary fields.

int32_t Tos::blobFormat(const std::vector<uint8_t>* pt, std::string& name) const {
  name.clear();
  if (!pt) return 0;
  const std::vector<uint8_t>& b = *pt;
  auto startsWith = [&b](size_t at, const char* text) {
    const size_t n = strlen(text);
    return b.size() >= at + n && memcmp(b.data() + at, text, n) == 0;
  };
  int32_t result = 0;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    result = file_jpeg;
  } else if (startsWith(0, "BM")) {
    result = file_bmp;
  } else if (startsWith(0, "%PDF")) {
    result = file_pdf;
  } else if (startsWith(1, "PNG")) {
    result = file_png;
  } else if (startsWith(0, "ZQNOTE")) {
    result = file_zqnotes;
  } else if (startsWith(0, "ZQBLOB") && b.size() >= 10) {
    // the name's length is checked against the field's real size
    const int32_t n = loadLeI32(b.data() + 6);
    if (n >= 0 && n <= kMaxBlobName && b.size() >= 10 + 2 * size_t(n)) {
      name = utf16BytesToUtf8(reinterpret_cast<const char*>(b.data()) + 10, 2 * size_t(n), false);
      result = getFileType(name);
    }
  }
  return result == 0 ? file_jpeg : result;
}

bool Tos::BlobsEqual(const std::vector<uint8_t>& msOne, const std::vector<uint8_t>& msTwo) const {
  return msOne.size() == msTwo.size() && isEqual(msOne.data(), msTwo.data(), msOne.size());
}

bool Tos::isEqual(const void* a, const void* b, size_t size) const {
  return size == 0 || memcmp(a, b, size) == 0;
}

// ---------------------------------------------------------------------------
// Windows and screen.

int32_t Tos::hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap, int32_t& cursor) const {
  auto inRect = [x, y](int32_t l, int32_t t, int32_t r, int32_t b) {
    return x >= l && x < r && y >= t && y < b;
  };
  int32_t result = 0;
  cursor = crDefault;
  const int32_t l = box.left - snap, t = box.top - snap, r = box.right + snap,
                b = box.bottom + snap;
  if (inRect(l, t, r, b)) {
    if (inRect(l, t, box.left + snap, b)) result += 2;
    if (inRect(box.right - snap, t, r, b)) result += 8;
    if (inRect(l, t, r, box.top + snap)) result += 1;
    if (inRect(l, box.bottom - snap, r, b)) result += 4;
    if (inRect(box.left, box.top, box.right, box.bottom)) result += 512;
  }
  if (result == 512) {
    cursor = crSizeAll;
  } else {
    switch (result & 15) {
    case 1:
    case 4:
      cursor = crSizeNS;
      break;
    case 2:
    case 8:
      cursor = crSizeWE;
      break;
    case 3:
    case 12:
      cursor = crSizeNWSE;
      break;
    case 6:
    case 9:
      cursor = crSizeNESW;
      break;
    default:
      break;
    }
  }
  return result;
}

int32_t Tos::hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap) const {
  int32_t cursor = 0;
  return hitbox(box, x, y, snap, cursor);
}

TRect Tos::workarea() const {
  return platform::primaryDisplay().WorkareaRect;
}

std::string Tos::soundFile(int32_t choice) const {
  const char* name = "sound_beep";
  switch (choice) {
  case sound_snap:
    name = "sound_snap";
    break;
  case sound_delete:
    name = "sound_delete";
    break;
  case sound_illegal:
    return "";
  case sound_tada:
    name = "sound_tada";
    break;
  case sound_minibeep:
    name = "sound_minibeep";
    break;
  case sound_tap:
    name = "sound_tap";
    break;
  case sound_backup:
    name = "sound_backup";
    break;
  case sound_bigdelete:
    name = "sound_bigdelete";
    break;
  default:
    break;
  }
  return resourcedir + name + ".wav";
}

void Tos::sound(int32_t choice) {
  if (nosounds) return;
  const std::string file = soundFile(choice);
  if (!file.empty() && FileExists(file) && platform::playWave(file, true)) return;
  platform::beep();
}

// ---------------------------------------------------------------------------
// Input state and waiting.

// The abort request is the progress path's cancel request.
bool Tos::getabort() {
  return cancelRequestedNow();
}

void Tos::setabort(bool value) {
  if (value)
    requestCancel();
  else
    resetCancel();
}

void Tos::clearStaleAbort() {
  resetCancel();
}

bool Tos::isMouseButtonDown() const {
  return desktopKeyDown(VK_LBUTTON);
}

bool Tos::isShiftKeyDown() const {
  return desktopKeyDown(VK_SHIFT);
}

bool Tos::isControlKeyDown() const {
  return desktopKeyDown(VK_CONTROL);
}

bool Tos::isAltKeyDown() const {
  return desktopKeyDown(VK_MENU);
}

void Tos::doShowHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo) {
  if (Tdesktop* desktop = installedDesktop()) desktop->showHint(hintStr, canShow, hintInfo);
}

void Tos::delay(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Tos::delay(uint32_t milliseconds, TNotifyEvent event) {
  TDelayedEvent::create(milliseconds, std::move(event));
}

void Tos::delay(uint32_t milliseconds, TNotifyEvent event, TzqObject* sender) {
  TDelayedEvent::create(milliseconds, std::move(event))->sender = sender;
}

void Tos::delay(uint32_t milliseconds, TNotifyEvent event, const std::string& logHint) {
  TDelayedEvent::create(milliseconds, std::move(event))->key = logHint;
}

bool Tos::checkmenu() {
  const uint32_t now = r_log::tickCount();
  const bool result = !fmenuTickSet || uint32_t(now - menuTickcount) > kMenuGapMs;
  fmenuTickSet = true;
  menuTickcount = now;
  return result;
}

bool Tos::isEditActive() const {
  const Tdesktop* desktop = installedDesktop();
  return desktop && desktop->editActive();
}

// Lets the desktop talk to the windows during a long operation; every
// queued key press, click and paint stays queued for the next loop.
void Tos::ClearNull() {
  runWaitPump();
}

void Tos::absorbMouseUp(uintptr_t win) {
  if (Tdesktop* desktop = installedDesktop()) desktop->absorbMouseUp(win);
}

void Tos::toScreen(uintptr_t win, int32_t& x, int32_t& y) const {
  if (const Tdesktop* desktop = installedDesktop()) desktop->clientToScreen(win, x, y);
}

bool Tos::windowsServices(TStrings& list) {
  platform::TrunResult r;
  if (!platform::runAndCapture({"systemctl", "list-units", "--type=service", "--all", "--no-legend",
                                "--plain", "--no-pager"},
                               "", r, 10000) ||
      r.exitCode != 0)
    return false;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    // UNIT LOAD ACTIVE SUB DESCRIPTION...
    std::istringstream fields(line);
    std::string unit, load, active, sub, description;
    if (!(fields >> unit >> load >> active >> sub)) continue;
    std::getline(fields, description);
    description = Trim(description);
    list.push_back(description.empty() ? unit : description);
  }
  return true;
}

void Tos::MemoryStatus(int32_t& totalMb, int32_t& usedMb) const {
  totalMb = 0;
  usedMb = 0;
  platform::memoryStatus(totalMb, usedMb);
}

// ---------------------------------------------------------------------------
// The application message hook.

void Tos::MsgHandler(Tmsg& msg, bool& handled) {
  handled = false;
  if (Tdesktop* desktop = installedDesktop()) desktop->messageHook(*this, msg, handled);
}

bool Tos::SaveBitmap(const Tbitmap& bm, std::vector<uint8_t>& mem) const {
  if (bm.Empty()) return false;
  std::vector<uint8_t> out;
  if (!encodeImage(TimageFormat::bmp, bm.Dib(), out)) return false;
  mem = std::move(out);
  return true;
}

void Tos::RescaleControl(Tcontrol* win) {
  Tdesktop* desktop = installedDesktop();
  if (!win || !desktop) return;
  // The magnification the sizes were made at; it stays 1 for the run.
  constexpr double oldmagnification = 1;
  getdpi();
  desktop->rescaleControls(*win, fffontMagnification / oldmagnification, fontname());
}

} // namespace korvane
