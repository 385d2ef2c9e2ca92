// Drawing objects from their styles: each type from its own list and from a
// given list, point symbol sizes and the no-symbol point, casings of every
// part before any main line, selection states, polygon boundaries by border
// option, polygons outside the view, road bases and points that are not
// finite.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

namespace {

struct DvOs {
  DvOs() { createOs(); }
};

// A white w x h bitmap at 4 px/mm and 1 m a pixel; screen (sx, sy) is world
// (sx, h - sy).
struct DvView : DvOs {
  Tview v;
  Tbm24 bm;
  int32_t h;
  DvView(int32_t w, int32_t h_) : h(h_) {
    bm.setsize(w, h);
    bm.fillWhite();
    v.box = TRect{0, 0, w, h};
    v.setppmm(4);
    v.setmp(1);
    v.centrex = w / 2.0;
    v.centrey = h / 2.0;
    v.setbm24(&bm);
  }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  int32_t ink(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x) n += px(x, y) == colour;
    return n;
  }
  int32_t inkNotWhite() { return bm.width() * bm.height() - ink(0xFFFFFF); }
  std::vector<uint8_t> pixels() {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < bm.height(); ++y)
      r.insert(r.end(), bm.rowPt(y), bm.rowPt(y) + 3 * bm.width());
    return r;
  }
  // An object of the type through screen points (one part each).
  void make(Tgob& ob, int32_t type, std::initializer_list<Tpoints> parts) {
    ob.fobtype = type;
    ob.xy.clear();
    for (const Tpoints& part : parts) {
      Txyvalues w;
      for (const TPoint& p : part) w.push_back(xyrec{double(p.x), double(h - p.y)});
      ob.xy.push_back(w);
    }
    ob.updateBounds(false);
  }
};

