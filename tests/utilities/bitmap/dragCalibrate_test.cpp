// The fit of a scan to a reference drawing on its own form: the set-up, the
// zoom buttons keeping the image on the ground, the "drag" handle and the
// turning circle, a click near a drawing line, the wheel's one redraw, the
// save judged by gdalinfo, and the refusals for unusable drawings, images
// and fits. Reference drawings are made by ogr2ogr.
#include "utilities/bitmap/r_dragCalibrate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"
#include "tests/utilities/bitmap/bitmap_fixtures.h"
#include "utilities/bitmap/r_bmTriangle.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A shapefile made by ogr2ogr from GeoJSON geometries.
std::string shapefileDC(const std::string& dir, const std::string& name,
                        const std::vector<std::string>& geometries) {
  std::string json = R"({"type":"FeatureCollection","features":[)";
  for (size_t i = 0; i < geometries.size(); ++i)
    json += std::string(i ? "," : "") + R"({"type":"Feature","properties":{"id":)" +
            std::to_string(i) + R"(},"geometry":)" + geometries[i] + "}";
  json += "]}";
  const std::string src = dir + name + ".geojson", shp = dir + name + ".shp";
  std::ofstream(src) << json;
  const auto r = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", shp, src});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return shp;
}

std::string squareDC(double x1, double y1, double x2, double y2) {
  auto p = [](double x, double y) {
    return "[" + std::to_string(x) + "," + std::to_string(y) + "]";
  };
  return R"({"type":"Polygon","coordinates":[[)" + p(x1, y1) + "," + p(x1, y2) + "," + p(x2, y2) +
         "," + p(x2, y1) + "," + p(x1, y1) + "]]}";
}

struct FitFixtureDC {
  FitFixtureDC() {
    Application().Initialize();
    form.SetBounds(0, 0, 900, 700);
    dg = new TdragCalibrate(&form);
    dg->onMessage = [this](const std::string& m) { messages.push_back(m); };
    dg->SetBounds(0, 0, 800, 600);
  }
  ~FitFixtureDC() { delete dg; }
  // The world position of an image corner as last drawn.
  std::pair<double, double> corner(int i) const {
    double x = 0, y = 0;
    dg->view().worldXY(x, y, dg->cornerX[i], dg->cornerY[i]);
    return {x, y};
  }
  void move(int32_t x, int32_t y, bool held) {
    dg->panel->doMouseMove(held ? ssLeft : TShiftState(0), x, y);
  }
  void press(int32_t x, int32_t y) {
    move(x, y, false);
    dg->panel->doMouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  }
  void release(int32_t x, int32_t y) { dg->panel->doMouseUp(TMouseButton::mbLeft, 0, x, y); }
  Tform form;
  TdragCalibrate* dg = nullptr;
  std::vector<std::string> messages;
};

} // namespace

