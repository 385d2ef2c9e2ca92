// The desktop's monitors from the display list.
#include "graphics/win_base.h"

#include "platform/shell/sh_displays.h"

namespace korvane {

std::vector<TmonitorRec> desktopMonitors() {
  std::vector<TmonitorRec> out;
  for (const Tmonitor& m : platform::displays()) {
    TmonitorRec r;
    r.left = m.BoundsRect.left;
    r.top = m.BoundsRect.top;
    r.width = m.BoundsRect.width();
    r.height = m.BoundsRect.height();
    r.dpi = m.PixelsPerInch > 0 ? m.PixelsPerInch : 96;
    r.widthMM = m.WidthMM > 0 ? m.WidthMM : r.width * 25.4 / r.dpi;
    r.heightMM = m.HeightMM > 0 ? m.HeightMM : r.height * 25.4 / r.dpi;
    r.primary = m.Primary;
    out.push_back(r);
  }
  // the primary display first
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i].primary) std::swap(out[0], out[i]);
  if (out.empty()) out.push_back(TmonitorRec{});
  return out;
}

} // namespace korvane
