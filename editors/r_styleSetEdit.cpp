#include "editors/r_styleSetEdit.h"
#include "editors/r_symbolEdit.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_numberPage.h"
#include "editors/r_rangePage.h"
#include "editors/r_importPage.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_styleEdit.h"
#include "editors/r_styleNamePage.h"
#include "editors/r_styleSearch.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_styleChoice.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr int32_t styleSetTabSet = 1, styleSetTabSymbols = 2;
constexpr int32_t styleSetRightEdit = 1, styleSetRightImport = 2, styleSetRightNumbers = 3;

uint8_t styleSetReadWith() {
  return styleListWithFlags();
}

uint8_t styleSetTypeBit(int32_t type) {
  return styleListTypeBit(type);
}

TmicroLibraryItem* styleSetItem(const TlistBox* box, int32_t i) {
  return reinterpret_cast<TmicroLibraryItem*>(box->Objects(i));
}

// Styles the list never shows: the built-in defaults (a block start's uid).
bool styleSetListed(const TmicroLibrary& lib, int32_t position) {
  const TmicroLibraryItem* s = lib.getItem(position);
  if (s == nullptr) return false;
  if (lib.withDefaults() && position < 4) return false;
  return !s->isDefault();
}

} // namespace

void TemptyPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = TColor(0x808080);
  const std::string t = text.empty() ? osText().wd("styles", "No style has been selected") : text;
  if (fontman)
    fontman->TopTextOut(canvas, osScreen().gp(16), osScreen().gp(40), t);
  else
    canvas.TextOut(osScreen().gp(16), osScreen().gp(40), t);
}

// ---------------------------------------------------------------------------

TmicroPage::TmicroPage(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner), ms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  tabs->setSupress(true);
  tabs->add(osText().wd("styles", "Polygon"), o_polyGon);
  tabs->add(osText().wd("styles", "Line"), o_line);
  tabs->add(osText().wd("styles", "Point"), o_point);
  tabs->add(osText().wd("styles", "Text"), 20);
  tabs->setSupress(false);
  tabs->onTab = [this](void* sender) { doClick(sender); };
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(40));
  listBox->SetMultiSelect(true);
  listBox->SetExtendedSelect(true);
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawRow(i, r, st);
  };
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  addbut = new Tbutton(this);
  addbut->setCaption(osText().wd("style", "Add style"));
  addbut->onClick = [this](void* sender) { doClick(sender); };
  auto button = [this](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("styles", caption));
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  insertBut = button("Insert");
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("style", "Delete"));
  delBut->onClick = [this](void* sender) { doClick(sender); };
  upBut = button("Up");
  upBut->SetHint(osText().wd("styles", "Move style up"));
  downBut = button("Down");
  downBut->SetHint(osText().wd("styles", "Move style down"));
  cutBut = button("Cut");
  copyBut = button("Copy");
  pasteBut = button("Paste");
  dupBut = button("Duplicate");
  sortBut = new TquickButton(this);
  sortBut->option = but_normal; // its caption, not the arrow glyph
  sortBut->setCaption(osText().wd("styles", "Sort"));
  sortBut->onPopulate = [](Tcontrol* sender) {
    auto* q = static_cast<TquickButton*>(sender);
    q->root->add(osText().wd("styles", "Sort by name"), 1);
    q->root->add(osText().wd("styles", "Sort by style number"), 2);
  };
  sortBut->onresult = [this](Tcontrol*) { doSort(sortBut->resultId); };
  cutMa = std::make_unique<TmicroArray>();
  withBox = new TcheckBox(this);
  withBox->setcaption(osText().wd("styles", "filter"));
  withBox->setColour(appState().dlgColour);
  withBox->onClick = [this](void* sender) { doClick(sender); };
  searchBox = new TmicroSearch(this);
  searchBox->onchange = [this](void* sender) { doClick(sender); };
  fwith = styleSetReadWith();
  onResize = [this](Tcontrol&) { doResize(); };
  filling = true;
  tabs->setid(o_polyGon);
  filling = false;
  fill();
}

// Cut styles that were never pasted go with the page.
TmicroPage::~TmicroPage() = default;

