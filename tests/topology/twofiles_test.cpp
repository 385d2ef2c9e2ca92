// The overlay of two drawings judged by GEOS: the pieces of two coverages,
// lines of A cut at B's boundaries, the five views, the attributes of A and
// B on the pieces and the transfers by location; and the crop to a drawing,
// which stands on the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_crop.h"
#include "topology/r_twoFiles.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

// The drawings span about 1,000 units; the network's 2^32 grid moves
// crossings by about a grid step, so areas agree to 1e-4 (1e-10 of the
// extent squared) and lengths to 1e-6.
constexpr double kAreaTolTF = 1e-4;
constexpr double kLengthTolTF = 1e-6;

int32_t colTF(Tgob* ob, int32_t c) {
  return std::stoi(ob->getcol(c));
}

double lineLengthTF(const TpolyXyValues& parts) {
  double s = 0;
  for (const Txyvalues& l : parts)
    for (size_t k = 0; k + 1 < l.size(); k++)
      s += std::hypot(l[k + 1].x - l[k].x, l[k + 1].y - l[k].y);
  return s;
}

// The GEOS union of every polygon of g (owned by the caller).
GEOSGeometry* unionTF(kvtopo::Geos& geos, TgobArray& g) {
  GEOSGeometry* c = geos.collection(g);
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
  geos.free(c);
  return u;
}

} // namespace

TEST(TwoFiles, TwoSquaresOverlappingByAQuarterGiveThreePiecesAndTheViews) {
  kvtopo::KeepTol keep;
  TgobArray a, b;
  addPoly(a, {square(0, 0, 10)});
  addPoly(b, {square(5, 5, 10)});
  a.updateBounds();
  b.updateBounds();
  const double tol = getTrig().equality;
  TtwoFiles tf;
  ASSERT_TRUE(tf.intersect(a, b));
  EXPECT_EQ(getTrig().equality, tol);
  std::map<std::string, double> pieces;
  TgobArray& all = tf.allPolys();
  for (int32_t i = 0; i < all.count(); i++)
    pieces[all.getItem(i)->getcol(0) + "/" + all.getItem(i)->getcol(1)] +=
        kvtopo::polyArea(all.getItem(i)->xy);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_NEAR(pieces["0/-1"], 75, 1e-9);
  EXPECT_NEAR(pieces["0/0"], 25, 1e-9);
  EXPECT_NEAR(pieces["-1/0"], 75, 1e-9);
  EXPECT_EQ(tf.getAandB().count(), 1);
  EXPECT_EQ(tf.getA().count(), 2);
  EXPECT_EQ(tf.getB().count(), 2);
  EXPECT_EQ(tf.getNotA().count(), 1);
  EXPECT_EQ(tf.getNotB().count(), 1);
  // A view holds the very pieces, and owns none of them.
  EXPECT_EQ(tf.getAandB().getItem(0)->getcol(1), "0");
  bool same = false;
  for (int32_t i = 0; i < all.count(); i++)
    same = same || all.getItem(i) == tf.getAandB().getItem(0);
  EXPECT_TRUE(same);

  // Apart: a piece each, and no piece in both.
  TgobArray far;
  addPoly(far, {square(50, 50, 10)});
  far.updateBounds();
  EXPECT_FALSE(tf.intersect(a, far));
  EXPECT_EQ(tf.allPolys().count(), 2);
  EXPECT_EQ(tf.getAandB().count(), 0);
  // No polygons at all: false and nothing.
  TgobArray lines;
  addLine(lines, {{0, 0}, {10, 10}});
  EXPECT_FALSE(tf.intersect(lines, lines));
  EXPECT_EQ(tf.allPolys().count(), 0);
  // The excluded object of A takes no part.
  addPoly(a, {square(100, 100, 5)});
  EXPECT_TRUE(tf.intersect(a, b, 1));
  EXPECT_EQ(tf.getA().count(), 2);
  EXPECT_TRUE(tf.intersect(a, b, 0) == false);
  EXPECT_EQ(tf.getA().count(), 1);
  EXPECT_EQ(tf.getA().getItem(0)->getcol(0), "1");
}

