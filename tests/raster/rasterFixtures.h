#pragma once
// Shared helpers of the raster tests: images made by GDAL, what gdalinfo
// reports of a file, and small bitmaps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/graphics/imageFixtures.h"
#include "tests/raster/positionBitmap.h"

namespace korvane {
class TdibSection;
struct TPoint;
} // namespace korvane

namespace rasterfx {

// What gdalinfo -json says of a file (the image tests' judge).
using fixtures::GdalInfo;
using fixtures::gdalInfo;

// A 60 x 40 grey image made by gdal_translate from a PGM into dir + name with
// the extra arguments; the path, empty when GDAL failed.
std::string gdalImage(const std::string& dir, const std::string& name,
                      const std::vector<std::string>& extra, int32_t w = 60, int32_t h = 40);

// Burns the polygon of outer ring `outer` and one hole `hole` (pixel
// coordinates, y down) into a w x h byte grid with gdal_rasterize, through
// dir + "p.csv" and dir + name; `burnt` gets the bytes, top row first. Fails
// the test (call it under ASSERT_NO_FATAL_FAILURE) when GDAL fails.
void gdalBurnPolygon(const std::string& dir, const std::string& name,
                     const std::vector<korvane::TPoint>& outer,
                     const std::vector<korvane::TPoint>& hole, int32_t w, int32_t h,
                     std::string& burnt);
// How many pixels of a w x h burn `ours` (true: inside) disagrees on;
// `inside` gets the number GDAL burnt.
int32_t burnDiffers(const std::string& burnt, int32_t w, int32_t h,
                    const std::function<bool(int32_t x, int32_t y)>& ours, int32_t& inside);

} // namespace rasterfx
