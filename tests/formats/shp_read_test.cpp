// Shapefile reader: sets made by ogr2ogr read whole (counts, ids, attributes,
// extents as ogrinfo reports them), units from the ".prj", early stops, and
// damaged or lying files.
#include <cmath>
#include <filesystem>

#include "formats/r_shp.h"
#include "platform/core/byte_order.h"
#include "shp_fixture.h"

namespace korvane {
namespace {

using shptest::collection;
using shptest::feature;

// Objects of a drawing in slot order: none may be an empty slot.
void expectNoEmptySlots(TgobArray& g) {
  for (int32_t i = 0; i < g.getcount(); ++i) {
    ASSERT_NE(g.a[size_t(i)], nullptr) << "slot " << i;
    EXPECT_EQ(g.a[size_t(i)]->index, uint32_t(i));
  }
}

struct ReadCase {
  const char* id;
  std::vector<std::string> features;
  std::vector<std::string> ogrArgs;
  // per object in drawing order: type, id text, number of parts, first attribute
  std::vector<std::tuple<int32_t, std::string, size_t, std::string>> objects;
};

TEST(ShpRead, SetsMadeByOgrReadAsOgrinfoReportsThem) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpread");
  const std::vector<ReadCase> cases = {
      {"read-1.1 points",
       {feature(R"({"type":"Point","coordinates":[1,2]})", R"("name":"a","n":1)"),
        feature(R"({"type":"Point","coordinates":[3,4]})", R"("name":"b","n":2)"),
        feature(R"({"type":"Point","coordinates":[-5,6.5]})", R"("name":"c","n":3)")},
       {},
       {{o_point, "0", 1, "a"}, {o_point, "1", 1, "b"}, {o_point, "2", 1, "c"}}},
      {"read-1.2 multi-part lines",
       {feature(R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[5,5],[6,5],[7,7]]]})",
                R"("name":"m")"),
        feature(R"({"type":"LineString","coordinates":[[10,10],[11,12]]})", R"("name":"s")")},
       {},
       {{o_line, "0", 2, "m"}, {o_line, "1", 1, "s"}}},
      {"read-1.3 polygons with holes and several outer rings",
       {feature(R"({"type":"MultiPolygon","coordinates":[
                 [[[0,0],[0,10],[10,10],[10,0],[0,0]],[[2,2],[4,2],[4,4],[2,4],[2,2]]],
                 [[[20,0],[20,5],[25,5],[25,0],[20,0]]]]})",
                R"("name":"two")"),
        feature(R"({"type":"Polygon","coordinates":[[[30,0],[30,5],[35,5],[35,0],[30,0]]]})",
                R"("name":"one")")},
       {},
       // the second polygon of record 0 comes after the slots of all records
       {{o_polyGon, "0", 2, "two"}, {o_polyGon, "1", 1, "one"}, {o_polyGon, "0", 1, "two"}}},
      {"read-1.4 multipoint",
       {feature(R"({"type":"MultiPoint","coordinates":[[0,0],[1,1],[2,2],[3,3],[4,4]]})",
                R"("name":"mp")")},
       {},
       {{o_point, "0", 1, "mp"},
        {o_point, "0", 1, "mp"},
        {o_point, "0", 1, "mp"},
        {o_point, "0", 1, "mp"},
        {o_point, "0", 1, "mp"}}},
      {"read-1.5 point Z",
       {feature(R"({"type":"Point","coordinates":[1,2,30]})", R"("name":"z1")"),
        feature(R"({"type":"Point","coordinates":[3,4,40]})", R"("name":"z2")")},
       {"-dim", "XYZ"},
       {{o_point, "0", 1, "z1"}, {o_point, "1", 1, "z2"}}},
      {"read-1.6 line Z with M",
       {feature(R"({"type":"MultiLineString","coordinates":[[[0,0,1],[1,1,2]],[[5,5,3],[6,5,4]]]})",
                R"("name":"zm")")},
       {"-dim", "XYZM", "-nlt", "MULTILINESTRINGZM"},
       {{o_line, "0", 2, "zm"}}},
      {"read-1.7 null record in the middle",
       {feature(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})", R"("name":"a")"),
        feature("null", R"("name":"gap")"),
        feature(R"({"type":"LineString","coordinates":[[2,2],[3,3]]})", R"("name":"c")")},
       {},
       {{o_line, "0", 1, "a"}, {o_line, "2", 1, "c"}}},
  };
  int k = 0;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string shp =
        shptest::makeSet(dir, "set" + std::to_string(k++), collection(c.features), c.ogrArgs);
    ASSERT_FALSE(shp.empty());
    TgobArray g;
    TReadShp r;
    ASSERT_TRUE(r.Read(g, shp)) << r.err();
    expectNoEmptySlots(g);
    ASSERT_EQ(g.getcount(), int32_t(c.objects.size()));
    ASSERT_GE(g.getColumns().getcount(), 1);
    EXPECT_EQ(g.getColumns().getName(0), "name");
    for (size_t i = 0; i < c.objects.size(); ++i) {
      const auto& [type, id, parts, name] = c.objects[i];
      Tgob& ob = *g.a[i];
      EXPECT_EQ(ob.obType(), type) << i;
      EXPECT_EQ(ob.fid, id) << i;
      EXPECT_EQ(ob.xy.size(), parts) << i;
      EXPECT_EQ(ob.getcol(0), name) << i;
      EXPECT_EQ(ob.g, &g);
    }
    const auto s = shptest::summary(shp);
    ASSERT_TRUE(s.hasExtent);
    EXPECT_NEAR(r.minx, s.x1, 1e-9);
    EXPECT_NEAR(r.miny, s.y1, 1e-9);
    EXPECT_NEAR(r.maxx, s.x2, 1e-9);
    EXPECT_NEAR(r.maxy, s.y2, 1e-9);
    EXPECT_NEAR(g.x1, s.x1, 1e-9);
    EXPECT_NEAR(g.y2, s.y2, 1e-9);
  }
}