TEST(TwoFiles, PiecesOfTwoCoveragesTileTheUnionAndMatchGeosPairByPair) {
  kvtopo::Geos geos;
  TgobArray a, b;
  kvtopo::voronoiCoverage(geos, 80, 7, 1000, 1000, a);
  kvtopo::voronoiCoverage(geos, 60, 11, 1000, 1000, b);
  for (int32_t i = 0; i < b.count(); i++) {
    for (Txyvalues& r : b.getItem(i)->xy)
      for (xyrec& p : r) p = {p.x + 137.25, p.y + 61.5};
    b.getItem(i)->updateBounds();
  }
  b.updateBounds();
  TtwoFiles tf;
  ASSERT_TRUE(tf.intersect(a, b));
  TgobArray& all = tf.allPolys();
  std::map<std::pair<int32_t, int32_t>, double> got;
  double total = 0;
  for (int32_t i = 0; i < all.count(); i++) {
    Tgob* ob = all.getItem(i);
    const double ar = kvtopo::polyArea(ob->xy);
    EXPECT_GT(ar, 0);
    got[{colTF(ob, 0), colTF(ob, 1)}] += ar;
    total += ar;
  }
  GEOSGeometry* ua = unionTF(geos, a);
  GEOSGeometry* ub = unionTF(geos, b);
  GEOSGeometry* uab = GEOSUnion_r(geos.h, ua, ub);
  EXPECT_NEAR(total, geos.area(uab), 1e-8 * geos.area(uab)); // no piece twice, no hole
  // Every (a, b) piece: intersection, or difference from the other drawing.
  std::map<std::pair<int32_t, int32_t>, double> want;
  std::vector<GEOSGeometry*> pa, pb;
  for (int32_t i = 0; i < a.count(); i++) pa.push_back(geos.polygon(a.getItem(i)->xy));
  for (int32_t k = 0; k < b.count(); k++) pb.push_back(geos.polygon(b.getItem(k)->xy));
  for (int32_t i = 0; i < a.count(); i++) {
    for (int32_t k = 0; k < b.count(); k++) {
      const double ar = geos.areaOf('i', pa[size_t(i)], pb[size_t(k)]);
      if (ar > 1e-6) want[{i, k}] = ar;
    }
    const double d = geos.areaOf('d', pa[size_t(i)], ub);
    if (d > 1e-6) want[{i, -1}] = d;
  }
  for (int32_t k = 0; k < b.count(); k++) {
    const double d = geos.areaOf('d', pb[size_t(k)], ua);
    if (d > 1e-6) want[{-1, k}] = d;
  }
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [key, area] : want) {
    SCOPED_TRACE(std::to_string(key.first) + "/" + std::to_string(key.second));
    EXPECT_NEAR(got[key], area, kAreaTolTF);
  }
  for (GEOSGeometry* g : pa) geos.free(g);
  for (GEOSGeometry* g : pb) geos.free(g);
  for (GEOSGeometry* g : {ua, ub, uab}) geos.free(g);
}

