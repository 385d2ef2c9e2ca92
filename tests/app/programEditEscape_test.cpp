// Escape in the edit tool of the assembled window: Escape closes the edit
// panel's drawing-order menu and leaves the edit open; a vertex dragged with
// the button still down goes back where it was when Escape is pressed, and
// the live layer saved afterwards (read by GDAL) holds the line as drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The vertices of the first LINESTRING of an ogrinfo report.
std::vector<std::pair<double, double>> eeLineString(const std::string& report) {
  std::vector<std::pair<double, double>> out;
  const size_t at = report.find("LINESTRING (");
  if (at == std::string::npos) return out;
  const std::string body = report.substr(at + 12, report.find(')', at) - at - 12);
  for (size_t p = 0; p < body.size();) {
    double x = 0, y = 0;
    if (std::sscanf(body.c_str() + p, "%lf %lf", &x, &y) != 2) break;
    out.emplace_back(x, y);
    const size_t comma = body.find(',', p);
    if (comma == std::string::npos) break;
    p = comma + 1;
  }
  return out;
}

} // namespace

TEST(XvfbProgramEditEscape, EscapeClosesTheOrderMenuAndAbandonsADrag) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programeditescape");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# The line as drawn: its segments' midpoints; and as the drag moves its
# middle vertex from (800, 500) to (850, 560).
asdrawn() { dark 700 400 && dark 900 425; }
dragged() { dark 725 430 && dark 925 455; }
# The drawing-order menu beside the edit panel's arrow: ink over the map.
ordermenu() { [ "$(darkin 292 36 150 110)" -gt 20 ]; }
step start
start
waitfor menuup
step a line
drawline
step the edit tool, the line in edit mode
click 18 760
waitfor 'grep -q "settool edit" "$log"'
hoveron 700 400
click 700 400
waitfor editpanel
step the drawing-order menu, then Escape
hovermenu 281 47 292 36 150 110 20
key Escape
waitfor '! ordermenu'
settle
editpanel || { echo "Escape ended the edit" >&2; exit 1; }
shot "$D/menu-gone.png"
step the middle vertex dragged, Escape with the button down, then the release
hoveron 800 500
xdotool mousedown 1
xdotool mousemove --window "$wid" 820 520; settle
xdotool mousemove --window "$wid" 850 560; settle
waitfor dragged
key Escape
xdotool mousemove --window "$wid" 860 570; settle
xdotool mouseup 1
settle
waitfor 'asdrawn && ! dragged'
editpanel || { echo "the release after Escape ended the edit" >&2; exit 1; }
step the edit finished
click 47 44
waitfor '! editpanel'
step saved on exit
click 1268 11
q=$(win '^The project has not been saved$')
clickin "$q" 6 6
key Return
for t in geo dra; do
  f=$(win "^Select or name new \"$t\" file\$"); geom "$f"
  clickin "$f" $((WIDTH-119)) 31
  typetext kept
  key Return
  waitfor "! xdotool search --onlyvisible --name '^Select or name new \"$t\" file\$' >/dev/null"
done
waitfor '! kill -0 $pid 2>/dev/null'
wait $pid || true
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Without a window: the project loaded, its live layer saved as a
  // GeoPackage and read by GDAL.
  ASSERT_TRUE(kvtest::writeFile(work + "job.script",
                                "command=load project\nfilename=" + work +
                                    "kept.geo\ncommand=save live layer\nfilename=" + work +
                                    "kept.gpkg\n"));
  const kvprog::HeadlessResult s = kvprog::runHeadless(dir, work + "job.script");
  ASSERT_EQ(s.exitCode, 0) << s.out;
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-al", "-q", work + "kept.gpkg"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const auto xy = eeLineString(info.out);
  ASSERT_EQ(xy.size(), 3u) << info.out;
  // 1:10 000 at 96 dpi; a new project's default centre (100000, 100000) is
  // at the map area's centre, (785, 521.5) in the window.
  const double mp = 10000 * 0.0254 / 96;
  const std::pair<double, double> clicks[] = {{600, 300}, {800, 500}, {1000, 350}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(785 + (xy[i].first - 100000) / mp, clicks[i].first, 1.0);
    EXPECT_NEAR(521.5 - (xy[i].second - 100000) / mp, clicks[i].second, 1.0);
  }
}
