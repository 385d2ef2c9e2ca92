// Colour masks and smoothed drawing: pixel decisions, fading, unscaled,
// enlarged and masked draws, compositing.
#include "graphics/r_bmSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/r_log.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

} // namespace

TEST(BmSmooth, pixelDecisions) {
  TdibSection mono(4, 1, 1); // columns 0 and 1 inside
  mono.fill(clBlack);
  mono.setPixel(0, 0, clWhite);
  mono.setPixel(1, 0, clWhite);
  const struct {
    const char* id;
    maskRec m;
    bool withMask;
    int col;
    Rgb drawn, background, out;
  } cases[] = {
      {"opacity-50",
       [] {
         maskRec m;
         m.opacity = 50;
         return m;
       }(),
       false,
       0,
       {255, 255, 255},
       {0, 0, 0},
       {128, 128, 128}},
      {"white-kept-bg",
       [] {
         maskRec m;
         m.whiteIsTransparent = true;
         return m;
       }(),
       false,
       0,
       {250, 251, 255},
       {1, 2, 3},
       {1, 2, 3}},
      {"white-below-limit",
       [] {
         maskRec m;
         m.whiteIsTransparent = true;
         return m;
       }(),
       false,
       0,
       {249, 255, 255},
       {1, 2, 3},
       {249, 255, 255}},
      {"intensity-0",
       [] {
         maskRec m;
         m.intensity = 0;
         return m;
       }(),
       false,
       0,
       {10, 20, 30},
       {0, 0, 0},
       {255, 255, 255}},
      {"intensity-vector",
       [] {
         maskRec m;
         m.intensity = 0;
         m.isVector = true;
         return m;
       }(),
       false,
       0,
       {10, 20, 30},
       {0, 0, 0},
       {10, 20, 30}},
      {"tint-black",
       [] {
         maskRec m;
         m.monoColour = 255;
         return m;
       }(),
       false,
       0,
       {0, 0, 0},
       {0, 0, 0},
       {255, 0, 0}},
      {"tint-white",
       [] {
         maskRec m;
         m.monoColour = 255;
         return m;
       }(),
       false,
       0,
       {255, 255, 255},
       {0, 0, 0},
       {255, 255, 255}},
      {"tint-grey",
       [] {
         maskRec m;
         m.monoColour = 255;
         return m;
       }(),
       false,
       0,
       {128, 128, 128},
       {0, 0, 0},
       {255, 128, 128}},
      {"outer-opacity-0",
       [] {
         maskRec m;
         m.outerOpacity = 0;
         return m;
       }(),
       true,
       3,
       {9, 9, 9},
       {1, 2, 3},
       {1, 2, 3}},
      {"inside-drawn",
       [] {
         maskRec m;
         m.outerOpacity = 0;
         return m;
       }(),
       true,
       1,
       {9, 9, 9},
       {1, 2, 3},
       {9, 9, 9}},
      {"outer-tint",
       [] {
         maskRec m;
         m.outMonoColour = 255;
         return m;
       }(),
       true,
       2,
       {0, 0, 0},
       {1, 2, 3},
       {255, 0, 0}},
      {"grey",
       [] {
         maskRec m;
         m.grey = true;
         return m;
       }(),
       false,
       0,
       {30, 60, 91},
       {0, 0, 0},
       {60, 60, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmaskBase mk;
    mk.m = c.m;
    if (c.withMask) mk.setMono(&mono);
    mk.start();
    uint8_t r = uint8_t(c.drawn.r), g = uint8_t(c.drawn.g), b = uint8_t(c.drawn.b);
    mk.ProcessPixel(c.col, 0, uint8_t(c.background.r), uint8_t(c.background.g),
                    uint8_t(c.background.b), r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), c.out);
  }
  TmaskBase mk;
  EXPECT_FALSE(mk.maskUsed());
  mk.m.outerOpacity = 0; // outer settings alone need a mask
  EXPECT_FALSE(mk.maskUsed());
  mk.setMono(&mono);
  EXPECT_TRUE(mk.maskUsed());
  EXPECT_FALSE(mk.isWhite(99, 0)); // outside the mask bitmap
}

TEST(BmSmooth, fadeRect) {
  TdibSection bm(20, 20, 24);
  bm.fill(clBlack);
  TbmSmooth::FadeRect(bm, TRect{0, 0, 9, 9}, clWhite, 60);
  int changed = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) changed += bm.pixel(x, y) != clBlack;
  EXPECT_EQ(changed, 100);
  EXPECT_EQ(bm.pixel(9, 9), RGB(153, 153, 153));
  TbmSmooth::FadeRect(bm, TRect{15, 15, 40, 40}, clWhite, 100); // clipped to the bitmap
  EXPECT_EQ(bm.pixel(19, 19), clWhite);
}

