// Cropping judged by GEOS and by ogr2ogr -clipsrc: polygons, lines, points
// and texts cut to one polygon, to another drawing's polygons and to a box,
// every piece with its object's values, and the frame along the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "tests/common/kvtest.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_crop.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

// The drawings span 1,000 units; the network's coordinate grid has 2^32
// steps across them, so crossings lie within a grid step of the exact ones:
// areas agree to 1e-10 of the extent squared, lengths to 1e-9 of the extent.
constexpr double kAreaTolCR = 1e-4;
constexpr double kLengthTolCR = 1e-6;

Txyvalues starCR(std::mt19937& rng, double cx, double cy, double r1, double r2, int n) {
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

double linesLength(TgobArray& g) {
  double s = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (ob->obType() != o_line) continue;
    for (const Txyvalues& l : ob->xy)
      for (size_t k = 0; k + 1 < l.size(); k++)
        s += std::hypot(l[k + 1].x - l[k].x, l[k + 1].y - l[k].y);
  }
  return s;
}

// A drawing of random stars (polygons, column "n" their number) and random lines.
void randomDrawingCR(std::mt19937& rng, TgobArray& g, int polys, int lines) {
  g.addColumn("n", "", ftString);
  std::uniform_real_distribution<double> pos(0, 1000);
  for (int k = 0; k < polys; k++) {
    const int32_t i = addPoly(g, {starCR(rng, pos(rng), pos(rng), 30, 150, 5 + k % 9)});
    g.getItem(i)->setcol(0, std::to_string(k));
  }
  for (int k = 0; k < lines; k++) {
    Txyvalues l;
    for (int j = 0; j < 2 + k % 5; j++) l.push_back({pos(rng), pos(rng)});
    const int32_t i = addLine(g, l);
    g.getItem(i)->setcol(0, "L" + std::to_string(k));
  }
  g.updateBounds();
}

// Per value of column 0: the area of the polygons and the length of the lines.
std::map<std::string, std::pair<double, double>> measuresCR(TgobArray& g) {
  std::map<std::string, std::pair<double, double>> m;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    auto& e = m[ob->getcol(0)];
    if (ob->obType() == o_polyGon) e.first += kvtopo::polyArea(ob->xy);
    if (ob->obType() == o_line) {
      TgobArray one;
      one.add(o_line, ob->xy[0]);
      e.second += linesLength(one);
    }
  }
  return m;
}

} // namespace

TEST(Crop, ToAPolygonMatchesGeosForPolygonsLinesAndPoints) {
  kvtopo::Geos geos;
  kvtopo::KeepTol keep;
  const double tol = getTrig().equality;
  std::mt19937 rng(133);
  for (int t = 0; t < 10; t++) {
    SCOPED_TRACE(t);
    TgobArray g;
    randomDrawingCR(rng, g, 12, 8);
    TpolyXyValues clip{starCR(rng, 500, 500, 250, 450, 11)};
    if (t % 2) clip.push_back(kvtopo::clockwise(starCR(rng, 500, 500, 40, 90, 7), false));
    // A point on the clip's edge, one inside and one outside.
    const xyrec e0 = clip[0][0], e1 = clip[0][1];
    g.add(o_point, Txyvalues{{(e0.x + e1.x) / 2, (e0.y + e1.y) / 2}});
    g.add(o_point, Txyvalues{{500.0, t % 2 ? 700.0 : 500.0}});
    g.add(o_point, Txyvalues{{-100, -100}});
    GEOSGeometry* C = geos.polygon(clip);
    // The expected measures, per source object.
    std::map<std::string, std::pair<double, double>> want;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (ob->obType() == o_point) continue;
      GEOSGeometry* s = ob->obType() == o_polyGon ? geos.polygon(ob->xy) : geos.line(ob->xy[0]);
      GEOSGeometry* x = GEOSIntersection_r(geos.h, s, C);
      auto& e = want[ob->getcol(0)];
      (ob->obType() == o_polyGon ? e.first : e.second) +=
          ob->obType() == o_polyGon ? geos.area(x) : geos.length(x);
      geos.free(x);
      geos.free(s);
    }
    geos.free(C);
    ASSERT_TRUE(Tcrop().crop(g, clip));
    auto got = measuresCR(g);
    int points = 0;
    for (int32_t i = 0; i < g.count(); i++) points += g.getItem(i)->obType() == o_point;
    EXPECT_EQ(points, 2) << "the edge point and the inside one stay";
    for (const auto& [key, m] : want) {
      SCOPED_TRACE(key);
      EXPECT_NEAR(got[key].first, m.first, kAreaTolCR);
      EXPECT_NEAR(got[key].second, m.second, kLengthTolCR);
    }
    EXPECT_EQ(getTrig().equality, tol);
  }
}

