#include <gtest/gtest.h>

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

  ASSERT_EQ(a.ffillTypes.size(), 12u);
  EXPECT_EQ(a.ffillTypes.front(), std::make_pair(0, std::string("empty")));
  EXPECT_EQ(a.ffillTypes.back(), std::make_pair(11, std::string("bitmap")));
  std::vector<int32_t> lineCodes;
  for (const auto& [code, name] : a.flineTypes) lineCodes.push_back(code);
  EXPECT_EQ(lineCodes, (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30}));
  EXPECT_EQ(a.flineTypes.front().second, "none");
  EXPECT_EQ(a.flineTypes.back().second, "custom");
}
