// The drawing restyle panel: a tab per object type of the drawing with a
// template object and its style editor, the criteria page on "select", and
// the preview refresh and file update.
#include "selection/ui/r_draStylePanel.h"

#include <initializer_list>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "editors/r_styleEdit.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "selection/ui/r_gobSelectPage.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

int32_t draStyleRow(TPopList2& pop, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) pop.listBox()->Add(rows[i], intptr_t(i));
  if (!pop.execute()) return -1;
  return pop.listBox()->ItemIndex();
}

// The button's box in screen pixels, where the pick lists open.
TRect draStyleAnchor(Tcontrol& button) {
  const TPoint p = button.ClientToScreen(TPoint{0, 0});
  return TRect{p.x, p.y, p.x + button.Width(), p.y + button.Height()};
}

} // namespace

// ---------------------------------------------------------------------------
TdraStyleItem::TdraStyleItem(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner), ms(engine) {
  gob = std::make_unique<Tgob>();
  importBut = new Tbutton(this);
  importBut->setCaption(osText().wd("utility", "Import style"));
  importBut->onClick = [this](void*) { doClick(importBut); };
  mse = new TmicroStyleEdit(this, ms, false);
  onPickSource = [this]() -> std::string {
    TPopList2 menu(this);
    menu.t = draStyleAnchor(*importBut);
    menu.totheright = true;
    // The two sources, then the style files used here before, newest first.
    std::vector<std::string> rows = {osText().wd("utility", "import from system style set"),
                                     osText().wd("utility", "import from style file")};
    std::vector<std::string> recent;
    if (TrecentFiles* store = recentFiles()) recent = store->getGroup("import style");
    rows.insert(rows.end(), recent.begin(), recent.end());
    const int32_t row = draStyleRow(menu, rows);
    if (row == 0) return "system";
    if (row >= 2 && size_t(row - 2) < recent.size()) return recent[size_t(row - 2)];
    if (row != 1) return {};
    Tpick p;
    if (!p.Open(importBut, "import style", file_styles) || p.filename().empty()) return {};
    return p.filename();
  };
  onPickStyle = [this](TmicroStyle& engine, const std::vector<TmicroLibraryItem*>& styles) {
    TPopList2 pick(this);
    pick.t = draStyleAnchor(*importBut);
    pick.totheright = true;
    pick.caption = ObTypeStr(fobType) + " " + osText().wd("styles", "styles");
    pick.SetBounds(0, 0, osScreen().gp(350), osScreen().gp(400));
    TlistBox* lb = pick.listBox();
    lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    lb->SetItemHeight(osScreen().gp(40));
    lb->onDrawItem = [lb, &engine, &styles](TListBox&, int32_t i, const TRect& r,
                                            TOwnerDrawState st) {
      Tcanvas* c = lb->Canvas();
      if (!c || i < 0 || i >= int32_t(styles.size())) return;
      c->Brush.Style = bsSolid;
      c->Brush.Color = (st & odSelected) ? TColor(0xF0D0B0) : TColor(0xFFFFFF);
      c->FillRect(r);
      const TRect patch{r.left, r.top, r.left + 80, r.bottom};
      engine.DrawPreview(*c, patch, *styles[size_t(i)], osScreen().getppmm());
      c->Brush.Style = bsClear;
      c->Font.Color = 0;
      c->TextOut(patch.right + 4, (r.top + r.bottom - c->TextHeight("A")) / 2, lb->Strings(i));
    };
    std::vector<std::string> names;
    for (TmicroLibraryItem* s : styles) names.push_back(s->name);
    return draStyleRow(pick, names);
  };
  onMessage = [](const std::string& text) { yo(text); };
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(0, 0, osScreen().gp(240), osScreen().gp(500));
}

TdraStyleItem::~TdraStyleItem() {
  if (mse) mse->unbind();
}

void TdraStyleItem::setType(int32_t type) {
  fobType = type;
  gob->setType(type);
  mse->onchange = [this](void*) {
    if (onChange) onChange(this);
  };
  mse->setgob(gob.get());
}

void TdraStyleItem::clear() {
  gob->microstyle.clear();
  if (gob->fextras) gob->textrotation = 0;
  mse->setgob(gob.get());
}

