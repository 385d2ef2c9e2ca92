// The styled line drawer: widths at pixel densities and on the ground, dash
// phase across vertices, colour processing and transparency, arrow heads,
// symbols along the line at their spacing, effect spacing limits, a
// millimetre line at national-grid coordinates, points that are not finite,
// and a reference sheet of every line type, end, effect, casing, sub-line
// and band at opacity 100 and 50, ghosted and faded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LdOs {
  LdOs() { createOs(); }
};

// A white w x h bitmap viewed at ppmm pixels per mm and mp metres per pixel;
// screen pixel (sx, sy) is world (ox + sx * mp, oy + (h - sy) * mp).
struct LdView : LdOs {
  Tview v;
  Tbm24 bm;
  double ox, oy, mp;
  int32_t h;
  LdView(int32_t w, int32_t h_, double ppmm = 4, double mp_ = 1, double ox_ = 0, double oy_ = 0)
      : ox(ox_), oy(oy_), mp(mp_), h(h_) {
    bm.setsize(w, h);
    bm.fillWhite();
    v.box = TRect{0, 0, w, h};
    v.setppmm(ppmm);
    v.setmp(mp);
    v.centrex = ox + w / 2.0 * mp;
    v.centrey = oy + h / 2.0 * mp;
    v.setbm24(&bm);
  }
  xyrec at(double sx, double sy) const { return xyrec{ox + sx * mp, oy + (h - sy) * mp}; }
  Txyvalues line(std::initializer_list<std::pair<double, double>> screen) const {
    Txyvalues r;
    for (auto& [x, y] : screen) r.push_back(at(x, y));
    return r;
  }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  // Rows of column x that are not white.
  int32_t inkInColumn(int32_t x) {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.height(); ++y) n += px(x, y) != 0xFFFFFF;
    return n;
  }
  int32_t inkTotal() {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x) n += px(x, y) != 0xFFFFFF;
    return n;
  }
};

// A record with a plain black solid base line of the width (mm).
void ldPlain(TFancyStyleData& fsd, double width) {
  fsd.clear();
  fsd.line->base.width = width;
  fsd.line->base.colour = 0;
}

TEST(LineDraw, WidthsAtPixelDensitiesAndOnTheGround) {
  struct Case {
    const char* id;
    double ppmm, magnify, mp, width;
    bool metres;
    int32_t rows; // rows covered across the line
  } cases[] = {
      {"width-1.1 96 dpi 1 mm", 96 / 25.4, 1, 1, 1, false, 4},
      {"width-1.2 300 dpi 0.5 mm", 300 / 25.4, 1, 1, 0.5, false, 6},
      {"width-1.3 4 px/mm 1 mm", 4, 1, 1, 1, false, 4},
      {"width-1.4 magnified twice", 4, 2, 1, 1, false, 8},
      {"width-1.5 a hair never vanishes", 4, 1, 1, 0.01, false, 1},
      {"width-1.6 2 m on the ground at 0.5 m/px", 4, 1, 0.5, 2, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(60, 40, c.ppmm, c.mp);
    lv.v.magnify = c.magnify;
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, c.width);
    fsd.metres = c.metres;
    EXPECT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{5, 20}, {55, 20}}), fsd));
    EXPECT_EQ(lv.inkInColumn(30), c.rows);
  }
}

TEST(LineDraw, DashPhaseContinuesAcrossVertices) {
  // Dash 2 mm and gap 1 mm at 4 px/mm: 8 on, 4 off. The first leg is 10 px
  // long, so the second leg starts 2 px into a gap.
  LdView lv(60, 60);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  ldPlain(fsd, 0.2);
  fsd.line->base.linetype = l_Dashed;
  fsd.line->base.dash = 2;
  fsd.line->base.gap = 1;
  ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{10, 10}, {20, 10}, {20, 50}}), fsd));
  std::string first, second;
  for (int32_t x = 10; x < 20; ++x) first += lv.px(x, 10) == 0 ? '#' : '.';
  for (int32_t y = 11; y < 35; ++y) second += lv.px(20, y) == 0 ? '#' : '.';
  EXPECT_EQ(first, "########..");
  EXPECT_EQ(second, ".########....########...");
}

