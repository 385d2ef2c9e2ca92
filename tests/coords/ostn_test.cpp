// The OSTN15 link: the official OS test points both ways, the Irish grids
// against cs2cs, the range test and the behaviour without the shift files.
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using OstnTest = CoordsTest;

// The CSV lines of an OS test file after its header, split at commas.
std::vector<std::vector<std::string>> readCsv(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream f(name);
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(OstnTest, WithoutShiftFilesNothingConverts) {
  Tostn15& o = getOstn();
  EXPECT_FALSE(o.valid());
  double x = 7, y = 8;
  EXPECT_FALSE(o.getXY(-1, 52, x, y));
  EXPECT_FALSE(o.getLL(400000, 300000, x, y));
  EXPECT_FALSE(o.getIrishTmXY(-8, 53, x, y, true));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(OstnRange, BroadlyInRange) {
  EXPECT_FALSE(Tostn15::BroadlyInRange(-8, 55));
  EXPECT_FALSE(Tostn15::BroadlyInRange(0, 61));
  EXPECT_TRUE(Tostn15::BroadlyInRange(-1, 52));
}

TEST_F(OstnTest, ZeroResultIsAFailureOnlyWhereTheLinkSaysSo) {
  ostn = std::make_unique<Tostn15>(kvtest::freshDir("zero"));
  ostn->convert = [](int32_t, int32_t, int32_t, int32_t, const coords&, coords& out, int32_t&) {
    out = coords{};
    return true;
  };
  double x = 1, y = 1;
  EXPECT_FALSE(ostn->getXY(-1, 52, x, y));
  EXPECT_TRUE(ostn->getIrishXY(-7, 53, x, y, true));
}

// The shift look-up against a plain bilinear interpolation of the files' own
// row-by-row values, on a grid of random values: every cell position, edges
// and corners included, and the grid's edge refused.
TEST_F(OstnTest, ShiftsMatchPlainBilinearOfTheFiles) {
  constexpr size_t kCols = 701, kRowsN = 1251;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(0, 65535);
  std::vector<uint16_t> grid[2];
  std::string bytes[2];
  for (int k = 0; k < 2; ++k) {
    grid[k].resize(kCols * kRowsN);
    for (uint16_t& v : grid[k]) {
      v = uint16_t(value(rng));
      bytes[k] += char(v & 0xff);
      bytes[k] += char(v >> 8);
    }
  }
  const std::string folder = kvtest::freshDir("random-ostn");
  kvtest::writeFile(folder + "ostn_east_shift_82140", bytes[0]);
  kvtest::writeFile(folder + "ostn_north_shift_-84180", bytes[1]);
  TostnConverter c;
  ASSERT_TRUE(c.load(folder));
  const auto plain = [&](int k, double e, double n) {
    const size_t ex = size_t(e / 1000), ny = size_t(n / 1000);
    const double t = e * 0.001 - double(ex), u = n * 0.001 - double(ny);
    const auto at = [&](size_t i, size_t j) { return double(grid[k][i + j * kCols]); };
    const double w0 = (1 - t) * (1 - u), w1 = t * (1 - u), w2 = t * u, w3 = (1 - t) * u;
    return ((k == 0 ? 82140 : -84180) + (w0 * at(ex, ny) + w1 * at(ex + 1, ny) +
                                         w2 * at(ex + 1, ny + 1) + w3 * at(ex, ny + 1))) *
           0.001;
  };
  std::uniform_real_distribution<double> fe(0, 699999.999), fn(0, 1249999.999);
  std::vector<std::pair<double, double>> points = {
      {0, 0}, {699999.999, 1249999.999}, {699999.5, 0.25}, {0.5, 1249999.5}, {2999.5, 3000.5}};
  for (int i = 0; i < 20000; ++i) points.push_back({fe(rng), fn(rng)});
  for (const auto& [e, n] : points) {
    SCOPED_TRACE(std::to_string(e) + " " + std::to_string(n));
    double se = 0, sn = 0;
    ASSERT_TRUE(c.shifts(e, n, se, sn));
    ASSERT_EQ(se, plain(0, e, n));
    ASSERT_EQ(sn, plain(1, e, n));
  }
  double se = 0, sn = 0;
  for (const auto& [e, n] : std::vector<std::pair<double, double>>{
           {700000, 5}, {5, 1250000}, {-0.001, 5}, {5, -0.001}, {std::nan(""), 5}}) {
    SCOPED_TRACE(std::to_string(e) + " " + std::to_string(n));
    EXPECT_FALSE(c.shifts(e, n, se, sn));
  }
}

// The link's own National Grid path gives exactly what the entry point gives.
TEST_F(OstnTest, GridPathMatchesTheEntryPoint) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> lo(-8, 2), la(49.5, 61);
  for (int i = 0; i < 2000; ++i) {
    const double Long = lo(rng), lat = la(rng);
    coords in, out;
    in.x = Long * 0.017453292519943295;
    in.y = lat * 0.017453292519943295;
    int32_t datum = 0;
    const bool viaEntry = ostn->convert(4937, 27700, 0, 2015, in, out, datum);
    double x = 0, y = 0;
    ASSERT_EQ(ostn->getXY(Long, lat, x, y), viaEntry) << Long << " " << lat;
    if (!viaEntry) continue;
    ASSERT_EQ(x, out.x);
    ASSERT_EQ(y, out.y);
  }
}

// The array form of getXY against getXY point by point, bit for bit: the
// converted flag, the values written, and the outputs left alone where a point
// does not convert. Points inside and outside the coverage, off the grid,
// non-finite, and a count that leaves part of a run and an odd point over.
void expectArrayMatchesPointByPoint(Tostn15& link) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> lo(-12, 6), la(48, 63), wide(-400, 400);
  std::vector<double> Long, lat;
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{{-6.29977752014, 49.92226393730},
                                                                   {-2, 49},
                                                                   {std::nan(""), 52},
                                                                   {-1, std::nan("")},
                                                                   {HUGE_VAL, 52},
                                                                   {-1, -HUGE_VAL},
                                                                   {1e300, 1e300},
                                                                   {-11, 62},
                                                                   {5, 49},
                                                                   {-7.6, 49.8}}) {
    Long.push_back(a);
    lat.push_back(b);
  }
  for (int i = 0; i < 30000; ++i) {
    Long.push_back(lo(rng));
    lat.push_back(la(rng));
  }
  for (int i = 0; i < 101; ++i) {
    Long.push_back(wide(rng));
    lat.push_back(wide(rng) / 4);
  }
  const size_t n = Long.size(); // not a multiple of 2, 32 or 256
  ASSERT_NE(n % 2, 0u);
  constexpr double kUntouched = -12345.5;
  std::vector<double> ax(n, kUntouched), ay(n, kUntouched);
  std::vector<uint8_t> ok(n, 7);
  const size_t converted =
      link.getXYArray(n, Long.data(), lat.data(), ax.data(), ay.data(), ok.data());
  size_t expected = 0;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(Long[i]) + " " + std::to_string(lat[i]));
    double x = kUntouched, y = kUntouched;
    const bool good = link.getXY(Long[i], lat[i], x, y);
    expected += good;
    ASSERT_EQ(ok[i], good ? 1 : 0);
    ASSERT_EQ(ax[i], x);
    ASSERT_EQ(ay[i], y);
  }
  EXPECT_EQ(converted, expected);
  EXPECT_GT(converted, n / 3);
  // Without the flags, the same outputs and count.
  std::vector<double> bx(n, kUntouched), by(n, kUntouched);
  EXPECT_EQ(link.getXYArray(n, Long.data(), lat.data(), bx.data(), by.data()), converted);
  EXPECT_EQ(bx, ax);
  EXPECT_EQ(by, ay);
  EXPECT_EQ(link.getXYArray(0, Long.data(), lat.data(), bx.data(), by.data()), 0u);
}

