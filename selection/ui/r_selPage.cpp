// The select side page (TselPage2) and its "Actions" section (TactionPage).
#include "selection/ui/r_selPage.h"

#include <algorithm>
#include <cctype>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "platform/gdi/canvas.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPopOuts.h"
#include "tables/ui/r_multiDataEntry.h"
#include "tools_ui/r_overPanel.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

struct TselActionRow {
  int32_t id;
  const char* caption;
  const char* group;
  bool endsGroup;
};
constexpr TselActionRow kSelActionRows[] = {
    {6, "de-select the selection", "select", false},
    {2, "permanently delete selection", "select", false},
    {1, "save selection as", "select", false},
    {12, "edit attributes", "select", false},
    {5, "export attributes", "select", false},
    {3, "go to selection", "select", false},
    {4, "copy selection to the live layer", "select", true},
    {7, "apply one style to the selected objects", "select", false},
    {8, "transform", "utilities", false},
    {9, "amend labels", "utilities", false},
    {13, "amend text objects", "utilities", false},
    {10, "cut live layer polygons with selected line", "utilities", false},
    {11, "crop live layer with selected polygons", "utilities", true},
    {20, "restore previous live layer", "utilities", false},
};

// Rows whose actions are built; the others stay disabled with a hint.
bool selActionBuilt(int32_t id) {
  switch (id) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 10:
  case 11:
  case 12:
  case 13:
  case 20:
    return true;
  default:
    return false;
  }
}

// The transform entries run through the vector engine without a pop-out:
// (id, caption, group, parent id; 0 a top entry).
struct TselTransformEntry {
  int32_t id;
  const char* caption;
  int32_t parent;
};
constexpr TselTransformEntry kSelTransforms[] = {
    {1001, "polygons to seed points", 0},
    {1003, "polygon and line vertices to points", 0},
    {1004, "points to a line", 0},
    {1602, "convert points to text objects", 0},
    {1018, "points to circles", 0},
    {1601, "convert text objects to points", 0},
    {-1007, "lines or polygons to polygons", 0},
    {1007, "from well formed network of lines", -1007},
    {1019, "from spaghetti", -1007},
    {1020, "from ovelapping polygons", -1007},
    {1013, "stitch lines together", 0},
    {1014, "spaghetti to network", 0},
    {1016, "merge adjacent polygons", 0},
    {-1008, "polygons to lines", 0},
    {1009, "well formed polygons to lines", -1008},
    {1010, "bad or uncertain polygons to lines", -1008},
    {-9, "buffer zones", 0},
    {901, "buffer zones around lines and points", -9},
    {902, "buffer zones inside polygons", -9},
    {903, "buffer zones outside polygons", -9},
    {1011, "shift coordinates", 0},
    {1012, "stretch or rotate coordinates", 0},
    {1017, "make polygons square", 0},
    {1023, "remove duplicate objects", 0},
    {601, "clip to current view", 0},
};

// The "amend labels" entries.
constexpr std::pair<int32_t, const char*> kSelLabelEntries[] = {
    {1105, "set all default captions"},   {1101, "rotate labels"},
    {1102, "shift location of labels"},   {1103, "set justification of labels"},
    {1104, "reduce number of labels"},    {1107, "ensure polygon labels are inside"},
    {1108, "set line labels along line"}, {1110, "set labels to \"what3words\" values"},
    {1111, "set arrows to one type"},
};

constexpr int32_t kSelTitleH = 18;

} // namespace

// ---------------------------------------------------------------------------
// TactionPage

