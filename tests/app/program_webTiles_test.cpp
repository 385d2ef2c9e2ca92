// XYZ base maps in the program that scripts/run starts, against the test's
// own loopback HTTPS tile server named by the deployment file: a project
// started on OpenStreetMap from the start-up menu draws the served tiles
// where they belong, and a redraw takes them from the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace {

TEST(ProgramWebTiles, ANewProjectOnOpenStreetMapDrawsTheServedTilesWhereTheyBelong) {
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
  const std::string dir = kvtest::freshDir("programwebtiles");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
step start
start
waitfor menuup
waitfor '[ "$(rootdark 290 266 150 10)" -gt 20 ]'
step "Create a new project" then "Open Street Map"
# The start-up menu is the new project's menu; its Open Street Map row.
hoveron 330 271 8 3
xdotool click 1
waitfor 'grep -q "GET /colour/" "$SRVLOG" 2>/dev/null'
# Drawn once the map's centre shows a tile's colour (blue 4 z + 2, never white).
waitfor 'shot "$D/map.png" && p=$(pixel "$D/map.png" 785 521) && [ "$p" != "255 255 255" ] && echo "$p" > "$D/centre.txt"'
waitfor '[ -z "$(xdotool search --onlyvisible --name "^download$" 2>/dev/null)" ]'
step zoomed in, then out again: the way back comes from the cache
# A zoom key is pressed again only when no draw has followed it for a long
# while, so that a slow draw is never taken for a lost key (a second press
# would change the level).
zoomkey() {
  local draws t end
  draws=$(grep -c "layers end" "$log")
  for t in 1 2 3; do
    key "$1"
    end=$((SECONDS+30))
    until [ "$(grep -c "layers end" "$log")" -gt "$draws" ] || [ $SECONDS -ge $end ]; do sleep 0.2; done
    [ "$(grep -c "layers end" "$log")" -gt "$draws" ] && return 0
  done
  return 1
}
# The tiles are all in once the download window has gone and the server's
# count of requests holds still between two reads.
settled() {
  local a b
  [ -z "$(xdotool search --onlyvisible --name "^download$" 2>/dev/null)" ] || return 1
  a=$(grep -c "GET /colour/" "$SRVLOG"); sleep 1; b=$(grep -c "GET /colour/" "$SRVLOG")
  [ "$a" = "$b" ] && [ -z "$(xdotool search --onlyvisible --name "^download$" 2>/dev/null)" ]
}
waitfor settled
xdotool mousemove --window "$wid" 785 521
zoomkey KP_Add
waitfor settled
grep -c "GET /colour/" "$SRVLOG" > "$D/asked1.txt"
zoomkey KP_Subtract
waitfor settled
shot "$D/back.png"
grep -c "GET /colour/" "$SRVLOG" > "$D/asked2.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The centre pixel names its tile: red column mod 251, green row mod 251,
  // blue 4 z + 2.
  int red = -1, green = -1, blue = -1;
  ASSERT_EQ(
      std::sscanf(kvtest::readFile(dir + "centre.txt").c_str(), "%d %d %d", &red, &green, &blue),
      3);
  ASSERT_EQ((blue - 2) % 4, 0) << blue;
  const int zoom = (blue - 2) / 4;
  ASSERT_GE(zoom, 10);
  ASSERT_LE(zoom, 19);
  // The view starts at (250000, 250000) of British National Grid; PROJ gives
  // its longitude and latitude, and the Web Mercator tile holding it.
  const auto ll =
      kvtest::runTool({"cs2cs", "-f", "%.8f", "EPSG:27700", "EPSG:4326"}, "250000 250000\n");
  ASSERT_EQ(ll.exitCode, 0) << ll.err;
  double lat = 0, lon = 0;
  ASSERT_EQ(std::sscanf(ll.out.c_str(), "%lf %lf", &lat, &lon), 2) << ll.out;
  const double n = std::pow(2.0, zoom), pi = 3.14159265358979323846;
  const double col = (lon + 180) / 360 * n;
  const double row =
      (1 - std::log(std::tan(lat * pi / 180) + 1 / std::cos(lat * pi / 180)) / pi) / 2 * n;
  EXPECT_EQ(red, int(col) % 251) << "column " << col << " at zoom " << zoom;
  EXPECT_EQ(green, int(row) % 251) << "row " << row << " at zoom " << zoom;
  // The redraw of the same view comes from the cache.
  const int asked1 = std::atoi(kvtest::readFile(dir + "asked1.txt").c_str());
  const int asked2 = std::atoi(kvtest::readFile(dir + "asked2.txt").c_str());
  EXPECT_GT(asked1, 0);
  EXPECT_EQ(asked2, asked1) << "the cached tiles were fetched again";
}

} // namespace
