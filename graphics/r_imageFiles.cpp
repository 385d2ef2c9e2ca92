// Image file probing: getfiletype, isJpeg, isPNG, GetJPGSize, GetPNGSize,
// GetBmpSize, GetTifSize, getTiffDepth, recognised; and the bounds-checked
// source and TIFF directory chain shared with the georeferencing readers.
#include "graphics/r_imageFiles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstring>
#include <fstream>

#include "foundation/r_base.h"
#include "graphics/r_imageFiles_internal.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_error.h"
#include "platform/imaging/bmp_header.h"
#include "platform/core/pl_stream.h"
#include "platform/core/text_case.h"

namespace korvane {

int32_t lastDepth = 24;

namespace {

std::string gerr; // cause of the last failure

constexpr int32_t kMaxDirectories = 1000;

// Opens only a regular file: a pipe or a device is refused at once.
bool openIn(const std::string& name, platform::TregularFileIn& f) {
  if (!f.open(name)) return imgfile::fail("cannot open \"" + name + "\": " + f.why());
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
namespace imgfile {

bool fail(const std::string& text) {
  gerr = text;
  if (osExists()) os.err = text;
  return false;
}

void clearError() {
  gerr.clear();
}

Tsource::Tsource(std::istream& s) : fs(s) {
  fs.clear();
  fs.seekg(0, std::ios::end);
  const std::streamoff end = fs.tellg();
  fsize = end < 0 ? 0 : int64_t(end);
  fs.clear();
  fs.seekg(0);
}

bool Tsource::readAt(int64_t pos, void* out, size_t n) {
  if (pos < 0 || int64_t(n) > fsize || pos > fsize - int64_t(n)) return false;
  fs.clear();
  fs.seekg(pos);
  fs.read(static_cast<char*>(out), std::streamsize(n));
  if (fs.gcount() != std::streamsize(n)) return false;
  fpos = pos + int64_t(n);
  return true;
}

bool TtifWalker::begin() {
  if (!fwalk.header()) return fail(platform::lastError());
  if (fwalk.bigTiff()) {
    if (fwalk.bigTiffReserved() != 0) return fail("BigTIFF header has a bad offset size");
    if (fwalk.firstDirectory() > uint64_t(fsrc.size()))
      return fail("TIFF directory offset lies outside the file");
  }
  fnext = int64_t(fwalk.firstDirectory());
  if (fnext == 0) return fail("TIFF file has no image directory");
  fvisited.clear();
  return true;
}

bool TtifWalker::next(std::vector<TtifEntry>& entries, bool& atEnd) {
  entries.clear();
  atEnd = fnext == 0;
  if (atEnd) return false;
  if (std::find(fvisited.begin(), fvisited.end(), fnext) != fvisited.end())
    return fail("TIFF directory chain loops back on itself");
  if (int32_t(fvisited.size()) >= kMaxDirectories) return fail("TIFF has too many directories");
  fvisited.push_back(fnext);
  TtiffDirectory d;
  if (!fwalk.directory(uint64_t(fnext), d)) return fail(platform::lastError());
  if (d.nextMissing) return fail("TIFF directory runs past the end of the file");
  entries = std::move(d.entries);
  // An offset past the end is kept just past it, so that the next read fails.
  fnext = int64_t(std::min<uint64_t>(d.next, uint64_t(fsrc.size()) + 1));
  return true;
}

bool TtifWalker::numbers(const TtifEntry& e, std::vector<double>& out, uint32_t maxCount) {
  out.clear();
  if (tiffTypeSize(e.type) == 0 || e.type == 2 || e.type == 7)
    return fail("TIFF tag " + std::to_string(e.tag) + " does not hold numbers");
  if (e.count == 0 || maxCount == 0 || !fwalk.numbers(e, out, maxCount))
    return fail("TIFF tag " + std::to_string(e.tag) + " value lies outside the file");
  return true;
}

bool TtifWalker::text(const TtifEntry& e, std::string& out) {
  out.clear();
  if (e.type != 2) return fail("TIFF tag " + std::to_string(e.tag) + " does not hold text");
  std::string s;
  if (!fwalk.valueBytes(e, s))
    return fail("TIFF tag " + std::to_string(e.tag) + " text lies outside the file");
  out = s.substr(0, s.find('\0'));
  return true;
}

bool tifLayoutTag(uint16_t tag) {
  return tag == 256 || tag == 257 || tag == 258 || tag == 277;
}

// Ranges: width and height 0 to 2^31 - 1, bits per sample 1 to 64, samples
// per pixel 1 to 65,535, so their product always fits 32 bits. NaN and
// fractions are refused.
bool TtifLayout::take(uint16_t tag, double v) {
  const double hi = tag == 256 || tag == 257 ? 2147483647.0 : tag == 258 ? 64.0 : 65535.0;
  const double lo = tag == 256 || tag == 257 ? 0.0 : 1.0;
  if (!(v >= lo && v <= hi) || v != std::floor(v))
    return fail("TIFF tag " + std::to_string(tag) + " value out of range");
  const int32_t n = int32_t(v);
  if (tag == 256) width = n;
  if (tag == 257) height = n;
  if (tag == 258) bits = n;
  if (tag == 277) samples = n;
  return true;
}

} // namespace imgfile

// ---------------------------------------------------------------------------
const std::string& imageFileError() {
  return gerr;
}

int32_t getfiletype(const std::string& name) {
  if (name.size() >= 4) {
    std::string t4 = name.substr(name.size() - 4);
    asciiLowerInPlace(t4);
    if (t4 == "jpeg") return 5;
  }
  if (name.size() < 3) return 0;
  std::string t = name.substr(name.size() - 3);
  asciiLowerInPlace(t);
  if (t == "tif" || t == "iff") return 4;
  if (t == "jpg") return 5;
  if (t == "bmp") return 3;
  if (t == "jp2") return 100;
  if (t == "j2k") return 210;
  if (t == "ecw") return 14;
  if (t == "les") return 215;
  return 0;
}

bool isJpeg(const std::string& name) {
  platform::TregularFileIn f(name);
  uint8_t b[2] = {0, 0};
  return f && f.read(reinterpret_cast<char*>(b), 2) && b[0] == 0xFF && b[1] == 0xD8;
}

bool isPNG(const std::string& name) {
  platform::TregularFileIn f(name);
  uint8_t b[8] = {};
  return f && f.read(reinterpret_cast<char*>(b), 8) && std::memcmp(b, ValidSig, 8) == 0;
}

// JPEG: FF D8, then segments: FF, a code byte, and (except for the standalone
// markers 01 and D0-D9) a 16-bit big-endian length counting itself. A start of
// frame (C0-C3) holds precision (1 byte), height and width (16-bit
// big-endian each) and the component count (1 byte).
bool GetJPGSize(std::istream& s, int32_t& width, int32_t& height) {
  imgfile::clearError();
  imgfile::Tsource src(s);
  const int64_t size = src.size();
  const int64_t n = size - 8;
  uint8_t b2[2];
  auto fin = [&](const std::string& why) {
    s.clear();
    s.seekg(0);
    return imgfile::fail(why);
  };
  if (n <= 0 || !src.readAt(0, b2, 2) || b2[0] != 0xFF || b2[1] != 0xD8)
    return fin("not a JPEG file");
  int64_t pos = 2;
  uint8_t b = 0;
  if (!src.readAt(pos++, &b, 1)) return fin("JPEG file cut short");
  while (pos < n && b == 0xFF) {
    uint8_t c = 0;
    if (!src.readAt(pos++, &c, 1)) break;
    if (c == 0x01 || (c >= 0xD0 && c <= 0xD9)) {
      // A standalone marker has no length: the next marker follows at once.
      if (!src.readAt(pos++, &b, 1)) break;
    } else if (c >= 0xC0 && c <= 0xC3) {
      uint8_t f[6];
      if (!src.readAt(pos + 3, f, 6)) break;
      height = loadBe16(f);
      width = loadBe16(f + 2);
      lastDepth = 8 * f[4];
      s.clear();
      s.seekg(pos + 9);
      return true;
    } else if (c == 0xFF) {
      if (!src.readAt(pos++, &b, 1)) break;
    } else {
      uint8_t l[2];
      if (!src.readAt(pos, l, 2)) break;
      const int32_t len = loadBe16(l);
      if (len < 2) return fin("JPEG segment length below 2");
      pos += len;
      if (pos > size) return fin("JPEG segment runs past the end of the file");
      if (!src.readAt(pos++, &b, 1)) break;
    }
  }
  return fin("no JPEG frame header found");
}

bool GetJPGSize(const std::string& name, int32_t& width, int32_t& height) {
  platform::TregularFileIn f;
  return openIn(name, f) && GetJPGSize(f, width, height);
}

// PNG: the 8-byte signature, then the IHDR chunk: 32-bit big-endian length
// (13), "IHDR", 32-bit big-endian width at offset 16 and height at offset 20.
bool GetPNGSize(std::istream& s, int32_t& width, int32_t& height) {
  imgfile::clearError();
  imgfile::Tsource src(s);
  uint8_t h[24];
  if (!src.readAt(0, h, 8) || std::memcmp(h, ValidSig, 8) != 0)
    return imgfile::fail("not a PNG file");
  if (!src.readAt(8, h + 8, 16) || std::memcmp(h + 12, "IHDR", 4) != 0)
    return imgfile::fail("PNG file has no header chunk");
  const uint32_t w = loadBe32(h + 16), ht = loadBe32(h + 20);
  if (w == 0 || ht == 0 || w > 0x7FFFFFFFu || ht > 0x7FFFFFFFu)
    return imgfile::fail("PNG header gives an invalid size");
  width = int32_t(w);
  height = int32_t(ht);
  return true;
}

bool GetPNGSize(const std::string& name, int32_t& width, int32_t& height) {
  platform::TregularFileIn f;
  return openIn(name, f) && GetPNGSize(f, width, height);
}

// BMP: the file and information headers (layout in
// platform/imaging/bmp_header.h), the 12-byte OS/2 header's 16-bit height
// read as signed. A width or height of 0, a height of -2^31 (no top-down
// twin) or a bit count that no BMP uses is refused.
bool GetBmpSize(std::istream& s, int32_t& width, int32_t& height, int32_t& depth) {
  imgfile::clearError();
  imgfile::Tsource src(s);
  uint8_t h[30];
  if (!src.readAt(0, h, 26)) return imgfile::fail("BMP header cut short");
  TbmpHeaders hd;
  if (!readBmpHeaders(h, 26, hd)) return imgfile::fail("not a BMP file (no \"BM\" signature)");
  const uint32_t hsize = hd.infoSize;
  int32_t w, ht, bits;
  if (hsize == 12) {
    w = hd.width;
    ht = int16_t(uint16_t(hd.height));
    bits = hd.bitCount;
  } else if (hsize >= 40) {
    if (!src.readAt(26, h + 26, 4)) return imgfile::fail("BMP header cut short");
    readBmpHeaders(h, 30, hd);
    w = hd.width;
    ht = hd.height;
    bits = hd.bitCount;
  } else {
    return imgfile::fail("BMP information header of " + std::to_string(hsize) + " bytes");
  }
  if (bits == 0) bits = 24;
  if (w <= 0 || ht == 0 || ht == INT32_MIN)
    return imgfile::fail("BMP header gives an invalid size " + std::to_string(w) + " x " +
                         std::to_string(ht));
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return imgfile::fail("BMP header gives " + std::to_string(bits) + " bits a pixel");
  width = w;
  height = ht;
  depth = bits;
  lastDepth = bits;
  return true;
}

bool GetBmpSize(const std::string& name, int32_t& width, int32_t& height, int32_t& depth) {
  platform::TregularFileIn f;
  return openIn(name, f) && GetBmpSize(f, width, height, depth);
}

bool GetBmpSize(const std::string& name, int32_t& width, int32_t& height) {
  int32_t d = 0;
  return GetBmpSize(name, width, height, d);
}

bool GetTifSize(std::istream& s, int32_t& width, int32_t& height, int32_t& depth) {
  imgfile::clearError();
  width = height = -1;
  depth = 1;
  imgfile::Tsource src(s);
  imgfile::TtifWalker w(src);
  std::vector<imgfile::TtifEntry> entries;
  bool atEnd = false;
  if (!w.begin() || !w.next(entries, atEnd)) return false;
  imgfile::TtifLayout t;
  std::vector<double> v;
  for (const auto& e : entries) {
    if (!imgfile::tifLayoutTag(e.tag)) continue;
    if (!w.numbers(e, v, 1) || !t.take(e.tag, v[0])) return false;
  }
  if (t.width < 0 || t.height < 0) return imgfile::fail("TIFF directory gives no image size");
  width = t.width;
  height = t.height;
  depth = t.samples * t.bits;
  lastDepth = depth;
  return true;
}

bool GetTifSize(const std::string& name, int32_t& width, int32_t& height, int32_t& depth) {
  platform::TregularFileIn f;
  if (!openIn(name, f)) {
    width = height = -1;
    depth = 1;
    return false;
  }
  return GetTifSize(f, width, height, depth);
}

bool GetTifSize(const std::string& name, int32_t& width, int32_t& height) {
  int32_t d = 1;
  return GetTifSize(name, width, height, d);
}

int32_t getTiffDepth(const std::string& name) {
  int32_t w, h, d = 1;
  GetTifSize(name, w, h, d);
  return d;
}

bool recognised(const std::string& name) {
  lastDepth = 24;
  int32_t w = 0, h = 0, d = 0;
  switch (getfiletype(name)) {
  case 3:
    if (!GetBmpSize(name, w, h, d)) return false;
    break;
  case 4:
    if (!GetTifSize(name, w, h, d)) return false;
    break;
  case 5:
  case 14:
    return true;
  default:
    return false;
  }
  return d == 1 || d == 8 || d == 24 || d == 32;
}

} // namespace korvane
