// The projection engine TlatLong: construction and the two lists, setcode,
// getXY/getLL dispatch with the EPSG datum shift, validity tests, display
// names, graticule interval, true-north bearing, state plane selection;
// Traw (longitude/latitude on a local datum); and the projection table's
// operations of the systems without a projection file of their own (the
// British and Irish grids, longitude/latitude).
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LL_projections.h"
#include "coords/r_LatLong.h"
#include "coords/r_OStn15.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "geometry/r_trig.h"

namespace korvane {

namespace {
constexpr double kEngineRadToDeg = 57.29577951308232;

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
bool isGlobe(int32_t c) {
  return c == p_mercator || c == p_webmercator || (c >= p_times && c <= p_azimuth_equal);
}
} // namespace

// The British and Irish grids convert through the shared OSTN15 link; the
// Irish ones in the jurisdiction the engine's isNi names.
const TprojOps kUkGridOps = {
    .make = [](TlatLong&, int32_t) { getOstn(); },
    .xy = [](TlatLong&, int32_t, double Long, double lat, double& x,
             double& y) { getOstn().getXY(Long, lat, x, y); },
    .ll = [](TlatLong&, int32_t, double x, double y, double& Long,
             double& lat) { getOstn().getLL(x, y, Long, lat); },
    .validXY = [](TlatLong&, int32_t, double x,
                  double y) { return x > 0 && x < 700000 && y > 0 && y < 1250000; },
    .validLL = [](TlatLong&, int32_t, double Long,
                  double lat) { return Tostn15::BroadlyInRange(Long, lat); },
};

const TprojOps kIrishGridOps = {
    .make = [](TlatLong&, int32_t) { getOstn(); },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { getOstn().getIrishXY(Long, lat, x, y, e.isNi); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { getOstn().getIrishLL(x, y, Long, lat, e.isNi); },
    .validXY =
        [](TlatLong& e, int32_t, double x, double y) {
          double Long = 0, lat = 0;
          return getOstn().getIrishLL(x, y, Long, lat, e.isNi);
        },
    .validLL =
        [](TlatLong& e, int32_t, double Long, double lat) {
          double x = 0, y = 0;
          return getOstn().getIrishXY(Long, lat, x, y, e.isNi);
        },
};

const TprojOps kIrishTmOps = {
    .make = [](TlatLong&, int32_t) { getOstn(); },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { getOstn().getIrishTmXY(Long, lat, x, y, e.isNi); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { getOstn().getIrishTmLL(x, y, Long, lat, e.isNi); },
    .validXY =
        [](TlatLong& e, int32_t, double x, double y) {
          double Long = 0, lat = 0;
          return getOstn().getIrishTmLL(x, y, Long, lat, e.isNi);
        },
    .validLL =
        [](TlatLong& e, int32_t, double Long, double lat) {
          double x = 0, y = 0;
          return getOstn().getIrishTmXY(Long, lat, x, y, e.isNi);
        },
};

// Longitude/latitude on a local datum: the datum is its one parameter.
const TprojOps kRawOps = {
    .make =
        [](TlatLong& e, int32_t) {
          if (!e.raw) {
            e.raw = std::make_unique<Traw>();
            e.raw->datums = e.datums;
            e.raw->fdatum = e.datums->wgs84;
          }
        },
    .xy = [](TlatLong& e, int32_t, double Long, double lat, double& x,
             double& y) { e.raw->getRaw(Long, lat, x, y); },
    .ll = [](TlatLong& e, int32_t, double x, double y, double& Long,
             double& lat) { e.raw->getWGS84(x, y, Long, lat); },
    .exists = [](const TlatLong& e) { return e.raw != nullptr; },
    .datum = [](const TlatLong& e) { return e.raw->fdatum; },
    .setDatum = [](TlatLong& e, Tdatum* d) { e.raw->fdatum = d; },
    .epsgXY =
        [](Tepsg2&, double Long, double lat, double& x, double& y) {
          x = Long;
          y = lat;
        },
    .epsgLL =
        [](Tepsg2&, double& Long, double& lat, double x, double y) {
          Long = x;
          lat = y;
        },
};

const TprojOps kWgs84Ops = {
    .xy =
        [](TlatLong&, int32_t, double Long, double lat, double& x, double& y) {
          x = Long;
          y = lat;
        },
    .ll =
        [](TlatLong&, int32_t, double x, double y, double& Long, double& lat) {
          Long = x;
          lat = y;
        },
};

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
  osText().addListID(customProjection, osText().wd("projection", "UTM"), 1);
  for (int32_t c : {61, 62, 65, 3007, 68, 70, 64, 69})
    osText().addListID(customProjection, getDisplayName(c), c);
  for (int32_t c : {101, 99, 0, 66, 67})
    osText().addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 1; c <= 60; ++c)
    osText().addListID(standardProjections, getDisplayName(c) + " WGS84", c);
  for (int32_t c = 201; c <= 260; ++c)
    osText().addListID(standardProjections, getDisplayName(c) + " WGS84", c);
  for (int32_t c = 347; c <= 358; ++c)
    osText().addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 447; c <= 458; ++c)
    osText().addListID(standardProjections, getDisplayName(c), c);
  for (int32_t c = 542; c <= 550; ++c)
    osText().addListID(standardProjections, getDisplayName(c), c);
  osText().addListID(standardProjections, getDisplayName(p_custom), p_custom);
}

