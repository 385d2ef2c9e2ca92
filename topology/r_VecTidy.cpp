// Vertex tidy: TvertexTidy (create, destroy, setg with its snapping and
// vertex insertion, initLinks, SaveAsLines, insertIntersections) and identical.
#include "topology/r_VecTidy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <unordered_map>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"

namespace korvane {

namespace {

// The number of vertices of every object of the drawing.
int64_t pointCountVT(const TgobArray& g) {
  int64_t n = 0;
  for (const Tgob* ob : g.a)
    if (ob)
      for (const Txyvalues& part : ob->xy) n += int64_t(part.size());
  return n;
}

// Switches the shared engine's corner preference off for the tidy's own
// point-on-segment tests and puts it back after.
class TnoCornersVT {
public:
  TnoCornersVT() : fsaved(getLineman().snaptocorners) { getLineman().snaptocorners = false; }
  ~TnoCornersVT() { getLineman().snaptocorners = fsaved; }

private:
  bool fsaved;
};

uint64_t bitsVT(double v) {
  if (v == 0) v = 0; // -0 and 0 are one place
  uint64_t k = 0;
  std::memcpy(&k, &v, sizeof k);
  return k;
}

struct TxyKeyVT {
  uint64_t x, y;
  bool operator==(const TxyKeyVT& o) const { return x == o.x && y == o.y; }
};
struct TxyHashVT {
  size_t operator()(const TxyKeyVT& k) const {
    uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return size_t(h ^ (h >> 31));
  }
};

// An open-addressed map from a key to a number, for the many small networks
// an overlay builds: no allocation per entry, one probe for most lookups.
template <class K, class H> class TflatMapVT {
public:
  void reserve(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    fkeys.clear();
    fvals.clear();
    fkeys.reserve(n);
    fvals.reserve(n);
    fslots.assign(cap, -1);
    fmask = cap - 1;
  }
  // The entry of the key, made with v when absent; true when made.
  std::pair<int32_t*, bool> tryEmplace(const K& k, int32_t v) {
    if (fslots.empty() || 2 * (fkeys.size() + 1) > fslots.size()) grow();
    size_t s = H{}(k)&fmask;
    while (fslots[s] >= 0) {
      if (fkeys[size_t(fslots[s])] == k) return {&fvals[size_t(fslots[s])], false};
      s = (s + 1) & fmask;
    }
    fslots[s] = int32_t(fkeys.size());
    fkeys.push_back(k);
    fvals.push_back(v);
    return {&fvals.back(), true};
  }
  int32_t* find(const K& k) {
    if (fslots.empty()) return nullptr;
    size_t s = H{}(k)&fmask;
    while (fslots[s] >= 0) {
      if (fkeys[size_t(fslots[s])] == k) return &fvals[size_t(fslots[s])];
      s = (s + 1) & fmask;
    }
    return nullptr;
  }

private:
  void grow() {
    const size_t cap = std::max<size_t>(16, fslots.size() * 2);
    fslots.assign(cap, -1);
    fmask = cap - 1;
    for (size_t i = 0; i < fkeys.size(); i++) {
      size_t s = H{}(fkeys[i]) & fmask;
      while (fslots[s] >= 0) s = (s + 1) & fmask;
      fslots[s] = int32_t(i);
    }
  }
  std::vector<K> fkeys;
  std::vector<int32_t> fvals;
  std::vector<int32_t> fslots; // index into fkeys, -1 free
  size_t fmask = 0;
};

// Whether two segments (ends as node numbers) that share one node meet only
// there: each one's far end lies well off the other's line (more than twice
// the tolerance, far beyond rounding), so neither end lies on the other
// segment and they cannot cross. A place that is no number answers false.
bool offEachOtherVT(int32_t a1, int32_t a2, int32_t b1, int32_t b2, const std::vector<xyrec>& nodes,
                    double tol) {
  int32_t s, u, w;
  if (a1 == b1 || a1 == b2) {
    s = a1;
    u = a2;
    w = a1 == b1 ? b2 : b1;
  } else if (a2 == b1 || a2 == b2) {
    s = a2;
    u = a1;
    w = a2 == b1 ? b2 : b1;
  } else {
    return false;
  }
  const xyrec &S = nodes[size_t(s)], &U = nodes[size_t(u)], &W = nodes[size_t(w)];
  const double ux = U.x - S.x, uy = U.y - S.y, wx = W.x - S.x, wy = W.y - S.y;
  const double c = ux * wy - uy * wx;
  const double lim = 4 * tol * tol;
  return c * c > lim * (ux * ux + uy * uy) && c * c > lim * (wx * wx + wy * wy);
}

struct TpairHashVT {
  size_t operator()(uint64_t k) const {
    k *= 0x9E3779B97F4A7C15ull;
    return size_t(k ^ (k >> 29));
  }
};

} // namespace

// The objects the tidy works on, however they were given: each one's box as
// its drawing object would hold it (x1, y1, x2, y2) and its parts, which the
// tidy changes in place.
struct TvertexTidy::Tobjects {
  std::vector<double> box;                 // 4 per object
  std::vector<std::span<Txyvalues>> parts; // per object
  std::vector<uint8_t> present;            // per object: 0 an empty slot of the drawing
  int32_t count() const { return int32_t(parts.size()); }
  // An object with the parts and the box a drawing object gets from them.
  void add(std::span<Txyvalues> p) {
    bool any = false;
    double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    for (const Txyvalues& part : p)
      for (const xyrec& q : part) {
        if (!any) {
          bx1 = bx2 = q.x;
          by1 = by2 = q.y;
          any = true;
        } else {
          bx1 = std::min(bx1, q.x);
          by1 = std::min(by1, q.y);
          bx2 = std::max(bx2, q.x);
          by2 = std::max(by2, q.y);
        }
      }
    box.insert(box.end(), {bx1, by1, bx2, by2});
    parts.push_back(p);
    present.push_back(1);
  }
  void reserve(size_t n) {
    box.reserve(4 * n);
    parts.reserve(n);
    present.reserve(n);
  }
};

namespace {

using TobjectsVT = TvertexTidy::Tobjects;

// The objects' boxes in a grid, so that each object finds those near it
// without a pass over the whole drawing.
struct TobjectGridVT {
  topo::TsegGridNO grid;
  std::vector<double> boxes;
  std::vector<int32_t> hits;
  void build(const TobjectsVT& g) {
    const size_t count = size_t(g.count());
    boxes.assign(4 * count, 0);
    for (size_t i = 0; i < count; i++) {
      const double* o = &g.box[4 * i];
      double* b = &boxes[4 * i];
      if (!g.present[i]) {
        b[0] = b[1] = INFINITY;
        b[2] = b[3] = -INFINITY;
        continue;
      }
      b[0] = std::min(o[0], o[2]);
      b[1] = std::min(o[1], o[3]);
      b[2] = std::max(o[0], o[2]);
      b[3] = std::max(o[1], o[3]);
    }
    grid.build(boxes, count);
  }
};

// The trigonometry's box tests, here where the compiler can inline them.
inline bool inBoxVT(double x, double y, double x1, double y1, double x2, double y2) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}
inline bool boxesMeetVT(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
  return x1 <= x4 && x2 >= x3 && y1 <= y4 && y2 >= y3;
}

// Each object's neighbours: the present objects other than itself whose
// boxes meet its own grown by the snap, in drawing order. Both passes of the
// tidy ask the same boxes, so they are found once.
struct TneighboursVT {
  std::vector<int32_t> start; // per object: first entry in items; size count + 1
  std::vector<int32_t> items;
  void build(const TobjectsVT& g, TobjectGridVT& og, double s) {
    const size_t count = size_t(g.count());
    start.assign(count + 1, 0);
    items.clear();
    for (size_t n = 0; n < count; n++) {
      start[n] = int32_t(items.size());
      if (!g.present[n]) continue;
      const double* b = &g.box[4 * n];
      const double bx1 = b[0] - s, by1 = b[1] - s, bx2 = b[2] + s, by2 = b[3] + s;
      const double q[4] = {std::min(bx1, bx2), std::min(by1, by2), std::max(bx1, bx2),
                           std::max(by1, by2)};
      og.grid.query(q, og.hits);
      std::sort(og.hits.begin(), og.hits.end());
      for (int32_t i : og.hits) {
        if (size_t(i) == n) continue;
        const double* ob = &g.box[4 * size_t(i)];
        if (!g.present[size_t(i)] || !boxesMeetVT(bx1, by1, bx2, by2, ob[0], ob[1], ob[2], ob[3]))
          continue;
        items.push_back(i);
      }
    }
    start[count] = int32_t(items.size());
  }
  // The neighbours of object n, all of them or only the later ones.
  std::span<const int32_t> of(int32_t n, bool laterOnly) const {
    const int32_t* b = items.data() + start[size_t(n)];
    const int32_t* e = items.data() + start[size_t(n) + 1];
    if (laterOnly) b = std::upper_bound(b, e, n);
    return {b, size_t(e - b)};
  }
};

// Appends every vertex of the given objects lying inside the box, the
// objects in drawing order.
void collectVT(const TobjectsVT& g, std::span<const int32_t> objects, double bx1, double by1,
               double bx2, double by2, std::vector<Txyi>& out) {
  out.clear();
  for (int32_t i : objects) {
    const std::span<Txyvalues> parts = g.parts[size_t(i)];
    for (int32_t k = 0; k < int32_t(parts.size()); k++) {
      const Txyvalues& part = parts[size_t(k)];
      for (int32_t v = 0; v < int32_t(part.size()); v++)
        if (inBoxVT(part[size_t(v)].x, part[size_t(v)].y, bx1, by1, bx2, by2))
          out.push_back({part[size_t(v)].x, part[size_t(v)].y, i, k, v});
    }
  }
}

// Up to this many candidate vertices, or any number for an object of up to
// kFewVerticesVT vertices, are compared with every vertex of the object
// directly, without a grid: a grid costs more to build than such a scan.
constexpr size_t kFewCandidatesVT = 96;
constexpr size_t kFewVerticesVT = 48;

size_t vertexCountVT(std::span<const Txyvalues> parts) {
  size_t n = 0;
  for (const Txyvalues& part : parts) n += part.size();
  return n;
}

// The candidate vertices as they stand, as point boxes.
void pointBoxesVT(const std::vector<Txyi>& pts, std::vector<double>& boxes) {
  boxes.resize(4 * pts.size());
  for (size_t k = 0; k < pts.size(); k++) {
    boxes[4 * k] = boxes[4 * k + 2] = pts[k].x;
    boxes[4 * k + 1] = boxes[4 * k + 3] = pts[k].y;
  }
}

// A grid of the candidate vertices as they stand.
void pointGridVT(const std::vector<Txyi>& pts, topo::TsegGridNO& grid, std::vector<double>& boxes) {
  pointBoxesVT(pts, boxes);
  grid.build(boxes, pts.size());
}

} // namespace

