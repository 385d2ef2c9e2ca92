// TgridGeom2 (Catmull-Rom heights, diagonal smoothing, facets), TgridEdge
// (Bezier edge curves) and TgridGeom3 (Coons patches of four edges).
#include "terrain/r_Geom3D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/r_Geom.h"
#include "geometry/r_arcTan.h"
#include "geometry/r_trig.h"
#include "raster/r_planeMin.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#endif

namespace korvane {

namespace {

// The Catmull-Rom segment as a cubic Bezier: controls z1, z1 + (z2 - z0)/6,
// z2 + (z1 - z3)/6, z2, in power form ((c u + b) u + a) u + z1. A sixth is
// taken by multiplying: the surface reads millions of these a view.
inline void catmullRomTerms(double z0, double z1, double z2, double z3, double& a, double& b,
                            double& c) {
  constexpr double sixth = 1.0 / 6;
  const double c1 = z1 + (z2 - z0) * sixth, c2 = z2 + (z1 - z3) * sixth;
  a = 3 * (c1 - z1);
  b = 3 * (c2 - c1) - a;
  c = z2 - z1 - a - b;
}

// The segment at u from its terms.
inline double catmullRomPower(double a, double b, double c, double z1, double u) {
  return ((c * u + b) * u + a) * u + z1;
}

inline double catmullRomAt(double z0, double z1, double z2, double z3, double u) {
  double a = 0, b = 0, c = 0;
  catmullRomTerms(z0, z1, z2, z3, a, b, c);
  return catmullRomPower(a, b, c, z1, u);
}

#if defined(__x86_64__)
// The curve terms and heights four at a time, operation for operation as
// catmullRomTerms, catmullRomPower and catmullRomAt (no fused multiply-add):
// each lane's answer is the plain form's to the bit.
__attribute__((target("avx2"))) inline void catmullRomTerms4(__m256d z0, __m256d z1, __m256d z2,
                                                             __m256d z3, __m256d& a, __m256d& b,
                                                             __m256d& c) {
  const __m256d sixth = _mm256_set1_pd(1.0 / 6), three = _mm256_set1_pd(3);
  const __m256d c1 = _mm256_add_pd(z1, _mm256_mul_pd(_mm256_sub_pd(z2, z0), sixth));
  const __m256d c2 = _mm256_add_pd(z2, _mm256_mul_pd(_mm256_sub_pd(z1, z3), sixth));
  a = _mm256_mul_pd(three, _mm256_sub_pd(c1, z1));
  b = _mm256_sub_pd(_mm256_mul_pd(three, _mm256_sub_pd(c2, c1)), a);
  c = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(z2, z1), a), b);
}

__attribute__((target("avx2"))) inline __m256d catmullRomPower4(__m256d a, __m256d b, __m256d c,
                                                                __m256d z1, __m256d u) {
  return _mm256_add_pd(
      _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(c, u), b), u), a), u),
      z1);
}

__attribute__((target("avx2"))) inline __m256d catmullRomAt4(__m256d z0, __m256d z1, __m256d z2,
                                                             __m256d z3, __m256d u) {
  __m256d a, b, c;
  catmullRomTerms4(z0, z1, z2, z3, a, b, c);
  return catmullRomPower4(a, b, c, z1, u);
}

// The lengths of n vectors (a, b), four at a time (the square root rounds
// as std::sqrt does); the number done (n rounded down to four).
__attribute__((target("avx2"))) inline int32_t geom3dLengthsAvx2(const double* a, const double* b,
                                                                 double* h, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d va = _mm256_loadu_pd(a + i), vb = _mm256_loadu_pd(b + i);
    _mm256_storeu_pd(h + i,
                     _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(va, va), _mm256_mul_pd(vb, vb))));
  }
  return i;
}

// geom3dSlopesAndBearings' slopes and bearings four at a time, while every
// bearing of the four lies in -pi..pi; the number finished (a multiple of
// four), the rest left to the plain form.
__attribute__((target("avx2"))) inline int32_t geom3dFinishAvx2(double* slope, double* bearing,
                                                                int32_t n) {
  const __m256d halfPi = _mm256_set1_pd(1.5707963267948966), pi = _mm256_set1_pd(3.141592653589793),
                zero = _mm256_setzero_pd(), tiny = _mm256_set1_pd(1e-6);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d bv = _mm256_loadu_pd(bearing + i);
    if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(bv, absMask), pi, _CMP_LE_OQ)) != 0xF) break;
    const __m256d t = _mm256_loadu_pd(slope + i);
    const __m256d s = _mm256_blendv_pd(_mm256_sub_pd(halfPi, t), _mm256_add_pd(halfPi, t),
                                       _mm256_cmp_pd(t, zero, _CMP_LT_OQ));
    _mm256_storeu_pd(
        slope + i, _mm256_andnot_pd(_mm256_cmp_pd(_mm256_and_pd(s, absMask), tiny, _CMP_LT_OQ), s));
  }
  return i;
}

// curvedRun's normals of the planes through each place's three heights
// (za west, zb at, zc above), four places at a time, operation for
// operation as its plain form, and each place's height zb into z; the
// number done (m rounded down to four).
__attribute__((target("avx2"))) inline int32_t
geom3dNormalsAvx2(int32_t m, const double* cfs, const double* rfs, double xcell, double ycell,
                  const double* za, const double* zb, const double* zc, double* pa, double* pb,
                  double* pc, double* z) {
  const __m256d step = _mm256_set1_pd(0.001), xc = _mm256_set1_pd(xcell),
                yc = _mm256_set1_pd(ycell);
  int32_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const __m256d cf = _mm256_loadu_pd(cfs + k), rf = _mm256_loadu_pd(rfs + k);
    const __m256d x1 = _mm256_mul_pd(_mm256_sub_pd(cf, step), xc), y1 = _mm256_mul_pd(rf, yc);
    const __m256d x2 = _mm256_mul_pd(cf, xc), y2 = y1, x3 = x2;
    const __m256d y3 = _mm256_mul_pd(_mm256_add_pd(rf, step), yc);
    const __m256d a = _mm256_loadu_pd(za + k), b = _mm256_loadu_pd(zb + k),
                  c = _mm256_loadu_pd(zc + k);
    _mm256_storeu_pd(pa + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(y1, _mm256_sub_pd(b, c)),
                                                         _mm256_mul_pd(y2, _mm256_sub_pd(c, a))),
                                           _mm256_mul_pd(y3, _mm256_sub_pd(a, b))));
    _mm256_storeu_pd(pb + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(x2, x3)),
                                                         _mm256_mul_pd(b, _mm256_sub_pd(x3, x1))),
                                           _mm256_mul_pd(c, _mm256_sub_pd(x1, x2))));
    _mm256_storeu_pd(pc + k, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x1, _mm256_sub_pd(y2, y3)),
                                                         _mm256_mul_pd(x2, _mm256_sub_pd(y3, y1))),
                                           _mm256_mul_pd(x3, _mm256_sub_pd(y1, y2))));
    _mm256_storeu_pd(z + k, b);
  }
  return k;
}

#endif
} // namespace

double catmullRom(double z0, double z1, double z2, double z3, double u) {
  return catmullRomAt(z0, z1, z2, z3, u);
}

namespace {

// The bicubic patch of sixteen nodes p[along s][along t]: the curve down
// each column of nodes at t, then the curve across their four heights at s.
// A row of places shares t, so its places share the columns' heights.
double geom3dPatch(const double (&p)[4][4], double s, double t) {
  double v[4];
  for (int i = 0; i < 4; i++) v[i] = catmullRomAt(p[i][0], p[i][1], p[i][2], p[i][3], t);
  return catmullRomAt(v[0], v[1], v[2], v[3], s);
}

int32_t geom3dTrunc(double v) {
  if (!(v > -2e9 && v < 2e9)) return v > 0 ? 2000000000 : -2000000000;
  return static_cast<int32_t>(v); // the conversion truncates toward zero
}

// std::trunc for the values geom3dTrunc takes whole; a signed zero where
// std::trunc gives -0 is the same in every sum below.
double geom3dWhole(double v) {
  return v > -2e9 && v < 2e9 ? double(static_cast<int32_t>(v)) : std::trunc(v);
}

// TplaneMin::slopesAndBearings of n planes (at most 64), to the bit: the
// slope from the arc tangent of c over the length of (a, b), below 1e-6
// given as 0, and the bearing the arc tangent of (a, b) taken into -pi..pi,
// which leaves one already there as it is; the two finished four at a time
// where the processor allows.
void geom3dSlopesAndBearings(const double* a, const double* b, const double* c, double* slope,
                             double* bearing, int32_t n) {
  constexpr double halfPi = 1.5707963267948966, pi = 3.141592653589793;
  double h[64];
  int32_t from = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) from = geom3dLengthsAvx2(a, b, h, n);
#endif
  for (int32_t i = from; i < n; ++i) h[i] = std::sqrt(a[i] * a[i] + b[i] * b[i]);
  arcTanClassicMany(c, h, slope, n);
  if (!bearing) {
    // The slopes alone.
    for (int32_t i = 0; i < n; ++i) {
      const double s = slope[i] < 0 ? halfPi + slope[i] : halfPi - slope[i];
      slope[i] = std::fabs(s) < 1e-6 ? 0 : s;
    }
    return;
  }
  arcTanClassicMany(a, b, bearing, n);
  int32_t i = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) i = geom3dFinishAvx2(slope, bearing, n);
#endif
  const Ttrig& t = getTrig();
  for (; i < n; ++i) {
    const double s = slope[i] < 0 ? halfPi + slope[i] : halfPi - slope[i];
    slope[i] = std::fabs(s) < 1e-6 ? 0 : s;
    if (!(std::fabs(bearing[i]) <= pi)) bearing[i] = t.inPi(bearing[i]);
  }
}

} // namespace

// ---- TgridGeom2 ----

TgridGeom2::TgridGeom2(double cell, TwantZ onWantZ) : TgridGeom2(cell, cell, std::move(onWantZ)) {}

TgridGeom2::TgridGeom2(double xc, double yc, TwantZ onWantZ)
    : pl(std::make_unique<TplaneMin>()), xcell(xc), ycell(yc) {
  fonWantZ = std::move(onWantZ);
}

// A kept cell: its nodes, whether its four corners are 0, and the terms of
// the Catmull-Rom curve down each column of its nodes, so that a point only
// evaluates them.
struct TgridGeom2::Tkept {
  int32_t col = INT32_MIN, row = INT32_MIN;
  bool isZero = false;
  double z[4][4] = {};
  double a[4] = {}, b[4] = {}, c[4] = {};
  // The four curves down the cell's columns of nodes at fy.
  void down(double fy, double (&v)[4]) const {
    for (int i = 0; i < 4; i++) v[i] = catmullRomPower(a[i], b[i], c[i], z[i][1], fy);
  }
  void makeTerms(int from) {
    for (int i = from; i < 4; i++)
      catmullRomTerms(z[i][0], z[i][1], z[i][2], z[i][3], a[i], b[i], c[i]);
  }
};

TgridGeom2::~TgridGeom2() = default;

void TgridGeom2::keepColumns(int32_t n) {
  uint32_t w = 8;
  while (w < 4096 && int64_t(w) < int64_t(n)) w *= 2;
  if (w == fkeptColumns) return;
  fkeptColumns = w;
  fkept.reset();
  fcurKept = nullptr;
}

// Four rows of slots, each as many cells wide as keepColumns asked; made by
// getCurvedZ before the first cell is kept.
inline TgridGeom2::Tkept* TgridGeom2::keptCell(int32_t c, int32_t r) {
  return &fkept[(uint32_t(c) & (fkeptColumns - 1)) + (uint32_t(r) & 3u) * fkeptColumns];
}

