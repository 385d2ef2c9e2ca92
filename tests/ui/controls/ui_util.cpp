#include "tests/ui/controls/ui_util.h"

#include <cstdlib>
#include <cstring>

namespace {

// The video driver must be chosen before SDL starts.
const bool uiDriverChosen = [] {
  const char* driver = std::getenv("KV_UI_DRIVER");
  setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

void push(SDL_Event& e) {
  korvane::Application().Initialize();
  SDL_PushEvent(&e);
}

} // namespace

namespace kvui {

using namespace korvane;

void UiTest::SetUp() {
  createOs();
  Application().Initialize();
  Application().ResetTerminated();
  Application().ProcessMessages();
}

void UiTest::TearDown() {
  Application().onMessage = nullptr;
  Application().ProcessMessages();
  Tcontrol::ReleaseCapture();
  freeOs();
}

void UiTest::showForm(Tform& f, int w, int h, int x, int y) {
  f.SetBounds(x, y, w, h);
  f.Show();
  pump();
}

bool onX11() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

void move(Tform& f, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = f.WindowId();
  e.motion.x = x;
  e.motion.y = y;
  push(e);
}

void button(Tform& f, int x, int y, bool down, uint8_t which) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = f.WindowId();
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

void click(Tform& f, int x, int y) {
  move(f, x, y);
  button(f, x, y, true);
  button(f, x, y, false);
}

void wheel(Tform& f, int x, int y, int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = f.WindowId();
  e.wheel.y = notches;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  push(e);
}

void key(Tform& f, SDL_Keycode k, bool down, uint16_t mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = f.WindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  e.key.keysym.mod = mod;
  push(e);
}

void tap(Tform& f, SDL_Keycode k, uint16_t mod) {
  key(f, k, true, mod);
  key(f, k, false, mod);
}

void text(Tform& f, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = f.WindowId();
  std::strncpy(e.text.text, utf8.c_str(), sizeof(e.text.text) - 1);
  push(e);
}

void composition(Tform& f, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = f.WindowId();
  std::strncpy(e.edit.text, utf8.c_str(), sizeof(e.edit.text) - 1);
  e.edit.start = 0;
  e.edit.length = 0;
  push(e);
}

void pump() {
  Application().ProcessMessages();
}

uint32_t rgbAt(const Tform& f, int x, int y) {
  const TColorRef c = f.BackBuffer().pixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace kvui
