#pragma once
// The text manager: measures and draws the captions of text objects. A
// caption is anchored at a point by its horizontal and vertical justification
// and turned by any angle, stretched between two points with its letters
// spread evenly, or curved along a smooth line through three or more points;
// "|" in a caption breaks it into lines. It also computes a text object's
// bounds from its measured caption and keeps a text object's points
// consistent when its horizontal justification changes. One belongs to each
// style engine.
//
// Justification codes (object fHjustify/fVjustify, TFontData hjustify/
// vjustify, style codes 7211/7212): horizontal 0 left, 2 right, 6 centre,
// 32 stretched from the first point to the last; vertical 0 top, 6 middle,
// 8 bottom, 24 baseline (laid out as bottom).
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tcanvas;
class Tgob;
class Tsinuous;
class Ttrans;
class Tview;
class TFontData;

// Horizontal justification of text stretched between its first and last point.
constexpr int32_t hjustify_stretched = 32;

// The lines of a caption: every "|" breaks a line (an empty caption is one
// empty line).
TStrings captionLines(const std::string& s);

class TtextMan {
public:
  // Makes the transform stack, the font record, the 100 x 100 measuring
  // bitmap and the view drawing on it; projectVersion 5.
  TtextMan();
  ~TtextMan();
  TtextMan(const TtextMan&) = delete;
  TtextMan& operator=(const TtextMan&) = delete;

  // Clears fontData, takes the object's justification, then every pair of
  // externalStyle (none: the object's own microstyle) whose code modulo
  // 100000 lies in 7000..7999, so a style's justification overrides the object's.
  void LoadGobStyle(const Tgob& gob, const Tpoints* externalStyle);

  // Draws `caption` anchored at canvas pixel (x, y) with fontData's
  // justification. height: cap height in pixels (4 or less: nothing);
  // outlinewidth: pixels, 0 or less draws filled letters; rotation: degrees
  // counter-clockwise; spacePercent: extra character spacing, percent of the
  // font height; colour 0x00BBGGRR. Sets textExtenti to the box drawn (left
  // unchanged when nothing is drawn). Multi-line text is never outlined and
  // draws nothing when stretched.
  void DrawText(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                double spacePercent, double outlinewidth, double rotation, bool bold, bool italic,
                bool withHalo, const std::string& fontName, const std::string& caption);
  // The same layout without drawing: only textExtenti is set.
  void MeasureText(Tcanvas& canvas, int32_t x, int32_t y, double height, double spacePercent,
                   double rotation, bool bold, bool italic, const std::string& fontName,
                   const std::string& caption);
  // Widens a text object's bounds by its caption measured in the view
  // (stretched text: its point box grown by textheight on every side).
  void MeasureText(Tview& view, Tgob& gob, double spacePercent, bool bold, bool italic,
                   const std::string& fontName);
  // Draws a stretched text (two points) letter by letter from its first to its
  // last point, or a curved one (three or more points); sets its textrotation
  // to 0. Coinciding points draw every letter at the first point.
  void DrawStretchText(Tview& view, Tgob& gob, int32_t colour, const std::string& fontName);
  // Draws the caption along the smooth curve through the first part's points;
  // the canvas font must be set up (DrawStretchText does it).
  void DrawCurvedText(Tview& view, Tgob& gob);
  // Recomputes the object's bounds from its points and its caption measured
  // 100 pixels high; a one-point text gets a second point 3 x textheight along
  // textrotation, a two-point text takes textrotation from its points. Load
  // the style first (LoadGobStyle).
  void UpdateTextBounds(Tgob& gob);
  // Adjusts the object's points after its horizontal justification changed
  // from oldJ to its current one (to or from stretched text); an unchanged
  // justification other than stretched cuts the part to its first point.
  void checkTextJustify(int32_t oldJ, Tgob& gob);

  std::unique_ptr<Ttrans> trans;       // canvas transforms turning text about its anchor
  std::unique_ptr<Tbitmap> refbm;      // 100 x 100 measuring bitmap
  std::unique_ptr<Tview> vw;           // measuring view on refbm's canvas
  std::unique_ptr<Tsinuous> sinuous;   // curve of curved text; made on first use
  TStrings captions;                   // lines of the multi-line caption being handled
  int32_t projectVersion = 5;          // format version of the project drawn
  TRect textExtenti;                   // box of the last text drawn or measured, canvas pixels
  std::unique_ptr<TFontData> fontData; // text properties of the object being handled

private:
  // The layouts answer false when they drew and measured nothing.
  bool layoutText(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                  double spacePercent, double outlinewidth, double rotation, bool bold, bool italic,
                  bool withHalo, const std::string& fontName, const std::string& caption,
                  bool measuring);
  bool layoutLines(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                   double spacePercent, double rotation, bool bold, bool italic, bool withHalo,
                   const std::string& fontName, const std::string& caption, bool measuring);
  bool measureCaption(Tcanvas& canvas, int32_t x, int32_t y, double height, double spacePercent,
                      double rotation, bool bold, bool italic, const std::string& fontName,
                      const std::string& caption);
  // Widens the object's bounds by textExtenti turned back into the view's world.
  void widenByExtent(const Tview& view, Tgob& gob) const;
  void setupCanvas(Tcanvas& canvas, double height, int32_t colour, double spacePercent, bool bold,
                   bool italic, const std::string& fontName);
  // One letter at world (x, y), `h` pixels high, turned by `a` radians.
  void drawChar(Tview& view, const std::string& letter, double x, double y, int32_t h, double a);
  // Two points along `degrees` from the first point, 3 x textheight apart.
  static void secondPoint(Tgob& gob);
};

} // namespace korvane
