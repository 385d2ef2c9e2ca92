// Terrain sets: hill shading (see r_terSet.h), each pixel darkened through
// the one darkening of the terrain (r_terShade.h).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "foundation/r_object.h"
#include "geometry/r_arcTan.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/core/pl_cores.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "terrain/r_terBands.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terShade.h"
#include "terrain/r_slopeTrig.h"
#include "terrain/r_terSet.h"
#include "terrain/r_terSet_view.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#endif

namespace korvane {

namespace {

// TterSet::shadeFactor in line: the nearest integer (halves to even) as
// std::nearbyint in the default rounding mode.
inline int32_t terShadeFactor(double v, int32_t choice, int32_t inten) {
  double f = 255;
  if (choice == ter_slope)
    f = 255 - slopeRint(v * 5 * inten / 100.0);
  else if (choice == ter_hybrid)
    f = 255 - slopeRint(v * inten * 255 / 10000.0);
  if (!std::isfinite(f)) return 255;
  return int32_t(std::clamp(f, 0.0, 255.0));
}

// terShadeFactor of n values into f as bytes. Four at a time where the
// processor has AVX2, operation for operation as the plain form: the same
// products and quotient, the rounding to the nearest (halves to even), and
// 255 for a value that is not finite.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int32_t
terShadeFactorsAvx2(const double* v, int32_t n, int32_t choice, int32_t inten, uint8_t* f) {
  const bool slope = choice == ter_slope;
  const __m256d m1 = _mm256_set1_pd(slope ? 5.0 : double(inten)),
                m2 = _mm256_set1_pd(slope ? double(inten) : 255.0),
                q = _mm256_set1_pd(slope ? 100.0 : 10000.0), top = _mm256_set1_pd(255),
                zero = _mm256_setzero_pd();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x =
        _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(v + i), m1), m2), q);
    const __m256d r =
        _mm256_sub_pd(top, _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m256d c =
        _mm256_blendv_pd(top, _mm256_min_pd(_mm256_max_pd(r, zero), top), vec4Finite(r));
    const __m128i k = _mm256_cvttpd_epi32(c);
    alignas(16) int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), k);
    for (int l = 0; l < 4; ++l) f[i + l] = uint8_t(out[l]);
  }
  return i;
}
#endif

void terShadeFactors(const double* v, int32_t n, int32_t choice, int32_t inten, uint8_t* f) {
  int32_t i = 0;
  if (choice != ter_slope && choice != ter_hybrid) {
    std::fill(f, f + n, uint8_t(255));
    return;
  }
#if defined(__x86_64__)
  if (vec4Avx2()) i = terShadeFactorsAvx2(v, n, choice, inten, f);
#endif
  for (; i < n; ++i) f[i] = uint8_t(terShadeFactor(v[i], choice, inten));
}

// The values of n pixels inside a lattice row, uy up a square of it (0 < uy
// < 1): pixel i at ux[i] across square sq[i], whose corners' values are
// lo[sq], lo[sq + 1] below and hi[sq], hi[sq + 1] above, from the triangle
// of the square it lies in (upper left where ux < uy). Four at a time where
// the processor has AVX2, operation for operation as the plain form.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int32_t terShadeInsideAvx2(int32_t n, const int32_t* sq,
                                                           const double* ux, const double* lo,
                                                           const double* hi, double uy, double* v) {
  const __m256d vy = _mm256_set1_pd(uy), one = _mm256_set1_pd(1), down = _mm256_set1_pd(1 - uy);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const size_t a = size_t(sq[i]), b = size_t(sq[i + 1]), c = size_t(sq[i + 2]),
                 e = size_t(sq[i + 3]);
    const __m256d v00 = _mm256_setr_pd(lo[a], lo[b], lo[c], lo[e]);
    const __m256d v10 = _mm256_setr_pd(lo[a + 1], lo[b + 1], lo[c + 1], lo[e + 1]);
    const __m256d v01 = _mm256_setr_pd(hi[a], hi[b], hi[c], hi[e]);
    const __m256d v11 = _mm256_setr_pd(hi[a + 1], hi[b + 1], hi[c + 1], hi[e + 1]);
    const __m256d u = _mm256_loadu_pd(ux + i);
    const __m256d za = _mm256_add_pd(v00, _mm256_mul_pd(vy, _mm256_sub_pd(v01, v00)));
    const __m256d zb = _mm256_add_pd(v00, _mm256_mul_pd(vy, _mm256_sub_pd(v11, v00)));
    const __m256d zc = _mm256_add_pd(v10, _mm256_mul_pd(vy, _mm256_sub_pd(v11, v10)));
    const __m256d upper =
        _mm256_add_pd(za, _mm256_mul_pd(_mm256_div_pd(u, vy), _mm256_sub_pd(zb, za)));
    const __m256d lower = _mm256_add_pd(
        zc, _mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(one, u), down), _mm256_sub_pd(zb, zc)));
    _mm256_storeu_pd(v + i, _mm256_blendv_pd(lower, upper, _mm256_cmp_pd(u, vy, _CMP_LT_OQ)));
  }
  return i;
}
#endif

void terShadeInside(int32_t n, const int32_t* sq, const double* ux, const double* lo,
                    const double* hi, double uy, double* v) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) i = terShadeInsideAvx2(n, sq, ux, lo, hi, uy, v);
#endif
  for (; i < n; ++i) {
    const size_t s = size_t(sq[i]);
    const double v00 = lo[s], v10 = lo[s + 1], v01 = hi[s], v11 = hi[s + 1];
    if (ux[i] < uy) {
      const double za = v00 + uy * (v01 - v00), zb = v00 + uy * (v11 - v00);
      v[i] = za + (ux[i] / uy) * (zb - za);
    } else {
      const double zb = v00 + uy * (v11 - v00), zc = v10 + uy * (v11 - v10);
      v[i] = zc + ((1 - ux[i]) / (1 - uy)) * (zb - zc);
    }
  }
}

