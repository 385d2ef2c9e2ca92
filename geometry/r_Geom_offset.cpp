// TbufferLite offsets built on the core: ExecuteRoundEnded, ExecuteRightArea,
// ExecuteLeftArea, ExecuteRightLine, ExecuteLeftLine, the simple offsets
// executeSimpleLine, executeSimpleRightLine, executeSimpleRightArea and the
// symbol walk doLine, symbolLine.
#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

using std::numbers::pi;

constexpr double capStep = pi / 20; // half-circle ends: 20 steps of 9 degrees
constexpr int32_t pointCircleSteps = 40;
constexpr double maxSymbolsPerSegment = 1e8;

// The line without repeated consecutive points.
Txyvalues distinct(const Txyvalues& xy) {
  Txyvalues p;
  p.reserve(xy.size());
  for (const xyrec& a : xy)
    if (p.empty() || !(a == p.back())) p.push_back(a);
  return p;
}

Txyvalues reversed(const Txyvalues& xy) {
  return Txyvalues(xy.rbegin(), xy.rend());
}

// The point at distance v to the right of the segment a-b, beside `at`.
xyrec rightOf(const xyrec& a, const xyrec& b, const xyrec& at, double v) {
  const double g = getTrig().arcTan(b.x - a.x, b.y - a.y) + pi / 2;
  return {at.x + v * std::sin(g), at.y + v * std::cos(g)};
}

} // namespace

void TbufferLite::ExecuteRoundEnded(const Txyvalues& xy, double v_) {
  ExecuteRoundEnded(xy, v_, true);
}

// The buffer is cut from one closed chain: the right offsets going out along
// the line, a half circle round its last point, the right offsets coming
// back and a half circle round its first point (a closed line: its two sides
// as two loops). Cutting and dropping the pieces nearer the line than the
// distance leaves exactly the outline, however the line crosses itself.
void TbufferLite::ExecuteRoundEnded(const Txyvalues& xy, double v_, bool checkForClosed) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  results.clear();
  q.clear();
  u.clear();
  const double r = std::abs(v_);
  v = r;
  if (xy.empty() || !(r > 0 && std::isfinite(r))) return;
  const Txyvalues p = distinct(xy);
  if (p.size() == 1) {
    Txyvalues c;
    for (int32_t i = 0; i <= pointCircleSteps; i++) {
      const double a = i * pi / (pointCircleSteps / 2);
      c.push_back({p[0].x + r * std::sin(a), p[0].y + r * std::cos(a)});
    }
    c.back() = c.front();
    results.push_back(std::move(c));
    return;
  }
  TlineMan& lm = getLineman();
  const bool closed = checkForClosed && p.size() >= 4 && lm.closed(p);
  std::string step = "xa";
  try {
    if (closed) {
      loadPath(p, r, true, 0);
      loadPath(reversed(p), r, true, 0);
    } else {
      loadRound(p, r, capStep);
    }
    step = "xb";
    makecut(p, {});
    step = "xc";
    stitch(results);
    // Where the line runs back along itself or over its own vertices the
    // pieces may not close: the union of its segments' buffers instead.
    if (!allClosed()) unionOfSegments(p, r, 20);
    double total = 0;
    for (const Txyvalues& ring : results) total += geom::signedArea(ring);
    if (total < 0)
      for (Txyvalues& ring : results) std::reverse(ring.begin(), ring.end());
  } catch (const std::exception&) {
    geom::report(step + " " + std::to_string(results.size()));
    q.clear();
    u.clear();
  }
}

void TbufferLite::ExecuteRightArea(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  const Txyvalues p = distinct(xy);
  if (p.size() < 2) {
    results.clear();
    return;
  }
  const size_t n = p.size();
  const xyrec endOffset = rightOf(p[n - 2], p[n - 1], p[n - 1], v_);
  const xyrec startOffset = rightOf(p[0], p[1], p[0], v_);
  runLine(p, v_, false);
  Txyvalues back;
  back.reserve(n + 2);
  back.push_back(endOffset);
  back.insert(back.end(), p.rbegin(), p.rend());
  back.push_back(startOffset);
  results.push_back(std::move(back));
  stitch(results);
}

void TbufferLite::ExecuteLeftArea(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  ExecuteRightArea(reversed(xy), v_);
}

void TbufferLite::ExecuteRightLine(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  runLine(distinct(xy), v_, false);
  stitch(results);
}

void TbufferLite::ExecuteLeftLine(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  ExecuteRightLine(reversed(xy), v_);
}

// ---- simple offsets ----

