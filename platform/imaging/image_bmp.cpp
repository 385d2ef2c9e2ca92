// BMP files, our own code: probe, decode, encode.
//
// Layout (all little-endian):
//   file header, 14 bytes
//     0  2  "BM"
//     2  u32 file size
//     6  u16 + u16 reserved
//    10  u32 offset of the pixels from the file start
//   info header at 14; its first u32 is its size:
//     12 (core):  18 u16 width, 20 u16 height, 22 u16 planes, 24 u16 bit count;
//                 the palette has 3-byte entries (B, G, R)
//     16 .. 124:  18 i32 width, 22 i32 height (negative: rows top-down),
//                 26 u16 planes, 28 u16 bit count, then from 40 bytes on
//                 30 u32 compression (0 none, 1 RLE8, 2 RLE4, 3 bit fields,
//                 6 bit fields with alpha), 34 u32 image size, 38 i32 + i32
//                 pixels per metre, 46 u32 colours used, 50 u32 important;
//                 from 52 bytes on the red, green, blue masks at 54, 58, 62
//                 and from 56 bytes on the alpha mask at 66 (V4 is 108, V5 124)
//   bit-field masks after a 40-byte header (12 bytes, 16 with alpha)
//   palette: colours-used entries (2^bit count when 0) of B, G, R, 0
//   pixels at the offset: rows bottom-up unless the height is negative, each
//   padded to 4 bytes; 1, 2, 4 bits MSB first, 8 an index, 16 and 32 by
//   masks (16 defaults to 5-5-5, 32 to B, G, R, unused), 24 B, G, R.
#include <cstdio>
#include <cstring>

#include "platform/core/pl_error.h"
#include "platform/imaging/bmp_header.h"
#include "platform/imaging/image_internal.h"

