#include "editors/r_styleEdit.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_dotPage.h"
#include "editors/r_labelPage.h"
#include "editors/r_linePage.h"
#include "editors/r_pageControls.h"
#include "editors/r_polyPage.h"
#include "editors/r_styleNamePage.h"
#include "editors/r_symbolPage.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

namespace {

enum StyleEditTab : int32_t {
  tabFill = 1,
  tabHatch,
  tabFillSymbol,
  tabDots,
  tabLine,
  tabPoint,
  tabLineSymbol,
  tabEdges,
  tabLabel,
  tabText,
  tabName
};

bool styleEditHatched(int32_t fill) {
  return fill >= f_lefthatch && fill <= f_crosshatch;
}

} // namespace

TmicroStyleEdit::TmicroStyleEdit(Tcontrol* owner, TmicroStyle* engine, bool styleSet)
    : TZQcontrol(owner), asStyleSet(styleSet), ms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  previewbm = r_pageControls::previewBackground();
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  const std::pair<const char*, Ttab**> rows[] = {
      {"Fill", &fillT},   {"Hatch", &hatchT}, {"Symbol", &fillSymbolT}, {"Dots", &dotT},
      {"Line", &lineT},   {"Point", &pointT}, {"Symbol", &lineSymbolT}, {"Edges", &edgeT},
      {"Label", &labelT}, {"Text", &textT},   {"Attributes", &nameT}};
  tabs->setSupress(true);
  int32_t id = tabFill;
  for (const auto& [caption, field] : rows) {
    *field = tabs->add(osText().wd("styles", caption), id++);
    (*field)->enabled = false;
  }
  tabs->setSupress(false);
  if (asStyleSet) {
    namepage = new TstyleNamePage(this, ms);
    namepage->onchanged = [this](void* sender) { doClick(sender); };
    namepage->onUnitsChanged = [this](void* sender) { doUnitsChanged(sender); };
    fma = namepage->fma.get();
    nameT->setPage(namepage);
    nameedit = new TeditPlus(this);
    nameedit->onChange = [this](void* sender) { doClick(sender); };
    numberEdit = new Tedit(this);
    numberEdit->numeric = edit_integer;
    numberEdit->delay = 400;
    numberEdit->setText("0");
    numberEdit->onChange = [this](void* sender) { doClick(sender); };
  }
  tabs->onTab = [this](void* sender) { doClick(sender); };
  onResize = [this](Tcontrol&) { doResize(); };
}

TmicroStyleEdit::~TmicroStyleEdit() = default;

bool TmicroStyleEdit::multi() const {
  return mli == nullptr && fgob == nullptr && fma != nullptr && fma->getcount() > 1;
}

int32_t TmicroStyleEdit::getvalue(int32_t code) const {
  if (mli != nullptr) return mli->getvalue(code);
  if (fma != nullptr && fma->getcount() > 0) return fma->getItem(0)->getvalue(code);
  if (fgob != nullptr && ms != nullptr) return ms->getvalue(*fgob, code);
  return 0;
}

void TmicroStyleEdit::showFillTabs() {
  const bool poly = obType == o_polyGon;
  const int32_t fill = poly ? getvalue(fill_type) : 0;
  hatchT->enabled = poly && styleEditHatched(fill);
  fillSymbolT->enabled = poly && fill == f_symbols;
  dotT->enabled = poly && fill == f_dots;
}

void TmicroStyleEdit::setObType(int32_t type) {
  const bool changed = type != obType;
  obType = type;
  nameT->enabled = asStyleSet && mli != nullptr;
  switch (type) {
  case o_point:
  case o_line:
  case o_polyGon:
  case 20:
    fillT->enabled = type == o_polyGon;
    showFillTabs();
    lineT->enabled = type == o_line || type == o_polyGon;
    lineT->fhost->setname(lineT->index,
                          osText().wd("styles", type == o_polyGon ? "Border" : "Line"));
    pointT->enabled = type == o_point;
    // The line symbol tab is the line page's to offer.
    lineSymbolT->enabled = false;
    edgeT->enabled = type == o_line;
    labelT->enabled = type != 20;
    textT->enabled = type == 20;
    break;
  default:
    break;
  }
  Ttab* current = tabs->selectedTab();
  if (changed || current == nullptr || !current->enabled) {
    Ttab* first = type == o_point     ? pointT
                  : type == o_line    ? lineT
                  : type == o_polyGon ? fillT
                  : type == 20        ? textT
                                      : nullptr;
    if (first != nullptr) {
      if (tabs->selectedTab() == first)
        chooseTab(first);
      else
        tabs->setSel(first); // its tab event makes and binds the page
    }
  }
  tabs->redraw();
}

