// The terrain shading settings across runs of the assembled program: the
// first exit through the window menu writes section "terraform" with its 26 keys in their order,
// and a value edited in the settings file between runs is read at the next start and written back
// at its exit. Judged by Python's configparser. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The keys of a section in file order, one a line, as configparser reads them.
std::string slopeKeysOf(const std::string& file, const std::string& section) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "print('\\n'.join(k+'='+v for k,v in c.items(sys.argv[2])) if c.has_section(sys.argv[2]) "
       "else '<none>')\n",
       file, section});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

const char* const kSlopeDefaults = "background colour=220,220,220\n"
                                   "alt minus 100=0,0,64\n"
                                   "alt minus 10=128,128,255\n"
                                   "alt minus 0=240,245,255\n"
                                   "alt 0=180,235,70\n"
                                   "alt 150=100,210,50\n"
                                   "alt 300=208,188,144\n"
                                   "alt 450=192,156,64\n"
                                   "contour colour=128,64,64\n"
                                   "alt percent=30\n"
                                   "contour percent=35\n"
                                   "slope percent=30\n"
                                   "direction percent=12\n"
                                   "contour spacing=5\n"
                                   "alt 1000=216,208,255\n"
                                   "alt 1500=255,255,255\n"
                                   "with altitude=yes\n"
                                   "with contours=yes\n"
                                   "with slope=yes\n"
                                   "with slope plus bearing=yes\n"
                                   "with direction=yes\n"
                                   "with force=no\n"
                                   "force percent=60\n"
                                   "force limit=20\n"
                                   "force spacing=1.00000000\n"
                                   "force min slope=1.00000000\n";

} // namespace

TEST(ProgramSlope, TerraformSettingsAreWrittenAtExitAndKeptAcrossRuns) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programslope");
  const std::string steps = R"SH(
settings="$HOME/Documents/Korvane/configuration/korvane5/settings.ini"
# Closes the program through its window menu's "exit" row, as a user does.
closewin() {
  click 10 10
  waitfor 'light 44 && light 68'
  click 20 67
  waitfor '! kill -0 $pid 2>/dev/null'
  wait "$pid" 2>/dev/null || true
}
light() {
  "$SHOT" root -o "$D/root.png" &&
  [ "$(convert "$D/root.png" -format "%[fx:p{40,$1}.g>0.8 && p{40,$1}.b>0.8]" info:)" = 1 ]
}
step first run
start
waitfor menuup
key Escape
closewin
cp "$settings" "$D/first.ini"
step edit the settings file between runs
python3 - "$settings" <<'PY'
import sys
p = sys.argv[1]
t = open(p, encoding='utf-8').read()
t = t.replace('contour spacing=5', 'contour spacing=3').replace('with force=no', 'with force=yes')
open(p, 'w', encoding='utf-8').write(t)
PY
step second run
start
waitfor menuup
key Escape
closewin
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(slopeKeysOf(dir + "first.ini", "terraform"), kSlopeDefaults);
  std::string edited = kSlopeDefaults;
  edited.replace(edited.find("contour spacing=5"), 17, "contour spacing=3");
  edited.replace(edited.find("with force=no"), 13, "with force=yes");
  EXPECT_EQ(
      slopeKeysOf(dir + "home/Documents/Korvane/configuration/korvane5/settings.ini", "terraform"),
      edited);
}
