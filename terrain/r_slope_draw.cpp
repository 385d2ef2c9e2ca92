// The terrain shading passes (see r_slope.h).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/core/pl_cores.h"
#include "platform/gdi/canvas.h"
#include "raster/r_cntBuf.h"
#include "terrain/r_slope.h"
#include "terrain/r_slopeTrig.h"
#include "terrain/r_terBands.h"
#include "terrain/r_terShade.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_text.h"
#endif

namespace korvane {

namespace {

constexpr double kDrawPi = 3.14159265358979323846;
constexpr double kDrawDeg = 180.0 / kDrawPi;

// The slope and bearing at (u, v) between the four nodes around it, each
// bearing read across the turn nearest the first node's; false where the
// place has not four nodes around it.
[[gnu::always_inline]] inline bool slopeMeasureOne(const float* nodes, int32_t w, int32_t h,
                                                   double u, double v, double& s, double& b) {
  const int32_t i = std::fabs(u) < 1e9 ? int32_t(u) : -2, j = std::fabs(v) < 1e9 ? int32_t(v) : -2;
  if (i < 0 || j < 0 || i + 1 >= w || j + 1 >= h) return false;
  const double fu = u - i, fv = v - j;
  const double w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
  const float* q0 = nodes + (size_t(j) * size_t(w) + size_t(i)) * 2;
  const float* q1 = q0 + size_t(w) * 2;
  s = w00 * q0[0] + w10 * q0[2] + w01 * q1[0] + w11 * q1[2];
  const double ref = q0[1];
  auto near = [ref](double val) {
    const double d = val - ref;
    return std::fabs(d) <= kDrawPi ? val : ref + std::remainder(d, 2 * kDrawPi);
  };
  b = w00 * ref + w10 * near(q0[3]) + w01 * near(q1[1]) + w11 * near(q1[3]);
  return true;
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
  return uint8_t(std::clamp(int32_t(slopeRint(a + (b - a) * percent / 100.0)), 0, 255));
}

// Every pixel of a polyline's walk: each segment without its end point,
// then the last point (the counter buffer's walk).
// k / d for the short segments a walk is mostly made of, as the division gives them.
constexpr int32_t kWalkShort = 16;
struct TwalkFractions {
  double f[kWalkShort + 1][kWalkShort] = {};
  TwalkFractions() {
    for (int32_t d = 1; d <= kWalkShort; ++d)
      for (int32_t k = 0; k < d; ++k) f[d][k] = double(k) / d;
  }
};
const TwalkFractions kWalkFractions;

template <class F> void drawWalk(const TPoint* q, size_t n, F&& visitor) {
  if (n == 0) return;
  // A copy of its own lets the visitor's state stay in registers while it writes pixels.
  auto visit = visitor;
  for (size_t i = 0; i + 1 < n; i++) {
    const int32_t x1 = q[i].x, y1 = q[i].y, dx = q[i + 1].x - x1, dy = q[i + 1].y - y1;
    // (j - j1) / dj has the sign of neither: it is k / |dj| for the k-th pixel.
    const int32_t adx = std::abs(dx), ady = std::abs(dy);
    if (adx < ady) {
      const int32_t step = dy > 0 ? 1 : -1;
      visit(x1, y1);
      if (ady <= kWalkShort) {
        const double* f = kWalkFractions.f[ady];
        for (int32_t k = 1; k < ady; ++k) visit(int32_t(slopeRint(x1 + f[k] * dx)), y1 + k * step);
      } else {
        for (int32_t y = y1 + step; y != y1 + dy; y += step)
          visit(int32_t(slopeRint(x1 + double(y - y1) / dy * dx)), y);
      }
    } else if (dx != 0) {
      const int32_t step = dx > 0 ? 1 : -1;
      visit(x1, y1);
      if (adx <= kWalkShort) {
        const double* f = kWalkFractions.f[adx];
        for (int32_t k = 1; k < adx; ++k) visit(x1 + k * step, int32_t(slopeRint(y1 + f[k] * dy)));
      } else {
        for (int32_t x = x1 + step; x != x1 + dx; x += step)
          visit(x, int32_t(slopeRint(y1 + double(x - x1) / dx * dy)));
      }
    }
  }
  visit(q[n - 1].x, q[n - 1].y);
}

#if defined(__x86_64__)
// slopeRint four at a time, for a conversion to whole numbers: the
// processor's rounding to the nearest, halves to even, which differs from
// it only in the sign of a zero (and leaves what is no number as it is).
__attribute__((target("avx2"))) inline __m256d drawRint4(__m256d v) {
  return _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// std::clamp four at a time, by its own comparisons: a lane that is no
// number stays so.
__attribute__((target("avx2"))) inline __m256d drawClamp4(__m256d a, __m256d lo, __m256d hi) {
  a = _mm256_blendv_pd(a, lo, _mm256_cmp_pd(a, lo, _CMP_LT_OQ));
  return _mm256_blendv_pd(a, hi, _mm256_cmp_pd(hi, a, _CMP_LT_OQ));
}

// A band's bounds and end channels as the four-pixel form of the altitude
// pass reads them: two vectors of four.
struct TaltitudeEnds {
  double lo, hi, from[3], to[3];
};

// x / y to the same bits as the division, for y = 3 or 100 with yi = 1 / y
// rounded: yi lies within half (3) and a fifth (100) of 2^-53 of 1 / y
// relatively, so x yi rounded is within an ulp of x / y, and one step by
// its remainder (exact with the fused multiply-add) rounds it correctly
// (Markstein's theorem); a few cycles where the division takes many. Not
// for any divisor: its rounded reciprocal must keep x yi within an ulp.
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline __m256d
drawDiv4(__m256d x, __m256d y, __m256d yi) {
  const __m256d q = _mm256_mul_pd(x, yi);
  return _mm256_fmadd_pd(_mm256_fnmadd_pd(q, y, x), yi, q);
}

// The grained altitude channels of four pixels, operation for operation as
// the plain form of ApplyAltitude: lane l has the height z, its band's ends
// e (the bounds lo and hi, the end channels from[k] and to[k]) and the grain
// f; out[k][l] is the level of channel k its blend looks up. The ends are
// read as whole vectors and turned into lanes in registers.
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline void
drawAltitude4(const double (&z)[4], const TaltitudeEnds* const (&e)[4], const double (&f)[4],
              int32_t (*out)[4]) {
  const __m256d zero = _mm256_setzero_pd(), hundred = _mm256_set1_pd(100);
  const __m256d perHundred = _mm256_set1_pd(1.0 / 100), perThree = _mm256_set1_pd(1.0 / 3);
  const __m256d head[4] = {_mm256_loadu_pd(&e[0]->lo), _mm256_loadu_pd(&e[1]->lo),
                           _mm256_loadu_pd(&e[2]->lo), _mm256_loadu_pd(&e[3]->lo)};
  const __m256d tail[4] = {_mm256_loadu_pd(&e[0]->from[2]), _mm256_loadu_pd(&e[1]->from[2]),
                           _mm256_loadu_pd(&e[2]->from[2]), _mm256_loadu_pd(&e[3]->from[2])};
  __m256d h[4], t[4];
  vec4Transpose(head, h); // lo, hi, from[0], from[1]
  vec4Transpose(tail, t); // from[2], to[0], to[1], to[2]
  const __m256d vlo = h[0], vhi = h[1];
  const __m256d from[3] = {h[2], h[3], t[0]}, to[3] = {t[1], t[2], t[3]};
  __m256d pct =
      _mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(_mm256_setr_pd(z[0], z[1], z[2], z[3]), vlo),
                                  _mm256_sub_pd(vhi, vlo)),
                    hundred);
  pct = drawClamp4(pct, zero, hundred);
  const __m256d grain = _mm256_add_pd(_mm256_setr_pd(f[0], f[1], f[2], f[3]), _mm256_set1_pd(2));
  const __m256d three = _mm256_set1_pd(3), half = _mm256_set1_pd(0.5);
  for (int32_t k = 0; k < 3; ++k) {
    const __m256d a = from[k], b = to[k];
    const __m256d v =
        _mm256_add_pd(a, drawDiv4(_mm256_mul_pd(_mm256_sub_pd(b, a), pct), hundred, perHundred));
    __m128i level = _mm256_cvttpd_epi32(drawRint4(v));
    level = _mm_min_epi32(_mm_max_epi32(level, _mm_setzero_si128()), _mm_set1_epi32(255));
    const __m256d rgb = _mm256_cvtepi32_pd(level);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k]),
                     _mm256_cvttpd_epi32(_mm256_add_pd(
                         drawDiv4(_mm256_mul_pd(rgb, grain), three, perThree), half)));
  }
}

// drawAltitude4 of the n / 4 groups of a stretch, in one call: heights z,
// ends e and grains f of each pixel, the levels of group g from out[3 g].
__attribute__((target("avx2,fma"))) void drawAltitudeN(int32_t n, const double* z,
                                                       const TaltitudeEnds* const* e,
                                                       const double* f, int32_t (*out)[4]) {
  for (int32_t i = 0; i < n; i += 4)
    drawAltitude4(*reinterpret_cast<const double(*)[4]>(z + i),
                  *reinterpret_cast<const TaltitudeEnds* const(*)[4]>(e + i),
                  *reinterpret_cast<const double(*)[4]>(f + i), out + i / 4 * 3);
}

// The darkenings of four nodes by ApplyShade's formulas, operation for
// operation (kind, then max slope, bearing and slope emphases, opacity as a
// fraction and in percent); false where a bearing lies beyond 540 degrees
// either way, which the plain form takes.
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline bool
drawShade4In(int32_t kind, const double* slope, const double* bearing, const double (&k)[5],
             double* d) {
  const __m256d s = _mm256_loadu_pd(slope), one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
  const __m256d ms = _mm256_set1_pd(k[0]);
  __m256d v;
  if (kind == terrain_slope) {
    v = _mm256_sub_pd(one, drawDiv4(_mm256_mul_pd(_mm256_div_pd(s, ms), _mm256_set1_pd(k[4])),
                                    _mm256_set1_pd(100.0), _mm256_set1_pd(1.0 / 100)));
    v = _mm256_max_pd(v, zero);
  } else if (kind == terrain_slopebear) {
    __m256d a = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(bearing), _mm256_set1_pd(kDrawDeg)),
                              _mm256_set1_pd(45));
    const __m256d sign = _mm256_set1_pd(-0.0), lim = _mm256_set1_pd(540);
    const __m256d abs = _mm256_andnot_pd(sign, a);
    if (_mm256_movemask_pd(_mm256_cmp_pd(abs, lim, _CMP_LT_OQ)) != 0xF) return false;
    // The remainder by 360 of a turn and a half at most either way is exact.
    const __m256d c360 = _mm256_set1_pd(360), c180 = _mm256_set1_pd(180);
    a = _mm256_blendv_pd(a, _mm256_sub_pd(a, c360), _mm256_cmp_pd(a, c180, _CMP_GT_OQ));
    a = _mm256_blendv_pd(a, _mm256_add_pd(a, c360),
                         _mm256_cmp_pd(a, _mm256_set1_pd(-180), _CMP_LT_OQ));
    const __m256d b = _mm256_min_pd(
        _mm256_div_pd(_mm256_sub_pd(one, _mm256_div_pd(_mm256_andnot_pd(sign, a), c180)),
                      _mm256_set1_pd(k[1])),
        one);
    const __m256d t = _mm256_min_pd(_mm256_div_pd(s, _mm256_set1_pd(k[2])), one);
    v = _mm256_sub_pd(one, _mm256_mul_pd(_mm256_mul_pd(t, _mm256_set1_pd(k[3])), b));
  } else {
    v = _mm256_sub_pd(one, _mm256_div_pd(_mm256_add_pd(s, _mm256_set1_pd(1 / kDrawDeg)), ms));
    v = _mm256_max_pd(v, zero);
  }
  _mm256_storeu_pd(d, v);
  return true;
}

