// The classic arc tangent (see r_arcTan.h).
#include "geometry/r_arcTan.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvane {

namespace {

constexpr double kAtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                               9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double kAtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                               1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr double kAT[11] = {
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02};
constexpr double kPi = 3.1415926535897931160e+00, kPiLo = 1.2246467991473531772e-16,
                 kPiO2 = 1.5707963267948965580e+00, kPiO4 = 7.8539816339744827900e-01;

// The polynomial on the reduced argument x of range id (-1: none).
inline double atanKernel(double x, int id) {
  const double z = x * x, w = z * z;
  const double s1 =
      z * (kAT[0] + w * (kAT[2] + w * (kAT[4] + w * (kAT[6] + w * (kAT[8] + w * kAT[10])))));
  const double s2 = w * (kAT[1] + w * (kAT[3] + w * (kAT[5] + w * (kAT[7] + w * kAT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  return kAtanHi[id] - ((x * (s1 + s2) - kAtanLo[id]) - x);
}

// The arc tangent of t, 0 <= t < 2^66.
inline double atanOfPositive(double t) {
  if (t < 0.4375) return t < 0x1p-29 ? t : atanKernel(t, -1);
  if (t < 1.1875)
    return t < 0.6875 ? atanKernel((2.0 * t - 1.0) / (2.0 + t), 0)
                      : atanKernel((t - 1.0) / (t + 1.0), 1);
  if (t < 2.4375) return atanKernel((t - 1.5) / (1.0 + 1.5 * t), 2);
  return atanKernel(-1.0 / t, 3);
}

// The high word of a double without its sign.
inline int32_t highWord(double v) {
  return int32_t((std::bit_cast<uint64_t>(v) >> 32) & 0x7fffffffu);
}

} // namespace

double arcTanClassic(double y, double x) {
  if (x == 0) return y >= 0 ? kPiO2 : -kPiO2;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const int m = (std::signbit(y) ? 1 : 0) | (std::signbit(x) ? 2 : 0);
  if (y == 0) return m == 2 ? kPi : m == 3 ? -kPi : y;
  if (std::isinf(x)) {
    if (std::isinf(y)) {
      const double a[4] = {kPiO4, -kPiO4, 3.0 * kPiO4, -3.0 * kPiO4};
      return a[m];
    }
    const double a[4] = {0.0, -0.0, kPi, -kPi};
    return a[m];
  }
  if (std::isinf(y)) return m & 1 ? -kPiO2 : kPiO2;
  const int32_t k = (highWord(y) - highWord(x)) >> 20;
  double z = 0;
  if (k > 60)
    z = kPiO2 + 0.5 * kPiLo;
  else if (m & 2 && k < -60)
    z = 0.0;
  else
    z = atanOfPositive(std::fabs(y / x));
  switch (m) {
  case 0:
    return z;
  case 1:
    return -z;
  case 2:
    return kPi - (z - kPiLo);
  default:
    return (z - kPiLo) - kPi;
  }
}

void arcTanClassicPlain(const double* y, const double* x, double* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = arcTanClassic(y[i], x[i]);
}

#if defined(__x86_64__)
namespace {

// a + b c, as two operations
__attribute__((target("avx2"))) inline __m256d madd(__m256d a, __m256d b, __m256d c) {
  return _mm256_add_pd(a, _mm256_mul_pd(b, c));
}

// Whether all four pairs are the common case: both nonzero and finite,
// exponents at most 60 apart (the high words' difference, as the plain form
// takes it).
__attribute__((target("avx2"))) inline bool atanCommon4(__m256d vy, __m256d vx) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd(),
                inf = _mm256_set1_pd(HUGE_VAL);
  const __m256d ay = _mm256_andnot_pd(sign, vy), ax = _mm256_andnot_pd(sign, vx);
  const __m256d finite =
      _mm256_and_pd(_mm256_cmp_pd(ay, inf, _CMP_LT_OQ), _mm256_cmp_pd(ax, inf, _CMP_LT_OQ));
  const __m256d nonzero =
      _mm256_and_pd(_mm256_cmp_pd(ay, zero, _CMP_NEQ_OQ), _mm256_cmp_pd(ax, zero, _CMP_NEQ_OQ));
  // (high word of y - high word of x) >> 20, from the words kept in place
  const __m256i highMask = _mm256_set1_epi64x(0x7fffffff00000000ll);
  const __m256i hy = _mm256_and_si256(_mm256_castpd_si256(vy), highMask);
  const __m256i hx = _mm256_and_si256(_mm256_castpd_si256(vx), highMask);
  const __m256i dk = _mm256_sub_epi64(hy, hx);
  // k > 60 is dk >= 61 << 52; k < -60 is dk < -60 << 52 (the low 52 bits
  // of dk are the words' low 20 bits, which the shift drops)
  const __m256i over = _mm256_cmpgt_epi64(dk, _mm256_set1_epi64x((int64_t(61) << 52) - 1));
  const __m256i under = _mm256_cmpgt_epi64(_mm256_set1_epi64x(-(int64_t(60) << 52)), dk);
  const __m256d inRange = _mm256_castsi256_pd(
      _mm256_andnot_si256(_mm256_or_si256(over, under), _mm256_set1_epi64x(-1)));
  return _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(finite, nonzero), inRange)) == 0xF;
}

// The range masks of t: below 0.4375, 0.6875, 1.1875 and 2.4375.
struct TatanRanges {
  __m256d r0, r1, r2, r3;
};
__attribute__((target("avx2"))) inline TatanRanges atanRanges(__m256d t) {
  return {_mm256_cmp_pd(t, _mm256_set1_pd(0.4375), _CMP_LT_OQ),
          _mm256_cmp_pd(t, _mm256_set1_pd(0.6875), _CMP_LT_OQ),
          _mm256_cmp_pd(t, _mm256_set1_pd(1.1875), _CMP_LT_OQ),
          _mm256_cmp_pd(t, _mm256_set1_pd(2.4375), _CMP_LT_OQ)};
}

// |y / x| and the reduced argument num / den of its range.
__attribute__((target("avx2"))) inline void atanReduce4(__m256d vy, __m256d vx, __m256d& t,
                                                        __m256d& xr) {
  const __m256d sign = _mm256_set1_pd(-0.0), one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0),
                onehalf = _mm256_set1_pd(1.5);
  t = _mm256_div_pd(_mm256_andnot_pd(sign, vy), _mm256_andnot_pd(sign, vx));
  const TatanRanges r = atanRanges(t);
  __m256d num = _mm256_set1_pd(-1.0), den = t;                  // range 3
  num = _mm256_blendv_pd(num, _mm256_sub_pd(t, onehalf), r.r3); // range 2
  den = _mm256_blendv_pd(den, _mm256_add_pd(one, _mm256_mul_pd(onehalf, t)), r.r3);
  num = _mm256_blendv_pd(num, _mm256_sub_pd(t, one), r.r2); // range 1
  den = _mm256_blendv_pd(den, _mm256_add_pd(t, one), r.r2);
  num = _mm256_blendv_pd(num, _mm256_sub_pd(_mm256_mul_pd(two, t), one), r.r1); // range 0
  den = _mm256_blendv_pd(den, _mm256_add_pd(two, t), r.r1);
  num = _mm256_blendv_pd(num, t, r.r0); // no range: t / 1 is t
  den = _mm256_blendv_pd(den, one, r.r0);
  xr = _mm256_div_pd(num, den);
}

// The polynomial on the reduced argument and the quadrant of (x, y).
__attribute__((target("avx2"))) inline __m256d atanFinish4(__m256d vy, __m256d vx, __m256d t,
                                                           __m256d xr) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  __m256d A[11];
  for (int k = 0; k < 11; ++k) A[k] = _mm256_set1_pd(kAT[k]);
  const TatanRanges r = atanRanges(t);
  const __m256d z = _mm256_mul_pd(xr, xr), w = _mm256_mul_pd(z, z);
  const __m256d s1 = _mm256_mul_pd(
      z, madd(A[0], w, madd(A[2], w, madd(A[4], w, madd(A[6], w, madd(A[8], w, A[10]))))));
  const __m256d s2 =
      _mm256_mul_pd(w, madd(A[1], w, madd(A[3], w, madd(A[5], w, madd(A[7], w, A[9])))));
  const __m256d ss = _mm256_add_pd(s1, s2);
  const __m256d plain = _mm256_sub_pd(xr, _mm256_mul_pd(xr, ss));
  __m256d hi = _mm256_set1_pd(kAtanHi[3]), lo = _mm256_set1_pd(kAtanLo[3]);
  hi = _mm256_blendv_pd(hi, _mm256_set1_pd(kAtanHi[2]), r.r3);
  lo = _mm256_blendv_pd(lo, _mm256_set1_pd(kAtanLo[2]), r.r3);
  hi = _mm256_blendv_pd(hi, _mm256_set1_pd(kAtanHi[1]), r.r2);
  lo = _mm256_blendv_pd(lo, _mm256_set1_pd(kAtanLo[1]), r.r2);
  hi = _mm256_blendv_pd(hi, _mm256_set1_pd(kAtanHi[0]), r.r1);
  lo = _mm256_blendv_pd(lo, _mm256_set1_pd(kAtanLo[0]), r.r1);
  const __m256d reduced =
      _mm256_sub_pd(hi, _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(xr, ss), lo), xr));
  __m256d zv = _mm256_blendv_pd(reduced, plain, r.r0);
  zv = _mm256_blendv_pd(zv, t, _mm256_cmp_pd(t, _mm256_set1_pd(0x1p-29), _CMP_LT_OQ));
  // the quadrant: y < 0 negates; x < 0 gives pi - (z - pi_lo), and with
  // y < 0 its negation (z - pi_lo) - pi
  const __m256d xneg = _mm256_cmp_pd(vx, zero, _CMP_LT_OQ);
  const __m256d yneg = _mm256_cmp_pd(vy, zero, _CMP_LT_OQ);
  const __m256d back = _mm256_sub_pd(_mm256_set1_pd(kPi), _mm256_sub_pd(zv, _mm256_set1_pd(kPiLo)));
  const __m256d res = _mm256_blendv_pd(zv, back, xneg);
  return _mm256_xor_pd(res, _mm256_and_pd(sign, yneg));
}

