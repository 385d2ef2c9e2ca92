// Transverse Mercator family: Ttm (axes, origin, getXY, getLL, arc), TuTM and
// Taus. The projection is the Krueger series in the third flattening n to
// sixth order, in the form of Poder and Engsager (KMS, "Transverse Mercator
// projection", also the EPSG guidance's method 9807 and Karney 2011): geodetic
// latitude to the Gaussian conformal sphere, the spherical transverse
// Mercator, and the complex series to the ellipsoid. Its error stays below a
// micrometre within 30 degrees of the central meridian and the inverse is
// closed-form. The meridional arc `arc` keeps the Ordnance Survey series.
// Also the family's operations for the projection table: kTmOps, kUtmOps,
// kAusOps and kAusBaseOps.
#include <algorithm>
#include <cmath>
#include <string>

#include "coords/r_LL_math.h"
#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr double kTmDegToRad = 0.017453292519943295;
constexpr double kTmRadToDeg = 57.29577951308232;
} // namespace

Ttm::Ttm() : TzqObject("tm") {}
Ttm::~Ttm() = default;

void Ttm::setDatum(Tdatum* value) {
  fdatum = value;
  if (value) init(value->param.a, value->param.b);
}

void Ttm::init(double aAxis, double bAxis) {
  a = aAxis;
  b = bAxis;
  n = a + b != 0 ? (a - b) / (a + b) : 0;
  e2 = a != 0 ? 1 - (b / a) * (b / a) : 0;
}

void Ttm::setRefLatitude(double degrees) {
  flat0 = degrees;
  lat0 = degrees * kTmDegToRad;
}

void Ttm::setRefLongitude(double degrees) {
  flong0 = degrees;
  long0 = degrees * kTmDegToRad;
}

double Ttm::arc(double phi) const {
  const double d = phi - lat0, s = phi + lat0;
  const double n2 = n * n, n3 = n2 * n;
  return b * F0 *
         ((1 + n + 5.0 / 4 * n2 + 5.0 / 4 * n3) * d -
          (3 * n + 3 * n2 + 21.0 / 8 * n3) * std::sin(d) * std::cos(s) +
          (15.0 / 8 * n2 + 15.0 / 8 * n3) * std::sin(2 * d) * std::cos(2 * s) -
          35.0 / 24 * n3 * std::sin(3 * d) * std::cos(3 * s));
}

