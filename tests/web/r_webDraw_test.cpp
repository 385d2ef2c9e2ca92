// XYZ tiles drawn into views of several projections, judged against GDAL's
// warper over an MBTiles file of the same tile bytes; the tile services
// manager and the tile-service list.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "platform/net/nt_http.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "web/r_webTilesMan.h"
#include "web/r_wmtsList.h"
#include "web/r_xyzTiles.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using XyzDraw = kvweb::WebTest;

// A view of w x h pixels centred on (x, y) at mp units a pixel, drawing
// into its own white bitmap.
struct DrawView {
  DrawView(int32_t w, int32_t h, double x, double y, double mp) {
    bm.setsize(w, h);
    bm.fillWhite();
    v.box = TRect{0, 0, w, h};
    v.centrex = x;
    v.centrey = y;
    v.setmp(mp);
    v.setbm24(&bm);
  }
  Tbm24 bm;
  Tview v;
};

std::unique_ptr<TlatLong2> drawSystem(int32_t epsg) {
  auto t = std::make_unique<TlatLong2>();
  t->setEpsg(epsg);
  return t;
}

// An MBTiles file of one zoom level of a SQLite tile cache (rows flipped).
bool drawMbtiles(const std::string& cache, int32_t zoom, const std::string& mb) {
  fs::remove(mb);
  const std::string z = std::to_string(zoom);
  const std::string sql =
      "CREATE TABLE metadata(name text, value text);"
      "CREATE TABLE tiles(zoom_level integer, tile_column integer, tile_row integer, "
      "tile_data blob);"
      "ATTACH '" +
      cache +
      "' AS c;"
      "INSERT INTO tiles SELECT " +
      z + ", col, (1 << " + z + ") - 1 - row, tile FROM c.\"" + z +
      "\";"
      "INSERT INTO metadata VALUES ('name','t'),('format','png'),('minzoom','" +
      z + "'),('maxzoom','" + z + "'),('bounds','-180,-85.0511287798,180,85.0511287798');";
  return kvtest::runTool({"sqlite3", mb, sql}).exitCode == 0;
}

// GDAL's nearest-neighbour warp of the MBTiles into the view's box.
bool drawGdal(const std::string& mb, int32_t zoom, int32_t epsg, const Tview& v,
              const std::string& stem, TdibSection& out, std::string& why) {
  char te[4][32];
  std::snprintf(te[0], 32, "%.9f", v.leftx());
  std::snprintf(te[1], 32, "%.9f", v.bottomy());
  std::snprintf(te[2], 32, "%.9f", v.rightx());
  std::snprintf(te[3], 32, "%.9f", v.topy());
  auto r = kvtest::runTool(
      {"gdalwarp", "-q", "-overwrite", "-oo", "ZOOM_LEVEL=" + std::to_string(zoom), "-t_srs",
       "EPSG:" + std::to_string(epsg), "-te", te[0], te[1], te[2], te[3], "-ts",
       std::to_string(v.width()), std::to_string(v.height()), "-r", "near", mb, stem + ".tif"});
  if (r.exitCode != 0) return why = "gdalwarp: " + r.err, false;
  r = kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-b", "1", "-b", "2", "-b", "3",
                       stem + ".tif", stem + ".png"});
  if (r.exitCode != 0) return why = "gdal_translate: " + r.err, false;
  return readImage(stem + ".png", out);
}

// Share of pixels whose colours (tile names) agree, and the white ones of ours.
double drawAgree(Tbm24& ours, const TdibSection& gdal, int64_t& white) {
  int64_t same = 0;
  white = 0;
  for (int32_t y = 0; y < ours.height(); ++y)
    for (int32_t x = 0; x < ours.width(); ++x) {
      uint8_t r = 0, g = 0, b = 0;
      ours.getPixel(x, y, r, g, b);
      const TColorRef c = gdal.pixel(x, y);
      if (r == 255 && g == 255 && b == 255) ++white;
      same += r == GetRValue(c) && g == GetGValue(c) && b == GetBValue(c);
    }
  return double(same) / (double(ours.width()) * ours.height());
}

