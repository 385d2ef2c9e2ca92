// The EPSG database object Tepsg2: parameter records from "epsg.db",
// conversions of one EPSG code with its datum shift, names and support of
// codes, and the WKT parser that defines the parameter column.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LL_grid.h"
#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "storage/r_sqlite.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr const char* kDefaultSpheroid = "6377563.396,299.3249646";
constexpr double kDegree = 0.017453292519943;
constexpr int kMaxLevel = 10;

TStrings splitLines(const std::string& text) {
  TStrings out;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// "epsg,a,rf,k": the three numbers; false when the reference is another form.
bool epsgEllipsoid(const std::string& ref, double& a, double& rf, double& k) {
  const size_t at = asciiLower(ref).find("epsg,");
  if (at == std::string::npos) return false;
  std::string s = ref.substr(at + 5);
  a = osNumbers().StrToDoubleUK(osText().getnext(s));
  rf = osNumbers().StrToDoubleUK(osText().getnext(s));
  k = osNumbers().StrToDoubleUK(osText().getnext(s));
  return a > 0 && rf > 0;
}

} // namespace

std::string& epsgDatabasePath() {
  static std::string path;
  return path;
}

Tepsg2::Tepsg2() : Tepsg2(std::string()) {}

Tepsg2::Tepsg2(const std::string& fileName) : TzqObject("epsg") {
  setproc("create");
  ProcGuard g(*this);
  const std::string name = !fileName.empty()             ? fileName
                           : !epsgDatabasePath().empty() ? epsgDatabasePath()
                                                         : osFiles().basedir() + "epsg.db";
  db = std::make_unique<TliteDB>();
  // The database is read only: a missing file is not created.
  if (osFiles().FileExists(name)) {
    try {
      db->setfile(name);
      fhaveTable = db->valid() && db->tableExists("epsg");
    } catch (const std::exception& e) {
      seterr(e.what());
      fhaveTable = false;
    }
  }
  w = std::make_unique<TtoWGS84>();
  fp = std::make_unique<TProjParams>(false);
  datum = std::make_unique<Tdatum>();
}

Tepsg2::~Tepsg2() = default;

bool Tepsg2::ready() {
  return fhaveTable && db && db->valid();
}

// The method names come from the table: for Lambert conformal conic the
// one- and two-parallel forms (the Belgian and west-orientated variants
// follow other formulas and are not converted).
int32_t Tepsg2::projCode(const std::string& name) {
  const Tprojection* p = findProjectionByMethod(name);
  return p ? p->first : -1;
}

bool Tepsg2::getPP(TProjParams& p, int32_t code) {
  p.scaling = 1.0;
  p.gridUnit = 1;
  p.epsgcode = code;
  // The built-in systems carry no shift of their own; a stale one must not stay.
  if ((code == 27700 && !includeUK) || code == 28992 || code == 3857) {
    p.towgs84str.clear();
    p.towgs84areas.clear();
    p.towgs84noneOutside = false;
    p.towgs84lonOffset = 0;
  }
  if (code == 27700 && !includeUK) {
    p.projection = p_UKgrid;
    return true;
  }
  if (code == 28992) {
    p.projection = p_dutch;
    return true;
  }
  if (code == 3857) {
    p.projection = p_webmercator;
    return true;
  }
  std::string name, params;
  if (ready()) {
    try {
      sqlite3_stmt* st = db->start("SELECT * FROM `epsg` WHERE code=" + std::to_string(code));
      if (st && db->getnext(st)) {
        name = db->getstr(st, 2);
        params = db->getstr(st, 3);
      }
      db->finish(st);
    } catch (const std::exception& e) {
      seterr(e.what());
    }
  }
  const bool ok = getPP(p, name, splitLines(params));
  if (!ok) p.epsgcode = 0;
  return ok;
}

