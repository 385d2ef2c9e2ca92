// Colour range legends: band and value captions, text rows, split point
// bands, and drawn legends against reference pictures.
#include <gtest/gtest.h>

#include <string>

#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

void legendRange(TcolourRange& cr, const std::string& def) {
  cr.setdef(def);
  cr.legFont = "Liberation Sans";
  cr.legTitleFont = "Liberation Sans";
}

void legendPicture(TcolourRange& cr, const std::string& name) {
  TdibSection bm(320, 320, 24);
  bm.fill(clWhite);
  {
    Tcanvas c(&bm);
    cr.DrawLegend(c, 0, 0, 4);
  }
  const std::string out = kvtest::freshDir("legacy_legend") + "/" + name;
  ASSERT_TRUE(writePng(out, bm));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/legacy/ref/" + name, 8, 60));
}

} // namespace

TEST(LegacyLegend, BandAndValueCaptions) {
  styleman();
  TcolourRange whole;
  legendRange(whole, "range type=colour\r\ntop value=30\r\nband 0=mincolour=red,min=0\r\n"
                     "band 1=mincolour=green,min=10\r\nband 2=mincolour=blue,min=20");
  ASSERT_EQ(whole.getcount(), 3);
  EXPECT_EQ(whole.legendBandCaption(0), "0...9");
  EXPECT_EQ(whole.legendBandCaption(1), "10...19");
  EXPECT_EQ(whole.legendBandCaption(2), "20...29");
  TcolourRange frac;
  legendRange(frac, "range type=colour\r\ntop value=10\r\nband 0=mincolour=red,min=0\r\n"
                    "band 1=mincolour=green,min=2.5\r\nband 2=mincolour=blue,min=5");
  EXPECT_EQ(frac.legendBandCaption(0), "< 2.5");
  EXPECT_EQ(frac.legendBandCaption(1), ">= 2.5");
  EXPECT_EQ(frac.legendBandCaption(2), ">= 5");
  frac.legUserUnits = "m";
  EXPECT_EQ(frac.legendValueCaption(12.5), "12.5 m");
  TcolourRange terrain;
  legendRange(terrain, "range type=colour\r\ntop value=300\r\nband 0=mincolour=green,min=0");
  terrain.LegTerrain = true;
  ASSERT_TRUE(units);
  const int32_t alt = units->altitudeUnits;
  units->altitudeUnits = u_metric_m;
  EXPECT_EQ(terrain.legendValueCaption(0), osText().wd("surface", "Sea level"));
  EXPECT_EQ(terrain.legendValueCaption(100), "100 " + units->LongUnitsName(u_metric_m));
  units->altitudeUnits = alt;
}

TEST(LegacyLegend, TextRowsAndSplitPointBands) {
  TstyleMan& m = styleman();
  TcolourRange text;
  legendRange(text, "range type=colour\r\nas strings=yes\r\nall others=others\r\n"
                    "default colour=black\r\n"
                    "band 0=mincolour=red,string=a\r\nband 1=mincolour=green,string=b\r\n"
                    "band 2=mincolour=blue,string=c");
  ASSERT_TRUE(text.asStrings);
  ASSERT_EQ(text.allOtherStr, "others");
  TdibSection bm(320, 320, 24);
  bm.fill(clWhite);
  {
    Tcanvas c(&bm);
    text.DrawLegend(c, 0, 0, 4);
  }
  // Four rows of equal height from the top of the bar (24 mm to 74 mm).
  const int32_t x = (80 - 6 - 15) * 4, y1 = 6 * 4, y2 = 74 * 4;
  const double row = (y2 - y1) / 4.0;
  const TColorRef expect[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(bm.pixel(x, int32_t(y1 + (k + 0.5) * row)), expect[k]) << k;

  // A point band of two sizes: two halves with the arrow between.
  Tstylesetrec ssr;
  Tstylerec* dot = ssr.add(1);
  dot->a = {"name=dot", "symbol.type=solid circle"};
  TcolourRange pr;
  legendRange(pr, "range type=point\r\nband 0=mincolour=red,maxcolour=red,minsize=1,maxsize=3,"
                  "min=0,style=dot\r\nband 1=mincolour=red,maxcolour=red,minsize=2,maxsize=2,"
                  "min=10,style=dot");
  pr.ssr = &ssr;
  TdibSection pb(120, 40, 24);
  pb.fill(clWhite);
  {
    Tcanvas c(&pb);
    pr.DrawBand(c, 0, TRect{0, 0, 120, 40}, 4);
  }
  EXPECT_EQ(pb.pixel(60, 20), clBlack);
  int32_t left = 0, right = 0;
  for (int32_t yy = 0; yy < 40; ++yy)
    for (int32_t xx = 0; xx < 120; ++xx)
      if (pb.pixel(xx, yy) == 0x0000FF) (xx < 60 ? left : right) += 1;
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 2 * left);
  TdibSection one(120, 40, 24);
  one.fill(clWhite);
  {
    Tcanvas c(&one);
    pr.DrawBand(c, 1, TRect{0, 0, 120, 40}, 4);
  }
  EXPECT_NE(one.pixel(60, 20), clBlack);
  EXPECT_EQ(one.pixel(60, 20), 0x0000FFu); // one symbol in the middle
  EXPECT_FALSE(m.actualSizePointsInPatch);
  m.setStyleDef(nullptr);
}

TEST(LegacyLegend, DrawnLegendsMatchTheirPictures) {
  styleman();
  TcolourRange whole;
  legendRange(whole, "range type=colour\r\ntop value=30\r\nlegend title=Heights\r\n"
                     "band 0=mincolour=red,min=0\r\nband 1=mincolour=green,min=10\r\n"
                     "band 2=mincolour=blue,min=20");
  legendPicture(whole, "legend_whole.png");
  TcolourRange frac;
  legendRange(frac, "range type=colour\r\ntop value=10\r\nband 0=mincolour=red,min=0\r\n"
                    "band 1=mincolour=green,min=2.5\r\nband 2=mincolour=blue,min=5");
  legendPicture(frac, "legend_signs.png");
  TcolourRange graded;
  legendRange(graded, "range type=colour\r\ntop value=400\r\n"
                      "band 0=mincolour=green,maxcolour=yellow,mode=use max,min=0\r\n"
                      "band 1=mincolour=yellow,maxcolour=brown,mode=use max,min=200");
  graded.LegTerrain = true;
  legendPicture(graded, "legend_terrain.png");
}