TEST(Crop, ToADrawingKeepsTheValuesOfEveryPieceAndWholeObjectsInside) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  auto named = [&](int32_t i, const char* n) { g.getItem(i)->setcol(0, n); };
  named(addLine(g, {{-50, 50}, {150, 50}}), "road");
  named(g.add(o_point, Txyvalues{{20, 20}}), "well");
  named(g.add(o_text, Txyvalues{{30, 70}}), "label");
  named(g.add(o_point, Txyvalues{{500, 500}}), "far");
  // A multipolygon of two parts, wholly inside the first clipper.
  const int32_t mp = g.add(o_multipolygon, TpolyXyValues{square(10, 10, 10), square(40, 10, 10)});
  named(mp, "islands");
  named(addPoly(g, {square(80, 0, 40)}), "field");
  g.updateBounds();
  TgobArray clipper;
  addPoly(clipper, {square(0, 0, 100)});
  addPoly(clipper, {square(90, 30, 5)}); // overlaps the first: no piece twice
  clipper.updateBounds();
  ASSERT_TRUE(Tcrop().crop(g, clipper));
  std::map<std::string, int> types;
  double roadLength = 0, fieldArea = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    types[ob->getcol(0)] = ob->obType();
    if (ob->getcol(0) == "road") roadLength += std::abs(ob->xy[0].back().x - ob->xy[0].front().x);
    if (ob->getcol(0) == "field") fieldArea += kvtopo::polyArea(ob->xy);
  }
  EXPECT_EQ(types.count("far"), 0u);
  EXPECT_EQ(types["road"], o_line);
  EXPECT_EQ(types["well"], o_point);
  EXPECT_EQ(types["label"], o_text);
  EXPECT_EQ(types["islands"], o_multipolygon);
  EXPECT_NEAR(roadLength, 100, kLengthTolCR);
  EXPECT_NEAR(fieldArea, 20 * 40, kAreaTolCR);
  // Nothing inside: false and the drawing as it was.
  TgobArray far;
  addPoly(far, {square(1000, 1000, 5)});
  far.updateBounds();
  const int32_t n = g.count();
  EXPECT_FALSE(Tcrop().crop(g, far));
  EXPECT_EQ(g.count(), n);
}

