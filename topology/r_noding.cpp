// Noding helpers: segmentsMeet, nodingTolerance, TsegGridNO and interiorPoint.
#include "topology/r_noding.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"

namespace korvane::topo {

namespace {

double crossNO(const xyrec& o, const xyrec& a, const xyrec& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Distance from p to segment a-b and the position of its foot (clamped).
double toSegmentNO(const xyrec& p, const xyrec& a, const xyrec& b, double& t) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether p lies within tol of segment a-b, as toSegmentNO(...) <= tol, with
// the position of its foot; a point clearly farther (its squared distance
// beyond tol's by far more than rounding) is told without the square root.
bool withinNO(const xyrec& p, const xyrec& a, const xyrec& b, double tol, double& t) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  if (tol > 1e-150 && ex * ex + ey * ey > tol * tol * (1 + 1e-6)) return false;
  return std::hypot(ex, ey) <= tol;
}

// A position along a segment of length len: within tol of an end becomes the end.
double snapEndNO(double t, double len, double tol) {
  if (t * len <= tol) return 0;
  if ((1 - t) * len <= tol) return 1;
  return t;
}

} // namespace

int32_t segmentsMeet(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4, double tol,
                     TmeetNO out[2]) {
  if (std::max(p1.x, p2.x) + tol < std::min(p3.x, p4.x) ||
      std::max(p3.x, p4.x) + tol < std::min(p1.x, p2.x) ||
      std::max(p1.y, p2.y) + tol < std::min(p3.y, p4.y) ||
      std::max(p3.y, p4.y) + tol < std::min(p1.y, p2.y))
    return 0;
  const double la2 = (p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y);
  const double lb2 = (p4.x - p3.x) * (p4.x - p3.x) + (p4.y - p3.y) * (p4.y - p3.y);
  if (!(la2 > tol * tol) || !(lb2 > tol * tol)) return 0;
  // Both ends of one segment well to one side of the other's line: they
  // cannot meet (the common case, decided without a square root).
  {
    const double o1 = crossNO(p1, p2, p3), o2 = crossNO(p1, p2, p4);
    const double lim = tol * tol * la2 * 4;
    if (((o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0)) && o1 * o1 > lim && o2 * o2 > lim) return 0;
    const double o3 = crossNO(p3, p4, p1), o4 = crossNO(p3, p4, p2);
    const double limb = tol * tol * lb2 * 4;
    if (((o3 > 0 && o4 > 0) || (o3 < 0 && o4 < 0)) && o3 * o3 > limb && o4 * o4 > limb) return 0;
  }
  const double la = std::sqrt(la2), lb = std::sqrt(lb2);
  int32_t n = 0;
  auto add = [&](double ta, double tb, const xyrec& p) {
    for (int32_t k = 0; k < n; k++)
      if (std::fabs(out[k].x - p.x) <= tol && std::fabs(out[k].y - p.y) <= tol) return;
    if (n < 2) out[n++] = {ta, tb, p.x, p.y};
  };
  double t = 0;
  // Ends of b on a, then ends of a on b.
  if (withinNO(p3, p1, p2, tol, t)) add(snapEndNO(t, la, tol), 0, p3);
  if (withinNO(p4, p1, p2, tol, t)) add(snapEndNO(t, la, tol), 1, p4);
  if (withinNO(p1, p3, p4, tol, t)) add(0, snapEndNO(t, lb, tol), p1);
  if (withinNO(p2, p3, p4, tol, t)) add(1, snapEndNO(t, lb, tol), p2);
  if (n > 0) return n;
  const double o1 = crossNO(p1, p2, p3), o2 = crossNO(p1, p2, p4);
  const double o3 = crossNO(p3, p4, p1), o4 = crossNO(p3, p4, p2);
  if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) return 0;
  if (!((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return 0;
  const double ta = o3 / (o3 - o4), tb = o1 / (o1 - o2);
  // The point from the shorter segment's own ends, the better conditioned.
  xyrec p;
  if (la <= lb)
    p = {p1.x + ta * (p2.x - p1.x), p1.y + ta * (p2.y - p1.y)};
  else
    p = {p3.x + tb * (p4.x - p3.x), p3.y + tb * (p4.y - p3.y)};
  out[0] = {ta, tb, p.x, p.y};
  return 1;
}

double nodingTolerance(double x1, double y1, double x2, double y2) {
  const double ext = std::max(x2 - x1, y2 - y1);
  const double mag = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)});
  double tol = std::max(ext * 1e-9, mag * 1e-14);
  if (!(tol > 0) || !std::isfinite(tol)) tol = 1e-12;
  return tol;
}

