// The symbol set chooser TsymbolSetEdit, the manager page TsymbolEditPage,
// its pages TsymManage and TsymEdit, symbolStoreOf, exportSymbols,
// drawSymbolRow and builtInSymbolRows.
#include "editors/r_symbolEdit.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra.h"
#include "drawing/r_symbolTrace.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t symbolTabManage = 1, symbolTabEdit = 2;

int32_t symbolEditFade(int32_t colour, int32_t percent) {
  auto ch = [&](int32_t shift) {
    const int32_t c = (colour >> shift) & 0xFF;
    return (c + (255 - c) * percent / 100) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

std::string symbolEditStem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The definition of a symbol without its leading code and '='.
std::string symbolEditRest(TsymbolElements& s) {
  const std::string def = s.getdef();
  const size_t eq = def.find('=');
  return eq == std::string::npos ? def : def.substr(eq + 1);
}

} // namespace

TcustomSymbols* symbolStoreOf(TmicroStyle* engine, int32_t option) {
  if (option == 1) return &getCustomSymbols();
  if (engine == nullptr) return nullptr;
  TmicroLibrary& lib = engine->library();
  if (option == 2) return lib.intStyleSetSymbols.get();
  return lib.getSSS();
}

bool exportSymbols(TcustomSymbols& store, const std::string& filename, std::string& why) {
  std::string text = "[symbols]\r\n";
  for (const TcustomSymbols::Tline& l : store.list) text += l.text + "\r\n";
  return platform::saveFileBytes(filename, text, why);
}

void builtInSymbolRows(TmicroSymbols& set, TidStrings& rows) {
  set.getSymbolNames(rows, false, false);
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const TidItem& r) {
                              return r.id == 15 || r.id == 999 || r.id == 1000 ||
                                     r.id >= customSymbolBase;
                            }),
             rows.end());
}

void drawSymbolRow(Tcanvas& canvas, const TRect& rect, TmicroSymbols* set, TsymbolElements* symbol,
                   const std::string& name, bool selected, bool strip, int32_t background) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(selected ? 0xFFFFFF : background);
  canvas.FillRect(rect);
  if (selected && strip) {
    canvas.Brush.Color = TColor(0xF0D0B0);
    canvas.FillRect(TRect{rect.left + osScreen().gp(36), rect.top, rect.right, rect.bottom});
  }
  if (set != nullptr) {
    const int32_t lw = std::max(int32_t(1), int32_t(std::lround(0.9 * osScreen().gp(10) / 10.0)));
    set->DrawSymbol(canvas, rect.left + osScreen().gp(18), (rect.top + rect.bottom) / 2,
                    osScreen().gp(18), lw, -1, -1, 0.0, symbol);
  }
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const int32_t th = canvas.TextHeight("Ag");
  canvas.TextOut(rect.left + osScreen().gp(44), (rect.top + rect.bottom - th) / 2, name);
}

// ---------------------------------------------------------------------------
// TsymEdit

