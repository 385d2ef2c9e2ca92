#pragma once
// The OSTN15 link: conversions between ETRS89 (taken as WGS 84) and the
// British National Grid (OSTN15 shifts), the Irish Grid (published Helmert
// shift) and Irish Transverse Mercator, through one entry point
// "ConvertCoordinates". The entry point is our own converter (`TostnConverter`),
// bound when the two OSTN15 shift files are found; without them every
// conversion answers false and the callers fall back to the EPSG definitions.
// Longitude and latitude are decimal degrees, grid values metres.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

// One coordinate triple: geographic x longitude and y latitude in radians,
// z height; grid x easting and y northing in metres.
struct coords {
  double x = 0;
  double y = 0;
  double z = 0;
};

// The entry point: SRIDs 4937 (ETRS89), 27700, 29903 and 2157; revision 2015
// names OSTN15 on the grid side, 0 the geographic side; datum 13 or 14 names
// the Irish jurisdiction. True with the output written, false otherwise.
using convertDLL = std::function<bool(
    int32_t SourceSRID, int32_t TargetSRID, int32_t SourceRevision, int32_t TargetRevision,
    const coords& InputCoordinates, coords& OutputCoordinates, int32_t& datum)>;

// The OSTN15 shift grid and the three grids' formulas.
class TostnConverter {
public:
  // Reads "ostn_east_shift_82140" and "ostn_north_shift_-84180" from the
  // folder (text ending with '/'): 701 x 1251 unsigned 16-bit little-endian
  // values each, row by row from the south, node (e km, n km) at e + 701 n;
  // shift metres = (base + value) / 1000. False when either is missing or short.
  bool load(const std::string& folder);
  bool loaded() const { return !fgrid.empty(); }

  bool ConvertCoordinates(int32_t SourceSRID, int32_t TargetSRID, int32_t SourceRevision,
                          int32_t TargetRevision, const coords& in, coords& out,
                          int32_t& datum) const;

  // ETRS89 radians <-> OSGB36 grid metres; false outside the 700 x 1250 km grid.
  bool etrsToBng(double Long, double lat, double& e, double& n) const;
  bool bngToEtrs(double e, double n, double& Long, double& lat) const;
  // etrsToBng over `count` points (radians in, metres out), with the same
  // results bit for bit; faster on many points, as the grid reads of a run of
  // points are started before any is used. Writes e[i], n[i] where point i
  // converts and leaves them otherwise; ok[i] (when not null) 1 or 0. Returns
  // the number converted.
  size_t etrsToBngArray(size_t count, const double* Long, const double* lat, double* e, double* n,
                        uint8_t* ok) const;
  // Bilinear shifts (metres) at an ETRS89 grid point; false outside the grid.
  bool shifts(double e, double n, double& se, double& sn) const;

private:
  std::vector<uint16_t> fgrid; // east and north shift of each node, side by side
};

class Tostn15 : public TzqObject {
public:
  // Looks for the shift files in the folder of the setting "ostn15 folder"
  // (section "settings"), else basedir + "OSTN15/", else basedir.
  Tostn15();
  // Uses the shift files of that folder only (text ending with '/').
  explicit Tostn15(const std::string& folder);
  ~Tostn15() override;
  const char* moduleName() const override { return "r_OStn15"; }

  uintptr_t h = 0;     // 1 when the converter is bound
  bool fvalid = false; // the shift files were read
  convertDLL convert;  // empty without the converter
  bool valid() const { return fvalid; }

  bool getXY(double Long, double lat, double& x, double& y);
  // getXY over `count` points (degrees in, metres out): the same results and
  // the same rule for what is written; ok[i] (when not null) is what getXY
  // would return for point i. Returns the number converted.
  size_t getXYArray(size_t count, const double* Long, const double* lat, double* x, double* y,
                    uint8_t* ok = nullptr);
  bool getLL(double x, double y, double& Long, double& lat);
  bool getIrishXY(double Long, double lat, double& x, double& y, bool isNi);
  bool getIrishLL(double x, double y, double& Long, double& lat, bool isNi);
  bool getIrishTmXY(double Long, double lat, double& x, double& y, bool isNi);
  bool getIrishTmLL(double x, double y, double& Long, double& lat, bool isNi);
  // True for -8 < Long < 2 and 49 < lat < 61.
  static bool BroadlyInRange(double Long, double lat);
  double TrueNorthBearing(double x, double y);

private:
  void bind(const std::string& folder);
  bool call(int32_t src, int32_t tgt, int32_t srcRev, int32_t tgtRev, double inX, double inY,
            bool geoIn, double& outX, double& outY, int32_t datum);
  std::unique_ptr<TostnConverter> fconverter;
};

// The shared link; made by getOstn on first use.
extern std::unique_ptr<Tostn15> ostn;
Tostn15& getOstn();

} // namespace korvane
