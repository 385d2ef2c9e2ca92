// The Utilities tab's Web Map Services section in the program that
// scripts/run starts, driven by a user's input against the test's own
// loopback HTTPS WMS named by the deployment file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

const char* const kUtilWebCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="0"><Name>roads</Name><Title>Roads</Title>
<MinScaleDenominator>1000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
<Layer queryable="0"><Name>rivers</Name><Title>Rivers</Title></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

} // namespace

// Utilities -> Web Map Services in the running program: the sections in
// their order with Vector and Web Map Services enabled; row 1's editor fetches the
// capabilities on Enter and on "Refresh layers", never per keystroke, lists
// one row per named layer, keeps the chosen layer over a refresh and saves
// it with "Save as"; row 1 clicked again closes the editor and a third click
// opens a new one; an unreachable server leaves the list empty; row 4's XYZ
// service editor adds a service that "WMTS.ini" holds once it is closed;
// row 5 lists it at once, and its image export saves a georeferenced image
// of its tiles and previews it at 500 x 125.
TEST(XvfbProgramUtilWeb, TheWmsEditorAndTheServiceEditorFromTheUtilitiesTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xmllint");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programutilweb");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "openstreetmap = " + srv.base + "/colour\nca file = " + srv.cert + "\n"));
  std::string caps = kUtilWebCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/wmsu?");
  ASSERT_TRUE(srv.serve("wmsu.xml", caps));
  // The named layers as xmllint lists them.
  const auto names = kvtest::runTool({"xmllint", "--xpath",
                                      "//*[local-name()='Layer']/*[local-name()='Name']/text()",
                                      srv.root + "wmsu.xml"});
  ASSERT_EQ(names.exitCode, 0) << names.err;
  int named = 0;
  for (size_t at = 0; (at = names.out.find_first_not_of("\n ", at)) != std::string::npos;
       at = names.out.find('\n', at))
    ++named;
  ASSERT_EQ(named, 2) << names.out;
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log' WMSURL='" + srv.base + "/wmsu' TILEURL='" +
               srv.base + "/colour/{z}/{x}/{y}.png' NAMED=" + std::to_string(named) + "\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
