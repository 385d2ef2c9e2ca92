// A new user's whole road in one run of the program that scripts/run starts,
// from a fresh configuration folder on a C locale: Ordnance-Survey-like open
// data made by GDAL (a ZoomStack GeoPackage, OpenMap Local GML, Terrain 50
// grids) taken in through the Resources tab's UK basemap library pages and
// added from the Passive layers section's library menu; a shapefile, a
// GeoPackage and a GeoTIFF through the add-layer rows; a captioned live
// polygon and the live layer restyled; the attribute table; a selection
// by criteria; a page with map box, scale bar, north point, text and legend,
// saved as a georeferenced PDF, the map as an image with its world file, and
// the page printed on a print server of the test's own. Each step is judged
// by what the program shows and writes, read by GDAL, poppler and CUPS.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace fs = std::filesystem;

namespace {

// OpenMap Local GML: a building, an A road and a named place beside the
// ZoomStack fixture's Korby.
const char* const kRoadOpenMapGml = R"(<?xml version="1.0" encoding="UTF-8"?>
<omap:FeatureCollection xmlns:omap="http://namespaces.os.uk/open/oml/1.0" xmlns:oml="http://namespaces.os.uk/open/oml/1.0" xmlns:gml="http://www.opengis.net/gml/3.2" gml:id="c1">
<omap:featureMember>
<oml:Building gml:id="b1">
<oml:featureCode>15014</oml:featureCode>
<oml:geometry><gml:Surface gml:id="s1" srsName="urn:ogc:def:crs:EPSG::27700"><gml:patches><gml:PolygonPatch><gml:exterior><gml:LinearRing><gml:posList>402400 502400 402700 502400 402700 502700 402400 502700 402400 502400</gml:posList></gml:LinearRing></gml:exterior></gml:PolygonPatch></gml:patches></gml:Surface></oml:geometry>
</oml:Building>
</omap:featureMember>
<omap:featureMember>
<oml:Road gml:id="r1">
<oml:featureCode>25710</oml:featureCode>
<oml:distinctiveName>London Road</oml:distinctiveName>
<oml:roadNumber>A11</oml:roadNumber>
<oml:classification>A Road</oml:classification>
<oml:geometry><gml:LineString gml:id="l1" srsDimension="2"><gml:posList count="3">399000 502000 403000 502200 410000 502600</gml:posList></gml:LineString></oml:geometry>
</oml:Road>
</omap:featureMember>
<omap:featureMember>
<oml:NamedPlace gml:id="n1">
<oml:featureCode>15804</oml:featureCode>
<oml:distinctiveName>Little Snoring</oml:distinctiveName>
<oml:fontHeight>Medium</oml:fontHeight>
<oml:textOrientation>0</oml:textOrientation>
<oml:geometry><gml:Point gml:id="q1"><gml:pos>404000 504000</gml:pos></gml:Point></oml:geometry>
</oml:NamedPlace>
</omap:featureMember>
</omap:FeatureCollection>
)";

// An ESRI ASCII grid as gdal_translate writes it: 9 x 9 nodes of 2,500 m
// from (x, y), ridges and hollows 800 m apart in height.
bool roadGrid(const std::string& path, int x, int y) {
  std::ostringstream s;
  s << "ncols 9\nnrows 9\nxllcorner " << x << "\nyllcorner " << y << "\ncellsize 2500\n";
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) s << (100 + (r + c) % 2 * 800) << ' ';
    s << '\n';
  }
  const std::string src = path + ".src.asc";
  if (!kvtest::writeFile(src, s.str())) return false;
  const auto t = kvtest::runTool({"gdal_translate", "-q", "-of", "AAIGrid", src, path});
  fs::remove(src);
  fs::remove(path + ".aux.xml");
  fs::remove(fs::path(path).replace_extension(".prj"));
  return t.exitCode == 0;
}

