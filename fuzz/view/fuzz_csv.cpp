// CSV files on arbitrary bytes, read by each reader of CSV: markers,
// gazetteers ("item,x,y,scale") and style sets. Round trips: the markers and
// the gazetteer are written back as CSV, read again and written again to
// the same bytes (places_roundtrip.h); a style set that loads is saved as
// CSV and must load back with as many styles.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/view/places_roundtrip.h"
#include "styles/r_microStyle.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string file = fuzz::scratchFile("in.csv", data, size);
  fuzz::markerRoundTrip(file, "csv");
  fuzz::gazetteerRoundTrip(file, "csv");
  TmicroStyle ms("");
  TmicroLibrary lib("", &ms);
  if (!lib.loadfromCSV(file)) return 0;
  const std::string out = fuzz::scratchFolder() + "/styles-a.csv";
  std::remove(out.c_str());
  if (!lib.savetofile(out)) return 0;
  TmicroLibrary back("", &ms);
  if (!back.loadfromCSV(out) || back.count() != lib.count()) {
    std::fprintf(stderr, "a style set saved as CSV loads back otherwise: %d then %d styles\n",
                 lib.count(), back.count());
    std::abort();
  }
  return 0;
}