const TgridGeom2::Tkept* TgridGeom2::enterKept(int32_t c, int32_t r) {
  Tkept& k = *keptCell(c, r);
  if (k.col == c && k.row == r) return &k;
  const Tkept& west = *keptCell(c - 1, r);  // never k's own slot
  const Tkept& south = *keptCell(c, r - 1); // nor this
  int fresh = 0;                            // the first column whose terms are made here
  if (west.col == c - 1 && west.row == r) {
    // Three columns of nodes and their terms are the western cell's.
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 4; j++) k.z[i][j] = west.z[i + 1][j];
      k.a[i] = west.a[i + 1], k.b[i] = west.b[i + 1], k.c[i] = west.c[i + 1];
    }
    if (fonWantWindow) {
      double w[4][4];
      fonWantWindow(c + 2, r - 1, 4, w);
      for (int j = 0; j < 4; j++) k.z[3][j] = w[0][j];
    } else {
      for (int j = 0; j < 4; j++) k.z[3][j] = want(c + 2, r - 1 + j);
    }
    fresh = 3;
  } else if (south.col == c && south.row == r - 1) {
    // Three rows of nodes are the southern cell's.
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 3; j++) k.z[i][j] = south.z[i][j + 1];
    if (fonWantWindow) {
      double w[4][4];
      fonWantWindow(c - 1, r + 2, 1, w);
      for (int i = 0; i < 4; i++) k.z[i][3] = w[i][0];
    } else {
      for (int i = 0; i < 4; i++) k.z[i][3] = want(c - 1 + i, r + 2);
    }
  } else if (fonWantWindow) {
    fonWantWindow(c - 1, r - 1, 4, k.z);
  } else {
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 4; i++) k.z[i][j] = want(c - 1 + i, r - 1 + j);
  }
  k.isZero = k.z[1][1] == 0 && k.z[2][1] == 0 && k.z[1][2] == 0 && k.z[2][2] == 0;
  k.makeTerms(fresh);
  k.col = c;
  k.row = r;
  return &k;
}

double TgridGeom2::want(int32_t c, int32_t r) {
  if (held.nodes && uint32_t(c) < uint32_t(held.cols) && uint32_t(r) < uint32_t(held.rows)) {
    const double v = held.nodes[size_t(r) * held.stride + size_t(uint32_t(c))];
    if (!(v == held.askFor)) return v;
  }
  col = c;
  row = r;
  requestedZ = 0;
  if (fonWantZ) fonWantZ(this);
  return requestedZ;
}

double TgridGeom2::lattice(double (&p)[4][4], int32_t& pc, int32_t& pr, int32_t ac, int32_t ar,
                           double s, double t) {
  if (ac != pc || ar != pr) {
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) p[i][j] = want(ac + i - j, ar - 2 + i + j);
    pc = ac;
    pr = ar;
  }
  return geom3dPatch(p, s, t);
}

namespace {

// The diamond of a diagonal lattice that holds the place (fx, fy) of cell
// (c, r): its node (ac, ar) and the place's position (s, t) in it; the
// first form's diamonds or the second's.
inline void geom3dDiamond(bool firstForm, int32_t c, int32_t r, double fx, double fy, int32_t& ac,
                          int32_t& ar, double& s, double& t) {
  if (firstForm) {
    if (fy > fx) {
      ac = c, ar = r, s = (fx + fy) / 2, t = (fy - fx) / 2;
    } else {
      ac = c + 1, ar = r - 1, s = (fx + fy) / 2, t = 1 - (fx - fy) / 2;
    }
  } else if (fx + fy > 1) {
    ac = c + 1, ar = r, s = (fx + fy - 1) / 2, t = (fy + 1 - fx) / 2;
  } else {
    ac = c, ar = r - 1, s = (fx + fy) / 2 + 0.5, t = (fy - fx) / 2 + 0.5;
  }
}

} // namespace

double TgridGeom2::getCurvedZ(double colf, double rowf) {
  int32_t c = geom3dTrunc(colf), r = geom3dTrunc(rowf);
  if (floorCells) {
    c -= double(c) > colf;
    r -= double(r) > rowf;
  }
  const double fx = colf - c, fy = rowf - r;
  if (double h = 0; smoothen && smoothedByWeights(c, r, fx, fy, h)) return h;
  double axis = 0;
  if (fixedNodes) {
    // (the current cell's slot may since hold another cell a run entered)
    if (!fcurKept || fcurKept->col != c || fcurKept->row != r) {
      if (!fkept) fkept = std::make_unique<Tkept[]>(size_t(fkeptColumns) * 4);
      const Tkept* k = keptCell(c, r);
      fcurKept = k->col == c && k->row == r ? k : enterKept(c, r);
      isZero = fcurKept->isZero;
      fcol = c;
      frow = r;
    }
    if (isZero) return 0;
    // The same terms geom3dPatch works out, kept with the cell.
    double v[4];
    fcurKept->down(fy, v);
    axis = catmullRomAt(v[0], v[1], v[2], v[3], fx);
  } else {
    if (c != fcol || r != frow || fcurKept) {
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) z[i][j] = want(c - 1 + i, r - 1 + j);
      isZero = z[1][1] == 0 && z[2][1] == 0 && z[1][2] == 0 && z[2][2] == 0;
      fcurKept = nullptr;
      fcol = c;
      frow = r;
    }
    if (isZero) return 0;
    axis = geom3dPatch(z, fx, fy);
  }
  if (!smoothen) return axis;

  // The diamonds of the two diagonal lattices holding the position.
  const bool odd = ((c + r) % 2) != 0;
  auto diamond = [&](bool firstForm, int32_t& ac, int32_t& ar, double& s, double& t) {
    geom3dDiamond(firstForm, c, r, fx, fy, ac, ar, s, t);
  };
  int32_t a2c = 0, a2r = 0, a3c = 0, a3r = 0;
  diamond(odd, a2c, a2r, angleX, angleY);
  diamond(!odd, a3c, a3r, angleX3, angleY3);
  const double d2 = lattice(z2, fcol2, frow2, a2c, a2r, angleX, angleY);
  const double d3 = lattice(z3, fcol3, frow3, a3c, a3r, angleX3, angleY3);
  return (axis + d2 + d3) / 3;
}

// A kept cell; entering one may reuse the slot of another of the same column
// and row slots, never that of a cell beside it.
inline const TgridGeom2::Tkept& TgridGeom2::keptOrEntered(int32_t c, int32_t r) {
  const Tkept* k = keptCell(c, r);
  return k->col == c && k->row == r ? *k : *enterKept(c, r);
}

// The curved surface's height at (cf, rf) from its kept cell.
inline double TgridGeom2::keptHeight(double cf, double rf) {
  const int32_t c = geom3dTrunc(cf), r = geom3dTrunc(rf);
  const Tkept& k = keptOrEntered(c, r);
  if (k.isZero) return 0.0;
  double v[4];
  k.down(rf - r, v);
  return catmullRomAt(v[0], v[1], v[2], v[3], cf - c);
}

double TgridGeom2::getCurvedZ(double colf, double rowf, double& slope, double& bearing) {
  const double za = getCurvedZ(colf - 0.001, rowf);
  const double zc = getCurvedZ(colf, rowf + 0.001);
  const double zb = getCurvedZ(colf, rowf);
  pl->init((colf - 0.001) * xcell, rowf * ycell, za, colf * xcell, rowf * ycell, zb, colf * xcell,
           (rowf + 0.001) * ycell, zc);
  pl->slopeBearing(slope, bearing);
  return zb;
}

namespace {

// The Catmull-Rom curve's weights of its four nodes at u: the curve at u is
// w[0] z0 + w[1] z1 + w[2] z2 + w[3] z3.
inline void catmullRomWeights(double u, double (&w)[4]) {
  w[0] = ((-0.5 * u + 1) * u - 0.5) * u;
  w[1] = (1.5 * u - 2.5) * u * u + 1;
  w[2] = ((-1.5 * u + 2) * u + 0.5) * u;
  w[3] = (0.5 * u - 0.5) * u * u;
}

} // namespace

inline const TgridGeom2::Tstencil& TgridGeom2::stencil(double fx, double fy) {
  if (!fstencils) fstencils = std::make_unique<Tstencil[]>(kStencils);
  const uint64_t bx = std::bit_cast<uint64_t>(fx), by = std::bit_cast<uint64_t>(fy);
  Tstencil& k = fstencils[((bx * 0x9E3779B97F4A7C15ull) ^ (by * 0xC2B2AE3D27D4EB4Full)) >> 60 &
                          (kStencils - 1)];
  if (k.fx != bx || k.fy != by) makeStencil(k, fx, fy);
  return k;
}

void TgridGeom2::makeStencil(Tstencil& k, double fx, double fy) {
  for (auto& row : k.w)
    for (double& v : row) v = 0;
  // The cell's own patch: nodes (c - 1 + i, r - 1 + j); each of the three
  // patches counts a third.
  double wx[4], wy[4];
  catmullRomWeights(fx, wx);
  catmullRomWeights(fy, wy);
  for (double& v : wx) v /= 3;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) k.w[2 + j][2 + i] += wx[i] * wy[j];
  // Each diagonal lattice's diamond: node (ac + i - j, ar - 2 + i + j) of
  // the patch at s along i and t along j, as lattice reads them.
  for (const bool firstForm : {true, false}) {
    int32_t ac = 0, ar = 0;
    double s = 0, t = 0;
    geom3dDiamond(firstForm, 0, 0, fx, fy, ac, ar, s, t);
    double ws[4], wt[4];
    catmullRomWeights(s, ws);
    catmullRomWeights(t, wt);
    for (double& v : ws) v /= 3;
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) k.w[ar + 1 + i + j][ac + 3 + i - j] += ws[i] * wt[j];
  }
  k.fx = std::bit_cast<uint64_t>(fx);
  k.fy = std::bit_cast<uint64_t>(fy);
}

namespace {

// The sum of the weights times the eight by eight nodes (rows `stride`
// apart), column by column down the even rows and the odd rows, then the
// columns' sums; and in `asked` whether a node is `askFor`.
#if defined(__x86_64__)
// stencilSum four columns at a time, each lane's sums those of the two
// columns' pairs in the plain form.
__attribute__((target("avx2"))) double stencilSumAvx2(const double (&w)[8][8], const double* nodes,
                                                      size_t stride, double askFor, bool& asked) {
  __m256d e0 = _mm256_setzero_pd(), e1 = e0, o0 = e0, o1 = e0, hit = e0;
  const __m256d ask = _mm256_set1_pd(askFor);
  auto add = [&](__m256d & a, const double* wr, const double* row) __attribute__((target("avx2"))) {
    const __m256d v = _mm256_loadu_pd(row);
    a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_loadu_pd(wr), v));
    hit = _mm256_or_pd(hit, _mm256_cmp_pd(v, ask, _CMP_EQ_OQ));
  };
  for (int j = 0; j < 8; j += 2) {
    const double* row = nodes + size_t(j) * stride;
    add(e0, w[j], row), add(e1, w[j] + 4, row + 4);
    row += stride;
    add(o0, w[j + 1], row), add(o1, w[j + 1] + 4, row + 4);
  }
  asked = _mm256_movemask_pd(hit) != 0;
  alignas(32) double col[8];
  _mm256_store_pd(col, _mm256_add_pd(e0, o0));
  _mm256_store_pd(col + 4, _mm256_add_pd(e1, o1));
  return ((col[0] + col[1]) + (col[2] + col[3])) + ((col[4] + col[5]) + (col[6] + col[7]));
}

// stencilSumAvx2 of two sets of weights over the same nodes, each sum to
// the bit its own.
__attribute__((target("avx2"))) void stencilSums2Avx2(const double (&w)[8][8],
                                                      const double (&u)[8][8], const double* nodes,
                                                      size_t stride, double askFor, double& a,
                                                      double& b, bool& asked) {
  __m256d e0 = _mm256_setzero_pd(), e1 = e0, o0 = e0, o1 = e0, f0 = e0, f1 = e0, p0 = e0, p1 = e0;
  __m256d hit = e0;
  const __m256d ask = _mm256_set1_pd(askFor);
  auto add = [&](__m256d & x, __m256d & y, const double* wr, const double* ur, const double* row)
      __attribute__((target("avx2"))) {
    const __m256d v = _mm256_loadu_pd(row);
    x = _mm256_add_pd(x, _mm256_mul_pd(_mm256_loadu_pd(wr), v));
    y = _mm256_add_pd(y, _mm256_mul_pd(_mm256_loadu_pd(ur), v));
    hit = _mm256_or_pd(hit, _mm256_cmp_pd(v, ask, _CMP_EQ_OQ));
  };
  for (int j = 0; j < 8; j += 2) {
    const double* row = nodes + size_t(j) * stride;
    add(e0, f0, w[j], u[j], row), add(e1, f1, w[j] + 4, u[j] + 4, row + 4);
    row += stride;
    add(o0, p0, w[j + 1], u[j + 1], row), add(o1, p1, w[j + 1] + 4, u[j + 1] + 4, row + 4);
  }
  asked = _mm256_movemask_pd(hit) != 0;
  alignas(32) double col[8];
  _mm256_store_pd(col, _mm256_add_pd(e0, o0));
  _mm256_store_pd(col + 4, _mm256_add_pd(e1, o1));
  a = ((col[0] + col[1]) + (col[2] + col[3])) + ((col[4] + col[5]) + (col[6] + col[7]));
  _mm256_store_pd(col, _mm256_add_pd(f0, p0));
  _mm256_store_pd(col + 4, _mm256_add_pd(f1, p1));
  b = ((col[0] + col[1]) + (col[2] + col[3])) + ((col[4] + col[5]) + (col[6] + col[7]));
}
#endif

