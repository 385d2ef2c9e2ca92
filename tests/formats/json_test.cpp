// GeoJSON reader: hand-made cases (the geometry types, escaped quotes,
// "geometry" inside properties, exponents, a top-level Feature or Geometry),
// files of ogr2ogr judged against ogrinfo, and hostile input.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_json.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// One object as the drawing holds it: type and parts.
struct TjsonTestObject {
  int32_t type = 0;
  std::vector<std::vector<std::pair<double, double>>> parts;
};

// A WKT node: a position or a list of nodes.
struct TjsonTestNode {
  std::vector<TjsonTestNode> kids;
  std::vector<double> pos;
};

TjsonTestNode jsonTestParseList(std::istringstream& in) {
  TjsonTestNode n;
  in >> std::ws;
  if (in.peek() != '(') return n;
  in.get();
  for (;;) {
    in >> std::ws;
    if (in.peek() == '(') {
      n.kids.push_back(jsonTestParseList(in));
    } else {
      TjsonTestNode p;
      double v = 0;
      while (in >> std::ws && in.peek() != ',' && in.peek() != ')' && in >> v) p.pos.push_back(v);
      n.kids.push_back(p);
    }
    in >> std::ws;
    const int c = in.get();
    if (c != ',') break;
  }
  return n;
}

std::vector<std::pair<double, double>> jsonTestLine(const TjsonTestNode& n) {
  std::vector<std::pair<double, double>> out;
  for (const TjsonTestNode& p : n.kids)
    if (p.pos.size() >= 2)
      out.emplace_back(p.pos[0], p.pos[1]);
    else if (!p.kids.empty() && p.kids[0].pos.size() >= 2)
      out.emplace_back(p.kids[0].pos[0], p.kids[0].pos[1]); // MULTIPOINT ((x y))
  return out;
}

// The objects the reader should make from ogrinfo's WKT geometries.
std::vector<TjsonTestObject> jsonTestOgrObjects(const std::string& report) {
  std::vector<TjsonTestObject> out;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 3 || line[0] != ' ' || line[1] != ' ') continue;
    std::istringstream in(line.substr(2));
    std::string type;
    in >> type;
    if (type != "POINT" && type != "LINESTRING" && type != "POLYGON" && type != "MULTIPOINT" &&
        type != "MULTILINESTRING" && type != "MULTIPOLYGON")
      continue;
    const TjsonTestNode root = jsonTestParseList(in);
    if (type == "POINT" && !root.kids.empty())
      out.push_back({o_point, {{{root.kids[0].pos[0], root.kids[0].pos[1]}}}});
    if (type == "MULTIPOINT")
      for (const auto& p : jsonTestLine(root)) out.push_back({o_point, {{p}}});
    if (type == "LINESTRING") out.push_back({o_line, {jsonTestLine(root)}});
    if (type == "MULTILINESTRING")
      for (const TjsonTestNode& l : root.kids) out.push_back({o_line, {jsonTestLine(l)}});
    auto polygon = [&out](const TjsonTestNode& poly) {
      TjsonTestObject ob{o_polyGon, {}};
      for (const TjsonTestNode& r : poly.kids) ob.parts.push_back(jsonTestLine(r));
      out.push_back(ob);
    };
    if (type == "POLYGON") polygon(root);
    if (type == "MULTIPOLYGON")
      for (const TjsonTestNode& p : root.kids) polygon(p);
  }
  return out;
}

void jsonTestSame(TgobArray& g, const std::vector<TjsonTestObject>& want, double tol) {
  ASSERT_EQ(size_t(g.count()), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("object " + std::to_string(i));
    const Tgob* ob = g.getItem(int32_t(i));
    ASSERT_TRUE(ob);
    EXPECT_EQ(ob->obType(), want[i].type);
    ASSERT_EQ(ob->xy.size(), want[i].parts.size());
    for (size_t p = 0; p < ob->xy.size(); p++) {
      ASSERT_EQ(ob->xy[p].size(), want[i].parts[p].size());
      for (size_t k = 0; k < ob->xy[p].size(); k++) {
        EXPECT_NEAR(ob->xy[p][k].x, want[i].parts[p][k].first, tol);
        EXPECT_NEAR(ob->xy[p][k].y, want[i].parts[p][k].second, tol);
      }
    }
  }
}

} // namespace

