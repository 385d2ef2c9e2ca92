// The raster manager's saving with calibration: savetofile (three forms),
// ZQcalibrate, MakeWorldFile (corner and centre forms), CalibrateAllWays and
// convertFile.
//
// Every writer places the image where the readers of r_bitMan.cpp find it
// again: world-file lines 5 and 6 are the centre of the top-left pixel, the
// GeoTIFF tie point and the calibration block hold the outer top-left corner.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/jp2_codec.h"
#include "raster/r_bitMan.h"
#include "raster/r_ecwCompress.h"
#include "raster/r_geoTiff.h"
#include "raster/r_raster_internal.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

bool saveHasWorldFile(int32_t type) {
  return type == file_bmp || type == file_tif || type == file_jpeg || type == file_png ||
         type == file_gif;
}

// "bpw", "tfw", "jgw", "pgw" or "gfw" after the image name's last dot; empty for
// other types or a name without a dot in its last part.
std::string saveWorldName(const std::string& name, int32_t type) {
  const char* ext = type == file_bmp    ? "bpw"
                    : type == file_tif  ? "tfw"
                    : type == file_jpeg ? "jgw"
                    : type == file_png  ? "pgw"
                    : type == file_gif  ? "gfw"
                                        : nullptr;
  const size_t dot = name.find_last_of('.'), slash = name.find_last_of('/');
  if (!ext || dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(0, dot + 1) + ext;
}

// Six numbers, each right-aligned in 20 characters with 8 decimals and "."
// as the separator, lines ended by CR LF; saved by rename.
bool saveWorldLines(const std::string& worldName, const double (&v)[6]) {
  std::string text;
  for (double d : v) {
    const std::string n = fixedText(d == 0 ? 0.0 : d, 8);
    text += std::string(n.size() < 20 ? 20 - n.size() : 0, ' ') + n + "\r\n";
  }
  std::string why;
  return platform::saveFileBytes(worldName, text, why);
}

} // namespace

// The image in the format of its type; TIFF with the GeoTIFF tags of the
// outer top-left corner (x1, y2) and pixels mp wide and mpy high when tiffTags.
bool TbitMan::writeImage(TdibSection& b, const std::string& filename, int32_t type, double x1,
                         double y2, double mp, double mpy, bool tiffTags) {
  bool ok = false;
  switch (type) {
  case file_bmp:
    ok = writeBmp(filename, b);
    break;
  case file_tif: {
    TimageWriteOptions o;
    if (tiffTags) o.tiffTags = rasterint::geoTiffTags(mp, mpy, x1, y2, epsgCode);
    ok = writeTiff(filename, b, &o);
    break;
  }
  case file_jpeg:
    ok = writeJpeg(filename, b);
    break;
  case file_png:
    ok = writePng(filename, b);
    break;
  case file_gif:
    ok = writeGif(filename, b);
    break;
  case file_jp2: {
    Tjp2Georef geo;
    geo.present = mp > 0 && std::isfinite(mp);
    geo.x1 = x1, geo.y2 = y2, geo.mpx = mp, geo.mpy = mpy, geo.epsg = epsgCode;
    ok = writeJp2(filename, b, geo);
    break;
  }
  case file_ecw: {
    const bool calib = mp > 0 && std::isfinite(mp);
    if (calib && mpy != mp) {
      seterr("ECW is calibrated with square pixels only");
      return false;
    }
    // The library writes a temporary file beside the target, which replaces
    // it when complete.
    platform::TsaveFile save;
    std::string why;
    if (!save.begin(filename, why)) {
      seterr("cannot write \"" + filename + "\": " + why);
      return false;
    }
    if (!NewCalibratedFile(save.path(), b, calib ? x1 : 0, calib ? y2 - b.height() * mp : 0,
                           calib ? mp : 1, *this))
      return false;
    if (!save.commit(why)) {
      seterr("cannot replace \"" + filename + "\": " + why);
      return false;
    }
    return true;
  }
  default:
    seterr("\"" + filename + "\" names no image type that can be written");
    return false;
  }
  if (!ok) seterr("cannot write \"" + filename + "\": " + platform::lastError());
  return ok;
}

bool TbitMan::savetofile(TdibSection& b, const std::string& filename) {
  return savetofile(b, filename, 0, 0, 0, 0, false);
}

bool TbitMan::savetofile(TdibSection& b, const std::string& filename, double x1, double y1,
                         double mp, bool UseZQcalibration) {
  return savetofile(b, filename, x1 + b.width() * mp / 2, y1 + b.height() * mp / 2, mp, 0,
                    UseZQcalibration);
}

bool TbitMan::savetofile(TdibSection& b, const std::string& filename, double cx, double cy,
                         double mp, double rotation, bool UseZQcalibration) {
  return savetofile(b, filename, cx, cy, mp, mp, rotation, UseZQcalibration);
}

