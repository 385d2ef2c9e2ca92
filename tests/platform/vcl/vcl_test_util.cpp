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

unsigned long kvui::x11WindowOf(const korvane::Tform& f) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GetWindowFromID(f.WindowId());
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}
