#pragma once
// Texts of the older style engine drawn in screen pixels from a text record:
// at a point with justification and rotation, turned along the first
// segment of a line, as one line or a block of lines 1.4 heights apart; in
// a colour and an opacity, with an outline and soft or hard halos. The work
// image under translucent or haloed text covers only what the canvas's
// clip box shows. Text of 3 pixels or less is a short line. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {
class Tblend;
class Tcanvas;
class TdibSection;
class Tview;
} // namespace korvane

namespace korvane::r_style {

class TFontData;

class TtextDraw {
public:
  TtextDraw();
  ~TtextDraw();
  TtextDraw(const TtextDraw&) = delete;
  TtextDraw& operator=(const TtextDraw&) = delete;

  TRect fextent{}; // what the last call drew or measured
  const TRect& extent() const { return fextent; }
  TRect t{};                 // the working area of the last special line
  int32_t pass = 0;          // Draw_old: the pass under way, or the last one
  int32_t strWidth = 0;      // Draw_old: the widest line of the last text, pixels
  bool isTextObject = false; // else every draw is opaque
  std::string font = "Arial";
  bool bold = false, italic = false, outline = false, underline = false, selected = false;
  int32_t colour = 0, opacity = 100, outlinecolour = 0;
  double outlinewidth = 3;       // per cent of the text height
  int32_t outlinePixelwidth = 0; // pixels; wins when 1 or more
  int32_t effect = 0;            // 0 none, 1..3 soft halos, 4..6 hard halos
  int32_t percentsize = 100;
  int32_t multiLineJustify = 0;                   // 0 follows hjustify; 1 and 2 set by captions
  double height = 3;                              // the record's height times its per cent size
  const std::vector<std::string>* list = nullptr; // the lines of a block; not owned
  int32_t haloStrokes = 0;                        // strokes of the last soft halo
  std::vector<TRect> placed; // ink boxes of the characters of the last curved text

  void clear();
  void load(const TFontData* fd);
  // The text at the first point of a (two or more: turned along the first
  // segment; with hjustify 1000 letter by letter along the curve through
  // them, a single character at the first point); hjustify 0 centre, 1
  // left, 2 right; vjustify 0 centre, 100..499
  // standing on the point, 500..899 hanging below it. False, after a short
  // line, when the text is under 4 pixels high. pbox limits translucent and
  // haloed text; justExtent only measures.
  bool Draw(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight, int32_t hjustify,
            int32_t vjustify, double rotation, const std::string& value, const Tview* view,
            const TRect* pbox, double maxgap, bool justExtent);
  // Centred both ways on (x, y), drawn.
  bool Draw(Tcanvas& canvas, int32_t x, int32_t y, double TextHeight, const std::string& value,
            const TRect* pbox);
  // The earlier form of Draw, with the same arguments and result; nothing in
  // the program calls it. TextHeight is the height itself (no percentsize).
  // Pass 1 measures translucent text with a box, haloed text and justExtent,
  // and draws any other text; pass 2 saves the background of the text's area
  // (within pbox, nothing when that is empty), draws the halo and the text
  // and blends the background back at 100 - opacity per cent; pass 3 strokes
  // the outline of translucent outlined text. Soft halos blend back at
  // round(40 - (15n - 45) / 7) per cent after each of their n strokes and at
  // 20, 50 or 35 per cent last. The extent is the box of the text block's
  // four corners turned with it; each pass outlines it in red (1 pixel), pass
  // 2 also the blended area in yellow. Curved text is drawn character by
  // character through Draw. justExtent only measures and draws nothing.
  bool Draw_old(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight, int32_t hjustify,
                int32_t vjustify, double rotation, const std::string& value, const Tview* view,
                const TRect* pbox, double maxgap, bool justExtent);

private:
  std::unique_ptr<Tblend> fblend;
  std::unique_ptr<TdibSection> temp; // the background under a special line
  int32_t fh = 0;                    // pixel height of the call under way
  int32_t fblockOffset = 0;
  bool fjustExtent = false;
  const TRect* fpbox = nullptr;

  void curved(Tcanvas& canvas, const std::vector<TPoint>& a, int32_t vjustify,
              const std::vector<std::string>& chars, double maxgap);
  void showLine(Tcanvas& canvas, int32_t x, int32_t y, double drop, double rotation,
                int32_t hjustify, const std::string& s);
  void strokeOutline(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s, int32_t width,
                     int32_t colour);
  void oldCurved(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight, int32_t vjustify,
                 const std::string& value, const Tview* view, const TRect* pbox, bool justExtent);
  void shortLine(Tcanvas& canvas, const TPoint& p, double rotation, int32_t hjustify,
                 const std::string& s);
  // The start of a straight text, shared by Draw and Draw_old: the rotation
  // from the first two points, the canvas font of the record; false, with a
  // short line drawn in place of the text, when it is under 4 pixels high.
  bool beginStraight(Tcanvas& canvas, const std::vector<TPoint>& a, double& rotation,
                     int32_t hjustify, const std::string& value);
};

} // namespace korvane::r_style