TsymEdit::TsymEdit(Tcontrol* owner, TmicroStyle* engine, TcustomSymbols* store, TlistBox* list,
                   Ttab* tab)
    : TZQcontrol(owner), ms(engine), symbols(store), listBox(list), editT(tab) {
  withBackground = true;
  colour = appState().dlgColour;
  editCtrl = new TeditCtrl2(this);
  editor = new TsymbolEditor(this);
  editor->ms = ms;
  editCtrl->setCanvas(editor);
  editCtrl->editT = editT;
  editCtrl->onFinish = [this](void* sender) { doFinish(sender); };
  editor->onChange = [this](void* sender) {
    if (symbols != nullptr && felements != nullptr) symbols->doChange();
    if (onChanged) onChanged(sender);
  };
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

void TsymEdit::setIndex(int32_t index) {
  findex = index;
  TsymbolElements* s = symbols != nullptr ? symbols->getItem(index) : nullptr;
  if (s == nullptr) findex = -1;
  setElements(s);
}

void TsymEdit::setElements(TsymbolElements* symbol) {
  felements = symbol;
  editor->setelements(symbol);
  editCtrl->setElements(symbol);
  editCtrl->SetEnabled(symbol != nullptr);
  editor->SetEnabled(symbol != nullptr);
}

void TsymEdit::doFinish(void* sender) {
  if (symbols == nullptr || felements == nullptr) return;
  symbols->update(felements);
  symbols->doChange();
  editor->redraw();
  const int32_t row = listBox != nullptr ? listBox->ItemIndex() : -1;
  if (row >= 0) listBox->SetString(row, felements->name);
  if (listBox != nullptr) listBox->Invalidate();
  if (onChanged) onChanged(sender);
}

void TsymEdit::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  const int32_t side = std::max(int32_t(20), std::min(H, W - osScreen().gp(120)));
  editCtrl->SetBounds(0, 0, std::max(int32_t(20), W - side), H);
  editor->SetBounds(W - side, 0, side, side);
}

// ---------------------------------------------------------------------------
// TsymManage

TsymManage::TsymManage(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner), fms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  auto route = [this](void* sender) { doClick(sender); };
  auto button = [&](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("styles", caption));
    b->onClick = route;
    return b;
  };
  upBut = new Tbutton(this);
  upBut->option = but_up;
  upBut->onClick = route;
  downBut = new Tbutton(this);
  downBut->option = but_down;
  downBut->onClick = route;
  delBut = button("Delete symbol");
  dupBut = button("Duplicate symbol");
  newBut = new TquickButton(this);
  newBut->option = but_normal;
  newBut->setCaption(osText().wd("styles", "New symbol"));
  newBut->onPopulate = [](Tcontrol* sender) {
    auto* q = static_cast<TquickButton*>(sender);
    q->root->add(osText().wd("styles", "blank symbol"), 1);
    q->root->add(osText().wd("styles", "from font character"), 2);
    q->root->add(osText().wd("styles", "from DRA file"), 3);
    q->root->add(osText().wd("styles", "from a standard symbol"), 4);
  };
  newBut->onresult = [this](Tcontrol*) { importSymbol(newBut->resultId); };
  sortBut = button("Sort alphabetically");
  bSet exportTypes;
  exportTypes.set(file_symbols);
  exportBut = new r_edit::TsaveFileButton(this, "symbols", file_symbols, exportTypes);
  exportBut->setCaption(osText().wd("styles", "Export symbols"));
  exportBut->onResult = route;
  bSet importTypes;
  importTypes.set(file_symbols);
  importTypes.set(file_geo);
  importBut = new r_edit::TopenFileButton(this, "symbols", file_symbols, importTypes);
  importBut->setCaption(osText().wd("styles", "Import symbols"));
  importBut->onResult = route;
  copyBut = new Tbutton(this);
  copyBut->setCaption("<<< " + osText().wd("styles", "Import") + " <<<");
  copyBut->onClick = route;
  listBox2 = new TlistBox(this);
  listBox2->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox2->SetItemHeight(osScreen().gp(32));
  listBox2->SetMultiSelect(true);
  listBox2->SetExtendedSelect(true);
  listBox2->SetVisible(false);
  listBox2->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    if (Tcanvas* cv = listBox2->Canvas(); cv != nullptr && symbols2)
      drawSymbolRow(*cv, r, symb2.get(), symb2 ? symb2->getSymbolFromIndex(i) : nullptr,
                    listBox2->Strings(i), (st & odSelected) != 0, true, 0xFFFFFF);
  };
  listBox2->onSelChange = [this](TListBox&) { UpdateButtons(); };
  onResize = [this](Tcontrol&) { doResize(); };
}

TsymManage::~TsymManage() {
  listBox2->Clear();
}

