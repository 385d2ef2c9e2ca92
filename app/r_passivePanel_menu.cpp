// The row menu of the Passive layers panel: what it offers for a layer and
// the commands it runs.
#include "app/r_passivePanel.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

// True when `item` is `node` or lies below it.
bool lpHolds(const TmenuItem3* node, const TmenuItem3* item) {
  if (node == item) return true;
  for (const auto& c : node->items)
    if (lpHolds(c.get(), item)) return true;
  return false;
}

std::string lpSnapCaption(bool snapAble) {
  return osText().wd("layers",
                     snapAble ? "layer can be snapped to" : "layer can not be snapped to");
}

} // namespace

void TlayerItem::buildMenu() {
  root = std::make_unique<TmenuItem3>();
  root->topid = int64_t(reinterpret_cast<intptr_t>(this));
  if (!flayer || !panel) return;
  Tlayer& l = *flayer;
  const int32_t n = int32_t(panel->a.size());
  const auto wl = [](const char* s) { return osText().wd("layers", s); };
  const auto wg = [](const char* s) { return osText().wd("general", s); };
  TmenuItem3* last = root->add(wl("layer properties"), lpm_properties);
  if (l.styleChoice && l.styleChoice->externalStyles) {
    last = root->add(wl("edit style file") + "|" +
                         osFiles().ExtractFileName(l.styleChoice->stylefile()),
                     lpm_styleFile);
    // The style-set editor comes with the style editors.
    if (!panel->links.editStyleFile) {
      last->enabled = false;
      last->hint = notAvailableYet(wl("The style-set editor"));
    }
  }
  last->endOfGroup = true;
  root->add(wl("remove this layer"), lpm_remove);
  root->add(wl(l.fhidden ? "show this layer" : "hide this layer"), lpm_hide);
  const int32_t t = l.ftype;
  if ((t == 1 || t == 6 || t == 146 || t == 211) && l.a.size() == 1 && !l.fIsLive) {
    TmenuItem3* s = root->add(lpSnapCaption(l.snapAble), lpm_snap);
    s->boolValue = &l.snapAble;
  }
  if (index < n - 1) root->add(wg("move layer up"), lpm_up);
  if (index > 0) root->add(wg("move layer down"), lpm_down);
  if (l.predefined == 0) root->add(wl("zoom to extent of this layer"), lpm_zoom);
  Tproject* p = panel->proj();
  const bool liveEmpty = !p || !p->live || p->live->empty();
  if (l.fileClass == 1 && t != 211 && l.predefined == 0) {
    if (liveEmpty) {
      root->add(wg("copy this layer to the live layer"), lpm_toLive);
    } else {
      root->add(wg("replace the live layer with this layer"), lpm_toLive);
      root->add(wg("append this layer to the live layer"), lpm_appendLive);
    }
    if (t == 1 || t == 6 || t == 146) {
      TmenuItem3* e = root->add(wg("make extract for current view"), lpm_extract);
      e->add(wg("save to file"), lpm_extract);
      e->add(wg("copy to live layer"), lpm_extractToLive);
      e->id = lpm_extract;
    }
  } else if (t == 3 || t == 4 || t == 5 || t == 14 || t == 210 || t == 211) {
    root->add(wg("make extract for current view"), lpm_extract);
  }
  if (root->count() > 0) root->getMi(root->count() - 1)->endOfGroup = true;
  root->add(wl("Export the settings for this layer"), lpm_export);
  for (auto& it : root->items) it->topid = root->topid;
}