// ---------------------------------------------------------------------------
[[gnu::always_inline]] inline void TsegGridNO::range(const double* b, int64_t& c1, int64_t& r1,
                                                     int64_t& c2, int64_t& r2) const {
  auto cl = [](double v, int64_t hi) {
    if (!(v >= 0)) return int64_t(0);
    if (v >= double(hi)) return hi - 1;
    return int64_t(v);
  };
  c1 = cl((b[0] - fx1) / fcw, fcols);
  c2 = cl((b[2] - fx1) / fcw, fcols);
  r1 = cl((b[1] - fy1) / fch, frows);
  r2 = cl((b[3] - fy1) / fch, frows);
}

template <class F> void TsegGridNO::cellsOf(size_t i, F&& f) const {
  const double* b = &(*fboxes)[4 * i];
  int64_t c1, r1, c2, r2;
  range(b, c1, r1, c2, r2);
  const bool lines =
      fends && !(c1 == c2) && !(r1 == r2) && (*fends)[2 * i].x != (*fends)[2 * i + 1].x;
  if (!lines) {
    for (int64_t r = r1; r <= r2; r++)
      for (int64_t c = c1; c <= c2; c++) f(size_t(r * fcols + c));
    return;
  }
  // Column by column, the rows the widened line spans there.
  const xyrec &p = (*fends)[2 * i], &q = (*fends)[2 * i + 1];
  const double dx = q.x - p.x, dy = q.y - p.y;
  for (int64_t c = c1; c <= c2; c++) {
    // The stretch of the segment over this column (a column the box reaches
    // only by its margin takes the nearer end).
    const double lo = std::min(p.x, q.x), hi = std::max(p.x, q.x);
    const double xa = std::clamp(fx1 + double(c) * fcw, lo, hi);
    const double xb = std::clamp(fx1 + double(c + 1) * fcw, lo, hi);
    double ya = p.y + (xa - p.x) * dy / dx, yb = p.y + (xb - p.x) * dy / dx;
    if (ya > yb) std::swap(ya, yb);
    // The margin across a slanting line is wider in y by the slope.
    const double m = fmargin * (1 + std::fabs(dy / dx));
    const double cb[4] = {xa, ya - m, xb, yb + m};
    int64_t cc1, rr1, cc2, rr2;
    range(cb, cc1, rr1, cc2, rr2);
    rr1 = std::max(rr1, r1);
    rr2 = std::min(rr2, r2);
    for (int64_t r = rr1; r <= rr2; r++) f(size_t(r * fcols + c));
  }
}

void TsegGridNO::buildSegments(const std::vector<double>& boxes, const std::vector<xyrec>& ends,
                               size_t count, double margin, double cellsPerSegment) {
  fends = &ends;
  fmargin = margin;
  fperSegment = cellsPerSegment > 0 ? cellsPerSegment : 8;
  build(boxes, count);
}

void TsegGridNO::layOut(const std::vector<double>& boxes, size_t count) {
  fboxes = &boxes;
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  double sumw = 0, sumh = 0, suml = 0;
  for (size_t i = 0; i < count; i++) {
    const double* b = &boxes[4 * i];
    if (!(b[0] <= b[2])) continue;
    x1 = std::min(x1, b[0]);
    y1 = std::min(y1, b[1]);
    x2 = std::max(x2, b[2]);
    y2 = std::max(y2, b[3]);
    sumw += b[2] - b[0];
    sumh += b[3] - b[1];
    if (fends) suml += std::hypot(b[2] - b[0], b[3] - b[1]); // only lines' cells use it
  }
  fx1 = std::isfinite(x1) ? x1 : 0;
  fy1 = std::isfinite(y1) ? y1 : 0;
  const double w = std::isfinite(x2 - x1) ? x2 - x1 : 0, h = std::isfinite(y2 - y1) ? y2 - y1 : 0;
  const double n = double(std::max<size_t>(count, 1));
  double aw, ah;
  if (fends) {
    // Lines: cells a fraction of the average length, some 4 per segment in all.
    const double cell =
        std::max(suml / n / fperSegment, std::sqrt(std::max(w * h, 1e-300) / (4 * n)));
    aw = ah = cell;
  } else {
    // Boxes: cells about the size of an average box, at most a few per box.
    aw = std::max(sumw / n, w / std::sqrt(4 * n));
    ah = std::max(sumh / n, h / std::sqrt(4 * n));
  }
  fcols = w > 0 && aw > 0 ? int64_t(std::clamp(w / aw, 1.0, 4096.0)) : 1;
  frows = h > 0 && ah > 0 ? int64_t(std::clamp(h / ah, 1.0, 4096.0)) : 1;
  fcw = w > 0 ? w / double(fcols) : 1;
  fch = h > 0 ? h / double(frows) : 1;
}

