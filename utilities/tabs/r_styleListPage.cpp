#include "utilities/tabs/r_styleListPage.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_importPage.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_log.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

namespace {

constexpr int32_t styleListPageTypes[] = {o_polyGon, o_line, o_point, 20};

TmicroLibraryItem* styleListPageItem(const TlistBox* box, int32_t i) {
  return box && i >= 0 && i < box->Count() ? reinterpret_cast<TmicroLibraryItem*>(box->Objects(i))
                                           : nullptr;
}

// The notes of a style as lines: "|" breaks a line, and words wrap within
// `width` pixels of the canvas's font.
std::vector<std::string> styleListPageNoteLines(Tcanvas& cv, const std::string& notes,
                                                int32_t width) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= notes.size()) {
    const size_t bar = notes.find('|', start);
    const std::string part =
        notes.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    std::string line;
    size_t at = 0;
    while (at < part.size()) {
      size_t end = part.find(' ', at);
      if (end == std::string::npos) end = part.size();
      const std::string word = part.substr(at, end - at);
      const std::string tried = line.empty() ? word : line + " " + word;
      if (!line.empty() && cv.TextWidth(tried) > width) {
        out.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      at = end + 1;
    }
    out.push_back(line);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

} // namespace

TstyleListPage::TstyleListPage(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), ms(engine), cutMa(std::make_unique<TmicroArray>()) {
  auto route = [this](void* sender) { doClick(sender); };
  tabs = new Ttabs(this);
  tabs->setSupress(true);
  tabs->add(osText().wd("general", "polygon"), o_polyGon);
  tabs->add(osText().wd("general", "line"), o_line);
  tabs->add(osText().wd("general", "point"), o_point);
  tabs->add(osText().wd("general", "text"), 20);
  tabs->setSupress(false);
  tabs->onTab = route;
  listBox = new TimportList(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(42));
  listBox->SetMultiSelect(true);
  listBox->SetExtendedSelect(true);
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawRow(listBox, ms, i, r, st);
  };
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  auto button = [this, &route](const char* caption, int32_t option = but_normal) {
    auto* b = new Tbutton(this);
    b->option = option;
    b->setCaption(option == but_normal ? osText().wd("styles", caption) : std::string());
    b->onClick = route;
    return b;
  };
  addbut = button("Add style");
  delBut = button("Delete");
  upBut = button("", but_up);
  upBut->SetHint(osText().wd("styles", "Move style up"));
  upBut->SetShowHint(true);
  downBut = button("", but_down);
  downBut->SetHint(osText().wd("styles", "Move style down"));
  downBut->SetShowHint(true);
  cutBut = button("Cut");
  copyBut = button("Copy");
  pasteBut = button("Paste");
  bSet types;
  types.set(file_styles);
  importBut = new r_edit::TopenFileButton(this, "day2day", file_styles, types);
  importBut->setCaption(osText().wd("styles", "Import or export styles"));
  importBut->onPreClick = [this](void*) {
    // "Clear" is offered while a second set is loaded.
    importBut->withclear = fImport != nullptr;
  };
  importBut->onResult = route;
  onResize = [this](Tcontrol&) { doResize(); };
  tabs->setid(o_polyGon);
  doResize();
}

TstyleListPage::~TstyleListPage() {
  // The rows point into the sets: they go first.
  listBox->Clear();
  if (importListBox) importListBox->Clear();
  releaseImport();
  clearHeld();
}

void TstyleListPage::releaseImport() {
  if (!fImport) return;
  TmicroLibrary& lib = fImport->library();
  if (lib.changed && !fImport->loadFailed && !lib.savetofile(importName))
    log("style list: cannot write " + importName + ": " + lib.err());
  fImport.reset();
}

TmicroLibraryItem* TstyleListPage::row(int32_t index) const {
  return styleListPageItem(listBox, index);
}

TmicroLibraryItem* TstyleListPage::importRow(int32_t index) const {
  return styleListPageItem(importListBox, index);
}

void TstyleListPage::clearHeld() {
  cutMa->clear();
  heldStyles.clear();
}

int32_t TstyleListPage::firstSelected() const {
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (listBox->Selected(i)) return i;
  return -1;
}

void TstyleListPage::fillList(int32_t type) {
  obType = type;
  listBox->SetItemHeight(osScreen().gp(type == o_point ? 60 : 40));
  listBox->Clear();
  if (!ms) return;
  const TmicroLibrary& lib = ms->library();
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    TmicroLibraryItem* s = lib.getItem(i);
    if (s->obtype == type && !s->isDefault()) listBox->Add(s->name, reinterpret_cast<intptr_t>(s));
  }
  listBox->Invalidate();
}

