// The triangulated network: small networks with known triangles, edges and
// boundary; location, weights and grids; storage through a settings file and
// bad stored input; the fast build against the full circumcircle search; and
// GEOS's Delaunay triangulation as judge of 5,000 random points.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_tin.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using Tri = std::array<uint32_t, 3>;

Tri sorted(uint32_t a, uint32_t b, uint32_t c) {
  Tri t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

std::set<Tri> triangleSet(const Ttriangles& n) {
  std::set<Tri> out;
  for (const TriRec& r : n.tri) out.insert(sorted(r.a, r.b, r.c));
  return out;
}

Txyvalues randomPoints(int count, unsigned seed, double size = 1000) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(0, size);
  Txyvalues xy;
  for (int i = 0; i < count; i++) xy.push_back({d(gen), d(gen)});
  return xy;
}

// Every triangle in standard order (third node strictly right of the first edge).
void expectStandardOrder(const Ttriangles& n) {
  for (const TriRec& r : n.tri) {
    const xyrec &A = n.fxy[r.a], &B = n.fxy[r.b], &C = n.fxy[r.c];
    EXPECT_LT((C.y - A.y) * (B.x - A.x) - (C.x - A.x) * (B.y - A.y), 0);
  }
}

} // namespace

TEST(Tin, SmallNetworks) {
  Ttriangles n;
  n.setXY({{0, 0}, {1, 0}, {5, 5}});
  EXPECT_EQ(n.fxy.size(), 3u);
  n.setXY({{0, 0}, {1, 0}});
  EXPECT_EQ(n.count(), 0);
  n.setXY({{0, 0}, {0, 10}, {10, 0}});
  ASSERT_EQ(n.count(), 1);
  EXPECT_EQ(sorted(n.tri[0].a, n.tri[0].b, n.tri[0].c), (Tri{0, 1, 2}));
  expectStandardOrder(n);
  n.setXY({{0, 0}, {10, 0}, {0, 10}}); // anticlockwise input is put in standard order
  ASSERT_EQ(n.count(), 1);
  expectStandardOrder(n);
  EXPECT_EQ(n.perimeter.size(), 4u);

  n.setXY({{0, 0}, {10, 1}, {9, 10}, {-1, 8}});
  ASSERT_EQ(n.count(), 2);
  expectStandardOrder(n);
  EXPECT_EQ(triangleSet(n), (std::set<Tri>{{0, 1, 3}, {1, 2, 3}}));
  ASSERT_EQ(n.edge.size(), 5u);
  for (size_t i = 0; i < n.edge.size(); i++) {
    const edgeRec& e = n.edge[i];
    const bool diagonal = std::min(e.a, e.b) == 1 && std::max(e.a, e.b) == 3;
    EXPECT_EQ(e.flags, diagonal ? 3 : 1);
    EXPECT_EQ(n.EdgeOfGroup(int32_t(i)), !diagonal);
  }
  ASSERT_EQ(n.perimeter.size(), 5u);
  EXPECT_EQ(n.perimeterI.front(), n.perimeterI.back());
  EXPECT_EQ(std::set<int32_t>(n.perimeterI.begin(), n.perimeterI.end()),
            (std::set<int32_t>{0, 1, 2, 3}));
  EXPECT_GT(getLineman().area(n.perimeter), 0); // clockwise, y up

  bool forward = true;
  EXPECT_EQ(n.findEdge(0, 2, forward), -1);
  EXPECT_TRUE(forward);
  EXPECT_GE(n.findEdge(3, 1, forward), 0);
  EXPECT_EQ(n.findTriangle(3, 2, 1), n.findTriangle(1, 2, 3));
  EXPECT_EQ(n.findTriangle(0, 1, 2), -1);
  EXPECT_EQ(n.getOrderedJunction(1).size(), 3u);
  EXPECT_TRUE(std::is_sorted(n.angles.begin(), n.angles.end()));
}

