// The progress-and-cancel path: the application's sink and the work scope.
#include "foundation/r_progress.h"

#include <chrono>
#include <climits>

#include "foundation/r_appState.h"

namespace korvane {

namespace {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

void setProgressSink(TprogressSink* sink) {
  appState().progressSink = sink;
  appState().nextCancelAskMs = INT64_MIN; // the new sink is asked at the next question
}

TprogressSink* progressSink() {
  return appState().progressSink;
}

void reportPercentAlone(int32_t p) {
  if (TprogressSink* sink = progressSink()) sink->percentAlone(p);
}

bool TprogressReport::cancelled() {
  return cancelRequestedNow();
}

TprogressOnFirst::~TprogressOnFirst() = default;

void TprogressOnFirst::percent(double p) {
  if (!fwork) fwork = std::make_unique<Tprogress>(fwhat);
  fwork->percent(p);
}

Tprogress::Tprogress(const std::string& what) : fsink(progressSink()) {
  if (fsink) fshown = fsink->begin(what);
}

Tprogress::~Tprogress() {
  if (fsink) fsink->end();
}

void Tprogress::percent(double p) {
  if (fsink) fsink->percent(!(p >= 0) ? 0 : p > 100 ? 100 : p);
}

bool cancelRequestedNow() {
  TappState& state = appState();
  TprogressSink* sink = state.progressSink;
  if (!sink) return state.cancelRequest;
  const int64_t now = steadyMs();
  const int64_t next = state.nextCancelAskMs;
  if (next != INT64_MIN && now < next) return state.cancelRequest;
  state.nextCancelAskMs = now + kCancelAskMs;
  // The sink is asked even once a request stands: asking lets the desktop
  // talk to the windows while the work only polls.
  if (sink->cancelRequested()) state.cancelRequest = true;
  return state.cancelRequest;
}

void resetCancel() {
  TprogressSink* sink = progressSink();
  appState().cancelRequest = sink && sink->cancelHeld();
  appState().nextCancelAskMs = INT64_MIN;
}

void requestCancel() {
  appState().cancelRequest = true;
  appState().nextCancelAskMs = INT64_MIN;
}

void cancelTaken() {
  if (TprogressSink* sink = progressSink()) sink->cancelTaken();
}

} // namespace korvane