void TlayerPanel::doMenu(TmenuItem3* item) {
  if (!item) return;
  // The choice arrives after the click: the rows may have been rebuilt
  // meanwhile, so the item is used only while a row's menu still holds it.
  TlayerItem* row = nullptr;
  for (TlayerItem* r : a)
    if (r->root && lpHolds(r->root.get(), item)) row = r;
  if (!row || !row->layer()) return;
  Tproject* p = proj();
  if (!p || !p->layers) return;
  Tlayer& l = *row->layer();
  const int32_t index = p->layers->indexOf(&l);
  const int32_t id = int32_t(item->id);
  Screen().SetCursor(crHourGlass);
  // Commands that end in update free the row: it is not touched after them.
  bool rowLives = true;
  switch (id) {
  case lpm_remove:
    log("delete layer: " + l.name);
    row->closeMenu();
    p->layers->delete_(index);
    if (links.hideEditor) links.hideEditor();
    redraw();
    log("delete layer finished");
    changed();
    if (links.doResize) links.doResize();
    update();
    rowLives = false;
    break;
  case lpm_hide:
    l.fhidden = !l.fhidden;
    row->Invalidate();
    changed();
    redraw();
    break;
  case lpm_up:
  case lpm_down:
    if (id == lpm_up ? index < p->layers->count() - 1 : index > 0) {
      row->closeMenu();
      p->layers->exchange(index, id == lpm_up ? index + 1 : index - 1);
      changed();
      redraw();
      update();
      rowLives = false;
    }
    break;
  case lpm_toLive:
  case lpm_appendLive:
    if (id == lpm_toLive && recent && !l.a.empty()) recent->lastLiveLayer = l.a[0]->filename();
    row->closeMenu();
    if (links.macro) links.macro(id == lpm_toLive ? 47 : 48, l);
    changed();
    if (id == lpm_toLive) {
      redraw();
      update();
      rowLives = false;
      if (links.openLiveSection) links.openLiveSection();
    }
    break;
  case lpm_extract: {
    std::string file, table;
    const std::string group = l.fileClass == 1 ? "dra" : "raster";
    const int32_t type = l.fileClass == 1 ? 1 : 4;
    bool ok = false;
    if (links.pick) {
      ok = links.pick(0, 0, group, type, true, false, file, table);
    } else {
      Tpick pick(this);
      ok = pick.Save(0, 0, group, type);
      file = pick.filename();
    }
    if (ok && !file.empty()) {
      const bool saved = links.saveExtract ? links.saveExtract(l, file)
                         : p->view         ? l.saveExtract(*p->view, file)
                                           : false;
      if (!saved) message(l.err().empty() ? file : l.err(), true);
    }
    row->Invalidate();
    break;
  }
  case lpm_extractToLive: {
    // The layer's objects in the current view are appended to the live
    // layer, which then stands in for the layer: it leaves the project (its
    // files stay as they are).
    if (!p->view || !p->live) break;
    TgobArray g;
    if (!l.saveExtract(*p->view, g)) {
      message(l.err().empty() ? l.name : l.err(), true);
      row->Invalidate();
      break;
    }
    log("extract to live layer: " + l.name + ", " + std::to_string(g.count()) + " objects");
    row->closeMenu();
    p->live->append(g);
    p->layers->delete_(index);
    // The rows follow at once: the freed layer's row must not paint again.
    update();
    rowLives = false;
    if (links.hideEditor) links.hideEditor();
    redraw();
    changed();
    if (links.openLiveSection) links.openLiveSection();
    break;
  }
  case lpm_zoom:
    if (links.navCommand) links.navCommand(300 + index);
    row->Invalidate();
    break;
  case lpm_properties:
    row->hit = 2;
    doClick(row);
    break;
  case lpm_export: {
    std::string file, table;
    bool ok = false;
    if (links.pick) {
      ok = links.pick(0, 0, "zqlayer", 152, true, false, file, table);
    } else {
      Tpick pick(this);
      ok = pick.Save(0, 0, "zqlayer", 152);
      file = pick.filename();
    }
    if (ok && !file.empty() && !l.savetofile(file)) message(l.err(), true);
    break;
  }
  case lpm_styleFile:
    if (links.editStyleFile) links.editStyleFile(&l);
    break;
  case lpm_snap:
    // The quick menu has flipped snapAble through its check mark already
    // when it is bound; a call from elsewhere flips it here.
    if (!item->boolValue) l.snapAble = !l.snapAble;
    item->caption = lpSnapCaption(l.snapAble);
    p->layers->refreshSnapLayers();
    if (links.updateOptions) links.updateOptions();
    break;
  default:
    break;
  }
  Screen().SetCursor(crDefault);
  log("domenu a");
  if (rowLives) row->closeMenu();
  log("domenu b " + std::to_string(id));
}

} // namespace korvane