void TstyleListPage::refreshImport() {
  if (!importListBox) return;
  importListBox->Clear();
  if (!fImport) return;
  const TmicroLibrary& lib = fImport->library();
  for (int32_t type : styleListPageTypes)
    for (int32_t i = 0; i < lib.getcount(); ++i) {
      TmicroLibraryItem* s = lib.getItem(i);
      if (s->obtype == type && !s->isDefault())
        importListBox->Add(s->name, reinterpret_cast<intptr_t>(s));
    }
  importListBox->Invalidate();
}

void TstyleListPage::UpdateButtons() {
  const int32_t n = listBox->SelCount(), first = firstSelected(), count = listBox->Count();
  delBut->setEnabled(n > 0);
  copyBut->setEnabled(n > 0);
  cutBut->setEnabled(n > 0);
  upBut->setEnabled(n == 1 && first > 0);
  downBut->setEnabled(n == 1 && first >= 0 && first < count - 1);
  pasteBut->setEnabled(cutMa->getcount() > 0 && cutMa->getItem(0)->obtype == obType);
}

TsymbolEditor* TstyleListPage::geteditor() {
  if (!feditor) {
    feditor = new TsymbolEditor(this);
    feditor->SetBounds(listBox->Left() + listBox->Width(), listBox->Top(),
                       std::max(int32_t(1), ClientWidth() - listBox->Left() - listBox->Width()),
                       listBox->Height());
  }
  return feditor;
}

void TstyleListPage::selectTab(int32_t type) {
  fillList(type);
  if (tabs->getid() != type) {
    tabs->setSupress(true);
    tabs->setid(type);
    tabs->setSupress(false);
  }
  if (listBox->Count() == 0) {
    if (onSelected) onSelected(nullptr);
  } else {
    listBox->SetItemIndex(0);
    if (onSelected) onSelected(row(0));
  }
  UpdateButtons();
}

void TstyleListPage::loadImport(const std::string& filename) {
  if (importListBox) importListBox->Clear();
  releaseImport();
  importName.clear();
  if (filename.empty()) {
    delete importListBox;
    importListBox = nullptr;
    doResize();
    Invalidate();
    return;
  }
  // Read as the import page reads a set; what is dropped on it is written
  // back by this page when it lets the set go.
  fImport = openImportSet(filename);
  importName = filename;
  if (!importListBox) {
    importListBox = new TimportList(this);
    importListBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    importListBox->SetItemHeight(osScreen().gp(42));
    importListBox->SetMultiSelect(true);
    importListBox->SetExtendedSelect(true);
    importListBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
      drawRow(importListBox, fImport.get(), i, r, st);
    };
    importListBox->onSelChange = [this](TListBox&) { doClick(importListBox); };
    importListBox->onDrop = [this](TPoint screen) { return dropOn(importListBox, screen); };
    listBox->onDrop = [this](TPoint screen) { return dropOn(listBox, screen); };
  }
  refreshImport();
  doResize();
  Invalidate();
}

TmicroLibraryItem* TstyleListPage::copyRows(TimportList* from, TmicroStyle& into, int32_t& copied) {
  copied = 0;
  TmicroLibrary& lib = into.library();
  TmicroLibraryItem* last = nullptr;
  for (int32_t i = 0; i < from->Count(); ++i) {
    if (!from->Selected(i)) continue;
    const TmicroLibraryItem* src = styleListPageItem(from, i);
    if (!src) continue;
    TmicroLibraryItem* s = lib.getItem(lib.add(src->obtype));
    s->assign(*src);
    s->ms = &into;
    last = s;
    ++copied;
  }
  if (copied > 0) lib.changed = true;
  return last;
}

// A drag from one list ends over the other: the dragged rows are copied
// there. A drop anywhere else is not taken.
bool TstyleListPage::dropOn(TimportList* from, TPoint screen) {
  TimportList* target = from == listBox ? importListBox : listBox;
  if (!target || !ms || !fImport) return false;
  const TPoint p = target->ScreenToClient(screen);
  if (p.x < 0 || p.y < 0 || p.x >= target->Width() || p.y >= target->Height()) return false;
  int32_t copied = 0;
  if (from == listBox) {
    copyRows(listBox, *fImport, copied);
    refreshImport();
    return copied > 0;
  }
  TmicroLibraryItem* last = copyRows(importListBox, *ms, copied);
  if (copied == 0) return false;
  selectTab(copied == 1 && last->obtype != obType ? last->obtype : obType);
  return true;
}

