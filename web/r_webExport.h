#pragma once
// The georeferenced images the Web Map Services section exports: the image
// in the format of its extension (BMP, TIFF, JPEG, PNG), its world file and
// its ".prj", each through a temporary file renamed over the target, so a
// failed save leaves the files that were there.
#include <cstdint>
#include <string>

namespace korvane {

class TdibSection;
struct TimageWriteOptions;

// Lower-case extension of a file name without the dot.
std::string webExportExt(const std::string& filename);
// The world file's name: ".jpg" gives ".jgw", ".tif" ".tfw", ".bmp" ".bpw",
// any other extension its first and last letters and "w".
std::string webWorldFileName(const std::string& filename);
// Saves the image, its world file (top-left pixel's centre from the left x
// and top y of the image) and its ".prj". `options`, when given, go to the
// image's encoder (the codec's defaults otherwise). False, with `why`, when a
// file could not be written.
bool webSaveGeoImage(const std::string& filename, const TdibSection& bm, double leftx, double topy,
                     double mp, int32_t projType, int32_t epsg, std::string& why,
                     const TimageWriteOptions* options = nullptr);

} // namespace korvane
