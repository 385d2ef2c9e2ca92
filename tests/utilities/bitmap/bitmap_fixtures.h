#pragma once
// Small one-bit bitmaps for the raster-to-vector tests: drawn in text ('#'
// black, anything else white), with white as palette entry 0 and black as
// entry 1, the layout the converter works in.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/dib.h"

namespace kvbits {

std::unique_ptr<korvane::TdibSection> monoFromText(const std::vector<std::string>& rows);
bool bit(const korvane::TdibSection& bm, int32_t c, int32_t r);
void setBits(korvane::TdibSection& bm, int32_t c, int32_t r, bool on);
// Outer ring less its holes, whatever the rings' turn.
double polyArea(const korvane::TpolyXyValues& rings);

// Writes a white 24-bit image (any type by its name) with 2 x 2 black marks
// whose shared corner is at each given pixel corner; false when not written.
bool writeMarkedImage(const std::string& path, int32_t w, int32_t h,
                      const std::vector<std::pair<int32_t, int32_t>>& marks);
// The bytes of a 2 x 2 BMP of 4 bits per pixel.
std::string fourBitBmp();

} // namespace kvbits
