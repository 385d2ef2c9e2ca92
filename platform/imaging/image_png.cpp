// PNG: probe (our own chunk walk), decode through libpng, encode (our own
// row filters and chunks, the pixels compressed by libdeflate or zlib).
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
#include <emmintrin.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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

// The sum of the row's bytes taken as signed numbers, without sign: the
// smaller, the better the row compresses.
uint32_t pngRowCost(const uint8_t* t, size_t n) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = z;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    v = _mm_min_epu8(v, _mm_sub_epi8(z, v));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(v, z));
  }
  uint32_t s =
      uint32_t(_mm_cvtsi128_si32(acc)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
  for (; i < n; ++i) s += t[i] < 128 ? t[i] : 256u - t[i];
  return s;
}

// Writes row c (rb bytes, bpp bytes a pixel, up the row above or zeros) into
// d as its filter byte and filtered bytes. With adapt, of the five filters
// the one of the smallest cost (as libpng chooses by default); otherwise none
// (libpng's choice for palette images and depths below 8). t holds 4 * rb
// bytes of scratch.
void pngFilterRow(const uint8_t* __restrict c, const uint8_t* __restrict up, size_t rb, size_t bpp,
                  bool adapt, uint8_t* __restrict d, uint8_t* __restrict t) {
  if (!adapt || rb <= bpp) {
    d[0] = 0;
    std::memcpy(d + 1, c, rb);
    return;
  }
  uint8_t* sub = t;
  uint8_t* vert = t + rb;
  uint8_t* avg = t + 2 * rb;
  uint8_t* pae = t + 3 * rb;
  for (size_t i = 0; i < bpp; ++i) {
    sub[i] = c[i];
    vert[i] = pae[i] = uint8_t(c[i] - up[i]);
    avg[i] = uint8_t(c[i] - (up[i] >> 1));
  }
  // Sixteen bytes at a time, then the tail one by one.
  const __m128i z = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  size_t i = bpp;
  for (; i + 16 <= rb; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i - bpp));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i - bpp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sub + i), _mm_sub_epi8(x, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(vert + i), _mm_sub_epi8(x, b));
    // floor((a + b) / 2): the rounded-up mean less the odd bit
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(avg + i), _mm_sub_epi8(x, mean));
    __m128i pred[2];
    for (int half = 0; half < 2; ++half) {
      const auto widen = [&](__m128i v) {
        return half ? _mm_unpackhi_epi8(v, z) : _mm_unpacklo_epi8(v, z);
      };
      const __m128i a16 = widen(a), b16 = widen(b), c16 = widen(l);
      const auto absd = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(z, v)); };
      const __m128i pa = absd(_mm_sub_epi16(b16, c16)), pb = absd(_mm_sub_epi16(a16, c16));
      const __m128i pc = absd(_mm_sub_epi16(_mm_add_epi16(a16, b16), _mm_add_epi16(c16, c16)));
      const __m128i notB = _mm_cmpgt_epi16(pb, pc); // b loses to the upper left
      const __m128i bc = _mm_or_si128(_mm_and_si128(notB, c16), _mm_andnot_si128(notB, b16));
      const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      pred[half] = _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a16));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pae + i),
                     _mm_sub_epi8(x, _mm_packus_epi16(pred[0], pred[1])));
  }
  for (; i < rb; ++i) {
    const int a = c[i - bpp], b = up[i], cc = up[i - bpp];
    sub[i] = uint8_t(c[i] - a);
    vert[i] = uint8_t(c[i] - b);
    avg[i] = uint8_t(c[i] - ((a + b) >> 1));
    const int pa = std::abs(b - cc), pb = std::abs(a - cc), pc = std::abs(a + b - 2 * cc);
    const int pr = pa <= pb && pa <= pc ? a : pb <= pc ? b : cc;
    pae[i] = uint8_t(c[i] - pr);
  }
  const uint8_t* rows[5] = {c, sub, vert, avg, pae};
  uint32_t best = ~0u;
  int which = 0;
  for (int f = 0; f < 5; ++f) {
    const uint32_t cost = pngRowCost(rows[f], rb);
    if (cost < best) best = cost, which = f;
  }
  d[0] = uint8_t(which);
  std::memcpy(d + 1, rows[which], rb);
}

void pngChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  uint8_t head[8];
  storeBe32(head, uint32_t(n));
  std::memcpy(head + 4, type, 4);
  out.insert(out.end(), head, head + 8);
  if (n) out.insert(out.end(), data, data + n);
  uint32_t crc = uint32_t(libdeflate_crc32(0, type, 4));
  if (n) crc = uint32_t(libdeflate_crc32(crc, data, n));
  uint8_t tail[4];
  storeBe32(tail, crc);
  out.insert(out.end(), tail, tail + 4);
}

// Above this many filtered bytes the pixels are compressed as a stream
// (zlib) rather than in one piece (libdeflate, faster at the same level but
// holding the whole filtered image and its compressed form at once).
constexpr size_t kPngWholeLimit = size_t(64) << 20;
constexpr size_t kPngIdatMax = size_t(1) << 20; // bytes of one IDAT chunk

