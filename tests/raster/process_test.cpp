// Raster processing: speck removal, rotation about a fixed point, palettes
// and the control-point reprojection.
#include <cmath>
#include <cstring>

#include "coords/r_LL.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A white bitmap with the listed pixels black.
TdibSection dots(int32_t w, int32_t h, const std::vector<std::pair<int, int>>& black) {
  TdibSection b;
  b.create(w, h, 24);
  b.fill(0xFFFFFF);
  for (const auto& p : black) b.setPixel(p.first, p.second, 0);
  return b;
}

int32_t blackCount(const TdibSection& b) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.height(); y++)
    for (int32_t x = 0; x < b.width(); x++) n += (b.pixel(x, y) & 0xFFFFFF) == 0;
  return n;
}

} // namespace

TEST(Process, removeDots) {
  std::vector<std::pair<int, int>> line, blob;
  for (int x = 2; x < 22; x++) line.push_back({x, 5});
  for (int y = 4; y < 7; y++)
    for (int x = 4; x < 7; x++) blob.push_back({x, y});
  const struct {
    const char* id;
    std::vector<std::pair<int, int>> black;
    bool result;
    int32_t left; // black pixels left
  } cases[] = {
      {"dots-1.1 single pixel", {{5, 5}}, false, 0},
      {"dots-1.2 isolated 2 x 2 block", {{5, 5}, {6, 5}, {5, 6}, {6, 6}}, true, 0},
      {"dots-1.3 corner pixel: outside counts as black", {{0, 0}}, false, 1},
      {"dots-1.4 diagonal pair", {{5, 5}, {6, 6}}, false, 0},
      {"dots-1.5 3 x 3 blob of 9: a small region", blob, false, 0},
      {"dots-1.6 line of 20 stays", line, false, 20},
  };
  TbitMan b;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm = dots(24, 12, c.black);
    EXPECT_EQ(b.removeDots(bm), c.result);
    EXPECT_EQ(blackCount(bm), c.left);
  }
  TdibSection bm = dots(24, 12, {{5, 5}});
  b.onPreview = [](TdibSection*) { return false; };
  EXPECT_FALSE(b.removeDots(bm));
  EXPECT_EQ(b.err(), "stopped");
  // Stopped by the user (Escape) after the first rows: the rest of the
  // bitmap is left alone and the window closes.
  bm = dots(24, 40, {{5, 0}, {5, 30}});
  b.onPreview = [](TdibSection* p) {
    if (p) os.setabort(true);
    return true;
  };
  EXPECT_FALSE(b.removeDots(bm));
  EXPECT_EQ(bm.pixel(5, 0), 0xFFFFFFu); // the first row was done
  EXPECT_EQ(bm.pixel(5, 30), 0u);
  EXPECT_FALSE(os.getabort());
}

