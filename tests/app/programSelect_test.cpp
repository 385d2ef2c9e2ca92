// The select side page in the assembled program, driven as a user drives it:
// a project with three live polygons and a passive shapefile layer of 50
// polygons made by ogr2ogr. The palette's select tool opens the page on the
// live layer; its query list set to the passive layer, a box dragged over the
// map selects what ogrinfo -spat finds in the same box; Escape empties the
// selection; a "contains" criterion selects what ogrinfo -sql finds; its
// criteria file is saved; "go to selection" fills the view with it; "copy
// selection to the live layer" and F8 copy the objects with their values
// (the live layer saved as a GeoPackage, read by ogrinfo); a click selects a
// live polygon; the Live layer section's "select all" opens "Actions"; a
// second run loads the criteria file from the recent list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// Window pixels on the 1280 x 1024 screen: the map right of the 290-pixel
// column is centred at (787, 522); the project opens at 1:6,000 (1.5875 m a
// pixel) centred on (401450, 300700). The passive squares are 200 m wide,
// 300 m apart, so the corners of the box drawn below lie in the gaps.
const char* const selectHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# The text tesseract reads in the box X Y W H of the main window.
ocr() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -resize 300% png:- |
    tesseract - - 2>/dev/null | tr '\n' ' '
}
# Pixels of exactly the colour R G B in the left column under the title.
colour() {
  "$SHOT" "$wid" | convert - -crop 280x600+0+36 +repage \
    -fill black +opaque "rgb($1,$2,$3)" -fill white -opaque "rgb($1,$2,$3)" -colorspace Gray \
    -format "%[fx:round(mean*w*h)]" info:
}
# Reddish pixels (the selection's highlight) in the box X Y W H.
redin() { colourcount "$wid" "$3x$4+$1+$2" 205 255 0 152 0 152; }
# The title, its blanks dropped: "SELECTION:" is drawn with its letters
# spaced, which tesseract reads unreliably, so what it reads before the colon
# is taken as that word; the layer's name after it is what tells.
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
# The "Selected objects" sub-caption the program set since `mark` (its log).
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
features() { grep -c '^OGRFeature' || true; }
# The close box and "Discard": the program ends itself, storing its recent files.
closeDiscarding() {
  local ask='^The project has not been saved$'
  click 1268 11
  waitfor "! kill -0 $pid 2>/dev/null || xdotool search --onlyvisible --name '$ask' >/dev/null"
  if kill -0 $pid 2>/dev/null; then
    local dlg; dlg=$(win "$ask"); geom "$dlg"
    clickin "$dlg" $((WIDTH/2)) $((HEIGHT-58))
    waitfor '! kill -0 $pid 2>/dev/null'
  fi
  # The program's own exit: status 0, nothing left that crashes it.
  wait "$pid"
}
# Opens the combo box at X Y, waits for its drop-down window, turns the
# wheel WHEEL notches over it and picks its row at screen point RX RY.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
pickrow() {
  local n; n=$(windows)
  click "$1" "$2"
  waitfor "[ \$(windows) -gt $n ]"
  [ "$5" = 0 ] || xdotool mousemove "$3" "$4" click --repeat "$5" 5
  xdotool mousemove "$3" "$4" click 1
  waitfor "[ \$(windows) -le $n ]"
}
)SH";

} // namespace

