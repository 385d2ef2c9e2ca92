// The monitor the program starts on, on an X server of two screens joined by
// Xinerama (1280 x 1024 and 1024 x 768, both from the desktop's origin, as
// mirrored displays lie): the first start, with no monitor stored, fills the
// first screen; the second chosen in the Help tab's preferences, the next
// start fills the second; a stored name whose monitor is now at another
// position (the number before its description is not its own) is still found
// by its description and size.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramMonitor, TheWindowStartsOnTheMonitorStoredByItsDisplayName) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("xdpyinfo");
  const std::string dir = kvtest::freshDir("programmonitor");
  const std::string steps = R"SH(
# Xvfb lays its screens over each other from (0, 0): each monitor is told
# by the size the window fills.
xdpyinfo -ext XINERAMA | grep -q "head #1: 1024x768" || { step "no second screen"; exit 1; }
settingsfile() { echo "$HOME/Documents/Korvane/configuration/korvane5/settings.ini"; }
stored() { tr -d '\r' < "$(settingsfile)" | sed -n 's/^monitor=//p'; }
# The main window fills the screen at X (the 3 pixels short at the bottom
# of the first screen aside).
fills() {
  geom "$wid"
  [ "$X" = "$1" ] && [ "$Y" = 0 ] && [ "$WIDTH" = "$2" ] && [ "$HEIGHT" -ge $(($3 - 3)) ] &&
    [ "$HEIGHT" -le "$3" ]
}
step first start: the first screen
start
waitfor 'fills 0 1280 1024'
shot "$D/first.png"
waitfor menuup
key Escape
step the Help tab preferences list both monitors and the second is chosen
# The Help tab green, then the Preferences row green.
helptab() { rgbat 487 16 && [ "$R" -lt 30 ] && [ "$G" -gt 60 ] && [ "$B" -lt 30 ]; }
waitfor 'helptab || { click 500 12; false; }'
click 150 102
waitfor 'rgbat 240 102 && [ "$R" -lt 30 ] && [ "$G" -gt 100 ]'
shot "$D/preferences.png"
# The monitor chooser's list opened below it (its first row selected, blue),
# its second row clicked.
click 440 408
waitfor 'rgbat 350 427 && [ "$B" -gt 150 ] && [ "$R" -lt 80 ]'
shot "$D/monitor-list.png"
click 350 442
waitfor '[ "$(stored)" = "2   (1024 x 768)" ]'
exitdiscard
step the next start fills the second screen
start
waitfor 'fills 0 1024 768'
shot "$D/second.png"
exitdiscard
step a stored name whose monitor now has another number is found by its size
sed -i 's/^monitor=.*/monitor=2   (1280 x 1024)\r/' "$(settingsfile)"
[ "$(stored)" = "2   (1280 x 1024)" ]
start
waitfor 'fills 0 1280 1024'
exitdiscard
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, steps, 480, "+xinerama -screen 0 1280x1024x24 -screen 1 1024x768x24");
  ASSERT_TRUE(r.ok) << r.report;
}
