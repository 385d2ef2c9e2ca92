// Tdc drawing calls in logical coordinates: current position and lines,
// polylines, Béziers, polygons, rectangles, rounded rectangles, ellipses,
// arcs, pies, chords and rectangle fills. Between BeginPath and EndPath they
// add figures to the path instead of drawing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

constexpr double piShape = 3.14159265358979323846;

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
    ellipseArc(r - rw, t, r, t + rh, 0, piShape / 2, pts);
    ellipseArc(l, t, l + rw, t + rh, piShape / 2, piShape / 2, pts);
    ellipseArc(l, b - rh, l + rw, b, piShape, piShape / 2, pts);
    ellipseArc(r - rw, b - rh, r, b, 3 * piShape / 2, piShape / 2, pts);
    break;
  }
  case Tshape::ellipse:
    ellipseArc(l, t, r, b, 0, 2 * piShape, pts);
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

// The device polygon a brush fills inside a pen's outline: moved by the
// pen's `shift` onto the scan converter's grid like the outline itself; under
// a cosmetic aliased pen it takes the outline's rounded vertices, which the
// pen's pixels follow, so that no pixel between fill and outline stays unpainted.
std::vector<TPointF> insideOutline(const Tdc::Impl& d, std::vector<TPointF> dev, double shift) {
  const bool round = d.cosmeticPen() && !d.st.antiAlias;
  for (TPointF& p : dev) {
    if (round) {
      p.x = std::floor(p.x + 0.5);
      p.y = std::floor(p.y + 0.5);
    }
    p.x += shift;
    p.y += shift;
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

uint64_t pixelKey(const TPoint& p) {
  return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y);
}

// An arc's pixels (each once) followed by those of the lines that close it,
// less the ones already taken: each pixel once, in their first order.
std::vector<TPoint> uniquePixels(const std::vector<TPoint>& pts, size_t arcCount) {
  std::vector<uint64_t> arc(arcCount);
  for (size_t i = 0; i < arcCount; ++i) arc[i] = pixelKey(pts[i]);
  std::sort(arc.begin(), arc.end());
  std::vector<TPoint> out(pts.begin(), pts.begin() + ptrdiff_t(arcCount));
  std::unordered_set<uint64_t> lines;
  for (size_t i = arcCount; i < pts.size(); ++i) {
    const uint64_t k = pixelKey(pts[i]);
    if (!std::binary_search(arc.begin(), arc.end(), k) && lines.insert(k).second)
      out.push_back(pts[i]);
  }
  return out;
}

// Spans of a scan conversion less the pixels of an outline (`rowsX`: the
// sorted columns of its pixels in each row from `top`), as one-row rectangles.
class TinsideSink : public TspanSink {
public:
  TinsideSink(const std::vector<std::vector<int32_t>>& rowsX, int32_t top)
      : frowsX(rowsX), ftop(top) {}
  void span(int32_t y, int32_t x0, int32_t x1) override {
    int32_t from = x0;
    if (y >= ftop && size_t(y - ftop) < frowsX.size()) {
      for (int32_t x : frowsX[size_t(y - ftop)]) {
        if (x < from) continue;
        if (x >= x1) break;
        if (x > from) rects.push_back({from, y, x, y + 1});
        from = x + 1;
      }
    }
    if (from < x1) rects.push_back({from, y, x1, y + 1});
  }
  TrectList rects;

private:
  const std::vector<std::vector<int32_t>>& frowsX;
  int32_t ftop;
};

// Ellipses, rounded rectangles, arcs, chords and pies with an aliased
// one-pixel pen under a transform that only moves and scales up or down:
// the outline comes from one quadrant mirrored into the other three
// (roundedOutline, arcOutline), so it is as symmetric as its box and every
// pixel of the closed figure is painted once; the brush fills the pixels
// inside it, none under it. [l, r] x [t, b]: logical centres of the box's
// outer pixels; rw, rh: the distances between those of a rounded rectangle's
// corner ellipse. False, with nothing drawn, where this does not apply (other
// pens and transforms, empty or huge boxes): the caller strokes a polyline.
bool onePixelOutline(Tdc::Impl& d, Tshape kind, double l, double t, double r, double b, double rw,
                     double rh, double xs, double ys, double xe, double ye) {
  const TxForm& m = d.st.xf;
  if (!d.cosmeticPen() || d.st.antiAlias || m.eM12 != 0 || m.eM21 != 0 || !(m.eM11 > 0) ||
      !(m.eM22 > 0) || r < l || b < t)
    return false;
  const TPointF p0 = d.toDevice(l, t), p1 = d.toDevice(r, b);
  const double fx0 = std::floor(p0.x + 0.5), fy0 = std::floor(p0.y + 0.5),
               fx1 = std::floor(p1.x + 0.5), fy1 = std::floor(p1.y + 0.5);
  constexpr double far = double(1 << 30), large = double(1 << 16);
  if (!(std::fabs(fx0) < far && std::fabs(fy0) < far && std::fabs(fx1) < far &&
        std::fabs(fy1) < far && fx1 - fx0 <= large && fy1 - fy0 <= large))
    return false;
  const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0), x1 = int32_t(fx1), y1 = int32_t(fy1);
  std::vector<TPoint> seq;
  size_t arcCount = SIZE_MAX; // pixels of seq that are an arc's, when lines follow
  switch (kind) {
  case Tshape::round: {
    const double cw = rw * m.eM11, ch = rh * m.eM22;
    seq = roundedOutline(x0, y0, x1, y1, int32_t(std::clamp(std::lround(cw), 0L, long(x1 - x0))),
                         int32_t(std::clamp(std::lround(ch), 0L, long(y1 - y0))));
    break;
  }
  case Tshape::arc:
  case Tshape::chord:
  case Tshape::pie: {
    // Rays run from the box's centre; a pixel's centre lies half a pixel right
    // of and below the point of its number.
    const double cx = (fx0 + fx1) / 2, cy = (fy0 + fy1) / 2;
    const double rx = std::max((fx1 - fx0) / 2, 1e-9), ry = std::max((fy1 - fy0) / 2, 1e-9);
    auto angle = [&](double x, double y) {
      const TPointF p = d.toDevice(x, y);
      return std::atan2(-(p.y - 0.5 - cy) / ry, (p.x - 0.5 - cx) / rx);
    };
    const double a0 = angle(xs, ys);
    double sweep = angle(xe, ye) - a0;
    while (sweep <= 1e-12) sweep += 2 * piShape;
    while (sweep > 2 * piShape) sweep -= 2 * piShape;
    seq = arcOutline(x0, y0, x1, y1, a0, sweep);
    if (seq.empty()) return true;
    arcCount = seq.size();
    const TPoint first = seq.front(), last = seq.back();
    if (kind == Tshape::chord) {
      appendLinePixels(last, first, seq);
    } else if (kind == Tshape::pie) {
      // Both radii run out from the centre, so that a pie symmetric about an
      // axis through its centre pixel draws symmetric.
      const TPoint c{int32_t(std::floor(cx + 0.5)), int32_t(std::floor(cy + 0.5))};
      std::vector<TPoint> in;
      appendLinePixels(c, last, in);
      seq.insert(seq.end(), in.rbegin(), in.rend());
      appendLinePixels(c, first, seq);
    }
    break;
  }
  default:
    seq = roundedOutline(x0, y0, x1, y1, x1 - x0, y1 - y0);
    break;
  }
  const std::vector<TPoint> pen = arcCount < seq.size() ? uniquePixels(seq, arcCount) : seq;
  const TbrushSampler brush = d.sampler(d.st.brush);
  const TRect clip = d.clipBounds();
  if (kind != Tshape::arc && !brush.isNull() && !clip.isEmpty()) {
    // Inside: the polygon through the outline's pixel centres, less the
    // outline (its pixels by row, within the clip's rows).
    std::vector<std::vector<int32_t>> rowsX(size_t(clip.height()));
    for (const TPoint& p : pen)
      if (p.y >= clip.top && p.y < clip.bottom) rowsX[size_t(p.y - clip.top)].push_back(p.x);
    for (auto& row : rowsX) std::sort(row.begin(), row.end());
    std::vector<TPointF> poly(seq.size());
    for (size_t i = 0; i < seq.size(); ++i) poly[i] = {seq[i].x + 0.5, seq[i].y + 0.5};
    const int32_t n = int32_t(poly.size());
    TinsideSink inside(rowsX, clip.top);
    rasterizeAliased(poly.data(), &n, 1, ALTERNATE, clip, inside);
    d.fillSpans(inside.rects, brush, d.st.rop2);
  }
  d.strokePixels(pen);
  return true;
}

