// Ttri: insertion (split and flip chains), point location, heights, slopes,
// normals, networks from triangles or index triples, and the text file.
//
// Point location walks from the last triangle made towards the point across
// the edge the point lies beyond, and the flip test finds the neighbour
// through links kept per edge, in place of scanning every triangle; the
// triangles made are those of the scanning build (the three new triangles of
// an insertion take the split triangle's slot and two new ones).
#include "terrain/r_tri.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/pl_save.h"
#include "raster/r_planeMin.h"

namespace korvane {

namespace {

// Loads a triangle's plane: a level triangle through its corners (so that it
// answers its height exactly), any other from its coefficients.
void triLoad(TplaneLite& pl, const TTriRec& r, const Txyzvalues& p) {
  if (r.minz == r.maxz) {
    const xyzrec &A = p[r.a], &B = p[r.b], &C = p[r.c];
    pl.init(A.x, A.y, A.z, B.x, B.y, B.z, C.x, C.y, C.z);
  } else {
    pl.init(r.da, r.db, r.dc, r.dd);
  }
}

constexpr double kPi = 3.14159265358979323846;

// Negative when P lies strictly right of A->B (y up); 0 on the line.
inline double triSide(double x, double y, const xyzrec& a, const xyzrec& b) {
  return (y - a.y) * (b.x - a.x) - (x - a.x) * (b.y - a.y);
}

// The angle at P between the lines to E and F, 0..pi; 0 when degenerate.
inline double triAngle(const xyzrec& p, const xyzrec& e, const xyzrec& f) {
  const double ux = e.x - p.x, uy = e.y - p.y, vx = f.x - p.x, vy = f.y - p.y;
  const double cr = ux * vy - uy * vx, dt = ux * vx + uy * vy;
  if (cr == 0 && dt == 0) return 0;
  return std::atan2(std::fabs(cr), dt);
}

// The plane coefficients of the three-point form (the working plane's),
// taken about the first corner: the same plane, without the cancellation of
// products of map coordinates far from the origin.
void triPlane(TTriRec& r, const xyzrec& p1, const xyzrec& p2, const xyzrec& p3) {
  const double x2 = p2.x - p1.x, y2 = p2.y - p1.y, z2 = p2.z - p1.z;
  const double x3 = p3.x - p1.x, y3 = p3.y - p1.y, z3 = p3.z - p1.z;
  r.da = y2 * z3 - y3 * z2;
  r.db = z2 * x3 - z3 * x2;
  r.dc = x2 * y3 - x3 * y2;
  r.dd = -(r.da * p1.x + r.db * p1.y + r.dc * p1.z);
  r.minx = std::min({p1.x, p2.x, p3.x});
  r.maxx = std::max({p1.x, p2.x, p3.x});
  r.miny = std::min({p1.y, p2.y, p3.y});
  r.maxy = std::max({p1.y, p2.y, p3.y});
  r.minz = std::min({p1.z, p2.z, p3.z});
  r.maxz = std::max({p1.z, p2.z, p3.z});
}

inline bool triHolds(const TTriRec& r, const Txyzvalues& p, double x, double y) {
  if (x < r.minx || x > r.maxx || y < r.miny || y > r.maxy) return false;
  return triSide(x, y, p[r.a], p[r.b]) <= 0 && triSide(x, y, p[r.b], p[r.c]) <= 0 &&
         triSide(x, y, p[r.c], p[r.a]) <= 0;
}

inline uint32_t corner(const TTriRec& r, int k) {
  return k == 0 ? r.a : (k == 1 ? r.b : r.c);
}

std::string triFixed6(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

// A field of the text file as a number: 0 when it is not one; false when it
// is a number that is not finite (or out of the range of doubles).
bool triNumber(const std::string& f, double& v) {
  v = 0;
  if (f.empty()) return true;
  const char* b = f.data();
  const char* e = b + f.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc::result_out_of_range) return false;
  if (r.ec != std::errc() || r.ptr != e) {
    v = 0;
    return true;
  }
  return std::isfinite(v);
}

std::vector<std::string> triFields(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') j++;
    if (j > i) out.emplace_back(line, i, j - i);
    i = j;
  }
  return out;
}

} // namespace

