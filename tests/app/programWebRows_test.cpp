// Web base maps reached from the rows a user picks in the program that
// scripts/run starts, against the test's own loopback HTTPS server named by
// the deployment file: the start-up menu's "Open Topo Map"; Passive layers ->
// "Open Street Map" and "Web Map Tile Service (XYZ)" with the server of
// "WMTS.ini"; the UK library row -> "Ordnance Survey online basemap (Open
// Data)" through the Data Hub with the user's key, and "GB Web Map Tile
// Service" with the view of "wmts-gb.ini". Every tile the server
// paints names its level, column and row in its colour, so the map's centre
// says which layer drew it and where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace {

// The level, column and row a centre pixel's colour names: red the column
// mod 251, green the row mod 251, blue 4 level + 2.
struct TwebRowsTile {
  int level = -1, col = -1, row = -1;
};

TwebRowsTile webRowsCentre(const std::string& file) {
  int r = -1, g = -1, b = -1;
  TwebRowsTile t;
  if (std::sscanf(kvtest::readFile(file).c_str(), "%d %d %d", &r, &g, &b) != 3 || (b - 2) % 4 != 0)
    return t;
  t.level = (b - 2) / 4;
  t.col = r;
  t.row = g;
  return t;
}

// The Web Mercator tile holding (250000, 250000) of British National Grid,
// where a new project's view starts, from PROJ.
bool webRowsMercator(int zoom, int& col, int& row) {
  const auto ll =
      kvtest::runTool({"cs2cs", "-f", "%.8f", "EPSG:27700", "EPSG:4326"}, "250000 250000\n");
  double lat = 0, lon = 0;
  if (ll.exitCode != 0 || std::sscanf(ll.out.c_str(), "%lf %lf", &lat, &lon) != 2) return false;
  const double n = std::pow(2.0, zoom), pi = 3.14159265358979323846;
  col = int((lon + 180) / 360 * n) % 251;
  row = int((1 - std::log(std::tan(lat * pi / 180) + 1 / std::cos(lat * pi / 180)) / pi) / 2 * n) %
        251;
  return true;
}

// The raw RGB pixels of a picture, cut to `crop` ("WxH+X+Y") when given.
std::string webRowsRgb(const std::string& file, const std::string& crop = "") {
  std::vector<std::string> args{"convert", file};
  if (!crop.empty()) args.insert(args.end(), {"-crop", crop, "+repage"});
  args.insert(args.end(), {"-depth", "8", "rgb:-"});
  return kvtest::runTool(args).out;
}

