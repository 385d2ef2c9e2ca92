// The GeoPackage writer: the file layout seen through sqlite3, the tables
// seen through ogrinfo, reference systems, grouped and selected writes, and
// a write that fails half-way.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "coords/r_LL.h"
#include "foundation/r_messages.h"
#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

std::string sql3GpkgWrite(const std::string& file, const std::string& cmd) {
  return kvtest::runTool({"sqlite3", file, cmd}).out;
}

class GpkgWriteTest : public GpkgTest {
protected:
  void SetUp() override {
    GpkgTest::SetUp();
    epsgDatabasePath() = KV_EPSG_DB;
  }
  void TearDown() override {
    epsgDatabasePath().clear();
    GpkgTest::TearDown();
  }
  // Two polygons, one line, three texts; columns name (text) and rank (integer).
  void fill(TgobArray& g) {
    g.getColumns().Add(ftString, "name");
    g.getColumns().Add(ftInteger, "rank");
    auto add = [&](int32_t type, TpolyXyValues parts, const std::string& name, int rank) {
      Tgob* ob = g.getItem(g.add(type, parts));
      ob->setcol(0, name);
      ob->setcol(1, std::to_string(rank));
      ob->fcaption = "cap " + name;
      ob->fid = "id-" + name;
      ob->styleNumber = rank * 10;
      return ob;
    };
    // an outer ring and its hole
    add(o_polyGon,
        {{{400000, 200000}, {400010, 200000}, {400010, 200010}, {400000, 200010}, {400000, 200000}},
         {{400002, 200002}, {400004, 200002}, {400004, 200004}, {400002, 200002}}},
        "park, north", 1);
    add(o_polyGon, {ring(4, 401000, 201000)}, "O'Brien's field", 2);
    Tgob* ln = add(o_line, {{{399000, 199000}, {399500, 199800}, {399900, 199100}}}, "lane", 3);
    ln->labelRotation = 12.5;
    ln->tipx = 30;
    for (int i = 0; i < 3; ++i) {
      Tgob* t = add(o_text, {{{402000.0 + i, 202000.0 + i}}}, "t" + std::to_string(i), 4 + i);
      t->textrotation = 45 + i;
      t->textheight = 2.5;
      t->setHjustify(2);
      t->setVjustify(8);
      t->x2 = t->x1 + 20; // a text's box covers its letters
      t->y2 = t->y1 + 3;
    }
  }
};

TEST_F(GpkgWriteTest, EmptyDrawingGivesTheCatalogue) {
  KV_NEED_TOOL("sqlite3");
  TgobArray g;
  const std::string f = path("empty.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false, &error)) << error;
  EXPECT_EQ(sql3GpkgWrite(f, "PRAGMA application_id"), "1196444487\n"); // "GPKG"
  EXPECT_EQ(sql3GpkgWrite(f, "PRAGMA user_version"), "10200\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
            "Korvane_metadata\ngpkg_contents\ngpkg_extensions\ngpkg_geometry_columns\n"
            "gpkg_ogr_contents\ngpkg_spatial_ref_sys\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT srs_id, organization, organization_coordsys_id FROM "
                             "gpkg_spatial_ref_sys ORDER BY rowid"),
            "-1|NONE|-1\n0|NONE|0\n4326|EPSG|4326\n27700|EPSG|27700\n");
  const std::string meta =
      sql3GpkgWrite(f, "SELECT key, value FROM Korvane_metadata ORDER BY rowid");
  EXPECT_TRUE(std::regex_search(
      meta, std::regex("^software\\|Korvane5\nversion\\|1\\.000\ndate created\\|"
                       "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\ndata sets\\|0\n"
                       "minx\\|0\nminy\\|0\nmaxx\\|0\nmaxy\\|0\n$")))
      << meta;
  EXPECT_EQ(sql3GpkgWrite(f, "PRAGMA table_info(gpkg_contents)").substr(0, 22),
            "0|table_name|TEXT|1||1");
}

