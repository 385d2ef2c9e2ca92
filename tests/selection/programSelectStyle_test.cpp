// The select page over a live layer of six squares in the assembled
// program: a criterion typed and run by Return selects what ogrinfo -where
// finds and outlines just those squares; one style applied to them from the
// Actions section fills them in it while the outline and the page's count
// stay; a click on a square the criterion leaves out says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramSelectStyle, OneStyleAppliedKeepsTheOutlineAndTheCount) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  if (!fs::exists(KV_XSYNC_EXE)) GTEST_SKIP() << "kv_xsync is built with the app tests";
  const std::string dir = kvtest::freshDir("programselectstyle");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  // Six squares 100 m wide, 200 m apart; COUNT 0..5.
  std::string live = "WKT,COUNT\n";
  for (int i = 0; i < 6; ++i) {
    const int x = 400000 + i * 200, y = 300000;
    char row[200];
    std::snprintf(row, sizeof row, "\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",%d\n", x, y, x,
                  y + 100, x + 100, y + 100, x + 100, y, x, y, i);
    live += row;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "live.shp", dir + "live.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                             "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load live layer\nfilename=" + work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "st.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // 1:6,000 (1.5875 m a pixel) centred on the squares: (787, 522) is
  // (400550, 300050); square i spans x 472 + 126 i .. 535 + 126 i and
  // y 491..554.
  std::string geo = kvtest::readFile(work + "st.geo");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"centre x=", "400550"},
                                   {"centre y=", "300050"},
                                   {"scale=", "6000"}}) {
    const size_t at = geo.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = geo.find_first_of("\r\n", at + 1);
    geo.replace(at + 1, end - at - 1, key + value);
  }
  ASSERT_TRUE(kvtest::writeFile(work + "st.geo", geo));
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
pickrow() {
  local n; n=$(windows)
  click "$1" "$2"
  waitfor "[ \$(windows) -gt $n ]"
  [ "$5" = 0 ] || xdotool mousemove "$3" "$4" click --repeat "$5" 5
  xdotool mousemove "$3" "$4" click 1
  waitfor "[ \$(windows) -le $n ]"
}
# Reddish pixels (the selection's outline) round square $1, and its pixels
# of the Water style's light blue inside.
redround() { colourcount "$wid" "80x80+$((432 + 126 * $1))+482" 205 255 0 152 0 152; }
blueof() { colourcount "$wid" "30x30+$((457 + 126 * $1))+507" 150 200 195 235 225 255; }
# The squares outlined, and the squares filled light blue, as "0 1 2 ".
outlined() { for i in 0 1 2 3 4 5; do [ "$(redround $i)" -gt 100 ] && printf '%s ' $i; done; }
# The signature of the picture of the page's count in its title row.
counted() { "$SHOT" "$wid" "100x14+108+51" | convert ppm:- -format '%#' info:; }
watery() { for i in 0 1 2 3 4 5; do [ "$(blueof $i)" -gt 800 ] && printf '%s ' $i; done; }
step start on the project
start "$D/work/st.geo"
waitfor 'grep -q "layers end" "$log"'
click 267 760
waitfor 'title | grep -q "SELECTION:livelayer"'
step a criterion COUNT less than 3, run by Return
click 240 146
waitfor '[ "$(darkin 4 270 60 12)" -gt 10 ] && sidestill'
pickrow 150 276 120 408 0
pickrow 170 300 120 384 0
click 170 324
typetext 3
n=$(ogrinfo -ro -q "$D/work/live.shp" live -where "COUNT < 3" | grep -c '^OGRFeature')
step "ogrinfo -where: $n"
[ "$n" = 3 ]
mark
key Return
waitfor "since '$n objects selected'"
waitfor '[ "$(outlined)" = "0 1 2 " ]'
waitfor sidestill
three=$(counted)
shot "$D/criterion.png"
step the Water style applied to the selection from the Actions section
click 100 354
waitfor '[ "$(darkin 120 228 150 12)" -gt 10 ] && sidestill'
nw=$(windows)
click 200 234
waitfor "[ \$(windows) -gt $nw ]"
xdotool mousemove 370 326 click 1
mark
xdotool mousemove 619 812 click 1
waitfor "[ \$(windows) -le $nw ]"
waitfor '[ "$(watery)" = "0 1 2 " ]'
waitfor sidestill
step "outlined: $(outlined)"
# The outline stays on the three squares, and the page still says they are
# selected, as it did after Return.
[ "$(outlined)" = "0 1 2 " ]
[ "$(counted)" = "$three" ]
shot "$D/styled.png"
step a click on square 4, which the criterion leaves out, says why
mark
click 976 522
waitfor "since 'no objects selected'"
waitfor sidestill
said=$(ocrline 0 250 290 16)
step "the page says: $said"
echo "$said" | tr -d ' ' | grep -qi "notmeet"
[ "$(outlined)" = "" ]
shot "$D/leftout.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
