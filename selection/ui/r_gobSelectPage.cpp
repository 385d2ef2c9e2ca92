// The criteria selection page: rows, the manual set from gestures,
// evaluation through the criteria's one routine, scrolling and its look.
#include "selection/ui/r_gobSelectPage.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "selection/ui/r_selCriteria.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {

// The rows start this far below the page's top (design pixels).
constexpr int32_t kGspRowsTop = 44;

int32_t gspObjects(TgobArray* g) {
  int32_t n = 0;
  if (g)
    for (Tgob* ob : g->a) n += ob != nullptr;
  return n;
}

} // namespace

TgobSelectPage::TgobSelectPage(Tcontrol* owner)
    : TZQcontrol(owner), filter(std::make_unique<TgobFilter>()) {
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  addBut = button(osText().wd("data", "Add criteria"));
  clearBut = button(osText().wd("data", "Clear all"));
  clearBut->setEnabled(false);
  upBut = button("^");
  upBut->SetHint(osText().wd("general", "scroll up"));
  downBut = button("v");
  downBut->SetHint(osText().wd("general", "scroll down"));
  upBut->SetVisible(false);
  downBut->SetVisible(false);
  refreshBut = button(osText().wd("data", "Refresh"));
  refreshBut->setEnabled(false);
  invertBox = new TcheckBox(this);
  invertBox->setcaption(osText().wd("data", "invert"));
  invertBox->rightaligned = true;
  invertBox->onClick = [this](void*) { doClick(invertBox); };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  layout();
}

TgobSelectPage::~TgobSelectPage() = default;

void TgobSelectPage::markAllNormal() {
  if (fg)
    for (Tgob* ob : fg->a)
      if (ob) ob->state = gob_normal;
}

TgobSelectItem* TgobSelectPage::manualRow() const {
  return !a.empty() && a.front()->colIndex == manual_select ? a.front() : nullptr;
}

void TgobSelectPage::clear() {
  for (TgobSelectItem* row : a) delete row;
  a.clear();
  fmanual.clear();
  topIndex = 0;
  filter->setG(fg);
  fall = true;
}

void TgobSelectPage::setg(TgobArray* g) {
  fg = g;
  clear();
  lastError.clear();
  layout();
}

bool TgobSelectPage::getall() const {
  return (fmanual.empty() && a.empty()) || fall;
}

bool TgobSelectPage::inverted() const {
  return invertBox->checked();
}

bool TgobSelectPage::pending() const {
  return refreshBut->enabled();
}

int32_t TgobSelectPage::selectedCount() const {
  int32_t n = 0;
  if (fg)
    for (Tgob* ob : fg->a) n += ob && ob->state == gob_select;
  return n;
}

std::string TgobSelectPage::totalLine() const {
  if (!fg) return "";
  if (getall()) return osText().wd("data", "all objects selected");
  const int32_t total = gspObjects(fg);
  return std::to_string(selectedCount()) + " " + osText().wd("general", "of") + " " +
         std::to_string(total) + " " +
         osText().wd("data", total == 1 ? "object selected" : "objects selected");
}

void TgobSelectPage::manualSelect(int32_t kind, const Txyvalues& xy, double radius, double snap,
                                  bool replace) {
  std::vector<int32_t> picked;
  if (fg && !xy.empty()) {
    bool any = false;
    switch (kind) {
    case 0:
      any = fg->hit(xy[0].x, xy[0].y, snap);
      break;
    case 1:
      if (xy.size() >= 2) any = fg->BoxHit(xy[0].x, xy[0].y, xy[1].x, xy[1].y);
      break;
    case 2:
      any = fg->CircleHit(xy[0].x, xy[0].y, radius);
      break;
    case 3:
      any = fg->PolyHit(xy);
      break;
    case 4:
      any = fg->LineHit(xy, radius);
      break;
    default:
      break;
    }
    if (any) {
      ThitList& hits = fg->hits();
      for (int32_t i = 0; i < hits.count(); ++i)
        if (Thitrec* h = hits.getitem(i);
            h && h->index >= 0 && h->index < fg->getcount() &&
            std::find(picked.begin(), picked.end(), h->index) == picked.end())
          picked.push_back(h->index);
    }
  }
  log("manual select " + std::to_string(kind) + ": " + std::to_string(picked.size()) + " hits");
  applyPicked(picked, replace);
}

