#pragma once
// Shared by the gazetteer, marker and CSV fuzz targets: the write-then-read
// round trips of the gazetteer set and the markers. Each reads `file`,
// writes what it read as `type` ("csv", "gaz", "dra"), reads that back,
// writes it again and aborts when the two writes differ.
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

// Gazetteers imported from `file`: the first exported as `type`, imported
// again and exported again to the same bytes.
inline void gazetteerRoundTrip(const std::string& file, const char* type) {
  Tgaz set;
  set.importGaz(file);
  if (set.count() == 0) return;
  const std::string a = scratchFolder() + "/gaz-a." + type, b = scratchFolder() + "/gaz-b." + type;
  std::remove(a.c_str());
  std::remove(b.c_str());
  if (!set.exportGaz(0, a)) return; // an empty gazetteer
  Tgaz back;
  back.importGaz(a);
  if (back.count() == 0) differ("an exported gazetteer imports nothing", slurp(a), "");
  if (!back.exportGaz(0, b)) differ("an imported gazetteer cannot be exported", slurp(a), "");
  if (slurp(a) != slurp(b))
    differ("an exported gazetteer reads back otherwise", slurp(a), slurp(b));
}

// Markers loaded from `file`: saved as `type`, loaded again and saved again
// to the same bytes.
inline void markerRoundTrip(const std::string& file, const char* type) {
  Tmarkers m;
  m.load(file);
  if (m.count() == 0) return;
  const std::string a = scratchFolder() + "/mk-a." + type, b = scratchFolder() + "/mk-b." + type;
  std::remove(a.c_str());
  std::remove(b.c_str());
  if (!m.saveAs(a)) return;
  Tmarkers back;
  back.load(a);
  if (back.count() != m.count())
    differ("saved markers read back as another number", slurp(a),
           std::to_string(m.count()) + " then " + std::to_string(back.count()));
  if (!back.saveAs(b)) differ("markers read back cannot be saved", slurp(a), "");
  if (slurp(a) != slurp(b)) differ("saved markers read back otherwise", slurp(a), slurp(b));
}

} // namespace korvane::fuzz