TEST(GeoJson, HandMadeCases) {
  struct Case {
    const char* id;
    std::string text;
    std::vector<int32_t> types;
    double x0, y0; // first point of the first object
    bool ok;
  };
  const Case cases[] = {
      {"pt-1",
       R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"a":1},
         "geometry":{"type":"Point","coordinates":[-1.5,52.1]}}]})",
       {o_point},
       -1.5,
       52.1,
       true},
      {"pt-2 altitude",
       R"({"type":"Point","coordinates":[-1.5,52.1,120.0]})",
       {o_point},
       -1.5,
       52.1,
       true},
      {"exp-1", R"({"type":"Point","coordinates":[1e5,-1.5E-05]})", {o_point}, 1e5, -1.5e-5, true},
      {"line-1 one position", R"({"type":"LineString","coordinates":[[1,2]]})", {}, 0, 0, true},
      {"line-2", R"({"type":"LineString","coordinates":[[1,2],[3,4]]})", {o_line}, 1, 2, true},
      {"poly-1 hole and short ring",
       R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,0]],[[1,1],[2,1],[1,2],[1,1]],[[5,5],[6,6],[5,5]]]})",
       {o_polyGon},
       0,
       0,
       true},
      {"multi-1",
       R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,5]]]]})",
       {o_polyGon, o_polyGon},
       0,
       0,
       true},
      {"multi-2",
       R"({"type":"MultiPoint","coordinates":[[1,2],[3,4],[5,6]]})",
       {o_point, o_point, o_point},
       1,
       2,
       true},
      {"multi-3",
       R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]})",
       {o_line, o_line},
       1,
       2,
       true},
      {"null-1",
       R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null,"properties":{}},
         {"type":"Feature","geometry":{"type":"Point","coordinates":[7,8]},"properties":null}]})",
       {o_point},
       7,
       8,
       true},
      {"coll-1 every member, nested collections too",
       R"({"type":"Feature","properties":{"geometries":[{"type":"Point","coordinates":[9,9]}]},
         "geometry":{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},
         {"type":"LineString","coordinates":[[3,4],[5,6]]},{"type":"GeometryCollection",
         "geometries":[{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}]}]}})",
       {o_point, o_line, o_polyGon},
       1,
       2,
       true},
      {"order-1 type after coordinates",
       R"({"type":"Feature","geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"}})",
       {o_line},
       1,
       2,
       true},
      {"prop-1 geometry in a property string",
       R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"note":"\"geometry\": {\"type\":\"Point\",\"coordinates\":[9,9]}","geometry":{"type":"Point","coordinates":[9,9]}},
         "geometry":{"type":"Point","coordinates":[3,4]}}]})",
       {o_point},
       3,
       4,
       true},
      {"prop-2 nested properties",
       R"({"type":"Feature","properties":{"a":{"b":[{"geometry":1}],"c":"x\"}]"}},
         "geometry":{"type":"Point","coordinates":[5,6]}})",
       {o_point},
       5,
       6,
       true},
      {"empty-1", "", {}, 0, 0, true},
      {"bad-1 truncated", R"({"type":"Point","coordinates":[1,)", {}, 0, 0, false},
      {"bad-2 not json", "geometry", {}, 0, 0, false},
      {"huge-1 a coordinate beyond a double",
       R"({"type":"Point","coordinates":[1e999,2]})",
       {},
       0,
       0,
       true},
      {"huge-2 in properties, exact and out of range",
       R"({"type":"Feature","properties":{"a":1e999,"b":-1E+400,"c":0e400,"d":[)" +
           std::string(400, '9') +
           R"(]},"geometry":{"type":"Point","coordinates":[0e999,2,1e999]}})",
       {o_point},
       0,
       2,
       true},
      {"sur-1 lone surrogates in properties and keys",
       R"({"type":"Feature","properties":{"a":"\ud800","\udfff":"x\ud83d\ude00\udc00\\ud800"},
         "geometry":{"type":"Point","coordinates":[3,4]}})",
       {o_point},
       3,
       4,
       true},
  };
  // text in memory and a file read alike
  const std::string dir = kvtest::freshDir("json-hand");
  for (const Case& c : cases) {
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.id) + (fromFile ? " (file)" : " (text)"));
      Tjson j;
      TgobArray g;
      const std::string name = dir + "case.geojson";
      if (fromFile) {
        ASSERT_TRUE(kvtest::writeFile(name, c.text));
        EXPECT_EQ(j.doImport(g, name), c.ok) << j.err();
      } else {
        EXPECT_EQ(j.doImportText(g, c.text), c.ok) << j.err();
      }
      ASSERT_EQ(size_t(g.count()), c.types.size());
      for (size_t i = 0; i < c.types.size(); i++)
        EXPECT_EQ(g.getItem(int32_t(i))->obType(), c.types[i]);
      if (!c.types.empty()) {
        EXPECT_DOUBLE_EQ(g.getItem(0)->xy[0][0].x, c.x0);
        EXPECT_DOUBLE_EQ(g.getItem(0)->xy[0][0].y, c.y0);
      }
    }
  }
  // the polygon keeps its hole and drops the ring of three positions
  Tjson j;
  TgobArray g;
  ASSERT_TRUE(j.doImportText(g, cases[5].text));
  EXPECT_EQ(g.getItem(0)->xy.size(), 2u);
}