TEST(DrawObjects, OwnStyleAndGivenList) {
  // Each type drawn red from its own list, then blue from a given list.
  struct Case {
    const char* id;
    int32_t type;
    std::initializer_list<Tpoints> parts;
    int32_t colourCode;
    TPoint probe;
  } cases[] = {
      {"own-1.1 point", o_point, {{{30, 20}}}, symbol_colour, {30, 20}},
      {"own-1.2 line", o_line, {{{5, 20}, {55, 20}}}, line_colour, {30, 20}},
      {"own-1.3 multi-line",
       o_multiline,
       {{{5, 10}, {55, 10}}, {{5, 30}, {55, 30}}},
       line_colour,
       {30, 30}},
      {"own-1.4 polygon",
       o_polyGon,
       {{{5, 5}, {55, 5}, {55, 35}, {5, 35}, {5, 5}}},
       fill_colour,
       {30, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroStyle ms("");
    Tgob ob;
    DvView own(60, 40), given(60, 40);
    own.make(ob, c.type, c.parts);
    ob.microstyle = {{c.colourCode, 0x0000FF}};
    if (c.type == o_polyGon) ob.microstyle.push_back({fill_opacity, 100});
    Tpoints list{{c.colourCode, 0xFF0000}};
    if (c.type == o_polyGon) list.push_back({fill_opacity, 100});
    EXPECT_TRUE(ms.Draw(own.v, ob));
    EXPECT_TRUE(ms.Draw(given.v, ob, false, &list));
    EXPECT_EQ(own.px(c.probe.x, c.probe.y), 0x0000FFu);
    EXPECT_EQ(given.px(c.probe.x, c.probe.y), 0xFF0000u);
    // The given list leaves the object's own list as it was.
    EXPECT_EQ(ob.microstyle[0], (TPoint{c.colourCode, 0x0000FF}));
  }
}

// A text object "Text" 16 px high at screen points.
void dvText(DvView& dv, Tgob& ob, std::initializer_list<TPoint> pts, double rotation) {
  dv.make(ob, o_text, {Tpoints(pts)});
  ob.fcaption = "Text";
  ob.textheight = 16;
  ob.textrotation = rotation;
}

TEST(DrawObjects, TextFromOwnStyleAndGivenList) {
  TmicroStyle ms("");
  DvView own(100, 60), given(100, 60);
  Tgob ob;
  dvText(own, ob, {{20, 40}}, 0);
  ob.microstyle = {{text_colour, 0x0000FF}};
  Tpoints list{{text_colour, 0xFF0000}};
  ASSERT_TRUE(ms.Draw(own.v, ob));
  ASSERT_TRUE(ms.Draw(given.v, ob, false, &list));
  EXPECT_GT(own.ink(0x0000FF), 40);
  EXPECT_EQ(own.ink(0xFF0000), 0);
  EXPECT_GT(given.ink(0xFF0000), 40);
  EXPECT_EQ(given.ink(0x0000FF), 0);
}

TEST(DrawObjects, TextRotationFromItsPoints) {
  // Two points set the angle (the stored rotation is ignored), two equal
  // points mean 0; one point uses the stored rotation.
  struct Case {
    const char* id;
    std::initializer_list<TPoint> pts;
    double stored, same; // the one-point rotation drawing the same
  } cases[] = {
      {"text-1.1 along two points", {{30, 50}, {30, 10}}, 0, 90},
      {"text-1.2 two equal points", {{30, 50}, {30, 50}}, 90, 0},
      {"text-1.3 level points", {{30, 50}, {80, 50}}, 45, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroStyle ms("");
    DvView two(100, 60), one(100, 60);
    Tgob a, b;
    dvText(two, a, c.pts, c.stored);
    dvText(one, b, {*c.pts.begin()}, c.same);
    ASSERT_TRUE(ms.Draw(two.v, a));
    ASSERT_TRUE(ms.Draw(one.v, b));
    EXPECT_GT(two.inkNotWhite(), 40);
    EXPECT_EQ(two.pixels(), one.pixels());
  }
}

TEST(DrawObjects, TextBoundsOnlyGrow) {
  TmicroStyle ms("");
  DvView dv(100, 60);
  Tgob ob;
  dvText(dv, ob, {{20, 40}}, 0);
  // Bounds of the bare point grow to hold the caption drawn.
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_LT(ob.x1, ob.x2 - 20);
  EXPECT_LT(ob.y1, ob.y2 - 8);
  // Bounds already wider than the caption stay as they are.
  ob.x1 = -500, ob.y1 = -400, ob.x2 = 700, ob.y2 = 800;
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_EQ(ob.x1, -500);
  EXPECT_EQ(ob.y1, -400);
  EXPECT_EQ(ob.x2, 700);
  EXPECT_EQ(ob.y2, 800);
  // A stretched text draws along its points and also only grows its bounds.
  Tgob st;
  DvView sv(100, 60);
  dvText(sv, st, {{10, 40}, {90, 40}}, 0);
  st.fHjustify = 32;
  const double x1 = st.x1, x2 = st.x2;
  ASSERT_TRUE(ms.Draw(sv.v, st));
  EXPECT_GT(sv.inkNotWhite(), 40);
  EXPECT_LE(st.x1, x1);
  EXPECT_GE(st.x2, x2);
}

// A text object whose bounds were never measured, far from the world's
// origin: drawing gives it the box of its point and caption, not one that
// reaches back to the origin.
TEST(DrawObjects, TextWithUnmeasuredBoundsTakesItsOwnBox) {
  TmicroStyle ms("");
  DvView dv(100, 60);
  dv.v.centrex += 400000;
  dv.v.centrey += 300000;
  Tgob ob;
  dvText(dv, ob, {{20, 40}}, 0);
  for (Txyvalues& part : ob.xy)
    for (xyrec& p : part) p.x += 400000, p.y += 300000;
  const xyrec at = ob.xy[0][0];
  ob.x1 = ob.y1 = ob.x2 = ob.y2 = 0;
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_GT(dv.inkNotWhite(), 40);
  EXPECT_LE(ob.x1, at.x);
  EXPECT_GE(ob.x2, at.x + 20);
  EXPECT_GT(ob.x1, at.x - 50);
  EXPECT_LE(ob.y1, at.y);
  EXPECT_GT(ob.y1, at.y - 50);
  EXPECT_LT(ob.y2, at.y + 50);
}

TEST(DrawObjects, TypesWithoutDrawingAndRoadBases) {
  TmicroStyle ms("");
  DvView dv(40, 40);
  Tgob ob;
  for (int32_t type : {o_multipoint, o_arrow, o_note, o_node, o_link}) {
    dv.make(ob, type, {{{5, 5}, {30, 30}}});
    EXPECT_TRUE(ms.Draw(dv.v, ob));
    EXPECT_FALSE(ms.DrawRoadBase(dv.v, ob));
  }
  dv.make(ob, o_line, {{{5, 5}, {30, 30}}});
  EXPECT_FALSE(ms.DrawRoadBase(dv.v, ob));
  EXPECT_FALSE(ms.DrawRoadBase(dv.v, ob, &ob.microstyle.ref()));
  EXPECT_EQ(dv.inkNotWhite(), 0);
}

TEST(DrawObjects, PointSymbolSize) {
  // A symbolMultiply of 0 draws at 100 % and is stored as 100.
  TmicroStyle ms("");
  DvView a(40, 40), b(40, 40);
  Tgob ob;
  a.make(ob, o_point, {{{20, 20}}});
  ob.microstyle = {{symbol_size, 400}};
  ob.symbolMultiply = 0;
  ASSERT_TRUE(ms.Draw(a.v, ob));
  EXPECT_EQ(ob.symbolMultiply, 100);
  ASSERT_TRUE(ms.Draw(b.v, ob));
  EXPECT_EQ(a.pixels(), b.pixels());
  // 4 mm at 4 px/mm: 16 px across.
  int32_t left = 40, right = -1;
  for (int32_t x = 0; x < 40; ++x)
    if (a.px(x, 20) != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR(right - left + 1, 16, 1);
  EXPECT_FALSE(ob.isNoSymbol);
}

TEST(DrawObjects, PointWithoutSymbol) {
  TmicroStyle ms("");
  DvView dv(40, 40);
  Tgob ob;
  dv.make(ob, o_point, {{{20, 20}}});
  ob.microstyle = {{symbol_type, symb_none}};
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_TRUE(ob.isNoSymbol);
  EXPECT_EQ(dv.inkNotWhite(), 0);
  // With a forced colour it marks its place with a 10 px solid circle.
  ms.forcedColour = 0x123456;
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_EQ(dv.inkNotWhite(), dv.ink(0x123456));
  EXPECT_NEAR(dv.ink(0x123456), 3.14159 * 25, 16);
  // A symbol with colours of its own takes the forced colour too in the
  // hit-test picture.
  TsymbolElements* own = ms.fsymbols->getSymbolFromIndex(ms.fsymbols->add());
  own->code = 500;
  TelementRec& disc = *own->getitem(own->add());
  disc.obType = o_circle;
  disc.radius = 90;
  disc.colour = disc.fillColour = 0x00FF00;
  DvView hit(40, 40);
  ob.microstyle = {{symbol_type, 500}};
  ASSERT_TRUE(ms.Draw(hit.v, ob));
  EXPECT_GT(hit.ink(0x123456), 0);
  EXPECT_EQ(hit.ink(0x00FF00), 0);
}

TEST(DrawObjects, CasingsOfAllPartsBeforeAnyMainLine) {
  // A cross of two parts: blue base lines 1 mm wide on red casings 2 mm
  // wide. Where the second part's casing meets the first part's base line,
  // the base line stays on top.
  TmicroStyle ms("");
  DvView dv(80, 60);
  Tgob ob;
  dv.make(ob, o_multiline, {{{10, 30}, {70, 30}}, {{40, 5}, {40, 55}}});
  ob.microstyle = {{line_colour, 0xFF0000},
                   {line_width, 100},
                   {line_withback, 1},
                   {line_backcolour, 0x0000FF},
                   {line_backextrawidth, 100}};
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_EQ(dv.px(37, 30), 0xFF0000u); // first part's base inside the second's casing
  EXPECT_EQ(dv.px(40, 37), 0xFF0000u);
  EXPECT_EQ(dv.px(20, 33), 0x0000FFu); // casing beside a base line
  EXPECT_EQ(dv.px(43, 45), 0x0000FFu);
}

TEST(DrawObjects, SelectedLooksUnselected) {
  std::vector<uint8_t> first;
  for (int32_t state : {gob_normal, gob_selectgroup, gob_select}) {
    TmicroStyle ms("");
    DvView dv(40, 40);
    Tgob ob;
    dv.make(ob, o_line, {{{5, 5}, {35, 30}}});
    ob.microstyle = {{line_width, 80}};
    ASSERT_TRUE(ms.Draw(dv.v, ob, state, nullptr));
    if (first.empty()) first = dv.pixels();
    EXPECT_EQ(dv.pixels(), first) << state;
  }
}

TEST(DrawObjects, PointsThatAreNotFiniteAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int32_t type : {o_point, o_line, o_polyGon}) {
    TmicroStyle ms("");
    DvView dv(40, 40);
    Tgob ob;
    dv.make(ob, type, {{{5, 5}, {30, 30}, {5, 30}, {5, 5}}});
    ob.xy[0][1].y = nan;
    EXPECT_FALSE(ms.Draw(dv.v, ob)) << type;
    EXPECT_NE(ms.err().find("not a finite number"), std::string::npos);
    EXPECT_EQ(dv.inkNotWhite(), 0);
  }
}

TEST(DrawObjects, PolygonBoundaries) {
  // A 40 x 20 rectangle with an empty fill and no edge band: only its
  // boundary shows. Option 3 at 4 px/mm: 1 px dashes and 3 px gaps, 1 px wide.
  struct Case {
    const char* id;
    int32_t option;
    bool want;
    const char* topEdge; // columns 12..27 of the top edge row
  } cases[] = {
      {"border-1.1 base line", 0, true, "################"},
      {"border-1.2 solid black", 2, true, "################"},
      {"border-1.3 dotted", 3, true, "#...#...#...#..."},
      {"border-1.4 none", 4, true, "................"},
      {"border-1.5 borders off", 0, false, "................"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmicroStyle ms("");
    ms.borderOption = c.option;
    ms.wantBorders = c.want;
    DvView dv(60, 40);
    Tgob ob;
    dv.make(ob, o_polyGon, {{{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}});
    ob.microstyle = {{fill_type, f_empty}};
    ASSERT_TRUE(ms.Draw(dv.v, ob));
    EXPECT_EQ(dv.px(30, 20), 0xFFFFFFu); // nothing inside
    std::string edge;
    for (int32_t x = 12; x < 28; ++x) edge += dv.px(x, 10) == 0 ? '#' : '.';
    // The dash pattern starts where the ring does; compare from its first dash.
    if (c.option == 3) edge = edge.substr(edge.find('#')) + std::string(edge.find('#'), '.');
    EXPECT_EQ(edge, c.topEdge);
    if (c.option == 2 || c.option == 3) {
      EXPECT_EQ(dv.px(30, 9), 0xFFFFFFu); // 1 px wide
      EXPECT_EQ(dv.px(30, 11), 0xFFFFFFu);
    }
    EXPECT_TRUE(ms.showBoundaries);
  }
}

TEST(DrawObjects, DegenerateObjectsDrawWithoutATrap) {
  // Objects collapsed to a point, a text of height 0 and an empty fill with
  // an edge run without a floating-point division by zero or invalid operation.
  TmicroStyle ms("");
  ms.showvertices = true;
  DvView dv(40, 40);
  Tgob ob;
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  dv.make(ob, o_polyGon, {{{10, 10}, {10, 10}, {10, 10}, {10, 10}}});
  ob.microstyle = {{fill_type, f_empty}, {fill_edgewidth, 100}, {line_withback, 1}};
  EXPECT_TRUE(ms.Draw(dv.v, ob));
  dv.make(ob, o_line, {{{10, 10}, {10, 10}}});
  ob.microstyle = {{line_finish_type, end_arrow}, {line_withsymbols, 1}};
  EXPECT_TRUE(ms.Draw(dv.v, ob));
  dvText(dv, ob, {{10, 10}, {10, 10}}, 0);
  ob.textheight = 0;
  ob.microstyle = {{text_outline, 1}};
  EXPECT_TRUE(ms.Draw(dv.v, ob));
  ob.fHjustify = 32;
  EXPECT_TRUE(ms.Draw(dv.v, ob));
  fedisableexcept(FE_DIVBYZERO | FE_INVALID);
}

TEST(DrawObjects, PolygonOutsideTheViewDrawsNothing) {
  TmicroStyle ms("");
  DvView dv(40, 40);
  Tgob ob;
  dv.make(ob, o_polyGon, {{{100, 10}, {150, 10}, {150, 30}, {100, 30}, {100, 10}}});
  ob.microstyle = {{fill_opacity, 100}, {line_width, 200}};
  ASSERT_TRUE(ms.Draw(dv.v, ob));
  EXPECT_EQ(dv.inkNotWhite(), 0);
}

} // namespace
