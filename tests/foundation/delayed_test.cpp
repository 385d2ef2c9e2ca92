// Delayed events on the main loop's core, without a window layer: they fire
// once, on the main thread, and never after their owner is freed.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_delayed.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "platform/core/pl_loop.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/call_loop.h"

using namespace korvane;

namespace {

using kvtest::runLoop;

// The program log's lines from `from` on, joined with newlines.
size_t logMark() {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("delayed-log"));
  korvane::log("delayed test mark");
  return r_log::log->lines() ? r_log::log->lines()->size() : 0;
}
std::string logSince(size_t from) {
  std::string s;
  const auto* lines = r_log::log->lines();
  for (size_t i = from; lines && i < lines->size(); ++i) s += (*lines)[i] + "\n";
  return s;
}

class Tsender : public TzqObject {};

} // namespace

TEST(TDelayedEvent, FiresOnceOnTheMainThreadWithItselfAsSender) {
  const size_t mark = logMark();
  int calls = 0;
  TzqObject* got = nullptr;
  bool mainThread = false;
  bool activeInside = true;
  TDelayedEvent* d = TDelayedEvent::create(20, [&](TzqObject* sender) {
    ++calls;
    got = sender;
    mainThread = platform::isMainThread();
    activeInside = appState().delayActive;
  });
  EXPECT_TRUE(appState().delayActive);
  runLoop(2000, [&] { return calls > 0; });
  runLoop(100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, static_cast<TzqObject*>(d)); // compared only, never used: it is freed
  EXPECT_TRUE(mainThread);
  EXPECT_FALSE(activeInside);
  EXPECT_FALSE(appState().delayActive);
  const std::string lines = logSince(mark);
  EXPECT_NE(lines.find("r_base.TDelayedEvent.TdelayedEvent create"), std::string::npos) << lines;
  EXPECT_NE(lines.find("TdelayedEvent trigger event\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("TdelayedEvent event over"), std::string::npos) << lines;
}

TEST(TDelayedEvent, TwoEventsFireTwiceAndTheFirstClearsDelayActive) {
  // Judged inside the calls, not between two pumps: on a loaded machine the
  // loop may come back after both are due, and then both run in one round.
  std::string order;
  bool activeInFirst = true;
  TDelayedEvent::create(10, [&](TzqObject*) {
    order += "a";
    activeInFirst = appState().delayActive;
  });
  TDelayedEvent::create(150, [&](TzqObject*) { order += "b"; });
  runLoop(5000, [&] { return order.size() > 1; });
  EXPECT_EQ(order, "ab");
  EXPECT_FALSE(activeInFirst);
  EXPECT_FALSE(appState().delayActive);
}

TEST(TDelayedEvent, SenderKeyAndFailuresAreLogged) {
  const size_t mark = logMark();
  Tsender s;
  TzqObject* got = nullptr;
  TDelayedEvent* d = TDelayedEvent::create(5, [&](TzqObject* sender) {
    got = sender;
    throw std::runtime_error("boom");
  });
  d->sender = &s;
  d->key = "k7";
  runLoop(2000, [&] { return got != nullptr; });
  EXPECT_EQ(got, &s);
  const std::string lines = logSince(mark);
  EXPECT_NE(lines.find("TdelayedEvent trigger event Tsender key=k7"), std::string::npos) << lines;
  EXPECT_NE(lines.find("TdelayedEvent failed Tsender key=k7"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("event over"), std::string::npos) << lines;
}

TEST(TDelayedEvent, RestartRunsTheWholeIntervalAgain) {
  using clock = std::chrono::steady_clock;
  int calls = 0;
  clock::time_point firedAt;
  TDelayedEvent* d = TDelayedEvent::create(300, [&](TzqObject*) {
    ++calls;
    firedAt = clock::now();
  });
  runLoop(200);
  // on a heavily loaded machine the loop may come back after the interval
  if (calls > 0) GTEST_SKIP() << "the message loop ran late; the restart cannot be timed here";
  const clock::time_point restartedAt = clock::now();
  d->restart();
  runLoop(2000, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  // it fires a whole interval after the restart, not 300 ms after creation
  EXPECT_GE(firedAt - restartedAt, std::chrono::milliseconds(290));
}

TEST(TDelayedEvent, NeverReachesAFreedOwner) {
  struct Owner {
    int* hits = nullptr;
    TdelayedOwner delays; // declared last: freed first
  };
  int hits = 0;
  auto owner = std::make_unique<Owner>();
  owner->hits = &hits;
  Owner* o = owner.get();
  o->delays.delay(10, [o](TzqObject*) { ++*o->hits; });
  o->delays.delay(20, [o](TzqObject*) { ++*o->hits; });
  EXPECT_EQ(o->delays.pending(), 2u);
  owner.reset();
  runLoop(150);
  EXPECT_EQ(hits, 0);

  // An event that frees its own owner; the owner's other event never comes.
  owner = std::make_unique<Owner>();
  owner->hits = &hits;
  o = owner.get();
  o->delays.delay(10, [&owner](TzqObject*) { owner.reset(); });
  o->delays.delay(60, [o](TzqObject*) { ++*o->hits; });
  runLoop(2000, [&] { return !owner; });
  runLoop(150);
  EXPECT_EQ(hits, 0);

  // A pending event freed directly is cancelled.
  TDelayedEvent* d = TDelayedEvent::create(10, [&](TzqObject*) { ++hits; });
  delete d;
  runLoop(100);
  EXPECT_EQ(hits, 0);
}

// Events made without an owner that are pending when the run ends are freed
// with what they hold; one that fired is not freed twice.
TEST(TDelayedEvent, UnownedEventsPendingAtTheEndAreFreed) {
  auto held = std::make_shared<int>(0);
  TDelayedEvent::create(60000, [held](TzqObject*) { ++*held; });
  TDelayedEvent::create(60000, [held](TzqObject*) { ++*held; });
  TDelayedEvent::create(0, [held](TzqObject*) { ++*held; });
  runLoop(2000, [&] { return *held > 0; });
  EXPECT_EQ(held.use_count(), 3);
  freePendingDelayedEvents();
  EXPECT_EQ(held.use_count(), 1);
  runLoop(50);
  EXPECT_EQ(*held, 1);
}

TEST(TDelayedEvent, ZeroDelayFiresOnceOnTheNextTurnOfTheLoop) {
  int calls = 0;
  TDelayedEvent::create(0, [&](TzqObject*) { ++calls; });
  EXPECT_TRUE(appState().delayActive);
  EXPECT_EQ(calls, 0); // never from inside create
  runLoop(2000, [&] { return calls > 0; });
  runLoop(50);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(appState().delayActive);
}

TEST(TDelayedEvent, SenderFreedBeforeTheDelayEndsIsNeverTouched) {
  const size_t mark = logMark();
  int calls = 0;
  auto* s = new Tsender;
  TDelayedEvent* d = TDelayedEvent::create(5, [&](TzqObject*) { ++calls; });
  d->sender = s;
  d->key = "gone";
  delete s;
  // A sender that outlives its delay is still passed.
  Tsender kept;
  TzqObject* got = nullptr;
  TDelayedEvent::create(10, [&](TzqObject* sender) { got = sender; })->sender = &kept;
  runLoop(2000, [&] { return got != nullptr; });
  runLoop(50);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(got, &kept);
  EXPECT_FALSE(appState().delayActive);
  const std::string lines = logSince(mark);
  EXPECT_NE(lines.find("TdelayedEvent sender freed key=gone"), std::string::npos) << lines;
}
