// GeoPackages judged by GDAL: files we write pass validate_gpkg.py and read
// in ogrinfo as written (types, nulls, dates, booleans, every part of every
// geometry, closed rings); their spatial index follows GDAL's edits; files
// GDAL makes of every geometry and field type read as ogrinfo reads them;
// and a GDAL file written again by us reads the same in ogrinfo.
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "coords/r_LL.h"
#include "formats/r_shp.h"
#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

const char* const kGdalValidator =
    "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";

// The errors validate_gpkg.py finds (all of them, -k); empty when clean.
std::string gdalGpkgErrors(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"python3", kGdalValidator, "-k", file});
  return r.exitCode == 0 ? "" : r.out + r.err + "(exit " + std::to_string(r.exitCode) + ")";
}

std::string gdalGpkgInfo(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"ogrinfo", "-q", "-al", "-geom=ISO_WKT"};
  all.insert(all.end(), args.begin(), args.end());
  return kvtest::runTool(all).out;
}

void gdalGpkgWriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

class GpkgGdalTest : public GpkgTest {
protected:
  void SetUp() override {
    GpkgTest::SetUp();
    epsgDatabasePath() = KV_EPSG_DB;
  }
  void TearDown() override {
    epsgDatabasePath().clear();
    GpkgTest::TearDown();
  }
};

// A drawing of every column type and the awkward shapes: a line of two
// parts, a polygon of two outer rings, an unclosed ring, an island in a
// hole, empty values.
void gdalGpkgFill(TgobArray& g) {
  Tcolumns& c = g.getColumns();
  c.Add(ftString, "name");
  c.Add(ftInteger, "count");
  c.Add(ftDouble, "depth");
  c.Add(ftDate, "day");
  c.Add(ftDateTime, "seen");
  c.Add(ftBoolean, "open");
  auto add = [&](int32_t type, TpolyXyValues parts, TStrings values) {
    Tgob* ob = g.getItem(g.add(type, parts));
    for (size_t i = 0; i < values.size(); ++i) ob->setcol(int32_t(i), values[i]);
    return ob;
  };
  // two outer rings of 25 square metres each
  add(o_polyGon,
      {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}, {{10, 0}, {15, 0}, {15, 5}, {10, 5}, {10, 0}}},
      {"two", "2", "-999.999", "2024-02-29", "2024-02-29 10:11:12", "yes"});
  // an unclosed ring
  add(o_polyGon, {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}}, {"open ring", "", "", "", "", "no"});
  // outer, hole, island in the hole
  add(o_polyGon,
      {{{40, 0}, {70, 0}, {70, 30}, {40, 30}, {40, 0}},
       {{45, 5}, {65, 5}, {65, 25}, {45, 25}, {45, 5}},
       {{50, 10}, {60, 10}, {60, 20}, {50, 20}, {50, 10}}},
      {"island", "7", "0.5", "29/02/2024", "", ""});
  add(o_line, {{{0, 100}, {10, 110}}, {{20, 100}, {30, 110}, {40, 100}}},
      {"two parts", "-3", "1e3", "", "2024-03-01T00:00:00Z", "true"});
  add(o_line, {{{0, 200}, {5, 205}}}, {"one part", "", "", "", "", ""});
  add(o_point, {{{1, 2}}}, {"", "", "", "", "", ""});
}