// The slope shading's value (degrees, at most 30) of a slope plane with the
// normal's level part `rise` and upright part `up`, as the surface's slope
// from them and shadeValue take it.
double terPlaneDegrees(double rise, double up) {
  constexpr double halfPi = 1.5707963267948966;
  const double t = arcTanClassic(up, rise);
  double s = t < 0 ? halfPi + t : halfPi - t;
  if (std::fabs(s) < 1e-6) s = 0;
  return std::min(std::fabs(s) * kTerDrawDeg, 30.0);
}

// The slope shading's darkening factor of a plane (terShadeFactor of
// terPlaneDegrees) from a table. With rise and up positive and finite the
// factor is a function of q = up / rise alone (the arc tangent's own
// quotient), rising with q: the table holds the q where it steps (found from
// the factor itself, bit by bit), and bins q by the top twelve bits of its
// mantissa. A bin within a billionth of a step, where the last bits of the
// arc tangent decide, and every other plane take the factor itself.
class TerSlopeFactors {
public:
  explicit TerSlopeFactors(int32_t inten) : finten(inten) {
    // Below 2^-8 (steeper than 89 degrees) every slope is 30 degrees, and
    // above 2^40 every slope below 1e-6 a radian is none.
    const uint64_t a = std::bit_cast<uint64_t>(kSteep), b = std::bit_cast<uint64_t>(kFlat);
    fsteep = ofQ(kSteep), fflat = ofQ(kFlat);
    if (fsteep != fflat) steps(a, b, fsteep, fflat);
    if (fat.empty()) return;
    // Bins of whole octaves from the first step's to past the last's.
    flo = std::bit_cast<uint64_t>(fat.front()) >> 52 << 52;
    const uint64_t hi = (std::bit_cast<uint64_t>(fat.back()) >> 52 << 52) + (uint64_t(1) << 52);
    fbin.assign(size_t((hi - flo) >> kShift), 0);
    fhi = std::bit_cast<double>(hi);
    size_t k = 0; // the steps at or below the bin's start
    uint8_t f = fsteep;
    for (size_t i = 0; i < fbin.size(); ++i) {
      const double from = std::bit_cast<double>(flo + (uint64_t(i) << kShift));
      while (k < fat.size() && fat[k] <= from) f = fto[k++];
      fbin[i] = f;
    }
    // Bins near a step: the factor itself.
    for (const double t : fat) {
      const size_t i1 = binOf(t * (1 - 1e-9)), i2 = binOf(t * (1 + 1e-9));
      for (size_t i = i1; i <= i2 && i < fbin.size(); ++i) fbin[i] = -1;
    }
  }
  int32_t intensity() const { return finten; }
  // at() of n planes into f, where ok (else 255), and into finite whether
  // each plane's value (terPlaneDegrees) is a finite number; the quotients
  // four at a time where the processor has AVX2.
  void many(int32_t n, const double* rise, const double* up, const uint8_t* ok, uint8_t* f,
            uint8_t* finite) const {
    int32_t i = 0;
#if defined(__x86_64__)
    if (vec4Avx2()) i = manyAvx2(n, rise, up, ok, f, finite);
#endif
    for (; i < n; ++i) one(rise[i], up[i], ok[i], f[i], finite[i]);
  }
  static int32_t exact(double rise, double up, int32_t inten) {
    return terShadeFactor(terPlaneDegrees(rise, up), ter_slope, inten);
  }
  int32_t at(double rise, double up) const {
    if (!(rise > 0 && up > 0 && rise < kHuge && up < kHuge)) return exact(rise, up, finten);
    if (fat.empty()) return fsteep;
    const double q = up / rise;
    if (q < fat.front()) return fsteep;
    if (q >= fhi) return fflat;
    const int16_t v = fbin[binOf(q)];
    return v >= 0 ? v : exact(rise, up, finten);
  }

private:
  void one(double h, double u, uint8_t ok, uint8_t& f, uint8_t& finite) const {
    if (!ok) {
      f = 255, finite = 1;
      return;
    }
    f = uint8_t(at(h, u));
    finite = (h > 0 && u > 0 && h < kHuge && u < kHuge) || std::isfinite(terPlaneDegrees(h, u));
  }
#if defined(__x86_64__)
  // many's planes four at a time while all four are answered with positive
  // finite parts; the number done (a multiple of four).
  __attribute__((target("avx2"))) int32_t manyAvx2(int32_t n, const double* rise, const double* up,
                                                   const uint8_t* ok, uint8_t* f,
                                                   uint8_t* finite) const {
    if (fat.empty()) return 0;
    const __m256d zero = _mm256_setzero_pd(), huge = _mm256_set1_pd(kHuge),
                  first = _mm256_set1_pd(fat.front()), top = _mm256_set1_pd(fhi);
    const __m256i lo = _mm256_set1_epi64x(int64_t(flo));
    const int16_t* bins = fbin.data();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t all = 0;
      std::memcpy(&all, ok + i, 4);
      if (all != 0x01010101u) break;
      const __m256d h = _mm256_loadu_pd(rise + i), u = _mm256_loadu_pd(up + i);
      const __m256d normal = _mm256_and_pd(
          _mm256_and_pd(_mm256_cmp_pd(h, zero, _CMP_GT_OQ), _mm256_cmp_pd(u, zero, _CMP_GT_OQ)),
          _mm256_and_pd(_mm256_cmp_pd(h, huge, _CMP_LT_OQ), _mm256_cmp_pd(u, huge, _CMP_LT_OQ)));
      if (_mm256_movemask_pd(normal) != 0xF) break;
      const __m256d q = _mm256_div_pd(u, h);
      const int32_t steep = _mm256_movemask_pd(_mm256_cmp_pd(q, first, _CMP_LT_OQ));
      const int32_t flat = _mm256_movemask_pd(_mm256_cmp_pd(q, top, _CMP_GE_OQ));
      alignas(32) int64_t bin[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(bin),
                         _mm256_srli_epi64(_mm256_sub_epi64(_mm256_castpd_si256(q), lo), kShift));
      for (int32_t l = 0; l < 4; ++l) {
        int32_t v = 0;
        if (steep >> l & 1)
          v = fsteep;
        else if (flat >> l & 1)
          v = fflat;
        else if ((v = bins[bin[l]]) < 0)
          v = exact(rise[i + l], up[i + l], finten);
        f[i + l] = uint8_t(v);
      }
      std::memset(finite + i, 1, 4);
    }
    return i;
  }
