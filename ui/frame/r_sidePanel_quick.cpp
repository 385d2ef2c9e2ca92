// Quick menus: the monitor, closing, building and placing the rows, sub-menus
// on entering a row, leaving, the delayed choice, and painting.
#include <algorithm>

#include "foundation/r_delayed.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

std::unique_ptr<TquickmenuMonitor> QuickMenuMonitor;

namespace {

int32_t quickPendingCount = 0;
constexpr int32_t kQuickDelayMs = 50;
constexpr int32_t kQuickMinTop = 24;

// Calls `next` with the choice 50 ms from now; counted as pending until then.
// A row that was freed meanwhile is not passed on.
void quickSendLater(const TquickEvent& next, Tcontrol* row, TmenuItem3* item) {
  if (!next) return;
  const HWND rowHandle = row ? row->Handle() : 0;
  ++quickPendingCount;
  Application().CallLater(kQuickDelayMs, [next, row, rowHandle, item] {
    --quickPendingCount;
    if (row && Tcontrol::FromHandle(rowHandle) != row) return;
    next(row, item);
  });
}

bool quickIsMenuPart(const Tcontrol* c) {
  return dynamic_cast<const TquickMenu*>(c) || dynamic_cast<const Tquickmenuitem*>(c);
}

Tcontrol* quickUnderPointer() {
  return FindDragTarget(GetCursorPos());
}

// A caption "main|second" as "main [second]": brackets #C0C0C0, inside blue.
void paintQuickCaption(Tcanvas& canvas, int32_t x, int32_t ty, const std::string& caption) {
  const size_t bar = caption.find('|');
  if (bar == std::string::npos) {
    canvas.TextOut(x, ty, caption);
    return;
  }
  const std::string head = caption.substr(0, bar) + " ";
  canvas.TextOut(x, ty, head);
  x += canvas.TextWidth(head);
  canvas.Font.Style = 0;
  canvas.Font.Color = TColor(0xC0C0C0);
  canvas.TextOut(x, ty, "[");
  x += canvas.TextWidth("[");
  const std::string inside = caption.substr(bar + 1);
  canvas.Font.Color = TColor(0xFF0000);
  canvas.TextOut(x, ty, inside);
  x += canvas.TextWidth(inside);
  canvas.Font.Color = TColor(0xC0C0C0);
  canvas.TextOut(x, ty, "]");
}

// The width of a row's text in the font its Paint draws it in: bold for a
// bold item, the heading's italic serif for a title row.
int32_t quickTextWidth(const TmenuItem3* item, const std::string& text) {
  const bool title = item && item->id == -10 && !item->enabled;
  const std::string face = title ? std::string("Times New Roman") : osScreen().fontname();
  const int32_t size = title ? int32_t(osScreen().fontsize() * 1.1 + 0.5) : osScreen().fontsize();
  Tcanvas& c = fontman->refCanvas(face, size);
  const TfontStyles keep = c.Font.Style;
  c.Font.Style = item && item->bold ? fsBold : title ? fsItalic : 0;
  const int32_t w = c.TextWidth(text);
  c.Font.Style = keep;
  return w;
}

} // namespace

int32_t quickChoicesPending() {
  return quickPendingCount;
}

void closeQuickMenu(TquickMenu* menu) {
  if (!menu || menu->closed) return;
  menu->closed = true;
  for (Tquickmenuitem* r : menu->a)
    if (r->qm) closeQuickMenu(r->qm);
  if (menu->subqm) closeQuickMenu(menu->subqm);
  if (menu->fownerRef && *menu->fownerRef == menu) *menu->fownerRef = nullptr;
  menu->fownerRef = nullptr;
  if (menu->parentQm && menu->parentQm->subqm == menu) menu->parentQm->subqm = nullptr;
  if (menu->ownerqmi) {
    menu->ownerqmi->clickable = menu->ownerqmi->mi && menu->ownerqmi->mi->enabled;
    menu->ownerqmi->Invalidate();
  }
  menu->Hide();
  if (QuickMenuMonitor) QuickMenuMonitor->remove(menu);
  // Deleted later: the close may come from one of the menu's own rows.
  const HWND h = menu->Handle();
  Application().CallLater(0, [menu, h] {
    if (Tcontrol::FromHandle(h) == menu) delete menu;
  });
}

