// Canvas drawing routines: hit tests, bits, hatches, null fills, multi-part
// point lists, polygons with opacity, the glyph boxes and fold arrows, the
// mini scale bar, text heights, single characters and partial-draw notices.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "foundation/r_units.h"
#include "platform/gdi/font.h"
#include "platform/vcl/application.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct Canvas : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

constexpr TColorRef kBlack = 0, kWhite = 0xFFFFFF;

std::vector<int32_t> blackRows(const TdibSection& d, int32_t x) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < d.height(); ++y)
    if (d.pixel(x, y) == kBlack) rows.push_back(y);
  return rows;
}

std::vector<int32_t> blackColumns(const TdibSection& d, int32_t y) {
  std::vector<int32_t> cols;
  for (int32_t x = 0; x < d.width(); ++x)
    if (d.pixel(x, y) == kBlack) cols.push_back(x);
  return cols;
}

} // namespace

TEST_F(Canvas, bitsPointsAndBoxHits) {
  EXPECT_EQ(os.setBit(0, 3, true), 8u);
  EXPECT_EQ(os.setBit(15, 2, false), 11u);
  EXPECT_EQ(os.setBit(11, 2, false), 11u);
  EXPECT_EQ(os.setBit(0, 31, true), 0x80000000u);
  EXPECT_EQ(os.setBit(5, 32, true), 5u);
  EXPECT_TRUE(os.bitset(8, 3));
  EXPECT_FALSE(os.bitset(8, 2));
  EXPECT_FALSE(os.PtInRect({0, 0, 10, 10}, 10, 5));
  EXPECT_TRUE(os.PtInRect({0, 0, 10, 10}, 0, 9));
  const TRect t{10, 10, 110, 60};
  struct Case {
    int32_t x, y, flags;
  } cases[] = {{8, 8, boxhit_topleft},  {11, 11, boxhit_topleft + boxhit_inside},
               {60, 30, boxhit_inside}, {112, 30, boxhit_right},
               {120, 30, boxhit_none},  {109, 59, boxhit_bottomright + boxhit_inside}};
  for (const Case& c : cases) EXPECT_EQ(os.boxHit(t, c.x, c.y), c.flags) << c.x << "," << c.y;
  const uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(os.GetOffset(buf, 3), buf + 3);
}

TEST_F(Canvas, hatchLinesSitOnMultiplesOfTheStep) {
  TdibSection dib(20, 20, 24);
  Tcanvas c(&dib);
  dib.fill(kWhite);
  os.drawHatch(c, {0, 0, 20, 20}, f_horizontalHatch, 6);
  EXPECT_EQ(blackRows(dib, 10), (std::vector<int32_t>{6, 12, 18}));
  dib.fill(kWhite);
  os.drawHatch(c, {3, 0, 20, 20}, f_verticalHatch, 6);
  EXPECT_EQ(blackColumns(dib, 10), (std::vector<int32_t>{6, 12, 18}));
  dib.fill(kWhite);
  os.drawHatch(c, {0, 0, 20, 20}, f_crosshatch, 6);
  EXPECT_EQ(blackRows(dib, 1), (std::vector<int32_t>{6, 12, 18}));
  EXPECT_EQ(blackColumns(dib, 1), (std::vector<int32_t>{6, 12, 18}));
  dib.fill(kWhite);
  for (int32_t code : {f_solid, 0, 99}) os.drawHatch(c, {0, 0, 20, 20}, code, 6);
  os.drawHatch(c, {0, 0, 20, 20}, f_horizontalHatch, 0);
  EXPECT_TRUE(blackRows(dib, 10).empty());
  // diagonal lines: step round(4 x sqrt 2) = 6, a left hatch through (d, 0)
  os.drawHatch(c, {0, 0, 20, 20}, f_lefthatch, 4);
  EXPECT_EQ(blackColumns(dib, 0), (std::vector<int32_t>{0, 6, 12, 18}));
}

TEST_F(Canvas, nullFillAndPage) {
  TdibSection dib(40, 40, 24);
  Tcanvas c(&dib);
  dib.fill(kBlack);
  os.NullFill(c, {0, 0, 40, 40}, 0x0000FF, 0x00FF00);
  int32_t red = 0, green = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      red += dib.pixel(x, y) == 0x0000FF;
      green += dib.pixel(x, y) == 0x00FF00;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, red);
  EXPECT_EQ(red + green, 40 * 40);
  EXPECT_EQ(c.Brush.Style, bsSolid);
  EXPECT_EQ(c.Brush.Color, 0x0000FF);

  os.drawPage(c, {0, 0, 40, 40}, {4, 4, 20, 20});
  EXPECT_EQ(dib.pixel(10, 10), kWhite);
  EXPECT_NE(dib.pixel(22, 22), kWhite); // the shadow
  EXPECT_NE(dib.pixel(2, 2), kWhite);
}

