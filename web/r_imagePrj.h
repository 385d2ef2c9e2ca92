#pragma once
// The ".prj" beside a calibrated image, for the map exports and the web
// tiles' calibrated saves alike.
#include <cstdint>
#include <string>

namespace korvane {

// The ESRI WKT of the British National Grid, as `projinfo EPSG:27700 -o
// WKT1_ESRI` gives it: the ".prj" of images on that grid.
extern const char* const ukPrj;

// Writes the ".prj" beside an image (its extension replaced): `ukPrj` for
// the British National Grid (projection type 0 or EPSG 27700), else the WKT
// of a positive EPSG code. False, with the cause in `error`, when the text is
// unknown or the file cannot be written; nothing written without a code.
bool writeImagePrj(const std::string& imageName, int32_t projType, int32_t epsgCode,
                   std::string& error);

} // namespace korvane
