// Tdc lines and shapes: cosmetic pens (Bresenham lines without their last
// pixel, GDI's cosmetic dash patterns), geometric pens (outlines from AGG's
// stroke and dash generators, filled aliased or anti-aliased), polygons in
// both fill modes, rectangles, ellipses, arcs, pies, chords, rectangle fills,
// and the anti-aliased polygon fill.
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

constexpr double pi = 3.14159265358979323846;

// GDI's cosmetic style patterns in pixels: on, off, on, off ...
constexpr uint32_t dashPattern[] = {18, 6};
constexpr uint32_t dotPattern[] = {3, 3};
constexpr uint32_t dashDotPattern[] = {9, 6, 3, 6};
constexpr uint32_t dashDotDotPattern[] = {9, 3, 3, 3, 3, 3};

// The pattern of a pen style, in units (pixels for cosmetic pens); empty for solid.
std::vector<double> stylePattern(const Tpen& pen, double unit) {
  std::vector<double> out;
  auto take = [&](const uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(p[i] * unit);
  };
  switch (pen.style & PS_STYLE_MASK) {
  case PS_DASH:
    take(dashPattern, 2);
    break;
  case PS_DOT:
    take(dotPattern, 2);
    break;
  case PS_DASHDOT:
    take(dashDotPattern, 4);
    break;
  case PS_DASHDOTDOT:
    take(dashDotDotPattern, 6);
    break;
  case PS_USERSTYLE:
    for (uint32_t v : pen.userDash) out.push_back(double(v));
    break;
  case PS_ALTERNATE: // every other pixel
    out = {unit, unit};
    break;
  default:
    break;
  }
  if (out.size() % 2) out.insert(out.end(), out.begin(), out.end());
  double total = 0;
  for (double v : out) total += v;
  if (total <= 0) out.clear();
  return out;
}

// Geometric dash lengths are multiples of the pen width: dash 3, dot and gap 1.
std::vector<double> geometricPattern(const Tpen& pen, double w) {
  static constexpr uint32_t dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1},
                            dashDotDot[] = {3, 1, 1, 1, 1, 1};
  std::vector<double> out;
  auto take = [&](const uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(p[i] * w);
  };
  switch (pen.style & PS_STYLE_MASK) {
  case PS_DASH:
    take(dash, 2);
    break;
  case PS_DOT:
    take(dot, 2);
    break;
  case PS_DASHDOT:
    take(dashDot, 4);
    break;
  case PS_DASHDOTDOT:
    take(dashDotDot, 6);
    break;
  case PS_ALTERNATE: // a cosmetic style only: a wide pen draws solid
    break;
  default:
    return stylePattern(pen, 1);
  }
  return out;
}

int32_t roundToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int32_t(std::floor(v + 0.5));
}

// Draws cosmetic one-pixel lines: Bresenham from the first point, leaving out
// the last, with the style counter running on across segments.
class TcosmeticStroker {
public:
  TcosmeticStroker(Tdc::Impl& d, const Tpen& pen)
      : fd(d), fw(*d.bmp, d.st.rop2), fcolour(pen.colour & 0xFFFFFF), fbk(d.st.bkColour & 0xFFFFFF),
        fopaque(d.st.bkMode == OPAQUE), fpattern(stylePattern(pen, 1)), fbounds(d.clipBounds()) {
    for (double v : fpattern) fperiod += int64_t(v);
  }
  // Pixels of the line from a towards b, b left out. The minor coordinate of
  // step k is the major-axis step's rounded position, so the walk can start
  // and stop at the visible part of a line with huge coordinates.
  void segment(TPoint a, TPoint b) {
    const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = std::llabs(int64_t(b.y) - a.y);
    const int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const int64_t steps = std::max(dx, dy);
    if (steps == 0) return;
    if (fbounds.isEmpty()) {
      advance(steps);
      return;
    }
    const bool xMajor = dx >= dy;
    const int64_t start = xMajor ? a.x : a.y, minorStart = xMajor ? a.y : a.x;
    const int32_t s = xMajor ? sx : sy, sm = xMajor ? sy : sx;
    const int64_t lo = xMajor ? fbounds.left : fbounds.top;
    const int64_t hi = xMajor ? fbounds.right : fbounds.bottom;
    const int64_t dmaj = steps, dmin = xMajor ? dy : dx;
    int64_t k0 = 0, k1 = steps;
    if (s > 0) {
      k0 = std::max(k0, lo - start);
      k1 = std::min(k1, hi - start);
    } else {
      k0 = std::max(k0, start - (hi - 1));
      k1 = std::min(k1, start - lo + 1);
    }
    if (k0 >= k1) {
      advance(steps);
      return;
    }
    advance(k0);
    for (int64_t k = k0; k < k1; ++k) {
      const int64_t minor =
          minorStart + sm * int64_t((__int128(2) * k * dmin + dmaj) / (__int128(2) * dmaj));
      const int64_t major = start + s * k;
      const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
      if (x >= fbounds.left && x < fbounds.right && y >= fbounds.top && y < fbounds.bottom)
        plot(int32_t(x), int32_t(y));
      advance(1);
    }
    advance(steps - k1);
  }
  // One pixel of an outline walked pixel by pixel; the style counter runs on.
  void pixel(TPoint p) {
    if (p.x >= fbounds.left && p.x < fbounds.right && p.y >= fbounds.top && p.y < fbounds.bottom)
      plot(p.x, p.y);
    advance(1);
  }

private:
  void plot(int32_t x, int32_t y) {
    if (fd.st.hasClip && !fd.visible(x, y)) return;
    if (fpattern.empty() || on()) {
      fw.put(x, y, fcolour);
    } else if (fopaque) {
      fw.put(x, y, fbk);
    }
  }
  bool on() const {
    int64_t p = fpos % fperiod;
    for (size_t i = 0; i < fpattern.size(); ++i) {
      p -= int64_t(fpattern[i]);
      if (p < 0) return i % 2 == 0;
    }
    return false;
  }
  void advance(int64_t n) {
    if (fperiod > 0) fpos = (fpos + n) % fperiod;
  }
  Tdc::Impl& fd;
  TpixelWriter fw;
  TColorRef fcolour, fbk;
  bool fopaque;
  std::vector<double> fpattern;
  int64_t fperiod = 0;
  int64_t fpos = 0;
  TRect fbounds;
};

