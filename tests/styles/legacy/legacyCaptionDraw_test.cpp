// Legacy caption panels, callouts, arrows and captions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyTextDraw.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

struct CaptionImage {
  TdibSection dib{200, 120, 24};
  Tcanvas canvas{&dib};
  explicit CaptionImage(TColorRef back = 0x808080) { dib.fill(back); }
  int32_t count(TColorRef c, const TRect& r) const {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += dib.pixel(x, y) == c;
    return n;
  }
};

void panelOf(TrectPanel& p, int32_t backType, int32_t opacity) {
  p.clear();
  p.backType = backType;
  p.opacity = opacity;
  p.colour = 0xFFFFFF;
  p.line.settype(20);
  p.line.colour = 0x0000FF;
  p.line.width = 1;
}

} // namespace

TEST(LegacyCaptionDraw, PanelsCornersOpacityAndTips) {
  styleman().ppmm = 4;
  TrectPanel p;
  panelOf(p, 2, 100);
  p.hmargin = 4;
  {
    CaptionImage im;
    p.Draw(im.canvas, TRect{10, 10, 60, 20}, 0);
    EXPECT_EQ(p.cornerRadius, 5); // 8 lowered to half the height
    EXPECT_EQ(p.outline.front(), p.outline.back());
    EXPECT_EQ(im.dib.pixel(35, 15), clWhite);
  }
  struct Case {
    int32_t opacity;
    TColorRef inside;
  };
  for (const Case& c : {Case{0, 0x808080}, Case{100, clWhite}, Case{50, 0xC0C0C0}}) {
    SCOPED_TRACE(c.opacity);
    panelOf(p, 1, c.opacity);
    CaptionImage im;
    p.Draw(im.canvas, TRect{20, 20, 80, 50}, 0);
    const TColorRef mid = im.dib.pixel(50, 35);
    EXPECT_NEAR(int32_t(mid & 0xFF), int32_t(c.inside & 0xFF), 1);
    EXPECT_EQ(im.dib.pixel(50, 20), 0x0000FFu); // the border is drawn at every opacity
  }
  // A tip inside the panel's extent, or at its centre, draws no path; one
  // far outside does.
  panelOf(p, 1, 100);
  p.arrowType = 1;
  p.arrowPath = 0;
  const TRect box{20, 20, 80, 50};
  const TRect below{0, 60, 200, 120};
  for (TPoint tip : {TPoint{50, 52}, TPoint{50, 35}}) {
    CaptionImage im;
    p.Draw(im.canvas, box, 0, &tip);
    EXPECT_EQ(im.count(0x0000FF, below), 0);
  }
  CaptionImage far;
  const TPoint tip{50, 110};
  p.Draw(far.canvas, box, 0, &tip);
  EXPECT_GT(far.count(0x0000FF, below), 40);
  // A bubble's tail reaches the tip.
  p.arrowType = 2;
  CaptionImage bubble;
  p.Draw(bubble.canvas, box, 0, &tip);
  EXPECT_EQ(bubble.dib.pixel(50, 80), clWhite);
  EXPECT_EQ(bubble.dib.pixel(50, 100), 0x0000FFu); // framed by the border
  // Rotation turns the outline about the box's centre.
  p.arrowType = 0;
  CaptionImage turned;
  p.Draw(turned.canvas, box, 3.14159265358979323846 / 2, nullptr);
  EXPECT_EQ(turned.dib.pixel(50, 8), clWhite);
  EXPECT_EQ(turned.dib.pixel(25, 35), 0x808080u);
}

TEST(LegacyCaptionDraw, ArrowPaths) {
  Tpoints pts;
  double angle = 7;
  // Orthogonal with a horizontal arrow: a label 5 pixels right of the tip
  // moves out to 1.5 tip sizes.
  legacyArrowPath(10, 105, 50, 100, 90, 1, 0, TRect{}, pts, angle);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0], (TPoint{115, 50}));
  EXPECT_EQ(pts[2], (TPoint{100, 90}));
  EXPECT_NEAR(angle, -3.14159265358979323846 / 2, 1e-9);
  legacyArrowPath(10, 0, 0, 30, -40, 0, 0, TRect{}, pts, angle);
  EXPECT_EQ(pts, (Tpoints{{0, 0}, {30, -40}}));
  EXPECT_NEAR(angle, std::atan2(30.0, 40.0), 1e-9);
  // Curved: 21 points of the curve, then the tip.
  legacyArrowPath(6, 0, 0, 100, 20, 5, 0, TRect{}, pts, angle);
  EXPECT_EQ(pts.back(), (TPoint{100, 20}));
  EXPECT_GE(pts.size(), 15u);
  angle = 7;
  legacyArrowPath(6, 0, 0, 100, 20, 9, 0, TRect{}, pts, angle);
  EXPECT_TRUE(pts.empty());
  EXPECT_EQ(angle, 7);
}