const TmicroArray& TmicroPage::clipboard() const {
  return *cutMa;
}

void TmicroPage::emptyClipboard() {
  cutMa->clear();
  cutHeld.clear();
  isCopy = true;
}

int32_t TmicroPage::firstPicked() const {
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (listBox->Selected(i)) return i;
  return -1;
}

void TmicroPage::updateButtons() {
  const int32_t n = pickedCount(), first = firstPicked(), count = listBox->Count();
  insertBut->setEnabled(n == 1);
  delBut->setEnabled(n > 0);
  upBut->setEnabled(n == 1 && first > 0);
  downBut->setEnabled(n == 1 && first >= 0 && first < count - 1);
  cutBut->setEnabled(n > 0);
  copyBut->setEnabled(n > 0);
  pasteBut->setEnabled(cutMa->getcount() > 0 && cutMa->getItem(0)->obtype == obType);
  dupBut->setEnabled(n == 1);
  sortBut->setEnabled(count > 1);
}

void TmicroPage::changedTo(TmicroLibraryItem* style) {
  if (ms != nullptr) ms->library().changed = true;
  if (microNum != nullptr && ms != nullptr) microNum->setLib(&ms->library());
  fill();
  setSel(style);
  // A style the search leaves out is not picked.
  if (style != nullptr && listBox->SelCount() == 0) style = nullptr;
  fselected = style;
  if (onChanged) onChanged(this);
  if (onSelected) onSelected(style);
}

void TmicroPage::doSort(int32_t how) {
  if (ms == nullptr) return;
  TmicroLibrary& lib = ms->library();
  const int32_t at = listBox->ItemIndex();
  TmicroLibraryItem* keep = at >= 0 ? styleSetItem(listBox, at) : fselected;
  if (how == 1)
    lib.sort(obType);
  else if (how == 2)
    lib.sortByStyleNumber(obType);
  else
    return;
  changedTo(keep);
}

bool TmicroPage::getwith(int32_t type) const {
  return (fwith & styleSetTypeBit(type)) != 0;
}

void TmicroPage::setWith(int32_t type, bool on) {
  const uint8_t bit = styleSetTypeBit(type);
  fwith = on ? uint8_t(fwith | bit) : uint8_t(fwith & ~bit);
  writeStyleListWithFlags(fwith);
}

void TmicroPage::fill() {
  filling = true;
  listBox->Clear();
  const bool filtered = getwith(obType);
  withBox->setchecked(filtered);
  searchBox->SetVisible(filtered);
  if (ms != nullptr) {
    TmicroLibrary& lib = ms->library();
    for (int32_t i = 0; i < lib.getcount(); ++i) {
      TmicroLibraryItem* s = lib.getItem(i);
      if (s->obtype == obType && styleSetListed(lib, i) && (!filtered || searchBox->valid(*s)))
        listBox->Add(s->name, reinterpret_cast<intptr_t>(s));
    }
  }
  filling = false;
  updateButtons();
  doResize();
}

void TmicroPage::setSel(TmicroLibraryItem* style) {
  fselected = style;
  if (style != nullptr && style->obtype != obType) {
    obType = style->obtype;
    filling = true;
    tabs->setid(obType);
    filling = false;
    fill();
  } else if (listBox->Count() == 0) {
    fill();
  }
  filling = true;
  listBox->ClearSelection();
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (styleSetItem(listBox, i) == style) listBox->SetItemIndex(i);
  filling = false;
  updateButtons();
}

int32_t TmicroPage::pickedCount() const {
  return listBox->SelCount();
}

void TmicroPage::pickedStyles(TmicroArray& into) const {
  into.clear();
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (listBox->Selected(i)) into.add(styleSetItem(listBox, i));
}

void TmicroPage::refreshList() {
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (TmicroLibraryItem* s = styleSetItem(listBox, i)) listBox->SetString(i, s->name);
  listBox->Invalidate();
}

