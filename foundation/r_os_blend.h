#pragma once
// The environment object's colour topic: fading and blending colours,
// smoothing between pixels and fitting pictures into boxes.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <memory>

namespace korvane {

class Tcanvas;
class Tbitmap;
class TdibSection;
class Tdc;
struct TRect;

class TosBlend {
public:
  // Colours: red bits 0..7, green 8..15, blue 16..23; percentages are reals.
  // original + (target - original) x percent / 100, rounded (halves to
  // even), limited to 0..255.
  uint8_t fadeByte(int32_t original, int32_t target, double percent) const;
  // Each channel faded from original (0 %) to target (100 %), percent limited
  // to 0..100; a negative target (a system colour) gives -1.
  int32_t FadeColour(int32_t original, int32_t target, double percent) const;
  void FadeColour(int32_t original, int32_t target, double percent, uint8_t& r, uint8_t& g,
                  uint8_t& b) const;
  // baseColourHigh faded toward basecolour by level x 3 percent.
  int32_t levelcolour(double level) const;
  // The colour at real position (x, y), interpolated between the four
  // neighbouring pixels; `continuous` wraps columns and rows round. White
  // when bm is none or the position lies outside it.
  int32_t SmoothenColour(const TdibSection* bm, double x, double y, bool continuous) const;
  // Blends (r, g, b) into one pixel of a 24-bit bitmap with opacity in
  // percent; positions outside the bitmap are ignored. The pt0 form takes
  // the bottom-up bits starting at pt0 with rows rowL bytes apart.
  void setPixel24(const TdibSection& bm, uint8_t* pt0, int32_t rowL, int32_t xi, int32_t yi,
                  uint8_t r, uint8_t g, uint8_t b, double opacity) const;
  void setPixel24(TdibSection& bm, int32_t xi, int32_t yi, uint8_t r, uint8_t g, uint8_t b,
                  double opacity) const;
  void setPixel24(TdibSection& bm, int32_t xi, int32_t yi, uint8_t r, uint8_t g, uint8_t b) const;
  // Fits the area (0, 0, bmwidth, bmheight) of bm into box keeping its
  // aspect ratio, centred; the margins are filled with the canvas brush and
  // `used` gets the covered box. Nothing is drawn for an empty box or area.
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, TRect& used,
                   int32_t bmwidth, int32_t bmheight, int32_t stretchMode) const;
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, TRect& used,
                   int32_t bmwidth, int32_t bmheight) const;
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, TRect& used) const;
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, int32_t bmwidth,
                   int32_t bmheight) const;
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box) const;
  // false: the whole-bitmap form; true: fitted opaque with margins untouched.
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box, bool transparent) const;
  // Fitted through a half-tone scaled copy, margins untouched; pixels of
  // transparentColour (when 0 or more) leave the canvas showing.
  void BitmapToBox(Tcanvas& canvas, const Tbitmap& bm, const TRect& box,
                   int32_t transparentColour) const;
  // The picture of `width` x `height` pixels held by the device context src
  // (a raw 24-bit bitmap's getBMdc()) fitted through a half-tone scaled copy,
  // margins untouched, drawn opaque. Nothing for no context or an empty size.
  void BitmapToBox(Tcanvas& canvas, Tdc* src, int32_t width, int32_t height,
                   const TRect& box) const;
  // Fits a picture into box keeping its aspect ratio: it is first laid on a
  // bitmap of its own size filled with transparentColour (32-bit pictures
  // through their alpha, as icons from getIcon), which is then fitted with
  // the transparent-colour form, so that area leaves the canvas showing.
  void GraphicToBox(Tcanvas& canvas, const TdibSection& g, const TRect& box,
                    int32_t transparentColour) const;
  // The same without a transparent colour: the picture, scaled to its
  // fitted size, with the margins filled by the canvas brush.
  void GraphicToBox(Tcanvas& canvas, const TdibSection& g, const TRect& box) const;
  // A new 24-bit 32 x 32 bitmap filled red for the screen cursor `cursor`.
  // The window layer cannot read a cursor's image back, so nothing is drawn
  // over the red yet. The caller owns it.
  std::unique_ptr<Tbitmap> CursorToBitmap(int32_t cursor) const;
  // ---- end blending ----

  // the program's base colours
  int32_t basecolour = 0xC40000, baseColourHigh = 0xFFFFFF, selColour = 0x80503C;

protected:
  TosBlend() = default;
  ~TosBlend() = default;
  TosBlend(const TosBlend&) = delete;
  TosBlend& operator=(const TosBlend&) = delete;
};

// The blend topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosBlend& osBlend();

} // namespace korvane