void TsegGridNO::scanOrder(const std::vector<double>& boxes, size_t count,
                           std::vector<int32_t>& order) {
  layOut(boxes, count);
  // Each point's cell (below 2^24) above its index: sorting the keys orders
  // by cell, then by index, with no buffer to allocate.
  fcellOf.clear();
  for (size_t i = 0; i < count; i++) {
    const double* b = &boxes[4 * i];
    if (!(b[0] <= b[2])) continue;
    int64_t c1, r1, c2, r2;
    range(b, c1, r1, c2, r2);
    fcellOf.push_back(((r1 * fcols + c1) << 32) | int64_t(i));
  }
  std::sort(fcellOf.begin(), fcellOf.end());
  order.resize(fcellOf.size());
  for (size_t k = 0; k < fcellOf.size(); k++) order[k] = int32_t(fcellOf[k] & 0xFFFFFFFF);
}

void TsegGridNO::build(const std::vector<double>& boxes, size_t count) {
  layOut(boxes, count);
  const size_t cells = size_t(fcols * frows);
  fstart.assign(cells + 1, 0);
  if (!fends) {
    // Boxes: each box's cell range is found once and kept for the fill.
    franges.resize(4 * count);
    for (size_t i = 0; i < count; i++) {
      if (!(boxes[4 * i] <= boxes[4 * i + 2])) continue;
      int64_t* rg = &franges[4 * i];
      range(&boxes[4 * i], rg[0], rg[1], rg[2], rg[3]);
      for (int64_t r = rg[1]; r <= rg[3]; r++)
        for (int64_t c = rg[0]; c <= rg[2]; c++) fstart[size_t(r * fcols + c) + 1]++;
    }
  } else {
    for (size_t i = 0; i < count; i++)
      if (boxes[4 * i] <= boxes[4 * i + 2]) cellsOf(i, [&](size_t cell) { fstart[cell + 1]++; });
  }
  for (size_t c = 0; c < cells; c++) fstart[c + 1] += fstart[c];
  fitems.assign(size_t(fstart[cells]), 0);
  ffill.assign(fstart.begin(), fstart.end() - 1);
  if (!fends) {
    for (size_t i = 0; i < count; i++) {
      if (!(boxes[4 * i] <= boxes[4 * i + 2])) continue;
      const int64_t* rg = &franges[4 * i];
      for (int64_t r = rg[1]; r <= rg[3]; r++)
        for (int64_t c = rg[0]; c <= rg[2]; c++)
          fitems[size_t(ffill[size_t(r * fcols + c)]++)] = int32_t(i);
    }
  } else {
    for (size_t i = 0; i < count; i++)
      if (boxes[4 * i] <= boxes[4 * i + 2])
        cellsOf(i, [&](size_t cell) { fitems[size_t(ffill[cell]++)] = int32_t(i); });
  }
  fseen.assign(count, 0);
  fstamp = 0;
}

void TsegGridNO::near(size_t i, std::vector<int32_t>& out) {
  out.clear();
  if (++fstamp == 0) {
    std::fill(fseen.begin(), fseen.end(), 0);
    fstamp = 1;
  }
  const std::vector<double>& bx = *fboxes;
  const double* b = &bx[4 * i];
  fseen[i] = fstamp;
  if (!(b[0] <= b[2])) return;
  cellsOf(i, [&](size_t cell) {
    for (int32_t k = fstart[cell]; k < fstart[cell + 1]; k++) {
      const int32_t j = fitems[size_t(k)];
      if (fseen[size_t(j)] == fstamp) continue;
      fseen[size_t(j)] = fstamp;
      const double* o = &bx[4 * size_t(j)];
      if (o[0] <= b[2] && b[0] <= o[2] && o[1] <= b[3] && b[1] <= o[3]) out.push_back(j);
    }
  });
}