bool Tepsg2::getPP(TProjParams& p, const std::string& projName, const TStrings& list) {
  p.scaling = 1.0;
  std::string name = projName;
  std::replace(name.begin(), name.end(), ' ', '_');
  const Tprojection* line = findProjectionByMethod(name);
  p.projection = line ? line->first : -1;
  if (!line) {
    unsupportedName = name;
    return false;
  }
  unsupportedName.clear();
  // The projection's reader sets the variant flags that apply to it.
  p.southPositive = false;
  p.singleParallel = false;
  const std::string spheroid = osNumbers().ReadS(list, "spheroid", kDefaultSpheroid);
  const double k = osNumbers().ReadDUK(list, "scale_factor", 1);
  p.datumName = "epsg," + spheroid + "," + osNumbers().DoubleToStrUK(k, 10);
  std::string sp = spheroid;
  const double a = osNumbers().StrToDoubleUK(osText().getnext(sp));
  const double rf = osNumbers().StrToDoubleUK(osText().getnext(sp));
  p.towgs84str = osNumbers().ReadS(list, "towgs84", "");
  p.towgs84areas.clear();
  for (const std::string& line : list)
    if (line.rfind("towgs84area=", 0) == 0) p.towgs84areas += line.substr(12) + "\n";
  p.towgs84noneOutside = osNumbers().ReadS(list, "towgs84outside", "") == "none";
  p.towgs84lonOffset = osNumbers().ReadDUK(list, "lonoffset", 0);
  setCode(a, rf, p.epsgcode, p.towgs84str, p.towgs84areas, p.towgs84noneOutside,
          p.towgs84lonOffset);
  // A grid in place of the Helmert that cannot be read is noted; a datum
  // with grids only converts without a shift unless one was read.
  noShiftReason = p.towgs84str.empty() && !w->valid ? osNumbers().ReadS(list, "noshift", "") : "";
  missingGridNote.clear();
  for (const std::string& why : w->missingGrids)
    missingGridNote += (missingGridNote.empty() ? "" : "; ") + why;
  const double au = osNumbers().ReadDUK(list, "angle units", 1);
  const double u = osNumbers().ReadDUK(list, "unit", 1);
  p.gridUnit = u > 0 ? u : 1;
  p.refeasting = osNumbers().ReadDUK(list, "false_easting", 0) * u;
  p.refnorthing = osNumbers().ReadDUK(list, "false_northing", 0) * u;
  // The projection's angles are in the geographic system's unit (grads for
  // some French systems); the prime meridian is written in degrees.
  // A datum shift that starts with an offset of the longitude (Tokyo 1892 to
  // Korean 1985) moves the central meridian by it.
  const double cm = osNumbers().ReadDUK(list, "central_meridian", 0) * au +
                    osNumbers().ReadDUK(list, "primem", 0) +
                    osNumbers().ReadDUK(list, "lonoffset", 0);
  // A method named in the table but without a reader is not converted.
  if (!line->ops->epsgRead) return false;
  return line->ops->epsgRead(p, TepsgValues{list, name, au, cm, k});
}

void Tepsg2::setCode(double a, double flattening, int32_t code, const std::string& towgs84,
                     const std::string& areas, bool noneOutside, double lonOffset) {
  // A transformation of all zeros says the datum's geocentric coordinates are
  // WGS 84's: the shift is nil but the ellipsoid still changes.
  // A datum with grid shifts but no Helmert: the grids where they hold the
  // point, no shift elsewhere.
  const bool gridsOnly = towgs84.empty() && !areas.empty();
  if (towgs84 == "0,0,0,0,0,0,0" || gridsOnly)
    w->loadTowgs(a, flattening, "0,0,0");
  else if (!towgs84.empty())
    w->loadTowgs(a, flattening, towgs84);
  else
    *w = TtoWGS84();
  if (w->valid)
    for (const std::string& line : splitLines(areas)) w->addArea(line);
  // Only with areas: a point is then outside them or in one.
  w->noneOutside = noneOutside && w->valid && !w->areas.empty();
  w->outsideArea.noneLong = lonOffset * 0.017453292519943295; // radians
  if (gridsOnly) {
    w->gridsOnly = true;
    w->valid = !w->areas.empty();
  }
  wcode = code;
}

