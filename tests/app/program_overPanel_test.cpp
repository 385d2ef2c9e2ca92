// The Live layer section's cursor-over panel in the program that scripts/run
// starts, driven as a user drives it (xdotool on its own X screen): with the
// section open, the pointer on a live object shows the panel with that
// object's values over the lower part of the section, the pointer on an
// empty part of the map or the object's removal empties it, the pointer
// leaving the map hides it, and with the attribute picker current the
// values take the picker's look.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramOverPanel, ListsTheLiveObjectUnderThePointerAndGoesWhenItLeavesTheMap) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programoverpanel");
  // Window pixels: the Live layer section's header is at y 58 once it is
  // open, and the cursor-over panel's top edge at y 211 with its outline
  // down the left column x 0 (blue with an object, silver without); the
  // line drawn runs through (700, 400) of the map, (700, 700) is empty map
  // and (100, 700) lies in the tool palette.
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
edge() { "$SHOT" "$wid" | convert - -format "%[pixel:p{0,300}]" info:; }
# The panel cut from a grab taken once it has stopped changing.
panelcrop() { steadygrab "$D/all.png" 290x90+0+211; convert "$D/all.png" -crop 290x90+0+211 +repage "$1"; }
# The hover report follows pointer moves: while the live layer is still being
# drawn after a change there is no object under the pointer yet, so each try
# moves the pointer off and back onto the line.
online() {
  xdotool mousemove --window "$wid" 701 401 mousemove --window "$wid" 700 400
  [ "$(edge)" = "srgb(0,0,255)" ]
}
step start
start
waitfor menuup
step open the Live layer section and draw a line
click 100 399
drawline
step the panel is not shown before the pointer comes back to the map
xdotool mousemove --window "$wid" 100 700
[ "$(edge)" != "srgb(0,0,255)" ] || { step "panel shown: $(edge)"; exit 1; }
step the pointer on the line shows the panel with the values of the line
xdotool mousemove --window "$wid" 700 400
waitfor online
panelcrop "$D/line.png"
step the pointer on empty map leaves the panel without an object
xdotool mousemove --window "$wid" 700 700
waitfor '[ "$(edge)" = "srgb(192,192,192)" ]'
step the pointer leaving the map hides the panel
xdotool mousemove --window "$wid" 100 700
waitfor '[ "$(edge)" != "srgb(192,192,192)" ] && [ "$(edge)" != "srgb(0,0,255)" ]'
step back on the line, the live layer cleared by a script empties the panel
xdotool mousemove --window "$wid" 700 400
waitfor online
printf 'command=clear live layer\n' > "$D/clear.script"
"$EXE" "$D/clear.script"
waitfor '! dark 700 400'
waitfor '[ "$(edge)" = "srgb(192,192,192)" ]'
step a new line to hover
drawline
step with the attribute picker current the values of the line take its look
click 134 760
waitfor 'grep -q "The picker tool" "$log"'
xdotool mousemove --window "$wid" 700 400
waitfor online
panelcrop "$D/picker.png"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_TRUE(
      kvtest::matchesReference(dir + "line.png", "tests/app/ref/overpanel_line.png", 10, 40));
  EXPECT_TRUE(
      kvtest::matchesReference(dir + "picker.png", "tests/app/ref/overpanel_picker.png", 10, 40));
}
