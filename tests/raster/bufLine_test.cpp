// Halos and highlights: rings, bands, polygon rings with and without their
// hatch, opacities 0 and 100, and the boxes of labels.
#include "raster/r_bufLine.h"

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

TdibSection blBitmap(TColorRef c) {
  TdibSection d;
  d.create(60, 60, 24);
  d.fill(c);
  return d;
}

} // namespace

TEST(BufLine, pointHalos) {
  TbufLine b;
  TdibSection full = blBitmap(0);
  b.halo(full, 30, 30, 10, 0, RGB(0, 255, 255), 100);
  EXPECT_EQ(full.pixel(30, 30), RGB(0, 255, 255)); // a full disc
  EXPECT_EQ(full.pixel(30 + 13, 30), 0u);
  TdibSection ring = blBitmap(0);
  b.halo(ring, 30, 30, 10, 5, RGB(0, 255, 255), 40);
  EXPECT_EQ(ring.pixel(30, 30), 0u); // inside the inner radius
  EXPECT_EQ(ring.pixel(30 + 7, 30), RGB(0, 102, 102));
  TdibSection none = blBitmap(0);
  b.halo(none, 30, 30, 10, 0, RGB(0, 255, 255), 0);
  b.halo(none, -100, -100, 10, 0, RGB(0, 255, 255), 100);
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(none.pixel(x, y), 0u) << x << "," << y;
}

TEST(BufLine, linesAndPolygons) {
  TbufLine b;
  TdibSection line = blBitmap(0);
  b.halo(line, {{5, 30}, {55, 30}}, 10, 4, RGB(255, 0, 0), 100);
  EXPECT_EQ(line.pixel(30, 30), 0u);             // the gap along the centre
  EXPECT_EQ(line.pixel(30, 26), RGB(255, 0, 0)); // a stripe
  EXPECT_EQ(line.pixel(30, 40), 0u);
  TdibSection band = blBitmap(0);
  b.polyline(band, {{5, 10}, {55, 10}}, 6, RGB(0, 0, 255), 100);
  EXPECT_EQ(band.pixel(30, 10), RGB(0, 0, 255));

  const std::vector<TPoint> sq = {{15, 15}, {45, 15}, {45, 45}, {15, 45}};
  TdibSection plain = blBitmap(0), hatched = blBitmap(0);
  b.halo(plain, sq, {}, 8, 2, RGB(0, 255, 0), 100, false);
  b.halo(hatched, sq, {}, 8, 2, RGB(0, 255, 0), 100, true);
  int32_t insidePlain = 0, insideHatched = 0;
  for (int y = 20; y < 40; y++)
    for (int x = 20; x < 40; x++) {
      insidePlain += plain.pixel(x, y) != 0;
      insideHatched += hatched.pixel(x, y) != 0;
    }
  EXPECT_EQ(insidePlain, 0);
  EXPECT_GT(insideHatched, 20);
  EXPECT_LT(insideHatched, 400);
  EXPECT_EQ(plain.pixel(12, 30), RGB(0, 255, 0)); // the ring outside the edge
}

TEST(BufLine, labelBoxes) {
  TbufLine b;
  const TRect c = b.textBox(200, 100, 100, 20);
  EXPECT_EQ(c.left, 146);
  EXPECT_EQ(c.top, 88);
  EXPECT_EQ(c.right, 254);
  EXPECT_EQ(c.bottom, 112);
  b.hjustify = 0, b.vjustify = 8;
  const TRect d = b.textBox(200, 100, 100, 20);
  EXPECT_EQ(d.left, 200);
  EXPECT_EQ(d.top, 76);
  EXPECT_EQ(d.right, 308);
  EXPECT_EQ(d.bottom, 100);
  b.hjustify = 2, b.vjustify = 0;
  EXPECT_EQ(b.textBox(200, 100, 100, 20).left, 92);

  b.hjustify = 6, b.vjustify = 6;
  Tbitmap bm(200, 100);
  bm.Dib().fill(0);
  const TRect box = b.textout(bm, 100, 50, "Halo");
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(bm.Dib().pixel(box.left, box.top), RGB(102, 102, 102));     // white at 40 %
  EXPECT_EQ(bm.Dib().pixel(box.right, box.bottom), RGB(102, 102, 102)); // inclusive
  EXPECT_EQ(bm.Dib().pixel(box.right + 1, box.bottom), 0u);
  Tbitmap away(50, 50);
  away.Dib().fill(0);
  b.textout(away, 500, 500, "Halo");
  EXPECT_EQ(away.Dib().pixel(49, 49), 0u);
}