inline double stencilSum(const double (&w)[8][8], const double* nodes, size_t stride, double askFor,
                         bool& asked) {
#if defined(__x86_64__)
  if (vec4Avx2()) return stencilSumAvx2(w, nodes, stride, askFor, asked);
  __m128d e0 = _mm_setzero_pd(), e1 = e0, e2 = e0, e3 = e0, o0 = e0, o1 = e0, o2 = e0, o3 = e0;
  __m128d hit = e0;
  const __m128d ask = _mm_set1_pd(askFor);
  auto add = [&](__m128d& a, const double* wr, const double* row) {
    const __m128d v = _mm_loadu_pd(row);
    a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(wr), v));
    hit = _mm_or_pd(hit, _mm_cmpeq_pd(v, ask));
  };
  for (int j = 0; j < 8; j += 2) {
    const double* row = nodes + size_t(j) * stride;
    add(e0, w[j], row), add(e1, w[j] + 2, row + 2), add(e2, w[j] + 4, row + 4),
        add(e3, w[j] + 6, row + 6);
    row += stride;
    add(o0, w[j + 1], row), add(o1, w[j + 1] + 2, row + 2), add(o2, w[j + 1] + 4, row + 4),
        add(o3, w[j + 1] + 6, row + 6);
  }
  asked = _mm_movemask_pd(hit) != 0;
  alignas(16) double col[8];
  _mm_store_pd(col, _mm_add_pd(e0, o0));
  _mm_store_pd(col + 2, _mm_add_pd(e1, o1));
  _mm_store_pd(col + 4, _mm_add_pd(e2, o2));
  _mm_store_pd(col + 6, _mm_add_pd(e3, o3));
#else
  double even[8] = {}, odd[8] = {};
  asked = false;
  for (int j = 0; j < 8; j++) {
    const double* row = nodes + size_t(j) * stride;
    double* a = j & 1 ? odd : even;
    for (int i = 0; i < 8; i++) {
      a[i] += w[j][i] * row[i];
      asked = asked || row[i] == askFor;
    }
  }
  double col[8];
  for (int i = 0; i < 8; i++) col[i] = even[i] + odd[i];
#endif
  return ((col[0] + col[1]) + (col[2] + col[3])) + ((col[4] + col[5]) + (col[6] + col[7]));
}

} // namespace

bool TgridGeom2::smoothedByWeights(int32_t c, int32_t r, double fx, double fy, double& h) {
  const int64_t c0 = int64_t(c) - 3, r0 = int64_t(r) - 3;
  bool asked = false;
  // The nodes in place where the held nodes reach all of them and none is
  // to be asked for.
  if (held.nodes && c0 >= 0 && r0 >= 0 && c0 + 8 <= held.cols && r0 + 8 <= held.rows) {
    const double* nodes = held.nodes + size_t(r0) * held.stride + size_t(c0);
    const size_t stride = held.stride;
    const double* corner = nodes + 3 * stride + 3;
    // (a corner asked for is read again below)
    const bool flat =
        corner[0] == 0 && corner[1] == 0 && corner[stride] == 0 && corner[stride + 1] == 0;
    h = flat ? 0 : stencilSum(stencil(fx, fy).w, nodes, stride, held.askFor, asked);
    if (!asked) return std::isfinite(h);
  }
  // Else as want reads them, kept for the cell: the last two cells' (a
  // place's probe west mostly lies in the cell west of its own).
  int w = fwinC[0] == c && fwinR[0] == r ? 0 : fwinC[1] == c && fwinR[1] == r ? 1 : -1;
  if (w < 0) {
    w = 1 - fwinLast;
    double(&win)[8][8] = fwindow[w];
    if (fonWantBlock) {
      fonWantBlock(int32_t(c0), 8, int32_t(r0), 8, &win[0][0], 8);
    } else {
      for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) win[j][i] = want(int32_t(c0) + i, int32_t(r0) + j);
    }
    fwinC[w] = c, fwinR[w] = r;
  }
  fwinLast = w;
  const double(&win)[8][8] = fwindow[w];
  // A cell whose four corners are 0 has no height.
  if (win[3][3] == 0 && win[3][4] == 0 && win[4][3] == 0 && win[4][4] == 0) {
    h = 0;
    return true;
  }
  h = stencilSum(stencil(fx, fy).w, &win[0][0], 8, std::numeric_limits<double>::quiet_NaN(), asked);
  // (a node that is not a finite number: the patches add them up one by one)
  return std::isfinite(h);
}

bool TgridGeom2::smoothedPair(double colf, double rowf, double rowf2, double& z1, double& z2) {
  int32_t c = geom3dTrunc(colf), r = geom3dTrunc(rowf), r2 = geom3dTrunc(rowf2);
  if (floorCells) {
    c -= double(c) > colf;
    r -= double(r) > rowf;
    r2 -= double(r2) > rowf2;
  }
  const int64_t c0 = int64_t(c) - 3, r0 = int64_t(r) - 3;
  if (r2 != r || !held.nodes || c0 < 0 || r0 < 0 || c0 + 8 > held.cols || r0 + 8 > held.rows)
    return false;
  const double* nodes = held.nodes + size_t(r0) * held.stride + size_t(c0);
  const size_t stride = held.stride;
  const double* corner = nodes + 3 * stride + 3;
  if (corner[0] == 0 && corner[1] == 0 && corner[stride] == 0 && corner[stride + 1] == 0) {
    z1 = z2 = 0;
    return true;
  }
  const double fx = colf - c;
  const Tstencil& k1 = stencil(fx, rowf - r);
  const Tstencil& k2 = stencil(fx, rowf2 - r);
  bool asked = false;
  if (&k1 == &k2) return false; // (one slot: the second's weights took the first's)
#if defined(__x86_64__)
  if (vec4Avx2()) {
    stencilSums2Avx2(k1.w, k2.w, nodes, stride, held.askFor, z1, z2, asked);
  } else
#endif
  {
    bool asked2 = false;
    z1 = stencilSum(k1.w, nodes, stride, held.askFor, asked);
    z2 = stencilSum(k2.w, nodes, stride, held.askFor, asked2);
    asked = asked || asked2;
  }
  return !asked && std::isfinite(z1) && std::isfinite(z2);
}

// Aligned to a cache line: its loops ran 6 to 8 per cent slower when the
// code before them in the program moved them across one.
[[gnu::aligned(64)]] void TgridGeom2::curvedRun(int32_t n, const double* colf, const double* rowf,
                                                double* z, double* slope, double* bearing) {
  if (!slope && smoothen) {
    for (int32_t i = 0; i < n; ++i) z[i] = getCurvedZ(colf[i], rowf[i]);
    return;
  }
  if (!fixedNodes && !smoothen) {
    for (int32_t i = 0; i < n; ++i) {
      if (!slope) {
        z[i] = getCurvedZ(colf[i], rowf[i]);
      } else if (bearing) {
        z[i] = getCurvedZ(colf[i], rowf[i], slope[i], bearing[i]);
      } else {
        // getCurvedZ's plane, its slope alone
        const double cf = colf[i], rf = rowf[i];
        const double za = getCurvedZ(cf - 0.001, rf), zc = getCurvedZ(cf, rf + 0.001);
        const double zb = getCurvedZ(cf, rf);
        pl->init((cf - 0.001) * xcell, rf * ycell, za, cf * xcell, rf * ycell, zb, cf * xcell,
                 (rf + 0.001) * ycell, zc);
        slope[i] = pl->slope();
        z[i] = zb;
      }
    }
    return;
  }
  if (!fkept) fkept = std::make_unique<Tkept[]>(size_t(fkeptColumns) * 4);
  auto at = [this](double cf, double rf) { return keptHeight(cf, rf); };
  if (!slope) {
    // A batch of nearby places reads the band of cells holding them at once.
    constexpr int32_t kBand = 64;
    for (int32_t from = 0; from < n; from += kBand) {
      const int32_t m = std::min(kBand, n - from);
      if (m >= 8 && bandRun(m, colf + from, rowf + from, z + from)) continue;
      for (int32_t i = from; i < from + m; ++i) z[i] = at(colf[i], rowf[i]);
    }
    return;
  }
  // A batch of places at a time: the three heights of each place's plane,
  // then the planes, then their slopes and bearings at once.
  double pa[kPlaneBatch], pb[kPlaneBatch], pc[kPlaneBatch];
  for (int32_t from = 0; from < n; from += kPlaneBatch) {
    const int32_t m = std::min(kPlaneBatch, n - from);
    planeBatch(m, colf + from, rowf + from, z + from, pa, pb, pc);
    geom3dSlopesAndBearings(pa, pb, pc, slope + from, bearing ? bearing + from : nullptr, m);
  }
}

bool TgridGeom2::curvedPlanes(int32_t n, const double* colf, const double* rowf, double* z,
                              double* rise, double* up) {
  if (!fixedNodes || smoothen) return false;
  if (!fkept) fkept = std::make_unique<Tkept[]>(size_t(fkeptColumns) * 4);
  double pa[kPlaneBatch], pb[kPlaneBatch];
  for (int32_t from = 0; from < n; from += kPlaneBatch) {
    const int32_t m = std::min(kPlaneBatch, n - from);
    planeBatch(m, colf + from, rowf + from, z + from, pa, pb, up + from);
    int32_t i = 0;
#if defined(__x86_64__)
    if (vec4Avx2()) i = geom3dLengthsAvx2(pa, pb, rise + from, m);
#endif
    for (; i < m; ++i) rise[from + i] = std::sqrt(pa[i] * pa[i] + pb[i] * pb[i]);
  }
  return true;
}

void TgridGeom2::planeBatch(int32_t m, const double* cfs, const double* rfs, double* z, double* pa,
                            double* pb, double* pc) {
  auto cell = [this](int32_t c, int32_t r) -> const Tkept& { return keptOrEntered(c, r); };
  auto at = [this](double cf, double rf) { return keptHeight(cf, rf); };
  double za[kPlaneBatch], zb[kPlaneBatch], zc[kPlaneBatch];
  // The smoothed surface's three heights of each place, as getCurvedZ finds
  // them for its plane.
  for (int32_t k = 0; smoothen && k < m; ++k) {
    const double cf = cfs[k], rf = rfs[k];
    za[k] = getCurvedZ(cf - 0.001, rf);
    // (the place and its probe above mostly share a cell: its nodes read once)
    if (!smoothedPair(cf, rf, rf + 0.001, zb[k], zc[k])) {
      zc[k] = getCurvedZ(cf, rf + 0.001);
      zb[k] = getCurvedZ(cf, rf);
    }
  }
  for (int32_t k = smoothen ? m : 0; k < m;) {
    // Places of one row, their probes above in the same row of cells, read
    // the curves down the columns of nodes once for the whole stretch.
    int32_t e = k + 1;
    while (e < m && std::bit_cast<uint64_t>(rfs[e]) == std::bit_cast<uint64_t>(rfs[k])) ++e;
    if (e - k >= 4 && rowStretch(e - k, cfs + k, rfs[k], za + k, zb + k, zc + k)) {
      k = e;
      continue;
    }
    for (; k < e; ++k) {
      const double cf = cfs[k], rf = rfs[k];
      const double rc = rf + 0.001;
      za[k] = at(cf - 0.001, rf);
      const int32_t c = geom3dTrunc(cf), r = geom3dTrunc(rf);
      if (geom3dTrunc(rc) != r) {
        zc[k] = at(cf, rc);
        zb[k] = at(cf, rf);
        continue;
      }
      // The point and the probe above it share the cell.
      const Tkept& kc = cell(c, r);
      zb[k] = zc[k] = 0;
      if (kc.isZero) continue;
      double v[4], w[4];
      kc.down(rf - r, v);
      kc.down(rc - r, w);
      zb[k] = catmullRomAt(v[0], v[1], v[2], v[3], cf - c);
      zc[k] = catmullRomAt(w[0], w[1], w[2], w[3], cf - c);
    }
  }
  // TplaneMin::init's normal of the three points.
  int32_t k0 = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) k0 = geom3dNormalsAvx2(m, cfs, rfs, xcell, ycell, za, zb, zc, pa, pb, pc, z);
