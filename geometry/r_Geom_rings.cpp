// TlineMan ring orientation and polygon assembly: CheckPolygon, ParentPolys,
// CheckClockwise, CheckClockwiseAndOrder, snapOrdinates.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "foundation/r_messages.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

struct RingInfo {
  int32_t parent = -1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double area = 0;
  xyrec test;
};

// ParentPolys' test point: the point 0.12345 of the way along the first
// segment whose x increases; a ring without one (all on one vertical line,
// so without area) uses its first point.
xyrec walkTestPoint(const Txyvalues& ring) {
  for (size_t i = 0; i + 1 < ring.size(); i++)
    if (ring[i + 1].x > ring[i].x)
      return {ring[i].x + 0.12345 * (ring[i + 1].x - ring[i].x),
              ring[i].y + 0.12345 * (ring[i + 1].y - ring[i].y)};
  return ring.empty() ? xyrec{} : ring.front();
}

// Fills boxes and areas (test points already set) and finds each ring's
// parent: the smallest ring of strictly larger absolute area whose box meets
// its box and which contains its test point.
void findParents(TlineMan& lm, const TpolyXyValues& rings, std::vector<RingInfo>& info) {
  const Ttrig& t = getTrig();
  for (size_t i = 0; i < rings.size(); i++) {
    lm.bounds(info[i].x1, info[i].y1, info[i].x2, info[i].y2, rings[i]);
    info[i].area = lm.area(rings[i]);
  }
  // A ring asked about many test points (a coast round many islands) gets
  // its edges indexed once; the index answers as inLoop.
  std::vector<int32_t> asked(rings.size(), 0);
  std::vector<std::unique_ptr<TringIndex>> index(rings.size());
  auto inRing = [&](double x, double y, size_t j) {
    if (!index[j] && rings[j].size() >= 64 && ++asked[j] == 8) {
      index[j] = std::make_unique<TringIndex>();
      if (!index[j]->assign(rings[j], t.equality)) index[j].reset();
    }
    return index[j] ? index[j]->inside(x, y) : lm.inLoop(x, y, rings[j]);
  };
  for (size_t i = 0; i < rings.size(); i++) {
    const double ai = std::abs(info[i].area);
    double best = 0;
    for (size_t j = 0; j < rings.size(); j++) {
      if (j == i) continue;
      const double aj = std::abs(info[j].area);
      if (!(aj > ai)) continue;
      if (info[i].parent >= 0 && !(aj < best)) continue;
      if (!t.BoxesIntersect(info[i].x1, info[i].y1, info[i].x2, info[i].y2, info[j].x1, info[j].y1,
                            info[j].x2, info[j].y2))
        continue;
      if (!inRing(info[i].test.x, info[i].test.y, j)) continue;
      info[i].parent = static_cast<int32_t>(j);
      best = aj;
    }
  }
}

// Nesting depth from the parent links; a chain is never longer than the ring
// count because each parent's area is strictly larger.
std::vector<int32_t> depths(const std::vector<RingInfo>& info) {
  std::vector<int32_t> d(info.size(), 0);
  for (size_t i = 0; i < info.size(); i++)
    for (int32_t p = info[i].parent; p >= 0; p = info[p].parent) d[i]++;
  return d;
}

void reverseRing(Txyvalues& ring, double& area) {
  std::reverse(ring.begin(), ring.end());
  area = -area;
}

} // namespace

namespace geom {

void groupByDepth(const TpolyXyValues& rings, TpolyPolyXYvalues& polys) {
  polys.clear();
  TlineMan& lm = getLineman();
  TpolyXyValues work = rings;
  std::vector<RingInfo> info(work.size());
  for (size_t i = 0; i < work.size(); i++) info[i].test = walkTestPoint(work[i]);
  findParents(lm, work, info);
  const std::vector<int32_t> d = depths(info);
  for (size_t i = 0; i < work.size(); i++) {
    if (d[i] % 2 != 0) continue;
    TpolyXyValues poly;
    poly.push_back(work[i]);
    if (info[i].area < 0) std::reverse(poly[0].begin(), poly[0].end());
    for (size_t j = 0; j < work.size(); j++) {
      if (info[j].parent != static_cast<int32_t>(i)) continue;
      poly.push_back(work[j]);
      if (info[j].area > 0) std::reverse(poly.back().begin(), poly.back().end());
    }
    polys.push_back(std::move(poly));
  }
}

} // namespace geom

