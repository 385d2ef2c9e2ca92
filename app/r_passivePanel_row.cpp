// A row of the Passive layers panel: painting, the pointer zones, the hover
// timer of the row menu and dragging a row onto another.
#include <algorithm>

#include "app/r_passivePanel.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

// (r, g, b) as a colour value.
TColor lpRgb(int32_t r, int32_t g, int32_t b) {
  return TColor(RGB(uint8_t(r), uint8_t(g), uint8_t(b)));
}

TColor lpColour(int32_t value) {
  return TColor(value);
}

} // namespace

TlayerItem::TlayerItem(Tcontrol* owner) : TZQcontrol(owner) {}

TlayerItem::~TlayerItem() {
  stopTimer();
  closeMenu();
}

void TlayerItem::setsel(bool value) {
  if (fselected == value) return;
  fselected = value;
  Invalidate();
}

void TlayerItem::stopTimer() {
  timer.reset();
  timerTicks = 0;
}

void TlayerItem::closeMenu() {
  if (!qm) return;
  TquickMenu* m = qm;
  qm = nullptr;
  closeQuickMenu(m);
  Invalidate();
}

int32_t TlayerItem::hitAt(int32_t px, int32_t py) const {
  if (!(py > 4 && py < Height() - 4 && px > 4)) return 0;
  if (px >= osScreen().gp(18)) return 2;
  return flayer && flayer->valid ? 1 : 0;
}

