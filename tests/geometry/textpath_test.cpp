// Text along paths through a stand-in canvas with block letters: placement of
// straight and curved text, justification, spacing and the world box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

// Letters are blocks: each 0.6 of the font height wide plus the extra space,
// capitals 0.7 of it tall; "g" and "y" reach 0.2 below the baseline.
class BlockCanvas : public TtextCanvas {
public:
  struct Letter {
    std::string text;
    double cx, cy;   // centre of the letter's baseline, pixels
    double rotation; // radians
  };
  void setFont(const std::string&, int32_t h) override { height = h; }
  int32_t capHeight() override { return static_cast<int32_t>(std::lround(0.7 * height)); }
  void setCharacterExtra(int32_t e) override { extra = e; }
  int32_t textWidth(const std::string& text) override {
    return static_cast<int32_t>(text.size()) * (advance() + extra);
  }
  void beginPath() override {
    path.clear();
    drawn.clear();
  }
  void endPath() override {}
  void drawText(double ox, double oy, double rotation, int32_t lx, int32_t ly,
                const std::string& text) override {
    const double c = std::cos(rotation), s = std::sin(rotation);
    auto put = [&](double x, double y) {
      path.push_back({ox + x * c - y * s, oy + x * s + y * c});
    };
    double x = lx;
    for (char ch : text) {
      const double w = advance();
      const double top = ly - capHeight();
      const double bottom = ly + ((ch == 'g' || ch == 'y') ? 0.2 * height : 0);
      put(x, top);
      put(x + w, top);
      put(x + w, bottom);
      put(x, bottom);
      const double mx = x + w / 2;
      drawn.push_back({std::string(1, ch), ox + mx * c - ly * s, oy + mx * s + ly * c, rotation});
      x += w + extra;
    }
  }
  void flatPath(std::vector<xyrec>& points) override { points = path; }

  int32_t advance() const { return static_cast<int32_t>(std::lround(0.6 * height)); }
  int32_t height = 0, extra = 0;
  std::vector<xyrec> path;
  std::vector<Letter> drawn;
};

// One world unit a pixel, y up, world (0, 0) at pixel (0, 0).
class UnitView : public TclipView {
public:
  void worldBounds(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = y1 = 0;
    x2 = y2 = 1000;
  }
  double worldPerPixel() const override { return 1; }
  double rotation() const override { return 0; }
  void pixelBox(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = y1 = 0;
    x2 = y2 = 1000;
  }
  void screenXYd(double x, double y, double& sx, double& sy) const override {
    sx = x;
    sy = -y;
  }
  void worldXY(double& x, double& y, double sx, double sy) const override {
    x = sx;
    y = -sy;
  }
};

TEST(TextPath, StraightJustificationAndBaseline) {
  TlineMan& lm = getLineman();
  BlockCanvas cv;
  UnitView view;
  // Capitals 14 pixels tall: font height 20, letters 12 wide.
  struct Case {
    int32_t h, v;
    double left, baseline; // pixels, relative to the anchor
  } cases[] = {
      {0, 0, -18, 7},  {1, 0, 0, 7},    {2, 0, -36, 7}, {1, 1, 0, 0},
      {1, 150, 0, -7}, {1, 600, 0, 28}, {1, 900, 0, 0},
  };
  for (const Case& k : cases) {
    lm.GetTextPath(cv, "Arial", {{100, 100}}, 14, k.h, k.v, 0, "ABC", view, 0, {});
    ASSERT_EQ(cv.height, 20);
    ASSERT_EQ(cv.drawn.size(), 3u);
    EXPECT_DOUBLE_EQ(cv.drawn[0].cx, 100 + k.left + 6) << k.h << " " << k.v;
    EXPECT_DOUBLE_EQ(cv.drawn[0].cy, 100 + k.baseline) << k.h << " " << k.v;
    EXPECT_EQ(cv.extra, 0);
  }
  // A line as anchor gives the angle (clockwise on screen) of its first segment.
  lm.GetTextPath(cv, "Arial", {{0, 0}, {0, 10}}, 14, 1, 1, 0.3, "AB", view, 0, {});
  EXPECT_NEAR(cv.drawn[0].rotation, std::numbers::pi / 2, 1e-12);
  // Straight text along a segment of 60 pixels is spread to its length.
  lm.GetTextPath(cv, "Arial", {{0, 0}, {60, 0}}, 14, 1000, 1, 0, "ABC", view, 0, {});
  ASSERT_EQ(cv.drawn.size(), 3u);
  EXPECT_NEAR(cv.drawn[2].cx + 6, 60, 1);
}

