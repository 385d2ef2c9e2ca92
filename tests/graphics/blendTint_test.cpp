// Tints (flat, grey, through masks of either sense), textures, masked and
// colour-keyed drawing, and masks to regions.
#include "graphics/r_blendTint.h"

#include "graphics/r_blend.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A 1-bit mask whose left half (columns below `split`) is white.
TdibSection halfMask(int32_t w, int32_t h, int32_t split) {
  TdibSection m(w, h, 1);
  m.fill(clBlack);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < split; ++x) m.setPixel(x, y, clWhite);
  return m;
}

} // namespace

TEST(BlendTint, rectangleTints) {
  Tblend b;
  Tbitmap bm(10, 10);
  bm.Dib().fill(clWhite);
  // Red at 30 % (constant alpha 76) over white; a reversed box tints the same
  // pixels; no height: nothing.
  Tint(b, bm.Canvas(), TRect{6, 0, 2, 4}, RGB(255, 0, 0), 30);
  EXPECT_EQ(bm.Dib().pixel(2, 0), RGB(255, 179, 179));
  EXPECT_EQ(bm.Dib().pixel(5, 3), RGB(255, 179, 179));
  EXPECT_EQ(bm.Dib().pixel(6, 0), clWhite);
  Tint(b, bm.Canvas(), TRect{0, 5, 1, 5}, RGB(0, 0, 0), 100);
  EXPECT_EQ(bm.Dib().pixel(0, 5), clWhite);
  // Grey and lighten: (30, 60, 90) at 50 % becomes 158; white stays white.
  bm.Dib().setPixel(8, 8, RGB(30, 60, 90));
  Tint(b, bm.Canvas(), TRect{7, 7, 10, 10}, -1, 50);
  EXPECT_EQ(bm.Dib().pixel(8, 8), RGB(158, 158, 158));
  EXPECT_EQ(bm.Dib().pixel(9, 9), clWhite);
}