namespace {

// The complex series stops being meaningful this far from the central
// meridian on the sphere (about 90 degrees of longitude at the equator).
constexpr double kMaxCe = 2.623395162778;

// B + sum p[k] sin(2(k+1)B) by Clenshaw summation.
double gatg(const double* p, double B) {
  const double c2 = 2 * std::cos(2 * B);
  double h = 0, h1 = p[5], h2 = 0;
  for (int k = 4; k >= 0; --k) {
    h = -h2 + c2 * h1 + p[k];
    h2 = h1;
    h1 = h;
  }
  return B + h * std::sin(2 * B);
}

// sum a[k] sin((k+1) arg) by Clenshaw summation.
double clens(const double* a, double arg) {
  const double r = 2 * std::cos(arg);
  double hr = a[5], hr1 = 0, hr2 = 0;
  for (int k = 4; k >= 0; --k) {
    hr2 = hr1;
    hr1 = hr;
    hr = -hr2 + r * hr1 + a[k];
  }
  return std::sin(arg) * hr;
}

// sum a[k] sin((k+1)(re + i im)), real part into dr and imaginary into di.
void clenS(const double* a, double re, double im, double& dr, double& di) {
  const double sr = std::sin(re), cr = std::cos(re);
  const double shi = std::sinh(im), chi = std::cosh(im);
  const double r = 2 * cr * chi, i = -2 * sr * shi;
  double hr = a[5], hi = 0, hr1 = 0, hi1 = 0, hr2 = 0, hi2 = 0;
  for (int k = 4; k >= 0; --k) {
    hr2 = hr1;
    hi2 = hi1;
    hr1 = hr;
    hi1 = hi;
    hr = -hr2 + r * hr1 - i * hi1 + a[k];
    hi = -hi2 + i * hr1 + r * hi1;
  }
  const double pr = sr * chi, pi = cr * shi;
  dr = pr * hr - pi * hi;
  di = pr * hi + pi * hr;
}

// Sine and cosine; Taylor polynomials for the small angles of a zone
// (|x| <= 0.25, truncation below 2e-18), the library elsewhere.
// omc is 1 - cos x without the cancellation; the result says whether the
// polynomials served.
bool sinCos(double x, double& sx, double& cx, double& omc) {
  if (std::fabs(x) <= 0.25) {
    // Estrin's scheme: the powers of u work in parallel, not in a chain.
    constexpr double s1 = -1 / 6.0, s2 = 1 / 120.0, s3 = -1 / 5040.0, s4 = 1 / 362880.0,
                     s5 = -1 / 39916800.0;
    constexpr double o0 = 1 / 2.0, o1 = -1 / 24.0, o2 = 1 / 720.0, o3 = -1 / 40320.0,
                     o4 = 1 / 3628800.0, o5 = -1 / 479001600.0;
    const double u = x * x, u2 = u * u, u4 = u2 * u2;
    sx = x * ((1 + s1 * u) + u2 * (s2 + s3 * u) + u4 * (s4 + s5 * u));
    omc = u * ((o0 + o1 * u) + u2 * (o2 + o3 * u) + u4 * (o4 + o5 * u));
    cx = 1 - omc;
    return true;
  }
  sx = std::sin(x);
  cx = std::cos(x);
  omc = 1 - cx;
  return false;
}

// asinh; its Maclaurin series for |t| <= 0.1 (truncation below 1e-20).
double asinhOf(double t, double q) {
  if (std::fabs(t) <= 0.1) {
    constexpr double a1 = -1 / 6.0, a2 = 3 / 40.0, a3 = -5 / 112.0, a4 = 35 / 1152.0,
                     a5 = -63 / 2816.0, a6 = 231 / 13312.0, a7 = -143 / 10240.0,
                     a8 = 6435 / 557056.0;
    const double w = t * t, w2 = w * w, w4 = w2 * w2;
    return t * ((1 + a1 * w) + w2 * (a2 + a3 * w) + w4 * ((a4 + a5 * w) + w2 * (a6 + a7 * w)) +
                w4 * w4 * a8);
  }
  return std::copysign(std::log(std::fabs(t) + q), t);
}

// The difference of two longitudes in degrees, into (-180, 180].
double wrap180(double d) {
  if (d > -180 && d <= 180) return d;
  d = std::fmod(d, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// sum c[k] sin((k+1) x) = sin x P(cos x), P = sum c[k] U_k (Chebyshev
// polynomials of the second kind), as the coefficients of P.
void chebyshevU(const double* c, double* p) {
  p[0] = c[0] - c[2] + c[4];
  p[1] = 2 * c[1] - 4 * c[3] + 6 * c[5];
  p[2] = 4 * c[2] - 12 * c[4];
  p[3] = 8 * c[3] - 32 * c[5];
  p[4] = 16 * c[4];
  p[5] = 32 * c[5];
}

} // namespace

const Ttm::Tseries& Ttm::rebuildSeries() {
  Tseries& s = fseries;
  s.a = a;
  s.b = b;
  s.F0 = F0;
  s.lat0 = lat0;
  const double n = (a - b) / (a + b);
  double np = n;
  s.cgb[0] =
      n *
      (2 + n * (-2 / 3.0 + n * (-2 + n * (116 / 45.0 + n * (26 / 45.0 + n * (-2854 / 675.0))))));
  s.cbg[0] =
      n * (-2 + n * (2 / 3.0 +
                     n * (4 / 3.0 + n * (-82 / 45.0 + n * (32 / 45.0 + n * (4642 / 4725.0))))));
  np *= n;
  s.cgb[1] =
      np * (7 / 3.0 + n * (-8 / 5.0 + n * (-227 / 45.0 + n * (2704 / 315.0 + n * (2323 / 945.0)))));
  s.cbg[1] =
      np * (5 / 3.0 + n * (-16 / 15.0 + n * (-13 / 9.0 + n * (904 / 315.0 + n * (-1522 / 945.0)))));
  np *= n;
  s.cgb[2] = np * (56 / 15.0 + n * (-136 / 35.0 + n * (-1262 / 105.0 + n * (73814 / 2835.0))));
  s.cbg[2] = np * (-26 / 15.0 + n * (34 / 21.0 + n * (8 / 5.0 + n * (-12686 / 2835.0))));
  np *= n;
  s.cgb[3] = np * (4279 / 630.0 + n * (-332 / 35.0 + n * (-399572 / 14175.0)));
  s.cbg[3] = np * (1237 / 630.0 + n * (-12 / 5.0 + n * (-24832 / 14175.0)));
  np *= n;
  s.cgb[4] = np * (4174 / 315.0 + n * (-144838 / 6237.0));
  s.cbg[4] = np * (-734 / 315.0 + n * (109598 / 31185.0));
  np *= n;
  s.cgb[5] = np * (601676 / 22275.0);
  s.cbg[5] = np * (444337 / 155925.0);

  np = n * n;
  s.Qn = a * F0 / (1 + n) * (1 + np * (1 / 4.0 + np * (1 / 64.0 + np / 256.0)));
  s.utg[0] =
      n * (-0.5 +
           n * (2 / 3.0 +
                n * (-37 / 96.0 + n * (1 / 360.0 + n * (81 / 512.0 + n * (-96199 / 604800.0))))));
  s.gtu[0] =
      n * (0.5 + n * (-2 / 3.0 + n * (5 / 16.0 + n * (41 / 180.0 +
                                                      n * (-127 / 288.0 + n * (7891 / 37800.0))))));
  s.utg[1] =
      np * (-1 / 48.0 +
            n * (-1 / 15.0 + n * (437 / 1440.0 + n * (-46 / 105.0 + n * (1118711 / 3870720.0)))));
  s.gtu[1] =
      np * (13 / 48.0 +
            n * (-3 / 5.0 + n * (557 / 1440.0 + n * (281 / 630.0 + n * (-1983433 / 1935360.0)))));
  np *= n;
  s.utg[2] = np * (-17 / 480.0 + n * (37 / 840.0 + n * (209 / 4480.0 + n * (-5569 / 90720.0))));
  s.gtu[2] =
      np * (61 / 240.0 + n * (-103 / 140.0 + n * (15061 / 26880.0 + n * (167603 / 181440.0))));
  np *= n;
  s.utg[3] = np * (-4397 / 161280.0 + n * (11 / 504.0 + n * (830251 / 7257600.0)));
  s.gtu[3] = np * (49561 / 161280.0 + n * (-179 / 168.0 + n * (6601661 / 7257600.0)));
  np *= n;
  s.utg[4] = np * (-4583 / 161280.0 + n * (108847 / 3991680.0));
  s.gtu[4] = np * (34729 / 80640.0 + n * (-3418889 / 1995840.0));
  np *= n;
  s.utg[5] = np * (-20648693 / 638668800.0);
  s.gtu[5] = np * (212378941 / 319334400.0);

  const double Z = gatg(s.cbg, lat0);
  s.Zb = -s.Qn * (Z + clens(s.gtu, 2 * Z));
  chebyshevU(s.cbg, s.pcbg);
  chebyshevU(s.gtu, s.pgtu);
  return s;
}

// The forward projection takes every sine, cosine and hyperbolic function of
// the multiple angles from the sine and cosine of the latitude and of the
// longitude difference, by polynomials: within a zone's width the only
// library call is one square root.
bool Ttm::getXY(double Long, double lat, double& x, double& y) {
  if (!(a > 0) || !(b > 0) || F0 == 0 || !std::isfinite(F0)) return false;
  if (!(lat >= -90 && lat <= 90) || !std::isfinite(Long)) return false;
  const Tseries& s = series();
  // Longitude from the central meridian, across the 180 degree meridian too.
  const double dl = wrap180(Long - flong0);
  const bool inZone = std::fabs(dl) <= zonewidth;
  const double phi = lat * kTmDegToRad, lam = dl * kTmDegToRad;
  double sphi, cphi;
  coords_math::sinCosLatitude(phi, sphi, cphi);
  // Gaussian latitude Cn = phi + d, d = sum cbg[k] sin(2(k+1) phi) (|d| < 0.0034).
  // The sum as sin 2phi P(cos 2phi), P by Estrin's scheme.
  const double c = cphi * cphi - sphi * sphi, cs2 = c * c;
  const double* pc = s.pcbg;
  const double h = (pc[0] + pc[1] * c) + cs2 * ((pc[2] + pc[3] * c) + cs2 * (pc[4] + pc[5] * c));
  const double d = h * 2 * sphi * cphi, d2 = d * d;
  // Taylor polynomials of d (truncation below 1e-17 for |d| < 0.0034).
  const double cosd = 1 - d2 * (0.5 - d2 * (1 / 24.0));
  const double sind = d - d * d2 * (1 / 6.0 - d2 * (1 / 120.0));
  const double sinCn = sphi * cosd + cphi * sind, cosCn = cphi * cosd - sphi * sind;
  // The spherical transverse Mercator of (Cn, lam): latitude Cn1 and
  // isometric longitude Ce with tan of the one and sinh of the other.
  double slam, clam, omc;
  const bool small = sinCos(lam, slam, clam, omc);
  const double cc = cosCn * clam;
  const double den2 = sinCn * sinCn + cc * cc;
  if (den2 == 0) return false; // 90 degrees from the central meridian on the equator
  // With sin^2 Cn + cos^2 Cn = 1, 1 + sinh^2 Ce = 1 / den2 = cosh^2 Ce. Only
  // Ce itself needs cosh Ce: the series below takes 1 / den2 alone.
  const double inv2 = 1 / den2;
  // tan Cn1 = tan Cn / cos lam. Near the central meridian Cn1 - Cn = atan v
  // with v = sin Cn cos Cn (1 - cos lam) / (1 - cos^2 Cn (1 - cos lam)), |v| < 0.016,
  // whose series (to v^7, truncation below 1e-17) is cheaper than the
  // library's atan2.
  double Cn1;
  if (small) {
    constexpr double b1 = -1 / 3.0, b2 = 1 / 5.0, b3 = -1 / 7.0;
    const double v = sinCn * cosCn * omc / (1 - cosCn * cosCn * omc);
    const double z = v * v;
    Cn1 = phi + d + v * ((1 + b1 * z) + z * z * (b2 + b3 * z));
  } else {
    Cn1 = std::atan2(sinCn, cc);
  }
  // tanh Ce = cos Cn sin lam: near the central meridian Ce is its atanh
  // series, with no square root on the way; farther out asinh of
  // sinh Ce = tanh Ce cosh Ce, which keeps its precision towards the edge.
  const double tc = slam * cosCn, tc2 = tc * tc; // tanh Ce and its square
  double Ce;
  if (std::fabs(tc) <= 0.1) {
    // sum tc^(2k+1) / (2k + 1), k to 6 (truncation below 1e-16, under a
    // nanometre on the ground)
    constexpr double g1 = 1 / 3.0, g2 = 1 / 5.0, g3 = 1 / 7.0, g4 = 1 / 9.0, g5 = 1 / 11.0,
                     g6 = 1 / 13.0;
    const double w2 = tc2 * tc2, w4 = w2 * w2;
    Ce = tc * (((1 + g1 * tc2) + w2 * (g2 + g3 * tc2)) + w4 * ((g4 + g5 * tc2) + w2 * g6));
  } else {
    const double q = 1 / std::sqrt(den2); // cosh Ce
    Ce = asinhOf(tc * q, q);
  }
  if (!(std::fabs(Ce) <= kMaxCe)) return false;
  // The complex series sum gtu[k] sin(2(k+1) z), z = Cn1 + i Ce, as
  // sin 2z P(cos 2z) with P by Estrin's scheme in complex arithmetic.
  // sinh 2Ce = 2 tanh Ce cosh^2 Ce, cosh 2Ce = 1 + 2 tanh^2 Ce cosh^2 Ce.
  const double sr = 2 * sinCn * cc * inv2, cr = (cc * cc - sinCn * sinCn) * inv2;
  const double shi = 2 * tc * inv2, chi = 1 + 2 * tc2 * inv2;
  const double wr = cr * chi, wi = -sr * shi;                    // cos 2z
  const double w2r = wr * wr - wi * wi, w2i = 2 * wr * wi;       // cos^2 2z
  const double w4r = w2r * w2r - w2i * w2i, w4i = 2 * w2r * w2i; // cos^4 2z
  const double* pg = s.pgtu;
  const double Ar = pg[0] + pg[1] * wr, Ai = pg[1] * wi;
  const double Br = pg[2] + pg[3] * wr, Bi = pg[3] * wi;
  const double Cr = pg[4] + pg[5] * wr, Ci = pg[5] * wi;
  const double Pr = Ar + (w2r * Br - w2i * Bi) + (w4r * Cr - w4i * Ci);
  const double Pi = Ai + (w2r * Bi + w2i * Br) + (w4r * Ci + w4i * Cr);
  const double pr = sr * chi, pi = cr * shi; // sin 2z
  double X = s.Qn * (Ce + pr * Pi + pi * Pr), Y = s.Qn * (Cn1 + pr * Pr - pi * Pi) + s.Zb;
  // South-orientated grids count x west and y south of the false origin.
  if (southPositive) {
    X = -X;
    Y = -Y;
  }
  X += e0;
  Y += n0;
  if (!std::isfinite(X) || !std::isfinite(Y)) return false;
  x = X;
  y = Y;
  return inZone;
}

bool Ttm::getLL(double& Long, double& lat, double x, double y) {
  if (!(a > 0) || !(b > 0) || F0 == 0 || !std::isfinite(F0)) return false;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const Tseries& s = series();
  double X = x - e0, Y = y - n0;
  if (southPositive) {
    X = -X;
    Y = -Y;
  }
  double Cn = (Y - s.Zb) / s.Qn, Ce = X / s.Qn;
  if (!(std::fabs(Ce) <= kMaxCe)) return false;
  double dCn = 0, dCe = 0;
  clenS(s.utg, 2 * Cn, 2 * Ce, dCn, dCe);
  Cn += dCn;
  Ce = std::atan(std::sinh(Ce + dCe));
  const double sinCn = std::sin(Cn), cosCn = std::cos(Cn);
  const double sinCe = std::sin(Ce), cosCe = std::cos(Ce);
  const double dl = std::atan2(sinCe, cosCe * cosCn) * kTmRadToDeg;
  const double phi =
      gatg(s.cgb, std::atan2(sinCn * cosCe, std::hypot(sinCe, cosCe * cosCn))) * kTmRadToDeg;
  const double lo = wrap180(flong0 + dl);
  if (!std::isfinite(lo) || !std::isfinite(phi)) return false;
  Long = lo;
  lat = phi;
  return std::fabs(dl) <= zonewidth;
}

// ---------------------------------------------------------------------------
TuTM::TuTM() {
  v = 298.257223563;
  F0 = 0.9996;
  init(6378137, (1 - 1 / v) * 6378137);
  setZone(30);
  setRefLatitude(0);
  setRefEasting(500000);
  setSouth(false);
}

void TuTM::setZone(int32_t value) {
  fzone = value;
  setRefLongitude(6.0 * value - 183);
}

void TuTM::setSouth(bool value) {
  fsouth = value;
  setRefNorthing(value ? 10000000 : 0);
}

// ---------------------------------------------------------------------------
Taus::Taus() {
  setIs94(true);
}

void Taus::setIs94(bool value) {
  f94 = value;
  const double axis = value ? 6378137 : 6378160;
  v = value ? 298.257222101 : 298.25;
  F0 = 0.9996;
  setRefLatitude(0);
  setRefEasting(500000);
  setRefNorthing(10000000);
  init(axis, (1 - 1 / v) * axis);
  setZone(54);
}

void Taus::setZone(int32_t value) {
  fzone = value;
  setRefLongitude(6.0 * value - 183);
}

// ---------------------------------------------------------------------------
// The projection table's operations.

namespace {

// Zone key value "n30" / "s30": the hemisphere letter, then the zone; a
// zone outside 0..60 gives p_none.
int32_t utmCode(int32_t, const std::string& value) {
  if (value.empty()) return 0;
  const bool south = value[0] == 's';
  const int32_t zone = osNumbers().StrToInt(value.substr(1));
  if (zone < 0 || zone > 60) return p_none;
  return south ? zone + 200 : zone;
}

// The UTM object on a code's zone: codes above 200 are the southern zones.
TuTM& utmOf(TlatLong& e, int32_t code) {
  e.utm->setSouth(code > 200);
  return *e.utm;
}

// The Australian object on a code's grid and zone: 347..358 the 1984 grid,
// 447..458 the 1994 grid.
Taus& ausOf(TlatLong& e, int32_t code) {
  const bool is94 = code >= p_aus94;
  e.aus->setIs94(is94);
  e.aus->setZone(code - (is94 ? p_aus94 : p_aus84));
  return *e.aus;
}

void makeAus(TlatLong& e, int32_t) {
  if (!e.aus) e.aus = std::make_unique<Taus>();
}

} // namespace

const TprojOps kTmOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.tm) {
            e.tm = std::make_unique<Ttm>();
            e.tm->setDatum(e.datums->wgs84);
          }
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.tm->getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.tm->getLL(Long, lat, x, y); },
    .validXY =
        [](TlatLong& e, int32_t, double x, double y) {
          double Long = 0, lat = 0;
          return e.tm->getLL(Long, lat, x, y);
        },
    .validLL =
        [](TlatLong& e, int32_t, double Long, double lat) {
          double x = 0, y = 0;
          return e.tm->getXY(Long, lat, x, y);
        },
    .exists = [](const TlatLong& e) { return e.tm != nullptr; },
    .get =
        [](const TlatLong& e, TprojKey k) {
          const Ttm& t = *e.tm;
          switch (k) {
          case pk_lat:
            return t.RefLatitude();
          case pk_long:
            return t.RefLongitude();
          case pk_easting:
            return t.e0;
          case pk_northing:
            return t.n0;
          case pk_scaling:
            return t.F0;
          case pk_southPositive:
            return t.southPositive ? 1.0 : 0.0;
          default:
            return 0.0;
          }
        },
    .set =
        [](TlatLong& e, TprojKey k, double v) {
          Ttm& t = *e.tm;
          switch (k) {
          case pk_lat:
            t.setRefLatitude(v);
            break;
          case pk_long:
            t.setRefLongitude(v);
            break;
          case pk_easting:
            t.setRefEasting(v);
            break;
          case pk_northing:
            t.setRefNorthing(v);
            break;
          case pk_scaling:
            t.setScalefactor(v);
            break;
          case pk_southPositive:
            t.southPositive = v != 0;
            break;
          default:
            break;
          }
        },
    .datum = [](const TlatLong& e) { return e.tm->fdatum; },
    .setDatum = [](TlatLong& e, Tdatum* d) { e.tm->setDatum(d); },
    .epsgRead =
        [](TProjParams& p, const TepsgValues& v) {
          p.southPositive = v.name == "Transverse_Mercator_South_Orientated";
          p.reflatitude = osNumbers().ReadDUK(v.list, "latitude_of_origin", 0) * v.angleUnit;
          p.reflongitude = v.centralMeridian;
          p.scaling = osNumbers().ReadDUK(v.list, "scale_factor", 1);
          return true;
        },
    .epsgMake =
        [](Tepsg2& e, const TProjParams& r) {
          e.loadDatum(r.datumName);
          if (!e.tm) e.tm = std::make_unique<Ttm>();
          e.tm->setRefLatitude(r.reflatitude);
          e.tm->setRefLongitude(r.reflongitude);
          e.tm->setRefEasting(r.refeasting);
          e.tm->setRefNorthing(r.refnorthing);
          e.tm->setScalefactor(r.scaling);
          e.tm->southPositive = r.southPositive;
          e.tm->setDatum(e.datum.get());
        },
    .epsgXY = [](Tepsg2& e, double Long, double lat, double& x,
                 double& y) { e.tm->getXY(Long, lat, x, y); },
    .epsgLL = [](Tepsg2& e, double& Long, double& lat, double x,
                 double y) { e.tm->getLL(Long, lat, x, y); },
};

