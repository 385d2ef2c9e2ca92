// Buffer zones of drawings judged by GEOS: inner bands (with the core),
// outer zones with the polygons cut out, and round-ended zones of points and
// lines, at a fixed width or a width column. GEOS buffers with the same
// number of segments per quarter circle as the buffer builder: 6 for corners
// and line ends, 10 for the circle round a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_bufferPolys.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

double resultArea(TgobArray& g) {
  double a = 0;
  for (int32_t i = 0; i < g.count(); i++) a += kvtopo::polyArea(g.getItem(i)->xy);
  return a;
}

// GEOS buffer at d with q segments per quarter circle.
GEOSGeometry* bufferBF(kvtopo::Geos& geos, const GEOSGeometry* g, double d, int q) {
  return GEOSBuffer_r(geos.h, g, d, q);
}

// The area of the symmetric difference of our result and GEOS's, over the
// area of GEOS's.
double mismatchBF(kvtopo::Geos& geos, TgobArray& ours, const GEOSGeometry* want) {
  GEOSGeometry* got = geos.collection(ours);
  GEOSGeometry* gu = GEOSUnaryUnion_r(geos.h, got);
  GEOSGeometry* x = GEOSSymDifference_r(geos.h, gu, want);
  const double r = geos.area(x) / geos.area(want);
  geos.free(x);
  geos.free(gu);
  geos.free(got);
  return r;
}

