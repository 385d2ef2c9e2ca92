// Device context drawing: GDI's aliased pixel rules for fills, cosmetic and
// geometric pens, dash patterns, raster operations and depths.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_brush.h"
#include "platform/gdi/gdi_raster.h"
#include "platform/gdi/region.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr TColorRef red = RGB(255, 0, 0), blue = RGB(0, 0, 255);

// A bitmap filled white with a context drawing into it.
struct Tscene {
  explicit Tscene(int32_t w, int32_t h, int32_t bpp = 24) : dib(w, h, bpp), dc(&dib) {
    dib.fill(clWhite);
  }
  // A failing test leaves its pictures as PNG files to look at.
  ~Tscene() {
    if (!::testing::Test::HasFailure()) return;
    static int serial = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    kvtest::saveBitmapPng(dib, std::string("dc_") + info->name() + "_" + std::to_string(++serial));
  }
  // Rows of the bitmap as text: '#' where the pixel is `c`, '.' elsewhere.
  std::vector<std::string> art(TColorRef c) const {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < dib.height(); ++y) {
      std::string r;
      for (int32_t x = 0; x < dib.width(); ++x) r += dib.pixel(x, y) == c ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  // The box of the pixels in colour c (right/bottom exclusive) and their number.
  TRect box(TColorRef c, int32_t* count = nullptr) const {
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int32_t n = 0;
    for (int32_t y = 0; y < dib.height(); ++y)
      for (int32_t x = 0; x < dib.width(); ++x)
        if (dib.pixel(x, y) == c) {
          ++n;
          b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
               std::max(b.bottom, y + 1)};
        }
    if (count) *count = n;
    return n ? b : TRect{};
  }
  TdibSection dib;
  Tdc dc;
};

Tpen cosmetic(TColorRef c, uint32_t style = PS_SOLID) {
  Tpen p;
  p.style = style;
  p.colour = c;
  return p;
}

Tpen geometric(TColorRef c, int32_t width, uint32_t flags) {
  Tpen p;
  p.style = PS_GEOMETRIC | flags;
  p.width = width;
  p.colour = c;
  return p;
}

Tbrush solidBrushDraw(TColorRef c) {
  Tbrush b;
  b.colour = c;
  return b;
}

Tbrush nullBrush() {
  Tbrush b;
  b.style = BS_NULL;
  return b;
}

// The pixels of colour c whose image under `mirror` has another colour or
// lies outside the bitmap.
template <class Mirror> int32_t unmatched(const Tscene& s, TColorRef c, Mirror mirror) {
  int32_t n = 0;
  for (int32_t y = 0; y < s.dib.height(); ++y)
    for (int32_t x = 0; x < s.dib.width(); ++x) {
      if (s.dib.pixel(x, y) != c) continue;
      const TPoint m = mirror(x, y);
      n += m.x < 0 || m.y < 0 || m.x >= s.dib.width() || m.y >= s.dib.height() ||
           s.dib.pixel(m.x, m.y) != c;
    }
  return n;
}

// Pixels that break left-right or top-bottom mirror symmetry about the
// middle of `box` in colour c.
int32_t asymmetric(const Tscene& s, TColorRef c, const TRect& box) {
  return unmatched(s, c,
                   [&](int32_t x, int32_t y) {
                     return TPoint{box.left + box.right - 1 - x, y};
                   }) +
         unmatched(s, c, [&](int32_t x, int32_t y) {
           return TPoint{x, box.top + box.bottom - 1 - y};
         });
}

} // namespace

