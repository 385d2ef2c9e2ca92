// Colour ranges: value lookups, band splitting, presets and definition texts.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyRange.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

Tbandrec& rangeBand(TcolourRange& r, double min, int32_t colour, int32_t mode = 2) {
  Tbandrec& b = *r.getItem(r.add());
  b.min = min;
  b.minColour = b.maxColour = colour;
  b.mode = mode;
  return b;
}

} // namespace

TEST(LegacyRange, NewRangeAndItsDefinition) {
  TcolourRange r;
  EXPECT_EQ(r.fType, "colour");
  EXPECT_EQ(r.getcount(), 0);
  EXPECT_EQ(r.getColour(3), kWhite);
  EXPECT_DOUBLE_EQ(r.getSize(3), 1.0);
  EXPECT_EQ(r.getStyle(3), "");
  EXPECT_EQ(r.getStrStyle("x"), "default");
  EXPECT_DOUBLE_EQ(r.getmin(), 0);
  EXPECT_DOUBLE_EQ(r.getmax(), 0);
  r.insert(0);
  r.insert(-1);
  r.delete_(5);
  EXPECT_EQ(r.getcount(), 0);
  const std::string font = osScreen().fontname();
  EXPECT_EQ(r.getdef(), "type=range\r\ntop value=100.000000\r\nlegend font=" + font +
                            "\r\nlegend title font=" + font);

  r.setdef("type=range");
  ASSERT_EQ(r.getcount(), 1);
  EXPECT_EQ(r.getItem(0)->minColour, 0);
  EXPECT_EQ(r.getItem(0)->minIntensity, 100);
  EXPECT_EQ(r.getItem(0)->maxColour, kWhite);
  EXPECT_EQ(r.getItem(0)->mode, 2);
  EXPECT_EQ(r.getColour(50), 0x808080);

  r.setType("fill");
  EXPECT_EQ(r.fType, "fill");
  ASSERT_EQ(r.getcount(), 1);
  EXPECT_EQ(r.getItem(0)->maxColour, 0);
}

