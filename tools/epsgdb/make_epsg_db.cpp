// Builds the program's read-only EPSG database "epsg.db" from PROJ's EPSG data.
//
//   kv_make_epsg_db <output file>
//
// One table `epsg` (code INTEGER PRIMARY KEY, name TEXT, projection TEXT,
// params TEXT, wkt TEXT), one row per non-deprecated EPSG projected and
// geographic 2D coordinate system:
// - projection: the WKT1 PROJECTION name; empty for a geographic system;
//   "unknown" when the system has no WKT1 form;
// - params: the key=value lines that Tepsg2::WKTtoList gives for the WKT1
//   text, plus "towgs84=" with the seven values of the Helmert transformation
//   to WGS 84 chosen for the code's own area of use (metres, arc-seconds in
//   the position-vector convention, parts per million; a Molodensky-Badekas
//   transformation's pivot follows in geocentric metres) and "towgs84op=" with
//   its code and name ("towgs84=offsets,<latitude>,<longitude>" in
//   arc-seconds where the datum's only transformation is such offsets);
//   where several Helmert transformations reach into the
//   area, or one that does not cover it, "towgs84area=" lines with each
//   one's area (west, south, east,
//   north), accuracy (negative when unknown), whether the area is offshore
//   and its seven values, in PROJ's order, from which the converter takes
//   per point the one PROJ would, and "towgs84outside=none" where no
//   transformation without a grid covers the whole area (PROJ's ballpark
//   then takes the points that none of them holds, without a shift); an
//   NTv2 grid shift among them is a line
//   of the same area fields, then "grid=" with the file's name and "fwd" or
//   "inv" (whether the file's shift takes the datum to WGS 84 or back), used
//   where the file is installed; or, where the only transformation that
//   reaches into the area is not a Helmert, "noshift=" with its code, name
//   and method; and "axis order=north east" where the system's first axis
//   points north or south (latitude or northing first, as GML and WFS give
//   positions in it);
// - wkt: the ESRI-style WKT written to ".prj" files.
// The file is written under a temporary name (platform::TsaveFile) and takes
// its name only when whole and on the disk: a build stopped half-way leaves
// the earlier file as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <proj.h>
#include <sqlite3.h>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "platform/core/pl_save.h"

using namespace korvane;

