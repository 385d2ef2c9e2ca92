// Shapefiles judged by GDAL: sets GDAL makes read back as ogrinfo reports
// them and are written back unchanged; sets we write report in ogrinfo what
// the drawing held (field types, widths, decimals, nulls, dates, logicals,
// every part, ring turn); what a read skips or drops is reported.
#include <charconv>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "foundation/r_date.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "platform/core/byte_order.h"
#include "shp_fixture.h"
#include "storage/r_dbase.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using shptest::collection;
using shptest::feature;

struct OgrFeature {
  int64_t fid = -1;
  std::map<std::string, std::string> values; // "(null)" for a null; unset fields absent
  std::string wkt;
};

struct OgrLayer {
  std::string geometry;            // "Polygon", "3D Point", ...
  std::vector<std::string> fields; // "name: String (80.0)"
  std::vector<OgrFeature> features;
  std::string text; // the report without file names and metadata
};

// What `ogrinfo -al` reports of a set: geometry type, field definitions,
// features with their values and geometry.
OgrLayer ogrLayer(const std::string& path) {
  OgrLayer l;
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  static const std::regex field(R"(^([^ ].*): (\w+) \((\d+)\.(\d+)\)$)");
  static const std::regex start(R"(^OGRFeature\([^)]*\):(\d+)$)");
  static const std::regex value(R"(^  (.+) \((\w+)\) = (.*)$)");
  static const std::regex geom(R"(^  ((POINT|LINESTRING|POLYGON|MULTI).*)$)");
  std::istringstream in(r.out);
  std::string line;
  bool srs = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.rfind("Layer SRS WKT:", 0) == 0) {
      srs = true;
      continue;
    }
    if (srs) {
      srs = !(line.rfind("Data axis", 0) == 0 || line == "(unknown)");
      continue;
    }
    if (line.rfind("Geometry: ", 0) == 0) l.geometry = line.substr(10);
    if (line.rfind("INFO:", 0) == 0 || line.rfind("      using", 0) == 0 ||
        line.rfind("Layer name:", 0) == 0 || line.rfind("Metadata:", 0) == 0 ||
        line.rfind("  DBF_DATE", 0) == 0)
      continue;
    if (std::regex_match(line, m, start)) {
      l.features.push_back({});
      l.features.back().fid = std::stoll(m[1]);
      l.text += "OGRFeature:" + std::string(m[1]) + "\n";
      continue;
    }
    l.text += line + "\n";
    if (l.features.empty()) {
      if (std::regex_match(line, m, field)) l.fields.push_back(line);
    } else if (std::regex_match(line, m, geom)) {
      // ogrinfo writes some whole numbers as "2.0"
      static const std::regex zero(R"(\.0([ ,)]))");
      l.features.back().wkt = std::regex_replace(std::string(m[1]), zero, "$1");
    } else if (std::regex_match(line, m, value)) {
      l.features.back().values[m[1]] = m[3];
    }
  }
  return l;
}

std::string num(double v) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string coords(const Txyvalues& ring, bool withZ, double z, bool asPoints = false) {
  std::string s;
  for (const xyrec& p : ring) {
    if (!s.empty()) s += ",";
    const std::string c = num(p.x) + " " + num(p.y) + (withZ ? " " + num(z) : "");
    s += asPoints ? "(" + c + ")" : c;
  }
  return "(" + s + ")";
}

