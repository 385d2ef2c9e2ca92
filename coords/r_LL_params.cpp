// Projection parameters and definition strings: TProjParams (assign, getdef,
// setdef) and the engine's getdef, setdef, defstr, setP, getP with the datum
// references they carry. Numbers are written and read with '.' whatever the
// locale, so that stored definitions read back everywhere.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "foundation/r_ini.h"

namespace korvane {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
bool readingDefault = false; // a record is reading "default projection"

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string num(double v) {
  return os.DoubleToStringUK(v, 10);
}
double readNum(const std::string& s) {
  return os.StrToDoubleUK(s);
}

struct Tfield {
  std::string key, value;
};

// Lowercases the text and splits it into the name and key=value fields.
std::string parseDef(const std::string& text, std::vector<Tfield>& fields) {
  std::string s = lower(text);
  const std::string name = os.GetnextEx(s, ',');
  while (!s.empty()) {
    std::string f = os.GetnextEx(s, ',');
    Tfield fld;
    fld.key = os.GetnextEx(f, '=');
    fld.value = os.Trim(f);
    fields.push_back(fld);
  }
  return name;
}

bool isUtm(int32_t c) {
  return (c >= 1 && c <= 60) || (c >= 201 && c <= 260);
}

// Type code of a name for the record reader (engine: the engine reader);
// -2 when the name is not known.
int32_t nameCode(const std::string& n, bool engine) {
  if (n == "uk national grid") return p_UKgrid;
  if (n == "utm") return 1;
  if (n == "transverse mercator") return p_Transverse;
  if (n == "lamberts conic") return p_LambertsConic;
  if (n == "mercator") return p_mercator;
  if (n == "orthographic") return p_orthographic;
  if (n == "irish national grid") return p_irish;
  if (n == "irish transverse mercator") return p_irishtm;
  if (n == "oblique stereographic" || (!engine && n == "oblique stereo")) return p_obliquestereo;
  if (n == "web psuedo-mercator") return p_webmercator;
  if (n == "netherlands rd new") return p_dutch;
  if (n == "unspecified xy") return p_genericXY;
  if (n == "lat/long") return p_latlong;
  if (n == "lat/long (wgs84)" || (!engine && n == "wgs84") || (engine && n.rfind("type", 0) == 0))
    return p_latlong_wgs84;
  if (n == "australian national grid (1984)") return p_aus84;
  if (n == "australian national grid (1994)") return p_aus94;
  if (n == "french conic" || n == "france rgf93 / lambert-93") return p_france;
  if (n == "azimuth equal area") return p_azimuth_equal;
  if (!engine && n == "none") return p_none;
  return -2;
}

// The name of a type code: record writer or engine writer.
std::string codeName(int32_t c, bool engine) {
  if (c >= 1 && c <= 60) return "UTM";
  if (c >= 201 && c <= 260) return "UTM";
  if (c >= 347 && c <= 358) return "Australian National Grid (1984)";
  if (c >= 447 && c <= 458) return "Australian National Grid (1994)";
  if (c >= 542 && c <= 550) return engine ? "French Conic" : "French conic";
  if (engine && c >= 10000 && c <= 100000) return "EPSG:" + std::to_string(c - 10000);
  switch (c) {
  case p_none:
    return engine ? "" : "none";
  case p_UKgrid:
    return "UK National Grid";
  case p_Transverse:
    return "Transverse Mercator";
  case p_LambertsConic:
    return "Lamberts Conic";
  case p_mercator:
    return "Mercator";
  case p_orthographic:
    return "Orthographic";
  case p_irish:
    return "Irish National Grid";
  case p_irishtm:
    return "Irish Transverse Mercator";
  case p_obliquestereo:
    return "Oblique Stereographic";
  case p_webmercator:
    return "Web Psuedo-Mercator";
  case p_dutch:
    return "Netherlands RD New";
  case p_genericXY:
    return "Unspecified XY";
  case p_latlong:
    return "Lat/Long";
  case p_latlong_wgs84:
    return "Lat/Long (WGS84)";
  case p_france:
    return "France RGF93 / Lambert-93";
  case p_custom:
    return "Custom projection";
  case p_azimuth_equal:
    return "Azimuth Equal Area";
  default:
    return "";
  }
}

std::string kv(const std::string& key, const std::string& value) {
  return "," + key + "=" + value;
}
std::string kv(const std::string& key, double value) {
  return kv(key, num(value));
}

// Zone key value "n30" / "s30": the hemisphere letter, then the zone; a
// zone outside 0..60 gives p_none.
int32_t utmCode(const std::string& value) {
  if (value.empty()) return 0;
  const bool south = value[0] == 's';
  const int32_t zone = os.StrToInt(value.substr(1));
  if (zone < 0 || zone > 60) return p_none;
  return south ? zone + 200 : zone;
}

// Zone key of the Australian (base 300 or 400) and French (base 500) grids:
// base + zone for the zones those grids have (47..58; 0 and 42..50), else
// p_none.
int32_t gridZoneCode(int32_t base, const std::string& value) {
  const int32_t zone = os.StrToInt(value);
  if (base == p_france) return zone == 0 || (zone >= 42 && zone <= 50) ? base + zone : p_none;
  return zone >= 47 && zone <= 58 ? base + zone : p_none;
}

} // namespace