// The same as a call of its own, for the masked pass's groups.
__attribute__((target("avx2,fma"))) bool drawShade4(int32_t kind, const double* slope,
                                                    const double* bearing, const double (&k)[5],
                                                    double* d) {
  return drawShade4In(kind, slope, bearing, k, d);
}

// drawShade4 of the n / 4 groups of a stretch, in one call: served[g] tells
// whether it served group g.
__attribute__((target("avx2,fma"))) void drawShadeN(int32_t n, int32_t kind, const double* slope,
                                                    const double* bearing, const double (&k)[5],
                                                    double* d, uint8_t* served) {
  for (int32_t i = 0; i < n; i += 4)
    served[i / 4] = drawShade4In(kind, slope + i, bearing + i, k, d + i);
}

// The rows of ApplyShade's darkening table for four pixels darkened by d:
// the plain form's level (tint + d (255 - tint) + 0.5, truncated), and row
// 255, which leaves a channel as it is, for a pixel not to be shaded (out
// of the mask m, without ground or with a darkening that is no number).
// False where a pixel to be shaded lies outside the table, which the plain
// form takes.
__attribute__((target("avx2"))) bool drawShadeRows4(const double* d, double tint, const uint8_t* m,
                                                    const uint8_t* valid, int32_t* rows) {
  const __m256d dv = _mm256_loadu_pd(d);
  const __m256d up = _mm256_add_pd(
      _mm256_add_pd(_mm256_set1_pd(tint), _mm256_mul_pd(dv, _mm256_set1_pd(255 - tint))),
      _mm256_set1_pd(0.5));
  uint32_t m4 = 0, v4 = 0;
  std::memcpy(&m4, m, 4);
  std::memcpy(&v4, valid, 4);
  const __m256i none = _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(m4))),
                                          _mm256_setzero_si256());
  const __m256i without = _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(v4))),
                                             _mm256_setzero_si256());
  const __m256d on =
      _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_or_si256(none, without)), vec4Finite(dv));
  const __m256d inTable = _mm256_and_pd(_mm256_cmp_pd(up, _mm256_setzero_pd(), _CMP_GE_OQ),
                                        _mm256_cmp_pd(up, _mm256_set1_pd(256), _CMP_LT_OQ));
  if (_mm256_movemask_pd(_mm256_andnot_pd(inTable, on)) != 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rows),
                   _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_set1_pd(255), up, on)));
  return true;
}

// drawShadeRows4 of the n / 4 groups of a stretch of pixels, all in the
// mask: fits[g] tells whether group g's rows were written.
__attribute__((target("avx2"))) void drawShadeRowsN(const double* d, int32_t n, double tint,
                                                    const uint8_t* valid, int32_t* rows,
                                                    uint8_t* fits) {
  static constexpr uint8_t all[4] = {1, 1, 1, 1};
  for (int32_t i = 0; i < n; i += 4)
    fits[i / 4] = drawShadeRows4(d + i, tint, all, valid + i, rows + i);
}

// The lanes drawStep4 takes at most.
constexpr int32_t kStepLanes = 64;
// A step of the traces' lanes, and their readings after it, four at a time
// (after the trigonometry below).
int32_t drawStep4(int32_t n, double* x, double* y, const double* b, double sign,
                  const double (&aff)[8], double* u, double* v, TPoint* p);
int32_t drawRead4(int32_t n, const float* nodes, int32_t mw, int32_t mh, const double* u,
                  const double* v, double* s, double* b, uint8_t* done, bool steep, bool& all);

// ApplyContours' test of four pixels of a row from c on (x of the first
// pixel's centre, y the row's): code[l] is 0 for a pixel that no level
// crosses or that has no facet; for one that a level crosses (qm[l] the
// higher level's number), 1 where that level is an index level (a
// multiple of five) and 2 where it is not; and 4 for one whose corner
// heights are not all numbers or whose level is too large for the test,
// which the plain form takes.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void
drawContours4(const double* A, const double* B, const double* C, const double* z,
              const uint8_t* valid, double left, double mp, int32_t c, double y, double h,
              double spacing, uint8_t* code, double* qm) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d va = _mm256_loadu_pd(A), vb = _mm256_loadu_pd(B), vc = _mm256_loadu_pd(C),
                vz = _mm256_loadu_pd(z);
  const __m256d cols = _mm256_add_pd(
      _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(c), _mm_setr_epi32(0, 1, 2, 3))),
      _mm256_set1_pd(0.5));
  const __m256d x = _mm256_add_pd(_mm256_set1_pd(left), _mm256_mul_pd(cols, _mm256_set1_pd(mp)));
  const __m256d vy = _mm256_set1_pd(y), vh = _mm256_set1_pd(h);
  const __m256d xw = _mm256_sub_pd(x, vh), xe = _mm256_add_pd(x, vh);
  const __m256d ys = _mm256_sub_pd(vy, vh), yn = _mm256_add_pd(vy, vh);
  // z - (A (px - x) + B (py - y)) / C; a division by 1 is exact, so a facet
  // of C = 1 reads the same as without it, and four of them skip it
  const bool unit = _mm256_movemask_pd(_mm256_cmp_pd(vc, _mm256_set1_pd(1), _CMP_EQ_OQ)) == 0xF;
  auto at = [&](__m256d px, __m256d py) __attribute__((target("avx2"))) {
    const __m256d e = _mm256_add_pd(_mm256_mul_pd(va, _mm256_sub_pd(px, x)),
                                    _mm256_mul_pd(vb, _mm256_sub_pd(py, vy)));
    return _mm256_sub_pd(vz, unit ? e : _mm256_div_pd(e, vc));
  };
  const __m256d z1 = at(xw, ys), z2 = at(xw, yn), z3 = at(xe, yn), z4 = at(xe, ys);
  const __m256d hi = _mm256_max_pd(_mm256_max_pd(z1, z2), _mm256_max_pd(z3, z4));
  const __m256d lo = _mm256_min_pd(_mm256_min_pd(z1, z2), _mm256_min_pd(z3, z4));
  const __m256d sp = _mm256_set1_pd(spacing);
  const __m256d m = _mm256_round_pd(_mm256_div_pd(hi, sp), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d n = _mm256_round_pd(_mm256_div_pd(lo, sp), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d numbers = _mm256_and_pd(_mm256_and_pd(vec4Finite(z1), vec4Finite(z2)),
                                        _mm256_and_pd(vec4Finite(z3), vec4Finite(z4)));
  const __m256d crossed =
      _mm256_and_pd(_mm256_and_pd(vec4Finite(m), vec4Finite(n)), _mm256_cmp_pd(m, n, _CMP_NEQ_OQ));
  const __m256d facet = _mm256_andnot_pd(
      _mm256_and_pd(_mm256_cmp_pd(va, zero, _CMP_EQ_OQ), _mm256_cmp_pd(vb, zero, _CMP_EQ_OQ)),
      _mm256_cmp_pd(vc, zero, _CMP_NEQ_UQ));
  const int32_t f = _mm256_movemask_pd(facet), num = _mm256_movemask_pd(numbers),
                cr = _mm256_movemask_pd(crossed);
  // A whole number below 2^50 times 0.2 (a shade above a fifth) truncates
  // to its whole fifths: at a multiple of five the product lies at or just
  // beyond the fifths, elsewhere a fifth or more inside them. Its rest from
  // them is fmod's.
  const __m256d five = _mm256_set1_pd(5);
  const __m256d fifths = _mm256_round_pd(_mm256_mul_pd(m, _mm256_set1_pd(0.2)),
                                         _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d index =
      _mm256_cmp_pd(_mm256_sub_pd(m, _mm256_mul_pd(fifths, five)), zero, _CMP_EQ_OQ);
  const __m256d small = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), m),
                                      _mm256_set1_pd(1125899906842624.0), _CMP_LT_OQ);
  const int32_t ix = _mm256_movemask_pd(index), sm = _mm256_movemask_pd(small);
  _mm256_storeu_pd(qm, m);
  for (int32_t l = 0; l < 4; ++l) {
    const int32_t bit = 1 << l;
    const uint8_t level = !(sm & bit) ? 4 : (ix & bit) ? 1 : 2;
    code[l] = !valid[l] || !(f & bit) ? 0 : !(num & bit) ? 4 : (cr & bit) ? level : 0;
  }
}

// drawContours4 of the n / 4 groups of a stretch of a row from c on, in one
// call.
__attribute__((target("avx2"))) void drawContoursN(int32_t n, const double* A, const double* B,
                                                   const double* C, const double* z,
                                                   const uint8_t* valid, double left, double mp,
                                                   int32_t c, double y, double h, double spacing,
                                                   uint8_t* code, double* qm) {
  for (int32_t i = 0; i < n; i += 4)
    drawContours4(A + i, B + i, C + i, z + i, valid + i, left, mp, c + i, y, h, spacing, code + i,
                  qm + i);
}

#endif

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
  // The model holds what the passes read: heights for the altitude
  // colours, slopes and bearings for the shading and the traces, all of it
  // for the contours' planes; without a pass, its ground.
  uint32_t holds = withalt ? kHoldZ : 0;
  if (withSlope) holds |= withSlopePlus ? kHoldSlope | kHoldBearing : kHoldSlope;
  if (withDirection || withForce) holds |= kHoldSlope | kHoldBearing | kHoldTraces;
  if (withContours) holds = kHoldAll;
  if (!build(view, holds ? holds : kHoldZ)) return false;
  os.setstatus(osText().wd("general", "Updating"));
  const double mp = view.mp();
  if (withalt) {
    ApplyAltitude(pix, int32_t(altPercent));
  } else if (withBackground) {
    const uint8_t r = uint8_t(backColour & 0xFF), g = uint8_t((backColour >> 8) & 0xFF),
                  b = uint8_t((backColour >> 16) & 0xFF);
    // The first row pixel by pixel (a 32-bit pixel's fourth byte kept),
    // the others copied from it.
    const size_t bpp = size_t(pix.bpp), bytes = size_t(pix.w) * bpp;
    uint8_t* first = pix.px(0, 0);
    for (size_t x = 0; x < size_t(pix.w); ++x) {
      uint8_t* p = first + x * bpp;
      p[0] = b, p[1] = g, p[2] = r;
    }
    for (int32_t y = 1; y < pix.h; ++y) {
      uint8_t* row = pix.px(0, y);
      if (bpp == 3) {
        std::memcpy(row, first, bytes);
        continue;
      }
      for (size_t x = 0; x < size_t(pix.w); ++x) {
        uint8_t* p = row + x * bpp;
        p[0] = b, p[1] = g, p[2] = r;
      }
    }
  }
  if (withSlope)
    ApplyShade(pix, withSlopePlus ? terrain_slopebear : terrain_slope, int32_t(slopePercent),
               nullptr);
  if (withContours) ApplyContours(pix, contourSpacing, int32_t(contourPercent));
  const int32_t troughPercent = int32_t(std::lround(forcePercent * 0.6));
  if (withDirection && withForce) {
    directionAndTroughs(pix, int32_t(directionPercent), troughPercent);
  } else {
    if (withDirection) ApplyDirection(pix, 8 * mp, int32_t(directionPercent));
    if (withForce) ApplyTroughs(pix, 8 * mp, troughPercent);
  }
  if (withForce) ApplyRidges(pix, forceSpacingMM * view.ppmm() * mp, int32_t(forcePercent));
  os.setstatus("");
  return true;
}