namespace korvane {

void writeBmpHeaders(const TbmpHeaders& h, uint8_t out[kBmpHeadersBytes]) {
  TbyteWriter w(out, kBmpHeadersBytes);
  w.u8('B');
  w.u8('M');
  w.u32(h.fileSize);
  w.u16(h.reserved1);
  w.u16(h.reserved2);
  w.u32(h.pixelOffset);
  w.u32(h.infoSize);
  w.i32(h.width);
  w.i32(h.height);
  w.u16(h.planes);
  w.u16(h.bitCount);
  w.u32(h.compression);
  w.u32(h.imageSize);
  w.i32(h.xPelsPerMeter);
  w.i32(h.yPelsPerMeter);
  w.u32(h.coloursUsed);
  w.u32(h.coloursImportant);
}

void appendBmpHeaders(const TbmpHeaders& h, std::vector<uint8_t>& out) {
  uint8_t b[kBmpHeadersBytes];
  writeBmpHeaders(h, b);
  out.insert(out.end(), b, b + kBmpHeadersBytes);
}

bool readBmpHeaders(const uint8_t* data, size_t size, TbmpHeaders& h) {
  if (size < kBmpFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') return false;
  // A field lying past the bytes given reads as 0.
  auto u16 = [&](size_t at) { return at + 2 <= size ? loadLe16(data + at) : uint16_t(0); };
  auto u32 = [&](size_t at) { return at + 4 <= size ? loadLe32(data + at) : 0u; };
  TbmpHeaders r;
  r.fileSize = u32(2);
  r.reserved1 = u16(6);
  r.reserved2 = u16(8);
  r.pixelOffset = u32(10);
  r.infoSize = u32(14);
  if (r.infoSize == 12) {
    r.width = u16(18);
    r.height = u16(20);
    r.planes = u16(22);
    r.bitCount = u16(24);
  } else {
    r.width = int32_t(u32(18));
    r.height = int32_t(u32(22));
    r.planes = u16(26);
    r.bitCount = u16(28);
    r.compression = u32(30);
    r.imageSize = u32(34);
    r.xPelsPerMeter = int32_t(u32(38));
    r.yPelsPerMeter = int32_t(u32(42));
    r.coloursUsed = u32(46);
    r.coloursImportant = u32(50);
  }
  h = r;
  return true;
}

namespace imaging {

using platform::fail;

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr size_t kFileHeader = 14;

struct BmpHeader {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0; // as stored
  uint32_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
  uint32_t paletteOffset = 0;
  uint32_t paletteEntrySize = 4;
  uint32_t paletteCount = 0;
  uint64_t pixelOffset = 0;
  bool topDown = false;
};

// Reads and checks the headers, masks and palette position. False with the cause.
bool parseHeader(const Tsource& src, BmpHeader& h) {
  uint8_t b[kFileHeader + 124] = {};
  const uint64_t fileSize = src.size();
  if (fileSize < kFileHeader + 12 || !src.read(0, b, kFileHeader + 4))
    return fail("BMP: file too short for its headers");
  TbmpHeaders fh;
  if (!readBmpHeaders(b, kFileHeader + 4, fh)) return fail("BMP: no BM signature");
  h.headerSize = fh.infoSize;
  const uint32_t hs = h.headerSize;
  if (hs != 12 && (hs < 16 || hs > 124)) return fail("BMP: unknown info header size");
  if (!src.read(kFileHeader, b + kFileHeader, hs))
    return fail("BMP: file too short for its headers");
  readBmpHeaders(b, kFileHeader + hs, fh);
  h.pixelOffset = fh.pixelOffset;
  h.width = fh.width;
  h.height = fh.height;
  h.bitCount = fh.bitCount;
  if (hs == 12) h.paletteEntrySize = 3;
  if (hs >= 40) h.compression = fh.compression;
  uint32_t used = hs >= 40 ? fh.coloursUsed : 0;
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0) return fail("BMP: width and height must be positive");
  // A top-down height of -2^31 has no positive twin in 32 bits.
  if (h.height > INT32_MAX) return fail("BMP: height too large");

  switch (h.bitCount) {
  case 1:
  case 2:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32:
    break;
  case 0:
    return fail("BMP: embedded JPEG or PNG pixels are not supported");
  default:
    return fail("BMP: unsupported bit count");
  }
  uint64_t afterHeader = kFileHeader + hs;
  switch (h.compression) {
  case kBiRgb:
    break;
  case kBiRle8:
    if (h.bitCount != 8) return fail("BMP: RLE8 needs 8 bits per pixel");
    break;
  case kBiRle4:
    if (h.bitCount != 4) return fail("BMP: RLE4 needs 4 bits per pixel");
    break;
  case kBiBitfields:
  case kBiAlphaBitfields: {
    if (h.bitCount != 16 && h.bitCount != 32) return fail("BMP: bit fields need 16 or 32 bits");
    const int n = h.compression == kBiAlphaBitfields ? 4 : 3;
    if (hs >= 52) {
      for (int i = 0; i < 4 && 54 + 4 * i + 4 <= int(kFileHeader + hs); ++i)
        h.masks[i] = loadLe32(b + 54 + 4 * i);
    } else {
      uint8_t m[16];
      if (!src.read(afterHeader, m, size_t(4 * n)))
        return fail("BMP: file too short for its masks");
      for (int i = 0; i < n; ++i) h.masks[i] = loadLe32(m + 4 * i);
      afterHeader += uint64_t(4 * n);
    }
    if (!h.masks[0] && !h.masks[1] && !h.masks[2]) return fail("BMP: all colour masks are zero");
    break;
  }
  default:
    return fail("BMP: unsupported compression");
  }
  if (h.compression == kBiRgb && hs >= 56 && h.bitCount == 32) h.masks[3] = loadLe32(b + 66);
  if (h.topDown && (h.compression == kBiRle8 || h.compression == kBiRle4))
    return fail("BMP: compressed rows cannot be top-down");

  if (h.bitCount <= 8) {
    const uint32_t full = 1u << h.bitCount;
    if (used > full) return fail("BMP: more palette colours than the bit count allows");
    h.paletteCount = used ? used : full;
  } else if (used > 256) {
    return fail("BMP: palette colour count too large");
  }
  h.paletteOffset = uint32_t(afterHeader);
  if (h.bitCount <= 8) {
    const uint64_t end = afterHeader + uint64_t(h.paletteCount) * h.paletteEntrySize;
    if (end > fileSize) return fail("BMP: palette runs past the end of the file");
  }
  if (h.pixelOffset == 0)
    h.pixelOffset =
        afterHeader + (h.bitCount <= 8 ? uint64_t(h.paletteCount) * h.paletteEntrySize : 0);
  if (h.pixelOffset < afterHeader || h.pixelOffset >= fileSize)
    return fail("BMP: pixel offset lies outside the file");
  return true;
}

bool hasAlphaMask(const BmpHeader& h) {
  return h.bitCount == 32 && h.masks[3] != 0;
}

// One colour channel taken from a packed pixel by its mask, scaled to 0 .. 255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uint8_t get(uint32_t px, uint8_t none) const {
    if (!bits) return none;
    const uint32_t v = (px & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return uint8_t(((v & max) * 255 + max / 2) / max);
  }
};

// Run-length pixels into an 8-bit bitmap of indexes (rows bottom-up as stored).
bool decodeRle(const uint8_t* p, size_t len, const BmpHeader& h, TdibSection& dib) {
  const bool four = h.compression == kBiRle4;
  const int32_t w = dib.width(), hgt = dib.height();
  int32_t x = 0, row = 0; // row counts from the bottom
  size_t i = 0;
  auto put = [&](uint8_t v) {
    if (x < w && row < hgt) dib.scanLine(hgt - 1 - row)[x] = v;
    ++x;
  };
  while (i + 1 < len) {
    const uint8_t n = p[i], c = p[i + 1];
    i += 2;
    if (n > 0) {
      for (int k = 0; k < n; ++k) put(four ? uint8_t((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
      continue;
    }
    if (c == 0) { // end of line
      x = 0;
      ++row;
    } else if (c == 1) { // end of bitmap
      return true;
    } else if (c == 2) { // delta
      if (i + 2 > len) break;
      x += p[i];
      row += p[i + 1];
      i += 2;
    } else { // absolute run of c pixels, padded to 2 bytes
      const size_t bytes = four ? (size_t(c) + 1) / 2 : size_t(c);
      if (i + bytes > len) break;
      for (int k = 0; k < c; ++k) {
        const uint8_t v =
            four ? uint8_t((k & 1) ? (p[i + size_t(k / 2)] & 0x0F) : (p[i + size_t(k / 2)] >> 4))
                 : p[i + size_t(k)];
        put(v);
      }
      i += (bytes + 1) & ~size_t(1);
    }
    if (row >= hgt) return true;
  }
  return fail("BMP: run-length data ends before the end of the bitmap");
}

void fillInfo(const BmpHeader& h, TimageInfo& info) {
  info.format = TimageFormat::bmp;
  info.width = int32_t(h.width);
  info.height = int32_t(h.height);
  info.bitDepth = int32_t(h.bitCount);
  if (h.bitCount <= 8) {
    info.colour = h.bitCount == 1 ? TimageColour::bilevel : TimageColour::palette;
    info.channels = 1;
    info.bitsPerSample = int32_t(h.bitCount);
  } else {
    info.hasAlpha = hasAlphaMask(h);
    info.colour = info.hasAlpha ? TimageColour::rgba : TimageColour::rgb;
    info.channels = info.hasAlpha ? 4 : 3;
    info.bitsPerSample = h.bitCount == 16 ? 5 : 8;
  }
}

} // namespace

bool probeBmp(const Tsource& src, TimageInfo& info) {
  BmpHeader h;
  if (!parseHeader(src, h)) return false;
  fillInfo(h, info);
  return true;
}

bool decodeBmp(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info) {
  BmpHeader h;
  if (!parseHeader(TmemSource(data, len), h)) return false;
  if (!checkImageSize(h.width, h.height, options.maxPixels, "BMP")) return false;
  fillInfo(h, info);
  const int32_t w = int32_t(h.width), hgt = int32_t(h.height);
  const uint8_t* pix = data + h.pixelOffset;
  const size_t pixLen = len - size_t(h.pixelOffset);

  std::vector<uint32_t> pal;
  for (uint32_t i = 0; i < h.paletteCount; ++i) {
    const uint8_t* q = data + h.paletteOffset + size_t(i) * h.paletteEntrySize;
    pal.push_back(uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16));
  }

  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  const int64_t stride = dibRowBytes(w, int32_t(h.bitCount));
  // The last row may lack its padding in files of some writers.
  const int64_t need = stride * (hgt - 1) + (int64_t(w) * h.bitCount + 7) / 8;
  if (!rle && need > int64_t(pixLen)) return fail("BMP: pixel data runs past the end of the file");
  // Two bytes of run-length data give at most 255 pixels: a size the data
  // cannot fill is refused before its bitmap is allocated.
  if (rle && int64_t(w) * hgt > int64_t(pixLen / 2) * 255) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "BMP: %zu bytes of run-length data cannot fill %d x %d pixels",
                  pixLen, w, hgt);
    return fail(msg);
  }

