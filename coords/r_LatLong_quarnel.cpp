// The interrupted equal-area world projection Tquarnel: part boundaries
// (QuarnelEdge, InAntarctica, Getalaska, QuarnelLeftedge, inZone), the
// northern cap's stretched meridian (integral), getXY, getLL, processLine
// and the map outline QuarnelSea; and its operations for the projection
// table (kQuarnelOps).
#include <algorithm>
#include <cmath>

#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {
constexpr double kQuarnelPi = 3.14159265358979323846;
constexpr double kDeg = kQuarnelPi / 180;
constexpr double kThirty = 0.5235987755982988; // 30 degrees in radians
constexpr double kG0Far = 0.08235987755982987; // left-lobe correction from 30 degrees on
constexpr double kLeftCentre = -87 * kDeg;     // left lobe centre less 20 degrees
constexpr double kRightCentre = 105 * kDeg;    // right lobe centre less 20 degrees
constexpr int kSearchLimit = 200000;           // bounds the edge searches of QuarnelSea

double g0Of(double s) {
  return s < kThirty ? 0.03 * std::sin(3 * s) + 0.1 * s : kG0Far;
}
double g3Of(double s) {
  return s < kThirty ? 0.03 * std::sin(3 * s) : 0.03;
}

int lobeOf(double Long) {
  return Long <= -28 ? 0 : (Long <= 70 ? 1 : 3);
}

void addUnique(Txyvalues& line, double x, double y) {
  if (!line.empty() && line.back().x == x && line.back().y == y) return;
  line.push_back(xyrec{x, y});
}

} // namespace

Tquarnel::Tquarnel(double centreX, double centreY) : centrex(centreX), centrey(centreY) {
  started = false;
  p0 = ear * c;
  rk = ear * std::cos(k);
  leftP0 = p0 - ear * (leftK - k);
  leftRk = ear * std::cos(leftK);
  getXY(20, -90, ax, ay);
  double x60 = 0, y60 = 0;
  getXY(20, -60, x60, y60);
  step = (y60 - ay) / 30;
  getXY(0, -90, polex, poley);
  started = true;
}

Tquarnel::~Tquarnel() {
  clear();
}

void Tquarnel::clear() {
  results.clear();
  lookup.clear();
}

double Tquarnel::QuarnelEdge(double Long) const {
  const double l = Long < 20 ? Long + 360 : Long;
  return -40 - (l - 20) / 15;
}

bool Tquarnel::InAntarctica(double Long, double lat) const {
  return lat < QuarnelEdge(Long);
}

double Tquarnel::Getalaska(double lat) const {
  if (lat < 52) return -190 + 28.88 * (1 - std::cos((52 - lat) * kQuarnelPi / 80));
  return -190 + 10.5 * (1 - std::cos((lat - 52) * kQuarnelPi / 15));
}

double Tquarnel::QuarnelLeftedge(double lat) const {
  if (lat >= -56 && lat < 0) return -148 - lat;
  if (lat >= 0 && lat <= 67) return Getalaska(lat);
  return -169;
}

int32_t Tquarnel::inZone(double Long, double lat) const {
  if (InAntarctica(Long, lat)) return 4;
  int32_t z = lobeOf(Long);
  if (z == 0 && Long < QuarnelLeftedge(lat)) z = 3;
  if (z == 3 && Long > QuarnelLeftedge(lat) + 360) z = 0;
  return z;
}

double Tquarnel::integral(double phi) const {
  const double u = phi - k;
  return u * (1 + 0.0003 * (u / kDeg)) * (1 + 0.007 * std::sin(3.5 * u));
}

void Tquarnel::capXY(double Long, double lat, double& x, double& y) const {
  const double d = (lat + 90) * step;
  const double l = Long > 360 ? Long - 360 : Long;
  double L = (l - 20) * kDeg;
  if (L < -0.0001) L += 2 * kQuarnelPi;
  const double a = d != 0 ? ear * std::cos(lat * kDeg) / d : 1;
  x = ax + d * std::sin(L * a);
  y = ay + d * std::cos(L * a);
}

void Tquarnel::getXY(double Long, double lat, double& x, double& y) {
  // Only a point of the globe has a place on the map; anything else leaves
  // the outputs as they were.
  if (!(lat >= -90 && lat <= 90) || !std::isfinite(Long)) return;
  double X = 0, Y = 0;
  if (started && InAntarctica(Long, lat)) {
    capXY(Long, lat, X, Y);
  } else {
    lobeXY(Long, lat, X, Y);
  }
  if (!std::isfinite(X) || !std::isfinite(Y)) return;
  x = X;
  y = Y;
}