namespace {

// Seven parameters of a position-vector Helmert to WGS 84: metres,
// arc-seconds and parts per million.
using Tseven = std::array<double, 7>;

// A longitude/latitude box in degrees; west > east crosses the 180 degree meridian.
struct Tbox {
  double west = 0, south = 0, east = 0, north = 0;
  bool known = false;
  bool offshore = false; // the area's name says "- offshore"
};

// A transformation of a geodetic system to WGS 84 as a candidate for a code.
struct Tcandidate {
  std::string code, name;
  double accuracy = -1; // metres; negative when unknown
  Tbox box;
  bool helmert = false; // false: a grid, offsets or another method we do not convert
  Tseven seven{};
  std::string method;      // the method of the step we cannot convert
  double lonOffset = 0;    // degrees added to the longitude before the Helmert
  int steps = 1;           // steps of a concatenated transformation
  std::string grid;        // an NTv2 grid shift file's name; empty for none
  bool gridForward = true; // the file's shift takes the datum to WGS 84
  // A Molodensky-Badekas transformation as it is, about its pivot
  // (geocentric metres), where `seven` is the same about the geocentre.
  bool hasPivot = false;
  Tseven rawSeven{};
  std::array<double, 3> pivot{};
  bool offsets = false;           // offsets of latitude and longitude to WGS 84
  double offLat = 0, offLong = 0; // arc-seconds
};

// Unit factors to metres, arc-seconds and parts per million; 0 when unknown.
double toMetres(int uom) {
  switch (uom) {
  case 9001:
    return 1;
  case 1025:
    return 0.001;
  case 1033:
    return 0.01;
  default:
    return 0;
  }
}
double toArcSeconds(int uom) {
  switch (uom) {
  case 9104:
    return 1;
  case 1031:
    return 0.001;
  case 9109:
    return 0.2062648062470964; // microradian
  case 9101:
    return 206264.8062470964; // radian
  case 9113:
    return 0.32400000000000001; // centesimal second
  default:
    return 0;
  }
}
double toPpm(int uom) {
  switch (uom) {
  case 9202:
    return 1;
  case 9201:
    return 1e6;
  case 1028:
    return 0.001;
  default:
    return 0;
  }
}

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// The longitude intervals of a box within -180..180.
std::vector<std::pair<double, double>> lonIntervals(const Tbox& b) {
  if (b.west <= b.east) return {{b.west, b.east}};
  return {{b.west, 180}, {-180, b.east}};
}

// PROJ's measure of a box's size: degrees of longitude times the difference
// of the sines of the latitudes.
double pseudoArea(double lonSpan, double south, double north) {
  return lonSpan * (std::sin(north * M_PI / 180) - std::sin(south * M_PI / 180));
}

// The part of `area` that `op` covers, by the same measure.
double coveredArea(const Tbox& area, const Tbox& op) {
  const double s = std::max(area.south, op.south), n = std::min(area.north, op.north);
  if (n < s) return 0;
  double span = 0;
  for (const auto& a : lonIntervals(area))
    for (const auto& o : lonIntervals(op))
      span += std::max(0.0, std::min(a.second, o.second) - std::max(a.first, o.first));
  return pseudoArea(span, s, n);
}

bool contains(const Tbox& op, const Tbox& area) {
  if (op.south > area.south || op.north < area.north) return false;
  for (const auto& a : lonIntervals(area)) {
    bool inside = false;
    for (const auto& o : lonIntervals(op))
      if (o.first <= a.first && a.second <= o.second) inside = true;
    if (!inside) return false;
  }
  return true;
}

// Seven parameters of one row of helmert_transformation (columns as in
// kHelmertColumns); false for a method or a unit we do not convert. The
// coordinate-frame rotations are the position-vector ones negated; a
// Molodensky-Badekas transformation is the Helmert whose translation takes
// in the rotation and scaling of its pivot point.
constexpr const char* kHelmertColumns =
    "code, name, method_code, tx, ty, tz, rx, ry, rz, scale_difference, translation_uom_code, "
    "rotation_uom_code, scale_difference_uom_code, accuracy, source_crs_code, target_crs_code, "
    "px, py, pz, pivot_uom_code";
bool sevenOf(sqlite3_stmt* st, Tseven& v, Tseven* raw = nullptr,
             std::array<double, 3>* pivot = nullptr) {
  const std::string method = text(st, 2);
  const double tu = toMetres(sqlite3_column_int(st, 10));
  if (tu == 0) return false;
  const bool translations = method == "9603" || method == "1031" || method == "1035";
  const bool frame = method == "9607" || method == "1032" || method == "1038" || method == "9636";
  const bool badekas = method == "9636" || method == "1061" || method == "1063";
  v = {sqlite3_column_double(st, 3) * tu,
       sqlite3_column_double(st, 4) * tu,
       sqlite3_column_double(st, 5) * tu,
       0,
       0,
       0,
       0};
  if (translations) return true;
  const double ru = toArcSeconds(sqlite3_column_int(st, 11));
  const double su = toPpm(sqlite3_column_int(st, 12));
  if (ru == 0 || su == 0) return false;
  for (int i = 0; i < 3; ++i) v[3 + i] = sqlite3_column_double(st, 6 + i) * ru * (frame ? -1 : 1);
  v[6] = sqlite3_column_double(st, 9) * su;
  if (badekas) {
    const double pu = toMetres(sqlite3_column_int(st, 19));
    if (pu == 0) return false;
    const double p[3] = {sqlite3_column_double(st, 16) * pu, sqlite3_column_double(st, 17) * pu,
                         sqlite3_column_double(st, 18) * pu};
    if (raw) *raw = v;
    if (pivot) *pivot = {p[0], p[1], p[2]};
    const double r = M_PI / 180 / 3600, rx = v[3] * r, ry = v[4] * r, rz = v[5] * r;
    const double k = 1 + v[6] * 1e-6;
    // x' = T + P + k R (x - P) = k R x + (T + P - k R P), R the position-vector matrix.
    const double rp[3] = {p[0] - rz * p[1] + ry * p[2], rz * p[0] + p[1] - rx * p[2],
                          -ry * p[0] + rx * p[1] + p[2]};
    for (int i = 0; i < 3; ++i) v[i] += p[i] - k * rp[i];
  }
  return true;
}

// The first extent of each object of a table: "table code" -> box.
std::map<std::string, Tbox> readExtents(sqlite3* db) {
  std::map<std::string, Tbox> out;
  const char* sql =
      "SELECT u.object_table_name, u.object_code, e.west_lon, e.south_lat, e.east_lon, "
      "e.north_lat, e.description FROM usage u JOIN extent e ON e.auth_name = u.extent_auth_name "
      "AND e.code = "
      "u.extent_code WHERE u.object_auth_name='EPSG' AND e.south_lat IS NOT NULL ORDER BY "
      "u.object_table_name, u.object_code, CAST(u.code AS INTEGER)";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    Tbox& b = out[text(st, 0) + " " + text(st, 1)];
    if (b.known) continue;
    b = {sqlite3_column_double(st, 2),
         sqlite3_column_double(st, 3),
         sqlite3_column_double(st, 4),
         sqlite3_column_double(st, 5),
         true,
         text(st, 6).find("- offshore") != std::string::npos};
  }
  sqlite3_finalize(st);
  return out;
}

