// The Passive layers panel: construction, the add menus, the rows and their
// layout, the sub-caption, and the add commands with the first-layer view.
#include "app/r_passivePanel.h"

#include <algorithm>
#include <cctype>

#include "foundation/r_desktop.h"
#include "foundation/r_fileTypes.h"
#include "coords/r_projectionBase.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "web/r_gbWmts.h"
#include "web/r_webTilesMan.h"
#include "web/r_wmtsList.h"

namespace korvane {

uint32_t TlayerPanelLinks::layerPanelTicks() {
  return Application().TickCount();
}

namespace {

const int32_t kLpRowHeight = 18;        // design pixels
const int32_t kLpBaseColour = 0xEAC8AC; // (172, 200, 234) as a colour value (BGR)

} // namespace

TlayerPanel::TlayerPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetHeight(osScreen().gp(200));
  sidemenu = new Tsidemenu(this);
  const auto wd = [](const char* s) { return osText().wd("project", s); };
  sidemenu->add(wd("Add file or files as a layer"), lp_rowFiles);
  sidemenu->add(wd("Create a layer from a directory of files"), lp_rowDirectory);
  // The UK base-map libraries: offered only while the UK features are on.
  if (getProjection().UKenabled()) {
    Tsidemenuitem* lib = sidemenu->add(wd("Add a UK basemap library layer"), lp_rowLibrary);
    lib->onPopulate = [this](Tcontrol* row) { doPopulate(static_cast<Tsidemenuitem*>(row)); };
  }
  sidemenu->onClick = [this](Tcontrol*) {
    sidemenu->clearSel();
    doHideDlg(false);
    command(int32_t(sidemenu->topId()), int32_t(sidemenu->id()), sidemenu->selectedMenuItem(),
            sidemenu->screenx(), sidemenu->screeny());
  };
  listPanel = new TZQcontrol(this);
  listPanel->Hide();
  listPanel->onMouseWheel = [this](Tcontrol&, TShiftState, int32_t delta, TPoint, bool& handled) {
    handled = true;
    int32_t content = int32_t(a.size()) * osScreen().gp(kLpRowHeight);
    int32_t room = listPanel->Height();
    int32_t top =
        std::clamp(scrollTop - delta * osScreen().gp(kLpRowHeight), 0, std::max(0, content - room));
    if (top == scrollTop) return;
    scrollTop = top;
    doHideDlg(true);
    layoutRows();
  };
  onResize = [this](Tcontrol&) {
    sidemenu->SetBounds(0, 0, ClientWidth(), sidemenu->naturalHeight());
    update();
  };
}

TlayerPanel::~TlayerPanel() {
  clear();
}

Tproject* TlayerPanel::proj() const {
  return project ? project : korvane::project.get();
}

uint32_t TlayerPanel::now() const {
  return links.tickCount ? links.tickCount() : TlayerPanelLinks::layerPanelTicks();
}

void TlayerPanel::redraw() {
  if (links.redraw) {
    links.redraw();
  } else if (Tproject* p = proj()) {
    p->redraw();
  }
}

void TlayerPanel::changed() {
  if (links.changed)
    links.changed();
  else
    setChanged();
}

void TlayerPanel::message(const std::string& text, bool error) {
  if (error) {
    lastError = text;
    if (links.error)
      links.error(text);
    else
      errmsg(text);
  } else if (links.notice) {
    links.notice(text);
  } else {
    yo(text);
  }
}

std::string TlayerPanel::subCaption(int32_t count) {
  if (count <= 0) return std::string();
  if (count == 1) return "1 " + osText().wd("general", "layer");
  return std::to_string(count) + " " + osText().wd("general", "layers");
}

std::string TlayerPanel::recentCaption(const std::string& entry) {
  const size_t bar = entry.find('|');
  if (bar == std::string::npos) return entry;
  const std::string rest = entry.substr(bar + 1);
  const size_t bar2 = rest.find('|');
  if (bar2 == std::string::npos) return entry.substr(0, bar) + " - " + rest;
  return entry.substr(0, bar) + " - " + osFiles().ExtractFileExt(rest.substr(0, bar2)) + " " +
         osText().wd("general", "various");
}