void TmicroPage::doClick(void* sender) {
  if (filling) return;
  if (auto* t = static_cast<Ttab*>(sender); t != nullptr && tabs->indexOf(t) >= 0) {
    obType = t->id;
    fill();
    if (listBox->Count() > 0) {
      listBox->SetItemIndex(0);
      fselected = styleSetItem(listBox, 0);
    } else {
      fselected = nullptr;
    }
    updateButtons();
    if (onSelected) onSelected(fselected);
    return;
  }
  if (sender == listBox) {
    const int32_t i = listBox->ItemIndex();
    fselected = i >= 0 && listBox->Selected(i) ? styleSetItem(listBox, i) : nullptr;
    if (fselected == nullptr && listBox->SelCount() > 0)
      for (int32_t k = 0; k < listBox->Count() && fselected == nullptr; ++k)
        if (listBox->Selected(k)) fselected = styleSetItem(listBox, k);
    updateButtons();
    if (onSelected) onSelected(fselected);
    return;
  }
  if (sender == withBox || sender == searchBox) {
    if (sender == withBox) {
      setWith(obType, withBox->checked());
      // Filtering off forgets the search.
      if (!withBox->checked()) searchBox->clear();
      doResize();
    }
    TmicroLibraryItem* keep = fselected;
    fill();
    setSel(keep);
    if (onSelected) onSelected(listBox->SelCount() > 0 ? fselected : nullptr);
    return;
  }
  if (ms == nullptr) return;
  TmicroLibrary& lib = ms->library();
  if (sender == addbut) {
    const int32_t number = TmicroNum::nextFreeNumber(lib, obType, 0);
    TmicroLibraryItem* s = lib.getItem(lib.add(obType));
    s->ms = ms;
    s->name = osText().wd("general", "unnamed");
    s->UserStyleNum = number;
    s->unique = true;
    changedTo(s);
  } else if (sender == insertBut) {
    const int32_t first = firstPicked();
    if (first < 0) return;
    const int32_t base = first > 0 ? styleSetItem(listBox, first - 1)->UserStyleNum : 0;
    const int32_t number = TmicroNum::nextFreeNumber(lib, obType, base + 1);
    TmicroLibraryItem* s =
        lib.getItem(lib.insert(lib.IndexOf(styleSetItem(listBox, first)), obType));
    s->ms = ms;
    s->name = osText().wd("general", "unnamed");
    s->UserStyleNum = number;
    s->unique = true;
    changedTo(s);
  } else if (sender == upBut || sender == downBut) {
    const int32_t first = firstPicked();
    const int32_t other = sender == upBut ? first - 1 : first + 1;
    if (first < 0 || other < 0 || other >= listBox->Count()) return;
    TmicroLibraryItem* s = styleSetItem(listBox, first);
    lib.exchange(s, styleSetItem(listBox, other));
    lib.changed = true;
    fill();
    setSel(s);
    fselected = s;
    if (onChanged) onChanged(this);
  } else if (sender == delBut || sender == cutBut) {
    TmicroArray doomed;
    pickedStyles(doomed);
    if (doomed.getcount() == 0) return;
    int32_t k = firstPicked();
    // Whoever shows these styles lets them go before they are freed.
    if (onBeforeDelete) onBeforeDelete();
    fselected = nullptr;
    if (sender == cutBut) {
      emptyClipboard();
      isCopy = false;
      for (TmicroLibraryItem* s : doomed.a)
        if (auto held = lib.remove(s)) {
          cutMa->add(held.get());
          cutHeld.push_back(std::move(held));
        }
      changedTo(nullptr);
      return;
    }
    // Copies of freed styles leave the clipboard with them.
    if (isCopy)
      std::erase_if(cutMa->a, [&](TmicroLibraryItem* c) {
        return std::find(doomed.a.begin(), doomed.a.end(), c) != doomed.a.end();
      });
    for (TmicroLibraryItem* s : doomed.a) lib.delete_(s);
    const int32_t left = listBox->Count() - doomed.getcount();
    if (k >= left) --k;
    if (k > 0) --k;
    fill();
    changedTo(k >= 0 && k < listBox->Count() ? styleSetItem(listBox, k) : nullptr);
  } else if (sender == copyBut) {
    emptyClipboard();
    pickedStyles(*cutMa);
    isCopy = true;
    // Copying alone leaves the set as it was: nothing to save.
    updateButtons();
  } else if (sender == pasteBut) {
    if (cutMa->getcount() == 0 || cutMa->getItem(0)->obtype != obType) return;
    int32_t i = firstPicked();
    if (i < 0) i = listBox->Count() - 1;
    const int32_t at = i >= 0 ? lib.IndexOf(styleSetItem(listBox, i)) : -1;
    const int32_t before = lib.getcount();
    lib.insert(at, *cutMa, isCopy);
    TmicroLibraryItem* first = nullptr;
    if (lib.getcount() > before) first = lib.getItem(at >= 0 ? at : before);
    for (int32_t n = 0; n < cutMa->getcount(); ++n) {
      TmicroLibraryItem* s = lib.getItem(at >= 0 ? at + n : before + n);
      s->ms = ms;
    }
    emptyClipboard();
    changedTo(first);
  } else if (sender == dupBut) {
    const int32_t first = firstPicked();
    if (first < 0) return;
    TmicroLibraryItem* src = styleSetItem(listBox, first);
    const int32_t at = lib.IndexOf(src) + 1;
    TmicroLibraryItem* s = lib.getItem(lib.insert(at, src->obtype));
    s->assign(*src);
    s->ms = ms;
    changedTo(s);
  }
}

