// Escape while a tile server stalls, in the program that scripts/run starts
// against the test's own loopback HTTPS server: a project on "Open Topo Map"
// (tiles that arrive), then Passive layers -> "Open Street Map" from a server
// that sends a few bytes of each tile and then nothing. Escape in the
// download window ends the download at once, asks no further tile, and the
// map is drawn with the other layer's tiles. A new project on "Open Topo Map"
// from a server that drips every tile is drawn without its tiles within the
// tile limit: the server is given up on at its first tile and the user is
// told once, in the status line, also over the next draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/app/webSession.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace {

TEST(XvfbProgramWebStall, EscapeWhileATileStallsDrawsTheMapWithTheOtherLayers) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebstall");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "opentopomap = " + srv.base + "/colour\nopenstreetmap = " +
                                    srv.base + "/stalltile\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
asked() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
stalled() { grep -c "GET /stalltile/" "$SRVLOG" 2>/dev/null || echo 0; }
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(asked)$(stalled); sleep 1; b=$(asked)$(stalled)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
# The grab FILE shows a served tile at the map's centre (blue 4 z + 2, never white).
tileshown() {
  local c
  shot "$1" || return 1
  c=$(pixel "$1" 785 521)
  set -- $c
  [ "$c" != "255 255 255" ] && [ $((($3 - 2) % 4)) = 0 ]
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
pixel "$D/topo.png" 785 521 > "$D/centre-topo.txt"
step Passive layers, Open Street Map from the stalling server
addmenu
hoveron 330 307 8 2
n=$(drawn)
# The download holds the program's loop until it ends or Escape is held:
# these go without waiting for the program to answer.
command xdotool click 1
waitfor '[ -n "$(downloading)" ] && [ "$(stalled)" -ge 1 ]'
step Escape in the download window while the tile stalls
t0=$SECONDS
command xdotool key Escape
waitfor '[ -z "$(downloading)" ]'
echo $((SECONDS - t0)) > "$D/escape-seconds.txt"
waitfor "[ \$(drawn) -gt $n ] && settled && tileshown '$D/after.png'"
pixel "$D/after.png" 785 521 > "$D/centre-after.txt"
stalled > "$D/stalled.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The download ended with the Escape, well inside the transport's 30 s
  // stall limit, and no tile was asked after it.
  EXPECT_LT(std::atoi(kvtest::readFile(dir + "escape-seconds.txt").c_str()), 15) << r.report;
  EXPECT_LE(std::atoi(kvtest::readFile(dir + "stalled.txt").c_str()), 2) << r.report;
  // The map after Escape shows the Open Topo Map tile it showed before.
  EXPECT_EQ(kvtest::readFile(dir + "centre-after.txt"), kvtest::readFile(dir + "centre-topo.txt"));
}

TEST(XvfbProgramWebStall, ADrippingTileServerIsGivenUpOnAtItsFirstTileAndToldOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebdrip");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  // Every tile is announced as 100 kB and sent a byte a second.
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "opentopomap = " + srv.base +
                                    "/drip/100000\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log'\n" + kvweb::kWebSteps + R"SH(
dripped() { grep -c "GET /drip/" "$SRVLOG" 2>/dev/null || echo 0; }
told() { grep -c "Tile server .* no answer in" "$log" 2>/dev/null || echo 0; }
start
waitfor menuup
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
step "Create a new project" then "Open Topo Map", every tile dripping
hoveron 330 289 8 3
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
n=$(drawn)
t0=$(date +%s%N)
# The first tile holds the program's loop until the tile limit: these go
# without waiting for the program to answer.
command xdotool click 1
waitfor '[ "$(dripped)" -ge 1 ]'
waitfor "[ \$(drawn) -gt $n ]"
echo $((($(date +%s%N) - t0) / 1000000)) > "$D/first-map-ms.txt"
waitfor '[ -z "$(downloading)" ]'
dripped > "$D/dripped-first.txt"
told > "$D/told-first.txt"
shot "$D/first.png"
step Two more draws of the map: zoom in and out with the keys over it
xdotool mousemove --window "$wid" 785 521; settle
zoomkey KP_Add
zoomkey KP_Subtract
dripped > "$D/dripped-after.txt"
told > "$D/told-after.txt"
ocrline 0 0 1280 22 > "$D/status.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Drawn within the tile limit (15 s) and a margin for a loaded machine,
  // where three tiles of a minute each held it for three minutes.
  const int ms = std::atoi(kvtest::readFile(dir + "first-map-ms.txt").c_str());
  EXPECT_GT(ms, 14000) << r.report;
  EXPECT_LT(ms, 30000) << r.report;
  // One tile asked of the server, one notice, in all three draws.
  EXPECT_EQ(kvtest::readFile(dir + "dripped-first.txt"), "1\n") << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "dripped-after.txt"), "1\n") << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "told-first.txt"), "1\n") << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "told-after.txt"), "1\n") << r.report;
  // The status line tells it (read by tesseract, which reads the figures and
  // the last words surely).
  EXPECT_NE(kvtest::readFile(dir + "status.txt").find("5 minutes"), std::string::npos)
      << kvtest::readFile(dir + "status.txt");
}

} // namespace
