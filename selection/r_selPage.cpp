// The select side page (TselPage2) and its "Actions" section (TactionPage).
#include "selection/r_selPage.h"

#include <algorithm>
#include <cctype>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "selection/r_selCriteria.h"
#include "tables/r_multiDataEntry.h"
#include "tools_ui/r_overPanel.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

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

bool selActionBuilt(int32_t id) {
  return id == 3 || id == 4 || id == 6;
}

constexpr int32_t kSelTitleH = 18;

} // namespace

// ---------------------------------------------------------------------------
// TactionPage

TactionPage::TactionPage(Tcontrol* owner) : TZQcontrol(owner) {
  sm = new Tsidemenu(this);
  for (const TselActionRow& r : kSelActionRows) {
    Tsidemenuitem* row = sm->add(os.wd(r.group, r.caption), r.id);
    row->endOfGroup = r.endsGroup;
    if (!selActionBuilt(r.id))
      markRowNotAvailableYet(*row, os.wd("select", "Actions on a selection"));
  }
  sm->onClick = [this](Tcontrol*) { doClick(int32_t(sm->topId()), sm->screenx(), sm->screeny()); };
  SetBounds(0, 0, os.gp(280), sm->naturalHeight());
  reenter();
}

TactionPage::~TactionPage() = default;

void TactionPage::setLive(bool value) {
  fisLive = value;
  reenter();
}

bool TactionPage::rowEnabled(int32_t id) const {
  Tsidemenuitem* r = sm->find(id);
  return r && r->enabled();
}

void TactionPage::reenter() {
  const int32_t n = fg ? fg->count() : 0;
  sm->enable(6, n > 0);
  sm->enable(3, n > 0);
  sm->enable(4, n > 0 && !fisLive);
  sm->setHighlit(nullptr);
  sm->Invalidate();
}

void TactionPage::doClearSelection(bool refresh, bool restore) {
  (void)restore;
  TgobArray* g = gsp ? gsp->layerG() : nullptr;
  if (g)
    for (Tgob* ob : g->a)
      if (ob) ob->state = gob_normal;
  if (fg) fg->a.clear();
  if (gsp) gsp->clear();
  if (fmanual) fmanual->a.clear();
  if (gsp && gsp->dp) gsp->dp->update();
  if (refresh && onRefreshMap) {
    action = 6;
    onRefreshMap();
  }
  reenter();
}

void TactionPage::CopyToLiveLayer() {
  if (fisLive || !fg || fg->count() == 0) return;
  action = 4;
  if (onSaveLive) onSaveLive();
  if (onRefreshMap) onRefreshMap();
  setLive(true);
}

void TactionPage::doClick(int32_t id, int32_t sx, int32_t sy) {
  setproc("doClick");
  sm->clearSel();
  action = id;
  screenx = sx;
  screeny = sy;
  switch (id) {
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
      if (onSaveLive) onSaveLive();
      if (onRefreshMap) onRefreshMap();
      setLive(true);
    }
    break;
  case 6:
    clearSelection(true);
    break;
  default:
    break;
  }
  sm->setHighlit(nullptr);
  setproc("");
}

void TactionPage::Resize() {
  sm->SetBounds(0, 0, Width(), sm->naturalHeight());
}

void TactionPage::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = dlgColour;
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
  TsideItem* s1 = sidebar->add(os.wd("select", "Selected objects"), 1);
  TsideItem* s2 = sidebar->add(os.wd("select", "Criteria"), 2);
  TsideItem* s3 = sidebar->add(os.wd("select", "Actions"), 3);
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
    const int32_t h =
        std::max(os.gp(60), std::min(dp->getNheight() + os.gp(4), sidebar->getMaxHeight()));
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
  SetBounds(0, 0, os.gp(290), os.gp(500));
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
  const int32_t top = os.gp(kSelTitleH);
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
  if (n.empty() || n == "live") n = os.wd("general", "live layer");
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
  flayername = l ? gsp->layername : os.wd("select", "live layer");
  if (!l) gsp->layername = os.wd("general", "live layer");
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
    const int32_t i = fLive->IndexOf(ob);
    sel->a.erase(sel->a.begin() + record);
    // The form lets go of the object before its drawing frees it.
    dp->forgetObjects();
    dp->shownBefore.clear();
    gsp->fmanual->a.erase(std::remove(gsp->fmanual->a.begin(), gsp->fmanual->a.end(), ob),
                          gsp->fmanual->a.end());
    if (i >= 0) fLive->delete_(i);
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
  const int32_t h = os.gp(kSelTitleH);
  c.Brush.Style = bsSolid;
  c.Brush.Color = os.FadeColour(sidebar->colour, 0xFFFFFF, 45);
  c.Pen.Style = psSolid;
  c.Pen.Color = 0x808080;
  c.Rectangle(0, 0, Width(), h);
  c.Brush.Style = bsClear;
  c.Font.Name = os.fontname();
  c.Font.SetSize(8);
  c.Font.Style = fsBold;
  c.Font.Color = sidebar->fontcolour;
  std::string title = os.wd("select", "selection:");
  for (char& ch : title) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  c.TextOut(os.gp(4), os.gp(3), title);
  const int32_t tw = c.TextWidth(title);
  c.Font.Style = 0;
  c.TextOut(os.gp(4) + tw + os.gp(12), os.gp(3), flayername);
  closebox = TRect{Width() - h, 0, Width(), h};
  c.Pen.Color = 0x404040;
  c.MoveTo(closebox.left + 5, 5);
  c.LineTo(closebox.right - 5, h - 5);
  c.MoveTo(closebox.right - 5, 5);
  c.LineTo(closebox.left + 5, h - 5);
}

} // namespace korvane
