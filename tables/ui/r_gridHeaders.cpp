// The row header (TrowList) and the column header (TcolList) of the string
// table: their pictures, row menu, column and corner menus and the
// column-width drag.
#include "tables/ui/r_gridHeaders.h"

#include <algorithm>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/gdi/canvas.h"
#include "tables/r_pickLists.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr int32_t kHeadPale = 0xF2FFFF;     // (255, 255, 242)
constexpr int32_t kHeadSelected = 0x80FFFF; // (255, 255, 128)
constexpr int32_t kHeadLinked = 0xF2F7F7;   // (247, 247, 242)
constexpr int32_t kHeadDefault = 0xF2FFF2;  // (242, 255, 242)
constexpr int32_t kHeadReadOnly = 0xF7F7F7; // (247, 247, 247)
constexpr int32_t kHeadFiltered = 0x99FFFF; // (255, 255, 153)
constexpr int32_t kHeadSilver = 0xC0C0C0;
constexpr int32_t kHeadGrey = 0x808080;
constexpr int32_t kHeadBlue = 0xFF0000;
constexpr int32_t kHeadNavy = 0x800000;
constexpr int32_t kHeadRed = 0x0000FF;
constexpr int32_t kHeadMinWidth = 50;

void headLine(Tcanvas& c, int32_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = TColor(colour);
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

void headFrame(Tcanvas& c, int32_t w, int32_t h) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(kHeadPale);
  c.FillRect(TRect{0, 0, w, h});
  c.Brush.Color = TColor(0);
  c.FrameRect(TRect{0, 0, w, h});
}

// The menu mark: a black triangle pointing down, as wide as `r` (less one
// when even) and centred in it, drawn in whole pixels (an arrow glyph does
// not fit a box this small).
void headArrow(Tcanvas& c, const TRect& r) {
  const int32_t w = r.width() - (r.width() % 2 == 0 ? 1 : 0);
  if (w <= 0) return;
  const int32_t rowsDown = (w + 1) / 2;
  const int32_t top = r.top + (r.height() - rowsDown) / 2;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0);
  for (int32_t k = 0; k < rowsDown; ++k)
    c.FillRect(TRect{r.left + k, top + k, r.left + w - k, top + k + 1});
  c.Brush.Style = bsClear;
}

} // namespace

// ---------------------------------------------------------------------------
// TrowList

TrowList::TrowList(Tcontrol* owner, TZQgrid* grid) : TZQcontrol(owner), g(grid) {
  bm = std::make_unique<Tbitmap>(1, 1);
}

TrowList::~TrowList() = default;

void TrowList::Resize() {
  TZQcontrol::Resize();
  bm->SetSize(std::max(1, Width()), std::max(1, Height()));
  redraw();
}

void TrowList::redraw() {
  Tcanvas& c = bm->Canvas();
  const int32_t w = bm->Width(), h = bm->Height();
  headFrame(c, w, h);
  headLine(c, 0, w - 1, 0, w - 1, h);
  headLine(c, kHeadSilver, w - 2, 0, w - 2, h);
  if (!g || g->rowHt <= 0) {
    Invalidate();
    return;
  }
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  const int32_t th = c.TextHeight("0");
  const int32_t total = g->rows + (g->withNewRow ? 1 : 0);
  for (int32_t n = g->toprow, top = 0; top < h; ++n, top += g->rowHt) {
    if (n >= total) break;
    const int32_t bottom = top + g->rowHt;
    c.Brush.Style = bsClear;
    if (n < g->rows) {
      if (n == index) {
        c.Brush.Style = bsSolid;
        c.Brush.Color = TColor(kHeadSelected);
        c.FillRect(TRect{1, top + 1, w - 2, bottom - 1});
        c.Brush.Style = bsClear;
      }
      c.Font.Color = TColor(0);
      c.TextOut(4, top + (g->rowHt - th) / 2, std::to_string(n + 1));
      if (withEditing && onmenu) headArrow(c, TRect{w - 9, bottom - 12, w - 4, bottom - 2});
    } else {
      c.Font.Color = TColor(kHeadBlue);
      c.TextOut(4, top + (g->rowHt - th) / 2, osText().wd("general", "new"));
    }
    headLine(c, 0, 0, bottom, w, bottom);
    headLine(c, kHeadSilver, 0, bottom - 1, w - 2, bottom - 1);
  }
  Invalidate();
}

void TrowList::Paint(Tcanvas& canvas) {
  canvas.Draw(0, 0, *bm);
}