// `shift` moves the outline from logical pixel-centre coordinates onto the
// scan converter's grid (whole numbers at pixel corners).
template <class Source>
void collectPolygons(Source& src, const Tdc::Impl& d, double shift, std::vector<TPointF>& out,
                     std::vector<int32_t>& counts) {
  src.rewind(0);
  double x, y;
  unsigned cmd;
  int32_t n = 0;
  auto flush = [&] {
    if (n > 0) counts.push_back(n);
    n = 0;
  };
  while (!agg::is_stop(cmd = src.vertex(&x, &y))) {
    if (agg::is_move_to(cmd)) {
      flush();
      const TPointF p = d.toDevice(x, y);
      out.push_back({p.x + shift, p.y + shift});
      ++n;
    } else if (agg::is_vertex(cmd)) {
      const TPointF p = d.toDevice(x, y);
      out.push_back({p.x + shift, p.y + shift});
      ++n;
    } else if (agg::is_end_poly(cmd)) {
      flush();
    }
  }
  flush();
}

double transformScale(const TxForm& m) {
  return std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21));
}

// The most a transform stretches a length in any direction (its larger
// singular value): a transform may stretch one way a million times and
// shrink the other, which the square root of its determinant hides.
double transformStretch(const TxForm& m) {
  const double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22;
  const double s = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double root = std::sqrt(std::max(0.0, s * s - 4 * det * det));
  return std::sqrt((s + root) / 2);
}

// ---- Thin geometric pens ----
//
// A solid geometric pen one pixel wide with round joins, drawn aliased with
// an identity transform over whole-pixel points and clipped by at most one
// rectangle (the layer stack clips each layer to its view's box), paints
// exactly:
//  - the pixels whose centres lie less than half a pixel from a segment and
//    strictly between its ends (4 cross^2 < len^2, 0 < dot < len^2);
//  - every vertex of the figure but the open ends;
//  - the open ends themselves with round or square caps, and with flat caps
//    when the outline's cap edge, which runs through the end's centre, puts
//    it inside.
// No other pixel centre comes within half a pixel of a cap or a round join,
// and none lies exactly half a pixel from a segment with whole-number ends
// (2 |cross| = len has no whole-number solution), so the outline's rounding
// cannot move a pixel in or out as long as the distances stay far above it:
// hence the bound on coordinates. Such lines are painted span by span in
// exact integer arithmetic instead of building and scan converting their
// outline; the ends of flat caps are settled by the outline of the end
// segment alone, scan converted over that one pixel, made as the outline's
// path makes it: from points relative to the first point of the figures.
// Every test is on differences of whole-pixel points, so figures moved by
// whole pixels paint their pixels moved alike.

constexpr int64_t thinPenLimit = 4096; // |coordinate| of a thin-pen point

struct TthinFigure {
  std::vector<TPoint> pts; // consecutive duplicates removed
  bool closed = false;
};

// A figure's points as whole pixels, consecutive repeats dropped: 1 when `t`
// holds a figure to paint, 0 when it has nothing to paint, -1 when a point is
// not whole or out of range, or a closed figure has fewer than three points
// (those take the outline's path).
int32_t thinFigure(const TPointF* pts, size_t n, bool closed, TthinFigure& t) {
  t.pts.clear();
  t.closed = closed;
  for (size_t i = 0; i < n; ++i) {
    const TPointF& p = pts[i];
    if (!(std::fabs(p.x) <= double(thinPenLimit)) || !(std::fabs(p.y) <= double(thinPenLimit)) ||
        p.x != std::floor(p.x) || p.y != std::floor(p.y))
      return -1;
    const TPoint q{int32_t(p.x), int32_t(p.y)};
    if (t.pts.empty() || t.pts.back().x != q.x || t.pts.back().y != q.y) t.pts.push_back(q);
  }
  if (closed && t.pts.size() > 1 && t.pts.back().x == t.pts.front().x &&
      t.pts.back().y == t.pts.front().y)
    t.pts.pop_back();
  if (closed && t.pts.size() < 3) return t.pts.size() >= 2 ? -1 : 0;
  return t.pts.size() >= 2 ? 1 : 0;
}

