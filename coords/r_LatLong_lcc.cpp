// Lambert conformal conic with two standard parallels (the EPSG guidance's
// method 9802): TLambertsConic and the French grids Tfrance, and their
// operations for the projection table (kLambertOps, kFranceOps).
#include <algorithm>
#include <cmath>

#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr double kLccPi = 3.14159265358979323846;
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
  return std::tan(kLccPi / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
}

// Parallels closer than this (radians; a single-parallel zone is read with
// its second parallel 0.00001 degree below the first) make a tangent cone.
constexpr double kTangent = 1e-6;

// A longitude difference in radians, into (-pi, pi].
double wrapPi(double d) {
  if (d > -kLccPi && d <= kLccPi) return d;
  d = std::fmod(d, 2 * kLccPi);
  if (d <= -kLccPi) d += 2 * kLccPi;
  if (d > kLccPi) d -= 2 * kLccPi;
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
  reflongd = degrees;
  reflong = degrees * kLccPi / 180;
}
void TLambertsConic::setReflatitude(double degrees) {
  reflatd = degrees;
  reflat = degrees * kLccPi / 180;
}
void TLambertsConic::setParallelNorth(double degrees) {
  parallel2d = degrees;
  parallel2 = degrees * kLccPi / 180;
}
void TLambertsConic::setParallelSouth(double degrees) {
  parallel1d = degrees;
  parallel1 = degrees * kLccPi / 180;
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
  const double phi = lat * kLccPi / 180, lam = Long * kLccPi / 180;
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
  double phi = kLccPi / 2 - 2 * std::atan(t);
  for (int i = 0; i < kInversePasses; ++i) {
    const double es = c.e * std::sin(phi);
    const double next = kLccPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), c.e / 2));
    const bool done = std::fabs(next - phi) < 1e-14;
    phi = next;
    if (done) break;
  }
  const double lam = wrapPi(theta / c.n + reflong);
  if (!std::isfinite(phi) || !std::isfinite(lam)) return;
  Long = lam * 180 / kLccPi;
  lat = phi * 180 / kLccPi;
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

// ---------------------------------------------------------------------------
// The projection table's operations.

const TprojOps kLambertOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.lc) {
            e.lc = std::make_unique<TLambertsConic>();
            e.lc->datums = e.datums;
            e.lc->fdatum = e.datums->wgs84;
          }
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.lc->getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.lc->getLL(Long, lat, x, y); },
    .exists = [](const TlatLong& e) { return e.lc != nullptr; },
    .get =
        [](const TlatLong& e, TprojKey k) {
          const TLambertsConic& l = *e.lc;
          switch (k) {
          case pk_lat:
            return l.reflatd;
          case pk_long:
            return l.reflongd;
          case pk_easting:
            return l.refeasting;
          case pk_northing:
            return l.refnorthing;
          case pk_south:
            return l.parallel1d;
          case pk_north:
            return l.parallel2d;
          case pk_scaling:
            return l.scaling;
          default:
            return 0.0;
          }
        },
    .set =
        [](TlatLong& e, TprojKey k, double v) {
          TLambertsConic& l = *e.lc;
          switch (k) {
          case pk_lat:
            l.setReflatitude(v);
            break;
          case pk_long:
            l.setReflongitude(v);
            break;
          case pk_easting:
            l.refeasting = v;
            break;
          case pk_northing:
            l.refnorthing = v;
            break;
          case pk_south:
            l.setParallelSouth(v);
            break;
          case pk_north:
            l.setParallelNorth(v);
            break;
          case pk_scaling:
            l.scaling = v;
            break;
          default:
            break;
          }
        },
    .datum = [](const TlatLong& e) { return e.lc->fdatum; },
    .setDatum = [](TlatLong& e, Tdatum* d) { e.lc->fdatum = d; },
    // One parallel (the _1SP form, or a list without both standard
    // parallels): the latitude of origin is the parallel, and the second
    // parallel lies 0.00001 degree below it.
    .epsgRead =
        [](TProjParams& p, const TepsgValues& v) {
          const double au = v.angleUnit;
          p.singleParallel = v.name.find("_1SP") != std::string::npos;
          p.reflongitude = v.centralMeridian;
          p.scaling = v.scale;
          if (osNumbers().IndexOfKey(v.list, "standard_parallel_1") < 0 ||
              osNumbers().IndexOfKey(v.list, "standard_parallel_2") < 0)
            p.singleParallel = true;
          if (p.singleParallel) {
            p.parallelNorth = osNumbers().ReadDUK(v.list, "latitude_of_origin", 40) * au;
            p.parallelSouth = p.parallelNorth - 0.00001;
            p.reflatitude = p.parallelNorth;
          } else {
            p.reflatitude = osNumbers().ReadDUK(v.list, "latitude_of_origin", 40) * au;
            p.parallelNorth = osNumbers().ReadDUK(v.list, "standard_parallel_2", 40) * au;
            p.parallelSouth = osNumbers().ReadDUK(v.list, "standard_parallel_1", 40) * au;
            if (p.parallelSouth > p.parallelNorth) std::swap(p.parallelSouth, p.parallelNorth);
          }
          return true;
        },
    .epsgMake =
        [](Tepsg2& e, const TProjParams& r) {
          e.loadDatum(r.datumName);
          if (!e.lc) e.lc = std::make_unique<TLambertsConic>();
          e.lc->setReflatitude(r.reflatitude);
          e.lc->setReflongitude(r.reflongitude);
          e.lc->refeasting = r.refeasting;
          e.lc->refnorthing = r.refnorthing;
          e.lc->setParallelSouth(r.parallelSouth);
          e.lc->setParallelNorth(r.parallelNorth);
          e.lc->scaling = r.scaling;
          e.lc->fdatum = e.datum.get();
        },
    .epsgXY = [](Tepsg2& e, double Long, double lat, double& x,
                 double& y) { e.lc->getXY(Long, lat, x, y); },
    .epsgLL = [](Tepsg2& e, double& Long, double& lat, double x,
                 double y) { e.lc->getLL(Long, lat, x, y); },
};

// Lambert-93 (500) and the zones 542..550 on RGF93.
const TprojOps kFranceOps = {
    .make =
        [](TlatLong& e, int32_t code) {
          if (!e.france) e.france = std::make_unique<Tfrance>(e.datums);
          e.france->setZone(code - p_france);
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.france->getXY(e.france->fdatum, Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.france->getLL(e.france->fdatum, Long, lat, x, y); },
    .zoneText = gridZoneText,
    .zoneCode = gridZoneCode,
};

} // namespace korvane