TactionPage::TactionPage(Tcontrol* owner) : TZQcontrol(owner) {
  sm = new Tsidemenu(this);
  for (const TselActionRow& r : kSelActionRows) {
    Tsidemenuitem* row = sm->add(osText().wd(r.group, r.caption), r.id);
    row->endOfGroup = r.endsGroup;
    if (!selActionBuilt(r.id))
      markRowNotAvailableYet(*row, osText().wd("select", "Actions on a selection"));
  }
  if (Tsidemenuitem* row = sm->find(8)) {
    row->onPopulate = [this](Tcontrol* sender) {
      auto* r = dynamic_cast<Tsidemenuitem*>(sender);
      if (!r || !r->menu) return;
      TmenuItem3& m = *r->menu;
      m.clear();
      m.topid = 8;
      for (const TselTransformEntry& e : kSelTransforms) {
        if (e.parent != 0) continue;
        TmenuItem3* item = m.add(osText().wd("utility", e.caption), e.id < 0 ? -e.id : e.id);
        item->topid = 8;
        if (e.id < 0)
          for (const TselTransformEntry& c : kSelTransforms)
            if (c.parent == e.id) {
              TmenuItem3* child = item->add(osText().wd("utility", c.caption), c.id);
              child->topid = 8;
              if (c.parent == -9 && !onBuffer) child->enabled = false;
            }
      }
    };
  }
  if (Tsidemenuitem* row = sm->find(9)) {
    if (!row->menu) row->menu = std::make_unique<TmenuItem3>();
    TmenuItem3& m = *row->menu;
    m.topid = 9;
    for (const auto& [id, caption] : kSelLabelEntries) {
      TmenuItem3* item = m.add(osText().wd("utility", caption), id);
      item->topid = 9;
    }
    // The three-word entry follows the key as the menu opens.
    row->onPopulate = [this](Tcontrol*) { updateThreeWordsEntry(); };
    updateThreeWordsEntry();
  }
  if (Tsidemenuitem* row = sm->find(13)) {
    if (!row->menu) row->menu = std::make_unique<TmenuItem3>();
    TmenuItem3& m = *row->menu;
    m.topid = 13;
    m.add(osText().wd("utility", "set text height"), 1)->topid = 13;
    TmenuItem3* h = m.add(osText().wd("utility", "set horizontal justification"), 2);
    h->topid = 13;
    for (const auto& [id, caption] : {std::pair<int32_t, const char*>{100, "left justified"},
                                      {102, "right justified"},
                                      {106, "centre justified"},
                                      {132, "stretch justified"}})
      h->add(osText().wd("utility", caption), id)->topid = 13;
    TmenuItem3* v = m.add(osText().wd("utility", "set vertical justification"), 3);
    v->topid = 13;
    for (const auto& [id, caption] : {std::pair<int32_t, const char*>{200, "top justified"},
                                      {208, "bottom justified"},
                                      {206, "centre justified"}})
      v->add(osText().wd("utility", caption), id)->topid = 13;
    m.add(osText().wd("utility", "set clockwise rotation"), 4)->topid = 13;
  }
  onPopUp = [](Tform& pop, int32_t sx, int32_t sy, double& value) {
    if (auto* d = dynamic_cast<TdistanceEdit*>(&pop)) return d->execute(value, d->mp, sx, sy);
    if (auto* p = dynamic_cast<TpickValue*>(&pop)) {
      p->setValue(value);
      const bool ok = p->execute(sx, sy) == mrOk;
      if (ok) value = p->value();
      return ok;
    }
    if (auto* m = dynamic_cast<TmodalControl*>(&pop)) return m->execute(sx, sy) == mrOk;
    return false;
  };
  sm->onClick = [this](Tcontrol*) {
    const int32_t top = int32_t(sm->topId());
    const int32_t entry = int32_t(sm->id());
    doClick(top, sm->screenx(), sm->screeny(), entry == top ? 0 : entry);
  };
  onPickFile = [](int32_t kind, int32_t sx, int32_t sy, std::string& file) {
    Tpick pick;
    bSet types;
    if (kind == 1) {
      types.set(file_dra);
    } else {
      types.set(file_dbf);
      types.set(file_csv);
    }
    const bool ok = pick.Save(sx, sy, "extract", types);
    if (ok) file = pick.filename();
    return ok && !file.empty();
  };
  SetBounds(0, 0, osScreen().gp(280), sm->naturalHeight());
  reenter();
}

