// The UK library set-up pages as their buttons drive them: the terrain
// page's folder choice and "clear", the terrain database installed from the
// loopback server greying the folder buttons (and a failed install keeping
// the earlier database), the files pages importing once and refusing other
// products by name, GeoPackages inside the library left in place, the GML
// choice written and followed, a changed folder used at once, the forestry
// boxes where ogrinfo puts them, and the water page without a zip button.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"
#include "tests/web/web_env.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick_buttons.h"
#include "uk/ui/r_gbPages.h"
#include "uk/r_terrainInstall.h"
#include "uk/r_ukData.h"
#include "uk/r_ukImport.h"
#include "uk/r_ukRender.h"
#include "uk/r_vecDir.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A documents folder and settings file of the test's own, and the UK data
// libraries made afresh through the base-map renderer as the program makes
// them.
struct GbPages : kvweb::WebTest {
  std::string docs, keepDocs, tiles;
  std::vector<std::string> messages;
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    keepDocs = osFiles().documents;
    docs = home + "Documents/";
    osFiles().documents = docs;
    tiles = docs + "Korvane/UK tiles/";
    fsettings.reset();
    initSettings(home + "settings.ini");
    makeBaseMapRenderer = [] { return std::make_unique<TukRender>(); };
    projection.reset();
    uklib::findTerrainDatabase();
  }
  void TearDown() override {
    projection.reset();
    makeBaseMapRenderer = nullptr;
    uklib::terLiteFound = false;
    osFiles().documents = keepDocs;
    fsettings.reset();
    kvweb::WebTest::TearDown();
  }
  TukData* uk() { return getProjection().ukdata(); }
  template <class T> std::unique_ptr<T> page() {
    auto p = std::make_unique<T>(nullptr);
    p->onMessage = [this](const std::string& m) { messages.push_back(m); };
    return p;
  }
  // A terrain tile over the box, converted from an ASCII grid.
  void tile(const std::string& dir, const std::string& name, double x, double y) {
    fs::create_directories(dir);
    const std::string asc = home + name + ".asc";
    kvtest::writeFile(asc, "ncols 3\nnrows 3\nxllcorner " + std::to_string(x) + "\nyllcorner " +
                               std::to_string(y) + "\ncellsize 5000\n1 2 3\n4 5 6\n7 8 9\n");
    std::string why;
    ASSERT_TRUE(ukConvertAsc(asc, dir, why)) << why;
  }
  // A zip of the terrain database made by Python, served at `path`, and the
  // deployment naming it with its length and SHA-256 (`sum`: its own).
  void serveDatabase(const std::string& path, const std::string& content, std::string sum = "") {
    const std::string file = srv.root + path;
    fs::create_directories(fs::path(file).parent_path());
    const auto r = kvtest::runTool({"python3", "-c",
                                    "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                    "z.writestr('GBterrain.db', sys.argv[2])\nz.close()\n",
                                    file, content});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string why;
    if (sum.empty()) {
      ASSERT_TRUE(fileSha256(file, sum, why)) << why;
    }
    deploy("vendor site = " + srv.base + "\nterrain archive = /" + path +
           "\nterrain length = " + std::to_string(fs::file_size(file)) +
           "\nterrain unpacked = 100000\nterrain sha256 = " + sum + "\n");
  }
  // Pixels of a colour (0xBBGGRR) in the page painted into a bitmap.
  static int paintedPixels(TZQcontrol& p, uint32_t colour) {
    Tbitmap bm(p.Width(), p.Height());
    p.Paint(bm.Canvas());
    int n = 0;
    for (int32_t y = 0; y < bm.Height(); ++y) {
      const uint8_t* row = bm.ScanLine(y);
      for (int32_t x = 0; x < bm.Width(); ++x)
        if (row[3 * x] == (colour >> 16 & 255) && row[3 * x + 1] == (colour >> 8 & 255) &&
            row[3 * x + 2] == (colour & 255))
          ++n;
    }
    return n;
  }
};

} // namespace

