// The Resources tab's colour library editor (see r_resColours.h): the colour
// file routines, TcolourPage and TcolourPanel.
#include "utilities/tabs/r_resColours.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendTint.h"
#include "graphics/r_colour.h"
#include "graphics/r_colourLib.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

const int32_t colourPreviewBacks[10] = {
    0xFFFFFF, 0xDCFFFF, 0x00FF00, 0x008000, 0xFF0000,
    0xEAC8AC, 0xFD03FE, 0xC8DCFF, 0xFFFF00, 0x000000,
};

namespace {

constexpr const char* resColoursSection = "colours";

bool resColoursBlank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

std::string resColoursTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && resColoursBlank(s[a])) ++a;
  while (b > a && resColoursBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string resColoursKey(const std::string& line) {
  return line.substr(0, line.find('='));
}

// Sorts the section's lines by name, letter case ignored; equal names keep
// their order.
void resColoursSort(TiniLines& lines) {
  TStrings all = lines.strings();
  std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return asciiLower(resColoursKey(a)) < asciiLower(resColoursKey(b));
  });
  lines.assign(all);
}

// The library file is written after every change, so that a crash or the
// next start finds it; a failed write is shown.
void resColoursSave() {
  if (!colourLibrary) return;
  TZQini& ini = colourLibrary->settings();
  if (ini.changed && !ini.save())
    yo(osText().wd("general", "cannot write") + " " + ini.filename() + ": " + ini.err());
}

} // namespace

std::string colourNameError(const std::string& name) {
  if (resColoursTrim(name).empty()) return osText().wd("styles", "A colour needs a name");
  for (char c : name) {
    if (c == '=' || c == '[' || c == ']')
      return osText().wd("styles", "A colour name cannot hold") + " \"" + std::string(1, c) + "\"";
    if (c == '\r' || c == '\n')
      return osText().wd("styles", "A colour name cannot hold a line break");
  }
  return std::string();
}

std::string colourNameMended(const std::string& name) {
  std::string out = resColoursTrim(name);
  for (char& c : out)
    if (c == '=' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 32) c = '-';
  out = resColoursTrim(out);
  return out.empty() ? osText().wd("general", "unnamed") : out;
}

int32_t importColours(TZQini& library, TZQini& source) {
  TiniLines* in = source.getSection(resColoursSection);
  if (!in || in->empty()) return 0;
  TiniLines* lines = library.getOrCreateSection(resColoursSection);
  if (!lines) return 0;
  int32_t read = 0;
  lines->beginUpdate();
  for (int32_t i = 0; i < in->count(); ++i) {
    const std::string& line = (*in)[i];
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = colourNameMended(line.substr(0, eq));
    const std::string text = resColoursTrim(line.substr(eq + 1));
    const std::string key = asciiLower(name);
    int32_t at = -1;
    for (int32_t j = 0; j < lines->count() && at < 0; ++j)
      if (asciiLower(resColoursTrim(resColoursKey((*lines)[j]))) == key) at = j;
    if (at >= 0)
      lines->set(at, name + "=" + text);
    else
      lines->add(name + "=" + text);
    ++read;
  }
  if (read > 0) resColoursSort(*lines);
  lines->endUpdate();
  if (read > 0) library.changed = true;
  return read;
}

int32_t importColourFile(TZQini& library, const std::string& file, std::string& why) {
  TZQini source(file, true);
  if (!source.valid) {
    why = osText().wd("general", "cannot read") + " " + file + ": " + source.err();
    return -1;
  }
  return importColours(library, source);
}

bool exportColourFile(TZQini& library, const std::string& file, std::string& why) {
  if (library.saveAs(file)) return true;
  why = osText().wd("general", "cannot write") + " " + file + ": " + library.err();
  return false;
}

// ---------------------------------------------------------------------------
// TcolourPage

