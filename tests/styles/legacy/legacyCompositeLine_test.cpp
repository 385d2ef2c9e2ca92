// The legacy composite line drawer: side lines, effects that repeat, ends,
// road passes and hierarchy levels.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/legacy/r_legacyCompositeLine.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

struct LineImage {
  TdibSection dib{200, 100, 24};
  Tcanvas canvas{&dib};
  LineImage() { dib.fill(clWhite); }
  bool rowInked(int32_t y, TColorRef c) const {
    for (int32_t x = 40; x < 160; ++x)
      if (dib.pixel(x, y) == c) return true;
    return false;
  }
  int32_t count(TColorRef c) const {
    int32_t n = 0;
    for (int32_t y = 0; y < dib.height(); ++y)
      for (int32_t x = 0; x < dib.width(); ++x) n += dib.pixel(x, y) == c;
    return n;
  }
  bool same(const LineImage& o) const {
    for (int32_t y = 0; y < dib.height(); ++y)
      for (int32_t x = 0; x < dib.width(); ++x)
        if (dib.pixel(x, y) != o.dib.pixel(x, y)) return false;
    return true;
  }
};

// A line style from its own lines (millimetres at 4 pixels each).
std::unique_ptr<Tstyledef> lineStyle(const std::vector<std::string>& lines) {
  auto sd = std::make_unique<Tstyledef>();
  sd->obType = 2;
  for (const std::string& l : lines) {
    const size_t eq = l.find('=');
    sd->setProperty(l.substr(0, eq), l.substr(eq + 1));
  }
  return sd;
}

std::unique_ptr<LineImage> drawn(const Tstyledef& sd, const Tpoints& xy, bool closed = false) {
  styleman().ppmm = 4;
  TlineDraw d;
  d.load(&sd);
  auto im = std::make_unique<LineImage>();
  d.Draw(im->canvas, xy, closed);
  return im;
}

const Tpoints kLineAcross{{20, 50}, {180, 50}};

} // namespace

TEST(LegacyCompositeLine, SideLinesLieHalfTheBaseWidthAway) {
  auto sd = lineStyle({"line.width=1", "line.colour=black", "line.right.type=solid",
                       "line.right.width=0.25", "line.right.colour=red", "line.left.type=solid",
                       "line.left.width=0.25", "line.left.colour=blue"});
  auto im = drawn(*sd, kLineAcross);
  // A 4-pixel base covers rows 48 to 51; the sides are 2 pixels off its axis.
  EXPECT_TRUE(im->rowInked(50, clBlack));
  const bool redAbove = im->rowInked(48, 0x0000FF), redBelow = im->rowInked(52, 0x0000FF);
  const bool blueAbove = im->rowInked(48, 0xFF0000), blueBelow = im->rowInked(52, 0xFF0000);
  EXPECT_NE(redAbove, redBelow);
  EXPECT_NE(blueAbove, blueBelow);
  EXPECT_NE(redAbove, blueAbove);
  for (int32_t y : {44, 45, 55, 56}) {
    EXPECT_FALSE(im->rowInked(y, 0x0000FF)) << y;
    EXPECT_FALSE(im->rowInked(y, 0xFF0000)) << y;
  }
}

TEST(LegacyCompositeLine, EffectsRepeatAndDiamondsMirror) {
  auto zig =
      lineStyle({"line.width=0.25", "line.centre effect.type=zigzag", "line.centre effect.width=2",
                 "line.centre effect.spacing=2", "line.centre effect.colour=red"});
  auto dia = lineStyle({"line.width=0.25", "line.centre effect.type=diamonds",
                        "line.centre effect.width=2", "line.centre effect.spacing=2",
                        "line.centre effect.colour=red"});
  auto z = drawn(*zig, kLineAcross), d = drawn(*dia, kLineAcross);
  // A centre zigzag straddles the line; diamonds reach a full size to both
  // sides, the second pass mirroring the first.
  EXPECT_TRUE(z->rowInked(47, 0x0000FF));
  EXPECT_TRUE(z->rowInked(53, 0x0000FF));
  EXPECT_FALSE(z->rowInked(43, 0x0000FF));
  EXPECT_FALSE(z->rowInked(57, 0x0000FF));
  EXPECT_TRUE(d->rowInked(43, 0x0000FF));
  EXPECT_TRUE(d->rowInked(57, 0x0000FF));

  // Random widths and spacings draw the same picture every time, whatever
  // other code did with random numbers in between.
  auto rnd =
      lineStyle({"line.width=0.25", "line.right effect.type=lines", "line.right effect.width=3",
                 "line.right effect.spacing=1.5", "line.right effect.random width=80",
                 "line.right effect.random spacing=60", "line.right effect.colour=blue"});
  auto a = drawn(*rnd, kLineAcross);
  std::srand(12345);
  for (int32_t i = 0; i < 100; ++i) (void)std::rand();
  std::mt19937 other(7);
  (void)other();
  auto b = drawn(*rnd, kLineAcross);
  EXPECT_TRUE(a->same(*b));
  EXPECT_GT(a->count(0xFF0000), 0);
}

