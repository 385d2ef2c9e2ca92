// The model's main-thread timer on the main loop's core, without a window
// layer: it fires repeatedly through the loop's queue while enabled, hands
// its handler the timer itself, and never calls a handler after it is
// stopped or freed.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/r_timer.h"
#include "platform/core/pl_loop.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/call_loop.h"

using namespace korvane;

namespace {

using kvtest::runLoop;

} // namespace

TEST(TmainTimer, StartsEnabledWithASecondAndRunsOnlyWithAHandler) {
  TmainTimer t;
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  t.SetInterval(5);
  EXPECT_EQ(t.Interval(), 5u);
  runLoop(60); // no handler: nothing to call, nothing to crash
}

TEST(TmainTimer, FiresRepeatedlyOnTheMainThreadWithItself) {
  TmainTimer t;
  int calls = 0;
  bool mainThread = true;
  TmainTimer* got = nullptr;
  t.SetInterval(5);
  t.SetOnTimer([&](TmainTimer& self) {
    ++calls;
    got = &self;
    mainThread = mainThread && platform::isMainThread();
  });
  runLoop(5000, [&] { return calls >= 3; });
  EXPECT_GE(calls, 3);
  EXPECT_EQ(got, &t);
  EXPECT_TRUE(mainThread);
  // Disabled: no further calls.
  t.SetEnabled(false);
  const int before = calls;
  runLoop(60);
  EXPECT_EQ(calls, before);
}

TEST(TmainTimer, HandlerMayStopOrFreeItsTimer) {
  // A one-shot use: the handler disables the timer, as the model's delayed
  // saves do.
  TmainTimer once;
  int onceCalls = 0;
  once.SetInterval(5);
  once.SetOnTimer([&](TmainTimer& self) {
    ++onceCalls;
    self.SetEnabled(false);
  });
  // An owner that frees its timer from the timer's own call.
  auto owned = std::make_unique<TmainTimer>();
  int ownedCalls = 0;
  owned->SetInterval(5);
  owned->SetOnTimer([&](TmainTimer&) {
    ++ownedCalls;
    owned.reset();
  });
  runLoop(5000, [&] { return onceCalls > 0 && ownedCalls > 0; });
  runLoop(60);
  EXPECT_EQ(onceCalls, 1);
  EXPECT_EQ(ownedCalls, 1);
  EXPECT_FALSE(owned);
  EXPECT_FALSE(once.Enabled());
}

TEST(TmainTimer, FreedBeforeItsTimeNeverCalls) {
  bool ran = false;
  {
    TmainTimer gone;
    gone.SetInterval(5);
    gone.SetOnTimer([&](TmainTimer&) { ran = true; });
  }
  runLoop(60);
  EXPECT_FALSE(ran);
}
