// Projection parameters and definition strings: TProjParams (assign, getdef,
// setdef) and the engine's getdef, setdef, defstr, setP, getP with the datum
// references they carry. Numbers are written and read with '.' whatever the
// locale, so that stored definitions read back everywhere, each in the
// shortest text that reads back as the same double.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool readingDefault = false; // a record is reading "default projection"

// The shortest text that reads back as v: plain digits from 1e-5 to 1e17,
// the exponent form ("1e-300") outside, "0" for either zero. A value that is
// not finite (no reader makes one) is written as the reader's refusal, "0".
std::string num(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  char buf[64];
  const double a = std::fabs(v);
  const auto r = a >= 1e-5 && a < 1e17
                     ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return std::string(buf, r.ptr);
}
double readNum(const std::string& s) {
  return osNumbers().StrToDoubleUK(s);
}

struct Tfield {
  std::string key, value;
};

// Lowercases the text and splits it into the name and key=value fields.
std::string parseDef(const std::string& text, std::vector<Tfield>& fields) {
  std::string s = asciiLower(text);
  const std::string name = osText().GetnextEx(s, ',');
  while (!s.empty()) {
    std::string f = osText().GetnextEx(s, ',');
    Tfield fld;
    fld.key = osText().GetnextEx(f, '=');
    fld.value = osText().Trim(f);
    fields.push_back(fld);
  }
  return name;
}

// Type code of a name for the record reader (engine: the engine reader);
// -2 when the name is not known. A name reads as its table line's base code
// ("UTM" as 1, "French conic" as p_france).
int32_t nameCode(const std::string& n, bool engine) {
  if (const Tprojection* p = findProjectionByName(n)) return p->base;
  // Older spellings that one reader still accepts.
  if (!engine && n == "oblique stereo") return p_obliquestereo;
  if (!engine && n == "wgs84") return p_latlong_wgs84;
  if (engine && n.rfind("type", 0) == 0) return p_latlong_wgs84;
  if (!engine && n == "none") return p_none;
  return -2;
}

// The name of a type code: record writer or engine writer.
std::string codeName(int32_t c, bool engine) {
  if (c == p_none) return engine ? "" : "none";
  if (c == p_custom) return "Custom projection";
  if (engine && c >= 10000 && c <= 100000) return "EPSG:" + std::to_string(c - 10000);
  const Tprojection* p = findProjection(c);
  if (!p || !p->name) return "";
  return engine && p->engineName ? p->engineName : p->name;
}

std::string kv(const std::string& key, const std::string& value) {
  return "," + key + "=" + value;
}
std::string kv(const std::string& key, double value) {
  return kv(key, num(value));
}

// The record's field of a number key.
double TProjParams::*fieldOf(TprojKey k) {
  switch (k) {
  case pk_lat:
    return &TProjParams::reflatitude;
  case pk_long:
    return &TProjParams::reflongitude;
  case pk_easting:
    return &TProjParams::refeasting;
  case pk_northing:
    return &TProjParams::refnorthing;
  case pk_south:
    return &TProjParams::parallelSouth;
  case pk_north:
    return &TProjParams::parallelNorth;
  default:
    return &TProjParams::scaling;
  }
}

// The number keys of a line as written: all of them, but a scale of 1 is
// left out where the line says so.
template <class Get> std::string numberKeys(const Tprojection& p, Get get) {
  std::string s;
  for (TprojKey k : kNumberKeys) {
    if (!(p.keys & k)) continue;
    const double v = get(k);
    if (k == pk_scaling && (p.keys & pk_scalingUnlessOne) && v == 1) continue;
    s += kv(projKeyName(k), v);
  }
  return s;
}

// A name read: a line whose scale is written only when not 1 starts at 1.
bool startsAtScaleOne(int32_t code) {
  const Tprojection* p = code != -2 ? findProjection(code) : nullptr;
  return p && (p->keys & pk_scalingUnlessOne);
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
  const Tprojection* p = findProjection(c);
  if (!p) return s;
  if (p->keys & pk_zone) s += kv("zone", p->ops->zoneText(c, p->base));
  s += numberKeys(*p, [&](TprojKey k) { return this->*fieldOf(k); });
  if (p->keys & pk_datum) s += kv("datum", "\"" + datumName + "\"");
  if ((p->keys & pk_southPositive) && southPositive) s += kv("south positive", "yes");
  return s;
}

void TProjParams::setdef(const std::string& text) {
  if (osText().Trim(text).empty()) {
    projection = 0;
    isdefined = false;
    return;
  }
  isdefined = true;
  std::vector<Tfield> fields;
  const std::string name = parseDef(text, fields);
  if (name == "epsg") {
    const int32_t code = fields.empty() ? 0 : osNumbers().StrToInt(fields[0].key);
    getProjMan().epsg->getPP(*this, code);
    return;
  }
  const int32_t nc = nameCode(name, false);
  if (nc != -2) projection = nc;
  if (startsAtScaleOne(nc)) scaling = 1; // a Lambert zone's scale is 1 unless given
  for (const auto& f : fields) {
    const std::string& k = f.key;
    const std::string& v = f.value;
    const int32_t c = projection;
    // A zone grid's base code reads its zone and nothing else.
    if (const Tprojection* z = findZoneReader(c)) {
      if (k == "zone") projection = z->ops->zoneCode(c, v);
      continue;
    }
    const Tprojection* p = findProjection(c);
    if (!p || p->ops->zoneCode) continue;
    if (p->keys & pk_fixedOrigin) {
      refeasting = refnorthing = 0;
      datumName.clear();
      continue;
    }
    for (TprojKey key : kNumberKeys)
      if ((p->keys & key) && k == projKeyName(key)) this->*fieldOf(key) = readNum(v);
    if ((p->keys & pk_southPositive) && k == "south positive") southPositive = v == "yes";
    if ((p->keys & pk_datum) && k == "datum") datumName = v;
  }
}

