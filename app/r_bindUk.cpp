// The UK base maps' links into the program (see r_bindUk.h).
#include "app/r_bindUk.h"

#include <memory>
#include <string>

#include "app/r_system.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "uk/r_ukData.h"
#include "uk/r_ukRender.h"
#include "uk/r_zoomStack.h"

namespace korvane {

namespace {

TukRender* bindUkRenderer() {
  return dynamic_cast<TukRender*>(getProjection().renderer());
}

TpredefinedOptions* bindUkOptions(Tlayer& layer) {
  if (layer.predefined < 1 || !layer.preDefinedOptions) return nullptr;
  layer.preDefinedOptions->predefined = layer.predefined;
  return layer.preDefinedOptions.get();
}

} // namespace

void bindUkHooks() {
  makeBaseMapRenderer = [] { return std::make_unique<TukRender>(); };
  libraryName = [](int32_t code) { return uklib::libraryName(code); };
  libraryCode = [](const std::string& name) { return uklib::libraryCode(name); };
  UKdataPresent = [](int32_t code) { return uklib::UKdataPresent(code); };
  predefinedOptionsOf = bindUkOptions;
  savePredefinedOptions = [](Tlayer& layer, const std::string& group, TZQini& ini) {
    if (TpredefinedOptions* po = bindUkOptions(layer)) po->SaveToIni(group, ini);
  };
  loadPredefinedOptions = [](Tlayer& layer, const std::string& group, TZQini& ini) {
    if (TpredefinedOptions* po = bindUkOptions(layer)) po->LoadFromIni(group, ini);
  };
  drawLibraryLayer = [](Tlayer& layer, Tview& view) {
    // Codes 33 and 34 are the web sources' own layers.
    if (layer.predefined == uklib::wmts_xyz || layer.predefined == uklib::wmts_gb) return;
    TpredefinedOptions* po = bindUkOptions(layer);
    TukRender* r = bindUkRenderer();
    if (po && r) r->Draw(*po, view);
  };
  libraryLayerExtent = [](Tlayer& layer, double& x1, double& y1, double& x2, double& y2) {
    TukData* uk = getProjection().ukdata();
    return uk && uk->libraryExtent(layer.predefined, x1, y1, x2, y2);
  };
  extractLibraryLayer = [](Tlayer& layer, Tview& view, TgobArray& g) {
    if (layer.predefined != uklib::os_zoomStack) return false;
    TukData* uk = getProjection().ukdata();
    TzoomStack* zs = uk ? uk->getZoomStack() : nullptr;
    if (!zs) return false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.bounds(x1, y1, x2, y2);
    TgobArray all;
    if (!zs->MakeExtract(&view, all, "", x1, y1, x2, y2)) return false;
    if (clipDrawingToBox) return clipDrawingToBox(all, x1, y1, x2, y2, false, g);
    g.copy(all);
    return true;
  };
  // Once per process: the terrain database's flag at start, and the
  // libraries freed before the settings file is written at exit (the
  // terrain key they write as they go must reach it).
  static bool chained = false;
  if (!chained) {
    chained = true;
    std::function<void()> create = Tsystem::onCreateLater, free = Tsystem::onFreeLater;
    Tsystem::onCreateLater = [create] {
      if (create) create();
      uklib::findTerrainDatabase();
    };
    Tsystem::onFreeLater = [free] {
      if (free) free();
      if (projection)
        if (auto* r = dynamic_cast<TukRender*>(projection->ukRender.get())) r->freeLibraries();
    };
  }
}

} // namespace korvane