#endif
  for (int32_t k = k0; k < m; ++k) {
    const double cf = cfs[k], rf = rfs[k];
    const double x1 = (cf - 0.001) * xcell, y1 = rf * ycell, x2 = cf * xcell, y2 = rf * ycell,
                 x3 = cf * xcell, y3 = (rf + 0.001) * ycell;
    pa[k] = y1 * (zb[k] - zc[k]) + y2 * (zc[k] - za[k]) + y3 * (za[k] - zb[k]);
    pb[k] = za[k] * (x2 - x3) + zb[k] * (x3 - x1) + zc[k] * (x1 - x2);
    pc[k] = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
    z[k] = zb[k];
  }
}

void TgridGeom2::readBlock(int32_t c0, int32_t cols, int32_t r0, int32_t rows,
                           double (*nodes)[kBlockColumns]) {
  if (fonWantBlock) {
    fonWantBlock(c0, cols, r0, rows, &nodes[0][0], kBlockColumns);
    return;
  }
  for (int32_t i = 0; i < cols; i += 4)
    for (int32_t j = 0; j < rows; j += 4) {
      const int32_t nr = std::min(4, rows - j);
      double w[4][4];
      if (fonWantWindow) {
        fonWantWindow(c0 + i, r0 + j, nr, w);
      } else {
        for (int q = 0; q < 4; q++)
          for (int t = 0; t < nr; t++) w[q][t] = i + q < cols ? want(c0 + i + q, r0 + j + t) : 0;
      }
      for (int q = 0; q < 4 && i + q < cols; q++)
        for (int t = 0; t < nr; t++) nodes[j + t][i + q] = w[q][t];
    }
}

#if defined(__x86_64__)
namespace {

// The terms of the curves down each column of nodes, rows of cells j below
// `rows` and columns below `cols` rounded down to four, as bandRun takes
// them; returns the columns it took, the rest left to the plain form.
__attribute__((target("avx2"))) int32_t bandTermsAvx2(const double* nodes, int32_t stride,
                                                      int32_t rows, int32_t cols, double* ta,
                                                      double* tb, double* tc) {
  const int32_t done = cols / 4 * 4;
  for (int32_t j = 0; j < rows; ++j) {
    const double* n0 = nodes + size_t(j) * size_t(stride);
    const size_t o = size_t(j) * size_t(stride);
    for (int32_t i = 0; i < done; i += 4) {
      __m256d a, b, c;
      catmullRomTerms4(_mm256_loadu_pd(n0 + i), _mm256_loadu_pd(n0 + stride + i),
                       _mm256_loadu_pd(n0 + 2 * stride + i), _mm256_loadu_pd(n0 + 3 * stride + i),
                       a, b, c);
      _mm256_storeu_pd(ta + o + i, a);
      _mm256_storeu_pd(tb + o + i, b);
      _mm256_storeu_pd(tc + o + i, c);
    }
  }
  return done;
}

// Whether the four values lie where geom3dTrunc is the conversion's
// truncation, so that four of them convert at once.
__attribute__((target("avx2"))) inline bool geom3dWhole4(__m256d v) {
  const __m256d in = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(-2e9), _CMP_GT_OQ),
                                   _mm256_cmp_pd(v, _mm256_set1_pd(2e9), _CMP_LT_OQ));
  return _mm256_movemask_pd(in) == 0xF;
}

// The least and greatest cells of bandRun's places four at a time, into
// clo, chi, rlo and rhi; the number of places taken (a multiple of four),
// the rest left to the plain form.
__attribute__((target("avx2"))) int32_t bandBoundsAvx2(int32_t n, const double* colf,
                                                       const double* rowf, int32_t& clo,
                                                       int32_t& chi, int32_t& rlo, int32_t& rhi) {
  __m128i cl = _mm_set1_epi32(clo), ch = _mm_set1_epi32(chi), rl = _mm_set1_epi32(rlo),
          rh = _mm_set1_epi32(rhi);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d cf = _mm256_loadu_pd(colf + k), rf = _mm256_loadu_pd(rowf + k);
    if (!geom3dWhole4(cf) || !geom3dWhole4(rf)) break;
    const __m128i c = _mm256_cvttpd_epi32(cf), r = _mm256_cvttpd_epi32(rf);
    cl = _mm_min_epi32(cl, c), ch = _mm_max_epi32(ch, c);
    rl = _mm_min_epi32(rl, r), rh = _mm_max_epi32(rh, r);
  }
  alignas(16) int32_t a[4][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(a[0]), cl);
  _mm_store_si128(reinterpret_cast<__m128i*>(a[1]), ch);
  _mm_store_si128(reinterpret_cast<__m128i*>(a[2]), rl);
  _mm_store_si128(reinterpret_cast<__m128i*>(a[3]), rh);
  for (int32_t l = 0; l < 4; ++l) {
    clo = std::min(clo, a[0][l]), chi = std::max(chi, a[1][l]);
    rlo = std::min(rlo, a[2][l]), rhi = std::max(rhi, a[3][l]);
  }
  return k;
}

// Whether a node of `rows` rows of `cols` (from nodes, rows `stride` apart)
// is 0: without one, no cell of them has four corners of 0.
__attribute__((target("avx2"))) inline bool bandHasZero(const double* nodes, int32_t stride,
                                                        int32_t rows, int32_t cols) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d any = zero;
  bool found = false;
  for (int32_t j = 0; j < rows; ++j) {
    const double* row = nodes + size_t(j) * size_t(stride);
    int32_t i = 0;
    for (; i + 4 <= cols; i += 4)
      any = _mm256_or_pd(any, _mm256_cmp_pd(_mm256_loadu_pd(row + i), zero, _CMP_EQ_OQ));
    for (; i < cols; ++i) found = found || row[i] == 0;
  }
  return found || _mm256_movemask_pd(any) != 0;
}

// bandRun's places four at a time, all n of them where geom3dTrunc is the
// conversion's truncation (as bandBoundsAvx2 found); the number of places
// answered (n rounded down to four), the rest left to the plain form. The cells and their
// fractions of four places are found at once; without zeros (no node of
// the band is 0) no cell's corners are tested. In passes of up to 64
// places: every group's curves down the columns, then every group's curve
// across them, so that the processor overlaps more groups.
template <bool zeros>
__attribute__((target("avx2"))) int32_t
bandPlacesAvx2(int32_t n, const double* colf, const double* rowf, double* z, int32_t c0,
               int32_t rlo, const double* nodes, const double* ta, const double* tb,
               const double* tc, int32_t stride) {
  constexpr int32_t kPass = 16; // groups
  const __m256d zero = _mm256_setzero_pd();
  __m256d across[kPass][4], fxs[kPass];
  int32_t flatsOf[kPass];
  int32_t k = 0;
  // The curve down the four columns of nodes from o at fy, and whether the
  // cell's four corners (nodes 1 and 2 of both rows) are 0.
  auto down = [&](int32_t o, __m256d fy, int32_t & flat) __attribute__((target("avx2"))) {
    const __m256d z1 = _mm256_loadu_pd(nodes + o + stride);
    if (zeros) {
      const __m256d z2 = _mm256_loadu_pd(nodes + o + 2 * stride);
      const int32_t m = _mm256_movemask_pd(
          _mm256_and_pd(_mm256_cmp_pd(z1, zero, _CMP_EQ_OQ), _mm256_cmp_pd(z2, zero, _CMP_EQ_OQ)));
      flat = (m & 6) == 6;
    }
    return catmullRomPower4(_mm256_loadu_pd(ta + o), _mm256_loadu_pd(tb + o),
                            _mm256_loadu_pd(tc + o), z1, fy);
  };
  while (k + 4 <= n) {
    int32_t groups = 0;
    for (; groups < kPass && k + 4 * groups + 4 <= n; ++groups) {
      const int32_t at0 = k + 4 * groups;
      const __m256d cf = _mm256_loadu_pd(colf + at0), rf = _mm256_loadu_pd(rowf + at0);
      const __m128i c = _mm256_cvttpd_epi32(cf), r = _mm256_cvttpd_epi32(rf);
      fxs[groups] = _mm256_sub_pd(cf, _mm256_cvtepi32_pd(c));
      const __m256d fy = _mm256_sub_pd(rf, _mm256_cvtepi32_pd(r));
      // the cell's west column and its row in the band, as one offset
      const __m128i at = _mm_add_epi32(
          _mm_mullo_epi32(_mm_sub_epi32(r, _mm_set1_epi32(rlo)), _mm_set1_epi32(stride)),
          _mm_sub_epi32(c, _mm_set1_epi32(c0 + 1)));
      int32_t f[4] = {0, 0, 0, 0};
      const __m256d v[4] = {down(_mm_cvtsi128_si32(at), _mm256_permute4x64_pd(fy, 0x00), f[0]),
                            down(_mm_extract_epi32(at, 1), _mm256_permute4x64_pd(fy, 0x55), f[1]),
                            down(_mm_extract_epi32(at, 2), _mm256_permute4x64_pd(fy, 0xAA), f[2]),
                            down(_mm_extract_epi32(at, 3), _mm256_permute4x64_pd(fy, 0xFF), f[3])};
      vec4Transpose(v, across[groups]);
      flatsOf[groups] = f[0] | f[1] << 1 | f[2] << 2 | f[3] << 3;
    }
    for (int32_t g = 0; g < groups; ++g, k += 4) {
      const __m256d* q = across[g];
      _mm256_storeu_pd(z + k, catmullRomAt4(q[0], q[1], q[2], q[3], fxs[g]));
      if (zeros)
        for (int32_t l = 0; flatsOf[g] && l < 4; ++l)
          if (flatsOf[g] & (1 << l)) z[k + l] = 0;
    }
  }
  return k;
}

// rowStretch's heights of each column at the row (vy) and at the probe
// above (vc), and whether its nodes on the cell's two rows are 0 (zero),
// for the columns below `cols` rounded down to four; returns the columns it
// took, the rest left to the plain form.
__attribute__((target("avx2"))) int32_t stretchColumnsAvx2(const double* nodes, int32_t stride,
                                                           int32_t cols, double fy, double fyc,
                                                           double* vy, double* vc, bool* zero,
                                                           bool& anyZero) {
  const __m256d uy = _mm256_set1_pd(fy), uc = _mm256_set1_pd(fyc), none = _mm256_setzero_pd();
  int32_t i = 0, flats = 0;
  for (; i + 4 <= cols; i += 4) {
    __m256d a, b, c;
    const __m256d n1 = _mm256_loadu_pd(nodes + stride + i);
    const int32_t flat = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(n1, none, _CMP_EQ_OQ),
                      _mm256_cmp_pd(_mm256_loadu_pd(nodes + 2 * stride + i), none, _CMP_EQ_OQ)));
    for (int32_t l = 0; l < 4; ++l) zero[i + l] = (flat >> l) & 1;
    flats |= flat;
    catmullRomTerms4(_mm256_loadu_pd(nodes + i), n1, _mm256_loadu_pd(nodes + 2 * stride + i),
                     _mm256_loadu_pd(nodes + 3 * stride + i), a, b, c);
    _mm256_storeu_pd(vy + i, catmullRomPower4(a, b, c, n1, uy));
    _mm256_storeu_pd(vc + i, catmullRomPower4(a, b, c, n1, uc));
  }
  anyZero = flats != 0;
  return i;
}