std::vector<TstylePage*> TmicroStyleEdit::typePages() const {
  std::vector<TstylePage*> r;
  switch (obType) {
  case o_point:
    r = {sp};
    break;
  case o_line:
    r = {lp, clp, rlp, llp, sp1, sp2};
    break;
  case o_polyGon:
    r = {pp, lp, hp, hp2, fsp1, fsp2, dp};
    break;
  case 20:
    r = {tp};
    break;
  default:
    break;
  }
  if (obType != 20) r.push_back(bp);
  r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
  return r;
}

void TmicroStyleEdit::bindPage(TstylePage* page) {
  if (page == nullptr) return;
  page->ms = ms;
  if (mli != nullptr)
    page->setmli(mli);
  else if (multi())
    page->setMicroArray(fma);
  else if (fgob != nullptr)
    page->setgob(fgob);
  else
    page->unbind();
}

void TmicroStyleEdit::setmli(TmicroLibraryItem* style) {
  fgob = nullptr;
  mli = style;
  if (style == nullptr) {
    unbind();
    return;
  }
  setObType(style->obtype);
  if (numberEdit != nullptr) {
    settingNumber = true;
    numberEdit->setText(std::to_string(style->UserStyleNum));
    settingNumber = false;
  }
  if (namepage != nullptr &&
      (namepage->fma->getcount() != 1 || namepage->fma->getItem(0) != style)) {
    namepage->fma->clear();
    namepage->fma->add(style);
    namepage->update();
  }
  if (nameedit != nullptr) nameedit->setText(style->name);
  for (TstylePage* p : typePages()) bindPage(p);
}

void TmicroStyleEdit::setgob(Tgob* ob) {
  mli = nullptr;
  fgob = ob;
  if (ob == nullptr) {
    unbind();
    return;
  }
  setObType(ob->obType());
  for (TstylePage* p : typePages()) bindPage(p);
}

void TmicroStyleEdit::setMa(TmicroArray* styles) {
  if (styles == nullptr || styles->getcount() == 0) {
    unbind();
    return;
  }
  if (namepage != nullptr) {
    if (styles != namepage->fma.get()) {
      namepage->fma->clear();
      for (int32_t i = 0; i < styles->getcount(); ++i) namepage->fma->add(styles->getItem(i));
    }
    fma = namepage->fma.get();
    namepage->update();
    if (nameedit != nullptr) nameedit->setText(namepage->nameedit->text());
  } else {
    fma = styles;
  }
  if (fma->getcount() == 1) {
    setmli(fma->getItem(0));
    return;
  }
  mli = nullptr;
  fgob = nullptr;
  setObType(fma->getItem(0)->obtype);
  nameT->enabled = false;
  tabs->redraw();
  for (TstylePage* p : typePages()) bindPage(p);
}

void TmicroStyleEdit::unbind() {
  mli = nullptr;
  fgob = nullptr;
  if (namepage != nullptr) {
    namepage->fma->clear();
    namepage->update();
    fma = namepage->fma.get();
  } else {
    fma = nullptr;
  }
  for (TstylePage* p : std::initializer_list<TstylePage*>{pp, dp, lp, hp, hp2, clp, rlp, llp, fsp1,
                                                          fsp2, sp1, sp2, sp, bp, tp})
    if (p != nullptr) p->unbind();
}

void TmicroStyleEdit::doUnitsChanged(void* sender) {
  (void)sender;
  const bool metres = getvalue(sizeonground) == 1;
  for (TsimpleLinePage* p : {lp, hp, hp2, clp, rlp, llp})
    if (p != nullptr) p->doUnits(metres);
  if (sp != nullptr) sp->doUnits(metres);
  if (onchange) onchange(this);
}

void TmicroStyleEdit::prepare(TstylePage* page) {
  page->ms = ms;
  page->onchange = [this](void* sender) {
    if (onchange) onchange(sender);
  };
}

Ttabs* TmicroStyleEdit::makeSubTabs(Ttab* owner,
                                    std::initializer_list<std::pair<const char*, Ttab**>> rows) {
  auto* t = new Ttabs(this);
  t->colour = appState().dlgColour;
  t->setSupress(true);
  int32_t id = 100;
  for (const auto& [caption, field] : rows) *field = t->add(osText().wd("styles", caption), id++);
  t->setSupress(false);
  t->onTab = [this](void* sender) { doClick(sender); };
  owner->setPage(t);
  return t;
}