TEST_F(GpkgWriteTest, TablesColumnsAndMetadataRows) {
  KV_NEED_TOOL("sqlite3");
  TgobArray g;
  fill(g);
  const std::string f = path("six.gpkg");
  std::string error;
  ASSERT_TRUE(writeGpkg(&g, 0, f, false, &error)) << error;
  EXPECT_EQ(sql3GpkgWrite(
                f, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'gpkg%' "
                   "AND name NOT GLOB 'rtree_*_geom_*' ORDER BY name"),
            "Korvane_metadata\nLine_1\nPolygon_1\nText_1\nrtree_Line_1_geom\n"
            "rtree_Polygon_1_geom\nrtree_Text_1_geom\nsqlite_sequence\n");
  EXPECT_EQ(sql3GpkgWrite(
                f, "SELECT table_name, data_type, identifier, description, min_x, min_y, max_x, "
                   "max_y, srs_id FROM gpkg_contents ORDER BY rowid"),
            "Polygon_1|features|Polygon_1|dataset 1|400000.0|200000.0|401002.0|201001.0|27700\n"
            "Line_1|features|Line_1|dataset 1|399000.0|199000.0|399900.0|199800.0|27700\n"
            "Text_1|features|Text_1|dataset 1|402000.0|202000.0|402002.0|202002.0|27700\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT * FROM gpkg_geometry_columns ORDER BY rowid"),
            "Polygon_1|geom|POLYGON|27700|0|0\nLine_1|geom|LINESTRING|27700|0|0\n"
            "Text_1|geom|POINT|27700|0|0\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT key, value FROM Korvane_metadata WHERE rowid > 3"),
            "data sets|1\nminx|399000.00000000\nminy|199000.00000000\nmaxx|402002.00000000\n"
            "maxy|202002.00000000\n");
  // columns of each kind, in the layout's order
  auto cols = [&](const std::string& t) {
    return sql3GpkgWrite(
        f, "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('" + t + "')");
  };
  EXPECT_EQ(cols("Polygon_1"),
            "fid INTEGER, geom POLYGON, name TEXT, rank MEDIUMINT, zq_minx DOUBLE, zq_miny DOUBLE, "
            "zq_maxx DOUBLE, zq_maxy DOUBLE, zq_caption TEXT, zq_id TEXT, zq_style_number "
            "INTEGER, zq_hectares DOUBLE, zq_rotation DOUBLE, zq_label_x DOUBLE, zq_label_y "
            "DOUBLE, zq_tip_x DOUBLE, zq_tip_y DOUBLE, zq_hjustify INTEGER, zq_vjustify INTEGER\n");
  EXPECT_EQ(
      cols("Line_1"),
      "fid INTEGER, geom LINESTRING, name TEXT, rank MEDIUMINT, zq_minx DOUBLE, zq_miny DOUBLE, "
      "zq_maxx DOUBLE, zq_maxy DOUBLE, zq_caption TEXT, zq_id TEXT, zq_style_number "
      "INTEGER, zq_length DOUBLE, zq_rotation DOUBLE, zq_label_x DOUBLE, zq_label_y "
      "DOUBLE, zq_tip_x DOUBLE, zq_tip_y DOUBLE, zq_hjustify INTEGER, zq_vjustify INTEGER\n");
  EXPECT_EQ(cols("Text_1"),
            "fid INTEGER, geom POINT, name TEXT, rank MEDIUMINT, zq_minx DOUBLE, zq_miny DOUBLE, "
            "zq_maxx DOUBLE, zq_maxy DOUBLE, zq_caption TEXT, zq_id TEXT, zq_style_number "
            "INTEGER, zq_rotation DOUBLE, zq_height DOUBLE, zq_hjustify INTEGER, zq_vjustify "
            "INTEGER\n");
  EXPECT_EQ(
      sql3GpkgWrite(f, "SELECT fid, length(geom), name, zq_caption, zq_hectares FROM Polygon_1"),
      "1|201|park, north|cap park, north|0.01\n2|117|O'Brien's field|cap O'Brien's "
      "field|0.0\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT zq_length, zq_rotation, zq_tip_x FROM Line_1"),
            "1749.624|12.5|30.0\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT * FROM rtree_Text_1_geom WHERE id = 2"),
            "2|402001.0|402001.0|202001.0|202001.0\n");
  EXPECT_EQ(sql3GpkgWrite(
                f, "SELECT zq_maxx, zq_rotation, zq_height, zq_hjustify, zq_vjustify FROM Text_1 "
                   "WHERE fid = 3"),
            "402022.0|47.0|2.5|2|8\n");
}

