// Small one-bit bitmaps for the raster-to-vector tests.
#include "tests/utilities/bitmap/bitmap_fixtures.h"

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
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

bool writeMarkedImage(const std::string& path, int32_t w, int32_t h,
                      const std::vector<std::pair<int32_t, int32_t>>& marks) {
  korvane::Tbitmap bm(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < 3 * w; ++x) bm.ScanLine(y)[x] = 255;
  for (const auto& [mx, my] : marks)
    for (int32_t y = my - 1; y <= my; ++y)
      for (int32_t x = mx - 1; x <= mx; ++x) {
        uint8_t* p = bm.ScanLine(y) + 3 * x;
        p[0] = p[1] = p[2] = 0;
      }
  return korvane::BMsave(bm, path);
}

std::string fourBitBmp() {
  // File header, info header, 16 colours, 2 rows of 4 bytes.
  std::string b(14 + 40 + 64 + 8, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 14 + 40 + 64, 4);
  put(14, 40, 4), put(18, 2, 4), put(22, 2, 4), put(26, 1, 2), put(28, 4, 2), put(46, 16, 4);
  return b;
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