// ---------------------------------------------------------------------------
TProjParams::TProjParams() {
  if (readingDefault) return;
  readingDefault = true;
  setdef(settings().readString("settings", "default projection", "UK National Grid"));
  readingDefault = false;
}

TProjParams::TProjParams(bool readDefault) {
  if (readDefault && !readingDefault) {
    readingDefault = true;
    setdef(settings().readString("settings", "default projection", "UK National Grid"));
    readingDefault = false;
  }
}

void TProjParams::assign(const TProjParams& p) {
  reflatitude = p.reflatitude;
  reflongitude = p.reflongitude;
  refeasting = p.refeasting;
  refnorthing = p.refnorthing;
  parallelNorth = p.parallelNorth;
  parallelSouth = p.parallelSouth;
  scaling = p.scaling;
  datumName = p.datumName;
  projection = p.projection;
  epsgcode = p.epsgcode;
}

std::string TProjParams::getdef() const {
  if (epsgcode > 0) return "epsg," + std::to_string(epsgcode);
  const int32_t c = projection;
  std::string s = codeName(c, false);
  const std::string datum = kv("datum", "\"" + datumName + "\"");
  const auto origin = [&] {
    return kv("lat", reflatitude) + kv("long", reflongitude) + kv("easting", refeasting) +
           kv("northing", refnorthing);
  };
  if (isUtm(c))
    s += kv("zone", (c > 200 ? "S" : "N") + std::to_string(c > 200 ? c - 200 : c)) + datum;
  else if (c == p_Transverse) {
    s += origin() + kv("scaling", scaling) + datum;
    if (southPositive) s += kv("south positive", "yes");
  } else if (c == p_LambertsConic) {
    s += origin() + kv("south", parallelSouth) + kv("north", parallelNorth);
    if (scaling != 1) s += kv("scaling", scaling);
    s += datum;
  } else if (c == p_mercator)
    s += kv("easting", refeasting) + kv("northing", refnorthing) + datum;
  else if (c == p_orthographic)
    s += origin() + datum;
  else if (c == p_obliquestereo)
    s += origin() + kv("scaling", scaling) + datum;
  else if (c == p_latlong)
    s += datum;
  else if (c >= 347 && c <= 358)
    s += kv("zone", std::to_string(c - 300));
  else if (c >= 447 && c <= 458)
    s += kv("zone", std::to_string(c - 400));
  else if (c >= 542 && c <= 550)
    s += kv("zone", std::to_string(c - 500));
  else if (c == p_azimuth_equal)
    s += origin();
  return s;
}

