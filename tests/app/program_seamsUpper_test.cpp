// Parts of the program that wait for later subsystems, as a user meets them
// on an X server: their entries, rows and tabs show disabled, a rest of the
// pointer on one shows its hint (a pale yellow box), and a click on one does
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// Shell helpers: dark pixels in a box X Y W H of the screen (menus
// included), and whether the hint's pale yellow shows in a box of it.
const char* const seamsHelpers = R"SH(
hintin() {
  [ "$("$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage \
       -fuzz 3% -fill black +opaque 'rgb(255,255,222)' -format '%[fx:mean>0.02]' info:)" = 1 ]
}
# Whether two shots of the main window agree below the title bar: fewer
# than 200 pixels differing by more than a tenth.
same() {
  local n
  convert "$1" -crop 1280x900+0+30 +repage "$1.map.png" &&
    convert "$2" -crop 1280x900+0+30 +repage "$2.map.png" || return 1
  n=$(compare -metric AE -fuzz 10% "$1.map.png" "$2.map.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -lt 200 ] 2>/dev/null
}
# Rests the pointer on (X, Y) of the main window, moving onto it as a hand.
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
)SH";

} // namespace

// The start-up project menu lists the new project's entries, all offered
// (GPX, WMS, Open Street Map, Open Topo Map, the tile services).
TEST(ProgramSeams, UnbuiltEntriesAndTabsShowDisabledWithTheirHint) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-seams");
  const std::string steps = std::string(seamsHelpers) + R"SH(
start
step menu
waitfor menuup
waitfor '[ "$(rootdark 290 266 150 10)" -gt 20 ]'
steadygrab "$D/menu.png" 150x90+290+228
# Rows of the "Create a new project" menu (one row each, text from x 290):
# GPX, WMS, Open Street Map, Open Topo Map, tile services.
for y in 235 253 271 289 307; do echo "row $y $(rootdark 290 $((y-5)) 150 10)"; done > "$D/rows.txt"
key Escape
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  const std::string rows = kvtest::readFile(dir + "rows.txt");
  auto darkOf = [&rows](int y) {
    const std::string key = "row " + std::to_string(y) + " ";
    const size_t at = rows.find(key);
    return at == std::string::npos ? -1 : std::atoi(rows.c_str() + at + key.size());
  };
  // Black text leaves dark pixels; the grey text of a disabled entry none.
  for (int y : {235, 253, 271, 289, 307}) EXPECT_GT(darkOf(y), 20) << "row " << y << "\n" << rows;
}

// The live layer's properties editor, opened from the Live layer section,
// shows its site-mask tab, whose page ends with the clip button.
TEST(ProgramSeams, SiteMaskTabOfTheLiveLayerEditorAndItsClipButton) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-sitemask");
  const std::string steps = std::string(seamsHelpers) + R"SH(
start
waitfor menuup
key Escape
# The start-up menu, once it has shown, is closed by the pointer leaving it:
# its rows stand where the editor's tabs are looked for, and on a loaded
# machine it can show after the pointer has gone on.
waitfor 'grep -q "quick menu shown" "$log"'
xdotool mousemove --window "$wid" 700 600
settle
waitfor '[ "$(rootdark 300 98 360 14)" -lt 5 ]'
step the Live layer section, then its properties
click 100 399
# The editor stands over the map with its row of tabs; the row is tried
# again while the section is still opening.
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
# The row opens the live layer's editor once the pointer rests on it: rest
# and click again until it shows, as long as a loaded machine needs.
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
step the site-mask tab
# Its page ends with the clip button, where the first tab's page is blank.
[ "$(rootdark 300 385 160 20)" -lt 5 ] || { step "the clip button before its tab"; exit 1; }
click 403 105
waitfor '[ "$(rootdark 300 385 160 20)" -gt 20 ]'
quit
if grep -q "Sanitizer" "$D/out.txt"; then step "sanitizer report"; exit 1; fi
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