void TgobSelectPage::applyPicked(const std::vector<int32_t>& picked, bool replace) {
  if (!fg) return;
  if (replace) fmanual.clear();
  if (picked.empty()) {
    // A click on empty space drops the manual criterion, also when appending.
    if (TgobSelectItem* m = manualRow()) {
      a.erase(a.begin());
      delete m;
    }
    fmanual.clear();
    clearBut->setEnabled(!a.empty());
    layout();
  } else {
    if (replace) {
      fmanual = picked;
    } else {
      for (int32_t i : picked) {
        auto it = std::find(fmanual.begin(), fmanual.end(), i);
        if (it != fmanual.end())
          fmanual.erase(it);
        else
          fmanual.push_back(i);
      }
    }
    if (TgobSelectItem* m = manualRow()) {
      m->manualCnt = uint32_t(fmanual.size());
      m->Invalidate();
    } else {
      auto* row = new TgobSelectItem(this);
      row->colIndex = manual_select;
      row->manualCnt = uint32_t(fmanual.size());
      row->SetBounds(1, 0, Width() - 2, row->Height());
      row->setG(fg);
      bindRow(row);
      a.insert(a.begin(), row);
      layout();
      if (a.size() == 1) clearBut->setEnabled(true);
    }
  }
  evaluate();
}

bool TgobSelectPage::evaluate() {
  lastError.clear();
  if (!fg) return false;
  if (a.empty()) {
    // No row: every object, whatever the invert box says.
    filter->setG(fg);
    for (Tgob* ob : fg->a)
      if (ob) ob->state = gob_select;
    fall = true;
  } else {
    std::vector<Tgob*> manual;
    for (int32_t i : fmanual)
      if (Tgob* ob = i >= 0 && i < fg->getcount() ? fg->a[size_t(i)] : nullptr)
        manual.push_back(ob);
    std::vector<Tgob*> result;
    int32_t conditions = 0;
    if (!evaluateCriteria(*fg, manual, a, invertBox->checked(), *filter, result, conditions,
                          lastError)) {
      refreshBut->setEnabled(true);
      Invalidate();
      return false;
    }
    for (Tgob* ob : result) ob->state = gob_select;
    fall = int32_t(result.size()) == gspObjects(fg);
  }
  refreshBut->setEnabled(false);
  log("criteria page: " + std::to_string(selectedCount()) + " of " +
      std::to_string(gspObjects(fg)) + " objects selected");
  Invalidate();
  if (onChange) onChange(this);
  return true;
}

TgobSelectItem* TgobSelectPage::addCriterion() {
  auto* row = new TgobSelectItem(this);
  row->SetBounds(1, 0, Width() - 2, row->Height());
  a.push_back(row);
  row->setG(fg);
  bindRow(row);
  layout();
  refreshBut->setEnabled(true);
  clearBut->setEnabled(true);
  Invalidate();
  return row;
}

void TgobSelectPage::dodelete(TgobSelectItem* row) {
  auto it = std::find(a.begin(), a.end(), row);
  if (it == a.end()) return;
  if (row->colIndex == manual_select) fmanual.clear();
  a.erase(it);
  delete row;
  clearBut->setEnabled(!a.empty());
  layout();
  evaluate();
  if (a.empty()) markAllNormal();
  Invalidate();
}

void TgobSelectPage::clearAll() {
  clear();
  invertBox->setchecked(false);
  clearBut->setEnabled(false);
  refreshBut->setEnabled(false);
  markAllNormal();
  layout();
  Invalidate();
  if (onChange) onChange(this);
}

