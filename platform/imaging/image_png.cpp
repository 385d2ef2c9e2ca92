// PNG through libpng: probe (our own chunk walk), decode, encode.
//
// Layout (big-endian): the 8-byte signature 89 50 4E 47 0D 0A 1A 0A, then
// chunks of u32 length, 4-byte type, data, u32 CRC. The first chunk is IHDR
// (13 bytes): u32 width, u32 height, u8 bit depth, u8 colour type (0 grey,
// 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA), u8 compression, u8 filter,
// u8 interlace (1 Adam7). PLTE and tRNS come before the first IDAT.
//
// libpng reports errors by longjmp. Each routine that calls it keeps its state
// in a context object owned by its caller and holds no object with a
// destructor of its own between setjmp and the libpng calls.
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_internal.h"

namespace korvane::imaging {

using platform::fail;

namespace {

struct PngContext {
  const uint8_t* data = nullptr; // encoded image (reading)
  size_t len = 0;
  size_t pos = 0;
  uint64_t idatBytes = 0;           // compressed pixels present (reading)
  std::vector<uint8_t> out;         // encoded image (writing)
  TrowStore store;                  // decoded pixels, as they arrive
  TdibSection dib;                  // decoded pixels
  const TdibSection* src = nullptr; // pixels to encode
  TimageReadOptions options;
  TimageInfo info;
  int level = 6;
  char error[256] = {};
};

void pngError(png_structp png, png_const_charp msg) {
  auto* c = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(c->error, sizeof c->error, "PNG: %s", msg ? msg : "error");
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t n) {
  auto* c = static_cast<PngContext*>(png_get_io_ptr(png));
  if (n > c->len - c->pos) png_error(png, "file is cut short");
  std::memcpy(out, c->data + c->pos, n);
  c->pos += n;
}

void pngWrite(png_structp png, png_bytep data, size_t n) {
  auto* c = static_cast<PngContext*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    c->out.insert(c->out.end(), data, data + n);
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

void pngFlush(png_structp) {}

uint32_t rgbqPng(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// One walk over the chunks of c->data before libpng sees them. It counts the
// bytes of compressed pixels present (IDAT chunk data; a chunk cut short
// counts only the bytes that are there) into c->idatBytes, and refuses a
// chunk other than IDAT that reaches past the end of the file: libpng reads
// such a chunk into one buffer of the length its header claims before finding
// that the bytes are not there, so a 20-byte text chunk claiming 1.7 GB would
// cost 1.7 GB. IDAT is streamed and fails the same way later. Returns false
// with c->error set, in the words libpng would use once it ran out.
bool scanChunks(PngContext* c) {
  const uint8_t* data = c->data;
  const size_t len = c->len;
  for (size_t pos = 8; pos + 8 <= len;) {
    const uint64_t n = loadBe32(data + pos);
    const uint8_t* type = data + pos + 4;
    const uint64_t avail = len - pos - 8;
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (idat) c->idatBytes += std::min(n, avail);
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (n > avail && !idat) {
      char name[5] = {};
      for (int i = 0; i < 4; ++i) name[i] = std::isalpha(type[i]) ? char(type[i]) : '?';
      std::snprintf(c->error, sizeof c->error,
                    "PNG: file is cut short (the %s chunk claims %llu bytes; %llu remain)", name,
                    (unsigned long long)n, (unsigned long long)avail);
      return false;
    }
    if (n + 12 > len - pos) break;
    pos += size_t(n) + 12;
  }
  return true;
}

// Deflate unpacks at most 1032 bytes per compressed byte (a 258-byte match in
// two bits); the zlib header and block overhead only lower that.
constexpr uint64_t kMaxInflateRatio = 1032;

// Decodes c->data into c->dib. Returns false with c->error set.
bool decodeCorePng(PngContext* c) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, c, pngError, pngWarning);
  if (!png) {
    std::snprintf(c->error, sizeof c->error, "PNG: cannot start the decoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!c->error[0]) std::snprintf(c->error, sizeof c->error, "PNG: cannot decode");
    return false;
  }
  png_set_read_fn(png, c, pngRead);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  if (!checkImageSize(w, h, c->options.maxPixels, "PNG")) {
    std::snprintf(c->error, sizeof c->error, "%s", platform::lastError().c_str());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  {
    // Refuse a size the compressed pixels cannot fill before any row is made.
    const int samples = type == PNG_COLOR_TYPE_RGB          ? 3
                        : type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                        : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                            : 1;
    const uint64_t raw = (uint64_t(w) * uint64_t(samples) * uint64_t(depth) + 7) / 8 * h;
    const uint64_t packed = c->idatBytes;
    if (raw > packed * kMaxInflateRatio) {
      std::snprintf(c->error, sizeof c->error,
                    "PNG: %llu bytes of compressed pixels cannot fill a %u x %u image",
                    (unsigned long long)packed, unsigned(w), unsigned(h));
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
  }
  TimageInfo& ii = c->info;
  ii.format = TimageFormat::png;
  ii.width = int32_t(w), ii.height = int32_t(h);
  ii.bitsPerSample = depth;
  ii.progressive = interlace != PNG_INTERLACE_NONE;

  png_bytep transAlpha = nullptr;
  int numTrans = 0;
  png_color_16p transColour = nullptr;
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) &&
                    png_get_tRNS(png, info, &transAlpha, &numTrans, &transColour);

  int outBits = 24;
  std::vector<uint32_t>* pal = nullptr;
  if (depth == 16) png_set_strip_16(png);
  switch (type) {
  case PNG_COLOR_TYPE_PALETTE: {
    ii.colour = TimageColour::palette, ii.channels = 1;
    // One fully transparent entry and opaque others is reported as an index;
    // anything else becomes an alpha channel.
    int zero = -1;
    bool simple = true;
    for (int i = 0; trns && transAlpha && i < numTrans; ++i) {
      if (transAlpha[i] == 0 && zero < 0)
        zero = i;
      else if (transAlpha[i] != 255)
        simple = false;
    }
    if (trns && !simple) {
      png_set_palette_to_rgb(png);
      png_set_tRNS_to_alpha(png);
      png_set_bgr(png);
      ii.hasAlpha = true;
      outBits = 32;
    } else {
      ii.transparentIndex = zero;
      outBits = depth == 1 ? 1 : 8;
      if (depth < 8 && depth > 1) png_set_packing(png);
    }
    break;
  }
  case PNG_COLOR_TYPE_GRAY:
    ii.colour = depth == 1 ? TimageColour::bilevel : TimageColour::grey, ii.channels = 1;
    outBits = depth == 1 ? 1 : 8;
    if (depth < 8 && depth > 1) png_set_packing(png);
    if (trns && transColour) {
      const int g = transColour->gray;
      ii.transparentIndex = depth == 16 ? g >> 8 : g;
    }
    break;
  case PNG_COLOR_TYPE_GRAY_ALPHA:
    ii.colour = TimageColour::greyAlpha, ii.channels = 2, ii.hasAlpha = true;
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    outBits = 32;
    break;
  case PNG_COLOR_TYPE_RGB:
    ii.colour = TimageColour::rgb, ii.channels = 3;
    png_set_bgr(png);
    if (trns) {
      png_set_tRNS_to_alpha(png);
      ii.hasAlpha = true;
      outBits = 32;
    }
    break;
  case PNG_COLOR_TYPE_RGB_ALPHA:
    ii.colour = TimageColour::rgba, ii.channels = 4, ii.hasAlpha = true;
    png_set_bgr(png);
    outBits = 32;
    break;
  default:
    png_error(png, "unknown colour type");
  }
  ii.bitDepth = ii.bitsPerSample * ii.channels;
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  // The bitmap grows with the rows that decode, not with the header's claim.
  if (!c->store.start(int32_t(w), int32_t(h), outBits)) {
    std::snprintf(c->error, sizeof c->error, "PNG: %s", platform::lastError().c_str());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (png_get_rowbytes(png, info) > size_t(dibRowBytes(int32_t(w), outBits)))
    png_error(png, "unexpected row size");
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) {
      png_bytep row = c->store.row(int32_t(y));
      if (!row) png_error(png, platform::lastError().c_str());
      png_read_row(png, row, nullptr);
    }
  png_read_end(png, nullptr); // a file cut after its pixels still lacks IEND
  if (!c->store.finish(c->dib)) png_error(png, platform::lastError().c_str());
  pal = &c->dib.palette();
  if (type == PNG_COLOR_TYPE_PALETTE && outBits <= 8) {
    png_colorp colours = nullptr;
    int n = 0;
    if (!png_get_PLTE(png, info, &colours, &n) || n <= 0) png_error(png, "palette missing");
    pal->clear();
    for (int i = 0; i < n; ++i)
      pal->push_back(rgbqPng(colours[i].red, colours[i].green, colours[i].blue));
    if (outBits == 1) pal->resize(2, 0);
  } else if (type == PNG_COLOR_TYPE_GRAY && depth < 8) {
    const int n = 1 << depth;
    pal->clear();
    for (int i = 0; i < n; ++i) {
      const auto v = uint8_t(i * 255 / (n - 1));
      pal->push_back(rgbqPng(v, v, v));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Encodes c->dib into c->out. Returns false with c->error set.
bool encodeCorePng(PngContext* c) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, c, pngError, pngWarning);
  if (!png) {
    std::snprintf(c->error, sizeof c->error, "PNG: cannot start the encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!c->error[0]) std::snprintf(c->error, sizeof c->error, "PNG: cannot encode");
    return false;
  }
  png_set_write_fn(png, c, pngWrite, pngFlush);
  png_set_compression_level(png, c->level);
  const TdibSection& bm = *c->src;
  const std::vector<uint32_t>& pal = bm.palette();
  int type = PNG_COLOR_TYPE_RGB, depth = 8;
  switch (bm.bitCount()) {
  case 32:
    type = PNG_COLOR_TYPE_RGB_ALPHA;
    break;
  case 24:
    break;
  case 8:
    type = pal.size() == 256 && isGreyRamp(pal) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    break;
  default:
    depth = 1;
    type = pal.size() == 2 && isGreyRamp(pal) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  }
  png_set_IHDR(png, info, png_uint_32(bm.width()), png_uint_32(bm.height()), depth, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    // Every index in the pixels needs an entry; missing ones are black.
    int used = 0;
    for (int32_t y = 0; y < bm.height() && depth == 8; ++y) {
      const uint8_t* s = bm.scanLine(y);
      for (int32_t x = 0; x < bm.width(); ++x) used = s[x] > used ? s[x] : used;
    }
    png_color colours[256] = {};
    int n = int(pal.size() < 256 ? pal.size() : 256);
    if (n < used + 1) n = used + 1;
    if (depth == 1) n = 2;
    for (int i = 0; i < n && size_t(i) < pal.size(); ++i) {
      colours[i].red = uint8_t(pal[size_t(i)] >> 16);
      colours[i].green = uint8_t(pal[size_t(i)] >> 8);
      colours[i].blue = uint8_t(pal[size_t(i)]);
    }
    png_set_PLTE(png, info, colours, n);
  }
  png_write_info(png, info);
  if (bm.bitCount() >= 24) png_set_bgr(png);
  for (int32_t y = 0; y < bm.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(bm.scanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool probePng(const Tsource& src, TimageInfo& info) {
  uint8_t b[33];
  if (!src.read(0, b, sizeof b)) return fail("PNG: file too short for its header");
  if (loadBe32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0)
    return fail("PNG: IHDR chunk missing");
  TimageInfo ii;
  ii.format = TimageFormat::png;
  const uint32_t w = loadBe32(b + 16), h = loadBe32(b + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return fail("PNG: bad image size");
  ii.width = int32_t(w), ii.height = int32_t(h);
  ii.bitsPerSample = b[24];
  ii.progressive = b[28] != 0;
  switch (b[25]) {
  case 0:
    ii.colour = b[24] == 1 ? TimageColour::bilevel : TimageColour::grey, ii.channels = 1;
    break;
  case 2:
    ii.colour = TimageColour::rgb, ii.channels = 3;
    break;
  case 3:
    ii.colour = TimageColour::palette, ii.channels = 1;
    break;
  case 4:
    ii.colour = TimageColour::greyAlpha, ii.channels = 2, ii.hasAlpha = true;
    break;
  case 6:
    ii.colour = TimageColour::rgba, ii.channels = 4, ii.hasAlpha = true;
    break;
  default:
    return fail("PNG: unknown colour type");
  }
  ii.bitDepth = ii.bitsPerSample * ii.channels;
  // Walk the chunks before the pixels for transparency.
  uint64_t pos = 33;
  for (int guard = 0; guard < 10000; ++guard) {
    uint8_t ch[8];
    if (!src.read(pos, ch, 8)) break;
    const uint32_t n = loadBe32(ch);
    if (std::memcmp(ch + 4, "IDAT", 4) == 0 || std::memcmp(ch + 4, "IEND", 4) == 0) break;
    if (std::memcmp(ch + 4, "tRNS", 4) == 0) {
      std::vector<uint8_t> t(std::min<uint32_t>(n, 256));
      if (!src.read(pos + 8, t.data(), t.size())) break;
      if (b[25] == 3) {
        bool simple = true;
        int zero = -1;
        for (size_t i = 0; i < t.size(); ++i) {
          if (t[i] == 0 && zero < 0)
            zero = int(i);
          else if (t[i] != 255)
            simple = false;
        }
        if (simple)
          ii.transparentIndex = zero;
        else
          ii.hasAlpha = true;
      } else if (b[25] == 0 && t.size() >= 2) {
        const int g = loadBe16(t.data());
        ii.transparentIndex = ii.bitsPerSample == 16 ? g >> 8 : g;
      } else if (b[25] == 2) {
        ii.hasAlpha = true;
      }
    }
    pos += uint64_t(n) + 12;
  }
  info = ii;
  return true;
}

bool decodePng(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info) {
  auto c = std::make_unique<PngContext>();
  c->data = data, c->len = len, c->options = options;
  if (!scanChunks(c.get()) || !decodeCorePng(c.get())) return fail(c->error);
  dib = std::move(c->dib);
  info = c->info;
  return true;
}

bool encodePng(const TdibSection& bm, const TimageWriteOptions& options,
               std::vector<uint8_t>& out) {
  auto c = std::make_unique<PngContext>();
  c->level = options.pngCompression < 0   ? 0
             : options.pngCompression > 9 ? 9
                                          : options.pngCompression;
  c->src = &bm;
  if (!encodeCorePng(c.get())) return fail(c->error);
  out.swap(c->out);
  return true;
}

} // namespace korvane::imaging
