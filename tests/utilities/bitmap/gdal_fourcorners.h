#pragma once
// A GDAL transformer that computes the four-corner mapping of TfourCorners
// between an output grid (left minx, top, mp metres a pixel) and the source
// image's pixels, for judging the rectification with GDAL's own warper.
#include <cmath>

#include <gdal_alg.h>

#include "geometry/r_Geom_map.h"

namespace kvbits {

struct FourCornersArg {
  korvane::TfourCorners* fc;
  double minx, top, mp;
};

inline int fourCornersTransform(void* arg, int dstToSrc, int n, double* x, double* y, double*,
                                int* ok) {
  const FourCornersArg& a = *static_cast<FourCornersArg*>(arg);
  for (int i = 0; i < n; ++i) {
    double ox = 0, oy = 0;
    bool good;
    if (dstToSrc) {
      good = a.fc->BtoA(ox, oy, a.minx + x[i] * a.mp, a.top - y[i] * a.mp);
    } else {
      double wx = 0, wy = 0;
      good = a.fc->AtoB(x[i], y[i], wx, wy);
      ox = (wx - a.minx) / a.mp, oy = (a.top - wy) / a.mp;
    }
    x[i] = ox, y[i] = oy;
    ok[i] = good && std::isfinite(ox) && std::isfinite(oy);
  }
  return TRUE;
}

} // namespace kvbits