// ---- TtriList ----

TTriRec& TtriList::add() {
  if (fa.size() == fa.capacity()) fa.reserve(fa.size() + 500);
  fa.emplace_back();
  return fa.back();
}

void TtriList::delete_(int32_t index) {
  if (index >= 0 && index < count()) fa.erase(fa.begin() + index);
}

bool TtriList::isEdge(int32_t index) const {
  if (index < 0 || index >= count()) return false;
  const TTriRec& t = fa[size_t(index)];
  int shared = 0;
  for (int32_t i = 0; i < count() && shared < 3; i++) {
    if (i == index) continue;
    const TTriRec& o = fa[size_t(i)];
    int common = 0;
    for (int k = 0; k < 3; k++) {
      const uint32_t v = corner(t, k);
      if (v == o.a || v == o.b || v == o.c) common++;
    }
    if (common >= 2) shared++;
  }
  return shared < 3;
}

// ---- Ttri ----

Ttri::Ttri() : plane(std::make_unique<TplaneLite>()) {
  clear(true);
}

Ttri::~Ttri() = default;

void Ttri::clear(bool start) {
  fxyzNormals.clear();
  fxyz.clear();
  tri.clear();
  fnb.clear();
  fcells.clear();
  fstart = 0;
  fwalkable = true;
  finserted = 0;
  abort = false;
  totalz = 0;
  last = -1;
  primed = start;
  if (start) {
    addpoint(-frameX, -frameY, 0);
    addpoint(0, frameX, 0);
    addpoint(frameX, -frameY, 0);
  }
}

uint64_t Ttri::cellKey(double x, double y, int64_t dx, int64_t dy) const {
  int64_t cx, cy;
  if (snap > 0) {
    cx = int64_t(std::floor(x / snap)) + dx;
    cy = int64_t(std::floor(y / snap)) + dy;
  } else {
    // Exact positions: the bits of the numbers (0 and -0 alike).
    if (x == 0) x = 0;
    if (y == 0) y = 0;
    std::memcpy(&cx, &x, 8);
    std::memcpy(&cy, &y, 8);
  }
  return uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ (uint64_t(cy) + 0x632BE59BD9B4E019ull);
}

bool Ttri::duplicate(double x, double y) const {
  const int64_t reach = snap > 0 ? 1 : 0;
  for (int64_t dx = -reach; dx <= reach; dx++)
    for (int64_t dy = -reach; dy <= reach; dy++) {
      auto it = fcells.find(cellKey(x, y, dx, dy));
      if (it == fcells.end()) continue;
      for (int32_t i : it->second) {
        const xyzrec& p = fxyz[size_t(i)];
        if (std::fabs(p.x - x) <= snap && std::fabs(p.y - y) <= snap) return true;
      }
    }
  return false;
}

void Ttri::indexPoint(int32_t i) {
  const xyzrec& p = fxyz[size_t(i)];
  fcells[cellKey(p.x, p.y, 0, 0)].push_back(i);
}

void Ttri::setCorners(int32_t t, uint32_t a, uint32_t b, uint32_t c) {
  TTriRec& r = tri.item(t);
  r.a = a;
  r.b = b;
  r.c = c;
  triPlane(r, fxyz[a], fxyz[b], fxyz[c]);
  if (last == t) last = -1;
}

// In triangle t, the edge a->b (if any) now borders triangle `to`.
void Ttri::relink(int32_t t, uint32_t a, uint32_t b, int32_t to) {
  if (t < 0) return;
  const TTriRec& r = tri.item(t);
  for (int k = 0; k < 3; k++)
    if (corner(r, k) == a && corner(r, (k + 1) % 3) == b) {
      fnb[size_t(t)][size_t(k)] = to;
      return;
    }
}