void TlayerItem::Paint(Tcanvas& c) {
  const TRect r = ClientRect();
  const int32_t w = r.right, h = r.bottom, mid = h / 2;
  const bool valid = flayer && flayer->valid;
  const bool hidden = flayer && flayer->fhidden;
  TColor text = clBlack;
  if (fselected) {
    c.Brush.Color = lpRgb(0, 128, 0);
    text = clWhite;
  } else {
    const int32_t base = hidden ? RGB(220, 220, 220) : colour;
    c.Brush.Color =
        lpColour(hit != -1 || qm ? osBlend().FadeColour(RGB(255, 0, 0), base, 95) : base);
  }
  c.Brush.Style = bsSolid;
  c.FillRect(r);
  c.Pen.Handle.reset();
  c.Pen.Color = clBlack;
  if (panel && index < int32_t(panel->a.size()) - 1) {
    c.Pen.Handle = osCanvas().dottedpen(0);
    c.MoveTo(0, 0);
    c.LineTo(w, 0);
    c.Pen.Handle.reset();
  }
  c.MoveTo(0, 0);
  c.LineTo(0, h);

  // Visibility mark: a box, crossed when hidden, ticked when shown.
  const int32_t bx = 3, by = 3, bs = std::max(4, h - 6);
  auto pinkSquare = [&] {
    c.Brush.Color = lpRgb(255, 128, 128);
    c.Pen.Color = lpRgb(255, 128, 128);
    c.Rectangle(bx, by, bx + bs, by + bs);
  };
  int32_t vis = 1;
  if (valid && !hidden) {
    Tproject* p = panel ? panel->proj() : nullptr;
    if (p && p->view) vis = flayer->visible(*p->view);
  }
  if (!valid) {
    pinkSquare();
  } else {
    TColor mark = hidden ? lpRgb(128, 0, 0) : vis > 0 ? lpRgb(0, 128, 0) : lpRgb(128, 128, 128);
    if (!hidden && vis <= 0) pinkSquare();
    if (fselected) mark = clWhite;
    c.Pen.Color = mark;
    c.Brush.Style = bsClear;
    c.Rectangle(bx + 1, by + 1, bx + bs - 1, by + bs - 1);
    if (hidden) {
      c.MoveTo(bx + 3, by + 3);
      c.LineTo(bx + bs - 3, by + bs - 3);
      c.MoveTo(bx + bs - 4, by + 3);
      c.LineTo(bx + 2, by + bs - 3);
    } else {
      c.MoveTo(bx + 3, by + bs / 2);
      c.LineTo(bx + bs / 2 - 1, by + bs - 4);
      c.LineTo(bx + bs - 3, by + 3);
    }
    c.Brush.Style = bsSolid;
  }

  // Type box.
  if (valid) {
    const int32_t tx = osScreen().gp(24), hs = 6;
    const TColor outline = flayer->predefined > 0 ? lpRgb(0, 0, 255)
                           : fselected            ? lpRgb(220, 220, 220)
                                                  : lpRgb(128, 128, 128);
    c.Pen.Color = outline;
    c.Brush.Style = bsClear;
    c.Rectangle(tx - hs, mid - hs, tx + hs, mid + hs);
    c.Brush.Style = bsSolid;
    if (flayer->fileClass == 1 && flayer->predefined == 0) {
      c.Pen.Color = fselected ? clWhite : clBlack;
      c.MoveTo(tx - 4, mid + 3);
      c.LineTo(tx - 1, mid - 3);
      c.LineTo(tx + 1, mid + 3);
      c.LineTo(tx + 4, mid - 3);
    } else if (flayer->predefined == 0 && flayer->fileClass == 2 && flayer->ftype != 166) {
      const int32_t q = hs / 2;
      for (int32_t yy = -hs; yy < hs; yy += q)
        for (int32_t xx = -hs; xx < hs; xx += q) {
          const int32_t down = (yy + hs) * 100 / (2 * hs), across = (xx + hs) * 100 / (2 * hs);
          const int32_t col =
              osBlend().FadeColour(osBlend().FadeColour(RGB(220, 255, 220), RGB(255, 0, 0), down),
                                   RGB(100, 100, 255), across);
          c.Brush.Color = lpColour(col);
          c.FillRect(TRect{tx + xx, mid + yy, tx + xx + q, mid + yy + q});
        }
    } else if (flayer->predefined > 0 || flayer->ftype == 166) {
      c.Font.Name = osScreen().fontname();
      c.Font.SetSize(7);
      c.Font.Color = flayer->ftype == 166 ? lpRgb(0, 0, 255) : clBlack;
      const std::string g = flayer->predefined == 30   ? "i"
                            : flayer->predefined == 31 ? "O"
                            : flayer->predefined > 0   ? "uk"
                                                       : "w";
      c.Brush.Style = bsClear;
      c.TextOut(tx - c.TextWidth(g) / 2, mid - c.TextHeight(g) / 2, g);
      c.Brush.Style = bsSolid;
    }
  }

  // Menu arrow.
  box = TRect{w - osScreen().gp(16), 0, w, h};
  const int32_t ax = w - osScreen().gp(16) + 3;
  const bool editorHere =
      panel && panel->links.editorLayer && flayer && panel->links.editorLayer() == flayer;
  const TPoint tri[3] = {editorHere ? TPoint{ax + 7, mid - 4} : TPoint{ax, mid - 4},
                         editorHere ? TPoint{ax, mid} : TPoint{ax + 7, mid},
                         editorHere ? TPoint{ax + 7, mid + 4} : TPoint{ax, mid + 4}};
  c.Pen.Color = qm ? lpRgb(160, 0, 0) : lpRgb(0, 0, 255);
  c.Brush.Color = qm ? lpRgb(160, 0, 0) : clWhite;
  if (editorHere) c.Brush.Color = c.Pen.Color = fselected ? clWhite : clBlack;
  c.Polygon(tri, 3);

  // Name.
  const std::string name = flayer ? flayer->name : std::string();
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Font.Color = !valid      ? lpRgb(255, 0, 0)
                 : fselected ? clWhite
                 : hidden    ? lpRgb(128, 128, 128)
                             : clBlack;
  if (!flayer) c.Font.Color = text;
  c.Brush.Style = bsClear;
  c.TextRect(TRect{osScreen().gp(18), 0, std::max(osScreen().gp(18), w - osScreen().gp(34)), h},
             osScreen().gp(32), mid - c.TextHeight("Ag") / 2, name);
  c.Brush.Style = bsSolid;
  const bool wide = c.TextWidth(name) > w - osScreen().gp(52);
  SetHint(wide ? name : std::string());
  SetShowHint(wide);
}

