// The token lists' side menu and page (see r_tokenPanel.h).
#include "page/model/ui/r_tokenPanel.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "page/model/r_tokenMan.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/stdctrls.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

enum : int32_t { tp_export = 1, tp_import = 2, tp_importCustom = 3 };

// Token rows' colours (0x00BBGGRR).
constexpr int32_t tokenPanelGrey220 = 14474460;
constexpr int32_t tokenPanelProjectName = 15386796; // red 172, green 200, blue 234
constexpr int32_t tokenPanelLime = 65280;

// A name=value line split at its first '=', both sides trimmed.
void tokenPanelSplit(const std::string& line, std::string& name, std::string& value) {
  std::string rest = line; // the rest comes back trimmed
  name = osText().Trim(osText().GetnextEx(rest, '='));
  value = rest;
}

// Lines merged by name: a known name's line is replaced where it stands,
// any other appended.
void tokenPanelMerge(TStrings& into, const TStrings& lines) {
  for (const std::string& l : lines) {
    std::string name, value;
    tokenPanelSplit(l, name, value);
    const int32_t at = tokenLine(into, name);
    if (at >= 0)
      into[size_t(at)] = l;
    else
      into.push_back(l);
  }
}

// A procedure of a control on the trace, ended when it goes out of scope.
struct TokenPanelProc {
  TZQcontrol& c;
  TokenPanelProc(TZQcontrol& control, const char* name) : c(control) { c.setproc(name); }
  // Ending the procedure clears the control's error: what it set is kept.
  ~TokenPanelProc() {
    const std::string keep = c.ferr;
    c.setproc("");
    c.ferr = keep;
  }
  TokenPanelProc(const TokenPanelProc&) = delete;
  TokenPanelProc& operator=(const TokenPanelProc&) = delete;
};

int32_t tokenPanelButtonWidth(const std::string& caption) {
  Tbitmap probe(4, 4);
  probe.Canvas().Font.SetSize(osScreen().fontsize());
  return probe.Canvas().TextWidth(caption) + osScreen().gp(20);
}

} // namespace

// ---------------------------------------------------------------------------
// TtokenPanel

TtokenPanel::TtokenPanel(Tcontrol* owner, bool withproject)
    : TZQcontrol(owner), withprojectTokens(withproject) {
  withBackground = true;
  colour = appState().dlgColour;
  sidemenu = new Tsidemenu(this);
  sidemenu->add(osText().wd("utility", "export system tokens"), tp_export);
  sidemenu->add(osText().wd("utility", "import system tokens"), tp_import);
  if (withprojectTokens)
    sidemenu->add(osText().wd("utility", "import custom system tokens"), tp_importCustom);
  sidemenu->onClick = [this](Tcontrol*) {
    const int32_t id = int32_t(sidemenu->id());
    doClick(id);
    sidemenu->clearSel();
  };
  SetBounds(Left(), Top(), Width(), sidemenu->naturalHeight());
}

TtokenPanel::~TtokenPanel() = default;

void TtokenPanel::reenter() {
  if (!withprojectTokens) return;
  TStrings* list = tokenpage ? tokenpage->edited() : nullptr;
  sidemenu->enable(tp_export, list && !list->empty());
  sidemenu->enable(tp_importCustom, tokenman && !tokenman->list.empty());
}

void TtokenPanel::doProjectChanged(void*) {
  if (tokenpage) {
    tokenpage->clearList();
    tokenpage->fill();
  }
  reenter();
}

bool TtokenPanel::exportTo(const std::string& file) {
  const TokenPanelProc proc(*this, "exportTo");
  TStrings* list = tokenpage ? tokenpage->edited() : nullptr;
  if (!list) return seterr(osText().wd("utility", "there are no tokens to export")), false;
  std::string text;
  for (const std::string& l : *list) text += l + "\r\n";
  std::string why;
  if (!platform::saveFileBytes(file, text, why)) {
    seterr(osText().wd("general", "cannot write") + " " + file + ": " + why);
    return false;
  }
  return true;
}

