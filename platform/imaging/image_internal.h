#pragma once
// Helpers shared by the codec sources of platform/imaging: random access to
// an image's bytes, whole-file reading and replacing writes, size limits, bitmap
// conversions, and the per-format entry points that image_codec.cpp dispatches to.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/byte_order.h"
#include "platform/imaging/image_codec.h"

struct tiff; // libtiff's handle (TIFF)

namespace korvane::imaging {

// Random access to the bytes of an image: a file read with pread, or memory.
using Tsource = TbyteSource;

class TmemSource : public Tsource {
public:
  TmemSource(const uint8_t* data, size_t len) : fdata(data), flen(len) {}
  uint64_t size() const override { return flen; }
  bool read(uint64_t off, void* buf, size_t n) const override;

private:
  const uint8_t* fdata;
  size_t flen;
};

class TfileSource : public Tsource {
public:
  TfileSource() = default;
  ~TfileSource() override;
  TfileSource(const TfileSource&) = delete;
  TfileSource& operator=(const TfileSource&) = delete;
  // Opens a file for reading; false with the cause recorded.
  bool open(const std::string& path);
  uint64_t size() const override { return fsize; }
  bool read(uint64_t off, void* buf, size_t n) const override;

private:
  int ffd = -1;
  uint64_t fsize = 0;
};

// Reads a whole file; false with the cause recorded.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Writes bytes to a temporary file beside path and renames it over path.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

// False with a clear cause when a size is not positive or over the pixel limit.
bool checkImageSize(int64_t width, int64_t height, int64_t maxPixels, const char* what);
// True when a palette is the plain grey ramp of its size (0 .. 255 in equal steps).
bool isGreyRamp(const std::vector<uint32_t>& palette);
// Converts any bitmap to 24-bit BGR (palette looked up, alpha dropped).
bool toBgr24(const TdibSection& src, TdibSection& dst);
// Copies a rectangle (already inside src) into a new bitmap of the same depth.
bool cropDib(const TdibSection& src, const TRect& rect, TdibSection& dst);
// Applies the options that every decoder shares after decoding the whole
// image: the window, then the 24-bit conversion. dib is replaced on success.
bool finishDecoded(TdibSection& dib, const TimageReadOptions& options);
// Clamps a window to an image; an empty window means the whole image.
TRect clampWindow(const TRect& window, int32_t width, int32_t height);

// The rows of a bitmap being decoded, held so that memory grows with the rows
// that actually arrive rather than with the size a header claims. Rows are
// kept in bands of about 1 MiB until the whole bitmap costs at most four times
// what the bands hold (a bitmap of at most 4 MiB at once); then the bitmap is
// allocated and the bands are moved into it. A decoder asks for a row each
// time it writes one: a pointer from an earlier call may no longer be valid.
class TrowStore {
public:
  // Prepares a width x height bitmap of 1, 8, 24 or 32 bits whose rows arrive
  // top row first. Every row holds `fill` bytes until it is written. False
  // with the cause recorded, also for a bitmap over the 2 GiB that
  // TdibSection allows.
  bool start(int32_t width, int32_t height, int32_t bitCount, uint8_t fill = 0);
  // Rows go straight into caller memory instead: row y at base + y * stride,
  // which the caller keeps alive while rows are written; nothing is filled
  // and finish is not called. False with the cause recorded for a height
  // below 1 or no memory.
  bool attach(uint8_t* base, int64_t stride, int32_t height);
  // Row y (0 = top) ready for writing, together with every row above it;
  // nullptr with the cause recorded when y is outside the bitmap
  // or memory runs out.
  uint8_t* row(int32_t y);
  // Hands over the whole bitmap; rows never asked for hold the fill bytes.
  // False with the cause recorded.
  bool finish(TdibSection& out);

private:
  bool toBitmap();

  TdibSection fdib;                         // the bitmap, once allocated
  std::vector<std::vector<uint8_t>> fbands; // rows before the bitmap exists, top first
  int32_t fwidth = 0, fheight = 0, fbitCount = 0;
  int64_t frowBytes = 0; // bytes per row, padded as in the bitmap
  int32_t fbandRows = 1; // rows per band
  uint8_t ffill = 0;
  uint8_t* fext = nullptr; // caller memory of attach, or nullptr
  int64_t fextStride = 0;  // bytes from one caller row to the next
};

// Per-format entry points. Probes read headers through a source; decoders
// take the whole encoded image in memory and fill dib and info; encoders
// append nothing to out on failure.
bool probeBmp(const Tsource& src, TimageInfo& info);
bool probePng(const Tsource& src, TimageInfo& info);
bool probeJpeg(const Tsource& src, TimageInfo& info);
bool probeGif(const Tsource& src, TimageInfo& info);
bool probeTiff(const Tsource& src, TimageInfo& info);

bool decodeBmp(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info);
bool decodePng(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info);
bool decodeJpeg(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
                TimageInfo& info);
bool decodeGif(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info);
bool decodeTiff(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
                TimageInfo& info);

bool encodeBmp(const TdibSection& bm, const TimageWriteOptions& options, std::vector<uint8_t>& out);
bool encodePng(const TdibSection& bm, const TimageWriteOptions& options, std::vector<uint8_t>& out);
bool encodeJpeg(const TdibSection& bm, const TimageWriteOptions& options,
                std::vector<uint8_t>& out);
// Sets one extra tag on an open libtiff directory, registering it when
// libtiff does not know it; false, the cause recorded, for a tag the encoder
// writes itself, a value its type cannot hold or a tag without values.
bool tiffSetExtraTag(::tiff* tif, const TtiffTag& t);
bool encodeTiff(const TdibSection& bm, const TimageWriteOptions& options,
                std::vector<uint8_t>& out);
bool encodeGif(const TdibSection& bm, const TimageWriteOptions& options, std::vector<uint8_t>& out);

} // namespace korvane::imaging
