// The lower layers' links in the program that scripts/run starts, driven as a
// user drives it (xdotool on its own X screen): a long read (a shapefile
// loaded into the live layer) reports its progress to the busy window, which
// goes when the read is over, and a turn
// of the wheel over the map brings the pointer to the map's centre.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramSeamsLower, ProgressReachesTheBusyWindowAndTheWheelRecentresThePointer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programseamslower");
  // Window pixels on a 1280 x 1024 screen: the map fills the window right of
  // the 290-pixel left column, 990 pixels wide, centred at (785, 521.5).
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
step a shapefile of 3000 points, read in steps of 256 rows
{
  echo "x,y"
  for i in $(seq 0 2999); do echo "$((400000 + i % 60 * 50)),$((300000 + i / 60 * 50))"; done
} > "$D/pts.csv"
ogr2ogr -f "ESRI Shapefile" "$D/pts.shp" "$D/pts.csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y
printf 'command=load live layer\nfilename=%s\n' "$D/pts.shp" > "$D/load.script"
step start, then hand the running window the script that loads it into the live layer
start
"$EXE" "$D/load.script"
step the read reported into the busy window, which went when it was over
waitfor 'grep -q "busy window: progress over" "$log"'
grep "busy window: progress" "$log"
grep -q "busy window: progress [1-9][0-9]*%" "$log"
step one wheel turn over the map away from its centre
geom "$wid"
xdotool mousemove --window "$wid" 1000 300
click 1000 300 4
at() {
  eval "$(xdotool getmouselocation --shell)"
  local dx=$((X - WX - 785)) dy=$((Y - WY - 521))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
WX=$X; WY=$Y
waitfor at
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
