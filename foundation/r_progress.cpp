// The progress-and-cancel path: the application's sink and the work scope.
#include "foundation/r_progress.h"

#include <chrono>

namespace korvane {

namespace {

TprogressSink* gsink = nullptr;

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

void setProgressSink(TprogressSink* sink) {
  gsink = sink;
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

bool Tprogress::cancelled() {
  if (fcancelled || !fsink) return fcancelled;
  const int64_t now = steadyMs();
  if (now < fnextAskMs) return false;
  fnextAskMs = now + 20;
  fcancelled = fsink->cancelRequested();
  return fcancelled;
}

} // namespace korvane
