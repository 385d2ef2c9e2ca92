// The incremental triangulation: the triangles against qdelaunay on random
// points, the small cases (four points in every order, repeats, a point on an
// edge, a point beyond the frame), planes and level networks, and the text
// file read back, by assimp, and heights against gdal_grid's linear interpolation.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "raster/r_planeMin.h"
#include "terrain/r_tri.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using Tri3 = std::array<uint32_t, 3>;

Tri3 sortedTri(Tri3 t) {
  std::sort(t.begin(), t.end());
  return t;
}

std::set<Tri3> triSet(const std::vector<Tri3>& v) {
  std::set<Tri3> s;
  for (const Tri3& t : v) s.insert(sortedTri(t));
  return s;
}

Txyzvalues triRandom(size_t n, uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  Txyzvalues p;
  for (size_t i = 0; i < n; i++) p.push_back({400000 + u(rng), 100000 + u(rng), u(rng) / 10});
  return p;
}

std::set<Tri3> qdelaunaySet(const Txyzvalues& p) {
  std::ostringstream in;
  in.precision(17);
  in << "2\n" << p.size() << "\n";
  for (const xyzrec& q : p) in << q.x << " " << q.y << "\n";
  const kvtest::ToolResult r = kvtest::runTool({"qdelaunay", "Qt", "i"}, in.str());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::istringstream out(r.out);
  size_t n = 0;
  out >> n;
  std::set<Tri3> s;
  for (size_t i = 0; i < n; i++) {
    Tri3 t;
    out >> t[0] >> t[1] >> t[2];
    s.insert(sortedTri(t));
  }
  return s;
}

bool allClockwise(const Ttri& t) {
  for (int32_t i = 0; i < t.count(); i++)
    if (!(t.area(i) < 0)) return false;
  return true;
}

} // namespace

TEST(Tri, RandomPointsGiveQdelaunaysTriangles) {
  KV_NEED_TOOL("qdelaunay");
  const Txyzvalues pts = triRandom(2000, 84);
  Ttri t;
  t.setXYZ(pts);
  ASSERT_FALSE(t.abort) << t.err();
  ASSERT_EQ(t.xyz().size(), pts.size() + 3);
  EXPECT_TRUE(allClockwise(t));
  const std::set<Tri3> ours = triSet(t.realTriangles());
  const std::set<Tri3> theirs = qdelaunaySet(pts);
  EXPECT_EQ(ours.size(), theirs.size());
  EXPECT_TRUE(ours == theirs);
  EXPECT_DOUBLE_EQ(t.minx, std::min_element(pts.begin(), pts.end(), [](auto& a, auto& b) {
                             return a.x < b.x;
                           })->x);
}

TEST(Tri, FourPointsInEveryOrderShareTheShortDiagonal) {
  const xyzrec four[4] = {{0, 0, 0}, {4, -1, 0}, {8, 0, 0}, {4, 1, 0}};
  int order[4] = {0, 1, 2, 3};
  int orders = 0;
  do {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]) +
                 std::to_string(order[3]));
    Txyzvalues p;
    for (int i : order) p.push_back(four[i]);
    Ttri t;
    t.setXYZ(p);
    std::vector<Tri3> real = t.realTriangles();
    ASSERT_EQ(real.size(), 2u);
    // Both triangles hold (4, -1) and (4, 1).
    for (const Tri3& r : real) {
      int hits = 0;
      for (uint32_t v : r) {
        const xyzrec& q = p[v];
        if (q.x == 4 && std::fabs(q.y) == 1) hits++;
      }
      EXPECT_EQ(hits, 2);
    }
    orders++;
  } while (std::next_permutation(order, order + 4));
  EXPECT_EQ(orders, 24);
}

