#pragma once
// Shared by the terrain fuzz targets: what every grid read from a file must
// hold, and the queries that walk it.
#include <cmath>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "terrain/r_3d.h"

namespace korvane::fuzz {

// A grid loaded from `size` bytes holds no more nodes than they can carry
// (`bytesPerNode` at least), and its store matches its counts.
inline void checkGrid(Tgrid& g, size_t size, double bytesPerNode) {
  if (g.gmem.size() != size_t(g.cols()) * g.rows())
    fail("store", std::to_string(g.gmem.size()) + " heights for " + std::to_string(g.cols()) +
                      " x " + std::to_string(g.rows()));
  if (double(g.gmem.size()) * bytesPerNode > double(size) + 1)
    fail("memory",
         std::to_string(g.gmem.size()) + " nodes from " + std::to_string(size) + " bytes");
}

// Heights beyond and between the nodes, planes and contours.
inline void walkGrid(Tgrid& g) {
  if (g.cols() == 0 || g.rows() == 0) return;
  g.gridZ(-1, -1);
  g.gridZ(int32_t(g.cols()), int32_t(g.rows()) + 3);
  double z = 0, s = 0, b = 0;
  const double cx = (g.minx() + g.maxx()) / 2, cy = (g.miny() + g.maxy()) / 2;
  g.GetZ(cx, cy, z);
  g.GetZ(cx, cy, z, s, b);
  g.getPlane(cx, cy);
  g.gridPlane(0, 0);
  if (g.cols() * size_t(g.rows()) > 200000) return;
  TpolyXyValues xy;
  if (std::isfinite(g.minz()) && std::isfinite(g.maxz()))
    g.GetContour((g.minz() + g.maxz()) / 2, xy);
  std::vector<TpolyXyValues> all;
  g.GetContours({g.minz(), (g.minz() + g.maxz()) / 2, g.maxz()}, all);
}

} // namespace korvane::fuzz