void TsegGridNO::query(const double* b, std::vector<int32_t>& out) {
  out.clear();
  if (fstart.empty()) return;
  if (++fstamp == 0) {
    std::fill(fseen.begin(), fseen.end(), 0);
    fstamp = 1;
  }
  const std::vector<double>& bx = *fboxes;
  int64_t c1, r1, c2, r2;
  range(b, c1, r1, c2, r2);
  for (int64_t r = r1; r <= r2; r++)
    for (int64_t c = c1; c <= c2; c++) {
      const size_t cell = size_t(r * fcols + c);
      for (int32_t k = fstart[cell]; k < fstart[cell + 1]; k++) {
        const int32_t j = fitems[size_t(k)];
        if (fseen[size_t(j)] == fstamp) continue;
        fseen[size_t(j)] = fstamp;
        const double* o = &bx[4 * size_t(j)];
        if (o[0] <= b[2] && b[0] <= o[2] && o[1] <= b[3] && b[1] <= o[3]) out.push_back(j);
      }
    }
}

void TsegGridNO::cellOf(double x, double y, int64_t& c, int64_t& r) const {
  const double b[4] = {x, y, x, y};
  int64_t c2 = 0, r2 = 0;
  range(b, c, r, c2, r2);
}

void TsegGridNO::rowFrom(double x, double y, std::vector<int32_t>& out) {
  out.clear();
  if (fstart.empty()) return;
  if (++fstamp == 0) {
    std::fill(fseen.begin(), fseen.end(), 0);
    fstamp = 1;
  }
  const double b[4] = {x, y, x, y};
  int64_t c1, r1, c2, r2;
  range(b, c1, r1, c2, r2);
  for (int64_t c = c1; c < fcols; c++) {
    const size_t cell = size_t(r1 * fcols + c);
    for (int32_t k = fstart[cell]; k < fstart[cell + 1]; k++) {
      const int32_t j = fitems[size_t(k)];
      if (fseen[size_t(j)] == fstamp) continue;
      fseen[size_t(j)] = fstamp;
      out.push_back(j);
    }
  }
}

namespace {

// Whether the line engine's test of a point against a ring with no snap
// could say yes (or refuse the numbers): the point is one of the ring's
// vertices (at no distance), or some number is beyond what it takes. False
// tells that the test would answer no.
bool mayMeetVertexNO(double x, double y, const Txyvalues& ring) {
  constexpr double kLargest = 1e12; // the line engine's largest coordinate
  if (!(std::fabs(x) <= kLargest && std::fabs(y) <= kLargest)) return true;
  for (const xyrec& v : ring) {
    if (!(std::fabs(v.x) <= kLargest && std::fabs(v.y) <= kLargest)) return true;
    const double dx = v.x - x, dy = v.y - y;
    if (dx * dx + dy * dy <= 0) return true;
  }
  return false;
}

} // namespace

TpolyHitNO::TpolyHitNO(TgobArray& g) : fg(g) {
  for (size_t i = 0; i < g.a.size(); i++) {
    const Tgob* ob = g.a[i];
    if (!ob || ob->state == gob_hidden || ob->fobtype != o_polyGon) continue;
    fboxes.insert(fboxes.end(), {ob->x1, ob->y1, ob->x2, ob->y2});
    fslot.push_back(int32_t(i));
  }
  fgrid.build(fboxes, fslot.size());
  frings.resize(fslot.size());
}

TpolyHitNO::~TpolyHitNO() = default;

int32_t TpolyHitNO::hit(double x, double y) {
  const double b[4] = {x, y, x, y};
  fgrid.query(b, fout);
  std::sort(fout.begin(), fout.end());
  TlineMan& lm = getLineman();
  lm.snaptocorners = true;
  for (int32_t k : fout) {
    const Tgob& ob = *fg.a[size_t(fslot[size_t(k)])];
    // A large polygon is asked through an index of its edges.
    size_t points = 0;
    for (const Txyvalues& p : ob.xy) points += p.size();
    if (points > 64) {
      std::unique_ptr<TringIndexNO>& ri = frings[size_t(k)];
      if (!ri) ri = std::make_unique<TringIndexNO>(ob.xy);
      if (ri->near(x, y, 0) || ri->inside(x, y)) return fslot[size_t(k)];
      continue;
    }
    for (const Txyvalues& p : ob.xy) {
      int32_t vertex = 0;
      double u = 0;
      if (!p.empty() && mayMeetVertexNO(x, y, p) && lm.PointOnLine(x, y, 0, p, vertex, u))
        return fslot[size_t(k)];
    }
    if (lm.inPolygon(x, y, ob.xy)) return fslot[size_t(k)];
  }
  return -1;
}