// ---------------------------------------------------------------------------
// TquickmenuMonitor

// At the program's end the menus go with their forms: nothing is scheduled
// on a message loop that may already be gone.
TquickmenuMonitor::~TquickmenuMonitor() {
  a.clear();
}

void TquickmenuMonitor::add(TquickMenu* menu) {
  a.push_back(menu);
}

void TquickmenuMonitor::remove(TquickMenu* menu) {
  a.erase(std::remove(a.begin(), a.end(), menu), a.end());
}

void TquickmenuMonitor::clear() {
  while (!a.empty()) {
    TquickMenu* m = a.back();
    closeQuickMenu(m);
    remove(m); // closed before: leave it off the list anyway
  }
}

// ---------------------------------------------------------------------------
// TquickMenu

TquickMenu::TquickMenu(Tcontrol* owner, TmenuItem3* rootItem, TquickMenu** ownerRef)
    : TZQcontrol(nullptr), ownerCtl(owner), root(rootItem), fownerRef(ownerRef) {
  initEditUnit();
  if (!QuickMenuMonitor) QuickMenuMonitor = std::make_unique<TquickmenuMonitor>();
  QuickMenuMonitor->add(this);
  menucolour = korvane::menucolour;
  colour = osBlend().FadeColour(menucolour, 0x0000FF, 5);
  SetColor(TColorRef(colour));
  Hide();
  if (Tform* f = Application().MainForm())
    SetParent(f);
  else if (owner)
    SetParent(owner->ParentForm());
}

TquickMenu::~TquickMenu() {
  for (Tquickmenuitem* r : a) delete r;
  a.clear();
  if (!closed) {
    // Freed by its parent without closeQuickMenu: drop every reference.
    closed = true;
    if (subqm) closeQuickMenu(subqm);
    if (fownerRef && *fownerRef == this) *fownerRef = nullptr;
    if (parentQm && parentQm->subqm == this) parentQm->subqm = nullptr;
  }
  if (QuickMenuMonitor) QuickMenuMonitor->remove(this);
}

void TquickMenu::show(int32_t screenx, int32_t screeny) {
  Tcontrol* p = ownerControl ? ownerControl : Parent();
  const TPoint c = p ? p->ScreenToClient({screenx, screeny}) : TPoint{screenx, screeny};
  forceX = c.x;
  forceY = c.y;
  doShow(false, 0);
}

int32_t TquickMenu::naturalHeight() const {
  int32_t h = 0;
  for (const Tquickmenuitem* r : a) h += r->Height();
  return h;
}

void TquickMenu::doShow(bool upwards, int32_t offset) {
  if (ownerControl) SetParent(ownerControl);
  if (root && root->onPopulate) root->onPopulate(root);
  for (Tquickmenuitem* r : a) delete r;
  a.clear();
  if (root) {
    for (auto& child : root->items) {
      auto* r = new Tquickmenuitem(this, child.get());
      r->menuColour = child->backcolour == 0xF5F5F5 ? menucolour : child->backcolour;
      r->endOfGroup = child->endOfGroup;
      r->clickable = child->enabled;
      r->isOver = child->id == highlitID;
      a.push_back(r);
    }
  }
  const int32_t rowH = a.empty() ? 0 : a.front()->Height();
  int32_t shift = 0;
  if (offset > 0)
    shift = offset * rowH;
  else if (upwards)
    shift = (int32_t(a.size()) - 1) * rowH;
  Tcontrol* p = Parent();
  int32_t x = 0, y = 0;
  if (forceX >= 0) {
    x = forceX;
    y = forceY;
  } else if (ownerCtl && p) {
    const TPoint s = ownerCtl->ClientToScreen({ownerCtl->Width() - 1, -shift});
    const TPoint c = p->ScreenToClient(s);
    x = c.x;
    y = std::max(c.y, kQuickMinTop);
  }
  int32_t w = 0, h = 1;
  for (Tquickmenuitem* r : a) w = std::max(w, r->minwidth);
  for (Tquickmenuitem* r : a) {
    r->SetBounds(1, h, w, r->Height());
    h += r->Height();
  }
  if (p) {
    if (y + h + 1 >= p->ClientHeight()) y = p->ClientHeight() - h - 1;
    if (x + w + 2 > p->ClientWidth()) x = p->ClientWidth() - w - 2;
  }
  SetBounds(x, y, w + 2, h + 1);
  Show();
  BringToFront();
  log("quick menu shown at " + std::to_string(x) + "," + std::to_string(y));
}