// The least column of the places' probes west and the greatest of the
// places, four at a time, into lo and hi; the number of places taken (a
// multiple of four), the rest left to the plain form.
__attribute__((target("avx2"))) int32_t stretchBoundsAvx2(int32_t n, const double* colf,
                                                          int32_t& lo, int32_t& hi) {
  const __m256d step = _mm256_set1_pd(0.001);
  __m128i l4 = _mm_set1_epi32(lo), h4 = _mm_set1_epi32(hi);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d cf = _mm256_loadu_pd(colf + k), ca = _mm256_sub_pd(cf, step);
    if (!geom3dWhole4(cf) || !geom3dWhole4(ca)) break;
    l4 = _mm_min_epi32(l4, _mm256_cvttpd_epi32(ca));
    h4 = _mm_max_epi32(h4, _mm256_cvttpd_epi32(cf));
  }
  alignas(16) int32_t a[2][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(a[0]), l4);
  _mm_store_si128(reinterpret_cast<__m128i*>(a[1]), h4);
  for (int32_t l = 0; l < 4; ++l) lo = std::min(lo, a[0][l]), hi = std::max(hi, a[1][l]);
  return k;
}

// The four values from v + j[l] on for each lane l, value m of them in
// q[m]: straight loads where the lanes' columns follow each other, as along
// a row of a view at the grid's own spacing.
__attribute__((target("avx2"))) inline void stretchQuads(const double* v, __m128i jv,
                                                         const int32_t (&j)[4], __m256d (&q)[4]) {
  const __m128i next = _mm_add_epi32(_mm_set1_epi32(j[0]), _mm_setr_epi32(0, 1, 2, 3));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(jv, next)) == 0xFFFF) {
    for (int32_t m = 0; m < 4; ++m) q[m] = _mm256_loadu_pd(v + j[0] + m);
    return;
  }
  const __m256d in[4] = {_mm256_loadu_pd(v + j[0]), _mm256_loadu_pd(v + j[1]),
                         _mm256_loadu_pd(v + j[2]), _mm256_loadu_pd(v + j[3])};
  vec4Transpose(in, q);
}

// rowStretch's places four at a time, all n of them and their probes west
// where geom3dTrunc is the conversion's truncation (as stretchBoundsAvx2
// found); the number answered (n rounded down to four), the rest left to
// the plain form. The columns and fractions of four
// places and of their probes west are found at once.
template <bool zeros>
__attribute__((target("avx2"))) int32_t
stretchPlacesAvx2(int32_t n, const double* colf, int32_t c0, const double* vy, const double* vc,
                  const bool* zero, double* za, double* zb, double* zc) {
  const __m256d step = _mm256_set1_pd(0.001);
  const __m128i west = _mm_set1_epi32(c0 + 1);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d cf = _mm256_loadu_pd(colf + k), ca = _mm256_sub_pd(cf, step);
    const __m128i c = _mm256_cvttpd_epi32(cf), cA = _mm256_cvttpd_epi32(ca);
    const __m256d vu = _mm256_sub_pd(cf, _mm256_cvtepi32_pd(c)),
                  ua = _mm256_sub_pd(ca, _mm256_cvtepi32_pd(cA));
    // the column west of each cell
    const __m128i jv = _mm_sub_epi32(c, west), jAv = _mm_sub_epi32(cA, west);
    alignas(16) int32_t j[4], jA[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(j), jv);
    _mm_store_si128(reinterpret_cast<__m128i*>(jA), jAv);
    int32_t noWest = 0, none = 0;
    if (zeros)
      for (int32_t l = 0; l < 4; ++l) {
        noWest |= int32_t(zero[jA[l] + 1] & zero[jA[l] + 2]) << l;
        none |= int32_t(zero[j[l] + 1] & zero[j[l] + 2]) << l;
      }
    // A place and its probe west mostly share a cell, and so the curve
    // across it: its terms are then found once.
    __m256d a, b, t3, q[4];
    stretchQuads(vy, jv, j, q);
    catmullRomTerms4(q[0], q[1], q[2], q[3], a, b, t3);
    _mm256_storeu_pd(zb + k, catmullRomPower4(a, b, t3, q[1], vu));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, cA)) == 0xFFFF) {
      _mm256_storeu_pd(za + k, catmullRomPower4(a, b, t3, q[1], ua));
    } else {
      stretchQuads(vy, jAv, jA, q);
      _mm256_storeu_pd(za + k, catmullRomAt4(q[0], q[1], q[2], q[3], ua));
    }
    stretchQuads(vc, jv, j, q);
    _mm256_storeu_pd(zc + k, catmullRomAt4(q[0], q[1], q[2], q[3], vu));
    for (int32_t l = 0; zeros && (noWest | none) && l < 4; ++l) {
      if (noWest & (1 << l)) za[k + l] = 0;
      if (none & (1 << l)) zb[k + l] = zc[k + l] = 0;
    }
  }
  return k;
}

} // namespace
#endif

bool TgridGeom2::rowStretch(int32_t n, const double* colf, double rf, double* za, double* zb,
                            double* zc) {
  const double rc = rf + 0.001;
  const int32_t r = geom3dTrunc(rf);
  if (geom3dTrunc(rc) != r) return false;
  // The columns of nodes the places and their probes west of them read.
  int32_t lo = INT32_MAX, hi = INT32_MIN, bounded = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) bounded = stretchBoundsAvx2(n, colf, lo, hi);
#endif
  for (int32_t i = bounded; i < n; ++i) {
    lo = std::min(lo, geom3dTrunc(colf[i] - 0.001));
    hi = std::max(hi, geom3dTrunc(colf[i]));
  }
  if (int64_t(hi) - lo > kBlockColumns - 4) return false;
  const int32_t c0 = lo - 1, cols = hi + 3 - c0; // node columns c0 .. hi + 2
  const double fy = rf - r, fyc = rc - r;
  // Each column's heights at the row and at the probe above, and whether
  // its nodes on the cell's two rows are 0.
  double nodes[4][kBlockColumns];
  readBlock(c0, cols, r - 1, 4, nodes);
  double vy[kBlockColumns], vc[kBlockColumns];
  bool zero[kBlockColumns];
  int32_t from = 0, columns = 0;
  bool anyZero = false;
#if defined(__x86_64__)
  const bool wide = vec4Avx2();
  if (wide)
    columns = stretchColumnsAvx2(&nodes[0][0], kBlockColumns, cols, fy, fyc, vy, vc, zero, anyZero);
#endif
  for (int32_t i = columns; i < cols; i++) {
    zero[i] = nodes[1][i] == 0 && nodes[2][i] == 0;
    anyZero = anyZero || zero[i];
    double a = 0, b = 0, c = 0;
    catmullRomTerms(nodes[0][i], nodes[1][i], nodes[2][i], nodes[3][i], a, b, c);
    vy[i] = catmullRomPower(a, b, c, nodes[1][i], fy);
    vc[i] = catmullRomPower(a, b, c, nodes[1][i], fyc);
  }
#if defined(__x86_64__)
  // Without a column whose nodes on both rows are 0, no cell's corners are.
  if (wide)
    from = anyZero ? stretchPlacesAvx2<true>(bounded, colf, c0, vy, vc, zero, za, zb, zc)
                   : stretchPlacesAvx2<false>(bounded, colf, c0, vy, vc, zero, za, zb, zc);
#endif
  for (int32_t i = from; i < n; ++i) {
    const double cf = colf[i], ca = cf - 0.001;
    const int32_t c = geom3dTrunc(cf), cA = geom3dTrunc(ca);
    const int32_t j = c - 1 - c0, jA = cA - 1 - c0; // the column west of each cell
    za[i] = zero[jA + 1] && zero[jA + 2]
                ? 0
                : catmullRomAt(vy[jA], vy[jA + 1], vy[jA + 2], vy[jA + 3], ca - cA);
    if (zero[j + 1] && zero[j + 2]) {
      zb[i] = zc[i] = 0;
      continue;
    }
    zb[i] = catmullRomAt(vy[j], vy[j + 1], vy[j + 2], vy[j + 3], cf - c);
    zc[i] = catmullRomAt(vc[j], vc[j + 1], vc[j + 2], vc[j + 3], cf - c);
  }
  return true;
}

bool TgridGeom2::bandRun(int32_t n, const double* colf, const double* rowf, double* z) {
  int32_t clo = INT32_MAX, chi = INT32_MIN, rlo = INT32_MAX, rhi = INT32_MIN;
  int32_t i = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) i = bandBoundsAvx2(n, colf, rowf, clo, chi, rlo, rhi);
  const int32_t bounded = i; // whole groups, their places' cells found four at a time
#endif
  for (; i < n; ++i) {
    const int32_t c = geom3dTrunc(colf[i]), r = geom3dTrunc(rowf[i]);
    clo = std::min(clo, c), chi = std::max(chi, c);
    rlo = std::min(rlo, r), rhi = std::max(rhi, r);
  }
  // At most four rows of cells and kBlockColumns columns of nodes.
  constexpr int32_t kRows = 4;
  if (int64_t(chi) - clo > kBlockColumns - 4 || int64_t(rhi) - rlo >= kRows) return false;
  const int32_t c0 = clo - 1, cols = chi + 3 - c0;  // node columns c0 .. chi + 2
  const int32_t rows = rhi - rlo + 1, r0 = rlo - 1; // node rows r0 .. rhi + 2
  // The nodes of the band, then the terms down each column of nodes for
  // each row of cells.
  double nodes[kRows + 3][kBlockColumns];
  readBlock(c0, cols, r0, rows + 3, nodes);
  double ta[kRows][kBlockColumns], tb[kRows][kBlockColumns], tc[kRows][kBlockColumns];
  int32_t from = 0, columns = 0;
#if defined(__x86_64__)
  const bool wide = vec4Avx2();
  if (wide)
    columns =
        bandTermsAvx2(&nodes[0][0], kBlockColumns, rows, cols, &ta[0][0], &tb[0][0], &tc[0][0]);
#endif
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = columns; i < cols; ++i)
      catmullRomTerms(nodes[j][i], nodes[j + 1][i], nodes[j + 2][i], nodes[j + 3][i], ta[j][i],
                      tb[j][i], tc[j][i]);
#if defined(__x86_64__)
  if (wide)
    from = bandHasZero(&nodes[1][0], kBlockColumns, rows, cols)
               ? bandPlacesAvx2<true>(bounded, colf, rowf, z, c0, rlo, &nodes[0][0], &ta[0][0],
                                      &tb[0][0], &tc[0][0], kBlockColumns)
               : bandPlacesAvx2<false>(bounded, colf, rowf, z, c0, rlo, &nodes[0][0], &ta[0][0],
                                       &tb[0][0], &tc[0][0], kBlockColumns);
#endif
  for (int32_t k = from; k < n; ++k) {
    const double cf = colf[k], rf = rowf[k];
    const int32_t c = geom3dTrunc(cf), r = geom3dTrunc(rf);
    const int32_t i = c - 1 - c0, j = r - rlo; // the cell's west column and its row
    const double* z1 = nodes[j + 1];
    const double* z2 = nodes[j + 2];
    if (z1[i + 1] == 0 && z1[i + 2] == 0 && z2[i + 1] == 0 && z2[i + 2] == 0) {
      z[k] = 0;
      continue;
    }
    const double fy = rf - r;
    double v[4];
    for (int q = 0; q < 4; q++)
      v[q] = catmullRomPower(ta[j][i + q], tb[j][i + q], tc[j][i + q], z1[i + q], fy);
    z[k] = catmullRomAt(v[0], v[1], v[2], v[3], cf - c);
  }
  return true;
}

double TgridGeom2::facetZ(double colf, double rowf) {
  const int32_t c = geom3dTrunc(colf), r = geom3dTrunc(rowf);
  const double fx = colf - c, fy = rowf - r;
  if (!fhaveFacet || c != ffc || r != ffr) {
    f00 = want(c, r);
    f10 = want(c + 1, r);
    f01 = want(c, r + 1);
    f11 = want(c + 1, r + 1);
    ffc = c;
    ffr = r;
    fhaveFacet = true;
  }
  if (fx + fy < 1) return f00 + (f10 - f00) * fx + (f01 - f00) * fy;
  return f01 + (f11 - f01) * fx + (f10 - f11) * (1 - fy);
}

// ---- TgridEdge ----

void TgridEdge::init(int32_t steps, double a0, double a1, double a2, double a3) {
  z0 = a0;
  z1 = a1;
  z2 = a2;
  z3 = a3;
  setSteps(steps);
}