int32_t Ttri::walk(double x, double y, int32_t from) const {
  const int32_t n = tri.count();
  if (n == 0) return -1;
  if (from < 0 || from >= n) from = fstart;
  int32_t t = (from >= 0 && from < n) ? from : n - 1;
  // A walk in a Delaunay network ends; the cap guards degenerate moments.
  const int64_t cap = int64_t(n) + 64;
  for (int64_t step = 0; step < cap; step++) {
    const TTriRec& r = tri.item(t);
    if (x >= r.minx && x <= r.maxx && y >= r.miny && y <= r.maxy &&
        triSide(x, y, fxyz[r.a], fxyz[r.b]) <= 0 && triSide(x, y, fxyz[r.b], fxyz[r.c]) <= 0 &&
        triSide(x, y, fxyz[r.c], fxyz[r.a]) <= 0)
      return t;
    // Leave across an edge the point lies beyond, trying the edges from a
    // rotating start so that the walk cannot circle.
    int32_t next = -2;
    for (int j = 0; j < 3; j++) {
      const int k = int((step + j) % 3);
      if (triSide(x, y, fxyz[corner(r, k)], fxyz[corner(r, (k + 1) % 3)]) > 0) {
        next = fnb[size_t(t)][size_t(k)];
        break;
      }
    }
    if (next == -2) return t; // inside by the edge tests, outside the box by rounding
    if (next < 0) return -1;  // beyond the outer edge
    t = next;
  }
  return -1;
}

int32_t Ttri::InOrOnTriangle(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  if (fwalkable) {
    const int32_t t = walk(x, y);
    if (t >= 0) return t;
  }
  for (int32_t i = 0; i < tri.count(); i++)
    if (triHolds(tri.item(i), fxyz, x, y)) return i;
  return -1;
}

int32_t Ttri::realTriangleAt(double x, double y, int32_t hint) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  int32_t t = -1;
  if (fwalkable && fnb.size() == size_t(tri.count())) {
    t = walk(x, y, hint);
  } else {
    for (int32_t i = 0; i < tri.count() && t < 0; i++)
      if (isValid(i) && triHolds(tri.item(i), fxyz, x, y)) t = i;
    return t;
  }
  if (t < 0) return -1;
  if (isValid(t)) return t;
  // A point on the hull may have been found in the frame triangle beside it.
  for (int k = 0; k < 3; k++) {
    const int32_t nb = fnb[size_t(t)][size_t(k)];
    if (nb >= 0 && isValid(nb) && triHolds(tri.item(nb), fxyz, x, y)) return nb;
  }
  return -1;
}

void Ttri::doaddpoint(double x, double y, double z, int32_t n) {
  if (abort) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    seterr("a point whose position or height is not a finite number is left out");
    return;
  }
  const bool isNew = n < 0;
  if (isNew) {
    if (duplicate(x, y)) return;
    fxyz.push_back({x, y, z});
    n = int32_t(fxyz.size()) - 1;
  }
  if (n < 2) {
    if (isNew) indexPoint(n);
    return;
  }
  if (n == 2) {
    if (isNew) indexPoint(n);
    addtri(0, 1, 2);
    fnb.assign(1, {-1, -1, -1});
    return;
  }
  const int32_t t = InOrOnTriangle(x, y);
  if (t < 0) {
    if (isNew) fxyz.pop_back();
    return;
  }
  if (isNew) indexPoint(n);
  const uint32_t p = uint32_t(n);
  const TTriRec T = tri.item(t);
  const std::array<int32_t, 3> tn = fnb[size_t(t)];
  const int32_t q = tri.count();
  tri.add();
  tri.add();
  fnb.push_back({tn[1], q + 1, t});
  fnb.push_back({tn[2], t, q});
  fnb[size_t(t)] = {tn[0], q, q + 1};
  setCorners(t, T.a, T.b, p);
  setCorners(q, T.b, T.c, p);
  setCorners(q + 1, T.c, T.a, p);
  relink(tn[1], T.c, T.b, q);
  relink(tn[2], T.a, T.c, q + 1);
  fstart = q + 1;
  flips(t, p);
  if (!abort) flips(q, p);
  if (!abort) flips(q + 1, p);
  // Bounds over the real points, the mean height on the frame.
  if (++finserted == 1) {
    minx = maxx = x;
    miny = maxy = y;
    minz = maxz = z;
  } else {
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
    minz = std::min(minz, z);
    maxz = std::max(maxz, z);
  }
  totalz += z;
  if (primed && fxyz.size() > 3) {
    const double mean = totalz / double(fxyz.size() - 3);
    for (int i = 0; i < 3; i++) fxyz[size_t(i)].z = mean;
  }
}