void Tslope::ApplyAltitude(Tpix& bm, int32_t opacity) {
  const bandrec* bands = band.data();
  const size_t nb = band.size();
  const uint8_t over[3] = {uint8_t(m1500 & 0xFF), uint8_t((m1500 >> 8) & 0xFF),
                           uint8_t((m1500 >> 16) & 0xFF)};
  // A height's band: the first for ground at or below 0, none above the bands.
  auto bandOf = [bands, nb](double z) -> const bandrec* {
    if (!(z > 0)) return &bands[0];
    for (size_t i = 0; i < nb; ++i)
      if (bands[i].min <= z && z < bands[i].max) return &bands[i];
    return nullptr;
  };
  auto colourOf = [&bandOf, &over](double z, uint8_t rgb[3]) {
    const bandrec* bd = bandOf(z);
    if (!bd) {
      rgb[0] = over[0], rgb[1] = over[1], rgb[2] = over[2];
      return;
    }
    const double pct = std::clamp((z - bd->min) / (bd->max - bd->min) * 100, 0.0, 100.0);
    for (int32_t k = 0; k < 3; ++k)
      rgb[k] =
          drawChannel((bd->mincolour >> (8 * k)) & 0xFF, (bd->maxcolour >> (8 * k)) & 0xFF, pct);
  };
  // A grained channel is a whole number within 0..255, so its blend with the
  // old channel is a table of the two.
  // drawFade's step (v - old) x opacity / 100 depends on the difference
  // alone: one division for each of them rather than each pair.
  // At full opacity a channel takes the level (drawByte of a whole number
  // within 0..255 is that number): no table.
  const bool full = opacity >= 100;
  std::vector<uint8_t> fade(full ? 0 : 65536);
  if (!full) {
    double stepOf[511];
    for (int32_t d = -255; d <= 255; ++d) stepOf[d + 255] = double(d) * double(opacity) / 100.0;
    for (int32_t old = 0; old < 256; ++old)
      for (int32_t v = 0; v < 256; ++v)
        fade[size_t(old) * 256 + size_t(v)] = drawByte(old + stepOf[v - old + 255]);
  }
  const uint8_t* fd = fade.data();
  const int32_t bpp = bm.bpp, w = bm.w, mw = std::min(bm.w, wid);
  // A pixel's channel k blended with level v of its grained colour.
  auto blend = [fd, bpp, full](uint8_t* row, int32_t c, int32_t k, int32_t v) {
    uint8_t& ch = row[size_t(c) * size_t(bpp) + size_t(2 - k)]; // blue, green, red in memory
    ch = full ? uint8_t(v) : fd[size_t(ch) * 256 + size_t(v)];
  };
#if defined(__x86_64__)
  // (the four-pixel form divides with the fused multiply-add)
  const bool wide = vec4Avx2() && vec4Fma();
  // Each band's bounds and end channels as the four-pixel form reads them,
  // and after them the colour above the bands (a blend of it with itself).
  std::vector<TaltitudeEnds> ends(nb + 1);
  for (size_t i = 0; i <= nb; ++i) {
    TaltitudeEnds& e = ends[i];
    if (i == nb) {
      e.lo = 0, e.hi = 1;
      for (int32_t k = 0; k < 3; ++k) e.from[k] = e.to[k] = over[k];
      continue;
    }
    e.lo = bands[i].min, e.hi = bands[i].max;
    for (int32_t k = 0; k < 3; ++k)
      e.from[k] = (bands[i].mincolour >> (8 * k)) & 0xFF,
      e.to[k] = (bands[i].maxcolour >> (8 * k)) & 0xFF;
  }
  // Where no two bands share a height, the band a height lies in is the
  // first that holds it: the last pixel's band, which most often holds the
  // next pixel too, is tried first.
  bool apart = true;
  for (size_t i = 0; i < nb && apart; ++i)
    for (size_t j = 0; j < nb && apart; ++j) {
      const bandrec &a = bands[i], &b = bands[j];
      if (!(a.min <= a.max) || !(b.min <= b.max))
        apart = false;
      else if (i != j && a.min < b.max && b.min < a.max)
        apart = false;
    }
  constexpr int32_t kAltStretch = 256;
#endif
  // The picture's rows, found before any band of them starts.
  std::vector<uint8_t*> rowAt(size_t(std::max(bm.h, 0)));
  for (int32_t r = 0; r < bm.h; ++r) rowAt[size_t(r)] = bm.px(0, r);
  // Rows r0 to r1 - 1, the grain from g on: every pixel takes the next step.
  auto rowsOf = [&](int32_t r0, int32_t r1, uint64_t g) {
#if defined(__x86_64__)
    // A stretch of a row's pixels: heights, bands, grains and levels.
    alignas(32) double az[kAltStretch], af[kAltStretch];
    const TaltitudeEnds* ae[kAltStretch];
    int32_t av[kAltStretch * 3 / 4][4];
    size_t last = nb;
    auto endsOf = [&](double z) -> const TaltitudeEnds* {
      if (apart && last < nb && z > 0 && bands[last].min <= z && z < bands[last].max)
        return &ends[last];
      const bandrec* bd = bandOf(z);
      last = bd ? size_t(bd - bands) : nb;
      return &ends[last];
    };
#endif
    for (int32_t r = r0; r < r1; ++r) {
      uint8_t* row = rowAt[size_t(r)];
      const size_t base = size_t(r) * size_t(wid);
      const int32_t inModel = r < hei ? mw : 0;
      auto heightAt = [&](int32_t c) {
        return c < inModel && fp.valid[base + size_t(c)] ? fp.z[base + size_t(c)] : 0.0;
      };
      int32_t c = 0;
#if defined(__x86_64__)
      // Four pixels at a time, a stretch of the row in three passes: each
      // pixel's band and grain in turn, then the channels of four at once,
      // then the blends. The channels' divisions wait long for their answers:
      // with nothing else between them, those of one group overlap the next's.
      for (; wide && c + 4 <= w;) {
        const int32_t n = std::min(kAltStretch, (w - c) / 4 * 4);
        for (int32_t i = 0; i < n; ++i) {
          az[i] = heightAt(c + i);
          ae[i] = endsOf(az[i]);
          af[i] = grainStep(g);
        }
        drawAltitudeN(n, az, ae, af, av);
        if (full) {
          for (int32_t i = 0; i < n; i += 4)
            for (int32_t l = 0; l < 4; ++l) {
              uint8_t* p = row + size_t(c + i + l) * size_t(bpp);
              p[2] = uint8_t(av[i / 4 * 3][l]), p[1] = uint8_t(av[i / 4 * 3 + 1][l]);
              p[0] = uint8_t(av[i / 4 * 3 + 2][l]);
            }
        } else {
          for (int32_t i = 0; i < n; i += 4)
            for (int32_t l = 0; l < 4; ++l)
              for (int32_t k = 0; k < 3; ++k) blend(row, c + i + l, k, av[i / 4 * 3 + k][l]);
        }
        c += n;
      }
#endif
      for (; c < w; ++c) {
        uint8_t rgb[3];
        colourOf(heightAt(c), rgb);
        const double f = grainStep(g);
        // At least a half: the conversion's truncation is the floor.
        for (int32_t k = 0; k < 3; ++k) blend(row, c, k, int32_t(rgb[k] * (f + 2) / 3 + 0.5));
      }
    }
  };
  // Bands of at least 32 rows on the cores at once, each with the grain
  // from its first pixel on: each step adds the same number to the state.
  const int32_t count = std::clamp(std::min(platform::usableCores(), bm.h / 32), 1, 16);
  const uint64_t g0 = grain;
  auto stateAt = [g0, w = bm.w](int32_t r) {
    return g0 + uint64_t(r) * uint64_t(w) * 0x9E3779B97F4A7C15ull;
  };
  auto bandRows = [&](int32_t b) { return int32_t(int64_t(bm.h) * b / count); };
  terRunBands(count,
              [&](int32_t b) { rowsOf(bandRows(b), bandRows(b + 1), stateAt(bandRows(b))); });
  grain = stateAt(std::max(bm.h, 0));
}

void Tslope::ApplyShade(Tpix& bm, int32_t kind, int32_t opacity, const TcntBuf* mask) {
  const double tint = kind == terrain_slope2 ? (1 - opacity / 100.0) * 155 + 100 : emphasisTint;
  const double ms = maxslope, eb = emphasisBear, es = maxslope * emphasisSlope,
               op = opacity / 100.0;
  const int32_t colour = slopeColour;
  // A pixel's channels darkened to its whole grey level through the
  // terrain's one darkening (a level beyond 0..255 by its rule).
  const uint8_t* dk = terShadeTable();
  const int32_t w = std::min(bm.w, wid), h = std::min(bm.h, hei), bpp = bm.bpp;
  // A node's darkening.
  auto darkness = [&](double slope, double bearing) {
    if (kind == terrain_slope) return std::max(0.0, 1 - (slope / ms) * opacity / 100.0);
    if (kind == terrain_slopebear) {
      double a = bearing * kDrawDeg + 45;
      if (a > 180 || a < -180) a = std::isfinite(a) ? std::remainder(a, 360.0) : 0;
      const double b = std::min(1.0, (1 - std::fabs(a) / 180) / eb);
      const double s = std::min(1.0, slope / es);
      return 1 - s * op * b;
    }
    return std::max(0.0, 1 - (slope + 1 / kDrawDeg) / ms);
  };
  // A pixel darkened by d.
  auto shade = [&](uint8_t* p, double d) {
    if (colour == 0) {
      terShadeLevel(p, std::floor(tint + d * (255 - tint) + 0.5));
    } else {
      uint8_t rr = 0, gg = 0, bb = 0;
      osBlend().FadeColour(p[2] | (p[1] << 8) | (p[0] << 16), colour, (1 - d) * 100, rr, gg, bb);
      p[0] = bb, p[1] = gg, p[2] = rr;
    }
  };
#if defined(__x86_64__)
  // (the four-pixel forms divide with the fused multiply-add)
  const bool wide = vec4Avx2() && vec4Fma();
  const double consts[5] = {ms, eb, es, op, double(opacity)};
  constexpr int32_t kShadeStretch = 256;
  double sd[kShadeStretch];
  int32_t rows[kShadeStretch];
  uint8_t fits[kShadeStretch / 4];
  // Four pixels from column c through their darkening table rows.
  auto shadeRows4 = [dk, bpp](uint8_t* row, int32_t c, const int32_t* rows4) {
    for (int32_t l = 0; l < 4; ++l) {
      uint8_t* p = row + size_t(c + l) * size_t(bpp);
      terShadePixel(p, dk + size_t(rows4[l]) * 256);
    }
  };
#endif
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* m = mask ? &mask->depth[size_t(r) * size_t(mask->cols)] : nullptr;
    const size_t base = size_t(r) * size_t(wid);
    const uint8_t* valid = fp.valid + base;
    const double* slope = fp.slope + base;
    // The plain slope shading reads no bearing, and a model drawn for it alone holds none.
    const double* bearing = fp.bearing ? fp.bearing + base : slope;
    uint8_t* row = bm.px(0, r);
    int32_t c = 0;
#if defined(__x86_64__)
    // Without a mask, a stretch of the row's darkenings four at a time and
    // then its pixels: the divisions of one group overlap the next's.
    for (; wide && !m && c + 4 <= w;) {
      const int32_t n = std::min(kShadeStretch, (w - c) / 4 * 4);
      drawShadeN(n, kind, slope + c, bearing + c, consts, sd, fits);
      for (int32_t i = 0; i < n; i += 4)
        if (!fits[i / 4])
          for (int32_t l = 0; l < 4; ++l)
            sd[i + l] = darkness(slope[c + i + l], bearing[c + i + l]);
      // Each group's table rows at once where all four lie in the table.
      if (colour == 0) drawShadeRowsN(sd, n, tint, valid + c, rows, fits);
      for (int32_t i = 0; i < n; i += 4) {
        if (colour == 0 && fits[i / 4]) {
          shadeRows4(row, c + i, rows + i);
          continue;
        }
        for (int32_t l = i; l < i + 4; ++l) {
          if (!valid[c + l] || !std::isfinite(sd[l])) continue;
          shade(row + size_t(c + l) * size_t(bpp), sd[l]);
        }
      }
      c += n;
    }
    // With a mask, four nodes' darkenings at once where any of them is in it.
    for (; wide && m && c + 4 <= w; c += 4) {
      uint32_t m4 = 0;
      std::memcpy(&m4, m + c, 4);
      if (m4 == 0) continue;
      double d[4];
      if (!drawShade4(kind, slope + c, bearing + c, consts, d))
        for (int32_t l = 0; l < 4; ++l) d[l] = darkness(slope[c + l], bearing[c + l]);
      // The four pixels through their table rows, one that is not shaded
      // through the row that leaves it: the mask's traces cross a group
      // here and there, and a branch on each pixel would be mispredicted.
      if (colour == 0 && drawShadeRows4(d, tint, m + c, valid + c, rows)) {
        shadeRows4(row, c, rows);
        continue;
      }
      for (int32_t l = 0; l < 4; ++l) {
        if (m[c + l] == 0 || !valid[c + l] || !std::isfinite(d[l])) continue;
        shade(row + size_t(c + l) * size_t(bpp), d[l]);
      }
    }
#endif
    for (; c < w; ++c) {
      if (m && m[c] == 0) continue;
      if (!valid[c]) continue;
      const double d = darkness(slope[c], bearing[c]);
      if (!std::isfinite(d)) continue;
      shade(row + size_t(c) * size_t(bpp), d);
    }
  }
}

