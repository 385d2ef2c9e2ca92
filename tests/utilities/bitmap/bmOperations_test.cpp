// Four-corner rectification judged by gdalinfo and by GDAL's own warper
// with the same mapping, the calibrated save's refusals, the pixel budget
// and the flood outlines.
#include "utilities/bitmap/r_bmOperations.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "tests/common/kvtest.h"
#include "geometry/r_Geom_map.h"
#include "tests/utilities/bitmap/gdal_fourcorners.h"
#include "tests/graphics/imageFixtures.h"
#include "graphics/r_georef.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

// A picture whose every pixel differs from its neighbours.
void patternBO(Tbitmap& bm) {
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x) {
      uint8_t* p = bm.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x * 7 + y * 3), p[1] = uint8_t(x * 13 + y * 29), p[2] = uint8_t(x ^ y);
    }
}

void setCorners(TBMoperations& op, const double (&px)[4][2], const double (&tg)[4][2]) {
  for (int i = 0; i < 4; ++i) {
    op.cp[i].column = int32_t(px[i][0]), op.cp[i].row = int32_t(px[i][1]);
    op.cp[i].targetx = tg[i][0], op.cp[i].targety = tg[i][1];
  }
}

} // namespace

TEST(BmOperations, FourCornersOnAnAxisParallelRectangle) {
  KV_NEED_TOOL("gdalinfo");
  Tbitmap bm(40, 20);
  patternBO(bm);
  TBMoperations op;
  setCorners(op, {{0, 0}, {40, 0}, {40, 20}, {0, 20}},
             {{1000, 2010}, {1020, 2010}, {1020, 2000}, {1000, 2000}});
  const std::string out = kvtest::freshDir("fourc") + "rect.bmp";
  ASSERT_TRUE(op.fourcorners(bm, out)) << op.err();
  const fixtures::GdalInfo gi = fixtures::gdalInfo(out);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_EQ(gi.width, 50);
  EXPECT_EQ(gi.height, 30);
  EXPECT_NEAR(gi.gt[0], 1000 - 2.5, 1e-6);
  EXPECT_NEAR(gi.gt[3], 2010 + 2.5, 1e-6);
  EXPECT_NEAR(gi.gt[1], 0.5, 1e-9);
  EXPECT_NEAR(gi.gt[5], -0.5, 1e-9);
  Tbitmap back;
  ASSERT_TRUE(BMload(back, out));
  int32_t wrong = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      const uint8_t* p = back.ScanLine(y) + 3 * x;
      const bool inside = x >= 5 && x < 45 && y >= 5 && y < 25;
      if (inside) {
        const uint8_t* s = bm.ScanLine(y - 5) + 3 * (x - 5);
        wrong += p[0] != s[0] || p[1] != s[1] || p[2] != s[2];
      } else {
        wrong += p[0] != 255 || p[1] != 255 || p[2] != 255;
      }
    }
  EXPECT_EQ(wrong, 0);
  // The calibration search of the program finds the appended block too.
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getZQcalibration(out, x1, y2, mp));
  EXPECT_NEAR(x1, 997.5, 1e-4);
  EXPECT_NEAR(y2, 2012.5, 1e-4);
  EXPECT_NEAR(mp, 0.5, 1e-9);
}

TEST(BmOperations, UnequalDiagonalsUseTheCoarserScale) {
  KV_NEED_TOOL("gdalinfo");
  Tbitmap bm(40, 20);
  patternBO(bm);
  TBMoperations op;
  setCorners(op, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {{0, 20}, {40, 20}, {40, 0}, {10, 0}});
  const std::string out = kvtest::freshDir("fourc") + "diag.tif";
  ASSERT_TRUE(op.fourcorners(bm, out)) << op.err();
  const fixtures::GdalInfo gi = fixtures::gdalInfo(out);
  ASSERT_TRUE(gi.ok && gi.hasGeoTransform);
  EXPECT_NEAR(gi.gt[1], 1.0, 1e-9); // the TL-BR diagonal's 1 m, not the other's 0.81
  EXPECT_NEAR(gi.gt[5], -1.0, 1e-9);
}