// The figures to paint in out[0, count), their point lists reused from call
// to call; -1 when a figure has curves or is not for the thin path.
int32_t thinFigures(const std::vector<TpathFigure>& figures, std::vector<TthinFigure>& out) {
  size_t used = 0;
  for (const TpathFigure& f : figures) {
    for (uint8_t b : f.bezier)
      if (b) return -1;
    if (out.size() <= used) out.emplace_back();
    const int32_t r = thinFigure(f.pts.data(), f.pts.size(), f.closed, out[used]);
    if (r < 0) return -1;
    used += size_t(r);
  }
  return int32_t(used);
}

// Paints the pixels strictly between a segment's ends within half a pixel.
void thinSegment(TpixelWriter& w, const TRect& clip, TPoint a, TPoint b, TColorRef colour) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int64_t len2 = dx * dx + dy * dy;
  const double len = std::sqrt(double(len2));
  const int32_t y0 = std::max<int32_t>(std::min(a.y, b.y), clip.top);
  const int32_t y1 = std::min<int32_t>(std::max(a.y, b.y), clip.bottom - 1);
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t v = int64_t(y) - a.y;
    auto inside = [&](int64_t u) {
      const int64_t c = dx * v - dy * u, d = dx * u + dy * v;
      return 4 * c * c < len2 && d > 0 && d < len2;
    };
    // The row's run estimated in floating point, then settled exactly.
    double lo = -1e18, hi = 1e18;
    if (dy != 0) {
      const double p = (double(dx * v) - len / 2) / double(dy),
                   q = (double(dx * v) + len / 2) / double(dy);
      lo = std::max(lo, std::min(p, q));
      hi = std::min(hi, std::max(p, q));
    }
    if (dx != 0) {
      const double p = double(-dy * v) / double(dx), q = double(len2 - dy * v) / double(dx);
      lo = std::max(lo, std::min(p, q));
      hi = std::min(hi, std::max(p, q));
    }
    const double ulo = std::max(lo, -4.0 * thinPenLimit), uhi = std::min(hi, 4.0 * thinPenLimit);
    if (ulo > uhi + 2) continue;
    int64_t u0 = int64_t(std::floor(ulo)), u1 = int64_t(std::ceil(uhi));
    if (!inside(u0)) {
      while (u0 <= u1 && !inside(u0)) ++u0;
    } else {
      while (inside(u0 - 1)) --u0;
    }
    if (u0 > u1) continue;
    if (!inside(u1)) {
      while (u1 >= u0 && !inside(u1)) --u1;
    } else {
      while (inside(u1 + 1)) ++u1;
    }
    const int64_t x0 = std::max<int64_t>(a.x + u0, clip.left);
    const int64_t x1 = std::min<int64_t>(a.x + u1 + 1, clip.right);
    if (x0 < x1) w.fill(y, int32_t(x0), int32_t(x1), colour);
  }
}

// The outline a solid pen one pixel wide with flat caps makes of the single
// segment a-b, on the scan converter's grid (moved by half a pixel): the
// corners half a pixel either side of each end, in the stroker's order and
// computed with its very operations, so that a pixel centre lying on a cap
// edge falls on the same side as in the stroker's outline.
void thinFlatOutline(TPointF a, TPointF b, TPointF quad[4]) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  const double w = 0.5;
  // The cap at a, then the cap at b facing back.
  double cx = (b.y - a.y) / len, cy = (b.x - a.x) / len;
  cx *= w;
  cy *= w;
  quad[0] = {a.x - cx + 0.5, a.y + cy + 0.5};
  quad[1] = {a.x + cx + 0.5, a.y - cy + 0.5};
  cx = (a.y - b.y) / len;
  cy = (a.x - b.x) / len;
  cx *= w;
  cy *= w;
  quad[2] = {b.x - cx + 0.5, b.y + cy + 0.5};
  quad[3] = {b.x + cx + 0.5, b.y - cy + 0.5};
}

struct TthinEndSink : TspanSink {
  bool hit = false;
  void span(int32_t, int32_t, int32_t) override { hit = true; }
};

// Whether the selected pen and the state are of the kind the thin path paints.
bool thinPenFits(const Tdc::Impl& d) {
  const Tpen& pen = d.st.pen;
  if (pen.width > 1 || (pen.style & PS_STYLE_MASK) != PS_SOLID ||
      (pen.style & PS_JOIN_MASK) != PS_JOIN_ROUND || d.st.antiAlias || d.st.rop2 != R2_COPYPEN ||
      (d.st.hasClip && d.st.clip.size() > 1) || !d.identity())
    return false;
  const uint32_t cap = pen.style & PS_ENDCAP_MASK;
  return cap == PS_ENDCAP_ROUND || cap == PS_ENDCAP_SQUARE || cap == PS_ENDCAP_FLAT;
}

