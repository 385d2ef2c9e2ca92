// Triangulated terrain: heights, the context ring, slopes per triangle, the
// ".ZQtri" file read back (and refused when it names missing nodes), and the
// network's contours (straight on a plane, none on a level network, the
// half-open rule at a vertex on the level).
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "raster/r_planeMin.h"
#include "terrain/r_3d_tin.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Txyzvalues tinThree() {
  return {{0, 0, 0}, {10, 0, 10}, {0, 10, 20}};
}

// Points of a jittered lattice over 0..1000 with heights from f.
template <class F> Txyzvalues tinSampled(F f, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-20, 20);
  Txyzvalues p;
  for (int r = 0; r <= 20; r++)
    for (int c = 0; c <= 20; c++) {
      const double x = c * 50 + (c % 20 ? j(rng) : 0), y = r * 50 + (r % 20 ? j(rng) : 0);
      p.push_back({x, y, f(x, y)});
    }
  return p;
}

} // namespace

TEST(Tin3d, HeightsContextRingAndSlopes) {
  TTriangles3d t;
  t.setXYZ(tinThree());
  ASSERT_EQ(t.getcount(), 1);
  double z = -1;
  EXPECT_NEAR(t.getZ(2, 2), 6, 1e-12);
  EXPECT_FALSE(t.getZ(20.0, 20.0, z));
  EXPECT_EQ(t.getZ(-1, 2, 2), 0);
  double s = 0, b = 0;
  EXPECT_FALSE(t.getSlopeBearing(1, s, b));

  TTriangles3d c;
  c.withContext = true;
  c.setXYZ(tinThree());
  ASSERT_EQ(c.fxy.size(), 11u);
  EXPECT_EQ(c.datacnt, 3);
  EXPECT_EQ(c.fxy[3].x, -10);
  EXPECT_EQ(c.fxy[3].y, -10);
  EXPECT_EQ(c.fxy[7].x, 20);
  EXPECT_EQ(c.fxy[7].y, 20);
  EXPECT_EQ(c.z[10], 10) << "the context height is the mid height";
  EXPECT_EQ(c.minx, 0);
  EXPECT_EQ(c.maxx, 10) << "the extent is the data's";
  ASSERT_TRUE(c.getZ(15.0, 15.0, z));
  EXPECT_GT(z, 10 - 1e-9);
  EXPECT_LT(z, 20);
  int data = 0;
  for (int32_t i = 0; i < c.getcount(); i++) data += c.isDataTriangle(i);
  EXPECT_EQ(data, 1);

  TTriangles3d d;
  d.withContext = true;
  d.defaultZ = 0;
  d.setXYZ(tinThree());
  for (size_t i = 3; i < d.z.size(); i++) EXPECT_EQ(d.z[i], 0);

  // Slopes per triangle: the query on another triangle does not leak into
  // the slope asked of triangle 0.
  ASSERT_GE(c.getcount(), 2);
  double s1 = 0, b1 = 0, s0 = 0, b0 = 0;
  ASSERT_TRUE(c.getSlopeBearing(1, s1, b1));
  const int32_t t0 = c.InTriangle(2, 2);
  ASSERT_GE(t0, 0);
  c.getZ(2, 2);
  c.getZ(t0, 2, 2, s0, b0);
  TplaneLite ref;
  const TriRec r = c.gettri(t0);
  ref.init(c.fxy[r.a].x, c.fxy[r.a].y, c.z[r.a], c.fxy[r.b].x, c.fxy[r.b].y, c.z[r.b], c.fxy[r.c].x,
           c.fxy[r.c].y, c.z[r.c]);
  EXPECT_NEAR(s0, ref.TplaneMin::slope(), 1e-12);
  EXPECT_NEAR(b0, ref.TplaneMin::bearing(), 1e-12);
  // The plane z = x + 2y has slope atan(sqrt(5)).
  EXPECT_NEAR(s0, std::atan(std::sqrt(5.0)), 1e-12);
}