TEST(BmSmooth, draws) {
  TbmSmooth s;
  Tbitmap src(2, 2);
  src.Dib().setPixel(0, 0, RGB(0, 0, 0));
  src.Dib().setPixel(1, 0, RGB(200, 100, 0));
  src.Dib().setPixel(0, 1, RGB(0, 0, 0));
  src.Dib().setPixel(1, 1, RGB(200, 100, 0));
  // Unscaled, no mask: a plain copy; opacity 50 over black: white becomes 128.
  Tbitmap target(10, 10);
  target.Dib().fill(clBlack);
  s.Draw(target, TRect{3, 3, 5, 5}, src, 2, 2);
  EXPECT_EQ(target.Dib().pixel(4, 3), RGB(200, 100, 0));
  Tbitmap white(2, 2);
  white.Dib().fill(clWhite);
  s.mask().m.opacity = 50;
  s.Draw(target, TRect{0, 0, 2, 2}, white, 2, 2);
  EXPECT_EQ(target.Dib().pixel(1, 1), RGB(128, 128, 128));
  s.mask().clear();

  // Enlarging 2x with its own resampling: column 1 samples half way between
  // the source columns; the last column is the edge colour, not mixed with
  // anything outside. forceNotSmooth takes the platform's colour-on-colour
  // stretch, which copies whole pixels.
  Tbitmap big(4, 4);
  s.Draw(big, TRect{0, 0, 4, 4}, src, 2, 2);
  EXPECT_EQ(big.Dib().pixel(1, 0), RGB(100, 50, 0));
  EXPECT_EQ(big.Dib().pixel(3, 0), RGB(200, 100, 0));
  s.forceNotSmooth = true;
  s.Draw(big, TRect{0, 0, 4, 4}, src, 2, 2);
  const TColorRef c = big.Dib().pixel(1, 0);
  EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(200, 100, 0));
  s.forceNotSmooth = false;

  // Raw rows into a raw bitmap, unscaled, and through a mask bitmap.
  const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  Tbm24 raw;
  raw.setsize(5, 5);
  raw.fillWhite();
  s.Draw(raw, TRect{1, 1, 3, 3}, &rows[0][0], 6, 2, 2);
  EXPECT_EQ(raw.rowPt(2)[3 * 2], 10);
  TdibSection mono(2, 2, 1);
  mono.fill(clBlack);
  mono.setPixel(0, 0, clWhite);
  s.mask().setMono(&mono);
  s.mask().m.outerOpacity = 0;
  raw.fillWhite();
  s.Draw(raw, TRect{0, 0, 2, 2}, &rows[0][0], 6, 2, 2);
  EXPECT_EQ(raw.rowPt(0)[0], 1);   // inside: drawn
  EXPECT_EQ(raw.rowPt(1)[3], 255); // outside: the background kept

  // Compositing through the mask: bm's own coordinates are mask coordinates.
  Tbitmap base(6, 6), layer(2, 2);
  base.Dib().fill(clWhite);
  layer.Dib().fill(clBlack);
  s.Draw(base, layer, 3, 3);
  EXPECT_EQ(base.Dib().pixel(3, 3), clBlack);
  EXPECT_EQ(base.Dib().pixel(4, 4), clWhite);
  s.Draw(base, layer, 5, 5); // partly outside: cut off
  EXPECT_EQ(base.Dib().pixel(5, 5), clBlack);
}

// Every draw leaves its trail in the program log; a zero source width says so.
TEST(BmSmooth, logLines) {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("smooth-log"));
  ASSERT_NE(r_log::log->lines(), nullptr);
  const size_t mark = r_log::log->lines()->size();
  TbmSmooth s;
  Tbitmap src(2, 2), target(4, 4);
  s.Draw(target, TRect{0, 0, 2, 2}, src, 2, 2);
  s.Draw(target, TRect{0, 0, 2, 2}, src, 0, 2);
  std::string text;
  const auto& lines = *r_log::log->lines();
  for (size_t i = mark; i < lines.size(); ++i) text += lines[i] + "\n";
  size_t at = 0;
  for (const char* want : {"doDraw\n", "doDraw aa\n", "doDraw a\n", "doDraw b\n", "doDraw\n",
                           "source width is zero\n"}) {
    at = text.find(want, at);
    ASSERT_NE(at, std::string::npos) << want << " in\n" << text;
    at += std::string(want).size();
  }
}

