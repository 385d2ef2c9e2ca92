// Ttriangles, the triangulated network: building (setXY, addPoint, addedge,
// the boundary trace), grids, junctions and edges, invalidation, point
// location, nearest node and edge, weights, and storage (LoadFromIni,
// SaveToIni, SaveToList).
//
// The build is Bowyer-Watson: each point replaces the triangles whose
// circumcircle holds it strictly and fills the hole with triangles to the
// hole's boundary. During setXY the replaced triangles are found by walking to
// the triangle holding the point (from a grid of recent triangles) and
// spreading over neighbours whose circumcircle holds it, in place of testing
// every triangle; the replaced set, the order of the hole's edges and the
// slots the new triangles take are those of the full search.
#include "geometry/r_Geom_tin.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double bigValue = 2147483647.0;

// s(P; A, B): negative when P lies strictly right of A->B (y up).
inline double side(const xyrec& p, const xyrec& a, const xyrec& b) {
  return (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
}

uint64_t edgeKeyTin(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

std::string fixed3(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  if (r.ec != std::errc()) return "0.000";
  return std::string(buf, r.ptr);
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
  return s.substr(a, b - a);
}

// The next field up to `ch` (removed from s with the separator); the rest when none.
std::string nextField(std::string& s, char ch) {
  const size_t k = s.find(ch);
  std::string f = k == std::string::npos ? s : s.substr(0, k);
  s = k == std::string::npos ? std::string() : s.substr(k + 1);
  return f;
}

// A number written with '.'; 0 when it is not one.
double readNumber(const std::string& text) {
  const std::string t = trimmed(text);
  double v = 0;
  const char* b = t.data();
  if (!t.empty() && t[0] == '+') b++;
  auto r = std::from_chars(b, t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return 0;
  return v;
}

// A whole number; -1 when it is not one (so it names no node).
int64_t readIndex(const std::string& text) {
  const std::string t = trimmed(text);
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return -1;
  return v;
}

// floor(v), limited so that it converts safely (NaN gives 0).
int64_t cellIndex(double v) {
  constexpr double lim = 1e15;
  if (!(v > -lim)) return v != v ? 0 : int64_t(-lim);
  if (v > lim) return int64_t(lim);
  return int64_t(std::floor(v));
}

struct HoleEdge {
  uint32_t a, b;
  int32_t outside; // triangle across the edge; -1 none
};

// Search structures of one build: the neighbour of each triangle across each
// edge (0 a-b, 1 b-c, 2 c-a), a grid of recently made triangles to start
// walks from, the nodes already met for the proximity test, and scratch lists.
struct HintGrid {
  double gx = 0, gy = 0, cell = 1;
  int32_t nx = 1, ny = 1;
  std::vector<int32_t> hint; // a recent triangle per cell; -1 none

  int32_t cellOf(double x, double y) const {
    const double fi = (x - gx) / cell, fj = (y - gy) / cell;
    const int32_t i = fi >= 0 && fi < nx ? int32_t(fi) : (fi >= nx ? nx - 1 : 0);
    const int32_t j = fj >= 0 && fj < ny ? int32_t(fj) : (fj >= ny ? ny - 1 : 0);
    return j * nx + i;
  }
};

} // namespace

// Search structures of one build: the neighbour of each triangle across each
// edge (0 a-b, 1 b-c, 2 c-a), grids of recently made triangles (finest first)
// to start walks from, the nodes already met for the proximity test, and
// scratch lists.
struct Ttriangles::Build {
  std::vector<std::array<int32_t, 3>> nb;
  std::vector<HintGrid> grids;
  int32_t last = 0;
  std::vector<uint32_t> mark;
  uint32_t stamp = 0;
  std::vector<int32_t> stack, replaced, slots;
  std::vector<HoleEdge> hole;
  double pcell = 0; // proximity grid cell, 0 when unused
  std::unordered_map<uint64_t, std::vector<int32_t>> near;

  uint64_t nearKey(int64_t i, int64_t j) const {
    return (uint64_t(i) << 32) ^ uint64_t(j & 0xffffffff);
  }
  // A triangle made near the point, or the last one made.
  int32_t start(double x, double y, int32_t count) const {
    for (const HintGrid& g : grids) {
      const int32_t k = g.hint[size_t(g.cellOf(x, y))];
      if (k >= 0 && k < count) return k;
    }
    return std::clamp(last, 0, count - 1);
  }
  void made(double x, double y, int32_t k) {
    last = k;
    for (HintGrid& g : grids) g.hint[size_t(g.cellOf(x, y))] = k;
  }
};

Ttriangles::Ttriangles() : t(std::make_unique<Ttriangle>()) {
  getLineman();
}

Ttriangles::~Ttriangles() {
  clear();
}

void Ttriangles::clear() {
  fxy.clear();
  tri.clear();
  edge.clear();
  angles.clear();
  perimeter.clear();
  perimeterI.clear();
}

void Ttriangles::percent(double value) {
  if (!onPercent || fretry) return;
  onPercent->percent(int32_t(std::nearbyint(value)));
}

void Ttriangles::updateCircumcircle(int32_t i) {
  TriRec& r = tri[size_t(i)];
  const xyrec& A = fxy[r.a];
  const xyrec& B = fxy[r.b];
  const xyrec& C = fxy[r.c];
  t->xa = A.x;
  t->ya = A.y;
  t->xb = B.x;
  t->yb = B.y;
  t->xc = C.x;
  t->yc = C.y;
  t->findcircumcircle();
  r.Cx = t->Cx;
  r.Cy = t->Cy;
  r.Cradius = t->Cradius;
  r.x1 = std::min({A.x, B.x, C.x});
  r.y1 = std::min({A.y, B.y, C.y});
  r.x2 = std::max({A.x, B.x, C.x});
  r.y2 = std::max({A.y, B.y, C.y});
}

int32_t Ttriangles::addTri(uint32_t a, uint32_t b, uint32_t c) {
  TriRec r;
  r.a = a;
  r.b = b;
  r.c = c;
  tri.push_back(r);
  const int32_t i = int32_t(tri.size()) - 1;
  updateCircumcircle(i);
  if (fbuild) fbuild->nb.push_back({-1, -1, -1});
  return i;
}

void Ttriangles::addedge(uint32_t k, uint32_t q, bool allowduplicates) {
  for (size_t i = 0; i < edge.size(); i++) {
    edgeRec& e = edge[i];
    if ((e.a == k && e.b == q) || (e.a == q && e.b == k)) {
      if (!allowduplicates)
        edge.erase(edge.begin() + std::ptrdiff_t(i));
      else if (e.a == q)
        e.flags = 3;
      return;
    }
  }
  edgeRec e;
  e.a = k;
  e.b = q;
  e.flags = 1;
  edge.push_back(e);
}

namespace {

// Strictly inside the circumcircle: box of the circle first, then the distance.
inline bool inCircle(const TriRec& r, double x, double y) {
  if (!(std::fabs(x - r.Cx) < r.Cradius) || !(std::fabs(y - r.Cy) < r.Cradius)) return false;
  const double dx = x - r.Cx, dy = y - r.Cy;
  return std::sqrt(dx * dx + dy * dy) < r.Cradius;
}

} // namespace

bool Ttriangles::addPoint(int32_t index) {
  if (index < 0 || index >= geom::len(fxy)) return false;
  const xyrec p = fxy[size_t(index)];
  Build* B = fbuild.get();
  std::vector<int32_t> localReplaced;
  std::vector<HoleEdge> localHole;
  std::vector<int32_t>& replaced = B ? B->replaced : localReplaced;
  std::vector<HoleEdge>& hole = B ? B->hole : localHole;
  replaced.clear();
  hole.clear();
  edge.clear();

  if (minProximity > 0) {
    const Ttrig& T = getTrig();
    bool tooNear = false;
    if (B && B->pcell > 0) {
      const int64_t ci = cellIndex(p.x / B->pcell), cj = cellIndex(p.y / B->pcell);
      for (int64_t i = ci - 1; i <= ci + 1 && !tooNear; i++)
        for (int64_t j = cj - 1; j <= cj + 1 && !tooNear; j++) {
          auto it = B->near.find(B->nearKey(i, j));
          if (it == B->near.end()) continue;
          for (int32_t k : it->second) {
            double d = minProximity;
            if (k < index && T.DistanceLessThan(p.x, p.y, fxy[size_t(k)].x, fxy[size_t(k)].y, d)) {
              tooNear = true;
              break;
            }
          }
        }
      B->near[B->nearKey(ci, cj)].push_back(index);
    } else {
      for (int32_t k = 0; k < index && !tooNear; k++) {
        double d = minProximity;
        tooNear = T.DistanceLessThan(p.x, p.y, fxy[size_t(k)].x, fxy[size_t(k)].y, d);
      }
    }
    if (tooNear) return false;
  }

  const int32_t nt = int32_t(tri.size());
  bool searched = false;
  if (B && nt > 0) {
    // Walk toward the point from a recent triangle near it.
    int32_t cur = B->start(p.x, p.y, nt);
    const int32_t maxSteps = 64 + 4 * int32_t(std::sqrt(double(nt))) + nt / 8;
    int32_t found = -1;
    for (int32_t stepNo = 0; stepNo < maxSteps; stepNo++) {
      const TriRec& r = tri[size_t(cur)];
      const uint32_t v[3] = {r.a, r.b, r.c};
      const double o = side(fxy[r.c], fxy[r.a], fxy[r.b]);
      if (o == 0) break;
      int32_t next = -2;
      for (int e = 0; e < 3; e++) {
        const int k = (e + stepNo) % 3;
        const double s = side(p, fxy[v[k]], fxy[v[(k + 1) % 3]]);
        if ((o < 0 && s > 0) || (o > 0 && s < 0)) {
          next = B->nb[size_t(cur)][size_t(k)];
          break;
        }
      }
      if (next == -2) {
        found = cur;
        break;
      }
      if (next < 0) break; // outside the triangles: search them all
      cur = next;
    }
    if (found >= 0) {
      searched = true;
      B->stamp++;
      if (B->mark.size() < tri.size()) B->mark.resize(tri.size(), 0);
      B->stack.clear();
      auto seed = [&](int32_t k) {
        if (k < 0 || B->mark[size_t(k)] == B->stamp) return;
        B->mark[size_t(k)] = B->stamp;
        if (inCircle(tri[size_t(k)], p.x, p.y)) B->stack.push_back(k);
      };
      seed(found);
      if (B->stack.empty())
        for (int32_t k : B->nb[size_t(found)]) seed(k);
      while (!B->stack.empty()) {
        const int32_t k = B->stack.back();
        B->stack.pop_back();
        replaced.push_back(k);
        for (int32_t m : B->nb[size_t(k)]) seed(m);
      }
      std::sort(replaced.begin(), replaced.end());
    }
  }
  if (!searched)
    for (int32_t k = 0; k < nt; k++)
      if (inCircle(tri[size_t(k)], p.x, p.y)) replaced.push_back(k);
  if (replaced.empty()) return false;
  // A point on an existing node replaces nothing (rounding in the circle test
  // could otherwise let it make triangles without area).
  for (int32_t k : replaced) {
    const TriRec& r = tri[size_t(k)];
    for (uint32_t v : {r.a, r.b, r.c})
      if (fxy[v].x == p.x && fxy[v].y == p.y) {
        replaced.clear();
        return false;
      }
  }

  // The hole's boundary: edges met twice cancel, the rest keep their first order.
  for (int32_t k : replaced) {
    const TriRec& r = tri[size_t(k)];
    const uint32_t v[3] = {r.a, r.b, r.c};
    for (int e = 0; e < 3; e++) {
      const uint32_t a = v[e], b = v[(e + 1) % 3];
      auto it = std::find_if(hole.begin(), hole.end(), [&](const HoleEdge& h) {
        return (h.a == a && h.b == b) || (h.a == b && h.b == a);
      });
      if (it != hole.end())
        hole.erase(it);
      else
        hole.push_back({a, b, B ? B->nb[size_t(k)][size_t(e)] : -1});
    }
  }
  if (hole.size() != replaced.size() + 2) {
    replaced.clear();
    hole.clear();
    return false;
  }
  std::vector<int32_t> localSlots;
  std::vector<int32_t>& slots = B ? B->slots : localSlots;
  slots.assign(replaced.begin(), replaced.end());
  slots.push_back(int32_t(tri.size()));
  slots.push_back(int32_t(tri.size()) + 1);
  tri.resize(tri.size() + 2);
  if (B) B->nb.resize(tri.size(), {-1, -1, -1});
  for (size_t k = 0; k < hole.size(); k++) {
    TriRec& r = tri[size_t(slots[k])];
    r = TriRec();
    r.a = hole[k].b;
    r.b = hole[k].a;
    r.c = uint32_t(index);
    updateCircumcircle(slots[k]);
  }
  if (B) {
    for (size_t k = 0; k < hole.size(); k++) {
      const int32_t s = slots[k];
      const uint32_t a = hole[k].a, b = hole[k].b;
      const int32_t o = hole[k].outside;
      auto& n = B->nb[size_t(s)];
      n[0] = o;
      n[1] = n[2] = -1;
      if (o >= 0) {
        const TriRec& q = tri[size_t(o)];
        const uint32_t v[3] = {q.a, q.b, q.c};
        for (int e = 0; e < 3; e++)
          if ((v[e] == a && v[(e + 1) % 3] == b) || (v[e] == b && v[(e + 1) % 3] == a))
            B->nb[size_t(o)][size_t(e)] = s;
      }
      // The hole's edges keep the turning of their own replaced triangle, so
      // the neighbour across a-p (p-b) is the other hole edge touching a (b).
      for (size_t m = 0; m < hole.size(); m++) {
        if (m == k) continue;
        if (hole[m].a == a || hole[m].b == a) n[1] = slots[m];
        if (hole[m].a == b || hole[m].b == b) n[2] = slots[m];
      }
    }
    B->made(p.x, p.y, slots[0]);
  }
  replaced.clear();
  hole.clear();
  return true;
}

void Ttriangles::setXY(const Txyvalues& xy) {
  if (!geom::usable(xy)) {
    fbuild.reset();
    clear();
    fxy = xy;
    geom::report("The triangle network was not made: a coordinate is not a number or beyond 1e12");
    fxy.clear();
    return;
  }
  // A build that fails or throws (out of memory) leaves no network.
  bool ok = false;
  try {
    ok = build(xy);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    fbuild.reset();
    clear();
    geom::report("The triangle network could not be made (at step " + step + ")");
  }
  fbuild.reset();
}

bool Ttriangles::build(const Txyvalues& xy) {
  step = "a";
  isgrid = false;
  tri.clear();
  fxy = xy;
  minx = miny = bigValue;
  maxx = maxy = -bigValue;
  for (const xyrec& p : fxy) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  step = "b";
  const int32_t n = geom::len(xy);
  // The frame triangle's nodes steal the hull's triangles when they lie near
  // it: the frame stands a million times farther out than the points' box
  // (nearly straight hulls of many points need that), and the network is built
  // again with it nearer, then farther still, until the triangles cover the
  // convex hull of the points that went in.
  for (double reach : {1e6, 1e3, 1e9}) {
    fretry = reach != 1e6; // progress goes up once, over the first attempt
    if (buildWith(xy, n, reach)) break;
  }
  fretry = false;
  edge.clear();
  step = "g";
  {
    std::unordered_map<uint64_t, int32_t> seen;
    seen.reserve(tri.size() * 2);
    auto record = [&](uint32_t k, uint32_t q) {
      auto [it, fresh] = seen.try_emplace(edgeKeyTin(k, q), int32_t(edge.size()));
      if (fresh) {
        edgeRec e;
        e.a = k;
        e.b = q;
        e.flags = 1;
        edge.push_back(e);
      } else if (edge[size_t(it->second)].a == q) {
        edge[size_t(it->second)].flags = 3;
      }
    };
    const size_t count = tri.size();
    for (size_t k = 0; k < count; k++) {
      percent(double(k) / double(count) * 50 + 50);
      TriRec& r = tri[k];
      if (checkClockwise && !(side(fxy[r.c], fxy[r.a], fxy[r.b]) < 0)) std::swap(r.b, r.c);
      record(r.a, r.b);
      record(r.b, r.c);
      record(r.c, r.a);
    }
  }
  perimeter.clear();
  perimeterI.clear();
  step = "h";
  if (checkClockwise && !tri.empty()) traceBoundary();
  return true;
}

namespace {

// Position of cell (x, y) along a Hilbert curve over a 2^16 by 2^16 grid
// (the classic rotate-and-flip walk of the quadrants).
uint64_t hilbertKey(uint32_t x, uint32_t y) {
  constexpr uint32_t side = 1u << 16;
  uint64_t d = 0;
  for (uint32_t s = side / 2; s > 0; s /= 2) {
    const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += uint64_t(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = side - 1 - x;
        y = side - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

} // namespace

// Along a Hilbert curve, each point lies near the one before and the walk to
// its triangle is short; equal points keep their input order, so the first of
// them is the one kept. With a proximity rule the input order decides which
// near point stays, so it is kept then.

std::vector<int32_t> Ttriangles::insertionOrder(const Txyvalues& xy) const {
  const bool keepInput = minProximity > 0;
  const size_t n = xy.size();
  std::vector<int32_t> order(n);
  for (size_t i = 0; i < n; i++) order[i] = int32_t(i);
  if (keepInput || n < 64) return order;
  double x0 = xy[0].x, y0 = xy[0].y, x1 = x0, y1 = y0;
  for (const xyrec& p : xy) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const double sx = x1 > x0 ? 65535 / (x1 - x0) : 0, sy = y1 > y0 ? 65535 / (y1 - y0) : 0;
  std::vector<std::pair<uint64_t, int32_t>> keyed(n);
  for (size_t i = 0; i < n; i++) {
    const uint32_t cx = uint32_t(std::clamp((xy[i].x - x0) * sx, 0.0, 65535.0));
    const uint32_t cy = uint32_t(std::clamp((xy[i].y - y0) * sy, 0.0, 65535.0));
    keyed[i] = {hilbertKey(cx, cy), int32_t(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < n; i++) order[i] = keyed[i].second;
  return order;
}

bool Ttriangles::buildWith(const Txyvalues& xy, int32_t n, double reach) {
  tri.clear();
  fxy = xy;
  // A frame triangle round the points' box, reach times as far out as the
  // box is wide (or high) beyond the plain frame.
  const double bw = maxx - minx, bh = maxy - miny, size = std::max(bw, bh);
  const double fy1 = miny - (bh / 20 + size * (reach - 1));
  const double fy2 = maxy + (bh * 0.55 + size * (reach - 1) * 2);
  const double fx1 = minx - (bw * 1.05 + size * (reach - 1) * 2);
  const double fx2 = maxx + (bw * 1.05 + size * (reach - 1) * 2);
  std::vector<bool> in(size_t(n), false);

  fbuild = std::make_unique<Build>();
  Build& B = *fbuild;
  {
    double gx1 = userectangle ? std::min(sx1, sx2) : minx;
    double gy1 = userectangle ? std::min(sy1, sy2) : miny;
    double gx2 = userectangle ? std::max(sx1, sx2) : maxx;
    double gy2 = userectangle ? std::max(sy1, sy2) : maxy;
    const double w = std::max(gx2 - gx1, 0.0), h = std::max(gy2 - gy1, 0.0);
    // Grids of about n/2, n/16, n/128 ... cells: early in the build most fine
    // cells are still empty and a coarser one gives the start.
    for (double cells = std::max(1.0, n / 2.0);; cells /= 8) {
      HintGrid g;
      double cell = std::sqrt(w * h / cells);
      if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({w, h, 1.0});
      g.gx = std::isfinite(gx1) ? gx1 : 0;
      g.gy = std::isfinite(gy1) ? gy1 : 0;
      g.cell = cell;
      // A non-finite extent (points at infinity or NaN) gives a one-cell row:
      // NaN passes through std::clamp, and converting it to an integer is undefined.
      auto cellsAlong = [cell](double extent) {
        const double v = extent / cell + 1;
        return v >= 4096.0 ? int32_t(4096) : v >= 1.0 ? int32_t(v) : int32_t(1);
      };
      g.nx = cellsAlong(w);
      g.ny = cellsAlong(h);
      g.hint.assign(size_t(g.nx) * size_t(g.ny), -1);
      B.grids.push_back(std::move(g));
      if (cells < 64) break;
    }
    if (minProximity > 0 && std::isfinite(minProximity)) B.pcell = minProximity;
  }

  if (userectangle) {
    step = "c";
    fxy.insert(fxy.begin(), 4, xyrec{0, 0});
    fxy[0] = {sx1, sy1};
    fxy[1] = {sx1, sy2};
    fxy[2] = {sx2, sy2};
    fxy[3] = {sx2, sy1};
    if (B.pcell > 0)
      for (int32_t k = 0; k < 4; k++)
        B.near[B.nearKey(cellIndex(fxy[size_t(k)].x / B.pcell),
                         cellIndex(fxy[size_t(k)].y / B.pcell))]
            .push_back(k);
    addTri(0, 1, 2);
    addTri(0, 2, 3);
    B.nb[0][2] = 1; // c-a of (0, 1, 2) is 2-0, shared with a-b of (0, 2, 3)
    B.nb[1][0] = 0;
    for (int32_t i = 0; i < n; i++) {
      percent(double(i) / n * 50);
      in[size_t(i)] = addPoint(i + 4);
    }
  } else {
    step = "d";
    if (n == 3) {
      addTri(0, 1, 2);
    } else {
      fxy.push_back({fx1, fy1});
      fxy.push_back({(fx1 + fx2) / 2, fy2});
      fxy.push_back({fx2, fy1});
      addTri(uint32_t(n), uint32_t(n + 1), uint32_t(n + 2));
      const std::vector<int32_t> order = insertionOrder(xy);
      for (int32_t k = 0; k < n; k++) {
        percent(double(k) / n * 50);
        const int32_t i = order[size_t(k)];
        try {
          in[size_t(i)] = addPoint(i);
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception&) {
          // this point is left out
        }
      }
    }
  }
  step = "e";
  if (!userectangle) {
    step = "f";
    fxy.resize(size_t(n));
    const uint32_t un = uint32_t(n);
    tri.erase(std::remove_if(tri.begin(), tri.end(),
                             [un](const TriRec& r) { return r.a >= un || r.b >= un || r.c >= un; }),
              tri.end());
  }
  fbuild.reset();
  if (n == 3 && !userectangle) in.assign(3, true);
  return userectangle || coversHull(in);
}

bool Ttriangles::coversHull(const std::vector<bool>& in) const {
  // Convex hull of the nodes that went in (monotone chain), its area and the
  // triangles' total area, all from differences at one node.
  std::vector<xyrec> pts;
  for (size_t i = 0; i < in.size(); i++)
    if (in[i]) pts.push_back(fxy[i]);
  if (pts.size() < 3) return true;
  std::sort(pts.begin(), pts.end(),
            [](const xyrec& a, const xyrec& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  const xyrec o = pts[0];
  auto cross = [&](const xyrec& a, const xyrec& b, const xyrec& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  std::vector<xyrec> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) k--;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) k--;
    hull[k++] = pts[i];
  }
  double hullArea = 0;
  for (size_t i = 1; i + 1 < k; i++)
    hullArea +=
        (hull[i].x - o.x) * (hull[i + 1].y - o.y) - (hull[i + 1].x - o.x) * (hull[i].y - o.y);
  hullArea = std::fabs(hullArea) / 2;
  if (!(hullArea > 0)) return true;
  std::vector<bool> used(fxy.size(), false);
  double sum = 0;
  for (const TriRec& r : tri) {
    const xyrec &a = fxy[r.a], &b = fxy[r.b], &c = fxy[r.c];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    used[r.a] = used[r.b] = used[r.c] = true;
  }
  for (size_t i = 0; i < in.size(); i++)
    if (in[i] && !used[i]) return false;
  return std::fabs(sum - hullArea) <= 1e-9 * hullArea;
}

void Ttriangles::traceBoundary() {
  int32_t first = -1;
  for (size_t i = 0; i < edge.size(); i++)
    if (EdgeOfGroup(int32_t(i))) {
      first = int32_t(i);
      break;
    }
  if (first < 0) return;
  step = "h1 " + std::to_string(first) + " " + std::to_string(edge.size()) + "  " +
         std::to_string(tri.size());
  // The edges of each node, in edge order.
  const size_t nn = fxy.size();
  std::vector<int32_t> start(nn + 1, 0), list(edge.size() * 2);
  for (const edgeRec& e : edge) {
    start[e.a + 1]++;
    start[e.b + 1]++;
  }
  for (size_t i = 0; i < nn; i++) start[i + 1] += start[i];
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < edge.size(); i++) {
    list[size_t(fill[edge[i].a]++)] = int32_t(i);
    list[size_t(fill[edge[i].b]++)] = int32_t(i);
  }
  auto other = [&](int32_t ei, uint32_t node) {
    const edgeRec& e = edge[size_t(ei)];
    return e.a == node ? e.b : e.a;
  };

  const edgeRec& e0 = edge[size_t(first)];
  const uint32_t startNode = e0.a;
  perimeter.push_back(fxy[e0.a]);
  perimeter.push_back(fxy[e0.b]);
  perimeterI.push_back(int32_t(e0.a));
  perimeterI.push_back(int32_t(e0.b));
  step = "h2";
  uint32_t lastNode = startNode;
  int32_t cur = first;
  bool forward = true;
  step = "i";
  const Ttrig& T = getTrig();
  TiList around;
  bool closedWalk = false;
  // Each step adds one boundary edge, so a walk longer than the edge count
  // never comes back to its start.
  for (size_t guard = 0; guard <= edge.size(); guard++) {
    step = "i1";
    const uint32_t node = forward ? edge[size_t(cur)].b : edge[size_t(cur)].a;
    step = "i2";
    around.clear();
    angles.clear();
    for (int32_t k = start[node]; k < start[node + 1]; k++) {
      const uint32_t m = other(list[size_t(k)], node);
      around.push_back(int32_t(m));
      angles.push_back(T.arcTan(fxy[m].x - fxy[node].x, fxy[m].y - fxy[node].y));
    }
    for (size_t i = 0; i < around.size(); i++)
      for (size_t j = i + 1; j < around.size(); j++)
        if (angles[j] < angles[i]) {
          std::swap(angles[i], angles[j]);
          std::swap(around[i], around[j]);
        }
    step = "i3";
    const auto it = std::find(around.begin(), around.end(), int32_t(lastNode));
    step = "i4";
    if (it == around.end()) break;
    step = "i5";
    const size_t at = size_t(it - around.begin()) + 1;
    const uint32_t next = uint32_t(around[at < around.size() ? at : 0]);
    int32_t found = -1;
    for (int32_t k = start[node]; k < start[node + 1]; k++)
      if (other(list[size_t(k)], node) == next) {
        found = list[size_t(k)];
        break;
      }
    if (found < 0) break;
    forward = edge[size_t(found)].a == node;
    cur = found;
    step = "i6";
    lastNode = node;
    step = "i7 " + std::to_string(next);
    perimeter.push_back(fxy[next]);
    perimeterI.push_back(int32_t(next));
    if (next == startNode) {
      closedWalk = true;
      break;
    }
  }
  if (!closedWalk && perimeter.size() > edge.size()) {
    perimeter.clear();
    perimeterI.clear();
    return;
  }
  step = "j";
  if (getLineman().area(perimeter) < 0) {
    std::reverse(perimeter.begin(), perimeter.end());
    std::reverse(perimeterI.begin(), perimeterI.end());
  }
}

TiList Ttriangles::getJunction(int32_t index) const {
  TiList out;
  const uint32_t n = uint32_t(index);
  for (const edgeRec& e : edge) {
    if (e.a == n)
      out.push_back(int32_t(e.b));
    else if (e.b == n)
      out.push_back(int32_t(e.a));
  }
  return out;
}

TiList Ttriangles::getOrderedJunction(int32_t index) {
  TiList out = getJunction(index);
  angles.clear();
  if (index < 0 || index >= geom::len(fxy)) return out;
  const Ttrig& T = getTrig();
  const xyrec& c = fxy[size_t(index)];
  for (int32_t m : out) {
    const xyrec& p = fxy[size_t(m)];
    angles.push_back(T.arcTan(p.x - c.x, p.y - c.y));
  }
  for (size_t i = 0; i < out.size(); i++)
    for (size_t j = i + 1; j < out.size(); j++)
      if (angles[j] < angles[i]) {
        std::swap(angles[i], angles[j]);
        std::swap(out[i], out[j]);
      }
  return out;
}

TiList Ttriangles::getJunctionEdges(int32_t index) const {
  TiList out;
  const uint32_t n = uint32_t(index);
  for (size_t i = 0; i < edge.size(); i++)
    if (edge[i].a == n || edge[i].b == n) out.push_back(int32_t(i));
  return out;
}

TiList Ttriangles::getJunctionTriangles(int32_t index) const {
  TiList out;
  if (isgrid && cols > 1) {
    const int32_t r = index / cols, k = index % cols;
    if (r > 0) {
      const int32_t m = (cols * 2 - 2) * (r - 1) + k * 2;
      if (k > 0) out.push_back(m - 1);
      if (k < cols - 1) {
        out.push_back(m);
        out.push_back(m + 1);
      }
    }
    if (r < rows - 1) {
      const int32_t m = (cols * 2 - 2) * r;
      if (k > 0) {
        out.push_back(m + k * 2 - 2);
        out.push_back(m + k * 2 - 1);
      }
      if (k < cols - 1) out.push_back(m + k * 2);
    }
    return out;
  }
  const uint32_t n = uint32_t(index);
  for (size_t i = 0; i < tri.size(); i++)
    if (tri[i].a == n || tri[i].b == n || tri[i].c == n) out.push_back(int32_t(i));
  return out;
}

int32_t Ttriangles::findEdge(uint32_t a, uint32_t b, bool& goingforward) const {
  for (size_t i = 0; i < edge.size(); i++) {
    if (edge[i].a == a && edge[i].b == b) {
      goingforward = true;
      return int32_t(i);
    }
    if (edge[i].a == b && edge[i].b == a) {
      goingforward = false;
      return int32_t(i);
    }
  }
  return -1;
}

void Ttriangles::rectangularBounds(double x1, double y1, double x2, double y2) {
  sx1 = x1;
  sy1 = y1;
  sx2 = x2;
  sy2 = y2;
  userectangle = true;
}

void Ttriangles::LoadGrid(const Txyvalues& xy, int32_t cols_, int32_t rows_) {
  fxy = xy;
  LoadGrid(cols_, rows_);
}

void Ttriangles::LoadGrid(int32_t cols_, int32_t rows_) {
  if (fxy.size() < 4) return;
  cols = cols_;
  rows = rows_;
  isgrid = true;
  minx = miny = bigValue;
  maxx = maxy = -bigValue;
  for (const xyrec& p : fxy) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  tri.clear();
  const int64_t nodes = int64_t(fxy.size());
  for (int32_t r = 0; r + 1 < rows; r++)
    for (int32_t k = 0; k + 1 < cols; k++) {
      const int64_t i = int64_t(cols) * r + k;
      if (i + cols + 1 >= nodes) continue; // a grid larger than its nodes
      const uint32_t ui = uint32_t(i), uc = uint32_t(cols);
      TriRec t1, t2;
      t1.a = ui;
      t1.b = ui + uc;
      t1.c = ui + 1;
      t1.Cx = (fxy[ui].x + fxy[ui + 1].x) / 2;
      t1.Cy = (fxy[ui].y + fxy[ui + 1].y) / 2;
      t2.a = ui + uc;
      t2.b = ui + uc + 1;
      t2.c = ui + 1;
      t2.Cx = (fxy[ui + uc].x + fxy[ui + uc + 1].x) / 2;
      t2.Cy = (fxy[ui + uc].y + fxy[ui + uc + 1].y) / 2;
      tri.push_back(t1);
      tri.push_back(t2);
    }
  perimeterI.assign(size_t(std::max(0, rows * 2 + cols * 2 - 3)), 0);
}

void Ttriangles::removeTriangle(int32_t index) {
  tri.erase(tri.begin() + index);
}

void Ttriangles::invalidateEdge(int32_t index) {
  if (index < 0 || index >= int32_t(edge.size())) return;
  const uint32_t a = edge[size_t(index)].a, b = edge[size_t(index)].b;
  for (int32_t k = int32_t(tri.size()) - 1; k >= 0; k--) {
    const TriRec& r = tri[size_t(k)];
    const bool hasA = r.a == a || r.b == a || r.c == a;
    const bool hasB = r.a == b || r.b == b || r.c == b;
    if (hasA && hasB) removeTriangle(k);
  }
  edge.erase(edge.begin() + index);
}

void Ttriangles::invalidateEdgesOutside(const TpolyXyValues& polygon) {
  if (!geom::usable(polygon)) return;
  TlineMan& L = getLineman();
  auto placeIn = [](const Txyvalues& ring, const xyrec& p) -> int32_t {
    for (size_t i = 0; i < ring.size(); i++)
      if (ring[i].x == p.x && ring[i].y == p.y) return int32_t(i);
    return -1;
  };
  for (int32_t k = int32_t(edge.size()) - 1; k >= 0; k--) {
    const xyrec& A = fxy[edge[size_t(k)].a];
    const xyrec& Bp = fxy[edge[size_t(k)].b];
    bool onRing = false;
    for (const Txyvalues& ring : polygon) {
      const int32_t ia = placeIn(ring, A), ib = placeIn(ring, Bp);
      if (ia < 0 || ib < 0) continue;
      const int32_t d = std::abs(ia - ib);
      if (d == 1 || d == geom::len(ring) - 2) {
        onRing = true;
        break;
      }
    }
    if (onRing) continue;
    if (!L.inPolygon((A.x + Bp.x) / 2, (A.y + Bp.y) / 2, polygon)) invalidateEdge(k);
  }
}

bool Ttriangles::PointInTriangle(int32_t index, double x, double y) const {
  if (index < 0 || index >= getcount()) return false;
  const TriRec& r = tri[size_t(index)];
  const xyrec p{x, y};
  return side(p, fxy[r.a], fxy[r.b]) < 0 && side(p, fxy[r.b], fxy[r.c]) < 0 &&
         side(p, fxy[r.c], fxy[r.a]) < 0;
}

void Ttriangles::centroid(int32_t index, double& x, double& y) {
  if (index < 0 || index >= getcount()) return;
  if (!li) li = std::make_unique<TlinesIntersect>();
  const TriRec& r = tri[size_t(index)];
  const xyrec &A = fxy[r.a], &B = fxy[r.b], &C = fxy[r.c];
  li->set((A.x + B.x) / 2, (A.y + B.y) / 2, C.x, C.y, (A.x + C.x) / 2, (A.y + C.y) / 2, B.x, B.y);
  li->intersects();
  x = li->x0();
  y = li->y0();
}

int32_t Ttriangles::InTriangle(double x, double y) const {
  if (!geom::usable(x, y)) return -1;
  const Ttrig& T = getTrig();
  for (int32_t k = 0; k < getcount(); k++) {
    const TriRec& r = tri[size_t(k)];
    if (T.inBox(x, y, r.x1, r.y1, r.x2, r.y2) && PointInTriangle(k, x, y)) return k;
  }
  return -1;
}

int32_t Ttriangles::InOrOnTriangle(double x, double y) const {
  return InOrOnTriangle(x, y, false);
}

int32_t Ttriangles::InOrOnTriangle(double x, double y, bool checkClockwise_) const {
  if (!geom::usable(x, y)) return -1;
  const Ttrig& T = getTrig();
  const xyrec p{x, y};
  for (int32_t k = 0; k < getcount(); k++) {
    const TriRec& r = tri[size_t(k)];
    if (!T.inBox(x, y, r.x1, r.y1, r.x2, r.y2)) continue;
    const xyrec &A = fxy[r.a], &B = fxy[r.b], &C = fxy[r.c];
    if (checkClockwise_ && !(side(C, A, B) < 0)) {
      if (side(p, B, A) <= 0 && side(p, C, B) <= 0 && side(p, A, C) <= 0) return k;
    } else if (side(p, A, B) <= 0 && side(p, B, C) <= 0 && side(p, C, A) <= 0) {
      return k;
    }
  }
  return -1;
}

int32_t Ttriangles::closestNode(double x, double y) const {
  if (!geom::usable(x, y)) return 0;
  int32_t best = 0;
  double bestD = 0;
  for (size_t i = 0; i < fxy.size(); i++) {
    const double dx = fxy[i].x - x, dy = fxy[i].y - y;
    const double d = dx * dx + dy * dy;
    if (i == 0 || d < bestD) {
      best = int32_t(i);
      bestD = d;
    }
  }
  return best;
}

int32_t Ttriangles::addNode(double x, double y) {
  if (!geom::usable(x, y)) return -1;
  for (size_t i = 0; i < fxy.size(); i++)
    if (fxy[i].x == x && fxy[i].y == y) return int32_t(i);
  if (fxy.empty()) {
    minx = maxx = x;
    miny = maxy = y;
  } else {
    minx = std::min(minx, x);
    miny = std::min(miny, y);
    maxx = std::max(maxx, x);
    maxy = std::max(maxy, y);
  }
  fxy.push_back({x, y});
  return geom::len(fxy) - 1;
}

int32_t Ttriangles::closestEdge(double x, double y, double& xc, double& yc) {
  if (!geom::usable(x, y)) return 0;
  const Ttrig& T = getTrig();
  TlineMan& L = getLineman();
  double best = bigValue;
  int32_t answer = 0;
  for (size_t i = 0; i < edge.size(); i++) {
    const xyrec &A = fxy[edge[i].a], &B = fxy[edge[i].b];
    if (!T.ExtentsIntersect(A.x, A.y, B.x, B.y, x - best, y - best, x + best, y + best)) continue;
    double f = 0, ex = 0, ey = 0;
    const double d = L.DistanceTo(x, y, A.x, A.y, B.x, B.y, f, ex, ey);
    if (d < best) {
      best = d;
      answer = int32_t(i);
      xc = ex;
      yc = ey;
      u = f;
    }
  }
  return answer;
}

void Ttriangles::getWeights(double x, double y, uint32_t& a, uint32_t& b, uint32_t& c, double& wa,
                            double& wb, double& wc) {
  if (!geom::usable(x, y)) {
    a = b = c = 0;
    wa = wb = wc = 0;
    return;
  }
  const Ttrig& T = getTrig();
  const int32_t k = InTriangle(x, y);
  if (k >= 0) {
    const TriRec& r = tri[size_t(k)];
    a = r.a;
    b = r.b;
    c = r.c;
    const double da = T.getdistance(x, y, fxy[a].x, fxy[a].y);
    const double db = T.getdistance(x, y, fxy[b].x, fxy[b].y);
    const double dc = T.getdistance(x, y, fxy[c].x, fxy[c].y);
    wa = wb = wc = 0;
    if (da == 0)
      wa = 1;
    else if (db == 0)
      wb = 1;
    else if (dc == 0)
      wc = 1;
    else {
      const double ka = 1 / (da * da), kb = 1 / (db * db), kc = 1 / (dc * dc);
      const double s = ka + kb + kc;
      wa = ka / s;
      wb = kb / s;
      wc = kc / s;
    }
    return;
  }
  const int32_t n = closestNode(x, y);
  b = c = 1;
  wb = wc = 0;
  a = uint32_t(n);
  wa = 1;
  if (fxy.empty()) return;
  const double d = T.getdistance(x, y, fxy[size_t(n)].x, fxy[size_t(n)].y);
  TlineMan& L = getLineman();
  int32_t choice = -1;
  double choiceF = 0;
  for (int32_t m : getJunction(n)) {
    double f = 0, ex = 0, ey = 0;
    const double dm = L.DistanceTo(x, y, fxy[size_t(n)].x, fxy[size_t(n)].y, fxy[size_t(m)].x,
                                   fxy[size_t(m)].y, f, ex, ey);
    if (dm < d) {
      choice = m;
      choiceF = f;
    }
  }
  if (choice < 0) return;
  if (choiceF == 1) {
    a = uint32_t(choice);
    return;
  }
  const double ka = 1 / (choiceF * choiceF), kb = 1 / ((1 - choiceF) * (1 - choiceF));
  b = uint32_t(choice);
  wa = ka / (ka + kb);
  wb = kb / (ka + kb);
}

void Ttriangles::getEdge(int32_t index, double& x1, double& y1, double& x2, double& y2) const {
  if (index < 0 || index >= int32_t(edge.size())) return;
  const xyrec &A = fxy[edge[size_t(index)].a], &B = fxy[edge[size_t(index)].b];
  x1 = A.x;
  y1 = A.y;
  x2 = B.x;
  y2 = B.y;
}

int32_t Ttriangles::findTriangle(uint32_t a, uint32_t b, uint32_t c) const {
  for (size_t i = 0; i < tri.size(); i++) {
    const TriRec& r = tri[i];
    const auto has = [&](uint32_t v) { return r.a == v || r.b == v || r.c == v; };
    if (has(a) && has(b) && has(c)) return int32_t(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Storage: sections "nodes" (index=x,y[,z]), "triangles" (index=a,b,c) and
// "edges" (index=a,b), numbers with three decimals and '.'.

void Ttriangles::SaveToIni(TZQini& ini, bool withZ) {
  ini.EraseSection("nodes");
  ini.EraseSection("triangles");
  ini.EraseSection("edges");
  TiniLines* s = ini.getOrCreateSection("nodes");
  s->beginUpdate();
  for (size_t i = 0; i < fxy.size(); i++) {
    std::string v = fixed3(fxy[i].x) + "," + fixed3(fxy[i].y);
    if (withZ) v += "," + fixed3(i < z.size() ? z[i] : 0.0);
    s->add(std::to_string(i) + "=" + v);
  }
  s->endUpdate();
  s = ini.getOrCreateSection("triangles");
  s->beginUpdate();
  for (size_t i = 0; i < tri.size(); i++)
    s->add(std::to_string(i) + "=" + std::to_string(tri[i].a) + "," + std::to_string(tri[i].b) +
           "," + std::to_string(tri[i].c));
  s->endUpdate();
  s = ini.getOrCreateSection("edges");
  s->beginUpdate();
  for (size_t i = 0; i < edge.size(); i++)
    s->add(std::to_string(i) + "=" + std::to_string(edge[i].a) + "," + std::to_string(edge[i].b));
  s->endUpdate();
}

void Ttriangles::LoadFromIni(TZQini& ini) {
  clear();
  z.clear();
  if (TiniLines* s = ini.getSection("nodes"))
    for (int32_t i = 0; i < s->count(); i++) {
      std::string line = (*s)[i];
      nextField(line, '=');
      const double x = readNumber(nextField(line, ','));
      const double y = readNumber(nextField(line, ','));
      const double h = line.empty() ? 0 : readNumber(nextField(line, ','));
      fxy.push_back({x, y});
      z.push_back(h);
    }
  const int64_t nodes = int64_t(fxy.size());
  auto node = [nodes](std::string& line, uint32_t& v) {
    const int64_t k = readIndex(nextField(line, ','));
    v = uint32_t(k);
    return k >= 0 && k < nodes;
  };
  // A triangle or edge naming a node that is not there is left out.
  if (TiniLines* s = ini.getSection("triangles"))
    for (int32_t i = 0; i < s->count(); i++) {
      std::string line = (*s)[i];
      nextField(line, '=');
      uint32_t a = 0, b = 0, c = 0;
      // The fields are read in turn from the front of the line: every one is
      // read, in order, even after a bad one.
      bool ok = node(line, a);
      ok = node(line, b) && ok;
      ok = node(line, c) && ok;
      if (ok) addTri(a, b, c);
    }
  if (TiniLines* s = ini.getSection("edges"))
    for (int32_t i = 0; i < s->count(); i++) {
      std::string line = (*s)[i];
      nextField(line, '=');
      uint32_t a = 0, b = 0;
      bool ok = node(line, a);
      ok = node(line, b) && ok;
      if (!ok) continue;
      edgeRec e;
      e.a = a;
      e.b = b;
      e.flags = 1;
      edge.push_back(e);
    }
  if (!fxy.empty()) {
    minx = maxx = fxy[0].x;
    miny = maxy = fxy[0].y;
    for (const xyrec& p : fxy) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  }
}

void Ttriangles::SaveToList(TStrings& list) const {
  list.push_back("[nodes]");
  for (size_t i = 0; i < fxy.size(); i++)
    list.push_back(std::to_string(i) + "=" + fixed3(fxy[i].x) + "," + fixed3(fxy[i].y));
  list.push_back("");
  list.push_back("[triangles]");
  for (size_t i = 0; i < tri.size(); i++)
    list.push_back(std::to_string(i) + "=" + std::to_string(tri[i].a) + "," +
                   std::to_string(tri[i].b) + "," + std::to_string(tri[i].c));
  list.push_back("");
  list.push_back("[edges]");
  for (size_t i = 0; i < edge.size(); i++)
    list.push_back(std::to_string(i) + "=" + std::to_string(edge[i].a) + "," +
                   std::to_string(edge[i].b));
  list.push_back("");
}

} // namespace korvane