// Rotation: sizes, where pixels go (clockwise), and the fixed point keeping
// its world position.
TEST(Process, rotateBitmap) {
  TbitMan b;
  const struct {
    const char* id;
    double degrees;
    int32_t w, h;
  } cases[] = {
      {"rotate-1.1 90", 90, 20, 40},
      {"rotate-1.2 180", 180, 40, 20},
      {"rotate-1.3 45", 45, 42, 42},
      {"rotate-1.4 0", 0, 40, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm;
    rasterfx::positionBitmap(bm, 40, 20);
    double x1 = 1000, y1 = 2000;
    // The centre of pixel (10, 5), counted from the top.
    const double fx = 1000 + 10.5 * 2, fy = 2000 + 14.5 * 2;
    ASSERT_TRUE(b.RotateBitmap(bm, c.degrees, fx, fy, x1, y1, 2));
    EXPECT_EQ(bm.width(), c.w);
    EXPECT_EQ(bm.height(), c.h);
    // The fixed point's pixel in the new bitmap shows the same source pixel.
    const double px = (fx - x1) / 2, py = bm.height() - (fy - y1) / 2;
    int32_t sx, sy;
    ASSERT_TRUE(rasterfx::positionOf(
        bm.scanLine(int32_t(std::floor(py))) + 3 * int32_t(std::floor(px)), sx, sy));
    EXPECT_NEAR(sx, 10, 1);
    EXPECT_NEAR(sy, 5, 1);
    if (c.degrees == 90) {
      // Clockwise: the source's top-left pixel lands at the top right.
      ASSERT_TRUE(rasterfx::positionOf(bm.scanLine(0) + 3 * (bm.width() - 1), sx, sy));
      EXPECT_EQ(sx, 0);
      EXPECT_EQ(sy, 0);
    }
  }
  TdibSection empty;
  double x1 = 0, y1 = 0;
  EXPECT_FALSE(b.RotateBitmap(empty, 10, 0, 0, x1, y1, 1));
}

TEST(Process, palettes) {
  TdibSection m;
  m.create(8, 1, 1);
  m.palette() = TbitMan::monoPalette(int32_t(RGB(255, 0, 0)));
  EXPECT_EQ(m.palette()[0], 0xFF0000u);
  EXPECT_EQ(m.palette()[1], 0xFFFFFFu);
  TbitMan::InvertMonoPalette(m);
  EXPECT_EQ(m.palette()[0], 0xFFFFFFu);
  EXPECT_TRUE(TbitMan::modifyPalette(m, 0xFFFFFF, int32_t(RGB(0, 0, 255))));
  EXPECT_EQ(m.palette()[0], 0x0000FFu);
  EXPECT_FALSE(TbitMan::modifyPalette(m, 0x123456, 0));
  TdibSection c;
  c.create(4, 4, 24);
  EXPECT_FALSE(TbitMan::modifyPalette(c, 0, 0xFFFFFF));
  EXPECT_FALSE(TbitMan::copyPalette(m, c));
  TdibSection g;
  g.create(4, 4, 8);
  g.palette().assign(256, 0);
  TbitMan::applyGreyPalette(g);
  EXPECT_EQ(g.palette()[200], 0xC8C8C8u);
  EXPECT_EQ(TbitMan::grayPalette().size(), 256u);
}

// Reproject between identical systems gives a bitmap 4 pixels wider and
// higher at the same pixel size, the image inside its 2-pixel margin
// unchanged; without parameters nothing is done.
TEST(Process, reprojectControlPoints) {
  TbitMan b;
  TdibSection src, t;
  rasterfx::positionBitmap(src, 120, 80);
  TProjParams p(false), q(false);
  p.setdef("epsg,4326");
  q.setdef("epsg,4326");
  double tx1 = 0, ty1 = 0, tmp = 0;
  ASSERT_TRUE(b.Reproject(&src, &p, -2, 51, 0.01, &q, t, tx1, ty1, tmp)) << b.err();
  EXPECT_EQ(t.width(), 124);
  EXPECT_EQ(t.height(), 84);
  EXPECT_NEAR(tmp, 0.01, 1e-12);
  EXPECT_NEAR(tx1, -2.02, 1e-9);
  EXPECT_NEAR(ty1, 50.98, 1e-9);
  int32_t moved = 0;
  for (int32_t y = 0; y < 80; y++)
    for (int32_t x = 0; x < 120; x++)
      moved += std::memcmp(t.scanLine(y + 2) + 3 * (x + 2), src.scanLine(y) + 3 * x, 3) != 0;
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(t.pixel(0, 0), 0xFFFFFFu);
  EXPECT_FALSE(b.Reproject(nullptr, &p, 0, 0, 1, &q, t, tx1, ty1, tmp));
  EXPECT_FALSE(b.Reproject(&src, &p, 0, 0, 1, nullptr, t, tx1, ty1, tmp));
  EXPECT_EQ(t.width(), 124);
  // Stopped by the user part way: no result, t untouched.
  b.onPercent = [&b](TzqObject*) {
    if (b.percent() >= 10) os.setabort(true);
  };
  EXPECT_FALSE(b.Reproject(&src, &p, 0, 0, 0.01, &q, t, tx1, ty1, tmp));
  EXPECT_EQ(b.err(), "stopped");
  EXPECT_EQ(t.width(), 124);
  EXPECT_NEAR(tx1, -2.02, 1e-9);
  EXPECT_FALSE(os.getabort());
}

// Three grey bands make one colour bitmap: 80% of the blue band's largest
// value becomes 255; bands of different sizes give none.
TEST(Process, multiChannel) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("bands");
  auto band = [&](const std::string& name, int32_t w, uint8_t base) {
    std::string pgm = "P5 " + std::to_string(w) + " 4 255\n";
    for (int32_t i = 0; i < w * 4; i++) pgm += char(uint8_t(base + i % w * 10));
    kvtest::writeFile(dir + name + ".pgm", pgm);
    EXPECT_EQ(kvtest::runTool(
                  {"gdal_translate", "-q", "-of", "PNG", dir + name + ".pgm", dir + name + ".png"})
                  .exitCode,
              0);
    return dir + name + ".png";
  };
  const std::string r = band("r", 10, 0), g = band("g", 10, 5), b = band("b", 10, 10);
  TbitMan m;
  auto out = m.multiChannel(r, g, b);
  ASSERT_TRUE(out) << m.err();
  // Blue's largest value is 100; limit 80.
  EXPECT_EQ(out->pixel(0, 0), RGB(0, uint8_t(std::nearbyint(5 * 255.0 / 80)), 32));
  EXPECT_EQ(out->pixel(9, 0), RGB(255, 255, 255));
  const std::string wide = band("w", 12, 0);
  EXPECT_FALSE(m.multiChannel(r, g, wide));
}

