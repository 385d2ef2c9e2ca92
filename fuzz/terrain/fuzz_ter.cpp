// Terrain files (".ter") on arbitrary bytes: the whole-file loader, the
// extent, the random-access reader with its curved heights, and vector
// contours of a small file imposed on a terrain set.
#include "fuzz/foundation/scratch_folder.h"
#include "fuzz/terrain/fuzz_terrain_common.h"
#include "terrain/r_terSet.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string file = fuzz::scratchFolder() + "/in.ter";
  fuzz::writeFile(file, data, size);
  TTer t;
  const bool loaded = t.setname(file);
  if (!loaded && t.err().empty()) fuzz::fail("refusal", "no cause given");
  fuzz::checkGrid(t, size, 2);
  if (loaded) fuzz::walkGrid(t);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  int32_t cols = 0, rows = 0;
  // The extent reads the header alone: a sample that is not a number stops
  // the loader only.
  const bool bounded = TerBounds(file, x1, y1, x2, y2, cell, cols, rows);
  if (bounded != loaded && !(bounded && t.err().find("is not a number") != std::string::npos))
    fuzz::fail("bounds", "TerBounds and the loader disagree");
  TTerRead r(file);
  if (r.valid() != loaded) fuzz::fail("reader", "the reader and the loader disagree");
  if (r.valid()) {
    r.getrawz(-1, r.rows + 1);
    double z = 0, s = 0, b = 0;
    const double cx = (r.minx + r.maxx) / 2, cy = (r.miny + r.maxy) / 2;
    r.getZ(cx, cy, z);
    r.GetZ(cx, cy, z, s, b);
    r.getPlane(cx, cy, 2);
    // Curved heights row by row across the file and a cell past each edge:
    // cells of held samples, and cells whose nodes are clamped at the edges.
    for (int k = 0; k < 64; ++k)
      r.CurvedZ(-1.5 + (double(r.cols) + 2) * (k % 8) / 7.0,
                -1.5 + (double(r.rows) + 2) * (k / 8) / 7.0);
    // One level a triangle, over at most 4096 squares, keeps the work bounded.
    const double squares = (r.maxx - r.minx) / r.cellsize * ((r.maxy - r.miny) / r.cellsize);
    if (int64_t(r.cols) * r.rows <= 4096 && squares >= 0 && squares <= 4096) {
      TterSet set("", "ter");
      set.imposedTer = &r;
      Tcontours c;
      const double range = r.maxz - r.minz;
      const double step = std::isfinite(range) && range > 0.16 ? range / 16 : 10;
      // On this thread alone: what a run reaches stays the same from run to
      // run (the lines are the same on any number of threads).
      set.generateVectorContours(c, r.minx, r.miny, r.maxx, r.maxy, step, 1, true, false, 1);
      for (const auto& rec : c.a)
        for (const Txyvalues& l : rec->lines)
          for (const xyrec& p : l)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
              fuzz::fail("contours", "a vertex that is not finite");
    }
  }
  return 0;
}