void TgobSelectPage::setInverted(bool value) {
  invertBox->setchecked(value);
  evaluate();
}

void TgobSelectPage::doClick(void* sender) {
  if (sender == addBut) {
    addCriterion();
  } else if (sender == clearBut) {
    clearAll();
  } else if (sender == refreshBut) {
    evaluate();
  } else if (sender == invertBox) {
    evaluate();
  } else if (sender == upBut) {
    scroll(-1);
  } else if (sender == downBut) {
    scroll(1);
  }
}

bool TgobSelectPage::canScrollUp() const {
  return topIndex > 0;
}

bool TgobSelectPage::canScrollDown() const {
  if (a.empty()) return false;
  const TgobSelectItem* last = a.back();
  return last->Visible() && last->Top() + last->Height() > Height();
}

void TgobSelectPage::scroll(int32_t rows) {
  if (rows < 0 && !canScrollUp()) return;
  if (rows > 0 && !canScrollDown()) return;
  topIndex = std::clamp(topIndex + rows, 0, std::max(0, int32_t(a.size()) - 1));
  layout();
}

void TgobSelectPage::bindRow(TgobSelectItem* row) {
  row->onDelete = [this](TgobSelectItem* r) {
    // The row's own button reports: it is freed once its click is over,
    // unless the page has gone by then.
    std::weak_ptr<TgobSelectPage*> alive = falive;
    Application().CallLater(0, [r, alive] {
      if (const auto page = alive.lock()) (*page)->dodelete(r);
    });
  };
  row->onChangeAtt = [this](TgobSelectItem*) {
    layout();
    refreshBut->setEnabled(true);
    clearBut->setEnabled(true);
    Invalidate();
  };
  row->onChange = [this](TgobSelectItem*) {
    refreshBut->setEnabled(true);
    Invalidate();
  };
  row->onSizechange = [this](TgobSelectItem*) { layout(); };
}

void TgobSelectPage::layout() {
  if (!invertBox) return;
  const int32_t m = osScreen().gp(4), bh = osScreen().gp(20);
  int32_t x = addBut->setBounds(m, m) + m;
  x = clearBut->setBounds(x, m) + m;
  upBut->SetBounds(x, m, bh, bh);
  downBut->SetBounds(x + bh + m, m, bh, bh);
  refreshBut->setBoundsR(Width() - m, m);
  invertBox->SetBounds(Width() - m - osScreen().gp(80), m + osScreen().gp(22), osScreen().gp(80),
                       osScreen().gp(14));
  filterHeight = 0;
  for (TgobSelectItem* row : a) filterHeight += row->Height() - 1;
  const int32_t top = osScreen().gp(kGspRowsTop);
  const bool fits = filterHeight + 1 <= Height() - top;
  if (fits) topIndex = 0;
  topIndex = std::clamp(topIndex, 0, std::max(0, int32_t(a.size()) - 1));
  int32_t y = top;
  for (int32_t i = 0; i < int32_t(a.size()); ++i) {
    TgobSelectItem* row = a[size_t(i)];
    if (i < topIndex) {
      row->SetVisible(false);
      continue;
    }
    row->SetBounds(-1, y, Width() + 2, row->Height());
    row->SetVisible(true);
    y += row->Height() - 1;
  }
  upBut->SetVisible(!fits);
  downBut->SetVisible(!fits);
  upBut->setEnabled(canScrollUp());
  downBut->setEnabled(canScrollDown());
  Invalidate();
}

void TgobSelectPage::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
  const std::string line = totalLine();
  if (line.empty()) return;
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = 0;
  c.Font.Color = pending() ? 0x000080 : 0x008000; // maroon, green
  c.TextOut(osScreen().gp(4), osScreen().gp(30), line);
}

} // namespace korvane