void Tquarnel::lobeXY(double Long, double lat, double& x, double& y) const {
  const double phi = lat * kDeg;
  const double u = phi - k;
  const double L = Long * kDeg + long0;
  const int lobe = lobeOf(Long);
  double p, theta;
  if (u < 0 || (lobe == 0 && lat < 35)) {
    p = p0 - ear * u;
    if (lobe == 0) {
      const double s = std::fabs(lat - 35) * kDeg;
      theta = kLeftCentre * leftRk / leftP0 + (L - kLeftCentre) * ear * std::cos(phi) / p + g0Of(s);
    } else if (lobe == 1) {
      theta = L * ear * std::cos(phi) / p;
    } else {
      const double s = std::fabs(lat - 15) * kDeg;
      theta = kRightCentre * rk / p0 + (L - kRightCentre) * ear * std::cos(phi) / p - 5 * g3Of(s);
    }
  } else {
    p = p0 - ear * integral(phi);
    theta = ear * std::cos(phi) * L / p;
  }
  x = p * std::sin(theta) + centrex;
  y = p0 - p * std::cos(theta) + centrey;
}

void Tquarnel::ensureLookup() {
  if (!lookup.empty()) return;
  lookup.resize(76);
  for (int n = 15; n <= 90; ++n) lookup[n - 15] = p0 - ear * integral(n * kDeg);
  zone1 = (-28 * kDeg + long0) * rk / p0;
  zone3 = (70 * kDeg + long0) * rk / p0;
  zone0centre = kLeftCentre * leftRk / leftP0;
  zone1centre = 0;
  zone3centre = kRightCentre * rk / p0;
}

bool Tquarnel::getLL(double& Long, double& lat, double x, double y) {
  double lo = 0, la = 0;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const bool ok = mapLL(lo, la, x, y);
  if (!std::isfinite(lo) || !std::isfinite(la)) return false;
  Long = lo;
  lat = la;
  return ok;
}

bool Tquarnel::mapLL(double& Long, double& lat, double x, double y) {
  ensureLookup();
  const Ttrig& t = getTrig();
  const double xs = x - centrex, ys = y - centrey - p0;
  const double theta = t.arcTan(xs, -ys);
  const double p = std::sqrt(xs * xs + ys * ys);
  if (p < p0) {
    // The left lobe reaches inside the 15 degree circle up to 35 N: its own
    // formula solved for the longitude, where that lands inside the lobe.
    const double phiL = (p0 - p) / ear + k;
    if (phiL < 35 * kDeg && std::cos(phiL) > 0) {
      const double s = std::fabs(phiL / kDeg - 35) * kDeg;
      const double lamL = -67 + (theta - zone0centre - g0Of(s)) * p / (ear * std::cos(phiL)) / kDeg;
      if (lamL <= -28 && lamL >= QuarnelLeftedge(phiL / kDeg)) {
        Long = lamL * kDeg;
        lat = phiL;
        return true;
      }
    }
    if (p < lookup[75]) return false;
    int m = 90;
    while (m > 16 && lookup[m - 1 - 15] < p) --m;
    const double rm = lookup[m - 15], rm1 = lookup[m - 1 - 15];
    const double latd = m - (p - rm) / (rm1 - rm);
    const double phi = latd * kDeg;
    const double cphi = std::cos(phi);
    if (cphi <= 0) {
      Long = 0;
      lat = phi;
      return true;
    }
    const double lam = theta * p / (ear * cphi) - long0;
    Long = lam;
    lat = phi;
    const double lamd = lam / kDeg, e = QuarnelLeftedge(latd);
    return lamd >= e && lamd <= e + 360;
  }
  // The southern lobes.
  const double phi = (p0 - p) / ear + k;
  const double latd = phi / kDeg;
  const double cphi = std::cos(phi);
  if (cphi > 0) {
    double lamd;
    bool inside;
    const double e = QuarnelLeftedge(latd);
    if (theta < zone1) {
      const double s = std::fabs(latd - 35) * kDeg;
      lamd = -67 + (theta - zone0centre - g0Of(s)) * p / (ear * cphi) / kDeg;
      inside = lamd >= e && lamd <= -28;
    } else if (theta < zone3) {
      lamd = 20 + (theta - zone1centre) * p / (ear * cphi) / kDeg;
      inside = lamd > -28 && lamd <= 70;
    } else {
      const double s = std::fabs(latd - 15) * kDeg;
      lamd = 125 + (theta - zone3centre + 5 * g3Of(s)) * p / (ear * cphi) / kDeg;
      inside = lamd > 70 && lamd <= e + 360;
    }
    if (inside && !InAntarctica(lamd, latd)) {
      Long = lamd * kDeg;
      lat = phi;
      return true;
    }
  }
  // The Antarctic cap.
  const double dx = x - ax, dy = y - ay;
  const double D = std::sqrt(dx * dx + dy * dy);
  if (step <= 0 || D / step > 60) return false;
  const double capLat = D / step - 90;
  double beta = t.arcTan(dx, dy);
  if (beta < 0) beta += 2 * kQuarnelPi;
  const double a = D != 0 ? ear * std::cos(capLat * kDeg) / D : 1;
  if (a == 0) return false;
  const double L = beta / a;
  if (L >= 2 * kQuarnelPi) return false;
  double lam = L - long0;
  while (lam < 0) lam += 2 * kQuarnelPi;
  while (lam > 2 * kQuarnelPi) lam -= 2 * kQuarnelPi;
  const bool ok = InAntarctica(lam / kDeg, capLat);
  if (lam > kQuarnelPi) lam -= 2 * kQuarnelPi;
  Long = lam;
  lat = capLat * kDeg;
  return ok;
}

