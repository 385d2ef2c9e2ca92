// The main window's close cross, pressed while the notice of a recovered
// live layer is up, closes the window as it does without a notice: the
// program's own cross at the right of its title bar, and the desktop's
// close request.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramRecoveredClose, TheCloseCrossWorksWithTheRecoveryNoticeUp) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("program-recoveredclose");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
notice() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
           while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
# The program killed with a line in its live layer (drawn first when asked)
# and started again: the notice shows.
recovered() {
  start
  waitfor menuup
  [ "$1" = draw ] && drawline
  killnow
  start
  waitfor '[ -n "$(notice)" ]'
}
ended() {
  waitfor '! kill -0 $pid 2>/dev/null'
  wait "$pid" 2>/dev/null || true
  grep -q 'close a1' "$log" || { step "the window was not closed by the user"; exit 1; }
}
step the title bar close cross with the notice up
recovered draw
shot "$D/notice.png"
geom "$wid"
click $((WIDTH-9)) 9
ended
step the desktop close request with the notice up
recovered again
"$XSYNC" "$wid" --close || { step "the window takes no close request"; exit 1; }
ended
)SH");
  ASSERT_TRUE(r.ok) << r.report;
}
