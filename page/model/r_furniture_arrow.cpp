// Callout arrows of the page: a stem from a box's centre to its tip,
// straight or bent along a circle, with an arrow head, blob or ring.
// Operations: Tfurniture::DrawArrows, DrawArrow.
//
// The stem never crosses its own box, and the arrow is drawn only when its
// tip lies outside the box (and, when the page has a main map, inside it).
// A tip that follows a ground point takes its offset from where the main map
// shows that point.
#include <algorithm>
#include <cmath>

#include "foundation/r_os_canvas.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

constexpr double kArrowPi = 3.14159265358979323846;
constexpr double kArrowFar = 1e7; // tips farther than this many pixels are not drawn

// The bearing of (dx, dy) in 0 .. 2 pi: a point at bearing a lies at
// (sin a, cos a) from the centre, y growing downwards.
double arrowBearing(double dx, double dy) {
  double a = std::atan2(dx, dy);
  if (a < 0) a += 2 * kArrowPi;
  return a;
}

int32_t arrowRound(double v) {
  return int32_t(std::nearbyint(std::clamp(v, -kArrowFar, kArrowFar)));
}

} // namespace

int32_t Tfurniture::pixels(const Tview& view, double mm) const {
  const double v = mm * view.ppmm() * magnify;
  if (!std::isfinite(v)) return 0;
  const int32_t n = arrowRound(v);
  return mm > 0 && n < 1 ? 1 : n;
}

void Tfurniture::DrawArrows(Tview& view) {
  for (Tpageitem* b : preorder(root.get()))
    if (b->getArrow()) DrawArrow(view, b->screenBox(view), b, false);
}

