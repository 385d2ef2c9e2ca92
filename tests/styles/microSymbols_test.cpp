// Point-symbol sets: the shipped symbol settings file, the reading rules of
// the settings text, look-ups and name lists, and drawing: boxes, scaling,
// insertion offsets, fixed widths, hit colours and a reference contact sheet.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

class MicroSymbols : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
};

std::unique_ptr<TZQini> iniOf(const std::string& text) {
  return TZQini::fromText(text);
}

// The box of the pixels that are not white.
TRect inkOf(Tbitmap& bm) {
  TRect r{bm.Width(), bm.Height(), 0, 0};
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x)
      if (bm.Canvas().Pixel(x, y) != TColor(clWhite)) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r.right == 0 ? TRect{} : r;
}

TEST_F(MicroSymbols, shippedFileHoldsEveryBuiltInCode) {
  const std::string path = symbolsIniPath();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  TmicroSymbols set(path);
  std::set<int32_t> codes;
  for (int32_t i = 0; i < set.count(); ++i) codes.insert(set.getSymbolFromIndex(i)->code);
  int32_t expected = 0;
  for (int32_t code = 1; code <= 1000; ++code) {
    const std::string name = codeToEnumerationStr(kind_symboltype, code);
    if (name.empty()) continue;
    ++expected;
    SCOPED_TRACE(name);
    TsymbolElements* s = set.getSymbol(code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, name);
    if (code != symb_none) {
      EXPECT_GT(s->getcount(), 0);
    }
  }
  EXPECT_EQ(expected, 46);
  EXPECT_EQ(int32_t(codes.size()), 46);
  EXPECT_EQ(set.getSymbol(symb_none)->getcount(), 0);
  // The names the file gives to the outlined shapes set their line widths.
  EXPECT_EQ(set.getSymbol(symb_star_empty)->getitem(0)->linewidth, 15);
  EXPECT_EQ(set.getSymbol(symb_square_empty)->getitem(0)->linewidth, 17);
  EXPECT_DOUBLE_EQ(set.getSymbol(symb_circle_empty)->getitem(0)->linewidth, 87.5 / 5);
}

TEST_F(MicroSymbols, settingsTextRules) {
  auto ini = iniOf("[two]\ncode=5\ncount=2\n"
                   "[capital]\ncode=6\ncount=1\nelement.0.type=Circle\n"
                   "element.0.xy=0 0,50 -50, 100 0,100 0,10,7x 2\n"
                   "[empty star]\ncode=8\ncount=1\nelement.0.type=polygon\n"
                   "element.0.xy=0 0,1 1\n"
                   "[empty circle]\ncode=2\ncount=1\nelement.0.type=circle\nelement.0.radius=50\n"
                   "[text]\ncode=14\ncount=1\nelement.0.type=text\n"
                   "[circle]\ncode=1\ncount=1\nelement.0.type=circle\nelement.0.transparent=Yes\n"
                   "[again]\ncode=5\ncount=0\n"
                   "[bad]\ncode=x\ncount=-4\n"
                   "[huge]\ncode=99999999999\ncount=2.5\n");
  ASSERT_NE(ini, nullptr);
  TmicroSymbols set;
  set.loadSymbols(*ini);
  ASSERT_EQ(set.count(), 9);
  EXPECT_EQ(set.getSymbolFromIndex(8)->code, 0);
  EXPECT_EQ(set.getSymbolFromIndex(8)->getcount(), 0);
  TsymbolElements* two = set.getSymbol(5);
  ASSERT_EQ(two->name, "two"); // the first of two sections with code 5
  ASSERT_EQ(two->getcount(), 2);
  EXPECT_EQ(two->getitem(0)->obType, 2);
  EXPECT_TRUE(two->getitem(1)->xy.empty());
  const TelementRec& cap = *set.getSymbol(6)->getitem(0);
  EXPECT_EQ(cap.obType, 2); // "Circle" is not "circle"
  ASSERT_EQ(cap.xy.size(), 5u);
  EXPECT_EQ(cap.xy[1].x, 50);
  EXPECT_EQ(cap.xy[1].y, -50);
  EXPECT_EQ(cap.xy[2].x, 100);
  EXPECT_EQ(cap.xy[3].x, 10); // "10" alone is (10, 0)
  EXPECT_EQ(cap.xy[3].y, 0);
  EXPECT_EQ(cap.xy[4].x, 0); // "7x" is not a number
  EXPECT_EQ(cap.xy[4].y, 2);
  EXPECT_EQ(set.getSymbol(8)->getitem(0)->linewidth, 15);
  EXPECT_EQ(set.getSymbol(2)->getitem(0)->linewidth, 10);
  const TelementRec& t = *set.getSymbol(14)->getitem(0);
  EXPECT_EQ(t.obType, 20);
  EXPECT_EQ(t.textstr, "A");
  EXPECT_EQ(t.fontname, "Arial");
  EXPECT_EQ(t.linewidth, 190);
  const TelementRec& c = *set.getSymbol(1)->getitem(0);
  EXPECT_EQ(c.radius, 95);
  EXPECT_FALSE(c.transparent); // "Yes" is not "yes"
  EXPECT_EQ(set.getSymbolFromIndex(7)->code, 0);
  EXPECT_EQ(set.getSymbolFromIndex(7)->getcount(), 0);
  EXPECT_EQ(set.getSymbolFromIndex(9), nullptr);
  EXPECT_EQ(set.getSymbol(999999), nullptr);
}