// The program log's lines from `from` on, joined.
std::string drawLogSince(size_t from) {
  std::string all;
  if (r_log::log && r_log::log->lines())
    for (size_t i = from; i < r_log::log->lines()->size(); ++i)
      all += (*r_log::log->lines())[i] + "\n";
  return all;
}
size_t drawLogLines() {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("webdraw-log"));
  return r_log::log->lines() ? r_log::log->lines()->size() : 0;
}

TEST_F(XyzDraw, BothSourcesPlaceTilesWhereGdalDoesInFiveSystems) {
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("sqlite3");
  epsgDatabasePath() = KV_EPSG_DB; // the same datum shift as GDAL's, without OSTN15
  struct Case {
    int32_t epsg;
    double x, y, mp;
  };
  const Case cases[] = {{27700, 530000, 180000, 40},
                        {29903, 315000, 234000, 40},
                        {32630, 700000, 5710000, 40},
                        {4326, -1.5, 53.0, 0.0006},
                        {3857, -150000, 6700000, 40}};
  const std::string tpl = srv.base + "/colour/{z}/{x}/{y}.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsg);
    const std::string name = "colour" + std::to_string(c.epsg);
    TwebTilesDb db(name, tpl, 19);
    TWebTiles files(name, tpl, 19);
    std::unique_ptr<TlatLong2> tp = drawSystem(c.epsg);
    TlatLong2& target = *tp;
    DrawView a(480, 360, c.x, c.y, c.mp), b(480, 360, c.x, c.y, c.mp);
    db.Draw(a.v, target);
    files.Draw(b.v, target);
    ASSERT_GT(db.lastDrawTiles, 0) << db.err();
    ASSERT_EQ(db.zoomLevel(), files.zoomLevel());
    const int32_t zoom = db.zoomLevel();
    // The caller's converter is left as it was.
    EXPECT_EQ(target.epsgcode(), c.epsg);
    const std::string mb = out + name + ".mbtiles";
    ASSERT_TRUE(drawMbtiles(db.fileName(), zoom, mb));
    TdibSection g;
    std::string why;
    ASSERT_TRUE(drawGdal(mb, zoom, c.epsg, a.v, out + name, g, why)) << why;
    int64_t white = 0;
    EXPECT_GE(drawAgree(a.bm, g, white), 0.99) << "TwebTilesDb at zoom " << zoom;
    EXPECT_EQ(white, 0) << "a strip of tiles is missing";
    EXPECT_GE(drawAgree(b.bm, g, white), 0.99) << "TWebTiles at zoom " << zoom;
    EXPECT_EQ(white, 0);
    // Drawn again from the caches: no request and no download window. The
    // database source warps with the quad warper this time.
    const int asked = srv.requests("/colour/");
    DrawView a2(480, 360, c.x, c.y, c.mp), b2(480, 360, c.x, c.y, c.mp);
    db.highQuality = false;
    db.Draw(a2.v, target);
    files.Draw(b2.v, target);
    EXPECT_GE(drawAgree(a2.bm, g, white), 0.99) << "TwebTilesDb's quad warper at zoom " << zoom;
    EXPECT_EQ(white, 0);
    EXPECT_EQ(srv.requests("/colour/"), asked);
    EXPECT_EQ(db.lastDrawRequests + files.lastDrawRequests, 0);
  }
}

