// The cut of the "Actions" section in the assembled program, driven as a
// user drives it: a project with two adjacent live rectangles and a passive
// shapefile layer of one line across the first. The line selected on the
// passive layer, "cut live layer polygons with selected line": the cutter
// pop-out shows the map cutter's stored width; a width of 10 typed and
// "delete buffer segments" chosen, the live layer saved as a GeoPackage has
// the rectangles' area less the GEOS buffer's (the SQLite dialect of
// ogrinfo); the palette's undo brings the two rectangles back, and the
// pop-out opened again shows the width and mode it stored. "edit
// attributes" shows the table in the Map tab's child panel: the line's name
// typed over, the panel closed, the shapefile holds the new name; typed over
// again and another side-bar section opened, it holds that name; typed over
// a third time without Return and the program closed by its window's close
// button with the table still open, the shapefile holds that one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramSelectCut, APassiveLineCutsTheLivePolygonsAndItsNameIsEditedInTheTable) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programselectcut");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  const std::string live = "fidx,WKT,label\n"
                           "0,\"POLYGON ((400000 300000,400000 300060,400100 300060,"
                           "400100 300000,400000 300000))\",west\n"
                           "1,\"POLYGON ((400100 300000,400100 300060,400200 300060,"
                           "400200 300000,400100 300000))\",east\n";
  const std::string lines = "fidx,WKT,name\n"
                            "0,\"LINESTRING (400050 299950,400050 300110)\",drain\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  ASSERT_TRUE(kvtest::writeFile(dir + "drains.csv", lines));
  for (const char* name : {"drains", "live"})
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                               work + name + ".shp", dir + name + ".csv", "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                  .exitCode,
              0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                         "drains.shp\ncommand=load live layer\n"
                                                         "filename=" +
                                                         work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "cut.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // 1:6,000 (1.5875 m a pixel) centred on (400100, 300030) at the map's
  // centre (787, 522): the line runs down x = 755.
  std::string geo = kvtest::readFile(work + "cut.geo");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"centre x=", "400100"},
                                   {"centre y=", "300030"},
                                   {"scale=", "6000"}}) {
    const size_t at = geo.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = geo.find_first_of("\r\n", at + 1);
    geo.replace(at + 1, end - at - 1, key + value);
  }
  ASSERT_TRUE(kvtest::writeFile(work + "cut.geo", geo));

  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
ocr() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -resize 300% png:- |
    tesseract - - 2>/dev/null | tr '\n' ' '
}
# The title, its blanks dropped: "SELECTION:" is drawn with its letters
# spaced, which tesseract reads unreliably, so what it reads before the colon
# is taken as that word; the layer's name after it is what tells.
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
q() { ogrinfo -ro -q "$D/$1.gpkg" -dialect SQLite -sql "$2" 2>/dev/null; }
savelive() {
  printf 'command=save live layer\nfilename=%s\n' "$D/$1.gpkg" > "$D/$1.script"
  "$EXE" "$D/$1.script"
  waitfor "ogrinfo -ro -q '$D/$1.gpkg' >/dev/null 2>&1"
}
count() { q "$1" "SELECT COUNT(*) AS n FROM Polygon_1" | sed -n 's/.*n (Integer) = //p'; }
area() { q "$1" "SELECT SUM(ST_Area(geom)) AS a FROM Polygon_1" | sed -n 's/.*a (Real) = //p'; }
# The line clicked on the map, the "Actions" section of its selection open.
selectline() {
  mark
  click 755 540
  waitfor "since '1 object selected'"
  waitfor sidestill
  ocr 0 84 290 16 | grep -q ACTIONS || click 100 319
  waitfor '[ "$(darkin 120 300 150 12)" -gt 10 ] && sidestill'
}
step start on the project
start "$D/work/cut.geo"
waitfor 'grep -q "layers end" "$log"'
savelive before
[ "$(count before)" = 2 ]
step the select tool on the passive line layer
click 267 760
waitfor 'title | grep -q "SELECTION:livelayer"'
click 112 812
waitfor 'title | grep -q "SELECTION:drains"'
selectline
shot "$D/line-actions.png"
step the cut row opens the cutter pop-out
click 240 306
pop=$(win '^cutter$')
geom "$pop"
shot "$D/popout.png"
# The stored width (none yet: 0) is shown, the mode choice greyed.
clickin "$pop" 110 18
key ctrl+a
typetext 10
# The mode choice: its list opened below it, the second entry clicked.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
n=$(windows)
clickin "$pop" 150 42
waitfor "[ \$(windows) -gt $n ]"
xdotool mousemove $((X + 150)) $((Y + 75)) click 1
waitfor "[ \$(windows) -le $n ]"
"$SHOT" root -o "$D/popout-typed.png"
pickok "$pop"
waitfor 'grep -q "doClick cut" "$log"'
savelive cut
want=$(q before "SELECT SUM(ST_Area(geom)) - SUM(ST_Area(ST_Intersection(geom, ST_Buffer(
  ST_GeomFromText('LINESTRING(400050 299950,400050 300110)', ST_SRID(geom)), 10)))) AS a
  FROM Polygon_1" | sed -n 's/.*a (Real) = //p')
