// The quad-to-quad warper: a source reproduced in its own rectangle, half
// pixels blended with truncation, each pixel of a quadrilateral produced
// once, and the clip box and target bounds.
#include "raster/r_bmTriangle2.h"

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
