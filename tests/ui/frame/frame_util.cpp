#include "tests/ui/frame/frame_util.h"

#include <cstdlib>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "ui/controls/r_desktop.h"

namespace {

const bool frameDriverChosen = [] {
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

namespace kvframe {

using namespace korvane;

void FrameTest::SetUp() {
  setDesktop(&windowDesktop());
  createOs();
  Application().Initialize();
  Application().ResetTerminated();
  Application().ProcessMessages();
}

void FrameTest::TearDown() {
  Application().onMessage = nullptr;
  Application().ProcessMessages();
  Tcontrol::ReleaseCapture();
  freeOs();
  setDesktop(nullptr);
}

bool onX11() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

void move(Tform& f, int x, int y, uint32_t buttons) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = f.WindowId();
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = buttons;
  push(e);
}

void button(Tform& f, int x, int y, bool down, int clicks) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = f.WindowId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = uint8_t(clicks);
  e.button.x = x;
  e.button.y = y;
  push(e);
}

void pump() {
  Application().ProcessMessages();
}

uint32_t rgbAt(const Tform& f, int x, int y) {
  const TColorRef c = f.BackBuffer().pixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace kvframe
