// The buffer, cropping and cleaning engines in the assembled program, driven
// through the window: the object menu's buffer zones on a live polygon and a
// live line, each judged by GEOS through the live layer saved as a
// GeoPackage.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The features of a GeoPackage as WKT, in order.
std::vector<std::string> ptWkt(const std::string& gpkg) {
  const kvtest::ToolResult r =
      kvtest::runTool({"ogr2ogr", "-f", "CSV", "/vsistdout/", gpkg, "-lco", "GEOMETRY=AS_WKT"});
  std::vector<std::string> out;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line); // the header
  while (std::getline(in, line)) {
    const auto a = line.find('"');
    const auto b = line.find('"', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string w = line.substr(a + 1, b - a - 1);
    for (const char* kind : {"POLYGON", "LINESTRING", "POINT", "MULTI"})
      if (w.rfind(kind, 0) == 0) {
        out.push_back(w);
        break;
      }
  }
  return out;
}

struct PtGeos {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* rd = GEOSWKTReader_create_r(h);
  ~PtGeos() {
    GEOSWKTReader_destroy_r(h, rd);
    GEOS_finish_r(h);
  }
  GEOSGeometry* read(const std::string& wkt) { return GEOSWKTReader_read_r(h, rd, wkt.c_str()); }
  double area(const GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(h, g, &a);
    return a;
  }
};

// Shell helpers of the sessions below.
const char* const kPtHelpers = R"SH(
# A user in Great Britain: the UK features (the Passive layers section's
# library row among them) are on whatever the machine's language; only the
# address category is British.
export LC_ADDRESS=en_GB.UTF-8
# Whether two shots of the main window agree below the title bar: fewer
# than 200 pixels differing by more than a tenth.
same() {
  local n
  convert "$1" -crop 1280x900+0+30 +repage "$1.map.png" &&
    convert "$2" -crop 1280x900+0+30 +repage "$2.map.png" || return 1
  n=$(compare -metric AE -fuzz 10% "$1.map.png" "$2.map.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -lt 200 ] 2>/dev/null
}
# The map has settled: two shots in a row agree (the last one is $D/settled.png).
settled() { shot "$D/s1.png" && shot "$D/settled.png" && same "$D/s1.png" "$D/settled.png"; }
# The tool dialog the program opened last: its visible window of the given width.
dialog() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    geom "$w"
    [ "$WIDTH" -eq "$1" ] && { dlg=$w; return 0; }
  done
  return 1
}
# Opens the combo box at X Y of the dialog and picks the row at X2 Y2.
combo() {
  local n; n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  clickin "$dlg" "$1" "$2"
  waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
  clickin "$dlg" "$3" "$4"
  # The list has closed before the next click, which it would otherwise take
  # as a click outside it.
  waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -le $n ]"
}
# Saves the live layer through the object menu's row at X Y after a right
# click at X0 Y0, as live.gpkg in the work folder, answering the question
# about a save outside the project's folder.
savelive() {
  popmenu "$1" "$2"
  xdotool mousemove "$3" "$4"; settle
  "$SHOT" root -o "$D/menu-$5.png"
  xdotool mousemove "$3" "$4" click 1
  f=$(win '^Select or name new "dra" file$'); geom "$f"
  clickin "$f" $((WIDTH-119)) 13
  typetext "live.gpkg"
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  # The question comes once the file dialog has gone (on a slow machine the
  # closing dialog would be taken for it).
  waitfor "! xdotool search --onlyvisible --name '^Select or name new' >/dev/null"
  waitfor 'ask=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$ask" ]'
  geom "$ask"
  clickin "$ask" $((WIDTH-17)) $((HEIGHT-13))
  waitfor '[ -s "$D/work/live.gpkg.dra" ]'
}
)SH";

// The live layer saved by a session as live.gpkg.dra, written by the
// program itself as a GeoPackage; its features as WKT.
std::vector<std::string> ptSavedLive(const std::string& dir) {
  if (!kvtest::writeFile(dir + "work/convert.script",
                         "command=load live layer\nfilename=" + dir +
                             "work/live.gpkg.dra\ncommand=save live layer\nfilename=" + dir +
                             "work/live.gpkg\n"))
    return {};
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "work/convert.script");
  if (h.exitCode != 0) return {};
  return ptWkt(dir + "work/live.gpkg");
}

} // namespace

