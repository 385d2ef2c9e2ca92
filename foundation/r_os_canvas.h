#pragma once
// The environment object's canvas topic: boxes and hit tests, check marks,
// crosses, hatches and null fills, bracketed and multi-line text, point
// lists, fold arrows, the mini scale bar, text heights and pens.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class Tcanvas;
class Tbitmap;
class Tdc;
struct TRect;
struct TPoint;
struct Tpen;

class TosCanvas {
public:
  // Boxes: right and bottom lie outside. Pixel sizes are screen pixels.
  bool PtInRect(const TRect& rect, int32_t x, int32_t y) const;
  // Which part of the edge band of t (margin pixels each side) holds (x, y):
  // a sum of `boxhit_*` flags; boxhit_none outside the grown box.
  int32_t boxHit(const TRect& t, int32_t x, int32_t y, int32_t margin = 3) const;
  bool bitset(uint32_t v, int32_t bit) const { return bit >= 0 && bit < 32 && ((v >> bit) & 1u); }
  uint32_t setBit(uint32_t v, int32_t bit, bool setOn) const;
  // The address Offset bytes after buf.
  const void* GetOffset(const void* buf, intptr_t Offset) const {
    return static_cast<const uint8_t*>(buf) + Offset;
  }
  // A check mark in the current pen at (x, y); and at the right end of box
  // (returns the box it covers).
  void tick(Tcanvas& canvas, int32_t x, int32_t y);
  TRect tick(Tcanvas& canvas, const TRect& box);
  // An anchor sign in the current pen (fixed pixels).
  void anchor(Tcanvas& canvas, int32_t x, int32_t y) const;
  // A close cross at the right end of box; returns the box it covers.
  TRect drawCloseCross(Tcanvas& canvas, const TRect& box, int32_t semiwidth = 4);
  // Hatch lines (`f_*` code) over box in the current pen, on multiples of
  // the step so that neighbouring boxes line up; codes other than 2..7 draw
  // nothing. Diagonal lines run past the box's sides.
  void drawHatch(Tcanvas& canvas, const TRect& box, int32_t hatch, int32_t gap) const;
  // Cross-hatch of colour on backColour over box ("holds nothing"); the
  // brush is left solid in colour.
  void NullFill(Tcanvas& canvas, const TRect& box, int32_t colour, int32_t backColour) const;
  void NullFill(Tcanvas& canvas, const TRect& box) const;
  void PaleFill(Tcanvas& canvas, const TRect& box) const;
  // A white page with a shadow on a null background.
  void drawPage(Tcanvas& canvas, const TRect& viewbox, const TRect& page) const;
  // Lines of s split at CR or '|', each font height lower.
  void textOutMultiline(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const;
  // value, then "  [" + bracketvalue + "]" with the bracketed text in blue.
  int32_t TextWidthBracket(Tcanvas& canvas, const std::string& value,
                           const std::string& bracketvalue) const;
  void TextOutBracket(Tcanvas& canvas, int32_t x, int32_t y, const std::string& value,
                      const std::string& bracketvalue) const;
  // The parts of a point list: several counts draw one multi-part call,
  // otherwise every point is one polyline or polygon.
  void polyline(Tcanvas& canvas, const std::vector<TPoint>& a,
                const std::vector<int32_t>& polys) const;
  void polygon(Tcanvas& canvas, const std::vector<TPoint>& a,
               const std::vector<int32_t>& polys) const;
  // The same on a bare device context with its own pen, brush and fill mode.
  void polyline(Tdc& dc, const std::vector<TPoint>& a, const std::vector<int32_t>& polys) const;
  void polygon(Tdc& dc, const std::vector<TPoint>& a, const std::vector<int32_t>& polys) const;
  // A polygon filled with the brush colour at `opacity` percent (100 or more:
  // the opaque polygon) inside cliprect (the screen for the first form), then
  // outlined with the pen, each part open at its last point.
  void polygon(Tcanvas& canvas, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               int32_t opacity) const;
  void polygon(Tcanvas& canvas, const TRect& cliprect, const std::vector<TPoint>& a,
               const std::vector<int32_t>& polys, int32_t opacity) const;
  // Fold arrows (U+25C4/U+25BA right, U+25B2/U+25BC down, open/closed) in
  // Arial centred at right - gp(8), vertically on the box's middle; returns
  // the box from right - gp(16). The font name and alignment are restored.
  TRect drawRightArrow(Tcanvas& canvas, const TRect& box, bool open);
  TRect drawDownArrow(Tcanvas& canvas, const TRect& box, bool open);
  // A small scale bar for 1:scale from (x, y), at most about maxwidth pixels
  // long, with "0" and the neat distance above its ends; returns its length
  // in pixels (0 when no neat distance fits). The text alignment is left
  // horizontally centred.
  int32_t DrawMiniScaleBar(Tcanvas& canvas, int32_t x, int32_t y, int32_t maxwidth, double scale,
                           bool isLL = false);
  // The scale bar's end label: degrees ("0.005°"), "2km" from 2000 m, else metres.
  std::string miniScaleText(double grid, bool isLL) const;
  // Sizes the canvas font so that its ascent less internal leading is about
  // h pixels (with a factor for Arial, Times New Roman and the symbol fonts).
  void setTextHeight(Tcanvas& canvas, int32_t h) const;
  // Writes s at (x, y) with the context's font, colour, alignment and
  // background mode as they are.
  void textOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const;
  // One character (a code point) in fontname, transparent background; the
  // font name is restored, the background mode stays transparent.
  void CharOut(Tcanvas& canvas, int32_t x, int32_t y, uint32_t code) const;
  void CharOut(Tcanvas& canvas, const std::string& fontname, int32_t x, int32_t y,
               uint32_t code) const;
  // Hands a view's drawing bitmap to onPartialDraw at most once every 500 ms
  // (since drawCnt, on r_log::tickCount's clock) during a long redraw;
  // nothing without the event or a bitmap.
  void partialDraw(Tbitmap* bm);
  std::function<void(Tbitmap* bm)> onPartialDraw;
  // Pens for the canvas's Pen.Handle, brushes solid in colour: cosmetic
  // pens are one pixel wide; the others are geometric with flat caps and a
  // repeating dash-and-gap pattern in pixels, or solid.
  Tpen dottedpen(int32_t colour) const;
  Tpen dottedpen(int32_t colour, int32_t width, int32_t gap) const;
  Tpen dottedpensparse(int32_t colour, int32_t gap) const;
  Tpen dashpen(int32_t colour, int32_t width, int32_t dash, int32_t gap) const;
  Tpen dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap) const;
  Tpen solidpen(int32_t colour) const;
  Tpen solidpen(int32_t colour, int32_t width) const; // round caps and joins
  Tpen solidpenSquare(int32_t colour, int32_t width) const;
  // Outlines box with the dotted pen and a clear brush; the pen is restored
  // and the brush style left solid.
  void dotBox(Tcanvas& canvas, int32_t colour, const TRect& box) const;
  // An ellipse in the canvas pen and brush, drawn at double size on the
  // scratch bitmap `ebm` and shrunk back with averaging.
  void Ellipse(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // True when the user's locale names the United Kingdom as its country, or
  // is C or POSIX (no preference: the program's home market).
  bool isUK() const;
  // ---- end canvas ----

protected:
  TosCanvas() = default;
  ~TosCanvas() = default;
  TosCanvas(const TosCanvas&) = delete;
  TosCanvas& operator=(const TosCanvas&) = delete;
};

// The canvas topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosCanvas& osCanvas();

} // namespace korvane