// The WKT that ogrinfo gives of one record, from the objects the reader
// made of it (a multipoint record gives an object per point, a record of
// several polygons an object per polygon).
std::string wktOf(const std::vector<const Tgob*>& obs, bool withZ, bool multipoint) {
  const Tgob& a = *obs[0];
  const std::string z = withZ ? " Z " : " ";
  auto rings = [&](const Tgob& ob) {
    std::string s;
    for (const Txyvalues& r : ob.xy) s += (s.empty() ? "" : ",") + coords(r, withZ, ob.z);
    return "(" + s + ")";
  };
  if (a.fobtype == o_point) {
    if (!multipoint)
      return "POINT" + z + "(" + num(a.xy[0][0].x) + " " + num(a.xy[0][0].y) +
             (withZ ? " " + num(a.z) : "") + ")";
    std::string s;
    for (const Tgob* ob : obs) {
      const std::string c =
          num(ob->xy[0][0].x) + " " + num(ob->xy[0][0].y) + (withZ ? " " + num(ob->z) : "");
      s += (s.empty() ? "" : ",") + ("(" + c + ")");
    }
    return "MULTIPOINT" + z + "(" + s + ")";
  }
  if (a.fobtype == o_line) {
    if (a.xy.size() == 1) return "LINESTRING" + z + coords(a.xy[0], withZ, a.z);
    return "MULTILINESTRING" + z + rings(a);
  }
  if (obs.size() == 1) return "POLYGON" + z + rings(a);
  std::string s;
  for (const Tgob* ob : obs) s += (s.empty() ? "" : ",") + rings(*ob);
  return "MULTIPOLYGON" + z + "(" + s + ")";
}

// A value read by us as ogrinfo shows it in a field of that definition.
std::string asOgr(const std::string& v, const std::string& type) {
  if (v.empty() || isNullValue(v)) return "(null)";
  if (type == "Date") {
    // "2024 February 29"
    const int32_t m = createDateMan().MonthIndex(v.substr(5, v.rfind(' ') - 5)) + 1;
    char b[32];
    snprintf(b, sizeof b, "%s/%02d/%s", v.substr(0, 4).c_str(), int(m),
             v.substr(v.rfind(' ') + 1).c_str());
    return b;
  }
  return v;
}

void expectReadAsOgrinfo(const TgobArray& g, const OgrLayer& l) {
  const bool withZ = l.geometry.rfind("3D", 0) == 0;
  std::map<std::string, std::vector<const Tgob*>> byFid;
  for (const Tgob* ob : g.a) byFid[ob->fid].push_back(ob);
  ASSERT_EQ(byFid.size(), l.features.size());
  for (const OgrFeature& f : l.features) {
    SCOPED_TRACE("feature " + std::to_string(f.fid));
    const auto it = byFid.find(std::to_string(f.fid));
    ASSERT_NE(it, byFid.end());
    EXPECT_EQ(wktOf(it->second, withZ, l.geometry.find("Multi Point") != std::string::npos), f.wkt);
    const Tgob& ob = *it->second[0];
    ASSERT_EQ(g.fcolumns->getcount(), int32_t(l.fields.size()));
    for (int32_t i = 0; i < g.fcolumns->getcount(); ++i) {
      const std::string name = g.fcolumns->getName(i);
      const std::string def = l.fields[size_t(i)];
      const std::string type =
          def.substr(name.size() + 2, def.find(' ', name.size() + 2) - name.size() - 2);
      const auto v = f.values.find(name);
      const std::string want = v == f.values.end() ? "(null)" : v->second;
      const std::string got = asOgr((*ob.fdataList)[size_t(i)], type);
      if (type == "Real" && want != "(null)" && got != "(null)")
        EXPECT_DOUBLE_EQ(std::stod(got), std::stod(want)) << name;
      else
        EXPECT_EQ(got, want) << name;
    }
  }
}

struct GdalSet {
  const char* id;
  std::string geojson;
  std::vector<std::string> extra; // ogr2ogr arguments
};

const char* kProps[] = {
    R"("name":"first","n":5,"big":12345678901,"r":-999.999,"d":"2024-02-29","b":true)",
    R"("name":null,"n":null,"big":null,"r":null,"d":null,"b":null)",
    R"("name":"Café, \"quoted\"","n":-7,"big":0,"r":0.5,"d":"1900-01-01","b":false)"};

