#pragma once
// Bitmap routines of the web-tile layer: Tbmp, a bottom-up DIB (24 bits as the
// tile warper's work bitmap, or 1 or 8 bits) with a memory device context of
// its own, pixel walks, blends and BMP files; Tclip, the
// process-wide helper that remembers a device context's clip, narrows it to a
// path and puts it back; and TdcTriangle, which draws a source rectangle into
// a general quadrilateral as two affine triangles (parallelogram blits under
// triangular clip paths), shrinking the source first with a halftone stretch
// when the quadrilateral is smaller, so that the blits do not alias.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tdc;
class TdibSection;
class Trgn;

// A bitmap of 1, 8 or 24 bits a pixel with a memory device context of its
// own. Pixel memory is bottom-up; rows count from the top in every operation.
// Reads outside the bitmap give white, writes outside it are ignored.
class Tbmp : public TzqObject {
public:
  // Visitor of the pixel walks: reads sCol, sRow, sBgr (and sU) of the bitmap
  // and may change sBgr (and sCol, to stop a write-back).
  using TonPixel = std::function<void(Tbmp&)>;

  // A 24-bit bitmap; sides below 1 leave it without pixels or context.
  Tbmp(int32_t width = 50, int32_t height = 50);
  ~Tbmp() override;
  Tbmp(const Tbmp&) = delete;
  Tbmp& operator=(const Tbmp&) = delete;
  const char* moduleName() const override { return "r_webTiles"; }

  // New 24-bit size (pixels not kept). Nothing when a side is below 1 or the
  // size is unchanged.
  void resize(int32_t width, int32_t height);

  // ---- making and loading (false, with the cause in err(), leaves the bitmap as it was) ----
  // A 24-bit bitmap of 50 x 50 pixels.
  void create();
  // A copy of pixel memory of 1, 8, 24 or 32 bits, keeping 1 and 8 bits with
  // their palettes; 32 bits become 24.
  bool create(const TdibSection& source) { return loadFromBitmap(source); }
  bool loadFromBitmap(const TdibSection& source);
  // An uncompressed BMP file of 1, 8 or 24 bits.
  bool create(const std::string& filename) { return loadfromfile(filename); }
  bool loadfromfile(const std::string& filename);
  bool loadFromMem(const std::vector<uint8_t>& mem);
  // The program's bitmap resource: "<name>.bmp" (else "<name>") of the resource folder.
  bool createFromResource(const std::string& name);
  // 1 bit, palette black then white, white pixels at first (bits clear: black).
  bool createMono(int32_t width, int32_t height);
  // 8 bits with the grey palette 0..255 (isGrey), black at first.
  bool create8bit(int32_t width, int32_t height);

  Tdc* dc() const { return fdc.get(); }
  TdibSection* handle() const { return h.get(); }
  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t rowLength() const { return rowL; }
  int32_t depth() const { return fdepth; }
  // Palette entries 0x00RRGGBB of a 1- or 8-bit bitmap; empty for 24 bits.
  const std::vector<uint32_t>& pal() const;

  bool inView(int32_t col, int32_t row) const {
    return col >= 0 && row >= 0 && col < fwidth && row < fheight;
  }
  // Start of a row (0 the top); nullptr outside.
  uint8_t* getLine(int32_t row) const;

  // ---- pixels ----
  // Colour of a pixel (through the palette for 1 and 8 bits); white outside.
  Tbgr getPx(int32_t col, int32_t row);
  int32_t getPxi(int32_t col, int32_t row); // colour value 0x00BBGGRR
  // The stored byte of an 8-bit bitmap; the red byte of the colour otherwise.
  uint8_t getPx8(int32_t col, int32_t row);
  void getPxRGB(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b);
  // 1 bit: white when the red byte is 255, else black; 8 bits: the red byte as
  // grey value (grey palette) or the nearest palette entry; 24 bits: the colour.
  void setPx(int32_t col, int32_t row, const Tbgr& c);
  void setPxi(int32_t col, int32_t row, int32_t colour);
  // 8 bits: the byte stored as it is; otherwise the grey (v, v, v).
  void setPx8(int32_t col, int32_t row, uint8_t v);
  void setPxRGB(int32_t col, int32_t row, uint8_t r, uint8_t g, uint8_t b);
  // Bilinear colour at fractional coordinates; neighbours outside give `def`.
  Tbgr getPxd(double col, double row, const Tbgr& def = Tbgr{255, 255, 255});
  // The pixel is white (false outside); setWhite makes it white or black.
  bool isWhite(int32_t col, int32_t row) const;
  void setWhite(int32_t col, int32_t row, bool white = true);

  // ---- drawing onto device contexts ----
  // The whole bitmap to (x, y) (bit-block copy).
  void draw(Tdc* target, int32_t x, int32_t y) const;
  // Halftone stretch to round(width x multiplier) x round(height x multiplier) at (x, y).
  void draw(Tdc* target, int32_t x, int32_t y, double multiplier) const;
  // Halftone stretch into a box; the second form leaves out one colour (0x00BBGGRR).
  void draw(Tdc* target, const TRect& box) const;
  void draw(Tdc* target, const TRect& box, int32_t transparentColour) const;
  // The source rectangle with its right column and bottom row included, to
  // (left, top) or to its own place.
  void drawBox(const TRect& source, Tdc* target, int32_t left, int32_t top) const;
  void drawBox(const TRect& source, Tdc* target) const;
  void fillwhite();
  void fillblack();
  void fillblack(const TRect& box);

