// F3 opens the live layer's properties beside their row, wholly on screen:
// the editor's close cross shows at the top right of the map area, below the
// tab row (opened without a click's place, the editor sat at the window's
// top left with its header under the title strip).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbProgramKeysF3, TheLiveLayerPropertiesOpenBesideTheirRowOnScreen) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("programf3");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# The side bar's "Live layer" header, dark red, in sight.
liveheader() { rgbat 150 58 && [ "$R" -gt 90 ] && [ "$G" -lt 70 ] && [ "$B" -lt 70 ]; }
step start
start
waitfor menuup
key Escape
settle
step F3
key F3
# The editor's close cross at the top right of the map area, the side bar beside it.
waitfor 'dark 1259 78 && liveheader'
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
