#pragma once
// For tests of what the main loop's core drives (delayed events, timers)
// without the window layer: the calling thread becomes the main thread and
// the loop's due calls run for a while.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/pl_loop.h"

namespace kvtest {

// Runs the due calls of the main loop for `ms` milliseconds, or until `done` says so.
inline void runLoop(int ms, const std::function<bool()>& done = {}) {
  korvane::platform::setMainThread();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (korvane::platform::runDueCall()) {
    }
    if (done && done()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace kvtest