bool TmicroPage::dropFromImport() {
  if (ms == nullptr || importPage == nullptr || !importPage->ms) return false;
  TlistBox* from = importPage->listBox;
  std::vector<TmicroLibraryItem*> dropped;
  for (int32_t i = 0; i < from->Count(); ++i)
    if (from->Selected(i)) dropped.push_back(importPage->row(i));
  if (dropped.empty()) return false;
  TmicroLibrary& lib = ms->library();
  const int32_t k0 = std::max(int32_t(0), firstPicked());
  // After the first picked entry; into an empty list, at the end.
  const int32_t at =
      k0 < listBox->Count() ? lib.IndexOf(styleSetItem(listBox, k0)) + 1 : lib.getcount();
  TcustomSymbols* source = importPage->ms->library().getSSS();
  TcustomSymbols* into = ms->fsymbols ? ms->fsymbols->StyleSetSymbols : nullptr;
  if (into == nullptr) {
    into = lib.getSSS();
    if (ms->fsymbols) ms->fsymbols->StyleSetSymbols = into;
  }
  TmicroLibraryItem* first = nullptr;
  // Last to first at one place: they follow the target in list order.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
    const TmicroLibraryItem& src = **it;
    TmicroLibraryItem* s = lib.getItem(lib.insert(at, src.obtype));
    s->assign(src);
    s->ms = ms;
    first = s;
    if (source == nullptr || into == nullptr || source == into) continue;
    for (int32_t code : {symbol_type, line_symbol_type, 19101, fill_symbol_type, 5101}) {
      const int32_t symbol = src.getvalue(code);
      if (symbol > 999999 && source->exists(symbol) && !into->exists(symbol))
        into->copy(*source, symbol);
    }
  }
  if (dropped.size() == 1 && first->obtype != obType) {
    obType = first->obtype;
    filling = true;
    tabs->setid(obType);
    filling = false;
  }
  // An edit of the set like any other: saved by the owner, asked about on closing.
  changedTo(first);
  return true;
}

void TmicroPage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight(), m = osScreen().gp(4);
  tabs->SetBounds(0, 0, W, osScreen().gp(24));
  const int32_t bh = osScreen().gp(22);
  int32_t top = osScreen().gp(28);
  withBox->SetBounds(m, top, W - 2 * m, osScreen().gp(16));
  top += osScreen().gp(20);
  if (searchBox->Visible()) {
    searchBox->SetBounds(m, top, W - 2 * m, osScreen().gp(113));
    top += osScreen().gp(117);
  }
  // Two rows of commands under the list.
  listBox->SetBounds(m, top, W - 2 * m, std::max(int32_t(20), H - top - 2 * bh - 3 * m));
  const int32_t gap = osScreen().gp(2), bw = std::max(int32_t(8), (W - 2 * m - 4 * gap) / 5);
  Tbutton* const rows[2][5] = {{addbut, insertBut, delBut, upBut, downBut},
                               {cutBut, copyBut, pasteBut, dupBut, sortBut}};
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 5; ++c)
      rows[r][c]->SetBounds(m + c * (bw + gap), H - (2 - r) * (bh + m), bw, bh);
}