TEST(TwoFiles, LinesAndPointsOfATakeThePolygonsOfBAsGeosCutsThem) {
  kvtopo::Geos geos;
  TgobArray a, b;
  kvtopo::voronoiCoverage(geos, 25, 3, 1000, 1000, b);
  addPoly(b, {square(100, 100, 300)}); // overlaps several cells: lines run in both
  b.updateBounds();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> pos(-100, 1100);
  for (int k = 0; k < 40; k++) {
    Txyvalues l;
    for (int j = 0; j < 2 + k % 4; j++) l.push_back({pos(rng), pos(rng)});
    addLine(a, l);
  }
  const int32_t inside = a.add(o_point, Txyvalues{{250, 250}});
  const int32_t outside = a.add(o_text, Txyvalues{{2000, 2000}});
  const int32_t onEdge = a.add(o_point, Txyvalues{{1000, 500}}); // on the coverage's east edge
  a.updateBounds();
  TtwoFiles tf;
  EXPECT_FALSE(tf.intersect(a, b)); // no polygon piece: false, pieces all the same
  std::map<std::pair<int32_t, int32_t>, double> got;
  std::map<int32_t, int32_t> pointIn;
  TgobArray& all = tf.allPolys();
  for (int32_t i = 0; i < all.count(); i++) {
    Tgob* ob = all.getItem(i);
    if (ob->obType() == o_line)
      got[{colTF(ob, 0), colTF(ob, 1)}] += lineLengthTF(ob->xy);
    else
      pointIn[colTF(ob, 0)] = colTF(ob, 1);
  }
  std::map<std::pair<int32_t, int32_t>, double> want;
  for (int32_t n = 0; n < 40; n++) {
    GEOSGeometry* l = geos.line(a.getItem(n)->xy[0]);
    for (int32_t k = 0; k < b.count(); k++) {
      GEOSGeometry* p = geos.polygon(b.getItem(k)->xy);
      GEOSGeometry* cut = GEOSIntersection_r(geos.h, l, p);
      const double len = geos.length(cut);
      if (len > 1e-6) want[{n, k}] = len;
      geos.free(cut);
      geos.free(p);
    }
    geos.free(l);
  }
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [key, len] : want) {
    SCOPED_TRACE(std::to_string(key.first) + "/" + std::to_string(key.second));
    EXPECT_NEAR(got[key], len, kLengthTolTF);
  }
  EXPECT_GE(pointIn.at(inside), 0);
  EXPECT_EQ(pointIn.at(outside), -1);
  EXPECT_GE(pointIn.at(onEdge), 0);
  // The text outside is in notB and not in B.
  auto holds = [&](TgobArray& v, int32_t n) {
    for (int32_t i = 0; i < v.count(); i++)
      if (colTF(v.getItem(i), 0) == n) return true;
    return false;
  };
  EXPECT_TRUE(holds(tf.getNotB(), outside));
  EXPECT_FALSE(holds(tf.getB(), outside));
}

TEST(TwoFiles, PiecesTakeTheValuesOfAAndBAndTransfersGoByLocation) {
  TgobArray a, b;
  a.addColumn("NAME", "", ftString);
  b.addColumn("name", "", ftString);
  b.addColumn("AREA", "", ftString);
  addPoly(a, {square(0, 0, 10)});
  a.getItem(0)->setcol(0, "field");
  addPoly(b, {square(5, 5, 10)});
  b.getItem(0)->setcol(0, "wood");
  b.getItem(0)->setcol(1, "100");
  a.updateBounds();
  b.updateBounds();
  TtwoFiles tf;
  ASSERT_TRUE(tf.intersect(a, b));
  std::unique_ptr<TgobArray> out;
  tf.inheritAttributes(tf.allPolys(), out, true, true);
  ASSERT_EQ(out->columns().count(), 3);
  EXPECT_EQ(out->columns().getName(0), "NAME");
  EXPECT_EQ(out->columns().getName(1), "name (2)");
  EXPECT_EQ(out->columns().getName(2), "AREA");
  std::map<std::string, std::string> byPlace;
  for (int32_t i = 0; i < out->count(); i++) {
    Tgob* ob = out->getItem(i);
    byPlace[ob->getcol(0) + "|" + ob->getcol(1)] = ob->getcol(2);
  }
  EXPECT_EQ(byPlace.count("field|"), 1u);
  EXPECT_EQ(byPlace["field|wood"], "100");
  EXPECT_EQ(byPlace["|wood"], "100"); // only in B: B's values after A's empty ones
  tf.inheritAttributes(tf.getAandB(), out, false, true);
  ASSERT_EQ(out->count(), 1);
  EXPECT_EQ(out->columns().getName(0), "name");
  EXPECT_EQ(out->getItem(0)->getcol(0), "wood");

  // From points: two points in one polygon, the later wins; merged
  // columns get " (2)" and the values there before stay.
  TgobArray polys, pts;
  polys.addColumn("AREA", "", ftString);
  addPoly(polys, {square(0, 0, 10)});
  addPoly(polys, {square(20, 0, 10)});
  polys.getItem(0)->setcol(0, "first");
  polys.getItem(1)->setcol(0, "second");
  pts.addColumn("AREA", "", ftString);
  pts.addColumn("kind", "", ftString);
  for (auto [x, v] : {std::pair{2.0, "early"}, {8.0, "late"}, {50.0, "nowhere"}}) {
    const int32_t i = pts.addPoint(x, 5);
    pts.getItem(i)->setcol(0, v);
    pts.getItem(i)->setcol(1, "k");
    pts.getItem(i)->setcol(col_caption, std::string("c-") + v);
  }
  polys.updateBounds();
  pts.updateBounds();
  tf.inheritAttributesFromPoints(polys, pts, {0, col_caption}, true);
  ASSERT_EQ(polys.columns().count(), 2);
  EXPECT_EQ(polys.columns().getName(1), "AREA (2)");
  EXPECT_EQ(polys.getItem(0)->getcol(0), "first");
  EXPECT_EQ(polys.getItem(0)->getcol(1), "late");
  EXPECT_EQ(polys.getItem(0)->getcaption(), "c-late");
  EXPECT_EQ(polys.getItem(1)->getcol(1), "");
  // Without merge the schema is the listed columns and old values go.
  tf.inheritAttributesFromPoints(polys, pts, {1}, false);
  ASSERT_EQ(polys.columns().count(), 1);
  EXPECT_EQ(polys.columns().getName(0), "kind");
  EXPECT_EQ(polys.getItem(0)->getcol(0), "k");
  EXPECT_EQ(polys.getItem(1)->getcol(0), "");

  // From lines: each line by the middle of its first part.
  TgobArray roads;
  roads.addColumn("road", "", ftString);
  roads.getItem(addLine(roads, {{21, 5}, {29, 5}}))->setcol(0, "A1");
  roads.getItem(addLine(roads, {{-5, 5}, {35, 5}}))->setcol(0, "M4"); // middle at 15: in neither
  roads.updateBounds();
  tf.inheritAttributesFromLines(polys, roads, {0}, false);
  EXPECT_EQ(polys.getItem(1)->getcol(0), "A1");
  EXPECT_EQ(polys.getItem(0)->getcol(0), "");

  // From polygons: each object by its label point.
  TgobArray targets;
  targets.addPoint(25, 5);
  targets.addPoint(90, 90);
  targets.updateBounds();
  tf.inheritAttributesFromPolygons(targets, polys, {0}, false);
  EXPECT_EQ(targets.columns().getName(0), "road");
  EXPECT_EQ(targets.getItem(0)->getcol(0), "A1");
  EXPECT_EQ(targets.getItem(1)->getcol(0), "");
}

