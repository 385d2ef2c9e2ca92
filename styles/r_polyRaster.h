#pragma once
// The polygon rasteriser of the style engine: polygons in world coordinates
// become a byte mask the size of a view's pixel box (even-odd rule; a
// pixel's column counts when an edge crosses its row at that column or to
// its right), with the visible outline pieces in screen pixels, and style
// lengths (mm on paper or metres on the ground) become pixels. The polygon
// fills read the mask through inPoly.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"
#include "styles/r_styleCodes.h" // fill types (f_deciduous...) and symbol trims (f_trim_*)

namespace korvane {

class Tview;
class TgobArray;
class TmicroStyle;
class TrawBitmap24;
class Tbm24;
class TFillData;
class Trgn;

// Hatch styles of both hatch fills.
constexpr int32_t hatch_left = 2, hatch_right = 3, hatch_diagcross = 4, hatch_vertical = 5,
                  hatch_horizontal = 6, hatch_cross = 7, hatch_squaredots = 10;

// The process-wide pattern generator: seed = seed * 134775813 + 1 (mod
// 2^32); the symbol and dot fills set the seed to 1 so that a polygon gets
// the same pattern every time it is drawn.
extern uint32_t fillRandSeed;
// An integer draw in 0..n-1 (0 for n <= 0).
int32_t fillRandom(int32_t n);
// A real draw in [0, 1).
double fillRandom();

class TpolyClip {
public:
  TpolyClip();
  ~TpolyClip();
  TpolyClip(const TpolyClip&) = delete;
  TpolyClip& operator=(const TpolyClip&) = delete;

  // Rasterises the rings (holes as further rings) into the view's mask,
  // limited to the world clip box; false, nothing marked and found false,
  // when the clip box does not meet the view.
  bool Polygon(Tview& view, const TpolyXyValues& xy, double minx, double miny, double maxx,
               double maxy);
  // The same with the view's world extent as the clip box.
  void Polygon(Tview& view, const TpolyXyValues& xy);
  // The even-odd union of every polygon object (type 6) of the drawing that
  // meets the view; other types are ignored.
  void makeMask(Tview& view, TgobArray& polys);
  // (x, y) in mask coordinates lies in the mask and is marked.
  bool inPoly(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && a[size_t(y) * size_t(width) + size_t(x)];
  }
  // Pixels for a length (metres when asmetres, else mm times magnification);
  // rounded; a positive length never gives 0.
  int32_t px(double d) const;
  // The same unrounded; a positive length gives at least 1.0.
  double pxd(double d) const;

