// The triangle warper: opacity, draft, scaling from each kind of source,
// turning about a pivot, the exact cover of a quadrilateral by its two
// triangles, and triangles that draw nothing.
#include "utilities/bitmap/r_bmTriangle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/common/kvtest.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

void fillBm(Tbitmap& bm, uint8_t v) {
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width() * 3; ++x) bm.ScanLine(y)[x] = v;
}

uint8_t blueAt(Tbitmap& bm, int32_t x, int32_t y) {
  return bm.ScanLine(y)[3 * x];
}

void setPx(Tbitmap& bm, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
  uint8_t* p = bm.ScanLine(y) + 3 * x;
  p[0] = b, p[1] = g, p[2] = r;
}

} // namespace

TEST(BmTriangle, OpacityAndDraft) {
  struct Case {
    const char* id;
    int32_t opacity;
    bool draft;
    uint8_t drawn, skipped; // expected value where drawn / where draft skips
  } cases[] = {
      {"opacity-100", 100, false, 0, 0},
      {"opacity-0", 0, false, 255, 255},
      {"opacity-50", 50, false, 128, 128},
      {"draft", 100, true, 0, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Tbitmap src(4, 4), dst(4, 4);
    fillBm(src, 0);
    fillBm(dst, 255);
    TbmTriangle t;
    t.setBm(&src);
    t.opacity = k.opacity;
    t.draft = k.draft;
    t.Draw(dst, 0, 0, 4, 0, 4, 4, 0, 4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(blueAt(dst, x, y), (x + y) % 2 ? k.skipped : k.drawn) << x << "," << y;
  }
}

TEST(BmTriangle, DoubleSizeBlockyFromBitmapBilinearFromFileAndRaw) {
  Tbitmap src(2, 2);
  setPx(src, 0, 0, 0, 0, 0);
  setPx(src, 1, 0, 200, 200, 200);
  setPx(src, 0, 1, 100, 100, 100);
  setPx(src, 1, 1, 40, 40, 40);
  const std::string file = kvtest::freshDir("bmtri") + "src.bmp";
  ASSERT_TRUE(BMsave(src, file));
  Twic wic(file);
  Tbm24 raw;
  raw.setsize(2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      const uint8_t* p = src.ScanLine(y) + 3 * x;
      raw.setPixel(x, y, p[2], p[1], p[0]);
    }
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind == 0 ? "bitmap" : kind == 1 ? "file" : "raw");
    TbmTriangle t;
    if (kind == 0) t.setBm(&src);
    if (kind == 1) t.setWic(&wic);
    if (kind == 2) t.setBm24(&raw);
    Tbitmap dst(4, 4);
    fillBm(dst, 255);
    t.Draw(dst, 0, 0, 4, 0, 4, 4, 0, 4);
    // Corner pixels take their source pixel whole in every mode.
    EXPECT_EQ(blueAt(dst, 0, 0), 0);
    EXPECT_EQ(blueAt(dst, 3, 0), 200);
    EXPECT_EQ(blueAt(dst, 0, 3), 100);
    EXPECT_EQ(blueAt(dst, 3, 3), 40);
    if (kind == 0) { // 2 x 2 blocks
      EXPECT_EQ(blueAt(dst, 1, 0), 0);
      EXPECT_EQ(blueAt(dst, 1, 1), 0);
      EXPECT_EQ(blueAt(dst, 2, 0), 200);
      EXPECT_EQ(blueAt(dst, 2, 2), 40);
    } else { // (1, 0) samples 3/4 of pixel 0 and 1/4 of pixel 1
      EXPECT_EQ(blueAt(dst, 1, 0), 50);
      EXPECT_EQ(blueAt(dst, 2, 0), 150);
      EXPECT_EQ(blueAt(dst, 0, 1), 25);
    }
  }
}

