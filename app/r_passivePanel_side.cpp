// The Passive layers panel as the side bar's section panel.
#include <algorithm>
#include <memory>

#include "app/r_bindStyleEditors.h"
#include "app/r_layerProps.h"
#include "app/r_passivePanel.h"
#include "app/r_sideBar.h"
#include "layers/r_layers.h"
#include "layers/r_layers_stack.h"
#include "project/r_livelayer.h"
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
  // The layer properties editor opens beside the row whose name was
  // clicked; it is made on first use as a child of the side bar's parent and
  // freed with it (or when the panel asks after an add).
  auto editor = std::make_shared<TlayerEdit*>(nullptr);
  // The editor of a layer's own style file, beside the map.
  auto styleEditor = std::make_shared<TlayerStyleEditor>();
  l.editStyleFile = [styleEditor, &bar](Tlayer* layer) {
    styleEditor->open(bar.Parent() ? bar.Parent() : &bar, layer);
  };
  l.editorLayer = [editor]() -> Tlayer* {
    return *editor && !(*editor)->isHidden ? (*editor)->layer() : nullptr;
  };
  l.openEditor = [editor, styleEditor, &bar, lp](TlayerItem& row, int32_t left, int32_t top) {
    if (!bar.project || !bar.project->layers) return;
    Tlayers& layers = *bar.project->layers;
    int32_t n = -1;
    for (int32_t i = 0; i < layers.getcount(); ++i)
      if (layers.getLayer(i) == row.layer()) n = i;
    if (n < 0) return;
    Tcontrol* host = bar.Parent() ? bar.Parent() : &bar;
    if (!*editor) {
      *editor = new TlayerEdit(host);
      TlayerEditHooks& h = (*editor)->hooks;
      h.layers = [&bar]() -> Tlayers* { return bar.project ? bar.project->layers.get() : nullptr; };
      h.redraw = [&bar] {
        if (bar.project) bar.project->redraw();
      };
      h.rowChanged = [lp](Tlayer*) { lp->update(); };
      h.live = [&bar]() -> Tlayer* { return bar.project ? bar.project->live.get() : nullptr; };
      h.setChanged = [lp] { lp->changed(); };
      // Closing the editor leaves no row marked as the one it showed.
      h.deselectRow = [lp] {
        for (TlayerItem* r : lp->a)
          if (r) r->setsel(false);
      };
      h.onHide = [](TlayerEdit& e) {
        e.isHidden = true;
        e.Hide();
      };
      // A change of the live layer's style set reaches the drawing manager
      // and the palette.
      h.styleSetChanged = [&bar](Tlayer*) {
        if (bar.hooks.setDrawStyles) bar.hooks.setDrawStyles();
      };
      h.styleSetEdit = [styleEditor, host](Tlayer* layer) { styleEditor->open(host, layer); };
    }
    const TPoint at = host->ScreenToClient({left, top});
    (*editor)->SetBounds(at.x, at.y, std::max((*editor)->Width(), (*editor)->minwidth),
                         std::max((*editor)->Height(), (*editor)->minheight));
    openLayerEditor(**editor, layers, n);
  };
  l.closeEditor = [editor] {
    if (!*editor) return;
    (*editor)->isHidden = true;
    (*editor)->Hide();
  };
  l.hideEditor = [editor, &bar] {
    if (*editor) {
      (*editor)->isHidden = true;
      (*editor)->Hide();
    }
    if (bar.hooks.hideLayerEditor) bar.hooks.hideLayerEditor();
  };
  l.freeEditor = [editor, styleEditor] {
    styleEditor->close();
    delete *editor;
    *editor = nullptr;
  };
  l.openLiveSection = [&bar] { bar.open(side_live); };
  hooks.reenter = [lp] { lp->update(); };
  hooks.update = [lp] { lp->update(); };
  hooks.close = [lp](Tcontrol*) { lp->doClose(); };
  return panel;
}

} // namespace korvane
