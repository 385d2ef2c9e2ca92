// The pixel toolbox: pixel-exact tables of blends, sampling, whole-bitmap
// fades, mono conversion, line walks and tint lines.
#include "raster/r_bitOps.h"

#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

TdibSection bopBitmap(int32_t w, int32_t h, TColorRef fill, int32_t bits = 24) {
  TdibSection d;
  d.create(w, h, bits);
  if (bits == 24) d.fill(fill);
  return d;
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb bopAt(const TdibSection& d, int32_t x, int32_t y) {
  const uint8_t* p = d.scanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

} // namespace

TEST(BitOps, fadePixelRounding) {
  const struct {
    const char* id;
    uint8_t from, to;
    double percent;
    uint8_t want;
  } cases[] = {
      {"fade-1 black to white at 50", 0, 255, 50, 128}, // 127.5 to even
      {"fade-2 1 to 0 at 50", 1, 0, 50, 0},             // 0.5 to even
      {"fade-3 3 to 0 at 50", 3, 0, 50, 2},             // 1.5 to even
      {"fade-4 0 percent", 77, 200, 0, 77},
      {"fade-5 100 percent", 77, 200, 100, 200},
  };
  TBitOps ops;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection d = bopBitmap(3, 2, RGB(c.from, c.from, c.from));
    ops.fadePixel(d, 1, 1, c.to, c.to, c.to, c.percent);
    EXPECT_EQ(bopAt(d, 1, 1), (Rgb{c.want, c.want, c.want}));
    // The row-pointer form reaches the same pixel.
    TdibSection e = bopBitmap(3, 2, RGB(c.from, c.from, c.from));
    ops.fadePixel(e, e.bits(), e.rowBytes(), 1, 1, c.to, c.to, c.to, c.percent);
    EXPECT_EQ(bopAt(e, 1, 1), bopAt(d, 1, 1));
    EXPECT_EQ(bopAt(e, 0, 0), (Rgb{c.from, c.from, c.from}));
  }
}

// The hook refuses with pendingU <= 0, may replace the base colour, and any
// other pendingU still blends at the percentage passed.
TEST(BitOps, fadePixelHook) {
  TBitOps ops;
  TdibSection d = bopBitmap(2, 2, RGB(0, 0, 0));
  ops.onCheckPixel = [](TBitOps* o) { o->pendingU = 0; };
  ops.fadePixel(d, 0, 0, 255, 255, 255, 50);
  EXPECT_EQ(bopAt(d, 0, 0), (Rgb{0, 0, 0}));
  ops.onCheckPixel = [](TBitOps* o) { o->pendingU = 0.1; };
  ops.fadePixel(d, 0, 0, 100, 100, 100, 80);
  EXPECT_EQ(bopAt(d, 0, 0), (Rgb{80, 80, 80}));
  ops.onCheckPixel = [](TBitOps* o) { o->pendingR = 200; };
  ops.fadePixel(d, 1, 0, 0, 0, 0, 50);
  EXPECT_EQ(bopAt(d, 1, 0), (Rgb{100, 0, 0}));
}

TEST(BitOps, singlePixelsAndSampling) {
  TBitOps ops;
  TdibSection d = bopBitmap(4, 3, RGB(10, 20, 30));
  ops.setPixel(d, 3, 2, 200, 100, 50);
  ops.setPixel(d, d.bits(), d.rowBytes(), 0, 0, RGB(1, 2, 3));
  ops.setPixel(d, 4, 0, 9, 9, 9); // outside: ignored
  uint8_t r, g, b;
  EXPECT_TRUE(ops.getPixel(d, d.bits(), d.rowBytes(), 3, 2, r, g, b));
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{200, 100, 50}));
  EXPECT_TRUE(ops.getPixel(d, 0, 0, r, g, b));
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{1, 2, 3}));
  EXPECT_FALSE(ops.getPixel(d, -1, 0, r, g, b));
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{0, 0, 0}));

  const struct {
    const char* id;
    double x, y;
    Rgb want;
  } samples[] = {
      {"sample-1 integer position", 3, 2, {200, 100, 50}},
      {"sample-2 half past the last column", 3.5, 2, {200, 100, 50}},
      {"sample-3 far outside", -5, -5, {255, 255, 255}},
      {"sample-4 between two pixels", 2.5, 2, {105, 60, 40}},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.id);
    ops.getPixelD(d, nullptr, 0, s.x, s.y, r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), s.want);
  }

  TdibSection c = bopBitmap(5, 2, 0, 8);
  TBitOps::fill8bit(c, 254);
  EXPECT_EQ(TBitOps::incrementPixel(c, 1, 1, 255), 255);
  EXPECT_EQ(TBitOps::incrementPixel(c, 1, 1, 255), 255);
  EXPECT_EQ(TBitOps::incrementPixel(c, 9, 1, 255), 0);
  EXPECT_EQ(TBitOps::decrementPixel(c, 0, 0, 253), 253);
  EXPECT_EQ(TBitOps::decrementPixel(c, 0, 0, 253), 253);
  EXPECT_EQ(TBitOps::getPixel8(c, c.bits(), c.rowBytes(), 1, 1), 255);
  EXPECT_EQ(c.scanLine(0)[5], 0); // row padding untouched

  TdibSection m = bopBitmap(10, 2, 0, 1);
  TBitOps::setMono(m, m.bits(), m.rowBytes(), 9, 1, true);
  EXPECT_EQ(m.scanLine(1)[1], 0x40);
  EXPECT_TRUE(TBitOps::getMono(m, 9, 1));
  TBitOps::setMono(m, 9, 1, false);
  EXPECT_FALSE(TBitOps::getMono(m, m.bits(), m.rowBytes(), 9, 1));
}