struct TvertexTidy::Tmaps {
  std::unordered_map<TxyKeyVT, int32_t, TxyHashVT> nodes; // exact place -> node
  std::unordered_map<uint64_t, int32_t> links;            // node pair (low, high) -> links
  static uint64_t pair(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
  }
};

TvertexTidy::TvertexTidy() : fmaps(std::make_unique<Tmaps>()) {}

TvertexTidy::~TvertexTidy() {
  if (logging)
    log("Tvertextidy " + std::to_string(xyi.capacity()) + " " + std::to_string(lnk.capacity()));
  xyi.clear();
  lnk.clear();
  log("TvertexTidy destroyed");
}

// ---------------------------------------------------------------------------
void TvertexTidy::setg(TgobArray* g) {
  fg = g;
  flines = nullptr;
  fobjs = nullptr;
  lcnt = 0;
  cnt = 0;
  if (!g) return;
  topo::guarded(*this, "setg", [&] {
    fwsnap = degrees || topo::geographic(*g) ? snap / metresPerDegree : snap;
    Tobjects objects;
    const size_t count = size_t(g->getcount());
    objects.box.assign(4 * count, 0);
    objects.parts.resize(count);
    objects.present.assign(count, 0);
    for (size_t i = 0; i < count; i++) {
      Tgob* ob = g->a[i];
      if (!ob) continue;
      double* b = &objects.box[4 * i];
      b[0] = ob->x1;
      b[1] = ob->y1;
      b[2] = ob->x2;
      b[3] = ob->y2;
      objects.parts[i] = ob->xy;
      objects.present[i] = 1;
    }
    tidy(objects);
  });
}