bool TquickMenu::MouseInMenu() const {
  const Tcontrol* under = quickUnderPointer();
  if (!under || !quickIsMenuPart(under)) return false;
  for (const TquickMenu* m = this; m;) {
    if (under == m) return true;
    const TquickMenu* next = nullptr;
    for (const Tquickmenuitem* r : m->a) {
      if (under == r) return true;
      if (r->qm) next = r->qm;
    }
    m = next;
  }
  return false;
}

// The pointer left the menu system: a side-menu row's menu and a top menu
// tell their owner (onMouseleave2); a sub-menu asks its parent menu.
void TquickMenu::domouseleave() {
  if (closed) return;
  const Tcontrol* under = quickUnderPointer();
  if (under && (quickIsMenuPart(under) || (noCloseControl && under == noCloseControl))) return;
  if (!smi && parentQm) {
    parentQm->domouseleave();
    return;
  }
  if (onMouseleave2) onMouseleave2(this);
}

void TquickMenu::MouseLeave() {
  TZQcontrol::MouseLeave();
  domouseleave();
}

void TquickMenu::domenuclick(Tcontrol* row, TmenuItem3* item) {
  // Only a choice still on its way stops a click (a double click's second
  // half); other delayed work of the program does not.
  if (quickChoicesPending() > 0) return;
  log(row ? row->ClassName() : item ? "TmenuItem3" : "NIL");
  auto* r = dynamic_cast<Tquickmenuitem*>(row);
  if (r) {
    log(r->mi ? "domenuClick " + r->mi->caption + " " + std::to_string(r->mi->id)
              : std::string("domenuClick  no menu"));
    TquickMenu* top = this;
    while (top->parentQm) top = top->parentQm;
    if (top->onRowRect) {
      const TPoint tl = r->ClientToScreen({0, 0});
      top->onRowRect({tl.x, tl.y, tl.x + r->Width(), tl.y + r->Height()});
    }
    if (!r->mi) return;
    const bool boolTrue = r->mi->boolValue && *r->mi->boolValue;
    if (boolTrue || forceQmi)
      quickSendLater(onMenuClick, r, nullptr);
    else
      quickSendLater(onMenuClick, nullptr, r->mi);
    return;
  }
  if (item) quickSendLater(onMenuClick, nullptr, item);
}

void TquickMenu::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(colour);
  canvas.Pen.Color = TColor(0x404040);
  canvas.Rectangle(0, 0, Width(), Height());
}

// ---------------------------------------------------------------------------
// Tquickmenuitem

