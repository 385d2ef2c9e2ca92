// The raster manager: creation, the cache of raster image objects, the
// calibration search and the loaders. Saving is in r_bitMan_save.cpp,
// sampling and resizing in r_bitMan_process.cpp.
#include "raster/r_bitMan.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "raster/r_ecw.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "platform/core/pl_error.h"
#include "platform/core/pl_random.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/jp2_codec.h"
#include "platform/shell/sh_library.h"
#include "raster/r_geoTiff.h"
#include "raster/r_sid.h"
#include "raster/r_tile.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

std::unique_ptr<TbitMan> bitmanInstance;

// Days since 30 December 1899, universal time: the date form of Tos.
double bitmanNow() {
  using namespace std::chrono;
  const double secs = duration<double>(system_clock::now().time_since_epoch()).count();
  return secs / 86400.0 + 25569.0;
}

// The loaded bitmap as 24-bit BGR; false when it cannot be made.
bool bitmanTo24(const TdibSection& src, TdibSection& out) {
  if (!out.create(src.width(), src.height(), 24)) return false;
  for (int32_t y = 0; y < src.height(); y++) {
    uint8_t* d = out.scanLine(y);
    const uint8_t* s = src.scanLine(y);
    for (int32_t x = 0; x < src.width(); x++, d += 3) {
      if (src.bitCount() == 24) {
        d[0] = s[3 * x], d[1] = s[3 * x + 1], d[2] = s[3 * x + 2];
      } else if (src.bitCount() == 32) {
        d[0] = s[4 * x], d[1] = s[4 * x + 1], d[2] = s[4 * x + 2];
      } else {
        const TColorRef c = src.pixel(x, y);
        d[0] = GetBValue(c), d[1] = GetGValue(c), d[2] = GetRValue(c);
      }
    }
  }
  return true;
}

} // namespace