// A layer made by ogr2ogr from CSV rows "WKT,fields...".
bool roadOgr(const std::string& format, const std::string& out, const std::string& csv,
             const std::string& table) {
  const std::string src = out + ".csv";
  if (!kvtest::writeFile(src, csv)) return false;
  std::vector<std::string> args = {"ogr2ogr",
                                   "-f",
                                   format,
                                   "-a_srs",
                                   "EPSG:27700",
                                   out,
                                   src,
                                   "-oo",
                                   "GEOM_POSSIBLE_NAMES=WKT",
                                   "-oo",
                                   "KEEP_GEOM_COLUMNS=NO",
                                   "-oo",
                                   "AUTODETECT_TYPE=YES"};
  if (!table.empty()) args.insert(args.end(), {"-nln", table});
  const bool ok = kvtest::runTool(args).exitCode == 0;
  fs::remove(src);
  return ok;
}

// The road's data in `work`: what a new user downloads and makes.
std::string roadFixtures(const std::string& work) {
  std::string why;
  if (!zsfix::makeZoomStack(work, "id", "geom", false, why)) return why;
  if (!kvtest::writeFile(work + "omap.gml", kRoadOpenMapGml)) return "omap.gml";
  // Terrain 50 grids named by their 10 km squares' letters.
  if (!roadGrid(work + "NY80.asc", 380000, 500000) || !roadGrid(work + "NZ00.asc", 400000, 500000))
    return "the terrain grids";
  // 50 by 40 squares of 100 m, 150 m apart from (401000, 499000); the 7
  // columns by 30 rows at the south-west corner have COUNT below 10. The
  // first object's name is the only "Kestrel".
  std::string rows = "fidx,WKT,name,COUNT\n";
  for (int i = 0; i < 2000; ++i) {
    const int c = i % 50, r = i / 50, x = 401000 + c * 150, y = 499000 + r * 150;
    const bool block = c < 7 && r < 30;
    char row[256];
    std::snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",%s,%d\n", i, x,
                  y, x, y + 100, x + 100, y + 100, x + 100, y, x, y,
                  i == 0  ? "Kestrel"
                  : block ? "Plover"
                          : "Heron",
                  block ? i % 9 : 10 + i % 90);
    rows += row;
  }
  if (!roadOgr("ESRI Shapefile", work + "counts.shp", rows, "")) return "counts.shp";
  // A park of 400 m on the British grid in a GeoPackage of one table.
  if (!roadOgr("GPKG", work + "zparks.gpkg",
               "WKT,name\n\"POLYGON ((405800 497400,406200 497400,406200 497800,405800 497800,"
               "405800 497400))\",Town Park\n",
               "parks"))
    return "zparks.gpkg";
  // An aerial photograph of 1 km: a smooth random pattern as a GeoTIFF.
  if (kvtest::runTool({"convert", "-size", "200x200", "-seed", "5", "plasma:fractal", "-blur",
                       "0x3", "-type", "TrueColor", "-depth", "8", "png24:" + work + "photo.png"})
          .exitCode != 0)
    return "photo.png";
  if (kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:27700", "-a_ullr",
                       "407600", "498600", "408600", "497600", work + "photo.png",
                       work + "photo.tif"})
          .exitCode != 0)
    return "photo.tif";
  fs::remove(work + "photo.png");
  fs::remove(work + "photo.png.aux.xml");
  return std::string();
}