TEST(BmOperations, FourCornersMatchesGdalWarpWithTheSameMapping) {
  const int32_t w = 300, h = 200;
  Tbitmap bm(w, h);
  patternBO(bm);
  // A turned rectangle with one corner pulled aside by half a pixel.
  const double a = 0.35, s = 0.8;
  double tg[4][2];
  const double px[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  for (int i = 0; i < 4; ++i) {
    tg[i][0] = 5000 + s * (std::cos(a) * px[i][0] + std::sin(a) * px[i][1]);
    tg[i][1] = 8000 + s * (std::sin(a) * px[i][0] - std::cos(a) * px[i][1]);
  }
  tg[2][0] += 0.4;
  TBMoperations op;
  setCorners(op, px, tg);
  const std::string out = kvtest::freshDir("fourc") + "gdal.tif";
  ASSERT_TRUE(op.fourcorners(bm, out)) << op.err();
  Tbitmap ours;
  ASSERT_TRUE(BMload(ours, out));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getCalibration(out, x1, y1, x2, y2, mp));
  const int32_t W = ours.Width(), H = ours.Height();

  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  ASSERT_NE(mem, nullptr);
  GDALDatasetH src = GDALCreate(mem, "", w, h, 3, GDT_Byte, nullptr);
  GDALDatasetH dst = GDALCreate(mem, "", W, H, 3, GDT_Byte, nullptr);
  std::vector<uint8_t> band(size_t(std::max(w * h, W * H)));
  for (int b = 0; b < 3; ++b) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) band[size_t(y * w + x)] = bm.ScanLine(y)[3 * x + 2 - b];
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(src, b + 1), GF_Write, 0, 0, w, h, band.data(), w, h,
                           GDT_Byte, 0, 0),
              CE_None);
  }
  TfourCorners fc;
  fc.setTopLeft(px[0][0], px[0][1], tg[0][0], tg[0][1]);
  fc.setTopRight(px[1][0], px[1][1], tg[1][0], tg[1][1]);
  fc.setBottomRight(px[2][0], px[2][1], tg[2][0], tg[2][1]);
  fc.setBottomLeft(px[3][0], px[3][1], tg[3][0], tg[3][1]);
  kvbits::FourCornersArg arg{&fc, x1, y2, mp};
  GDALWarpOptions* wo = GDALCreateWarpOptions();
  wo->hSrcDS = src;
  wo->hDstDS = dst;
  wo->nBandCount = 3;
  wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
  wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
  for (int b = 0; b < 3; ++b) wo->panSrcBands[b] = wo->panDstBands[b] = b + 1;
  wo->eResampleAlg = GRA_NearestNeighbour;
  wo->pfnTransformer = kvbits::fourCornersTransform;
  wo->pTransformerArg = &arg;
  wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "255");
  GDALWarpOperationH wop = GDALCreateWarpOperation(wo);
  ASSERT_NE(wop, nullptr);
  ASSERT_EQ(GDALChunkAndWarpImage(wop, 0, 0, W, H), CE_None);
  GDALDestroyWarpOperation(wop);
  GDALDestroyWarpOptions(wo);
  int64_t same = 0;
  std::vector<std::vector<uint8_t>> bands(3, std::vector<uint8_t>(size_t(W * H)));
  for (int b = 0; b < 3; ++b)
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dst, b + 1), GF_Read, 0, 0, W, H, bands[b].data(), W,
                           H, GDT_Byte, 0, 0),
              CE_None);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t* p = ours.ScanLine(y) + 3 * x;
      const size_t i = size_t(y * W + x);
      same += p[2] == bands[0][i] && p[1] == bands[1][i] && p[0] == bands[2][i];
    }
  GDALClose(src);
  GDALClose(dst);
  EXPECT_GE(double(same) / (double(W) * H), 0.999) << same << " of " << W * H;
}

TEST(BmOperations, RefusalsWriteNothing) {
  Tbitmap bm(10, 10);
  patternBO(bm);
  const std::string dir = kvtest::freshDir("refuse");
  struct Case {
    const char* id;
    double px[4][2], tg[4][2];
    const char* file;
    const char* cause; // part of the message
  } cases[] = {
      {"coincident pixels",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
       {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
       "a.bmp",
       "no scale"},
      {"1e300",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 1e300}, {1e300, 0}, {0, 0}, {0, 1}},
       "c.bmp",
       "out of range"},
      {"NaN",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{NAN, 10}, {10, 10}, {10, 0}, {0, 0}},
       "d.bmp",
       "not numbers"},
      {"not an image name",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
       "e.xyz",
       "not the name of a BMP, TIFF or JPEG file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    TBMoperations op;
    setCorners(op, k.px, k.tg);
    EXPECT_FALSE(op.fourcorners(bm, dir + k.file));
    EXPECT_NE(op.err().find(k.cause), std::string::npos) << op.err();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  {
    // Points a pixel apart in the middle of a large scan, one typed a
    // kilometre off: the mapping flung out to the scan's corners would ask
    // for trillions of pixels.
    Tbitmap large(2000, 2000);
    TBMoperations op;
    setCorners(op, {{1000, 1000}, {1001, 1000}, {1001, 1001}, {1000, 1001}},
               {{0, 1}, {1, 1}, {1000, -1000}, {0, 0}});
    EXPECT_FALSE(op.fourcorners(large, dir + "b.bmp"));
    EXPECT_NE(op.err().find("pixels; at most"), std::string::npos) << op.err();
  }
  TBMoperations op;
  EXPECT_FALSE(op.saveas(bm, 0, 0, 0, dir + "f.bmp"));
  EXPECT_FALSE(op.saveas(bm, 0, 0, INFINITY, dir + "f.bmp"));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_NE(bitmapTooLarge(40000, 40000, 3), "");
  EXPECT_EQ(bitmapTooLarge(400, 400, 3), "");
}

TEST(BmOperations, FloodPlacesOutlinesThroughPixelCentres) {
  TBMoperations op;
  TdibSection mono(12, 12, 1);
  TpolyXyValues rings;
  EXPECT_FALSE(op.flood(mono, 0, 100, 2, rings));
  EXPECT_TRUE(rings.empty());
  for (int32_t y = 4; y < 7; ++y)
    for (int32_t x = 3; x < 6; ++x) mono.scanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
  ASSERT_TRUE(op.flood(mono, 0, 100, 2, rings));
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_FALSE(rings[0].empty());
  EXPECT_DOUBLE_EQ(rings[0][0].x, 7); // pixel (3, 4)
  EXPECT_DOUBLE_EQ(rings[0][0].y, 91);
}
