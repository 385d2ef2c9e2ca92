// ZoomStack GeoPackages on arbitrary bytes: the renderer opened on the file,
// one view drawn at the scale bands that change what is read (names and
// local roads, district buildings, urban areas) over the middle of the
// file's extent, the same box drawn again from the cache, and extracts with
// and without a theme. The file is opened read-only and must be left byte
// for byte as it was.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "uk/r_zoomStack.h"

using namespace korvane;

namespace {

std::string zsfRead(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string file = fuzz::scratchFolder() + "/zoomstack.gpkg";
  fuzz::writeFile(file, data, size);
  const std::string before = zsfRead(file);
  {
    TzoomStack zs(file);
    Tbm24 bm;
    bm.setsize(160, 120);
    Tview view;
    view.box = TRect{0, 0, 160, 120};
    view.setppmm(96 / 25.4);
    view.canvas = bm.canvas();
    view.setbm24(&bm);
    view.centrex = 400000;
    view.centrey = 500000;
    for (double scale : {10000.0, 60000.0, 300000.0}) {
      view.setscale(scale);
      zs.Draw(view);
      zs.Draw(view); // from the cache
    }
    TgobArray g;
    zs.MakeExtract(&view, g, "", 390000, 490000, 410000, 510000);
    zs.MakeExtract(g, "roads_local,names,woodland", -1e300, -1e300, 1e300, 1e300);
    zs.MakeExtract(g, "land;", 0, 0, 1, 1);
  }
  if (zsfRead(file) != before) fuzz::fail("the ZoomStack file changed", file);
  return 0;
}
