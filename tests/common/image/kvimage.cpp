#include "tests/common/image/kvimage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/imaging/image_codec.h"

namespace kvtest {

using namespace korvane;

bool saveBitmapPng(const TdibSection& bm, const std::string& name) {
  const char* env = std::getenv("KORVANE_TEST_OUTPUT");
  const std::string dir = env && *env ? env : KORVANE_TEST_OUTPUT_DEFAULT;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  return writePng(dir + "/" + name + ".png", bm);
}

int countDifferentPixels(const TdibSection& a, const TdibSection& b, int tolerance) {
  if (a.width() != b.width() || a.height() != b.height())
    return std::max(a.width() * a.height(), b.width() * b.height());
  const bool alpha = a.bitCount() == 32 && b.bitCount() == 32;
  int n = 0;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      const TColorRef ca = a.pixel(x, y), cb = b.pixel(x, y);
      bool differ = std::abs(int(GetRValue(ca)) - GetRValue(cb)) > tolerance ||
                    std::abs(int(GetGValue(ca)) - GetGValue(cb)) > tolerance ||
                    std::abs(int(GetBValue(ca)) - GetBValue(cb)) > tolerance;
      if (alpha && !differ) {
        const int aa = a.scanLine(y)[size_t(x) * 4 + 3], ab = b.scanLine(y)[size_t(x) * 4 + 3];
        differ = std::abs(aa - ab) > tolerance;
      }
      if (differ) ++n;
    }
  }
  return n;
}

} // namespace kvtest
