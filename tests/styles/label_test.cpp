// Labels: line pitch, justification anchors, panel margins and shadows, the
// pointer wedge, circle and split-circle labels, measuring without drawing,
// line label modes (offset, flip, rotation, percentage) and the label point
// of a zero-length line segment.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_label_internal.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LbOs {
  LbOs() { createOs(); }
};

// A white 240 x 160 bitmap with a view of 1 m per pixel centred on (120, 80)
// at 96 dpi: world (x, y) is pixel (x, 160 - y).
struct LbSheet : LbOs {
  Tbm24 bm;
  Tview v;
  TmicroStyle ms{""};
  LbSheet() {
    bm.setsize(240, 160);
    bm.fillWhite();
    v.box = TRect{0, 0, 240, 160};
    v.setmp(1);
    v.setppmm(96 / 25.4);
    v.centrex = 120;
    v.centrey = 80;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
  }
  const uint8_t* px(int32_t x, int32_t y) { return bm.rowPt(y) + 3 * x; }
  bool white(int32_t x, int32_t y) {
    const uint8_t* p = px(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
  // Rows holding a pixel darker than light grey.
  std::vector<bool> inkRows() {
    std::vector<bool> rows(size_t(bm.height()));
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x)
        if (px(x, y)[1] < 160) rows[size_t(y)] = true;
    return rows;
  }
  bool sameAs(LbSheet& o) {
    for (int32_t y = 0; y < bm.height(); ++y)
      if (std::memcmp(bm.rowPt(y), o.bm.rowPt(y), size_t(bm.width()) * 3) != 0) return false;
    return true;
  }
  bool blank() {
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x)
        if (!white(x, y)) return false;
    return true;
  }
  // Width of a line at font height f, as the label measures it.
  int32_t textWidth(const std::string& s, int32_t f) {
    Tcanvas& cv = *bm.canvas();
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    cv.Font.Height = fontman->fontHeight(cv, f);
    return cv.TextWidth(s);
  }
  // A label with the usual defaults; only what the case sets differs.
  TRect label(int32_t x, int32_t y, int32_t f, int32_t hj, int32_t vj, int32_t back,
              const TStrings& lines, int32_t margin = 0, int32_t shadow = 0, int32_t tipdx = 0,
              int32_t tipdy = 0, int32_t arrow = arrow_none, double rotation = 0) {
    Tcanvas& cv = *bm.canvas();
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    cv.Font.Color = clBlack;
    return ms.doDrawLabel(bm, v.box, x, y, f, hj, vj, back, 0xFFFFFF, 100, shadow, margin, tipdx,
                          tipdy, arrow, clBlack, 12, 2, rotation, lines, nullptr);
  }
};

