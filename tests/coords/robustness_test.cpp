// Hostile input: coordinates far outside any grid, not-a-number and infinity
// through every converter, and definition strings and MapInfo clauses whose
// numbers do not fit. Each conversion either gives finite values or leaves
// its outputs as they were; nothing reads outside its tables (run under the
// sanitizers).
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LatLong.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using Robustness = CoordsTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The OSTN15 link on a grid of the right size refuses points off its grid
// (these once overflowed the grid index and read outside the table).
TEST_F(Robustness, OstnRefusesPointsOffTheGrid) {
  ostn = std::make_unique<Tostn15>(kvcoords::flatShiftFolder());
  ASSERT_TRUE(ostn->valid());
  double x = 0, y = 0;
  ASSERT_TRUE(ostn->getXY(-2, 52, x, y)); // the grid itself is usable
  const struct {
    const char* id;
    bool grid; // a grid point in, else longitude and latitude
    double a, b;
  } cases[] = {
      {"ostn-1.1", true, 2.2e12, 500000},  {"ostn-1.2", true, 5, 1e13},
      {"ostn-1.3", false, 0, 1e300},       {"ostn-1.4", false, 1e6, 89.9999999999},
      {"ostn-1.5", true, -1, 500000},      {"ostn-1.6", true, 700000, 1250000},
      {"ostn-1.7", true, 699999.9, 1e300}, {"ostn-1.8", true, kNaN, 0},
      {"ostn-1.9", true, -kInf, kInf},     {"ostn-1.10", false, kNaN, 52},
      {"ostn-1.11", false, -2, kInf},      {"ostn-1.12", false, 358, 52},
      {"ostn-1.13", false, -2, -91},       {"ostn-1.14", true, -2.2e12, -1e13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    double u = 7, v = 8;
    const bool ok = c.grid ? ostn->getLL(c.a, c.b, u, v) : ostn->getXY(c.a, c.b, u, v);
    EXPECT_FALSE(ok);
    EXPECT_EQ(u, 7);
    EXPECT_EQ(v, 8);
    EXPECT_FALSE(ostn->getIrishLL(c.a, c.b, u, v, true));
    EXPECT_FALSE(ostn->getIrishTmXY(c.a, c.b, u, v, false));
  }
}

// The Irish grids cover Ireland and Northern Ireland only, as the British
// grid covers Great Britain: validity follows the coverage.
TEST_F(Robustness, IrishGridsKeepToTheirCoverage) {
  ostn = std::make_unique<Tostn15>(kvcoords::flatShiftFolder());
  const struct {
    const char* id;
    double lon, lat;
    bool inside;
  } cases[] = {
      {"irl-1.1", -6.26, 53.35, true}, {"irl-1.2", -10.2, 51.8, true},
      {"irl-1.3", -5.93, 54.6, true},  {"irl-1.4", 0, 0, false},
      {"irl-1.5", -1.5, 52.5, false},  {"irl-1.6", 151.2, -33.9, false},
      {"irl-1.7", -8, 58, false},
  };
  for (const int32_t type : {p_irish, p_irishtm}) {
    TlatLong e;
    e.setcode(type);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.id) + (type == p_irish ? " irish" : " itm"));
      EXPECT_EQ(e.validLL(c.lon, c.lat), c.inside);
      double x = 0, y = 0, lon = 0, lat = 0;
      const bool fwd = type == p_irish ? ostn->getIrishXY(c.lon, c.lat, x, y, true)
                                       : ostn->getIrishTmXY(c.lon, c.lat, x, y, true);
      EXPECT_EQ(fwd, c.inside);
      if (!fwd) continue;
      // Grid points of the island convert back; one far off it does not.
      EXPECT_TRUE(type == p_irish ? ostn->getIrishLL(x, y, lon, lat, false)
                                  : ostn->getIrishTmLL(x, y, lon, lat, false));
      EXPECT_NEAR(lon, c.lon, 1e-7);
      EXPECT_FALSE(e.validXY(x + 2e6, y));
    }
  }
}

