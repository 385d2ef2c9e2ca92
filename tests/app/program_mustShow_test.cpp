// One user session of the program that scripts/run starts, from a first
// line to reopening a project: undo, save as, a killed program recovered,
// the numeric pad's zoom with the scale bar following, a captioned polygon,
// a project opened through the project panel and F2's side-bar section. In
// the sanitizer build the program must give no report and never end by
// itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const mustShowHelpers = R"SH(
popup() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
          while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
inkat() {
  [ "$("$SHOT" "$wid" |
       convert - -crop $3x$4+$1+$2 +repage -colorspace Gray -format "%[fx:minima<0.5]" info:)" = 1 ]
}
bluish() {
  [ "$("$SHOT" "$wid" |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.03]" info:)" = 1 ]
}
bar() { "$SHOT" "$wid" | convert - -crop 290x25+0+695 +repage "$1"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Types a name into the drawing manager's file dialog (its name box at the
# top, with no folder line above it) and presses OK.
drawingname() {
  local f; f=$(win '^Select or name new "dra" file$'); geom "$f"
  clickin "$f" $((WIDTH-119)) 14
  typetext "$1"
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  waitfor "! xdotool search --onlyvisible --name '^Select or name new \"dra\" file$' >/dev/null"
}
alive() { kill -0 $pid 2>/dev/null || { step "the program ended by itself"; exit 1; }; }
)SH";

// A GeoPackage made by GDAL of two tables on the British grid: "across" a
// line from west to east, "down" a line from north to south.
bool mustShowGpkg(const std::string& dir) {
  const std::string out = dir + "work/two.gpkg";
  const struct {
    const char* table;
    const char* wkt;
  } tables[] = {{"across", "LINESTRING(399000 300000,401000 300000)"},
                {"down", "LINESTRING(400000 301000,400000 299000)"}};
  bool first = true;
  for (const auto& t : tables) {
    const std::string csv = dir + t.table + ".csv";
    if (!kvtest::writeFile(csv, std::string("id,WKT\n1,\"") + t.wkt + "\"\n")) return false;
    std::vector<std::string> args = {"ogr2ogr", "-q"};
    if (!first) args.push_back("-update");
    for (const char* a : {"-f", "GPKG"}) args.push_back(a);
    args.push_back(out);
    args.push_back(csv);
    for (const char* a : {"-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs",
                          "EPSG:27700", "-nln"})
      args.push_back(a);
    args.push_back(t.table);
    args.push_back("-nlt");
    args.push_back("LINESTRING");
    if (kvtest::runTool(args).exitCode != 0) return false;
    first = false;
  }
  return true;
}

} // namespace

