// The tool panel on a 1920 x 1080 screen in the assembled program: with an
// Ordnance Survey layer on the map the copyright strip shows below the
// panel, and neither it nor the red help box of a tool with options covers
// the last row of the tool's options.
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace {

// The first row below 600 of the screenshot's left column that is the
// copyright strip's dark red; -1 when none is.
int toolPanelStripTop(const std::string& png) {
  const kvtest::ToolResult r = kvtest::runTool({"convert", png, "-crop", "1x480+3+600", "txt:-"});
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    int x = 0, y = 0, red = 0, green = 0, blue = 0;
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &red, &green, &blue) == 5 &&
        red == 128 && green == 0 && blue == 0)
      return 600 + y;
  }
  return -1;
}

// What tesseract reads in the 290 x 70 band of the left column just above `bottom`.
std::string toolPanelRowAbove(const std::string& png, int bottom) {
  const std::string crop = png + ".row.png";
  kvtest::runTool({"convert", png, "-crop", "290x70+0+" + std::to_string(bottom - 70), "+repage",
                   "-resize", "300%", crop});
  return kvtest::runTool({"tesseract", crop, "stdout", "--psm", "6"}).out;
}

} // namespace

TEST(XvfbToolPanel, TheCopyrightStripAndTheHelpBoxLeaveTheLastRowOfTools) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("programtoolpanel");
  std::filesystem::create_directories(dir + "zs");
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "zs/", "id", "geom", false, why)) << why;
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[settings]\nis uk=yes\n[libraries]\nzoomstack=" + dir +
                                    "zs/zoomstack.gpkg\n"));
  const std::string steps = R"SH(
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start
start
waitfor menuup
step add ZoomStack from the UK basemap menu
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
shot "$D/pan.png"
click 175 763; settle; sleep 1; shot "$D/line.png"
click 30 800; settle; sleep 1; shot "$D/brush.png"
click 120 763; settle; sleep 1; shot "$D/polygon.png"
click 220 763; settle; sleep 1; shot "$D/point.png"
click 185 782; settle; sleep 1; shot "$D/cutter.png"
click 230 782; settle; sleep 1; shot "$D/tape.png"
click 270 782; settle; sleep 1; shot "$D/select.png"
grep 'tool help box' "$log" > "$D/help.txt" || true
click 283 746; settle; sleep 1; shot "$D/min.png"
quit
)SH";
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, steps, 600, "-screen 0 1920x1080x24");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programToolPanel/";
  std::filesystem::create_directories(keep);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png")
      std::filesystem::copy_file(e.path(), keep + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // The last option row of each tool reads whole above the strip: the strip
  // lies below the panel and the help box is elsewhere.
  for (const char* tool : {"line", "tape"}) {
    const std::string png = dir + tool + ".png";
    const int top = toolPanelStripTop(png);
    ASSERT_GT(top, 900) << tool;
    const std::string row = toolPanelRowAbove(png, top);
    EXPECT_NE(row.find("circle, radius"), std::string::npos) << tool << ": " << row;
    // The line tool's options reach the panel's foot: no red of the help box
    // beside their last row's tick box there.
    const int lo[3] = {230, 0, 0}, hi[3] = {255, 40, 40};
    if (std::string(tool) == "line") {
      EXPECT_EQ(kvprog::countPixels(png, "40x40+0+" + std::to_string(top - 40), lo, hi), 0);
    }
  }
}