void TmicroStyleEdit::chooseTab(Ttab* tab) {
  if (tab == nullptr) return;
  const bool oneStyle = mli != nullptr;
  auto page = [&](auto*& field, auto make, Tbitmap* picture) {
    if (field == nullptr) {
      field = make();
      prepare(field);
      tab->setPage(field);
    }
    (void)picture;
    bindPage(field);
    field->updatevalues();
  };
  if (tab == fillT) {
    page(
        pp,
        [this] {
          auto* p = new TpolyPage(this);
          p->bm = previewbm;
          p->symbolT = fillSymbolT;
          p->dotT = dotT;
          p->onFillChange = [this](void* sender) { doClick(sender); };
          return p;
        },
        previewbm);
  } else if (tab == dotT) {
    page(
        dp, [this] { return new TdotPage(this); }, nullptr);
  } else if (tab == fsymbol1T) {
    page(
        fsp1,
        [this] {
          auto* p = new TsymbolPage(this, fill_symbol_type);
          p->previewbm = previewbm;
          return p;
        },
        previewbm);
  } else if (tab == fsymbol2T) {
    page(
        fsp2,
        [this] {
          auto* p = new TsymbolPage(this, fill_symbol2_type);
          p->previewbm = previewbm;
          return p;
        },
        previewbm);
  } else if (tab == lineT) {
    page(
        lp,
        [this] {
          auto* p = new TsimpleLinePage(this, line_type);
          p->asStyleset = true;
          p->symbolT = lineSymbolT;
          return p;
        },
        nullptr);
    lp->previewbm = oneStyle ? previewbm : nullptr;
    lp->doResize();
  } else if (tab == symbol1T || tab == symbol2T) {
    TsymbolPage*& f = tab == symbol1T ? sp1 : sp2;
    const int32_t group = tab == symbol1T ? line_symbol_type : line_symbol2_type;
    page(
        f, [this, group] { return new TsymbolPage(this, group); }, nullptr);
    f->previewbm = oneStyle ? previewbm : nullptr;
    f->doResize();
  } else if (tab == Hatch1T || tab == Hatch2T) {
    TsimpleLinePage*& f = tab == Hatch1T ? hp : hp2;
    const int32_t group = tab == Hatch1T ? fill_hatch_type : fill_hatch2_type;
    page(
        f,
        [this, group] {
          auto* p = new TsimpleLinePage(this, group);
          p->previewbm = previewbm;
          return p;
        },
        previewbm);
  } else if (tab == centreT || tab == leftT || tab == rightT) {
    TsimpleLinePage*& f = tab == centreT ? clp : tab == leftT ? llp : rlp;
    const int32_t group = tab == centreT ? 14000 : tab == leftT ? 13000 : 12000;
    page(
        f, [this, group] { return new TsimpleLinePage(this, group); }, nullptr);
    f->previewbm = oneStyle ? previewbm : nullptr;
    f->doResize();
  } else if (tab == pointT) {
    page(
        sp, [this] { return new TsymbolPage(this, symbol_type); }, nullptr);
  } else if (tab == labelT) {
    page(
        bp,
        [this] {
          auto* p = new TlabelPage(this, caption_font);
          p->asStyleSet = asStyleSet;
          return p;
        },
        nullptr);
    bp->previewbm = oneStyle && (obType == o_line || obType == o_polyGon) ? previewbm : nullptr;
    bp->doResize();
  } else if (tab == textT) {
    page(
        tp, [this] { return new TlabelPage(this, text_font); }, nullptr);
    tp->previewbm = oneStyle ? previewbm : nullptr;
    tp->doResize();
  } else if (tab == fillSymbolT) {
    if (fillSymbolTabs == nullptr) {
      fillSymbolTabs = makeSubTabs(tab, {{"Symbol", &fsymbol1T}, {"Second symbol", &fsymbol2T}});
      if (fillSymbolTabs->selectedTab() == fsymbol1T)
        chooseTab(fsymbol1T);
      else
        fillSymbolTabs->setSel(fsymbol1T);
    } else if (Ttab* t = fillSymbolTabs->selectedTab()) {
      chooseTab(t);
      if (TsymbolPage* p = t == fsymbol1T ? fsp1 : fsp2) p->reenter();
    }
  } else if (tab == lineSymbolT) {
    if (symbolTabs == nullptr)
      symbolTabs = makeSubTabs(tab, {{"Symbol", &symbol1T}, {"Second symbol", &symbol2T}});
    if (symbolTabs->selectedTab() == symbol1T)
      chooseTab(symbol1T);
    else
      symbolTabs->setSel(symbol1T);
  } else if (tab == hatchT) {
    if (hatchTabs == nullptr)
      hatchTabs = makeSubTabs(tab, {{"Hatch line", &Hatch1T}, {"Second hatch line", &Hatch2T}});
    if (hatchTabs->selectedTab() == Hatch1T)
      chooseTab(Hatch1T);
    else
      hatchTabs->setSel(Hatch1T);
  } else if (tab == edgeT) {
    if (edgeTabs == nullptr)
      edgeTabs =
          makeSubTabs(tab, {{"Centre-line", &centreT}, {"Left", &leftT}, {"Right", &rightT}});
    if (edgeTabs->selectedTab() == centreT)
      chooseTab(centreT);
    else
      edgeTabs->setSel(centreT);
  }
}