void TvertexTidy::setLines(TpolyXyValues* lines) {
  fg = nullptr;
  flines = lines;
  fobjs = nullptr;
  tidyProjected("setLines", lines ? lines->size() : 0, [&](Tobjects& objects) {
    for (Txyvalues& l : *lines) objects.add(std::span<Txyvalues>(&l, 1));
  });
}

void TvertexTidy::setObjects(std::vector<TpolyXyValues>* objs) {
  fg = nullptr;
  flines = nullptr;
  fobjs = objs;
  tidyProjected("setObjects", objs ? objs->size() : 0, [&](Tobjects& objects) {
    for (TpolyXyValues& o : *objs) objects.add(o);
  });
}

void TvertexTidy::tidyProjected(const char* where, size_t count,
                                const std::function<void(Tobjects&)>& fill) {
  lcnt = 0;
  cnt = 0;
  fwsnap = degrees ? snap / metresPerDegree : snap;
  if (count == 0) return;
  topo::guarded(*this, where, [&] {
    Tobjects objects;
    objects.reserve(count);
    fill(objects);
    tidy(objects);
  });
}

void TvertexTidy::tidy(Tobjects& objects) {
  const double s = fwsnap;
  {
    size_t points = 0;
    for (const std::span<Txyvalues>& p : objects.parts)
      for (const Txyvalues& part : p) points += part.size();
    xyi.reserve(points);
  }
  if (osExists()) os.percentCaption = "Snapping vertices";
  TnoCornersVT corners;
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  const int32_t count = objects.count();
  topo::TsegGridNO grid;
  std::vector<double> boxes;
  std::vector<int32_t> near;
  TobjectGridVT og;
  og.build(objects);
  TneighboursVT neighbours;
  neighbours.build(objects, og, s);
  std::vector<xyrec> collected; // the few candidates' places as collected
  std::vector<int32_t> order;   // the few candidates in the grid's query order

  // Later objects' vertices onto earlier objects' vertices.
  if (count > 1)
    for (int32_t n = 0; n + 1 < count; n++) {
      if (!objects.present[size_t(n)]) continue;
      const double* ob = &objects.box[4 * size_t(n)];
      const std::span<Txyvalues> parts = objects.parts[size_t(n)];
      collectVT(objects, neighbours.of(n, true), ob[0] - s, ob[1] - s, ob[2] + s, ob[3] + s, xyi);
      cnt = int32_t(xyi.size());
      if (xyi.empty()) continue;
      // The candidates by a grid of where they were collected; one that has
      // moved onto an earlier point is at most a snap from there, so a
      // search two snaps wide still finds it. Candidates are taken in their
      // collected order, as a scan would. A few candidates are all looked
      // at, in that order, against the same places they were collected at.
      auto snapOnto = [&](const xyrec& p, Txyi& c) {
        if (std::fabs(p.x - c.x) <= s && std::fabs(p.y - c.y) <= s) {
          objects.parts[size_t(c.i)][size_t(c.loop)][size_t(c.v)] = p;
          c.x = p.x;
          c.y = p.y;
        }
      };
      if (xyi.size() <= kFewCandidatesVT || vertexCountVT(parts) <= kFewVerticesVT) {
        collected.resize(xyi.size());
        for (size_t k = 0; k < xyi.size(); k++) collected[k] = {xyi[k].x, xyi[k].y};
        for (const Txyvalues& part : parts)
          for (const xyrec& p : part) {
            const double q[4] = {p.x - 2 * s, p.y - 2 * s, p.x + 2 * s, p.y + 2 * s};
            for (size_t k = 0; k < xyi.size(); k++) {
              const xyrec& o = collected[k];
              if (q[0] <= o.x && o.x <= q[2] && q[1] <= o.y && o.y <= q[3]) snapOnto(p, xyi[k]);
            }
          }
        continue;
      }
      pointGridVT(xyi, grid, boxes);
      for (const Txyvalues& part : parts)
        for (const xyrec& p : part) {
          const double q[4] = {p.x - 2 * s, p.y - 2 * s, p.x + 2 * s, p.y + 2 * s};
          grid.query(q, near);
          std::sort(near.begin(), near.end());
          for (int32_t k : near) snapOnto(p, xyi[size_t(k)]);
        }
    }
  seterr("bb");

  // Vertices of other objects lying on a segment go into it.
  Txyzvalues found;
  struct ThitVT {
    int32_t k;
    double u;
  };
  std::vector<ThitVT> hits;
  std::vector<int32_t> rank; // each candidate's place in the grid's query order
  for (int32_t n = 0; n < count; n++) {
    if (!objects.present[size_t(n)]) continue;
    const double* ob = &objects.box[4 * size_t(n)];
    collectVT(objects, neighbours.of(n, false), ob[0] - s, ob[1] - s, ob[2] + s, ob[3] + s, xyi);
    cnt = int32_t(xyi.size());
    seterr("c " + std::to_string(cnt));
    if (xyi.empty()) continue;
    // A few candidates are not put in a grid: each segment looks at all of
    // them. Where two or more lie on one segment, they are taken in the
    // order a grid's query would give them (computed then, once an object).
    const bool few =
        xyi.size() <= kFewCandidatesVT || vertexCountVT(objects.parts[size_t(n)]) <= kFewVerticesVT;
    bool ranked = false;
    if (!few) pointGridVT(xyi, grid, boxes);
    for (Txyvalues& part : objects.parts[size_t(n)])
      for (int32_t v = int32_t(part.size()) - 2; v >= 0; v--) {
        const xyrec a = part[size_t(v)], b = part[size_t(v) + 1];
        double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
        double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
        if (x2 - x1 < s) {
          const double m = (x1 + x2) / 2;
          x1 = m - s / 2;
          x2 = m + s / 2;
        }
        if (y2 - y1 < s) {
          const double m = (y1 + y2) / 2;
          y1 = m - s / 2;
          y2 = m + s / 2;
        }
        x1 -= s;
        y1 -= s;
        x2 += s;
        y2 += s;
        found.clear();
        // Whether candidate k lies on the segment between its ends, and where.
        // One more than twice the snap off the segment's line (far beyond
        // rounding) is not within the snap of it, told without the engine.
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double farOff = 4 * s * s * (dx * dx + dy * dy);
        auto onSegment = [&, bx1 = x1, by1 = y1, bx2 = x2, by2 = y2](size_t k, double& u) {
          const Txyi& c = xyi[k];
          if (!inBoxVT(c.x, c.y, bx1, by1, bx2, by2)) return false;
          if ((c.x == a.x && c.y == a.y) || (c.x == b.x && c.y == b.y)) return false;
          const double cross = (c.x - a.x) * dy - (c.y - a.y) * dx;
          if (cross * cross > farOff) return false;
          u = 0;
          return lm.PointOnLine(c.x, c.y, a.x, a.y, b.x, b.y, s, u) && u > 0 && u < 1;
        };
        if (few) {
          hits.clear();
          for (size_t k = 0; k < xyi.size(); k++) {
            double u = 0;
            if (onSegment(k, u)) hits.push_back({int32_t(k), u});
          }
          if (hits.size() > 1) {
            if (!ranked) {
              pointBoxesVT(xyi, boxes);
              grid.scanOrder(boxes, xyi.size(), order);
              rank.assign(xyi.size(), 0);
              for (size_t j = 0; j < order.size(); j++) rank[size_t(order[j])] = int32_t(j);
              ranked = true;
            }
            std::sort(hits.begin(), hits.end(), [&](const ThitVT& p, const ThitVT& q) {
              return rank[size_t(p.k)] < rank[size_t(q.k)];
            });
          }
          for (const ThitVT& h : hits) {
            const Txyi& c = xyi[size_t(h.k)];
            ut.addSorted(found, c.x, c.y, h.u);
          }
        } else {
          const double q[4] = {x1, y1, x2, y2};
          grid.query(q, near);
          for (int32_t k : near) {
            double u = 0;
            if (!onSegment(size_t(k), u)) continue;
            const Txyi& c = xyi[size_t(k)];
            ut.addSorted(found, c.x, c.y, u);
          }
        }
        for (size_t k = found.size(); k-- > 0;) ut.insert(part, v, found[k].x, found[k].y);
      }
  }
  seterr("d");
  lcnt = 0;
}

