#pragma once
// The two headers that open every BMP file, built and read in one place for
// the decoder here and for the program's own bitmaps that write and read BMP
// files and memory images themselves.
//
// Layout (all little-endian):
//   file header, 14 bytes
//     0  2 bytes "BM"
//     2  u32 file size
//     6  u16 + u16 reserved
//    10  u32 offset of the pixels from the file start
//   info header at 14; its first u32 is its size:
//     12 (core): 18 u16 width, 20 u16 height, 22 u16 planes, 24 u16 bit count
//     otherwise (40 bytes, or the first 40 of a longer one): 18 i32 width,
//       22 i32 height (negative: rows top-down), 26 u16 planes, 28 u16 bit
//       count, 30 u32 compression, 34 u32 image size, 38 i32 + i32 pixels
//       per metre, 46 u32 colours used (0: all), 50 u32 colours important
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr size_t kBmpHeadersBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes; // 54

// The fields of both headers. Fields a header does not hold read as 0.
struct TbmpHeaders {
  uint32_t fileSize = 0;    // bytes of the whole file
  uint16_t reserved1 = 0;   // 0 in files we write
  uint16_t reserved2 = 0;   // 0 in files we write
  uint32_t pixelOffset = 0; // bytes from the file start to the pixels
  uint32_t infoSize = 40;   // bytes of the info header: 12 (core), 40 or more
  int32_t width = 0;        // pixels (core: 0 .. 65535)
  int32_t height = 0;       // pixels; negative: rows top-down (core: 0 .. 65535)
  uint16_t planes = 1;
  uint16_t bitCount = 0;    // bits per pixel
  uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  uint32_t imageSize = 0;   // bytes of pixels; may be 0 when uncompressed
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t coloursUsed = 0;      // palette entries; 0: all the bit count allows
  uint32_t coloursImportant = 0; // 0: all
};

// Writes the file header and a 40-byte info header (whatever h.infoSize
// says) into out[0 .. 53].
void writeBmpHeaders(const TbmpHeaders& h, uint8_t out[kBmpHeadersBytes]);
// Appends the same 54 bytes to out.
void appendBmpHeaders(const TbmpHeaders& h, std::vector<uint8_t>& out);
// Reads both headers from the first `size` bytes of a file. False when fewer
// than 18 bytes are given or they do not begin with "BM". A 12-byte info
// header is read in the core layout, any other size in the 40-byte layout;
// a field whose bytes lie past `size` reads as 0 (callers check that the
// bytes they rely on are there). The info header size is not judged here.
bool readBmpHeaders(const uint8_t* data, size_t size, TbmpHeaders& h);

} // namespace korvane