  // ---- fills of the last Polygon into a 24-bit bitmap (r_polyRaster_fill.cpp).
  // Colours 0x00BBGGRR; lengths in pixels unless said otherwise. ----
  // Every inside pixel in colour; bounds is narrowed to the bitmap.
  void Fill(TrawBitmap24& bm, int32_t colour);
  // Inside pixels blended towards colour by percent; with edgewidth > 0 a
  // band along the outline (inside, or outside with edgeOut) blended towards
  // edgecolour at edgeOpacity percent, fading with distance when graded.
  void Fill(TrawBitmap24& bm, int32_t colour, int32_t percent, int32_t edgewidth,
            int32_t edgecolour, int32_t edgeOpacity, bool edgeGraded, bool edgeOut);
  void Fill(TrawBitmap24& bm, int32_t colour, int32_t percent) {
    Fill(bm, colour, percent, 0, 0, 0, false, false);
  }
  // Calls onPixel for every inside pixel with pendingx, pendingy set (screen).
  void Fill(const std::function<void(TpolyClip&)>& onPixel);
  // Tiles a pattern over the inside, its tile origin moved by whole tiles
  // to (leftx, topy) in mask coordinates; pixels of transParentColour are
  // left out.
  void FillWithPattern(TrawBitmap24& bm, TrawBitmap24& pattern, int32_t leftx, int32_t topy,
                       int32_t transParentColour);
  void FillWithPattern(TrawBitmap24& bm, TrawBitmap24& pattern, int32_t transParentColour) {
    FillWithPattern(bm, pattern, 0, 0, transParentColour);
  }
  // The inside pixels as a region in mask coordinates (one rectangle per
  // run of a row; the last column never counts); none for an empty mask.
  std::unique_ptr<Trgn> getAsRgn() const;
  // Single-pixel hatch anchored at the mask origin; a dashed line type whose
  // pattern period is 0 or a spacing of 0 draws nothing.
  void FillWithHatch(TrawBitmap24& bm, int32_t hatchstyle, int32_t linestyle, int32_t colour,
                     int32_t width, int32_t spacing, int32_t dash, int32_t dot, int32_t gap);
  void FillWithHatch(TrawBitmap24& bm, int32_t hatchstyle, int32_t colour, int32_t width,
                     int32_t spacing) {
    FillWithHatch(bm, hatchstyle, 20, colour, width, spacing, 0, 0, 0);
  }
  // Two alternating pen hatches (hatch 2 absent for line types other than
  // 20 to 24), opacities in percent. Style 8 is the horizontal hatch whose
  // odd lines start half the first hatch's dash repeat further left.
  void FillWithHatch(TrawBitmap24& bm, int32_t hatchstyle, int32_t linestyle1, int32_t colour1,
                     int32_t width1, int32_t spacing1, int32_t dash1, int32_t dot1, int32_t gap1,
                     int32_t opacity1, int32_t linestyle2, int32_t colour2, int32_t width2,
                     int32_t spacing2, int32_t dash2, int32_t dot2, int32_t gap2, int32_t opacity2);
  // Landscape symbols (option 20 to 27) on a jittered staggered grid.
  void FillWithSymbol(TrawBitmap24& bm, int32_t option, int32_t colour, int32_t height,
                      int32_t spacing, int32_t trim, TmicroStyle& engine);
  // Point symbols of a fill record (sizes in mm, or metres with asmetres).
  void FillWithSymbol(TrawBitmap24& bm, const TFillData& fd);
  // Random square or polygon dots of a fill record.
  void FillWithDots(TrawBitmap24& bm, const TFillData& fd);
  // A marker at every vertex of the outline pieces; a vertex whose
  // neighbour coincides with it, or whose neighbours lie in one direction,
  // gets none.
  void vertices(TrawBitmap24& bm);

  TmicroStyle* ms = nullptr; // engine of the shared instance; not owned
  Tview* fview = nullptr;    // view of the last call; not owned
  bool asmetres = false;     // lengths are metres on the ground
  std::vector<uint8_t> a;    // width x height bytes, rows from the top; non-zero inside
  bool found = false;        // an edge pixel of the last polygon fell inside the view
  TRect scope;               // clip box in mask coordinates
  int32_t width = 0, height = 0;
  TRect bounds;                       // screen box of the inside pixels (right, bottom inclusive)
  TpolyPoints lines;                  // visible outline pieces, screen pixels
  int32_t pendingx = 0, pendingy = 0; // pixel handed to the callback fill
  std::unique_ptr<Tbm24> bm8;         // grey work bitmap of the pen fills
  std::unique_ptr<Tbm24> dotBm;       // work bitmap of polygon dots

private:
  bool rasterise(Tview& view, const TpolyXyValues& xy, double minx, double miny, double maxx,
                 double maxy);
  void maskOf(Tview& view, TgobArray& polys);
  void sizeMask(const Tview& view);
  void edge(double x1, double y1, double x2, double y2, bool lastOfRing);
  void addSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void endPiece();
  bool clampBounds(const TrawBitmap24& bm);
  void paintStamp(TrawBitmap24& bm, Tbm24& stamp, int32_t x1, int32_t y1, int32_t colour,
                  int32_t trim, bool screen);
  Tpoints fpiece;          // outline piece being built
  TpolyPoints fspare;      // storage of earlier pieces, reused by later ones
  bool ffirstBound = true; // the next edge pixel starts `bounds`
  TRect fbox;              // view box, screen coordinates
  // Mask rows and columns (inclusive) that may hold marks; outside them the
  // mask is all 0, so Polygon clears only this box. Empty when top > bottom.
  TRect fdirty{0, 0, -1, -1};
};

// The process-wide legend scale: when positive, pxd of metres uses the
// metres per pixel a view would have at that scale.
extern double scaleForLegend;

} // namespace korvane