// Features GDAL lists without a geometry, or with an empty one, are left
// out and counted; a geometry of one height keeps it as its objects'
// height, one whose heights vary is drawn flat and counted.
TEST(GeoJson, LeftOutAndFlattenedFeaturesAreCounted) {
  const std::string text = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"n":1},"geometry":null},
{"type":"Feature","properties":{"n":2},"geometry":{"type":"Point","coordinates":[]}},
{"type":"Feature","properties":{"n":3},"geometry":{"type":"LineString","coordinates":[]}},
{"type":"Feature","properties":{"n":4},"geometry":{"type":"Point","coordinates":[1,2,35.5]}},
{"type":"Feature","properties":{"n":5},"geometry":{"type":"LineString","coordinates":[[0,0,10],[5,5,10]]}},
{"type":"Feature","properties":{"n":6},"geometry":{"type":"LineString","coordinates":[[0,0,1],[5,5,2]]}},
{"type":"Feature","properties":{"n":7},"geometry":{"type":"Point","coordinates":[3,4]}}]})";
  TgobArray g;
  Tjson j;
  ASSERT_TRUE(j.doImportText(g, text)) << j.err();
  ASSERT_EQ(g.count(), 4);
  EXPECT_EQ(g.getItem(0)->z, 35.5);
  EXPECT_EQ(g.getItem(1)->z, 10);
  EXPECT_EQ(g.getItem(2)->z, 0);
  EXPECT_EQ(g.getItem(3)->getcol(0), "7");
  EXPECT_EQ(j.warnings, (TStrings{"3 features without a geometry were left out",
                                  "1 geometry whose heights vary was flattened"}));
}

