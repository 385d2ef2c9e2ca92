// Lambert conformal conic with two standard parallels (the EPSG guidance's
// method 9802): TLambertsConic and the French grids Tfrance.
#include <algorithm>
#include <cmath>

#include "coords/r_LatLong.h"

namespace korvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kInversePasses = 15;

struct Cone {
  double a, e, e2, n, F, rF;
};

double mOf(double phi, double e2) {
  const double s = std::sin(phi);
  return std::cos(phi) / std::sqrt(1 - e2 * s * s);
}

double tOf(double phi, double e) {
  const double s = std::sin(phi);
  return std::tan(kPi / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
}

// Parallels closer than this (radians; a single-parallel zone is read with
// its second parallel 0.00001 degree below the first) make a tangent cone.
constexpr double kTangent = 1e-6;

// A longitude difference in radians, into (-pi, pi].
double wrapPi(double d) {
  if (d > -kPi && d <= kPi) return d;
  d = std::fmod(d, 2 * kPi);
  if (d <= -kPi) d += 2 * kPi;
  if (d > kPi) d -= 2 * kPi;
  return d;
}

// The cone's constants; false when the parallels do not define one.
bool makeCone(const TLambertsConic& p, const Tdatum* d, Cone& c) {
  if (!d || d->param.a <= 0) return false;
  c.a = d->param.a;
  c.e2 = d->param.e2;
  c.e = std::sqrt(c.e2);
  const double m1 = mOf(p.parallel1, c.e2), m2 = mOf(p.parallel2, c.e2);
  const double t1 = tOf(p.parallel1, c.e), t2 = tOf(p.parallel2, c.e);
  if (std::fabs(p.parallel2 - p.parallel1) < kTangent) {
    // Tangent at the northern parallel (the origin of a single-parallel
    // zone): n is its sine; the ratio of nearly equal logarithms would lose
    // the digits that matter far from the origin.
    c.n = std::sin(p.parallel2);
    if (c.n == 0 || !std::isfinite(c.n)) return false;
    c.F = m2 / (c.n * std::pow(t2, c.n));
    c.rF = c.a * c.F * std::pow(tOf(p.reflat, c.e), c.n);
    return std::isfinite(c.F) && std::isfinite(c.rF);
  }
  const double den = std::log(t1 / t2);
  if (den == 0 || !std::isfinite(den)) return false; // equal parallels
  c.n = std::log(m1 / m2) / den;
  if (c.n == 0 || !std::isfinite(c.n)) return false;
  c.F = m1 / (c.n * std::pow(t1, c.n));
  c.rF = c.a * c.F * std::pow(tOf(p.reflat, c.e), c.n);
  return std::isfinite(c.F) && std::isfinite(c.rF);
}

} // namespace

void TLambertsConic::setReflongitude(double degrees) {
  reflong = degrees * kPi / 180;
}
void TLambertsConic::setReflatitude(double degrees) {
  reflat = degrees * kPi / 180;
}
void TLambertsConic::setParallelNorth(double degrees) {
  parallel2 = degrees * kPi / 180;
}
void TLambertsConic::setParallelSouth(double degrees) {
  parallel1 = degrees * kPi / 180;
}

void TLambertsConic::getXY(double Long, double lat, double& x, double& y) {
  getXY(fdatum, Long, lat, x, y);
}

void TLambertsConic::getLL(double& Long, double& lat, double x, double y) {
  getLL(fdatum, Long, lat, x, y);
}

void TLambertsConic::getXY(const Tdatum* d, double Long, double lat, double& x, double& y) {
  Cone c;
  if (!(lat >= -90 && lat <= 90) || !makeCone(*this, d, c)) return;
  const double s = scaling;
  const double phi = lat * kPi / 180, lam = Long * kPi / 180;
  const double r = c.a * c.F * std::pow(tOf(phi, c.e), c.n);
  // Longitude from the central meridian, across the 180 degree meridian too.
  const double theta = c.n * wrapPi(lam - reflong);
  const double X = refeasting + r * std::sin(theta) * s;
  const double Y = refnorthing + (c.rF - r * std::cos(theta)) * s;
  if (!std::isfinite(X) || !std::isfinite(Y)) return;
  x = X;
  y = Y;
}

void TLambertsConic::getLL(const Tdatum* d, double& Long, double& lat, double x, double y) {
  Cone c;
  if (!makeCone(*this, d, c)) return;
  const double s = scaling;
  if (s == 0) return;
  const double xs = (x - refeasting) / s, ys = (y - refnorthing) / s;
  // A cone of the southern hemisphere (n < 0) has negative radii: r and the
  // angle take the sign of n.
  const double sn = c.n < 0 ? -1 : 1;
  const double r = sn * std::sqrt(xs * xs + (c.rF - ys) * (c.rF - ys));
  const double theta = std::atan2(sn * xs, sn * (c.rF - ys));
  const double t = std::pow(r / (c.a * c.F), 1 / c.n);
  double phi = kPi / 2 - 2 * std::atan(t);
  for (int i = 0; i < kInversePasses; ++i) {
    const double es = c.e * std::sin(phi);
    const double next = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), c.e / 2));
    const bool done = std::fabs(next - phi) < 1e-14;
    phi = next;
    if (done) break;
  }
  const double lam = wrapPi(theta / c.n + reflong);
  if (!std::isfinite(phi) || !std::isfinite(lam)) return;
  Long = lam * 180 / kPi;
  lat = phi * 180 / kPi;
}

// ---------------------------------------------------------------------------
Tfrance::Tfrance(Tdatums* table) {
  datums = table;
  if (table) rgf93 = table->find("RGF93: France");
  if (rgf93) rgf93->setfactor(1);
  fdatum = rgf93;
  setZone(0);
}

void Tfrance::setZone(int32_t value) {
  fzone = value == 0 ? 0 : std::clamp(value, 42, 50);
  setReflongitude(3);
  if (fzone == 0) {
    setReflatitude(46.5);
    setParallelSouth(44);
    setParallelNorth(49);
    refeasting = 700000;
    refnorthing = 6600000;
  } else {
    setReflatitude(fzone);
    setParallelSouth(fzone - 0.75);
    setParallelNorth(fzone + 0.75);
    refeasting = 1700000;
    refnorthing = (fzone - 42) * 1000000.0 + 1200000;
  }
}

} // namespace korvane
