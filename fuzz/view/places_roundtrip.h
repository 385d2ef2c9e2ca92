#pragma once
// Shared by the gazetteer, marker and CSV fuzz targets: the write-then-read
// round trips of the gazetteer set and the markers. Each reads `file`,
// writes what it read as `type` ("csv", "gaz", "dra") and reads that back,
// twice over, and aborts when the last two writes differ.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/foundation/scratch_folder.h"
#include "project/r_gaz.h"
#include "view/r_markers.h"

namespace korvane::fuzz {

inline std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void differ(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s:\n%s\n---- written again:\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Gazetteers imported from `file`: the first exported as `type` and
// imported again, twice over. The first export may leave out what the file
// type cannot hold (a lone carriage return, a value past its fields); from
// then on each export must give the same bytes.
inline void gazetteerRoundTrip(const std::string& file, const char* type) {
  std::string from = file, last;
  for (int step = 0; step < 3; ++step) {
    Tgaz set;
    set.importGaz(from);
    if (set.count() == 0) {
      if (step == 0) return;
      differ("an exported gazetteer imports nothing", slurp(from), "");
    }
    const std::string out = scratchFolder() + "/gaz-" + std::to_string(step) + "." + type;
    std::remove(out.c_str());
    if (!set.exportGaz(0, out)) {
      if (step == 0) return; // an empty gazetteer
      differ("an imported gazetteer cannot be exported", slurp(from), "");
    }
    const std::string text = slurp(out);
    if (step == 2 && text != last) differ("an exported gazetteer reads back otherwise", last, text);
    last = text;
    from = out;
  }
}

// Markers loaded from `file`: saved as `type` and loaded again, twice over;
// from the second save on each save must give the same bytes and as many
// markers.
inline void markerRoundTrip(const std::string& file, const char* type) {
  std::string from = file, last;
  int32_t count = 0;
  for (int step = 0; step < 3; ++step) {
    Tmarkers m;
    m.load(from);
    if (step == 0 && m.count() == 0) return;
    if (step == 2 && m.count() != count)
      differ("saved markers read back as another number", last,
             std::to_string(count) + " then " + std::to_string(m.count()));
    count = m.count();
    const std::string out = scratchFolder() + "/mk-" + std::to_string(step) + "." + type;
    std::remove(out.c_str());
    if (!m.saveAs(out)) {
      if (step == 0) return;
      differ("markers read back cannot be saved", slurp(from), "");
    }
    const std::string text = slurp(out);
    if (step == 2 && text != last) differ("saved markers read back otherwise", last, text);
    last = text;
    from = out;
  }
}

} // namespace korvane::fuzz