TEST(DcDraw, FilledShapesFollowTheBoxRule) {
  // id, call, box of the red pixels, number of red pixels (0: the full box).
  struct Case {
    const char* id;
    void (*draw)(Tdc&);
    TRect box;
    int32_t count;
  } cases[] = {
      {"fill-1.1", [](Tdc& dc) { dc.Rectangle(10, 5, 20, 15); }, {10, 5, 20, 15}, 0},
      {"fill-1.2", [](Tdc& dc) { dc.Rectangle(20, 15, 10, 5); }, {10, 5, 20, 15}, 0},
      {"fill-1.3",
       [](Tdc& dc) {
         const TPoint p[] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
         dc.Polygon(p, 4);
       },
       {10, 5, 20, 15},
       0},
      {"fill-1.4",
       [](Tdc& dc) {
         dc.FillRect({3, 4, 7, 9});
       },
       {3, 4, 7, 9},
       0},
      {"fill-1.5", [](Tdc& dc) { dc.Ellipse(10, 10, 30, 20); }, {10, 10, 30, 20}, -1},
      {"fill-1.6",
       [](Tdc& dc) {
         const TPoint p[] = {{0, 0}, {8, 0}, {0, 8}};
         dc.Polygon(p, 3);
       },
       {0, 0, 7, 7},
       28},
      {"fill-1.7", [](Tdc& dc) { dc.Rectangle(5, 5, 5, 9); }, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tscene s(40, 30);
    s.dc.SelectPen(cosmetic(red, PS_NULL));
    s.dc.SelectBrush(solidBrushDraw(red));
    c.draw(s.dc);
    int32_t n = 0;
    EXPECT_EQ(s.box(red, &n), c.box);
    if (c.count == 0) {
      EXPECT_EQ(n, c.box.width() * c.box.height());
    } else if (c.count > 0) {
      EXPECT_EQ(n, c.count);
    } else {
      EXPECT_LT(n, c.box.width() * c.box.height());
    }
  }
}

TEST(DcDraw, RectangleWithPenFramesTheBoxAndFillsInside) {
  Tscene s(8, 6);
  s.dc.SelectPen(cosmetic(red));
  s.dc.SelectBrush(solidBrushDraw(blue));
  s.dc.Rectangle(1, 1, 7, 5);
  const std::vector<std::string> want = {"........", ".######.", ".#....#.",
                                         ".#....#.", ".######.", "........"};
  EXPECT_EQ(s.art(red), want);
  int32_t n = 0;
  EXPECT_EQ(s.box(blue, &n), (TRect{2, 2, 6, 4}));
  EXPECT_EQ(n, 8);
}

TEST(DcDraw, PentagramFillModes) {
  // The star's centre is covered twice: even-odd leaves it out, winding fills it.
  const TPoint star[] = {{50, 5}, {76, 85}, {8, 35}, {92, 35}, {24, 85}};
  for (int32_t mode : {ALTERNATE, WINDING}) {
    SCOPED_TRACE(mode);
    Tscene s(100, 90);
    s.dc.SelectPen(cosmetic(red, PS_NULL));
    s.dc.SelectBrush(solidBrushDraw(red));
    EXPECT_EQ(s.dc.SetPolyFillMode(mode), ALTERNATE);
    s.dc.Polygon(star, 5);
    EXPECT_EQ(s.dib.pixel(50, 50), mode == WINDING ? red : clWhite);
    EXPECT_EQ(s.dib.pixel(50, 15), red);     // a tip
    EXPECT_EQ(s.dib.pixel(15, 37), red);     // another tip
    EXPECT_EQ(s.dib.pixel(50, 80), clWhite); // between two legs
  }
}

TEST(DcDraw, CosmeticLinesLeaveOutTheLastPixel) {
  Tscene s(8, 6);
  s.dc.SelectPen(cosmetic(red));
  s.dc.MoveToEx(1, 1);
  s.dc.LineTo(6, 1);
  s.dc.MoveToEx(0, 5);
  s.dc.LineTo(4, 1); // diagonal up to the right: (4,1) left out
  const TPoint v[] = {{7, 2}, {7, 5}, {5, 5}};
  s.dc.Polyline(v, 3);
  const std::vector<std::string> want = {"........", ".#####..", "...#...#",
                                         "..#....#", ".#.....#", "#.....##"};
  EXPECT_EQ(s.art(red), want);
  EXPECT_EQ(s.dc.GetCurrentPosition(), (TPoint{4, 1}));
}

TEST(DcDraw, XorTwiceRestoresThePicture) {
  Tscene s(60, 50);
  s.dc.SelectBrush(solidBrushDraw(RGB(10, 200, 30)));
  s.dc.Ellipse(5, 5, 50, 40);
  const TdibSection before = s.dib;
  auto scene = [](Tdc& dc) {
    dc.SetROP2(R2_XORPEN);
    dc.SelectPen(cosmetic(RGB(200, 100, 7)));
    const TPoint zig[] = {{2, 2}, {40, 10}, {10, 30}, {55, 45}, {3, 47}};
    dc.Polyline(zig, 5);
    dc.SelectPen(geometric(RGB(1, 2, 250), 7, PS_ENDCAP_ROUND | PS_JOIN_MITER));
    dc.Polyline(zig, 5);
    dc.SelectBrush(solidBrushDraw(RGB(90, 0, 90)));
    dc.Rectangle(10, 12, 44, 30);
    dc.Pie(0, 0, 40, 40, 40, 0, 0, 40);
  };
  scene(s.dc);
  EXPECT_NE(std::string((const char*)s.dib.bits(), s.dib.sizeBytes()),
            std::string((const char*)before.bits(), before.sizeBytes()));
  scene(s.dc);
  EXPECT_EQ(std::string((const char*)s.dib.bits(), s.dib.sizeBytes()),
            std::string((const char*)before.bits(), before.sizeBytes()));
}

TEST(DcDraw, CosmeticDashPatternsRunOnAcrossVertices) {
  struct Case {
    const char* id;
    uint32_t style;
    const char* row; // the first 40 pixels of the line
  } cases[] = {
      {"dash-1.1", PS_DASH, "##################......##################"},
      {"dash-1.2", PS_DOT, "###...###...###...###...###...###...###..."},
      {"dash-1.3", PS_DASHDOT, "#########......###......#########......###"},
      {"dash-1.4", PS_DASHDOTDOT, "#########...###...###...#########...###..."},
      {"dash-1.5", PS_ALTERNATE, "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string want = std::string(c.row).substr(0, 40);
    Tscene s(50, 40);
    s.dc.SetBkMode(TRANSPARENT);
    s.dc.SelectPen(cosmetic(red, c.style));
    // The pattern runs from the first segment into the second one.
    const TPoint pts[] = {{0, 0}, {20, 0}, {20, 39}};
    s.dc.Polyline(pts, 3);
    std::string got;
    for (int32_t x = 0; x < 20; ++x) got += s.dib.pixel(x, 0) == red ? '#' : '.';
    for (int32_t y = 0; y < 20; ++y) got += s.dib.pixel(20, y) == red ? '#' : '.';
    EXPECT_EQ(got, want);
  }
  // With an opaque background the gaps take the background colour.
  Tscene s(30, 3);
  s.dc.SetBkColor(blue);
  s.dc.SelectPen(cosmetic(red, PS_DASH));
  s.dc.MoveToEx(0, 1);
  s.dc.LineTo(30, 1);
  EXPECT_EQ(s.dib.pixel(17, 1), red);
  EXPECT_EQ(s.dib.pixel(18, 1), blue);
  EXPECT_EQ(s.dib.pixel(24, 1), red);
}

TEST(DcDraw, GeometricCapsAndJoins) {
  // A horizontal line (10,10)-(20,10) of width 5: flat caps end at its ends,
  // square caps reach 2.5 pixels further, round caps round the corners off.
  struct CapCase {
    const char* id;
    uint32_t cap;
    bool at8_10, at8_8, at21_10;
  } caps[] = {{"cap-1.1", PS_ENDCAP_FLAT, false, false, false},
              {"cap-1.2", PS_ENDCAP_SQUARE, true, true, true},
              {"cap-1.3", PS_ENDCAP_ROUND, true, false, true}};
  for (const auto& c : caps) {
    SCOPED_TRACE(c.id);
    Tscene s(32, 20);
    s.dc.SelectPen(geometric(red, 5, c.cap));
    s.dc.MoveToEx(10, 10);
    s.dc.LineTo(20, 10);
    EXPECT_EQ(s.box(red).top, 8);
    EXPECT_EQ(s.box(red).bottom, 13);
    EXPECT_EQ(s.dib.pixel(10, 8), red);
    EXPECT_EQ(s.dib.pixel(19, 12), red);
    EXPECT_EQ(s.dib.pixel(8, 10) == red, c.at8_10);
    EXPECT_EQ(s.dib.pixel(8, 8) == red, c.at8_8);
    EXPECT_EQ(s.dib.pixel(21, 10) == red, c.at21_10);
  }
  // Right then up, width 8: the pen covers rows and columns 26-33, four
  // pixels either side of the pixel corner (30,30); the outer corner is square
  // with a mitre, cut across with a bevel, and rounded with a round join.
  struct JoinCase {
    const char* id;
    uint32_t join;
    bool at33_33, at33_31;
  } joins[] = {{"join-1.1", PS_JOIN_MITER, true, true},
               {"join-1.2", PS_JOIN_BEVEL, false, false},
               {"join-1.3", PS_JOIN_ROUND, false, true}};
  for (const auto& c : joins) {
    SCOPED_TRACE(c.id);
    Tscene s(40, 40);
    s.dc.SelectPen(geometric(red, 8, PS_ENDCAP_FLAT | c.join));
    const TPoint pts[] = {{10, 30}, {30, 30}, {30, 10}};
    s.dc.Polyline(pts, 3);
    EXPECT_EQ(s.box(red), (TRect{10, 10, 34, 34}));
    EXPECT_EQ(s.dib.pixel(31, 31), red);
    EXPECT_EQ(s.dib.pixel(33, 33) == red, c.at33_33);
    EXPECT_EQ(s.dib.pixel(33, 31) == red, c.at33_31);
    EXPECT_EQ(s.dib.pixel(31, 33) == red, c.at33_31); // the same across the diagonal
  }
}

TEST(DcDraw, InsideFrameKeepsAWidePenInsideTheBox) {
  Tscene s(40, 40);
  Tpen p = geometric(red, 6, PS_ENDCAP_SQUARE | PS_JOIN_MITER);
  p.style = (p.style & ~PS_STYLE_MASK) | PS_INSIDEFRAME;
  s.dc.SelectPen(p);
  s.dc.SelectBrush(nullBrush());
  s.dc.Rectangle(10, 10, 30, 30);
  EXPECT_EQ(s.box(red), (TRect{10, 10, 30, 30}));
  EXPECT_EQ(s.dib.pixel(15, 15), red);
  EXPECT_EQ(s.dib.pixel(16, 16), clWhite);
}

TEST(DcDraw, HatchedBrushesAndBackgroundMode) {
  for (int32_t mode : {TRANSPARENT, OPAQUE}) {
    SCOPED_TRACE(mode);
    Tscene s(16, 16);
    s.dc.SetBkMode(mode);
    s.dc.SetBkColor(blue);
    Tbrush b;
    b.style = BS_HATCHED;
    b.hatch = HS_CROSS;
    b.colour = red;
    s.dc.FillRect({0, 0, 16, 16}, &b);
    // Lines on row 3 and column 4 of each 8x8 cell from the brush origin.
    EXPECT_EQ(s.dib.pixel(0, 3), red);
    EXPECT_EQ(s.dib.pixel(12, 0), red);
    EXPECT_EQ(s.dib.pixel(13, 11), red);
    EXPECT_EQ(s.dib.pixel(0, 0), mode == OPAQUE ? blue : clWhite);
  }
}

// Hatched fills write whole rows and columns of a cell at a time: every pixel
// is still the one the brush gives it, for each hatch, background mode,
// depth and brush origin, through a clip of two boxes.
TEST(DcDraw, HatchFillsGiveEachPixelTheBrushsColour) {
  const TPoint origins[] = {{0, 0}, {3, 5}, {-2, 9}};
  for (int32_t bpp : {24, 32})
    for (int32_t hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch)
      for (int32_t mode : {TRANSPARENT, OPAQUE})
        for (const TPoint& o : origins) {
          SCOPED_TRACE(testing::Message() << bpp << " bits, hatch " << hatch << ", mode " << mode
                                          << ", origin " << o.x << "," << o.y);
          Tscene s(45, 30, bpp);
          s.dc.SetBkMode(mode);
          s.dc.SetBkColor(blue);
          s.dc.SetBrushOrg(o.x, o.y);
          const Trgn clip = Trgn::fromRects({{0, 0, 45, 12}, {5, 12, 29, 30}});
          s.dc.SelectClipRgn(&clip);
          Tbrush b;
          b.style = BS_HATCHED;
          b.hatch = hatch;
          b.colour = red;
          const TRect box{-3, 2, 40, 40};
          s.dc.FillRect(box, &b);
          const TbrushSampler want(b, o, mode, blue, clBlack);
          int32_t wrong = 0;
          for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 45; ++x) {
              TColorRef c = clWhite;
              const bool in = x < box.right && y >= box.top && (y < 12 || (x >= 5 && x < 29));
              if (in && !want.at(x, y, c)) c = clWhite;
              wrong += s.dib.pixel(x, y) != c;
            }
          EXPECT_EQ(wrong, 0);
        }
}

TEST(DcDraw, SameCallsGiveTheSamePictureAt24And32Bits) {
  auto draw = [](Tdc& dc) {
    dc.SelectPen(geometric(RGB(0, 128, 255), 3, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL));
    Tbrush b;
    b.style = BS_HATCHED;
    b.hatch = HS_DIAGCROSS;
    b.colour = RGB(200, 50, 50);
    dc.SelectBrush(b);
    dc.RoundRect(4, 4, 50, 36, 12, 10);
    dc.SelectPen(cosmetic(RGB(20, 20, 20), PS_DASHDOT));
    dc.Arc(10, 10, 60, 45, 60, 10, 10, 45);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectBrush(solidBrushDraw(RGB(77, 66, 55)));
    dc.Chord(20, 0, 64, 30, 64, 15, 20, 15);
    dc.SetAntiAlias(true);
    dc.SetROP2(R2_COPYPEN);
    const TPointF tri[] = {{5.3, 40.2}, {30.7, 47.9}, {2.1, 47.5}};
    const int32_t n = 3;
    dc.PolyPolygonF(tri, &n, 1);
  };
  Tscene a(64, 48, 24), b(64, 48, 32);
  a.dib.fill(clBlack);
  std::fill(b.dib.bits(), b.dib.bits() + b.dib.sizeBytes(), uint8_t(0)); // alpha 0 too
  draw(a.dc);
  draw(b.dc);
  int32_t differ = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) differ += a.dib.pixel(x, y) != b.dib.pixel(x, y);
  EXPECT_EQ(differ, 0);
  // Drawn pixels get alpha 255; untouched ones keep 0.
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if (b.dib.pixel(x, y) != clBlack) {
        ASSERT_EQ(b.dib.scanLine(y)[x * 4 + 3], 255) << x << "," << y;
      }
  EXPECT_EQ(b.dib.scanLine(47)[63 * 4 + 3], 0);
}