// What ogrinfo reports of one table: count, geometry, extent and EPSG code.
struct OgrSummary {
  std::string count, geometry, extent, epsg;
};
OgrSummary ogrSummary(const std::string& file, const std::string& table) {
  const std::string out = kvtest::runTool({"ogrinfo", "-so", file, table}).out;
  OgrSummary s;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("Feature Count: (\\d+)"))) s.count = m[1];
  if (std::regex_search(out, m, std::regex("Geometry: ([A-Za-z ]+)"))) s.geometry = m[1];
  if (std::regex_search(out, m, std::regex("Extent: ([^\n]+)"))) s.extent = m[1];
  // the last ID of the layer's CRS is the system's own
  const std::regex id("ID\\[\"EPSG\",(\\d+)\\]\\]\n");
  for (std::sregex_iterator it(out.begin(), out.end(), id), end; it != end; ++it) s.epsg = (*it)[1];
  return s;
}

TEST_F(GpkgWriteTest, OgrinfoSeesOurTablesInEachReferenceSystem) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray g;
  fill(g);
  for (int32_t epsg : {27700, 4326, 2157}) {
    SCOPED_TRACE(epsg);
    const std::string f = path("crs" + std::to_string(epsg) + ".gpkg");
    std::string error;
    ASSERT_TRUE(writeGpkg(&g, epsg, f, false, &error)) << error;
    const std::string e = std::to_string(epsg);
    struct {
      const char* table;
      const char* count;
      const char* geometry;
      const char* extent;
    } const expect[] = {{"Polygon_1", "2", "Polygon",
                         "(400000.000000, 200000.000000) - (401002.000000, 201001.000000)"},
                        {"Line_1", "1", "Line String",
                         "(399000.000000, 199000.000000) - (399900.000000, 199800.000000)"},
                        {"Text_1", "3", "Point",
                         "(402000.000000, 202000.000000) - (402002.000000, 202002.000000)"}};
    for (const auto& x : expect) {
      SCOPED_TRACE(x.table);
      const OgrSummary s = ogrSummary(f, x.table);
      EXPECT_EQ(s.count, x.count);
      EXPECT_EQ(s.geometry, x.geometry);
      EXPECT_EQ(s.extent, x.extent);
      EXPECT_EQ(s.epsg, e);
    }
  }
  // 2157's row comes from the EPSG database, named as it names the system
  EXPECT_EQ(
      sql3GpkgWrite(path("crs2157.gpkg"),
                    "SELECT srs_name, organization_coordsys_id FROM gpkg_spatial_ref_sys WHERE "
                    "srs_id = 2157"),
      "IRENET95_Irish_Transverse_Mercator|2157\n");
  EXPECT_EQ(sql3GpkgWrite(path("crs4326.gpkg"), "SELECT count(*) FROM gpkg_spatial_ref_sys"),
            "3\n");
}

// The coordinates of a WKT text, in order.
std::vector<double> wktNumbers(const std::string& wkt) {
  std::vector<double> r;
  std::regex num("-?[0-9]+(\\.[0-9]+)?");
  for (std::sregex_iterator it(wkt.begin(), wkt.end(), num), end; it != end; ++it)
    r.push_back(std::stod(it->str()));
  return r;
}