// cropToBox against ogr2ogr -clipsrc of the same features written as a
// shapefile: area and length per feature.
TEST(Crop, ToABoxMatchesOgr2ogrClipsrc) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("crop-box");
  std::mt19937 rng(1330);
  TgobArray g;
  randomDrawingCR(rng, g, 25, 15);
  // The features as CSV with WKT, made a shapefile by ogr2ogr.
  std::ostringstream csv;
  csv.precision(17);
  csv << "n,WKT\n";
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    csv << ob->getcol(0) << ",\"" << (ob->obType() == o_polyGon ? "POLYGON ((" : "LINESTRING (");
    const Txyvalues& r = ob->xy[0];
    for (size_t k = 0; k < r.size(); k++) csv << (k ? "," : "") << r[k].x << " " << r[k].y;
    csv << (ob->obType() == o_polyGon ? "))\"\n" : ")\"\n");
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "in.csv", csv.str()));
  const double x1 = 210.5, y1 = 180.25, x2 = 777.75, y2 = 690.5;
  for (const char* layer : {"POLYGON", "LINESTRING"}) {
    SCOPED_TRACE(layer);
    const std::string shp = dir + layer + ".shp";
    auto r = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", shp, dir + "in.csv", "-where",
                              std::string("n ") + (layer[0] == 'P' ? "NOT " : "") + "LIKE 'L%'",
                              "-nlt", layer, "-oo", "GEOM_POSSIBLE_NAMES=WKT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Measured by GDAL after the clip.
  std::map<std::string, double> want;
  for (const char* layer : {"POLYGON", "LINESTRING"}) {
    const std::string clipped = dir + layer + "_c.shp";
    auto r = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", clipped, dir + layer + ".shp",
                              "-clipsrc", std::to_string(x1), std::to_string(y1),
                              std::to_string(x2), std::to_string(y2)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = kvtest::runTool({"ogrinfo", "-q", "-dialect", "SQLite", "-sql",
                         std::string("SELECT n, ") +
                             (layer[0] == 'P' ? "ST_Area(geometry)" : "ST_Length(geometry)") +
                             " AS m FROM \"" + layer + "_c\"",
                         clipped});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string line, key;
    while (std::getline(in, line)) {
      const auto a = line.find("n (String) = ");
      if (a != std::string::npos) key = line.substr(a + 13);
      const auto b = line.find("m (Real) = ");
      if (b != std::string::npos) want[key] += std::stod(line.substr(b + 11));
    }
  }
  ASSERT_FALSE(want.empty());
  TgobArray out;
  ASSERT_TRUE(Tcrop().cropToBox(g, out, x1, y1, x2, y2, false));
  auto got = measuresCR(out);
  for (const auto& [key, m] : want) {
    SCOPED_TRACE(key);
    const double ours = key[0] == 'L' ? got[key].second : got[key].first;
    EXPECT_NEAR(ours, m, key[0] == 'L' ? kLengthTolCR : kAreaTolCR);
  }
  for (const auto& [key, m] : got)
    if (m.first + m.second > 1e-9) {
      EXPECT_TRUE(want.count(key)) << key;
    }
}

TEST(Crop, TheFrameRunsWhereNoEdgeLiesAlongTheBoundsAndTheListRuleStays) {
  kvtopo::KeepTol keep;
  getUtil().allowduplicates = true;
  const double tol = getTrig().equality;
  // Two polygons cut along the west side at x = 0, with a gap between them.
  TgobArray g;
  addPoly(g, {kvtopo::rect(0, 0, 50, 30)});
  addPoly(g, {kvtopo::rect(0, 60, 50, 100)});
  addLine(g, {{50, 0}, {120, 100}});
  g.updateBounds();
  Tcrop().addBoundingBox(g);
  std::vector<Txyvalues> frame;
  for (int32_t i = 3; i < g.count(); i++) frame.push_back(g.getItem(i)->xy[0]);
  // West: only the gap 30..60; north: 50..120; east: all of it; south: 50..120.
  const std::vector<Txyvalues> want = {
      {{0, 30}, {0, 60}}, {{50, 100}, {120, 100}}, {{120, 100}, {120, 0}}, {{120, 0}, {50, 0}}};
  ASSERT_EQ(frame.size(), want.size());
  for (size_t k = 0; k < want.size(); k++) {
    SCOPED_TRACE(k);
    ASSERT_EQ(frame[k].size(), 2u);
    for (int j = 0; j < 2; j++) {
      EXPECT_NEAR(frame[k][j].x, want[k][j].x, 1e-6);
      EXPECT_NEAR(frame[k][j].y, want[k][j].y, 1e-6);
    }
  }
  EXPECT_TRUE(getUtil().allowduplicates);
  EXPECT_EQ(getTrig().equality, tol);
  // A single point: bounds without width, nothing added.
  TgobArray one;
  one.add(o_point, Txyvalues{{5, 5}});
  one.updateBounds();
  Tcrop().addBoundingBox(one);
  EXPECT_EQ(one.count(), 1);
  getUtil().allowduplicates = false;
}