void TsymManage::changed() {
  if (symbols != nullptr) symbols->doChange();
  if (onChanged) onChanged(this);
}

void TsymManage::showError(const std::string& text) {
  lastError = text;
  log(text);
  yo(text);
}

void TsymManage::setIndex(int32_t index) {
  const int32_t n = listBox != nullptr ? listBox->Count() : 0;
  findex = index >= n ? n - 1 : std::max(int32_t(-1), index);
  if (listBox != nullptr) listBox->SetItemIndex(findex);
  UpdateButtons();
}

void TsymManage::UpdateButtons() {
  const int32_t n = listBox != nullptr ? listBox->Count() : 0;
  const bool cur = findex >= 0 && findex < n;
  const bool editable = listBox != nullptr && !listBox->readonly;
  upBut->setEnabled(editable && cur && findex > 0);
  downBut->setEnabled(editable && cur && findex < n - 1);
  delBut->setEnabled(editable && cur);
  dupBut->setEnabled(editable && cur);
  newBut->setEnabled(editable);
  sortBut->setEnabled(editable && n > 1);
  exportBut->setEnabled(n > 0);
  importBut->setEnabled(editable);
  copyBut->setEnabled(editable && listBox2->Visible() && listBox2->SelCount() > 0);
  if (editT != nullptr && tabs != nullptr) {
    editT->grayed = !cur;
    const int32_t at = tabs->indexOf(editT);
    if (at >= 0)
      tabs->setname(at, cur ? osText().wd("styles", "Edit symbol") + ": " + listBox->Strings(findex)
                            : osText().wd("styles", "Edit symbol"));
    tabs->redrawtabs();
  }
}

void TsymManage::refill() {
  if (listBox == nullptr) return;
  listBox->Clear();
  if (symbols != nullptr)
    for (int32_t i = 0; i < symbols->getcount(); ++i)
      if (TsymbolElements* s = symbols->getItem(i)) listBox->add(s->name, s->code);
  listBox->Invalidate();
}

void TsymManage::placeNew(const std::string& definition) {
  if (symbols == nullptr || listBox == nullptr) return;
  if (findex < 0 || findex >= listBox->Count()) {
    const int32_t i = symbols->add(definition);
    TsymbolElements* s = symbols->getItem(i);
    listBox->add(s->name, s->code);
    findex = listBox->Count() - 1;
  } else {
    symbols->insert(findex, definition);
    TsymbolElements* s = symbols->getItem(findex);
    listBox->Insert(findex, s->name, s->code);
  }
  setIndex(findex);
  changed();
}

bool TsymManage::newFromCharacter(char32_t ch, const std::string& font, bool bold, bool italic) {
  TgobArray g;
  std::string why, def;
  if (!traceGlyph(ch, font, bold, italic, g, why) ||
      !symbolFromDrawing(g, glyphSymbolName(font, ch), def, why)) {
    showError(osText().wd("styles", "No symbol was made") + ": " + why);
    return false;
  }
  placeNew(def);
  return true;
}

bool TsymManage::newFromDrawingFile(const std::string& filename) {
  TgobArray* g = nullptr;
  const bool read = ReadDraFile(g, filename);
  std::unique_ptr<TgobArray> held(g);
  std::string why, def;
  if (!read || !held) {
    showError(osText().wd("styles", "No symbol was made") + ": " +
              osText().wd("general", "not a drawing file"));
    return false;
  }
  if (!symbolFromDrawing(*held, symbolEditStem(osFiles().ExtractFileName(filename)), def, why)) {
    showError(osText().wd("styles", "No symbol was made") + ": " + why);
    return false;
  }
  placeNew(def);
  return true;
}

bool TsymManage::newFromStandard(TsymbolElements& symbol) {
  TsymbolElements copy;
  copy.assign(symbol);
  copy.name = osText().wd("general", "copy of") + " " + symbol.name;
  placeNew(symbolEditRest(copy));
  return true;
}

