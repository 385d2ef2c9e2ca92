// Web layers over other layers in the program that scripts/run starts,
// against the test's own loopback HTTPS server named by the deployment file.
// A project on "Open Topo Map" whose tiles are partly transparent
// (half-covered magenta and clear black, as gdal2tiles leaves an edge) lets
// the map's white ground show, and Open Street Map added beneath it through
// Passive layers (tiles of one colour each) shows through the clear halves
// and under the half-covered ones: no pixel turns black. A WMS
// layer whose server fails is told once in the status line, naming the layer,
// while each draw asks it again; a GetMap that stalls shows the download
// window, and Escape ends it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/app/program_session.h"
#include "tests/app/webSession.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

// The raw RGB pixels of a picture as ImageMagick reads it.
std::string overlayRgb(const std::string& file) {
  return kvtest::runTool({"convert", file, "-depth", "8", "rgb:-"}).out;
}

TEST(XvfbProgramWebOverlay, TransparentTilePixelsShowTheTilesBeneath) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programweboverlay");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "opentopomap = " + srv.base + "/alphatile\nopenstreetmap = " +
                                    srv.base + "/colour\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log'\n" + kvweb::kWebSteps + R"SH(
asked() { grep -c "GET /colour/\|GET /alphatile/" "$SRVLOG" 2>/dev/null || echo 0; }
colours() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(asked); sleep 1; b=$(asked)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
start
waitfor menuup
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
step "Create a new project" then "Open Topo Map", its tiles partly transparent
hoveron 330 289 8 3
waitfor '[ "$(darkin 290 284 80 10)" -gt 20 ]'
n=$(drawn)
command xdotool click 1
waitfor '[ "$(asked)" -gt 0 ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
mapshot "$D/alone.png"
step Passive layers, Open Street Map beneath it, tiles of one colour each
addmenu
hoveron 330 307 8 2
n=$(drawn)
command xdotool click 1
waitfor '[ "$(colours)" -gt 0 ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
mapshot "$D/over.png"
grep -E "layer draw|needed|layers end|failed" "$log" > "$D/draws.txt"
quit
)SH");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programWebOverlay/";
  fs::create_directories(keep);
  for (const char* f : {"alone.png", "over.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string draws = kvtest::readFile(dir + "draws.txt");
  ASSERT_LT(draws.find("layer draw \"Open Street Map\""),
            draws.rfind("layer draw \"Open Topo Map\""))
      << "Open Street Map is drawn beneath\n"
      << draws;
  // The map's middle, clear of the side bar, the palette and the credits.
  // Alone, the clear halves show the map's white ground and the others
  // magenta at half cover over it; over Open Street Map, the clear halves
  // show its tile (blue 4 z + 2, the same for every tile of the view) and
  // the others magenta at half cover over that tile. No pixel is black.
  const std::string a = overlayRgb(dir + "alone.png"), b = overlayRgb(dir + "over.png");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size() % (1280 * 3), 0u);
  ASSERT_GT(a.size(), size_t(1280 * 760 * 3));
  const auto over = [](int under, int top) { return (top * 128 + under * 127 + 127) / 255; };
  const auto near = [](int v, int want) { return std::abs(v - want) <= 2; };
  int white = 0, pink = 0, tile = 0, tinted = 0, black = 0, other = 0;
  std::map<int, int> blues; // the blue of the clear halves over the tiles
  for (int y = 321; y < 721; ++y)
    for (int x = 585; x < 985; ++x) {
      const size_t i = (size_t(y) * 1280 + x) * 3;
      const auto at = [&](const std::string& s, int k) { return int((unsigned char)s[i + k]); };
      const int ar = at(a, 0), ag = at(a, 1), ab = at(a, 2);
      const int br = at(b, 0), bg = at(b, 1), bb = at(b, 2);
      black += (ar < 30 && ag < 30 && ab < 30) || (br < 30 && bg < 30 && bb < 30);
      if (ar == 255 && ag == 255 && ab == 255) {
        ++white;
        ++blues[bb];
        ++tile;
      } else if (near(ar, over(255, 255)) && near(ag, over(255, 0)) && near(ab, over(255, 255))) {
        ++pink;
        tinted += br >= 126 && bg <= 128 && bb >= 126;
      } else {
        ++other;
      }
    }
  EXPECT_EQ(black, 0);
  EXPECT_GT(white, 400 * 400 / 5) << "the clear halves show the white ground";
  EXPECT_GT(pink, 400 * 400 / 5) << "the half-covered halves lie over it";
  EXPECT_LT(other, 400 * 8) << "only the seams between the halves differ";
  // Over the tiles: the clear halves show one blue, 4 z + 2; the others the
  // tiles under half-covered magenta.
  int blue = 0, most = 0;
  for (const auto& [v, n] : blues)
    if (n > most) blue = v, most = n;
  EXPECT_EQ(blue % 4, 2);
  EXPECT_GT(most, tile * 9 / 10);
  EXPECT_GT(tinted, pink * 9 / 10);
  int exact = 0;
  for (int y = 321; y < 721; ++y)
    for (int x = 585; x < 985; ++x) {
      const size_t i = (size_t(y) * 1280 + x) * 3;
      const auto at = [&](const std::string& s, int k) { return int((unsigned char)s[i + k]); };
      if (at(a, 1) == 255) continue; // a clear half
      exact += near(at(b, 2), over(blue, 255));
    }
  EXPECT_GT(exact, pink * 9 / 10) << "magenta at half cover over the tile's blue " << blue;
}

