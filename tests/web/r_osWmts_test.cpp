// The Data Hub WMTS source against the loopback server's GetTile: levels,
// placement in British National Grid, fades, the cache and the key.
#include "web/r_osWmts.h"

#include <cmath>
#include <filesystem>

#include "foundation/r_log.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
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

} // namespace
} // namespace korvane
