// GIF (reading the first frame) through giflib; probe by our own block walk.
//
// Layout (little-endian): "GIF87a" or "GIF89a"; logical screen: u16 width,
// u16 height, u8 flags (bit 7 global colour table, bits 0-2 its size as
// 2^(n+1) entries), u8 background index, u8 aspect; the global table of
// 3-byte RGB entries. Then blocks: 21 (extension: u8 label, sub-blocks of
// u8 length and data up to a 0 length; label F9 is the graphic control:
// 4 bytes, flags bit 0 = transparent, index in byte 3), 2C (image: u16 left,
// top, width, height, u8 flags: bit 7 local table, bit 6 interlaced), 3B end.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_internal.h"

namespace korvane::imaging {

using platform::fail;

namespace {

// A screen up to this size is allocated whatever its image; a larger one
// only when its image covers at least 1 / kMaxScreenPerImage of it.
constexpr int64_t kEagerScreenPixels = int64_t(4) << 20;
constexpr int64_t kMaxScreenPerImage = 16;

struct GifInput {
  const uint8_t* data;
  size_t len;
  size_t pos;
};

int gifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (n <= 0) return 0;
  const size_t left = in->len - in->pos;
  const size_t take = size_t(n) < left ? size_t(n) : left;
  std::memcpy(out, in->data + in->pos, take);
  in->pos += take;
  return int(take);
}

struct GifCloser {
  GifFileType* gif = nullptr;
  ~GifCloser() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
};

bool gifFail(GifFileType* gif, const char* step) {
  const char* why = gif ? GifErrorString(gif->Error) : nullptr;
  return fail(std::string("GIF: ") + step + (why ? std::string(": ") + why : std::string()));
}

uint32_t rgbq(const GifColorType& c) {
  return (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
}

} // namespace

bool probeGif(const Tsource& src, TimageInfo& info) {
  uint8_t b[13];
  if (!src.read(0, b, sizeof b)) return fail("GIF: file too short for its header");
  TimageInfo ii;
  ii.format = TimageFormat::gif;
  ii.width = loadLe16(b + 6), ii.height = loadLe16(b + 8);
  ii.colour = TimageColour::palette, ii.channels = 1;
  ii.bitsPerSample = 8, ii.bitDepth = 8;
  uint64_t pos = 13;
  if (b[10] & 0x80) pos += 3u * (2u << (b[10] & 7));
  for (int guard = 0; guard < 100000; ++guard) {
    uint8_t t = 0;
    if (!src.read(pos, &t, 1)) return fail("GIF: file ends before the first image");
    if (t == 0x2C) {
      uint8_t d[9];
      if (!src.read(pos + 1, d, 9)) return fail("GIF: image descriptor cut short");
      if (ii.width == 0 || ii.height == 0) ii.width = loadLe16(d + 4), ii.height = loadLe16(d + 6);
      ii.progressive = (d[8] & 0x40) != 0;
      if (ii.width == 0 || ii.height == 0) return fail("GIF: bad image size");
      info = ii;
      return true;
    }
    if (t != 0x21) return fail("GIF: unexpected block before the first image");
    uint8_t label = 0;
    if (!src.read(pos + 1, &label, 1)) return fail("GIF: extension cut short");
    pos += 2;
    for (;;) {
      uint8_t n = 0;
      if (!src.read(pos, &n, 1)) return fail("GIF: extension cut short");
      if (n == 0) {
        pos += 1;
        break;
      }
      if (label == 0xF9 && n >= 4) {
        uint8_t g[4];
        if (!src.read(pos + 1, g, 4)) return fail("GIF: extension cut short");
        ii.transparentIndex = (g[0] & 1) ? g[3] : -1;
      }
      pos += 1u + n;
    }
  }
  return fail("GIF: too many blocks before the first image");
}

bool decodeGif(const uint8_t* data, size_t len, const TimageReadOptions& options, TdibSection& dib,
               TimageInfo& info) {
  GifInput in{data, len, 0};
  int err = 0;
  GifCloser g;
  g.gif = DGifOpen(&in, gifRead, &err);
  if (!g.gif) {
    const char* why = GifErrorString(err);
    return fail(std::string("GIF: cannot open") + (why ? std::string(": ") + why : std::string()));
  }
  GifFileType* gif = g.gif;
  TimageInfo ii;
  ii.format = TimageFormat::gif;
  ii.colour = TimageColour::palette, ii.channels = 1, ii.bitsPerSample = 8, ii.bitDepth = 8;
  for (int guard = 0; guard < 100000; ++guard) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return gifFail(gif, "cannot read a block");
    if (type == TERMINATE_RECORD_TYPE) return fail("GIF: no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return gifFail(gif, "cannot read an extension");
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        ii.transparentIndex = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
          return gifFail(gif, "cannot read an extension");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return fail("GIF: unexpected block");
    if (DGifGetImageDesc(gif) == GIF_ERROR) return gifFail(gif, "cannot read the image descriptor");
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256 || !map->Colors)
      return fail("GIF: the image has no colour table");
    if (!checkImageSize(d.Width, d.Height, options.maxPixels, "GIF")) return false;
    int32_t w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0) w = d.Left + d.Width, h = d.Top + d.Height;
    if (!checkImageSize(w, h, options.maxPixels, "GIF")) return false;
    // Only the image's own pixels come from the data; the rest of the screen
    // is background. A screen far larger than its image is refused rather
    // than allocated on the header's word.
    const int64_t screen = int64_t(w) * h, own = int64_t(d.Width) * d.Height;
    if (screen > kEagerScreenPixels && screen > own * kMaxScreenPerImage) {
      char msg[160];
      std::snprintf(msg, sizeof msg, "GIF: an image of %d x %d pixels cannot fill a %d x %d screen",
                    d.Width, d.Height, w, h);
      return fail(msg);
    }
    ii.width = w, ii.height = h;
    ii.progressive = d.Interlace;