void Tquarnel::addPoint(double Long, double lat, size_t part) {
  const double e = QuarnelLeftedge(lat);
  if (Long < e)
    Long += 360;
  else if (Long > e + 360)
    Long -= 360;
  double x = 0, y = 0;
  getXY(Long, lat, x, y);
  if (results.size() <= part) results.resize(part + 1);
  addUnique(results[part], x, y);
}

void Tquarnel::processLine(const Txyvalues& xy) {
  clear();
  if (xy.empty()) return;
  size_t part = 0;
  for (size_t i = 0; i + 1 < xy.size(); ++i) {
    const xyrec& P = xy[i];
    const xyrec& Q = xy[i + 1];
    addPoint(P.x, P.y, part);
    const int32_t zp = inZone(P.x, P.y), zq = inZone(Q.x, Q.y);
    if (zp == zq) continue;
    // End point closes this part on P's side; start point opens the next on Q's side.
    bool ok = true;
    xyrec endPt{}, startPt{};
    if (zp == 4 || zq == 4) {
      const xyrec& A = zp == 4 ? Q : P; // the point outside
      const xyrec& B = zp == 4 ? P : Q;
      const double den = A.y - B.y;
      if (den == 0) {
        ok = false;
      } else {
        const double tt = ((A.y - QuarnelEdge(A.x)) / den + (A.y - QuarnelEdge(B.x)) / den) / 2;
        const double lc = A.x + tt * (B.x - A.x);
        const double e = QuarnelEdge(lc);
        const xyrec outside{lc, e}, inside{lc, e - 0.001};
        endPt = zp == 4 ? inside : outside;
        startPt = zp == 4 ? outside : inside;
      }
    } else if ((zp == 0 && zq == 1) || (zp == 1 && zq == 0)) {
      const xyrec& A = zp == 0 ? P : Q;
      const xyrec& B = zp == 0 ? Q : P;
      const double den = B.x - A.x;
      if (den == 0) {
        ok = false;
      } else {
        const double tt = (-28 - A.x) / den;
        const double pc = A.y + tt * (B.y - A.y);
        const xyrec side0{-28, pc}, side1{-27.99, pc};
        endPt = zp == 0 ? side0 : side1;
        startPt = zp == 0 ? side1 : side0;
      }
    } else if ((zp == 1 && zq == 3) || (zp == 3 && zq == 1)) {
      const xyrec& A = zp == 1 ? P : Q;
      const xyrec& B = zp == 1 ? Q : P;
      const double den = B.x - A.x;
      if (den == 0) {
        ok = false;
      } else {
        const double tt = (70 - A.x) / den;
        const double pc = A.y + tt * (B.y - A.y);
        const xyrec side1{70, pc};
        const xyrec side3{zp == 1 ? 70.019 : 70.01, pc};
        endPt = zp == 1 ? side1 : side3;
        startPt = zp == 1 ? side3 : side1;
      }
    } else { // zones 3 and 0
      xyrec A = zp == 3 ? P : Q;
      xyrec B = zp == 3 ? Q : P;
      if (A.x > 0) A.x -= 360;
      if (B.x > 0) B.x -= 360;
      const double den = B.x - A.x;
      if (den == 0) {
        ok = false;
      } else {
        const double tt =
            ((QuarnelLeftedge(A.y) - A.x) / den + (QuarnelLeftedge(B.y) - A.x) / den) / 2;
        const double pc = A.y + tt * (B.y - A.y);
        const double e = QuarnelLeftedge(pc);
        const xyrec side3{e + 360 - 0.001, pc}, side0{e + 0.001, pc};
        endPt = zp == 3 ? side3 : side0;
        startPt = zp == 3 ? side0 : side3;
      }
    }
    if (ok) {
      addPoint(endPt.x, endPt.y, part);
      ++part;
      addPoint(startPt.x, startPt.y, part);
    } else {
      ++part;
    }
  }
  addPoint(xy.back().x, xy.back().y, part);
  results.erase(
      std::remove_if(results.begin(), results.end(), [](const Txyvalues& l) { return l.empty(); }),
      results.end());
}

