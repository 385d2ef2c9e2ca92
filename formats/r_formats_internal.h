#pragma once
// Helpers shared by the file formats' readers and writers.
#include <algorithm>

namespace korvane {

// Grows the extent (minx, miny)-(maxx, maxy) to take in the box (x1, y1)-(x2,
// y2). While `any` is false the extent is not yet set: the box becomes it and
// `any` turns true.
inline void growExtent(bool& any, double& minx, double& miny, double& maxx, double& maxy, double x1,
                       double y1, double x2, double y2) {
  if (!any) {
    minx = x1, miny = y1, maxx = x2, maxy = y2;
    any = true;
  } else {
    minx = std::min(minx, x1), miny = std::min(miny, y1);
    maxx = std::max(maxx, x2), maxy = std::max(maxy, y2);
  }
}

} // namespace korvane