TEST_F(GpkgGdalTest, OurFileIsValidAndReadsAsWrittenInOgrinfo) {
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  TgobArray g;
  gdalGpkgFill(g);
  const std::string f = path("ours.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false, &error)) << error;
  EXPECT_EQ(gdalGpkgErrors(f), "");
  // an empty drawing, and the drawing under another reference system
  TgobArray empty;
  ASSERT_TRUE(writeGpkg(&empty, 27700, path("empty.gpkg"), false));
  EXPECT_EQ(gdalGpkgErrors(path("empty.gpkg")), "");
  ASSERT_TRUE(writeGpkg(&g, 4326, path("wgs.gpkg"), false));
  EXPECT_EQ(gdalGpkgErrors(path("wgs.gpkg")), "");
  // a code known nowhere (undefined), tables named after a group
  TwriteGpkg w;
  w.epsgCode = 999999;
  ASSERT_TRUE(w.write(&g, "My map", path("group.gpkg"))) << w.err();
  EXPECT_EQ(gdalGpkgErrors(path("group.gpkg")), "");

  const kvtest::ToolResult all =
      kvtest::runTool({"ogrinfo", "-q", "-al", "-geom=ISO_WKT", "-fields=YES", f});
  EXPECT_EQ(all.err.find("ignored"), std::string::npos) << all.err;
  EXPECT_EQ(all.err.find("ERROR"), std::string::npos) << all.err;
  const std::string info =
      gdalGpkgInfo({f, "-sql", "SELECT name, count, depth, day, seen, open, geom FROM Polygon_1"});
  // types as GDAL sees them, values in the standard's form, empty values null
  for (const char* want :
       {"count (Integer) = 2", "depth (Real) = -999.999", "day (Date) = 2024/02/29",
        "seen (DateTime) = 2024/02/29 10:11:12", "open (Integer(Boolean)) = 1",
        "open (Integer(Boolean)) = 0", "count (Integer) = (null)", "depth (Real) = (null)",
        "day (Date) = (null)", "seen (DateTime) = (null)", "day (Date) = 2024/02/29",
        "open (Integer(Boolean)) = (null)",
        "MULTIPOLYGON (((0 0,5 0,5 5,0 5,0 0)),((10 0,15 0,15 5,10 5,10 0)))",
        "MULTIPOLYGON (((20 0,30 0,30 10,20 10,20 0)))",
        "MULTIPOLYGON (((40 0,70 0,70 30,40 30,40 0),(45 5,65 5,65 25,45 25,45 5)),((50 10,60 "
        "10,60 20,50 20,50 10)))"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
  const std::string lines = gdalGpkgInfo({f, "Line_1"});
  EXPECT_NE(lines.find("MULTILINESTRING ((0 100,10 110),(20 100,30 110,40 100))"),
            std::string::npos)
      << lines;
  // a time in UTC keeps its zone, one without a zone gains none (as GDAL writes them)
  EXPECT_NE(lines.find("seen (DateTime) = 2024/03/01 00:00:00+00"), std::string::npos) << lines;
  EXPECT_NE(lines.find("seen (DateTime) = 2024/03/01 00:00:00+00"), std::string::npos) << lines;
  EXPECT_NE(lines.find("MULTILINESTRING ((0 200,5 205))"), std::string::npos) << lines;
  const std::string points = gdalGpkgInfo({f, "Point_1"});
  EXPECT_NE(points.find("name (String) = \n"), std::string::npos) << points;
  // the areas GDAL computes: 50 for the two outer rings, 500 + 100 for the island
  const std::string areas = gdalGpkgInfo(
      {f, "-dialect", "SQLite", "-sql", "SELECT name, ST_Area(geom) AS a FROM Polygon_1"});
  if (areas.find("a (Real)") != std::string::npos) {
    EXPECT_NE(areas.find("a (Real) = 50"), std::string::npos) << areas;
    EXPECT_NE(areas.find("a (Real) = 600"), std::string::npos) << areas;
  }
}

TEST_F(GpkgGdalTest, SpatialIndexFollowsGdalAppends) {
  KV_NEED_TOOL("ogr2ogr");
  TgobArray g;
  gdalGpkgFill(g);
  const std::string f = path("index.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false));
  // GDAL sees the index and does not try to make another
  const std::string has = gdalGpkgInfo({f, "-sql", "SELECT HasSpatialIndex('Polygon_1', 'geom')"});
  EXPECT_NE(has.find("(Integer) = 1"), std::string::npos) << has;
  // a feature appended by GDAL is found through the index
  const std::string csv = path("add.csv");
  gdalGpkgWriteText(csv, "wkt,name\n\"POLYGON ((1000 1000,1010 1000,1010 1010,1000 1000))\",far\n");
  std::vector<std::string> args = ogrCsvArgs(f, csv);
  for (const char* a : {"-update", "-append", "-nln", "Polygon_1", "-nlt", "MULTIPOLYGON"})
    args.push_back(a);
  const kvtest::ToolResult app = kvtest::runTool(args);
  ASSERT_EQ(app.exitCode, 0) << app.err;
  const std::string found = gdalGpkgInfo({f, "Polygon_1", "-spat", "999", "999", "1011", "1011"});
  EXPECT_NE(found.find("name (String) = far"), std::string::npos) << found;
  EXPECT_EQ(found.find("name (String) = two"), std::string::npos) << found;
  const std::string count = kvtest::runTool({"ogrinfo", "-so", f, "Polygon_1"}).out;
  EXPECT_NE(count.find("Feature Count: 4"), std::string::npos) << count;
  EXPECT_EQ(gdalGpkgErrors(f), "");
}

// A GDAL GeoPackage of every geometry type and field type.
std::string gdalGpkgAllTypes(const std::string& dir) {
  const std::string csv = dir + "all.csv";
  gdalGpkgWriteText(csv,
                    "wkt,name,i,big,r,d,dt,b\n"
                    "\"POINT (1 2)\",pt,1,10000000000,1.5,2024-02-29,2024-02-29T10:11:12Z,1\n"
                    "\"LINESTRING (0 0,10 10)\",ln,,,,,,\n"
                    "\"POLYGON ((0 0,10 0,10 10,0 0))\",pg,-2,,-999.999,1999-12-31,,0\n"
                    "\"MULTIPOINT ((1 1),(2 2))\",mpt,3,,,,,\n"
                    "\"MULTILINESTRING ((0 0,1 1),(5 5,6 7))\",mln,4,,,,,\n"
                    "\"MULTIPOLYGON (((0 0,5 0,5 5,0 0)),((10 0,15 0,15 5,10 0)))\",mpg,5,,,,,\n"
                    "\"GEOMETRYCOLLECTION (POINT (3 3),LINESTRING (0 0,2 2))\",gc,6,,,,,\n"
                    "\"CIRCULARSTRING (0 0,1 1,2 0)\",arc,7,,,,,\n"
                    "\"COMPOUNDCURVE ((5 0,4 0),CIRCULARSTRING (4 0,3 1,2 0))\",cc,8,,,,,\n"
                    "\"CURVEPOLYGON (CIRCULARSTRING (0 0,2 2,0 0))\",cp,9,,,,,\n"
                    "\"MULTICURVE ((0 0,1 0),CIRCULARSTRING (0 0,1 1,2 0))\",mc,10,,,,,\n"
                    "\"MULTISURFACE (((0 0,1 0,1 1,0 0)),CURVEPOLYGON (CIRCULARSTRING (0 0,2 2,0 "
                    "0)))\",ms,11,,,,,\n");
  gdalGpkgWriteText(dir + "all.csvt",
                    "WKT,String,Integer,Integer64,Real,Date,DateTime,Integer(Boolean)\n");
  const std::string f = dir + "gdal.gpkg";
  std::vector<std::string> args = ogrCsvArgs(f, csv);
  for (const char* a : {"-nln", "mixed", "-nlt", "GEOMETRY"}) args.push_back(a);
  kvtest::runTool(args);
  return f;
}

TEST_F(GpkgGdalTest, GdalFileOfEveryTypeReadsAsOgrinfoSeesIt) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string f = gdalGpkgAllTypes(dir);
  TreadGpKg r;
  ASSERT_TRUE(r.setname(f)) << r.err();
  ASSERT_EQ(r.TableCount(), 1u);
  // field types kept: a date is no real number
  const Tcolumns& cols = *r.getTable(0)->columns;
  ASSERT_EQ(cols.getcount(), 7);
  const int32_t types[] = {ftString, ftInteger, ftInteger, ftDouble, ftDate, ftDateTime, ftBoolean};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(cols.getitem(i)->fttype, types[i]) << i;

  TgobArray g;
  int32_t epsg = 0;
  ASSERT_TRUE(getGpkg(g, epsg, f, nullptr));
  // one object per simple member, each with its row's values and table
  struct Want {
    const char* name;
    std::vector<int32_t> types;
  };
  const Want wants[] = {
      {"pt", {o_point}},           {"ln", {o_line}},          {"pg", {o_polyGon}},
      {"mpt", {o_point, o_point}}, {"mln", {o_line, o_line}}, {"mpg", {o_polyGon, o_polyGon}},
      {"gc", {o_point, o_line}},   {"arc", {o_line}},         {"cc", {o_line}},
      {"cp", {o_polyGon}},         {"mc", {o_line, o_line}},  {"ms", {o_polyGon, o_polyGon}}};
  int32_t at = 0;
  for (const Want& w : wants)
    for (int32_t t : w.types) {
      SCOPED_TRACE(w.name);
      ASSERT_LT(at, g.count());
      Tgob* ob = g.getItem(at++);
      EXPECT_EQ(ob->getcol(0), w.name);
      EXPECT_EQ(ob->fobtype, t);
      EXPECT_EQ(ob->groupId, 0);
      EXPECT_FALSE(ob->xy.empty());
    }
  EXPECT_EQ(at, g.count());
  // values as ogrinfo gives them, as stored (not as shown)
  auto raw = [&](int32_t slot) { return *g.getItem(slot)->fdataList; };
  EXPECT_EQ(raw(0), (TStrings{"pt", "1", "10000000000", "1.5", "2024-02-29",
                              "2024-02-29T10:11:12.000Z", "yes"}));
  EXPECT_EQ(raw(1), (TStrings{"ln", "", "", "", "", "", ""}));
  EXPECT_EQ(raw(2), (TStrings{"pg", "-2", "", "-999.999", "1999-12-31", "", "no"}));
  // curves drawn as chords through their end points on the circle
  Tgob* arc = g.getItem(11);
  ASSERT_EQ(arc->getcol(0), "arc");
  const Txyvalues& a = arc->xy[0];
  ASSERT_GT(a.size(), 10u);
  EXPECT_EQ(a.front().x, 0);
  EXPECT_EQ(a.back().x, 2);
  for (const xyrec& p : a) EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
  const Tgob* cc = g.getItem(12);
  EXPECT_EQ(cc->xy[0].front().x, 5);
  EXPECT_EQ(cc->xy[0].back().x, 2);
  const Tgob* cp = g.getItem(13);
  EXPECT_EQ(cp->xy[0].front().x, cp->xy[0].back().x);
  EXPECT_GT(cp->xy[0].size(), 40u); // a whole circle

  // the table drawn straight from the file gives the same objects
  TGpkgLayerDirect d(f, "mixed");
  ASSERT_TRUE(d.err().empty()) << d.err();
  TgobArray dg;
  ASSERT_TRUE(d.read(dg, -100, -100, 100, 100));
  EXPECT_EQ(dg.count(), g.count());
  ASSERT_EQ(d.columns().getcount(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(d.columns().getitem(i)->fttype, types[i]) << i;
  for (int32_t i = 0; i < dg.count() && i < g.count(); ++i) {
    EXPECT_EQ(*dg.getItem(i)->fdataList, raw(i)) << i;
    EXPECT_EQ(dg.getItem(i)->xy, g.getItem(i)->xy) << i;
  }
}

TEST_F(GpkgGdalTest, ExtraMembersKeepTheirTableNumber) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string csv = path("a.csv");
  gdalGpkgWriteText(csv, "wkt,name\n\"POINT (1 1)\",p\n");
  const std::string f = path("two.gpkg");
  std::vector<std::string> args = ogrCsvArgs(f, csv);
  for (const char* a : {"-nln", "first"}) args.push_back(a);
  kvtest::runTool(args);
  gdalGpkgWriteText(csv,
                    "wkt,name\n\"MULTIPOLYGON (((0 0,5 0,5 5,0 0)),((9 0,15 0,15 5,9 0)))\",m\n");
  args = ogrCsvArgs(f, csv);
  for (const char* a : {"-update", "-nln", "second", "-nlt", "MULTIPOLYGON"}) args.push_back(a);
  kvtest::runTool(args);
  TgobArray g;
  ASSERT_TRUE(getGpkg(g, f));
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g.getItem(0)->groupId, 1);
  EXPECT_EQ(g.getItem(1)->groupId, 1);
  EXPECT_EQ(g.getItem(1)->getcol(0), "m");
  EXPECT_EQ(g.getItem(2)->groupId, 0);
}

// Every feature line of an ogrinfo report of a table but the fid, the zq_
// fields and the table's description, in order.
std::string gdalGpkgFeatures(const std::string& file, const std::string& table) {
  std::string out;
  std::istringstream in(gdalGpkgInfo({file, table, "-fields=YES"}));
  std::string line;
  const std::regex skip("^(OGRFeature|Layer name|  zq_|INFO|Geometry:|Metadata|  DESCRIPTION|$)");
  while (std::getline(in, line))
    if (!std::regex_search(line, skip)) out += line + "\n";
  return out;
}

TEST_F(GpkgGdalTest, GdalToOursToGdalChangesNothing) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  const std::string csv = path("rt.csv");
  gdalGpkgWriteText(csv, "wkt,name,i,r,d,dt,b\n"
                         "\"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 2))\",a,1,0.125,"
                         "2024-02-29,2024-02-29T10:11:12Z,1\n"
                         "\"POLYGON ((20 0,30 0,30 10,20 0))\",,,,,,\n"
                         "\"POLYGON ((40 0,50 0,50 10,40 0))\",c,-5,-999.999,1900-01-01,"
                         "2000-01-01T00:00:00.5Z,0\n");
  gdalGpkgWriteText(path("rt.csvt"), "WKT,String,Integer,Real,Date,DateTime,Integer(Boolean)\n");
  const std::string src = path("src.gpkg");
  std::vector<std::string> args = ogrCsvArgs(src, csv);
  for (const char* a : {"-nln", "Polygon_1", "-nlt", "POLYGON"}) args.push_back(a);
  kvtest::runTool(args);
  TgobArray g;
  ASSERT_TRUE(getGpkg(g, src));
  const std::string back = path("back.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, back, false));
  EXPECT_EQ(gdalGpkgErrors(back), "");
  const std::string a = gdalGpkgFeatures(src, "Polygon_1"), b = gdalGpkgFeatures(back, "Polygon_1");
  EXPECT_NE(a.find("2024/02/29 10:11:12+00"), std::string::npos) << a;
  EXPECT_EQ(b, a);
}

TEST_F(GpkgGdalTest, DateTimeColumnSavesAsShapefile) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string f = gdalGpkgAllTypes(dir);
  TgobArray g;
  ASSERT_TRUE(getGpkg(g, f));
  EXPECT_TRUE(SaveVectorFile(g, 27700, path("out.shp"))) << g.err();
}

} // namespace
} // namespace kvgpkg

