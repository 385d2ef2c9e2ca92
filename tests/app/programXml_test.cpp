// The XML formats in the running program, driven by a user's input: a GPX
// file added through Passive layers -> Add files, framed by the layer row's
// zoom and saved from the project panel as a calibrated picture; the project
// panel's "View as an overlay in Google Earth" greyed without a KMZ program
// and, with a fake one registered on the desktop, starting it with the KMZ
// file as its one argument from a temporary folder whose name holds blanks,
// a quote and $(...). The program binds everything itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const xmlSessionHelpers = R"SH(
# A user in Great Britain: the UK features (the Passive layers section's
# library row among them) are on whatever the machine's language; only the
# address category is British.
export LC_ADDRESS=en_GB.UTF-8
# The image extent dialog; OK at its bottom right. Until the dialog is up a
# click there would land on the map.
imageok() {
  local f; f=$(win '^Define extent of image'); geom "$f"
  clickin "$f" $((WIDTH-17)) $((HEIGHT-14))
  waitfor "! xdotool search --onlyvisible --name '^Define extent of image' >/dev/null"
}
)SH";

// The box of a picture from its world file: left, bottom, right, top.
bool xmlWorldBox(const std::string& worldFile, int w, int h, double box[4]) {
  std::istringstream in(kvtest::readFile(worldFile));
  double a, d, b, e, c, f;
  if (!(in >> a >> d >> b >> e >> c >> f)) return false;
  box[0] = c - a / 2;
  box[3] = f - e / 2;
  box[2] = box[0] + w * a;
  box[1] = box[3] + h * e;
  return true;
}

} // namespace

TEST(XvfbXml, GpxAddedThroughThePassiveLayersIsDrawnWhereItBelongs) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("programxml-gpx");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "walk.gpx", R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<trk><name>walk</name>
<trkseg><trkpt
 lat="51.5007" lon="-0.1246"/><trkpt lat="51.5033" lon="-0.1195"/><trkpt lat="51.5081" lon="-0.0759"/></trkseg>
</trk>
</gpx>
)"));
  // GDAL's extent of the track on the British grid.
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-t_srs", "EPSG:27700", dir + "bng.gpkg",
                             work + "walk.gpx", "tracks"})
                .exitCode,
            0);
  const kvtest::ToolResult so = kvtest::runTool({"ogrinfo", "-so", "-al", dir + "bng.gpkg"});
  double ext[4] = {0, 0, 0, 0};
  const size_t at = so.out.find("Extent: ");
  ASSERT_NE(at, std::string::npos) << so.out;
  ASSERT_EQ(std::sscanf(so.out.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &ext[0], &ext[1],
                        &ext[2], &ext[3]),
            4);
  const std::string steps = std::string(xmlSessionHelpers) + R"SH(
lit() { [ "$(darkin 300 30 980 700)" -gt 20 ]; }
step start
start
waitfor menuup
step add the GPX file as the first layer
addmenu
# "GPS Exchange format (*.gpx)" in the list of file types
entry 330 271
f=$(win '^Choose file or files of type "gpx"'); geom "$f"
pickfile "$f" 300 89
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
waitfor lit
step pan away and zoom to the layer
click 20 743
waitfor 'grep -q "settool pan" "$log"'
# Recentred on the map's top right corner, the track goes to the bottom
# left, clear of where the row's menu opens: the menu is judged by its ink
# there, and a click where it should be would otherwise pan the map.
click 1250 60
zoomtolayer() {
  xdotool mousemove --window "$wid" 200 300; settle; rowmenu
  [ "$(rootdark 285 140 200 120)" -gt 60 ] || return 1
  draws=$(grep -c "layers end" "$log" || true)
  entry 330 218
}
waitfor zoomtolayer
waitfor '[ $(grep -c "layers end" "$log") -gt $draws ] && lit'
step save the map as a calibrated jpg
savemenu
entry 330 149
imageok
waitfor "xdotool search --onlyvisible --name '^Select or name new' >/dev/null"
name '^Select or name new' map
waitfor '[ -s "$D/work/map.jpg" ] && [ -s "$D/work/map.jgw" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", work + "map.jpg"});
  int w = 0, h = 0;
  const size_t sz = info.out.find("Size is ");
  ASSERT_NE(sz, std::string::npos) << info.out;
  ASSERT_EQ(std::sscanf(info.out.c_str() + sz, "Size is %d, %d", &w, &h), 2);
  double box[4];
  ASSERT_TRUE(xmlWorldBox(work + "map.jgw", w, h, box));
  SCOPED_TRACE(std::to_string(box[0]) + " " + std::to_string(box[1]) + " " +
               std::to_string(box[2]) + " " + std::to_string(box[3]));
  EXPECT_LE(box[0], ext[0]);
  EXPECT_LE(box[1], ext[1]);
  EXPECT_GE(box[2], ext[2]);
  EXPECT_GE(box[3], ext[3]);
  EXPECT_NEAR((box[0] + box[2]) / 2, (ext[0] + ext[2]) / 2, 0.01);
  EXPECT_NEAR((box[1] + box[3]) / 2, (ext[1] + ext[3]) / 2, 0.01);
}

