// Raster tile sets (".ZQtiles", a SQLite file) on arbitrary bytes: the
// catalogue and its levels read, each level's tile type and resolution
// asked, and the set drawn into a small view at each level's resolution and
// at one beside every level, which loads and decodes the tiles it meets.
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "raster/r_zqTiles.h"

using namespace korvane;

namespace {

void draw(TzqTiles& t, double mp, const std::string* group) {
  if (!(mp > 1e-6 && mp < 1e6)) return;
  Tbm24 bm;
  bm.setsize(64, 48);
  bm.fillWhite();
  Tview v;
  v.box = TRect{0, 0, 64, 48};
  v.setppmm(4);
  v.setmp(mp);
  v.centrex = (t.x1() + t.x2()) / 2;
  v.centrey = (t.y1() + t.y2()) / 2;
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  if (group)
    t.Draw(v, *group);
  else
    t.Draw(v);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string file = fuzz::scratchFile("in.ZQtiles", data, size);
  TzqTiles t(file);
  if (!t.valid()) return 0;
  for (size_t i = 0; i < t.groups().size() && i < 8; ++i) {
    const std::string& g = t.groups()[i].s;
    t.fileFormat(g);
    const double mp = t.metresperPixel(g);
    draw(t, mp, &g);
    draw(t, mp, nullptr);
  }
  draw(t, t.mp1() > 0 ? t.mp1() / 2 : 1, nullptr);
  draw(t, t.mp2() > 0 ? t.mp2() * 2 : 100, nullptr);
  return 0;
}