bool TbitMan::savetofile(TdibSection& b, const std::string& filename, double cx, double cy,
                         double mp, double mpy, double rotation, bool UseZQcalibration) {
  setproc("savetofile");
  ProcGuard g(*this);
  if (!b.ok()) {
    seterr("an empty bitmap cannot be saved");
    return g.fail();
  }
  const int32_t type = osFileTypes().getFileType(filename);
  const int32_t w = b.width(), h = b.height();
  const bool calib = mp > 0 && std::isfinite(mp) && std::isfinite(cx) && std::isfinite(cy);
  if (calib && !(mpy > 0 && std::isfinite(mpy))) {
    seterr("a pixel height must be above 0");
    return g.fail();
  }
  const bool square = !calib || mpy == mp;
  const double x1 = cx - w * mp / 2, y2 = cy + h * mpy / 2;
  const bool zq = UseZQcalibration && type != file_png;
  if (zq && !square) {
    seterr("the calibration block holds square pixels only");
    return g.fail();
  }
  const bool tags = calib && type == file_tif && !zq && rotation == 0;
  const bool flat = calib && rotation == 0;
  if (!writeImage(b, filename, type, x1, y2, flat ? mp : 0, flat ? mpy : 0, tags)) return g.fail();
  if (!calib || !saveHasWorldFile(type)) return true;
  if (zq) return g.result(ZQcalibrate(filename, w, h, x1, y2, mp));
  return g.result(MakeWorldFile(filename, w, h, cx, cy, mp, mpy, rotation));
}

bool TbitMan::ZQcalibrate(const std::string& filename, int32_t width, int32_t height, double x1,
                          double y2, double mp) {
  if (korvane::ZQcalibrate(filename, width, height, x1, y2, mp)) return true;
  seterr("cannot append the calibration block to \"" + filename + "\": " + imageFileError());
  return false;
}

bool TbitMan::MakeWorldFile(const std::string& filename, int32_t width, int32_t height, double x1,
                            double y1, double mp) {
  return MakeWorldFile(filename, width, height, x1 + width * mp / 2, y1 + height * mp / 2, mp, 0);
}

// Lines 1 to 4 turn the image clockwise by rotation degrees; lines 5 and 6
// are the centre of the top-left pixel: with r half the distance between the
// centres of the corner pixels of the diagonal and beta its angle, X = cx -
// r cos(beta + theta), Y = cy + r sin(beta + theta).
bool TbitMan::MakeWorldFile(const std::string& filename, int32_t w, int32_t h, double cx, double cy,
                            double mp, double rotation) {
  return MakeWorldFile(filename, w, h, cx, cy, mp, mp, rotation);
}

// Unrotated, line 4 is minus the pixel height mpy; a rotation turns pixels
// of mp by mp (and refuses others).
bool TbitMan::MakeWorldFile(const std::string& filename, int32_t w, int32_t h, double cx, double cy,
                            double mp, double mpy, double rotation) {
  const int32_t type = osFileTypes().getFileType(filename);
  const std::string wf = saveWorldName(filename, type);
  if (w <= 0 || h <= 0 || !(mp > 0) || !(mpy > 0) || wf.empty()) {
    seterr("no world file for \"" + filename + "\"");
    return false;
  }
  if (rotation != 0 && mpy != mp) {
    seterr("a turned world file needs square pixels");
    return false;
  }
  const double t = rotation * M_PI / 180;
  const double r = std::sqrt(double(w - 1) * (w - 1) + double(h - 1) * (h - 1)) * mp / 2;
  const double beta = std::atan2(double(h - 1), double(w - 1));
  const double v[6] = {rotation == 0 ? mp : mp * std::cos(t),
                       rotation == 0 ? 0 : -mp * std::sin(t),
                       rotation == 0 ? 0 : -mp * std::sin(t),
                       rotation == 0 ? -mpy : -mp * std::cos(t),
                       rotation == 0 ? cx - (w - 1) * mp / 2 : cx - r * std::cos(beta + t),
                       rotation == 0 ? cy + (h - 1) * mpy / 2 : cy + r * std::sin(beta + t)};
  if (!saveWorldLines(wf, v)) {
    seterr("cannot write \"" + wf + "\"");
    return false;
  }
  return true;
}

bool TbitMan::CalibrateAllWays(const std::string& filename, int32_t w, int32_t h, double cx,
                               double cy, double mp, double rotation) {
  setproc("CalibrateAllWays");
  ProcGuard g(*this);
  bool ok = MakeWorldFile(filename, w, h, cx, cy, mp, rotation);
  if (rotation != 0) return g.result(ok);
  const double x1 = cx - w * mp / 2, y2 = cy + h * mp / 2;
  if (osFileTypes().getFileType(filename) == file_tif) {
    TgeoTiff gt;
    if (!gt.setcalibration(filename, mp, x1, y2, epsgCode)) {
      seterr(gt.err());
      ok = false;
    }
  }
  return g.result(ZQcalibrate(filename, w, h, x1, y2, mp) && ok);
}

bool TbitMan::convertFile(const std::string& source, const std::string& target) {
  setproc("convertFile");
  ProcGuard g(*this);
  TdibSection bm;
  int32_t w = 0, h = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 1;
  if (!calibrated(source, w, h, x1, y1, x2, y2, mp)) x1 = 0, y1 = 0, mp = 1, y2 = 0;
  if (!loadFile(bm, source, osFileTypes().getFileType(source))) return g.fail();
  // The pixel height from the calibrated extent: pixels taller or shorter
  // than wide keep it.
  double mpy = y2 > y1 && bm.height() > 0 ? (y2 - y1) / bm.height() : mp;
  if (std::fabs(mpy - mp) <= 1e-9 * mp) mpy = mp;
  if (!savetofile(bm, target, x1 + bm.width() * mp / 2, y1 + bm.height() * mpy / 2, mp, mpy, 0,
                  false))
    return g.fail();
  // PNG keeps its world file alone; JPEG 2000 carries its georeference
  // inside; the calibration block holds square pixels only.
  const int32_t type = osFileTypes().getFileType(target);
  if (type != file_png && type != file_jp2 && mpy == mp &&
      !ZQcalibrate(target, bm.width(), bm.height(), x1, y1 + bm.height() * mp, mp))
    return g.fail();
  return true;
}

} // namespace korvane
