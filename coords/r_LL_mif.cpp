// MapInfo "CoordSys" clauses of the engine: getMIF and setMIF. Numbers are
// written and read with '.' as MapInfo files require.
#include <cctype>
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr double kMifRadToDeg = 57.29577951308232;
constexpr int32_t kMifGrs80 = 33; // MapInfo datum of the GRS 80 grids

std::string n(double v) {
  return osNumbers().DoubleToStringUK(v, 10);
}
std::string i(int32_t v) {
  return std::to_string(v);
}
int32_t mif(const Tdatum* d) {
  return d ? d->mifcode : 0;
}

bool near(double a, double b) {
  return std::fabs(a - b) < 1e-9;
}

} // namespace

std::string TlatLong::getMIF() {
  const int32_t c = fcode;
  std::string body;
  if (c == p_UKgrid) {
    body = "Earth Projection 8,79,\"m\",-2,49,0.9996012717,400000,-100000";
  } else if (c >= 1 && c <= 60) {
    body = "Earth Projection 8," + i(mif(utm->fdatum)) + ",\"m\"," + i(6 * c - 183) +
           ",0,0.9996,500000,0";
  } else if (c >= 201 && c <= 260) {
    body = "Earth Projection 8," + i(mif(utm->fdatum)) + ",\"m\"," + i(6 * (c - 200) - 183) +
           ",0,0.9996,500000,10000000";
  } else if (c == p_Transverse) {
    body = "Earth projection 8," + i(mif(tm->fdatum)) + ",\"m\"," + n(tm->RefLongitude()) + "," +
           n(tm->RefLatitude()) + "," + n(tm->F0) + "," + n(tm->e0) + "," + n(tm->n0);
  } else if (c == p_LambertsConic) {
    body = "Earth projection 3," + i(mif(lc->fdatum)) + ",\"m\"," + n(lc->reflong * kMifRadToDeg) +
           "," + n(lc->reflat * kMifRadToDeg) + "," + n(lc->parallel1 * kMifRadToDeg) + "," +
           n(lc->parallel2 * kMifRadToDeg) + "," + n(lc->refeasting) + "," + n(lc->refnorthing);
  } else if (c == p_france || (c >= 542 && c <= 550)) {
    // The French zones as the Lambert conics they are, on RGF93 (GRS 80).
    const int32_t d = france->rgf93 && france->rgf93->mifcode ? france->rgf93->mifcode : kMifGrs80;
    body = "Earth projection 3," + i(d) + ",\"m\"," + n(france->reflong * kMifRadToDeg) + "," +
           n(france->reflat * kMifRadToDeg) + "," + n(france->parallel1 * kMifRadToDeg) + "," +
           n(france->parallel2 * kMifRadToDeg) + "," + n(france->refeasting) + "," +
           n(france->refnorthing);
  } else if (c == p_irish) {
    body = "Earth Projection 8,42,\"m\",-8,53.5,1.000035,200000,250000";
  } else if (c == p_irishtm) {
    body = "Earth Projection 8,33,\"m\",-8,53.5,0.999820,600000,750000";
  } else if (c == p_latlong) {
    body = "Earth projection 1," + i(mif(raw->fdatum));
  } else if (c == p_latlong_wgs84) {
    body = "Earth projection 1,104";
  } else if (c >= 347 && c <= 358) {
    body = "Earth Projection 8,13,\"m\"," + i(6 * (c - 300) - 183) + ",0,0.9996,500000,10000000";
  } else if (c >= 447 && c <= 458) {
    body = "Earth Projection 8,33,\"m\"," + i(6 * (c - 400) - 183) + ",0,0.9996,500000,10000000";
  } else {
    body = "NonEarth Units \"m\"";
  }
  return "CoordSys " + body;
}

void TlatLong::setMIF(const std::string& clause) {
  std::string s = osText().Trim(clause);
  asciiLowerInPlace(s);
  if (s.rfind("coordsys", 0) == 0) s = s.size() > 9 ? s.substr(9) : "";
  s = osText().Trim(s);
  if (s.rfind("nonearth", 0) == 0) {
    setcode(p_genericXY);
    return;
  }
  s = s.size() > 17 ? s.substr(17) : "";
  const auto field = [&]() { return osText().getnext(s); };
  const auto number = [&]() { return coords_text::leadingNumber(field()); };
  // Projection and datum numbers are whole numbers of a few digits; anything
  // else (a fraction, out of range, not a number) is not a MapInfo clause.
  const auto code = [&]() -> int32_t {
    const double v = number();
    return v >= 0 && v <= 100000 && v == std::floor(v) ? int32_t(v) : -1;
  };
  const int32_t proj = code();
  const int32_t datumNo = code();
  if (proj < 0 || datumNo < 0) {
    seterr("not a MapInfo coordinate system: " + clause);
    return;
  }
  Tdatum* d = nullptr;
  for (int32_t k = 0; k < datums->count() && !d; ++k)
    if (datums->datum(k)->mifcode == datumNo) d = datums->datum(k);

  if (proj == 1) {
    if (datumNo == 104) {
      setcode(p_latlong_wgs84);
    } else {
      setcode(p_latlong);
      if (d) raw->fdatum = d;
    }
  } else if (proj == 3) {
    field(); // units
    const double lon = number(), lat = number(), p1 = number(), p2 = number();
    const double fe = number(), fn = number();
    setcode(p_LambertsConic);
    lc->setReflongitude(lon);
    lc->setReflatitude(lat);
    lc->setParallelSouth(p1);
    lc->setParallelNorth(p2);
    lc->refeasting = fe;
    lc->refnorthing = fn;
    lc->scaling = 1;
    if (d) lc->fdatum = d;
  } else if (proj == 8) {
    field(); // units
    const double lon = number(), lat = number(), k = number(), fe = number(), fn = number();
    // The three built-in grids read back as themselves.
    if (datumNo == 79 && near(lon, -2) && near(lat, 49) && near(k, 0.9996012717) &&
        near(fe, 400000) && near(fn, -100000)) {
      setcode(p_UKgrid);
      return;
    }
    if (datumNo == 42 && near(lon, -8) && near(lat, 53.5) && near(k, 1.000035) &&
        near(fe, 200000) && near(fn, 250000)) {
      setcode(p_irish);
      return;
    }
    if (near(lon, -8) && near(lat, 53.5) && near(k, 0.99982) && near(fe, 600000) &&
        near(fn, 750000)) {
      setcode(p_irishtm);
      return;
    }
    setcode(p_Transverse);
    tm->setRefLongitude(lon);
    tm->setRefLatitude(lat);
    tm->setScalefactor(k);
    tm->setRefEasting(fe);
    tm->setRefNorthing(fn);
    if (d) tm->setDatum(d);
    const double m = (lon + 183) / 6;
    if (m == std::floor(m) && m >= 1 && m <= 60 && lat == 0 && near(k, 0.9996) && fe == 500000) {
      const int32_t zone = int32_t(m);
      if (fn == 0) {
        setcode(zone);
      } else if (fn == 10000000) {
        setcode(zone + 200);
        if (lon >= 99 && lon <= 165) {
          const int32_t step = int32_t(std::nearbyint((lon - 99) / 6));
          if (datumNo == 13) setcode(347 + step);
          if (datumNo == kMifGrs80) setcode(447 + step);
        }
      }
      if (utm && tm->fdatum) utm->setDatum(tm->fdatum);
    }
  }
}

} // namespace korvane
