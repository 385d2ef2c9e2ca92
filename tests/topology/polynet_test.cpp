// Polygon network: dissolve on a column against ogr2ogr's SQLite ST_Union ...
// GROUP BY, outer edge and inner borders against GEOS boundary lengths,
// borders with their captions, sliver removal and border levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "foundation/r_baseGlobals.h"
#include "geometry/r_Geom.h"
#include "tests/common/kvtest.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::polyArea;
using kvtopo::rect;
using kvtopo::square;

namespace {

// A coverage of Voronoi cells with a column "cls" of values a, b, c.
void classedCoverage(kvtopo::Geos& geos, TgobArray& g) {
  kvtopo::voronoiCoverage(geos, 40, 123, 1000, 1000, g);
  g.addColumn("cls", "", ftString);
  std::mt19937 rng(9);
  for (Tgob* ob : g.a) ob->setcol(0, std::string(1, char('a' + rng() % 3)));
}

TEST(TpolyNet, dissolveMatchesOgr2ogrSqlite) {
  KV_NEED_TOOL("ogr2ogr");
  kvtopo::Geos geos;
  TgobArray g;
  classedCoverage(geos, g);
  const std::string dir = kvtest::freshDir("dissolve");
  std::string csv = "cls,WKT\n";
  char num[64];
  for (Tgob* ob : g.a) {
    csv += ob->getcol(0) + ",\"POLYGON ((";
    const Txyvalues& r = ob->xy[0];
    for (size_t k = 0; k < r.size(); k++) {
      snprintf(num, sizeof num, "%s%.17g %.17g", k ? "," : "", r[k].x, r[k].y);
      csv += num;
    }
    csv += "))\"\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "cells.csv", csv));
  const kvtest::ToolResult r = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", dir + "areas.csv", dir + "cells.csv", "-dialect", "sqlite", "-sql",
       "SELECT cls, ST_Area(ST_Union(GeomFromText(WKT))) AS a, "
       "ST_NumGeometries(ST_Union(GeomFromText(WKT))) AS n FROM cells GROUP BY cls"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, double> want;
  std::map<std::string, int> wantParts;
  std::istringstream in(kvtest::readFile(dir + "areas.csv"));
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    std::string cls, a, n;
    std::istringstream ls(line);
    std::getline(ls, cls, ',');
    std::getline(ls, a, ',');
    std::getline(ls, n, ',');
    if (!n.empty() && n.front() == '"') n = n.substr(1, n.size() - 2);
    want[cls] = std::stod(a);
    wantParts[cls] = std::stoi(n);
  }
  ASSERT_EQ(want.size(), 3u);

  TpolyNet pn;
  pn.load(g, true);
  TgobArray& faces = pn.JoinOnAttributes({0});
  std::map<std::string, double> got;
  std::map<std::string, int> gotParts;
  for (Tgob* f : faces.a) {
    got[f->fcaption] += polyArea(f->xy);
    gotParts[f->fcaption]++;
  }
  for (const auto& [cls, a] : want) {
    SCOPED_TRACE(cls);
    EXPECT_NEAR(got[cls], a, 1e-6 * a);
    EXPECT_EQ(gotParts[cls], wantParts[cls]);
  }
}

TEST(TpolyNet, edgesAndBordersMatchGeosLengths) {
  kvtopo::Geos geos;
  TgobArray g;
  kvtopo::voronoiCoverage(geos, 50, 77, 1000, 800, g);
  // A hole in the coverage: one cell taken out.
  g.delete_(20);
  g.updateBounds();
  GEOSGeometry* all = geos.collection(g);
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, all);
  // The fixture itself: the cell taken out lies inside, so the union has a hole.
  ASSERT_EQ(GEOSGeomTypeId_r(geos.h, u), GEOS_POLYGON);
  ASSERT_EQ(GEOSGetNumInteriorRings_r(geos.h, u), 1);
  GEOSGeometry* ub = GEOSBoundary_r(geos.h, u);
  const double outline = geos.length(ub);
  double perimeters = 0;
  for (Tgob* ob : g.a) perimeters += getLineman().linelength(ob->xy);
  for (bool wellFormed : {true, false}) {
    SCOPED_TRACE(wellFormed ? "well formed" : "tidied first");
    TpolyNet pn;
    pn.load(g, wellFormed);
    TgobArray& edge = pn.OutsideEdge();
    ASSERT_EQ(edge.getcount(), 1);
    EXPECT_EQ(edge.a[0]->xy.size(), 2u); // the outline and the hole
    EXPECT_NEAR(getLineman().linelength(edge.a[0]->xy), outline, 1e-6 * outline);
    EXPECT_NEAR(polyArea(edge.a[0]->xy), geos.area(u), 1e-6 * geos.area(u));
    TgobArray& inner = pn.InternalBorders();
    double len = 0;
    for (Tgob* ob : inner.a) len += getLineman().linelength(ob->xy);
    EXPECT_NEAR(len, (perimeters - outline) / 2, 1e-6 * perimeters);
  }
  for (GEOSGeometry* x : {all, u, ub}) GEOSGeom_destroy_r(geos.h, x);
}