TcolourPage::TcolourPage(Tcontrol* owner) : TZQcontrol(owner) {
  ask = [](const std::string& q) { return confirm(q); };
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(30));
  listBox->hideFocusRect = true;
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  listBox->onDrawItem = [this](TListBox&, int32_t index, const TRect& rect, TOwnerDrawState st) {
    doDrawItem(index, rect, (st & odSelected) != 0);
  };
  nameEdit = new Tedit(this);
  nameEdit->onChange = [this](void*) { doClick(nameEdit); };
  auto button = [this](const std::string& caption) {
    Tbutton* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  addBut = button(osText().wd("styles", "Add"));
  editBut = button(osText().wd("styles", "Edit"));
  delBut = button(osText().wd("styles", "Delete"));
  upBut = button("\xE2\x96\xB2");
  upBut->SetHint(osText().wd("styles", "Move up"));
  upBut->SetShowHint(true);
  downBut = button("\xE2\x96\xBC");
  downBut->SetHint(osText().wd("styles", "Move down"));
  downBut->SetShowHint(true);
  bm = std::make_unique<Tbitmap>(osScreen().gp(400), osScreen().gp(400));
  SetBounds(0, 0, osScreen().gp(900), osScreen().gp(500));
}

TcolourPage::~TcolourPage() = default;

void TcolourPage::reenter() {
  int32_t was = listBox->ItemIndex();
  listBox->Clear();
  if (colourLibrary) {
    for (int32_t i = 0; i < colourLibrary->count(); ++i) listBox->Add(colourLibrary->getname(i));
  }
  if (listBox->Count() > 0) {
    if (was < 0 || was >= listBox->Count()) was = 0;
    listBox->SetItemIndex(was);
  }
  updateButtons(true);
}

void TcolourPage::updateButtons(bool redraw) {
  const int32_t i = listBox->ItemIndex();
  const bool sel = i >= 0 && i < listBox->Count();
  editBut->SetEnabled(sel);
  delBut->SetEnabled(sel);
  upBut->SetEnabled(sel && i > 0);
  downBut->SetEnabled(sel && i < listBox->Count() - 1);
  fsetting = true;
  nameEdit->setText(sel && colourLibrary ? colourLibrary->getname(i) : std::string());
  nameEdit->setValid(true);
  fsetting = false;
  if (redraw) DrawPreview();
}

void TcolourPage::DrawPreview() {
  Tcanvas& c = bm->Canvas();
  c.Brush.Color = clWhite;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect{0, 0, bm->Width(), bm->Height()});
  const int32_t i = listBox->ItemIndex();
  if (colourLibrary && i >= 0 && i < colourLibrary->count()) {
    const int32_t x0 = osScreen().gp(40);
    const int32_t w = (bm->Width() - x0) / 10;
    for (int32_t k = 0; k < 10; ++k) {
      c.Brush.Color = TColor(colourPreviewBacks[k]);
      c.FillRect(TRect{x0 + k * w, 0, x0 + (k + 1) * w, bm->Height()});
    }
    const int32_t h = bm->Height() / 10;
    const int32_t col = colourLibrary->colourI(i);
    Tblend* blend = os.blend();
    c.Font.Color = clBlack;
    c.Brush.Style = bsClear;
    for (int32_t n = 0; n < 10; ++n) {
      const std::string label = std::to_string(100 - 10 * n) + "%";
      c.TextOut(x0 - osScreen().gp(8) - c.TextWidth(label), n * h + (h - c.TextHeight(label)) / 2,
                label);
      if (blend) Tint(*blend, c, TRect{x0, n * h, bm->Width(), (n + 1) * h}, col, 100 - 10 * n);
    }
    c.Brush.Style = bsSolid;
  }
  Invalidate();
}

void TcolourPage::doDrawItem(int32_t index, const TRect& rect, bool selected) {
  Tcanvas* c = listBox->Canvas();
  if (!c || !colourLibrary || index < 0 || index >= colourLibrary->count()) return;
  c->Brush.Style = bsSolid;
  c->Brush.Color = TColor(selected ? osBlend().selColour : 0xFFFFFF);
  c->FillRect(rect);
  TRect sw{rect.left + 1, rect.top + 1, rect.left + osScreen().gp(40), rect.bottom - 1};
  c->Brush.Color = TColor(colourLibrary->colourI(index));
  c->FillRect(sw);
  if (selected) selbox = sw;
  const std::string name = colourLibrary->getname(index);
  c->Brush.Style = bsClear;
  c->Font.Color = TColor(selected ? 0xFFFFFF : 0);
  c->TextOut(sw.right + osScreen().gp(4), rect.top + (rect.height() - c->TextHeight(name)) / 2,
             name);
  c->Brush.Style = bsSolid;
}