TringIndexNO::TringIndexNO(const TpolyXyValues& rings) {
  std::vector<const Txyvalues*> all;
  all.reserve(rings.size());
  for (const Txyvalues& r : rings) all.push_back(&r);
  build(all);
}

TringIndexNO::TringIndexNO(const std::vector<const Txyvalues*>& rings) {
  build(rings);
}

void TringIndexNO::build(const std::vector<const Txyvalues*>& rings) {
  fodd.assign(rings.size(), 0);
  size_t edges = 0;
  for (const Txyvalues* r : rings) edges += r->empty() ? 0 : r->size() - 1;
  fa.reserve(edges);
  fb.reserve(edges);
  fring.reserve(edges);
  fboxes.reserve(4 * edges);
  for (const Txyvalues* r : rings)
    if (!r->empty() && !(r->front() == r->back())) fclosed = false;
  for (size_t ri = 0; ri < rings.size(); ri++)
    for (size_t i = 0; i + 1 < rings[ri]->size(); i++) {
      const Txyvalues& r = *rings[ri];
      fa.push_back(r[i]);
      fb.push_back(r[i + 1]);
      fring.push_back(int32_t(ri));
      fboxes.insert(fboxes.end(), {std::min(r[i].x, r[i + 1].x), std::min(r[i].y, r[i + 1].y),
                                   std::max(r[i].x, r[i + 1].x), std::max(r[i].y, r[i + 1].y)});
    }
  fends.reserve(2 * edges);
  flen.reserve(edges);
  for (size_t i = 0; i < fa.size(); i++) {
    fends.insert(fends.end(), {fa[i], fb[i]});
    flen.push_back(std::hypot(fb[i].x - fa[i].x, fb[i].y - fa[i].y));
  }
  // Cells hold the edges whose lines pass them, widened by a hair of the
  // extent so that rounding at a cell's side loses none.
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (size_t i = 0; i < fa.size(); i++) {
    x1 = std::min(x1, fboxes[4 * i]);
    y1 = std::min(y1, fboxes[4 * i + 1]);
    x2 = std::max(x2, fboxes[4 * i + 2]);
    y2 = std::max(y2, fboxes[4 * i + 3]);
  }
  const double hair = fa.empty() ? 0 : 1e-9 * std::max(x2 - x1, y2 - y1);
  // A point question reads one cell: many small cells keep it short where
  // long edges lie close side by side (a star's spikes), at no more than
  // some 64 entries an edge.
  fgrid.buildSegments(fboxes, fends, fa.size(), std::isfinite(hair) ? hair : 0, 64);
  feps = 1000 * (std::isfinite(hair) ? hair : 0);
  // A point is off an edge when its side of it can be told exactly, far
  // beyond the rounding of the edge's line and of the coordinates' size:
  // 1e-8 of the extent (ten steps of the noding's tolerance), at least 1e-13
  // of the largest coordinate, at most feps.
  const double mag = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)});
  fonEdge = std::min(feps, std::max(feps / 100, 1e-13 * (std::isfinite(mag) ? mag : 0)));
}

