// Tdc drawing calls in logical coordinates: current position and lines,
// polylines, Béziers, polygons, rectangles, rounded rectangles, ellipses,
// arcs, pies, chords and rectangle fills. Between BeginPath and EndPath they
// add figures to the path instead of drawing.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

constexpr double pi = 3.14159265358979323846;

enum class Tshape { rect, round, ellipse, arc, pie, chord };

std::vector<TPointF> toF(const TPoint* pts, int32_t count) {
  std::vector<TPointF> out(size_t(std::max(0, count)));
  for (int32_t i = 0; i < count; ++i) out[size_t(i)] = {double(pts[i].x), double(pts[i].y)};
  return out;
}

// The parametric angle of the ellipse point on the ray from the box centre
// through (x, y); angles run anticlockwise on the screen.
double rayAngle(double l, double t, double r, double b, double x, double y) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double rx = std::max(std::fabs(r - l) / 2, 1e-9), ry = std::max(std::fabs(b - t) / 2, 1e-9);
  return std::atan2(-(y - cy) / ry, (x - cx) / rx);
}

// The outline of a shape inscribed in the box [l, r] x [t, b] (logical units).
// `rw`, `rh`: corner ellipse of a rounded rectangle; `a0`, `sweep`: the arc.
std::vector<TPointF> shapePoints(Tshape kind, double l, double t, double r, double b, double rw,
                                 double rh, double a0, double sweep) {
  std::vector<TPointF> pts;
  switch (kind) {
  case Tshape::rect:
    pts = {{l, t}, {r, t}, {r, b}, {l, b}};
    break;
  case Tshape::round: {
    rw = std::min(std::fabs(rw), r - l);
    rh = std::min(std::fabs(rh), b - t);
    ellipseArc(r - rw, t, r, t + rh, 0, pi / 2, pts);
    ellipseArc(l, t, l + rw, t + rh, pi / 2, pi / 2, pts);
    ellipseArc(l, b - rh, l + rw, b, pi, pi / 2, pts);
    ellipseArc(r - rw, b - rh, r, b, 3 * pi / 2, pi / 2, pts);
    break;
  }
  case Tshape::ellipse:
    ellipseArc(l, t, r, b, 0, 2 * pi, pts);
    pts.pop_back();
    break;
  case Tshape::arc:
  case Tshape::chord:
    ellipseArc(l, t, r, b, a0, sweep, pts);
    break;
  case Tshape::pie:
    pts.push_back({(l + r) / 2, (t + b) / 2});
    ellipseArc(l, t, r, b, a0, sweep, pts);
    break;
  }
  return pts;
}

} // namespace

// ---- Shared by the drawing calls ----

namespace {

// Device points of logical points.
std::vector<TPointF> toDevice(const Tdc::Impl& d, const std::vector<TPointF>& pts) {
  std::vector<TPointF> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) out[i] = d.toDevice(pts[i].x, pts[i].y);
  return out;
}

// The device polygon a brush fills inside a pen's outline. The outline runs
// through pixel centres, so the polygon moves by half a pixel; under a
// cosmetic aliased pen it takes the outline's rounded vertices, which the
// pen's pixels follow, so that no pixel between fill and outline stays unpainted.
std::vector<TPointF> insideOutline(const Tdc::Impl& d, std::vector<TPointF> dev) {
  const bool round = d.cosmeticPen() && !d.st.antiAlias;
  for (TPointF& p : dev) {
    if (round) {
      p.x = std::floor(p.x + 0.5);
      p.y = std::floor(p.y + 0.5);
    }
    p.x += 0.5;
    p.y += 0.5;
  }
  return dev;
}

void recordFigure(Tdc::Impl& d, const std::vector<TPointF>& logicalPts, bool closed,
                  const std::vector<uint8_t>& bezier = {}) {
  TpathFigure f;
  f.pts = toDevice(d, logicalPts);
  f.bezier = bezier.empty() ? std::vector<uint8_t>(f.pts.size(), 0) : bezier;
  f.closed = closed;
  d.addFigure(std::move(f));
}