void TlayerPanel::clear() {
  if (links.editStyleFile) links.editStyleFile(nullptr);
  dropLayer = nullptr;
  for (TlayerItem* r : a) delete r;
  a.clear();
}

void TlayerPanel::buildAddMenus() {
  TmenuItem3& m = *sidemenu->find(lp_rowFiles)->menu;
  m.clear();
  m.topid = lp_rowFiles;
  const auto type = [&m](int32_t t) { return m.add(osFileTypes().fileDescription(t), 100 + t); };
  type(1);   // drawing file
  type(6);   // shapefile
  type(211); // GeoPackage
  m.add(osText().wd("layer", "Bitmap tiles") + " (bmp,tif,jpg,ecw,j2k)", lp_bitmapTiles);
  for (int32_t t : {4, 5, 3, 14, 215, 210, 146, 166}) {
    TmenuItem3* k = type(t);
    // GPX files come with the exchange formats, WMS layers with the web
    // map services: listed disabled until then.
    if ((t == file_gpx && !readGpx) || (t == file_wms && !openWms)) {
      k->enabled = false;
      k->hint = notAvailableYet(osFileTypes().fileDescription(t));
    }
  }
  // Web tile layers: the base maps, and the XYZ services of "WMTS.ini".
  if (TwebTilesMan::imageryOn()) m.add("Satellite or aerial imagery", lp_imagery);
  m.add("Open Street Map", lp_osm);
  m.add("Open Topo Map", lp_otm);
  TStrings services;
  getWMTSlist(services);
  if (!services.empty()) {
    TmenuItem3* x = m.add("Web Map Tile Service (XYZ)", lp_wmts);
    for (size_t i = 0; i < services.size() && i < 100; ++i)
      x->add(services[i], lp_wmtsServer + int64_t(i));
  }
  TmenuItem3* last = type(152); // layer settings file
  if (recent) {
    const TStrings entries = recent->getGroup("layers");
    if (!entries.empty()) last->endOfGroup = true;
    for (const std::string& e : entries) m.add(recentCaption(e), lp_recent)->hint = e;
  }
  TmenuItem3& d = *sidemenu->find(lp_rowDirectory)->menu;
  d.clear();
  d.topid = lp_rowDirectory;
  // Only the types the stack's folder loader reads are offered.
  for (int32_t t : {1, 6, 4, 5, 3, 14, 210}) d.add(osFileTypes().fileDescription(t), 400 + t);
}

void TlayerPanel::doPopulate(Tsidemenuitem* row) {
  if (!row || !row->menu) return;
  TmenuItem3& m = *row->menu;
  m.clear();
  m.topid = lp_rowLibrary;
  struct TlpLib {
    int32_t id;
    const char* caption;
  };
  static const TlpLib libs[] = {{16, "Ordnance Survey online basemap (Open Data)"},
                                {17, "Ordnance Survey Zoomstack"},
                                {10, "Ordnance Survey Open Map"},
                                {11, "Ordnance Survey Vector Map Local"},
                                {12, "Ordnance Survey Open MasterMap Topography"},
                                {13, "Ordnance Survey Terrain 50"},
                                {15, "Water bodies"},
                                {20, "Land Registry"},
                                {21, "Forestry Commission's National Forest Inventory"},
                                {23, "Northern Ireland base map tiles"},
                                {24, "Northern Ireland Terrain 50"},
                                {1033, "GB Web Map Tile Service"}};
  for (const TlpLib& l : libs) {
    TmenuItem3* e = m.add(l.caption, l.id);
    e->topid = lp_rowLibrary;
    if (l.id == 17) e->endOfGroup = true;
    if (l.id == 16) {
      e->enabled = true;
      continue;
    }
    if (l.id == 1033) {
      // The views of "wmts-gb.ini", in a British National Grid project.
      const TStrings views = TgbWmts::viewNames();
      Tproject* p = proj();
      e->enabled = !views.empty() && p && p->layers && p->layers->epsgCode == 27700;
      if (!e->enabled)
        e->hint = osText().wd("project", views.empty()
                                             ? "No GB tile services: their views are read from "
                                               "wmts-gb.ini in the settings folder"
                                             : "Offered in a project on the British National Grid");
      for (size_t i = 0; i < views.size() && i < 100; ++i)
        e->add(views[i], lp_gbView + int64_t(i))->topid = lp_rowLibrary;
      continue;
    }
    e->enabled = UKdataPresent && UKdataPresent(l.id);
    // A greyed row says where its data is chosen.
    if (!e->enabled)
      e->hint = osText().wd("project", "Not set up yet: its data is chosen on the Resources tab, "
                                       "in the section \"UK basemap library\"");
  }
}

