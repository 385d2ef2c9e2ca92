// The raster manager's Reproject: a bitmap warped between two coordinate
// systems on a grid of 51 x 51 control points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "coords/r_LL.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_raster_internal.h"
#include "raster/r_stretch.h"

namespace korvane {

bool TbitMan::Reproject(const TdibSection* b, TProjParams* source, double x1, double y1, double mp,
                        TProjParams* targetPP, TdibSection& t, double& tx1, double& ty1,
                        double& tmp) {
  setproc("Reproject");
  ProcGuard g(*this);
  if (!b || !b->ok() || !source || !targetPP || !(mp > 0)) {
    seterr("reprojection needs a bitmap, a pixel size above 0 and both coordinate systems");
    return g.fail();
  }
  constexpr int32_t n = 51;
  const double x2 = x1 + b->width() * mp, y2 = y1 + b->height() * mp;
  TlatLong sLL, tLL;
  sLL.setP(*source);
  tLL.setP(*targetPP);
  struct Tpt {
    double x = 0, y = 0;
    bool ok = false;
  };
  std::vector<Tpt> pts(size_t(n) * n);
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  bool any = false;
  // Progress goes to the busy window too; a stop by the user ends the
  // reprojection with no result rather than a part-drawn image.
  rasterint::TrasterProgress wm;
  auto stopped = [&](double percent) {
    setpercent(int32_t(std::nearbyint(percent)));
    wm.setpercent(percent);
    if (!wm.aborted()) return false;
    wm.quit();
    setpercent(0);
    seterr("stopped");
    return true;
  };
  for (int32_t r = 0; r < n; r++) {
    if (stopped(r * 20.0 / (n - 1))) return g.fail();
    for (int32_t c = 0; c < n; c++) {
      double lon = NAN, lat = NAN, X = NAN, Y = NAN;
      sLL.getLL(x1 + (x2 - x1) * c / (n - 1), y2 - (y2 - y1) * r / (n - 1), lon, lat);
      if (std::isfinite(lon) && std::isfinite(lat)) tLL.getXY(lon, lat, X, Y);
      Tpt& p = pts[size_t(r) * n + c];
      if (!std::isfinite(X) || !std::isfinite(Y)) continue;
      p = {X, Y, true};
      if (!any) minx = maxx = X, miny = maxy = Y, any = true;
      minx = std::min(minx, X), maxx = std::max(maxx, X);
      miny = std::min(miny, Y), maxy = std::max(maxy, Y);
    }
  }
  if (!any || !(maxx > minx) || !(maxy > miny)) {
    seterr("the bitmap does not convert into the target system");
    return g.fail();
  }
  const double res = ((maxx - minx) / b->width() + (maxy - miny) / b->height()) / 2;
  const double w = std::nearbyint((maxx - minx) / res) + 4,
               h = std::nearbyint((maxy - miny) / res) + 4;
  TdibSection out;
  if (w * h > double(int64_t(1) << 30) || !out.create(int32_t(w), int32_t(h), b->bitCount())) {
    seterr("cannot make the reprojected bitmap");
    return g.fail();
  }
  if (b->bitCount() <= 8) out.palette() = b->palette();
  out.fill(0xFFFFFF);
  const double ox = minx - 2 * res, top = maxy + 2 * res;
  for (Tpt& p : pts) p.x = (p.x - ox) / res, p.y = (top - p.y) / res;
  const double W = b->width(), H = b->height();
  Tstretch stretch;
  for (int32_t r = 0; r + 1 < n; r++) {
    if (stopped(20 + r * 80.0 / (n - 2))) return g.fail();
    for (int32_t c = 0; c + 1 < n; c++) {
      const Tpt& tl = pts[size_t(r) * n + c];
      const Tpt& tr = pts[size_t(r) * n + c + 1];
      const Tpt& bl = pts[size_t(r + 1) * n + c];
      const Tpt& br = pts[size_t(r + 1) * n + c + 1];
      if (!tl.ok || !tr.ok || !bl.ok || !br.ok) continue;
      const double l = W * c / (n - 1), rt = W * (c + 1) / (n - 1);
      const double tp = H * r / (n - 1), bt = H * (r + 1) / (n - 1);
      const double t1[3][2] = {{tl.x, tl.y}, {tr.x, tr.y}, {bl.x, bl.y}};
      const double s1[3][2] = {{l, tp}, {rt, tp}, {l, bt}};
      stretch.warp(*b, out, t1, s1);
      const double t2[3][2] = {{bl.x, bl.y}, {tr.x, tr.y}, {br.x, br.y}};
      const double s2[3][2] = {{l, bt}, {rt, tp}, {rt, bt}};
      stretch.warp(*b, out, t2, s2);
    }
  }
  setpercent(0);
  wm.quit();
  t = std::move(out);
  tx1 = ox;
  ty1 = miny - 2 * res;
  tmp = res;
  return true;
}

} // namespace korvane
