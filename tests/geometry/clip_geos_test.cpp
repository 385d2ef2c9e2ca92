// GEOS as judge of the clipper on random star-shaped polygons with holes:
// clipped areas against GEOSIntersection, validity of every output polygon,
// and cut line pieces re-joining to the original line.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <random>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

constexpr int rounds = 2000;
constexpr double relTol = 1e-9;

using kvgeos::Geos;

// A simple star-shaped ring around (cx, cy) with n >= 8 vertices, one in each
// of n equal sectors, closed, clockwise (y up) when clockwise is set. Every
// point within rmin * cos(pi / 4) of the centre lies inside it.
Txyvalues starRingGeos(std::mt19937_64& rng, double cx, double cy, int n, double rmin, double rmax,
                       bool clockwise) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(rmin, rmax);
  Txyvalues ring;
  for (int k = 0; k < n; k++) {
    const double t = (k + jitter(rng)) * 2 * std::numbers::pi / n;
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  if (clockwise) std::reverse(ring.begin(), ring.end());
  ring.push_back(ring.front());
  return ring;
}

// A star polygon, with a hole around its centre half of the time.
TpolyXyValues starPolygon(std::mt19937_64& rng, double cx, double cy, int n) {
  TpolyXyValues p{starRingGeos(rng, cx, cy, n, 40, 100, true)};
  if (rng() & 1) p.push_back(starRingGeos(rng, cx, cy, n / 2 + 8, 10, 25, false));
  return p;
}

void checkClip(Geos& g, Tclipper& c, int32_t code, const TpolyXyValues& obj,
               const TpolyXyValues& clip, int round) {
  const double want = g.intersectionArea(obj, clip);
  double got = 0;
  switch (code) {
  case 1:
  case 3:
    for (const TpolyXyValues& p : c.results) {
      got += getLineman().area(p);
      ASSERT_TRUE(g.valid(p)) << "round " << round;
    }
    break;
  case 4:
    got = getLineman().area(obj);
    break;
  default:
    break;
  }
  EXPECT_NEAR(got, want, relTol * std::max(want, 1.0)) << "round " << round << " code " << code;
}

TEST(ClipGeos, BoxAreasMatchIntersection) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> pos(-120, 120), size(5, 150);
  for (int i = 0; i < rounds; i++) {
    const TpolyXyValues obj = starPolygon(rng, 0, 0, 8 + static_cast<int>(rng() % 40));
    const double x1 = pos(rng), y1 = pos(rng), x2 = x1 + size(rng), y2 = y1 + size(rng);
    const Txyvalues box{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    const int32_t code = c.clipToBox(x1, y1, x2, y2, obj, Tclipper::ob_polyGon);
    checkClip(g, c, code, obj, {box}, i);
    if (HasFatalFailure()) return;
  }
}

// Rings of few vertices: long edges cross the box with both ends outside and
// pass its corners. Each ring is clipped as given, turned the other way and
// left open; the answer is the same polygon's.
TEST(ClipGeos, BoxAreasOfSparseRingsInAnyFormMatchIntersection) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(14);
  std::uniform_real_distribution<double> pos(-110, 110), size(1, 120);
  for (int i = 0; i < rounds; i++) {
    TpolyXyValues obj{starRingGeos(rng, 0, 0, 6 + static_cast<int>(rng() % 7), 40, 100, true)};
    if (rng() & 1)
      obj.push_back(starRingGeos(rng, 0, 0, 4 + static_cast<int>(rng() % 5), 5, 20, false));
    const double x1 = pos(rng), y1 = pos(rng), x2 = x1 + size(rng), y2 = y1 + size(rng);
    const Txyvalues box{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    TpolyXyValues given = obj;
    if (i % 3 == 1)
      for (Txyvalues& r : given) std::reverse(r.begin(), r.end());
    if (i % 3 == 2)
      for (Txyvalues& r : given) r.pop_back();
    const int32_t code = c.clipToBox(x1, y1, x2, y2, given, Tclipper::ob_polyGon);
    checkClip(g, c, code, obj, {box}, i);
    if (HasFatalFailure()) return;
  }
}