TEST(BitOps, wholeBitmapFades) {
  TBitOps ops;
  TdibSection counts = bopBitmap(4, 1, 0, 8);
  const uint8_t cv[4] = {0, 5, 10, 20};
  for (int x = 0; x < 4; x++) counts.scanLine(0)[x] = cv[x];
  {
    SCOPED_TRACE("counts-1 fraction grows with the count, limited at max");
    TdibSection d = bopBitmap(4, 1, RGB(0, 0, 0));
    ops.fadePixels(d, counts, RGB(200, 0, 0), 10, 50);
    EXPECT_EQ(bopAt(d, 0, 0).r, 0);
    EXPECT_EQ(bopAt(d, 1, 0).r, 50);
    EXPECT_EQ(bopAt(d, 2, 0).r, 100);
    EXPECT_EQ(bopAt(d, 3, 0).r, 100);
  }
  {
    SCOPED_TRACE("counts-2 two-sided around 10");
    TdibSection d = bopBitmap(4, 1, RGB(0, 0, 0));
    ops.fadePixels(d, counts, 10, 0, RGB(0, 0, 200), 100, 20, RGB(200, 0, 0), 100);
    EXPECT_EQ(bopAt(d, 0, 0), (Rgb{0, 0, 200}));
    EXPECT_EQ(bopAt(d, 1, 0), (Rgb{0, 0, 100}));
    EXPECT_EQ(bopAt(d, 2, 0), (Rgb{0, 0, 0})); // the neutral value
    EXPECT_EQ(bopAt(d, 3, 0), (Rgb{200, 0, 0}));
  }
  {
    SCOPED_TRACE("counts-3 sizes differ: nothing");
    TdibSection d = bopBitmap(3, 1, RGB(0, 0, 0));
    ops.fadePixels(d, counts, RGB(200, 0, 0), 10, 50);
    EXPECT_EQ(bopAt(d, 2, 0).r, 0);
  }
  {
    SCOPED_TRACE("wash-1 100 keeps, 0 whitens, grey averages");
    TdibSection d = bopBitmap(2, 1, RGB(10, 20, 60));
    ops.adjustColours(d, false, 100);
    EXPECT_EQ(bopAt(d, 0, 0), (Rgb{10, 20, 60}));
    ops.colourToGrey(d);
    EXPECT_EQ(bopAt(d, 0, 0), (Rgb{30, 30, 30}));
    ops.adjustColours(d, false, 0);
    EXPECT_EQ(bopAt(d, 1, 0), (Rgb{255, 255, 255}));
  }
  {
    SCOPED_TRACE("blend-1 inclusive box; right edge at the width accepted");
    TdibSection base = bopBitmap(4, 2, RGB(0, 0, 0)), top = bopBitmap(4, 2, RGB(255, 255, 255));
    ops.blend(base, top, TRect{2, 0, 4, 1}, 50);
    EXPECT_EQ(bopAt(base, 1, 0).r, 0);
    EXPECT_EQ(bopAt(base, 2, 1).r, 128);
    EXPECT_EQ(bopAt(base, 3, 0).r, 128);
    ops.blend(base, top, TRect{0, 0, 5, 1}, 100); // beyond the width: nothing
    EXPECT_EQ(bopAt(base, 0, 0).r, 0);
  }
}

