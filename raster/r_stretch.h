#pragma once
// Triangle warping, the program's one warp: a triangle of one bitmap mapped
// affinely onto a triangle of another. tri and triD work in whole pixels:
// the target triangle's topmost and leftmost vertices move out by one pixel
// so that neighbouring triangles overlap instead of leaving seams, and
// triangles more than 500 pixels across are cut into steps^2 smaller ones of
// about 300 pixels. warp keeps sub-pixel corners as they are (the raster
// reprojections, whose cells already meet). Below 100 percent the triangle
// is blended.
#include <cstdint>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;

class Tstretch {
public:
  // Rounds every coordinate to the nearest pixel and calls tri.
  void triD(const TdibSection& source, TdibSection& target, double sx1, double sy1, double sx2,
            double sy2, double sx3, double sy3, double tx1, double ty1, double tx2, double ty2,
            double tx3, double ty3);
  // Maps the source triangle onto the target triangle (both bitmaps of one
  // depth); nothing for a degenerate triangle or one outside `box`.
  void tri(const TdibSection& source, TdibSection& target, int32_t sx1, int32_t sy1, int32_t sx2,
           int32_t sy2, int32_t sx3, int32_t sy3, int32_t tx1, int32_t ty1, int32_t tx2,
           int32_t ty2, int32_t tx3, int32_t ty3);

  // Maps the source triangle s (fractional pixels, x right, y down) onto the
  // target triangle t: each target pixel whose centre lies in t (edges
  // included) takes the source pixel under the affine image of that centre,
  // clamped to the source; no vertex moves and nothing is cut. Both bitmaps
  // of one depth (1, 8, 24 or 32 bits); nothing for a degenerate triangle.
  void warp(const TdibSection& source, TdibSection& target, const double (&t)[3][2],
            const double (&s)[3][2]);

  int32_t xi = 0, yi = 0, wi = 0, hi = 0; // target box of the last triangle
  int32_t percent = 100;                  // opacity 0..100
  int32_t steps = 0;                      // 1: never subdivide; else the last subdivision count
  bool widen = false;  // each triangle also covers a 3-pixel-wide stroke along its edges
  bool hasBox = false; // clip to `box`
  TRect box;           // triangles wholly outside are skipped
  int64_t drawn = 0;   // triangles drawn (after subdivision)
};

} // namespace korvane
