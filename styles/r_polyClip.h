#pragma once
// The polygon rasteriser of the style engine: polygons in world coordinates
// become a byte mask the size of a view's pixel box (even-odd rule; a
// pixel's column counts when an edge crosses its row at that column or to
// its right), with the visible outline pieces in screen pixels, and style
// lengths (mm on paper or metres on the ground) become pixels. The polygon
// fills read the mask through inPoly.
#include <cstdint>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tview;
class TgobArray;
class TmicroStyle;

class TpolyClip {
public:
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

  TmicroStyle* ms = nullptr; // engine of the shared instance; not owned
  Tview* fview = nullptr;    // view of the last call; not owned
  bool asmetres = false;     // lengths are metres on the ground
  std::vector<uint8_t> a;    // width x height bytes, rows from the top; non-zero inside
  bool found = false;        // an edge pixel of the last polygon fell inside the view
  TRect scope;               // clip box in mask coordinates
  int32_t width = 0, height = 0;
  TRect bounds;      // screen box of the inside pixels (right, bottom inclusive)
  TpolyPoints lines; // visible outline pieces, screen pixels

private:
  void sizeMask(const Tview& view);
  void edge(double x1, double y1, double x2, double y2, bool lastOfRing);
  bool pixel(int32_t x, int32_t y, bool lastRow);
  void addSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void endPiece();
  Tpoints fpiece;          // outline piece being built
  bool ffirstBound = true; // the next edge pixel starts `bounds`
  TRect fbox;              // view box, screen coordinates
};

// The process-wide legend scale: when positive, pxd of metres uses the
// metres per pixel a view would have at that scale.
extern double scaleForLegend;

} // namespace korvane
