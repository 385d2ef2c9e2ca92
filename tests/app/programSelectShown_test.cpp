// A selection by criteria in the assembled program, shown and listed: a
// passive shapefile layer of 2,000 squares made by ogr2ogr, opened at
// 1:40,000. "COUNT less than 10" selects what ogrinfo -where finds; the map
// highlights the selected block at once, and only it; the "Selected
// objects" form shows record 1's values and another record's after the
// slider moved. "copy selection to the live layer" leaves the copies
// selected there; after "permanently delete selection" and "restore
// previous live layer", "select all" selects the drawing brought back; a
// single click then leaves only the clicked object highlighted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramSelectShown, ASelectionByCriteriaIsHighlightedAndListedAndSurvivesItsActions) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programselectshown");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  // 50 by 40 squares of 100 m, 150 m apart from (440000, 111000); the 7
  // columns by 30 rows at the south-west corner have COUNT below 10. The
  // first object's name is the only "Kestrel".
  std::string rows = "fidx,WKT,name,COUNT\n";
  for (int i = 0; i < 2000; ++i) {
    const int c = i % 50, r = i / 50, x = 440000 + c * 150, y = 111000 + r * 150;
    const bool block = c < 7 && r < 30;
    char row[256];
    snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",%s,%d\n", i, x, y,
             x, y + 100, x + 100, y + 100, x + 100, y, x, y,
             i == 0  ? "Kestrel"
             : block ? "Plover"
                     : "Heron",
             block ? i % 9 : 10 + i % 90);
    rows += row;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "counts.csv", rows));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                       work + "counts.shp", dir + "counts.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                       "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES"})
          .exitCode,
      0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script",
                                "command=add layer\nfilename=" + work +
                                    "counts.shp\ncommand=goto\nx=443000\ny=113500\nscale=40000\n"
                                    "command=save project\nfilename=" +
                                    work + "sel.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  // Window pixels: the map is centred on (443000, 113500) at (787, 522),
  // 10.583 m a pixel; square (c, r) is centred at (508 + 14.17 c,
  // 753.5 - 14.17 r). The block spans x 503..598 and y 327..758.
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
pickrow() {
  local n; n=$(windows)
  click "$1" "$2"
  waitfor "[ \$(windows) -gt $n ]"
  [ "$5" = 0 ] || xdotool mousemove "$3" "$4" click --repeat "$5" 5
  xdotool mousemove "$3" "$4" click 1
  waitfor "[ \$(windows) -le $n ]"
}
# Reddish pixels (the selection's highlight) in the box X Y W H.
redin() { colourcount "$wid" "$3x$4+$1+$2" 205 255 0 152 0 152; }
# The form's "name" value.
formname() { ocrline 60 272 140 18; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
step start on the project at 1:40,000
start "$D/work/sel.geo"
waitfor 'grep -q "layers end" "$log"'
step the select tool, the query layer counts, a criterion COUNT less than 10
click 267 760
waitfor 'grep -q "update no objects selected" "$log"'
click 112 812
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
mark
click 170 324
typetext 10
click 245 222
waitfor "since '$n objects selected'"
step the block is highlighted at 1:40,000, nothing else is
waitfor '[ "$(redin 490 340 12 400)" -gt 300 ] && [ "$(redin 598 340 12 400)" -gt 300 ]'
[ "$(redin 640 150 600 700)" = 0 ]
shot "$D/highlighted.png"
step the form shows record 1, then the record the slider moves to
click 100 58
waitfor 'formname | grep -q Kestrel'
shot "$D/record1.png"
click 200 79
# Another object's values, not an empty form.
waitfor '! formname | grep -q Kestrel && [ "$(darkin 60 255 100 50)" -gt 40 ]'
step copy selection to the live layer: the copies are selected there
click 100 336
waitfor '[ "$(darkin 140 210 130 12)" -gt 20 ] && sidestill'
mark
click 240 216
waitfor "since '$n objects selected'"
waitfor '[ "$(redin 490 340 12 400)" -gt 300 ]'
step delete them, restore the previous live layer, select all
click 100 336
waitfor '[ "$(darkin 140 120 130 12)" -gt 20 ] && sidestill'
mark
click 240 127
waitfor 'since "no objects selected"'
waitfor '[ "$(darkin 150 336 120 12)" -gt 20 ] && sidestill'
click 240 342
waitfor 'grep -q "doClick restore $n" "$log"'
click 100 76
waitfor '[ "$(darkin 200 158 60 12)" -gt 10 ] && sidestill'
mark
click 240 164
waitfor "since '$n objects selected'"
step a single click on one object leaves only it highlighted
mark
click 551 711
waitfor 'since "1 object selected"'
waitfor '[ "$(redin 535 695 32 32)" -gt 20 ] && [ "$(redin 488 320 20 300)" = 0 ]'
shot "$D/one.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
