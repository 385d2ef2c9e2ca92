#pragma once
// Colour masks and smoothed bitmap drawing. maskRec holds a layer's display
// settings (opacity, intensity, grey, two-tone tint, white as transparent,
// separately inside and outside a mask); TmaskBase decides each drawn pixel
// from them; TbmSmooth draws a 24-bit picture (a bitmap or raw top-down rows)
// into a rectangle of a canvas or 24-bit bitmap: unscaled as a plain copy,
// shrunk by its own area averaging (the platform's halftone stretch for
// sources other than 24-bit ones), enlarged with its own bilinear
// resampling, every pixel passing through the mask when the mask is in use.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tcanvas;
class TdibSection;
class TrawBitmap24;
class Tbm24;

// Display settings; percentages 0..100; colours 0x00BBGGRR, 0 or less none.
struct maskRec {
  int32_t opacity = 100;        // opacity inside the mask (or everywhere without one)
  int32_t intensity = 100;      // 100 the colour, 0 white
  int32_t outerOpacity = 100;   // opacity outside the mask
  int32_t outerIntensity = 100; // intensity outside the mask
  bool grey = false;            // grey inside the mask or everywhere
  bool outergrey = false;       // grey outside the mask
  int32_t monoColour = 0;       // two-tone tint: black becomes this, white stays
  int32_t outMonoColour = 0;    // the tint outside the mask
  bool whiteIsTransparent = false;
  bool isVector = false;    // a rendered vector layer: no intensity without a mask
  uint8_t whiteLimit = 250; // channels all at or above it count as white
  // The image's NoData colour (red in bits 0-7), whose pixels leave what lies
  // beneath; -1 for none.
  int32_t noData = -1;
};

class TmaskBase {
public:
  TmaskBase() { clear(); }
  // Resets a record to the defaults (isVector keeps its value).
  static void clear(maskRec& m);
  // Resets the own record; the mask bitmap, onPixel and viewBox stay.
  void clear();
  // True when any setting changes pixels: a mask, grey, white transparency,
  // opacity or intensity below 100, or a tint.
  bool maskUsed() const;
  // Prepares the tint channels; called before every draw.
  void start();
  // The 1-bit mask picture (set bit inside), not owned; nullptr for none.
  void setMono(const TdibSection* bm);
  const TdibSection* mono() const { return fmono; }
  // Inside test at mask coordinates; inside when no mask is set. Pixels
  // outside the mask bitmap count as outside.
  bool isWhite(int32_t col, int32_t row);
  // The final colour of one pixel: (r, g, b) in as drawn, out as stored;
  // current* the background.
  void ProcessPixel(int32_t col, int32_t row, uint8_t currentR, uint8_t currentG, uint8_t currentB,
                    uint8_t& r, uint8_t& g, uint8_t& b);

  TRect target;                            // target rectangle of the draw under way
  int32_t mr = -1, mg = -1, mb = -1;       // tint channels, -1 without a tint
  int32_t mor = -1, mog = -1, mob = -1;    // outer tint channels
  std::function<void(TmaskBase*)> onPixel; // the owner's inside test
  int32_t pendingCol = 0, pendingRow = 0;  // mask coordinates asked of onPixel
  bool pendingWhite = false;               // onPixel's answer: inside
  maskRec m;                               // the settings
  TRect viewBox;                           // left and top: origin of mask coordinates

private:
  const TdibSection* fmono = nullptr;
};

class TbmSmooth : public TzqObject {
public:
  TbmSmooth();
  ~TbmSmooth() override;
  const char* moduleName() const override { return "r_bmSmooth"; }

  TmaskBase& mask() { return *fmask; }

