// The KML reader on arbitrary bytes. Round trip: what reads is written again
// (one placemark an object, no heights) and read back; the reader gives each
// geometry of a placemark an object of its own (a polygon's islands become
// polygons of their own), so the count is judged from the second round trip
// on: written and read once more, the objects are as many.
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_kml.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::setUp(), true);
  (void)ready;
  const std::string& file = fuzz::inputFile(data, size, ".kml");
  TgobArray g;
  Tkml r;
  if (!r.doImport(g, file)) fuzz::fail("an input file does not open", r.err());
  const std::string copy = file + ".copy.kml";
  TkmlWrite w(copy);
  w.write(g, 0, -999, -999);
  if (!w.save()) fuzz::fail("a KML file cannot be written", w.err());
  TgobArray back;
  Tkml again;
  if (!again.doImport(back, copy)) fuzz::fail("a written KML file does not read", again.err());
  const std::string copy2 = file + ".copy2.kml";
  TkmlWrite w2(copy2);
  w2.write(back, 0, -999, -999);
  if (!w2.save()) fuzz::fail("a KML file cannot be written", w2.err());
  TgobArray back2;
  Tkml third;
  if (!third.doImport(back2, copy2)) fuzz::fail("a written KML file does not read", third.err());
  if (back2.count() != back.count())
    fuzz::fail("a written KML file reads back another count", std::to_string(back.count()),
               std::to_string(back2.count()));
  return 0;
}
