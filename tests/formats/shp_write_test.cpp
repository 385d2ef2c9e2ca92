// Shapefile writer: sets judged by GDAL (geometries by GEOS equals, attributes,
// extents, the projection's EPSG code), the byte layout, the split by object
// type, ids of large sets, selections and refused writes.
#include <filesystem>

#include "formats/r_shp.h"
#include "platform/core/byte_order.h"
#include "shp_fixture.h"
#include "storage/r_dbase.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

Txyvalues shpWriteRing(std::initializer_list<std::pair<double, double>> pts) {
  Txyvalues r;
  for (auto [x, y] : pts) r.push_back({x, y});
  return r;
}

// A drawing of 3 polygons (one with a hole), 2 lines (one of two parts) and a
// text, with a "name" column; objects far apart so each set's extent differs.
void makeDrawing(TgobArray& g) {
  g.addColumn("name", "", ftString);
  auto put = [&](int32_t type, const TpolyXyValues& parts, const std::string& name,
                 const std::string& caption, int32_t style) {
    const int32_t i = g.add(type, parts);
    Tgob& ob = *g.a[size_t(i)];
    ob.setcol(0, name);
    ob.fcaption = caption;
    ob.styleNumber = style;
  };
  // outer rings clockwise, holes anticlockwise
  put(o_polyGon,
      {shpWriteRing({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}),
       shpWriteRing({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}})},
      "holed", "Holed field", 7);
  put(o_line,
      {shpWriteRing({{100, 100}, {110, 120}}), shpWriteRing({{130, 100}, {140, 90}, {150, 95}})},
      "two parts", "", 3);
  put(o_polyGon, {shpWriteRing({{20, 0}, {20, 5}, {25, 5}, {25, 0}, {20, 0}})}, "small", "S",
      12345);
  put(o_text, {shpWriteRing({{500, 500}})}, "text", "a label", 1);
  put(o_polyGon, {shpWriteRing({{30, 0}, {30, 5}, {35, 5}, {35, 0}, {30, 0}})}, "", "", 0);
  put(o_line, {shpWriteRing({{100, 50}, {105, 55}})}, "plain", "Line", 2);
  g.updateBounds();
}

const char* kJudge = R"(
import sys, json
from osgeo import ogr
exp = json.loads(sys.argv[1])
ds = ogr.Open(exp["file"])
lyr = ds.GetLayer(0)
out = []
out.append("count %d" % lyr.GetFeatureCount())
out.append("extent %.6f %.6f %.6f %.6f" % lyr.GetExtent())
for f, e in zip(lyr, exp["features"]):
    g = ogr.CreateGeometryFromWkt(e["wkt"])
    ok = f.GetGeometryRef() is not None and f.GetGeometryRef().Equals(g)
    vals = ",".join("%s=%s" % (k, f.GetField(k)) for k in e["fields"])
    out.append("%s %s" % ("equal" if ok else "differ:" + str(f.GetGeometryRef()), vals))
print("\n".join(out))
)";

