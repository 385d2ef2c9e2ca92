// TOWGS84 transformation (TtoWGS84: loadTowgs, transform, reverseTransform and
// their degree forms, BursaWolf, ReverseBursaWolf, GeoToXYZ, XYZtoGeo) and the
// US state plane table (TstatePlane).
#include <algorithm>
#include <cmath>
#include <utility>

#include "coords/r_LL.h"
#include "coords/r_LL_grid.h"
#include "coords/r_LL_internal.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {

constexpr double kTowgsDegToRad = 0.017453292519943295;
constexpr double kTowgsRadToDeg = 57.29577951308232;
constexpr double kTowgsTwoPi = 6.283185307179586;

std::string takeField(std::string& s) {
  if (osExists()) return osText().getnext(s);
  const size_t i = s.find(',');
  std::string f = i == std::string::npos ? s : s.substr(0, i);
  s = i == std::string::npos ? "" : s.substr(i + 1);
  return f;
}

double fieldNumber(const std::string& f) {
  if (osExists()) return osNumbers().StrToDoubleUK(f);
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
  outsideArea.none = true;
}

void TtoWGS84::loadTowgs(double a, double flattening, const std::string& def) {
  areas.clear();
  missingGrids.clear();
  gridsOnly = false;
  noneOutside = false;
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
  constexpr double m = kEdgeMargin;
  if (!(lat >= south - m && lat <= north + m)) return false;
  return west <= east ? Long >= west - m && Long <= east + m : Long >= west - m || Long <= east + m;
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

// Whether area `a` is preferred to `best` where both hold a point: known
// and more accurate, or as accurate and inside it, and not offshore.
bool towgsBeats(const TtoWGS84::Tarea& a, const TtoWGS84::Tarea& best) {
  const bool inside =
      a.west > best.west && a.south > best.south && a.east < best.east && a.north < best.north;
  return a.accuracy >= 0 &&
         (a.accuracy < best.accuracy || (a.accuracy == best.accuracy && inside)) && !a.offshore;
}

// The area whose shift applies at a point (degrees), leaving out those in
// `skip` and, with `helmertsOnly`, the grids; null for none.
const TtoWGS84::Tarea* towgsBestArea(const std::vector<TtoWGS84::Tarea>& areas, double Long,
                                     double lat, const TtoWGS84::Tarea* const skip[2],
                                     bool helmertsOnly) {
  const TtoWGS84::Tarea* best = nullptr;
  for (const auto& a : areas) {
    if (&a == skip[0] || &a == skip[1] || (helmertsOnly && a.grid) || !a.contains(Long, lat))
      continue;
    if (!best || towgsBeats(a, *best)) best = &a;
  }
  return best;
}

// Of two areas that both hold a point, the one towgsBestArea takes: the
// later in the list where it beats the earlier.
const TtoWGS84::Tarea* towgsPreferred(const TtoWGS84::Tarea* a, const TtoWGS84::Tarea* b) {
  if (b < a) std::swap(a, b);
  return towgsBeats(*b, *a) ? b : a;
}

// The squared distance (degrees) from a point to an area's box, the
// longitude shortened by the cosine `c` of the latitude.
double towgsAreaDistance(const TtoWGS84::Tarea& a, double Long, double lat, double c) {
  const double dLat = lat < a.south ? a.south - lat : lat > a.north ? lat - a.north : 0;
  // Degrees east of the west edge, into [0, 360): past the east edge by
  // e - width, or short of the west edge by 360 - e.
  const double e = Long - a.west - 360 * std::floor((Long - a.west) / 360);
  const double width = a.west <= a.east ? a.east - a.west : a.east - a.west + 360;
  const double dLong = e <= width ? 0 : std::min(e - width, 360 - e);
  return dLat * dLat + dLong * dLong * c * c;
}

// The shift of a point that no area holds. Where no transformation covers
// the whole of the system's area PROJ adds its ballpark, which holds every
// point and shifts none: no shift (`outsideArea`). Else the first Helmert
// area of the list, which is in PROJ's order, as PROJ takes the first of its
// transformations that needs no grid there; null when every area is a grid.
const TtoWGS84::Tarea* towgsOutsideArea(const TtoWGS84& w) {
  if (w.noneOutside) return &w.outsideArea;
  for (const auto& a : w.areas)
    if (!a.grid) return &a;
  return nullptr;
}

// A grid area's shift at a point (degrees) in the direction asked; false
// where the grid does not hold the point.
bool towgsGridShift(const TtoWGS84::Tarea& a, bool toWgs84, double& Long, double& lat) {
  return toWgs84 == a.gridForward ? a.grid->forward(Long, lat) : a.grid->inverse(Long, lat);
}

// The area whose shift applies at a WGS 84 point (radians), in both
// directions: the best area holding it (a grid that does not hold it is
// left out and the next best taken, at most three grids in all, then the
// best Helmert); for a point in no area, the first Helmert area. Null
// where there is no Helmert area to take, `p` then applies (no shift for a
// datum of grids alone). A grid's shift of the point back to the local
// datum goes to (gx, gy), degrees.
const TtoWGS84::Tarea* towgsPickArea(const TtoWGS84& w, double Long, double lat, double& gx,
                                     double& gy) {
  double lon = Long * kTowgsRadToDeg;
  lon -= 360 * std::floor((lon + 180) / 360);
  const double la = lat * kTowgsRadToDeg;
  const TtoWGS84::Tarea* skip[2] = {nullptr, nullptr};
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TtoWGS84::Tarea* a = towgsBestArea(w.areas, lon, la, skip, false);
    if (!a) return towgsOutsideArea(w);
    if (!a->grid) return a;
    gx = Long * kTowgsRadToDeg;
    gy = la;
    if (towgsGridShift(*a, false, gx, gy)) return a;
    if (attempt < 2) skip[attempt] = a;
  }
  const TtoWGS84::Tarea* a = towgsBestArea(w.areas, lon, la, skip, true);
  return a ? a : towgsOutsideArea(w);
}

} // namespace

