// Polygon fills: every kind painted into one sheet and compared with a
// reference picture (ImageMagick's compare), exact checks of the plain fill,
// the pixel hatch and the dot grid, the same polygon drawn twice, and the
// degenerate hatch and vertex cases that must draw nothing without a
// floating-point trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microStyle.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleData.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr int32_t kCell = 64;

struct PfOs {
  PfOs() { createOs(); }
};

// A view whose box is cell (col, row) of a sheet; world (x, y) in 0..64 is
// screen (box.left + x, box.top + 64 - y).
struct PfCell : PfOs {
  Tview v;
  PfCell(int32_t col, int32_t row) {
    v.box = TRect{col * kCell, row * kCell, col * kCell + kCell, row * kCell + kCell};
    v.setmp(1);
    v.centrex = kCell / 2;
    v.centrey = kCell / 2;
  }
};

// A pentagon with a square hole, in world units of a cell.
TpolyXyValues pfShape() {
  Txyvalues outer{{6, 8}, {56, 4}, {60, 40}, {30, 60}, {4, 44}, {6, 8}};
  Txyvalues hole{{26, 22}, {38, 22}, {38, 34}, {26, 34}, {26, 22}};
  return {outer, hole};
}

uint32_t pfPixel(Tbm24& bm, int32_t x, int32_t y) {
  const uint8_t* p = bm.rowPt(y) + 3 * x;
  return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

std::string pfSave(Tbm24& bm, const std::string& name) {
  const std::string out = kvtest::freshDir("fills") + name;
  EXPECT_TRUE(writePng(out, *bm.getBitmap()));
  return out;
}

TEST(PolyFill, SheetMatchesReference) {
  TmicroStyle ms("");
  TpolyClip& pc = ms.polyclip();
  const int32_t cols = 8, rows = 5;
  Tbm24 bm;
  bm.setsize(cols * kCell, rows * kCell);
  bm.fillWhite();
  int32_t cell = 0;
  // Runs one fill in the next cell after rasterising the shape there.
  auto next = [&](const std::function<void(PfCell&)>& fill) {
    PfCell c(cell % cols, cell / cols);
    ++cell;
    ASSERT_TRUE(pc.Polygon(c.v, pfShape(), 0, 0, 64, 64));
    fill(c);
  };
  next([&](PfCell&) { pc.Fill(bm, 0x2080F0); });
  next([&](PfCell&) { pc.Fill(bm, 0x2080F0, 50); });
  next([&](PfCell&) { pc.Fill(bm, 0x20C020, 40, 5, 0x800000, 100, true, false); });
  next([&](PfCell&) { pc.Fill(bm, 0x20C020, 40, 4, 0x0000C0, 80, false, false); });
  next([&](PfCell&) { pc.Fill(bm, 0xC0C0C0, 30, 4, 0x008000, 100, true, true); });
  for (int32_t style : {2, 3, 4, 5, 6, 7, 10})
    next([&](PfCell&) { pc.FillWithHatch(bm, style, 0x000000, style == 10 ? 2 : 1, 6); });
  for (int32_t type : {21, 22, 23, 24})
    next([&](PfCell&) { pc.FillWithHatch(bm, 4, type, 0x0000A0, 2, 7, 4, 1, 2); });
  for (int32_t style : {2, 3, 4, 5, 6, 7})
    next([&](PfCell&) {
      pc.FillWithHatch(bm, style, 20, 0x000080, 1, 5, 0, 0, 0, 100, style % 2 ? 21 : 20, 0x008000,
                       2, 4, 3, 1, 2, 60);
    });
  for (int32_t type : {22, 23, 24})
    next([&](PfCell&) {
      pc.FillWithHatch(bm, 7, type, 0x800000, 2, 6, 5, 2, 2, 100, 19, 0, 1, 5, 0, 0, 0, 100);
    });
  for (int32_t opt = f_deciduous; opt <= f_sand; ++opt)
    next([&](PfCell&) { pc.FillWithSymbol(bm, opt, 0x006000, 12, 14, (opt - 20) % 3, ms); });
  TFillData fd;
  fd.symbol.symboltype = 1;
  fd.symbol.size = 3;
  fd.symbol.spacing = 4;
  fd.symbol.colour = 0x0000FF;
  fd.symbol.randomness = 40;
  fd.symbol2.symboltype = 4;
  fd.symbol2.size = 3;
  fd.symbol2.colour = 0xFF0000;
  fd.symbolmix = 30;
  next([&](PfCell& c) {
    c.v.setppmm(3);
    c.v.setmp(1);
    pc.FillWithSymbol(bm, fd);
  });
  fd.dotsize = 1;
  fd.dotspacing = 3;
  fd.dotcolour = 0x404040;
  fd.dotsizerandomness = 30;
  fd.dotspacerandomness = 40;
  next([&](PfCell& c) {
    c.v.setppmm(3);
    c.v.setmp(1);
    pc.FillWithDots(bm, fd);
  });
  fd.polygondots = 2;
  fd.dotsize = 2;
  fd.dotspacing = 4;
  next([&](PfCell& c) {
    c.v.setppmm(3);
    c.v.setmp(1);
    pc.FillWithDots(bm, fd);
  });
  next([&](PfCell&) {
    pc.Fill(bm, 0xE0E0E0);
    pc.vertices(bm);
  });
  ASSERT_LE(cell, cols * rows);

  const std::string out = pfSave(bm, "fills_sheet.png");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/fills_sheet.png", 8, 40));
}

TEST(PolyFill, PlainFillIsTheMaskAndRepeats) {
  TmicroStyle ms("");
  TpolyClip& pc = ms.polyclip();
  Tbm24 a, b;
  for (Tbm24* bm : {&a, &b}) {
    bm->setsize(40, 40); // smaller than the cell: the fill stays in the bitmap
    bm->fillWhite();
    PfCell c(0, 0);
    ASSERT_TRUE(pc.Polygon(c.v, pfShape(), 0, 0, 64, 64));
    TFillData fd;
    fd.dotspacerandomness = 50;
    pc.Fill(*bm, 0x123456);
    EXPECT_EQ(pc.bounds.right, 39);
    EXPECT_EQ(pc.bounds.bottom, 39);
    pc.FillWithDots(*bm, fd);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x)
        if (!pc.inPoly(x, y)) {
          EXPECT_EQ(pfPixel(*bm, x, y), 0xFFFFFFu) << x << "," << y;
        }
  }
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(pfPixel(a, x, y), pfPixel(b, x, y));
}