TactionPage::~TactionPage() = default;

void TactionPage::setLive(bool value) {
  fisLive = value;
  reenter();
}

void TactionPage::updateThreeWordsEntry() {
  Tsidemenuitem* row = sm ? sm->find(9) : nullptr;
  TmenuItem3* item = row && row->menu ? row->menu->find(1110) : nullptr;
  if (!item) return;
  bool offered = false;
  try {
    offered = threeWordsOffered && threeWordsOffered();
  } catch (...) {
  }
  item->enabled = offered;
  item->hint = offered ? std::string()
                       : osText().wd("select", "needs a what3words key: type it in the Help tab's "
                                               "preferences");
}

bool TactionPage::rowEnabled(int32_t id) const {
  Tsidemenuitem* r = sm->find(id);
  return r && r->enabled();
}

void TactionPage::reenter() {
  const int32_t n = fg ? fg->count() : 0;
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  const bool liveHasObjects = live && live->count() > 0;
  bool polygon = false, text = false;
  if (fg)
    for (Tgob* ob : fg->a) {
      if (!ob) continue;
      polygon = polygon || ob->obType() == o_polyGon;
      text = text || ob->obType() == o_text;
    }
  Tgob* only = n == 1 ? fg->a[0] : nullptr;
  const bool cutter = only && (only->obType() == o_line || only->obType() == o_polyGon);
  sm->enable(10, cutter && liveHasObjects);
  if (cutter && liveHasObjects)
    if (Tsidemenuitem* row = sm->find(10))
      row->setCaption(osText().wd("utilities", only->obType() == o_polyGon
                                                   ? "cut live layer polygons with selected poylgon"
                                                   : "cut live layer polygons with selected line"));
  sm->enable(9, n > 0 && fisLive);
  bool styles = false;
  try {
    styles = n > 0 && fisLive && onApplyStyle && liveTakesStyles && liveTakesStyles();
  } catch (...) {
  }
  sm->enable(7, styles);
  for (int32_t id : {6, 1, 5, 3}) sm->enable(id, n > 0);
  sm->enable(12, n > 0 && bool(onEditAttributes));
  sm->enable(2, n > 0 && fisLive);
  sm->enable(8, n > 0 && fisLive && bool(onTransform));
  sm->enable(4, n > 0 && !fisLive);
  // A crop with polygons of the live layer would crop it with itself.
  sm->enable(11, polygon && liveHasObjects && !fisLive);
  // Text amendments of a passive layer reach its file only where it is
  // written back.
  sm->enable(13, text && (fisLive || !selpage || selpage->layerWritable()));
  bool stored = false;
  try {
    stored = backUp && backUp->livePresent();
  } catch (...) {
  }
  sm->enable(20, stored && live);
  sm->setHighlit(nullptr);
  sm->Invalidate();
}

void TactionPage::doClearSelection(bool refresh, bool restore) {
  TgobArray* g = gsp ? gsp->layerG() : nullptr;
  if (g)
    for (Tgob* ob : g->a)
      if (ob) ob->state = gob_normal;
  if (fg) fg->a.clear();
  if (gsp) gsp->clear();
  if (fmanual) fmanual->a.clear();
  if (gsp && gsp->dp) gsp->dp->update();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (restore && live) {
    // The previous live layer comes back as one undo step, so that the
    // drawing it replaces is not lost; the select tool lets go first.
    if (selpage && selpage->onSelectToolClear) selpage->onSelectToolClear();
    selActBefore(live);
    if (backUp && backUp->getLastLive(*live)) {
      live->updateBounds();
      if (bul) bul->save("restore previous live layer");
    }
    log("TactionPage.doClick restore " + std::to_string(live->count()));
    // The criteria rows and counts follow the drawing brought back.
    if (gsp) {
      gsp->update();
      gsp->Invalidate();
    }
    if (onRedrawLive) onRedrawLive();
  } else if (refresh && onRefreshMap) {
    action = 6;
    onRefreshMap();
  }
  reenter();
}

