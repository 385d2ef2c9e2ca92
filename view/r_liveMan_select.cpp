// TliveMan: the select tool's previews on the live bitmap.
// Operations: HighlightObject, HighlightObjects, HighlightStart,
// HighlightBox, showDragged, showRotated, applyRotation.
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_trig.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bufLine.h"
#include "view/r_liveMan.h"

namespace korvane {

namespace {

// Turns (px, py) about (xc, yc) by delta radians clockwise (bearings from
// north).
void lmsTurn(double& px, double& py, double xc, double yc, double delta) {
  const double d = std::hypot(px - xc, py - yc);
  const double b = trig->arcTan(px - xc, py - yc);
  px = xc + d * std::sin(b + delta);
  py = yc + d * std::cos(b + delta);
}

// One object in screen points with the canvas's pen and brush: a point as
// a circle of radius 4, a line as polylines, a polygon at opacity 50.
void lmsDrawShape(Tcanvas& canvas, int32_t type, const Tpoints& pts, const TiList& counts) {
  if (pts.empty()) return;
  if (type == o_point) {
    canvas.Ellipse(pts[0].x - 4, pts[0].y - 4, pts[0].x + 4, pts[0].y + 4);
  } else if (type == o_line) {
    osCanvas().polyline(canvas, pts, counts);
  } else if (type == o_polyGon) {
    osCanvas().polygon(canvas, pts, counts, 50);
  }
}

} // namespace

void TliveMan::HighlightObject(Tview& v, Tgob& gob, TColorRef colour, bool withFill) {
  bufLine->highlightObject(v, gob.xy, gob.obType(), osScreen().gp(18), osScreen().gp(8), colour, 60,
                           withFill);
}

void TliveMan::HighlightObjects(Tview& v, TgobArray& g, TColorRef colour) {
  const size_t n = size_t(g.count());
  obTypes.assign(n, 0);
  a.assign(n, Tpoints{});
  polys.assign(n, TiList{});
  std::vector<TpolyXyValues> parts(n);
  for (size_t i = 0; i < n; ++i) {
    Tgob* ob = g.getItem(int32_t(i));
    if (!ob || ob->state == gob_hidden) continue;
    obTypes[i] = ob->obType();
    parts[i] = ob->xy;
    v.screenXY(ob->xy, a[i], polys[i]);
  }
  bufLine->highlightObjects(v, parts, obTypes, osScreen().gp(16), osScreen().gp(6), colour, 60);
}

void TliveMan::showDragged(Tcanvas& canvas, int32_t dx, int32_t dy) {
  for (size_t i = 0; i < obTypes.size() && i < a.size(); ++i) {
    if (obTypes[i] <= 0) continue;
    Tpoints pts = a[i];
    for (TPoint& p : pts) p.x += dx, p.y += dy;
    lmsDrawShape(canvas, obTypes[i], pts, polys[i]);
  }
}

void TliveMan::HighlightStart(Tcanvas& canvas, Tview& v, Tgob& gob) {
  if (gob.obType() != o_line) return;
  int32_t x = 0, y = 0;
  if (!v.screenXY(gob.xy, x, y)) return;
  canvas.Pen.Handle.reset();
  canvas.Pen.Color = TColor(osBlend().FadeColour(16776960, 16711680, 25));
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Brush.Style = bsClear;
  canvas.Ellipse(x - 6, y - 6, x + 7, y + 7);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

void TliveMan::HighlightBox(Tview& v, TgobArray& g) {
  g.updateBounds();
  selG = &g;
  TRect t;
  v.screenXY(g.x1, g.y2, t.left, t.top);
  v.screenXY(g.x2, g.y1, t.right, t.bottom);
  selXc = (g.x1 + g.x2) / 2;
  selYc = (g.y1 + g.y2) / 2;
  selBox = t;
  t = TRect{t.left - 4, t.top - 4, t.right + 4, t.bottom + 4};
  const int32_t w = osScreen().gp(8);
  rotateBox = TRect{t.left - w, t.top - w, t.left, t.top};
  dragBox = TRect{t.right, t.bottom, t.right + w, t.bottom + w};
  const int32_t hx = t.left - w / 2, hy = t.top - w / 2;
  const int32_t cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
  startAngle = trig->arcTan(double(hx - cx), double(cy - hy));
  Tcanvas* cvp = v.canvas ? v.canvas : (v.bm() ? &v.bm()->Canvas() : nullptr);
  if (!cvp) return;
  Tcanvas& cv = *cvp;
  cv.Brush.Style = bsClear;
  const auto oldPen = cv.Pen;
  cv.Pen.Handle = osCanvas().dottedpen(255);
  cv.Rectangle(t);
  selXci = cx;
  selYci = cy;
  const int32_t m = osScreen().gp(30);
  cv.MoveTo(cx - m, cy);
  cv.LineTo(cx + m, cy);
  cv.MoveTo(cx, cy - m);
  cv.LineTo(cx, cy + m);
  cv.Pen = oldPen;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(16776960);
  cv.Pen.Handle.reset();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = clBlack;
  const int32_t mx = (dragBox.left + dragBox.right) / 2, my = (dragBox.top + dragBox.bottom) / 2;
  const TPoint diamond[5] = {{mx, dragBox.top},
                             {dragBox.right, my},
                             {mx, dragBox.bottom},
                             {dragBox.left, my},
                             {mx, dragBox.top}};
  cv.Polygon(diamond, 5);
  cv.Ellipse(rotateBox);
}

void TliveMan::showRotated(Tview& v, double x, double y) {
  if (!selG) return;
  Tcanvas* cvp = v.canvas ? v.canvas : (v.bm() ? &v.bm()->Canvas() : nullptr);
  if (!cvp) return;
  Tcanvas& cv = *cvp;
  const double delta = trig->arcTan(x - selXc, y - selYc) - startAngle;
  const double bx[5] = {selG->x1, selG->x2, selG->x2, selG->x1, selG->x1};
  const double by[5] = {selG->y1, selG->y1, selG->y2, selG->y2, selG->y1};
  Tpoints frame(5);
  for (int k = 0; k < 5; ++k) {
    double px = bx[k], py = by[k];
    lmsTurn(px, py, selXc, selYc, delta);
    v.screenXY(px, py, frame[size_t(k)].x, frame[size_t(k)].y);
  }
  cv.Polyline(frame.data(), 5);
  for (int32_t i = 0; i < selG->count(); ++i) {
    Tgob* ob = selG->getItem(i);
    if (!ob || ob->state == gob_hidden) continue;
    Tpoints pts;
    TiList counts;
    for (const Txyvalues& part : ob->xy) {
      for (const xyrec& p : part) {
        double px = p.x, py = p.y;
        lmsTurn(px, py, selXc, selYc, delta);
        TPoint q;
        v.screenXY(px, py, q.x, q.y);
        pts.push_back(q);
      }
      counts.push_back(int32_t(part.size()));
    }
    // A line is one polyline through all its points.
    if (ob->obType() == o_line) counts.assign(1, int32_t(pts.size()));
    lmsDrawShape(cv, ob->obType(), pts, counts);
  }
  const int32_t m = osScreen().gp(30);
  cv.MoveTo(selXci - m, selYci);
  cv.LineTo(selXci + m, selYci);
  cv.MoveTo(selXci, selYci - m);
  cv.LineTo(selXci, selYci + m);
}

void TliveMan::applyRotation(Tview& v, double x, double y) {
  (void)v;
  if (!selG) return;
  const double delta = trig->arcTan(x - selXc, y - selYc) - startAngle;
  for (int32_t i = 0; i < selG->count(); ++i) {
    Tgob* ob = selG->getItem(i);
    if (!ob || ob->state == gob_hidden) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) lmsTurn(p.x, p.y, selXc, selYc, delta);
    ob->updateBounds();
  }
  selG->updateBounds();
}

} // namespace korvane
