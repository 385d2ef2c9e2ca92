#pragma once
// The projection objects behind the projection engine: the world projections
// (Tglobe), transverse Mercator (Ttm, TuTM, Taus), oblique stereographic and RD
// New (TobliqueStereo, TdutchRDnew), Lambert conformal conic (TLambertsConic,
// Tfrance), orthographic (Tortho) and the interrupted world projection
// (Tquarnel); and the family serving a projection type code, read from the
// projection table (r_LL_projections.h).
// Longitude and latitude are degrees (east and north positive), grid values
// metres, unless a comment says otherwise. A conversion that has no finite
// result leaves its outputs unchanged.
#include <cstdint>
#include <memory>
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_types.h"

namespace korvane {

// Projection type codes served here.
constexpr int32_t p_Transverse = 61;
constexpr int32_t p_LambertsConic = 62;
constexpr int32_t p_mercator = 64;
constexpr int32_t p_orthographic = 65;
constexpr int32_t p_obliquestereo = 68;
constexpr int32_t p_webmercator = 69;
constexpr int32_t p_dutch = 70;
constexpr int32_t p_france = 500;
constexpr int32_t p_times = 3001;
constexpr int32_t p_miller = 3002;
constexpr int32_t p_gall = 3003;
constexpr int32_t p_peters = 3004;
constexpr int32_t p_cossin = 3005;
constexpr int32_t p_bonne = 3006;
constexpr int32_t p_azimuth_equal = 3007;
constexpr int32_t p_quarnel = 3008;

// The projection objects, one per family.
enum class TprojFamily {
  none,
  globe,
  tm,
  utm,
  aus,
  obliqueStereo,
  dutch,
  lambert,
  france,
  ortho,
  quarnel
};
// The family serving a projection type code; none for a code served elsewhere.
TprojFamily projectionFamily(int32_t code);

// Base of the world projections and the Lambert conic: the datum and the table.
class TmapProjection {
public:
  TmapProjection() = default;
  virtual ~TmapProjection() = default;
  TmapProjection(const TmapProjection&) = delete;
  TmapProjection& operator=(const TmapProjection&) = delete;

  Tdatum* fdatum = nullptr;  // datum of the projection; not owned
  Tdatums* datums = nullptr; // the shared table; not owned
  Tdatum* datum() const { return fdatum; }
  void setDatum(Tdatum* value) { fdatum = value; }

  virtual void getXY(double Long, double lat, double& x, double& y);
  virtual void getLL(double& Long, double& lat, double x, double y);
};

// World projections selected by type code (64, 69, 3001 to 3007).
class Tglobe : public TmapProjection {
public:
  double reflong = 0;     // reference longitude, radians
  double reflat = 0;      // reference latitude, radians
  double reflongd = 0;    // the same in degrees
  double reflatd = 0;     // the same in degrees
  int32_t fcode = 0;      // projection type code
  double refeasting = 0;  // false easting, metres (64 and 3007)
  double refnorthing = 0; // false northing, metres (64 and 3007)

  void setReflongitude(double degrees);
  void setReflatitude(double degrees);
  double reflongitude() const { return reflongd; }
  double reflatitude() const { return reflatd; }

  // Forward by fcode; another code leaves x and y untouched.
  void getXY(double Long, double lat, double& x, double& y) override;
  // Inverse for 64, 69 and 3007; (0, 0) for the other codes.
  void getLL(double& Long, double& lat, double x, double y) override;
  static std::string getDisplayName(int32_t code); // empty for codes not served
};

// Transverse Mercator by the Krueger series to sixth order in n (Poder and
// Engsager), exact to well under a millimetre across 60 degrees of longitude.
class Ttm : public TzqObject {
public:
  Ttm();
  ~Ttm() override;
  const char* moduleName() const override { return "r_LatLong"; }

  double lat0 = 0;            // latitude of true origin, radians
  double long0 = 0;           // central meridian, radians
  double e0 = 0;              // false easting, metres
  double n0 = 0;              // false northing, metres
  double flat0 = 0;           // latitude of true origin, degrees
  double flong0 = 0;          // central meridian, degrees
  double a = 0;               // semi-major axis, metres
  double b = 0;               // semi-minor axis, metres
  double F0 = 0;              // scale factor on the central meridian
  double n = 0;               // (a - b) / (a + b)
  double v = 0;               // inverse flattening of a built-in spheroid
  double e2 = 0;              // first eccentricity squared
  Tdatum* fdatum = nullptr;   // axes taken from it; not owned
  bool southPositive = false; // south-orientated: x grows west, y south
  double zonewidth = 6.0;     // half-width of the valid band, degrees