// A polygon drawn with the palette, a right click inside it, "create buffer
// zone", width 20, external buffers, two of them: two rings round it on the
// map, and the live layer saved as a GeoPackage holds the polygon and the two
// zones, each as GEOS's buffer less what it lies round.
TEST(ProgramTopology, ObjectMenuBuffersALivePolygon) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("pt-buffer");
  const std::string steps = std::string(kPtHelpers) + R"SH(
step start
start
step polygon tool
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
confirmnew
[ "$(darkin 570 270 30 30)" -lt 3 ]
shot "$D/polygon.png"
step the object menu on the polygon
popmenu 800 383
step create buffer zone
xdotool mousemove 830 416 click 1
waitfor 'dialog 350'
step width 20
clickin "$dlg" 160 14
key End BackSpace BackSpace BackSpace BackSpace BackSpace
typetext 20
step two buffers
combo 183 43 140 78
step external buffers
clickin "$dlg" 160 69
shot "$D/dialog.png"
clickin "$dlg" 320 155
waitfor "! xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -qx $dlg"
step two rings round the polygon on the map, beyond its western corner
waitfor '[ "$(darkin 570 270 30 30)" -gt 10 ]'
shot "$D/buffered.png"
step save the live layer as a GeoPackage
savelive 800 383 830 492
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::vector<std::string> wkt = ptSavedLive(dir);
  std::string all;
  for (const std::string& w : wkt) all += w.substr(0, 60) + "\n";
  ASSERT_EQ(wkt.size(), 3u) << all;
  PtGeos geos;
  GEOSGeometry* tri = geos.read(wkt[0]);
  GEOSGeometry* z1 = geos.read(wkt[1]);
  GEOSGeometry* z2 = geos.read(wkt[2]);
  ASSERT_TRUE(tri && z1 && z2);
  EXPECT_EQ(GEOSGetNumInteriorRings_r(geos.h, tri), 0);
  EXPECT_EQ(GEOSGetNumInteriorRings_r(geos.h, z1), 1);
  EXPECT_EQ(GEOSGetNumInteriorRings_r(geos.h, z2), 1);
  // Each zone is GEOS's buffer (6 segments a quarter circle) of what it lies
  // round, less that.
  GEOSGeometry* b1 = GEOSBuffer_r(geos.h, tri, 20, 6);
  GEOSGeometry* b2 = GEOSBuffer_r(geos.h, b1, 20, 6);
  GEOSGeometry* w1 = GEOSDifference_r(geos.h, b1, tri);
  GEOSGeometry* w2 = GEOSDifference_r(geos.h, b2, b1);
  for (auto [got, want] : {std::pair{z1, w1}, std::pair{z2, w2}}) {
    GEOSGeometry* x = GEOSSymDifference_r(geos.h, got, want);
    EXPECT_LT(geos.area(x), 0.005 * geos.area(want));
    GEOSGeom_destroy_r(geos.h, x);
  }
  for (GEOSGeometry* g : {tri, z1, z2, b1, b2, w1, w2}) GEOSGeom_destroy_r(geos.h, g);
}

// A line drawn with the palette, a right click on it, "create buffer zone",
// width 20, all round the line: one zone on the map with round ends, which
// the saved live layer holds as GEOS's buffer of the line.
TEST(ProgramTopology, ObjectMenuBuffersALiveLineWithRoundEnds) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("pt-line-buffer");
  const std::string steps = std::string(kPtHelpers) + R"SH(
step start
start
step a line
drawline
step the object menu on the line
popmenu 700 400
step create buffer zone
xdotool mousemove 760 513 click 1
waitfor 'dialog 350'
step width 20, all round the line
clickin "$dlg" 160 14
key End BackSpace BackSpace BackSpace BackSpace BackSpace
typetext 20
clickin "$dlg" 160 69
shot "$D/dialog.png"
clickin "$dlg" 320 $((HEIGHT-15))
waitfor "! xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -qx $dlg"
step the zone beyond the first end of the line
waitfor '[ "$(darkin 584 286 14 12)" -gt 2 ]'
shot "$D/buffered.png"
step save the live layer as a GeoPackage
savelive 400 200 450 253
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::vector<std::string> wkt = ptSavedLive(dir);
  ASSERT_EQ(wkt.size(), 2u);
  PtGeos geos;
  const bool lineFirst = wkt[0].rfind("LINESTRING", 0) == 0;
  GEOSGeometry* line = geos.read(wkt[lineFirst ? 0 : 1]);
  GEOSGeometry* zone = geos.read(wkt[lineFirst ? 1 : 0]);
  ASSERT_TRUE(line && zone);
  EXPECT_EQ(GEOSGeomTypeId_r(geos.h, line), GEOS_LINESTRING);
  EXPECT_EQ(GEOSGetNumInteriorRings_r(geos.h, zone), 0);
  GEOSGeometry* want = GEOSBuffer_r(geos.h, line, 20, 6);
  GEOSGeometry* x = GEOSSymDifference_r(geos.h, zone, want);
  EXPECT_LT(geos.area(x), 0.005 * geos.area(want));
  for (GEOSGeometry* g : {line, zone, want, x}) GEOSGeom_destroy_r(geos.h, g);
}

