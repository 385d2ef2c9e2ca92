// The imports of the UK library set-up pages: ESRI ASCII grids written by
// GDAL become terrain tiles whose nodes GDAL reads back the same, archives of
// archives convert every grid, hostile archives are refused by name with
// nothing written outside the work folder, ready-made tiles unpack into
// their library, and product files convert once, by product, with the
// Land Registry and Registers of Scotland naming rules.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "foundation/r_progress.h"
#include "terrain/r_3d.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"
#include "uk/r_ukData.h"
#include "uk/r_ukImport.h"
#include "uk/r_vecDir.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A fresh documents folder and settings file for one test.
struct ImportHome {
  std::string dir, keepDocs;
  ImportHome() {
    dir = kvtest::freshDir("ukimport");
    keepDocs = osFiles().documents;
    osFiles().documents = dir + "Documents/";
    fsettings.reset();
    initSettings(dir + "settings.ini");
  }
  ~ImportHome() {
    osFiles().documents = keepDocs;
    fsettings.reset();
  }
};

// An ESRI ASCII grid written by GDAL: `cols` x `rows` nodes of 50 m from
// (x, y), heights varying by node so that a shifted or flipped read shows.
void importGdalGrid(const std::string& path, int cols, int rows, double x, double y, int seed) {
  std::ostringstream s;
  s << "ncols " << cols << "\nnrows " << rows << "\nxllcorner " << x << "\nyllcorner " << y
    << "\ncellsize 50\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) s << (seed * 10 + r * 1.25 + c * 0.5) << ' ';
    s << '\n';
  }
  const std::string src = path + ".src.asc";
  ASSERT_TRUE(kvtest::writeFile(src, s.str()));
  const auto t = kvtest::runTool({"gdal_translate", "-q", "-of", "AAIGrid", src, path});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  fs::remove(src);
  fs::remove(path + ".aux.xml");
  fs::remove(fs::path(path).replace_extension(".prj"));
}

// A zip made by Python's zipfile from a script body writing into `z`.
void importPyZip(const std::string& path, const std::string& body) {
  const auto r = kvtest::runTool(
      {"python3", "-c",
       "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + body + "\nz.close()\n",
       path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Every path under `dir` with its size, sorted.
std::string importListing(const std::string& dir) {
  return kvtest::runTool({"find", dir, "-mindepth", "1", "-printf", "%P %s\n"}).out;
}

// The work folders left in the temporary-files folder.
int importWorkFolders() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(osFiles().getTempDir(), ec))
    if (e.path().filename().string().rfind("uk-import-", 0) == 0) ++n;
  return n;
}

// A drawing tile: a square polygon over the box.
void importTile(const std::string& file, double x1, double y1, double x2, double y2) {
  TgobArray g;
  g.add(o_polyGon, TpolyXyValues{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}});
  g.updateBounds();
  ASSERT_TRUE(SaveDraFile(g, file));
}

} // namespace

// Three grids written by gdal_translate become three terrain tiles of the
// same names whose every node is the value gdallocationinfo reads at that
// pixel (rows of the tile run north, the grid's rows south).
TEST(UkImport, AsciiGridsBecomeTerrainTilesWhoseNodesGdalReads) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdallocationinfo");
  ImportHome home;
  const std::string src = home.dir + "grids/", target = home.dir + "ter/";
  fs::create_directories(src);
  importGdalGrid(src + "NT00.asc", 5, 4, 300000, 600000, 1);
  importGdalGrid(src + "NT01.asc", 5, 4, 300250, 600000, 2);
  importGdalGrid(src + "NT02.asc", 3, 6, 300000, 600200, 3);
  const TukImportResult r = ukImportAscFolder(src, target);
  EXPECT_EQ(r.converted, 3);
  EXPECT_EQ(r.message, "");
  for (const char* name : {"NT00", "NT01", "NT02"}) {
    SCOPED_TRACE(name);
    TTer ter;
    Tgrid g;
    ASSERT_TRUE(ter.read(g, target + name + ".ter")) << ter.err();
    const std::string asc = src + name + ".asc";
    std::string input;
    for (uint32_t row = 0; row < g.rows(); ++row)
      for (uint32_t col = 0; col < g.cols(); ++col)
        input += std::to_string(col) + " " + std::to_string(g.rows() - 1 - row) + "\n";
    const auto gdal = kvtest::runTool({"gdallocationinfo", "-valonly", asc}, input);
    ASSERT_EQ(gdal.exitCode, 0) << gdal.err;
    std::istringstream values(gdal.out);
    int nodes = 0;
    for (uint32_t row = 0; row < g.rows(); ++row)
      for (uint32_t col = 0; col < g.cols(); ++col) {
        double want = 0;
        ASSERT_TRUE(values >> want);
        EXPECT_EQ(g.getItem(col, row), want) << col << "," << row;
        ++nodes;
      }
    EXPECT_GT(nodes, 11);
  }
  EXPECT_EQ(ukListFiles(target, "ter", false).size(), 3u);
}

