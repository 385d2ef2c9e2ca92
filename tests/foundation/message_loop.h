#pragma once
// For tests of things the main loop drives (delayed events, timers): SDL's
// dummy video and audio drivers, chosen before the window layer starts SDL,
// and a way to run the loop for a while.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/vcl/application.h"

namespace kvtest {

// One per test file that includes this, set while the program starts, as before any test runs.
[[maybe_unused]] static const bool dummyDriver = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

// Runs the message loop for `ms` milliseconds, or until `done` says so.
inline void pump(int ms, const std::function<bool()>& done = {}) {
  korvane::Application().Initialize();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    korvane::Application().ProcessMessages();
    if (done && done()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace kvtest
