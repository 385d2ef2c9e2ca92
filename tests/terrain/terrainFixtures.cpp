#include "tests/terrain/terrainFixtures.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include "tests/common/kvtest.h"

namespace kvterrain {

const std::string& gdalPython() {
  static const std::string found = [] {
    for (const char* p : {"/usr/bin/python3", "python3"})
      if (kvtest::runTool({p, "-c", "from osgeo import gdal"}).exitCode == 0) return std::string(p);
    return std::string();
  }();
  return found;
}

std::string runPython(const std::string& script) {
  const kvtest::ToolResult r = kvtest::runTool({gdalPython(), "-"}, script);
  return r.exitCode == 0 ? std::string() : "python failed: " + r.err;
}

std::vector<double> gdalValues(const std::string& file,
                               const std::vector<std::pair<double, double>>& xy) {
  // In batches: the tool answers as it reads, and a batch's answers must fit
  // the pipe while its questions are still being written.
  constexpr size_t batch = 2000;
  std::vector<double> out;
  for (size_t from = 0; from < xy.size(); from += batch) {
    std::string in;
    char b[96];
    for (size_t k = from; k < std::min(xy.size(), from + batch); k++) {
      snprintf(b, sizeof b, "%.17g %.17g\n", xy[k].first, xy[k].second);
      in += b;
    }
    const kvtest::ToolResult r =
        kvtest::runTool({"gdallocationinfo", "-valonly", "-geoloc", file}, in);
    if (r.exitCode != 0) return {};
    size_t pos = 0;
    while (pos < r.out.size()) {
      size_t end = r.out.find('\n', pos);
      if (end == std::string::npos) end = r.out.size();
      const std::string line = r.out.substr(pos, end - pos);
      pos = end + 1;
      double v = 0;
      if (line.empty()) {
        v = -1e300; // outside the raster
      } else if (std::from_chars(line.data(), line.data() + line.size(), v).ec != std::errc()) {
        return {};
      }
      out.push_back(v);
    }
  }
  return out;
}

} // namespace kvterrain