  int32_t outBits = 24;
  if (h.bitCount == 1)
    outBits = 1;
  else if (h.bitCount <= 8)
    outBits = 8;
  else if (h.bitCount == 32) {
    // Without an alpha mask a 32-bit file may still carry alpha in the fourth
    // byte; it counts only when some byte is not 0.
    bool alpha = hasAlphaMask(h);
    if (h.compression == kBiRgb && !alpha) {
      for (int32_t r = 0; r < hgt && !alpha; ++r) {
        const uint8_t* s = pix + size_t(stride) * size_t(r);
        for (int32_t x = 0; x < w; ++x)
          if (s[size_t(x) * 4 + 3]) {
            alpha = true;
            break;
          }
      }
      if (alpha) h.masks[3] = 0xFF000000u;
      info.hasAlpha = alpha;
      info.colour = alpha ? TimageColour::rgba : TimageColour::rgb;
      info.channels = alpha ? 4 : 3;
    }
    if (alpha) outBits = 32;
  } else if (hasAlphaMask(h)) {
    outBits = 32;
  }

  TdibSection out;
  if (!out.create(w, hgt, outBits)) return false;
  if (outBits <= 8) {
    out.palette() = pal;
    if (outBits == 1) out.palette().resize(2, 0);
  }
  if (rle) {
    if (!decodeRle(pix, pixLen, h, out)) return false;
    dib = std::move(out);
    return true;
  }

