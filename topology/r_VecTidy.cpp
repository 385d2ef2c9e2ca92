// Vertex tidy: TvertexTidy (create, destroy, setg with its snapping and
// vertex insertion, initLinks, SaveAsLines, insertIntersections) and identical.
#include "topology/r_VecTidy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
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

// Whether the drawing's coordinate system is longitude and latitude.
bool geographicVT(const TgobArray& g) {
  if (g.projectionDef.empty()) return false;
  TProjParams p(false);
  p.setdef(g.projectionDef);
  return p.projection == p_latlong || p.projection == p_latlong_wgs84;
}

// Appends every vertex of the objects (other than `skip`, and only later
// ones when laterOnly) whose box meets the box, lying inside the box.
void collectVT(TgobArray& g, int32_t n, bool laterOnly, double bx1, double by1, double bx2,
               double by2, std::vector<Txyi>& out) {
  const Ttrig& t = getTrig();
  out.clear();
  const int32_t count = g.getcount();
  for (int32_t i = laterOnly ? n + 1 : 0; i < count; i++) {
    if (i == n) continue;
    const Tgob* ob = g.a[size_t(i)];
    if (!ob || !t.BoxesIntersect(bx1, by1, bx2, by2, ob->x1, ob->y1, ob->x2, ob->y2)) continue;
    for (int32_t k = 0; k < int32_t(ob->xy.size()); k++) {
      const Txyvalues& part = ob->xy[size_t(k)];
      for (int32_t v = 0; v < int32_t(part.size()); v++)
        if (t.inBox(part[size_t(v)].x, part[size_t(v)].y, bx1, by1, bx2, by2))
          out.push_back({part[size_t(v)].x, part[size_t(v)].y, i, k, v});
    }
  }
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
  lcnt = 0;
  cnt = 0;
  if (g) topo::guarded(*this, "setg", [&] { tidy(*g); });
}