void TProjParams::setdef(const std::string& text) {
  if (os.Trim(text).empty()) {
    projection = 0;
    isdefined = false;
    return;
  }
  isdefined = true;
  std::vector<Tfield> fields;
  const std::string name = parseDef(text, fields);
  if (name == "epsg") {
    const int32_t code = fields.empty() ? 0 : os.StrToInt(fields[0].key);
    getProjMan().epsg->getPP(*this, code);
    return;
  }
  const int32_t nc = nameCode(name, false);
  if (nc != -2) projection = nc;
  if (nc == p_LambertsConic) scaling = 1; // a Lambert zone's scale is 1 unless given
  for (const auto& f : fields) {
    const std::string& k = f.key;
    const std::string& v = f.value;
    const int32_t c = projection;
    if (c == 1) {
      if (k == "zone") projection = utmCode(v);
    } else if (c == p_aus84 || c == p_aus94 || c == p_france) {
      if (k == "zone") projection = gridZoneCode(c, v);
    } else if (c == p_webmercator) {
      refeasting = refnorthing = 0;
      datumName.clear();
    } else if (c == p_Transverse || c == p_LambertsConic || c == p_mercator ||
               c == p_orthographic || c == p_obliquestereo || c == p_azimuth_equal ||
               c == p_latlong) {
      const bool withOrigin = c != p_mercator && c != p_latlong;
      if (withOrigin && k == "lat")
        reflatitude = readNum(v);
      else if (withOrigin && k == "long")
        reflongitude = readNum(v);
      else if (c != p_latlong && k == "easting")
        refeasting = readNum(v);
      else if (c != p_latlong && k == "northing")
        refnorthing = readNum(v);
      else if ((c == p_Transverse || c == p_obliquestereo || c == p_LambertsConic) &&
               k == "scaling")
        scaling = readNum(v);
      else if (c == p_LambertsConic && k == "south")
        parallelSouth = readNum(v);
      else if (c == p_LambertsConic && k == "north")
        parallelNorth = readNum(v);
      else if (c == p_Transverse && k == "south positive")
        southPositive = v == "yes";
      else if (c != p_azimuth_equal && k == "datum")
        datumName = v;
    }
  }
}

// ---------------------------------------------------------------------------
Tdatum* TlatLong::findDatum(const std::string& ref, bool epsgForm) {
  if (epsgForm && lower(ref).find("epsg,") != std::string::npos) {
    std::string s = ref.substr(lower(ref).find("epsg,") + 5);
    const double a = readNum(os.getnext(s));
    const double rf = readNum(os.getnext(s));
    const double k = readNum(os.getnext(s));
    for (size_t i = 0; i < fownRefs.size(); ++i)
      if (fownRefs[i] == ref) return fownDatums[i].get();
    if (a <= 0 || rf <= 0) return nullptr;
    auto d = std::make_unique<Tdatum>();
    d->param.a = a;
    d->param.b = a * (1 - 1 / rf);
    d->param.e2 = (a * a - d->param.b * d->param.b) / (a * a);
    d->param.n = (a - d->param.b) / (a + d->param.b);
    d->param.transform = 2;
    d->setfactor(k);
    fownRefs.push_back(ref);
    fownDatums.push_back(std::move(d));
    return fownDatums.back().get();
  }
  const size_t eq = ref.find('=');
  if (eq != std::string::npos) {
    for (size_t i = 0; i < fownRefs.size(); ++i)
      if (fownRefs[i] == ref) return fownDatums[i].get();
    auto d = std::make_unique<Tdatum>();
    datums->loaddatum(d->param, ref.substr(eq + 1));
    if (d->param.a <= 0) return nullptr;
    d->setfactor(0.9996);
    fownRefs.push_back(ref);
    fownDatums.push_back(std::move(d));
    return fownDatums.back().get();
  }
  return datums->find(ref);
}

std::string TlatLong::datumRefName(const Tdatum* d) const {
  if (!d || d == datums->wgs84) return "";
  for (size_t i = 0; i < fownDatums.size(); ++i)
    if (fownDatums[i].get() == d) return fownRefs[i];
  return datums->nameOf(d);
}