void Tepsg2::loadDatum(const std::string& ref) {
  double a = 0, rf = 0, k = 1;
  if (!epsgEllipsoid(ref, a, rf, k)) return;
  TdatumParam& d = datum->param;
  d.a = a;
  d.b = (1 - 1 / rf) * a;
  d.e2 = (d.a * d.a - d.b * d.b) / (d.a * d.a);
  d.n = (d.a - d.b) / (d.a + d.b);
  d.transform = 2;
  datum->setfactor(k);
  frf = rf;
}

void Tepsg2::setEPSG(int32_t code) {
  if (code == fcode) return;
  if (!getPP(*fp, code)) {
    fcode = 0;
    return;
  }
  fcode = code;
  // The projection object is chosen here, once, not for each point.
  fproj = findProjection(fp->projection);
  if (fproj && fproj->ops->epsgMake) fproj->ops->epsgMake(*this, *fp);
  setCode(datum->param.a, frf, code, fp->towgs84str, fp->towgs84areas, fp->towgs84noneOutside,
          fp->towgs84lonOffset);
}

const Tprojection* Tepsg2::projectionLine() {
  if (!fproj || !fproj->covers(fp->projection)) fproj = findProjection(fp->projection);
  return fproj;
}

// The grid conversions take and give WGS 84: the code's datum shift is
// applied around the projection unless the projection has its own.
bool Tepsg2::getXY(double Long, double lat, double& x, double& y) {
  if (fcode <= 0) return false;
  const Tprojection* p = projectionLine();
  if (!p || !p->ops->epsgXY) return false;
  // A latitude beyond a pole has no point (the shift would fold it into one).
  if (!(lat >= -90 && lat <= 90)) return false;
  if (!p->ops->epsgOwnShift) w->reverseTransformDegrees(Long, lat);
  p->ops->epsgXY(*this, Long, lat, x, y);
  x /= fp->gridUnit;
  y /= fp->gridUnit;
  return true;
}

bool Tepsg2::getLL(double x, double y, double& Long, double& lat) {
  if (fcode <= 0) return false;
  const Tprojection* p = projectionLine();
  if (!p || !p->ops->epsgLL) return false;
  x *= fp->gridUnit;
  y *= fp->gridUnit;
  if (p->ops->epsgOwnShift) {
    p->ops->epsgLL(*this, Long, lat, x, y);
    return true;
  }
  double lo = Long, la = lat;
  p->ops->epsgLL(*this, lo, la, x, y);
  w->transformDegrees(lo, la);
  Long = lo;
  lat = la;
  return true;
}

std::string Tepsg2::EPSGname(int32_t code) {
  if (!ready()) return "";
  try {
    return db->getS("epsg", "name", "code=" + std::to_string(code));
  } catch (const std::exception& e) {
    seterr(e.what());
    return "";
  }
}

std::string Tepsg2::datumShiftNote(int32_t code) {
  if (!ready()) return "";
  std::string params;
  try {
    params = db->getS("epsg", "params", "code=" + std::to_string(code));
  } catch (const std::exception& e) {
    seterr(e.what());
    return "";
  }
  const TStrings lines = splitLines(params);
  // The grid shift files the code would apply that cannot be read.
  std::string missing;
  bool gridRead = false;
  for (const std::string& line : lines) {
    const size_t at = line.find(",grid=");
    if (line.rfind("towgs84area=", 0) != 0 || at == std::string::npos) continue;
    const size_t end = line.find(',', at + 6);
    std::string why;
    if (findShiftGrid(line.substr(at + 6, end == std::string::npos ? end : end - at - 6), why))
      gridRead = true;
    else
      missing += (missing.empty() ? "" : "; ") + why;
  }
  const std::string reason = osNumbers().ReadS(lines, "noshift", "");
  if (!reason.empty() && !gridRead)
    return "no datum shift: the transformation to WGS 84 is not a Helmert and is not applied: " +
           reason + (missing.empty() ? "" : " (" + missing + ")");
  if (!missing.empty()) return "converted by a Helmert in place of its grid shift: " + missing;
  return "";
}