std::vector<GdalSet> gdalSets() {
  const char* island = R"({"type":"Polygon","coordinates":[[[0,0],[0,10],[10,10],[10,0],[0,0]],)"
                       R"([[2,2],[8,2],[8,8],[2,8],[2,2]],[[4,4],[4,6],[6,6],[6,4],[4,4]]]})";
  const char* multi = R"({"type":"MultiPolygon","coordinates":[[[[20,0],[20,5],[25,5],[25,0],)"
                      R"([20,0]]],[[[30,0],[30,5],[35,5],[35,0],[30,0]],[[31,1],[32,1],)"
                      R"([32,2],[31,2],[31,1]]]]})";
  const char* plain = R"({"type":"Polygon","coordinates":[[[40,0],[40,2.5],[42.5,0],[40,0]]]})";
  return {
      {"set-1 polygons: an island in a hole, several polygons, holes",
       collection(
           {feature(island, kProps[0]), feature(multi, kProps[1]), feature(plain, kProps[2])}),
       {}},
      {"set-2 lines of one and several parts",
       collection({feature(R"({"type":"LineString","coordinates":[[0,0],[1,1],[2,0]]})", kProps[0]),
                   feature(R"({"type":"MultiLineString","coordinates":[[[5,5],[6,6]],)"
                           R"([[7,7],[8,9],[9,9]]]})",
                           kProps[1]),
                   feature(R"({"type":"LineString","coordinates":[[-1.5,2],[3,4]]})", kProps[2])}),
       {}},
      {"set-3 points with heights",
       collection({feature(R"({"type":"Point","coordinates":[1,2,30.5]})", kProps[0]),
                   feature(R"({"type":"Point","coordinates":[3,4,-2]})", kProps[1]),
                   feature(R"({"type":"Point","coordinates":[5,6,0]})", kProps[2])}),
       {}},
      {"set-4 multipoints",
       collection({feature(R"({"type":"MultiPoint","coordinates":[[1,2],[3,4],[5,6]]})", kProps[0]),
                   feature(R"({"type":"MultiPoint","coordinates":[[7,8],[9,10]]})", kProps[1])}),
       {}},
      {"set-5 polygons and lines at constant heights",
       collection(
           {feature(R"({"type":"Polygon","coordinates":[[[0,0,15],[0,10,15],[10,10,15],)"
                    R"([10,0,15],[0,0,15]],[[2,2,15],[8,2,15],[8,8,15],[2,8,15],[2,2,15]]]})",
                    kProps[0]),
            feature(R"({"type":"Polygon","coordinates":[[[20,0,7],[20,5,7],[25,5,7],)"
                    R"([25,0,7],[20,0,7]]]})",
                    kProps[2])}),
       {}},
  };
}

// Every geometry and field type GDAL writes reads back as ogrinfo reports it,
// and written back by us (without our default columns) reports the same
// again: types, widths, decimals, nulls, every part and the ring order.
TEST(ShpGdal, GdalSetsReadAsOgrinfoSaysAndWriteBackUnchanged) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpgdal");
  for (const GdalSet& c : gdalSets()) {
    SCOPED_TRACE(c.id);
    const std::string src = shptest::makeSet(dir, "src", c.geojson, c.extra);
    ASSERT_FALSE(src.empty());
    const OgrLayer want = ogrLayer(src);
    TgobArray g;
    TReadShp r;
    ASSERT_TRUE(r.Read(g, src)) << r.err();
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
    expectReadAsOgrinfo(g, want);

    TwriteSHP w;
    w.withDefaultColumns = false;
    w.allowLowerCase = true;
    w.isUK = false;
    ASSERT_TRUE(w.Write(g, dir + "ours.shp")) << w.err();
    EXPECT_TRUE(w.warnings.empty()) << w.warnings[0];
    const OgrLayer back = ogrLayer(dir + "ours.shp");
    EXPECT_EQ(back.text, want.text);
    fs::remove(dir + "src.shp");
  }
}

Txyvalues shpGdalRing(std::initializer_list<std::pair<double, double>> pts) {
  Txyvalues r;
  for (auto [x, y] : pts) r.push_back({x, y});
  return r;
}