TEST(TpolyNet, bordersAndOutsideEdges) {
  TgobArray two;
  addPoly(two, {square(0, 0, 10)});
  addPoly(two, {square(10, 0, 10)});
  TpolyNet pn;
  pn.load(two, true);
  TgobArray& b = pn.AllBorders();
  ASSERT_EQ(b.getcount(), 3);
  int shared = 0, outer = 0;
  for (Tgob* ob : b.a) {
    shared += ob->fcaption == "0|1" || ob->fcaption == "1|0";
    outer += ob->fcaption == "0|-1" || ob->fcaption == "-1|0" || ob->fcaption == "1|-1" ||
             ob->fcaption == "-1|1";
  }
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(pn.OutsideEdge().getcount(), 1);
  TgobArray apart;
  addPoly(apart, {square(0, 0, 10)});
  addPoly(apart, {square(20, 0, 10)});
  pn.load(apart, true);
  EXPECT_EQ(pn.OutsideEdge().getcount(), 2);
}

TEST(TpolyNet, dissolveCaseAndColumns) {
  TgobArray g;
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {square(10, 0, 10)});
  g.addColumn("kind", "", ftString);
  const struct {
    const char* id;
    const char *a, *b;
    int faces;
  } cases[] = {{"dis-1 equal", "Oak", "Oak", 1}, {"dis-2 case differs", "Oak", "oak", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    g.a[0]->setcol(0, c.a);
    g.a[1]->setcol(0, c.b);
    TpolyNet pn;
    pn.load(g, true);
    TgobArray& f = pn.JoinOnAttributes({0});
    ASSERT_EQ(f.getcount(), c.faces);
    EXPECT_EQ(f.a[0]->fcaption, c.a);
    EXPECT_NEAR(polyArea(f.a[0]->xy), c.faces == 1 ? 200 : 100, 1e-6);
  }
}

