#pragma once
// Geodetic datums for the coordinate converters: the ellipsoid and datum table
// `Tdatums` (one per process, `datumMan`) with its Molodensky and seven-parameter
// shifts through WGS 84, the TOWGS84 transformation `TtoWGS84`, the fixed
// table of US state plane zones `TstatePlane`; the projection engine
// `TlatLong` with its parameter record `TProjParams`, definition strings and
// MapInfo clauses; the coordinate converter `TlatLong2`; the EPSG database
// `Tepsg2`; the projection manager `TprojMan` and display link `TLLlink`; and
// the names and codes of coordinate systems.
// Angles: radians in the radian forms, degrees in the `...degrees` forms;
// lengths in metres.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TshiftGrid;
class TukGridRef;

// One datum's ellipsoid and its shift to WGS 84.
struct TdatumParam {
  double a = 0;   // semi-major axis, metres
  double b = 0;   // semi-minor axis, metres
  double e2 = 0;  // first eccentricity squared
  double n = 0;   // (a - b) / (a + b)
  double dx = 0;  // geocentric X shift to WGS 84, metres
  double dy = 0;  // geocentric Y shift, metres
  double dz = 0;  // geocentric Z shift, metres
  double da = 0;  // WGS 84 semi-major axis less this one, metres
  double df = 0;  // WGS 84 flattening less this one (plain)
  double rx = 0;  // seven-parameter rotation about X, radians
  double ry = 0;  // rotation about Y, radians
  double rz = 0;  // rotation about Z, radians
  double ppm = 0; // seven-parameter scale change, parts per million
  // The point the seven-parameter rotation and scale turn about
  // (Molodensky-Badekas), geocentric metres; 0 the geocentre.
  double px = 0, py = 0, pz = 0;
  uint8_t transform = 0; // 0 Molodensky, 1 seven-parameter, other: no shift
};

// A datum of the table; a new one is all zeros.
class Tdatum {
public:
  double sfactor = 0;  // projection scale factor last set; 0 when never set
  TdatumParam param;   // ellipsoid and shift
  TdatumParam scaled;  // param with a and b times sfactor (e2 recomputed)
  int32_t mifcode = 0; // MapInfo datum number; 0 when none

  // Stores the factor and rebuilds `scaled` from `param`.
  void setfactor(double value);
  double scalingfactor() const { return sfactor; }
};

// The table of named datums and ellipsoids.
class Tdatums : public TzqObject {
public:
  // Builds the table: built-in rows, then "custom datums.txt" and
  // "custom ellipsoids.txt" of the configuration folder when they exist.
  // A custom file that cannot be read is skipped and the cause left in err().
  Tdatums();
  ~Tdatums() override;
  const char* moduleName() const override { return "r_LL"; }

  TStrings ellipsoids;     // "name=a,rf"
  TStrings datums;         // "name=definition"; datum(i) is the line's datum
  Tdatum* wgs84 = nullptr; // the datum of the line "WGS84: Global"
  Tdatum default_;         // outside the list; all zeros until setDefault

  int32_t count() const { return static_cast<int32_t>(datums.size()); }
  Tdatum* datum(int32_t index) const; // none outside 0..count-1
  // First line whose name (text before '=') matches, ignoring case; -1 when none.
  int32_t indexOfName(const std::string& name) const;
  Tdatum* find(const std::string& name) const; // none when no line matches
  std::string nameOf(const Tdatum* d) const;   // empty for a datum not in the list
  // First ellipsoid line of that name: true with its a (metres) and rf.
  bool findEllipsoid(const std::string& name, double& a, double& rf) const;

  // Reads a line's definition (the text after the first '=') into `datum`:
  // ellipsoid name, df x 1e4, dx, dy, dz, da[, ppm, rx, ry, rz in arc-seconds].
  // An unknown ellipsoid leaves a, b, e2 and n as they were.
  void loaddatum(TdatumParam& datum, const std::string& def) const;
  // Moves a point (radians, ellipsoidal height in metres) from `source` to
  // `target` through WGS 84. Null datums count as WGS 84.
  void transform(const Tdatum* source, const Tdatum* target, double& Long, double& lat,
                 double& altitude) const;
  // The same in degrees at height 0.
  void transformdegrees(const Tdatum* source, const Tdatum* target, double& Long,
                        double& lat) const;
  // Gives `default_` the ellipsoid (a in metres, inverse flattening f), factor 1.
  void setDefault(double a, double f);