// Paints the figures; `origin` is the pixel the outline's path would make
// their outlines from (the first point of the first figure), and the flat
// ends are settled as its outline settles them, on points relative to it.
void paintThin(Tdc::Impl& d, const TthinFigure* figs, int32_t count, TPoint origin) {
  const TRect clip = d.clipBounds();
  if (clip.isEmpty()) return;
  const Tpen& pen = d.st.pen;
  const uint32_t cap = pen.style & PS_ENDCAP_MASK;
  TpixelWriter w(*d.bmp, d.st.rop2);
  const TColorRef colour = pen.colour & 0xFFFFFF;
  auto put = [&](TPoint p) {
    if (p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom)
      w.put(p.x, p.y, colour);
  };
  // Whether the flat cap of the segment from `end` towards `next` puts the
  // end's pixel inside the outline.
  auto flatEndInside = [&](TPoint end, TPoint next) {
    const TPoint e{end.x - origin.x, end.y - origin.y};
    const TPointF seg[2] = {{double(e.x), double(e.y)},
                            {double(next.x - origin.x), double(next.y - origin.y)}};
    TPointF quad[4];
    thinFlatOutline(seg[0], seg[1], quad);
    const int32_t four = 4;
    TthinEndSink sink;
    rasterizeAliased(quad, &four, 1, WINDING, {e.x, e.y, e.x + 1, e.y + 1}, sink);
    return sink.hit;
  };
  for (int32_t k = 0; k < count; ++k) {
    const TthinFigure& f = figs[k];
    const size_t n = f.pts.size();
    for (size_t i = 1; i < n; ++i) thinSegment(w, clip, f.pts[i - 1], f.pts[i], colour);
    if (f.closed) {
      thinSegment(w, clip, f.pts[n - 1], f.pts[0], colour);
      for (const TPoint& p : f.pts) put(p);
      continue;
    }
    for (size_t i = 1; i + 1 < n; ++i) put(f.pts[i]);
    for (const bool first : {true, false}) {
      const TPoint end = first ? f.pts[0] : f.pts[n - 1];
      const TPoint next = first ? f.pts[1] : f.pts[n - 2];
      if (end.x < clip.left || end.x >= clip.right || end.y < clip.top || end.y >= clip.bottom)
        continue;
      if (cap != PS_ENDCAP_FLAT || flatEndInside(end, next)) put(end);
    }
  }
}

} // namespace

bool Tdc::Impl::strokeThin(const std::vector<TpathFigure>& figures) {
  if (!thinPenFits(*this)) return false;
  thread_local std::vector<TthinFigure> figs;
  const int32_t n = thinFigures(figures, figs);
  if (n < 0) return false;
  TPoint origin{0, 0};
  for (const TpathFigure& f : figures)
    if (!f.pts.empty()) {
      origin = {int32_t(f.pts[0].x), int32_t(f.pts[0].y)};
      break;
    }
  paintThin(*this, figs.data(), n, origin);
  return true;
}

bool Tdc::Impl::strokeThin(const TPointF* pts, int32_t count, bool closed) {
  if (count < 1 || !thinPenFits(*this)) return false;
  thread_local TthinFigure fig;
  const int32_t r = thinFigure(pts, size_t(count), closed, fig);
  if (r < 0) return false;
  if (r > 0) paintThin(*this, &fig, 1, {int32_t(pts[0].x), int32_t(pts[0].y)});
  return true;
}

Tpen Tdc::Impl::devicePen(const Tpen& pen) const {
  Tpen p = pen;
  if ((pen.style & PS_GEOMETRIC) || pen.width > 1) {
    const double scale = transformScale(st.xf);
    p.width = std::max(1, int32_t(std::lround(pen.width * scale)));
    for (uint32_t& v : p.userDash) v = uint32_t(std::lround(v * scale));
  }
  return p;
}

double Tdc::Impl::penShift(const Tpen& pen) const {
  if ((pen.style & PS_GEOMETRIC) == 0 && pen.width <= 1) return 0.5;
  const double w = std::max(1, pen.width) * transformScale(st.xf);
  if (!(w < 1e15)) return 0.5;
  return std::llround(w) % 2 == 0 ? 0.0 : 0.5;
}

bool Tdc::Impl::cosmeticPen() const {
  return (st.pen.style & PS_GEOMETRIC) == 0 && st.pen.width <= 1;
}

