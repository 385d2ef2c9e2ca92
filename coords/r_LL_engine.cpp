// The projection engine TlatLong: construction and the two lists, setcode,
// getXY/getLL dispatch with the EPSG datum shift, validity tests, display
// names, graticule interval, true-north bearing, state plane selection; and
// Traw (longitude/latitude on a local datum).
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "coords/r_OStn15.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {
constexpr double kRadToDeg = 57.29577951308232;

bool isUtmNorth(int32_t c) {
  return c >= 1 && c <= 60;
}
bool isUtmSouth(int32_t c) {
  return c >= 201 && c <= 260;
}
bool isAus84(int32_t c) {
  return c >= 347 && c <= 358;
}
bool isAus94(int32_t c) {
  return c >= 447 && c <= 458;
}
bool isFrance(int32_t c) {
  return c == p_france || (c >= 542 && c <= 550);
}
bool isGlobe(int32_t c) {
  return c == p_mercator || c == p_webmercator || (c >= p_times && c <= p_azimuth_equal);
}
} // namespace

// ---------------------------------------------------------------------------
void Traw::getRaw(double Long, double lat, double& rawLong, double& rawLat) const {
  rawLong = Long;
  rawLat = lat;
  if (!datums || !fdatum || fdatum == datums->wgs84) return;
  datums->transformdegrees(datums->wgs84, fdatum, rawLong, rawLat);
}

void Traw::getWGS84(double rawLong, double rawLat, double& Long, double& lat) const {
  Long = rawLong;
  lat = rawLat;
  if (!datums || !fdatum || fdatum == datums->wgs84) return;
  datums->transformdegrees(fdatum, datums->wgs84, Long, lat);
}

// ---------------------------------------------------------------------------
TlatLong::TlatLong() : TzqObject("latlong") {
  datums = &getDatumMan();
  epsgCode = -1;
  isNi = true;
  getOstn();
  fp = std::make_unique<TProjParams>();
  setcode(p_UKgrid);
  fillLists();
}

TlatLong::~TlatLong() = default;

void TlatLong::fillLists() {
  customProjection.clear();
  standardProjections.clear();
  os.addListID(customProjection, os.wd("projection", "UTM"), 1);
  for (int32_t c : {61, 62, 65, 3007, 68, 70, 64, 69})
    os.addListID(customProjection, getDisplayName(c), c);
  for (int32_t c : {101, 99, 0, 66, 67}) os.addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 1; c <= 60; ++c)
    os.addListID(standardProjections, getDisplayName(c) + " WGS84", c);
  for (int32_t c = 201; c <= 260; ++c)
    os.addListID(standardProjections, getDisplayName(c) + " WGS84", c);
  for (int32_t c = 347; c <= 358; ++c) os.addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 447; c <= 458; ++c) os.addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 542; c <= 550; ++c) os.addListID(standardProjections, getDisplayName(c), c);
  os.addListID(standardProjections, getDisplayName(p_custom), p_custom);
}

void TlatLong::setcode(int32_t code) {
  fcode = code;
  Tdatum* w = datums->wgs84;
  if (code == p_UKgrid || code == p_irish || code == p_irishtm) {
    getOstn();
  } else if (isUtmNorth(code) || isUtmSouth(code)) {
    if (!utm) {
      utm = std::make_unique<TuTM>();
      utm->setDatum(w);
    }
    utm->setZone(code % 200);
    utm->setSouth(code > 200);
  } else if (code == p_Transverse) {
    if (!tm) {
      tm = std::make_unique<Ttm>();
      tm->setDatum(w);
    }
  } else if (code == p_LambertsConic) {
    if (!lc) {
      lc = std::make_unique<TLambertsConic>();
      lc->datums = datums;
      lc->fdatum = w;
    }
  } else if (isGlobe(code)) {
    if (!globe) {
      globe = std::make_unique<Tglobe>();
      globe->datums = datums;
      globe->fdatum = w;
    }
    globe->fcode = code;
    epsgCode = 0;
  } else if (code == p_orthographic) {
    if (!ortho) {
      ortho = std::make_unique<Tortho>();
      ortho->fdatum = w;
    }
  } else if (code == p_obliquestereo) {
    if (!stereo) {
      stereo = std::make_unique<TobliqueStereo>();
      stereo->setDatum(w);
      stereo->datums = datums;
    }
  } else if (code == p_dutch) {
    if (!dutch) dutch = std::make_unique<TdutchRDnew>();
  } else if (code == p_latlong) {
    if (!raw) {
      raw = std::make_unique<Traw>();
      raw->datums = datums;
      raw->fdatum = w;
    }
  } else if (code == p_aus84 || isAus84(code) || code == p_aus94 || isAus94(code)) {
    if (!aus) aus = std::make_unique<Taus>();
  } else if (isFrance(code)) {
    if (!france) france = std::make_unique<Tfrance>(datums);
    france->setZone(code - 500);
  } else if (code == p_quarnel) {
    if (!quarnel) quarnel = std::make_unique<Tquarnel>(0, 0);
  }
}