got=$(area cut)
step "cut area $got, GEOS $want, $(count cut) polygons"
python3 -c "g, w = float('$got'), float('$want'); assert 0 < w < 12000 and abs(g - w) <= 0.005 * w"
[ "$(count cut)" = 3 ]
[ "$(q cut "SELECT SUM(ST_IsValid(geom)) AS v FROM Polygon_1" | sed -n 's/.*v (Integer) = //p')" = 3 ]
shot "$D/cut.png"
step the palette undo gives the rectangles back
click 242 777
savelive undone
[ "$(count undone)" = 2 ]
python3 -c "assert abs(float('$(area undone)') - 12000) < 1e-6"
step the pop-out opens again with the width it stored
click 240 306
pop=$(win '^cutter$')
popocr() {
  "$SHOT" "$pop" | convert - -crop "$3x$4+$1+$2" +repage -resize 300% png:- |
    tesseract - - --psm 7 2>/dev/null | tr '\n' ' '
}
waitfor 'popocr 80 8 60 20 | grep -q "10.00"'
waitfor 'popocr 80 32 210 20 | grep -qi "delete"'
"$SHOT" root -o "$D/popout-again.png"
# Cancel, left of OK, changes nothing.
geom "$pop"
clickin "$pop" $((WIDTH - 53)) $((HEIGHT - 13))
waitfor "! xdotool search --onlyvisible --name '^cutter$' >/dev/null"
savelive cancelled
[ "$(count cancelled)" = 2 ]
step edit attributes: one value typed in the table of the child panel
click 240 162
waitfor sidestill
# The layer's own column "name", the last, shows the line's value "drain"
# in its cell left of the scroll bar once the grid is scrolled to its end.
cell() {
  "$SHOT" "$wid" | convert - -crop 200x18+860+246 +repage -resize 300% png:- |
    tesseract - - --psm 7 2>/dev/null
}
# The scroll bar's thumb dragged right, then its right arrow, until the
# last column is in.
toend() {
  xdotool mousemove --window "$wid" 420 664 mousedown 1 mousemove --window "$wid" 800 664 \
    mousemove --window "$wid" 1100 664 mouseup 1
}
toend
waitfor 'cell | grep -q drain || { click 1066 664; false; }'
shot "$D/table.png"
click 900 255
typetext culvert
key Return
shot "$D/typed.png"
# The child panel's close cross writes the shapefile back.
click 1083 163
waitfor 'grep -q "TselTable written back" "$log"'
ogrinfo -ro -al "$D/work/drains.shp" | grep -q "name (String) = culvert$"
step a second value typed, then another side-bar section opened
click 240 162
waitfor sidestill
toend
waitfor 'cell | grep -q culvert || { click 1066 664; false; }'
click 900 255
typetext bridge
key Return
shot "$D/typed-again.png"
# The selection page closed by its cross, the side bar's Project section
# opened: that closes the child panel as its own cross does.
click 281 44
waitfor sidestill
shot "$D/selection-closed.png"
sideclick 100 42
shot "$D/project-opened.png"
waitfor '[ "$(grep -c "TselTable written back" "$log")" -ge 2 ]'
ogrinfo -ro -al "$D/work/drains.shp" | grep -q "name (String) = bridge$"
step a third value typed and not entered, then the program closed
selectline
click 240 162
waitfor sidestill
toend
waitfor 'cell | grep -q bridge || { click 1066 664; false; }'
click 900 255
typetext weir
shot "$D/typed-unentered.png"
exitdiscard
grep -q "TselTable written back" <(tail -n +$((marked + 1)) "$log")
ogrinfo -ro -al "$D/work/drains.shp" | grep -q "name (String) = weir$"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
