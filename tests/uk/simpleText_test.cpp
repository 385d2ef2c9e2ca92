// Map text on a raw 24-bit bitmap: sizes and suppression, ink height against
// FreeType as ImageMagick renders it, anchors on turned text, halo widths,
// opacity, and text laid along straight, arc and curved paths (including
// hostile paths that must only ever place finite positions).
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "tests/common/kvtest.h"
#include "uk/r_simpleText.h"
#include "uk/r_stretchText.h"

using namespace korvane;

namespace {

// A white view of w x h pixels at 96 dpi over its own bitmap, centred on
// (1000, 1000) at `mp` metres per pixel.
struct StView {
  Tbm24 bm;
  Tview view;
  StView(int32_t w, int32_t h, double mp) {
    bm.setsize(w, h);
    bm.fillWhite();
    view.box = TRect{0, 0, w, h};
    view.setppmm(96 / 25.4);
    view.setmp(mp);
    view.centrex = 1000;
    view.centrey = 1000;
    view.canvas = bm.canvas();
    view.setbm24(&bm);
  }
  std::array<int, 3> rgb(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
  bool inked(int32_t x, int32_t y) {
    const auto c = rgb(x, y);
    return c[0] < 255 || c[1] < 255 || c[2] < 255;
  }
  // The box of every pixel that is not white (right and bottom exclusive);
  // empty (0, 0, 0, 0) without ink.
  TRect ink() {
    TRect r{bm.width(), bm.height(), 0, 0};
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x)
        if (inked(x, y)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r.right > 0 ? r : TRect{0, 0, 0, 0};
  }
  int32_t inkInRow(int32_t y) {
    int32_t n = 0;
    for (int32_t x = 0; x < bm.width(); ++x) n += inked(x, y);
    return n;
  }
};

bool stEmpty(const TRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

TEST(SimpleText, sizeDecidesWhetherTextIsDrawn) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* id;
    double height; // ground metres (pixelHeight 0)
    int32_t pixelHeight;
    double mp;
    bool drawn;
    double pixels;
  } cases[] = {
      {"2.5px", 5, 0, 2, false, 2.5},       {"5px", 5, 0, 1, true, 5},
      {"px12-fine", 0, 12, 0.5, true, 12},  {"px12-coarse", 0, 12, 10, true, 12},
      {"factor", 4, 0, 1, true, 4},         {"no-scale", 5, 0, 0, false, 0},
      {"nan", nan, 0, 1, false, 0},         {"taller-than-4-views", 1300, 0, 1, false, 1300},
      {"huge", 1e300, 0, 1e-300, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StView v(400, 300, 1);
    TsimpleText t;
    if (c.pixelHeight > 0)
      t.setPixelHeight(c.pixelHeight);
    else
      t.setHeight(c.height);
    t.setMp(c.mp);
    t.colour = RGB(0, 0, 0);
    t.Draw(*v.view.canvas, 200, 150, "HH");
    EXPECT_EQ(!stEmpty(v.ink()), c.drawn);
    EXPECT_EQ(!stEmpty(t.Bounds(*v.view.canvas, 200, 150, "HH")), c.drawn);
    if (c.pixels > 0 && std::isfinite(c.pixels)) {
      EXPECT_DOUBLE_EQ(t.pixelsHigh(), c.pixels);
    }
  }
  // A height set after a pixel height returns to ground sizing.
  StView v(400, 300, 2);
  TsimpleText t;
  t.setPixelHeight(12);
  t.Draw(v.view, 200, 150, "H");
  EXPECT_EQ(t.pixelsHigh(), 12);
  t.setHeight(20);
  EXPECT_EQ(t.pixelHeight(), 0);
  t.Draw(v.view, 200, 150, "H");
  EXPECT_EQ(t.pixelsHigh(), 10);
}

// A pixel height gives capitals that high whatever the scale, as FreeType
// (through ImageMagick) draws the same face at the same size.
TEST(SimpleText, pixelHeightInkMatchesFreeType) {
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("fc-match");
  int32_t inkH[2] = {0, 0};
  int32_t em = 0;
  std::string family;
  for (int k = 0; k < 2; ++k) {
    StView v(300, 200, k == 0 ? 0.5 : 25);
    TsimpleText t;
    t.setPixelHeight(12);
    t.setAnchorPosition(0);
    t.Draw(v.view, 50, 100, "H");
    const TRect r = v.ink();
    inkH[k] = r.bottom - r.top;
    em = std::abs(fontman->fontHeight(*v.view.canvas, "Arial", v.view.ppmm(), 12 / v.view.ppmm()));
    family = Tfont(TlogFont{.faceName = "Arial", .height = -em}).actualFamily();
  }
  EXPECT_EQ(inkH[0], inkH[1]);
  const kvtest::ToolResult file = kvtest::runTool({"fc-match", "-f", "%{file}", family});
  ASSERT_EQ(file.exitCode, 0);
  const kvtest::ToolResult im =
      kvtest::runTool({"convert", "-density", "72", "-font", file.out, "-pointsize",
                       std::to_string(em), "label:H", "-trim", "-format", "%h", "info:"});
  ASSERT_EQ(im.exitCode, 0) << im.err;
  EXPECT_NEAR(inkH[0], std::stoi(im.out), 1) << family << " at " << em << " px";
  EXPECT_NEAR(inkH[0], 12, 1);
}

// Turned a quarter counter-clockwise the text runs up the screen with its
// top toward the left: anchor 2 puts that top edge through the point,
// anchor 1 the middle of the capitals.
TEST(SimpleText, anchorsPlaceTurnedText) {
  for (const int32_t anchor : {2, 1}) {
    SCOPED_TRACE(anchor);
    StView v(300, 300, 1);
    TsimpleText t;
    t.setPixelHeight(20);
    t.setOrientation(90);
    t.setAnchorPosition(anchor);
    t.Draw(v.view, 150, 200, "HHHH");
    const TRect r = v.ink();
    ASSERT_FALSE(stEmpty(r));
    EXPECT_GT(r.bottom - r.top, 3 * (r.right - r.left)); // runs up the screen
    EXPECT_LE(r.bottom, 200);
    EXPECT_GE(r.bottom, 195);
    if (anchor == 2) {
      EXPECT_NEAR(r.left, 150, 1);
      EXPECT_NEAR(r.right, 170, 1.5);
    } else {
      EXPECT_NEAR((r.left + r.right) / 2.0, 150, 1);
    }
  }
}

// The halo pen is a sixth of the height, made even: 2 px at 13 px, 4 at 18;
// across a vertical stroke it widens the ink by the pen's width.
TEST(SimpleText, haloPenWidths) {
  const struct { int32_t height, pen; } cases[] = {{13, 2}, {18, 4}, {30, 6}, {42, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(TsimpleText::haloWidth(c.height), c.pen);
    int32_t across[2] = {0, 0};
    for (const bool halo : {false, true}) {
      StView v(200, 200, 1);
      TsimpleText t;
      t.setPixelHeight(c.height);
      t.highLit = halo;
      t.highlightColour = RGB(255, 0, 0);
      t.Draw(v.view, 100, 100, "l");
      across[halo] = v.inkInRow(100);
    }
    EXPECT_NEAR(across[1] - across[0], c.pen, 1);
  }
}

// Opacity 100 is opaque, 0 leaves the background, 50 gives every channel the
// mean of the opaque text and the background.
TEST(SimpleText, opacityBlendsIntoTheViewsBitmap) {
  const Tbgr back{200, 120, 40};
  auto draw = [&](int32_t opacity, StView& v) {
    v.bm.fillAll(back);
    TsimpleText t;
    t.setPixelHeight(40);
    t.colour = RGB(255, 0, 0);
    t.opacity = opacity;
    t.Draw(v.view, 100, 60, "HW");
  };
  StView full(200, 120, 1), half(200, 120, 1), none(200, 120, 1);
  draw(100, full);
  draw(50, half);
  draw(0, none);
  int32_t inked = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const uint8_t* f = full.bm.rowPt(y) + 3 * x;
      const uint8_t* h = half.bm.rowPt(y) + 3 * x;
      const uint8_t* n = none.bm.rowPt(y) + 3 * x;
      const uint8_t bg[3] = {back.blue, back.green, back.red};
      for (int ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(n[ch], bg[ch]) << x << "," << y;
        ASSERT_NEAR(h[ch], (f[ch] + bg[ch]) / 2.0, 1) << x << "," << y;
      }
      inked += f[2] == 255 && f[1] == 0 && f[0] == 0;
    }
  EXPECT_GT(inked, 100); // the opaque text is pure red inside its strokes
}

// A new drawer takes the screen's pixels per millimetre (here a screen of
// 120 dpi), and on a canvas draws the same pixels as on a 96 dpi screen:
// ground heights and pixel heights are pixels whatever the screen.
TEST(SimpleText, takesTheScreensPixelsPerMillimetre) {
  auto ink = [](double correct, int32_t pixelHeight) {
    osScreen().setcorrect(correct);
    TsimpleText t;
    const double ppmm = t.ppmm();
    osScreen().setcorrect(1);
    EXPECT_DOUBLE_EQ(ppmm, 96 / 25.4 / correct);
    StView v(300, 200, 1);
    if (pixelHeight > 0)
      t.setPixelHeight(pixelHeight);
    else
      t.setHeight(20); // 20 m at 1 m per pixel
    t.setAnchorPosition(0);
    t.Draw(*v.view.canvas, 50, 100, "H");
    return v.ink();
  };
  for (const int32_t px : {0, 12}) {
    SCOPED_TRACE(px);
    const TRect at96 = ink(1, px), at120 = ink(0.8, px);
    ASSERT_FALSE(stEmpty(at96));
    EXPECT_EQ(at120.left, at96.left);
    EXPECT_EQ(at120.top, at96.top);
    EXPECT_EQ(at120.right, at96.right);
    EXPECT_EQ(at120.bottom, at96.bottom);
    EXPECT_NEAR(at96.bottom - at96.top, px > 0 ? px : 20, 1);
  }
}

TEST(SimpleText, repeatingTheAnchorChangesNothing) {
  TsimpleText t;
  t.setAnchorPosition(8);
  EXPECT_EQ(t.hjustify, 2);
  EXPECT_EQ(t.vjustify, 0);
  t.hjustify = 0;
  t.setAnchorPosition(8);
  EXPECT_EQ(t.hjustify, 0);
  t.setAnchorPosition(3);
  EXPECT_EQ(t.hjustify, 6);
  EXPECT_EQ(t.vjustify, 8);
}

// A path exactly as long as the text is filled as plain text would be: the
// ink starts and ends where the level text's does; a shorter path squeezes.
TEST(StretchText, aTextAsLongAsAStraightPathFillsIt) {
  const std::string text = "HAMLET";
  const double mp = 0.5, heightM = 10; // 20 px capitals
  StView level(600, 200, mp);
  Tcanvas& cv = *level.view.canvas;
  cv.Font.Name = "Arial";
  cv.Font.Height =
      fontman->fontHeight(cv, "Arial", level.view.ppmm(), heightM / (mp * level.view.ppmm()));
  cv.Font.Color = 0;
  cv.Brush.Style = bsClear;
  int32_t W = 0;
  for (const char ch : text) W += cv.TextWidth(std::string(1, ch));
  cv.TextOut(100, 80, text);
  const TRect want = level.ink();
  ASSERT_FALSE(stEmpty(want));
  // The same text along a path from (100, 80) of W pixels, through the
  // drawer's ground form.
  double x0 = 0, y0 = 0;
  level.view.worldXY(x0, y0, 100, 80);
  for (const bool squeeze : {false, true}) {
    SCOPED_TRACE(squeeze);
    StView v(600, 200, mp);
    TsimpleText t;
    t.hjustify = TsimpleText::kAlongLine;
    t.vjustify = 0;
    t.setHeight(heightM);
    const double len = (squeeze ? W / 2.0 : W) * mp;
    t.Draw(v.view, Txyvalues{{x0, y0}, {x0 + len, y0}}, text);
    const TRect got = v.ink();
    ASSERT_FALSE(stEmpty(got));
    EXPECT_NEAR(got.left, want.left, 1);
    if (squeeze) {
      EXPECT_LT(got.right - got.left, (want.right - want.left) * 3 / 4);
    } else {
      EXPECT_NEAR(got.right, want.right, 1);
    }
  }
}

// Collinear points are laid straight; a counter-clockwise triple still reads
// clockwise round its circle from the first point to the third.
TEST(StretchText, collinearPathsLieStraightAndArcsReadClockwise) {
  const double mp = 1;
  auto lay = [&](const Txyvalues& pts, StView& v) {
    TstretchText s;
    v.view.canvas->Font.Name = "Arial";
    s.Draw(v.view, pts, 12, 0, "STRAIGHT");
    return s.placed();
  };
  StView v2(600, 400, mp), v3(600, 400, mp), v4(600, 400, mp);
  const auto two = lay({{800, 1000}, {1200, 1000}}, v2);
  const auto three = lay({{800, 1000}, {950, 1000}, {1200, 1000}}, v3);
  const auto four = lay({{800, 1000}, {900, 1000}, {1050, 1000}, {1200, 1000}}, v4);
  ASSERT_EQ(two.size(), 8u);
  ASSERT_EQ(three.size(), 8u);
  ASSERT_EQ(four.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(three[i].x, two[i].x, 1e-6);
    EXPECT_NEAR(three[i].y, two[i].y, 1e-6);
    EXPECT_NEAR(four[i].x, two[i].x, 1.5);
    EXPECT_NEAR(four[i].y, two[i].y, 0.5);
    EXPECT_NEAR(four[i].angle, 0, 0.5);
    EXPECT_EQ(two[i].angle, 0);
  }
  // The triple turns counter-clockwise (below the chord), yet the text goes
  // clockwise over the top of the circle centred on (1000, 1000), radius 100.
  StView va(600, 400, mp);
  const auto arc = lay({{900, 1000}, {1000, 900}, {1100, 1000}}, va);
  ASSERT_EQ(arc.size(), 8u);
  double cx = 0, cy = 0;
  va.view.screenXYd(1000, 1000, cx, cy);
  for (size_t i = 0; i + 1 < arc.size(); ++i) EXPECT_GT(arc[i].angle, arc[i + 1].angle);
  EXPECT_LT(arc[3].y, cy - 50); // the middle characters lie north of the centre
  EXPECT_LT(arc[4].y, cy - 50);
  EXPECT_LT(arc.front().x, cx);
  EXPECT_GT(arc.back().x, cx);
  for (const auto& p : arc) // baselines one cap height inside the circle
    EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), 100 - 12, 1.5);
}