TEST(XvfbProgramWebOverlay, AFailingWmsIsToldOnceNamingItsLayerAndAStalledOneShowsTheWindow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebwmsfail");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nca file = " + srv.cert + "\n"));
  ASSERT_TRUE(srv.serve("wmsq.xml", kvweb::oneLayerCaps(srv.base + "/wmsq?")));
  // Every map is refused with a 500.
  ASSERT_TRUE(srv.serve("wmsq.failafter", "0"));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/roads.wms",
                                "[wms]\nurl=" + srv.base + "/wmsq?\nlayer=Roads\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log' SRVROOT='" + srv.root +
                                         "'\n" + kvweb::kWebSteps + R"SH(
export LC_ADDRESS=en_GB.UTF-8
tiles() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
maps() { grep -c "REQUEST=GetMap" "$SRVLOG" 2>/dev/null || echo 0; }
told() { grep -c 'Map server .*, layer "Roads", failed: status 500' "$log" 2>/dev/null || echo 0; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(tiles)$(maps); sleep 1; b=$(tiles)$(maps)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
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
rootlight() {
  "$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 90% -format "%[fx:round(mean*w*h)]" info:
}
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
waitfor '[ "$(maps)" -ge 1 ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
xdotool mousemove --window "$wid" 785 521; settle
ocrline 0 0 1280 22 > "$D/status.txt"
step two more draws: zoom in and out with the keys over the map
zoomkey KP_Add
waitfor settled
zoomkey KP_Subtract
waitfor settled
maps > "$D/maps.txt"
told > "$D/told.txt"
step the server stalls its maps: the download window shows, Escape ends it
rm -f "$SRVROOT/wmsq.failafter"
echo 0 > "$SRVROOT/wmsq.holdafter"
n=$(drawn)
command xdotool key KP_Add
waitfor '[ -n "$(downloading)" ]'
t0=$SECONDS
command xdotool key Escape
waitfor '[ -z "$(downloading)" ]'
echo $((SECONDS - t0)) > "$D/escape-seconds.txt"
waitfor "[ \$(drawn) -gt $n ]"
touch "$SRVROOT/wmsq.release"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Each of the three draws asked the map again; the failure was told once.
  EXPECT_GE(std::atoi(kvtest::readFile(dir + "maps.txt").c_str()), 3) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "told.txt"), "1\n") << r.report;
  EXPECT_NE(kvtest::readFile(dir + "status.txt").find("Roads"), std::string::npos)
      << kvtest::readFile(dir + "status.txt");
  EXPECT_LT(std::atoi(kvtest::readFile(dir + "escape-seconds.txt").c_str()), 10) << r.report;
}

// The RGB triple of pixel (x, y) of a 1280-wide grab's raw pixels.
struct OverlayPx {
  int r, g, b;
};
OverlayPx overlayAt(const std::string& rgb, int x, int y) {
  const size_t i = (size_t(y) * 1280 + x) * 3;
  return {(unsigned char)rgb[i], (unsigned char)rgb[i + 1], (unsigned char)rgb[i + 2]};
}

