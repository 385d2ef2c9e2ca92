// GEOS as an independent judge of the line engine on random simple rings and
// polylines: area, length, point in ring and polygon, point-to-line distance.
#include <cmath>
#include <numbers>
#include <random>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

constexpr int roundsJudge = 10000;

using kvgeos::Geos;

// A simple star-shaped ring around (cx, cy) with n distinct vertices, closed,
// in a random orientation. Radii between rmin and rmax.
Txyvalues starRingJudge(std::mt19937_64& rng, double cx, double cy, int n, double rmin,
                        double rmax) {
  std::uniform_real_distribution<double> ang(0, 2 * std::numbers::pi), rad(rmin, rmax);
  std::vector<double> a(n);
  for (double& v : a) v = ang(rng);
  std::sort(a.begin(), a.end());
  Txyvalues ring;
  for (double t : a) {
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  if (rng() & 1) std::reverse(ring.begin(), ring.end());
  ring.push_back(ring.front());
  return ring;
}

Txyvalues randomWalk(std::mt19937_64& rng, double x, double y, int n, double step) {
  std::uniform_real_distribution<double> d(-step, step);
  Txyvalues l{{x, y}};
  for (int i = 1; i < n; i++) l.push_back({l.back().x + d(rng), l.back().y + d(rng)});
  return l;
}

bool near(double ours, double theirs, double rel) {
  return std::fabs(ours - theirs) <= rel * std::max(1.0, std::fabs(theirs));
}

} // namespace

TEST(GeosJudge, ringsAreaOrientationAndContainment) {
  Geos g;
  TlineMan m;
  std::mt19937_64 rng(20261216);
  std::uniform_int_distribution<int> count(3, 60);
  std::uniform_real_distribution<double> centre(-1e6, 1e6), unit(0, 1);
  int checkedInside = 0, checkedBoundary = 0;
  for (int r = 0; r < roundsJudge; r++) {
    const double cx = centre(rng), cy = centre(rng), R = 10 + 1000 * unit(rng);
    TpolyXyValues ob{starRingJudge(rng, cx, cy, count(rng), 0.5 * R, R)};
    const bool withHole = r % 3 == 0;
    if (withHole) ob.push_back(starRingJudge(rng, cx, cy, count(rng), 0.05 * R, 0.2 * R));
    GEOSGeometry* poly = g.polygon(ob);
    if (!GEOSisValid_r(g.h, poly)) { // a star whose shell dips under its hole
      g.free(poly);
      continue;
    }
    SCOPED_TRACE(r);
    // Signed area: positive exactly for clockwise rings; holes subtract when they
    // run opposite to the shell, as stored rings do.
    double ours = 0;
    for (Txyvalues& ring : ob) {
      const double a = m.area(ring);
      ASSERT_EQ(a > 0, !g.ccw(ring));
      ours += std::fabs(a) * (&ring == &ob[0] ? 1 : -1);
    }
    ASSERT_TRUE(near(ours, g.area(poly), 1e-9)) << ours << " " << g.area(poly);
    ASSERT_TRUE(near(m.linelength(ob), g.length(poly), 1e-9));

    GEOSGeometry* boundary = GEOSBoundary_r(g.h, poly);
    GEOSGeometry* shell = g.polygon({ob[0]});
    for (int k = 0; k < 8; k++) {
      const double x = cx + (2 * unit(rng) - 1) * R, y = cy + (2 * unit(rng) - 1) * R;
      GEOSGeometry* p = g.point(x, y);
      if (g.distance(p, boundary) > 1e-6 * R) {
        const bool theirs = GEOSContains_r(g.h, poly, p) == 1;
        ASSERT_EQ(m.inPolygon(x, y, ob), theirs) << x << " " << y;
        ASSERT_EQ(m.inLoop(x, y, ob[0]), GEOSContains_r(g.h, shell, p) == 1);
        checkedInside++;
      }
      g.free(p);
    }
    // On the boundary the ring test says outside and the in-or-on test says on
    // an edge, whatever GEOS's floating-point view of the point; a point on a
    // hole's edge is on the polygon's boundary, so not in it, as one on the
    // shell's edge.
    const Txyvalues& ring = ob[r % ob.size()];
    const size_t e = rng() % (ring.size() - 1);
    const double t = unit(rng);
    const double bx = ring[e].x + t * (ring[e + 1].x - ring[e].x);
    const double by = ring[e].y + t * (ring[e + 1].y - ring[e].y);
    ASSERT_FALSE(m.inLoop(bx, by, ring));
    ASSERT_FALSE(m.inPolygon(bx, by, ob));
    ASSERT_TRUE(m.inOrOnLoop(bx, by, 1e-6, ring));
    ASSERT_NE(m.hit().hittype & hittest_line, 0);
    ASSERT_TRUE(m.inOrOnPolygon(bx, by, 1e-6, ob));
    checkedBoundary++;
    g.free(shell);
    g.free(boundary);
    g.free(poly);
  }
  EXPECT_GT(checkedInside, roundsJudge);
  EXPECT_GT(checkedBoundary, roundsJudge / 2);
}

TEST(GeosJudge, polylinesLengthAndDistance) {
  Geos g;
  TlineMan m;
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> count(2, 80);
  std::uniform_real_distribution<double> centre(-1e6, 1e6), off(-500, 500);
  for (int r = 0; r < roundsJudge; r++) {
    SCOPED_TRACE(r);
    const double x0 = centre(rng), y0 = centre(rng);
    const Txyvalues line = randomWalk(rng, x0, y0, count(rng), 100);
    GEOSGeometry* gl = g.line(line);
    ASSERT_TRUE(near(m.linelength(line), g.length(gl), 1e-9));
    for (int k = 0; k < 3; k++) {
      const double x = x0 + off(rng), y = y0 + off(rng);
      GEOSGeometry* p = g.point(x, y);
      const double theirs = g.distance(p, gl);
      double u, xc, yc;
      const double ours = m.DistanceTo(x, y, line, u, xc, yc);
      ASSERT_TRUE(near(ours, theirs, 1e-9)) << ours << " " << theirs;
      // The reported nearest point lies at the reported position.
      double px, py;
      m.getCut(line, u, px, py);
      ASSERT_NEAR(px, xc, 1e-6);
      ASSERT_NEAR(py, yc, 1e-6);
      g.free(p);
    }
    g.free(gl);
  }
}