// A random star-shaped ring round (cx, cy), clockwise.
Txyvalues starBF(std::mt19937& rng, double cx, double cy, double r1, double r2, int n) {
  std::uniform_real_distribution<double> rad(r1, r2);
  Txyvalues ring;
  for (int k = 0; k < n; k++) {
    const double a = -2 * M_PI * k / n;
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

// A snapshot of a drawing's geometry to compare before and after.
std::vector<TpolyXyValues> geometryBF(TgobArray& g) {
  std::vector<TpolyXyValues> out;
  for (int32_t i = 0; i < g.count(); i++) out.push_back(g.getItem(i)->xy);
  return out;
}

} // namespace

TEST(BufferPolys, TheSquaresBandAndCoreCarryItsAttributes) {
  kvtopo::KeepTol keep;
  const double tol = getTrig().equality;
  TgobArray g;
  g.addColumn("name", "", ftString);
  const int32_t k = addPoly(g, {square(0, 0, 100)});
  g.getItem(k)->setcol(0, "field 7");
  g.getItem(k)->fcaption = "Top field";
  g.updateBounds();
  const auto before = geometryBF(g);
  for (const bool residue : {false, true}) {
    SCOPED_TRACE(residue);
    TbufferPolys bp;
    TgobArray res;
    res.inheritColumns(g);
    ASSERT_TRUE(bp.PolygonBuffers(g, col_none, 10, res, residue));
    ASSERT_EQ(res.count(), residue ? 2 : 1);
    const Tgob& band = *res.getItem(0);
    ASSERT_EQ(band.xy.size(), 2u);
    EXPECT_NEAR(kvtopo::polyArea(band.xy), 100 * 100 - 80 * 80, 1e-6);
    EXPECT_NEAR(std::abs(kvtopo::polyArea({band.xy[1]})), 80 * 80, 1e-6);
    if (residue) {
      EXPECT_NEAR(kvtopo::polyArea(res.getItem(1)->xy), 80 * 80, 1e-6);
    }
    for (int32_t i = 0; i < res.count(); i++) {
      EXPECT_EQ(res.getItem(i)->getcol(0), "field 7");
      EXPECT_EQ(res.getItem(i)->caption(), "Top field");
    }
  }
  EXPECT_EQ(geometryBF(g), before);
  EXPECT_EQ(getTrig().equality, tol);
}

TEST(BufferPolys, InnerBandsOfRandomPolygonsMatchGeos) {
  kvtopo::Geos geos;
  std::mt19937 rng(76);
  for (int t = 0; t < 30; t++) {
    SCOPED_TRACE(t);
    TgobArray g;
    TpolyXyValues p{starBF(rng, 0, 0, 40, 100, 7 + t % 13)};
    if (t % 3 == 0) p.push_back(kvtopo::clockwise(starBF(rng, 0, 0, 8, 15, 6), false));
    addPoly(g, p);
    g.updateBounds();
    const double w = 3 + t % 7 * 2;
    TbufferPolys bp;
    TgobArray res;
    ASSERT_TRUE(bp.PolygonBuffers(g, col_none, w, res, false));
    GEOSGeometry* P = geos.polygon(p);
    GEOSGeometry* inner = bufferBF(geos, P, -w, 6);
    GEOSGeometry* band = GEOSDifference_r(geos.h, P, inner);
    EXPECT_LT(mismatchBF(geos, res, band), 0.005);
    EXPECT_NEAR(resultArea(res), geos.area(band), geos.area(band) * 0.005);
    geos.free(band);
    geos.free(inner);
    geos.free(P);
  }
}

TEST(BufferPolys, OuterZonesOfNeighboursMergeWithThePolygonsCutOut) {
  kvtopo::Geos geos;
  kvtopo::KeepTol keep;
  const double tol = getTrig().equality;
  // Two squares 5 apart: one zone, the squares its holes, the strip between
  // them in the zone.
  {
    TgobArray g;
    addPoly(g, {square(0, 0, 100)});
    addPoly(g, {square(105, 0, 100)});
    g.updateBounds();
    TbufferPolys bp;
    TgobArray res;
    ASSERT_TRUE(bp.ExternalBuffers(g, col_none, 10, res));
    ASSERT_EQ(res.count(), 1);
    EXPECT_EQ(res.getItem(0)->xy.size(), 3u);
    res.getItem(0)->updateBounds();
    EXPECT_NEAR(res.getItem(0)->x1, -10, 1e-9);
    EXPECT_NEAR(res.getItem(0)->x2, 215, 1e-9);
  }
  // Random polygons, some overlapping: GEOS's buffer of their union less the union.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 600);
  for (int t = 0; t < 8; t++) {
    SCOPED_TRACE(t);
    TgobArray g;
    for (int k = 0; k < 12; k++) addPoly(g, {starBF(rng, pos(rng), pos(rng), 20, 60, 9)});
    g.updateBounds();
    const auto before = geometryBF(g);
    const double w = 5 + 4 * t;
    TbufferPolys bp;
    TgobArray res;
    ASSERT_TRUE(bp.ExternalBuffers(g, col_none, w, res));
    GEOSGeometry* all = geos.collection(g);
    GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, all);
    GEOSGeometry* b = bufferBF(geos, u, w, 6);
    GEOSGeometry* want = GEOSDifference_r(geos.h, b, u);
    EXPECT_LT(mismatchBF(geos, res, want), 0.005);
    geos.free(want);
    geos.free(b);
    geos.free(u);
    geos.free(all);
    EXPECT_EQ(geometryBF(g), before);
  }
  EXPECT_EQ(getTrig().equality, tol);
}

TEST(BufferPolys, ZonesOfPointsAndLinesAreTheUnionOfTheirRoundBuffers) {
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    std::vector<Txyvalues> lines;
    std::vector<xyrec> points;
    int expectPolys;
  };
  const Case cases[] = {
      {"one point", {}, {{50, 50}}, 1},
      {"two crossing lines", {{{0, 0}, {100, 100}}, {{0, 100}, {100, 0}}}, {}, 1},
      {"a bent line, a point near it and one far",
       {{{0, 0}, {50, 10}, {60, 80}}},
       {{70, 0}, {300, 300}},
       2},
      {"a self-crossing line", {{{0, 0}, {100, 0}, {100, 50}, {50, -50}}}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    GEOSGeometry* want = nullptr;
    auto unite = [&](GEOSGeometry* b) {
      if (!want) {
        want = b;
        return;
      }
      GEOSGeometry* u = GEOSUnion_r(geos.h, want, b);
      geos.free(want);
      geos.free(b);
      want = u;
    };
    for (const Txyvalues& l : c.lines) {
      addLine(g, l);
      GEOSGeometry* gl = geos.line(l);
      unite(bufferBF(geos, gl, 12, 6));
      geos.free(gl);
    }
    for (const xyrec& p : c.points) {
      g.add(o_point, Txyvalues{p});
      GEOSGeometry* gp = geos.point(p.x, p.y);
      unite(bufferBF(geos, gp, 12, 10));
      geos.free(gp);
    }
    g.updateBounds();
    TbufferPolys bp;
    TgobArray res;
    ASSERT_TRUE(bp.LineBuffers(g, col_none, 12, res));
    EXPECT_EQ(res.count(), c.expectPolys);
    EXPECT_LT(mismatchBF(geos, res, want), 0.005);
    geos.free(want);
  }
}