  // The shift steps, in radians and metres on `p`.
  static void molodenskyTo(const TdatumParam& p, double& Long, double& lat, double& h);
  static void molodenskyFrom(const TdatumParam& p, double& Long, double& lat, double& h);
  void sevenTo(const TdatumParam& p, double& Long, double& lat, double& h) const;
  void sevenFrom(const TdatumParam& p, double& Long, double& lat, double& h) const;

private:
  std::vector<std::unique_ptr<Tdatum>> fobjects; // parallel to `datums`
  void readCustom(const std::string& fileName, TStrings& lines);
};

// The process-wide datum table; made by getDatumMan on first use.
extern std::unique_ptr<Tdatums> datumMan;
Tdatums& getDatumMan();

// Geodetic to geocentric on the ellipsoid (a metres, e2): angles in radians.
void geoToXYZ(double Long, double lat, double h, double a, double e2, double& x, double& y,
              double& z);
// Geocentric to geodetic by Bowring's formula, one pass (a, b metres, e2).
// The origin gives (0, 0, -b).
void xyzToGeo(double x, double y, double z, double a, double b, double e2, double& Long,
              double& lat, double& h);

// Local datum <-> WGS 84 by the three or seven values of a TOWGS84 clause.
class TtoWGS84 {
public:
  TtoWGS84();
  bool valid = false;  // false: every transformation leaves the point unchanged
  bool param3 = false; // three-shift form
  // No Helmert is known, only grid shifts: a point no grid holds is left
  // unchanged, as without a shift.
  bool gridsOnly = false;
  // The shift is offsets of latitude and longitude (degrees, to WGS 84) on
  // the local datum's own numbers, with no change of ellipsoid.
  bool offsets = false;
  double offLat = 0, offLong = 0;
  TdatumParam p;     // the local datum (ppm as a plain fraction)
  TdatumParam wgs84; // WGS 84 ellipsoid

  // One of several shifts of a datum, for the points of its area of use.
  struct Tarea {
    double west = 0, south = 0, east = 0, north = 0; // degrees; west > east across 180
    double accuracy = -1;                            // metres; negative when unknown
    bool offshore = false;                           // an offshore area
    bool param3 = false;
    double dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, rz = 0, ppm = 0; // as in p
    double px = 0, py = 0, pz = 0;                                  // as in p
    // A grid shift in place of the Helmert: the grid read, its file name and
    // whether it takes the local datum to WGS 84 (else WGS 84 to the local
    // datum); null for a Helmert.
    std::shared_ptr<const TshiftGrid> grid;
    std::string gridName;
    bool gridForward = true;
    // Whether the area holds a point (degrees), its edges widened by
    // kEdgeMargin: a point on an edge stays in the area through a shift
    // and its inverse, whose rounding moves it by far less.
    bool contains(double Long, double lat) const;
    static constexpr double kEdgeMargin = 1e-9; // degrees, about 0.1 mm
    // No shift at all: the local longitude and latitude are WGS 84's (the
    // shift of the points in no area where `noneOutside` is set), but for
    // `noneLong`, the local longitude less WGS 84's (radians): a datum shift
    // that starts with an offset of the longitude has the projection take
    // it in.
    bool none = false;
    double noneLong = 0;
  };
  // Where a datum has several shifts, each with its area: a point takes the
  // most accurate one whose area holds it (of equally accurate ones the one
  // whose area lies inside the other's; an offshore one only when it is the
  // first to hold the point), the first such when no accuracy is known; a
  // point in none of the areas takes no shift where `noneOutside` is set
  // (`outsideArea`), else the first Helmert area's shift (`p`'s where there
  // is none), PROJ's first one without a grid. The areas are in
  // PROJ's order of preference for the code's whole area. A grid that does not hold the point is
  // passed over for the next best area, twice at most, then the best Helmert area. The area is
  // chosen at the WGS 84 position in both directions, so that transform and reverseTransform are
  // each other's inverse.
  std::vector<Tarea> areas;
  bool noneOutside = false;
  Tarea outsideArea; // `none`: the shift of the points in no area with noneOutside
  // The grid files of areas left out because they are not installed or are
  // damaged, each with its cause; empty when every grid was read.
  std::vector<std::string> missingGrids;