void TvertexTidy::tidy(TgobArray& drawing) {
  TgobArray* g = &drawing;
  fwsnap = geographicVT(*g) ? snap / metresPerDegree : snap;
  const double s = fwsnap;
  xyi.reserve(size_t(pointCountVT(drawing)));
  if (osExists()) os.percentCaption = "Snapping vertices";
  TnoCornersVT corners;
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  const Ttrig& t = getTrig();
  const int32_t count = g->getcount();

  // Later objects' vertices onto earlier objects' vertices.
  if (count > 1)
    for (int32_t n = 0; n + 1 < count; n++) {
      Tgob* ob = g->a[size_t(n)];
      if (!ob) continue;
      collectVT(*g, n, true, ob->x1 - s, ob->y1 - s, ob->x2 + s, ob->y2 + s, xyi);
      cnt = int32_t(xyi.size());
      if (xyi.empty()) continue;
      for (const Txyvalues& part : ob->xy)
        for (const xyrec& p : part)
          for (Txyi& c : xyi)
            if (std::fabs(p.x - c.x) <= s && std::fabs(p.y - c.y) <= s) {
              g->a[size_t(c.i)]->xy[size_t(c.loop)][size_t(c.v)] = p;
              c.x = p.x;
              c.y = p.y;
            }
    }
  seterr("bb");

  // Vertices of other objects lying on a segment go into it.
  Txyzvalues found;
  for (int32_t n = 0; n < count; n++) {
    Tgob* ob = g->a[size_t(n)];
    if (!ob) continue;
    collectVT(*g, n, false, ob->x1 - s, ob->y1 - s, ob->x2 + s, ob->y2 + s, xyi);
    cnt = int32_t(xyi.size());
    seterr("c " + std::to_string(cnt));
    if (xyi.empty()) continue;
    for (Txyvalues& part : ob->xy)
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
        for (const Txyi& c : xyi) {
          if (!t.inBox(c.x, c.y, x1, y1, x2, y2)) continue;
          if ((c.x == a.x && c.y == a.y) || (c.x == b.x && c.y == b.y)) continue;
          double u = 0;
          if (!lm.PointOnLine(c.x, c.y, a.x, a.y, b.x, b.y, s, u) || !(u > 0 && u < 1)) continue;
          ut.addSorted(found, c.x, c.y, u);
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
  // Room for every vertex as a node and every segment as a link; crossings
  // grow the stores as they are found. (Small overlays are made by the
  // thousand, so the stores are sized to the drawing, not to a fixed block.)
  const size_t room = fg ? size_t(pointCountVT(*fg)) + 64 : 64;
  xyi.assign(room, {});
  lnk.assign(room, {});
  fmaps->nodes.clear();
  fmaps->links.clear();
  if (osExists()) os.percentCaption = "Finding intersections";
  if (!fg) return;
  const int32_t count = fg->getcount();
  for (int32_t n = 0; n < count; n++) {
    setpercent(int32_t(std::lround(20.0 * n / count)));
    const Tgob* ob = fg->a[size_t(n)];
    if (!ob) continue;
    for (const Txyvalues& part : ob->xy) {
      if (part.size() < 2) continue;
      int32_t a = nodeAt(part[0].x, part[0].y);
      for (size_t v = 0; v + 1 < part.size(); v++) {
        const int32_t b = nodeAt(part[v + 1].x, part[v + 1].y);
        addLink(a, b);
        a = b;
      }
    }
  }

  // Crossings split both links at a new node.
  const Ttrig& t = getTrig();
  TlinesIntersect li;
  auto relink = [&](int32_t k, int32_t c) {
    Tlnk& l = lnk[size_t(k)];
    const int32_t oldB = int32_t(l.b);
    int32_t& was = fmaps->links[Tmaps::pair(l.a, l.b)];
    if (was > 0) was--;
    l.b = uint32_t(c);
    fmaps->links[Tmaps::pair(l.a, l.b)]++;
    const Txyi& p = xyi[l.a];
    const Txyi& q = xyi[size_t(c)];
    l.minx = std::min(p.x, q.x);
    l.miny = std::min(p.y, q.y);
    l.maxx = std::max(p.x, q.x);
    l.maxy = std::max(p.y, q.y);
    addLink(c, oldB);
    xyi[size_t(oldB)].i--;
  };
  for (int32_t n = 0; n < lcnt - 1; n++) {
    setpercent(20 + int32_t(std::lround(80.0 * n / lcnt)));
    const int32_t last = lcnt;
    for (int32_t i = n + 1; i < last; i++) {
      const Tlnk& A = lnk[size_t(n)];
      const Tlnk& B = lnk[size_t(i)];
      if (A.a == B.a || A.a == B.b || A.b == B.a || A.b == B.b) continue;
      if (!t.BoxesIntersect(A.minx, A.miny, A.maxx, A.maxy, B.minx, B.miny, B.maxx, B.maxy))
        continue;
      const Txyi &p1 = xyi[A.a], &p2 = xyi[A.b], &p3 = xyi[B.a], &p4 = xyi[B.b];
      li.set(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y);
      if (!li.intersects()) continue;
      if (li.endtoend()) {
        if (li.end1) xyi[A.a].i++;
        if (li.end2) xyi[A.b].i++;
        continue;
      }
      const int32_t c = nodeAt(li.x0(), li.y0());
      relink(n, c);
      relink(i, c);
      xyi[size_t(c)].i = 4;
    }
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
  std::vector<std::vector<int32_t>> at(static_cast<size_t>(cnt));
  for (int32_t k = 0; k < lcnt; k++) {
    at[lnk[size_t(k)].a].push_back(k);
    at[lnk[size_t(k)].b].push_back(k);
  }
  auto pt = [&](uint32_t node) { return xyrec{xyi[node].x, xyi[node].y}; };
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
      Txyvalues line{pt(prev), pt(cur)};
      while (xyi[cur].i == 2) {
        int32_t next = -1;
        for (int32_t k : at[cur]) {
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
      lines.push_back(std::move(line));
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

} // namespace korvane
