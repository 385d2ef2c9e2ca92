// The KML reader on arbitrary bytes. Round trip: what reads is written again
// (one placemark an object, no heights) and reads back as as many objects.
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
  if (back.count() != g.count())
    fuzz::fail("a written KML file reads back another count", std::to_string(g.count()),
               std::to_string(back.count()));
  return 0;
}