TEST(LineDraw, ColourProcessingAndOpacity) {
  // A red line of 1 mm on white; the pixel on the line after each setting.
  struct Case {
    const char* id;
    bool ghost;
    int32_t intensity, opacity;
    uint32_t expect;
  } cases[] = {
      {"colour-1.1 full", false, 0, 100, 0x0000FF},
      {"colour-1.2 intensity 100", false, 100, 100, 0x0000FF},
      {"colour-1.3 intensity 50 half-way to white", false, 50, 100, 0x8080FF},
      {"colour-1.4 ghost", true, 0, 100, 0xDCDCDC},
      {"colour-1.5 opacity 50", false, 0, 50, 0x8080FF},
      {"colour-1.6 ghost at opacity 50", true, 50, 50, 0xEEEEEE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(40, 20);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 1);
    fsd.line->base.colour = 0x0000FF;
    fsd.line->base.opacity = c.opacity;
    ms.lineDraw->ghost = c.ghost;
    ms.lineDraw->intensity = c.intensity;
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{5, 10}, {35, 10}}), fsd));
    EXPECT_EQ(lv.px(20, 10), c.expect);
    EXPECT_EQ(lv.inkInColumn(20), 4);
  }
}

TEST(LineDraw, ArrowHeadsAndRings) {
  // A 4 mm fine arrow at 4 px/mm: 16 px long, 4 px to either side; a 3 mm
  // line (12 px) widens the head to 6 px a side.
  struct Case {
    const char* id;
    int32_t type;
    double lineWidth;
    std::vector<std::pair<int32_t, int32_t>> ink, clear;
  } cases[] = {
      {"end-1.1 fine arrow",
       end_arrowfine,
       0.25,
       {{45, 27}, {45, 33}, {56, 30}, {50, 28}},
       {{45, 25}, {45, 35}, {61, 30}, {50, 26}}},
      {"end-1.2 fine arrow on a wide line",
       end_arrowfine,
       3,
       {{45, 25}, {45, 35}},
       {{45, 23}, {45, 37}, {61, 30}}},
      {"end-1.3 ring", end_ring, 0.25, {{60, 23}, {60, 37}, {53, 30}}, {{60, 30}, {61, 31}}},
      {"end-1.4 blob", end_blob, 0.25, {{60, 30}, {60, 23}, {67, 30}}, {{60, 21}, {69, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(80, 60);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, c.lineWidth);
    fsd.line->finish.endtype = c.type;
    fsd.line->finish.size = 4;
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{10, 30}, {60, 30}}), fsd));
    for (auto [x, y] : c.ink) EXPECT_EQ(lv.px(x, y), 0u) << x << "," << y;
    for (auto [x, y] : c.clear) EXPECT_EQ(lv.px(x, y), 0xFFFFFFu) << x << "," << y;
  }
  // The head runs 16 px back from the tip and no further.
  LdView lv(80, 60);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  ldPlain(fsd, 0.25);
  fsd.line->base.linetype = l_solid;
  fsd.line->finish.endtype = end_arrowfine;
  fsd.line->finish.size = 4;
  ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{10, 30}, {60, 30}}), fsd));
  int32_t first = -1;
  for (int32_t x = 0; x < 80 && first < 0; ++x)
    if (lv.px(x, 27) == 0) first = x;
  EXPECT_GE(first, 43);
  EXPECT_LE(first, 46);
}

// Centres of the runs of a colour along row y.
std::vector<double> ldRunCentres(LdView& lv, int32_t y, uint32_t colour) {
  std::vector<double> r;
  int32_t start = -1;
  for (int32_t x = 0; x <= lv.bm.width(); ++x) {
    const bool on = x < lv.bm.width() && lv.px(x, y) == colour;
    if (on && start < 0) start = x;
    if (!on && start >= 0) {
      r.push_back((start + x - 1) / 2.0);
      start = -1;
    }
  }
  return r;
}

