#include <gtest/gtest.h>

#include "graphics/r_colour.h"
#include "styles/legacy/r_legacyColour.h"
#include "styles/legacy/r_legacyStyleMan.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr int32_t rgb(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

struct TcolourTextCase {
  const char* id;
  const char* text;
  int32_t colour, tint;
  int32_t tinted; // the one-argument reading
};

// The legacy colour texts: names, values, lists and tints.
const TcolourTextCase colourTextCases[] = {
    {"none", "none", -1, 100, -1},
    {"none-tint", "none:50", rgb(220, 220, 220), 50, rgb(238, 238, 238)},
    {"name", "red", 255, 100, 255},
    {"name-case", "Red", rgb(220, 220, 220), 100, rgb(220, 220, 220)},
    {"name-tint", "red:50", 255, 50, rgb(255, 128, 128)},
    {"name-tint-percent", "red:50%", 255, 50, rgb(255, 128, 128)},
    {"value-tint", "255:30", 255, 30, rgb(255, 178, 178)},
    {"minus-one", "-1", -1, 100, -1},
    {"list", "10,20,30", rgb(10, 20, 30), 100, rgb(10, 20, 30)},
    {"list-fourth", "10,20,30,40", rgb(10, 20, 30), 40, rgb(157, 161, 165)},
    {"list-colon", "10,20,30:40", rgb(10, 20, 30), 40, rgb(157, 161, 165)},
    {"list-fourth-text", "10,20,30,x", rgb(10, 20, 30), 100, rgb(10, 20, 30)},
    {"list-wraps", "300,0,0", 44, 100, 44},
    {"list-short", "10,20", rgb(10, 20, 0), 100, rgb(10, 20, 0)},
    {"list-quoted", " \"1\" , 2 ,3", rgb(1, 2, 3), 100, rgb(1, 2, 3)},
    {"hex-is-a-name", "$FF", rgb(220, 220, 220), 100, rgb(220, 220, 220)},
    {"huge", "99999999999", INT32_MAX, 100, INT32_MAX},
    {"empty", "", rgb(220, 220, 220), 100, rgb(220, 220, 220)},
};

} // namespace

TEST(LegacyColour, TextsReadAsTheOlderFilesWriteThem) {
  TstyleMan& man = styleman();
  for (const auto& c : colourTextCases) {
    SCOPED_TRACE(c.id);
    int32_t colour = 7, tint = 7;
    EXPECT_TRUE(man.colourFromName(c.text, colour, tint));
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(tint, c.tint);
    EXPECT_EQ(man.colourFromName(c.text), c.tinted);
  }
}

TEST(LegacyColour, GrayscaleTurnsColoursButNotNoColourGrey) {
  TstyleMan& man = styleman();
  man.grayscale = true;
  int32_t colour, tint;
  man.colourFromName("red", colour, tint);
  EXPECT_EQ(colour, rgb(85, 85, 85));
  man.colourFromName("10,20,30:40", colour, tint);
  EXPECT_EQ(colour, rgb(20, 20, 20));
  EXPECT_EQ(tint, 40);
  man.colourFromName("none", colour, tint);
  EXPECT_EQ(colour, -1);
  man.grayscale = false;
  man.colourFromName("red", colour, tint);
  EXPECT_EQ(colour, 255);
}

TEST(LegacyColour, NamesCodesAndTheSharedTable) {
  TstyleMan& man = styleman();
  const int32_t shared = colourFromCode(col_ltcyan);
  ASSERT_EQ(shared, colourFromCode(col_paleblue));
  EXPECT_EQ(man.colourNameFromRGB(shared), "pale blue");
  EXPECT_EQ(man.colourCodeFromRGB(shared), col_paleblue);
  EXPECT_EQ(man.colourNameFromRGB(12345), "12345");
  EXPECT_EQ(man.colourNameFromRGB(-1), "-1");
  EXPECT_EQ(man.colourCodeFromRGB(12345), col_ltgray);
  EXPECT_EQ(man.colourFromCode(2000), rgb(220, 220, 220));
  EXPECT_EQ(man.colourNameFromCode(2024), "light gray");
  EXPECT_EQ(man.colourCodeFromName(""), col_ltgray);
  EXPECT_EQ(man.colourCodeFromName("none"), col_ltgray);
  // One table: the legacy list is the graphics layer's, name for name.
  const std::vector<std::string> names = man.colourList();
  ASSERT_EQ(names.size(), 23u);
  for (int32_t code = col_blue; code <= col_max; ++code) {
    EXPECT_EQ(names[size_t(code - col_blue)], colourNameFromCode(code));
    EXPECT_EQ(man.colourCodeFromName(colourNameFromCode(code)), code);
  }
}

TEST(LegacyColour, TcolourValuesAndTexts) {
  Tcolour c;
  EXPECT_EQ(c.getS(), "0");
  c.setColour(255, 50);
  EXPECT_EQ(c.getS(), "255:50");
  EXPECT_EQ(c.getcol(), rgb(255, 128, 128));
  EXPECT_EQ(c.gettint(150), 255);
  EXPECT_EQ(c.gettint(-5), rgb(255, 255, 255));
  c.setcol(-1);
  EXPECT_EQ(c.getS(), "none");
  EXPECT_EQ(c.getcol(), -1);
  c.setS("red:50");
  EXPECT_EQ(c.base, 255);
  EXPECT_EQ(c.tint, 50);
  c.setS("dark blue");
  EXPECT_EQ(c.getS(), std::to_string(colourFromCode(col_dkblue)));
  Tcolour d;
  d.assign(c);
  EXPECT_EQ(d.getS(), c.getS());
  d.clear();
  EXPECT_EQ(d.getS(), "0");
}