// ---------------------------------------------------------------------------
int32_t TvertexTidy::nodeAt(double x, double y) {
  auto [it, added] = fmaps->nodes.try_emplace({bitsVT(x), bitsVT(y)}, cnt);
  if (added) {
    if (size_t(cnt) >= xyi.size()) xyi.resize(xyi.size() + 10000);
    xyi[size_t(cnt)] = {x, y, 0, 0, 0};
    cnt++;
  }
  return it->second;
}

void TvertexTidy::addLink(int32_t a, int32_t b) {
  if (a == b) return;
  int32_t& links = fmaps->links[Tmaps::pair(uint32_t(a), uint32_t(b))];
  if (links > 0) return;
  links++;
  if (size_t(lcnt) >= lnk.size()) lnk.resize(lnk.size() + 10000);
  const Txyi& p = xyi[size_t(a)];
  const Txyi& q = xyi[size_t(b)];
  lnk[size_t(lcnt)] = {uint32_t(a),        uint32_t(b),        false,
                       std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                       std::max(p.y, q.y)};
  lcnt++;
  xyi[size_t(a)].i++;
  xyi[size_t(b)].i++;
}

void TvertexTidy::initLinks() {
  setproc("initLinks");
  ProcGuard guard(*this);
  cnt = 0;
  lcnt = 0;
  fmaps->nodes.clear();
  fmaps->links.clear();
  if (osExists()) os.percentCaption = "Finding intersections";
  // Every vertex and every segment as given; the noding merges equal and
  // near points and repeated segments in one pass.
  std::vector<xyrec> pts;
  std::vector<int32_t> segs; // pairs of indices into pts
  auto take = [&](const Txyvalues& part) {
    if (part.size() < 2) return;
    const int32_t first = int32_t(pts.size());
    for (const xyrec& p : part) pts.push_back(p);
    for (int32_t v = first; v + 1 < int32_t(pts.size()); v++) {
      segs.push_back(v);
      segs.push_back(v + 1);
    }
  };
  auto room = [&](size_t points) {
    pts.reserve(points);
    segs.reserve(2 * points);
  };
  if (fg) {
    room(size_t(pointCountVT(*fg)));
    const int32_t count = fg->getcount();
    for (int32_t n = 0; n < count; n++) {
      setpercent(int32_t(std::lround(20.0 * n / count)));
      const Tgob* ob = fg->a[size_t(n)];
      if (!ob) continue;
      for (const Txyvalues& part : ob->xy) take(part);
    }
  } else if (flines) {
    size_t points = 0;
    for (const Txyvalues& l : *flines) points += l.size();
    room(points);
    for (const Txyvalues& l : *flines) take(l);
  } else if (fobjs) {
    size_t points = 0;
    for (const TpolyXyValues& o : *fobjs)
      for (const Txyvalues& part : o) points += part.size();
    room(points);
    for (const TpolyXyValues& o : *fobjs)
      for (const Txyvalues& part : o) take(part);
  }
  xyi.clear();
  lnk.clear();
  nodeLinks(pts, segs);
}

