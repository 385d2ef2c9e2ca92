// The projection table: one line per projection type code, or per run of
// zone codes, naming the projection, the EPSG methods it converts, the keys
// of its definition strings, its family and the operations its projection
// file defines. Adding a projection is one file of operations and one line
// here. The table is a constant array of addresses, so it holds before any
// code runs and no projection file can be left out of the link.
#include <cctype>
#include <string>

#include "coords/r_LL_projections.h"
#include "foundation/r_os_numbers.h"
#include "platform/core/text_case.h"

namespace korvane {

// clang-format off
namespace {

constexpr uint32_t kOrigin = pk_lat | pk_long | pk_easting | pk_northing;
using F = TprojFamily;

// {first, last, base, name, engine spelling, EPSG methods, keys, family, operations}
constexpr Tprojection kProjections[] = {
    {0, 0, 0, "UK National Grid", nullptr, {}, 0, F::none, &kUkGridOps},
    {1, 60, 1, "UTM", nullptr, {}, pk_zone | pk_datum, F::utm, &kUtmOps},
    {201, 260, 1, "UTM", nullptr, {}, pk_zone | pk_datum, F::utm, &kUtmOps},
    {p_Transverse, p_Transverse, p_Transverse, "Transverse Mercator", nullptr, {"Transverse_Mercator", "Transverse_Mercator_South_Orientated"}, kOrigin | pk_scaling | pk_datum | pk_southPositive, F::tm, &kTmOps},
    {p_LambertsConic, p_LambertsConic, p_LambertsConic, "Lamberts Conic", nullptr, {"Lambert_Conformal_Conic_1SP", "Lambert_Conformal_Conic_2SP", "Lambert_Conformal_Conic"}, kOrigin | pk_south | pk_north | pk_scaling | pk_scalingUnlessOne | pk_datum, F::lambert, &kLambertOps},
    {p_mercator, p_mercator, p_mercator, "Mercator", nullptr, {}, pk_easting | pk_northing | pk_datum, F::globe, &kGlobeOps},
    {p_orthographic, p_orthographic, p_orthographic, "Orthographic", nullptr, {}, kOrigin | pk_datum, F::ortho, &kOrthoOps},
    {p_irish, p_irish, p_irish, "Irish National Grid", nullptr, {}, 0, F::none, &kIrishGridOps},
    {p_irishtm, p_irishtm, p_irishtm, "Irish Transverse Mercator", nullptr, {}, 0, F::none, &kIrishTmOps},
    {p_obliquestereo, p_obliquestereo, p_obliquestereo, "Oblique Stereographic", nullptr, {"Oblique_Stereographic", "Netherlands RD New"}, kOrigin | pk_scaling | pk_datum, F::obliqueStereo, &kStereoOps},
    {p_webmercator, p_webmercator, p_webmercator, "Web Psuedo-Mercator", nullptr, {"WGS 84 / Pseudo-Mercator", "Web Pseudo-Mercator"}, pk_fixedOrigin, F::globe, &kWebMercatorOps},
    {p_dutch, p_dutch, p_dutch, "Netherlands RD New", nullptr, {}, 0, F::dutch, &kDutchOps},
    {p_genericXY, p_genericXY, p_genericXY, "Unspecified XY", nullptr, {}, 0, F::none, &kNoOps},
    {p_latlong, p_latlong, p_latlong, "Lat/Long", nullptr, {""}, pk_datum, F::none, &kRawOps},
    {p_latlong_wgs84, p_latlong_wgs84, p_latlong_wgs84, "Lat/Long (WGS84)", nullptr, {}, 0, F::none, &kWgs84Ops},
    {p_aus84, p_aus84, p_aus84, nullptr, nullptr, {}, 0, F::none, &kAusBaseOps},
    {347, 358, p_aus84, "Australian National Grid (1984)", nullptr, {}, pk_zone, F::aus, &kAusOps},
    {p_aus94, p_aus94, p_aus94, nullptr, nullptr, {}, 0, F::none, &kAusBaseOps},
    {447, 458, p_aus94, "Australian National Grid (1994)", nullptr, {}, pk_zone, F::aus, &kAusOps},
    {p_france, p_france, p_france, "France RGF93 / Lambert-93", nullptr, {}, 0, F::france, &kFranceOps},
    {542, 550, p_france, "French conic", "French Conic", {}, pk_zone, F::france, &kFranceOps},
    {p_times, p_bonne, p_times, nullptr, nullptr, {}, 0, F::globe, &kGlobeOps},
    {p_azimuth_equal, p_azimuth_equal, p_azimuth_equal, "Azimuth Equal Area", nullptr, {}, kOrigin, F::globe, &kGlobeOps},
    {p_quarnel, p_quarnel, p_quarnel, nullptr, nullptr, {}, 0, F::quarnel, &kQuarnelOps},
};

} // namespace
// clang-format on

namespace {} // namespace

const TprojOps kNoOps = {};

const char* projKeyName(TprojKey k) {
  switch (k) {
  case pk_lat:
    return "lat";
  case pk_long:
    return "long";
  case pk_easting:
    return "easting";
  case pk_northing:
    return "northing";
  case pk_south:
    return "south";
  case pk_north:
    return "north";
  case pk_scaling:
    return "scaling";
  case pk_datum:
    return "datum";
  case pk_southPositive:
    return "south positive";
  case pk_zone:
    return "zone";
  default:
    return "";
  }
}

std::span<const Tprojection> projectionTable() {
  return kProjections;
}

const Tprojection* findProjection(int32_t code) {
  for (const auto& p : kProjections)
    if (p.covers(code)) return &p;
  return nullptr;
}

const Tprojection* findProjectionByName(const std::string& lowerName) {
  for (const auto& p : kProjections)
    if (p.name && asciiLower(p.name) == lowerName) return &p;
  return nullptr;
}

const Tprojection* findProjectionByMethod(const std::string& method) {
  for (const auto& p : kProjections)
    for (const char* m : p.epsgMethods) {
      if (!m) break;
      if (method == m) return &p;
    }
  return nullptr;
}

const Tprojection* findZoneReader(int32_t base) {
  for (const auto& p : kProjections)
    if (p.base == base && p.ops->zoneCode) return &p;
  return nullptr;
}

TprojFamily projectionFamily(int32_t code) {
  const Tprojection* p = findProjection(code);
  return p ? p->family : TprojFamily::none;
}

std::string gridZoneText(int32_t code, int32_t base) {
  return std::to_string(code - base);
}

int32_t gridZoneCode(int32_t base, const std::string& value) {
  const int32_t zone = osNumbers().StrToInt(value);
  if (base == p_france) return zone == 0 || (zone >= 42 && zone <= 50) ? base + zone : p_none;
  return zone >= 47 && zone <= 58 ? base + zone : p_none;
}

} // namespace korvane
