// The desktop's monitors. Until the platform's display list is wired in,
// every desktop is one monitor of 1920 x 1080 pixels at 96 dpi.
#include "graphics/win_base.h"

namespace korvane {

std::vector<TmonitorRec> desktopMonitors() {
  return {TmonitorRec{}};
}

} // namespace korvane
