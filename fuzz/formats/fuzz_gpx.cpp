// The GPX reader on arbitrary bytes. Round trip: what reads is written
// again (waypoints and routes) and reads back as as many objects.
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_gpx.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::setUp(), true);
  (void)ready;
  const std::string& file = fuzz::inputFile(data, size, ".gpx");
  TgobArray g;
  Tgpx r;
  if (!r.read(g, file)) fuzz::fail("an input file does not open", r.err());
  double x1, y1, x2, y2;
  if (!GpxBounds(file, x1, y1, x2, y2)) fuzz::fail("the bounds of a readable file fail", file);
  const std::string copy = file + ".copy.gpx";
  TgpxWrite w(copy);
  w.write(g, 0, 1, -999);
  if (!w.save()) fuzz::fail("a GPX file cannot be written", w.err());
  TgobArray back;
  Tgpx again;
  if (!again.read(back, copy)) fuzz::fail("a written GPX file does not read", again.err());
  if (back.count() != g.count())
    fuzz::fail("a written GPX file reads back another count", std::to_string(g.count()),
               std::to_string(back.count()));
  return 0;
}
