// Text along paths drawn with real glyph outlines: the geometry engine's text
// routines on a device context.
#include "graphics/r_textCanvas.h"

#include <algorithm>
#include <numbers>

#include "tests/common/kvtest.h"

using namespace korvane;

TEST(TextCanvas, worldBoundsOfRealGlyphs) {
  TdcTextCanvas cv(100, 100);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Left-justified at (1000, 2000) with capitals 10 units tall: the box starts
  // near the anchor, reaches the capital height and drops below for the "g".
  getLineman().GetTextBounds(cv, "Arial", 10, 1, 1, 0, "Ag", 0, {{1000, 2000}}, x1, y1, x2, y2);
  EXPECT_NEAR(x1, 1000, 1.0);
  // Capitals are sized by the font's ascent less its internal leading, which
  // for these faces stands a little above the ink of the capitals.
  EXPECT_GT(y2, 2008);
  EXPECT_LT(y2, 2010.5);
  EXPECT_LT(y1, 1999);
  EXPECT_GT(y1, 1995);
  EXPECT_GT(x2 - x1, 10);
  EXPECT_LT(x2 - x1, 20);
}

TEST(TextCanvas, turnedTextFollowsItsFrame) {
  TdcTextCanvas cv(400, 400);
  cv.setFont("Arial", 100);
  const int32_t cap = cv.capHeight();
  EXPECT_GT(cap, 50);
  EXPECT_LT(cap, 90);
  EXPECT_GT(cv.textWidth("II"), cv.textWidth("I"));
  // A letter turned a quarter turn clockwise about (200, 200): its baseline
  // runs down the screen and it rises towards +x.
  std::vector<xyrec> pts;
  cv.beginPath();
  cv.drawText(200, 200, std::numbers::pi / 2, 0, 0, "H");
  cv.endPath();
  cv.flatPath(pts);
  ASSERT_FALSE(pts.empty());
  const auto [xmin, xmax] =
      std::minmax_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.x < b.x; });
  const auto [ymin, ymax] =
      std::minmax_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.y < b.y; });
  EXPECT_GE(ymin->y, 199);
  EXPECT_GT(ymax->y, 230);
  EXPECT_GE(xmin->x, 199);
  EXPECT_GT(xmax->x - 200, 0.8 * cap);
  EXPECT_LE(xmax->x - 200, cap + 2);
}
