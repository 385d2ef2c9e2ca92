// Small shapes on which the overlay, the line and polygon networks, the
// noding and the polygon brushes must give GEOS's answer: crossings close to
// a long edge's end, label points on a face's own boundary, spikes, clipping
// to a mask, erasing and merging, collinear and repeated lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_intersect.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::polyArea;
using kvtopo::rect;
using kvtopo::square;

namespace {

double areaOfPolysAG(const TpolyPolyXYvalues& polys) {
  double a = 0;
  for (const TpolyXyValues& p : polys) a += polyArea(p);
  return a;
}

// The faces of a line drawing as the tools build them: tidied, noded, dangles
// dropped, traced. Returns the face count; areas in `areas`.
int32_t polygonizeAG(const TpolyXyValues& lines, double& area) {
  kvtopo::KeepTol keep;
  TgobArray g;
  for (const Txyvalues& l : lines) addLine(g, l);
  TvertexTidy vt;
  vt.setg(&g);
  TpolyXyValues out;
  vt.SaveAsLines(out);
  TlinksLite net;
  net.MakeFromLines(out);
  net.DeleteDangles();
  TgobArray& faces = net.allPolys();
  area = 0;
  int32_t n = 0;
  for (Tgob* f : faces.a) {
    const double a = getLineman().area(f->xy);
    area += a;
    n += a > 0;
  }
  return n;
}

// GEOS's polygonize of the lines, noded first: face count and area.
int32_t geosPolygonizeAG(kvtopo::Geos& geos, const TpolyXyValues& lines, double& area) {
  std::vector<GEOSGeometry*> ls;
  for (const Txyvalues& l : lines) ls.push_back(geos.line(l));
  GEOSGeometry* ml =
      GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
  GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* polys = GEOSPolygonize_r(geos.h, parts, 1);
  area = geos.area(polys);
  const int32_t n = GEOSGetNumGeometries_r(geos.h, polys);
  GEOSGeom_destroy_r(geos.h, polys);
  GEOSGeom_destroy_r(geos.h, noded);
  GEOSGeom_destroy_r(geos.h, ml);
  return n;
}

} // namespace

// The pieces of two-polygon overlays against GEOS's difference, intersection
// and union on shapes that used to lose or invent area.
TEST(overlayAgrees, smallShapes) {
  const Txyvalues spike = clockwise(
      {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50.0000000005, 0}, {50, 60}, {49.9999999995, 0}});
  const Txyvalues ell = clockwise({{0, 0}, {0, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 0}});
  const struct {
    const char* id;
    TpolyXyValues a, b;
  } cases[] = {
      // A crossing 0.005 from the end of a 100-long edge is a crossing.
      {"shifted 0.005", {square(0, 0, 100)}, {square(0.005, 0.005, 100)}},
      {"shifted 0.01", {square(0, 0, 100)}, {square(0.01, 0.01, 100)}},
      {"shifted 0.02 on a 10 km square", {square(0, 0, 10000)}, {square(0.02, 0.02, 10000)}},
      // The L's label point used to be its inner corner (10, 10), on its boundary.
      {"L far from B", {ell}, {square(100, 100, 10)}},
      {"L beside B", {ell}, {square(20, 0, 10)}},
      // A spike 1e-9 wide crossing B: it has no area and must not empty the overlay.
      {"spike across B", {spike}, {rect(20, 20, 80, 80)}},
  };
  kvtopo::Geos geos;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const double tolArea = 1e-6 * std::max(polyArea(c.a), polyArea(c.b));
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(c.a, c.b));
    GEOSGeometry* ga = geos.polygon(c.a);
    GEOSGeometry* gb = geos.polygon(c.b);
    TpolyPolyXYvalues polys;
    tp.Aonly(polys);
    EXPECT_NEAR(areaOfPolysAG(polys), geos.areaOf('d', ga, gb), tolArea) << "A only";
    tp.intersection(polys);
    EXPECT_NEAR(areaOfPolysAG(polys), geos.areaOf('i', ga, gb), tolArea) << "intersection";
    tp.AorAandBonly(polys);
    EXPECT_NEAR(areaOfPolysAG(polys), geos.area(ga), tolArea) << "A";
    TpolyXyValues u;
    tp.Union(u);
    GEOSGeometry* gu = GEOSUnion_r(geos.h, ga, gb);
    if (GEOSGeomTypeId_r(geos.h, gu) == GEOS_POLYGON) {
      EXPECT_NEAR(polyArea(u), geos.area(gu), tolArea) << "union";
    }
    GEOSGeom_destroy_r(geos.h, gu);
    GEOSGeom_destroy_r(geos.h, ga);
    GEOSGeom_destroy_r(geos.h, gb);
  }
}

