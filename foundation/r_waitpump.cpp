// setWaitPump, runWaitPump and pollWaitPump.
#include "foundation/r_waitpump.h"

#include <chrono>

#include "platform/core/pl_loop.h"

namespace korvane {

namespace {
std::function<void()>& waitPumpSlot() {
  static std::function<void()> pump;
  return pump;
}
std::chrono::steady_clock::time_point waitPumpLast;
bool waitPumpRunning = false; // the pump may ask for a cancel itself
constexpr auto kWaitPumpGap = std::chrono::milliseconds(20);
} // namespace

void setWaitPump(std::function<void()> pump) {
  waitPumpSlot() = std::move(pump);
}

void runWaitPump() {
  if (waitPumpRunning || !platform::isMainThread()) return;
  waitPumpRunning = true;
  waitPumpLast = std::chrono::steady_clock::now();
  if (waitPumpSlot())
    waitPumpSlot()();
  else
    platform::pumpDesktop();
  waitPumpRunning = false;
}

void pollWaitPump() {
  // The last time is the main thread's alone.
  if (!platform::isMainThread()) return;
  if (std::chrono::steady_clock::now() - waitPumpLast < kWaitPumpGap) return;
  runWaitPump();
}

} // namespace korvane
