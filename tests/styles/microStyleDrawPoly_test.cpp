// Polygon fills drawn from a style go through the rasteriser's fill of the
// same kind with the style's lengths in pixels: the dashed hatches through
// the pixel hatch, the plain hatches through the two-hatch pen fill. Ground
// sizes of the line drawer follow the legend scale (declared with the
// rasteriser) without changing the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

namespace {

struct DpOs {
  DpOs() { createOs(); }
};

// A white 64 x 48 bitmap at 4 px/mm and 1 m a pixel; screen (x, y) is world (x, 48 - y).
struct DpView : DpOs {
  Tview v;
  Tbm24 bm;
  DpView() {
    bm.setsize(64, 48);
    bm.fillWhite();
    v.box = TRect{0, 0, 64, 48};
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 32;
    v.centrey = 24;
    v.setbm24(&bm);
  }
  std::vector<uint8_t> pixels() {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < bm.height(); ++y) r.insert(r.end(), bm.rowPt(y), bm.rowPt(y) + 3 * 64);
    return r;
  }
};

TEST(DrawPolygonFills, HatchesTakeTheirRoute) {
  const TpolyXyValues ring{{{6, 6}, {58, 10}, {50, 42}, {8, 40}, {6, 6}}};
  struct Case {
    const char* id;
    int32_t fillType;
    std::function<void(TpolyClip&, Tbm24&)> expect;
  } cases[] = {
      // Lengths / 1.414: width 0.2 mm -> 1 px, spacing 2 mm -> 6 px (the pixel
      // hatch widens diagonal spacings itself), dash 2, dot 0.5 and gap 1 mm ->
      // 6, 1 and 3 px.
      {"hatch-1.1 dashed cross hatch through the pixel hatch", 104,
       [](TpolyClip& pc, Tbm24& bm) {
         pc.Fill(bm, 0xDCFFFF, 60);
         pc.FillWithHatch(bm, 4, 21, 0x0000C0, 1, 6, 6, 1, 3);
       }},
      // The pen fill: a diagonal spacing of 2 mm is 2 x 1.414 / 1.414 mm,
      // 8 px; the second hatch is absent (type 19) with its default lengths.
      {"hatch-1.2 cross hatch through the pen fill", 4,
       [](TpolyClip& pc, Tbm24& bm) {
         pc.Fill(bm, 0xDCFFFF, 60);
         pc.FillWithHatch(bm, 4, 21, 0x0000C0, 1, 8, 6, 1, 3, 100, 19, 0, 1, 12, 6, 1, 3, 100);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroStyle ms("");
    ms.wantBorders = false;
    DpView drawn, direct;
    Tgob ob;
    ob.fobtype = o_polyGon;
    ob.xy = ring;
    ob.updateBounds(false);
    ob.microstyle = {{fill_type, c.fillType},       {fill_hatch_type, 21},
                     {fill_hatch_colour, 0x0000C0}, {fill_hatch_width, 20},
                     {fill_hatch_spacing, 200},     {fill_opacity, 60}};
    ASSERT_TRUE(ms.Draw(drawn.v, ob));
    TpolyClip pc;
    ASSERT_TRUE(pc.Polygon(direct.v, ob.xy, ob.x1, ob.y1, ob.x2, ob.y2));
    c.expect(pc, direct.bm);
    const std::vector<uint8_t> a = drawn.pixels(), b = direct.pixels();
    int32_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    EXPECT_EQ(differ, 0);
  }
}

// A polygon read from a file or made by code may never have had its box
// measured: it draws exactly as one whose box was, and keeps the box. The
// view is away from the world origin, as maps on a national grid are.
TEST(DrawPolygonFills, UnmeasuredBoundsAreMeasuredBeforeDrawing) {
  const TpolyXyValues ring{{{1006, 2006}, {1058, 2010}, {1050, 2042}, {1008, 2040}, {1006, 2006}}};
  const Tpoints style{{fill_type, 1}, {fill_colour, 0x20A020}, {fill_opacity, 100}};
  auto away = [](DpView& dv) {
    dv.v.centrex = 1032;
    dv.v.centrey = 2024;
  };
  DpView measured;
  away(measured);
  {
    TmicroStyle ms("");
    Tgob ob;
    ob.fobtype = o_polyGon;
    ob.xy = ring;
    ob.updateBounds(false);
    ob.microstyle = style;
    ASSERT_TRUE(ms.Draw(measured.v, ob));
  }
  const std::vector<uint8_t> want = measured.pixels();
  ASSERT_NE(std::count(want.begin(), want.end(), 255), std::ptrdiff_t(want.size()));
  struct Case {
    const char* id;
    double x1, y1, x2, y2;
  } cases[] = {
      {"bounds-1.1 never measured", 0, 0, 0, 0},
      {"bounds-1.2 upside down", 1058, 2042, 1006, 2006},
      {"bounds-1.3 not numbers", NAN, 0, NAN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroStyle ms("");
    DpView drawn;
    away(drawn);
    Tgob ob;
    ob.fobtype = o_polyGon;
    ob.xy = ring;
    ob.microstyle = style;
    ob.x1 = c.x1;
    ob.y1 = c.y1;
    ob.x2 = c.x2;
    ob.y2 = c.y2;
    ASSERT_TRUE(ms.Draw(drawn.v, ob));
    EXPECT_EQ(drawn.pixels(), want);
    EXPECT_EQ(ob.x1, 1006);
    EXPECT_EQ(ob.y1, 2006);
    EXPECT_EQ(ob.x2, 1058);
    EXPECT_EQ(ob.y2, 2042);
  }
}

TEST(LineDrawSizes, GroundAtTheLegendScale) {
  // 2 m on the ground at 1 : 1000 and 4 px/mm is 8 px; while a legend
  // draws at 1 : 2000 it is 4 px, and the view keeps its own scale.
  DpView lv;
  lv.v.setmp(0.25);
  TmicroStyle ms("");
  TlineDraw& ld = *ms.lineDraw;
  ld.fview = &lv.v;
  ld.asMetres = true;
  EXPECT_EQ(ld.px(2), 8);
  scaleForLegend = 2000;
  EXPECT_EQ(ld.px(2), 4);
  EXPECT_DOUBLE_EQ(ld.pxd(0.1), 0.2);
  scaleForLegend = 0;
  EXPECT_DOUBLE_EQ(lv.v.scale(), 1000);
  EXPECT_DOUBLE_EQ(lv.v.mp(), 0.25);
  ld.asMetres = false;
  EXPECT_EQ(ld.px(2), 8); // millimetres on paper ignore the legend scale
}

} // namespace
