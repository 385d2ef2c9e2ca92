// Oblique stereographic projections: TobliqueStereo (the double projection
// through the Gaussian conformal sphere of the EPSG guidance, method 9809)
// and TdutchRDnew (the same projection with the Amersfoort origin, and its
// datum shift); and their operations for the projection table (kStereoOps,
// kDutchOps).
#include <algorithm>
#include <cmath>

#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr double kStereoDegToRad = 0.017453292519943295;
constexpr double kStereoRadToDeg = 57.29577951308232;
constexpr double kStereoPi = 3.14159265358979323846;

// RD New (Amersfoort on Bessel 1841): the origin at Amersfoort, degrees.
constexpr double kRdLat0 = 52.15616055555555; // 52 9 22.178 N
constexpr double kRdLon0 = 5.38763888888889;  // 5 23 15.5 E
constexpr double kRdK0 = 0.9999079;
constexpr double kFE = 155000, kFN = 463000;
constexpr double kBesselA = 6377397.155;
constexpr double kBesselRf = 299.15281;
constexpr const char* kRdTowgs = "565.417,50.3319,465.552,-0.398957,0.343988,-1.8774,4.0725";

} // namespace

TobliqueStereo::TobliqueStereo() {
  F0 = 1;
  setEllipsoid(kBesselA, kBesselRf);
}

void TobliqueStereo::setEllipsoid(double aAxis, double flattening) {
  fa = aAxis;
  const double f = flattening != 0 ? 1 / flattening : 0;
  e2 = 2 * f - f * f;
  ecc = std::sqrt(e2);
  setRefLatitude(flat0);
}

void TobliqueStereo::setDatum(Tdatum* value) {
  fdatum = value;
  if (!value) return;
  const double a = value->param.a, b = value->param.b;
  // a sphere (a = b) has no flattening
  setEllipsoid(a, a != b ? a / (a - b) : 0);
}

// The conformal sphere of the origin (EPSG guidance, method 9809):
// R = sqrt(rho0 nu0), n = sqrt(1 + e2 cos^4 phi0 / (1 - e2)), and c chosen so
// that the origin's conformal latitude is asin(sin phi0 / n).
void TobliqueStereo::setRefLatitude(double degrees) {
  flat0 = degrees;
  lat0 = degrees * kStereoDegToRad;
  const double s = std::sin(lat0), c = std::cos(lat0);
  const double w = 1 - e2 * s * s;
  R = fa * std::sqrt(1 - e2) / w;
  nsphere = std::sqrt(1 + e2 * c * c * c * c / (1 - e2));
  const double S1 = (1 + s) / (1 - s), S2 = (1 - ecc * s) / (1 + ecc * s);
  const double w1 = std::pow(S1 * std::pow(S2, ecc), nsphere);
  const double sx1 = (w1 - 1) / (w1 + 1);
  csphere = (nsphere + s) * (1 - sx1) / ((nsphere - s) * (1 + sx1));
  if (!std::isfinite(csphere) || csphere <= 0) csphere = 1; // a pole as origin
  cLat = conformalLat(lat0, m0, sina0, cosa0);
}

void TobliqueStereo::setRefLongitude(double degrees) {
  flong0 = degrees;
  long0 = degrees * kStereoDegToRad;
}

double TobliqueStereo::conformalLat(double phi, double& m, double& sinX, double& cosX) const {
  const double s = std::sin(phi);
  m = std::cos(phi) / std::sqrt(1 - e2 * s * s);
  double chi;
  if (s >= 1) {
    chi = kStereoPi / 2;
  } else if (s <= -1) {
    chi = -kStereoPi / 2;
  } else {
    const double Sa = (1 + s) / (1 - s), Sb = (1 - ecc * s) / (1 + ecc * s);
    const double w = csphere * std::pow(Sa * std::pow(Sb, ecc), nsphere);
    chi = std::asin((w - 1) / (w + 1));
  }
  sinX = std::sin(chi);
  cosX = std::cos(chi);
  return chi;
}