// The opposite-angle test of edge e-f between p and g. Where one of the four
// is a frame point, the frame is taken as lying infinitely far out, so that
// the real triangles are those of the points alone: an edge to a frame point
// gives way to the real edge across it (when the two make a convex
// quadrilateral), and a real edge never gives way to one.
bool Ttri::flipWanted(uint32_t e, uint32_t f, uint32_t p, uint32_t g) const {
  auto frame = [this](uint32_t v) { return primed && v < 3; };
  const int onFrame = frame(e) + frame(f) + frame(p) + frame(g);
  if (onFrame == 1) {
    const xyzrec &P = fxyz[p], &G = fxyz[g];
    const double se = triSide(fxyz[e].x, fxyz[e].y, P, G), sf = triSide(fxyz[f].x, fxyz[f].y, P, G);
    const bool convex = (se < 0 && sf > 0) || (se > 0 && sf < 0);
    // A real edge stays, unless the new point lies on it (a triangle of no area).
    if (frame(p) || frame(g)) return convex && triSide(P.x, P.y, fxyz[e], fxyz[f]) == 0;
    return convex;
  }
  const double alpha = triAngle(fxyz[p], fxyz[e], fxyz[f]);
  const double beta = triAngle(fxyz[g], fxyz[e], fxyz[f]);
  return alpha + beta > kPi;
}

// The flip chain from triangle t = (e, f, p): while the triangle beyond e-f
// fails the opposite-angle test, the edge is turned to p-g and the two new
// outer edges are tested in turn.
void Ttri::flips(int32_t t0, uint32_t p) {
  std::vector<int32_t>& todo = ftodo;
  todo.assign(1, t0);
  int32_t tests = 0;
  while (!todo.empty()) {
    const int32_t t = todo.back();
    todo.pop_back();
    if (++tests >= maxFlipTests) {
      seterr("safety exceeded");
      abort = true;
      return;
    }
    const TTriRec& rt = tri.item(t);
    const uint32_t e = rt.a, f = rt.b;
    const int32_t u = fnb[size_t(t)][0];
    if (u < 0) continue;
    const TTriRec& ru = tri.item(u);
    int k = -1;
    for (int j = 0; j < 3; j++)
      if (corner(ru, j) == f && corner(ru, (j + 1) % 3) == e) k = j;
    if (k < 0) {
      seterr("the triangles beside an edge do not agree");
      abort = true;
      return;
    }
    const uint32_t g = corner(ru, (k + 2) % 3);
    if (g == e || g == f) {
      abort = true;
      return;
    }
    if (!flipWanted(e, f, p, g)) continue;
    const int32_t tnPE = fnb[size_t(t)][2], tnFP = fnb[size_t(t)][1];
    const int32_t unEG = fnb[size_t(u)][size_t((k + 1) % 3)];
    const int32_t unGF = fnb[size_t(u)][size_t((k + 2) % 3)];
    setCorners(t, e, g, p);
    setCorners(u, g, f, p);
    fnb[size_t(t)] = {unEG, u, tnPE};
    fnb[size_t(u)] = {unGF, tnFP, t};
    relink(unEG, g, e, t);
    relink(tnFP, p, f, u);
    todo.push_back(u);
    todo.push_back(t);
  }
}

