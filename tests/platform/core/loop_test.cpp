// The main loop's core without a window layer: delayed calls run in due
// order and once, cancelled ones never; its timer repeats until stopped or
// freed; the main-thread test, the units of work and the desktop hooks.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/pl_loop.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

namespace {

// Runs due calls until `done` or until a generous deadline passes.
bool runUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    while (runDueCall()) {
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

} // namespace

TEST(LoopCalls, RunInDueOrderOnceAndCancelledOnesNever) {
  EXPECT_EQ(msToNextCall(), -1);
  std::string order;
  const uint64_t late = callLater(30, [&] { order += "c"; });
  const uint64_t a = callLater(0, [&] {
    order += "a";
    // Queued by a call: runs on a later turn, after the call queued before it.
    callLater(0, [&] { order += "d"; });
  });
  const uint64_t b = callLater(0, [&] { order += "b"; });
  const uint64_t gone = callLater(0, [&] { order += "x"; });
  const uint64_t never = callLater(60000, [&] { order += "y"; });
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(order.empty()); // never from inside callLater
  EXPECT_EQ(msToNextCall(), 0);
  EXPECT_TRUE(cancelCall(gone));
  EXPECT_FALSE(cancelCall(gone));
  EXPECT_FALSE(cancelCall(0));
  ASSERT_TRUE(runUntil([&] { return order.size() >= 4; }));
  EXPECT_EQ(order, "abdc");
  EXPECT_FALSE(cancelCall(late)); // already ran
  EXPECT_GT(msToNextCall(), 0);   // only the far call waits
  EXPECT_TRUE(cancelCall(never));
  EXPECT_EQ(msToNextCall(), -1);
  EXPECT_FALSE(runDueCall());
}

TEST(LoopCalls, ADelayedCallIsNotDueBeforeItsTime) {
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration took{};
  bool ran = false;
  callLater(20, [&] {
    ran = true;
    took = std::chrono::steady_clock::now() - start;
  });
  EXPECT_GT(msToNextCall(), 0);
  ASSERT_TRUE(runUntil([&] { return ran; }));
  EXPECT_GE(took, std::chrono::milliseconds(20));
}

TEST(LoopTimer, RepeatsUntilStoppedAndMayFreeItselfInItsHandler) {
  TloopTimer t;
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_EQ(msToNextCall(), -1); // no handler: not running
  int calls = 0;
  TloopTimer* got = nullptr;
  t.SetInterval(2);
  t.SetOnTimer([&](TloopTimer& self) {
    got = &self;
    if (++calls == 3) self.SetEnabled(false);
  });
  ASSERT_TRUE(runUntil([&] { return calls >= 3; }));
  EXPECT_EQ(got, &t);
  EXPECT_EQ(msToNextCall(), -1); // disabled: nothing queued
  // An owner that frees its timer from the timer's own call.
  auto owned = std::make_unique<TloopTimer>();
  int ownedCalls = 0;
  owned->SetInterval(2);
  owned->SetOnTimer([&](TloopTimer&) {
    ++ownedCalls;
    owned.reset();
  });
  ASSERT_TRUE(runUntil([&] { return !owned; }));
  EXPECT_EQ(ownedCalls, 1);
  EXPECT_EQ(msToNextCall(), -1);
  // Freed before its time: its call goes with it.
  {
    TloopTimer gone;
    gone.SetInterval(60000);
    gone.SetOnTimer([&](TloopTimer&) { ++calls; });
    EXPECT_GT(msToNextCall(), 0);
  }
  EXPECT_EQ(msToNextCall(), -1);
  EXPECT_EQ(calls, 3);
}

TEST(LoopThreads, OnlyTheThreadSetIsTheMainThread) {
  bool other = true;
  std::thread([&] { other = isMainThread(); }).join();
  EXPECT_FALSE(other);
  setMainThread();
  EXPECT_TRUE(isMainThread());
  std::thread([&] { other = isMainThread(); }).join();
  EXPECT_FALSE(other);
}

TEST(LoopHooks, RunTheInstalledServiceOrNothing) {
  setDesktopPump(nullptr);
  setKeyDiscard(nullptr);
  pumpDesktop(); // nothing installed: nothing to call
  discardKeyEvents(0x1B);
  int pumped = 0;
  std::vector<int32_t> dropped;
  setDesktopPump([&] { ++pumped; });
  setKeyDiscard([&](int32_t vk) { dropped.push_back(vk); });
  pumpDesktop();
  discardKeyEvents(0x1B);
  EXPECT_EQ(pumped, 1);
  EXPECT_EQ(dropped, std::vector<int32_t>{0x1B});
  setDesktopPump(nullptr);
  setKeyDiscard(nullptr);
  pumpDesktop();
  EXPECT_EQ(pumped, 1);
}

// Units of work nested inside one belong to it: the serial is the outermost
// unit's, a new outermost unit gets the next, and none is 0.
TEST(LoopWork, NestedUnitsShareTheOutermostUnitsSerial) {
  EXPECT_EQ(workSerial(), 0u);
  uint64_t first = 0;
  {
    TworkUnit outer;
    first = workSerial();
    EXPECT_NE(first, 0u);
    {
      TworkUnit modal; // a loop nested inside the first unit
      EXPECT_EQ(workSerial(), first);
    }
    EXPECT_EQ(workSerial(), first);
  }
  EXPECT_EQ(workSerial(), 0u);
  TworkUnit next;
  EXPECT_EQ(workSerial(), first + 1);
}