TEST(Tin, LocationWeightsAndProximity) {
  Ttriangles n;
  n.setXY({{0, 0}, {10, 1}, {9, 10}, {-1, 8}});
  // On the shared diagonal (10,1)-(-1,8): no triangle strictly, one in or on.
  EXPECT_EQ(n.InTriangle(4.5, 4.5), -1);
  EXPECT_GE(n.InOrOnTriangle(4.5, 4.5), 0);
  EXPECT_GE(n.InTriangle(2, 2), 0);
  EXPECT_EQ(n.InTriangle(50, 50), -1);
  EXPECT_EQ(n.closestNode(8, 9), 2);

  uint32_t a = 0, b = 0, c = 0;
  double wa = 0, wb = 0, wc = 0;
  n.getWeights(9, 10, a, b, c, wa, wb, wc);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(wa, 1);
  n.getWeights(3, 3, a, b, c, wa, wb, wc);
  EXPECT_NEAR(wa + wb + wc, 1, 1e-12);
  EXPECT_GT(std::min({wa, wb, wc}), 0);

  double xc = 0, yc = 0;
  const int32_t e = n.closestEdge(5, -3, xc, yc);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  n.getEdge(e, x1, y1, x2, y2);
  EXPECT_EQ(std::set<double>({x1, x2}), (std::set<double>{0, 10}));
  EXPECT_NEAR(xc, 470.0 / 101, 1e-9);
  EXPECT_NEAR(yc, 47.0 / 101, 1e-9);

  n.minProximity = 1;
  n.setXY({{0, 0}, {10, 0}, {0, 10}, {4, 4}, {4.3, 4.4}});
  bool used3 = false;
  for (const TriRec& r : n.tri) {
    EXPECT_FALSE(r.a == 4 || r.b == 4 || r.c == 4);
    used3 = used3 || r.a == 3 || r.b == 3 || r.c == 3;
  }
  EXPECT_TRUE(used3);

  n.minProximity = 0;
  n.setXY({{0, 0}, {10, 0}, {0, 10}, {5, 2}, {5, 2}}); // a repeated point is left out
  for (const TriRec& r : n.tri) EXPECT_FALSE(r.a == 4 || r.b == 4 || r.c == 4);
}

TEST(Tin, RectangleAndGrid) {
  Ttriangles n;
  n.rectangularBounds(0, 0, 100, 50);
  const Txyvalues pts = randomPoints(200, 7, 50);
  n.setXY(pts);
  ASSERT_EQ(n.fxy.size(), 204u);
  EXPECT_EQ(n.fxy[4].x, pts[0].x);
  double area = 0;
  for (const TriRec& r : n.tri) {
    const xyrec &A = n.fxy[r.a], &B = n.fxy[r.b], &C = n.fxy[r.c];
    area += std::abs((B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y)) / 2;
  }
  EXPECT_NEAR(area, 5000, 1e-6);
  expectStandardOrder(n);

  Txyvalues grid;
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) grid.push_back({double(k), double(r)});
  n.LoadGrid(grid, 3, 3);
  ASSERT_EQ(n.count(), 8);
  EXPECT_TRUE(n.isgrid);
  EXPECT_EQ(n.perimeterI.size(), 9u);
  for (int32_t node = 0; node < 9; node++) {
    SCOPED_TRACE(node);
    std::set<int32_t> expect;
    for (int32_t k = 0; k < n.count(); k++) {
      const TriRec& r = n.tri[size_t(k)];
      if (r.a == uint32_t(node) || r.b == uint32_t(node) || r.c == uint32_t(node)) expect.insert(k);
    }
    const TiList got = n.getJunctionTriangles(node);
    EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), expect);
  }
}

TEST(Tin, InvalidateOutsidePolygon) {
  // An L-shaped polygon: triangles across the notch go.
  const Txyvalues ring = {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}, {0, 0}};
  Ttriangles n;
  n.setXY(Txyvalues(ring.begin(), ring.end() - 1));
  const size_t before = n.edge.size();
  n.invalidateEdgesOutside({ring});
  EXPECT_LT(n.edge.size(), before);
  for (size_t i = 0; i < n.edge.size(); i++) {
    double x1, y1, x2, y2;
    n.getEdge(int32_t(i), x1, y1, x2, y2);
    EXPECT_FALSE(x1 + x2 > 10 && y1 + y2 > 10) << "edge across the notch kept";
  }
  for (const TriRec& r : n.tri) {
    double cx = 0, cy = 0;
    n.centroid(int32_t(&r - n.tri.data()), cx, cy);
    EXPECT_TRUE(getLineman().inPolygon(cx, cy, {ring}));
  }
}

