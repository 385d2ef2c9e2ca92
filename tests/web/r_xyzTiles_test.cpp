// The XYZ tile scheme, the SQLite cache (judged by sqlite3) and the folder
// cache against the loopback server.
#include "web/r_xyzTiles.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "tests/common/kvtest.h"
#include "coords/r_LL.h"
#include "platform/imaging/image_codec.h"
#include "tests/web/web_env.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using TilesWeb = kvweb::WebTest;

TEST_F(TilesWeb, SchemeCases) {
  TWebTiles t("scheme", srv.base + "/{z}/{x}/{y}.png", 0);
  EXPECT_EQ(t.zoomLimit, 19);
  struct Zoom {
    double mp;
    int32_t zoom;
  };
  const double z10 = 2 * kWebMercatorHalf / 256 / 1024;
  for (const Zoom& c : {Zoom{200000, 0}, Zoom{0.01, 19}, Zoom{100, 10}, Zoom{z10, 9}}) {
    SCOPED_TRACE(c.mp);
    EXPECT_EQ(t.getZoom(c.mp), c.zoom);
  }
  int32_t col = -1, row = -1;
  t.setZoom(1);
  t.getTile(0, 0, col, row);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 1);
  // Rows beyond the world are clamped.
  t.setZoom(3);
  t.getTile(-180, 89.9, col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
  t.getTile(179.99, -89.9, col, row);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(t.getUrl(9, -2), srv.base + "/3/7/0.png");
  // Zoom 0's corners against PROJ.
  t.setZoom(0);
  double c[8];
  ASSERT_TRUE(t.getTileCorners(0, 0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]));
  EXPECT_NEAR(c[0], -180, 1e-9);
  EXPECT_NEAR(c[2], 180, 1e-9);
  EXPECT_NEAR(c[1], 85.0511287798, 1e-8);
  EXPECT_NEAR(c[5], -85.0511287798, 1e-8);
  if (kvtest::haveTool("cs2cs")) {
    const auto r = kvtest::runTool({"cs2cs", "-f", "%.10f", "EPSG:3857", "EPSG:4326"},
                                   "-20037508.342789 20037508.342789\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NEAR(std::stod(r.out), c[1], 1e-8) << r.out; // cs2cs gives latitude first
  }
  // Every placeholder spelling gives one URL.
  t.setZoom(5);
  const std::string want = "https://h/5/10/12.jpg";
  for (const char* tpl :
       {"https://h/{z}/{x}/{y}.jpg", "https://h/{Z}/{X}/{Y}.jpg", "https://h/<z>/<x>/<y>.jpg"}) {
    SCOPED_TRACE(tpl);
    TWebTiles s("spell", tpl, 0);
    s.setZoom(5);
    EXPECT_EQ(s.getUrl(10, 12), want);
    EXPECT_EQ(s.format, file_jpeg);
  }
  TWebTiles upper("upper", "https://h/{z}/{x}/{y}.PNG", 0);
  EXPECT_EQ(upper.format, file_jpeg) << ".PNG counts as JPEG";
  TWebTiles query("query", "https://h/t?x=<x>&y=<y>&z=<z>&f=.png", 0);
  EXPECT_EQ(query.format, file_png);
  // The Data Hub template: the key is appended at request time only; a
  // template with a key already set is left alone.
  const std::string hub = srv.base + "/maps/raster/v1/zxy/Road_3857/{z}/{x}/{y}.png?key=";
  const std::string keyFile = home + "hub.key";
  const std::string hubKey = std::string(26, 'K') + "012345"; // made here, not written
  ASSERT_TRUE(kvtest::writeFile(keyFile, hubKey + "\n"));
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
  deploy("data hub key file = " + keyFile + "\n");
  TWebTiles h1("hub", hub, 18);
  EXPECT_EQ(h1.zoomLimit, 16);
  EXPECT_EQ(h1.paramstring, hub) << "no key in the template";
  EXPECT_EQ(h1.getUrl(0, 0), srv.base + "/maps/raster/v1/zxy/Road_3857/0/0/0.png?key=" + hubKey);
  TWebTiles h2("hub2", hub + "MINE", 18);
  EXPECT_EQ(h2.zoomLimit, 18);
  EXPECT_EQ(h2.getUrl(0, 0), srv.base + "/maps/raster/v1/zxy/Road_3857/0/0/0.png?key=MINE");
  // A key file others can read is refused, with a clear message.
  fs::permissions(keyFile, fs::perms::group_read, fs::perm_options::add);
  std::string key, why;
  EXPECT_FALSE(dataHubKey(key, why));
  EXPECT_NE(why.find("mode 0600"), std::string::npos) << why;
  EXPECT_TRUE(key.empty());
}