void TmicroPage::drawRow(int32_t index, const TRect& rect, uint32_t state) {
  Tcanvas* cv = listBox->Canvas();
  TmicroLibraryItem* s = styleSetItem(listBox, index);
  if (cv == nullptr || s == nullptr) return;
  const bool sel = (state & odSelected) != 0;
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(sel ? osBlend().selColour : 0xFFFFFF);
  cv->FillRect(rect);
  int32_t x = rect.left + osScreen().gp(4);
  cv->Font.Name = osScreen().ffontname;
  cv->Font.SetSize(osScreen().fontsize());
  cv->Font.Color = TColor(sel ? 0xFFFFFF : 0);
  cv->Brush.Style = bsClear;
  if (withNumbers && fontman) {
    fontman->VCentredText(*cv, x, rect.top, rect.bottom, std::to_string(s->UserStyleNum));
    x += osScreen().gp(36);
  }
  const TRect box{x, rect.top + osScreen().gp(2), x + osScreen().gp(72),
                  rect.bottom - osScreen().gp(2)};
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(0xFFFFFF);
  if (ms != nullptr) ms->DrawPreview(*cv, box, *s, osScreen().getppmm());
  cv->Brush.Style = bsClear;
  cv->Font.Name = osScreen().ffontname;
  cv->Font.SetSize(osScreen().fontsize());
  cv->Font.Color = TColor(sel ? 0xFFFFFF : 0);
  if (fontman)
    fontman->VCentredText(*cv, box.right + osScreen().gp(8), rect.top, rect.bottom, s->name);
}

void TmicroPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
}

// ---------------------------------------------------------------------------

TstylesEdit::TstylesEdit(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), fms(engine), microNum(std::make_unique<TmicroNum>()) {
  withBackground = true;
  colour = appState().dlgColour;
  if (fms != nullptr) microNum->setLib(&fms->library());
  listpage = new TmicroPage(this, fms);
  listpage->microNum = microNum.get();
  mse = new TmicroStyleEdit(this, fms, true);
  mse->fmicroNum = microNum.get();
  mse->onchange = [this](void* sender) { definitionChanged(sender); };
  // A new name or number is a change of the set like any other: its owner
  // saves it and the lists showing the set follow.
  mse->onNameChange = [this](void* sender) { definitionChanged(sender); };
  ma = mse->fma;
  if (fms != nullptr && fms->fsymbols) fms->fsymbols->StyleSetSymbols = fms->library().getSSS();
  listpage->onSelected = [this](void* sender) { doSelected(sender); };
  listpage->onBeforeDelete = [this] {
    mse->unbind();
    rangePage->unbind();
    rangeMa->clear();
  };
  emptyPage = new TemptyPage(this);
  emptyPage->SetVisible(false);
  importPage = new TimportPage(this);
  importPage->SetVisible(false);
  listpage->importPage = importPage;
  // Rows dropped on the style list become copies there.
  importPage->listBox->onDrop = [this](TPoint screen) {
    TlistBox* target = listpage->listBox;
    const TPoint p = target->ScreenToClient(screen);
    if (p.x < 0 || p.y < 0 || p.x >= target->Width() || p.y >= target->Height()) return false;
    return listpage->dropFromImport();
  };
  rangeMa = std::make_unique<TmicroArray>();
  rangePage = new TmicroRange(this);
  rangePage->ms = fms;
  rangePage->SetVisible(false);
  // A graded change is an edit of the set like any other.
  rangePage->onchange = [this](void* sender) { definitionChanged(sender); };
  numberPage = new TnumberPage(this, fms);
  numberPage->microNum = microNum.get();
  numberPage->onChanged = [this](void* sender) { definitionChanged(sender); };
  // A reorder moves the listed styles: the list is filled again.
  numberPage->onReorder = [this](void*) {
    TmicroLibraryItem* keep = listpage->selected();
    listpage->fill();
    listpage->setSel(keep);
  };
  numberPage->setType(o_polyGon);
  numberPage->SetVisible(false);
  listpage->onChanged = [this](void* sender) {
    if (numberPage->obype() != listpage->obType)
      numberPage->setType(listpage->obType);
    else
      numberPage->reenter();
    if (onStyleSetChanged) onStyleSetChanged(sender);
  };
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("style", "Save as the system style set"));
  saveBut->onClick = [this](void*) { saveAsSystemSet(); };
  rightTabs = new Ttabs(this);
  rightTabs->colour = appState().dlgColour;
  rightTabs->setSupress(true);
  rightTabs->add(osText().wd("style", "Edit selected style"), styleSetRightEdit);
  rightTabs->add(osText().wd("style", "Style numbers"), styleSetRightNumbers);
  rightTabs->add(osText().wd("style", "Import styles"), styleSetRightImport);
  rightTabs->setid(styleSetRightEdit);
  rightTabs->setSupress(false);
  rightTabs->onTab = [this](void* sender) { doTab(sender); };
  onResize = [this](Tcontrol&) { doResize(); };
}

