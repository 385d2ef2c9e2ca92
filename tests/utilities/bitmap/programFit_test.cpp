// Utilities -> Bitmaps -> "Calibrate bitmap" -> "Fit to reference vector
// file" in the program that scripts/run starts, driven by a user's input: a
// reference square drawn by ogr2ogr and a scan with two marks are chosen, the
// reference point is set on a corner of the square, the "drag" handle slides
// the first mark onto it and the turning circle stretches the scan until the
// second mark lies on the opposite corner; the saved image's georeference
// (gdalinfo, and its world file) is the scan's true one.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "graphics/r_georef.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "tests/utilities/bitmap/calib_session.h"

using namespace korvane;

TEST(ProgramFit, FitToReferenceVectorFileFromTheBitmapsSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programfit");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // The scan's true georeference: its top-left corner at (1000, 2000), 0.5 m
  // a pixel; the marks' corners at pixels (40, 40) and (160, 110).
  ASSERT_TRUE(kvbits::writeMarkedImage(work + "scan.tif", 200, 150, {{40, 40}, {160, 110}}));
  std::ofstream(dir + "square.geojson")
      << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"id":1},)"
         R"("geometry":{"type":"Polygon","coordinates":[[[1020,1980],[1080,1980],[1080,1945],)"
         R"([1020,1945],[1020,1980]]]}}]})";
  const auto made = kvtest::runTool(
      {"ogr2ogr", "-f", "ESRI Shapefile", work + "square.shp", dir + "square.geojson"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string steps = std::string(kCalibHelpersPC) + R"SH(
# Where the program logged a button of the fitting strip.
fitplace() { grep -o "fit $1 at screen [0-9-]* [0-9-]*" "$log" | tail -1 | awk '{print $(NF-1), $NF}'; }
# Field N of the last logged state of the fit (reference point, handle,
# radius, panel place and size, pivot, width, turn, metres per pixel, centre).
fitline() { grep -o "fit: reference at screen .*" "$log" | tail -1 | tr -d ,; }
fv() { fitline | awk -v n="$1" '{print $n}'; }
fits() { grep -c "fit: reference at screen" "$log"; }
# The screen pixel of a world point in the fitting view.
worldpx() {
  fitline | awk -v x="$1" -v y="$2" '{ printf "%d %d\n", $17 + $20 / 2 + (x - $33) / $31 + 0.5, $18 + $21 / 2 - (y - $34) / $31 + 0.5 }'
}
# One stretch of the turning circle: from the circle outwards or inwards
# along the first axis with room, at most to the panel's edge.
stretch() {
  fitline | awk '{
    rx = $5; ry = $6; r = $13; ox = $17; oy = $18; w = $20; h = $21; hx = $10; hy = $11
    k = 100 / ($31 * $27)
    split("0 1 1 0 -1 0 0 -1", u, " ")
    for (i = 1; i <= 8; i += 2) {
      ux = u[i]; uy = u[i + 1]
      x0 = rx + r * ux; y0 = ry + r * uy
      if (x0 < ox + 8 || x0 > ox + w - 8 || y0 < oy + 8 || y0 > oy + h - 8) continue
      if (x0 > hx - 40 && x0 < hx + 40 && y0 > hy - 25 && y0 < hy + 25) continue
      room = ux > 0 ? ox + w - 8 - rx : ux < 0 ? rx - ox - 8 : uy > 0 ? oy + h - 8 - ry : ry - oy - 8
      d = r * k; if (d > room) d = room; if (d < 20) d = 20
      d = int(d + 0.5)
      printf "%d %d %d %d\n", x0, y0, rx + d * ux, ry + d * uy
      exit
    }
  }'
}
# The drag of the handle that brings the image's pixel corner (40, 40) onto
# the reference point, unturned.
slide() {
  fitline | awk '{ s = $27 / 200; dx = ($23 - 40) * s; dy = ($25 - 40) * s
    printf "%d %d\n", dx < 0 ? dx - 0.5 : dx + 0.5, dy < 0 ? dy - 0.5 : dy + 0.5 }'
}
step start
start
waitfor menuup
step Utilities, Bitmaps
bitmapssection
step Fit to reference vector file
calibrow 148
waitfor 'grep -q "fit to reference vector file: open" "$log"'
settle
shot "$D/fit-open.png"
step the reference square made by ogr2ogr
xdotool mousemove $(fitplace "drawing button") click 1
f=$(picker)
clickin "$f" 322 87
pickfile "$f" 300 148
waitfor 'grep -q "reference drawing .*square.shp: 1 objects" "$log"'
step the scan
xdotool mousemove $(fitplace "image button") click 1
f=$(picker)
clickin "$f" 322 87
pickfile "$f" 300 166
waitfor 'grep -q "fit image .*scan.tif: 200 x 150" "$log"'
settle
shot "$D/fit-loaded.png"
step the reference point on the top-left corner of the square
read ax ay <<< "$(worldpx 1020 1980)"
n=$(fits)
xdotool mousemove $((ax+3)) $((ay+2)); sleep 0.3; xdotool mousemove "$ax" "$ay"; sleep 0.5
xdotool click 1
waitfor 'grep -q "reference point set at" "$log" && [ $(fits) -gt $n ]'
shot "$D/fit-reference.png"
step the handle slides the first mark onto the reference point
read hx hy <<< "$(fv 10) $(fv 11)"
read ox oy <<< "$(slide)"
n=$(fits)
drag "$hx" "$hy" $((hx+ox)) $((hy+oy))
waitfor '[ $(fits) -gt $n ]'
fitline >&2
[ "$(fitline | awk '{ print ($23 == 40 && $25 == 40) }')" = 1 ]
shot "$D/fit-slid.png"
step the circle stretches the scan until the second mark is on the opposite corner
for pass in 1 2 3 4 5; do
  [ "$(fitline | awk '{ k = 100 / ($31 * $27); print (k > 0.998 && k < 1.002) }')" = 1 ] && break
  read x0 y0 x1 y1 <<< "$(stretch)"
  n=$(fits)
  drag "$x0" "$y0" "$x1" "$y1"
  waitfor '[ $(fits) -gt $n ]'
  fitline >&2