TEST(BlendTint, maskedTintsOfBothSenses) {
  Tblend b;
  Tbitmap bm(8, 4);
  const TdibSection m = halfMask(8, 4, 4);
  const struct {
    const char* id;
    bool boxed, invert;
    TColorRef left, right;
  } cases[] = {
      {"sized", false, false, clBlack, clWhite},
      {"sized-inverted", false, true, clWhite, clBlack},
      {"boxed", true, false, clWhite, clBlack},
      {"boxed-inverted", true, true, clBlack, clWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    bm.Dib().fill(clWhite);
    if (c.boxed)
      Tint(b, bm.Canvas(), TRect{0, 0, 8, 4}, RGB(0, 0, 0), 100, &m, c.invert);
    else
      Tint(b, bm.Canvas(), 8, 4, RGB(0, 0, 0), 100, m, c.invert);
    EXPECT_EQ(bm.Dib().pixel(1, 1), c.left);
    EXPECT_EQ(bm.Dib().pixel(6, 1), c.right);
  }
  // Below 100 % the tint is blended: black at 50 % over white.
  bm.Dib().fill(clWhite);
  Tint(b, bm.Canvas(), 8, 4, RGB(0, 0, 0), 50, m);
  EXPECT_EQ(bm.Dib().pixel(1, 1), RGB(127, 127, 127));
}

TEST(BlendTint, texturesAndMaskedDrawing) {
  TdibSection target(4, 2, 24), grey(3, 1, 8);
  target.fill(RGB(0, 0, 0));
  grey.scanLine(0)[0] = 128;
  grey.scanLine(0)[1] = 0;
  grey.scanLine(0)[2] = 255;
  Texture(target, grey, RGB(200, 100, 0), 100, 0, 0, 4, 2);
  EXPECT_EQ(target.pixel(0, 0), RGB(100, 50, 0)); // half way
  EXPECT_EQ(target.pixel(1, 0), RGB(0, 0, 0));    // value 0: unchanged
  EXPECT_EQ(target.pixel(3, 0), RGB(0, 0, 0));    // beyond the texture
  EXPECT_EQ(target.pixel(0, 1), RGB(0, 0, 0));

  Tblend b;
  Tbitmap canvasBm(4, 1), bm(4, 1);
  canvasBm.Dib().fill(clWhite);
  bm.Dib().fill(RGB(9, 9, 9));
  bm.Dib().setPixel(1, 0, RGB(1, 2, 3));
  ASSERT_TRUE(ColourMaskDraw(b, canvasBm.Canvas(), TRect{0, 0, 4, 1}, bm, RGB(1, 2, 3)));
  EXPECT_EQ(canvasBm.Dib().pixel(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(canvasBm.Dib().pixel(1, 0), clWhite); // the keyed colour is left out
  const TdibSection m = halfMask(4, 1, 2);
  canvasBm.Dib().fill(clWhite);
  MonoAsColour(canvasBm.Canvas(), TRect{0, 0, 4, 1}, RGB(0, 0, 255), m);
  EXPECT_EQ(canvasBm.Dib().pixel(0, 0), clWhite);
  EXPECT_EQ(canvasBm.Dib().pixel(3, 0), RGB(0, 0, 255));
}

TEST(BlendTint, maskToRegion) {
  TdibSection m(3, 1, 1);
  m.fill(clBlack);
  m.setPixel(0, 0, clWhite);
  m.setPixel(2, 0, clWhite);
  auto r = MaskToRgn(m, false);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rects(), (std::vector<TRect>{{0, 0, 1, 1}, {2, 0, 3, 1}}));
  r = MaskToRgn(m, true);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->contains(1, 1));
  EXPECT_FALSE(r->contains(4, 0));
  m.fill(clBlack);
  EXPECT_EQ(MaskToRgn(m, false), nullptr);
}

TEST(BlendTint, polygonTints) {
  Tblend b;
  Tbitmap bm(40, 40);
  const Tpoints sq = {{5, 5}, {35, 5}, {35, 35}, {5, 35}, {5, 5}};
  // Plain: the inside only.
  bm.Dib().fill(clWhite);
  Tint(b, bm.Canvas(), TRect{0, 0, 40, 40}, sq, TiList{5}, RGB(255, 0, 0), RGB(255, 0, 0), 0, false,
       100);
  EXPECT_EQ(bm.Dib().pixel(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(bm.Dib().pixel(2, 20), clWhite);
  // The short form is the plain tint: the same pixels at 40 %.
  Tbitmap shortForm(40, 40);
  shortForm.Dib().fill(clWhite);
  bm.Dib().fill(clWhite);
  Tint(b, bm.Canvas(), TRect{0, 0, 40, 40}, sq, TiList{5}, RGB(0, 0, 255), RGB(0, 0, 255), 0, false,
       40);
  Tint(b, shortForm.Canvas(), TRect{0, 0, 40, 40}, sq, TiList{5}, RGB(0, 0, 255), 40);
  EXPECT_EQ(shortForm.Dib().pixel(20, 20), bm.Dib().pixel(20, 20));
  EXPECT_NE(shortForm.Dib().pixel(20, 20), clWhite);
  EXPECT_EQ(shortForm.Dib().pixel(2, 20), clWhite);
  // A graded blue band 3 pixels deep inside the outline, opaque.
  bm.Dib().fill(clWhite);
  Tint(b, bm.Canvas(), TRect{0, 0, 40, 40}, sq, TiList{5}, RGB(255, 0, 0), RGB(0, 0, 255), 6, true,
       100);
  EXPECT_EQ(bm.Dib().pixel(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(bm.Dib().pixel(5, 20), RGB(0, 0, 255));
  EXPECT_EQ(bm.Dib().pixel(2, 20), clWhite);
  const TColorRef mid = bm.Dib().pixel(6, 20);
  EXPECT_GT(mid & 0xFF, 0u); // fading towards red
  // Fewer than 4 points, or no parts: nothing.
  bm.Dib().fill(clWhite);
  Tint(b, bm.Canvas(), TRect{0, 0, 40, 40}, Tpoints{{5, 5}, {35, 5}, {35, 35}}, TiList{3},
       RGB(0, 0, 0), RGB(0, 0, 0), 0, false, 100);
  Tint(b, bm.Canvas(), TRect{0, 0, 40, 40}, sq, TiList{}, RGB(0, 0, 0), RGB(0, 0, 0), 0, false,
       100);
  EXPECT_EQ(bm.Dib().pixel(20, 20), clWhite);
}

TEST(BlendTint, featherAndMaskedPolygon) {
  Tblend b;
  Tbitmap bm(40, 40);
  const Tpoints sq = {{5, 5}, {35, 5}, {35, 35}, {5, 35}, {5, 5}};
  // Steps 0 as 1; an empty part list strokes all points as one part.
  for (int32_t steps : {0, 1}) {
    SCOPED_TRACE(steps);
    bm.Dib().fill(clWhite);
    FeatherEdge(b, bm.Canvas(), 40, 40, sq, TiList{}, RGB(0, 0, 0), 4, 100, steps);
    EXPECT_EQ(bm.Dib().pixel(6, 20), RGB(0, 0, 0)); // in the band
    EXPECT_EQ(bm.Dib().pixel(20, 20), clWhite);     // deeper inside
    EXPECT_EQ(bm.Dib().pixel(2, 20), clWhite);      // outside: untouched
  }
  // Several steps: the band fades inwards.
  bm.Dib().fill(clWhite);
  FeatherEdge(b, bm.Canvas(), 40, 40, sq, TiList{5}, RGB(0, 0, 0), 6, 60, 3);
  EXPECT_LT(bm.Dib().pixel(5, 20) & 0xFF, bm.Dib().pixel(10, 20) & 0xFF);
  // A drawing merged only inside the polygon.
  bm.Dib().fill(clWhite);
  MaskPolygon(b, bm.Canvas(), 40, 40, sq, TiList{5}, 100, [](Tcanvas& c) {
    Tbrush br;
    br.colour = RGB(0, 255, 0);
    c.Handle()->FillRect(TRect{0, 0, 40, 40}, &br);
  });
  EXPECT_EQ(bm.Dib().pixel(20, 20), RGB(0, 255, 0));
  EXPECT_EQ(bm.Dib().pixel(2, 2), clWhite);
}

// White left out: copied, merged with the canvas brush (brush AND bitmap), or
// through the colour-keyed form.
TEST(BlendTint, whiteMaskDraw) {
  Tblend b;
  Tbitmap canvasBm(3, 1), bm(3, 1);
  bm.Dib().fill(clWhite);
  bm.Dib().setPixel(1, 0, RGB(0x3C, 0x3C, 0x3C));
  bm.Dib().setPixel(2, 0, RGB(0xFE, 0xFF, 0xFF)); // nearly white: drawn
  const struct {
    const char* id;
    int form; // 0 copy, 1 merge, 2 the colour-keyed form
    TColorRef middle, right;
  } cases[] = {
      {"copy", 0, RGB(0x3C, 0x3C, 0x3C), RGB(0xFE, 0xFF, 0xFF)},
      {"merge", 1, RGB(0x30, 0x0C, 0x3C), RGB(0xF0, 0x0F, 0xFF)},
      {"keyed", 2, RGB(0x3C, 0x3C, 0x3C), RGB(0xFE, 0xFF, 0xFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    canvasBm.Dib().fill(RGB(0, 0, 200));
    canvasBm.Canvas().Brush.Color = TColor(RGB(0xF0, 0x0F, 0xFF));
    if (c.form == 2)
      EXPECT_TRUE(WhiteMaskDraw(b, canvasBm.Canvas(), TRect{0, 0, 3, 1}, bm));
    else
      WhiteMaskDraw(b, canvasBm.Canvas(), TRect{0, 0, 3, 1}, bm, c.form == 1);
    EXPECT_EQ(canvasBm.Dib().pixel(0, 0), RGB(0, 0, 200)); // white left out
    EXPECT_EQ(canvasBm.Dib().pixel(1, 0), c.middle);
    EXPECT_EQ(canvasBm.Dib().pixel(2, 0), c.right);
  }
}