void TactionPage::CopyToLiveLayer() {
  if (fisLive || !fg || fg->count() == 0) return;
  action = 4;
  if (backUp && selpage && selpage->fLive) backUp->saveLive(*selpage->fLive);
  if (onRefreshMap) onRefreshMap();
  setLive(true);
}

void TactionPage::doClick(int32_t id, int32_t sx, int32_t sy, int32_t entry) {
  if (running) return;
  setproc("doClick");
  running = true;
  sm->clearSel();
  action = id;
  screenx = sx;
  screeny = sy;
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  auto message = [this](const std::string& text) {
    log(text);
    if (onMessage) onMessage(text);
  };
  // The live layer as it was, for "restore previous live layer"; taken
  // even when the action is then cancelled.
  if (live && backUp && (id == 2 || id == 4 || id == 8 || id == 9 || id == 10 || id == 11))
    backUp->saveLive(*live);
  switch (id) {
  case 1: {
    std::string file;
    if (fg && fg->count() > 0 && onPickFile && onPickFile(1, sx, sy, file) && !file.empty())
      if (!saveSelection(file)) message(lastError);
    break;
  }
  case 2:
    if (fg && fg->count() > 0) {
      const bool onLive = fisLive && live;
      if (onLive) selActBefore(live);
      deleteSelection();
      if (onLive && bul) bul->save("delete");
      log("TactionPage.doClick delete e");
      if (onRefreshMap) onRefreshMap();
    }
    break;
  case 3:
    if (fg && fg->count() > 0) {
      fg->updateBounds();
      x1 = fg->x1;
      y1 = fg->y1;
      x2 = fg->x2;
      y2 = fg->y2;
      if (onRefreshMap) onRefreshMap();
    }
    break;
  case 4:
    if (!fisLive && fg && fg->count() > 0) {
      if (onRefreshMap) onRefreshMap();
      setLive(true);
    }
    break;
  case 5: {
    std::string file;
    if (fg && fg->count() > 0 && onPickFile && onPickFile(5, sx, sy, file) && !file.empty()) {
      Tlayer* l = gsp && gsp->dp ? gsp->dp->flay : nullptr;
      if (!SaveAttributes(file, true, l ? l->dataLink.get() : nullptr)) message(lastError);
    }
    break;
  }
  case 6:
    clearSelection(true);
    break;
  case 7:
    if (fg && fg->count() > 0) applyOneStyle(sx, sy);
    break;
  case 8:
    if (entry > 0 && fg && fg->count() > 0) {
      if (entry == 1011 || entry == 1012 || entry == 1018) {
        amendLabels(entry, sx, sy);
      } else if (entry >= 901 && entry <= 903) {
        // The width proposed from the selection's box, confirmed in a pop-up.
        fg->updateBounds();
        x1 = fg->x1;
        y1 = fg->y1;
        x2 = fg->x2;
        y2 = fg->y2;
        TpickValue pop;
        pop.units = osText().wd("units", "metres");
        double width = proposedBufferWidth(x2 - x1, y2 - y1);
        if (onPopUp && onPopUp(pop, sx, sy, width)) {
          if (!(width > 0) || !std::isfinite(width))
            message(osText().wd("select", "a buffer width must be a number above 0"));
          else if (!transform(entry, width))
            message(lastError);
        }
      } else if (!transform(entry)) {
        message(lastError);
      }
    }
    break;
  case 9:
    if (entry > 0 && fg && fg->count() > 0 && !amendLabels(entry, sx, sy) && !lastError.empty())
      message(lastError);
    break;
  case 10:
    if (fg && fg->count() == 1 && !cutLiveLayer(sx, sy) && !lastError.empty()) message(lastError);
    break;
  case 11:
    if (fg && fg->count() > 0 && live) {
      selActBefore(live);
      TgobArray polys;
      polys.owned = false;
      for (Tgob* ob : fg->a)
        if (ob && ob->obType() == o_polyGon) polys.a.push_back(ob);
      const bool cropped = clipLiveLayer(polys);
      polys.a.clear();
      if (!cropped) {
        message(lastError);
        break;
      }
      log("TactionPage.doClick clip " + std::to_string(live->count()));
      if (onRedrawLive) onRedrawLive();
      if (bul) bul->save("clip");
    }
    break;
  case 12:
    if (fg && fg->count() > 0 && onEditAttributes) onEditAttributes();
    break;
  case 13:
    if (fg) amendTexts(entry, sx, sy);
    break;
  case 20:
    doClearSelection(true, true);
    break;
  default:
    break;
  }
  running = false;
  // A change of the selection resizes the sections, which opens another:
  // the actions stay in view after one of them changed it.
  if (selpage &&
      (id == 2 || id == 7 || id == 8 || id == 9 || id == 10 || id == 11 || id == 13 || id == 20))
    selpage->selectActionPage();
  reenter();
  sm->setHighlit(nullptr);
  setproc("");
}

