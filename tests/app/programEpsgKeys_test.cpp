// The EPSG chooser of the assembled window (Project section, "Map
// projection" -> "EPSG projection"), a pop-up window that the dialogs' own
// Escape path passes by: Escape closes it and nothing is chosen; Return
// takes the row its list shows, which the row's menu then offers among the
// recent codes.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbProgramEpsgKeys, EscapeClosesTheChooserAndReturnTakesItsRow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("programepsgkeys");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# The chooser's navy title strip (0, 0, 128), 400 by 18, on the screen.
chooserup() { [ "$(colourcount root 1280x1024+0+0 0 20 0 20 110 145)" -gt 4000 ]; }
# The "Map projection" row's menu, its last entry "EPSG projection" at 276.
projmenu() { hovermenu 250 130 300 124 100 14; }
# A recent code's entry below it.
recentrow() { [ "$(darkin 296 288 120 14)" -gt 10 ]; }
closemenu() { xdotool mousemove --window "$wid" 700 600; settle; key Escape; settle; }
step start
start
waitfor menuup
key Escape
settle
step the chooser, then Escape
projmenu
recentrow && { echo "a recent code before any was chosen" >&2; exit 1; }
entry 330 276
waitfor chooserup
key Escape
waitfor '! chooserup'
step Escape chose nothing
projmenu
recentrow && { echo "Escape chose a code" >&2; exit 1; }
step the chooser again, then Return
entry 330 276
waitfor chooserup
key Return
waitfor '! chooserup'
step Return took the code shown
closemenu
projmenu
waitfor recentrow
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
