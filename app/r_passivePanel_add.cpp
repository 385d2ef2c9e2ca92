// The Passive layers panel's commands: layers added from the side menu, the
// first-layer view, row clicks and the drop that moves a layer.
#include <algorithm>
#include <cctype>

#include "app/r_passivePanel.h"
#include "coords/r_projectionBase.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_desktop.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "uk/r_ukData.h"
#include "app/r_bindWeb.h"
#include "layers/r_layerPredefined.h"

namespace korvane {

namespace {

// "folder|a|b" or a single path into the folder and the "|"-separated names.
void lpSplitChosen(const std::string& chosen, std::string& folder, std::string& names) {
  const size_t bar = chosen.find('|');
  if (bar == std::string::npos) {
    folder = osFiles().ExtractFilePath(chosen);
    names = osFiles().ExtractFileName(chosen);
  } else {
    folder = chosen.substr(0, bar);
    names = chosen.substr(bar + 1);
  }
}

bool lpPick(const TlayerPanelLinks& links, Tcontrol* owner, int32_t x, int32_t y,
            const std::string& group, int32_t type, bool multi, std::string& file,
            std::string& table) {
  if (links.pick) return links.pick(x, y, group, type, false, multi, file, table);
  Tpick pick(owner);
  pick.multiselect = multi;
  if (!pick.Open(x, y, group, type)) return false;
  file = multi && pick.files().size() > 1 ? pick.multiname() : pick.filename();
  table = pick.table();
  return !file.empty();
}

// The first view's scale of a library layer by its code.
double lpLibraryScale(int32_t code) {
  switch (code) {
  case 10:
  case 13:
  case 20:
  case 22:
  case 24:
    return 25000;
  case 11:
  case 21:
  case 23:
    return 10000;
  case 12:
    return 5000;
  case 15:
  case 17:
    return 50000;
  case 16:
  case 30:
  case 31:
    return 4000000;
  default:
    return 10000;
  }
}

} // namespace

void TlayerPanel::refused() {
  Tproject* p = proj();
  (void)p;
  std::string why = lasterror;
  if (why.empty()) why = osText().wd("general", "file not found");
  message(why, true);
}

void TlayerPanel::addedOk(const std::string& viewFile) {
  lastError.clear();
  if (links.freeEditor) links.freeEditor();
  update();
  firstLayerView(viewFile);
  changed();
  redraw();
}

void TlayerPanel::command(int32_t topid, int32_t id, TmenuItem3* entry, int32_t sx, int32_t sy) {
  Tproject* p = proj();
  if (!p || !p->layers) return;
  if (topid == lp_rowLibrary) {
    if (id == 1033 || id <= 0) return;
    if (id >= lp_gbView && id < lp_gbView + 100) {
      const int32_t k = p->layers->add(34);
      Tlayer* l = k >= 0 ? p->layers->getLayer(k) : nullptr;
      if (!l) return;
      if (!l->preDefinedOptions) l->preDefinedOptions = std::make_unique<TpredefinedOptions>();
      l->preDefinedOptions->predefined = 34;
      l->preDefinedOptions->dataset = entry ? entry->caption : "";
    } else {
      p->layers->add(id);
    }
    if (links.freeEditor) links.freeEditor();
    lastError.clear();
    update();
    firstLayerView("");
    changed();
    if (links.refreshNotice) links.refreshNotice();
    redraw();
    return;
  }
  if (id >= 400 && id < 600) {
    const int32_t k = id - 400;
    std::string folder;
    bool ok = false;
    Tpick pick(this);
    ok = pick.chooseDir(sx - 1, sy, "layers", k);
    folder = pick.filename();
    if (!ok || folder.empty()) return;
    if (links.freeEditor) links.freeEditor();
    const std::string s = folder + "|" + osFileTypes().getEXT(k);
    if (recent) recent->add("layers", s);
    directoryRule(s);
    return;
  }
  if (id == lp_recent) {
    if (entry) addRecent(entry->hint);
    return;
  }
  if (id == lp_imagery || id == lp_osm || id == lp_otm ||
      (id >= lp_wmtsServer && id < lp_wmtsServer + 100)) {
    const int32_t k = id >= lp_wmtsServer ? addXyzLayer(*p->layers, entry ? entry->caption : "")
                                          : p->layers->add(id - lp_imagery + 30);
    if (k < 0) {
      refused();
      return;
    }
    addedOk("");
    return;
  }
  if (id == lp_bitmapTiles) {
    addFiles(0, sx, sy);
    return;
  }
  if (id > 100 && id < 400) addFiles(id - 100, sx, sy);
}

// Files of one type (0: bitmap tiles of the image types) as one layer.
void TlayerPanel::addFiles(int32_t type, int32_t sx, int32_t sy) {
  Tproject* p = proj();
  const bool single = type == 152 || type == 166 || type == 211;
  std::string chosen, table;
  if (!lpPick(links, this, sx, sy, "layers", type == 0 ? 4 : type, !single, chosen, table)) return;
  std::string folder, names;
  lpSplitChosen(chosen, folder, names);
  if (type == 0) {
    // Bitmap tiles: every file must share one extension.
    std::string ext;
    size_t start = 0;
    while (start <= names.size()) {
      const size_t end = std::min(names.find('|', start), names.size());
      const std::string e = osFiles().ExtractFileExt(names.substr(start, end - start));
      if (!ext.empty() && e != ext) {
        message("You may not select files of different types in the same layer", true);
        return;
      }
      ext = e;
      start = end + 1;
    }
  }
  TbusyPointer busy;
  const int32_t k = type == 211 && names.find('|') == std::string::npos
                        ? p->layers->addEx(folder + names, table)
                        : p->layers->add(folder, names);
  if (k < 0) {
    refused();
    return;
  }
  addedOk(type == 152 ? folder + names : std::string());
}

void TlayerPanel::addRecent(const std::string& entry) {
  Tproject* p = proj();
  std::string s = entry, table;
  if (const size_t b = s.find('['); b != std::string::npos) {
    table = s.substr(b + 1);
    if (!table.empty()) table.pop_back();
    s = s.substr(0, b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  if (s.find('|') == std::string::npos && !osFiles().FileExists(s)) {
    message(osText().wd("general", "file not found") + ": \"" + s + "\"", false);
    return;
  }
  TbusyPointer busy;
  if (recent) recent->add("layers", s);
  if (s.find('|') != std::string::npos) {
    directoryRule(s);
    return;
  }
  if (p->layers->addEx(s, table) < 0) {
    refused();
    return;
  }
  addedOk(s);
}

void TlayerPanel::directoryRule(const std::string& entry) {
  Tproject* p = proj();
  const size_t bar = entry.find('|');
  const std::string dir = entry.substr(0, bar);
  const std::string rest = bar == std::string::npos ? std::string() : entry.substr(bar + 1);
  const int32_t k = rest.find('|') == std::string::npos
                        ? p->layers->add(dir, osFileTypes().getFileType("x." + rest), true)
                        : p->layers->add(dir, rest);
  if (k < 0) {
    refused();
  } else {
    lastError.clear();
    update();
    firstLayerView("");
    if (Tproject* pr = proj()) pr->redraw();
  }
  changed();
}

void TlayerPanel::firstLayerView(const std::string& file) {
  Tproject* p = proj();
  if (!p || !p->layers) return;
  if (p->live && !p->live->empty()) return;
  if (links.hasMarkers && links.hasMarkers()) return;
  const auto setView = [&](double x, double y, double scale) {
    if (links.setView) {
      links.setView(x, y, scale);
    } else if (p->view) {
      p->view->centrex = x;
      p->view->centrey = y;
      p->view->setscale(scale);
    }
  };
  const int32_t n = p->layers->count();
  if (n == 0) {
    setView(100000, 100000, 10000);
    return;
  }
  if (n != 1) return;
  Tlayer& l = *p->layers->getLayer(0);
  if (!file.empty() && osFileTypes().getFileType(file) == 152) {
    TZQini ini(file);
    setView(ini.readFloat("view", "centre x", 100000), ini.readFloat("view", "centre y", 100000),
            ini.readFloat("view", "scale", 10000));
    return;
  }
  if (l.predefined != 0) {
    // A library layer frames its files' extent; one without files opens on
    // its data set's own place at its code's scale.
    l.UpdateBounds();
    if (l.fx2 > l.fx1 && l.fy2 > l.fy1 && links.zoomToBox) {
      links.zoomToBox(l.fx1, l.fy1, l.fx2, l.fy2);
      return;
    }
    double x = 400000, y = 500000;
    if (TukData* uk = getProjection().ukdata()) uk->defaultCentreOf(l.predefined, x, y);
    setView(x, y, lpLibraryScale(l.predefined));
    return;
  }
  const double cx = (l.fx1 + l.fx2) / 2, cy = (l.fy1 + l.fy2) / 2;
  if (l.fileClass == 2) {
    if (links.zoomToMp) links.zoomToMp(cx, cy, l.fmp);
    return;
  }
  // A GeoPackage table is read per view: its row count says how large it is.
  const int64_t objects = l.a.empty()    ? 0
                          : l.a[0]->gpkg ? int64_t(l.a[0]->gpkg->count())
                                         : l.a[0]->count();
  if (l.ftype == 211 && objects > lp_gpkgZoomLimit) {
    setView(cx, cy, 50000);
    return;
  }
  if (links.zoomToBox) links.zoomToBox(l.fx1, l.fy1, l.fx2, l.fy2);
}

void TlayerPanel::doClick(TlayerItem* row) {
  if (!row) return;
  for (TlayerItem* r : a) r->setsel(r == row && row->hit == 2);
  Tlayer* l = row->layer();
  if (row->hit == 1) {
    if (!l) return;
    l->fhidden = !l->fhidden;
    changed();
    row->Invalidate();
    redraw();
    return;
  }
  if (row->hit != 2) return;
  if (!l) {
    beep();
    return;
  }
  if (links.editorLayer && links.editorLayer() == l) {
    if (links.closeEditor) links.closeEditor();
    row->setsel(false);
    row->lastHidden = now();
  } else {
    row->closeMenu();
    const TPoint tl = listPanel->ClientToScreen(TPoint{Width() + 3, row->Top()});
    if (links.openEditor) links.openEditor(*row, tl.x, tl.y);
  }
  row->Invalidate();
}

void TlayerPanel::doClick(Tlayer* layer) {
  update();
  for (TlayerItem* r : a) r->setsel(layer && r->layer() == layer);
  changed();
}

void TlayerPanel::doDrop(TlayerItem* target) {
  Tproject* p = proj();
  if (target && dropLayer && target != dropLayer && p && p->layers) {
    TbusyPointer busy;
    int32_t t = p->layers->indexOf(target->layer());
    const int32_t d = p->layers->indexOf(dropLayer->layer());
    if (t >= 0 && d >= 0) {
      if (target->overTopHalf && t + 1 != d) t = t + 1;
      p->layers->moveLayer(d, std::min(t, p->layers->count() - 1));
      for (size_t i = 0; i < a.size(); ++i) {
        a[i]->setLayer(p->layers->getLayer(int32_t(i)));
        a[i]->Invalidate();
      }
      changed();
      p->redraw();
    }
  }
  dropLayer = nullptr;
  Screen().SetCursor(crDefault);
}

} // namespace korvane
