#pragma once
// Translucent highlights on 24-bit bitmaps: halos around points, along lines
// and around polygons, and short texts on a faded box. Each shape is drawn in
// white on a black 1-bit mask the size of the target, then every target
// pixel under a white mask pixel fades towards the colour by the opacity.
// Boxes are inclusive of their right and bottom edges and clipped to the
// bitmap. Main thread only; one drawing at a time (the mask is shared).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class TdibSection;
class Tview;

class TbufLine {
public:
  TbufLine();
  ~TbufLine();
  TbufLine(const TbufLine&) = delete;
  TbufLine& operator=(const TbufLine&) = delete;

  void fadeRect(TdibSection& bm24, TRect box, TColorRef colour, int32_t opacity);
  void fademask(TdibSection& bm24, const TdibSection& mono, TRect box, TColorRef colour,
                int32_t opacity);
  void fademask(TdibSection& bm24, const TdibSection& mono, TColorRef colour, int32_t opacity);
  // A faded band of the pen width along the points.
  void polyline(TdibSection& bm24, const std::vector<TPoint>& a, int32_t width, TColorRef colour,
                int32_t opacity);
  // A disc of radius width around a point, less a disc of innerwidth.
  void halo(TdibSection& bm24, int32_t x, int32_t y, int32_t width, int32_t innerwidth,
            TColorRef colour, int32_t opacity);
  // Two stripes along a line: a band of width less one of innerwidth.
  void halo(TdibSection& bm24, const std::vector<TPoint>& a, int32_t width, int32_t innerwidth,
            TColorRef colour, int32_t opacity);
  // A ring outside a polygon of several parts; withFill hatches the inside.
  void halo(TdibSection& bm24, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
            int32_t width, int32_t innerwidth, TColorRef colour, int32_t opacity, bool withFill);
  // The halo of one object (world parts) in the view's bitmap: points and
  // texts a ring, lines a double band, polygons a ring with the hatch.
  void highlightObject(Tview& view, const TpolyXyValues& xy, int32_t obType, int32_t width,
                       int32_t innerwidth, TColorRef colour, int32_t opacity, bool withFill);
  // The halos of many objects through one mask over the whole view bitmap.
  void highlightObjects(Tview& view, const std::vector<TpolyXyValues>& xy,
                        const std::vector<int32_t>& obType, int32_t width, int32_t innerwidth,
                        TColorRef colour, int32_t opacity);
  // Text on a faded box anchored at (xi, yi) by hjustify and vjustify; the
  // box faded (inclusive), empty when the text has no extent.
  TRect textout(Tbitmap& bm, int32_t xi, int32_t yi, const std::string& s, TColorRef colour,
                int32_t opacity);
  TRect textout(Tbitmap& bm, int32_t xi, int32_t yi, const std::string& s) {
    return textout(bm, xi, yi, s, 0xFFFFFF, 40);
  }
  // The box of a text of cx x cy pixels at (xi, yi) under the justifications.
  TRect textBox(int32_t xi, int32_t yi, int32_t cx, int32_t cy) const;

  int32_t hjustify = 6; // 0 left, 2 right, 6 centre
  int32_t vjustify = 6; // 0 top, 6 centre, 8 bottom, 24 baseline (as bottom)

private:
  Tbitmap& maskFor(const TdibSection& bm24);
  std::unique_ptr<Tbitmap> mono;
};

} // namespace korvane
