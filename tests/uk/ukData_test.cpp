// The UK data libraries' registry and presence, the base-map option keys and
// the renderer's fade and grey.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"
#include "layers/r_layerPredefined.h"
#include "raster/r_imageMan.h"
#include "uk/r_ukData.h"
#include "uk/r_ukRender.h"

using namespace korvane;

namespace {

// Points the documents folder and the settings file into a fresh folder.
struct UkDataHome {
  std::string dir, keepDocs;
  UkDataHome() {
    dir = kvtest::freshDir("ukhome");
    keepDocs = osFiles().documents;
    osFiles().documents = dir + "Documents/";
    fsettings.reset();
    initSettings(dir + "settings.ini");
  }
  ~UkDataHome() {
    osFiles().documents = keepDocs;
    fsettings.reset();
  }
  // One key of the saved settings file as Python's configparser reads it;
  // "<none>" when absent.
  std::string saved(const std::string& section, const std::string& key) {
    settings().save();
    const kvtest::ToolResult r = kvtest::runTool(
        {"python3", "-c",
         "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
         "c.read(sys.argv[1])\nprint(c.get(sys.argv[2],sys.argv[3],fallback='<none>'))",
         dir + "settings.ini", section, key});
    std::string s = r.out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
};

} // namespace

TEST(UkLibraries, NamesAndCodesGoBothWays) {
  for (int32_t c : {10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(uklib::libraryName(c).empty());
    EXPECT_EQ(uklib::libraryCode(uklib::libraryName(c)), c);
  }
  EXPECT_EQ(uklib::libraryCode("TERRAIN 50"), 13);
  EXPECT_EQ(uklib::libraryCode("ordnance survey zoomstack"), 17);
  for (const char* n : {"terrain50", "", "Open Map ", "library 17"})
    EXPECT_EQ(uklib::libraryCode(n), 0) << n;
  for (int32_t c : {0, 19, 18, 25, 35, -1}) EXPECT_EQ(uklib::libraryName(c), "") << c;
}

TEST(UkLibraries, PresenceFollowsTheFoldersAndFiles) {
  UkDataHome home;
  const std::string tiles = uklib::UKtilesDir();
  EXPECT_EQ(tiles, home.dir + "Documents/Korvane/UK tiles/");
  // A fresh machine: asking makes the folder and answers absent.
  EXPECT_FALSE(uklib::UKdataPresent(10));
  EXPECT_TRUE(std::filesystem::is_directory(tiles + "OpenMap Local/"));
  // A folder holding only a subfolder with files, or a hidden file, is absent.
  std::filesystem::create_directories(tiles + "MasterMap/sub");
  kvtest::writeFile(tiles + "MasterMap/sub/a.dra", "x");
  kvtest::writeFile(tiles + "MasterMap/.hidden", "x");
  EXPECT_FALSE(uklib::UKdataPresent(12));
  kvtest::writeFile(tiles + "MasterMap/b.dra", "x");
  EXPECT_TRUE(uklib::UKdataPresent(12));
  // Folder-less codes are never present and have no folder.
  for (int32_t c : {16, 30, 31, 33}) EXPECT_FALSE(uklib::UKdataPresent(c)) << c;
  EXPECT_EQ(uklib::UKdataDir(17), "");
  EXPECT_EQ(uklib::UKdataDir(30), "");
  // ZoomStack, forestry and forest roads by the files their keys name.
  const std::string f = home.dir + "zs.gpkg";
  for (const auto& [code, key] :
       {std::pair<int32_t, const char*>{17, "zoomstack"}, {21, "forestry"}, {22, "forest roads"}}) {
    SCOPED_TRACE(key);
    settings().writestring("libraries", key, f);
    EXPECT_FALSE(uklib::UKdataPresent(code));
    kvtest::writeFile(f, "x");
    EXPECT_TRUE(uklib::UKdataPresent(code));
    std::filesystem::remove(f);
  }
  // Another folder for terrain, then the key removed: the default again.
  uklib::setUKdataDir(13, home.dir + "ter/");
  EXPECT_EQ(home.saved("libraries", "terrain50"), home.dir + "ter/");
  EXPECT_EQ(uklib::UKdataDir(13), home.dir + "ter/");
  uklib::setUKdataDir(13, "");
  EXPECT_EQ(home.saved("libraries", "terrain50"), "<none>");
  EXPECT_EQ(uklib::UKdataDir(13), tiles + "terrain50/");
}

TEST(UkLibraries, TerrainDatabaseIsFoundAtStartAndTheKeyGoesAtTheEnd) {
  UkDataHome home;
  uklib::terLiteFound = false;
  uklib::findTerrainDatabase();
  EXPECT_FALSE(uklib::terLiteFound);
  std::filesystem::create_directories(uklib::UKtilesDir());
  kvtest::writeFile(uklib::UKtilesDir() + "GBterrain.db", "x");
  uklib::findTerrainDatabase();
  EXPECT_TRUE(uklib::terLiteFound);
  uklib::terLiteFound = false;
  settings().writestring("libraries", "terrain50", "/somewhere/");
  {
    TukData uk;
    double x = 0, y = 0;
    EXPECT_TRUE(uk.defaultCentre(x, y));
    EXPECT_EQ(x, 400000);
    EXPECT_EQ(y, 500000);
  }
  // No GB terrain set was open: the key is removed as the libraries go.
  EXPECT_EQ(home.saved("libraries", "terrain50"), "<none>");
}

TEST(BaseMapOptions, EachCodeWritesItsOwnKeysInOrder) {
  struct Case {
    int32_t code;
    const char* text;
  } const cases[] = {
      {10, "[g]\nwith terrain=no\nwith contours=no\nwith shade=yes\ngrey=no\nwith extra=yes\n"
           "with forest=no\nwith forest roads=no\ncontours=10.00000000\nshade=30\nintensity=100\n"},
      {12, "[g]\nwith terrain=no\nwith contours=no\nwith shade=yes\ngrey=no\n"
           "contours=10.00000000\nshade=30\nintensity=100\n"},
      {13, "[g]\nwith contours=no\nwith shade=yes\ncontours=10.00000000\nshade=30\n"
           "intensity=100\n"},
      {16, "[g]\nzoom factor=1.00000000\n"},
      {17, "[g]\nwith text=yes\n"},
      {20, "[g]\nwith land registry ids=no\n"},
      {21, "[g]\nwith forest roads=no\n"},
      {33, "[g]\ndataset=\nurl=\n"},
      {34, "[g]\ndataset=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TpredefinedOptions po;
    po.predefined = c.code;
    TZQini ini;
    po.SaveToIni("g", ini);
    std::string t = ini.asText();
    for (size_t i; (i = t.find('\r')) != std::string::npos;) t.erase(i, 1);
    EXPECT_EQ(t, std::string(c.text) + "\n");
  }
  for (int32_t code : {14, 15, 22, 23, 30, 31, 32}) {
    TpredefinedOptions po;
    po.predefined = code;
    TZQini ini;
    po.SaveToIni("g", ini);
    EXPECT_FALSE(ini.sectionExists("g")) << code;
  }
}

TEST(BaseMapOptions, ReadingTakesOnlyYesAndOnlyTheCodesKeys) {
  TZQini ini;
  for (const auto& [k, v] : {std::pair<const char*, const char*>{"with text", "YES"},
                             {"with forest roads", "yes"},
                             {"with shade", "true"},
                             {"intensity", "40"},
                             {"grey", "yes"}})
    ini.writestring("g", k, v);
  TpredefinedOptions zs;
  zs.predefined = 17;
  zs.withForestRoads = false;
  zs.intensity = 77;
  zs.LoadFromIni("g", ini);
  EXPECT_FALSE(zs.withText);        // "YES" is not "yes"
  EXPECT_FALSE(zs.withForestRoads); // not a key of code 17
  EXPECT_EQ(zs.intensity, 77);
  EXPECT_FALSE(zs.grey);
  TpredefinedOptions forest;
  forest.predefined = 21;
  forest.LoadFromIni("g", ini);
  EXPECT_TRUE(forest.withForestRoads);
  EXPECT_TRUE(forest.withShade); // untouched default
  TpredefinedOptions om;
  om.predefined = 10;
  om.LoadFromIni("g", ini);
  EXPECT_FALSE(om.withShade); // "true" is not "yes"
  EXPECT_EQ(om.intensity, 40);
  EXPECT_TRUE(om.grey);
  EXPECT_TRUE(om.withExtra); // absent key: its default
}

TEST(BaseMapFade, IntensityAndGreyOverTheBox) {
  struct Case {
    int32_t intensity;
    bool grey;
    uint8_t in[3]; // blue, green, red
    uint8_t out[3];
  } const cases[] = {
      {100, false, {10, 20, 31}, {10, 20, 31}},
      {0, false, {10, 20, 31}, {255, 255, 255}},
      {0, true, {0, 0, 0}, {255, 255, 255}},
      {50, false, {0, 100, 255}, {128, 178, 255}}, // 127.5 and 177.5 go to even
      {100, true, {10, 20, 31}, {20, 20, 20}},
      {120, true, {10, 20, 31}, {20, 20, 20}},
      {120, false, {10, 20, 31}, {10, 20, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.intensity) + (c.grey ? " grey" : ""));
    Tbm24 bm;
    bm.setsize(8, 6);
    for (int32_t r = 0; r < 6; r++)
      for (int32_t x = 0; x < 8; x++) {
        uint8_t* p = bm.rowPt(r) + 3 * x;
        p[0] = c.in[0], p[1] = c.in[1], p[2] = c.in[2];
      }
    fadeAndGrey(bm, TRect{2, 1, 6, 5}, c.intensity, c.grey);
    for (int32_t r = 0; r < 6; r++)
      for (int32_t x = 0; x < 8; x++) {
        const bool inside = x >= 2 && x < 6 && r >= 1 && r < 5;
        const uint8_t* p = bm.rowPt(r) + 3 * x;
        const uint8_t* want = inside ? c.out : c.in;
        ASSERT_EQ(p[0], want[0]) << x << "," << r;
        ASSERT_EQ(p[1], want[1]) << x << "," << r;
        ASSERT_EQ(p[2], want[2]) << x << "," << r;
      }
  }
}

TEST(BaseMapRender, NorthernIrelandTilesDrawWhereGdalPutsThem) {
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("compare");
  UkDataHome home;
  const std::string ni = home.dir + "ni/";
  std::filesystem::create_directories(ni);
  // Two tiles side by side, 10 m pixels, of two colours with a stripe each.
  struct Tile {
    const char* name;
    double x1;
    const char* r;
    const char* g;
  } const tiles[] = {{"a", 100000, "200", "60"}, {"b", 100800, "40", "160"}};
  for (const Tile& t : tiles) {
    const std::string f = ni + t.name + ".tif";
    ASSERT_EQ(kvtest::runTool({"gdal_create",
                               "-q",
                               "-of",
                               "GTiff",
                               "-outsize",
                               "80",
                               "60",
                               "-bands",
                               "3",
                               "-ot",
                               "Byte",
                               "-burn",
                               t.r,
                               "-burn",
                               t.g,
                               "-burn",
                               "90",
                               "-a_srs",
                               "EPSG:27700",
                               "-a_ullr",
                               std::to_string(t.x1),
                               "500600",
                               std::to_string(t.x1 + 800),
                               "500000",
                               "-co",
                               "TFW=YES",
                               f})
                  .exitCode,
              0);
  }
  uklib::setUKdataDir(uklib::ni_tif, ni);
  ASSERT_TRUE(uklib::UKdataPresent(uklib::ni_tif));
  ASSERT_EQ(kvtest::runTool({"gdalbuildvrt", "-q", home.dir + "ni.vrt", ni + "a.tif", ni + "b.tif"})
                .exitCode,
            0);
  const std::string ref = home.dir + "gdal.png";
  ASSERT_EQ(
      kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-projwin", "100400", "500550",
                       "101200", "500050", "-outsize", "160", "100", home.dir + "ni.vrt", ref})
          .exitCode,
      0);
  // A view of 5 m pixels across the join of the two tiles, with the image
  // manager's own bitmap and, as the map window and the headless road have
  // it, with only a 24-bit bitmap.
  for (const bool onlyBm24 : {false, true}) {
    SCOPED_TRACE(onlyBm24 ? "24-bit bitmap" : "view bitmap");
    Tbitmap out(160, 100);
    out.Dib().fill(0xFFFFFF);
    Tbm24 bm24;
    bm24.setsize(160, 100);
    bm24.fillWhite();
    Tview view;
    view.box = TRect{0, 0, 160, 100};
    view.setppmm(96 / 25.4);
    view.setmp(5);
    view.centrex = 100800;
    view.centrey = 500300;
    if (onlyBm24) {
      view.canvas = bm24.canvas();
      view.setbm24(&bm24);
    } else {
      view.setbm(&out);
    }
    TukRender r;
    TpredefinedOptions po;
    po.predefined = uklib::ni_tif;
    r.Draw(po, view);
    TimageDir* d = r.getUk()->getNI();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->count(), 2);
    const std::string ours = home.dir + (onlyBm24 ? "ours24.png" : "ours.png");
    ASSERT_TRUE(writePng(ours, onlyBm24 ? *bm24.bitmap() : out.Dib()));
    const kvtest::ToolResult c =
        kvtest::runTool({"compare", "-metric", "RMSE", ours, ref, "null:"});
    // "absolute (normalised)": the normalised error is below 2%.
    const size_t open = c.err.find('(');
    ASSERT_NE(open, std::string::npos) << c.err;
    EXPECT_LT(std::atof(c.err.c_str() + open + 1), 0.02) << c.err;
  }
}