// The transformations of each geodetic system to WGS 84 (EPSG:4326): the
// Helmert ones (either way round), the concatenated ones whose steps are
// Helmert transformations or longitude rotations, and the others, kept to
// say why a system has no shift. Systems on a prime meridian other than
// Greenwich without one of their own take those of their Greenwich twin.
class Tcandidates {
public:
  explicit Tcandidates(sqlite3* db) : fextents(readExtents(db)) {
    readHelmerts(db);
    readConcatenated(db);
    readOthers(db, "grid_transformation");
    readOthers(db, "other_transformation");
    readTwins(db);
    readDatums(db);
    dropSuperseded(db, fby);
    buildByDatum();
    dropSuperseded(db, fbyDatum);
    buildPivots();
  }
  // The transformations of a geodetic system: its own; else its Greenwich
  // twin's; else, as PROJ looks further when there is no direct one, those
  // between other systems of the same datums (geocentric, 3D) and those
  // through one intermediate datum.
  std::vector<Tcandidate> of(const std::string& geodetic) const {
    auto it = fby.find(geodetic);
    if (it != fby.end() && !it->second.empty()) return it->second;
    auto twin = ftwin.find(geodetic);
    if (twin != ftwin.end()) {
      it = fby.find(twin->second);
      if (it != fby.end() && !it->second.empty()) return it->second;
    }
    return throughDatum(geodetic);
  }
  // The transformations between other systems of the system's datum and
  // WGS 84, and those through one intermediate datum: PROJ's way when the
  // system's own transformations cannot be used (a grid file missing).
  std::vector<Tcandidate> throughDatum(const std::string& geodetic) const {
    const auto d = fdatumOf.find(geodetic);
    if (d == fdatumOf.end()) return {};
    std::vector<Tcandidate> out;
    for (const auto* m : {&fbyDatum, &fpivots}) {
      const auto found = m->find(d->second);
      if (found != m->end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
    return out;
  }
  Tbox extentOf(const std::string& table, const std::string& code) const {
    auto it = fextents.find(table + " " + code);
    return it == fextents.end() ? Tbox() : it->second;
  }

private:
  struct Tstep {
    std::string source, target;
    bool helmert = false;
    Tseven seven{};
    std::string method;
    std::string code, name;
    double accuracy = -1;
  };
  static constexpr const char* kWgs84Datum = "6326";
  std::map<std::string, std::string> fdatumOf;             // geodetic code -> datum code
  std::map<std::string, std::vector<Tcandidate>> fbyDatum; // datum -> candidates
  std::map<std::string, std::vector<Tcandidate>> fpivots;  // datum -> candidates via another

  void readDatums(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT code, datum_code FROM geodetic_crs WHERE auth_name='EPSG' AND "
                           "datum_auth_name='EPSG'",
                           -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) fdatumOf[text(st, 0)] = text(st, 1);
    sqlite3_finalize(st);
  }

  std::string datumOf(const std::string& crs) const {
    const auto it = fdatumOf.find(crs);
    return it == fdatumOf.end() ? "" : it->second;
  }

  static bool badekas(const std::string& method) {
    return method == "9636" || method == "1061" || method == "1063";
  }

  Tcandidate candidateOf(const Tstep& s, bool inverse) const {
    Tcandidate c;
    c.code = s.code;
    c.name = s.name;
    c.accuracy = s.accuracy;
    c.box = extentOf("helmert_transformation", s.code);
    c.helmert = true;
    c.seven = s.seven;
    if (inverse)
      for (double& x : c.seven) x = -x;
    return c;
  }

  // The Helmert transformations between any systems of a datum and of WGS 84.
  void buildByDatum() {
    for (const auto& [code, s] : fhelmertSteps) {
      if (!s.helmert) continue;
      const std::string a = datumOf(s.source), b = datumOf(s.target);
      if (a.empty() || b.empty() || a == b) continue;
      if (b == kWgs84Datum)
        fbyDatum[a].push_back(candidateOf(s, false));
      else if (a == kWgs84Datum && !badekas(s.method))
        fbyDatum[b].push_back(candidateOf(s, true));
    }
  }

  // A Helmert to another datum followed by one of that datum to WGS 84: the
  // parameters add up, the accuracies too, the area is where both apply.
  void buildPivots() {
    for (const auto& [code, s] : fhelmertSteps) {
      if (!s.helmert || badekas(s.method)) continue;
      const std::string a = datumOf(s.source), b = datumOf(s.target);
      if (a.empty() || b.empty() || a == b || a == kWgs84Datum || b == kWgs84Datum) continue;
      for (const bool forward : {true, false}) {
        const std::string from = forward ? a : b, via = forward ? b : a;
        const auto next = fbyDatum.find(via);
        if (next == fbyDatum.end()) continue;
        const Tcandidate first = candidateOf(s, !forward);
        for (const Tcandidate& second : next->second) {
          Tcandidate c = first;
          c.code = first.code + "+" + second.code;
          c.name = first.name + " + " + second.name;
          c.accuracy =
              first.accuracy >= 0 && second.accuracy >= 0 ? first.accuracy + second.accuracy : -1;
          c.box = both(first.box, second.box);
          if (!c.box.known) continue;
          for (int i = 0; i < 7; ++i) c.seven[i] += second.seven[i];
          c.steps = 2;
          fpivots[from].push_back(c);
        }
      }
    }
  }

  // Where two boxes overlap; unknown when they do not (or cross 180 degrees).
  static Tbox both(const Tbox& a, const Tbox& b) {
    Tbox r;
    if (!a.known || !b.known || a.west > a.east || b.west > b.east) return r;
    r.west = std::max(a.west, b.west);
    r.east = std::min(a.east, b.east);
    r.south = std::max(a.south, b.south);
    r.north = std::min(a.north, b.north);
    r.offshore = a.offshore && b.offshore;
    r.known = r.west <= r.east && r.south <= r.north;
    return r;
  }
  std::map<std::string, Tbox> fextents;
  std::map<std::string, std::vector<Tcandidate>> fby; // geodetic code -> candidates
  std::map<std::string, Tstep> fhelmertSteps;         // helmert code -> step
  std::map<std::string, std::string> ftwin;           // geodetic code -> Greenwich twin

  void readHelmerts(sqlite3* db) {
    const std::string sql = std::string("SELECT ") + kHelmertColumns +
                            " FROM helmert_transformation WHERE auth_name='EPSG' AND "
                            "deprecated=0 AND source_crs_auth_name='EPSG' AND "
                            "target_crs_auth_name='EPSG'";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string method = text(st, 2);
      static const std::set<std::string> methods = {"9603", "9606", "9607", "1031", "1032", "1033",
                                                    "1035", "1037", "1038", "9636", "1061", "1063"};
      Tstep step;
      step.source = text(st, 14);
      step.target = text(st, 15);
      step.helmert = methods.count(method) && sevenOf(st, step.seven);
      step.method = method;
      step.code = text(st, 0);
      step.name = text(st, 1);
      step.accuracy =
          sqlite3_column_type(st, 13) == SQLITE_NULL ? -1 : sqlite3_column_double(st, 13);
      fhelmertSteps[text(st, 0)] = step;
      const bool forward = step.target == "4326", inverse = step.source == "4326";
      if (!forward && !inverse) continue;
      // An inverse Molodensky-Badekas is no longer a Helmert about the origin.
      if (inverse && (method == "9636" || method == "1061" || method == "1063")) continue;
      Tcandidate c;
      c.code = text(st, 0);
      c.name = text(st, 1);
      c.accuracy = sqlite3_column_type(st, 13) == SQLITE_NULL ? -1 : sqlite3_column_double(st, 13);
      c.box = extentOf("helmert_transformation", c.code);
      c.helmert = step.helmert;
      c.method = "method EPSG:" + method;
      c.seven = step.seven;
      c.hasPivot = forward && (method == "9636" || method == "1061" || method == "1063") &&
                   c.helmert && sevenOf(st, c.seven, &c.rawSeven, &c.pivot);
      if (inverse)
        for (double& x : c.seven) x = -x;
      fby[forward ? step.source : step.target].push_back(c);
    }
    sqlite3_finalize(st);
  }