bool TsymManage::importSymbol(int32_t how) {
  if (symbols == nullptr || listBox == nullptr || listBox->readonly) return false;
  switch (how) {
  case 1: {
    TsymbolElements blank;
    blank.name = osText().wd("general", "New");
    placeNew(symbolEditRest(blank));
    return true;
  }
  case 2: {
    char32_t ch = U'A';
    std::string font = "Arial";
    bool bold = false, italic = false;
    TPopFontChar pick(newBut);
    if (!pick.execute()) return false;
    ch = char32_t(pick.ch);
    if (pick.fp != nullptr) font = pick.fp->fontname();
    bold = pick.boldBox != nullptr && pick.boldBox->checked();
    italic = pick.italicBox != nullptr && pick.italicBox->checked();
    return newFromCharacter(ch, font, bold, italic);
  }
  case 3: {
    bSet types;
    types.set(file_dra);
    r_edit::TopenFileButton pick(this, "symbols", file_dra, types);
    pick.SetVisible(false);
    pick.SetBounds(newBut->Left(), newBut->Top(), newBut->Width(), newBut->Height());
    if (!pick.browse() || pick.filename().empty()) return false;
    return newFromDrawingFile(pick.filename());
  }
  case 4: {
    TpickSymbol2 pick(nullptr);
    if (!pick.execute(newBut) || pick.result() == nullptr) return false;
    return newFromStandard(*pick.result());
  }
  default:
    return false;
  }
}

void TsymManage::duplicate() {
  if (symbols == nullptr || findex < 0 || findex >= listBox->Count()) return;
  TsymbolElements* s = symbols->getItem(findex);
  if (s == nullptr) return;
  const std::string rest = symbolEditRest(*s);
  symbols->insert(findex + 1, rest);
  TsymbolElements* copy = symbols->getItem(findex + 1);
  listBox->Insert(findex + 1, copy->name, copy->code);
  setIndex(findex + 1);
  changed();
}

void TsymManage::moveBy(int32_t delta) {
  const int32_t to = findex + delta;
  if (symbols == nullptr || findex < 0 || to < 0 || to >= listBox->Count()) return;
  symbols->swap(findex, to);
  const std::string a = listBox->Strings(findex), b = listBox->Strings(to);
  const int32_t ida = listBox->getID(findex), idb = listBox->getID(to);
  listBox->SetString(findex, b);
  listBox->SetObject(findex, idb);
  listBox->SetString(to, a);
  listBox->SetObject(to, ida);
  setIndex(to);
  changed();
}

void TsymManage::deleteCurrent() {
  if (symbols == nullptr || findex < 0 || findex >= listBox->Count()) return;
  symbols->delete_(findex);
  listBox->Delete(findex);
  if (se != nullptr && se->findex == findex) se->setIndex(-1);
  setIndex(findex > 0 ? findex - 1 : (listBox->Count() > 0 ? 0 : -1));
  if (se != nullptr) se->setIndex(findex);
  changed();
}

void TsymManage::sortByName() {
  if (symbols == nullptr) return;
  struct Row {
    std::string key, text;
  };
  std::vector<Row> rows;
  for (int32_t i = 0; i < symbols->getcount(); ++i)
    if (TsymbolElements* s = symbols->getItem(i))
      rows.push_back({asciiLower(s->name), s->getdef()});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.key < b.key; });
  symbols->clear();
  for (const Row& r : rows) {
    const size_t eq = r.text.find('=');
    symbols->add(r.text.substr(0, eq), eq == std::string::npos ? "" : r.text.substr(eq + 1));
  }
  refill();
  if (se != nullptr) se->setIndex(-1);
  setIndex(-1);
  changed();
}

