// Two-polygon overlay: relation flags and the pieces A less B, the overlap,
// the union and A with the gaps, judged against GEOS difference,
// intersection and union; loads near a box, the background form and loads
// without parts.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::square;

namespace {

double areaOfPolys(const TpolyPolyXYvalues& polys) {
  double a = 0;
  for (const TpolyXyValues& p : polys)
    for (const Txyvalues& r : p) a += getLineman().area(r);
  return a;
}

double areaOfPoly(const TpolyXyValues& p) {
  double a = 0;
  for (const Txyvalues& r : p) a += getLineman().area(r);
  return a;
}

void expectNearRel(double got, double want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want)));
}

// A C shape opening to the right (open) or to the left, 30 wide and high,
// its arms 10 thick; lower-left corner (x, y).
Txyvalues cShape(double x, double y, bool opensRight) {
  Txyvalues r = opensRight ? Txyvalues{{x, y},           {x, y + 30},      {x + 30, y + 30},
                                       {x + 30, y + 20}, {x + 10, y + 20}, {x + 10, y + 10},
                                       {x + 30, y + 10}, {x + 30, y},      {x, y}}
                           : Txyvalues{{x, y},           {x, y + 10}, {x + 20, y + 10},
                                       {x + 20, y + 20}, {x, y + 20}, {x, y + 30},
                                       {x + 30, y + 30}, {x + 30, y}, {x, y}};
  return clockwise(r);
}

struct Flags {
  bool intersects, touches, AinB, BinA;
};

TEST(TTwoPolys, polygonPairsMatchGeos) {
  const TpolyXyValues holed = {square(0, 0, 20), clockwise(square(5, 5, 10), false)};
  const struct {
    const char* id;
    TpolyXyValues a, b;
    Flags flags;
    bool unionIsOne; // the union is one polygon
  } cases[] = {
      {"ov-1.1 disjoint",
       {square(0, 0, 10)},
       {square(20, 0, 10)},
       {false, false, false, false},
       false},
      {"ov-1.2 touching",
       {square(0, 0, 10)},
       {square(10, 0, 10)},
       {false, true, false, false},
       true},
      {"ov-1.3 A inside B",
       {square(2, 2, 5)},
       {square(0, 0, 10)},
       {true, false, true, false},
       true},
      {"ov-1.4 B inside A",
       {square(0, 0, 10)},
       {square(2, 2, 5)},
       {true, false, false, true},
       true},
      {"ov-1.5 crossing",
       {square(0, 0, 10)},
       {square(5, 5, 10)},
       {true, false, false, false},
       true},
      {"ov-1.6 identical", {square(0, 0, 10)}, {square(0, 0, 10)}, {true, false, true, true}, true},
      {"ov-1.7 A with a hole", holed, {square(8, 8, 20)}, {true, false, false, false}, true},
      // touches: every link has a face on both sides (the hole's face around B).
      {"ov-1.8 B in A's hole", holed, {square(6, 6, 8)}, {false, true, false, false}, false},
  };
  kvtopo::Geos geos;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(c.a, c.b));
    EXPECT_EQ(tp.intersects(), c.flags.intersects);
    EXPECT_EQ(tp.touches(), c.flags.touches);
    EXPECT_EQ(tp.AinB(), c.flags.AinB);
    EXPECT_EQ(tp.BinA(), c.flags.BinA);
    GEOSGeometry* ga = geos.polygon(c.a);
    GEOSGeometry* gb = geos.polygon(c.b);
    TpolyPolyXYvalues polys;
    const double diff = geos.areaOf('d', ga, gb);
    EXPECT_EQ(tp.Aonly(polys), diff > 0);
    expectNearRel(areaOfPolys(polys), diff, "Aonly");
    GEOSGeometry* m = geos.multi(polys);
    EXPECT_TRUE(geos.valid(m));
    GEOSGeom_destroy_r(geos.h, m);
    const double inter = geos.areaOf('i', ga, gb);
    EXPECT_EQ(tp.intersection(polys), inter > 0);
    expectNearRel(areaOfPolys(polys), inter, "intersection");
    m = geos.multi(polys);
    EXPECT_TRUE(geos.valid(m));
    GEOSGeom_destroy_r(geos.h, m);
    tp.AorAandBonly(polys);
    expectNearRel(areaOfPolys(polys), geos.area(ga), "AorAandBonly");
    TpolyXyValues u;
    ASSERT_TRUE(tp.Union(u));
    if (c.unionIsOne) {
      expectNearRel(areaOfPoly(u), geos.areaOf('u', ga, gb), "Union");
      GEOSGeometry* gu = geos.polygon(u);
      EXPECT_TRUE(geos.valid(gu));
      GEOSGeom_destroy_r(geos.h, gu);
    }
    GEOSGeom_destroy_r(geos.h, ga);
    GEOSGeom_destroy_r(geos.h, gb);
  }
}