#endif
  static constexpr double kSteep = 1.0 / 256, kFlat = 1099511627776.0, kHuge = 1e300;
  static constexpr int kShift = 40; // twelve bits of mantissa a bin
  int32_t ofQ(double q) const {
    return exact(1.0, q, finten);
  }
  size_t binOf(double q) const {
    const uint64_t b = std::bit_cast<uint64_t>(q);
    return b < flo ? 0 : size_t((b - flo) >> kShift);
  }
  // The steps between the positive doubles of bits a and b (factors fa, fb).
  void steps(uint64_t a, uint64_t b, int32_t fa, int32_t fb) {
    if (b - a == 1) {
      fat.push_back(std::bit_cast<double>(b));
      fto.push_back(uint8_t(fb));
      return;
    }
    const uint64_t m = a + (b - a) / 2;
    const int32_t fm = ofQ(std::bit_cast<double>(m));
    if (fm != fa) steps(a, m, fa, fm);
    if (fm != fb) steps(m, b, fm, fb);
  }
  int32_t finten;
  int32_t fsteep = 255, fflat = 255;
  std::vector<double> fat;   // the q of each step, rising
  std::vector<uint8_t> fto;  // the factor from each step on
  uint64_t flo = 0;          // the bits of the first bin's start
  double fhi = 0;            // the end of the last bin
  std::vector<int16_t> fbin; // each bin's factor, or -1: the factor itself
};

// The table of an intensity, kept for the thread's next draw at it.
const TerSlopeFactors& terSlopeFactors(int32_t inten) {
  thread_local std::unique_ptr<TerSlopeFactors> kept;
  if (!kept || kept->intensity() != inten) kept = std::make_unique<TerSlopeFactors>(inten);
  return *kept;
}

// The walk's start and end aligned to multiples of cs.
void terDrawAlign(double lo, double hi, double cs, double& start, double& end) {
  start = std::trunc(lo / cs) * cs;
  const double q = hi / cs;
  end = std::trunc(q) * cs;
  if (q - std::trunc(q) > 0) end += cs;
}

// The picture rows of the strip between the lattice rows at cy1 and cy1 + d
// (ty the view's top, mpp its metres a pixel) that lie within the box's bh
// rows and the picture: each(r, the row's first pixel at the box's left).
template <class Each>
void terStripRows(double cy1, double d, double ty, double mpp, int32_t bh, int32_t top,
                  int32_t left, const std::vector<uint8_t*>& rowAt, Each&& each) {
  const double cy2 = cy1 + d;
  const int32_t r1 = int32_t(std::trunc((ty - cy1) / mpp)),
                r2 = int32_t(std::trunc((ty - cy2) / mpp));
  const int32_t h = int32_t(rowAt.size());
  for (int32_t r = r1; r > r2; --r) {
    if (r < 0 || r >= bh) continue;
    const int32_t pr = top + r;
    if (pr < 0 || pr >= h) continue;
    each(r, rowAt[size_t(pr)] + 3 * size_t(left));
  }
}

} // namespace

// ---- a place's shade value and its darkening ----

double TterSet::shadeValue(double x, double y, int32_t choice) {
  if (choice != ter_slope && choice != ter_hybrid) return 0;
  double z = 0, slope = 0, bearing = 0;
  if (fIsSingle && choice == ter_slope) {
    // The slope alone: no bearing is needed.
    if (!std::isfinite(x) || !std::isfinite(y) || !fterLite->ViewSlope(x, y, z, slope)) return 0;
  } else if (!getZ(x, y, z, slope, bearing)) {
    return 0;
  }
  const double s = std::min(std::fabs(slope) * kTerDrawDeg, 30.0);
  if (choice == ter_slope) return s;
  return TterLite2::SlopeShade(30, slope, bearing);
}

int32_t TterSet::shadeFactor(double v, int32_t choice, int32_t inten) {
  return terShadeFactor(v, choice, inten);
}

void TterSet::generateShade(Tview& view, int32_t resolution, int32_t choice, int32_t inten,
                            int32_t bands) {
  setproc("applyShade");
  ProcGuard guard(*this);
  TerPixels px(view);
  const double mpp = view.mp();
  if (px.w < 1 || px.h < 1 || !(mpp > 0) || resolution < 1 || !(cellsize > 0)) return;
  if (fIsSingle)
    shadeDatabase(view, choice, inten, bands);
  else
    shadeLattice(view, resolution, choice, inten, bands);
}

// ---- hill shading over the terrain database ----

// A band of the database's shading: runs of rows of cells, through a
// reader of its own (bound to the view on its band's thread).
struct TerDbBand {
  TterLite2* lite = nullptr;
  size_t j0 = 0, j1 = 0; // the runs of rows
  std::vector<double> xs, ys, zs, slopes;
  std::vector<uint8_t> ok;
};