void TactionPage::selActBefore(TgobArray*) {
  // A pending change gets its step first; on an empty history the store
  // keeps the present drawing as the state undo returns to.
  if (bul) bul->applyPending();
}

void TactionPage::Resize() {
  sm->SetBounds(0, 0, Width(), sm->naturalHeight());
}

void TactionPage::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
}

// ---------------------------------------------------------------------------
// TselPage2

TselPage2::TselPage2(Tcontrol* owner, TZQini* ini) : TZQcontrol(owner), toolsIni(ini) {
  sidebar = new TsideBar(this);
  sidebar->withGradient = false;
  sidebar->colour = selLiveColour;
  sidebar->fontcolour = 0x800000;
  sidebar->fontcolour2 = 0x404040;
  TsideItem* s1 = sidebar->add(osText().wd("select", "Selected objects"), 1);
  TsideItem* s2 = sidebar->add(osText().wd("select", "Criteria"), 2);
  TsideItem* s3 = sidebar->add(osText().wd("select", "Actions"), 3);
  s1->alwaysShowSubCaption = true;
  dp = new TselDataPage(s1);
  dp->si = s1;
  s1->setSubCaption(TselDataPage::subCaption(0));
  s1->setPanel(dp);
  gsp = new TgobSelectPage2(s2);
  gsp->selpage = this;
  gsp->ini = toolsIni;
  s2->setPanel(gsp);
  ap = new TactionPage(s3);
  ap->selpage = this;
  s3->setPanel(ap);
  gsp->dp = dp;
  gsp->ap = ap;
  gsp->fg = dp->fg.get();
  ap->fg = dp->fg.get();
  ap->gsp = gsp;
  ap->fmanual = gsp->fmanual.get();
  auto sizeFor = [this](TsideItem* s, int32_t h) {
    if (fsizing) return;
    fsizing = true;
    s->maxheight = h + s->capHt;
    s->SetBounds(s->Left(), s->Top(), s->Width(), h + s->capHt);
    s->doChangeHeight(s->panel());
    fsizing = false;
  };
  gsp->onSizeChange = [this, s2, sizeFor] {
    gsp->SetBounds(0, s2->capHt, gsp->Width(), gsp->getNheight());
    sizeFor(s2, gsp->getNheight());
    gsp->layout();
  };
  dp->onSizeChange = [this, s1, sizeFor] {
    const int32_t h = std::max(
        osScreen().gp(60), std::min(dp->getNheight() + osScreen().gp(4), sidebar->getMaxHeight()));
    dp->SetBounds(0, s1->capHt, dp->Width(), h);
    sizeFor(s1, h);
  };
  gsp->onSelChange = [this] {
    // A selection shows the sections in place of the hover panel.
    if (dp->fg->count() > 0 && !sidebar->Visible()) {
      overpanel->SetVisible(false);
      sidebar->SetVisible(true);
    }
    dp->update();
    ap->reenter();
    if (dp->onSizeChange) dp->onSizeChange();
    if (gsp->onSizeChange) gsp->onSizeChange();
    Invalidate();
  };
  gsp->onChangeLayer = [this](const std::string& name) {
    gsp->layername.clear();
    setlayer(name);
  };
  dp->onAction = [this](int32_t code, int32_t record) { doAction(code, record); };
  ap->onRefreshMap = [this] {
    if (onMapAction) onMapAction(*ap);
  };
  ap->onRedrawLive = [this] {
    if (onRedrawLive) onRedrawLive();
  };
  sidebar->onOpen = [this](Tcontrol* s) {
    if (s == sidebar->find(3)) ap->reenter();
    if (s == sidebar->find(2) && gsp->onSizeChange) gsp->onSizeChange();
    if (s == sidebar->find(1) && dp->onSizeChange) dp->onSizeChange();
  };
  overpanel = new ToverPanel(this);
  overpanel->tool = 21;
  overpanel->SetVisible(false);
  SetBounds(0, 0, osScreen().gp(290), osScreen().gp(500));
  sidebar->open(1);
}

