// The datum table: Tdatum::setfactor, Tdatums (construction, custom files,
// lookups, loaddatum, transform, transformdegrees, setDefault, the Molodensky
// and seven-parameter steps), datumMan, geodetic <-> geocentric conversion and
// the shared text helpers.
#include "coords/r_LL.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "coords/r_LL_internal.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "geometry/r_trig.h"
#include "platform/core/text_case.h"

namespace korvane {

std::unique_ptr<Tdatums> datumMan;

Tdatums& getDatumMan() {
  if (!datumMan) datumMan = std::make_unique<Tdatums>();
  return *datumMan;
}

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kArcSecPerRadian = 206265;           // rotations in the datum lines
constexpr double kSinArcSecond = 4.84813681109536e-6; // the formulas use sin(1")

// Takes the next comma-separated field off the front of `s`, trimmed and
// without double quotes (the environment's getnext when it exists).
std::string nextField(std::string& s) {
  if (osExists()) return osText().getnext(s);
  std::string field;
  const size_t i = s.find(',');
  if (i == std::string::npos) {
    field = s;
    s.clear();
  } else {
    field = s.substr(0, i);
    s.erase(0, i + 1);
  }
  field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
  size_t a = 0, b = field.size();
  while (a < b && static_cast<unsigned char>(field[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(field[b - 1]) < 33) --b;
  return field.substr(a, b - a);
}

// The part of a line before the first '='.
std::string lineName(const std::string& line) {
  const size_t i = line.find('=');
  return i == std::string::npos ? line : line.substr(0, i);
}

// Splits a leading "(number)" off a line: true with the number and the rest.
bool splitMifPrefix(const std::string& line, int32_t& mif, std::string& rest) {
  if (line.empty() || line.front() != '(') return false;
  const size_t close = line.find(')');
  if (close == std::string::npos) return false;
  // A number outside the range of a MapInfo datum number is not one.
  const double n = coords_text::leadingNumber(line.substr(1, close - 1));
  if (!(n >= INT32_MIN && n <= INT32_MAX)) return false;
  mif = static_cast<int32_t>(n);
  rest = line.substr(close + 1);
  return true;
}

// Text of a file's bytes: a UTF-8 or UTF-16 byte-order mark selects the
// encoding, else the bytes are taken as UTF-8.
std::string decodeText(const std::string& bytes) {
  auto u8 = [](char c) { return static_cast<uint8_t>(c); };
  if (bytes.size() >= 3 && u8(bytes[0]) == 0xEF && u8(bytes[1]) == 0xBB && u8(bytes[2]) == 0xBF)
    return bytes.substr(3);
  if (bytes.size() >= 2 && ((u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) ||
                            (u8(bytes[0]) == 0xFE && u8(bytes[1]) == 0xFF))) {
    const bool bigEndian = u8(bytes[0]) == 0xFE;
    return utf16BytesToUtf8(bytes.data() + 2, bytes.size() - 2, bigEndian);
  }
  return bytes;
}

} // namespace

// ---------------------------------------------------------------------------
namespace coords_text {

double leadingNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t expStart = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j > expStart) end = j;
  }
  std::string text = s.substr(start, end - start);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  return std::isfinite(v) ? v : 0;
}

double dmAngle(const std::string& text) {
  std::string s = text;
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  bool neg = false;
  if (!s.empty() && s.front() == '-') {
    neg = true;
    s.erase(0, 1);
  }
  double v;
  const size_t dot = s.find('.');
  if (dot != std::string::npos)
    v = leadingNumber(s.substr(0, dot)) + leadingNumber(s.substr(dot + 1)) / 60.0;
  else
    v = leadingNumber(s);
  return neg ? -v : v;
}

} // namespace coords_text

// ---------------------------------------------------------------------------
void geoToXYZ(double Long, double lat, double h, double a, double e2, double& x, double& y,
              double& z) {
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double N = a / std::sqrt(1 - e2 * sinLat * sinLat);
  x = (N + h) * cosLat * std::cos(Long);
  y = (N + h) * cosLat * std::sin(Long);
  z = ((1 - e2) * N + h) * sinLat;
}

