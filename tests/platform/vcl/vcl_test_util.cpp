#include "tests/platform/vcl/vcl_test_util.h"

#include <cstdlib>
#include <cstring>

namespace {

void push(SDL_Event& e) {
  korvane::Application().Initialize();
  SDL_PushEvent(&e);
}

} // namespace

namespace kvui {

void move(korvane::Tform& f, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = f.WindowId();
  e.motion.x = x;
  e.motion.y = y;
  push(e);
}

void button(korvane::Tform& f, int x, int y, bool down, uint8_t which, uint8_t clicks) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = f.WindowId();
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

void click(korvane::Tform& f, int x, int y, uint8_t which) {
  move(f, x, y);
  button(f, x, y, true, which);
  button(f, x, y, false, which);
}

void wheel(korvane::Tform& f, int x, int y, int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = f.WindowId();
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  push(e);
}

void key(korvane::Tform& f, SDL_Keycode k, bool down, uint16_t mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = f.WindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  e.key.keysym.mod = mod;
  push(e);
}

void tap(korvane::Tform& f, SDL_Keycode k, uint16_t mod) {
  key(f, k, true, mod);
  key(f, k, false, mod);
}

void text(korvane::Tform& f, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = f.WindowId();
  std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
  push(e);
}

} // namespace kvui

namespace kvui {

void composition(korvane::Tform& f, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = f.WindowId();
  std::strncpy(e.edit.text, utf8.c_str(), sizeof e.edit.text - 1);
  push(e);
}

} // namespace kvui

// Last: the X11 headers define macros that the other headers would trip on.
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

// The X connection of SDL's windows; none when no window is on X.
Display* sdlXDisplay() {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
      return info.info.x11.display;
  }
  return nullptr;
}

// XSync of the X connection of SDL's windows, found at run time: SDL loads
// libX11 itself, and the tests do not link it. False when there is no window
// on X or no libX11 loaded.
bool syncWithXServer() {
  Display* d = sdlXDisplay();
  if (!d) return false;
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  using SyncFn = int (*)(Display*, int);
  static SyncFn sync = x11 ? reinterpret_cast<SyncFn>(dlsym(x11, "XSync")) : nullptr;
  if (!sync) return false;
  sync(d, 0);
  return true;
}

} // namespace

bool kvui::settle() {
  const bool synced = syncWithXServer();
  korvane::Application().ProcessMessages();
  // what the handling drew is on the server's screen, for a screenshot
  syncWithXServer();
  return synced;
}

std::string kvui::xCursorImage() {
  // The layout of XFixesCursorImage, whose library is found at run time like
  // libX11 above.
  struct CursorImage {
    short x, y;
    unsigned short width, height, xhot, yhot;
    unsigned long serial;
    unsigned long* pixels;
  };
  static void* xfixes = dlopen("libXfixes.so.3", RTLD_NOW);
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  using GetFn = CursorImage* (*)(Display*);
  using FreeFn = int (*)(void*);
  static GetFn get =
      xfixes ? reinterpret_cast<GetFn>(dlsym(xfixes, "XFixesGetCursorImage")) : nullptr;
  static FreeFn release = x11 ? reinterpret_cast<FreeFn>(dlsym(x11, "XFree")) : nullptr;
  Display* d = sdlXDisplay();
  if (!get || !release || !d) return {};
  CursorImage* c = get(d);
  if (!c) return {};
  // The pixels by a 64-bit FNV-1a hash, to keep the text short.
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < size_t(c->width) * c->height; ++i)
    h = (h ^ c->pixels[i]) * 1099511628211ull;
  const std::string out = std::to_string(c->width) + "x" + std::to_string(c->height) + "+" +
                          std::to_string(c->xhot) + "+" + std::to_string(c->yhot) + ":" +
                          std::to_string(h);
  release(c);
  return out;
}

