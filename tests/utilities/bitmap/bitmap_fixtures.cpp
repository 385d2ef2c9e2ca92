// Small one-bit bitmaps for the raster-to-vector tests.
#include "tests/utilities/bitmap/bitmap_fixtures.h"

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"

namespace kvbits {

using korvane::TdibSection;

std::unique_ptr<TdibSection> monoFromText(const std::vector<std::string>& rows) {
  auto bm = std::make_unique<TdibSection>(int32_t(rows.empty() ? 0 : rows[0].size()),
                                          int32_t(rows.size()), 1);
  bm->palette() = {0xFFFFFF, 0x000000};
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++)
      if (rows[r][c] == '#') setBits(*bm, int32_t(c), int32_t(r), true);
  return bm;
}

bool bit(const TdibSection& bm, int32_t c, int32_t r) {
  return (bm.scanLine(r)[c >> 3] >> (7 - (c & 7))) & 1;
}

void setBits(TdibSection& bm, int32_t c, int32_t r, bool on) {
  uint8_t& b = bm.scanLine(r)[c >> 3];
  const uint8_t m = uint8_t(0x80 >> (c & 7));
  b = on ? uint8_t(b | m) : uint8_t(b & ~m);
}

double polyArea(const korvane::TpolyXyValues& rings) {
  double a = 0;
  for (size_t i = 0; i < rings.size(); i++) {
    const korvane::Txyvalues& r = rings[i];
    double s = 0;
    for (size_t k = 0; k + 1 < r.size(); k++) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
    a += (i == 0 ? 0.5 : -0.5) * (s < 0 ? -s : s);
  }
  return a;
}

} // namespace kvbits

namespace {

// The environment object for every test here; the raster manager the
// converter makes is freed before it.
class TbitmapsEnvironment : public ::testing::Environment {
public:
  void SetUp() override { korvane::createOs(); }
  void TearDown() override {
    korvane::freeImageMan();
    korvane::freeBitman();
  }
};

[[maybe_unused]] ::testing::Environment* const bitmapsEnvironment =
    ::testing::AddGlobalTestEnvironment(new TbitmapsEnvironment);

} // namespace