void Tslope::ApplyContours(Tpix& bm, double spacing, int32_t opacity) {
  if (!fview || !(spacing > 0)) return;
  const double mp = fview->mp(), h = mp / 2, left = fview->leftx(), top = fview->topy();
  const double cr = contour & 0xFF, cg = (contour >> 8) & 0xFF, cb = (contour >> 16) & 0xFF;
  const int32_t w = std::min(bm.w, wid), hh = std::min(bm.h, hei), bpp = bm.bpp;
#if defined(__x86_64__)
  const bool wide = vec4Avx2();
  constexpr int32_t kContourStretch = 256;
  uint8_t code[kContourStretch];
  double qm[kContourStretch];
  // Each channel faded as `fade` below does, by a pixel's code: 0 left as
  // it is, 1 at full opacity and 2 at half.
  std::vector<uint8_t> faded(3 * 768);
  for (int32_t v = 0; v < 256; ++v) {
    faded[size_t(v)] = faded[size_t(256 + v)] = faded[size_t(512 + v)] = uint8_t(v);
    for (int32_t k = 1; k <= 2; ++k) {
      const double pct = k == 1 ? opacity : opacity / 2;
      uint8_t* t = &faded[size_t(k) * 768];
      t[v] = drawFade(uint8_t(v), cb, pct);
      t[256 + v] = drawFade(uint8_t(v), cg, pct);
      t[512 + v] = drawFade(uint8_t(v), cr, pct);
    }
  }
#endif
  for (int32_t r = 0; r < hh; ++r) {
    const size_t base = size_t(r) * size_t(wid);
    const uint8_t* valid = fp.valid + base;
    const double *pz = fp.z + base, *pa = fp.A + base, *pb = fp.B + base, *pc = fp.C + base;
    uint8_t* row = nullptr;
    // The pixel's blend towards the contour colour, at full opacity on an
    // index level (every fifth) and half on the others.
    auto fade = [&](uint8_t* p, double qm) {
      const bool index = std::fmod(qm, 5.0) == 0;
      const double pct = index ? opacity : opacity / 2;
      p[0] = drawFade(p[0], cb, pct);
      p[1] = drawFade(p[1], cg, pct);
      p[2] = drawFade(p[2], cr, pct);
    };
    auto plain = [&](int32_t c) {
      const double A = pa[c], B = pb[c], C = pc[c], z = pz[c];
      if (!valid[c] || (A == 0 && B == 0) || C == 0) return;
      const double x = left + (c + 0.5) * mp, y = top - (r + 0.5) * mp;
      // A division by 1 is exact: a facet of C = 1 skips it.
      const bool unit = C == 1;
      auto at = [&](double px, double py) {
        const double e = A * (px - x) + B * (py - y);
        return z - (unit ? e : e / C);
      };
      const double z1 = at(x - h, y - h), z2 = at(x - h, y + h), z3 = at(x + h, y + h),
                   z4 = at(x + h, y - h);
      const double hi = std::max({z1, z2, z3, z4}), lo = std::min({z1, z2, z3, z4});
      const double qm = std::trunc(hi / spacing), qn = std::trunc(lo / spacing);
      if (!std::isfinite(qm) || !std::isfinite(qn) || qm == qn) return;
      if (!row) row = bm.px(0, r);
      fade(row + size_t(c) * size_t(bpp), qm);
    };
    int32_t c = 0;
#if defined(__x86_64__)
    // Four pixels at a time: the few that a level crosses are faded, and a
    // pixel whose corners are not all numbers goes to the plain form.
    // A stretch of the row's codes first, then its pixels: the divisions of
    // one group overlap the next's.
    for (; wide && c + 4 <= w;) {
      const int32_t n = std::min(kContourStretch, (w - c) / 4 * 4);
      const double y = top - (r + 0.5) * mp;
      drawContoursN(n, pa + c, pb + c, pc + c, pz + c, valid + c, left, mp, c, y, h, spacing, code,
                    qm);
      for (int32_t i = 0; i < n; i += 4) {
        uint32_t four = 0;
        std::memcpy(&four, code + i, 4);
        if (four == 0) continue;
        if (!row) row = bm.px(0, r);
        // Without a pixel for the plain form, the four through the table,
        // one that no level crosses left as it is: contours cross many
        // groups, and a branch on each pixel would be mispredicted.
        if ((four & 0x04040404u) == 0) {
          for (int32_t l = i; l < i + 4; ++l) {
            uint8_t* p = row + size_t(c + l) * size_t(bpp);
            const uint8_t* t = faded.data() + size_t(code[l]) * 768;
            p[0] = t[p[0]], p[1] = t[256 + p[1]], p[2] = t[512 + p[2]];
          }
          continue;
        }
        for (int32_t l = i; l < i + 4; ++l) {
          if (code[l] == 0) continue;
          if (code[l] == 4) {
            plain(c + l);
            continue;
          }
          fade(row + size_t(c + l) * size_t(bpp), qm[l]);
        }
      }
      c += n;
    }
#endif
    for (; c < w; ++c) plain(c);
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
  measureSBat(x, y, u, v, s, b);
}

[[gnu::always_inline]] inline void Tslope::measureSBat(double x, double y, double u, double v,
                                                       double& s, double& b) const {
  if (!slopeMeasureOne(fsb, wid, hei, u, v, s, b)) {
    // At the edges: the general reading.
    s = measure(x, y, kMeasureSlope);
    b = measure(x, y, kMeasureBearing);
  }
}

void Tslope::traces(const double* sx, const double* sy, int32_t n, double step, int32_t steps,
                    bool up, bool ridge, TPoint* pts, int32_t* count, int32_t shortSteps,
                    int32_t* shortCount) {
  const Taffine& a = faff;
  // A point's place in pixels, and its pixel rounded to the nearest (halves
  // to even), as the view's.
  auto place = [&a](double px, double py, double& u, double& v) {
    u = a.u0 + a.ux * (px - a.cx) + a.uy * (py - a.cy);
    v = a.v0 + a.vx * (px - a.cx) + a.vy * (py - a.cy);
  };
  auto pixel = [](double u, double v) {
    return TPoint{int32_t(slopeRint(std::clamp(u, -2.6e8, 2.6e8))),
                  int32_t(slopeRint(std::clamp(v, -2.6e8, 2.6e8)))};
  };
  // The lanes step together: each walk waits on its own last reading, and
  // walks side by side overlap those waits. The walks still going stay
  // packed at the front, in their order, each with its trace's number.
  double x[kLanes], y[kLanes], s[kLanes], b[kLanes], u[kLanes], v[kLanes];
  static_assert(sizeof(TPoint) == 8);
  TPoint p[kLanes], last[kLanes];
  int32_t id[kLanes], m[kLanes];
  // Which of its walks a lane still takes: the trace's (1) and the short one (2).
  uint8_t walks[kLanes];
  const bool twin = shortCount != nullptr;
  for (int32_t i = 0; i < n; ++i) {
    count[i] = 0;
    if (twin) shortCount[i] = 0;
    m[i] = 0;
    // No pixel is this one: pixels are clamped far inside an int's range.
    last[i] = TPoint{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    walks[i] = twin ? 3 : 1;
    x[i] = sx[i], y[i] = sy[i];
    place(x[i], y[i], u[i], v[i]);
    measureSBat(x[i], y[i], u[i], v[i], s[i], b[i]);
    s[i] *= kDrawDeg;
    p[i] = pixel(u[i], v[i]);
    id[i] = i;
  }
  int32_t alive = n;
  const double sign = up ? -step : step;
  const double minSlope = forceMinSlope;
  double sn[kLanes], cs[kLanes];
  uint8_t done[kLanes];
  const float* nodes = fsb;
  const int32_t mw = wid, mh = hei;
#if defined(__x86_64__)
  const bool wide = vec4Avx2();
  const double aff[8] = {a.cx, a.cy, a.u0, a.v0, a.ux, a.uy, a.vx, a.vy};
  static_assert(kLanes <= kStepLanes);
#endif
  for (int32_t k = 1; k <= steps && alive > 0; ++k) {
    const bool shortOn = k <= shortSteps;
    // The lanes from the first that keep every walk they take: each adds its
    // point and stays where it is; their counts are written when a walk
    // ends (the trace's count of a lane is its number of points so far).
    int32_t q = 0;
    for (; q < alive; ++q) {
      const uint8_t w = walks[q];
      const bool keep1 = ridge ? s[q] >= minSlope : s[q] > 0;
      const bool keep2 = shortOn && s[q] > 0;
      if (((w & 1) && !keep1) || ((w & 2) && !keep2)) break;
      pts[size_t(id[q]) * size_t(steps) + size_t(m[q])] = p[q];
      uint64_t now = 0, before = 0;
      std::memcpy(&now, &p[q], sizeof now);
      std::memcpy(&before, &last[q], sizeof before);
      m[q] += int32_t(now != before);
      last[q] = p[q];
    }
    // From the first lane that ends a walk on: the counts kept so far, then
    // the step as it goes, the lanes still walking packed to the front.
    int32_t still = q;
    for (; q < alive; ++q) {
      uint8_t w = walks[q];
      if (w & 1) count[id[q]] = m[q];
      if (w & 2) shortCount[id[q]] = m[q];
      if (ridge ? !(s[q] >= minSlope) : !(s[q] > 0)) w &= uint8_t(~1u);
      if (!shortOn || !(s[q] > 0)) w &= uint8_t(~2u);
      if (!w) continue;
      // A step adds at most one point, none where the pixel is the last
      // one's: `steps` hold the trace.
      const int32_t i = id[q];
      pts[size_t(i) * size_t(steps) + size_t(m[q])] = p[q];
      // x and y compared at once, without a branch on the first
      uint64_t now = 0, before = 0;
      std::memcpy(&now, &p[q], sizeof now);
      std::memcpy(&before, &last[q], sizeof before);
      m[q] += int32_t(now != before);
      last[q] = p[q];
      if (w & 1) count[i] = m[q];
      if (w & 2) shortCount[i] = m[q];
      if (still != q) {
        x[still] = x[q], y[still] = y[q], b[still] = b[q];
        id[still] = i, m[still] = m[q], last[still] = last[q];
      }
      walks[still] = w;
      ++still;
    }
    alive = still;
    // Every lane's move, then every lane's reading. The nodes a tile's
    // walks read stay in the caches: asking for them ahead cost more than
    // it spared.
    int32_t moved = 0;
#if defined(__x86_64__)
    if (wide) moved = drawStep4(alive, x, y, b, sign, aff, u, v, p);
#endif
    if (moved < alive) {
      slopeSinCosPlain(b + moved, sn + moved, cs + moved, alive - moved);
      for (int32_t q = moved; q < alive; ++q) {
        x[q] += sign * sn[q];
        y[q] += sign * cs[q];
        place(x[q], y[q], u[q], v[q]);
      }
    }
    // A lane beside the model's edge reads through measure.
    const bool steep = ridge && up && k >= 12;
    int32_t read = 0;
    bool all = false;
#if defined(__x86_64__)
    if (wide) read = drawRead4(alive, nodes, mw, mh, u, v, s, b, done, steep, all);
#endif
    // Every lane read four at a time: none is left for the plain form.
    for (int32_t q = all && read == alive ? alive : 0; q < alive; ++q) {
      if (q < read && done[q]) continue;
      measureSBat(x[q], y[q], u[q], v[q], s[q], b[q]);
      s[q] *= kDrawDeg;
      if (steep) s[q] = 90;
      if (q >= read) p[q] = pixel(u[q], v[q]);
    }
  }
  // The counts of the walks still going after the last step.
  for (int32_t q = 0; q < alive; ++q) {
    if (walks[q] & 1) count[id[q]] = m[q];
    if (walks[q] & 2) shortCount[id[q]] = m[q];
  }
}

template <class D>
bool Tslope::eachTrace(double spacing, double phase, double step, int32_t steps, bool up,
                       bool ridge, int32_t shortSteps, D&& draw) {
  double x[kLanes], y[kLanes];
  std::vector<TPoint> pts(size_t(kLanes) * size_t(std::max(steps, 1)));
  int32_t count[kLanes], shortCount[kLanes];
  const bool twin = shortSteps > 0;
  int32_t n = 0;
  auto flush = [&] {
    traces(x, y, n, step, steps, up, ridge, pts.data(), count, shortSteps,
           twin ? shortCount : nullptr);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t both = twin ? std::max(count[i], shortCount[i]) : count[i];
      if (both >= 2)
        draw(pts.data() + size_t(i) * size_t(steps), size_t(count[i]),
             size_t(twin ? shortCount[i] : 0));
    }
    n = 0;
  };
  // The seeds are walked in tiles of a few rows and columns of the lattice,
  // so the traces of a tile read a small part of the model. What they draw
  // (counts and marks) does not depend on their order.
  constexpr int32_t kTile = 16;
  constexpr size_t kBandSeeds = size_t(1) << 16;
  std::vector<double> bx, by;   // a band of kTile rows of starts
  std::vector<size_t> rowStart; // where each row of the band begins
  double lastY = std::numeric_limits<double>::quiet_NaN();
  auto band = [&] {
    rowStart.push_back(bx.size());
    const size_t rows = rowStart.size() - 1;
    for (size_t c0 = 0;; c0 += kTile) {
      bool any = false;
      for (size_t r = 0; r < rows; ++r) {
        const size_t from = rowStart[r] + c0, to = std::min(rowStart[r + 1], from + kTile);
        for (size_t i = from; i < to; ++i) {
          x[n] = bx[i], y[n] = by[i];
          if (++n == kLanes) flush();
        }
        any = any || from < rowStart[r + 1];
      }
      if (!any) break;
    }
    bx.clear(), by.clear(), rowStart.clear();
  };
  const bool ok = seeds(spacing, [&](double sx, double sy) {
    if (bx.size() >= kBandSeeds) {
      // A very long row: the band ends early, the row goes on in the next.
      band();
      lastY = std::numeric_limits<double>::quiet_NaN();
    }
    if (!(sy == lastY)) {
      if (rowStart.size() == size_t(kTile)) band();
      rowStart.push_back(bx.size());
      lastY = sy;
    }
    double sn = 0, cs = 0;
    slopeSinCos(sx * sy + phase, sn, cs);
    bx.push_back(sx + sn * spacing / 3), by.push_back(sy + cs * spacing / 3);
  });
  if (!rowStart.empty()) band();
  if (n > 0) flush();
  return ok;
}

namespace {

// A trace's pixels marked in a one-byte mask, and counted in two-byte counters.
void drawMark(const TPoint* pts, size_t n, TcntBuf& mask) {
  uint8_t* m = mask.depth.data();
  const int32_t mc = mask.cols, mr = mask.rows;
  drawWalk(pts, n, [m, mc, mr](int32_t px, int32_t py) {
    if (uint32_t(px) < uint32_t(mc) && uint32_t(py) < uint32_t(mr))
      m[size_t(py) * size_t(mc) + size_t(px)] = 1;
  });
}

void drawCount(const TPoint* pts, size_t n, TcntBuf& counters) {
  uint8_t* d = counters.depth.data();
  const int32_t cc = counters.cols, cr = counters.rows;
  drawWalk(pts, n, [d, cc, cr](int32_t px, int32_t py) {
    if (uint32_t(px) >= uint32_t(cc) || uint32_t(py) >= uint32_t(cr)) return;
    uint8_t* q = d + (size_t(py) * size_t(cc) + size_t(px)) * 2;
    const uint16_t v = uint16_t((q[0] | (q[1] << 8)) + 1);
    q[0] = uint8_t(v & 0xFF), q[1] = uint8_t(v >> 8);
  });
}

// A pass's buffer over the model, made on first use and emptied: one byte a
// pixel for a mask, two for counters.
TcntBuf& drawFresh(std::unique_ptr<TcntBuf>& b, int32_t w, int32_t h, int32_t bytes) {
  if (!b) b = std::make_unique<TcntBuf>();
  b->init(w, h, bytes);
  return *b;
}

// The steps of a direction trace and of a ridge or trough trace.
constexpr int32_t kDirectionSteps = 16, kForceSteps = 32;

} // namespace

void Tslope::ApplyDirection(Tpix& bm, double spacing, int32_t opacity) {
  if (!fview) return;
  drawFresh(mono, wid, hei, 1);
  bool any = false;
  eachTrace(spacing, 0, 4 * fview->mp(), kDirectionSteps, false, false, 0,
            [&](const TPoint* pts, size_t n, size_t) {
              drawMark(pts, n, *mono);
              any = true;
            });
  if (any) shadeDirection(bm, opacity);
}

void Tslope::shadeDirection(Tpix& bm, int32_t opacity) {
  maxslope /= 4;
  ApplyShade(bm, terrain_slope2, opacity, mono.get());
  maxslope *= 4;
}

void Tslope::doApplyRidges(Tpix& bm, double spacing, int32_t opacity, bool up) {
  if (!fview) return;
  drawFresh(cntBuf, wid, hei, 2);
  eachTrace(spacing, up ? kDrawPi : 0, spacing / 2, kForceSteps, up, true, 0,
            [&](const TPoint* pts, size_t n, size_t) { drawCount(pts, n, *cntBuf); });
  paintCounts(bm, opacity, up);
}

void Tslope::directionAndTroughs(Tpix& bm, int32_t directionOpacity, int32_t troughOpacity) {
  if (!fview) return;
  // Both passes seed the same lattice with the same jitter and step the same
  // length downhill, so each trough trace and its direction trace are the
  // starts of one walk: the trough's while the slope keeps to its least, 32
  // steps at most, the direction's while there is any slope, 16 at most.
  // One walk serves both: the direction pass's marks, then its shading and
  // then the troughs' painting, as the passes one after the other give.
  const double spacing = 8 * fview->mp();
  drawFresh(mono, wid, hei, 1);
  drawFresh(cntBuf, wid, hei, 2);
  bool any = false;
  eachTrace(spacing, 0, spacing / 2, kForceSteps, false, true, kDirectionSteps,
            [&](const TPoint* pts, size_t n, size_t nShort) {
              if (nShort >= 2) {
                drawMark(pts, nShort, *mono);
                any = true;
              }
              if (n >= 2) drawCount(pts, n, *cntBuf);
            });
  if (any) shadeDirection(bm, directionOpacity);
  paintCounts(bm, troughOpacity, false);
}

namespace {

// Whether sixteen two-byte counters from q are all 0 or 1 (none has a bit
// but its lowest set).
bool paintSkip16(const uint8_t* q) {
  static const uint64_t few = [] {
    const uint8_t bits[8] = {0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF};
    uint64_t v = 0;
    std::memcpy(&v, bits, 8);
    return v;
  }();
  uint64_t four[4];
  std::memcpy(four, q, 32);
  return ((four[0] | four[1] | four[2] | four[3]) & few) == 0;
}

} // namespace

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
  const int32_t bpp = bm.bpp;
  // The weight of a pixel crossed n + 1 times.
  auto weight = [limit, opacity](int32_t n) {
    if (n >= limit) return opacity / 100.0;
    if (n < limit / 2) return n * 0.5 / limit * opacity / 100.0;
    return double(n) / limit * opacity / 100.0;
  };
  // Below a few hundred levels, each level's blend of each channel is a
  // table; level 0 (weight 0) leaves every channel as it is.
  std::vector<uint8_t> blend;
  if (limit <= 256) {
    blend.resize(size_t(limit + 1) * 768);
    for (int32_t n = 0; n <= limit; ++n) {
      const double u = weight(n);
      uint8_t* t = &blend[size_t(n) * 768];
      for (int32_t v = 0; v < 256; ++v) {
        t[v] = drawByte(v + u * (tb - v));
        t[256 + v] = drawByte(v + u * (tg - v));
        t[512 + v] = drawByte(v + u * (tr - v));
      }
    }
  }
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = two ? d + size_t(r) * size_t(cntBuf->cols) * 2 : nullptr;
    uint8_t* out = nullptr;
    for (int32_t c = 0; c < w;) {
      // Sixteen two-byte counters at once: none above 1 leaves their pixels;
      // otherwise they are taken one by one.
      if (two && c + 16 <= w && paintSkip16(row + 2 * c)) {
        c += 16;
        continue;
      }
      if (two && !blend.empty()) {
        // Without a branch on each counter: one of 0 or 1 takes level 0,
        // which leaves its pixel as it is. The counters of a crossed
        // stretch mix both, and a branch on each would be mispredicted.
        if (!out) out = bm.px(0, r);
        const uint8_t* bl = blend.data();
#if defined(__x86_64__)
        // Sixteen levels at once: n - 1 saturating at 0, then at most the
        // limit (a - (a - limit), the subtraction saturating).
        if (c + 16 <= w) {
          const __m128i one = _mm_set1_epi16(1), top = _mm_set1_epi16(int16_t(limit));
          alignas(16) uint16_t lv[16];
          for (int32_t h8 = 0; h8 < 2; ++h8) {
            const __m128i n =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * (c + 8 * h8)));
            const __m128i a = _mm_subs_epu16(n, one);
            _mm_store_si128(reinterpret_cast<__m128i*>(lv + 8 * h8),
                            _mm_sub_epi16(a, _mm_subs_epu16(a, top)));
          }
          uint8_t* p = out + size_t(c) * size_t(bpp);
          for (int32_t k = 0; k < 16; ++k, p += bpp) {
            const uint8_t* t = bl + size_t(lv[k]) * 768;
            const uint8_t b0 = p[0], g0 = p[1], r0 = p[2];
            p[0] = t[b0], p[1] = t[256 + g0], p[2] = t[512 + r0];
          }
          c += 16;
          continue;
        }
#endif
        for (const int32_t end = std::min(w, c + 16); c < end; ++c) {
          // n - 1 cleared where it is below 0 by its sign, not by a
          // comparison that the compiler would turn into a branch
          const int32_t n1 = int32_t(row[2 * c] | (row[2 * c + 1] << 8)) - 1;
          const int32_t level = std::min(n1 & ~(n1 >> 31), limit);
          const uint8_t* t = bl + size_t(level) * 768;
          uint8_t* p = out + size_t(c) * size_t(bpp);
          p[0] = t[p[0]], p[1] = t[256 + p[1]], p[2] = t[512 + p[2]];
        }
        continue;
      }
      for (const int32_t end = two ? std::min(w, c + 16) : w; c < end; ++c) {
        // The traces' two-byte counters read in place.
        int32_t n =
            two ? int32_t(row[2 * c] | (row[2 * c + 1] << 8)) : int32_t(cntBuf->getcnt(c, r));
        if (n <= 1) continue;
        --n;
        if (!out) out = bm.px(0, r);
        uint8_t* p = out + size_t(c) * size_t(bpp);
        if (!blend.empty()) {
          const uint8_t* t = &blend[size_t(std::min(n, limit)) * 768];
          p[0] = t[p[0]], p[1] = t[256 + p[1]], p[2] = t[512 + p[2]];
          continue;
        }
        const double u = weight(n);
        p[0] = drawByte(p[0] + u * (tb - p[0]));
        p[1] = drawByte(p[1] + u * (tg - p[1]));
        p[2] = drawByte(p[2] + u * (tr - p[2]));
      }
    }
  }
}

