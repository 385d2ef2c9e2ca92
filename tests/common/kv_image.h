#pragma once
// Pictures as the tests read them: PNG and binary PPM files decoded to 8-bit
// RGB, a box cut as `convert -crop` cuts it, and the pixels by which two
// pictures differ as `compare -metric AE -fuzz` counts them. The screen grab
// tool and the test helpers share it, so a look at a picture costs no
// ImageMagick process.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kvimage {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb; // rows top to bottom, 3 bytes a pixel
  bool alpha = false;       // the file had an alpha channel or a transparent colour (left out)
  bool wide = false;        // the file had 16-bit samples (rounded to 8 bits)
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

inline bool readFile(const std::string& name, std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

inline uint32_t getBig(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A PNG's pixels as 8-bit RGB; false for what it cannot read (interlaced
// files among them).
inline bool decodePng(const std::string& f, Image& im) {
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  if (f.size() < 8 || f.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  uint32_t w = 0, h = 0;
  int depth = 0, type = -1;
  bool transparent = false;
  std::string z, palette;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t n = getBig(b + at);
    if (n > f.size() - at - 12) return false;
    const std::string kind = f.substr(at + 4, 4);
    const uint8_t* data = b + at + 8;
    if (kind == "IHDR" && n >= 13) {
      w = getBig(data), h = getBig(data + 4), depth = data[8], type = data[9];
      if (data[12] != 0) return false; // interlaced
    } else if (kind == "PLTE") {
      palette.assign(reinterpret_cast<const char*>(data), n);
    } else if (kind == "tRNS") {
      transparent = true;
    } else if (kind == "IDAT") {
      z.append(reinterpret_cast<const char*>(data), n);
    } else if (kind == "IEND") {
      break;
    }
    at += size_t(n) + 12;
  }
  const int channels = type == 0   ? 1
                       : type == 2 ? 3
                       : type == 3 ? 1
                       : type == 4 ? 2
                       : type == 6 ? 4
                                   : 0;
  const bool depthOk = depth == 8 || depth == 16 ||
                       ((type == 0 || type == 3) && (depth == 1 || depth == 2 || depth == 4));
  if (!channels || !depthOk || w == 0 || h == 0 || w > 100000 || h > 100000) return false;
  const size_t bitsPerPixel = size_t(channels) * size_t(depth);
  const size_t stride = (size_t(w) * bitsPerPixel + 7) / 8,
               bpp = std::max<size_t>(1, bitsPerPixel / 8);
  std::string raw(size_t(h) * (stride + 1), '\0');
  uLongf got = uLongf(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                 reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())) != Z_OK ||
      got != raw.size())
    return false;
  // The rows unfiltered in place.
  auto* r = reinterpret_cast<uint8_t*>(raw.data());
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = r + y * (stride + 1);
    const uint8_t filter = row[0];
    uint8_t* cur = row + 1;
    const uint8_t* up = y ? cur - (stride + 1) : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? cur[i - bpp] : 0, u = up ? up[i] : 0,
                c = (i >= bpp && up) ? up[i - bpp] : 0;
      int add = 0;
      if (filter == 1)
        add = a;
      else if (filter == 2)
        add = u;
      else if (filter == 3)
        add = (a + u) / 2;
      else if (filter == 4) {
        const int p = a + u - c, pa = std::abs(p - a), pb = std::abs(p - u), pc = std::abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
      } else if (filter != 0) {
        return false;
      }
      cur[i] = uint8_t(cur[i] + add);
    }
  }
  im.w = int(w), im.h = int(h);
  im.alpha = transparent || type == 4 || type == 6;
  im.wide = depth == 16;
  im.rgb.assign(size_t(w) * size_t(h) * 3, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = r + y * (stride + 1) + 1;
    for (size_t x = 0; x < w; ++x) {
      // sample k of the pixel, as 8 bits
      auto sample = [&](int k) -> int {
        if (depth == 16) {
          // to the nearest of 8 bits, as ImageMagick's round(255 * v / 65535)
          const uint8_t* v = row + (x * size_t(channels) + size_t(k)) * 2;
          return int((((v[0] << 8) | v[1]) * 255 + 32767) / 65535);
        }
        if (depth == 8) return row[x * size_t(channels) + size_t(k)];
        const size_t bit = x * size_t(depth);
        const int v = (row[bit / 8] >> (8 - depth - int(bit % 8))) & ((1 << depth) - 1);
        return type == 3 ? v : v * 255 / ((1 << depth) - 1);
      };
      uint8_t* q = im.rgb.data() + (y * size_t(w) + x) * 3;
      if (type == 3) {
        const size_t i = size_t(sample(0)) * 3;
        if (i + 3 > palette.size()) return false;
        for (int k = 0; k < 3; ++k) q[k] = uint8_t(palette[i + size_t(k)]);
      } else if (channels <= 2) {
        q[0] = q[1] = q[2] = uint8_t(sample(0));
      } else {
        for (int k = 0; k < 3; ++k) q[k] = uint8_t(sample(k));
      }
    }
  }
  return true;
}

// A binary PPM of 8-bit samples.
inline bool decodePpm(const std::string& f, Image& im) {
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(f.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 ||
      h <= 0 || w > 100000 || h > 100000)
    return false;
  const size_t start = size_t(used) + 1, n = size_t(w) * size_t(h) * 3;
  if (f.size() < start + n) return false;
  im.w = w, im.h = h;
  im.alpha = im.wide = false;
  im.rgb.assign(f.begin() + long(start), f.begin() + long(start + n));
  return true;
}

// A PNG or PPM file; false for a file it cannot read or decode.
inline bool readImage(const std::string& name, Image& im) {
  std::string bytes;
  return readFile(name, bytes) && (decodePng(bytes, im) || decodePpm(bytes, im));
}

// The box of an image, cut to it as `convert -crop` cuts.
inline Image cut(const Image& in, const Box& want) {
  const int x0 = std::max(0, want.x), y0 = std::max(0, want.y);
  const int x1 = std::min(in.w, want.x + want.w), y1 = std::min(in.h, want.y + want.h);
  Image out;
  out.w = std::max(0, x1 - x0), out.h = std::max(0, y1 - y0);
  out.alpha = in.alpha;
  out.wide = in.wide;
  for (int y = y0; y < y1; ++y)
    out.rgb.insert(out.rgb.end(), in.rgb.begin() + (long(y) * in.w + x0) * 3,
                   in.rgb.begin() + (long(y) * in.w + x1) * 3);
  return out;
}

// The pixels of two pictures of one size that differ by more than
// `fuzzPercent` in any of red, green and blue, as ImageMagick 6 (Q16)
// counts them for `compare -metric AE -fuzz`: a sample differs when its
// difference, scaled to 16 bits, exceeds that share of 65535 (at 0 %, any
// difference). -1 for pictures of different sizes (compare would then look
// for the smaller within the larger).
inline long differing(const Image& a, const Image& b, double fuzzPercent) {
  if (a.w != b.w || a.h != b.h || a.rgb.size() != b.rgb.size()) return -1;
  const double limit = fuzzPercent * 655.35;
  long n = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])));
    n += d > 0 && 257.0 * d > limit;
  }
  return n;
}

} // namespace kvimage