void Tdc::Impl::penOutline(const std::vector<TPointF>& logicalPts, bool closed, const Tpen& pen,
                           double shift, std::vector<TPointF>& out,
                           std::vector<int32_t>& counts) const {
  agg::path_storage ps;
  for (size_t i = 0; i < logicalPts.size(); ++i) {
    const TPointF& p = logicalPts[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (i == 0)
      ps.move_to(p.x, p.y);
    else
      ps.line_to(p.x, p.y);
  }
  if (closed) ps.close_polygon();
  const double w = std::max(1, pen.width);
  const bool cosmetic = (pen.style & PS_GEOMETRIC) == 0 && pen.width <= 1;
  agg::line_cap_e cap = agg::round_cap;
  agg::line_join_e join = agg::round_join;
  if (cosmetic) {
    cap = agg::butt_cap;
    join = agg::miter_join;
  } else {
    switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
      cap = agg::square_cap;
      break;
    case PS_ENDCAP_FLAT:
      cap = agg::butt_cap;
      break;
    default:
      break;
    }
    switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
      join = agg::bevel_join;
      break;
    case PS_JOIN_MITER:
      join = agg::miter_join;
      break;
    default:
      break;
    }
  }
  // Round joins and caps take points in proportion to the square root of
  // their radius in device pixels (the width times the approximation
  // scale); past a width of 40,000 pixels, wider than any screen or page,
  // they keep the steps of that width, so a hostile pen cannot make the
  // outline's points grow without bound.
  const double scale = std::min(std::max(1.0, transformScale(st.xf)), 40000.0 / w);
  std::vector<double> pattern = cosmetic ? stylePattern(pen, 1) : geometricPattern(pen, w);
  // A pattern repeating within less than a device pixel along the line
  // shows no dashes: it is drawn solid rather than as one outline for each
  // dash. The stretch is each segment's own, since a transform may shrink
  // one direction far more than another.
  double patternLength = 0;
  for (double v : pattern) patternLength += v;
  const size_t npts = logicalPts.size();
  const size_t nsegs = closed && npts > 2 ? npts : npts - 1;
  auto segStretch = [&](size_t i) {
    const TPointF& a = logicalPts[i];
    const TPointF& b = logicalPts[(i + 1) % npts];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > 0)) return 0.0;
    const TPointF da = toDevice(a.x, a.y), db = toDevice(b.x, b.y);
    return std::hypot(db.x - da.x, db.y - da.y) / len;
  };
  if (!pattern.empty()) {
    double most = 0;
    for (size_t i = 0; i < nsegs; ++i) most = std::max(most, segStretch(i));
    if (!(patternLength * most >= 1)) pattern.clear();
  }
  auto strokeSolid = [&](agg::path_storage& src) {
    agg::conv_stroke<agg::path_storage> stroke(src);
    stroke.width(w);
    stroke.line_cap(cap);
    stroke.line_join(join);
    stroke.miter_limit(10.0);
    stroke.approximation_scale(scale);
    collectPolygons(stroke, *this, shift, out, counts);
  };
  if (pattern.empty()) {
    strokeSolid(ps);
  } else {
    auto strokeDashed = [&](agg::path_storage& src, double start) {
      agg::conv_dash<agg::path_storage> dash(src);
      for (size_t i = 0; i + 1 < pattern.size(); i += 2) dash.add_dash(pattern[i], pattern[i + 1]);
      if (start > 0) dash.dash_start(start);
      agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
      stroke.width(w);
      stroke.line_cap(cap);
      stroke.line_join(join);
      stroke.miter_limit(10.0);
      stroke.approximation_scale(scale);
      collectPolygons(stroke, *this, shift, out, counts);
    };
    // A dash outline reaches at most the miter limit's half widths from its
    // line: beyond that margin round the clip nothing a dash makes can show.
    const TRect whole = clipBounds();
    const TRect clip{whole.left - figureOrigin.x, whole.top - figureOrigin.y,
                     whole.right - figureOrigin.x, whole.bottom - figureOrigin.y};
    const double stretch = transformStretch(st.xf);
    const double margin = 10.0 * w * std::max(1.0, stretch) + 4;
    const double bx0 = clip.left - margin, by0 = clip.top - margin, bx1 = clip.right + margin,
                 by1 = clip.bottom + margin;
    double period = 0;
    for (size_t i = 0; i + 1 < pattern.size(); i += 2) period += pattern[i] + pattern[i + 1];
    if (!(period > 0) || clip.isEmpty()) return;
    const size_t n = logicalPts.size();
    const size_t segs = closed && n > 2 ? n : n - 1;
    // A line within the margin whose dashes are about as many as the clip's
    // pixels is dashed whole. A wide pen widens the margin with it, so a line
    // of many more dashes (a pattern far shorter than the width) takes the
    // trimmed path below, whose work follows the visible length.
    const double dashBudget = 4.0 * (double(clip.width()) + double(clip.height())) + 64;
    bool inside = true;
    double dashes = 0;
    for (size_t i = 0; i < n && inside; ++i) {
      const TPointF q = toDevice(logicalPts[i].x, logicalPts[i].y);
      inside = q.x >= bx0 && q.x <= bx1 && q.y >= by0 && q.y <= by1;
      if (inside && i < segs) {
        const TPointF& a = logicalPts[i];
        const TPointF& b = logicalPts[(i + 1) % n];
        dashes += std::hypot(b.x - a.x, b.y - a.y) / period;
        inside = dashes <= dashBudget;
      }
    }
    if (inside) {
      strokeDashed(ps, 0);
      return;
    }
    // Only the parts of the line that can show are dashed, each starting at
    // the pattern's phase for its distance along the line. Of a segment, that
    // is the part within the margin (Liang-Barsky) and, of that, the stretch
    // facing the clip with one period more on either side: every dash spans
    // the pen's whole width, so a dash whose stretch along the line lies
    // beyond the clip's shows only by its end cap, and the nearest such dash
    // on each side covers whatever the farther ones' caps would. Near a
    // vertex within the margin one period on either side is kept too, for
    // the join of a dash across it.
    const double ex0 = clip.left - 2.0, ey0 = clip.top - 2.0, ex1 = clip.right + 2.0,
                 ey1 = clip.bottom + 2.0;
    agg::path_storage run;
    bool open = false;
    double runStart = 0, along = 0;
    auto finish = [&] {
      if (open) strokeDashed(run, std::fmod(runStart, period));
      run.remove_all();
      open = false;
    };
    agg::path_storage plain;
    for (size_t i = 0; i < segs; ++i) {
      const TPointF a = logicalPts[i], b = logicalPts[(i + 1) % n];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const TPointF da = toDevice(a.x, a.y), db = toDevice(b.x, b.y);
      double t0 = 0, t1 = 1;
      const double ddx = db.x - da.x, ddy = db.y - da.y;
      const double devLen = std::hypot(ddx, ddy);
      const double pq[4][2] = {
          {-ddx, da.x - bx0}, {ddx, bx1 - da.x}, {-ddy, da.y - by0}, {ddy, by1 - da.y}};
      bool hit = std::isfinite(len);
      for (const auto& e : pq) {
        if (!hit) break;
        if (e[0] == 0) {
          hit = e[1] >= 0;
        } else {
          const double r = e[1] / e[0];
          if (e[0] < 0)
            t0 = std::max(t0, r);
          else
            t1 = std::min(t1, r);
          hit = t0 <= t1;
        }
      }
      if (!hit) {
        finish();
        along += std::isfinite(len) ? len : 0;
        continue;
      }
      // A segment along which the period is under a device pixel shows no
      // dashes: its visible part is drawn solid, whatever its length.
      if (!(period * devLen >= len)) {
        finish();
        plain.remove_all();
        plain.move_to(a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y));
        plain.line_to(a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y));
        strokeSolid(plain);
        along += len;
        continue;
      }
      // The stretches of [t0, t1] to dash, in order along the segment.
      struct Span {
        double from, to;
      };
      Span ranges[3];
      int nr = 0;
      const double dd2 = ddx * ddx + ddy * ddy;
      const double pt = len > 0 ? period / len : 1;
      if (!(dd2 > 0) || !(pt < 1)) {
        ranges[nr++] = {t0, t1};
      } else {
        // Where the transform does not keep right angles, the pen's width
        // reaches along the line on the device too: the stretch facing the
        // clip grows by that reach.
        const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
        const double ndx = nx * st.xf.eM11 + ny * st.xf.eM21,
                     ndy = nx * st.xf.eM12 + ny * st.xf.eM22;
        const double reach = 5.0 * w * std::fabs(ndx * ddx + ndy * ddy) / dd2;
        double lo = 1e300, hi = -1e300;
        const double cx[2] = {ex0, ex1}, cy[2] = {ey0, ey1};
        for (double x : cx)
          for (double y : cy) {
            const double t = ((x - da.x) * ddx + (y - da.y) * ddy) / dd2;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
          }
        lo -= reach;
        hi += reach;
        Span raw[3];
        int nraw = 0;
        auto add = [&](double from, double to) {
          from = std::max(from, t0);
          to = std::min(to, t1);
          if (!(from <= to)) return;
          raw[nraw++] = {from, to};
        };
        if (t0 == 0) add(0, pt);
        add(lo - pt, hi + pt);
        if (t1 == 1) add(1 - pt, 1);
        for (int k = 1; k < nraw; ++k) // at most three: in order of their starts
          for (int j = k; j > 0 && raw[j].from < raw[j - 1].from; --j)
            std::swap(raw[j], raw[j - 1]);
        for (int k = 0; k < nraw; ++k) {
          if (nr > 0 && raw[k].from <= ranges[nr - 1].to)
            ranges[nr - 1].to = std::max(ranges[nr - 1].to, raw[k].to);
          else
            ranges[nr++] = raw[k];
        }
      }
      for (int k = 0; k < nr; ++k) {
        const double r0 = ranges[k].from, r1 = ranges[k].to;
        // More dashes facing the clip than it has pixels come only of a pen
        // slanted across a transform that shears: they are drawn solid.
        if ((r1 - r0) * len / period > dashBudget) {
          finish();
          plain.remove_all();
          plain.move_to(a.x + r0 * (b.x - a.x), a.y + r0 * (b.y - a.y));
          plain.line_to(a.x + r1 * (b.x - a.x), a.y + r1 * (b.y - a.y));
          strokeSolid(plain);
          continue;
        }
        if (!open || r0 > 0) {
          finish();
          run.move_to(a.x + r0 * (b.x - a.x), a.y + r0 * (b.y - a.y));
          runStart = along + r0 * len;
          open = true;
        }
        run.line_to(a.x + r1 * (b.x - a.x), a.y + r1 * (b.y - a.y));
        if (r1 < 1) finish();
      }
      along += len;
    }
    finish();
  }
}