// The side bar lets go of its sections' panels without freeing them: the
// page frees its three sections' panels itself, first.
TselPage2::~TselPage2() {
  sidebar->onOpen = nullptr;
  gsp->onSelChange = nullptr;
  delete ap;
  delete gsp;
  delete dp;
  ap = nullptr;
  gsp = nullptr;
  dp = nullptr;
}

void TselPage2::Resize() {
  const int32_t top = osScreen().gp(kSelTitleH);
  sidebar->SetBounds(0, top, Width(), std::max(1, Height() - top));
  overpanel->SetBounds(0, top, Width(), std::max(1, Height() - top));
  for (TsideItem* s : {sidebar->find(1), sidebar->find(2), sidebar->find(3)})
    if (s && s->panel()) s->panel()->SetBounds(0, s->capHt, Width(), s->panel()->Height());
  if (ap) ap->SetBounds(0, ap->Top(), Width(), ap->sm->naturalHeight());
  sidebar->refreshHeight();
}

TgobArray* TselPage2::getsel() const {
  return dp->fg.get();
}

int32_t TselPage2::getOption() {
  if (layerId < 0) return 0;
  if (!flayer) return -1;
  return clickOption ? clickOption(flayer) : 0;
}

void TselPage2::setlayer(const std::string& name) {
  std::string n = name;
  if (n.empty() || n == "live") n = osText().wd("general", "live layer");
  if (n == gsp->layername && !gsp->layername.empty()) return;
  gsp->layername = n;
  bindLayer();
}

void TselPage2::bindLayer() {
  validObjects = true;
  // Nothing of the old layer survives: its drawing may go with its project.
  ap->doClearSelection(false, false);
  gsp->fmanual->a.clear();
  int32_t pos = -1;
  Tlayer* l = layerOf ? layerOf(gsp->layername, pos) : nullptr;
  flayer = l;
  layerId = l ? pos : -1;
  flayername = l ? gsp->layername : osText().wd("select", "live layer");
  if (!l) gsp->layername = osText().wd("general", "live layer");
  dp->setlay(l, layerId < 0, fLive);
  gsp->clear();
  gsp->update();
  overpanel->g = l ? dp->originalg : fLive;
  overpanel->styleChoice = l ? l->styleChoice.get() : nullptr;
  overpanel->dataLink = l ? l->dataLink.get() : nullptr;
  ap->setLive(layerId < 0);
  sidebar->colour = layerId < 0 ? selLiveColour : selOtherColour;
  sidebar->fontcolour = layerId < 0 ? 0x800000 : 0x000080;
  for (int32_t i = 0; i < sidebar->count(); ++i) sidebar->getitem(i)->Invalidate();
  gsp->refreshSelection();
  sidebar->Invalidate();
  Invalidate();
  if (getOption() != 0) SetVisible(false);
}

bool TselPage2::layerWritable() const {
  if (layerId < 0) return true;
  TlayerFile* f = flayer && flayer->count() > 0 ? flayer->getItem(0) : nullptr;
  if (!f) return false;
  return (f->ftype == file_dra && f->fdrawName == f->fname) || f->ftype == file_shp;
}