std::string TlatLong::defstr(int32_t c) {
  std::string s = codeName(c, true);
  const auto datum = [&](const Tdatum* d) {
    return d && d != datums->wgs84 ? kv("datum", "\"" + datumRefName(d) + "\"") : std::string();
  };
  const auto en = [&](double e, double n) { return kv("easting", e) + kv("northing", n); };
  if (isUtm(c))
    s += kv("zone", (c > 200 ? "S" : "N") + std::to_string(c > 200 ? c - 200 : c));
  else if (c == p_Transverse && tm) {
    s += kv("lat", tm->RefLatitude()) + kv("long", tm->RefLongitude()) + en(tm->e0, tm->n0) +
         kv("scaling", tm->F0) + datum(tm->fdatum);
    if (tm->southPositive) s += kv("south positive", "yes");
  } else if (c == p_LambertsConic && lc)
    s += kv("lat", lc->reflat * kRadToDeg) + kv("long", lc->reflong * kRadToDeg) +
         en(lc->refeasting, lc->refnorthing) + kv("south", lc->parallel1 * kRadToDeg) +
         kv("north", lc->parallel2 * kRadToDeg) +
         (lc->scaling != 1 ? kv("scaling", lc->scaling) : std::string()) + datum(lc->fdatum);
  else if (c == p_mercator && globe)
    s += en(globe->refeasting, globe->refnorthing) + datum(globe->fdatum);
  else if (c == p_orthographic && ortho)
    s += kv("lat", ortho->reflatitude()) + kv("long", ortho->reflongitude()) +
         en(ortho->refeasting, ortho->refnorthing) + datum(ortho->fdatum);
  else if (c == p_obliquestereo && stereo)
    s += kv("lat", stereo->lat0 * kRadToDeg) + kv("long", stereo->long0 * kRadToDeg) +
         en(stereo->east0, stereo->north0) + kv("scaling", stereo->F0) + datum(stereo->fdatum);
  else if (c == p_latlong && raw)
    s += datum(raw->fdatum);
  else if (c >= 347 && c <= 358)
    s += kv("zone", std::to_string(c - 300));
  else if (c >= 447 && c <= 458)
    s += kv("zone", std::to_string(c - 400));
  else if (c >= 542 && c <= 550)
    s += kv("zone", std::to_string(c - 500));
  else if (c == p_azimuth_equal && globe)
    s += kv("lat", globe->reflatitude()) + kv("long", globe->reflongitude()) +
         en(globe->refeasting, globe->refnorthing);
  return s;
}

std::string TlatLong::getdef() {
  if (epsgCode > 0) return "epsg," + std::to_string(epsgCode);
  return defstr(fcode);
}