void TlayerPanel::update() {
  TbusyPointer busy;
  log("layer panel update start");
  clear();
  buildAddMenus();
  Tproject* p = proj();
  Tlayers* layers = p ? p->layers.get() : nullptr;
  const int32_t n = layers ? layers->count() : 0;
  a.assign(size_t(n), nullptr);
  Tlayer* shown = links.editorLayer ? links.editorLayer() : nullptr;
  for (int32_t i = n - 1; i >= 0; --i) {
    auto* r = new TlayerItem(listPanel);
    r->panel = this;
    r->index = i;
    r->colour = osBlend().FadeColour(kLpBaseColour, 0xFFFFFF, 60);
    r->setLayer(layers->getLayer(i));
    r->onRowClick = [this](TlayerItem* row) { doClick(row); };
    r->onDrop = [this](TlayerItem* t) { doDrop(t); };
    r->onMenu = [this](TmenuItem3* item) { doMenu(item); };
    r->onStartDrop = [this](TlayerItem* row) { doStartDrop(row); };
    r->rowAt = [this](TPoint s) -> TlayerItem* {
      for (TlayerItem* row : a) {
        if (!row || !row->Visible()) continue;
        const TPoint c = row->ScreenToClient(s);
        if (c.x >= 0 && c.y >= 0 && c.x < row->Width() && c.y < row->Height()) return row;
      }
      return nullptr;
    };
    if (shown && shown == r->layer()) r->fselected = true;
    a[size_t(i)] = r;
  }
  scrollTop = 0;
  layoutRows();
  if (si) {
    si->setSubCaption(subCaption(n));
    si->Invalidate();
  }
  log("layer panel update finish");
}

void TlayerPanel::layoutRows() {
  const int32_t rowH = osScreen().gp(kLpRowHeight);
  const int32_t top = sidemenu->naturalHeight();
  const int32_t n = int32_t(a.size());
  int32_t rowsH = n * rowH;
  const int32_t maxH = links.maxHeight ? links.maxHeight() : 10000;
  const int32_t room = std::max(rowH, maxH - rowH - top);
  if (rowsH > room) rowsH = room;
  scrollTop = std::clamp(scrollTop, 0, std::max(0, n * rowH - rowsH));
  if (n == 0) {
    listPanel->Hide();
  } else {
    listPanel->SetBounds(0, top, ClientWidth(), rowsH);
    listPanel->Show();
  }
  // Rows are laid out top layer first.
  for (int32_t i = n - 1, y = -scrollTop; i >= 0; --i, y += rowH)
    a[size_t(i)]->SetBounds(0, y, ClientWidth(), rowH);
  const int32_t h = top + rowsH;
  if (h != Height()) {
    SetHeight(h);
    if (onChangeheight) onChangeheight();
  }
}

void TlayerPanel::RefreshVisibility() {
  for (TlayerItem* r : a) r->Invalidate();
}

void TlayerPanel::Paint(Tcanvas&) {}

void TlayerPanel::doHideDlg(bool scrolled) {
  if (links.editorLayer && links.editorLayer()) {
    if (links.hideEditor) links.hideEditor();
    for (TlayerItem* r : a) r->setsel(false);
  }
  if (scrolled) RefreshVisibility();
}

void TlayerPanel::doClose() {
  sidemenu->clearSel();
  sidemenu->setHighlit(nullptr);
  if (links.editorLayer && links.editorLayer() && links.hideEditor) links.hideEditor();
  for (TlayerItem* r : a) r->setsel(false);
}

} // namespace korvane
