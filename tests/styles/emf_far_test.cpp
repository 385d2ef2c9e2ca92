// Metafiles whose points lie far outside their picture are refused unplayed,
// with the cause reported; near ones still play.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/canvas.h"
#include "styles/r_ZQ3.h"
#include "styles/r_emf.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;
using namespace zq3test;

namespace {

// A 40 x 40 picture with a dashed geometric pen 2 wide drawing `type`
// (2 POLYBEZIER, 4 POLYLINE) through the points.
Bytes emfFarPicture(uint32_t type, std::initializer_list<std::pair<int32_t, int32_t>> pts) {
  Emf e(40, 40);
  e.record(95, {1, 0, 0, 0, 0, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, 0, 0x0000FF, 0, 0});
  e.select(1);
  std::vector<uint32_t> body = {0, 0, 40, 40, uint32_t(pts.size())};
  for (const auto& p : pts) {
    body.push_back(uint32_t(p.first));
    body.push_back(uint32_t(p.second));
  }
  Bytes b = e.bytes();
  // The drawing record goes in before the end-of-file record (20 bytes).
  Bytes rec;
  add32(rec, type);
  add32(rec, uint32_t(8 + 4 * body.size()));
  for (uint32_t v : body) add32(rec, v);
  b.insert(b.end() - 20, rec.begin(), rec.end());
  put32(b, 48, uint32_t(b.size()));
  put32(b, 52, 4);
  return b;
}

int32_t emfFarInked(Tbitmap& bm) {
  int32_t n = 0;
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x) n += bm.Canvas().Pixel(x, y) != 0xFFFFFF;
  return n;
}

TEST(EmfFar, farPointsAreRefusedWithTheCauseAndNothingDrawn) {
  struct Case {
    const char* id;
    Bytes emf;
  };
  const Case far[] = {
      {"bezier-far-point",
       emfFarPicture(2, {{0, 20}, {10, 20}, {2000000000, -2000000000}, {40, 20}})},
      {"line-1e8", emfFarPicture(4, {{0, 20}, {100000000, 20}})},
      {"line-far-left", emfFarPicture(4, {{-100000, 20}, {20, 20}})},
  };
  for (const Case& c : far) {
    SCOPED_TRACE(c.id);
    Tbitmap bm(40, 40);
    bm.Canvas().Brush.Color = 0xFFFFFF;
    bm.Canvas().FillRect({0, 0, 40, 40});
    std::string why;
    EXPECT_FALSE(
        playEnhMetaFile(bm.Canvas(), c.emf.data(), c.emf.size(), {0, 0, 40, 40}, nullptr, &why));
    EXPECT_NE(why.find("outside its picture"), std::string::npos) << why;
    EXPECT_EQ(emfFarInked(bm), 0);
    // A symbol set holding it gives no bitmap and says why.
    const std::string dir = kvtest::freshDir("emffar");
    const Bytes set = sybFile({{-1, 0, false, 1, "far", c.emf}});
    kvtest::writeFile(dir + "far.syb", std::string(set.begin(), set.end()));
    TsymbSet syb;
    ASSERT_TRUE(syb.setFilename(dir + "far.syb"));
    EXPECT_EQ(syb.GetAsBitmap(0), nullptr);
    EXPECT_NE(syb.err().find("outside its picture"), std::string::npos) << syb.err();
  }
  // Points within the margin still play and draw.
  const Case near[] = {
      {"bezier-near", emfFarPicture(2, {{0, 20}, {10, 20}, {3000, -3000}, {40, 20}})},
      {"line-near", emfFarPicture(4, {{-1000, 20}, {1000, 20}})},
  };
  for (const Case& c : near) {
    SCOPED_TRACE(c.id);
    Tbitmap bm(40, 40);
    bm.Canvas().Brush.Color = 0xFFFFFF;
    bm.Canvas().FillRect({0, 0, 40, 40});
    std::string why;
    int32_t skipped = -1;
    EXPECT_TRUE(
        playEnhMetaFile(bm.Canvas(), c.emf.data(), c.emf.size(), {0, 0, 40, 40}, &skipped, &why))
        << why;
    EXPECT_EQ(skipped, 0);
    EXPECT_GT(emfFarInked(bm), 10);
  }
}

} // namespace

// A path stroked with a pen whose width in device pixels is vast (a
// metafile the fuzzer made: the widest pen the player takes, under a
// transform that scales it far up) plays with its round joins kept to a
// bounded number of points, where it once ran out of memory.
// So does a dashed line millions of units long in a picture scaled down so
// far that its dashes repeat within a fraction of a pixel: it is drawn
// solid, where it once made millions of dash outlines.
TEST(EmfFar, VastPenWidthsAndSubPixelDashesPlayWithBoundedOutlines) {
  for (const char* name : {"finding-giant-pen-path", "finding-dashes-finer-than-a-pixel"}) {
    SCOPED_TRACE(name);
    const std::string emf =
        kvtest::readFile(kvtest::sourceDir() + "fuzz/styles/corpus/emf/" + name);
    ASSERT_FALSE(emf.empty());
    const auto* data = reinterpret_cast<const uint8_t*>(emf.data());
    for (const TRect& dest : {TRect{0, 0, 40, 40}, TRect{-60, -60, 100, 100}}) {
      Tbitmap bm(40, 40);
      std::string why;
      playEnhMetaFile(bm.Canvas(), data, emf.size(), dest, nullptr, &why);
    }
  }
}

// The alternate style belongs to one-pixel pens: a wide geometric pen of it
// draws a solid line (it once laid a dash and a gap each logical unit, whose
// outlines a wide pen multiplied past any bound).
TEST(EmfFar, AWideAlternatePenDrawsSolid) {
  Emf e(40, 40);
  e.record(95, {1, 0, 0, 0, 0, PS_GEOMETRIC | PS_ALTERNATE | PS_ENDCAP_FLAT, 4, 0, 0x000000, 0, 0});
  e.select(1);
  e.record(4, {0, 0, 40, 40, 2, 2, 20, 38, 20}); // POLYLINE
  const Bytes b = e.bytes();
  Tbitmap bm(40, 40);
  bm.Canvas().Brush.Color = 0xFFFFFF;
  bm.Canvas().FillRect({0, 0, 40, 40});
  ASSERT_TRUE(playEnhMetaFile(bm.Canvas(), b.data(), b.size(), {0, 0, 40, 40}));
  const uint8_t* row = bm.ScanLine(20);
  ASSERT_NE(row, nullptr);
  int32_t white = 0;
  for (int32_t x = 4; x < 36; ++x)
    if (row[3 * x] == 0xFF && row[3 * x + 1] == 0xFF && row[3 * x + 2] == 0xFF) ++white;
  EXPECT_EQ(white, 0);
}