void TlatLong::setdef(const std::string& text) {
  epsgCode = -1;
  if (os.Trim(text).empty()) {
    setcode(p_genericXY);
    return;
  }
  std::vector<Tfield> fields;
  const std::string name = parseDef(text, fields);
  if (name == "epsg") {
    const int32_t code = fields.empty() ? 0 : os.StrToInt(fields[0].key);
    TProjParams p(false);
    if (getProjMan().epsg->getPP(p, code)) {
      epsgCode = code;
      setP(p);
    }
    return;
  }
  const int32_t nc = nameCode(name, true);
  if (nc != -2) setcode(nc);
  if (nc == p_LambertsConic) lc->scaling = 1; // a Lambert zone's scale is 1 unless given
  for (const auto& f : fields) {
    const std::string& k = f.key;
    const std::string& v = f.value;
    const int32_t c = fcode;
    if (k == "type") continue;
    if (c == 1 && k == "zone") {
      setcode(utmCode(v));
      if (fcode == p_none) seterr("zone out of range: " + v);
    } else if ((c == p_aus84 || c == p_aus94 || c == p_france) && k == "zone") {
      setcode(gridZoneCode(c, v));
      if (fcode == p_none) seterr("zone out of range: " + v);
    } else if (c == p_Transverse) {
      if (k == "lat") tm->setRefLatitude(readNum(v));
      if (k == "long") tm->setRefLongitude(readNum(v));
      if (k == "easting") tm->setRefEasting(readNum(v));
      if (k == "northing") tm->setRefNorthing(readNum(v));
      if (k == "scaling") tm->setScalefactor(readNum(v));
      if (k == "south positive") tm->southPositive = v == "yes";
      if (k == "datum")
        if (Tdatum* d = findDatum(v, true)) tm->setDatum(d);
    } else if (c == p_LambertsConic) {
      if (k == "lat") lc->setReflatitude(readNum(v));
      if (k == "long") lc->setReflongitude(readNum(v));
      if (k == "easting") lc->refeasting = readNum(v);
      if (k == "northing") lc->refnorthing = readNum(v);
      if (k == "south") lc->setParallelSouth(readNum(v));
      if (k == "north") lc->setParallelNorth(readNum(v));
      if (k == "scaling") lc->scaling = readNum(v);
      if (k == "datum")
        if (Tdatum* d = findDatum(v, true)) lc->fdatum = d;
    } else if (c == p_mercator) {
      if (k == "easting") globe->refeasting = readNum(v);
      if (k == "northing") globe->refnorthing = readNum(v);
      if (k == "datum")
        if (Tdatum* d = findDatum(v, true)) globe->fdatum = d;
    } else if (c == p_orthographic) {
      if (k == "lat") ortho->setReflatitude(readNum(v));
      if (k == "long") ortho->setReflongitude(readNum(v));
      if (k == "easting") ortho->refeasting = readNum(v);
      if (k == "northing") ortho->refnorthing = readNum(v);
    } else if (c == p_obliquestereo) {
      if (k == "lat") stereo->setRefLatitude(readNum(v));
      if (k == "long") stereo->setRefLongitude(readNum(v));
      if (k == "easting") stereo->setRefEasting(readNum(v));
      if (k == "northing") stereo->setRefNorthing(readNum(v));
      if (k == "scaling") stereo->setScalefactor(readNum(v));
      if (k == "datum")
        if (Tdatum* d = findDatum(v, true)) stereo->setDatum(d);
    } else if (c == p_azimuth_equal) {
      if (k == "lat") globe->setReflatitude(readNum(v));
      if (k == "long") globe->setReflongitude(readNum(v));
      if (k == "easting") globe->refeasting = readNum(v);
      if (k == "northing") globe->refnorthing = readNum(v);
    } else if (c == p_latlong && k == "datum") {
      if (Tdatum* d = findDatum(v, true)) raw->fdatum = d;
    }
  }
}