TEST(Crop, ABoxKeepsPointsOnItsEdgeAndCutsAPolygonAtItsCorner) {
  TgobArray g;
  g.add(o_point, Txyvalues{{10, 5}}); // on the west edge
  g.add(o_point, Txyvalues{{9, 5}});  // outside
  addPoly(g, {square(15, 15, 10)});   // over the north-east corner (20, 20)
  g.updateBounds();
  ASSERT_TRUE(Tcrop().cropToBox(g, 10, 0, 20, 20, false));
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g.getItem(0)->obType(), o_point);
  EXPECT_NEAR(kvtopo::polyArea(g.getItem(1)->xy), 25, 1e-9);
  bool corner = false;
  for (const xyrec& p : g.getItem(1)->xy[0]) corner = corner || (p.x == 20 && p.y == 20);
  EXPECT_TRUE(corner);
}

// Overlapping polygons with shared and partly shared edges cropped to a drawing
// of overlapping stars, at the origin and at national-grid coordinates: each
// source keeps, with its own values, the area GEOS gives its intersection with
// the union of the clipper.
TEST(Crop, ToADrawingGivesEachSourceItsOwnPiecesAnywhere) {
  kvtopo::Geos geos;
  for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}}) {
    std::mt19937 rng(1451);
    for (int t = 0; t < 12; t++) {
      SCOPED_TRACE(testing::Message() << "offset " << off.x << " case " << t);
      TgobArray g, clipper;
      g.addColumn("n", "", ftString);
      std::uniform_real_distribution<double> pos(100, 900);
      auto shifted = [&](Txyvalues r) {
        for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
        return r;
      };
      for (int k = 0; k < 10; k++) {
        Txyvalues r;
        if (k % 3 == 2) {
          // A cell beside the previous polygon's box, sharing part of an edge.
          const double x = std::floor(pos(rng)), y = std::floor(pos(rng));
          r = kvtopo::rect(x, y, x + 60, y + 40);
          addPoly(g, {shifted(r)});
          r = kvtopo::rect(x + 60, y + 10, x + 75, y + 25);
        } else {
          r = starCR(rng, pos(rng), pos(rng), 30, 150, 5 + k);
        }
        addPoly(g, {shifted(r)});
      }
      for (int32_t i = 0; i < g.count(); i++) g.getItem(i)->setcol(0, std::to_string(i));
      for (int k = 0; k < 4; k++)
        addPoly(clipper, {shifted(starCR(rng, pos(rng), pos(rng), 100, 350, 7 + k))});
      g.updateBounds();
      clipper.updateBounds();
      GEOSGeometry* all = geos.collection(clipper);
      GEOSGeometry* C = GEOSUnaryUnion_r(geos.h, all);
      geos.free(all);
      std::map<std::string, double> want;
      for (int32_t i = 0; i < g.count(); i++) {
        GEOSGeometry* s = geos.polygon(g.getItem(i)->xy);
        GEOSGeometry* x = GEOSIntersection_r(geos.h, s, C);
        want[g.getItem(i)->getcol(0)] = geos.area(x);
        geos.free(x);
        geos.free(s);
      }
      geos.free(C);
      if (!Tcrop().crop(g, clipper)) continue;
      auto got = measuresCR(g);
      for (const auto& [key, a] : want) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(got[key].first, a, 1e-6 * std::max(1.0, a));
      }
    }
  }
}