TEST_F(Canvas, pointListParts) {
  TdibSection dib(30, 30, 24);
  Tcanvas c(&dib);
  c.Brush.Color = 0;
  dib.fill(kWhite);
  // one count of 3 on a list of 5 points draws all 5
  const std::vector<TPoint> five{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}};
  os.polyline(c, five, {3});
  EXPECT_EQ(dib.pixel(15, 10), kBlack);
  // two squares, the inner a hole under the alternate fill
  dib.fill(kWhite);
  const std::vector<TPoint> rings{{2, 2},   {28, 2},  {28, 28}, {2, 28},
                                  {10, 10}, {20, 10}, {20, 20}, {10, 20}};
  os.polygon(c, rings, {4, 4});
  EXPECT_EQ(dib.pixel(5, 15), kBlack);
  EXPECT_EQ(dib.pixel(15, 15), kWhite);
  // counts beyond the list draw nothing
  dib.fill(kWhite);
  os.polygon(c, rings, {4, 9});
  os.polyline(c, rings, {4, -1});
  EXPECT_EQ(dib.pixel(5, 15), kWhite);
}

TEST_F(Canvas, glyphBoxes) {
  TdibSection dib(60, 30, 24);
  Tcanvas c(&dib);
  const TRect cross = os.drawCloseCross(c, {0, 0, 60, 20});
  const int32_t s = os.gp(4);
  EXPECT_EQ(cross.left, 50 - s - 2);
  EXPECT_EQ(cross.top, 10 - s - 2);
  EXPECT_EQ(cross.right, 50 + s + 2);
  EXPECT_EQ(c.Pen.Width, 1);
  const TRect tk = os.tick(c, {0, 0, 60, 20});
  EXPECT_EQ(tk.left, 50 - (2 * s) / 3);
  EXPECT_EQ(tk.bottom, 10 + s + 2);
  EXPECT_EQ(os.TextWidthBracket(c, "Roads", ""), c.TextWidth("Roads"));
  EXPECT_GT(os.TextWidthBracket(c, "Roads", "12"), c.TextWidth("Roads"));
}

