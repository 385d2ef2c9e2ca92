// Shapefile sets on arbitrary bytes. The input is a selector byte, then the
// ".shx", ".dbf" and ".prj" as parts (fuzz::takePart) and the rest as the
// ".shp"; selector bits 0-2 leave the ".shx", ".dbf" or ".prj" out. The set
// is read whole, then by view box (the whole box, each quarter of it and a
// box beside it) with the per-record box index built, read and read again.
// Round trip: a set that reads is written again and must read back within
// its box; what reads back is written once more and must give the same
// rings and points.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

namespace {

void put(const std::string& name, const std::string& bytes, bool present) {
  std::error_code ec;
  std::filesystem::remove(name, ec);
  if (present) fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The rings (or parts) and points of the objects of a type. How a record's
// rings group into objects follows their nesting, which rings that cross
// themselves leave open; every ring and point must come back.
std::string countOf(TgobArray& g, int32_t type) {
  size_t rings = 0, points = 0;
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (Tgob* ob = g.getItem(i); ob && ob->obType() == type)
      for (const Txyvalues& r : ob->xy) ++rings, points += r.size();
  return std::to_string(rings) + " rings of " + std::to_string(points) + " points";
}

using fuzz::fail;

// What the writer writes of g reads back, none of it outside g's box, and
// reads back the same when written again.
void shapeRoundTrip(TgobArray& g) {
  const std::string copy = fuzz::scratchFolder() + "/copy.shp";
  TwriteSHP w;
  if (!w.Write(g, copy)) return; // nothing of one type to write, or a limit
  TgobArray back;
  TReadShp r;
  if (!r.Read(back, copy)) fail("a written set does not read back", r.err());
  g.updateBounds();
  back.updateBounds();
  const double slack =
      1e-6 * (1 + std::fabs(g.x1) + std::fabs(g.x2) + std::fabs(g.y1) + std::fabs(g.y2));
  if (back.getcount() && (back.x1 < g.x1 - slack || back.y1 < g.y1 - slack ||
                          back.x2 > g.x2 + slack || back.y2 > g.y2 + slack))
    fail("a written set reads back outside the drawing's box", copy);
  // The written set reads back the same from then on.
  const std::string again = fuzz::scratchFolder() + "/again.shp";
  TwriteSHP w2;
  if (!w2.Write(back, again)) fail("a set read back cannot be written", w2.err());
  TgobArray twice;
  TReadShp r2;
  if (!r2.Read(twice, again)) fail("a set written twice does not read back", r2.err());
  if (countOf(twice, w2.shapeType) != countOf(back, w2.shapeType))
    fail("a set written twice reads back other rings",
         countOf(back, w2.shapeType) + " then " + countOf(twice, w2.shapeType));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 262144) return 0;
  const uint8_t selector = data[0];
  ++data, --size;
  const std::string shx = fuzz::takePart(data, size);
  const std::string dbf = fuzz::takePart(data, size);
  const std::string prj = fuzz::takePart(data, size);
  const std::string base = fuzz::scratchFolder() + "/set";
  const std::string shp = base + ".shp";
  fuzz::writeFile(shp, data, size);
  put(base + ".shx", shx, !(selector & 1));
  put(base + ".dbf", dbf, !(selector & 2));
  put(base + ".prj", prj, !(selector & 4));
  std::error_code ec;
  std::filesystem::remove(shp + ".index", ec);

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GetShpBounds(shp, x1, y1, x2, y2);

  TgobArray g;
  {
    TReadShp r;
    if (r.Read(g, shp)) shapeRoundTrip(g);
  }

  // Windowed reading through the box index, built and then read from its file.
  for (int pass = 0; pass < 2; ++pass) {
    TgobArray w;
    TReadShp r;
    if (!r.makeIndex(shp) || !r.Open(w, shp)) break;
    const double mx = (r.minx + r.maxx) / 2, my = (r.miny + r.maxy) / 2;
    r.Refresh(r.minx, r.miny, r.maxx, r.maxy);
    r.Refresh(r.minx, r.miny, mx, my);
    r.Refresh(mx, my, r.maxx, r.maxy);
    r.Refresh(r.maxx + 1, r.maxy + 1, r.maxx + 2, r.maxy + 2);
    TgobArray more;
    r.Read(more, shp, r.minx, r.miny, mx, r.maxy);
  }
  return 0;
}