void xyzToGeo(double x, double y, double z, double a, double b, double e2, double& Long,
              double& lat, double& h) {
  const Ttrig& t = getTrig();
  const double p = std::sqrt(x * x + y * y);
  const double u = t.arcTan(z * a, p * b);
  const double su = std::sin(u), cu = std::cos(u);
  Long = t.arcTan(y, x);
  const double ep2 = e2 < 1 ? e2 / (1 - e2) : 0;
  lat = t.arcTan(z + ep2 * b * su * su * su, p - e2 * a * cu * cu * cu);
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double N = a / std::sqrt(1 - e2 * sinLat * sinLat);
  // At a pole cos(lat) vanishes: the height is the distance along the axis.
  if (std::fabs(cosLat) < 1e-12)
    h = std::fabs(z) - b;
  else
    h = p / cosLat - N;
}

// ---------------------------------------------------------------------------
void Tdatum::setfactor(double value) {
  sfactor = value;
  scaled = param;
  scaled.a = param.a * value;
  scaled.b = param.b * value;
  scaled.e2 = scaled.a != 0 ? (scaled.a * scaled.a - scaled.b * scaled.b) / (scaled.a * scaled.a)
                            : param.e2;
}

// ---------------------------------------------------------------------------
Tdatums::Tdatums() : TzqObject("datumMan") {
  using namespace coords_tables;
  // Regional rows, MapInfo numbers split off, sorted by text ignoring case.
  struct Row {
    std::string text;
    int32_t mif;
  };
  std::vector<Row> rows;
  rows.reserve(kRegionalDatumCount);
  for (int i = 0; i < kRegionalDatumCount; ++i) {
    Row r{kRegionalDatums[i], 0};
    std::string rest;
    if (splitMifPrefix(r.text, r.mif, rest)) r.text = rest;
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return lessTextIgnoringCase(a.text, b.text); });
  for (int i = 0; i < kGlobalDatumCount; ++i) {
    Row r{kGlobalDatums[i], 0};
    std::string rest;
    if (splitMifPrefix(r.text, r.mif, rest)) r.text = rest;
    rows.insert(rows.begin(), std::move(r));
  }
  // Custom rows keep a leading "(number)" in their name and have MapInfo number 0.
  if (osExists()) {
    TStrings custom;
    readCustom(osFiles().configdir() + "custom datums.txt", custom);
    for (auto& line : custom) {
      int32_t mif = 0;
      std::string rest;
      if (line.front() == '(' && line.find(')') != std::string::npos &&
          !splitMifPrefix(line, mif, rest)) {
        seterr("custom datum line refused, its number in brackets is out of range: " + line);
        log(err());
        continue;
      }
      rows.push_back(Row{line, 0});
    }
    for (int i = 0; i < kEllipsoidCount; ++i) ellipsoids.emplace_back(kEllipsoids[i]);
    readCustom(osFiles().configdir() + "custom ellipsoids.txt", ellipsoids);
  } else {
    for (int i = 0; i < kEllipsoidCount; ++i) ellipsoids.emplace_back(kEllipsoids[i]);
  }

  for (auto& r : rows) {
    auto d = std::make_unique<Tdatum>();
    d->mifcode = r.mif;
    std::string line = r.text;
    int32_t dummy = 0;
    std::string rest;
    if (splitMifPrefix(line, dummy, rest)) line = rest;
    const size_t eq = line.find('=');
    loaddatum(d->param, eq == std::string::npos ? line : line.substr(eq + 1));
    d->setfactor(0.9996);
    datums.push_back(r.text);
    fobjects.push_back(std::move(d));
  }
  wgs84 = find("WGS84: Global");
}

Tdatums::~Tdatums() = default;