// Every pair of links that meet away from a shared node is split there: a
// crossing at a new node, an end lying on another link (a T, or the ends of a
// collinear overlap) at that end's node. Nodes closer than the noding
// tolerance are one node, and a link repeated between the same two nodes is
// kept once. New pieces are tested again until nothing changes.
void TvertexTidy::nodeLinks(const std::vector<xyrec>& pts, const std::vector<int32_t>& raw) {
  struct TsegVT {
    int32_t a, b;
    bool alive, dirty;
  };
  double bx1 = INFINITY, by1 = INFINITY, bx2 = -INFINITY, by2 = -INFINITY;
  for (const xyrec& p : pts) {
    bx1 = std::min(bx1, p.x);
    by1 = std::min(by1, p.y);
    bx2 = std::max(bx2, p.x);
    by2 = std::max(by2, p.y);
  }
  if (pts.empty()) return;
  const double tol = topo::nodingTolerance(bx1, by1, bx2, by2);
  // Nodes by cells four tolerances wide; the first node within the
  // tolerance is the node. Each cell holds the last node put there;
  // nextInCell chains the earlier ones, so the first node is the chain's end.
  TflatMapVT<TxyKeyVT, TxyHashVT> cells;
  cells.reserve(pts.size() + 16);
  std::vector<int32_t> nextInCell;
  nextInCell.reserve(pts.size() + 16);
  // A coordinate that is no number, or too far out for a cell, gets cell 0
  // or the last cell: it only ever meets itself there.
  const double cellWidth = 4 * tol;
  auto cellOf = [&](double v) {
    const double c = std::floor(v / cellWidth);
    if (!(c == c)) return int64_t(0);
    return int64_t(std::clamp(c, -4e18, 4e18));
  };
  std::vector<int32_t> remap(pts.size());
  std::vector<xyrec> nodes;
  nodes.reserve(pts.size());
  // A node within the tolerance of v lies in a cell from that of v - 1.5
  // tolerances to that of v + 1.5 (the margin is far beyond rounding): one
  // or two cells, as the span is narrower than a cell.
  auto nodeNear = [&](double x, double y) {
    // Of the nodes within the tolerance, the one made first.
    int32_t found = -1;
    const double m = 1.5 * tol;
    const int64_t x0 = cellOf(x - m), x1 = cellOf(x + m);
    const int64_t y0 = cellOf(y - m), y1 = cellOf(y + m);
    for (int64_t cy = y0; cy <= y1; cy++)
      for (int64_t cx = x0; cx <= x1; cx++) {
        const int32_t* head = cells.find(TxyKeyVT{uint64_t(cx), uint64_t(cy)});
        if (!head) continue;
        for (int32_t n = *head; n >= 0; n = nextInCell[size_t(n)])
          if (std::fabs(nodes[size_t(n)].x - x) <= tol &&
              std::fabs(nodes[size_t(n)].y - y) <= tol && (found < 0 || n < found))
            found = n;
      }
    if (found >= 0) return found;
    nodes.push_back({x, y});
    const int32_t n = int32_t(nodes.size() - 1);
    auto [head, added] = cells.tryEmplace(TxyKeyVT{uint64_t(cellOf(x)), uint64_t(cellOf(y))}, n);
    nextInCell.push_back(added ? -1 : *head);
    *head = n;
    return n;
  };
  // A place given again (a vertex shared by several lines) has the node its
  // first asking found: nodes never move and later ones come after it, so
  // the first within the tolerance is still that one. Only finite places are
  // remembered: one that is no number makes a node of its own each time.
  {
    TflatMapVT<TxyKeyVT, TxyHashVT> exact;
    exact.reserve(pts.size() / 2 + 16);
    for (size_t k = 0; k < pts.size(); k++) {
      const xyrec& p = pts[k];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        remap[k] = nodeNear(p.x, p.y);
        continue;
      }
      auto [n, added] = exact.tryEmplace(TxyKeyVT{bitsVT(p.x), bitsVT(p.y)}, 0);
      if (added) *n = nodeNear(p.x, p.y);
      remap[k] = *n;
    }
  }
  std::vector<TsegVT> segs;
  TflatMapVT<uint64_t, TpairHashVT> have;
  have.reserve(raw.size() / 2 + 16);
  segs.reserve(raw.size() / 2 + 16);
  auto addSeg = [&](int32_t a, int32_t b) {
    if (a == b) return;
    auto [n, added] = have.tryEmplace(Tmaps::pair(uint32_t(a), uint32_t(b)), 1);
    if (!added) {
      if (*n > 0) return;
      *n = 1;
    }
    segs.push_back({a, b, true, true});
  };
  for (size_t k = 0; k + 1 < raw.size(); k += 2)
    addSeg(remap[size_t(raw[k])], remap[size_t(raw[k + 1])]);

  std::vector<double> boxes;
  std::vector<xyrec> ends;
  std::vector<int32_t> near;
  topo::TsegGridNO grid;
  struct TsplitVT {
    int32_t seg;
    double t;
    int32_t node;
    bool moved; // the node is not the crossing computed for this segment
    bool operator<(const TsplitVT& o) const {
      return seg != o.seg ? seg < o.seg : t != o.t ? t < o.t : node < o.node;
    }
  };
  std::vector<TsplitVT> splits, bySeg;
  std::vector<int32_t> segAt; // the sort's scratch: each segment's first split
  std::vector<int32_t> dirty; // the segments to test this round
  for (size_t i = 0; i < segs.size(); i++) dirty.push_back(int32_t(i));
  for (int32_t round = 0; round < 12; round++) {
    const size_t sc = segs.size();
    boxes.assign(4 * sc, 0);
    for (size_t i = 0; i < sc; i++) {
      const xyrec &p = nodes[size_t(segs[i].a)], &q = nodes[size_t(segs[i].b)];
      double* b = &boxes[4 * i];
      if (!segs[i].alive) {
        b[0] = b[1] = INFINITY;
        b[2] = b[3] = -INFINITY;
        continue;
      }
      b[0] = std::min(p.x, q.x) - tol;
      b[1] = std::min(p.y, q.y) - tol;
      b[2] = std::max(p.x, q.x) + tol;
      b[3] = std::max(p.y, q.y) + tol;
    }
    ends.resize(2 * sc);
    for (size_t i = 0; i < sc; i++) {
      ends[2 * i] = nodes[size_t(segs[i].a)];
      ends[2 * i + 1] = nodes[size_t(segs[i].b)];
    }
    grid.buildSegments(boxes, ends, sc, tol);
    splits.clear();
    bool any = false;
    // Each pair with a new segment in it once: a new segment meets every
    // other, and another new one only from the lower of the two.
    for (size_t di = 0; di < dirty.size(); di++) {
      const size_t i = size_t(dirty[di]);
      if (!segs[i].alive) continue;
      if ((di & 1023) == 0)
        setpercent(20 + int32_t(std::lround(80.0 * double(di) / double(dirty.size()))));
      grid.near(i, near);
      for (int32_t jj : near) {
        const size_t j = size_t(jj);
        if (!segs[j].alive || (segs[j].dirty && j < i)) continue;
        const TsegVT &A = segs[i], &B = segs[j];
        if (offEachOtherVT(A.a, A.b, B.a, B.b, nodes, tol)) continue;
        topo::TmeetNO m[2];
        const int32_t mc = topo::segmentsMeet(nodes[size_t(A.a)], nodes[size_t(A.b)],
                                              nodes[size_t(B.a)], nodes[size_t(B.b)], tol, m);
        for (int32_t k = 0; k < mc; k++) {
          int32_t c;
          bool fresh = false; // a new node at the crossing itself
          if (m[k].ta == 0)
            c = A.a;
          else if (m[k].ta == 1)
            c = A.b;
          else if (m[k].tb == 0)
            c = B.a;
          else if (m[k].tb == 1)
            c = B.b;
          else {
            const size_t before = nodes.size();
            c = nodeNear(m[k].x, m[k].y);
            fresh = nodes.size() > before;
          }
          if (c != A.a && c != A.b) {
            splits.push_back({int32_t(i), m[k].ta, c, !fresh});
            any = true;
          }
          if (c != B.a && c != B.b) {
            splits.push_back({int32_t(j), m[k].tb, c, !fresh});
            any = true;
          }
        }
      }
    }
    for (int32_t i : dirty) segs[size_t(i)].dirty = false;
    if (!any) break;
    // By segment in one counting pass, then each segment's few by place
    // along it: the order of a sort of the whole list (splits alike in all
    // three keys are interchangeable).
    segAt.assign(sc + 1, 0);
    for (const TsplitVT& sp : splits) segAt[size_t(sp.seg) + 1]++;
    for (size_t k = 0; k < sc; k++) segAt[k + 1] += segAt[k];
    bySeg.resize(splits.size());
    for (const TsplitVT& sp : splits) bySeg[size_t(segAt[size_t(sp.seg)]++)] = sp;
    splits.swap(bySeg);
    for (size_t b = 0; b < splits.size();) {
      size_t e = b + 1;
      while (e < splits.size() && splits[e].seg == splits[b].seg) e++;
      if (e - b > 1) std::sort(splits.begin() + long(b), splits.begin() + long(e));
      b = e;
    }
    // Pieces of a segment split only at new nodes on its own crossings lie
    // on the segment (to rounding), so they meet nothing it did not meet:
    // only pieces bent onto a node found elsewhere are tested again.
    dirty.clear();
    for (size_t k = 0; k < splits.size();) {
      const size_t i = size_t(splits[k].seg);
      const int32_t a = segs[i].a, b = segs[i].b;
      segs[i].alive = false;
      *have.tryEmplace(Tmaps::pair(uint32_t(a), uint32_t(b)), 0).first = 0;
      const size_t first = segs.size();
      bool moved = false;
      int32_t prev = a;
      for (; k < splits.size() && size_t(splits[k].seg) == i; k++) {
        moved = moved || splits[k].moved;
        const int32_t c = splits[k].node;
        if (c == prev) continue;
        addSeg(prev, c);
        prev = c;
      }
      addSeg(prev, b);
      for (size_t p = first; p < segs.size(); p++) {
        segs[p].dirty = moved;
        if (moved) dirty.push_back(int32_t(p));
      }
    }
    if (dirty.empty()) break;
  }

  // The network's stores from the noded links.
  cnt = 0;
  lcnt = 0;
  fmaps->nodes.clear();
  fmaps->links.clear();
  // Finite nodes are apart by more than the tolerance and the live segments
  // are each one pair, so they go in as they stand; a coordinate that is no
  // number or infinite meets only its exact equal, through the lookups.
  bool finite = true;
  for (const xyrec& p : nodes) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  if (!finite) {
    xyi.assign(nodes.size() + 64, {});
    lnk.assign(segs.size() + 64, {});
    std::vector<int32_t> id(nodes.size());
    for (size_t k = 0; k < nodes.size(); k++) id[k] = nodeAt(nodes[k].x, nodes[k].y);
    for (const TsegVT& s : segs)
      if (s.alive) addLink(id[size_t(s.a)], id[size_t(s.b)]);
    return;
  }
  xyi.resize(nodes.size());
  for (size_t k = 0; k < nodes.size(); k++) xyi[k] = {nodes[k].x, nodes[k].y, 0, 0, 0};
  cnt = int32_t(nodes.size());
  lnk.resize(segs.size());
  for (const TsegVT& s : segs) {
    if (!s.alive) continue;
    const xyrec& p = nodes[size_t(s.a)];
    const xyrec& q = nodes[size_t(s.b)];
    lnk[size_t(lcnt++)] = {uint32_t(s.a),      uint32_t(s.b),      false,
                           std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                           std::max(p.y, q.y)};
    xyi[size_t(s.a)].i++;
    xyi[size_t(s.b)].i++;
  }
}

