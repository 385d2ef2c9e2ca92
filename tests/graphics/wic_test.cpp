// Image access: extracts against gdal_translate -srcwin, pixels and bilinear
// samples, 1-bit images, fitting into a box, copying out, saving with world
// files, drawing into a view.
#include "graphics/r_wic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"

using namespace korvane;

namespace {

// A w x h RGB pattern as PPM text.
std::string ppm(int w, int h) {
  std::string d = "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      d += char((x * 7 + y) % 256);
      d += char((y * 5 + x / 3) % 256);
      d += char((x ^ y) % 256);
    }
  return d;
}

// Pixels of a binary PPM as BGR rows; empty on failure.
std::vector<uint8_t> ppmPixels(const std::string& bytes, int& w, int& h) {
  std::vector<uint8_t> out;
  int maxv = 0, n = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &n) != 3) return out;
  const std::string px = bytes.substr(size_t(n) + 1);
  if (px.size() < size_t(w) * h * 3) return out;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    out.push_back(uint8_t(px[i * 3 + 2]));
    out.push_back(uint8_t(px[i * 3 + 1]));
    out.push_back(uint8_t(px[i * 3]));
  }
  return out;
}

bool gdal(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"gdal_translate", "-q"};
  a.insert(a.end(), args.begin(), args.end());
  return kvtest::runTool(a).exitCode == 0;
}

} // namespace

