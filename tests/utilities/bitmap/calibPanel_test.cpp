// The calibration panels on their own form, judged by gdalinfo: a point and
// a distance calibrating the image in place, two points turning a copy onto
// its targets, four points rectifying, the known extent, the refusals that
// keep a panel open, the detail view's drag, and the section's priming and
// hit boxes of the points.
#include "utilities/bitmap/r_calibPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/r_os_numbers.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "ui/controls/r_edit.h"
#include "utilities/bitmap/r_bitmapPanel.h"

using namespace korvane;

namespace {

std::string markedImage(const std::string& path, int32_t w, int32_t h,
                        const std::vector<std::pair<int32_t, int32_t>>& marks) {
  EXPECT_TRUE(kvbits::writeMarkedImage(path, w, h, marks));
  return path;
}

// World positions of the dark blobs of a saved image, one in each half
// along its longer side.
std::vector<std::pair<double, double>> blobs(const std::string& path,
                                             const fixtures::GdalInfo& gi) {
  Tbitmap bm;
  EXPECT_TRUE(BMload(bm, path));
  std::vector<double> sx(2, 0), sy(2, 0), n(2, 0);
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x) {
      const uint8_t* p = bm.ScanLine(y) + 3 * x;
      if (p[0] > 100) continue;
      const double wx = gi.gt[0] + (x + 0.5) * gi.gt[1], wy = gi.gt[3] + (y + 0.5) * gi.gt[5];
      const bool wide = bm.Width() >= bm.Height();
      const size_t k = (wide ? x < bm.Width() / 2 : y < bm.Height() / 2) ? 0 : 1;
      sx[k] += wx, sy[k] += wy, n[k] += 1;
    }
  std::vector<std::pair<double, double>> out;
  for (size_t k = 0; k < 2; ++k)
    out.push_back(n[k] ? std::pair{sx[k] / n[k], sy[k] / n[k]}
                       : std::pair<double, double>{NAN, NAN});
  return out;
}

struct Fixture {
  Fixture() {
    Application().Initialize();
    form.SetBounds(0, 0, 800, 600);
  }
  ~Fixture() { imageManGet().clear(); }
  TimageOb* open(const std::string& file) {
    TimageMan& man = imageManGet();
    const int32_t k = man.add(file);
    return k >= 0 ? man.getItem(k) : nullptr;
  }
  Tform form;
  std::vector<std::string> messages;
};

} // namespace

TEST(CalibPanel, KnownPointAndDistanceCalibratesInPlace) {
  KV_NEED_TOOL("gdalinfo");
  Fixture f;
  const std::string dir = kvtest::freshDir("calib2");
  const std::string file = markedImage(dir + "scan.tif", 400, 400, {});
  TimageOb* io = f.open(file);
  ASSERT_NE(io, nullptr);
  TcalibPanel p(&f.form);
  p.onMessage = [&](const std::string& m) { f.messages.push_back(m); };
  p.filename = file;
  p.dp->setio(io);
  p.setOption(ubit_calib_distance);
  p.cp[0].column = 100, p.cp[0].row = 50, p.cp[0].targetx = 1000, p.cp[0].targety = 2000;
  {
    SCOPED_TRACE("refusals keep everything as it was");
    p.cp[1] = p.cp[0];
    p.distance = 50;
    EXPECT_FALSE(p.calibrateInPlace());
    p.cp[1].column = 300;
    p.distance = 0;
    EXPECT_FALSE(p.calibrateInPlace());
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_NE(f.messages[0].find("one pixel"), std::string::npos);
    EXPECT_NE(f.messages[1].find("more than 0"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "scan.tfw"));
  }
  p.distance = 50;
  ASSERT_TRUE(p.calibrateInPlace());
  const fixtures::GdalInfo gi = fixtures::gdalInfo(file);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_NEAR(gi.gt[0], 975, 1e-6);
  EXPECT_NEAR(gi.gt[3], 2012.5, 1e-6);
  EXPECT_NEAR(gi.gt[1], 0.25, 1e-9);
  EXPECT_NEAR(gi.gt[5], -0.25, 1e-9);
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getZQcalibration(file, x1, y2, mp));
  EXPECT_NEAR(x1, 975, 1e-4);
  EXPECT_NEAR(y2, 2012.5, 1e-4);
  EXPECT_NEAR(mp, 0.25, 1e-9);
  EXPECT_NEAR(io->y1, 1912.5, 1e-6);
  if (kvtest::haveTool("tiffinfo")) {
    const auto t = kvtest::runTool({"tiffinfo", file});
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.err.find("Error"), std::string::npos) << t.err;
  }
}