TEST(ProgramMustShow, OneSessionFromAFirstLineToAReopenedProject) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("program-mustshow");
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(mustShowGpkg(dir));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(mustShowHelpers) + R"SH(
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
step start
start
waitfor menuup
step a GeoPackage layer through the table list of the picker
addmenu
entry 330 128
f=$(win '^Choose file and table$'); geom "$f"
# The file's tables are listed once it is chosen.
tableink() {
  "$SHOT" "$f" | convert - -crop "160x12+$((WIDTH-200))+82" +repage \
    -colorspace Gray -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
clickin "$f" 300 89
waitfor '[ "$(tableink)" -gt 10 ]'
timeout 30 import -window "$f" "$D/tables.png"
# The second table of the list, not the first the picker offers.
clickin "$f" $((WIDTH-120)) 88
pickok "$f"
waitfor "! xdotool search --onlyvisible --name '^Choose file and table$' >/dev/null"
# The map has repainted where the picker was (its pixels stay on the screen
# until then) before it is judged.
settle
# Framed: the line from north to south down the middle of the map.
waitfor '[ "$(darkin 775 40 20 960)" -gt 300 ]'
waitfor 'boxstill 300 500 400 40'
shot "$D/gpkg.png"
[ "$(darkin 300 500 400 40)" -lt 40 ] || { step "the other table is drawn"; exit 1; }
alive
# The Project section opens in place of the Passive layers section.
sideclick 40 43
step a line, undone
drawline
click 240 777
waitfor '! dark 700 400 && ! dark 900 425'
alive
step save the project as a new name
inkat 190 87 80 14 || click 40 43
waitfor 'inkat 190 87 80 14'
click 240 94
waitfor 'inkat 300 106 120 14'
click 330 113
name '^Select or name new "geo" file$' first
waitfor '[ -s "$D/work/first.geo" ]'
alive
step a line again, then the program is killed
drawline
killnow
step started again: the live layer is recovered
start
waitfor '[ -n "$(popup)" ]'
m=$(popup); geom "$m"
clickin "$m" $((WIDTH/2)) $((HEIGHT/2))
waitfor '[ -z "$(popup)" ]'
waitfor '[ "$(darkin 300 40 960 960)" -gt 300 ]'
shot "$D/recovered.png"
alive
step the project opened through the project panel shows its saved view
openproject
openeddrawn
# The north-south line of its saved view, and nothing left of the dialog
# that stood over the map.
waitfor '[ "$(darkin 775 40 20 960)" -gt 300 ] && [ "$(darkin 320 70 400 30)" -lt 5 ]'
steadygrab "$D/opened.png" 20x960+775+40
alive
step one minus on the numeric pad zooms out twice and the scale bar follows
xdotool mousemove --window "$wid" 700 600
n1=$(darkin 775 40 20 960)
bar "$D/bar1.png"
waitfor '[ "$(xdotool getwindowfocus)" = "$wid" ]'
key KP_Subtract
waitfor '[ "$(darkin 775 40 20 960)" -lt $((n1*2/3)) ]'
# Counted once the map has been drawn whole at the new scale.
steadygrab "$D/zoomed.png" 20x960+775+40
n2=$(darkin 775 40 20 960)
echo "$n1 $n2" > "$D/zoom.txt"
waitfor 'bar "$D/bar2.png" && ! same "$D/bar1.png" "$D/bar2.png"'
alive
step previous view: Backspace of the pan tool
click 20 743
waitfor 'grep -q "settool pan" "$log"'
xdotool mousemove --window "$wid" 700 600
# Keys go to the window that has the keyboard: after a dialog, wait for the
# main window to have it back.
waitfor '[ "$(xdotool getwindowfocus)" = "$wid" ]'
key BackSpace
waitfor '[ "$(darkin 775 40 20 960)" -gt $((n1*9/10)) ]'
waitfor 'bar "$D/bar3.png" && same "$D/bar1.png" "$D/bar3.png"'
alive
step a polygon, its edit panel from the object menu, a caption
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 500 200
click 650 250
click 550 340
click 550 340 3
confirmnew
# The object menu opens at the pointer: its first row edits the object.
popmenu 565 265
xdotool mousemove 590 267 click 1
waitfor editpanel
click 135 115
typetext "Hill"
click 47 45
waitfor '! editpanel'
shot "$D/captioned.png"
alive
step the live layer saved through the file dialog in a folder of its own
mkdir -p "$D/work/drawings"
popmenu 565 265
xdotool mousemove 590 358 click 1
drawingname "$D/work/drawings/first"
waitfor '[ -s "$D/work/drawings/first.dra" ]'
alive
step saved again: the file dialog opens in the folder last used for drawings
popmenu 565 265
# Now with a file of its own, the row offers "browse" beside it.
n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
xdotool mousemove 590 358
waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
xdotool mousemove 640 358; settle
xdotool mousemove 690 358 click 1
drawingname second
waitfor '[ -s "$D/work/drawings/second.dra" ]'
alive
step F2 opens its side-bar section
bluish 200 260 && { step 'the Styles section was open before F2'; exit 1; }
key F2
waitfor 'bluish 200 260'
alive
quit
if grep -q "Sanitizer" "$D/out.txt"; then step "sanitizer report"; exit 1; fi
)SH");
  EXPECT_TRUE(r.ok) << r.report;
  ASSERT_TRUE(r.ok);
  // One press zoomed out twice: the north-south line is half as long.
  long before = 0, after = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "zoom.txt").c_str(), "%ld %ld", &before, &after), 2);
  EXPECT_NEAR(double(after) / double(before), 0.5, 0.12) << before << " " << after;
  // The caption typed in the edit panel is in the saved live layer.
  EXPECT_NE(kvtest::readFile(dir + "work/drawings/second.dra").find("Hill"), std::string::npos);
}

// A captioned polygon's label is drawn in the same font after the project is
// saved, the program ended and started again, and the project opened from
// the start-up menu's recent list: the label's pixels agree.
TEST(ProgramMustShow, ALabelKeepsItsFontAfterTheProjectIsReopenedInANewRun) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("program-labelfont");
  std::filesystem::create_directories(dir + "work");
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(mustShowHelpers) + R"SH(
label() { "$SHOT" "$wid" | convert - -crop 160x40+520+280 +repage "$1"; }
stable() { label "$D/l1.png" && label "$2" && same "$D/l1.png" "$2"; }
step start
start
waitfor menuup
key Escape
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
step a polygon captioned Hill Farm
click 500 200
click 750 250
click 550 400
click 550 400 3
waitfor editpanel
click 135 115
typetext "Hill Farm"
click 47 44
waitfor '! editpanel'
waitfor '[ "$(darkin 540 290 120 20)" -gt 20 ] && stable x "$D/before.png"'
step the project saved under a new name
inkat 190 87 80 14 || click 40 43
waitfor 'inkat 190 87 80 14'
click 240 94
waitfor 'inkat 300 106 120 14'
click 330 113
name '^Select or name new "geo" file$' first
waitfor '[ -s "$D/work/first.geo" ]'
step the program ended and started again
click 1268 10
waitfor '! kill -0 $pid 2>/dev/null || [ "$(xdotool search --onlyvisible --pid $pid | wc -l)" -gt 1 ]'
if kill -0 $pid 2>/dev/null; then xdotool mousemove 612 396 click 1; fi
waitfor '! kill -0 $pid 2>/dev/null'
start
step the project opened from the recent list of the start-up menu
waitfor menuup
waitfor 'inkat 400 102 200 12'
click 420 108
waitfor '[ "$(darkin 540 290 120 20)" -gt 20 ] && stable x "$D/after.png"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  const kvtest::ToolResult c =
      kvtest::runTool({"compare", "-metric", "AE", dir + "before.png", dir + "after.png", "null:"});
  EXPECT_EQ(std::atoi(c.err.c_str()), 0) << c.err;
}
