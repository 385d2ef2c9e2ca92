// The side bar's connections in the program as a user drives it on an X
// server: the start-up project menu, the live layer recovered after a kill,
// a project opened through the project panel with its saved view, the
// previous project, the project's file and script shortcuts after the
// question, the passive and live layer rows and the Styles section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// Every pixel darker than half grey of the map area, as a black-on-white
// mask (the line's own pixels).
bool sideLineMask(const std::string& shot, const std::string& mask) {
  return kvtest::runTool({"convert", shot, "-crop", "960x960+300+40", "+repage", "-colorspace",
                          "Gray", "-threshold", "50%", mask})
             .exitCode == 0;
}

long sideDarkPixels(const std::string& mask) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", mask, "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

// Pixels that differ between two masks; -1 when they cannot be compared.
long sideMaskDiff(const std::string& a, const std::string& b) {
  const kvtest::ToolResult c = kvtest::runTool({"compare", "-metric", "AE", a, b, "null:"});
  return c.exitCode == 2 ? -1 : std::atol(c.err.c_str());
}

// Shell helpers of these sessions: the project panel's rows and the file
// dialog of "Open an existing project".
const char* const sideHelpers = R"SH(
# A visible window other than the main one (a pop-up or a message box).
popup() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
          while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
# Opens project file $1 (in the work folder) through "Open an existing
# project" -> "Browse for file": the file is the first of the dialog's list.
openproject() {
  click 250 76; sleep 0.3; click 330 77
  local f; f=$(win '^Choose file of type "geo"$'); geom "$f"
  clickin "$f" 300 89
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  waitfor "! xdotool search --onlyvisible --name '^Choose file of type' >/dev/null"
}
)SH";

} // namespace

// Start-up, recovery and opening: the start-up project menu puts the pointer
// on the project panel; a line drawn and saved as a project survives a kill
// (recovered with its message); the project opened again through the
// project panel shows the line where it was drawn, in the saved view.
TEST(XvfbSide, RecoveryAfterKillAndProjectOpenedFromThePanel) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programside-recover");
  const std::string steps = std::string(sideHelpers) + R"SH(
step start
start
waitfor 'eval "$(xdotool getmouselocation --shell)"; [ $X -gt 150 ] && [ $X -lt 290 ] && [ $Y -gt 50 ] && [ $Y -lt 66 ]'
step line
click 176 743
waitfor 'grep -q "settool line" "$log"'
click 600 300; click 800 500; click 1000 350; click 1000 350 3
waitfor 'dark 700 400 && dark 900 425'
shot "$D/drawn.png"
step save as
click 250 94; sleep 0.3; click 330 113
name '^Select or name new "geo" file$' one
waitfor '[ -f "$D/work/one.geo" ]'
step pan away
click 20 743
waitfor 'grep -q "settool pan" "$log"'
click 1100 900
waitfor '! dark 700 400'
step kill and start again
killnow
start
waitfor '[ -n "$(popup)" ]'
m=$(popup); geom "$m"
timeout 30 import -window root "$D/message.png"
echo "message $X $Y $WIDTH $HEIGHT" > "$D/message.txt"
clickin "$m" $((WIDTH/2)) $((HEIGHT/2))
waitfor '[ -z "$(popup)" ]'
shot "$D/recovered.png"
step open through the panel
openproject
waitfor 'dark 700 400 && dark 900 425'
shot "$D/opened.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  // The recovery message: a maroon box in the middle of the screen.
  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "message.txt").c_str(), "message %d %d %d %d", &mx,
                        &my, &mw, &mh),
            4);
  const kvtest::ToolResult px =
      kvtest::runTool({"convert", dir + "message.png", "-format",
                       "%[fx:round(255*p{" + std::to_string(mx + 6) + "," +
                           std::to_string(my + mh / 2) + "}.r)] %[fx:round(255*p{" +
                           std::to_string(mx + 6) + "," + std::to_string(my + mh / 2) + "}.g)]",
                       "info:"});
  EXPECT_EQ(px.out, "128 0") << "the recovery message box is maroon";

  // The recovered live layer holds the line (centred on it at another scale).
  ASSERT_TRUE(sideLineMask(dir + "drawn.png", dir + "drawn-m.png"));
  ASSERT_TRUE(sideLineMask(dir + "recovered.png", dir + "recovered-m.png"));
  ASSERT_TRUE(sideLineMask(dir + "opened.png", dir + "opened-m.png"));
  const long dark = sideDarkPixels(dir + "drawn-m.png");
  EXPECT_GT(dark, 400);
  EXPECT_GT(sideDarkPixels(dir + "recovered-m.png"), 300) << "the live layer was recovered";
  // The project opened through the panel shows the saved view: the line
  // where it was drawn.
  const long diff = sideMaskDiff(dir + "drawn-m.png", dir + "opened-m.png");
  ASSERT_GE(diff, 0);
  EXPECT_LE(diff, dark / 10);
}