void TstylesEdit::showSaveButton(bool on) {
  saveBut->SetVisible(on);
  doResize();
}

bool TstylesEdit::saveAsSystemSet() {
  if (fms == nullptr) return false;
  const std::string file = osFiles().configdir() + "styles.ini";
  const TPoint at = saveBut->ClientToScreen({0, 0});
  if (!confirm(osText().wd("style", "Replace the system style set with this style set?"), at.x,
               at.y))
    return false;
  TmicroLibrary& lib = fms->library();
  // Written under a temporary name and renamed: a failure keeps the old file.
  if (!lib.savetofile(file)) {
    yo(osText().wd("style", "The system style set was not saved") + ": " + lib.err());
    return false;
  }
  // The file now holds the system set: the running one must not write
  // itself back over it at exit. It is not reloaded in place, since the
  // palette and the layers hold its styles.
  if (systemStyles != nullptr) systemStyles->library().changed = false;
  return true;
}

void TstylesEdit::doTab(void* sender) {
  (void)sender;
  const bool importing = rightTabs->getid() == styleSetRightImport;
  listpage->fWithImport = importing;
  importPage->withDragHint = importing;
  importPage->SetVisible(importing);
  if (importing) {
    mse->SetVisible(false);
    emptyPage->SetVisible(false);
    numberPage->SetVisible(false);
    rangePage->SetVisible(false);
    if (importPage->obType() != listpage->obType) importPage->FillList(listpage->obType);
    importPage->BringToFront();
    importPage->Invalidate();
    return;
  }
  if (rightTabs->getid() == styleSetRightNumbers) {
    mse->SetVisible(false);
    emptyPage->SetVisible(false);
    numberPage->SetVisible(true);
    numberPage->BringToFront();
    numberPage->reenter();
    return;
  }
  numberPage->SetVisible(false);
  doSelected(listpage->selected() != nullptr && listpage->pickedCount() > 0 ? listpage->selected()
                                                                            : nullptr);
}

TstylesEdit::~TstylesEdit() = default;

void TstylesEdit::definitionChanged(void* sender) {
  (void)sender;
  listpage->refreshList();
  if (mse->mli != nullptr) mse->mli->changed = true;
  if (fms != nullptr) fms->library().changed = true;
  if (onStyleSetChanged) onStyleSetChanged(this);
}