TEST(LegacyCompositeLine, EndsPassesAndClosedLines) {
  auto arrows =
      lineStyle({"line.width=0.5", "line.colour=black", "line.start.type=arrow",
                 "line.start.size=4", "line.finish.type=blob", "line.finish.size=4",
                 "line.back line=yes", "line.back colour=red", "line.back extra width=1"});
  auto both = drawn(*arrows, kLineAcross);
  // An arrow from the start point to a base 8 pixels each side of the line,
  // a blob at the finish, both over their red outlines.
  EXPECT_EQ(both->dib.pixel(26, 46), clBlack);
  EXPECT_EQ(both->dib.pixel(26, 54), clBlack);
  EXPECT_EQ(both->dib.pixel(180, 44), clBlack);
  EXPECT_EQ(both->dib.pixel(180, 56), clBlack);
  EXPECT_TRUE(both->rowInked(47, 0x0000FF));

  TstyleMan& m = styleman();
  m.roadstatus = 1;
  auto back = drawn(*arrows, kLineAcross);
  m.roadstatus = 2;
  auto front = drawn(*arrows, kLineAcross);
  m.roadstatus = 0;
  EXPECT_EQ(back->count(clBlack), 0);
  EXPECT_GT(back->count(0x0000FF), 0);
  EXPECT_EQ(front->count(0x0000FF), 0);
  EXPECT_GT(front->count(clBlack), 0);

  // A closed line has no ends.
  const Tpoints ring{{40, 20}, {160, 20}, {160, 80}, {40, 80}, {40, 20}};
  auto plainEnds = lineStyle({"line.width=0.25", "line.start.type=blob", "line.start.size=5"});
  auto open = drawn(*plainEnds, ring, false), closed = drawn(*plainEnds, ring, true);
  EXPECT_GT(open->count(clBlack), closed->count(clBlack) + 50);
  // Repeated points give no direction and no fault.
  auto rep = drawn(*arrows, Tpoints{{50, 50}, {50, 50}, {50, 50}});
  (void)rep;
}

// Line ends and hierarchy levels drawn as sheets and compared with their
// reference pictures.
TEST(LegacyCompositeLine, EndsAndHierarchyLevelsMatchTheirPictures) {
  KV_NEED_TOOL("compare");
  TstyleMan& m = styleman();
  m.ppmm = 4;
  TdibSection sheet(360, 240, 24);
  sheet.fill(clWhite);
  {
    Tcanvas c(&sheet);
    const char* ends[] = {"blob",         "ring",       "arrow",      "squat arrow",
                          "medium arrow", "fine arrow", "hammerhead", "tail"};
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t y = 15 + i * 28;
      auto sd = lineStyle({"line.width=1", "line.colour=blue", "line.back line=yes",
                           "line.back colour=red", "line.back extra width=0.5",
                           std::string("line.start.type=") + ends[i], "line.start.size=4",
                           std::string("line.finish.type=") + ends[i], "line.finish.size=3"});
      TlineDraw d;
      d.load(sd.get());
      d.Draw(c, Tpoints{{30, y}, {170, y + 6}}, false);
    }
    // Hierarchy levels 2 and 7 without definitions, and a defined level 0.
    Tview vw;
    vw.canvas = &c;
    vw.box = {180, 0, 360, 240};
    vw.setppmm(4);
    vw.setscale(1000);
    vw.centrex = 0, vw.centrey = 0;
    Tstyledef work;
    TlineDraw line;
    ThierarchyLines h;
    h.styledef = &work;
    h.line = &line;
    h.loadDefs({"line.width=1.5,line.colour=red"});
    const int32_t levels[] = {0, 2, 7};
    for (int32_t k = 0; k < 3; ++k) {
      const double y = 6 - k * 5.0;
      h.DrawHierarchicalLine(vw, levels[k], Txyvalues{{-20, y}, {20, y - 2}, {30, y}});
    }
  }
  m.ppmm = 4;
  const std::string out = kvtest::freshDir("legacy_lines") + "/ends_levels.png";
  ASSERT_TRUE(writePng(out, sheet));
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/legacy/ref/ends_levels.png", 8, 40));
}