TEST(TextPath, LettersAlongALine) {
  TlineMan& lm = getLineman();
  BlockCanvas cv;
  UnitView view;
  const Txyvalues line{{0, 0}, {100, 0}};
  const Tpoints px{{0, 0}, {100, 0}};
  // One letter sits at the start, its centre half its width along.
  lm.GetTextPath(cv, "Arial", px, 14, 1000, 1, 0, "A", view, 1000, line);
  ASSERT_EQ(cv.drawn.size(), 1u);
  EXPECT_NEAR(cv.drawn[0].cx, 6, 1e-9);
  EXPECT_NEAR(cv.drawn[0].cy, 0, 1e-9);
  EXPECT_NEAR(cv.drawn[0].rotation, 0, 1e-9);
  // Natural gaps below maxgap: spread from the start to the end.
  lm.GetTextPath(cv, "Arial", px, 14, 1000, 1, 0, "ABCD", view, 1000, line);
  ASSERT_EQ(cv.drawn.size(), 4u);
  EXPECT_NEAR(cv.drawn[0].cx - 6, 0, 1e-9);
  EXPECT_NEAR(cv.drawn[3].cx + 6, 100, 1e-9);
  EXPECT_NEAR(cv.drawn[2].cx - cv.drawn[1].cx, (100 - 12) / 3.0, 1e-9);
  // Gaps held to maxgap percent of the height; 1100 moves the text half the
  // spare length in.
  lm.GetTextPath(cv, "Arial", px, 14, 1000, 1, 0, "ABCD", view, 50, line);
  EXPECT_NEAR(cv.drawn[1].cx - cv.drawn[0].cx, 12 + 7, 1e-9);
  EXPECT_NEAR(cv.drawn[0].cx, 6, 1e-9);
  lm.GetTextPath(cv, "Arial", px, 14, 1100, 1, 0, "ABCD", view, 50, line);
  EXPECT_NEAR(cv.drawn[0].cx, 6 + (100 - 48) / 2.0, 1e-9);
  // A line heading north (world y up) turns the letters to read upwards.
  const Txyvalues north{{0, 0}, {0, 100}};
  lm.GetTextPath(cv, "Arial", {{0, 0}, {0, -100}}, 14, 1000, 1, 0, "AB", view, 1000, north);
  ASSERT_EQ(cv.drawn.size(), 2u);
  EXPECT_NEAR(cv.drawn[0].rotation, -std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(cv.drawn[0].cy, -6, 1e-9);
  EXPECT_NEAR(cv.drawn[1].cy, -94, 1e-9);
}

TEST(TextPath, WorldBounds) {
  TlineMan& lm = getLineman();
  BlockCanvas cv;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Left-justified at (1000, 2000), capitals 10 units tall: the box starts at
  // the anchor and is 10 tall plus the tail of the "g".
  lm.GetTextBounds(cv, "Arial", 10, 1, 1, 0, "Ag", 0, {{1000, 2000}}, x1, y1, x2, y2);
  EXPECT_NEAR(x1, 1000, 1e-9);
  EXPECT_NEAR(y2, 2010, 0.1);
  const double tail = 0.2 * cv.height * 0.1; // font height in pixels times units a pixel
  EXPECT_NEAR(y1, 2000 - tail, 0.1);
  EXPECT_NEAR(x2 - x1, 2 * cv.advance() * 0.1, 1e-9);
  // Nothing to measure: the box is left alone.
  double a = 7, b = 7, c = 7, d = 7;
  lm.GetTextBounds(cv, "Arial", 10, 1, 1, 0, "A", 0, {}, a, b, c, d);
  lm.GetTextBounds(cv, "Arial", 0, 1, 1, 0, "A", 0, {{0, 0}}, a, b, c, d);
  EXPECT_EQ(a + b + c + d, 28);
}

} // namespace