  void setDatum(Tdatum* value); // keeps it and takes its param a and b
  Tdatum* datum() const { return fdatum; }
  void init(double aAxis, double bAxis);
  void setRefLatitude(double degrees);
  void setRefLongitude(double degrees);
  double RefLatitude() const { return flat0; }
  double RefLongitude() const { return flong0; }
  void setRefEasting(double value) { e0 = value; }
  void setRefNorthing(double value) { n0 = value; }
  void setScalefactor(double value) { F0 = value; }

  // Degrees in, metres out; true when within zonewidth of the central meridian.
  // Without axes, or where the series has no finite value, x and y stay and
  // the result is false.
  bool getXY(double Long, double lat, double& x, double& y);
  // Metres in, degrees out; the same meaning of the result.
  bool getLL(double& Long, double& lat, double x, double y);

  // Meridional arc from lat0 to phi (radians), metres.
  double arc(double phi) const;

private:
  // Constants of the Krueger series for the current a, b, F0 and lat0,
  // rebuilt when any of them changes.
  struct Tseries {
    double a = 0, b = 0, F0 = 0, lat0 = 0; // the values they were made for
    double cgb[6]{}, cbg[6]{};             // Gaussian <-> geodetic latitude
    double utg[6]{}, gtu[6]{};             // transverse Mercator <-> Gaussian sphere
    double Qn = 0;                         // scaled meridian quadrant, metres per radian
    double Zb = 0;                         // northing of the origin latitude, metres
    // cbg and gtu as polynomials in cos 2x: sum c[k] sin(2(k+1)x) = sin 2x P(cos 2x).
    double pcbg[6]{}, pgtu[6]{};
  };
  Tseries fseries;
  const Tseries& series() {
    const Tseries& s = fseries;
    return s.a == a && s.b == b && s.F0 == F0 && s.lat0 == lat0 ? s : rebuildSeries();
  }
  const Tseries& rebuildSeries();
};

// UTM on WGS 84, all zones and both hemispheres.
class TuTM : public Ttm {
public:
  TuTM();
  bool fsouth = false;
  int32_t fzone = 0;
  void setZone(int32_t value); // central meridian 6 x zone - 183
  void setSouth(bool value);   // false northing 10000000 for the south
  int32_t zone() const { return fzone; }
  bool south() const { return fsouth; }
};

// The Australian map grids of 1984 and 1994.
class Taus : public Ttm {
public:
  Taus();
  int32_t fzone = 0;
  bool f94 = false;
  void setIs94(bool value); // loads the grid's constants, then zone 54
  void setZone(int32_t value);
  int32_t zone() const { return fzone; }
  bool is94() const { return f94; }
};

// Oblique stereographic (EPSG method 9809, the double projection): the
// ellipsoid onto the Gaussian conformal sphere of radius sqrt(rho0 nu0) at the
// origin, then the stereographic projection of that sphere.
class TobliqueStereo {
public:
  TobliqueStereo();
  Tdatums* datums = nullptr;   // not owned
  Tdatum* fdatum = nullptr;    // not owned
  double lat0 = 0;             // origin latitude, radians
  double long0 = 0;            // origin longitude, radians
  double flat0 = 0;            // origin latitude as set, degrees
  double flong0 = 0;           // origin longitude as set, degrees
  double east0 = 0;            // false easting, metres
  double north0 = 0;           // false northing, metres
  double fa = 0;               // semi-major axis, metres
  double ecc = 0;              // first eccentricity
  double e2 = 0;               // its square
  double cLat = 0;             // latitude of the origin on the conformal sphere, radians
  double m0 = 0;               // m at the origin
  double sina0 = 0, cosa0 = 0; // sine and cosine of cLat
  double F0 = 1;               // scale factor at the origin
  double nsphere = 1;          // longitude factor of the conformal sphere
  double csphere = 1;          // latitude constant of the conformal sphere
  double R = 0;                // radius of the conformal sphere, metres

  void setEllipsoid(double aAxis, double flattening); // flattening: 1/f
  void setDatum(Tdatum* value);
  void setRefLatitude(double degrees);
  void setRefLongitude(double degrees);
  void setRefEasting(double value) { east0 = value; }
  void setRefNorthing(double value) { north0 = value; }
  void setScalefactor(double value) { F0 = value; }
  // Latitude on the conformal sphere of phi (radians) with sin and cos of
  // the result, and m = cos phi / sqrt(1 - e2 sin^2 phi).
  double conformalLat(double phi, double& m, double& sinX, double& cosX) const;
  bool getXY(double Long, double lat, double& x, double& y) const;
  bool getLL(double& Long, double& lat, double x, double y) const;
};

// The Netherlands grid RD New; takes and gives WGS 84 longitude and latitude.
class TdutchRDnew {
public:
  TdutchRDnew();
  std::unique_ptr<TtoWGS84> wgs; // WGS 84 <-> Amersfoort
  TobliqueStereo rd;             // the double stereographic with the RD origin on Bessel
  void getXY(double Long, double lat, double& x, double& y);
  void getLL(double& Long, double& lat, double x, double y);
  // The projection alone, on Bessel 1841 (no datum shift).
  bool projectXY(double Long, double lat, double& x, double& y) const;
  bool projectLL(double& Long, double& lat, double x, double y) const;
};

// Lambert conformal conic with two standard parallels.
class TLambertsConic : public TmapProjection {
public:
  double reflong = 0;     // central meridian, radians
  double reflat = 0;      // latitude of false origin, radians
  double parallel2 = 0;   // northern standard parallel, radians
  double parallel1 = 0;   // southern standard parallel, radians
  double reflongd = 0;    // central meridian as set, degrees
  double reflatd = 0;     // latitude of false origin as set, degrees
  double parallel2d = 0;  // northern standard parallel as set, degrees
  double parallel1d = 0;  // southern standard parallel as set, degrees
  double refeasting = 0;  // metres
  double refnorthing = 0; // metres
  double scaling = 1;     // scale factor of the zone (EPSG k0); the datum's plays no part
  void setReflongitude(double degrees);
  void setReflatitude(double degrees);
  void setParallelNorth(double degrees);
  void setParallelSouth(double degrees);

