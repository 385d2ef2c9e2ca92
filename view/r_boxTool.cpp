// TboxOps: hit test of the box's edges, corners and inside; whole-box and
// edge drags; the painted box with its picture and grid; navigation keys.
#include "view/r_boxTool.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/controls.h"
#include "view/r_navTools.h"

namespace korvane {

namespace {
constexpr int32_t kBoxGrabPixels = 3; // half the width of an edge's grab band
constexpr TColor kBoxRed = 0x0000FF;  // red in the canvas colour order

void boxFire(const TNotifyEvent& e, TzqObject* sender) {
  if (e) e(sender);
}

// The box's pixel rectangle in view v: (left, top) and (right, bottom) as
// they are, not normalised.
TRect boxPixels(const Tview& v, const boxrec& b) {
  TRect r;
  v.screenXY(b.left, b.top, r.left, r.top);
  v.screenXY(b.right, b.bottom, r.right, r.bottom);
  return r;
}

// The grid's lines along one axis: from trunc(lo / step) steps up to
// trunc(hi / step) steps, one step more when hi / step has a fraction.
std::vector<double> boxGridLines(double lo, double hi, double step) {
  std::vector<double> out;
  const double first = std::trunc(lo / step) * step;
  double last = std::trunc(hi / step) * step;
  if (hi / step != std::trunc(hi / step)) last += step;
  const double n = std::floor((last - first) / step + 0.5);
  if (!(n >= 0) || n > 100000) return out; // a grid finer than the pixels is not drawn
  for (int64_t i = 0; i <= int64_t(n); ++i) out.push_back(first + double(i) * step);
  return out;
}
} // namespace

bool boxHitAt(const TRect& b, int32_t x, int32_t y, int32_t grab, bool wantInside, int32_t& hit) {
  hit = TboxOps::hit_none;
  if (x < b.left - grab || x > b.right + grab || y < b.top - grab || y > b.bottom + grab)
    return false;
  if (x < b.left + grab) hit += TboxOps::hit_left;
  if (y < b.top + grab) hit += TboxOps::hit_top;
  if (x > b.right - grab) hit += TboxOps::hit_right;
  if (y > b.bottom - grab) hit += TboxOps::hit_bottom;
  if (hit == TboxOps::hit_none && wantInside) hit = TboxOps::hit_inside;
  return true;
}

TCursor boxHitCursor(int32_t hit) {
  switch (hit) {
  case TboxOps::hit_none:
    return crDefault;
  case TboxOps::hit_inside:
    return crSizeAll;
  case TboxOps::hit_left:
  case TboxOps::hit_right:
    return crSizeWE;
  case TboxOps::hit_top:
  case TboxOps::hit_bottom:
    return crSizeNS;
  case TboxOps::hit_top + TboxOps::hit_right:
  case TboxOps::hit_bottom + TboxOps::hit_left:
    return crSizeNESW;
  default:
    return crSizeNWSE;
  }
}

TboxOps::TboxOps() = default;
TboxOps::~TboxOps() = default;

void TboxOps::refresh() {
  boxFire(onNeedRefresh, fview);
}

void TboxOps::hitTest() {
  fhit = hit_none;
  if (!fview) return;
  const Tview& v = *fview;
  boxi = boxPixels(v, extent);
  const int32_t x = v.cursorx, y = v.cursory;
  if (!boxHitAt(boxi, x, y, kBoxGrabPixels, wantInside, fhit) || !win) return;
  win->SetCursor(boxHitCursor(fhit));
}

void TboxOps::doMouseDown2(TzqObject*) {
  if (!fview || fhit <= hit_none) {
    fdragging = false;
    return;
  }
  lastx = fview->cursorx;
  lasty = fview->cursory;
}

void TboxOps::dragStep() {
  Tview& v = *fview;
  boxBm = nullptr;
  if (fhit == hit_inside) {
    const double mp = v.mp();
    const int32_t dx = v.cursorx - lastx, dy = v.cursory - lasty;
    extent.left += dx * mp;
    extent.right += dx * mp;
    extent.top -= dy * mp;
    extent.bottom -= dy * mp;
    lastx = v.cursorx;
    lasty = v.cursory;
  } else {
    double wx = 0, wy = 0;
    v.worldXY(wx, wy, v.cursorx, v.cursory);
    if (fhit & hit_left) extent.left = wx;
    if (fhit & hit_right) extent.right = wx;
    if (fhit & hit_top) extent.top = wy;
    if (fhit & hit_bottom) extent.bottom = wy;
  }
  refresh();
  boxFire(onChanged, this);
}

void TboxOps::doMouseMove2(TzqObject*) {
  if (!fview) return;
  if (fdragging && fhit > hit_none)
    dragStep();
  else if (!fdragging)
    hitTest();
}

void TboxOps::doMouseUp2(TzqObject*) {
  fdragging = false;
  boxFire(onChanged, this);
  refresh();
}

void TboxOps::drawGrid(Tcanvas& cv) {
  const std::vector<double> xs = boxGridLines(extent.left, extent.right, grid);
  const std::vector<double> ys = boxGridLines(extent.bottom, extent.top, grid);
  if (xs.empty() || ys.empty()) return;
  const Tview& v = *fview;
  cv.Pen.Color = kBoxRed;
  cv.Pen.Width = 1;
  cv.Pen.Style = psDot;
  int32_t px = 0, py = 0, qx = 0, qy = 0;
  for (double x : xs) {
    v.screenXY(x, ys.front(), px, py);
    v.screenXY(x, ys.back(), qx, qy);
    cv.MoveTo(px, py);
    cv.LineTo(qx, qy);
  }
  for (double y : ys) {
    v.screenXY(xs.front(), y, px, py);
    v.screenXY(xs.back(), y, qx, qy);
    cv.MoveTo(px, py);
    cv.LineTo(qx, qy);
  }
  cv.Pen.Style = psSolid;
}

void TboxOps::doPaint2(TzqObject*) {
  setproc("TboxOps.doPaint2");
  ProcGuard guard(*this);
  if (!fview || !topbm || topbm->Empty()) return;
  boxi = boxPixels(*fview, extent);
  Tcanvas& cv = topbm->Canvas();
  if (livebm) cv.Draw(0, 0, *livebm);
  if (boxBm && !boxBm->Empty()) {
    if (Tdc* dc = cv.Handle()) dc->SetStretchBltMode(HALFTONE);
    cv.StretchDraw(boxi, *boxBm);
  }
  if (grid > 0) drawGrid(cv);
  cv.Pen.Color = kBoxRed;
  cv.Pen.Width = 2;
  cv.Pen.Style = psSolid;
  cv.Brush.Style = bsClear;
  cv.Rectangle(boxi);
  cv.Brush.Style = bsSolid;
  cv.Pen.Color = clBlack;
  cv.Pen.Width = 1;
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
}

void TboxOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  const bool navKey = (key >= 36 && key <= 40) || key == 77 || key == 107 || key == 109;
  if (navKey && navOps) navOps->doKeyUp(sender, key, shift);
}

} // namespace korvane
