// GeoPackage files on arbitrary bytes (a SQLite database): the list of
// feature tables and their boxes, the whole read, each table drawn by box
// (the whole box, a quarter, a box beside it) and played, and the VectorMap
// Local reader (search by box, every feature handed out, the whole file).
// Round trip: a file that reads is written again by the writer and must read
// back; what it reads back is written once more and must give the same
// number of objects.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

namespace {

using fuzz::fail;

int32_t objects(TgobArray& g) {
  int32_t n = 0;
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (Tgob* ob = g.getItem(i); ob && (ob->fobtype == o_point || ob->fobtype == o_text ||
                                        ob->fobtype == o_line || ob->fobtype == o_polyGon))
      ++n;
  return n;
}

void roundTrip(TgobArray& g) {
  const std::string copy = fuzz::scratchFolder() + "/copy.gpkg";
  std::string error;
  if (!writeGpkg(&g, 27700, copy, false, &error)) return;
  // Objects without the points their type needs are left out: a drawing of
  // only such objects gives a file without feature tables, which no reader
  // takes as a layer.
  TStrings written;
  if (!gpkgLayers(copy, written) || written.empty()) return;
  TgobArray back;
  if (!getGpkg(back, copy)) fail("a written GeoPackage does not read back", copy);
  const std::string again = fuzz::scratchFolder() + "/again.gpkg";
  if (!writeGpkg(&back, 27700, again, false, &error))
    fail("a GeoPackage read back cannot be written", error);
  TgobArray twice;
  if (!getGpkg(twice, again)) fail("a GeoPackage written twice does not read back", again);
  if (objects(twice) != objects(back))
    fail("a GeoPackage written twice reads back another number of objects",
         std::to_string(objects(back)) + " then " + std::to_string(objects(twice)));
}

void direct(const std::string& file, const std::string& table) {
  TGpkgLayerDirect d(file, table);
  const double x1 = d.minx, y1 = d.miny, x2 = d.maxx, y2 = d.maxy;
  TgobArray g;
  d.read(g, x1, y1, x2, y2);
  d.read(g, x1, y1, (x1 + x2) / 2, (y1 + y2) / 2);
  d.read(g, x2 + 1, y2 + 1, x2 + 2, y2 + 2);
  int32_t played = 0;
  d.onPlay = [&](TGpkgLayerDirect*) { ++played; };
  d.play(x1, y1, x2, y2);
}

void vectorMapLocal(const std::string& file) {
  TVMLgpkg v;
  if (v.setname(file) && v.findObjects()) {
    for (int32_t n = 0; n < 100000 && v.getNext(); ++n) {
    }
    v.returnToStart();
    const double mx = (v.fminx + v.fmaxx) / 2, my = (v.fminy + v.fmaxy) / 2;
    if (v.findObjects(v.fminx, v.fminy, mx, my)) {
      for (int32_t kind : {1, 2, 6, 20}) v.getNext(kind, TcList{0, 1, 900});
    }
  }
  Tvml m;
  if (m.setname(file) && m.findObjects()) {
    Tgob* ob = nullptr;
    for (int32_t n = 0; n < 100000 && m.getNext(ob); ++n) {
    }
  }
  TgobArray all;
  Tvml whole;
  whole.read(all, file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string file = fuzz::scratchFile("in.gpkg", data, size);
  double x1, y1, x2, y2;
  gpkgBounds(file, x1, y1, x2, y2);
  TStrings tables;
  gpkgLayers(file, tables);
  TgobArray g;
  if (getGpkg(g, file)) roundTrip(g);
  for (size_t i = 0; i < tables.size() && i < 8; ++i) direct(file, tables[i]);
  vectorMapLocal(file);
  return 0;
}