void Tquarnel::QuarnelSea() {
  started = false;
  clear();
  results.emplace_back();
  Txyvalues& ring = results.back();
  auto add = [&](double Long, double lat) {
    double x = 0, y = 0;
    getXY(Long, lat, x, y);
    addUnique(ring, x, y);
  };
  auto addCap = [&](double Long, double lat) {
    double x = 0, y = 0;
    capXY(Long, lat, x, y);
    addUnique(ring, x, y);
  };
  for (int lat = 90; lat >= -55; --lat) add(QuarnelLeftedge(lat), lat);
  double phi = -55;
  for (int i = 0; i < kSearchLimit && QuarnelEdge(-148 - phi) < phi; ++i) phi -= 0.001;
  add(-148 - phi, phi);
  for (int lo = -85; lo <= -30; lo += 5) add(lo, QuarnelEdge(lo));
  add(-28, QuarnelEdge(-25));
  for (int lat = -55; lat <= 35; ++lat) add(-28, lat);
  for (int lat = 35; lat >= -60; --lat) add(-27.9999, lat);
  add(-27.9999, QuarnelEdge(-27.9999));
  for (int lo = -20; lo <= 15; lo += 5) add(lo, QuarnelEdge(lo));
  addCap(19.999, QuarnelEdge(19.999));
  addUnique(ring, ax, ay);
  for (int lat = -89; lat <= -65; ++lat) addCap(19.99, lat);
  addCap(19.99, QuarnelEdge(19.99));
  for (int n = 1; n <= 72; ++n) {
    double lo = 20 - 5.0 * n;
    if (lo < -180) lo += 360;
    addCap(lo, QuarnelEdge(lo));
  }
  for (int lo = 20; lo <= 70; lo += 5) add(lo, QuarnelEdge(lo));
  for (int lat = -40; lat <= 15; lat += 5) add(70, lat);
  for (int lat = 15; lat >= -40; lat -= 5) add(70.0001, lat);
  add(70.0001, QuarnelEdge(70.0001));
  for (int lo = 75; lo <= 265; lo += 5) add(lo, QuarnelEdge(lo));
  phi = -60;
  for (int i = 0; i < kSearchLimit && QuarnelEdge(212 - phi) > phi; ++i) phi += 0.0001;
  add(212 - phi, phi);
  for (int i = 0; i <= 21; ++i) {
    const double lat = -55 + 2.5 * i;
    add(212 - lat, lat);
  }
  for (int lat = 0; lat <= 67; ++lat) add(Getalaska(lat) + 360, lat);
  for (int lat = 70; lat <= 90; ++lat) add(191, lat);
  if (!ring.empty()) addUnique(ring, ring.front().x, ring.front().y);
  started = true;
}

// ---------------------------------------------------------------------------
// The projection table's operations: the engine takes and gives degrees.

const TprojOps kQuarnelOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.quarnel) e.quarnel = std::make_unique<Tquarnel>(0, 0);
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.quarnel->getXY(Long, lat, x, y); },
    .ll =
        [](TlatLong& e, int32_t, double x, double y, double& Long, double& lat) {
          constexpr double kRadToDeg = 57.29577951308232;
          double lo = 0, la = 0;
          if (e.quarnel->getLL(lo, la, x, y)) {
            Long = lo * kRadToDeg;
            lat = la * kRadToDeg;
          }
        },
};

} // namespace korvane