// A box shape as GDI draws it: with a pen the outline runs through the
// centres of the box's outer pixels (right and bottom exclusive) and the brush
// fills inside it; without a pen the brush fills the box's pixels.
bool boxShape(Tdc::Impl& d, Tshape kind, int32_t left, int32_t top, int32_t right, int32_t bottom,
              double rw, double rh, double xs, double ys, double xe, double ye) {
  double l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
         b = std::max(top, bottom);
  double a0 = 0, sweep = 2 * piShape;
  if (kind == Tshape::arc || kind == Tshape::pie || kind == Tshape::chord) {
    a0 = rayAngle(l, t, r, b, xs, ys);
    sweep = rayAngle(l, t, r, b, xe, ye) - a0;
    while (sweep <= 1e-12) sweep += 2 * piShape;
    while (sweep > 2 * piShape) sweep -= 2 * piShape;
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
    const std::vector<TPointF> pts = shapePoints(kind, l, t, r, b, rw, rh, a0, sweep);
    std::vector<TPointF> rel;
    const TPoint at = d.relativeFigure(pts.data(), pts.size(), rel);
    const int32_t n = int32_t(rel.size());
    d.fillPolygonsFrom(at, rel.data(), &n, 1, ALTERNATE, d.sampler(d.st.brush), d.st.antiAlias);
    return true;
  }
  r -= 1;
  b -= 1;
  // Corner ellipses w by h pixels, like Ellipse's: the pen runs through the
  // centres of their outer pixels, w - 1 and h - 1 apart.
  rw = std::max(0.0, std::fabs(rw) - 1);
  rh = std::max(0.0, std::fabs(rh) - 1);
  if (style == PS_INSIDEFRAME && pen.width > 1 && kind != Tshape::arc) {
    const double inset = (pen.width - 1) / 2.0;
    l += inset;
    t += inset;
    r = std::max(l, r - inset);
    b = std::max(t, b - inset);
  }
  if (kind != Tshape::rect && onePixelOutline(d, kind, l, t, r, b, rw, rh, xs, ys, xe, ye))
    return true;
  const std::vector<TPointF> pts = shapePoints(kind, l, t, r, b, rw, rh, a0, sweep);
  if (kind != Tshape::arc) {
    std::vector<TPointF> rel;
    const TPoint at = d.relativeFigure(pts.data(), pts.size(), rel);
    const std::vector<TPointF> dev = insideOutline(d, std::move(rel), 0.5);
    const int32_t n = int32_t(dev.size());
    d.fillPolygonsFrom(at, dev.data(), &n, 1, ALTERNATE, d.sampler(d.st.brush), d.st.antiAlias);
  }
  d.strokeLogical(pts.data(), int32_t(pts.size()), kind != Tshape::arc, true);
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
  {
    std::vector<TPointF> rel;
    const TPoint at = d.relativeFigure(pts.data(), pts.size(), rel);
    const std::vector<TPointF> dev =
        noPen ? std::move(rel) : insideOutline(d, std::move(rel), d.penShift(d.st.pen));
    d.fillPolygonsFrom(at, dev.data(), counts, polyCount, d.st.fillMode, d.sampler(d.st.brush),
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
  // Lines are drawn by the ten thousand: their points share one buffer.
  thread_local std::vector<TPointF> buf;
  buf.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) buf[size_t(i)] = {double(pts[i].x), double(pts[i].y)};
  return polyline(*fimpl, buf);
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