bool TtokenPanel::importFrom(const std::string& file, int32_t& skipped) {
  const TokenPanelProc proc(*this, "importFrom");
  skipped = 0;
  std::string text, why;
  if (!platform::readRegularFile(file, text, why))
    return seterr(osText().wd("general", "cannot read") + " " + file + ": " + why), false;
  const TStrings lines = tokenFileLines(text, skipped);
  TStrings* list = tokenpage ? tokenpage->edited() : nullptr;
  if (!list) return seterr(osText().wd("utility", "there is no token list to import into")), false;
  if (withprojectTokens) {
    tokenPanelMerge(*list, lines);
  } else {
    *list = lines;
    if (tokenman) tokenman->changed = true;
  }
  return true;
}

void TtokenPanel::doClick(int32_t id) {
  const TokenPanelProc proc(*this, "doClick");
  bSet types;
  types.set(file_zqtokens);
  switch (id) {
  case tp_export: {
    Tpick p;
    if (!p.Save(sidemenu, "tokens", types) || p.filename().empty()) break;
    std::string file = p.filename();
    const size_t slash = file.find_last_of('/');
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
      file += ".ZQtokens";
    if (!exportTo(file)) errmsg(err());
    break;
  }
  case tp_import: {
    Tpick p;
    if (!p.Open(sidemenu, "tokens", types) || p.filename().empty()) break;
    int32_t skipped = 0;
    if (!importFrom(p.filename(), skipped)) {
      errmsg(err());
      break;
    }
    if (tokenpage) {
      tokenpage->clearList();
      tokenpage->fill();
    }
    if (skipped > 0)
      yo(osText().wd("utility", "Lines not imported, as they name no token") + ": " +
         std::to_string(skipped));
    break;
  }
  case tp_importCustom: {
    TStrings* list = tokenpage ? tokenpage->edited() : nullptr;
    if (!withprojectTokens || !list || !tokenman) break;
    tokenPanelMerge(*list, tokenman->list);
    tokenpage->clearList();
    tokenpage->fill();
    break;
  }
  default:
    break;
  }
  reenter();
}

void TtokenPanel::Resize() {
  TZQcontrol::Resize();
  if (si) sidemenu->sidebar = si->sidebar;
  sidemenu->SetBounds(0, 0, Width(), sidemenu->naturalHeight());
  if (tokenpage) tokenpage->onchange = [this](TtokenPage*) { reenter(); };
  if (withprojectTokens && sidemenu->count() >= 2) {
    sidemenu->getitem(0)->setCaption(osText().wd("print", "export project tokens"));
    sidemenu->getitem(1)->setCaption(osText().wd("print", "import project tokens"));
  }
  reenter();
}

void TtokenPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TtokenPage

TtokenPage::TtokenPage(Tcontrol* owner, bool withproject)
    : TZQcontrol(owner), withprojectTokens(withproject) {
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(20));
  listBox->hideFocusRect = true;
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  listBox->onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState st) {
    drawRow(index, r, (st & odSelected) != 0);
  };
  keyedit = new TeditPlus(this);
  keyedit->withCharPick = false;
  keyedit->onChange = [this](void*) {
    if (!floading) setkey(keyedit->text());
  };
  valueedit = new TeditPlus(this);
  valueedit->onChange = [this](void*) {
    if (!floading) setvalue(valueedit->text());
  };
  keyedit->setEnabled(false);
  valueedit->setEnabled(false);
  addBut = new Tbutton(this);
  addBut->setCaption(osText().wd("utility", "Add token"));
  addBut->onClick = [this](void*) { doClick(addBut); };
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("utility", "Delete token"));
  delBut->onClick = [this](void*) { doClick(delBut); };
  delBut->SetEnabled(false);
}

TtokenPage::~TtokenPage() = default;