namespace {

// Twice the signed area of the triangle o, a, b.
inline double orientNO(const xyrec& o, const xyrec& a, const xyrec& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The places along a cell's centre line tried for its reference point, as
// fractions of the cell's width from its centre: the centre first.
constexpr double kRefShiftNO[] = {0, 0.25, -0.25, 0.375, -0.375, 0.125, -0.125};
constexpr uint8_t kRefShiftsNO = uint8_t(sizeof kRefShiftNO / sizeof kRefShiftNO[0]);

} // namespace

void TringIndexNO::centres() {
  fcentred = true;
  if (fodd.size() > 64 || fa.empty() || !fclosed) return;
  const int64_t cols = fgrid.cols(), rows = fgrid.rows();
  fcentre.assign(size_t(cols * rows), 0);
  references();
  std::vector<std::pair<double, int32_t>> xs; // crossings of the row's centre line
  std::vector<uint8_t> seen(fa.size(), 0);
  std::vector<int32_t> listed;
  for (int64_t r = 0; r < rows; r++) {
    const double y = fgrid.centre(0, r).y;
    xs.clear();
    listed.clear();
    for (int64_t c = 0; c < cols; c++) {
      const size_t cell = size_t(r * cols + c);
      for (int32_t e = fgrid.first(cell); e < fgrid.last(cell); e++) {
        const int32_t k = fgrid.items()[size_t(e)];
        if (seen[size_t(k)]) continue;
        seen[size_t(k)] = 1;
        listed.push_back(k);
        const xyrec &a = fa[size_t(k)], &b = fb[size_t(k)];
        if ((a.y > y) == (b.y > y)) continue;
        xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), fring[size_t(k)]});
      }
    }
    for (int32_t k : listed) seen[size_t(k)] = 0;
    std::sort(xs.begin(), xs.end());
    // From the right: each cell's reference point holds the rings crossed an
    // odd number of times right of it. The references lie on the row's centre
    // line, each within its own cell, so they fall from right to left.
    uint64_t mask = 0;
    size_t j = xs.size();
    for (int64_t c = cols; c-- > 0;) {
      const size_t cell = size_t(r * cols + c);
      const double x = fgrid.centre(c, r).x + kRefShiftNO[fref[cell]] * fgrid.cellWidth();
      while (j > 0 && xs[j - 1].first > x) mask ^= uint64_t(1) << xs[--j].second;
      fcentre[cell] = mask;
    }
  }
}

bool TringIndexNO::nearEdge(size_t k, double o, const xyrec& t, double d) const {
  const xyrec &a = fa[k], &b = fb[k];
  return std::fabs(o) <= d * flen[k] && t.x >= std::min(a.x, b.x) - d &&
         t.x <= std::max(a.x, b.x) + d && t.y >= std::min(a.y, b.y) - d &&
         t.y <= std::max(a.y, b.y) + d;
}

void TringIndexNO::references() {
  // A cell whose centre lies near one of its edges (or on an edge's line)
  // would send every question in it to the ray; another point of the centre
  // line, clear of them, serves as well. Where none is, the centre stays
  // and its questions go to the ray as before.
  const int64_t cols = fgrid.cols(), rows = fgrid.rows();
  fref.assign(size_t(cols * rows), 0);
  for (int64_t r = 0; r < rows; r++)
    for (int64_t c = 0; c < cols; c++) {
      const size_t cell = size_t(r * cols + c);
      const xyrec centre = fgrid.centre(c, r);
      for (uint8_t s = 0; s < kRefShiftsNO; s++) {
        const xyrec q{centre.x + kRefShiftNO[s] * fgrid.cellWidth(), centre.y};
        bool clear = true;
        for (int32_t e = fgrid.first(cell); e < fgrid.last(cell) && clear; e++) {
          const size_t k = size_t(fgrid.items()[size_t(e)]);
          const double oq = orientNO(fa[k], fb[k], q);
          clear = oq != 0 && !nearEdge(k, oq, q, feps);
        }
        if (clear) {
          fref[cell] = s;
          break;
        }
      }
    }
}

bool TringIndexNO::inside(double x, double y) {
  // The rings holding the centre of the point's cell, changed by each edge of
  // the cell that the segment from the point to the centre crosses (an end
  // on the segment's line counted on one side only, as the ray counts it).
  if (!fcentred) centres();
  if (!fcentre.empty() && fgrid.holds(x, y)) {
    int64_t c = 0, r = 0;
    fgrid.cellOf(x, y, c, r);
    const size_t cell = size_t(r * fgrid.cols() + c);
    const xyrec centre = fgrid.centre(c, r);
    const xyrec p{x, y}, q{centre.x + kRefShiftNO[fref[cell]] * fgrid.cellWidth(), centre.y};
    uint64_t mask = fcentre[cell];
    bool sure = true;
    for (int32_t e = fgrid.first(cell); e < fgrid.last(cell) && sure; e++) {
      const int32_t k = fgrid.items()[size_t(e)];
      const xyrec &a = fa[size_t(k)], &b = fb[size_t(k)];
      const double op = orientNO(a, b, p);
      // A point on an edge is read by the ray, whose answer along shared
      // edges its callers rely on.
      const double oq = orientNO(a, b, q);
      if (nearEdge(size_t(k), op, p, fonEdge) || nearEdge(size_t(k), oq, q, feps)) {
        sure = false;
        break;
      }
      if ((orientNO(p, q, a) > 0) == (orientNO(p, q, b) > 0)) continue;
      if (oq == 0) sure = false; // the centre on the edge's line: asked by the ray
      if ((op > 0) != (oq > 0)) mask ^= uint64_t(1) << fring[size_t(k)];
    }
    if (sure) return (mask & 1) && !(mask & ~uint64_t(1));
  }
  return insideByRay(x, y);
}

