// TgridRender: the colour of a point, and the previews of grids, terrain
// files, networks and contour drawings.
#include "terrain/r_gridRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KV_SHADE_HAVE_AVX2 1
#endif

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_trig.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"
#include "terrain/r_3d_tin.h"
#include "terrain/r_terShade.h"

namespace korvane {

namespace {

constexpr double renderPi = 3.14159265358979323846;

// Limits drawing to the view's pixel box (right and bottom edges included)
// and to the rectangle; the caller removes the clip at the end.
void renderClip(Tcanvas& c, const Tview& v, int32_t l, int32_t t, int32_t r, int32_t b) {
  Tdc* dc = c.Handle();
  if (!dc) return;
  dc->IntersectClipRect(v.box.left, v.box.top, v.box.right + 1, v.box.bottom + 1);
  dc->IntersectClipRect(l, t, r, b);
}

void renderUnclip(Tcanvas& c) {
  if (Tdc* dc = c.Handle()) dc->SelectClipRgn(nullptr);
}

// The preview's fades towards black go through the terrain's one darkening
// (terShadeFade); the quick forms below give its colours where they round
// alike and leave the rest to it.
int32_t renderSlopeFade(int32_t colour, double s, int32_t intensity) {
  return terShadeFade(colour, s * 57.29577951308232 / 40 * intensity);
}

int32_t renderDirectionFade(int32_t colour, double b, int32_t intensity) {
  const double k =
      std::sin((std::fabs(getTrig().inPi(b + 2.356194490192345)) / renderPi - 0.5) * renderPi);
  return terShadeFade(colour, (k + 1) / 2 * intensity);
}

// terShadeFade(colour, percent) from a percentage a little off the one the
// angles give: the faded colour when every channel lands further than
// renderFadeMargin from a rounding boundary (so both round alike), else -1.
constexpr double renderFadeMargin = 1e-4;
[[gnu::always_inline]] inline int32_t renderQuickFade(int32_t colour, double percent) {
  const double m = 1 - std::clamp(percent, 0.0, 100.0) * 0.01;
  if (((colour ^ (colour >> 8)) & 0xFFFF) == 0) { // a grey: one channel for all three
    const double t = double(colour & 0xFF) * m + 0.5;
    const int32_t n = int32_t(t);
    const double f = t - n;
    if (!(f >= renderFadeMargin && f <= 1 - renderFadeMargin)) return -1;
    return std::min(n, 255) * 0x010101;
  }
  int32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double t = double((colour >> shift) & 0xFF) * m + 0.5;
    const int32_t n = int32_t(t);
    const double f = t - n;
    if (!(f >= renderFadeMargin && f <= 1 - renderFadeMargin)) return -1;
    out |= std::min(n, 255) << shift;
  }
  return out;
}

// atan on 0..1 at 1/1024 steps, read with linear interpolation (off by at
// most 8e-8), and through atan(q) = pi/2 - atan(1/q) above 1.
struct TrenderAtan {
  double t[1026];
  TrenderAtan() {
    for (int i = 0; i <= 1025; i++) t[i] = std::atan(i / 1024.0);
  }
  [[gnu::always_inline]] double operator()(double q) const {
    const bool over = q > 1;
    const double u = (over ? 1 / q : q) * 1024;
    const int i = int(u);
    const double a = t[i] + (t[i + 1] - t[i]) * (u - i);
    return over ? renderPi / 2 - a : a;
  }
};

const TrenderAtan& renderAtan() {
  static const TrenderAtan table;
  return table;
}

// The quick shades of a run of nodes: zl holds the curved heights of the
// run's row (one more than n), zh those of the row north of it; out[i] starts
// as the node's tint and ends as its shaded colour, or -1 where the general
// path must decide. One node at a time.
template <bool slope, bool direction>
void renderShadeRunScalar(const double* __restrict zl, const double* __restrict zh,
                          int32_t* __restrict out, double* __restrict ps, double* __restrict pd,
                          size_t n, double invc, double slopeK, double dirI) {
  // First the percentages (independent from node to node, so that the
  // square roots and divisions of neighbours overlap), then the fades.
  const TrenderAtan& atanq = renderAtan();
  for (size_t i = 0; i < n; i++) {
    const double dzx = zl[i + 1] - zl[i], dzy = zh[i] - zl[i];
    const double n2 = dzx * dzx + dzy * dzy;
    const bool fine = n2 > 1e-200 && n2 < 1e200;
    const double len = std::sqrt(fine ? n2 : 1.0);
    if constexpr (slope) {
      const double sl = atanq(len * invc);
      ps[i] = fine && sl > 4e-6 ? sl * slopeK : -1;
    }
    if constexpr (direction) {
      const double kk = std::clamp((dzx + dzy) / (len * 1.4142135623730951), -1.0, 1.0);
      pd[i] = fine ? (kk + 1) / 2 * dirI : -1;
    }
  }
  for (size_t i = 0; i < n; i++) {
    int32_t colour = out[i];
    if constexpr (slope) colour = ps[i] >= 0 ? renderQuickFade(colour, ps[i]) : -1;
    if constexpr (direction)
      if (colour >= 0) colour = pd[i] >= 0 ? renderQuickFade(colour, pd[i]) : -1;
    out[i] = colour;
  }
}

#if defined(KV_SHADE_HAVE_AVX2)
// terShadeFade(colour, percent) of four colours, channel by channel, each
// step the scalar one's (no fused multiply-adds, so every lane rounds as
// renderQuickFade does; a grey's channels are its one channel thrice): ok is
// cleared in lanes where a channel lands within renderFadeMargin of a
// rounding boundary.
__attribute__((target("avx2"), always_inline)) inline __m128i
renderFade4(__m128i colour, __m256d percent, __m256d& ok) {
  const __m256d p =
      _mm256_max_pd(_mm256_min_pd(percent, _mm256_set1_pd(100.0)), _mm256_setzero_pd());
  const __m256d m = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(p, _mm256_set1_pd(0.01)));
  const __m256d lo = _mm256_set1_pd(renderFadeMargin), hi = _mm256_set1_pd(1 - renderFadeMargin);
  __m128i out = _mm_setzero_si128();
  for (int shift = 0; shift < 24; shift += 8) {
    const __m128i ch = _mm_and_si128(_mm_srai_epi32(colour, shift), _mm_set1_epi32(0xFF));
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(ch), m), _mm256_set1_pd(0.5));
    const __m128i n = _mm256_cvttpd_epi32(t);
    const __m256d f = _mm256_sub_pd(t, _mm256_cvtepi32_pd(n));
    ok = _mm256_and_pd(
        ok, _mm256_and_pd(_mm256_cmp_pd(f, lo, _CMP_GE_OQ), _mm256_cmp_pd(f, hi, _CMP_LE_OQ)));
    out = _mm_or_si128(
        out, _mm_sll_epi32(_mm_min_epi32(n, _mm_set1_epi32(255)), _mm_cvtsi32_si128(shift)));
  }
  return out;
}

