#pragma once
// The projection table of the coordinate modules: one line per projection
// type code (or run of zone codes) giving its names, the EPSG methods it
// converts, the keys of its definition strings and the operations of its
// projection file. The engine (TlatLong), the parameter records (TProjParams)
// and the EPSG object (Tepsg2) look a code up here instead of listing codes.
// Internal to coords/: the projection files define the operations, and
// r_LL_projections.cpp holds the one table.
#include <cstdint>
#include <span>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"

namespace korvane {

// Keys of a definition string ("Transverse Mercator,lat=49,..."), written in
// this order. Angles in degrees, lengths in metres.
enum TprojKey : uint32_t {
  pk_lat = 1u << 0,           // "lat": latitude of origin
  pk_long = 1u << 1,          // "long": central meridian
  pk_easting = 1u << 2,       // "easting": false easting
  pk_northing = 1u << 3,      // "northing": false northing
  pk_south = 1u << 4,         // "south": southern standard parallel
  pk_north = 1u << 5,         // "north": northern standard parallel
  pk_scaling = 1u << 6,       // "scaling": scale factor
  pk_datum = 1u << 7,         // "datum": a datum reference in quotes
  pk_southPositive = 1u << 8, // "south positive=yes": a south-orientated grid
  pk_zone = 1u << 9,          // "zone": the zone of the code (written for each code of the line)
  pk_scalingUnlessOne = 1u << 10, // scaling is 1 when the name is read and written only when not 1
  pk_fixedOrigin = 1u << 11,      // no keys: false origin 0 and the WGS 84 datum, whatever is read
};
// The keys with a number (lat to scaling), in writing order.
constexpr TprojKey kNumberKeys[] = {pk_lat,   pk_long,  pk_easting, pk_northing,
                                    pk_south, pk_north, pk_scaling};
// The key's text in definition strings ("lat", "south positive"...).
const char* projKeyName(TprojKey k);

// Values of one EPSG parameter list that every projection reads the same way.
struct TepsgValues {
  const TStrings& list;    // key=value lines of the database's parameter column
  const std::string& name; // the method name with '_' for ' '
  double angleUnit;        // degrees per unit of the projection's angles
  double centralMeridian;  // degrees, prime meridian included
  double scale;            // scale_factor, 1 when absent
};

// The operations of one projection, defined by its projection file. A null
// pointer means the projection has no such operation (nothing converts,
// nothing is read or written).
struct TprojOps {
  // The engine: selects the code, creating the projection object on first
  // use and keeping it after.
  void (*make)(TlatLong& e, int32_t code) = nullptr;
  // WGS 84 degrees to grid and back for the engine's current code; outputs
  // unchanged where the projection has no value.
  void (*xy)(TlatLong& e, int32_t code, double Long, double lat, double& x, double& y) = nullptr;
  void (*ll)(TlatLong& e, int32_t code, double x, double y, double& Long, double& lat) = nullptr;
  // Validity of a grid point and of a longitude/latitude; null: always valid.
  bool (*validXY)(TlatLong& e, int32_t code, double x, double y) = nullptr;
  bool (*validLL)(TlatLong& e, int32_t code, double Long, double lat) = nullptr;
  // The engine object's parameter of a number key (degrees, metres; 0 or 1
  // for pk_southPositive), read and set; exists tells whether the object is there.
  bool (*exists)(const TlatLong& e) = nullptr;
  double (*get)(const TlatLong& e, TprojKey k) = nullptr;
  void (*set)(TlatLong& e, TprojKey k, double v) = nullptr;
  // The engine object's datum; setDatum null: the datum is fixed.
  Tdatum* (*datum)(const TlatLong& e) = nullptr;
  void (*setDatum)(TlatLong& e, Tdatum* d) = nullptr;
  // Zone codes: the zone text of a code, and the code of a zone key read
  // on the line's base code (p_none for a zone the grid does not have).
  std::string (*zoneText)(int32_t code, int32_t base) = nullptr;
  int32_t (*zoneCode)(int32_t base, const std::string& value) = nullptr;
  // The EPSG object: fills a record's angles and scale from a parameter
  // list (false: the method is named but not converted); sets up its own
  // projection object from the record; converts one point between the
  // local datum's longitude/latitude and the grid.
  bool (*epsgRead)(TProjParams& p, const TepsgValues& v) = nullptr;
  void (*epsgMake)(Tepsg2& e, const TProjParams& p) = nullptr;
  void (*epsgXY)(Tepsg2& e, double Long, double lat, double& x, double& y) = nullptr;
  void (*epsgLL)(Tepsg2& e, double& Long, double& lat, double x, double y) = nullptr;
  bool epsgOwnShift = false; // the projection applies its own datum shift (RD New)
};

// One line of the table.
struct Tprojection {
  int32_t first, last;        // the type codes served
  int32_t base;               // the code its name reads as (the first zone's base)
  const char* name;           // written by both writers; null: none
  const char* engineName;     // the engine writer's spelling when it differs; null: name
  const char* epsgMethods[4]; // EPSG method names converted, then null
  uint32_t keys;              // TprojKey bits
  TprojFamily family;         // the projection object serving it
  const TprojOps* ops;        // its operations
  bool covers(int32_t code) const { return code >= first && code <= last; }
};

// The whole table, in its order.
std::span<const Tprojection> projectionTable();
// The line serving a type code; null for a code that has none.
const Tprojection* findProjection(int32_t code);
// The first line whose written name (compared in lower case) is `lowerName`.
const Tprojection* findProjectionByName(const std::string& lowerName);
// The first line that converts the EPSG method; null when none does.
const Tprojection* findProjectionByMethod(const std::string& method);
// The first line whose base is `base` and that reads a zone key; null when none.
const Tprojection* findZoneReader(int32_t base);

// The operations of each projection file.
extern const TprojOps kUkGridOps;      // r_LL_engine.cpp: British grid through OSTN15
extern const TprojOps kIrishGridOps;   // r_LL_engine.cpp: Irish grid through OSTN15
extern const TprojOps kIrishTmOps;     // r_LL_engine.cpp: Irish transverse Mercator through OSTN15
extern const TprojOps kRawOps;         // r_LL_engine.cpp: longitude/latitude, local datum
extern const TprojOps kWgs84Ops;       // r_LL_engine.cpp: WGS 84 longitude/latitude
extern const TprojOps kTmOps;          // r_LatLong_tm.cpp
extern const TprojOps kUtmOps;         // r_LatLong_tm.cpp
extern const TprojOps kAusOps;         // r_LatLong_tm.cpp: the zones
extern const TprojOps kAusBaseOps;     // r_LatLong_tm.cpp: the grid's base code (no conversion)
extern const TprojOps kLambertOps;     // r_LatLong_lcc.cpp
extern const TprojOps kFranceOps;      // r_LatLong_lcc.cpp
extern const TprojOps kStereoOps;      // r_LatLong_stereo.cpp
extern const TprojOps kDutchOps;       // r_LatLong_stereo.cpp
extern const TprojOps kOrthoOps;       // r_LatLong_ortho.cpp
extern const TprojOps kGlobeOps;       // r_LatLong_globe.cpp
extern const TprojOps kWebMercatorOps; // r_LatLong_globe.cpp: kGlobeOps and EPSG 3857
extern const TprojOps kQuarnelOps;     // r_LatLong_quarnel.cpp
extern const TprojOps kNoOps;          // r_LL_projections.cpp: names only

// Zone helpers shared by the zone grids: the zone number code - base, and
// the code of a zone number of the Australian (47..58) and French (0 and
// 42..50) grids, else p_none.
std::string gridZoneText(int32_t code, int32_t base);
int32_t gridZoneCode(int32_t base, const std::string& value);

} // namespace korvane