namespace {

// The slope shading's levels of the database's pixels, which are answered
// a cell at a time with their slopes' tangents: the tangents where the
// darkening shadeFactor gives a slope steps to the next grey (the angles
// half way between its levels), binned evenly, each bin with the level at
// its start.
class TerSlopeLevels {
public:
  explicit TerSlopeLevels(int32_t inten) {
    const double perDegree = 5 * inten / 100.0;
    if (!(perDegree > 0)) return;
    const int32_t most = int32_t(std::min(std::nearbyint(30 * perDegree), 255.0));
    for (int32_t k = 1; k <= most; ++k)
      fsteps.push_back(std::tan((k - 0.5) / perDegree / kTerDrawDeg));
    if (fsteps.empty()) return;
    fperBin = kBins / fsteps.back();
    for (int32_t b = 0; b < kBins; ++b)
      fbinLevel.push_back(
          uint8_t(std::upper_bound(fsteps.begin(), fsteps.end(), b / fperBin) - fsteps.begin()));
  }
  // No slope darkens.
  bool none() const { return fsteps.empty(); }
  // The least tangent that darkens.
  double least() const { return fsteps.front(); }
  // How many levels the tangent t darkens by.
  int32_t level(double t) const {
    if (!(t < fsteps.back())) return int32_t(fsteps.size());
    size_t l = fbinLevel[std::min(size_t(t * fperBin), size_t(kBins - 1))];
    while (l < fsteps.size() && fsteps[l] <= t) ++l;
    return int32_t(l);
  }

private:
  static constexpr int32_t kBins = 4096;
  std::vector<double> fsteps;
  std::vector<uint8_t> fbinLevel;
  double fperBin = 0;
};

// The starts of the runs of places at(from) .. at(to) that share a cell of
// side cs, and after them to + 1.
template <class At> std::vector<int32_t> terCellRuns(int32_t from, int32_t to, double cs, At&& at) {
  std::vector<int32_t> starts;
  double last = NAN;
  for (int32_t i = from; i <= to; ++i) {
    const double cell = std::trunc(at(i) / cs);
    if (!(cell == last)) starts.push_back(i);
    last = cell;
  }
  starts.push_back(to + 1);
  return starts;
}

// The database's shading of a view's pixels, each by the value at its own
// place: the pixels are visited a database cell at a time (runs of columns
// and rows whose places share a cell), so that the surface reads each
// cell's nodes and edges while they are at hand.
class TerDbShade {
public:
  TerDbShade(Tview& view, double cellsize, int32_t choice, int32_t inten)
      : fpx(view), fmpp(view.mp()), flx(view.leftx()), fty(view.topy()), fbox(view.box),
        fchoice(choice), finten(inten), flevels(choice == ter_slope ? inten : 0) {
    const int32_t c1 = std::max(fbox.left, 0), c2 = std::min(fbox.right, fpx.w - 1);
    const int32_t r1 = std::max(fbox.top, 0), r2 = std::min(fbox.bottom, fpx.h - 1);
    if (c1 > c2 || r1 > r2) return;
    fcols = terCellRuns(c1, c2, cellsize, [&](int32_t c) { return xAt(c); });
    frows = terCellRuns(r1, r2, cellsize, [&](int32_t r) { return yAt(r); });
    fpixelRows = r2 - r1 + 1;
    // The picture's rows, found before any band starts.
    frowAt.resize(size_t(fpx.h));
    for (int32_t r = 0; r < fpx.h; ++r) frowAt[size_t(r)] = fpx.row(r);
  }
  // Nothing to shade: no pixel in the picture, or the slope shading at an
  // intensity that darkens nothing.
  bool none() const { return fcols.empty() || (fchoice == ter_slope && flevels.none()); }
  int32_t rowRuns() const { return int32_t(frows.size()) - 1; }
  int32_t pixelRows() const { return fpixelRows; }
  // The band's runs of rows, its reader bound to the view first where it
  // is not the set's own (`own`).
  void run(TerDbBand& k, Tview& view, const TterLite2* own) {
    if (k.lite != own) k.lite->StartView(view);
    // Down each stretch of columns of cells, a row of its cells at a time:
    // the cells above are still at hand, and one call answers a row's.
    constexpr size_t kStretchCells = 256;
    for (size_t i0 = 0; i0 + 1 < fcols.size(); i0 += kStretchCells) {
      const size_t i1 = std::min(i0 + kStretchCells, fcols.size() - 1);
      const int32_t c0 = fcols[i0], nc = fcols[i1] - c0;
      for (size_t j = k.j0; j < k.j1; ++j) {
        if (fchoice == ter_slope) {
          setXs(k, c0, nc);
          if (slopesAt(k, c0, nc, j)) continue;
        }
        for (size_t i = i0; i < i1; ++i) cell(k, i, j);
      }
    }
  }

private:
  double xAt(int32_t c) const { return flx + (c - fbox.left) * fmpp; }
  double yAt(int32_t r) const { return fty - (r - fbox.top) * fmpp; }
  void darkenAt(int32_t c, int32_t r, double v) const {
    if (c < 0 || r < 0 || c >= fpx.w || r >= fpx.h) return;
    const int32_t f = TterSet::shadeFactor(v, fchoice, finten);
    if (f == 255) return;
    terShadePixel(frowAt[size_t(r)] + 3 * size_t(c), terShadeRow(f));
  }
  // shadeValue through the band's reader
  double valueAt(TterLite2& lite, double x, double y) const {
    double z = 0, slope = 0, bearing = 0;
    if (fchoice == ter_slope) {
      if (!lite.ViewSlope(x, y, z, slope)) return 0.0;
      return std::min(std::fabs(slope) * kTerDrawDeg, 30.0);
    }
    if (!lite.ViewZ(x, y, z, slope, bearing)) return 0.0;
    return TterLite2::SlopeShade(30, slope, bearing);
  }
  void setXs(TerDbBand& k, int32_t c0, int32_t nc) const {
    k.xs.resize(size_t(nc));
    for (int32_t c = 0; c < nc; ++c) k.xs[size_t(c)] = xAt(c0 + c);
  }
  // The slope shading of the points xs (nc of them, from column c0) by ys
  // (rows of run j) answered at once; false where the reader cannot.
  bool slopesAt(TerDbBand& k, int32_t c0, int32_t nc, size_t j) const {
    const int32_t nr = frows[j + 1] - frows[j];
    k.ys.resize(size_t(nr));
    for (int32_t r = 0; r < nr; ++r) k.ys[size_t(r)] = yAt(frows[j] + r);
    const size_t n = size_t(nc) * size_t(nr);
    k.zs.resize(n), k.slopes.resize(n), k.ok.resize(n);
    if (!k.lite->ViewSlopes(k.xs.data(), nc, k.ys.data(), nr, k.zs.data(), k.slopes.data(),
                            k.ok.data(), true))
      return false;
    // (the runs lie within the picture)
    const double least = flevels.least();
    for (int32_t r = 0; r < nr; ++r) {
      uint8_t* p = frowAt[size_t(frows[j] + r)] + 3 * size_t(c0);
      const double* t = k.slopes.data() + size_t(r) * size_t(nc);
      const uint8_t* answered = k.ok.data() + size_t(r) * size_t(nc);
      for (int32_t c = 0; c < nc; ++c, p += 3) {
        if (!answered[c] || !(t[c] >= least)) continue;
        terShadePixel(p, terShadeRow(255 - flevels.level(t[c])));
      }
    }
    return true;
  }
  // The pixels of column run i and row run j, one cell's.
  void cell(TerDbBand& k, size_t i, size_t j) const {
    if (fchoice == ter_slope) {
      setXs(k, fcols[i], fcols[i + 1] - fcols[i]);
      if (slopesAt(k, fcols[i], fcols[i + 1] - fcols[i], j)) return;
    }
    for (int32_t r = frows[j]; r < frows[j + 1]; ++r)
      for (int32_t c = fcols[i]; c < fcols[i + 1]; ++c)
        darkenAt(c, r, valueAt(*k.lite, xAt(c), yAt(r)));
  }