void TsymManage::readImport(const std::string& filename) {
  listBox2->Clear();
  symb2.reset();
  symbols2.reset();
  symbols2 = std::make_unique<TcustomSymbols>(filename);
  symbols2->fname.clear(); // never written back
  symbols2->readonly = true;
  symb2 = std::make_unique<TmicroSymbols>();
  symb2->loadSymbols(*symbols2);
  symb2->StyleSetSymbols = symbols2.get();
  for (int32_t i = 0; i < symbols2->getcount(); ++i)
    if (TsymbolElements* s = symbols2->getItem(i)) listBox2->add(s->name, s->code);
  listBox2->SetVisible(true);
  UpdateButtons();
  Invalidate();
}

void TsymManage::copySelected() {
  if (symbols == nullptr || !symbols2) return;
  for (int32_t i = 0; i < listBox2->Count(); ++i) {
    if (!listBox2->Selected(i)) continue;
    TsymbolElements* s = symbols2->getItem(i);
    if (s == nullptr) continue;
    if (TsymbolElements* held = symbols->find(s->code)) {
      held->setdef(s->getdef());
      symbols->update(held);
    } else {
      const std::string def = s->getdef();
      const size_t eq = def.find('=');
      symbols->add(def.substr(0, eq), eq == std::string::npos ? "" : def.substr(eq + 1));
    }
    listBox2->SetSelected(i, false);
  }
  refill();
  if (se != nullptr) se->setIndex(-1);
  setIndex(-1);
  changed();
}

bool TsymManage::exportTo(const std::string& filename) {
  if (symbols == nullptr || filename.empty()) return false;
  std::string why;
  if (exportSymbols(*symbols, filename, why)) return true;
  showError(osText().wd("styles", "The symbols could not be exported") + ": " + why);
  return false;
}

void TsymManage::doClick(void* sender) {
  if (sender == upBut)
    moveBy(-1);
  else if (sender == downBut)
    moveBy(1);
  else if (sender == delBut)
    deleteCurrent();
  else if (sender == dupBut)
    duplicate();
  else if (sender == sortBut)
    sortByName();
  else if (sender == exportBut)
    exportTo(exportBut->filename());
  else if (sender == importBut)
    readImport(importBut->filename());
  else if (sender == copyBut)
    copySelected();
}

void TsymManage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  const int32_t x = osScreen().gp(4), bw = osScreen().gp(150), bh = osScreen().gp(22),
                gap = osScreen().gp(4);
  int32_t y = osScreen().gp(8);
  upBut->SetBounds(x, y, osScreen().gp(22), bh);
  downBut->SetBounds(x + osScreen().gp(24), y, osScreen().gp(22), bh);
  delBut->SetBounds(x + osScreen().gp(48), y, bw - osScreen().gp(48), bh);
  y += bh + gap;
  for (Tbutton* b : {static_cast<Tbutton*>(dupBut), static_cast<Tbutton*>(newBut), sortBut}) {
    b->SetBounds(x, y, bw, bh);
    y += bh + gap;
  }
  y += osScreen().gp(16);
  exportBut->SetBounds(x, y, bw, bh);
  y += bh + gap;
  const int32_t importTop = y;
  importBut->SetBounds(x, y, bw, bh);
  copyBut->SetBounds(x, y + osScreen().gp(50), bw, bh);
  const int32_t lx = x + bw + osScreen().gp(8);
  listBox2->SetBounds(lx, importTop + osScreen().gp(20),
                      std::min(osScreen().gp(200), std::max(int32_t(20), W - lx)),
                      std::max(int32_t(20), H - importTop - osScreen().gp(24)));
  UpdateButtons();
}

void TsymManage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  if (listBox2->Visible()) {
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = TColor(0);
    canvas.TextOut(listBox2->Left(), listBox2->Top() - osScreen().gp(18),
                   osText().wd("styles", "symbols available to import"));
  }
}

// ---------------------------------------------------------------------------
// TsymbolEditPage

