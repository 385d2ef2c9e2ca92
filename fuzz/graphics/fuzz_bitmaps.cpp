// The graphics layer's readers of bitmap bytes on arbitrary input: the
// program's own BMP loaders (24-bit, 1-bit and the web tiles' 1, 8 and 24
// bits; from memory and from a file), the header probes of BMP, PNG, JPEG,
// TIFF (file and stream forms) and JPEG 2000, and image access from memory
// with colour and 1-bit extracts and samples. A bitmap that loads is saved to
// memory and loaded again, and must keep its size and every pixel.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_bitmapRaw.h"
#include "raster/r_ecw.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_webTiles.h"
#include "graphics/r_wic.h"
#include "platform/imaging/image_codec.h"

using namespace korvane;

namespace {

// Bitmaps of at most this many pixels are saved and loaded again.
constexpr int64_t kRoundTripPixels = 64 * 64;

void raw24(const std::vector<uint8_t>& bytes, const std::string& file) {
  TrawBitmap24 a;
  a.loadfromMem(bytes);
  TrawBitmap24 f;
  f.loadfromFile(file);
  if (f.width() != a.width() || f.height() != a.height()) std::abort();
  if (a.width() <= 0 || int64_t(a.width()) * a.height() > kRoundTripPixels) return;
  std::vector<uint8_t> saved;
  if (!a.saveToMem(saved)) std::abort();
  TrawBitmap24 b;
  b.loadfromMem(saved);
  if (b.width() != a.width() || b.height() != a.height()) std::abort();
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x) {
      Tbgr ca, cb;
      a.getPixel(x, y, ca);
      b.getPixel(x, y, cb);
      if (!(ca == cb)) std::abort();
    }
}

void mono(const std::vector<uint8_t>& bytes, const std::string& file) {
  TbitmapMono a;
  const bool ok = a.LoadFromMem(bytes);
  TbitmapMono f;
  if (f.loadFromfile(file) != ok) std::abort();
  if (!ok || int64_t(a.width()) * a.height() > kRoundTripPixels) return;
  std::vector<uint8_t> saved;
  a.saveToMem(saved);
  TbitmapMono b;
  if (!b.LoadFromMem(saved) || b.width() != a.width() || b.height() != a.height()) std::abort();
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if (a.isWhite(x, y) != b.isWhite(x, y)) std::abort();
}

void tileBitmap(const std::vector<uint8_t>& bytes, const std::string& file) {
  Tbmp a(1, 1);
  const bool ok = a.loadFromMem(bytes);
  Tbmp f(1, 1);
  if (f.loadfromfile(file) != ok) std::abort();
  if (!ok || int64_t(a.width()) * a.height() > kRoundTripPixels) return;
  std::vector<uint8_t> saved;
  if (!a.saveToMem(saved)) std::abort();
  Tbmp b(1, 1);
  if (!b.loadFromMem(saved) || b.width() != a.width() || b.height() != a.height() ||
      b.depth() != a.depth())
    std::abort();
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if (!(a.getPx(x, y) == b.getPx(x, y))) std::abort();
}

void probes(const std::vector<uint8_t>& bytes, const std::string& file) {
  const std::string text(bytes.begin(), bytes.end());
  int32_t w = 0, h = 0, d = 0;
  {
    std::istringstream s(text);
    GetBmpSize(s, w, h, d);
  }
  {
    std::istringstream s(text);
    GetPNGSize(s, w, h);
  }
  {
    std::istringstream s(text);
    GetJPGSize(s, w, h);
  }
  {
    std::istringstream s(text);
    GetTifSize(s, w, h, d);
  }
  GetBmpSize(file, w, h, d);
  GetTifSize(file, w, h, d);
  GetJPGSize(file, w, h);
  GetPNGSize(file, w, h);
  int32_t bands = 0;
  GetJP2Size(file, w, h, bands);
  isJpeg(file);
  isPNG(file);
  recognised(file);
}

int32_t typeCodeOf(TimageFormat f) {
  switch (f) {
  case TimageFormat::bmp:
    return 3;
  case TimageFormat::tiff:
    return 4;
  case TimageFormat::jpeg:
    return 5;
  case TimageFormat::png:
    return 140;
  case TimageFormat::gif:
    return 161;
  default:
    return 0;
  }
}

void imageAccess(const std::vector<uint8_t>& bytes) {
  {
    Twic2 w(bytes.data(), bytes.size());
    if (w.ok()) {
      w.getExtract(0, 0, 9, 7, false);
      w.getExtract(2, 1, w.width(), std::min(w.height(), 20), true);
    }
  }
  const int32_t type = typeCodeOf(detectImageFormat(bytes.data(), bytes.size()));
  if (!type) return;
  Twic w(&bytes, type);
  if (w.getBuf(1, 1, 12, 9)) {
    uint8_t r, g, b;
    w.getPixel(0, 0, r, g, b);
    Tbgr c;
    w.getPixelD(3.5, 2.25, c);
  }
  w.mono = true;
  w.getMonoImage(0, 0, 16, 16);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const std::string file = fuzz::scratchFile("input.bmp", data, size);
  raw24(bytes, file);
  mono(bytes, file);
  tileBitmap(bytes, file);
  probes(bytes, file);
  imageAccess(bytes);
  return 0;
}