bool TringIndexNO::insideByRay(double x, double y) {
  // Cells of the row right of the point, then the rest of the row's cells
  // are left of it: edges reaching right of x are all in cells from x's on.
  fgrid.rowFrom(x, y, fout);
  fhit.clear();
  for (int32_t k : fout) {
    const xyrec &a = fa[size_t(k)], &b = fb[size_t(k)];
    if ((a.y > y) == (b.y > y)) continue;
    const double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (!(cx > x)) continue;
    const size_t r = size_t(fring[size_t(k)]);
    if (!fodd[r]) fhit.push_back(int32_t(r));
    fodd[r] ^= 2; // 2: crossed an odd number of times; 4: listed in fhit
    fodd[r] |= 4;
  }
  bool in = false, inHole = false;
  for (int32_t r : fhit) {
    const bool odd = (fodd[size_t(r)] & 2) != 0;
    if (r == 0)
      in = odd;
    else if (odd)
      inHole = true;
    fodd[size_t(r)] = 0;
  }
  return in && !inHole;
}

bool TringIndexNO::near(double x, double y, double d) {
  const double box[4] = {x - d, y - d, x + d, y + d};
  fgrid.query(box, fout);
  const xyrec p{x, y};
  for (int32_t k : fout) {
    double t = 0;
    if (withinNO(p, fa[size_t(k)], fb[size_t(k)], d, t)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
namespace {

// The widest stretch inside the polygon along each of the horizontal lines
// at ys[0..n): its width (0 when none) and ends, from one pass over the
// edges; xs[k] holds line k's crossings.
void widestAtNO(const TpolyXyValues& poly, const double* ys, size_t n, double* w, double* lo,
                double* hi, std::vector<double>* xs) {
  for (size_t k = 0; k < n; k++) xs[k].clear();
  for (const Txyvalues& r : poly)
    for (size_t i = 0; i + 1 < r.size(); i++) {
      const xyrec &a = r[i], &b = r[i + 1];
      for (size_t k = 0; k < n; k++) {
        const double y = ys[k];
        if ((a.y > y) == (b.y > y)) continue;
        xs[k].push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
  for (size_t k = 0; k < n; k++) {
    std::vector<double>& x = xs[k];
    std::sort(x.begin(), x.end());
    double best = 0;
    for (size_t j = 0; j + 1 < x.size(); j += 2)
      if (x[j + 1] - x[j] > best) {
        best = x[j + 1] - x[j];
        lo[k] = x[j];
        hi[k] = x[j + 1];
      }
    w[k] = best;
  }
}

} // namespace

bool interiorPoint(const TpolyXyValues& poly, double& x, double& y,
                   const std::function<bool(double, double)>& acceptable) {
  // Scratch kept between calls: a trace asks this of every face.
  thread_local std::vector<double> ys;
  thread_local std::vector<double> xs[7];
  thread_local std::vector<std::pair<double, size_t>> gaps;
  ys.clear();
  gaps.clear();
  for (const Txyvalues& r : poly)
    for (const xyrec& p : r) ys.push_back(p.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  if (ys.size() < 2) return false;
  // Gaps between vertex heights: the one across the middle and the widest few.
  const double midY = (ys.front() + ys.back()) / 2;
  for (size_t k = 0; k + 1 < ys.size(); k++) gaps.push_back({ys[k + 1] - ys[k], k});
  const size_t keep = std::min<size_t>(gaps.size(), 6);
  std::partial_sort(gaps.begin(), gaps.begin() + long(keep), gaps.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  // The heights tried, each once (the gap across the middle is often also
  // among the widest).
  size_t tries[7];
  size_t ntries = 0;
  auto tryGap = [&](size_t k) {
    if (std::find(tries, tries + ntries, k) == tries + ntries) tries[ntries++] = k;
  };
  const size_t across = size_t(std::upper_bound(ys.begin(), ys.end(), midY) - ys.begin());
  if (across > 0 && across < ys.size()) tryGap(across - 1);
  for (size_t k = 0; k < keep; k++) tryGap(gaps[k].second);
  double heights[7];
  size_t nheights = 0;
  for (size_t t = 0; t < ntries; t++) {
    const size_t k = tries[t];
    const double yy = (ys[k] + ys[k + 1]) / 2;
    if (yy > ys[k] && yy < ys[k + 1]) heights[nheights++] = yy;
  }
  double widths[7], los[7], his[7];
  widestAtNO(poly, heights, nheights, widths, los, his, xs);
  struct Tspan {
    double w, lo, hi, y;
  };
  Tspan spans[7];
  size_t nspans = 0;
  for (size_t t = 0; t < nheights; t++)
    if (widths[t] > 0) spans[nspans++] = {widths[t], los[t], his[t], heights[t]};
  if (nspans == 0) return false;
  // The widest first; a height near the middle wins a tie.
  // (At most seven: an insertion sort, stable, with no buffer to allocate.)
  for (size_t i = 1; i < nspans; i++)
    for (size_t j = i; j > 0 && spans[j].w > spans[j - 1].w * 1.0000001; j--)
      std::swap(spans[j], spans[j - 1]);
  x = (spans[0].lo + spans[0].hi) / 2;
  y = spans[0].y;
  if (!acceptable) return true;
  static constexpr double along[] = {0.5, 0.3, 0.7, 0.15, 0.85, 0.4, 0.6, 0.05, 0.95};
  for (size_t k = 0; k < nspans; k++) {
    const Tspan& s = spans[k];
    for (double f : along) {
      const double px = s.lo + f * (s.hi - s.lo);
      if (px > s.lo && px < s.hi && acceptable(px, s.y)) {
        x = px;
        y = s.y;
        return true;
      }
    }
  }
  return true;
}

double distanceToRings(const TpolyXyValues& rings, double x, double y) {
  double best = INFINITY;
  const xyrec p{x, y};
  for (const Txyvalues& r : rings)
    for (size_t i = 0; i + 1 < r.size(); i++) {
      const xyrec &a = r[i], &b = r[i + 1];
      if (std::min(a.x, b.x) - best > x || std::max(a.x, b.x) + best < x ||
          std::min(a.y, b.y) - best > y || std::max(a.y, b.y) + best < y)
        continue;
      double t = 0;
      best = std::min(best, toSegmentNO(p, a, b, t));
    }
  return best;
}

namespace {

// Whether the ring is left whole by splitPinches: not closed, too short, or
// passing no point twice (told by sorting, without a map: most rings).
bool unpinchedNO(const Txyvalues& ring) {
  if (ring.size() < 4 || !(ring.front() == ring.back())) return true;
  thread_local Txyvalues sorted; // scratch: a trace asks this of every face
  sorted.assign(ring.begin(), ring.end() - 1);
  std::sort(sorted.begin(), sorted.end(),
            [](const xyrec& a, const xyrec& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

std::vector<Txyvalues> splitPinches(Txyvalues&& ring) {
  if (!unpinchedNO(ring)) return splitPinches(static_cast<const Txyvalues&>(ring));
  std::vector<Txyvalues> loops;
  loops.push_back(std::move(ring));
  return loops;
}

std::vector<Txyvalues> splitPinches(const Txyvalues& ring) {
  std::vector<Txyvalues> loops;
  if (unpinchedNO(ring)) {
    loops.push_back(ring);
    return loops;
  }
  std::map<std::pair<double, double>, size_t> at; // point -> place in the path
  Txyvalues path;
  for (size_t i = 0; i + 1 < ring.size(); i++) {
    const xyrec& q = ring[i];
    auto it = at.find({q.x, q.y});
    if (it == at.end()) {
      at[{q.x, q.y}] = path.size();
      path.push_back(q);
      continue;
    }
    const size_t j = it->second;
    Txyvalues loop(path.begin() + long(j), path.end());
    loop.push_back(q);
    if (loop.size() >= 4) loops.push_back(std::move(loop));
    for (size_t k = j + 1; k < path.size(); k++) at.erase({path[k].x, path[k].y});
    path.resize(j + 1);
  }
  path.push_back(path.front());
  if (path.size() >= 4) loops.insert(loops.begin(), std::move(path));
  return loops;
}

} // namespace korvane::topo