// Walks the segments of xy (forwards or backwards) adding the offset at d to
// the left of the walk: outside corners keep the straight gap between the two
// offset segments, inside corners move the last point to their crossing.
// With rounding every point is rounded to whole units (halves to even).
void TbufferLite::simpleWalk(const Txyvalues& xy, bool forwards, double d, bool rounding,
                             Txyvalues& out) {
  const Ttrig& t = getTrig();
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  ut.allowduplicates = false;
  lm.assumeBounds = false;
  auto rounded = [&](double x, double y) {
    return rounding ? xyrec{std::nearbyint(x), std::nearbyint(y)} : xyrec{x, y};
  };
  const int32_t n = int32_t(xy.size());
  bool first = true;
  double prev = 0;
  for (int32_t k = 0; k + 1 < n; k++) {
    const xyrec& p1 = xy[size_t(forwards ? k : n - 1 - k)];
    const xyrec& p2 = xy[size_t(forwards ? k + 1 : n - 2 - k)];
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) continue;
    const double angle = t.arcTan(dx, dy);
    const double ox = -dy * d / len, oy = dx * d / len;
    const xyrec a = rounded(p1.x + ox, p1.y + oy), b = rounded(p2.x + ox, p2.y + oy);
    if (first) {
      ut.add(out, a);
    } else {
      while (prev < angle - 1.001 * pi) prev += 2 * pi;
      while (prev > angle + 0.999 * pi) prev -= 2 * pi;
      if (angle - prev > 0) {
        ut.add(out, a);
      } else if (out.size() >= 2) {
        const xyrec c = out[out.size() - 2], e = out.back();
        if (lm.linesCross(c.x, c.y, e.x, e.y, a.x, a.y, b.x, b.y))
          out.back() = rounded(lm.xc(), lm.yc());
      }
    }
    ut.add(out, b);
    prev = angle;
    first = false;
  }
}

void TbufferLite::executeSimpleRightLine(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  results.assign(1, Txyvalues{});
  Txyvalues& out = results[0];
  if (v_ < 0) {
    simpleWalk(xy, true, -v_, false, out);
  } else {
    simpleWalk(xy, false, v_, false, out);
    std::reverse(out.begin(), out.end());
  }
}

void TbufferLite::executeSimpleRightArea(const Txyvalues& xy, double v_) {
  if (!geom::usable(xy) || !geom::usable(v_)) {
    results.clear();
    geom::refuse(*this);
    return;
  }
  results.assign(1, Txyvalues{});
  Txyvalues& out = results[0];
  Tutil& ut = getUtil();
  if (v_ < 0) {
    simpleWalk(xy, true, -v_, false, out);
    if (out.empty()) return;
    for (size_t i = xy.size(); i-- > 0;) ut.add(out, xy[i]);
  } else {
    simpleWalk(xy, false, v_, false, out);
    if (out.empty()) return;
    for (const xyrec& p : xy) ut.add(out, p);
  }
  out.push_back(out.front());
}

void TbufferLite::executeSimpleLine(const Tpoints& xy, double v_) {
  if (!geom::usable(v_)) {
    resultsi.clear();
    geom::refuse(*this);
    return;
  }
  resultsi.assign(1, Tpoints{});
  Txyvalues w, out;
  w.reserve(xy.size());
  for (const TPoint& p : xy) w.push_back({double(p.x), double(p.y)});
  simpleWalk(w, true, v_, true, out);
  if (out.empty()) return;
  simpleWalk(w, false, v_, true, out);
  out.push_back(out.front());
  Tpoints& r = resultsi[0];
  r.reserve(out.size());
  for (const xyrec& p : out) r.push_back({int32_t(p.x), int32_t(p.y)});
}

// ---- symbols along a line ----

double TbufferLite::doLine(double x1, double y1, double x2, double y2, double step,
                           double remnant) {
  if (!geom::usable(x1, y1, x2, y2, step, remnant)) {
    geom::refuse(*this);
    return 0;
  }
  const double len = std::hypot(x2 - x1, y2 - y1);
  pendingRot = getTrig().arcTan(y2 - y1, x2 - x1);
  if (!(step > 0) || !std::isfinite(remnant)) return remnant;
  // More symbols on one segment than anyone could draw: a step too small for
  // the line, refused rather than walked for hours.
  if ((len - remnant) / step > maxSymbolsPerSegment) {
    geom::refuse(*this);
    return 0;
  }
  double b = remnant;
  for (int64_t i = 1; b < len; i++) {
    pendingx = x1 + (b / len) * (x2 - x1);
    pendingy = y1 + (b / len) * (y2 - y1);
    if (onSymbol) onSymbol(this);
    pendingcnt++;
    b = remnant + double(i) * step;
  }
  return b - len;
}

void TbufferLite::symbolLine(const Txyvalues& xy, double step) {
  if (!geom::usable(xy) || !geom::usable(step)) {
    pendingcnt = 0;
    geom::refuse(*this);
    return;
  }
  pendingcnt = 0;
  double remnant = 0;
  for (size_t i = 1; i < xy.size(); i++)
    remnant = doLine(xy[i - 1].x, xy[i - 1].y, xy[i].x, xy[i].y, step, remnant);
}

void TbufferLite::symbolLine(const Tpoints& xy, double step) {
  if (!geom::usable(step)) {
    pendingcnt = 0;
    geom::refuse(*this);
    return;
  }
  pendingcnt = 0;
  double remnant = 0;
  for (size_t i = 1; i < xy.size(); i++)
    remnant = doLine(xy[i - 1].x, xy[i - 1].y, xy[i].x, xy[i].y, step, remnant);
}

} // namespace korvane