TEST(DragCalibrate, SetUpZoomButtonsAndWheelKeepTheImageOnTheGround) {
  KV_NEED_TOOL("ogr2ogr");
  FitFixtureDC f;
  const std::string dir = kvtest::freshDir("dragcal1");
  ASSERT_TRUE(kvbits::writeMarkedImage(dir + "scan.tif", 200, 100, {}));
  const std::string shp = shapefileDC(dir, "ref", {squareDC(5000, 6000, 5600, 6300)});
  {
    SCOPED_TRACE("a drawing chosen before the view has a size is fitted when it has one");
    TdragCalibrate late(&f.form);
    late.setDra(shp);
    late.SetBounds(0, 0, 400, 300);
    EXPECT_GT(late.view().mp(), 0);
    EXPECT_NEAR(late.view().centrex, 5300, 1e-6);
  }
  f.dg->setDra(shp);
  ASSERT_EQ(f.dg->fg->count(), 1);
  ASSERT_TRUE(f.dg->setName(dir + "scan.tif"));
  TdragCalibrate& d = *f.dg;
  EXPECT_EQ(d.wid, 200);
  EXPECT_EQ(d.hei, 100);
  EXPECT_EQ(d.imageWid, 400);
  EXPECT_DOUBLE_EQ(d.px, 100);
  EXPECT_DOUBLE_EQ(d.py, 50);
  EXPECT_DOUBLE_EQ(d.x0, d.view().centrex);
  EXPECT_DOUBLE_EQ(d.y0, d.view().centrey);
  EXPECT_NEAR(d.x0, 5300, 1e-6);
  EXPECT_NEAR(d.y0, 6150, 1e-6);
  const auto tl = f.corner(0), br = f.corner(2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const double before = d.view().mp();
    d.zoomIn();
    EXPECT_EQ(d.imageWid, 800 << k);
    EXPECT_NEAR(d.view().mp(), before / 2, before * 1e-9);
    EXPECT_NEAR(d.cornerX[1] - d.cornerX[0], 800 << k, 1.0);
    for (auto [a, b] : {std::pair{tl, f.corner(0)}, std::pair{br, f.corner(2)}}) {
      EXPECT_NEAR(a.first, b.first, 2 * d.view().mp());
      EXPECT_NEAR(a.second, b.second, 2 * d.view().mp());
    }
  }
  d.zoomOut();
  EXPECT_EQ(d.imageWid, 800);

  // Three notches towards the user: previews in draft, then one rendering
  // of the drawing when the timer fires, at 1.05^3.
  const double scale = d.view().scale();
  const int32_t renders = d.renderCount;
  for (int i = 0; i < 3; ++i) d.doMouseWheel(-1, 400, 300);
  EXPECT_TRUE(d.wheelPending());
  EXPECT_EQ(d.renderCount, renders);
  EXPECT_DOUBLE_EQ(d.view().scale(), scale);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (d.wheelPending() && std::chrono::steady_clock::now() < deadline)
    Application().ProcessMessages();
  ASSERT_FALSE(d.wheelPending());
  EXPECT_EQ(d.renderCount, renders + 1);
  EXPECT_NEAR(d.view().scale(), scale * 1.05 * 1.05 * 1.05, scale * 1e-9);
  EXPECT_NEAR(d.imageWid, 800 / (1.05 * 1.05 * 1.05), 1);
  EXPECT_FALSE(d.bt->draft);
}

TEST(DragCalibrate, HandleCircleAndClickOnALine) {
  KV_NEED_TOOL("ogr2ogr");
  FitFixtureDC f;
  const std::string dir = kvtest::freshDir("dragcal2");
  ASSERT_TRUE(kvbits::writeMarkedImage(dir + "scan.tif", 800, 400, {}));
  f.dg->setDra(shapefileDC(dir, "ref", {squareDC(0, 0, 1000, 500)}));
  ASSERT_TRUE(f.dg->setName(dir + "scan.tif"));
  TdragCalibrate& d = *f.dg;
  d.redraw();
  ASSERT_DOUBLE_EQ(d.sppp, 0.5);
  {
    SCOPED_TRACE("the handle 10 pixels right with no turn");
    d.px = 200;
    d.redraw();
    const int32_t hx = (d.dragBox.left + d.dragBox.right) / 2,
                  hy = (d.dragBox.top + d.dragBox.bottom) / 2;
    f.press(hx, hy);
    EXPECT_EQ(d.hit, 5);
    f.move(hx + 4, hy, true);
    f.move(hx + 10, hy, true);
    f.release(hx + 10, hy);
    EXPECT_NEAR(d.px, 180, 1e-9);
    EXPECT_NEAR(d.py, 200, 1e-9);
    EXPECT_EQ(d.hit, 0);
  }
  {
    SCOPED_TRACE("the circle a quarter turn clockwise, to twice its radius");
    const int32_t cx = d.centreXi, cy = d.centreYi, r = d.radiusi;
    ASSERT_EQ(r, 300);
    f.press(cx - r, cy);
    EXPECT_EQ(d.hit, 1);
    f.move(cx - 300, cy - 300, true);
    f.move(cx, cy - 2 * r, true);
    f.release(cx, cy - 2 * r);
    EXPECT_NEAR(d.rotation, 90, 1e-9);
    EXPECT_EQ(d.imageWid, 800);
  }
  {
    SCOPED_TRACE("a click near the drawing's left edge");
    d.rotation = 0;
    d.imageWid = 100;
    d.redraw();
    int32_t ex = 0, ey = 0;
    d.view().screenXY(0, 250, ex, ey);
    f.press(ex + 1, ey);
    EXPECT_EQ(d.hit, 0);
    f.release(ex + 1, ey);
    EXPECT_NEAR(d.x0, 0, 1e-6);
    EXPECT_NEAR(d.y0, 250, d.view().mp() * 1.5);
    int32_t rx = 0, ry = 0;
    d.view().screenXY(d.x0, d.y0, rx, ry);
    EXPECT_NEAR(d.centreXi, rx, 1);
  }
  {
    SCOPED_TRACE("with the reference point out of view the circle crosses the view");
    d.x0 = -1e5;
    d.redraw();
    const double far =
        std::hypot(d.centreXi - d.view().width() / 2.0, d.centreYi - d.view().height() / 2.0);
    EXPECT_NEAR(d.radiusi, far, 1);
  }
}