TEST_F(Canvas, pensDotBoxAndSmoothEllipse) {
  const Tpen dash = os.dashDotPen(0xFF, 3, 6, 1, 2);
  EXPECT_EQ(dash.width, 3);
  EXPECT_EQ(dash.userDash, (std::vector<uint32_t>{6, 2, 1, 2}));
  EXPECT_EQ(os.dottedpensparse(0xFF, 4).userDash, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(os.solidpen(0xFF).width, 1);

  TdibSection dib(40, 40, 24);
  Tcanvas c(&dib);
  dib.fill(kWhite);
  os.dotBox(c, 0, {5, 5, 30, 30});
  EXPECT_FALSE(c.Pen.Handle.has_value());
  EXPECT_EQ(c.Brush.Style, bsSolid);
  EXPECT_EQ(dib.pixel(17, 17), kWhite); // clear inside
  int32_t dots = 0;
  for (int32_t x = 5; x < 30; ++x) dots += dib.pixel(x, 5) == kBlack;
  EXPECT_GT(dots, 5);
  EXPECT_LT(dots, 25);

  dib.fill(kWhite);
  c.Brush.Color = 0;
  os.Ellipse(c, 30, 30, 10, 10); // corners in any order
  EXPECT_EQ(dib.pixel(20, 20), kBlack);
  EXPECT_EQ(dib.pixel(2, 2), kWhite);
  bool grey = false; // the outline is smoothed
  for (int32_t x = 8; x < 20 && !grey; ++x) {
    const TColorRef p = dib.pixel(x, 20);
    grey = p != kBlack && p != kWhite;
  }
  EXPECT_TRUE(grey);
}

// The locale's country decides; C and POSIX state none and count as the UK.
// The variables are read, so a locale the machine lacks is judged too.
TEST_F(Canvas, ukLocale) {
  struct Case {
    const char* id;
    const char* lcAll; // nullptr: unset
    const char* lang;  // nullptr: unset
    bool uk;
  };
  const Case cases[] = {
      {"gb", "en_GB.UTF-8", nullptr, true},
      {"gb-welsh", "cy_GB.UTF-8", nullptr, true},
      {"us", "en_US.UTF-8", nullptr, false},
      {"de", "de_DE.UTF-8", nullptr, false},
      {"ie", "en_IE@euro", nullptr, false},
      {"c", "C", nullptr, true},
      {"c-utf8", "C.UTF-8", nullptr, true},
      {"posix", "POSIX", nullptr, true},
      {"lang-c", nullptr, "C.UTF-8", true},
      {"lang-us", nullptr, "en_US.UTF-8", false},
      {"lc-all-first", "en_US.UTF-8", "en_GB.UTF-8", false},
      {"none", nullptr, nullptr, true},
  };
  const char* const names[] = {"LC_ALL", "LC_ADDRESS", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved[4];
  for (int i = 0; i < 4; ++i)
    if (const char* v = getenv(names[i])) saved[i] = v;
  unsetenv("LC_ADDRESS");
  unsetenv("LC_CTYPE");
  const auto put = [](const char* name, const char* v) {
    if (v)
      setenv(name, v, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    put("LC_ALL", c.lcAll);
    put("LANG", c.lang);
    EXPECT_EQ(os.isUK(), c.uk);
  }
  for (int i = 0; i < 4; ++i) put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

namespace {
int32_t countNot(const TdibSection& d, const TRect& r, TColorRef c) {
  int32_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += d.pixel(x, y) != c;
  return n;
}
} // namespace

TEST_F(Canvas, polygonWithOpacity) {
  const std::vector<TPoint> square{{5, 5}, {35, 5}, {35, 35}, {5, 35}};
  TdibSection plain(40, 40, 24), blended(40, 40, 24);
  Tcanvas cp(&plain), cb(&blended);
  for (Tcanvas* c : {&cp, &cb}) {
    c->Brush.Color = clRed;
    c->Pen.Color = clBlack;
  }
  // 100 percent draws exactly the opaque polygon
  plain.fill(kWhite);
  blended.fill(kWhite);
  os.polygon(cp, square, {});
  os.polygon(cb, square, {}, 100);
  EXPECT_EQ(countNot(plain, {0, 0, 40, 40}, kWhite), countNot(blended, {0, 0, 40, 40}, kWhite));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(plain.pixel(x, y), blended.pixel(x, y)) << x << "," << y;
  // half opacity tints the inside only; the outline is drawn with the pen
  const struct {
    int opacity;
    int green; // green of the tinted inside, red over white
  } cases[] = {{50, 127}, {25, 191}, {0, 255}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.opacity);
    blended.fill(kWhite);
    os.polygon(cb, square, {}, k.opacity);
    const TColorRef inside = blended.pixel(20, 20);
    EXPECT_EQ(GetRValue(inside), 255);
    EXPECT_NEAR(GetGValue(inside), k.green, 2);
    EXPECT_EQ(blended.pixel(2, 20), kWhite);
    EXPECT_EQ(blended.pixel(35, 20), kBlack); // the outline
    EXPECT_EQ(blended.pixel(20, 35), kBlack);
    EXPECT_NE(blended.pixel(5, 20), kBlack); // not closed back to the first point
  }
  // the clip box limits the tint; the outline is still drawn
  blended.fill(kWhite);
  os.polygon(cb, TRect{0, 0, 20, 40}, square, {}, 50);
  EXPECT_NE(blended.pixel(10, 20), kWhite);
  EXPECT_EQ(blended.pixel(30, 20), kWhite);
  // the bare context form: two rings, the inner a hole
  plain.fill(kWhite);
  Tdc& dc = *cp.Handle();
  cp.applyPen();
  cp.applyBrush();
  const std::vector<TPoint> rings{{2, 2},   {38, 2},  {38, 38}, {2, 38},
                                  {12, 12}, {28, 12}, {28, 28}, {12, 28}};
  os.polygon(dc, rings, {4, 4});
  EXPECT_EQ(plain.pixel(6, 20), TColorRef(clRed));
  EXPECT_EQ(plain.pixel(20, 20), kWhite);
  os.polyline(dc, {{0, 39}, {39, 39}}, {});
  EXPECT_EQ(plain.pixel(20, 39), kBlack);
}

TEST_F(Canvas, foldArrowsAndCharacters) {
  TdibSection dib(80, 30, 24);
  Tcanvas c(&dib);
  c.Font.Name = "Open Sans";
  c.Font.Color = clBlack;
  const TRect box{0, 0, 80, 30};
  const uint32_t align = c.Handle()->GetTextAlign();
  std::vector<std::vector<TColorRef>> seen;
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    dib.fill(kWhite);
    const TRect r =
        kind < 2 ? os.drawRightArrow(c, box, kind == 0) : os.drawDownArrow(c, box, kind == 2);
    EXPECT_EQ(r.left, 80 - os.gp(16));
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(c.Font.Name, "Open Sans");
    EXPECT_EQ(c.Handle()->GetTextAlign(), align);
    EXPECT_GT(countNot(dib, r, kWhite), 4);
    EXPECT_EQ(countNot(dib, {0, 0, r.left, 30}, kWhite), 0);
    std::vector<TColorRef> px;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = r.left; x < 80; ++x) px.push_back(dib.pixel(x, y));
    seen.push_back(px);
  }
  EXPECT_NE(seen[0], seen[1]); // open and closed differ
  EXPECT_NE(seen[2], seen[3]);

  // a character on a transparent background, the font name restored
  dib.fill(RGB(0, 0, 255));
  c.Font.SetSize(14);
  os.CharOut(c, 10, 2, 'W');
  EXPECT_EQ(c.Font.Name, "Open Sans");
  EXPECT_EQ(c.Handle()->GetBkMode(), TRANSPARENT);
  EXPECT_GT(countNot(dib, {0, 0, 40, 30}, RGB(0, 0, 255)), 10);
  bool whiteBackground = false;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) whiteBackground |= dib.pixel(x, y) == kWhite;
  EXPECT_FALSE(whiteBackground);
  // textOutMultiline with CR LF: the second line begins with the line feed
  dib.fill(kWhite);
  c.Font.Height = -10;
  os.textOutMultiline(c, 2, 2, "a|b");
  EXPECT_GT(countNot(dib, {0, 2, 80, 12}, kWhite), 0);
  EXPECT_GT(countNot(dib, {0, 12, 80, 22}, kWhite), 0);
}

