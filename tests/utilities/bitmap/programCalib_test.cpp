// Utilities -> Bitmaps -> "Calibrate bitmap" in the program that scripts/run
// starts, driven by a user's input: "Known point and known distance" with A
// and B dragged on the preview onto two marks of a scan, A's X and Y and the
// distance typed, calibrates the scan in place (gdalinfo reads its origin
// and pixel size); "Known extent of image" with the three edges typed
// calibrates a second scan; "Four known points near corners" with the four
// points dragged onto marks and their targets typed saves a rectified copy
// through the save dialog; "create world file from calibrated image" writes
// the world file of a GeoTIFF; "Convert format" turns the first scan into a
// JPEG that keeps its georeference; "Reduce size of image" halves it;
// "Merge and/or make extract" saves the box left after a drag of its edge.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/r_georef.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "tests/utilities/bitmap/calib_session.h"
#include "utilities/bitmap/r_bmOperations.h"

using namespace korvane;

TEST(ProgramCalib, CalibrationsAndFileCommandsFromTheBitmapsSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("programcalib");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvbits::writeMarkedImage(work + "a_scan.tif", 200, 150, {{40, 75}, {160, 75}}));
  ASSERT_TRUE(kvbits::writeMarkedImage(work + "b_extent.tif", 500, 250, {}));
  ASSERT_TRUE(kvbits::writeMarkedImage(work + "d_four.tif", 200, 150,
                                       {{20, 130}, {20, 20}, {180, 20}, {180, 130}}));
  {
    // Calibrated by its GeoTIFF tags and calibration block only.
    Tbitmap bm(60, 40);
    TBMoperations op;
    ASSERT_TRUE(op.saveas(bm, 300, 400, 2, work + "c_geo.tif"));
    std::filesystem::remove(work + "c_geo.tfw");
  }
  const std::string steps = std::string(kCalibHelpersPC) + R"SH(
