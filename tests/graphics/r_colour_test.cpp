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