bool Tepsg2::codeExists(int32_t code) {
  if (!ready()) return false;
  try {
    return db->exists("epsg", "code=" + std::to_string(code));
  } catch (const std::exception& e) {
    seterr(e.what());
    return false;
  }
}

std::string Tepsg2::getWKT(int32_t code) {
  if (!ready()) return "";
  try {
    return db->getS("epsg", "wkt", "code=" + std::to_string(code));
  } catch (const std::exception& e) {
    seterr(e.what());
    return "";
  }
}

bool Tepsg2::northFirst(int32_t code) {
  if (!ready()) return false;
  try {
    const std::string params = db->getS("epsg", "params", "code=" + std::to_string(code));
    return params.find("axis order=north") != std::string::npos;
  } catch (const std::exception& e) {
    seterr(e.what());
    return false;
  }
}

bool Tepsg2::supported(int32_t code) {
  unsupportedName.clear();
  std::string name;
  if (ready()) {
    try {
      name = db->getS("epsg", "projection", "code=" + std::to_string(code));
    } catch (const std::exception& e) {
      seterr(e.what());
    }
  }
  if (name.empty() || name == "unknown") {
    unsupportedName = std::to_string(code);
    return false;
  }
  const bool ok = supported(name);
  if (!ok) unsupportedName = std::to_string(code) + " \"" + name + "\"";
  return ok;
}

bool Tepsg2::supported(const std::string& projName) {
  return projCode(projName) >= 0;
}

std::string Tepsg2::WKTtoList(const std::string& wkt, TStrings& list) {
  std::array<std::string, kMaxLevel + 1> word, keyword, content;
  std::array<bool, kMaxLevel + 1> child{};
  int level = 0;
  bool firstUnit = true;
  for (char ch : wkt) {
    if (ch == ',') {
      word[level].clear();
      if (!child[level]) content[level] += ch;
    } else if (ch == '[') {
      child[level] = true;
      if (level < kMaxLevel) {
        keyword[level + 1] = osText().Trim(word[level]);
        ++level;
        content[level].clear();
        word[level].clear();
        child[level] = false;
      }
    } else if (ch == ']') {
      const std::string kw = keyword[level];
      if (!content[level].empty() && kw != "AUTHORITY" && kw != "AXIS") {
        std::string key = asciiLower(kw);
        std::string c = content[level];
        std::string value;
        if (key == "spheroid") {
          osText().getnext(c);
          const std::string a = osText().getnext(c);
          value = a + "," + osText().getnext(c);
        } else if (key == "primem") {
          osText().getnext(c);
          value = osText().getnext(c);
        } else if (key == "unit") {
          osText().getnext(c);
          value = osText().getnext(c);
          if (firstUnit) {
            key = "angle units";
            value = osNumbers().DoubleToStrUK(osNumbers().StrToDoubleUK(value) / kDegree, 8);
          }
          firstUnit = false;
        } else if (key == "datum" || key == "projcs" || key == "geogcs") {
          value = osText().getnext(c);
        } else if (key == "parameter") {
          key = osText().getnext(c);
          value = osText().getnext(c);
        } else {
          value = c;
        }
        list.push_back(key + "=" + value);
      }
      content[level].clear();
      child[level] = false;
      if (level > 0) --level;
    } else {
      if (!child[level]) content[level] += ch;
      word[level] += ch;
    }
  }
  return "unknown";
}

} // namespace korvane
