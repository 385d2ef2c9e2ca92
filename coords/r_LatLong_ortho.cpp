// Orthographic projection of a sphere about a centre: Tortho (centre setters,
// CentreLL, getXY, getLL, doOrthoLL). Far-side points are drawn on the rim.
// Also its operations for the projection table (kOrthoOps).
#include <cmath>

#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {
constexpr double kOrthoDegToRad = 0.017453292519943295;
constexpr double kOrthoRadToDeg = 57.29577951308232;
constexpr double kOrthoPi = 3.14159265358979323846;
constexpr double kHiddenBeyond = 1.5723671231216914; // 90.09 degrees in radians
} // namespace

void Tortho::setReflongitude(double degrees) {
  if (degrees < -180)
    degrees += 360;
  else if (degrees > 180)
    degrees -= 360;
  mapCentreLong = degrees;
}

bool Tortho::CentreLL(double& Long, double& lat) const {
  if (!(lat >= -90 && lat <= 90)) return false;
  const Ttrig& t = getTrig();
  const double d = (Long - mapCentreLong) * kOrthoDegToRad;
  const double phi = lat * kOrthoDegToRad;
  const double c = ER * std::cos(phi);
  const double zc = ER * std::sin(phi), xc = c * std::cos(d);
  const double q = std::sqrt(xc * xc + zc * zc);
  const double b = (t.arcTan(zc, xc) * kOrthoRadToDeg - mapCentreLat) * kOrthoDegToRad;
  lat = t.ArcSin(q * std::sin(b) / ER);
  Long = t.arcTan(c * std::sin(d), q * std::cos(b));
  return true;
}

bool Tortho::getXY(double Long, double lat, double& x, double& y) {
  orthoInit();
  double lo = Long, la = lat;
  if (!CentreLL(lo, la)) return false;
  hidden = std::fabs(lo) > kHiddenBeyond;
  double Y = ER * std::sin(la);
  double X = ER * std::cos(la) * std::sin(lo);
  if (hidden) {
    const double theta = getTrig().arcTan(X, Y);
    X = ER * std::sin(theta);
    Y = ER * std::cos(theta);
  }
  X += refeasting;
  Y += refnorthing;
  if (!std::isfinite(X) || !std::isfinite(Y)) return false;
  x = X;
  y = Y;
  return true;
}

bool Tortho::getLL(double& Long, double& lat, double x, double y) {
  orthoInit();
  const double xs = x - refeasting, ys = y - refnorthing;
  if (!(xs * xs + ys * ys <= ER * ER)) { // outside the disc, or not a number
    Long = 0;
    lat = 0;
    return false;
  }
  double lo = 0, la = 0;
  doOrthoLL(lo, la, xs, ys);
  if (!std::isfinite(lo) || !std::isfinite(la)) return false;
  Long = lo;
  lat = la;
  return true;
}

void Tortho::doOrthoLL(double& Long, double& lat, double x, double y) const {
  const Ttrig& t = getTrig();
  const double s = ER * std::sin(t.ArcCos(x / ER));
  double a = s > 0 ? t.ArcSin(y / s) + mapCentreLat * kOrthoDegToRad : 0;
  if (a > kOrthoPi)
    a -= 2 * kOrthoPi;
  else if (a < -kOrthoPi)
    a += 2 * kOrthoPi;
  const double la = t.ArcSin(s * std::sin(a) / ER);
  const double cl = ER * std::cos(la);
  double offset = cl > 0 ? t.ArcSin(x / cl) * kOrthoRadToDeg : 90;
  if (std::fabs(a) > kOrthoPi / 2) offset = offset > 0 ? 180 - offset : -180 - offset;
  double lo = offset + mapCentreLong;
  if (lo > 180)
    lo -= 360;
  else if (lo < -180)
    lo += 360;
  Long = lo;
  lat = la * kOrthoRadToDeg;
}

// ---------------------------------------------------------------------------
// The projection table's operations. The sphere's datum is fixed: a datum
// key is written but not read.

const TprojOps kOrthoOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.ortho) {
            e.ortho = std::make_unique<Tortho>();
            e.ortho->fdatum = e.datums->wgs84;
          }
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.ortho->getXY(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.ortho->getLL(Long, lat, x, y); },
    .exists = [](const TlatLong& e) { return e.ortho != nullptr; },
    .get =
        [](const TlatLong& e, TprojKey k) {
          const Tortho& o = *e.ortho;
          switch (k) {
          case pk_lat:
            return o.reflatitude();
          case pk_long:
            return o.reflongitude();
          case pk_easting:
            return o.refeasting;
          case pk_northing:
            return o.refnorthing;
          default:
            return 0.0;
          }
        },
    .set =
        [](TlatLong& e, TprojKey k, double v) {
          Tortho& o = *e.ortho;
          switch (k) {
          case pk_lat:
            o.setReflatitude(v);
            break;
          case pk_long:
            o.setReflongitude(v);
            break;
          case pk_easting:
            o.refeasting = v;
            break;
          case pk_northing:
            o.refnorthing = v;
            break;
          default:
            break;
          }
        },
    .datum = [](const TlatLong& e) { return e.ortho->fdatum; },
};

} // namespace korvane