caps() { grep -c "GET /wmsu?SERVICE=WMS&REQUEST=GetCapabilities" "$SRVLOG" 2>/dev/null || echo 0; }
# Ink (pixels darker than mid grey) in a box of the main window.
ink() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
colour() { p=$("$SHOT" "$wid" | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:); echo $p; }
# The editor's panel colour at a point inside it.
editor() { [ "$(colour 600 108)" = "230 238 249" ]; }
# Rows of the layer list holding text (18 pixels each from its top).
textrows() { local n=0 y; for y in 189 207 225 243; do [ "$(ink 300 $y 300 14)" -gt 8 ] && n=$((n+1)); done; echo $n; }
step start
start
waitfor menuup
step the Utilities tab and its sections
click 458 13
waitfor 'grep -q "Utilities sections: Vector|Bitmaps|Web Map Services|Databases|Latitude and Longitude|3D terrain|Korvane versions 3 & 4" "$log"'
green() { set -- $(colour 200 "$1"); [ "$2" -gt $(($1+40)) ] && [ "$2" -gt $(($3+40)) ]; }
waitfor 'green 94'
for y in 61 77 109 125 141 157; do green $y || { step "section at $y is not green: $(colour 200 $y)"; exit 1; }; done
step Web Map Services opens its five rows
click 100 94
waitfor '[ "$(ink 120 176 160 14)" -gt 20 ]'
step row 1: a new file
click 200 112
waitfor editor
step the address typed: no request until Enter
click 500 129
typetext "$WMSURL"
[ "$(caps)" = 0 ] || { step "fetched while typing: $(caps)"; exit 1; }
key Return
waitfor '[ "$(caps)" = 1 ]'
waitfor '[ "$(textrows)" = "$NAMED" ]'
step the first layer chosen: its description with the range note
click 350 197
waitfor '[ "$(ink 615 189 300 40)" -gt 30 ]'
shot "$D/chosen.png"
step Refresh layers keeps it
click 330 153
waitfor '[ "$(caps)" = 2 ]'
waitfor '[ "$(ink 615 189 300 40)" -gt 30 ]'
step Save as
click 980 537
waitfor 'win "\"wms\" file" >/dev/null'
name '"wms" file' roads
waitfor '[ -n "$(find "$HOME" "$D/work" -name "roads.wms" 2>/dev/null)" ]'
[ "$(caps)" = 2 ] || { step "extra requests: $(caps)"; exit 1; }
step row 1 again closes the editor, a third click opens a new one
click 200 112
waitfor '! editor'
# A hand's pace between two clicks on one row, so they are not a double click.
sleep 0.7
click 200 112
waitfor editor
step an unreachable server: an empty list
click 500 129
typetext "https://127.0.0.1:9/wms"
key Return
waitfor 'grep -q "WMS capabilities of https://127.0.0.1:9/wms" "$log"'
[ "$(textrows)" = 0 ] || { step "rows: $(textrows)"; exit 1; }
step row 2 with the recent file opens it with its address and layer
n=$(caps)
hovermenu 200 130 300 141 200 14
click 330 147
waitfor '[ "$(caps)" = $((n+1)) ]'
waitfor '[ "$(ink 297 121 400 16)" -gt 20 ]'
# The file's layer is the chosen row, its description shown.
waitfor '[ "$(colour 299 197)" != "255 255 255" ] && [ "$(ink 615 189 300 40)" -gt 30 ]'
step row 4: the XYZ service editor
click 200 166
# Its navy title bar at the row's top.
waitfor '[ "$(colour 700 165)" = "0 0 128" ]'
shot "$D/rest.png"
step a new service, named in the name box
click 320 205
waitfor '[ "$(colour 380 245)" = "255 255 255" ]'
click 380 245
key ctrl+a
typetext "Loopback tiles"
click 600 245
typetext "$TILEURL"
step closing it writes WMTS.ini
click 200 166
waitfor 'grep -q "^\[Loopback tiles\]" "$HOME/Documents/Korvane/configuration/korvane5/WMTS.ini"'
grep -qF "url=$TILEURL" "$HOME/Documents/Korvane/configuration/korvane5/WMTS.ini"
step row 5 lists the services
hovermenu 200 184 300 230 100 14
step the XYZ image export of the new service
click 330 237
# the dialog is up once its title bar, right of the title, is drawn
waitfor '[ "$(colour 560 182)" = "0 0 128" ]'
shot "$D/xyz.png"
step an image of 1000 x 250 pixels
click 447 374
key ctrl+a
typetext 1000
click 447 398
key ctrl+a
typetext 250
click 553 527
waitfor 'win "new.*file" >/dev/null'
name "new.*file" xyz
step the saved image previewed at 500 x 125
waitfor 'win "^preview$" >/dev/null'
p=$(win "^preview$"); geom "$p"
# The picture, one pixel in, under a title band of 20 pixels.
[ "$WIDTH" = 502 ] && [ "$HEIGHT" = 146 ] || { step "preview $WIDTH x $HEIGHT"; exit 1; }
# Its picture, once painted.
waitfor 'timeout 30 import -window "$p" "$D/preview.png" && [ "$(pixel "$D/preview.png" 250 80)" != "230 238 249" ]'
step the preview closed by its cross
clickin "$p" $((WIDTH-9)) 9
waitfor '! xdotool search --onlyvisible --name "^preview$" >/dev/null'
step an image of 300 x 600 pixels previewed at 250 x 500
click 447 374
key ctrl+a
typetext 300
click 447 398
key ctrl+a
typetext 600
click 553 527
waitfor 'win "new.*file" >/dev/null'
name "new.*file" tall
waitfor 'win "^preview$" >/dev/null'
p=$(win "^preview$"); geom "$p"
[ "$WIDTH" = 252 ] && [ "$HEIGHT" = 521 ] || { step "preview $WIDTH x $HEIGHT"; exit 1; }
clickin "$p" $((WIDTH-9)) 9
waitfor '! xdotool search --onlyvisible --name "^preview$" >/dev/null'
step the Map tab: the passive layers menu lists the new service as its fourth
click 315 13
addmenu
xyzrow() { hoveron 330 343 8 2; }
xyzrow
waitfor '[ "$(darkin 470 338 40 12)" -gt 10 ] || { xyzrow; false; }'
waitfor '[ "$(darkin 470 392 60 12)" -gt 10 ]'
hoveron 483 399 5 1
command xdotool click 1
waitfor 'grep -q "domenuClick Loopback tiles" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  std::string saved;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename() == "roads.wms") saved = e.path().string();
  ASSERT_FALSE(saved.empty());
  const auto py = kvtest::runTool({"python3", "-c",
                                   "import configparser,sys\n"
                                   "c=configparser.ConfigParser(interpolation=None)\n"
                                   "c.read(sys.argv[1])\n"
                                   "print(c['wms']['url']+'|'+c['wms']['layer'])\n",
                                   saved});
  EXPECT_EQ(py.out, srv.base + "/wmsu?|Roads\n") << py.err;
  // The XYZ export: 1,000 x 250 pixels of 10 m around (100,000, 100,000) on
  // the British National Grid, with its world file and ".prj".
  const std::string image = dir + "work/xyz.bmp";
  ASSERT_TRUE(fs::exists(image));
  if (kvtest::haveTool("gdalinfo")) {
    const std::string info = kvtest::runTool({"gdalinfo", image}).out;
    EXPECT_NE(info.find("Size is 1000, 250"), std::string::npos) << info;
    EXPECT_NE(info.find("Origin = (95000.000000000000000,101250.000000000000000)"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Pixel Size = (10.000000000000000,-10.000000000000000)"),
              std::string::npos);
    EXPECT_NE(kvtest::runTool({"gdalsrsinfo", "-e", dir + "work/xyz.prj"}).out.find("EPSG:27700"),
              std::string::npos);
  }
  std::string settings;
  for (const auto& e : fs::recursive_directory_iterator(dir + "home"))
    if (e.path().filename() == "settings.ini") settings += kvtest::readFile(e.path().string());
  // The last save's size, each a whole line.
  const auto line = [&](const std::string& l) {
    return settings.find("\n" + l + "\n") != std::string::npos ||
           settings.find("\n" + l + "\r\n") != std::string::npos;
  };
  EXPECT_TRUE(line("width=300")) << settings;
  EXPECT_TRUE(line("height=600")) << settings;
}