void Tdc::Impl::strokeFigures(const std::vector<TpathFigure>& figures, bool logical,
                              bool boxCentred) {
  const Tpen& pen = st.pen;
  if ((pen.style & PS_STYLE_MASK) == PS_NULL || !bmp || !bmp->ok()) return;
  if (cosmeticPen() && !st.antiAlias) {
    TcosmeticStroker s(*this, pen);
    // Under a move by whole pixels each point is rounded before the move is
    // added, so that the pixels do not depend on where the figure lies.
    TPoint t{0, 0};
    const bool whole = !logical || wholeShift(t);
    for (const TpathFigure& f : figures) {
      const std::vector<TPointF> pts = flattenFigure(f);
      if (pts.empty()) continue;
      std::vector<TPoint> dev(pts.size());
      for (size_t i = 0; i < pts.size(); ++i) {
        const TPointF p = whole ? pts[i] : toDevice(pts[i].x, pts[i].y);
        dev[i] = {roundToInt(p.x), roundToInt(p.y)};
        if (whole)
          dev[i] = {roundToInt(double(dev[i].x) + t.x), roundToInt(double(dev[i].y) + t.y)};
      }
      for (size_t i = 1; i < dev.size(); ++i) s.segment(dev[i - 1], dev[i]);
      if (f.closed && dev.size() > 1) s.segment(dev.back(), dev.front());
    }
    return;
  }
  if (strokeThin(figures)) return;
  // Geometric outlines of logical figures are made in logical units and then
  // transformed; path figures are in device units, stroked with the pen scaled.
  // Under a transform that moves by whole pixels only (path figures: none)
  // the outlines are made of the points less the floor of the first one, and
  // filled from that origin's pixel.
  std::vector<TPointF> out;
  std::vector<int32_t> counts;
  const Tpen used = logical ? pen : devicePen(pen);
  const TxForm saved = st.xf;
  if (!logical) st.xf = TxForm();
  const double shift = boxCentred ? 0.5 : penShift(used);
  TPoint t{0, 0};
  const bool whole = wholeShift(t);
  if (whole) st.xf = TxForm(); // the relative points are device points less the origin
  // The origin: the first point of the first figure, unless it lies farther
  // from the device's pixels than any picture's (the points are then taken
  // as they are).
  double lx = 0, ly = 0; // the origin in the figures' own units
  for (const TpathFigure& f : figures) {
    if (!whole || f.pts.empty()) continue;
    figureOriginOf(f.pts[0], t, lx, ly);
    break;
  }
  for (const TpathFigure& f : figures) {
    std::vector<TPointF> pts = flattenFigure(f);
    if (pts.size() == 1 || (pts.size() == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y)) {
      continue;
    }
    if (whole)
      for (TPointF& p : pts) p = {p.x - lx, p.y - ly};
    figureOrigin = {t.x + int32_t(lx), t.y + int32_t(ly)};
    penOutline(pts, f.closed, used, shift, out, counts);
    figureOrigin = {0, 0};
  }
  const TPoint origin{t.x + int32_t(lx), t.y + int32_t(ly)};
  st.xf = saved;
  if (counts.empty()) return;
  fillPolygonsFrom(origin, out.data(), counts.data(), int32_t(counts.size()), WINDING,
                   solid(pen.colour & 0xFFFFFF), st.antiAlias);
}

