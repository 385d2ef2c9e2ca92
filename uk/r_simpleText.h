#pragma once
// One line of map text: turned to any angle, anchored at a point by one of
// nine anchors, sized in ground metres (scaling with the map) or in screen
// pixels, optionally bold, italic, haloed, outlined or semi-transparent, and
// left out when too small to read. The rotated font is kept between calls and
// rebuilt only after a setting changed. A text given as ground points with
// the justification kAlongLine is laid along them by TstretchText.
// One instance serves one drawing thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbm24;
class Tcanvas;
class Tfont;
class TstretchText;
class Tview;
struct Tpen;

class TsimpleText : public TzqObject {
public:
  static constexpr int32_t kAlongLine = 32; // hjustify: text laid along a line

  TsimpleText();
  ~TsimpleText() override;

  // Smallest height 4 px, opaque, 1 m per pixel, size factor 1, height 5 m,
  // orientation 0, Arial, a white halo colour, anchor 4 (centre, middle).
  void clear();

  // ---- properties (each setter marks the font for rebuilding) ----
  const std::string& fontname() const { return ffontname; }
  void setFontname(const std::string& value); // nothing when unchanged
  bool bold() const { return fbold; }
  void setBold(bool value);
  bool italic() const { return fitalic; }
  void setItalic(bool value);
  double orientation() const { return fOrient; } // degrees counter-clockwise on the screen
  void setOrientation(double value);
  double height() const { return fHeight; } // ground metres; clears pixelHeight
  void setHeight(double value);
  double mp() const { return fmp; } // ground metres per screen pixel
  void setMp(double value);
  double ppmm() const { return fppmm; } // screen pixels per millimetre
  void setPpmm(double value);
  int32_t pixelHeight() const { return fpixelHeight; } // fixed pixels; clears height
  void setPixelHeight(int32_t value);
  // Anchors 0..8: left, centre or right (by threes) with the baseline,
  // middle or top (within each three). Nothing when equal to the last one set.
  void setAnchorPosition(int32_t value);
  // The text height in pixels worked out at the last font build.
  double pixelsHigh() const { return pixels; }
  // Width in pixels of the halo pen for a text of `pixels` height: a sixth,
  // rounded and made even.
  static int32_t haloWidth(double pixels);

  // ---- drawing ----
  // At the pixel point (xi, yi) of the canvas, opaque.
  void Draw(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text);
  // At a pixel point of the view, after taking its metres per pixel and
  // pixels per millimetre; blended into the view's 24-bit bitmap when
  // opacity is below 100 (opaque when the view has no such bitmap).
  void Draw(Tview& view, int32_t xi, int32_t yi, const std::string& text);
  // At screen points: one point as above; more points turn the text to the
  // first segment (hjustify kAlongLine draws nothing here).
  void Draw(Tview& view, const Tpoints& pts, const std::string& text);
  // At ground points: two or more with hjustify kAlongLine are laid along
  // the line; otherwise they are turned into screen points.
  void Draw(Tview& view, const Txyvalues& ground, const std::string& text);
  // The pixel rectangle the text would cover at (xi, yi); empty when it would
  // not be drawn.
  TRect Bounds(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text);

  // ---- fields read and written directly ----
  double fiddleFactor = 1;          // multiplies the ground height
  int32_t extraSpace = 0;           // extra space between characters, percent of the font height
  TColorRef colour = 0;             // text colour
  int32_t hjustify = 6;             // 0 left, 6 centre, 2 right; kAlongLine along a line
  int32_t vjustify = 6;             // 0 top, 6 middle, else the baseline
  int32_t opacity = 100;            // percent
  TColorRef highlightColour = 0;    // halo colour
  bool reverseRotation = false;     // orientation measured clockwise on the screen
  bool highLit = false;             // draw a halo behind the text
  const Tpen* outlinePen = nullptr; // when set, the outline is drawn with it (caller's pen)
  int32_t minPixelHt = 4;           // smallest height in pixels that is drawn

private:
  // Builds the font when a setting changed and readies the canvas; false
  // when nothing is to be drawn (too small, larger than `maxPixels`, no
  // font). Moves (x, y) for the vertical alignment.
  bool prepare(Tcanvas& canvas, int32_t& x, int32_t& y, double maxPixels);
  void finish(Tcanvas& canvas);
  // The pixel box of the text's outline at (x, y) on a prepared canvas.
  TRect outlineBox(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text);
  void drawOpaque(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text,
                  double maxPixels);

  std::unique_ptr<TstretchText> stretch; // the curve-text engine, made on first use
  std::unique_ptr<Tfont> fontH;          // the current rotated font; none before the first draw
  std::unique_ptr<Tfont> saveH;          // the canvas's font before the last draw
  std::unique_ptr<Tbm24> bm24;           // background copy for semi-transparent text
  int32_t savedExtra = 0;                // the canvas's character spacing before the draw
  uint32_t savedAlign = 0;               // and its text alignment
  int32_t savedBkMode = 0;               // and its background mode
  bool changed = true;
  std::string ffontname = "Arial";
  bool fbold = false, fitalic = false;
  double mmtoPt = 0; // points per millimetre of character height
  double fOrient = 0;
  double fHeight = 5;
  double fmp = 1;
  double fppmm = 96 / 25.4; // the screen's from the constructor, where there is one
  double sing = 0, cosg = 1;
  double pixels = 0;
  int32_t lastanchor = -1;
  int32_t fpixelHeight = 0;
};

} // namespace korvane