// The folder button points the terrain set at the chosen folder and "clear"
// (an empty choice) brings back the default folder; the tiles' outlines follow.
TEST_F(GbPages, TheTerrainFolderButtonRepointsTheSetAndClearRestoresTheDefault) {
  const std::string def = tiles + "terrain50/", other = home + "elsewhere/";
  tile(def, "NY00", 300000, 500000);
  tile(other, "NZ00", 400000, 500000);
  tile(other, "NZ10", 410000, 500000);
  auto p = page<TGBterpage>();
  p->setDataset(uklib::os_terrain);
  EXPECT_EQ(p->g.size(), 1u);
  p->dirBut->setFilename(other);
  p->dirBut->onResult(p->dirBut);
  EXPECT_EQ(p->g.size(), 2u);
  EXPECT_EQ(settings().readString("libraries", "terrain50", ""), other);
  ASSERT_NE(uk()->getTer(), nullptr);
  EXPECT_EQ(uk()->getTer()->files.size(), 2u);
  p->dirBut->setFilename("");
  p->dirBut->onResult(p->dirBut);
  EXPECT_EQ(settings().readString("libraries", "terrain50", "<none>"), "<none>");
  EXPECT_EQ(uklib::UKdataDir(uklib::os_terrain), def);
  EXPECT_EQ(p->g.size(), 1u);
  EXPECT_TRUE(p->dirBut->enabled());
  // outlines in red on the picture
  EXPECT_GT(paintedPixels(*p, 0x0000FF), 4);
  // Northern Ireland: the same page, without the picture or the download
  p->setDataset(uklib::ni_ter);
  EXPECT_FALSE(p->downBut->Visible());
  EXPECT_EQ(paintedPixels(*p, 0x0000FF), 0);
  EXPECT_TRUE(messages.empty());
}

