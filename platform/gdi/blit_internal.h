#pragma once
// Internal to platform/gdi: the machinery of the block transfers. Source
// pixels are read into "work" pixels (0xAARRGGBB, memory order B, G, R, A),
// resampled onto the destination grid (nearest, AND, OR, area average or
// bilinear), turned into the destination's own pixel values and combined with
// the pattern and the destination by a ternary raster operation.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tdc;
class TbrushSampler;

namespace blit {

using Twork = uint32_t;

constexpr Twork workFromColorRef(TColorRef c) {
  return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
         GetBValue(c);
}
constexpr TColorRef colorRefFromWork(Twork w) {
  return RGB(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w));
}

// The index byte (bits 16-23) of a ternary raster code.
constexpr uint8_t ropIndex(uint32_t rop) {
  return uint8_t(rop >> 16);
}
// Whether a ternary operation reads the source or the pattern.
constexpr bool ropUsesSource(uint8_t i) {
  return ((i >> 2) & 0x33) != (i & 0x33);
}
constexpr bool ropUsesPattern(uint8_t i) {
  return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// The ternary operation `index` applied bit by bit to pattern p, source s and
// destination d: each result bit is bit ((P << 2) | (S << 1) | D) of the index.
uint32_t rop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d);

// Where source pixels come from and how they become work pixels.
struct TsourceRead {
  const TdibSection* bm = nullptr;
  // Work pixels are 0 or 0xFFFFFFFF: a raster transfer into a 1-bit bitmap.
  bool monoWork = false;
  // A device context's bitmap (1-bit pixels take the destination's text colour
  // for 0 and background colour for 1; colour pixels become 1 on a 1-bit
  // destination where they equal `srcBk`). Otherwise free pixel memory, read
  // through its own palette.
  bool fromDc = true;
  TColorRef text = clBlack;         // destination text colour
  TColorRef bk = clWhite;           // destination background colour
  TColorRef srcBk = clWhite;        // source context's background colour
  const TdibSection* dst = nullptr; // destination, for nearest palette entries
};
// Reads pixels [x0, x0 + n) of source row y (all inside the bitmap) as work pixels.
void loadRow(const TsourceRead& rd, int32_t y, int32_t x0, int32_t n, Twork* out);

// How each destination index along one axis takes its source pixels.
struct Taxis {
  std::vector<int32_t> first;   // per destination index: offset of its first tap; size n + 1
  std::vector<int32_t> src;     // per tap: source pixel, -1 outside the source bitmap
  std::vector<uint32_t> weight; // per tap: weight (only the ratios matter)
  bool combineAnd = false;      // taps are ANDed (BLACKONWHITE shrink)
  bool combineOr = false;       // taps are ORed (WHITEONBLACK shrink)
};
// Nearest source offset [0, srcLen) of destination index i by pixel centres.
int32_t nearestOffset(int32_t i, int32_t dstLen, int32_t srcLen, bool mirror);

// Gives the source pixels that fall on destination pixels, row by row.
class Tsampler {
public:
  virtual ~Tsampler() = default;
  // Work pixels of destination row y, columns [x0, x1); valid[i] is 0 where no
  // source pixel falls. Without a source the work pixels are 0.
  virtual void row(int32_t y, int32_t x0, int32_t x1, Twork* out, uint8_t* valid) = 0;
  // Offset of the source pixel under destination pixel (x, y) from the
  // normalised source rectangle's top-left corner (where a mask aligned with
  // the source is read); false where no source pixel falls.
  virtual bool offset(int32_t x, int32_t y, int32_t& kx, int32_t& ky) const = 0;
};

// Axis-aligned resampling of a source rectangle onto a destination rectangle.
class TrowSampler : public Tsampler {
public:
  // dst: device rectangle and src: source rectangle, both normalised; src
  // empty without a source. Only destination pixels inside `active` are asked for.
  TrowSampler(const TsourceRead& rd, const TRect& dst, const TRect& src, bool mirrorX, bool mirrorY,
              int32_t mode, const TRect& active);
  void row(int32_t y, int32_t x0, int32_t x1, Twork* out, uint8_t* valid) override;
  bool offset(int32_t x, int32_t y, int32_t& kx, int32_t& ky) const override;

private:
  const Twork* sourceRow(int32_t sy, int32_t c0, int32_t c1);
  TsourceRead frd;
  TRect fdst, fsrc, factive;
  bool fmirrorX, fmirrorY;
  Taxis fx, fy;                     // taps of the active columns and rows
  std::vector<Twork> fcache;        // one converted source row
  int32_t fcacheRow = -1;           // source row held in fcache, -1 none
  int32_t fcache0 = 0, fcache1 = 0; // its columns [fcache0, fcache1)
  std::vector<uint32_t> fvert;      // vertical averages times 256, 4 channels per source column
  std::vector<Twork> fvertWork;     // vertical result of AND / OR / one tap
  std::vector<uint64_t> facc;       // vertical weighted sums, 4 channels per source column
  bool fidentityX = false;          // columns copy one to one, left to right
};