// A strip 5 cm by 300 m, crossed by the edges of overlapping source stars,
// cropped to a drawing that holds it whole or cuts it: each source keeps
// GEOS's area to 1e-6 with its own values, at the origin and at national-grid
// coordinates, and the strip's corners inside the clipper come out exactly as
// given (the network's coordinate grid moved crossings by up to a step, which
// along 300 m is 2e-6 of the strip's area).
TEST(Crop, AThinStripKeepsGeosAreaAndItsCornersExactly) {
  kvtopo::Geos geos;
  struct TcaseCR {
    const char* what;
    double angle; // of the strip's long axis, radians
    double cx;    // the strip's centre (y 500)
    bool boxClip; // the clipper a box holding the strip, or overlapping stars
    double boxX1; // the box's left edge: under cx - 150 holds the strip
  };
  const TcaseCR cases[] = {
      {"inside a box", 0, 500, true, 0},
      {"inside a box, slanting", 0.3, 500, true, 0},
      {"across a box's edge", 0, 500, true, 433.21},
      {"across a box's edge, slanting", 0.3, 500, true, 433.21},
      {"across stars", 0, 300, false, 0},
      {"across stars, slanting", 0.3, 500, false, 0},
  };
  for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}})
    for (const TcaseCR& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at " << off.x << ", " << off.y);
      std::mt19937 rng(1452);
      TgobArray g, clipper;
      g.addColumn("n", "", ftString);
      auto shifted = [&](Txyvalues r) {
        for (xyrec& p : r) p = {p.x + off.x, p.y + off.y};
        return r;
      };
      Txyvalues strip;
      for (const auto& [u, v] : {std::pair{-150.0, -0.025},
                                 {-150.0, 0.025},
                                 {150.0, 0.025},
                                 {150.0, -0.025},
                                 {-150.0, -0.025}})
        strip.push_back({c.cx + u * std::cos(c.angle) - v * std::sin(c.angle),
                         500 + u * std::sin(c.angle) + v * std::cos(c.angle)});
      strip = shifted(kvtopo::clockwise(strip, true));
      addPoly(g, {strip});
      g.getItem(0)->setcol(0, "strip");
      for (int k = 0; k < 5; k++) {
        addPoly(g, {shifted(starCR(rng, 200 + 120 * k, 500, 30, 150, 7 + k))});
        g.getItem(k + 1)->setcol(0, std::to_string(k));
      }
      if (c.boxClip) {
        addPoly(clipper, {shifted(kvtopo::rect(c.boxX1, 0, 1000, 1000))});
      } else {
        for (int k = 0; k < 3; k++)
          addPoly(clipper, {shifted(starCR(rng, 300 + 200 * k, 500, 100, 300, 9 + k))});
      }
      g.updateBounds();
      clipper.updateBounds();
      GEOSGeometry* all = geos.collection(clipper);
      GEOSGeometry* C = GEOSUnaryUnion_r(geos.h, all);
      geos.free(all);
      std::map<std::string, double> want;
      for (int32_t i = 0; i < g.count(); i++) {
        GEOSGeometry* s = geos.polygon(g.getItem(i)->xy);
        GEOSGeometry* x = GEOSIntersection_r(geos.h, s, C);
        want[g.getItem(i)->getcol(0)] = geos.area(x);
        geos.free(x);
        geos.free(s);
      }
      // The strip's corners strictly inside the clipper.
      std::vector<xyrec> corners;
      for (size_t k = 0; k + 1 < strip.size(); k++) {
        GEOSGeometry* pt = geos.point(strip[k].x, strip[k].y);
        if (GEOSContains_r(geos.h, C, pt) == 1) corners.push_back(strip[k]);
        geos.free(pt);
      }
      geos.free(C);
      ASSERT_TRUE(Tcrop().crop(g, clipper));
      auto got = measuresCR(g);
      for (const auto& [key, a] : want) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(got[key].first, a, 1e-6 * a);
      }
      for (const xyrec& q : corners) {
        bool kept = false;
        for (int32_t i = 0; i < g.count(); i++)
          if (g.getItem(i)->getcol(0) == "strip")
            for (const xyrec& p : g.getItem(i)->xy[0]) kept = kept || (p.x == q.x && p.y == q.y);
        EXPECT_TRUE(kept) << "corner " << q.x << ", " << q.y;
      }
    }
}