void Ttri::setXYZ(const Txyzvalues& points) {
  clear(true);
  fcells.reserve(points.size() + 3);
  tri.fa.reserve(points.size() * 2 + 8);
  fnb.reserve(points.size() * 2 + 8);
  // The points keep their order in the list (repeats and points beyond the
  // frame left out, as addpoint leaves them) and go into the network along a
  // Hilbert curve over their box, so that each search starts next to its
  // point. The triangles are those of inserting them in list order.
  const xyzrec f0 = fxyz[0];
  const xyzrec f1 = fxyz[1];
  const xyzrec f2 = fxyz[2];
  for (const xyzrec& q : points) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) continue;
    if (triSide(q.x, q.y, f0, f1) > 0 || triSide(q.x, q.y, f1, f2) > 0 ||
        triSide(q.x, q.y, f2, f0) > 0)
      continue;
    if (duplicate(q.x, q.y)) continue;
    fxyz.push_back(q);
    indexPoint(int32_t(fxyz.size()) - 1);
  }
  const size_t n = fxyz.size();
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  for (size_t i = 3; i < n; i++) {
    const xyzrec& q = fxyz[i];
    if (i == 3) bx1 = bx2 = q.x, by1 = by2 = q.y;
    bx1 = std::min(bx1, q.x), bx2 = std::max(bx2, q.x);
    by1 = std::min(by1, q.y), by2 = std::max(by2, q.y);
  }
  const double sx = bx2 > bx1 ? 65535 / (bx2 - bx1) : 0, sy = by2 > by1 ? 65535 / (by2 - by1) : 0;
  std::vector<std::pair<uint32_t, int32_t>> order;
  order.reserve(n);
  for (size_t i = 3; i < n; i++) {
    uint32_t hx = uint32_t((fxyz[i].x - bx1) * sx), hy = uint32_t((fxyz[i].y - by1) * sy);
    uint32_t d = 0;
    for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
      const uint32_t rx = (hx & s) ? 1 : 0, ry = (hy & s) ? 1 : 0;
      d += s * s * ((3 * rx) ^ ry);
      if (ry == 0) {
        if (rx == 1) hx = 65535 - hx, hy = 65535 - hy;
        std::swap(hx, hy);
      }
    }
    order.push_back({d, int32_t(i)});
  }
  std::sort(order.begin(), order.end());
  for (const auto& o : order) {
    const xyzrec q = fxyz[size_t(o.second)];
    doaddpoint(q.x, q.y, q.z, o.second);
  }
  // The frame's triangles take the final mean height of the frame.
  for (int32_t i = 0; i < tri.count(); i++) {
    const TTriRec& r = tri.item(i);
    if (r.a < 3 || r.b < 3 || r.c < 3) setCorners(i, r.a, r.b, r.c);
  }
  refreshNormals();
}

void Ttri::deletePoint(int32_t index) {
  if (index < 0 || index >= int32_t(fxyz.size())) return;
  fxyz.erase(fxyz.begin() + index);
  tri.clear();
  fnb.clear();
  fcells.clear();
  fstart = 0;
  fwalkable = true;
  finserted = 0;
  abort = false;
  totalz = 0;
  last = -1;
  const double mx = minx, my = miny, mz = minz, Mx = maxx, My = maxy, Mz = maxz;
  for (int32_t i = 0; i < int32_t(fxyz.size()); i++) {
    indexPoint(i);
    const xyzrec p = fxyz[size_t(i)];
    doaddpoint(p.x, p.y, p.z, i);
  }
  if (fxyz.size() <= 3) {
    minx = mx, miny = my, minz = mz, maxx = Mx, maxy = My, maxz = Mz;
  }
  refreshNormals();
}

void Ttri::addtri(uint32_t a, uint32_t b, uint32_t c) {
  if (abort) return;
  tri.add();
  updateTri(tri.count() - 1, a, b, c);
}

void Ttri::updateTri(int32_t i, uint32_t a, uint32_t b, uint32_t c) {
  if (i < 0 || i >= tri.count() || a >= fxyz.size() || b >= fxyz.size() || c >= fxyz.size()) {
    seterr("update tri: a corner or the triangle is not in the network");
    abort = true;
    return;
  }
  const xyzrec &A = fxyz[a], &B = fxyz[b], &C = fxyz[c];
  const double s =
      ((B.x - A.x) * (A.y + B.y) + (C.x - B.x) * (B.y + C.y) + (A.x - C.x) * (C.y + A.y)) / 2;
  if (s < 0) std::swap(a, b);
  TTriRec& r = tri.item(i);
  r.a = a;
  r.b = b;
  r.c = c;
  triPlane(r, fxyz[a], fxyz[b], fxyz[c]);
  last = -1;
}