void TlineMan::CheckPolygon(TpolyXyValues& xy) {
  if (!geom::usable(xy)) {
    geom::refuse(*this);
    return;
  }
  if (xy.empty()) return;
  std::vector<double> area(xy.size());
  for (size_t i = 0; i < xy.size(); i++) {
    closeLoop(xy[i]);
    // Fewer than three points cannot be closed and enclose nothing.
    area[i] = xy[i].size() < 3 ? 0 : this->area(xy[i]);
  }
  const double tol = getTrig().equality;
  for (size_t i = xy.size(); i-- > 0;)
    if (!(std::abs(area[i]) >= tol)) {
      xy.erase(xy.begin() + static_cast<std::ptrdiff_t>(i));
      area.erase(area.begin() + static_cast<std::ptrdiff_t>(i));
    }
  if (xy.size() == 1 && area[0] < 0) std::reverse(xy[0].begin(), xy[0].end());
  if (xy.size() <= 1) return;

  std::vector<RingInfo> info(xy.size());
  for (size_t i = 0; i < xy.size(); i++) info[i].test = xy[i].front();
  findParents(*this, xy, info);
  const std::vector<int32_t> d = depths(info);
  for (size_t i = 0; i < xy.size(); i++) {
    const bool wantClockwise = d[i] % 2 == 0;
    if ((info[i].area > 0) != wantClockwise) reverseRing(xy[i], info[i].area);
  }
  std::vector<size_t> outer;
  for (size_t i = 0; i < xy.size(); i++)
    if (d[i] % 2 == 0) outer.push_back(i);
  std::stable_sort(outer.begin(), outer.end(),
                   [&](size_t a, size_t b) { return info[a].area > info[b].area; });
  TpolyXyValues out;
  out.reserve(xy.size());
  for (size_t o : outer) {
    out.push_back(std::move(xy[o]));
    for (size_t j = 0; j < xy.size(); j++)
      if (info[j].parent == static_cast<int32_t>(o) && d[j] % 2 != 0)
        out.push_back(std::move(xy[j]));
  }
  xy = std::move(out);
}

void TlineMan::ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys, bool saveInnerIslands) {
  if (!geom::usable(xy)) {
    polys.clear();
    geom::refuse(*this);
    return;
  }
  polys.clear();
  if (xy.empty()) return;
  setproc("ParentPolys");
  ProcGuard g(*this);
  try {
    seterr("a0");
    for (Txyvalues& ring : xy) closeLoop(ring);
    seterr("a1");
    if (xy.size() == 1) {
      if (area(xy[0]) < 0) std::reverse(xy[0].begin(), xy[0].end());
      polys.push_back({xy[0]});
      return;
    }
    seterr("a");
    std::vector<RingInfo> info(xy.size());
    for (size_t i = 0; i < xy.size(); i++) info[i].test = walkTestPoint(xy[i]);
    seterr("b");
    findParents(*this, xy, info);
    seterr("c");
    std::vector<bool> hasChild(xy.size(), false);
    for (const RingInfo& r : info)
      if (r.parent >= 0) hasChild[r.parent] = true;
    seterr("d");
    for (size_t i = 0; i < xy.size(); i++) {
      if (info[i].parent >= 0 && !hasChild[i] && !saveInnerIslands) continue;
      TpolyXyValues poly;
      poly.push_back(xy[i]);
      if (info[i].area < 0) std::reverse(poly[0].begin(), poly[0].end());
      seterr("e");
      for (size_t j = 0; j < xy.size(); j++) {
        if (info[j].parent != static_cast<int32_t>(i)) continue;
        poly.push_back(xy[j]);
        if (info[j].area > 0) std::reverse(poly.back().begin(), poly.back().end());
      }
      polys.push_back(std::move(poly));
    }
  } catch (const std::exception&) {
    log("ParentPolys error: " + err());
  }
}

void TlineMan::ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys) {
  ParentPolys(xy, polys, true);
}

void TlineMan::CheckClockwise(TpolyXyValues& xy) {
  for (size_t i = 0; i < xy.size(); i++) {
    const double a = area(xy[i]);
    if (i == 0 ? a < 0 : a > 0) std::reverse(xy[i].begin(), xy[i].end());
  }
}

void TlineMan::CheckClockwiseAndOrder(TpolyXyValues& xy) {
  if (xy.size() == 1) {
    if (area(xy[0]) < 0) std::reverse(xy[0].begin(), xy[0].end());
    return;
  }
  size_t largest = 0;
  double best = -1;
  for (size_t i = 0; i < xy.size(); i++) {
    const double a = std::abs(area(xy[i]));
    if (a > best) {
      best = a;
      largest = i;
    }
  }
  if (largest != 0) std::swap(xy[0], xy[largest]);
  CheckClockwise(xy);
}

void TlineMan::snapOrdinates(TpolyXyValues& xy, double snap) {
  if (!(snap > 0)) return;
  auto cut = [snap](double v) {
    const double whole = std::trunc(v);
    return whole + std::trunc((v - whole) / snap) * snap;
  };
  for (Txyvalues& part : xy)
    for (xyrec& p : part) {
      p.x = cut(p.x);
      p.y = cut(p.y);
    }
}

} // namespace korvane