TEST(LegacyCaptionDraw, CaptionsPlaceAndMeasure) {
  TstyleMan& m = styleman();
  m.ppmm = 4;
  Tstyledef sd;
  TcaptionData cap(&sd);
  cap.font->height = 4;
  cap.font->font = "Liberation Sans";
  TcaptionDraw d;
  d.load(&cap);
  d.panel.backType = 1;
  d.panel.opacity = 0;
  d.setcaption("Label");
  CaptionImage im;
  const TRect at = d.measure(im.canvas, 100, 60, -1000, 0, 0, 0, 0);
  EXPECT_EQ(im.count(0x808080, TRect{0, 0, 200, 120}), 200 * 120); // measuring draws nothing
  // The text box with its margins, right and bottom one past.
  EXPECT_LT(at.left, 100 - d.panel.hmargin);
  EXPECT_GT(at.right, 100 + d.panel.hmargin);
  d.location = 3;
  const TRect up = d.measure(im.canvas, 100, 60, -1000, 0, 0, 5, 0);
  EXPECT_EQ(up.top, at.top - 5);
  const TRect half = d.measure(im.canvas, 100, 60, -1000, 0, 0, 0, 50);
  EXPECT_NEAR(half.top, at.top - (at.bottom - at.top) / 2.0, 1.5);
  d.location = 4;
  EXPECT_EQ(d.measure(im.canvas, 100, 60, -1000, 0, 0, 5, 0).top, at.top + 5);
  d.location = 0;
  const TRect none = d.draw(im.canvas, 100, 60);
  EXPECT_EQ(none, TRect{});
  EXPECT_EQ(im.count(0x808080, TRect{0, 0, 200, 120}), 200 * 120);
  d.location = 1;
  d.draw(im.canvas, 100, 60);
  EXPECT_LT(im.count(0x808080, TRect{0, 0, 200, 120}), 200 * 120);
  // An empty caption or "just_symbol" is its symbol alone.
  d.setcaption("just_symbol");
  EXPECT_TRUE(d.justSymbol);
  d.setcaption("");
  EXPECT_TRUE(d.justSymbol);
}

// Callout tips of panels and arrow heads, and a caption turned by 3
// radians (drawn at 3 - pi, upright), against a reference sheet.
TEST(LegacyCaptionDraw, TipsArrowsAndTurnedCaptionsMatchTheirPicture) {
  KV_NEED_TOOL("compare");
  TstyleMan& m = styleman();
  m.ppmm = 4;
  TdibSection sheet(400, 260, 24);
  sheet.fill(clWhite);
  {
    Tcanvas c(&sheet);
    TrectPanel p;
    for (int32_t k = 0; k < 6; ++k) {
      panelOf(p, k % 2 ? 2 : 1, 100);
      p.colour = 0x80FFFF;
      p.arrowType = k + 1;
      p.arrowPath = k % 3 == 2 ? 3 : 0;
      p.tipsize = 12;
      const int32_t x = 10 + (k % 3) * 130, y = 10 + (k / 3) * 80;
      const TPoint tip{x + 100, y + 70};
      p.Draw(c, TRect{x, y, x + 60, y + 24}, 0, &tip);
    }
    TarrowDraw a;
    for (int32_t t = 3; t <= 6; ++t) {
      a.load(nullptr);
      a.tipType = t;
      a.size = 4;
      a.colour = 0xFF0000;
      const int32_t y = 180 + (t - 3) * 20;
      a.Draw(c, 20, y, 120, y - 10);
    }
    Tstyledef sd;
    TcaptionData cap(&sd);
    cap.font->height = 3;
    cap.font->font = "Liberation Sans";
    TcaptionDraw d;
    d.load(&cap);
    d.panel.opacity = 100;
    d.panel.colour = 0xC0FFC0;
    d.setcaption("Turned");
    d.draw(c, 280, 210, -1000, 0, 3.0, 0, 0);
  }
  const std::string out = kvtest::freshDir("legacy_caption") + "/tips_arrows.png";
  ASSERT_TRUE(writePng(out, sheet));
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/legacy/ref/tips_arrows.png", 8, 40));
}
