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
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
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
# The row opens the live layer's editor once the pointer rests on it: rest
# and click again until it shows, as long as a loaded machine needs.
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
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

namespace {

const char* const kEditStyleSet = "[styles]\r\npolygon style=3\r\nline style=10000\r\n"
                                  "point style=20000\r\ntext style=30000\r\n"
                                  "3.type=polygon\r\n3.id=100003\r\n3.name=wood\r\n"
                                  "3.fill.colour=green\r\n3.fill.opacity=40\r\n"
                                  "12.type=polygon\r\n12.id=100012\r\n12.name=gone\r\n"
                                  "14.type=polygon\r\n14.id=100014\r\n14.name=old\r\n\r\n"
                                  "[other]\r\nkept=yes\r\n\r\n";

std::string legacySlurp(const std::string& path) {
  bool ok = false;
  return kvtest::readFile(path, &ok);
}

} // namespace

// A script with "edit style", run headless with no display: style 12 goes,
// style 14 becomes a copy of style 3 without its fill colour.
TEST(ProgramLegacy, EditStyleScriptHeadless) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("program-editstyle");
  const std::string set = dir + "my.ZQstyles";
  ASSERT_TRUE(kvtest::writeFile(set, kEditStyleSet));
  ASSERT_TRUE(kvtest::writeFile(dir + "edit.script", "command=edit style\nfilename=" + set +
                                                         "\n12=delete\n14=3\n"
                                                         "14.fill.colour=default\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "edit.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const kvtest::ToolResult py =
      kvtest::runTool({"python3", "-c",
                       "import configparser,sys\n"
                       "c=configparser.RawConfigParser()\nc.optionxform=str\nc.read(sys.argv[1])\n"
                       "s=c['styles']\n"
                       "print(sorted(k for k in s if k.startswith('12.')))\n"
                       "print(s['14.name'],s['14.fill.opacity'],'14.fill.colour' in s)\n"
                       "print(c['other']['kept'])\n",
                       set});
  ASSERT_EQ(py.exitCode, 0) << py.err << legacySlurp(set);
  EXPECT_EQ(py.out, "[]\nwood 40 False\nyes\n") << legacySlurp(set);

  // Any other target fails the script, naming the line, and stays as it was.
  const std::string txt = dir + "notes.txt";
  ASSERT_TRUE(kvtest::writeFile(txt, "[styles]\n1.name=x\n"));
  const std::string before = legacySlurp(txt);
  for (const std::string& target : {txt, dir + "missing.ZQstyles"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(kvtest::writeFile(dir + "bad.script",
                                  "command=edit style\nfilename=" + target + "\n1.name=changed\n"));
    const kvprog::HeadlessResult b = kvprog::runHeadless(dir, dir + "bad.script");
    EXPECT_NE(b.exitCode, 0) << b.out;
    EXPECT_NE(b.out.find("bad.script:1:"), std::string::npos) << b.out;
  }
  EXPECT_EQ(legacySlurp(txt), before);
}

// The same script sent as a second start reaches the running window through
// the single-instance channel, and the window keeps answering clicks.
TEST(ProgramLegacy, EditStyleScriptSentToTheRunningWindow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-editstyle-window");
  ASSERT_TRUE(kvtest::writeFile(dir + "my.ZQstyles", kEditStyleSet));
  const std::string steps = std::string(legacyHelpers) + R"SH(
cp "$D/my.ZQstyles" "$HOME/my.ZQstyles"
printf 'command=edit style\nfilename=%s\n12=delete\n14=3\n14.fill.colour=default\n' \
  "$HOME/my.ZQstyles" > "$D/edit.script"
start
waitfor menuup
key Escape
step the script handed to the running window
"$EXE" "$D/edit.script"
waitfor '! grep -q "^12\." "$HOME/my.ZQstyles"'
python3 - "$HOME/my.ZQstyles" <<'PY' || exit 1
import configparser, sys
c = configparser.RawConfigParser(); c.optionxform = str; c.read(sys.argv[1])
s = c['styles']
assert not [k for k in s if k.startswith('12.')], list(s)
assert s['14.name'] == 'wood' and s['14.fill.opacity'] == '40' and '14.fill.colour' not in s
PY
step the window still answers: the Live layer section opens
sideclick 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
for n in 1 2 3 4 5; do
  rest 230 74; click 230 74
  end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done
  tabs && break
done
tabs || { step "the window did not answer"; exit 1; }
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
