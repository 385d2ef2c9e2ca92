// Device context drawing: GDI's aliased pixel rules for fills, cosmetic and
// geometric pens, dash patterns, raster operations and depths.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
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

Tbrush solidBrush(TColorRef c) {
  Tbrush b;
  b.colour = c;
  return b;
}

Tbrush nullBrush() {
  Tbrush b;
  b.style = BS_NULL;
  return b;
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
    s.dc.SelectBrush(solidBrush(red));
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
  s.dc.SelectBrush(solidBrush(blue));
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
    s.dc.SelectBrush(solidBrush(red));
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
  s.dc.SelectBrush(solidBrush(RGB(10, 200, 30)));
  s.dc.Ellipse(5, 5, 50, 40);
  const TdibSection before = s.dib;
  auto scene = [](Tdc& dc) {
    dc.SetROP2(R2_XORPEN);
    dc.SelectPen(cosmetic(RGB(200, 100, 7)));
    const TPoint zig[] = {{2, 2}, {40, 10}, {10, 30}, {55, 45}, {3, 47}};
    dc.Polyline(zig, 5);
    dc.SelectPen(geometric(RGB(1, 2, 250), 7, PS_ENDCAP_ROUND | PS_JOIN_MITER));
    dc.Polyline(zig, 5);
    dc.SelectBrush(solidBrush(RGB(90, 0, 90)));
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
  // Right then up, width 8: the outer corner at (30,30) is square with a
  // mitre, cut across with a bevel, and rounded with a round join.
  struct JoinCase {
    const char* id;
    uint32_t join;
    bool at33_33, at33_32;
  } joins[] = {{"join-1.1", PS_JOIN_MITER, true, true},
               {"join-1.2", PS_JOIN_BEVEL, false, false},
               {"join-1.3", PS_JOIN_ROUND, false, true}};
  for (const auto& c : joins) {
    SCOPED_TRACE(c.id);
    Tscene s(40, 40);
    s.dc.SelectPen(geometric(red, 8, PS_ENDCAP_FLAT | c.join));
    const TPoint pts[] = {{10, 30}, {30, 30}, {30, 10}};
    s.dc.Polyline(pts, 3);
    EXPECT_EQ(s.dib.pixel(31, 32), red);
    EXPECT_EQ(s.dib.pixel(33, 33) == red, c.at33_33);
    EXPECT_EQ(s.dib.pixel(33, 32) == red, c.at33_32);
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
    dc.SelectBrush(solidBrush(RGB(77, 66, 55)));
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
  s.dc.SelectBrush(solidBrush(blue));
  s.dc.SelectPen(geometric(red, 9, PS_ENDCAP_ROUND));
  EXPECT_TRUE(s.dc.Ellipse(-1000000000, -1000000000, 1000000000, 1000000000));
  const Tbrush b = solidBrush(red);
  // Huge rectangles, also rotated, as fills and clips.
  s.dc.SetGraphicsMode(GM_ADVANCED);
  s.dc.SetWorldTransform({0.8, 0.6, -0.6, 0.8, 0, 0});
  EXPECT_NE(s.dc.IntersectClipRect(-2000000000, -2000000000, 2000000000, 2000000000), RGN_ERROR);
  EXPECT_TRUE(s.dc.FillRect({-2000000000, -2000000000, 2000000000, 2000000000}, &b));
  EXPECT_EQ(s.dib.pixel(19, 19), red);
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
    s.dc.SelectBrush(solidBrush(red));
    c.draw(s.dc);
    for (TPoint p : c.in) EXPECT_EQ(s.dib.pixel(p.x, p.y), red) << p.x << "," << p.y;
    for (TPoint p : c.out) EXPECT_EQ(s.dib.pixel(p.x, p.y), clWhite) << p.x << "," << p.y;
  }
  // Arc draws only the curve with the pen; nothing of the brush.
  Tscene s(40, 40);
  s.dc.SelectPen(cosmetic(red));
  s.dc.SelectBrush(solidBrush(blue));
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
  Tbrush b = solidBrush(red);
  EXPECT_TRUE(s.dc.FrameRect({8, 1, 14, 6}, &b));
  EXPECT_EQ(s.box(red, &n), (TRect{8, 1, 14, 6}));
  EXPECT_EQ(n, 2 * 6 + 2 * 3);

  // Anti-aliased: a half-covered pixel takes half the colour, inside pixels all of it.
  Tscene aa(10, 4);
  aa.dc.SetAntiAlias(true);
  aa.dc.SelectPen(cosmetic(clBlack, PS_NULL));
  aa.dc.SelectBrush(solidBrush(clBlack));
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
    s.dc.SelectBrush(solidBrush(blue));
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