TEST(Tin, StoresAndReloadsThroughSettingsFile) {
  Ttriangles n;
  n.setXY(randomPoints(300, 11));
  n.z.clear();
  for (size_t i = 0; i < n.fxy.size(); i++) n.z.push_back(double(i) * 0.25);
  const std::string file = kvtest::freshDir("tin") + "net.ini";
  {
    TZQini ini(file);
    n.SaveToIni(ini, true);
    ASSERT_TRUE(ini.save());
  }
  TZQini ini(file);
  Ttriangles m;
  m.LoadFromIni(ini);
  ASSERT_EQ(m.fxy.size(), n.fxy.size());
  for (size_t i = 0; i < n.fxy.size(); i++) {
    EXPECT_NEAR(m.fxy[i].x, n.fxy[i].x, 0.0005);
    EXPECT_NEAR(m.fxy[i].y, n.fxy[i].y, 0.0005);
    EXPECT_EQ(m.z[i], n.z[i]);
  }
  ASSERT_EQ(m.count(), n.count());
  for (int32_t k = 0; k < n.count(); k++) {
    EXPECT_EQ(m.tri[size_t(k)].a, n.tri[size_t(k)].a);
    EXPECT_EQ(m.tri[size_t(k)].b, n.tri[size_t(k)].b);
    EXPECT_EQ(m.tri[size_t(k)].c, n.tri[size_t(k)].c);
  }
  ASSERT_EQ(m.edge.size(), n.edge.size());
  for (size_t i = 0; i < n.edge.size(); i++) {
    EXPECT_EQ(m.edge[i].a, n.edge[i].a);
    EXPECT_EQ(m.edge[i].b, n.edge[i].b);
    EXPECT_EQ(m.edge[i].flags, 1);
  }
  // Saved again, the text is unchanged.
  TZQini again;
  m.SaveToIni(again, true);
  TZQini first(file);
  EXPECT_EQ(again.asText(), first.asText());

  TStrings list;
  n.SaveToList(list);
  EXPECT_EQ(list.front(), "[nodes]");
  EXPECT_EQ(list.size(), n.fxy.size() + n.tri.size() + n.edge.size() + 6);
  EXPECT_EQ(std::count(list.begin(), list.end(), std::string()), 3);
}

TEST(Tin, BadStoredNetworkReadsSafely) {
  auto ini = TZQini::fromText("[nodes]\n0=1.5,2\n1=x,3.25,7\n2=4\nnokey\n[triangles]\n"
                              "0=0,1,2\n1=0,1,9\n2=-1,0,1\n3=a,b\n[edges]\n0=0,1\n1=3,99\n");
  ASSERT_TRUE(ini);
  Ttriangles n;
  n.LoadFromIni(*ini);
  ASSERT_EQ(n.fxy.size(), 4u);
  EXPECT_EQ(n.fxy[0].x, 1.5);
  EXPECT_EQ(n.fxy[1].x, 0); // unreadable
  EXPECT_EQ(n.fxy[1].y, 3.25);
  EXPECT_EQ(n.z[1], 7);
  EXPECT_EQ(n.fxy[2].y, 0);
  EXPECT_EQ(n.count(), 1); // triangles naming missing nodes are left out
  EXPECT_EQ(n.edge.size(), 1u);
}

// The frame triangle of a build reach times farther out than the plain one
// (the build moves it out until the network covers the points' hull).
std::array<xyrec, 3> frameFor(const Txyvalues& pts, double reach) {
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (const xyrec& p : pts) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  const double w = maxx - minx, h = maxy - miny, size = std::max(w, h);
  const double y1 = miny - (h / 20 + size * (reach - 1));
  const double y2 = maxy + (h * 0.55 + size * (reach - 1) * 2);
  const double x1 = minx - (w * 1.05 + size * (reach - 1) * 2);
  const double x2 = maxx + (w * 1.05 + size * (reach - 1) * 2);
  return {xyrec{x1, y1}, xyrec{(x1 + x2) / 2, y2}, xyrec{x2, y1}};
}

