#pragma once
// Bitmap routines of the web-tile layer: Tbmp, a 24-bit bottom-up DIB with a
// memory device context of its own (the tile warper's work bitmap); Tclip, the
// process-wide helper that remembers a device context's clip, narrows it to a
// path and puts it back; and TdcTriangle, which draws a source rectangle into
// a general quadrilateral as two affine triangles (parallelogram blits under
// triangular clip paths), shrinking the source first with a halftone stretch
// when the quadrilateral is smaller, so that the blits do not alias.
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tdc;
class TdibSection;
class Trgn;

class Tbmp {
public:
  // A 24-bit bitmap; sides below 1 leave it without pixels or context.
  Tbmp(int32_t width = 50, int32_t height = 50);
  ~Tbmp();
  Tbmp(const Tbmp&) = delete;
  Tbmp& operator=(const Tbmp&) = delete;

  // New size (pixels not kept). Nothing when a side is below 1 or the size is
  // unchanged.
  void resize(int32_t width, int32_t height);

  Tdc* dc() const { return fdc.get(); }
  TdibSection* handle() const { return h.get(); }
  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t rowLength() const { return rowL; }

  bool inView(int32_t col, int32_t row) const {
    return col >= 0 && row >= 0 && col < fwidth && row < fheight;
  }
  // Start of a row (0 the top); nullptr outside.
  uint8_t* getLine(int32_t row) const;
  // Pixel colour; white outside the bitmap.
  Tbgr getPx(int32_t col, int32_t row) const;
  void setPx(int32_t col, int32_t row, const Tbgr& c);
  // Bilinear colour at fractional coordinates; neighbours outside give `def`.
  Tbgr getPxd(double col, double row, const Tbgr& def = Tbgr{255, 255, 255}) const;
  void fillwhite();
  void fillblack();
  // The whole bitmap to (x, y) of a device context (bit-block copy).
  void draw(Tdc* target, int32_t x, int32_t y) const;
  // Halftone stretch into a box.
  void draw(Tdc* target, const TRect& box) const;
  // A 24-bit BMP file; false when it cannot be written.
  bool savetofile(const std::string& name) const;

private:
  std::unique_ptr<TdibSection> h;
  std::unique_ptr<Tdc> fdc;
  int32_t fwidth = 0, fheight = 0;
  int32_t rowL = 0; // bytes per row: 3 x width rounded up to 4
  int32_t fdepth = 24;
};

class Tclip {
public:
  Tclip();
  ~Tclip();
  // Remembers dc and a copy of its clip region (hasclip: it had one).
  void save(Tdc* dc);
  // The path just closed on the remembered context becomes its clip,
  // intersected with the clip saved when there was one.
  void selectPath();
  // Takes the current path out of the clip.
  void excludePath();
  // Intersects a region with the clip in force, or makes it the clip.
  void selectRgn(const Trgn& rgn);
  void selectBox(const TRect& box);
  void excludeBox(const TRect& box);
  // Puts the saved clip back (or removes the clip when there was none).
  void restore();

  bool hasclip = false;
  Tdc* fdc = nullptr;

private:
  std::unique_ptr<Trgn> rg;
};

// The process-wide clip helper, made on first use.
Tclip& clip();

// Corners in target coordinates: 0 where the source's lower-left goes,
// 1 upper-left, 2 upper-right, 3 lower-right.
struct TquadPoint {
  TPoint p[4];
};

class TdcTriangle {
public:
  TdcTriangle();
  ~TdcTriangle();
  // Draws sourceBox of sourcedc (right and bottom exclusive) into the
  // quadrilateral on targetdc. The target's clip is as before afterwards; its
  // stretch mode is halftone and its brush origin (0, 0).
  void drawRect(Tdc* sourcedc, Tdc* targetdc, const TRect& sourceBox, const TquadPoint& targetBox);

  std::unique_ptr<Tbmp> temp; // work bitmap, 50 x 50 at first, grown on demand
  bool withsmoothing = true;  // shrink the source first when the target is smaller
};

} // namespace korvane