// Stretches a 24-bit bitmap onto another 24-bit bitmap: each target pixel the
// mean of the source pixels it covers when shrinking in both directions,
// else the source pixel under its centre.
void bitmanStretch24(const TdibSection& src, TdibSection& dst) {
  const int32_t sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  const bool shrink = dw <= sw && dh <= sh;
  for (int32_t y = 0; y < dh; y++) {
    uint8_t* d = dst.scanLine(y);
    const int32_t ya = int32_t(int64_t(y) * sh / dh);
    const int32_t yb = std::max(ya + 1, int32_t(int64_t(y + 1) * sh / dh));
    for (int32_t x = 0; x < dw; x++, d += 3) {
      if (shrink) {
        const int32_t xa = int32_t(int64_t(x) * sw / dw);
        const int32_t xb = std::max(xa + 1, int32_t(int64_t(x + 1) * sw / dw));
        uint32_t sum[3] = {0, 0, 0}, n = 0;
        for (int32_t yy = ya; yy < yb && yy < sh; yy++) {
          const uint8_t* s = src.scanLine(yy) + 3 * xa;
          for (int32_t xx = xa; xx < xb && xx < sw; xx++, s += 3, n++)
            sum[0] += s[0], sum[1] += s[1], sum[2] += s[2];
        }
        for (int i = 0; i < 3; i++) d[i] = uint8_t(n ? (sum[i] + n / 2) / n : 255);
      } else {
        const int32_t sx = std::min(sw - 1, int32_t((x + 0.5) * sw / dw));
        const int32_t sy = std::min(sh - 1, int32_t((y + 0.5) * sh / dh));
        const uint8_t* s = src.scanLine(sy) + 3 * sx;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
    }
  }
}

TbitMan& getBitman() {
  if (!bitmanInstance) bitmanInstance = std::make_unique<TbitMan>();
  return *bitmanInstance;
}

void freeBitman() {
  bitmanInstance.reset();
}

// The folder of the MrSID library: "MrSid/" in the add-on folder when that
// exists, else the program folder.
std::string bitmanSidFolder() {
  if (!osFiles().addonDir.empty() && osFiles().DirectoryExists(osFiles().addonDir))
    return osFiles().addonDir + "MrSid/";
  return osFiles().basedir();
}

// The ECW library is bound through the graphics loader; the MrSID library
// is only looked for here and bound by its reader.
TbitMan::TbitMan() {
  log("create Tbitman start");
  fIsECW = ecwValid();
  fIsSid = osFiles().FileExists(bitmanSidFolder() + "ltidsdk" + platform::libraryExtension());
  log("create Tbitman finish");
}

TbitMan::~TbitMan() = default;

void TbitMan::preview(TdibSection* bm) {
  if (onPreview) onPreview(bm);
}

// ---- cache ----

Ttile* TbitMan::find(uint32_t uid) const {
  for (const auto& [u, t] : tiles)
    if (u == uid) return t.get();
  return nullptr;
}

Ttile* TbitMan::add(uint32_t uid) {
  if (Ttile* t = find(uid)) return t;
  tiles.emplace_back(uid, std::make_unique<Ttile>());
  return tiles.back().second.get();
}

void TbitMan::freeTile(uint32_t uid) {
  for (auto it = tiles.begin(); it != tiles.end(); ++it)
    if (it->first == uid) {
      tiles.erase(it);
      return;
    }
}

// A current object is one for the same name cached after the file's date
// (the later of its creation and its last change, so that a file rewritten in
// place counts as changed too); stale ones are dropped on the way. A new
// object gets a random uid not in use (drawn again until free).
uint32_t TbitMan::findOrAdd(const std::string& filename) {
  const double fileDate =
      std::max(osFiles().FileDateTime(filename), osFiles().FileLastModified(filename));
  for (auto it = tiles.begin(); it != tiles.end();) {
    if (it->second->fname == filename) {
      if (it->second->filedate > fileDate) return it->first;
      it = tiles.erase(it);
      continue;
    }
    ++it;
  }
  static std::mt19937 rng{uint32_t(platform::randomWord())};
  std::uniform_int_distribution<uint32_t> pick(0, 999999998);
  uint32_t uid = pick(rng);
  while (find(uid)) uid = pick(rng);
  Ttile* t = add(uid);
  t->setfile(filename);
  t->filedate = bitmanNow();
  return uid;
}

// ---- calibration ----

int32_t TbitMan::depthFromFormat(int32_t bitCount) {
  switch (bitCount) {
  case 1:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32:
    return bitCount;
  default:
    return 0;
  }
}

// A world file "name up to its last dot" + ext, read as every GIS writes it
// (lines 5 and 6 the centre of the top-left pixel); with the feet option the
// numbers are feet. False, the extent uncalibrated, when there is none or it
// cannot be used.
bool TbitMan::worldFile(const std::string& filename, const char* ext, int32_t width, int32_t height,
                        double& x1, double& y1, double& x2, double& y2, double& mp) {
  const size_t dot = filename.find_last_of('.');
  const size_t slash = filename.find_last_of('/');
  double a = 0, b = 0, m = 1, my = 1;
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      !osFiles().FileExists(filename.substr(0, dot + 1) + ext) ||
      !getWorldFile(filename.substr(0, dot + 1) + ext, a, b, m, my)) {
    x1 = y1 = 0;
    x2 = width;
    y2 = height;
    mp = 1;
    return false;
  }
  if (os.worldfilesinfeet) a *= 0.3048, b *= 0.3048, m *= 0.3048, my *= 0.3048;
  x1 = a;
  y2 = b;
  mp = m;
  x2 = x1 + mp * width;
  y1 = y2 - my * height;
  return true;
}

namespace {

// True when two extents of one image agree to a thousandth of a pixel.
bool bitmanSamePlace(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                     double bx2, double by2, double mp) {
  const double tol = 1e-3 * std::abs(mp);
  return std::abs(ax1 - bx1) <= tol && std::abs(ay1 - by1) <= tol && std::abs(ax2 - bx2) <= tol &&
         std::abs(ay2 - by2) <= tol;
}

std::string bitmanBoxText(double x1, double y1, double x2, double y2) {
  char t[160];
  snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f", x1, y1, x2, y2);
  return t;
}

} // namespace

