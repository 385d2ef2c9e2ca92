// The main window's own frame on a bare X server: the window menu behind the
// icon at the top left opens on the screen, and the keyboard comes back to
// the window when the menu closes.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramWindow, WindowMenuOpensOnScreenAndGivesTheKeyboardBack) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("program-window");
  // Below the icon the side bar's dark red section bars show; the opened
  // menu covers them with its light rows ("restore", "minimize", "exit").
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
start
# A new session opens the start-up project menu with the pointer on its
# first row: closed with Escape before anything else.
waitfor 'eval "$(xdotool getmouselocation --shell)"; [ $X -lt 290 ] && [ $Y -gt 50 ] && [ $Y -lt 66 ]'
key Escape
[ "$(xdotool getwindowfocus)" = "$wid" ]
light() {
  "$SHOT" root -o "$D/root.png" &&
  [ "$(convert "$D/root.png" -format "%[fx:p{40,$1}.g>0.8 && p{40,$1}.b>0.8]" info:)" = 1 ]
}
step menu
waitfor '! light 44' 
click 10 10
waitfor 'light 44 && light 68'
step escape
key Escape
waitfor '! light 44'
waitfor '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]'
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
