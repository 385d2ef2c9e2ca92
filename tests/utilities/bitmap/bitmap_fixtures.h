#pragma once
// Small one-bit bitmaps for the raster-to-vector tests: drawn in text ('#'
// black, anything else white), with white as palette entry 0 and black as
// entry 1, the layout the converter works in.
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/dib.h"

namespace kvbits {

std::unique_ptr<korvane::TdibSection> monoFromText(const std::vector<std::string>& rows);
bool bit(const korvane::TdibSection& bm, int32_t c, int32_t r);
void setBits(korvane::TdibSection& bm, int32_t c, int32_t r, bool on);
// Outer ring less its holes, whatever the rings' turn.
double polyArea(const korvane::TpolyXyValues& rings);

} // namespace kvbits