TEST_F(Canvas, textHeightFollowsTheFontFactor) {
  TdibSection dib(10, 10, 24);
  Tcanvas c(&dib);
  const struct {
    const char* font;
    double factor;
  } cases[] = {{"Open Sans", 1.0}, {"Arial", 1.1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.font);
    c.Font.Name = k.font;
    os.setTextHeight(c, 20);
    c.applyFont();
    TtextMetric tm;
    ASSERT_TRUE(c.Handle()->GetTextMetrics(tm));
    EXPECT_NEAR(tm.tmAscent - tm.tmInternalLeading, 20 * k.factor, 1.5);
  }
}

TEST_F(Canvas, miniScaleBar) {
  EXPECT_EQ(osCanvas().miniScaleText(2000, false), "2km");
  EXPECT_EQ(osCanvas().miniScaleText(1500, false), "1500m");
  EXPECT_EQ(osCanvas().miniScaleText(2.5, false), "2.5m");
  EXPECT_EQ(osCanvas().miniScaleText(0.005, true), "0.005\u00B0");
  EXPECT_EQ(osCanvas().miniScaleText(0.25, true), "0.25\u00B0");

  TdibSection dib(200, 40, 24);
  Tcanvas c(&dib);
  dib.fill(kWhite);
  const double scale = 25000;
  int32_t n = 0;
  const double p = os.getppmm();
  const double grid = units->appropriateGrid(scale, 120 / p, n);
  const int32_t w = os.DrawMiniScaleBar(c, 10, 30, 120, scale);
  ASSERT_GT(w, 0);
  EXPECT_LE(w, 130);
  EXPECT_EQ(w, int32_t(std::nearbyint(grid / (scale / (p * 1000)))));
  for (int32_t x : {10, 10 + w / 2, 10 + w}) EXPECT_EQ(dib.pixel(x, 30), kBlack) << x;
  EXPECT_EQ(dib.pixel(10, 24), kBlack); // the end ticks rise to 7 pixels above
  EXPECT_EQ(dib.pixel(10 + w, 24), kBlack);
  EXPECT_GT(countNot(dib, {0, 0, 200, 21}, kWhite), 0); // the labels above
  EXPECT_EQ(c.Handle()->GetTextAlign() & TA_CENTER, TA_CENTER);
  EXPECT_EQ(os.DrawMiniScaleBar(c, 10, 30, 120, 0), 0);
}

TEST_F(Canvas, partialDrawNoticesAtMostTwiceASecond) {
  Tbitmap* viewBm = nullptr; // a view's drawing bitmap
  int notices = 0;
  Tbitmap* got = nullptr;
  osCanvas().onPartialDraw = [&](Tbitmap* bm) {
    ++notices;
    got = bm;
  };
  os.partialDraw(viewBm); // no bitmap: nothing
  EXPECT_EQ(notices, 0);
  Tbitmap bm(4, 4);
  viewBm = &bm;
  os.drawCnt = r_log::tickCount() - 600;
  os.partialDraw(viewBm);
  os.partialDraw(viewBm);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(got, &bm);
  os.drawCnt = r_log::tickCount() - 501;
  os.partialDraw(viewBm);
  EXPECT_EQ(notices, 2);
  // A redraw notes its start on the same clock (the layer stack, the view
  // panel): the first notice waits its half second.
  os.drawCnt = r_log::tickCount();
  os.partialDraw(viewBm);
  EXPECT_EQ(notices, 2);
  osCanvas().onPartialDraw = nullptr;
}
