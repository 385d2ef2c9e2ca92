// The Page tab in the assembled program: the project's page fitted to the
// canvas, boxes pointed at, selected, dragged, resized and nudged with the
// arrow keys, and the project saved and read back by Python's configparser.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbPageDesign, ThePageTabFitsTheProjectsPageAndBoxesMoveAndSnap) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("programpagedesign");
  const std::string work = dir + "work/";
  ASSERT_EQ(pageDesignMake(dir), "");
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
over() { waitfor "grep -qE 'page over $1' \"\$log\""; }
point() { xdotool mousemove --window "$wid" $(pg "$1" "$2"); }
step start
start "$D/work/p.geo"
step the Page tab
pagetab
canvasline > "$D/canvas.txt"
shot "$D/page.png"
step pointing
point 190 30; over 'text 2 hit 1 cursor -21 hint text'
point 80 70; over 'map 1 hit 32 cursor -22 hint drag map content'
point 150 70; over 'blank 6 hit 33 cursor -22 hint drag arrow tip'
point 220 30; over 'text 2 hit (8|9) cursor -9'
point 190 40; over 'text 2 hit (16|17) cursor -7'
point 160 20; over 'text 2 hit (6|7) cursor -8'
point 220 20; over 'text 2 hit (12|13) cursor -6'
step a click selects the text box
read X Y <<< "$(pg 190 30)"
# Red marks on the selected box's outline, none before.
redin() {
  read L T <<< "$(pg 160 20)"; read R B <<< "$(pg 220 40)"
  convert "$1" -crop "$((R-L+9))x$((B-T+9))+$((L-4))+$((T-4))" +repage -fill black \
    -fuzz 10% +opaque red -fill white -opaque red -colorspace Gray \
    -format "%[fx:round(mean*w*h)]" info:
}
click $X $Y
waitfor 'shot "$D/selected.png"; [ "$(redin "$D/selected.png")" -gt 100 ]'
echo "$(redin "$D/page.png") $(redin "$D/selected.png")" > "$D/red.txt"
step a 40 pixel drag of the text box
drag $X $Y $((X+40)) $Y
step a 3 pixel drag of the scale bar puts it back
read X Y <<< "$(pg 200 67)"
drag $X $Y $((X+3)) $((Y+2))
step the scale bar dragged into the blank panel
read X2 Y2 <<< "$(pg 70 147)"
drag $X $Y $X2 $Y2
step the box with an arrow moved
read X Y <<< "$(pg 180 162)"
drag $X $Y $((X+40)) $((Y-30))
save moved.geo
step the arrow keys move the selected text box
read X Y <<< "$(pg 200 30)"
click $X $Y
settle
key Right Right Down
save keys.geo
step shift-drag in the map box
read X Y <<< "$(pg 60 50)"
xdotool mousemove --window "$wid" $X $Y
settle
xdotool keydown shift mousedown 1
for i in 1 2 3 4; do xdotool mousemove --window "$wid" $((X+10*i)) $Y; settle; done
xdotool mouseup 1 keyup shift
save shifted.geo
step a click on the handle offers neat scales
read X Y <<< "$(pg 80 70)"
click $X $Y
waitfor "grep -q 'page scales' \"\$log\""
sleep 0.3
shot "$D/scales.png"
key Down Return
waitfor "grep -q 'page map scale' \"\$log\""
save scaled.geo
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The paper fills the canvas in its tighter direction with 5% to spare.
  std::istringstream canvas(kvtest::readFile(dir + "canvas.txt"));
  std::string w0, w1, w2;
  int cx = 0, cy = 0, cw = 0, ch = 0;
  double mp = 0;
  canvas >> w0 >> w1 >> w2 >> cx >> cy >> cw >> ch >> w0 >> mp;
  ASSERT_GT(cw, 0) << r.report;
  EXPECT_NEAR(mp, std::max(0.297 / (cw - 1), 0.210 / (ch - 1)) * 1.05, 1e-12);
  // A click selects: red marks round the text box where there were none.
  std::istringstream red(kvtest::readFile(dir + "red.txt"));
  int redBefore = -1, redAfter = -1;
  red >> redBefore >> redAfter;
  EXPECT_EQ(redBefore, 0);
  EXPECT_GT(redAfter, 100);
  // The 40-pixel drag: 40 x mp x 1000 mm to the right, snapped to 5 mm.
  const auto moved = pageDesignBoxes(dir + "work/moved.geo");
  const double dragged = 160 + 40 * mp * 1000;
  EXPECT_EQ(pageDesignValue(moved, "text 60.0 20.0", "left_mm"), std::round(dragged / 5) * 5)
      << r.report;
  EXPECT_EQ(pageDesignValue(moved, "text 60.0 20.0", "top_mm"), 20);
  // The scale bar went into the blank panel, a place the 3-pixel drag kept.
  const double panel = pageDesignValue(moved, "blank 100.0 70.0", "id");
  EXPECT_EQ(pageDesignValue(moved, "scale bar 80.0 15.0", "parent"), panel);
  EXPECT_EQ(pageDesignValue(moved, "scale bar 80.0 15.0", "left_mm"), 10);
  EXPECT_EQ(pageDesignValue(moved, "scale bar 80.0 15.0", "top_mm"), 10);
  // The moved box with an arrow keeps its tip's ground point.
  EXPECT_NE(pageDesignValue(moved, "blank 40.0 25.0", "left_mm"), 160);
  EXPECT_EQ(pageDesignValue(moved, "blank 40.0 25.0", "arrow_x"), 413750);
  EXPECT_EQ(pageDesignValue(moved, "blank 40.0 25.0", "arrow_y"), 301000);
  // Right, right, down: 1 mm each, not snapped.
  const auto keys = pageDesignBoxes(dir + "work/keys.geo");
  EXPECT_EQ(pageDesignValue(keys, "text 60.0 20.0", "left_mm"),
            pageDesignValue(moved, "text 60.0 20.0", "left_mm") + 2);
  EXPECT_EQ(pageDesignValue(keys, "text 60.0 20.0", "top_mm"), 21);
  // Shift-drag: the centre moves against the pointer by 40 pixels x lastmp.
  const std::string log =
      kvtest::readFile(dir + "home/Documents/Korvane/configuration/korvane5/instance 1/log.txt");
  const size_t at = log.find("page map content moved ");
  ASSERT_NE(at, std::string::npos) << r.report;
  std::istringstream mv(log.substr(at + 23));
  int px = 0, py = 0;
  std::string word;
  double lastmp = 0;
  mv >> px >> py >> word >> word >> lastmp;
  EXPECT_EQ(px, 40);
  EXPECT_EQ(py, 0);
  EXPECT_NEAR(lastmp, 25000 * mp, 25000 * mp * 0.01);
  const auto shifted = pageDesignBoxes(dir + "work/shifted.geo");
  EXPECT_NEAR(pageDesignValue(shifted, "map 120.0 100.0", "centre_x"), 412000 - 40 * lastmp, 1e-3);
  EXPECT_NEAR(pageDesignValue(shifted, "map 120.0 100.0", "centre_y"), 301000, 1e-6);
  // The handle's menu at 1:25,000 runs from 1:5,000 to 1:125,000; its first
  // entry is stored with "specify scale".
  EXPECT_NE(log.find("page scales 1: 5,000 .. 1: 125,000 (22)"), std::string::npos);
  const auto scaled = pageDesignBoxes(dir + "work/scaled.geo");
  EXPECT_EQ(pageDesignValue(scaled, "map 120.0 100.0", "scale"), 5000);
}