TEST(ShpRead, RepeatedPointIsDropped) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpdup");
  // ogr2ogr writes one type per set: the line goes to a set of its own
  const std::string lines = shptest::makeSet(
      dir, "l",
      collection(
          {feature(R"({"type":"LineString","coordinates":[[0,0],[0,0],[5,5]]})", R"("v":2)")}));
  ASSERT_FALSE(lines.empty());
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, lines));
  ASSERT_EQ(g.getcount(), 1);
  EXPECT_EQ(g.a[0]->xy[0].size(), 2u); // the repeated first point is read once
}

TEST(ShpRead, MissingIndexAndTableStillReadEveryRecord) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpmissing");
  std::vector<std::string> fs;
  for (int i = 0; i < 7; ++i)
    fs.push_back(feature("{\"type\":\"Point\",\"coordinates\":[" + std::to_string(i) + ",1]}",
                         "\"n\":" + std::to_string(i)));
  const std::string shp = shptest::makeSet(dir, "pts", collection(fs));
  ASSERT_FALSE(shp.empty());
  std::filesystem::remove(dir + "pts.shx");
  std::filesystem::remove(dir + "pts.dbf");
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, shp)) << r.err();
  EXPECT_TRUE(r.indexMissing);
  EXPECT_TRUE(r.dbfMissing);
  ASSERT_EQ(g.getcount(), 7);
  EXPECT_EQ(g.getColumns().getcount(), 0);
  EXPECT_EQ(g.a[6]->fid, "6");
  EXPECT_TRUE(g.a[6]->getDataList().empty());
}

// Units: the factor is the projected system's UNIT value; setname alone
// converts, Read keeps the file's numbers, GetShpBounds converts.
TEST(ShpRead, ProjectedUnitsComeFromTheUnitValue) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpunits");
  struct {
    const char* id;
    const char* srs;
    double factor;
  } cases[] = {
      {"unit-1.1 US survey foot", "EPSG:2229", 0.3048006096012192},
      {"unit-1.2 international foot", "EPSG:2222", 0.3048},
      {"unit-1.3 metre", "EPSG:27700", 1.0},
      {"unit-1.4 geographic", "EPSG:4326", 1.0},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string shp = shptest::makeSet(
        dir, "u" + std::to_string(k++),
        collection({feature(R"({"type":"Point","coordinates":[1000,2000]})", R"("a":1)")}),
        {"-a_srs", c.srs});
    ASSERT_FALSE(shp.empty());
    TReadShp preview;
    ASSERT_TRUE(preview.setname(shp));
    EXPECT_NEAR(preview.originalMultiply, c.factor, 1e-15);
    EXPECT_TRUE(preview.unitProblem.empty());
    ASSERT_TRUE(preview.getnext());
    EXPECT_NEAR(preview.xy[0][0].x, 1000 * c.factor, 1e-9);
    TgobArray g;
    TReadShp whole;
    ASSERT_TRUE(whole.Read(g, shp));
    EXPECT_DOUBLE_EQ(g.a[0]->xy[0][0].x, 1000);
    double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    ASSERT_TRUE(GetShpBounds(shp, x1, y1, x2, y2));
    EXPECT_NEAR(y2, 2000 * c.factor, 1e-9);
  }
  // a projected system whose unit cannot be read is reported and read unscaled
  const std::string shp = dir + "u0.shp";
  kvtest::writeFile(dir + "u0.prj", "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"Degree\",0.0174]],"
                                    "UNIT[\"Furlong\",lots]]");
  TReadShp r;
  ASSERT_TRUE(r.setname(shp));
  EXPECT_EQ(r.originalMultiply, 1.0);
  EXPECT_NE(r.unitProblem.find("furlong"), std::string::npos) << r.unitProblem;
  double v = 7;
  EXPECT_FALSE(GetShpBounds(dir + "absent.shp", v, v, v, v));
  EXPECT_EQ(v, 7);
}