TEST(TTwoPolys, gapBetweenTwoCShapes) {
  // Two C shapes facing each other enclose their two openings, x 10..50,
  // y 10..20: a gap of 400.
  const TpolyXyValues a = {cShape(0, 0, true)};
  const TpolyXyValues b = {cShape(30, 0, false)};
  kvtopo::Geos geos;
  TTwoPolys tp;
  ASSERT_TRUE(tp.load(a, b));
  EXPECT_FALSE(tp.intersects());
  EXPECT_TRUE(tp.touches());
  int gaps = 0;
  for (Tgob* f : tp.faces()->a) gaps += f->styleNumber == tp_gap;
  EXPECT_EQ(gaps, 1);
  // A with the gap filled: GEOS's filled union less B.
  GEOSGeometry* ga = geos.polygon(a);
  GEOSGeometry* gb = geos.polygon(b);
  GEOSGeometry* un = GEOSUnion_r(geos.h, ga, gb);
  ASSERT_EQ(GEOSGeomTypeId_r(geos.h, un), GEOS_POLYGON);
  GEOSGeometry* filled = geos.polygon(TpolyXyValues{geos.rings(un)[0]});
  TpolyXyValues xy;
  ASSERT_TRUE(tp.AorGaps(xy));
  expectNearRel(areaOfPoly(xy), geos.areaOf('d', filled, gb), "AorGaps");
  expectNearRel(areaOfPoly(xy), geos.area(ga) + 400, "A plus the gap");
  GEOSGeometry* gx = geos.polygon(xy);
  EXPECT_TRUE(geos.valid(gx));
  // A polygon of the drawing covering the gap keeps it open: A alone.
  TgobArray cover;
  addPoly(cover, {clockwise({{10, 10}, {10, 20}, {50, 20}, {50, 10}})});
  ASSERT_TRUE(tp.load(a, b));
  ASSERT_TRUE(tp.AorGaps(xy, cover));
  expectNearRel(areaOfPoly(xy), geos.area(ga), "AorGaps with a covering drawing");
  for (GEOSGeometry* g : {ga, gb, un, filled, gx}) GEOSGeom_destroy_r(geos.h, g);
}

TEST(TTwoPolys, openLines) {
  kvtopo::Geos geos;
  const TpolyXyValues sq = {square(0, 0, 10)};
  const TpolyXyValues cut = {{{5, -5}, {5, 15}}};
  {
    SCOPED_TRACE("ov-3.1 B a line crossing A");
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(sq, cut));
    EXPECT_TRUE(tp.intersects());
    EXPECT_TRUE(tp.cuts());
    for (Tgob* f : tp.faces()->a) EXPECT_EQ(f->styleNumber, tp_Aonly);
    TpolyPolyXYvalues polys;
    ASSERT_TRUE(tp.Aonly(polys));
    ASSERT_EQ(polys.size(), 2u);
    expectNearRel(areaOfPolys(polys), 100, "pieces");
    TpolyXyValues piece;
    ASSERT_TRUE(tp.SnapAtoLine(piece, 8, 5, nullptr));
    expectNearRel(areaOfPoly(piece), 50, "the piece holding the point");
    EXPECT_TRUE(getLineman().inPolygon(8, 5, piece));
  }
  {
    SCOPED_TRACE("ov-3.2 A an open line across B");
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(cut, sq));
    // No face lies in a line, so nothing clears AinB.
    EXPECT_TRUE(tp.AinB());
    EXPECT_FALSE(tp.BinA());
    EXPECT_FALSE(tp.intersects());
    for (Tgob* f : tp.faces()->a) EXPECT_EQ(f->styleNumber, tp_Bonly);
    TpolyPolyXYvalues polys;
    EXPECT_FALSE(tp.Aonly(polys));
    EXPECT_FALSE(tp.intersection(polys));
    TpolyXyValues u;
    ASSERT_TRUE(tp.Union(u));
    GEOSGeometry* gl = geos.line(cut[0]);
    GEOSGeometry* gb = geos.polygon(sq);
    expectNearRel(areaOfPoly(u), geos.areaOf('u', gl, gb), "Union");
    GEOSGeom_destroy_r(geos.h, gl);
    GEOSGeom_destroy_r(geos.h, gb);
  }
  {
    SCOPED_TRACE("ov-3.3 A snapped out to a line beyond it");
    // A line 2 units right of A's right side, with two spurs reaching back
    // to A: the gap between A and the line joins A.
    TTwoPolys tp;
    const TpolyXyValues fence = {{{10, 2}, {12, 2}, {12, 8}, {10, 8}}};
    ASSERT_TRUE(tp.load(sq, fence));
    TpolyXyValues xy;
    ASSERT_TRUE(tp.SnapAtoLine(xy, 5, 5, nullptr));
    expectNearRel(areaOfPoly(xy), 112, "A with the gap to the line");
  }
}