TStrings lbBarLines(const std::string& s) {
  TStrings out(1);
  for (char c : s) {
    if (c == '|')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

void lineObject(Tgob& g, const Txyvalues& pts, int32_t mode) {
  g.fobtype = o_line;
  g.xy = {pts};
  g.symbolMultiply = mode;
  g.tipx = 50;
}

TEST(Label, LinesAreOnePointThreeFontHeightsApart) {
  LbSheet s;
  const TRect box = s.label(120, 40, 20, 6, 0, back_none, {"HHH", "HHH"});
  // block 20 + 26 high, its top at the anchor
  EXPECT_EQ(box.top, 40);
  EXPECT_EQ(box.height(), 46);
  const std::vector<bool> rows = s.inkRows();
  int32_t first = -1, second = -1;
  for (int32_t y = 0; y < 160; ++y)
    if (rows[size_t(y)] && (y == 0 || !rows[size_t(y - 1)])) (first < 0 ? first : second) = y;
  EXPECT_NEAR(first, 40, 1);
  EXPECT_EQ(second - first, 26);
}

TEST(Label, JustificationPlacesTheBlockAgainstTheAnchor) {
  LbOs os_;
  const int32_t f = 20;
  struct Case {
    const char* id;
    int32_t hj, vj;
    bool left, right, top, bottom; // which box edge lies on the anchor
  };
  const Case cases[] = {
      {"just-1 left top", 0, 0, true, false, true, false},
      {"just-2 right bottom", 2, 8, false, true, false, true},
      {"just-3 left baseline", 0, 24, true, false, false, true},
      {"just-4 centre middle", 6, 6, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LbSheet s;
    const int32_t W = s.textWidth("HHHH", f);
    const TRect box = s.label(120, 80, f, c.hj, c.vj, back_none, {"HHHH"});
    EXPECT_EQ(box.width(), W);
    EXPECT_EQ(box.height(), f);
    if (c.left) {
      EXPECT_EQ(box.left, 120);
    }
    if (c.right) {
      EXPECT_EQ(box.right, 120);
    }
    if (c.top) {
      EXPECT_EQ(box.top, 80);
    }
    if (c.bottom) {
      EXPECT_EQ(box.bottom, 80);
    }
    if (!c.left && !c.right) {
      EXPECT_NEAR((box.left + box.right) / 2.0, 120, 1);
    }
    if (!c.top && !c.bottom) {
      EXPECT_NEAR((box.top + box.bottom) / 2.0, 80, 1);
    }
    EXPECT_EQ(s.ms.lastInx, 120);
    EXPECT_EQ(s.ms.lastIny, 80);
  }
}

TEST(Label, MarginShadowAndPanel) {
  LbSheet s;
  const int32_t W = s.textWidth("HHHH", 20);
  // margin 50 of a 20 px font: 10 px on every side
  const TRect box = s.label(120, 60, 20, 6, 6, back_panel, {"HHHH"}, 50, 3);
  EXPECT_EQ(box.width(), W + 20);
  EXPECT_EQ(box.height(), 40);
  // the L-shaped shadow: halved below and right of the panel, 3 px wide
  for (int32_t x = box.left + 3; x < box.right + 3; ++x)
    for (int32_t y = box.bottom; y < box.bottom + 3; ++y)
      ASSERT_EQ(s.px(x, y)[0], 127) << x << "," << y;
  for (int32_t y = box.top + 3; y < box.bottom + 3; ++y)
    for (int32_t x = box.right; x < box.right + 3; ++x)
      ASSERT_EQ(s.px(x, y)[0], 127) << x << "," << y;
  // not beyond it, and the panel's margin is not darkened
  EXPECT_TRUE(s.white(box.right + 3, box.top + 5));
  EXPECT_TRUE(s.white(box.right + 1, box.top + 1));
  EXPECT_TRUE(s.white(box.left + 1, box.bottom + 1));
  for (int32_t x = box.left; x < box.right; ++x) ASSERT_TRUE(s.white(x, box.top + 2)) << x;

  // a grey panel at 50 % over white
  LbSheet g;
  Tcanvas& cv = *g.bm.canvas();
  cv.Font.Name = "Arial";
  const TRect b2 = g.ms.doDrawLabel(g.bm, g.v.box, 120, 60, 20, 6, 6, back_panel, 0x000000, 50, 0,
                                    50, 0, 0, arrow_none, 0, 12, 2, 0, {"HHHH"}, nullptr);
  EXPECT_EQ(g.px(b2.left + 2, b2.top + 2)[1], 128);
  EXPECT_TRUE(g.white(b2.left - 1, b2.top + 2));
}

TEST(Label, BorderedPanelAndLeaderArrow) {
  LbSheet s;
  // a border and an arrow to a point 60 px right and 40 px down of the anchor
  const TRect box =
      s.label(80, 60, 16, 6, 6, back_panelAndBorder, {"HH"}, 30, 0, 60, 40, arrow_arrow);
  // the border's top edge is drawn in the font colour
  int32_t dark = 0;
  for (int32_t x = box.left; x <= box.right; ++x) dark += s.px(x, box.top)[1] < 100;
  EXPECT_GT(dark, box.width() / 2);
  // the arrow head reaches the tip; the shaft is kept off the panel
  EXPECT_LT(s.px(140, 100)[1], 128);
  EXPECT_LT(s.px(139, 99)[1], 128);
  const int32_t cx = 80, cy = 60;
  // along the shaft inside the panel's margin: panel colour only
  for (double t = 0.05; t < 0.15; t += 0.01) {
    const int32_t x = int32_t(cx + t * 60), y = int32_t(cy + t * 40);
    if (x > box.left + 2 && x < box.right - 2 && y > box.top + 2 && y < box.bottom - 2 &&
        x > cx + 10) {
      EXPECT_TRUE(s.white(x, y)) << x << "," << y;
    }
  }
}

TEST(Label, GrocerWithoutTipDrawsNoPointer) {
  LbSheet a, b;
  a.label(120, 80, 16, 6, 6, back_panelAndBorder, {"HH"}, 30, 0, 0, 0, arrow_grocer);
  b.label(120, 80, 16, 6, 6, back_panelAndBorder, {"HH"}, 30, 0, 0, 0, arrow_none);
  for (int32_t y = 0; y < 160; ++y)
    ASSERT_EQ(0, std::memcmp(a.bm.rowPt(y), b.bm.rowPt(y), 240 * 3)) << y;
  // with a tip the wedge grows out of the panel towards it
  LbSheet d;
  d.ms.doDrawLabel(d.bm, d.v.box, 120, 60, 16, 6, 6, back_panel, 0x0000FF, 100, 0, 30, 0, 60,
                   arrow_grocer, 0, 12, 2, 0, {"HH"}, nullptr);
  const uint8_t* p = d.px(120, 110);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[0], 0); // red wedge below the panel, pointing at (120, 120)
  EXPECT_TRUE(d.white(150, 110));
}

TEST(Label, TipAtThePanelCentreDrawsNoPointer) {
  // left-justified: the panel's centre lies half its width right of the
  // anchor, so a tip offset of that much points at the centre itself
  for (int32_t arrow : {arrow_grocer, arrow_arrow, arrow_blob}) {
    SCOPED_TRACE(arrow);
    LbSheet s, plain;
    const int32_t w = s.textWidth("HH", 16) + 2 * 5; // margin 30 % of 16 px
    feclearexcept(FE_ALL_EXCEPT);
    const TRect box = s.label(60, 80, 16, 0, 6, back_panel, {"HH"}, 30, 0, w / 2, 0, arrow);
    EXPECT_FALSE(fetestexcept(FE_DIVBYZERO | FE_INVALID));
    plain.label(60, 80, 16, 0, 6, back_panel, {"HH"}, 30, 0, 0, 0, arrow_none);
    EXPECT_EQ((box.left + box.right) / 2, 60 + w / 2);
    EXPECT_TRUE(s.sameAs(plain));
  }
}

TEST(Label, BorderedPointerPastTheTopLeftEdge) {
  // the panel reaches past the bitmap's top-left corner: its outline with the
  // pointer is still traced and drawn where it is visible
  LbSheet s;
  const TRect box =
      s.label(4, 3, 16, 6, 6, back_panelAndBorder, {"HHHH"}, 30, 0, 60, 50, arrow_grocer);
  ASSERT_LT(box.left, 0);
  ASSERT_LT(box.top, 0);
  int32_t bottom = 0, right = 0;
  for (int32_t x = 0; x < box.right - 2; ++x) bottom += s.px(x, box.bottom - 1)[1] < 100;
  for (int32_t y = 0; y < box.bottom - 2; ++y) right += s.px(box.right - 1, y)[1] < 100;
  EXPECT_GT(bottom, box.right / 2);
  EXPECT_GT(right, box.bottom / 2);
}

TEST(Label, RandomLabelsStayInsideTheBitmap) {
  // panels, shadows, circles and pointers at the edges of (and beyond) a
  // small bitmap whose clip rectangle is larger than it: run under the
  // sanitizers, any write outside the pixels shows
  LbOs os_;
  Tbm24 bm;
  bm.setsize(61, 37);
  bm.fillWhite();
  TmicroStyle ms("");
  Tcanvas& cv = *bm.canvas();
  uint32_t seed = 12345;
  auto next = [&](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 8) % uint32_t(n));
  };
  const TRect clip{-40, -40, 120, 90};
  for (int32_t i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    cv.Font.Name = "Arial";
    cv.Font.Color = clBlack;
    const int32_t f = 2 + next(30);
    const TRect box = ms.doDrawLabel(
        bm, clip, next(100) - 20, next(80) - 20, f, next(3) * 2 + (next(4) == 0 ? 2 : 0),
        next(2) == 0 ? 0 : 8, next(7), 0x80C0FF, next(101), next(6), next(80), next(60) - 30,
        next(60) - 30, next(9), 0x008000, next(20), next(4), (next(721) - 360) * M_PI / 180,
        next(3) == 0 ? TStrings{"Ab", "", "Cdefg"} : TStrings{"Label"}, nullptr);
    EXPECT_LE(box.left, box.right);
    EXPECT_LE(box.top, box.bottom);
  }
}