bool TselPage2::writeBackLayer() {
  if (layerId < 0) return true;
  TlayerFile* f = flayer && flayer->count() > 0 ? flayer->getItem(0) : nullptr;
  if (!f || !layerWritable()) return false;
  if (f->updatefile()) return true;
  const std::string text = osText().wd("select", "the layer's file could not be written") + ": " +
                           f->fname + " (" + f->err() + ")";
  log(text);
  if (onMessage) onMessage(text);
  return false;
}

void TselPage2::clearLayer() {
  // The project is going: forget every reference into its drawings.
  ap->doClearSelection(false, false);
  gsp->fmanual->a.clear();
  gsp->clear();
  gsp->layername.clear();
  dp->setlay(nullptr, false, nullptr);
  dp->originalg = nullptr;
  dp->update();
  overpanel->doHover(nullptr);
  overpanel->g = nullptr;
  overpanel->styleChoice = nullptr;
  overpanel->dataLink = nullptr;
  flayer = nullptr;
  fLive = nullptr;
}

void TselPage2::liveReloaded() {
  if (!isLiveLayer()) return;
  dp->forgetObjects();
  dp->shownBefore.clear();
  dp->fg->a.clear();
  gsp->fmanual->a.clear();
  ap->doClearSelection(false, false);
}

void TselPage2::setmanual(TgobArray* picked) {
  setproc("setManual");
  TgobArray* g = dp->originalg;
  if (g)
    for (Tgob* ob : g->a)
      if (ob) ob->state = gob_normal;
  if (picked && picked->count() == 0) {
    hit = 2;
    Click();
    setproc("");
    return;
  }
  if (flayer && clickOption && clickOption(flayer) != 0 && picked && runClickCommand) {
    validObjects = false;
    SetVisible(false);
    runClickCommand(flayer, picked->getItem(0));
    validObjects = true;
    setproc("");
    return;
  }
  gsp->fmanual->a.clear();
  if (picked)
    for (Tgob* ob : picked->a)
      if (ob) gsp->fmanual->a.push_back(ob);
  gsp->refreshSelection();
  if (gsp->fmanual->count() > 0 && gsp->fmanual->a[0]) gsp->fmanual->a[0]->state = gob_select;
  // Objects picked that the criteria leave out: the criteria show, saying
  // so, rather than an empty form.
  if (gsp->picksLeftOut())
    sidebar->open(2);
  else
    selectDataPage();
  setproc("");
}

void TselPage2::hide() {
  if (!validObjects) return;
  ap->doClearSelection(false, false);
  if (onSelectToolClear) onSelectToolClear();
  dp->forgetObjects();
  SetVisible(false);
  if (onHide) onHide();
}

void TselPage2::clearSelection() {
  ap->doClearSelection(false, false);
  gsp->fmanual->a.clear();
  gsp->refreshSelection();
  selectDataPage();
}

void TselPage2::selectDataPage() {
  sidebar->open(1);
  if (dp->onSizeChange) dp->onSizeChange();
}

void TselPage2::selectActionPage() {
  sidebar->open(3);
  ap->reenter();
}

void TselPage2::setStatus(int32_t status, double wx, double wy, double snap) {
  if (!Visible()) return;
  if (status == 0) {
    const bool any = dp->fg->count() > 0;
    sidebar->SetVisible(any);
    overpanel->SetVisible(!any);
    if (!any) {
      TgobArray* g = overpanel->g;
      Tgob* ob = nullptr;
      if (g) {
        const int32_t i = g->hitOne(wx, wy, snap);
        ob = i >= 0 ? g->getItem(i) : nullptr;
      }
      overpanel->doHover(ob);
    }
    return;
  }
  overpanel->doHover(nullptr);
  overpanel->SetVisible(false);
  sidebar->SetVisible(true);
}