  // A longitude rotation: between systems on different prime meridians the
  // projection applies it by the prime meridian; between two on Greenwich
  // it is an offset of the longitude.
  struct Trotation {
    std::string source, target;
    double degrees = 0;
    bool greenwich = false;
  };

  static double angleDegrees(double v, int uom) {
    switch (uom) {
    case 9102:
      return v;
    case 9104:
      return v / 3600;
    case 9105:
      return v * 0.9;
    case 9110: { // sexagesimal DDD.MMSSsss
      const double sign = v < 0 ? -1 : 1, a = std::fabs(v);
      const double d = std::floor(a), m = std::floor((a - d) * 100 + 1e-9);
      const double sec = ((a - d) * 100 - m) * 100;
      return sign * (d + m / 60 + sec / 3600);
    }
    default:
      return NAN;
    }
  }

  void readConcatenated(sqlite3* db) {
    std::map<std::string, Trotation> rotations; // code of a longitude rotation
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT t.code, t.source_crs_code, t.target_crs_code, t.param1_value, "
            "t.param1_uom_code, (SELECT d1.prime_meridian_code = '8901' AND "
            "d2.prime_meridian_code = '8901' FROM geodetic_crs g1, geodetic_datum d1, "
            "geodetic_crs g2, geodetic_datum d2 WHERE g1.auth_name = 'EPSG' AND g1.code = "
            "t.source_crs_code AND d1.auth_name = g1.datum_auth_name AND d1.code = g1.datum_code "
            "AND g2.auth_name = 'EPSG' AND g2.code = t.target_crs_code AND d2.auth_name = "
            "g2.datum_auth_name AND d2.code = g2.datum_code) FROM other_transformation t WHERE "
            "t.auth_name='EPSG' AND t.method_code='9601'",
            -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        rotations[text(st, 0)] = {
            text(st, 1), text(st, 2),
            angleDegrees(sqlite3_column_double(st, 3), sqlite3_column_int(st, 4)),
            sqlite3_column_int(st, 5) == 1};
    sqlite3_finalize(st);
    const char* sql =
        "SELECT c.code, c.name, c.source_crs_code, c.target_crs_code, c.accuracy, s.step_code, "
        "s.step_auth_name FROM concatenated_operation c JOIN concatenated_operation_step s ON "
        "s.operation_auth_name = c.auth_name AND s.operation_code = c.code WHERE "
        "c.auth_name='EPSG' AND c.deprecated=0 AND (c.target_crs_code='4326' OR "
        "c.source_crs_code='4326') AND c.source_crs_auth_name='EPSG' AND "
        "c.target_crs_auth_name='EPSG' ORDER BY c.code, s.step_number";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
    struct Tchain {
      Tcandidate c;
      std::string source, target, at; // `at`: where the chain has got to
      bool ok = true;
    };
    std::map<std::string, Tchain> chains;
    while (sqlite3_step(st) == SQLITE_ROW) {
      Tchain& ch = chains[text(st, 0)];
      if (ch.c.code.empty()) {
        ch.c.code = text(st, 0);
        ch.c.name = text(st, 1);
        ch.source = text(st, 2);
        ch.target = text(st, 3);
        ch.at = ch.source;
        ch.c.accuracy =
            sqlite3_column_type(st, 4) == SQLITE_NULL ? -1 : sqlite3_column_double(st, 4);
        ch.c.box = extentOf("concatenated_operation", ch.c.code);
        ch.c.helmert = true;
        ch.c.steps = 0;
      }
      ++ch.c.steps;
      if (!ch.ok) continue;
      const std::string step = text(st, 5);
      if (text(st, 6) != "EPSG") {
        ch.ok = false;
        continue;
      }
      const auto r = rotations.find(step);
      if (r != rotations.end()) {
        const bool forward = ch.at == r->second.source;
        if (r->second.greenwich) {
          if (!std::isfinite(r->second.degrees)) {
            ch.c.helmert = false;
            ch.c.method = "a longitude rotation in an unknown unit";
            ch.ok = false;
            continue;
          }
          ch.c.lonOffset += forward ? r->second.degrees : -r->second.degrees;
        }
        ch.at = forward ? r->second.target : r->second.source;
        continue;
      }
      const auto h = fhelmertSteps.find(step);
      if (h == fhelmertSteps.end() || !h->second.helmert ||
          (h->second.source != ch.at && h->second.target != ch.at)) {
        ch.c.helmert = false;
        ch.c.method = h == fhelmertSteps.end() ? "a grid or offsets (step EPSG:" + step + ")"
                                               : "method EPSG:" + h->second.method;
        ch.ok = false;
        continue;
      }
      // Steps of a few arc-seconds and parts per million add up to well
      // under a centimetre of what the chain of Helmerts gives.
      const bool forward = h->second.source == ch.at;
      for (int i = 0; i < 7; ++i)
        ch.c.seven[i] += forward ? h->second.seven[i] : -h->second.seven[i];
      ch.at = forward ? h->second.target : h->second.source;
    }
    sqlite3_finalize(st);
    for (auto& [code, ch] : chains) {
      if (ch.ok && ch.at != ch.target) ch.c.helmert = false;
      if (ch.target == "4326") {
        fby[ch.source].push_back(ch.c);
      } else if (!ch.c.helmert) {
        fby[ch.target].push_back(ch.c);
      } else { // the chain the other way round
        for (double& x : ch.c.seven) x = -x;
        ch.c.lonOffset = -ch.c.lonOffset;
        fby[ch.target].push_back(ch.c);
      }
    }
  }