void TgridEdge::setSteps(int32_t n) {
  const int32_t steps = n < 1 ? 1 : n;
  // The samples follow from f and the steps alone: an edge given new
  // heights keeps them.
  const bool same = steps == fsteps && std::bit_cast<uint64_t>(f) == fsampledF &&
                    xs.size() == static_cast<size_t>(steps) + 1;
  fsteps = steps;
  cx = 3 * f;
  bx = 3 * (1 - 2 * f) - cx;
  ax = 1 - cx - bx;
  cy = 3 * (z1 - z0);
  by = 3 * (z2 - z1) - cy;
  ay = z3 - z0 - cy - by;
  if (same) return;
  xs.resize(static_cast<size_t>(fsteps) + 1); // every sample is written below
  xs[0] = 0;
  for (int32_t i = 1; i < fsteps; i++) {
    double y = 0;
    BezierPt(static_cast<double>(i) / fsteps, xs[size_t(i)], y);
  }
  xs[size_t(fsteps)] = 1;
  frising = true;
  for (int32_t i = 1; i + 1 < fsteps; i++)
    if (!(xs[size_t(i)] <= xs[size_t(i) + 1])) frising = false;
  fsampledF = std::bit_cast<uint64_t>(f);
}

void TgridEdge::BezierPt(double u, double& x, double& y) const {
  x = ((ax * u + bx) * u + cx) * u;
  y = ((ay * u + by) * u + cy) * u + z0;
}

double TgridEdge::findU(double x) {
  // The first sample at or past x (the abscissas rise along the curve).
  const int32_t n = std::max(fsteps, 1);
  int32_t i = 1;
  if (frising) {
    // From the sample near x's share of the curve, the same one the search
    // below finds over abscissas that never fall.
    i = !(x > 0) ? 1 : x >= 1 ? n : std::clamp(int32_t(x * fsteps) + 1, 1, n);
    while (i > 1 && !(xs[size_t(i) - 1] < x)) --i;
    while (i < n && xs[size_t(i)] < x) ++i;
  } else {
    i = int32_t(std::lower_bound(xs.begin() + 1, xs.begin() + n, x) - xs.begin());
  }
  const double w = xs[size_t(i)] - xs[size_t(i) - 1];
  localU = w != 0 ? (x - xs[size_t(i) - 1]) / w : 0;
  return i - 1 + localU;
}

double TgridEdge::findTrueZ(double x) {
  double bx_ = 0, y = 0;
  BezierPt(findU(x) / fsteps, bx_, y);
  return y;
}

double TgridEdge::findZ(double x, double& straight) {
  straight = z0 + x * (z3 - z0);
  return findTrueZ(x);
}

// ---- TgridGeom3 ----

TgridGeom3::TgridGeom3(TwantZ onWantz) : pl(std::make_unique<TplaneMin>()) {
  fonWantz = std::move(onWantz);
  getLineman();
  setsteps(10);
}

// A kept cell: its nodes, its four edges and a small hash table of its
// readings across (by the bits of the position), emptied when it fills.
struct TgridGeom3::Tcell {
  static constexpr int32_t kSlots = 128, kMost = 48;
  int32_t col = INT32_MIN, row = INT32_MIN;
  double gz[4][4] = {};
  bool allZero = true, valid = true;
  TgridEdge bottom, top, left, right;
  Treading across[kSlots] = {};
  uint64_t used[kSlots / 64] = {}; // a bit for each slot of `across` in use
  int32_t count = 0;
  static size_t slotOf(uint64_t bits) { return size_t((bits * 0x9E3779B97F4A7C15ull) >> 57); }
  bool inUse(size_t i) const { return (used[i >> 6] >> (i & 63)) & 1; }
  void empty() {
    for (uint64_t& u : used) u = 0;
    count = 0;
  }
  const Treading* find(double at) const {
    const uint64_t bits = std::bit_cast<uint64_t>(at); // -0 is not 0 here
    for (size_t i = slotOf(bits);; i = (i + 1) & (kSlots - 1)) {
      if (!inUse(i)) return nullptr;
      if (std::bit_cast<uint64_t>(across[i].at) == bits) return &across[i];
    }
  }
  void add(const Treading& v) {
    if (count >= kMost) empty();
    size_t i = slotOf(std::bit_cast<uint64_t>(v.at));
    while (inUse(i)) i = (i + 1) & (kSlots - 1);
    across[i] = v;
    used[i >> 6] |= uint64_t(1) << (i & 63);
    ++count;
  }
};

namespace {

// Slots of kept cells: a row of a view's cells lands in distinct slots.
constexpr size_t kGeom3Cells = 512;

} // namespace

TgridGeom3::~TgridGeom3() = default;

TgridGeom3::Tcell* TgridGeom3::keptCell(int32_t col, int32_t row) {
  if (!fcells) fcells = std::make_unique<Tcell[]>(kGeom3Cells);
  return &fcells[(uint32_t(col) + uint32_t(row) * 181u) & (kGeom3Cells - 1)];
}

namespace {

// The slope of the plane through a place's three probes of heights za, zb
// and zc: the normal TplaneMin::init finds through them, the differences of
// their places being the column's (`a`) and the row's (`w`); the slope's
// tangent when `tangent`.
template <class Line>
double probesSlope(const Line& a, const Line& w, double za, double zb, double zc, bool tangent) {
  const double pa = w.w[1] * (zb - zc) + w.w[2] * (zc - za) + w.w[3] * (za - zb);
  const double pb = za * a.d[0] + zb * a.d[1] + zc * a.d[2];
  const double pc = a.w[1] * w.d[0] + a.w[2] * w.d[1] + a.w[3] * w.d[2];
  if (tangent) {
    const double h = std::sqrt(pa * pa + pb * pb);
    return h == 0 ? 0 : h / std::fabs(pc);
  }
  return TplaneMin::slopeOf(pa, pb, pc);
}

} // namespace

void TgridGeom3::setsteps(int32_t n) {
  fsteps = n < 10 ? 10 : n;
  for (TgridEdge* e : {&topE, &leftE, &bottomE, &rightE}) e->setSteps(fsteps);
  fhave = false;
  nacross = ndown = 0;
  fcur = nullptr;
  if (fcells)
    for (size_t i = 0; i < kGeom3Cells; ++i) fcells[i].col = fcells[i].row = INT32_MIN;
}

void TgridGeom3::enter(int32_t col, int32_t row) {
  nacross = ndown = 0;
  fcur = nullptr;
  Tcell* kept = fixedNodes ? keptCell(col, row) : nullptr;
  if (kept && kept->col == col && kept->row == row) {
    std::copy(&kept->gz[0][0], &kept->gz[0][0] + 16, &gz[0][0]);
    allZero = kept->allZero, valid = kept->valid;
    fcur = kept;
    lastCol = col;
    lastRow = row;
    fhave = true;
    allValid = allValid && valid;
    return;
  }
  allZero = true;
  valid = true;
  static constexpr int take[12][2] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                      {0, 2}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}};
  // A kept cell above or below whose nodes all had heights holds eight of
  // this cell's twelve: only the other four are fetched.
  const Tcell* nextTo = nullptr;
  int32_t shift = 0; // the kept cell's node row of this cell's row j is j - shift
  if (kept) {
    for (const int32_t dr : {1, -1}) {
      const Tcell* n = keptCell(col, row + dr);
      if (n->col == col && n->row == row + dr && n->valid) {
        nextTo = n;
        shift = dr;
        break;
      }
    }
  }
  for (const auto& ij : take) {
    // the node's place in the kept cell, which fetched it unless a corner
    const int32_t j = ij[1] - shift;
    if (nextTo && j >= 0 && j <= 3 && (ij[0] == 1 || ij[0] == 2 || j == 1 || j == 2)) {
      gz[ij[0]][ij[1]] = nextTo->gz[ij[0]][j];
    } else {
      requestedcol = col - 1 + ij[0];
      requestedrow = row - 1 + ij[1];
      requestedZ = 0;
      if (fonWantz) fonWantz(this);
      gz[ij[0]][ij[1]] = requestedZ;
      if (requestedZ == -999) valid = false;
    }
    if (gz[ij[0]][ij[1]] != 0) allZero = false;
  }
  if (!allZero) {
    auto edge = [&](TgridEdge& e, double h0, double h1, double h2, double h3) {
      e.f = 0.4;
      e.init(fsteps, h1, h1 + (h2 - h0) * 0.2, h2 + (h1 - h3) * 0.2, h2);
    };
    edge(kept ? kept->bottom : bottomE, gz[0][1], gz[1][1], gz[2][1], gz[3][1]);
    edge(kept ? kept->top : topE, gz[0][2], gz[1][2], gz[2][2], gz[3][2]);
    edge(kept ? kept->left : leftE, gz[1][0], gz[1][1], gz[1][2], gz[1][3]);
    edge(kept ? kept->right : rightE, gz[2][0], gz[2][1], gz[2][2], gz[2][3]);
  }
  if (kept) {
    kept->col = col, kept->row = row;
    std::copy(&gz[0][0], &gz[0][0] + 16, &kept->gz[0][0]);
    kept->allZero = allZero, kept->valid = valid;
    kept->empty();
    fcur = kept;
  }
  lastCol = col;
  lastRow = row;
  fhave = true;
  allValid = allValid && valid;
}

const TgridGeom3::Treading* TgridGeom3::recall(const Treading* r, int32_t n, double at) {
  for (int32_t i = 0; i < n; ++i)
    if (std::bit_cast<uint64_t>(r[i].at) == std::bit_cast<uint64_t>(at)) // -0 is not 0 here
      return &r[i];
  return nullptr;
}

void TgridGeom3::keep(Treading* r, int32_t& n, const Treading& v) {
  if (n < kReadings) {
    r[n++] = v;
    return;
  }
  for (int32_t i = 1; i < kReadings; ++i) r[i - 1] = r[i];
  r[kReadings - 1] = v;
}

double TgridGeom3::patch(double ux, double uy) {
  Treading na, nd; // readings made now
  const Treading* a = fcur ? fcur->find(ux) : recall(facross, nacross, ux);
  if (!a) {
    na.at = ux;
    na.z1 = (fcur ? fcur->bottom : bottomE).findZ(ux, na.s1);
    na.z2 = (fcur ? fcur->top : topE).findZ(ux, na.s2);
    if (fcur)
      fcur->add(na);
    else
      keep(facross, nacross, na);
    a = &na;
  }
  const Treading* d = recall(fdown, ndown, uy);
  if (!d) {
    nd.at = uy;
    nd.z1 = (fcur ? fcur->left : leftE).findZ(uy, nd.s1);
    nd.z2 = (fcur ? fcur->right : rightE).findZ(uy, nd.s2);
    keep(fdown, ndown, nd);
    d = &nd;
  }
  const double zb = a->z1, zt = a->z2;
  const double zl = d->z1, sl = d->s1, zr = d->z2, sr = d->s2;
  return zb + uy * (zt - zb) + (zl - sl) + ux * ((zr - sr) - (zl - sl));
}

double TgridGeom3::getZ(double col, double row) {
  const int32_t c = geom3dTrunc(col), r = geom3dTrunc(row);
  init(c, r);
  if (allZero) return 0;
  return patch(col - c, row - r);
}

double TgridGeom3::getZ(double col, double row, double cellsize, double& slope, double& bearing) {
  return getZ(col, row, cellsize, slope, &bearing);
}

double TgridGeom3::getZ(double col, double row, double cellsize, double& slope, double* bearing) {
  const double zAt = getZ(col, row);
  if (allZero) {
    slope = 0;
    if (bearing) *bearing = 0;
    return 0;
  }
  constexpr double d = 0.0001;
  double c1 = col, r1 = row;
  const double tc = geom3dWhole(col), tr = geom3dWhole(row);
  const double fc = col - tc, fr = row - tr;
  if (fc > 1 - d || fr > 1 - d) {
    if (fc >= 1 - d) c1 = tc + 1 - d - 0.00001;
    if (fr >= 1 - d) r1 = tr + 1 - d - 0.00001;
  }
  // The first probe is the point itself unless it was moved into the cell.
  const double za = c1 == col && r1 == row ? zAt : getZ(c1, r1);
  const double zb = getZ(c1 + d / 4, r1 + d);
  const double zc = getZ(c1 + d, r1 + d / 2);
  pl->init(c1 * cellsize, r1 * cellsize, za, (c1 + d / 4) * cellsize, (r1 + d) * cellsize, zb,
           (c1 + d) * cellsize, (r1 + d / 2) * cellsize, zc);
  if (bearing)
    pl->slopeBearing(slope, *bearing);
  else
    slope = pl->slope();
  // Back to the point's cell, should a probe have left it.
  init(geom3dTrunc(col), geom3dTrunc(row));
  return zAt;
}