TEST(XvfbProgramWebRows, EachWebRowDrawsItsServersTilesWhereTheyBelong) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("cs2cs");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebrows");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nopentopomap = " + srv.base +
                            "/colour\ndata hub = " + srv.base + "\ndata hub key file = " + dir +
                            "hub.key\nca file = " + srv.cert + "\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "hub.key", "rowsKey123\n"));
  std::filesystem::permissions(
      dir + "hub.key", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  ASSERT_TRUE(srv.serve("gbwmts.xml", kvweb::gbCaps(true)));
  ASSERT_TRUE(
      kvtest::writeFile(config + "wmts-gb.ini", "[Loop GB]\nserver=" + srv.base +
                                                    "/gbwmts\nuser=me\npassword=rows "
                                                    "pass\nlayer=OS_Open\nmatrixset=BNG\n"));
  ASSERT_TRUE(kvtest::writeFile(config + "WMTS.ini", "[Loop]\nurl=" + srv.base +
                                                         "/colour/{z}/{x}/{y}.png\nlevel=12\n\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
asked() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(asked); sleep 1; b=$(asked)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
# The grab FILE shows at the map's centre a served tile (blue 4 z + 2, never
# white) other than the one of the colour OLD ("r g b"): the draw it judges
# has reached the screen.
tileshown() {
  local c
  shot "$1" || return 1
  c=$(pixel "$1" 785 521)
  set -- $c "$2"
  [ "$c" != "255 255 255" ] && [ $((($3 - 2) % 4)) = 0 ] && [ "$c" != "${4:-}" ]
}
start
waitfor menuup
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
step "Create a new project" then "Open Topo Map"
hoveron 330 289 8 3
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
n=$(drawn)
command xdotool click 1
waitfor '[ "$(asked)" -gt 0 ]'
waitfor "[ \$(drawn) -gt $n ] && settled && tileshown '$D/topo.png'"
asked > "$D/asked-topo.txt"
step Passive layers, Open Street Map
addmenu
hoveron 330 307 8 2
n=$(drawn)
command xdotool click 1
waitfor '[ "$(asked)" -gt "$(cat "$D/asked-topo.txt")" ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
shot "$D/osm.png"
asked > "$D/asked-osm.txt"
step Passive layers, Web Map Tile Service XYZ, the server of WMTS.ini
addmenu
hoveron 330 343 8 2
waitfor '[ "$(darkin 470 338 40 12)" -gt 10 ]'
hoveron 483 345 5 1
n=$(drawn)
command xdotool click 1
waitfor '[ "$(asked)" -gt "$(cat "$D/asked-osm.txt")" ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
shot "$D/xyz.png"
asked > "$D/asked-xyz.txt"
step the upper two layers hidden, the level 12 tile of the XYZ server shows
# A click on a row's box, apart from the last click by more than a double
# click's time.
showbox() {
  local n
  n=$(drawn)
  sleep 0.6
  hoveron 9 "$1" -5 0
  click 9 "$1"
  waitfor "[ \$(drawn) -gt $n ]"
}
showbox 146
showbox 164
waitfor "settled && tileshown '$D/xyzonly.png' '$(pixel "$D/topo.png" 785 521)'"
asked > "$D/asked-xyzonly.txt"
for f in topo osm xyz xyzonly; do pixel "$D/$f.png" 785 521 > "$D/centre-$f.txt"; done
# Clicks the library menu's row at X Y once the pointer has come onto it,
# waits for the requests COUNT names and the draw, and keeps the map as NAME
# with its centre pixel once that is a tile other than the grab PREV's.
librow() {
  local n before
  n=$(drawn)
  before=$(pixel "$D/$5.png" 785 521)
  hoveron "$1" "$2" 8 2
  command xdotool click 1
  waitfor "[ \"\$($3)\" -gt 0 ]"
  waitfor "[ \$(drawn) -gt $n ] && settled && tileshown '$D/$4.png' '$before'"
  pixel "$D/$4.png" 785 521 > "$D/centre-$4.txt"
}
step the UK library row
showbox 182
hovermenu 210 126 296 121 150 12 20
hub() { grep -c "GET /maps/raster/v1/wmts" "$SRVLOG" 2>/dev/null || echo 0; }
librow 390 127 hub hub xyzonly
grep "GET /maps/raster/v1/wmts" "$SRVLOG" | head -1 > "$D/hub-request.txt"
step the UK library row, GB Web Map Tile Service, the view of wmts-gb.ini
showbox 200
hovermenu 210 126 296 121 150 12 20
hoveron 390 325 10 2
waitfor '[ "$(darkin 506 320 40 12)" -gt 10 ]'
gb() { grep -c "GET /gbwmts?.*GetTile" "$SRVLOG" 2>/dev/null || echo 0; }
librow 528 327 gb gb hub
grep "GET /gbwmts?.*GetTile" "$SRVLOG" | head -1 > "$D/gb-request.txt"
cp "$HOME/Documents/Korvane/configuration/korvane5/wmts-gb.ini" "$D/gb-after.ini"
grep "GET /colour/" "$SRVLOG" | sed 's/.*GET //; s/ .*//' > "$D/paths.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  const int topo = std::atoi(kvtest::readFile(dir + "asked-topo.txt").c_str());
  const int osm = std::atoi(kvtest::readFile(dir + "asked-osm.txt").c_str());
  const int xyz = std::atoi(kvtest::readFile(dir + "asked-xyz.txt").c_str());
  const int hidden = std::atoi(kvtest::readFile(dir + "asked-xyzonly.txt").c_str());
  EXPECT_GT(topo, 0);
  EXPECT_GT(osm, topo) << "Open Street Map has its own tiles";
  EXPECT_GT(xyz, osm);
  EXPECT_EQ(hidden, xyz) << "hiding layers fetched tiles again";
  // Every tile after Open Street Map's is of the level "WMTS.ini" names.
  const korvane::TStrings paths = korvane::textLines(kvtest::readFile(dir + "paths.txt"));
  ASSERT_EQ(int(paths.size()), hidden);
  for (int i = osm; i < hidden; ++i)
    EXPECT_EQ(paths[size_t(i)].rfind("/colour/12/", 0), 0u) << paths[size_t(i)];
  // Open Topo Map on top, then with the two above hidden the XYZ layer's
  // level 12 tile, each the tile holding the view's centre.
  const TwebRowsTile t = webRowsCentre(dir + "centre-topo.txt");
  ASSERT_GE(t.level, 10);
  ASSERT_LE(t.level, 19);
  int col = 0, row = 0;
  ASSERT_TRUE(webRowsMercator(t.level, col, row));
  EXPECT_EQ(t.col, col);
  EXPECT_EQ(t.row, row);
  const TwebRowsTile x = webRowsCentre(dir + "centre-xyzonly.txt");
  EXPECT_EQ(x.level, 12);
  ASSERT_TRUE(webRowsMercator(12, col, row));
  EXPECT_EQ(x.col, col);
  EXPECT_EQ(x.row, row);
  // The Data Hub tile of British National Grid's own matrix: 896 m a pixel
  // at level 0 halving each level, from (-238375, 1376256).
  const std::string hub = kvtest::readFile(dir + "hub-request.txt");
  const size_t at = hub.find("tileMatrix=EPSG:27700:");
  ASSERT_NE(at, std::string::npos) << hub;
  const int level = std::atoi(hub.c_str() + at + 22);
  const TwebRowsTile h = webRowsCentre(dir + "centre-hub.txt");
  EXPECT_EQ(h.level, level);
  const double span = 256 * 896 / std::pow(2.0, level);
  EXPECT_EQ(h.col, int((250000 + 238375) / span) % 251);
  EXPECT_EQ(h.row, int((1376256 - 250000) / span) % 251);
  // The GB WMTS view's tile, from the matrix the server's capabilities give
  // for the view's scale.
  const std::string gbAsk = kvtest::readFile(dir + "gb-request.txt");
  const size_t m = gbAsk.find("&TileMatrix=");
  ASSERT_NE(m, std::string::npos) << gbAsk;
  const int matrix = std::atoi(gbAsk.c_str() + m + 12);
  ASSERT_GE(matrix, 0);
  ASSERT_LE(matrix, 3);
  const TwebRowsTile g = webRowsCentre(dir + "centre-gb.txt");
  EXPECT_EQ(g.level, matrix);
  const double gbSpan = 256 * 28 / std::pow(2.0, matrix);
  EXPECT_EQ(g.col, int((250000 + 238375) / gbSpan) % 251);
  EXPECT_EQ(g.row, int((1376256 - 250000) / gbSpan) % 251);
  // The map area, 990 x 999 pixels from (290, 22) showing (250000, 250000)
  // at 1:10,000, against GDAL's warp of the same server's tiles: Open Topo
  // Map on top at its level, then the XYZ layer alone at level 12.
  const double mp = 10000 / (96 / 25.4 * 1000);
  const std::pair<const char*, int> grabs[] = {{"topo", t.level}, {"xyzonly", 12}};
  for (const auto& [grab, zoom] : grabs) {
    SCOPED_TRACE(grab);
    const std::string tif = dir + "gdal-" + grab + ".tif";
    ASSERT_TRUE(kvweb::gdalWarpTiles(srv, "/colour/${z}/${x}/${y}.png", zoom,
                                     250000 - 990 / 2.0 * mp, 250000 + 999 / 2.0 * mp, mp, 990, 999,
                                     tif, why))
        << why;
    const std::string ours = webRowsRgb(dir + grab + ".png", "990x999+290+22"),
                      ref = webRowsRgb(tif);
    ASSERT_EQ(ref.size(), 990u * 999 * 3);
    ASSERT_EQ(ours.size(), ref.size());
    size_t same = 0;
    for (size_t i = 0; i < ref.size(); i += 3) same += ours.compare(i, 3, ref, i, 3) == 0;
    EXPECT_GE(double(same) / (990.0 * 999), 0.99);
  }
  // The key went to the server, never into the log.
  EXPECT_NE(hub.find("key=rowsKey123"), std::string::npos);
  EXPECT_EQ(
      kvtest::readFile(dir + "home/Documents/Korvane/configuration/korvane5/instance 1/log.txt")
          .find("rowsKey123"),
      std::string::npos);
}

} // namespace