// Twice the signed area of the rings of the first record of a ".shp"
// (positive anticlockwise), straight from its bytes.
std::vector<double> firstRecordTurns(const std::string& shp) {
  const std::string b = kvtest::readFile(shp);
  const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + 108;
  const int32_t parts = int32_t(loadLe32(p + 36)), points = int32_t(loadLe32(p + 40));
  std::vector<double> out;
  for (int32_t i = 0; i < parts; ++i) {
    const int32_t a = int32_t(loadLe32(p + 44 + 4 * i));
    const int32_t e = i + 1 < parts ? int32_t(loadLe32(p + 48 + 4 * i)) : points;
    double s = 0;
    for (int32_t k = a; k + 1 < e; ++k) {
      const uint8_t* q = p + 44 + 4 * parts + 16 * k;
      s += loadLeF64(q) * loadLeF64(q + 24) - loadLeF64(q + 16) * loadLeF64(q + 8);
    }
    out.push_back(s);
  }
  return out;
}

// Our own drawing written as a shapefile: ogrinfo reports every field with
// its type, width and decimals, logicals as T/F/?, empty values as nulls,
// names that differ only by case made unique, every ring of a polygon with an
// island in its hole, and the rings turned as the format wants.
TEST(ShpGdal, OurSetReadsInGdalAsTheDrawingHeldIt) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpours");
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("Name", "", ftString);
  g.addColumn("flag", "", ftBoolean);
  g.addColumn("when", "", ftDate);
  g.addColumn("r", "", ftFloat);
  g.addColumn("n", "", ftInteger);
  const std::vector<std::vector<std::string>> values = {
      {"a", "b", "yes", "2024 February 29", "-999.999", "42"},
      {"", "", "", "", "", ""},
      {"c, d", "e", "no", "2024-03-01", "12.5", "-3"}};
  // every ring turned the wrong way: outer anticlockwise, hole clockwise,
  // the island in the hole anticlockwise
  g.add(o_polyGon, TpolyXyValues{shpGdalRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                                 shpGdalRing({{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}}),
                                 shpGdalRing({{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}})});
  g.add(o_polyGon, TpolyXyValues{shpGdalRing({{20, 0}, {20, 5}, {25, 5}, {25, 0}})}); // unclosed
  g.add(o_polyGon, TpolyXyValues{shpGdalRing({{30, 0}, {30, 5}, {35, 5}, {35, 0}, {30, 0}})});
  for (size_t k = 0; k < values.size(); ++k)
    for (size_t i = 0; i < values[k].size(); ++i) g.a[k]->setcol(int32_t(i), values[k][i]);
  TwriteSHP w;
  w.withDefaultColumns = false;
  w.isUK = false;
  ASSERT_TRUE(w.Write(g, dir + "o.shp")) << w.err();
  EXPECT_TRUE(w.warnings.empty());

  const OgrLayer l = ogrLayer(dir + "o.shp");
  EXPECT_EQ(l.geometry, "Polygon");
  EXPECT_EQ(l.fields, (std::vector<std::string>{"NAME: String (40.0)", "NAME_1: String (40.0)",
                                                "FLAG: String (1.0)", "WHEN: Date (10.0)",
                                                "R: Real (16.3)", "N: Integer (9.0)"}));
  ASSERT_EQ(l.features.size(), 3u);
  const std::vector<std::map<std::string, std::string>> want = {{{"NAME", "a"},
                                                                 {"NAME_1", "b"},
                                                                 {"FLAG", "T"},
                                                                 {"WHEN", "2024/02/29"},
                                                                 {"R", "-999.999"},
                                                                 {"N", "42"}},
                                                                {{"NAME", "(null)"},
                                                                 {"NAME_1", "(null)"},
                                                                 {"FLAG", "?"},
                                                                 {"WHEN", "(null)"},
                                                                 {"R", "(null)"},
                                                                 {"N", "(null)"}},
                                                                {{"NAME", "c, d"},
                                                                 {"NAME_1", "e"},
                                                                 {"FLAG", "F"},
                                                                 {"WHEN", "2024/03/01"},
                                                                 {"R", "12.500"},
                                                                 {"N", "-3"}}};
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(l.features[k].values, want[k]) << k;
  EXPECT_EQ(l.features[0].wkt, "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2)),"
                               "((4 4,4 6,6 6,6 4,4 4)))");
  EXPECT_EQ(l.features[1].wkt, "POLYGON ((20 0,20 5,25 5,25 0,20 0))");
  // outer ring clockwise, hole anticlockwise, island clockwise
  const std::vector<double> turns = firstRecordTurns(dir + "o.shp");
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_LT(turns[0], 0);
  EXPECT_GT(turns[1], 0);
  EXPECT_LT(turns[2], 0);
  // no NUL byte in the records: empty cells are blanks
  const std::string dbf = kvtest::readFile(dir + "o.dbf");
  const size_t head = loadLe16(reinterpret_cast<const uint8_t*>(dbf.data()) + 8);
  EXPECT_EQ(dbf.find('\0', head), std::string::npos);

  // and back: nulls read as empty (texts as NULL), logicals as yes/no, a
  // blank logical empty
  TgobArray back;
  TReadShp r;
  ASSERT_TRUE(r.Read(back, dir + "o.shp")) << r.err();
  ASSERT_EQ(back.getcount(), 4); // the island is a polygon of its own
  const std::string null(nullValue);
  EXPECT_EQ(*back.a[1]->fdataList, (TStrings{null, null, "", "", "", ""}));
  EXPECT_EQ(back.a[0]->getcol(2), "yes");
  EXPECT_EQ(back.a[2]->getcol(2), "no");
  EXPECT_EQ((*back.a[2]->fdataList)[4], "12.500");
  std::string bytes = dbf;
  const size_t rec = loadLe16(reinterpret_cast<const uint8_t*>(dbf.data()) + 10);
  const size_t flagAt = head + rec + 1 + 40 + 40;
  ASSERT_EQ(bytes[flagAt], '?');
  bytes[flagAt] = ' ';
  kvtest::writeFile(dir + "o.dbf", bytes);
  ASSERT_TRUE(r.Read(back, dir + "o.shp"));
  EXPECT_EQ(back.a[1]->getcol(2), "");
}

