// A layer's attribute table edited in the assembled program: a shapefile of
// a few points added through the Passive layers section, its properties'
// attribute page sorted from a column's header menu, a cell of the first
// displayed row edited and the update button pressed. The written dBase
// table, read by dbfdump, holds the edit in the record the sort put first,
// every other record as it was and in its order. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const dataPageHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
steady() {
  shot "$D/s1.png"; shot "$D/s2.png"
  convert "$D/s1.png" -crop "$3x$4+$1+$2" +repage "$D/c1.png" &&
    convert "$D/s2.png" -crop "$3x$4+$1+$2" +repage "$D/c2.png" || return 1
  local n
  n=$(compare -metric AE -fuzz 5% "$D/c1.png" "$D/c2.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -lt 5 ] 2>/dev/null
}
)SH";

} // namespace

TEST(XvfbDataPage, SortedTableEditIsWrittenToTheShapefilesRecord) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("dbfdump");
  const std::string dir = kvtest::freshDir("programdatapage");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + "trees.csv", "num,tree,x,y\n"
                                                   "3,cedar,100000,100000\n"
                                                   "1,alder,100010,100000\n"
                                                   "4,damson,100020,100010\n"
                                                   "2,birch,100030,100010\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                       work + "trees.shp", dir + "trees.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                       "Y_POSSIBLE_NAMES=y", "-oo", "AUTODETECT_TYPE=YES", "-select", "num,tree"})
          .exitCode,
      0);
  const std::string steps = std::string(dataPageHelpers) + R"SH(
step start
start
waitfor menuup
step add the shapefile as the first layer
addmenu
entry 330 109
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '[ "$(darkin 20 140 240 12)" -gt 20 ]'
step layer properties
props() {
  xdotool mousemove --window "$wid" 200 300; settle; rowmenu
  [ "$(rootdark 285 140 200 120)" -gt 60 ] || return 1
  entry 330 147
  # The editor opens once the program answers again (long under a loaded
  # sanitizer run); a second try before then would close it.
  local k
  answered
  for k in $(seq 1 40); do [ "$(pixel_at 600 300)" != "255 255 255" ] && return 0; sleep 0.25; done
  return 1
}
waitfor props
step the attribute page
click 454 176
waitfor 'steady 300 200 620 280'
step the own columns of the table, past the built-in ones
# The horizontal bar's thumb dragged to its end: the number and text
# columns stand last, the text of the first row at (731, 266).
xdotool mousemove --window "$wid" 400 474 mousedown 1 mousemove --window "$wid" 500 474 \
  mousemove --window "$wid" 900 474 mouseup 1
waitfor '[ "$(darkin 665 259 60 14)" -gt 10 ] && steady 300 200 620 280'
step sort descending from the header menu of the number column
# The header's menu arrow, once the pointer is over it; its fourth entry.
sortmenu() {
  xdotool mousemove --window "$wid" 586 246; settle
  xdotool mousemove --window "$wid" 590 249; settle
  click 590 249
  local k
  for k in $(seq 1 20); do [ "$(rootdark 590 270 140 180)" -gt 60 ] && break; sleep 0.25; done
  [ "$(rootdark 590 270 140 180)" -gt 60 ] || return 1
  xdotool mousemove 620 314; settle; xdotool mousemove 625 314; settle; xdotool click 1
  # A sorted column's header turns yellow.
  for k in $(seq 1 20); do [ "$(pixel_at 620 225)" = "255 255 153" ] && return 0; sleep 0.25; done
  return 1
}
waitfor sortmenu
waitfor 'steady 300 200 620 280'
step edit the text of the first displayed row
# The cell's editor takes the new text; the finished edit enables the red
# "Update file" button. Again while the click did not open the editor.
redin() { colourcount "$wid" "$3x$4+$1+$2" 179 255 0 76 0 76; }
edit() {
  xdotool mousemove --window "$wid" 725 266; settle; click 731 266
  key ctrl+a; typetext rowan; key Return
  local k
  for k in $(seq 1 20); do [ "$(redin 725 142 80 16)" -gt 10 ] && return 0; sleep 0.25; done
  return 1
}
waitfor edit
step the update button
click 767 150
waitfor 'dbfdump "$D/work/trees.dbf" | grep -q rowan'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The edit is in the record the sort put first (the largest number); the
  // others, and the records' order, are as the file had them.
  const kvtest::ToolResult dump = kvtest::runTool({"dbfdump", work + "trees.dbf"});
  ASSERT_EQ(dump.exitCode, 0);
  std::string rows;
  for (size_t at = 0; at < dump.out.size();) {
    size_t eol = dump.out.find('\n', at);
    if (eol == std::string::npos) eol = dump.out.size();
    std::string line = dump.out.substr(at, eol - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) rows += line.substr(first) + "|";
    at = eol + 1;
  }
  EXPECT_EQ(rows, "num tree|3 cedar|1 alder|4 rowan|2 birch|") << dump.out;
}
