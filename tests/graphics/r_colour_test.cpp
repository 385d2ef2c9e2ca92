// Colour texts and named colours: reading, writing and round trips.
#include "graphics/r_colour.h"

#include <random>

#include "platform/gdi/gdi_types.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Colour, namedColoursRoundTrip) {
  for (int32_t code = 2001; code <= col_max; ++code) {
    SCOPED_TRACE(code);
    const std::string name = colourNameFromCode(code);
    EXPECT_EQ(colourCodeFromName(name), code);
    const int32_t value = colourFromCode(code);
    EXPECT_EQ(colourFromName(colourNameFromRGB(value)), value);
  }
  EXPECT_EQ(colourNameFromRGB(int32_t(RGB(220, 255, 255))), "pale blue");
  EXPECT_EQ(colourNameFromRGB(int32_t(RGB(86, 52, 18))), "1193046");
  EXPECT_EQ(colourNameFromCode(1999), "light gray");
  EXPECT_EQ(colourFromCode(0), int32_t(RGB(220, 220, 220)));
}

TEST(Colour, readingTexts) {
  struct Case {
    const char* text;
    int32_t value, base, intensity;
  } cases[] = {
      {"red", 255, 255, 100},
      {"red:50", int32_t(RGB(255, 128, 128)), 255, 50},
      {"0,0,255", 16711680, 16711680, 100},
      {"0, 0, 255, 40", int32_t(RGB(153, 153, 255)), 16711680, 40},
      {"0,0,255:40", int32_t(RGB(153, 153, 255)), 16711680, 40},
      {"16711680", 16711680, 16711680, 100},
      {"0xFF0000", 16711680, 16711680, 100},
      {"$FF0000", 16711680, 16711680, 100},
      {"300,0,0", 44, 44, 100},
      {"Red", int32_t(RGB(220, 220, 220)), int32_t(RGB(220, 220, 220)), 100},
      {"mauve", int32_t(RGB(220, 220, 220)), int32_t(RGB(220, 220, 220)), 100},
      {"none", -1, -1, 100},
      {"-1", -1, -1, 100},
      {"red:x", 0xFFFFFF, 255, 0},
      {"red:100", 255, 255, 100},
      {"\"10\", \"20\" ,30", 10 + 256 * 20 + 65536 * 30, 10 + 256 * 20 + 65536 * 30, 100},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    int32_t base = 0, intensity = 0;
    EXPECT_EQ(colourFromName(k.text, base, intensity), k.value);
    EXPECT_EQ(base, k.base);
    EXPECT_EQ(intensity, k.intensity);
  }
}

TEST(Colour, intensitiesAndRoutines) {
  EXPECT_EQ(colourNameFromRGBP(255, 100), "red");
  EXPECT_EQ(colourNameFromRGBP(255, 40), "red:40");
  const Trgbp none = RGBPfromName("none");
  EXPECT_EQ(none.r + none.g + none.b + none.p, 0);
  EXPECT_EQ(colourFromRGBP(none), 0xFFFFFF);
  const Trgbp list = RGBPfromName("1,2,3,4:60");
  EXPECT_EQ(list.r, 1);
  EXPECT_EQ(list.b, 3);
  EXPECT_EQ(list.p, 60);
  EXPECT_EQ(colourFromRGBP(RGBPfromName("red:50")), int32_t(RGB(255, 128, 128)));
  EXPECT_EQ(grayed(int32_t(RGB(255, 0, 1))), int32_t(RGB(85, 85, 85)));
  EXPECT_EQ(fadeByte(100, 200, 150), 200);
  uint8_t r, g, b;
  FadeColour(0, 0, 0, 255, 255, 255, 50, r, g, b);
  EXPECT_EQ(r, 128); // 127.5 to the even 128
}

TEST(Colour, randomValuesAndIntensitiesRoundTrip) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 10000; ++i) {
    const int32_t value = int32_t(rng() & 0xFFFFFF);
    const int32_t percent = int32_t(rng() % 101);
    int32_t base, intensity;
    colourFromName(colourNameFromRGBP(value, percent), base, intensity);
    ASSERT_EQ(base, value) << i;
    ASSERT_EQ(intensity, percent) << i;
  }
}

// The util object's forms: the base colour and tint apart (no fourth list
// field), the tinted colour, codes from values and CMYK percentages.
TEST(Colour, utilForms) {
  const TutilColour u;
  const struct {
    const char* id;
    const char* text;
    int32_t colour, tint, faded;
  } cases[] = {
      {"name", "red", 255, 100, 255},
      {"name-tint", "red:50", 255, 50, RGB(255, 128, 128)},
      {"none", "none", -1, 100, -1},
      {"list-fourth-field-ignored", "0, 0, 255, 40", 16711680, 100, 16711680},
      {"list-tint", "0,0,255:40", 16711680, 40, RGB(153, 153, 255)},
      {"unknown", "Red", 14474460, 100, 14474460},
      {"hex", "$FF0000:0", 16711680, 0, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t colour = 7, tint = 7;
    EXPECT_TRUE(u.colourFromName(c.text, colour, tint));
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(tint, c.tint);
    EXPECT_EQ(u.colourFromName(c.text), c.faded);
  }
  EXPECT_EQ(u.colourCodeFromRGB(RGB(220, 255, 255)), col_paleblue);
  EXPECT_EQ(u.colourCodeFromRGB(255), col_red);
  EXPECT_EQ(u.colourCodeFromRGB(RGB(1, 2, 3)), col_ltgray);
  EXPECT_EQ(u.colourNameFromCode(u.colourCodeFromName("dark green")), "dark green");
  EXPECT_EQ(u.colourFromCode(col_orange), 13163775);
  EXPECT_EQ(u.colourNameFromRGB(1193046), "1193046");
  const struct {
    double c, m, y, k;
    int32_t r, g, b;
  } cmyk[] = {
      {0, 0, 0, 0, 255, 255, 255},   {0, 100, 100, 0, 255, 0, 0},
      {0, 0, 0, 100, 0, 0, 0},       {50, 0, 0, 0, 128, 255, 255}, // 127.5 to the even 128
      {20, 40, 60, 50, 102, 76, 51}, {0, 0, 0, 200, 1, 1, 1},      // -255: low byte 1
  };
  for (const auto& c : cmyk) {
    uint8_t r, g, b;
    EXPECT_EQ(u.colourFromCMYK(c.c, c.m, c.y, c.k, r, g, b), RGB(c.r, c.g, c.b))
        << c.c << " " << c.m << " " << c.y << " " << c.k;
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(u.colourFromCMYK(c.c, c.m, c.y, c.k), RGB(c.r, c.g, c.b));
  }
}
