// The Utilities tab's 3D terrain section in the program that scripts/run
// starts, driven by a user's input: without GB terrain data its rows have no
// sub-items; "Import ESRI ASC grid file or files" takes a grid chosen in the
// program's own file dialog into a terrain file holding the grid's nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "terrain/r_3d.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

TEST(XvfbProgramTerrain, TheMenuWithoutGbDataImportsAnAsciiGrid) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("gdallocationinfo");
  const std::string dir = kvtest::freshDir("programterrain");
  std::filesystem::create_directories(dir + "work");
  kvtest::writeFile(dir + "work/hill.asc",
                    "ncols 5\nnrows 4\nxllcorner 401000\nyllcorner 102000\ncellsize 50\n"
                    "NODATA_value -9999\n"
                    "12.5 13 14.25 15 16\n"
                    "11 -9999 13.5 14 15.5\n"
                    "10 11.75 12 13.125 14\n"
                    "9 10 11 12 13\n");
  std::string mount = "ncols 30\nnrows 20\nxllcorner 402000\nyllcorner 102000\ncellsize 50\n";
  for (int row = 19; row >= 0; --row) {
    for (int c = 0; c < 30; ++c)
      mount += std::to_string(
                   100 + 120 * std::exp(-((c - 15) * (c - 15) + (row - 10) * (row - 10)) / 40.0)) +
               " ";
    mount += "\n";
  }
  kvtest::writeFile(dir + "work/mount.asc", mount);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
export LC_ADDRESS=en_GB.UTF-8
step start
start
waitfor menuup
step the Utilities tab and its 3D terrain section
click 458 13
waitfor 'grep -q "Utilities sections: .*|3D terrain|" "$log"'
click 100 141
waitfor 'grep -q "3D terrain menu: GB terrain data absent" "$log"'
waitfor sidestill
shot "$D/menu.png"
step two grids into a folder
click 150 156
waitfor 'grep -q "terrain row 1 1" "$log"'
f=$(win '^Choose file')
clickin "$f" 300 89
waitfor "okup $f || { clickin $f 300 89; sleep 1; false; }"
xdotool keydown ctrl; clickin "$f" 300 107; xdotool keyup ctrl
shot "$D/two.png"
pickok "$f"
f=$(win '^Choose')
pickok "$f"
waitfor 'grep -q "imported 2 of 2 grids" "$log"'
grep "importing [0-9]*%" "$log" > "$D/percent.txt"
step one grid under a typed name
click 150 156
f=$(win '^Choose file')
pickfile "$f" 300 89
f=$(win '^Select or name new'); geom "$f"
clickin "$f" $((WIDTH-119)) 31
key End; xdotool key --repeat 14 BackSpace; settle
typetext one
pickok "$f"
waitfor 'grep -q "imported .*hill.asc to .*one.ter" "$log"'
waitfor sidestill
shot "$D/imported.png"
# The screen centre of a logged option control, in the main window: CX CY.
ctl() {
  geom "$wid"
  local ax ay
  read -r ax ay < <(grep "terrain control $1 at" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}')
  CX=$((ax - X))
  CY=$((ay - Y))
}
step contours of a terrain file, the spacing typed
click 150 247
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor 'grep -q "terrain pop-out: Generate contours" "$log"'
grep "contours generated" "$log" | tail -1 > "$D/contours50.txt"
ctl spacing; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 25
waitfor 'grep -q "contours generated: .* at 25" "$log"'
shot "$D/contours25.png"
key End; xdotool key --repeat 6 BackSpace; settle
typetext 0
waitfor 'grep -q "spacing ignored: 0" "$log"'
grep -c "contours generated: .* at 25" "$log" > "$D/regenerated.txt"
ctl save; click $CX $CY
name '^Select or name new' mountc
waitfor 'grep -q "contours saved to .*mountc.dra" "$log"'
step a shaded bitmap at 800 pixels saved as TIFF
click 150 265
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor 'grep -q "terrain pop-out: Generate bitmap" "$log"'
ctl "pixel width"; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 800
ctl update; click $CX $CY
waitfor 'grep -q "shaded bitmap 800 x" "$log"'
waitfor sidestill
shot "$D/bitmap.png"
ctl "bitmap save"; click $CX $CY
name '^Select or name new' shade.tif
waitfor 'grep -q "shaded bitmap saved to .*shade.tif" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The two grids went into the folder at 25% and 75%, named after them.
  const std::string log = kvtest::readFile(dir + "percent.txt");
  EXPECT_NE(log.find("importing 25%"), std::string::npos);
  EXPECT_NE(log.find("importing 75%"), std::string::npos);
  TTerRead mountTer(dir + "work/mount.ter");
  ASSERT_TRUE(mountTer.valid()) << mountTer.err();
  EXPECT_EQ(mountTer.cols, 30);
  // Typing 25 regenerated the contours once; 0 changed nothing.
  EXPECT_EQ(kvtest::readFile(dir + "regenerated.txt"), "1\n");
  TgobArray saved;
  ASSERT_TRUE(readDrawingFile(saved, dir + "work/mountc.dra"));
  std::set<long> levels;
  for (int32_t i = 0; i < saved.count(); ++i) levels.insert(std::lround(saved.getItem(i)->z));
  EXPECT_EQ(levels, (std::set<long>{125, 150, 175, 200}));
  // The TIFF: 800 x round(800 x height / width) pixels at the file's extent.
  const auto info = kvtest::runTool({"gdalinfo", dir + "work/shade.tif"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Size is 800, 533"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Origin = (402025.000000000000000,103024.375000000000000)"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Pixel Size = (1.875000000000000,-1.875000000000000)"), std::string::npos)
      << info.out;
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", dir + "work/shade.prj"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out;
  TTerRead two(dir + "work/hill.ter");
  ASSERT_TRUE(two.valid()) << two.err();
  TTerRead t(dir + "work/one.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  ASSERT_EQ(t.cols, 5);
  ASSERT_EQ(t.rows, 4);
  std::vector<std::pair<double, double>> xy;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 5; ++c) xy.push_back({401025.0 + c * 50, 102025.0 + row * 50});
  const std::vector<double> gdal = kvterrain::gdalValues(dir + "work/hill.asc", xy);
  ASSERT_EQ(gdal.size(), xy.size());
  for (size_t k = 0; k < xy.size(); ++k)
    EXPECT_EQ(t.getrawz(int(k % 5), int(k / 5)), gdal[k] == -9999 ? -999 : gdal[k]) << k;
}