// A real column read from a shapefile keeps its width and decimals when the
// set is saved again; GDAL reports the same field and values.
TEST(ShpGdal, RealsKeepTheirDecimalsThroughReadAndSave) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpdec");
  const std::string src = shptest::makeSet(
      dir, "d",
      collection({feature(R"({"type":"Point","coordinates":[1,2]})", R"("v":-999.999)"),
                  feature(R"({"type":"Point","coordinates":[3,4]})", R"("v":0.001)")}),
      {"-lco", "RESIZE=NO"});
  ASSERT_FALSE(src.empty());
  // a field of width 10 and 3 decimals, as other programs write them
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-q", "-f", "ESRI Shapefile", dir + "n.shp", src, "-sql",
                             "SELECT CAST(v AS numeric(10,3)) AS v FROM d"})
                .exitCode,
            0);
  const OgrLayer want = ogrLayer(dir + "n.shp");
  ASSERT_EQ(want.fields, std::vector<std::string>{"v: Real (10.3)"});
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, dir + "n.shp"));
  EXPECT_EQ(g.a[0]->getcol(0), "-999.999");
  ASSERT_TRUE(SaveVectorFile(g, dir + "again.shp"));
  const OgrLayer back = ogrLayer(dir + "again.shp");
  ASSERT_EQ(back.fields.size(), 4u);           // ID, CAPTION, STYLE_NUM first
  EXPECT_EQ(back.fields[3], "v: Real (10.3)"); // the name as the set had it
  EXPECT_EQ(back.features[0].values.at("v"), "-999.999");
  EXPECT_EQ(back.features[1].values.at("v"), "0.001");
  // the same through a drawing the set was appended to, as a live layer loads it
  TgobArray live;
  live.append(g, true, false);
  ASSERT_TRUE(SaveVectorFile(live, dir + "live.shp"));
  EXPECT_EQ(ogrLayer(dir + "live.shp").fields[3], "v: Real (10.3)");
}