TsymbolEditPage::TsymbolEditPage(Tcontrol* owner, TmicroStyle* engine, int32_t option_)
    : TZQcontrol(owner), option(option_) {
  withBackground = true;
  colour = appState().dlgColour;
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(32));
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    Tcanvas* cv = listBox->Canvas();
    if (cv == nullptr || symbols == nullptr) return;
    int32_t back = 0xFFFFFF;
    if (option == 0 && ms != nullptr && ms->library().symbolsOption != symbols_internal)
      back = symbolEditFade(appState().dlgColour, 30);
    if (!listBox->Enabled()) back = 0xDCDCDC;
    TmicroSymbols* set = ms != nullptr ? ms->fsymbols.get() : nullptr;
    TcustomSymbols* was = set != nullptr ? set->StyleSetSymbols : nullptr;
    if (set != nullptr) set->StyleSetSymbols = symbols;
    drawSymbolRow(*cv, r, set, symbols->getItem(i), listBox->Strings(i), (st & odSelected) != 0,
                  !listBox->readonly, back);
    if (set != nullptr) set->StyleSetSymbols = was;
  };
  listBox->onSelChange = [this](TListBox&) { doclick(listBox); };
  listBox3 = new TlistBox(this);
  listBox3->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox3->SetItemHeight(osScreen().gp(32));
  listBox3->readonly = true;
  listBox3->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    Tcanvas* cv = listBox3->Canvas();
    TmicroSymbols* set = ms != nullptr ? ms->fsymbols.get() : nullptr;
    if (cv == nullptr) return;
    drawSymbolRow(*cv, r, set, set != nullptr ? set->getSymbol(listBox3->getID(i)) : nullptr,
                  listBox3->Strings(i), (st & odSelected) != 0, false,
                  symbolEditFade(appState().dlgColour, 40));
  };
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  manageT = tabs->add(osText().wd("Manage symbols"), symbolTabManage);
  sm = new TsymManage(this, engine);
  sm->onChanged = [this](void* sender) {
    if (onChanged) onChanged(sender);
  };
  sm->tabs = tabs;
  sm->listBox = listBox;
  manageT->setPage(sm);
  editT = tabs->add(osText().wd("Edit symbol"), symbolTabEdit);
  editT->grayed = true;
  sm->editT = editT;
  tabs->onTab = [this](void* sender) { doclick(sender); };
  onResize = [this](Tcontrol&) { doresize(); };
  tabs->setid(symbolTabManage);
  setMs(engine);
}

TsymbolEditPage::~TsymbolEditPage() = default;

void TsymbolEditPage::setMs(TmicroStyle* engine) {
  ms = engine;
  sm->fms = engine;
  symbols = symbolStoreOf(engine, option);
  sm->symbols = symbols;
  if (se != nullptr) {
    se->ms = engine;
    se->symbols = symbols;
    se->editor->ms = engine;
    se->setIndex(-1);
  }
  sm->refill();
  sm->setIndex(-1);
  Invalidate();
}

void TsymbolEditPage::fillStandard(TlistBox& list) {
  list.Clear();
  if (ms == nullptr || !ms->fsymbols) return;
  TidStrings rows;
  ms->fsymbols->getSymbolNames(rows);
  for (const TidItem& r : rows) list.add(r.text, int32_t(r.id));
}

void TsymbolEditPage::doclick(void* sender) {
  if (sender == listBox) {
    sm->setIndex(listBox->ItemIndex());
    Ttab* sel = tabs->selectedTab();
    if (se != nullptr && sel != nullptr && sel->id == symbolTabEdit) se->setIndex(sm->findex);
    return;
  }
  auto* t = static_cast<Ttab*>(sender);
  if (t == editT) {
    if (se == nullptr) {
      se = new TsymEdit(this, ms, symbols, listBox, editT);
      se->onChanged = [this](void* from) {
        if (onChanged) onChanged(from);
      };
      editT->setPage(se);
      sm->se = se;
    }
    se->setIndex(sm->findex);
  }
}