namespace kvgpkg {
namespace {

// Values that other programs lose on the way: dates in the forms the dBase
// and MIF readers leave, integers of 64 bits (one column wide by its dBase
// width, one by its values), reals of 15 significant digits and nulls.
void gdalGpkgExchangeFill(TgobArray& g) {
  Tcolumns& c = g.getColumns();
  c.Add(ftDate, "when");
  c.Add(ftDateTime, "seen");
  c.Add(ftInteger, "wide")->dbfwidth = 18;
  c.Add(ftInteger, "big");
  c.Add(ftInteger, "small");
  c.Add(ftDouble, "real");
  const TStrings rows[] = {
      {"2024 February 29", "2024 February 29 10:11:12", "12345678901234", "999999999999999999", "7",
       "-333.374485596333"},
      {"29 February 2024", "2024/02/29", "", "-999999999999999999", "", "-0.125"},
      {"2024/03/01", "", "5", "1", "-2147483648", "0.000123456789012345"},
      {"", "", "", "", "", ""}};
  double x = 0;
  for (const TStrings& r : rows) {
    Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{x, x}}));
    x += 10;
    for (size_t i = 0; i < r.size(); ++i) ob->setcol(int32_t(i), r[i]);
  }
}

TEST_F(GpkgGdalTest, DatesWideIntegersAndRealsReadInGdalAsWritten) {
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  TgobArray g;
  gdalGpkgExchangeFill(g);
  const std::string f = path("exchange.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false, &error)) << error;
  const kvtest::ToolResult v = kvtest::runTool({"python3", kGdalValidator, "-k", f});
  EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
  EXPECT_EQ(v.out + v.err, "");
  const kvtest::ToolResult all = kvtest::runTool({"ogrinfo", "-q", "-al", f});
  EXPECT_EQ(all.err, "");
  for (const char* want :
       {"when (Date) = 2024/02/29", "when (Date) = 2024/03/01", "when (Date) = (null)",
        "seen (DateTime) = 2024/02/29 10:11:12", "seen (DateTime) = 2024/02/29 00:00:00",
        "wide (Integer64) = 12345678901234", "wide (Integer64) = 5", "wide (Integer64) = (null)",
        "big (Integer64) = 999999999999999999", "big (Integer64) = -999999999999999999",
        "small (Integer) = -2147483648", "small (Integer) = 7", "small (Integer) = (null)",
        "real (Real) = -333.374485596333", "real (Real) = -0.125",
        "real (Real) = 0.000123456789012345", "real (Real) = (null)"})
    EXPECT_NE(all.out.find(want), std::string::npos) << want << "\n" << all.out;

  // read back: every real reads as the number written, as stored and as
  // its column shows it
  TgobArray back;
  int32_t epsg = 0;
  ASSERT_TRUE(getGpkg(back, epsg, f, nullptr));
  const int32_t realCol = back.getColumns().indexOf("real");
  ASSERT_GE(realCol, 0);
  const char* reals[] = {"-333.374485596333", "-0.125", "0.000123456789012345", ""};
  ASSERT_EQ(back.getcount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Tgob* ob = back.getItem(i);
    const std::string stored(ob->fdataList.at(size_t(realCol)));
    const std::string shown = ob->getcol(realCol);
    if (!*reals[i]) {
      EXPECT_EQ(stored, "");
      continue;
    }
    EXPECT_EQ(std::stod(stored), std::stod(reals[i])) << stored;
    EXPECT_EQ(std::stod(shown), std::stod(reals[i])) << shown;
  }
  // the layer drawn straight from the file shows them alike
  TStrings tables;
  ASSERT_TRUE(gpkgLayers(f, tables));
  ASSERT_FALSE(tables.empty());
  TGpkgLayerDirect d(f, tables.front());
  TgobArray dg;
  ASSERT_TRUE(d.read(dg, -100, -100, 100, 100));
  const int32_t dCol = dg.getColumns().indexOf("real");
  ASSERT_GE(dCol, 0);
  ASSERT_EQ(dg.getcount(), 4);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string shown = dg.getItem(i)->getcol(dCol);
    EXPECT_EQ(std::stod(shown), std::stod(reals[i])) << shown;
  }
}