// Shrinking averages the source area under each target pixel: checked
// against a plain sum of overlaps on random pixels, for whole and fractional
// factors, from raw rows and from a bitmap. Whole power-of-two factors give
// the mean rounded half up exactly.
TEST(BmSmooth, shrinkAveragesTheAreaUnderEachPixel) {
  TbmSmooth sm;
  const struct {
    int32_t sw, sh, w, h;
    bool exact;
  } cases[] = {{40, 20, 20, 10, true},  {37, 23, 10, 7, false}, {64, 9, 5, 9, false},
               {13, 13, 1, 1, false},   {64, 64, 4, 4, true},   {32, 16, 8, 8, true},
               {24, 12, 12, 12, false}, {18, 40, 9, 10, true},  {48, 48, 16, 16, false}};
  uint32_t seed = 99;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    std::vector<uint8_t> src(size_t(c.sw) * c.sh * 3);
    for (uint8_t& v : src) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    Tbitmap srcBm(c.sw, c.sh);
    for (int32_t y = 0; y < c.sh; ++y)
      std::memcpy(srcBm.ScanLine(y), src.data() + size_t(y) * c.sw * 3, size_t(c.sw) * 3);
    for (bool fromBitmap : {false, true}) {
      Tbitmap out(c.w + 2, c.h + 2);
      out.Dib().fill(clWhite);
      const TRect target{1, 1, 1 + c.w, 1 + c.h};
      if (fromBitmap)
        sm.Draw(out.Canvas(), target, srcBm, c.sw, c.sh);
      else
        sm.Draw(out, target, src.data(), c.sw * 3, c.sw, c.sh);
      const double sx = double(c.sw) / c.w, sy = double(c.sh) / c.h;
      int32_t bad = 0;
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            double sum = 0;
            for (int32_t j = 0; j < c.sh; ++j)
              for (int32_t i = 0; i < c.sw; ++i) {
                const double ox =
                    std::max(0.0, std::min(i + 1.0, (x + 1) * sx) - std::max(double(i), x * sx));
                const double oy =
                    std::max(0.0, std::min(j + 1.0, (y + 1) * sy) - std::max(double(j), y * sy));
                sum += ox * oy * src[(size_t(j) * c.sw + i) * 3 + ch];
              }
            const uint8_t got = out.Dib().scanLine(1 + y)[(1 + x) * 3 + ch];
            const double mean = sum / (sx * sy);
            if (c.exact ? got != int(std::floor(mean + 0.5)) : std::abs(got - mean) > 0.51) ++bad;
          }
      EXPECT_EQ(bad, 0) << (fromBitmap ? "bitmap" : "raw");
      EXPECT_EQ(out.Dib().pixel(0, 0), clWhite);
      EXPECT_EQ(out.Dib().pixel(c.w + 1, c.h + 1), clWhite);
    }
  }
}

// A row source handing DrawSampled the rows in bands draws exactly what one
// pass over the whole buffer draws: shrinking, enlarging, a band of one row,
// bands shorter than the filter, a target partly off the bitmap, and rows
// running up the source (taken in one piece). The source is asked for its
// rows in order, each once, at most a band at a time; a source failing part
// way stops the draw with false.
TEST(BmSmooth, sampledDrawsFromBandsEqualOnePass) {
  const int32_t sw = 53, sh = 71;
  std::vector<uint8_t> src(size_t(sw) * sh * 3);
  uint32_t seed = 7;
  for (uint8_t& v : src) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  const struct {
    const char* id;
    TRect target;
    double u0, du, v0, dv;
    int32_t band;
  } cases[] = {
      {"shrink 2.5", {0, 0, 20, 26}, 0.3, 2.5, 1.7, 2.5, 16},
      {"shrink 7, band 3", {2, 1, 9, 11}, 0, 7, 0.5, 7, 3},
      {"enlarge, band 1", {0, 0, 30, 30}, 10.2, 0.37, 20.6, 0.41, 1},
      {"unscaled, band 5", {0, 0, 30, 30}, 4, 1, 9, 1, 5},
      {"off the bitmap", {-5, -7, 28, 33}, 0, 1.6, 0, 2.1, 4},
      {"rows upwards", {0, 0, 20, 20}, 0, 2, 60, -2.5, 4},
  };
  TbmSmooth sm;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection whole(32, 32, 24), banded(32, 32, 24);
    whole.fill(RGB(9, 9, 9));
    banded.fill(RGB(9, 9, 9));
    ASSERT_TRUE(
        sm.DrawSampled(whole, c.target, src.data(), sw * 3, sw, sh, c.u0, c.du, c.v0, c.dv));
    int32_t next = -1, asked = 0;
    bool inOrder = true;
    const TbmSmooth::TsampledRows rows = [&](int32_t first, int32_t maxCount, int32_t& count,
                                             int32_t& rowL) -> const uint8_t* {
      inOrder = inOrder && (next < 0 || first == next) && first >= 0 && first + maxCount <= sh;
      if (c.dv > 0) inOrder = inOrder && maxCount <= c.band;
      count = std::min(maxCount, 2); // a source may hand over fewer rows than asked
      next = first + count;
      asked += count;
      rowL = sw * 3;
      return src.data() + size_t(first) * sw * 3;
    };
    ASSERT_TRUE(sm.DrawSampled(banded, c.target, rows, c.band, sw, sh, c.u0, c.du, c.v0, c.dv));
    EXPECT_TRUE(inOrder);
    EXPECT_LE(asked, sh);
    EXPECT_EQ(std::memcmp(whole.bits(), banded.bits(), size_t(whole.sizeBytes())), 0);
  }
  int32_t calls = 0;
  const TbmSmooth::TsampledRows failing = [&](int32_t first, int32_t maxCount, int32_t& count,
                                              int32_t& rowL) -> const uint8_t* {
    if (++calls > 2) return nullptr;
    count = maxCount;
    rowL = sw * 3;
    return src.data() + size_t(first) * sw * 3;
  };
  TdibSection out(32, 32, 24);
  EXPECT_FALSE(sm.DrawSampled(out, TRect{0, 0, 20, 26}, failing, 8, sw, sh, 0, 2.5, 0, 2.5));
  EXPECT_EQ(calls, 3);
}
