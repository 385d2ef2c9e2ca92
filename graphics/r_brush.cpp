// Freehand region brush and traced-line tidying: TrgnDraw (MouseDown,
// MouseMove, MouseUp, MouseQuit, DrawBrush, doLine, Polyline, getXY, bounds)
// and TTidyLine (tidy, thin).
#include "graphics/r_brush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "graphics/r_rgnMake.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

constexpr int32_t kThinningPasses = 6;
constexpr double kDegrees = 57.29577951308232;

int32_t roundEvenBrush(double v) {
  return int32_t(std::nearbyint(v));
}

TRect grown(const TRect& b, int32_t by) {
  return TRect{b.left - by, b.top - by, b.right + by, b.bottom + by};
}

// Appends p unless it equals the last point exactly.
void addPoint(Txyvalues& xy, const xyrec& p) {
  if (xy.empty() || !(xy.back() == p)) xy.push_back(p);
}

} // namespace

// ---------------------------------------------------------------------------
TrgnDraw::TrgnDraw() : TzqObject(""), rm(std::make_unique<TrgnMake>()) {}

TrgnDraw::~TrgnDraw() = default;

Tcanvas& TrgnDraw::canvas() {
  TdibSection* bm = &rm->mono();
  if (!fcanvas || fcanvas->Handle()->bitmap() != bm) fcanvas = std::make_unique<Tcanvas>(bm);
  return *fcanvas;
}

void TrgnDraw::setClip(const Trgn* clip) {
  canvas().Handle()->SelectClipRgn(clip);
}

TdibSection& TrgnDraw::getbm() {
  return rm->mono();
}

void TrgnDraw::setPenWidth(int32_t value) {
  fpenwidth = value;
  fwid = 0;
}

TRect TrgnDraw::bounds() const {
  return grown(t, fpenwidth / 2);
}

TRect TrgnDraw::lastBounds() const {
  return grown(flast, fpenwidth / 2);
}

void TrgnDraw::DrawBrush(Tcanvas& c, int32_t x, int32_t y) {
  const int32_t i = fpenwidth / 2;
  c.Pen.Style = psClear;
  switch (brushShape) {
  case brush_circle:
    c.Ellipse(x - i, y - i, x + i, y + i);
    break;
  case brush_tri_up:
  case brush_tri_down: {
    const int32_t k = roundEvenBrush(2.0 * i / rt3);
    const int32_t dx = roundEvenBrush(k / 2.0 * rt3), dy = roundEvenBrush(k / 2.0);
    const int32_t s = brushShape == brush_tri_up ? 1 : -1; // apex up or down
    const TPoint pts[4] = {
        {x, y - s * k}, {x + dx, y + s * dy}, {x - dx, y + s * dy}, {x, y - s * k}};
    c.Polygon(pts, 4);
    break;
  }
  case brush_square:
    c.Rectangle(x - i, y - i, x + i, y + i);
    break;
  default:
    break;
  }
  c.Pen.Style = psSolid;
}

void TrgnDraw::doLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2 && y1 == y2) return;
  Tcanvas& c = canvas();
  const int64_t ddx = int64_t(x2) - x1, ddy = int64_t(y2) - y1;
  if (std::llabs(ddx) >= std::llabs(ddy)) {
    const int32_t step = x2 < x1 ? -1 : 1;
    for (int32_t u = x1; u != x2; u += step)
      DrawBrush(c, u, roundEvenBrush(y1 + double(u - x1) / double(ddx) * double(ddy)));
  } else {
    const int32_t step = y2 < y1 ? -1 : 1;
    for (int32_t u = y1; u != y2; u += step)
      DrawBrush(c, roundEvenBrush(x1 + double(u - y1) / double(ddy) * double(ddx)), u);
  }
  DrawBrush(c, x2, y2);
  lastx = x2;
  lasty = y2;
}

void TrgnDraw::MouseDown(int32_t X, int32_t Y) {
  r = nullptr;
  if (!vw) return;
  fdrawing = true;
  const TRect& box = vw->box;
  if (!rm->growBm(box.right, box.bottom)) {
    seterr("MouseDown: no memory for the brush bitmap");
    fdrawing = false;
    return;
  }
  Tcanvas& c = canvas();
  setClip(nullptr);
  c.Brush.Color = clBlack;
  c.Brush.Style = bsSolid;
  c.FillRect(box);
  if (fwid > 0 && vw->mp() > 0) {
    const double px = std::nearbyint(fwid / vw->mp());
    fpenwidth = px >= 1 ? int32_t(std::min(px, 1e6)) : 1;
  }
  c.Pen.Color = clWhite;
  c.Pen.Width = fpenwidth;
  c.Pen.Style = psSolid;
  if (clipRgn) setClip(clipRgn);
  firstx = lastx = X;
  firsty = lasty = Y;
  c.Brush.Color = clWhite;
  DrawBrush(c, X, Y);
  c.MoveTo(X, Y);
  t = TRect{X, Y, X, Y};
}