  // The other transformations to WGS 84; of the grid ones, an NTv2 file
  // (by the name PROJ's grid list gives it, or its own) is kept as a grid
  // shift with its direction.
  void readOthers(sqlite3* db, const std::string& table) {
    const bool grids = table == "grid_transformation";
    const std::string sql =
        "SELECT t.code, t.name, t.source_crs_code, t.target_crs_code, t.accuracy, "
        "t.method_name, " +
        std::string(grids ? "t.method_code, t.grid_name, a.old_proj_grid_name, a.proj_method, "
                            "a.inverse_direction, a.original_grid_name, 0, 0, 0, 0"
                          : "t.method_code, '', NULL, NULL, 0, NULL, t.param1_value, "
                            "t.param1_uom_code, t.param2_value, t.param2_uom_code") +
        " FROM " + table + " t " +
        (grids ? "LEFT JOIN grid_alternatives a ON a.original_grid_name = t.grid_name " : "") +
        "WHERE t.auth_name='EPSG' AND t.deprecated=0 AND "
        "(t.target_crs_code='4326' OR t.source_crs_code='4326') AND t.method_code <> '9601'";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
      Tcandidate c;
      c.code = text(st, 0);
      c.name = text(st, 1);
      c.accuracy = sqlite3_column_type(st, 4) == SQLITE_NULL ? -1 : sqlite3_column_double(st, 4);
      c.box = extentOf(table, c.code);
      c.method = text(st, 5);
      const std::string source = text(st, 2), target = text(st, 3);
      if (grids && text(st, 6) == "9615") {
        const bool listed = sqlite3_column_type(st, 11) != SQLITE_NULL;
        const std::string file = listed ? text(st, 8) : text(st, 7);
        const bool ntv2 = file.size() > 4 && file.compare(file.size() - 4, 4, ".gsb") == 0 &&
                          file.find('/') == std::string::npos;
        if (ntv2 && (!listed || text(st, 9) == "hgridshift")) {
          c.grid = file;
          c.gridForward = (target == "4326") != (listed && sqlite3_column_int(st, 10) == 1);
        }
      }
      // Offsets of latitude and longitude in arc-seconds.
      const double sign = target == "4326" ? 1 : -1;
      if (!grids && text(st, 6) == "9619" && sqlite3_column_int(st, 13) == 9104 &&
          sqlite3_column_int(st, 15) == 9104) {
        c.offsets = true;
        c.offLat = sign * sqlite3_column_double(st, 12);
        c.offLong = sign * sqlite3_column_double(st, 14);
      }
      fby[target == "4326" ? source : target].push_back(c);
    }
    sqlite3_finalize(st);
  }

  // As PROJ does, a transformation is left out when one that supersedes it
  // (between the same systems) is among the same system's transformations.
  void dropSuperseded(sqlite3* db, std::map<std::string, std::vector<Tcandidate>>& by) {
    std::multimap<std::string, std::string> replacements;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT superseded_code, replacement_code FROM supersession WHERE "
                           "superseded_auth_name='EPSG' AND replacement_auth_name='EPSG' AND "
                           "same_source_target_crs=1",
                           -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) replacements.emplace(text(st, 0), text(st, 1));
    sqlite3_finalize(st);
    for (auto& [geodetic, list] : by) {
      std::set<std::string> codes;
      for (const Tcandidate& c : list) codes.insert(c.code);
      std::vector<Tcandidate> kept;
      for (const Tcandidate& c : list) {
        bool superseded = false;
        const auto range = replacements.equal_range(c.code);
        for (auto it = range.first; it != range.second; ++it)
          if (codes.count(it->second)) superseded = true;
        if (!superseded) kept.push_back(c);
      }
      list = std::move(kept);
    }
  }

  void readTwins(sqlite3* db) {
    const char* sql =
        "SELECT t.source_crs_code, t.target_crs_code FROM other_transformation t JOIN "
        "geodetic_crs g ON g.auth_name = 'EPSG' AND g.code = t.target_crs_code JOIN "
        "geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code WHERE "
        "t.auth_name='EPSG' AND t.method_code='9601' AND t.deprecated=0 AND "
        "d.prime_meridian_code='8901' ORDER BY CAST(t.code AS INTEGER)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) ftwin.emplace(text(st, 0), text(st, 1));
    sqlite3_finalize(st);
  }
};