// ---- the traces' trigonometry ----

namespace {

// sin and cos of y0 + y1 (|y0| at most about pi / 4, y1 its rest) turned by
// n quarter turns: the minimax kernels of the classic C library.
void slopeSinCosKernel(double y0, double y1, int32_t n, double& s, double& c) {
  const double z = y0 * y0;
  // sin of y0 + y1
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double v = z * y0;
  const double rs = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  const double ks = y0 - ((z * (0.5 * y1 - v * rs) - y1) - v * S1);
  // cos of y0 + y1
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double zz = z * z;
  const double rc = z * (C1 + z * (C2 + z * C3)) + zz * zz * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z, wc = 1.0 - hz;
  const double kc = wc + (((1.0 - wc) - hz) + (z * rc - y0 * y1));
  switch (n & 3) {
  case 0:
    s = ks, c = kc;
    break;
  case 1:
    s = kc, c = -ks;
    break;
  case 2:
    s = -ks, c = -kc;
    break;
  default:
    s = -kc, c = ks;
    break;
  }
}

} // namespace

namespace {

// x (1e5 <= |x| < 2^53) less the nearest multiple n of pi / 2, as y0 + y1,
// and n's last two bits: x's 53-bit whole significand times 192 bits of
// 2 / pi in whole numbers (the first bit of 2 / pi left out lies more than
// 130 bits below the binary point), the fraction's 128 bits times pi / 2 in
// two parts, each product split in halves so that no rounding is lost.
int32_t slopeReduceLarge(double x, double& y0, double& y1) {
  using u128 = unsigned __int128;
  constexpr uint64_t twoOverPi[3] = {0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull,
                                     0xdb6295993c439041ull}; // 2 / pi x 2^192, whole
  uint64_t bits = 0;
  std::memcpy(&bits, &x, 8);
  const bool negative = (bits >> 63) != 0;
  const int32_t e = int32_t((bits >> 52) & 0x7FF) - 1075; // x = m 2^e, -36 <= e <= 0
  const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  // m x 2^192 (2 / pi) in four words, lowest first.
  const u128 p0 = u128(m) * twoOverPi[2], p1 = u128(m) * twoOverPi[1], p2 = u128(m) * twoOverPi[0];
  uint64_t w[4];
  w[0] = uint64_t(p0);
  u128 t = (p0 >> 64) + uint64_t(p1);
  w[1] = uint64_t(t);
  t = (t >> 64) + (p1 >> 64) + uint64_t(p2);
  w[2] = uint64_t(t);
  w[3] = uint64_t((t >> 64) + (p2 >> 64));
  // The binary point lies 192 - e bits up: the two bits above it and the
  // 128 below.
  const int32_t q = 192 - e;                     // 192 .. 228
  auto bitsAt = [&w](int32_t from) -> uint64_t { // 64 bits from bit `from` up
    const int32_t k = from / 64, b = from % 64;
    const uint64_t lo = w[k] >> b;
    return b == 0 || k + 1 > 3 ? lo : lo | (w[k + 1] << (64 - b));
  };
  uint32_t n = uint32_t(bitsAt(q) & 3);
  u128 f = (u128(bitsAt(q - 64)) << 64) | bitsAt(q - 128);
  // The nearest multiple: from a half on, the next one and a negative rest.
  const bool up = (f >> 127) != 0;
  if (up) f = ~f + 1, ++n;
  // f / 2^128 x pi / 2: f's top 106 bits as two doubles, times pi / 2 in two
  // parts (pio2 + pio2t), the products of the leading parts split exactly.
  const uint64_t top = uint64_t(f >> 64);
  const int32_t lz =
      std::min(top ? std::countl_zero(top) : 64 + std::countl_zero(uint64_t(f)), 127);
  f <<= lz;
  // 53-bit whole numbers scaled by powers of two well inside the normal
  // range: the products are exact, as ldexp's
  auto power = [](int32_t e) { return std::bit_cast<double>(uint64_t(1023 + e) << 52); };
  const double fh = double(uint64_t(f >> 75)) * power(-53 - lz);
  const double fl = double(uint64_t(f >> 22) & ((uint64_t(1) << 53) - 1)) * power(-106 - lz);
  constexpr double pio2 = 1.5707963267948966, pio2t = 6.123233995736766e-17;
  auto split = [](double a, double& hi, double& lo) {
    const double c = 134217729.0 * a; // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
  };
  double ah = 0, al = 0, bh = 0, bl = 0;
  split(fh, ah, al);
  split(pio2, bh, bl);
  const double ph = fh * pio2;
  const double pl = ((ah * bh - ph) + ah * bl + al * bh) + al * bl; // fh x pio2 - ph, exactly
  const double rest = pl + (fh * pio2t + fl * pio2);
  double r0 = ph + rest;
  double r1 = rest - (r0 - ph);
  if (up) r0 = -r0, r1 = -r1;
  if (negative) r0 = -r0, r1 = -r1, n = 0u - n;
  y0 = r0, y1 = r1;
  return int32_t(n & 3);
}

} // namespace

