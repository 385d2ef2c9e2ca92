#pragma once
// Small hand-made image headers for the probing and georeferencing tests: a
// TIFF of chosen directories in either byte order (no pixel data), and the
// gdalinfo judge's size, band depth, geotransform and coordinate system of a
// file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct TifField {
  TifField(uint16_t t, uint16_t ty, std::vector<double> v, std::string s = "")
      : tag(t), type(ty), vals(std::move(v)), text(std::move(s)) {}
  uint16_t tag = 0;
  uint16_t type = 3;        // 2 ASCII, 3 SHORT, 4 LONG, 12 DOUBLE
  std::vector<double> vals; // numeric values
  std::string text;         // ASCII value (NUL added)
};

// A classic TIFF with the given directories chained in order. loopTo >= 0
// makes the last directory's next offset point back at directory loopTo.
std::string makeTiff(bool bigEndian, const std::vector<std::vector<TifField>>& dirs,
                     int loopTo = -1);

// What gdalinfo -json says of a file; ok false when it could not be read.
struct GdalInfo {
  bool ok = false;
  int32_t width = 0, height = 0;
  int32_t depth = 0; // sum over bands of NBITS, else of the data type's bits
  double gt[6] = {}; // geotransform
  bool hasGeoTransform = false;
  std::string wkt; // coordinate system text; empty when none
};
GdalInfo gdalInfo(const std::string& path);

} // namespace fixtures