void TselPage2::doAction(int32_t code, int32_t record) {
  TgobArray* sel = dp->fg.get();
  if (record < 0 || record >= sel->count()) return;
  Tgob* ob = sel->a[size_t(record)];
  switch (code) {
  case 1:
    sel->a.erase(sel->a.begin() + record);
    break;
  case 2:
    // The map zooms to the object; the selection stays as it is.
    if (ob) {
      ap->action = 3;
      ap->x1 = ob->x1;
      ap->y1 = ob->y1;
      ap->x2 = ob->x2;
      ap->y2 = ob->y2;
      if (onMapAction) onMapAction(*ap);
    }
    return;
  case 10:
  case 11: {
    // Live layer only, and never past either end.
    const int32_t other = code == 10 ? record + 1 : record - 1;
    if (layerId >= 0 || !fLive || !ob || other < 0 || other >= sel->count()) return;
    Tgob* with = sel->a[size_t(other)];
    const int32_t i = fLive->IndexOf(ob), j = fLive->IndexOf(with);
    if (i < 0 || j < 0) return;
    fLive->Exchange(i, j);
    ob->index = j;
    with->index = i;
    std::swap(sel->a[size_t(record)], sel->a[size_t(other)]);
    break;
  }
  case 12: {
    if (layerId >= 0 || !fLive || !ob) return;
    ap->selActBefore(fLive);
    const int32_t i = fLive->IndexOf(ob);
    sel->a.erase(sel->a.begin() + record);
    // The form lets go of the object before its drawing frees it.
    dp->forgetObjects();
    dp->shownBefore.clear();
    gsp->fmanual->a.erase(std::remove(gsp->fmanual->a.begin(), gsp->fmanual->a.end(), ob),
                          gsp->fmanual->a.end());
    if (i >= 0) fLive->delete_(i);
    if (ap->bul) ap->bul->save("delete object");
    break;
  }
  default:
    return;
  }
  TgobArray remaining;
  remaining.owned = false;
  remaining.a = sel->a;
  setmanual(&remaining);
  if (onRedrawLive) onRedrawLive();
}

void TselPage2::MouseMove(TShiftState, int32_t x, int32_t y) {
  hit = (x >= closebox.left && x < closebox.right && y >= closebox.top && y < closebox.bottom) ? 1
                                                                                               : -1;
}

void TselPage2::Click() {
  if (hit == 1) {
    hide();
    return;
  }
  if (hit == 2) {
    hit = -1;
    ap->doClearSelection(false, false);
    if (onSelectToolClear) onSelectToolClear();
    sidebar->open(2);
    if (gsp->onSizeChange) gsp->onSizeChange();
  }
}

void TselPage2::Paint(Tcanvas& c) {
  const int32_t h = osScreen().gp(kSelTitleH);
  c.Brush.Style = bsSolid;
  c.Brush.Color = osBlend().FadeColour(sidebar->colour, 0xFFFFFF, 45);
  c.Pen.Style = psSolid;
  c.Pen.Color = 0x808080;
  c.Rectangle(0, 0, Width(), h);
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = fsBold;
  c.Font.Color = sidebar->fontcolour;
  std::string title = osText().wd("select", "selection:");
  asciiUpperInPlace(title);
  if (Tdc* dc = c.Handle()) dc->SetTextCharacterExtra(5);
  c.TextOut(osScreen().gp(4), osScreen().gp(3), title);
  const int32_t tw = c.TextWidth(title);
  if (Tdc* dc = c.Handle()) dc->SetTextCharacterExtra(0);
  c.Font.Style = 0;
  c.TextOut(osScreen().gp(4) + tw + osScreen().gp(12), osScreen().gp(3), flayername);
  closebox = TRect{Width() - h, 0, Width(), h};
  c.Pen.Color = 0x404040;
  c.MoveTo(closebox.left + 5, 5);
  c.LineTo(closebox.right - 5, h - 5);
  c.MoveTo(closebox.right - 5, 5);
  c.LineTo(closebox.left + 5, h - 5);
}

} // namespace korvane