void slopeSinCos(double x, double& s, double& c) {
  if (!(std::fabs(x) < 1e5)) {
    if (!(std::fabs(x) < 9007199254740992.0)) {
      s = std::sin(x), c = std::cos(x);
      return;
    }
    double y0 = 0, y1 = 0;
    const int32_t n = slopeReduceLarge(x, y0, y1);
    slopeSinCosKernel(y0, y1, n, s, c);
    return;
  }
  constexpr double invpio2 = 6.36619772367581382433e-01, pio2_1 = 1.57079632673412561417e+00,
                   pio2_1t = 6.07710050650619224932e-11, pio2_2 = 6.07710050630396597660e-11,
                   pio2_2t = 2.02226624879595063154e-21, pio2_3 = 2.02226624871116645580e-21,
                   pio2_3t = 8.47842766036889956997e-32;
  double y0 = x, y1 = 0;
  int32_t n = 0;
  if (std::fabs(x) > 0.7853981633974483) {
    const double fn = slopeRint(x * invpio2);
    n = int32_t(fn);
    double r = x - fn * pio2_1, w = fn * pio2_1t;
    y0 = r - w;
    auto expo = [](double v) {
      uint64_t b = 0;
      std::memcpy(&b, &v, 8);
      return int32_t((b >> 52) & 0x7FF);
    };
    const int32_t j = expo(x);
    if (j - expo(y0) > 16) {
      // Cancellation: a second and a third part.
      double t = r;
      w = fn * pio2_2;
      r = t - w;
      w = fn * pio2_2t - ((t - r) - w);
      y0 = r - w;
      if (j - expo(y0) > 49) {
        t = r;
        w = fn * pio2_3;
        r = t - w;
        w = fn * pio2_3t - ((t - r) - w);
        y0 = r - w;
      }
    }
    y1 = (r - y0) - w;
  }
  slopeSinCosKernel(y0, y1, n, s, c);
}

void slopeSinCosPlain(const double* x, double* s, double* c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) slopeSinCos(x[i], s[i], c[i]);
}

#if defined(__x86_64__)
namespace {

// slopeSinCos's reduction of four angles v to y0 + y1 and the quadrants q,
// operation for operation (no fused multiply-add); false for a group with
// an angle the plain reduction does not serve (beyond 1e5, not a number,
// or cancelling on a multiple of pi / 2), which goes to slopeSinCos.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool
sinCosReduce4(__m256d v, __m256d& y0out, __m256d& y1out, __m256i& qout) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d invpio2 = _mm256_set1_pd(6.36619772367581382433e-01),
                pio2_1 = _mm256_set1_pd(1.57079632673412561417e+00),
                pio2_1t = _mm256_set1_pd(6.07710050650619224932e-11);
  const __m256i expMask = _mm256_set1_epi64x(0x7FF), sixteen = _mm256_set1_epi64x(16);
  const __m256d ax = _mm256_andnot_pd(sign, v);
  if (_mm256_movemask_pd(_mm256_cmp_pd(ax, _mm256_set1_pd(1e5), _CMP_LT_OQ)) != 0xF) return false;
  const __m256d big = _mm256_cmp_pd(ax, _mm256_set1_pd(0.7853981633974483), _CMP_GT_OQ);
  const __m256d fn =
      _mm256_round_pd(_mm256_mul_pd(v, invpio2), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d r = _mm256_sub_pd(v, _mm256_mul_pd(fn, pio2_1));
  const __m256d w = _mm256_mul_pd(fn, pio2_1t);
  __m256d y0 = _mm256_sub_pd(r, w);
  const __m256i jx = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(v), 52), expMask);
  const __m256i jy = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(y0), 52), expMask);
  const __m256d cancel = _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_sub_epi64(jx, jy), sixteen));
  if (_mm256_movemask_pd(_mm256_and_pd(big, cancel)) != 0) return false;
  __m256d y1 = _mm256_sub_pd(_mm256_sub_pd(r, y0), w);
  y0out = _mm256_blendv_pd(v, y0, big);
  y1out = _mm256_and_pd(y1, big);
  qout = _mm256_and_si256(
      _mm256_castpd_si256(
          _mm256_and_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(fn))), big)),
      _mm256_set1_epi64x(3));
  return true;
}

