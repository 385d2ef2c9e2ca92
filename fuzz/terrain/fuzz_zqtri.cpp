// The triangulated terrain's settings file (".ZQtri") on arbitrary bytes: a
// refusal gives its cause and leaves the network; a network read names only
// nodes it has, holds finite numbers, and answers heights, slopes and a
// contour through its middle.
#include <cmath>

#include "fuzz/common/fuzz_common.h"
#include "terrain/r_3d_tin.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TTriangles3d t;
  t.setXYZ({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}});
  const size_t before = t.fxy.size();
  if (!t.loadText(bytes, "in.ZQtri")) {
    if (t.err().empty()) fuzz::fail("refusal", "no cause given");
    if (t.fxy.size() != before) fuzz::fail("refusal", "the network changed");
    return 0;
  }
  if (t.z.size() != t.fxy.size()) fuzz::fail("heights", "not one per node");
  if (double(t.fxy.size() + t.tri.size() + t.edge.size()) * 4 > double(size) + 1)
    fuzz::fail("memory", "more items than the bytes carry");
  for (size_t i = 0; i < t.fxy.size(); i++)
    if (!std::isfinite(t.fxy[i].x) || !std::isfinite(t.fxy[i].y) || !std::isfinite(t.z[i]))
      fuzz::fail("number", "node " + std::to_string(i) + " is not finite");
  for (const TriRec& r : t.tri)
    if (r.a >= t.fxy.size() || r.b >= t.fxy.size() || r.c >= t.fxy.size())
      fuzz::fail("node", "a triangle names a missing node");
  for (const edgeRec& e : t.edge)
    if (e.a >= t.fxy.size() || e.b >= t.fxy.size())
      fuzz::fail("node", "an edge names a missing node");
  const double x = (t.minx + t.maxx) / 2, y = (t.miny + t.maxy) / 2;
  double z = 0, s = 0, b = 0;
  if (t.tri.size() < 5000) t.getZ(x, y, z);
  if (!t.tri.empty()) {
    t.getZ(0, x, y, s, b);
    t.getSlopeBearing(int32_t(t.tri.size()) - 1, s, b);
  }
  TpolyXyValues lines;
  if (t.tri.size() < 20000) t.GetContour((t.minz + t.maxz) / 2, lines);
  return 0;
}
