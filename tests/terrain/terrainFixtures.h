#pragma once
// Shared by the terrain tests: GDAL's Python bindings that make fixture
// rasters, and gdallocationinfo, which reads them back at map positions.
#include <string>
#include <utility>
#include <vector>

namespace kvterrain {

// The Python that has GDAL's bindings; empty when none has.
const std::string& gdalPython();
// Runs a Python script; its standard error when it fails, else empty.
std::string runPython(const std::string& script);
// gdallocationinfo -valonly -geoloc of every position, in order; empty on failure.
std::vector<double> gdalValues(const std::string& file,
                               const std::vector<std::pair<double, double>>& xy);

} // namespace kvterrain

#define KV_NEED_GDAL_PYTHON()                                                                      \
  do {                                                                                             \
    if (kvterrain::gdalPython().empty()) GTEST_SKIP() << "python3-gdal is not installed";          \
    KV_NEED_TOOL("gdallocationinfo");                                                              \
  } while (0)