// renderFade4 of four greys, one channel standing for all three, kept as
// whole numbers in doubles (a positive t truncates as it floors).
__attribute__((target("avx2"), always_inline)) inline __m256d
renderFade4Grey(__m256d grey, __m256d percent, __m256d& ok) {
  const __m256d p =
      _mm256_max_pd(_mm256_min_pd(percent, _mm256_set1_pd(100.0)), _mm256_setzero_pd());
  const __m256d m = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(p, _mm256_set1_pd(0.01)));
  const __m256d t = _mm256_add_pd(_mm256_mul_pd(grey, m), _mm256_set1_pd(0.5));
  const __m256d whole = _mm256_floor_pd(t);
  const __m256d f = _mm256_sub_pd(t, whole);
  ok = _mm256_and_pd(
      ok, _mm256_and_pd(_mm256_cmp_pd(f, _mm256_set1_pd(renderFadeMargin), _CMP_GE_OQ),
                        _mm256_cmp_pd(f, _mm256_set1_pd(1 - renderFadeMargin), _CMP_LE_OQ)));
  return _mm256_min_pd(whole, _mm256_set1_pd(255.0));
}

// Whether all four colours are greys.
__attribute__((target("avx2"), always_inline)) inline bool renderGrey4(__m128i c) {
  const __m128i x = _mm_and_si128(_mm_xor_si128(c, _mm_srli_epi32(c, 8)), _mm_set1_epi32(0xFFFF));
  return _mm_testz_si128(x, x);
}