TEST_F(MicroSymbols, numbersReadTheSameInEveryLocale) {
  const char* kept = std::setlocale(LC_ALL, nullptr);
  const std::string keptLocale = kept ? kept : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no German locale installed";
  // The locale really uses a decimal comma here.
  EXPECT_NE(std::strtod("47.5", nullptr), 47.5);
  auto ini = iniOf("[s]\ncode=3\ncount=2\nelement.0.type=circle\nelement.0.radius=47.5\n"
                   "element.1.type=text\nelement.1.font height=120.25\n"
                   "element.1.cx=-12.5\nelement.1.cy=7.75\n");
  TmicroSymbols set;
  set.loadSymbols(*ini);
  std::setlocale(LC_ALL, keptLocale.c_str());
  ASSERT_EQ(set.count(), 1);
  EXPECT_DOUBLE_EQ(set.getSymbol(3)->getitem(0)->radius, 47.5);
  EXPECT_DOUBLE_EQ(set.getSymbol(3)->getitem(1)->linewidth, 120.25);
  EXPECT_DOUBLE_EQ(set.getSymbol(3)->getitem(1)->cx, -12.5);
  EXPECT_DOUBLE_EQ(set.getSymbol(3)->getitem(1)->cy, 7.75);
}

TEST_F(MicroSymbols, namesForPickers) {
  TmicroSymbols set(symbolsIniPath());
  const int32_t placeholder = set.add();
  set.getSymbolFromIndex(placeholder)->code = symb_custom;
  set.getSymbolFromIndex(placeholder)->name = "custom";
  TidStrings with, without;
  set.getSymbolNames(with);
  set.getSymbolNames(without, false, false);
  EXPECT_EQ(with.size(), 46u);
  EXPECT_EQ(without.size(), 44u);
  for (const TidItem& it : without) {
    EXPECT_NE(it.id, symb_font);
    EXPECT_NE(it.id, symb_none);
  }
  for (const TidItem& it : with) EXPECT_NE(it.id, symb_custom);
  // The style set's custom symbols follow by their own names.
  TcustomSymbols custom;
  TsymbolElements mine;
  mine.name = "my mark";
  mine.code = 1234567;
  custom.add(mine);
  set.StyleSetSymbols = &custom;
  TidStrings all;
  set.getSymbolNames(all, true, true);
  ASSERT_EQ(all.size(), 47u);
  EXPECT_EQ(all.back().text, "my mark");
  EXPECT_EQ(all.back().id, 1234567);
  EXPECT_NE(set.getSymbol(1234567), nullptr);
  set.StyleSetSymbols = nullptr;
  EXPECT_EQ(set.getSymbol(1234568), nullptr);
}

// A set of one symbol made of the given elements.
struct TtestSet {
  TmicroSymbols set;
  TsymbolElements* sym;
  TtestSet() { sym = set.getSymbolFromIndex(set.add()); }
  TelementRec& line(std::initializer_list<xyrec> pts, double size = 2.5) {
    TelementRec& e = *sym->getitem(sym->add());
    e.obType = 2;
    e.xy.assign(pts);
    e.linewidth = size;
    return e;
  }
  TelementRec& polygon(std::initializer_list<xyrec> pts, double size = 0) {
    TelementRec& e = line(pts, size);
    e.obType = 6;
    return e;
  }
};