// The legend box's "Go to legend file editor" opens the Resources tab's
// Legends section on the box's legend file; two styles dragged into
// it are saved to that file when the tab is left, and the box draws them.
TEST(XvfbPageDesign, ALegendBoxOpensItsLegendInTheResourcesTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programpagelegend");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // The system style set and the project's own set: two polygon styles. The
  // headless run that makes the project keeps a configuration folder of its
  // own, whose set is the shipped one: the project's ".styles" file beside
  // it gives the project these two.
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  const std::string twoStyles =
      "[legend]\r\nfont size=2.50\r\n\r\n"
      "[1]\r\ntype=polygon\r\nuid=1\r\nname=Moor\r\nheight=12\r\ncodes=100,40\r\n\r\n"
      "[2]\r\ntype=polygon\r\nuid=2\r\nname=Bog\r\nheight=12\r\ncodes=100,80\r\n\r\n";
  ASSERT_TRUE(kvtest::writeFile(config + "styles.ini", twoStyles));
  ASSERT_TRUE(kvtest::writeFile(work + "key.legend", "[legend]\nfont size=2.50\ntitle=Key\n\n"));
  ASSERT_TRUE(pageDesignMakeProject(
      dir, "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
               pageDesignBox(1, 40, 40, 120, 100, "legend", "filename=" + work + "key.legend\n")));
  ASSERT_TRUE(kvtest::writeFile(work + "p.styles", twoStyles));
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
step start
start "$D/work/p.geo"
pagetab
step select the legend box
read X Y <<< "$(pg 100 90)"
click $X $Y
waitfor "grep -q 'page over legend' \"\$log\""
shot "$D/legend-selected.png"
# The ink inside the box's edges: its legend has no items yet.
read L T <<< "$(pg 43 43)"; read R B <<< "$(pg 157 137)"
boxink() { darkin $L $T $((R-L)) $((B-T)); }
boxink > "$D/ink-before.txt"
step go to the legend file editor
waitfor "grep -q 'page tabs.*Legend@' \"\$log\""
opentab Legend
read X Y <<< "$(placexy 'legend button')"
click $X $Y
waitfor "grep -q 'page edit legend .*key.legend' \"\$log\""
waitfor "grep -q 'legend loaded: .*key.legend' \"\$log\""
shot "$D/legend-editor.png"
step both styles of the project set dragged into the legend
click 885 213
xdotool keydown shift; click 885 255; xdotool keyup shift
drag 885 213 430 300
waitfor "grep -q 'legend: 2 items dropped at row 1' \"\$log\""
shot "$D/legend-dropped.png"
step leaving the tab saves the legend and the box draws it
pagetab
waitfor "grep -q 'legend saved on leaving: .*key.legend' \"\$log\""
waitfor '[ "$(boxink)" -gt $(( $(cat "$D/ink-before.txt") + 200 )) ]'
boxink > "$D/ink-after.txt"
shot "$D/legend-drawn.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The box's own file holds the two items after its settings.
  const kvtest::ToolResult legend = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\n"
       "print(c['legend']['title'],[c[s]['name'] for s in c.sections() if s!='legend'])\n",
       work + "key.legend"});
  EXPECT_EQ(legend.exitCode, 0) << legend.err;
  EXPECT_EQ(legend.out, "Key ['Moor', 'Bog']\n");
  EXPECT_EQ(kvtest::readFile(dir + "ink-before.txt"), "0");
}