// The runs stand within a pixel of the expected places (a small circle is
// not drawn symmetrically about its centre), shifted by offset.
void ldNear(const std::vector<double>& got, const std::vector<double>& expect, double offset) {
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i] - offset, expect[i], 1) << i;
}

TEST(LineDraw, SymbolsAlongTheLine) {
  // 1 px/mm, so that spacings in mm are pixels; the base line is l_none,
  // which still draws its symbols.
  struct Case {
    const char* id;
    int32_t second;
    std::vector<double> red, blue;
  } cases[] = {
      {"symbols-1.1 two symbols 10 and 20", symb_circle_solid, {5, 35, 65, 95}, {15, 45, 75}},
      {"symbols-1.2 second none: the first throughout",
       symb_none,
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(120, 20, 1);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 1);
    TFancyLineData& l = *fsd.line;
    l.base.linetype = l_none;
    l.base.withsymbols = true;
    l.symbol.symboltype = symb_circle_solid;
    l.symbol.colour = 0x0000FF;
    l.symbol.size = 3;
    l.symbol.spacing = 10;
    l.symbol2.symboltype = c.second;
    l.symbol2.colour = 0xFF0000;
    l.symbol2.size = 3;
    l.symbol2.spacing = 20;
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{10, 10}, {110, 10}}), fsd));
    std::vector<double> red = ldRunCentres(lv, 10, 0x0000FF), blue = ldRunCentres(lv, 10, 0xFF0000);
    ldNear(red, c.red, 10);
    ldNear(blue, c.blue, 10);
  }
}

TEST(LineDraw, SymbolsOnVertices) {
  // A first vertex repeated by the second has no direction: it gets no
  // symbol and does not advance the alternation.
  LdView lv(120, 40, 1);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  ldPlain(fsd, 1);
  TFancyLineData& l = *fsd.line;
  l.base.linetype = l_none;
  l.base.withsymbols = true;
  l.symbol.spacingtype = symbolspace_vertex;
  l.symbol.symboltype = symb_circle_solid;
  l.symbol.colour = 0x0000FF;
  l.symbol.size = 3;
  l.symbol2.symboltype = symb_circle_solid;
  l.symbol2.colour = 0xFF0000;
  l.symbol2.size = 3;
  Tpoints pts{{10, 20}, {10, 20}, {40, 20}, {70, 20}, {100, 20}};
  ms.lineDraw->Draw(lv.v, pts, fsd); // the base line alone: l_none draws nothing
  EXPECT_EQ(lv.inkTotal(), 0);
  ms.lineDraw->doSymbols(pts, fsd);
  ldNear(ldRunCentres(lv, 20, 0x0000FF), {10, 70}, 0);
  ldNear(ldRunCentres(lv, 20, 0xFF0000), {40, 100}, 0);
}

TEST(LineDraw, EffectSpacingLimits) {
  // ef_lines marks on the right of a line along row 10; their columns show
  // the spacing: 0.1 mm is drawn as 1 mm, and a positive spacing is at
  // least 4 px.
  struct Case {
    const char* id;
    double ppmm, spacing;
    int32_t step;
  } cases[] = {
      {"effect-1.1 0.1 mm drawn as 1 mm", 8, 0.1, 8},
      {"effect-1.2 plain 2 mm", 4, 2, 8},
      {"effect-1.3 at least 4 px", 2, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(100, 40, c.ppmm);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 0.1);
    TFancyLineData& l = *fsd.line;
    l.base.linetype = l_none;
    l.righteffect.effecttype = ef_lines;
    l.righteffect.spacing = c.spacing;
    l.righteffect.width = 2;
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{10, 10}, {90, 10}}), fsd));
    const std::vector<double> at = ldRunCentres(lv, 12, 0);
    ASSERT_GE(at.size(), 3u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.step, 1);
  }
}