void TdraStyleItem::apply(Tgob& ob, bool selectionOnly) const {
  if (selectionOnly && ob.state != gob_select) return;
  if (fobType == o_point || fobType == o_text) {
    const double r = gob->fextras ? double(gob->textrotation) : 0.0;
    if (r != 0 || ob.fextras) ob.textrotation = r;
  }
  ob.microstyle = gob->microstyle;
}

bool TdraStyleItem::importStyle(const std::string& source) {
  setproc("importStyle");
  if (source.empty()) return false;
  TmicroStyle* engine = ms;
  if (source != "system") {
    ms1own = std::make_unique<TmicroStyle>(source);
    // Only read here: the engine never writes the file back.
    ms1own->readOnly = true;
    engine = ms1own.get();
  }
  std::vector<TmicroLibraryItem*> styles;
  if (engine) {
    TmicroLibrary& lib = engine->library();
    for (int32_t i = 0; i < lib.count(); ++i)
      if (lib.getItem(i)->obtype == fobType && lib.getItem(i)->UserStyleNum >= 0)
        styles.push_back(lib.getItem(i));
  }
  bool picked = false;
  if (styles.empty()) {
    const std::string text = osText().wd("styles", "No " + ObTypeStr(fobType) + " styles found");
    log("message: " + text);
    if (onMessage) onMessage(text);
  } else {
    const int32_t i = onPickStyle ? onPickStyle(*engine, styles) : -1;
    if (i >= 0 && i < int32_t(styles.size())) {
      gob->microstyle = styles[size_t(i)]->codes;
      mse->setgob(gob.get());
      picked = true;
      if (onChange) onChange(this);
    }
  }
  ms1own.reset();
  return picked;
}

void TdraStyleItem::doClick(void* sender) {
  if (sender == importBut && onPickSource) importStyle(onPickSource());
}

void TdraStyleItem::doResize() {
  const int32_t w = ClientWidth(), h = ClientHeight();
  importBut->SetBounds(osScreen().gp(4), osScreen().gp(4), osScreen().gp(110), osScreen().gp(20));
  mse->SetBounds(0, osScreen().gp(28), w, std::max(int32_t(0), h - osScreen().gp(28)));
}

void TdraStyleItem::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
TdraStylePanel::TdraStylePanel(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), ms(engine) {
  updateBut = new Tbutton(this);
  updateBut->setCaption(osText().wd("utility", "Update file"));
  updateBut->setEnabled(false);
  updateBut->onClick = [this](void*) { doClick(updateBut); };
  refreshBut = new Tbutton(this);
  refreshBut->setCaption(osText().wd("utility", "Refresh preview"));
  refreshBut->setEnabled(false);
  refreshBut->onClick = [this](void*) { doClick(refreshBut); };
  tabs = new Ttabs(this);
  tabs->onTab = [this](void* sender) { doClick(sender); };
  onMessage = [](const std::string& text) { yo(text); };
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(0, 0, osScreen().gp(240), osScreen().gp(540));
}

TdraStylePanel::~TdraStylePanel() {
  if (selectPage) selectPage->setg(nullptr);
}

TdraStyleItem* TdraStylePanel::page(int32_t type) const {
  switch (type) {
  case o_point:
    return pointPage;
  case o_line:
    return linePage;
  case o_polyGon:
    return polyPage;
  case o_text:
    return textPage;
  default:
    return nullptr;
  }
}