void TstylesEdit::doSelected(void* sender) {
  TmicroLibrary* lib = fms != nullptr ? &fms->library() : nullptr;
  auto* style = static_cast<TmicroLibraryItem*>(sender);
  TmicroArray picked;
  if (style != nullptr) listpage->pickedStyles(picked);
  findex = style != nullptr && lib != nullptr ? lib->IndexOf(style) : -1;
  const int32_t type = style != nullptr ? style->obtype : o_polyGon;
  if (numberPage != nullptr && numberPage->obype() != type) numberPage->setType(type);
  const int32_t listed = style != nullptr ? style->obtype : listpage->obType;
  if (importPage != nullptr && importPage->obType() != listed) importPage->FillList(listed);
  if (rightTabs != nullptr && rightTabs->getid() == styleSetRightImport) {
    // The import page stays in front; the editor follows the pick unseen.
    rangePage->unbind();
    rangeMa->clear();
    if (picked.getcount() > 0 && picked.getcount() <= 2)
      mse->setMa(&picked);
    else
      mse->unbind();
    ma = mse->fma;
    return;
  }
  if (picked.getcount() <= 2) {
    rangePage->unbind();
    rangeMa->clear();
    rangePage->SetVisible(false);
  }
  if (rightTabs != nullptr && rightTabs->getid() == styleSetRightNumbers &&
      picked.getcount() <= 2) {
    mse->unbind();
    return;
  }
  if (picked.getcount() == 0) {
    mse->unbind();
    mse->SetVisible(false);
    emptyPage->text.clear();
    emptyPage->SetVisible(true);
    emptyPage->BringToFront();
    return;
  }
  if (picked.getcount() > 2) {
    mse->unbind();
    mse->SetVisible(false);
    emptyPage->SetVisible(false);
    *rangeMa = picked;
    rangePage->setma(rangeMa.get());
    numberPage->SetVisible(false);
    rangePage->SetVisible(true);
    rangePage->BringToFront();
    return;
  }
  emptyPage->SetVisible(false);
  numberPage->SetVisible(false);
  mse->SetVisible(true);
  mse->setMa(&picked);
  ma = mse->fma;
}

void TstylesEdit::setMli(TmicroLibraryItem* style) {
  // A style the list never shows (a built-in default) opens the set on its
  // first polygon style instead.
  const int32_t at = style != nullptr && fms != nullptr ? fms->library().IndexOf(style) : -1;
  if (at < 0 || !styleSetListed(fms->library(), at)) {
    setIndex(-1);
    return;
  }
  listpage->setSel(style);
  doSelected(style);
}

void TstylesEdit::setIndex(int32_t n) {
  TmicroLibrary* lib = fms != nullptr ? &fms->library() : nullptr;
  if (lib == nullptr) return;
  const int32_t from = lib->withDefaults() ? 4 : 0;
  if (n < 0) {
    for (int32_t i = from; i < lib->getcount() && n < 0; ++i)
      if (lib->getItem(i)->obtype == o_polyGon && styleSetListed(*lib, i)) n = i;
  } else {
    n += from;
  }
  if (n >= 0 && n < lib->getcount()) {
    setMli(lib->getItem(n));
  } else {
    listpage->obType = o_polyGon;
    listpage->fill();
    doSelected(nullptr);
  }
}

void TstylesEdit::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  const int32_t lw = std::min(osScreen().gp(300), W / 2);
  if (rightTabs == nullptr) return;
  const int32_t th = osScreen().gp(22), rw = std::max(int32_t(20), W - lw - 3);
  const int32_t sh = saveBut->Visible() ? osScreen().gp(28) : 0;
  listpage->SetBounds(1, 1, lw, H - 2 - sh);
  if (sh > 0)
    saveBut->SetBounds(osScreen().gp(4), H - osScreen().gp(25),
                       std::min(lw - osScreen().gp(8), osScreen().gp(220)), osScreen().gp(22));
  rightTabs->SetBounds(lw + 2, 1, rw, th);
  mse->SetBounds(lw + 2, 1 + th, rw, std::max(int32_t(20), H - 2 - th));
  emptyPage->SetBounds(lw + 2, 1 + th, rw, std::max(int32_t(20), H - 2 - th));
  numberPage->SetBounds(lw + 2, 1 + th, rw, std::max(int32_t(20), H - 2 - th));
  rangePage->SetBounds(lw + 2, 1, rw, std::max(int32_t(20), H - 2));
  importPage->SetBounds(lw + 2, 1 + th, rw, std::max(int32_t(20), H - 2 - th));
}

void TstylesEdit::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
}

// ---------------------------------------------------------------------------

