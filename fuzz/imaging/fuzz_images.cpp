// The image decoders on arbitrary bytes: the BMP headers, the probe, a whole
// decode, a window forced to 24 bits, and for TIFF the first pages through
// the reader, with every tag read as numbers and as text, a window of each
// page and, where the page reads as 24 bits, a window straight into memory.
// A small image that decodes is encoded again as BMP, PNG and TIFF, which
// keep every pixel, and must decode to the same depth and colours; its JPEG
// encoding must decode to the same size.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/image_codec.h"

using namespace korvane;

namespace {

// Images of at most this many pixels are encoded again (keeps each run fast).
constexpr int64_t kRoundTripPixels = 64 * 64;

// Whether every alpha byte of a 32-bit bitmap is 0.
bool noAlpha(const TdibSection& a) {
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if (a.scanLine(y)[4 * x + 3]) return false;
  return true;
}

// The same size, depth and colour of every pixel; for 32 bits the same alpha.
// A 32-bit BMP whose alpha bytes are all 0 reads, by that format's custom, as
// 24 bits without alpha; it then only has to keep the colours.
bool sameImage(const TdibSection& a, const TdibSection& b, TimageFormat f) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  const bool alphaDropped =
      f == TimageFormat::bmp && a.bitCount() == 32 && b.bitCount() == 24 && noAlpha(a);
  if (a.bitCount() != b.bitCount() && !alphaDropped) return false;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
      if (b.bitCount() == 32 && a.scanLine(y)[4 * x + 3] != b.scanLine(y)[4 * x + 3]) return false;
    }
  }
  return true;
}

void roundTrip(const TdibSection& dib) {
  if (int64_t(dib.width()) * dib.height() > kRoundTripPixels) return;
  for (TimageFormat f : {TimageFormat::bmp, TimageFormat::png, TimageFormat::tiff}) {
    std::vector<uint8_t> bytes;
    if (!encodeImage(f, dib, bytes)) std::abort();
    TdibSection back;
    if (!readImageMemory(bytes.data(), bytes.size(), back)) std::abort();
    if (!sameImage(dib, back, f)) std::abort();
  }
  std::vector<uint8_t> jpeg;
  if (!encodeImage(TimageFormat::jpeg, dib, jpeg)) std::abort();
  TdibSection back;
  if (!readImageMemory(jpeg.data(), jpeg.size(), back)) std::abort();
  if (back.width() != dib.width() || back.height() != dib.height()) std::abort();
}

void readTiff(const uint8_t* data, size_t size) {
  TtiffReader r;
  if (!r.openMemory(data, size)) return;
  for (int32_t p = 0; p < std::min(r.pageCount(), 3); ++p) {
    if (!r.setPage(p)) continue;
    for (uint16_t t : r.tags()) {
      std::vector<double> v;
      std::string s;
      r.tagNumbers(t, v);
      r.tagText(t, s);
    }
    TdibSection d;
    r.readWindow(TRect{3, 2, 20, 12}, d);
    if (r.readsAs24()) {
      const TimageInfo& info = r.info();
      const int32_t w = std::min(info.width, 17), h = std::min(info.height, 9);
      if (w > 0 && h > 0) {
        std::vector<uint8_t> rows(size_t(w) * 3 * size_t(h));
        r.readWindowBgr(TRect{0, 0, w, h}, rows.data(), int64_t(w) * 3);
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TbmpHeaders headers;
  readBmpHeaders(data, size, headers);
  TimageInfo info;
  probeImageMemory(data, size, info);
  TdibSection whole;
  if (readImageMemory(data, size, whole, nullptr, &info)) roundTrip(whole);
  TimageReadOptions window;
  window.force24 = true;
  window.window = TRect{1, 1, 9, 7};
  TdibSection part;
  readImageMemory(data, size, part, &window);
  if (detectImageFormat(data, size) == TimageFormat::tiff) readTiff(data, size);
  return 0;
}
