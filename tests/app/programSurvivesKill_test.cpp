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

// A run ended by SIGKILL keeps what the user did before it: the ZoomStack
// file chosen on the UK basemap library page, a style made in the system
// style set and the project just saved, whose ZoomStack layer draws again
// when the next start's "Open an existing project" offers it among the
// recent projects.
TEST(ProgramSurvivesKill, SettingsStylesAndTheRecentProjectOutliveAKill) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = killHome("programkill-settings");
  ASSERT_FALSE(dir.empty());
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "work/", "id", "geom", false, why)) << why;
  const std::string steps = std::string(kKillHelpers) + R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start
start
waitfor menuup
key Escape
step the ZoomStack file on the UK basemap library page
resources
uksection
click 200 253
w=$(win gpkg)
pickfile "$w" 300 90
waitfor 'grep -q "uk library: the ZoomStack file is" "$log"'
step the Map tab and its ZoomStack layer
click 303 13
waitfor sidestill
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
"$SHOT" "$wid" > "$D/before.png"
step a new style in the system style set
sideclick 100 162
hovermenu 230 197 295 190 150 14
entry 330 197
waitfor 'grep -q "Copy of" "$config/styles.ini"'
step the project saved
savemenu
click 330 113
name '^Select or name new "geo" file$' one
waitfor 'grep -q "/work/one.geo=" "$config/korvane5-recent.ini"'
step killed, started again
killnow
start
step the start offers the project among the recent ones
# The start-up project menu opens "Open an existing project" at once when
# there are recent projects: the project is its last entry.
waitfor '[ "$(darkin 295 106 200 14)" -gt 10 ]'
n=$(drawn)
entry 330 113
waitfor "[ \$(drawn) -gt $n ]"
waitfor '[ "$(darkin 290 22 990 999)" -gt 100 ]'
steadygrab "$D/steady-after.ppm" 990x999+290+22
"$SHOT" "$wid" > "$D/after.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string config = dir + kKillConfig;
  EXPECT_NE(
      kvtest::readFile(config + "settings.ini").find("zoomstack=" + dir + "work/zoomstack.gpkg"),
      std::string::npos);
  EXPECT_NE(kvtest::readFile(config + "styles.ini").find("Copy of"), std::string::npos)
      << "the style made before the kill";
  // The reopened project's ZoomStack layer draws as it did before the kill.
  const long before =
      kvprog::countPixels(dir + "before.png", "990x999+290+22", {0, 0, 0}, {80, 80, 80});
  const long after =
      kvprog::countPixels(dir + "after.png", "990x999+290+22", {0, 0, 0}, {80, 80, 80});
  EXPECT_GT(before, 1000);
  EXPECT_GT(after, before / 2) << "before " << before;
}

// A save killed outside every folder the start-up knows (a page exported as
// a TIFF beside the user's own files) left its temporary file and its note
// in the register: the next start removes that file and the note, and
// nothing else.
TEST(ProgramSurvivesKill, TheNextStartRemovesATemporaryAKillLeftAnywhere) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = killHome("programkill-temporaries");
  ASSERT_FALSE(dir.empty());
  const std::string far = kvtest::freshDir("programkill-far");
  const std::string temp = far + "t.part-00c0ffee00c0ffee.tif";
  ASSERT_TRUE(kvtest::writeFile(temp, "half a page"));
  ASSERT_TRUE(kvtest::writeFile(far + "t.tif", "the user's last page"));
  fs::create_directories(dir + kKillConfig + "temporaries");
  ASSERT_TRUE(kvtest::writeFile(dir + kKillConfig + "temporaries/00c0ffee00c0ffee.note", temp));
  const std::string steps = std::string(kKillHelpers) + R"SH(
start
waitfor 'grep -q "removed a temporary file left by an ended save: .*t.part-00c0ffee00c0ffee.tif" "$log"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(kvtest::readFile(far + "t.tif"), "the user's last page");
  EXPECT_FALSE(fs::exists(dir + kKillConfig + "temporaries/00c0ffee00c0ffee.note"));
}