// renderShadeRunScalar four nodes a step, in its two passes (the angles,
// whose square roots, divisions and table reads of neighbouring steps
// overlap, then the fades); a lane the quick path cannot shade computes on
// tame stand-ins and is marked -1. Returns the nodes done.
template <bool slope, bool direction>
__attribute__((target("avx2"))) size_t
renderShadeRunAvx2(const double* zl, const double* zh, int32_t* out, double* ps, double* pd,
                   size_t n, double c, double invc, double slopeK, double dirI) {
  const double* at = renderAtan().t;
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), minus = _mm256_set1_pd(-1.0);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const size_t done = n & ~size_t(3);
  for (size_t i = 0; i < done; i += 4) {
    const __m256d z0 = _mm256_loadu_pd(zl + i), z1 = _mm256_loadu_pd(zl + i + 1);
    const __m256d ax = _mm256_sub_pd(z1, z0), ay = _mm256_sub_pd(_mm256_loadu_pd(zh + i), z0);
    const __m256d n2 = _mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay));
    const __m256d fine = _mm256_and_pd(_mm256_cmp_pd(n2, _mm256_set1_pd(1e-200), _CMP_GT_OQ),
                                       _mm256_cmp_pd(n2, _mm256_set1_pd(1e200), _CMP_LT_OQ));
    const __m256d len = _mm256_sqrt_pd(_mm256_blendv_pd(one, n2, fine));
    // One division a node: 1 / q as c / len and the direction's quotient as
    // a product, a few units in the last place from the scalar steps, far
    // inside the margin the quick shade keeps (the atan table alone is off
    // by up to 8e-8).
    const __m256d inv = _mm256_div_pd(one, len);
    if constexpr (slope) {
      const __m256d q = _mm256_mul_pd(len, _mm256_set1_pd(invc));
      const __m256d over = _mm256_cmp_pd(q, one, _CMP_GT_OQ);
      const __m256d u = _mm256_mul_pd(
          _mm256_blendv_pd(q, _mm256_mul_pd(inv, _mm256_set1_pd(c)), over), _mm256_set1_pd(1024.0));
      const __m128i k = _mm256_cvttpd_epi32(u);
      const __m256d t0 = _mm256_mask_i32gather_pd(zero, at, k, all, 8);
      const __m256d t1 = _mm256_mask_i32gather_pd(zero, at + 1, k, all, 8);
      const __m256d a = _mm256_add_pd(
          t0, _mm256_mul_pd(_mm256_sub_pd(t1, t0), _mm256_sub_pd(u, _mm256_cvtepi32_pd(k))));
      const __m256d sl = _mm256_blendv_pd(a, _mm256_sub_pd(_mm256_set1_pd(renderPi / 2), a), over);
      const __m256d good = _mm256_and_pd(fine, _mm256_cmp_pd(sl, _mm256_set1_pd(4e-6), _CMP_GT_OQ));
      _mm256_storeu_pd(ps + i,
                       _mm256_blendv_pd(minus, _mm256_mul_pd(sl, _mm256_set1_pd(slopeK)), good));
    }
    if constexpr (direction) {
      const __m256d dzx = _mm256_and_pd(ax, fine), dzy = _mm256_and_pd(ay, fine);
      const __m256d kk = _mm256_max_pd(
          _mm256_min_pd(_mm256_mul_pd(_mm256_add_pd(dzx, dzy),
                                      _mm256_mul_pd(inv, _mm256_set1_pd(0.7071067811865476))),
                        one),
          minus);
      // (kk + 1) / 2, exactly as a product by one half.
      const __m256d d = _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(kk, one), _mm256_set1_pd(0.5)),
                                      _mm256_set1_pd(dirI));
      _mm256_storeu_pd(pd + i, _mm256_blendv_pd(minus, d, fine));
    }
  }
  // The low words of the four lanes of a mask.
  const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  for (size_t i = 0; i < done; i += 4) {
    __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    __m256d ok = all;
    if constexpr (slope) ok = _mm256_cmp_pd(_mm256_loadu_pd(ps + i), zero, _CMP_GE_OQ);
    if constexpr (direction)
      ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_loadu_pd(pd + i), zero, _CMP_GE_OQ));
    if (renderGrey4(colour)) {
      __m256d grey = _mm256_cvtepi32_pd(_mm_and_si128(colour, _mm_set1_epi32(0xFF)));
      if constexpr (slope) grey = renderFade4Grey(grey, _mm256_loadu_pd(ps + i), ok);
      if constexpr (direction) grey = renderFade4Grey(grey, _mm256_loadu_pd(pd + i), ok);
      const __m128i n = _mm256_cvttpd_epi32(grey);
      colour = _mm_or_si128(n, _mm_or_si128(_mm_slli_epi32(n, 8), _mm_slli_epi32(n, 16)));
    } else {
      if constexpr (slope) colour = renderFade4(colour, _mm256_loadu_pd(ps + i), ok);
      if constexpr (direction) colour = renderFade4(colour, _mm256_loadu_pd(pd + i), ok);
    }
    const __m128i keep =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(ok), lows));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_blendv_epi8(_mm_set1_epi32(-1), colour, keep));
  }
  return done;
}
#endif

// The quick shades of a run, four nodes a step where the processor allows.
template <bool slope, bool direction>
void renderShadeRun(const double* zl, const double* zh, int32_t* out, double* ps, double* pd,
                    size_t n, double c, double invc, double slopeK, double dirI) {
  size_t done = 0;
#if defined(KV_SHADE_HAVE_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    done = renderShadeRunAvx2<slope, direction>(zl, zh, out, ps, pd, n, c, invc, slopeK, dirI);
#endif
  renderShadeRunScalar<slope, direction>(zl + done, zh + done, out + done, ps, pd, n - done, invc,
                                         slopeK, dirI);
}

// Whether every height in the block of nodes (clamped into the grid) is finite
// and far from overflow: there a node's curved height is its own height.
bool renderTameBlock(const Tgrid& g, int64_t c0, int64_t c1, int64_t r0, int64_t r1) {
  const int64_t C = g.cols(), R = g.rows();
  c0 = std::clamp<int64_t>(c0, 0, C - 1), c1 = std::clamp<int64_t>(c1, 0, C - 1);
  r0 = std::clamp<int64_t>(r0, 0, R - 1), r1 = std::clamp<int64_t>(r1, 0, R - 1);
  bool tame = true;
  for (int64_t r = r0; r <= r1; r++) {
    const double* row = g.gmem.data() + size_t(r) * C;
    for (int64_t c = c0; c <= c1; c++) tame &= std::fabs(row[c]) < 1e290;
    if (!tame) return false;
  }
  return true;
}

void renderSquare(Tcanvas& c, int32_t x, int32_t y, int32_t s, int32_t colour) {
  c.Brush.Color = colour;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect{x, y, x + s, y + s});
}

} // namespace

TgridRender::TgridRender() = default;

TgridRender::~TgridRender() = default;

int32_t TgridRender::shade(int32_t colour, double s, double b) const {
  if (showSlope) colour = renderSlopeFade(colour, s, slopeIntensity);
  if (showDirection) colour = renderDirectionFade(colour, b, directionIntensity);
  return colour;
}

int32_t TgridRender::tint(double z) const {
  if (!showAltitude) return 16777215;
  const Tos& o = createOs();
  if (maxz == minz) return 14474460;
  if (cr) return o.FadeColour(cr->colourOf(z), 16777215, 100 - altIntensity);
  double lo = minz, hi = maxz;
  if (maxcolourZ > mincolourZ) lo = mincolourZ, hi = maxcolourZ;
  const double t = (z - lo) / (hi - lo);
  const double p = altIntensity > 0 ? 100 - (1 - t) * altIntensity : t * 100;
  return o.FadeColour(mincolour, maxcolour, p);
}

