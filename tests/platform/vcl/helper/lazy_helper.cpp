// A program of the window layer alone, linked as the program is (SDL and Xlib
// not linked): prints whether SDL is mapped at start, then starts the
// application on SDL's dummy driver and prints the outcome and whether SDL is
// mapped then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/pl_error.h"
#include "platform/vcl/application.h"

namespace {

bool sdlMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libSDL2") != std::string::npos) return true;
  return false;
}

} // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool before = sdlMapped();
  const bool started = korvane::Application().Initialize();
  std::printf("before=%d started=%d after=%d error=%s\n", int(before), int(started),
              int(sdlMapped()), korvane::platform::lastError().c_str());
  return 0;
}