    // The bitmap grows with the rows that decode, not with the header's claim;
    // rows the image does not cover hold the background.
    const int bg = ii.transparentIndex >= 0 ? ii.transparentIndex : gif->SBackGroundColor;
    TrowStore store;
    if (!store.start(w, h, 8, uint8_t(bg))) return false;

    std::vector<GifPixelType> line(size_t(d.Width));
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes; ++p) {
      for (int r = d.Interlace ? start[p] : 0; r < d.Height; r += d.Interlace ? step[p] : 1) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
          return gifFail(gif, "cannot decode the pixels");
        const int32_t y = d.Top + r;
        if (y < 0 || y >= h) continue;
        uint8_t* row = store.row(y);
        if (!row) return false;
        for (int x = 0; x < d.Width; ++x) {
          const int32_t tx = d.Left + x;
          if (tx >= 0 && tx < w) row[tx] = line[size_t(x)];
        }
      }
    }
    TdibSection out;
    if (!store.finish(out)) return false;
    out.palette().clear();
    for (int i = 0; i < map->ColorCount; ++i) out.palette().push_back(rgbq(map->Colors[i]));
    dib = std::move(out);
    info = ii;
    return true;
  }
  return fail("GIF: too many blocks before the first image");
}

} // namespace korvane::imaging

// ---- encoder ----
//
// Layout written: "GIF89a", the logical screen of the bitmap's size with a
// global colour table of 2^k entries (k from 1 to 8), one image descriptor at
// (0, 0) without a local table, the LZW data, and the trailer 3B. Paletted
// bitmaps keep their palette and indexes; colour bitmaps of at most 256
// colours get exactly those colours, others a median-cut table of 256.
namespace korvane::imaging {

namespace {

int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

} // namespace

bool encodeGif(const TdibSection& bm, const TimageWriteOptions&, std::vector<uint8_t>& out) {
  const int32_t w = bm.width(), h = bm.height();
  if (w > 65535 || h > 65535) return fail("a GIF image is at most 65535 pixels a side");
  std::vector<GifByteType> index(size_t(w) * size_t(h));
  std::vector<GifColorType> colours;
  if (bm.bitCount() <= 8) {
    for (uint32_t e : bm.palette())
      colours.push_back({GifByteType(e >> 16), GifByteType(e >> 8), GifByteType(e)});
    for (int32_t y = 0; y < h; y++) {
      const uint8_t* s = bm.scanLine(y);
      for (int32_t x = 0; x < w; x++)
        index[size_t(y) * w + x] =
            bm.bitCount() == 8 ? s[x] : GifByteType((s[x >> 3] >> (7 - (x & 7))) & 1);
    }
  } else {
    const int32_t bpp = bm.bitCount() / 8;
    std::vector<uint32_t> seen; // sorted 0x00RRGGBB, up to 257
    bool exact = true;
    for (int32_t y = 0; y < h && exact; y++) {
      const uint8_t* s = bm.scanLine(y);
      for (int32_t x = 0; x < w; x++) {
        const uint32_t c =
            uint32_t(s[bpp * x + 2]) << 16 | uint32_t(s[bpp * x + 1]) << 8 | s[bpp * x];
        auto it = std::lower_bound(seen.begin(), seen.end(), c);
        if (it != seen.end() && *it == c) continue;
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        seen.insert(it, c);
      }
    }
    if (exact) {
      for (uint32_t c : seen)
        colours.push_back({GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
      for (int32_t y = 0; y < h; y++) {
        const uint8_t* s = bm.scanLine(y);
        for (int32_t x = 0; x < w; x++) {
          const uint32_t c =
              uint32_t(s[bpp * x + 2]) << 16 | uint32_t(s[bpp * x + 1]) << 8 | s[bpp * x];
          index[size_t(y) * w + x] =
              GifByteType(std::lower_bound(seen.begin(), seen.end(), c) - seen.begin());
        }
      }
    } else {
      std::vector<GifByteType> r(index.size()), g(index.size()), b(index.size());
      for (int32_t y = 0; y < h; y++) {
        const uint8_t* s = bm.scanLine(y);
        for (int32_t x = 0; x < w; x++) {
          const size_t i = size_t(y) * w + x;
          b[i] = s[bpp * x], g[i] = s[bpp * x + 1], r[i] = s[bpp * x + 2];
        }
      }
      int size = 256;
      colours.resize(256);
      if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(),
                            index.data(), colours.data()) == GIF_ERROR)
        return fail("cannot reduce the colours to 256");
      colours.resize(size_t(std::max(size, 1)));
    }
  }
  int bits = 1;
  while ((1 << bits) < int(colours.size())) bits++;
  colours.resize(size_t(1) << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  if (!map) return fail("cannot make the GIF colour table");
  std::vector<uint8_t> bytes;
  int err = 0;
  GifFileType* gif = EGifOpen(&bytes, gifWrite, &err);
  if (!gif) {
    GifFreeMapObject(map);
    return fail(std::string("cannot start the GIF: ") + GifErrorString(err));
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int32_t y = 0; ok && y < h; y++)
    ok = EGifPutLine(gif, index.data() + size_t(y) * w, w) != GIF_ERROR;
  const char* why = ok ? nullptr : GifErrorString(gif->Error);
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &err) == GIF_ERROR && ok) {
    ok = false;
    why = GifErrorString(err);
  }
  if (!ok) return fail(std::string("cannot write the GIF: ") + (why ? why : "unknown error"));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

} // namespace korvane::imaging