TEST(Label, ImpossibleHeightsDrawNothing) {
  // Heights past a million pixels (a hostile caption height): no panel or
  // circle is sized from them, and nothing is drawn.
  for (const int32_t f : {INT32_MAX, INT32_MIN, (1 << 20) + 1, -(1 << 21)})
    for (const int32_t back : {back_panel, back_circle, back_splitcircle, back_panelAndBorder}) {
      SCOPED_TRACE(std::to_string(f) + " " + std::to_string(back));
      LbSheet g;
      const TRect box = g.label(100, 60, f, 6, 6, back, {"Hill"}, 30, 2, 10, 10, arrow_none);
      EXPECT_EQ(box.right - box.left, 0);
      EXPECT_TRUE(g.blank());
    }
}

TEST(Label, MeasureOnlyDrawsNothing) {
  LbSheet s, t;
  s.ms.measureOnly = true;
  const TRect m = s.label(120, 80, 20, 0, 0, back_panelAndBorder, {"HH", "H"}, 40, 3);
  const TRect d = t.label(120, 80, 20, 0, 0, back_panelAndBorder, {"HH", "H"}, 40, 3);
  EXPECT_EQ(m, d);
  EXPECT_FALSE(m.isEmpty());
  EXPECT_TRUE(s.blank());
  EXPECT_FALSE(t.blank());
}

