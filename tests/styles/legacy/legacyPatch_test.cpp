// Patches and previews of legacy styles: the preview sizes and margin,
// ellipses and rectangles, compound styles, symbols at 80% of the box,
// wavy lines, greys when disabled, and the manager's style afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

Tstylerec* addStyle(Tstylesetrec& ssr, int32_t type, const std::vector<std::string>& lines) {
  Tstylerec* sr = ssr.add(type);
  for (const std::string& l : lines) sr->a.push_back(l);
  return sr;
}

int32_t countNot(const TdibSection& bm, TColorRef c, const TRect& r) {
  int32_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += bm.pixel(x, y) != c;
  return n;
}

// Rows (top, bottom) holding anything but white.
std::pair<int32_t, int32_t> inkRows(const TdibSection& bm) {
  int32_t top = -1, bottom = -1;
  for (int32_t y = 0; y < bm.height(); ++y)
    if (countNot(bm, clWhite, TRect{0, y, bm.width(), y + 1}) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  return {top, bottom};
}

} // namespace

TEST(LegacyPatch, PreviewsOfEachType) {
  TstyleMan& m = styleman();
  Tstylesetrec ssr;
  Tstylerec* poly = addStyle(
      ssr, 6, {"name=field", "fill.colour=green", "fill.opacity=100", "rectangular preview=no"});
  Tstylerec* rect = addStyle(ssr, 6, {"name=yard", "fill.colour=green", "fill.opacity=100"});
  Tstylerec* point =
      addStyle(ssr, 1, {"name=post", "symbol.type=solid square", "symbol.colour=blue"});
  Tstylerec* wavy = addStyle(ssr, 2, {"name=stream", "line.colour=blue", "line.width=0.5"});
  Tstylerec* chart = addStyle(ssr, 15, {"name=chart"});

  const TdibSection* p = poly->getPreview();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width(), 140);
  EXPECT_EQ(p->height(), 66);
  // The ellipse touches the box inset by 8 pixels, its outline on the
  // box's right and bottom edges.
  EXPECT_EQ(countNot(*p, clWhite, TRect{0, 0, 140, 8}), 0);
  EXPECT_EQ(countNot(*p, clWhite, TRect{0, 59, 140, 66}), 0);
  EXPECT_EQ(countNot(*p, clWhite, TRect{0, 0, 8, 66}), 0);
  EXPECT_EQ(countNot(*p, clWhite, TRect{133, 0, 140, 66}), 0);
  // Without rectangular preview an ellipse: the box's corners stay white.
  EXPECT_EQ(p->pixel(10, 10), clWhite);
  EXPECT_NE(p->pixel(70, 33), clWhite);
  const TdibSection* r = rect->getPreview();
  ASSERT_TRUE(r);
  EXPECT_NE(r->pixel(8, 8), clWhite);
  // A rectangle keeps the white margin of 8 pixels all round.
  EXPECT_EQ(countNot(*r, clWhite, TRect{0, 0, 140, 8}), 0);
  EXPECT_EQ(countNot(*r, clWhite, TRect{0, 58, 140, 66}), 0);
  EXPECT_EQ(countNot(*r, clWhite, TRect{0, 0, 8, 66}), 0);
  EXPECT_EQ(countNot(*r, clWhite, TRect{132, 0, 140, 66}), 0);
  EXPECT_EQ(countNot(*r, clWhite, TRect{8, 8, 132, 58}), 124 * 50);
  EXPECT_EQ(m.styleDef(), m.defStyleDef.get()); // the default style is back

  // A point symbol 80% of the box's height (40 of 50 pixels).
  const TdibSection* s = point->getPreview();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->height(), 50);
  const auto [top, bottom] = inkRows(*s);
  EXPECT_NEAR(bottom - top + 1, 40, 3);
  // A wavy line from edge to edge.
  const TdibSection* w = wavy->getPreview();
  ASSERT_TRUE(w);
  EXPECT_GT(countNot(*w, clWhite, TRect{0, 18, 3, 32}), 0);
  EXPECT_GT(countNot(*w, clWhite, TRect{137, 18, 140, 32}), 0);
  EXPECT_GT(countNot(*w, clWhite, TRect{0, 0, 140, 20}), 0);
  EXPECT_GT(countNot(*w, clWhite, TRect{0, 30, 140, 50}), 0);
  // A chart style gets none.
  EXPECT_EQ(chart->getPreview(), nullptr);
  // An edit drops the preview; the next request draws it again.
  rect->write("fill.colour", "red");
  EXPECT_EQ(rect->preview, nullptr);
  ASSERT_TRUE(rect->getPreview());
  EXPECT_EQ(rect->getPreview()->pixel(70, 33), 0x0000FFu);

  // The preview opens in ImageMagick with its size.
  if (kvtest::haveTool("identify")) {
    const std::string file = kvtest::freshDir("legacy_patch") + "/poly.bmp";
    ASSERT_TRUE(writeBmp(file, *p));
    const kvtest::ToolResult id = kvtest::runTool({"identify", "-format", "%w %h", file});
    EXPECT_EQ(id.out, "140 66");
  }
  m.ppmm = 4;
}

