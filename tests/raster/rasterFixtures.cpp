#include "tests/raster/rasterFixtures.h"

#include <cstdlib>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"

namespace rasterfx {

std::string gdalImage(const std::string& dir, const std::string& name,
                      const std::vector<std::string>& extra, int32_t w, int32_t h) {
  std::string pgm = "P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
  for (int32_t i = 0; i < w * h; i++) pgm += char(uint8_t(i * 7 + i / w));
  kvtest::writeFile(dir + "src.pgm", pgm);
  std::vector<std::string> a = {"gdal_translate", "-q"};
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(dir + "src.pgm");
  a.push_back(dir + name);
  return kvtest::runTool(a).exitCode == 0 ? dir + name : std::string();
}

void gdalBurnPolygon(const std::string& dir, const std::string& name,
                     const std::vector<korvane::TPoint>& outer,
                     const std::vector<korvane::TPoint>& hole, int32_t w, int32_t h,
                     std::string& burnt) {
  // WKT has y up: row 0 of the grid is the top edge at y = h.
  auto ring = [&](const std::vector<korvane::TPoint>& r) {
    std::string s = "(";
    for (size_t i = 0; i <= r.size(); i++) {
      const korvane::TPoint& q = r[i % r.size()];
      s += (i ? "," : "") + std::to_string(q.x) + " " + std::to_string(h - q.y);
    }
    return s + ")";
  };
  const std::string csv = dir + "p.csv";
  ASSERT_TRUE(
      kvtest::writeFile(csv, "id,WKT\n1,\"POLYGON(" + ring(outer) + "," + ring(hole) + ")\"\n"));
  const std::string out = dir + name;
  const auto r = kvtest::runTool({"gdal_rasterize", "-q", "-burn", "1", "-ot", "Byte", "-of",
                                  "ENVI", "-te", "0", "0", std::to_string(w), std::to_string(h),
                                  "-ts", std::to_string(w), std::to_string(h), csv, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  burnt = kvtest::readFile(out);
  ASSERT_EQ(burnt.size(), size_t(w * h));
}

int32_t burnDiffers(const std::string& burnt, int32_t w, int32_t h,
                    const std::function<bool(int32_t x, int32_t y)>& ours, int32_t& inside) {
  int32_t differ = 0;
  inside = 0;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const bool g = burnt[size_t(y * w + x)] != 0;
      inside += g;
      differ += g != ours(x, y);
    }
  return differ;
}

} // namespace rasterfx

namespace {

// The environment object for every raster test; the shared objects of the
// raster manager and the coordinates are freed before it.
class TrasterEnvironment : public ::testing::Environment {
public:
  void SetUp() override { korvane::createOs(); }
  void TearDown() override {
    korvane::freeImageMan();
    korvane::freeBitman();
    korvane::freeCoordinates();
  }
};

[[maybe_unused]] ::testing::Environment* const rasterEnvironment =
    ::testing::AddGlobalTestEnvironment(new TrasterEnvironment);

} // namespace