// Row 3's single-image export in the running program: Escape in the download
// window while the server holds a square stops the export, says so, and
// leaves neither the target nor the squares' temporary folder behind.
TEST(XvfbProgramUtilWeb, EscapeDuringAWmsExportLeavesNoTarget) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programutilwebesc");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "ca file = " + srv.cert + "\n"));
  std::string caps = kUtilWebCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/wmsu?");
  ASSERT_TRUE(srv.serve("wmsu.xml", caps));
  // Every GetMap answers one 500-pixel square; after the second the server
  // holds its answer until the session releases it.
  ASSERT_EQ(
      kvtest::runTool({"convert", "-size", "500x500", "xc:#336699", srv.root + "wmsu-map.png"})
          .exitCode,
      0);
  ASSERT_TRUE(srv.serve("wmsu.holdafter", "2"));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/roads.wms",
                                "[wms]\nurl=" + srv.base + "/wmsu?\nlayer=Roads\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log' SRVROOT='" + srv.root + "'\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
maps() { grep -c "GET /wmsu?.*REQUEST=GetMap" "$SRVLOG" 2>/dev/null || echo 0; }
ink() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
step start
start
waitfor menuup
step the Utilities tab, Web Map Services
click 458 13
waitfor 'grep -q "Utilities sections:" "$log"'
click 100 94
waitfor '[ "$(ink 120 176 160 14)" -gt 20 ]'
step row 3: export as a single image
hovermenu 200 148 300 141 200 14
click 330 148
f=$(win '^Choose file of type')
[ -n "$f" ] || { step "no file dialog"; exit 1; }
geom "$f"
pickfile "$f" 300 89
step the panel with the layers values: 2,500 pixels a side, 25 squares
waitfor '[ "$(ink 595 320 110 45)" -gt 100 ]'
step Save as, a name, and the export starts
click 863 478
waitfor 'win "new.*file" >/dev/null'
name "new.*file" cut
waitfor '[ -n "$(downloading)" ] && [ "$(maps)" -ge 3 ]'
# The squares fetched so far lie in the run's own folder.
find "$D" -name "wms-export-*" | grep -q . || { step "no folder of squares"; exit 1; }
step Escape in the download window while a square is held
# The download holds the program's loop: the key goes without waiting for
# the program to answer.
command xdotool key Escape
waitfor '[ -z "$(downloading)" ]'
waitfor 'grep -q "errmsg: .*cancelled; nothing was saved" "$log"'
touch "$SRVROOT/wmsu.release"
maps > "$D/maps.txt"
find "$D" -name "cut.*" > "$D/targets.txt"
find "$D" -name "wms-export-*" > "$D/temps.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Stopped at the held square: far fewer than the 25 asked.
  EXPECT_LT(std::atoi(kvtest::readFile(dir + "maps.txt").c_str()), 25);
  EXPECT_EQ(kvtest::readFile(dir + "targets.txt"), "");
  EXPECT_EQ(kvtest::readFile(dir + "temps.txt"), "");
}