// A folder holding an archive of archives (made with zip) and an archive of
// grids in a sub-folder: every grid converts, no work folder stays; a bad
// grid is named and writes nothing; archives without grids and folders
// without archives say so and change nothing.
TEST(UkImport, ArchivesOfArchivesConvertEveryGridAndLeaveNoWorkFolder) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("zip");
  ImportHome home;
  const std::string make = home.dir + "make/", src = home.dir + "zips/", target = home.dir + "ter/";
  fs::create_directories(make);
  fs::create_directories(src + "more");
  importGdalGrid(make + "a.asc", 4, 4, 100000, 100000, 1);
  importGdalGrid(make + "b.asc", 4, 4, 100200, 100000, 2);
  importGdalGrid(make + "c.asc", 4, 4, 100400, 100000, 3);
  importGdalGrid(make + "d.asc", 4, 4, 100600, 100000, 4);
  kvtest::writeFile(make + "bad.asc", "ncols many\nthis is no grid\n");
  auto zipIn = [&](const std::string& zipName, std::vector<std::string> files) {
    std::vector<std::string> args = {"zip", "-q", "-j", zipName};
    for (const std::string& f : files) args.push_back(make + f);
    const auto z = kvtest::runTool(args);
    ASSERT_EQ(z.exitCode, 0) << z.err;
  };
  zipIn(make + "inner1.zip", {"a.asc"});
  zipIn(make + "inner2.zip", {"b.asc", "c.asc", "bad.asc"});
  zipIn(src + "outer.zip", {"inner1.zip", "inner2.zip"});
  zipIn(src + "more/plain.zip", {"d.asc"});
  // the user's own "temp" folder inside the library is not a work folder
  fs::create_directories(target + "temp");
  kvtest::writeFile(target + "temp/mine.txt", "keep me");
  const int before = importWorkFolders();
  const TukImportResult r = ukImportZippedAscFolder(src, target);
  EXPECT_EQ(r.converted, 4);
  for (const char* n : {"a.ter", "b.ter", "c.ter", "d.ter"})
    EXPECT_TRUE(fs::exists(target + n)) << n;
  EXPECT_FALSE(fs::exists(target + "bad.ter"));
  EXPECT_NE(r.message.find("bad.asc"), std::string::npos) << r.message;
  EXPECT_EQ(kvtest::readFile(target + "temp/mine.txt"), "keep me");
  EXPECT_EQ(importWorkFolders(), before);

  // archives without grids, and a folder without archives
  const std::string none = home.dir + "none/", other = home.dir + "ter2/";
  fs::create_directories(none);
  kvtest::writeFile(make + "readme.txt", "no grids");
  zipIn(none + "nogrid.zip", {"readme.txt"});
  fs::create_directories(other);
  kvtest::writeFile(other + "x.ter", "old");
  const std::string listed = importListing(other);
  EXPECT_EQ(ukImportZippedAscFolder(none, other).message, "no ASC files found");
  EXPECT_EQ(ukImportZippedAscFolder(home.dir + "grids-none/", other).message, "no ZIP files found");
  EXPECT_EQ(ukImportAscFolder(none, other).message, "no ASC files found");
  EXPECT_EQ(importListing(other), listed);
  EXPECT_EQ(importWorkFolders(), before);
}

