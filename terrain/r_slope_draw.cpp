// The terrain shading passes (see r_slope.h).
#include <algorithm>
#include <cmath>

#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "raster/r_cntBuf.h"
#include "terrain/r_slope.h"

namespace korvane {

namespace {

constexpr double kDrawPi = 3.14159265358979323846;
constexpr double kDrawDeg = 180.0 / kDrawPi;

// std::nearbyint in the default rounding mode (halves to even), inline:
// adding and taking away 2^52 leaves the nearest integer.
double drawRint(double v) {
  constexpr double k = 4503599627370496.0;
  if (!(std::fabs(v) < k)) return v;
  return v >= 0 ? (v + k) - k : -((k - v) - k);
}

// To the nearest integer, halves away from zero, within 0..255.
uint8_t drawByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(v + 0.5);
}

// old + (new - old) x percent / 100, to the nearest integer.
uint8_t drawFade(uint8_t old, double target, double percent) {
  return drawByte(old + (target - old) * percent / 100.0);
}

// A colour channel faded from a to b by percent (0..100), halves to even.
uint8_t drawChannel(int32_t a, int32_t b, double percent) {
  return uint8_t(std::clamp(int32_t(drawRint(a + (b - a) * percent / 100.0)), 0, 255));
}

// Every pixel of a polyline's walk: each segment without its end point,
// then the last point (the counter buffer's walk).
template <class F> void drawWalk(const Tpoints& a, F&& visit) {
  const size_t n = a.size();
  if (n == 0) return;
  for (size_t i = 0; i + 1 < n; i++) {
    const int32_t x1 = a[i].x, y1 = a[i].y, dx = a[i + 1].x - x1, dy = a[i + 1].y - y1;
    if (std::abs(dx) < std::abs(dy)) {
      const int32_t step = dy > 0 ? 1 : -1;
      for (int32_t y = y1; y != y1 + dy; y += step)
        visit(int32_t(drawRint(x1 + double(y - y1) / dy * dx)), y);
    } else if (dx != 0) {
      const int32_t step = dx > 0 ? 1 : -1;
      for (int32_t x = x1; x != x1 + dx; x += step)
        visit(x, int32_t(drawRint(y1 + double(x - x1) / dx * dy)));
    }
  }
  visit(a[n - 1].x, a[n - 1].y);
}

} // namespace

// Rows of the view's bitmap: a raw 24-bit bitmap or a 24- or 32-bit one.
struct Tslope::Tpix {
  explicit Tpix(Tview& v) {
    if (Tbm24* b = v.bm24()) {
      bm24 = b;
      w = b->width(), h = b->height(), bpp = 3;
    } else if (Tbitmap* b = v.bm()) {
      const int32_t bits = b->Dib().bitCount();
      if (b->Dib().ok() && (bits == 24 || bits == 32)) {
        bm = b;
        w = b->Dib().width(), h = b->Dib().height(), bpp = bits / 8;
      }
    }
  }
  bool ok() const { return w > 0 && h > 0 && (bm24 || bm); }
  uint8_t* px(int32_t c, int32_t r) {
    if (r != lastRow) {
      lastRow = r;
      rowStart = bm24 ? bm24->rowPt(r) : bm->Dib().scanLine(r);
    }
    return rowStart + size_t(c) * size_t(bpp);
  }
  int32_t lastRow = -1;
  uint8_t* rowStart = nullptr;
  Tbm24* bm24 = nullptr;
  Tbitmap* bm = nullptr;
  int32_t w = 0, h = 0, bpp = 3;
};