// Over the tiles grabbed in `under`, each pixel of the map's middle in `over`
// is either the tile's own (a clear stripe of the WMS map) or magenta at
// half cover over it. Counts of each, of black pixels and of the rest.
struct OverlayCounts {
  int clear = 0, tinted = 0, black = 0, other = 0;
};
OverlayCounts overlayStripes(const std::string& under, const std::string& over) {
  OverlayCounts c;
  const auto mix = [](int low, int top) { return (top * 128 + low * 127 + 127) / 255; };
  const auto near = [](int v, int want) { return std::abs(v - want) <= 2; };
  for (int y = 321; y < 721; ++y)
    for (int x = 585; x < 985; ++x) {
      const OverlayPx u = overlayAt(under, x, y), o = overlayAt(over, x, y);
      c.black += o.r < 30 && o.g < 30 && o.b < 30;
      if (o.r == u.r && o.g == u.g && o.b == u.b)
        ++c.clear;
      else if (near(o.r, mix(u.r, 255)) && near(o.g, mix(u.g, 0)) && near(o.b, mix(u.b, 255)))
        ++c.tinted;
      else
        ++c.other;
    }
  return c;
}

// A WMS layer whose PNG map is half transparent, added through Passive
// layers over Open Street Map: the clear stripes show the tiles, the
// half-covered ones tint them, and the GetMap asked for a transparent
// background. Then every kind of failing map is told once naming the layer,
// asked again at each draw, and the next draw after the server mends draws
// the map; the project saved and opened again draws it the same way.
TEST(XvfbProgramWebOverlay, ATransparentWmsMapShowsTheTilesAndEachFailureIsToldOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("tesseract");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebwmsalpha");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nca file = " + srv.cert + "\n"));
  ASSERT_TRUE(srv.serve("wmsa.xml", kvweb::oneLayerCaps(srv.base + "/wmsa?")));
  ASSERT_TRUE(srv.serve("wmsa.alpha", ""));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/roads.wms",
                                "[wms]\nurl=" + srv.base + "/wmsa?\nlayer=Roads\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log' SRVROOT='" + srv.root +
                                         "'\n" + kvweb::kWebSteps + R"SH(
