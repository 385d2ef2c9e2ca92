// The scripted map image: which centre, scale and size it takes (0 is a
// coordinate when the script gave it), the calibration gdalinfo reads back,
// pixels of the view's own shape, the ".prj" beside every image, and the
// clear failures (too large for memory, unknown coordinate system, no PDF
// output).
#include "app/r_imageSave.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct ImageFixture {
  Tview view;
  Tproject* proj = nullptr; // the program's `project`, which the executor acts on
  std::string dir = kvtest::freshDir("image");
  ~ImageFixture() { project.reset(); }
  ImageFixture() {
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000); // 2.5 m a pixel
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&view, nullptr);
    proj = project.get();
    view.centrex = 300000;
    view.centrey = 500000;
  }
};

// "Origin = (x,y)" and "Pixel Size = (a,b)" of gdalinfo's report.
bool gdalPair(const std::string& report, const std::string& label, double& a, double& b) {
  const size_t p = report.find(label + " = (");
  if (p == std::string::npos) return false;
  return std::sscanf(report.c_str() + p + label.size() + 4, "%lf,%lf", &a, &b) == 2;
}

TEST(ImageSave, CentreScaleAndSize) {
  struct Case {
    const char* id;
    TimageRequest rq;
    int32_t w, h;
    double cx, cy, mp;
  } cases[] = {
      // 0 given is a coordinate, not "the view's"
      {"img-1.1 zero centre", {"", 200, 100, 0, 0, 5000, 0, true, true, true}, 200, 100, 0, 0, 2.5},
      {"img-1.2 x only", {"", 200, 100, 0, 0, 0, 0, true, false, false}, 200, 100, 0, 500000, 5},
      {"img-1.3 view's centre",
       {"", 200, 100, 0, 0, 0, 0, false, false, false},
       200,
       100,
       300000,
       500000,
       5},
      {"img-1.4 view's size",
       {"", 0, 0, 0, 0, 0, 0, false, false, false},
       400,
       300,
       300000,
       500000,
       2.5},
      {"img-1.5 width only",
       {"", 800, 0, 0, 0, 0, 0, false, false, false},
       800,
       600,
       300000,
       500000,
       1.25},
      {"img-1.6 ppmm given",
       {"", 200, 100, 10, 20, 1000, 2, true, true, true},
       200,
       100,
       10,
       20,
       0.5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.id);
    ImageFixture f;
    c.rq.filename = f.dir + "map.png";
    TimageSave s;
    ASSERT_TRUE(s.saveImage(*f.proj, f.view, c.rq)) << s.err();
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_NEAR(s.mp, c.mp, 1e-9);
    EXPECT_NEAR(s.leftx, c.cx - c.w * c.mp / 2, 1e-6);
    EXPECT_NEAR(s.bottomy, c.cy - c.h * c.mp / 2, 1e-6);
    if (!kvtest::haveTool("gdalinfo")) continue;
    const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", c.rq.filename});
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_TRUE(gdalPair(r.out, "Origin", ox, oy)) << r.out;
    ASSERT_TRUE(gdalPair(r.out, "Pixel Size", px, py));
    EXPECT_NEAR(ox, c.cx - c.w * c.mp / 2, 1e-6);
    EXPECT_NEAR(oy, c.cy + c.h * c.mp / 2, 1e-6);
    EXPECT_NEAR(px, c.mp, 1e-9);
    EXPECT_NEAR(py, -c.mp, 1e-9);
  }
}

// A map view whose pixels are twice as tall as wide (2.5 m across, 5 m
// down) gives an image of the same pixels, placed over the same ground.
TEST(ImageSave, PixelsKeepTheViewsOwnHeight) {
  ImageFixture f;
  f.view.mpy = 2 * f.view.mp();
  for (const char* ext : {"png", "tif"}) {
    SCOPED_TRACE(ext);
    TimageRequest rq;
    rq.filename = f.dir + "tall." + ext;
    TimageSave s;
    ASSERT_TRUE(s.saveImage(*f.proj, f.view, rq)) << s.err();
    EXPECT_EQ(s.width, 400);
    EXPECT_EQ(s.height, 300);
    EXPECT_NEAR(s.mp, 2.5, 1e-9);
    EXPECT_NEAR(s.mpy, 5, 1e-9);
    EXPECT_NEAR(s.leftx, 300000 - 200 * 2.5, 1e-6);
    EXPECT_NEAR(s.bottomy, 500000 - 150 * 5, 1e-6);
    if (!kvtest::haveTool("gdalinfo")) continue;
    const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", rq.filename});
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_TRUE(gdalPair(r.out, "Origin", ox, oy)) << r.out;
    ASSERT_TRUE(gdalPair(r.out, "Pixel Size", px, py));
    EXPECT_NEAR(ox, 300000 - 200 * 2.5, 1e-6);
    EXPECT_NEAR(oy, 500000 + 150 * 5, 1e-6);
    EXPECT_NEAR(px, 2.5, 1e-9);
    EXPECT_NEAR(py, -5, 1e-9);
  }
}

TEST(ImageSave, PrjBesideEveryImage) {
  KV_NEED_TOOL("gdalinfo");
  ImageFixture f;
  for (const char* ext : {"png", "tif", "jpg"}) {
    SCOPED_TRACE(ext);
    TimageRequest rq;
    rq.filename = f.dir + "out." + ext;
    rq.width = 64;
    TimageSave s;
    ASSERT_TRUE(s.saveImage(*f.proj, f.view, rq)) << s.err();
    EXPECT_EQ(kvtest::readFile(f.dir + "out.prj"), ukPrj);
    if (std::string(ext) == "tif") {
      const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", rq.filename});
      EXPECT_NE(r.out.find("ID[\"EPSG\",27700]"), std::string::npos) << r.out;
    }
  }
  if (kvtest::haveTool("projinfo")) {
    const kvtest::ToolResult r =
        kvtest::runTool({"projinfo", "EPSG:27700", "-o", "WKT1_ESRI", "-q"});
    std::string wkt = r.out;
    while (!wkt.empty() && (wkt.back() == '\n' || wkt.back() == '\r')) wkt.pop_back();
    EXPECT_EQ(wkt, ukPrj);
  }
}

TEST(ImageSave, Failures) {
  ImageFixture f;
  TimageSave s;
  TimageRequest rq;
  rq.filename = f.dir + "huge.png";
  rq.width = 20000;
  rq.height = 60000; // 3.6 GB of pixels
  EXPECT_FALSE(s.saveImage(*f.proj, f.view, rq));
  EXPECT_EQ(s.err(), "the image of 20000 x 60000 pixels is too large for memory");
  EXPECT_FALSE(std::filesystem::exists(rq.filename));

  rq.filename = f.dir + "page.pdf";
  rq.width = 10;
  rq.height = 10;
  EXPECT_FALSE(s.saveImage(*f.proj, f.view, rq));
  EXPECT_EQ(s.err(), "PDF output is not available");

  rq.width = -5;
  rq.filename = f.dir + "neg.png";
  EXPECT_FALSE(s.saveImage(*f.proj, f.view, rq));

  // A coordinate system without a known text: the image is written, the run is told.
  f.proj->projType = 5;
  f.proj->layers->epsgCode = 999999;
  rq.width = 10;
  rq.filename = f.dir + "far.png";
  EXPECT_FALSE(s.saveImage(*f.proj, f.view, rq));
  EXPECT_EQ(s.err(), "no projection text for EPSG 999999");
  EXPECT_TRUE(std::filesystem::exists(rq.filename));
  EXPECT_FALSE(std::filesystem::exists(f.dir + "far.prj"));
}

} // namespace
