#pragma once
// Image codecs of the platform layer, in place of the Windows imaging
// component: decodes BMP, PNG, JPEG, GIF (first frame) and TIFF files or
// memory into our pixel memory (TdibSection), encodes pixel memory as BMP,
// PNG, JPEG, GIF and TIFF, probes an image's kind, size and depth without decoding
// its pixels, and reads TIFF tags and windows of tiled TIFFs.
//
// Every routine returns false (or an empty result) on failure and records the
// cause with platform::fail; the output bitmap is left unchanged then. Decoders
// check every size and offset against the data and refuse what does not fit.
// The codec libraries stay inside the .cpp files of this folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

enum class TimageFormat { unknown, bmp, png, jpeg, gif, tiff };

// How the samples of an image are to be read as colours.
enum class TimageColour {
  unknown,
  bilevel,   // 1 bit per pixel, black and white
  grey,      // one grey sample
  greyAlpha, // grey and alpha
  palette,   // indexes into a colour table
  rgb,       // red, green, blue
  rgba,      // red, green, blue, alpha
  cmyk,      // cyan, magenta, yellow, black (JPEG, TIFF)
  ycbcr      // luminance and chrominance kept as such (TIFF without JPEG compression)
};

// What a probe learns from an image's headers, and what a decoder reports.
struct TimageInfo {
  TimageFormat format = TimageFormat::unknown;
  int32_t width = 0;         // pixels
  int32_t height = 0;        // pixels
  int32_t bitsPerSample = 0; // bits of one sample (of the palette index for paletted images)
  int32_t channels = 0;      // samples per pixel, alpha included
  int32_t bitDepth = 0;      // bits per pixel: bitsPerSample x channels
  TimageColour colour = TimageColour::unknown;
  bool hasAlpha = false;         // an alpha channel, or partial transparency in a palette
  int32_t transparentIndex = -1; // palette index (or 8-bit grey value) shown transparent; -1 none
  bool progressive = false;      // JPEG: progressive scans; PNG and GIF: interlaced rows
  bool tiled = false;            // TIFF: stored in tiles rather than strips
  int32_t pages = 1;             // TIFF directories, GIF frames seen (1 when not counted)
};

// Images larger than this many pixels are refused unless the caller allows more.
constexpr int64_t kDefaultMaxImagePixels = int64_t(1) << 30;

struct TimageReadOptions {
  bool force24 = false;                       // always give a 24-bit BGR bitmap
  int64_t maxPixels = kDefaultMaxImagePixels; // refuse images of more pixels
  TRect window;                               // pixel rectangle to read; empty: the whole image
};

enum class TtiffCompression { none, lzw, deflate, packbits };

// One extra TIFF tag to write. Numbers are written as the given type; text as ASCII.
enum class TtiffTagType { shortInt, longInt, doubleFloat, ascii };
struct TtiffTag {
  uint16_t tag = 0;
  TtiffTagType type = TtiffTagType::doubleFloat;
  std::vector<double> numbers; // values of a numeric tag
  std::string text;            // value of an ASCII tag
};

struct TimageWriteOptions {
  int32_t jpegQuality = 75;   // 0 (smallest) to 100 (best)
  int32_t pngCompression = 6; // zlib level 0 to 9
  int32_t bmpBitCount = 0;    // 0: the bitmap's own depth; 4: an 8-bit bitmap as 4-bit BMP
  TtiffCompression tiffCompression = TtiffCompression::lzw;
  std::vector<TtiffTag> tiffTags; // private tags (numbers from 32768 on) and ASCII tags
};

// The format named by the first bytes of an image (at least 12 bytes should be given).
TimageFormat detectImageFormat(const uint8_t* data, size_t len);
// The format of a file by its first bytes; unknown when it cannot be read.
TimageFormat detectImageFormat(const std::string& path);
// Lower-case name of a format ("bmp", "png", "jpeg", "gif", "tiff", "unknown").
const char* imageFormatName(TimageFormat format);

// Reads the headers of an image file or memory, not its pixels. False for an
// unknown format or headers that are cut short or contradict themselves.
bool probeImage(const std::string& path, TimageInfo& info);
bool probeImageMemory(const uint8_t* data, size_t len, TimageInfo& info);

// Decodes an image (the first frame or page) into out: 24-bit BGR for colour,
// 32-bit BGRA when the image has alpha, 8-bit with palette for paletted and grey
// images, 1-bit for bilevel ones; options may force 24 bits, lower or raise the
// pixel limit and ask for a window. info, when given, receives what the headers
// say (the transparent palette index among it).
bool readImage(const std::string& path, TdibSection& out,
               const TimageReadOptions* options = nullptr, TimageInfo* info = nullptr);