void Ttri::deleteTri(int32_t i) {
  if (i < 0 || i >= tri.count()) return;
  tri.delete_(i);
  fnb.clear();
  fwalkable = false;
  last = -1;
}

bool Ttri::isValid(int32_t index) const {
  if (index < 0 || index >= tri.count()) return false;
  const TTriRec& r = tri.item(index);
  for (int k = 0; k < 3; k++) {
    const xyzrec& p = fxyz[corner(r, k)];
    if (!(std::fabs(p.x) < frameX && std::fabs(p.y) < frameX)) return false;
  }
  return true;
}

void Ttri::getPlane(double x, double y) {
  const int32_t i = InOrOnTriangle(x, y);
  if (i < 0) return;
  const TTriRec& r = tri.item(i);
  if (!useSmoothing) {
    if (i == last) return;
    triLoad(*plane, r, fxyz);
    last = i;
    return;
  }
  if (fxyzNormals.size() != fxyz.size()) refreshNormals();
  if (fxyzNormals.size() != fxyz.size()) return;
  const uint32_t cs[3] = {r.a, r.b, r.c};
  double v[3] = {0, 0, 0};
  int exact = -1;
  double d[3];
  for (int k = 0; k < 3; k++) {
    const xyzrec& p = fxyz[cs[k]];
    d[k] = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
    if (d[k] == 0 && exact < 0) exact = k;
  }
  if (exact >= 0) {
    const xyzrec& nn = fxyzNormals[cs[exact]];
    v[0] = nn.x, v[1] = nn.y, v[2] = nn.z;
  } else {
    double w = 0;
    for (int k = 0; k < 3; k++) {
      const xyzrec& nn = fxyzNormals[cs[k]];
      v[0] += nn.x / d[k];
      v[1] += nn.y / d[k];
      v[2] += nn.z / d[k];
      w += 1 / d[k];
    }
    for (double& c : v) c /= w;
  }
  plane->init(v[0], v[1], v[2], r.dd);
  last = -1;
}

double Ttri::height(double x, double y) {
  const bool s = useSmoothing;
  useSmoothing = false;
  getPlane(x, y);
  useSmoothing = s;
  return plane->z(x, y);
}

double Ttri::height(int32_t index, double x, double y) {
  if (index >= 0 && index < tri.count() && index != last) {
    triLoad(*plane, tri.item(index), fxyz);
    last = index;
  }
  return plane->z(x, y);
}

double Ttri::direction(double x, double y) {
  getPlane(x, y);
  return plane->bearing();
}

double Ttri::slope(double x, double y) {
  getPlane(x, y);
  return plane->slope();
}

double Ttri::slope(int32_t index) {
  if (index < 0 || index >= tri.count()) return 0;
  triLoad(*plane, tri.item(index), fxyz);
  last = index;
  return plane->slope();
}

double Ttri::area(int32_t index) const {
  if (index < 0 || index >= tri.count()) return 0;
  const TTriRec& r = tri.item(index);
  const xyzrec &A = fxyz[r.a], &B = fxyz[r.b], &C = fxyz[r.c];
  return ((A.x - B.x) * (A.y + B.y) + (B.x - C.x) * (B.y + C.y) + (C.x - A.x) * (C.y + A.y)) / 2;
}

void Ttri::centroid(int32_t index, double& x, double& y) const {
  if (index < 0 || index >= tri.count()) return;
  // The medians from a and b cross at the mean of the corners.
  const TTriRec& r = tri.item(index);
  const xyzrec &A = fxyz[r.a], &B = fxyz[r.b], &C = fxyz[r.c];
  x = (A.x + B.x + C.x) / 3;
  y = (A.y + B.y + C.y) / 3;
}