void TrowList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!g || g->rowHt <= 0) return;
  const int32_t r = y / g->rowHt + g->toprow;
  frowover = r >= 0 && r < g->rows ? r : -1;
  SetCursor(frowover >= 0 && withEditing ? crHandPoint : crDefault);
}

std::vector<std::pair<std::string, int32_t>> TrowList::menuFor(int32_t row) const {
  std::vector<std::pair<std::string, int32_t>> m;
  if (!g) return m;
  if (row > 0) m.push_back({"Move row up", 11});
  if (row < g->rows - 1) m.push_back({"Move row down", 12});
  if (g->withNewRow || g->withDeleteRow) m.push_back({"Delete row", 10});
  if (g->withNewRow) {
    m.push_back({"Insert row", 13});
    m.push_back({"Insert row as copy", 14});
  }
  return m;
}

void TrowList::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (!os.checkmenu()) return;
  if (!g || frowover < 0) return;
  const int32_t row = frowover;
  if (row != index) {
    index = row;
    redraw();
    if (onRowSelect) {
      onRowSelect(this);
      if (x < Width() - osScreen().gp(16)) return;
    }
  }
  if (!withEditing) return;
  menu = std::make_unique<TpopUpMenu3>(nullptr);
  for (const auto& [caption, id] : menuFor(row)) menu->add(caption, id);
  g->pendingrow = row;
  const TPoint at = ClientToScreen(TPoint{Width(), (row - g->toprow) * g->rowHt});
  const bool chosen = menu->PopUp(at.x, at.y);
  os.checkmenu();
  if (chosen && onmenu) onmenu(menu->result);
}

// ---------------------------------------------------------------------------
// TcolList

TcolList::TcolList(Tcontrol* owner, TZQgrid* grid) : TZQcontrol(owner), g(grid) {
  bm = std::make_unique<Tbitmap>(1, 1);
}

TcolList::~TcolList() {
  closeMenu();
}

void TcolList::Resize() {
  TZQcontrol::Resize();
  bm->SetSize(std::max(1, Width()), std::max(1, Height()));
  redraw();
}

void TcolList::redraw() {
  pt.clear();
  Tcanvas& c = bm->Canvas();
  const int32_t w = bm->Width(), h = bm->Height();
  headFrame(c, w, h);
  headLine(c, 0, 0, h - 1, w, h - 1);
  headLine(c, kHeadSilver, 0, h - 2, w, h - 2);
  headLine(c, 0, leftMargin, 0, leftMargin, h);
  if (g) {
    int32_t left = leftMargin;
    for (int32_t i = g->leftcol; i < g->colCount() && left < w; ++i) {
      TgridCol& col = *g->g[size_t(i)];
      const int32_t right = left + g->colwidths[size_t(i)];
      col.box = TRect{left + 1, 0, right - 1, h - 1};
      c.Brush.Style = bsSolid;
      if (col.setIndex > 0) {
        c.Brush.Color = TColor(kHeadLinked);
        c.FillRect(col.box);
      }
      if (col.setIndex < 0) {
        c.Brush.Color = TColor(kHeadDefault);
        c.FillRect(col.box);
      }
      if (col.readonly) {
        c.Brush.Color = TColor(kHeadReadOnly);
        c.FillRect(col.box);
        c.Font.Name = osScreen().ffontname;
        c.Font.SetSize(5);
        c.Font.Color = TColor(kHeadGrey);
        c.Brush.Style = bsClear;
        const std::string ro = "READ ONLY";
        const int32_t tw = c.TextWidth(ro), th = c.TextHeight(ro);
        int32_t tx = right - 3 - tw;
        if (tx < left + 16) tx = left + 16;
        c.TextRect(col.box, tx, h - 3 - th, ro);
        c.Font.SetSize(osScreen().fontsize());
        c.Brush.Style = bsSolid;
      }
      if (col.filtered) {
        c.Brush.Color = TColor(kHeadFiltered);
        c.FillRect(col.box);
      }
      c.Font.Color = TColor(col.filtered ? kHeadRed : 0);
      if (right < w) pt.push_back({right, i});
      if (!col.menuItems.empty()) {
        headArrow(c, TRect{left + osScreen().gp(4), h - 12, left + osScreen().gp(10), h - 2});
        col.menuBox = TRect{left + osScreen().gp(4), h - 12, left + osScreen().gp(20), h};
      } else {
        col.menuBox = TRect{};
      }
      headLine(c, 0, right, 0, right, h);
      headLine(c, kHeadSilver, right - 1, 0, right - 1, h - 2);
      const TRect inner{left + 1, 1, right - 1, h - 1};
      if (onDrawCell) onDrawCell(c, i, 0, inner);
      if (onPostDrawHeader) onPostDrawHeader(c, i, 0, inner);
      left = right;
    }
  }
  Invalidate();
}

