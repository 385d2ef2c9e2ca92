// Georeferenced image files of the web exports.
#include "web/r_webExport.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "web/r_imagePrj.h"
#include "platform/core/text_case.h"

namespace korvane {

std::string webExportExt(const std::string& filename) {
  std::string e = std::filesystem::path(filename).extension().string();
  if (!e.empty()) e.erase(0, 1);
  asciiLowerInPlace(e);
  return e;
}

std::string webWorldFileName(const std::string& filename) {
  const std::string e = webExportExt(filename);
  const std::string we = e.size() >= 2 ? std::string{e.front(), e.back(), 'w'} : "wld";
  return std::filesystem::path(filename).replace_extension("." + we).string();
}

bool webSaveGeoImage(const std::string& filename, const TdibSection& bm, double leftx, double topy,
                     double mp, int32_t projType, int32_t epsg, std::string& why,
                     const TimageWriteOptions* options) {
  const std::string e = webExportExt(filename);
  const TimageFormat format = e == "png"                  ? TimageFormat::png
                              : e == "jpg" || e == "jpeg" ? TimageFormat::jpeg
                              : e == "tif" || e == "tiff" ? TimageFormat::tiff
                                                          : TimageFormat::bmp;
  // Encoded in memory, then written once through the temporary file that is
  // renamed over the target.
  std::vector<uint8_t> bytes;
  if (!encodeImage(format, bm, bytes, options)) {
    why = "cannot write " + filename + ": " + platform::lastError();
    return false;
  }
  platform::TsaveFile f;
  if (!f.begin(filename, why, true)) return false;
  if (!f.write(bytes.data(), bytes.size(), why)) {
    f.cancel();
    return false;
  }
  bytes = {};
  if (!f.commit(why)) return false;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.10f\n0\n0\n%.10f\n%.10f\n%.10f\n", mp, -mp, leftx + mp / 2,
                topy - mp / 2);
  if (!platform::saveFileBytes(webWorldFileName(filename), buf, why)) return false;
  return writeImagePrj(filename, projType, epsg, why);
}

} // namespace korvane