// A record with a point beyond 1e12 is refused and the read goes on; the
// drawing holds no empty slot and the refusal is reported.
TEST(ShpRead, FarPointRecordIsRefusedAndTheReadGoesOn) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpstop");
  const std::string shp = shptest::makeSet(
      dir, "far",
      collection({feature(R"({"type":"Point","coordinates":[1,1]})", R"("n":"a")"),
                  feature("null", R"("n":"b")"),
                  feature(R"({"type":"Point","coordinates":[2e12,1]})", R"("n":"c")"),
                  feature(R"({"type":"Point","coordinates":[3,3]})", R"("n":"d")")}));
  ASSERT_FALSE(shp.empty());
  TgobArray g;
  TReadShp r;
  EXPECT_TRUE(r.Read(g, shp));
  expectNoEmptySlots(g);
  ASSERT_EQ(g.getcount(), 2);
  EXPECT_EQ(g.a[0]->fid, "0");
  EXPECT_EQ(g.a[1]->fid, "3");
  EXPECT_EQ(g.a[1]->getcol(0), "d");
  EXPECT_EQ(r.records, 2);
  // the null shape GDAL wrote for the feature without a geometry is said too
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].rfind("1 records with a coordinate beyond 1e12", 0), 0u) << r.warnings[0];
  EXPECT_EQ(r.warnings[1].rfind("1 records without a geometry", 0), 0u) << r.warnings[1];
}

// ---------------------------------------------------------------------------
// A damaged record is skipped and counted, the rest is read, in bounded
// memory and never leaving an empty slot; damaged files fail.

std::string lineSet(const std::string& dir) {
  std::vector<std::string> fs;
  for (int i = 0; i < 4; ++i)
    fs.push_back(feature("{\"type\":\"MultiLineString\",\"coordinates\":[[[0,0],[1," +
                             std::to_string(i + 1) + "]],[[5,5],[6,6],[7," + std::to_string(i) +
                             "]]]}",
                         "\"n\":" + std::to_string(i)));
  return shptest::makeSet(dir, "lines", collection(fs));
}

TEST(ShpRead, LyingCountsAndOffsetsFailCleanly) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shplie");
  const std::string shp = lineSet(dir);
  ASSERT_FALSE(shp.empty());
  const std::string good = kvtest::readFile(shp);
  const std::string goodShx = kvtest::readFile(dir + "lines.shx");
  ASSERT_GT(good.size(), 200u);
  // record 1 starts where the index says
  const uint32_t rec1 = loadBe32(reinterpret_cast<const uint8_t*>(goodShx.data()) + 108) * 2;
  const size_t content = rec1 + 8; // shape type
  struct {
    const char* id;
    bool inShx; // patch the index file, else the main file
    size_t at;
    uint32_t value;
    bool bigEndian;
    int32_t objectsLeft; // objects read besides the damaged record
  } cases[] = {
      {"lie-1.1 part count at its limit", false, content + 36, 0x7fffffff, false, 3},
      {"lie-1.2 point count at its limit", false, content + 40, 0x7fffffff, false, 3},
      {"lie-1.3 negative part count", false, content + 36, 0x80000000, false, 3},
      {"lie-1.4 part start past the points", false, content + 44 + 4, 0x7ffffff0, false, 3},
      {"lie-1.5 negative part start", false, content + 44, 0xffffffff, false, 3},
      {"lie-1.6 index offset past the file", true, 108, 0x7fffffff, true, 3},
      {"lie-1.7 index length past the file", true, 112, 0x7fffffff, true, 3},
      {"lie-1.8 index offset inside the header", true, 108, 2, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string bytes = c.inShx ? goodShx : good;
    uint8_t* p = reinterpret_cast<uint8_t*>(bytes.data()) + c.at;
    if (c.bigEndian)
      storeBe32(p, c.value);
    else
      storeLe32(p, c.value);
    const std::string bad = dir + "bad.shp";
    std::filesystem::copy_file(dir + "lines.dbf", dir + "bad.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    kvtest::writeFile(bad, c.inShx ? good : bytes);
    kvtest::writeFile(dir + "bad.shx", c.inShx ? bytes : goodShx);
    TgobArray g;
    TReadShp r;
    EXPECT_TRUE(r.Read(g, bad)) << r.err();
    expectNoEmptySlots(g);
    EXPECT_EQ(g.getcount(), c.objectsLeft);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].rfind("1 damaged records skipped (first: record 1: ", 0), 0u)
        << r.warnings[0];
    // objects keep their record numbers
    EXPECT_EQ(g.a[1]->fid, "2");
  }
}

