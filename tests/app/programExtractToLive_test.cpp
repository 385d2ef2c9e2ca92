// A passive layer's "make extract for current view" -> "copy to live layer"
// in the assembled program, driven through the window: the layer's objects
// in the view become the live layer's, as the live layer saved afterwards as
// a shapefile shows to ogrinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

// Three lines, one 4 km west of the others; the map recentred east of them
// leaves it out of view. The extract copied to the live layer holds the two
// in view (the live layer saved as a shapefile has two features within their
// extent).
TEST(ProgramExtractToLive, TheExtractOfTheViewIsCopiedToTheLiveLayer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("pel-extract");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "l.csv", "id,WKT\n"
                                                "1,\"LINESTRING (99500 99700,100400 100300)\"\n"
                                                "2,\"LINESTRING (99000 99000,99200 99100)\"\n"
                                                "3,\"LINESTRING (95000 99000,95200 99100)\"\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", work + "line.shp",
                       work + "l.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-nlt", "LINESTRING"})
          .exitCode,
      0);
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# The western line, at the map's left on the layer's first view.
west() { [ "$(darkin 370 595 45 30)" -gt 3 ]; }
step start
start
waitfor menuup
step add the shapefile as the first layer
click 100 415
waitfor sidestill
click 250 90
waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
entry 330 109
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor west
step recentre the map east of the lines: the western line leaves the view
click 1250 520
waitfor '! west'
step the row menu, make extract for current view, copy to live layer
rowmenu
xdotool mousemove --window "$wid" 320 256; settle
xdotool mousemove --window "$wid" 330 256; settle
xdotool mousemove --window "$wid" 480 256
waitfor '[ "$(darkin 440 266 80 14)" -gt 10 ]'
entry 480 273
waitfor 'grep -q "extract to live layer" "$log"'
step save the live layer as a shapefile
waitfor sidestill
hovermenu 230 127 295 122 150 14
entry 330 129
name '^Select or name new' live.shp
waitfor '[ -s "$D/work/live.shp" ] && [ -s "$D/work/live.dbf" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-so", "-al", work + "live.shp"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Feature Count: 2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Extent: (99000.000000, 99000.000000) - (100400.000000, 100300.000000)"),
            std::string::npos)
      << info.out;
}
