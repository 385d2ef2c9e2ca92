// The vector utility engine judged by tools no one here wrote: buffers
// against GEOS, clips and unions against GDAL's ogr2ogr and its SQLite
// dialect, borders against GEOS's noding. The inputs are shapefiles made by
// ogr2ogr from small GeoJSON files.
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/topology/topo_helpers.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

// A shapefile made by ogr2ogr from GeoJSON text, read into g.
bool shapefileUJ(const std::string& dir, const std::string& name, const std::string& json,
                 TgobArray& g) {
  const std::string src = dir + name + ".geojson", shp = dir + name + ".shp";
  if (!kvtest::writeFile(src, json)) return false;
  if (kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", shp, src}).exitCode != 0) return false;
  return GetVectors(g, shp);
}

std::string featuresUJ(const std::vector<std::pair<int, std::string>>& wkts) {
  // GeoJSON by way of ogr2ogr's CSV reader would need another file: the
  // geometries are written as GeoJSON directly.
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < wkts.size(); ++i) {
    if (i) s += ",";
    s += "{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_string(wkts[i].first) +
         ",\"name\":\"n" + std::to_string(wkts[i].first) + "\"},\"geometry\":" + wkts[i].second +
         "}";
  }
  return s + "]}";
}

std::string polyJsonUJ(double x1, double y1, double x2, double y2) {
  std::ostringstream o;
  o.precision(17);
  o << "{\"type\":\"Polygon\",\"coordinates\":[[[" << x1 << "," << y1 << "],[" << x2 << "," << y1
    << "],[" << x2 << "," << y2 << "],[" << x1 << "," << y2 << "],[" << x1 << "," << y1 << "]]]}";
  return o.str();
}

struct MeasureUJ {
  double area = 0, length = 0;
  std::string name;
};

// Area and length per id of ogr2ogr's answer, read back through its SQLite
// dialect as CSV.
std::map<int, MeasureUJ> ogrMeasuresUJ(const std::string& file, const std::string& layer) {
  std::map<int, MeasureUJ> m;
  const kvtest::ToolResult r = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", "/vsistdout/", file, "-dialect", "sqlite", "-sql",
       "SELECT id, name, ST_Area(geometry) AS a, ST_Length(geometry) AS l FROM \"" + layer + "\""});
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, name, a, l;
    std::getline(f, id, ',');
    std::getline(f, name, ',');
    std::getline(f, a, ',');
    std::getline(f, l, ',');
    for (std::string* v : {&id, &name, &a, &l})
      v->erase(std::remove(v->begin(), v->end(), '"'), v->end());
    if (id.empty()) continue;
    MeasureUJ& x = m[std::stoi(id)];
    x.area += a.empty() ? 0 : std::stod(a);
    x.length += l.empty() ? 0 : std::stod(l);
    x.name = name;
  }
  return m;
}

// Our pieces' area and length per id (GEOS measures).
std::map<int, MeasureUJ> ourMeasuresUJ(kvtopo::Geos& geos, TgobArray& g) {
  std::map<int, MeasureUJ> m;
  const int32_t idc = g.columns().indexOf("id"), namec = g.columns().indexOf("name");
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || idc < 0 || ob->getcol(idc).empty()) continue;
    MeasureUJ& x = m[std::stoi(ob->getcol(idc))];
    x.name = ob->getcol(namec);
    if (ob->fobtype == o_polyGon) {
      GEOSGeometry* p = geos.polygon(ob->xy);
      x.area += geos.area(p);
      geos.free(p);
    } else if (ob->fobtype == o_line) {
      for (const Txyvalues& part : ob->xy) {
        GEOSGeometry* l = geos.line(part);
        x.length += geos.length(l);
        geos.free(l);
      }
    }
  }
  return m;
}

void expectSameMeasuresUJ(const std::map<int, MeasureUJ>& ours,
                          const std::map<int, MeasureUJ>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (const auto& [id, t] : theirs) {
    ASSERT_TRUE(ours.count(id)) << id;
    const MeasureUJ& o = ours.at(id);
    EXPECT_NEAR(o.area, t.area, 1e-9 * std::max(1.0, t.area)) << id;
    // ST_Length of a polygon is its perimeter: only lines are compared.
    if (t.area == 0) {
      EXPECT_NEAR(o.length, t.length, 1e-9 * std::max(1.0, t.length)) << id;
    }
    EXPECT_EQ(o.name, t.name) << id;
  }
}