TEST_F(GpkgWriteTest, OgrinfoFeaturesEqualOurs) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray g;
  fill(g);
  const std::string f = path("features.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false));
  const std::string out =
      kvtest::runTool({"ogrinfo", "-q", "-al", "-fields=YES", "-geom=ISO_WKT", f}).out;
  // features in table order: polygons, line, texts; each with name, rank, caption and geometry
  std::regex feature("OGRFeature\\((\\w+)\\):(\\d+)\n  name \\(String\\) = ([^\n]*)\n  rank "
                     "\\(Integer(?:64)?\\) = (\\d+)\n(?:  [^\n]*\n)*?  zq_caption \\(String\\) = "
                     "([^\n]*)\n(?:  [^\n]*\n)*?  ((?:POLYGON|LINESTRING|POINT)[^\n]*)\n");
  std::vector<Tgob*> ours;
  for (int32_t type : {o_polyGon, o_line, o_text})
    for (int32_t i = 0; i < g.count(); ++i)
      if (g.getItem(i)->fobtype == type) ours.push_back(g.getItem(i));
  size_t n = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), feature), end; it != end; ++it, ++n) {
    ASSERT_LT(n, ours.size());
    Tgob* ob = ours[n];
    const std::smatch& m = *it;
    SCOPED_TRACE(m[1].str() + ":" + m[2].str());
    EXPECT_EQ(m[3].str(), ob->getcol(0));
    EXPECT_EQ(m[4].str(), ob->getcol(1));
    EXPECT_EQ(m[5].str(), ob->fcaption);
    std::vector<double> expect;
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) {
        expect.push_back(p.x);
        expect.push_back(p.y);
      }
    EXPECT_EQ(wktNumbers(m[6].str()), expect) << m[6].str();
  }
  EXPECT_EQ(n, ours.size()) << out;
}

TEST_F(GpkgWriteTest, SelectedOnlyGroupsAndOddNames) {
  KV_NEED_TOOL("sqlite3");
  TgobArray g;
  fill(g);
  g.getColumns().Add(ftString, "geom");   // clashes with the geometry column
  g.getColumns().Add(ftString, "a`b\"c"); // quotes in a name
  for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->setcol(2, "v" + std::to_string(i));
  g.getItem(0)->state = gob_select;
  g.getItem(4)->state = gob_select;
  g.getItem(5)->state = gob_select;
  const std::string f = path("sel.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, true));
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT fid, name FROM Polygon_1"), "1|park, north\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT fid, name, geom_ FROM Text_1"), "1|t1|v4\n2|t2|v5\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT count(*) FROM sqlite_master WHERE name = 'Line_1'"), "0\n");
  EXPECT_EQ(
      sql3GpkgWrite(f, "SELECT count(*) FROM pragma_table_info('Text_1') WHERE name = 'a`b\"c'"),
      "1\n");

  EXPECT_EQ(TwriteGpkg::groupName("My map 2/3 été"), "My_map_23_t");
  TwriteGpkg w;
  const std::string f2 = path("group.gpkg");
  ASSERT_TRUE(w.write(&g, "My map 2/3", f2)) << w.err();
  EXPECT_EQ(sql3GpkgWrite(f2, "SELECT table_name FROM gpkg_contents ORDER BY rowid"),
            "My_map_23_Polygon\nMy_map_23_Line\nMy_map_23_Text\n");

  // only unwritten kinds: one data set, bounds 0
  TgobArray multi;
  multi.add(o_multipoint, Txyvalues{{1, 1}});
  const std::string f3 = path("multi.gpkg");
  ASSERT_TRUE(writeGpkg(&multi, 27700, f3, false));
  EXPECT_EQ(sql3GpkgWrite(f3, "SELECT value FROM Korvane_metadata WHERE rowid > 3"),
            "1\n0.00000000\n0.00000000\n0.00000000\n0.00000000\n");
}

TEST_F(GpkgWriteTest, UnknownCodeIsUndefinedNotBritishNationalGrid) {
  KV_NEED_TOOL("sqlite3");
  TgobArray g;
  fill(g);
  const std::string f = path("unknown.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 999999, f, false));
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT srs_id FROM gpkg_spatial_ref_sys ORDER BY rowid"),
            "-1\n0\n4326\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT DISTINCT srs_id FROM gpkg_contents"), "-1\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT DISTINCT srs_id FROM gpkg_geometry_columns"), "-1\n");
  EXPECT_EQ(sql3GpkgWrite(f, "SELECT DISTINCT hex(substr(geom, 5, 4)) FROM Line_1"), "FFFFFFFF\n");
}

