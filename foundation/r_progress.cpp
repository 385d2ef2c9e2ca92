// The progress-and-cancel path: the application's sink and the work scope.
#include "foundation/r_progress.h"

#include <atomic>
#include <chrono>
#include <climits>

namespace korvane {

namespace {

TprogressSink* gsink = nullptr;
std::atomic<bool> gcancel{false};
std::atomic<int64_t> gnextAskMs{INT64_MIN}; // steady-clock ms of the next question

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

void setProgressSink(TprogressSink* sink) {
  gsink = sink;
  gnextAskMs = INT64_MIN; // the new sink is asked at the next question
}

TprogressSink* progressSink() {
  return gsink;
}

void reportPercentAlone(int32_t p) {
  if (gsink) gsink->percentAlone(p);
}

Tprogress::Tprogress(const std::string& what) : fsink(gsink) {
  if (fsink) fshown = fsink->begin(what);
}

Tprogress::~Tprogress() {
  if (fsink) fsink->end();
}

void Tprogress::percent(double p) {
  if (fsink) fsink->percent(!(p >= 0) ? 0 : p > 100 ? 100 : p);
}

bool cancelRequestedNow() {
  if (!gsink) return gcancel;
  const int64_t now = steadyMs();
  const int64_t next = gnextAskMs;
  if (next != INT64_MIN && now < next) return gcancel;
  gnextAskMs = now + kCancelAskMs;
  // The sink is asked even once a request stands: asking lets the desktop
  // talk to the windows while the work only polls.
  if (gsink->cancelRequested()) gcancel = true;
  return gcancel;
}

void resetCancel() {
  gcancel = gsink && gsink->cancelHeld();
  gnextAskMs = INT64_MIN;
}

void requestCancel() {
  gcancel = true;
  gnextAskMs = INT64_MIN;
}

void cancelTaken() {
  if (gsink) gsink->cancelTaken();
}

} // namespace korvane