  // Local ellipsoid (a metres, inverse flattening) and the clause
  // "dx,dy,dz[,rx,ry,rz,ppm[,px,py,pz]]" with rotations in arc-seconds, the
  // scale in parts per million and the pivot of a Molodensky-Badekas
  // transformation in geocentric metres, or
  // "offsets,<latitude>,<longitude>" in arc-seconds; no areas.
  void loadTowgs(double a, double flattening, const std::string& def);
  // Adds a shift with its area from "west,south,east,north,accuracy,offshore,
  // dx,dy,dz,rx,ry,rz,ppm[,px,py,pz]" (the units of loadTowgs), or a grid shift from
  // "west,south,east,north,accuracy,offshore,grid=NAME,fwd|inv" with the
  // file found by findShiftGrid; false for another form, and for a grid that
  // cannot be read, which is noted in missingGrids.
  bool addArea(const std::string& def);
  // The area whose shift applies at a WGS 84 point (radians), in both
  // directions; `outsideArea` where no shift does, null where `p` applies.
  const Tarea* areaAt(double Long, double lat) const;
  // `p` with the Helmert that applies at a WGS 84 point (radians); `p` where
  // a grid applies, all zeros where no shift does (and the longitude offset
  // of `outsideArea`, which this leaves out).
  TdatumParam shiftAt(double Long, double lat) const;
  void transform(double& Long, double& lat) const; // local -> WGS 84, radians
  void transformDegrees(double& Long, double& lat) const;
  void reverseTransform(double& Long, double& lat) const; // WGS 84 -> local, radians
  void reverseTransformDegrees(double& Long, double& lat) const;
  void BursaWolf(double& x, double& y, double& z) const; // position-vector convention
  void ReverseBursaWolf(double& x, double& y, double& z) const;
  static void GeoToXYZ(double Long, double lat, double altitude, double& x, double& y, double& z,
                       const TdatumParam& p);
  static void XYZtoGeo(double& Long, double& lat, double& altitude, double x, double y, double z,
                       const TdatumParam& p);
};

// The US state plane zones (NAD 83 constants, metres).
class TstatePlane {
public:
  TstatePlane();
  int32_t count() const { return fcount; }
  int32_t index() const { return findex; }
  // Stores the index; for 0..count-1 reads the zone and raises onSelect.
  // Other values select nothing.
  void setIndex(int32_t value);

  std::function<void(TstatePlane*)> onSelect; // after a zone is selected
  bool isTransverse = false;                  // transverse Mercator, else Lambert conformal conic
  double reflong = 0;                         // central meridian, degrees east
  double reflat = 0;                          // latitude of origin, degrees north
  double parallel2 = 0;                       // northern standard parallel, degrees
  double parallel1 = 0;                       // southern standard parallel, degrees
  double refeasting = 0;                      // false easting, metres
  double refnorthing = 0;                     // false northing, metres
  double scaling = 0;                         // central-meridian scale factor (TM zones)
  TStrings usList;                            // "State=type,..." one line per zone

private:
  int32_t fcount = 0;
  int32_t findex = -1;
};

// Shared text helpers of the coordinate modules.
namespace coords_text {
// The longest leading decimal number (blanks, sign, digits, '.', fraction,
// exponent); 0 when there is none.
double leadingNumber(const std::string& s);
// Angle written as degrees '.' minutes ("85.50" is 85 deg 50 min), optional '-'.
double dmAngle(const std::string& s);
} // namespace coords_text

