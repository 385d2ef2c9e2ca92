// Projection base and the world projections: TmapProjection, Tglobe
// (Mercator, web Mercator, Times, Miller, Gall, Peters, sinusoidal, Bonne,
// Lambert azimuthal equal-area); and their operations for the projection
// table (kGlobeOps, kWebMercatorOps).
#include <cmath>

#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {

constexpr double kGlobeDegToRad = 0.017453292519943295;
constexpr double kGlobeRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr double R = 6378137; // sphere of the world projections, metres
constexpr double kCos45 = 0.70710678118654752440;
constexpr double kWgs84E2 = 0.0066943799901413165; // when no datum is set

bool finite2(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

} // namespace

void TmapProjection::getXY(double, double, double&, double&) {}
void TmapProjection::getLL(double&, double&, double, double) {}

void Tglobe::setReflongitude(double degrees) {
  reflongd = degrees;
  reflong = degrees * kPi / 180;
}

void Tglobe::setReflatitude(double degrees) {
  reflatd = degrees;
  reflat = degrees * kPi / 180;
}

std::string Tglobe::getDisplayName(int32_t code) {
  switch (code) {
  case p_mercator:
    return "Mercator";
  case p_webmercator:
    return "Web Psuedo-Mercator";
  case p_times:
    return "Times";
  case p_miller:
    return "Miller";
  case p_gall:
    return "Gall";
  case p_peters:
    return "Peters (Gall) Equal Area";
  case p_cossin:
    return "Cossin Equal Area";
  case p_bonne:
    return "Bonne Conic";
  case p_azimuth_equal:
    return "Azimuth Equal Area";
  default:
    return "";
  }
}

void Tglobe::getXY(double Long, double lat, double& x, double& y) {
  const double phi = lat * kGlobeDegToRad, lam = Long * kGlobeDegToRad;
  double X = x, Y = y;
  switch (fcode) {
  case p_mercator: {
    const double A = fdatum ? fdatum->scaled.a : R;
    const double e = std::sqrt(fdatum ? fdatum->scaled.e2 : kWgs84E2);
    const double s = std::sin(phi);
    X = A * lam + refeasting;
    Y = A / 2 * std::log((1 + s) / (1 - s) * std::pow((1 - e * s) / (1 + e * s), e)) + refnorthing;
    break;
  }
  case p_webmercator:
    X = R * lam;
    Y = R * std::log(std::tan(kPi / 4 + phi / 2));
    break;
  case p_times: {
    const double c = (248 - (1 - std::cos(phi / 2)) * 164) / 248;
    X = c * R * lam * kCos45 * 1.3;
    Y = (1 + kCos45) * R * std::tan(phi / 2) * 1.3;
    break;
  }
  case p_miller:
    X = R * lam;
    Y = 7972671.25 * std::log(std::tan(phi / 2.5 + kPi / 4));
    break;
  case p_gall:
    X = R * lam * kCos45;
    Y = (1 + kCos45) * R * std::tan(phi / 2);
    break;
  case p_peters:
    X = R * lam * kCos45;
    Y = R * std::sin(phi) / kCos45;
    break;
  case p_cossin:
    Y = R * phi;
    X = R * lam * std::cos(phi);
    break;
  case p_bonne: {
    const double s1 = std::sin(reflat);
    const double nu1 = 6378137 / std::sqrt(1 - 0.00669438 * s1 * s1);
    const double t1 = std::tan(reflat);
    if (t1 == 0) return; // the cone degenerates on the equator
    const double rho = nu1 / t1 - (phi - reflat) * nu1;
    if (rho == 0) { // the apex
      X = 0;
      Y = 0;
      break;
    }
    const double E = nu1 * std::cos(phi) * (lam - reflong) / rho;
    X = rho * std::sin(E);
    Y = -rho * std::cos(E);
    break;
  }
  case p_azimuth_equal: {
    const double dl = lam - reflong;
    const double cosc =
        std::sin(reflat) * std::sin(phi) + std::cos(reflat) * std::cos(phi) * std::cos(dl);
    if (1 + cosc <= 0) return; // the antipode has no image
    const double k = std::sqrt(2 / (1 + cosc));
    X = R * k * std::cos(phi) * std::sin(dl);
    Y = R * k *
        (std::cos(reflat) * std::sin(phi) - std::sin(reflat) * std::cos(phi) * std::cos(dl));
    if (cosc < 0) {
      if (X != 0 || Y != 0) {
        const double theta = getTrig().arcTan(X, Y);
        X = std::sqrt(2.0) * R * std::sin(theta);
        Y = std::sqrt(2.0) * R * std::cos(theta);
      } else {
        X = std::sqrt(2.0) * R;
      }
    }
    X += refeasting;
    Y += refnorthing;
    break;
  }
  default:
    return;
  }
  if (!finite2(X, Y)) return;
  x = X;
  y = Y;
}