TEST(Label, HectareTexts) {
  const struct {
    const char* id;
    double m2;
    const char* whole;
    const char* dec;
  } cases[] = {
      {"ha-1", 12345, "1", ".23"},       {"ha-2", 10500, "1", ".05"},     {"ha-3", 0, "0", ".00"},
      {"ha-4 carry", 19960, "2", ".00"}, {"ha-5", 2500000, "250", ".00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string w, d;
    label_internal::hectareTexts(c.m2, w, d);
    EXPECT_EQ(w, c.whole);
    EXPECT_EQ(d, c.dec);
  }
}

TEST(Label, CircleLabels) {
  // a square polygon of 12 345 m2 around the view's centre
  const double side = std::sqrt(12345.0);
  auto square = [&](Tgob& g) {
    g.fobtype = o_polyGon;
    const double h = side / 2;
    g.xy = {{{120 - h, 80 - h},
             {120 - h, 80 + h},
             {120 + h, 80 + h},
             {120 + h, 80 - h},
             {120 - h, 80 - h}}};
  };
  LbSheet s;
  Tgob g;
  square(g);
  const TRect box = s.ms.DrawCircleLabel(s.v, g, "AB", 5, true);
  EXPECT_TRUE(s.ms.lastLabelCircle);
  // a circle 4 font heights across, centred on the polygon's label point
  const int32_t f = int32_t(std::lround(5 * 96 / 25.4));
  EXPECT_EQ(box.width(), 4 * f);
  EXPECT_EQ(box.height(), 4 * f);
  EXPECT_NEAR((box.left + box.right) / 2.0, 120, 2);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 80, 2);
  // the split line across the middle, the caption above and the area below it
  int32_t onLine = 0;
  for (int32_t x = box.left + 4; x < box.right - 4; ++x) onLine += s.px(x, s.ms.lastIny)[1] < 100;
  EXPECT_GT(onLine, box.width() - 12);
  bool above = false, below = false;
  for (int32_t y = box.top + 4; y < box.bottom - 4; ++y)
    for (int32_t x = 110; x < 130; ++x)
      if (s.px(x, y)[1] < 100 && std::abs(y - s.ms.lastIny) > 2)
        (y < s.ms.lastIny ? above : below) = true;
  EXPECT_TRUE(above);
  EXPECT_TRUE(below);

  // an empty caption shows "?"
  LbSheet q1, q2;
  Tgob a, b;
  square(a);
  square(b);
  q1.ms.DrawCircleLabel(q1.v, a, "", 5, false);
  q2.ms.DrawCircleLabel(q2.v, b, "?", 5, false);
  EXPECT_FALSE(q1.blank());
  for (int32_t y = 0; y < 160; ++y) ASSERT_EQ(0, std::memcmp(q1.bm.rowPt(y), q2.bm.rowPt(y), 720));
}

