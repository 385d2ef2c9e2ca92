// The coordinate converter TlatLong2 and the unit's shared objects (projMan,
// LL2 and their freeing together with datumMan and ostn).
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "coords/r_ukGridRef.h"
#include "foundation/r_messages.h"
#include "geometry/r_trig.h"

namespace korvane {

std::unique_ptr<TprojMan> projMan;
std::unique_ptr<TlatLong2> LL2;

TprojMan& getProjMan() {
  if (!projMan) projMan = std::make_unique<TprojMan>();
  return *projMan;
}

TlatLong2& getLL2() {
  if (!LL2) LL2 = std::make_unique<TlatLong2>();
  return *LL2;
}

void freeCoordinates() {
  datumMan.reset();
  projMan.reset();
  ostn.reset();
  LL2.reset();
}

namespace {
constexpr double kConvertRadToDeg = 57.29577951308232;
constexpr double kMercatorLimit = 85.0511287798066; // degrees
bool isWorld(int32_t c) {
  return c == 64 || c == 69 || c == p_latlong_wgs84 || (c >= 3001 && c <= 3008);
}
} // namespace

TlatLong2::TlatLong2() : TzqObject("LL2") {
  setproc("create");
  ProcGuard g(*this);
  isNi = true;
  seterr("a");
  log("LL a");
  getOstn();
  log("LL b");
  seterr("b");
  getProjMan();
  log("LL c");
  seterr("c");
  fEpsgCode = 27700;
  log("LL d");
  seterr("d");
  ll = std::make_unique<TlatLong>();
  log("LL e");
  seterr("e");
  setProj(p_UKgrid);
  log("LL f");
}

TlatLong2::~TlatLong2() = default;

TukGridRef* TlatLong2::ukGridRef() {
  if (fProjType != p_UKgrid) return nullptr;
  if (!fukGridRef) fukGridRef = std::make_unique<TukGridRef>();
  return fukGridRef.get();
}

Tepsg2& TlatLong2::getEpsg() {
  if (!fepsg) fepsg = std::make_unique<Tepsg2>();
  return *fepsg;
}

void TlatLong2::setEpsg(int32_t code) {
  if (code == fEpsgCode && fProjType == p_epsg) return;
  int32_t type = -2;
  switch (code) {
  case 27700:
    type = p_UKgrid;
    break;
  case 29902:
    type = p_irish;
    break;
  case 2157:
    type = p_irishtm;
    break;
  case 3857:
    type = 69;
    break;
  case 28992:
    type = 70;
    break;
  case 4326:
    type = p_latlong_wgs84;
    break;
  case 2154:
    type = 500;
    break;
  default:
    if (code >= 3942 && code <= 3950) type = code - 3400;
  }
  if (type != -2) {
    setProj(type);
    return;
  }
  fEpsgCode = code;
  fshiftNote.clear();
  if (code <= 0) return;
  if (!pp) pp = std::make_unique<TProjParams>(false);
  pp->projection = p_epsg;
  Tepsg2& e = getEpsg();
  if (!e.getPP(*pp, code))
    seterr("EPSG:" + std::to_string(code) + " cannot be converted: " +
           (e.unsupportedName.empty() ? std::string("no such coordinate system")
                                      : "projection not supported: " + e.unsupportedName));
  else if (!e.noShiftReason.empty()) {
    fshiftNote = "EPSG:" + std::to_string(code) +
                 " converts without a datum shift: the transformation to WGS 84 is not a "
                 "Helmert and is not applied: " +
                 e.noShiftReason;
    if (!e.missingGridNote.empty()) fshiftNote += " (" + e.missingGridNote + ")";
    seterr(fshiftNote);
  } else if (!e.missingGridNote.empty()) {
    fshiftNote =
        "EPSG:" + std::to_string(code) +
        " converts by a Helmert transformation in place of its grid shift: " + e.missingGridNote;
    seterr(fshiftNote);
  }
  ll->setP(*pp);
  fProjType = p_epsg;
}

void TlatLong2::setProj(int32_t code) {
  fProjType = code;
  fshiftNote.clear();
  ll->setcode(code);
  int32_t e = -2;
  switch (code) {
  case 0:
    e = 27700;
    break;
  case 66:
    e = 29902;
    break;
  case 67:
    e = 2157;
    break;
  case 69:
    e = 3857;
    break;
  case 70:
    e = 28992;
    break;
  case 99:
  case p_epsg:
    e = 0;
    break;
  case 101:
    e = 4326;
    break;
  case 500:
    e = 2154;
    break;
  default:
    if (code >= 542 && code <= 550) e = code + 3400;
  }
  if (e != -2) ll->epsgCode = e;
  fEpsgCode = ll->epsgCode;
}

bool TlatLong2::fallbackXY(int32_t code, double Long, double lat, double& x, double& y) {
  Tepsg2& e = getEpsg();
  e.includeUK = code == 27700;
  e.setEPSG(code);
  const bool ok = e.getXY(Long, lat, x, y);
  e.includeUK = false;
  return ok;
}

bool TlatLong2::fallbackLL(int32_t code, double x, double y, double& Long, double& lat) {
  Tepsg2& e = getEpsg();
  e.includeUK = code == 27700;
  e.setEPSG(code);
  const bool ok = e.getLL(x, y, Long, lat);
  e.includeUK = false;
  return ok;
}

void TlatLong2::getXY(double Long, double lat, double& x, double& y) {
  Tostn15& o = getOstn();
  switch (fProjType) {
  case p_genericXY:
  case p_latlong_wgs84:
    x = Long;
    y = lat;
    return;
  case p_UKgrid:
    if (!o.getXY(Long, lat, x, y)) fallbackXY(27700, Long, lat, x, y);
    return;
  case p_irish:
    if (!o.getIrishXY(Long, lat, x, y, isNi) && !o.getIrishXY(Long, lat, x, y, !isNi))
      fallbackXY(29903, Long, lat, x, y);
    return;
  case p_irishtm:
    if (!o.getIrishTmXY(Long, lat, x, y, isNi) && !o.getIrishTmXY(Long, lat, x, y, !isNi))
      fallbackXY(2157, Long, lat, x, y);
    return;
  default:
    ll->getXY(Long, lat, x, y);
  }
}

bool TlatLong2::getLL(double x, double y, double& Long, double& lat) {
  Tostn15& o = getOstn();
  switch (fProjType) {
  case p_genericXY:
  case p_latlong_wgs84:
    Long = x;
    lat = y;
    return true;
  case p_UKgrid: {
    if (o.getLL(x, y, Long, lat)) return true;
    return fallbackLL(27700, x, y, Long, lat) && acceptNonOSTN;
  }
  case p_irish:
    if (o.getIrishLL(x, y, Long, lat, isNi) || o.getIrishLL(x, y, Long, lat, !isNi)) return true;
    return fallbackLL(29903, x, y, Long, lat);
  case p_irishtm:
    if (o.getIrishTmLL(x, y, Long, lat, isNi) || o.getIrishTmLL(x, y, Long, lat, !isNi))
      return true;
    return fallbackLL(2157, x, y, Long, lat);
  default:
    ll->getLL(x, y, Long, lat);
    return true;
  }
}

namespace {
// The area of use of the Irish Grid and Irish Transverse Mercator (Ireland
// and Northern Ireland onshore), the box the OSTN15 link converts within.
bool irishAreaOfUse(double Long, double lat) {
  return Long >= -10.56 && Long <= -5.34 && lat >= 51.39 && lat <= 55.43;
}
} // namespace

bool TlatLong2::validLL(double Long, double lat) {
  const int32_t c = fProjType;
  if (c == p_UKgrid) {
    double x = 0, y = 0;
    if (!Tostn15::BroadlyInRange(Long, lat)) return false;
    if (getOstn().getXY(Long, lat, x, y)) return true;
    return acceptNonOSTN && fallbackXY(27700, Long, lat, x, y);
  }
  if (c == p_irish || c == p_irishtm) {
    if (ll->validLL(Long, lat)) return true;
    // Without the OSTN15 folder getXY converts by the EPSG transformation:
    // valid over the grids' area of use, as with it.
    double x = 0, y = 0;
    return irishAreaOfUse(Long, lat) && fallbackXY(c == p_irish ? 29903 : 2157, Long, lat, x, y);
  }
  // The Mercator projections reach the poles only at infinity: they are
  // valid to the latitude where the square web map ends.
  if (c == 64 || c == 69) return Long >= -180 && Long <= 180 && std::fabs(lat) <= kMercatorLimit;
  if (isWorld(c)) return Long >= -180 && Long <= 180 && lat >= -90 && lat <= 90;
  return ll->validLL(Long, lat);
}

bool TlatLong2::validXY(double x, double y) {
  switch (fProjType) {
  case p_UKgrid:
    return x > 0 && x < 700000 && y > 0 && y < 1250000;
  case p_genericXY:
    return true;
  case p_latlong_wgs84:
    return x >= -180 && x <= 180 && y >= -90 && y <= 90;
  case p_irish:
  case p_irishtm: {
    if (ll->validXY(x, y)) return true;
    // As validLL: the EPSG transformation getLL falls back to.
    double Long = 0, lat = 0;
    return fallbackLL(fProjType == p_irish ? 29903 : 2157, x, y, Long, lat) &&
           irishAreaOfUse(Long, lat);
  }
  default:
    return ll->validXY(x, y);
  }
}

double TlatLong2::TrueNorthBearing(double x, double y) {
  double Long = 0, lat = 0;
  getLL(x, y, Long, lat);
  double x1 = x, y1 = y;
  getXY(Long, lat + 0.001, x1, y1);
  return getTrig().arcTan(x1 - x, y1 - y) * kConvertRadToDeg;
}

} // namespace korvane