  TerPixels fpx;
  double fmpp, flx, fty;
  TRect fbox;
  int32_t fchoice, finten;
  TerSlopeLevels flevels;
  std::vector<int32_t> fcols, frows; // the runs of columns and rows
  int32_t fpixelRows = 0;
  std::vector<uint8_t*> frowAt;
};

} // namespace

// generateShade over the terrain database: each pixel shaded by the value
// at its own place.
void TterSet::shadeDatabase(Tview& view, int32_t choice, int32_t inten, int32_t bands) {
  fterLite->StartView(view);
  TerDbShade shade(view, cellsize, choice, inten);
  if (shade.none()) return;
  std::vector<TerDbBand> work;
  databaseBands(shade.rowRuns(), shade.pixelRows(), bands, work);
  terRunBands(int32_t(work.size()),
              [&](int32_t b) { shade.run(work[size_t(b)], view, fterLite.get()); });
}

// Bands of runs of rows on the cores at once, each through a reader of its
// own: a pixel's value is its own, so the picture is the same on any number
// of them. rowRuns runs of rows hold `rows` rows of pixels.
void TterSet::databaseBands(int32_t rowRuns, int32_t rows, int32_t bands,
                            std::vector<TerDbBand>& work) {
  const int32_t count = std::clamp(bands > 0 ? bands : std::min(platform::usableCores(), rows / 32),
                                   1, std::min(rowRuns, 16));
  work.assign(static_cast<size_t>(count), TerDbBand{});
  for (int32_t b = 0; b < count; ++b) {
    TerDbBand& k = work[size_t(b)];
    k.j0 = size_t(int64_t(rowRuns) * b / count), k.j1 = size_t(int64_t(rowRuns) * (b + 1) / count);
    k.lite = fterLite.get();
    if (b == 0) continue;
    if (fbandSources != fterLite->sources()) fbandReaders.clear();
    if (fbandReaders.size() < size_t(b)) {
      std::unique_ptr<TterLite2> r = fterLite->reader();
      if (!r) {
        // the database is read through the caller's connection: one band
        work.resize(1);
        work[0].j1 = size_t(rowRuns);
        break;
      }
      fbandReaders.push_back(std::move(r));
      fbandSources = fterLite->sources();
    }
    k.lite = fbandReaders[size_t(b - 1)].get();
  }
}

// ---- hill shading over a folder of tiles or one terrain file ----

// generateShade's lattice: nodes from sx, sy at spacing d, nx by ny of them
// (xs their places across), and the pixels each lattice column covers.
struct TerShadeLattice {
  double sx = 0, ex = 0, sy = 0, ey = 0, d = 0;
  int32_t nx = 0, ny = 0;
  std::vector<double> xs;
  // The pixel columns of lattice column i, from colFrom[i] to colTo[i],
  // inside the view and the bitmap, and their places across it (the same
  // for every lattice row): from uxAt[i] on in uxs, each place's lattice
  // column and pixel column in uxSquare and uxColumn.
  std::vector<int32_t> colFrom, colTo, uxAt;
  std::vector<double> uxs;
  std::vector<int32_t> uxSquare, uxColumn;
};

// A band of the lattice's shading: lattice rows j0 .. j1 - 1, through a
// surface of its own (a terrain file's) or a copy of the set (a folder's),
// with its rows of values and factors.
struct TerLatticeBand {
  int32_t j0 = 0, j1 = 0;
  std::unique_ptr<TgridGeom2> surface; // none: the set's own runs
  TterSet* set = nullptr;              // a folder's copy; none: this set
  std::vector<double> ys, zs, slopes, bearings, lo, hi;
  std::vector<uint8_t> ok, nodeLo, nodeHi;
  std::vector<double> pixV;  // a row of pixels' values, in the order of uxs
  std::vector<uint8_t> pixF; // and their factors
};

