// The layer editor's "Refresh map" button in the assembled program, driven
// through the window: grey until an edit, then dark, and a click on it
// redraws the map and greys it again.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

// The live layer's editor: a style choice enables "Refresh map" (its caption
// turns dark); a real click on it is taken (the refresh greys it again)
// while the editor stays open. The button tests the flag that its look
// follows, so it never looks clickable and ignores a click.
TEST(ProgramLayerEditRefresh, RefreshMapAnswersARealClickOnceEnabled) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("pler-refresh");
  const std::string steps = R"SH(
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
# The near-black pixels of the button's caption.
caption() { darkin 822 72 80 14; }
step start
start
step a line
drawline
step the Live layer section, then its properties
click 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
[ "$(caption)" -lt 5 ] || { step "Refresh map is dark before an edit"; exit 1; }
step one style per object type enables Refresh map
click 322 204
waitfor '[ "$(caption)" -gt 15 ]'
step a click on Refresh map is taken: the map is redrawn and the button greyed
rest 860 79
click 860 79
waitfor '[ "$(caption)" -lt 5 ]'
tabs || { step "the editor closed"; exit 1; }
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