// PROJ's choice for an area: transformations of known accuracy before the
// others, then the one covering most of the area (all of it where any does),
// then the best accuracy. Only transformations that reach into the area count.
struct Tchoice {
  const Tcandidate* helmert = nullptr; // the Helmert to apply
  const Tcandidate* other = nullptr;   // a better transformation we cannot apply
  // Every Helmert and NTv2 grid shift that reaches into the area, in that
  // order: the converter takes per point the one PROJ takes there when there
  // are several. Without a Helmert, the grid shifts alone.
  std::vector<const Tcandidate*> helmerts;
  // Whether a transformation without a grid covers the whole area. Where
  // none does PROJ adds its ballpark, which holds every point and shifts
  // none, so that a point no transformation's area holds takes no shift.
  bool covered = false;
};

Tchoice choose(const std::vector<Tcandidate>& candidates, const Tbox& area) {
  struct Tranked {
    const Tcandidate* c;
    double covered;
  };
  std::vector<Tranked> ranked;
  const double whole = area.known ? coveredArea(area, area) : 0;
  for (const Tcandidate& c : candidates) {
    if (!area.known || !c.box.known) continue;
    const double covered = contains(c.box, area) ? whole : coveredArea(area, c.box);
    const bool touches = covered > 0 || (contains(c.box, area));
    if (touches) ranked.push_back({&c, covered});
  }
  Tchoice out;
  for (const Tranked& r : ranked)
    if ((r.c->helmert || r.c->offsets) && contains(r.c->box, area)) out.covered = true;
  // PROJ's order, and its ties: fewer steps, no shift at all, a shorter name, then the name
  // that sorts last ("(4)" before "(3)").
  std::stable_sort(ranked.begin(), ranked.end(), [](const Tranked& a, const Tranked& b) {
    const bool ka = a.c->accuracy >= 0, kb = b.c->accuracy >= 0;
    if (ka != kb) return ka;
    if (a.covered > 0 ? a.covered != b.covered : b.covered > 0) return a.covered > b.covered;
    if (ka && a.c->accuracy != b.c->accuracy) return a.c->accuracy < b.c->accuracy;
    if (a.c->steps != b.c->steps) return a.c->steps < b.c->steps;
    // A transformation of all zeros is a shorter pipeline for PROJ.
    const bool za = a.c->seven == Tseven{}, zb = b.c->seven == Tseven{};
    if (za != zb) return za;
    if (a.c->name.size() != b.c->name.size()) return a.c->name.size() < b.c->name.size();
    return a.c->name > b.c->name;
  });
  for (const Tranked& r : ranked) {
    if (r.c->helmert) {
      if (!out.helmert) out.helmert = r.c;
    } else if (!out.helmert && !out.other) {
      out.other = r.c;
    }
  }
  // One longitude offset serves the whole code; the grid shifts are on
  // Greenwich and go where the Helmerts need none.
  for (const Tranked& r : ranked)
    if (out.helmert ? (r.c->helmert && r.c->lonOffset == out.helmert->lonOffset) ||
                          (!r.c->grid.empty() && out.helmert->lonOffset == 0)
                    : !r.c->grid.empty())
      out.helmerts.push_back(r.c);
  return out;
}