void TstyleListPage::doClick(void* sender) {
  if (auto* t = static_cast<Ttab*>(sender); t != nullptr && tabs->indexOf(t) >= 0) {
    selectTab(t->id);
    return;
  }
  if (sender == listBox) {
    const int32_t i = listBox->ItemIndex();
    if (onSelected) onSelected(i >= 0 ? row(i) : nullptr);
    UpdateButtons();
    return;
  }
  if (sender == importListBox) return;
  if (sender == importBut) {
    loadImport(importBut->filename());
    return;
  }
  if (!ms) return;
  TmicroLibrary& lib = ms->library();
  if (sender == addbut) {
    TmicroLibraryItem* s = lib.getItem(lib.add(obType));
    s->ms = ms;
    s->name = osText().wd("general", "unnamed");
    fillList(obType);
    for (int32_t i = 0; i < listBox->Count(); ++i)
      if (row(i) == s) listBox->SetItemIndex(i);
    if (onSelected) onSelected(s);
  } else if (sender == upBut || sender == downBut) {
    const int32_t first = firstSelected();
    const int32_t other = sender == upBut ? first - 1 : first + 1;
    if (listBox->SelCount() != 1 || other < 0 || other >= listBox->Count()) return;
    TmicroLibraryItem* s = row(first);
    lib.exchange(s, row(other));
    fillList(obType);
    listBox->SetItemIndex(other);
  } else if (sender == delBut || sender == cutBut) {
    std::vector<TmicroLibraryItem*> doomed;
    for (int32_t i = 0; i < listBox->Count(); ++i)
      if (listBox->Selected(i)) doomed.push_back(row(i));
    if (doomed.empty()) return;
    if (sender == cutBut) {
      clearHeld();
      isCopy = false;
    }
    listBox->Clear(); // the rows go before their styles
    for (TmicroLibraryItem* s : doomed) {
      if (sender == delBut) {
        lib.delete_(s);
      } else if (auto kept = lib.remove(s)) {
        cutMa->add(kept.get());
        heldStyles.push_back(std::move(kept));
      }
    }
    lib.changed = true;
    fillList(obType);
    listBox->SetItemIndex(-1);
    if (onSelected) onSelected(nullptr);
  } else if (sender == copyBut) {
    clearHeld();
    isCopy = true;
    for (int32_t i = 0; i < listBox->Count(); ++i) {
      if (!listBox->Selected(i)) continue;
      const TmicroLibraryItem* src = row(i);
      auto copy = std::make_unique<TmicroLibraryItem>();
      copy->obtype = src->obtype;
      copy->assign(*src);
      copy->uid = src->uid;
      cutMa->add(copy.get());
      heldStyles.push_back(std::move(copy));
    }
  } else if (sender == pasteBut) {
    if (cutMa->getcount() == 0 || cutMa->getItem(0)->obtype != obType) return;
    int32_t target = listBox->ItemIndex();
    if (target < 0) target = listBox->Count() - 1;
    const int32_t at = target >= 0 ? lib.find(row(target)->uid) : -1;
    const int32_t before = lib.getcount();
    // A cut style comes back with its uid, a copy with a fresh one.
    lib.insert(at, *cutMa, isCopy);
    const int32_t pasted = lib.getcount() - before;
    for (int32_t n = 0; n < pasted; ++n) lib.getItem(at >= 0 ? at + n : before + n)->ms = ms;
    lib.changed = true;
    clearHeld();
    selectTab(obType);
    return;
  }
  UpdateButtons();
}