TEST_F(XyzDraw, EdgeViewsDrawWholly) {
  epsgDatabasePath() = KV_EPSG_DB;
  const std::string tpl = srv.base + "/colour/{z}/{x}/{y}.png";
  std::unique_ptr<TlatLong2> bngp = drawSystem(27700);
  TlatLong2& bng = *bngp;
  // A view whose top-left corner lies on the Greenwich meridian.
  double x0 = 0, y0 = 0;
  bng.acceptNonOSTN = true;
  bng.getXY(0.0, 52.0, x0, y0);
  TwebTilesDb db("greenwich", tpl, 19);
  DrawView g(256, 256, x0 + 128 * 30, y0 - 128 * 30, 30);
  ASSERT_NEAR(g.v.leftx(), x0, 1e-6);
  db.Draw(g.v, bng);
  EXPECT_GT(db.lastDrawTiles, 0);
  // All Great Britain at 1:5,000,000: the bulge of the top edge across the
  // central meridian is covered (views a row of tiles apart in their tops,
  // so that some top edge crosses a tile row between its corners and its
  // middle), and the sea beyond OSTN15 draws.
  for (int which = 0; which < 2; ++which) {
    std::unique_ptr<TwebTilesDb> db2;
    std::unique_ptr<TWebTiles> files;
    if (which == 0)
      db2 = std::make_unique<TwebTilesDb>("gb", tpl, 19);
    else
      files = std::make_unique<TWebTiles>("gb", tpl, 19);
    for (double cy = 650000; cy <= 950000; cy += 25000) {
      SCOPED_TRACE(std::to_string(which) + " " + std::to_string(cy));
      DrawView gb(800, 600, 400000, cy, 1400);
      if (db2)
        db2->Draw(gb.v, bng);
      else
        files->Draw(gb.v, bng);
      int64_t white = 0;
      for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
          uint8_t r = 0, gg = 0, b = 0;
          gb.bm.getPixel(x, y, r, gg, b);
          white += r == 255 && gg == 255 && b == 255;
        }
      EXPECT_EQ(white, 0);
    }
  }
  // A whole-world latitude/longitude view at a fine scale asks for at most
  // the stated number of tiles.
  std::unique_ptr<TlatLong2> llp = drawSystem(4326);
  TlatLong2& ll = *llp;
  TwebTilesDb world("world", tpl, 19);
  world.maxDrawTiles = 64;
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  DrawView w(1000, 500, 0, 0, 0.36);
  world.setZoom(0);
  ASSERT_TRUE(world.drawRange(w.v, world.drawTarget(ll), c1, r1, c2, r2));
  EXPECT_LE(int64_t(c2 - c1 + 1) * (r2 - r1 + 1), 64);
  world.lockZoomLevel = true;
  world.setZoom(12);
  ASSERT_TRUE(world.drawRange(w.v, world.drawTarget(ll), c1, r1, c2, r2));
  EXPECT_LE(int64_t(c2 - c1 + 1) * (r2 - r1 + 1), 64);
  EXPECT_TRUE(world.lastDrawCut);
}

TEST_F(XyzDraw, UndecodableCachedTilesAreBlankAndRemoved) {
  epsgDatabasePath() = KV_EPSG_DB;
  std::unique_ptr<TlatLong2> mercp = drawSystem(3857);
  TlatLong2& merc = *mercp;
  const std::string tpl = srv.base + "/colour/{z}/{x}/{y}.png";
  TWebTiles files("broken", tpl, 19);
  DrawView a(256, 256, -150000, 6700000, 300);
  files.Draw(a.v, merc);
  ASSERT_GT(files.lastDrawTiles, 0);
  ASSERT_FALSE(files.fileList.empty());
  // Every cached file spoilt: the next draw leaves them blank (it does not
  // repeat a neighbour's image) and removes them.
  for (const auto& f : files.fileList) ASSERT_TRUE(kvtest::writeFile(f.text, "\x89PNG broken"));
  DrawView b(256, 256, -150000, 6700000, 300);
  files.Draw(b.v, merc);
  EXPECT_EQ(files.lastDrawTiles, 0);
  for (const auto& f : files.fileList) EXPECT_FALSE(fs::exists(f.text)) << f.text;
}

