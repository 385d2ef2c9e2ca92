// The tool panel on a 1920 x 1080 and a 1280 x 1024 screen in the assembled
// program: with an Ordnance Survey layer on the map the copyright strip shows
// below the panel, and for every tool neither it nor the red help box covers
// the last row of the tool's options.
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace {

// The top row of the copyright strip's dark red at the foot of the
// screenshot's left column (below 600; a section header above is the same
// red); -1 when there is none.
int toolPanelStripTop(const std::string& png) {
  const kvtest::ToolResult r = kvtest::runTool({"convert", png, "-crop", "1x480+3+600", "txt:-"});
  std::istringstream in(r.out);
  int top = -1, last = -2;
  for (std::string line; std::getline(in, line);) {
    int x = 0, y = 0, red = 0, green = 0, blue = 0;
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &red, &green, &blue) == 5 &&
        red == 128 && green == 0 && blue == 0) {
      if (y != last + 1) top = 600 + y;
      last = y;
    }
  }
  return top;
}

// What tesseract reads in the 290 x 260 band of the left column just above
// `bottom`: the options below the tool buttons.
std::string toolPanelRowAbove(const std::string& png, int bottom) {
  const std::string crop = png + ".row.png";
  kvtest::runTool({"convert", png, "-crop", "290x260+0+" + std::to_string(bottom - 260), "+repage",
                   "-resize", "300%", crop});
  return kvtest::runTool({"tesseract", crop, "stdout", "--psm", "6"}).out;
}

// The tool buttons at a screen 1080 pixels high, by the name the session
// gives each shot, with words of the tool's last option row where tesseract
// reads them (empty: help text only, or words too faint to read).
struct ToolPanelTool {
  const char* name;
  int x, y;
  const char* lastRow;
};
const ToolPanelTool kToolPanelTools[] = {{"pan", 20, 763, ""},
                                         {"zoom", 65, 763, ""},
                                         {"polygon", 120, 763, "circle, radius"},
                                         {"line", 175, 763, "circle, radius"},
                                         {"point", 220, 763, "circle, radius"},
                                         {"text", 267, 763, ""},
                                         {"edit", 18, 782, ""},
                                         {"snap", 62, 782, ""},
                                         {"join", 95, 782, ""},
                                         {"picker", 137, 782, ""},
                                         {"cutter", 185, 782, "grid guides"},
                                         {"tape", 230, 782, "circle, radius"},
                                         {"select", 268, 782, ""},
                                         {"brush", 40, 800, "metres"},
                                         {"modify", 120, 800, "metres"},
                                         {"eraser", 195, 800, "metres"}};

// Every tool's options on a screen `height` pixels high (1920 wide when
// 1080, else 1280), each tool's shot kept as NAME-HEIGHT.png in `dir`; the
// help box lines of the log in help-HEIGHT.txt.
kvprog::SessionResult toolPanelShots(const std::string& dir, int height) {
  std::string clicks;
  for (const ToolPanelTool& t : kToolPanelTools)
    clicks += "pick " + std::to_string(t.x) + " " + std::to_string(t.y) + " " + t.name + "\n";
  const std::string steps = "DY=" + std::to_string(1080 - height) +
                            "\nH=" + std::to_string(height) + "\n" + R"SH(
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
# Picks the tool at X Y (of a screen 1080 high) and keeps the panel as NAME.
pick() {
  local n; n=$(grep -c 'TtoolPick.settool' "$log" || true)
  click $1 $(($2 - DY))
  waitfor "[ \$(grep -c 'TtoolPick.settool' \"\$log\" || true) -gt $n ]"
  settle; sleep 0.5
  shot "$D/$3-$H.png"
}
step start
start
waitfor menuup
step add ZoomStack from the UK basemap menu
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
step every tool
)SH" + clicks + R"SH(
grep 'tool help box' "$log" > "$D/help-$H.txt" || true
quit
)SH";
  return kvprog::runProgramSession(dir, steps, 600,
                                   height == 1080
                                       ? "-screen 0 1920x1080x24"
                                       : "-screen 0 1280x" + std::to_string(height) + "x24");
}

} // namespace

TEST(XvfbToolPanel, TheCopyrightStripAndTheHelpBoxLeaveTheLastRowOfTools) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("convert");
  for (const int height : {1080, 1024}) {
    SCOPED_TRACE(height);
    const std::string dir = kvtest::freshDir("programtoolpanel" + std::to_string(height));
    std::filesystem::create_directories(dir + "zs");
    std::string why;
    ASSERT_TRUE(zsfix::makeZoomStack(dir + "zs/", "id", "geom", false, why)) << why;
    const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
    std::filesystem::create_directories(config);
    ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                  "[settings]\nis uk=yes\n[libraries]\nzoomstack=" + dir +
                                      "zs/zoomstack.gpkg\n"));
    const kvprog::SessionResult r = toolPanelShots(dir, height);
    const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programToolPanel/";
    std::filesystem::create_directories(keep);
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".png")
        std::filesystem::copy_file(e.path(), keep + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(r.ok) << r.report;
    // Each tool's last option row reads whole above the strip, and no option
    // runs on under it: the two rows above the strip's dark edge are bare
    // panel right of the help box.
    const int lo[3] = {230, 0, 0}, hi[3] = {255, 40, 40};
    const int bareLo[3] = {235, 235, 235}, bareHi[3] = {255, 255, 255};
    for (const ToolPanelTool& t : kToolPanelTools) {
      SCOPED_TRACE(t.name);
      const std::string png = dir + t.name + "-" + std::to_string(height) + ".png";
      const int top = toolPanelStripTop(png);
      ASSERT_GT(top, height - 180);
      EXPECT_EQ(kvprog::countPixels(png, "250x2+30+" + std::to_string(top - 3), bareLo, bareHi),
                500);
      if (*t.lastRow) {
        const std::string row = toolPanelRowAbove(png, top);
        EXPECT_NE(row.find(t.lastRow), std::string::npos) << row;
      }
      // The line tool's options reach the panel's foot: no red of the help
      // box beside their last row's tick box there.
      if (std::string(t.name) == "line") {
        EXPECT_EQ(kvprog::countPixels(png, "40x40+0+" + std::to_string(top - 40), lo, hi), 0);
      }
    }
  }
}
