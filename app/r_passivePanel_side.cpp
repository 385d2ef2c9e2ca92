// The Passive layers panel as the side bar's section panel.
#include "app/r_passivePanel.h"
#include "app/r_sideBar.h"
#include "project/r_project.h"

namespace korvane {

std::unique_ptr<Tcontrol> newLayerPanel(TsidePanel& bar, TsideItem& section, TsectionHooks& hooks) {
  auto panel = std::make_unique<TlayerPanel>(&bar);
  TlayerPanel* lp = panel.get();
  lp->si = &section;
  lp->project = bar.project;
  TsideItem* s = &section;
  lp->onChangeheight = [s, lp] { s->doChangeHeight(lp); };
  TlayerPanelLinks& l = lp->links;
  l.redraw = [&bar, lp] {
    if (bar.project) bar.project->redraw();
    if (bar.hooks.paletteChanged) bar.hooks.paletteChanged(lp);
  };
  l.doResize = [&bar] {
    if (bar.hooks.doResize) bar.hooks.doResize();
  };
  l.maxHeight = [&bar] { return bar.getMaxHeight(); };
  l.hideEditor = [&bar] {
    if (bar.hooks.hideLayerEditor) bar.hooks.hideLayerEditor();
  };
  l.openLiveSection = [&bar] { bar.open(side_live); };
  hooks.reenter = [lp] { lp->update(); };
  hooks.update = [lp] { lp->update(); };
  hooks.close = [lp](Tcontrol*) { lp->doClose(); };
  return panel;
}

} // namespace korvane
