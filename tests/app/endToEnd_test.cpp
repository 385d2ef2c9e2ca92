// The program from start to finish as a user drives it on an X server: the
// Map tab shows; the line tool picked in the palette draws a line with three
// clicks and a right click; closing the window and taking "Save project and
// exit" asks for the project's and the live layer's names; the next start
// with that project shows the line where it was; and a script without a
// window saves the live layer as a GeoPackage whose one LINESTRING runs
// through the clicked points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The clicked points, in the window's pixels (a 1280 x 1024 screen; the map
// fills the window right of the 290-pixel left column).
struct E2ePoint {
  int x, y;
};
const E2ePoint e2eClicks[] = {{600, 300}, {800, 500}, {1000, 350}};

// Every pixel darker than half grey of the map area, as a black-on-white
// mask: the line's own pixels, without the lighter highlight of a new object.
bool e2eLineMask(const std::string& shot, const std::string& mask) {
  return kvtest::runTool({"convert", shot, "-crop", "960x960+300+40", "+repage", "-colorspace",
                          "Gray", "-threshold", "50%", mask})
             .exitCode == 0;
}

// The number of black pixels of a mask.
long e2eDarkPixels(const std::string& mask) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", mask, "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

// The mean grey of a screenshot and the colours at the line's
// points and off it: what a failed comparison saw.
std::string e2eDescribe(const std::string& shot) {
  return kvtest::runTool({"convert", shot, "-format",
                          "mean %[fx:mean] of %wx%h; (700,400) %[pixel:p{700,400}], "
                          "(400,800) %[pixel:p{400,800}], (1200,900) %[pixel:p{1200,900}]",
                          "info:"})
      .out;
}

// The vertices of the first LINESTRING of an ogrinfo report.
std::vector<std::pair<double, double>> e2eLineString(const std::string& report) {
  std::vector<std::pair<double, double>> out;
  const size_t at = report.find("LINESTRING (");
  if (at == std::string::npos) return out;
  const size_t end = report.find(')', at);
  std::string body = report.substr(at + 12, end - at - 12);
  size_t p = 0;
  while (p < body.size()) {
    double x = 0, y = 0;
    if (std::sscanf(body.c_str() + p, "%lf %lf", &x, &y) != 2) break;
    out.emplace_back(x, y);
    const size_t comma = body.find(',', p);
    if (comma == std::string::npos) break;
    p = comma + 1;
  }
  return out;
}

// Draws the line, closes the window and saves the project as `dir`/work/
// line.geo (screenshot shot1.png); with `reopen`, starts the program again
// with that project (screenshot shot2.png). True when every step was taken;
// `report` (when given) receives the steps the session logged.
bool e2eSession(const std::string& dir, bool reopen, std::string* report = nullptr) {
  std::string steps = R"SH(
# The line is drawn across the map and the map around it is white: dark
# pixels at the line's points alone could also be those of a map area dark
# all over (one reopened map was).
light() { rgbat "$1" "$2" && [ "$R" -gt 191 ] && [ "$G" -gt 191 ] && [ "$B" -gt 191 ]; }
linedrawn() {
  dark 700 400 && dark 900 425 && light 400 800 && light 1200 900 && light 700 200 &&
    [ "$(darkin 300 40 960 960)" -lt 20000 ]
}
step start
start
# The start-up project menu puts the pointer on its first row.
waitfor 'eval "$(xdotool getmouselocation --shell)"; [ $X -lt 290 ] && [ $Y -gt 50 ] && [ $Y -lt 66 ]'
step line tool
click 176 743
waitfor 'grep -q "settool line" "$log"'
CLICKS
waitfor linedrawn
shot "$D/shot1.png"
step close
click 1268 11
dlg=$(win '^The project has not been saved$')
geom "$dlg"
clickin "$dlg" $((WIDTH/2)) 52
step names
name '^Select or name new "geo" file$' line
name '^Select or name new "dra" file$' line
waitfor '! kill -0 $pid 2>/dev/null'
wait $pid
[ "$REOPEN" = 1 ] || exit 0
step reopen
start "$D/work/line.geo"
waitfor linedrawn
step "reopened window: $(xwininfo -id "$wid" | grep -E 'Absolute|Map State' | tr -s ' ' | tr '\n' ' ')"
shot "$D/shot2.png"
quit
)SH";
  std::string clickLines;
  for (const E2ePoint& p : e2eClicks)
    clickLines += "click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  const E2ePoint last = e2eClicks[2];
  clickLines += "click " + std::to_string(last.x) + " " + std::to_string(last.y) + " 3";
  steps.replace(steps.find("CLICKS"), 6, clickLines);
  steps = std::string("REOPEN=") + (reopen ? "1" : "0") + "\n" + steps;
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  EXPECT_TRUE(r.ok) << r.report;
  if (report) *report = r.report;
  return r.ok;
}

} // namespace

TEST(XvfbEndToEnd, DrawSaveExitAndExport) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("endtoend");
  const std::string work = dir + "work/";
  ASSERT_TRUE(e2eSession(dir, false));
  EXPECT_TRUE(fs::exists(work + "line.geo"));
  EXPECT_TRUE(fs::exists(work + "line.livelayer"));

  // Without a window: load the project, save its live layer as a GeoPackage.
  ASSERT_TRUE(kvtest::writeFile(work + "job.script", "command=load project\nfilename=" + work +
                                                         "line.geo\n"
                                                         "command=save live layer\nfilename=" +
                                                         work + "line.gpkg\n"));
  const kvprog::HeadlessResult s = kvprog::runHeadless(dir, work + "job.script");
  ASSERT_EQ(s.exitCode, 0) << s.out;
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-al", "-q", work + "line.gpkg"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  size_t lines = 0;
  for (size_t p = info.out.find("LINESTRING"); p != std::string::npos;
       p = info.out.find("LINESTRING", p + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << info.out;
  const auto xy = e2eLineString(info.out);
  ASSERT_EQ(xy.size(), 3u) << info.out;
  // 1:10 000 at 96 dpi; the first view is a new project's default centre
  // (100000, 100000) at the map area's centre, (785, 521.5) in the window.
  const double mp = 10000 * 0.0254 / 96;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double px = 785 + (xy[i].first - 100000) / mp;
    const double py = 521.5 - (xy[i].second - 100000) / mp;
    EXPECT_NEAR(px, e2eClicks[i].x, 1.0);
    EXPECT_NEAR(py, e2eClicks[i].y, 1.0);
  }
}

// The program started with the saved project shows the line where it was
// drawn.
TEST(XvfbEndToEnd, ReopenedProjectShowsTheLine) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("endtoend-reopen");
  std::string report;
  ASSERT_TRUE(e2eSession(dir, true, &report));
  // The reopened project shows the line where it was drawn: the dark pixels
  // of the two map areas match, and there are enough of them to be the line.
  ASSERT_TRUE(e2eLineMask(dir + "shot1.png", dir + "mask1.png"));
  ASSERT_TRUE(e2eLineMask(dir + "shot2.png", dir + "mask2.png"));
  const long dark = e2eDarkPixels(dir + "mask1.png");
  EXPECT_GT(dark, 400) << "the line is drawn across some 500 pixels";
  const long differing = kvtest::differingPixels(dir + "mask1.png", dir + "mask2.png");
  ASSERT_GE(differing, 0) << "the masks cannot be compared";
  EXPECT_LE(differing, dark / 10) << "first run: " << e2eDescribe(dir + "shot1.png")
                                  << "\nreopened: " << e2eDescribe(dir + "shot2.png") << "\n"
                                  << report;
}