void TsymbolEditPage::doresize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  const int32_t lw = osScreen().gp(200);
  listBox->SetBounds(osScreen().gp(4), osScreen().gp(18), lw,
                     std::max(int32_t(20), H - osScreen().gp(22)));
  listBox3->SetBounds(std::max(int32_t(0), W - lw - osScreen().gp(4)), osScreen().gp(18), lw,
                      std::max(int32_t(20), H - osScreen().gp(22)));
  const int32_t tx = osScreen().gp(208);
  tabs->SetBounds(tx, 0, std::max(int32_t(20), W - tx), H);
  if (!filledStandard) {
    filledStandard = true;
    fillStandard(*listBox3);
  }
}

void TsymbolEditPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const char* cap = option == 0   ? "custom symbols available"
                    : option == 1 ? "symbols in the system symbol set"
                    : (ms != nullptr && !ms->library().fname.empty())
                        ? "symbols in the style file"
                        : "symbols in the symbol file";
  canvas.TextOut(osScreen().gp(4), osScreen().gp(2), osText().wd("styles", cap));
}

// ---------------------------------------------------------------------------
// TsymbolSetEdit

TsymbolSetEdit::TsymbolSetEdit(Tcontrol* owner, TmicroStyle* engine, int32_t option_)
    : TZQcontrol(owner), option(option_), fms(engine) {
  withBackground = true;
  colour = appState().dlgColour;
  auto box = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->asRadio = true;
    b->setcaption(osText().wd("styles", caption));
    b->setColour(appState().dlgColour);
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  sysBox = box("Use your system default symbol set");
  fileBox = box("Use a style file or symbol set file");
  styleBox = box("Use the project's custom symbols");
  const int32_t so = fms != nullptr ? fms->library().symbolsOption : symbols_system;
  if (option == 0) {
    sysBox->setchecked(so == symbols_system);
    fileBox->setchecked(so == symbols_file);
    styleBox->setchecked(so == symbols_internal);
    if (so == symbols_file) fname = fms->library().symbolsFile;
  }
  bSet types;
  types.set(file_styles);
  types.set(file_symbols);
  openBut = new r_edit::TopenFileButton(this, "symbols", file_symbols, types);
  openBut->setCaption(osText().wd("styles", "Choose file"));
  openBut->onResult = [this](void*) { chooseFile(openBut->filename()); };
  openBut->onAbort = [this](void*) { abortFile(); };
  openBut->setEnabled(option == 0 && so == symbols_file);
  sep = new TsymbolEditPage(this, fms, option);
  sep->onChanged = [this](void* sender) {
    if (onChanged) onChanged(sender);
  };
  onResize = [this](Tcontrol&) { doResize(); };
}

int32_t TsymbolSetEdit::choice() const {
  return sysBox->checked() ? 1 : fileBox->checked() ? 2 : styleBox->checked() ? 3 : 0;
}

void TsymbolSetEdit::changed() {
  if (fms != nullptr) fms->library().changed = true;
  if (onChanged) onChanged(this);
}

void TsymbolSetEdit::tick(TcheckBox* box) {
  for (TcheckBox* b : {sysBox, fileBox, styleBox}) b->setchecked(b == box);
  openBut->setEnabled(box == fileBox);
}

void TsymbolSetEdit::choose(int32_t c) {
  if (option != 0) return;
  if (c == 2) {
    tick(fileBox);
    openBut->click();
    return;
  }
  tick(c == 1 ? sysBox : styleBox);
  fname.clear();
  if (fms != nullptr) fms->library().symbolsFile.clear();
  UpdateButtons();
  changed();
  Invalidate();
}