TEST(Tin, FastBuildMatchesFullSearch) {
  // The full search: the frame triangle and each point inserted, in the build's
  // order, with no search structures, testing every circumcircle; the frame the build ended with is
  // the one whose network has as many triangles.
  for (unsigned seed : {3u, 4u}) {
    SCOPED_TRACE(seed);
    const Txyvalues pts = randomPoints(1500, seed);
    Ttriangles fast;
    fast.checkClockwise = false;
    fast.setXY(pts);

    std::vector<Tri> expect;
    for (double reach : {1e6, 1e3, 1e9}) {
      Ttriangles ref;
      ref.fxy = pts;
      const uint32_t n = uint32_t(pts.size());
      for (const xyrec& f : frameFor(pts, reach)) ref.fxy.push_back(f);
      ref.addTri(n, n + 1, n + 2);
      for (const int32_t i : fast.insertionOrder(pts)) ref.addPoint(i);
      expect.clear();
      for (const TriRec& r : ref.tri)
        if (r.a < n && r.b < n && r.c < n) expect.push_back({r.a, r.b, r.c});
      if (expect.size() == fast.tri.size()) break;
    }
    ASSERT_EQ(fast.tri.size(), expect.size());
    for (size_t k = 0; k < expect.size(); k++) {
      const TriRec& r = fast.tri[k];
      ASSERT_EQ((Tri{r.a, r.b, r.c}), expect[k]) << "triangle " << k;
    }
  }
}

// Area of the triangles and of the points' convex hull by GEOS.
void expectCoversHull(const Ttriangles& n, const Txyvalues& pts, const std::string& id) {
  SCOPED_TRACE(id);
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> points;
  for (const xyrec& p : pts) points.push_back(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
  GEOSGeometry* mp =
      GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(), unsigned(points.size()));
  GEOSGeometry* hull = GEOSConvexHull_r(h, mp);
  double hullArea = 0;
  GEOSArea_r(h, hull, &hullArea);
  GEOSGeom_destroy_r(h, hull);
  GEOSGeom_destroy_r(h, mp);
  GEOS_finish_r(h);
  double sum = 0;
  for (const TriRec& r : n.tri) {
    const xyrec &a = pts[r.a], &b = pts[r.b], &c = pts[r.c];
    const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_NE(twice, 0) << r.a << " " << r.b << " " << r.c;
    sum += std::abs(twice) / 2;
  }
  EXPECT_NEAR(sum, hullArea, 1e-9 * hullArea);
}

// The network covers the convex hull of its points: no hull triangle is lost
// with the frame, and small sets always get their triangles.
TEST(Tin, CoversTheConvexHull) {
  struct Case {
    const char* id;
    Txyvalues pts;
  } cases[] = {
      {"hull-1 flat arc under a far point",
       {{0, 0}, {10, 0.2}, {20, 0.3}, {30, 0.2}, {40, 0}, {20, 30}}},
      {"hull-2 thin sliver", {{0, 0}, {100, 1}, {200, 0}, {100, -0.5}}},
      {"hull-3 square with a centre point", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 5}}},
      {"hull-4 on the grid",
       {{650000, 1200000}, {650000.4, 1200000.001}, {650000.8, 1200000}, {650000.4, 1200000.3}}},
  };
  for (const Case& c : cases) {
    Ttriangles n;
    n.setXY(c.pts);
    expectCoversHull(n, c.pts, c.id);
  }
  // Random sets of four and five points.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> at(0, 100);
  for (int r = 0; r < 2000; r++) {
    Txyvalues pts(4 + r % 2);
    for (xyrec& p : pts) p = {at(rng), at(rng)};
    Ttriangles n;
    n.setXY(pts);
    expectCoversHull(n, pts, "random-" + std::to_string(r));
    if (HasFailure()) break;
  }
}