void Tdc::Impl::strokeLogical(const TPointF* pts, int32_t count, bool closed, bool boxCentred) {
  if (count < 1) return;
  // strokeFigures' first steps, without making a figure for the thin path.
  if ((st.pen.style & PS_STYLE_MASK) == PS_NULL || !bmp || !bmp->ok()) return;
  if (!(cosmeticPen() && !st.antiAlias) && strokeThin(pts, count, closed)) return;
  TpathFigure f;
  f.pts.assign(pts, pts + count);
  f.bezier.assign(size_t(count), 0);
  f.closed = closed;
  strokeFigures({f}, true, boxCentred);
}

void Tdc::Impl::strokePixels(const std::vector<TPoint>& pixels) {
  if ((st.pen.style & PS_STYLE_MASK) == PS_NULL || !bmp || !bmp->ok()) return;
  TcosmeticStroker s(*this, st.pen);
  for (const TPoint& p : pixels) s.pixel(p);
}

// The outlines of a poly-polygon into an anti-aliasing rasteriser, each closed;
// points that are not finite are passed over, and the others kept within
// the range the rasteriser's fixed-point coordinates hold.
template <class Ras>
void dcAddOutlines(Ras& ras, const TPointF* pts, const int32_t* counts, int32_t polyCount) {
  constexpr double reach = 4.0e6;
  const TPointF* p = pts;
  for (int32_t i = 0; i < polyCount; ++i) {
    bool first = true;
    for (int32_t k = 0; k < counts[i]; ++k) {
      if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y)) continue;
      const double x = std::clamp(double(p[k].x), -reach, reach);
      const double y = std::clamp(double(p[k].y), -reach, reach);
      if (first)
        ras.move_to_d(x, y);
      else
        ras.line_to_d(x, y);
      first = false;
    }
    if (!first) ras.close_polygon();
    p += std::max(0, counts[i]);
  }
}