const TtoWGS84::Tarea* TtoWGS84::areaAt(double Long, double lat) const {
  if (areas.empty()) return nullptr;
  double x, y;
  return towgsPickArea(*this, Long, lat, x, y);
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
  const Tarea* a = areaAt(Long, lat);
  if (!a || a->grid) return p;
  TdatumParam q = p;
  if (a->none) { // no shift: only the ellipsoid is the local one
    q.dx = q.dy = q.dz = q.rx = q.ry = q.rz = q.ppm = q.px = q.py = q.pz = 0;
    return q;
  }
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

// WGS 84 to the local datum by the Helmert q (radians): the point at height
// 0 on WGS 84, the local height dropped, as PROJ's two-dimensional
// pipelines do.
void towgsHelmertReverse(const TtoWGS84& w, const TdatumParam& q, double& Long, double& lat) {
  double x, y, z, h;
  TtoWGS84::GeoToXYZ(Long, lat, 0, x, y, z, w.wgs84);
  reverseBursaWolf(q, x, y, z);
  TtoWGS84::XYZtoGeo(Long, lat, h, x, y, z, w.p);
}

// The local datum to WGS 84 by the Helmert q (radians): the point that
// towgsHelmertReverse takes to the local one. The Helmert of the point at
// local height 0 misses it by the rotation and scale of the WGS 84 height
// it lands at (millimetres, centimetres for the larger rotations); each
// correction by the reverse's miss cuts that by the shift's relative size
// (1e-4), so two leave under a micrometre.
void towgsHelmertForward(const TtoWGS84& w, const TdatumParam& q, double& Long, double& lat) {
  const double Long0 = Long, lat0 = lat;
  double x, y, z, h;
  TtoWGS84::GeoToXYZ(Long, lat, 0, x, y, z, w.p);
  bursaWolf(q, x, y, z);
  TtoWGS84::XYZtoGeo(Long, lat, h, x, y, z, w.wgs84);
  for (int i = 0; i < 2; ++i) {
    double l = Long, f = lat;
    towgsHelmertReverse(w, q, l, f);
    double dl = Long0 - l;
    dl -= kTowgsTwoPi * std::nearbyint(dl / kTowgsTwoPi);
    Long += dl;
    lat += lat0 - f;
  }
}

// The Helmert of an area (of `p` for null).
TdatumParam towgsHelmertOf(const TtoWGS84& w, const TtoWGS84::Tarea* a) {
  TdatumParam q = w.p;
  if (a) towgsTakeArea(q, *a);
  return q;
}

// An area's shift (for null `p`'s, none for a datum of grids alone) of a
// local-datum point to WGS 84, radians; false, the point unchanged, where
// the area is a grid that does not hold it.
bool towgsAreaForward(const TtoWGS84& w, const TtoWGS84::Tarea* a, double& Long, double& lat) {
  if (!a && w.gridsOnly) return true;
  if (a && a->none) {
    Long -= a->noneLong;
    return true;
  }
  if (!a || !a->grid) {
    towgsHelmertForward(w, towgsHelmertOf(w, a), Long, lat);
    return true;
  }
  double x = Long * kTowgsRadToDeg, y = lat * kTowgsRadToDeg;
  if (!towgsGridShift(*a, true, x, y)) return false;
  Long = x * kTowgsDegToRad;
  lat = y * kTowgsDegToRad;
  return true;
}

// The rounds of the search for a local-datum point's area, each taking the
// area chosen at the WGS 84 point the last one's shift gave: away from the
// edges the first area gives itself back, near one the second.
constexpr int kAreaRounds = 4;

// How far (degrees) from a local-datum point a preferred area may lie and
// still take it: more than any datum's shift.
constexpr double kShiftReach = 0.1;

// The area (null for `p`) whose shift takes a local-datum point (radians) to
// a WGS 84 point at which towgsPickArea chooses that same area, the result
// in (Long, lat); false, the point unchanged, where none does. The search
// follows the areas chosen at each result from the area at the local
// position, then tries the areas within kShiftReach that it may have
// passed by. Near an edge two areas may both serve: the one preferred where
// both hold a point is taken, as towgsPickArea takes it on the edge itself.
bool towgsAreaFrom(const TtoWGS84& w, double& Long, double& lat) {
  double gx, gy;
  const TtoWGS84::Tarea* a = towgsPickArea(w, Long, lat, gx, gy);
  double lon = Long, la = lat;
  bool found = false;
  for (int round = 0; round < kAreaRounds && !found; ++round) {
    lon = Long;
    la = lat;
    // A grid that does not hold the point hands on to `p`.
    const TtoWGS84::Tarea* next = nullptr;
    if (towgsAreaForward(w, a, lon, la)) {
      next = towgsPickArea(w, lon, la, gx, gy);
      found = next == a;
    }
    if (!found) a = next;
  }
  const double L = Long * kTowgsRadToDeg - 360 * std::floor((Long * kTowgsRadToDeg + 180) / 360);
  const double P = lat * kTowgsRadToDeg;
  const double c = std::cos(lat);
  // The shift of the points outside every area serves wherever it lands
  // there, however far its own area lies.
  const TtoWGS84::Tarea* outside = towgsOutsideArea(w);
  // The areas are tried, then no shift where that is the points' outside them.
  const size_t nTried = w.areas.size() + (outside && outside->none ? 1 : 0);
  // Just inside an area's edge a local point may also be reached from
  // outside every area, by that shift: the area's own shift is taken then,
  // as PROJ's way back takes the area.
  auto inNoArea = [&w](double lo, double la2) {
    double d = lo * kTowgsRadToDeg;
    d -= 360 * std::floor((d + 180) / 360);
    const TtoWGS84::Tarea* none[2] = {nullptr, nullptr};
    return !towgsBestArea(w.areas, d, la2 * kTowgsRadToDeg, none, false);
  };
  bool byOutside = found && a && a == outside && inNoArea(lon, la);
  for (size_t i = 0; i < nTried; ++i) {
    const TtoWGS84::Tarea& b = i < w.areas.size() ? w.areas[i] : *outside;
    // An area that serves is preferred to `p` and to no shift.
    if (found && a &&
        (&b == a || (!byOutside && (b.none || a->none || towgsPreferred(a, &b) != &b))))
      continue;
    if (&b != outside && !(towgsAreaDistance(b, L, P, c) <= kShiftReach * kShiftReach)) continue;
    double blon = Long, bla = lat;
    if (towgsAreaForward(w, &b, blon, bla) && towgsPickArea(w, blon, bla, gx, gy) == &b &&
        !(byOutside && inNoArea(blon, bla))) {
      a = &b;
      found = true;
      byOutside = &b == outside && inNoArea(blon, bla);
      lon = blon;
      la = bla;
    }
  }
  if (!found) return false;
  Long = lon;
  lat = la;
  return true;
}

} // namespace