TEST_F(MicroSymbols, boxesScalingAndInsertion) {
  Tbitmap bm(400, 400);
  TtestSet t;
  t.line({{0, 0}, {50, 50}});
  // height 200: one unit is one pixel, y upwards.
  t.set.DrawSymbol(bm.Canvas(), 200, 200, 200, 1, 0, 0, 0.0, t.sym);
  EXPECT_EQ(t.set.lastSymbolBox, (TRect{200, 150, 250, 200}));
  EXPECT_EQ(t.set.maxScaling, 1.0);
  // The insertion offset moves the symbol's point (20, 30) onto the drawing point.
  TtestSet u;
  u.line({{20, 30}, {60, 30}});
  u.set.insertionx = -20;
  u.set.insertiony = 30;
  u.set.DrawSymbol(bm.Canvas(), 100, 100, 200, 1, 0, 0, 0.0, u.sym);
  EXPECT_EQ(u.set.lastSymbolBox, (TRect{100, 100, 140, 100}));
  // maxheight halves a draw at 40 and leaves one at 10.
  t.set.maxheight = 20;
  t.set.DrawSymbol(bm.Canvas(), 200, 200, 40, 1, 0, 0, 0.0, t.sym);
  EXPECT_EQ(t.set.maxScaling, 0.5);
  EXPECT_EQ(t.set.lastSymbolBox, (TRect{200, 195, 205, 200}));
  t.set.DrawSymbol(bm.Canvas(), 200, 200, 10, 1, 0, 0, 0.0, t.sym);
  EXPECT_EQ(t.set.maxScaling, 1.0);
  // Without a symbol: the 12 x 12 grey placeholder.
  Tbitmap ph(40, 40);
  t.set.DrawSymbol(ph.Canvas(), 20, 20, 30, 1, 0, 0, 0.0, nullptr);
  EXPECT_EQ(t.set.lastSymbolBox, (TRect{14, 14, 26, 26}));
  EXPECT_EQ(ph.Canvas().Pixel(20, 20), 0xDCDCDC);
  EXPECT_EQ(inkOf(ph), (TRect{14, 14, 26, 26}));
}

TEST_F(MicroSymbols, rotationTurnsDrawingAndBoxAlike) {
  // A line up from the symbol point, turned 90 degrees clockwise, points right.
  Tbitmap bm(300, 300);
  TtestSet t;
  t.line({{0, 0}, {0, 100}}, 10);
  t.set.DrawSymbol(bm.Canvas(), 150, 150, 200, 1, 0, 0, 90.0, t.sym);
  const TRect ink = inkOf(bm);
  EXPECT_GE(ink.left, 140);
  EXPECT_GE(ink.right, 245);
  EXPECT_LE(ink.right, 260);
  EXPECT_LT(ink.height(), 20);
  // The reported box lies on the same side as the ink.
  EXPECT_EQ(t.set.lastSymbolBox, (TRect{150, 150, 250, 150}));
}

TEST_F(MicroSymbols, lineWidthRules) {
  // linePx 0 draws a size-0 line one pixel wide; a size-0 polygon has no outline.
  {
    Tbitmap bm(100, 100);
    TtestSet t;
    t.line({{-50, 0}, {50, 0}}, 0);
    t.set.DrawSymbol(bm.Canvas(), 50, 50, 100, 0, 0, 0, 0.0, t.sym);
    EXPECT_EQ(inkOf(bm).height(), 1);
  }
  {
    Tbitmap bm(100, 100);
    TtestSet t;
    t.polygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}}, 0);
    t.set.DrawSymbol(bm.Canvas(), 50, 50, 100, 6, 0x0000FF, 0xFF0000, 0.0, t.sym);
    // Filled blue; a 6-pixel outline would paint red beyond the fill.
    EXPECT_EQ(bm.Canvas().Pixel(50, 50), 0xFF0000);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x)
        ASSERT_NE(bm.Canvas().Pixel(x, y), 0x0000FF) << x << "," << y;
  }
  {
    // fixedwidth 4 at height 100: every outline 2 pixels, whatever the size.
    Tbitmap bm(100, 100);
    TtestSet t;
    t.line({{-50, 0}, {50, 0}}, 40);
    t.set.fixedwidth = 4;
    t.set.DrawSymbol(bm.Canvas(), 50, 50, 100, 1, 0, 0, 0.0, t.sym);
    EXPECT_EQ(inkOf(bm).height(), 2);
  }
}