TEST(GeoJson, HostileInputFailsClearly) {
  Tjson j;
  TgobArray g;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(j.doImportText(g, deep));
  EXPECT_NE(j.err().find("nested deeper than 128"), std::string::npos) << j.err();
  // every cut of a real file fails or reads cleanly
  const std::string file =
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":"a\"b"},)"
      R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}}]})";
  const std::string dir = kvtest::freshDir("json-hostile");
  for (size_t n = 0; n < file.size(); n++) {
    TgobArray cut, cutFile;
    const bool ok = j.doImportText(cut, file.substr(0, n));
    EXPECT_EQ(ok, n == 0) << n;
    EXPECT_LE(cut.count(), 1); // the geometries before the cut stay
    ASSERT_TRUE(kvtest::writeFile(dir + "cut.geojson", file.substr(0, n)));
    EXPECT_EQ(j.doImport(cutFile, dir + "cut.geojson"), n == 0) << n;
    EXPECT_EQ(cutFile.count(), cut.count()) << n;
  }
  // from a file too, deep nesting stops at the cap and a long string is read whole
  ASSERT_TRUE(kvtest::writeFile(dir + "deep.geojson", deep));
  EXPECT_FALSE(j.doImport(g, dir + "deep.geojson"));
  EXPECT_NE(j.err().find("nested deeper than 128"), std::string::npos) << j.err();
  const std::string longName = std::string(200000, 'n');
  ASSERT_TRUE(kvtest::writeFile(dir + "long.geojson",
                                R"({"type":"Feature","properties":{"n":")" + longName +
                                    R"("},"geometry":{"type":"Point","coordinates":[1,2]}})"));
  EXPECT_TRUE(j.doImport(g, dir + "long.geojson")) << j.err();
  EXPECT_EQ(g.count(), 1);
  j.maxBytes = 10;
  ASSERT_TRUE(kvtest::writeFile(dir + "big.geojson", file));
  EXPECT_FALSE(j.doImport(g, dir + "big.geojson"));
  EXPECT_NE(j.err().find("larger than"), std::string::npos);
  EXPECT_FALSE(j.doImport(g, dir + "none.geojson"));
  EXPECT_NE(j.err().find("no such file"), std::string::npos);
}

// ogr2ogr writes a mixed collection as GeoJSON, with RFC7946=YES, and
// (rewritten by Python) with every coordinate in exponent form; the reader
// gives the count, types and coordinates ogrinfo reads from the same file.
TEST(GeoJson, AgreesWithOgrinfo) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("json-ogr");
  ASSERT_TRUE(kvtest::writeFile(
      dir + "src.csv", "id,name,WKT\n"
                       "1,\"a \"\"q\"\" geometry\",\"POINT (-1.123456789 52.987654321)\"\n"
                       "2,b,\"LINESTRING (0 0,1.5 2.25,3 -4.125)\"\n"
                       "3,c,\"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 8,8 8,8 2,2 2))\"\n"
                       "4,d,\"MULTIPOINT ((1 2),(3 4))\"\n"
                       "5,e,\"MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))\"\n"
                       "6,f,\"MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))\"\n"
                       "7,g,\"POINT (0.00001 -0.000002)\"\n"));
  const kvtest::ToolResult a = kvtest::runTool(
      {"ogr2ogr", "-f", "GeoJSON", "-a_srs", "EPSG:4326", dir + "plain.geojson", dir + "src.csv"});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const kvtest::ToolResult b =
      kvtest::runTool({"ogr2ogr", "-f", "GeoJSON", "-lco", "RFC7946=YES", "-a_srs", "EPSG:4326",
                       dir + "rfc.geojson", dir + "src.csv"});
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const kvtest::ToolResult e =
      kvtest::runTool({"python3", "-c",
                       "import json,sys,re\nt=open(sys.argv[1]).read()\n"
                       "t=re.sub(r'(?<=[\\[,])\\s*(-?\\d+(\\.\\d+)?)(?=\\s*[\\],])',"
                       "lambda m:'%.15e'%float(m.group(1)),t)\nopen(sys.argv[2],'w').write(t)",
                       dir + "plain.geojson", dir + "exp.geojson"});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  ASSERT_NE(kvtest::readFile(dir + "exp.geojson").find("e+01"), std::string::npos);
  for (const char* name : {"plain.geojson", "rfc.geojson", "exp.geojson"}) {
    SCOPED_TRACE(name);
    const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-al", dir + name});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::vector<TjsonTestObject> want = jsonTestOgrObjects(info.out);
    ASSERT_EQ(want.size(), 10u); // 7 features, multis split into members
    Tjson j;
    TgobArray g;
    ASSERT_TRUE(j.doImport(g, dir + name)) << j.err();
    jsonTestSame(g, want, 1e-9);
  }
}