  uint32_t m[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (h.compression == kBiRgb && h.bitCount == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
  if (h.compression == kBiRgb && h.bitCount == 32)
    m[0] = 0x00FF0000, m[1] = 0x0000FF00, m[2] = 0x000000FF;
  const Channel cr(m[0]), cg(m[1]), cb(m[2]), ca(m[3]);

  for (int32_t y = 0; y < hgt; ++y) {
    const int32_t stored = h.topDown ? y : hgt - 1 - y;
    const uint8_t* s = pix + size_t(stride) * size_t(stored);
    uint8_t* d = out.scanLine(y);
    switch (h.bitCount) {
    case 1:
      std::memcpy(d, s, size_t((w + 7) / 8));
      break;
    case 2:
      for (int32_t x = 0; x < w; ++x) d[x] = uint8_t((s[x >> 2] >> (6 - 2 * (x & 3))) & 3);
      break;
    case 4:
      for (int32_t x = 0; x < w; ++x)
        d[x] = uint8_t((x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4));
      break;
    case 8:
      std::memcpy(d, s, size_t(w));
      break;
    case 24:
      std::memcpy(d, s, size_t(w) * 3);
      break;
    default: {
      const int bpp = outBits / 8;
      for (int32_t x = 0; x < w; ++x, d += bpp) {
        const uint32_t px =
            h.bitCount == 16 ? loadLe16(s + size_t(x) * 2) : loadLe32(s + size_t(x) * 4);
        d[0] = cb.get(px, 0), d[1] = cg.get(px, 0), d[2] = cr.get(px, 0);
        if (bpp == 4) d[3] = ca.get(px, 255);
      }
    }
    }
  }
  dib = std::move(out);
  return true;
}

bool encodeBmp(const TdibSection& bm, const TimageWriteOptions& options,
               std::vector<uint8_t>& out) {
  int32_t bits = bm.bitCount();
  if (options.bmpBitCount == 4) {
    if (bits != 8) return fail("BMP: only an 8-bit bitmap can be written with 4 bits");
    bits = 4;
  } else if (options.bmpBitCount != 0 && options.bmpBitCount != bits) {
    return fail("BMP: the bit count asked for does not match the bitmap");
  }
  const int32_t w = bm.width(), h = bm.height();
  uint32_t colours = 0;
  if (bits <= 8) {
    colours = uint32_t(std::min<size_t>(bm.palette().size(), size_t(1) << bits));
    if (colours == 0) return fail("BMP: a paletted bitmap needs a palette");
  }
  const int64_t stride = dibRowBytes(w, bits);
  const int64_t offset = 54 + 4 * int64_t(colours);
  const int64_t total = offset + stride * h;
  if (total > int64_t(UINT32_MAX)) return fail("BMP: image too large for a BMP file");

  std::vector<uint8_t> v;
  v.reserve(size_t(total));
  TbmpHeaders fh;
  fh.fileSize = uint32_t(total);
  fh.pixelOffset = uint32_t(offset);
  fh.width = w;
  fh.height = h;
  fh.bitCount = uint16_t(bits);
  fh.compression = kBiRgb;
  fh.imageSize = uint32_t(stride * h);
  fh.coloursUsed = colours < (1u << (bits <= 8 ? bits : 0)) ? colours : 0; // 0 means all
  appendBmpHeaders(fh, v);
  TbyteAppender a(v);
  for (uint32_t i = 0; i < colours; ++i) a.u32(bm.palette()[i] & 0xFFFFFF);

  if (bits == 4) {
    std::vector<uint8_t> row(size_t(stride), 0);
    for (int32_t y = h - 1; y >= 0; --y) {
      const uint8_t* s = bm.scanLine(y);
      std::fill(row.begin(), row.end(), 0);
      for (int32_t x = 0; x < w; ++x) {
        if (s[x] > 15) return fail("BMP: a palette index above 15 cannot be written with 4 bits");
        row[size_t(x >> 1)] |= uint8_t((x & 1) ? s[x] : s[x] << 4);
      }
      v.insert(v.end(), row.begin(), row.end());
    }
  } else {
    // Our pixel memory is already the bottom-up padded layout of the file.
    v.insert(v.end(), bm.bits(), bm.bits() + bm.sizeBytes());
  }
  out.swap(v);
  return true;
}

} // namespace imaging

} // namespace korvane