// ---------------------------------------------------------------------------
// Projection type codes (see also r_LatLong.h for the projection families).
constexpr int32_t p_none = -1;
constexpr int32_t p_UKgrid = 0;
constexpr int32_t p_utmZone1 = 1;
constexpr int32_t p_utmZone60 = 60;
constexpr int32_t p_irish = 66;
constexpr int32_t p_irishtm = 67;
constexpr int32_t p_genericXY = 99;
constexpr int32_t p_latlong = 100;
constexpr int32_t p_latlong_wgs84 = 101;
constexpr int32_t p_utmZone1_south = 201;
constexpr int32_t p_utmZone60_south = 260;
constexpr int32_t p_aus84 = 300;
constexpr int32_t p_aus94 = 400;
constexpr int32_t p_france42 = 542;
constexpr int32_t p_custom = 999;
constexpr int32_t p_statePlane = 2000;
constexpr int32_t p_epsg = 10000;

class Ttm;
class TuTM;
class Taus;
class Tfrance;
class TdutchRDnew;
class TLambertsConic;
class TobliqueStereo;
class Tortho;
class Tglobe;
class Tquarnel;
class TliteDB;
class Tostn15;
class TlatLong;
struct Tprojection;

// The parameter record of a coordinate system and its definition string.
// Angles in degrees, distances in metres.
class TProjParams {
public:
  // scaling 1, epsgcode -1, then the setting "default projection" of the
  // section "settings" (default "UK National Grid") read as a definition.
  TProjParams();
  // The same without reading the setting (records used internally).
  explicit TProjParams(bool readDefault);

  bool changed = false;
  bool isdefined = false;  // a non-empty definition was read
  double reflatitude = 0;  // latitude of origin
  double reflongitude = 0; // central meridian
  double refeasting = 0;   // false easting
  double refnorthing = 0;  // false northing
  double parallelNorth = 0;
  double parallelSouth = 0;
  double scaling = 1.0;
  std::string datumName;  // table name, "epsg,a,rf,k" or "name=definition"
  std::string towgs84str; // seven shift values from the EPSG database
  // The database's shifts by area of use ("towgs84area" values, one a line);
  // empty when the datum has one shift and it covers the system's area.
  std::string towgs84areas;
  // Whether a point that none of those areas holds takes no shift at all
  // ("towgs84outside=none"): no transformation covers the whole of the
  // system's area, and PROJ then takes its ballpark, the local datum's
  // longitude and latitude as WGS 84's.
  bool towgs84noneOutside = false;
  // The longitude offset of the datum shift ("lonoffset", degrees), which
  // the projection's central meridian takes in; no shift undoes it.
  double towgs84lonOffset = 0;
  // Metres in one grid unit of an EPSG system (0.3048 for the international
  // foot); the projection works in metres and the grid values are in this unit.
  double gridUnit = 1;
  bool singleParallel = false;
  bool southPositive = false;
  int32_t projection = 0; // projection type code
  int32_t epsgcode = -1;  // above 0 for an EPSG system

  // Copies the numbers, datumName, projection and epsgcode.
  void assign(const TProjParams& p);
  // "epsg,<code>" for an EPSG system, else the name and key=value fields;
  // numbers are written with '.' whatever the locale.
  std::string getdef() const;
  // Reads a definition string; empty text selects 0 and clears isdefined.
  void setdef(const std::string& s);
  std::string definition() const { return getdef(); }
};

// Longitude/latitude on a local datum.
class Traw {
public:
  Tdatum* fdatum = nullptr;  // the local datum; not owned
  Tdatums* datums = nullptr; // the shared table; not owned
  // WGS 84 degrees in, local degrees out (copied when fdatum is WGS 84).
  void getRaw(double Long, double lat, double& rawLong, double& rawLat) const;
  void getWGS84(double rawLong, double rawLat, double& Long, double& lat) const;
};

// The projection engine: one current projection type code, dispatched to the
// projection objects (created on first selection and kept), with the EPSG
// datum shift around it. Longitude and latitude are WGS 84 degrees.
class TlatLong : public TzqObject {
public:
  TlatLong();
  ~TlatLong() override;
  const char* moduleName() const override { return "r_LL"; }