done
[ "$(fitline | awk '{ k = 100 / ($31 * $27); print (k > 0.995 && k < 1.005 && $29 == 0) }')" = 1 ]
fitline | awk '{ print 2 * $31 }' > "$D/tolerance.txt"
shot "$D/fit-stretched.png"
step Save calibrated image as
# The image's recent files make the button offer a menu: "Browse" is its
# first row.
n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
read sx sy <<< "$(fitplace "save button")"
xdotool mousemove "$sx" "$sy" click 1
waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
settle
shot "$D/fit-save-menu.png"
xdotool mousemove "$sx" $((sy+19)) click 1
name '^Select or name new' fitted
waitfor 'ls "$D/work/" | grep -q "^fitted\.\(tfw\|bpw\|jgw\)$"'
waitfor 'grep -q "r_dragCalibrate.TcalibControl.finish" "$log"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const double tolerance = std::stod(kvtest::readFile(dir + "tolerance.txt"));
  EXPECT_GT(tolerance, 0);
  // Saved in the picker's first type unless the user chose another.
  std::string image, world;
  for (const auto& [ext, wf] : {std::pair{".tif", ".tfw"}, {".bmp", ".bpw"}, {".jpg", ".jgw"}})
    if (std::filesystem::exists(work + "fitted" + ext))
      image = work + "fitted" + ext, world = work + "fitted" + wf;
  ASSERT_FALSE(image.empty());
  const fixtures::GdalInfo gi = fixtures::gdalInfo(image);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  // North up, two white pixels round the scan: the scan's corners are its
  // true ones within two screen pixels' ground size.
  EXPECT_DOUBLE_EQ(gi.gt[2], 0);
  EXPECT_DOUBLE_EQ(gi.gt[4], 0);
  EXPECT_NEAR(gi.gt[5], -gi.gt[1], 1e-12);
  EXPECT_NEAR(gi.gt[0] + 2 * gi.gt[1], 1000, tolerance);
  EXPECT_NEAR(gi.gt[3] + 2 * gi.gt[5], 2000, tolerance);
  EXPECT_NEAR(gi.gt[0] + (gi.width - 2) * gi.gt[1], 1100, tolerance);
  EXPECT_NEAR(gi.gt[3] + (gi.height - 2) * gi.gt[5], 1925, tolerance);
  EXPECT_NEAR(gi.gt[1], 0.5, 0.01);
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getWorldFile(world, x1, y2, mp));
  EXPECT_NEAR(x1, gi.gt[0], 1e-6);
  EXPECT_NEAR(y2, gi.gt[3], 1e-6);
  EXPECT_NEAR(mp, gi.gt[1], 1e-9);
}