TEST(TTwoPolys, boxLoads) {
  const TpolyXyValues b = {square(0, 0, 100)};
  {
    SCOPED_TRACE("ov-4.1 box far from B's outline, its centre inside B");
    TTwoPolys tp;
    const TpolyXyValues a = {square(40, 40, 10)};
    ASSERT_TRUE(tp.loadForA(a, b));
    EXPECT_FALSE(tp.BinA());
    EXPECT_TRUE(tp.AinB());
    EXPECT_TRUE(tp.intersects());
    EXPECT_EQ(tp.faces(), nullptr);
    TpolyPolyXYvalues polys;
    EXPECT_FALSE(tp.Aonly(polys));
    EXPECT_TRUE(polys.empty());
    TpolyXyValues xy = {{{1, 1}}};
    EXPECT_FALSE(tp.Union(xy));
    EXPECT_EQ(xy.size(), 1u);
    Txyvalues line = {{0, 45}, {100, 45}};
    tp.vertexTidy().insertIntersections(line);
    EXPECT_EQ(line.size(), 2u);
  }
  {
    SCOPED_TRACE("ov-4.2 box far from B, its centre outside B");
    TTwoPolys tp;
    const TpolyXyValues a = {square(200, 40, 10)};
    ASSERT_TRUE(tp.loadForA(a, b));
    EXPECT_FALSE(tp.AinB());
    EXPECT_FALSE(tp.intersects());
    TpolyPolyXYvalues polys;
    EXPECT_FALSE(tp.Aonly(polys));
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0], a);
  }
  {
    SCOPED_TRACE("ov-4.3 A across B's edge: only the runs near A take part");
    TTwoPolys tp;
    const TpolyXyValues a = {square(95, 40, 10)};
    ASSERT_TRUE(tp.loadForA(a, b));
    EXPECT_EQ(tp.source->getcount(), 2);
    EXPECT_TRUE(tp.intersects());
    TpolyPolyXYvalues polys;
    ASSERT_TRUE(tp.Aonly(polys));
    expectNearRel(areaOfPolys(polys), 50, "A outside B");
  }
  {
    SCOPED_TRACE("ov-4.4 background drawing");
    TgobArray bg;
    addPoly(bg, {square(0, 0, 10)});
    addPoly(bg, {square(10, 0, 10)});
    addPoly(bg, {square(500, 500, 10)});
    TTwoPolys tp;
    const TpolyXyValues a = {square(5, 2, 10)}; // over the shared edge, up to y 12
    ASSERT_TRUE(tp.loadForA(a, bg, 5, 2, 15, 12));
    EXPECT_TRUE(tp.intersects());
    TpolyPolyXYvalues polys;
    ASSERT_TRUE(tp.Aonly(polys));
    expectNearRel(areaOfPolys(polys), 20, "A above the drawing");
  }
  {
    SCOPED_TRACE("ov-4.5 loadForBox on an empty drawing");
    TTwoPolys tp;
    TgobArray empty;
    TlinksLite& net = tp.loadForBox(empty, 0, 0, 10, 5, true);
    ASSERT_EQ(net.links.size(), 1u);
    EXPECT_NEAR(getLineman().linelength(net.links[0]->xy), 30, 1e-6);
  }
}