Tquickmenuitem::Tquickmenuitem(TquickMenu* menu, TmenuItem3* item)
    : TZQcontrol(menu), ownerqm(menu), parentqm(menu), mi(item) {
  const bool title = item && item->id == -10;
  const std::string text = shownText(item ? item->caption : std::string());
  int32_t w = fontman ? quickTextWidth(item, text) : int32_t(text.size()) * 7;
  w += osScreen().gp(12);
  if (item) {
    if (item->caption.find("<-") != std::string::npos ||
        item->caption.find("->") != std::string::npos)
      w += osScreen().gp(20);
    if (item->count() > 0) w += osScreen().gp(16);
    if (item->boolValue) w += osScreen().gp(14);
  }
  minwidth = w;
  SetBounds(0, 0, w, osScreen().gp(title ? 14 : 18));
  SetCursor(crHandPoint);
  // A disabled entry tells why when the pointer rests on it.
  if (item && !item->enabled && !item->hint.empty()) {
    SetHint(item->hint);
    SetShowHint(true);
  }
}

Tquickmenuitem::~Tquickmenuitem() {
  if (qm) closeQuickMenu(qm);
}

std::string Tquickmenuitem::shownText(const std::string& caption) {
  if (caption.empty()) return "empty";
  const size_t bar = caption.find('|');
  if (bar == std::string::npos) return caption;
  return caption.substr(0, bar) + " [" + caption.substr(bar + 1) + "]";
}

void Tquickmenuitem::MouseEnter() {
  TZQcontrol::MouseEnter();
  isOver = true;
  TquickMenu* holding = ownerqm;
  // Only a row with children of its own replaces another row's sub-menu: the
  // pointer may cross childless rows on its way into the open sub-menu.
  const bool hasChildren = mi && mi->count() > 0;
  if (hasChildren && holding->subqm && holding->subqm->ownerqmi != this) {
    Tquickmenuitem* other = holding->subqm->ownerqmi;
    closeQuickMenu(holding->subqm);
    if (other) other->Invalidate();
  }
  if (mi && mi->enabled && mi->count() > 0 && !holding->subqm) {
    if (holding->onMenuOver) holding->onMenuOver(mi);
    qm = new TquickMenu(this, mi, &qm);
    qm->ownerqmi = this;
    qm->onMenuOver = holding->onMenuOver;
    qm->parentQm = holding;
    qm->menucolour = holding->menucolour;
    holding->subqm = qm;
    // A choice in the sub-menu passes up through this menu, 50 ms per level.
    qm->onMenuClick = [up = holding->onMenuClick](Tcontrol*, TmenuItem3* item) {
      quickSendLater(up, nullptr, item);
    };
    qm->show();
    clickable = false;
  } else if (mi && mi->enabled && holding->onMenuOver) {
    holding->onMenuOver(mi);
  }
  Invalidate();
}

void Tquickmenuitem::MouseLeave() {
  TZQcontrol::MouseLeave();
  isOver = false;
  if (ownerqm->onMenuOver) ownerqm->onMenuOver(nullptr);
  if (qm) {
    const Tcontrol* under = quickUnderPointer();
    const auto* underRow = dynamic_cast<const Tquickmenuitem*>(under);
    const bool keep = under && (under == qm || (underRow && underRow->ownerqm == qm) ||
                                (underRow && (!underRow->mi || underRow->mi->count() == 0)));
    if (!keep) closeQuickMenu(qm);
  }
  Invalidate();
  ownerqm->domouseleave();
}

void Tquickmenuitem::Click() {
  TZQcontrol::Click();
  if (clickable && !ownerqm->closed) ownerqm->domenuclick(this, nullptr);
}

void Tquickmenuitem::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) return; // this row's own click
  auto* other = dynamic_cast<Tquickmenuitem*>(quickUnderPointer());
  if (other && other != this && other->clickable && !other->ownerqm->closed)
    other->ownerqm->domenuclick(other, nullptr);
}

