// TmainTimer over the main loop's timer (platform::TloopTimer).
#include "foundation/r_timer.h"

#include "platform/core/pl_loop.h"

namespace korvane {

struct TmainTimer::Impl {
  platform::TloopTimer timer;
};

TmainTimer::TmainTimer() : fimpl(std::make_unique<Impl>()) {}

TmainTimer::~TmainTimer() = default;

uint32_t TmainTimer::Interval() const {
  return fimpl->timer.Interval();
}

void TmainTimer::SetInterval(uint32_t ms) {
  fimpl->timer.SetInterval(ms);
}

bool TmainTimer::Enabled() const {
  return fimpl->timer.Enabled();
}

void TmainTimer::SetEnabled(bool value) {
  fimpl->timer.SetEnabled(value);
}

void TmainTimer::SetOnTimer(std::function<void(TmainTimer&)> handler) {
  if (!handler) {
    fimpl->timer.SetOnTimer(nullptr);
    return;
  }
  // The platform timer calls a copy of this wrapper, so the handler may
  // replace itself or free this timer while it runs.
  fimpl->timer.SetOnTimer([this, h = std::move(handler)](platform::TloopTimer&) { h(*this); });
}

} // namespace korvane
