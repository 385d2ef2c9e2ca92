// Line and ring buffers of TbufferLite: the one-sided offset of lines and
// rings, arcs on outside corners, cut corners on the inside, the extraction
// of pieces, the ring buffer against GEOS, several rings, the point circle
// and the screen-point form.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;
using kvgeos::ringsArea;
using std::numbers::pi;

namespace {

// Largest difference between |v| and a vertex's distance from the source.
double worstDistanceError(const TpolyXyValues& pieces, const TpolyXyValues& source, double v) {
  TlineMan& lm = getLineman();
  double worst = 0;
  for (const Txyvalues& p : pieces)
    for (const xyrec& a : p)
      worst = std::max(worst, std::abs(lm.DistanceTo(a.x, a.y, source) - std::abs(v)));
  return worst;
}

// A clockwise star-shaped ring: one vertex in each of n sectors round (cx, cy).
Txyvalues starRing(std::mt19937_64& rng, double cx, double cy, int n, double rmin, double rmax) {
  std::uniform_real_distribution<double> jitter(0, 0.9), rad(rmin, rmax);
  Txyvalues ring;
  for (int k = 0; k < n; k++) {
    const double t = (k + jitter(rng)) * 2 * pi / n;
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  std::reverse(ring.begin(), ring.end());
  ring.push_back(ring.front());
  return ring;
}

const Txyvalues square{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}; // clockwise

} // namespace

TEST(BufferLite, StraightLineOffsetsToTheRightForPositiveDistance) {
  TbufferLite b;
  const Txyvalues line{{0, 0}, {10, 0}};
  struct Case {
    const char* id;
    double v, y;
  };
  for (const Case& c : {Case{"right", 5, -5}, Case{"left", -5, 5}}) {
    SCOPED_TRACE(c.id);
    b.execute(line, c.v, false);
    ASSERT_EQ(b.results.size(), 1u);
    const Txyvalues& p = b.results[0];
    ASSERT_GE(p.size(), 2u);
    EXPECT_NEAR(p.front().x, 0, 1e-12);
    EXPECT_NEAR(p.back().x, 10, 1e-12);
    for (const xyrec& a : p) EXPECT_NEAR(a.y, c.y, 1e-12);
  }
}

TEST(BufferLite, SquareOutsideGetsQuarterArcsInsideGetsCutCorners) {
  TbufferLite b;
  // Outside of a clockwise ring is its left: four arcs of 6 steps of 15 degrees.
  b.executeClosed(square, -1);
  ASSERT_EQ(b.results.size(), 1u);
  const double inscribedCircle = 12 * std::sin(pi / 12); // 24-gon of radius 1
  EXPECT_NEAR(ringsArea(b.results), 100 + 40 + inscribedCircle, 1e-9);
  EXPECT_EQ(b.results[0].size(), 4u * 7 + 1);
  EXPECT_LT(worstDistanceError(b.results, {square}, 1), 1e-9);

  // Inside: no arcs; the overlaps at the corners are cut off and dropped.
  b.executeClosed(square, 1);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_NEAR(ringsArea(b.results), 64, 1e-9);
  EXPECT_LT(worstDistanceError(b.results, {square}, 1), 1e-9);
  for (const xyrec& a : b.results[0]) {
    EXPECT_GE(a.x, 1 - 1e-9);
    EXPECT_LE(a.x, 9 + 1e-9);
  }

  // A ring of three points or fewer leaves the results alone.
  b.executeClosed({{0, 0}, {0, 1}, {0, 0}}, 1);
  EXPECT_EQ(b.results.size(), 1u);
  EXPECT_NEAR(ringsArea(b.results), 64, 1e-9);

  // With purge off the small corner loops stay as pieces of their own.
  b.purge = false;
  b.execute(square, 1, true);
  EXPECT_GT(b.results.size(), 1u);
}

TEST(BufferLite, ExtractingPieces) {
  TbufferLite b;
  b.v = 1;
  // An arc of 20 degrees still gets two steps; a piece on one straight link
  // gets its midpoint.
  Tlink arc;
  arc.curve = 1;
  arc.g1 = 0;
  arc.g2 = 20 * pi / 180;
  Tlink line;
  line.x1 = std::sin(arc.g2);
  line.y1 = std::cos(arc.g2);
  line.x2 = line.x1 + 4;
  line.y2 = line.y1;
  line.g1 = pi / 2;
  line.g2 = 4;
  b.q = {arc, line};
  const Txyvalues a = b.getextract(0, 1);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[1].x, std::sin(arc.g2 / 2), 1e-12);
  const Txyvalues s = b.getextract(1.25, 1.75);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[0].x, line.x1 + 1, 1e-12);
  EXPECT_NEAR(s[1].x, line.x1 + 2, 1e-12);
  EXPECT_NEAR(s[2].x, line.x1 + 3, 1e-12);
  // Across the two links: the arc's points, then the straight end.
  const Txyvalues w = b.getextract(0.5, 2);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_NEAR(w.back().x, line.x2, 1e-12);
}