bool kvui::xMapKeysyms(const std::vector<unsigned long>& keysyms) {
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return false;
  using KeycodesFn = int (*)(Display*, int*, int*);
  using GetFn = unsigned long* (*)(Display*, unsigned int, int, int*);
  using ChangeFn = int (*)(Display*, int, int, unsigned long*, int);
  using FreeFn = int (*)(void*);
  using SyncFn = int (*)(Display*, int);
  const auto keycodes = reinterpret_cast<KeycodesFn>(dlsym(x11, "XDisplayKeycodes"));
  const auto get = reinterpret_cast<GetFn>(dlsym(x11, "XGetKeyboardMapping"));
  const auto change = reinterpret_cast<ChangeFn>(dlsym(x11, "XChangeKeyboardMapping"));
  const auto release = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
  const auto sync = reinterpret_cast<SyncFn>(dlsym(x11, "XSync"));
  Display* d = sdlXDisplay();
  if (!keycodes || !get || !change || !release || !sync || !d) return false;
  int lo = 0, hi = 0, per = 0;
  keycodes(d, &lo, &hi);
  unsigned long* map = get(d, static_cast<unsigned int>(lo), hi - lo + 1, &per);
  if (!map) return false;
  const unsigned long* end = map + size_t(hi - lo + 1) * size_t(per);
  std::vector<unsigned long> wanted;
  for (const unsigned long k : keysyms)
    if (std::find<const unsigned long*>(map, end, k) == end) wanted.push_back(k);
  for (int code = hi; code >= lo && !wanted.empty(); --code) {
    const unsigned long* row = map + size_t(code - lo) * per;
    if (std::any_of(row, row + per, [](unsigned long k) { return k != 0; })) continue;
    // The letter at both levels, so that Shift does not change it.
    unsigned long syms[2] = {wanted.back(), wanted.back()};
    change(d, code, 2, syms, 1);
    wanted.pop_back();
  }
  const bool ok = wanted.empty();
  release(map);
  sync(d, 0);
  return ok;
}

unsigned long kvui::x11WindowOf(const korvane::Tform& f) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GetWindowFromID(f.WindowId());
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

// Real-window test helpers.
#include <atomic>
#include <filesystem>
#include <thread>

namespace kvui {

bool onRealX() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

::testing::AssertionResult runRealXChild(const std::string& filter, int expectPassed) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return ::testing::AssertionFailure() << "cannot find the test executable";
  std::vector<std::string> args = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1280x1024x24",
                                   "env",
                                   "KV_UI_DRIVER=x11",
                                   kvtest::xChildSanitizerOptions()};
  if (const char* u = std::getenv("KV_UPDATE_GOLDENS"))
    args.push_back(std::string("KV_UPDATE_GOLDENS=") + u);
  args.push_back(self);
  args.push_back("--gtest_filter=" + filter);
  const kvtest::ToolResult r = kvtest::runTool(args);
  const std::string passed =
      "[  PASSED  ] " + std::to_string(expectPassed) + (expectPassed == 1 ? " test." : " tests.");
  if (r.exitCode == 0 && r.out.find(passed) != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit " << r.exitCode << "\n" << r.out << r.err;
}

bool xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
    // Wakes the main loop from its idle wait at once.
    korvane::Application().Queue([] {});
  });
  pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  // xdotool ends with a round trip to the server, so the events it made
  // are on their way to us: settle takes them all in and handles them.
  settle();
  // Then a short while of the main loop (timers, the idle hook): some
  // callers' next steps still count on it (a quick menu that must show
  // before its row takes a click).
  pumpUntil([] { return false; }, 60);
  return r.exitCode == 0;
}

bool xClick(const korvane::Tcontrol& c, int x, int y, int button) {
  // A hand's pace: a click comes more than the desktop's double-click time
  // (half a second) after the one before, so that two clicks in a row are
  // never taken for a double click. The loop runs meanwhile.
  static uint32_t lastClick = 0;
  static bool clicked = false;
  const uint32_t gap = 600, since = korvane::Application().TickCount() - lastClick;
  if (clicked && since < gap) pumpUntil([] { return false; }, int(gap - since));
  const korvane::TPoint s = c.ClientToScreen({x, y});
  const bool ok = xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}) &&
                  xdo({"click", std::to_string(button)});
  lastClick = korvane::Application().TickCount();
  clicked = true;
  return ok;
}

bool xChoose(korvane::TComboBox& c, int row) {
  if (!xClick(c, c.Width() / 2, c.Height() / 2)) return false;
  if (!pumpUntil([&] { return c.DroppedDown() && c.List(); }, 10000)) {
    ADD_FAILURE() << "the list did not open";
    return false;
  }
  korvane::TComboList& list = *c.List();
  const korvane::TRect r = list.ItemRect(row);
  if (r.top < 0 || r.bottom > list.ClientHeight()) {
    ADD_FAILURE() << "row " << row << " is scrolled out of the open list";
    return false;
  }
  if (!xClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2)) return false;
  return pumpUntil([&] { return !c.DroppedDown(); }, 10000);
}

::testing::AssertionResult matchesGolden(const korvane::Tform& f, const std::string& refDir,
                                         const std::string& name, long maxPixels, int fuzzPercent) {
  const unsigned long win = x11WindowOf(f);
  if (!win) return ::testing::AssertionFailure() << "the form has no X window";
  settle();
  const std::string shot = kvtest::freshDir("shot") + name + ".png";
  const kvtest::ToolResult imp = kvtest::runTool({"import", "-window", std::to_string(win), shot});
  if (imp.exitCode != 0) return ::testing::AssertionFailure() << "import: " << imp.err;
  return kvtest::matchesReference(shot, refDir + name + ".png", fuzzPercent, maxPixels);
}

} // namespace kvui
