// The main window's close cross, pressed while the notice of a recovered
// live layer is up, closes the window as it does without a notice: the
// program's own cross at the right of its title bar, and the desktop's
// close request. Each in a session of its own: a line drawn, the program
// killed and started again, the notice up, then the close.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramRecoveredClose, TheCloseCrossWorksWithTheRecoveryNoticeUp) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const struct {
    const char* id;
    const char* close;
  } roads[] = {
      {"titlecross", "geom \"$wid\"; click $((WIDTH-9)) 9"},
      {"desktopclose",
       "\"$XSYNC\" \"$wid\" --close || { step \"no close request taken\"; exit 1; }"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.id);
    const std::string dir = kvtest::freshDir(std::string("program-recoveredclose-") + road.id);
    const kvprog::SessionResult r = kvprog::runProgramSession(dir, std::string(R"SH(
notice() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
           while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
asked() { xdotool search --onlyvisible --name '^The project has not been saved$' >/dev/null 2>&1; }
step a line, then the program is killed
start
waitfor menuup
drawline
killnow
step started again: the recovery notice shows
start
waitfor '[ -n "$(notice)" ]'
step the close with the notice up
)SH") + road.close + R"SH(
# The program ends, or first asks what to keep (a change it has not yet
# taken as saved): then its "Discard" row, the one above "Cancel".
waitfor '! kill -0 $pid 2>/dev/null || asked'
if kill -0 $pid 2>/dev/null; then
  q=$(win '^The project has not been saved$'); geom "$q"
  clickin "$q" $((WIDTH/2)) $((HEIGHT-58))
fi
waitfor '! kill -0 $pid 2>/dev/null'
wait "$pid" 2>/dev/null || true
grep -q 'close a1' "$log" || { step "the window was not closed by the user"; exit 1; }
)SH");
    EXPECT_TRUE(r.ok) << r.report;
  }
}