TEST_F(OstnTest, ArrayFormMatchesGetXYOnTheOstn15Grid) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  expectArrayMatchesPointByPoint(*ostn);
}

// Random shifts of the full range: any departure in the interpolation shows.
TEST_F(OstnTest, ArrayFormMatchesGetXYOnARandomGrid) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> value(0, 255);
  std::string bytes[2];
  for (std::string& b : bytes)
    for (size_t i = 0; i < size_t(701) * 1251 * 2; ++i) b += char(value(rng));
  const std::string folder = kvtest::freshDir("random-ostn-array");
  kvtest::writeFile(folder + "ostn_east_shift_82140", bytes[0]);
  kvtest::writeFile(folder + "ostn_north_shift_-84180", bytes[1]);
  Tostn15 link(folder);
  ASSERT_TRUE(link.valid());
  expectArrayMatchesPointByPoint(link);
}

// Another converter in place of ours: the array form calls it point by point.
TEST_F(OstnTest, ArrayFormThroughAnotherConverter) {
  ostn = std::make_unique<Tostn15>(kvtest::freshDir("other-converter"));
  ostn->convert = [](int32_t, int32_t, int32_t, int32_t, const coords& in, coords& out, int32_t&) {
    if (in.x > 0) return false;
    out.x = in.x == -0.0 ? 0 : in.x * 1000;
    out.y = in.y == -0.0 ? 0 : in.y * 1000;
    return true;
  };
  const double Long[] = {-1, 1, 0, -2};
  const double lat[] = {52, 52, 0, 53};
  double x[4] = {9, 9, 9, 9}, y[4] = {9, 9, 9, 9};
  uint8_t ok[4] = {};
  EXPECT_EQ(ostn->getXYArray(4, Long, lat, x, y, ok), 2u);
  const uint8_t wantOk[4] = {1, 0, 0, 1};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ok[i], wantOk[i]);
    double px = 9, py = 9;
    EXPECT_EQ(ostn->getXY(Long[i], lat[i], px, py), bool(ok[i]));
    EXPECT_EQ(x[i], px);
    EXPECT_EQ(y[i], py);
  }
}