TEST(ShpRead, EveryCutOfTheFilesFailsOrReadsCleanly) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpcut");
  const std::string shp = lineSet(dir);
  ASSERT_FALSE(shp.empty());
  const std::string good = kvtest::readFile(shp);
  const std::string goodShx = kvtest::readFile(dir + "lines.shx");
  for (int withShx = 0; withShx < 2; ++withShx)
    // every length through the header and first record head, then a sample
    for (size_t n = 0; n < good.size(); n += n < 112 ? 1 : 7) {
      SCOPED_TRACE("cut-1." + std::to_string(withShx) + " at " + std::to_string(n));
      kvtest::writeFile(dir + "cut.shp", good.substr(0, n));
      std::filesystem::remove(dir + "cut.shx");
      if (withShx) kvtest::writeFile(dir + "cut.shx", goodShx);
      TgobArray g;
      TReadShp r;
      const bool ok = r.Read(g, dir + "cut.shp");
      expectNoEmptySlots(g);
      if (n < 100) {
        EXPECT_FALSE(ok);
      }
      EXPECT_LT(g.getcount(), 4 * 1 + 1);
    }
  // the index cut at every length
  for (size_t n = 0; n < goodShx.size(); n += n < 100 ? 9 : 1) {
    SCOPED_TRACE("cut-2 at " + std::to_string(n));
    kvtest::writeFile(dir + "cut.shp", good);
    kvtest::writeFile(dir + "cut.shx", goodShx.substr(0, n));
    TgobArray g;
    TReadShp r;
    const bool ok = r.Read(g, dir + "cut.shp");
    expectNoEmptySlots(g);
    if (n < 100)
      EXPECT_FALSE(ok);
    else
      EXPECT_EQ(g.getcount(), int32_t((n - 100) / 8));
  }
  // an index that claims more records than the main file can hold
  std::string big = goodShx;
  big.resize(goodShx.size() + 8 * 100000, '\0');
  kvtest::writeFile(dir + "cut.shx", big);
  TgobArray g;
  TReadShp r;
  EXPECT_FALSE(r.Read(g, dir + "cut.shp"));
  EXPECT_EQ(g.getcount(), 0);
}

TEST(ShpRead, FreeRoutinesChooseTheReaderByFileType) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpfree");
  std::vector<std::string> fs;
  for (int i = 0; i < 4; ++i)
    fs.push_back(feature("{\"type\":\"Point\",\"coordinates\":[" + std::to_string(i) + ",1]}",
                         "\"n\":" + std::to_string(i)));
  const std::string shp = shptest::makeSet(dir, "lines", collection(fs));
  ASSERT_FALSE(shp.empty());
  std::unique_ptr<TgobArray> g;
  EXPECT_FALSE(GetVectorFile(g, dir + "lines.txt"));
  EXPECT_EQ(g, nullptr);
  ASSERT_TRUE(GetVectorFile(g, shp));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getcount(), 4);
  ASSERT_TRUE(writeDrawingFile(*g, dir + "lines.dra")) << g->err();
  TgobArray d;
  ASSERT_TRUE(GetVectors(d, dir + "lines.dra"));
  EXPECT_EQ(d.getcount(), 4);
  EXPECT_FALSE(GetVectors(d, dir + "lines.dbf"));
  EXPECT_EQ(d.getcount(), 4); // left as it was
  EXPECT_FALSE(GetVectors(d, dir + "absent.shp"));
  EXPECT_NE(d.err().find("cannot open"), std::string::npos) << d.err();
  kvtest::writeFile(dir + "text.shp", std::string(200, 'x'));
  EXPECT_FALSE(GetVectors(d, dir + "text.shp"));
  EXPECT_NE(d.err().find("not a shapefile"), std::string::npos) << d.err();
}

} // namespace
} // namespace korvane
