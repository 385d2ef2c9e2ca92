// Shell and system services of the environment object: starting programs and
// documents, special folders, shortcuts, binary-field signatures, sounds,
// input state, delays and the application message hook that routes mouse,
// wheel, key and size messages to the program's own controls.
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
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_process.h"
#include "platform/shell/sh_sound.h"
#include "platform/shell/sh_sysinfo.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/stdctrls.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr uint32_t kMenuGapMs = 200;
constexpr uint32_t kWaitPollMs = 20;
constexpr uint32_t kHintReshowMs = 50; // every hint is checked again this long after it shows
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

bool isEditClass(const Tcontrol* c) {
  if (!c) return false;
  const std::string name = c->ClassName();
  return name.find("Edit") != std::string::npos || name.find("Memo") != std::string::npos;
}

TZQcontrolCore* ownControl(Tcontrol* c) {
  return dynamic_cast<TZQcontrolCore*>(c);
}

void callMouseEvent(TZQcontrolCore* c, int32_t event) {
  c->mouseEvent = event;
  c->onMouseEvent(c->eventSender());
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
  Tapplication& app = Application();
  while (!app.Terminated()) {
    if (platform::waitProgram(pid, int32_t(kWaitPollMs)) != platform::TwaitResult::running) break;
    app.ProcessMessages();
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
  Application().Terminate();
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
  return Screen().WorkAreaRect();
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
  return IsKeyDownNow(VK_LBUTTON);
}

bool Tos::isShiftKeyDown() const {
  return IsKeyDownNow(VK_SHIFT);
}

bool Tos::isControlKeyDown() const {
  return IsKeyDownNow(VK_CONTROL);
}

bool Tos::isAltKeyDown() const {
  return IsKeyDownNow(VK_MENU);
}

void Tos::doShowHint(std::string&, bool&, THintInfo& hintInfo) {
  hintInfo.ReshowTimeout = kHintReshowMs;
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
  const uint32_t now = Application().TickCount();
  const bool result = !fmenuTickSet || uint32_t(now - menuTickcount) > kMenuGapMs;
  fmenuTickSet = true;
  menuTickcount = now;
  return result;
}

bool Tos::isEditActive() const {
  const Tform* form = Application().ActiveForm();
  return form && isEditClass(form->ActiveControl());
}

// Lets the desktop talk to the windows during a long operation; every
// queued key press, click and paint stays queued for the next loop.
void Tos::ClearNull() {
  runWaitPump();
}

void Tos::absorbMouseUp(uintptr_t win) {
  const Tcontrol* c = Tcontrol::FromHandle(win);
  if (c) Application().AbsorbMouseUp(c->ParentForm());
}

void Tos::toScreen(uintptr_t win, int32_t& x, int32_t& y) const {
  const Tcontrol* c = Tcontrol::FromHandle(win);
  if (!c) return;
  const TPoint p = c->ClientToScreen(TPoint{x, y});
  x = p.x;
  y = p.y;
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
  lastWindowsMessage = int32_t(msg.message);
  lastwparam = int32_t(uint32_t(msg.wParam & 0xFFFFFFFFu));
  lastLparam = int64_t(msg.lParam);
  const uint32_t m = msg.message;

  if (appState().wm_korvane != 0 && m == appState().wm_korvane && onWmKorvane) onWmKorvane(this);

  if ((m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) && onMouseActivity)
    onMouseActivity(msg.hwnd);

  auto mouseRouting = [&](int32_t event) {
    Tcontrol* control = nullptr;
    if (msg.hwnd == priorWin) {
      control = Tcontrol::FromHandle(msg.hwnd);
    } else {
      if (priorWin != 0) {
        TZQcontrolCore* prior = ownControl(Tcontrol::FromHandle(priorWin));
        if (prior && prior->onMouseEvent) callMouseEvent(prior, m_leave);
      }
      control = Tcontrol::FromHandle(msg.hwnd);
      TZQcontrolCore* entered = ownControl(control);
      if (entered && entered->onMouseEvent) callMouseEvent(entered, m_enter);
      priorWin = msg.hwnd;
      control = Tcontrol::FromHandle(msg.hwnd); // the handlers may have freed it
    }
    TZQcontrolCore* own = ownControl(control);
    if (!own) return;
    own->mousex = GET_X_LPARAM(msg.lParam);
    own->mousey = GET_Y_LPARAM(msg.lParam);
    if (!own->onMouseEvent) return;
    const HWND h = control->Handle();
    callMouseEvent(own, event);
    if (event == m_lup && fsizing && ownControl(Tcontrol::FromHandle(h)) == own)
      callMouseEvent(own, m_sizingend);
  };

  switch (m) {
  case WM_MOUSEMOVE:
    mouseRouting(m_move);
    if (onMouseMoving) {
      lastMsg = std::make_unique<Tmsg>(msg);
      onMouseMoving(lastLparam);
    }
    break;
  case WM_LBUTTONDOWN:
    mouseRouting(m_ldown);
    break;
  case WM_LBUTTONUP:
    mouseRouting(m_lup);
    break;
  case WM_RBUTTONDOWN:
    mouseRouting(m_rdown);
    break;
  case WM_RBUTTONUP:
    mouseRouting(m_rup);
    break;
  case WM_MOUSEWHEEL: {
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(uint32_t(lastwparam));
    wheelPosX = GET_X_LPARAM(msg.lParam);
    wheelPosY = GET_Y_LPARAM(msg.lParam);
    wheelCtrl = FindDragTarget(TPoint{wheelPosX, wheelPosY});
    wheelWin = wheelCtrl ? wheelCtrl->Handle() : 0;
    wheelPositive = delta > 0;
    TZQcontrolCore* own = ownControl(wheelCtrl);
    if (own && own->onMouseWheel2) {
      own->onMouseWheel2(own->eventSender());
    } else if (own && own->onMouseEvent) {
      own->mousex = wheelPosX;
      own->mousey = wheelPosY;
      own->mouseParam = wheelPositive ? 1 : 0;
      callMouseEvent(own, m_wheel);
    } else if (onMouseWheel) {
      onMouseWheel(this);
    }
    break;
  }
  case WM_KEYUP:
  case WM_KEYDOWN: {
    TZQcontrolCore* own = ownControl(Tcontrol::FromHandle(priorWin));
    if (own && own->onMouseEvent) {
      own->mouseParam = int32_t(msg.wParam);
      callMouseEvent(own, m == WM_KEYDOWN ? m_keydown : m_keyup);
    }
    if (m == WM_KEYDOWN && !isEditClass(Tcontrol::FromHandle(msg.hwnd))) {
      const uintptr_t key = msg.wParam;
      if ((key >= VK_LEFT && key <= VK_DOWN) || key == VK_ADD || key == VK_SUBTRACT) {
        handled = true;
        arrowCode = int32_t(key);
        if (onArrowKey) onArrowKey(this);
      }
    }
    break;
  }
  default:
    break;
  }

  fsizing = false;
  if (m == WM_SIZE || m == WM_SIZING) {
    TZQcontrolCore* own = ownControl(Tcontrol::FromHandle(msg.hwnd));
    if (own && own->onMouseEvent) {
      own->mouseParam = int32_t(msg.wParam);
      if (m == WM_SIZE) {
        own->mousex = GET_X_LPARAM(msg.lParam);
        own->mousey = GET_Y_LPARAM(msg.lParam);
        own->mouseEvent = m_resized;
      } else {
        own->mouseEvent = m_sizing;
        fsizing = true;
      }
      own->onMouseEvent(own->eventSender());
    }
  }

  // A right-button release on a combo box's drop-down list goes to the own
  // combo box above it (the list lies in a pop-up window of its own).
  if (m == WM_RBUTTONUP && GET_Y_LPARAM(msg.lParam) > 0) {
    Tcontrol* list = Tcontrol::FromHandle(msg.hwnd);
    if (list && std::strncmp(list->ClassName(), "ComboLBox", 80) == 0) {
      Tcontrol* c = FindDragTarget(list->ClientToScreen(TPoint{10, -10}));
      // The control found may be the combo box itself or one of its parts.
      for (int up = 0; c && up < 3; ++up, c = c->Parent()) {
        if (std::strncmp(c->ClassName(), "TcomboBox", 80) == 0) {
          Application().PostMessage(c->Handle(), WM_RBUTTONUP, 0, msg.lParam);
          handled = true;
          break;
        }
      }
    }
  }
}

bool Tos::SaveBitmap(const Tbitmap& bm, std::vector<uint8_t>& mem) const {
  if (bm.Empty()) return false;
  std::vector<uint8_t> out;
  if (!encodeImage(TimageFormat::bmp, bm.Dib(), out)) return false;
  mem = std::move(out);
  return true;
}

void Tos::RescaleControl(Tcontrol* win) {
  if (!win) return;
  // The magnification the sizes were made at; it stays 1 for the run.
  constexpr double oldmagnification = 1;
  getdpi();
  const double f = fffontMagnification / oldmagnification;
  for (int32_t i = win->ControlCount() - 1; i >= 0; --i) {
    Tcontrol* c = win->Controls(i);
    if (!c) continue;
    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      combo->SetItemHeight(int32_t(std::lround(combo->ItemHeight() * f)));
    } else if (std::strcmp(c->ClassName(), "TZQbutton") == 0) {
      Application().PostMessage(c->Handle(), wm_rescale, 0, 0);
    } else if (std::strcmp(c->ClassName(), "TListBox") == 0) {
      auto* list = static_cast<TListBox*>(c);
      list->Font.SetSize(int32_t(std::lround(list->Font.Size() * f)));
      list->Font.Name = fontname();
      list->Invalidate();
    }
    if (c->ControlCount() > 0) RescaleControl(c);
  }
}

} // namespace korvane