// A 10-pixel row becomes two mask bytes, the second with at most its two
// high bits set; merge copies all but the transparent colour.
TEST(BitOps, monoAndMerge) {
  TBitOps ops;
  TdibSection d = bopBitmap(10, 2, RGB(0, 0, 0));
  for (int x = 0; x < 10; x += 3) d.setPixel(x, 1, RGB(255, 255, 255));
  TdibSection m;
  ops.colourToMono(d, m); // no handler: nothing
  EXPECT_FALSE(m.ok());
  ops.onSetPixel = [](TBitOps* o) { o->pendingWhite = o->pendingR > 128; };
  ops.colourToMono(d, m);
  ASSERT_EQ(m.width(), 10);
  EXPECT_EQ(m.scanLine(1)[0], 0x92); // columns 0, 3, 6
  EXPECT_EQ(m.scanLine(1)[1], 0x40); // column 9
  EXPECT_EQ(m.scanLine(0)[1], 0x00);

  TdibSection top = bopBitmap(10, 2, RGB(255, 0, 255));
  top.setPixel(4, 0, RGB(1, 2, 3));
  TdibSection base = bopBitmap(10, 2, RGB(7, 7, 7));
  ops.merge(base, top, RGB(255, 0, 255));
  EXPECT_EQ(bopAt(base, 4, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(bopAt(base, 5, 0), (Rgb{7, 7, 7}));
}

TEST(BitOps, lineWalks) {
  const struct {
    const char* id;
    int32_t x1, y1, x2, y2;
    std::vector<TPoint> want;
  } cases[] = {
      {"walk-1 gentle slope rounds", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"walk-2 tie rounds to even", 0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
      {"walk-3 diagonal walks columns", 0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {"walk-4 steep, backwards", 1, 3, 0, 0, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      {"walk-5 a point", 5, 5, 5, 5, {{5, 5}}},
  };
  TBitOps ops;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection d = bopBitmap(8, 8, RGB(0, 0, 0));
    ops.DrawLine(d, d.bits(), d.rowBytes(), c.x1, c.y1, c.x2, c.y2, RGB(255, 0, 0), 100);
    std::vector<TPoint> got;
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 8; x++)
        if (bopAt(d, x, y).r) got.push_back({x, y});
    std::vector<TPoint> want = c.want;
    std::sort(want.begin(), want.end(),
              [](TPoint a, TPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].x, want[i].x);
      EXPECT_EQ(got[i].y, want[i].y);
    }
  }
}

// Opacity 100 ignores the hook; below it the hook refuses. The polyline form
// hands u along the vertices; a line off the bitmap draws only what is inside.
TEST(BitOps, lineHooksAndTints) {
  TBitOps ops;
  TdibSection d = bopBitmap(6, 6, RGB(0, 0, 0));
  ops.onCheckPixel = [](TBitOps* o) { o->pendingU = 0; };
  ops.DrawLine(d, nullptr, 0, 0, 0, 5, 0, RGB(255, 0, 0), 100);
  ops.DrawLine(d, nullptr, 0, 0, 1, 5, 1, RGB(255, 0, 0), 99);
  EXPECT_EQ(bopAt(d, 3, 0).r, 255);
  EXPECT_EQ(bopAt(d, 3, 1).r, 0);
  ops.DrawLine(d, nullptr, 0, -3, 5, 8, 5, RGB(0, 255, 0), 100);
  EXPECT_EQ(bopAt(d, 0, 5).g, 255);
  EXPECT_EQ(bopAt(d, 5, 5).g, 255);

  std::vector<std::pair<TPoint, double>> seen;
  ops.onCheckPixel = [&](TBitOps* o) {
    seen.push_back({{o->pendingx, o->pendingy}, o->pendingU});
    o->pendingOK = o->pendingy != 2; // refuses row 2
  };
  TdibSection p = bopBitmap(6, 6, RGB(0, 0, 0));
  ops.DrawLine(p, std::vector<TPoint>{{0, 0}, {4, 0}, {4, 4}}, RGB(0, 0, 255));
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[4].first.x, 4);
  EXPECT_EQ(seen[4].second, 0.5);
  EXPECT_EQ(seen[8].first.y, 4);
  EXPECT_EQ(seen[8].second, 1);
  EXPECT_EQ(bopAt(p, 4, 1).b, 255);
  EXPECT_EQ(bopAt(p, 4, 2).b, 0);
  seen.clear();
  ops.DrawLine(p, std::vector<TPoint>{}, RGB(0, 0, 255));
  EXPECT_TRUE(seen.empty());

  ops.onCheckPixel = nullptr;
  TdibSection t = bopBitmap(6, 1, RGB(0, 0, 0));
  ops.tintLine(t, {{0, 0}, {5, 0}}, 200, 100, 50, 0, 100);
  EXPECT_EQ(bopAt(t, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(bopAt(t, 5, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(bopAt(t, 2, 0), (Rgb{80, 40, 20}));
  // A share of the pixels: about three in ten of a long line.
  TdibSection s = bopBitmap(1000, 1, RGB(0, 0, 0));
  ops.tintLine(s, {{0, 0}, {999, 0}}, 255, 255, 255, 100, 100, 0.3);
  int32_t tinted = 0;
  for (int32_t x = 0; x < 1000; x++) tinted += bopAt(s, x, 0).r == 255;
  EXPECT_GT(tinted, 200);
  EXPECT_LT(tinted, 400);
}