bool TbitMan::calibrated(const std::string& filename, int32_t& width, int32_t& height,
                         int32_t& bitdepth, double& x1, double& y1, double& x2, double& y2,
                         double& mp) {
  setproc("calibrated");
  ProcGuard g(*this);
  bitdepth = 0;
  calibType = calib_none;
  bool result = false;
  std::string tiffRefused; // why the GeoTIFF tags cannot place the image; empty when they can
  const int32_t type = osFileTypes().getFileType(filename);
  // The world file of the image's own form, else the ".wld" that GDAL and
  // other tools write for any image.
  auto world = [&](const char* ext) {
    return worldFile(filename, ext, width, height, x1, y1, x2, y2, mp) ||
           worldFile(filename, "wld", width, height, x1, y1, x2, y2, mp);
  };
  switch (type) {
  case file_bmp: {
    int32_t w = 0, h = 0, d = 24;
    if (GetBmpSize(filename, w, h, d)) width = w, height = std::abs(h), bitdepth = d ? d : 24;
    result = worldFile(filename, "bpw", width, height, x1, y1, x2, y2, mp) || world("bmw");
    break;
  }
  case file_tif: {
    int32_t w = 0, h = 0, d = 1;
    if (GetTifSize(filename, w, h, d)) width = w, height = h, bitdepth = d;
    // The GeoTIFF tags win over a world file beside the image, as in GDAL;
    // a world file that places the image elsewhere is noted in the log.
    TgeoTiff gt;
    double m = 1, a = 0, b = 0;
    const bool tagged = gt.getcalibration(filename, m, a, b);
    if (!tagged && gt.unplaceable) tiffRefused = gt.err();
    if (tagged) {
      mp = m, x1 = a, y2 = b;
      const double my = gt.mpy > 0 ? gt.mpy : mp;
      x2 = x1 + width * mp;
      y1 = y2 - height * my;
      double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0, wmp = 0;
      if ((worldFile(filename, "tfw", width, height, wx1, wy1, wx2, wy2, wmp) ||
           worldFile(filename, "wld", width, height, wx1, wy1, wx2, wy2, wmp)) &&
          !bitmanSamePlace(x1, y1, x2, y2, wx1, wy1, wx2, wy2, mp))
        korvane::log("the world file of \"" + filename + "\" disagrees with its GeoTIFF tags (" +
                     bitmanBoxText(wx1, wy1, wx2, wy2) + " against " +
                     bitmanBoxText(x1, y1, x2, y2) + "); the tags are used");
      calibType = calib_geotiff;
      return true;
    }
    result = world("tfw");
    break;
  }
  case file_jpeg: {
    int32_t w = 0, h = 0;
    if (GetJPGSize(filename, w, h)) width = w, height = h;
    bitdepth = 24;
    result = worldFile(filename, "jgw", width, height, x1, y1, x2, y2, mp) || world("jpw");
    break;
  }
  case file_png: {
    int32_t w = 0, h = 0;
    if (GetPNGSize(filename, w, h)) width = w, height = h;
    bitdepth = 24;
    result = world("pgw");
    break;
  }
  case file_gif: {
    TimageInfo info;
    if (probeImage(filename, info)) width = info.width, height = info.height;
    bitdepth = 8;
    result = world("gfw");
    break;
  }
  case file_jp2: {
    // OpenJPEG reads JPEG 2000 here; a world file beside it wins over the
    // GeoJP2 box inside.
    Tjp2Info info;
    if (!probeJp2(filename, info)) {
      seterr("cannot read \"" + filename + "\": " + platform::lastError());
      return g.fail();
    }
    width = info.width, height = info.height, bitdepth = 24;
    if (world("j2w")) {
      calibType = calib_world;
      return true;
    }
    if (info.geo.present && info.geo.mpx > 0) {
      x1 = info.geo.x1, y2 = info.geo.y2, mp = info.geo.mpx;
      x2 = x1 + width * mp;
      y1 = y2 - height * mp;
      calibType = calib_integral;
      return true;
    }
    x1 = y1 = 0, x2 = width, y2 = height, mp = 1;
    seterr("\"" + filename + "\" is not calibrated");
    return g.fail();
  }
  case file_ecw: {
    if (!fIsECW) {
      seterr("ecw absent");
      return g.fail();
    }
    TecwLite r;
    r.setname(filename);
    if (r.fname.empty()) {
      seterr("cannot open \"" + filename + "\": " + r.err());
      return g.fail();
    }
    width = r.fwidth, height = r.fheight, bitdepth = 24;
    x1 = r.fx1, y1 = r.fy1, x2 = r.fx2, y2 = r.fy2, mp = r.fmperp;
    calibType = calib_integral;
    return true;
  }
  case file_sid: {
    if (!fIsSid) {
      seterr("MrSID images cannot be read on this system");
      return g.fail();
    }
    Tsid r(bitmanSidFolder());
    if (!r.setname(filename)) {
      seterr(r.err());
      return g.fail();
    }
    width = int32_t(r.fwidth), height = int32_t(r.fheight), bitdepth = 24;
    x1 = r.fminx, y1 = r.fminy, x2 = r.fmaxx, y2 = r.fmaxy, mp = r.fmpp;
    calibType = calib_integral;
    return true;
  }
  default:
    seterr("\"" + filename + "\" is no raster type with a calibration");
    return g.fail();
  }
  if (result) {
    calibType = calib_world;
    return true;
  }
  x1 = y1 = 0;
  x2 = width;
  y2 = height;
  mp = 1;
  std::ifstream f(filename, std::ios::binary);
  if (!f) {
    seterr("cannot open \"" + filename + "\"");
    return g.fail();
  }
  uint8_t tail[2] = {0, 0};
  f.seekg(-2, std::ios::end);
  const bool haveTail = bool(f.read(reinterpret_cast<char*>(tail), 2));
  f.close();
  double a = 0, b = 0, m = 1;
  // Versions 3 and 4 have a layout; a marker after any other version byte is
  // taken as no block.
  if (haveTail && tail[1] == 0xED && tail[0] <= 4 && getZQcalibration(filename, a, b, m) && m > 0 &&
      std::isfinite(m)) {
    x1 = a, y2 = b, mp = m;
    x2 = x1 + mp * width;
    y1 = y2 - mp * height;
    calibType = calib_ZQ;
    return true;
  }
  calibType = calib_OS;
  double c = 0, d = 0;
  if (width > 0 && OScalibration(filename, width, height, a, b, c, d, m)) {
    x1 = a, y1 = b, x2 = c, y2 = d;
    mp = (x2 - x1) / width;
    return true;
  }
  x1 = y1 = 0;
  x2 = width;
  y2 = height;
  mp = 1;
  seterr(tiffRefused.empty() ? "\"" + filename + "\" is not calibrated" : tiffRefused);
  return g.fail();
}