TEST(DcDraw, PaletteBitmapsTakeTheNearestEntry) {
  Tscene s(16, 4, 1);
  s.dc.SelectPen(cosmetic(RGB(230, 230, 230)));
  s.dc.MoveToEx(0, 1);
  s.dc.LineTo(16, 1); // near white
  s.dc.SelectPen(cosmetic(RGB(40, 40, 40)));
  s.dc.MoveToEx(0, 2);
  s.dc.LineTo(16, 2); // near black
  EXPECT_EQ(s.dib.pixel(5, 2), clBlack);
  EXPECT_EQ(s.dib.pixel(5, 1), clWhite);
  // XOR with white on a 1-bit bitmap inverts.
  s.dc.SetROP2(R2_XORPEN);
  s.dc.SelectPen(cosmetic(clWhite));
  s.dc.MoveToEx(0, 2);
  s.dc.LineTo(16, 2);
  EXPECT_EQ(s.dib.pixel(5, 2), clWhite);
}

TEST(DcDraw, HugeAndBadCoordinatesAreHarmless) {
  Tscene s(20, 20);
  s.dc.SelectPen(cosmetic(red));
  s.dc.MoveToEx(-2000000000, 10);
  EXPECT_TRUE(s.dc.LineTo(2000000000, 10));
  EXPECT_EQ(s.dib.pixel(0, 10), red);
  EXPECT_EQ(s.dib.pixel(19, 10), red);
  const TPoint none[] = {{1, 1}};
  EXPECT_FALSE(s.dc.Polygon(none, 1));
  EXPECT_FALSE(s.dc.Polyline(nullptr, 3));
  const TPoint bez[] = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_FALSE(s.dc.PolyBezier(bez, 3));
  s.dc.SelectBrush(solidBrushDraw(blue));
  s.dc.SelectPen(geometric(red, 9, PS_ENDCAP_ROUND));
  EXPECT_TRUE(s.dc.Ellipse(-1000000000, -1000000000, 1000000000, 1000000000));
  const Tbrush b = solidBrushDraw(red);
  // Huge rectangles, also rotated, as fills and clips.
  s.dc.SetGraphicsMode(GM_ADVANCED);
  s.dc.SetWorldTransform({0.8, 0.6, -0.6, 0.8, 0, 0});
  EXPECT_NE(s.dc.IntersectClipRect(-2000000000, -2000000000, 2000000000, 2000000000), RGN_ERROR);
  EXPECT_TRUE(s.dc.FillRect({-2000000000, -2000000000, 2000000000, 2000000000}, &b));
  EXPECT_EQ(s.dib.pixel(19, 19), red);
  // A one-pixel pen on boxes wider than 2^16 pixels strokes a polyline;
  // below that the outline is walked pixel by pixel, also far outside the bitmap.
  Tscene big(20, 20);
  big.dc.SelectPen(cosmetic(red));
  big.dc.SelectBrush(solidBrushDraw(blue));
  EXPECT_TRUE(big.dc.Ellipse(-1000000000, -1000000000, 1000000000, 1000000000));
  EXPECT_EQ(big.dib.pixel(5, 5), blue);
  EXPECT_TRUE(big.dc.Ellipse(-30000, 10, 30011, 60021)); // a circle's top
  EXPECT_EQ(big.dib.pixel(5, 10), red);
  EXPECT_EQ(big.dib.pixel(19, 10), red);
  EXPECT_EQ(big.dib.pixel(5, 11), blue);
  Tdc empty;
  EXPECT_FALSE(empty.Rectangle(0, 0, 5, 5));
  EXPECT_EQ(empty.GetPixel(0, 0), CLR_INVALID);
}