TEST(BufferPolys, AWidthColumnGivesEachObjectItsWidthAndTextSkipsIt) {
  TgobArray g;
  g.addColumn("w", "", ftString);
  const char* widths[] = {"10", "wide", "20"};
  for (int k = 0; k < 3; k++) {
    const int32_t i = addPoly(g, {square(200.0 * k, 0, 100)});
    g.getItem(i)->setcol(0, widths[k]);
  }
  g.updateBounds();
  TbufferPolys bp;
  TgobArray res;
  res.inheritColumns(g);
  ASSERT_TRUE(bp.PolygonBuffers(g, 0, 5, res, false));
  ASSERT_EQ(res.count(), 2);
  EXPECT_NEAR(kvtopo::polyArea(res.getItem(0)->xy), 100 * 100 - 80 * 80, 1e-6);
  EXPECT_NEAR(kvtopo::polyArea(res.getItem(1)->xy), 100 * 100 - 60 * 60, 1e-6);
  EXPECT_EQ(res.getItem(1)->getcol(0), "20");
}

TEST(BufferPolys, NothingToBufferAnswersFalseAndLeavesTheResults) {
  kvtopo::KeepTol keep;
  const double tol = getTrig().equality;
  struct Case {
    const char* id;
    int op; // 0 polygon bands, 1 outer zones, 2 line zones
  };
  for (const Case& c : {Case{"bands of lines", 0}, Case{"outer zones of lines", 1},
                        Case{"zones of polygons only", 2}}) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    if (c.op == 2)
      addPoly(g, {square(0, 0, 10)});
    else
      addLine(g, {{0, 0}, {10, 10}});
    g.updateBounds();
    TbufferPolys bp;
    TgobArray res;
    res.add(o_point, Txyvalues{{1, 1}});
    const bool ok = c.op == 0   ? bp.PolygonBuffers(g, col_none, 5, res, true)
                    : c.op == 1 ? bp.ExternalBuffers(g, col_none, 5, res)
                                : bp.LineBuffers(g, col_none, 5, res);
    EXPECT_FALSE(ok);
    if (c.op != 0) {
      EXPECT_EQ(res.count(), 1);
    }
    EXPECT_EQ(getTrig().equality, tol);
  }
}