void TcolourPage::moveSelected(int32_t by) {
  const int32_t i = listBox->ItemIndex(), j = i + by;
  if (!colourLibrary || i < 0 || j < 0 || j >= colourLibrary->count()) return;
  TiniLines& lines = colourLibrary->colours();
  const std::string a = lines[i], b = lines[j];
  lines.set(i, b);
  lines.set(j, a);
  colourLibrary->settings().changed = true;
  listBox->SetString(i, colourLibrary->getname(i));
  listBox->SetString(j, colourLibrary->getname(j));
  listBox->SetItemIndex(j);
  resColoursSave();
  updateButtons(false);
}

void TcolourPage::doClick(void* sender) {
  if (!colourLibrary) return;
  // Each click is an operation of its own: a question asked again on a
  // later click is shown again.
  TmessageOperation operation;
  const int32_t i = listBox->ItemIndex();
  if (sender == listBox) {
    updateButtons(true);
  } else if (sender == addBut) {
    listBox->SetItemIndex(-1);
    listBox->Invalidate();
    updateButtons(true);
    const HWND self = Handle();
    bool chose = false;
    int32_t colourChosen = 0, intensity = 100;
    {
      TcolourPick pick(nullptr);
      cp = &pick;
      pick.setstr("yellow:25");
      pick.rightalign = true;
      pick.onChange = [this](void* s) { doChange(s); };
      chose = pick.execute(editBut);
      colourChosen = pick.colour();
      intensity = pick.intensity();
      cp = nullptr;
    }
    if (Tcontrol::FromHandle(self) != this) return;
    if (chose && colourChosen >= 0) {
      const int32_t at =
          colourLibrary->add(osText().wd("general", "unnamed"), colourChosen, intensity);
      listBox->Add(colourLibrary->getname(at));
      listBox->SetItemIndex(at);
      resColoursSave();
    }
    updateButtons(true);
  } else if (sender == editBut) {
    if (i < 0 || i >= colourLibrary->count()) return;
    const Trgbp was = colourLibrary->getcolour(i);
    const HWND self = Handle();
    bool chose = false;
    Trgbp now = was;
    {
      TcolourPick pick(nullptr);
      cp = &pick;
      pick.setrgbp(was);
      pick.rightalign = true;
      pick.onChange = [this](void* s) { doChange(s); };
      chose = pick.execute(editBut);
      if (chose && pick.colour() >= 0) now = pick.getRGBP();
      cp = nullptr;
    }
    if (Tcontrol::FromHandle(self) != this) return;
    if (chose && i < colourLibrary->count()) {
      colourLibrary->setcolour(i, now);
      listBox->Invalidate();
      resColoursSave();
    }
    DrawPreview();
  } else if (sender == delBut) {
    if (i < 0 || i >= colourLibrary->count()) return;
    const std::string name = colourLibrary->getname(i);
    if (ask && !ask(osText().wd("styles", "Delete the colour") + " \"" + name + "\"?")) return;
    listBox->SetItemIndex(-1);
    colourLibrary->deleteColour(i);
    listBox->Delete(i);
    resColoursSave();
    updateButtons(true);
  } else if (sender == nameEdit) {
    if (fsetting || i < 0 || i >= colourLibrary->count()) return;
    const std::string t = nameEdit->text();
    const bool ok = colourNameError(t).empty();
    nameEdit->setValid(ok);
    if (!ok) return;
    const std::string name = resColoursTrim(t);
    if (name == colourLibrary->getname(i)) return;
    colourLibrary->setname(i, name);
    listBox->SetString(i, name);
    resColoursSave();
  } else if (sender == upBut) {
    moveSelected(-1);
  } else if (sender == downBut) {
    moveSelected(1);
  }
}