// The road's shell helpers, beside the sessions' own.
const char* const kRoadHelpers = R"SH(
# A fresh configuration folder on a C locale: the program's home market.
# With UK data in the project the side bar ends with its copyright notice,
# which lifts the tool box 36 pixels above where the other sessions find it.
export LANG=C.UTF-8
unset LC_ALL LC_ADDRESS LC_CTYPE LC_MESSAGES
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
maptab() { click 303 13; waitfor sidestill; }
# The UK basemap library section of the Resources tab opened: its last row drawn.
uksection() {
  click 150 237
  waitfor '[ "$(darkin 80 427 190 12)" -gt 20 ] && sidestill'
}
# Row I (0 the ZoomStack row) of that section.
ukrow() { click 200 $((253 + 18 * $1)); }
shown() { grep -c "uk library page shown: $1" "$log" 2>/dev/null || echo 0; }
pageat() {
  local at; at=$(grep -F "uk library page shown: $1 at " "$log" | tail -1 | tr -d '\r' | sed 's/.* at //')
  PX=${at%,*}; PY=${at#*,}
}
clickpage() { click $((PX + $1)) $((PY + $2)); }
opendialog() {
  waitfor "xdotool search --onlyvisible --name '$1' >/dev/null || { clickpage $2 $3; sleep 1; false; }"
}
# The Passive layers section's UK basemap menu, and its row at Y, added
# and drawn.
addlibrary() {
  ukmenu 300 $(($1 - 6)) 200 14 20
  local n; n=$(drawn)
  xdotool mousemove --window "$wid" 320 $1; click 330 $(($1 + 6))
  waitfor "[ \$(drawn) -gt $n ]"
}
# The view moved to X Y at 1:SCALE by a script sent to the running program,
# and drawn.
goto() {
  local n; n=$(drawn)
  printf 'command=goto\nx=%s\ny=%s\nscale=%s\n' "$1" "$2" "$3" > "$D/goto.script"
  "$EXE" "$D/goto.script"
  waitfor "[ \$(drawn) -gt $n ]"
}
# The add-layer row's menu of file types, and its entry at Y.
addfile() {
  click 250 90
  waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
  entry 330 "$1"
}
# The ZoomStack land's pixels, (230, 255, 230), in the map area.
land() { colourcount "$wid" 990x999+290+22 226 234 251 255 226 234; }
# The first layer row's menu is up and drawn at rest: its captions beside
# the row in two looks that agree.
rowmenuup() {
  local a b
  a=$(rootdark 285 140 200 120) || return 1
  [ "$a" -gt 60 ] 2>/dev/null && [ "$(rootdark 293 158 100 100)" -gt 40 ] 2>/dev/null || return 1
  b=$(rootdark 285 140 200 120)
  [ "$a" = "$b" ]
}
# Rests on the first layer row's menu button, the pointer coming from off
# the row, until its menu is up.
firstrowmenu() {
  rowmenuup && return 0
  xdotool mousemove --window "$wid" 200 300
  xdotool mousemove --window "$wid" 270 146
  xdotool mousemove --window "$wid" 279 146
  settle
  local k
  for k in $(seq 1 40); do rowmenuup && return 0; sleep 0.25; done
  return 1
}
# The first layer's properties from its row's menu; false while they did
# not open (to be tried again).
props() {
  firstrowmenu || return 1
  xdotool mousemove --window "$wid" 320 141
  settle
  rowmenuup || return 1
  click 330 147
  answered
  local k
  for k in $(seq 1 40); do [ "$(pixel_at 600 300)" != "255 255 255" ] && return 0; sleep 0.25; done
  return 1
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Drops the list at X Y and picks its row at X2 Y2, the list first scrolled
# by N turns of the wheel.
pickrow() {
  local n; n=$(windows)
  click "$1" "$2"
  waitfor "[ \$(windows) -gt $n ]"
  [ "$5" = 0 ] || xdotool mousemove "$3" "$4" click --repeat "$5" 5
  xdotool mousemove "$3" "$4" click 1
  waitfor "[ \$(windows) -le $n ]"
}
# Reddish pixels (a selection's highlight) in the box X Y W H.
redin() { colourcount "$wid" "$3x$4+$1+$2" 205 255 0 152 0 152; }
# The selected objects form's "name" value.
formname() { ocrline 60 272 140 18; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
# The last logged place "X Y W H" of a control.
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
mapgrab() { steadygrab "$1" 990x999+290+22; }
)SH";

} // namespace

TEST(ProgramNewUserRoad, FromOsOpenDataToAGeoPdfAPictureAndAPrint) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "convert", "ogr2ogr", "ogrinfo",
                           "gdal_translate", "gdalinfo", "pdftoppm", "pdfinfo", "qpdf"})
    if (!kvtest::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string dir = kvtest::freshDir("program-newuserroad");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  const std::string made = roadFixtures(work);
  ASSERT_EQ(made, "");
  const std::string steps = std::string(kPageDesignHelpers) + kRoadHelpers + R"SH(
step start from a fresh configuration folder
start
waitfor menuup
key Escape
step the ZoomStack file on the UK basemap library page
resources
uksection
ukrow 0
w=$(win gpkg)
pickfile "$w" 300 90
waitfor 'grep -q "uk library: the ZoomStack file is" "$log"'
step OpenMap Local GML imported on its page
ukrow 1
waitfor '[ "$(shown "Ordnance Survey Open Map")" -ge 1 ]'
waitfor sidestill
pageat "Ordnance Survey Open Map"
opendialog gml 60 76
w=$(win gml)
pickfile "$w" 300 90
waitfor 'grep -q "uk library import [0-9]*: 1 files imported" "$log"'
step Terrain 50 grids imported on the terrain page
ukrow 5
waitfor '[ "$(shown "Ordnance Survey 50m gridded terrain model")" = 1 ]'
waitfor sidestill
click 395 577
waitfor 'xdotool search --onlyvisible --name "Choose directory" >/dev/null'
d=$(win 'Choose directory'); pickok "$d"
waitfor 'grep -q "uk terrain import: 2 grids converted" "$log"'
step ZoomStack from the Map tab frames its GeoPackage
maptab
addlibrary 139
xdotool mousemove --window "$wid" 800 1010
# Its land, (230, 255, 230), 22 by 40 km, fills the middle of the map.
waitfor '[ "$(land)" -gt 250000 ]'
mapgrab "$D/zs.png"
step Terrain 50 over it, its slope shading drawn on its two tiles
land0=$(land)
addlibrary 211
# The tiles, some 190 pixels a side at 1:200,000, shade the land they cover.
waitfor '[ "$(land)" -lt $((land0 - 20000)) ]'
mapgrab "$D/t50.png"
step OpenMap Local on top
addlibrary 157
goto 404000 502000 25000
mapgrab "$D/libs.png"
step a GeoPackage from the add-layer row: its one table taken
n=$(drawn)
addfile 127
f=$(win '^Choose file and table'); geom "$f"
pickfile "$f" 300 107
waitfor "[ \$(drawn) -gt $n ]"
step a GeoTIFF from the add-layer row
n=$(drawn)
addfile 164
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor "[ \$(drawn) -gt $n ]"
step a shapefile from the add-layer row
n=$(drawn)
addfile 109
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor "[ \$(drawn) -gt $n ]"
goto 404000 501500 40000
mapgrab "$D/files.png"
step a live polygon captioned Hill Farm, west of the squares
click 123 707
waitfor 'grep -q "settool polygon" "$log" || { click 123 707; sleep 1; false; }'
click 320 250; click 470 250; click 400 380
click 400 380 3
waitfor editpanel
click 135 115
typetext "Hill Farm"
settle
waitfor "[ \"\$(darkin 10 90 150 12)\" -gt 5 ] || { click 135 115; typetext 'Hill Farm'; settle; false; }"
click 47 44
waitfor '! editpanel'
# Its caption drawn inside it.
waitfor '[ "$(darkin 340 265 110 40)" -gt 10 ]'
mapgrab "$D/live.png"
step the live layer restyled: its polygons in the Woodland style
click 100 58
waitfor sidestill
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
caption() { darkin 822 72 80 14; }
waitfor 'tabs || { hoveron 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
click 322 204
waitfor '[ "$(caption)" -gt 15 ]'
# The polygon style's picker, its Woodland row.
click 916 242
waitfor '[ "$(darkin 1040 305 60 12)" -gt 10 ] || { click 916 242; sleep 1; false; }'
click 1066 311
# Its green swatch shown as the chosen style.
waitfor 'rgbat 700 253 && [ "$G" -gt $((R + 15)) ]'
hoveron 860 79
click 860 79
waitfor '[ "$(caption)" -lt 5 ]'
click 917 79
waitfor '! tabs'
# The polygon filled in the Woodland style's green.
waitfor 'rgbat 395 262 && [ "$G" -gt $((R + 15)) ]'
mapgrab "$D/restyled.png"
step the Passive layers section again
click 100 620
waitfor '[ "$(darkin 20 140 240 12)" -gt 8 ] && sidestill'
click 20 707
waitfor 'grep -q "settool pan" "$log"'
step the attribute table of the shapefile
waitfor props
click 454 176
waitfor '[ "$(darkin 297 212 40 12)" -gt 10 ] && boxstill 300 200 620 280'
shot "$D/table.png"
ocrline 292 209 40 13 > "$D/records.txt"
click 917 148
waitfor '[ "$(pixel_at 600 300)" = "255 255 255" ] || [ "$(darkin 300 140 100 12)" -lt 3 ]'
step the select tool, the query layer counts, a criterion COUNT less than 10
goto 404000 501500 40000
click 265 723
waitfor 'grep -q "update no objects selected" "$log"'
click 112 790
waitfor '[ "$(darkin 4 100 60 12)" -gt 10 ] && sidestill'
click 100 136
waitfor '[ "$(darkin 200 140 60 12)" -gt 15 ] && sidestill'
click 240 146
waitfor '[ "$(darkin 4 270 60 12)" -gt 10 ] && sidestill'
pickrow 150 276 120 408 1
pickrow 170 300 120 384 0
n=$(ogrinfo -ro -q "$D/work/counts.shp" counts -where "COUNT < 10" | grep -c '^OGRFeature')
step "ogrinfo -where: $n"
[ "$n" = 210 ]
before=$(redin 640 150 600 600)
mark
click 170 324
typetext 10
click 245 222
waitfor "since '$n objects selected'"
step the block is highlighted at 1:40,000, nothing else is
waitfor '[ "$(redin 490 340 12 400)" -gt 300 ] && [ "$(redin 598 340 12 400)" -gt 300 ]'
[ "$(redin 640 150 600 600)" = "$before" ] || { step "highlight outside the block"; exit 1; }
mapgrab "$D/selected.png"
step the form shows record 1
click 100 58
waitfor 'formname | grep -q Kestrel'
shot "$D/record1.png"
step the view at 1:25,000 saved as a calibrated tif with its world file
click 20 707
waitfor 'grep -q "settool pan" "$log"'
goto 404000 502000 25000
savemenu
entry 330 167
f=$(win '^Define extent of image'); geom "$f"
clickin "$f" $((WIDTH - 17)) $((HEIGHT - 14))
waitfor "! xdotool search --onlyvisible --name '^Define extent of image' >/dev/null"
name '^Select or name new' view
waitfor '[ -s "$D/work/view.tif" ] && [ -s "$D/work/view.tfw" ]'
step the Page tab: a new page with the default map box
pagetab
submenu 46 350 65 'page new 21'
step a north point, a scale bar, a text and a legend
submenu 136 330 137 'page command 4 5'
submenu 136 330 155 'page command 4 6'
submenu 136 330 227 'page command 4 10'
submenu 136 330 191 'page command 4 4'
waitfor "grep -q 'page place rich text' \"\$log\""
read X Y <<< "$(placexy 'rich text')"
waitfor "grep -q 'classname: TrtfPage' \"\$log\" || { click $X $Y; typetext 'Korby'; false; }"
typetext " and Lowton"
shot "$D/page.png"
step the page saved as a georeferenced PDF
read SX SY SW SH <<< "$(place 'page save section')"
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page save rows' \"\$log\""
read RX RY RW RH <<< "$(place 'page save rows')"
click $((RX + 60)) $((RY + RH / 10))
name '^Select or name new "pdf" file$' page
waitfor "grep -q 'page saved .*page.pdf' \"\$log\""
grep 'page saved' "$log" | tr -d '\r' | sed 's/.*page saved //' | head -1 > "$D/pdf.txt"
step the page printed on the print server
# The Print section's header, right below the image section's rows.
click 60 $((RY + RH + 8))
waitfor "grep -q 'page print button' \"\$log\""
read BX BY BW BH <<< "$(place 'page print button')"
click $((BX + BW / 2)) $((BY + BH / 2))
waitfor "grep -q 'page printed\|page not printed' \"\$log\""
grep 'page printed\|page not printed' "$log" | tr -d '\r' > "$D/printed.txt"
step the project saved with its page
save road.geo
quit
if grep -q "Sanitizer" "$D/out.txt"; then step "sanitizer report"; exit 1; fi
)SH";
  kvtest::TestCupsServer server;
  if (!server.startWithDefaultQueue("roadq"))
    GTEST_SKIP() << "no print server of our own: " << server.why;
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps, 1500);
  unsetenv("CUPS_SERVER");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programNewUserRoad/";
  fs::create_directories(keep);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png")
      fs::copy_file(e.path(), keep + e.path().filename().string(),
                    fs::copy_options::overwrite_existing);
  for (const char* f : {"page.pdf", "view.tif", "view.tfw"})
    if (fs::exists(work + f))
      fs::copy_file(work + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;

  // The attribute table's count of records, as ogrinfo counts the file.
  EXPECT_NE(kvtest::readFile(dir + "records.txt").find("2000"), std::string::npos)
      << kvtest::readFile(dir + "records.txt");
  EXPECT_NE(kvtest::runTool({"ogrinfo", "-ro", "-so", work + "counts.shp", "counts"})
                .out.find("Feature Count: 2000"),
            std::string::npos);

  // The GeoTIFF drawn where GDAL puts it: at 1:40,000 on (404000, 501500),
  // the map's centre at (785, 521.5) of the window, 96 pixels to the inch.
  {
    const double mp = 40000 / (96 / 25.4 * 1000);
    const int x0 = 1140, y0 = 806, side = 70;
    const double ulx = 404000 + (x0 - 785) * mp, uly = 501500 - (y0 - 521.5) * mp;
    ASSERT_EQ(
        kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-projwin", std::to_string(ulx),
                         std::to_string(uly), std::to_string(ulx + side * mp),
                         std::to_string(uly - side * mp), "-outsize", std::to_string(side),
                         std::to_string(side), work + "photo.tif", dir + "gdal-photo.png"})
            .exitCode,
        0);
    kvtest::runTool({"convert", dir + "files.png", "-crop",
                     std::to_string(side) + "x" + std::to_string(side) + "+" + std::to_string(x0) +
                         "+" + std::to_string(y0),
                     "+repage", dir + "our-photo.png"});
    const kvtest::ToolResult c = kvtest::runTool(
        {"compare", "-metric", "RMSE", dir + "our-photo.png", dir + "gdal-photo.png", "null:"});
    const size_t open = c.err.find('(');
    ASSERT_NE(open, std::string::npos) << c.err;
    EXPECT_LT(std::atof(c.err.c_str() + open + 1), 0.05) << c.err;
  }

  // The calibrated image of the view at 1:25,000 on (404000, 502000): GDAL
  // reads its world file as the view's pixel size and centre.
  {
    const std::string info = kvtest::runTool({"gdalinfo", work + "view.tif"}).out;
    double ox = 0, oy = 0, px = 0, py = 0;
    int w = 0, h = 0;
    const size_t o = info.find("Origin = ("), p = info.find("Pixel Size = ("),
                 z = info.find("Size is ");
    ASSERT_TRUE(o != std::string::npos && p != std::string::npos && z != std::string::npos) << info;
    std::sscanf(info.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy);
    std::sscanf(info.c_str() + p, "Pixel Size = (%lf,%lf)", &px, &py);
    std::sscanf(info.c_str() + z, "Size is %d, %d", &w, &h);
    const double mp = 25000 / (96 / 25.4 * 1000);
    EXPECT_NEAR(px, mp, 1e-6);
    EXPECT_NEAR(py, -mp, 1e-6);
    EXPECT_NEAR(ox + w * px / 2, 404000, mp);
    EXPECT_NEAR(oy + h * py / 2, 502000, mp);
  }

  // The page's boxes in the saved project, as configparser reads them.
  std::string kinds;
  for (const std::string& line : pageDesignBoxes(work + "road.geo"))
    kinds += line.substr(0, line.find(' ')) + " ";
  for (const char* kind : {"map ", "north ", "scale ", "rtf ", "legend "})
    EXPECT_NE(kinds.find(kind), std::string::npos) << kind << "in " << kinds;

  // The page as a PDF: sound by qpdf, georeferenced for GDAL.
  const std::string pdf = work + "page.pdf";
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", pdf}).exitCode, 0);
  // GDAL's reading of it: the page's ground from its two corner points and
  // the map frame (its neatline, in pixels of the page's raster) at 10 mm
  // inside the A4 paper, 1:25,000 on (404000, 502000).
  const std::string geo = kvtest::runTool({"gdalinfo", pdf}).out;
  double gx[2] = {0, 0}, gy[2] = {0, 0}, gex[2] = {0, 0}, gny[2] = {0, 0};
  int points = 0;
  {
    std::istringstream in(geo);
    for (std::string line; std::getline(in, line) && points < 2;)
      if (std::sscanf(line.c_str(), " (%lf,%lf) -> (%lf,%lf", &gx[points], &gy[points],
                      &gex[points], &gny[points]) == 4)
        ++points;
  }
  ASSERT_EQ(points, 2) << geo;
  double n[4] = {0, 0, 0, 0};
  const size_t nl = geo.find("NEATLINE=POLYGON ((");
  ASSERT_NE(nl, std::string::npos) << geo;
  // The ring's first corner and the one across from it.
  ASSERT_EQ(std::sscanf(geo.c_str() + nl, "NEATLINE=POLYGON ((%lf %lf,%*f %*f,%lf %lf", &n[0],
                        &n[1], &n[2], &n[3]),
            4)
      << geo;
  const auto groundX = [&](double px) {
    return gex[0] + (px - gx[0]) * (gex[1] - gex[0]) / (gx[1] - gx[0]);
  };
  const auto groundY = [&](double py) {
    return gny[0] + (py - gy[0]) * (gny[1] - gny[0]) / (gy[1] - gy[0]);
  };
  // Within one pixel of the page's raster (2.5 m on the ground): the raster's
  // 2,120 rows hold the paper's 2,121.2 rounded and centred.
  const double half = 277.0 / 2 * 25, halfH = 190.0 / 2 * 25,
               pixel = (gex[1] - gex[0]) / (gx[1] - gx[0]);
  EXPECT_NEAR(std::min(groundX(n[0]), groundX(n[2])), 404000 - half, pixel);
  EXPECT_NEAR(std::max(groundX(n[0]), groundX(n[2])), 404000 + half, pixel);
  EXPECT_NEAR(std::min(groundY(n[1]), groundY(n[3])), 502000 - halfH, pixel);
  EXPECT_NEAR(std::max(groundY(n[1]), groundY(n[3])), 502000 + halfH, pixel);

  // pdftoppm's picture of the page at 72 dpi (842 x 595): the road and the
  // live polygon that cross the frame are drawn inside it and nothing dark
  // lies outside it (the frame at 28.3 points from each edge).
  ASSERT_EQ(
      kvtest::runTool({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, dir + "pdf"}).exitCode,
      0);
  fs::copy_file(dir + "pdf.png", keep + "pdf.png", fs::copy_options::overwrite_existing);
  const int lo[3] = {0, 0, 0}, hi[3] = {140, 140, 140};
  EXPECT_GT(kvprog::countPixels(dir + "pdf.png", "780x534+31+31", lo, hi), 500);
  for (const char* strip : {"842x26+0+0", "842x26+0+569", "26x595+0+0", "26x595+816+0"})
    EXPECT_EQ(kvprog::countPixels(dir + "pdf.png", strip, lo, hi), 0) << strip;

  // The print server's queue holds the page: one A4 landscape PDF.
  const std::string job = server.onlyJob("roadq");
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(kvtest::pdfPageSize(job), "842 x 595");
  EXPECT_NE(kvtest::readFile(dir + "printed.txt").find("page printed"), std::string::npos)
      << kvtest::readFile(dir + "printed.txt");
}