// arcTanClassic four at a time, operation for operation (no fused
// multiply-add). A group with a pair outside the common case (x or y zero or
// not finite, or exponents more than 60 apart) goes to arcTanClassic. Done
// in passes of up to 64: every group's two divisions, then every group's
// polynomial; each pass's chain a group is the shorter, so the processor
// overlaps more groups than with the whole chain in one loop.
__attribute__((target("avx2"))) void arcTanAvx2(const double* y, const double* x, double* out,
                                                int32_t n) {
  constexpr int32_t kPass = 64;
  __m256d ts[kPass / 4], xrs[kPass / 4];
  bool common[kPass / 4];
  const int32_t whole = n / 4 * 4;
  for (int32_t from = 0; from < whole; from += kPass) {
    const int32_t groups = std::min(kPass, whole - from) / 4;
    bool all = true;
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t i = from + 4 * g;
      const __m256d vy = _mm256_loadu_pd(y + i), vx = _mm256_loadu_pd(x + i);
      common[g] = atanCommon4(vy, vx);
      all = all && common[g];
      atanReduce4(vy, vx, ts[g], xrs[g]);
    }
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t i = from + 4 * g;
      if (!common[g]) continue; // left to the plain form, which may read y or x at out
      _mm256_storeu_pd(out + i,
                       atanFinish4(_mm256_loadu_pd(y + i), _mm256_loadu_pd(x + i), ts[g], xrs[g]));
    }
    if (all) continue;
    // the plain form's instructions run at full speed only with the vector
    // registers' upper halves cleared
    _mm256_zeroupper();
    for (int32_t g = 0; g < groups; ++g)
      if (!common[g]) arcTanClassicPlain(y + from + 4 * g, x + from + 4 * g, out + from + 4 * g, 4);
  }
  _mm256_zeroupper();
  arcTanClassicPlain(y + whole, x + whole, out + whole, n - whole);
}

} // namespace
#endif

bool arcTanClassicAvx2(const double* y, const double* x, double* out, int32_t n) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    arcTanAvx2(y, x, out, n);
    return true;
  }
#endif
  return false;
}

void arcTanClassicMany(const double* y, const double* x, double* out, int32_t n) {
  if (!arcTanClassicAvx2(y, x, out, n)) arcTanClassicPlain(y, x, out, n);
}

} // namespace korvane