// Appends the non-blank lines of a text file; a missing file adds nothing.
void Tdatums::readCustom(const std::string& fileName, TStrings& lines) {
  if (!osFiles().FileExists(fileName)) return;
  std::ifstream f(fileName, std::ios::binary);
  std::ostringstream s;
  if (!f || !(s << f.rdbuf())) {
    seterr("cannot read " + fileName);
    log("cannot read " + fileName);
    return;
  }
  const std::string text = decodeText(s.str());
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    lines.push_back(line);
  }
}

Tdatum* Tdatums::datum(int32_t i) const {
  if (i < 0 || i >= count()) return nullptr;
  return fobjects[static_cast<size_t>(i)].get();
}

int32_t Tdatums::indexOfName(const std::string& name) const {
  for (size_t i = 0; i < datums.size(); ++i)
    if (sameTextIgnoringCase(lineName(datums[i]), name)) return static_cast<int32_t>(i);
  return -1;
}

Tdatum* Tdatums::find(const std::string& name) const {
  return datum(indexOfName(name));
}

std::string Tdatums::nameOf(const Tdatum* d) const {
  for (size_t i = 0; i < fobjects.size(); ++i)
    if (fobjects[i].get() == d) return lineName(datums[i]);
  return "";
}

bool Tdatums::findEllipsoid(const std::string& name, double& a, double& rf) const {
  for (const auto& line : ellipsoids) {
    if (!sameTextIgnoringCase(lineName(line), name)) continue;
    const size_t eq = line.find('=');
    std::string rest = eq == std::string::npos ? "" : line.substr(eq + 1);
    a = coords_text::leadingNumber(nextField(rest));
    rf = coords_text::leadingNumber(nextField(rest));
    return true;
  }
  return false;
}

void Tdatums::loaddatum(TdatumParam& datum, const std::string& def) const {
  std::string s = def;
  double a = 0, rf = 0;
  if (findEllipsoid(nextField(s), a, rf)) {
    // An inverse flattening of 0 stands for a sphere.
    const double b = rf != 0 ? (1 - 1 / rf) * a : a;
    datum.a = a;
    datum.b = b;
    datum.e2 = a != 0 ? (a * a - b * b) / (a * a) : 0;
    datum.n = a + b != 0 ? (a - b) / (a + b) : 0;
  }
  datum.df = coords_text::leadingNumber(nextField(s)) / 10000;
  datum.dx = coords_text::leadingNumber(nextField(s));
  datum.dy = coords_text::leadingNumber(nextField(s));
  datum.dz = coords_text::leadingNumber(nextField(s));
  datum.da = coords_text::leadingNumber(nextField(s));
  datum.transform = 0;
  if (!s.empty()) {
    datum.ppm = coords_text::leadingNumber(nextField(s));
    datum.rx = coords_text::leadingNumber(nextField(s)) / kArcSecPerRadian;
    datum.ry = coords_text::leadingNumber(nextField(s)) / kArcSecPerRadian;
    datum.rz = coords_text::leadingNumber(nextField(s)) / kArcSecPerRadian;
    if (datum.ppm != 0 || datum.rx != 0 || datum.ry != 0 || datum.rz != 0) datum.transform = 1;
  }
}

namespace {

// The three Molodensky increments at (Long, lat, h) on p: arc-seconds for the
// angles, metres for the height. False when the point has no defined shift
// (a datum without an ellipsoid, or the longitude at a pole).
bool molodenskyDeltas(const TdatumParam& p, double Long, double lat, double h, double& dLong,
                      double& dLat, double& dh) {
  if (p.a == 0 || p.b == 0) return false;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double sinLong = std::sin(Long), cosLong = std::cos(Long);
  const double W = std::sqrt(1 - p.e2 * sinLat * sinLat);
  const double N = p.a / W;
  const double M = p.a * (1 - p.e2) / (W * W * W);
  const double s1 = std::sin(kSinArcSecond);
  const double denomLong = (N + h) * cosLat * s1;
  dLong = std::fabs(denomLong) > 1e-300 ? (-p.dx * sinLong + p.dy * cosLong) / denomLong : 0;
  const double denomLat = (M + h) * s1;
  if (denomLat == 0) return false;
  dLat = (-p.dx * sinLat * cosLong - p.dy * sinLat * sinLong + p.dz * cosLat +
          p.da * N * p.e2 * sinLat * cosLat / p.a +
          p.df * (M * p.a / p.b + N * p.b / p.a) * sinLat * cosLat) /
         denomLat;
  dh = p.dx * cosLat * cosLong + p.dy * cosLat * sinLong + p.dz * sinLat - p.da * p.a / N +
       p.df * (p.b / p.a) * N * sinLat * sinLat;
  return true;
}

} // namespace