TEST(TpolyNet, sliversAndTheShortenedFaceList) {
  // Four rectangles round a 1 x 1 gap (x 10..11, y 10..11).
  TgobArray g;
  addPoly(g, {rect(0, 0, 11, 10)});
  addPoly(g, {rect(11, 0, 21, 11)});
  addPoly(g, {rect(10, 11, 21, 21)});
  addPoly(g, {rect(0, 10, 10, 21)});
  {
    SCOPED_TRACE("sliv-1 the gap merges with a neighbour");
    TpolyNet pn;
    pn.load(g, false); // the corners meet sides: tidied first
    pn.EliminateSlivers(2, 0, 1e9);
    TgobArray& f = pn.allPolygons();
    ASSERT_EQ(f.getcount(), 4);
    double a = 0;
    for (Tgob* ob : f.a) a += polyArea(ob->xy);
    EXPECT_NEAR(a, 441, 1e-6);
  }
  {
    SCOPED_TRACE("sliv-2 the gap is dropped from the faces and stays a hole");
    TpolyNet pn;
    pn.load(g, false);
    pn.EliminateSlivers(0.5, 0, 1e9);
    TgobArray& f = pn.allPolygons();
    ASSERT_EQ(f.getcount(), 4);
    // Border and edge results on the shortened face list.
    TgobArray& edge = pn.OutsideEdge();
    ASSERT_EQ(edge.getcount(), 1);
    EXPECT_EQ(edge.a[0]->xy.size(), 2u);
    EXPECT_NEAR(polyArea(edge.a[0]->xy), 440, 1e-6);
    TgobArray& inner = pn.InternalBorders();
    EXPECT_EQ(inner.getcount(), 4);
    TgobArray& valid = pn.allValidPolygons();
    EXPECT_EQ(valid.getcount(), 4);
  }
}

TEST(TpolyNet, borderLevel) {
  const struct {
    const char *a, *b;
    int32_t level;
  } cases[] = {
      {"E05", "E07", 3}, {"AB12", "AB12", 4}, {"AB12cd", "AB12", 4},
      {"", "", 0},       {"AB12", "", 1},     {"A--1", "A--2", 4},
  };
  TpolyNet pn;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(pn.borderLevel(c.a, c.b), c.level);
  }
  pn.borderLevel("A--1", "");
  EXPECT_EQ(pn.Alist, (TStrings{"A", "-", "1"}));
  pn.borderLevel("A1-", "");
  EXPECT_EQ(pn.Alist, (TStrings{"A", "1", ""}));
}

} // namespace

namespace {

TEST(TpolyNet, mergeIntoANewDrawing) {
  TgobArray g;
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {square(10, 0, 10)});
  addPoly(g, {square(30, 0, 10)});
  g.addColumn("kind", "", ftString);
  g.addColumn("a", "", ftString);
  g.addColumn("b", "", ftString);
  g.a[0]->setcol(0, "Oak|x");
  g.a[1]->setcol(0, "oak|X");
  g.a[2]->setcol(0, "Ash|y");
  TgobArray target;
  TpolyNet pn;
  pn.JoinOnAttributes(g, target, {0, 1});
  // Two groups: Oak (with oak, case ignored) and Ash; "|" in a value runs on
  // into the following column.
  ASSERT_EQ(target.getcount(), 2);
  ASSERT_EQ(target.getColumns().getcount(), 2);
  EXPECT_EQ(target.getColumns().getName(0), "kind");
  EXPECT_EQ(target.a[0]->getcol(0), "Oak");
  EXPECT_EQ(target.a[0]->getcol(1), "x");
  EXPECT_NEAR(polyArea(target.a[0]->xy), 200, 1e-6);
  EXPECT_EQ(target.a[1]->getcol(0), "Ash");
  EXPECT_EQ(target.a[1]->getcol(1), "y");
}

TEST(TpolyNet, handedOutFacesListTheirLinks) {
  // Faces list their links ("+i" walked along, "-i" against) as a network
  // traced on its own lists them, in every way the faces are handed out.
  TgobArray g;
  addPoly(g, {rect(0, 0, 10, 10)});
  addPoly(g, {rect(10, 0, 20, 10)});
  addPoly(g, {rect(0, 10, 20, 20)});
  TlinksLite plain;
  plain.MakeFromPolys2(g);
  std::vector<TStrings> want;
  for (Tgob* f : plain.allPolys().a) want.push_back(f->getDataList());
  ASSERT_EQ(want.size(), 3u);
  for (const TStrings& w : want) EXPECT_FALSE(w.empty());
  const auto lists = [](TgobArray& faces) {
    std::vector<TStrings> got;
    for (Tgob* f : faces.a) got.push_back(f->getDataList());
    return got;
  };
  {
    SCOPED_TRACE("all faces");
    TpolyNet pn;
    pn.load(g, true);
    EXPECT_EQ(lists(pn.allPolygons()), want);
    EXPECT_EQ(lists(pn.allPolygons()), want); // asked again: the same, not doubled
  }
  {
    SCOPED_TRACE("after the outer edge, the faces are still whole");
    TpolyNet pn;
    pn.load(g, true);
    ASSERT_EQ(pn.OutsideEdge().getcount(), 1);
    EXPECT_EQ(lists(pn.allPolygons()), want);
  }
  {
    SCOPED_TRACE("slivers: no face is small enough, all kept with their lists");
    TpolyNet pn;
    pn.load(g, true);
    pn.EliminateSlivers(1e-3, 0, 1e9);
    EXPECT_EQ(lists(pn.allPolygons()), want);
  }
}

} // namespace