// The engine's own EPSG shift applies only to the code it was loaded for.
static TtoWGS84* shiftFor(const TlatLong& ll) {
  const int32_t code = ll.epsgCode;
  if (code <= 0 || code == 28992 || code != ll.fshiftCode || !ll.fshift) return nullptr;
  return ll.fshift.get();
}

void TlatLong::getXY(double Long, double lat, double& x, double& y) {
  try {
    if (TtoWGS84* w = shiftFor(*this)) w->reverseTransformDegrees(Long, lat);
    const int32_t c = fcode;
    if (c == p_UKgrid)
      getOstn().getXY(Long, lat, x, y);
    else if (c == p_irish)
      getOstn().getIrishXY(Long, lat, x, y, isNi);
    else if (c == p_irishtm)
      getOstn().getIrishTmXY(Long, lat, x, y, isNi);
    else if (isUtmNorth(c) || isUtmSouth(c)) {
      utm->setSouth(isUtmSouth(c));
      utm->getXY(Long, lat, x, y);
    } else if (c == p_Transverse)
      tm->getXY(Long, lat, x, y);
    else if (c == p_LambertsConic)
      lc->getXY(Long, lat, x, y);
    else if (c == p_orthographic)
      ortho->getXY(Long, lat, x, y);
    else if (c == p_obliquestereo)
      stereo->getXY(Long, lat, x, y);
    else if (c == p_dutch)
      dutch->getXY(Long, lat, x, y);
    else if (isGlobe(c))
      globe->getXY(Long, lat, x, y);
    else if (isAus84(c) || isAus94(c)) {
      aus->setIs94(isAus94(c));
      aus->setZone(c - (isAus94(c) ? 400 : 300));
      aus->getXY(Long, lat, x, y);
    } else if (isFrance(c))
      france->getXY(france->fdatum, Long, lat, x, y);
    else if (c == p_latlong)
      raw->getRaw(Long, lat, x, y);
    else if (c == p_latlong_wgs84) {
      x = Long;
      y = lat;
    } else if (c == p_quarnel)
      quarnel->getXY(Long, lat, x, y);
  } catch (const std::exception& e) {
    seterr(e.what());
  }
}

void TlatLong::getLL(double x, double y, double& Long, double& lat) {
  const int32_t c = fcode;
  bool converted = true;
  if (c == p_UKgrid)
    getOstn().getLL(x, y, Long, lat);
  else if (c == p_irish)
    getOstn().getIrishLL(x, y, Long, lat, isNi);
  else if (c == p_irishtm)
    getOstn().getIrishTmLL(x, y, Long, lat, isNi);
  else if (isUtmNorth(c) || isUtmSouth(c)) {
    utm->setSouth(isUtmSouth(c));
    utm->getLL(Long, lat, x, y);
  } else if (c == p_Transverse)
    tm->getLL(Long, lat, x, y);
  else if (c == p_LambertsConic)
    lc->getLL(Long, lat, x, y);
  else if (c == p_orthographic)
    ortho->getLL(Long, lat, x, y);
  else if (c == p_obliquestereo)
    stereo->getLL(Long, lat, x, y);
  else if (c == p_dutch)
    dutch->getLL(Long, lat, x, y);
  else if (isGlobe(c))
    globe->getLL(Long, lat, x, y);
  else if (isAus84(c) || isAus94(c)) {
    aus->setIs94(isAus94(c));
    aus->setZone(c - (isAus94(c) ? 400 : 300));
    aus->getLL(Long, lat, x, y);
  } else if (isFrance(c))
    france->getLL(france->fdatum, Long, lat, x, y);
  else if (c == p_latlong)
    raw->getWGS84(x, y, Long, lat);
  else if (c == p_latlong_wgs84) {
    Long = x;
    lat = y;
  } else if (c == p_quarnel) {
    double lo = 0, la = 0;
    if (quarnel->getLL(lo, la, x, y)) {
      Long = lo * kRadToDeg;
      lat = la * kRadToDeg;
    }
  } else
    converted = false;
  if (converted)
    if (TtoWGS84* w = shiftFor(*this)) w->transformDegrees(Long, lat);
}

bool TlatLong::validXY(double x, double y) {
  const int32_t c = fcode;
  double Long = 0, lat = 0;
  if (c == p_UKgrid) return x > 0 && x < 700000 && y > 0 && y < 1250000;
  if (isUtmNorth(c) || isUtmSouth(c)) {
    utm->setSouth(isUtmSouth(c));
    return utm->getLL(Long, lat, x, y);
  }
  if (c == p_Transverse) return tm->getLL(Long, lat, x, y);
  if (isAus84(c) || isAus94(c)) {
    aus->setIs94(isAus94(c));
    aus->setZone(c - (isAus94(c) ? 400 : 300));
    return aus->getLL(Long, lat, x, y);
  }
  if (c == p_irish) return getOstn().getIrishLL(x, y, Long, lat, isNi);
  if (c == p_irishtm) return getOstn().getIrishTmLL(x, y, Long, lat, isNi);
  return true;
}

