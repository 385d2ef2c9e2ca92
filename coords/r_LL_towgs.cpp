// TOWGS84 transformation (TtoWGS84: loadTowgs, transform, reverseTransform and
// their degree forms, BursaWolf, ReverseBursaWolf, GeoToXYZ, XYZtoGeo) and the
// US state plane table (TstatePlane).
#include <cmath>

#include "coords/r_LL.h"
#include "coords/r_LL_grid.h"
#include "coords/r_LL_internal.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {

constexpr double kTowgsDegToRad = 0.017453292519943295;
constexpr double kTowgsRadToDeg = 57.29577951308232;

std::string takeField(std::string& s) {
  if (osExists()) return os.getnext(s);
  const size_t i = s.find(',');
  std::string f = i == std::string::npos ? s : s.substr(0, i);
  s = i == std::string::npos ? "" : s.substr(i + 1);
  return f;
}

double fieldNumber(const std::string& f) {
  if (osExists()) return os.StrToDoubleUK(f);
  return coords_text::leadingNumber(f);
}

void setEllipsoid(TdatumParam& p, double a, double flattening) {
  p.a = a;
  p.b = flattening != 0 ? (1 - 1 / flattening) * a : a;
  p.e2 = a != 0 ? (a * a - p.b * p.b) / (a * a) : 0;
  p.n = a + p.b != 0 ? (a - p.b) / (a + p.b) : 0;
}

} // namespace

TtoWGS84::TtoWGS84() {
  wgs84.a = 6378137;
  wgs84.b = wgs84.a * 0.9966471893352525;
  wgs84.e2 = (wgs84.a * wgs84.a - wgs84.b * wgs84.b) / (wgs84.a * wgs84.a);
  wgs84.n = (wgs84.a - wgs84.b) / (wgs84.a + wgs84.b);
}

void TtoWGS84::loadTowgs(double a, double flattening, const std::string& def) {
  areas.clear();
  missingGrids.clear();
  gridsOnly = false;
  offsets = false;
  if (def.empty() || def == "0,0,0,0,0,0,0") {
    valid = false;
    return;
  }
  setEllipsoid(p, a, flattening);
  if (p.a <= 0) { // no ellipsoid to work on
    valid = false;
    return;
  }
  std::string s = def;
  if (def.rfind("offsets,", 0) == 0) {
    takeField(s);
    offLat = fieldNumber(takeField(s)) / 3600;
    offLong = fieldNumber(takeField(s)) / 3600;
    offsets = valid = std::isfinite(offLat) && std::isfinite(offLong) && s.empty();
    p.dx = p.dy = p.dz = p.rx = p.ry = p.rz = p.ppm = 0;
    return;
  }
  p.dx = fieldNumber(takeField(s));
  p.dy = fieldNumber(takeField(s));
  p.dz = fieldNumber(takeField(s));
  p.rx = p.ry = p.rz = p.ppm = 0;
  p.px = p.py = p.pz = 0;
  if (s.empty() || s == "0,0,0,0") {
    param3 = true;
    valid = true;
    return;
  }
  param3 = false;
  p.rx = fieldNumber(takeField(s)) / 3600 * kTowgsDegToRad;
  p.ry = fieldNumber(takeField(s)) / 3600 * kTowgsDegToRad;
  p.rz = fieldNumber(takeField(s)) / 3600 * kTowgsDegToRad;
  valid = !s.empty();
  p.ppm = fieldNumber(takeField(s)) / 1000000;
  if (!s.empty()) { // the pivot of a Molodensky-Badekas transformation
    p.px = fieldNumber(takeField(s));
    p.py = fieldNumber(takeField(s));
    p.pz = fieldNumber(takeField(s));
    valid = s.empty() && std::isfinite(p.px) && std::isfinite(p.py) && std::isfinite(p.pz);
  }
}