TEST(PolyFill, PatternsRepeatExactly) {
  TmicroStyle ms("");
  TpolyClip& pc = ms.polyclip();
  TFillData fd;
  fd.symbol.randomness = 60;
  fd.symbol2.symboltype = 4;
  fd.symbolmix = 30;
  fd.polygondots = 2;
  fd.dotspacerandomness = 50;
  fd.dotsizerandomness = 50;
  std::vector<uint32_t> first;
  for (int pass = 0; pass < 2; ++pass) {
    Tbm24 bm;
    bm.setsize(kCell, kCell);
    bm.fillWhite();
    PfCell c(0, 0);
    ASSERT_TRUE(pc.Polygon(c.v, pfShape(), 0, 0, 64, 64));
    pc.FillWithSymbol(bm, f_mixedwood, 0x006000, 12, 14, f_trim_spill, ms);
    pc.FillWithSymbol(bm, fd);
    pc.FillWithDots(bm, fd);
    fillRandSeed = 12345; // other users of the generator do not change the pattern
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < kCell; ++y)
      for (int32_t x = 0; x < kCell; ++x) px.push_back(pfPixel(bm, x, y));
    if (pass == 0)
      first = px;
    else
      EXPECT_EQ(px, first);
  }
}

TEST(PolyFill, PixelHatchRowsAndDashes) {
  PfCell c(0, 0);
  TpolyClip pc;
  const TpolyXyValues square{Txyvalues{{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 0}}};
  ASSERT_TRUE(pc.Polygon(c.v, square, 0, 0, 64, 64));
  struct Case {
    const char* id;
    int32_t type, dash, gap;
  } cases[] = {{"hatch-1.1 solid", 20, 0, 0}, {"hatch-1.2 dashed", 21, 3, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    Tbm24 bm;
    bm.setsize(64, 64);
    bm.fillWhite();
    pc.FillWithHatch(bm, 6, k.type, 0, 1, 5, k.dash, 0, k.gap);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool want = pc.inPoly(x, y) && y % 5 == 0 && (k.type == 20 || (x + 1000000) % 5 < 3);
        ASSERT_EQ(pfPixel(bm, x, y) == 0, want) << x << "," << y;
      }
  }
  // Styles outside 2..7 and 10 draw nothing, and the pen hatch has no style 11.
  Tbm24 bm;
  bm.setsize(64, 64);
  bm.fillWhite();
  pc.FillWithHatch(bm, 9, 0, 1, 5);
  pc.FillWithHatch(bm, 11, 20, 0, 1, 5, 0, 0, 0, 100, 20, 0, 1, 5, 0, 0, 0, 100);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(pfPixel(bm, x, y), 0xFFFFFFu);
}