int32_t TgridRender::getColour(double x, double y, double z) {
  const int32_t colour = tint(z);
  if (!showSlope && !showDirection) return colour;
  double s = 0, b = 0;
  if (fter) {
    TplaneMin* pl = fter->getPlane(x, y, resolution);
    if (!pl) return colour;
    pl->slopeBearing(s, b);
  } else if (fgrid) {
    TplaneMin* pl = fgrid->getPlane(x, y, resolution);
    if (!pl) return colour;
    pl->slopeBearing(s, b);
  } else if (ftri) {
    // Each triangle is shaded by its own plane.
    if (!fhaveTriPlane) return colour;
    s = ftriSlope, b = ftriBearing;
  } else {
    return colour;
  }
  return shade(colour, s, b);
}

void TgridRender::Preview(Tview& view, Tgrid& g, bool clipIt) {
  if (!view.canvas || g.cols() == 0 || g.rows() == 0 || !(view.mp() > 0)) return;
  Tcanvas& c = *view.canvas;
  minz = g.minz();
  maxz = g.maxz();
  fgrid = &g;
  int32_t ax, ay, bx, by;
  view.screenXY(g.minx(), g.maxy(), ax, ay);
  view.screenXY(g.maxx(), g.miny(), bx, by);
  // Flat squares go straight into a 24-bit bitmap when nothing else (a clip
  // of the caller's, a world transform, a patterned brush) shapes the fill.
  bool direct = false;
  if (Tdc* dc = c.Handle()) {
    Trgn held;
    const TdibSection* bm = dc->bitmap();
    direct = bm && bm->ok() && bm->bitCount() == 24 && dc->GetClipRgn(held) == 0 &&
             dc->GetWorldTransform() == TxForm{} && !(c.Brush.Bitmap && !c.Brush.Bitmap->Empty()) &&
             !g.onNeedNgrid;
  }
  if (clipIt) renderClip(c, view, ax, ay, bx + 1, by + 1);
  if (resolution < 1) resolution = 1;
  const double step = g.cellsize();
  const double d = step / resolution;
  const double px = step / (view.mp() * resolution);
  const int32_t S = int32_t(px) == 0 ? 2 : int32_t(px) + 1;
  const bool gradient = S > 3;
  if (gradient && !grad) grad = std::make_unique<Tgradient>();
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  vx1 -= d, vy1 -= d, vx2 += d, vy2 += d;
  const int64_t C = int64_t(resolution) * (g.cols() - 1), R = int64_t(resolution) * (g.rows() - 1);
  // The height of preview node (ci, ri): the node's own at resolution 1, else
  // the curved height, or beyond the grid's margin that of the nearest edge point.
  auto nodeZ = [&](int64_t ci, int64_t ri, double x, double y) {
    if (resolution == 1) return g.gridZ(int32_t(ci), int32_t(ri));
    double z = 0;
    if (g.GetZ(x, y, z)) return z;
    g.GetZ(std::clamp(x, g.minx(), g.maxx()), std::clamp(y, g.miny(), g.maxy()), z);
    return z;
  };
  // Only the rows and columns of the grown visible rectangle are visited.
  const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor((vy1 - g.miny()) / d)));
  const int64_t r1 = std::min<int64_t>(R, int64_t(std::ceil((vy2 - g.miny()) / d)));
  const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor((vx1 - g.minx()) / d)));
  const int64_t c1 = std::min<int64_t>(C, int64_t(std::ceil((vx2 - g.minx()) / d)));
  if (direct && !gradient && r0 <= r1 && c0 <= c1 &&
      previewGridDirect(view, g, clipIt, r0, r1, c0, c1, S)) {
    renderUnclip(c);
    fgrid = nullptr;
    grad.reset();
    return;
  }
  for (int64_t r = r0; r <= r1; r++)
    for (int64_t ci = c0; ci <= c1; ci++) {
      const double x = g.minx() + ci * d, y = g.miny() + r * d;
      if (x < vx1 || x > vx2 || y < vy1 || y > vy2) continue;
      int32_t sx, sy;
      view.screenXY(x, y, sx, sy);
      if (gradient) {
        const int32_t c1c = getColour(x, y, nodeZ(ci, r, x, y));
        const int32_t c2c = getColour(x, y + d, nodeZ(ci, r + 1, x, y + d));
        const int32_t c3c = getColour(x + d, y + d, nodeZ(ci + 1, r + 1, x + d, y + d));
        const int32_t c4c = getColour(x + d, y, nodeZ(ci + 1, r, x + d, y));
        grad->GradientTriangle(c, sx, sy, c1c, sx, sy - S, c2c, sx + S, sy - S, c3c);
        grad->GradientTriangle(c, sx, sy, c1c, sx + S, sy - S, c3c, sx + S, sy, c4c);
      } else {
        renderSquare(c, sx, sy, S, getColour(x, y, nodeZ(ci, r, x, y)));
      }
    }
  renderUnclip(c);
  fgrid = nullptr;
  grad.reset();
}