TEST(LineDraw, MillimetreLineAtNationalGridCoordinates) {
  // Near TQ 300 800 at 4 cm a pixel: a 20 m line of 1 mm is 500 px long
  // and 4 px wide, placed to the pixel.
  LdView lv(600, 40, 4, 0.04, 529990, 179999);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  ldPlain(fsd, 1);
  ASSERT_TRUE(ms.lineDraw->Draw(lv.v, Txyvalues{{529992, 180000}, {530012, 180000}}, fsd));
  EXPECT_EQ(lv.inkInColumn(300), 4);
  std::vector<double> row = ldRunCentres(lv, 15, 0);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_NEAR(row[0], 300, 1);
  EXPECT_EQ(lv.px(49, 15), 0xFFFFFFu);
  EXPECT_EQ(lv.px(51, 15), 0u);
  EXPECT_EQ(lv.px(549, 15), 0u);
  EXPECT_EQ(lv.px(551, 15), 0xFFFFFFu);
}

TEST(LineDraw, PointsThatAreNotFiniteAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Txyvalues& xy : {Txyvalues{{1, 1}, {nan, 5}, {30, 5}}, Txyvalues{{1, 1}, {inf, 5}},
                              Txyvalues{{1, -inf}, {20, 5}}}) {
    LdView lv(40, 20);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 1);
    fsd.line->base.withback = true;
    EXPECT_FALSE(ms.lineDraw->DrawBackground(lv.v, xy, fsd));
    EXPECT_FALSE(ms.lineDraw->Draw(lv.v, xy, fsd));
    EXPECT_NE(ms.lineDraw->err().find("not a finite number"), std::string::npos);
    EXPECT_EQ(lv.inkTotal(), 0);
  }
}

TEST(LineDraw, DegenerateStylesDrawWithoutATrap) {
  // Zero widths, sizes and spacings, a line folding back on itself and a
  // view of very low resolution run without a floating-point division by zero
  // or invalid operation.
  std::vector<std::function<void(TFancyStyleData&)>> styles = {
      [](TFancyStyleData& f) { f.line->base.width = 0; },
      [](TFancyStyleData& f) {
        f.line->start.endtype = end_arrow;
        f.line->start.size = 0;
        f.line->finish.endtype = end_ring;
        f.line->finish.size = 0;
      },
      [](TFancyStyleData& f) {
        f.line->righteffect.effecttype = ef_variableband;
        f.line->righteffect.width = 0;
        f.line->lefteffect.effecttype = ef_varEmbankment;
        f.line->lefteffect.spacing = 0;
        f.line->lefteffect.width = 0;
      },
      [](TFancyStyleData& f) {
        f.line->centreeffect.effecttype = ef_footstep;
        f.line->centreeffect.spacing = -1;
        f.line->centreeffect.randomwidth = 100;
        f.line->base.withsymbols = true;
        f.line->symbol.spacingtype = symbolspace_random;
        f.line->symbol2.symboltype = symb_circle_solid;
        f.line->symbol2.spacing = 0;
      },
      [](TFancyStyleData& f) {
        f.line->base.withsymbols = true;
        f.line->symbol.spacingtype = symbolspace_vertex;
        f.line->base.dash = 0;
        f.line->base.gap = 0;
        f.line->base.linetype = l_DotDotDash;
      },
  };
  for (size_t i = 0; i < styles.size(); ++i) {
    SCOPED_TRACE(i);
    for (double ppmm : {4.0, 0.01}) {
      LdView lv(60, 40, ppmm);
      TmicroStyle ms("");
      TFancyStyleData fsd;
      ldPlain(fsd, 0.5);
      styles[i](fsd);
      const Txyvalues xy = lv.line({{10, 10}, {40, 10}, {10, 10}, {10, 30}, {10, 30}});
      feenableexcept(FE_DIVBYZERO | FE_INVALID);
      ms.lineDraw->DrawBackground(lv.v, xy, fsd);
      const bool drawn = ms.lineDraw->Draw(lv.v, xy, fsd, true);
      fedisableexcept(FE_DIVBYZERO | FE_INVALID);
      EXPECT_TRUE(drawn);
    }
  }
}