void TlatLong::setP(TProjParams& p) {
  if (&p != fp.get()) {
    fp->assign(p);
    // assign leaves the flag out; a south-orientated grid needs it here
    fp->southPositive = p.southPositive;
  }
  epsgCode = fp->epsgcode;
  if (epsgCode > 0) {
    // The shared EPSG object fills the record and builds the code's shift;
    // the engine keeps a copy of that shift as its own.
    Tepsg2& e = *getProjMan().epsg;
    e.getPP(*fp, epsgCode);
    if (!fshift) fshift = std::make_unique<TtoWGS84>();
    *fshift = *e.w;
    fshiftCode = e.wcode == epsgCode ? epsgCode : 0;
  }
  setcode(fp->projection);
  TProjParams& r = *fp;
  const auto datum = [&]() -> Tdatum* {
    Tdatum* d = findDatum(r.datumName, true);
    return d ? d : datums->datum(0);
  };
  switch (fcode) {
  case p_Transverse: {
    tm->setRefLatitude(r.reflatitude);
    tm->setRefLongitude(r.reflongitude);
    tm->setRefEasting(r.refeasting);
    tm->setRefNorthing(r.refnorthing);
    tm->setScalefactor(r.scaling);
    tm->southPositive = r.southPositive;
    tm->setDatum(datum());
    break;
  }
  case p_LambertsConic:
    lc->setReflatitude(r.reflatitude);
    lc->setReflongitude(r.reflongitude);
    lc->refeasting = r.refeasting;
    lc->refnorthing = r.refnorthing;
    lc->setParallelSouth(r.parallelSouth);
    lc->setParallelNorth(r.parallelNorth);
    lc->scaling = r.scaling;
    lc->fdatum = datum();
    break;
  case p_mercator:
    globe->refeasting = r.refeasting;
    globe->refnorthing = r.refnorthing;
    globe->fdatum = datum();
    break;
  case p_orthographic:
    ortho->setReflatitude(r.reflatitude);
    ortho->setReflongitude(r.reflongitude);
    ortho->refeasting = r.refeasting;
    ortho->refnorthing = r.refnorthing;
    break;
  case p_obliquestereo:
    stereo->setRefLatitude(r.reflatitude);
    stereo->setRefLongitude(r.reflongitude);
    stereo->setRefEasting(r.refeasting);
    stereo->setRefNorthing(r.refnorthing);
    stereo->setScalefactor(r.scaling);
    stereo->setDatum(datum());
    break;
  case p_webmercator:
    globe->refeasting = 0;
    globe->refnorthing = 0;
    globe->fdatum = datums->wgs84;
    break;
  case p_latlong:
    raw->fdatum = datum();
    break;
  case p_azimuth_equal:
    globe->setReflatitude(r.reflatitude);
    globe->setReflongitude(r.reflongitude);
    globe->refeasting = r.refeasting;
    globe->refnorthing = r.refnorthing;
    break;
  default:
    break;
  }
}

TProjParams& TlatLong::getP() {
  TProjParams& r = *fp;
  r.projection = fcode;
  r.epsgcode = epsgCode;
  if (epsgCode > 0) {
    getProjMan().epsg->getPP(r, epsgCode);
    return r;
  }
  switch (fcode) {
  case p_Transverse:
    r.reflatitude = tm->RefLatitude();
    r.reflongitude = tm->RefLongitude();
    r.refeasting = tm->e0;
    r.refnorthing = tm->n0;
    r.scaling = tm->F0;
    r.southPositive = tm->southPositive;
    r.datumName = datumRefName(tm->fdatum);
    break;
  case p_LambertsConic:
    r.reflatitude = lc->reflat * kRadToDeg;
    r.reflongitude = lc->reflong * kRadToDeg;
    r.parallelSouth = lc->parallel1 * kRadToDeg;
    r.parallelNorth = lc->parallel2 * kRadToDeg;
    r.scaling = lc->scaling;
    r.refeasting = lc->refeasting;
    r.refnorthing = lc->refnorthing;
    r.datumName = datumRefName(lc->fdatum);
    break;
  case p_mercator:
    r.refeasting = globe->refeasting;
    r.refnorthing = globe->refnorthing;
    r.datumName = datumRefName(globe->fdatum);
    break;
  case p_orthographic:
    r.reflatitude = ortho->reflatitude();
    r.reflongitude = ortho->reflongitude();
    r.refeasting = ortho->refeasting;
    r.refnorthing = ortho->refnorthing;
    r.datumName = datumRefName(ortho->fdatum);
    break;
  case p_obliquestereo:
    r.reflatitude = stereo->lat0 * kRadToDeg;
    r.reflongitude = stereo->long0 * kRadToDeg;
    r.refeasting = stereo->east0;
    r.refnorthing = stereo->north0;
    r.scaling = stereo->F0;
    r.datumName = datumRefName(stereo->fdatum);
    break;
  case p_webmercator:
    r.refeasting = 0;
    r.refnorthing = 0;
    r.datumName.clear();
    break;
  case p_latlong:
    r.datumName = datumRefName(raw->fdatum);
    break;
  case p_azimuth_equal:
    r.reflatitude = globe->reflatitude();
    r.reflongitude = globe->reflongitude();
    r.refeasting = globe->refeasting;
    r.refnorthing = globe->refnorthing;
    break;
  default:
    break;
  }
  return r;
}

} // namespace korvane