// Encodes c->src into c->out. Returns false with c->error set.
bool encodeCorePng(PngContext* c) {
  const TdibSection& bm = *c->src;
  const int32_t w = bm.width(), h = bm.height();
  if (w <= 0 || h <= 0) {
    std::snprintf(c->error, sizeof c->error, "PNG: the image has no pixels");
    return false;
  }
  const std::vector<uint32_t>& pal = bm.palette();
  int type = PNG_COLOR_TYPE_RGB, depth = 8;
  size_t bpp = 3;
  switch (bm.bitCount()) {
  case 32:
    type = PNG_COLOR_TYPE_RGB_ALPHA, bpp = 4;
    break;
  case 24:
    break;
  case 8:
    type = pal.size() == 256 && isGreyRamp(pal) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    bpp = 1;
    break;
  default:
    depth = 1, bpp = 1;
    type = pal.size() == 2 && isGreyRamp(pal) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  }
  const size_t rb = depth == 1 ? (size_t(w) + 7) / 8 : size_t(w) * bpp;
  const bool adapt = type != PNG_COLOR_TYPE_PALETTE && depth == 8;
  std::vector<uint8_t>& out = c->out;
  try {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(sig, sig + 8);
    uint8_t ihdr[13] = {};
    storeBe32(ihdr, uint32_t(w));
    storeBe32(ihdr + 4, uint32_t(h));
    ihdr[8] = uint8_t(depth), ihdr[9] = uint8_t(type);
    pngChunk(out, "IHDR", ihdr, sizeof ihdr);
    if (type == PNG_COLOR_TYPE_PALETTE) {
      // Every index in the pixels needs an entry; missing ones are black.
      int used = 0;
      for (int32_t y = 0; y < h && depth == 8; ++y) {
        const uint8_t* s = bm.scanLine(y);
        for (int32_t x = 0; x < w; ++x) used = s[x] > used ? s[x] : used;
      }
      int n = int(pal.size() < 256 ? pal.size() : 256);
      if (n < used + 1) n = used + 1;
      if (depth == 1) n = 2;
      uint8_t colours[768] = {};
      for (int i = 0; i < n && size_t(i) < pal.size(); ++i) {
        colours[3 * i] = uint8_t(pal[size_t(i)] >> 16);
        colours[3 * i + 1] = uint8_t(pal[size_t(i)] >> 8);
        colours[3 * i + 2] = uint8_t(pal[size_t(i)]);
      }
      pngChunk(out, "PLTE", colours, size_t(n) * 3);
    }

    // Rows in PNG order (RGB, RGBA from the bitmap's BGR, BGRA), filtered.
    std::vector<uint8_t> prev(rb, 0), cur(rb), scratch(4 * rb);
    const size_t frb = rb + 1;
    auto rowInto = [&](int32_t y, uint8_t* d) {
      const uint8_t* s = bm.scanLine(y);
      if (bpp >= 3) {
        for (size_t x = 0; x < size_t(w); ++x) {
          const uint8_t* p = s + x * bpp;
          uint8_t* q = cur.data() + x * bpp;
          q[0] = p[2], q[1] = p[1], q[2] = p[0];
          if (bpp == 4) q[3] = p[3];
        }
      } else {
        std::memcpy(cur.data(), s, rb);
      }
      pngFilterRow(cur.data(), prev.data(), rb, bpp, adapt, d, scratch.data());
      prev.swap(cur);
    };
    auto idat = [&](const uint8_t* z, size_t n) {
      for (size_t at = 0; at < n; at += kPngIdatMax)
        pngChunk(out, "IDAT", z + at, std::min(kPngIdatMax, n - at));
    };
    const int level = std::clamp(c->level, 0, 9);
    const size_t total = frb * size_t(h);
    if (total <= kPngWholeLimit) {
      std::unique_ptr<uint8_t[]> filtered(new uint8_t[total]);
      for (int32_t y = 0; y < h; ++y) rowInto(y, filtered.get() + size_t(y) * frb);
      libdeflate_compressor* z = libdeflate_alloc_compressor(level);
      if (!z) throw std::bad_alloc();
      const size_t bound = libdeflate_zlib_compress_bound(z, total);
      std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[bound]);
      const size_t n =
          packed ? libdeflate_zlib_compress(z, filtered.get(), total, packed.get(), bound) : 0;
      libdeflate_free_compressor(z);
      if (!n) throw std::bad_alloc();
      filtered.reset();
      idat(packed.get(), n);
    } else {
      z_stream z = {};
      if (deflateInit(&z, level) != Z_OK) throw std::bad_alloc();
      std::vector<uint8_t> line(frb), buf(kPngIdatMax);
      z.next_out = buf.data(), z.avail_out = uInt(buf.size());
      int rc = Z_OK;
      for (int32_t y = 0; y < h && rc == Z_OK; ++y) {
        rowInto(y, line.data());
        z.next_in = line.data(), z.avail_in = uInt(frb);
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        do {
          rc = deflate(&z, flush);
          if (z.avail_out == 0 || rc == Z_STREAM_END) {
            idat(buf.data(), buf.size() - z.avail_out);
            z.next_out = buf.data(), z.avail_out = uInt(buf.size());
          }
        } while (rc == Z_OK && (z.avail_in > 0 || flush == Z_FINISH));
      }
      const bool ok = rc == Z_STREAM_END;
      deflateEnd(&z);
      if (!ok) {
        std::snprintf(c->error, sizeof c->error, "PNG: the pixels could not be compressed");
        return false;
      }
    }
    pngChunk(out, "IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    std::snprintf(c->error, sizeof c->error, "PNG: out of memory");
    return false;
  }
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