// A box shape as GDI draws it: with a pen the outline runs through the
// centres of the box's outer pixels (right and bottom exclusive) and the brush
// fills inside it; without a pen the brush fills the box's pixels.
bool boxShape(Tdc::Impl& d, Tshape kind, int32_t left, int32_t top, int32_t right, int32_t bottom,
              double rw, double rh, double xs, double ys, double xe, double ye) {
  double l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
         b = std::max(top, bottom);
  double a0 = 0, sweep = 2 * pi;
  if (kind == Tshape::arc || kind == Tshape::pie || kind == Tshape::chord) {
    a0 = rayAngle(l, t, r, b, xs, ys);
    sweep = rayAngle(l, t, r, b, xe, ye) - a0;
    while (sweep <= 1e-12) sweep += 2 * pi;
    while (sweep > 2 * pi) sweep -= 2 * pi;
  }
  if (d.recording) {
    recordFigure(d, shapePoints(kind, l, t, r, b, rw, rh, a0, sweep), kind != Tshape::arc);
    return true;
  }
  if (!d.bmp || !d.bmp->ok()) return false;
  const Tpen& pen = d.st.pen;
  const uint32_t style = pen.style & PS_STYLE_MASK;
  if (style == PS_NULL) {
    if (kind == Tshape::arc) return true;
    const std::vector<TPointF> dev = toDevice(d, shapePoints(kind, l, t, r, b, rw, rh, a0, sweep));
    const int32_t n = int32_t(dev.size());
    d.fillPolygons(dev.data(), &n, 1, ALTERNATE, d.sampler(d.st.brush), d.st.antiAlias);
    return true;
  }
  r -= 1;
  b -= 1;
  if (style == PS_INSIDEFRAME && pen.width > 1 && kind != Tshape::arc) {
    const double inset = (pen.width - 1) / 2.0;
    l += inset;
    t += inset;
    r = std::max(l, r - inset);
    b = std::max(t, b - inset);
  }
  const std::vector<TPointF> pts = shapePoints(kind, l, t, r, b, rw, rh, a0, sweep);
  if (kind != Tshape::arc) {
    const std::vector<TPointF> dev = insideOutline(d, toDevice(d, pts));
    const int32_t n = int32_t(dev.size());
    d.fillPolygons(dev.data(), &n, 1, ALTERNATE, d.sampler(d.st.brush), d.st.antiAlias);
  }
  d.strokeLogical(pts.data(), int32_t(pts.size()), kind != Tshape::arc);
  return true;
}

bool polyPolygon(Tdc::Impl& d, const std::vector<TPointF>& pts, const int32_t* counts,
                 int32_t polyCount) {
  int64_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) {
    if (counts[i] < 2) return false;
    total += counts[i];
  }
  if (total != int64_t(pts.size())) return false;
  if (d.recording) {
    size_t at = 0;
    for (int32_t i = 0; i < polyCount; ++i) {
      recordFigure(d, std::vector<TPointF>(pts.begin() + at, pts.begin() + at + counts[i]), true);
      at += size_t(counts[i]);
    }
    return true;
  }
  if (!d.bmp || !d.bmp->ok()) return false;
  const bool noPen = (d.st.pen.style & PS_STYLE_MASK) == PS_NULL;
  if (noPen && d.identity()) {
    d.fillPolygons(pts.data(), counts, polyCount, d.st.fillMode, d.sampler(d.st.brush),
                   d.st.antiAlias);
  } else {
    const std::vector<TPointF> dev = noPen ? toDevice(d, pts) : insideOutline(d, toDevice(d, pts));
    d.fillPolygons(dev.data(), counts, polyCount, d.st.fillMode, d.sampler(d.st.brush),
                   d.st.antiAlias);
  }
  if (noPen) return true;
  size_t at = 0;
  std::vector<TpathFigure> figs;
  for (int32_t i = 0; i < polyCount; ++i) {
    TpathFigure f;
    f.pts.assign(pts.begin() + at, pts.begin() + at + counts[i]);
    f.closed = true;
    figs.push_back(std::move(f));
    at += size_t(counts[i]);
  }
  d.strokeFigures(figs, true);
  return true;
}

