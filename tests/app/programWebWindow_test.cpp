// Web layers in the program that scripts/run starts, driven by a user's
// input against the test's own loopback HTTPS server named by the deployment
// file: a project started on Open Street Map gets a WMS layer through Passive
// layers -> Add files -> "Web Map Service (*.wms)" and the file dialog; the
// server's map (GDAL's warp of a GeoTIFF) is drawn where GDAL places it, with
// the tiles showing through its near-white squares; the layer's Visibility
// page shows the server's scale range; the project saved and
// opened again shows the same map with no tile asked again. Escape in the
// download window leaves the rest of the tiles blank, and the next draw of
// the view fills them in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/app/webSession.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

// The raw RGB pixels of a picture as ImageMagick reads it.
std::string webWindowRgb(const std::string& file) {
  return kvtest::runTool({"convert", file, "-depth", "8", "rgb:-"}).out;
}

TEST(XvfbProgramWebWindow, AWmsFileAddedOverOpenStreetMapDrawsWhereGdalPlacesItAndReopens) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdallocationinfo");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebwindow");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nca file = " + srv.cert + "\n"));
  // The served map: 300 x 300 pixels of 20 m from (247000, 253000), squares
  // of 200 m in colours naming them, every seventh near white.
  std::string ppm = "P6\n300 300\n255\n";
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const int cell = (y / 10) * 30 + x / 10;
      const bool white = cell % 7 == 3;
      ppm += char(white ? 245 : 20 + (cell * 3) % 200);
      ppm += char(white ? 250 : 30 + (cell * 7) % 190);
      ppm += char(white ? 241 : 60 + (cell * 13) % 160);
    }
  ASSERT_TRUE(kvtest::writeFile(dir + "map.ppm", ppm));
  auto t = kvtest::runTool({"gdal_translate", "-q", "-a_srs", "EPSG:27700", "-a_ullr", "247000",
                            "253000", "253000", "247000", dir + "map.ppm", srv.root + "wmsw.tif"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  ASSERT_TRUE(srv.serve("wmsw.xml", kvweb::oneLayerCaps(srv.base + "/wmsw?")));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/roads.wms",
                                "[wms]\nurl=" + srv.base + "/wmsw?\nlayer=Roads\n"));
  // The served colour of the square 264 m east and south of the view's
  // centre (its pixel (885, 621)), which the session waits for: the map's
  // loop may be held by a slow answer while earlier draws' grabs stay alike.
  const int wmsCell = 16 * 30 + 16;
  const std::string wmsPixel = std::to_string(20 + (wmsCell * 3) % 200) + " " +
                               std::to_string(30 + (wmsCell * 7) % 190) + " " +
                               std::to_string(60 + (wmsCell * 13) % 160);
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log' SRVROOT='" + srv.root +
                                         "' WMSPX='" + wmsPixel + "'\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