void TcolList::Paint(Tcanvas& canvas) {
  canvas.Draw(0, 0, *bm);
  if (!g) return;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(kHeadNavy);
  canvas.Brush.Style = bsClear;
  const TRect corner{1, 1, leftMargin, Height() - 1};
  canvas.TextRect(corner, 2, osScreen().gp(2), std::to_string(g->rows));
  canvas.TextRect(corner, 2, osScreen().gp(14),
                  osText().wd("data", g->rows == 1 ? "record" : "records"));
  if (g->filtered()) {
    const std::string f = osText().wd("data", "filtered");
    const int32_t tw = canvas.TextWidth(f), th = canvas.TextHeight(f);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(0x00FFFF);
    canvas.FrameRect(
        TRect{1, osScreen().gp(26) - 1, std::min(leftMargin, 3 + tw), osScreen().gp(26) + th + 1});
    canvas.Brush.Style = bsClear;
    canvas.TextRect(corner, 2, osScreen().gp(26), f);
  }
  if (onMenu) {
    headArrow(canvas, TRect{4, Height() - 12, 10, Height() - 2});
    menuRect = TRect{4, Height() - 12, osScreen().gp(20), Height() - 2};
  } else {
    menuRect = TRect{};
  }
}

void TcolList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!g) return;
  if (dragging && overLine >= 0 && overLine < int32_t(pt.size())) {
    const auto [bx, colIx] = pt[size_t(overLine)];
    int32_t& width = g->colwidths[size_t(colIx)];
    width = std::max(kHeadMinWidth, width + (x - bx));
    g->colDragging = true;
    g->Invalidate();
    redraw();
    return;
  }
  overLine = -1;
  overcol = -1;
  if (g->colCount() == 0) return;
  hit = -1;
  auto in = [x, y](const TRect& r) {
    return r.width() > 0 && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  if (x < leftMargin) {
    overcol = -2;
    if (in(menuRect)) hit = -2;
  } else {
    int32_t left = leftMargin;
    for (int32_t i = g->leftcol; i < g->colCount(); ++i) {
      const int32_t right = left + g->colwidths[size_t(i)];
      if (x >= left && x < right) {
        overcol = i;
        menux = left;
        if (in(g->g[size_t(i)]->menuBox)) hit = i;
        break;
      }
      left = right;
    }
  }
  // The pointer on an arrow opens its menu; anywhere else in the header it
  // closes an open one.
  if (hit == -2 || hit >= 0) {
    if (!qm) {
      if (hit == -2)
        openCornerMenu();
      else
        openColumnMenu(hit);
    }
  } else if (qm) {
    closeMenu();
  }
  for (size_t k = 0; k < pt.size(); ++k)
    if (std::abs(pt[k].first - x) <= 4) {
      overLine = int32_t(k);
      break;
    }
  SetCursor(overLine >= 0 ? crHSplit : hit != -1 ? crUpArrow : crDefault);
}

void TcolList::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft && overLine >= 0) dragging = true;
}

void TcolList::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (!g) return;
  if (dragging) {
    dragging = false;
    if (overLine >= 0 && overLine < int32_t(pt.size())) {
      const int32_t colIx = pt[size_t(overLine)].second;
      TgridCol& c = *g->g[size_t(colIx)];
      g->pendingcol = colIx;
      c.menuCode = 6; // d_changewidth
      overLine = -1;
      g->colDragging = false;
      g->initScroll();
      g->redraw();
      if (g->onMenu) g->onMenu(&c);
    }
    g->colDragging = false;
    return;
  }
  // A release on an arrow opens its menu when none is open (a touch
  // screen's tap); elsewhere over the corner the owner hears of it.
  if (hit == -2 || hit >= 0) {
    if (!qm) {
      if (hit == -2)
        openCornerMenu();
      else
        openColumnMenu(hit);
    }
    return;
  }
  if (x < leftMargin && onMenu) onMenu(nullptr, -1);
}

void TcolList::MouseLeave() {
  TZQcontrol::MouseLeave();
  if (!dragging) overLine = -1;
  if (qm && !qm->MouseInMenu()) closeMenu();
}