// Side lines lie half the base width from the base line along a bent line,
// as GEOS offsets the same line, to within one pixel.
TEST(LegacyCompositeLine, SideLinesFollowGeosOffsetCurves) {
  auto sd = lineStyle({"line.width=1", "line.colour=black", "line.right.type=solid",
                       "line.right.width=0.25", "line.right.colour=red", "line.left.type=solid",
                       "line.left.width=0.25", "line.left.colour=blue"});
  const Tpoints bent{{20, 80}, {70, 30}, {120, 60}, {180, 20}};
  auto im = drawn(*sd, bent);
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, uint32_t(bent.size()), 2);
  for (uint32_t i = 0; i < bent.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, bent[i].x, bent[i].y);
  GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
  GEOSGeometry* sideA = GEOSOffsetCurve_r(h, line, 2, 8, GEOSBUF_JOIN_MITRE, 5);
  GEOSGeometry* sideB = GEOSOffsetCurve_r(h, line, -2, 8, GEOSBUF_JOIN_MITRE, 5);
  ASSERT_TRUE(sideA && sideB);
  // The worst distance of a colour's pixels from a curve (pixel positions are
  // the drawing's integer coordinates).
  auto worst = [&](TColorRef c, const GEOSGeometry* curve) {
    double most = 0;
    int32_t n = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        if (im->dib.pixel(x, y) != c) continue;
        ++n;
        GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, x, y);
        double d = 0;
        GEOSDistance_r(h, p, curve, &d);
        GEOSGeom_destroy_r(h, p);
        most = std::max(most, d);
      }
    return n > 0 ? most : 1e9;
  };
  const double redA = worst(0x0000FF, sideA), redB = worst(0x0000FF, sideB);
  const double blueA = worst(0xFF0000, sideA), blueB = worst(0xFF0000, sideB);
  // Each side follows one of the two offset curves, and not the same one.
  EXPECT_LE(std::min(redA, redB), 1.0) << redA << " " << redB;
  EXPECT_LE(std::min(blueA, blueB), 1.0) << blueA << " " << blueB;
  EXPECT_NE(redA < redB, blueA < blueB);
  GEOSGeom_destroy_r(h, sideA);
  GEOSGeom_destroy_r(h, sideB);
  GEOSGeom_destroy_r(h, line);
  GEOS_finish_r(h);
}

// A symbol line whose second symbol has no record of its own, loaded after
// a style that had one and was freed since, draws its first symbol there,
// not the freed one.
TEST(LegacyCompositeLine, ALineWithoutItsOwnSecondSymbolForgetsTheLastOne) {
  styleman().ppmm = 4;
  Tstylesetrec ssr;
  Tstylerec* a = ssr.add(2);
  a->a = {"name=a",
          "line.type=symbol",
          "line.spacing=5",
          "line.has second symbol=yes",
          "line.symbol2.type=solid square",
          "line.symbol2.colour=red"};
  Tstylerec* b = ssr.add(2);
  b->a = {"name=b", "line.type=symbol", "line.spacing=5", "line.has second symbol=yes"};
  TlineDraw d;
  {
    Tstyledef first;
    ssr.apply(a, first);
    ASSERT_TRUE(first.Line && first.Line->symbol2);
    d.load(&first);
    LineImage im;
    d.Draw(im.canvas, kLineAcross, false);
    EXPECT_GT(im.count(0x0000FF), 0);
  }
  Tstyledef second;
  ssr.apply(b, second);
  ASSERT_TRUE(second.Line);
  EXPECT_FALSE(second.Line->symbol2);
  d.load(&second);
  LineImage im;
  d.Draw(im.canvas, kLineAcross, false);
  EXPECT_EQ(im.count(0x0000FF), 0);
  EXPECT_GT(im.count(clBlack), 0);
  styleman().setStyleDef(nullptr);
}

// The manager's hierarchy-line drawer is one, drawing with the manager's
// line drawer and whatever style is current when it is asked for.
TEST(LegacyCompositeLine, TheManagersHierarchyLinesUseItsLineAndCurrentStyle) {
  TstyleMan& m = styleman();
  ThierarchyLines& h = m.LineHierarchy();
  EXPECT_EQ(&h, &m.LineHierarchy());
  EXPECT_EQ(h.line, &m.line());
  EXPECT_EQ(h.styledef, m.styleDef());
  ASSERT_NE(h.styledef, nullptr);
}