bool polyline(Tdc::Impl& d, const std::vector<TPointF>& pts) {
  if (pts.size() < 2) return false;
  if (d.recording) {
    recordFigure(d, pts, false);
    return true;
  }
  if (!d.bmp || !d.bmp->ok()) return false;
  d.strokeLogical(pts.data(), int32_t(pts.size()), false);
  return true;
}

} // namespace

bool Tdc::MoveToEx(int32_t x, int32_t y, TPoint* old) {
  if (old) *old = fimpl->st.current;
  fimpl->st.current = {x, y};
  return true;
}

TPoint Tdc::GetCurrentPosition() const {
  return fimpl->st.current;
}

bool Tdc::LineTo(int32_t x, int32_t y) {
  Impl& d = *fimpl;
  const TPoint from = d.st.current;
  d.st.current = {x, y};
  const std::vector<TPointF> pts = {{double(from.x), double(from.y)}, {double(x), double(y)}};
  if (d.recording) {
    // Continue the open figure that ends at the current position.
    const TPointF a = d.toDevice(from.x, from.y);
    if (!d.path.empty() && !d.path.back().closed && !d.path.back().pts.empty() &&
        d.path.back().pts.back().x == a.x && d.path.back().pts.back().y == a.y) {
      d.path.back().pts.push_back(d.toDevice(x, y));
      d.path.back().bezier.push_back(0);
    } else {
      recordFigure(d, pts, false);
    }
    return true;
  }
  return polyline(d, pts);
}

bool Tdc::Polyline(const TPoint* pts, int32_t count) {
  if (!pts || count < 2) return false;
  return polyline(*fimpl, toF(pts, count));
}

bool Tdc::PolylineF(const TPointF* pts, int32_t count) {
  if (!pts || count < 2) return false;
  return polyline(*fimpl, std::vector<TPointF>(pts, pts + count));
}

bool Tdc::PolyPolyline(const TPoint* pts, const uint32_t* counts, int32_t polyCount) {
  if (!pts || !counts || polyCount <= 0) return false;
  size_t at = 0;
  for (int32_t i = 0; i < polyCount; ++i)
    if (counts[i] < 2 || counts[i] > uint32_t(INT32_MAX)) return false;
  Impl& d = *fimpl;
  std::vector<TpathFigure> figs;
  for (int32_t i = 0; i < polyCount; ++i) {
    std::vector<TPointF> part = toF(pts + at, int32_t(counts[i]));
    at += counts[i];
    if (d.recording) {
      recordFigure(d, part, false);
      continue;
    }
    TpathFigure f;
    f.pts = std::move(part);
    figs.push_back(std::move(f));
  }
  if (!d.recording) {
    if (!d.bmp || !d.bmp->ok()) return false;
    d.strokeFigures(figs, true);
  }
  return true;
}

bool Tdc::PolyBezier(const TPoint* pts, int32_t count) {
  if (!pts || count < 4 || (count - 1) % 3 != 0) return false;
  Impl& d = *fimpl;
  TpathFigure f;
  f.pts = toF(pts, count);
  f.bezier.assign(size_t(count), 1);
  f.bezier[0] = 0;
  if (d.recording) {
    recordFigure(d, f.pts, false, f.bezier);
    return true;
  }
  if (!d.bmp || !d.bmp->ok()) return false;
  d.strokeFigures({f}, true);
  return true;
}

bool Tdc::Polygon(const TPoint* pts, int32_t count) {
  if (!pts || count < 2) return false;
  return polyPolygon(*fimpl, toF(pts, count), &count, 1);
}