bool TgridRender::previewGridDirect(Tview& view, Tgrid& g, bool clipIt, int64_t r0, int64_t r1,
                                    int64_t c0, int64_t c1, int32_t S) {
  Tcanvas& cv = *view.canvas;
  TdibSection& bm = *cv.Handle()->bitmap();
  const double d = g.cellsize() / resolution, c = g.fstep / resolution;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  vx1 -= d, vy1 -= d, vx2 += d, vy2 += d;
  const bool shaded = showSlope || showDirection;
  // Node positions along both axes in cell units, one beyond the last; the
  // shading plane of a node meets its east and north neighbours only when
  // x + c and y + c land exactly on them.
  const size_t nc = size_t(c1 - c0 + 1), nr = size_t(r1 - r0 + 1);
  std::vector<double> xs(nc + 1), ys(nr + 1), ca(nc + 1), rb(nr + 1);
  for (size_t k = 0; k <= nc; k++) {
    xs[k] = g.minx() + int64_t(c0 + int64_t(k)) * d;
    ca[k] = (xs[k] - g.fminx) / g.fstep;
  }
  for (size_t k = 0; k <= nr; k++) {
    ys[k] = g.miny() + int64_t(r0 + int64_t(k)) * d;
    rb[k] = (ys[k] - g.fminy) / g.fstep;
  }
  if (shaded) {
    for (size_t k = 0; k < nc; k++)
      if (!(((xs[k] + c) - g.fminx) / g.fstep == ca[k + 1])) return false;
    for (size_t k = 0; k < nr; k++)
      if (!(((ys[k] + c) - g.fminy) / g.fstep == rb[k + 1])) return false;
  }
  // At a whole node without smoothing the curved surface passes through the
  // node's own height (the four corners all 0 give 0).
  // That holds where the heights around the node are tame: each row of
  // nodes checks the grid rows it reads (one below to two above, across the
  // visible columns) as it is filled, while they are at hand.
  const bool atNodes = !g.smoothen && std::fabs(ca[0]) < 1e9 && std::fabs(ca[nc]) < 1e9 &&
                       std::fabs(rb[0]) < 1e9 && std::fabs(rb[nr]) < 1e9;
  const int64_t C = g.cols(), R = g.rows();
  const int64_t tameC0 = atNodes ? int64_t(std::floor(ca[0])) - 1 : 0;
  const int64_t tameC1 = atNodes ? int64_t(std::ceil(ca[nc])) + 2 : 0;
  std::vector<int8_t> tameRow(atNodes ? size_t(R) : 0, -1);
  auto rowTame = [&](int64_t r) {
    r = std::clamp<int64_t>(r, 0, R - 1);
    if (tameRow[size_t(r)] < 0) tameRow[size_t(r)] = renderTameBlock(g, tameC0, tameC1, r, r);
    return tameRow[size_t(r)] != 0;
  };
  std::vector<char> colWhole(nc + 1), rowWhole(nr + 1);
  for (size_t k = 0; k <= nc; k++) colWhole[k] = atNodes && ca[k] == std::floor(ca[k]);
  for (size_t k = 0; k <= nr; k++) rowWhole[k] = atNodes && rb[k] == std::floor(rb[k]);
  auto curved = [&](size_t k, size_t j) __attribute__((always_inline)) {
    const double cc = ca[k], rr = rb[j];
    if (colWhole[k] && rowWhole[j]) {
      const int32_t ic = int32_t(cc), ir = int32_t(rr);
      if (ic >= 0 && ir >= 0 && ic + 1 < C && ir + 1 < R) {
        const double* p = g.gmem.data() + size_t(ir) * C + ic;
        if (p[0] != 0) return p[0];
        if (p[1] == 0 && p[C] == 0 && p[C + 1] == 0) return 0.0;
      } else {
        const double z00 = g.gridZ(ic, ir);
        if (z00 != 0) return z00;
        if (g.gridZ(ic + 1, ir) == 0 && g.gridZ(ic, ir + 1) == 0 && g.gridZ(ic + 1, ir + 1) == 0)
          return 0.0;
      }
    }
    return g.CurvedZ(cc, rr);
  };
  // The columns whose positions are consecutive whole nodes of the grid's
  // inside, where a row's curved heights are the stored ones but for zeros.
  size_t wa = 0, wb = 0;
  if (atNodes && resolution == 1) {
    wa = 0;
    while (wa <= nc && !(colWhole[wa] && ca[wa] >= 0)) wa++;
    wb = wa;
    while (wb <= nc && colWhole[wb] && ca[wb] + 1 < double(C) &&
           (wb == wa || ca[wb] == ca[wb - 1] + 1))
      wb++;
  }
  auto fillRow = [&](double* z, size_t j) {
    const double rr = rb[j];
    if (rowWhole[j]) {
      const int64_t r = int64_t(rr);
      rowWhole[j] = rowTame(r - 1) && rowTame(r) && rowTame(r + 1) && rowTame(r + 2);
    }
    if (wa < wb && rowWhole[j] && rr >= 0 && rr + 1 < double(R)) {
      for (size_t k = 0; k < wa; k++) z[k] = curved(k, j);
      const size_t ic = size_t(ca[wa]);
      const double* p = g.gmem.data() + size_t(rr) * C + ic;
      bool zeros = false;
      for (size_t k = wa; k < wb; k++) {
        const double v = p[k - wa];
        z[k] = v;
        zeros |= v == 0;
      }
      for (size_t k = wa; zeros && k < wb; k++)
        if (z[k] == 0) z[k] = curved(k, j);
      for (size_t k = wb; k <= nc; k++) z[k] = curved(k, j);
    } else {
      for (size_t k = 0; k <= nc; k++) z[k] = curved(k, j);
    }
  };
  auto nodeZ = [&](int64_t ci, int64_t ri, double x, double y) {
    if (resolution == 1) return g.gridZ(int32_t(ci), int32_t(ri));
    double z = 0;
    if (g.GetZ(x, y, z)) return z;
    g.GetZ(std::clamp(x, g.minx(), g.maxx()), std::clamp(y, g.miny(), g.maxy()), z);
    return z;
  };
  // The pixels the canvas's clip would let through.
  int64_t L = 0, T = 0, Rt = bm.width(), B = bm.height();
  if (clipIt) {
    int32_t ax, ay, bx, by;
    view.screenXY(g.minx(), g.maxy(), ax, ay);
    view.screenXY(g.maxx(), g.miny(), bx, by);
    L = std::max<int64_t>({L, view.box.left, ax});
    T = std::max<int64_t>({T, view.box.top, ay});
    Rt = std::min<int64_t>({Rt, int64_t(view.box.right) + 1, int64_t(bx) + 1});
    B = std::min<int64_t>({B, int64_t(view.box.bottom) + 1, int64_t(by) + 1});
  }
  // Unrotated and near the box, a node's pixel column depends on x alone and
  // its pixel row on y alone.
  std::vector<int32_t> pxs(nc), pys(nr);
  bool separable = view.rotation == 0;
  {
    const double cx = (view.box.left + view.box.right) / 2.0;
    const double cy = (view.box.top + view.box.bottom) / 2.0;
    constexpr double nearPixels = double(1 << 27);
    double sxd = 0, syd = 0;
    int32_t unused = 0;
    for (size_t k = 0; separable && k < nc; k++) {
      view.screenXYd(xs[k], ys[0], sxd, syd);
      separable = std::fabs(sxd - cx) <= nearPixels && std::fabs(syd - cy) <= nearPixels;
      view.screenXY(xs[k], ys[0], pxs[k], unused);
    }
    for (size_t j = 0; separable && j < nr; j++) {
      view.screenXYd(xs[0], ys[j], sxd, syd);
      separable = std::fabs(sxd - cx) <= nearPixels && std::fabs(syd - cy) <= nearPixels;
      view.screenXY(xs[0], ys[j], unused, pys[j]);
    }
  }
  // Curved heights of the current row of nodes and of the next, rolled north.
  std::vector<double> zlo(nc + 1), zhi(nc + 1);
  if (shaded) fillRow(zlo.data(), 0);
  // The shading plane through (x, y, z0), (x, y + c, z1), (x + c, y, z2) has
  // the normal c (z2 - z0), c (z1 - z0), -c^2, up to the rounding of the
  // general path, which grows with |x| / c and |y| / c. The quick shade is
  // taken only where that rounding and the atan table's error together move a
  // channel by less than half of renderFadeMargin; elsewhere the plane is
  // made as the general path makes it.
  double farthest = 2 * c;
  for (double v : {xs.front(), xs.back(), ys.front(), ys.back()}) farthest += std::fabs(v);
  const double rel = 16 * 2.3e-16 * farthest / c;
  const double slopeK = 57.29577951308232 / 40 * slopeIntensity;
  const bool quick =
      c > 0 && slopeIntensity >= 0 && slopeIntensity <= 1000 && directionIntensity >= 0 &&
      directionIntensity <= 1000 &&
      2.55 * (slopeK * (rel + 1e-7) + 2.0 * directionIntensity * rel) < renderFadeMargin / 2;
  const double invc = 1 / c;
  TplaneMin pl;
  // The visible columns are one run, x rising with k.
  size_t ka = 0, kb = nc;
  while (ka < nc && xs[ka] < vx1) ka++;
  while (kb > ka && xs[kb - 1] > vx2) kb--;
  std::vector<char> inX(nc);
  for (size_t k = 0; k < nc; k++) inX[k] = xs[k] >= g.fminx && xs[k] <= g.fmaxx;
  std::vector<int32_t> rowColour(nc);
  std::vector<double> ps(nc), pd(nc);
  // Copies of the settings, so that the stores below cannot be taken to change them.
  const bool wantSlope = showSlope, wantDirection = showDirection, wantAltitude = showAltitude;
  const double dirI = directionIntensity;
  const bool tameX = separable;
  // Unrotated, each pixel column of the clip takes the square that paints it
  // last along a pixel row (each square keeps the pixels up to the next one's
  // start): the same for every row. -1 where no square reaches.
  std::vector<int32_t> srcOf;
  int64_t xa = L, xb = L;
  bool fullSpan = false;
  if (separable && Rt > L) {
    srcOf.assign(size_t(Rt - L), -1);
    for (size_t k = ka; k < kb; k++) {
      const int64_t x0 = std::max<int64_t>(pxs[k], L);
      int64_t x1 = int64_t(pxs[k]) + S;
      if (k + 1 < kb) x1 = std::min<int64_t>(x1, pxs[k + 1]);
      x1 = std::min(x1, Rt);
      for (int64_t x = x0; x < x1; x++) srcOf[size_t(x - L)] = int32_t(k);
    }
    xa = L, xb = Rt;
    while (xa < xb && srcOf[size_t(xa - L)] < 0) xa++;
    while (xb > xa && srcOf[size_t(xb - 1 - L)] < 0) xb--;
    fullSpan = std::all_of(srcOf.begin() + (xa - L), srcOf.begin() + (xb - L),
                           [](int32_t k) { return k >= 0; });
  }
  // A row's colours as the three bytes of a pixel, in a word's low bytes.
  std::vector<uint32_t> rowBgr(nc);
  bool painted = false;
  int32_t last = 0;
  for (size_t j = 0; j < nr; j++) {
    const int64_t r = r0 + int64_t(j);
    const double y = ys[j];
    if (shaded) fillRow(zhi.data(), j + 1);
    if (y >= vy1 && y <= vy2 && ka < kb) {
      const bool inY = y >= g.fminy && y <= g.fmaxy;
      const double* zl = zlo.data();
      const double* zh = zhi.data();
      int32_t* out = rowColour.data();
      for (size_t k = ka; k < kb; k++)
        out[k] = wantAltitude ? tint(nodeZ(c0 + int64_t(k), r, xs[k], y)) : 16777215;
      if (shaded && inY) {
        // The columns inside the grid are one run too.
        size_t ia = ka, ib = kb;
        while (ia < ib && !inX[ia]) ia++;
        while (ib > ia && !inX[ib - 1]) ib--;
        if (quick && ia < ib) {
          if (wantSlope && wantDirection)
            renderShadeRun<true, true>(zl + ia, zh + ia, out + ia, ps.data(), pd.data(), ib - ia, c,
                                       invc, slopeK, dirI);
          else if (wantSlope)
            renderShadeRun<true, false>(zl + ia, zh + ia, out + ia, ps.data(), pd.data(), ib - ia,
                                        c, invc, slopeK, dirI);
          else
            renderShadeRun<false, true>(zl + ia, zh + ia, out + ia, ps.data(), pd.data(), ib - ia,
                                        c, invc, slopeK, dirI);
        } else {
          std::fill(out + ia, out + ib, -1);
        }
        for (size_t k = ia; k < ib; k++) {
          if (out[k] >= 0) continue;
          const double x = xs[k];
          pl.init(x, y, zl[k], x, y + c, zh[k], x + c, y, zl[k + 1]);
          double sl = 0, be = 0;
          pl.slopeBearing(sl, be);
          out[k] = shade(wantAltitude ? tint(nodeZ(c0 + int64_t(k), r, x, y)) : 16777215, sl, be);
        }
      }
      painted = true;
      last = rowColour[kb - 1];
      if (tameX) {
        // Unrotated, the squares of a row share their pixel rows, and along a
        // pixel row each square keeps the pixels up to the next one's start.
        // Pixel rows the next row of squares paints over are left to it.
        const int64_t sy = pys[j];
        int64_t yStart = std::max<int64_t>(sy, T);
        if (j + 1 < nr && ys[j + 1] >= vy1 && ys[j + 1] <= vy2 && pys[j + 1] <= sy)
          yStart = std::max<int64_t>(yStart, int64_t(pys[j + 1]) + S);
        const int64_t yEnd = std::min<int64_t>(sy + S, B);
        if (fullSpan && yStart < yEnd)
          for (size_t k = ka; k < kb; k++) {
            const uint32_t colour = uint32_t(rowColour[k]);
            rowBgr[k] = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
          }
        for (int64_t py = yStart; py < yEnd; py++) {
          uint8_t* line = bm.scanLine(int32_t(py));
          if (fullSpan) {
            // Four bytes a pixel, the fourth overwritten by the next pixel.
            for (int64_t x = xa; x + 1 < xb; x++)
              std::memcpy(line + 3 * x, &rowBgr[size_t(srcOf[size_t(x - L)])], 4);
            const int32_t colour = rowColour[size_t(srcOf[size_t(xb - 1 - L)])];
            uint8_t* px = line + 3 * (xb - 1);
            px[0] = uint8_t(colour >> 16), px[1] = uint8_t(colour >> 8), px[2] = uint8_t(colour);
            continue;
          }
          for (int64_t x = xa; x < xb; x++) {
            const int32_t k = srcOf[size_t(x - L)];
            if (k < 0) continue;
            const int32_t colour = rowColour[size_t(k)];
            uint8_t* px = line + 3 * x;
            px[0] = uint8_t(colour >> 16), px[1] = uint8_t(colour >> 8), px[2] = uint8_t(colour);
          }
        }
      } else {
        for (size_t k = ka; k < kb; k++) {
          int32_t sx = 0, sy = 0;
          view.screenXY(xs[k], y, sx, sy);
          const int32_t colour = rowColour[k];
          const int64_t y0 = std::max<int64_t>(sy, T), y1 = std::min<int64_t>(int64_t(sy) + S, B);
          const int64_t x0 = std::max<int64_t>(sx, L), x1 = std::min<int64_t>(int64_t(sx) + S, Rt);
          for (int64_t py = y0; py < y1; py++) {
            uint8_t* px = bm.scanLine(int32_t(py)) + 3 * x0;
            for (int64_t pxx = x0; pxx < x1; pxx++, px += 3)
              px[0] = uint8_t(colour >> 16), px[1] = uint8_t(colour >> 8), px[2] = uint8_t(colour);
          }
        }
      }
    }
    std::swap(zlo, zhi);
  }
  if (painted) {
    cv.Brush.Color = last;
    cv.Brush.Style = bsSolid;
  }
  return true;
}