// Extracts of every format equal gdal_translate -srcwin pixel for pixel.
TEST(Wic, extractsEqualGdalSrcwin) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("wic");
  kvtest::writeFile(dir + "src.ppm", ppm(300, 200));
  const struct {
    const char* id;
    const char* file;
    std::vector<std::string> args;
  } images[] = {
      {"bmp", "i.bmp", {"-of", "BMP"}},
      {"png", "i.png", {"-of", "PNG"}},
      {"tif-strips", "s.tif", {"-of", "GTiff", "-co", "COMPRESS=DEFLATE"}},
      {"tif-tiled-be",
       "t.tif",
       {"-of", "GTiff", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=32", "-co",
        "ENDIANNESS=BIG", "-co", "COMPRESS=LZW"}},
      {"jpeg", "i.jpg", {"-of", "JPEG"}},
      {"bigtiff-tiled",
       "b.tif",
       {"-of", "GTiff", "-co", "BIGTIFF=YES", "-co", "TILED=YES", "-co", "BLOCKXSIZE=64", "-co",
        "BLOCKYSIZE=64"}},
      {"grey-tif", "g.tif", {"-of", "GTiff", "-b", "1"}},
  };
  const TRect windows[] = {{0, 0, 300, 200}, {37, 45, 150, 120}, {250, 150, 400, 400}};
  for (const auto& im : images) {
    const std::string path = dir + im.file;
    std::vector<std::string> a = im.args;
    a.push_back(dir + "src.ppm");
    a.push_back(path);
    ASSERT_TRUE(gdal(a)) << im.id;
    Twic w(path);
    ASSERT_EQ(w.width(), 300) << im.id;
    for (const TRect& r : windows) {
      SCOPED_TRACE(std::string(im.id) + " " + std::to_string(r.left) + "," + std::to_string(r.top));
      const int32_t cw = std::min(r.right, 300) - r.left, ch = std::min(r.bottom, 200) - r.top;
      ASSERT_TRUE(gdal({"-of", "PNM", "-srcwin", std::to_string(r.left), std::to_string(r.top),
                        std::to_string(cw), std::to_string(ch), path, dir + "out.ppm"}));
      std::string ref = kvtest::readFile(dir + "out.ppm");
      if (ref.compare(0, 2, "P5") == 0) { // grey: expand to RGB for the comparison
        int gw = 0, gh = 0, mx = 0, n = 0;
        std::sscanf(ref.c_str(), "P5 %d %d %d%n", &gw, &gh, &mx, &n);
        std::string rgb = "P6 " + std::to_string(gw) + " " + std::to_string(gh) + " 255\n";
        for (size_t i = size_t(n) + 1; i < ref.size(); ++i) rgb += std::string(3, ref[i]);
        ref = rgb;
      }
      int gw = 0, gh = 0;
      const std::vector<uint8_t> px = ppmPixels(ref, gw, gh);
      ASSERT_EQ(gw, cw);
      ASSERT_EQ(gh, ch);
      ASSERT_TRUE(w.getBuf(r.left, r.top, r.right, r.bottom));
      ASSERT_EQ(w.extractWidth(), cw);
      ASSERT_EQ(w.extractHeight(), ch);
      int32_t bad = 0;
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          Tbgr c;
          ASSERT_TRUE(w.getPixel(x, y, c));
          const uint8_t* e = px.data() + (size_t(y) * cw + x) * 3;
          if (c.blue != e[0] || c.green != e[1] || c.red != e[2]) ++bad;
        }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST(Wic, pixelsSamplesAndMonoImages) {
  Tbitmap bm(4, 2);
  for (int x = 0; x < 4; ++x) {
    bm.Dib().setPixel(x, 0, RGB(x * 60, 0, 0));
    bm.Dib().setPixel(x, 1, RGB(0, 200, 0));
  }
  Twic w(bm);
  ASSERT_EQ(w.width(), 4);
  EXPECT_FALSE(w.calibrated());
  ASSERT_TRUE(w.getBuf(0, 0, 4, 2));
  Tbgr c;
  ASSERT_TRUE(w.getPixel(3, 0, c));
  EXPECT_EQ(c, (Tbgr{0, 0, 180}));
  EXPECT_FALSE(w.getPixel(4, 0, c));
  // Half way between columns 1 and 2 of row 0; at the last column the
  // neighbours outside weigh nothing; outside the extract: white.
  w.getPixelD(1.5, 0, c);
  EXPECT_EQ(c, (Tbgr{0, 0, 90}));
  w.getPixelD(3.5, 0.5, c);
  EXPECT_EQ(c, (Tbgr{0, 100, 90}));
  uint8_t red = 0, green = 0, blue = 7;
  w.getPixelD(3.5, 0.5, red, green, blue);
  EXPECT_EQ(red * 65536 + green * 256 + blue, 90 * 65536 + 100 * 256);
  w.getPixelD(-5, -5, c);
  EXPECT_EQ(c, (Tbgr{255, 255, 255}));
  // An extract past the edges is clamped; a fully outside one is empty.
  EXPECT_TRUE(w.getBuf(-3, 1, 10, 10));
  EXPECT_EQ(w.extractWidth() * 10 + w.extractHeight(), 41);
  EXPECT_FALSE(w.getBuf(4, 0, 8, 2));
  EXPECT_EQ(w.getImage(5, 5, 9, 9), nullptr);

  // A 1-bit bitmap: pixels 0 or 255 in all three channels; no RGB triple.
  Tbitmap m(10, 3, pf1bit);
  m.Dib().fill(RGB(0, 0, 0));
  m.Dib().setPixel(9, 2, RGB(255, 255, 255));
  Twic mw(m);
  EXPECT_TRUE(mw.mono);
  EXPECT_EQ(mw.depth(), 1);
  Tbitmap* img = mw.getMonoImage();
  ASSERT_NE(img, nullptr);
  uint8_t r, g, b;
  ASSERT_TRUE(mw.getPixel(9, 2, r, g, b));
  EXPECT_EQ(r + g + b, 765);
  ASSERT_TRUE(mw.getPixel(8, 2, r, g, b));
  EXPECT_EQ(r + g + b, 0);
  EXPECT_FALSE(mw.getPixel(9, 2, c));

  // Two images used alternately: pixels belong to the last one called.
  ASSERT_TRUE(w.getBuf(0, 1, 1, 2));
  ASSERT_TRUE(mw.getBuf(9, 2, 10, 3));
  ASSERT_TRUE(w.getBuf(0, 1, 1, 2));
  ASSERT_TRUE(w.getPixel(0, 0, c));
  EXPECT_EQ(c, (Tbgr{0, 200, 0}));
}

TEST(Wic, boxesCopiesAndSaving) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("wicsave");
  kvtest::writeFile(dir + "src.ppm", ppm(400, 200));
  ASSERT_TRUE(gdal({"-of", "BMP", dir + "src.ppm", dir + "img.bmp"}));
  ASSERT_TRUE(MakeWorldFile(dir + "img.bmp", 400, 200, 1000, 2000, 0.5));
  Twic w(dir + "img.bmp");
  ASSERT_TRUE(w.calibrated());
  EXPECT_DOUBLE_EQ(w.x2(), 1200);
  EXPECT_DOUBLE_EQ(w.y2(), 2100);

  Tbitmap target(300, 300);
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("wic-log"));
  const size_t mark = r_log::log->lines()->size();
  const TRect r = w.BitmapToBox(target.Canvas(), TRect{100, 100, 200, 200});
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 125);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 175);
  // The fitting leaves both aspects and its steps in the program log.
  std::string text;
  for (size_t i = mark; i < r_log::log->lines()->size(); ++i)
    text += (*r_log::log->lines())[i] + "\n";
  size_t at = 0;
  for (const char* want : {"2.00 1.00\n", "getImage\n", "gotImage\n", "drawn\n"}) {
    at = text.find(want, at);
    ASSERT_NE(at, std::string::npos) << want << " in\n" << text;
  }
  EXPECT_TRUE(w.BitmapToBox(target.Canvas(), TRect{0, 0, 100, 19}).isEmpty());

  Tbm24 raw;
  ASSERT_TRUE(w.getAsBm(raw, 100, 100, 300, 200));
  EXPECT_EQ(raw.width(), 200);
  EXPECT_EQ(raw.height(), 100);
  ASSERT_TRUE(w.getBuf(100, 100, 101, 101));
  Tbgr c;
  ASSERT_TRUE(w.getPixel(0, 0, c));
  const uint8_t* p = raw.rowPt(0);
  EXPECT_EQ(c, (Tbgr{p[0], p[1], p[2]}));

  // A rectangle past the right and bottom edges: clamped image and a world
  // file that fits it (judged by gdalinfo).
  ASSERT_TRUE(w.SaveAs(dir + "part.tif", 300, 150, 500, 400));
  const fixtures::GdalInfo g = fixtures::gdalInfo(dir + "part.tif");
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 50);
  ASSERT_TRUE(g.hasGeoTransform);
  EXPECT_NEAR(g.gt[0], 1000 + 300 * 0.5, 1e-6);
  EXPECT_NEAR(g.gt[3], 2100 - 150 * 0.5, 1e-6);
  // Whole-image saves by type: PNG data under a PNG name; BMP with world file.
  ASSERT_TRUE(w.SaveAs(dir + "whole.png"));
  EXPECT_TRUE(isPNG(dir + "whole.png"));
  ASSERT_TRUE(w.SaveAs(dir + "copy.jpg"));
  EXPECT_TRUE(isJpeg(dir + "copy.jpg"));
  double x1, y2, mp;
  ASSERT_TRUE(getCalibration(dir + "copy.jpg", x1, y2, mp));
  EXPECT_DOUBLE_EQ(x1, 1000);
  std::vector<uint8_t> mem;
  ASSERT_TRUE(w.SaveAs(mem, 140));
  Twic fromMem(&mem, 140);
  EXPECT_EQ(fromMem.width(), 400);
  ASSERT_TRUE(fromMem.getBuf(0, 0, 400, 200));

  // BMload/BMsave round trip.
  Tbitmap loaded;
  ASSERT_TRUE(BMload(loaded, dir + "whole.png"));
  EXPECT_EQ(loaded.Width(), 400);
  ASSERT_TRUE(BMsave(loaded, dir + "again.tif"));
  int32_t tw, th;
  ASSERT_TRUE(GetTifSize(dir + "again.tif", tw, th));
  EXPECT_EQ(tw, 400);

  // A save that fails (an empty bitmap has nothing to encode) leaves the file
  // it would have replaced as it was.
  ASSERT_TRUE(kvtest::writeFile(dir + "kept.png", "the old picture"));
  Tbitmap empty;
  EXPECT_FALSE(BMsave(empty, dir + "kept.png"));
  EXPECT_EQ(kvtest::readFile(dir + "kept.png"), "the old picture");
  ASSERT_TRUE(BMsave(loaded, dir + "kept.png"));
  ASSERT_TRUE(BMload(loaded, dir + "kept.png"));
  EXPECT_EQ(loaded.Width(), 400);

  // A broken file reports its cause and draws nothing.
  kvtest::writeFile(dir + "broken.png", std::string(ValidSig, ValidSig + 8) + "junk");
  Twic bad(dir + "broken.png");
  EXPECT_EQ(bad.getImage(), nullptr);
}

