#pragma once
// The pixel toolbox: operations straight on the row memory of 24-bit colour,
// 8-bit count and 1-bit mask bitmaps (TdibSection layout: rows bottom-up,
// padded to 4 bytes; 24-bit pixels B, G, R; 1-bit leftmost pixel in the
// most significant bit, a set bit white).
//
// The `pt0` forms take the address of the bitmap's last scanline (row
// height - 1, which is bits()) and the row length; row y (from the top) is
// then at pt0 + rowL * (height - y - 1). They let callers that visit many
// pixels skip the scanline lookup. The mono, 8-bit and fadePixel accessors do
// no bounds checks: their callers clip first.
//
// A `colour` is a Windows colour value (red in the low byte); a percent or
// opacity runs 0 to 100. Rounding is to the nearest integer, ties to even.
// Events are called with the object; handlers read and answer through the
// pending fields, so one object serves one walk at a time. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class Tbitmap;
class Tcanvas;
class Trgn;
class TtriangleTrans;
class Tview;

struct bgr {
  uint8_t b = 0, g = 0, r = 0;
};

class TBitOps : public TzqObject {
public:
  using Tevent = std::function<void(TBitOps*)>;
  TBitOps();
  ~TBitOps() override;
  const char* moduleName() const override { return "r_bitOps"; }