// Random control points, repeated and huge ones among them, place only
// finite positions; a path of one repeated point or shorter than a pixel
// puts the text at its first point.
TEST(StretchText, hostilePathsPlaceOnlyFinitePositions) {
  std::mt19937_64 rng(132);
  std::uniform_real_distribution<double> near(900, 1100), pick(0, 1);
  const double wild[] = {1e300, -1e300, 1e308, -1e308, 1e15, std::numeric_limits<double>::max()};
  StView v(300, 200, 1);
  v.view.canvas->Font.Name = "Arial";
  TstretchText s;
  for (int run = 0; run < 300; ++run) {
    Txyvalues pts;
    const int n = 2 + int(pick(rng) * 6);
    for (int i = 0; i < n; ++i) {
      const double r = pick(rng);
      if (r < 0.2 && !pts.empty())
        pts.push_back(pts.back());
      else if (r < 0.3)
        pts.push_back({wild[int(pick(rng) * 6)], near(rng)});
      else
        pts.push_back({near(rng), near(rng)});
    }
    const int32_t vj[3] = {0, 6, 8};
    s.Draw(v.view, pts, 10, vj[int(pick(rng) * 3) % 3], "Text along");
    for (const auto& p : s.placed()) {
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.angle)) << run;
    }
  }
  for (const Txyvalues& pts : {Txyvalues{{1000, 1000}, {1000, 1000}, {1000, 1000}},
                               Txyvalues{{1000, 1000}, {1000.2, 1000}}}) {
    s.Draw(v.view, pts, 10, 0, "Text");
    ASSERT_EQ(s.placed().size(), 1u);
    double sx = 0, sy = 0;
    v.view.screenXYd(1000, 1000, sx, sy);
    EXPECT_NEAR(s.placed()[0].x, sx, 1e-9);
    EXPECT_EQ(s.placed()[0].angle, 0);
  }
  // Nothing for a non-finite point or height.
  s.Draw(v.view, {{1000, 1000}, {std::nan(""), 1000}}, 10, 0, "Text");
  EXPECT_TRUE(s.placed().empty());
  s.Draw(v.view, {{1000, 1000}, {1100, 1000}}, std::numeric_limits<double>::infinity(), 0, "Text");
  EXPECT_TRUE(s.placed().empty());
}

} // namespace