// Without the shift files nothing converts and nothing is written.
TEST_F(OstnTest, ArrayFormWithoutShiftFiles) {
  const double Long[] = {-1, -2, -3};
  const double lat[] = {52, 53, 54};
  double x[3] = {7, 7, 7}, y[3] = {8, 8, 8};
  uint8_t ok[3] = {1, 1, 1};
  EXPECT_EQ(getOstn().getXYArray(3, Long, lat, x, y, ok), 0u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ok[i], 0);
    EXPECT_EQ(x[i], 7);
    EXPECT_EQ(y[i], 8);
  }
}

TEST_F(OstnTest, OfficialTestPointsEtrsToOsgb) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  const std::string dir = kvcoords::ostnFolder();
  const auto in = readCsv(dir + "OSTN15_OSGM15_TestInput_ETRStoOSGB.txt");
  const auto out = readCsv(dir + "OSTN15_OSGM15_TestOutput_ETRStoOSGB.txt");
  ASSERT_EQ(in.size(), 40u);
  int checked = 0;
  for (const auto& row : in) {
    SCOPED_TRACE(row[0]);
    const double lat = std::stod(row[1]), Long = std::stod(row[2]);
    const std::vector<std::string>* expect = nullptr;
    for (const auto& o : out)
      if (o[0] == row[0]) expect = &o;
    double x = 0, y = 0;
    const bool ok = ostn->getXY(Long, lat, x, y);
    if (!expect) {
      EXPECT_FALSE(ok); // the OS lists no result: outside the transformation
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_NEAR(x, std::stod((*expect)[1]), 0.001);
    EXPECT_NEAR(y, std::stod((*expect)[2]), 0.001);
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST_F(OstnTest, OfficialTestPointsOsgbToEtrs) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  const std::string dir = kvcoords::ostnFolder();
  const auto in = readCsv(dir + "OSTN15_OSGM15_TestInput_OSGBtoETRS.txt");
  const auto out = readCsv(dir + "OSTN15_OSGM15_TestOutput_OSGBtoETRS.txt");
  int checked = 0;
  for (const auto& row : in) {
    SCOPED_TRACE(row[0]);
    const std::vector<std::string>* expect = nullptr;
    for (const auto& o : out)
      if (o[0] == row[0] && o[1] == "RESULT") expect = &o;
    double Long = 0, lat = 0;
    const bool ok = ostn->getLL(std::stod(row[1]), std::stod(row[2]), Long, lat);
    if (!expect) continue;
    ASSERT_TRUE(ok);
    const double elat = std::stod((*expect)[2]), elong = std::stod((*expect)[3]);
    const double dy = (lat - elat) * 111320, dx = (Long - elong) * 111320 * std::cos(elat / 57.3);
    EXPECT_LT(std::hypot(dx, dy), 0.001);
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST_F(OstnTest, IrishGridsAgainstCs2cs) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  KV_NEED_TOOL("cs2cs");
  const double points[][2] = {{-6.26, 53.35}, {-9.05, 53.27}, {-5.93, 54.6}, {-10.2, 51.8}};
  for (const auto& p : points) {
    SCOPED_TRACE(p[0]);
    double x = 0, y = 0, ex = 0, ey = 0;
    ASSERT_TRUE(ostn->getIrishTmXY(p[0], p[1], x, y, true));
    ASSERT_TRUE(kvcoords::cs2cs("EPSG:4326", "EPSG:2157", p[1], p[0], ex, ey));
    EXPECT_NEAR(x, ex, 0.001);
    EXPECT_NEAR(y, ey, 0.001);
    double Long = 0, lat = 0;
    ASSERT_TRUE(ostn->getIrishTmLL(x, y, Long, lat, false));
    EXPECT_NEAR(Long, p[0], 1e-8);
    EXPECT_NEAR(lat, p[1], 1e-8);

    ASSERT_TRUE(ostn->getIrishXY(p[0], p[1], x, y, false));
    ASSERT_TRUE(kvcoords::cs2cs("EPSG:4326", "EPSG:29903", p[1], p[0], ex, ey));
    EXPECT_NEAR(x, ex, 0.005);
    EXPECT_NEAR(y, ey, 0.005);
    ASSERT_TRUE(ostn->getIrishLL(x, y, Long, lat, true));
    EXPECT_NEAR(Long, p[0], 1e-7);
    EXPECT_NEAR(lat, p[1], 1e-7);
  }
}

TEST_F(OstnTest, TrueNorthBearingOnTheCentralMeridianIsNil) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  double x = 0, y = 0;
  ASSERT_TRUE(ostn->getXY(-2, 52, x, y));
  EXPECT_NEAR(ostn->TrueNorthBearing(x, y), 0, 0.01);
  ASSERT_TRUE(ostn->getXY(1.5, 52.5, x, y));
  EXPECT_LT(ostn->TrueNorthBearing(x, y), -2); // grid north lies east of true north
}

} // namespace

namespace {

TEST_F(OstnTest, ShiftFolderFromTheSettings) {
  const std::string folder = kvcoords::ostnFolder();
  if (folder.empty()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  settings().writestring("settings", "ostn15 folder", folder.substr(0, folder.size() - 1));
  Tostn15 o;
  settings().writestring("settings", "ostn15 folder", "");
  EXPECT_TRUE(o.valid());
  double x = 0, y = 0;
  EXPECT_TRUE(o.getXY(-1, 52, x, y));
}

TEST_F(OstnTest, DefaultProjectionFromTheSettings) {
  settings().writestring("settings", "default projection", "Lat/Long (WGS84)");
  TProjParams p;
  settings().writestring("settings", "default projection", "UK National Grid");
  EXPECT_EQ(p.projection, 101);
  EXPECT_TRUE(p.isdefined);
  TProjParams q;
  EXPECT_EQ(q.projection, 0);
}

} // namespace
