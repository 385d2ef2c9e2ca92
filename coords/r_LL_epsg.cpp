// The EPSG database object Tepsg2: parameter records from "epsg.db",
// conversions of one EPSG code with its datum shift, names and support of
// codes, and the WKT parser that defines the parameter column.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "storage/r_sqlite.h"

namespace korvane {

namespace {

constexpr const char* kDefaultSpheroid = "6377563.396,299.3249646";
constexpr double kDegree = 0.017453292519943;
constexpr int kMaxLevel = 10;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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
  const size_t at = lower(ref).find("epsg,");
  if (at == std::string::npos) return false;
  std::string s = ref.substr(at + 5);
  a = os.StrToDoubleUK(os.getnext(s));
  rf = os.StrToDoubleUK(os.getnext(s));
  k = os.StrToDoubleUK(os.getnext(s));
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
                                                         : os.basedir() + "epsg.db";
  db = std::make_unique<TliteDB>();
  // The database is read only: a missing file is not created.
  if (os.FileExists(name)) {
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

int32_t Tepsg2::projCode(const std::string& name) {
  int32_t code = -1;
  // The one- and two-parallel forms; the Belgian and west-orientated variants
  // follow other formulas and are not converted.
  if (name == "Lambert_Conformal_Conic_1SP" || name == "Lambert_Conformal_Conic_2SP" ||
      name == "Lambert_Conformal_Conic")
    code = p_LambertsConic;
  if (name == "Transverse_Mercator" || name == "Transverse_Mercator_South_Orientated")
    code = p_Transverse;
  if (name == "Oblique_Stereographic") code = p_obliquestereo;
  if (name == "WGS 84 / Pseudo-Mercator" || name == "Web Pseudo-Mercator") code = p_webmercator;
  if (name == "Netherlands RD New") code = p_obliquestereo;
  if (name.empty()) code = p_latlong;
  return code;
}

bool Tepsg2::getPP(TProjParams& p, int32_t code) {
  p.scaling = 1.0;
  p.epsgcode = code;
  // The built-in systems carry no shift of their own; a stale one must not stay.
  if ((code == 27700 && !includeUK) || code == 28992 || code == 3857) p.towgs84str.clear();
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
  p.projection = projCode(name);
  if (p.projection < 0) {
    unsupportedName = name;
    return false;
  }
  unsupportedName.clear();
  p.southPositive = name == "Transverse_Mercator_South_Orientated";
  p.singleParallel = p.projection == p_LambertsConic && name.find("_1SP") != std::string::npos;
  const std::string spheroid = os.ReadS(list, "spheroid", kDefaultSpheroid);
  const double k = os.ReadDUK(list, "scale_factor", 1);
  p.datumName = "epsg," + spheroid + "," + os.DoubleToStrUK(k, 10);
  std::string sp = spheroid;
  const double a = os.StrToDoubleUK(os.getnext(sp));
  const double rf = os.StrToDoubleUK(os.getnext(sp));
  p.towgs84str = os.ReadS(list, "towgs84", "");
  setCode(a, rf, p.epsgcode, p.towgs84str);
  const double au = os.ReadDUK(list, "angle units", 1);
  const double u = os.ReadDUK(list, "unit", 1);
  p.refeasting = os.ReadDUK(list, "false_easting", 0) * u;
  p.refnorthing = os.ReadDUK(list, "false_northing", 0) * u;
  // The projection's angles are in the geographic system's unit (grads for
  // some French systems); the prime meridian is written in degrees.
  const double cm = os.ReadDUK(list, "central_meridian", 0) * au + os.ReadDUK(list, "primem", 0);
  switch (p.projection) {
  case p_Transverse:
    p.reflatitude = os.ReadDUK(list, "latitude_of_origin", 0) * au;
    p.reflongitude = cm;
    p.scaling = os.ReadDUK(list, "scale_factor", 1);
    break;
  case p_LambertsConic:
    p.reflongitude = cm;
    p.scaling = k;
    if (os.IndexOfKey(list, "standard_parallel_1") < 0 ||
        os.IndexOfKey(list, "standard_parallel_2") < 0)
      p.singleParallel = true;
    if (p.singleParallel) {
      p.parallelNorth = os.ReadDUK(list, "latitude_of_origin", 40) * au;
      p.parallelSouth = p.parallelNorth - 0.00001;
      p.reflatitude = p.parallelNorth;
    } else {
      p.reflatitude = os.ReadDUK(list, "latitude_of_origin", 40) * au;
      p.parallelNorth = os.ReadDUK(list, "standard_parallel_2", 40) * au;
      p.parallelSouth = os.ReadDUK(list, "standard_parallel_1", 40) * au;
      if (p.parallelSouth > p.parallelNorth) std::swap(p.parallelSouth, p.parallelNorth);
    }
    break;
  case p_obliquestereo:
    p.reflatitude = os.ReadDUK(list, "latitude_of_origin", 40) * au;
    p.reflongitude = cm;
    p.scaling = os.ReadDUK(list, "scale_factor", 1);
    break;
  default:
    return false;
  }
  return true;
}

void Tepsg2::setCode(double a, double flattening, int32_t code, const std::string& towgs84) {
  // A transformation of all zeros says the datum's geocentric coordinates are
  // WGS 84's: the shift is nil but the ellipsoid still changes.
  if (towgs84 == "0,0,0,0,0,0,0")
    w->loadTowgs(a, flattening, "0,0,0");
  else if (!towgs84.empty())
    w->loadTowgs(a, flattening, towgs84);
  else
    *w = TtoWGS84();
  wcode = code;
}

void Tepsg2::setEPSG(int32_t code) {
  if (code == fcode) return;
  if (!getPP(*fp, code)) {
    fcode = 0;
    return;
  }
  fcode = code;
  const int32_t proj = fp->projection;
  double a = 0, rf = 0, k = 1;
  const auto loadScratch = [&](const std::string& ref) {
    if (!epsgEllipsoid(ref, a, rf, k)) return;
    TdatumParam& d = datum->param;
    d.a = a;
    d.b = (1 - 1 / rf) * a;
    d.e2 = (d.a * d.a - d.b * d.b) / (d.a * d.a);
    d.n = (d.a - d.b) / (d.a + d.b);
    d.transform = 2;
    datum->setfactor(k);
    frf = rf;
  };
  if (proj == p_Transverse || proj == p_LambertsConic || proj == p_obliquestereo)
    loadScratch(fp->datumName);
  const TProjParams& r = *fp;
  switch (proj) {
  case p_Transverse:
    if (!tm) tm = std::make_unique<Ttm>();
    tm->setRefLatitude(r.reflatitude);
    tm->setRefLongitude(r.reflongitude);
    tm->setRefEasting(r.refeasting);
    tm->setRefNorthing(r.refnorthing);
    tm->setScalefactor(r.scaling);
    tm->southPositive = r.southPositive;
    tm->setDatum(datum.get());
    break;
  case p_LambertsConic:
    if (!lc) lc = std::make_unique<TLambertsConic>();
    lc->setReflatitude(r.reflatitude);
    lc->setReflongitude(r.reflongitude);
    lc->refeasting = r.refeasting;
    lc->refnorthing = r.refnorthing;
    lc->setParallelSouth(r.parallelSouth);
    lc->setParallelNorth(r.parallelNorth);
    lc->scaling = r.scaling;
    lc->fdatum = datum.get();
    break;
  case p_obliquestereo:
    if (!stereo) stereo = std::make_unique<TobliqueStereo>();
    stereo->setRefLongitude(r.reflongitude);
    stereo->setRefEasting(r.refeasting);
    stereo->setRefNorthing(r.refnorthing);
    stereo->setRefLatitude(r.reflatitude);
    stereo->setDatum(datum.get());
    stereo->setScalefactor(r.scaling);
    break;
  case p_webmercator:
    if (!wm) {
      wm = std::make_unique<Tglobe>();
      wm->fcode = p_webmercator;
      loadScratch("epsg,6378137,298.257223563,1");
      wm->fdatum = datum.get();
    }
    break;
  case p_dutch:
    if (!dutch) dutch = std::make_unique<TdutchRDnew>();
    break;
  default:
    break;
  }
  setCode(datum->param.a, frf, code, fp->towgs84str);
}

bool Tepsg2::getXY(double Long, double lat, double& x, double& y) {
  if (fcode <= 0) return false;
  const int32_t proj = fp->projection;
  if (proj == p_dutch) {
    dutch->getXY(Long, lat, x, y);
    return true;
  }
  if (proj != p_Transverse && proj != p_LambertsConic && proj != p_obliquestereo &&
      proj != p_webmercator && proj != p_latlong)
    return false;
  w->reverseTransformDegrees(Long, lat);
  switch (proj) {
  case p_Transverse:
    tm->getXY(Long, lat, x, y);
    break;
  case p_LambertsConic:
    lc->getXY(Long, lat, x, y);
    break;
  case p_obliquestereo:
    stereo->getXY(Long, lat, x, y);
    break;
  case p_webmercator:
    wm->getXY(Long, lat, x, y);
    break;
  default:
    x = Long;
    y = lat;
  }
  return true;
}

bool Tepsg2::getLL(double x, double y, double& Long, double& lat) {
  if (fcode <= 0) return false;
  double lo = Long, la = lat;
  switch (fp->projection) {
  case p_Transverse:
    tm->getLL(lo, la, x, y);
    break;
  case p_LambertsConic:
    lc->getLL(lo, la, x, y);
    break;
  case p_obliquestereo:
    stereo->getLL(lo, la, x, y);
    break;
  case p_webmercator:
    wm->getLL(lo, la, x, y);
    break;
  case p_dutch:
    dutch->getLL(Long, lat, x, y);
    return true;
  case p_latlong:
    lo = x;
    la = y;
    break;
  default:
    return false;
  }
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
        keyword[level + 1] = os.Trim(word[level]);
        ++level;
        content[level].clear();
        word[level].clear();
        child[level] = false;
      }
    } else if (ch == ']') {
      const std::string kw = keyword[level];
      if (!content[level].empty() && kw != "AUTHORITY" && kw != "AXIS") {
        std::string key = lower(kw);
        std::string c = content[level];
        std::string value;
        if (key == "spheroid") {
          os.getnext(c);
          const std::string a = os.getnext(c);
          value = a + "," + os.getnext(c);
        } else if (key == "primem") {
          os.getnext(c);
          value = os.getnext(c);
        } else if (key == "unit") {
          os.getnext(c);
          value = os.getnext(c);
          if (firstUnit) {
            key = "angle units";
            value = os.DoubleToStrUK(os.StrToDoubleUK(value) / kDegree, 8);
          }
          firstUnit = false;
        } else if (key == "datum" || key == "projcs" || key == "geogcs") {
          value = os.getnext(c);
        } else if (key == "parameter") {
          key = os.getnext(c);
          value = os.getnext(c);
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