TEST_F(MicroSymbols, hitColoursPaintEachElementByIndex) {
  Tbitmap bm(120, 60);
  TtestSet t;
  for (int i = 0; i < 3; ++i) {
    const double x = -90 + 60 * i;
    t.polygon({{x, -20}, {x + 40, -20}, {x + 40, 20}, {x, 20}});
  }
  t.set.DrawSymbol(bm.Canvas(), 60, 30, 100, 1, -2, -2, 0.0, t.sym);
  EXPECT_EQ(bm.Canvas().Pixel(60 - 35, 30), 0);
  EXPECT_EQ(bm.Canvas().Pixel(60 - 5, 30), 1);
  EXPECT_EQ(bm.Canvas().Pixel(60 + 25, 30), 2);
}

TEST_F(MicroSymbols, nestedSymbolsAndTextBoxes) {
  TmicroSymbols set(symbolsIniPath());
  const int32_t i = set.add();
  TsymbolElements& outer = *set.getSymbolFromIndex(i);
  outer.code = 5000;
  TelementRec& e = *outer.getitem(outer.add());
  e.obType = 1;
  e.symbol = symb_square_solid;
  e.cx = 50;
  e.cy = 0;
  e.radius = 50;
  e.linewidth = 0;
  Tbitmap bm(300, 300);
  set.DrawSymbol(bm.Canvas(), 150, 150, 200, 1, 0x00FF00, 0x00FF00, 0.0, &outer);
  // The nested square: height 100 around (200, 150); 90 units each side.
  EXPECT_EQ(set.lastSymbolBox, (TRect{155, 105, 245, 195}));
  EXPECT_EQ(bm.Canvas().Pixel(200, 150), 0x00FF00);
  // A text at the symbol point: its box starts there and runs right.
  if (!fontman) GTEST_SKIP() << "no font manager";
  TtestSet t;
  TelementRec& tx = *t.sym->getitem(t.sym->add());
  tx.obType = 20;
  tx.textstr = "HH";
  tx.fontname = "Arial";
  tx.linewidth = 60;
  Tbitmap tb(300, 300);
  t.set.DrawSymbol(tb.Canvas(), 150, 150, 200, 1, 0, 0, 0.0, t.sym);
  EXPECT_EQ(t.set.lastSymbolBox.left, 150);
  EXPECT_EQ(t.set.lastSymbolBox.bottom, 150);
  EXPECT_GT(t.set.lastSymbolBox.right, 170);
  const TRect ink = inkOf(tb);
  EXPECT_LT(ink.left, 150);
  EXPECT_GT(ink.right, 150);
}

// Symbols that hold themselves, directly or through one another, draw each
// symbol of the chain once instead of recursing without end.
TEST_F(MicroSymbols, symbolsThatHoldThemselvesDrawOnce) {
  TmicroSymbols set(symbolsIniPath());
  TsymbolElements& a = *set.getSymbolFromIndex(set.add());
  TsymbolElements& b = *set.getSymbolFromIndex(set.add());
  a.code = 5001;
  b.code = 5002;
  auto nest = [](TsymbolElements& in, int32_t code) {
    TelementRec& e = *in.getitem(in.add());
    e.obType = 1;
    e.symbol = code;
    e.radius = 80;
  };
  nest(a, 5001); // itself
  nest(a, 5002); // b, which holds a again
  nest(b, 5001);
  nest(b, symb_square_solid);
  Tbitmap bm(200, 200);
  set.DrawSymbol(bm.Canvas(), 100, 100, 150, 1, 0x0000FF, 0x0000FF, 0.0, &a);
  EXPECT_EQ(bm.Canvas().Pixel(100, 100), 0x0000FF) << "b's square is drawn inside a";
  set.DrawSymbol(bm.Canvas(), 100, 100, 150, 1, 0x0000FF, 0x0000FF, 30.0, &b);
}