namespace {

// The pixel columns of the lattice's columns (the view's left x lx, mpp
// metres a pixel, its box bw pixels wide from `left`, the bitmap w wide).
void terLatticeColumns(TerShadeLattice& L, double lx, double mpp, int32_t left, int32_t bw,
                       int32_t w) {
  const size_t across = size_t(L.nx);
  const int32_t cLo = std::max(0, -left), cHi = std::min(bw, w - left);
  L.colFrom.assign(across, 0), L.colTo.assign(across, 0), L.uxAt.assign(across, 0);
  for (int32_t i = 0; i + 1 < L.nx; ++i) {
    const double cx1 = L.sx + i * L.d, cx2 = cx1 + L.d;
    const int32_t c1 = int32_t(std::trunc((cx1 - lx) / mpp)),
                  c2 = int32_t(std::trunc((cx2 - lx) / mpp));
    const int32_t from = std::max(c1, cLo), to = std::max(from, std::min(c2, cHi));
    L.colFrom[size_t(i)] = from, L.colTo[size_t(i)] = to, L.uxAt[size_t(i)] = int32_t(L.uxs.size());
    for (int32_t c = from; c < to; ++c) {
      L.uxs.push_back((lx + c * mpp - cx1) / L.d);
      L.uxSquare.push_back(i), L.uxColumn.push_back(c);
    }
  }
}

// Whether every pixel lies on a lattice node (the lattice at the pixels'
// own spacing; ty the view's top y).
bool terLatticeOnNodes(const TerShadeLattice& L, double ty, double mpp) {
  if (!std::all_of(L.uxs.begin(), L.uxs.end(), [](double u) { return u == 0; })) return false;
  for (int32_t j = 0; j + 1 < L.ny; ++j) {
    const double cy1 = L.sy + j * L.d, cy2 = cy1 + L.d;
    const int32_t r1 = int32_t(std::trunc((ty - cy1) / mpp)),
                  r2 = int32_t(std::trunc((ty - cy2) / mpp));
    for (int32_t r = r1; r > r2; --r) {
      const double uy = (ty - r * mpp - cy1) / L.d;
      if (!(uy <= 0 || uy >= 1)) return false;
    }
  }
  return true;
}

// The lattice's shading of a view's pixels, a band's lattice rows at a
// time: each lattice row's values from one run of the set's heights (or of
// the band's surface), and the pixels between two rows from their values
// and their nodes' factors.
class TerLatticeShade {
public:
  TerLatticeShade(Tview& view, TterSet& set, const TerShadeLattice& L, int32_t choice,
                  int32_t inten)
      : fset(set), fL(L), fmpp(view.mp()), fty(view.topy()), fbox(view.box), fchoice(choice),
        finten(inten) {
    TerPixels px(view);
    // The picture's rows, found before any band starts.
    frowAt.resize(size_t(px.h));
    for (int32_t r = 0; r < px.h; ++r) frowAt[size_t(r)] = px.row(r);
  }
  // The band's rows of values and factors, sized.
  void ready(TerLatticeBand& k) const {
    const size_t across = size_t(fL.nx);
    for (std::vector<double>* v : {&k.ys, &k.zs, &k.slopes, &k.bearings, &k.lo, &k.hi})
      v->assign(across, 0);
    for (std::vector<uint8_t>* v : {&k.ok, &k.nodeLo, &k.nodeHi}) v->assign(across, 0);
    k.pixV.assign(fL.uxs.size(), 0);
    k.pixF.assign(fL.uxs.size(), 0);
  }
  void run(TerLatticeBand& k) const {
    rowValues(k, k.j0, k.hi.data());
    terShadeFactors(k.hi.data(), fL.nx, fchoice, finten, k.nodeHi.data());
    for (int32_t j = k.j0; j < k.j1; ++j) {
      std::swap(k.lo, k.hi);
      std::swap(k.nodeLo, k.nodeHi);
      rowValues(k, j + 1, k.hi.data());
      // Each lattice row's factors at its nodes, for the pixels that fall
      // on them: the same factor as the pixel's own sum, which adds nothing
      // there.
      terShadeFactors(k.hi.data(), fL.nx, fchoice, finten, k.nodeHi.data());
      shadeRow(k, j);
    }
  }

private:
  // Lattice row j's values: shadeValue of each node; the slope shading
  // reads no bearings.
  void rowValues(TerLatticeBand& k, int32_t j, double* out) const {
    std::fill(k.ys.begin(), k.ys.end(), fL.sy + j * fL.d);
    double* bearing = fchoice == ter_slope ? nullptr : k.bearings.data();
    if (k.surface)
      fset.imposedTer->getRun(fL.nx, fL.xs.data(), k.ys.data(), k.zs.data(), k.slopes.data(),
                              bearing, k.ok.data(), true, k.surface.get());
    else
      (k.set ? k.set : &fset)
          ->getRun(fL.nx, fL.xs.data(), k.ys.data(), k.zs.data(), k.slopes.data(), bearing,
                   k.ok.data());
    for (size_t i = 0; i < size_t(fL.nx); ++i) {
      if (!k.ok[i]) {
        out[i] = 0;
        continue;
      }
      const double s = std::min(std::fabs(k.slopes[i]) * kTerDrawDeg, 30.0);
      out[i] = fchoice == ter_slope ? s : TterLite2::SlopeShade(30, k.slopes[i], k.bearings[i]);
    }
  }
  // The pixels between lattice rows j and j + 1, from the band's two rows
  // of values (lo, hi) and their nodes' factors.
  void shadeRow(TerLatticeBand& k, int32_t j) const {
    const double cy1 = fL.sy + j * fL.d;
    const int32_t bh = fbox.bottom - fbox.top;
    terStripRows(cy1, fL.d, fty, fmpp, bh, fbox.top, fbox.left, frowAt,
                 [&](int32_t r, uint8_t* row) {
                   const double uy = (fty - r * fmpp - cy1) / fL.d;
                   if (uy <= 0 || uy >= 1)
                     alongRow(row, uy <= 0 ? k.lo.data() : k.hi.data(),
                              uy <= 0 ? k.nodeLo.data() : k.nodeHi.data());
                   else
                     insideRow(k, row, uy);
                 });
  }
  // A row of pixels along a lattice row (values v, nodes' factors nf):
  // between its nodes, and on them their own factors (where the next
  // node's value is finite, as the sum then gives the node's value to the
  // bit).
  void alongRow(uint8_t* row, const double* v, const uint8_t* nf) const {
    // (the lattice's columns held here: the pixels' stores could be taken
    // to change them)
    const int32_t nx = fL.nx, choice = fchoice, inten = finten;
    const int32_t *from = fL.colFrom.data(), *to = fL.colTo.data(), *at = fL.uxAt.data();
    const double* uxs = fL.uxs.data();
    for (int32_t i = 0; i + 1 < nx; ++i) {
      const double v0 = v[i], v1 = v[i + 1];
      if (v0 == 0 && v1 == 0) continue; // no slope darkens nothing
      const double* ux = uxs + at[i];
      const bool exact = std::isfinite(v1);
      const uint8_t node = nf[i];
      for (int32_t c = from[i], end = to[i]; c < end; ++c, ++ux) {
        const int32_t f =
            *ux == 0 && exact ? node : terShadeFactor(v0 + *ux * (v1 - v0), choice, inten);
        if (f == 255) continue;
        terShadePixel(row + 3 * size_t(c), terShadeRow(f));
      }
    }
  }