TEST(lineNetworkAgrees, facesOfLineSets) {
  const Txyvalues sq = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const struct {
    const char* id;
    TpolyXyValues lines;
    int32_t faces;
  } cases[] = {
      {"crossing 0.005 beyond a 100-long edge",
       {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{0, 50}, {100.005, 60}}},
       2},
      {"collinear overlap",
       {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}, {{0, 0}, {0, 5}, {15, 5}, {15, 0}}},
       1},
      {"square twice", {sq, sq}, 1},
      {"square and its diagonal twice", {sq, {{0, 0}, {10, 10}}, {{10, 10}, {0, 0}}}, 2},
      {"two crossing segments", {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}, 0},
  };
  kvtopo::Geos geos;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    double ours = 0, theirs = 0;
    const int32_t n = polygonizeAG(c.lines, ours);
    EXPECT_EQ(geosPolygonizeAG(geos, c.lines, theirs), c.faces);
    EXPECT_EQ(n, c.faces);
    EXPECT_NEAR(ours, theirs, 1e-6 * std::max(1.0, theirs));
    // The same lines split by the line network and traced straight away.
    kvtopo::KeepTol keep;
    TlineNet ln;
    ln.xy = c.lines;
    ln.findIntersections();
    TlinksLite net;
    net.MakeFromLines(ln.xy);
    net.DeleteDangles();
    double area = 0;
    int32_t faces = 0;
    for (Tgob* f : net.allPolys().a) {
      area += getLineman().area(f->xy);
      faces++;
    }
    EXPECT_EQ(faces, c.faces) << "line network";
    EXPECT_NEAR(area, theirs, 1e-6 * std::max(1.0, theirs)) << "line network";
  }
}

// Crossing lines noded into the network, dangles left in: walking round
// them encloses nothing, so there is no face, whatever area rounding leaves.
TEST(lineNetworkAgrees, walksRoundLinesAreNoFaces) {
  kvtopo::KeepTol keep;
  const TpolyXyValues sets[] = {
      {{{0, 0}, {10, 10.3}}, {{0, 10}, {10.7, 0}}},
      {{{0.1, 0.2}, {10.3, 10.7}}, {{0.3, 9.1}, {10.7, 0.9}}, {{1, 12.1}, {2.3, 6.7}}},
  };
  for (const TpolyXyValues& lines : sets) {
    TgobArray g;
    for (const Txyvalues& l : lines) addLine(g, l);
    TvertexTidy vt;
    vt.setg(&g);
    TpolyXyValues out;
    vt.SaveAsLines(out);
    TlinksLite net;
    net.MakeFromLines(out);
    EXPECT_EQ(net.allPolys().getcount(), 0);
    EXPECT_EQ(net.outer->getcount(), 0);
  }
}