bool TbitMan::calibrated(const std::string& filename, int32_t& width, int32_t& height, double& x1,
                         double& y1, double& x2, double& y2, double& mp) {
  int32_t d = 0;
  return calibrated(filename, width, height, d, x1, y1, x2, y2, mp);
}

bool TbitMan::calibrated(const std::string& filename, double& x1, double& y1, double& x2,
                         double& y2, double& mp) {
  int32_t w = 0, h = 0, d = 0;
  return calibrated(filename, w, h, d, x1, y1, x2, y2, mp);
}

bool TbitMan::calibrated(const std::string& filename) {
  double a, b, c, d, e;
  return calibrated(filename, a, b, c, d, e);
}

bool TbitMan::isMono(const std::string& filename) {
  int32_t w = 0, h = 0, d = 0;
  double a, b, c, e, f;
  calibrated(filename, w, h, d, a, b, c, e, f);
  return d == 1;
}

std::string TbitMan::InfoStr(const std::string& filename) {
  int32_t w = 0, h = 0, d = 0;
  double x1, y1, x2, y2, mp;
  const bool calib = calibrated(filename, w, h, d, x1, y1, x2, y2, mp);
  std::string s = std::to_string(w) + " x " + std::to_string(h) + " " +
                  osText().wd("general", "pixels") + ", " +
                  (d == 1 ? osText().wd("general", "monochrome") : std::to_string(d) + "bit");
  if (calib)
    s += "\r" + osText().wd("general", "calibrated") + "  " + osNumbers().DoubleToString(mp, 4) +
         " " + osText().wd("units", "metres per pixel");
  return s;
}