// A failing server is asked each tile once in a draw, and again in the next
// (a server that recovers is drawn at once); its failure is told once,
// naming what it answered. Tiles that are not there (404) are no failure: a
// server with tiles for part of the view says nothing, one with none for the
// whole view says so once.
TEST_F(XyzDraw, FailingServersAreToldOnceAndAskedAgainInTheNextDraw) {
  std::unique_ptr<TlatLong2> mercp = drawSystem(3857);
  TlatLong2& merc = *mercp;
  std::vector<std::string> told;
  webTileNotice() = [&told](const std::string& text) { told.push_back(text); };
  struct Case {
    const char* path; // served failure; the tile follows as a query
    const char* says; // in the notice
  } const cases[] = {
      {"/status/404", "has no tiles for this view"},
      {"/status/500", "failed: status 500"},
      {"/junk/x", "no tile (status 200): not a JPEG or PNG image"},
      {"/loop/x", "redirects"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    told.clear();
    const std::string tpl = srv.base + k.path + "?t={z}/{x}/{y}";
    TWebTiles files(std::string("failing") + k.path, tpl, 19);
    DrawView a(512, 512, -150000, 6700000, 300);
    files.Draw(a.v, merc);
    const int asked = srv.requests(k.path);
    ASSERT_GT(files.lastDrawRequests, 3);
    EXPECT_EQ(files.lastDrawTiles, 0);
    EXPECT_EQ(files.lastDrawMissing, files.lastDrawRequests);
    if (std::string(k.path).rfind("/loop/", 0) != 0) {
      EXPECT_EQ(asked, files.lastDrawRequests);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(k.says), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(platform::httpHostOf(srv.base)), std::string::npos) << told[0];
    DrawView b(512, 512, -150000, 6700000, 300);
    files.Draw(b.v, merc);
    EXPECT_EQ(files.lastDrawRequests, files.lastDrawMissing);
    EXPECT_GT(srv.requests(k.path), asked);
    EXPECT_EQ(told.size(), 1u);
  }
  // Tiles for part of the view: the missing ones are no failure, and the
  // next draw asks them again and draws those that have come.
  told.clear();
  const std::string part = srv.base + "/part/{z}/{x}/{y}.png";
  TWebTiles some("partly served", part, 19);
  DrawView p(512, 512, -150000, 6700000, 300);
  some.setZoom(some.getZoom(300));
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  ASSERT_TRUE(some.drawRange(p.v, some.drawTarget(merc), c1, r1, c2, r2));
  ASSERT_GT((c2 - c1 + 1) * (r2 - r1 + 1), 3);
  const auto serveTile = [&](int32_t c, int32_t r) {
    return srv.serve("part/" + std::to_string(some.zoomLevel()) + "/" + std::to_string(c) + "/" +
                         std::to_string(r) + ".png",
                     kvweb::tinyPng(256, 256));
  };
  ASSERT_TRUE(serveTile(c1, r1));
  some.Draw(p.v, merc);
  EXPECT_EQ(some.lastDrawTiles, 1);
  EXPECT_TRUE(told.empty()) << told.front();
  ASSERT_TRUE(serveTile(c2, r2));
  DrawView q(512, 512, -150000, 6700000, 300);
  some.Draw(q.v, merc);
  EXPECT_EQ(some.lastDrawTiles, 2);
  EXPECT_EQ(some.lastDrawRequests, (c2 - c1 + 1) * (r2 - r1 + 1) - 1);
  EXPECT_TRUE(told.empty()) << told.front();
  // The SQLite cache's source and the batch download ask again the same way.
  told.clear();
  TwebTilesMan man;
  TwebTilesDb* db = man.FindOrAdd("failing db", srv.base + "/status/503?t={z}/{x}/{y}", 19);
  DrawView c(512, 512, -150000, 6700000, 300);
  db->Draw(c.v, merc);
  const int asked = srv.requests("/status/503");
  EXPECT_GT(asked, 3);
  EXPECT_EQ(asked, db->lastDrawRequests);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("status 503"), std::string::npos) << told[0];
  db->Draw(c.v, merc);
  EXPECT_EQ(srv.requests("/status/503"), 2 * asked);
  man.startDownloadCheck();
  man.DownloadCheck(*db, c.v, merc);
  EXPECT_EQ(man.pending(), size_t(asked));
  man.finishDownloadCheck();
  EXPECT_EQ(srv.requests("/status/503"), 3 * asked);
  EXPECT_EQ(told.size(), 1u);
  webTileNotice() = nullptr;
}

