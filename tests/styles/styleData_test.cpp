// Typed style records: the defaults of an empty list, replaced and clamped
// values, the 801 rewrite in the caller's list and getDefault answers.
#include <gtest/gtest.h>

#include "foundation/r_baseGlobals.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

using namespace korvane;

namespace {

TEST(styleData, emptyListGivesClearedStyle) {
  TFancyStyleData d;
  Tpoints none;
  d.load(6, none);
  EXPECT_EQ(d.obType, 6);
  EXPECT_EQ(d.fill->filltype, f_solid);
  EXPECT_EQ(d.fill->colour, 0xDCFFFF);
  EXPECT_EQ(d.fill->opacity, 60);
  EXPECT_EQ(d.line->base.linetype, l_solid);
  EXPECT_EQ(d.line->base.colour, 0);
  EXPECT_DOUBLE_EQ(d.line->base.width, 0.2);
  EXPECT_EQ(d.line->right.linetype, l_none);
  EXPECT_EQ(d.line->symbol.symboltype, symb_none);
  EXPECT_EQ(d.symbol->symboltype, symb_circle_solid);
  EXPECT_DOUBLE_EQ(d.symbol->size, 4.0);
  EXPECT_EQ(d.text->font, "Arial");
  EXPECT_DOUBLE_EQ(d.text->height, 2.0);
  EXPECT_EQ(d.text->hjustify, 6);
  EXPECT_EQ(d.text->vjustify, 6);
  EXPECT_EQ(d.caption->panel.paneltype, back_panel);
  EXPECT_EQ(d.caption->panel.colour, 0xFFFFFF);
  EXPECT_DOUBLE_EQ(d.caption->panel.vmargin, 0.8);
  EXPECT_DOUBLE_EQ(d.caption->panel.hmargin, 1.5);
  EXPECT_EQ(d.caption->symbol.symboltype, symb_none);
  EXPECT_EQ(d.fill->hatch2.linetype, l_none);
  EXPECT_EQ(d.fill->symbol2.symboltype, symb_none);
  EXPECT_EQ(d.uid, 0);
  EXPECT_FALSE(d.metres);
}

// One pair loaded into a fresh style, then one field read back.
TEST(styleData, valuesReplacedClampedAndRouted) {
  static const struct {
    const char* id;
    int32_t code, value;
    double (*field)(const TFancyStyleData&);
    double expected;
  } cases[] = {
      {"rec-1.1", 2001, 0, [](const TFancyStyleData& d) { return d.fill->hatch.width; }, 0.0},
      {"rec-1.2", 2005, 0, [](const TFancyStyleData& d) { return d.fill->hatch.spacing; }, 3.0},
      {"rec-1.3", 8102, 25, [](const TFancyStyleData& d) { return d.symbol->size; }, 4.0},
      {"rec-1.4", 8102, 30, [](const TFancyStyleData& d) { return d.symbol->size; }, 4.0},
      {"rec-1.5", 8102, 31, [](const TFancyStyleData& d) { return d.symbol->size; }, 0.31},
      {"rec-1.6", 8103, 0, [](const TFancyStyleData& d) { return d.symbol->spacing; }, 5.0},
      {"rec-1.7", 617, 0, [](const TFancyStyleData& d) { return double(d.fill->hassecondsymbol); },
       0},
      {"rec-1.8", 617, 1, [](const TFancyStyleData& d) { return double(d.fill->hassecondsymbol); },
       1},
      {"rec-1.9", 1220, 1, [](const TFancyStyleData& d) { return double(d.caption->font.hidden); },
       1},
      {"rec-1.10", 1219, 1, [](const TFancyStyleData& d) { return double(d.caption->font.hidden); },
       0},
      {"rec-1.11", 602, 150, [](const TFancyStyleData& d) { return double(d.fill->opacity); }, 100},
      {"rec-1.12", 602, -5, [](const TFancyStyleData& d) { return double(d.fill->opacity); }, 0},
      {"rec-1.13", 7210, 0, [](const TFancyStyleData& d) { return d.text->height; }, 2.0},
      {"rec-1.14", 7218, 0, [](const TFancyStyleData& d) { return d.text->textheight; }, 5.0},
      {"rec-1.15", 1403, 0, [](const TFancyStyleData& d) { return d.caption->arrow.linewidth; },
       0.25},
      {"rec-1.16", 11702, 0, [](const TFancyStyleData& d) { return d.line->start.size; }, 3.0},
      {"rec-1.17", 12202, 450, [](const TFancyStyleData& d) { return d.line->finish.size; }, 4.5},
      {"rec-1.18", 606, 0, [](const TFancyStyleData& d) { return d.fill->dotsize; }, 0.3},
      {"rec-1.19", 1021, 45, [](const TFancyStyleData& d) { return d.caption->panel.border.width; },
       0.45},
      {"rec-1.20", 1508, 9000, [](const TFancyStyleData& d) { return d.caption->rotation; }, 90},
      {"rec-1.21", 1501, 30, [](const TFancyStyleData& d) { return d.caption->linejustify; }, 30},
      {"rec-1.22", 15902, 250, [](const TFancyStyleData& d) { return d.line->righteffect.width; },
       2.5},
      {"rec-1.23", 19104, 4500, [](const TFancyStyleData& d) { return d.line->symbol2.rotation; },
       45},
      {"rec-1.24", 13007, 255, [](const TFancyStyleData& d) { return double(d.line->left.colour); },
       255},
      {"rec-1.25", 20004, 1, [](const TFancyStyleData& d) { return double(d.metres); }, 1},
      {"rec-1.26", 1, 77, [](const TFancyStyleData& d) { return double(d.uid); }, 77},
      {"rec-1.27", 5101, 7,
       [](const TFancyStyleData& d) { return double(d.fill->symbol2.symboltype); }, 7},
      {"rec-1.28", 3000, 22,
       [](const TFancyStyleData& d) { return double(d.fill->hatch2.linetype); }, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TFancyStyleData d;
    Tpoints list{{c.code, c.value}};
    d.load(6, list);
    EXPECT_DOUBLE_EQ(c.field(d), c.expected);
  }
}

TEST(styleData, lineLabelOrientationRewrittenInCallersList) {
  TFancyStyleData d;
  Tpoints list{{601, 2}, {801, 2}, {802, 500}};
  d.load(2, list);
  EXPECT_EQ(list[1].x, 18111);
  EXPECT_EQ(list[1].y, 2);
  EXPECT_EQ(list[2].x, 802);
  EXPECT_EQ(d.line->symbol.align, 2);
  EXPECT_EQ(d.fill->filltype, 2);
}

TEST(styleData, secondLoadStartsFromClearedValues) {
  TFancyStyleData d;
  Tpoints first{{603, 255}, {10001, 150}, {8101, 7}, {1301, 0}, {1101, 4}, {2000, 21}, {7201, 0}};
  d.load(6, first);
  EXPECT_EQ(d.fill->colour, 255);
  EXPECT_EQ(d.caption->symbol.symboltype, 4);
  Tpoints second{{601, 0}};
  d.load(6, second);
  EXPECT_EQ(d.fill->filltype, 0);
  EXPECT_EQ(d.fill->colour, 0xDCFFFF);
  EXPECT_DOUBLE_EQ(d.line->base.width, 0.2);
  EXPECT_EQ(d.symbol->symboltype, 1);
  EXPECT_EQ(d.caption->panel.paneltype, 1);
  EXPECT_EQ(d.caption->symbol.symboltype, symb_none);
  EXPECT_EQ(d.fill->hatch.linetype, l_solid);
}

TEST(styleData, customSymbolTypeOwnsDefinition) {
  TFancyStyleData d;
  Tpoints list{{8101, 999}};
  d.load(1, list);
  EXPECT_NE(d.symbol->custom, nullptr);
  Tpoints none;
  d.load(1, none);
  EXPECT_EQ(d.symbol->custom, nullptr);
}

TEST(styleData, loadCaptionTakesOnlyLabelParts) {
  TFancyStyleData d;
  Tpoints list{{1, 9}, {601, 3}, {1206, 255}, {8105, 99}, {20004, 1}};
  d.loadCaption(1, list);
  EXPECT_EQ(d.uid, 0);
  EXPECT_EQ(d.fill->filltype, 1);
  EXPECT_EQ(d.caption->font.colour, 255);
  EXPECT_EQ(d.symbol->colour, 99);
  EXPECT_TRUE(d.metres);
}

TEST(styleData, getDefaultAnswers) {
  static const struct {
    const char* id;
    int32_t code, value;
  } cases[] = {
      {"def-1.1", 1021, 20},   {"def-1.2", 1301, 1},       {"def-1.3", 7209, 3},
      {"def-1.4", 1101, 1},    {"def-1.5", 802, 0},        {"def-1.6", 20004, 0},
      {"def-1.7", 50, 0},      {"def-1.8", 603, 0xDCFFFF}, {"def-1.9", 602, 60},
      {"def-1.10", 611, 180},  {"def-1.11", 623, 50},      {"def-1.12", 2005, 300},
      {"def-1.13", 3000, 19},  {"def-1.14", 5101, 1000},   {"def-1.15", 4101, 1},
      {"def-1.16", 10000, 20}, {"def-1.17", 12000, 19},    {"def-1.18", 18101, 1000},
      {"def-1.19", 10009, -1}, {"def-1.20", 15903, 1000},  {"def-1.21", 11702, 300},
      {"def-1.22", 1401, 8},   {"def-1.23", 1404, 300},    {"def-1.24", 1219, 0},
      {"def-1.25", 1220, 0},   {"def-1.26", 7217, 1},      {"def-1.27", 8102, 400},
      {"def-1.28", 8107, 1},   {"def-1.29", 8110, 32},     {"def-1.30", 1501, 50},
      {"def-1.31", 1502, 1},   {"def-1.32", 1303, 100},    {"def-1.33", 1307, 33},
      {"def-1.34", -7, 0},     {"def-1.35", 99000, 0},     {"def-1.36", 10802, 1000},
  };
  TFancyStyleData d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(d.getDefault(c.code), c.value);
  }
}

} // namespace
