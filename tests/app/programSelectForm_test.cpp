// The select side page's form and criteria in the assembled program, over a
// shapefile of 50 squares made by ogr2ogr with a dBase date field: a click
// on a square shows its date in the "Selected objects" form as ogrinfo reads
// it; a criterion's value runs on Return and on Tab (what ogrinfo -sql
// finds), without "refresh map"; and a square picked that the criterion
// leaves out says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// Window pixels on the 1280 x 1024 screen: the map right of the 290-pixel
// column is centred at (787, 522); the project opens at 1:6,000 (1.5875 m a
// pixel) centred on (401450, 300700). The squares are 200 m wide, 300 m
// apart. Square i has the date 1990 + i % 30, month 1 + i % 12, day
// 1 + 7 i % 28.
const char* const selectFormHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
features() { grep -c '^OGRFeature' || true; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
pickrow() {
  local n; n=$(windows)
  click "$1" "$2"
  waitfor "[ \$(windows) -gt $n ]"
  [ "$5" = 0 ] || xdotool mousemove "$3" "$4" click --repeat "$5" 5
  xdotool mousemove "$3" "$4" click 1
  waitfor "[ \$(windows) -le $n ]"
}
# The world point under the window pixel X Y.
world() { echo "$((401450 + ($1 - 787) * 15875 / 10000)) $((300700 - ($2 - 522) * 15875 / 10000))"; }
# The form's date box of the last row (the fourth field), read by tesseract.
formdate() {
  "$SHOT" "$wid" 90x12+70+311 | convert ppm:- -colorspace gray -resize 600% -threshold 55% \
    -bordercolor white -border 20 png:- |
    tesseract - - --psm 7 -c tessedit_char_whitelist=0123456789- 2>/dev/null | tr -d ' \n'
}
# The criteria section's blue lines, read by tesseract.
bluelines() { ocr 4 236 286 30; }
ocr() {
  "$SHOT" "$wid" "$3x$4+$1+$2" | convert ppm:- -resize 300% png:- | tesseract - - 2>/dev/null |
    tr '\n' ' '
}
)SH";

// The fixture: the squares as a shapefile and a project showing them.
bool selectFormFixture(const std::string& dir) {
  const std::string work = dir + "work/";
  fs::create_directories(work);
  const char* const names[] = {"Oak Wood", "Ash Field", "Beech Copse", "Elm Row", "Pond"};
  std::string fields = "fidx,WKT,name,kind,surveyed\n";
  for (int i = 0; i < 50; ++i) {
    const int x = 400000 + (i % 10) * 300, y = 300000 + (i / 10) * 300;
    char row[256];
    snprintf(row, sizeof row,
             "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",%s,%d,%04d/%02d/%02d\n", i, x, y, x,
             y + 200, x + 200, y + 200, x + 200, y, x, y, names[i % 5], i % 3, 1990 + i % 30,
             1 + i % 12, 1 + (i * 7) % 28);
    fields += row;
  }
  if (!kvtest::writeFile(dir + "fields.csv", fields)) return false;
  if (kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                       work + "fields.shp", dir + "fields.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                       "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES"})
          .exitCode != 0)
    return false;
  if (!kvtest::writeFile(dir + "make.script",
                         "command=add layer\nfilename=" + work +
                             "fields.shp\ncommand=save project\nfilename=" + work + "sel.geo\n"))
    return false;
  return kvprog::runHeadless(dir, dir + "make.script").exitCode == 0;
}

// The lines of a file the session wrote.
std::vector<std::string> selectFormLines(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(kvtest::readFile(file));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

} // namespace

TEST(ProgramSelectForm, TheFormShowsEachDateAsOgrinfoReadsIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programselectform");
  ASSERT_TRUE(selectFormFixture(dir));
  const std::string steps = std::string(selectFormHelpers) + R"SH(
step start on the project
start "$D/work/sel.geo"
waitfor 'grep -q "layers end" "$log"'
step the select tool, the query list on the squares
click 267 760
waitfor 'title | grep -q "SELECTION:"'
click 112 812
waitfor 'title | grep -q "SELECTION:fields"'
for at in "542 198" "731 198" "920 198" "920 387"; do
  set -- $at
  step "a click on the square at $1 $2"
  mark
  click "$1" "$2"
  waitfor "since '1 object selected'"
  waitfor sidestill
  read X Y <<< "$(world "$1" "$2")"
  ogrinfo -ro -q -spat "$X" "$Y" "$X" "$Y" "$D/work/fields.shp" fields |
    sed -n 's/^ *surveyed (Date) = //p' | tr / - >> "$D/ogrinfo.txt"
  formdate >> "$D/form.txt"
  echo >> "$D/form.txt"
  shot "$D/form-$1-$2.png"
done
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::vector<std::string> want = selectFormLines(dir + "ogrinfo.txt");
  ASSERT_EQ(want.size(), 4u) << kvtest::readFile(dir + "ogrinfo.txt");
  // Four different days of four months: the form showed 1 January of each
  // year.
  EXPECT_EQ(selectFormLines(dir + "form.txt"), want);
}

TEST(ProgramSelectForm, ACriterionRunsOnReturnAndTabAndAPickItLeavesOutSaysSo) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programselectcriteria");
  ASSERT_TRUE(selectFormFixture(dir));
  const std::string steps = std::string(selectFormHelpers) + R"SH(
sql() {
  ogrinfo -ro -q "$D/work/fields.shp" -dialect SQLite \
    -sql "SELECT * FROM fields WHERE instr(name, '$1') > 0" | features
}
step start on the project
start "$D/work/sel.geo"
waitfor 'grep -q "layers end" "$log"'
click 267 760
waitfor 'title | grep -q "SELECTION:"'
click 112 812
waitfor 'title | grep -q "SELECTION:fields"'
step a criterion: name contains Wood, run by Return
click 100 136
waitfor '[ "$(darkin 200 140 60 12)" -gt 15 ] && sidestill'
click 240 146
waitfor '[ "$(darkin 4 270 60 12)" -gt 10 ] && sidestill'
pickrow 150 276 120 376 1
pickrow 170 300 120 352 0
click 170 324
typetext Wood
m=$(sql Wood)
step "ogrinfo -sql: $m"
[ "$m" -gt 0 ]
mark
key Return
waitfor "since '$m objects selected'"
shot "$D/return.png"
step the value changed to o, run by Tab
click 170 324
key ctrl+a
typetext o
p=$(sql o)
step "ogrinfo -sql: $p"
[ "$p" -gt 0 ] && [ "$p" != "$m" ]
mark
key Tab
waitfor "since '$p objects selected'"
shot "$D/tab.png"
step a click on an Ash Field square, which the criterion leaves out
mark
click 1070 711
waitfor "since 'no objects selected'"
waitfor sidestill
bluelines > "$D/blue.txt"

shot "$D/leftout.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // What tesseract read, its blanks dropped (it joins some words).
  std::string blue = kvtest::readFile(dir + "blue.txt");
  std::erase(blue, ' ');
  EXPECT_NE(blue.find("doesnotmeet"), std::string::npos) << blue << r.report;
}
