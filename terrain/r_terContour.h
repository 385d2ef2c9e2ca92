#pragma once
// A square of a contour lattice cut at one level, as gdal_contour cuts a
// grid's cell: the one rule of every contour the terrain traces (the terrain
// sets' vector and drawn contours, the grids' contours).
#include <cmath>
#include <utility>

namespace korvane {

// A height this close to a contour level is traced as this far above it.
inline constexpr double kTerLevelNudge = 1e-6;

// Height v as it is traced at `level`.
inline double terLevelHeight(double v, double level) {
  return std::fabs(v - level) < kTerLevelNudge ? level + kTerLevelNudge : v;
}

// The segments of `level` through the square of corners 0..3 (south-west,
// north-west, north-east, south-east) at (x[i], y[i]) of finite heights
// z[i], to out(ax, ay, bx, by). The level crosses the sides whose ends lie
// on either side of it; a corner on the level (within the nudge) is taken a
// nudge above it, as gdal_contour takes it, so that lines pass beside it and
// two lines meeting there stay two. A square crossed on all four sides (a
// saddle) joins its crossings around its south-west and north-east corners
// whatever the heights, as gdal_contour does. A crossing is worked out from
// the lower end of its side, so the squares sharing a side give the same
// point.
template <class Out>
void terSquareLevel(const double* x, const double* y, const double* z, double level, Out&& out) {
  double f[4];
  bool up[4];
  for (int i = 0; i < 4; ++i) {
    f[i] = terLevelHeight(z[i], level);
    up[i] = f[i] >= level;
  }
  int sides[4], n = 0;
  // Side s runs from corner s to corner s + 1 (west, north, east, south).
  for (int s = 0; s < 4; ++s)
    if (up[s] != up[(s + 1) % 4]) sides[n++] = s;
  if (n == 0) return;
  auto cross = [&](int s, double& px, double& py) {
    int p = s, q = (s + 1) % 4;
    if (f[q] < f[p]) std::swap(p, q);
    const double u = (level - f[p]) / (f[q] - f[p]);
    px = x[p] + u * (x[q] - x[p]), py = y[p] + u * (y[q] - y[p]);
  };
  auto segment = [&](int s1, int s2) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cross(s1, x1, y1);
    cross(s2, x2, y2);
    if (x1 != x2 || y1 != y2) out(x1, y1, x2, y2);
  };
  if (n == 2) {
    segment(sides[0], sides[1]);
  } else if (n == 4) {
    // Corner i lies between sides i - 1 and i: the south-west corner is cut
    // off by sides 3 and 0, the north-east one by sides 1 and 2.
    segment(3, 0);
    segment(1, 2);
  }
}

} // namespace korvane