TEST(XvfbXml, GoogleEarthOverlayStartsTheDesktopsKmzProgram) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("xdg-mime");
  KV_NEED_TOOL("unzip");
  const std::string dir = kvtest::freshDir("programxml-google");
  const std::string steps = std::string(xmlSessionHelpers) + R"SH(
step without a KMZ program the entry is greyed
start
waitfor menuup
savemenu
steadygrab "$D/savemenu.png" 140x125+295+140
rootdark 295 142 140 14 > "$D/jpg-ink.txt"
rootdark 295 250 140 14 > "$D/google-ink.txt"
quit
step register a fake KMZ program
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > "%s/args.part" && mv "%s/args.part" "%s/args.txt"\n' \
  "$D" "$D" "$D" > "$D/fake-earth.sh"
chmod +x "$D/fake-earth.sh"
printf '[Desktop Entry]\nType=Application\nName=Fake Google Earth\nExec=%s %%f\n' "$D/fake-earth.sh" \
  > "$XDG_DATA_HOME/applications/fakegoogle.desktop"
printf '[Default Applications]\napplication/vnd.google-earth.kmz=fakegoogle.desktop\n' \
  > "$XDG_CONFIG_HOME/mimeapps.list"
step a temporary folder of an awkward name
export TMPDIR="$D/tmp with blanks \"q\" \$(touch $D/pwned)"
mkdir -p "$TMPDIR"
start
waitfor menuup
step save the project under a name with an ampersand
saveproject 'A & B'
step view as an overlay
savemenu
entry 330 257
imageok
waitfor '[ -s "$D/args.txt" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The greyed entry's text has far less ink than an enabled one's.
  const long jpgInk = std::atol(kvtest::readFile(dir + "jpg-ink.txt").c_str());
  const long googleInk = std::atol(kvtest::readFile(dir + "google-ink.txt").c_str());
  EXPECT_GT(jpgInk, 3 * googleInk) << jpgInk << " " << googleInk;
  // Exactly one argument: the KMZ in the awkward temporary folder.
  const std::string args = kvtest::readFile(dir + "args.txt");
  const std::string tmp = dir + "tmp with blanks \"q\" $(touch " + dir + "pwned)";
  ASSERT_TRUE(args.rfind(tmp + "/", 0) == 0) << args;
  ASSERT_TRUE(args.ends_with("/Korvane View.kmz\n")) << args;
  EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << args;
  EXPECT_FALSE(fs::exists(dir + "pwned")) << "a part of the path ran as a command";
  const std::string kmz = args.substr(0, args.size() - 1);
  const kvtest::ToolResult list = kvtest::runTool({"unzip", "-Z1", kmz});
  EXPECT_EQ(list.out, "Korvane View.kml\nKorvane View_Google.jpg\n") << list.err;
  const std::string kml = kvtest::runTool({"unzip", "-p", kmz, "Korvane View.kml"}).out;
  EXPECT_NE(kml.find("<name>A &amp; B.geo</name>"), std::string::npos) << kml;
  if (kvtest::haveTool("xmllint")) {
    kvtest::writeFile(dir + "overlay.kml", kml);
    EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", dir + "overlay.kml"}).exitCode, 0);
  }
  // The box lies around the new project's view centre (100000, 100000) on
  // the British grid, as PROJ places it.
  auto num = [&](const char* tag) {
    const size_t b = kml.find(std::string("<") + tag + ">");
    return b == std::string::npos ? 0.0 : std::stod(kml.substr(b + std::strlen(tag) + 2));
  };
  const double n = num("north"), s = num("south"), e = num("east"), w = num("west");
  EXPECT_GT(n, s);
  EXPECT_GT(e, w);
  if (kvtest::haveTool("cs2cs")) {
    char in[128];
    std::snprintf(in, sizeof in, "%.12f %.12f\n", (n + s) / 2, (e + w) / 2);
    auto c = kvtest::runTool({"cs2cs", "-f", "%.3f", "EPSG:4326", "EPSG:27700"}, in);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(c.out.c_str(), "%lf %lf", &x, &y), 2) << c.out;
    EXPECT_NEAR(x, 100000, 5);
    EXPECT_NEAR(y, 100000, 5);
  }
}