void Ttri::refreshNormals() {
  if (!useSmoothing) return;
  // A point on no triangle keeps the upward unit normal (a level surface).
  fxyzNormals.assign(fxyz.size(), xyzrec{0, 0, 0});
  std::vector<int32_t> uses(fxyz.size(), 0);
  // The frame's triangles are no ground: their normals, as long as their
  // sides, would swamp those of the real triangles at every point on the hull.
  for (int32_t i = 0; i < tri.count(); i++) {
    const TTriRec& r = tri.item(i);
    if (primed && !isValid(i)) continue;
    for (uint32_t v : {r.a, r.b, r.c}) {
      fxyzNormals[v].x += r.da;
      fxyzNormals[v].y += r.db;
      fxyzNormals[v].z += r.dc;
      uses[v]++;
    }
  }
  for (size_t i = 0; i < fxyz.size(); i++) {
    if (uses[i] == 0) {
      fxyzNormals[i] = {0, 0, 1};
      continue;
    }
    fxyzNormals[i].x /= uses[i];
    fxyzNormals[i].y /= uses[i];
    fxyzNormals[i].z /= uses[i];
  }
}

void Ttri::InitFromTriangles(const std::vector<Txyzvalues>& triangles) {
  fxyz.clear();
  fxyzNormals.clear();
  fcells.clear();
  tri.clear();
  fnb.clear();
  fwalkable = false;
  primed = false;
  last = -1;
  bool first = true;
  std::unordered_map<uint64_t, std::vector<int32_t>> at;
  auto find = [&](const xyzrec& p) -> uint32_t {
    const uint64_t key = cellKey(p.x, p.y, 0, 0);
    if (snap == 0)
      if (auto it = at.find(key); it != at.end())
        for (int32_t i : it->second)
          if (fxyz[size_t(i)].x == p.x && fxyz[size_t(i)].y == p.y) return uint32_t(i);
    if (snap != 0)
      for (size_t i = 0; i < fxyz.size(); i++)
        if (fxyz[i].x == p.x && fxyz[i].y == p.y) return uint32_t(i);
    fxyz.push_back(p);
    at[key].push_back(int32_t(fxyz.size() - 1));
    return uint32_t(fxyz.size() - 1);
  };
  for (const Txyzvalues& t : triangles) {
    if (t.size() < 3) continue;
    bool frame = false;
    for (int k = 0; k < 3; k++)
      if (std::fabs(t[size_t(k)].x) > 715827882.3333334) frame = true;
    uint32_t c[3];
    for (int k = 0; k < 3; k++) {
      c[k] = find(t[size_t(k)]);
      if (frame) continue;
      const xyzrec& p = t[size_t(k)];
      if (first) {
        minx = maxx = p.x, miny = maxy = p.y, minz = maxz = p.z;
        first = false;
      } else {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
        minz = std::min(minz, p.z), maxz = std::max(maxz, p.z);
      }
    }
    TTriRec& r = tri.add();
    r.a = c[0], r.b = c[1], r.c = c[2];
    triPlane(r, fxyz[c[0]], fxyz[c[1]], fxyz[c[2]]);
  }
}

bool Ttri::InitFromVertices(const Txyzvalues& points, const TcList& indexes) {
  setproc("InitFromVertices");
  ProcGuard guard(*this);
  clear(false);
  fwalkable = false;
  for (uint32_t i : indexes)
    if (i >= points.size()) {
      seterr("a triangle names point " + std::to_string(uint64_t(i) + 1) + " of " +
             std::to_string(points.size()));
      return guard.result(false);
    }
  fxyz = points;
  const size_t n = indexes.size() / 3;
  tri.fa.reserve(n);
  for (size_t k = 0; k < n; k++) addtri(indexes[3 * k], indexes[3 * k + 1], indexes[3 * k + 2]);
  return true;
}

void Ttri::updateBounds() {
  for (int32_t i = 0; i < tri.count(); i++) {
    const TTriRec& r = tri.item(i);
    if (i == 0) {
      minx = r.minx, miny = r.miny, minz = r.minz, maxx = r.maxx, maxy = r.maxy, maxz = r.maxz;
      continue;
    }
    minx = std::min(minx, r.minx), miny = std::min(miny, r.miny), minz = std::min(minz, r.minz);
    maxx = std::max(maxx, r.maxx), maxy = std::max(maxy, r.maxy), maxz = std::max(maxz, r.maxz);
  }
}