bool Tslope::Draw(Tview& view) {
  initcolours();
  Tpix pix(view);
  if (!pix.ok()) {
    seterr("the view has no 24- or 32-bit bitmap to shade");
    return false;
  }
  if (!setView(view)) return false;
  os.setstatus(os.wd("general", "Updating"));
  const double mp = view.mp();
  if (withalt) {
    ApplyAltitude(pix, int32_t(altPercent));
  } else if (withBackground) {
    const uint8_t r = uint8_t(backColour & 0xFF), g = uint8_t((backColour >> 8) & 0xFF),
                  b = uint8_t((backColour >> 16) & 0xFF);
    for (int32_t y = 0; y < pix.h; ++y)
      for (int32_t x = 0; x < pix.w; ++x) {
        uint8_t* p = pix.px(x, y);
        p[0] = b, p[1] = g, p[2] = r;
      }
  }
  if (withSlope)
    ApplyShade(pix, withSlopePlus ? terrain_slopebear : terrain_slope, int32_t(slopePercent),
               nullptr);
  if (withContours) ApplyContours(pix, contourSpacing, int32_t(contourPercent));
  if (withDirection) ApplyDirection(pix, 8 * mp, int32_t(directionPercent));
  if (withForce) {
    ApplyTroughs(pix, 8 * mp, int32_t(std::lround(forcePercent * 0.6)));
    ApplyRidges(pix, forceSpacingMM * view.ppmm() * mp, int32_t(forcePercent));
  }
  os.setstatus("");
  return true;
}

void Tslope::ApplyAltitude(Tpix& bm, int32_t opacity) {
  auto colourOf = [this](double z, uint8_t rgb[3]) {
    const bandrec* bd = &band[0];
    if (z > 0) {
      bd = nullptr;
      for (const bandrec& x : band)
        if (x.min <= z && z < x.max) {
          bd = &x;
          break;
        }
    }
    if (!bd) {
      rgb[0] = uint8_t(m1500 & 0xFF), rgb[1] = uint8_t((m1500 >> 8) & 0xFF),
      rgb[2] = uint8_t((m1500 >> 16) & 0xFF);
      return;
    }
    const double pct = std::clamp((z - bd->min) / (bd->max - bd->min) * 100, 0.0, 100.0);
    for (int32_t k = 0; k < 3; ++k)
      rgb[k] =
          drawChannel((bd->mincolour >> (8 * k)) & 0xFF, (bd->maxcolour >> (8 * k)) & 0xFF, pct);
  };
  for (int32_t r = 0; r < bm.h; ++r)
    for (int32_t c = 0; c < bm.w; ++c) {
      const pixRec* n = node(c, r);
      const double z = n && n->valid ? n->z : 0;
      uint8_t rgb[3];
      colourOf(z, rgb);
      const double f = nextGrain();
      uint8_t* p = bm.px(c, r);
      for (int32_t k = 0; k < 3; ++k) {
        const double v = std::floor(rgb[k] * (f + 2) / 3 + 0.5);
        uint8_t& ch = p[2 - k]; // blue, green, red in memory
        ch = opacity >= 100 ? drawByte(v) : drawFade(ch, v, opacity);
      }
    }
}

void Tslope::ApplyShade(Tpix& bm, int32_t kind, int32_t opacity, const TcntBuf* mask) {
  const double savedTint = emphasisTint;
  if (kind == terrain_slope2) emphasisTint = (1 - opacity / 100.0) * 155 + 100;
  const int32_t w = std::min(bm.w, wid), h = std::min(bm.h, hei);
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      if (mask && mask->depth[size_t(r) * size_t(mask->cols) + size_t(c)] == 0) continue;
      const pixRec& n = curve[size_t(r) * size_t(wid) + size_t(c)];
      if (!n.valid) continue;
      double d = 1;
      if (kind == terrain_slope) {
        d = std::max(0.0, 1 - (n.slope / maxslope) * opacity / 100.0);
      } else if (kind == terrain_slopebear) {
        double a = n.bearing * kDrawDeg + 45;
        if (a > 180 || a < -180) a = std::isfinite(a) ? std::remainder(a, 360.0) : 0;
        const double b = std::min(1.0, (1 - std::fabs(a) / 180) / emphasisBear);
        const double s = std::min(1.0, n.slope / (maxslope * emphasisSlope));
        d = 1 - s * (opacity / 100.0) * b;
      } else {
        d = std::max(0.0, 1 - (n.slope + 1 / kDrawDeg) / maxslope);
      }
      if (!std::isfinite(d)) continue;
      uint8_t* p = bm.px(c, r);
      if (slopeColour == 0) {
        const double g = std::floor(emphasisTint + d * (255 - emphasisTint) + 0.5) / 255;
        for (int32_t k = 0; k < 3; ++k) p[k] = drawByte(p[k] * g);
      } else {
        uint8_t rr = 0, gg = 0, bb = 0;
        os.FadeColour(p[2] | (p[1] << 8) | (p[0] << 16), slopeColour, (1 - d) * 100, rr, gg, bb);
        p[0] = bb, p[1] = gg, p[2] = rr;
      }
    }
  }
  emphasisTint = savedTint;
}