TEST(TwoFiles, CropToADrawingEqualsGeosForOverlappingPolygonsAndKeepsTheirValues) {
  kvtopo::Geos geos;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> pos(0, 900), side(20, 200);
  TgobArray g, clipper;
  g.addColumn("n", "", ftString);
  std::vector<TpolyXyValues> before;
  for (int k = 0; k < 40; k++) {
    const double x = pos(rng), y = pos(rng), s = side(rng);
    TpolyXyValues rings = {square(x, y, s)};
    if (k % 5 == 0) rings.push_back(kvtopo::clockwise(square(x + s / 4, y + s / 4, s / 2), false));
    g.getItem(addPoly(g, rings))->setcol(0, std::to_string(k));
    before.push_back(rings);
  }
  g.updateBounds();
  // Two mask polygons that meet along x = 500 and a third overlapping both.
  addPoly(clipper, {kvtopo::rect(100, 100, 500, 800)});
  addPoly(clipper, {kvtopo::rect(500, 100, 850, 800)});
  addPoly(clipper, {kvtopo::rect(450, 600, 950, 950)});
  clipper.updateBounds();
  GEOSGeometry* mask = unionTF(geos, clipper);
  ASSERT_TRUE(Tcrop().crop(g, clipper));
  std::map<int, double> got;
  std::map<int, int> pieces;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    ASSERT_EQ(ob->obType(), o_polyGon);
    got[std::stoi(ob->getcol(0))] += kvtopo::polyArea(ob->xy);
    pieces[std::stoi(ob->getcol(0))]++;
  }
  for (int k = 0; k < 40; k++) {
    SCOPED_TRACE(k);
    GEOSGeometry* p = geos.polygon(before[size_t(k)]);
    GEOSGeometry* cut = GEOSIntersection_r(geos.h, p, mask);
    EXPECT_NEAR(got[k], geos.area(cut), kAreaTolTF);
    // The mask's inner borders cut nothing: one piece per GEOS polygon.
    if (geos.area(cut) > 0) {
      EXPECT_EQ(pieces[k], GEOSGetNumGeometries_r(geos.h, cut));
    }
    geos.free(cut);
    geos.free(p);
  }
  geos.free(mask);
}