bool Tdc::PolyPolygon(const TPoint* pts, const int32_t* counts, int32_t polyCount) {
  if (!pts || !counts || polyCount <= 0) return false;
  int64_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) {
    if (counts[i] < 2) return false;
    total += counts[i];
  }
  if (total > INT32_MAX) return false;
  return polyPolygon(*fimpl, toF(pts, int32_t(total)), counts, polyCount);
}

bool Tdc::PolyPolygonF(const TPointF* pts, const int32_t* counts, int32_t polyCount) {
  if (!pts || !counts || polyCount <= 0) return false;
  int64_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) {
    if (counts[i] < 2) return false;
    total += counts[i];
  }
  if (total > INT32_MAX) return false;
  return polyPolygon(*fimpl, std::vector<TPointF>(pts, pts + total), counts, polyCount);
}

bool Tdc::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return boxShape(*fimpl, Tshape::rect, left, top, right, bottom, 0, 0, 0, 0, 0, 0);
}

bool Tdc::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w,
                    int32_t h) {
  return boxShape(*fimpl, Tshape::round, left, top, right, bottom, w, h, 0, 0, 0, 0);
}

bool Tdc::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return boxShape(*fimpl, Tshape::ellipse, left, top, right, bottom, 0, 0, 0, 0, 0, 0);
}

bool Tdc::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
              int32_t xe, int32_t ye) {
  return boxShape(*fimpl, Tshape::arc, left, top, right, bottom, 0, 0, xs, ys, xe, ye);
}

bool Tdc::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
              int32_t xe, int32_t ye) {
  return boxShape(*fimpl, Tshape::pie, left, top, right, bottom, 0, 0, xs, ys, xe, ye);
}

bool Tdc::Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
                int32_t xe, int32_t ye) {
  return boxShape(*fimpl, Tshape::chord, left, top, right, bottom, 0, 0, xs, ys, xe, ye);
}

namespace {

// Fills a logical rectangle's pixels with a brush, copying (FillRect ignores ROP2).
bool fillLogicalRect(Tdc::Impl& d, double l, double t, double r, double b,
                     const TbrushSampler& brush, int32_t rop2) {
  if (!d.bmp || !d.bmp->ok()) return false;
  if (l >= r || t >= b) return true;
  const TPointF pts[4] = {d.toDevice(l, t), d.toDevice(r, t), d.toDevice(r, b), d.toDevice(l, b)};
  const int32_t n = 4;
  d.fillSpans(rectsFromPolygons(pts, &n, 1, ALTERNATE, d.clipBounds()), brush, rop2);
  return true;
}

} // namespace

bool Tdc::FillRect(const TRect& r, const Tbrush* brush) {
  Impl& d = *fimpl;
  return fillLogicalRect(d, r.left, r.top, r.right, r.bottom,
                         d.sampler(brush ? *brush : d.st.brush), R2_COPYPEN);
}

bool Tdc::FrameRect(const TRect& r, const Tbrush* brush) {
  Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return false;
  if (r.isEmpty()) return true;
  const TbrushSampler s = d.sampler(brush ? *brush : d.st.brush);
  fillLogicalRect(d, r.left, r.top, r.right, r.top + 1, s, R2_COPYPEN);
  if (r.height() > 1) fillLogicalRect(d, r.left, r.bottom - 1, r.right, r.bottom, s, R2_COPYPEN);
  if (r.height() > 2) {
    fillLogicalRect(d, r.left, r.top + 1, r.left + 1, r.bottom - 1, s, R2_COPYPEN);
    if (r.width() > 1)
      fillLogicalRect(d, r.right - 1, r.top + 1, r.right, r.bottom - 1, s, R2_COPYPEN);
  }
  return true;
}

bool Tdc::InvertRect(const TRect& r) {
  Impl& d = *fimpl;
  return fillLogicalRect(d, r.left, r.top, r.right, r.bottom, d.solid(clBlack), R2_NOT);
}

} // namespace korvane