namespace {

// Where getZ's slope probes of a point lie along one axis of its cell: the
// point, the first probe (the point, or moved back into the cell when it
// lies within a probe's step of the cell's far side) and the two probes a
// step on from the first. Not ok when the point lies exactly on the moving
// edge, where whether it moves depends on the other axis, or when a probe
// leaves the cell.
bool geom3dProbes(double v, int32_t cell, double step2, double step3, double (&at)[4]) {
  constexpr double d = 0.0001;
  const double t = geom3dWhole(v), f = v - t;
  if (f == 1 - d) return false;
  const double v1 = f > 1 - d ? t + 1 - d - 0.00001 : v;
  at[0] = v, at[1] = v1, at[2] = v1 + step2, at[3] = v1 + step3;
  for (double p : at)
    if (geom3dTrunc(p) != cell) return false;
  return true;
}

} // namespace

size_t TgridGeom3::cellSlopes(const double* us, int32_t nu, const double* vs, int32_t nv,
                              double cellsize, double* z, double* slope, uint8_t* done,
                              size_t stride, bool tangent) {
  if (nu < 1 || nv < 1) return 0;
  const int32_t c = lastCol, r = lastRow;
  if (!fhave) {
    for (int32_t j = 0; j < nv; ++j) std::fill_n(done + size_t(j) * stride, size_t(nu), 0);
    return 0;
  }
  if (allZero) {
    for (int32_t j = 0; j < nv; ++j) {
      const size_t o = size_t(j) * stride;
      std::fill_n(z + o, size_t(nu), 0.0);
      std::fill_n(slope + o, size_t(nu), 0.0);
      std::fill_n(done + o, size_t(nu), 1);
    }
    return size_t(nu) * size_t(nv);
  }
  constexpr double d = 0.0001;
  TgridEdge &bottom = fcur ? fcur->bottom : bottomE, &top = fcur ? fcur->top : topE;
  TgridEdge &left = fcur ? fcur->left : leftE, &right = fcur ? fcur->right : rightE;
  // The probes' places along a column (row) of points, and their step
  // positions on edges shaped as e: kept for the next cell when its column
  // (row) of points and the edges' shaping are the same, as they are down
  // a column of cells.
  auto place = [](TprobeLines& p, const double* at, int32_t n, int32_t cell, double step2,
                  double step3, TgridEdge& e) {
    if (p.cell == cell && p.f == e.f && p.steps == e.fsteps && p.lines.size() == size_t(n) &&
        std::equal(at, at + n, p.from.begin(), [](double a, double b) {
          return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
        }))
      return;
    p.cell = cell, p.f = e.f, p.steps = e.fsteps;
    p.from.assign(at, at + n);
    p.lines.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      TprobeLine& a = p.lines[size_t(i)];
      a.ok = geom3dProbes(at[i], cell, step2, step3, a.at);
      if (!a.ok) continue;
      a.still = a.at[1] == at[i]; // the first probe is the point
      for (int k = 0; k < 4; ++k) {
        a.u[k] = a.at[k] - cell;
        a.step[k] = e.findU(a.u[k]);
      }
    }
  };
  // An edge's height where its step position is `step`, as findTrueZ finds
  // it; an edge shaped otherwise than the places were found for searches.
  auto height = [](TgridEdge& e, const TprobeLines& p, const TprobeLine& a, int k) {
    if (e.f != p.f || e.fsteps != p.steps) return e.findTrueZ(a.u[k]);
    double x = 0, z = 0;
    e.BezierPt(a.step[k] / e.fsteps, x, z);
    return z;
  };
  // The readings patch() takes: a column's across, a row's down, their
  // places kept for each column (row) of cells by its position.
  if (!fprobeSlots) fprobeSlots = std::make_unique<TprobeLines[]>(2 * kProbeSlots);
  TprobeLines& facrossLines = fprobeSlots[uint32_t(c) & (kProbeSlots - 1)];
  TprobeLines& fdownLines = fprobeSlots[kProbeSlots + (uint32_t(r) & (kProbeSlots - 1))];
  place(facrossLines, us, nu, c, d / 4, d, bottom);
  place(fdownLines, vs, nv, r, d, d / 2, left);
  // patch() at probe k of a column a and a row w is
  //   zb + uy * (zt - zb) + (zl - sl) + ux * ((zr - sr) - (zl - sl))
  // of the bottom and top edges' heights across (zb, zt at ux) and the left
  // and right edges' heights and chords down (zl, sl, zr, sr at uy): its
  // terms in brackets are a column's or a row's alone.
  for (TprobeLine& a : facrossLines.lines) {
    if (!a.ok) continue;
    for (int k = 0; k < 4; ++k) {
      a.z[k] = height(bottom, facrossLines, a, k);
      a.t1[k] = height(top, facrossLines, a, k) - a.z[k];
      a.w[k] = a.at[k] * cellsize;
    }
    a.d[0] = a.w[2] - a.w[3], a.d[1] = a.w[3] - a.w[1], a.d[2] = a.w[1] - a.w[2];
  }
  for (TprobeLine& w : fdownLines.lines) {
    if (!w.ok) continue;
    for (int k = 0; k < 4; ++k) {
      const double u = w.u[k];
      // as findZ gives the chords
      const double sl = left.z0 + u * (left.z3 - left.z0),
                   sr = right.z0 + u * (right.z3 - right.z0);
      w.z[k] = height(left, fdownLines, w, k) - sl;
      w.t1[k] = (height(right, fdownLines, w, k) - sr) - w.z[k];
      w.w[k] = w.at[k] * cellsize;
    }
    w.d[0] = w.w[2] - w.w[3], w.d[1] = w.w[3] - w.w[1], w.d[2] = w.w[1] - w.w[2];
  }
  size_t answered = 0;
  for (int32_t j = 0; j < nv; ++j) {
    const TprobeLine& w = fdownLines.lines[size_t(j)];
    const size_t o = size_t(j) * stride;
    for (int32_t i = 0; i < nu; ++i) {
      const TprobeLine& a = facrossLines.lines[size_t(i)];
      if (!a.ok || !w.ok) {
        done[o + size_t(i)] = 0;
        continue;
      }
      // patch(), term for term
      auto at = [&](int k) { return a.z[k] + w.u[k] * a.t1[k] + w.z[k] + a.u[k] * w.t1[k]; };
      const double zAt = at(0);
      if (zAt == -999) { // the mark of no data: getZ's caller decides
        done[o + size_t(i)] = 0;
        continue;
      }
      const double za = a.still && w.still ? zAt : at(1);
      z[o + size_t(i)] = zAt;
      slope[o + size_t(i)] = probesSlope(a, w, za, at(2), at(3), tangent);
      done[o + size_t(i)] = 1;
      ++answered;
    }
  }
  return answered;
}

namespace {

// The fields of rowSlopes' lines across, each a row of the points': the four
// probes' curve parameters and places in the cell, the three probes' places
// in world units and their differences, and whether the first probe is the
// point (1) and the line is placed (1).
enum : int32_t {
  kRowP = 0,
  kRowU = 4,
  kRowW = 8, // probes 1 to 3
  kRowD = 11,
  kRowStill = 14,
  kRowOk = 15,
  kRowFields = 16
};

#if defined(__x86_64__)
// One edge curve's terms four cells at a time, as rowSlopes' Curve.
struct Curve4 {
  __m256d z0, z3, cy, by, ay;
};

__attribute__((target("avx2"))) inline Curve4 curve4(__m256d h0, __m256d h1, __m256d h2,
                                                     __m256d h3) {
  const __m256d fifth = _mm256_set1_pd(0.2), three = _mm256_set1_pd(3);
  const __m256d z1 = _mm256_add_pd(h1, _mm256_mul_pd(_mm256_sub_pd(h2, h0), fifth));
  const __m256d z2 = _mm256_add_pd(h2, _mm256_mul_pd(_mm256_sub_pd(h1, h3), fifth));
  Curve4 c;
  c.z0 = h1, c.z3 = h2;
  c.cy = _mm256_mul_pd(three, _mm256_sub_pd(z1, c.z0));
  c.by = _mm256_sub_pd(_mm256_mul_pd(three, _mm256_sub_pd(z2, z1)), c.cy);
  c.ay = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(c.z3, c.z0), c.cy), c.by);
  return c;
}

__attribute__((target("avx2"))) inline __m256d curveAt4(const Curve4& c, __m256d u) {
  return _mm256_add_pd(
      _mm256_mul_pd(
          _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(c.ay, u), c.by), u), c.cy), u),
      c.z0);
}

// rowSlopes' slopes (as tangents) of the points i..i + 3 of consecutive
// cells c..c + 3 (their first node column k0 in the rows of nodes), by the
// rows of points down: false, having written nothing, where any of the
// four cannot be answered so (a node not given, a cell of heights all 0, a
// height that is the mark of no data), for the plain form to take them.
__attribute__((target("avx2"))) bool
rowSlopes4(const double* fields, size_t nu, int32_t i, const double* const (&nodes)[4], int64_t k0,
           int32_t nv, const double* downU, const double* downP, const double* downW,
           const double* downD, const uint8_t* downStill, const uint8_t* downOk, double* z,
           double* slope, uint8_t* done, size_t stride) {
#define KV_ROW_FIELD(f) _mm256_loadu_pd(fields + size_t(f) * nu + size_t(i))
  __m256d h[4][4]; // h[row][column] of the four cells, column 0 the cell's west neighbour
  __m256d nan = _mm256_setzero_pd(), nonzero = _mm256_setzero_pd();
  const __m256d zero = _mm256_setzero_pd();
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t q = 0; q < 4; ++q) {
      if ((r == 0 || r == 3) && (q == 0 || q == 3)) {
        h[r][q] = zero; // a corner: not one of the twelve
        continue;
      }
      h[r][q] = _mm256_loadu_pd(nodes[r] + k0 + q);
      nan = _mm256_or_pd(nan, _mm256_cmp_pd(h[r][q], h[r][q], _CMP_UNORD_Q));
      nonzero = _mm256_or_pd(nonzero, _mm256_cmp_pd(h[r][q], zero, _CMP_NEQ_UQ));
    }
  if (_mm256_movemask_pd(nan) != 0 || _mm256_movemask_pd(nonzero) != 0xF) return false;
  const Curve4 bottom = curve4(h[1][0], h[1][1], h[1][2], h[1][3]);
  const Curve4 top = curve4(h[2][0], h[2][1], h[2][2], h[2][3]);
  const Curve4 left = curve4(h[0][1], h[1][1], h[2][1], h[3][1]);
  const Curve4 right = curve4(h[0][2], h[1][2], h[2][2], h[3][2]);
  // the points' readings across: probe 1 is probe 0 where the point is
  __m256d az[4], at1[4], au[4];
  const __m256d aStill = _mm256_cmp_pd(KV_ROW_FIELD(kRowStill), zero, _CMP_NEQ_OQ);
  for (int32_t k = 0; k < 4; ++k) {
    const __m256d p = KV_ROW_FIELD(kRowP + k);
    az[k] = curveAt4(bottom, p);
    at1[k] = _mm256_sub_pd(curveAt4(top, p), az[k]);
    au[k] = KV_ROW_FIELD(kRowU + k);
  }
  const __m256d aw1 = KV_ROW_FIELD(kRowW), aw2 = KV_ROW_FIELD(kRowW + 1),
                aw3 = KV_ROW_FIELD(kRowW + 2);
  const __m256d ad0 = KV_ROW_FIELD(kRowD), ad1 = KV_ROW_FIELD(kRowD + 1),
                ad2 = KV_ROW_FIELD(kRowD + 2);