// A tile's transparent pixels (gdal2tiles' edge tiles, an overlay service)
// let the map beneath show, in every road that places tiles: no black frame.
TEST_F(XyzDraw, TransparentTilePixelsShowTheMapBeneath) {
  // Left half clear black (as gdal2tiles writes it), right half red; a
  // band of half-covered blue in the middle.
  TdibSection tile(256, 256, 32);
  for (int32_t y = 0; y < 256; ++y) {
    uint8_t* p = tile.scanLine(y);
    for (int32_t x = 0; x < 256; ++x, p += 4) {
      const bool band = y >= 120 && y < 136;
      p[0] = band ? 255 : 0, p[1] = 0, p[2] = band ? 0 : x < 128 ? 0 : 255;
      p[3] = band ? 128 : x < 128 ? 0 : 255;
    }
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(encodeImage(TimageFormat::png, tile, png));
  ASSERT_TRUE(srv.serve("alpha.png", std::string(png.begin(), png.end())));
  std::unique_ptr<TlatLong2> mercp = drawSystem(3857);
  TlatLong2& merc = *mercp;
  TwebTilesMan man;
  for (const int road : {0, 1, 2}) {
    SCOPED_TRACE(road == 0 ? "folder cache" : road == 1 ? "sqlite cache" : "sqlite, quad warper");
    const std::string tpl = srv.base + "/alpha.png?t=" + std::to_string(road) + "/{z}/{x}/{y}";
    DrawView a(256, 256, -150000, 6700000, 300);
    a.bm.fillAll(Tbgr{0, 200, 0});
    TWebTiles files("alpha files", tpl, 19);
    TxyzScheme* src = &files;
    if (road == 0) {
      files.Draw(a.v, merc);
    } else {
      TwebTilesDb* db = man.FindOrAdd("alpha db " + std::to_string(road), tpl, 19);
      db->highQuality = road == 1;
      db->Draw(a.v, merc);
      src = db;
    }
    ASSERT_GT(src->lastDrawTiles, 0);
    int green = 0, red = 0, black = 0, mixed = 0;
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) {
        uint8_t r = 0, g = 0, b = 0;
        a.bm.getPixel(x, y, r, g, b);
        green += r == 0 && g == 200 && b == 0;
        red += r == 255 && g == 0 && b == 0;
        black += r < 30 && g < 30 && b < 30;
        mixed += r == 0 && b >= 120 && b <= 135 && g >= 95 && g <= 105;
      }
    EXPECT_EQ(black, 0);
    EXPECT_GT(green, 256 * 40);
    EXPECT_GT(red, 256 * 40);
    EXPECT_GT(mixed, 100) << "half-covered blue over green";
  }
}

// A server that stalls is given up on at its first stalled tile (which ends
// at the tile limit), the rest of the draw asks nothing of it, the next draw
// neither, and the user is told once.
TEST_F(XyzDraw, StallingServerIsGivenUpOnAtItsFirstStalledTile) {
  deploy("lookup limit = 1\n");
  EXPECT_EQ(webTileLimit(), 1);
  std::unique_ptr<TlatLong2> mercp = drawSystem(3857);
  TlatLong2& merc = *mercp;
  std::vector<std::string> told;
  webTileNotice() = [&told](const std::string& text) { told.push_back(text); };
  for (const bool inDb : {false, true}) {
    SCOPED_TRACE(inDb ? "sqlite cache" : "folder cache");
    told.clear();
    const std::string path = std::string("/stalltile/") + (inDb ? "db" : "files");
    const std::string tpl = srv.base + path + "/{z}/{x}/{y}.png";
    TwebTilesMan man;
    TxyzScheme* src = nullptr;
    TWebTiles files("stalling", tpl, 19);
    DrawView a(1024, 1024, -150000, 6700000, 150);
    if (inDb) {
      TwebTilesDb* db = man.FindOrAdd("stalling db", tpl, 19);
      db->Draw(a.v, merc);
      src = db;
    } else {
      files.Draw(a.v, merc);
      src = &files;
    }
    EXPECT_EQ(src->lastDrawRequests, 1);
    EXPECT_EQ(srv.requests(path), 1);
    EXPECT_GT(src->lastDrawHeld, 4);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no answer in 1 s, not asked again"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("not asked again for 5 minutes"), std::string::npos) << told[0];
    DrawView b(1024, 1024, -150000, 6700000, 150);
    if (inDb)
      static_cast<TwebTilesDb*>(src)->Draw(b.v, merc);
    else
      files.Draw(b.v, merc);
    EXPECT_EQ(src->lastDrawRequests, 0);
    EXPECT_EQ(srv.requests(path), 1);
    EXPECT_EQ(told.size(), 1u);
  }
  webTileNotice() = nullptr;
}