// ---------------------------------------------------------------------------
Tdatum* TlatLong::findDatum(const std::string& ref, bool epsgForm) {
  if (epsgForm && asciiLower(ref).find("epsg,") != std::string::npos) {
    std::string s = ref.substr(asciiLower(ref).find("epsg,") + 5);
    const double a = readNum(osText().getnext(s));
    const double rf = readNum(osText().getnext(s));
    const double k = readNum(osText().getnext(s));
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
  const Tprojection* p = findProjection(c);
  if (!p) return s;
  if (p->keys & pk_zone) s += kv("zone", p->ops->zoneText(c, p->base));
  const TprojOps& o = *p->ops;
  if ((p->keys & pk_fixedOrigin) || !o.exists || !o.exists(*this)) return s;
  if (o.get) s += numberKeys(*p, [&](TprojKey k) { return o.get(*this, k); });
  if ((p->keys & pk_datum) && o.datum) {
    const Tdatum* d = o.datum(*this);
    if (d && d != datums->wgs84) s += kv("datum", "\"" + datumRefName(d) + "\"");
  }
  if ((p->keys & pk_southPositive) && o.get(*this, pk_southPositive) != 0)
    s += kv("south positive", "yes");
  return s;
}

std::string TlatLong::getdef() {
  if (epsgCode > 0) return "epsg," + std::to_string(epsgCode);
  return defstr(fcode);
}

void TlatLong::setdef(const std::string& text) {
  epsgCode = -1;
  if (osText().Trim(text).empty()) {
    setcode(p_genericXY);
    return;
  }
  std::vector<Tfield> fields;
  const std::string name = parseDef(text, fields);
  if (name == "epsg") {
    const int32_t code = fields.empty() ? 0 : osNumbers().StrToInt(fields[0].key);
    TProjParams p(false);
    if (getProjMan().epsg->getPP(p, code)) {
      epsgCode = code;
      setP(p);
    }
    return;
  }
  const int32_t nc = nameCode(name, true);
  if (nc != -2) setcode(nc);
  if (startsAtScaleOne(nc))
    fproj->ops->set(*this, pk_scaling, 1); // a Lambert zone's scale is 1 unless given
  for (const auto& f : fields) {
    const std::string& k = f.key;
    const std::string& v = f.value;
    const int32_t c = fcode;
    if (k == "type") continue;
    // A zone grid's base code reads its zone and nothing else.
    if (const Tprojection* z = findZoneReader(c)) {
      if (k == "zone") {
        setcode(z->ops->zoneCode(c, v));
        if (fcode == p_none) seterr("zone out of range: " + v);
      }
      continue;
    }
    const Tprojection* p = findProjection(c);
    if (!p || p->ops->zoneCode || (p->keys & pk_fixedOrigin)) continue;
    const TprojOps& o = *p->ops;
    for (TprojKey key : kNumberKeys)
      if ((p->keys & key) && k == projKeyName(key)) o.set(*this, key, readNum(v));
    if ((p->keys & pk_southPositive) && k == "south positive")
      o.set(*this, pk_southPositive, v == "yes");
    if ((p->keys & pk_datum) && k == "datum" && o.setDatum)
      if (Tdatum* d = findDatum(v, true)) o.setDatum(*this, d);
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
    funit = fp->gridUnit > 0 ? fp->gridUnit : 1;
    funitCode = epsgCode;
  }
  setcode(fp->projection);
  TProjParams& r = *fp;
  const auto datum = [&]() -> Tdatum* {
    Tdatum* d = findDatum(r.datumName, true);
    return d ? d : datums->datum(0);
  };
  const Tprojection* line = projectionLine();
  if (!line) return;
  const TprojOps& o = *line->ops;
  if (line->keys & pk_fixedOrigin) {
    o.set(*this, pk_easting, 0);
    o.set(*this, pk_northing, 0);
    o.setDatum(*this, datums->wgs84);
    return;
  }
  for (TprojKey k : kNumberKeys)
    if (line->keys & k) o.set(*this, k, r.*fieldOf(k));
  if (line->keys & pk_southPositive) o.set(*this, pk_southPositive, r.southPositive);
  if ((line->keys & pk_datum) && o.setDatum) o.setDatum(*this, datum());
}

TProjParams& TlatLong::getP() {
  TProjParams& r = *fp;
  r.projection = fcode;
  r.epsgcode = epsgCode;
  if (epsgCode > 0) {
    getProjMan().epsg->getPP(r, epsgCode);
    return r;
  }
  const Tprojection* line = projectionLine();
  if (!line) return r;
  const TprojOps& o = *line->ops;
  if (line->keys & pk_fixedOrigin) {
    r.refeasting = 0;
    r.refnorthing = 0;
    r.datumName.clear();
    return r;
  }
  for (TprojKey k : kNumberKeys)
    if (line->keys & k) r.*fieldOf(k) = o.get(*this, k);
  if (line->keys & pk_southPositive) r.southPositive = o.get(*this, pk_southPositive) != 0;
  if ((line->keys & pk_datum) && o.datum) r.datumName = datumRefName(o.datum(*this));
  return r;
}

} // namespace korvane