  // ---- single pixels ----
  // 24-bit: false and black outside the bitmap. pt0 null: the scanline is used.
  bool getPixel(const TdibSection& bm24, const uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                uint8_t& r, uint8_t& g, uint8_t& b) const;
  bool getPixel(const TdibSection& bm24, int32_t x, int32_t y, uint8_t& r, uint8_t& g,
                uint8_t& b) const;
  void setPixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y, uint8_t r,
                uint8_t g, uint8_t b);
  void setPixel(TdibSection& bm24, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
  void setPixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                TColorRef colour);
  void setPixel(TdibSection& bm24, int32_t x, int32_t y, const uint8_t* colourPt);
  // 1-bit, unchecked.
  static bool getMono(const TdibSection& mono, const uint8_t* pt0, int32_t rowL, int32_t x,
                      int32_t y);
  static bool getMono(const TdibSection& mono, int32_t x, int32_t y);
  static void setMono(TdibSection& mono, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y,
                      bool white);
  static void setMono(TdibSection& mono, int32_t x, int32_t y, bool white);
  // 8-bit: getPixel8 unchecked; increment/decrement step towards max/min and
  // return the byte after the step, 0 outside the bitmap.
  static uint8_t getPixel8(const TdibSection& bm8, const uint8_t* pt0, int32_t rowL, int32_t x,
                           int32_t y);
  static uint8_t incrementPixel(TdibSection& bm8, int32_t x, int32_t y, uint8_t max);
  static uint8_t decrementPixel(TdibSection& bm8, int32_t x, int32_t y, uint8_t min);
  // Bilinear colour at a fractional position; neighbours outside weigh
  // nothing; white when none is inside.
  void getPixelD(const TdibSection& bm24, const uint8_t* pt0, int32_t rowL, double x, double y,
                 uint8_t& r, uint8_t& g, uint8_t& b) const;
  // Blends a colour into one pixel at percent, through onCheckPixel when
  // assigned (pendingU <= 0 afterwards refuses; the pending colour it leaves
  // is the base of the blend). Unchecked.
  void fadePixel(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x, int32_t y, uint8_t r,
                 uint8_t g, uint8_t b, double percent);
  void fadePixel(TdibSection& bm24, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b,
                 double percent);

  // ---- whole bitmaps ----
  static void fill8bit(TdibSection& bm8, uint8_t b);
  void fadePixels(TdibSection& bm24, const TdibSection& mono, TColorRef colour, double percent);
  void fadePixels(TdibSection& bm24, const TdibSection& bm8, TColorRef colour, int32_t max,
                  double maxpercent);
  void fadePixels(TdibSection& bm24, const TdibSection& bm24B, const TdibSection& bm8);
  void fadePixels(TdibSection& bm24, const TdibSection& bm8, int32_t zero, int32_t min,
                  TColorRef mincolour, double minpercent, int32_t max, TColorRef maxcolour,
                  double maxpercent);
  void fadePixels(TdibSection& bm24, const TdibSection& bm8, int32_t zero, int32_t min,
                  TColorRef mincolour, double zerominpercent, double minpercent, int32_t max,
                  TColorRef maxcolour, double zeromaxpercent, double maxpercent);
  void adjustColours(TdibSection& bm24, bool makeGrey, double percent);
  void colourToGrey(TdibSection& bm24) { adjustColours(bm24, true, 100); }
  // Sizes mono like bm24 (1 bit) and sets each bit from onSetPixel's pendingWhite.
  void colourToMono(const TdibSection& bm24, TdibSection& mono);
  void processBitmap(TdibSection& bm24);
  void merge(TdibSection& bm24, const TdibSection& topbm, TColorRef transparentColour);
  // box inclusive of its right and bottom edges.
  void blend(TdibSection& base24, const TdibSection& top24, const TRect& box, double opacity);

  // ---- lines and tints ----
  // One segment, end point included; opacity 100 writes, else fadePixel.
  void DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, uint8_t r, uint8_t g, uint8_t b, double opacity);
  void DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, TColorRef colour, double opacity);
  // A polyline in one colour, each pixel offered to onCheckPixel.
  void DrawLine(TdibSection& bm24, const std::vector<TPoint>& a, TColorRef colour);
  void DrawLine(TdibSection& bm24, uint8_t* pt0, int32_t rowL, const std::vector<TPoint>& a,
                TColorRef colour);
  // Walks the polyline, handing each pixel inside bm to onSetPixel.
  void tintLine(TdibSection& bm, const std::vector<TPoint>& a);
  void tintLine(TdibSection& bm, const std::vector<TPoint>& a, int32_t r, int32_t g, int32_t b,
                double startPercent, double endPercent, double frequency = 1);
  void doFadePixel(TBitOps* sender);

  // The walks shared with the counter buffer: every pixel of a segment
  // except its end point, with u running from u1 to u2; and a polyline, its
  // last point visited with u = 1.
  static void walkSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double u1, double u2,
                          const std::function<void(int32_t, int32_t, double)>& visit);
  static void walkPolyline(const std::vector<TPoint>& a,
                           const std::function<void(int32_t, int32_t, double)>& visit);

  // ---- fills (blend: c + (t - c) x opacity / 100, rounded) ----
  // Events see pendingx, pendingy, pendingOpacity (and the fill colour where
  // preset); a pendingOpacity above 0 afterwards blends towards the pending
  // colour, 0 or less leaves the pixel.
  void FillRgn(TdibSection& bm24, const Trgn& rg, TColorRef colour, double opacity);
  void FillRgn(TdibSection& mono, const Trgn& rg, bool white);
  // Right and bottom exclusive; nothing on bitmaps under 10 rows.
  void FillRect(TdibSection& bm24, const TRect& box, TColorRef colour, double opacity,
                const Tevent& onPixel = nullptr);
  void FillMask(TdibSection& bm24, const TdibSection& mono, const TRect* bounds, TColorRef colour,
                double opacity) {
    doFillMask(bm24, mono, bounds, colour, opacity, 0, nullptr);
  }
  void FillMask(TdibSection& bm24, const TdibSection& mono, const TRect* bounds,
                const Tevent& onPixel) {
    doFillMask(bm24, mono, bounds, 0, 0, 0, onPixel);
  }
  // bounds inclusive on all edges (whole bitmap when null), limited to both
  // bitmaps. fillMode 10: clear bits; 11: clear bits where (col + row) mod 4
  // is 0; other: set bits.
  void doFillMask(TdibSection& bm24, const TdibSection& mono, const TRect* bounds, TColorRef colour,
                  double opacity, int32_t fillMode, const Tevent& onPixel);
  // A polygon of one part (polys under 2 entries) or several, even-odd rule,
  // limited to the bitmap and, with a mask, to its set pixels.
  void polygon(TdibSection& bm24, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               TColorRef colour, double opacity, const TdibSection* monoMask = nullptr) {
    polygon(bm24, a, polys, colour, opacity, 0, 0, 0, monoMask);
  }
  // With an inner edge band: pixels of the area within edgewidth of any
  // part's boundary (the area's half of the outline widened by a pen
  // 2 x edgewidth wide) take edgecolour at edgeopacity. At opacity 100
  // without a mask the band is not drawn.
  void polygon(TdibSection& bm24, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               TColorRef colour, double opacity, int32_t edgewidth, TColorRef edgecolour,
               double edgeopacity, const TdibSection* monoMask = nullptr);
  // The same on a 24-bit bitmap with its canvas: at opacity 100 without a
  // mask the polygon is drawn on the canvas, filled with colour (alternate
  // rule) and outlined by the canvas's current pen, the edge arguments
  // unused; otherwise as the forms above on its pixels.
  void polygon(Tbitmap& bm, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               TColorRef colour, double opacity, const TdibSection* monoMask = nullptr) {
    polygon(bm, a, polys, colour, opacity, 0, 0, 0, monoMask);
  }
  void polygon(Tbitmap& bm, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               TColorRef colour, double opacity, int32_t edgewidth, TColorRef edgecolour,
               double edgeopacity, const TdibSection* monoMask = nullptr);
  void patternPolygon(TdibSection& bm24, const std::vector<TPoint>& a,
                      const std::vector<int32_t>& polys, TColorRef colour, double opacity,
                      const Tevent& onNeedPixel);
  // Diagonal stripes: yellow, the preset colour, yellow every ten pixels.
  void doNeedPixel2(TBitOps* sender);
  // The selection highlight of one object from its screen points: red, with
  // a yellow inner line or ring unless selected; polygons get diagonal
  // stripes (yellow, red, yellow when selected; yellow alone when not).
  void highLightObject(Tbitmap& bm, int32_t obType, const std::vector<TPoint>& a,
                       const std::vector<int32_t>& polys, bool selected);
  // The even-odd region of a polygon of one or several parts, limited to
  // the rectangle (0, 0, width, height); empty for bad part counts.
  static Trgn polygonRegion(const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
                            int32_t width, int32_t height, int32_t fillMode);

  // ---- warps ----
  // Warps the rectangle box of bm into the quadrilateral P1..P4 of the canvas
  // (P1 takes its top-left, P2 top-right, P3 bottom-right, P4 bottom-left):
  // the upper-left half P1, P2, P4 and the lower-right half P4, P2, P3, each
  // an affine blit clipped to its triangle. The canvas clip is removed after.
  void bitquad(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
               int32_t y3, int32_t x4, int32_t y4, const TRect& box, Tbitmap& bm,
               bool upperleft = true, bool lowerright = true);
  // Copies the source triangle (bmx, bmy in bm24) into the target triangle,
  // nearest pixel, within viewBox (always within the target).
  void bittri(TdibSection& targetBM24, int32_t x1, int32_t y1, double bmx1, double bmy1, int32_t x2,
              int32_t y2, double bmx2, double bmy2, int32_t x3, int32_t y3, double bmx3,
              double bmy3, const TdibSection& bm24, const TRect* viewBox);
  // A quarter turn of bm24 into target24 with its first pixel at (x, y).
  static void revolve(TdibSection& target24, const TdibSection& bm24, int32_t x, int32_t y,
                      bool clockwise);
  // A new bitmap `height` rows high (at least 2), area-averaged; pure white
  // counts as empty. Once the user cancels (cancelRequestedNow) the remaining rows
  // are left as made (black).
  std::unique_ptr<TdibSection> shrink(const TdibSection& bm24, int32_t height,
                                      TColorRef transparentcolour);
  // Draws the part of a georeferenced bitmap (bottom-left x1, y1) inside the
  // view's bitmap through the blender: stretched at percent 100, else a
  // percentage blend. The screen rectangle drawn, empty when none.
  TRect RenderBitmap(Tview& view, const TdibSection& bm, double x1, double y1, double mp,
                     double percent);

  TdibSection* pbm = nullptr;
  uint8_t newR = 0, newG = 0, newB = 0;
  double startPercent = 0, endPercent = 0, frequency = 1;
  std::unique_ptr<TtriangleTrans> tt; // bittri's triangle mapping, made on first use
  Tevent onSetPixel;
  Tevent onCheckPixel;
  bool pendingOK = false;
  int32_t pendingx = 0, pendingy = 0;
  int32_t pendingOpacity = 0;
  double pendingU = 0;
  uint8_t pendingB = 0, pendingG = 0, pendingR = 0;
  bool pendingWhite = false;
  uint64_t seed = 0x9E3779B97F4A7C15ull; // state of doFadePixel's random share

private:
  double random01();
  void blendTo(uint8_t* p, double opacityPct); // towards the pending colour
};

} // namespace korvane