bool TobliqueStereo::getXY(double Long, double lat, double& x, double& y) const {
  if (!(lat >= -90 && lat <= 90) || !std::isfinite(Long)) return false;
  double m, sx, cx;
  conformalLat(lat * kStereoDegToRad, m, sx, cx);
  double dl = Long * kStereoDegToRad - long0;
  dl = std::remainder(dl, 2 * kStereoPi); // across the 180 degree meridian too
  const double L = nsphere * dl;
  const double cl = std::cos(L);
  const double B = 1 + sx * sina0 + cx * cosa0 * cl;
  if (!(B > 0)) return false; // the antipode of the origin
  const double k = 2 * R * F0 / B;
  const double X = k * cx * std::sin(L) + east0;
  const double Y = k * (sx * cosa0 - cx * sina0 * cl) + north0;
  if (!std::isfinite(X) || !std::isfinite(Y)) return false;
  x = X;
  y = Y;
  return true;
}

bool TobliqueStereo::getLL(double& Long, double& lat, double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y) || !(R > 0) || F0 == 0) return false;
  const double xs = x - east0, ys = y - north0;
  const double rho = std::hypot(xs, ys);
  double chi, L;
  if (rho == 0) { // the false origin is the origin
    chi = cLat;
    L = 0;
  } else {
    // The stereographic projection of the sphere undone.
    const double ce = 2 * std::atan2(rho, 2 * R * F0);
    const double sce = std::sin(ce), cce = std::cos(ce);
    chi = std::asin(std::clamp(cce * sina0 + ys * sce * cosa0 / rho, -1.0, 1.0));
    L = std::atan2(xs * sce, rho * cosa0 * cce - ys * sina0 * sce);
  }
  const double lam = long0 + L / nsphere;
  // Geodetic latitude from the conformal one by iteration on the isometric latitude.
  const double sc = std::sin(chi);
  double phi;
  if (sc >= 1 || sc <= -1) {
    phi = chi;
  } else {
    const double psi = 0.5 * std::log((1 + sc) / (csphere * (1 - sc))) / nsphere;
    phi = 2 * std::atan(std::exp(psi)) - kStereoPi / 2;
    for (int pass = 0; pass < 15; ++pass) {
      const double s = std::sin(phi);
      const double psii = std::log(std::tan(phi / 2 + kStereoPi / 4) *
                                   std::pow((1 - ecc * s) / (1 + ecc * s), ecc / 2));
      const double next = phi - (psii - psi) * std::cos(phi) * (1 - e2 * s * s) / (1 - e2);
      const bool done = std::fabs(next - phi) < 1e-14;
      phi = next;
      if (done) break;
    }
  }
  const double lo = std::remainder(lam, 2 * kStereoPi) * kStereoRadToDeg,
               la = phi * kStereoRadToDeg;
  if (!std::isfinite(lo) || !std::isfinite(la)) return false;
  Long = lo;
  lat = la;
  return true;
}

// ---------------------------------------------------------------------------
TdutchRDnew::TdutchRDnew() : wgs(std::make_unique<TtoWGS84>()) {
  wgs->loadTowgs(kBesselA, kBesselRf, kRdTowgs);
  rd.setEllipsoid(kBesselA, kBesselRf);
  rd.setRefLatitude(kRdLat0);
  rd.setRefLongitude(kRdLon0);
  rd.setScalefactor(kRdK0);
  rd.setRefEasting(kFE);
  rd.setRefNorthing(kFN);
}

bool TdutchRDnew::projectXY(double Long, double lat, double& x, double& y) const {
  return rd.getXY(Long, lat, x, y);
}

bool TdutchRDnew::projectLL(double& Long, double& lat, double x, double y) const {
  return rd.getLL(Long, lat, x, y);
}

void TdutchRDnew::getXY(double Long, double lat, double& x, double& y) {
  double lo = Long * kStereoDegToRad, la = lat * kStereoDegToRad;
  wgs->reverseTransform(lo, la);
  projectXY(lo * kStereoRadToDeg, la * kStereoRadToDeg, x, y);
}