#undef KV_ROW_FIELD
  const __m256d noData = _mm256_set1_pd(-999);
  const __m256d sign = _mm256_set1_pd(-0.0);
  alignas(32) double zs[64][4], ss[64][4];
  const int32_t rows = std::min(nv, 64);
  for (int32_t j = 0; j < rows; ++j) {
    if (!downOk[j]) continue;
    const double* wu = downU + 4 * size_t(j);
    const double* wp = downP + 4 * size_t(j);
    const double* ww = downW + 4 * size_t(j); // probes 0 to 3
    const double* wd = downD + 3 * size_t(j);
    __m256d wz[4], wt1[4];
    for (int32_t k = 0; k < 4; ++k) {
      const __m256d u = _mm256_set1_pd(wu[k]), p = _mm256_set1_pd(wp[k]);
      const __m256d sl = _mm256_add_pd(left.z0, _mm256_mul_pd(u, _mm256_sub_pd(left.z3, left.z0)));
      const __m256d sr =
          _mm256_add_pd(right.z0, _mm256_mul_pd(u, _mm256_sub_pd(right.z3, right.z0)));
      wz[k] = _mm256_sub_pd(curveAt4(left, p), sl);
      wt1[k] = _mm256_sub_pd(_mm256_sub_pd(curveAt4(right, p), sr), wz[k]);
    }
    // patch(), term for term, at each probe
    __m256d at[4];
    for (int32_t k = 0; k < 4; ++k)
      at[k] = _mm256_add_pd(
          _mm256_add_pd(_mm256_add_pd(az[k], _mm256_mul_pd(_mm256_set1_pd(wu[k]), at1[k])), wz[k]),
          _mm256_mul_pd(au[k], wt1[k]));
    const __m256d zAt = at[0];
    if (_mm256_movemask_pd(_mm256_cmp_pd(zAt, noData, _CMP_EQ_OQ)) != 0) return false;
    const __m256d both = downStill[j] ? aStill : zero;
    const __m256d za = _mm256_blendv_pd(at[1], zAt, both);
    const __m256d zb = at[2], zc = at[3];
    const __m256d pa =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(ww[1]), _mm256_sub_pd(zb, zc)),
                                    _mm256_mul_pd(_mm256_set1_pd(ww[2]), _mm256_sub_pd(zc, za))),
                      _mm256_mul_pd(_mm256_set1_pd(ww[3]), _mm256_sub_pd(za, zb)));
    const __m256d pb = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(za, ad0), _mm256_mul_pd(zb, ad1)),
                                     _mm256_mul_pd(zc, ad2));
    const __m256d pc = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(aw1, _mm256_set1_pd(wd[0])),
                                                   _mm256_mul_pd(aw2, _mm256_set1_pd(wd[1]))),
                                     _mm256_mul_pd(aw3, _mm256_set1_pd(wd[2])));
    const __m256d hh = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(pa, pa), _mm256_mul_pd(pb, pb)));
    const __m256d t = _mm256_div_pd(hh, _mm256_andnot_pd(sign, pc));
    _mm256_store_pd(zs[j], zAt);
    _mm256_store_pd(ss[j], _mm256_blendv_pd(t, zero, _mm256_cmp_pd(hh, zero, _CMP_EQ_OQ)));
  }
  for (int32_t j = 0; j < rows; ++j) {
    if (!downOk[j]) continue;
    const size_t o = size_t(j) * stride + size_t(i);
    std::copy_n(zs[j], 4, z + o);
    std::copy_n(ss[j], 4, slope + o);
    std::fill_n(done + o, 4, uint8_t(1));
  }
  return true;
}
#endif

} // namespace

size_t TgridGeom3::rowSlopes(const double* us, int32_t nu, const double* vs, int32_t nv,
                             int32_t row, const double* const (&nodes)[4], int32_t nodeC0,
                             int32_t nodeCols, double cellsize, double* z, double* slope,
                             uint8_t* done, size_t stride, bool tangent) {
  if (nu < 1 || nv < 1) return 0;
  constexpr double d = 0.0001;
  // The edges' shaping, as enter gives every edge: their step positions
  // are those of any edge so shaped.
  TgridEdge shape;
  shape.f = 0.4;
  shape.init(fsteps, 0, 0, 0, 0);
  auto same = [](const double* at, int32_t n, const std::vector<double>& from) {
    return from.size() == size_t(n) && std::equal(at, at + n, from.begin(), [](double a, double b) {
             return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
           });
  };
  // A line's probes as cellSlopes places them, with their curve parameters.
  auto place = [&](TprobeLine& a, double at, int32_t cell, double step2, double step3,
                   double* param) {
    a.ok = geom3dProbes(at, cell, step2, step3, a.at);
    if (!a.ok) return;
    a.still = a.at[1] == at;
    for (int k = 0; k < 4; ++k) {
      a.u[k] = a.at[k] - cell;
      a.step[k] = shape.findU(a.u[k]);
      param[k] = a.step[k] / shape.fsteps;
      a.w[k] = a.at[k] * cellsize;
    }
    a.d[0] = a.w[2] - a.w[3], a.d[1] = a.w[3] - a.w[1], a.d[2] = a.w[1] - a.w[2];
  };
  TprobeLines& across = frowAcross;
  if (!(across.steps == shape.fsteps && across.f == cellsize && same(us, nu, across.from))) {
    across.steps = shape.fsteps, across.f = cellsize;
    across.from.assign(us, us + nu);
    across.lines.assign(size_t(nu), TprobeLine{});
    frowCells.assign(size_t(nu), INT32_MIN);
    frowParams.assign(4 * size_t(nu), 0);
    frowFields.assign(kRowFields * size_t(nu), 0);
    for (int32_t i = 0; i < nu; ++i) {
      if (!(std::fabs(us[i]) < 2e9)) continue;
      const int32_t c = int32_t(us[i]); // truncated toward zero
      frowCells[size_t(i)] = c;
      TprobeLine& a = across.lines[size_t(i)];
      const double* p = frowParams.data() + 4 * size_t(i);
      place(a, us[i], c, d / 4, d, frowParams.data() + 4 * size_t(i));
      auto field = [&](int32_t f) -> double& {
        return frowFields[size_t(f) * size_t(nu) + size_t(i)];
      };
      for (int k = 0; k < 4; ++k) field(kRowP + k) = p[k], field(kRowU + k) = a.u[k];
      for (int k = 0; k < 3; ++k) field(kRowW + k) = a.w[k + 1], field(kRowD + k) = a.d[k];
      field(kRowStill) = a.still ? 1 : 0;
      field(kRowOk) = a.ok ? 1 : 0;
    }
  }
  TprobeLines& down = frowDown;
  if (!(down.steps == shape.fsteps && down.f == cellsize && down.cell == row &&
        same(vs, nv, down.from))) {
    down.steps = shape.fsteps, down.f = cellsize, down.cell = row;
    down.from.assign(vs, vs + nv);
    down.lines.assign(size_t(nv), TprobeLine{});
    frowDownParams.assign(4 * size_t(nv), 0);
    for (int32_t j = 0; j < nv; ++j)
      place(down.lines[size_t(j)], vs[j], row, d, d / 2, frowDownParams.data() + 4 * size_t(j));
  }
  // An edge through h1 and h2 shaped by h0 and h3, as enter and
  // TgridEdge::init shape it: its height at curve parameter u as BezierPt
  // gives it, and its chord's ends.
  struct Curve {
    double z0, z3, cy, by, ay;
    Curve(double h0, double h1, double h2, double h3) {
      const double z1 = h1 + (h2 - h0) * 0.2, z2 = h2 + (h1 - h3) * 0.2;
      z0 = h1, z3 = h2;
      cy = 3 * (z1 - z0);
      by = 3 * (z2 - z1) - cy;
      ay = z3 - z0 - cy - by;
    }
    double at(double u) const { return ((ay * u + by) * u + cy) * u + z0; }
  };
  size_t answered = 0;
  double wz[4], wt1[4], az[4], at1[4];
#if defined(__x86_64__)
  // The lines down as the four-at-a-time form reads them.
  const bool four = tangent && nv <= 64 && vec4Avx2();
  double downU[4 * 64], downW[4 * 64], downD[3 * 64];
  uint8_t downStill[64], downOk[64];
  int32_t rowsOk = 0;
  if (four)
    for (int32_t j = 0; j < nv; ++j) {
      const TprobeLine& w = down.lines[size_t(j)];
      std::copy_n(w.u, 4, downU + 4 * j);
      std::copy_n(w.w, 4, downW + 4 * j);
      std::copy_n(w.d, 3, downD + 3 * j);
      downStill[j] = w.still, downOk[j] = w.ok;
      rowsOk += w.ok;
    }
#endif
  for (int32_t i0 = 0, i1 = 0; i0 < nu; i0 = i1) {
    const int32_t c = frowCells[size_t(i0)];
    for (i1 = i0 + 1; i1 < nu && frowCells[size_t(i1)] == c;) ++i1;
    if (c == INT32_MIN) continue;
    const int64_t k0 = int64_t(c) - 1 - nodeC0;
    if (k0 < 0 || k0 + 4 > nodeCols) continue;
#if defined(__x86_64__)
    // Four points alone in four cells side by side, at once.
    if (four && i1 == i0 + 1 && i0 + 4 <= nu && k0 + 7 <= nodeCols && c <= INT32_MAX - 3) {
      bool group = i0 + 4 == nu || frowCells[size_t(i0) + 4] != c + 3;
      for (int32_t l = 0; l < 4 && group; ++l)
        group = frowCells[size_t(i0 + l)] == c + l && across.lines[size_t(i0 + l)].ok &&
                !done[size_t(i0 + l)];
      if (group &&
          rowSlopes4(frowFields.data(), size_t(nu), i0, nodes, k0, nv, downU, frowDownParams.data(),
                     downW, downD, downStill, downOk, z, slope, done, stride)) {
        answered += 4 * size_t(rowsOk);
        i1 = i0 + 4;
        continue;
      }
    }
#endif
    const double* n0 = nodes[0] + k0;
    const double* n1 = nodes[1] + k0;
    const double* n2 = nodes[2] + k0;
    const double* n3 = nodes[3] + k0;
    // the twelve nodes enter fetches
    const double twelve[12] = {n0[1], n0[2], n1[0], n1[1], n1[2], n1[3],
                               n2[0], n2[1], n2[2], n2[3], n3[1], n3[2]};
    bool given = true, allZero = true;
    for (const double h : twelve) {
      given = given && !std::isnan(h);
      allZero = allZero && h == 0;
    }
    if (!given) continue;
    if (allZero) {
      for (int32_t j = 0; j < nv; ++j) {
        const size_t o = size_t(j) * stride;
        for (int32_t i = i0; i < i1; ++i) {
          z[o + size_t(i)] = 0, slope[o + size_t(i)] = 0;
          if (!done[o + size_t(i)]) ++answered;
          done[o + size_t(i)] = 1;
        }
      }
      continue;
    }
    const Curve bottom(n1[0], n1[1], n1[2], n1[3]), top(n2[0], n2[1], n2[2], n2[3]);
    const Curve left(n0[1], n1[1], n2[1], n3[1]), right(n0[2], n1[2], n2[2], n3[2]);
    for (int32_t j = 0; j < nv; ++j) {
      const TprobeLine& w = down.lines[size_t(j)];
      if (!w.ok) continue;
      const double* pw = frowDownParams.data() + 4 * size_t(j);
      // (a probe that is the point itself has the point's readings)
      for (int k = 0; k < 4; ++k) {
        if (k == 1 && w.still) {
          wz[1] = wz[0], wt1[1] = wt1[0];
          continue;
        }
        const double u = w.u[k];
        const double sl = left.z0 + u * (left.z3 - left.z0),
                     sr = right.z0 + u * (right.z3 - right.z0);
        wz[k] = left.at(pw[k]) - sl;
        wt1[k] = (right.at(pw[k]) - sr) - wz[k];
      }
      const size_t o = size_t(j) * stride;
      for (int32_t i = i0; i < i1; ++i) {
        const TprobeLine& a = across.lines[size_t(i)];
        if (!a.ok) continue;
        const double* pa_ = frowParams.data() + 4 * size_t(i);
        for (int k = 0; k < 4; ++k) {
          if (k == 1 && a.still) {
            az[1] = az[0], at1[1] = at1[0];
            continue;
          }
          az[k] = bottom.at(pa_[k]);
          at1[k] = top.at(pa_[k]) - az[k];
        }
        // patch(), term for term
        auto at = [&](int k) { return az[k] + w.u[k] * at1[k] + wz[k] + a.u[k] * wt1[k]; };
        const double zAt = at(0);
        if (zAt == -999) continue; // the mark of no data: getZ's caller decides
        const double za = a.still && w.still ? zAt : at(1);
        z[o + size_t(i)] = zAt;
        slope[o + size_t(i)] = probesSlope(a, w, za, at(2), at(3), tangent);
        if (!done[o + size_t(i)]) ++answered;
        done[o + size_t(i)] = 1;
      }
    }
  }
  return answered;
}

} // namespace korvane
