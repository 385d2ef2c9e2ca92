// The video driver of the window layer's tests, chosen before SDL starts:
// SDL's dummy driver, unless KV_UI_DRIVER names another (the end-to-end run
// under Xvfb uses x11).
#include <cstdlib>

namespace {

const bool driverChosen = [] {
  const char* driver = std::getenv("KV_UI_DRIVER");
  setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

} // namespace
