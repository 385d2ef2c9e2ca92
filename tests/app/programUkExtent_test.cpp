// A UK library layer frames its files: a ZoomStack-style GeoPackage made by
// ogr2ogr, whose land covers 440000-450000 x 111000-120000 (ogrinfo's
// extent), added from the UK basemap menu to an empty project, opens the
// view on that land, not on the library's default centre.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramUkExtent, TheFirstZoomStackLayerFramesItsGeoPackage) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programukextent");
  fs::create_directories(dir + "zs");
  const std::string gpkg = dir + "zs/zoomstack.gpkg";
  ASSERT_TRUE(kvtest::writeFile(dir + "land.csv",
                                "WKT,type\n\"POLYGON ((440000 111000,440000 120000,450000 "
                                "120000,450000 111000,440000 111000))\",Land\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "roads.csv",
                                "WKT,type\n\"LINESTRING (441000 112000,449000 119000)\",Local\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "land",
                             "-nlt", "POLYGON", gpkg, dir + "land.csv", "-oo",
                             "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-update", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln",
                             "roads_local", "-nlt", "LINESTRING", gpkg, dir + "roads.csv", "-oo",
                             "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-so", gpkg, "land"});
  ASSERT_NE(info.out.find("(440000.000000, 111000.000000) - (450000.000000, 120000.000000)"),
            std::string::npos)
      << info.out;
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[settings]\nis uk=yes\n[libraries]\nzoomstack=" + gpkg + "\n"));
  // The land as drawn, (206, 246, 233), over the middle of the map; the sea
  // around it is (210, 240, 255).
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
land() { colourcount "$wid" 600x600+490+220 200 212 243 250 228 238; }
step start with the UK features on
start
waitfor menuup
step add ZoomStack from the UK basemap menu
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
xdotool mousemove --window "$wid" 800 1010
step the view frames the GeoPackage: its land fills the middle of the map
waitfor '[ "$(land)" -gt 300000 ]'
shot "$D/framed.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