// Thin strips (5 cm by 300 m) crossing each other and a square apart, at the
// origin and at national-grid coordinates: the union and the outer edge keep
// GEOS's area, and every vertex of theirs is a vertex of the input or a
// crossing, with the input's corners bit for bit (the network's coordinate
// grid moved every vertex by up to half a step).
TEST(TpolyNet, unionOfThinStripsKeepsTheirVerticesExactly) {
  kvtopo::Geos geos;
  for (const xyrec off : {xyrec{0, 0}, xyrec{700000, 1200000}})
    for (const double turn : {0.0, 0.3}) {
      SCOPED_TRACE(testing::Message() << "at " << off.x << ", " << off.y << " turned " << turn);
      TgobArray g;
      auto strip = [&](double cx, double cy, double a, double len, double w) {
        Txyvalues s;
        for (const auto& [u, v] : {std::pair{-len / 2, -w / 2},
                                   {-len / 2, w / 2},
                                   {len / 2, w / 2},
                                   {len / 2, -w / 2},
                                   {-len / 2, -w / 2}})
          s.push_back({off.x + cx + u * std::cos(a) - v * std::sin(a),
                       off.y + cy + u * std::sin(a) + v * std::cos(a)});
        return clockwise(s, true);
      };
      addPoly(g, {strip(500, 500, turn, 300, 0.05)});
      addPoly(g, {strip(500, 500, turn + 1.2, 300, 0.05)});
      addPoly(g, {strip(520, 480, turn + 0.7, 200, 0.05)});
      addPoly(g, {strip(450, 530, turn + 2.2, 300, 0.05)});
      addPoly(g, {strip(200, 200, turn, 30, 30)});
      g.updateBounds();
      const double want = kvtopo::unionArea(geos, g);
      TgobArray merged;
      TpolyNet().UnionOf(g, merged);
      TpolyNet net;
      net.load(g, false);
      TgobArray edge;
      edge.copy(net.OutsideEdge());
      for (TgobArray* out : {&merged, &edge}) {
        SCOPED_TRACE(out == &merged ? "union" : "outer edge");
        double got = 0;
        for (int32_t i = 0; i < out->count(); i++) got += polyArea(out->getItem(i)->xy);
        EXPECT_NEAR(got, want, 1e-6 * want);
        // Every corner of the input that lies on the outline comes out as given;
        // a vertex that is none of them is a crossing, metres from any corner.
        std::set<std::pair<double, double>> corners;
        for (int32_t i = 0; i < out->count(); i++)
          for (const xyrec& p : out->getItem(i)->xy[0]) {
            double nearest = INFINITY;
            for (int32_t j = 0; j < g.count(); j++)
              for (const xyrec& q : g.getItem(j)->xy[0])
                nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
            if (nearest == 0) corners.insert({p.x, p.y});
            EXPECT_TRUE(nearest == 0 || nearest > 0.01)
                << p.x << ", " << p.y << " off by " << nearest;
          }
        EXPECT_EQ(corners.size(), 5u * 4u);
      }
    }
}
