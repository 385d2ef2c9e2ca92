// Map box, scale bar and north point records on arbitrary lines: each record
// is read from the same lines and written, and a page holding the three is
// drawn into a 400 x 300 bitmap. Scales, steps and font sizes of any size
// (0, NaN, infinities, 1e9 mm) must draw in bounded time and memory, and so
// must a box's callout arrow of any offset, curve and head.
#include <string>

#include "foundation/r_object.h"
#include "fuzz/common/fuzz_common.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_scaleBar.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

TStrings mapboxFuzzLines(const uint8_t* data, size_t size) {
  TStrings out;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    const char c = char(data[i]);
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

std::string mapboxFuzzJoin(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size > 20000) return 0;
  const TStrings lines = mapboxFuzzLines(data, size);
  Tfurniture f;
  f.root->fwidth = 40;
  f.root->fheight = 30;
  int32_t calls = 0;
  f.onDrawMap = [&](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {
    ++calls;
  };
  Tpageitem* m = f.root->getItem(f.root->add(t_map));
  m->leftmm = 2;
  m->topmm = 2;
  m->fwidth = 24;
  m->fheight = 20;
  m->mapData->loadFromList(lines);
  m->mapData->showPreview = true;
  Tpageitem* s = f.root->getItem(f.root->add(t_scale));
  s->leftmm = 2;
  s->topmm = 23;
  s->fwidth = 24;
  s->fheight = 6;
  s->scaleData->loadFromList(lines);
  Tpageitem* n = f.root->getItem(f.root->add(t_north));
  n->leftmm = 28;
  n->topmm = 2;
  n->fwidth = 10;
  n->fheight = 10;
  n->northData->loadFromList(lines);
  // A box whose common keys come from the lines too: its callout arrow's
  // offsets, ground point, curve, head and sizes.
  Tpageitem* c = f.root->getItem(f.root->add(t_blank));
  c->loadFromList(lines);
  // Each record written and read again writes the same lines.
  auto twice = [](auto& record, auto& fresh, const char* what) {
    TStrings a, b;
    record.saveToList(a);
    fresh.loadFromList(a);
    fresh.saveToList(b);
    if (a != b) fuzz::fail(what, mapboxFuzzJoin(a), mapboxFuzzJoin(b));
  };
  Tmapdata m2;
  TscaleData s2;
  Tnorthdata n2;
  twice(*m->mapData, m2, "map box round trip");
  twice(*s->scaleData, s2, "scale bar round trip");
  twice(*n->northData, n2, "north point round trip");
  TdibSection bm;
  if (!f.saveToBitmap(bm, 400)) fuzz::fail("page not drawn", f.err());
  if (bm.width() != 400 || bm.height() != 300) fuzz::fail("page size", std::to_string(bm.height()));
  return 0;
}