TStrings* TtokenPage::edited() const {
  if (withprojectTokens) return projectList;
  return tokenman ? &tokenman->list : nullptr;
}

bool TtokenPage::editable(int32_t row) const {
  if (row < 0 || size_t(row) >= fkinds.size()) return false;
  const int32_t k = fkinds[size_t(row)];
  return withprojectTokens ? k == 2 : k == 0;
}

void TtokenPage::clearList() {
  listBox->Clear();
  fkinds.clear();
  fkey.clear();
  fvalue.clear();
}

void TtokenPage::fill() {
  if (listBox->Count() > 0 || !tokenman) return;
  // The project's list as the manager shows it: the one this page edits.
  const TStrings* keep = tokenman->projectTokens;
  if (withprojectTokens) tokenman->projectTokens = projectList;
  const TStrings& rows = withprojectTokens ? tokenman->getAll(&fkinds) : tokenman->getSys(&fkinds);
  tokenman->projectTokens = keep;
  for (const std::string& l : rows) listBox->Add(l);
  doClick(listBox);
}

void TtokenPage::setkey(const std::string& text) {
  const int32_t row = listBox->ItemIndex();
  if (!editable(row)) return;
  std::string why;
  if (!tokenNameValid(text, why)) {
    refusal = why;
    Invalidate();
    return;
  }
  if (!refusal.empty()) {
    refusal.clear();
    Invalidate();
  }
  fkey = text;
  setvalue(fvalue);
}

void TtokenPage::setvalue(const std::string& text) {
  const int32_t row = listBox->ItemIndex();
  if (!editable(row)) return;
  fvalue = text;
  const std::string line = fkey + "=" + fvalue;
  listBox->SetString(row, line);
  TStrings* list = edited();
  if (list && size_t(row) < list->size()) {
    (*list)[size_t(row)] = line;
    if (!withprojectTokens && tokenman) tokenman->changed = true;
  }
}

void TtokenPage::addToken() {
  TStrings* list = edited();
  if (!list) return;
  list->push_back("new=");
  if (!withprojectTokens && tokenman) tokenman->changed = true;
  // Editable rows come first, so the new line's index is its row.
  const int32_t row = int32_t(list->size()) - 1;
  listBox->Insert(row, "new=");
  fkinds.insert(fkinds.begin() + row, withprojectTokens ? 2 : 0);
  listBox->SetItemIndex(row);
  doClick(listBox);
  if (onchange) onchange(this);
}

void TtokenPage::deleteToken() {
  const int32_t row = listBox->ItemIndex();
  TStrings* list = edited();
  if (!editable(row) || !list || size_t(row) >= list->size()) return;
  list->erase(list->begin() + row);
  listBox->Delete(row);
  fkinds.erase(fkinds.begin() + row);
  listBox->SetItemIndex(-1);
  doClick(listBox);
  if (tokenman) tokenman->changed = true;
  if (onchange) onchange(this);
}

void TtokenPage::doClick(Tcontrol* sender) {
  const TokenPanelProc proc(*this, "doClick");
  if (sender == addBut) return addToken();
  if (sender == delBut) return deleteToken();
  const int32_t row = listBox->ItemIndex();
  const bool ok = editable(row);
  if (!ok) {
    if (row >= 0) listBox->SetItemIndex(-1);
    fkey.clear();
    fvalue.clear();
  } else {
    tokenPanelSplit(listBox->Strings(row), fkey, fvalue);
  }
  refusal.clear();
  delBut->SetEnabled(ok);
  keyedit->setEnabled(ok);
  valueedit->setEnabled(ok);
  floading = true;
  keyedit->setText(fkey);
  valueedit->setText(fvalue);
  floading = false;
  Invalidate();
}

