// Text drawing: justification boxes against measured widths and the ink
// drawn, rotation, multi-line pitch, stretched and curved letters (also with
// coinciding points), object bounds and justification changes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleData.h"
#include "styles/r_textMan.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct TmOs {
  TmOs() { createOs(); }
};

// A white 200 x 120 bitmap with a view of 1 m per pixel centred on (100, 60):
// world (x, y) is pixel (x, 120 - y).
struct TmSheet : TmOs {
  Tbm24 bm;
  Tview v;
  TmSheet() {
    bm.setsize(200, 120);
    bm.fillWhite();
    v.box = TRect{0, 0, 200, 120};
    v.setmp(1);
    v.centrex = 100;
    v.centrey = 60;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
  }
  Tcanvas& cv() { return *bm.canvas(); }
  // The box of every pixel darker than light grey (right and bottom
  // excluded); empty when there is none.
  TRect ink() {
    TRect r{1 << 20, 1 << 20, -1, -1};
    for (int32_t y = 0; y < bm.height(); ++y) {
      const uint8_t* p = bm.rowPt(y);
      for (int32_t x = 0; x < bm.width(); ++x, p += 3)
        if (p[0] < 160 || p[1] < 160 || p[2] < 160) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    }
    return r.right < 0 ? TRect{} : r;
  }
};

// Ink lies within the box grown by `slack` pixels.
void expectInside(const TRect& ink, const TRect& box, int32_t slack) {
  EXPECT_GE(ink.left, box.left - slack);
  EXPECT_GE(ink.top, box.top - slack);
  EXPECT_LE(ink.right, box.right + slack);
  EXPECT_LE(ink.bottom, box.bottom + slack);
}

void textObject(Tgob& g, const Txyvalues& pts, double height, const std::string& caption) {
  g.fobtype = o_text;
  g.xy = {pts};
  g.textheight = height;
  g.fcaption = caption;
}