const TprojOps kUtmOps = {
    .make =
        [](TlatLong& e, int32_t code) {
          if (!e.utm) {
            e.utm = std::make_unique<TuTM>();
            e.utm->setDatum(e.datums->wgs84);
          }
          e.utm->setZone(code % 200);
          e.utm->setSouth(code > 200);
        },
    .xy = [](TlatLong& e, int32_t c, double Long, double lat, double& x,
             double& y) { utmOf(e, c).getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t c, double x, double y, double& Long,
             double& lat) { utmOf(e, c).getLL(Long, lat, x, y); },
    .validXY =
        [](TlatLong& e, int32_t c, double x, double y) {
          double Long = 0, lat = 0;
          return utmOf(e, c).getLL(Long, lat, x, y);
        },
    .validLL =
        [](TlatLong& e, int32_t c, double Long, double lat) {
          double x = 0, y = 0;
          return utmOf(e, c).getXY(Long, lat, x, y);
        },
    .zoneText =
        [](int32_t c, int32_t) {
          return std::string(c > 200 ? "S" : "N") + std::to_string(c > 200 ? c - 200 : c);
        },
    .zoneCode = utmCode,
};

const TprojOps kAusOps = {
    .make = makeAus,
    .xy = [](TlatLong& e, int32_t c, double Long, double lat, double& x,
             double& y) { ausOf(e, c).getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t c, double x, double y, double& Long,
             double& lat) { ausOf(e, c).getLL(Long, lat, x, y); },
    .validXY =
        [](TlatLong& e, int32_t c, double x, double y) {
          double Long = 0, lat = 0;
          return ausOf(e, c).getLL(Long, lat, x, y);
        },
    .validLL =
        [](TlatLong& e, int32_t c, double Long, double lat) {
          double x = 0, y = 0;
          return ausOf(e, c).getXY(Long, lat, x, y);
        },
    .zoneText = gridZoneText,
    .zoneCode = gridZoneCode,
};

// The grid's base code (300, 400) selects the object and reads a zone but
// converts nothing.
const TprojOps kAusBaseOps = {
    .make = makeAus,
    .zoneCode = gridZoneCode,
};

} // namespace korvane
