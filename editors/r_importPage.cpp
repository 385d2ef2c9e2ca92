#include "editors/r_importPage.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit_filebtn.h"
#include "platform/core/text_case.h"

namespace korvane {

std::unique_ptr<TmicroStyle> openImportSet(const std::string& filename) {
  // Made on no file and loaded afterwards: an engine with no file name of
  // its own never writes one back.
  auto set = std::make_unique<TmicroStyle>("");
  set->readOnly = true;
  TmicroLibrary& lib = set->library();
  if (!filename.empty() && !lib.loadfromfile(filename))
    set->loadFailed = true; // the set then holds what a failed load left
  lib.changed = false;
  lib.symbolsOption = symbols_internal;
  if (set->fsymbols) set->fsymbols->StyleSetSymbols = lib.getSSS();
  for (int32_t i = 0; i < lib.getcount(); ++i) lib.getItem(i)->ms = set.get();
  return set;
}

void importRows(TmicroStyle& set, int32_t type, const TmicroSearch* search,
                std::vector<TmicroLibraryItem*>& rows) {
  rows.clear();
  const TmicroLibrary& lib = set.library();
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    TmicroLibraryItem* s = lib.getItem(i);
    if (s->obtype != type || s->isDefault()) continue;
    if (search != nullptr && !search->valid(*s)) continue;
    rows.push_back(s);
  }
}

// ---------------------------------------------------------------------------

TimportList::TimportList(Tcontrol* owner) : TlistBox(owner) {}

void TimportList::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  fdown = button == TMouseButton::mbLeft;
  fdragging = false;
  fpressX = x;
  fpressY = y;
  fkeepRow = -1;
  const int32_t row = ItemAtPos({x, y});
  // A plain press on a picked row keeps the pick: it may start a drag.
  if (fdown && row >= 0 && Selected(row) && (shift & (ssCtrl | ssShift)) == 0 && SelCount() > 1) {
    std::vector<int32_t> picked;
    for (int32_t i = 0; i < Count(); ++i)
      if (Selected(i)) picked.push_back(i);
    TlistBox::MouseDown(button, shift, x, y);
    for (int32_t i : picked) SetSelected(i, true);
    fkeepRow = row;
    return;
  }
  TlistBox::MouseDown(button, shift, x, y);
}

void TimportList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TlistBox::MouseMove(shift, x, y);
  if (!fdown || (shift & ssLeft) == 0 || SelCount() == 0) return;
  if (!fdragging && std::abs(x - fpressX) + std::abs(y - fpressY) > osScreen().gp(6))
    fdragging = true;
  if (fdragging) SetCursor(SelCount() > 1 ? crMultiDrag : crDrag);
}

void TimportList::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  const bool drop = fdown && fdragging && button == TMouseButton::mbLeft;
  const int32_t keep = fkeepRow;
  fdown = fdragging = false;
  fkeepRow = -1;
  SetCursor(crDefault);
  TlistBox::MouseUp(button, shift, x, y);
  if (drop) {
    if (onDrop) onDrop(ClientToScreen({x, y}));
    return;
  }
  // A press on a picked row that did not drag picks that row alone.
  if (keep >= 0 && keep < Count()) {
    ClearSelection();
    SetItemIndex(keep);
    if (onSelChange) onSelChange(*this);
  }
}

// ---------------------------------------------------------------------------

TimportPage::TimportPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto route = [this](void* sender) { doClick(sender); };
  listBox = new TimportList(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(40));
  listBox->SetMultiSelect(true);
  listBox->SetExtendedSelect(true);
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawRow(i, r, st);
  };
  searchBox = new TmicroSearch(this);
  searchBox->onchange = route;
  bSet types;
  types.set(file_geo);
  types.set(file_styles);
  importBut = new r_edit::TopenFileButton(this, "day2day", file_styles, types);
  importBut->setCaption(osText().wd("styles", "Choose style set to import from"));
  importBut->withclear = true;
  importBut->onResult = route;
  withBox = new TcheckBox(this);
  withBox->setcaption(osText().wd("general", "filter"));
  withBox->setColour(appState().dlgColour);
  withBox->onClick = route;
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