TEST(LegacyPatch, CompoundGreyedAndCappedPatches) {
  TstyleMan& m = styleman();
  Tstylesetrec ssr;
  Tstylerec* compound = addStyle(ssr, 53,
                                 {"name=orchard", "fill.colour=green", "fill.opacity=100",
                                  "symbol.type=solid circle", "symbol.colour=red"});
  Tstyledef sd;
  ssr.apply(compound, sd);
  TdibSection bm(200, 60, 24);
  bm.fill(clWhite);
  {
    Tcanvas c(&bm);
    EXPECT_TRUE(m.Patch(c, TRect{0, 0, 200, 60}, 4));
  }
  m.setStyleDef(nullptr);
  // The fill takes the left half, the symbol sits in the right half's centre.
  EXPECT_EQ(bm.pixel(50, 30), 0x00FF00u);
  EXPECT_EQ(bm.pixel(150, 30), 0x0000FFu);
  EXPECT_EQ(bm.pixel(110, 5), clWhite);

  // Disabled patches are grey; the edge cap leaves the record as it was.
  Tstylerec* edged = addStyle(ssr, 6,
                              {"name=edged", "fill.colour=red", "fill.opacity=50",
                               "fill.edge width=9", "fill.edge colour=blue"});
  ssr.apply(edged, sd);
  TdibSection g(120, 60, 24);
  g.fill(clWhite);
  {
    Tcanvas c(&g);
    EXPECT_TRUE(m.Patch(c, TRect{0, 0, 120, 60}, 4, true, false));
  }
  EXPECT_EQ(sd.Fill->edgewidth, 9);
  m.setStyleDef(nullptr);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      const TColorRef p = g.pixel(x, y);
      ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << x << "," << y;
      ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF) << x << "," << y;
    }
  EXPECT_GT(countNot(g, clWhite, TRect{0, 0, 120, 60}), 1000);
  // A style of another type draws nothing and answers false.
  Tstyledef other;
  other.obType = 15;
  m.setStyleDef(&other);
  TdibSection n(20, 20, 24);
  n.fill(clWhite);
  {
    Tcanvas c(&n);
    EXPECT_FALSE(m.Patch(c, TRect{0, 0, 20, 20}, 4));
  }
  m.setStyleDef(nullptr);
  EXPECT_EQ(countNot(n, clWhite, TRect{0, 0, 20, 20}), 0);
}

TEST(LegacyPatch, RangesSideBySide) {
  TstyleMan& m = styleman();
  TcolourRange cr;
  cr.setdef("range type=colour\r\nband 0=mincolour=red,min=0\r\nband 1=mincolour=blue,min=10");
  ASSERT_EQ(cr.getcount(), 2);
  TdibSection bm(100, 20, 24);
  bm.fill(0x808080);
  {
    Tcanvas c(&bm);
    m.RangePatch(c, TRect{0, 0, 100, 20}, nullptr, cr, 4);
  }
  EXPECT_EQ(bm.pixel(25, 10), 0x0000FFu);
  EXPECT_EQ(bm.pixel(75, 10), 0xFF0000u);
  // A point band of two sizes is split with an arrow over the split.
  Tstylesetrec ssr;
  addStyle(ssr, 1, {"name=dot", "symbol.type=solid circle"});
  TcolourRange pr;
  pr.setdef(
      "range type=point\r\nband 0=mincolour=red,maxcolour=red,minsize=1,maxsize=3,min=0,style=dot");
  ASSERT_EQ(pr.getcount(), 1);
  TdibSection pb(120, 40, 24);
  pb.fill(clWhite);
  {
    Tcanvas c(&pb);
    m.RangePatch(c, TRect{0, 0, 120, 40}, &ssr, pr, 4);
  }
  EXPECT_EQ(pb.pixel(60, 20), clBlack); // the arrow
  EXPECT_GT(countNot(pb, clWhite, TRect{0, 0, 50, 40}), 0);
  EXPECT_GT(countNot(pb, clWhite, TRect{70, 0, 120, 40}),
            countNot(pb, clWhite, TRect{0, 0, 50, 40}));
  EXPECT_EQ(m.styleDef(), m.defStyleDef.get());
  // Patches leave their scale with the manager; the next tests start afresh.
  m.actualSizePointsInPatch = false;
  m.currentMp = 1;
  m.ppmm = 4;
}