TEST_F(MicroSymbols, metafileBitmapCustomAndSelection) {
  // A metafile element of radius 50 at height 200: 100 pixels wide, its
  // height from the frame's aspect (20 x 10), centred on the symbol point.
  TtestSet t;
  TelementRec& m = *t.sym->getitem(t.sym->add());
  m.obType = 71;
  m.radius = 50;
  m.emf = std::make_unique<std::vector<uint8_t>>(zq3test::Emf(20, 10)
                                                     .brush(1, 0x00FF00)
                                                     .select(1)
                                                     .record(37, {0x80000008u})
                                                     .rectangle(0, 0, 20, 10)
                                                     .bytes());
  Tbitmap bm(300, 300);
  t.set.DrawSymbol(bm.Canvas(), 150, 150, 200, 1, 0, 0, 0.0, t.sym);
  EXPECT_EQ(t.set.lastSymbolBox, (TRect{100, 125, 200, 175}));
  EXPECT_EQ(inkOf(bm), (TRect{100, 125, 200, 175}));
  EXPECT_EQ(bm.Canvas().Pixel(150, 150), 0x00FF00);
  // A bitmap element: stretched the same way.
  TtestSet b;
  TelementRec& e = *b.sym->getitem(b.sym->add());
  e.obType = 70;
  e.radius = 50;
  TdibSection red(4, 2, 24);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) red.setPixel(x, y, 0x0000FF);
  e.bm = std::make_unique<std::vector<uint8_t>>();
  ASSERT_TRUE(encodeImage(TimageFormat::bmp, red, *e.bm));
  Tbitmap bb(300, 300);
  b.set.DrawSymbol(bb.Canvas(), 150, 150, 200, 1, 0, 0, 0.0, b.sym);
  EXPECT_EQ(b.set.lastSymbolBox, (TRect{100, 125, 200, 175}));
  EXPECT_EQ(bb.Canvas().Pixel(150, 150), 0x0000FF);
  // Copies of custom symbols, independent of their list.
  auto custom = std::make_unique<TcustomSymbols>();
  custom->add(*t.sym);
  TmicroSymbols copies;
  copies.loadSymbols(*custom);
  custom.reset();
  ASSERT_EQ(copies.count(), 1);
  EXPECT_EQ(copies.getSymbolFromIndex(0)->getcount(), 1);
  // A selected line with the selection shown gets its anchor in canvas pixels.
  TtestSet s;
  TelementRec& l = s.line({{0, 0}, {50, 50}});
  l.selected = true;
  s.set.showselection = true;
  Tbitmap sb(400, 400);
  s.set.DrawSymbol(sb.Canvas(), 200, 200, 200, 1, 0, 0, 0.0, s.sym);
  EXPECT_EQ(l.anchorx, 192);
  EXPECT_EQ(l.anchory, 208);
  EXPECT_EQ(sb.Canvas().Pixel(250, 150), 0x0000FF); // the red mark of the vertex (50, 50)
}