void TdutchRDnew::getLL(double& Long, double& lat, double x, double y) {
  double lo, la;
  if (!projectLL(lo, la, x, y)) return;
  lo *= kStereoDegToRad;
  la *= kStereoDegToRad;
  wgs->transform(lo, la);
  Long = lo * kStereoRadToDeg;
  lat = la * kStereoRadToDeg;
}

// ---------------------------------------------------------------------------
// The projection table's operations.

const TprojOps kStereoOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.stereo) {
            e.stereo = std::make_unique<TobliqueStereo>();
            e.stereo->setDatum(e.datums->wgs84);
            e.stereo->datums = e.datums;
          }
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.stereo->getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.stereo->getLL(Long, lat, x, y); },
    .exists = [](const TlatLong& e) { return e.stereo != nullptr; },
    .get =
        [](const TlatLong& e, TprojKey k) {
          const TobliqueStereo& o = *e.stereo;
          switch (k) {
          case pk_lat:
            return o.flat0;
          case pk_long:
            return o.flong0;
          case pk_easting:
            return o.east0;
          case pk_northing:
            return o.north0;
          case pk_scaling:
            return o.F0;
          default:
            return 0.0;
          }
        },
    .set =
        [](TlatLong& e, TprojKey k, double v) {
          TobliqueStereo& o = *e.stereo;
          switch (k) {
          case pk_lat:
            o.setRefLatitude(v);
            break;
          case pk_long:
            o.setRefLongitude(v);
            break;
          case pk_easting:
            o.setRefEasting(v);
            break;
          case pk_northing:
            o.setRefNorthing(v);
            break;
          case pk_scaling:
            o.setScalefactor(v);
            break;
          default:
            break;
          }
        },
    .datum = [](const TlatLong& e) { return e.stereo->fdatum; },
    .setDatum = [](TlatLong& e, Tdatum* d) { e.stereo->setDatum(d); },
    .epsgRead =
        [](TProjParams& p, const TepsgValues& v) {
          p.reflatitude = osNumbers().ReadDUK(v.list, "latitude_of_origin", 40) * v.angleUnit;
          p.reflongitude = v.centralMeridian;
          p.scaling = osNumbers().ReadDUK(v.list, "scale_factor", 1);
          return true;
        },
    .epsgMake =
        [](Tepsg2& e, const TProjParams& r) {
          e.loadDatum(r.datumName);
          if (!e.stereo) e.stereo = std::make_unique<TobliqueStereo>();
          e.stereo->setRefLongitude(r.reflongitude);
          e.stereo->setRefEasting(r.refeasting);
          e.stereo->setRefNorthing(r.refnorthing);
          e.stereo->setRefLatitude(r.reflatitude);
          e.stereo->setDatum(e.datum.get());
          e.stereo->setScalefactor(r.scaling);
        },
    .epsgXY = [](Tepsg2& e, double Long, double lat, double& x,
                 double& y) { e.stereo->getXY(Long, lat, x, y); },
    .epsgLL = [](Tepsg2& e, double& Long, double& lat, double x,
                 double y) { e.stereo->getLL(Long, lat, x, y); },
};

// RD New takes and gives WGS 84 itself: no shift around it.
const TprojOps kDutchOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.dutch) e.dutch = std::make_unique<TdutchRDnew>();
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.dutch->getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.dutch->getLL(Long, lat, x, y); },
    .epsgMake =
        [](Tepsg2& e, const TProjParams&) {
          if (!e.dutch) e.dutch = std::make_unique<TdutchRDnew>();
        },
    .epsgXY = [](Tepsg2& e, double Long, double lat, double& x,
                 double& y) { e.dutch->getXY(Long, lat, x, y); },
    .epsgLL = [](Tepsg2& e, double& Long, double& lat, double x,
                 double y) { e.dutch->getLL(Long, lat, x, y); },
    .epsgOwnShift = true,
};

} // namespace korvane