void TlatLong::setcode(int32_t code) {
  fcode = code;
  fproj = findProjection(code);
  if (fproj && fproj->ops->make) fproj->ops->make(*this, code);
}

const Tprojection* TlatLong::projectionLine() {
  if (!fproj || !fproj->covers(fcode)) fproj = findProjection(fcode);
  return fproj;
}

// The engine's own EPSG shift applies only to the code it was loaded for.
static TtoWGS84* shiftFor(const TlatLong& ll) {
  const int32_t code = ll.epsgCode;
  if (code <= 0 || code == 28992 || code != ll.fshiftCode || !ll.fshift) return nullptr;
  return ll.fshift.get();
}

void TlatLong::getXY(double Long, double lat, double& x, double& y) {
  try {
    if (TtoWGS84* w = shiftFor(*this)) {
      // The shift works on the ellipsoid and would fold a latitude beyond a
      // pole into a real point; such a point is refused as without a shift.
      if (!(lat >= -90 && lat <= 90)) return;
      w->reverseTransformDegrees(Long, lat);
    }
    const Tprojection* p = projectionLine();
    if (!p || !p->ops->xy) return;
    const double unit = gridUnit();
    if (unit == 1) {
      p->ops->xy(*this, fcode, Long, lat, x, y);
      return;
    }
    double mx = x * unit, my = y * unit; // untouched when there is no point
    p->ops->xy(*this, fcode, Long, lat, mx, my);
    x = mx / unit;
    y = my / unit;
  } catch (const std::exception& e) {
    seterr(e.what());
  }
}

void TlatLong::getLL(double x, double y, double& Long, double& lat) {
  const Tprojection* p = projectionLine();
  if (!p || !p->ops->ll) return;
  const double unit = gridUnit();
  p->ops->ll(*this, fcode, x * unit, y * unit, Long, lat);
  if (TtoWGS84* w = shiftFor(*this)) w->transformDegrees(Long, lat);
}

bool TlatLong::validXY(double x, double y) {
  const Tprojection* p = projectionLine();
  const double unit = gridUnit();
  return !p || !p->ops->validXY || p->ops->validXY(*this, fcode, x * unit, y * unit);
}

bool TlatLong::validLL(double Long, double lat) {
  const Tprojection* p = projectionLine();
  return !p || !p->ops->validLL || p->ops->validLL(*this, fcode, Long, lat);
}

bool TlatLong::ProbablyLL(double minx, double miny, double maxx, double maxy) const {
  return minx >= -180 && miny >= -90 && maxx <= 180 && maxy <= 90;
}

bool TlatLong::ProbablyNotLL(double minx, double miny, double maxx, double maxy) const {
  return minx < -181 || miny < -90 || maxx > 181 || maxy > 90;
}

std::string TlatLong::getDisplayName(int32_t code) {
  auto w = [](const char* term) { return osText().wd("projection", term); };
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
  return getTrig().arcTan(x1 - x, y1 - y) * kEngineRadToDeg;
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
