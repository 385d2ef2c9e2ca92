// Transverse Mercator family: Ttm (axes, origin, getXY, getLL, arc), TuTM and
// Taus. The series are the Ordnance Survey's published transverse Mercator
// formulas (meridional arc in n, terms I to VI with IIIA forward, VII to XII
// with XIIA inverse).
#include <algorithm>
#include <cmath>

#include "coords/r_LatLong.h"

namespace korvane {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kMaxLat = 1.5707963267; // keeps 1/cos finite in the inverse
constexpr double kArcTolerance = 0.01;   // metres, residual of the footpoint search
constexpr int kArcPasses = 10;

// base to a whole power by repeated multiplication.
double rp(double base, int power) {
  double r = base;
  for (int i = 1; i < power; ++i) r *= base;
  return r;
}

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

bool Ttm::getXY(double Long, double lat, double& x, double& y) {
  const bool inZone = std::fabs(Long - flong0) <= zonewidth;
  if (a <= 0 || b <= 0 || F0 == 0) return false;
  if (southPositive) {
    lat = -lat;
    Long = flong0 - (Long - flong0);
  }
  const double phi = lat * kDegToRad;
  const double dl = Long * kDegToRad - long0;
  const double s = std::sin(phi), c = std::cos(phi);
  const double w = 1 - e2 * s * s;
  const double nu = a * F0 / std::sqrt(w);
  const double rho = a * F0 * (1 - e2) / (w * std::sqrt(w));
  const double eta2 = nu / rho - 1;
  const double M = arc(phi);
  const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2;
  const double c3 = rp(c, 3), c5 = rp(c, 5);
  const double I = M + n0;
  const double II = nu / 2 * s * c;
  const double III = nu / 24 * s * c3 * (5 - t2 + 9 * eta2);
  const double IIIA = nu / 720 * s * c5 * (61 - 58 * t2 + t4);
  const double IV = nu * c;
  const double V = nu / 6 * c3 * (nu / rho - t2);
  const double VI = nu / 120 * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
  const double dl2 = dl * dl;
  const double Y = I + II * dl2 + III * dl2 * dl2 + IIIA * rp(dl, 6);
  const double X = e0 + IV * dl + V * rp(dl, 3) + VI * rp(dl, 5);
  if (!std::isfinite(X) || !std::isfinite(Y)) return false;
  x = X;
  y = Y;
  return inZone;
}

bool Ttm::getLL(double& Long, double& lat, double x, double y) {
  if (a <= 0 || b <= 0 || F0 == 0) return false;
  double phi = (y - n0) / (a * F0) + lat0;
  for (int pass = 0; pass < kArcPasses; ++pass) {
    phi = std::clamp(phi, -kMaxLat, kMaxLat);
    const double r = y - n0 - arc(phi);
    if (!(std::fabs(r) > kArcTolerance)) break;
    phi += r / (a * F0);
  }
  phi = std::clamp(phi, -kMaxLat, kMaxLat);
  const double s = std::sin(phi), c = std::cos(phi);
  const double w = 1 - e2 * s * s;
  const double nu = a * F0 / std::sqrt(w);
  const double rho = a * F0 * (1 - e2) / (w * std::sqrt(w));
  const double eta2 = nu / rho - 1;
  const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double sec = 1 / c;
  const double VII = t / (2 * rho * nu);
  const double VIII = t / (24 * rho * rp(nu, 3)) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
  const double IX = t / (720 * rho * rp(nu, 5)) * (61 + 90 * t2 + 45 * t4);
  const double X = sec / nu;
  const double XI = sec / (6 * rp(nu, 3)) * (nu / rho + 2 * t2);
  const double XII = sec / (120 * rp(nu, 5)) * (5 + 28 * t2 + 24 * t4);
  const double XIIA = sec / (5040 * rp(nu, 7)) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);
  const double E = x - e0;
  const double E2 = E * E;
  double la = (phi - VII * E2 + VIII * E2 * E2 - IX * rp(E, 6)) * kRadToDeg;
  double lo = (long0 + X * E - XI * rp(E, 3) + XII * rp(E, 5) - XIIA * rp(E, 7)) * kRadToDeg;
  if (!std::isfinite(la) || !std::isfinite(lo)) return false;
  if (southPositive) {
    la = -la;
    lo = flong0 - (lo - flong0);
  }
  Long = lo;
  lat = la;
  return std::fabs(Long - flong0) <= zonewidth;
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