TEST(Wic, drawIntoView) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("wicview");
  kvtest::writeFile(dir + "src.ppm", ppm(100, 100));
  ASSERT_TRUE(gdal({"-of", "BMP", dir + "src.ppm", dir + "img.bmp"}));
  ASSERT_TRUE(MakeWorldFile(dir + "img.bmp", 100, 100, 0, 0, 1)); // (0, 0)-(100, 100)
  Twic w(dir + "img.bmp");
  createOs(); // the view asks the environment for the screen's pixels per millimetre
  Tbitmap out(50, 50);
  out.Dib().fill(RGB(1, 2, 3));
  Tview v;
  v.box = TRect{0, 0, 50, 50};
  v.setppmm(1);
  v.setmp(1);
  v.setbm(&out);
  v.centrex = 500, v.centrey = 500; // far away
  EXPECT_FALSE(w.Draw(v));
  v.centrex = 25, v.centrey = 75; // the image's top-left 50 x 50 pixels, unscaled
  ASSERT_TRUE(w.Draw(v));
  ASSERT_TRUE(w.getBuf(0, 0, 50, 50));
  int32_t bad = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      Tbgr c;
      w.getPixel(x, y, c);
      if (out.Dib().pixel(x, y) != RGB(c.red, c.green, c.blue)) ++bad;
    }
  EXPECT_EQ(bad, 0);
  freeOs();
}