TEST(TTwoPolys, loadsWithoutParts) {
  const TpolyXyValues none;
  const TpolyXyValues sq = {square(0, 0, 10)};
  const struct {
    const char* id;
    const TpolyXyValues &a, &b;
    const char* err;
  } cases[] = {
      {"ov-5.1 A empty", none, sq, "A has no parts"},
      {"ov-5.2 B empty", sq, none, "B has no parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(sq, sq)); // a good load first: nothing of it may survive
    EXPECT_FALSE(tp.load(c.a, c.b));
    EXPECT_NE(tp.err().find(c.err), std::string::npos) << tp.err();
    EXPECT_FALSE(tp.intersects());
    EXPECT_EQ(tp.faces(), nullptr);
    TpolyPolyXYvalues polys;
    EXPECT_FALSE(tp.Aonly(polys));
    EXPECT_TRUE(polys.empty());
    TpolyXyValues xy;
    EXPECT_FALSE(tp.Union(xy));
  }
  // The background form needs no B.
  TgobArray bg;
  TTwoPolys tp;
  EXPECT_TRUE(tp.loadForA(sq, bg, 0, 0, 10, 10));
}

// A strip 5 cm by 300 m against a comb whose forty teeth cross it, at the
// origin and at national-grid coordinates: each piece keeps GEOS's area to
// 1e-6 of the strip's, and the strip's corners come out bit for bit (the
// network's coordinate grid moved every vertex and crossing by up to half a
// step, 2e-6 of the strip's area along its length).
TEST(TTwoPolys, aThinStripAcrossACombKeepsGeosAreasAndItsCorners) {
  kvtopo::Geos geos;
  for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}})
    for (const double turn : {0.0, 0.3}) {
      SCOPED_TRACE(testing::Message() << "at " << off.x << ", " << off.y << " turned " << turn);
      auto placed = [&](double u, double v, double a) {
        return xyrec{off.x + 500 + u * std::cos(a) - v * std::sin(a),
                     off.y + 500 + u * std::sin(a) + v * std::cos(a)};
      };
      Txyvalues strip;
      for (const auto& [u, v] : {std::pair{-150.0, -0.025},
                                 {-150.0, 0.025},
                                 {150.0, 0.025},
                                 {150.0, -0.025},
                                 {-150.0, -0.025}})
        strip.push_back(placed(u, v, turn));
      strip = clockwise(strip);
      // The comb: a back below the strip and teeth 7 wide reaching past it.
      Txyvalues comb{placed(-170, -30, turn + 0.1)};
      for (int k = 0; k < 20; k++) {
        const double u = -160 + 15.5 * k;
        comb.push_back(placed(u, -20, turn + 0.1));
        comb.push_back(placed(u, 20, turn + 0.1));
        comb.push_back(placed(u + 7, 20, turn + 0.1));
        comb.push_back(placed(u + 7, -20, turn + 0.1));
      }
      comb.push_back(placed(170, -20, turn + 0.1));
      comb.push_back(placed(170, -30, turn + 0.1));
      comb.push_back(comb.front());
      comb = clockwise(comb);
      const TpolyXyValues a{strip}, b{comb};
      TTwoPolys tp;
      ASSERT_TRUE(tp.load(a, b));
      GEOSGeometry* ga = geos.polygon(a);
      GEOSGeometry* gb = geos.polygon(b);
      const double stripArea = geos.area(ga);
      TpolyPolyXYvalues inter, only;
      ASSERT_TRUE(tp.intersection(inter));
      ASSERT_TRUE(tp.Aonly(only));
      EXPECT_NEAR(areaOfPolys(inter), geos.areaOf('i', ga, gb), 1e-6 * stripArea);
      EXPECT_NEAR(areaOfPolys(only), geos.areaOf('d', ga, gb), 1e-6 * stripArea);
      GEOSGeom_destroy_r(geos.h, ga);
      GEOSGeom_destroy_r(geos.h, gb);
      for (size_t k = 0; k + 1 < strip.size(); k++) {
        bool kept = false;
        for (const TpolyPolyXYvalues* pieces : {&inter, &only})
          for (const TpolyXyValues& p : *pieces)
            for (const xyrec& v : p[0]) kept = kept || (v.x == strip[k].x && v.y == strip[k].y);
        EXPECT_TRUE(kept) << "corner " << k;
      }
    }
}

TEST(TTwoPolys, postCheckVerticesTakesTheCrossings) {
  TTwoPolys tp;
  const TpolyXyValues a = {square(0, 0, 10)};
  TpolyXyValues b = {square(5, 5, 10)};
  ASSERT_TRUE(tp.load(a, b));
  const size_t before = b[0].size();
  tp.PostCheckVertices(b);
  // The crossings (10, 5) and (5, 10) lie on B's sides: two new vertices.
  EXPECT_EQ(b[0].size(), before + 2);
  EXPECT_TRUE(getLineman().PointOnLine(10, 5, 1e-9, b[0]));
}

} // namespace

namespace {

TEST(TTwoPolys, degenerateOutlinesDoNotCrash) {
  const double nan = std::nan("");
  const struct {
    const char* id;
    TpolyXyValues a, b;
  } cases[] = {
      {"deg-1 A one point", {{{1, 1}}}, {square(0, 0, 10)}},
      {"deg-2 A two equal points", {{{1, 1}, {1, 1}}}, {square(0, 0, 10)}},
      {"deg-3 B an empty part", {square(0, 0, 10)}, {{}}},
      {"deg-4 B not a number", {square(0, 0, 10)}, {{{nan, 1}, {2, nan}, {3, 3}, {nan, 1}}}},
      {"deg-5 A a ring without area", {{{0, 0}, {5, 5}, {10, 10}, {0, 0}}}, {square(0, 0, 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TTwoPolys tp;
    tp.load(c.a, c.b);
    TpolyPolyXYvalues polys;
    TpolyXyValues xy;
    tp.Aonly(polys);
    tp.intersection(polys);
    tp.Union(xy);
    tp.AorGaps(xy);
    tp.loadForA(c.a, c.b);
    tp.Aonly(polys);
  }
}

} // namespace