step start
start
waitfor menuup
step Utilities, Bitmaps
bitmapssection
step Known point and known distance
calibrow 94
choosetif 166
waitfor 'grep -q "calibrate: Known point and known distance on .*a_scan.tif: 200 x 150" "$log"'
settle
shot "$D/distance-open.png"
step A onto the first mark
drag $(pixelat 25 75) $(pixelat 40 75)
waitfor 'grep -q "point 0 dropped at pixel 40, 75" "$log"'
typeat $(placeof "x field") 1000
typeat $(placeof "y field") 2000
step B onto the second mark, and the distance
drag $(pixelat 175 75) $(pixelat 160 75)
waitfor 'grep -q "point 1 dropped at pixel 160, 75" "$log"'
typeat $(placeof "distance field") 60
shot "$D/distance-set.png"
step Finish calibration
xdotool mousemove $(placeof "finish button") click 1
waitfor 'grep -q "r_calibPanel.TcalibPanel.finish" "$log"'
waitfor '[ -s "$D/work/a_scan.tfw" ]'
step Known extent of image
calibrow 166
choosetif 184
waitfor 'grep -q "calibrate: Known extent of image on .*b_extent.tif: 500 x 250" "$log"'
settle
shot "$D/extent-open.png"
typeat $(placeof "left field") 1000
typeat $(placeof "right field") 2000
typeat $(placeof "bottom field") 5000
xdotool mousemove $(placeof "finish button") click 1
waitfor '[ -s "$D/work/b_extent.tfw" ]'
shot "$D/extent-done.png"
step create world file from calibrated image
click 200 111
f=$(win '^Choose calibrated image')
clickin "$f" 322 87
pickfile "$f" 300 202
waitfor '[ -s "$D/work/c_geo.tfw" ]'
step Convert format, tif to jpg
waitfor "xdotool mousemove --window \"\$wid\" 240 129; sleep 0.3; xdotool mousemove --window \"\$wid\" 245 129; sleep 0.7;
         [ \"\$(darkin 290 141 120 12)\" -gt 10 ]"
xdotool mousemove --window "$wid" 330 147; sleep 0.3; xdotool mousemove --window "$wid" 340 147; sleep 1
shot "$D/convert-menu.png"
xdotool mousemove --window "$wid" 420 167; sleep 0.3; click 446 167
f=$(win '^Choose images to convert')
clickin "$f" 322 87
pickfile "$f" 300 166
name '^Select or name new' ''
waitfor '[ -s "$D/work/a_scan.jpg" ] && [ -s "$D/work/a_scan.jgw" ]'
waitfor 'grep -q "converted .*a_scan.tif to .*a_scan.jpg" "$log"'
step Reduce size of image
click 200 165
f=$(win '^Choose images to resize')
clickin "$f" 322 87
pickfile "$f" 300 166
waitfor 'grep -q "resize save button at screen" "$log"'
settle
xy=$(grep -o "resize factor field at screen [0-9-]* [0-9-]*" "$log" | tail -1 | awk '{print $(NF-1), $NF}')
typeat $xy 0.5
xdotool mousemove $(grep -o "resize save button at screen [0-9-]* [0-9-]*" "$log" | tail -1 | awk '{print $(NF-1), $NF}') click 1
name '^Select or name new' _half
waitfor '[ -s "$D/work/a_scan_half.tif" ] && [ -s "$D/work/a_scan_half.tfw" ]'
shot "$D/resized.png"
step Merge and/or make extract with the left edge of the box dragged
click 200 147
f=$(win '^Choose images to merge')
clickin "$f" 322 87
pickfile "$f" 300 166
waitfor 'grep -q "extract box from screen" "$log"'
settle
read ax ay bx by sx sy <<< "$(grep -o "extract box from screen .*" "$log" | tail -1 | awk '{print $5, $6, $8, $9+0, $14, $15}')"
drag "$ax" "$(( (ay+by)/2 ))" "$(( ax + (bx-ax)/4 ))" "$(( (ay+by)/2 ))"
shot "$D/extract-box.png"
xdotool mousemove "$sx" "$sy" click 1
name '^Select or name new' extract
waitfor 'ls "$D/work/" | grep -q "^extract\."'
waitfor 'grep -q "extract [0-9]* x [0-9]* saved to" "$log"'
step Four known points near corners
calibrow 130
choosetif 238
waitfor 'grep -q "calibrate: Four known points near corners on .*d_four.tif: 200 x 150" "$log"'
settle
fourpoint() {
  drag $(pixelat "$1" "$2") $(pixelat "$3" "$4")
  waitfor "grep -q \"point $5 dropped at pixel $3, $4\" \"\$log\""
  typeat $(placeof "x field") "$6"
  typeat $(placeof "y field") "$7"
}
fourpoint 12 141 20 130 0 1000 1000
fourpoint 12 9 20 20 1 1000 1055
fourpoint 188 9 180 20 2 1080 1055
fourpoint 188 141 180 130 3 1080 1000
shot "$D/four-set.png"
xdotool mousemove $(placeof "finish button") click 1
name '^Select or name new' ''
waitfor '[ -s "$D/work/d_four_calibrated.tif" ] && [ -s "$D/work/d_four_calibrated.tfw" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  {
    SCOPED_TRACE("point and distance: 120 pixels are 60 m");
    const fixtures::GdalInfo gi = fixtures::gdalInfo(work + "a_scan.tif");
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_NEAR(gi.gt[0], 1000 - 40 * 0.5, 1e-6);
    EXPECT_NEAR(gi.gt[3], 2000 + 75 * 0.5, 1e-6);
    EXPECT_NEAR(gi.gt[1], 0.5, 1e-9);
    EXPECT_NEAR(gi.gt[5], -0.5, 1e-9);
  }
  {
    SCOPED_TRACE("known extent");
    const fixtures::GdalInfo gi = fixtures::gdalInfo(work + "b_extent.tif");
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_NEAR(gi.gt[0], 1000, 1e-6);
    EXPECT_NEAR(gi.gt[3], 5500, 1e-6);
    EXPECT_NEAR(gi.gt[1], 2, 1e-9);
  }
  {
    SCOPED_TRACE("four points: rectified at 0.5 m with 5 pixels of margin");
    const fixtures::GdalInfo gi = fixtures::gdalInfo(work + "d_four_calibrated.tif");
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_NEAR(gi.gt[1], 0.5, 1e-9);
    EXPECT_NEAR(gi.gt[0], 990 - 2.5, 1e-6);
    EXPECT_NEAR(gi.gt[3], 1065 + 2.5, 1e-6);
    EXPECT_EQ(gi.width, 210);
    EXPECT_EQ(gi.height, 160);
  }
  {
    SCOPED_TRACE("the world file made from the GeoTIFF's calibration");
    double x1 = 0, y2 = 0, mp = 0;
    ASSERT_TRUE(getWorldFile(work + "c_geo.tfw", x1, y2, mp));
    EXPECT_NEAR(x1, 300, 1e-6);
    EXPECT_NEAR(y2, 480, 1e-6);
    EXPECT_NEAR(mp, 2, 1e-9);
  }
  {
    SCOPED_TRACE("the calibrated scan converted to JPEG keeps its georeference");
    const fixtures::GdalInfo gi = fixtures::gdalInfo(work + "a_scan.jpg");
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_EQ(gi.width, 200);
    EXPECT_NEAR(gi.gt[0], 980, 1e-6);
    EXPECT_NEAR(gi.gt[3], 2037.5, 1e-6);
  }
  {
    SCOPED_TRACE("halved: half the size, twice the pixel size, the same left and bottom edges");
    const fixtures::GdalInfo gi = fixtures::gdalInfo(work + "a_scan_half.tif");
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_EQ(gi.width, 100);
    EXPECT_EQ(gi.height, 75);
    EXPECT_NEAR(gi.gt[1], 1.0, 1e-9);
    EXPECT_NEAR(gi.gt[0], 980, 1e-6);
    EXPECT_NEAR(gi.gt[3] + gi.height * gi.gt[5], 2037.5 - 150 * 0.5, 1e-6);
  }
  {
    SCOPED_TRACE("the extract of the box whose left edge moved a quarter in");
    std::string name;
    for (const auto& e : std::filesystem::directory_iterator(work))
      if (e.path().stem() == "extract" && e.path().extension() != ".tfw" &&
          e.path().extension() != ".bpw" && e.path().extension() != ".jgw")
        name = e.path().string();
    ASSERT_FALSE(name.empty());
    const fixtures::GdalInfo gi = fixtures::gdalInfo(name);
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_NEAR(gi.width, 150, 3);
    EXPECT_EQ(gi.height, 150);
    EXPECT_NEAR(gi.gt[0], 980 + 50 * 0.5, 1.5);
    EXPECT_NEAR(gi.gt[0] + gi.width * gi.gt[1], 1080, 1e-6) << "the right edge stays";
    EXPECT_NEAR(gi.gt[3], 2037.5, 1e-6);
  }
}