TEST(BufferLite, SelfCrossingsOfTheChain) {
  TbufferLite b;
  // A right turn offset to the right: the two offsets overlap and cross once
  // at (9, -1), which cuts both.
  b.v = 1;
  b.q.clear();
  b.loadLoop({{0, 0}, {10, 0}, {10, -10}}, 1, false);
  ASSERT_EQ(b.q.size(), 4u); // offset, join, offset, end
  EXPECT_TRUE(b.selfcuts());
  ASSERT_EQ(b.u.size(), 2u);
  EXPECT_NEAR(b.u[0], 0.9, 1e-12);
  EXPECT_NEAR(b.u[1], 2.1, 1e-12);
  // A straight line's chain has none.
  b.q.clear();
  b.loadLoop({{0, 0}, {10, 0}}, 1, false);
  EXPECT_FALSE(b.selfcuts());
  b.q.clear();
}

TEST(BufferLite, PointCircleAndSeveralRings) {
  TbufferLite b;
  b.execute(0, 0, 1);
  ASSERT_EQ(b.results.size(), 1u);
  const Txyvalues& c = b.results[0];
  ASSERT_EQ(c.size(), 101u);
  EXPECT_NEAR(c[0].x, 0, 1e-12);
  EXPECT_NEAR(c[0].y, 1, 1e-12);
  EXPECT_GT(c[1].x, 0); // clockwise
  EXPECT_EQ(c.front(), c.back());

  // One point as the only part gives the same circle.
  b.execute(TpolyXyValues{{{3, 4}}}, 2);
  ASSERT_EQ(b.results.size(), 1u);
  EXPECT_EQ(b.results[0].size(), 101u);

  // A square with a square hole grown by 1: the hole's offset shrinks it,
  // both rings' outlines come back as pieces.
  const Txyvalues hole{{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}; // anticlockwise
  b.execute(TpolyXyValues{square, hole}, -1);
  TpolyXyValues rings = b.results;
  getLineman().StitchLines(rings);
  EXPECT_NEAR(ringsArea(rings), 100 + 40 + 12 * std::sin(pi / 12) - 4, 1e-9);
  EXPECT_LT(worstDistanceError(b.results, {square, hole}, 1), 1e-9);

  // Two rings whose offsets overlap are cut against each other.
  const Txyvalues right{{10.5, 0}, {10.5, 10}, {20, 10}, {20, 0}, {10.5, 0}};
  b.execute(TpolyXyValues{square, right}, -1);
  rings = b.results;
  getLineman().StitchLines(rings);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_LT(worstDistanceError(b.results, {square, right}, 1), 1e-9);
}

TEST(BufferLite, ScreenPointsAndTorus) {
  TbufferLite b;
  b.execute(Tpoints{{0, 0}, {10, 0}}, 2.5, false);
  ASSERT_EQ(b.resultsi.size(), 1u);
  for (const TPoint& p : b.resultsi[0]) EXPECT_EQ(p.y, -2); // -2.5 rounds to even
  EXPECT_EQ(b.resultsi[0].front().x, 0);
  EXPECT_EQ(b.resultsi[0].back().x, 10);

  b.executeTorus(square, 1);
  double inner = 0, outer = 0;
  TpolyXyValues rings = b.results;
  getLineman().StitchLines(rings);
  for (const Txyvalues& r : rings) {
    const double a = getLineman().area(r);
    (std::abs(a) < 100 ? inner : outer) = std::abs(a);
  }
  EXPECT_NEAR(inner, 64, 1e-9);
  EXPECT_NEAR(outer, 140 + 12 * std::sin(pi / 12), 1e-9);
}

TEST(BufferLite, DegenerateInput) {
  TbufferLite b;
  struct Case {
    const char* id;
    Txyvalues xy;
    double v;
  };
  const Case cases[] = {
      {"empty", {}, 1},
      {"one point", {{1, 1}}, 1},
      {"repeated point", {{1, 1}, {1, 1}, {1, 1}}, 1},
      {"zero distance", {{0, 0}, {5, 0}}, 0},
      {"NaN distance", {{0, 0}, {5, 0}}, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.execute(c.xy, c.v, false);
    EXPECT_TRUE(b.results.empty());
    EXPECT_TRUE(b.q.empty());
  }
  // Repeated points inside a line change nothing.
  b.execute(Txyvalues{{0, 0}, {5, 0}, {5, 0}, {10, 0}}, 1, false);
  TpolyXyValues withRepeat = b.results;
  b.execute(Txyvalues{{0, 0}, {5, 0}, {10, 0}}, 1, false);
  EXPECT_EQ(withRepeat, b.results);
}

// GEOS as judge: random star rings grown and shrunk by random distances have
// the area of GEOSBuffer with 6 segments per quarter circle (15 degrees, the
// spacing of our arcs), and every vertex lies at the distance from the ring.
// Rings are shrunk by at most 1.6 of their radii of 3 to 10: deeper, the
// little that is left is mostly bounded by short arcs, where GEOS draws fewer
// segments than we do and both stray from the true area by several percent.
TEST(BufferLiteGeos, RandomRingBuffersMatchGeosArea) {
  kvgeos::Geos g;
  std::mt19937_64 rng(2212);
  std::uniform_real_distribution<double> dist(0.1, 4);
  TbufferLite b;
  int compared = 0;
  for (int round = 0; round < 1000; round++) {
    SCOPED_TRACE(round);
    const Txyvalues ring = starRing(rng, 100, 200, 6 + int(rng() % 40), 3, 10);
    const bool grow = round % 2 == 0;
    const double d = grow ? dist(rng) : dist(rng) * 0.4;
    b.executeClosed(ring, grow ? -d : d); // the left of a clockwise ring is its outside
    GEOSGeometry* poly = g.polygon({ring});
    const double expected = kvgeos::bufferArea(g, poly, grow ? d : -d, 6);
    g.free(poly);
    ASSERT_GE(expected, 0);
    const double area = ringsArea(b.results);
    ASSERT_FALSE(std::isnan(area));
    ASSERT_LT(worstDistanceError(b.results, {ring}, d), 1e-6);
    if (expected < 1e-6) {
      EXPECT_LT(area, 1e-3 * d * d);
      continue;
    }
    EXPECT_NEAR(area, expected, 0.005 * expected);
    compared++;
  }
  EXPECT_GT(compared, 800);
}

// A ring buffer gives rings closed exactly (their last point is their first,
// so the ring tests take them as rings) and GEOS's outline: no stray piece of
// a spike, nothing from shrinking a ring without area.
TEST(BufferLiteGeos, RingBuffersAreExactlyClosedRingsOfGeosArea) {
  kvgeos::Geos g;
  TbufferLite b;
  TlineMan& lm = getLineman();
  const Txyvalues spike{{0, 0}, {0, 10}, {5, 10}, {5, 18}, {5, 10}, {10, 10}, {10, 0}, {0, 0}};
  const Txyvalues flat{{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0}};
  const Txyvalues notch{{0, 0}, {0, 10}, {4, 10}, {5, 3}, {6, 10}, {10, 10}, {10, 0}, {0, 0}};
  struct Case {
    const char* id;
    Txyvalues ring;
    double v; // > 0 shrinks a clockwise ring
  } cases[] = {
      {"ring-1 square grown", square, -1.3}, {"ring-2 square shrunk", square, 1.3},
      {"ring-3 spike shrunk", spike, 1},     {"ring-4 spike grown", spike, -1},
      {"ring-5 flat ring shrunk", flat, 1},  {"ring-6 flat ring grown", flat, -1},
      {"ring-7 notch shrunk", notch, 0.7},   {"ring-8 notch grown", notch, -0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.executeClosed(c.ring, c.v);
    for (const Txyvalues& r : b.results) {
      ASSERT_GE(r.size(), 4u);
      EXPECT_EQ(r.front(), r.back());
      EXPECT_TRUE(lm.closed(r));
    }
    GEOSGeometry* poly = g.polygon({c.ring});
    const double want = kvgeos::bufferArea(g, poly, -c.v, 6);
    g.free(poly);
    const double area = ringsArea(b.results);
    ASSERT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, want, 0.005 * want + 1e-9);
  }
}

// Rings without area (lines walked out and back, crossing themselves) and
// squares with a spike out or in, grown and shrunk, near the origin and at
// national-grid coordinates. A ring without area has no inside: shrunk it is
// nothing, grown it is GEOS's zone round its line (GEOS's buffer of such a
// polygon leaves out parts of that zone, as does its buffer of the line
// unless the line is noded first). A spike into the square is judged
// by GEOS's core of the square less its zone round the spike: GEOS's own
// buffer of that polygon turns the arc at the spike's tip the wrong way.
TEST(BufferLiteGeos, RingsWithoutAreaAndSpikesMatchGeosAtAnyOffset) {
  kvgeos::Geos g;
  std::mt19937_64 rng(166);
  std::uniform_real_distribution<double> pos(0, 100), dist(0.5, 30);
  struct Case {
    std::string id;
    Txyvalues ring, spike; // spike: the spike's line, for a spike into the ring
    double d;
  };
  std::vector<Case> cases = {
      {"line out and back across itself",
       {{29.5, 46.7},
        {60.6, 61.3},
        {99.9, 69.1},
        {8.6, 15.7},
        {99.9, 69.1},
        {60.6, 61.3},
        {29.5, 46.7}},
       {},
       28},
  };
  for (int t = 0; t < 200; t++) {
    Case c{"seeded " + std::to_string(t), {}, {}, dist(rng)};
    if (t % 2 == 0) {
      Txyvalues line;
      const int k = 3 + int(rng() % 5);
      for (int i = 0; i < k; i++) line.push_back({pos(rng), pos(rng)});
      c.ring = line;
      c.ring.insert(c.ring.end(), line.rbegin() + 1, line.rend());
    } else {
      const double sx = 1 + std::round(pos(rng) * 0.98), len = std::round(dist(rng) * 3);
      const double tip = t % 4 == 1 ? 100 - len : 100 + len;
      c.ring = {{0, 0}, {0, 100}, {sx, 100}, {sx, tip}, {sx, 100}, {100, 100}, {100, 0}, {0, 0}};
      if (tip < 100) c.spike = {{sx, 100}, {sx, tip}};
    }
    cases.push_back(c);
  }
  int wrong = 0;
  for (const Case& c : cases) {
    const bool flat = std::abs(kvgeos::ringsArea({c.ring})) < 1e-9;
    for (const bool grow : {false, true}) {
      double want = 0;
      if (flat) {
        // The line noded and its repeats dissolved first: GEOS's buffer of
        // a line that runs back over itself also leaves out part of the zone.
        GEOSGeometry* l = g.line(c.ring);
        GEOSGeometry* u = GEOSUnaryUnion_r(g.h, l);
        want = grow ? kvgeos::bufferArea(g, u, c.d, 6) : 0;
        g.free(u);
        g.free(l);
      } else if (!c.spike.empty() && !grow) {
        Txyvalues square;
        for (const xyrec& p : c.ring)
          if (p.y == 0 || p.y == c.ring[1].y) square.push_back(p);
        GEOSGeometry* sq = g.polygon({square});
        GEOSGeometry* l = g.line(c.spike);
        GEOSGeometry* core = GEOSBuffer_r(g.h, sq, -c.d, 6);
        GEOSGeometry* zone = GEOSBuffer_r(g.h, l, c.d, 6);
        GEOSGeometry* x = GEOSDifference_r(g.h, core, zone);
        want = g.area(x);
        for (GEOSGeometry* q : {sq, l, core, zone, x}) g.free(q);
      } else {
        GEOSGeometry* poly = g.polygon({c.ring});
        want = kvgeos::bufferArea(g, poly, grow ? c.d : -c.d, 6);
        g.free(poly);
      }
      for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
        Txyvalues r = c.ring;
        for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
        TbufferLite b;
        b.executeClosed(r, grow ? -c.d : c.d); // the left of a clockwise ring is its outside
        const double got = ringsArea(b.results);
        if (std::abs(got - want) <= 0.005 * want + 1e-6) continue;

        if (wrong++ < 8)
          ADD_FAILURE() << c.id << (grow ? " grown" : " shrunk") << " by " << c.d
                        << (off.x ? " far" : "") << ": area " << got << ", GEOS " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}
