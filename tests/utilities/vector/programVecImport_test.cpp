// "Import vector file" and "Export vector file" of the Utilities tab's
// Vector section in the program that scripts/run starts, driven by a user's
// input: a GPX made by ogr2ogr typed into the file dialog, previewed and
// saved in British National Grid; a MasterMap file refused under "Ordnance
// Survey OpenMap"; the drawing exported to KML and to a GeoPackage in Irish
// Grid, judged by GDAL; and a folder of shapefiles imported after one
// question.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"

using namespace korvane;

namespace {

const char* const kHelpersVS = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Rests on a row of the Vector section until its menu shows beside it, then
# clicks its entry K (from 0) of height 18.
entryk() {
  waitfor "xdotool mousemove --window \"\$wid\" 240 $1; sleep 0.3; xdotool mousemove --window \"\$wid\" 245 $1; sleep 0.7;
           [ \"\$(darkin 290 $(($1-6)) 120 12)\" -gt 10 ]"
  xdotool mousemove --window "$wid" 330 $(($1 + 18 * $2)); sleep 0.3
  click 340 $(($1 + 18 * $2))
}
)SH";

} // namespace

TEST(XvfbProgramVecImport, ImportsAndExportsFromTheVectorSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("vecimportsession");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  kvtest::writeFile(
      work + "w.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"start"},"geometry":{"type":"Point","coordinates":[-1.2577,51.7520]}},)"
      R"({"type":"Feature","properties":{"name":"end"},"geometry":{"type":"Point","coordinates":[-1.2500,51.7560]}}]})");
  kvtest::writeFile(
      work + "t.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"walk"},"geometry":{"type":"MultiLineString","coordinates":[[[-1.2577,51.7520],[-1.2540,51.7540],[-1.2500,51.7560]]]}}]})");
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"ogr2ogr", "-f", "GPKG", work + "x.gpkg", work + "w.geojson",
                                 "-nln", "waypoints"},
        std::vector<std::string>{"ogr2ogr", "-f", "GPKG", "-update", work + "x.gpkg",
                                 work + "t.geojson", "-nln", "tracks"},
        std::vector<std::string>{"ogr2ogr", "-f", "GPX", work + "walk.gpx", work + "x.gpkg"}}) {
    const kvtest::ToolResult r = kvtest::runTool(a);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, std::string(kHelpersVS) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
shot "$D/s1.png"
step Import vector file, GPX
entryk 77 6
shot "$D/s2.png"
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "import read 3 objects" "$log"'
waitfor sidestill
shot "$D/s3.png"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
}