void TsymbolSetEdit::chooseFile(const std::string& filename) {
  if (option != 0 || fms == nullptr || filename.empty()) return;
  tick(fileBox);
  fname = filename;
  TmicroLibrary& lib = fms->library();
  lib.symbolsFile = fname;
  lib.symbolsOption = symbols_file;
  lib.extStyleSetSymbols.reset(); // read afresh from the new file
  UpdateButtons();
  changed();
  Invalidate();
}

void TsymbolSetEdit::abortFile() {
  if (fname.empty()) choose(1);
}

void TsymbolSetEdit::UpdateButtons() {
  if (option != 0 || fms == nullptr) return;
  const int32_t c = choice();
  sep->tabs->SetVisible(c == 3);
  sep->listBox->readonly = c != 3;
  TmicroLibrary& lib = fms->library();
  if (c == 1) {
    lib.symbolsOption = symbols_system;
    lib.symbolsFile.clear();
  } else if (c == 2) {
    lib.symbolsOption = symbols_file;
  } else if (c == 3) {
    lib.symbolsOption = symbols_internal;
    lib.symbolsFile.clear();
  }
  if (fms->fsymbols) fms->fsymbols->StyleSetSymbols = lib.getSSS();
  sep->setMs(fms);
}

void TsymbolSetEdit::doClick(void* sender) {
  if (sender == sysBox)
    choose(1);
  else if (sender == fileBox)
    choose(2);
  else if (sender == styleBox)
    choose(3);
}

void TsymbolSetEdit::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  const bool offered = option == 0;
  for (Tcontrol* c : {static_cast<Tcontrol*>(sysBox), static_cast<Tcontrol*>(fileBox),
                      static_cast<Tcontrol*>(styleBox), static_cast<Tcontrol*>(openBut)})
    c->SetVisible(offered);
  int32_t top = osScreen().gp(4);
  if (offered) {
    const int32_t x = osScreen().gp(28), bw = std::max(int32_t(20), W - x - osScreen().gp(4));
    sysBox->SetBounds(x, osScreen().gp(4), std::min(bw, osScreen().gp(300)), osScreen().gp(16));
    fileBox->SetBounds(x, osScreen().gp(22), std::min(bw, osScreen().gp(300)), osScreen().gp(16));
    openBut->SetBounds(osScreen().gp(44), osScreen().gp(40), osScreen().gp(120), osScreen().gp(20));
    styleBox->SetBounds(x, osScreen().gp(64), std::min(bw, osScreen().gp(300)), osScreen().gp(16));
    top = osScreen().gp(84);
    UpdateButtons();
  }
  sep->SetBounds(0, top, W, std::max(int32_t(20), H - top));
}

void TsymbolSetEdit::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  if (option != 0) return;
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const char* labels[3] = {"1.  ", "2.  ", "3.  "};
  TcheckBox* boxes[3] = {sysBox, fileBox, styleBox};
  for (int32_t i = 0; i < 3; ++i)
    canvas.TextOut(boxes[i]->Left() - canvas.TextWidth(labels[i]), boxes[i]->Top(), labels[i]);
  canvas.Pen.Color = TColor(0xC0C0C0);
  canvas.Pen.Style = psDot;
  for (int32_t y : {sysBox->Top() + sysBox->Height() + 1, openBut->Top() + openBut->Height() + 2,
                    styleBox->Top() + styleBox->Height() + 2}) {
    canvas.MoveTo(0, y);
    canvas.LineTo(W, y);
  }
  canvas.Pen.Style = psSolid;
  if (fileBox->checked() && !fname.empty()) {
    canvas.Font.Color = TColor(0xFF0000);
    const int32_t x = fileBox->Left() + fileBox->NaturalWidth() + osScreen().gp(16);
    const int32_t room = std::max(int32_t(10), W - osScreen().gp(4) - x);
    const int32_t th = canvas.TextHeight("Ag");
    canvas.TextOut(x, fileBox->Top() + (fileBox->Height() - th) / 2,
                   osScreen().shortenedFilename(canvas, room, fname));
  }
}

} // namespace korvane