void Tslope::ApplyContours(Tpix& bm, double spacing, int32_t opacity) {
  if (!fview || !(spacing > 0)) return;
  const double mp = fview->mp(), h = mp / 2, left = fview->leftx(), top = fview->topy();
  const double cr = contour & 0xFF, cg = (contour >> 8) & 0xFF, cb = (contour >> 16) & 0xFF;
  const int32_t w = std::min(bm.w, wid), hh = std::min(bm.h, hei);
  for (int32_t r = 0; r < hh; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const pixRec& n = curve[size_t(r) * size_t(wid) + size_t(c)];
      if (!n.valid || (n.A == 0 && n.B == 0) || n.C == 0) continue;
      const double x = left + (c + 0.5) * mp, y = top - (r + 0.5) * mp;
      auto at = [&](double px, double py) { return n.z - (n.A * (px - x) + n.B * (py - y)) / n.C; };
      const double z1 = at(x - h, y - h), z2 = at(x - h, y + h), z3 = at(x + h, y + h),
                   z4 = at(x + h, y - h);
      const double hi = std::max({z1, z2, z3, z4}), lo = std::min({z1, z2, z3, z4});
      const double qm = std::trunc(hi / spacing), qn = std::trunc(lo / spacing);
      if (!std::isfinite(qm) || !std::isfinite(qn) || qm == qn) continue;
      const bool index = std::fmod(qm, 5.0) == 0;
      const double pct = index ? opacity : opacity / 2;
      uint8_t* p = bm.px(c, r);
      p[0] = drawFade(p[0], cb, pct);
      p[1] = drawFade(p[1], cg, pct);
      p[2] = drawFade(p[2], cr, pct);
    }
}

template <class F> bool Tslope::seeds(double spacing, F&& visit) const {
  if (!fview || !(spacing > 0) || !std::isfinite(spacing)) return false;
  const double x0 = std::trunc(fview->leftx() / spacing) * spacing;
  const double y0 = std::trunc(fview->bottomy() / spacing) * spacing;
  const double xe = fview->rightx() + spacing, ye = fview->topy() + spacing;
  const double nx = std::floor((xe - x0) / spacing) + 1, ny = std::floor((ye - y0) / spacing) + 1;
  // A spacing finer than a tenth of a pixel seeds nothing useful.
  if (!(nx * ny <= 100.0 * (double(wid) + 2) * (double(hei) + 2))) return false;
  for (int64_t j = 0; j < int64_t(ny); ++j) {
    const double y = y0 + double(j) * spacing;
    if (y > ye) break;
    for (int64_t i = 0; i < int64_t(nx); ++i) {
      const double x = x0 + double(i) * spacing;
      if (x > xe) break;
      visit(x, y);
    }
  }
  return true;
}