TEST_F(XyzDraw, ManagerKeepsOneSourceANameAndBatchesAcrossSources) {
  TwebTilesMan man;
  const std::string tpl = srv.base + "/colour/{z}/{x}/{y}.png";
  TwebTilesDb* a = man.FindOrAdd("osm", tpl, 19);
  TwebTilesDb* b = man.FindOrAdd("osm", srv.base + "/other/{z}/{x}/{y}.png", 12);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->paramstring, tpl);
  EXPECT_EQ(man.getItem("OSM"), a);
  EXPECT_EQ(man.getItem("none"), nullptr);
  const size_t from = drawLogLines();
  man.startDownloadCheck();
  EXPECT_EQ(man.finishDownloadCheck(), 0);
  EXPECT_NE(drawLogSince(from).find("finishDownloadCheck: 0"), std::string::npos);
  // Three sources in one batch (one the Data Hub's); the failing one's tiles
  // do not stop the rest.
  const std::string keyFile = home + "hub.key";
  ASSERT_TRUE(kvtest::writeFile(keyFile, "HubKey123\n"));
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
  deploy("data hub key file = " + keyFile + "\n");
  TwebTilesDb* bad = man.FindOrAdd("bad", srv.base + "/missing/{z}/{x}/{y}.png", 19);
  std::unique_ptr<TlatLong2> mercp = drawSystem(3857);
  TlatLong2& merc = *mercp;
  DrawView v(256, 256, -150000, 6700000, 300);
  DrawView hubView(256, 256, 530000, 180000, 1.75);
  man.startDownloadCheck();
  man.DownloadCheck(*bad, v.v, merc);
  man.DownloadCheck(*a, v.v, merc);
  const size_t xyz = man.pending();
  man.DownloadCheck(*man.OpenMap(), hubView.v);
  const size_t n = man.pending();
  ASSERT_GT(xyz, 2u);
  ASSERT_GT(n, xyz);
  const int32_t stored = man.finishDownloadCheck();
  EXPECT_EQ(size_t(stored), xyz / 2 + (n - xyz));
  EXPECT_EQ(srv.requests("/missing/") + srv.requests("/colour/") + srv.requests("/maps/"), int(n));
  EXPECT_EQ(man.pending(), 0u);
}

TEST_F(XyzDraw, TileServiceListHasOneDefaultAndReadsLevels) {
  TStrings names;
  int32_t level = 0;
  EXPECT_EQ(serviceUrl("Open Street Map", level), "") << "not created by serviceUrl";
  EXPECT_FALSE(fs::exists(wmtsListFile()));
  getWMTSlist(names);
  ASSERT_EQ(names, (TStrings{"Open Street Map", "Open Street Map - no labels", "Ordnance Survey"}));
  EXPECT_EQ(serviceUrl("Open Street Map", level), srv.base + "/{Z}/{X}/{Y}.png");
  EXPECT_EQ(level, 19);
  EXPECT_EQ(serviceUrl("Ordnance Survey", level).rfind(srv.base + "/maps/raster/", 0), 0u);
  EXPECT_EQ(level, 16);
  EXPECT_EQ(serviceUrl("none", level), "");
  EXPECT_EQ(level, 19);
  EXPECT_EQ(kvtest::readFile(wmtsListFile()).find("http:"), std::string::npos);
}

} // namespace
} // namespace korvane