struct Tcrs {
  std::string code, name, geodetic; // geodetic: the base geographic CRS code
  std::string table;                // projected_crs or geodetic_crs
};

std::vector<Tcrs> readSystems(sqlite3* db) {
  std::vector<Tcrs> out;
  const char* sql =
      "SELECT code, name, geodetic_crs_code, 'projected_crs' FROM projected_crs WHERE "
      "auth_name='EPSG' AND deprecated=0 AND geodetic_crs_auth_name='EPSG' "
      "UNION ALL SELECT code, name, code, 'geodetic_crs' FROM geodetic_crs WHERE auth_name='EPSG' "
      "AND "
      "deprecated=0 AND type='geographic 2D'";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    Tcrs c;
    c.code = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    c.geodetic = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    c.table = text(st, 3);
    out.push_back(c);
  }
  sqlite3_finalize(st);
  return out;
}

std::string wktOf(PJ_CONTEXT* ctx, PJ* crs, PJ_WKT_TYPE type) {
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* w = proj_as_wkt(ctx, crs, type, options);
  return w ? w : "";
}

// A Helmert's values for the database: the seven, or for a
// Molodensky-Badekas transformation the seven about its pivot and the pivot.
std::string sevenText(const Tcandidate& c) {
  std::string out;
  for (const double v : c.hasPivot ? c.rawSeven : c.seven) out += (out.empty() ? "" : ",") + num(v);
  if (c.hasPivot)
    for (const double v : c.pivot) out += "," + num(v);
  return out;
}

