// Raster reprojection: setsource, convert (two passes of cells, each cell two
// affine triangles) and saveToFile.
#include "raster/r_LLbits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "coords/r_LL.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_raster_internal.h"
#include "raster/r_stretch.h"

namespace korvane {

namespace {

struct TllPt {
  double x = 0, y = 0; // target pixel position (x right, y down)
  bool ok = false;     // the point converted
};

} // namespace

TLLbits::TLLbits() = default;
TLLbits::~TLLbits() = default;

// Source units to target units through WGS84 longitude and latitude; false
// when either step fails or gives no number.
bool TLLbits::transform(double x, double y, double& X, double& Y) {
  double lon = 0, lat = 0;
  if (!sLL->getLL(x, y, lon, lat) || !std::isfinite(lon) || !std::isfinite(lat)) return false;
  X = Y = NAN;
  tLL->getXY(lon, lat, X, Y);
  return std::isfinite(X) && std::isfinite(Y);
}

double TLLbits::targetBottom() const {
  return tbm ? ty2 - tbm->height() * tmp : ty1;
}

bool TLLbits::setsource(TdibSection* bm, double x1, double y1, double mp) {
  setproc("setsource");
  ProcGuard g(*this);
  sbm = nullptr;
  tbm.reset();
  if (!bm || !bm->ok() || !(mp > 0) || !std::isfinite(mp) || !sLL || !tLL) {
    seterr("reprojection needs a bitmap, a pixel size above 0 and both coordinate systems");
    return g.fail();
  }
  sbm = bm;
  sx1 = x1, sy1 = y1, smp = mp;
  sx2 = x1 + bm->width() * mp;
  sy2 = y1 + bm->height() * mp;
  // The target's extent is the box of the source points that convert into
  // the target system's valid area, on a grid four times finer than the
  // cells, edges included: a world image into a national grid keeps the
  // nation, not the far-off points the projection still gives numbers for.
  // Where no point is in the valid area of longitudes and latitudes (the
  // British grid without its shift files has none), the points that fall in
  // the system's valid area of grid values count; where none does either,
  // every point that converts.
  struct Tbox {
    bool any = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    void take(double X, double Y) {
      if (!any) {
        x1 = x2 = X, y1 = y2 = Y, any = true;
        return;
      }
      x1 = std::min(x1, X), x2 = std::max(x2, X);
      y1 = std::min(y1, Y), y2 = std::max(y2, Y);
    }
  } valid, inGrid, all;
  const int32_t n = 4 * std::max(c, 1);
  for (int32_t r = 0; r <= n; r++)
    for (int32_t k = 0; k <= n; k++) {
      double lon = 0, lat = 0, X = 0, Y = 0;
      if (!sLL->getLL(sx1 + k * (sx2 - sx1) / n, sy1 + r * (sy2 - sy1) / n, lon, lat) ||
          !std::isfinite(lon) || !std::isfinite(lat))
        continue;
      X = Y = NAN;
      tLL->getXY(lon, lat, X, Y);
      if (!std::isfinite(X) || !std::isfinite(Y)) continue;
      all.take(X, Y);
      if (!tLL->validXY(X, Y)) continue;
      inGrid.take(X, Y);
      if (tLL->validLL(lon, lat)) valid.take(X, Y);
    }
  const auto spans = [](const Tbox& b) { return b.any && b.x2 > b.x1 && b.y2 > b.y1; };
  const Tbox& box = spans(valid) ? valid : spans(inGrid) ? inGrid : all;
  const bool any = box.any;
  tx1 = box.x1, ty1 = box.y1, tx2 = box.x2, ty2 = box.y2;
  if (!any || !(tx2 > tx1) || !(ty2 > ty1)) {
    sbm = nullptr;
    seterr("the source's boundary does not convert into the target system");
    return g.fail();
  }
  tmp = (tx2 - tx1) / bm->width();
  const double h = std::nearbyint((ty2 - ty1) / tmp);
  // The target keeps the source's width; its height is bounded before any
  // memory is taken: sixteen times the source's pixels, at least 2^26 and at
  // most 2^28 pixels.
  const double sourcePixels = double(bm->width()) * bm->height();
  const double limit = std::min(std::max(16 * sourcePixels, double(1 << 26)), double(1 << 28));
  if (h >= 1 && double(bm->width()) * h > limit) {
    sbm = nullptr;
    seterr("the reprojected image would be " + std::to_string(bm->width()) + " x " +
           std::to_string(int64_t(h)) + " pixels, more than the limit of " +
           std::to_string(int64_t(limit)) + " pixels");
    return g.fail();
  }
  auto t = std::make_unique<TdibSection>();
  if (!(h >= 1) || !t->create(bm->width(), int32_t(h), bm->bitCount())) {
    sbm = nullptr;
    seterr("cannot make a target bitmap of " + std::to_string(bm->width()) + " x " +
           std::to_string(int64_t(h)));
    return g.fail();
  }
  if (bm->bitCount() <= 8) t->palette() = bm->palette();
  t->fill(0xFFFFFF);
  tbm = std::move(t);
  return true;
}

// One pass over n x n cells: the (n + 1)^2 grid points are converted once,
// then each cell's two triangles are drawn.
void TLLbits::pass(int32_t n, int32_t pcStart) {
  std::vector<TllPt> pts(size_t(n + 1) * size_t(n + 1));
  for (int32_t r = 0; r <= n; r++)
    for (int32_t k = 0; k <= n; k++) {
      TllPt& p = pts[size_t(r) * (n + 1) + k];
      double X, Y;
      if (transform(sx1 + k * (sx2 - sx1) / n, sy1 + r * (sy2 - sy1) / n, X, Y)) {
        p.x = (X - tx1) / tmp;
        p.y = (ty2 - Y) / tmp;
        p.ok = true;
      }
    }
  const double W = sbm->width(), H = sbm->height();
  Tstretch stretch;
  for (int32_t r = 0; r < n; r++) {
    setpercent(pcStart + int32_t(std::nearbyint(50.0 * r / n)));
    // Source pixel rows of the cell: y counted down from the top.
    const double top = H - H * (r + 1) / n, bottom = H - H * r / n;
    for (int32_t k = 0; k < n; k++) {
      const TllPt& p1 = pts[size_t(r) * (n + 1) + k];         // lower left
      const TllPt& p2 = pts[size_t(r + 1) * (n + 1) + k];     // upper left
      const TllPt& p3 = pts[size_t(r + 1) * (n + 1) + k + 1]; // upper right
      const TllPt& p4 = pts[size_t(r) * (n + 1) + k + 1];     // lower right
      if (!p1.ok || !p2.ok || !p3.ok || !p4.ok) {
        cellsSkipped++;
        continue;
      }
      const double left = W * k / n, right = W * (k + 1) / n;
      const double t1[3][2] = {{p1.x, p1.y}, {p2.x, p2.y}, {p3.x, p3.y}};
      const double s1[3][2] = {{left, bottom}, {left, top}, {right, top}};
      stretch.warp(*sbm, *tbm, t1, s1);
      const double t2[3][2] = {{p1.x, p1.y}, {p3.x, p3.y}, {p4.x, p4.y}};
      const double s2[3][2] = {{left, bottom}, {right, top}, {right, bottom}};
      stretch.warp(*sbm, *tbm, t2, s2);
    }
  }
}

void TLLbits::convert() {
  if (!sbm || !tbm) return;
  cellsSkipped = 0;
  pass(c - 1, 0);
  pass(c, 50);
  setpercent(0);
}

bool TLLbits::saveToFile(const std::string& filename) {
  setproc("saveToFile");
  ProcGuard g(*this);
  if (!tbm) {
    seterr("nothing to save");
    return g.fail();
  }
  TbitMan& b = getBitman();
  const int32_t keep = b.epsgCode;
  b.epsgCode = tLL ? tLL->epsgcode() : 0;
  const bool ok = b.savetofile(*tbm, filename, tx1, targetBottom(), tmp);
  b.epsgCode = keep;
  if (!ok) seterr(b.err());
  return g.result(ok);
}

} // namespace korvane
