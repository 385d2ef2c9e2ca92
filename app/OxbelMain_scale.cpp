// The Map tab's scale bar and keys as the main window reaches them:
// mapPageSetCoord and bindMapKeys. Kept apart from the window's sources: the
// scale bar's hit codes and the window frame's share names.
#include "app/OxbelMain.h"
#include "app/r_keys.h"
#include "app/r_mapPage.h"
#include "app/r_scaleBar.h"
#include "app/r_sideBar.h"
#include "view/r_drawMan.h"
#include "view/r_toolMan.h"

namespace korvane {

void mapPageSetCoord(TmapPage2& page, const std::string& coord) {
  if (page.scalePanel) page.scalePanel->setCoord(coord);
}

void bindMapKeys(TmapTabLinks& links, TmapPage2& page) {
  links.doFkey = [&page](int32_t action) {
    auto* bar = page.sidepanel ? dynamic_cast<TsidePanel*>(&page.sidepanel->control()) : nullptr;
    if (bar) bar->doFkey(action);
  };
  if (!page.drawman) return;
  TtoolMan& tm = page.drawman->toolMan();
  tm.onDrawn = [&page, drawn = std::move(tm.onDrawn)](TzqObject* sender) {
    if (drawn) drawn(sender);
    if (page.scalePanel) page.scalePanel->Invalidate();
  };
}

} // namespace korvane