// The import reports before each grid and stops at the report that is
// cancelled: the grids before it are converted, none after.
TEST(UkImport, AGridImportStopsWhereItsReportIsCancelled) {
  ImportHome home;
  const std::string src = home.dir + "grids/", target = home.dir + "ter/";
  fs::create_directories(src);
  for (const char* name : {"NT00", "NT01", "NT02"})
    kvtest::writeFile(src + name + ".asc", "ncols 2\nnrows 2\nxllcorner 300000\n"
                                           "yllcorner 600000\ncellsize 50\n"
                                           "NODATA_value -9999\n1 2\n3 4\n");
  struct TstopAt final : TprogressReport {
    size_t at = 0;
    std::vector<double> seen;
    void percent(double p) override { seen.push_back(p); }
    bool cancelled() override { return seen.size() >= at; }
  };
  for (size_t at : {size_t(1), size_t(2), size_t(4)}) {
    SCOPED_TRACE(at);
    fs::remove_all(target);
    TstopAt stop;
    stop.at = at;
    const TukImportResult r = ukImportAscFolder(src, target, &stop);
    const int32_t converted = int32_t(std::min<size_t>(at - 1, 3));
    EXPECT_EQ(r.converted, converted);
    EXPECT_EQ(r.stopped, at <= 3);
    const std::vector<double> all{0, 33, 66};
    EXPECT_EQ(stop.seen,
              std::vector<double>(all.begin(), all.begin() + long(std::min<size_t>(at, 3))));
  }
}

// Hostile archives, alone or inside an archive, are refused by name; a good
// archive beside them still converts; nothing lands outside the work folder.
TEST(UkImport, HostileArchivesAreRefusedByNameAndWriteNothingOutside) {
  KV_NEED_TOOL("python3");
  ImportHome home;
  const std::string grid = "ncols 2\\nnrows 2\\nxllcorner 0\\nyllcorner 0\\ncellsize 50\\n"
                           "1 2\\n3 4\\n";
  const std::string outside = home.dir + "x.asc";
  struct Case {
    const char* id;
    std::string body;
    const char* cause;
  } cases[] = {
      {"arc-1 dot-dot", "z.writestr('../../../x.asc', '" + grid + "')", "\"..\""},
      {"arc-2 absolute", "z.writestr('" + outside + "', '" + grid + "')", "absolute"},
      {"arc-3 link",
       "i = zipfile.ZipInfo('l.asc')\ni.create_system = 3\n"
       "i.external_attr = (0o120777 << 16)\nz.writestr(i, '" +
           outside + "')",
       "link"},
      {"arc-4 past the bound", "z.writestr('big.asc', '1 ' * 6000)", "more than"},
      {"arc-5 hostile inside",
       "import io\nb = io.BytesIO()\nw = zipfile.ZipFile(b, 'w')\n"
       "w.writestr('../y.asc', '" +
           grid +
           "')\nw.close()\n"
           "z.writestr('inner.zip', b.getvalue())",
       "inner.zip"},
  };
  const int before = importWorkFolders();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string src = kvtest::freshDir("hostile"), target = kvtest::freshDir("target");
    importPyZip(src + "hostile.zip", c.body);
    importPyZip(src + "good.zip", "z.writestr('g.asc', '" + grid + "')");
    TukUnpackBudget budget;
    budget.bytes = 4000;
    const TukImportResult r = ukImportZippedAscFolder(src, target, budget);
    EXPECT_EQ(r.converted, 1);
    EXPECT_TRUE(fs::exists(target + "g.ter"));
    EXPECT_NE(r.message.find("These archives were refused:\nhostile.zip"), std::string::npos)
        << r.message;
    EXPECT_NE(r.message.find(c.cause), std::string::npos) << r.message;
    EXPECT_EQ(importListing(target),
              "g.ter " + std::to_string(fs::file_size(target + "g.ter")) + "\n");
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(fs::path(osFiles().getTempDir()).parent_path() / "x.asc"));
    EXPECT_EQ(importWorkFolders(), before);
  }
}

// Archives of ready-made tiles unpack into the extras folder, whose reopened
// library tags the "Ornament" and "Settlement_Area" tiles; a refused archive
// is named and adds nothing.
TEST(UkImport, ExtrasArchivesUnpackIntoTheLibraryAndAreTagged) {
  KV_NEED_TOOL("zip");
  KV_NEED_TOOL("python3");
  ImportHome home;
  const std::string make = home.dir + "make/", src = home.dir + "zips/";
  fs::create_directories(make);
  fs::create_directories(src);
  importTile(make + "TQ_Ornament.dra", 500000, 100000, 510000, 110000);
  importTile(make + "TQ_Settlement_Area.dra", 510000, 100000, 520000, 110000);
  importTile(make + "TQ_Roads.dra", 520000, 100000, 530000, 110000);
  const auto z1 = kvtest::runTool(
      {"zip", "-q", "-j", src + "a.zip", make + "TQ_Ornament.dra", make + "TQ_Roads.dra"});
  const auto z2 =
      kvtest::runTool({"zip", "-q", "-j", src + "b.zip", make + "TQ_Settlement_Area.dra"});
  ASSERT_EQ(z1.exitCode + z2.exitCode, 0);
  importPyZip(src + "evil.zip", "z.writestr('../evil.dra', 'x')");
  const std::string target = uklib::UKdataDir(uklib::os_extra);
  const TukImportResult r = ukImportZipsInto(src, target);
  EXPECT_EQ(r.converted, 2);
  EXPECT_NE(r.message.find("evil.zip"), std::string::npos) << r.message;
  EXPECT_FALSE(fs::exists(fs::path(target).parent_path().parent_path() / "evil.dra"));
  TukData uk;
  uk.setExtra(target);
  TvecDir* e = uk.getExtra();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const std::string n = fs::path(e->getTile(i)->name).filename().string();
    EXPECT_EQ(e->getTile(i)->category, n == "TQ_Ornament.dra"          ? 13
                                       : n == "TQ_Settlement_Area.dra" ? 14
                                                                       : 0)
        << n;
  }
  // no archive: nothing and no message
  EXPECT_EQ(ukImportZipsInto(make, target).message, "");
}