void TvertexTidy::SaveAsLines(TpolyXyValues& lines) {
  if (!topo::guarded(*this, "SaveAsLines", [&] { saveLines(lines); })) {
    lcnt = 0;
    cnt = 0;
  }
}

void TvertexTidy::saveLines(TpolyXyValues& lines) {
  seterr("a");
  if (lcnt == 0) initLinks();
  seterr("b");
  lines.clear();
  if (osExists()) os.percentCaption = "Assembling boundaries";
  // Links at each node in link order.
  std::vector<int32_t> atStart(size_t(cnt) + 1, 0), at(2 * size_t(lcnt));
  for (int32_t k = 0; k < lcnt; k++) {
    atStart[lnk[size_t(k)].a + 1]++;
    atStart[lnk[size_t(k)].b + 1]++;
  }
  for (int32_t n = 0; n < cnt; n++) atStart[size_t(n) + 1] += atStart[size_t(n)];
  {
    std::vector<int32_t> fill(atStart.begin(), atStart.end() - 1);
    for (int32_t k = 0; k < lcnt; k++) {
      at[size_t(fill[lnk[size_t(k)].a]++)] = k;
      at[size_t(fill[lnk[size_t(k)].b]++)] = k;
    }
  }
  auto pt = [&](uint32_t node) { return xyrec{xyi[node].x, xyi[node].y}; };
  Txyvalues line; // the chain under way; each goes out at its exact size
  for (int32_t q = 0; q < 10; q++) {
    bool found = false;
    for (int32_t n = 0; n < lcnt; n++) {
      Tlnk& l = lnk[size_t(n)];
      if (l.used) continue;
      setpercent(int32_t(std::lround(100.0 * n / lcnt)));
      uint32_t cur, prev;
      if (q > 0 || xyi[l.a].i != 2) {
        prev = l.a;
        cur = l.b;
      } else if (xyi[l.b].i != 2) {
        prev = l.b;
        cur = l.a;
      } else {
        continue;
      }
      found = true;
      l.used = true;
      line.assign({pt(prev), pt(cur)});
      while (xyi[cur].i == 2) {
        int32_t next = -1;
        for (int32_t e = atStart[cur]; e < atStart[cur + 1]; e++) {
          const int32_t k = at[size_t(e)];
          const Tlnk& m = lnk[size_t(k)];
          const uint32_t other = m.a == cur ? m.b : m.a;
          if (other != prev) {
            next = k;
            break;
          }
        }
        if (next < 0 || lnk[size_t(next)].used) break;
        Tlnk& m = lnk[size_t(next)];
        const uint32_t other = m.a == cur ? m.b : m.a;
        line.push_back(pt(other));
        m.used = true;
        prev = cur;
        cur = other;
      }
      lines.emplace_back(line.begin(), line.end());
    }
    if (q > 0 && !found) break;
  }
  seterr("c");
}

