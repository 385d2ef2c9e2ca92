// TconTer: the contour drawing, the height raster, the probes and the grid.
#include "terrain/r_conTer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <random>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "geometry/r_Geom.h"
#include "graphics/r_bitmapRaw.h"
#include "terrain/r_3d.h"

namespace korvane {

namespace {

constexpr int32_t conTerWhite = 0xFFFFFF;
constexpr int32_t conTerProbes = 8;
constexpr double conTerTwoPi = 6.283185307179586;

// The encoded pixel value of a height; false when it cannot be encoded.
bool conTerEncode(double z, int32_t& value) {
  const double v = std::nearbyint(z * 100) + double(TconTer::encodeOffset);
  if (!(v >= 0 && v < double(conTerWhite))) return false;
  value = int32_t(v);
  return true;
}

// Every pixel of the segment (Bresenham), both ends included.
template <class F> void conTerSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, F&& put) {
  const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    put(x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

} // namespace

bool conTerHeight(const std::string& text, double& z) {
  std::string t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.erase(t.begin());
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  if (t.empty()) return false;
  std::replace(t.begin(), t.end(), ',', '.');
  const char* b = t.data();
  if (*b == '+') b++;
  auto r = std::from_chars(b, t.data() + t.size(), z);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(z);
}

TconTer::TconTer() = default;

TconTer::~TconTer() = default;

bool TconTer::setFile(const std::string& filename) {
  setproc("setFile");
  ProcGuard guard(*this);
  bm.reset();
  g.reset();
  fter.reset();
  fname = filename;
  std::unique_ptr<TgobArray> d;
  if (!GetVectorFile(d, filename) || !d) {
    seterr("not a drawing file or shapefile that can be read: " + filename);
    return guard.result(false);
  }
  g = std::move(d);
  g->updateBounds();
  return true;
}

bool TconTer::extent(double cell, Extent& e) const {
  if (!g || !(cell > 0) || !std::isfinite(cell)) return false;
  auto first = [cell](double v) {
    const double q = v / cell;
    double a = std::trunc(q) * cell;
    if (q - std::trunc(q) > 0) a += cell;
    return a;
  };
  e.x1 = first(g->x1);
  e.y1 = first(g->y1);
  const double x2 = std::trunc(g->x2 / cell) * cell, y2 = std::trunc(g->y2 / cell) * cell;
  const double c = std::nearbyint((x2 - e.x1) / cell) + 1,
               r = std::nearbyint((y2 - e.y1) / cell) + 1;
  // An extent under one cell gives one column or row.
  if (!(c < 1e9) || !(r < 1e9)) return false;
  e.cols = std::max<int64_t>(1, int64_t(c));
  e.rows = std::max<int64_t>(1, int64_t(r));
  return true;
}

int64_t TconTer::rasterBytes(double cell) const {
  Extent e;
  if (!extent(cell, e)) return -1;
  const int64_t w = (e.cols - 1) * pixCell + 1, h = (e.rows - 1) * pixCell + 1;
  const int64_t row = (w * 3 + 3) & ~int64_t(3);
  if (h > 0 && row > INT64_MAX / 4 / h) return INT64_MAX;
  return row * h;
}

bool TconTer::make(double cell) {
  setproc("make");
  ProcGuard guard(*this);
  linesPainted = linesWithoutHeight = linesOutOfRange = nodesWithoutData = 0;
  if (!g) {
    seterr("no contour drawing");
    return guard.result(false);
  }
  Extent e;
  if (!extent(cell, e)) {
    seterr("the cell must be a number above 0 that fits the drawing's extent");
    return guard.result(false);
  }
  // The raster's size is checked before anything is made.
  const int64_t bytes = rasterBytes(cell);
  if (bytes > maxRasterBytes) {
    double lo = cell, hi = cell;
    while (rasterBytes(hi) > maxRasterBytes && hi < 1e12) hi *= 2;
    for (int i = 0; i < 60; i++) {
      const double mid = (lo + hi) / 2;
      (rasterBytes(mid) > maxRasterBytes ? lo : hi) = mid;
    }
    const double fits = std::ceil(hi * 100) / 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", fits);
    seterr("a cell of " + std::to_string(cell) + " needs a height raster of " +
           std::to_string(bytes >> 20) +
           " MB, above the 256 MB bound; the finest cell that fits is " + buf);
    return guard.result(false);
  }
  const int32_t cols = int32_t(e.cols), rows = int32_t(e.rows);
  const int32_t w = (cols - 1) * pixCell + 1, h = (rows - 1) * pixCell + 1;
  try {
    fter = std::make_unique<TTer>();
    if (!fter->resize(uint32_t(cols), uint32_t(rows), e.x1, e.y1, cell)) {
      seterr("no memory for a grid of " + std::to_string(cols) + " x " + std::to_string(rows));
      fter.reset();
      return guard.result(false);
    }
    bm = std::make_unique<TrawBitmap24>();
    bm->setsize(w, h);
    if (!bm->getPt()) {
      seterr("no memory for the height raster");
      bm.reset();
      fter.reset();
      return guard.result(false);
    }
  } catch (const std::bad_alloc&) {
    seterr("no memory for the grid or its height raster");
    bm.reset();
    fter.reset();
    return guard.result(false);
  }
  bm->fillWhite();

  // Paint: node (col, row) on pixel (10 col, 10 row from the top).
  const double ppm = pixCell / cell;
  const double top = e.y1 + double(rows - 1) * cell;
  for (int32_t i = 0; i < g->getcount(); i++) {
    Tgob* ob = g->getItem(i);
    if (!ob || ob->fobtype != o_line || ob->xy.empty() || ob->xy[0].empty()) continue;
    double z = 0;
    if (!conTerHeight(gobValue(*ob, dataCol), z)) {
      linesWithoutHeight++;
      continue;
    }
    int32_t value = 0;
    if (!conTerEncode(z, value)) {
      linesOutOfRange++;
      continue;
    }
    linesPainted++;
    const Txyvalues& l = ob->xy[0];
    auto px = [&](const xyrec& p, int64_t& cx, int64_t& cy) {
      const double fx = std::nearbyint((p.x - e.x1) * ppm), fy = std::nearbyint((top - p.y) * ppm);
      cx = int64_t(std::clamp(fx, -1e9, 1e9));
      cy = int64_t(std::clamp(fy, -1e9, 1e9));
    };
    auto put = [&](int64_t cx, int64_t cy) {
      if (cx >= 0 && cy >= 0 && cx < w && cy < h) bm->setPixel(int32_t(cx), int32_t(cy), value);
    };
    int64_t ax, ay;
    px(l[0], ax, ay);
    if (l.size() == 1) put(ax, ay);
    for (size_t k = 1; k < l.size(); k++) {
      int64_t bx, by;
      px(l[k], bx, by);
      // Segments far outside the raster are clipped to a box around it first.
      if ((ax < -w && bx < -w) || (ax > 2 * w && bx > 2 * w) || (ay < -h && by < -h) ||
          (ay > 2 * h && by > 2 * h)) {
        ax = bx, ay = by;
        continue;
      }
      conTerSegment(ax, ay, bx, by, put);
      ax = bx, ay = by;
    }
  }

  auto pixel = [&](int32_t cx, int32_t cy) -> int32_t {
    const uint8_t* p = bm->rowPt(cy) + size_t(cx) * 3;
    return int32_t(p[2]) | int32_t(p[1]) << 8 | int32_t(p[0]) << 16;
  };

  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0, conTerTwoPi);
  const double a = std::min(w, h) / 4.0;
  const int32_t steps = int32_t(std::nearbyint(2 * a));
  Tsinuous smooth;
  Txyvalues prof, curve;
  for (int32_t r = 0; r < rows; r++) {
    setpercent(rows > 1 ? int32_t(std::nearbyint(r * 100.0 / (rows - 1))) : 100);
    for (int32_t c = 0; c < cols; c++) {
      const double px0 = double(pixCell) * c, py0 = double(pixCell) * r;
      double sum = 0;
      int32_t met = 0;
      for (int32_t k = 0; k < conTerProbes; k++) {
        const double t = angle(rng), s = std::sin(t), co = std::cos(t);
        const double x1 = px0 + s * a, y1 = py0 + co * a, x2 = px0 - s * a, y2 = py0 - co * a;
        prof.clear();
        for (int32_t n = 0; n <= steps; n++) {
          const double u = steps > 0 ? double(n) / steps : 0.5;
          const double fx = std::nearbyint(x1 + u * (x2 - x1)),
                       fy = std::nearbyint(y1 + u * (y2 - y1));
          if (fx < 0 || fy < 0 || fx >= w || fy >= h) continue;
          const int32_t v = pixel(int32_t(fx), int32_t(fy));
          if (v == conTerWhite) continue;
          prof.push_back({double(n), double(v - encodeOffset) / 100});
        }
        if (prof.empty()) continue;
        double z = prof[0].y;
        if (prof.size() > 1) {
          if (prof.front().x > 0) prof.insert(prof.begin(), xyrec{0, prof.front().y});
          if (prof.back().x < steps) prof.push_back({double(steps), prof.back().y});
          smooth.setXY(prof);
          curve.clear();
          smooth.GetXY(curve, 1);
          if (curve.size() >= 2) {
            size_t j = 1;
            while (j < curve.size() && !(curve[j].x > a)) j++;
            if (j >= curve.size()) j = curve.size() - 1;
            const xyrec &p0 = curve[j - 1], &p1 = curve[j];
            z = p1.x != p0.x ? p0.y + (a - p0.x) / (p1.x - p0.x) * (p1.y - p0.y) : p1.y;
          }
        }
        sum += z;
        met++;
      }
      if (met > 0) {
        fter->setItem(c, rows - r - 1, sum / met);
      } else {
        fter->setItem(c, rows - r - 1, fter->nullvalue);
        nodesWithoutData++;
      }
    }
  }
  return true;
}

} // namespace korvane
