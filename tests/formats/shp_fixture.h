#pragma once
// Shapefile test helpers: sets made by ogr2ogr from GeoJSON text, what
// ogrinfo reports of a set, and GDAL's Python bindings (GEOS behind them)
// judging geometries.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/kvtest.h"

namespace shptest {

// Writes the GeoJSON text and converts it with ogr2ogr into `dir`/`name`.shp
// (extra ogr2ogr arguments after the names); the ".shp" path, empty on failure.
inline std::string makeSet(const std::string& dir, const std::string& name,
                           const std::string& geojson, const std::vector<std::string>& extra = {}) {
  const std::string src = dir + name + ".geojson";
  const std::string shp = dir + name + ".shp";
  if (!kvtest::writeFile(src, geojson)) return "";
  std::vector<std::string> args = {"ogr2ogr", "-q", "-f", "ESRI Shapefile", shp, src};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = kvtest::runTool(args);
  if (r.exitCode != 0) {
    ADD_FAILURE() << "ogr2ogr failed: " << r.err;
    return "";
  }
  return shp;
}

// A GeoJSON feature collection of the features' text.
inline std::string collection(const std::vector<std::string>& features) {
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < features.size(); ++i) s += (i ? "," : "") + features[i];
  return s + "]}";
}

inline std::string feature(const std::string& geometry, const std::string& properties) {
  return "{\"type\":\"Feature\",\"properties\":{" + properties + "},\"geometry\":" + geometry + "}";
}

struct OgrSummary {
  int64_t count = -1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool hasExtent = false;
};

// Feature count and extent from `ogrinfo -so -al`.
inline OgrSummary summary(const std::string& shp) {
  OgrSummary s;
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", shp});
  std::smatch m;
  static const std::regex count("Feature Count: (\\d+)");
  static const std::regex extent(
      "Extent: \\(([-0-9.e+]+), ([-0-9.e+]+)\\) - \\(([-0-9.e+]+), ([-0-9.e+]+)\\)");
  if (std::regex_search(r.out, m, count)) s.count = std::stoll(m[1]);
  if (std::regex_search(r.out, m, extent)) {
    s.hasExtent = true;
    s.x1 = std::stod(m[1]);
    s.y1 = std::stod(m[2]);
    s.x2 = std::stod(m[3]);
    s.y2 = std::stod(m[4]);
  }
  return s;
}

// The feature ids that `ogrinfo -al -q` lists (with a spatial filter when given).
inline std::vector<int64_t> ogrFids(const std::string& shp, const std::vector<double>& spat = {}) {
  std::vector<std::string> args = {"ogrinfo", "-ro", "-al", "-q", shp};
  if (spat.size() == 4) {
    args.push_back("-spat");
    for (double v : spat) args.push_back(std::to_string(v));
  }
  const auto r = kvtest::runTool(args);
  std::vector<int64_t> ids;
  static const std::regex fid("OGRFeature\\([^)]*\\):(\\d+)");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), fid), end; it != end; ++it)
    ids.push_back(std::stoll((*it)[1]));
  return ids;
}

inline bool havePythonGdal() {
  const auto r = kvtest::runTool({"/usr/bin/python3", "-c", "from osgeo import ogr"});
  return r.exitCode == 0;
}

// Runs a Python script with GDAL's bindings; its standard output ("" when it failed).
inline std::string python(const std::string& script) {
  const auto r = kvtest::runTool({"/usr/bin/python3", "-c", script});
  if (r.exitCode != 0) ADD_FAILURE() << "python failed: " << r.err;
  return r.out;
}

} // namespace shptest

#define SHP_NEED_GDAL()                                                                            \
  do {                                                                                             \
    KV_NEED_TOOL("ogr2ogr");                                                                       \
    KV_NEED_TOOL("ogrinfo");                                                                       \
  } while (0)