// Sub-lines stand on the edges of the base line as it is drawn: on a line
// whose points fall between pixels they sit the same distance either side
// of the base line's pixels, all along it.
TEST(LineDraw, SubLinesStandEvenlyEitherSideOfTheBaseLine) {
  struct Case {
    const char* id;
    double x1, y1, x2, y2; // screen points, between pixels
  } cases[] = {
      {"side-1.1 horizontal on pixel rows", 10, 30, 90, 30},
      {"side-1.2 horizontal 0.45 px below a row", 10, 30.45, 90, 30.45},
      {"side-1.3 horizontal 0.2 px below a row", 10, 30.2, 90, 30.2},
      {"side-1.4 horizontal 0.45 px above a row", 10, 29.55, 90, 29.55},
      {"side-1.5 vertical 0.3 px right of a column", 50.3, 5, 50.3, 55},
  };
  // Base 0.3 mm (1 px at 4 px/mm), its edges 0.6 px either side of its
  // centre; sub-lines 0.2 mm (1 px), left red, right blue.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const bool horizontal = c.y1 == c.y2;
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 0.3);
    LdView base(100, 60);
    ASSERT_TRUE(ms.lineDraw->Draw(base.v, base.line({{c.x1, c.y1}, {c.x2, c.y2}}), fsd));
    fsd.line->left.linetype = l_solid;
    fsd.line->left.colour = 0x0000FF;
    fsd.line->right.linetype = l_solid;
    fsd.line->right.colour = 0xFF0000;
    LdView lv(100, 60);
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{c.x1, c.y1}, {c.x2, c.y2}}), fsd));
    // Along the middle of the line: where the base, the red and the blue are.
    for (int32_t a = 20; a <= 40; ++a) {
      int32_t at = -1, red = -1, blue = -1;
      for (int32_t b = 0; b < (horizontal ? 60 : 100); ++b) {
        const int32_t x = horizontal ? a : b, y = horizontal ? b : a;
        if (base.px(x, y) == 0) at = b;
        if (lv.px(x, y) == 0x0000FF) red = b;
        if (lv.px(x, y) == 0xFF0000) blue = b;
      }
      ASSERT_GE(at, 0) << "at " << a;
      ASSERT_GE(red, 0) << "at " << a;
      ASSERT_GE(blue, 0) << "at " << a;
      // Left of travel is up for a line drawn rightwards, right for one drawn downwards.
      EXPECT_EQ(horizontal ? at - red : red - at, 1) << "at " << a;
      EXPECT_EQ(horizontal ? blue - at : at - blue, 1) << "at " << a;
    }
  }
}

