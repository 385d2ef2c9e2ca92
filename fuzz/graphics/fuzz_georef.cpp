// Georeference files on arbitrary bytes. The input is a selector byte, a u16
// (little-endian) length and that many bytes of world file, a u16 length and
// that many bytes of projection file, and the rest as the image. The selector
// picks the image type (TIFF, JPEG, BMP) and whether the image is named by a
// National Grid tile. The files are written side by side and every reader
// runs: the full search, the world file, the GeoTIFF tags, the appended
// calibration block and tile names (the world file's text taken as a name).
// Round trips: a world file that reads is written again and must read back
// to the same place; the place found is appended as a calibration block and
// must read back to within the block's 48-bit precision; and the 48-bit
// reals of every number read must give the number back to that precision.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_georef.h"
#include "platform/core/byte_order.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Takes a u16 length and that many bytes (as many as there are) off the input.
std::string take(const uint8_t*& data, size_t& size) {
  if (size < 2) {
    size = 0;
    return {};
  }
  size_t n = loadLe16(data);
  data += 2, size -= 2;
  if (n > size) n = size;
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n, size -= n;
  return s;
}

void put(const std::string& name, const std::string& bytes, bool present) {
  if (present) {
    fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } else {
    std::error_code ec;
    fs::remove(name, ec);
  }
}

bool near(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance;
}

// A number stored as a 48-bit real reads back to within its 39-bit fraction.
void real48(double v) {
  uint8_t b[6];
  if (!toReal48(v, b)) return;
  const double back = fromReal48(b);
  const double a = std::fabs(v);
  if (a < 1e-38) return; // below the smallest 48-bit real: stored as 0 or nearly
  if (!near(back, v, a * 0x1p-38)) std::abort();
}

// The world file written for a place reads back to that place.
void worldRoundTrip(const std::string& folder, double x1, double y2, double mp, double mpy) {
  if (!(mp >= 1e-6 && mp <= 1e6 && mpy >= 1e-6 && mpy <= 1e6 && std::fabs(x1) < 1e9 &&
        std::fabs(y2) < 1e9))
    return;
  const std::string image = folder + "/copy.tif";
  const int32_t height = 100;
  if (!MakeWorldFile(image, 1, height, x1, y2 - height * mpy, mp, mpy)) std::abort();
  double bx1 = 0, by2 = 0, bmp = 0, bmpy = 0;
  if (!getWorldFile(worldFileName(image), bx1, by2, bmp, bmpy)) std::abort();
  if (!near(bx1, x1, 1e-7) || !near(by2, y2, 1e-7) || !near(bmp, mp, 1e-8) ||
      !near(bmpy, mpy, 1e-8))
    std::abort();
}

// The calibration block appended for a place reads back to it.
void blockRoundTrip(const std::string& image, double x1, double y2, double mp) {
  if (!(std::fabs(x1) < 1e30 && std::fabs(y2) < 1e30 && mp > 1e-20 && mp < 1e20)) return;
  if (!ZQcalibrate(image, 1, 100, x1, y2, mp)) return; // a number beyond the block's range
  double bx1 = 0, by2 = 0, bmp = 0;
  if (!getZQcalibration(image, bx1, by2, bmp)) std::abort();
  const auto close = [](double a, double b) {
    return std::fabs(b) < 1e-37 ? std::fabs(a) < 1e-37 : near(a, b, std::fabs(b) * 0x1p-37);
  };
  if (!close(bx1, x1) || !close(by2, y2) || !close(bmp, mp)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  ++data, --size;
  const std::string world = take(data, size);
  const std::string prj = take(data, size);
  static const char* const extensions[3][2] = {{"tif", "tfw"}, {"jpg", "jgw"}, {"bmp", "bpw"}};
  const char* const* ext = extensions[(selector & 3) % 3];
  const std::string base = fuzz::scratchFolder() + ((selector & 4) ? "/TQ3080" : "/img");
  const std::string image = base + "." + ext[0];
  fuzz::writeFile(image, data, size);
  put(base + "." + ext[1], world, !world.empty());
  put(base + ".prj", prj, !prj.empty());

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  int32_t w = 0, h = 0;
  getCalibration(image, x1, y1, x2, y2, mp, w, h);
  real48(x1);
  real48(y2);
  real48(mp);

  double mpy = 0;
  if (getWorldFile(base + "." + ext[1], x1, y2, mp, mpy)) {
    worldRoundTrip(fuzz::scratchFolder(), x1, y2, mp, mpy);
    blockRoundTrip(image, x1, y2, mp);
  }

  std::string description;
  if (GetGeoTiff(image, x1, y1, x2, y2, mp, w, h, description)) blockRoundTrip(image, x1, y2, mp);
  if (getZQcalibration(image, x1, y2, mp)) {
    real48(x1);
    real48(y2);
  }
  if (world.size() <= 64) {
    OScalibration(world, 1000, 1000, x1, y1, x2, y2, mp);
    OScalibration(world, -1, 0, x1, y1, x2, y2, mp);
  }
  return 0;
}
