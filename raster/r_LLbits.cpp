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

namespace korvane {

namespace {

struct TllPt {
  double x = 0, y = 0; // target pixel position (x right, y down)
  bool ok = false;     // the point converted
};

// Copies the pixels of target triangle t[0..2] from the source positions
// s[0..2] (fractional pixels, x right, y down): each target pixel whose centre
// lies in the triangle (edges included) takes the source pixel under the
// affine image of that centre, clamped to the source. Pixels of 1, 8, 24 and
// 32 bits; both bitmaps of one depth.
void llbitsTriangle(const TdibSection& src, TdibSection& dst, const double (&t)[3][2],
                    const double (&s)[3][2]) {
  const double ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1];
  const double bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1];
  const double det = ax * by - bx * ay;
  if (!(std::fabs(det) > 1e-12)) return;
  // Target to source: (u, v) = s0 + M (p - t0).
  const double i00 = by / det, i01 = -bx / det, i10 = -ay / det, i11 = ax / det;
  const double su1 = s[1][0] - s[0][0], sv1 = s[1][1] - s[0][1];
  const double su2 = s[2][0] - s[0][0], sv2 = s[2][1] - s[0][1];
  const double mux = su1 * i00 + su2 * i10, muy = su1 * i01 + su2 * i11;
  const double mvx = sv1 * i00 + sv2 * i10, mvy = sv1 * i01 + sv2 * i11;
  const int32_t W = dst.width(), H = dst.height(), SW = src.width(), SH = src.height();
  const double ymin = std::min({t[0][1], t[1][1], t[2][1]});
  const double ymax = std::max({t[0][1], t[1][1], t[2][1]});
  const int32_t r0 = std::max(0, int32_t(std::ceil(ymin - 0.5)));
  const int32_t r1 = std::min(H - 1, int32_t(std::floor(ymax - 0.5)));
  const int32_t bpp = src.bitCount() / 8;
  for (int32_t y = r0; y <= r1; y++) {
    const double yc = y + 0.5;
    double xl = 1e300, xr = -1e300;
    for (int e = 0; e < 3; e++) {
      const double* p = t[e];
      const double* q = t[(e + 1) % 3];
      if ((p[1] <= yc && yc <= q[1]) || (q[1] <= yc && yc <= p[1])) {
        if (p[1] == q[1]) {
          xl = std::min({xl, p[0], q[0]});
          xr = std::max({xr, p[0], q[0]});
        } else {
          const double x = p[0] + (yc - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
          xl = std::min(xl, x);
          xr = std::max(xr, x);
        }
      }
    }
    if (xl > xr) continue;
    const int32_t c0 = std::max(0, int32_t(std::ceil(xl - 0.5)));
    const int32_t c1 = std::min(W - 1, int32_t(std::floor(xr - 0.5)));
    if (c0 > c1) continue;
    const double dx = c0 + 0.5 - t[0][0], dy = yc - t[0][1];
    double u = s[0][0] + mux * dx + muy * dy;
    double v = s[0][1] + mvx * dx + mvy * dy;
    uint8_t* row = dst.scanLine(y);
    for (int32_t x = c0; x <= c1; x++, u += mux, v += mvx) {
      int32_t sx = int32_t(std::floor(u)), sy = int32_t(std::floor(v));
      sx = sx < 0 ? 0 : (sx >= SW ? SW - 1 : sx);
      sy = sy < 0 ? 0 : (sy >= SH ? SH - 1 : sy);
      const uint8_t* sp = src.scanLine(sy);
      if (bpp == 3) {
        std::memcpy(row + 3 * x, sp + 3 * sx, 3);
      } else if (bpp == 4) {
        std::memcpy(row + 4 * x, sp + 4 * sx, 4);
      } else if (bpp == 1) {
        row[x] = sp[sx];
      } else {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (sp[sx >> 3] & (0x80 >> (sx & 7)))
          row[x >> 3] |= bit;
        else
          row[x >> 3] &= uint8_t(~bit);
      }
    }
  }
}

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
  bool any = false;
  auto take = [&](double x, double y) {
    double X, Y;
    if (!transform(x, y, X, Y)) return;
    if (!any) {
      tx1 = tx2 = X, ty1 = ty2 = Y, any = true;
      return;
    }
    tx1 = std::min(tx1, X), tx2 = std::max(tx2, X);
    ty1 = std::min(ty1, Y), ty2 = std::max(ty2, Y);
  };
  // The boundary: c + 1 points a side, west, east, south, north.
  for (int32_t i = 0; i <= c; i++) take(sx1, sy1 + i * (sy2 - sy1) / c);
  for (int32_t i = 0; i <= c; i++) take(sx2, sy1 + i * (sy2 - sy1) / c);
  for (int32_t i = 0; i <= c; i++) take(sx1 + i * (sx2 - sx1) / c, sy1);
  for (int32_t i = 0; i <= c; i++) take(sx1 + i * (sx2 - sx1) / c, sy2);
  if (!any || !(tx2 > tx1) || !(ty2 > ty1)) {
    sbm = nullptr;
    seterr("the source's boundary does not convert into the target system");
    return g.fail();
  }
  tmp = (tx2 - tx1) / bm->width();
  const double h = std::nearbyint((ty2 - ty1) / tmp);
  auto t = std::make_unique<TdibSection>();
  if (!(h >= 1) || h > double(int64_t(1) << 30) / bm->width() ||
      !t->create(bm->width(), int32_t(h), bm->bitCount())) {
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
      llbitsTriangle(*sbm, *tbm, t1, s1);
      const double t2[3][2] = {{p1.x, p1.y}, {p3.x, p3.y}, {p4.x, p4.y}};
      const double s2[3][2] = {{left, bottom}, {right, top}, {right, bottom}};
      llbitsTriangle(*sbm, *tbm, t2, s2);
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