// Picture payloads over the limits (16 MB, 8,192 pixels a side) are never
// decoded and draw as the missing-symbol dot; their definition text writes
// back as it came. Bitmaps at the side limit still draw.
TEST_F(MicroSymbols, picturesOverTheLimitsDrawAsTheMissingDot) {
  auto bmpOf = [](int32_t w, int32_t h) { // 1 bit, every pixel black
    TdibSection black(w, h, 1);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(encodeImage(TimageFormat::bmp, black, bytes));
    return bytes;
  };
  struct Case {
    int32_t w, h;
    bool drawn;
  } cases[] = {{8192, 1024, true}, {1, 8192, true}, {8193, 1024, false}, {1, 8193, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TtestSet t;
    TelementRec& e = *t.sym->getitem(t.sym->add());
    e.obType = 70;
    e.radius = 50;
    e.bm = std::make_unique<std::vector<uint8_t>>(bmpOf(c.w, c.h));
    Tbitmap bm(300, 300);
    t.set.DrawSymbol(bm.Canvas(), 150, 150, 200, 1, 0, 0, 0.0, t.sym);
    if (c.drawn) {
      EXPECT_EQ(bm.Canvas().Pixel(150, 150), 0);
    } else {
      EXPECT_EQ(bm.Canvas().Pixel(150, 150), 0xDCDCDC);
      EXPECT_EQ(inkOf(bm), (TRect{144, 144, 156, 156}));
    }
  }
  // A definition whose payload is one byte over 16 MB: kept as text, not
  // decoded, drawn as the dot (in its own index on the hit bitmap), and
  // written back byte for byte.
  for (const char* kind : {"bitmap", "metafile"}) {
    SCOPED_TRACE(kind);
    const std::string hex(2 * (maxSymbolPayloadBytes + 1), 'A');
    const std::string def = std::string("1000007=big;") + kind + ",20.00,0.00,50.00," + hex;
    TmicroSymbols set;
    TsymbolElements* s = set.getSymbolFromIndex(set.add());
    s->setdef(def);
    ASSERT_EQ(s->getcount(), 1);
    const TelementRec& e = *s->getitem(0);
    EXPECT_FALSE(e.bm);
    EXPECT_FALSE(e.emf);
    EXPECT_TRUE(s->getdef() == def); // not printed: 32 MB
    Tbitmap bm(300, 300);
    set.DrawSymbol(bm.Canvas(), 150, 150, 200, 1, -1, -1, 0.0, s);
    EXPECT_EQ(bm.Canvas().Pixel(170, 150), 0xDCDCDC);
    EXPECT_EQ(inkOf(bm), (TRect{164, 144, 176, 156}));
    Tbitmap hit(300, 300);
    set.DrawSymbol(hit.Canvas(), 150, 150, 200, 1, -2, -2, 0.0, s);
    EXPECT_EQ(hit.Canvas().Pixel(170, 150), 0);
  }
}

TEST_F(MicroSymbols, absurdElementsDrawWithoutFault) {
  const double nan = std::nan("");
  const double values[] = {1e300, -1e300, nan, 3e9, -3e9};
  Tbitmap bm(64, 64);
  for (double v : values) {
    SCOPED_TRACE(v);
    TtestSet t;
    t.line({{v, 0}, {0, v}}, v);
    t.polygon({{-999, 2}, {v, v}, {0, v}, {-999, v}, {1, 1}}, v);
    t.polygon({{0, 0}, {v, 1}, {1, v}}, v).selected = true;
    for (int32_t kind : {24, 27, 25, 1, 70, 71, 20}) {
      TelementRec& e = *t.sym->getitem(t.sym->add());
      e.obType = kind;
      e.cx = e.cy = e.radius = e.width = e.height = e.linewidth = v;
      e.xy = {{v, v}, {-v, 1}};
      e.symbol = 3;
      e.textstr = "x";
      e.fontname = "Arial";
    }
    t.set.showselection = true;
    t.set.insertionx = 5;
    t.set.DrawSymbol(bm.Canvas(), 32, 32, 40, 1, -2, -2, 33.0, t.sym);
    t.set.DrawSymbol(bm.Canvas(), 32, 32, 40, 1, 0, 0, 0.0, t.sym);
  }
}

// All symbols of the shipped file at three sizes, two rotations, their own
// colours, overridden colours and hit colours, against a reference picture.
TEST_F(MicroSymbols, contactSheetMatchesReference) {
  TmicroSymbols set(symbolsIniPath());
  ASSERT_EQ(set.count(), 46);
  const int32_t heights[3] = {16, 32, 48};
  const double rotations[2] = {0, 30};
  const int32_t cell = 56;
  const int32_t columns = 3 * 2 * 3; // height x rotation x colouring
  Tbitmap bm(columns * cell, set.count() * cell);
  bm.Canvas().Brush.Color = clWhite;
  bm.Canvas().FillRect({0, 0, bm.Width(), bm.Height()});
  for (int32_t i = 0; i < set.count(); ++i) {
    TsymbolElements* s = set.getSymbolFromIndex(i);
    int32_t col = 0;
    for (int32_t h : heights)
      for (double rot : rotations)
        for (int mode = 0; mode < 3; ++mode, ++col) {
          set.overrideColours = mode == 1;
          set.forcedColour = 0x2060C0;
          const int32_t c = mode == 2 ? -2 : 0x802000;
          const int32_t f = mode == 2 ? -2 : 0x40A0F0;
          set.DrawSymbol(bm.Canvas(), col * cell + cell / 2, i * cell + cell / 2, h, 1, c, f, rot,
                         s);
        }
  }
  set.overrideColours = false;
  const std::string out = kvtest::freshDir("sheet") + "symbols_sheet.png";
  ASSERT_TRUE(writePng(out, bm.Dib()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/symbols_sheet.png", 8, 40));
}

} // namespace