// Sampling by the inverse of an affine map: the source rectangle's corners
// (sx, sy), (sx + sw, sy) and (sx, sy + sh) land on device points p0, p1 and
// p2; pixel centres inside the parallelogram take the nearest source pixel.
class TaffineSampler : public Tsampler {
public:
  // False from ok() when the three points lie on one line.
  TaffineSampler(const TsourceRead& rd, TPointF p0, TPointF p1, TPointF p2, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh);
  bool ok() const { return fok; }
  TRect box() const; // device pixels that can be covered
  void row(int32_t y, int32_t x0, int32_t x1, Twork* out, uint8_t* valid) override;
  bool offset(int32_t x, int32_t y, int32_t& kx, int32_t& ky) const override;

private:
  TsourceRead frd;
  TPointF fp0, fe1, fe2; // origin and edge vectors
  double fdet = 0;
  int32_t fsx, fsy, fsw, fsh;
  bool fok = false;
};

// Nearest palette entry with a small cache, for writes into 1- and 8-bit memory.
class TnearestCache {
public:
  explicit TnearestCache(const TdibSection& dib) : fdib(dib) {}
  int32_t index(TColorRef c);

private:
  const TdibSection& fdib;
  uint32_t fkey[64] = {}; // colour | 1 << 31 when the slot holds an entry
  int32_t fval[64] = {};
};

// Turns work pixels into destination pixel values and writes them through a
// ternary raster operation, with an optional 1-bit mask choosing between the
// foreground and the background operation.
class TropWriter {
public:
  TropWriter(TdibSection& dst, const Tdc& dc, uint8_t fore, uint8_t back);
  ~TropWriter();
  // Pixels [x0, x0 + n) of row y. src: work pixels (nullptr when no source),
  // `monoWork` saying they are 0 / ~0; valid: nullptr or 0 to leave a pixel;
  // fore: nullptr (all foreground) or per pixel 1 = foreground, 0 = background.
  void apply(int32_t y, int32_t x0, int32_t n, const Twork* src, bool monoWork,
             const uint8_t* valid, const uint8_t* fore);

private:
  uint32_t native(Twork w, bool monoWork);
  uint32_t nativeColour(TColorRef c);
  uint32_t readNative(const uint8_t* row, int32_t x) const;
  void writeNative(uint8_t* row, int32_t x, uint32_t v);
  TdibSection& fdst;
  int32_t fdepth;
  uint8_t ffore, fback;
  std::unique_ptr<TbrushSampler> fpat; // set when an operation reads the pattern
  uint32_t fsolid = 0;                 // native pattern value of a solid brush
  bool fsolidOk = false;
  TnearestCache fnearest;
};

// Whether plain same-size copies between 24- and 32-bit bitmaps skip the
// resampling and the raster-operation writer and convert whole rows (on by
// default; tests turn it off to compare with the general path).
extern bool directCopy;

// Converts n pixels from a row of depth sdepth (24 or 32) into a row of depth
// ddepth (24 or 32), writing what a SRCCOPY through TropWriter writes: a
// 24-bit source gives alpha 255 in 32 bits, a 32-bit source keeps its alpha.
void copyRowDirect(const uint8_t* s, int32_t sdepth, uint8_t* d, int32_t ddepth, int32_t n);

// The destination's visible area as rectangles, intersected with `area`.
std::vector<TRect> clipRects(const Tdc& dc, const TRect& area);

// GDI's rounding of device coordinates: floor(v + 0.5), clamped to +-1e9 so
// that the difference of two coordinates fits in 32 bits; 0 for NaN.
int32_t roundCoord(double v);

// A copy of rectangle r of `bm` (inside it), with the palette, so that a
// transfer can read pixels it is about to overwrite.
std::unique_ptr<TdibSection> copyPart(const TdibSection& bm, const TRect& r);

// The rectangle of a bitmap.
inline TRect bounds(const TdibSection& bm) {
  return {0, 0, bm.width(), bm.height()};
}
TRect intersect(const TRect& a, const TRect& b);

} // namespace blit
} // namespace korvane