void Tfurniture::DrawArrow(Tview& view, const TRect& box, Tpageitem* p, bool dragging) {
  if (!p || !p->arrowUsed) return;
  const int32_t x0 = (box.left + box.right) / 2, y0 = (box.top + box.bottom) / 2;
  if (!mapViews.empty()) fmainMap = 0;
  const TboxRecPlus* m = mainMap();
  if ((p->arrowx != 0 || p->arrowy != 0) && m && m->right > m->left && m->top > m->bottom) {
    double gx = p->arrowx, gy = p->arrowy;
    if (p->ftype == t_map && p->mapData) {
      gx = p->mapData->centrex;
      gy = p->mapData->centrey;
    }
    const double u = (gx - m->left) / (m->right - m->left),
                 v = (gy - m->bottom) / (m->top - m->bottom);
    const double px = m->x + m->widthmm * u, py = m->y - (1 - v) * m->heightmm;
    if (std::isfinite(px) && std::isfinite(py)) {
      p->arrowxmm = px - (p->getx() + p->fwidth / 2);
      p->arrowymm = py - (p->gety() - p->fheight / 2);
    }
  }
  const double fx = x0 + double(pixels(view, p->arrowxmm)),
               fy = y0 - double(pixels(view, p->arrowymm));
  const int32_t xi = arrowRound(fx), yi = arrowRound(fy);
  p->arrowXi = xi;
  p->arrowYi = yi;
  if (xi >= box.left && xi < box.right && yi >= box.top && yi < box.bottom) return;
  fHasArrows = true;
  Tcanvas* cv = view.canvas;
  if (!cv || !cv->Handle()) return;
  if (m && m->p) {
    const TRect mr = m->p->screenBox(view);
    if (xi < mr.left || xi >= mr.right || yi < mr.top || yi >= mr.bottom) return;
  }
  Tdc& dc = *cv->Handle();
  const int32_t saved = dc.SaveDC();
  dc.ExcludeClipRect(box.left, box.top, box.right, box.bottom);
  if (!dragging) {
    cv->Pen.Color = p->linecolour < 0 ? 0 : p->linecolour;
    cv->Pen.Width = std::max(1, pixels(view, p->arrowLineMM > 0 ? p->arrowLineMM : 0.4));
    cv->Pen.Style = psSolid;
  }
  cv->Brush.Color = cv->Pen.Color;
  cv->Brush.Style = bsSolid;
  const int32_t head = p->arrowType;
  int32_t disk = 0;
  if (head == 6) disk = pixels(view, p->arrowSizemm / 2);
  if (head == 3 || head == 4) disk = pixels(view, p->arrowSizemm / 3);
  int32_t diskLevel = 0;
  if (disk > 0) {
    diskLevel = dc.SaveDC();
    const Trgn hole = Trgn::fromEllipse(xi - disk, yi - disk, xi + disk, yi + disk);
    dc.ExtSelectClipRgn(&hole, RGN_DIFF);
  }
  double alpha = 0;
  const int32_t curve = std::clamp(p->arrowCurve, -100, 100);
  const double dx = xi - x0, dy = yi - y0;
  const double d = std::hypot(dx, dy) / 2;
  if (curve == 0 || !(d > 0)) {
    cv->MoveTo(x0, y0);
    cv->LineTo(xi, yi);
    alpha = arrowBearing(dx, dy) - kArrowPi;
  } else {
    cv->MoveTo(x0 + 5, y0);
    cv->LineTo(x0, y0);
    const double xm = x0 + dx / 2, ym = y0 + dy / 2;
    const double k = 100 - std::abs(curve);
    const double root = std::sqrt(10000 - k * k);
    const double r = 100 * d / root;
    double v = k * d / root;
    if (curve < 0) v = -v;
    const double s = dy / (2 * d), c = dx / (2 * d);
    const double cx = xm - s * v, cy = ym + c * v;
    const double a1 = arrowBearing(x0 - cx, y0 - cy);
    double a2 = arrowBearing(xi - cx, yi - cy);
    if (curve > 0)
      while (a2 > a1) a2 -= 2 * kArrowPi;
    else
      while (a1 > a2) a2 += 2 * kArrowPi;
    TPoint pts[21];
    pts[0] = TPoint{x0, y0};
    for (int32_t n = 1; n <= 20; ++n) {
      const double a = a1 + (a2 - a1) * n / 20;
      pts[n] = TPoint{arrowRound(cx + r * std::sin(a)), arrowRound(cy + r * std::cos(a))};
    }
    cv->Polyline(pts, 21);
    alpha = curve > 0 ? a2 + kArrowPi / 2 : a2 - kArrowPi / 2;
  }
  if (diskLevel > 0) dc.RestoreDC(diskLevel);
  if (head == 3 || head == 4) {
    const double f = p->arrowSizemm * view.ppmm() * magnify;
    const double e = head == 3 ? kArrowPi / 8 : kArrowPi / 16;
    if (std::isfinite(f) && std::abs(f) < kArrowFar) {
      const TPoint tri[3] = {TPoint{xi, yi},
                             TPoint{arrowRound(xi + f * std::sin(alpha - e)),
                                    arrowRound(yi + f * std::cos(alpha - e))},
                             TPoint{arrowRound(xi + f * std::sin(alpha + e)),
                                    arrowRound(yi + f * std::cos(alpha + e))}};
      const TpenStyle keep = cv->Pen.Style;
      cv->Pen.Style = psClear;
      cv->Polygon(tri, 3);
      cv->Pen.Style = keep;
    }
  } else if (head == 5) {
    const int32_t r = pixels(view, p->arrowSizemm / 2);
    const TpenStyle keep = cv->Pen.Style;
    cv->Pen.Style = psClear;
    cv->Ellipse(xi - r, yi - r, xi + r, yi + r);
    cv->Pen.Style = keep;
  } else if (head == 6) {
    const int32_t r = pixels(view, p->arrowSizemm / 2);
    cv->Brush.Style = bsClear;
    cv->Ellipse(xi - r, yi - r, xi + r, yi + r);
  }
  if (saved > 0) dc.RestoreDC(saved);
  cv->Brush.Style = bsSolid;
  cv->Pen.Width = 1;
}

void Tfurniture::DrawSelection(Tview& view, Tpageitem* p, bool solidLine) {
  if (!p || !view.canvas) return;
  Tcanvas& cv = *view.canvas;
  TRect r = p->screenBox(view);
  cv.Brush.Style = bsClear;
  if (solidLine) {
    cv.Pen.Handle = osCanvas().solidpenSquare(255, 2);
    r.right += 1;
    r.bottom += 1;
    cv.Rectangle(TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
  } else {
    cv.Pen.Handle = osCanvas().dottedpen(255);
    cv.Rectangle(r);
    cv.Rectangle(TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
  }
  cv.Pen.Handle.reset();
  if (p->parent) {
    const TRect q = p->parent->screenBox(view);
    cv.Pen.Color = TColor(255);
    cv.Pen.Width = 2;
    cv.Pen.Style = psSolid;
    if (p->fanchor & anchor_tl) osCanvas().anchor(cv, q.left, q.top);
    if (p->fanchor & anchor_tr) osCanvas().anchor(cv, q.right, q.top);
    if (p->fanchor & anchor_br) osCanvas().anchor(cv, q.right, q.bottom);
    if (p->fanchor & anchor_bl) osCanvas().anchor(cv, q.left, q.bottom);
    cv.Pen.Width = 1;
  }
  cv.Brush.Style = bsSolid;
}

void Tfurniture::DrawPageOnly(Tview& view) {
  if (root) drawBox(view, root.get(), true);
}

} // namespace korvane