// slopeSinCos's kernels of four reduced angles y0 + y1 turned by their
// quadrants q, operation for operation.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void
sinCosKernel4(__m256d y0, __m256d y1, __m256i q, __m256d& so, __m256d& co) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d S1 = _mm256_set1_pd(-1.66666666666666324348e-01),
                S2 = _mm256_set1_pd(8.33333333332248946124e-03),
                S3 = _mm256_set1_pd(-1.98412698298579493134e-04),
                S4 = _mm256_set1_pd(2.75573137070700676789e-06),
                S5 = _mm256_set1_pd(-2.50507602534068634195e-08),
                S6 = _mm256_set1_pd(1.58969099521155010221e-10);
  const __m256d C1 = _mm256_set1_pd(4.16666666666666019037e-02),
                C2 = _mm256_set1_pd(-1.38888888888741095749e-03),
                C3 = _mm256_set1_pd(2.48015872894767294178e-05),
                C4 = _mm256_set1_pd(-2.75573143513906633035e-07),
                C5 = _mm256_set1_pd(2.08757232129817482790e-09),
                C6 = _mm256_set1_pd(-1.13596475577881948265e-11);
  const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
  const __m256d z = _mm256_mul_pd(y0, y0);
  const __m256d vz = _mm256_mul_pd(z, y0);
  const __m256d rs = _mm256_add_pd(
      S2,
      _mm256_mul_pd(
          z, _mm256_add_pd(
                 S3, _mm256_mul_pd(
                         z, _mm256_add_pd(
                                S4, _mm256_mul_pd(z, _mm256_add_pd(S5, _mm256_mul_pd(z, S6))))))));
  const __m256d ks = _mm256_sub_pd(
      y0, _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(z, _mm256_sub_pd(_mm256_mul_pd(half, y1),
                                                                     _mm256_mul_pd(vz, rs))),
                                      y1),
                        _mm256_mul_pd(vz, S1)));
  const __m256d zz = _mm256_mul_pd(z, z);
  const __m256d rc = _mm256_add_pd(
      _mm256_mul_pd(z,
                    _mm256_add_pd(C1, _mm256_mul_pd(z, _mm256_add_pd(C2, _mm256_mul_pd(z, C3))))),
      _mm256_mul_pd(_mm256_mul_pd(zz, zz),
                    _mm256_add_pd(C4, _mm256_mul_pd(z, _mm256_add_pd(C5, _mm256_mul_pd(z, C6))))));
  const __m256d hz = _mm256_mul_pd(half, z), wc = _mm256_sub_pd(one, hz);
  const __m256d kc =
      _mm256_add_pd(wc, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(one, wc), hz),
                                      _mm256_sub_pd(_mm256_mul_pd(z, rc), _mm256_mul_pd(y0, y1))));
  // The quadrant: 1 and 3 swap sine and cosine, 2 and 3 (bit 1 of q)
  // negate the sine, 1 and 2 (bit 1 of q + 1) the cosine. Each bit is moved
  // to the sign's place: a blend reads only that bit of its mask.
  const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(q, 63));
  const __m256d flipS = _mm256_and_pd(sign, _mm256_castsi256_pd(_mm256_slli_epi64(q, 62)));
  const __m256d flipC = _mm256_and_pd(
      sign, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(q, _mm256_set1_epi64x(1)), 62)));
  __m256d sv = _mm256_blendv_pd(ks, kc, odd), cv = _mm256_blendv_pd(kc, ks, odd);
  sv = _mm256_xor_pd(sv, flipS);
  cv = _mm256_xor_pd(cv, flipC);
  so = sv, co = cv;
}

// sinCos4 of n angles (a multiple of four) in passes of up to 64: every
// group's reduction, then every group's kernels. Each pass's chain of
// operations a group is the shorter, so the processor overlaps more groups
// than with both in one loop.
__attribute__((target("avx2"))) void sinCosPasses(const double* x, double* s, double* c,
                                                  int32_t n) {
  constexpr int32_t kPass = 64;
  __m256d y0[kPass / 4], y1[kPass / 4];
  __m256i q[kPass / 4];
  bool reduced[kPass / 4];
  for (int32_t from = 0; from < n; from += kPass) {
    const int32_t groups = std::min(kPass, n - from) / 4;
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t i = from + 4 * g;
      reduced[g] = sinCosReduce4(_mm256_loadu_pd(x + i), y0[g], y1[g], q[g]);
      if (!reduced[g]) slopeSinCosPlain(x + i, s + i, c + i, 4);
    }
    for (int32_t g = 0; g < groups; ++g) {
      if (!reduced[g]) continue;
      __m256d sv, cv;
      sinCosKernel4(y0[g], y1[g], q[g], sv, cv);
      _mm256_storeu_pd(s + from + 4 * g, sv);
      _mm256_storeu_pd(c + from + 4 * g, cv);
    }
  }
}

__attribute__((target("avx2"))) void sinCosAvx2(const double* x, double* s, double* c, int32_t n) {
  const int32_t whole = n / 4 * 4;
  sinCosPasses(x, s, c, whole);
  slopeSinCosPlain(x + whole, s + whole, c + whole, n - whole);
}
} // namespace
#endif

#if defined(__x86_64__)
namespace {

__attribute__((target("avx2"))) int32_t rowAvx2(const TslopeRow& row, int32_t c, int32_t& probes) {
  // Copies of the row's fields and of the count: the byte stores below
  // could otherwise change them, and each group would read them again.
  const TslopeRow w = row;
  int32_t np = probes;
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0),
                R = _mm256_set1_pd(w.R);
  // pairs (p0, q0, p1, q1) and (p2, q2, p3, q3) of two groups
  auto pairs = [](__m256d p, __m256d q, double* to) __attribute__((target("avx2"))) {
    const __m256d lo = _mm256_unpacklo_pd(p, q), hi = _mm256_unpackhi_pd(p, q);
    _mm256_storeu_pd(to, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(to + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  };
  for (; c + 4 <= w.w; c += 4) {
    uint32_t ok4 = 0;
    std::memcpy(&ok4, w.ok + c, 4);
    if (((ok4 - 0x01010101u) & ~ok4 & 0x80808080u) != 0) break; // an answer not ok
    const __m256d z = _mm256_loadu_pd(w.z + c);
    if (_mm256_movemask_pd(vec4Finite(z)) != 0xF) break;
    __m256d sl = _mm256_loadu_pd(w.slope + c), be = _mm256_loadu_pd(w.bearing + c);
    sl = _mm256_and_pd(sl, vec4Finite(sl));
    be = _mm256_and_pd(be, vec4Finite(be));
    _mm256_storeu_pd(w.nodeZ + c, z);
    _mm256_storeu_pd(w.nodeSlope + c, sl);
    _mm256_storeu_pd(w.nodeBearing + c, be);
    _mm256_storeu_pd(w.nodeCurve + c, zero);
    std::memset(w.nodeValid + c, 1, 4);
    const __m128 s4 = _mm256_cvtpd_ps(sl), b4 = _mm256_cvtpd_ps(be);
    _mm_storeu_ps(w.traceNodes + 2 * c, _mm_unpacklo_ps(s4, b4));
    _mm_storeu_ps(w.traceNodes + 2 * c + 4, _mm_unpackhi_ps(s4, b4));
    // No plane named: the plane of the slope and bearing.
    const __m256d pa = _mm256_loadu_pd(w.a + c), pb = _mm256_loadu_pd(w.b + c),
                  pc = _mm256_loadu_pd(w.c + c);
    const __m256d unnamed = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(pa, zero, _CMP_EQ_OQ), _mm256_cmp_pd(pb, zero, _CMP_EQ_OQ)),
        _mm256_cmp_pd(pc, zero, _CMP_EQ_OQ));
    const __m256d sinB = _mm256_loadu_pd(w.sinB + c), cosB = _mm256_loadu_pd(w.cosB + c);
    const __m256d t = _mm256_div_pd(_mm256_loadu_pd(w.sinS + c), _mm256_loadu_pd(w.cosS + c));
    _mm256_storeu_pd(w.nodeA + c, _mm256_blendv_pd(pa, _mm256_mul_pd(t, sinB), unnamed));
    _mm256_storeu_pd(w.nodeB + c, _mm256_blendv_pd(pb, _mm256_mul_pd(t, cosB), unnamed));
    _mm256_storeu_pd(w.nodeC + c, _mm256_blendv_pd(pc, one, unnamed));
    if (!w.probes) continue;
    // Across the slope: the sine and cosine of bearing + pi/2 are cos and -sin.
    const __m256d x = _mm256_loadu_pd(w.x + c), y = _mm256_loadu_pd(w.y + c);
    const __m256d rs = _mm256_mul_pd(R, cosB), rk = _mm256_mul_pd(R, _mm256_xor_pd(sinB, sign));
    pairs(_mm256_add_pd(x, rs), _mm256_sub_pd(x, rs), w.probeX + np);
    pairs(_mm256_add_pd(y, rk), _mm256_sub_pd(y, rk), w.probeY + np);
    pairs(z, z, w.probeZ + np);
    std::memset(w.probeOk + np, 1, 8);
    for (int32_t l = 0; l < 4; ++l) w.probed[np + 2 * l] = c + l;
    np += 8;
  }
  probes = np;
  return c;
}

} // namespace
#endif

int32_t slopeRowAvx2(const TslopeRow& row, int32_t c, int32_t& np) {
#if defined(__x86_64__)
  if (vec4Avx2()) return rowAvx2(row, c, np);
#endif
  return c;
}

#if defined(__x86_64__)
namespace {

__attribute__((target("avx2"))) int32_t curvesAvx2(const TslopeRow& w, int32_t i, int32_t np) {
  const __m256d two = _mm256_set1_pd(2), R = _mm256_set1_pd(w.R);
  const __m256i none = _mm256_setzero_si256(), ones = _mm256_set1_epi64x(-1);
  // (a0, b0, a1, b1) and (a2, b2, a3, b3) to (a0, a1, a2, a3) and (b0, b1, b2, b3)
  auto apart = [](__m256d p, __m256d q, __m256d & a, __m256d & b) __attribute__((target("avx2"))) {
    a = _mm256_permute4x64_pd(_mm256_unpacklo_pd(p, q), 0xD8);
    b = _mm256_permute4x64_pd(_mm256_unpackhi_pd(p, q), 0xD8);
  };
  for (; i + 8 <= np; i += 8) {
    const int32_t c = w.probed[i];
    if (w.probed[i + 2] != c + 1 || w.probed[i + 4] != c + 2 || w.probed[i + 6] != c + 3) break;
    // the pairs' probes and their answers, a pair a lane
    __m256d a, b, okA, okB;
    apart(_mm256_loadu_pd(w.probeZ + i), _mm256_loadu_pd(w.probeZ + i + 4), a, b);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.probeOk + i));
    auto answered = [ none, ones ](__m128i four) __attribute__((target("avx2"))) {
      return _mm256_castsi256_pd(
          _mm256_xor_si256(_mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(four), none), ones));
    };
    apart(answered(bytes), answered(_mm_srli_si128(bytes, 4)), okA, okB);
    const __m256d z = _mm256_loadu_pd(w.nodeZ + c);
    const __m256d z1 = _mm256_blendv_pd(z, a, _mm256_and_pd(okA, vec4Finite(a)));
    const __m256d z2 = _mm256_blendv_pd(z, b, _mm256_and_pd(okB, vec4Finite(b)));
    _mm256_storeu_pd(w.nodeCurve + c,
                     _mm256_div_pd(_mm256_sub_pd(z, _mm256_div_pd(_mm256_add_pd(z1, z2), two)), R));
  }
  return i;
}

} // namespace
#endif

int32_t slopeCurvesAvx2(const TslopeRow& row, int32_t i, int32_t np) {
#if defined(__x86_64__)
  if (vec4Avx2()) return curvesAvx2(row, i, np);
#endif
  return i;
}