  std::unique_ptr<TstatePlane> fsp;
  int32_t fcode = 0;               // current type code
  std::unique_ptr<TProjParams> fp; // the engine's record
  std::unique_ptr<TuTM> utm;
  std::unique_ptr<TLambertsConic> lc;
  std::unique_ptr<Taus> aus;
  std::unique_ptr<Tfrance> france;
  std::unique_ptr<TdutchRDnew> dutch;
  std::unique_ptr<Ttm> tm;
  std::unique_ptr<TobliqueStereo> stereo;
  std::unique_ptr<Tortho> ortho;
  std::unique_ptr<Tglobe> globe;
  std::unique_ptr<Traw> raw;
  std::unique_ptr<Tquarnel> quarnel;
  Tdatums* datums = nullptr; // the shared datum table; not owned
  TidStrings standardProjections;
  TidStrings customProjection;
  int32_t epsgCode = -1; // -1 unknown, 0 none
  bool isNi = true;      // Irish conversions use the Northern Ireland variant
  // The datum shift of an EPSG system, the engine's own so that engines on
  // different codes never share one; it applies while epsgCode is fshiftCode.
  std::unique_ptr<TtoWGS84> fshift;
  int32_t fshiftCode = 0; // the code fshift was loaded for; 0 none
  double funit = 1;       // metres in a grid unit of the EPSG system funitCode
  int32_t funitCode = 0;  // the code funit was read for
  // Metres in a grid unit: the EPSG system's unit while it is the engine's code.
  double gridUnit() const { return epsgCode > 0 && epsgCode == funitCode ? funit : 1; }

  int32_t projection() const { return fcode; }
  void setcode(int32_t code);
  // WGS 84 degrees to grid; outputs unchanged when no conversion applies.
  void getXY(double Long, double lat, double& x, double& y);
  // Grid to WGS 84 degrees; outputs unchanged when no conversion applies.
  void getLL(double x, double y, double& Long, double& lat);
  bool validXY(double x, double y);
  bool validLL(double Long, double lat);
  bool ProbablyLL(double minx, double miny, double maxx, double maxy) const;
  bool ProbablyNotLL(double minx, double miny, double maxx, double maxy) const;
  bool getIsLL() const { return fcode == p_latlong || fcode == p_latlong_wgs84; }
  bool getIsUK() const { return fcode == p_UKgrid; }
  bool isLatLong() const { return getIsLL(); }
  bool isUK() const { return getIsUK(); }
  std::string getDisplayName(int32_t code);
  std::string getName(); // FriendlyName
  // Graticule interval for a map scale; units 0 degrees, 1 minutes, 2 seconds.
  int32_t appropriateGrid(double scale, int32_t& units) const;
  // Degrees between grid north and true north at a grid point.
  double TrueNorthBearing(double x, double y);
  TstatePlane& getSP();
  void onStatePlane(TstatePlane* sp);

  // Definition strings (r_LL_params.cpp).
  std::string getdef();
  void setdef(const std::string& s);
  std::string defstr(int32_t code);
  void setP(TProjParams& p);
  TProjParams& getP();
  // MapInfo clauses (r_LL_mif.cpp).
  std::string getMIF();
  void setMIF(const std::string& clause);

  // The datum a definition names: a table name, "epsg,a,rf,k" (setP only) or
  // "name=definition"; none for an unknown name.
  Tdatum* findDatum(const std::string& ref, bool epsgForm);
  std::string datumRefName(const Tdatum* d) const; // empty for WGS 84 or none

private:
  void fillLists();
  // The projection table's line of fcode, chosen by setcode so that a
  // conversion does not search the table; looked up again if fcode moved.
  const Tprojection* fproj = nullptr;
  const Tprojection* projectionLine();
  // Datums a definition gave in full ("name=definition" or "epsg,a,rf,k"),
  // kept for the engine's life with the reference they came from.
  std::vector<std::unique_ptr<Tdatum>> fownDatums;
  TStrings fownRefs;
};

// The EPSG database "epsg.db" (table `epsg`: code, name, projection,
// params, wkt) with the conversions of one code.
class Tepsg2 : public TzqObject {
public:
  // Opens "epsg.db" of the program folder, or the file named.
  Tepsg2();
  explicit Tepsg2(const std::string& fileName);
  ~Tepsg2() override;
  const char* moduleName() const override { return "r_LL"; }