void Tdc::Impl::fillPolygonsAA(TPoint origin, const TPointF* pts, const int32_t* counts,
                               int32_t polyCount, int32_t fillMode, const TbrushSampler& brush) {
  const TRect clip = clipBounds();
  agg::rasterizer_scanline_aa<> ras;
  ras.clip_box(clip.left - origin.x, clip.top - origin.y, clip.right - origin.x,
               clip.bottom - origin.y);
  ras.filling_rule(fillMode == WINDING ? agg::fill_non_zero : agg::fill_even_odd);
  dcAddOutlines(ras, pts, counts, polyCount);
  if (!ras.rewind_scanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  TpixelWriter w(*bmp, st.rop2);
  while (ras.sweep_scanline(sl)) {
    const int32_t y = sl.y() + origin.y;
    unsigned n = sl.num_spans();
    for (auto span = sl.begin(); n; --n, ++span) {
      for (int32_t i = 0; i < span->len; ++i) {
        const int32_t x = span->x + i + origin.x;
        if (x < clip.left || x >= clip.right || (st.hasClip && !visible(x, y))) continue;
        TColorRef c;
        if (brush.at(x, y, c)) w.blend(x, y, c, span->covers[i]);
      }
    }
  }
}

void textCoverage(const TPointF* pts, const int32_t* counts, int32_t polyCount, const TRect& box,
                  std::vector<uint8_t>& cover) {
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  cover.assign(size_t(std::max(0, w)) * size_t(std::max(0, h)), 0);
  if (w <= 0 || h <= 0) return;
  agg::rasterizer_scanline_aa<> ras;
  ras.clip_box(box.left, box.top, box.right, box.bottom);
  ras.filling_rule(agg::fill_non_zero);
  dcAddOutlines(ras, pts, counts, polyCount);
  if (!ras.rewind_scanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int32_t y = sl.y();
    if (y < box.top || y >= box.bottom) continue;
    unsigned n = sl.num_spans();
    for (auto span = sl.begin(); n; --n, ++span)
      for (int32_t i = 0; i < span->len; ++i) {
        const int32_t x = span->x + i;
        if (x >= box.left && x < box.right)
          cover[size_t(y - box.top) * size_t(w) + size_t(x - box.left)] = span->covers[i];
      }
  }
}

std::vector<TPointF> flattenFigure(const TpathFigure& fig) {
  std::vector<TPointF> out;
  const size_t n = fig.pts.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && i + 2 < n + 0 && fig.bezier.size() == n && fig.bezier[i] && fig.bezier[i + 1] &&
        fig.bezier[i + 2]) {
      const TPointF a = fig.pts[i - 1], b = fig.pts[i], c = fig.pts[i + 1], d = fig.pts[i + 2];
      agg::curve4_div curve(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
      curve.rewind(0);
      double x, y;
      bool first = true;
      while (!agg::is_stop(curve.vertex(&x, &y))) {
        if (first) {
          first = false; // the start point is already in the output
          continue;
        }
        out.push_back({x, y});
      }
      out.back() = d;
      i += 2;
      continue;
    }
    out.push_back(fig.pts[i]);
  }
  return out;
}

void ellipseArc(double l, double t, double r, double b, double a0, double sweep,
                std::vector<TPointF>& out) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2,
               ry = std::fabs(b - t) / 2;
  const double rad = std::max(rx, ry);
  const int32_t n = std::clamp(
      int32_t(std::ceil(std::fabs(sweep) * std::sqrt(std::max(rad, 1.0)) * 1.5)), 4, 100000);
  if (a0 == 0 && sweep == 2 * pi) {
    // A whole ellipse: one quadrant's offsets mirrored into the others, so the
    // polygon is symmetric about both axes like its box and fills so.
    const int32_t m = (n + 3) / 4;
    std::vector<double> c(size_t(m) + 1), s(size_t(m) + 1);
    for (int32_t k = 0; k <= m; ++k) {
      const double a = pi / 2 * k / m;
      c[size_t(k)] = k == m ? 0 : rx * std::cos(a);
      s[size_t(k)] = k == 0 ? 0 : ry * std::sin(a);
    }
    for (int32_t k = 0; k <= m; ++k) out.push_back({cx + c[size_t(k)], cy - s[size_t(k)]});
    for (int32_t k = 1; k <= m; ++k) out.push_back({cx - c[size_t(m - k)], cy - s[size_t(m - k)]});
    for (int32_t k = 1; k <= m; ++k) out.push_back({cx - c[size_t(k)], cy + s[size_t(k)]});
    for (int32_t k = 1; k <= m; ++k) out.push_back({cx + c[size_t(m - k)], cy + s[size_t(m - k)]});
    return;
  }
  for (int32_t i = 0; i <= n; ++i) {
    const double a = a0 + sweep * i / n;
    out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

} // namespace korvane