bool readImageMemory(const uint8_t* data, size_t len, TdibSection& out,
                     const TimageReadOptions* options = nullptr, TimageInfo* info = nullptr);

// Encoders. The file is written to a temporary name beside the target and
// renamed over it only when complete, so a failure leaves an existing file as
// it was. BMP keeps the bitmap's depth and palette (4 bits on request); PNG
// writes 1- and 8-bit bitmaps with their palette (grey when the palette is the
// plain grey ramp), 24-bit as RGB and 32-bit as RGBA; JPEG writes grey for an
// 8-bit grey-ramp bitmap and RGB otherwise (alpha dropped); TIFF writes strips
// of 1, 8, 24 or 32 bits (32 with unassociated alpha) and the extra tags.
bool writeBmp(const std::string& path, const TdibSection& bm,
              const TimageWriteOptions* options = nullptr);
bool writePng(const std::string& path, const TdibSection& bm,
              const TimageWriteOptions* options = nullptr);
bool writeJpeg(const std::string& path, const TdibSection& bm,
               const TimageWriteOptions* options = nullptr);
bool writeTiff(const std::string& path, const TdibSection& bm,
               const TimageWriteOptions* options = nullptr);
// GIF: one frame; 1- and 8-bit bitmaps keep their palette, colour bitmaps of
// at most 256 colours get exactly those, others a median-cut table of 256.
bool writeGif(const std::string& path, const TdibSection& bm,
              const TimageWriteOptions* options = nullptr);
// Writes by format; false for unknown.
bool writeImage(const std::string& path, TimageFormat format, const TdibSection& bm,
                const TimageWriteOptions* options = nullptr);
// Encodes into memory; out is replaced only on success.
bool encodeImage(TimageFormat format, const TdibSection& bm, std::vector<uint8_t>& out,
                 const TimageWriteOptions* options = nullptr);

// A TIFF file held open: its pages (directories), any tag of the current page
// by number, and windows of its pixels read block by block, so that a window
// of a tiled file decodes only the tiles it touches. Library state is hidden.
class TtiffReader {
public:
  TtiffReader();
  ~TtiffReader();
  TtiffReader(const TtiffReader&) = delete;
  TtiffReader& operator=(const TtiffReader&) = delete;

  // Opens a file and selects its first page. False when it is no readable TIFF.
  bool open(const std::string& path, int64_t maxPixels = kDefaultMaxImagePixels);
  // Opens a TIFF held in memory; the caller keeps the bytes alive until close.
  bool openMemory(const uint8_t* data, size_t len, int64_t maxPixels = kDefaultMaxImagePixels);
  void close();
  bool isOpen() const;

  int32_t pageCount() const;
  // Selects a page, 0 being the first. False outside 0 .. pageCount - 1.
  bool setPage(int32_t page);
  int32_t page() const;
  // Size, depth and layout of the current page.
  const TimageInfo& info() const;
  int32_t tileWidth() const;  // 0 for a striped page
  int32_t tileHeight() const; // 0 for a striped page

  bool hasTag(uint16_t tag) const;
  // Values of a numeric tag of the current page as doubles (rationals divided
  // out). False when the tag is absent or holds text.
  bool tagNumbers(uint16_t tag, std::vector<double>& values) const;
  // Text of an ASCII tag without its final NUL. False when absent or not ASCII.
  bool tagText(uint16_t tag, std::string& text) const;
  // Numbers of every tag of the current page, ascending.
  std::vector<uint16_t> tags() const;

  // Decodes a pixel rectangle of the current page (clamped to the page; right
  // and bottom exclusive) into out, in the pixel formats of readImage. False
  // when the clamped rectangle is empty or a block cannot be decoded.
  bool readWindow(const TRect& window, TdibSection& out,
                  const TimageReadOptions* options = nullptr);
  // The whole page.
  bool read(TdibSection& out, const TimageReadOptions* options = nullptr);
  // Whether readWindow gives the current page as 24-bit colour without
  // conversion, so that readWindowBgr can decode it.
  bool readsAs24() const;
  // Decodes a pixel rectangle lying wholly on the current page straight into
  // caller memory as 24-bit BGR rows, top row first: row y at rows + y *
  // stride, its width x 3 bytes all written. Each strip or tile under the
  // rectangle is decoded once. False with the cause recorded when the page
  // does not read as 24 bits, the rectangle is empty or leaves the page, or
  // a block cannot be decoded (rows may then be partly written).
  bool readWindowBgr(const TRect& window, uint8_t* rows, int64_t stride);
  // Strips or tiles decoded by the last read.
  int64_t lastBlocksRead() const;

private:
  struct Impl; // libtiff handle, the page's directory and its tags
  std::unique_ptr<Impl> fimpl;
};

} // namespace korvane