TEST(DragCalibrate, SaveWritesTheFitNorthUpWithAFourPixelMargin) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("gdalinfo");
  FitFixtureDC f;
  const std::string dir = kvtest::freshDir("dragcal3");
  ASSERT_TRUE(kvbits::writeMarkedImage(dir + "scan.tif", 200, 100, {{50, 50}}));
  f.dg->setDra(shapefileDC(dir, "ref", {squareDC(1000, 2000, 1200, 2100)}));
  ASSERT_TRUE(f.dg->setName(dir + "scan.tif"));
  TdragCalibrate& d = *f.dg;
  // The mark's corner at (1050, 2050), 0.5 m a source pixel.
  d.x0 = 1050, d.y0 = 2050, d.px = 50, d.py = 50;
  d.imageWid = int32_t(std::lround(100 / d.view().mp()));
  d.redraw();
  const double mp = 0.5 * (d.imageWid * d.view().mp() / 100);
  const std::string out = dir + "fitted.tif";
  std::string why;
  ASSERT_TRUE(d.SaveAs(out, why)) << why;
  const fixtures::GdalInfo gi = fixtures::gdalInfo(out);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_EQ(gi.width, 204);
  EXPECT_EQ(gi.height, 104);
  EXPECT_NEAR(gi.gt[1], mp, 1e-9);
  EXPECT_NEAR(gi.gt[5], -mp, 1e-9);
  EXPECT_NEAR(gi.gt[0], 1050 - 50 * mp - 2 * mp, 1e-6);
  EXPECT_NEAR(gi.gt[3], 2050 + 50 * mp + 2 * mp, 1e-6);
  EXPECT_TRUE(std::filesystem::exists(dir + "fitted.tfw"));
  Tbitmap bm;
  ASSERT_TRUE(BMload(bm, out));
  auto white = [&bm](int32_t x, int32_t y) {
    const uint8_t* p = bm.ScanLine(y) + 3 * x;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  for (int32_t x = 0; x < bm.Width(); ++x)
    for (int32_t y : {0, 1, bm.Height() - 2, bm.Height() - 1})
      ASSERT_TRUE(white(x, y)) << x << " " << y;
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x : {0, 1, bm.Width() - 2, bm.Width() - 1})
      ASSERT_TRUE(white(x, y)) << x << " " << y;
  // The mark lands on its pixels: (50, 50) and its neighbours are black.
  EXPECT_FALSE(white(2 + 50, 2 + 50));
  EXPECT_FALSE(white(2 + 49, 2 + 49));
  EXPECT_TRUE(white(2 + 52, 2 + 52));
  EXPECT_EQ(d.bt->opacity, 50);
}

