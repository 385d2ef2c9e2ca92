// The symbol management menu: its rows, the symbol list utility by option,
// and the symbol editor it places and frees.
#include "utilities/tabs/r_symbolPanel.h"

#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "selection/ui/r_symbolUtils.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

TsymbolPanel::TsymbolPanel(Tcontrol* owner, TmicroStyle* engine) : Tsidemenu(owner), ms(engine) {
  const std::string arrow = "->  ";
  Tsidemenuitem* imp = add(osText().wd("utility", "Import a symbol"), 14);
  imp->menu->add(arrow + osText().wd("utility", "from a DRA file of lines and/or polygons"), 15);
  imp->menu->add(arrow + osText().wd("utility", "from a character in a font"), 16);
  imp->menu->add(arrow + osText().wd("utility", "from an existing symbol"), 99);
  add(osText().wd("utility", "Create symbol"), 13);
  add(osText().wd("utility", "Edit symbol"), 12);
  add(osText().wd("utility", "Change symbol set"), 20);
  add(osText().wd("utility", "Import symbols"), 17);
  add(osText().wd("utility", "Export symbols"), 18);
  add(osText().wd("utility", "Manage symbols"), 19);
  SetBounds(0, 0, Width(), naturalHeight());
  onClick = [this](Tcontrol* sender) { doClick(sender); };
  onPickFile = [this](int32_t fileType, std::string& file) {
    Tpick p;
    if (!p.Open(screenx(), screeny(), fileType) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  onPickChar = [this](std::string& font, char32_t& ch, bool& bold, bool& italic) {
    TPopFontChar pop(screenx(), screeny());
    if (!pop.execute()) return false;
    font = pop.fp ? pop.fp->fontname() : font;
    ch = char32_t(pop.ch);
    bold = pop.boldBox && pop.boldBox->checked();
    italic = pop.italicBox && pop.italicBox->checked();
    return true;
  };
  // "Pick symbol" beside the "Edit symbol" row, each row with its drawing.
  onPickCustom = [this](int32_t& code) {
    TpickSymbol2 pick(&getCustomSymbols());
    if (!pick.execute(find(12))) return false;
    code = pick.resultID();
    return true;
  };
  onPickExisting = [this]() -> TsymbolElements* {
    TpickSymbol pick(screenx(), screeny(), ms ? ms->fsymbols.get() : nullptr);
    return pick.execute() ? pick.result() : nullptr;
  };
}

TsymbolPanel::~TsymbolPanel() {
  dropFreedEditor();
}

void TsymbolPanel::dropFreedEditor() {
  if (symbolEdit && Tcontrol::FromHandle(editHandle) != symbolEdit.get())
    (void)symbolEdit.release();
}

void TsymbolPanel::reenter() {
  const bool any = getCustomSymbols().getcount() > 0;
  enable(12, any);
  enable(18, any);
  enable(19, any);
}

void TsymbolPanel::hidePage() {
  if (symbolPage) symbolPage->Hide();
}

void TsymbolPanel::doClick(Tcontrol*) {
  run(topId(), id());
}

void TsymbolPanel::fromUtility(int32_t option) {
  TcustomSymbols& store = getCustomSymbols();
  const int32_t before = store.getcount();
  symbolPage->setOption(14);
  symbolPage->setOption(option);
  const bool made = symbolPage->execute();
  hidePage();
  if (made && store.getcount() > before) {
    sy = store.getItem(store.getcount() - 1);
    docustom(sy);
  }
}

void TsymbolPanel::run(int64_t top, int64_t id) {
  setproc("run");
  clearSel();
  highlight(top);
  if (si) si->setStatus("");
  symbolEdit.reset();
  hidePage();
  dropFreedEditor();
  TcustomSymbols& store = getCustomSymbols();
  std::string file;
  switch (top) {
  case 12: {
    int32_t code = 0;
    if (!onPickCustom || !onPickCustom(code)) {
      clearSel();
      return;
    }
    sy = ms && ms->fsymbols ? ms->fsymbols->getSymbol(code) : store.find(code);
    if (!sy) sy = store.find(code);
    docustom(sy);
    return;
  }
  case 13:
    sy = store.new_();
    docustom(sy);
    return;
  case 14:
    if (!symbolPage) return;
    if (id == 15) {
      if (!onPickFile || !onPickFile(file_dra, file)) return;
      symbolPage->setDra(file);
      fromUtility(15);
    } else if (id == 16) {
      std::string font = symbolPage->fontname;
      char32_t ch = symbolPage->ch;
      bool bold = false, italic = false;
      if (!onPickChar || !onPickChar(font, ch, bold, italic)) return;
      symbolPage->fontname = font;
      symbolPage->ch = ch;
      symbolPage->bold = bold;
      symbolPage->italic = italic;
      fromUtility(16);
    } else if (id == 99) {
      TsymbolElements* chosen = onPickExisting ? onPickExisting() : nullptr;
      if (!chosen) return;
      // A new custom symbol copied from the chosen one, which keeps its name.
      TsymbolElements* copy = store.new_();
      const int32_t code = copy->code;
      copy->assign(*chosen);
      copy->code = code;
      copy->name = osText().wd("general", "copy of") + " " + chosen->name;
      store.update(copy);
      sy = copy;
      docustom(sy);
    }
    return;
  case 17:
    if (!symbolPage || !onPickFile || !onPickFile(file_symbols, file)) return;
    if (si) si->setStatus(file);
    symbolPage->setOption(17);
    symbolPage->setsymbols(file);
    symbolPage->Show();
    return;
  case 18:
  case 19:
    if (!symbolPage) return;
    symbolPage->setOption(int32_t(top));
    symbolPage->Show();
    return;
  case 20:
    if (!onPickFile || !onPickFile(file_symbols, file)) return;
    store.loadFromTextFile(file);
    if (symbolPage) symbolPage->refresh();
    reenter();
    return;
  default:
    return;
  }
}

void TsymbolPanel::docustom(TsymbolElements* symbol) {
  dropFreedEditor();
  const bool existed = symbolEdit != nullptr;
  if (!symbolEdit) {
    symbolEdit = std::make_unique<TsymbolEditor>(this);
    editHandle = symbolEdit->Handle();
    symbolEdit->onChange = [this](void*) { doCustomChange(); };
    symbolEdit->onClose = [this](void*) { doCustomClose(); };
  }
  if (existed && symbolEdit->visible()) {
    symbolEdit->setvis(false);
    return;
  }
  symbolEdit->ms = ms;
  Tcontrol* parent = editorParent ? editorParent : Parent();
  if (parent) symbolEdit->SetParent(parent);
  TPoint p{screenx(), screeny()};
  if (parent) p = parent->ScreenToClient(p);
  symbolEdit->SetBounds(p.x, p.y, osScreen().gp(450), osScreen().gp(450));
  symbolEdit->doresize();
  symbolEdit->setvis(true);
  symbolEdit->setelements(symbol);
  log("symbol editor on " + (symbol ? symbol->name : std::string("none")));
}

void TsymbolPanel::doCustomChange() {
  if (symbolEdit && symbolEdit->elements()) getCustomSymbols().update(symbolEdit->elements());
}

void TsymbolPanel::doCustomClose() {
  clearSel();
  symbolEdit.reset();
}

} // namespace korvane