TEST(ProgramSelect, SelectSidePageOnThePassiveAndTheLiveLayer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programselect");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  const char* const names[] = {"Oak Wood", "Ash Field", "Beech Copse", "Elm Row", "Pond"};
  std::string fields = "fidx,WKT,name,kind\n";
  for (int i = 0; i < 50; ++i) {
    const int x = 400000 + (i % 10) * 300, y = 300000 + (i / 10) * 300;
    char row[256];
    snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",%s,%d\n", i, x, y,
             x, y + 200, x + 200, y + 200, x + 200, y, x, y, names[i % 5], i % 3);
    fields += row;
  }
  // The live polygons lie in the gap between two rows of squares.
  std::string live = "fidx,WKT,label\n";
  for (int i = 0; i < 3; ++i) {
    const int x = 400650 + i * 600, y = 300520;
    char row[256];
    snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",live%d\n", i, x, y,
             x, y + 60, x + 100, y + 60, x + 100, y, x, y, i);
    live += row;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "fields.csv", fields));
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  for (const char* name : {"fields", "live"})
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                               work + name + ".shp", dir + name + ".csv", "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                               "AUTODETECT_TYPE=YES"})
                  .exitCode,
              0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                         "fields.shp\ncommand=load live layer\n"
                                                         "filename=" +
                                                         work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "sel.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  const std::string steps = std::string(selectHelpers) + R"SH(
step start on the project
start "$D/work/sel.geo"
waitfor 'grep -q "layers end" "$log"'
step the palette select tool opens the page on the live layer, in its colours
click 267 760
waitfor 'title | grep -q "SELECTION:livelayer"'
waitfor '[ "$(colour 190 220 250)" -gt 2000 ] && [ "$(colour 250 220 190)" = 0 ]'
shot "$D/live-page.png"
step the query list names the passive layer: its name and colours
click 112 812
waitfor 'title | grep -q "SELECTION:fields"'
waitfor '[ "$(colour 250 220 190)" -gt 2000 ] && [ "$(colour 190 220 250)" = 0 ]'
step a box over the map selects what ogrinfo finds in the same box
n=$(ogrinfo -ro -q -spat 401153 300560 402050 301148 "$D/work/fields.shp" fields | features)
step "ogrinfo: $n"
[ "$n" -gt 1 ]
mark
xdotool mousemove --window "$wid" 600 240 mousedown 1 mousemove --window "$wid" 800 400 \
  mousemove --window "$wid" 1165 610 mouseup 1
waitfor "since '$n objects selected'"
shot "$D/box.png"
step Escape empties the selection
mark
key Escape
waitfor 'since "no objects selected"'
step a criterion: name contains Wood
click 100 136
waitfor '[ "$(darkin 200 140 60 12)" -gt 15 ] && sidestill'
click 240 146
waitfor '[ "$(darkin 4 270 60 12)" -gt 10 ] && sidestill'
pickrow 150 276 120 392 1
pickrow 170 300 120 352 0
click 170 324
typetext Wood
mark
click 245 222
m=$(ogrinfo -ro -q "$D/work/fields.shp" -dialect SQLite \
  -sql "SELECT * FROM fields WHERE instr(name, 'Wood') > 0" | features)
step "ogrinfo -sql: $m"
waitfor "since '$m objects selected'"
shot "$D/criteria.png"
step the criteria saved to a file
click 240 182
name '^Select or name new' wood
waitfor 'find "$HOME" "$D/work" -name wood.criteria | grep -q .'
cp "$(find "$HOME" "$D/work" -name wood.criteria | head -1)" "$D/wood.criteria"
python3 - "$D/wood.criteria" <<'PY'
import configparser, sys
c = configparser.ConfigParser(); c.read(sys.argv[1])
s = c['criterion 1']
assert s['column name'] == 'name' and s['operator'] == '1' and s['value'] == 'Wood', dict(s)
PY
step go to selection fills the view with it
click 100 354
waitfor '[ "$(darkin 200 192 70 12)" -gt 15 ] && sidestill'
click 240 198
waitfor '[ "$(redin 295 100 160 900)" -gt 100 ] && [ "$(redin 1120 100 155 900)" -gt 100 ]'
shot "$D/goto.png"
step copy selection to the live layer
click 240 216
waitfor 'title | grep -q "SELECTION:livelayer"'
printf 'command=save live layer\nfilename=%s\n' "$D/live1.gpkg" > "$D/save1.script"
"$EXE" "$D/save1.script"
waitfor '[ "$(ogrinfo -ro -q -al "$D/live1.gpkg" 2>/dev/null | grep -c "name (String) = Oak Wood")" = "$m" ]'
step F8 copies a second selection, a click on a passive square
click 112 812
waitfor 'title | grep -q "SELECTION:fields"'
mark
click 542 198
waitfor 'since "1 object selected"'
key F8
waitfor 'title | grep -q "SELECTION:livelayer"'
printf 'command=save live layer\nfilename=%s\n' "$D/live2.gpkg" > "$D/save2.script"
"$EXE" "$D/save2.script"
waitfor '[ "$(ogrinfo -ro -q -al "$D/live2.gpkg" 2>/dev/null | grep -c "fidx (")" = $((3 + m + 1)) ]'
step a click selects a live polygon
click 112 798
waitfor 'title | grep -q "SELECTION:livelayer"'
mark
click 706 603
waitfor 'since "1 object selected"'
step the Live layer section selects all and opens Actions
click 21 742
waitfor '! title | grep -q SELECTION'
click 42 58
waitfor '[ "$(darkin 220 158 60 12)" -gt 10 ] && sidestill'
mark
click 250 164
waitfor "since '$((3 + m + 1)) objects selected'"
waitfor '[ "$(darkin 170 102 100 12)" -gt 20 ]'
shot "$D/select-all.png"
closeDiscarding
cp "$log" "$D/first-run-log.txt"
step a second run loads the saved criteria from the recent list
start "$D/work/sel.geo"
waitfor 'grep -q "layers end" "$log"'
click 267 760
waitfor 'title | grep -q "SELECTION:"'
click 112 812
waitfor 'title | grep -q "SELECTION:fields"'
waitfor '[ "$(darkin 150 194 120 12)" -gt 15 ] && sidestill'
# The row's quick menu: "browse" and, under it, the file saved above.
hovermenu 210 201 295 212 130 12 20
mark
xdotool mousemove 360 218 click 1
waitfor "since '$m objects selected'"
shot "$D/reloaded.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