TEST(lineNetworkAgrees, nodingOnlyWhereLinesMeet) {
  const struct {
    const char* id;
    TpolyXyValues lines;
    size_t count; // lines after splitting
  } cases[] = {
      // 0.004 short of a 100-long line: nothing meets, nothing is split.
      {"stops short", {{{0, 0}, {100, 0}}, {{50, 0.004}, {50, 100}}}, 2},
      // A crossing 0.005 from the far end of a 100-long line splits it.
      {"crosses near the end", {{{0, 0}, {100, 0}}, {{99.995, -10}, {99.995, 10}}}, 4},
      {"crosses at a vertex", {{{0, 0}, {50, 0}, {100, 0}}, {{50, -10}, {50, 10}}}, 4},
      {"collinear overlap", {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}}, 4},
      // A line crossing itself is split there as GEOS's noder splits it.
      {"self-crossing line", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 3},
      {"self-crossing ring", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}}, 3},
      {"line through its own vertex", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}}}, 3},
      {"line ending on itself", {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}}}, 2},
      {"self-crossing beside another",
       {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {{3, -1}, {3, 11}}},
       8},
  };
  kvtopo::Geos geos;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TlineNet ln;
    ln.xy = c.lines;
    ln.findIntersections();
    EXPECT_EQ(ln.xy.size(), c.count);
    // GEOS's noding of the same lines gives the same pieces.
    std::vector<GEOSGeometry*> ls;
    for (const Txyvalues& l : c.lines) ls.push_back(geos.line(l));
    GEOSGeometry* ml =
        GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
    // GEOS keeps a stretch two lines share once; a piece is told by its ends
    // and its length (to 1e-6 on the grid the lines are snapped to).
    using Tend = std::pair<long, long>;
    using Tpiece = std::pair<std::pair<Tend, Tend>, long>;
    auto pieceOf = [](const Txyvalues& l) {
      const Tend a{std::lround(l.front().x * 1e6), std::lround(l.front().y * 1e6)};
      const Tend b{std::lround(l.back().x * 1e6), std::lround(l.back().y * 1e6)};
      return Tpiece{{std::min(a, b), std::max(a, b)},
                    std::lround(getLineman().linelength(l) * 1e6)};
    };
    std::set<Tpiece> distinct, theirs;
    for (const Txyvalues& l : ln.xy) distinct.insert(pieceOf(l));
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, noded); i++) {
      const GEOSCoordSequence* sq =
          GEOSGeom_getCoordSeq_r(geos.h, GEOSGetGeometryN_r(geos.h, noded, i));
      unsigned m = 0;
      GEOSCoordSeq_getSize_r(geos.h, sq, &m);
      Txyvalues l(m);
      for (unsigned k = 0; k < m; k++) GEOSCoordSeq_getXY_r(geos.h, sq, k, &l[k].x, &l[k].y);
      theirs.insert(pieceOf(l));
    }
    EXPECT_EQ(size_t(GEOSGetNumGeometries_r(geos.h, noded)), distinct.size());
    EXPECT_EQ(distinct, theirs);
    GEOSGeom_destroy_r(geos.h, noded);
    GEOSGeom_destroy_r(geos.h, ml);
  }
}

TEST(polygonNetworkAgrees, gapsTouchingAtACorner) {
  kvtopo::KeepTol keep;
  // A 4 x 4 grid of unit-10 cells without (1, 1) and (2, 2): two gaps that
  // touch at the corner (20, 20).
  TgobArray g;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      if (!((r == 1 && c == 1) || (r == 2 && c == 2))) addPoly(g, {square(c * 10, r * 10, 10)});
  TlinksLite net;
  net.MakeFromPolys2(g);
  TgobArray& faces = net.allPolys();
  int32_t n = 0;
  for (Tgob* f : faces.a) {
    EXPECT_NEAR(std::fabs(getLineman().area(f->xy)), 100, 1e-9);
    n++;
  }
  EXPECT_EQ(n, 16);
}

// Two squares touching at a corner inside a larger one: the face round them
// has two holes that meet at a point, never one hole touching itself.
TEST(polygonNetworkAgrees, holesTouchingAtACorner) {
  kvtopo::KeepTol keep;
  kvtopo::Geos geos;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "rings reversed" : "rings clockwise");
    TpolyXyValues lines = {square(0, 0, 100), square(20, 20, 30), square(50, 50, 30)};
    if (reversed)
      for (Txyvalues& l : lines) std::reverse(l.begin(), l.end());
    TlineNet ln;
    ln.xy = lines;
    ln.findIntersections(); // the corner becomes a node of both squares
    TlinksLite net;
    net.MakeFromLines(ln.xy);
    TgobArray& faces = net.allPolys();
    ASSERT_EQ(faces.getcount(), 3);
    double area = 0;
    for (Tgob* f : faces.a) {
      GEOSGeometry* p = geos.multi({f->xy});
      EXPECT_TRUE(geos.valid(p));
      GEOSGeom_destroy_r(geos.h, p);
      area += polyArea(f->xy);
      if (f->xy.size() > 1) {
        EXPECT_EQ(f->xy.size(), 3u) << "the face round the squares";
      }
    }
    EXPECT_NEAR(area, 10000, 1e-9);
  }
}

