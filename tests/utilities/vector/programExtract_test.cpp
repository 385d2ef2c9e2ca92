// A passive layer's extract for the current view in the running program: a
// shapefile of squares added through the Passive layers section, the view
// moved so that it cuts the layer, and "make extract for current view" ->
// "save to file". The drawing written holds the layer clipped to the view
// by the vector utility engine: per square the area ogr2ogr -clipsrc gives,
// and the shapefile's bytes are as they were.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "tests/app/program_session.h"
#include "tests/geometry/geos_judge.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

const char* const extractHelpersPE = R"SH(
export LC_ADDRESS=en_GB.UTF-8
rowmenu() {
  xdotool mousemove --window "$wid" 270 146; sleep 0.3
  xdotool mousemove --window "$wid" 279 146; sleep 0.5
}
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); sleep 0.2; click "$1" "$2"; }
lit() { [ "$(darkin 1000 150 270 300)" -gt 40 ]; }
)SH";

} // namespace

TEST(ProgramVecExtract, TheViewsExtractIsTheLayerClippedToTheView) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("vecextract");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  std::string csv = "id,WKT\n";
  int id = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int x = 99000 + 200 * i, y = 99000 + 200 * j;
      csv += std::to_string(++id) + ",\"POLYGON ((" + std::to_string(x) + " " + std::to_string(y) +
             "," + std::to_string(x + 190) + " " + std::to_string(y) + "," +
             std::to_string(x + 190) + " " + std::to_string(y + 190) + "," + std::to_string(x) +
             " " + std::to_string(y + 190) + "," + std::to_string(x) + " " + std::to_string(y) +
             "))\"\n";
    }
  ASSERT_TRUE(kvtest::writeFile(work + "p.csv", csv));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "cells.shp", work + "p.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                             "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"})
                .exitCode,
            0);
  std::remove((work + "p.csv").c_str());
  const std::string before =
      kvtest::readFile(work + "cells.shp") + kvtest::readFile(work + "cells.dbf");
  const std::string steps = std::string(extractHelpersPE) + R"SH(
step start
start
waitfor menuup
step add the shapefile
addmenu
entry 330 109
f=$(win '^Choose file'); geom "$f"
clickin "$f" 300 89
clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
waitfor lit
step pan, so that the view cuts the layer
mapshot() { "$SHOT" "$wid" | convert - -crop 900x800+340+100 +repage "$1"; }
samepng() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
mapshot "$D/m0.png"
# A click with the pan tool recentres the map there: the layer moves right
# and down, past the view's edges.
click 560 330
waitfor 'mapshot "$D/m1.png"; ! samepng "$D/m0.png" "$D/m1.png"'
waitfor 'mapshot "$D/m1.png"; sleep 0.5; mapshot "$D/m2.png"; samepng "$D/m1.png" "$D/m2.png"'
step extract for the current view, saved to a file
# The row's menu, its extract row and the extract's own menu, each tried
# again while it has not opened.
waitfor 'rowmenu; xdotool mousemove --window "$wid" 320 250; sleep 0.2;
         xdotool mousemove --window "$wid" 330 256; [ "$(rootdark 445 246 60 14)" -gt 10 ]'
xdotool mousemove --window "$wid" 420 256; sleep 0.2
click 470 256
name '^Select or name new "dra" file$' extract
waitfor '[ -s "$D/work/extract.dra" ]'
"$SHOT" root -o "$D/saved.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(work + "cells.shp") + kvtest::readFile(work + "cells.dbf"), before)
      << "the layer's shapefile is unchanged";

  // The view's box is where the pieces were cut; where the layer ends inside
  // the view its own bounds stand for the box, which cuts nothing there. So
  // the extract's bounds clip the layer as the view's box does.
  TgobArray extract;
  ASSERT_TRUE(readDrawingFile(extract, work + "extract.dra"));
  extract.repairBounds();
  auto num = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", work + "clip.shp",
                             work + "cells.shp", "-clipsrc", num(extract.x1), num(extract.y1),
                             num(extract.x2), num(extract.y2)})
                .exitCode,
            0);
  const kvtest::ToolResult areas = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", "/vsistdout/", work + "clip.shp", "-dialect", "sqlite", "-sql",
       "SELECT id, ST_Area(geometry) AS a FROM clip WHERE ST_Area(geometry) > 0"});
  std::map<int, double> theirs;
  std::istringstream in(areas.out);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    const size_t comma = line.find(',');
    if (comma != std::string::npos)
      theirs[std::stoi(line.substr(0, comma))] += std::stod(line.substr(comma + 1));
  }
  auto ours = [](TgobArray& g) {
    std::map<int, double> m;
    const int32_t idc = g.columns().indexOf("id");
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (ob && ob->fobtype == o_polyGon && idc >= 0)
        m[std::stoi(ob->getcol(idc))] += std::fabs(kvgeos::ringsArea(ob->xy));
    }
    return m;
  };
  const std::map<int, double> fromExtract = ours(extract);
  ASSERT_GT(theirs.size(), 4u);
  int cut = 0;
  for (const auto& [id, a] : theirs) cut += a < 190.0 * 190.0 - 1e-6;
  ASSERT_GT(cut, 0) << "the view cuts the layer";
  EXPECT_EQ(fromExtract.size(), theirs.size());
  for (const auto& [id, a] : theirs) {
    EXPECT_NEAR(fromExtract.count(id) ? fromExtract.at(id) : 0, a, 1e-9 * a) << id;
  }
}