// A zigzag whose corner lies far outside the view still starts its next
// stroke from that corner: the stroke into the view runs diagonally, not
// along the line.
TEST(LineDraw, ZigzagStrokesEnterTheViewFromTheirCorners) {
  struct Case {
    const char* id;
    int32_t type;
    std::vector<int32_t> inkRows; // rows of column 5 with ink
  } cases[] = {
      // corner (-20, 34) to (20, 30): y = 31.5 at x = 5
      {"zigzag-1.1 zigzag", ef_zigzag, {31, 32}},
      // and from the second pass's corner (-20, 26): y = 28.5
      {"zigzag-1.2 diamonds", ef_diamonds, {28, 29, 31, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LdView lv(200, 60);
    TmicroStyle ms("");
    TFancyStyleData fsd;
    ldPlain(fsd, 0.2);
    fsd.line->base.linetype = l_none;
    fsd.line->centreeffect.effecttype = c.type;
    fsd.line->centreeffect.width = 1;    // 4 px
    fsd.line->centreeffect.spacing = 10; // 40 px: marks at -60, -20, 20, 60 ...
    ASSERT_TRUE(ms.lineDraw->Draw(lv.v, lv.line({{-60, 30}, {190, 30}}), fsd));
    for (int32_t y = 20; y < 40; ++y) {
      const bool ink = lv.px(5, y) != 0xFFFFFF;
      const bool want = std::find(c.inkRows.begin(), c.inkRows.end(), y) != c.inkRows.end();
      EXPECT_EQ(ink, want) << "row " << y;
    }
  }
}

// A centre zigzag is one polyline through its corners: every spacing along
// the line (carried over the bends), alternately on the line and the mark
// width to its right; nothing else is drawn (no stroke back to the start).
TEST(LineDraw, CentreZigzagIsThePolylineThroughItsCorners) {
  const std::vector<TPoint> line{{20, 90}, {80, 40}, {130, 80}, {180, 30}};
  const double ds = 20, dw = 12; // spacing 5 mm and width 3 mm at 4 px/mm
  std::vector<TPoint> corners;
  double v = 0;
  int32_t k = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y;
    const double d = std::hypot(dx, dy), ux = dx / d, uy = dy / d;
    for (; v < d; ++k, v += ds) {
      const double x = std::nearbyint(line[i].x + v * ux), y = std::nearbyint(line[i].y + v * uy);
      corners.push_back(
          k % 2 ? TPoint{int32_t(std::nearbyint(x - uy * dw)), int32_t(std::nearbyint(y + ux * dw))}
                : TPoint{int32_t(x), int32_t(y)});
    }
    v -= d;
  }
  ASSERT_GE(corners.size(), 10u);
  LdView drawn(200, 120), want(200, 120);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  ldPlain(fsd, 0.2);
  fsd.line->base.linetype = l_none;
  fsd.line->centreeffect.effecttype = ef_zigzag;
  fsd.line->centreeffect.width = 3;
  fsd.line->centreeffect.spacing = 5;
  Txyvalues xy;
  for (const TPoint& p : line) xy.push_back(drawn.at(p.x, p.y));
  ASSERT_TRUE(ms.lineDraw->Draw(drawn.v, xy, fsd));
  Tcanvas& cv = *want.bm.getcv();
  cv.Pen.Handle = createOs().solidpen(0, 1);
  cv.Polyline(corners.data(), int32_t(corners.size()));
  int32_t differ = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 200; ++x) differ += drawn.px(x, y) != want.px(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(drawn.inkTotal(), 100);
}

// One cell of the sheet: a zigzag line across a 96 x 64 cell.
void ldCell(LdView& lv, TmicroStyle& ms, int32_t cell,
            const std::function<void(TFancyStyleData&)>& style) {
  const int32_t cx = (cell % 8) * 96, cy = (cell / 8) * 64;
  TFancyStyleData fsd;
  ldPlain(fsd, 0.5);
  style(fsd);
  const Txyvalues xy = lv.line({{cx + 12.0, cy + 44.0},
                                {cx + 40.0, cy + 20.0},
                                {cx + 60.0, cy + 40.0},
                                {cx + 84.0, cy + 22.0}});
  ms.lineDraw->DrawBackground(lv.v, xy, fsd);
  ms.lineDraw->Draw(lv.v, xy, fsd, false);
  ms.lineDraw->ghost = false;
  ms.lineDraw->intensity = 0;
}

TEST(LineDraw, SheetMatchesReference) {
  LdView lv(8 * 96, 8 * 64);
  TmicroStyle ms("");
  std::vector<std::function<void(TFancyStyleData&)>> cells;
  for (int32_t t : {l_solid, l_Dashed, l_dots, l_DotDash, l_DotDotDash})
    for (int32_t op : {100, 50})
      cells.push_back([t, op](TFancyStyleData& f) {
        f.line->base.linetype = t;
        f.line->base.width = 1;
        f.line->base.colour = 0x804000;
        f.line->base.opacity = op;
      });
  for (int32_t e = end_blob; e <= end_arrowfine; ++e)
    cells.push_back([e](TFancyStyleData& f) {
      f.line->start.endtype = e;
      f.line->finish.endtype = e;
      f.line->start.size = 3;
      f.line->finish.size = 3;
      f.line->base.opacity = e % 2 ? 100 : 50;
    });
  for (int32_t e :
       {ef_zigzag, ef_diamonds, ef_zipper, ef_beads, ef_crosses, ef_diagCrosses, ef_hedge, ef_arrow,
        ef_band, ef_variableband, ef_embankment, ef_cutting, ef_lines, ef_randomlines,
        ef_slopelines, ef_dots, ef_footstep, ef_varEmbankment})
    for (int32_t op : {100, 50})
      cells.push_back([e, op](TFancyStyleData& f) {
        f.line->righteffect.effecttype = e;
        f.line->righteffect.colour = 0x008000;
        f.line->righteffect.width = 2;
        f.line->righteffect.spacing = 2;
        f.line->righteffect.opacity = op;
        if (op == 50) {
          f.line->lefteffect.effecttype = e;
          f.line->lefteffect.colour = 0x0000C0;
          f.line->lefteffect.width = 1.5;
          f.line->lefteffect.spacing = 3;
        }
      });
  cells.push_back([](TFancyStyleData& f) { // casing under a base line
    f.line->base.width = 1.5;
    f.line->base.colour = 0x00C0FF;
    f.line->base.withback = true;
    f.line->base.backcolour = 0x202020;
    f.line->base.backextrawidth = 1;
  });
  cells.push_back([](TFancyStyleData& f) { // centre line and both sub-lines
    f.line->base.width = 2;
    f.line->base.colour = 0xC0C0C0;
    f.line->centre.linetype = l_Dashed;
    f.line->centre.colour = 0x0000FF;
    f.line->left.linetype = l_solid;
    f.line->left.colour = 0xFF0000;
    f.line->right.linetype = l_dots;
    f.line->right.colour = 0x008000;
    f.line->right.width = 0.5;
  });
  cells.push_back([](TFancyStyleData& f) { // symbols along the line
    f.line->base.withsymbols = true;
    f.line->symbol.symboltype = symb_triangle_solid;
    f.line->symbol.size = 2.5;
    f.line->symbol.spacing = 5;
    f.line->symbol.colour = 0x0000C0;
    f.line->symbol.align = symbol_horizontalaxis;
    f.line->symbol2.symboltype = symb_square_empty;
    f.line->symbol2.size = 2;
    f.line->symbol2.spacing = 5;
    f.line->symbol2.align = symbol_verticalaxis;
  });
  cells.push_back([](TFancyStyleData& f) { // a centre effect
    f.line->centreeffect.effecttype = ef_crosses;
    f.line->centreeffect.width = 2;
    f.line->centreeffect.spacing = 3;
  });
  int32_t cell = 0;
  for (auto& c : cells) ldCell(lv, ms, cell++, c);
  // Ghosted and faded versions of a casing with an arrow.
  auto rich = [](TFancyStyleData& f) {
    f.line->base.width = 1;
    f.line->base.colour = 0x0000FF;
    f.line->base.withback = true;
    f.line->base.backcolour = 0x000000;
    f.line->base.backextrawidth = 0.6;
    f.line->finish.endtype = end_arrow;
    f.line->righteffect.effecttype = ef_hedge;
    f.line->righteffect.colour = 0x008000;
  };
  ms.lineDraw->ghost = true;
  ldCell(lv, ms, cell++, rich);
  ms.lineDraw->intensity = 40;
  ldCell(lv, ms, cell++, rich);
  ASSERT_LE(cell, 64);

  const std::string out = kvtest::freshDir("lines") + "lines_sheet.png";
  ASSERT_TRUE(writePng(out, *lv.bm.getBitmap()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/lines_sheet.png", 8, 40));
}

} // namespace