TEST(ShpWrite, SplitSetsOpenInGdalWithEqualGeometriesAttributesAndExtents) {
  SHP_NEED_GDAL();
  if (!shptest::havePythonGdal()) GTEST_SKIP() << "GDAL's Python bindings are not installed";
  const std::string dir = kvtest::freshDir("shpwrite");
  TgobArray g;
  makeDrawing(g);
  ASSERT_TRUE(SaveVectorFile(g, 27700, dir + "a.shp")) << g.err();
  EXPECT_TRUE(fs::exists(dir + "a.shp"));
  EXPECT_TRUE(fs::exists(dir + "a-lines.shp"));
  EXPECT_FALSE(fs::exists(dir + "a-points.shp")); // the text is not saved
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();

  const std::string polys = R"J({"file":")J" + dir + R"J(a.shp","features":[
    {"wkt":"POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))","fields":["ID","CAPTION","STYLE_NUM","name"]},
    {"wkt":"POLYGON((20 0,20 5,25 5,25 0,20 0))","fields":["ID","CAPTION","STYLE_NUM","name"]},
    {"wkt":"POLYGON((30 0,30 5,35 5,35 0,30 0))","fields":["ID","CAPTION","STYLE_NUM","name"]}]})J";
  const auto pr = kvtest::runTool({"/usr/bin/python3", "-c", kJudge, polys});
  ASSERT_EQ(pr.exitCode, 0) << pr.err;
  EXPECT_EQ(pr.out, "count 3\n"
                    "extent 0.000000 35.000000 0.000000 10.000000\n"
                    "equal ID=0,CAPTION=Holed field,STYLE_NUM=7,name=holed\n"
                    "equal ID=1,CAPTION=S,STYLE_NUM=12345,name=small\n"
                    "equal ID=2,CAPTION=None,STYLE_NUM=0,name=None\n");
  const std::string lines = R"J({"file":")J" + dir + R"J(a-lines.shp","features":[
    {"wkt":"MULTILINESTRING((100 100,110 120),(130 100,140 90,150 95))","fields":["ID","name"]},
    {"wkt":"LINESTRING(100 50,105 55)","fields":["ID","name"]}]})J";
  const auto lr = kvtest::runTool({"/usr/bin/python3", "-c", kJudge, lines});
  ASSERT_EQ(lr.exitCode, 0) << lr.err;
  // every part of the two-part line is written, and the header box is that of
  // the lines alone
  EXPECT_EQ(lr.out, "count 2\n"
                    "extent 100.000000 150.000000 50.000000 120.000000\n"
                    "equal ID=0,name=two parts\n"
                    "equal ID=1,name=plain\n");
  const auto s = shptest::summary(dir + "a-lines.shp");
  EXPECT_EQ(s.count, 2);
  EXPECT_DOUBLE_EQ(s.x1, 100);
  EXPECT_DOUBLE_EQ(s.y1, 50);

  KV_NEED_TOOL("gdalsrsinfo");
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", dir + "a.prj"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out;
  EXPECT_EQ(kvtest::readFile(dir + "a-lines.prj"), shp_bng_prj);
}

TEST(ShpWrite, OurSetReadsBackWhole) {
  const std::string dir = kvtest::freshDir("shpback");
  TgobArray g;
  makeDrawing(g);
  ASSERT_TRUE(SaveVectorFile(g, dir + "b.shp"));
  EXPECT_FALSE(fs::exists(dir + "b.prj")); // EPSG 0: no projection text
  TgobArray back;
  TReadShp r;
  ASSERT_TRUE(r.Read(back, dir + "b-lines.shp")) << r.err();
  ASSERT_EQ(back.getcount(), 2);
  EXPECT_EQ(back.a[0]->xy, g.a[1]->xy);
  EXPECT_EQ(back.getColumns().getName(3), "name"); // the drawing's own field name
  EXPECT_EQ(back.a[0]->getcol(3), "two parts");
  TgobArray polys;
  ASSERT_TRUE(r.Read(polys, dir + "b.shp"));
  ASSERT_EQ(polys.getcount(), 3);
  EXPECT_EQ(polys.a[0]->xy.size(), 2u);
  EXPECT_EQ(polys.a[0]->getcol(1), "Holed field");
}

TEST(ShpWrite, ByteLayoutOfAPolygonWithAHole) {
  const std::string dir = kvtest::freshDir("shpbytes");
  TgobArray g;
  g.add(o_text, TpolyXyValues{shpWriteRing({{1, 1}})});
  g.add(o_polyGon, TpolyXyValues{shpWriteRing({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}),
                                 shpWriteRing({{2, 2}, {4, 2}, {4, 4}, {2, 2}})});
  TwriteSHP w;
  w.isUK = false;
  ASSERT_TRUE(w.Write(g, dir + "h.shp")); // type 0: the first polygon decides
  const std::string b = kvtest::readFile(dir + "h.shp");
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  ASSERT_EQ(b.size(), 100u + 8 + 196);
  EXPECT_EQ(loadBe32(p), 9994u);
  EXPECT_EQ(loadBe32(p + 24), b.size() / 2);
  EXPECT_EQ(loadLe32(p + 28), 1000u);
  EXPECT_EQ(loadLe32(p + 32), 5u);
  EXPECT_EQ(loadBe32(p + 100), 2u);  // record number: position 1 + 1
  EXPECT_EQ(loadBe32(p + 104), 98u); // 22 + 2 x 2 + 8 x 9 words
  EXPECT_EQ(loadLe32(p + 108 + 36), 2u);
  EXPECT_EQ(loadLe32(p + 108 + 40), 9u);
  EXPECT_EQ(loadLe32(p + 108 + 44), 0u);
  EXPECT_EQ(loadLe32(p + 108 + 48), 5u);
  const std::string x = kvtest::readFile(dir + "h.shx");
  ASSERT_EQ(x.size(), 108u);
  const auto* q = reinterpret_cast<const uint8_t*>(x.data());
  EXPECT_EQ(loadBe32(q + 24), 54u);
  EXPECT_EQ(loadBe32(q + 100), 50u);
  EXPECT_EQ(loadBe32(q + 104), 98u);
  EXPECT_FALSE(fs::exists(dir + "h.prj"));

  // nothing of the type: a valid empty set of shape type 0
  TgobArray texts;
  texts.add(o_text, TpolyXyValues{shpWriteRing({{1, 1}})});
  TwriteSHP e;
  ASSERT_TRUE(e.Write(texts, dir + "e.shp"));
  EXPECT_EQ(kvtest::readFile(dir + "e.shp").size(), 100u);
  EXPECT_EQ(kvtest::readFile(dir + "e.shx").size(), 100u);
  Tdbf t;
  t.setfname(dir + "e.dbf");
  EXPECT_EQ(t.records(), 0);
}

