// The quad-to-quad warper: a source reproduced in its own rectangle, half
// pixels blended with truncation, each pixel of a quadrilateral produced
// once, and the clip box and target bounds.
#include "raster/r_bmTriangle2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>

#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

TEST(BmTriangle2, reproducesTheSourceInItsRectangle) {
  TdibSection src, out;
  rasterfx::positionBitmap(src, 40, 30);
  out.create(40, 30, 24);
  out.fill(0xFFFFFF);
  TbmTriangle2 w;
  w.setBM(&src);
  w.Draw(out, 0, 0, 40, 0, 40, 30, 0, 30);
  int32_t bad = 0;
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++) bad += out.pixel(x, y) != src.pixel(x, y);
  EXPECT_EQ(bad, 0);
}

// Each triangle drawn alone takes its own part of the source: the two
// together reproduce the source, the lower-right alone leaves the upper-left
// untouched, and setBM exposes the source's bottom row and row length.
TEST(BmTriangle2, trianglesDrawnOneAtATime) {
  TdibSection src;
  rasterfx::positionBitmap(src, 40, 30);
  TbmTriangle2 w;
  w.setBM(&src);
  EXPECT_EQ(w.pt02, src.bits());
  EXPECT_EQ(w.rowL2, 120);
  TdibSection out;
  out.create(40, 30, 24);
  out.fill(0xFFFFFF);
  // P1 (0, 0), P2 (40, 0), P3 (40, 30), P4 (0, 30)
  w.drawTriangle(out, 40, 0, 40, 30, 0, 30, false);
  int32_t upperDrawn = 0, lowerWrong = 0;
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++) {
      const bool upper = x * 30 + y * 40 < 1200 - 40; // well above the diagonal
      const bool lower = x * 30 + y * 40 > 1200 + 40;
      if (upper) upperDrawn += out.pixel(x, y) != 0xFFFFFFu;
      if (lower) lowerWrong += out.pixel(x, y) != src.pixel(x, y);
    }
  EXPECT_EQ(upperDrawn, 0);
  EXPECT_EQ(lowerWrong, 0);
  w.drawTriangle(out, 0, 0, 40, 0, 0, 30, true);
  int32_t bad = 0;
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++) bad += out.pixel(x, y) != src.pixel(x, y);
  EXPECT_EQ(bad, 0);
  w.setBM(nullptr);
  EXPECT_EQ(w.pt02, nullptr);
  EXPECT_EQ(w.rowL2, 0);
}

// The raw-bitmap and canvas forms: a raw source reproduced in a raw target
// and on a canvas, the canvas form limited to its box, and a quadrilateral
// reaching beyond a raw target writing only inside it.
TEST(BmTriangle2, rawAndCanvasForms) {
  TdibSection pos;
  rasterfx::positionBitmap(pos, 40, 30);
  Tbm24 raw;
  raw.setsize(40, 30);
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++) raw.setPixel(x, y, int32_t(pos.pixel(x, y)));
  for (int form = 0; form < 2; form++) {
    SCOPED_TRACE(form == 0 ? "raw target" : "canvas in a box");
    TbmTriangle2 w;
    w.set24(&raw);
    Tbm24 out;
    out.setsize(40, 30);
    out.fillWhite();
    const TRect box{0, 0, 20, 30};
    if (form == 0)
      w.Draw(out, 0, 0, 40, 0, 40, 30, 0, 30);
    else
      w.Draw(*out.canvas(), box, 0, 0, 40, 0, 40, 30, 0, 30);
    int32_t bad = 0, outside = 0;
    for (int32_t y = 0; y < 30; y++)
      for (int32_t x = 0; x < 40; x++) {
        const TColorRef got = out.getBitmap()->pixel(x, y);
        if (form == 1 && x >= 20)
          outside += got != 0xFFFFFF;
        else
          bad += got != pos.pixel(x, y);
      }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(outside, 0);
  }
  TbmTriangle2 w;
  w.set24(&raw);
  Tbm24 small;
  small.setsize(10, 10);
  small.fillWhite();
  w.Draw(small, -30, -30, 300, -30, 300, 300, -30, 300);
  EXPECT_NE(small.getBitmap()->pixel(9, 9), 0xFFFFFFu);
}

