// The desktop's file associations in the assembled program: a first start on
// a clean desktop makes them once its window is up, and a start whose window
// is closed at once still makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbProgramAssociations, MadeOnAFirstStartAndOneClosedAtOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("programassoc");
  std::filesystem::create_directories(dir + "work");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
desktop="$XDG_DATA_HOME/applications/korvane5.desktop"
mime="$XDG_DATA_HOME/mime/packages/korvane5.xml"
made() { [ -s "$desktop" ] && [ -s "$mime" ] && grep -q '\*\.dra' "$mime"; }
step "a clean desktop has none of ours"
! made
step "a first start makes them while its window runs"
start
waitfor made
grep -q "Exec=.*korvane5" "$desktop"
quit
step "a start closed by its window's close button as soon as it shows still makes them"
rm -f "$desktop" "$mime"
start
exitdiscard
made
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