void Tdatums::molodenskyTo(const TdatumParam& p, double& Long, double& lat, double& h) {
  double dl, dp, dh;
  if (!molodenskyDeltas(p, Long, lat, h, dl, dp, dh)) return;
  Long += dl / 3600 * kDegToRad;
  lat += dp / 3600 * kDegToRad;
  h += dh;
}

void Tdatums::molodenskyFrom(const TdatumParam& p, double& Long, double& lat, double& h) {
  double dl, dp, dh;
  if (!molodenskyDeltas(p, Long, lat, h, dl, dp, dh)) return;
  Long -= dl / 3600 * kDegToRad;
  lat -= dp / 3600 * kDegToRad;
  h -= dh;
}

void Tdatums::sevenTo(const TdatumParam& p, double& Long, double& lat, double& h) const {
  if (p.a == 0 || !wgs84) return;
  double X, Y, Z;
  geoToXYZ(Long, lat, h, p.a, p.e2, X, Y, Z);
  const double k = 1 + p.ppm / 1e6;
  const double X2 = k * (X - p.rz * Y + p.ry * Z) + p.dx;
  const double Y2 = k * (p.rz * X + Y - p.rx * Z) + p.dy;
  const double Z2 = k * (-p.ry * X + p.rx * Y + Z) + p.dz;
  const TdatumParam& w = wgs84->param;
  xyzToGeo(X2, Y2, Z2, w.a, w.b, w.e2, Long, lat, h);
}

void Tdatums::sevenFrom(const TdatumParam& p, double& Long, double& lat, double& h) const {
  if (p.a == 0 || !wgs84) return;
  const TdatumParam& w = wgs84->param;
  double X, Y, Z;
  geoToXYZ(Long, lat, h, w.a, w.e2, X, Y, Z);
  const double k = 1 - p.ppm / 1e6;
  const double X2 = k * (X + p.rz * Y - p.ry * Z) - p.dx;
  const double Y2 = k * (-p.rz * X + Y + p.rx * Z) - p.dy;
  const double Z2 = k * (p.ry * X - p.rx * Y + Z) - p.dz;
  xyzToGeo(X2, Y2, Z2, p.a, p.b, p.e2, Long, lat, h);
}

void Tdatums::transform(const Tdatum* source, const Tdatum* target, double& Long, double& lat,
                        double& altitude) const {
  if (source && source != wgs84) {
    if (source->param.transform == 0)
      molodenskyTo(source->param, Long, lat, altitude);
    else if (source->param.transform == 1)
      sevenTo(source->param, Long, lat, altitude);
  }
  if (target && target != wgs84) {
    if (target->param.transform == 0)
      molodenskyFrom(target->param, Long, lat, altitude);
    else if (target->param.transform == 1)
      sevenFrom(target->param, Long, lat, altitude);
  }
}

void Tdatums::transformdegrees(const Tdatum* source, const Tdatum* target, double& Long,
                               double& lat) const {
  double lo = Long * kDegToRad, la = lat * kDegToRad, h = 0;
  transform(source, target, lo, la, h);
  Long = lo * kRadToDeg;
  lat = la * kRadToDeg;
}

void Tdatums::setDefault(double a, double f) {
  TdatumParam& p = default_.param;
  p.a = a;
  p.b = f != 0 ? (1 - 1 / f) * a : a;
  p.e2 = a != 0 ? (a * a - p.b * p.b) / (a * a) : 0;
  p.n = a + p.b != 0 ? (a - p.b) / (a + p.b) : 0;
  default_.setfactor(1);
}

} // namespace korvane
