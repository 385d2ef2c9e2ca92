// MrSID images: binding the SDK, setname, getScene, draw and DrawToBMP.
#include "raster/r_sid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "foundation/r_os_files.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_library.h"
#include "raster/r_sidSdk.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

namespace {

constexpr uint16_t kSidMaxBands = 16;

struct TsidCalls {
  sidsdk::Topen open = nullptr;
  sidsdk::Tclose close = nullptr;
  sidsdk::Tsize width = nullptr, height = nullptr;
  sidsdk::Tint colour = nullptr, dataType = nullptr;
  sidsdk::Tbands bands = nullptr;
  sidsdk::Treal xorigin = nullptr, yorigin = nullptr, resolution = nullptr, minMag = nullptr,
                maxMag = nullptr;
  sidsdk::Tdecode decode = nullptr;
};

// The entry points of each bound library, by handle; libraries are never unloaded.
TsidCalls& sidCalls(void* h) {
  static std::vector<std::pair<void*, TsidCalls>> bound;
  for (auto& [k, c] : bound)
    if (k == h) return c;
  bound.emplace_back(h, TsidCalls{});
  return bound.back().second;
}

} // namespace

Tsid::Tsid(const std::string& dir) {
  const std::string lib = dir + "ltidsdk" + platform::libraryExtension();
  if (!osFiles().FileExists(lib)) return;
  void* h = platform::loadedLibrary(lib);
  if (!h) h = platform::loadLibrary(lib);
  if (!h) {
    seterr("cannot load the MrSID library: " + platform::lastError());
    return;
  }
  TsidCalls& c = sidCalls(h);
  auto sym = [&](auto& f, const char* name) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(platform::librarySymbol(h, name));
    return f != nullptr;
  };
  const bool all = sym(c.open, "ltic_openMrSIDImageFile") && sym(c.close, "ltic_closeImage") &&
                   sym(c.width, "ltic_getWidth") && sym(c.height, "ltic_getHeight") &&
                   sym(c.colour, "ltic_getColorSpace") && sym(c.dataType, "ltic_getDataType") &&
                   sym(c.bands, "ltic_getNumBands") && sym(c.xorigin, "ltic_getGeoXOrigin") &&
                   sym(c.yorigin, "ltic_getGeoYOrigin") &&
                   sym(c.resolution, "ltic_getGeoXResolution") &&
                   sym(c.minMag, "ltic_getMinMagnification") &&
                   sym(c.maxMag, "ltic_getMaxMagnification") && sym(c.decode, "ltic_decode");
  if (!all) {
    seterr("the MrSID library lacks an entry point: " + platform::lastError());
    return;
  }
  sidH = h;
  fvalid = true;
}

Tsid::~Tsid() {
  closeImage();
}

void Tsid::closeImage() {
  if (pt && sidH) sidCalls(sidH).close(pt);
  pt = nullptr;
  fname.clear();
}

// The SDK gives the centre of the top-left pixel; the extent is the outer
// border of the pixels.
bool Tsid::setname(const std::string& filename) {
  closeImage();
  if (!fvalid) {
    seterr("MrSID images cannot be read on this system");
    return false;
  }
  const TsidCalls& c = sidCalls(sidH);
  void* image = nullptr;
  const int32_t status = c.open(&image, filename.c_str());
  if (status != 0 || !image) {
    seterr("cannot open \"" + filename + "\" (status " + std::to_string(status) + ")");
    return false;
  }
  pt = image;
  fwidth = c.width(pt);
  fheight = c.height(pt);
  fmpp = c.resolution(pt);
  bands = c.bands(pt);
  Colour = c.colour(pt);
  dataType = c.dataType(pt);
  minMag = c.minMag(pt);
  maxMag = c.maxMag(pt);
  fminx = c.xorigin(pt) - fmpp / 2;
  fmaxy = c.yorigin(pt) + fmpp / 2;
  fmaxx = fminx + fmpp * fwidth;
  fminy = fmaxy - fmpp * fheight;
  if (fwidth == 0 || fheight == 0 || !(fmpp > 0) || !std::isfinite(fminx) ||
      !std::isfinite(fmaxy) || bands == 0 || bands > kSidMaxBands) {
    closeImage();
    seterr("\"" + filename + "\" describes no usable image");
    return false;
  }
  fname = filename;
  return true;
}

double Tsid::magnification(double fmpp, double mp) {
  if (!(fmpp > 0) || !(mp > 0)) return 1;
  const double m = fmpp / mp;
  double o = 2;
  if (m < 1) {
    while (o < 1 / m && o < 0x1p60) o *= 2;
    return 1 / o;
  }
  if (m > 1) {
    while (o < m && o < 0x1p60) o *= 2;
    if (o > m) o /= 2;
    return std::max(1.0, o);
  }
  return 1;
}