void Tquickmenuitem::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  const bool enabled = mi && mi->enabled;
  const bool title = mi && mi->id == -10;
  int32_t bg = menuColour, text = mi ? mi->fontcolour : 0;
  std::string face = osScreen().fontname();
  int32_t size = osScreen().fontsize();
  if (mi && mi->selected) {
    bg = osBlend().selColour;
    text = 0xFFFFFF;
  } else if (!enabled) {
    if (title) {
      bg = osBlend().FadeColour(0xEAC8AC, menuColour, 50);
      text = 0xFF0000;
      face = "Times New Roman";
      size = int32_t(size * 1.1 + 0.5);
    } else {
      bg = osBlend().FadeColour(menuColour, 0, 5);
      text = 0x808080;
    }
  }
  if (enabled && (isOver || qm)) bg = osBlend().FadeColour(bg, 0x0000FF, 5);
  canvas.Brush.Style = bsSolid;
  if (title) {
    for (int32_t x = 0; x < w; ++x) {
      canvas.Brush.Color =
          TColor(osBlend().FadeColour(bg, menuColour, w > 1 ? 100.0 * x / (w - 1) : 0));
      canvas.FillRect({x, 0, x + 1, h});
    }
  } else {
    canvas.Brush.Color = TColor(bg);
    canvas.FillRect({0, 0, w, h});
  }
  canvas.Pen.Color = TColor(endOfGroup ? 0xC0C0C0 : osBlend().FadeColour(bg, 0, 3));
  canvas.MoveTo(0, h - 1);
  canvas.LineTo(w, h - 1);

  canvas.Font.Name = face;
  canvas.Font.SetSize(size);
  canvas.Font.Style = mi && mi->bold ? fsBold : title ? fsItalic : 0;
  canvas.Font.Color = TColor(text);
  canvas.Brush.Style = bsClear;
  int32_t x = osScreen().gp(6);
  if (mi && mi->boolValue) {
    TsymbolMark mark;
    if (symbolMark("Wingdings", *mi->boolValue ? 252 : 251, mark)) {
      const std::string keep = canvas.Font.Name;
      canvas.Font.Name = mark.face;
      canvas.Font.Color = TColor(mi->selected ? 0xFFFFFF : *mi->boolValue ? 0x008000 : 0x000080);
      canvas.TextOut(osScreen().gp(2), (h - canvas.TextHeight(mark.text)) / 2, mark.text);
      canvas.Font.Name = keep;
      canvas.Font.Color = TColor(text);
    }
    x = osScreen().gp(20);
  }
  const std::string caption = mi ? mi->caption : std::string();
  const int32_t ty = (h - canvas.TextHeight("X")) / 2 - (title ? 2 : 0);
  size_t arrow = caption.find("->");
  const bool right = arrow != std::string::npos;
  if (!right) arrow = caption.find("<-");
  if (caption.empty()) {
    canvas.TextOut(x, ty, "empty");
  } else if (arrow != std::string::npos) {
    // "from -> to": the parts either side of a Wingdings arrow.
    const std::string before = caption.substr(0, arrow);
    canvas.TextOut(osScreen().gp(6), ty, before);
    int32_t ax = osScreen().gp(6) + canvas.TextWidth(before);
    TsymbolMark mark;
    if (symbolMark("Wingdings", right ? 0xE0 : 0xDF, mark)) {
      const std::string keep = canvas.Font.Name;
      const int32_t keepSize = canvas.Font.Size();
      canvas.Font.Name = mark.face;
      canvas.Font.SetSize(osScreen().fontsize(8.0));
      canvas.TextOut(ax + osScreen().gp(2), (int32_t(h * 0.9) - canvas.TextHeight(mark.text)) / 2,
                     mark.text);
      canvas.Font.Name = keep;
      canvas.Font.SetSize(keepSize);
    }
    ax += osScreen().gp(20);
    paintQuickCaption(canvas, ax, ty, caption.substr(arrow + 2));
  } else {
    paintQuickCaption(canvas, x, ty, caption);
  }
  if (mi && mi->count() > 0) {
    canvas.Font.Name = "Arial";
    canvas.Font.SetSize(osScreen().fontsize(7.0));
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(text);
    canvas.TextOut(w - 13, (h - canvas.TextHeight("\u25BA")) / 2, "\u25BA");
  }
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