// Every coordinate and value of two drawings equal.
bool sameDrawingUJ(TgobArray& a, TgobArray& b) {
  if (a.count() != b.count()) return false;
  for (int32_t i = 0; i < a.count(); ++i) {
    Tgob *x = a.getItem(i), *y = b.getItem(i);
    if (x->xy != y->xy || x->fobtype != y->fobtype || x->getDataList() != y->getDataList())
      return false;
  }
  return true;
}

const char* kCoverageUJ =
    "{\"type\":\"FeatureCollection\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"id\":1,\"name\":\"a\"},\"geometry\":"
    "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[0,100],[60,100],[60,0],[0,0]],"
    "[[10,10],[20,10],[20,20],[10,20],[10,10]]]}},"
    "{\"type\":\"Feature\",\"properties\":{\"id\":2,\"name\":\"b\"},\"geometry\":"
    "{\"type\":\"Polygon\",\"coordinates\":[[[60,0],[60,100],[130.5,80],[100,0],[60,0]]]}},"
    "{\"type\":\"Feature\",\"properties\":{\"id\":4,\"name\":\"d\"},\"geometry\":"
    "{\"type\":\"Polygon\",\"coordinates\":[[[200,200],[200,210],[210,210],[210,200],[200,200]]]}}"
    "]}";

const char* kLinesUJ =
    "{\"type\":\"FeatureCollection\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"id\":3,\"name\":\"c\"},\"geometry\":"
    "{\"type\":\"LineString\",\"coordinates\":[[-20,50],[40,55],[150,30]]}},"
    "{\"type\":\"Feature\",\"properties\":{\"id\":5,\"name\":\"e\"},\"geometry\":"
    "{\"type\":\"LineString\",\"coordinates\":[[30,-10],[30,90],[35,120]]}}"
    "]}";

// The polygons and the lines of the tests in one drawing: the polygons'
// shapefile, then the lines' appended.
bool coverageUJ(const std::string& dir, TgobArray& g) {
  TgobArray lines;
  if (!shapefileUJ(dir, "cov", kCoverageUJ, g) || !shapefileUJ(dir, "lines", kLinesUJ, lines))
    return false;
  g.append(lines, true, false);
  return true;
}

// ogr2ogr's clip of both shapefiles, measured per id.
std::map<int, MeasureUJ> ogrClipUJ(const std::string& dir, const std::vector<std::string>& clip) {
  std::map<int, MeasureUJ> all;
  for (const char* name : {"cov", "lines"}) {
    std::vector<std::string> args = {"ogr2ogr",           "-f",
                                     "ESRI Shapefile",    dir + name + "-clip.shp",
                                     dir + name + ".shp", "-clipsrc"};
    args.insert(args.end(), clip.begin(), clip.end());
    EXPECT_EQ(kvtest::runTool(args).exitCode, 0);
    for (const auto& [id, m] : ogrMeasuresUJ(dir + name + "-clip.shp", std::string(name) + "-clip"))
      all[id] = m;
  }
  return all;
}

} // namespace

// 601 equals ogr2ogr -clipsrc with the box, per feature; the source stays.
TEST(UtilityVecJudges, ClipToBoxEqualsOgr2ogr) {
  KV_NEED_TOOL("ogr2ogr");
  createOs();
  const std::string dir = kvtest::freshDir("clipbox");
  TgobArray g;
  ASSERT_TRUE(coverageUJ(dir, g));
  TgobArray before;
  before.copy(g);
  const std::map<int, MeasureUJ> theirs = ogrClipUJ(dir, {"15", "5", "110", "70"});
  TutilityVec e;
  e.clipx1 = 15;
  e.clipy1 = 5;
  e.clipx2 = 110;
  e.clipy2 = 70;
  ASSERT_TRUE(e.Transform(g, vec_cliptobox));
  kvtopo::Geos geos;
  expectSameMeasuresUJ(ourMeasuresUJ(geos, *e.g1()), theirs);
  EXPECT_TRUE(sameDrawingUJ(g, before)) << "the source is unchanged";

  // With the box outline: the same objects and lines along the box.
  const int32_t without = e.g1()->count();
  e.includeCropBox = true;
  ASSERT_TRUE(e.Transform(g, vec_cliptobox));
  const int32_t frame = e.g1()->count() - without;
  EXPECT_GT(frame, 0);
  EXPECT_TRUE(sameDrawingUJ(g, before));
}