bool TtoWGS84::Tarea::contains(double Long, double lat) const {
  if (!(lat >= south && lat <= north)) return false;
  return west <= east ? Long >= west && Long <= east : Long >= west || Long <= east;
}

bool TtoWGS84::addArea(const std::string& def) {
  double v[16] = {};
  std::string s = def;
  Tarea r;
  for (int i = 0; i < 16; ++i) {
    if (i == 13 && s.empty()) break; // no pivot
    if (s.empty()) return false;
    if (i == 6 && s.rfind("grid=", 0) == 0) { // a grid shift: its file and direction
      std::string name = takeField(s).substr(5);
      const std::string direction = takeField(s);
      if (!s.empty() || (direction != "fwd" && direction != "inv")) return false;
      std::string why;
      r.grid = findShiftGrid(name, why);
      if (!r.grid) {
        missingGrids.push_back(why);
        return false;
      }
      r.gridName = name;
      r.gridForward = direction == "fwd";
      break;
    }
    v[i] = fieldNumber(takeField(s));
    if (!std::isfinite(v[i])) return false;
  }
  r.west = v[0];
  r.south = v[1];
  r.east = v[2];
  r.north = v[3];
  r.accuracy = v[4];
  r.offshore = v[5] != 0;
  if (!r.grid) {
    r.dx = v[6];
    r.dy = v[7];
    r.dz = v[8];
    r.rx = v[9] / 3600 * kTowgsDegToRad;
    r.ry = v[10] / 3600 * kTowgsDegToRad;
    r.rz = v[11] / 3600 * kTowgsDegToRad;
    r.ppm = v[12] / 1000000;
    r.px = v[13];
    r.py = v[14];
    r.pz = v[15];
    r.param3 = r.rx == 0 && r.ry == 0 && r.rz == 0 && r.ppm == 0;
  }
  if (!s.empty()) return false;
  areas.push_back(r);
  return true;
}

namespace {

// The area whose shift applies at a point (degrees), leaving out those in
// `skip`; null for none.
const TtoWGS84::Tarea* towgsBestArea(const std::vector<TtoWGS84::Tarea>& areas, double Long,
                                     double lat, const TtoWGS84::Tarea* const skip[2]) {
  const TtoWGS84::Tarea* best = nullptr;
  for (const auto& a : areas) {
    if (&a == skip[0] || &a == skip[1] || !a.contains(Long, lat)) continue;
    const bool inside = best && a.west > best->west && a.south > best->south &&
                        a.east < best->east && a.north < best->north;
    if (!best ||
        (a.accuracy >= 0 &&
         (a.accuracy < best->accuracy || (a.accuracy == best->accuracy && inside)) && !a.offshore))
      best = &a;
  }
  return best;
}

// A grid area's shift at a point (degrees) in the direction asked; false
// where the grid does not hold the point.
bool towgsGridShift(const TtoWGS84::Tarea& a, bool toWgs84, double& Long, double& lat) {
  return toWgs84 == a.gridForward ? a.grid->forward(Long, lat) : a.grid->inverse(Long, lat);
}

// The best area holding the point (radians); a grid that does not hold it
// is left out and the next best taken, at most three in all; null where none
// serves, `p` then applies. A grid's result goes to (gx, gy), degrees.
const TtoWGS84::Tarea* towgsPickArea(const TtoWGS84& w, double Long, double lat, bool toWgs84,
                                     double& gx, double& gy) {
  double lon = Long * kTowgsRadToDeg;
  lon -= 360 * std::floor((lon + 180) / 360);
  const double la = lat * kTowgsRadToDeg;
  const TtoWGS84::Tarea* skip[2] = {nullptr, nullptr};
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TtoWGS84::Tarea* a = towgsBestArea(w.areas, lon, la, skip);
    if (!a || !a->grid) return a;
    gx = Long * kTowgsRadToDeg;
    gy = la;
    if (towgsGridShift(*a, toWgs84, gx, gy)) return a;
    if (attempt < 2) skip[attempt] = a;
  }
  return nullptr;
}

} // namespace