// A label's capitals are centred on the box's centre in the canvas's font
// and colour, and the canvas's text alignment is kept.
TEST(BufLine, labelTextCentred) {
  const struct {
    const char* id;
    int32_t h, v;
  } cases[] = {{"label-1 centre", 6, 6}, {"label-2 left bottom", 0, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TbufLine b;
    b.hjustify = c.h, b.vjustify = c.v;
    Tbitmap bm(300, 200);
    bm.Dib().fill(0);
    bm.Canvas().Font.Name = "Liberation Sans";
    bm.Canvas().Font.SetSize(40);
    bm.Canvas().Font.Color = clRed;
    bm.Canvas().Handle()->SetTextAlign(TA_BASELINE);
    const TRect box = b.textout(bm, 150, 100, "HHH");
    ASSERT_FALSE(box.isEmpty());
    int32_t l = 1000, t = 1000, r = -1, bt = -1;
    for (int32_t y = 0; y < 200; y++)
      for (int32_t x = 0; x < 300; x++)
        if (bm.Dib().pixel(x, y) == RGB(255, 0, 0)) {
          l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), bt = std::max(bt, y);
        }
    ASSERT_GE(r, 0);
    EXPECT_NEAR((l + r) / 2.0, (box.left + box.right) / 2, 2.5);
    EXPECT_NEAR((t + bt) / 2.0, (box.top + box.bottom) / 2, 1.5);
    EXPECT_EQ(bm.Canvas().Handle()->GetTextAlign(), uint32_t(TA_BASELINE));
  }
}

// Objects in world coordinates through a view: one at a time and many
// through one mask.
TEST(BufLine, objectsInAView) {
  Tbitmap out(60, 60);
  out.Dib().fill(0);
  Tview v;
  v.box = TRect{0, 0, 60, 60};
  v.setppmm(1);
  v.setmp(1);
  v.setbm(&out);
  v.centrex = 30, v.centrey = 30;
  TbufLine b;
  const TpolyXyValues point = {{{10, 50}}}; // screen (10, 10)
  b.highlightObject(v, point, 1, 6, 0, RGB(0, 255, 255), 100, false);
  EXPECT_EQ(out.Dib().pixel(10, 10), RGB(0, 255, 255));
  EXPECT_EQ(out.Dib().pixel(30, 30), 0u);
  b.highlightObject(v, point, 17, 6, 0, RGB(255, 0, 0), 100, false); // other types: nothing
  EXPECT_EQ(out.Dib().pixel(10, 10), RGB(0, 255, 255));

  out.Dib().fill(0);
  const TpolyXyValues square = {{{25, 35}, {45, 35}, {45, 15}, {25, 15}, {25, 35}}};
  b.highlightObjects(v, {point, square}, {1, 6}, 6, 2, RGB(255, 255, 0), 100);
  EXPECT_EQ(out.Dib().pixel(10, 14), RGB(255, 255, 0)); // the point's ring
  EXPECT_EQ(out.Dib().pixel(10, 10), 0u);               // within the inner radius
  EXPECT_EQ(out.Dib().pixel(35, 35), 0u);               // inside the polygon cleared
  EXPECT_EQ(out.Dib().pixel(35, 23), RGB(255, 255, 0)); // the ring outside its top edge
}