bool TbitMan::getBitDepth(const std::string& filename, int32_t& bitdepth) {
  int32_t w = 0, h = 0, d = 24;
  bitdepth = 24;
  const int32_t type = osFileTypes().getFileType(filename);
  if (type == file_bmp && GetBmpSize(filename, w, h, d)) bitdepth = d ? d : 24;
  if (type == file_tif && GetTifSize(filename, w, h, d)) bitdepth = d;
  return true;
}

bool TbitMan::getWidthHeight(const std::string& filename, int32_t& width, int32_t& height) {
  int32_t w = 0, h = 0, d = 0;
  bool ok = false;
  switch (osFileTypes().getFileType(filename)) {
  case file_bmp:
    ok = GetBmpSize(filename, w, h, d);
    h = std::abs(h);
    break;
  case file_tif:
    ok = GetTifSize(filename, w, h, d);
    break;
  case file_jpeg:
    ok = GetJPGSize(filename, w, h);
    break;
  case file_png:
    ok = GetPNGSize(filename, w, h);
    break;
  default:
    break;
  }
  if (ok) width = w, height = h;
  return ok;
}

// ---- loading ----

// The whole file into bm by type: BMP, TIFF, JPEG, PNG and GIF through the image
// codecs in their own depth, ECW and JPEG 2000 through the ECW library at
// their own resolution (24-bit).
bool TbitMan::loadFile(TdibSection& bm, const std::string& filename, int32_t type) {
  switch (type) {
  case file_bmp:
  case file_tif:
  case file_jpeg:
  case file_png:
  case file_gif: {
    TdibSection t;
    if (!readImage(filename, t)) {
      seterr("cannot read \"" + filename + "\": " + platform::lastError());
      return false;
    }
    bm = std::move(t);
    return true;
  }
  case file_jp2: {
    TdibSection t;
    if (!readJp2Window(filename, TRect{0, 0, INT32_MAX, INT32_MAX}, 0, t)) {
      seterr("cannot read \"" + filename + "\": " + platform::lastError());
      return false;
    }
    bm = std::move(t);
    return true;
  }
  case file_ecw: {
    TecwLite r;
    r.setname(filename);
    if (r.fname.empty()) {
      seterr("cannot open \"" + filename + "\": " + r.err());
      return false;
    }
    const int32_t w = r.fwidth, h = r.fheight;
    const int64_t rowL = (int64_t(w + 1) * 3 + 3) / 4 * 4;
    if (w <= 0 || h <= 0 || int64_t(w) * h > kDefaultMaxImagePixels) {
      seterr("\"" + filename + "\" is too large to load whole");
      return false;
    }
    std::vector<uint8_t> buf(size_t(rowL * h), 255);
    // The file view's extract is one pixel wider than the whole pixels asked
    // for: asking for w - 1 gives the image at its own resolution.
    r.GetExtract(buf.data(), int32_t(rowL), h, 0, 0, w, h,
                 w > 1 ? r.fmperp * w / (w - 1) : r.fmperp);
    TdibSection t;
    if (!t.create(w, h, 24)) {
      seterr("cannot make a bitmap of " + std::to_string(w) + " x " + std::to_string(h));
      return false;
    }
    for (int32_t y = 0; y < h; y++)
      std::memcpy(t.scanLine(y), buf.data() + size_t(rowL) * size_t(h - 1 - y), size_t(w) * 3);
    bm = std::move(t);
    return true;
  }
  case file_sid: {
    Tsid r(bitmanSidFolder());
    TdibSection t;
    if (!r.setname(filename) || int64_t(r.fwidth) * r.fheight > kDefaultMaxImagePixels ||
        !t.create(int32_t(r.fwidth), int32_t(r.fheight), 24)) {
      seterr("cannot read \"" + filename + "\": " + r.err());
      return false;
    }
    t.fill(0xFFFFFF);
    if (!r.DrawToBMP(t, (r.fminx + r.fmaxx) / 2, (r.fminy + r.fmaxy) / 2, r.fmpp)) {
      seterr("cannot read \"" + filename + "\": " + r.err());
      return false;
    }
    bm = std::move(t);
    return true;
  }
  default:
    seterr("\"" + filename + "\" is of a type that cannot be loaded");
    return false;
  }
}