TEST_F(TilesWeb, SqliteCacheStoresCheckedTilesAndAges) {
  KV_NEED_TOOL("sqlite3");
  const std::string png = kvweb::tinyPng(256, 256, 40);
  ASSERT_TRUE(srv.serve("osm/3/1/2.jpg", png)); // PNG bytes behind a ".jpg" template
  const std::string jpg = kvweb::tinyJpeg(256, 256, 200);
  ASSERT_TRUE(srv.serve("osm/3/2/2.jpg", jpg));
  std::string cut = kvweb::tinyPng(256, 256, 7);
  cut.resize(cut.size() / 2);
  ASSERT_TRUE(srv.serve("osm/3/3/2.jpg", cut));
  // A PNG header announcing 50,000 x 50,000 pixels.
  std::string huge = kvweb::tinyPng(1, 1);
  const uint8_t dims[8] = {0, 0, 0xC3, 0x50, 0, 0, 0xC3, 0x50};
  huge.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
  ASSERT_TRUE(srv.serve("osm/3/4/2.jpg", huge));
  ASSERT_TRUE(srv.serve("osm/3/5/2.jpg", "<html><body>Too many requests</body></html>"));

  std::string file;
  {
    TwebTilesDb db("Open Street Map", srv.base + "/osm/{z}/{x}/{y}.jpg", 0);
    ASSERT_TRUE(db.valid()) << db.err();
    file = db.fileName();
    EXPECT_EQ(db.maxage(), 1000);
    db.setZoom(3);
    Tdownloader dr;
    EXPECT_TRUE(db.doDownload(dr, 0, 6, 1, 2));
    EXPECT_EQ(db.format, file_png) << "the format follows the bytes";
    EXPECT_TRUE(db.doDownload(dr, 1, 6, 2, 2));
    EXPECT_EQ(db.format, file_jpeg);
    EXPECT_FALSE(db.doDownload(dr, 2, 6, 3, 2)) << "a cut-off PNG";
    EXPECT_FALSE(db.doDownload(dr, 3, 6, 4, 2)) << "50,000 x 50,000 pixels";
    EXPECT_FALSE(db.doDownload(dr, 4, 6, 5, 2)) << "an HTML error page";
    std::vector<uint8_t> mem{1, 2, 3};
    ASSERT_TRUE(db.getTileMem(3, 1, 2, mem));
    EXPECT_EQ(std::string(mem.begin(), mem.end()), png) << "stored as the server sent it";
    ASSERT_TRUE(db.getTileMem(3, 2, 2, mem));
    EXPECT_EQ(std::string(mem.begin(), mem.end()), jpg);
    std::vector<uint8_t> untouched{9};
    EXPECT_FALSE(db.getTileMem(3, 5, 2, untouched));
    EXPECT_EQ(untouched, std::vector<uint8_t>{9});
    EXPECT_TRUE(db.TileExists(3, 1, 2));
    EXPECT_FALSE(db.TileExists(3, 3, 2));
    EXPECT_TRUE(db.loadTile(3, 2, 2));
    EXPECT_EQ(db.tile.width(), 256);
    // Rows dated day - 1001 in tables "0" and "5".
    db.setZoom(5);
    const std::string old = std::to_string(int64_t(db.day) - 1001);
    for (const char* t : {"0", "5"}) {
      const auto r = kvtest::runTool(
          {"sqlite3", file,
           std::string("INSERT INTO `") + t + "` VALUES (7, 7, " + old + ", x'00')"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }
  std::string log;
  if (r_log::log && r_log::log->lines())
    for (const std::string& l : *r_log::log->lines()) log += l + "\n";
  if (r_log::log && !r_log::log->filename().empty())
    log += kvtest::readFile(r_log::log->filename());
  for (const char* failed : {"failed 3 2", "failed 4 2", "failed 5 2"})
    EXPECT_NE(log.find(failed), std::string::npos) << failed;

  const auto schema = kvtest::runTool({"sqlite3", file, ".schema"});
  ASSERT_EQ(schema.exitCode, 0);
  EXPECT_NE(schema.out.find("CREATE TABLE `0` ('col' INTEGER DEFAULT 0, 'row' INTEGER DEFAULT 0, "
                            "'date' INTEGER DEFAULT 0, 'tile' BLOB)"),
            std::string::npos)
      << schema.out;
  EXPECT_NE(schema.out.find("ON `0` (col, row)"), std::string::npos) << schema.out;
  const auto age = kvtest::runTool(
      {"sqlite3", file, "SELECT value FROM settings WHERE \"group\"='tiles' AND key='max age'"});
  EXPECT_EQ(age.out, "1000\n") << age.err;
  const auto count = [&](const char* t) {
    return kvtest::runTool(
               {"sqlite3", file, std::string("SELECT count(*) FROM `") + t + "` WHERE col = 7"})
        .out;
  };
  {
    TwebTilesDb again("Open Street Map", srv.base + "/osm/{z}/{x}/{y}.jpg", 0);
    EXPECT_EQ(count("0"), "0\n") << "zoom 0 ages too";
    EXPECT_EQ(count("5"), "0\n");
    again.setMaxAge(0);
    again.setZoom(5);
    const std::string old = std::to_string(int64_t(again.day) - 1001);
    kvtest::runTool({"sqlite3", file, "INSERT INTO `5` VALUES (7, 7, " + old + ", x'00')"});
  }
  TwebTilesDb kept("Open Street Map", srv.base + "/osm/{z}/{x}/{y}.jpg", 0);
  EXPECT_EQ(count("5"), "1\n") << "a maximum age of 0 keeps tiles";
  // A stored tile that no longer decodes is removed as it is read.
  EXPECT_FALSE(kept.loadTile(5, 7, 7));
  EXPECT_FALSE(kept.TileExists(5, 7, 7));
}

TEST_F(TilesWeb, FolderCacheNamesFetchesOnceAndStaysInside) {
  const std::string png = kvweb::tinyPng(256, 256, 66);
  ASSERT_TRUE(srv.serve("f/12/2046/1362.png", png));
  ASSERT_TRUE(srv.serve("f/12/2047/1362.png", png));
  TWebTiles t("My tiles", srv.base + "/f/{z}/{x}/{y}.png", 0);
  t.setZoom(12);
  ASSERT_FALSE(t.cachedir.empty()) << t.err();
  EXPECT_EQ(fs::path(t.tileFile(2046, 1362)).filename(), "12-2046-1362.png");
  std::vector<bool> present;
  EXPECT_EQ(t.fetchBlock(2046, 1362, 2047, 1362, present), 2);
  EXPECT_EQ(kvtest::readFile(t.tileFile(2046, 1362)), png);
  const auto before = fs::last_write_time(t.tileFile(2046, 1362));
  const int asked = srv.requests("/f/");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(t.fetchBlock(2046, 1362, 2047, 1362, present), 0);
  EXPECT_EQ(srv.requests("/f/"), asked) << "the second pass asks nothing";
  EXPECT_GT(fs::last_write_time(t.tileFile(2046, 1362)), before);
  EXPECT_EQ(present, (std::vector<bool>{true, true}));

  // An HTML answer stays as ".txt", and no image file is made.
  ASSERT_TRUE(srv.serve("e/12/2046/1362.png", "<html><body>quota exceeded</body></html>"));
  TWebTiles e("Errors", srv.base + "/e/{z}/{x}/{y}.png", 0);
  e.setZoom(12);
  EXPECT_FALSE(e.SaveAs(2046, 1362, e.tileFile(2046, 1362)));
  EXPECT_FALSE(fs::exists(e.tileFile(2046, 1362)));
  EXPECT_TRUE(fs::exists(e.cachedir + "12-2046-1362.txt")) << e.cachedir;

  // Service names never lead outside the cache root.
  for (const char* name : {"..\\..\\x", "C:\\x", "a/b", "../../etc", ""}) {
    SCOPED_TRACE(name);
    TWebTiles s(name, "https://h/{z}/{x}/{y}.png", 0);
    const auto noSlash = [](std::string d) {
      while (!d.empty() && d.back() == '/') d.pop_back();
      return fs::weakly_canonical(d);
    };
    EXPECT_EQ(noSlash(s.cachedir).parent_path(), noSlash(common)) << s.cachedir;
    EXPECT_EQ(tileCacheName(name).find('/'), std::string::npos);
  }
}

TEST_F(TilesWeb, CalibratedSavesOpenInGdalWhereTheyBelong) {
  KV_NEED_TOOL("gdalinfo");
  for (int c = 127; c <= 128; ++c)
    for (int r = 84; r <= 85; ++r)
      ASSERT_TRUE(srv.serve("c/8/" + std::to_string(c) + "/" + std::to_string(r) + ".png",
                            kvweb::tinyPng(256, 256, uint8_t(40 * (c - 126) + 20 * (r - 83)))));
  TWebTiles t("Calibrated", srv.base + "/c/{z}/{x}/{y}.png", 0);
  t.setZoom(8);
  epsgDatabasePath() = KV_EPSG_DB; // the system's definition, without the OSTN15 grid
  TlatLong2 bng;
  bng.setEpsg(27700);
  const std::string block = out + "block.png";
  ASSERT_TRUE(t.SaveAs(127, 84, 128, 85, block, bng)) << t.err();
  const auto info = kvtest::runTool({"gdalinfo", block});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Our world file's origin and pixel size, as GDAL reads them.
  const std::string wld = kvtest::readFile(out + "block.pgw");
  double v[6];
  ASSERT_FALSE(wld.empty()) << wld;
  ASSERT_EQ(
      std::sscanf(wld.c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
      6);
  char origin[128], size[128];
  std::snprintf(origin, sizeof origin, "Origin = (%.6f", v[4] - v[0] / 2);
  std::snprintf(size, sizeof size, "Pixel Size = (%.6f", v[0]);
  EXPECT_NE(info.out.find(origin), std::string::npos) << origin << "\n" << wld << info.out;
  EXPECT_NE(info.out.find(size), std::string::npos) << size << "\n" << info.out;
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", out + "block.prj"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out << srs.err;
  // A single tile wider than tall there is 256 pixels high.
  const std::string one = out + "one.bmp";
  ASSERT_TRUE(t.SaveAs(127, 84, one, bng)) << t.err();
  TdibSection bm;
  ASSERT_TRUE(readImage(one, bm));
  EXPECT_EQ(bm.height(), 256);
  EXPECT_GT(bm.width(), 256);
  EXPECT_TRUE(fs::exists(out + "one.bpw"));
  EXPECT_TRUE(fs::exists(out + "one.prj"));
  // A mosaic over 100 million pixels is refused before any request.
  const int asked = srv.requests("/c/");
  EXPECT_FALSE(t.SaveAs(0, 0, 60, 60, out + "huge.png", bng));
  EXPECT_NE(t.err().find("100 million"), std::string::npos) << t.err();
  EXPECT_EQ(srv.requests("/c/"), asked);
}

} // namespace
} // namespace korvane
