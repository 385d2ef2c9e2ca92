// The program as built and as installed finds its data beside itself: the
// EPSG database that turns the cursor's grid position into the latitude and
// longitude of the status text, and the resources folder; the installed
// layout has the program, its data (with the system style set that a first
// start copies into the configuration folder), the start link, the desktop
// entry and the icon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// Moves the pointer over the map and counts the dark pixels of the status
// text at the right of the window's top strip, where the cursor's latitude
// and longitude show.
const char* const installStatusSteps = R"SH(
start
# A new session opens the start-up project menu with the pointer on its
# first row: closed with Escape before anything else.
waitfor 'eval "$(xdotool getmouselocation --shell)"; [ $X -lt 290 ] && [ $Y -gt 50 ] && [ $Y -lt 66 ]'
key Escape
hoveron 705 505 5 5
waitfor 'shot "$D/shot.png" && [ "$(convert "$D/shot.png" -crop 300x18+860+2 -colorspace Gray -threshold 40% -negate -format "%[fx:round(mean*w*h)]" info:)" -gt 30 ]'
quit
)SH";

} // namespace

TEST(ProgramInstall, BuiltAndInstalledProgramsShowTheCursorsLatitude) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("cmake");
  const std::string dir = kvtest::freshDir("program-install");
  const kvprog::SessionResult built = kvprog::runProgramSession(dir + "built/", installStatusSteps);
  EXPECT_TRUE(built.ok) << built.report;

  const std::string prefix = dir + "prefix";
  const kvtest::ToolResult in =
      kvtest::runTool({"cmake", "--install", KORVANE_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(in.exitCode, 0) << in.out << in.err;
  for (const char* f :
       {"bin/korvane5", "lib/korvane5/korvane5", "lib/korvane5/epsg.db", "lib/korvane5/styles.ini",
        "lib/korvane5/resources/symbols.ini", "share/applications/korvane5.desktop",
        "share/icons/hicolor/scalable/apps/korvane5.svg"})
    EXPECT_TRUE(fs::exists(prefix + "/" + f)) << f;
  if (kvtest::haveTool("desktop-file-validate")) {
    const kvtest::ToolResult v = kvtest::runTool(
        {"desktop-file-validate", "--no-hints", prefix + "/share/applications/korvane5.desktop"});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
  }
  const kvprog::SessionResult installed = kvprog::runProgramSession(
      dir + "installed/", "EXE='" + prefix + "/bin/korvane5'\n" + installStatusSteps);
  EXPECT_TRUE(installed.ok) << installed.report;
  // The first start took the installed system style set into the new
  // configuration folder, as shipped.
  const std::string shipped = kvtest::readFile(kvtest::sourceDir() + "resources/styles.ini");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(kvtest::readFile(prefix + "/lib/korvane5/styles.ini"), shipped);
  EXPECT_EQ(
      kvtest::readFile(dir + "installed/home/Documents/Korvane/configuration/korvane5/styles.ini"),
      shipped);
}