const TtoWGS84::Tarea* TtoWGS84::areaAt(double Long, double lat, bool toWgs84) const {
  if (areas.empty()) return nullptr;
  double x, y;
  return towgsPickArea(*this, Long, lat, toWgs84, x, y);
}

namespace {

// The Helmert parameters and pivot of an area's transformation.
void towgsTakeArea(TdatumParam& q, const TtoWGS84::Tarea& a) {
  q.dx = a.dx;
  q.dy = a.dy;
  q.dz = a.dz;
  q.rx = a.rx;
  q.ry = a.ry;
  q.rz = a.rz;
  q.ppm = a.ppm;
  q.px = a.px;
  q.py = a.py;
  q.pz = a.pz;
}

} // namespace

TdatumParam TtoWGS84::shiftAt(double Long, double lat) const {
  const Tarea* a = areaAt(Long, lat, true);
  if (!a || a->grid) return p;
  TdatumParam q = p;
  towgsTakeArea(q, *a);
  return q;
}

void TtoWGS84::GeoToXYZ(double Long, double lat, double altitude, double& x, double& y, double& z,
                        const TdatumParam& p) {
  geoToXYZ(Long, lat, altitude, p.a, p.e2, x, y, z);
}

void TtoWGS84::XYZtoGeo(double& Long, double& lat, double& altitude, double x, double y, double z,
                        const TdatumParam& p) {
  xyzToGeo(x, y, z, p.a, p.b, p.e2, Long, lat, altitude);
}

namespace {

// Position-vector Helmert about the pivot (the geocentre for most):
// x' = T + P + k R (x - P).
void bursaWolf(const TdatumParam& p, double& x, double& y, double& z) {
  const double k = 1 + p.ppm;
  const double x0 = x - p.px, y0 = y - p.py, z0 = z - p.pz;
  const double x2 = k * (x0 - p.rz * y0 + p.ry * z0) + p.dx + p.px;
  const double y2 = k * (p.rz * x0 + y0 - p.rx * z0) + p.dy + p.py;
  const double z2 = k * (-p.ry * x0 + p.rx * y0 + z0) + p.dz + p.pz;
  x = x2;
  y = y2;
  z = z2;
}

// The inverse of BursaWolf in reverse order of its steps: the shift taken
// off, the scale divided out, then the rotation undone by the transposed
// matrix (PROJ's inverse of the same position-vector Helmert). A first-order
// inverse that scales and rotates before removing the shift misses the
// rotation of the shift itself, centimetres for the larger rotations.
void reverseBursaWolf(const TdatumParam& p, double& x, double& y, double& z) {
  const double k = 1 + p.ppm;
  const double xs = (x - p.dx - p.px) / k, ys = (y - p.dy - p.py) / k, zs = (z - p.dz - p.pz) / k;
  const double x2 = xs + p.rz * ys - p.ry * zs + p.px;
  const double y2 = -p.rz * xs + ys + p.rx * zs + p.py;
  const double z2 = p.ry * xs - p.rx * ys + zs + p.pz;
  x = x2;
  y = y2;
  z = z2;
}

} // namespace

void TtoWGS84::BursaWolf(double& x, double& y, double& z) const {
  bursaWolf(p, x, y, z);
}

void TtoWGS84::ReverseBursaWolf(double& x, double& y, double& z) const {
  reverseBursaWolf(p, x, y, z);
}

namespace {

// A point's shift by its area (radians): a grid's applied, true; false for
// a Helmert, whose parameters are then in `q`.
bool towgsAreaShift(const TtoWGS84& w, bool toWgs84, double& Long, double& lat, TdatumParam& q) {
  double x = 0, y = 0;
  const TtoWGS84::Tarea* a = towgsPickArea(w, Long, lat, toWgs84, x, y);
  q = w.p;
  if (a && a->grid) {
    Long = x * kTowgsDegToRad;
    lat = y * kTowgsDegToRad;
    return true;
  }
  if (a) towgsTakeArea(q, *a);
  return false;
}

} // namespace