bool TbitMan::GetAsBmp(TdibSection& bm, const std::string& filename, double& x1, double& y1,
                       double& mp, double magnify, bool smoothen) {
  setproc("GetAsBmp");
  ProcGuard g(*this);
  int32_t w = 0, h = 0;
  double x2 = 0, y2 = 0;
  if (!calibrated(filename, w, h, x1, y1, x2, y2, mp)) x1 = 0, y1 = 0, mp = 1;
  const int32_t type = osFileTypes().getFileType(filename);
  if (magnify == 1) return g.result(loadFile(bm, filename, type));
  if (!(magnify > 0) || !std::isfinite(magnify)) {
    seterr("a magnification must be above 0");
    return g.fail();
  }
  TdibSection loaded, src;
  if (!loadFile(loaded, filename, type)) return g.fail();
  if (!bitmanTo24(loaded, src)) {
    seterr("cannot make a 24-bit copy of \"" + filename + "\"");
    return g.fail();
  }
  loaded.clear();
  const double nw = std::nearbyint(src.width() * magnify),
               nh = std::nearbyint(src.height() * magnify);
  TdibSection out;
  if (nw < 1 || nh < 1 || nw * nh > double(kDefaultMaxImagePixels) ||
      !out.create(int32_t(nw), int32_t(nh), 24)) {
    seterr("cannot make a bitmap of " + std::to_string(int64_t(nw)) + " x " +
           std::to_string(int64_t(nh)));
    return g.fail();
  }
  mp /= magnify;
  if (magnify < 1 || !smoothen) {
    bitmanStretch24(src, out);
    preview(&out);
  } else {
    const int32_t step = std::max(1, out.height() / 20);
    for (int32_t r = 0; r < out.height(); r++) {
      uint8_t* d = out.scanLine(r);
      for (int32_t c = 0; c < out.width(); c++, d += 3) {
        const int32_t col = SmoothenColour(src, c / magnify, r / magnify);
        d[0] = uint8_t(col >> 16), d[1] = uint8_t(col >> 8), d[2] = uint8_t(col);
      }
      if (r % step == 0 || r == out.height() - 1) preview(&out);
    }
  }
  preview(nullptr);
  bm = std::move(out);
  return true;
}

bool TbitMan::GetAsBmp(TdibSection& bm, const std::string& filename, double& x1, double& y1,
                       double& mp) {
  return GetAsBmp(bm, filename, x1, y1, mp, 1, false);
}

bool TbitMan::GetAsBmp(TdibSection& bm, const std::string& filename) {
  double a, b, c;
  return GetAsBmp(bm, filename, a, b, c, 1, false);
}

bool TbitMan::GetAsBmp(TdibSection& bm, const std::string& filename, const TRect& box) {
  setproc("GetAsBmp");
  ProcGuard g(*this);
  const int32_t type = osFileTypes().getFileType(filename);
  TdibSection whole;
  if (type == file_tif || type == file_jpeg || type == file_png || type == file_bmp ||
      type == file_gif) {
    TimageReadOptions o;
    o.window = box;
    TdibSection t;
    if (!readImage(filename, t, &o)) {
      seterr("cannot read the rectangle of \"" + filename + "\": " + platform::lastError());
      return g.fail();
    }
    bm = std::move(t);
    return true;
  }
  if (type == file_jp2) {
    TdibSection t;
    if (!readJp2Window(filename, box, 0, t)) {
      seterr("cannot read the rectangle of \"" + filename + "\": " + platform::lastError());
      return g.fail();
    }
    bm = std::move(t);
    return true;
  }
  if (type == file_sid) {
    Tsid r(bitmanSidFolder());
    TdibSection t;
    if (!r.setname(filename) || box.right <= box.left || box.bottom <= box.top ||
        !t.create(box.right - box.left, box.bottom - box.top, 24)) {
      seterr("cannot read the rectangle of \"" + filename + "\": " + r.err());
      return g.fail();
    }
    t.fill(0xFFFFFF);
    if (!r.DrawToBMP(t, r.fminx + (box.left + box.right) / 2.0 * r.fmpp,
                     r.fmaxy - (box.top + box.bottom) / 2.0 * r.fmpp, r.fmpp)) {
      seterr(r.err());
      return g.fail();
    }
    bm = std::move(t);
    return true;
  }
  if (!loadFile(whole, filename, type)) return g.fail();
  const int32_t l = std::max(0, box.left), t = std::max(0, box.top);
  const int32_t r = std::min(whole.width(), box.right), b = std::min(whole.height(), box.bottom);
  TdibSection out;
  if (r <= l || b <= t || !out.create(r - l, b - t, 24)) {
    seterr("the rectangle misses the image");
    return g.fail();
  }
  for (int32_t y = t; y < b; y++)
    std::memcpy(out.scanLine(y - t), whole.scanLine(y) + 3 * l, size_t(r - l) * 3);
  bm = std::move(out);
  return true;
}

