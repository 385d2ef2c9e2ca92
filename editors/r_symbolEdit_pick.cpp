// The symbol pick lists TpickSymbol and TpickSymbol2.
#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit_hint.h"

namespace korvane {

namespace {

void symbolPickSetUp(TPopList2& pop, TmicroSymbols* set) {
  pop.caption = osText().wd("styles", "Pick symbol");
  TlistBox* lb = pop.listBox();
  lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  lb->SetItemHeight(osScreen().gp(24));
  lb->onDrawItem = [lb, set](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    Tcanvas* cv = lb->Canvas();
    if (cv == nullptr) return;
    const bool sel = (st & odSelected) != 0;
    int32_t back = lb->Enabled() ? 0xFFFFFF : 0xDCDCDC;
    cv->Brush.Style = bsSolid;
    cv->Brush.Color = TColor(back);
    cv->FillRect(r);
    if (sel) {
      cv->Brush.Color = TColor(0xF0D0B0);
      cv->FillRect(TRect{r.left + osScreen().gp(36), r.top, r.right, r.bottom});
    }
    cv->Brush.Style = bsClear;
    cv->Font.Name = osScreen().ffontname;
    cv->Font.SetSize(osScreen().fontsize());
    cv->Font.Color = TColor(lb->Enabled() ? 0 : 0x808080);
    const int32_t th = cv->TextHeight("Ag");
    cv->TextOut(r.left + osScreen().gp(44), (r.top + r.bottom - th) / 2, lb->Strings(i));
    if (set != nullptr) {
      const int32_t lw = std::max(int32_t(1), osScreen().gp(10) * 9 / 100);
      set->DrawSymbol(*cv, r.left + osScreen().gp(18), (r.top + r.bottom) / 2, osScreen().gp(18),
                      lw, 0, 0, 0.0, set->getSymbol(lb->getID(i)));
    }
  };
}

} // namespace

TpickSymbol::TpickSymbol(int32_t screenx, int32_t screeny, TmicroSymbols* set)
    : symbols(set), pop(std::make_unique<TPopList2>(screenx, screeny)) {
  pop->totheright = true;
  symbolPickSetUp(*pop, symbols);
  if (symbols != nullptr) {
    TidStrings rows;
    builtInSymbolRows(*symbols, rows);
    for (const TidItem& r : rows) pop->listBox()->add(r.text, int32_t(r.id));
  }
}

TpickSymbol::~TpickSymbol() = default;

bool TpickSymbol::execute() {
  if (!pop->execute()) return false;
  const int32_t i = pop->listBox()->ItemIndex();
  if (i < 0 || symbols == nullptr) return false;
  fresultid = pop->listBox()->getID(i);
  sy = symbols->getSymbol(fresultid);
  return true;
}

TpickSymbol2::TpickSymbol2(TcustomSymbols* store)
    : symbols(store), pop(std::make_unique<TPopList2>(0, 0)) {
  pop->totheright = true;
  if (symbols != nullptr) {
    symb = std::make_unique<TmicroSymbols>();
    symb->loadSymbols(*symbols);
    symb->StyleSetSymbols = symbols;
    symbolPickSetUp(*pop, symb.get());
    for (int32_t i = 0; i < symbols->getcount(); ++i)
      if (TsymbolElements* s = symbols->getItem(i)) pop->listBox()->add(s->name, s->code);
  } else {
    symb = std::make_unique<TmicroSymbols>(symbolsIniPath());
    symbolPickSetUp(*pop, symb.get());
    TidStrings rows;
    builtInSymbolRows(*symb, rows);
    for (const TidItem& r : rows) pop->listBox()->add(r.text, int32_t(r.id));
  }
}

TpickSymbol2::~TpickSymbol2() = default;

bool TpickSymbol2::execute(Tcontrol* button) {
  if (!(button != nullptr ? pop->execute(button) : pop->execute())) return false;
  const int32_t i = pop->listBox()->ItemIndex();
  if (i < 0) return false;
  fresultid = pop->listBox()->getID(i);
  sy = symb->getSymbol(fresultid);
  return true;
}

} // namespace korvane