TEST(BmTriangle2, halfPixelsTruncate) {
  TdibSection src, out;
  src.create(2, 1, 24);
  src.setPixel(0, 0, RGB(0, 0, 0));
  src.setPixel(1, 0, RGB(255, 255, 255));
  out.create(4, 2, 24);
  TbmTriangle2 w;
  w.setBM(&src);
  w.Draw(out, 0, 0, 4, 0, 4, 2, 0, 2);
  EXPECT_EQ(out.pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(out.pixel(1, 0), RGB(127, 127, 127));
  EXPECT_EQ(out.pixel(2, 0), RGB(255, 255, 255));
  EXPECT_EQ(out.pixel(3, 1), RGB(255, 255, 255)); // beyond the last column: repeated
  const Tbgr beyond = w.sample(5.5, -2);
  EXPECT_EQ(beyond.red, 255);
}

// Random convex quadrilaterals: no pixel is produced twice, and the pixels
// produced are those of the quadrilateral's own region within a few.
TEST(BmTriangle2, eachPixelOnce) {
  TdibSection src;
  rasterfx::positionBitmap(src, 16, 16);
  TbmTriangle2 w;
  w.setBM(&src);
  const TRect clip{0, 0, 200, 200};
  w.clipBox = &clip;
  std::mt19937 rng(125);
  std::uniform_real_distribution<double> j(-20, 20);
  for (int trial = 0; trial < 20; trial++) {
    SCOPED_TRACE(trial);
    const double xs[4] = {40 + j(rng), 160 + j(rng), 160 + j(rng), 40 + j(rng)};
    const double ys[4] = {40 + j(rng), 40 + j(rng), 160 + j(rng), 160 + j(rng)};
    std::map<std::pair<int32_t, int32_t>, int> seen;
    w.onPixel = [&](TbmTriangle2* s) { seen[{s->pendingX, s->pendingY}]++; };
    w.Draw(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
    int32_t twice = 0;
    for (const auto& [p, n] : seen) twice += n > 1;
    EXPECT_EQ(twice, 0);
    TPoint q[4];
    for (int i = 0; i < 4; i++) q[i] = {int32_t(std::lround(xs[i])), int32_t(std::lround(ys[i]))};
    int32_t quad = 0, missing = 0;
    for (const TRect& r : Trgn::fromPolygon(q, 4, ALTERNATE).rects())
      for (int32_t y = r.top; y < r.bottom; y++)
        for (int32_t x = r.left; x < r.right; x++) {
          quad++;
          missing += !seen.count({x, y});
        }
    EXPECT_LE(missing, 4);
    EXPECT_LE(std::abs(int32_t(seen.size()) - quad), 4);
  }
}

TEST(BmTriangle2, clipBoxAndTargetBounds) {
  TdibSection src;
  rasterfx::positionBitmap(src, 8, 8);
  TbmTriangle2 w;
  w.setBM(&src);
  int32_t calls = 0;
  w.onPixel = [&](TbmTriangle2*) { calls++; };
  w.Draw(0, 0, 20, 0, 20, 20, 0, 20); // no clip box: nothing
  EXPECT_EQ(calls, 0);
  const TRect away{100, 100, 120, 120};
  w.clipBox = &away;
  w.Draw(0, 0, 20, 0, 20, 20, 0, 20);
  EXPECT_EQ(calls, 0);
  const TRect part{0, 0, 5, 20};
  w.clipBox = &part;
  w.Draw(0, 0, 20, 0, 20, 20, 0, 20);
  EXPECT_EQ(calls, 100);

  // A clip box larger than the target stays inside the target.
  w.onPixel = nullptr;
  const TRect wide{-50, -50, 500, 500};
  w.clipBox = &wide;
  TdibSection out;
  out.create(10, 10, 24);
  out.fill(0xFFFFFF);
  w.Draw(out, -30, -30, 300, -30, 300, 300, -30, 300);
  EXPECT_NE(out.pixel(9, 9), 0xFFFFFFu);
  EXPECT_NE(out.pixel(0, 0), 0xFFFFFFu);
}

namespace {

// The sampler worked out the long way: std::trunc for the whole parts
// (held within +-1e9), edges extended, each mix truncated and clamped.
Tbgr bmTriangle2Reference(const TdibSection& src, double x, double y) {
  const auto px = [&](int64_t c, int64_t r) {
    c = std::clamp<int64_t>(c, 0, src.width() - 1), r = std::clamp<int64_t>(r, 0, src.height() - 1);
    const TColorRef v = src.pixel(int32_t(c), int32_t(r));
    return std::array<double, 3>{double(GetBValue(v)), double(GetGValue(v)), double(GetRValue(v))};
  };
  const auto mix = [](std::array<double, 3> a, const std::array<double, 3>& b, double f) {
    for (int i = 0; i < 3; i++) a[i] = std::clamp(std::trunc(a[i] + f * (b[i] - a[i])), 0.0, 255.0);
    return a;
  };
  const double tx = std::trunc(x), ty = std::trunc(y), dx = x - tx, dy = y - ty;
  const int64_t xi = int64_t(std::clamp(tx, -1e9, 1e9)), yi = int64_t(std::clamp(ty, -1e9, 1e9));
  std::array<double, 3> top = px(xi, yi);
  if (dx > 0) top = mix(top, px(xi + 1, yi), dx);
  if (dy > 0) {
    std::array<double, 3> low = px(xi, yi + 1);
    if (dx > 0) low = mix(low, px(xi + 1, yi + 1), dx);
    top = mix(top, low, dy);
  }
  return Tbgr{uint8_t(top[0]), uint8_t(top[1]), uint8_t(top[2])};
}

} // namespace

// The sampler at whole and half positions, negative fractions, the edges
// and far beyond them, against the long way.
TEST(BmTriangle2, sampleMatchesTheLongWay) {
  TdibSection src;
  src.create(5, 4, 24);
  std::mt19937 rng(9);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 5; x++) src.setPixel(x, y, RGB(rng() % 256, rng() % 256, rng() % 256));
  TbmTriangle2 w;
  w.setBM(&src);
  const double at[] = {0,    0.5, 1.25, 3.999, 4,    4.5,   -0.5,        -0.0,        -1.75,
                       -7.3, 2e8, 1e9,  -1e9,  1e12, -1e12, 999999999.5, -999999999.5};
  int32_t bad = 0;
  for (double x : at)
    for (double y : at) {
      const Tbgr got = w.sample(x, y), want = bmTriangle2Reference(src, x, y);
      const bool same = got.blue == want.blue && got.green == want.green && got.red == want.red;
      bad += !same;
      EXPECT_TRUE(same) << x << ", " << y;
    }
  EXPECT_EQ(bad, 0);
}

// Random quadrilaterals, some reaching beyond the target or the clip box,
// some narrower than a pixel: the 24-bit target, the raw target and the
// pixel callback give the same pixels.
TEST(BmTriangle2, everyTargetFormGivesTheSamePixels) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> j(-60, 60);
  for (int trial = 0; trial < 60; trial++) {
    SCOPED_TRACE(trial);
    TdibSection src;
    src.create(1 + int32_t(rng() % 30), 1 + int32_t(rng() % 30), 24);
    for (int32_t y = 0; y < src.height(); y++)
      for (int32_t x = 0; x < src.width(); x++)
        src.setPixel(x, y, RGB(rng() % 256, rng() % 256, rng() % 256));
    TbmTriangle2 w;
    w.setBM(&src);
    const TRect clip{int32_t(j(rng)), int32_t(j(rng)), 70 + int32_t(j(rng)), 70 + int32_t(j(rng))};
    w.clipBox = trial % 3 ? &clip : nullptr;
    double xs[4] = {10 + j(rng), 90 + j(rng), 90 + j(rng), 10 + j(rng)};
    const double ys[4] = {10 + j(rng), 10 + j(rng), 90 + j(rng), 90 + j(rng)};
    if (trial % 5 == 0)
      for (double& v : xs) v = v * 0.02 + 20.3;
    TdibSection dib;
    dib.create(80, 70, 24);
    dib.fill(0xFFFFFF);
    w.Draw(dib, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
    Tbm24 raw;
    raw.setsize(80, 70);
    raw.fillWhite();
    w.Draw(raw, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
    TdibSection each;
    each.create(80, 70, 24);
    each.fill(0xFFFFFF);
    const TRect bounds{0, 0, 80, 70};
    const TRect inBoth{std::max(0, clip.left), std::max(0, clip.top), std::min(80, clip.right),
                       std::min(70, clip.bottom)};
    w.clipBox = trial % 3 ? &inBoth : &bounds;
    w.onPixel = [&](TbmTriangle2* s) {
      each.setPixel(s->pendingX, s->pendingY,
                    RGB(s->pendingC.red, s->pendingC.green, s->pendingC.blue));
    };
    w.Draw(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]);
    int32_t rawDiffers = 0, eachDiffers = 0, drawn = 0;
    for (int32_t y = 0; y < 70; y++)
      for (int32_t x = 0; x < 80; x++) {
        rawDiffers += raw.getBitmap()->pixel(x, y) != dib.pixel(x, y);
        eachDiffers += each.pixel(x, y) != dib.pixel(x, y);
        drawn += dib.pixel(x, y) != 0xFFFFFFu;
      }
    EXPECT_EQ(rawDiffers, 0);
    EXPECT_EQ(eachDiffers, 0);
    if (trial % 3 == 0) {
      EXPECT_GT(drawn, 0);
    }
  }
}