TEST(Tri, RepeatsEdgePointsAndPointsBeyondTheFrame) {
  struct Case {
    const char* id;
    double snap;
    Txyzvalues pts;
    size_t points; // real points kept
    size_t real;   // real triangles
  };
  const Case cases[] = {
      {"repeat-exact", 0, {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0, 0, 9}}, 3, 1},
      {"repeat-near-kept", 0, {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0.001, 0, 9}}, 4, 2},
      {"repeat-within-snap", 0.01, {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0.01, -0.01, 9}}, 3, 1},
      // (5, 0) lies on the edge (0,0)-(10,0); its degenerate triangle is flipped away.
      {"on-edge", 0, {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, 0, 0}}, 4, 2},
      // Below the frame's south edge: not inserted, the list keeps its length.
      {"beyond-frame", 0, {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {0, -6e8, 0}}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Ttri t;
    t.snap = c.snap;
    t.setXYZ(c.pts);
    EXPECT_FALSE(t.abort);
    EXPECT_EQ(t.xyz().size() - 3, c.points);
    EXPECT_EQ(t.realTriangles().size(), c.real);
    EXPECT_TRUE(allClockwise(t));
  }
}

TEST(Tri, PlanesHeightsAndLevelNetworks) {
  Ttri t;
  // Heights from the plane z = 2x + 3y + 5: every triangle answers it exactly.
  Txyzvalues p;
  for (const xyzrec& q : triRandom(300, 7)) p.push_back({q.x, q.y, 2 * q.x + 3 * q.y + 5});
  t.setXYZ(p);
  const double x = 400500, y = 100500;
  const int32_t i = t.InOrOnTriangle(x, y);
  ASSERT_GE(i, 0);
  ASSERT_TRUE(t.isValid(i));
  EXPECT_NEAR(t.height(x, y), 2 * x + 3 * y + 5, 1e-6);
  EXPECT_NEAR(t.height(i, x, y), 2 * x + 3 * y + 5, 1e-6);
  // Slope atan(sqrt(13)) in degrees; rising towards bearing atan2(2, 3).
  EXPECT_NEAR(t.slope(x, y), std::atan(std::sqrt(13.0)) * 180 / M_PI, 1e-6);
  EXPECT_NEAR(t.direction(x, y), std::atan2(2.0, 3.0) * 180 / M_PI, 1e-6);
  // The plane is loaded once for the same index: a changed plane stays.
  t.height(i, x, y);
  t.plane->init(0, 0, 1, -7);
  EXPECT_EQ(t.last, i);
  EXPECT_DOUBLE_EQ(t.height(i, x, y), 7);

  // One common height: every real triangle is level and answers that height.
  Txyzvalues flat = triRandom(200, 9);
  for (xyzrec& q : flat) q.z = 42.5;
  t.setXYZ(flat);
  int32_t level = 0;
  for (int32_t k = 0; k < t.count(); k++)
    if (t.isValid(k)) {
      const TTriRec& r = t.tri.item(k);
      EXPECT_EQ(r.da, 0);
      EXPECT_EQ(r.db, 0);
      EXPECT_DOUBLE_EQ(t.height(k, (t.xyz()[r.a].x + t.xyz()[r.b].x) / 2, t.xyz()[r.a].y), 42.5);
      level++;
    }
  EXPECT_GT(level, 300);
  EXPECT_DOUBLE_EQ(t.height(400500, 100500), 42.5);
}