  int32_t fcode = 0; // code set up for conversion; 0 when none
  std::unique_ptr<TtoWGS84> w;
  std::unique_ptr<TProjParams> fp;
  std::unique_ptr<Tdatum> datum;
  std::unique_ptr<TLambertsConic> lc;
  std::unique_ptr<Ttm> tm;
  std::unique_ptr<TobliqueStereo> stereo;
  std::unique_ptr<TdutchRDnew> dutch;
  std::unique_ptr<Tglobe> wm;
  std::unique_ptr<TliteDB> db;
  bool includeUK = false; // read 27700 from the database, not as the built-in grid
  std::string unsupportedName;
  // Why the code last read converts without a datum shift although a
  // transformation to WGS 84 is known (one we cannot apply: a grid, offsets);
  // empty when it has a shift or none is known.
  std::string noShiftReason;
  // The grid shift files the code last read would apply but cannot (not
  // installed, damaged), with their causes; empty when every one was read.
  // The code then converts by its Helmert, or without a shift.
  std::string missingGridNote;

  bool getPP(TProjParams& p, int32_t code);
  bool getPP(TProjParams& p, const std::string& projName, const TStrings& list);
  int32_t EPSGcode() const { return fcode; }
  void setEPSG(int32_t code);
  bool getXY(double Long, double lat, double& x, double& y);
  bool getLL(double x, double y, double& Long, double& lat);
  std::string EPSGname(int32_t code);
  // The note for a chooser on a code's datum shift: "" when it has one or
  // none is known, else that its transformation cannot be applied and why,
  // or that a grid shift file it would apply is missing or damaged.
  std::string datumShiftNote(int32_t code);
  bool codeExists(int32_t code);
  bool supported(int32_t code);
  bool supported(const std::string& projName);
  void setCode(double a, double flattening, int32_t code, const std::string& towgs84,
               const std::string& areas = "", bool noneOutside = false, double lonOffset = 0);
  static int32_t projCode(const std::string& projName);
  // Parses WKT into key=value lines; returns "unknown".
  static std::string WKTtoList(const std::string& wkt, TStrings& list);
  // The `wkt` column of a code; empty when none.
  std::string getWKT(int32_t code);
  // Whether the code's first axis is latitude or northing (its EPSG axis
  // order); false for an unknown code or without the database.
  bool northFirst(int32_t code);

  int32_t wcode = 0; // the code whose shift `w` holds; 0 when none

  // Loads the ellipsoid of a reference "epsg,a,rf,k" into `datum` (a in
  // metres, inverse flattening rf, scale factor k); another form or a
  // non-positive a or rf leaves it as it was.
  void loadDatum(const std::string& ref);

private:
  // The projection table's line of fp->projection, chosen by setEPSG.
  const Tprojection* fproj = nullptr;
  const Tprojection* projectionLine();
  bool ready();   // the table can be read
  double frf = 0; // inverse flattening last loaded into `datum`
  bool fhaveTable = false;
};

// The projection manager: the shared EPSG database object and the lists of
// projection types for choosers.
class TprojMan : public TzqObject {
public:
  TprojMan();
  ~TprojMan() override;
  const char* moduleName() const override { return "r_LL"; }
  TidStrings flist;
  std::unique_ptr<TlatLong> ll;
  std::unique_ptr<Tepsg2> epsg;

  TidStrings& doGetList(int32_t option);
  TidStrings& projections() { return doGetList(1); }
  TidStrings& standardProjections() { return doGetList(0); }
  TidStrings& customProjections() { return doGetList(3); }
  TidStrings& customizableProjections() { return doGetList(2); }
  static int32_t basecode(int32_t code, int32_t& zone, bool& south);
  static int32_t getcode(int32_t base, int32_t zone, bool south);
};

// Links a raw coordinate system to a display system.
class TLLlink {
public:
  TLLlink();
  ~TLLlink();
  TlatLong* fLL = nullptr;           // not owned
  TlatLong* fDisplayLL = nullptr;    // not owned
  TProjParams* fdisplayPP = nullptr; // not owned
  std::unique_ptr<TProjParams> fpp;  // owned
  bool fisSame = false;
  double pendingx = 0, pendingy = 0; // longitude/latitude for onToDisplay
  std::function<void(TLLlink*)> onToDisplay;