  void getXY(double Long, double lat, double& x, double& y) override;
  void getLL(double& Long, double& lat, double x, double y) override;
  // With the given datum's a and e2 and the zone's own scale factor.
  void getXY(const Tdatum* d, double Long, double lat, double& x, double& y);
  void getLL(const Tdatum* d, double& Long, double& lat, double x, double y);
};

// Lambert-93 (zone 0) and the conic conformal zones CC42 to CC50 on RGF93.
class Tfrance : public TLambertsConic {
public:
  explicit Tfrance(Tdatums* table);
  int32_t fzone = -1;
  Tdatum* rgf93 = nullptr;     // "RGF93: France" of the table; not owned
  void setZone(int32_t value); // 0 Lambert-93, else clamped to 42..50
  int32_t zone() const { return fzone; }
};

// Orthographic view of a sphere about a centre.
class Tortho {
public:
  Tdatum* fdatum = nullptr; // not used by the conversions
  double mapCentreLong = 0; // degrees, -180..180
  double mapCentreLat = 0;  // degrees
  bool hidden = false;      // the last point of getXY lay on the far side
  double refeasting = 0;    // metres
  double refnorthing = 0;   // metres
  double ER = 6378137;      // sphere radius, metres

  void setReflongitude(double degrees); // one correction of 360 into -180..180
  void setReflatitude(double degrees) { mapCentreLat = degrees; }
  double reflongitude() const { return mapCentreLong; }
  double reflatitude() const { return mapCentreLat; }
  void orthoInit() { hidden = false; }
  // Rotates a point (degrees) into the centre's frame, radians out; false
  // with the point untouched for a latitude outside -90..90.
  bool CentreLL(double& Long, double& lat) const;
  bool getXY(double Long, double lat, double& x, double& y);
  // False with (0, 0) outside the disc.
  bool getLL(double& Long, double& lat, double x, double y);

private:
  void doOrthoLL(double& Long, double& lat, double x, double y) const;
};

// The interrupted equal-area world projection ("Quarnel equal area").
class Tquarnel {
public:
  Tquarnel(double centreX, double centreY);
  ~Tquarnel();
  Tquarnel(const Tquarnel&) = delete;
  Tquarnel& operator=(const Tquarnel&) = delete;

  std::vector<double> lookup; // radii of whole latitudes 15..90, built lazily
  double zone1 = 0, zone3 = 0;
  double zone0centre = 0, zone1centre = 0, zone3centre = 0;
  double leftSplit = -28;
  double leftK = 0.6108652381980153;
  double leftP0 = 0, leftRk = 0;
  double polex = 0, poley = 0;
  bool started = false;
  double centrex = 0, centrey = 0;
  double long0 = -0.3490658503988659;
  double ear = 6367467;
  double c = 1.4;
  double p0 = 0;
  double ax = 0, ay = 0;
  double step = 0;
  double k = 0.2617993877991494;
  double rk = 0;
  TpolyXyValues results;

  void clear();
  void getXY(double Long, double lat, double& x, double& y);
  // Longitude and latitude in radians; false outside the map.
  bool getLL(double& Long, double& lat, double x, double y);
  void processLine(const Txyvalues& xy);
  void QuarnelSea();
  int32_t inZone(double Long, double lat) const;
  double QuarnelEdge(double Long) const;
  bool InAntarctica(double Long, double lat) const;
  double Getalaska(double lat) const;
  double QuarnelLeftedge(double lat) const;
  double integral(double phi) const;

private:
  void capXY(double Long, double lat, double& x, double& y) const;
  void lobeXY(double Long, double lat, double& x, double& y) const; // outside the cap
  bool mapLL(double& Long, double& lat, double x, double y);        // finite x and y
  void addPoint(double Long, double lat, size_t part);
  void ensureLookup();
};

} // namespace korvane