std::vector<std::array<uint32_t, 3>> Ttri::realTriangles() const {
  std::vector<std::array<uint32_t, 3>> out;
  const uint32_t off = primed ? 3 : 0;
  for (int32_t i = 0; i < tri.count(); i++) {
    if (primed && !isValid(i)) continue;
    const TTriRec& r = tri.item(i);
    out.push_back({r.a - off, r.b - off, r.c - off});
  }
  return out;
}

// The text file, one item per line, CR LF line ends:
//   "# coordinates in metres"
//   "v x y z"   one per point, 6 decimals ('.'), a primed network's frame left out
//   "f i j k"   one per triangle, corners counted from 1 over the written points;
//               a primed network's triangles that touch the frame left out
bool Ttri::savetofile(const std::string& filename) {
  setproc("savetofile");
  ProcGuard guard(*this);
  std::string out = "# coordinates in metres\r\n";
  const size_t off = primed ? 3 : 0;
  for (size_t i = off; i < fxyz.size(); i++)
    out += "v " + triFixed6(fxyz[i].x) + " " + triFixed6(fxyz[i].y) + " " + triFixed6(fxyz[i].z) +
           "\r\n";
  for (const auto& t : realTriangles())
    out += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " +
           std::to_string(t[2] + 1) + "\r\n";
  // Saved by rename: a failed save keeps the old file.
  std::string why;
  if (!platform::saveFileBytes(filename, out, why)) {
    seterr("cannot write " + filename + ": " + why);
    return guard.result(false);
  }
  return true;
}

bool Ttri::loadfromfile(const std::string& filename) {
  setproc("loadfromfile");
  ProcGuard guard(*this);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec)) {
    seterr("not a regular file: " + filename);
    return guard.result(false);
  }
  const auto size = std::filesystem::file_size(filename, ec);
  if (ec || size > uint64_t(maxTextBytes)) {
    seterr(filename + ": " + (ec ? "cannot read its size" : "larger than 1 GB"));
    return guard.result(false);
  }
  std::ifstream f(filename, std::ios::binary);
  std::string text(size_t(size), '\0');
  if (!f || !f.read(text.data(), std::streamsize(size))) {
    seterr("cannot read " + filename);
    return guard.result(false);
  }
  const bool ok = loadfromtext(text, filename);
  return guard.result(ok);
}

bool Ttri::loadfromtext(const std::string& text, const std::string& name) {
  setproc("loadfromtext");
  ProcGuard guard(*this);
  Txyzvalues pts;
  TcList idx;
  std::vector<size_t> faceLine; // the line of each face, for messages
  size_t lineNo = 0, pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line(text, pos, end - pos);
    pos = end + 1;
    lineNo++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line[1] != ' ' || (line[0] != 'v' && line[0] != 'f')) continue;
    const std::vector<std::string> fl = triFields(line);
    std::string fld[3];
    for (size_t k = 0; k < 3; k++)
      if (k + 1 < fl.size()) fld[k] = fl[k + 1];
    if (line[0] == 'v') {
      xyzrec p;
      double* v[3] = {&p.x, &p.y, &p.z};
      for (int k = 0; k < 3; k++)
        if (!triNumber(fld[k], *v[k])) {
          seterr(name + " line " + std::to_string(lineNo) + ": a number that is not finite");
          return guard.result(false);
        }
      pts.push_back(p);
    } else {
      for (int k = 0; k < 3; k++) {
        double v = 0;
        if (!triNumber(fld[k], v) || v != std::floor(v) || v < 1 || v > 4294967295.0) {
          seterr(name + " line " + std::to_string(lineNo) + ": a face names point \"" + fld[k] +
                 "\", which is not a point number");
          return guard.result(false);
        }
        idx.push_back(uint32_t(v - 1));
      }
      faceLine.push_back(lineNo);
    }
  }
  for (size_t i = 0; i < idx.size(); i++)
    if (idx[i] >= pts.size()) {
      seterr(name + " line " + std::to_string(faceLine[i / 3]) + ": a face names point " +
             std::to_string(uint64_t(idx[i]) + 1) + ", the file has " + std::to_string(pts.size()) +
             " points");
      return guard.result(false);
    }
  return guard.result(InitFromVertices(pts, idx));
}

} // namespace korvane