  // A row of pixels inside a lattice row, uy up it: each pixel's value
  // from its square's triangle, then the factors of the whole row at once.
  void insideRow(TerLatticeBand& k, uint8_t* row, double uy) const {
    const int32_t n = int32_t(fL.uxs.size());
    terShadeInside(n, fL.uxSquare.data(), fL.uxs.data(), k.lo.data(), k.hi.data(), uy,
                   k.pixV.data());
    terShadeFactors(k.pixV.data(), n, fchoice, finten, k.pixF.data());
    const uint8_t* table = terShadeTable();
    const uint8_t* f = k.pixF.data();
    const int32_t* column = fL.uxColumn.data();
    for (int32_t q = 0; q < n; ++q)
      if (f[q] != 255) terShadePixel(row + 3 * size_t(column[q]), table + size_t(f[q]) * 256);
  }

  TterSet& fset;
  const TerShadeLattice& fL;
  double fmpp, fty;
  TRect fbox;
  int32_t fchoice, finten;
  std::vector<uint8_t*> frowAt;
};

} // namespace

// generateShade over a folder of tiles or one terrain file: the pixels
// shaded from the values at the nodes of a lattice of `resolution` nodes a
// cell.
void TterSet::shadeLattice(Tview& view, int32_t resolution, int32_t choice, int32_t inten,
                           int32_t bands) {
  TerShadeLattice L;
  if (!shadeLatticeOf(view, resolution, L)) return;
  if (choice != ter_slope && choice != ter_hybrid) return; // shadeValue: nothing darkens
  TerPixels px(view);
  const TRect& box = view.box;
  terLatticeColumns(L, view.leftx(), view.mp(), box.left, box.right - box.left, px.w);
  // Where every pixel lies on a node, the slope shading of a terrain file
  // takes each node's factor from its slope plane alone, without its angle.
  if (choice == ter_slope && imposedTer && !fIsSingle && !imposedTer->smoothen &&
      terLatticeOnNodes(L, view.topy(), view.mp())) {
    shadeOnNodes(view, L, inten, bands);
    return;
  }
  if (L.ny < 2) return;
  std::vector<TerLatticeBand> lattice;
  latticeBands(view, L, bands, lattice);
  TerLatticeShade shade(view, *this, L, choice, inten);
  for (TerLatticeBand& k : lattice) shade.ready(k);
  terRunBands(int32_t(lattice.size()), [&](int32_t b) { shade.run(lattice[size_t(b)]); });
}

// The lattice of a view at `resolution` nodes a cell, the set readied for
// the view widened by a cell; false where the view holds too many cells.
bool TterSet::shadeLatticeOf(Tview& view, int32_t resolution, TerShadeLattice& L) {
  const double lx = view.leftx(), ty = view.topy(), rx = view.rightx(), by = view.bottomy();
  initView(lx - cellsize, by - cellsize, rx + cellsize, ty + cellsize);
  L.d = cellsize / resolution;
  terDrawAlign(lx, rx, L.d, L.sx, L.ex);
  terDrawAlign(by, ty, L.d, L.sy, L.ey);
  // A view edge on the lattice still gets its last row and column of pixels.
  if (L.ex <= rx) L.ex += L.d;
  if (L.ey <= ty) L.ey += L.d;
  const double nxd = std::nearbyint((L.ex - L.sx) / L.d) + 1,
               nyd = std::nearbyint((L.ey - L.sy) / L.d) + 1;
  if (!(nxd * nyd <= kTerDrawMaxSquares)) {
    log("shading: the view holds too many cells");
    return false;
  }
  L.nx = int32_t(nxd), L.ny = int32_t(nyd);
  L.xs.resize(size_t(L.nx));
  for (int32_t i = 0; i < L.nx; ++i) L.xs[size_t(i)] = L.sx + i * L.d;
  return true;
}

// Bands of lattice rows on the cores at once where the set is a terrain
// file's samples in place, each band through a surface of its own, or a
// folder, each band through a copy of the set: a pixel's value is that of
// the nodes around it alone, so the picture is the same on any number of
// them.
void TterSet::latticeBands(Tview& view, const TerShadeLattice& L, int32_t bands,
                           std::vector<TerLatticeBand>& lattice) {
  const int32_t rowsOf = L.ny - 1;
  // (at least 32 rows a band, 8 of a folder's, whose heights cost more)
  const int32_t perBand = !fIsSingle && !imposedTer ? 8 : 32;
  const int32_t wanted =
      std::clamp(bands > 0 ? bands : std::min(platform::usableCores(), rowsOf / perBand), 1, 16);
  const bool apart = imposedTer && !fIsSingle && imposedTer->samples();
  // A folder's bands each go through a copy of the set, whose tiles the
  // lattice reaches are loaded here (as are the set's own), the copies
  // holding at most 2^25 nodes between them.
  const bool folder = !fIsSingle && !imposedTer && wanted > 1;
  int32_t count = apart ? wanted : 1;
  const double reach = 4 * cellsize;
  if (folder) {
    const int64_t nodes = loadBox(L.sx - reach, L.sy - reach, L.ex + reach, L.ey + reach);
    const int64_t copies = nodes > 0 ? (int64_t(1) << 25) / nodes : wanted;
    count = int32_t(std::min<int64_t>(wanted, 1 + copies));
  }
  const double lx = view.leftx(), ty = view.topy(), rx = view.rightx(), by = view.bottomy();
  lattice.clear();
  lattice.resize(static_cast<size_t>(count));
  for (int32_t b = 0; b < count; ++b) {
    TerLatticeBand& k = lattice[size_t(b)];
    k.j0 = int32_t(int64_t(rowsOf) * b / count), k.j1 = int32_t(int64_t(rowsOf) * (b + 1) / count);
    if (b > 0 && folder) {
      if (fbandSets.size() < size_t(b)) fbandSets.push_back(bandCopy());
      TterSet& c = *fbandSets[size_t(b - 1)];
      c.smoothen = smoothen;
      c.initView(lx - cellsize, by - cellsize, rx + cellsize, ty + cellsize);
      c.loadBox(L.sx - reach, L.sy - reach, L.ex + reach, L.ey + reach);
      k.set = &c;
    } else if (b > 0 && !(k.surface = imposedTer->ownSurface())) {
      lattice.resize(1);
      lattice[0].j1 = rowsOf;
      break;
    }
  }
}