// A shapefile of polygons added as the first layer, its row's "make extract
// for current view", "save to file": the extract holds the layer's objects
// cut to the view, as ogr2ogr -clipsrc cuts them with the same box (the box
// is the extract's own extent, since the first polygon covers far more than
// the view).
TEST(ProgramTopology, APassiveLayersExtractIsCutToTheView) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("pt-extract");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(
      work + "p.csv",
      "id,WKT\n"
      "1,\"POLYGON ((98000 98000,98000 102000,102000 102000,102000 98000,98000 98000))\"\n"
      "2,\"POLYGON ((99000 99500,100300 101500,101000 99000,99000 99500))\"\n"));
  ASSERT_TRUE(kvtest::writeFile(
      work + "l.csv", "id,WKT\n"
                      "3,\"LINESTRING (98000 98000,102000 102000)\"\n"
                      "4,\"LINESTRING (98500 100100,99900 99800,100200 100250,101800 99900)\"\n"));
  for (const char* f : {"p", "l"}) {
    const auto r =
        kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                         work + f + ".shp", work + f + ".csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                         "-nlt", f[0] == 'p' ? "POLYGON" : "LINESTRING"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string steps = std::string(kPtHelpers) + R"SH(
step start
start
waitfor menuup
step add the polygons as the first layer
click 100 415
waitfor 'sidestill'
click 250 90
# The add row's menu opens beside the section.
waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
entry 330 109
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 107
step the layer read and drawn
waitfor 'grep -q "TreadShp setname" "$log"'
waitfor settled
cp "$D/settled.png" "$D/whole.png"
step zoomed in with the wheel until the map settles again
xdotool mousemove --window "$wid" 780 520 click 4 click 4 click 4
waitfor 'settled && ! same "$D/settled.png" "$D/whole.png"'
shot "$D/layer.png"
rowmenu
# "Make extract for current view" opens its own menu as the pointer comes
# onto it.
hoveron 355 254
waitfor '[ "$(darkin 450 250 80 14)" -gt 10 ]'
step save to file
entry 480 256
name '^Select or name new "dra" file$' extract
waitfor '[ -s "$D/work/extract.dra" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The extract, written as a GeoPackage by the program itself.
  ASSERT_TRUE(kvtest::writeFile(work + "convert.script",
                                "command=load live layer\nfilename=" + work +
                                    "extract.dra\ncommand=save live layer\nfilename=" + work +
                                    "extract.gpkg\n"));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, work + "convert.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  const std::vector<std::string> wkt = ptWkt(work + "extract.gpkg");
  ASSERT_EQ(wkt.size(), 2u);
  PtGeos geos;
  GEOSGeometry* big = geos.read(wkt[0]);
  GEOSGeometry* tri = geos.read(wkt[1]);
  ASSERT_TRUE(big && tri);
  if (geos.area(big) < geos.area(tri)) std::swap(big, tri);
  // The first polygon covers far more than the view: cut, it is the view's box.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GEOSGeom_getXMin_r(geos.h, big, &x1);
  GEOSGeom_getYMin_r(geos.h, big, &y1);
  GEOSGeom_getXMax_r(geos.h, big, &x2);
  GEOSGeom_getYMax_r(geos.h, big, &y2);
  EXPECT_GT(x1, 98000);
  EXPECT_LT(x2, 102000);
  EXPECT_GT(y1, 98000);
  EXPECT_LT(y2, 102000);
  EXPECT_NEAR(geos.area(big), (x2 - x1) * (y2 - y1), 1e-6 * geos.area(big));
  // ogr2ogr -clipsrc with that box cuts the shapefile the same way.
  const auto c = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", work + "clip.csv", work + "p.shp", "-clipsrc", std::to_string(x1),
       std::to_string(y1), std::to_string(x2), std::to_string(y2), "-lco", "GEOMETRY=AS_WKT"});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  std::vector<std::string> want;
  {
    std::istringstream in(kvtest::readFile(work + "clip.csv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const auto a = line.find('"'), b = line.find('"', a + 1);
      if (a != std::string::npos && b != std::string::npos)
        want.push_back(line.substr(a + 1, b - a - 1));
    }
  }
  ASSERT_EQ(want.size(), 2u);
  double wantArea = 0;
  for (const std::string& w : want) {
    GEOSGeometry* g = geos.read(w);
    ASSERT_TRUE(g);
    wantArea += geos.area(g);
    GEOSGeom_destroy_r(geos.h, g);
  }
  EXPECT_NEAR(geos.area(big) + geos.area(tri), wantArea, 1e-6 * wantArea);
  GEOSGeom_destroy_r(geos.h, big);
  GEOSGeom_destroy_r(geos.h, tri);
}