// Random stars (thin arms, bands wider than some arms) at the origin and at
// national-grid coordinates: the inner band, the core and the outer zone each
// within 1e-6 of GEOS's area, the same at both places.
TEST(BufferPolys, BandsCoresAndZonesOfStarsMatchGeosAtAnyOffset) {
  kvtopo::Geos geos;
  std::mt19937 rng(145);
  const double radii[4][2] = {{20, 150}, {40, 100}, {60, 80}, {10, 60}};
  for (int t = 0; t < 120; t++) {
    const Txyvalues star = starBF(rng, 0, 0, radii[t % 4][0], radii[t % 4][1], 5 + t % 23);
    const double w = t % 2 ? 30 : 5 + t % 11;
    GEOSGeometry* P = geos.polygon({star});
    GEOSGeometry* core = bufferBF(geos, P, -w, 6);
    GEOSGeometry* grown = bufferBF(geos, P, w, 6);
    const double coreArea = geos.area(core), bandArea = geos.area(P) - coreArea;
    const double zoneArea = geos.area(grown) - geos.area(P);
    for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
      SCOPED_TRACE(testing::Message() << "star " << t << " width " << w << " at " << off.x);
      Txyvalues r = star;
      for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
      TgobArray g;
      addPoly(g, {r});
      g.updateBounds();
      TbufferPolys bp;
      TgobArray band, both, zone;
      ASSERT_TRUE(bp.PolygonBuffers(g, col_none, w, band, false));
      ASSERT_TRUE(bp.PolygonBuffers(g, col_none, w, both, true));
      for (TgobArray* res : {&band, &both})
        for (int32_t i = 0; i < res->count(); i++)
          EXPECT_GT(kvtopo::polyArea(res->getItem(i)->xy), 0);
      EXPECT_NEAR(resultArea(band), bandArea, 1e-6 * bandArea);
      // The band's outline runs through the polygon's own vertices exactly.
      int missing = 0;
      for (const xyrec& p : r) {
        bool found = false;
        for (int32_t i = 0; i < band.count() && !found; i++)
          for (const Txyvalues& ring : band.getItem(i)->xy)
            found = found || std::find(ring.begin(), ring.end(), p) != ring.end();
        missing += !found;
      }
      EXPECT_EQ(missing, 0);
      EXPECT_NEAR(resultArea(both) - resultArea(band), coreArea, 1e-6 * bandArea);
      ASSERT_TRUE(bp.ExternalBuffers(g, col_none, w, zone));
      EXPECT_NEAR(resultArea(zone), zoneArea, 1e-6 * zoneArea);
    }
    geos.free(grown);
    geos.free(core);
    geos.free(P);
  }
}

// Rings without area or with spikes: the band is what GEOS leaves of the
// polygon after its negative buffer, never a negative area; the outer zone
// of a ring without area is the zone round its line.
TEST(BufferPolys, RingsWithoutAreaAndSpikesMatchGeos) {
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    Txyvalues ring;
    double w;
    double band = -1; // the band's area where GEOS's is not the answer; -1 GEOS's
  };
  // GEOS turns the arc round a reversal of the ring always clockwise; on the
  // other side of the spike its core then takes a disk out of the band. The
  // band is the 5-wide frame (1,900), the strip either side of the spike
  // inside the core (75 x 10) and the half of the 24-sided circle at its tip.
  const double halfCircle5 = 12 * 25 * std::sin(2 * M_PI / 24) / 2;
  const Case cases[] = {
      {"flat-1 out and back along a line", {{0, 0}, {50, 0}, {100, 0}, {0, 0}}, 30},
      {"flat-2 a bent line out and back", {{0, 0}, {40, 30}, {90, 10}, {40, 30}, {0, 0}}, 5},
      {"spike-1 outward",
       {{0, 0}, {0, 100}, {50, 100}, {50, 200}, {50, 100}, {100, 100}, {100, 0}},
       30},
      {"spike-2 inward",
       {{0, 0}, {0, 100}, {50, 100}, {50, 20}, {50, 100}, {100, 100}, {100, 0}},
       30},
      {"spike-3 inward, narrow band",
       {{0, 0}, {0, 100}, {50, 100}, {50, 20}, {50, 100}, {100, 100}, {100, 0}},
       5,
       1900 + 750 + halfCircle5},
  };
  for (const Case& c : cases)
    for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
      SCOPED_TRACE(testing::Message() << c.id << " at " << off.x);
      Txyvalues r = c.ring;
      if (r.front().x != r.back().x || r.front().y != r.back().y) r.push_back(r.front());
      GEOSGeometry* P = geos.polygon({r});
      GEOSGeometry* core = bufferBF(geos, P, -c.w, 6);
      GEOSGeometry* grown = bufferBF(geos, P, c.w, 6);
      const double band = c.band >= 0 ? c.band : geos.area(P) - geos.area(core);
      const double zone = geos.area(grown) - geos.area(P);
      geos.free(grown);
      geos.free(core);
      geos.free(P);
      for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
      TgobArray g;
      addPoly(g, {r});
      g.updateBounds();
      TbufferPolys bp;
      TgobArray res, out;
      EXPECT_EQ(bp.PolygonBuffers(g, col_none, c.w, res, false), band > 0);
      for (int32_t i = 0; i < res.count(); i++) EXPECT_GT(kvtopo::polyArea(res.getItem(i)->xy), 0);
      EXPECT_NEAR(resultArea(res), band, 1e-6 * std::max(1.0, band));
      ASSERT_TRUE(bp.ExternalBuffers(g, col_none, c.w, out));
      EXPECT_NEAR(resultArea(out), zone, 1e-6 * zone);
    }
}