TEST(LegacyRange, ColoursSizesAndStyles) {
  TcolourRange r;
  rangeBand(r, 0, kRed);
  rangeBand(r, 10, kBlue);
  struct Case {
    const char* id;
    double v;
    int32_t colour;
  } cases[] = {{"half", 5, 0x800080},
               {"at-last", 10, kBlue},
               {"above", 20, kBlue},
               {"below", -5, kRed},
               {"nan", std::nan(""), kRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(r.getColour(c.v), c.colour);
  }
  r.grayscale = true;
  EXPECT_EQ(r.getColour(-5), 0x555555);
  r.grayscale = false;

  // A first band at half strength: its start keeps full strength.
  TcolourRange half;
  rangeBand(half, 0, kRed).minIntensity = 50;
  rangeBand(half, 10, kRed);
  EXPECT_EQ(half.getColour(0), kRed);
  EXPECT_EQ(half.getColour(1e-9), 0x8080FF);

  // Bands at 0 (use max), 10 and 20: at 10 the first band's end colour.
  TcolourRange m1;
  rangeBand(m1, 0, kRed, 1).maxColour = 0x00FF00;
  rangeBand(m1, 10, kBlue);
  rangeBand(m1, 20, 0);
  EXPECT_EQ(m1.getColour(10), 0x00FF00);

  // Sizes run from a band's own start size to its end size.
  TcolourRange s;
  Tbandrec& a = rangeBand(s, 0, 0);
  a.minsize = 1, a.maxsize = 3;
  Tbandrec& b = rangeBand(s, 10, 0);
  b.minsize = 10, b.maxsize = 20;
  b.stylename = "high";
  a.stylename = "low";
  EXPECT_DOUBLE_EQ(s.getSize(5), 2);
  EXPECT_DOUBLE_EQ(s.getSize(55), 15);
  EXPECT_DOUBLE_EQ(s.getSize(100), 20);
  EXPECT_DOUBLE_EQ(s.getSize(-1), 1);
  EXPECT_EQ(s.getStyle(5), "low");
  EXPECT_EQ(s.getStyle(50), "high");

  // Bands of no width give their end colour and size.
  TcolourRange z;
  Tbandrec& only = rangeBand(z, 100, kRed, 1);
  only.maxColour = kBlue;
  only.maxsize = 9;
  z.topvalue = 100;
  EXPECT_EQ(z.getColour(100.5), kBlue);
  EXPECT_DOUBLE_EQ(z.getSize(100.5), 9);

  TcolourRange t;
  t.asStrings = true;
  rangeBand(t, 0, 0).strValue = "a";
  t.getItem(0)->stylename = "first";
  rangeBand(t, 0, 0).strValue = "a";
  t.getItem(1)->stylename = "second";
  EXPECT_EQ(t.getStrStyle("a"), "second");
  EXPECT_EQ(t.getStrStyle("b"), "default");
}

TEST(LegacyRange, InsertSplitsABandAndPresets) {
  TcolourRange r;
  rangeBand(r, 0, kRed);
  rangeBand(r, 10, kBlue);
  r.insert(0);
  ASSERT_EQ(r.getcount(), 3);
  const int32_t mix = osBlend().FadeColour(kRed, kBlue, 50);
  EXPECT_DOUBLE_EQ(r.getItem(0)->min, 0);
  EXPECT_EQ(r.getItem(0)->minColour, kRed);
  EXPECT_EQ(r.getItem(0)->maxColour, mix);
  EXPECT_DOUBLE_EQ(r.getItem(1)->min, 5);
  EXPECT_EQ(r.getItem(1)->minColour, mix);
  EXPECT_DOUBLE_EQ(r.getItem(2)->min, 10);
  EXPECT_EQ(r.getItem(2)->minColour, kBlue);

  r.initRange({kRed}, 7, 20, 0);
  ASSERT_EQ(r.getcount(), 1);
  EXPECT_DOUBLE_EQ(r.getItem(0)->min, 7);
  r.initRange({kRed, kBlue, 0}, 0, 20, 1);
  ASSERT_EQ(r.getcount(), 3);
  EXPECT_DOUBLE_EQ(r.getItem(1)->min, 10);
  EXPECT_EQ(r.getItem(1)->mode, 1);
  r.initRange({}, 0, 20, 1);
  EXPECT_EQ(r.getcount(), 0);

  r.TerrainColours(300);
  ASSERT_EQ(r.getcount(), 6);
  EXPECT_DOUBLE_EQ(r.getItem(0)->min, -300);
  EXPECT_EQ(r.getItem(1)->mode, 1);
  EXPECT_DOUBLE_EQ(r.topvalue, 300);
  r.UKterraincolours();
  EXPECT_EQ(r.getcount(), 7);
  EXPECT_DOUBLE_EQ(r.topvalue, 1500);
  r.DataSurface(4, 4);
  ASSERT_EQ(r.getcount(), 2);
  EXPECT_DOUBLE_EQ(r.getItem(0)->min, -8000);
  EXPECT_DOUBLE_EQ(r.getItem(1)->min, 8000);
}

TEST(LegacyRange, DefinitionsReadBackWhateverTheSeparator) {
  const std::string keep = osNumbers().decimalseparator;
  for (const char* sep : {".", ","}) {
    SCOPED_TRACE(sep);
    osNumbers().decimalseparator = sep;
    Tbandrec b;
    b.minColour = kRed, b.maxColour = kBlue, b.mode = 1, b.min = 0.5, b.minsize = 2.5;
    b.minIntensity = b.maxIntensity = 100;
    EXPECT_EQ(b.getdef(), "mincolour=red,minsize=2.5,maxcolour=blue,mode=use max,min=0.5");
    Tbandrec c;
    c.setdef(b.getdef());
    EXPECT_EQ(c.getdef(), b.getdef());
    EXPECT_DOUBLE_EQ(c.min, 0.5);

    TcolourRange r;
    r.name = "heights";
    r.Legbackcolour = "yellow";
    r.legUserUnits = "m";
    r.topvalue = 12.5;
    r.contourspacing = 2.5;
    Tbandrec& x = rangeBand(r, -3.25, kRed);
    x.caption = "0...9, \"low\" 5%";
    x.strValue = " a,b ";
    x.stylename = "wood \"old\"";
    x.minIntensity = 40;
    const std::string def = r.getdef();
    EXPECT_NE(def.find("legend back colour=yellow"), std::string::npos);
    EXPECT_NE(def.find("caption=\"0...9, %22low%22 5%25\""), std::string::npos);
    TcolourRange back;
    back.setdef(def);
    EXPECT_EQ(back.getdef(), def);
    EXPECT_EQ(back.Legbackcolour, "yellow");
    EXPECT_DOUBLE_EQ(back.topvalue, 12.5);
    ASSERT_EQ(back.getcount(), 1);
    EXPECT_EQ(back.getItem(0)->caption, x.caption);
    EXPECT_EQ(back.getItem(0)->strValue, x.strValue);
    EXPECT_EQ(back.getItem(0)->stylename, x.stylename);
    EXPECT_EQ(back.getItem(0)->minIntensity, 40);
  }
  osNumbers().decimalseparator = keep;

  // Units read back as the same unit.
  TcolourRange u;
  u.setdef("type=range\r\nunits\r\nlegend units=feet");
  ASSERT_GT(u.units, 0);
  TcolourRange u2;
  u2.setdef(u.getdef());
  EXPECT_EQ(u2.units, u.units);
  EXPECT_EQ(u2.LegUnits, u.LegUnits);
  EXPECT_EQ(u2.getdef(), u.getdef());

  // An empty legend font reads back empty.
  TcolourRange f;
  f.setdef("type=range\r\nlegend title font \r\nband 0=mincolour=red");
  EXPECT_EQ(f.legTitleFont, "");
  TcolourRange f2;
  f2.setdef(f.getdef());
  EXPECT_EQ(f2.legTitleFont, "");

  // A text range's default colour reads back also at full strength.
  TcolourRange t;
  t.setdef("type=range\r\nas strings=yes\r\ndefault colour=0:100\r\nband 0=mincolour=red");
  EXPECT_EQ(t.defaultintensity, 100);
  TcolourRange t2;
  t2.setdef(t.getdef());
  EXPECT_EQ(t2.defaultintensity, 100);
  EXPECT_EQ(t2.getdef(), t.getdef());
}

TEST(LegacyRange, BandsDrawTheirSwatches) {
  TcolourRange r;
  rangeBand(r, 0, kRed, 0);
  rangeBand(r, 10, kBlue, 2);
  Tbandrec& last = rangeBand(r, 20, kBlue, 1);
  last.maxColour = kWhite;
  TdibSection dib(60, 100, 24);
  Tcanvas canvas(&dib);
  r.DrawBand(canvas, 0, {0, 0, 20, 100}, 4);
  r.DrawBand(canvas, 1, {20, 0, 40, 100}, 4);
  r.DrawBand(canvas, 2, {40, 0, 60, 100}, 4);
  r.DrawBand(canvas, 7, {0, 0, 60, 100}, 4); // no such band: nothing
  auto rgb = [](TColorRef c) { return int32_t(c & 0xFFFFFF); };
  EXPECT_EQ(rgb(dib.pixel(10, 0)), kRed);
  EXPECT_EQ(rgb(dib.pixel(10, 99)), kRed);
  // Mode 2 runs from its own start at the bottom to the next start at the top.
  EXPECT_EQ(rgb(dib.pixel(30, 99)) & 0xFF0000, kBlue & 0xFF0000);
  EXPECT_EQ(rgb(dib.pixel(30, 0)), kBlue);
  // Mode 1 runs up to its own end colour.
  EXPECT_GT(GetRValue(dib.pixel(50, 0)), 200);
  EXPECT_LT(GetRValue(dib.pixel(50, 99)), 50);

  TcolourRange t;
  t.asStrings = true;
  t.defaultcolour = kRed;
  t.defaultintensity = 50;
  rangeBand(t, 0, kBlue).strValue = "a";
  TdibSection dib2(10, 10, 24);
  Tcanvas c2(&dib2);
  t.DrawBand(c2, -1, {0, 0, 10, 5}, 4);
  t.DrawBand(c2, 0, {0, 5, 10, 10}, 4);
  EXPECT_EQ(rgb(dib2.pixel(5, 2)), 0x8080FF);
  EXPECT_EQ(rgb(dib2.pixel(5, 7)), kBlue);

  // A style range draws no swatch of its own here.
  TcolourRange f;
  f.setType("fill");
  TdibSection dib3(10, 10, 24);
  Tcanvas c3(&dib3);
  f.DrawBand(c3, 0, {0, 0, 10, 10}, 4);
  EXPECT_EQ(rgb(dib3.pixel(5, 5)), 0);
}
