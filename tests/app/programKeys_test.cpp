// The keys of the Map tab and the object menu in the program that scripts/run
// starts, driven as a user drives it (xdotool on its own X screen): one press
// of an arrow key pans a fifth of the view, one press of the numeric pad's
// minus zooms out twice and the scale bar follows at once, F2 opens its
// side-bar section (the Styles section), and the object menu opened by a
// right press stays open at that press's release.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// Shell helpers of these sessions.
const std::string keysHelpers = R"SH(
# True when the 5 x 5 pixels around (X, Y) hold a near-black one.
darkat() {
  [ "$("$SHOT" "$wid" |
       convert - -crop 5x5+$(($1-2))+$(($2-2)) +repage -colorspace Gray \
         -format "%[fx:minima<0.25]" info:)" = 1 ]
}
# True when (X, Y) is no longer near white.
notwhite() {
  [ "$("$SHOT" "$wid" |
       convert - -format "%[fx:min(p{$1,$2}.r,min(p{$1,$2}.g,p{$1,$2}.b))<0.9]" info:)" = 1 ]
}
# True when (X, Y) is blue-tinted (the Styles section's rows).
bluish() {
  [ "$("$SHOT" "$wid" |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.03]" info:)" = 1 ]
}
bar() { "$SHOT" "$wid" | convert - -crop 290x25+0+695 +repage "$1"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# True when the W x H pixels from (X, Y) hold text (a pixel darker than half grey).
inkat() {
  [ "$("$SHOT" "$wid" |
       convert - -crop $3x$4+$1+$2 +repage -colorspace Gray -format "%[fx:minima<0.5]" info:)" = 1 ]
}
# Closes the window; where the program asks, takes "Discard any changes to
# the project and exit"; waits for the program's own exit and its status.
closeDiscarding() {
  local ask='^The project has not been saved$'
  click 1268 11
  waitfor "! kill -0 $pid 2>/dev/null || xdotool search --onlyvisible --name '$ask' >/dev/null"
  if kill -0 $pid 2>/dev/null; then
    local dlg; dlg=$(win "$ask"); geom "$dlg"
    clickin "$dlg" $((WIDTH/2)) $((HEIGHT-58))
    waitfor '! kill -0 $pid 2>/dev/null'
  fi
  wait $pid
}
)SH";

} // namespace

TEST(XvfbProgramKeys, KeysPanZoomAndOpenSectionsAndTheObjectMenuStaysOpen) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programkeys");
  // Window pixels on a 1280 x 1024 screen: the map fills the window right of
  // the 290-pixel left column, 990 pixels wide, centred at (785, 521.5); the
  // scale bar's scale row is at y 695-720 of the left column.
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, keysHelpers + R"SH(
step start
# The leak checker is on in the sanitizer build: the program's own exit below
# must find no leak (third-party ones are suppressed by name).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
start
step line
# The new line is confirmed in its edit panel, which gives the side bar back.
drawline
step F2 opens the Styles section and the editor of the project style set
if bluish 200 260; then step 'the Styles section was open before F2'; exit 1; fi
key F2
waitfor 'bluish 200 260'
# The new project's set (a copy of the system set) opens beside the map,
# its dark title strip along the top; its close cross gives the map back.
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
step one Right press pans a fifth of the map width
xdotool mousemove --window "$wid" 700 600
bar "$D/bar1.png"
key Right
waitfor 'darkat 502 400 && darkat 702 425'
shot "$D/pan.png"
step one minus press on the numeric pad zooms out twice
# A user's pace: key releases within 200 ms of a handled one count as repeats.
sleep 0.3
key KP_Subtract
waitfor 'darkat 644 461 && darkat 744 473'
shot "$D/zoom.png"
step the scale bar shows the new scale without a hover
# The new scale, the same in two grabs half a second apart: drawn whole.
waitfor 'bar "$D/bar2.png" && ! same "$D/bar1.png" "$D/bar2.png" && sleep 0.5 &&
         bar "$D/bar2b.png" && same "$D/bar2.png" "$D/bar2b.png"'
xdotool mousemove --window "$wid" 100 687; settle
xdotool mousemove --window "$wid" 700 600; settle
waitfor 'bar "$D/bar3.png" && same "$D/bar2.png" "$D/bar3.png"'
step the object menu stays open after the right release
click 18 760
waitfor 'grep -q "settool edit" "$log"'
# A user holds the button a moment: the menu is up before the release (its
# dark "LINE" header band, beside the word, lies over white map).
xdotool mousemove --window "$wid" 644 461 mousedown 3
waitfor 'notwhite 720 513'
# Still up once the program has taken the release.
xdotool mouseup 3
notwhite 720 513
shot "$D/menu.png"
key Escape
step the window closes without saving and the program exits with status 0
waitfor '! notwhite 720 513'
closeDiscarding
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// Undo restores the live drawing from its history; saving the project under a
// new name then writes the live layer's columns without touching freed memory
// (in the sanitizer build: no report, and a clean exit).
TEST(XvfbProgramKeys, UndoThenSaveProjectAs) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programundo");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, keysHelpers + R"SH(
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
step start
start
step line
drawline
step the palette undo button takes the line away
click 240 777
waitfor '! dark 700 400 && ! dark 900 425'
step Project, Save this project, Save project as
# The start-up project menu may have opened the Project section already.
inkat 190 87 80 14 || click 40 43
waitfor 'inkat 190 87 80 14'
click 240 94
waitfor 'inkat 300 106 120 14'
click 330 113
name '^Select or name new "geo" file$' undone
waitfor '[ -s "$D/work/undone.geo" ]'
kill -0 $pid
step the window closes without saving again and the program exits with status 0
closeDiscarding
if grep -q "Sanitizer" "$D/out.txt"; then step "sanitizer report"; exit 1; fi
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
