// A page designed on the Page tab of the assembled program, its map's inner
// frame saved as a bounding-box text file from the Collar tab, the Panel tab's
// position diagram shown with the pointer over the canvas, the page saved
// as a template and as a TIF through the "Save as an image" section. A script
// then loads the template with no window and prints it to a PNG, which shows
// the same pixels as the TIF saved from the window; GDAL's reading of the
// TIF's world file and ".prj" puts the inner frame's corners where the text
// file says.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// ImageMagick's root-mean-square difference of two pictures, normalised to
// 0..1; -1 when they cannot be compared.
double pageOutputRmse(const std::string& a, const std::string& b) {
  const auto r = kvtest::runTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const size_t open = r.err.find('(');
  if ((r.exitCode != 0 && r.exitCode != 1) || open == std::string::npos) return -1;
  return std::stod(r.err.substr(open + 1));
}

} // namespace

TEST(XvfbPageDesignOutput, TheTemplatePrintedWithoutAWindowMatchesThePageSavedFromIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("identify");
  KV_NEED_TOOL("gdaltransform");
  KV_NEED_TOOL("gdalsrsinfo");
  const std::string dir = kvtest::freshDir("programpageoutput");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(pageDesignMakeProject(dir, "[page]\npaper width=297\npaper height=210\n\n"));
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
step start
start "$D/work/p.geo"
pagetab
step new page with the default map collar
submenu 46 350 47 'page new 20'
step the map box collar: full frame with lat/long
read X Y <<< "$(pg 30 30)"
xdotool mousemove --window "$wid" $X $Y; settle
click $X $Y
waitfor "grep 'page tabs' \"\$log\" | tail -1 | grep -q Collar@ || { click $X $Y; false; }"
opentab Collar
droprow 'collar type' last
logged 'classname: TcollarPage'
shot "$D/collar.png"
step the inner frame saved as a text file
n=$(windows)
read X Y <<< "$(placexy 'bounding box')"
click $X $Y
# Clicked again when no menu opened within 8 s (late enough not to close one still opening).
last=$SECONDS
waitfor "[ \$(windows) -gt $n ] || { [ \$((SECONDS - last)) -ge 8 ] && { click $X $Y; last=\$SECONDS; }; false; }"
menu=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
geom "$menu"
clickin "$menu" 30 $((HEIGHT * 3 / 4))
waitfor '[ -n "$(win "^Select or name new \"txt\" file$")" ]'
name '^Select or name new "txt" file$' box
logged 'collar box saved .*box.txt'
grep 'collar box saved' "$log" | tail -1 | tr -d '\r' | sed 's/.*collar box saved //' > "$D/box.txt"
step the position diagram with the pointer over the canvas
opentab Panel
n=$(grep -c 'page diagram' "$log" 2>/dev/null || true)
read X Y <<< "$(pg 150 105)"
waitfor "[ \$(grep -c 'page diagram' \"\$log\") -gt ${n:-0} ] || { xdotool mousemove --window $wid $X $Y; settle; false; }"
grep 'page diagram' "$log" | tail -1 | tr -d '\r' | sed 's/.*page diagram //' > "$D/diagram.txt"
# The diagram is logged as it is drawn: grabbed once it shows the same twice.
read L T R B _ < "$D/diagram.txt"
steadygrab "$D/diagram-window.png" "$((R - L + 24))x$((B - T + 24))+$((L - 12))+$((T - 12))"
step save as template
click 240 100
name '^Select or name new "template" file$' design
logged 'template saved .*design.template'
tpl=$(grep -o 'template saved .*design.template' "$log" | tail -1 | sed 's/template saved //')
[ "$tpl" -ef "$D/work/design.template" ] || cp "$tpl" "$D/work/design.template"
step save the page as a TIF through the Page tab
logged 'page save section'
read SX SY SW SH <<< "$(place 'page save section')"
click $((SX + 60)) $((SY + 9))
logged 'page save rows'
read RX RY RW RH <<< "$(place 'page save rows')"
click $((RX + 60)) $((RY + RH / 2))
waitfor '[ -n "$(win "^Select or name new \"tif\" file$")" ]'
name '^Select or name new "tif" file$' page
logged 'page saved .*page.tif'
grep 'page saved' "$log" | tail -1 | tr -d '\r' | sed 's/.*page saved //' > "$D/saved.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::string tif = kvtest::readFile(dir + "saved.txt");
  while (!tif.empty() && (tif.back() == '\n' || tif.back() == ' ')) tif.pop_back();
  ASSERT_TRUE(std::filesystem::exists(tif)) << tif;
  // The width the window saved at, for the script.
  const std::string size = kvtest::runTool({"identify", "-format", "%w %h", tif}).out;
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &width, &height), 2) << size;
  ASSERT_TRUE(kvtest::writeFile(dir + "print.script",
                                "command=load template\nfilename=" + work +
                                    "design.template\ncommand=print\nfilename=" + dir +
                                    "headless.png\nwidth=" + std::to_string(width) + "\n"));
  const kvprog::HeadlessResult printed = kvprog::runHeadless(dir, dir + "print.script");
  ASSERT_EQ(printed.exitCode, 0) << printed.out;
  EXPECT_EQ(kvtest::runTool({"identify", "-format", "%w %h", dir + "headless.png"}).out, size);
  // The window writes the TIF in bands of rows and the script draws one
  // bitmap, both from the same template: the same pixels are expected (AE 0
  // here). The small RMSE allowed is a margin for anti-aliased edges that the
  // two routes might round apart, far below a moved line or a missing label.
  const double rmse = pageOutputRmse(tif, dir + "headless.png");
  EXPECT_GE(rmse, 0);
  EXPECT_LT(rmse, 0.002) << kvtest::differingPixels(tif, dir + "headless.png") << " pixels differ";

  // The position diagram of the map box on its paper, 10 mm from each edge,
  // as the window showed it, against its golden: the labels' areas masked
  // as the panel page's own golden test does, so fonts do not count.
  std::istringstream where(kvtest::readFile(dir + "diagram.txt"));
  std::vector<int> at;
  for (int v; where >> v;) at.push_back(v);
  ASSERT_EQ(at.size(), 4u * 7) << kvtest::readFile(dir + "diagram.txt");
  const int left = at[0] - 12, top = at[1] - 12;
  std::vector<std::string> crop = {"convert",
                                   dir + "diagram-window.png",
                                   "-crop",
                                   std::to_string(at[2] - at[0] + 24) + "x" +
                                       std::to_string(at[3] - at[1] + 24) + "+" +
                                       std::to_string(left) + "+" + std::to_string(top),
                                   "+repage",
                                   "-fill",
                                   "#FF00FF"};
  for (size_t i = 4; i < at.size(); i += 4) {
    const int cx = (at[i] + at[i + 2]) / 2 - left, bottom = at[i + 3] - top;
    crop.insert(crop.end(), {"-draw", "rectangle " + std::to_string(cx - 24) + "," +
                                          std::to_string(bottom - 17) + " " +
                                          std::to_string(cx + 23) + "," + std::to_string(bottom)});
  }
  crop.push_back(dir + "diagram.png");
  ASSERT_EQ(kvtest::runTool(crop).exitCode, 0);
  EXPECT_TRUE(
      kvtest::matchesReference(dir + "diagram.png", "tests/app/ref/page_diagram.png", 10, 40));

  // The collar's bounding box against GDAL's reading of the TIF's world file
  // and ".prj". The new page's map box lies 10 mm inside the A4 landscape
  // paper; the default collar (10 mm) and frame (3 mm) put its inner frame
  // 23 mm inside the paper's edges. The picture's rows hold the paper's
  // 210 mm rounded to whole pixels, the paper centred on them.
  const std::string boxFile = kvtest::readFile(dir + "box.txt");
  std::string boxText = kvtest::readFile(boxFile.substr(0, boxFile.find('\n')));
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  ASSERT_EQ(std::sscanf(boxText.c_str(), "minX = %lf\nminY = %lf\nmaxX = %lf\nmaxY = %lf", &minX,
                        &minY, &maxX, &maxY),
            4)
      << boxText;
  const std::string prj = tif.substr(0, tif.size() - 4) + ".prj";
  const std::string epsg = kvtest::runTool({"gdalsrsinfo", "-e", prj}).out;
  ASSERT_NE(epsg.find("EPSG:27700"), std::string::npos) << epsg;
  const double ppmm = width / 297.0, rowShift = (210 * ppmm - height) / 2;
  std::ostringstream corners;
  corners.precision(10);
  const double innerCorners[2][2] = {{23, 23}, {297 - 23, 210 - 23}}; // top left, bottom right
  for (const auto& c : innerCorners)
    corners << c[0] * ppmm << " " << c[1] * ppmm - rowShift << "\n";
  const auto ground = kvtest::runTool(
      {"gdaltransform", "-s_srs", "EPSG:27700", "-t_srs", "EPSG:27700", tif}, corners.str());
  double x1 = 0, y1 = 0, z = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(std::sscanf(ground.out.c_str(), "%lf %lf %lf %lf %lf", &x1, &y1, &z, &x2, &y2), 5)
      << ground.out << ground.err;
  EXPECT_NEAR(minX, x1, 0.01) << boxText << ground.out;
  EXPECT_NEAR(maxY, y1, 0.01) << boxText << ground.out;
  EXPECT_NEAR(maxX, x2, 0.01) << boxText << ground.out;
  EXPECT_NEAR(minY, y2, 0.01) << boxText << ground.out;
}