// Product files: a MasterMap file converts once and again after it is
// touched; an OpenMap Local file is refused by name on the MasterMap
// library; Land Registry GML of one name in two folders and a Registers of
// Scotland shapefile take their naming rules, the shapefile's captions its
// first attribute.
TEST(UkImport, ProductFilesConvertOnceByProductWithTheirNames) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  ImportHome home;
  const std::string src = home.dir + "gml/", lib = home.dir + "lib/";
  fs::create_directories(src);
  fs::create_directories(lib);
  kvtest::writeFile(src + "mm.gml", kvgml::masterMapGml);
  kvtest::writeFile(src + "om.gml", kvgml::openMapGml);
  std::string why;
  EXPECT_EQ(ukImportProductFile(uklib::os_mastermap, src + "mm.gml", lib + "mm.dra", why), 1)
      << why;
  const auto first = fs::last_write_time(lib + "mm.dra");
  EXPECT_EQ(ukImportProductFile(uklib::os_mastermap, src + "mm.gml", lib + "mm.dra", why), 0);
  EXPECT_EQ(fs::last_write_time(lib + "mm.dra"), first);
  fs::last_write_time(src + "mm.gml", first + std::chrono::seconds(5));
  EXPECT_EQ(ukImportProductFile(uklib::os_mastermap, src + "mm.gml", lib + "mm.dra", why), 1)
      << why;
  EXPECT_EQ(ukImportProductFile(uklib::os_mastermap, src + "om.gml", lib + "om.dra", why), -1);
  EXPECT_EQ(why, "is OS OpenMap Local, not OS MasterMap Topography");
  EXPECT_FALSE(fs::exists(lib + "om.dra"));

  // Land Registry: two councils' files of one name
  for (const char* council : {"Adur", "Arun"}) {
    fs::create_directories(src + council);
    kvtest::writeFile(src + council + "/Land_Registry_Cadastral_Parcels.gml", kvgml::inspireGml);
    EXPECT_EQ(ukImportProductFile(uklib::uk_landregistry,
                                  src + council + "/Land_Registry_Cadastral_Parcels.gml",
                                  lib + council + ".dra", why),
              1)
        << why;
  }
  EXPECT_TRUE(fs::exists(lib + "Adur.dra"));
  EXPECT_TRUE(fs::exists(lib + "Arun.dra"));

  // Registers of Scotland: a shapefile made by ogr2ogr
  const std::string csv = src + "ros.csv";
  kvtest::writeFile(csv, "title,area,WKT\nANG1,12,\"POLYGON((300000 700000,300100 700000,"
                         "300100 700100,300000 700000))\"\nANG2,7,\"POLYGON((300200 700000,"
                         "300300 700000,300300 700100,300200 700000))\"\n");
  const auto o = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", src + "ros.shp", csv, "-oo",
                                  "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt",
                                  "POLYGON"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(ukImportProductFile(uklib::uk_landregistry, src + "ros.shp", lib + "ros.shp.dra", why),
            1)
      << why;
  const auto titles = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", src + "ros.shp"});
  TgobArray g;
  ASSERT_TRUE(ReadDra(g, lib + "ros.shp.dra"));
  ASSERT_EQ(g.count(), 2);
  for (int32_t i = 0; i < g.count(); ++i) {
    const std::string cap = g.getItem(i)->caption();
    EXPECT_NE(titles.out.find("title (String) = " + cap), std::string::npos) << cap;
  }
  EXPECT_NE(g.getItem(0)->caption(), g.getItem(1)->caption());
}