void TcolourPage::doChange(void* sender) {
  auto* pick = static_cast<TcolourPick*>(sender);
  const int32_t i = listBox->ItemIndex();
  if (!pick || !colourLibrary || i < 0 || i >= colourLibrary->count() || pick->colour() < 0) return;
  const Trgbp was = colourLibrary->getcolour(i);
  const bool changed = colourLibrary->settings().changed;
  colourLibrary->setcolour(i, pick->getRGBP());
  listBox->Invalidate();
  listBox->Update();
  DrawPreview();
  Update();
  colourLibrary->setcolour(i, was);
  colourLibrary->settings().changed = changed;
}

void TcolourPage::Resize() {
  TZQcontrol::Resize();
  const int32_t lw = osScreen().gp(400);
  listBox->SetBounds(osScreen().gp(4), osScreen().gp(28), lw,
                     std::max(1, Height() - osScreen().gp(32)));
  nameEdit->SetBounds(osScreen().gp(74), osScreen().gp(4),
                      std::max(1, listBox->Left() + lw - osScreen().gp(74)), osScreen().gp(20));
  const int32_t bx = listBox->Left() + lw + osScreen().gp(4), bw = osScreen().gp(80);
  const int32_t top = listBox->Top();
  addBut->SetBounds(bx, top, bw, osScreen().gp(20));
  editBut->SetBounds(bx, top + osScreen().gp(22), bw, osScreen().gp(20));
  delBut->SetBounds(bx, top + osScreen().gp(44), bw, osScreen().gp(20));
  upBut->SetBounds(bx, top + osScreen().gp(66), bw / 2, osScreen().gp(20));
  downBut->SetBounds(bx + bw / 2, top + osScreen().gp(66), bw - bw / 2, osScreen().gp(20));
  const int32_t px = bx + bw + osScreen().gp(20);
  previewBox = TRect{px, top, px + bm->Width(), top + bm->Height()};
}

void TcolourPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  const std::string cap = osText().wd("general", "name");
  canvas.TextOut(nameEdit->Left() - osScreen().gp(6) - canvas.TextWidth(cap),
                 nameEdit->Top() + osScreen().gp(3), cap);
  if (listBox->ItemIndex() >= 0) {
    canvas.TextOut(
        previewBox.left, previewBox.top - osScreen().gp(12) - canvas.TextHeight("A"),
        osText().wd("styles", "Range of opacity for selected colour over different backgrounds"));
    canvas.Draw(previewBox.left, previewBox.top, *bm);
  }
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// TcolourPanel

TcolourPanel::TcolourPanel(Tcontrol* owner) : Tsidemenu(owner) {
  add(osText().wd("utility", "Manage colours"), 1);
  add(osText().wd("utility", "Import colours"), 2);
  add(osText().wd("utility", "Export colours"), 3);
  askFile = [this](bool save, std::string& file) {
    Tpick p;
    bSet types;
    types.set(file_colours);
    const bool ok = save ? p.Save(screenx(), screeny(), "colours", types)
                         : p.Open(screenx(), screeny(), "colours", types);
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    const size_t slash = file.find_last_of('/');
    if (save && file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
      file += ".colours";
    return true;
  };
  onClick = [this](Tcontrol*) { doChoice(); };
  SetBounds(0, 0, osScreen().gp(200), naturalHeight());
}

void TcolourPanel::doChoice() {
  TmessageOperation operation;
  const int32_t row = int32_t(topId() ? topId() : id());
  if (colourpage) colourpage->Hide();
  clearSel();
  highlight(row);
  std::string file, why;
  if (row == 1) {
    if (colourpage) {
      colourpage->Show();
      colourpage->BringToFront();
      colourpage->reenter();
    }
    return;
  }
  if (row == 2 && colourLibrary && askFile && askFile(false, file)) {
    if (importColourFile(colourLibrary->settings(), file, why) < 0)
      yo(why);
    else
      resColoursSave();
  } else if (row == 3 && colourLibrary && askFile && askFile(true, file)) {
    if (!exportColourFile(colourLibrary->settings(), file, why)) yo(why);
  }
  highlight(0);
}

} // namespace korvane