std::string unquote(std::string s) {
  std::string r;
  for (char c : s)
    if (c != '"') r += c;
  return r;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_make_epsg_db <output file>\n");
    return 2;
  }
  const std::string target = argv[1];
  korvane::platform::TsaveFile save;
  std::string why;
  if (!save.begin(target, why)) {
    std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), why.c_str());
    return 1;
  }
  const std::string temp = save.path();
  createOs();
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
  const char* projDb = proj_context_get_database_path(ctx);
  sqlite3* src = nullptr;
  if (!projDb || sqlite3_open_v2(projDb, &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open PROJ's database\n");
    return 1;
  }
  const Tcandidates candidates(src);
  const auto systems = readSystems(src);
  sqlite3_close(src);

  sqlite3* out = nullptr;
  if (sqlite3_open(temp.c_str(), &out) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", temp.c_str());
    return 1;
  }
  sqlite3_exec(out,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; "
               "CREATE TABLE epsg (code INTEGER PRIMARY KEY, name TEXT, projection TEXT, "
               "params TEXT, wkt TEXT);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(out, "INSERT INTO epsg VALUES (?,?,?,?,?)", -1, &ins, nullptr);
  int rows = 0;
  for (const auto& c : systems) {
    PJ* crs = proj_create_from_database(ctx, "EPSG", c.code.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    if (!crs) continue;
    const std::string wkt1 = wktOf(ctx, crs, PJ_WKT1_GDAL);
    std::string esri = wktOf(ctx, crs, PJ_WKT1_ESRI);
    if (esri.empty()) esri = wkt1;
    const bool projected = proj_get_type(crs) == PJ_TYPE_PROJECTED_CRS;
    // the EPSG axis order: whether the first axis is latitude or northing
    bool northFirst = false;
    if (PJ* cs = proj_crs_get_coordinate_system(ctx, crs)) {
      const char* direction = nullptr;
      if (proj_cs_get_axis_count(ctx, cs) >= 2 &&
          proj_cs_get_axis_info(ctx, cs, 0, nullptr, nullptr, &direction, nullptr, nullptr, nullptr,
                                nullptr) &&
          direction)
        northFirst = std::string(direction) == "north" || std::string(direction) == "south";
      proj_destroy(cs);
    }
    proj_destroy(crs);
    std::string projection, params;
    if (wkt1.empty()) {
      projection = "unknown";
    } else {
      TStrings list;
      Tepsg2::WKTtoList(wkt1, list);
      for (const auto& line : list) {
        if (line.rfind("projection=", 0) == 0) projection = unquote(line.substr(11));
        params += line + "\n";
      }
      if (projected && projection.empty()) projection = "unknown";
      // The datum shift chosen for this code's own area of use.
      const auto all = candidates.of(c.geodetic);
      const Tchoice choice = choose(all, candidates.extentOf(c.table, c.code));
      const auto areaLines = [&params, &choice] {
        if (!choice.covered) params += "towgs84outside=none\n";
        for (const Tcandidate* h : choice.helmerts) {
          const Tbox& b = h->box;
          std::string line = "towgs84area=" + num(b.west) + "," + num(b.south) + "," + num(b.east) +
                             "," + num(b.north) + "," + num(h->accuracy) + "," +
                             (h->box.offshore ? "1" : "0");
          if (!h->grid.empty())
            line += ",grid=" + h->grid + (h->gridForward ? ",fwd" : ",inv");
          else
            line += "," + sevenText(*h);
          params += line + "\n";
        }
      };
      if (choice.helmert && params.find("towgs84=") == std::string::npos) {
        params += "towgs84=" + sevenText(*choice.helmert) + "\n";
        params += "towgs84op=EPSG:" + choice.helmert->code + " " + choice.helmert->name + "\n";
        if (choice.helmert->lonOffset != 0)
          params += "lonoffset=" + num(choice.helmert->lonOffset) + "\n";
        // One Helmert needs its area where it does not cover the system's.
        if (choice.helmerts.size() > 1 || !choice.covered) areaLines();
      } else if (!choice.helmert && !choice.helmerts.empty() &&
                 params.find("towgs84=") == std::string::npos) {
        // Grid shifts only: where the files are missing PROJ goes through
        // the datum's other systems, whose best Helmert stands in for them
        // (and for a point no grid holds).
        const auto others = candidates.throughDatum(c.geodetic);
        const Tchoice fallback = choose(others, candidates.extentOf(c.table, c.code));
        if (fallback.helmert) {
          params += "towgs84=" + sevenText(*fallback.helmert) + "\n";
          params +=
              "towgs84op=EPSG:" + fallback.helmert->code + " " + fallback.helmert->name + "\n";
        } else if (choice.other) {
          params += "noshift=EPSG:" + choice.other->code + " " + choice.other->name + " (" +
                    choice.other->method + ")\n";
        }
        areaLines();
      } else if (!choice.helmert && choice.other && choice.other->offsets &&
                 params.find("towgs84=") == std::string::npos) {
        params += "towgs84=offsets," + num(choice.other->offLat) + "," +
                  num(choice.other->offLong) + "\n";
        params += "towgs84op=EPSG:" + choice.other->code + " " + choice.other->name + "\n";
      } else if (!choice.helmert && choice.other) {
        params += "noshift=EPSG:" + choice.other->code + " " + choice.other->name + " (" +
                  choice.other->method + ")\n";
      }
    }
    sqlite3_bind_int64(ins, 1, std::stoll(c.code));
    sqlite3_bind_text(ins, 2, c.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, projection.c_str(), -1, SQLITE_TRANSIENT);
    if (northFirst) params += "axis order=north east\n";
    sqlite3_bind_text(ins, 4, params.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, esri.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(ins) == SQLITE_DONE) ++rows;
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  const bool ok = sqlite3_exec(out, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(out);
  proj_context_destroy(ctx);
  freeOs();
  if (!ok || rows == 0 || !save.commit(why)) {
    save.cancel();
    std::fprintf(stderr, "writing %s failed%s%s\n", target.c_str(), why.empty() ? "" : ": ",
                 why.c_str());
    return 1;
  }
  std::printf("epsg.db: %d coordinate systems\n", rows);
  return 0;
}
