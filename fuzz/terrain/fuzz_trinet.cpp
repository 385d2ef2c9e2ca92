// The incremental network's text file ("v" and "f" lines) on arbitrary
// bytes: a refusal gives its cause and leaves the network it had; a network
// read holds no more points and triangles than the lines can carry, every
// corner names a point, and heights, slopes and a save answer.
#include "fuzz/foundation/scratch_folder.h"
#include "fuzz/common/fuzz_common.h"
#include "terrain/r_tri.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Ttri t;
  t.setXYZ({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}});
  const size_t before = t.xyz().size();
  const bool ok = t.loadfromtext(bytes, "in.obj");
  if (!ok) {
    if (t.err().empty()) fuzz::fail("refusal", "no cause given");
    if (t.xyz().size() != before) fuzz::fail("refusal", "the network changed");
    return 0;
  }
  // A point needs a line of at least 4 bytes ("v \n" and a field), a face 8.
  if (double(t.xyz().size()) * 3 > double(size) + 1 || double(t.count()) * 7 > double(size) + 1)
    fuzz::fail("memory", std::to_string(t.xyz().size()) + " points and " +
                             std::to_string(t.count()) + " triangles from " + std::to_string(size) +
                             " bytes");
  for (int32_t i = 0; i < t.count(); i++) {
    const TTriRec& r = t.tri.item(i);
    if (r.a >= t.xyz().size() || r.b >= t.xyz().size() || r.c >= t.xyz().size())
      fuzz::fail("corner", "triangle " + std::to_string(i) + " names a missing point");
  }
  t.updateBounds();
  const double x = (t.minx + t.maxx) / 2, y = (t.miny + t.maxy) / 2;
  t.height(x, y);
  t.slope(x, y);
  if (t.count() > 0) {
    t.height(0, x, y);
    t.area(0);
  }
  if (t.count() < 2000) {
    t.useSmoothing = true;
    t.refreshNormals();
    t.getPlane(x, y);
  }
  t.savetofile(fuzz::scratchFolder() + "/out.obj");
  return 0;
}
