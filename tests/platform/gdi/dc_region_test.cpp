// Device context and regions: clip regions, the visible region, region fills
// and frames, and PathToRegion against the fill of the same path.
#include <string>

#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr TColorRef redRegion = RGB(255, 0, 0);

// The region of the pixels in colour c.
Trgn pixelsOf(const TdibSection& d, TColorRef c) {
  std::vector<TRect> rects;
  for (int32_t y = 0; y < d.height(); ++y)
    for (int32_t x = 0; x < d.width(); ++x)
      if (d.pixel(x, y) == c) rects.push_back({x, y, x + 1, y + 1});
  Trgn out;
  for (const TRect& r : rects) out.combine(out, Trgn(r), RGN_OR);
  return out;
}

Tbrush solidBrushRegion(TColorRef c) {
  Tbrush b;
  b.colour = c;
  return b;
}

} // namespace

TEST(DcRegion, PathToRegionEqualsTheFill) {
  for (int32_t mode : {ALTERNATE, WINDING}) {
    SCOPED_TRACE(mode);
    TdibSection dib(60, 50, 24);
    dib.fill(clWhite);
    Tdc dc(&dib);
    dc.SetPolyFillMode(mode);
    Tpen none;
    none.style = PS_NULL;
    dc.SelectPen(none);
    dc.SelectBrush(solidBrushRegion(redRegion));
    auto record = [&dc] {
      dc.BeginPath();
      const TPoint star[] = {{30, 2}, {46, 48}, {5, 18}, {55, 18}, {14, 48}};
      dc.Polygon(star, 5);
      dc.Ellipse(2, 30, 25, 47);
      dc.EndPath();
    };
    record();
    ASSERT_TRUE(dc.FillPath());
    record();
    Trgn rgn;
    ASSERT_TRUE(dc.PathToRegion(rgn));
    EXPECT_TRUE(rgn.equals(pixelsOf(dib, redRegion)));
    EXPECT_FALSE(dc.PathToRegion(rgn)); // used up
  }
}

TEST(DcRegion, ClipRegionsAndRegionPainting) {
  TdibSection dib(40, 30, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  const Trgn ellipse = Trgn::fromEllipse(5, 5, 35, 25);
  EXPECT_EQ(dc.SelectClipRgn(&ellipse), COMPLEXREGION);
  Trgn got;
  EXPECT_EQ(dc.GetClipRgn(got), 1);
  EXPECT_TRUE(got.equals(ellipse));
  dc.SelectBrush(solidBrushRegion(redRegion));
  dc.Rectangle(-1, -1, 41, 31);
  EXPECT_TRUE(pixelsOf(dib, redRegion).equals(ellipse));
  // The visible region is the clip within the bitmap.
  const Trgn wide(TRect{-10, -10, 20, 100});
  dc.SelectClipRgn(&wide);
  EXPECT_TRUE(dc.visibleRegion().equals(Trgn(TRect{0, 0, 20, 30})));
  EXPECT_EQ(dc.ExtSelectClipRgn(&ellipse, RGN_DIFF), COMPLEXREGION);
  EXPECT_EQ(dc.ExtSelectClipRgn(nullptr, RGN_AND), RGN_ERROR);
  EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION);
  EXPECT_EQ(dc.GetClipRgn(got), 0);

  // FillRgn, FrameRgn and InvertRgn paint exactly the region's pixels.
  dib.fill(clWhite);
  const Trgn box(TRect{10, 10, 20, 16});
  EXPECT_TRUE(dc.FrameRgn(box, solidBrushRegion(redRegion), 2, 1));
  Trgn inner(TRect{12, 11, 18, 15}), frame;
  frame.combine(box, inner, RGN_DIFF);
  EXPECT_TRUE(pixelsOf(dib, redRegion).equals(frame));
  // A frame follows every edge, also those of a narrow gap inside its reach.
  TdibSection gapped(30, 12, 24);
  gapped.fill(clWhite);
  Tdc g(&gapped);
  const Trgn twoParts = Trgn::fromRects({{0, 0, 10, 12}, {11, 0, 30, 12}});
  EXPECT_TRUE(g.FrameRgn(twoParts, solidBrushRegion(redRegion), 3, 1));
  EXPECT_EQ(gapped.pixel(12, 5), redRegion);
  EXPECT_EQ(gapped.pixel(14, 5), clWhite);
  EXPECT_EQ(gapped.pixel(8, 5), redRegion);
  EXPECT_EQ(gapped.pixel(6, 5), clWhite);
  EXPECT_TRUE(dc.InvertRgn(box));
  EXPECT_TRUE(pixelsOf(dib, RGB(0, 0, 0)).equals(inner));
  EXPECT_TRUE(dc.FillRgn(box, solidBrushRegion(redRegion)));
  EXPECT_TRUE(pixelsOf(dib, redRegion).equals(box));
}