void TgridRender::Preview(Tview& view, TTerRead& ter) {
  if (!view.canvas || ter.cols <= 0 || ter.rows <= 0 || !(ter.cellsize > 0) || !(view.mp() > 0))
    return;
  Tcanvas& c = *view.canvas;
  minz = ter.minz;
  maxz = ter.maxz;
  fter = &ter;
  int32_t ax, ay, bx, by;
  view.screenXY(ter.minx, ter.maxy, ax, ay);
  view.screenXY(ter.maxx, ter.miny, bx, by);
  renderClip(c, view, ax, ay, bx + 1, by + 1);
  if (resolution < 1) resolution = 1;
  const double d = ter.cellsize / resolution;
  const double px = ter.cellsize / (view.mp() * resolution);
  if (px < 0.3) {
    c.Rectangle(ax, ay, bx + 1, by + 1);
    renderUnclip(c);
    fter = nullptr;
    return;
  }
  const int32_t S = int32_t(px) == 0 ? 2 : int32_t(px) + 1;
  const bool gradient = S > 3;
  if (gradient && !grad) grad = std::make_unique<Tgradient>();
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  const int64_t r0 = std::max<int64_t>(0, int64_t((vy1 - ter.miny) / d));
  const int64_t r1 =
      std::min<int64_t>(int64_t((vy2 - ter.miny) / d) + 1, int64_t(ter.rows - 1) * resolution - 1);
  const int64_t c0 = std::max<int64_t>(0, int64_t((vx1 - ter.minx) / d));
  const int64_t c1 =
      std::min<int64_t>(int64_t((vx2 - ter.minx) / d) + 1, int64_t(ter.cols - 1) * resolution - 1);
  vx1 -= d, vy1 -= d, vx2 += d, vy2 += d;
  auto nodeZ = [&](int64_t ci, int64_t ri, double x, double y) {
    if (resolution == 1) return ter.getrawz(int32_t(ci), int32_t(ri));
    double z = 0;
    ter.getZ(x, y, z);
    return z;
  };
  for (int64_t r = r0; r <= r1; r++)
    for (int64_t ci = c0; ci <= c1; ci++) {
      const double x = ter.minx + ci * d, y = ter.miny + r * d;
      if (x < vx1 || x > vx2 || y < vy1 || y > vy2) continue;
      int32_t sx, sy;
      view.screenXY(x, y, sx, sy);
      if (gradient) {
        const int32_t c1c = getColour(x, y, nodeZ(ci, r, x, y));
        const int32_t c2c = getColour(x, y + d, nodeZ(ci, r + 1, x, y + d));
        const int32_t c3c = getColour(x + d, y + d, nodeZ(ci + 1, r + 1, x + d, y + d));
        const int32_t c4c = getColour(x + d, y, nodeZ(ci + 1, r, x + d, y));
        grad->GradientTriangle(c, sx, sy, c1c, sx, sy - S, c2c, sx + S, sy - S, c3c);
        grad->GradientTriangle(c, sx, sy, c1c, sx + S, sy - S, c3c, sx + S, sy, c4c);
      } else {
        renderSquare(c, sx, sy, S, getColour(x, y, nodeZ(ci, r, x, y)));
      }
    }
  renderUnclip(c);
  fter = nullptr;
  grad.reset();
}