bool TlatLong::validLL(double Long, double lat) {
  const int32_t c = fcode;
  double x = 0, y = 0;
  if (c == p_UKgrid) return Tostn15::BroadlyInRange(Long, lat);
  if (c == p_irish) return getOstn().getIrishXY(Long, lat, x, y, isNi);
  if (c == p_irishtm) return getOstn().getIrishTmXY(Long, lat, x, y, isNi);
  if (isUtmNorth(c) || isUtmSouth(c)) {
    utm->setSouth(isUtmSouth(c));
    return utm->getXY(Long, lat, x, y);
  }
  if (c == p_Transverse) return tm->getXY(Long, lat, x, y);
  if (isAus84(c) || isAus94(c)) {
    aus->setIs94(isAus94(c));
    aus->setZone(c - (isAus94(c) ? 400 : 300));
    return aus->getXY(Long, lat, x, y);
  }
  return true;
}

bool TlatLong::ProbablyLL(double minx, double miny, double maxx, double maxy) const {
  return minx >= -180 && miny >= -90 && maxx <= 180 && maxy <= 90;
}

bool TlatLong::ProbablyNotLL(double minx, double miny, double maxx, double maxy) const {
  return minx < -181 || miny < -90 || maxx > 181 || maxy > 90;
}

std::string TlatLong::getDisplayName(int32_t code) {
  auto w = [](const char* term) { return os.wd("projection", term); };
  switch (code) {
  case 0:
    return w("UK National Grid");
  case 66:
    return w("Irish National Grid");
  case 67:
    return w("Irish Transverse Mercator");
  case 61:
    return w("Transverse Mercator");
  case 62:
    return w("Lamberts Conic");
  case 65:
    return w("Orthographic");
  case 68:
    return w("Oblique Stereographic");
  case 70:
    return w("Netherlands RD New");
  case 99:
    return w("Unspecified XY");
  case 100:
    return w("Lat/Long");
  case 101:
    return w("Lat/Long (WGS84)");
  case 999:
    return w("Custom projection");
  default:
    break;
  }
  if (isUtmNorth(code)) return w("UTM") + " " + std::to_string(code);
  if (isUtmSouth(code)) return w("UTM") + " " + std::to_string(code - 200) + " " + w("South");
  if (isAus84(code)) return w("Australia ") + " " + std::to_string(code - 300) + " (ANG 1984)";
  if (isAus94(code)) return w("Australia ") + " " + std::to_string(code - 400) + " (ANG 1994)";
  if (code >= 542 && code <= 550) return w("France ") + " Zone " + std::to_string(code - 541);
  if (isGlobe(code)) {
    if (!globe) {
      globe = std::make_unique<Tglobe>();
      globe->datums = datums;
      globe->fdatum = datums->wgs84;
    }
    return Tglobe::getDisplayName(code);
  }
  if (code >= 10000 && code <= 100000) return "EPSG:" + std::to_string(code - 10000);
  return "";
}

std::string TlatLong::getName() {
  std::string s = getDisplayName(fcode);
  if (epsgCode >= 0) s += " (EPSG:" + std::to_string(epsgCode) + ")";
  return s;
}

int32_t TlatLong::appropriateGrid(double scale, int32_t& units) const {
  const double s = scale / 2;
  units = 1;
  int32_t interval = 5;
  if (s > 50000) {
    interval = 10;
    if (s > 150000) interval = 20;
    if (s > 250000) interval = 30;
    if (s > 450000) {
      interval = 1;
      units = 0;
    }
    if (s >= 5000000) interval = 5;
  } else if (s < 50000) {
    if (s < 25000) interval = 1;
    if (s < 8000) {
      interval = 30;
      units = 2;
    }
    if (s < 2000) interval = 10;
    if (s < 1000) interval = 5;
    if (s < 200) interval = 1;
  }
  return interval;
}

double TlatLong::TrueNorthBearing(double x, double y) {
  double Long = 0, lat = 0;
  getLL(x, y, Long, lat);
  double x1 = x, y1 = y;
  getXY(Long, lat + 0.001, x1, y1);
  return getTrig().arcTan(x1 - x, y1 - y) * kRadToDeg;
}

TstatePlane& TlatLong::getSP() {
  if (!fsp) {
    fsp = std::make_unique<TstatePlane>();
    fsp->onSelect = [this](TstatePlane* sp) { onStatePlane(sp); };
  }
  return *fsp;
}

void TlatLong::onStatePlane(TstatePlane* sp) {
  if (!sp) return;
  if (sp->isTransverse) {
    setcode(p_Transverse);
    tm->setRefLongitude(sp->reflong);
    tm->setRefLatitude(sp->reflat);
    tm->setRefEasting(sp->refeasting);
    tm->setRefNorthing(sp->refnorthing);
    tm->setScalefactor(sp->scaling);
  } else {
    setcode(p_LambertsConic);
    lc->setReflongitude(sp->reflong);
    lc->setReflatitude(sp->reflat);
    lc->refeasting = sp->refeasting;
    lc->refnorthing = sp->refnorthing;
    lc->setParallelSouth(sp->parallel1);
    lc->setParallelNorth(sp->parallel2);
    lc->scaling = 1; // the zones are secant cones of scale 1 between their parallels
  }
}

} // namespace korvane