// 602 equals ogr2ogr -clipsrc mask.shp per source feature.
TEST(UtilityVecJudges, ClipToPolygonsEqualsOgr2ogr) {
  KV_NEED_TOOL("ogr2ogr");
  createOs();
  const std::string dir = kvtest::freshDir("clippoly");
  TgobArray g;
  ASSERT_TRUE(coverageUJ(dir, g));
  TgobArray before;
  before.copy(g);
  auto mask = std::make_unique<TgobArray>();
  ASSERT_TRUE(shapefileUJ(
      dir, "mask", featuresUJ({{1, polyJsonUJ(5, 5, 40, 90)}, {2, polyJsonUJ(50, 30, 120, 60)}}),
      *mask));
  std::map<int, MeasureUJ> theirs = ogrClipUJ(dir, {dir + "mask.shp"});
  TutilityVec e;
  e.setG2(std::move(mask));
  ASSERT_TRUE(e.Transform(g, vec_cliptopoly));
  kvtopo::Geos geos;
  std::map<int, MeasureUJ> ours = ourMeasuresUJ(geos, *e.g1());
  // Lines: the pieces inside the mask, as long as ogr2ogr's.
  for (int id : {3, 5}) {
    ASSERT_TRUE(ours.count(id) && theirs.count(id)) << id;
    EXPECT_NEAR(ours[id].length, theirs[id].length, 1e-9 * theirs[id].length) << id;
  }
  // Polygons: the pieces' summed area and the union of the pieces.
  for (int id : {1, 2}) {
    ASSERT_TRUE(ours.count(id) && theirs.count(id)) << id;
    EXPECT_NEAR(ours[id].area, theirs[id].area, 1e-9 * theirs[id].area) << id;
    EXPECT_EQ(ours[id].name, theirs[id].name);
  }
  const kvtest::ToolResult wkt =
      kvtest::runTool({"ogr2ogr", "-f", "CSV", "/vsistdout/", dir + "cov-clip.shp", "-lco",
                       "GEOMETRY=AS_WKT", "-where", "id = 1"});
  const size_t q = wkt.out.find('"');
  ASSERT_NE(q, std::string::npos) << wkt.out << wkt.err;
  const std::string text = wkt.out.substr(q + 1, wkt.out.find('"', q + 1) - q - 1);
  GEOSWKTReader* rd = GEOSWKTReader_create_r(geos.h);
  GEOSGeometry* theirsGeom = GEOSWKTReader_read_r(geos.h, rd, text.c_str());
  std::vector<GEOSGeometry*> pieces;
  const int32_t idc = e.g1()->columns().indexOf("id");
  for (int32_t i = 0; i < e.g1()->count(); ++i)
    if (e.g1()->getItem(i)->fobtype == o_polyGon && e.g1()->getItem(i)->getcol(idc) == "1")
      pieces.push_back(geos.polygon(e.g1()->getItem(i)->xy));
  GEOSGeometry* coll = GEOSGeom_createCollection_r(geos.h, GEOS_MULTIPOLYGON, pieces.data(),
                                                   unsigned(pieces.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, coll);
  ASSERT_TRUE(theirsGeom && u);
  // Equal as point sets, to the rounding of the crossings.
  GEOSGeometry* sym = GEOSSymDifference_r(geos.h, u, theirsGeom);
  EXPECT_LT(geos.area(sym), 1e-9 * geos.area(u));
  GEOSGeom_destroy_r(geos.h, sym);
  GEOSGeom_destroy_r(geos.h, u);
  GEOSGeom_destroy_r(geos.h, coll);
  GEOSGeom_destroy_r(geos.h, theirsGeom);
  GEOSWKTReader_destroy_r(geos.h, rd);
  EXPECT_TRUE(sameDrawingUJ(g, before)) << "the source is unchanged";
}

// 1016 equals ST_Union in area and ring count; 1009 and 1010 give one line
// per border, captioned "left|right", as long as GEOS's noded boundaries.
TEST(UtilityVecJudges, MergeAndBordersAgreeWithGdalAndGeos) {
  KV_NEED_TOOL("ogr2ogr");
  createOs();
  const std::string dir = kvtest::freshDir("merge");
  const std::string json = featuresUJ(
      {{1, polyJsonUJ(0, 0, 10, 10)},
       {2, polyJsonUJ(10, 0, 20, 10)},
       {3, polyJsonUJ(0, 10, 20, 20)},
       {4, polyJsonUJ(50, 50, 60, 60)},
       {5, "{\"type\":\"Polygon\",\"coordinates\":[[[30,0],[30,30],[45,30],[45,0],[30,0]],"
           "[[35,5],[40,5],[40,25],[35,25],[35,5]]]}"}});
  TgobArray g;
  ASSERT_TRUE(shapefileUJ(dir, "t", json, g));
  const kvtest::ToolResult r = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", "/vsistdout/", dir + "t.shp", "-dialect", "sqlite", "-sql",
       "SELECT ST_Union(geometry) AS geometry FROM t", "-lco", "GEOMETRY=AS_WKT"});
  const size_t q = r.out.find('"');
  ASSERT_NE(q, std::string::npos) << r.out << r.err;
  const std::string text = r.out.substr(q + 1, r.out.find('"', q + 1) - q - 1);
  kvtopo::Geos geos;
  GEOSWKTReader* rd = GEOSWKTReader_create_r(geos.h);
  GEOSGeometry* u = GEOSWKTReader_read_r(geos.h, rd, text.c_str());
  ASSERT_TRUE(u);
  int rings = 0;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, u); ++i)
    rings += 1 + GEOSGetNumInteriorRings_r(geos.h, GEOSGetGeometryN_r(geos.h, u, i));

  TgobArray merged;
  merged.copy(g);
  TutilityVec e;
  ASSERT_TRUE(e.Transform(merged, vec_merge));
  int ours = 0;
  double area = 0;
  for (int32_t i = 0; i < merged.count(); ++i) {
    ours += int(merged.getItem(i)->xy.size());
    GEOSGeometry* p = geos.polygon(merged.getItem(i)->xy);
    area += geos.area(p);
    geos.free(p);
  }
  EXPECT_NEAR(area, geos.area(u), 1e-9 * geos.area(u));
  EXPECT_EQ(ours, rings);

  // The boundaries noded by GEOS: the total length of the borders. The
  // well-formed road gets the drawing without the polygon over the other
  // two, whose shared border meets theirs at a vertex.
  auto borders = [&](TgobArray& src, int32_t code, int wantShared) {
    SCOPED_TRACE(code);
    std::vector<GEOSGeometry*> bounds;
    for (int32_t i = 0; i < src.count(); ++i)
      for (const Txyvalues& ring : src.getItem(i)->xy) bounds.push_back(geos.line(ring));
    GEOSGeometry* ml = GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, bounds.data(),
                                                   unsigned(bounds.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
    const double nodedLength = geos.length(noded);
    GEOSGeom_destroy_r(geos.h, noded);
    GEOSGeom_destroy_r(geos.h, ml);
    TgobArray lines;
    lines.copy(src);
    ASSERT_TRUE(e.Transform(lines, code));
    double len = 0;
    int shared = 0;
    for (int32_t i = 0; i < lines.count(); ++i) {
      Tgob* ob = lines.getItem(i);
      EXPECT_EQ(ob->fobtype, o_line);
      int left = -2, right = -2;
      ASSERT_EQ(std::sscanf(ob->getcaption().c_str(), "%d|%d", &left, &right), 2)
          << ob->getcaption();
      if (left >= 0 && right >= 0) ++shared;
      GEOSGeometry* l = geos.line(ob->xy[0]);
      len += geos.length(l);
      geos.free(l);
    }
    EXPECT_NEAR(len, nodedLength, 1e-9 * nodedLength);
    EXPECT_EQ(shared, wantShared) << "one line per shared border";
  };
  borders(g, vec_polystolinebad, 3);
  TgobArray apart;
  apart.copy(g, TiList{0, 1, 3, 4});
  borders(apart, vec_polystolinegood, 1);
  GEOSGeom_destroy_r(geos.h, u);
  GEOSWKTReader_destroy_r(geos.h, rd);
}