TEST(Tin3d, SavedNetworkReadsBackAndContoursAlike) {
  const auto f = [](double x, double y) { return 0.1 * x + 0.05 * y + 12.3456; };
  TTriangles3d t;
  t.setXYZ(tinSampled(f, 3));
  const std::string file = kvtest::freshDir("tin") + "net.ZQtri";
  ASSERT_TRUE(t.savetofile(file)) << t.err();

  TTriangles3d back;
  ASSERT_TRUE(back.setname(file)) << back.err();
  EXPECT_EQ(back.filename(), file);
  ASSERT_EQ(back.fxy.size(), t.fxy.size());
  for (size_t i = 0; i < t.fxy.size(); i++) {
    EXPECT_NEAR(back.fxy[i].x, t.fxy[i].x, 5e-4);
    EXPECT_NEAR(back.z[i], t.z[i], 5e-4);
  }
  ASSERT_EQ(back.getcount(), t.getcount());
  for (int32_t i = 0; i < t.getcount(); i++) {
    EXPECT_EQ(back.gettri(i).a, t.gettri(i).a);
    EXPECT_EQ(back.gettri(i).c, t.gettri(i).c);
  }
  ASSERT_EQ(back.edge.size(), t.edge.size());
  EXPECT_EQ(back.edge.back().b, t.edge.back().b);
  // Every node is data and the range is the nodes': the loaded network contours.
  EXPECT_EQ(back.datacnt, int32_t(t.fxy.size()));
  EXPECT_NEAR(back.minz, t.minz, 5e-4);
  TpolyXyValues a, b;
  ASSERT_TRUE(t.GetContour(60, a));
  ASSERT_TRUE(back.GetContour(60, b));
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a[0].size(), b[0].size());

  // A missing file changes nothing.
  EXPECT_TRUE(back.setname(file + ".none"));
  EXPECT_EQ(back.filename(), file);
}

TEST(Tin3d, HostileSettingsFilesAreRefused) {
  const std::string nodes = "[nodes]\n0=0,0,1\n1=10,0,2\n2=0,10,3\n";
  struct Case {
    const char* id;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"triangle-past-nodes", nodes + "[triangles]\n0=0,1,3\n",
       "[triangles] line 1: names node 3, the file has 3 nodes"},
      {"triangle-negative", nodes + "[triangles]\n0=0,-1,2\n", "names node -1"},
      {"triangle-text", nodes + "[triangles]\n0=0,a,2\n", "is not a list of node numbers"},
      {"edge-past-nodes", nodes + "[edges]\n0=0,1\n1=2,7\n", "[edges] line 2: names node 7"},
      {"node-nan", "[nodes]\n0=0,nan,1\n", "[nodes] line 1: \"0,nan,1\" is not a finite"},
      {"node-inf-height", "[nodes]\n0=0,0,inf\n", "is not a finite"},
      {"node-short", "[nodes]\n0=5\n", "is not a finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TTriangles3d t;
    t.setXYZ(tinThree());
    EXPECT_FALSE(t.loadText(c.text, "x.ZQtri"));
    EXPECT_NE(t.err().find(c.error), std::string::npos) << t.err();
    EXPECT_EQ(t.getcount(), 1) << "a refused file leaves the network";
    EXPECT_EQ(t.fxy.size(), 3u);
  }
}

TEST(Tin3d, ContoursOfNetworks) {
  // Sampled from the plane z = x / 10: every contour is the straight line x = 10 z.
  TTriangles3d t;
  t.setXYZ(tinSampled([](double x, double) { return x / 10; }, 5));
  for (double level : {12.5, 50.0, 77.7}) {
    SCOPED_TRACE(level);
    TpolyXyValues lines;
    ASSERT_TRUE(t.GetContour(level, lines));
    ASSERT_EQ(lines.size(), 1u);
    double ylo = 1e9, yhi = -1e9;
    for (const xyrec& p : lines[0]) {
      EXPECT_NEAR(p.x, level * 10, 1e-9);
      ylo = std::min(ylo, p.y);
      yhi = std::max(yhi, p.y);
    }
    EXPECT_NEAR(ylo, 0, 1e-9);
    EXPECT_NEAR(yhi, 1000, 1e-9);
  }
  TpolyXyValues keep{{{1, 2}}};
  EXPECT_FALSE(t.GetContour(100.5, keep)) << "above the network";
  EXPECT_EQ(keep.size(), 1u);

  TTriangles3d level;
  level.setXYZ(tinSampled([](double, double) { return 7.0; }, 6));
  EXPECT_FALSE(level.GetContour(7, keep));

  // A vertex on the level: the half-open rule takes it once per edge rising
  // from it. A single triangle whose lowest vertex is on the level gives
  // that vertex twice; the level at its top vertex gives nothing.
  TTriangles3d one;
  one.setXYZ({{0, 0, 5}, {10, 0, 8}, {0, 10, 9}});
  TpolyXyValues l1;
  ASSERT_TRUE(one.GetContour(5, l1));
  ASSERT_EQ(l1.size(), 1u);
  ASSERT_EQ(l1[0].size(), 2u);
  EXPECT_EQ(l1[0][0], (xyrec{0, 0}));
  EXPECT_EQ(l1[0][1], (xyrec{0, 0}));
  EXPECT_FALSE(one.GetContour(9, l1));
  // A level through the middle vertex: one segment, from it to the long edge.
  ASSERT_TRUE(one.GetContour(8, l1));
  ASSERT_EQ(l1[0].size(), 2u);
}