void TdraStylePanel::setG(TgobArray* g) {
  fg = g;
  hasPolys = hasLines = hasPoints = hasText = false;
  // Clearing the strip lets go of its pages: they come back to the panel
  // (hidden) so that they are kept and freed with it.
  for (Tcontrol* p :
       std::initializer_list<Tcontrol*>{selectPage, polyPage, linePage, pointPage, textPage})
    if (p) {
      p->SetVisible(false);
      p->SetParent(this);
    }
  tabs->clear();
  for (TdraStyleItem* p : {polyPage, linePage, pointPage, textPage})
    if (p) p->clear();
  if (selectPage) selectPage->setg(fg);
  if (fg) {
    for (int32_t i = 0; i < fg->count(); ++i) {
      Tgob* ob = fg->getItem(i);
      if (!ob) continue;
      switch (ob->fobtype) {
      case o_point:
        hasPoints = true;
        break;
      case o_line:
        hasLines = true;
        break;
      case o_polyGon:
        hasPolys = true;
        break;
      case o_text:
        hasText = true;
        break;
      default:
        break;
      }
    }
  }
  tabs->setSupress(true);
  tabs->add(osText().wd("general", "select"), 99);
  if (hasPolys) tabs->add(ObTypeStr(o_polyGon), o_polyGon);
  if (hasLines) tabs->add(ObTypeStr(o_line), o_line);
  if (hasPoints) tabs->add(ObTypeStr(o_point), o_point);
  if (hasText) tabs->add(ObTypeStr(o_text), o_text);
  tabs->setSupress(false);
  doResize();
  selectTab(99);
}

std::vector<std::string> TdraStylePanel::tabNames() const {
  return tabs->names();
}

bool TdraStylePanel::selectTab(int32_t id) {
  Ttab* t = tabs->getIDtab(id);
  if (!t) return false;
  tabChosen(id);
  tabs->setSel(t);
  return true;
}

void TdraStylePanel::tabChosen(int32_t id) {
  Ttab* t = tabs->getIDtab(id);
  if (!t) return;
  if (id == 99) {
    if (!selectPage) {
      selectPage = new TgobSelectPage(this);
      selectPage->onChange = [this](TgobSelectPage* p) { doChanged(p); };
      selectPage->setg(fg);
    }
    t->setPage(selectPage);
    return;
  }
  TdraStyleItem** slot = nullptr;
  switch (id) {
  case o_point:
    slot = &pointPage;
    break;
  case o_line:
    slot = &linePage;
    break;
  case o_polyGon:
    slot = &polyPage;
    break;
  case o_text:
    slot = &textPage;
    break;
  default:
    return;
  }
  if (!*slot) {
    *slot = new TdraStyleItem(this, ms);
    (*slot)->onChange = [this](void* sender) { doChanged(sender); };
    (*slot)->setType(id);
  }
  t->setPage(*slot);
}

void TdraStylePanel::refreshPreview() {
  if (!fg) return;
  const bool all = !selectPage || selectPage->getall();
  for (int32_t i = 0; i < fg->count(); ++i) {
    Tgob* ob = fg->getItem(i);
    if (!ob) continue;
    TdraStyleItem* p = page(ob->fobtype);
    if (p) p->apply(*ob, !all);
  }
  fg->setChanged(true);
  if (onNeedRedraw) onNeedRedraw();
  refreshBut->setEnabled(false);
}

bool TdraStylePanel::updateFile() {
  setproc("updateFile");
  if (!fg || fname.empty()) return false;
  TwriteDra w;
  if (w.write(*fg, fname)) {
    log("drawing written: " + fname);
    return true;
  }
  lastError = osText().wd("general", "could not write") + " " + fname +
              (w.err().empty() ? "" : ": " + w.err());
  log("message: " + lastError);
  if (onMessage) onMessage(lastError);
  return false;
}

void TdraStylePanel::doClick(void* sender) {
  if (sender == refreshBut) {
    refreshPreview();
  } else if (sender == updateBut) {
    updateFile();
  } else if (auto* t = static_cast<Ttab*>(sender); t && tabs->indexOf(t) >= 0) {
    tabChosen(t->id);
  }
}

void TdraStylePanel::doChanged(void* sender) {
  refreshBut->setEnabled(true);
  updateBut->setEnabled(true);
  if (sender == selectPage && onNeedRedraw) onNeedRedraw();
}

void TdraStylePanel::doResize() {
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t bw = osScreen().gp(100);
  updateBut->SetBounds(osScreen().gp(4), osScreen().gp(4), bw, osScreen().gp(20));
  refreshBut->SetBounds(w - osScreen().gp(4) - bw, osScreen().gp(4), bw, osScreen().gp(20));
  tabs->SetBounds(0, osScreen().gp(28), w, std::max(int32_t(0), h - osScreen().gp(28)));
}

void TdraStylePanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.FillRect(ClientRect());
}

} // namespace korvane