bool Tsid::getScene(TRect& box, double centrex, double centrey, double mp, int32_t& cols,
                    int32_t& rows) {
  if (!pt || !(mp > 0)) {
    seterr("no MrSID image is open");
    return false;
  }
  const double hx = (box.right - box.left) * mp / 2, hy = (box.bottom - box.top) * mp / 2;
  const double west = std::max(centrex - hx, fminx), south = std::max(centrey - hy, fminy);
  const double east = std::min(centrex + hx, fmaxx), north = std::min(centrey + hy, fmaxy);
  if (!(west < east) || !(south < north)) {
    seterr("the window misses the image");
    return false;
  }
  const double mag = magnification(fmpp, mp);
  const double c = std::trunc(mag * (east - west) / fmpp),
               r = std::trunc(mag * (north - south) / fmpp);
  if (c < 1 || r < 1 || c * r * bands > double(maxScenePixels)) {
    seterr("the scene has no pixels or too many");
    return false;
  }
  cols = int32_t(c), rows = int32_t(r);
  std::vector<uint8_t>* buf[3] = {&b1, &b2, &b3};
  std::vector<std::vector<uint8_t>> extra(bands > 3 ? bands - 3 : 0);
  std::vector<uint8_t*> p(bands);
  for (uint16_t i = 0; i < bands; i++) {
    std::vector<uint8_t>& v = i < 3 ? *buf[i] : extra[i - 3];
    v.assign(size_t(cols) * size_t(rows), 0);
    p[i] = v.data();
  }
  const int32_t status = sidCalls(sidH).decode(pt, (west - fminx) / fmpp * mag,
                                               (fmaxy - north) / fmpp * mag, c, r, mag, p.data());
  if (status != 0) {
    seterr("the MrSID library refused the scene (status " + std::to_string(status) + ")");
    return false;
  }
  lastMagnification = mag;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  box.left = int32_t(std::trunc(cx - (centrex - west) / mp));
  box.top = int32_t(std::trunc(cy - (north - centrey) / mp));
  box.right = int32_t(std::trunc(cx + (east - centrex) / mp));
  box.bottom = int32_t(std::trunc(cy + (centrey - south) / mp));
  return true;
}

bool Tsid::draw(TdibSection& target, const TRect& box, double centrex, double centrey, double mp) {
  TRect b = box;
  int32_t cols = 0, rows = 0;
  if (!target.ok() || target.bitCount() != 24 || !getScene(b, centrex, centrey, mp, cols, rows))
    return false;
  TdibSection scene;
  if (!scene.create(cols, rows, 24)) return false;
  const bool grey = bands < 3;
  for (int32_t y = 0; y < rows; y++) {
    uint8_t* d = scene.scanLine(y);
    for (int32_t x = 0; x < cols; x++) {
      const size_t i = size_t(y) * cols + x;
      d[3 * x + 2] = b1[i];
      d[3 * x + 1] = grey ? b1[i] : b2[i];
      d[3 * x] = grey ? b1[i] : b3[i];
    }
  }
  // The largest size of the scene's shape that fits the adjusted box, centred.
  const int32_t bw = b.right - b.left, bh = b.bottom - b.top;
  if (bw < 1 || bh < 1) return false;
  const double a = double(cols) / rows;
  int32_t w = bw, h = bh, l = b.left, t = b.top;
  if (a > double(bw) / bh) {
    h = std::max(1, int32_t(std::nearbyint(bw / a)));
    t += (bh - h) / 2;
  } else {
    w = std::max(1, int32_t(std::nearbyint(a * bh)));
    l += (bw - w) / 2;
  }
  TdibSection sized;
  if (!sized.create(w, h, 24)) return false;
  bitmanStretch24(scene, sized);
  for (int32_t y = std::max(0, -t); y < h && t + y < target.height(); y++) {
    const int32_t x0 = std::max(0, -l), x1 = std::min(w, target.width() - l);
    if (x1 > x0)
      std::memcpy(target.scanLine(t + y) + 3 * (l + x0), sized.scanLine(y) + 3 * x0,
                  size_t(x1 - x0) * 3);
  }
  return true;
}

bool Tsid::DrawToBMP(TdibSection& target, double centrex, double centrey, double mp) {
  return draw(target, TRect{0, 0, target.width(), target.height()}, centrex, centrey, mp);
}

} // namespace korvane