TEST(brushesAgree, clipEraseAndMerge) {
  TpolyAdd pa;
  {
    SCOPED_TRACE("area crossing a mask polygon");
    TgobArray mask;
    addPoly(mask, {square(0, 0, 10)});
    TpolyPolyXYvalues pieces;
    EXPECT_EQ(pa.clipToOutline(mask, square(5, 5, 20), pieces), 3);
    EXPECT_NEAR(areaOfPolysAG(pieces), 25, 1e-9);
  }
  {
    SCOPED_TRACE("erase an area identical to the polygon");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    EXPECT_TRUE(pa.Erase(g, {square(0, 0, 10)}));
    EXPECT_EQ(g.getcount(), 0);
  }
  {
    SCOPED_TRACE("overwrite with an area identical to the polygon");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    pa.AddOverwrite(nullptr, g, TpolyXyValues{square(0, 0, 10)});
    ASSERT_EQ(g.getcount(), 1);
    EXPECT_NEAR(polyArea(g.a[0]->xy), 100, 1e-9);
  }
  {
    SCOPED_TRACE("merge an area identical to one of two polygons");
    TgobArray g;
    addPoly(g, {square(20, 0, 10)});
    addPoly(g, {square(0, 0, 10)});
    pa.AddMerge(g, TpolyXyValues{rect(5, 2, 25, 8)});
    ASSERT_EQ(g.getcount(), 1);
    EXPECT_NEAR(polyArea(g.a[0]->xy), 200 + 10 * 6, 1e-9);
    TgobArray h;
    addPoly(h, {square(0, 0, 10)});
    addPoly(h, {square(0, 0, 10)});
    pa.AddMerge(h, TpolyXyValues{rect(5, 2, 25, 8)});
    ASSERT_EQ(h.getcount(), 1);
    EXPECT_NEAR(polyArea(h.a[0]->xy), 100 + 15 * 6, 1e-9);
  }
}

TEST(polygonNetworkAgrees, facesKnowTheirSourceAndEdgesKeepHoles) {
  kvtopo::KeepTol keep;
  {
    SCOPED_TRACE("an L whose label point was its inner corner, a square in its notch");
    TgobArray src;
    addPoly(src, {square(10, 0, 10)});
    addPoly(src, {clockwise({{0, 0}, {0, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 0}})});
    TpolyNet pn;
    pn.load(src, true);
    TgobArray& faces = pn.allPolygons();
    ASSERT_EQ(faces.getcount(), 2);
    for (int32_t i = 0; i < faces.getcount(); i++) {
      const double a = getLineman().area(faces.a[size_t(i)]->xy);
      EXPECT_EQ(pn.idList[size_t(i)], a > 200 ? 1 : 0) << "face of area " << a;
    }
    TgobArray& edge = pn.OutsideEdge();
    ASSERT_EQ(edge.getcount(), 1);
    EXPECT_NEAR(polyArea(edge.a[0]->xy), 400, 1e-9);
  }
  {
    SCOPED_TRACE("eight cells round an empty middle");
    TgobArray src;
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        if (r != 1 || c != 1) addPoly(src, {square(c * 10, r * 10, 10)});
    TpolyNet pn;
    pn.load(src, true);
    TgobArray& edge = pn.OutsideEdge();
    ASSERT_EQ(edge.getcount(), 1);
    EXPECT_EQ(edge.a[0]->xy.size(), 2u);
    EXPECT_NEAR(polyArea(edge.a[0]->xy), 800, 1e-9);
  }
  {
    SCOPED_TRACE("two cells touching at a corner");
    TgobArray src;
    addPoly(src, {square(0, 0, 10)});
    addPoly(src, {square(10, 10, 10)});
    TpolyNet pn;
    pn.load(src, true);
    TgobArray& edge = pn.OutsideEdge();
    EXPECT_EQ(edge.getcount(), 2);
    for (Tgob* ob : edge.a) EXPECT_NEAR(polyArea(ob->xy), 100, 1e-9);
  }
  // The hole's own label point lies in the island inside it: the hole still
  // belongs to the frame, never to the smaller island.
  kvtopo::Geos geos;
  for (const bool wellFormed : {true, false}) {
    SCOPED_TRACE(wellFormed ? "island in a frame's hole" : "island in a frame's hole, tidied");
    TgobArray src;
    addPoly(src, {square(0, 0, 100), clockwise(rect(10, 10, 90, 90), false)});
    addPoly(src, {square(30, 30, 40)});
    src.updateBounds();
    TpolyNet pn;
    pn.load(src, wellFormed);
    TgobArray& edge = pn.OutsideEdge();
    ASSERT_EQ(edge.getcount(), 2);
    double area = 0;
    for (Tgob* ob : edge.a) {
      GEOSGeometry* p = geos.multi({ob->xy});
      EXPECT_TRUE(geos.valid(p));
      GEOSGeom_destroy_r(geos.h, p);
      area += polyArea(ob->xy);
    }
    EXPECT_NEAR(area, kvtopo::unionArea(geos, src), 1e-9);
  }
}