void TrgnDraw::MouseMove(int32_t X, int32_t Y) {
  if (!vw || !fdrawing) return;
  if (clipRgn) setClip(clipRgn);
  const int32_t x0 = lastx, y0 = lasty;
  doLine(x0, y0, X, Y);
  flast = TRect{std::min(x0, X), std::min(y0, Y), std::max(x0, X), std::max(y0, Y)};
  t.left = std::min(t.left, X);
  t.top = std::min(t.top, Y);
  t.right = std::max(t.right, X);
  t.bottom = std::max(t.bottom, Y);
}

bool TrgnDraw::MouseUp() {
  if (!vw || !fdrawing) return false;
  const TRect b = bounds();
  r = rm->MonoToRgn(b.left, b.top, b.right, b.bottom, rm->mono());
  rscan = rm->scans();
  setClip(nullptr);
  fdrawing = false;
  if (!r) return false;
  if (onResult) onResult(this);
  return true;
}

void TrgnDraw::MouseQuit() {
  if (!vw || !fdrawing) return;
  setClip(nullptr);
  fdrawing = false;
}

bool TrgnDraw::Polyline(const Tpoints& a) {
  if (a.empty() || !vw) return false;
  MouseDown(a[0].x, a[0].y);
  for (size_t i = 1; i < a.size(); ++i) MouseMove(a[i].x, a[i].y);
  return MouseUp();
}

bool TrgnDraw::Polyline(const Txyvalues& xy) {
  if (!vw) return false;
  Tpoints a;
  vw->screenXY(xy, a);
  return Polyline(a);
}

bool TrgnDraw::getXY(TpolyPolyXYvalues& xy) {
  xy.clear();
  // The region belongs to the maker: a later scan (a shared flood fill) frees it.
  if (!r || !vw || rm->scans() != rscan) return false;
  return rm->RgnToXY(*vw, *r, xy);
}

// ---------------------------------------------------------------------------
void TTidyLine::thin(const Txyvalues& in, Txyvalues& out) const {
  out.clear();
  if (in.empty()) return;
  const Ttrig& trig = getTrig();
  out.push_back(in.front());
  double prevDir = -1;
  xyrec ref = in.front();
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const xyrec m{(in[i].x + in[i + 1].x) / 2, (in[i].y + in[i + 1].y) / 2};
    const double bearing = trig.in2pi(trig.arcTan(m.x - ref.x, m.y - ref.y));
    const double dir = std::nearbyint(bearing * kDegrees / angularPrecision);
    if (dir != prevDir)
      addPoint(out, in[i + 1]);
    else
      out.back() = m;
    prevDir = dir;
    ref = m;
  }
  addPoint(out, in.back());
}

void TTidyLine::tidy(double min, int32_t start, int32_t finish, Txyvalues& xy) {
  const int32_t last = int32_t(xy.size()) - 1;
  if (start < 0 || finish > last || start >= finish) return;
  TlineMan& lm = getLineman();
  Txyvalues piece;
  if (start >= 1 || finish < last) {
    if (!lm.extract(piece, xy, start, 0, finish, 0)) return;
  } else {
    piece = xy;
  }
  Txyvalues next;
  for (int32_t pass = 0; pass < kThinningPasses; ++pass) {
    thin(piece, next);
    piece.swap(next);
  }
  lm.removeShortSegments(piece, std::max(min, minResolution));
  Txyvalues out;
  out.reserve(size_t(start) + piece.size() + size_t(last - finish) + 1);
  for (int32_t i = 0; i <= start; ++i) addPoint(out, xy[size_t(i)]);
  for (size_t i = 1; i + 1 < piece.size(); ++i) addPoint(out, piece[i]);
  for (int32_t i = finish; i <= last; ++i) addPoint(out, xy[size_t(i)]);
  xy = std::move(out);
}

void TTidyLine::tidy(double min, Txyvalues& xy) {
  tidy(min, 0, int32_t(xy.size()) - 1, xy);
}

void TTidyLine::tidy(const Tview& view, Txyvalues& xy) {
  tidy(4 * view.mp(), xy);
}

void TTidyLine::tidy(const Tview& view, Txyvalues& xy, const Tpoints& points) {
  xy.clear();
  xy.reserve(points.size());
  for (const TPoint& p : points) {
    xyrec q;
    view.worldXY(q.x, q.y, p.x, p.y);
    xy.push_back(q);
  }
  tidy(view, xy);
}

} // namespace korvane
