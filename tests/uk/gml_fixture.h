#pragma once
// Small GML files following the Ordnance Survey product schemas, and GDAL's
// reading of a file as the tests' judge.
#include <map>
#include <string>
#include <vector>

namespace kvgml {

extern const char* const masterMapGml;
extern const char* const vectorMapLocalGml;
extern const char* const openMapGml;
extern const char* const inspireGml;

// One feature as GDAL reads it: its layer, 2-D WKT and field values.
struct OgrFeature {
  std::string layer, wkt;
  std::map<std::string, std::string> fields;
};
// Every feature of every layer of the file; empty when GDAL cannot read it.
std::vector<OgrFeature> ogrFeatures(const std::string& file);

} // namespace kvgml