// A ramp image with pixels 2 m wide and 3 m high (red 8 levels a column,
// green 8 a row) drawn into views at zooms 0.5x to 8x about 12 random
// centres: every view pixel lies within 0.1 source pixel of where gdalwarp
// -r bilinear of the same window puts it (GDAL's unrounded Float32 output as
// the judge; the position error is the value difference over the ramp's slope).
TEST(Wic, drawnViewsSitWhereGdalwarpPutsThem) {
  KV_NEED_TOOL("gdalwarp");
  const std::string dir = kvtest::freshDir("ramp");
  std::string p = "P6 32 32 255\n";
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p += {char(8 * x + 4), char(8 * y + 4), char(100)};
  kvtest::writeFile(dir + "ramp.ppm", p);
  const std::string img = dir + "ramp.tif";
  ASSERT_TRUE(gdal({"-a_ullr", "1000", "2096", "1064", "2000", dir + "ramp.ppm", img}));
  createOs();
  Twic w(img);
  ASSERT_TRUE(w.calibrated());
  ASSERT_DOUBLE_EQ(w.y1(), 2000);
  const int32_t W = 10, H = 8;
  Tbitmap out(W, H);
  Tview v;
  v.box = TRect{0, 0, W, H};
  v.setppmm(1);
  v.setbm(&out);
  uint32_t seed = 12345;
  auto rnd = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
  double worst = 0;
  for (int c = 0; c < 12; ++c) {
    const double fx = rnd(), fy = rnd();
    for (double zoom : {0.5, 1.0, 2.0, 4.0, 8.0}) {
      SCOPED_TRACE(std::to_string(c) + " zoom " + std::to_string(zoom));
      v.setmp(2 / zoom);
      // A centre that keeps the whole view on the image, off pixel boundaries.
      const double hw = W / 2.0 * v.mp() + 2, hh = H / 2.0 * v.mp() + 3;
      v.centrex = 1000 + hw + fx * (64 - 2 * hw);
      v.centrey = 2000 + hh + fy * (96 - 2 * hh);
      out.Dib().fill(RGB(0, 0, 0));
      ASSERT_TRUE(w.Draw(v));
      if (c == 0) { // a view with only a canvas draws the same pixels
        Tbitmap viaCanvas(W, H);
        Tview cv;
        cv.box = v.box;
        cv.setppmm(1);
        cv.setmp(v.mp());
        cv.centrex = v.centrex, cv.centrey = v.centrey;
        cv.canvas = &viaCanvas.Canvas();
        ASSERT_TRUE(w.Draw(cv));
        int32_t differ = 0;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            differ += viaCanvas.Dib().pixel(x, y) != out.Dib().pixel(x, y);
        EXPECT_EQ(differ, 0);
      }
      const std::string ref = dir + "warp.bin";
      std::filesystem::remove(ref);
      ASSERT_EQ(
          kvtest::runTool({"gdalwarp", "-q", "-r", "bilinear", "-ot", "Float32", "-of", "ENVI",
                           "-te", std::to_string(v.leftx()), std::to_string(v.bottomy()),
                           std::to_string(v.rightx()), std::to_string(v.topy()), "-ts",
                           std::to_string(W), std::to_string(H), img, ref})
              .exitCode,
          0);
      const std::string raw = kvtest::readFile(ref);
      ASSERT_EQ(raw.size(), size_t(W) * H * 3 * 4);
      const float* g = reinterpret_cast<const float*>(raw.data()); // bands red, green, blue
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const TColorRef o = out.Dib().pixel(x, y);
          const double ex = (double(o & 0xFF) - g[y * W + x]) / 8;
          const double ey = (double((o >> 8) & 0xFF) - g[W * H + y * W + x]) / 8;
          worst = std::max({worst, std::fabs(ex), std::fabs(ey)});
          EXPECT_LE(std::fabs(ex), 0.1) << x << "," << y;
          EXPECT_LE(std::fabs(ey), 0.1) << x << "," << y;
        }
    }
  }
  RecordProperty("worstSourcePixels", std::to_string(worst));
  freeOs();
}