// Buffers 901-903 against GEOS, with the attributes of 902 carried; a width
// column of zeros leaves the drawing as it was.
TEST(UtilityVecJudges, BuffersAgreeWithGeos) {
  createOs();
  kvtopo::Geos geos;
  const double w = 4;
  for (int32_t code : {vec_bufferlines, vec_bufferinternal, vec_bufferexternal}) {
    SCOPED_TRACE(code);
    TgobArray g;
    g.addColumn("name", "", ftString);
    g.addColumn("w", "", ftString);
    double want = 0;
    if (code == vec_bufferlines) {
      kvtopo::addLine(g, {{0, 0}, {40, 0}, {40, 30}});
      kvtopo::addLine(g, {{20, -10}, {20, 20}});
      g.addPoint(80, 80);
      std::vector<GEOSGeometry*> parts = {geos.line({{0, 0}, {40, 0}, {40, 30}}),
                                          geos.line({{20, -10}, {20, 20}}), geos.point(80, 80)};
      GEOSGeometry* c = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    unsigned(parts.size()));
      GEOSGeometry* b = GEOSBuffer_r(geos.h, c, w, 32);
      want = geos.area(b);
      GEOSGeom_destroy_r(geos.h, b);
      GEOSGeom_destroy_r(geos.h, c);
    } else {
      kvtopo::addPoly(g, {kvtopo::rect(0, 0, 30, 20)});
      kvtopo::addPoly(g, {kvtopo::rect(30, 0, 50, 40)});
      g.getItem(0)->setcol(0, "first");
      g.getItem(1)->setcol(0, "second");
      std::vector<GEOSGeometry*> polys = {geos.polygon({kvtopo::rect(0, 0, 30, 20)}),
                                          geos.polygon({kvtopo::rect(30, 0, 50, 40)})};
      GEOSGeometry* c = GEOSGeom_createCollection_r(geos.h, GEOS_MULTIPOLYGON, polys.data(), 2);
      if (code == vec_bufferinternal) {
        // The band inside each polygon: the polygon less its inward buffer.
        for (int i = 0; i < 2; ++i) {
          const GEOSGeometry* p = GEOSGetGeometryN_r(geos.h, c, i);
          GEOSGeometry* in = GEOSBuffer_r(geos.h, p, -w, 32);
          GEOSGeometry* band = GEOSDifference_r(geos.h, p, in);
          want += geos.area(band);
          GEOSGeom_destroy_r(geos.h, band);
          GEOSGeom_destroy_r(geos.h, in);
        }
      } else {
        GEOSGeometry* un = GEOSUnaryUnion_r(geos.h, c);
        GEOSGeometry* b = GEOSBuffer_r(geos.h, un, w, 32);
        GEOSGeometry* ring = GEOSDifference_r(geos.h, b, un);
        want = geos.area(ring);
        GEOSGeom_destroy_r(geos.h, ring);
        GEOSGeom_destroy_r(geos.h, b);
        GEOSGeom_destroy_r(geos.h, un);
      }
      GEOSGeom_destroy_r(geos.h, c);
    }
    TgobArray before;
    before.copy(g);
    TutilityVec e;
    // A width column of zeros makes no buffer and keeps the objects.
    for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->setcol(1, "0");
    EXPECT_FALSE(e.doBuffer(g, code, 1, 0, false));
    ASSERT_EQ(g.count(), before.count());
    EXPECT_FALSE(e.doBuffer(g, 904, col_none, w, false));
    ASSERT_EQ(g.count(), before.count());
    ASSERT_TRUE(e.doBuffer(g, code, col_none, w, false));
    double area = 0;
    std::vector<std::string> names;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      EXPECT_EQ(ob->fobtype, o_polyGon);
      GEOSGeometry* p = geos.polygon(ob->xy);
      EXPECT_EQ(GEOSisValid_r(geos.h, p), 1);
      area += geos.area(p);
      geos.free(p);
      names.push_back(ob->getcol(0));
    }
    EXPECT_NEAR(area, want, 0.005 * want);
    if (code == vec_bufferinternal) {
      EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    }
  }
}