// Reals beyond 64 bits and 64-bit identifiers of a set GDAL wrote come
// back from our set with GDAL's types and values, through a GeoPackage too:
// no real left blank, no 18-digit integer turned into a real, and a
// 12-digit identifier still a 64-bit integer.
TEST(ShpGdal, HugeRealsAndWideIntegersKeepTheirTypesAndValues) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpwide");
  const char* const reals[] = {"1e21", "-1e21", "6.02214076e23", "1.5"};
  const char* const ids[] = {"999999999999999999", "5", "6", "7"};
  std::vector<std::string> features;
  for (int k = 0; k < 4; ++k)
    features.push_back(feature(R"({"type":"Point","coordinates":[1,2]})",
                               std::string(R"("r":)") + reals[k] + R"(,"i":)" + ids[k] +
                                   R"(,"u":)" + std::to_string(123456789012 + k)));
  const std::string src = shptest::makeSet(dir, "w", collection(features));
  ASSERT_FALSE(src.empty());
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, src));
  ASSERT_TRUE(writeGpkg(&g, 27700, dir + "w.gpkg", false));
  TgobArray viaGpkg;
  ASSERT_TRUE(getGpkg(viaGpkg, dir + "w.gpkg"));
  for (TgobArray* d : {&g, &viaGpkg}) {
    SCOPED_TRACE(d == &g ? "shapefile" : "through a GeoPackage");
    const std::string out = dir + (d == &g ? "direct.shp" : "gpkg.shp");
    ASSERT_TRUE(SaveVectorFile(*d, out));
    const OgrLayer back = ogrLayer(out);
    std::map<std::string, std::string> types;
    for (const std::string& f : back.fields) {
      const size_t colon = f.find(": ");
      types[f.substr(0, colon)] = f.substr(colon + 2, f.find(' ', colon + 2) - colon - 2);
    }
    EXPECT_EQ(types["r"], "Real");
    EXPECT_EQ(types["i"], "Integer64");
    EXPECT_EQ(types["u"], "Integer64");
    ASSERT_EQ(back.features.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      const OgrFeature& f = back.features[k];
      EXPECT_EQ(std::stod(f.values.at("r")), std::stod(reals[k])) << f.values.at("r");
      EXPECT_EQ(f.values.at("i"), ids[k]);
      EXPECT_EQ(f.values.at("u"), std::to_string(123456789012 + int64_t(k)));
    }
  }
}

// An empty drawing saves as a valid set with no records and its fields.
TEST(ShpGdal, EmptyDrawingSavesAValidSetWithItsFields) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpempty");
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("when", "", ftDate);
  ASSERT_TRUE(SaveVectorFile(g, dir + "e.shp")) << g.err();
  const OgrLayer l = ogrLayer(dir + "e.shp");
  EXPECT_NE(l.text.find("Feature Count: 0"), std::string::npos) << l.text;
  EXPECT_EQ(l.fields, (std::vector<std::string>{"ID: Integer (4.0)", "CAPTION: String (2.0)",
                                                "STYLE_NUM: Integer (4.0)", "name: String (40.0)",
                                                "when: Date (10.0)"}));
  TgobArray back;
  TReadShp r;
  EXPECT_TRUE(r.Read(back, dir + "e.shp")) << r.err();
  EXPECT_EQ(back.getcount(), 0);
  EXPECT_EQ(back.getColumns().getcount(), 5);
}

// What a read cannot keep is skipped or dropped, the rest read, and each
// kind reported with its count.
TEST(ShpGdal, DroppedDataIsReportedWithItsCount) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpdrop");
  auto csvSet = [&](const std::string& name, const std::string& rows) {
    kvtest::writeFile(dir + name + ".csv", "WKT,name\n" + rows);
    EXPECT_EQ(kvtest::runTool({"ogr2ogr", "-q", "-f", "ESRI Shapefile", dir + name + ".shp",
                               dir + name + ".csv"})
                  .exitCode,
              0);
    return dir + name + ".shp";
  };
  const std::string three = R"x("POLYGON ((0 0,0 1,1 1,1 0,0 0))",a