TEST(ShpWrite, LargeSetKeepsEveryId) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpbig");
  TgobArray g;
  for (int i = 0; i < 12000; ++i) {
    const int32_t k = g.addPoint(i, i % 100);
    g.a[size_t(k)]->styleNumber = 100000 + i;
  }
  ASSERT_TRUE(SaveVectorFile(g, dir + "big.shp"));
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-q", "-sql",
                                  "SELECT COUNT(DISTINCT ID), MIN(ID), MAX(ID), MAX(STYLE_NUM) "
                                  "FROM big",
                                  dir + "big.shp"});
  EXPECT_NE(r.out.find("COUNT_ID (Integer) = 12000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAX_ID (Integer) = 11999"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAX_STYLE_NUM (Integer) = 111999"), std::string::npos) << r.out;
}

TEST(ShpWrite, SelectedObjectsAndOwnColumns) {
  const std::string dir = kvtest::freshDir("shpsel");
  TgobArray g;
  g.addColumn("Caption", "", ftString);
  for (int i = 0; i < 7; ++i) {
    const int32_t k = g.addPoint(i, i);
    g.a[size_t(k)]->setcol(0, "own " + std::to_string(i));
    g.a[size_t(k)]->fcaption = "cap";
  }
  g.a[2]->state = gob_select;
  g.a[5]->state = gob_select;
  TwriteSHP w;
  ASSERT_TRUE(w.Write(g, o_point, dir + "s.shp", true));
  const std::string b = kvtest::readFile(dir + "s.shp");
  ASSERT_EQ(b.size(), 100u + 2 * 28);
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  EXPECT_EQ(loadBe32(p + 100), 3u);
  EXPECT_EQ(loadBe32(p + 128), 6u);
  Tdbf t;
  t.setfname(dir + "s.dbf");
  ASSERT_EQ(t.records(), 2);
  // "ID", "STYLE_NUM" and the drawing's own "Caption": no default caption
  ASSERT_EQ(t.getcols(), 3);
  EXPECT_EQ(t.ColumnName(0), "ID");
  EXPECT_EQ(t.ColumnName(1), "STYLE_NUM");
  EXPECT_EQ(t.getString(0, 0), "0");
  EXPECT_EQ(t.getString(0, 1), "1");
  EXPECT_EQ(t.getString(2, 1), "own 5");
  EXPECT_EQ(fs::exists(dir + "s.prj"), true); // isUK by default
}

// Values longer than a field's default width widen the field instead of
// being cut.
TEST(ShpWrite, LongValuesWidenTheirFields) {
  const std::string dir = kvtest::freshDir("shpwide");
  TgobArray g;
  g.addColumn("note", "", ftString);
  g.addColumn("count", "", ftInteger);
  const std::string note(120, 'w');
  const int32_t k = g.addPoint(1, 1);
  g.a[size_t(k)]->setcol(0, note);
  g.a[size_t(k)]->setcol(1, "123456789012345");
  ASSERT_TRUE(SaveVectorFile(g, dir + "w.shp"));
  TgobArray back;
  TReadShp r;
  ASSERT_TRUE(r.Read(back, dir + "w.shp"));
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.a[0]->getcol(back.getColumns().indexOf("note")), note);
  EXPECT_EQ(back.a[0]->getcol(back.getColumns().indexOf("count")), "123456789012345");
}