TEST_F(GpkgWriteTest, FailedWriteLeavesTheEarlierFile) {
  TgobArray g;
  fill(g);
  const std::string f = path("keep.gpkg");
  ASSERT_TRUE(writeGpkg(&g, 27700, f, false));
  const std::string before = kvtest::readFile(f);
  ASSERT_FALSE(before.empty());
  TgobArray other;
  other.add(o_point, Txyvalues{{1, 1}});
  for (int32_t after : {0, 5, 20, 25}) {
    SCOPED_TRACE(after);
    TwriteGpkg w;
    w.testFailAfter = after;
    EXPECT_FALSE(w.write(&other, f, false));
    EXPECT_NE(w.err().find("forced failure"), std::string::npos) << w.err();
    EXPECT_EQ(kvtest::readFile(f), before);
  }
  // nothing left beside it
  EXPECT_EQ(kvtest::runTool({"ls", dir}).out, "keep.gpkg\n");
  // a target that cannot be replaced is reported
  kvtest::runTool({"mkdir", path("folder.gpkg")});
  TwriteGpkg w;
  EXPECT_FALSE(w.write(&g, path("folder.gpkg"), false));
  EXPECT_FALSE(w.err().empty());
}

// The system calls of another run of this program's test of an unknown
// code (which writes "unknown.gpkg") show the new file flushed to the disk
// before it takes its name, and its folder flushed after.
TEST_F(GpkgWriteTest, FileReachesTheDiskBeforeItsRename) {
  KV_NEED_TOOL("strace");
  const std::string log = path("calls.txt");
  // the leak checker of a sanitizer build cannot run under a tracer
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
      "detect_leaks=0";
  const kvtest::ToolResult r = kvtest::runTool(
      {"env", asanOptions, "strace", "-f", "-o", log, "-e",
       "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
       std::filesystem::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=GpkgWriteTest.UnknownCodeIsUndefinedNotBritishNationalGrid"});
  if (r.exitCode != 0 && r.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::istringstream in(kvtest::readFile(log));
  std::string line, dirFd;
  std::set<std::string> tempFds; // the writer's and the database library's
  bool tempSynced = false, renamed = false, folderSynced = false;
  std::smatch m;
  const std::regex openTemp("openat\\(.*unknown\\.gpkg\\.part-[0-9a-f]{16}\", [^)]*\\) = (\\d+)");
  const std::regex openDir("openat\\(.*O_DIRECTORY[^)]*\\) = (\\d+)");
  const std::regex sync("f(?:data)?sync\\((\\d+)\\)");
  const std::regex rename("rename(?:at2?)?\\(.*\\.part-[0-9a-f]{16}\", .*unknown\\.gpkg\"");
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, openTemp)) tempFds.insert(m[1]);
    if (renamed && std::regex_search(line, m, openDir)) dirFd = m[1];
    if (std::regex_search(line, m, sync)) {
      if (!renamed && tempFds.count(m[1])) tempSynced = true;
      if (renamed && m[1] == dirFd) folderSynced = true;
    }
    if (std::regex_search(line, rename)) {
      EXPECT_TRUE(tempSynced) << "renamed before it was flushed";
      renamed = true;
    }
  }
  EXPECT_TRUE(renamed) << kvtest::readFile(log);
  EXPECT_TRUE(tempSynced);
  EXPECT_TRUE(folderSynced);
}

} // namespace
} // namespace kvgpkg
