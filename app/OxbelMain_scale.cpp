// The Map tab's scale bar as the main window reaches it: mapPageSetCoord.
// Kept apart from the window's sources: the scale bar's hit codes and the
// window frame's share names.
#include "app/r_mapPage.h"
#include "app/r_scaleBar.h"

namespace korvane {

void mapPageSetCoord(TmapPage2& page, const std::string& coord) {
  if (page.scalePanel) page.scalePanel->setCoord(coord);
}

} // namespace korvane