  // ---- pixel walks ----
  // Visits every pixel of the box (clipped to the bitmap; the whole bitmap in
  // the second form) whose colour is not transColour. Nothing is written back.
  void DrawTransparent(const TRect& box, int32_t transColour, const TonPixel& onPixel);
  void DrawTransparent(int32_t transColour, const TonPixel& onPixel);
  // Visits the pixels of a region inside the bitmap, writing sBgr back unless
  // the visitor set sCol below 0.
  void ProcessRgn(const Trgn& rgn, const TonPixel& onPixel);
  // The same over the polygon of the points (parts: point counts; fewer than
  // two parts make one polygon of all points), alternate filling. False, with
  // the cause in err(), when the part counts do not match the points.
  bool ProcessRgn(const Tpoints& points, const TiList& parts, const TonPixel& onPixel);
  // Visits the pixels along a line, stepping the axis of the larger extent by
  // 1 between the rounded ends; sU is the fraction along that axis. Writes
  // sBgr back unless the visitor set sCol below 0.
  void processLine(double x1, double y1, double x2, double y2, const TonPixel& onPixel);

  // ---- blends ----
  // The pixel moved percent (0..100) of the way towards c.
  void blend(int32_t col, int32_t row, const Tbgr& c, double percent);
  // This bitmap placed at (x, y) on target: where monoMask (read at this
  // bitmap's own coordinates) is white, target pixels move percent of the way
  // towards this bitmap's pixels.
  void blend(Tbmp& target, int32_t x, int32_t y, double percent, const Tbmp& monoMask);
  // Alpha blend onto a device context at (x, y) with constant alpha
  // round((100 - percent) x 2.55): percent is the transparency. The second
  // form blends only clipBox (bitmap coordinates) to its place under (x, y).
  bool blend(Tdc* target, int32_t x, int32_t y, double percent);
  bool blend(Tdc* target, int32_t x, int32_t y, double percent, const TRect& clipBox);
  // Every pixel (where monoMask, when given, is white) made grey first when
  // makeGrey ((b + g + r) div 3), then moved percent towards white when percent > 0.
  void fade(double percent, const Tbmp* monoMask, bool makeGrey);
  // mask becomes a 1-bit bitmap of this size, white where the pixel differs
  // from transparentColour. False when it cannot be made.
  bool makeMask(int32_t transparentColour, Tbmp& mask);
  // Copies every pixel that is not transcolour into target at (left + col,
  // top + row): as it is at opacity 100 or more, else laid over the target
  // pixel at opacity percent.
  void DrawTransparent(Tbmp& target, int32_t transcolour, int32_t left, int32_t top,
                       int32_t opacity);

  // ---- files and clipboard ----
  // A BMP image: 14-byte file header, 40-byte info header, the palette (2 or
  // 256 entries of 4 bytes) and the rows. False without pixels.
  bool saveToMem(std::vector<uint8_t>& mem);
  bool savetofile(const std::string& name);
  // Puts the picture on the desktop clipboard; false (cause in err()) without
  // pixels or a clipboard for images.
  bool saveToClipboard();

  bool whitefirst = false; // 1 bit: palette entry 0 is white
  bool isGrey = false;     // 8 bits with the grey palette
  int32_t pxCnt = 0;       // pixel reads inside the bitmap so far
  int32_t sCol = 0;        // the pixel a walk is visiting: column
  int32_t sRow = 0;        //   row
  Tbgr sBgr;               //   its colour, which the visitor may change
  double sU = 0;           //   fraction along the line of processLine

private:
  bool adopt(std::unique_ptr<TdibSection> bm);
  bool loadBytes(const uint8_t* data, size_t size);
  uint8_t* px(int32_t col, int32_t row) const;
  void walkRects(const std::vector<TRect>& rects, const TonPixel& onPixel);
  void visit(int32_t col, int32_t row, const TonPixel& onPixel);

  std::unique_ptr<TdibSection> h;
  std::unique_ptr<Tdc> fdc;
  int32_t fwidth = 0, fheight = 0;
  int32_t rowL = 0;    // bytes per row, padded to 4
  int32_t fdepth = 24; // bits per pixel: 1, 8 or 24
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

// Small helpers of the web-tile routines.
namespace webtiles {
inline double greatest(double a, double b) {
  return a > b ? a : b;
}
// Address plus a byte offset.
inline const void* GetOffset(const void* p, intptr_t offset) {
  return static_cast<const uint8_t*>(p) + offset;
}
// Bit `bit` of v, the bit number taken mod 32.
inline bool bitset(uint32_t v, int32_t bit) {
  return (v >> (uint32_t(bit) & 31u)) & 1u;
}
inline bool sameColour(const Tbgr& a, const Tbgr& b) {
  return a == b;
}
// Colour value of red, green and blue bytes, red in the low byte.
inline int32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
  return r | g << 8 | b << 16;
}
// fadeByte of the colour routines, 0 for a result below 0.
uint8_t fadeByte(int32_t start, int32_t target, double percent);
// Number of display monitors.
int32_t MonitorCount();
} // namespace webtiles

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