export LC_ADDRESS=en_GB.UTF-8
tiles() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
maps() { grep -c "REQUEST=GetMap" "$SRVLOG" 2>/dev/null || echo 0; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(tiles)$(maps); sleep 1; b=$(tiles)$(maps)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
rootlight() {
  "$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 90% -format "%[fx:round(mean*w*h)]" info:
}
wmsentry() {
  [ "$(rootdark 290 282 150 12)" -gt 10 ] && [ "$(rootlight 290 276 150 24)" -gt 2500 ]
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
mapshot "$D/under.png"
step add the WMS file through Passive layers
n=$(drawn)
click 100 415
waitfor '[ "$(rootdark 160 84 110 12)" -gt 10 ]'
waitfor 'wmsentry || { click 250 90; sleep 1.5; false; }'
xdotool mousemove --window "$wid" 320 282; click 330 288
waitfor "xdotool search --onlyvisible --name '^Choose file' >/dev/null"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
waitfor '[ "$(maps)" -ge 1 ]'
waitfor "[ \$(drawn) -gt $n ] && settled"
mapshot "$D/alpha.png"
step each kind of failing map, two draws each
for kind in 404 500 html exception cut; do
  echo "$kind" > "$SRVROOT/wmsa.mapfail"
  m=$(maps)
  zoomkey KP_Add
  waitfor settled
  xdotool mousemove --window "$wid" 785 521; settle
  ocrline 0 0 1280 22 > "$D/status-$kind.txt"
  zoomkey KP_Subtract
  waitfor settled
  echo $(( $(maps) - m )) > "$D/asked-$kind.txt"
done
step the server mends: the next draw shows the map
rm -f "$SRVROOT/wmsa.mapfail"
m=$(maps)
zoomkey KP_Add
waitfor settled
echo $(( $(maps) - m )) > "$D/asked-mended.txt"
zoomkey KP_Subtract
waitfor settled
mapshot "$D/mended.png"
grep "Map server " "$log" > "$D/told.txt" || true
step save the project
sideclick 100 42
hovermenu 250 94 300 106 120 14
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' alpha
waitfor '[ -f "$D/work/alpha.geo" ]'
quit
step open it again
m=$(maps)
start
waitfor menuup
openproject 1
openeddrawn
waitfor "[ \$(maps) -gt $m ]"
waitfor settled
mapshot "$D/reopened.png"
quit
step the service stalls its capabilities at the next opening: the download window shows, Escape ends it
touch "$SRVROOT/wmsa.capshold"
start
waitfor menuup
openproject 1
waitfor '[ -n "$(downloading)" ]'
t0=$SECONDS
command xdotool key Escape
waitfor '[ -z "$(downloading)" ]'
echo $((SECONDS - t0)) > "$D/caps-escape-seconds.txt"
openeddrawn
waitfor settled
{ grep -c "its capabilities" "$log" || true; } > "$D/told-stall.txt"
touch "$SRVROOT/wmsa.release"
quit
step the service refuses its capabilities: told once naming the layer
rm -f "$SRVROOT/wmsa.capshold" "$SRVROOT/wmsa.release"
echo 503 > "$SRVROOT/wmsa.capsfail"
start
waitfor menuup
openproject 1
openeddrawn
waitfor settled
zoomkey KP_Add
waitfor settled
xdotool mousemove --window "$wid" 785 521; settle
ocrline 0 0 1280 22 > "$D/status-caps.txt"
grep "Map server " "$log" > "$D/told-caps.txt" || true
quit
)SH");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programWebWmsAlpha/";
  fs::create_directories(keep);
  for (const char* f : {"under.png", "alpha.png", "mended.png", "reopened.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // Every map asked for a transparent background in PNG.
  const std::string log = srv.requestLog();
  int asked = 0, transparent = 0;
  for (size_t at = log.find("REQUEST=GetMap"); at != std::string::npos;
       at = log.find("REQUEST=GetMap", at + 1)) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    ++asked;
    transparent += line.find("&FORMAT=image/png&TRANSPARENT=TRUE") != std::string::npos;
  }
  EXPECT_GE(asked, 14);
  EXPECT_EQ(transparent, asked) << log;
  // Half the stripes show the tiles, half tint them; none is black.
  const std::string under = overlayRgb(dir + "under.png");
  ASSERT_GT(under.size(), size_t(1280 * 760 * 3));
  for (const char* f : {"alpha.png", "mended.png", "reopened.png"}) {
    const std::string over = overlayRgb(dir + f);
    ASSERT_EQ(over.size(), under.size()) << f;
    const OverlayCounts c = overlayStripes(under, over);
    EXPECT_EQ(c.black, 0) << f;
    EXPECT_GT(c.clear, 400 * 400 * 2 / 5) << f;
    EXPECT_GT(c.tinted, 400 * 400 * 2 / 5) << f;
    EXPECT_LT(c.other, 400 * 4) << f;
  }
  // Each failure was told once, naming the layer and why, and every draw
  // asked the map again.
  const std::string told = kvtest::readFile(dir + "told.txt");
  const struct {
    const char* kind;
    const char* says;
  } kinds[] = {
      {"404", "failed: status 404"},
      {"500", "failed: status 500"},
      {"html", "failed: an answer that is no map image (status 200): the WMS answer is no image"},
      {"exception", "failed: an answer that is no map image (status 200): service exception: "
                    "Layer roads is switched off"},
      {"cut", "failed: an answer that is no map image (status 200): the WMS answer does not "
              "decode"},
  };
  for (const auto& k : kinds) {
    const std::string line = std::string("layer \"Roads\", ") + k.says;
    size_t n = 0;
    for (size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1)) ++n;
    EXPECT_EQ(n, 1u) << k.kind << "\n" << told;
    EXPECT_EQ(std::atoi(kvtest::readFile(dir + "asked-" + k.kind + ".txt").c_str()), 2) << k.kind;
    EXPECT_NE(kvtest::readFile(dir + "status-" + k.kind + ".txt").find("Roads"), std::string::npos)
        << k.kind << ": " << kvtest::readFile(dir + "status-" + k.kind + ".txt");
  }
  EXPECT_EQ(told.find("not asked again"), std::string::npos) << told;
  EXPECT_EQ(std::atoi(kvtest::readFile(dir + "asked-mended.txt").c_str()), 1);
  // A service whose capabilities stall is behind the download window, and
  // Escape there is no failure to tell; one that refuses them is told once,
  // through two draws, naming the layer.
  EXPECT_LT(std::atoi(kvtest::readFile(dir + "caps-escape-seconds.txt").c_str()), 10);
  EXPECT_EQ(kvtest::readFile(dir + "told-stall.txt"), "0\n");
  const std::string caps = kvtest::readFile(dir + "told-caps.txt");
  const std::string refused = "layer \"Roads\", failed: its capabilities: status 503";
  EXPECT_NE(caps.find(refused), std::string::npos) << caps;
  EXPECT_EQ(caps.find(refused), caps.rfind(refused)) << caps;
  EXPECT_NE(kvtest::readFile(dir + "status-caps.txt").find("Roads"), std::string::npos)
      << kvtest::readFile(dir + "status-caps.txt");
}

} // namespace
