// Gazetteer and marker files on arbitrary bytes: the selector byte picks the
// file's type (a gazetteer file, a drawing file of markers, a ".loc" marker
// list, a settings text holding gazetteers) and the rest is the file. Each
// is read and written back (places_roundtrip.h); the gazetteers of a
// settings text are also looked up by name and by place.
#include <cstdlib>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/view/places_roundtrip.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t selector = data[0] & 3;
  ++data, --size;
  switch (selector) {
  case 0: {
    const std::string file = fuzz::scratchFile("in.gaz", data, size);
    fuzz::gazetteerRoundTrip(file, "gaz");
    fuzz::gazetteerRoundTrip(file, "csv");
    break;
  }
  case 1:
    fuzz::markerRoundTrip(fuzz::scratchFile("in.dra", data, size), "dra");
    break;
  case 2:
    fuzz::markerRoundTrip(fuzz::scratchFile("in.loc", data, size), "loc");
    break;
  default: {
    auto ini = TZQini::fromText(std::string(reinterpret_cast<const char*>(data), size));
    if (!ini) return 0;
    Tgaz set;
    TStrings sections;
    ini->ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 4; ++i) set.loadfromIni(sections[i], *ini);
    for (int32_t i = 0; i < set.count() && i < 8; ++i) {
      const TStrings& entries = set.getgaz(i);
      for (size_t e = 0; e < entries.size() && e < 8; ++e) {
        const std::string name = entries[e].substr(0, entries[e].find('='));
        double x = 0, y = 0, scale = 0, bearing = 0, fov = 0;
        std::string group, found;
        if (set.find(set.getname(i), name, x, y, scale, bearing, fov))
          set.find(x, y, scale, bearing, fov, group, found);
      }
    }
    TStrings out;
    set.savetoList(out);
    break;
  }
  }
  return 0;
}
