// The one darkening of every shaded terrain picture: whole grey levels
// through the table, levels beyond it, runs of pixels and the preview's
// fades by a percentage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/r_base.h"
#include "terrain/r_terShade.h"

using namespace korvane;

TEST(TerShade, WholeLevelsRoundToTheNearestAndLevelsBeyondClamp) {
  // Every value at every whole level: v g / 255 to the nearest, which
  // never meets a half; the table, a pixel and the rule itself agree.
  const uint8_t* table = terShadeTable();
  for (int32_t g = 0; g < 256; ++g)
    for (int32_t v = 0; v < 256; ++v) {
      const int32_t want = (2 * v * g + 255) / 510; // floor(v g / 255 + 1/2)
      ASSERT_EQ(int(table[g * 256 + v]), want) << v << " " << g;
      ASSERT_EQ(int(terShadeChannel(v, g)), want) << v << " " << g;
    }
  uint8_t p[3] = {10, 128, 255};
  terShadeLevel(p, 128);
  EXPECT_EQ(int(p[0]), 5);
  EXPECT_EQ(int(p[1]), 64);
  EXPECT_EQ(int(p[2]), 128);
  // Beyond 0..255: the same rule, brighter up to white, or black.
  struct Beyond {
    int32_t v;
    double g;
    int want;
  } beyond[] = {{200, 300, 235}, {1, 256, 1}, {255, 256, 255}, {254, 256, 255},
                {100, -1, 0},    {0, 1e9, 0}, {3, 1e12, 255},  {255, -1e12, 0}};
  for (const Beyond& c : beyond) {
    EXPECT_EQ(int(terShadeChannel(c.v, c.g)), c.want) << c.v << " " << c.g;
    uint8_t q[3] = {uint8_t(c.v), uint8_t(c.v), uint8_t(c.v)};
    terShadeLevel(q, c.g);
    EXPECT_EQ(int(q[0]), c.want);
    EXPECT_EQ(int(q[2]), c.want);
  }
}

TEST(TerShade, ARunDarkensEachPixelAsAlone) {
  // 53 pixels (three groups of sixteen and a tail), a group left whole by
  // level 255 and levels 0 and 254 among the others.
  std::vector<uint8_t> px(53 * 3), f(53);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 + 11);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i >= 16 && i < 32 ? 255 : i * 71 % 256);
  f[3] = 0, f[40] = 254;
  std::vector<uint8_t> want = px;
  for (size_t i = 0; i < f.size(); ++i)
    for (size_t k = 0; k < 3; ++k) want[3 * i + k] = terShadeChannel(want[3 * i + k], f[i]);
  terShadeRun(px.data(), f.data(), int32_t(f.size()));
  EXPECT_EQ(px, want);
}

TEST(TerShade, ThePreviewsFadesTakeFractionsOfALevelWithHalvesToEven) {
  createOs();
  auto rgb = [](int r, int g, int b) { return r | (g << 8) | (b << 16); };
  struct Case {
    int32_t colour;
    double percent;
    int32_t want;
  } cases[] = {
      {rgb(1, 3, 5), 50, rgb(0, 2, 2)}, // 0.5, 1.5 and 2.5 to even
      {rgb(200, 100, 7), 25, rgb(150, 75, 5)},
      {rgb(200, 100, 7), -5, rgb(200, 100, 7)}, // clamped to 0..100
      {rgb(200, 100, 7), 130, 0},
      {rgb(255, 255, 255), 40, rgb(153, 153, 153)},
  };
  for (const Case& c : cases) EXPECT_EQ(terShadeFade(c.colour, c.percent), c.want) << c.percent;
}