TEST(BmTriangle, DrawRotatedQuarterTurnAboutTheCentre) {
  Tbitmap src(4, 2), dst(8, 8);
  fillBm(src, 90);
  setPx(src, 0, 0, 0, 0, 255); // red top-left pixel
  fillBm(dst, 255);
  TbmTriangle t;
  t.setBm(&src);
  ASSERT_TRUE(t.DrawRotated(dst, 4, 4, 2, 1, 4, 90));
  // A quarter turn clockwise: the 4 x 2 picture stands 2 wide and 4 high
  // about (4, 4), its top-left pixel now at the top right.
  EXPECT_EQ(t.x1, 5);
  EXPECT_EQ(t.y1, 2);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 5 && y >= 2 && y < 6;
      const uint8_t* p = dst.ScanLine(y) + 3 * x;
      if (x == 4 && y == 2) {
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[0], 0);
      } else {
        EXPECT_EQ(p[0], inside ? 90 : 255) << x << "," << y;
      }
    }
}

TEST(BmTriangle, TwoTrianglesOfAQuadrilateralDrawEachPixelOnce) {
  // At 50 % black over white a pixel drawn once is 128, twice 64.
  std::mt19937 rnd(7);
  std::uniform_int_distribution<int32_t> d(-10, 70);
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    Tbitmap src(3, 3), dst(60, 60);
    fillBm(src, 0);
    fillBm(dst, 255);
    TbmTriangle t;
    t.setBm(&src);
    t.opacity = 50;
    const int32_t q[8] = {d(rnd), d(rnd), d(rnd), d(rnd), d(rnd), d(rnd), d(rnd), d(rnd)};
    // A convex quadrilateral: every turn the same way (a crossed or dented
    // one overlaps itself along its diagonal).
    int sign = 0;
    bool convex = true;
    for (int i = 0; i < 4 && convex; ++i) {
      const int a = i * 2, b = (i + 1) % 4 * 2, c = (i + 2) % 4 * 2;
      const int64_t cr = int64_t(q[b] - q[a]) * (q[c + 1] - q[b + 1]) -
                         int64_t(q[b + 1] - q[a + 1]) * (q[c] - q[b]);
      const int s = cr > 0 ? 1 : cr < 0 ? -1 : 0;
      if (s == 0 || (sign && s != sign)) convex = false;
      sign = s;
    }
    if (!convex) continue;
    t.Draw(dst, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const uint8_t v = blueAt(dst, x, y);
        ASSERT_TRUE(v == 255 || v == 128) << x << "," << y << " " << int(v);
      }
  }
  // A fan of triangles about one point tiles its square exactly.
  std::vector<int32_t> count(100, 0);
  const int64_t fx[5] = {0, 10, 10, 0, 0}, fy[5] = {0, 0, 10, 10, 0};
  for (int i = 0; i < 4; ++i)
    triangleSpans({4, fx[i], fx[i + 1]}, {7, fy[i], fy[i + 1]}, TRect{0, 0, 10, 10},
                  [&](int32_t y, int32_t x0, int32_t x1) {
                    for (int32_t x = x0; x < x1; ++x) count[size_t(y * 10 + x)]++;
                  });
  for (int32_t c : count) EXPECT_EQ(c, 1);
}

TEST(BmTriangle, DegenerateAndOutsideTrianglesDrawNothing) {
  struct Case {
    const char* id;
    int32_t x1, y1, x2, y2, x3, y3;
    int32_t expectDrawn; // pixels drawn; -1: some, all inside the target
  } cases[] = {
      {"collinear", 0, 0, 5, 5, 9, 9, 0},
      {"one point", 3, 3, 3, 3, 3, 3, 0},
      {"outside right", 20, 0, 30, 0, 30, 10, 0},
      {"outside above", 0, -20, 10, -20, 10, -5, 0},
      {"far away", -2000000000, 0, 2000000000, 1, 0, 2000000000, -1},
      {"partly outside", -5, -5, 15, 0, 0, 15, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Tbitmap src(2, 2), dst(10, 10);
    fillBm(src, 0);
    fillBm(dst, 255);
    TbmTriangle t;
    t.setBm(&src);
    t.DrawTriangle(dst, k.x1, k.y1, k.x2, k.y2, k.x3, k.y3);
    int32_t drawn = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) drawn += blueAt(dst, x, y) == 0;
    if (k.expectDrawn >= 0)
      EXPECT_EQ(drawn, k.expectDrawn);
    else
      EXPECT_GT(drawn, 0);
  }
}