// 16-bit bands: a blue band whose largest value is 1000 maps 800 and above
// to 255, in either byte order; a compressed band read through the loader
// keeps its high byte. A stop by the user gives no image.
TEST(Process, multiChannel16BitBands) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("bands16");
  const uint16_t values[5] = {0, 200, 400, 800, 1000};
  auto band = [&](const std::string& name, const std::vector<std::string>& co) {
    std::string pgm = "P5 5 2 65535\n";
    for (int i = 0; i < 10; i++) pgm += char(values[i % 5] >> 8), pgm += char(values[i % 5] & 0xFF);
    kvtest::writeFile(dir + name + ".pgm", pgm);
    std::vector<std::string> cmd = {"gdal_translate", "-q", "-ot", "UInt16", "-of", "GTiff"};
    for (const auto& c : co) cmd.push_back("-co"), cmd.push_back(c);
    cmd.push_back(dir + name + ".pgm");
    cmd.push_back(dir + name + ".tif");
    EXPECT_EQ(kvtest::runTool(cmd).exitCode, 0);
    return dir + name + ".tif";
  };
  const struct {
    const char* id;
    std::vector<std::string> co;
    uint8_t at400, at800, at1000;
  } cases[] = {
      {"mc-2.1 little-endian", {}, 128, 255, 255},
      {"mc-2.2 big-endian", {"ENDIANNESS=BIG"}, 128, 255, 255},
      // Read as high bytes 0, 0, 1, 3, 3 (x 257): limit round(0.8 x 771) = 617.
      {"mc-2.3 LZW through the loader", {"COMPRESS=LZW"}, 106, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string f = band(std::string("b") + c.id[5], c.co);
    TbitMan m;
    auto out = m.multiChannel(f, f, f);
    ASSERT_TRUE(out) << m.err();
    EXPECT_EQ(out->pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetBValue(out->pixel(2, 1)), c.at400);
    EXPECT_EQ(GetRValue(out->pixel(3, 0)), c.at800);
    EXPECT_EQ(GetGValue(out->pixel(4, 1)), c.at1000);
  }
  {
    SCOPED_TRACE("sharpen-2.1 a 16-bit grey file scales by its largest value");
    TbitMan m;
    TdibSection col;
    col.create(5, 2, 24);
    col.fill(RGB(255, 0, 0));
    ASSERT_TRUE(m.Sharpen(col, band("grey", {}), 100)) << m.err();
    EXPECT_EQ(col.pixel(0, 0), RGB(76, 76, 76));    // 0: 0.3 x 255
    EXPECT_EQ(col.pixel(3, 0), RGB(219, 219, 219)); // 800 of 1000
    EXPECT_EQ(col.pixel(4, 1), RGB(255, 255, 255)); // 1000
  }
  // A 16-bit TIFF cut short anywhere is refused cleanly.
  const std::string whole = kvtest::readFile(band("cut", {}));
  for (size_t n = 0; n < whole.size(); n += 3) {
    kvtest::writeFile(dir + "cut.tif", whole.substr(0, n));
    TbitMan m;
    EXPECT_FALSE(m.multiChannel(dir + "cut.tif", dir + "cut.tif", dir + "cut.tif")) << n;
  }
  TbitMan m;
  const std::string f = band("stop", {});
  m.onPreview = [](TdibSection* bm) {
    if (bm) os.setabort(true);
    return true;
  };
  EXPECT_FALSE(m.multiChannel(f, f, f));
  EXPECT_EQ(m.err(), "stopped");
  EXPECT_FALSE(os.getabort()); // no stop is left pending
}

// Sharpening: the colour image takes the grey image's size and fades towards
// its grey levels by the percentage (grey 0 gives round(76.5) = 76, halves to
// even).
TEST(Process, sharpen) {
  TbitMan m;
  TdibSection grey;
  grey.create(4, 4, 8);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 4; x++) grey.scanLine(y)[x] = uint8_t(x < 2 ? 0 : 255);
  const struct {
    const char* id;
    int32_t percent;
  } cases[] = {{"sharpen-1.1 none", 0}, {"sharpen-1.2 half", 50}, {"sharpen-1.3 full", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection b;
    b.create(2, 2, 24);
    b.fill(RGB(255, 0, 0));
    ASSERT_TRUE(m.Sharpen(b, grey, "", c.percent)) << m.err();
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.pixel(0, 0), uint32_t(os.FadeColour(int32_t(RGB(255, 0, 0)),
                                                    int32_t(RGB(76, 76, 76)), c.percent)));
    EXPECT_EQ(b.pixel(3, 3), uint32_t(os.FadeColour(int32_t(RGB(255, 0, 0)),
                                                    int32_t(RGB(255, 255, 255)), c.percent)));
  }
  const std::string dir = kvtest::freshDir("sharpen");
  TdibSection b;
  b.create(2, 2, 24);
  ASSERT_TRUE(m.Sharpen(b, grey, dir + "s.png", 100));
  EXPECT_EQ(b.width(), 2); // saved, not replaced
  EXPECT_TRUE(os.FileExists(dir + "s.png"));
  EXPECT_FALSE(m.Sharpen(b, dir + "missing.png", 50));
}
