// The cartography on drawings the GML readers make of arbitrary bytes: the
// bytes are read as MasterMap Topography and as VectorMap Local, and every
// drawing read is drawn by its product's cartography at two scales, its
// lines also laid out as text along them, into a small view.
#include <string>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "uk/r_gml.h"
#include "uk/r_osDraw.h"
#include "uk/r_simpleText.h"

using namespace korvane;

namespace {

void fodDraw(TgobArray& g, bool master) {
  for (const double mp : {0.2, 5.0}) {
    Tbm24 bm;
    bm.setsize(160, 120);
    bm.fillWhite();
    Tview view;
    view.box = TRect{0, 0, 160, 120};
    view.setppmm(96 / 25.4);
    view.setmp(mp);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    g.updateBounds();
    x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
    view.centrex = std::isfinite((x1 + x2) / 2) ? (x1 + x2) / 2 : 0;
    view.centrey = std::isfinite((y1 + y2) / 2) ? (y1 + y2) / 2 : 0;
    view.canvas = bm.canvas();
    view.setbm24(&bm);
    TosDraw draw;
    draw.withContours = true;
    if (master)
      draw.DrawMasterMap(view, g);
    else
      draw.DrawVectorLocal(view, g);
    TsimpleText t;
    t.hjustify = TsimpleText::kAlongLine;
    t.setHeight(3);
    for (int32_t i = 0; i < g.count() && i < 50; ++i)
      if (Tgob* ob = g.getItem(i))
        if (!ob->xy.empty()) t.Draw(view, ob->xy[0], "Along");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::string file = fuzz::scratchFolder() + "/osdraw.gml";
  fuzz::writeFile(file, data, size);
  {
    TMasterMap r;
    if (r.setName(file) && r.g()) fodDraw(*r.g(), true);
  }
  {
    TVectorMapLocal r;
    if (r.setName(file) && r.g()) fodDraw(*r.g(), false);
  }
  return 0;
}