void TvertexTidy::insertIntersections(Txyvalues& line) {
  TnoCornersVT corners;
  TlineMan& lm = getLineman();
  for (int32_t k = 0; k < cnt; k++) {
    const Txyi& nd = xyi[size_t(k)];
    if (nd.i <= 2) continue;
    // A node that is already a vertex of the line stays where it is: put
    // into a neighbouring segment as well it would fold the line onto itself.
    bool vertex = false;
    for (const xyrec& p : line) vertex = vertex || (p.x == nd.x && p.y == nd.y);
    if (vertex) continue;
    for (size_t v = 0; v + 1 < line.size(); v++) {
      double u = 0;
      if (!lm.PointOnLine(nd.x, nd.y, line[v].x, line[v].y, line[v + 1].x, line[v + 1].y, fwsnap,
                          u))
        continue;
      const xyrec p{nd.x, nd.y};
      if (!(line[v] == p) && !(line[v + 1] == p)) getUtil().insert(line, int32_t(v), p.x, p.y);
      break;
    }
  }
}

void TvertexTidy::insertIntersections(TpolyXyValues& lines) {
  for (Txyvalues& l : lines) insertIntersections(l);
}

// ---------------------------------------------------------------------------
bool identical(const Tgob& a, const Tgob& b) {
  if (a.fobtype != b.fobtype || a.xy.size() != b.xy.size()) return false;
  for (size_t k = 0; k < a.xy.size(); k++) {
    const Txyvalues &p = a.xy[k], &q = b.xy[k];
    if (p.size() != q.size()) return false;
    for (size_t v = 0; v < p.size(); v++)
      if (!(p[v].x == q[v].x && p[v].y == q[v].y)) return false;
  }
  return true;
}

bool topo::geographic(const TgobArray& g) {
  // The definition is read through the program's environment; without one
  // (a tool working on bare drawings) every drawing counts as projected.
  if (g.projectionDef.empty() || !osExists()) return false;
  TProjParams p(false);
  p.setdef(g.projectionDef);
  return p.projection == p_latlong || p.projection == p_latlong_wgs84;
}

} // namespace korvane
