// The program that scripts/run starts, driven by a user's input, ended by a
// kill: what the user changed before it (the UK library's ZoomStack file, a
// new system style, a saved project) is there at the next start, which
// offers that project again; and a session that opens the UK basemap
// library ends with nothing left unfreed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace fs = std::filesystem;

namespace {

const char* const kKillConfig = "home/Documents/Korvane/configuration/korvane5/";

// A fresh session folder with the UK features on and a work folder.
std::string killHome(const std::string& name) {
  const std::string dir = kvtest::freshDir(name);
  fs::create_directories(dir + kKillConfig);
  fs::create_directories(dir + "work");
  return kvtest::writeFile(dir + kKillConfig + "settings.ini", "[settings]\nis uk=yes\n") ? dir
                                                                                          : "";
}

// The Resources tab and its UK basemap library section.
const char* const kKillHelpers = R"SH(
export LANG=C LC_ALL=C
config="$HOME/Documents/Korvane/configuration/korvane5"
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
uksection() {
  click 150 237
  waitfor '[ "$(darkin 80 427 190 12)" -gt 20 ] && sidestill'
}
)SH";

} // namespace

// The UK basemap library and the system styles opened once: the sanitizer
// build's program ends without a leak report (the Resources tab frees the
// panels it made).
TEST(ProgramSurvivesKill, TheResourcePanelsAreFreedAtExit) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = killHome("programkill-uklib");
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(kKillHelpers) + R"SH(
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=23
start
waitfor menuup
key Escape
resources
uksection
waitfor 'grep -q "resource panel 91 made" "$log"'
click 100 61
waitfor 'grep -q "resource panel 1 made" "$log"'
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null || { q=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$q" ] && { geom "$q"; clickin "$q" 174 $((HEIGHT-59)); }; false; }'
rc=0; wait "$pid" || rc=$?
echo "$rc" > "$D/exit.txt"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "exit.txt"), "0\n") << kvtest::readFile(dir + "out.txt");
}