TEST(Tri, TextFileRoundTripsAndOpensInAssimp) {
  const Txyzvalues pts = triRandom(500, 11);
  Ttri t;
  t.setXYZ(pts);
  const std::string dir = kvtest::freshDir("tri");
  const std::string file = dir + "net.obj";
  ASSERT_TRUE(t.savetofile(file)) << t.err();
  const std::string text = kvtest::readFile(file);
  EXPECT_EQ(text.rfind("# coordinates in metres\r\nv ", 0), 0u);
  EXPECT_EQ(text.find("1073741823"), std::string::npos) << "no frame point is written";

  Ttri back;
  ASSERT_TRUE(back.loadfromfile(file)) << back.err();
  EXPECT_FALSE(back.primed);
  ASSERT_EQ(back.xyz().size(), pts.size());
  for (size_t i = 0; i < pts.size(); i++) {
    EXPECT_NEAR(back.xyz()[i].x, pts[i].x, 5e-7);
    EXPECT_NEAR(back.xyz()[i].z, pts[i].z, 5e-7);
  }
  EXPECT_TRUE(triSet(back.realTriangles()) == triSet(t.realTriangles()));

  if (!kvtest::haveTool("assimp")) GTEST_SKIP() << "assimp is not installed";
  const kvtest::ToolResult r = kvtest::runTool({"assimp", "info", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto count = [&](const std::string& key) {
    const size_t at = r.out.find("\n" + key + ":");
    return at == std::string::npos ? -1L : std::stol(r.out.substr(r.out.find(':', at) + 1));
  };
  EXPECT_EQ(count("Faces"), long(t.realTriangles().size()));
  // The importer keeps one vertex per face corner or per point, as it chooses.
  const long v = count("Vertices");
  EXPECT_TRUE(v == long(pts.size()) || v == 3 * long(t.realTriangles().size())) << v;
}

TEST(Tri, HostileTextFilesAreRefused) {
  struct Case {
    const char* id;
    const char* text;
    const char* error; // part of the message
  };
  const Case cases[] = {
      {"face-past-points", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
       "line 4: a face names point 4, the file has 3 points"},
      {"face-zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "line 4: a face names point \"0\""},
      {"face-short", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "line 4: a face names point \"\""},
      {"nan", "v 0 nan 0\n", "line 1: a number that is not finite"},
      {"inf", "v 0 0 inf\n", "line 1: a number that is not finite"},
      {"overflow", "v 1e999 0 0\n", "line 1: a number that is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Ttri t;
    t.setXYZ(triRandom(5, 1));
    const size_t before = t.xyz().size();
    EXPECT_FALSE(t.loadfromtext(c.text, "x.obj"));
    EXPECT_NE(t.err().find(c.error), std::string::npos) << t.err();
    EXPECT_EQ(t.xyz().size(), before) << "a refused file leaves the network";
  }
  // Text that is not a number reads as 0; other lines are skipped.
  Ttri t;
  ASSERT_TRUE(t.loadfromtext("# x\nv a 1 2\nvt 1 1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "ok.obj"));
  EXPECT_EQ(t.xyz()[0].x, 0);
  EXPECT_EQ(t.count(), 1);
}

TEST(Tri, HeightsAgreeWithGdalGridLinear) {
  KV_NEED_TOOL("gdal_grid");
  KV_NEED_TOOL("gdal_translate");
  const Txyzvalues pts = triRandom(400, 21);
  const std::string dir = kvtest::freshDir("trigrid");
  std::ostringstream csv;
  csv.precision(17);
  csv << "x,y,z\n";
  for (const xyzrec& q : pts) csv << q.x << "," << q.y << "," << q.z << "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "pts.csv", csv.str()));
  ASSERT_TRUE(kvtest::writeFile(
      dir + "pts.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"pts\"><SrcDataSource>" + dir +
                           "pts.csv</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                           "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                           "</OGRVRTLayer></OGRVRTDataSource>"));
  // 40 x 40 cells of 25 m over the points' square; the nodes are the cell centres.
  const kvtest::ToolResult g = kvtest::runTool({"gdal_grid",  "-q",
                                                "-a",         "linear:radius=0:nodata=-9999",
                                                "-zfield",    "z",
                                                "-l",         "pts",
                                                "-txe",       "400000",
                                                "401000",     "-tye",
                                                "100000",     "101000",
                                                "-outsize",   "40",
                                                "40",         "-ot",
                                                "Float64",    "-of",
                                                "GTiff",      dir + "pts.vrt",
                                                dir + "g.tif"});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  const kvtest::ToolResult x =
      kvtest::runTool({"gdal_translate", "-q", "-of", "XYZ", dir + "g.tif", "/vsistdout/"});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  Ttri t;
  t.setXYZ(pts);
  if (kvtest::haveTool("qdelaunay")) {
    EXPECT_TRUE(triSet(t.realTriangles()) == qdelaunaySet(pts));
  }
  std::istringstream in(x.out);
  double gx, gy, gz;
  int compared = 0, outside = 0;
  while (in >> gx >> gy >> gz) {
    if (gz == -9999) continue; // outside the hull
    const int32_t i = t.InOrOnTriangle(gx, gy);
    if (!t.isValid(i)) outside++;
    if (!t.isValid(i)) continue;
    // gdal_grid's linear heights come out rounded to 32-bit floats, whatever
    // the output type: ours, rounded alike, must be the same float.
    EXPECT_NEAR(t.height(i, gx, gy), gz, 1e-9 + std::fabs(gz) * 6e-8) << gx << " " << gy;
    EXPECT_EQ(float(t.height(i, gx, gy)), float(gz)) << gx << " " << gy;
    compared++;
  }
  EXPECT_GT(compared, 1200);
  EXPECT_EQ(outside, 0) << "nodes gdal_grid finds inside the hull lie outside ours";
}

// Deleting a point rebuilds the network from the points left: a middle
// point and the last one, each leaving qdelaunay's triangles of the rest.
TEST(Tri, DeletingAPointLeavesTheTrianglesOfTheRest) {
  KV_NEED_TOOL("qdelaunay");
  Txyzvalues pts = triRandom(80, 7);
  Ttri t;
  t.setXYZ(pts);
  ASSERT_FALSE(t.abort) << t.err();
  for (int round = 0; round < 2; round++) {
    const size_t gone = round == 0 ? 31 : pts.size() - 1;
    t.deletePoint(int32_t(gone + 3)); // after the frame's three
    pts.erase(pts.begin() + std::ptrdiff_t(gone));
    ASSERT_FALSE(t.abort) << t.err();
    ASSERT_EQ(t.xyz().size(), pts.size() + 3);
    EXPECT_TRUE(allClockwise(t));
    EXPECT_TRUE(triSet(t.realTriangles()) == qdelaunaySet(pts)) << "after deleting " << gone;
  }
}

// A network made from given triangles: corners shared by exact position
// (the first height kept), frame triangles outside the bounds, the corners
// in the order given, and heights from each triangle's own plane.
TEST(Tri, TrianglesGivenMakeTheNetworkAsGiven) {
  const double F = 1e9; // beyond a third of the frame: a frame triangle
  const std::vector<Txyzvalues> given = {
      {{0, 0, 10}, {0, 10, 20}, {10, 0, 30}},
      {{10, 0, 99}, {0, 10, 20}, {10, 10, 40}}, // (10, 0) again: keeps 30
      {{-F, 0, 0}, {0, 10, 20}, {0, 0, 10}},
  };
  Ttri t;
  t.InitFromTriangles(given);
  ASSERT_EQ(t.count(), 3);
  ASSERT_EQ(t.xyz().size(), 5u); // four real corners and the frame's one
  EXPECT_EQ(t.xyz()[2].z, 30);
  EXPECT_EQ(t.tri.item(1).a, 2u);
  EXPECT_EQ(t.tri.item(1).b, 1u);
  EXPECT_EQ(t.tri.item(1).c, 3u);
  EXPECT_EQ(t.minx, 0);
  EXPECT_EQ(t.maxx, 10);
  EXPECT_EQ(t.maxy, 10);
  EXPECT_EQ(t.minz, 10);
  EXPECT_NEAR(t.height(0, 2, 2), 10 + 2 * 2 + 1 * 2, 1e-9); // z = 10 + 2x + y
  EXPECT_NEAR(t.height(1, 10, 10), 40, 1e-9);
}

// A triangle is on the network's edge exactly when it has an edge on the
// convex hull of the points, as qconvex gives the hull.
TEST(Tri, EdgeTrianglesAreThoseOnTheHull) {
  KV_NEED_TOOL("qdelaunay");
  KV_NEED_TOOL("qconvex");
  const Txyzvalues pts = triRandom(120, 11);
  std::vector<Tri3> tris;
  for (const Tri3& s : qdelaunaySet(pts)) tris.push_back(s);
  TcList idx;
  for (const Tri3& s : tris) idx.insert(idx.end(), s.begin(), s.end());
  Ttri t;
  ASSERT_TRUE(t.InitFromVertices(pts, idx));
  std::ostringstream in;
  in.precision(17);
  in << "2\n" << pts.size() << "\n";
  for (const xyzrec& q : pts) in << q.x << " " << q.y << "\n";
  // Fx: the hull's vertices, in order around it.
  const kvtest::ToolResult r = kvtest::runTool({"qconvex", "Fx"}, in.str());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream out(r.out);
  size_t n = 0;
  out >> n;
  std::vector<uint32_t> hull(n);
  for (uint32_t& h : hull) out >> h;
  std::set<std::pair<uint32_t, uint32_t>> hullEdges;
  for (size_t i = 0; i < n; i++) {
    const uint32_t a = hull[i], b = hull[(i + 1) % n];
    hullEdges.insert({std::min(a, b), std::max(a, b)});
  }
  int edges = 0;
  for (int32_t i = 0; i < t.count(); i++) {
    const TTriRec& rec = t.tri.item(i);
    const uint32_t c[3] = {rec.a, rec.b, rec.c};
    bool onHull = false;
    for (int k = 0; k < 3; k++)
      onHull |=
          hullEdges.count({std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3])}) > 0;
    EXPECT_EQ(t.tri.isEdge(i), onHull) << "triangle " << i;
    edges += onHull;
  }
  EXPECT_GE(edges, int(n) - 2);
}

// Smoothing: a plane's network slopes alike with and without it, at its rim
// too (the frame's long triangles are left out of the corner normals); at
// the top of a square pyramid the four faces' normals average to level
// ground, while without smoothing the top has a face's slope; heights never
// smooth.
TEST(Tri, SmoothingAveragesTheCornerNormals) {
  Ttri flat;
  flat.setXYZ({{0, 0, 5}, {100, 0, 25}, {0, 100, 45}, {100, 100, 65}, {40, 70, 41}});
  const double before = flat.slope(30, 40);
  flat.useSmoothing = true;
  flat.fxyzNormals.clear();
  EXPECT_NEAR(flat.slope(30, 40), before, 1e-9);
  EXPECT_NEAR(flat.slope(99, 1), flat.slope(1, 99), 1e-9);

  const double cx = 400000.5, cy = 200000.25; // national grid, off whole metres
  const Txyzvalues pyramid = {{cx - 50, cy - 50, 0},
                              {cx + 50, cy - 50, 0},
                              {cx + 50, cy + 50, 0},
                              {cx - 50, cy + 50, 0},
                              {cx, cy, 50}};
  Ttri t;
  t.setXYZ(pyramid);
  ASSERT_FALSE(t.abort) << t.err();
  const double face = t.slope(cx + 10, cy + 1);
  EXPECT_NEAR(face, 45, 1e-6);
  EXPECT_NEAR(t.slope(cx, cy), 45, 1e-6);
  t.useSmoothing = true;
  t.refreshNormals();
  EXPECT_NEAR(t.slope(cx, cy), 0, 1e-6);
  EXPECT_LT(t.slope(cx + 10, cy + 1), face);
  EXPECT_NEAR(t.height(cx + 10, cy + 1), 40, 1e-6);
}