TEST(Tin, DelaunayAgainstGeos) {
  const Txyvalues pts = randomPoints(5000, 2026);
  Ttriangles n;
  struct Tseen final : TprogressReport {
    int calls = 0;
    double last = -1;
    bool ascending = true, whole = true;
    void percent(double p) override {
      calls++;
      ascending = ascending && p >= last;
      whole = whole && p == std::floor(p);
      last = p;
    }
  } seen;
  n.onPercent = &seen;
  n.setXY(pts);
  EXPECT_GT(seen.calls, 50);
  EXPECT_TRUE(seen.ascending);
  EXPECT_TRUE(seen.whole);
  expectStandardOrder(n);
  const std::set<Tri> ours = triangleSet(n);
  ASSERT_EQ(ours.size(), n.tri.size());

  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> points;
  for (const xyrec& p : pts) points.push_back(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
  GEOSGeometry* mp =
      GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(), unsigned(points.size()));
  GEOSGeometry* dt = GEOSDelaunayTriangulation_r(h, mp, 0, 0);
  ASSERT_NE(dt, nullptr);
  std::map<std::pair<double, double>, uint32_t> index;
  for (size_t i = 0; i < pts.size(); i++) index[{pts[i].x, pts[i].y}] = uint32_t(i);
  std::set<Tri> theirs;
  for (int g = 0; g < GEOSGetNumGeometries_r(h, dt); g++) {
    const GEOSGeometry* ring = GEOSGetExteriorRing_r(h, GEOSGetGeometryN_r(h, dt, g));
    const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, ring);
    uint32_t v[3];
    for (unsigned k = 0; k < 3; k++) {
      double x = 0, y = 0;
      GEOSCoordSeq_getXY_r(h, s, k, &x, &y);
      v[k] = index.at({x, y});
    }
    theirs.insert(sorted(v[0], v[1], v[2]));
  }
  GEOSGeom_destroy_r(h, dt);
  GEOSGeom_destroy_r(h, mp);
  GEOS_finish_r(h);

  // Ours are Delaunay triangles of the points with the frame triangle's
  // corners added, less those using a corner: exactly GEOS's triangles whose
  // circumcircle holds no corner (a small margin leaves out near ties).
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (const xyrec& p : pts) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  const double y1 = miny - (maxy - miny) / 20, y2 = maxy + (maxy - miny) * 0.55;
  const double x1 = minx - (maxx - minx) * 1.05, x2 = maxx + (maxx - minx) * 1.05;
  const xyrec frame[3] = {{x1, y1}, {(x1 + x2) / 2, y2}, {x2, y1}};
  // Ours that GEOS lacks lie at the hull, which GEOS's own frame leaves bent:
  // each is still Delaunay, its circumcircle free of points.
  for (const Tri& t : ours) {
    if (theirs.count(t)) continue;
    Ttriangle c;
    c.xa = pts[t[0]].x;
    c.ya = pts[t[0]].y;
    c.xb = pts[t[1]].x;
    c.yb = pts[t[1]].y;
    c.xc = pts[t[2]].x;
    c.yc = pts[t[2]].y;
    c.findcircumcircle();
    for (const xyrec& p : pts)
      EXPECT_GE(std::hypot(p.x - c.Cx, p.y - c.Cy), c.Cradius * (1 - 1e-9))
          << t[0] << " " << t[1] << " " << t[2];
  }
  expectCoversHull(n, pts, "5000 points");
  int missing = 0;
  for (const Tri& t : theirs) {
    Ttriangle c;
    c.xa = pts[t[0]].x;
    c.ya = pts[t[0]].y;
    c.xb = pts[t[1]].x;
    c.yb = pts[t[1]].y;
    c.xc = pts[t[2]].x;
    c.yc = pts[t[2]].y;
    c.findcircumcircle();
    double nearest = 1e300;
    for (const xyrec& f : frame) nearest = std::min(nearest, std::hypot(f.x - c.Cx, f.y - c.Cy));
    if (ours.count(t)) continue;
    missing++;
    EXPECT_LT(nearest, c.Cradius * (1 + 1e-9)) << t[0] << " " << t[1] << " " << t[2];
  }
  EXPECT_LT(missing, int(theirs.size() / 50));
  // The boundary is closed and clockwise and runs through the network's outer edges.
  ASSERT_GT(n.perimeter.size(), 3u);
  EXPECT_EQ(n.perimeterI.front(), n.perimeterI.back());
  EXPECT_GT(getLineman().area(n.perimeter), 0);
  size_t outer = 0;
  for (size_t i = 0; i < n.edge.size(); i++) outer += n.EdgeOfGroup(int32_t(i));
  EXPECT_EQ(n.perimeterI.size() - 1, outer);

  // Saved to a settings file and read back, the network is unchanged.
  const std::string file = kvtest::freshDir("tin5000") + "net.ini";
  {
    TZQini ini(file);
    n.SaveToIni(ini);
    ASSERT_TRUE(ini.save());
  }
  TZQini ini(file);
  Ttriangles m;
  m.LoadFromIni(ini);
  ASSERT_EQ(m.count(), n.count());
  for (int32_t k = 0; k < n.count(); k++)
    ASSERT_EQ(sorted(m.tri[size_t(k)].a, m.tri[size_t(k)].b, m.tri[size_t(k)].c),
              sorted(n.tri[size_t(k)].a, n.tri[size_t(k)].b, n.tri[size_t(k)].c));
  ASSERT_EQ(m.edge.size(), n.edge.size());
}