void Tglobe::getLL(double& Long, double& lat, double x, double y) {
  double lam = 0, phi = 0;
  switch (fcode) {
  case p_mercator: {
    const double A = fdatum ? fdatum->scaled.a : R;
    const double e = std::sqrt(fdatum ? fdatum->scaled.e2 : kWgs84E2);
    if (A == 0) return;
    const double xs = x - refeasting, ys = y - refnorthing;
    lam = xs / A;
    const double t = std::exp(-ys / A);
    phi = kPi / 2 - 2 * std::atan(t);
    for (int i = 0; i < 6; ++i) {
      const double s = e * std::sin(phi);
      phi = kPi / 2 - 2 * std::atan(t * std::pow((1 - s) / (1 + s), e / 2));
    }
    break;
  }
  case p_webmercator:
    lam = x / R;
    phi = kPi / 2 - 2 * std::atan(std::exp(-y / R));
    break;
  case p_azimuth_equal: {
    const Ttrig& t = getTrig();
    const double xs = x - refeasting, ys = y - refnorthing;
    if (xs == 0 && ys == 0) {
      lam = reflong;
      phi = reflat;
      break;
    }
    const double rho = std::sqrt(xs * xs + ys * ys);
    const double c = 2 * t.ArcSin(rho / 12756274);
    const double sc = std::sin(c), cc = std::cos(c);
    phi = t.ArcSin(cc * std::sin(reflat) + ys * sc * std::cos(reflat) / rho);
    lam = reflong + t.arcTan(xs * sc, rho * std::cos(reflat) * cc - ys * std::sin(reflat) * sc);
    break;
  }
  default:
    Long = 0;
    lat = 0;
    return;
  }
  if (!finite2(lam, phi)) return;
  Long = lam * kGlobeRadToDeg;
  lat = phi * kGlobeRadToDeg;
}

// ---------------------------------------------------------------------------
// The projection table's operations: one world projection object for all
// the world codes, switched by its fcode.

namespace {

void globeMake(TlatLong& e, int32_t code) {
  if (!e.globe) {
    e.globe = std::make_unique<Tglobe>();
    e.globe->datums = e.datums;
    e.globe->fdatum = e.datums->wgs84;
  }
  e.globe->fcode = code;
  e.epsgCode = 0;
}
void globeXY(TlatLong& e, int32_t, double Long, double lat, double& x, double& y) {
  e.globe->getXY(Long, lat, x, y);
}
void globeLL(TlatLong& e, int32_t, double x, double y, double& Long, double& lat) {
  e.globe->getLL(Long, lat, x, y);
}
bool globeExists(const TlatLong& e) {
  return e.globe != nullptr;
}
double globeGet(const TlatLong& e, TprojKey k) {
  const Tglobe& g = *e.globe;
  switch (k) {
  case pk_lat:
    return g.reflatitude();
  case pk_long:
    return g.reflongitude();
  case pk_easting:
    return g.refeasting;
  case pk_northing:
    return g.refnorthing;
  default:
    return 0;
  }
}
void globeSet(TlatLong& e, TprojKey k, double v) {
  Tglobe& g = *e.globe;
  switch (k) {
  case pk_lat:
    g.setReflatitude(v);
    break;
  case pk_long:
    g.setReflongitude(v);
    break;
  case pk_easting:
    g.refeasting = v;
    break;
  case pk_northing:
    g.refnorthing = v;
    break;
  default:
    break;
  }
}
Tdatum* globeDatum(const TlatLong& e) {
  return e.globe->fdatum;
}
void globeSetDatum(TlatLong& e, Tdatum* d) {
  e.globe->fdatum = d;
}

} // namespace

const TprojOps kGlobeOps = {
    .make = globeMake,
    .xy = globeXY,
    .ll = globeLL,
    .exists = globeExists,
    .get = globeGet,
    .set = globeSet,
    .datum = globeDatum,
    .setDatum = globeSetDatum,
};

// Web Mercator is also an EPSG system (3857) on the WGS 84 sphere.
const TprojOps kWebMercatorOps = {
    .make = globeMake,
    .xy = globeXY,
    .ll = globeLL,
    .exists = globeExists,
    .get = globeGet,
    .set = globeSet,
    .datum = globeDatum,
    .setDatum = globeSetDatum,
    .epsgMake =
        [](Tepsg2& e, const TProjParams&) {
          if (!e.wm) {
            e.wm = std::make_unique<Tglobe>();
            e.wm->fcode = p_webmercator;
            e.loadDatum("epsg,6378137,298.257223563,1");
            e.wm->fdatum = e.datum.get();
          }
        },
    .epsgXY = [](Tepsg2& e, double Long, double lat, double& x,
                 double& y) { e.wm->getXY(Long, lat, x, y); },
    .epsgLL = [](Tepsg2& e, double& Long, double& lat, double x,
                 double y) { e.wm->getLL(Long, lat, x, y); },
};

} // namespace korvane