void TgridRender::Preview(Tview& view, TTriangles3d& tri) {
  if (!view.canvas) return;
  Tcanvas& c = *view.canvas;
  minz = tri.minz;
  maxz = tri.maxz;
  ftri = &tri;
  int32_t ax, ay, bx, by;
  view.screenXY(tri.minx, tri.maxy, ax, ay);
  view.screenXY(tri.maxx, tri.miny, bx, by);
  renderClip(c, view, ax, ay, bx, by);
  if (!grad) grad = std::make_unique<Tgradient>();
  auto h = [&](uint32_t n) { return n < tri.z.size() ? tri.z[n] : 0.0; };
  for (int32_t i = 0; i < tri.getcount(); i++) {
    if (!tri.isDataTriangle(i)) continue;
    const TriRec r = tri.gettri(i);
    fhaveTriPlane = tri.getSlopeBearing(i, ftriSlope, ftriBearing);
    const xyrec &A = tri.fxy[r.a], &B = tri.fxy[r.b], &C = tri.fxy[r.c];
    int32_t x1, y1, x2, y2, x3, y3;
    view.screenXY(A.x, A.y, x1, y1);
    view.screenXY(B.x, B.y, x2, y2);
    view.screenXY(C.x, C.y, x3, y3);
    grad->GradientTriangle(c, x1, y1, getColour(A.x, A.y, h(r.a)), x2, y2,
                           getColour(A.x, A.y, h(r.b)), x3, y3, getColour(A.x, A.y, h(r.c)));
  }
  fhaveTriPlane = false;
  if (showedges) {
    const uint32_t n = uint32_t(std::max(tri.datacnt, 0));
    for (const edgeRec& e : tri.edge) {
      if (e.a >= n || e.b >= n) continue;
      int32_t x1, y1, x2, y2;
      view.screenXY(tri.fxy[e.a].x, tri.fxy[e.a].y, x1, y1);
      view.screenXY(tri.fxy[e.b].x, tri.fxy[e.b].y, x2, y2);
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
    }
  }
  renderUnclip(c);
  ftri = nullptr;
}

void TgridRender::PreviewContours(Tview& view, TgobArray& g) {
  if (!view.canvas) return;
  Tcanvas& c = *view.canvas;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = clMaroon;
  Tpoints pts;
  for (int32_t i = 0; i < g.getcount(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_line || ob->xy.empty()) continue;
    if (view.screenXY(ob->xy[0], pts)) c.Polyline(pts.data(), int32_t(pts.size()));
  }
}

} // namespace korvane
