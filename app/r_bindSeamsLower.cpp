// The lower layers' links to the assembled window (see r_bindSeamsLower.h).
#include "app/r_bindSeamsLower.h"

#include <string>
#include <vector>

#include "app/OxbelMain.h"
#include "app/r_livePanel.h"
#include "app/r_mapPage.h"
#include "app/r_sideBar.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_livelayer.h"
#include "project/ui/r_navCommands.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "tools_ui/r_toolPick.h"
#include "project/r_project.h"
#include "raster/r_bitOps.h"
#include "ui/controls/r_wait2.h"
#include "view/r_drawMan.h"
#include "view/r_liveMan.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

// The objects of the last object search, highlighted on the top bitmap by
// their type (not as a selection) and then forgotten, so that the hits show
// on the next live redraw only.
void bindLowerHighlightResults(Tview& v, Tbitmap& top) {
  TgobArray* found = navman ? navman->results.get() : nullptr;
  if (!found || found->count() == 0) return;
  TBitOps ops;
  for (int32_t i = 0; i < found->count(); ++i) {
    const Tgob* ob = found->getItem(i);
    if (!ob || ob->xy.empty()) continue;
    std::vector<TPoint> pts;
    std::vector<int32_t> polys;
    for (const Txyvalues& part : ob->xy) {
      for (const xyrec& p : part) {
        int32_t px = 0, py = 0;
        v.screenXY(p.x, p.y, px, py);
        pts.push_back(TPoint{px, py});
      }
      polys.push_back(int32_t(part.size()));
    }
    ops.highLightObject(top, ob->obType(), pts, polys, false);
  }
  found->clearObjects(); // the list does not own the objects
}

// The columns of the live layer's linked table for the attribute picker's
// copy list; hidden columns as empty names, keeping every column's place.
std::vector<std::string> bindLowerLinkColumns() {
  std::vector<std::string> names;
  Tlivelayer* live = project ? project->live.get() : nullptr;
  TdataLinkLite* link = live ? live->dataLink.get() : nullptr;
  if (!link || !link->data) return names;
  Tcolumns& cols = link->data->getcolumns();
  for (int32_t i = 0; i < cols.count(); ++i)
    names.push_back(cols.a[size_t(i)]->hidden ? std::string() : cols.getName(i));
  return names;
}

} // namespace

void bindLowerHooks(TOxbelForm&, TmapPage2& page) {
  // Engines' work (Tprogress) and the environment's progress (Tos::doPercent,
  // Tos::reportPercent, a worker's setpercent without its own handler) show
  // in the busy window, and Escape stops the work.
  setProgressSink(&busyWindowSink());
  if (auto* pick = page.toolPick ? dynamic_cast<TtoolPick*>(&page.toolPick->control()) : nullptr)
    pick->onNeedLinkColumns = bindLowerLinkColumns;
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
      if (auto* lp = item ? dynamic_cast<TlivelayerPanel*>(item->panel()) : nullptr) {
        lp->updateButtons();
        lp->dropStaleHover();
      }
  };
  // The attribute picker's hovered or pressed object is listed in the Live
  // layer section's cursor-over panel (once the section was made).
  tm.onPickerHover = [&page](TzqObject* s) {
    if (TlivelayerPanel* lp = page.sidepanel ? page.sidepanel->livelayerPanel() : nullptr)
      lp->reportHover(dynamic_cast<Tgob*>(s));
  };
  tm.onHighlightResults = bindLowerHighlightResults;
  // A part of the base map drawn again draws the project's layers.
  tm.liveManRef().onDrawBasemap = [](TzqObject* s) {
    if (Tview* v = dynamic_cast<Tview*>(s); v && project && project->layers)
      project->layers->Draw(*v);
  };
}

} // namespace korvane