void TstyleListPage::doResize() {
  auto gp = [](double v) { return osScreen().gp(v); };
  const int32_t H = ClientHeight();
  tabs->SetBounds(0, gp(20), gp(300), gp(24));
  const int32_t listTop = tabs->Top() + tabs->Height();
  listBox->SetBounds(0, listTop, gp(300), std::max(int32_t(20), H - listTop));
  const int32_t bx = listBox->Left() + listBox->Width() + gp(4), bw = gp(120), bh = gp(20);
  int32_t y = gp(4);
  addbut->SetBounds(bx, y, bw, bh);
  y += gp(22);
  delBut->SetBounds(bx, y, bw, bh);
  y += gp(22);
  upBut->SetBounds(bx, y, bw / 2, bh);
  downBut->SetBounds(bx + bw / 2, y, bw - bw / 2, bh);
  y += gp(22);
  cutBut->SetBounds(bx, y, bw, bh);
  y += gp(22);
  copyBut->SetBounds(bx, y, bw, bh);
  y += gp(22);
  pasteBut->SetBounds(bx, y, bw, bh);
  controlBox = {-1, -1, bx + bw + gp(4), pasteBut->Top() + gp(26)};
  const int32_t ix = bx + bw + gp(40);
  importBut->SetBounds(ix, gp(4), std::max(importBut->Width(), gp(160)), bh);
  if (importListBox)
    importListBox->SetBounds(ix, gp(28), listBox->Width(), std::max(int32_t(20), H - gp(28)));
  if (feditor)
    feditor->SetBounds(listBox->Left() + listBox->Width(), listBox->Top(),
                       std::max(int32_t(1), ClientWidth() - listBox->Left() - listBox->Width()),
                       listBox->Height());
  fillList(obType);
  UpdateButtons();
}

void TstyleListPage::drawRow(TimportList* box, TmicroStyle* set, int32_t index, const TRect& rect,
                             uint32_t state) {
  Tcanvas* cv = box ? box->Canvas() : nullptr;
  TmicroLibraryItem* s = styleListPageItem(box, index);
  if (!cv || !s || !set) return;
  const bool sel = (state & odSelected) != 0;
  const int32_t h = rect.height();
  const TRect square{rect.left, rect.top, rect.left + 2 * h, rect.bottom};
  cv->Font.Name = osScreen().ffontname;
  cv->Font.SetSize(osScreen().fontsize());
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(sel ? osBlend().selColour : 0xFFFFFF);
  cv->FillRect(TRect{square.right, rect.top, rect.right, rect.bottom});
  cv->Brush.Style = bsClear;
  cv->Font.Color = TColor(sel ? 0xFFFFFF : 0);
  cv->TextOut(square.right + osScreen().gp(4), rect.top + osScreen().gp(4), s->name);
  if (!s->notes.empty()) {
    cv->Font.SetSize(osScreen().fontsize(7.0));
    cv->Font.Color = TColor(sel ? 0xFFFFFF : 0x808080);
    const int32_t x = square.right + osScreen().gp(8);
    int32_t y = rect.top + osScreen().gp(17);
    const int32_t lh = std::max(int32_t(1), cv->TextHeight("Ag"));
    const TRect clip{x, rect.top, rect.right, rect.bottom};
    for (const std::string& line :
         styleListPageNoteLines(*cv, s->notes, rect.width() - 2 * h - osScreen().gp(12))) {
      if (y >= rect.bottom) break;
      cv->TextRect(clip, x, y, line);
      y += lh;
    }
  }
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(0xFFFFFF);
  cv->FillRect(square);
  set->DrawPreview(*cv, square, *s, osScreen().getppmm());
}

void TstyleListPage::Paint(Tcanvas& canvas) {
  const TRect right{listBox->Left() + listBox->Width(), 0, ClientWidth(), ClientHeight()};
  osCanvas().NullFill(canvas, right);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.FillRect(controlBox);
  if (!fImport) return;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize(11.0));
  canvas.Font.Color = TColor(0xFF0000);
  canvas.Brush.Style = bsClear;
  std::string name = importName;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  canvas.TextOut(importBut->Left() + importBut->Width(), importBut->Top(), "  " + name);
  // A double-headed arrow between the lists: "DRAG".
  const int32_t cx = (listBox->Left() + listBox->Width() + importBut->Left()) / 2;
  const int32_t cy = controlBox.bottom + osScreen().gp(50);
  const int32_t w = osScreen().gp(80), h = osScreen().gp(20);
  const TPoint pts[6] = {
      {cx - w / 2, cy}, {cx - w / 2 + h / 2, cy - h / 2}, {cx + w / 2 - h / 2, cy - h / 2},
      {cx + w / 2, cy}, {cx + w / 2 - h / 2, cy + h / 2}, {cx - w / 2 + h / 2, cy + h / 2}};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(0);
  canvas.Polygon(pts, 6);
  std::string drag = osText().wd("general", "Drag");
  std::transform(drag.begin(), drag.end(), drag.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  canvas.Font.SetSize(osScreen().fontsize(8.0));
  canvas.Font.Color = TColor(0);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(cx - canvas.TextWidth(drag) / 2, cy - canvas.TextHeight(drag) / 2, drag);
}

} // namespace korvane
