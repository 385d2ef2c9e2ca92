// Device context text: placement by the alignment flags at escapements 0 and
// 90 degrees, opaque cells, clipping, per-character advances and TA_UPDATECP.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr TColorRef blueText = RGB(0, 0, 255);

Tfont testFont(int32_t escapement) {
  TlogFont lf;
  lf.faceName = "Arial";
  lf.height = -24;
  lf.escapement = escapement;
  lf.orientation = escapement;
  lf.quality = NONANTIALIASED_QUALITY;
  return Tfont(lf);
}

// The box of the pixels in colour c (right/bottom exclusive); empty when none.
TRect inkBox(const TdibSection& d, TColorRef c) {
  TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool any = false;
  for (int32_t y = 0; y < d.height(); ++y)
    for (int32_t x = 0; x < d.width(); ++x)
      if (d.pixel(x, y) == c) {
        any = true;
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
             std::max(b.bottom, y + 1)};
      }
  return any ? b : TRect{};
}

} // namespace

TEST(DcText, AlignmentFlagsPlaceTheInkAboutTheReferencePoint) {
  const int32_t x0 = 100, y0 = 100;
  for (int32_t esc : {0, 900}) {
    const Tfont font = testFont(esc);
    const TtextMetric tm = font.metrics();
    int32_t capHeight = 0; // ink height of "H", measured at TA_BASELINE
    for (uint32_t v : {TA_BASELINE, TA_TOP, TA_BOTTOM}) {
      for (uint32_t h : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
        SCOPED_TRACE("escapement " + std::to_string(esc) + " align " + std::to_string(v | h));
        TdibSection dib(200, 200, 24);
        dib.fill(clWhite);
        Tdc dc(&dib);
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(v | h);
        ASSERT_TRUE(dc.TextOut(x0, y0, "H"));
        const TRect ink = inkBox(dib, clBlack);
        ASSERT_FALSE(ink.isEmpty());
        // The ink in text units: `along` the baseline, `across` it downwards.
        double a0, a1, c0, c1;
        if (esc == 0) {
          a0 = ink.left - x0, a1 = ink.right - x0, c0 = ink.top - y0, c1 = ink.bottom - y0;
        } else {
          a0 = y0 - ink.bottom, a1 = y0 - ink.top, c0 = ink.left - x0, c1 = ink.right - x0;
        }
        if (h == TA_LEFT) {
          EXPECT_GE(a0, -1);
          EXPECT_LE(a0, 4);
        } else if (h == TA_RIGHT) {
          EXPECT_LE(a1, 1);
          EXPECT_GE(a1, -4);
        } else {
          EXPECT_NEAR((a0 + a1) / 2, 0, 2);
        }
        const double baseline = v == TA_TOP ? tm.tmAscent : v == TA_BOTTOM ? -tm.tmDescent : 0;
        EXPECT_NEAR(c1, baseline, 1);
        if (v == TA_BASELINE && h == TA_LEFT) capHeight = int32_t(c1 - c0);
        EXPECT_NEAR(c1 - c0, capHeight, 1);
      }
    }
    EXPECT_GT(capHeight, 12);
  }
}

TEST(DcText, OpaqueCellClippingAdvancesAndCurrentPosition) {
  TdibSection dib(240, 80, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  dc.SelectFont(testFont(0));
  const TtextMetric tm = dc.font().metrics();
  const TSize ext = dc.GetTextExtentPoint32("Hi");
  EXPECT_EQ(ext.cy, tm.tmHeight);
  EXPECT_GT(ext.cx, 10);

  // An opaque background fills exactly the text cell.
  dc.SetBkColor(blueText);
  dc.TextOut(10, 5, "Hi");
  TRect cell = inkBox(dib, blueText);
  EXPECT_EQ(cell, (TRect{10, 5, 10 + ext.cx, 5 + tm.tmAscent + tm.tmDescent}));

  // ETO_CLIPPED keeps the ink inside the rectangle; ETO_OPAQUE fills it.
  dib.fill(clWhite);
  const TRect clip{20, 10, 30, 60};
  dc.SetBkMode(TRANSPARENT);
  dc.ExtTextOut(10, 10, ETO_CLIPPED, &clip, "HHHH");
  const TRect ink = inkBox(dib, clBlack);
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 30);
  dib.fill(clWhite);
  dc.ExtTextOut(0, 0, ETO_OPAQUE, &clip, "");
  EXPECT_EQ(inkBox(dib, blueText), clip);

  // Per-character advances: the second H starts 50 pixels after the first.
  dib.fill(clWhite);
  const int32_t dx[] = {50, 50};
  dc.ExtTextOut(10, 10, 0, nullptr, "HH", dx);
  dib.fill(clWhite);
  dc.ExtTextOut(10, 10, 0, nullptr, "H");
  const TRect one = inkBox(dib, clBlack);
  dib.fill(clWhite);
  dc.ExtTextOut(10, 10, 0, nullptr, "HH", dx);
  const TRect two = inkBox(dib, clBlack);
  EXPECT_EQ(two.left, one.left);
  EXPECT_EQ(two.right, one.right + 50);

  // TA_UPDATECP: the text starts at the current position and moves it on.
  dib.fill(clWhite);
  dc.SetTextAlign(TA_UPDATECP);
  dc.MoveToEx(5, 40);
  dc.TextOut(0, 0, "Hi");
  EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{5 + ext.cx, 40}));
  dc.TextOut(0, 0, "Hi");
  EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{5 + 2 * ext.cx, 40}));
  const TRect both = inkBox(dib, clBlack);
  EXPECT_NEAR(both.left, 5 + 1, 2);
  EXPECT_GE(both.top, 40);
}

TEST(DcText, TextInAPathFillsLikeText) {
  TdibSection direct(120, 40, 24), viaPath(120, 40, 24);
  direct.fill(clWhite);
  viaPath.fill(clWhite);
  Tdc a(&direct), b(&viaPath);
  for (Tdc* dc : {&a, &b}) {
    dc->SelectFont(testFont(0));
    dc->SetBkMode(TRANSPARENT);
  }
  a.TextOut(5, 5, "Map");
  b.BeginPath();
  b.TextOut(5, 5, "Map");
  b.EndPath();
  Tpen none;
  none.style = PS_NULL;
  b.SelectPen(none);
  Tbrush black;
  black.colour = clBlack;
  b.SelectBrush(black);
  b.SetPolyFillMode(WINDING);
  ASSERT_TRUE(b.FillPath());
  EXPECT_EQ(std::string((const char*)direct.bits(), direct.sizeBytes()),
            std::string((const char*)viaPath.bits(), viaPath.sizeBytes()));
}

TEST(DcText, ExtentWithExtremeCharacterSpacingStaysInRange) {
  TdibSection dib(40, 20, 24);
  Tdc dc(&dib);
  dc.SelectFont(testFont(0));
  const int32_t plain = dc.GetTextExtentPoint32("Hello").cx;
  const struct {
    int32_t extra;
    int32_t want;
  } cases[] = {{3, plain + 15}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    dc.SetTextCharacterExtra(c.extra);
    EXPECT_EQ(dc.GetTextExtentPoint32("Hello").cx, c.want);
  }
}