// A polygon drawn on the live layer, then the Live layer section's
// "Properties", its Site mask tab, a mask file chosen there (the western half
// of the box round the polygon, made from the polygon as the program saved
// it) and the clip button: the map loses the polygon's eastern part and the
// live layer saved then is GEOS's intersection of the polygon with the mask.
// The palette's undo button then brings the whole polygon back, on the map
// and in the live layer saved after it.
TEST(ProgramTopology, TheSiteMaskClipCutsTheLiveLayerToTheMask) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("pt-sitemask");
  const std::string steps = std::string(kPtHelpers) + R"SH(
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
# Saves the live layer as savelive does, as NAME.dra in the work folder.
# Once a file has been saved the row opens a list of recent files: its
# first entry browses. The question about a save outside the project's
# folder is answered when it comes (it comes once).
savelive2() {
  popmenu "$1" "$2"
  local n; n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  xdotool mousemove "$(($3-5))" "$4"; settle
  xdotool mousemove "$3" "$4"; settle
  if [ -n "${livesaved:-}" ]; then
    waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
    xdotool mousemove "$(($3+100))" "$(($4-2))"; settle
  fi
  livesaved=1
  xdotool click 1
  f=$(win '^Select or name new "dra" file$'); geom "$f"
  clickin "$f" $((WIDTH-119)) 13
  typetext "live.gpkg"
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  waitfor "! xdotool search --onlyvisible --name '^Select or name new' >/dev/null"
  waitfor '[ -s "$D/work/live.gpkg.dra" ] || { ask=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$ask" ]; }'
  if [ ! -s "$D/work/live.gpkg.dra" ]; then
    geom "$ask"
    clickin "$ask" $((WIDTH-17)) $((HEIGHT-13))
  fi
  waitfor '[ -s "$D/work/live.gpkg.dra" ]'
  mv "$D/work/live.gpkg.dra" "$D/work/$5.dra"
}
# The program itself, without a window, on a script of its commands.
headless() {
  mkdir -p "$D/run2"; chmod 700 "$D/run2"
  env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$D/run2" "$EXE" --script "$1"
}
step start
start
step polygon tool
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
confirmnew
step save the live layer as drawn
savelive2 700 350 730 444 before
step the mask, the western half of the box round the polygon, written by the program
printf 'command=load live layer\nfilename=%s\ncommand=save live layer\nfilename=%s\n' \
  "$D/work/before.dra" "$D/work/before.gpkg" > "$D/work/c1.script"
headless "$D/work/c1.script"
ext=$(ogrinfo -so -al "$D/work/before.gpkg" | grep '^Extent')
echo "$ext"
nums=$(echo "$ext" | sed 's/[^0-9.]/ /g')
read -r x1 y1 x2 y2 <<< "$nums"
xm=$(awk -v a="$x1" -v b="$x2" 'BEGIN{printf "%.3f", (a+b)/2}')
printf 'id,WKT\n1,"POLYGON ((%s %s,%s %s,%s %s,%s %s,%s %s))"\n' \
  $((${x1%.*}-100)) $((${y1%.*}-100)) $((${x1%.*}-100)) $((${y2%.*}+100)) \
  "$xm" $((${y2%.*}+100)) "$xm" $((${y1%.*}-100)) $((${x1%.*}-100)) $((${y1%.*}-100)) \
  > "$D/work/mask.csv"