bool slopeSinCosAvx2(const double* x, double* s, double* c, int32_t n) {
#if defined(__x86_64__)
  if (vec4Avx2()) {
    sinCosAvx2(x, s, c, n);
    return true;
  }
#endif
  return false;
}

void slopeSinCosMany(const double* x, double* s, double* c, int32_t n) {
  if (!slopeSinCosAvx2(x, s, c, n)) slopeSinCosPlain(x, s, c, n);
}

// ---- the traces' readings between nodes ----

void slopeMeasurePlain(const float* nodes, int32_t w, int32_t h, const double* u, const double* v,
                       double* s, double* b, uint8_t* done, int32_t n) {
  for (int32_t k = 0; k < n; ++k) done[k] = slopeMeasureOne(nodes, w, h, u[k], v[k], s[k], b[k]);
}

#if defined(__x86_64__)
namespace {

// The slope and bearing at four places (u, v) in pixels of the nodes (w by
// h, a slope and a bearing each), operation for operation as
// slopeMeasureOne; false, leaving s and b, when a place is beside the
// model's edge or a bearing is more than half a turn from its first node's.
// Without withSlope, s is left: a steep ridge walk reads only bearings.
template <bool withSlope = true>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool
measure4(const float* nodes, int32_t w, int32_t h, __m256d uk, __m256d vk, __m256d& s, __m256d& b) {
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
  const __m256d limit = _mm256_set1_pd(1e9), one = _mm256_set1_pd(1.0),
                pi = _mm256_set1_pd(kDrawPi);
  const __m128i zero4 = _mm_setzero_si128();
  const __m256d inLimit =
      _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(uk, absMask), limit, _CMP_LT_OQ),
                    _mm256_cmp_pd(_mm256_and_pd(vk, absMask), limit, _CMP_LT_OQ));
  if (_mm256_movemask_pd(inLimit) != 0xF) return false;
  const __m128i iv = _mm256_cvttpd_epi32(uk), jv = _mm256_cvttpd_epi32(vk);
  // 0 <= i < w - 1 and 0 <= j < h - 1
  const __m128i bad =
      _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(zero4, iv), _mm_cmpgt_epi32(zero4, jv)),
                   _mm_or_si128(_mm_cmpgt_epi32(iv, _mm_set1_epi32(w - 2)),
                                _mm_cmpgt_epi32(jv, _mm_set1_epi32(h - 2))));
  if (_mm_movemask_epi8(bad) != 0) return false;
  alignas(16) int32_t ii[4], jj[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ii), iv);
  _mm_store_si128(reinterpret_cast<__m128i*>(jj), jv);
  __m128 r0[4], r1[4];
  for (int q = 0; q < 4; ++q) {
    const float* q0 = nodes + (size_t(jj[q]) * size_t(w) + size_t(ii[q])) * 2;
    r0[q] = _mm_loadu_ps(q0);
    r1[q] = _mm_loadu_ps(q0 + size_t(w) * 2);
  }
  _MM_TRANSPOSE4_PS(r0[0], r0[1], r0[2], r0[3]); // s00, b00, s10, b10 of the four
  _MM_TRANSPOSE4_PS(r1[0], r1[1], r1[2], r1[3]); // s01, b01, s11, b11
  const __m256d s00 = _mm256_cvtps_pd(r0[0]), b00 = _mm256_cvtps_pd(r0[1]),
                s10 = _mm256_cvtps_pd(r0[2]), b10 = _mm256_cvtps_pd(r0[3]),
                s01 = _mm256_cvtps_pd(r1[0]), b01 = _mm256_cvtps_pd(r1[1]),
                s11 = _mm256_cvtps_pd(r1[2]), b11 = _mm256_cvtps_pd(r1[3]);
  const __m256d nearAll = _mm256_and_pd(
      _mm256_cmp_pd(_mm256_and_pd(_mm256_sub_pd(b10, b00), absMask), pi, _CMP_LE_OQ),
      _mm256_and_pd(
          _mm256_cmp_pd(_mm256_and_pd(_mm256_sub_pd(b01, b00), absMask), pi, _CMP_LE_OQ),
          _mm256_cmp_pd(_mm256_and_pd(_mm256_sub_pd(b11, b00), absMask), pi, _CMP_LE_OQ)));
  if (_mm256_movemask_pd(nearAll) != 0xF) return false;
  const __m256d fu = _mm256_sub_pd(uk, _mm256_cvtepi32_pd(iv)),
                fv = _mm256_sub_pd(vk, _mm256_cvtepi32_pd(jv));
  const __m256d gu = _mm256_sub_pd(one, fu), gv = _mm256_sub_pd(one, fv);
  const __m256d w00 = _mm256_mul_pd(gu, gv), w10 = _mm256_mul_pd(fu, gv),
                w01 = _mm256_mul_pd(gu, fv), w11 = _mm256_mul_pd(fu, fv);
  // ((w00 a + w10 c) + w01 d) + w11 e, in the plain form's order
  if constexpr (withSlope)
    s = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w00, s00), _mm256_mul_pd(w10, s10)),
                                    _mm256_mul_pd(w01, s01)),
                      _mm256_mul_pd(w11, s11));
  b = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w00, b00), _mm256_mul_pd(w10, b10)),
                                  _mm256_mul_pd(w01, b01)),
                    _mm256_mul_pd(w11, b11));
  return true;
}

// slopeMeasurePlain four places at a time, operation for operation. A group
// that measure4 does not serve goes to the plain form.
__attribute__((target("avx2"))) void measureAvx2(const float* nodes, int32_t w, int32_t h,
                                                 const double* u, const double* v, double* s,
                                                 double* b, uint8_t* done, int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    __m256d sv, bv;
    if (measure4(nodes, w, h, _mm256_loadu_pd(u + k), _mm256_loadu_pd(v + k), sv, bv)) {
      _mm256_storeu_pd(s + k, sv);
      _mm256_storeu_pd(b + k, bv);
      done[k] = done[k + 1] = done[k + 2] = done[k + 3] = 1;
      continue;
    }
    // the plain form's instructions run at full speed only with the vector
    // registers' upper halves cleared
    _mm256_zeroupper();
    slopeMeasurePlain(nodes, w, h, u + k, v + k, s + k, b + k, done + k, 4);
  }
  _mm256_zeroupper();
  slopeMeasurePlain(nodes, w, h, u + k, v + k, s + k, b + k, done + k, n - k);
}

// A step of the lanes below n, four at a time, operation for operation as
// the plain forms of Tslope::traces: each lane's direction (the sine and
// cosine of its bearing b), its move by `sign` along it (x += sign sin,
// y += sign cos), its place (u, v) in pixels by the affine map (cx, cy, u0,
// v0, ux, uy, vx, vy) and its pixel p there (rounded to the nearest, halves
// to even, within +-2.6e8). Returns the lanes it took, n (at most
// kStepLanes) rounded down to four.
__attribute__((target("avx2"))) int32_t drawStep4(int32_t n, double* x, double* y, const double* b,
                                                  double sign, const double (&aff)[8], double* u,
                                                  double* v, TPoint* p) {
  const __m256d sg = _mm256_set1_pd(sign), cx = _mm256_set1_pd(aff[0]), cy = _mm256_set1_pd(aff[1]),
                u0 = _mm256_set1_pd(aff[2]), v0 = _mm256_set1_pd(aff[3]),
                ux = _mm256_set1_pd(aff[4]), uy = _mm256_set1_pd(aff[5]),
                vx = _mm256_set1_pd(aff[6]), vy = _mm256_set1_pd(aff[7]);
  const __m256d lo = _mm256_set1_pd(-2.6e8), hi = _mm256_set1_pd(2.6e8);
  // The sines and cosines of every lane first, then the moves: each pass's
  // chain of operations a group is the shorter, so the processor overlaps
  // more groups than with the whole step in one loop.
  const int32_t groups = std::min(n, kStepLanes) / 4 * 4;
  alignas(32) double sines[kStepLanes], cosines[kStepLanes];
  sinCosPasses(b, sines, cosines, groups);
  int32_t q = 0;
  for (; q < groups; q += 4) {
    const __m256d sn = _mm256_load_pd(sines + q), cs = _mm256_load_pd(cosines + q);
    const __m256d px = _mm256_add_pd(_mm256_loadu_pd(x + q), _mm256_mul_pd(sg, sn));
    const __m256d py = _mm256_add_pd(_mm256_loadu_pd(y + q), _mm256_mul_pd(sg, cs));
    _mm256_storeu_pd(x + q, px);
    _mm256_storeu_pd(y + q, py);
    const __m256d dx = _mm256_sub_pd(px, cx), dy = _mm256_sub_pd(py, cy);
    const __m256d pu =
        _mm256_add_pd(_mm256_add_pd(u0, _mm256_mul_pd(ux, dx)), _mm256_mul_pd(uy, dy));
    const __m256d pv =
        _mm256_add_pd(_mm256_add_pd(v0, _mm256_mul_pd(vx, dx)), _mm256_mul_pd(vy, dy));
    _mm256_storeu_pd(u + q, pu);
    _mm256_storeu_pd(v + q, pv);
    // The lanes' pixels, rounded to the nearest (halves to even) within
    // +-2.6e8, a point a store.
    const __m128i iu = _mm256_cvttpd_epi32(drawRint4(drawClamp4(pu, lo, hi)));
    const __m128i iv = _mm256_cvttpd_epi32(drawRint4(drawClamp4(pv, lo, hi)));
    const __m128i p01 = _mm_unpacklo_epi32(iu, iv), p23 = _mm_unpackhi_epi32(iu, iv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + q), p01);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + q + 1), _mm_unpackhi_epi64(p01, p01));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + q + 2), p23);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + q + 3), _mm_unpackhi_epi64(p23, p23));
  }
  return q;
}

// The lanes' readings at their places (u, v), four at a time, operation for
// operation as the plain forms: the slope in degrees (90 where `steep`) and
// the bearing where measure4 serves (done). Returns the lanes it took, n
// rounded down to four; a lane not done keeps s and b. all: every lane it
// took is done.
__attribute__((target("avx2"))) int32_t drawRead4(int32_t n, const float* nodes, int32_t mw,
                                                  int32_t mh, const double* u, const double* v,
                                                  double* s, double* b, uint8_t* done, bool steep,
                                                  bool& all) {
  const __m256d deg = _mm256_set1_pd(kDrawDeg), ninety = _mm256_set1_pd(90);
  int32_t q = 0;
  bool every = true;
  for (; q + 4 <= n; q += 4) {
    const __m256d uk = _mm256_loadu_pd(u + q), vk = _mm256_loadu_pd(v + q);
    __m256d sv = ninety, bv;
    const bool read = steep ? measure4<false>(nodes, mw, mh, uk, vk, sv, bv)
                            : measure4(nodes, mw, mh, uk, vk, sv, bv);
    if (read) {
      if (!steep) sv = _mm256_mul_pd(sv, deg);
      _mm256_storeu_pd(s + q, sv);
      _mm256_storeu_pd(b + q, bv);
    }
    done[q] = done[q + 1] = done[q + 2] = done[q + 3] = uint8_t(read);
    every = every && read;
  }
  all = every;
  return q;
}

} // namespace
#endif

bool slopeMeasureAvx2(const float* nodes, int32_t w, int32_t h, const double* u, const double* v,
                      double* s, double* b, uint8_t* done, int32_t n) {
#if defined(__x86_64__)
  if (vec4Avx2()) {
    measureAvx2(nodes, w, h, u, v, s, b, done, n);
    return true;
  }
#endif
  return false;
}

} // namespace korvane