void TtoWGS84::BursaWolf(double& x, double& y, double& z) const {
  bursaWolf(p, x, y, z);
}

void TtoWGS84::ReverseBursaWolf(double& x, double& y, double& z) const {
  reverseBursaWolf(p, x, y, z);
}

// The inverse of reverseTransform. With areas, the shift of a local-datum
// point is the one of the area chosen at the WGS 84 point it gives, as
// reverseTransform chooses it: the area at the local position first, then
// the area at each result until one gives itself back. Within a shift's
// difference of an area's edge none may (no WGS 84 point reaches the local
// point); the area at the local position then applies.
void TtoWGS84::transform(double& Long, double& lat) const {
  if (!valid) return;
  if (offsets) {
    Long += offLong * kTowgsDegToRad;
    lat += offLat * kTowgsDegToRad;
    return;
  }
  if (areas.empty()) {
    towgsHelmertForward(*this, p, Long, lat);
    return;
  }
  if (towgsAreaFrom(*this, Long, lat)) return;
  double gx, gy;
  if (!towgsAreaForward(*this, towgsPickArea(*this, Long, lat, gx, gy), Long, lat) && !gridsOnly)
    towgsHelmertForward(*this, p, Long, lat);
}

void TtoWGS84::reverseTransform(double& Long, double& lat) const {
  if (!valid) return;
  if (offsets) {
    Long -= offLong * kTowgsDegToRad;
    lat -= offLat * kTowgsDegToRad;
    return;
  }
  const Tarea* a = nullptr;
  if (!areas.empty()) {
    double gx = 0, gy = 0;
    a = towgsPickArea(*this, Long, lat, gx, gy);
    if (a && a->grid) {
      Long = gx * kTowgsDegToRad;
      lat = gy * kTowgsDegToRad;
      return;
    }
    if (a && a->none) {
      Long += a->noneLong;
      return;
    }
    if (!a && gridsOnly) return;
  }
  towgsHelmertReverse(*this, towgsHelmertOf(*this, a), Long, lat);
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