void TmicroStyleEdit::doClick(void* sender) {
  if (nameedit != nullptr && sender == nameedit && namepage != nullptr) {
    const std::string name = nameedit->text();
    namepage->nameedit->setText(name);
    for (int32_t i = 0; i < namepage->fma->getcount(); ++i) namepage->fma->getItem(i)->name = name;
    if (onNameChange) onNameChange(namepage);
  }
  if (numberEdit != nullptr && sender == numberEdit && namepage != nullptr && !settingNumber) {
    int32_t n = 0;
    // Style numbers run from 0 to 9999, as the box's caption says; the
    // library counts numbers modulo 10,000, so a larger one would clash.
    if (!osNumbers().StrToInt(numberEdit->text(), n)) return;
    if (n >= 0 && n <= 9999)
      for (int32_t i = 0; i < namepage->fma->getcount(); ++i)
        namepage->fma->getItem(i)->UserStyleNum = n;
    if (onNameChange) onNameChange(namepage);
    if (fmicroNum != nullptr && ms != nullptr) fmicroNum->setLib(&ms->library());
    Invalidate();
  }
  if (pp != nullptr && sender == pp) {
    showFillTabs();
    tabs->redraw();
  }
  if (namepage != nullptr && sender == namepage) {
    if (onNameChange) onNameChange(namepage);
  }
  if (namepage != nullptr && sender == namepage->sizeBox) {
    if (onchange) onchange(this);
  }
  // The strips report the tab chosen.
  for (Ttab* t :
       {fillT, hatchT, fillSymbolT, dotT, lineT, pointT, lineSymbolT, edgeT, labelT, textT,
        fsymbol1T, fsymbol2T, symbol1T, symbol2T, Hatch1T, Hatch2T, centreT, leftT, rightT})
    if (t != nullptr && sender == t) chooseTab(t);
}

void TmicroStyleEdit::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  if (asStyleSet) {
    nameedit->SetBounds(osScreen().gp(90), osScreen().gp(3),
                        std::max(int32_t(20), W - osScreen().gp(94)), osScreen().gp(20));
    numberEdit->SetBounds(osScreen().gp(90), osScreen().gp(28), osScreen().gp(50),
                          osScreen().gp(20));
    const int32_t top = osScreen().gp(52);
    tabs->SetBounds(0, top, W, std::max(int32_t(20), H - top));
  } else {
    tabs->SetBounds(0, 0, W, H);
  }
}

void TmicroStyleEdit::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (!asStyleSet || !fontman) return;
  TfontMan& f = *fontman;
  f.CaptionL(canvas, nameedit, osText().wd("styles", "style name"));
  f.CaptionL(canvas, numberEdit, osText().wd("styles", "style number"));
  f.CaptionR(canvas, numberEdit, osText().wd("styles", "(0..9999)"));
  if (ms != nullptr && ms->library().fDuplicates) {
    canvas.Font.Color = TColor(0x0000FF);
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Brush.Style = bsClear;
    const int32_t right = ClientWidth() - osScreen().gp(2);
    for (const auto& [text, dy] : {std::pair<const char*, int32_t>{"Duplicate style", 0},
                                   std::pair<const char*, int32_t>{"numbers found", 10}}) {
      const int32_t w = canvas.TextWidth(text);
      canvas.TextOut(right - w, numberEdit->Top() + osScreen().gp(dy), text);
    }
    canvas.Font.Color = TColor(0);
  }
}

} // namespace korvane