TEST(DcDraw, ArcsPiesChordsAndRoundedCorners) {
  // Quarter from the box's right (40,20) anticlockwise to its top (20,0).
  struct Case {
    const char* id;
    void (*draw)(Tdc&);
    std::vector<TPoint> in, out;
  } cases[] = {
      {"arc-1.1",
       [](Tdc& dc) { dc.Pie(0, 0, 40, 40, 40, 20, 20, 0); },
       {{30, 10}, {21, 18}, {37, 18}},
       {{10, 10}, {30, 30}, {10, 30}, {38, 2}}},
      {"arc-1.2",
       [](Tdc& dc) { dc.Chord(0, 0, 40, 40, 40, 20, 20, 0); },
       {{35, 8}, {30, 4}},
       {{25, 15}, {10, 10}, {30, 30}}},
      {"arc-1.3",
       [](Tdc& dc) { dc.Pie(0, 0, 40, 40, 20, 0, 40, 20); }, // the other three quarters
       {{10, 10}, {30, 30}, {10, 30}},
       {{30, 10}}},
      {"arc-1.4",
       [](Tdc& dc) { dc.RoundRect(0, 0, 40, 30, 20, 20); },
       {{20, 0}, {0, 15}, {39, 15}, {5, 5}},
       {{0, 0}, {39, 0}, {0, 29}, {39, 29}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tscene s(40, 40);
    s.dc.SelectPen(cosmetic(red, PS_NULL));
    s.dc.SelectBrush(solidBrushDraw(red));
    c.draw(s.dc);
    for (TPoint p : c.in) EXPECT_EQ(s.dib.pixel(p.x, p.y), red) << p.x << "," << p.y;
    for (TPoint p : c.out) EXPECT_EQ(s.dib.pixel(p.x, p.y), clWhite) << p.x << "," << p.y;
  }
  // Arc draws only the curve with the pen; nothing of the brush.
  Tscene s(40, 40);
  s.dc.SelectPen(cosmetic(red));
  s.dc.SelectBrush(solidBrushDraw(blue));
  s.dc.Arc(0, 0, 40, 40, 40, 20, 20, 0);
  const TRect ink = s.box(red);
  EXPECT_GE(ink.left, 19);
  EXPECT_LE(ink.bottom, 21);
  EXPECT_EQ(s.box(blue), TRect{});
  EXPECT_EQ(ink.top, 0); // the arc reaches the box's top and right sides
  EXPECT_EQ(ink.right, 40);
}

TEST(DcDraw, InvertRectFrameRectAndAntiAliasedEdges) {
  Tscene s(20, 10);
  EXPECT_TRUE(s.dc.InvertRect({2, 2, 6, 5}));
  int32_t n = 0;
  EXPECT_EQ(s.box(clBlack, &n), (TRect{2, 2, 6, 5}));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(s.dc.InvertRect({2, 2, 6, 5}));
  EXPECT_EQ(s.box(clBlack), TRect{});
  Tbrush b = solidBrushDraw(red);
  EXPECT_TRUE(s.dc.FrameRect({8, 1, 14, 6}, &b));
  EXPECT_EQ(s.box(red, &n), (TRect{8, 1, 14, 6}));
  EXPECT_EQ(n, 2 * 6 + 2 * 3);

  // Anti-aliased: a half-covered pixel takes half the colour, inside pixels all of it.
  Tscene aa(10, 4);
  aa.dc.SetAntiAlias(true);
  aa.dc.SelectPen(cosmetic(clBlack, PS_NULL));
  aa.dc.SelectBrush(solidBrushDraw(clBlack));
  const TPointF half[] = {{1, 0}, {5.5, 0}, {5.5, 4}, {1, 4}};
  const int32_t four = 4;
  aa.dc.PolyPolygonF(half, &four, 1);
  EXPECT_EQ(aa.dib.pixel(3, 1), clBlack);
  EXPECT_NEAR(GetRValue(aa.dib.pixel(5, 1)), 128, 3);
  EXPECT_EQ(aa.dib.pixel(6, 1), clWhite);
}

TEST(DcDraw, OutlinedShapesLeaveNoGapBetweenFillAndPen) {
  // Within each row, nothing between the outline's first and last pixels
  // may stay white.
  struct Case {
    const char* id;
    void (*draw)(Tdc&);
  } cases[] = {
      {"gap-1.1", [](Tdc& dc) { dc.Ellipse(3, 4, 57, 41); }},
      {"gap-1.2", [](Tdc& dc) { dc.Ellipse(10, 2, 17, 44); }},
      {"gap-1.3", [](Tdc& dc) { dc.RoundRect(2, 2, 58, 40, 30, 18); }},
      {"gap-1.4", [](Tdc& dc) { dc.Pie(2, 2, 58, 44, 58, 44, 2, 2); }},
      {"gap-1.5", [](Tdc& dc) { dc.Chord(2, 2, 58, 44, 2, 40, 58, 40); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tscene s(60, 46);
    s.dc.SelectPen(cosmetic(red));
    s.dc.SelectBrush(solidBrushDraw(blue));
    c.draw(s.dc);
    int32_t gaps = 0, blues = 0;
    for (int32_t y = 0; y < 46; ++y) {
      int32_t first = -1, last = -1;
      for (int32_t x = 0; x < 60; ++x)
        if (s.dib.pixel(x, y) == red) {
          if (first < 0) first = x;
          last = x;
        }
      for (int32_t x = first + 1; first >= 0 && x < last; ++x) {
        gaps += s.dib.pixel(x, y) == clWhite;
        blues += s.dib.pixel(x, y) == blue;
      }
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_GT(blues, 20);
  }
}

TEST(DcDraw, PatternBrushesTileFromTheBrushOrigin) {
  auto pattern = std::make_shared<TdibSection>(2, 2, 24);
  pattern->setPixel(0, 0, red);
  pattern->setPixel(1, 0, blue);
  pattern->setPixel(0, 1, clBlack);
  pattern->setPixel(1, 1, clWhite);
  Tbrush b;
  b.style = BS_PATTERN;
  b.pattern = pattern;
  Tscene s(6, 4);
  s.dc.SetBrushOrg(1, 0);
  s.dc.FillRect({0, 0, 6, 4}, &b);
  EXPECT_EQ(s.dib.pixel(0, 0), blue); // pattern column 1
  EXPECT_EQ(s.dib.pixel(1, 0), red);
  EXPECT_EQ(s.dib.pixel(5, 2), red);
  EXPECT_EQ(s.dib.pixel(4, 3), clWhite);

  // A 1-bit pattern: 0 bits take the text colour, 1 bits the background colour.
  auto mono = std::make_shared<TdibSection>(2, 1, 1);
  mono->setPixel(1, 0, clWhite); // index 1
  b.pattern = mono;
  s.dc.SetBrushOrg(0, 0);
  s.dc.SetTextColor(red);
  s.dc.SetBkColor(blue);
  s.dc.FillRect({0, 0, 6, 4}, &b);
  EXPECT_EQ(s.dib.pixel(0, 1), red);
  EXPECT_EQ(s.dib.pixel(1, 1), blue);
  // A pattern brush without pixels paints nothing.
  b.pattern = std::make_shared<TdibSection>();
  s.dib.fill(clWhite);
  s.dc.FillRect({0, 0, 6, 4}, &b);
  EXPECT_EQ(s.box(clWhite), (TRect{0, 0, 6, 4}));
}

// Fills write a brush's row in runs of one colour: the same pixels as the
// brush's colour of each pixel through the raster operation, for a solid
// colour, every hatch and pattern, background mode, brush origin (on both sides of 0), clip and
// depth, from spans that start and end anywhere in the brush's cells.
TEST(DcDraw, BrushFillsPaintWhatTheBrushGivesEachPixel) {
  std::vector<Tbrush> brushes{solidBrushDraw(RGB(90, 100, 110))};
  for (int32_t h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
    Tbrush b;
    b.style = BS_HATCHED;
    b.hatch = h;
    b.colour = RGB(200, 30, 40);
    brushes.push_back(b);
  }
  auto colours = std::make_shared<TdibSection>(3, 2, 24);
  colours->fill(red);
  colours->setPixel(1, 0, blue); // runs of one and two pixels a row
  colours->setPixel(2, 1, clBlack);
  auto mono = std::make_shared<TdibSection>(5, 1, 1);
  mono->setPixel(1, 0, clWhite);
  mono->setPixel(2, 0, clWhite);
  for (const auto& p : {colours, mono}) {
    Tbrush b;
    b.style = BS_PATTERN;
    b.pattern = p;
    brushes.push_back(b);
  }
  const Trgn clip = Trgn::fromRects({{0, 0, 9, 30}, {13, 4, 33, 19}, {2, 22, 37, 27}});
  for (int32_t bpp : {24, 32, 8})
    for (const Tbrush& b : brushes)
      for (int32_t mode : {TRANSPARENT, OPAQUE})
        for (TPoint org : {TPoint{0, 0}, TPoint{3, -5}, TPoint{-9, 7}})
          for (int32_t rop : {R2_COPYPEN, R2_XORPEN})
            for (bool clipped : {false, true}) {
              SCOPED_TRACE(testing::Message()
                           << bpp << " bpp, style " << b.style << " hatch " << b.hatch << ", mode "
                           << mode << ", origin " << org.x << "," << org.y << ", rop " << rop
                           << (clipped ? ", clipped" : ""));
              Tscene s(37, 30, bpp);
              for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 37; ++x)
                  s.dib.setPixel(x, y, RGB(x * 7, y * 8, (x * y) & 255));
              TdibSection before(37, 30, bpp);
              std::copy(s.dib.bits(), s.dib.bits() + s.dib.sizeBytes(), before.bits());
              s.dc.SetBkMode(mode);
              s.dc.SetBkColor(RGB(10, 220, 90));
              s.dc.SetTextColor(RGB(250, 240, 5));
              s.dc.SetBrushOrg(org.x, org.y);
              s.dc.SetROP2(rop);
              s.dc.SelectClipRgn(clipped ? &clip : nullptr);
              Tpen none;
              none.style = PS_NULL;
              s.dc.SelectPen(none);
              s.dc.SelectBrush(b);
              // the right and bottom edges are out, as for every fill
              s.dc.Rectangle(-3, 1, 36, 29);
              const TbrushSampler brush(b, org, mode, RGB(10, 220, 90), RGB(250, 240, 5));
              TpixelWriter want(before, rop);
              for (int32_t y = 1; y < 29; ++y)
                for (int32_t x = 0; x < 36; ++x) {
                  TColorRef c = 0;
                  if ((!clipped || clip.contains(x, y)) && brush.at(x, y, c)) want.put(x, y, c);
                }
              int32_t differ = 0;
              for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 37; ++x) differ += s.dib.pixel(x, y) != before.pixel(x, y);
              ASSERT_EQ(differ, 0);
            }
}

TEST(DcDraw, OnePixelEllipsesAreMirrorSymmetric) {
  // Point symbols and radio buttons: circles and flatter ellipses 3 to 40
  // pixels across, outlined only and filled. The outline fills its box
  // exactly (Ellipse(2, 2, 18, 18): x 2-17, y 2-17), is the same from both
  // sides and both ends, and a circle's is one pixel thin (every pixel has
  // two neighbours); the brush fills everything inside it.
  for (int32_t d = 3; d <= 40; ++d) {
    for (int32_t h : {d, d / 3 + 3}) {
      for (bool filled : {false, true}) {
        SCOPED_TRACE("ellipse " + std::to_string(d) + "x" + std::to_string(h) +
                     (filled ? " filled" : ""));
        Tscene s(d + 4, h + 4);
        s.dc.SelectPen(cosmetic(red));
        s.dc.SelectBrush(filled ? solidBrushDraw(blue) : nullBrush());
        s.dc.Ellipse(2, 2, 2 + d, 2 + h);
        const TRect box{2, 2, 2 + d, 2 + h};
        ASSERT_EQ(s.box(red), box);
        EXPECT_EQ(asymmetric(s, red, box), 0);
        if (h == d) {
          int32_t crowded = 0;
          for (int32_t y = 0; y < s.dib.height(); ++y)
            for (int32_t x = 0; x < s.dib.width(); ++x) {
              if (s.dib.pixel(x, y) != red) continue;
              int32_t n = 0;
              for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                  n += (dx || dy) && s.dib.pixel(x + dx, y + dy) == red;
              crowded += n != 2;
            }
          EXPECT_EQ(crowded, 0);
        }
        if (!filled) {
          EXPECT_EQ(s.box(blue), TRect{});
          continue;
        }
        EXPECT_EQ(asymmetric(s, blue, box), 0);
        int32_t gaps = 0;
        for (int32_t y = box.top; y < box.bottom; ++y) {
          int32_t first = -1, last = -1;
          for (int32_t x = box.left; x < box.right; ++x)
            if (s.dib.pixel(x, y) == red) {
              if (first < 0) first = x;
              last = x;
            }
          for (int32_t x = first + 1; x < last; ++x) gaps += s.dib.pixel(x, y) == clWhite;
        }
        EXPECT_EQ(gaps, 0);
        EXPECT_GT(s.box(blue).width(), 0);
      }
    }
  }
}

TEST(DcDraw, BrushOnlyAndWidePenEllipsesAreMirrorSymmetric) {
  // Without a pen the brush fills the ellipse inscribed in the box; pens of
  // even and odd width ring it alike on every side.
  for (int32_t d = 3; d <= 40; ++d) {
    for (int32_t h : {d, d / 3 + 3}) {
      for (int32_t w : {0, 2, 3, 4}) {
        SCOPED_TRACE("ellipse " + std::to_string(d) + "x" + std::to_string(h) + " pen " +
                     std::to_string(w));
        Tscene s(d + 12, h + 12);
        s.dc.SelectPen(w ? geometric(red, w, PS_ENDCAP_ROUND) : cosmetic(red, PS_NULL));
        s.dc.SelectBrush(solidBrushDraw(blue));
        s.dc.Ellipse(6, 6, 6 + d, 6 + h);
        const TRect box{6, 6, 6 + d, 6 + h};
        if (!w) {
          EXPECT_EQ(s.box(blue), box);
        }
        EXPECT_EQ(asymmetric(s, blue, box), 0);
        EXPECT_EQ(asymmetric(s, red, box), 0);
      }
    }
  }
}

TEST(DcDraw, OnePixelOutlinesOfBoxShapes) {
  // Shapes symmetric about their box's middle draw symmetric with a one-pixel
  // pen; `across`: about the vertical middle only.
  struct Case {
    const char* id;
    void (*draw)(Tdc&);
    TRect box; // of the pen's pixels
    bool across;
  } cases[] = {
      {"one-1.1", [](Tdc& dc) { dc.RoundRect(2, 2, 30, 20, 10, 8); }, {2, 2, 30, 20}, false},
      {"one-1.2", [](Tdc& dc) { dc.RoundRect(3, 1, 28, 22, 7, 13); }, {3, 1, 28, 22}, false},
      // The part of the ellipse above rays through (31,8) and (2,8) from its
      // centre (16.5,12.5), whose centre pixel is (16,12).
      {"one-1.3", [](Tdc& dc) { dc.Chord(2, 2, 31, 23, 31, 8, 2, 8); }, {4, 2, 29, 8}, true},
      {"one-1.4", [](Tdc& dc) { dc.Pie(2, 2, 31, 23, 31, 8, 2, 8); }, {4, 2, 29, 13}, true},
      {"one-1.5", [](Tdc& dc) { dc.Arc(2, 2, 31, 23, 31, 8, 2, 8); }, {4, 2, 29, 8}, true},
      // The lower part, from the left ray round to the right one.
      {"one-1.6", [](Tdc& dc) { dc.Chord(2, 2, 31, 23, 2, 8, 31, 8); }, {2, 8, 31, 23}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tscene s(34, 26);
    s.dc.SelectPen(cosmetic(red));
    s.dc.SelectBrush(solidBrushDraw(blue));
    c.draw(s.dc);
    EXPECT_EQ(s.box(red), c.box);
    if (c.across) {
      const auto m = [&](int32_t x, int32_t y) {
        return TPoint{c.box.left + c.box.right - 1 - x, y};
      };
      EXPECT_EQ(unmatched(s, red, m), 0);
      EXPECT_EQ(unmatched(s, blue, m), 0);
    } else {
      EXPECT_EQ(asymmetric(s, red, c.box), 0);
      EXPECT_EQ(asymmetric(s, blue, c.box), 0);
    }
  }
  // Corners as large as the box make the ellipse; an arc follows the
  // ellipse's pixels, both ends included.
  Tscene e(34, 26), r(34, 26), a(34, 26);
  for (Tscene* s : {&e, &r, &a}) {
    s->dc.SelectPen(cosmetic(red));
    s->dc.SelectBrush(solidBrushDraw(blue));
  }
  e.dc.Ellipse(2, 2, 31, 23);
  r.dc.RoundRect(2, 2, 31, 23, 29, 21);
  EXPECT_EQ(kvtest::countDifferentPixels(e.dib, r.dib, 0), 0);
  a.dc.Arc(2, 2, 31, 23, 31, 13, 16, 2); // the upper right quarter and its ends
  int32_t outside = 0;
  for (int32_t y = 0; y < 26; ++y)
    for (int32_t x = 0; x < 34; ++x)
      outside += a.dib.pixel(x, y) == red && e.dib.pixel(x, y) != red;
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(a.dib.pixel(30, 12), red); // the right end
  EXPECT_EQ(a.dib.pixel(16, 2), red);  // the top end
  EXPECT_EQ(a.box(red), (TRect{16, 2, 31, 13}));

  // A corner w by h pixels is the quarter of Ellipse(0, 0, w, h), with a
  // one-pixel pen and a wide one.
  for (int32_t w : {1, 3}) {
    SCOPED_TRACE("corner pen " + std::to_string(w));
    Tscene rr(40, 30), el(40, 30);
    for (Tscene* s : {&rr, &el}) {
      s->dc.SelectPen(w > 1 ? geometric(red, w, PS_ENDCAP_ROUND) : cosmetic(red));
      s->dc.SelectBrush(nullBrush());
    }
    rr.dc.RoundRect(4, 4, 36, 26, 10, 8);
    el.dc.Ellipse(4, 4, 14, 12);
    int32_t differ = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 9; ++x) differ += rr.dib.pixel(x, y) != el.dib.pixel(x, y);
    EXPECT_EQ(differ, 0);
  }

  // A polygon's outline: each edge leaves out its last pixel, which the next
  // edge starts with, so every vertex is painted once and the outline closes.
  Tscene p(34, 26);
  p.dc.SelectPen(cosmetic(red));
  p.dc.SelectBrush(nullBrush());
  const TPoint hexagon[] = {{10, 2}, {24, 2}, {31, 12}, {24, 22}, {10, 22}, {3, 12}};
  p.dc.Polygon(hexagon, 6);
  int32_t painted = 0, edges = 0;
  p.box(red, &painted);
  for (size_t i = 0; i < 6; ++i) {
    const TPoint u = hexagon[i], v = hexagon[(i + 1) % 6];
    edges += std::max(std::abs(v.x - u.x), std::abs(v.y - u.y));
    EXPECT_EQ(p.dib.pixel(u.x, u.y), red) << u.x << "," << u.y;
  }
  EXPECT_EQ(painted, edges);
}

TEST(DcDraw, OnePixelShapesPaintEachPixelOnce) {
  // Drawn with XOR on black, every pixel that the copy on white paints takes
  // the pen's or the brush's colour: a pixel painted twice would turn black
  // or mixed (rubber-band circles drawn twice to erase them).
  struct Case {
    const char* id;
    void (*draw)(Tdc&);
  } cases[] = {
      {"once-1.1", [](Tdc& dc) { dc.Ellipse(2, 2, 30, 21); }},
      {"once-1.2", [](Tdc& dc) { dc.Ellipse(5, 5, 8, 8); }},
      {"once-1.3", [](Tdc& dc) { dc.RoundRect(2, 2, 30, 21, 12, 9); }},
      {"once-1.4", [](Tdc& dc) { dc.Chord(2, 2, 30, 21, 30, 4, 2, 18); }},
      {"once-1.5", [](Tdc& dc) { dc.Pie(2, 2, 30, 21, 30, 21, 30, 2); }},
      {"once-1.6", [](Tdc& dc) { dc.Arc(2, 2, 30, 21, 2, 21, 30, 21); }},
      {"once-1.7", [](Tdc& dc) { dc.Ellipse(2, 10, 30, 11); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tscene copy(32, 24), xored(32, 24);
    xored.dib.fill(clBlack);
    for (Tscene* s : {&copy, &xored}) {
      s->dc.SelectPen(cosmetic(red));
      s->dc.SelectBrush(solidBrushDraw(blue));
    }
    xored.dc.SetROP2(R2_XORPEN);
    c.draw(copy.dc);
    c.draw(xored.dc);
    int32_t differ = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        const TColorRef want = copy.dib.pixel(x, y) == clWhite ? clBlack : copy.dib.pixel(x, y);
        differ += xored.dib.pixel(x, y) != want;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(copy.box(red).width(), 0);
  }
}

TEST(DcDraw, WideRoundEndedLinesAreSymmetric) {
  // A pen w pixels wide covers w/2 whole pixels on one side of its axis and
  // (w-1)/2 on the other with the axis pixel (w odd) or without it (w even),
  // at both sides and both round ends alike. Horizontal (10,20)-(30,20):
  // rows 20 - w/2 .. 20 + (w-1)/2, columns 10 - w/2 .. 30 + (w-1)/2.
  for (int32_t w = 2; w <= 11; ++w) {
    SCOPED_TRACE("width " + std::to_string(w));
    const TRect line{10 - w / 2, 20 - w / 2, 30 + (w + 1) / 2, 20 + (w + 1) / 2};
    const struct {
      const char* id;
      std::vector<TPoint> pts;
      TRect box;       // of the pixels (empty: not checked)
      bool transposed; // also symmetric across the diagonal x = y
    } figures[] = {
        {"round-1.1", {{10, 20}, {30, 20}}, line, false},
        {"round-1.2", {{20, 10}, {20, 30}}, {line.top, line.left, line.bottom, line.right}, false},
        {"round-1.3", {{10, 10}, {30, 30}}, {}, true},
        {"round-1.4", {{10, 10}, {20, 30}, {30, 10}}, {}, false},
    };
    for (const auto& f : figures) {
      SCOPED_TRACE(f.id);
      Tscene s(40, 40);
      s.dc.SelectPen(geometric(red, w, PS_ENDCAP_ROUND | PS_JOIN_ROUND));
      s.dc.Polyline(f.pts.data(), int32_t(f.pts.size()));
      const TRect box = s.box(red);
      if (!f.box.isEmpty()) {
        EXPECT_EQ(box, f.box);
      }
      if (f.transposed) {
        EXPECT_EQ(unmatched(s, red, [](int32_t x, int32_t y) { return TPoint{y, x}; }), 0);
        EXPECT_EQ(
            unmatched(s, red,
                      [&](int32_t x, int32_t y) {
                        return TPoint{box.left + box.right - 1 - x, box.top + box.bottom - 1 - y};
                      }),
            0);
      } else if (f.pts.size() == 2) {
        EXPECT_EQ(asymmetric(s, red, box), 0);
      } else {
        EXPECT_EQ(unmatched(s, red,
                            [&](int32_t x, int32_t y) {
                              return TPoint{box.left + box.right - 1 - x, y};
                            }),
                  0);
      }
    }
  }
}

TEST(DcDraw, ThinGeometricPensPaintWhatTheirOutlineFills) {
  // One-pixel geometric pens over whole-pixel points, unclipped or clipped by
  // one rectangle, are painted without building their outline; a clip of
  // several rectangles takes the outline's path instead (here the same
  // visible area with a pixel outside the bitmap added), so the two pictures
  // must be equal pixel for pixel.
  constexpr int32_t w = 64, h = 48;
  struct Tfig {
    std::vector<TPoint> pts;
    bool closed;
  };
  auto draw = [&](Tscene& s, uint32_t cap, const std::vector<Tfig>& figs, const TRect* clip,
                  bool outlinePath) {
    if (outlinePath) {
      Trgn area(clip ? *clip : TRect{0, 0, w, h});
      area.combine(area, Trgn(TRect{-6, -6, -5, -5}), RGN_OR);
      s.dc.SelectClipRgn(&area);
    } else if (clip) {
      const Trgn area(*clip);
      s.dc.SelectClipRgn(&area);
    }
    s.dc.SelectPen(geometric(red, 1, cap));
    s.dc.SelectBrush(nullBrush());
    for (const Tfig& f : figs) {
      if (f.closed)
        s.dc.Polygon(f.pts.data(), int32_t(f.pts.size()));
      else
        s.dc.Polyline(f.pts.data(), int32_t(f.pts.size()));
    }
  };
  struct Tcase {
    std::string id;
    std::vector<Tfig> figs;
  };
  std::vector<Tcase> cases = {
      {"thin-1.1 axis lines", {{{{5, 5}, {40, 5}}, false}, {{{50, 40}, {50, 2}}, false}}},
      {"thin-1.2 diagonals and shallow slopes",
       {{{{2, 2}, {40, 40}}, false}, {{{3, 30}, {60, 36}}, false}, {{{60, 1}, {55, 45}}, false}}},
      {"thin-1.3 zero length", {{{{7, 7}, {7, 7}}, false}, {{{9, 9}, {9, 9}, {9, 9}}, false}}},
      {"thin-1.4 repeated points and reversals",
       {{{{10, 10}, {10, 10}, {20, 12}, {10, 10}, {10, 11}}, false}}},
      {"thin-1.5 clipped by the bitmap",
       {{{{-30, -20}, {100, 70}}, false},
        {{{-4000, 20}, {4000, 23}}, false},
        {{{30, -4096}, {31, 4096}}, false}}},
      {"thin-1.6 huge coordinates",
       {{{{-1000000, 10}, {1000000, 30}}, false}, {{{5, 5}, {2000000000, 2000000000}}, false}}},
      {"thin-1.7 closed figures",
       {{{{5, 5}, {30, 8}, {12, 40}}, true}, {{{40, 5}, {41, 6}}, true}}},
  };
  // Short segments and sharp turns around the bitmap's edges, where joins and
  // ends matter most.
  std::mt19937 rng(46);
  std::uniform_int_distribution<int32_t> coord(-6, 70), npts(2, 7), step(-3, 3);
  for (int32_t i = 0; i < 400; ++i) {
    Tcase c{"thin-2." + std::to_string(i), {}};
    for (int32_t k = 0; k < 3; ++k) {
      Tfig f{{{coord(rng), coord(rng) * h / 76}}, i % 5 == 0};
      for (int32_t n = npts(rng); int32_t(f.pts.size()) < n;) {
        const TPoint& p = f.pts.back();
        f.pts.push_back(i % 2 ? TPoint{p.x + step(rng), p.y + step(rng)}
                              : TPoint{coord(rng), coord(rng) * h / 76});
      }
      c.figs.push_back(f);
    }
    cases.push_back(c);
  }
  // Long lines from a pixel of the bitmap in every direction out to the
  // limit of the thin path, where a flat end's pixel centre lies on its cap
  // edge to within rounding.
  std::uniform_int_distribution<int32_t> far(-4096, 4096), nearX(0, w - 1), nearY(0, h - 1);
  for (int32_t i = 0; i < 200; ++i) {
    Tcase c{"thin-3." + std::to_string(i), {}};
    for (int32_t k = 0; k < 4; ++k) {
      const TPoint end{nearX(rng), nearY(rng)};
      const TPoint other =
          k % 2 ? TPoint{far(rng), far(rng)} : TPoint{end.x + far(rng) / 64, end.y + far(rng) / 64};
      c.figs.push_back({{end, other}, false});
      c.figs.push_back({{other, end}, false});
    }
    cases.push_back(c);
  }
  const TRect inner{9, 7, 50, 39};
  for (const Tcase& c : cases) {
    for (const TRect* clip : {static_cast<const TRect*>(nullptr), &inner}) {
      for (uint32_t cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}) {
        SCOPED_TRACE(c.id + " cap " + std::to_string(cap) + (clip ? " clipped" : ""));
        Tscene fast(w, h), outline(w, h);
        draw(fast, cap, c.figs, clip, false);
        draw(outline, cap, c.figs, clip, true);
        ASSERT_EQ(fast.art(red), outline.art(red));
      }
    }
  }
}