// The offset horizontal pen hatch (style 8) draws the rows of the plain
// horizontal one; a dashed first hatch has every second row's dashes moved
// by half their repeat, so that they stagger like brickwork.
TEST(PolyFill, OffsetHorizontalPenHatchStaggersItsDashes) {
  PfCell c(0, 0);
  TpolyClip pc;
  const TpolyXyValues square{Txyvalues{{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 0}}};
  ASSERT_TRUE(pc.Polygon(c.v, square, 0, 0, 64, 64));
  auto draw = [&](int32_t style, int32_t type) {
    Tbm24 bm;
    bm.setsize(64, 64);
    bm.fillWhite();
    // hatch 1 black, 1 px wide, 8 px apart, dash 4 gap 4; no hatch 2
    pc.FillWithHatch(bm, style, type, 0, 1, 8, 4, 0, 4, 100, 19, 0, 1, 8, 0, 0, 0, 100);
    std::vector<std::vector<bool>> ink(64, std::vector<bool>(64));
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) ink[y][x] = pfPixel(bm, x, y) == 0;
    return ink;
  };
  // Solid: the very rows of style 6.
  const auto plain = draw(6, 20), offsetSolid = draw(8, 20);
  EXPECT_EQ(offsetSolid, plain);
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < 64; ++y)
    if (std::count(plain[y].begin(), plain[y].end(), true) > 0) rows.push_back(y);
  ASSERT_GE(rows.size(), 6u);
  // Dashed: on the same rows, each row's dashes are its neighbour's moved by 4 px.
  const auto dashed = draw(8, 21);
  for (int32_t y = 0; y < 64; ++y)
    EXPECT_EQ(std::count(dashed[y].begin(), dashed[y].end(), true) > 0,
              std::count(rows.begin(), rows.end(), y) > 0)
        << "row " << y;
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    for (int32_t x = 4; x < 56; ++x) {
      const auto& a = dashed[rows[i]];
      const auto& b = dashed[rows[i + 1]];
      ASSERT_EQ(a[x], !b[x]) << "rows " << rows[i] << " and " << rows[i + 1] << " at x " << x;
      ASSERT_EQ(a[x], a[x + 8]) << "row " << rows[i] << " at x " << x;
    }
}

TEST(PolyFill, DegenerateHatchesAndMarkersDrawNothingWithoutATrap) {
  PfCell c(0, 0);
  TpolyClip pc;
  // A ring with a repeated vertex and a straight run: markers with no direction.
  const TpolyXyValues ring{Txyvalues{{10, 10}, {30, 10}, {30, 10}, {50, 10}, {50, 50}, {10, 10}}};
  ASSERT_TRUE(pc.Polygon(c.v, ring, 0, 0, 64, 64));
  Tbm24 bm;
  bm.setsize(64, 64);
  bm.fillWhite();
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  for (int32_t type : {21, 22, 23, 24}) pc.FillWithHatch(bm, 4, type, 0, 1, 5, 0, 0, 0);
  pc.vertices(bm);
  fedisableexcept(FE_DIVBYZERO | FE_INVALID);
  int32_t red = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t p = pfPixel(bm, x, y);
      EXPECT_TRUE(p == 0xFFFFFFu || p == 0x0000FFu) << x << "," << y; // markers only
      red += p == 0x0000FFu;
    }
  EXPECT_GT(red, 0); // the corners that have a direction still get markers
}

} // namespace