void TlayerItem::hoverStep() {
  if (!panel) return;
  if (panel->now() - lastHidden < 1000) return;
  Tlayer* shown = panel->links.editorLayer ? panel->links.editorLayer() : nullptr;
  if (shown && shown == flayer) return;
  if (shown && panel->links.hideEditor) {
    panel->links.hideEditor();
    for (TlayerItem* r : panel->a) r->setsel(false);
  }
  if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
    SetCursor(crHandPoint);
    if (!timer && !qm) {
      buildMenu();
      timer = std::make_unique<Ttimer>();
      timer->SetInterval(20);
      timer->SetOnTimer([this](Ttimer&) { doTimer(); });
      timer->SetEnabled(true);
    }
  } else {
    stopTimer();
    SetCursor(crDefault);
    closeMenu();
  }
}

void TlayerItem::doTimer() {
  if (timerTicks++ == 0) {
    lastx = x;
    lasty = y;
    return;
  }
  if (x == lastx && y == lasty) {
    stopTimer();
    Tlayer* shown = panel && panel->links.editorLayer ? panel->links.editorLayer() : nullptr;
    if (!(shown && shown == flayer) && root) {
      qm = new TquickMenu(this, root.get(), &qm);
      // A ticked Boolean entry arrives as its quick-menu row.
      qm->onMenuClick = [this](Tcontrol* r, TmenuItem3* item) {
        if (!item)
          if (auto* q = dynamic_cast<Tquickmenuitem*>(r)) item = q->mi;
        if (item && onMenu) onMenu(item);
      };
      qm->show();
      Invalidate();
    }
    return;
  }
  lastx = x;
  lasty = y;
}

void TlayerItem::MouseMove(TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseMove(shift, px, py);
  x = px;
  y = py;
  if (dragging) {
    overItem = rowAt ? rowAt(ClientToScreen(TPoint{px, py})) : nullptr;
    if (overItem) {
      const TPoint c = overItem->ScreenToClient(ClientToScreen(TPoint{px, py}));
      overItem->overTopHalf = c.y < Height() / 2;
      if (panel && overItem->index == int32_t(panel->a.size()) - 1) overItem->overTopHalf = false;
    }
    Screen().SetCursor(overItem && overItem != this ? crDrag : crNoDrop);
    return;
  }
  hit = hitAt(px, py);
  if (hit == 0 && !(py > 4 && py < Height() - 4 && px > 4)) {
    stopTimer();
  } else {
    hoverStep();
  }
  if (box.right == 0 || !(px >= box.left)) SetCursor(hit > 0 ? crHandPoint : crDefault);
  overItem = nullptr;
}

void TlayerItem::MouseDown(TMouseButton button, TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseDown(button, shift, px, py);
  if (button != TMouseButton::mbLeft) return;
  if (px > osScreen().gp(18) && px < Width() - osScreen().gp(18)) {
    if (onStartDrop) onStartDrop(this);
    dragging = true;
    overItem = nullptr;
  }
}

void TlayerItem::MouseUp(TMouseButton button, TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseUp(button, shift, px, py);
  if (button != TMouseButton::mbLeft || !dragging) return;
  dragging = false;
  Screen().SetCursor(crDefault);
  TlayerItem* target = overItem;
  overItem = nullptr;
  if (onDrop) onDrop(target);
}

void TlayerItem::MouseEnter() {
  TZQcontrol::MouseEnter();
  hit = 0;
  Invalidate();
}

void TlayerItem::MouseLeave() {
  TZQcontrol::MouseLeave();
  hit = -1;
  stopTimer();
  if (qm && !qm->MouseInMenu()) closeMenu();
  Invalidate();
}

// A release over the row itself is a click; a drag onto another row is not.
void TlayerItem::Click() {
  TZQcontrol::Click();
  hit = hitAt(x, y);
  if (onRowClick) onRowClick(this);
}

} // namespace korvane
