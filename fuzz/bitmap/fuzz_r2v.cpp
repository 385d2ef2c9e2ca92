// Small hostile bitmaps (1, 8 and 24 bits, odd widths, every pixel set,
// checkerboards, one row, one column) with random switches and temporary
// lines through both raster-to-vector conversions. None may crash or hang;
// every traced centre-line point lies on a pixel that was foreground (or was
// burnt by a temporary line or the frame), and every region's "colour" is the
// colour of the pixel under its label point.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "graphics/r_pixelRuns.h"
#include "platform/gdi/dib.h"
#include "utilities/bitmap/r_geomBits.h"

using namespace korvane;

namespace {

struct TbytesR2V {
  const uint8_t* p;
  size_t n;
  uint8_t take() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

bool bitR2V(const TdibSection& bm, int32_t c, int32_t r) {
  return (bm.scanLine(r)[c >> 3] >> (7 - (c & 7))) & 1;
}

int32_t colourR2V(const TdibSection& bm, int32_t c, int32_t r) {
  if (bm.bitCount() == 24) {
    const uint8_t* p = bm.scanLine(r) + size_t(c) * 3;
    return p[2] + 256 * p[1] + 65536 * p[0];
  }
  const int32_t v = bm.bitCount() == 1 ? bitR2V(bm, c, r) : bm.scanLine(r)[c];
  const uint32_t rgb = bm.palette()[size_t(v)];
  return int32_t(((rgb >> 16) & 0xFF) + 256 * ((rgb >> 8) & 0xFF) + 65536 * (rgb & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    korvane::fuzz::setUp();
    return true;
  }();
  (void)ready;
  TbytesR2V in{data, size};
  const uint8_t kind = in.take();
  const int32_t depth = kind % 3 == 0 ? 1 : kind % 3 == 1 ? 8 : 24;
  const int32_t w = 1 + in.take() % 40, h = 1 + in.take() % 30;
  const uint8_t flags = in.take(), pattern = in.take() % 4, lineCount = in.take() % 4;
  TdibSection bm(w, h, depth);
  if (!bm.ok()) return 0;
  if (depth == 1 && (kind & 8)) bm.palette() = {0x000000, 0xFFFFFF};
  if (depth == 8)
    for (int i = 0; i < 256; i++) bm.palette()[size_t(i)] = uint32_t(i % 5) * 0x333333u;
  for (int32_t r = 0; r < h; r++) {
    uint8_t* row = bm.scanLine(r);
    const int32_t bytes = depth == 1 ? (w + 7) / 8 : w * (depth / 8);
    for (int32_t i = 0; i < bytes; i++) {
      switch (pattern) {
      case 0:
        row[i] = in.take();
        break;
      case 1:
        row[i] = depth == 1 ? 0xFF : uint8_t(i % 3);
        break;
      case 2:
        row[i] = depth == 1 ? uint8_t(r % 2 ? 0xAA : 0x55) : uint8_t((i + r) % 2 ? 4 : 0);
        break;
      default:
        row[i] = in.take() & in.take();
        break;
      }
    }
  }
  const double left = 1000, top = 2000, mp = 0.5 + (flags >> 6);
  TgobArray temp;
  for (int32_t k = 0; k < lineCount; k++) {
    Txyvalues xy;
    const int32_t pts = 2 + in.take() % 3;
    for (int32_t i = 0; i < pts; i++)
      xy.push_back(
          xyrec{left + (int8_t(in.take()) / 2.0) * mp, top - (int8_t(in.take()) / 2.0) * mp});
    temp.add(k % 2 ? o_polyGon : o_line, xy);
  }
  auto setup = [&](Tr2v& r2v) {
    r2v.asPolys = flags & 1;
    r2v.withBounds = flags & 2;
    r2v.deleteDangles = flags & 4;
    r2v.tidyLines = false;
    r2v.withIslands = flags & 8;
    r2v.RemoveSelfBorders = flags & 16;
    r2v.smallestPolyPixels = flags & 32 ? 3 : 0;
    r2v.tempLines = lineCount ? &temp : nullptr;
  };

  // Colour regions: simple burns the lines into its bitmap, which is then the
  // picture its colours must match.
  {
    TdibSection work(w, h, depth);
    std::copy(bm.bits(), bm.bits() + bm.sizeBytes(), work.bits());
    work.palette() = bm.palette();
    Tr2v r2v;
    setup(r2v);
    TgobArray g;
    // Holes dropped as small leave other pixels inside a polygon.
    if (r2v.simple(work, left, top, mp, g) && r2v.asPolys && r2v.smallestPolyPixels == 0)
      for (int32_t i = 0; i < g.count(); i++) {
        Tgob* ob = g.getItem(i);
        if (!ob) continue;
        g.getseed(*ob);
        const double fc = (ob->seedx - left) / mp, fr = (top - ob->seedy) / mp;
        if (!std::isfinite(fc) || !std::isfinite(fr)) continue;
        // A label point on a pixel edge names no one pixel.
        if (std::fabs(fc - std::round(fc)) < 1e-6 || std::fabs(fr - std::round(fr)) < 1e-6)
          continue;
        const int32_t c = int32_t(std::floor(fc)), r = int32_t(std::floor(fr));
        if (c < 0 || r < 0 || c >= w || r >= h) continue;
        if (g.hitPoly(ob->seedx, ob->seedy) != i) continue; // inside a hole's island
        const std::string want = std::to_string(colourR2V(work, c, r));
        if (ob->getdata("colour") != want)
          korvane::fuzz::fail("colour of the region under the label point", ob->getdata("colour"),
                              want);
      }
  }

  // Thinning and tracing of a one-bit copy.
  TdibSection mono(w, h, 1);
  for (int32_t r = 0; r < h; r++)
    for (int32_t c = 0; c < w; c++) {
      bool on;
      if (depth == 1)
        on = bitR2V(bm, c, r);
      else
        on = colourR2V(bm, c, r) < 0x808080;
      if (on) mono.scanLine(r)[c >> 3] |= uint8_t(0x80 >> (c & 7));
    }
  if (depth == 1)
    mono.palette() = bm.palette();
  else
    mono.palette() = {0xFFFFFF, 0x000000};
  // What may be traced: the black pixels, the burnt lines and the frame.
  const bool setIsBlack = ((mono.palette()[0] >> 16) & 0xFF) != 0;
  std::vector<uint8_t> allowed(size_t(w) * size_t(h), 0);
  for (int32_t r = 0; r < h; r++)
    for (int32_t c = 0; c < w; c++)
      allowed[size_t(r) * size_t(w) + size_t(c)] =
          bitR2V(mono, c, r) == setIsBlack ||
          ((flags & 2) && (c == 0 || r == 0 || c == w - 1 || r == h - 1));
  for (int32_t k = 0; k < temp.count(); k++)
    for (const Txyvalues& part : temp.getItem(k)->xy)
      for (size_t i = 0; i < part.size(); i++) {
        const xyrec& a = part[i == 0 ? 0 : i - 1];
        const xyrec& b = part[i];
        forEachRunPixel(
            int64_t(std::floor((a.x - left) / mp)), int64_t(std::floor((top - a.y) / mp)),
            int64_t(std::floor((b.x - left) / mp)), int64_t(std::floor((top - b.y) / mp)), w, h,
            [&](int32_t c, int32_t r) { allowed[size_t(r) * size_t(w) + size_t(c)] = 1; });
      }
  Tr2v r2v;
  setup(r2v);
  TgobArray g;
  r2v.convert(mono, left, top, mp, &g);
  if (!r2v.asPolys)
    for (int32_t i = 0; i < g.count(); i++)
      for (const xyrec& p : g.getItem(i)->xy[0]) {
        const double fc = (p.x - left) / mp - 0.5, fr = (top - p.y) / mp - 0.5;
        const int32_t c = int32_t(std::lround(fc)), r = int32_t(std::lround(fr));
        if (std::fabs(fc - c) > 1e-6 || std::fabs(fr - r) > 1e-6 || c < 0 || r < 0 || c >= w ||
            r >= h || !allowed[size_t(r) * size_t(w) + size_t(c)])
          korvane::fuzz::fail("traced point off the foreground",
                              std::to_string(p.x) + " " + std::to_string(p.y));
      }
  return 0;
}