// The download button installs the deployment's database: the GB set
// reopens on it and the three folder buttons grey out, the database's name
// painted in blue. A wrong checksum or a missing archive keeps the database
// installed before and shows the cause.
TEST_F(GbPages, TheDownloadInstallsTheDatabaseAndAFailedOneKeepsTheEarlier) {
  tile(tiles + "terrain50/", "NY00", 300000, 500000);
  serveDatabase("dl/GBterrain.zip", "first database");
  auto p = page<TGBterpage>();
  p->setDataset(uklib::os_terrain);
  EXPECT_FALSE(p->onDatabase);
  ASSERT_TRUE(p->download()) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(kvtest::readFile(tiles + "GBterrain.db"), "first database");
  EXPECT_TRUE(p->onDatabase);
  ASSERT_NE(uk()->getTer(), nullptr);
  EXPECT_TRUE(uk()->getTer()->UsingSingleFile());
  EXPECT_FALSE(p->dirBut->enabled());
  EXPECT_FALSE(p->ascBut->enabled());
  EXPECT_FALSE(p->zascBut->enabled());
  EXPECT_TRUE(p->g.empty());
  EXPECT_GT(paintedPixels(*p, 0xFF0000), 0);

  struct Case {
    const char* id;
    const char* path;
    bool wrongSum;
    const char* cause;
  } const cases[] = {
      {"dl-1 wrong checksum", "dl/second.zip", true, "SHA-256 differs"},
      {"dl-2 not found", "status/404", false, "404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages.clear();
    if (c.wrongSum)
      serveDatabase(c.path, "second database", std::string(64, 'a'));
    else
      deploy("vendor site = " + srv.base + "\nterrain archive = /" + c.path +
             "\nterrain length = 100\nterrain unpacked = 100000\nterrain sha256 = " +
             std::string(64, 'b') + "\n");
    EXPECT_FALSE(p->download());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The terrain database was not installed: "), std::string::npos);
    EXPECT_NE(messages[0].find(c.cause), std::string::npos) << messages[0];
    EXPECT_EQ(kvtest::readFile(tiles + "GBterrain.db"), "first database");
    EXPECT_TRUE(p->onDatabase);
  }
}

// The files pages: MasterMap converts a file once and refuses an OpenMap
// file by name; Land Registry names drawings after their folders and uses a
// new folder at once; VectorMap Local leaves GeoPackages of its own folder
// in place and follows the GML choice.
TEST_F(GbPages, FilesPagesImportOnceRefuseOtherProductsAndUseTheirFolderAtOnce) {
  const std::string src = home + "gml/";
  fs::create_directories(src);
  kvtest::writeFile(src + "mm.gml", kvgml::masterMapGml);
  kvtest::writeFile(src + "om.gml", kvgml::openMapGml);
  auto mm = page<TGBfilesPage>();
  mm->setFormat(uklib::os_mastermap);
  EXPECT_EQ(mm->importFiles({src + "mm.gml"}), 1);
  EXPECT_EQ(mm->importFiles({src + "mm.gml"}), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(mm->importFiles({src + "om.gml", src + "mm.gml"}), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "These files were not imported:\nom.gml: is OS OpenMap Local, not OS "
                         "MasterMap Topography");
  EXPECT_TRUE(fs::exists(uklib::UKdataDir(uklib::os_mastermap) + "mm.dra"));
  EXPECT_FALSE(fs::exists(uklib::UKdataDir(uklib::os_mastermap) + "om.dra"));
  ASSERT_NE(uk()->getMaster(), nullptr);
  EXPECT_EQ(uk()->getMaster()->count(), 1);

  // Land Registry: folders name the drawings; a new folder is used at once
  auto lr = page<TGBfilesPage>();
  lr->setFormat(uklib::uk_landregistry);
  ASSERT_NE(lr->openBut2, nullptr);
  for (const char* council : {"Adur", "Arun"}) {
    fs::create_directories(src + council);
    kvtest::writeFile(src + council + "/Land_Registry_Cadastral_Parcels.gml", kvgml::inspireGml);
    EXPECT_EQ(lr->importFiles({src + council + "/Land_Registry_Cadastral_Parcels.gml"}), 1);
  }
  EXPECT_TRUE(fs::exists(lr->dir + "Adur.dra"));
  EXPECT_TRUE(fs::exists(lr->dir + "Arun.dra"));
  ASSERT_NE(uk()->getReg(), nullptr);
  EXPECT_EQ(uk()->getReg()->count(), 2);
  const std::string other = home + "registry/";
  fs::create_directories(other);
  {
    // one parcel tile of 50 km a side, 20 pixels on the picture
    TgobArray g;
    g.add(o_polyGon, TpolyXyValues{{{400000, 100000},
                                    {450000, 100000},
                                    {450000, 150000},
                                    {400000, 150000},
                                    {400000, 100000}}});
    g.updateBounds();
    ASSERT_TRUE(SaveDraFile(g, other + "Adur.dra"));
  }
  lr->dirBut->setFilename(other);
  lr->dirBut->onResult(lr->dirBut);
  EXPECT_EQ(settings().readString("libraries", "land registry", ""), other);
  ASSERT_NE(uk()->getReg(), nullptr);
  EXPECT_EQ(uk()->getReg()->count(), 1);
  EXPECT_EQ(fs::path(uk()->getReg()->getTile(0)->name).parent_path(),
            fs::path(other).parent_path());
  EXPECT_GT(paintedPixels(*lr, 0x0000FF), 60);

  // VectorMap Local: GeoPackages of the library stay; the GML choice
  auto vm = page<TGBfilesPage>();
  vm->setFormat(uklib::os_vectormaplocal);
  EXPECT_FALSE(vm->optionBox->checked());
  kvtest::writeFile(vm->dir + "own.gpkg", "own");
  const auto stamp = fs::last_write_time(vm->dir + "own.gpkg");
  kvtest::writeFile(src + "new.gpkg", "new");
  EXPECT_EQ(vm->importFiles({vm->dir + "own.gpkg"}), 0);
  EXPECT_EQ(fs::last_write_time(vm->dir + "own.gpkg"), stamp);
  EXPECT_EQ(vm->importFiles({src + "new.gpkg"}), 1);
  EXPECT_EQ(kvtest::readFile(vm->dir + "new.gpkg"), "new");
  vm->setUseGml(true);
  EXPECT_EQ(settings().readString("settings", "vectormap local as gml", ""), "yes");
  ASSERT_NE(uk()->getLocal(), nullptr);
  EXPECT_EQ(uk()->getLocal()->ftype, file_dra);
}

// The forestry page draws a green box for the forestry shapefile and a red
// one for the forest roads where ogrinfo puts their extents; clearing a
// file removes its box. The water page has no zip button.
TEST_F(GbPages, ForestryBoxesFollowTheShapefilesAndTheWaterPageHasNoZipButton) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string src = home + "shp/";
  fs::create_directories(src);
  auto shp = [&](const std::string& name, const std::string& wkt) {
    kvtest::writeFile(src + name + ".csv", "id,WKT\n1,\"" + wkt + "\"\n");
    const auto o = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", src + name + ".shp",
                                    src + name + ".csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                                    "KEEP_GEOM_COLUMNS=NO"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
  };
  shp("nfi", "POLYGON((200000 300000,300000 300000,300000 400000,200000 300000))");
  shp("roads", "LINESTRING(250000 600000,350000 700000)");
  auto p = page<TGBwoodpage>();
  EXPECT_EQ(paintedPixels(*p, 0x008000), 0);
  p->inventBut->setFilename(src + "nfi.shp");
  p->inventBut->onResult(p->inventBut);
  p->trackBut->setFilename(src + "roads.shp");
  p->trackBut->onResult(p->trackBut);
  const auto info = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", src + "nfi.shp"});
  EXPECT_NE(
      info.out.find("Extent: (200000.000000, 300000.000000) - (300000.000000, 400000.000000)"),
      std::string::npos)
      << info.out;
  EXPECT_EQ(p->forest.x1, 200000);
  EXPECT_EQ(p->forest.y2, 400000);
  EXPECT_EQ(p->roads.x2, 350000);
  EXPECT_EQ(uk()->forestry(), src + "nfi.shp");
  EXPECT_EQ(settings().readString("libraries", "forest roads", ""), src + "roads.shp");
  // 40 x 40 pixels at 2,500 m a pixel: a box of about 160 green pixels
  const int green = paintedPixels(*p, 0x008000);
  EXPECT_GT(green, 150);
  EXPECT_GT(paintedPixels(*p, 0x0000FF), 150);
  p->inventBut->setFilename("");
  p->inventBut->onResult(p->inventBut);
  EXPECT_EQ(paintedPixels(*p, 0x008000) < green / 4, true);

  auto water = page<TGBextraPage>();
  water->setFormat(uklib::os_water);
  EXPECT_FALSE(water->zipBut->Visible());
  auto extras = page<TGBextraPage>();
  extras->setFormat(uklib::os_extra);
  EXPECT_TRUE(extras->zipBut->Visible());
}

// The pages' own painting against reference pictures: the terrain page with
// three tiles' outlines, their count and bounds; the MasterMap files page
// with its description and its tile's box; the forestry page with both boxes.
TEST_F(GbPages, PagesPaintAsTheirReferencePictures) {
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("ogr2ogr");
  const std::string def = tiles + "terrain50/";
  tile(def, "NT00", 300000, 600000);
  tile(def, "NT10", 310000, 600000);
  tile(def, "NT01", 300000, 610000);
  const std::string out = kvtest::freshDir("gbpaint");
  // From row `top` down: above it the pages name the test's own folders.
  auto shot = [&](TZQcontrol& p, const std::string& name, int top) {
    Tbitmap bm(p.Width(), p.Height());
    p.Paint(bm.Canvas());
    const std::string file = out + name;
    EXPECT_TRUE(writePng(file, bm.Dib()));
    kvtest::runTool({"convert", file, "-crop",
                     std::to_string(p.Width()) + "x" + std::to_string(p.Height() - top) + "+0+" +
                         std::to_string(top),
                     "+repage", file});
    return file;
  };
  auto ter = page<TGBterpage>();
  ter->setDataset(uklib::os_terrain);
  ASSERT_EQ(ter->g.size(), 3u);
  EXPECT_TRUE(kvtest::matchesReference(shot(*ter, "ter.png", ter->dirBut->Top() + 38),
                                       "tests/uk/golden/gb_terrain.png", 0, 0));
  const std::string src = home + "gml/";
  fs::create_directories(src);
  kvtest::writeFile(src + "mm.gml", kvgml::masterMapGml);
  auto mm = page<TGBfilesPage>();
  mm->setFormat(uklib::os_mastermap);
  ASSERT_EQ(mm->importFiles({src + "mm.gml"}), 1);
  EXPECT_TRUE(kvtest::matchesReference(shot(*mm, "mm.png", mm->dirBut->Top() + 38),
                                       "tests/uk/golden/gb_mastermap.png", 0, 0));
  auto shp = [&](const std::string& name, const std::string& wkt) {
    kvtest::writeFile(src + name + ".csv", "id,WKT\n1,\"" + wkt + "\"\n");
    const auto o = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", src + name + ".shp",
                                    src + name + ".csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                                    "KEEP_GEOM_COLUMNS=NO"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
  };
  shp("nfi", "POLYGON((200000 300000,300000 300000,300000 400000,200000 300000))");
  shp("roads", "LINESTRING(250000 600000,350000 700000)");
  uk()->setForest(src + "nfi.shp");
  uk()->setForestRoads(src + "roads.shp");
  auto wood = page<TGBwoodpage>();
  EXPECT_TRUE(kvtest::matchesReference(shot(*wood, "wood.png", wood->trackBut->Top() + 38),
                                       "tests/uk/golden/gb_forestry.png", 0, 0));
}
