// The Data Hub WMTS source against the loopback server's GetTile: levels,
// placement in British National Grid, fades, the cache and the key; the
// credit line, the premium levels of a user's key, and GDAL's WMTS driver
// reading a capabilities document of the same level table.
#include "web/r_osWmts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/r_log.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/shell/sh_secrets.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"

namespace korvane {
namespace {

using OsWmtsWeb = kvweb::WebTest;

struct OsView {
  OsView(double x, double y, double mp) {
    bm.setsize(300, 200);
    bm.fillAll(Tbgr{0, 0, 0});
    v.box = TRect{0, 0, 300, 200};
    v.centrex = x;
    v.centrey = y;
    v.setmp(mp);
    v.setbm24(&bm);
  }
  Tbgr at(int32_t x, int32_t y) {
    Tbgr c;
    bm.getPixel(x, y, c);
    return c;
  }
  Tbm24 bm;
  Tview v;
};

TEST_F(OsWmtsWeb, LevelsPlacementFadesAndTheKey) {
  const std::string keyFile = home + "hub.key";
  ASSERT_TRUE(kvtest::writeFile(keyFile, "HubKey123\n"));
  std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  deploy("data hub key file = " + keyFile + "\n");
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("oswmts-log"));
  const size_t logFrom = r_log::log->lines() ? r_log::log->lines()->size() : 0;
  TosWmtsDB o;
  ASSERT_TRUE(o.valid()) << o.err();
  EXPECT_EQ(o.fileName(), common + "openmap.db");
  if (!o.premium()) {
    EXPECT_EQ(o.levels(), 10);
    struct Case {
      double mp, factor;
      int32_t level;
    } cases[] = {{1.75, 1, 9}, {1.7, 1, 9}, {4, 2, 9}, {900, 1, 0}, {7.5, 1, 7}};
    for (const Case& c : cases) {
      o.zoomFactor = c.factor;
      EXPECT_EQ(o.getLevel(c.mp), c.level) << c.mp;
    }
    o.zoomFactor = 1;
  }
  // A view at 1.75 m a pixel: level 9, each pixel naming its tile.
  OsView a(530000, 180000, 1.75);
  o.draw(a.v);
  ASSERT_GT(o.lastDrawTiles, 0);
  EXPECT_EQ(o.zoomLevel, 9);
  const double w = 256 * 1.75;
  const int32_t col = int32_t(std::floor((530000 - o.leftx) / w));
  const int32_t row = int32_t(std::floor((o.topy - 180000) / w));
  const Tbgr c = a.at(150, 100);
  EXPECT_EQ(int(c.red), col % 251);
  EXPECT_EQ(int(c.green), row % 251);
  EXPECT_EQ(int(c.blue), 4 * 9 + 2);
  // The key went to the server and into no log line.
  EXPECT_NE(srv.requestLog().find("key=HubKey123"), std::string::npos);
  EXPECT_NE(srv.requestLog().find("tileMatrix=EPSG:27700:9&tileRow=" + std::to_string(row) +
                                  "&tileCol=" + std::to_string(col)),
            std::string::npos);
  if (r_log::log->lines()) {
    for (size_t i = logFrom; i < r_log::log->lines()->size(); ++i) {
      EXPECT_EQ((*r_log::log->lines())[i].find("HubKey123"), std::string::npos);
    }
  }
  // Drawn again from the cache; faded to 50 and to white.
  const int asked = srv.requests("/maps/");
  struct Fade {
    int32_t intensity;
    int red;
  } fades[] = {
      {100, col % 251}, {50, int(std::nearbyint(col % 251 + 0.5 * (255 - col % 251)))}, {0, 255}};
  for (const Fade& f : fades) {
    OsView b(530000, 180000, 1.75);
    o.fintensity = f.intensity;
    o.draw(b.v);
    EXPECT_EQ(int(b.at(150, 100).red), f.red) << f.intensity;
  }
  EXPECT_EQ(srv.requests("/maps/"), asked);
  // A view wholly east of the matrix asks for nothing.
  OsView east(2000000, 180000, 1.75);
  o.draw(east.v);
  EXPECT_EQ(o.lastDrawTiles, 0);
  EXPECT_EQ(srv.requests("/maps/"), asked);
  // At level 0 the tiles stay inside the matrix however large the view.
  OsView all(300000, 600000, 900);
  all.v.setmp(20000);
  std::vector<TtileRef> missing;
  ASSERT_TRUE(o.getTiles(all.v, missing));
  for (const TtileRef& t : o.tiles) {
    EXPECT_LE(t.col, 3);
    EXPECT_LE(t.row, 5);
  }
  if (kvtest::haveTool("sqlite3")) {
    const auto r =
        kvtest::runTool({"sqlite3", common + "openmap.db", "SELECT count(*) FROM \"9\""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(std::atoi(r.out.c_str()), 0) << r.out;
  }
}

// A WMTS capabilities document of the source's level table, its tiles asked
// of the loopback GetTile with the deployment's key.
std::string osWmtsCaps(const TosWmtsDB& o, const std::string& base, const std::string& key) {
  std::string m;
  for (size_t i = 0; i < o.a.size(); ++i) {
    char buf[640];
    std::snprintf(buf, sizeof buf,
                  "<TileMatrix><ows:Identifier>EPSG:27700:%zu</ows:Identifier><ScaleDenominator>"
                  "%.17g</ScaleDenominator><TopLeftCorner>%.17g %.17g</TopLeftCorner><TileWidth>"
                  "256</TileWidth><TileHeight>256</TileHeight><MatrixWidth>%d</MatrixWidth>"
                  "<MatrixHeight>%d</MatrixHeight></TileMatrix>",
                  i, o.a[i].mp / 0.00028, o.leftx, o.topy, o.a[i].cols - 1, o.a[i].rows - 1);
    m += buf;
  }
  return "<?xml version=\"1.0\"?>\n<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
         "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents><Layer>"
         "<ows:Identifier>Road_27700</ows:Identifier><Style isDefault=\"true\"><ows:Identifier>"
         "default</ows:Identifier></Style><Format>image/png</Format><TileMatrixSetLink>"
         "<TileMatrixSet>EPSG:27700</TileMatrixSet></TileMatrixSetLink><ResourceURL "
         "format=\"image/png\" resourceType=\"tile\" template=\"" +
         base + "/maps/raster/v1/wmts?key=" + key +
         "&amp;tileMatrix={TileMatrix}&amp;tileRow={TileRow}&amp;tileCol={TileCol}\"/></Layer>"
         "<TileMatrixSet><ows:Identifier>EPSG:27700</ows:Identifier><ows:SupportedCRS>"
         "urn:ogc:def:crs:EPSG::27700</ows:SupportedCRS>" +
         m + "</TileMatrixSet></Contents></Capabilities>";
}

// GDAL's reading of a served document: the number of levels (the full
// resolution and its overviews) and the geotransform.
bool osWmtsGdalLevels(const std::string& cert, const std::string& url, int& levels, double gt[6]) {
  const auto r = kvtest::runTool(
      {"env", "CURL_CA_BUNDLE=" + cert, "GDAL_HTTP_TIMEOUT=20", "gdalinfo", "WMTS:" + url});
  if (r.exitCode != 0) return false;
  const size_t o = r.out.find("Origin = (");
  const size_t p = r.out.find("Pixel Size = (");
  const size_t v = r.out.find("  Overviews: ");
  if (o == std::string::npos || p == std::string::npos || v == std::string::npos) return false;
  if (std::sscanf(r.out.c_str() + o, "Origin = (%lf,%lf)", &gt[0], &gt[3]) != 2 ||
      std::sscanf(r.out.c_str() + p, "Pixel Size = (%lf,%lf)", &gt[1], &gt[5]) != 2)
    return false;
  const std::string line = r.out.substr(v, r.out.find('\n', v) - v);
  levels = 1 + int(std::count(line.begin(), line.end(), 'x'));
  return true;
}

TEST_F(OsWmtsWeb, CreditPremiumLevelsAndGdalsReadingOfTheLevelTable) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdal_translate");
  // The secret store's file lives in this test's own data folder.
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string keepData = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  platform::deleteSecret("os data hub user key");
  const std::string keyFile = home + "hub.key";
  ASSERT_TRUE(kvtest::writeFile(keyFile, "HubKey123\n"));
  std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  deploy("data hub key file = " + keyFile + "\n");
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("oswmts-log"));
  const size_t logFrom = r_log::log->lines() ? r_log::log->lines()->size() : 0;
  if (!fontman) fontman.arm();
  TosWmtsDB o;
  ASSERT_TRUE(o.valid()) << o.err();
  ASSERT_FALSE(o.premium());
  // GDAL reads our level table's 10 matrices on the same origin.
  ASSERT_TRUE(srv.serve("oscaps.xml", osWmtsCaps(o, srv.base, "HubKey123")));
  int levels = 0;
  double gt[6] = {};
  ASSERT_TRUE(osWmtsGdalLevels(srv.cert, srv.base + "/oscaps.xml", levels, gt));
  EXPECT_EQ(levels, 10);
  EXPECT_EQ(levels, o.levels());
  EXPECT_NEAR(gt[0], o.leftx, 1e-6);
  EXPECT_NEAR(gt[3], o.topy, 1e-6);
  EXPECT_DOUBLE_EQ(gt[1], o.a.back().mp);
  // A British National Grid view agrees with GDAL's cut of the WMTS dataset
  // to the same box.
  OsView a(530000, 180000, 1.75);
  o.draw(a.v);
  ASSERT_EQ(o.zoomLevel, 9);
  const std::string cut = out + "gdal.ppm";
  const auto t = kvtest::runTool({"env",
                                  "CURL_CA_BUNDLE=" + srv.cert,
                                  "GDAL_HTTP_TIMEOUT=20",
                                  "gdal_translate",
                                  "-q",
                                  "-of",
                                  "PNM",
                                  "-b",
                                  "1",
                                  "-b",
                                  "2",
                                  "-b",
                                  "3",
                                  "-projwin",
                                  std::to_string(a.v.leftx()),
                                  std::to_string(a.v.topy()),
                                  std::to_string(a.v.rightx()),
                                  std::to_string(a.v.bottomy()),
                                  "-outsize",
                                  "300",
                                  "200",
                                  "WMTS:" + srv.base + "/oscaps.xml",
                                  cut});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  const std::string ppm = kvtest::readFile(cut);
  const std::string head = "P6\n300 200\n255\n";
  ASSERT_EQ(ppm.compare(0, head.size(), head), 0);
  ASSERT_EQ(ppm.size(), head.size() + 300 * 200 * 3);
  int same = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const Tbgr c = a.at(x, y);
      const auto* g =
          reinterpret_cast<const uint8_t*>(ppm.data() + head.size() + (y * 300 + x) * 3);
      same += c.red == g[0] && c.green == g[1] && c.blue == g[2];
    }
  EXPECT_GE(same, 300 * 200 * 99 / 100) << same;
  // The credit line: ink in the lower-left corner only.
  OsView credit(530000, 180000, 1.75);
  o.withCredit = true;
  o.draw(credit.v);
  o.withCredit = false;
  int low = 0, high = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const Tbgr p = a.at(x, y), q = credit.at(x, y);
      if (p.red != q.red || p.green != q.green || p.blue != q.blue) ++(y >= 180 ? low : high);
    }
  EXPECT_GT(low, 30);
  EXPECT_EQ(high, 0);
  EXPECT_NE(o.credit.find("Crown copyright"), std::string::npos);
  // A user's key opens the four premium levels: 1.7 m a pixel is level 10,
  // asked with the user's key; GDAL reads 14 matrices.
  ASSERT_TRUE(platform::storeSecret("os data hub user key", "UserKey77"));
  o.readKeys();
  EXPECT_TRUE(o.premium());
  EXPECT_EQ(o.levels(), 14);
  EXPECT_EQ(o.getLevel(1.7), 10);
  ASSERT_TRUE(srv.serve("oscaps14.xml", osWmtsCaps(o, srv.base, "UserKey77")));
  ASSERT_TRUE(osWmtsGdalLevels(srv.cert, srv.base + "/oscaps14.xml", levels, gt));
  EXPECT_EQ(levels, 14);
  EXPECT_DOUBLE_EQ(gt[1], 0.109375);
  OsView fine(530000, 180000, 0.9);
  o.draw(fine.v);
  EXPECT_EQ(o.zoomLevel, 10);
  EXPECT_GT(o.lastDrawTiles, 0);
  int userAsked = 0;
  for (const std::string& line : textLines(srv.requestLog()))
    userAsked += line.find("tileMatrix=EPSG:27700:10&") != std::string::npos &&
                 line.find("&key=UserKey77") != std::string::npos;
  EXPECT_GT(o.lastDrawRequests, 0);
  EXPECT_EQ(userAsked, o.lastDrawRequests);
  if (r_log::log->lines())
    for (size_t i = logFrom; i < r_log::log->lines()->size(); ++i) {
      const std::string& line = (*r_log::log->lines())[i];
      EXPECT_EQ(line.find("UserKey77"), std::string::npos) << line;
      EXPECT_EQ(line.find("HubKey123"), std::string::npos) << line;
    }
  // The next creation empties the premium tables ("openmap.db" as sqlite3
  // reads it).
  const auto count = [&](const char* table) {
    const auto r = kvtest::runTool(
        {"sqlite3", common + "openmap.db", std::string("SELECT count(*) FROM \"") + table + "\""});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
  };
  const bool sqlite = kvtest::haveTool("sqlite3");
  if (sqlite) {
    EXPECT_GT(count("10"), 0);
  }
  {
    TosWmtsDB next;
    ASSERT_TRUE(next.valid());
    EXPECT_TRUE(next.premium());
    if (sqlite) {
      EXPECT_EQ(count("10"), 0);
      EXPECT_GT(count("9"), 0);
    }
  }
  // Without the user key the finest level is 9 again, and a fine view asks
  // nothing of levels 10 to 13.
  platform::deleteSecret("os data hub user key");
  TosWmtsDB plain;
  EXPECT_EQ(plain.levels(), 10);
  const int asked = srv.requests("/maps/");
  OsView again(530000, 180000, 0.9);
  plain.draw(again.v);
  EXPECT_EQ(plain.zoomLevel, 9);
  EXPECT_EQ(srv.requests("/maps/"), asked) << "level 9 comes from the cache";
  if (keepData.empty()) {
    unsetenv("XDG_DATA_HOME");
  } else {
    setenv("XDG_DATA_HOME", keepData.c_str(), 1);
  }
}

} // namespace
} // namespace korvane