void TtokenPage::drawRow(int32_t index, const TRect& r, bool selected) {
  Tcanvas* cv = listBox->Canvas();
  if (!cv || index < 0 || index >= listBox->Count()) return;
  Tcanvas& c = *cv;
  const int32_t kind = size_t(index) < fkinds.size() ? fkinds[size_t(index)] : 1;
  std::string name, value;
  tokenPanelSplit(listBox->Strings(index), name, value);
  int32_t text = 0, nameCell = 0xFFFFFF, valueCell = 0xFFFFFF;
  const bool reference = kind == 1 || (withprojectTokens && kind == 0);
  if (kind == 1) {
    text = 0x808080;
    nameCell = 0xC0C0C0;
    valueCell = tokenPanelGrey220;
  } else if (reference) {
    text = 0x808080;
    nameCell = osBlend().FadeColour(0xC0C0C0, tokenPanelLime, 20);
    valueCell = osBlend().FadeColour(tokenPanelGrey220, tokenPanelLime, 20);
  } else if (selected) {
    nameCell = valueCell = osBlend().selColour;
    text = 0xFFFFFF;
  } else if (kind == 2) {
    nameCell = tokenPanelProjectName;
    valueCell = 0xFFFFFF;
  } else {
    nameCell = osBlend().FadeColour(0xFFFFFF, tokenPanelLime, 20);
    valueCell = osBlend().FadeColour(0xFFFFFF, tokenPanelLime, 5);
  }
  // Reference rows of the project page show the live value.
  if (withprojectTokens && reference && tokenman) value = tokenman->getToken(name);
  const int32_t split = r.left + osScreen().gp(150);
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(nameCell);
  c.FillRect(TRect{r.left, r.top, split, r.bottom});
  c.Brush.Color = TColor(valueCell);
  c.FillRect(TRect{split, r.top, r.right, r.bottom});
  c.Brush.Style = bsClear;
  c.Font.Color = TColor(text);
  const std::string left = name + " =";
  const int32_t y = r.top + (r.bottom - r.top - c.TextHeight("Ag")) / 2;
  c.TextOut(split - c.TextWidth(left) - osScreen().gp(2), y, left);
  c.TextOut(split + c.TextWidth(" "), y, value);
  c.Brush.Style = bsSolid;
}

void TtokenPage::Resize() {
  TZQcontrol::Resize();
  const int32_t top = osScreen().gp(60);
  listBox->SetBounds(0, top, osScreen().gp(400), std::max(osScreen().gp(20), Height() - top));
  if (listBox->Count() == 0) fill();
  const int32_t y = top - osScreen().gp(24);
  keyedit->SetBounds(0, y, osScreen().gp(148), osScreen().gp(20));
  valueedit->SetBounds(osScreen().gp(152), y, osScreen().gp(400 - 152), osScreen().gp(20));
  const int32_t w = tokenPanelButtonWidth(delBut->caption());
  addBut->SetBounds(osScreen().gp(404), y, w, osScreen().gp(20));
  delBut->SetBounds(osScreen().gp(404), y + osScreen().gp(24), w, osScreen().gp(20));
}

void TtokenPage::Paint(Tcanvas& canvas) {
  osCanvas().NullFill(canvas, ClientRect());
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Pen.Color = clWhite;
  canvas.Rectangle(
      TRect{-1, -1, delBut->Left() + delBut->Width() + 4, delBut->Top() + delBut->Height() + 4});
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  fontman->CaptionT(canvas, keyedit, osText().wd("utility", " token"));
  fontman->CaptionT(canvas, valueedit, osText().wd("utility", " value"));
  canvas.TextOut(osScreen().gp(4), osScreen().gp(4),
                 osText().wd("print", withprojectTokens ? "project tokens" : "system tokens"));
  if (!refusal.empty()) {
    // Beside the heading, above the value box: the reason the typed name
    // was not taken.
    canvas.Font.Color = TColor(0x0000C0);
    canvas.TextOut(valueedit->Left() + canvas.TextWidth("  "), osScreen().gp(4), refusal);
  }
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
