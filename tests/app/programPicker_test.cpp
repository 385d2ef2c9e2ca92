// The palette's picker tool in the running program: with the live layer
// linked to a dBase table on its editor's data link page, the tool's list of
// attributes to copy holds the built-in values and the linked table's
// columns, less the one the column settings hide; and the Attributes tab
// offers the pick list a column setting names for a linked column, beside
// the row while the pointer rests on it, and the choice reaches the dBase
// table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The number of text lines in the box X Y W H of a grab: runs of pixel rows
// holding dark ink.
int pickerInkLines(const std::string& png, int x, int y, int w, int h) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", png, "-crop",
                       std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                           std::to_string(y),
                       "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate", "-scale",
                       "1x" + std::to_string(h) + "!", "-compress", "none", "pgm:-"});
  std::istringstream in(r.out);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  int lines = 0;
  bool inked = false;
  for (int v = 0, i = 0; i < height && in >> v; i++) {
    if (v > 0 && !inked) lines++;
    inked = v > 0;
  }
  return lines;
}

// Shell helpers: the live layer editor opened, its data link page linked to
// the work folder's dBase table, the editor closed.
const char* const kPickerLink = R"SH(
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); sleep 0.2; click "$1" "$2"; }
rclick() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
editorup() { [ "$(pixel_at 600 300)" != "255 255 255" ]; }
# The data link tab is chosen (navy); see the data link sessions.
linktab() { local p; p=$(pixel_at 497 105); set -- $p; [ "$1" -lt 120 ] && [ "$3" -gt 100 ]; }
# The live layer editor, from any state of the side bar (see the data
# link sessions).
openeditor() {
  local n k
  for n in $(seq 1 12); do
    if ! header 58; then click 100 42; sleep 0.5; continue; fi
    if header 74; then click 100 58; sleep 0.5; continue; fi
    entry 230 74
    for k in $(seq 1 20); do editorup && return 0; sleep 0.25; done
  done
  return 1
}
linktable() {
  openeditor
  click 532 105
  waitfor 'linktab && [ "$(pixel_at 300 127)" != "$(pixel_at 300 180)" ] || { click 532 105; sleep 1; false; }'
  click 340 133
  f=$(win '^Choose file and table')
  [ -n "$f" ]
  # The dBase type, again until the picker's file list shows the file.
  waitfor "rclick 699 188; sleep 0.3; [ \"\$(rootdark 620 296 200 12)\" -gt 0 ]"
  pickfile "$f" 296 185
  # The external field list shows the table's columns.
  waitfor '[ "$(darkin 624 216 290 14)" -gt 10 ]'
  click 918 78
  waitfor '! editorup'
}
)SH";

} // namespace

TEST(ProgramPicker, TheToolListsTheLinkedColumnsTheColumnSettingsShow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programpicker");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "id,name,pop,area\n1,Hill,12,3.5\n2,Dale,7,1.25\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/table.dbf",
                             dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  // The column settings hide the table's "area" (seen today, so they are
  // kept at start).
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  const std::string today = kvtest::runTool({"date", "-u", "+%Y-%m-%d"}).out.substr(0, 10);
  ASSERT_TRUE(
      kvtest::writeFile(config + "korvane5-columns.ini",
                        "[" + dir + "work/table.dbf]\nlast viewed=" + today + "\narea=no,80\n"));
  const std::string steps = std::string(kPickerLink) + R"SH(
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
step the live layer editor, its data link page, the dBase table
linktable
step the picker tool of the palette
click 134 760
# The tool chosen (its button green), its options shown: the list of
# attributes to copy, its first row "default caption"; then a grab once
# two in a row agree.
waitfor '[ "$(pixel_at 118 762)" = "0 128 0" ] && [ "$(darkin 115 795 140 10)" -gt 10 ]'
shot "$D/s1.png"
waitfor "sleep 0.2; shot '$D/s2.png'; cmp -s <(convert '$D/s1.png' rgb:-) <(convert '$D/s2.png' rgb:-) || { cp '$D/s2.png' '$D/s1.png'; false; }"
cp "$D/s2.png" "$D/picker.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programPicker/";
  fs::create_directories(keep);
  if (fs::exists(dir + "picker.png"))
    fs::copy_file(dir + "picker.png", keep + "picker.png", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // Caption, id and style number, then the table's id, name and pop: not
  // its hidden area.
  EXPECT_EQ(pickerInkLines(dir + "picker.png", 115, 792, 140, 94), 6);
}

TEST(ProgramPicker, ALinkedColumnsPickListChoiceReachesTheTable) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("dbfdump");
  const std::string dir = kvtest::freshDir("programpicker-list");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "id,name,kind\n1,Hill,oak\n2,Dale,ash\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/table.dbf",
                             dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  // The column settings name the pick list "Trees" for the table's "kind".
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  const std::string today = kvtest::runTool({"date", "-u", "+%Y-%m-%d"}).out.substr(0, 10);
  ASSERT_TRUE(kvtest::writeFile(config + "korvane5-columns.ini",
                                "[" + dir + "work/table.dbf]\nlast viewed=" + today +
                                    "\nkind=yes,80,Trees\n"));
  ASSERT_TRUE(kvtest::writeFile(config + "pickLists.txt",
                                "[pick list:Trees]\r\n0=ash\r\n1=beech\r\n2=oak\r\n\r\n"));
  const std::string steps = std::string(kPickerLink) + R"SH(
other() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1; }
form() { "$SHOT" "$wid" | convert - -crop 290x180+0+120 +repage "$1"; }
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
step the live layer linked to the dBase table
linktable
step a polygon, its Attributes tab
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
waitfor editpanel
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
step the form scrolled to its last rows, the linked ones
waitfor 'form "$D/f1.png"; click 281 292; sleep 0.3; form "$D/f2.png"; [ "$(convert "$D/f1.png" rgb:- | md5sum)" = "$(convert "$D/f2.png" rgb:- | md5sum)" ]'
step the pick list of the kind row, shown while the pointer rests on the row
# The list hangs from the row's right end, over the form's empty foot:
# "beech", its second text, shows there.
picks() { darkin 195 288 60 14; }
[ "$(picks)" -lt 3 ]
v0=$(darkin 64 270 50 12)
waitfor 'xdotool mousemove --window "$wid" 148 274 mousemove --window "$wid" 150 276; sleep 0.3; [ "$(picks)" -gt 10 ]'
shot "$D/list.png"
step beech chosen from the list: the row shows it, the list goes
waitfor '{ [ "$(picks)" -gt 10 ] || { xdotool mousemove --window "$wid" 148 274 mousemove --window "$wid" 150 276; sleep 0.3; }; }
  xdotool mousemove --window "$wid" 213 293 mousemove --window "$wid" 215 295; sleep 0.2; click 215 295; sleep 0.3
  [ "$(darkin 64 270 50 12)" != "$v0" ]'
step the pointer off the row: no list
xdotool mousemove --window "$wid" 150 150
waitfor '[ "$(picks)" -lt 3 ]'
click 47 44
waitfor '! editpanel'
step the program closed through its window, the project discarded
exitdiscard
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The row of id 1 holds the chosen value; the other row is as it was.
  std::istringstream dump(kvtest::runTool({"dbfdump", dir + "work/table.dbf"}).out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(dump, line);) {
    std::istringstream w(line);
    std::vector<std::string> cells;
    for (std::string c; w >> c;) cells.push_back(c);
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "Hill", "beech"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "Dale", "ash"}));
}
