// The display-monitor list.
#include "graphics/r_Monitors.h"

namespace korvane {

TmyMonitors::TmyMonitors() : si(std::make_unique<TscreenInfo>()) {
  refresh();
}

TmyMonitors::~TmyMonitors() = default;

const TmonitorRec& TmyMonitors::getItem(int32_t index) const {
  static const TmonitorRec fallback;
  if (fitems.empty()) return fallback;
  if (index < 0 || index >= count()) return fitems.front();
  return fitems[size_t(index)];
}

void TmyMonitors::select(int32_t index) {
  findex = index >= 0 && index < count() ? index : 0;
  si->fmagnify = 1;
  si->refresh();
  if (onChange) onChange(nullptr);
}

void TmyMonitors::refresh() {
  fitems = desktopMonitors();
  if (fitems.empty()) fitems.push_back(TmonitorRec{});
  select(0);
}

} // namespace korvane