// A stroke merged over a coverage: every cell it overlaps and the stroke
// become one polygon, the other cells stay, and nothing is lost.
TEST(brushesAgree, mergeOverACoverage) {
  kvtopo::Geos geos;
  for (uint32_t seed : {7u, 51u, 69u}) {
    SCOPED_TRACE(seed);
    TgobArray g;
    kvtopo::voronoiCoverage(geos, 120, seed, 1000, 1000, g);
    Txyvalues stroke;
    for (int k = 0; k < 48; k++) {
      const double a = -2 * M_PI * k / 48;
      stroke.push_back({500 + 330 * std::cos(a), 480 + 140 * std::sin(a)});
    }
    stroke = clockwise(stroke);
    GEOSGeometry* gs = geos.polygon({stroke});
    int32_t overlapped = 0;
    for (Tgob* ob : g.a) {
      GEOSGeometry* c = geos.polygon(ob->xy);
      overlapped += geos.areaOf('i', c, gs) > 0;
      GEOSGeom_destroy_r(geos.h, c);
    }
    GEOSGeometry* before = geos.collection(g);
    GEOSGeometry* want = GEOSUnion_r(geos.h, before, gs);
    const int32_t count = g.getcount();
    TpolyAdd pa;
    pa.AddMerge(g, TpolyXyValues{stroke});
    EXPECT_EQ(g.getcount(), count - overlapped + 1);
    double sum = 0;
    for (Tgob* ob : g.a) sum += polyArea(ob->xy);
    EXPECT_NEAR(sum, geos.area(want), 1e-6 * 1e6);
    EXPECT_NEAR(kvtopo::unionArea(geos, g), geos.area(want), 1e-6 * 1e6);
    for (GEOSGeometry* x : {gs, before, want}) GEOSGeom_destroy_r(geos.h, x);
  }
}

// The segment test's end band is usnap along the segment, however long it is.
TEST(segmentsAgree, endBandIsAbsolute) {
  Tintersect2024 ix;
  double u1 = 0, u2 = 0;
  // 5e-6 from the end of a 10 km segment: a crossing inside it.
  ASSERT_TRUE(ix.intersects(0, 0, 10000, 0, 9999.999995, -1, 9999.999995, 1, u1, u2));
  EXPECT_EQ(ix.onEnd1(), -1);
  EXPECT_NEAR(u1, 0.9999999995, 1e-12);
  EXPECT_EQ(ix.onEnd2(), -1);
  // 5e-10 from it: at the end.
  ASSERT_TRUE(ix.intersects(0, 0, 10000, 0, 9999.9999999995, -1, 9999.9999999995, 1, u1, u2));
  EXPECT_EQ(ix.onEnd1(), 1);
  // 5e-6 beyond the end: no meeting.
  EXPECT_FALSE(ix.intersects(0, 0, 10000, 0, 10000.000005, -1, 10000.000005, 1, u1, u2));
}