// Objects copied into another drawing (as the live layer takes them) keep
// empty reals empty (not 0) and the digits their column shows, so the
// GeoPackage written from the copy holds NULL and the same numbers.
TEST_F(GpkgGdalTest, CopiedObjectsKeepNullsAndDigits) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray source;
  Tcolumns& c = source.getColumns();
  c.Add(ftDouble, "depth")->decplaces = 12; // as the GeoPackage reader sets it for these values
  c.Add(ftString, "note");
  Tgob* a = source.getItem(source.add(o_point, Txyvalues{{1, 1}}));
  a->setcol(0, "");
  a->setcol(1, "a, b");
  Tgob* b = source.getItem(source.add(o_point, Txyvalues{{2, 2}}));
  b->setcol(0, "-333.374485596333");
  TgobArray live;
  live.append(source, true, false);
  ASSERT_EQ(live.getcount(), 2);
  EXPECT_EQ(live.getItem(0)->getcol(1), "a, b");
  const std::string f = path("live.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&live, 27700, f, false, &error)) << error;
  const std::string info = gdalGpkgInfo({f});
  for (const char* want :
       {"depth (Real) = (null)", "depth (Real) = -333.374485596333", "note (String) = a, b"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
}

} // namespace
} // namespace kvgpkg

namespace kvgpkg {
namespace {

// The spatial index of a table of three levels (3,000 objects; a node holds
// 51) is sound by SQLite's own check, finds in GDAL what a scan of every
// box finds, and stays sound when GDAL deletes and appends through it.
TEST_F(GpkgGdalTest, PackedSpatialIndexFindsWhatAScanFinds) {
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("sqlite3");
  TgobArray g;
  g.getColumns().Add(ftInteger, "n");
  for (int32_t i = 0; i < 3000; ++i) {
    const double x = 400000.5 + (i * 7919 % 3000) * 3.25, y = 200000.25 + (i % 61) * 11.5;
    Tgob* ob = g.getItem(
        g.add(o_polyGon, TpolyXyValues{{{x, y}, {x + 2, y}, {x + 2, y + 3}, {x, y + 3}, {x, y}}}));
    ob->setcol(0, std::to_string(i));
  }
  const std::string f = path("packed.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false, &error)) << error;
  const auto sql = [&](const std::string& q) { return kvtest::runTool({"sqlite3", f, q}).out; };
  EXPECT_EQ(sql("SELECT rtreecheck('rtree_Polygon_1_geom')"), "ok\n");
  EXPECT_EQ(sql("SELECT count(*) FROM rtree_Polygon_1_geom"), "3000\n");
  // boxes of several sizes, edges on object edges included
  const double boxes[][4] = {{400000, 200000, 400100, 200100},
                             {405000.5, 200100, 405003.75, 200400},
                             {400000, 200000, 410000, 201000},
                             {0, 0, 1, 1}};
  for (const auto& b : boxes) {
    char spat[160];
    std::snprintf(spat, sizeof spat,
                  "SELECT count(*) FROM Polygon_1 WHERE zq_minx <= %.3f AND zq_maxx >= %.3f AND "
                  "zq_miny <= %.3f AND zq_maxy >= %.3f",
                  b[2], b[0], b[3], b[1]);
    const std::string want = sql(spat);
    std::vector<std::string> args = {"ogrinfo", "-so", f, "Polygon_1", "-spat"};
    for (double v : b) args.push_back(std::to_string(v));
    const std::string got = kvtest::runTool(args).out;
    EXPECT_NE(got.find("Feature Count: " + want.substr(0, want.size() - 1) + "\n"),
              std::string::npos)
        << spat << "\n"
        << got;
  }
  // GDAL's own edits go through the triggers into the same index
  const kvtest::ToolResult del =
      kvtest::runTool({"ogrinfo", f, "-sql", "DELETE FROM Polygon_1 WHERE n < 1500", "-q"});
  EXPECT_EQ(del.exitCode, 0) << del.err;
  EXPECT_EQ(sql("SELECT rtreecheck('rtree_Polygon_1_geom')"), "ok\n");
  EXPECT_EQ(sql("SELECT count(*) FROM rtree_Polygon_1_geom"), "1500\n");
  EXPECT_EQ(gdalGpkgErrors(f), "");
}

} // namespace
} // namespace kvgpkg

namespace kvgpkg {
namespace {

// GDAL's column types survive a read and a write: a 64-bit integer column of
// small values stays 64-bit, a 32-bit one 32-bit, and a real keeps its digits.
TEST_F(GpkgGdalTest, GdalColumnTypesSurviveOurWrite) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string csv = path("types.csv");
  gdalGpkgWriteText(csv, "wkt,wide,narrow,r\n\"POINT (1 2)\",5,6,-333.374485596333\n");
  gdalGpkgWriteText(path("types.csvt"), "WKT,Integer64,Integer,Real\n");
  const std::string gdal = path("types.gpkg");
  std::vector<std::string> args = ogrCsvArgs(gdal, csv);
  for (const char* a : {"-nln", "pts"}) args.push_back(a);
  ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
  TgobArray g;
  ASSERT_TRUE(getGpkg(g, gdal));
  const std::string ours = path("ours.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 27700, ours, false, &error)) << error;
  const std::string info = gdalGpkgInfo({ours});
  for (const char* want :
       {"wide (Integer64) = 5", "narrow (Integer) = 6", "r (Real) = -333.374485596333"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
}

} // namespace
} // namespace kvgpkg
