// The one cancel request: the environment's abort request (Tos::getabort,
// setabort, clearStaleAbort), a work scope's cancelled() and the free
// functions give one latched answer, asked of the sink at most once per
// kCancelAskMs.
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"

using namespace korvane;

namespace {

// A user who answers each question as told and may hold the key down.
struct TaskedSink : TprogressSink {
  int asked = 0;
  bool answer = false; // the next cancelRequested's answer
  bool held = false;
  std::string begin(const std::string& what) override { return what; }
  void percent(double) override {}
  void end() override {}
  bool cancelRequested() override {
    ++asked;
    return answer;
  }
  bool cancelHeld() override { return held; }
};

struct Cancel : ::testing::Test {
  void SetUp() override {
    createOs();
    setProgressSink(&sink);
    resetCancel();
  }
  void TearDown() override {
    resetCancel();
    setProgressSink(nullptr);
    resetCancel();
    freeOs();
  }
  TaskedSink sink;
};

} // namespace

TEST_F(Cancel, oneLatchForTheEnvironmentAndTheWork) {
  Tprogress work("Importing");
  EXPECT_FALSE(work.cancelled());
  EXPECT_FALSE(os.getabort());
  // The user's request, seen by the work, is the environment's too.
  sink.answer = true;
  resetCancel(); // the next question asks
  EXPECT_TRUE(work.cancelled());
  sink.answer = false;
  EXPECT_TRUE(os.getabort()) << "latched";
  EXPECT_TRUE(cancelRequestedNow());
  // Forgotten by each of the resets, unless the user still holds the key.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    requestCancel();
    EXPECT_TRUE(work.cancelled());
    if (way == 0) {
      os.setabort(false);
    } else if (way == 1) {
      os.clearStaleAbort();
    } else {
      resetCancel();
    }
    EXPECT_FALSE(os.getabort());
    EXPECT_FALSE(work.cancelled());
  }
  sink.held = true;
  os.clearStaleAbort();
  EXPECT_TRUE(work.cancelled()) << "a held key stays a request";
  sink.held = false;
  os.setabort(false);
  EXPECT_FALSE(os.getabort());
  // The program's own request, seen by the work.
  os.setabort(true);
  EXPECT_TRUE(work.cancelled());
}

// However often a loop asks, the sink is asked at most once per window of
// kCancelAskMs; the first question after a reset or a new sink always asks.
TEST_F(Cancel, theSinkIsAskedAtMostOncePerWindow) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) EXPECT_FALSE(cancelRequestedNow());
  const int64_t spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
  EXPECT_GE(sink.asked, 1);
  EXPECT_LE(sink.asked, (spent + 1) / kCancelAskMs + 1) << spent << " ms";
  for (int i = 0; i < 3; ++i) {
    const int before = sink.asked;
    os.setabort(false);
    cancelRequestedNow();
    EXPECT_EQ(sink.asked, before + 1);
  }
  TaskedSink other;
  setProgressSink(&other);
  EXPECT_FALSE(os.getabort());
  EXPECT_EQ(other.asked, 1);
}

// Without a sink the user cancels nothing; the program's request still holds.
TEST_F(Cancel, withoutASink) {
  setProgressSink(nullptr);
  sink.answer = sink.held = true;
  resetCancel();
  Tprogress quiet("Exporting");
  EXPECT_FALSE(quiet.cancelled());
  EXPECT_FALSE(os.getabort());
  EXPECT_EQ(sink.asked, 0);
  os.setabort(true);
  EXPECT_TRUE(quiet.cancelled());
  EXPECT_TRUE(cancelRequestedNow());
  os.clearStaleAbort();
  EXPECT_FALSE(os.getabort());
}