// Random lines, some drawn twice, with lines 1e-7 long among them, at the
// origin and at national-grid coordinates: the zone is GEOS's union of their
// round buffers, within 1e-6 of its area, for zones of metres over a square
// kilometre and zones of a centimetre or a few over a square metre, where
// the vertex snap is a good part of the width.
TEST(BufferPolys, ZonesOfRepeatedAndTinyLinesMatchGeos) {
  kvtopo::Geos geos;
  struct Tcase {
    const char* id;
    double width, extent; // width of the zone, side of the square the lines lie in
    int count;            // sets of lines
  };
  const Tcase cases[] = {{"lines-1 width 10..30 m", 10, 1000, 60},
                         {"lines-2 width 1 cm", 0.01, 1, 40},
                         {"lines-3 width 1 cm, far apart", 0.01, 1000, 20},
                         {"lines-4 width 3 mm", 0.003, 0.5, 20}};
  std::mt19937 rng(1459);
  for (const Tcase& cs : cases) {
    std::uniform_real_distribution<double> pos(0, cs.extent);
    for (int t = 0; t < cs.count; t++) {
      std::vector<Txyvalues> lines;
      for (int k = 0; k < 4; k++) {
        Txyvalues l;
        for (int j = 0; j < 2 + k % 3; j++) l.push_back({pos(rng), pos(rng)});
        lines.push_back(l);
        if (k % 2 == 0) lines.push_back(l); // drawn twice
      }
      const xyrec p{pos(rng), pos(rng)};
      lines.push_back({p, {p.x + 1e-7, p.y}});
      const double w = cs.width * (1 + t % 3);
      GEOSGeometry* want = nullptr;
      for (const Txyvalues& l : lines) {
        GEOSGeometry* gl = geos.line(l);
        GEOSGeometry* b = bufferBF(geos, gl, w, 6);
        geos.free(gl);
        if (!want) {
          want = b;
          continue;
        }
        GEOSGeometry* u = GEOSUnion_r(geos.h, want, b);
        geos.free(want);
        geos.free(b);
        want = u;
      }
      const double area = geos.area(want);
      geos.free(want);
      for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
        SCOPED_TRACE(testing::Message() << cs.id << " case " << t << " at " << off.x);
        TgobArray g;
        for (Txyvalues l : lines) {
          for (xyrec& q : l) q = {q.x + off.x, q.y + off.y};
          addLine(g, l);
        }
        g.updateBounds();
        TbufferPolys bp;
        TgobArray res;
        ASSERT_TRUE(bp.LineBuffers(g, col_none, w, res));
        EXPECT_NEAR(resultArea(res), area, 1e-6 * area);
      }
    }
  }
}

