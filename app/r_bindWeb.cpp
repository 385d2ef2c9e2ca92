// The web maps' links into the program (see r_bindWeb.h).
#include "app/r_bindWeb.h"

#include "app/r_projectPanel.h"
#include "project/r_project.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_waitpump.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/ui/r_layerPageVis.h"
#include "layers/r_layerPredefined.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "layers/r_webFiles.h"
#include "platform/vcl/application.h"
#include "web/r_Http.h"
#include "web/r_download.h"
#include "web/r_gbWmts.h"
#include "web/r_webInstall.h"
#include "web/r_webTilesMan.h"
#include "web/r_wms.h"
#include "web/r_wmtsList.h"
#include "web/r_xyzTiles.h"
#include "web/ui/r_downloadWindow.h"

namespace korvane {

namespace {

constexpr int32_t bindWebDataHub = 16, bindWebImagery = 30, bindWebOsm = 31, bindWebOtm = 32,
                  bindWebXyz = 33, bindWebGb = 34;

// A WMS layer file's server with its chosen layer.
class TbindWebWms : public TlayerWms {
public:
  bool chooseLayer(const std::string& title) override {
    asked = title;
    const int32_t i = w.LayerFromTitle(title);
    if (i < 0) return false;
    w.image().clear();
    w.image().addLayer(w.layers[size_t(i)].first);
    chosen = w.getItem(i);
    return true;
  }
  bool bounds(const std::string& crs, double& x1, double& y1, double& x2, double& y2) override {
    return w.bounds(crs, x1, y1, x2, y2) && x1 != x2;
  }
  bool draw(Tview& view, int32_t epsg) override { return w.image().Draw(view, epsg); }
  void unavailable() override { w.tellUnavailable(asked); }
  bool scaleRange(double& in, double& out) override {
    if (!chosen) return false;
    in = chosen->dropIn;
    out = chosen->dropOut;
    return true;
  }
  Twms2 w;
  TwmsLayer2* chosen = nullptr;
  std::string asked; // the file's layer title
};

// The converter of the map's coordinate system, as the layer's stack names it.
TlatLong2& bindWebTarget(Tlayer& layer) {
  static std::unique_ptr<TlatLong2> ll;
  static int32_t code = -1;
  const auto* stack = dynamic_cast<Tlayers*>(layer.layers);
  const int32_t want = stack && stack->epsgCode > 0 ? stack->epsgCode : 27700;
  projectEpsg = want;
  if (!ll || code != want) {
    ll = std::make_unique<TlatLong2>();
    ll->setEpsg(want);
    code = want;
  }
  return *ll;
}

// Outputs finer than the screen (prints, exports) keep the screen's zoom.
bool bindWebFinerThanScreen(const Tview& view) {
  if (view.magnify > 1.0001) return true;
  const double screen = osExists() ? osScreen().getppmm() : 0;
  return !view.isScreen() && screen > 0 && view.ppmm() > screen * 1.0001;
}

} // namespace

int32_t addXyzLayer(Tlayers& layers, const std::string& name) {
  int32_t level = 19;
  const std::string url = serviceUrl(name, level);
  if (url.empty()) {
    lasterror = "the tile service \"" + name + "\" has no URL template";
    return -1;
  }
  const int32_t k = layers.add(bindWebXyz);
  Tlayer* l = k >= 0 ? layers.getLayer(k) : nullptr;
  if (!l) return -1;
  if (!l->preDefinedOptions) l->preDefinedOptions = std::make_unique<TpredefinedOptions>();
  l->preDefinedOptions->predefined = bindWebXyz;
  l->preDefinedOptions->dataset = name;
  l->preDefinedOptions->url = url;
  l->preDefinedOptions->zoomLevel = level;
  // Named after its service, so that two tile layers are told apart in the
  // layer list (the library's name is the same for all).
  l->name = name;
  l->id = name;
  return k;
}

void bindWebProjectPanel(TprojectPanel& pp) {
  pp.wmtsServers = [] {
    TStrings names;
    getWMTSlist(names);
    return names;
  };
  pp.onAddWmts = [](int32_t, const std::string& caption) {
    if (project && project->layers && addXyzLayer(*project->layers, caption) < 0) log(lasterror);
  };
}

void bindWebHooks() {
  // The web files' cache downloads through the program's one downloader.
  webFilesDownloader() = [] { return std::make_unique<ThttpDownload>(); };
  // Downloads with a display show the download window.
  downloadViewMaker() = makeDownloadWindow;
  // A web lookup off the window's thread keeps the window answering.
  webWindowTurn() = [] {
    if (Application().IsMainThread())
      Application().ProcessMessages();
    else
      pollWaitPump();
  };
  openWms = [](const std::string& url) -> std::unique_ptr<TlayerWms> {
    auto s = std::make_unique<TbindWebWms>();
    if (!s->w.setUrl(url)) log(s->w.lastError);
    return s;
  };
  wmsScaleRange = [](Tlayer& layer, double& in, double& out) {
    for (const auto& f : layer.a)
      if (f && f->wms) return f->wms->scaleRange(in, out);
    return false;
  };
  const std::function<void(Tlayer&, Tview&)> drawBefore = drawLibraryLayer;
  drawLibraryLayer = [drawBefore](Tlayer& layer, Tview& view) {
    TwebTilesMan& man = webTilesMan();
    TxyzScheme* src = nullptr;
    switch (layer.predefined) {
    case bindWebDataHub: {
      // Prints and exports keep the level the screen drew.
      TosWmtsDB* o = man.OpenMap();
      TpredefinedOptions* po = layer.preDefinedOptions.get();
      const bool screen = std::fabs(view.magnify - 1) < 1e-9;
      if (!screen && po) o->lockedZoomLevel = po->zoomLevel;
      o->zoomFactor = po && po->zoomFactor > 0 ? po->zoomFactor : 1;
      bindWebTarget(layer);
      o->draw(view);
      if (screen && po) po->zoomLevel = o->zoomLevel;
      o->lockedZoomLevel = 0;
      return;
    }
    case bindWebGb:
      if (layer.preDefinedOptions && bindWebTarget(layer).epsgcode() == 27700)
        GBwmts().Draw(view, layer.preDefinedOptions->dataset);
      return;
    case bindWebImagery:
      src = man.Imagery();
      break;
    case bindWebOsm:
      src = man.OSMmap();
      break;
    case bindWebOtm:
      src = man.OpenTopoMap();
      break;
    case bindWebXyz:
      if (const TpredefinedOptions* po = layer.preDefinedOptions.get())
        src = man.layerSource(po->dataset, po->url, po->zoomLevel > 0 ? po->zoomLevel : 19);
      break;
    default:
      if (drawBefore) drawBefore(layer, view);
      return;
    }
    if (!src) return;
    TlatLong2& target = bindWebTarget(layer);
    const bool finer = bindWebFinerThanScreen(view);
    src->lockZoomLevel = finer;
    if (auto* db = dynamic_cast<TwebTilesDb*>(src))
      db->Draw(view, target);
    else if (auto* files = dynamic_cast<TWebTiles*>(src))
      files->Draw(view, target);
    src->lockZoomLevel = false;
  };
  // An XYZ layer keeps its zoom limit beside its name and template; a layer
  // without one takes its service's limit in "WMTS.ini", else 19.
  const auto saveBefore = savePredefinedOptions;
  savePredefinedOptions = [saveBefore](Tlayer& layer, const std::string& group, TZQini& ini) {
    if (saveBefore) saveBefore(layer, group, ini);
    if (layer.predefined == bindWebXyz && layer.preDefinedOptions)
      ini.writeInteger(group, "level",
                       layer.preDefinedOptions->zoomLevel > 0 ? layer.preDefinedOptions->zoomLevel
                                                              : 19);
  };
  const auto loadBefore = loadPredefinedOptions;
  loadPredefinedOptions = [loadBefore](Tlayer& layer, const std::string& group, TZQini& ini) {
    if (loadBefore) loadBefore(layer, group, ini);
    if (layer.predefined != bindWebXyz || !layer.preDefinedOptions) return;
    TpredefinedOptions& po = *layer.preDefinedOptions;
    int32_t listed = 19;
    if (!po.dataset.empty() && serviceUrl(po.dataset, listed).empty()) listed = 19;
    po.zoomLevel = ini.readInteger(group, "level", listed);
  };
}

} // namespace korvane