cat "$D/work/mask.csv"
ogr2ogr -f GPKG "$D/work/mask.gpkg" "$D/work/mask.csv" -oo GEOM_POSSIBLE_NAMES=WKT -nlt POLYGON
printf 'command=load live layer\nfilename=%s\ncommand=save live layer\nfilename=%s\n' \
  "$D/work/mask.gpkg" "$D/work/mask.dra" > "$D/work/c2.script"
headless "$D/work/c2.script"
[ -s "$D/work/mask.dra" ] || { step "no mask file"; exit 1; }
step the Live layer section, then its properties
click 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
# The row opens the live layer's editor once the pointer rests on it: rest
# and click again until it shows, as long as a loaded machine needs.
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
step the site-mask tab
click 403 105
waitfor '[ "$(rootdark 300 385 160 20)" -gt 20 ]'
step choose the mask file: the button, its Browse entry and the file dialog
n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
click 350 143
waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
xdotool mousemove 315 158; settle
xdotool mousemove 320 162 click 1
# The work folder's files are listed by name: before.dra, then mask.dra.
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 420 101
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
step the preview shows the mask with its area
waitfor '[ "$(rootdark 680 276 180 20)" -gt 10 ]'
"$SHOT" root -o "$D/masktab.png"
# The eastern part of the polygon, beside the editor, is drawn filled.
east() { shot "$D/east.png" && [ "$(pixel "$D/east.png" 960 360)" != "255 255 255" ]; }
east || { step "no polygon east of the editor"; exit 1; }
step clip the live layer to the mask
xdotool mousemove 375 392; settle
xdotool mousemove 380 396 click 1
waitfor '! east'
"$SHOT" root -o "$D/clipped.png"
step close the editor
xdotool mousemove 918 78 click 1
waitfor '! tabs'
step save the clipped live layer
savelive2 700 350 730 444 clipped
step the palette undo button brings the whole polygon back
click 240 777
waitfor 'east'
"$SHOT" root -o "$D/undone.png"
savelive2 700 350 730 444 undone
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The drawings saved in the session, written as GeoPackages by the program.
  const std::string work = dir + "work/";
  std::string script;
  for (const char* f : {"clipped", "undone"})
    script += "command=load live layer\nfilename=" + work + f +
              ".dra\ncommand=save live layer\nfilename=" + work + f + ".gpkg\n";
  ASSERT_TRUE(kvtest::writeFile(work + "convert.script", script));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, work + "convert.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  const std::vector<std::string> before = ptWkt(work + "before.gpkg"),
                                 mask = ptWkt(work + "mask.gpkg"),
                                 clipped = ptWkt(work + "clipped.gpkg"),
                                 undone = ptWkt(work + "undone.gpkg");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(mask.size(), 1u);
  ASSERT_EQ(clipped.size(), 1u);
  ASSERT_EQ(undone.size(), 1u);
  PtGeos geos;
  GEOSGeometry* p = geos.read(before[0]);
  GEOSGeometry* m = geos.read(mask[0]);
  GEOSGeometry* c = geos.read(clipped[0]);
  GEOSGeometry* u = geos.read(undone[0]);
  ASSERT_TRUE(p && m && c && u);
  GEOSGeometry* want = GEOSIntersection_r(geos.h, p, m);
  GEOSGeometry* x = GEOSSymDifference_r(geos.h, c, want);
  EXPECT_GT(geos.area(want), 0.2 * geos.area(p));
  EXPECT_LT(geos.area(want), 0.8 * geos.area(p));
  // The drawings pass through the program's files (coordinates to a tenth of
  // a millimetre or so): 1e-5 of the area is a sliver narrower than 0.3 mm.
  EXPECT_LT(geos.area(x), 1e-5 * geos.area(want));
  // Undone, the live layer holds the whole polygon again.
  GEOSGeometry* back = GEOSSymDifference_r(geos.h, u, p);
  EXPECT_LT(geos.area(back), 1e-5 * geos.area(p));
  for (GEOSGeometry* g : {p, m, c, u, want, x, back}) GEOSGeom_destroy_r(geos.h, g);
}