  // The top-left sw x sh pixels of a bitmap into a canvas rectangle.
  void Draw(Tcanvas& canvas, const TRect& target, const Tbitmap& source, int32_t sw, int32_t sh);
  // The same into a 24-bit bitmap (its pixels the mask's background).
  void Draw(Tbitmap& bm24, const TRect& target, const Tbitmap& source, int32_t sw, int32_t sh);
  // A raw source: sh top-down rows of sw BGR pixels, sourceRowL bytes apart,
  // into a canvas rectangle or a 24-bit bitmap's.
  void Draw(Tcanvas& canvas, const TRect& target, const uint8_t* sourceBuf, int32_t sourceRowL,
            int32_t sw, int32_t sh);
  void Draw(Tbitmap& bm24, const TRect& target, const uint8_t* sourceBuf, int32_t sourceRowL,
            int32_t sw, int32_t sh);
  void Draw(Tbm24& bm2424, const TRect& target, const uint8_t* sourceBuf, int32_t sourceRowL,
            int32_t sw, int32_t sh);
  // Resamples a raw source (sh top-down rows of sw BGR pixels, sourceRowL
  // bytes apart; pixel i covers i to i + 1) into the rectangle target of a
  // 24-bit bitmap, clipped to it, through the mask when in use. The centre of
  // target pixel (left + x, top + y) takes the source at column u0 + (x +
  // 0.5) x du and row v0 + (y + 0.5) x dv, by a triangle filter of radius 1
  // source pixel when enlarging (bilinear) widened to the shrink factor when
  // shrinking; source pixels outside the buffer weigh nothing. False when
  // nothing is drawn.
  bool DrawSampled(TdibSection& bm24, const TRect& target, const uint8_t* sourceBuf,
                   int32_t sourceRowL, int32_t sw, int32_t sh, double u0, double du, double v0,
                   double dv);
  // Hands DrawSampled source rows from row first on: count rows, at least 1
  // and at most maxCount, as top-down BGR rows rowL bytes apart; returns the
  // address of row first (valid until the next call), nullptr on failure.
  using TsampledRows =
      std::function<const uint8_t*(int32_t first, int32_t maxCount, int32_t& count, int32_t& rowL)>;
  // Rows asked of a row source at a time unless the caller says otherwise.
  static constexpr int32_t kSampledBand = 256;
  // The same with the source's rows asked for in order while the target is
  // drawn: in bands of at most band rows when the target rows move down the
  // source (dv > 0), rows already passed not kept; otherwise all at once.
  // False when nothing is drawn or the source fails (target rows finished
  // before the failure stay drawn).
  bool DrawSampled(TdibSection& bm24, const TRect& target, const TsampledRows& source, int32_t band,
                   int32_t sw, int32_t sh, double u0, double du, double v0, double dv);
  // Composites bm onto baseBm (24-bit) at (left, top) through the mask; mask
  // coordinates are bm's own. Parts of bm outside baseBm are left out.
  void Draw(Tbitmap& baseBm, const Tbitmap& bm, int32_t left = 0, int32_t top = 0);
  // Moves every pixel of the box (right column and bottom row included)
  // inside a 24-bit bitmap towards a colour by percent.
  static void FadeRect(TdibSection& basebm, const TRect& box, int32_t colour, double percent);

  double multiplyLimit = 1;           // enlargements up to this factor use the platform stretch
  bool forceNotSmooth = false;        // always the platform stretch, colour-on-colour
  Tcanvas* suppliedCanvas = nullptr;  // when set, bitmap-target draws go to this canvas
  std::unique_ptr<TdibSection> temp;  // 24-bit work bitmap offered to owners
  std::unique_ptr<TdibSection> temp2; // work bitmap of every draw; only grows

private:
  void doDraw(Tcanvas* canvas, TdibSection* tbm, const TRect& target, const TdibSection* srcBm,
              const uint8_t* buf, int32_t srcRowL, int32_t sw, int32_t sh);
  void maskPass(Tcanvas* canvas, TdibSection* tbm, const TRect& target, int32_t wid, int32_t hei);
  bool growTemp2(int32_t w, int32_t h);

  std::unique_ptr<TmaskBase> fmask;
};

} // namespace korvane