void TcolList::fillColumnMenu(TgridCol& c, TmenuItem3& root) const {
  TmenuItem3* last = nullptr;
  for (size_t k = 0; k < c.menuItems.size() && k < c.menuIds.size(); ++k) {
    const int32_t id = c.menuIds[k];
    if (id == 0) {
      if (last) last->endOfGroup = true;
      continue;
    }
    last = root.add(c.menuItems[k], id);
    if (id == 4) last->enabled = c.index > 0 && !g->g[size_t(c.index - 1)]->menuItems.empty();
    if (id == 5) last->enabled = c.index + 1 < g->colCount();
    if (id == 21) last->enabled = g->filtered();
    if (id == 7) {
      last->enabled = pickListMan != nullptr;
      if (!pickListMan) continue;
      TmenuItem3* clear = last->add(osText().wd("data", "clear pick list"), 50);
      clear->enabled = c.pickList != nullptr;
      TmenuItem3* edit = last->add(osText().wd("data", "edit pick list"), 52);
      edit->enabled = c.pickList != nullptr;
      TmenuItem3* make = last->add(osText().wd("data", "create pick list from current values"), 53);
      if (pickListMan->count() > 0) make->endOfGroup = true;
      for (int32_t i = 0; i < pickListMan->count(); ++i) {
        TmenuItem3* p = last->add(pickListMan->getname(i), 5000 + i);
        p->selected = c.pickList && pickListMan->getitem(i) == c.pickList;
      }
    }
  }
}

void TcolList::openColumnMenu(int32_t column) {
  TgridCol* c = g->col(column);
  if (!c) return;
  spareRoot = std::move(root);
  root = std::make_unique<TmenuItem3>();
  fillColumnMenu(*c, *root);
  if (root->count() == 0) return;
  const TPoint tl = ClientToScreen(TPoint{c->box.left, 0});
  g->pendingBox = TRect{tl.x, tl.y, tl.x + c->box.width(), tl.y + Height()};
  showMenu(TPoint{c->box.left, Height()}, column);
}

void TcolList::openCornerMenu() {
  if (!onMenu) return;
  spareRoot = std::move(root);
  root = std::make_unique<TmenuItem3>();
  onMenu(root.get(), -1);
  if (root->count() == 0) return;
  const TPoint tl = ClientToScreen(TPoint{0, 0});
  g->pendingBox = TRect{tl.x, tl.y, tl.x + leftMargin, tl.y + Height()};
  showMenu(TPoint{0, Height() - 2}, -2);
}

// A quick menu over `root` with its top left corner at `corner` of the
// header, in the form that holds the header.
void TcolList::showMenu(const TPoint& corner, int32_t column) {
  qmColumn = column;
  qm = new TquickMenu(this, root.get(), &qm);
  qm->noCloseControl = this;
  qm->ownerControl = ParentForm();
  qm->onMenuClick = [this, h = Handle(), column](Tcontrol*, TmenuItem3* item) {
    if (Tcontrol::FromHandle(h) == this) doMenuChoice(column, item);
  };
  qm->onMouseleave2 = [this, h = Handle()](Tcontrol*) {
    if (Tcontrol::FromHandle(h) == this) doLeaveMenu();
  };
  Tcontrol* p = qm->ownerControl ? qm->ownerControl : qm->Parent();
  const TPoint at = p ? p->ScreenToClient(ClientToScreen(corner)) : corner;
  qm->forceX = std::max(0, at.x);
  qm->forceY = at.y;
  qm->show();
  qm->BringToFront();
}

void TcolList::closeMenu() {
  if (qm) closeQuickMenu(qm);
  qm = nullptr;
  qmColumn = -1;
}

// The pointer left the menu: it closes unless it went back to its arrow.
void TcolList::doLeaveMenu() {
  if (!qm || qm->MouseInMenu()) return;
  const TPoint p = ScreenToClient(GetCursorPos());
  const bool overHeader = p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
  if (!overHeader || hit != qmColumn) closeMenu();
  Invalidate();
}

void TcolList::doMenuChoice(int32_t column, TmenuItem3* item) {
  if (!item || item->id <= 0) return;
  const int32_t id = int32_t(item->id);
  closeMenu();
  if (column == -2) {
    if (onMenu) onMenu(root.get(), id);
    return;
  }
  TgridCol* c = g->col(column);
  if (!c) return;
  c->menuCode = id;
  g->leave();
  if (g->onMenu) g->onMenu(c);
}

} // namespace korvane