TEST(DragCalibrate, UnusableDrawingsImagesAndFitsAreRefused) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("gdalinfo");
  FitFixtureDC f;
  const std::string dir = kvtest::freshDir("dragcal4");
  ASSERT_TRUE(kvbits::writeMarkedImage(dir + "scan.tif", 200, 100, {}));
  TdragCalibrate& d = *f.dg;
  struct DrawingCase {
    const char* id;
    std::string file;
    int32_t objects;
    bool message;
  };
  std::ofstream(dir + "notes.txt") << "not a drawing";
  const std::vector<DrawingCase> drawings = {
      {"missing file", dir + "nothing.shp", 0, false},
      {"another type", dir + "notes.txt", 0, false},
      {"one point", shapefileDC(dir, "pt", {R"({"type":"Point","coordinates":[10,20]})"}), 1,
       false},
      {"huge coordinates", shapefileDC(dir, "huge", {squareDC(-1e300, -1e300, 1e300, 1e300)}), 0,
       true},
  };
  for (const DrawingCase& c : drawings) {
    SCOPED_TRACE(c.id);
    f.messages.clear();
    d.setDra(c.file);
    EXPECT_EQ(d.fg->count(), c.objects);
    EXPECT_EQ(f.messages.size(), c.message ? 1u : 0u);
    EXPECT_GT(d.view().mp(), 0);
    EXPECT_TRUE(std::isfinite(d.view().centrex) && std::isfinite(d.view().centrey));
    if (c.objects == 0) {
      EXPECT_NEAR(d.view().centrex, 500, 1e-6);
    }
    ASSERT_TRUE(d.setName(dir + "scan.tif"));
    d.redraw();
  }
  std::ofstream(dir + "broken.tif") << "II*\0garbage";
  f.messages.clear();
  EXPECT_FALSE(d.setName(dir + "broken.tif"));
  EXPECT_EQ(f.messages.size(), 1u);
  EXPECT_FALSE(d.hasImage());
  std::string why;
  EXPECT_FALSE(d.SaveAs(dir + "a.tif", why));
  ASSERT_TRUE(d.setName(dir + "scan.tif"));
  d.redraw();
  struct SaveCase {
    const char* id;
    std::string name;
    double rotation;
    int32_t width;
    double nominal; // the nominal width and height set by hand; 0 the image's
    const char* says;
  };
  const std::vector<SaveCase> saves = {
      {"not an image name", dir + "a.png", 0, 400, 0, "BMP, TIFF or JPEG"},
      {"the image being fitted", dir + "./scan.tif", 0, 400, 0, "choose another name"},
      {"a turn that is not a number", dir + "b.tif", NAN, 400, 0, "pixel size"},
      {"a nominal size beyond the budget", dir + "c.tif", 0, 400, 1e6, "pixels; at most"},
      {"a huge stretch keeps the source's pixel count", dir + "d.tif", 0, 2000000000, 0, ""},
      {"a one-pixel-wide fit turned", dir + "e.tif", 45, 1, 0, ""},
  };
  const std::string source = kvtest::readFile(dir + "scan.tif");
  for (const SaveCase& c : saves) {
    SCOPED_TRACE(c.id);
    d.rotation = c.rotation;
    d.imageWid = c.width;
    d.redraw();
    d.wid = c.nominal ? c.nominal : 200;
    d.hei = c.nominal ? c.nominal : 100;
    why.clear();
    const bool ok = d.SaveAs(c.name, why);
    if (*c.says) {
      EXPECT_FALSE(ok);
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
      if (c.name.find("scan.tif") == std::string::npos) {
        EXPECT_FALSE(std::filesystem::exists(c.name));
      } else {
        EXPECT_EQ(kvtest::readFile(c.name), source) << "the source is kept";
      }
    } else {
      ASSERT_TRUE(ok) << why;
      const fixtures::GdalInfo gi = fixtures::gdalInfo(c.name);
      ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
      if (c.rotation == 0) {
        EXPECT_EQ(gi.width, 204);
      }
      EXPECT_GT(gi.gt[1], 0);
    }
  }
}