void Tslope::measureSB(double x, double y, double& s, double& b) const {
  const double u = faff.u0 + faff.ux * (x - faff.cx) + faff.uy * (y - faff.cy);
  const double v = faff.v0 + faff.vx * (x - faff.cx) + faff.vy * (y - faff.cy);
  const int32_t i = std::fabs(u) < 1e9 ? int32_t(u) : -2, j = std::fabs(v) < 1e9 ? int32_t(v) : -2;
  if (i < 0 || j < 0 || i + 1 >= wid || j + 1 >= hei) {
    // At the edges: the general reading.
    s = measure(x, y, kMeasureSlope);
    b = measure(x, y, kMeasureBearing);
    return;
  }
  const double fu = u - i, fv = v - j;
  const double w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
  const float* q0 = &fsb[(size_t(j) * size_t(wid) + size_t(i)) * 2];
  const float* q1 = q0 + size_t(wid) * 2;
  s = w00 * q0[0] + w10 * q0[2] + w01 * q1[0] + w11 * q1[2];
  const double ref = q0[1];
  auto near = [ref](double val) {
    const double d = val - ref;
    return std::fabs(d) <= kDrawPi ? val : ref + std::remainder(d, 2 * kDrawPi);
  };
  b = w00 * ref + w10 * near(q0[3]) + w01 * near(q1[1]) + w11 * near(q1[3]);
}

void Tslope::traces(const double* sx, const double* sy, int32_t n, double step, int32_t steps,
                    bool up, bool ridge, Tpoints* pts) {
  const Taffine& a = faff;
  // The pixel of a point, rounded to the nearest (halves to even), as the view's.
  auto pixel = [&a](double px, double py, TPoint& p) {
    const double u = std::clamp(a.u0 + a.ux * (px - a.cx) + a.uy * (py - a.cy), -2.6e8, 2.6e8);
    const double v = std::clamp(a.v0 + a.vx * (px - a.cx) + a.vy * (py - a.cy), -2.6e8, 2.6e8);
    p = TPoint{int32_t(drawRint(u)), int32_t(drawRint(v))};
  };
  // The lanes step together: each walk waits on its own last reading, and
  // walks side by side overlap those waits.
  double x[kLanes], y[kLanes], s[kLanes], b[kLanes];
  TPoint p[kLanes];
  bool live[kLanes];
  int32_t alive = 0;
  for (int32_t i = 0; i < n; ++i) {
    pts[i].clear();
    x[i] = sx[i], y[i] = sy[i];
    measureSB(x[i], y[i], s[i], b[i]);
    s[i] *= kDrawDeg;
    pixel(x[i], y[i], p[i]);
    live[i] = true;
    ++alive;
  }
  const double sign = up ? -step : step;
  for (int32_t k = 1; k <= steps && alive > 0; ++k)
    for (int32_t i = 0; i < n; ++i) {
      if (!live[i]) continue;
      if (ridge ? !(s[i] >= forceMinSlope) : !(s[i] > 0)) {
        live[i] = false;
        --alive;
        continue;
      }
      Tpoints& t = pts[i];
      if (t.empty() || t.back().x != p[i].x || t.back().y != p[i].y) t.push_back(p[i]);
      x[i] += sign * std::sin(b[i]);
      y[i] += sign * std::cos(b[i]);
      measureSB(x[i], y[i], s[i], b[i]);
      s[i] *= kDrawDeg;
      if (ridge && up && k >= 12) s[i] = 90;
      pixel(x[i], y[i], p[i]);
    }
}

template <class D>
bool Tslope::eachTrace(double spacing, double phase, double step, int32_t steps, bool up,
                       bool ridge, D&& draw) {
  double x[kLanes], y[kLanes];
  Tpoints pts[kLanes];
  int32_t n = 0;
  auto flush = [&] {
    traces(x, y, n, step, steps, up, ridge, pts);
    for (int32_t i = 0; i < n; ++i)
      if (pts[i].size() >= 2) draw(pts[i]);
    n = 0;
  };
  const bool ok = seeds(spacing, [&](double sx, double sy) {
    const double v = sx * sy + phase;
    x[n] = sx + std::sin(v) * spacing / 3, y[n] = sy + std::cos(v) * spacing / 3;
    if (++n == kLanes) flush();
  });
  if (n > 0) flush();
  return ok;
}

