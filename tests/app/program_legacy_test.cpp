// The older style engine as the running program reaches it: its colour
// rules behind every colour button, and its one manager.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const legacyHelpers = R"SH(
rootdark() {
  timeout 30 import -window root png:- | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); sleep 0.2
         xdotool mousemove --window "$wid" "$1" "$2"; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
)SH";

} // namespace

// The live layer's properties, with the colour buttons of its mask page,
// make the older style engine's manager once, however many buttons are made.
TEST(ProgramLegacy, ColourButtonsOfTheMaskPageMakeOneManager) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-legacy-colours");
  const std::string steps = std::string(legacyHelpers) + R"SH(
start
waitfor menuup
key Escape
step the Live layer section, then its properties
click 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
for n in 1 2 3 4 5; do
  sleep 0.5; rest 230 74; click 230 74
  end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done
  tabs && break
done
tabs || { step "no live layer editor"; exit 1; }
step the site-mask tab
click 403 105
waitfor '[ "$(rootdark 300 385 160 20)" -gt 20 ]'
shot "$D/mask.png"
quit
n=$(grep -c "legacy style manager made" "$log")
[ "$n" = 1 ] || { step "legacy managers made: $n"; exit 1; }
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
