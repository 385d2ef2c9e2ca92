#include <gtest/gtest.h>

#include "foundation/r_units.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/controls.h"
#include "styles/legacy/r_legacyStyleMan.h"

using namespace korvane::r_style;

TEST(LegacyStyleMan, OneManagerWithItsDefaultsAndTypeLists) {
  TstyleMan& a = styleman();
  TstyleMan& b = styleman();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(stylemanIfMade(), &a);
  EXPECT_EQ(stylemanMade(), 1);
  EXPECT_EQ(a.ppmm, 4.0);
  EXPECT_EQ(a.currentMp, 1.0);
  EXPECT_EQ(a.defFontName, "Arial");
  EXPECT_EQ(a.defLegendCaption, "Abc");
  EXPECT_EQ(a.defaultColour, 0xDCFFFF);
  EXPECT_EQ(a.defOpacity, 60);
  EXPECT_EQ(a.defSymbolCode, 1);
  EXPECT_EQ(a.defSymbolSize, 4.0);
  EXPECT_EQ(a.defFontSize, 2.0);
  EXPECT_EQ(a.defPointLabelOffset, 8.0);
  EXPECT_EQ(a.lastcolour, -1);
  EXPECT_EQ(a.mintextheight, 6);
  EXPECT_EQ(a.ghostcolour, 0xDCDCDC);
  EXPECT_TRUE(a.withpolys && a.withlines && a.withpoints && a.withtext);
  EXPECT_FALSE(a.focused);
  EXPECT_TRUE(a.basicstyles.empty());
  EXPECT_EQ(a.currentPolygonStyle, "none");
  EXPECT_EQ(a.currentTextStyle, "none");
  EXPECT_EQ(a.defBlankLine->linetype, 19);
  EXPECT_TRUE(a.text().isTextObject);
  EXPECT_TRUE(a.blend && a.rm && a.trans && a.basicStyle);
  EXPECT_EQ(a.clipR, nullptr);
  EXPECT_EQ(&a.filltypes(), &a.ffillTypes);
  EXPECT_EQ(&a.linetypes(), &a.flineTypes);
  a.setstylename("roads");
  EXPECT_EQ(a.stylename(), "roads");
  a.setstylename("");

  ASSERT_EQ(a.ffillTypes.size(), 12u);
  EXPECT_EQ(a.ffillTypes.front(), std::make_pair(0, std::string("empty")));
  EXPECT_EQ(a.ffillTypes.back(), std::make_pair(11, std::string("bitmap")));
  std::vector<int32_t> lineCodes;
  for (const auto& [code, name] : a.flineTypes) lineCodes.push_back(code);
  EXPECT_EQ(lineCodes, (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30}));
  EXPECT_EQ(a.flineTypes.front().second, "none");
  EXPECT_EQ(a.flineTypes.back().second, "custom");
}

TEST(LegacyStyleMan, UnitTextsFollowTheUsersUnits) {
  ASSERT_TRUE(korvane::units);
  korvane::Tunits& u = *korvane::units;
  const int32_t paper = u.PaperUnits, linear = u.LinearUnits;
  TstyleMan& m = styleman();
  u.PaperUnits = korvane::u_imperial_inch;
  u.LinearUnits = korvane::u_imperial_ft;
  EXPECT_EQ(m.ToMetric("25.4"), "645.160000");
  EXPECT_EQ(m.FromMetric(25.4), "1.00");
  EXPECT_EQ(m.worldToMetric("10"), "3.048000");
  EXPECT_EQ(m.worldToMetric("ten"), "0.000000");
  EXPECT_EQ(m.worldFromMetric(3.048), "10.00");
  EXPECT_EQ(m.UnitStr(true), m.worldUnitStr());
  EXPECT_EQ(m.UnitStr(true), u.shortUnitName(korvane::u_imperial_ft));
  EXPECT_EQ(m.UnitStr(false), u.shortUnitName(korvane::u_imperial_inch));
  u.PaperUnits = korvane::u_metric_mm;
  u.LinearUnits = korvane::u_metric_m;
  EXPECT_EQ(m.ToMetric("2.5"), "2.500000");
  EXPECT_EQ(m.FromMetric(2.5), "2.50");
  EXPECT_EQ(m.worldToMetric("1234.5"), "1234.500000");
  u.PaperUnits = paper;
  u.LinearUnits = linear;
}

TEST(LegacyStyleMan, ProgressAndCanvasReset) {
  TstyleMan& m = styleman();
  int32_t calls = 0;
  m.onPercent = [&](void*) { ++calls; };
  m.setProgress(0.426);
  EXPECT_EQ(m.percent(), 43);
  EXPECT_EQ(calls, 2); // the base's change, then once more
  m.startPc = 50;
  m.finishPC = 100;
  m.setProgress(0.5);
  EXPECT_EQ(m.percent(), 75);
  m.startPc = 0;
  m.finishPC = 0;
  m.onPercent = nullptr;

  korvane::TdibSection dib(8, 8, 24);
  korvane::Tcanvas c(&dib);
  c.Pen.Width = 7;
  c.Pen.Style = korvane::psDot;
  c.Pen.Color = 0x123456;
  c.Brush.Style = korvane::bsClear;
  c.Brush.Color = 0x654321;
  c.Font.Name = "Courier";
  c.Font.Style = korvane::fsBold | korvane::fsItalic;
  c.Font.Height = -40;
  TstyleMan::DefaultCanvas(c);
  EXPECT_EQ(c.Pen.Width, 1);
  EXPECT_EQ(c.Pen.Style, korvane::psSolid);
  EXPECT_EQ(c.Pen.Color, korvane::clBlack);
  EXPECT_EQ(c.Brush.Style, korvane::bsSolid);
  EXPECT_EQ(c.Brush.Color, korvane::clWhite);
  EXPECT_EQ(c.Font.Name, "Arial");
  EXPECT_EQ(c.Font.Size(), 9);
  EXPECT_EQ(c.Font.Style, 0u);
}

TEST(LegacyStyleMan, SizeCaptionsStandBesideTheirControl) {
  ASSERT_TRUE(korvane::units);
  korvane::Tunits& u = *korvane::units;
  const int32_t paper = u.PaperUnits;
  u.PaperUnits = korvane::u_metric_mm;
  korvane::Tform form;
  korvane::Tcontrol edit(&form);
  edit.SetBounds(120, 20, 60, 20);
  korvane::TdibSection dib(300, 60, 24);
  dib.fill(korvane::clWhite);
  korvane::Tcanvas c(&dib);
  styleman().SizeCaption(c, &edit, "Width", false);
  u.PaperUnits = paper;
  int32_t left = 0, right = 0, over = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      if (dib.pixel(x, y) == korvane::clWhite) continue;
      if (x < 120)
        ++left;
      else if (x >= 180)
        ++right;
      else
        ++over;
    }
  EXPECT_GT(left, 20); // "Width"
  EXPECT_GT(right, 5); // "mm"
  EXPECT_EQ(over, 0);
}