TEST(TextMan, JustificationBoxesAndInk) {
  // A caption of measured width w and height 20 anchored at (100, 50); w2 = w div 2.
  struct Case {
    const char* id;
    int32_t hj, vj;
    int32_t left, top, right, bottom; // in units: l/r as multiples of w2 from 100, t/b in px
  };
  const Case cases[] = {
      {"just-1 left top", 0, 0, 0, 50, 2, 70},
      {"just-2 right top", 2, 0, -2, 50, 0, 70},
      {"just-3 centre middle", 6, 6, -1, 40, 1, 60},
      {"just-4 left bottom", 0, 8, 0, 30, 2, 50},
      {"just-5 left baseline", 0, 24, 0, 30, 2, 50},
      {"just-6 other codes centre", 99, 99, -1, 40, 1, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TmSheet s;
    TtextMan tm;
    tm.fontData->hjustify = c.hj;
    tm.fontData->vjustify = c.vj;
    tm.DrawText(s.cv(), 100, 50, 20, 0, 0, 0, 0, false, false, false, "Arial", "HHHHH");
    const int32_t w2 = s.cv().TextWidth("HHHHH") / 2;
    ASSERT_GT(w2, 20);
    EXPECT_EQ(tm.textExtenti, (TRect{100 + c.left * w2, c.top, 100 + c.right * w2, c.bottom}));
    const TRect ink = s.ink();
    ASSERT_FALSE(ink.isEmpty());
    expectInside(ink, tm.textExtenti, 2);
    // capitals fill the box's height: their tops at its top, their feet at its bottom
    EXPECT_NEAR(ink.top, tm.textExtenti.top, 1);
    EXPECT_NEAR(ink.bottom, tm.textExtenti.bottom, 1);
  }
}

TEST(TextMan, RotationTurnsTheBoxAndTheInk) {
  TmSheet s;
  TtextMan tm;
  tm.fontData->hjustify = 6;
  tm.fontData->vjustify = 6;
  tm.DrawText(s.cv(), 100, 60, 20, 0, 0, 0, 90, false, false, false, "Arial", "HHHHH");
  s.cv().Font.Height = 0; // the layout sets the font again before measuring
  tm.MeasureText(s.cv(), 100, 60, 20, 0, 0, false, false, "Arial", "HHHHH");
  const int32_t w = tm.textExtenti.width();
  tm.DrawText(s.cv(), 100, 60, 20, 0, 0, 0, 90, false, false, false, "Arial", "HHHHH");
  EXPECT_EQ(tm.textExtenti.width(), 20);
  EXPECT_EQ(tm.textExtenti.height(), w);
  const TRect ink = s.ink();
  EXPECT_GT(ink.height(), 2 * ink.width()); // the letters stand up the page
  expectInside(ink, tm.textExtenti, 2);

  // left-justified at 90 degrees: the text runs upwards from the anchor
  TmSheet s2;
  tm.fontData->hjustify = 0;
  tm.DrawText(s2.cv(), 100, 110, 20, 0, 0, 0, 90, false, false, false, "Arial", "HHHHH");
  EXPECT_NEAR(tm.textExtenti.bottom, 110, 1);
  EXPECT_NEAR(tm.textExtenti.top, 110 - w, 1);
  expectInside(s2.ink(), tm.textExtenti, 2);
}

TEST(TextMan, MultiLinePitchAndBlock) {
  TmSheet s;
  TtextMan tm;
  tm.fontData->hjustify = 0;
  tm.fontData->vjustify = 0;
  // three lines 10 high: 10 + 2 x 12 = 34 pixels
  tm.DrawText(s.cv(), 20, 30, 10, 0, 0, 0, 0, false, false, false, "Arial", "HH|HHHH|H");
  const int32_t W = s.cv().TextWidth("HHHH");
  EXPECT_EQ(tm.textExtenti, (TRect{20, 30, 20 + W, 64}));
  ASSERT_EQ(tm.captions.size(), 3u);
  const TRect ink = s.ink();
  expectInside(ink, tm.textExtenti, 2);
  EXPECT_NEAR(ink.top, 30, 1);
  EXPECT_NEAR(ink.bottom, 64, 1);
  // the gap rows between the lines stay white
  for (int32_t y : {40, 41, 52, 53})
    for (int32_t x = 20; x < 20 + W; ++x) ASSERT_EQ(s.bm.rowPt(y)[3 * x], 255) << x << "," << y;

  // right-justified and bottom: the block ends at the anchor
  tm.fontData->hjustify = 2;
  tm.fontData->vjustify = 8;
  tm.MeasureText(s.cv(), 150, 100, 10, 0, 0, false, false, "Arial", "HH|HHHH|H");
  EXPECT_EQ(tm.textExtenti, (TRect{150 - W, 66, 150, 100}));

  // stretched multi-line text draws and measures nothing
  TmSheet s2;
  tm.fontData->hjustify = hjustify_stretched;
  const TRect before = tm.textExtenti;
  tm.DrawText(s2.cv(), 20, 30, 10, 0, 0, 0, 0, false, false, false, "Arial", "HH|HH");
  EXPECT_EQ(tm.textExtenti, before);
  EXPECT_TRUE(s2.ink().isEmpty());
}

TEST(TextMan, SpacingFollowsTheCaptionsOwnHeight) {
  // extra spacing is a share of the font height of this caption, not of
  // whatever font the canvas held before
  TmSheet s;
  TtextMan tm;
  tm.MeasureText(s.cv(), 0, 0, 40, 0, 0, false, false, "Arial", "HHHH");
  const int32_t plain = tm.textExtenti.width();
  s.cv().Font.Height = -8;
  tm.MeasureText(s.cv(), 0, 0, 40, 50, 0, false, false, "Arial", "HHHH");
  const int32_t first = tm.textExtenti.width();
  tm.MeasureText(s.cv(), 0, 0, 40, 50, 0, false, false, "Arial", "HHHH");
  EXPECT_EQ(first, tm.textExtenti.width());
  EXPECT_GE(first - plain, 4 * 18); // four gaps of half the font height
}

TEST(TextMan, NothingForEmptyOrTinyText) {
  const struct {
    const char* id;
    double height;
    const char* caption;
  } cases[] = {
      {"none-1 empty", 20, ""}, {"none-2 height 4", 4, "HH"}, {"none-3 lines 3", 3, "H|H"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmSheet s;
    TtextMan tm;
    tm.textExtenti = TRect{1, 2, 3, 4};
    tm.DrawText(s.cv(), 50, 50, c.height, 0, 0, 0, 0, false, false, false, "Arial", c.caption);
    EXPECT_EQ(tm.textExtenti, (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(s.ink().isEmpty());
  }
}

TEST(TextMan, OutlineAndHaloDrawAroundTheLetters) {
  TmSheet plain, outlined;
  TtextMan tm;
  tm.fontData->hjustify = 0;
  tm.fontData->vjustify = 0;
  tm.DrawText(plain.cv(), 20, 30, 40, 0, 0, 0, 0, false, false, false, "Arial", "O");
  tm.DrawText(outlined.cv(), 20, 30, 40, 0x0000FF, 0, 3, 0, false, false, false, "Arial", "O");
  // an outlined O is hollow: its centre stays white while the plain one's
  // stroke, like the outline, crosses the middle row
  const TRect a = plain.ink(), b = outlined.ink();
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NEAR(b.top, a.top, 3);
  const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const uint8_t* p = outlined.bm.rowPt(cy) + 3 * cx;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 255);
  bool red = false;
  for (int32_t x = b.left; x < b.right; ++x) {
    const uint8_t* q = outlined.bm.rowPt(cy) + 3 * x;
    red = red || (q[2] > 200 && q[0] < 80);
  }
  EXPECT_TRUE(red);

  // a halo: white around the letters on a grey ground
  TmSheet grey;
  grey.bm.fillAll(Tbgr{128, 128, 128});
  tm.DrawText(grey.cv(), 20, 30, 40, 0, 0, 0, 0, false, false, true, "Arial", "I");
  int32_t white = 0;
  for (int32_t y = 20; y < 80; ++y)
    for (int32_t x = 10; x < 60; ++x) white += grey.bm.rowPt(y)[3 * x] == 255;
  EXPECT_GT(white, 40);
}

TEST(TextMan, StretchedLettersSpanTheirPoints) {
  struct Case {
    const char* id;
    const char* caption;
    double x0, x1; // world x of the ends at y = 60
  };
  const Case cases[] = {
      {"stretch-1 wide span", "HHHH", 20, 180},
      {"stretch-2 narrow span overlaps", "HHHHHHHH", 60, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TmSheet s;
    TtextMan tm;
    tm.fontData->vjustify = 0;
    Tgob g;
    textObject(g, {{c.x0, 60}, {c.x1, 60}}, 20, c.caption);
    g.textrotation = 45;
    tm.DrawStretchText(s.v, g, 0, "Arial");
    EXPECT_EQ(g.textrotation, 0);
    const TRect ink = s.ink();
    EXPECT_NEAR(ink.left, c.x0, 2);
    EXPECT_NEAR(ink.right, c.x1, 3); // the last letter ends on the last point
    EXPECT_NEAR(ink.top, 60, 1);
  }
  // one letter: at the first point, no gap
  TmSheet s;
  TtextMan tm;
  tm.fontData->vjustify = 0;
  Tgob g;
  textObject(g, {{40, 60}, {180, 60}}, 20, "H");
  tm.DrawStretchText(s.v, g, 0, "Arial");
  const TRect ink = s.ink();
  EXPECT_NEAR(ink.left, 40, 2);
  EXPECT_LT(ink.right, 70);

  // a vertical span running up the page: the letters climb from the first point
  TmSheet up;
  Tgob gu;
  textObject(gu, {{100, 10}, {100, 110}}, 16, "HHH");
  tm.fontData->vjustify = 8; // bottom: the letters sit left of the line as read
  tm.DrawStretchText(up.v, gu, 0, "Arial");
  const TRect ui = up.ink();
  EXPECT_GT(ui.height(), 80);
  EXPECT_NEAR(ui.bottom, 110, 2);
  EXPECT_NEAR(ui.top, 10, 3);
}

TEST(TextMan, CoincidingPointsDrawAtTheFirstPointWithoutDividingByZero) {
  for (const Txyvalues& pts :
       {Txyvalues{{50, 60}, {50, 60}}, Txyvalues{{50, 60}, {50, 60}, {50, 60}}}) {
    SCOPED_TRACE(pts.size());
    TmSheet s;
    TtextMan tm;
    tm.fontData->vjustify = 0;
    Tgob g;
    textObject(g, pts, 20, "HHH");
    feclearexcept(FE_ALL_EXCEPT);
    tm.DrawStretchText(s.v, g, 0, "Arial");
    EXPECT_FALSE(fetestexcept(FE_DIVBYZERO | FE_INVALID));
    const TRect ink = s.ink();
    ASSERT_FALSE(ink.isEmpty());
    // every letter on top of the first: one letter's width from the point
    EXPECT_NEAR(ink.left, 50, 2);
    EXPECT_LT(ink.right, 50 + s.cv().TextWidth("HH"));
  }
}

TEST(TextMan, CurvedTextFollowsItsLine) {
  TmSheet s;
  TtextMan tm;
  tm.fontData->vjustify = 6;
  Tgob g;
  textObject(g, {{20, 40}, {100, 80}, {180, 40}}, 14, "ABCDEFGH");
  tm.DrawStretchText(s.v, g, 0, "Arial");
  ASSERT_TRUE(tm.sinuous);
  const TRect ink = s.ink();
  EXPECT_NEAR(ink.left, 20, 4);
  EXPECT_NEAR(ink.right, 180, 6);
  // the arch: ink near the apex row, none at the ends' rows in the middle
  EXPECT_LT(ink.top, 120 - 70);
  for (int32_t y = 100; y < 120; ++y)
    for (int32_t x = 90; x < 110; ++x) ASSERT_EQ(s.bm.rowPt(y)[3 * x], 255);
}

TEST(TextMan, RandomTextAtTheEdges) {
  // captions of every layout at and beyond the bitmap's edges, turned by any
  // angle, with outlines and halos; stretched and curved texts over random
  // points: run under the sanitizers
  TmSheet s;
  TtextMan tm;
  uint32_t seed = 777;
  auto next = [&](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 8) % uint32_t(n));
  };
  const char* captions[] = {"Abc", "A|bc|", "|", "Wide caption", "é"};
  for (int32_t i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    tm.fontData->hjustify = next(2) ? next(3) * 2 : 32;
    tm.fontData->vjustify = next(2) ? 0 : 24;
    tm.fontData->outline = next(2);
    tm.fontData->halo = next(2);
    tm.fontData->outlinewidth = next(20);
    tm.DrawText(s.cv(), next(300) - 50, next(220) - 50, next(60), next(0xFFFFFF), next(50), next(4),
                next(720) - 360, next(2), next(2), next(2), "Arial", captions[next(5)]);
    Tgob g;
    Txyvalues pts;
    for (int32_t k = 0, n = 2 + next(3); k < n; ++k)
      pts.push_back(xyrec{double(next(300) - 50), double(next(220) - 50)});
    textObject(g, pts, 1 + next(30), captions[next(5)]);
    tm.DrawStretchText(s.v, g, 0, "Arial");
  }
  SUCCEED();
}

TEST(TextMan, UpdateTextBoundsAddsAPointAndMeasures) {
  TmOs os_;
  TtextMan tm;
  Tgob g;
  textObject(g, {{1000, 500}}, 2, "HHHH");
  g.fHjustify = 0;
  g.fVjustify = 0;
  tm.LoadGobStyle(g, nullptr);
  tm.UpdateTextBounds(g);
  ASSERT_EQ(g.xy[0].size(), 2u);
  EXPECT_DOUBLE_EQ(g.xy[0][1].x, 1006);
  EXPECT_DOUBLE_EQ(g.xy[0][1].y, 500);
  // measured 100 px high at 0.02 m per pixel: the caption's length in metres
  tm.MeasureText(tm.refbm->Canvas(), 0, 0, 100, 0, 0, false, false, "Arial", "HHHH");
  const double len = tm.textExtenti.width() * 0.02;
  EXPECT_DOUBLE_EQ(g.x1, 1000);
  EXPECT_NEAR(g.x2, 1000 + len, 0.05); // the second point came after the point box
  EXPECT_NEAR(g.y2, 500, 0.05);
  EXPECT_NEAR(g.y1, 498, 0.05);

  // two points: the rotation follows them
  Tgob g2;
  textObject(g2, {{0, 0}, {0, 10}}, 2, "HH");
  tm.UpdateTextBounds(g2);
  EXPECT_DOUBLE_EQ(g2.textrotation, 90);
}

TEST(TextMan, CheckTextJustify) {
  TmOs os_;
  TtextMan tm;
  tm.MeasureText(tm.refbm->Canvas(), 0, 0, 100, 0, 0, false, false, "Arial", "HHHH");
  const double L = tm.textExtenti.width() * 0.5 / 100; // 100 px is 0.5 m
  ASSERT_GT(L, 0.5);
  const double c30 = std::cos(30 * M_PI / 180), s30 = std::sin(30 * M_PI / 180);
  struct Case {
    const char* id;
    int32_t oldJ;
    double fx, fy; // expected first point, in units of L along 30 degrees from (10, 10)
  };
  const Case cases[] = {
      {"to-stretch-1 from left", 0, 0, 0},
      {"to-stretch-2 from right", 2, -1, -1},
      {"to-stretch-3 from centre", 6, -0.5, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tgob g;
    textObject(g, {{10, 10}, {11, 11}}, 0.5, "HHHH");
    g.textrotation = 30;
    g.fHjustify = hjustify_stretched;
    tm.checkTextJustify(c.oldJ, g);
    ASSERT_EQ(g.xy[0].size(), 2u);
    EXPECT_EQ(g.textrotation, 0);
    EXPECT_EQ(g.fHjustify, hjustify_stretched);
    const xyrec a = g.xy[0][0], b = g.xy[0][1];
    EXPECT_NEAR(a.x, 10 + c.fx * L * c30, 1e-9);
    EXPECT_NEAR(a.y, 10 + c.fy * L * s30, 1e-9);
    EXPECT_NEAR(b.x - a.x, L * c30, 1e-9);
    EXPECT_NEAR(b.y - a.y, L * s30, 1e-9);
  }
  // from stretched: anchor at the first, last or middle point along the span
  const struct {
    const char* id;
    int32_t newJ;
    xyrec anchor;
  } back[] = {{"from-stretch-1 left", 0, {0, 0}},
              {"from-stretch-2 right", 2, {30, 40}},
              {"from-stretch-3 centre", 6, {15, 20}}};
  for (const auto& c : back) {
    SCOPED_TRACE(c.id);
    Tgob g;
    textObject(g, {{0, 0}, {10, 5}, {30, 40}}, 2, "HH");
    g.fHjustify = c.newJ;
    tm.checkTextJustify(hjustify_stretched, g);
    ASSERT_EQ(g.xy[0].size(), 2u);
    EXPECT_EQ(g.xy[0][0], c.anchor);
    EXPECT_NEAR(g.textrotation, std::atan2(40, 30) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(g.xy[0][1].x, c.anchor.x + 6 * 0.6, 1e-9);
    EXPECT_NEAR(g.xy[0][1].y, c.anchor.y + 6 * 0.8, 1e-9);
  }
  // unchanged centre: cut to one point; one point: a second one is added
  Tgob g;
  textObject(g, {{0, 0}, {5, 5}}, 2, "HH");
  tm.checkTextJustify(6, g);
  EXPECT_EQ(g.xy[0].size(), 1u);
  tm.checkTextJustify(6, g);
  ASSERT_EQ(g.xy[0].size(), 2u);
  EXPECT_EQ(g.xy[0][1], (xyrec{6, 0}));
}

TEST(TextMan, StyleJustificationOverridesTheObjects) {
  TmOs os_;
  TtextMan tm;
  Tgob g;
  textObject(g, {{0, 0}}, 2, "HH");
  g.fHjustify = 0;
  g.fVjustify = 8;
  g.microstyle = {{7211, 2}, {107212, 0}, {1210, 500}, {7202, 1}};
  tm.LoadGobStyle(g, nullptr);
  EXPECT_EQ(tm.fontData->hjustify, 2);
  EXPECT_EQ(tm.fontData->vjustify, 0); // codes count modulo 100000
  EXPECT_TRUE(tm.fontData->bold);
  EXPECT_DOUBLE_EQ(tm.fontData->height, 2); // caption codes are not text codes
  const Tpoints external{{7202, 0}};
  tm.LoadGobStyle(g, &external);
  EXPECT_EQ(tm.fontData->hjustify, 0);
  EXPECT_FALSE(tm.fontData->bold);
}

} // namespace