void Tslope::ApplyDirection(Tpix& bm, double spacing, int32_t opacity) {
  if (!fview) return;
  if (!mono) mono = std::make_unique<TcntBuf>();
  mono->init(wid, hei, 1);
  const double L = 4 * fview->mp();
  bool any = false;
  uint8_t* m = mono->depth.data();
  const int32_t mc = mono->cols, mr = mono->rows;
  eachTrace(spacing, 0, L, 16, false, false, [&](const Tpoints& pts) {
    drawWalk(pts, [m, mc, mr](int32_t px, int32_t py) {
      if (uint32_t(px) < uint32_t(mc) && uint32_t(py) < uint32_t(mr))
        m[size_t(py) * size_t(mc) + size_t(px)] = 1;
    });
    any = true;
  });
  if (!any) return;
  maxslope /= 4;
  ApplyShade(bm, terrain_slope2, opacity, mono.get());
  maxslope *= 4;
}

void Tslope::doApplyRidges(Tpix& bm, double spacing, int32_t opacity, bool up) {
  if (!fview) return;
  if (!cntBuf) cntBuf = std::make_unique<TcntBuf>();
  cntBuf->init(wid, hei, 2);
  uint8_t* d = cntBuf->depth.data();
  const int32_t cc = cntBuf->cols, cr = cntBuf->rows;
  eachTrace(spacing, up ? kDrawPi : 0, spacing / 2, 32, up, true, [&](const Tpoints& pts) {
    drawWalk(pts, [d, cc, cr](int32_t px, int32_t py) {
      if (uint32_t(px) >= uint32_t(cc) || uint32_t(py) >= uint32_t(cr)) return;
      uint8_t* q = d + (size_t(py) * size_t(cc) + size_t(px)) * 2;
      const uint16_t v = uint16_t((q[0] | (q[1] << 8)) + 1);
      q[0] = uint8_t(v & 0xFF), q[1] = uint8_t(v >> 8);
    });
  });
  paintCounts(bm, opacity, up);
}

void Tslope::paintRidges(Tview& view, int32_t opacity, bool up) {
  Tpix pix(view);
  if (pix.ok() && cntBuf) paintCounts(pix, opacity, up);
}

void Tslope::paintCounts(Tpix& bm, int32_t opacity, bool up) {
  const int32_t limit = int32_t(std::lround(forceLimit / 5.0 + 5));
  const double tr = up ? 255 : 0, tg = up ? 0 : 128, tb = 0;
  const int32_t w = std::min({bm.w, wid, cntBuf->cols}), h = std::min({bm.h, hei, cntBuf->rows});
  const bool two = cntBuf->size == 2;
  const uint8_t* d = cntBuf->depth.data();
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = two ? d + size_t(r) * size_t(cntBuf->cols) * 2 : nullptr;
    for (int32_t c = 0; c < w; ++c) {
      // The traces' two-byte counters read in place.
      int32_t n = two ? int32_t(row[2 * c] | (row[2 * c + 1] << 8)) : int32_t(cntBuf->getcnt(c, r));
      if (n <= 1) continue;
      --n;
      double u = 0;
      if (n >= limit)
        u = opacity / 100.0;
      else if (n < limit / 2)
        u = n * 0.5 / limit * opacity / 100.0;
      else
        u = double(n) / limit * opacity / 100.0;
      uint8_t* p = bm.px(c, r);
      p[0] = drawByte(p[0] + u * (tb - p[0]));
      p[1] = drawByte(p[1] + u * (tg - p[1]));
      p[2] = drawByte(p[2] + u * (tr - p[2]));
    }
  }
}

} // namespace korvane
