// TBMoperations: the pixel budget, saveas, fourcorners (with its nearest-
// pixel triangle warp in the input's own depth) and flood.
#include "utilities/bitmap/r_bmOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "geometry/r_Geom_map.h"
#include "geometry/r_trig.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_rgnMake.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_sysinfo.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"
#include "utilities/bitmap/r_bmTriangle.h"

namespace korvane {

namespace {

constexpr int64_t kGigapixelBO = 1000000000;
constexpr double kFarBO = 1e10; // metres: no map coordinate lies further out

bool finiteBO(std::initializer_list<double> v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

// Copies the source pixel under each target pixel centre of the integer
// target triangle t, mapped affinely onto the source triangle s (continuous
// pixel coordinates); pixels mapping outside the source are left alone.
// Both bitmaps have one depth (1, 8, 24 or 32 bits).
void warpNearestBO(const TdibSection& src, TdibSection& dst, const int64_t (&tx)[3],
                   const int64_t (&ty)[3], const double (&sx)[3], const double (&sy)[3]) {
  const double e2x = double(tx[1] - tx[0]), e2y = double(ty[1] - ty[0]);
  const double e3x = double(tx[2] - tx[0]), e3y = double(ty[2] - ty[0]);
  const double det = e2x * e3y - e3x * e2y;
  if (det == 0 || !finiteBO({sx[0], sx[1], sx[2], sy[0], sy[1], sy[2]})) return;
  const double d2x = sx[1] - sx[0], d2y = sy[1] - sy[0], d3x = sx[2] - sx[0], d3y = sy[2] - sy[0];
  const double axx = (e3y * d2x - e2y * d3x) / det, axy = (-e3x * d2x + e2x * d3x) / det;
  const double ayx = (e3y * d2y - e2y * d3y) / det, ayy = (-e3x * d2y + e2x * d3y) / det;
  const double bx = sx[0] - axx * double(tx[0]) - axy * double(ty[0]);
  const double by = sy[0] - ayx * double(tx[0]) - ayy * double(ty[0]);
  const int32_t sw = src.width(), sh = src.height(), bits = src.bitCount();
  const int32_t bpp = bits / 8;
  const size_t srl = size_t(src.rowBytes()), drl = size_t(dst.rowBytes());
  const uint8_t* sbase = src.bits();
  uint8_t* dbase = dst.bits();
  const int32_t dh = dst.height();
  triangleSpans(tx, ty, TRect{0, 0, dst.width(), dh}, [&](int32_t row, int32_t x0, int32_t x1) {
    uint8_t* dline = dbase + drl * size_t(dh - 1 - row);
    const double py = row + 0.5;
    double fx = axx * (x0 + 0.5) + axy * py + bx, fy = ayx * (x0 + 0.5) + ayy * py + by;
    for (int32_t x = x0; x < x1; ++x, fx += axx, fy += ayx) {
      if (!(fx >= 0 && fy >= 0 && fx < sw && fy < sh)) continue;
      const int32_t c = int32_t(fx), r = int32_t(fy);
      const uint8_t* sline = sbase + srl * size_t(sh - 1 - r);
      if (bits == 1) {
        const uint8_t bit = uint8_t(0x80u >> (c & 7)), dbit = uint8_t(0x80u >> (x & 7));
        if (sline[c >> 3] & bit)
          dline[x >> 3] |= dbit;
        else
          dline[x >> 3] &= uint8_t(~dbit);
      } else {
        std::memcpy(dline + size_t(x) * size_t(bpp), sline + size_t(c) * size_t(bpp), size_t(bpp));
      }
    }
  });
}

} // namespace

int64_t bitmapPixelBudget(int32_t bytesPerPixel) {
  int64_t budget = kGigapixelBO;
  int32_t totalMb = 0, usedMb = 0;
  if (platform::memoryStatus(totalMb, usedMb) && totalMb > usedMb) {
    const int64_t avail = int64_t(totalMb - usedMb) * 1048576;
    budget = std::min(budget, avail / 4 / std::max(bytesPerPixel, 1));
  }
  return std::max<int64_t>(budget, 1);
}

std::string bitmapTooLarge(double width, double height, int32_t bytesPerPixel) {
  const int64_t budget = bitmapPixelBudget(bytesPerPixel);
  if (width >= 1 && height >= 1 && width * height <= double(budget) && width < 2147483647.0 &&
      height < 2147483647.0)
    return std::string();
  char text[200];
  std::snprintf(text, sizeof text,
                "the image would be %.0f x %.0f pixels; at most %lld can be made",
                std::max(width, 0.0), std::max(height, 0.0), static_cast<long long>(budget));
  return text;
}

bool isCalibratedImageName(const std::string& filename) {
  const int32_t t = osFileTypes().getFileType(filename);
  return t == file_bmp || t == file_tif || t == file_jpeg;
}

bool TBMoperations::saveas(Tbitmap& bm, double x1, double y1, double mp,
                           const std::string& filename) {
  setproc("saveas");
  ProcGuard g(*this);
  if (!isCalibratedImageName(filename)) {
    seterr("\"" + filename + "\" is not the name of a BMP, TIFF or JPEG file");
    return g.fail();
  }
  if (bm.Empty()) {
    seterr("there is no image to save as \"" + filename + "\"");
    return g.fail();
  }
  if (!(mp > 0) || !finiteBO({x1, y1, mp})) {
    seterr("\"" + filename + "\" cannot be calibrated: the pixel size is not a positive number");
    return g.fail();
  }
  TdibSection& d = bm.Dib();
  const int32_t w = d.width(), h = d.height();
  TbitMan& man = getBitman();
  if (!man.savetofile(d, filename, x1, y1, mp, false)) {
    seterr("cannot write \"" + filename + "\": " + man.err());
    return g.fail();
  }
  if (!ZQcalibrate(filename, w, h, x1, y1 + h * mp, mp)) {
    seterr("cannot calibrate \"" + filename + "\": " + imageFileError());
    return g.fail();
  }
  imageManGet().AmendCalibration(filename, w, h, x1, y1, mp);
  return true;
}

bool TBMoperations::fourcorners(Tbitmap& bm, const std::string& filename) {
  setproc("fourcorners");
  ProcGuard g(*this);
  std::unique_ptr<Tbitmap> out;
  double left = 0, bottom = 0, mp = 0;
  if (!rectify(bm, out, left, bottom, mp)) return g.fail();
  log("four corners E");
  const bool ok = saveas(*out, left, bottom, mp, filename);
  log("four corners F");
  if (!ok) seterr(err()); // keep the writer's cause past saveas' own exit
  out.reset();
  log("four corners G");
  log("four corners H");
  log("four corners I");
  return g.result(ok);
}

bool TBMoperations::rectify(Tbitmap& bm, std::unique_ptr<Tbitmap>& result, double& left,
                            double& bottom, double& mpOut) {
  setproc("rectify");
  ProcGuard g(*this);
  log("four corners A");
  if (bm.Empty()) {
    seterr("there is no image to rectify");
    return g.fail();
  }
  for (const TcalPoint& p : cp)
    if (!finiteBO({p.targetx, p.targety})) {
      seterr("a reference point's coordinates are not numbers");
      return g.fail();
    } else if (std::fabs(p.targetx) > kFarBO || std::fabs(p.targety) > kFarBO) {
      seterr("a reference point's coordinates are out of range");
      return g.fail();
    }
  Ttrig trig;
  const double p1 = trig.getdistance(cp[0].column, cp[0].row, cp[2].column, cp[2].row);
  const double p2 = trig.getdistance(cp[1].column, cp[1].row, cp[3].column, cp[3].row);
  const double m1 =
      p1 > 0 ? trig.getdistance(cp[0].targetx, cp[0].targety, cp[2].targetx, cp[2].targety) / p1
             : 0;
  const double m2 =
      p2 > 0 ? trig.getdistance(cp[1].targetx, cp[1].targety, cp[3].targetx, cp[3].targety) / p2
             : 0;
  const double mp = std::max(m1, m2);
  if (!(mp > 0) || !std::isfinite(mp) || p1 <= 0 || p2 <= 0) {
    seterr("the four points give no scale: two of them lie on one pixel or on one ground point");
    return g.fail();
  }
  log("four corners B");
  TfourCorners fc;
  fc.setTopLeft(cp[0].column, cp[0].row, cp[0].targetx, cp[0].targety);
  fc.setTopRight(cp[1].column, cp[1].row, cp[1].targetx, cp[1].targety);
  fc.setBottomRight(cp[2].column, cp[2].row, cp[2].targetx, cp[2].targety);
  fc.setBottomLeft(cp[3].column, cp[3].row, cp[3].targetx, cp[3].targety);
  const int32_t w = bm.Width(), h = bm.Height();
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  const double pcx[4] = {0, double(w), double(w), 0}, pcy[4] = {0, 0, double(h), double(h)};
  for (int i = 0; i < 4; ++i) {
    double bx = 0, by = 0;
    if (!fc.AtoB(pcx[i], pcy[i], bx, by) || !finiteBO({bx, by})) {
      seterr("the four points do not form a quadrilateral that can be mapped");
      return g.fail();
    }
    minx = i ? std::min(minx, bx) : bx, maxx = i ? std::max(maxx, bx) : bx;
    miny = i ? std::min(miny, by) : by, maxy = i ? std::max(maxy, by) : by;
  }
  log("four corners C");
  minx -= 5 * mp, miny -= 5 * mp, maxx += 5 * mp, maxy += 5 * mp;
  const double W = std::nearbyint((maxx - minx) / mp), H = std::nearbyint((maxy - miny) / mp);
  const int32_t bits = bm.Dib().bitCount();
  std::string tooLarge = bitmapTooLarge(W, H, std::max(bits / 8, 1));
  if (tooLarge.empty() && maxPixels > 0 && W * H > double(maxPixels))
    tooLarge = "the image would be " + std::to_string(int64_t(W)) + " x " +
               std::to_string(int64_t(H)) + " pixels; at most " + std::to_string(maxPixels) +
               " are allowed";
  if (!tooLarge.empty()) {
    seterr(tooLarge);
    return g.fail();
  }
  log("four corners D");
  auto made = std::make_unique<Tbitmap>(int32_t(W), int32_t(H), bm.PixelFormat());
  Tbitmap& out = *made;
  if (out.Empty()) {
    seterr("there is not enough memory for the rectified image");
    return g.fail();
  }
  TdibSection& od = out.Dib();
  od.palette() = bm.Dib().palette();
  od.fill(0xFFFFFF);
  // Output pixel (x, y) lies at (minx + x mp, top - y mp): the grid nodes are
  // whole output pixels, so the saved georeference is the mapping drawn.
  const double top = miny + H * mp;
  // Within a cell the mapping is affine per triangle, through nodes on the
  // four-corner mapping; cells of at most 16 output pixels (10 a side at
  // least) keep it within a small fraction of a pixel of that mapping.
  const int32_t cellsX = int32_t(std::max(10.0, std::ceil(W / 16)));
  const int32_t cells = int32_t(std::max(10.0, std::ceil(H / 16)));
  std::vector<int64_t> nx(size_t(cellsX) + 1), ny(size_t(cells) + 1);
  for (int32_t k = 0; k <= cellsX; ++k)
    nx[size_t(k)] = int64_t(std::nearbyint(double(k) / cellsX * W));
  for (int32_t k = 0; k <= cells; ++k) // k counts from the bottom
    ny[size_t(k)] = int64_t(std::nearbyint((1 - double(k) / cells) * H));
  // Source positions of the grid nodes, one row of nodes at a time.
  const size_t n = size_t(cellsX) + 1;
  std::vector<double> lowX(n), lowY(n), upX(n), upY(n);
  auto nodeRow = [&](int32_t r, std::vector<double>& vx, std::vector<double>& vy) {
    for (size_t c = 0; c < n; ++c) {
      double ax = NAN, ay = NAN;
      if (!fc.BtoA(ax, ay, minx + double(nx[c]) * mp, top - double(ny[size_t(r)]) * mp))
        ax = ay = NAN;
      vx[c] = ax, vy[c] = ay;
    }
  };
  nodeRow(0, lowX, lowY);
  for (int32_t r = 0; r < cells; ++r) {
    nodeRow(r + 1, upX, upY);
    for (size_t c0 = 0; c0 + 1 < n; ++c0) {
      // Corners top left, top right, bottom right, bottom left.
      const size_t c1 = c0 + 1, r0 = size_t(r), r1 = size_t(r) + 1;
      const int64_t tX[4] = {nx[c0], nx[c1], nx[c1], nx[c0]};
      const int64_t tY[4] = {ny[r1], ny[r1], ny[r0], ny[r0]};
      const double sX[4] = {upX[c0], upX[c1], lowX[c1], lowX[c0]};
      const double sY[4] = {upY[c0], upY[c1], lowY[c1], lowY[c0]};
      warpNearestBO(bm.Dib(), od, {tX[0], tX[1], tX[2]}, {tY[0], tY[1], tY[2]},
                    {sX[0], sX[1], sX[2]}, {sY[0], sY[1], sY[2]});
      warpNearestBO(bm.Dib(), od, {tX[0], tX[2], tX[3]}, {tY[0], tY[2], tY[3]},
                    {sX[0], sX[2], sX[3]}, {sY[0], sY[2], sY[3]});
    }
    std::swap(lowX, upX);
    std::swap(lowY, upY);
  }
  result = std::move(made);
  left = minx, bottom = miny, mpOut = mp;
  return true;
}

bool TBMoperations::flood(const TdibSection& mono, double x1, double y2, double mp,
                          TpolyXyValues& out) {
  out.clear();
  if (!mono.ok() || mono.bitCount() != 1) return false;
  TrgnMake maker;
  Trgn* rgn = maker.MonoToRgn(mono);
  if (!rgn) return false;
  TpolyPoints rings;
  maker.RgnToXY(*rgn, rings);
  for (const Tpoints& ring : rings) {
    Txyvalues xy;
    xy.reserve(ring.size());
    for (const TPoint& p : ring) xy.push_back({x1 + p.x * mp + mp / 2, y2 - p.y * mp - mp / 2});
    if (!xy.empty()) out.push_back(std::move(xy));
  }
  return !out.empty();
}

} // namespace korvane