TstyleSetEdit::TstyleSetEdit(Tcontrol* owner, TmicroStyle* engine, bool onMapTab)
    : TZQcontrol(owner), fms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  capH = osScreen().gp(18);
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  Ttab* setTab = tabs->add(osText().wd("styles", "Style set"), styleSetTabSet);
  se = new TstylesEdit(this, fms);
  se->onStyleSetChanged = [this](void* sender) { changed(sender); };
  setTab->setPage(se);
  Ttab* symbolsTab = tabs->add(osText().wd("styles", "Custom symbols"), styleSetTabSymbols);
  (void)symbolsTab; // its page, the symbol set chooser, is made when first chosen
  tabs->onTab = [this](void* sender) { doClick(sender); };
  if (onMapTab) {
    refreshBut = new Tbutton(this);
    refreshBut->setCaption(osText().wd("general", "Refresh map"));
    refreshBut->setEnabled(false);
    refreshBut->onClick = [this](void* sender) { doClick(sender); };
  }
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(Left(), Top(), osScreen().gp(750), osScreen().gp(628));
  tabs->setid(styleSetTabSet);
  se->setIndex(-1);
}

TstyleSetEdit::~TstyleSetEdit() {
  *alive = false;
}

void TstyleSetEdit::show() {
  SetVisible(true);
  BringToFront();
}

void TstyleSetEdit::setCaption(const std::string& text) {
  fcaption = text;
  // A set with a file of its own is saved there by its owner.
  se->showSaveButton(text.empty());
  Invalidate();
}

std::string TstyleSetEdit::title() const {
  std::string name = fcaption;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void TstyleSetEdit::setMli(TmicroLibraryItem* style) {
  if (style == nullptr)
    se->setIndex(-1);
  else
    se->setMli(style);
}

void TstyleSetEdit::setIndex(int32_t n) {
  se->setIndex(n);
}

void TstyleSetEdit::changed(void* sender) {
  if (refreshBut != nullptr) refreshBut->setEnabled(true);
  if (onStyleSetChanged) onStyleSetChanged(sender);
}

void TstyleSetEdit::closeClicked() {
  SetVisible(false);
  // The owner may free the panel when told: not from inside this click.
  std::weak_ptr<bool> live = alive;
  Application().Queue([this, live] {
    if (auto a = live.lock(); a && *a && onHide) onHide(this);
  });
}

void TstyleSetEdit::doClick(void* sender) {
  if (refreshBut != nullptr && sender == refreshBut) {
    if (onNeedRefreshMap) onNeedRefreshMap(this);
    refreshBut->setEnabled(false);
    return;
  }
  if (auto* t = static_cast<Ttab*>(sender); t != nullptr && tabs->indexOf(t) >= 0) {
    const bool symbols = t->id == styleSetTabSymbols;
    if (symbols && symbolSet == nullptr) {
      symbolSet = new TsymbolSetEdit(this, fms, symbolSetOption);
      symbolSet->onChanged = [this](void* from) { changed(from); };
      t->setPage(symbolSet);
    }
    SetBounds(Left(), Top(), osScreen().gp(symbols ? 950 : 750), Height());
    if (refreshBut != nullptr) refreshBut->SetVisible(!symbols);
  }
}

void TstyleSetEdit::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  closeBox = TRect{W - capH - 1, 1, W - 1, capH};
  tabs->SetBounds(1, capH, std::max(int32_t(20), W - 3), std::max(int32_t(20), H - capH - 1));
  if (refreshBut != nullptr)
    refreshBut->SetBounds(W - refreshBut->Width() - osScreen().gp(4), capH + 1, refreshBut->Width(),
                          osScreen().gp(18));
}

void TstyleSetEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (closeBox.contains(x, y)) closeClicked();
}

void TstyleSetEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  SetCursor(closeBox.contains(x, y) ? crHandPoint : crDefault);
}

void TstyleSetEdit::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = TColor(0);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, W, H);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0x800000);
  canvas.FillRect(TRect{1, 1, W - 1, capH});
  // The cross takes the font's colour: white on the navy header.
  canvas.Font.Color = TColor(0xFFFFFF);
  osCanvas().drawCloseCross(canvas, closeBox);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0xFFFFFF);
  const std::string text = fcaption.empty() ? osText().wd("styles", "Edit the project style set")
                                            : osText().wd("styles", "Edit") + ": " + title();
  if (fontman)
    fontman->VCentredText(canvas, osScreen().gp(4), 1, capH, text);
  else
    canvas.TextOut(osScreen().gp(4), 1, text);
}

} // namespace korvane
