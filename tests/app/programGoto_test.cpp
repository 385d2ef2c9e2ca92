// The go-to dialog of the scale bar in the assembled program, on a machine
// without the OSTN15 grid: a typed easting and northing show the latitude
// and longitude cs2cs gives, and a typed latitude and longitude take the map
// to the easting and northing cs2cs gives (by the datum's own
// transformation, as cs2cs has no grid either), read from the saved project.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// cs2cs from `from` to `to` of one position; false when it does not answer.
bool programGotoCs2cs(const char* from, const char* to, double a, double b, double& c, double& d) {
  char in[80];
  std::snprintf(in, sizeof in, "%.10f %.10f\n", a, b);
  const kvtest::ToolResult r = kvtest::runTool({"cs2cs", "-f", "%.10f", from, to}, in);
  return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &c, &d) == 2;
}

// The number in a file the session wrote; NaN when there is none.
double programGotoNumber(const std::string& file) {
  double v = NAN;
  if (std::sscanf(kvtest::readFile(file).c_str(), "%lf", &v) != 1) return NAN;
  return v;
}

} // namespace

TEST(XvfbProgramGoto, TypedPositionsBothWaysAgreeWithCs2cs) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("cs2cs");
  const std::string dir = kvtest::freshDir("programgoto");
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini",
                                "[page]\npaper width=210.000000\npaper height=297.000000\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "work/p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  ASSERT_TRUE(kvtest::writeFile(dir + "save.script",
                                "command=save project\nfilename=" + dir + "work/went.geo\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# True when (X, Y) of the screen is a light blue-grey (a dialog's face).
rootbox() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.02]" info:)" = 1 ]
}
# The go-to menu of the scale bar, its "go to coordinate" row, the dialog.
gotodialog() {
  waitfor '[ "$(colourcount root 90x12+284+377 0 90 0 90 0 90)" -gt 20 ] ||
           { xdotool mousemove --window "$wid" 282 707 mousemove --window "$wid" 283 708;
             sleep 1; false; }'
  xdotool mousemove 330 383 click 1
  waitfor 'rootbox 350 700'
}
# Opens the angle picker of the box at height $1 (its degrees box $2 below
# it) and copies the decimal degrees it shows into the file $3.
copydegrees() {
  xdotool mousemove 510 "$1" click 1
  waitfor "rootbox 700 $(($1 + 94))"
  printf '' | xclip -selection clipboard
  waitfor "xdotool mousemove 470 $(($1 + $2)) click 1 key ctrl+a key ctrl+c;
           xclip -o -selection clipboard > \"\$D/$3\" 2>/dev/null; [ -s \"\$D/$3\" ]"
  key Escape
  waitfor "! rootbox 700 $(($1 + 94))"
}
# Types decimal degrees $3 into the picker of the box at height $1 and
# presses its OK.
typedegrees() {
  xdotool mousemove 510 "$1" click 1
  waitfor "rootbox 700 $(($1 + 94))"
  xdotool mousemove 470 $(($1 + $2)) click 1
  key ctrl+a
  typetext "$3"
  xdotool mousemove 725 $(($1 + 121)) click 1
  waitfor "! rootbox 700 $(($1 + 94))"
}
step start
start "$D/work/p.geo"
settle
step grid to latitude and longitude
gotodialog
xdotool mousemove 510 544 click 1
key ctrl+a
typetext 412345
xdotool mousemove 510 572 click 1
key ctrl+a
typetext 200000
copydegrees 625 21 lat.txt
copydegrees 649 21 long.txt
shot "$D/typedgrid.png"
step latitude and longitude to grid
typedegrees 649 21 1.36
typedegrees 625 21 52.25
shot "$D/typedll.png"
xdotool mousemove 554 706 click 1
waitfor '! rootbox 350 700'
"$EXE" "$D/save.script"
waitfor 'grep -q "^centre y=" "$D/work/went.geo" 2>/dev/null'
sed -n 's/^centre x=//p' "$D/work/went.geo" > "$D/x.txt"
sed -n 's/^centre y=//p' "$D/work/went.geo" > "$D/y.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The grid position typed, shown as cs2cs converts it (to the picker's
  // six decimals; the longitude West of Greenwich, so shown without sign).
  double lat = 0, lon = 0;
  ASSERT_TRUE(programGotoCs2cs("EPSG:27700", "EPSG:4326", 412345, 200000, lat, lon));
  EXPECT_NEAR(programGotoNumber(dir + "lat.txt"), lat, 0.6e-6) << r.report;
  EXPECT_NEAR(programGotoNumber(dir + "long.txt"), -lon, 0.6e-6) << r.report;
  // The latitude and longitude typed: the map went where cs2cs puts them,
  // to the metre the dialog's boxes hold (it stayed at the grid typed
  // before, 412345 200000, when the typed angles were ignored).
  double e = 0, n = 0;
  ASSERT_TRUE(programGotoCs2cs("EPSG:4326", "EPSG:27700", 52.25, -1.36, e, n));
  EXPECT_EQ(programGotoNumber(dir + "x.txt"), std::round(e)) << r.report;
  EXPECT_EQ(programGotoNumber(dir + "y.txt"), std::round(n)) << r.report;
}