// Zones and MapInfo numbers that do not fit the codes are refused.
TEST_F(Robustness, OutOfRangeZonesAndMapInfoNumbers) {
  const char* defs[] = {
      "utm,zone=s2147483647",
      "utm,zone=n-2147483648",
      "utm,zone=s61",
      "Australian National Grid (1994),zone=2147483647",
      "Australian National Grid (1984),zone=-2147483647",
      "Australian National Grid (1984),zone=46",
      "French conic,zone=2147483647",
      "French conic,zone=51",
  };
  for (const char* d : defs) {
    SCOPED_TRACE(d);
    TlatLong e;
    e.setdef(d);
    EXPECT_EQ(e.projection(), p_none);
    EXPECT_NE(e.err().find("zone out of range"), std::string::npos) << e.err();
    TProjParams p(false);
    p.setdef(d);
    EXPECT_EQ(p.projection, p_none);
  }
  const char* clauses[] = {
      "CoordSys Earth Projection 1e300, 104",
      "CoordSys Earth Projection 8, 3e9, \"m\", 0, 0, 1, 0, 0",
      "CoordSys Earth Projection -4294967296, 104",
      "CoordSys Earth Projection 8.5, 104",
  };
  for (const char* c : clauses) {
    SCOPED_TRACE(c);
    TlatLong e;
    e.setcode(p_latlong_wgs84);
    e.setMIF(c);
    EXPECT_EQ(e.projection(), p_latlong_wgs84); // nothing changed
    EXPECT_NE(e.err().find("not a MapInfo coordinate system"), std::string::npos) << e.err();
  }
}

// Inputs drawn from every range that has broken a projection: ordinary
// values, the poles and the 180 degree meridian, huge and tiny values, NaN
// and infinity.
double hostile(std::mt19937_64& rng, double ordinary) {
  static const double specials[] = {0,    1e-300, -1e-300, 89.9999999999, -90,  90,    180,
                                    -180, 360,    1e6,     2.2e12,        1e13, 1e300, -1e300,
                                    kNaN, kInf,   -kInf,   6378137,       4e7,  -4e7};
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_real_distribution<double> u(-1, 1);
  switch (pick(rng)) {
  case 0:
    return specials[std::uniform_int_distribution<size_t>(0, std::size(specials) - 1)(rng)];
  case 1:
    return u(rng) * ordinary;
  case 2:
    return u(rng) * ordinary * 1e3;
  default:
    return u(rng) * 1e308;
  }
}

TEST_F(Robustness, RandomInputsThroughEveryConverter) {
  ostn = std::make_unique<Tostn15>(kvcoords::flatShiftFolder());
  // Every projection type code family, and EPSG systems of each method.
  std::vector<int32_t> types = {0,    1,    30,   60,   61,   62,   64,   65,  66,  67,
                                68,   69,   70,   201,  260,  347,  458,  500, 542, 550,
                                3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008};
  std::vector<int32_t> epsg;
  if (haveDb()) epsg = {32630, 2193, 3006, 29903, 22275, 2046, 3112, 28991, 2953, 26940, 3035};
  std::vector<std::unique_ptr<TlatLong2>> convs;
  for (int32_t t : types) {
    convs.push_back(std::make_unique<TlatLong2>());
    convs.back()->setProj(t);
  }
  for (int32_t c : epsg) {
    convs.push_back(std::make_unique<TlatLong2>());
    convs.back()->setEpsg(c);
  }
  std::mt19937_64 rng(20261217);
  for (int i = 0; i < 100000; ++i) {
    const double lon = hostile(rng, 200), lat = hostile(rng, 100);
    const double gx = hostile(rng, 2e7), gy = hostile(rng, 2e7);
    for (auto& c : convs) {
      double x = 11, y = 12;
      c->getXY(lon, lat, x, y);
      ASSERT_TRUE(std::isfinite(x) && std::isfinite(y))
          << "type " << c->projType() << " EPSG " << c->epsgcode() << " getXY " << lon << " " << lat
          << " -> " << x << " " << y;
      double blon = 13, blat = 14;
      c->getLL(gx, gy, blon, blat);
      ASSERT_TRUE(std::isfinite(blon) && std::isfinite(blat))
          << "type " << c->projType() << " EPSG " << c->epsgcode() << " getLL " << gx << " " << gy
          << " -> " << blon << " " << blat;
      c->validLL(lon, lat);
      c->validXY(gx, gy);
    }
  }
}

} // namespace
