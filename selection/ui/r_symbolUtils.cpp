// The symbol list utility: rows of the custom symbol store and of a symbol
// file, import, export, rename, delete, move, sort, and new symbols from a
// drawing file or a font character.
#include "selection/ui/r_symbolUtils.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_symbolTrace.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_collate.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"

namespace korvane {

TsymbolUtils::TsymbolUtils(Tcontrol* owner, TmicroSymbols* symbols)
    : TZQcontrol(owner), symbols(symbols), g(std::make_unique<TgobArray>()) {
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  nameEdit = new Tedit(this);
  nameEdit->onChange = [this](void*) { doClick(nameEdit); };
  delBut = button(osText().wd("general", "Delete"));
  upBut = button("\xE2\x96\xB2");
  downBut = button("\xE2\x96\xBC");
  alphaBut = button(osText().wd("general", "Sort alphabetically"));
  allBut = button(osText().wd("general", "Select all"));
  saveBut = button(osText().wd("general", "Save as"));
  importBut = button("<< " + osText().wd("general", "Import") + " <<");
  for (TlistBox** box : {&symbolBox, &symbolBox2}) {
    auto* b = new TlistBox(this);
    b->SetMultiSelect(true);
    b->SetExtendedSelect(true);
    b->SetItemHeight(osScreen().gp(40));
    b->hideFocusRect = true;
    b->onSelChange = [this, b](TListBox&) { doClick(b); };
    b->onDrawItem = [this](TListBox& lb, int32_t index, const TRect& r, TOwnerDrawState st) {
      drawRow(static_cast<TlistBox&>(lb), index, r, (st & odSelected) != 0);
    };
    *box = b;
  }
  onPickFile = [this](std::string& file) {
    Tpick p;
    if (!p.Save(saveBut, file_symbols) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  SetBounds(0, 0, osScreen().gp(640), osScreen().gp(400));
  setOption(19);
}

TsymbolUtils::~TsymbolUtils() {
  setsymbols("");
}

void TsymbolUtils::message(const std::string& text) {
  lastError = text;
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TsymbolUtils::setOption(int32_t option) {
  foption = option;
  refresh();
  doResize();
}

void TsymbolUtils::refresh() {
  TcustomSymbols& store = getCustomSymbols();
  symbolBox->Clear();
  for (int32_t i = 0; i < store.getcount(); ++i)
    if (TsymbolElements* s = store.getItem(i)) symbolBox->Add(s->name, s->code);
  symbolBox2->Clear();
  for (size_t i = 0; i < syList.size(); ++i) symbolBox2->Add(syList[i]->name, intptr_t(i));
  enableRows();
  Invalidate();
}

void TsymbolUtils::setsymbols(const std::string& filename) {
  symbolBox2->Clear();
  syList.clear();
  fsymbols = filename;
  const bool ok = !filename.empty() && osFiles().FileExists(filename);
  const std::string text = ok ? osFiles().ReadTextFile(filename) : std::string();
  if (!ok) {
    fsymbols.clear();
  } else {
    std::string rest = text;
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find('\n', start);
      if (end == std::string::npos) end = rest.size();
      std::string line = rest.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = end + 1;
      if (osText().Trim(line).empty()) continue;
      auto s = std::make_unique<TsymbolElements>();
      s->setdef(line);
      syList.push_back(std::move(s));
    }
  }
  log("TsymbolUtils resize a " + std::to_string(foption));
  if (!filename.empty()) {
    refresh();
    doResize();
  }
  log("TsymbolUtils resize b");
}

void TsymbolUtils::setDra(const std::string& filename) {
  fdrafile = filename;
  g = std::make_unique<TgobArray>();
  if (!readDrawingFile(*g, filename)) g->clearObjects();
}

bool TsymbolUtils::execute() {
  setproc("execute");
  std::string name, why, definition;
  bool ok = false;
  if (foption == 15) {
    name = osFiles().ExtractFilePrefix(fdrafile);
    ok = symbolFromDrawing(*g, name, definition, why);
  } else if (foption == 16) {
    name = glyphSymbolName(fontname, ch);
    ok = traceGlyph(ch, fontname, bold, italic, *g, why) &&
         symbolFromDrawing(*g, name, definition, why);
  } else {
    setproc("");
    return false;
  }
  if (ok) {
    TcustomSymbols& store = getCustomSymbols();
    store.add(definition);
    store.doChange();
    log("symbol added: " + store.names.back() + " " + name);
    refresh();
  }
  // Nothing is added for a drawing or a character without extent.
  if (!ok) message((name.empty() ? fdrafile : name) + ": " + why);
  setproc("");
  return ok;
}

std::vector<std::string> TsymbolUtils::names() const {
  std::vector<std::string> out;
  for (int32_t i = 0; i < symbolBox->Count(); ++i) out.push_back(symbolBox->Strings(i));
  return out;
}

std::vector<int32_t> TsymbolUtils::codes() const {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < symbolBox->Count(); ++i) out.push_back(int32_t(symbolBox->Objects(i)));
  return out;
}

void TsymbolUtils::enableRows() {
  const int32_t n = symbolBox->Count(), sel = symbolBox->SelCount();
  saveBut->setEnabled(sel > 0);
  delBut->setEnabled(sel > 0);
  upBut->setEnabled(sel > 0 && !symbolBox->Selected(0));
  downBut->setEnabled(sel > 0 && !symbolBox->Selected(n - 1));
  alphaBut->setEnabled(n > 1);
  importBut->setEnabled(symbolBox2->SelCount() > 0);
  nameEdit->setEnabled(sel == 1);
  std::string name;
  for (int32_t i = 0; sel == 1 && i < n; ++i)
    if (symbolBox->Selected(i)) name = symbolBox->Strings(i);
  fsettingName = true;
  if (nameEdit->text() != name) nameEdit->setText(name);
  fsettingName = false;
}

void TsymbolUtils::doClick(void* sender) {
  TcustomSymbols& store = getCustomSymbols();
  if (sender == symbolBox || sender == symbolBox2) {
    enableRows();
  } else if (sender == nameEdit) {
    if (fsettingName || foption != 19) return;
    const std::string name = nameEdit->text();
    for (int32_t i = 0; i < symbolBox->Count(); ++i)
      if (symbolBox->Selected(i))
        if (TsymbolElements* s = store.find(int32_t(symbolBox->Objects(i)))) {
          s->name = name;
          store.update(s);
          store.doChange();
          symbolBox->SetString(i, name);
        }
    symbolBox->Invalidate();
  } else if (sender == allBut) {
    for (int32_t i = 0; i < symbolBox->Count(); ++i) symbolBox->SetSelected(i, true);
    enableRows();
  } else if (sender == saveBut) {
    std::string file;
    if (onPickFile && onPickFile(file)) exportSymbols(file);
  } else if (sender == importBut) {
    importSelected();
  } else if (sender == delBut) {
    deleteRows();
  } else if (sender == upBut) {
    moveRows(true);
  } else if (sender == downBut) {
    moveRows(false);
  } else if (sender == alphaBut) {
    sortRows();
  }
}

bool TsymbolUtils::exportSymbols(const std::string& filename) {
  setproc("exportSymbols");
  TcustomSymbols& store = getCustomSymbols();
  std::string text;
  int32_t n = 0;
  for (int32_t i = 0; i < symbolBox->Count(); ++i)
    if (symbolBox->Selected(i))
      if (TsymbolElements* s = store.find(int32_t(symbolBox->Objects(i)))) {
        text += s->getdef() + "\n";
        ++n;
      }
  std::string why;
  const bool ok = n > 0 && platform::saveFileBytes(filename, text, why);
  if (!ok)
    message(osText().wd("general", "could not write") + " " + filename +
            (why.empty() ? "" : ": " + why));
  else
    log("symbols exported: " + std::to_string(n) + " to " + filename);
  setproc("");
  return ok;
}

void TsymbolUtils::importSelected() {
  TcustomSymbols& store = getCustomSymbols();
  for (int32_t i = 0; i < symbolBox2->Count(); ++i) {
    if (!symbolBox2->Selected(i)) continue;
    const size_t k = size_t(symbolBox2->Objects(i));
    if (k >= syList.size()) continue;
    TsymbolElements& from = *syList[k];
    if (TsymbolElements* stored = store.find(from.code)) {
      // The replacement marks the store changed, so it is saved.
      stored->setdef(from.getdef());
      store.update(stored);
      store.doChange();
    } else {
      store.add(from);
      store.doChange();
    }
  }
  log("symbols imported; the store holds " + std::to_string(store.getcount()));
  refresh();
  symbolBox2->ClearSelection();
  enableRows();
}

void TsymbolUtils::deleteRows() {
  TcustomSymbols& store = getCustomSymbols();
  for (int32_t i = symbolBox->Count() - 1; i >= 0; --i)
    if (symbolBox->Selected(i)) {
      const int32_t code = int32_t(symbolBox->Objects(i));
      for (int32_t k = 0; k < store.getcount(); ++k)
        if (store.names[size_t(k)] == std::to_string(code)) {
          store.delete_(k);
          break;
        }
    }
  store.doChange();
  refresh();
}

void TsymbolUtils::moveRows(bool up) {
  TcustomSymbols& store = getCustomSymbols();
  const int32_t n = symbolBox->Count();
  if (n != store.getcount()) return refresh();
  if (n == 0) return;
  std::vector<char> sel(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) sel[size_t(i)] = symbolBox->Selected(i);
  if (up ? sel.front() : sel.back()) return;
  auto swap = [&](int32_t i, int32_t j) {
    store.swap(i, j);
    std::swap(sel[size_t(i)], sel[size_t(j)]);
  };
  if (up) {
    for (int32_t i = 1; i < n; ++i)
      if (sel[size_t(i)]) swap(i - 1, i);
  } else {
    for (int32_t i = n - 2; i >= 0; --i)
      if (sel[size_t(i)]) swap(i, i + 1);
  }
  store.doChange();
  refresh();
  for (int32_t i = 0; i < n; ++i) symbolBox->SetSelected(i, sel[size_t(i)]);
  enableRows();
}

void TsymbolUtils::sortRows() {
  TcustomSymbols& store = getCustomSymbols();
  const int32_t n = store.getcount();
  std::vector<std::pair<std::string, int32_t>> keys;
  for (int32_t i = 0; i < n; ++i) {
    TsymbolElements* s = store.getItem(i);
    keys.emplace_back(localeSortKey(s ? s->name : std::string()), i);
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // The definition lines and their code index move together, so a symbol
  // is still found by its code.
  std::vector<TcustomSymbols::Tline> list;
  TStrings codes;
  for (const auto& k : keys) {
    list.push_back(std::move(store.list[size_t(k.second)]));
    codes.push_back(store.names[size_t(k.second)]);
  }
  store.list = std::move(list);
  store.names = std::move(codes);
  store.se = nullptr;
  store.doChange();
  refresh();
}

void TsymbolUtils::drawRow(TlistBox& box, int32_t index, const TRect& r, bool selected) {
  Tcanvas* c = box.Canvas();
  if (!c) return;
  c->Brush.Style = bsSolid;
  c->Brush.Color = selected ? osBlend().FadeColour(15386796, 0xFFFFFF, 40) : TColor(0xFFFFFF);
  c->Pen.Style = psClear;
  c->FillRect(r);
  TsymbolElements* s = nullptr;
  int32_t code = 0;
  if (&box == symbolBox) {
    code = int32_t(box.Objects(index));
    s = getCustomSymbols().find(code);
  } else if (size_t(box.Objects(index)) < syList.size()) {
    s = syList[size_t(box.Objects(index))].get();
    code = s->code;
  }
  const int32_t h = r.bottom - r.top, size = int32_t(std::lround(0.85 * h));
  if (symbols && s)
    symbols->DrawSymbol(*c, r.left + osScreen().gp(30), (r.top + r.bottom) / 2, size,
                        int32_t(std::lround(size / 20.0)), 0, 0, 0.0, s);
  c->Brush.Style = bsClear;
  c->Font.Name = osScreen().fontname();
  c->Font.SetSize(8);
  c->Font.Style = 0;
  c->Font.Color = 0;
  const std::string& name = box.Strings(index);
  if (!name.empty())
    c->TextOut(r.left + osScreen().gp(64), (r.top + r.bottom - c->TextHeight("A")) / 2, name);
  const std::string codeText = std::to_string(code);
  c->Font.Color = 0xC0C0C0;
  c->TextOut(r.right - osScreen().gp(4) - c->TextWidth(codeText), r.bottom - 2 - c->TextHeight("A"),
             codeText);
}

void TsymbolUtils::doResize() {
  if (!symbolBox2) return;
  for (Tcontrol* c :
       std::initializer_list<Tcontrol*>{nameEdit, delBut, upBut, downBut, alphaBut, allBut, saveBut,
                                        importBut, symbolBox, symbolBox2})
    c->SetVisible(false);
  const int32_t bottom = std::max(osScreen().gp(40), Height() - osScreen().gp(4));
  if (foption == 17 || foption == 18) {
    symbolBox->SetBounds(osScreen().gp(8), osScreen().gp(20), osScreen().gp(300),
                         bottom - osScreen().gp(20));
    symbolBox->SetVisible(true);
    symbolBox->readonly = foption == 17;
    if (foption == 17) {
      const int32_t right = importBut->setBounds(osScreen().gp(312), osScreen().gp(20));
      importBut->SetVisible(true);
      symbolBox2->SetBounds(right + osScreen().gp(4), osScreen().gp(20), osScreen().gp(300),
                            bottom - osScreen().gp(20));
      symbolBox2->SetVisible(!fsymbols.empty());
    } else {
      allBut->setBounds(osScreen().gp(312), osScreen().gp(20));
      saveBut->setBounds(osScreen().gp(312), osScreen().gp(44));
      allBut->SetVisible(true);
      saveBut->SetVisible(true);
    }
  } else if (foption == 19) {
    nameEdit->SetBounds(osScreen().gp(68), osScreen().gp(8), osScreen().gp(240), osScreen().gp(20));
    symbolBox->SetBounds(osScreen().gp(8), osScreen().gp(32), osScreen().gp(300),
                         bottom - osScreen().gp(32));
    delBut->setBounds(osScreen().gp(312), osScreen().gp(32));
    upBut->SetBounds(osScreen().gp(312), osScreen().gp(56), osScreen().gp(20), osScreen().gp(20));
    downBut->SetBounds(osScreen().gp(336), osScreen().gp(56), osScreen().gp(20), osScreen().gp(20));
    alphaBut->setBounds(osScreen().gp(312), osScreen().gp(80));
    for (Tcontrol* c :
         std::initializer_list<Tcontrol*>{nameEdit, symbolBox, delBut, upBut, downBut, alphaBut})
      c->SetVisible(true);
  }
  Invalidate();
}

void TsymbolUtils::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
  if (foption == 19) {
    c.Brush.Style = bsClear;
    c.Font.Name = osScreen().fontname();
    c.Font.SetSize(8);
    c.Font.Style = 0;
    c.Font.Color = 0;
    c.TextOut(osScreen().gp(8), osScreen().gp(11), osText().wd("style", "name"));
  }
}

} // namespace korvane