// Field names longer than dBase's 10 bytes are cut as GDAL cuts them, each
// stored with its NUL, and names the cut repeats are made unique.
TEST(ShpWrite, LongFieldNamesAreCutToTenBytes) {
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("shpnames");
  TgobArray g;
  for (const char* name : {"abcdefghijk", "abcdefghijkl", "population_2021", "short"})
    g.addColumn(name, "", ftInteger);
  const int32_t k = g.addPoint(1, 1);
  for (int32_t c = 0; c < 4; ++c) g.a[size_t(k)]->setcol(c, std::to_string(c + 1));
  TwriteSHP w;
  w.allowLowerCase = true;
  w.withDefaultColumns = false;
  ASSERT_TRUE(w.Write(g, 0, dir + "n.shp")) << w.err();
  const std::string dbf = kvtest::readFile(dir + "n.dbf");
  const char* want[] = {"abcdefghij", "abcdefgh_1", "population", "short"};
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", dir + "n.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int32_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(want[c]);
    // the descriptors follow the 32-byte header: name, NUL
    const size_t at = 32 + 32 * size_t(c);
    ASSERT_GT(dbf.size(), at + 11);
    EXPECT_EQ(std::string(dbf.c_str() + at), want[c]);
    EXPECT_EQ(dbf[at + 10], '\0');
    EXPECT_NE(r.out.find("  " + std::string(want[c]) + " (Integer) = " + std::to_string(c + 1)),
              std::string::npos)
        << r.out;
  }
}

// Rewriting a set drops the spatial index another program built for the old
// one, so GDAL's box searches find the new set's features.
TEST(ShpWrite, RewrittenSetDropsStaleSpatialIndexes) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpqix");
  TgobArray g;
  for (int i = 0; i < 20; ++i) g.addPoint(i * 10, 0);
  ASSERT_TRUE(SaveVectorFile(g, dir + "q.shp"));
  const auto made =
      kvtest::runTool({"ogrinfo", "-q", dir + "q.shp", "-sql", "CREATE SPATIAL INDEX ON q"});
  ASSERT_TRUE(fs::exists(dir + "q.qix")) << made.err;
  TgobArray moved;
  for (int i = 0; i < 20; ++i) moved.addPoint(0, i * 10);
  ASSERT_TRUE(SaveVectorFile(moved, dir + "q.shp"));
  EXPECT_FALSE(fs::exists(dir + "q.qix"));
  EXPECT_EQ(shptest::ogrFids(dir + "q.shp", {-1, 45, 1, 55}), (std::vector<int64_t>{5}));
}

// A set that would pass the format's size limit is refused and the old set
// stays as it was; no temporary file is left.
TEST(ShpWrite, TooLargeSetIsRefusedAndOldFilesStay) {
  const std::string dir = kvtest::freshDir("shplimit");
  TgobArray g;
  g.addColumn("note", "", ftString);
  // 100 rows of 200-byte notes: the table outgrows the main file
  const std::string note(200, 'n');
  for (int i = 0; i < 50; ++i) g.a[size_t(g.addPoint(i, i))]->setcol(0, note);
  ASSERT_TRUE(SaveVectorFile(g, dir + "l.shp"));
  const std::string oldShp = kvtest::readFile(dir + "l.shp");
  const std::string oldDbf = kvtest::readFile(dir + "l.dbf");
  for (int i = 0; i < 50; ++i) g.a[size_t(g.addPoint(i, -i))]->setcol(0, note);
  struct {
    const char* id;
    int64_t limit;
    const char* error;
  } cases[] = {{"limit-1.1 main file", 1000, "2 GiB"}, {"limit-1.2 table", 5000, "2 GiB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int64_t saved = shp_max_file_bytes;
    shp_max_file_bytes = c.limit;
    EXPECT_FALSE(SaveVectorFile(g, dir + "l.shp"));
    shp_max_file_bytes = saved;
    EXPECT_NE(g.err().find(c.error), std::string::npos) << g.err();
    EXPECT_EQ(kvtest::readFile(dir + "l.shp"), oldShp);
    EXPECT_EQ(kvtest::readFile(dir + "l.dbf"), oldDbf);
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();
  }
}

} // namespace
} // namespace korvane