TEST(CalibPanel, TwoPointsTurnTheCopyOntoItsTargets) {
  KV_NEED_TOOL("gdalinfo");
  Fixture f;
  const std::string dir = kvtest::freshDir("calib1");
  struct Case {
    const char* id;
    double bearing; // degrees of B from A on the ground
    int32_t width, height;
  } cases[] = {{"due east, angle 0", 90, 200, 100},
               {"due north, angle -90", 0, 100, 200},
               {"turned by 30 degrees", 60, -1, -1}};
  int run = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string stem = dir + "two" + std::to_string(run++);
    const std::string src = markedImage(stem + ".bmp", 200, 100, {{50, 50}, {150, 50}});
    TimageOb* io = f.open(src);
    ASSERT_NE(io, nullptr);
    TcalibPanel p(&f.form);
    p.onMessage = [&](const std::string& m) { f.messages.push_back(m); };
    p.filename = src;
    p.dp->setio(io);
    p.setOption(ubit_calib_two);
    const double a = k.bearing * M_PI / 180;
    p.cp[0].column = 50, p.cp[0].row = 50, p.cp[0].targetx = 1000, p.cp[0].targety = 1000;
    p.cp[1].column = 150, p.cp[1].row = 50;
    p.cp[1].targetx = 1000 + 200 * std::sin(a), p.cp[1].targety = 1000 + 200 * std::cos(a);
    const std::string out = stem + "_out.tif";
    ASSERT_TRUE(p.saveAs(out)) << (f.messages.empty() ? "" : f.messages.back());
    const fixtures::GdalInfo gi = fixtures::gdalInfo(out);
    ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
    EXPECT_NEAR(gi.gt[1], 2.0, 1e-9);
    if (k.width > 0) {
      EXPECT_EQ(gi.width, k.width);
      EXPECT_EQ(gi.height, k.height);
    }
    const auto b = blobs(out, gi);
    // Within one output pixel (2 m) of their targets.
    const double ax = 1000, ay = 1000, bx = p.cp[1].targetx, by = p.cp[1].targety;
    const bool aFirst = std::hypot(b[0].first - ax, b[0].second - ay) <
                        std::hypot(b[1].first - ax, b[1].second - ay);
    const auto& ma = aFirst ? b[0] : b[1];
    const auto& mb = aFirst ? b[1] : b[0];
    EXPECT_LT(std::hypot(ma.first - ax, ma.second - ay), 2.0);
    EXPECT_LT(std::hypot(mb.first - bx, mb.second - by), 2.0);
  }
  {
    SCOPED_TRACE("coincident points are refused");
    const std::string src = markedImage(dir + "co.bmp", 20, 20, {});
    TcalibPanel p(&f.form);
    p.onMessage = [&](const std::string& m) { f.messages.push_back(m); };
    p.dp->setio(f.open(src));
    p.setOption(ubit_calib_two);
    p.cp[1] = p.cp[0];
    p.cp[1].targetx = 5;
    EXPECT_FALSE(p.saveAs(dir + "co_out.bmp"));
    p.cp[1].column = 10;
    p.cp[1].targetx = p.cp[0].targetx;
    EXPECT_FALSE(p.saveAs(dir + "co_out.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir + "co_out.bmp"));
  }
}

TEST(CalibPanel, FourPointsRectifyAndTheDetailDragPlacesAPoint) {
  KV_NEED_TOOL("gdalinfo");
  Fixture f;
  const std::string dir = kvtest::freshDir("calib5");
  const std::string src = markedImage(dir + "four.bmp", 40, 20, {});
  TimageOb* io = f.open(src);
  ASSERT_NE(io, nullptr);
  TcalibPanel p(&f.form);
  p.filename = src;
  p.dp->setio(io);
  p.setOption(ubit_calib_four);
  const double px[4][2] = {{0, 20}, {0, 0}, {40, 0}, {40, 20}}; // A, B, C, D
  const double tg[4][2] = {{1000, 2000}, {1000, 2010}, {1020, 2010}, {1020, 2000}};
  for (int i = 0; i < 4; ++i) {
    p.cp[i].column = int32_t(px[i][0]), p.cp[i].row = int32_t(px[i][1]);
    p.cp[i].targetx = tg[i][0], p.cp[i].targety = tg[i][1];
  }
  ASSERT_TRUE(p.saveAs(dir + "four_out.tif"));
  const fixtures::GdalInfo gi = fixtures::gdalInfo(dir + "four_out.tif");
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_EQ(gi.width, 50);
  EXPECT_NEAR(gi.gt[0], 997.5, 1e-6);
  EXPECT_NEAR(gi.gt[3], 2012.5, 1e-6);

  // A drag of 10 pixels left in the detail view (4 screen pixels a pixel)
  // moves the point 2.5 image pixels right and overwrites X and Y.
  Tview pixels;
  pixels.box = TRect{0, 0, io->width, io->height};
  pixels.centrex = (io->x1 + io->x2) / 2, pixels.centrey = (io->y1 + io->y2) / 2;
  pixels.setmp(io->mp);
  p.viewBm = &pixels;
  p.setStage(1);
  p.update();
  const double cx = p.dp->view().centrex, cy = p.dp->view().centrey;
  p.dp->onMouseDown(*p.dp, TMouseButton::mbLeft, TShiftState(), 100, 100);
  p.dp->onMouseUp(*p.dp, TMouseButton::mbLeft, TShiftState(), 90, 100);
  EXPECT_DOUBLE_EQ(p.cp[1].targetx, cx + 2.5);
  EXPECT_DOUBLE_EQ(p.cp[1].targety, cy);
  EXPECT_EQ(p.xedit->text(), osNumbers().DoubleToStr(cx + 2.5, 2));
  EXPECT_EQ(p.cp[0].targetx, 1000) << "the other points keep theirs";
}

TEST(CalibOptions, KnownExtentWritesTheWorldFileAndBlock) {
  KV_NEED_TOOL("gdalinfo");
  Fixture f;
  const std::string dir = kvtest::freshDir("extent");
  const std::string file = markedImage(dir + "ext.tif", 500, 250, {});
  TcalibOptions p(&f.form);
  p.filename = file;
  struct Case {
    const char *id, *left, *right, *bottom;
    bool enabled;
  } cases[] = {{"equal edges", "1000", "1000", "5000", false},
               {"letters", "1000", "2000", "abc", false},
               {"right of left", "1000", "2000", "5000", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    p.x1edit->setText(k.left);
    p.x2edit->setText(k.right);
    p.y1edit->setText(k.bottom);
    p.doClick(p.y1edit);
    EXPECT_EQ(p.finishBut->enabled(), k.enabled);
  }
  ASSERT_TRUE(p.finish());
  const fixtures::GdalInfo gi = fixtures::gdalInfo(file);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_NEAR(gi.gt[0], 1000, 1e-6);
  EXPECT_NEAR(gi.gt[3], 5500, 1e-6);
  EXPECT_NEAR(gi.gt[1], 2, 1e-9);
  EXPECT_NEAR(gi.gt[5], -2, 1e-9);
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getZQcalibration(file, x1, y2, mp));
  EXPECT_NEAR(y2, 5500, 1e-4);
}

TEST(BitmapsSection, FourCornerPrimingAndPointHitBoxes) {
  Fixture f;
  const std::string dir = kvtest::freshDir("prime");
  const std::string file = markedImage(dir + "wide.bmp", 1600, 800, {});
  Tbitmappanel section(&f.form, nullptr);
  section.onMessage = [&](const std::string& m) { f.messages.push_back(m); };
  section.run(ubit_calib, ubit_calib_four, file);
  ASSERT_NE(section.calibPanel, nullptr) << (f.messages.empty() ? "" : f.messages.back());
  const TcalPoint* cp = section.calibPanel->cp;
  EXPECT_EQ(cp[0].column, 100);
  EXPECT_EQ(cp[0].row, 750);
  EXPECT_DOUBLE_EQ(cp[0].targetx, 100);
  EXPECT_DOUBLE_EQ(cp[0].targety, 50);
  EXPECT_EQ(cp[3].column, 1500);
  EXPECT_EQ(cp[3].row, 750);
  EXPECT_DOUBLE_EQ(cp[3].targetx, 1500);
  EXPECT_DOUBLE_EQ(cp[3].targety, 50);

  // Points 2 pixels apart: the higher index wins; dragging A moves its
  // target, dragging B leaves B's.
  TcalPoint* p = section.calibPanel->cp;
  p[0].screenx = 100, p[0].screeny = 100;
  p[1].screenx = 102, p[1].screeny = 100;
  Tview& v = section.vp->view();
  v.cursorx = 101, v.cursory = 100;
  section.doMouseMoveVp();
  EXPECT_EQ(section.hit, 1);
  v.cursorx = 98;
  section.doMouseMoveVp();
  EXPECT_EQ(section.hit, 0);
  const double bx = p[1].targetx, by = p[1].targety;
  p[1].screenx = 200;
  for (int which : {0, 1}) {
    v.cursorx = p[which].screenx, v.cursory = p[which].screeny;
    section.doMouseMoveVp();
    ASSERT_EQ(section.hit, which);
    section.doMouseDownVp();
    v.cursorx += 40, v.cursory += 30;
    section.doMouseMoveVp();
    section.doMouseUpVp();
    EXPECT_EQ(section.calibPanel->stage(), which);
  }
  EXPECT_DOUBLE_EQ(p[0].targetx, p[0].imagex);
  EXPECT_DOUBLE_EQ(p[0].targety, p[0].imagey);
  EXPECT_DOUBLE_EQ(p[1].targetx, bx);
  EXPECT_DOUBLE_EQ(p[1].targety, by);
  section.doClose(&section);
  EXPECT_EQ(section.calibPanel, nullptr);
}