// A comb whose teeth the box cuts into separate pieces: each hole belongs to
// the piece of its own tooth, and a hole across the box's edge notches it.
TEST(ClipGeos, BoxPiecesKeepTheirOwnHoles) {
  Geos g;
  Tclipper c;
  auto rect = [](double x1, double y1, double x2, double y2, bool hole) {
    Txyvalues r{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    if (hole) std::reverse(r.begin(), r.end());
    return r;
  };
  const TpolyXyValues comb{{{0, 0},
                            {0, 40},
                            {10, 40},
                            {10, 10},
                            {20, 10},
                            {20, 40},
                            {30, 40},
                            {30, 10},
                            {40, 10},
                            {40, 40},
                            {50, 40},
                            {50, 0},
                            {0, 0}},
                           rect(43, 18, 47, 36, true), // across the box's top edge
                           rect(3, 25, 7, 30, true),
                           rect(23, 25, 27, 30, true)};
  for (const double o : {0.0, 1.0}) {
    SCOPED_TRACE(o != 0 ? "on the grid" : "at the origin");
    const double ox = 650000 * o, oy = 1200000 * o;
    TpolyXyValues obj = comb;
    for (Txyvalues& r : obj)
      for (xyrec& p : r) p.x += ox, p.y += oy;
    ASSERT_EQ(c.clipToBox(ox - 5, oy + 15, ox + 55, oy + 35, obj, Tclipper::ob_polyGon), 3);
    ASSERT_EQ(c.results.size(), 3u);
    double area = 0;
    size_t holes = 0;
    for (const TpolyXyValues& p : c.results) {
      EXPECT_LE(p.size(), 2u); // a hole in its own tooth's piece
      holes += p.size() - 1;
      EXPECT_TRUE(g.valid(p));
      area += getLineman().area(p);
    }
    EXPECT_EQ(holes, 2u);
    EXPECT_NEAR(area, 3 * 200 - 20 - 20 - 4 * 17, 1e-6);
  }
}

TEST(ClipGeos, PolygonAreasMatchIntersection) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> pos(-120, 120);
  for (int i = 0; i < rounds; i++) {
    const TpolyXyValues obj = starPolygon(rng, 0, 0, 8 + static_cast<int>(rng() % 40));
    const TpolyXyValues clip =
        starPolygon(rng, pos(rng), pos(rng), 8 + static_cast<int>(rng() % 30));
    const int32_t code = c.clipToPolygon(clip, obj, Tclipper::ob_polyGon);
    checkClip(g, c, code, obj, clip, i);
    if (HasFatalFailure()) return;
  }
}

TEST(ClipGeos, CutLinePiecesRejoinToTheLine) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> pos(0, 100);
  auto randomLine = [&](int n) {
    Txyvalues l;
    for (int k = 0; k < n; k++) l.push_back({pos(rng), pos(rng)});
    return l;
  };
  int cut = 0;
  for (int i = 0; i < rounds; i++) {
    const Txyvalues line = randomLine(3 + static_cast<int>(rng() % 10));
    const Txyvalues cutter = randomLine(2 + static_cast<int>(rng() % 5));
    if (c.cutLine(line, cutter) != 3) continue;
    cut++;
    // Pieces follow one another; joined, they are the line again.
    Txyvalues joined = c.results[0][0];
    for (size_t k = 1; k < c.results.size(); k++) {
      const Txyvalues& piece = c.results[k][0];
      ASSERT_EQ(piece.front(), joined.back()) << "round " << i;
      joined.insert(joined.end(), piece.begin() + 1, piece.end());
    }
    GEOSGeometry* a = g.line(line);
    GEOSGeometry* b = g.line(joined);
    // Cut points add vertices lying on the line: the two coincide as point sets.
    double d = -1;
    ASSERT_EQ(GEOSHausdorffDistance_r(g.h, a, b, &d), 1);
    EXPECT_LT(d, 1e-9) << "round " << i;
    EXPECT_NEAR(getLineman().linelength(joined), getLineman().linelength(line), 1e-9);
    GEOSGeom_destroy_r(g.h, a);
    GEOSGeom_destroy_r(g.h, b);
  }
  EXPECT_GT(cut, rounds / 4);
}

} // namespace
