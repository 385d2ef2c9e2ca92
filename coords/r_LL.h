#pragma once
// Geodetic datums for the coordinate converters: the ellipsoid and datum table
// `Tdatums` (one per process, `datumMan`) with its Molodensky and seven-parameter
// shifts through WGS 84, the TOWGS84 transformation `TtoWGS84`, and the fixed
// table of US state plane zones `TstatePlane`.
// Angles: radians in the radian forms, degrees in the `...degrees` forms;
// lengths in metres.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"

namespace korvane {

// One datum's ellipsoid and its shift to WGS 84.
struct TdatumParam {
  double a = 0;          // semi-major axis, metres
  double b = 0;          // semi-minor axis, metres
  double e2 = 0;         // first eccentricity squared
  double n = 0;          // (a - b) / (a + b)
  double dx = 0;         // geocentric X shift to WGS 84, metres
  double dy = 0;         // geocentric Y shift, metres
  double dz = 0;         // geocentric Z shift, metres
  double da = 0;         // WGS 84 semi-major axis less this one, metres
  double df = 0;         // WGS 84 flattening less this one (plain)
  double rx = 0;         // seven-parameter rotation about X, radians
  double ry = 0;         // rotation about Y, radians
  double rz = 0;         // rotation about Z, radians
  double ppm = 0;        // seven-parameter scale change, parts per million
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
  int32_t index = 0;                             // unused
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
  TdatumParam p;       // the local datum (ppm as a plain fraction)
  TdatumParam wgs84;   // WGS 84 ellipsoid

  // Local ellipsoid (a metres, inverse flattening) and the clause "dx,dy,dz[,rx,ry,rz,ppm]"
  // with rotations in arc-seconds and the scale in parts per million.
  void loadTowgs(double a, double flattening, const std::string& def);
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
// Compares two texts ignoring ASCII case.
bool sameText(const std::string& a, const std::string& b);
// Angle written as degrees '.' minutes ("85.50" is 85 deg 50 min), optional '-'.
double dmAngle(const std::string& s);
} // namespace coords_text

} // namespace korvane