void TtoWGS84::transform(double& Long, double& lat) const {
  if (!valid) return;
  if (offsets) {
    Long += offLong * kTowgsDegToRad;
    lat += offLat * kTowgsDegToRad;
    return;
  }
  double x, y, z, h;
  TdatumParam q;
  if (!areas.empty() && (towgsAreaShift(*this, true, Long, lat, q) || gridsOnly)) return;
  GeoToXYZ(Long, lat, 0, x, y, z, p);
  if (!areas.empty()) {
    bursaWolf(q, x, y, z);
  } else if (param3) {
    x += p.dx;
    y += p.dy;
    z += p.dz;
  } else {
    BursaWolf(x, y, z);
  }
  XYZtoGeo(Long, lat, h, x, y, z, wgs84);
}

void TtoWGS84::reverseTransform(double& Long, double& lat) const {
  if (!valid) return;
  if (offsets) {
    Long -= offLong * kTowgsDegToRad;
    lat -= offLat * kTowgsDegToRad;
    return;
  }
  double x, y, z, h;
  TdatumParam q;
  if (!areas.empty() && (towgsAreaShift(*this, false, Long, lat, q) || gridsOnly)) return;
  GeoToXYZ(Long, lat, 0, x, y, z, wgs84);
  if (!areas.empty()) {
    reverseBursaWolf(q, x, y, z);
  } else if (param3) {
    x -= p.dx;
    y -= p.dy;
    z -= p.dz;
  } else {
    ReverseBursaWolf(x, y, z);
  }
  XYZtoGeo(Long, lat, h, x, y, z, p);
}

void TtoWGS84::transformDegrees(double& Long, double& lat) const {
  Long *= kTowgsDegToRad;
  lat *= kTowgsDegToRad;
  transform(Long, lat);
  Long *= kTowgsRadToDeg;
  lat *= kTowgsRadToDeg;
}

void TtoWGS84::reverseTransformDegrees(double& Long, double& lat) const {
  Long *= kTowgsDegToRad;
  lat *= kTowgsDegToRad;
  reverseTransform(Long, lat);
  Long *= kTowgsRadToDeg;
  lat *= kTowgsRadToDeg;
}

// ---------------------------------------------------------------------------
TstatePlane::TstatePlane() {
  for (int i = 0; i < coords_tables::kStatePlaneCount; ++i)
    usList.emplace_back(coords_tables::kStatePlaneZones[i]);
  fcount = static_cast<int32_t>(usList.size());
}

void TstatePlane::setIndex(int32_t value) {
  findex = value;
  if (value < 0 || value >= fcount) return;
  const std::string& line = usList[static_cast<size_t>(value)];
  const size_t eq = line.find('=');
  std::string rest = eq == std::string::npos ? "" : line.substr(eq + 1);
  // Plain splitting: the fields hold no quotes and empty fields count.
  std::vector<std::string> f;
  size_t start = 0;
  while (true) {
    const size_t c = rest.find(',', start);
    f.push_back(rest.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  f.resize(9);
  using coords_text::dmAngle;
  using coords_text::leadingNumber;
  isTransverse = f[0] == "0";
  if (isTransverse) {
    const double d = leadingNumber(f[2]);
    scaling = d != 0 ? 1 - 1 / d : 1;
    reflong = -dmAngle(f[1]);
    reflat = dmAngle(f[4]);
  } else {
    reflong = -dmAngle(f[3]);
    reflat = dmAngle(f[4]);
    parallel2 = dmAngle(f[7]);
    parallel1 = dmAngle(f[8]);
  }
  refeasting = leadingNumber(f[5]);
  refnorthing = leadingNumber(f[6]);
  if (onSelect) onSelect(this);
}

} // namespace korvane
