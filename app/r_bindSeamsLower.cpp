// The lower layers' links to the assembled window (see r_bindSeamsLower.h).
#include "app/r_bindSeamsLower.h"

#include "app/OxbelMain.h"
#include "app/r_livePanel.h"
#include "app/r_mapPage.h"
#include "app/r_sideBar.h"
#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "ui/controls/r_wait2.h"
#include "view/r_drawMan.h"
#include "view/r_liveMan.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

void bindLowerHooks(TOxbelForm&, TmapPage2& page) {
  // Every long operation reports through the environment (Tos::doPercent,
  // Tos::reportPercent, a worker's setpercent without its own handler): the
  // busy window shows it.
  os.onPercent = [](TzqObject* sender) { waitShowPercent(sender); };
  if (!page.drawman) return;
  TtoolMan& tm = page.drawman->toolMan();
  // The wheel, the keys and a click that recentre the map bring the pointer
  // to the new centre, so that the next wheel turn zooms about the same place.
  TviewPanel* panel = page.viewpanel.get();
  tm.navOps().onSetCursor = [panel](int32_t x, int32_t y) {
    if (!panel) return;
    const TPoint p = panel->ClientToScreen(TPoint{x, y});
    SetCursorPos(p.x, p.y);
  };
  // The select tool's highlight of a changed selection.
  tm.snapperRef().onNeedRedrawLive = [&tm] { tm.RedrawLive(nullptr); };
  // After every live redraw the Live layer section's rows follow the live
  // layer (its save, clear and extract rows need objects). The panel is
  // looked up each time: the side bar makes it on first use.
  page.drawman->onLiveRedrawn = [&page](TzqObject*) {
    auto* bar = page.sidepanel ? dynamic_cast<TsidePanel*>(&page.sidepanel->control()) : nullptr;
    if (!bar) return;
    for (const auto& item : bar->a)
      if (auto* lp = item ? dynamic_cast<TlivelayerPanel*>(item->panel()) : nullptr)
        lp->updateButtons();
  };
  // A part of the base map drawn again draws the project's layers.
  tm.liveManRef().onDrawBasemap = [](TzqObject* s) {
    if (Tview* v = dynamic_cast<Tview*>(s); v && project && project->layers)
      project->layers->Draw(*v);
  };
}

} // namespace korvane
