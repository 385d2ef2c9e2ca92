// Effective dpi and screen information.
#include "graphics/r_dpi.h"

namespace korvane {

int32_t getdPI(const TmonitorRec& monitor) {
  return monitor.dpi > 0 ? monitor.dpi : 96;
}

TscreenInfo::TscreenInfo() {
  refresh();
}

void TscreenInfo::refresh() {
  const auto mons = desktopMonitors();
  const TmonitorRec m = mons.empty() ? TmonitorRec{} : mons.front();
  width = m.width;
  height = m.height;
  widthMM = m.widthMM > 0 ? m.widthMM : m.width / (getdPI(m) / 25.4);
  heightMM = m.heightMM > 0 ? m.heightMM : m.height / (getdPI(m) / 25.4);
  ppmm = widthMM > 0 ? width / widthMM : getdPI(m) / 25.4;
}

void TscreenInfo2::doRefresh(TzqObject*) {
  refresh();
}

} // namespace korvane