// The slope shading of a terrain file whose every pixel lies on a node of
// generateShade's lattice L. Bands of lattice rows go to the processor's
// cores, each band through a surface of its own: each pixel's value is its
// node's alone, so the picture is the same on any number of them.
void TterSet::shadeOnNodes(Tview& view, const TerShadeLattice& L, int32_t inten, int32_t bands) {
  const double sx = L.sx, sy = L.sy, d = L.d;
  const int32_t nx = L.nx, ny = L.ny;
  const std::vector<int32_t>&colFrom = L.colFrom, &colTo = L.colTo;
  TerPixels px(view);
  const double mpp = view.mp(), ty = view.topy();
  const TRect& box = view.box;
  const int32_t bh = box.bottom - box.top;
  if (ny < 2 || nx < 2) return;
  const TerSlopeFactors& table = terSlopeFactors(inten);
  // The picture's rows, found before any band starts.
  std::vector<uint8_t*> rowAt(size_t(px.h));
  for (int32_t r = 0; r < px.h; ++r) rowAt[size_t(r)] = px.row(r);
  const size_t across = size_t(nx);
  struct Band {
    int32_t j0 = 0, j1 = 0;
    std::unique_ptr<TgridGeom2> surface; // none: the file's own
    std::vector<double> xs, ys, zs, rise, up;
    std::vector<uint8_t> ok, nodeLo, nodeHi, finLo, finHi;
    std::vector<uint8_t> factors; // of the pixel columns cFirst..cEnd - 1 of a row
  };
  // The pixel columns the lattice covers.
  int32_t cFirst = INT32_MAX, cEnd = INT32_MIN;
  for (int32_t i = 0; i + 1 < nx; ++i)
    if (colFrom[size_t(i)] < colTo[size_t(i)])
      cFirst = std::min(cFirst, colFrom[size_t(i)]), cEnd = std::max(cEnd, colTo[size_t(i)]);
  if (cFirst >= cEnd) return;
  // A band of at least 32 lattice rows a core.
  const int32_t rowsOf = ny - 1;
  const int32_t count =
      std::clamp(bands > 0 ? bands : std::min(platform::usableCores(), rowsOf / 32), 1, 16);
  std::vector<Band> work(static_cast<size_t>(count));
  for (int32_t b = 0; b < count; ++b) {
    Band& k = work[size_t(b)];
    k.j0 = int32_t(int64_t(rowsOf) * b / count), k.j1 = int32_t(int64_t(rowsOf) * (b + 1) / count);
    if (b > 0) {
      k.surface = imposedTer->ownSurface();
      if (!k.surface) {
        // the file is read through its stream: one band
        work.resize(1);
        work[0].j1 = rowsOf;
        break;
      }
    }
  }
  for (Band& k : work) {
    k.xs.resize(across), k.ys.resize(across), k.zs.resize(across), k.rise.resize(across),
        k.up.resize(across);
    k.factors.assign(size_t(cEnd - cFirst), 255);
    k.ok.resize(across), k.nodeLo.resize(across), k.nodeHi.resize(across), k.finLo.resize(across),
        k.finHi.resize(across);
    for (size_t i = 0; i < across; ++i) k.xs[i] = sx + int32_t(i) * d;
  }
  // (finite: whether the node's value is, as the sum between it and the
  // node west of it takes it)
  auto planeRow = [&](Band& k, int32_t j, std::vector<uint8_t>& f, std::vector<uint8_t>& finite) {
    std::fill(k.ys.begin(), k.ys.end(), sy + j * d);
    if (!imposedTer->planeRun(nx, k.xs.data(), k.ys.data(), k.zs.data(), k.rise.data(), k.up.data(),
                              k.ok.data(), k.surface.get()))
      std::fill(k.ok.begin(), k.ok.end(), uint8_t(0));
    table.many(nx, k.rise.data(), k.up.data(), k.ok.data(), f.data(), finite.data());
  };
  auto run = [&](Band& k) {
    planeRow(k, k.j0, k.nodeHi, k.finHi);
    for (int32_t j = k.j0; j < k.j1; ++j) {
      std::swap(k.nodeLo, k.nodeHi);
      std::swap(k.finLo, k.finHi);
      planeRow(k, j + 1, k.nodeHi, k.finHi);
      const double cy1 = sy + j * d;
      terStripRows(cy1, d, ty, mpp, bh, box.top, box.left, rowAt, [&](int32_t r, uint8_t* row) {
        const bool low = (ty - r * mpp - cy1) / d <= 0;
        const uint8_t* nf = low ? k.nodeLo.data() : k.nodeHi.data();
        const uint8_t* fin = low ? k.finLo.data() : k.finHi.data();
        uint8_t* f = k.factors.data();
        for (int32_t i = 0; i + 1 < nx; ++i) {
          // a value beside that is not finite makes the pixel's sum none
          const uint8_t v = fin[i + 1] ? nf[i] : 255;
          for (int32_t c = colFrom[size_t(i)]; c < colTo[size_t(i)]; ++c) f[c - cFirst] = v;
        }
        terShadeRun(row + 3 * size_t(cFirst), k.factors.data(), cEnd - cFirst);
      });
    }
  };

  terRunBands(int32_t(work.size()), [&](int32_t b) { run(work[size_t(b)]); });
}

} // namespace korvane