namespace {

// Writes a memory image to a temporary file, calls read with its name and
// deletes the file.
template <class F>
bool bitmanFromMemory(TbitMan& b, int32_t fileType, const std::vector<uint8_t>& stream, F read) {
  const std::string ext = osFileTypes().getEXT(fileType);
  if (ext.empty() || stream.empty()) {
    b.seterr("no image of that type in memory");
    return false;
  }
  // A name of its own in the temporary folder, made there for this read.
  const std::string name = osFiles().tempfilename(ext[0] == '.' ? ext.substr(1) : ext);
  if (name.empty()) {
    b.seterr("no temporary file for the image");
    return false;
  }
  {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    if (!f) {
      b.seterr("cannot write \"" + name + "\"");
      return false;
    }
  }
  const bool ok = read(name);
  std::remove(name.c_str());
  return ok;
}

} // namespace

bool TbitMan::GetAsBmp(TdibSection& bm, int32_t fileType, const std::vector<uint8_t>& stream) {
  return bitmanFromMemory(*this, fileType, stream,
                          [&](const std::string& n) { return GetAsBmp(bm, n); });
}

bool TbitMan::GetAsBmp(TdibSection& bm, int32_t fileType, const std::vector<uint8_t>& stream,
                       const TRect& box) {
  return bitmanFromMemory(*this, fileType, stream,
                          [&](const std::string& n) { return GetAsBmp(bm, n, box); });
}

// ---- raster image object ----

void Ttile::clear() {
  fname.clear();
  fType = width = height = bitdepth = 0;
  x1 = y1 = x2 = y2 = 0;
  mp = 1;
  calibrated = false;
  hasAlpha = false;
  memBm.reset();
  monochromeBm.reset();
  ecw.reset();
  sid.reset();
  externalBm = nullptr;
  id = alias = stretchMode = -1;
  resting = false;
}

bool Ttile::setfile(const std::string& filename) {
  return setfile(filename, osFileTypes().getFileType(filename));
}

bool Ttile::setfile(const std::string& filename, int32_t filetype, double ax1, double ay1,
                    double ax2, double ay2) {
  if (!setfile(filename, filetype)) return false;
  x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2;
  if ((fType == file_bmp || fType == file_tif || fType == file_jpeg || fType == file_png) &&
      width > 0)
    mp = (x2 - x1) / width;
  calibrated = true;
  return true;
}

bool Ttile::setfile(const std::string& filename, int32_t filetype) {
  clear();
  if (!osFiles().FileExists(filename)) {
    seterr("\"" + filename + "\" does not exist");
    return false;
  }
  TbitMan& b = getBitman();
  fname = filename;
  fType = filetype;
  calibrated = b.calibrated(filename, width, height, bitdepth, x1, y1, x2, y2, mp);
  if (fType == file_bmp || fType == file_tif || fType == file_png || fType == file_gif) {
    TimageInfo info;
    hasAlpha = probeImage(filename, info) && (info.hasAlpha || info.transparentIndex >= 0);
  }
  return true;
}

} // namespace korvane
