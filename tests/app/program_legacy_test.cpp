// The older style engine as the running program reaches it: its colour
// rules behind every colour button, and its one manager.
#include <gtest/gtest.h>

#include <string>

#include "app/r_system.h"
#include "foundation/r_base.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit_colour.h"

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

// Once the program's resources are made (as in the window's start and the
// headless start), a colour button reads colour texts by the older engine's
// rules: a fourth list field is a tint, hexadecimal is not a number.
TEST(ProgramLegacy, ColourButtonsReadTheOlderColourTexts) {
  using namespace korvane;
  const std::string base = kvtest::freshDir("legacy-program"),
                    config = kvtest::freshDir("legacy-config");
  const std::string oldBase = os.basedir(), oldConfig = os.configdir();
  os.setBaseDir(base);
  os.setconfig(config);
  {
    Tsystem sys("");
    struct {
      const char* text;
      int32_t colour, tint;
    } cases[] = {{"none", -1, 100},
                 {"none:50", 0xDCDCDC, 50},
                 {"red:50%", 255, 50},
                 {"Red", 0xDCDCDC, 100},
                 {"255:30", 255, 30},
                 {"-1", -1, 100},
                 {"10,20,30,40", 0x1E140A, 40},
                 {"10,20,30,x", 0x1E140A, 100},
                 {"300,0,0", 44, 100},
                 {"10,20", 0x140A, 100},
                 {"$FF", 0xDCDCDC, 100}};
    TcolourButton b(nullptr);
    ASSERT_NE(r_style::stylemanIfMade(), nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      b.setstr(c.text);
      EXPECT_EQ(b.selectedColour, c.colour);
      EXPECT_EQ(b.selectedTint, c.tint);
    }
  }
  os.setBaseDir(oldBase);
  os.setconfig(oldConfig);
}
