// The legacy symbol drawer: basic symbols painted from their elements,
// symbols within symbols, the silver disc without a painter, and the
// drawer's size and type rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbolDraw.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

struct SymbolImage {
  TdibSection dib{64, 64, 24};
  Tcanvas canvas{&dib};
  SymbolImage() { dib.fill(clWhite); }
  int32_t count(TColorRef c) const {
    int32_t n = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) n += dib.pixel(x, y) == c;
    return n;
  }
  int32_t inked() const { return 64 * 64 - count(clWhite); }
};

// A point style of the set using the named symbol at 40 pixels (10 mm).
struct PointStyle {
  Tstyledef sd;
  std::unique_ptr<TSymbolData> rec;
  explicit PointStyle(Tstylesetrec& ssr, const std::string& type, int32_t colour = 0xFF) {
    sd.ssr = &ssr;
    sd.obType = 1;
    rec = std::make_unique<TSymbolData>(&sd);
    rec->setProperty("type", type);
    rec->size = 10;
    rec->colour = colour;
  }
};

} // namespace

TEST(LegacySymbolDraw, BasicSymbolsPaintTheirElements) {
  TstyleMan& m = styleman();
  m.ppmm = 4;
  Tstylesetrec ssr;
  struct Case {
    const char* type;
    int32_t lo, hi; // red pixels expected
    bool centreInk; // the centre pixel is red
  };
  // A 40-pixel square is 1600 pixels, a disc of radius 20 about 1257.
  const Case cases[] = {
      {"solid square", 1600, 1800, true}, // with its 2-pixel outline
      {"solid circle", 1000, 1300, true},
      {"empty circle", 80, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PointStyle ps(ssr, c.type);
    TsymbolDraw d;
    d.load(ps.rec.get());
    EXPECT_EQ(d.size, 40);
    SymbolImage im;
    d.Draw(im.canvas, 32, 32);
    EXPECT_EQ(d.extent, (TRect{12, 12, 52, 52}));
    const int32_t red = im.count(0x0000FF);
    EXPECT_GE(red, c.lo);
    EXPECT_LE(red, c.hi);
    EXPECT_EQ(im.dib.pixel(32, 32) == 0x0000FF, c.centreInk);
    EXPECT_EQ(im.dib.pixel(4, 4), clWhite);
  }
}

TEST(LegacySymbolDraw, NestedSymbolsScaleAndEnd) {
  styleman().ppmm = 4;
  Tstylesetrec ssr;
  Tstylerec* half = ssr.add(17);
  half->a = {"name=half", "count=1", "element.0.type=symbol", "element.0.symbol=solid square",
             "element.0.multiply=0.5"};
  // A symbol that holds itself ends at the depth limit.
  Tstylerec* loop = ssr.add(17);
  loop->a = {"name=loop",
             "count=2",
             "element.0.type=symbol",
             "element.0.symbol=" + loop->uid,
             "element.0.multiply=0.9",
             "element.1.type=circle",
             "element.1.radius=10"};
  {
    PointStyle ps(ssr, half->uid);
    TsymbolDraw d;
    d.load(ps.rec.get());
    SymbolImage im;
    d.Draw(im.canvas, 32, 32);
    const int32_t red = im.count(0x0000FF);
    EXPECT_GE(red, 360); // a 20-pixel square
    EXPECT_LE(red, 460);
    EXPECT_EQ(im.dib.pixel(16, 32), clWhite);
  }
  {
    PointStyle ps(ssr, loop->uid);
    TsymbolDraw d;
    d.load(ps.rec.get());
    SymbolImage im;
    d.Draw(im.canvas, 32, 32);
    EXPECT_GT(im.count(0x0000FF), 0);
  }
}

TEST(LegacySymbolDraw, TypesSizesAndTheFallbackDisc) {
  TstyleMan& m = styleman();
  m.ppmm = 4;
  Tstylesetrec ssr;
  PointStyle ps(ssr, "none");
  TsymbolDraw d;
  d.load(ps.rec.get());
  EXPECT_EQ(d.symbolType, "solid circle"); // a record of type none still draws
  ps.rec->size = 0.1;
  d.load(ps.rec.get());
  EXPECT_EQ(d.size, 4); // at least 4 pixels
  d.symbolType = "none";
  SymbolImage blank;
  d.Draw(blank.canvas, 32, 32);
  EXPECT_EQ(blank.inked(), 0);

  // Without a painter the drawer shows a silver disc of its size.
  auto painter = m.onSymbolDraw;
  m.onSymbolDraw = nullptr;
  d.symbolType = "solid square";
  d.size = 20;
  SymbolImage disc;
  d.Draw(disc.canvas, 32, 32);
  m.onSymbolDraw = painter;
  EXPECT_NE(disc.dib.pixel(32, 32), clWhite);
  EXPECT_EQ(disc.dib.pixel(23, 23), clWhite); // a disc, not the square
  EXPECT_GT(disc.inked(), 200);
  EXPECT_LT(disc.inked(), 420);

  // A symbol far larger than the canvas draws only what the canvas shows.
  ps.rec->size = 1e9;
  d.load(ps.rec.get());
  d.symbolType = "solid square";
  SymbolImage huge;
  d.Draw(huge.canvas, 32, 32);
  EXPECT_EQ(huge.count(0x0000FF), 64 * 64);
}

// An image element is stretched with halftone unless it says "halftones=no":
// a checkerboard of black and white pixels drawn at half its size shows grey,
// or without halftone the black and white pixels under each place.
TEST(LegacySymbolDraw, AnImageElementIsReducedByAveragingUnlessItSaysNo) {
  styleman().ppmm = 4;
  for (const bool halftones : {true, false}) {
    SCOPED_TRACE(halftones ? "halftones" : "halftones=no");
    Tstylesetrec ssr;
    Tstylesetrec::Tbitmap b;
    b.name = "board";
    b.bm = std::make_unique<TdibSection>(80, 80, 24);
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 80; ++x) b.bm->setPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
    ssr.fBitmaps.push_back(std::move(b));
    Tstylerec* board = ssr.add(17);
    board->a = {"name=board", "count=1", "element.0.type=image", "element.0.bitmap file=board"};
    if (!halftones) board->a.push_back("element.0.halftones=no");
    PointStyle ps(ssr, board->uid);
    TsymbolDraw d;
    d.load(ps.rec.get());
    SymbolImage im;
    d.Draw(im.canvas, 32, 32);
    // The 40-pixel symbol's middle, well inside the picture.
    int32_t grey = 0, plain = 0;
    for (int32_t y = 22; y < 42; ++y)
      for (int32_t x = 22; x < 42; ++x) {
        const uint32_t p = im.dib.pixel(x, y), r = p & 255, g = (p >> 8) & 255,
                       bl = (p >> 16) & 255;
        grey += r > 100 && r < 160 && g > 100 && g < 160 && bl > 100 && bl < 160;
        plain += p == clWhite || p == clBlack;
      }
    EXPECT_EQ(halftones ? grey : plain, 400);
  }
}