TimportPage::~TimportPage() {
  // The rows point into the opened set: they go first.
  listBox->Clear();
}

TmicroLibraryItem* TimportPage::row(int32_t i) const {
  return reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i));
}

void TimportPage::open(const std::string& filename) {
  listBox->Clear();
  ms.reset();
  ms = openImportSet(filename);
  fname = filename;
  FillList(fobtype);
  Invalidate();
}

void TimportPage::FillList(int32_t type) {
  fobtype = type;
  if (!ms) return;
  listBox->SetItemHeight(osScreen().gp(type == o_point ? 60 : 40));
  listBox->Clear();
  std::vector<TmicroLibraryItem*> rows;
  // The search narrows the rows whether or not its switch is shown.
  importRows(*ms, type, searchBox, rows);
  for (TmicroLibraryItem* s : rows) listBox->Add(s->name, reinterpret_cast<intptr_t>(s));
  Invalidate();
}

void TimportPage::doClick(void* sender) {
  if (sender == importBut) {
    open(importBut->filename());
  } else if (sender == withBox) {
    doResize();
  } else if (sender == searchBox) {
    FillList(fobtype);
  }
}

void TimportPage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  importBut->SetBounds(osScreen().gp(4), osScreen().gp(4), importBut->Width(), osScreen().gp(20));
  const int32_t wx = importBut->Left() + importBut->Width() + osScreen().gp(8);
  withBox->SetBounds(wx, osScreen().gp(6), std::max(int32_t(20), W - wx), osScreen().gp(16));
  int32_t top = osScreen().gp(44);
  searchBox->SetVisible(withBox->checked());
  if (withBox->checked()) {
    searchBox->SetBounds(0, top, W, osScreen().gp(113));
    top += osScreen().gp(117);
  }
  listBox->SetBounds(0, top, W, std::max(int32_t(20), H - top));
}

void TimportPage::drawRow(int32_t index, const TRect& rect, uint32_t state) {
  Tcanvas* cv = listBox->Canvas();
  TmicroLibraryItem* s = row(index);
  if (cv == nullptr || s == nullptr || !ms) return;
  drawStyleListRow(*cv, rect, *s, *ms, (state & odSelected) != 0, osScreen().gp(4));
}

void TimportPage::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(TRect{0, 0, W, listBox->Top()});
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  if (ms && !fname.empty()) {
    const char* kind = fobtype == o_point     ? "points in"
                       : fobtype == o_line    ? "lines in"
                       : fobtype == o_polyGon ? "polygons in"
                                              : "text object in";
    const std::string prefix = osText().wd("styles", kind) + " ";
    const int32_t room =
        W - osScreen().gp(8) - canvas.TextWidth(prefix) - (withDragHint ? osScreen().gp(60) : 0);
    std::string shown = fname;
    while (shown.size() > 4 && canvas.TextWidth(shown) > room) shown = "..." + shown.substr(4);
    canvas.Font.Color = TColor(0xFF0000);
    canvas.TextOut(osScreen().gp(4), osScreen().gp(26), prefix + shown);
  }
  if (withDragHint) {
    // An aqua arrow pointing left at the style list, "DRAG" in it.
    const int32_t w = osScreen().gp(48), h = osScreen().gp(16);
    const int32_t x = W - w - osScreen().gp(6), y = osScreen().gp(26);
    const TPoint arrow[] = {{x, y + h / 2},     {x + h / 2, y},         {x + h / 2, y + h / 4},
                            {x + w, y + h / 4}, {x + w, y + 3 * h / 4}, {x + h / 2, y + 3 * h / 4},
                            {x + h / 2, y + h}};
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(0xFFFF00);
    canvas.Pen.Color = TColor(0xFFFF00);
    canvas.Polygon(arrow, 7);
    canvas.Brush.Style = bsClear;
    canvas.Font.SetSize(8);
    canvas.Font.Color = TColor(0xFF0000);
    std::string drag = osText().wd("general", "Drag");
    asciiUpperInPlace(drag);
    canvas.TextOut(x + (w - canvas.TextWidth(drag)) / 2 + h / 4,
                   y + (h - canvas.TextHeight(drag)) / 2, drag);
  }
}

} // namespace korvane