wmsshown() { shot "$D/m.png" && [ "$(pixel "$D/m.png" 885 621)" = "$WMSPX" ]; }
rootlight() {
  "$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 90% -format "%[fx:round(mean*w*h)]" info:
}
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
tiles() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
settled() {
  local a b
  [ -z "$(xdotool search --onlyvisible --name "^download$" 2>/dev/null)" ] || return 1
  a=$(tiles); sleep 1; b=$(tiles)
  [ "$a" = "$b" ] && [ -z "$(xdotool search --onlyvisible --name "^download$" 2>/dev/null)" ]
}
step start a project on Open Street Map
start
waitfor menuup
waitfor '[ "$(rootdark 290 266 150 10)" -gt 20 ]'
xdotool mousemove --window "$wid" 322 268; settle
xdotool mousemove --window "$wid" 330 271; settle
xdotool click 1
waitfor 'grep -q "GET /colour/" "$SRVLOG" 2>/dev/null'
waitfor settled
step add the WMS file through Passive layers
n=$(drawn)
click 100 415
waitfor '[ "$(rootdark 160 84 110 12)" -gt 10 ]'
# The row's menu: its "Web Map Service (*.wms)" entry, dark text on the
# menu's near-white ground.
wmsentry() {
  [ "$(rootdark 290 282 150 12)" -gt 10 ] && [ "$(rootlight 290 276 150 24)" -gt 2500 ]
}
waitfor 'wmsentry || { click 250 90; sleep 1.5; false; }'
xdotool mousemove --window "$wid" 320 282; click 330 288
waitfor "xdotool search --onlyvisible --name '^Choose file' >/dev/null"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
waitfor 'grep -q "REQUEST=GetMap" "$SRVLOG"'
waitfor "[ \$(drawn) -gt $n ]"
waitfor settled
waitfor wmsshown
mapshot "$D/map1.png"
tiles > "$D/asked1.txt"
step the Visibility page of the layer
click 150 146
waitfor '[ "$(rootdark 300 140 100 12)" -gt 10 ]'
mapshot "$D/vis.png"
step save the project
sideclick 100 42
hovermenu 250 94 300 106 120 14
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' web
waitfor '[ -f "$D/work/web.geo" ]'
quit
step open it again
start
waitfor menuup
openproject 1
openeddrawn
waitfor 'grep -c "REQUEST=GetMap" "$SRVLOG" | grep -qv "^1$"'
waitfor settled
waitfor wmsshown
mapshot "$D/map2.png"
tiles > "$D/asked2.txt"
quit
)SH");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programWebWindow/";
  fs::create_directories(keep);
  for (const char* f : {"map1.png", "map2.png", "vis.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // The layer asked the project's grid.
  EXPECT_NE(
      srv.requestLog().find("REQUEST=GetMap&LAYERS=roads&STYLES=&SRS=EPSG:27700&CRS=EPSG:27700"),
      std::string::npos)
      << srv.requestLog();
  // The view: (250000, 250000) at 1:10,000 at 96 dpi, its centre at (785,
  // 521) of the window. Each square within 300 pixels of it is sampled at
  // its middle, where GDAL finds its colour in the GeoTIFF; near-white
  // squares show the tiles beneath (blue 4 z + 2, never white).
  const double mp = 10000 / (96 / 25.4 * 1000);
  struct Sample {
    int x, y;
  };
  std::vector<Sample> samples;
  std::string points;
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 30; ++i) {
      const double gx = 247100 + 200 * i, gy = 252900 - 200 * j;
      const int sx = int(std::lround(785 + (gx - 250000) / mp));
      const int sy = int(std::lround(521 - (gy - 250000) / mp));
      if (std::abs(sx - 785) > 300 || std::abs(sy - 521) > 300) continue;
      samples.push_back({sx, sy});
      points += std::to_string(gx) + " " + std::to_string(gy) + "\n";
    }
  ASSERT_GT(samples.size(), 20u);
  t = kvtest::runTool({"gdallocationinfo", "-geoloc", "-valonly", srv.root + "wmsw.tif"}, points);
  ASSERT_EQ(t.exitCode, 0) << t.err;
  std::istringstream values(t.out);
  const std::string map1 = webWindowRgb(dir + "map1.png"), map2 = webWindowRgb(dir + "map2.png");
  int w = 0, h = 0;
  {
    const auto size = kvtest::runTool({"identify", "-format", "%w %h", dir + "map1.png"});
    ASSERT_EQ(std::sscanf(size.out.c_str(), "%d %d", &w, &h), 2) << size.err;
  }
  ASSERT_EQ(map1.size(), size_t(w) * h * 3);
  int painted = 0, same = 0, white = 0, beneath = 0;
  for (const Sample& p : samples) {
    int v[3] = {0, 0, 0};
    ASSERT_TRUE(values >> v[0] >> v[1] >> v[2]) << t.out;
    const auto* q =
        reinterpret_cast<const unsigned char*>(map1.data() + (size_t(p.y) * w + p.x) * 3);
    if (v[0] >= 240 && v[1] >= 240 && v[2] >= 240) {
      ++white;
      beneath += (q[2] - 2) % 4 == 0 && !(q[0] == 255 && q[1] == 255 && q[2] == 255);
    } else {
      ++painted;
      same += q[0] == v[0] && q[1] == v[1] && q[2] == v[2];
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_EQ(same, painted);
  EXPECT_EQ(beneath, white);
  // Pixel by pixel: the map area, 990 x 999 pixels from (290, 22), against
  // the GeoTIFF warped as the server warps it to that grid. Every pixel
  // GDAL paints below 240 in some channel is GDAL's; the near-white ones
  // show the tiles beneath.
  constexpr int areaW = 990, areaH = 999, areaX = 290, areaY = 22;
  ASSERT_GE(w, areaX + areaW);
  ASSERT_GE(h, areaY + areaH);
  const auto coord = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", v);
    return std::string(b);
  };
  const double left = 250000 - areaW / 2.0 * mp, top = 250000 + areaH / 2.0 * mp;
  t = kvtest::runTool({"gdalwarp",
                       "-q",
                       "-overwrite",
                       "-r",
                       "near",
                       "-t_srs",
                       "EPSG:27700",
                       "-te",
                       coord(left),
                       coord(top - areaH * mp),
                       coord(left + areaW * mp),
                       coord(top),
                       "-ts",
                       std::to_string(areaW),
                       std::to_string(areaH),
                       "-of",
                       "PNG",
                       "-co",
                       "WORLDFILE=NO",
                       srv.root + "wmsw.tif",
                       dir + "gdal-area.png"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  const std::string ref = webWindowRgb(dir + "gdal-area.png");
  ASSERT_EQ(ref.size(), size_t(areaW) * areaH * 3);
  long paintedPx = 0, samePx = 0, whitePx = 0, beneathPx = 0;
  for (int y = 0; y < areaH; ++y)
    for (int x = 0; x < areaW; ++x) {
      const auto* g =
          reinterpret_cast<const unsigned char*>(ref.data() + (size_t(y) * areaW + x) * 3);
      const auto* q = reinterpret_cast<const unsigned char*>(
          map1.data() + (size_t(y + areaY) * w + x + areaX) * 3);
      if (g[0] >= 240 && g[1] >= 240 && g[2] >= 240) {
        ++whitePx;
        beneathPx += (q[2] - 2) % 4 == 0 && !(q[0] == 255 && q[1] == 255 && q[2] == 255);
      } else {
        ++paintedPx;
        samePx += q[0] == g[0] && q[1] == g[1] && q[2] == g[2];
      }
    }
  ASSERT_GT(whitePx, 0);
  EXPECT_GE(double(samePx) / double(paintedPx), 0.99) << samePx << " of " << paintedPx;
  EXPECT_GE(double(beneathPx) / double(whitePx), 0.99) << beneathPx << " of " << whitePx;
  // The Visibility page shows the server's range (read by tesseract), and
  // the saved layer keeps it.
  if (kvtest::haveTool("tesseract")) {
    const auto ocr = [&](const char* crop) {
      return kvtest::runTool(
                 {"sh", "-c",
                  "convert '" + dir + "vis.png' -crop " + crop +
                      " +repage -bordercolor white -border 8 -resize 400% -colorspace Gray png:- | "
                      "tesseract stdin "
                      "stdout --psm 7 -c tessedit_char_whitelist=0123456789 "
                      "2>/dev/null"})
          .out;
    };
    EXPECT_NE(ocr("68x14+614+196").find("1000"), std::string::npos);
    EXPECT_NE(ocr("68x14+614+219").find("50000"), std::string::npos);
  }
  const std::string geo = kvtest::readFile(dir + "work/web.geo");
  EXPECT_NE(geo.find("drop in=1000"), std::string::npos) << geo;
  EXPECT_NE(geo.find("drop out=50000"), std::string::npos) << geo;
  // Reopened: the same map area, and no tile asked again.
  ASSERT_EQ(map2.size(), map1.size());
  long differ = 0;
  for (int y = 40; y < h; ++y)
    for (int x = 290; x < w; ++x)
      differ += map1.compare((size_t(y) * w + x) * 3, 3, map2, (size_t(y) * w + x) * 3, 3) != 0;
  EXPECT_LT(differ, 100) << "of the map area's pixels differ after reopening";
  EXPECT_EQ(std::atoi(kvtest::readFile(dir + "asked2.txt").c_str()),
            std::atoi(kvtest::readFile(dir + "asked1.txt").c_str()));
}

// The click that starts the project draws the map once: a second draw (the
// page laid out again for the credit notice once drew the map anew) would
// fetch the rest of the tiles after Escape.
TEST(XvfbProgramWebWindow, EscapeInTheDownloadWindowLeavesTheRestBlankUntilTheNextDraw) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebescape");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  // The server answers two tiles, then holds the rest until the session
  // releases them after Escape, so the window is up when Escape comes.
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "openstreetmap = " + srv.base +
                                    "/slowcolour\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log' SRVROOT='" + srv.root + "'\n" + R"SH(
tiles() { grep -c "GET /slowcolour/" "$SRVLOG" 2>/dev/null || echo 0; }
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
# Pure white pixels of the map area (no tile has them).
blank() {
  convert "$1" -crop 970x960+300+40 +repage -fill black +opaque white -fill white -opaque white \
    -colorspace Gray -format "%[fx:round(mean*w*h)]" info:
}
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(tiles); sleep 1; b=$(tiles)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
zoomkey() {
  local draws t end
  draws=$(drawn)
  for t in 1 2 3; do
    key "$1"
    end=$((SECONDS+60))
    until [ "$(drawn)" -gt "$draws" ] || [ $SECONDS -ge $end ]; do sleep 0.2; done
    [ "$(drawn)" -gt "$draws" ] && return 0
  done
  return 1
}
step start a project on Open Street Map
start
waitfor menuup
# The start-up's last step sets the palette's tool a moment after the first
# draw, and draws again. A click before it would have that draw come after
# the Escape and fetch the rest.
started() {
  grep -q "trigger event TmapToolPick" "$log" &&
    [ "$(grep -c "TdelayedEvent trigger event" "$log")" -le "$(grep -c "TdelayedEvent event over" "$log")" ]
}
waitfor started
waitfor '[ "$(rootdark 290 266 150 10)" -gt 20 ]'
n=$(drawn)
xdotool mousemove --window "$wid" 322 268; settle
xdotool mousemove --window "$wid" 330 271; settle
# The download holds the program's loop until it ends or Escape is held:
# these two go without waiting for the program to answer.
command xdotool click 1
step Escape in the download window
waitfor '[ -n "$(downloading)" ] && [ "$(tiles)" -ge 2 ]'
command xdotool key Escape
waitfor '[ -z "$(downloading)" ]'
touch "$SRVROOT/release-slow"
waitfor "[ \$(drawn) -gt $n ]"
waitfor settled
shot "$D/cut.png"
tiles > "$D/asked1.txt"
echo $((n + 1)) > "$D/drawsWanted.txt"
drawn > "$D/drawsMade.txt"
grep "TwebTilesDb.needed" "$log" | head -1 > "$D/needed.txt"
# What drew the map, for the report when a second draw came unasked.
grep -E "needed|layers end|settool|doNavigate|trigger event|domenuClick|layer panel update start" "$log" > "$D/draws.txt"
step the next draw fills the rest
xdotool mousemove --window "$wid" 785 521
zoomkey KP_Add
waitfor settled
zoomkey KP_Subtract
waitfor settled
shot "$D/full.png"
blank "$D/cut.png" > "$D/blank1.txt"
blank "$D/full.png" > "$D/blank2.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The first draw needed some 20 tiles; Escape stopped it with some asked
  // and a blank part of the map left.
  int needed = 0;
  const std::string line = kvtest::readFile(dir + "needed.txt");
  ASSERT_EQ(std::sscanf(line.c_str() + line.find("needed ") + 7, "%d", &needed), 1) << line;
  const int asked = std::atoi(kvtest::readFile(dir + "asked1.txt").c_str());
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, needed) << kvtest::readFile(dir + "draws.txt");
  EXPECT_EQ(kvtest::readFile(dir + "drawsMade.txt"), kvtest::readFile(dir + "drawsWanted.txt"))
      << kvtest::readFile(dir + "draws.txt");
  EXPECT_GT(std::atol(kvtest::readFile(dir + "blank1.txt").c_str()), 10000);
  EXPECT_EQ(std::atol(kvtest::readFile(dir + "blank2.txt").c_str()), 0);
}

} // namespace
