// GIF rasters made by GDAL load and draw where their world file puts them,
// and images with transparency leave what lies under their transparent
// pixels when drawn.
#include <cmath>

#include "coords/r_LL.h"
#include "platform/gdi/dib.h"
#include "graphics/r_view.h"
#include "raster/r_bitMan.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A 60 x 40 view at 1 m a pixel over the 100 x 100 pixels around (1030,
// 2020): an image from (1000, 2000) to (1060, 2040) covers columns 20..79 and
// rows 30..69.
void gifAlphaView(Tview& v) {
  v.box = {0, 0, 100, 100};
  v.setppmm(1);
  v.setmp(1);
  v.centrex = 1030, v.centrey = 2020;
}

const std::vector<std::string> kGifAlphaPlace = {"-a_srs", "EPSG:27700", "-a_ullr", "1000",
                                                 "2040",   "1060",       "2000"};

} // namespace

// A GIF whose left half is black and right half white, with the world file
// GDAL writes, is calibrated as gdalinfo says, loads whole and by rectangle,
// and draws its black half at columns 20..49 and rows 30..69.
TEST(GifAlpha, gifRasterLoadsAndDraws) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("gif-raster");
  std::string pgm = "P5 60 40 255\n";
  for (int32_t i = 0; i < 60 * 40; i++) pgm += char(i % 60 < 30 ? 0 : 255);
  kvtest::writeFile(dir + "half.pgm", pgm);
  std::vector<std::string> args = {"gdal_translate", "-q", "-of", "GIF", "-co", "WORLDFILE=YES"};
  args.insert(args.end(), kGifAlphaPlace.begin(), kGifAlphaPlace.end());
  args.push_back(dir + "half.pgm");
  args.push_back(dir + "half.gif");
  ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
  const std::string p = dir + "half.gif";
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
  ASSERT_TRUE(g.ok && g.hasGeoTransform);

  TbitMan& b = getBitman();
  double x1, y1, x2, y2, mp;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp)) << b.err();
  EXPECT_EQ(w, g.width);
  EXPECT_EQ(h, g.height);
  EXPECT_NEAR(x1, g.gt[0], 1e-9);
  EXPECT_NEAR(y2, g.gt[3], 1e-9);
  EXPECT_NEAR(mp, g.gt[1], 1e-12);

  TdibSection whole;
  ASSERT_TRUE(b.GetAsBmp(whole, p)) << b.err();
  ASSERT_EQ(whole.width(), 60);
  ASSERT_EQ(whole.height(), 40);
  EXPECT_EQ(whole.pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(whole.pixel(55, 35) & 0xFFFFFF, 0xFFFFFFu);
  TdibSection part;
  ASSERT_TRUE(b.GetAsBmp(part, p, TRect{25, 10, 35, 20})) << b.err();
  ASSERT_EQ(part.width(), 10);
  EXPECT_EQ(part.pixel(4, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(part.pixel(5, 0) & 0xFFFFFF, 0xFFFFFFu);

  Ttile t;
  ASSERT_TRUE(t.setfile(p));
  ASSERT_TRUE(t.calibrated);
  Tview v;
  gifAlphaView(v);
  TdibSection target;
  ASSERT_TRUE(target.create(100, 100, 24));
  target.fill(0x00FF00);
  ASSERT_TRUE(b.RenderBitmap(target, v, t)) << b.err();
  for (int32_t y = 0; y < 100; y++)
    for (int32_t x = 0; x < 100; x++) {
      const bool in = x >= 20 && x < 80 && y >= 30 && y < 70;
      const uint32_t want = !in ? 0x00FF00 : x < 50 ? 0 : 0xFFFFFF;
      ASSERT_EQ(target.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
    }
}

// An RGBA PNG made by GDAL, red and opaque on the left, fully transparent on
// the right, and a GIF black on the left whose white right half is its
// transparent index (GDAL's nodata), drawn over green: the left half takes
// the image's colour, the right half stays green, at the view's scale and
// magnified.
TEST(GifAlpha, transparentPixelsLeaveTheBackground) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("png-alpha");
  std::string raw, pgm = "P5 60 40 255\n";
  for (int band = 0; band < 4; band++)
    for (int32_t i = 0; i < 60 * 40; i++) {
      const bool left = i % 60 < 30;
      raw += char(band == 0 ? 255 : band == 3 ? (left ? 255 : 0) : 0);
      if (band == 0) pgm += char(left ? 0 : 255);
    }
  kvtest::writeFile(dir + "rgba.raw", raw);
  kvtest::writeFile(dir + "rgba.hdr", "ENVI\nsamples = 60\nlines = 40\nbands = 4\n"
                                      "header offset = 0\nfile type = ENVI Standard\n"
                                      "data type = 1\ninterleave = bsq\nbyte order = 0\n");
  kvtest::writeFile(dir + "half.pgm", pgm);
  const struct {
    const char* id;
    const char* source;
    const char* name;
    std::vector<std::string> more;
    const char* gdalSays; // in gdalinfo's report
    uint32_t colour;      // of the opaque half
  } cases[] = {
      {"rgba png", "rgba.raw", "rgba.png", {"-of", "PNG"}, "ColorInterp=Alpha", 0x0000FF},
      {"gif transparent index",
       "half.pgm",
       "t.gif",
       {"-of", "GIF", "-a_nodata", "255"},
       "NoData Value=255",
       0},
  };
  TbitMan& b = getBitman();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> args = {"gdal_translate", "-q", "-co", "WORLDFILE=YES"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.insert(args.end(), kGifAlphaPlace.begin(), kGifAlphaPlace.end());
    args.push_back(dir + c.source);
    args.push_back(dir + c.name);
    ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
    const std::string p = dir + c.name;
    const auto info = kvtest::runTool({"gdalinfo", p});
    ASSERT_NE(info.out.find(c.gdalSays), std::string::npos) << info.out;

    Ttile t;
    ASSERT_TRUE(t.setfile(p));
    ASSERT_TRUE(t.calibrated);
    EXPECT_TRUE(t.hasAlpha);
    for (const double mp : {1.0, 0.5, -1.0}) {
      // -1: at 1 m through a display link between identical systems.
      SCOPED_TRACE(mp);
      Tview v;
      gifAlphaView(v);
      v.setmp(std::abs(mp));
      TdibSection target;
      ASSERT_TRUE(target.create(100, 100, 24));
      target.fill(0x00FF00);
      if (mp > 0) {
        ASSERT_TRUE(b.RenderBitmap(target, v, t)) << b.err();
      } else {
        TlatLong raw, display;
        raw.setcode(p_latlong_wgs84);
        display.setcode(p_latlong_wgs84);
        TLLlink link;
        link.fLL = &raw;
        link.fDisplayLL = &display;
        link.fisSame = true;
        ASSERT_TRUE(b.RenderBitmap(target, v, t, link)) << b.err();
      }
      // The world position of a pixel's centre decides the image's colour
      // (its left half) or green.
      int64_t wrong = 0;
      for (int32_t y = 0; y < 100; y++)
        for (int32_t x = 0; x < 100; x++) {
          double wx, wy;
          v.worldXY(wx, wy, x + 0.5, y + 0.5);
          const bool opaque = wx > 1000 && wx < 1030 && wy > 2000 && wy < 2040;
          wrong += (target.pixel(x, y) & 0xFFFFFF) != (opaque ? c.colour : 0x00FF00u);
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}