TEST(Label, LineModes) {
  LbOs os_;
  struct Case {
    const char* id;
    Txyvalues pts;
    int32_t mode;
    double tipx;
    double rotation; // degrees
    double lx, ly;   // expected label point (world)
  };
  const double f = 20; // font height in pixels at 1 m per pixel
  const Case cases[] = {
      {"mode-1 offset above", {{20, 60}, {220, 60}}, 10050, 50, 0, 120, 60 + f / 2},
      {"mode-2 flipped still above", {{220, 60}, {20, 60}}, 10050, 50, 360, 120, 60 + f / 2},
      {"mode-3 below", {{20, 60}, {220, 60}}, 9950, 50, 0, 120, 60 - f / 2},
      {"mode-4 along, no offset", {{20, 60}, {220, 60}}, 10000, 50, 0, 120, 60},
      {"mode-5 horizontal", {{20, 20}, {120, 120}}, 1, 50, 0, 70, 70},
      {"mode-6 quarter", {{20, 60}, {220, 60}}, 3, 25, 0, 70, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LbSheet s;
    Tgob g;
    lineObject(g, c.pts, c.mode);
    g.tipx = c.tipx;
    double x = 0, y = 0;
    s.ms.getLabelXY(s.v, g, x, y, 1, f);
    EXPECT_NEAR(x, c.lx, 1e-9);
    EXPECT_NEAR(y, c.ly, 1e-9);
    EXPECT_NEAR(g.labelRotation, c.rotation, 1e-9);
    EXPECT_EQ(g.fHjustify, 6);
    EXPECT_EQ(s.ms.lineLabelMode, c.mode);
  }
  // mode 3 at 100 degrees is turned the right way up: 280 degrees
  LbSheet s;
  Tgob g;
  const double a = 100 * M_PI / 180;
  lineObject(g, {{100, 40}, {100 + 50 * std::cos(a), 40 + 50 * std::sin(a)}}, 3);
  double x = 0, y = 0;
  s.ms.getLabelXY(s.v, g, x, y, 1, f);
  EXPECT_NEAR(g.labelRotation, 280, 1e-9);
  EXPECT_NEAR(s.ms.getLineLabelRotation(g), 280 * M_PI / 180, 1e-9);
  // mode 2: across the line, reading upwards
  lineObject(g, {{0, 0}, {100, 0}}, 2);
  s.ms.getLabelXY(s.v, g, x, y, 1, f);
  EXPECT_NEAR(g.labelRotation, 90, 1e-9);
}

TEST(Label, PointLabelSitsBelowItsSymbol) {
  LbOs os_;
  const double ppmm = 96 / 25.4, h = 10;
  struct Case {
    const char* id;
    int32_t symbol;    // symbol type
    int32_t maxheight; // of the symbol set; 0 none
    double offsetYmm;  // the layer's extra offset
    int32_t lines;
    double dy; // expected label y minus the point's y (world = pixels)
  };
  const double s4 = 4 * ppmm; // the default 4 mm symbol in pixels
  const Case cases[] = {
      {"pt-1 symbol", symb_circle_solid, 0, 0, 1, -(s4 / 2 + (h + 1.3 * h) / 2)},
      {"pt-2 two lines", symb_circle_solid, 0, 0, 2, -(s4 / 2 + (h + 2.6 * h) / 2)},
      {"pt-3 capped symbol", symb_circle_solid, 6, 0, 1, -(3 + (h + 1.3 * h) / 2)},
      {"pt-4 no symbol", symb_none, 0, 0, 1, 0},
      {"pt-5 layer offset", symb_none, 0, 2, 1, 2 * ppmm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LbSheet s;
    Tgob g;
    g.setType(o_point);
    g.xy = {{{100, 80}}};
    s.ms.fsd->loadCaption(o_point, {{symbol_type, c.symbol}});
    s.ms.fsymbols->maxheight = c.maxheight;
    s.ms.labelOffsetYmm = c.offsetYmm;
    double x = 0, y = 0;
    s.ms.getLabelXY(s.v, g, x, y, c.lines, h);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_NEAR(y - 80, c.dy, 1e-9);
  }
}

TEST(Label, ZeroLengthOffsetLabelStaysOnTheLine) {
  LbSheet s;
  Tgob g;
  lineObject(g, {{50, 60}, {50, 60}}, 10050);
  double x = 0, y = 0;
  s.ms.getLabelXY(s.v, g, x, y, 1, 20);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(s.ms.lineX, 0);
  EXPECT_EQ(s.ms.lineY, 0);
}

TEST(Label, DrawLabelFromTheObjectsStyle) {
  LbSheet s;
  Tgob g;
  g.fobtype = o_point;
  g.xy = {{{120, 80}}};
  // 4 mm capitals (15 px at 96 dpi), panel with border, no symbol
  g.microstyle = {{caption_height, 400},
                  {caption_panel_type, back_panelAndBorder},
                  {caption_panel_margin, 20},
                  {symbol_type, symb_none}};
  TRect box;
  ASSERT_TRUE(s.ms.DrawLabel(s.v, g, "Ab|Cd", box));
  EXPECT_FALSE(box.isEmpty());
  EXPECT_FALSE(s.blank());
  const int32_t f = int32_t(std::lround(4 * 96 / 25.4));
  EXPECT_NEAR(s.ms.lastFontHt, 4 * 96 / 25.4, 1e-9);
  EXPECT_EQ(box.height(), std::lround(f + f * 1.3) + 2 * std::lround(f * 0.2));
  // a hidden caption draws nothing but records the anchor
  LbSheet h;
  Tgob g2;
  g2.fobtype = o_point;
  g2.xy = {{{100, 100}}};
  g2.microstyle = {{caption_hidden, 1}};
  ASSERT_FALSE(h.ms.DrawLabel(h.v, g2, "Ab", box));
  EXPECT_TRUE(box.isEmpty());
  EXPECT_TRUE(h.blank());
  EXPECT_EQ(h.ms.lastInx, 100);
  EXPECT_EQ(h.ms.lastIny, 60);
  // caption lines that are all empty record the anchor; no lines record nothing
  LbSheet e;
  e.ms.lastInx = e.ms.lastIny = -1;
  EXPECT_FALSE(e.ms.DrawLabel(e.v, g2, TStrings{}, box));
  EXPECT_EQ(e.ms.lastInx, -1);
  EXPECT_FALSE(e.ms.DrawLabel(e.v, g2, "|", box));
  EXPECT_EQ(e.ms.lastInx, 100);
  EXPECT_TRUE(e.blank());
  // a font under 2 px is not drawn
  g2.microstyle = {{caption_height, 30}};
  EXPECT_FALSE(h.ms.DrawLabel(h.v, g2, "Ab", box));
  EXPECT_TRUE(h.blank());
}

} // namespace

namespace {

// Every panel, arrow and rotation kind in cells of 120 x 80 pixels, each
// label anchored at its cell's centre.
TEST(Label, SheetMatchesReference) {
  LbOs os_;
  const int32_t cw = 120, ch = 80, cols = 5, rows = 4;
  Tbm24 bm;
  bm.setsize(cols * cw, rows * ch);
  bm.fillAll(Tbgr{235, 245, 250});
  Tview v;
  v.box = TRect{0, 0, cols * cw, rows * ch};
  v.setmp(1);
  v.setppmm(96 / 25.4);
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  TmicroStyle ms("");
  Tcanvas& cv = *bm.canvas();
  int32_t cell = 0;
  struct Kind {
    int32_t back, arrow, shadow, tipdx, tipdy;
    double degrees;
    int32_t hj, vj;
    const char* text;
  };
  const Kind kinds[] = {
      {back_none, arrow_none, 0, 0, 0, 0, 6, 6, "Plain|two"},
      {back_panel, arrow_none, 0, 0, 0, 0, 6, 6, "Panel"},
      {back_panelAndBorder, arrow_none, 0, 0, 0, 0, 6, 6, "Border"},
      {back_halo, arrow_none, 0, 0, 0, 0, 6, 6, "Halo"},
      {back_panel, arrow_none, 4, 0, 0, 0, 6, 6, "Shadow"},
      {back_panelAndBorder, arrow_none, 3, 0, 0, 30, 6, 6, "Turned"},
      {back_panel, arrow_grocer, 0, -40, 30, 0, 6, 6, "Grocer"},
      {back_panelAndBorder, arrow_grocer, 3, 40, 30, 20, 6, 6, "Both"},
      {back_panel, arrow_simple, 0, 50, 30, 0, 6, 6, "Simple"},
      {back_panel, arrow_solid, 0, -50, 30, 0, 6, 6, "Solid"},
      {back_panel, arrow_arrow, 0, 50, -30, 0, 6, 6, "Arrow"},
      {back_panel, arrow_sharp, 0, -50, -30, 0, 6, 6, "Sharp"},
      {back_panel, arrow_blob, 0, 50, 30, 0, 6, 6, "Blob"},
      {back_panel, arrow_ring, 0, 50, 30, 0, 6, 6, "Ring"},
      {back_panelAndBorder, arrow_arrow, 0, 50, 30, 45, 6, 6, "Turned"},
      {back_circle, arrow_none, 0, 0, 0, 0, 6, 6, "C"},
      {back_panelAndBorder, arrow_none, 0, 0, 0, 0, 0, 0, "Left top"},
      {back_panelAndBorder, arrow_none, 0, 0, 0, 0, 2, 8, "Right|bottom"},
      {back_none, arrow_none, 0, 0, 0, 90, 6, 6, "Up"},
  };
  for (const Kind& k : kinds) {
    const int32_t x = (cell % cols) * cw + cw / 2, y = (cell / cols) * ch + ch / 2;
    ++cell;
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    cv.Font.Color = 0x202060;
    ms.doDrawLabel(bm, v.box, x, y, 14, k.hj, k.vj, k.back, 0xC0F0FF, 80, k.shadow, 30, k.tipdx,
                   k.tipdy, k.arrow, 0x006000, 10, 2, k.degrees * M_PI / 180, lbBarLines(k.text),
                   nullptr);
  }
  // a split circle of 12 345 m2 in the last cell: world y runs up from the
  // sheet's bottom edge
  Tgob g;
  g.fobtype = o_polyGon;
  const double cx = (cell % cols) * cw + cw / 2.0, cy = rows * ch - ((cell / cols) * ch + ch / 2.0);
  g.xy = {{{cx - 50, cy - 61.725},
           {cx - 50, cy + 61.725},
           {cx + 50, cy + 61.725},
           {cx + 50, cy - 61.725},
           {cx - 50, cy - 61.725}}};
  v.centrex = cols * cw / 2.0;
  v.centrey = rows * ch / 2.0;
  ms.DrawCircleLabel(v, g, "Field", 4, true);

  const std::string out = kvtest::freshDir("labels") + "labels_sheet.png";
  ASSERT_TRUE(writePng(out, *bm.getBitmap()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/labels_sheet.png", 8, 40));
}

} // namespace
