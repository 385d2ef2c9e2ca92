// DXF layers in the assembled program: a script adds a layer naming a DXF
// file made by ezdxf and saves the map; the picture is drawn, its world
// file's box holds the model space's extent (ezdxf.bbox.extents) and is
// centred on it, and nothing is written into the DXF file's folder. After
// the DXF file changes, the next run draws the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

namespace fs = std::filesystem;

// The Python that has ezdxf; empty when none has it.
std::string programDxfPython() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (kvtest::runTool({p, "-c", "import ezdxf"}).exitCode == 0) return p;
  return "";
}

std::string programDxfScript(const std::vector<std::string>& args) {
  std::vector<std::string> all = {programDxfPython(),
                                  kvtest::sourceDir() + "tests/formats/dxf_fixtures.py"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = kvtest::runTool(all);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

std::set<std::string> programDxfListing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The box of a picture of w x h pixels from its world file: x1 y1 x2 y2.
std::vector<double> programDxfWorldBox(const std::string& worldFile, int w, int h) {
  std::istringstream in(kvtest::readFile(worldFile));
  double a = 0, d = 0, b = 0, e = 0, c = 0, f = 0;
  in >> a >> d >> b >> e >> c >> f;
  const double x1 = c - a / 2, y2 = f - e / 2;
  return {x1, y2 + e * h, x1 + a * w, y2};
}

long programDxfInk(const std::string& picture) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", picture, "-colorspace", "Gray", "-threshold", "99.9%", "-negate",
                       "-format", "%[fx:round(mean*w*h)]", "info:"});
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

} // namespace

TEST(ProgramDxf, ScriptDrawsADxfLayerCentredOnItsExtentAndRedrawsItsChanges) {
  KV_NEED_TOOL("convert");
  if (programDxfPython().empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string dir = kvtest::freshDir("program-dxf");
  const std::string data = dir + "data/";
  fs::create_directories(data);
  programDxfScript({"plain", data + "plan.dxf"});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "as made" : "after ezdxf moved a line by (1000, 1000)");
    std::istringstream ext(programDxfScript({"extents", data + "plan.dxf"}));
    double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
    ext >> ex1 >> ey1 >> ex2 >> ey2;
    const std::set<std::string> before = programDxfListing(data);
    const std::string png = dir + "map" + std::to_string(run) + ".png";
    ASSERT_TRUE(
        kvtest::writeFile(dir + "run.script", "command=add layer\nfilename=" + data +
                                                  "plan.dxf\ncommand=save screen\nfilename=" + png +
                                                  "\nwidth=400\nheight=300\n"));
    const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(programDxfListing(data), before);
    const std::string world = png.substr(0, png.size() - 3) + "pgw";
    ASSERT_TRUE(fs::exists(world)) << r.out;
    const std::vector<double> box = programDxfWorldBox(world, 400, 300);
    EXPECT_LE(box[0], ex1);
    EXPECT_LE(box[1], ey1);
    EXPECT_GE(box[2], ex2);
    EXPECT_GE(box[3], ey2);
    EXPECT_NEAR((box[0] + box[2]) / 2, (ex1 + ex2) / 2, 0.01);
    EXPECT_NEAR((box[1] + box[3]) / 2, (ey1 + ey2) / 2, 0.01);
    EXPECT_GT(programDxfInk(png), 20) << r.out;
    if (run == 0) programDxfScript({"edit", data + "plan.dxf"});
  }
}

// In the window: a project whose layer names a DXF file, opened through the
// project panel, shows the drawing; no drawing file appears beside the DXF
// file; a change ezdxf saves into the DXF file shows at the next redraw (a
// zoom out and in, which without the change gives the same picture).
TEST(ProgramDxf, ProjectOpenedThroughThePanelDrawsTheDxfLayerAndItsChanges) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  if (programDxfPython().empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string dir = kvtest::freshDir("program-dxf-window");
  fs::create_directories(dir + "work");
  programDxfScript({"plain", dir + "work/plan.dxf"});
  // The project is made by a script of the program itself.
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script",
                                "command=add layer\nfilename=" + dir +
                                    "work/plan.dxf\ncommand=save project\nfilename=" + dir +
                                    "work/plan.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::set<std::string> before = programDxfListing(dir + "work");
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "PY='" + programDxfPython() + "'\nFIX='" + kvtest::sourceDir() +
               "tests/formats/dxf_fixtures.py'\n" + R"SH(
map() { "$SHOT" "$wid" | convert - -crop 940x900+320+60 +repage "$1"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# The map once two grabs in a row agree (the redraw has finished).
stable() { map "$D/s1.png" && map "$D/s2.png" && same "$D/s1.png" "$D/s2.png" && cp "$D/s2.png" "$1"; }
cycle() {
  xdotool mousemove --window "$wid" 700 600
  waitfor '[ "$(xdotool getwindowfocus)" = "$wid" ]'
  key KP_Subtract
  waitfor "map '$D/out.png' && ! same '$1' '$D/out.png'"
  local ends; ends=$(grep -c "layers end" "$log" || true)
  # A user's pace: key releases within 200 ms of a handled one count as
  # repeats, and the map may show the zoom out sooner than that.
  sleep 0.3
  key KP_Add
  # The zoomed-in draw has ended before the map is judged still.
  waitfor "[ \$(grep -c 'layers end' \"\$log\") -gt $ends ]"
  waitfor "map '$2' && ! same '$D/out.png' '$2'"
  waitfor "stable '$2'"
}
step start
start
waitfor menuup
map "$D/empty.png"
step the project opened through the project panel
openproject
openeddrawn
waitfor "map '$D/opened.png' && ! same '$D/empty.png' '$D/opened.png'"
waitfor "stable '$D/opened.png'"
step a zoom out and in without a change
cycle "$D/opened.png" "$D/again.png"
step ezdxf moves a line of the DXF file away
"$PY" "$FIX" edit "$D/work/plan.dxf"
cycle "$D/again.png" "$D/changed.png"
ls "$D/work" > "$D/listing.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_GT(kvtest::differingPixels(dir + "empty.png", dir + "opened.png"), 20);
  EXPECT_EQ(kvtest::differingPixels(dir + "opened.png", dir + "again.png"), 0)
      << "a zoom out and in does not give the same picture; the change check is void";
  EXPECT_GT(kvtest::differingPixels(dir + "again.png", dir + "changed.png"), 5);
  EXPECT_EQ(programDxfListing(dir + "work"), before);
}
