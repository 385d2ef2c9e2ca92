// The environment object's progress relay of controls and the delayed
// freeing of objects.
#include "foundation/r_controlCore.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_loop.h"

namespace korvane {

TZQcontrolCore::~TZQcontrolCore() = default;

void Tos::doPercent(TZQcontrolCore* sender) {
  TprogressSink* sink = progressSink();
  if (supressPercent || !sink || !sender) return;
  const int64_t prod = int64_t(maxPercent - minPercent) * sender->fpercent;
  const int32_t v = int32_t(std::nearbyint(minPercent + double(prod) / 100.0));
  setpercent(v);
  reportPercentAlone(fpercent);
  if (sender->onPercent) sender->onPercent(this);
}

void TosFreeing::unassignLater(std::function<void()> free, int32_t delay) {
  platform::callLater(uint32_t(std::max(delay, 0)), [free = std::move(free)] {
    try {
      free();
    } catch (...) {
      korvane::log("unassign error A: delayed free |");
    }
  });
}

} // namespace korvane