"POLYGON ((2 0,2 1,3 1,3 0,2 0))",b
"POLYGON ((4 0,4 1,5 1,5 0,4 0))",c
)x";
  struct Case {
    const char* id;
    std::string shp;
    int32_t objects;
    std::string warning;
  };
  std::vector<Case> cases;
  {
    // record 1 made a MultiPatch
    const std::string shp = csvSet("patch", three);
    std::string b = kvtest::readFile(shp);
    const std::string shx = kvtest::readFile(dir + "patch.shx");
    const uint32_t at = loadBe32(reinterpret_cast<const uint8_t*>(shx.data()) + 108) * 2 + 8;
    storeLe32(reinterpret_cast<uint8_t*>(b.data()) + at, 31);
    kvtest::writeFile(shp, b);
    cases.push_back({"drop-1 MultiPatch record", shp, 2,
                     "1 MultiPatch records skipped: surfaces cannot be read"});
  }
  {
    // table row 1 flagged deleted
    const std::string shp = csvSet("deleted", three);
    std::string d = kvtest::readFile(dir + "deleted.dbf");
    const auto* h = reinterpret_cast<const uint8_t*>(d.data());
    d[loadLe16(h + 8) + loadLe16(h + 10)] = '*';
    kvtest::writeFile(dir + "deleted.dbf", d);
    cases.push_back(
        {"drop-2 deleted row", shp, 2, "1 records whose table row is flagged deleted skipped"});
  }
  cases.push_back({"drop-3 measures",
                   csvSet("measures", "\"LINESTRING M (0 0 5,1 1 6)\",a\n\"LINESTRING M (2 2 "
                                      "-1e39,3 3 -1e39)\",b\n"),
                   2, "1 records with measures (M values): the measures were dropped"});
  cases.push_back({"drop-4 heights varying along a line",
                   csvSet("heights", "\"LINESTRING Z (0 0 5,1 1 6)\",a\n\"LINESTRING Z (2 2 7,3 "
                                     "3 7)\",b\n"),
                   2,
                   "1 lines or polygons whose heights vary along them: the heights were dropped"});
  {
    std::string props;
    for (int i = 0; i < 260; ++i) props += (i ? "," : "") + ("\"f" + std::to_string(i) + "\":1");
    const std::string shp = shptest::makeSet(
        dir, "wide", collection({feature(R"({"type":"Point","coordinates":[1,2]})", props)}));
    cases.push_back({"drop-5 fields past the 250th", shp, 1,
                     "10 fields after the 250th dropped (from f250 on)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    TReadShp r;
    ASSERT_TRUE(r.Read(g, c.shp)) << r.err();
    EXPECT_EQ(g.getcount(), c.objects);
    EXPECT_EQ(r.warnings, TStrings{c.warning});
  }
  // a constant height is kept with its line
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, dir + "heights.shp"));
  EXPECT_EQ(g.a[1]->z, 7);
  // reading by box skips the deleted row too
  TgobArray box;
  TReadShp w;
  ASSERT_TRUE(w.Read(box, cases[1].shp, -1, -1, 10, 10));
  EXPECT_EQ(box.getcount(), 2);
}

// A ".cpg" file names the code page even when the language driver byte names
// another ("ANSI", 0x57), as GDAL reads it.
TEST(ShpGdal, CpgWinsOverTheLanguageDriver) {
  SHP_NEED_GDAL();
  const std::string dir = kvtest::freshDir("shpcpg");
  const std::string shp = shptest::makeSet(
      dir, "c",
      collection({feature(R"({"type":"Point","coordinates":[1,2]})", R"("name":"café")")}),
      {"-lco", "ENCODING=UTF-8"});
  ASSERT_FALSE(shp.empty());
  ASSERT_EQ(kvtest::readFile(dir + "c.cpg").rfind("UTF-8", 0), 0u);
  std::string d = kvtest::readFile(dir + "c.dbf");
  d[29] = char(0x57);
  kvtest::writeFile(dir + "c.dbf", d);
  TgobArray g;
  TReadShp r;
  ASSERT_TRUE(r.Read(g, shp));
  EXPECT_EQ(g.a[0]->getcol(0), "café");
}

} // namespace
} // namespace korvane