// A tall view window is decoded a band of rows at a time while it is drawn,
// never whole: the shared buffer stays at about one band, and a tiled TIFF, a
// TIFF of 7-row strips and a BMP of the same picture draw the same pixels.
TEST(Wic, viewsDecodeTheirWindowInBands) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("wicbands");
  const int32_t iw = 120, ih = 800;
  kvtest::writeFile(dir + "src.ppm", ppm(iw, ih));
  const std::string ullr[] = {"-a_ullr", "0", "800", "120", "0"};
  std::vector<std::string> tiled = {"-co",           "TILED=YES", "-co",
                                    "BLOCKXSIZE=16", "-co",       "BLOCKYSIZE=16"};
  tiled.insert(tiled.end(), std::begin(ullr), std::end(ullr));
  tiled.insert(tiled.end(), {dir + "src.ppm", dir + "tiled.tif"});
  std::vector<std::string> striped = {"-co", "BLOCKYSIZE=7"};
  striped.insert(striped.end(), std::begin(ullr), std::end(ullr));
  striped.insert(striped.end(), {dir + "src.ppm", dir + "striped.tif"});
  ASSERT_TRUE(gdal(tiled));
  ASSERT_TRUE(gdal(striped));
  ASSERT_TRUE(gdal({"-of", "BMP", dir + "src.ppm", dir + "img.bmp"}));
  ASSERT_TRUE(MakeWorldFile(dir + "img.bmp", iw, ih, 0, 0, 1));
  createOs();
  const int32_t W = 40, H = 300; // 2.5 m a pixel: a window of about 100 x 750 source pixels
  std::vector<std::vector<uint8_t>> drawn;
  for (const char* name : {"tiled.tif", "striped.tif", "img.bmp"}) {
    SCOPED_TRACE(name);
    wicBaseFree(); // the shared buffer only grows: start from none
    Twic w(dir + name);
    ASSERT_TRUE(w.calibrated());
    Tbitmap out(W, H);
    out.Dib().fill(RGB(0, 0, 0));
    Tview v;
    v.box = TRect{0, 0, W, H};
    v.setppmm(1);
    v.setbm(&out);
    v.setmp(2.5);
    v.centrex = 61.3, v.centrey = 397.9;
    ASSERT_TRUE(w.Draw(v));
    EXPECT_LE(wicBaseGet().buf.size(), size_t(300) * 120 * 3);
    const uint8_t* p = out.Dib().bits();
    drawn.emplace_back(p, p + out.Dib().sizeBytes());
  }
  EXPECT_TRUE(drawn[0] == drawn[1]);
  EXPECT_TRUE(drawn[0] == drawn[2]);
  EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), 0), std::ptrdiff_t(drawn[0].size()));
  freeOs();
}

// Saving a part of an image of non-square pixels writes a world file that
// GDAL reads with the same pixel height; a rotated world file leaves the
// image uncalibrated with the cause reported.
TEST(Wic, nonSquareSavesAndRotatedRefusal) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("nonsq");
  kvtest::writeFile(dir + "src.ppm", ppm(32, 32));
  const std::string img = dir + "img.tif";
  ASSERT_TRUE(gdal({"-a_ullr", "1000", "2096", "1064", "2000", dir + "src.ppm", img}));
  Twic w(img);
  ASSERT_TRUE(w.SaveAs(dir + "part.bmp", 4, 6, 20, 30));
  const fixtures::GdalInfo g = fixtures::gdalInfo(dir + "part.bmp");
  ASSERT_TRUE(g.hasGeoTransform);
  EXPECT_NEAR(g.gt[0], 1008, 1e-6);
  EXPECT_NEAR(g.gt[3], 2096 - 6 * 3, 1e-6);
  EXPECT_NEAR(g.gt[1], 2, 1e-9);
  EXPECT_NEAR(g.gt[5], -3, 1e-9);
  ASSERT_TRUE(w.SaveAs(dir + "whole.bmp"));
  EXPECT_NEAR(fixtures::gdalInfo(dir + "whole.bmp").gt[5], -3, 1e-9);

  ASSERT_TRUE(gdal({"-of", "BMP", dir + "src.ppm", dir + "rot.bmp"}));
  kvtest::writeFile(dir + "rot.bpw", "2\n0.5\n0.5\n-2\n1001\n2095\n");
  Twic r(dir + "rot.bmp");
  EXPECT_FALSE(r.calibrated());
  EXPECT_NE(r.err().find("rotated"), std::string::npos) << r.err();
}
