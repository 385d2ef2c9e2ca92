#pragma once
// Shared helpers of the GeoPackage tests: the environment, a fresh folder,
// blobs built byte by byte, and drawings of a few objects.
#include <cstring>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_base.h"
#include "storage/r_sqlite.h"
#include "tests/common/kvtest.h"

namespace kvgpkg {

using namespace korvane;

class GpkgTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("gpkg");
  }
  void TearDown() override { freeOs(); }
  std::string path(const std::string& name) const { return dir + name; }
  std::string dir;
};

// Little byte writer for hand-made blobs, in either byte order.
struct Bytes {
  std::vector<uint8_t> b;
  bool big = false;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    return *this;
  }
  Bytes& f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(big ? v >> (56 - 8 * i) : v >> (8 * i)));
    return *this;
  }
  Bytes& xy(double x, double y) { return f64(x).f64(y); }
  // The GeoPackage header: flags, srs id, then `envDoubles` envelope numbers.
  Bytes& head(uint8_t flags, int32_t srs, std::vector<double> env = {}) {
    b.push_back(0x47);
    b.push_back(0x50);
    b.push_back(0);
    b.push_back(flags);
    big = (flags & 1) == 0;
    u32(uint32_t(srs));
    for (double d : env) f64(d);
    return *this;
  }
  // A WKB head in the chosen order.
  Bytes& wkb(uint32_t type, bool bigEndian = false) {
    big = bigEndian;
    u8(bigEndian ? 0 : 1);
    return u32(type);
  }
};

// ogr2ogr's arguments that load a CSV file `in` whose geometry is a WKT column
// into the GeoPackage `out` on the British National Grid; callers append
// their own options (layer name, type, -update).
inline std::vector<std::string> ogrCsvArgs(const std::string& out, const std::string& in) {
  return {"ogr2ogr",
          "-f",
          "GPKG",
          out,
          in,
          "-oo",
          "GEOM_POSSIBLE_NAMES=wkt",
          "-oo",
          "KEEP_GEOM_COLUMNS=NO",
          "-a_srs",
          "EPSG:27700"};
}

// A ring of n points (closed when n >= 4) around (x, y).
inline Txyvalues ring(int n, double x = 0, double y = 0) {
  Txyvalues r;
  for (int i = 0; i < n; ++i) r.push_back({x + i, y + (i % 2)});
  if (n >= 4) r.back() = r.front();
  return r;
}

} // namespace kvgpkg