  bool isSame() const { return fisSame; }
  void checkIfSame();
  void ToDisplay(double& x, double& y);
  void ToDisplay(TpolyXyValues& lists);
  void ToRaw(double& x, double& y);
  void ToRawBounds(double& x1, double& y1, double& x2, double& y2);
  void ToDisplayBounds(double& x1, double& y1, double& x2, double& y2);
};

// The coordinate converter of one coordinate system: OSTN15 first for the
// British and Irish grids, the EPSG definition as fallback, the engine for
// every other system. Longitude and latitude are WGS 84 degrees.
class TlatLong2 : public TzqObject {
public:
  TlatLong2();
  ~TlatLong2() override;
  const char* moduleName() const override { return "r_LL"; }

  std::unique_ptr<TlatLong> ll;
  int32_t fProjType = 0;
  int32_t fEpsgCode = 27700;
  std::unique_ptr<TProjParams> pp;
  std::unique_ptr<Tepsg2> fepsg;
  bool isNi = true;
  bool acceptNonOSTN = false;

  TlatLong& latLong() { return *ll; }
  Tepsg2& getEpsg();
  int32_t projType() const { return fProjType; }
  int32_t epsgcode() const { return fEpsgCode; }
  // An EPSG code: the built-in system of that code where there is one, else
  // the database's definition. A code that converts without its datum shift
  // says so in err() and shiftNote().
  void setEpsg(int32_t code);
  void setProj(int32_t code);
  const std::string& shiftNote() const { return fshiftNote; }
  void getXY(double Long, double lat, double& x, double& y);
  bool getLL(double x, double y, double& Long, double& lat);
  bool validLL(double Long, double lat);
  bool validXY(double x, double y);
  double TrueNorthBearing(double x, double y);
  // The grid references and tile names of the British National Grid: the
  // one instance the converter keeps, made on first ask; none while the
  // converter stands on any other system.
  TukGridRef* ukGridRef();

private:
  std::string fshiftNote;
  std::unique_ptr<TukGridRef> fukGridRef;
  bool fallbackXY(int32_t code, double Long, double lat, double& x, double& y);
  bool fallbackLL(int32_t code, double x, double y, double& Long, double& lat);
};

// While it lives, the converter takes a British grid position made without
// the OSTN15 grid, by the datum's own transformation (a few metres out), as
// a good one: in getLL and validLL. The converter's own choice is back when
// the guard goes, whatever left the scope.
class TacceptWithoutOstn {
public:
  explicit TacceptWithoutOstn(TlatLong2* c) : fc(c), fheld(c && c->acceptNonOSTN) {
    if (fc) fc->acceptNonOSTN = true;
  }
  explicit TacceptWithoutOstn(TlatLong2& c) : TacceptWithoutOstn(&c) {}
  ~TacceptWithoutOstn() {
    if (fc) fc->acceptNonOSTN = fheld;
  }
  TacceptWithoutOstn(const TacceptWithoutOstn&) = delete;
  TacceptWithoutOstn& operator=(const TacceptWithoutOstn&) = delete;

private:
  TlatLong2* fc;
  bool fheld;
};

// The shared objects of the unit, made on first use.
extern std::unique_ptr<TprojMan> projMan;
extern std::unique_ptr<TlatLong2> LL2;
TprojMan& getProjMan();
TlatLong2& getLL2();
// Frees datumMan, projMan, ostn and LL2, in that order.
void freeCoordinates();

// Display name of a coordinate system (depends on the EPSG code alone).
std::string projString(int32_t projType, int32_t epsgcode);
// The type code and EPSG code of a display name; projType keeps its value
// for an unknown name.
void projCode(const std::string& s, int32_t& projType, int32_t& epsgcode);
// Writes the WKT of an EPSG code to `target`; false, nothing written, when the
// database has none.
bool writeWKT(int32_t epsgCode, const std::string& target);
// Where the EPSG database is read: basedir + "epsg.db" unless set.
std::string& epsgDatabasePath();

} // namespace korvane
