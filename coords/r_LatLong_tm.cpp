// Transverse Mercator family: Ttm (axes, origin, getXY, getLL, arc), TuTM and
// Taus. The projection is the Krueger series in the third flattening n to
// sixth order, in the form of Poder and Engsager (KMS, "Transverse Mercator
// projection", also the EPSG guidance's method 9807 and Karney 2011): geodetic
// latitude to the Gaussian conformal sphere, the spherical transverse
// Mercator, and the complex series to the ellipsoid. Its error stays below a
// micrometre within 30 degrees of the central meridian and the inverse is
// closed-form. The meridional arc `arc` keeps the Ordnance Survey series.
#include <algorithm>
#include <cmath>

#include "coords/r_LatLong.h"

namespace korvane {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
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
  lat0 = degrees * kDegToRad;
}

void Ttm::setRefLongitude(double degrees) {
  flong0 = degrees;
  long0 = degrees * kDegToRad;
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

// The difference of two longitudes in degrees, into (-180, 180].
double wrap180(double d) {
  if (d > -180 && d <= 180) return d;
  d = std::fmod(d, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

} // namespace

const Ttm::Tseries& Ttm::series() {
  Tseries& s = fseries;
  if (s.a == a && s.b == b && s.F0 == F0 && s.lat0 == lat0) return s;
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
  return s;
}

bool Ttm::getXY(double Long, double lat, double& x, double& y) {
  if (!(a > 0) || !(b > 0) || F0 == 0 || !std::isfinite(F0)) return false;
  if (!(lat >= -90 && lat <= 90) || !std::isfinite(Long)) return false;
  const Tseries& s = series();
  // Longitude from the central meridian, across the 180 degree meridian too.
  const double dl = wrap180(Long - flong0);
  const bool inZone = std::fabs(dl) <= zonewidth;
  const double lam = dl * kDegToRad;
  // Gaussian latitude, then the spherical transverse Mercator.
  double Cn = gatg(s.cbg, lat * kDegToRad);
  const double sinCn = std::sin(Cn), cosCn = std::cos(Cn);
  const double sinCe = std::sin(lam), cosCe = std::cos(lam);
  const double cosCnCosCe = cosCn * cosCe;
  Cn = std::atan2(sinCn, cosCnCosCe);
  const double den = std::hypot(sinCn, cosCnCosCe);
  if (den == 0) return false; // 90 degrees from the central meridian on the equator
  double Ce = std::asinh(sinCe * cosCn / den);
  double dCn = 0, dCe = 0;
  clenS(s.gtu, 2 * Cn, 2 * Ce, dCn, dCe);
  Cn += dCn;
  Ce += dCe;
  if (!(std::fabs(Ce) <= kMaxCe)) return false;
  double X = s.Qn * Ce, Y = s.Qn * Cn + s.Zb;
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
  const double dl = std::atan2(sinCe, cosCe * cosCn) * kRadToDeg;
  const double phi =
      gatg(s.cgb, std::atan2(sinCn * cosCe, std::hypot(sinCe, cosCe * cosCn))) * kRadToDeg;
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

} // namespace korvane