// Several polygons in one drawing, each with its number: overlapping stars,
// a cell sharing part of its neighbour's side and a strip thinner than the
// band, at the origin and at national-grid coordinates. Each number's pieces
// hold GEOS's band of its own polygon (and with the core, GEOS's core), so no
// piece is given to a neighbour.
TEST(BufferPolys, EachPolygonsBandCarriesItsOwnValuesAmongNeighbours) {
  kvtopo::Geos geos;
  std::mt19937 rng(14545);
  for (int t = 0; t < 12; t++) {
    std::uniform_real_distribution<double> pos(100, 400);
    std::vector<Txyvalues> shapes;
    for (int k = 0; k < 4; k++) shapes.push_back(starBF(rng, pos(rng), pos(rng), 20, 120, 6 + k));
    const double x = std::floor(pos(rng)), y = std::floor(pos(rng));
    shapes.push_back(kvtopo::rect(x, y, x + 60, y + 40));
    shapes.push_back(kvtopo::rect(x + 60, y + 10, x + 75, y + 25));
    shapes.push_back(kvtopo::rect(x - 50, y - 20, x + 90, y - 17));
    const double w = 4 + t % 5;
    std::vector<double> band, core;
    for (const Txyvalues& s : shapes) {
      GEOSGeometry* P = geos.polygon({s});
      GEOSGeometry* c = bufferBF(geos, P, -w, 6);
      core.push_back(geos.area(c));
      band.push_back(geos.area(P) - core.back());
      geos.free(c);
      geos.free(P);
    }
    for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
      SCOPED_TRACE(testing::Message() << "case " << t << " width " << w << " at " << off.x);
      TgobArray g;
      g.addColumn("n", "", ftString);
      for (size_t k = 0; k < shapes.size(); k++) {
        Txyvalues r = shapes[k];
        for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
        g.getItem(addPoly(g, {r}))->setcol(0, std::to_string(k));
      }
      g.updateBounds();
      std::vector<double> got[2];
      for (const bool residue : {false, true}) {
        TbufferPolys bp;
        TgobArray res;
        res.inheritColumns(g);
        ASSERT_TRUE(bp.PolygonBuffers(g, col_none, w, res, residue));
        got[residue].assign(shapes.size(), 0);
        for (int32_t i = 0; i < res.count(); i++)
          got[residue][size_t(std::stoi(res.getItem(i)->getcol(0)))] +=
              kvtopo::polyArea(res.getItem(i)->xy);
      }
      for (size_t k = 0; k < shapes.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(got[0][k], band[k], 1e-6 * band[k]);
        EXPECT_NEAR(got[1][k] - got[0][k], core[k], 1e-6 * band[k]);
      }
    }
  }
}

// Stars shrunk by widths just under their inscribed radius, at the origin
// and at national-grid coordinates: a core is left, as GEOS leaves one when
// its arcs have enough chords (with six to a quarter circle its chords cut
// a core of a square metre or two away), of GEOS's area to 0.5 % of the star.
TEST(BufferPolys, StarCoresJustUnderTheInscribedRadiusMatchGeos) {
  kvtopo::Geos geos;
  std::mt19937 rng(1000);
  std::uniform_real_distribution<double> u(0, 1);
  int bad = 0;
  for (int t = 0; t < 300; t++) {
    const Txyvalues star =
        starBF(rng, 0, 0, 10 + 40 * u(rng), 60 + 90 * u(rng), 5 + int(rng() % 20));
    GEOSGeometry* P = geos.polygon({star});
    GEOSGeometry* mic = GEOSMaximumInscribedCircle_r(geos.h, P, 1e-4);
    const double rin = geos.length(mic);
    const double w = rin * (0.9 + 0.099 * u(rng));
    GEOSGeometry* core = bufferBF(geos, P, -w, 64);
    const double coreArea = geos.area(core), area = geos.area(P);
    for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
      Txyvalues r = star;
      for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
      TgobArray g;
      addPoly(g, {r});
      g.updateBounds();
      TbufferPolys bp;
      TgobArray band, both;
      bp.PolygonBuffers(g, col_none, w, band, false);
      bp.PolygonBuffers(g, col_none, w, both, true);
      const double ours = resultArea(both) - resultArea(band);
      if ((!(ours > 0) || std::fabs(ours - coreArea) > 0.005 * area) && bad++ < 10)
        ADD_FAILURE() << "star " << t << " at " << off.x << " width " << w << " core " << ours
                      << " GEOS " << coreArea;
    }
    for (GEOSGeometry* x : {P, mic, core}) geos.free(x);
  }
  EXPECT_EQ(bad, 0);
}
