// The projection engine: codes and lists, dispatch, validity, names, the
// graticule interval; definition strings and MapInfo clauses, their round
// trips (also with a comma as the user's decimal separator) and ogrinfo
// reading our clause.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LatLong.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "tests/coords/coords_fixture.h"
#include "tests/coords/proj_judge.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using EngineTest = CoordsTest;

constexpr const char* kOsgb = "ORD SURV OF GREAT BRITAIN 36: MEAN FOR England, Isle of Man, "
                              "Scotland, Shetland Islands, Wales";

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(EngineTest, NewEngineAndLists) {
  TlatLong e;
  EXPECT_EQ(e.projection(), 0);
  EXPECT_EQ(e.epsgCode, -1);
  EXPECT_EQ(e.customProjection.size(), 9u);
  EXPECT_EQ(e.standardProjections.size(), 159u);
  EXPECT_EQ(osText().ListID(e.standardProjections, 0), 101);
  EXPECT_EQ(e.standardProjections[5 + 60 + 32].text, "UTM 33 South WGS84");
}

TEST_F(EngineTest, DisplayNames) {
  TlatLong e;
  EXPECT_EQ(e.getDisplayName(233), "UTM 33 South");
  EXPECT_EQ(e.getDisplayName(10027), "EPSG:27");
  EXPECT_EQ(e.getDisplayName(3008), "");
  EXPECT_EQ(e.getDisplayName(-1), "");
  EXPECT_EQ(e.getDisplayName(0), "UK National Grid");
  EXPECT_EQ(e.getDisplayName(350), "Australia  50 (ANG 1984)");
  e.setcode(64);
  EXPECT_EQ(e.getName(), e.getDisplayName(64) + " (EPSG:0)");
}

TEST_F(EngineTest, BoxTestsAndGraticule) {
  TlatLong e;
  EXPECT_TRUE(e.ProbablyLL(-180, -90, 180, 90));
  EXPECT_FALSE(e.ProbablyLL(-180.5, 0, 0, 0));
  EXPECT_FALSE(e.ProbablyNotLL(-180.5, 0, 0, 0));
  EXPECT_TRUE(e.ProbablyNotLL(0, -90.5, 0, 0));
  const struct {
    double scale;
    int32_t interval, units;
  } cases[] = {{1000000, 1, 0}, {10000, 30, 2}, {300, 1, 2},  {100000, 5, 1},
               {400000, 20, 1}, {1e7, 5, 0},    {40000, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    int32_t units = -1;
    EXPECT_EQ(e.appropriateGrid(c.scale, units), c.interval);
    EXPECT_EQ(units, c.units);
  }
}

TEST_F(EngineTest, UtmAndAustralianZonesAgainstProj) {
  TlatLong e;
  const struct {
    int32_t code;
    double Long, lat;
    const char* proj;
  } cases[] = {
      {233, 15.5, -20, "+proj=utm +zone=33 +south +ellps=WGS84"},
      {30, -3.2, 52, "+proj=utm +zone=30 +ellps=WGS84"},
      {350, 117.5, -31, "+proj=utm +zone=50 +south +ellps=aust_SA"},
      {450, 117.5, -31, "+proj=utm +zone=50 +south +ellps=GRS80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    e.setcode(c.code);
    double x = 0, y = 0, px = 0, py = 0;
    e.getXY(c.Long, c.lat, x, y);
    kvcoords::ProjOp op(c.proj);
    ASSERT_TRUE(op.fwd(c.Long, c.lat, px, py));
    EXPECT_NEAR(x, px, 0.01);
    EXPECT_NEAR(y, py, 0.01);
    double lo = 0, la = 0;
    e.getLL(x, y, lo, la);
    EXPECT_NEAR(lo, c.Long, 1e-7); // the series inverse stops within 1 cm
    EXPECT_NEAR(la, c.lat, 1e-7);
  }
}

TEST_F(EngineTest, CodesWithoutConversionLeaveOutputs) {
  TlatLong e;
  for (int32_t code : {-1, 99, 300, 400, 999, 2000, 10000, 12345}) {
    SCOPED_TRACE(code);
    e.setcode(code);
    double x = 7, y = 8;
    e.getXY(1, 2, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    e.getLL(1, 2, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(e.validXY(1, 2));
    EXPECT_TRUE(e.validLL(1, 2));
  }
}

TEST_F(EngineTest, LatLongOnALocalDatumRoundTrips) {
  TlatLong e;
  e.setcode(100);
  e.raw->fdatum = e.datums->find(kOsgb);
  ASSERT_NE(e.raw->fdatum, nullptr);
  double x = 0, y = 0, lo = 0, la = 0;
  e.getXY(-1.5, 52.5, x, y);
  EXPECT_GT(std::fabs(x + 1.5), 1e-4); // moved onto the local datum
  e.getLL(x, y, lo, la);
  EXPECT_NEAR(lo, -1.5, 1e-6);
  EXPECT_NEAR(la, 52.5, 1e-6);
}

TEST_F(EngineTest, IrishGridValidityNeedsTheLink) {
  TlatLong e;
  e.setcode(66);
  EXPECT_FALSE(e.validXY(200000, 250000)); // no shift files: the link converts nothing
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent";
  EXPECT_TRUE(e.validXY(200000, 250000));
}

// ---------------------------------------------------------------------------
// Definition strings

TEST_F(EngineTest, RecordReaderEdgeCases) {
  TProjParams p(false);
  p.setdef("");
  EXPECT_EQ(p.projection, 0);
  EXPECT_FALSE(p.isdefined);
  p.setdef("Oblique Stereographic,lat=52.1,long=5.3,easting=155000,northing=463000,scaling=0.9999");
  EXPECT_EQ(p.projection, 68);
  EXPECT_TRUE(p.isdefined);
  EXPECT_DOUBLE_EQ(p.reflatitude, 52.1);
  EXPECT_DOUBLE_EQ(p.scaling, 0.9999);
  p.setdef("oblique stereo");
  EXPECT_EQ(p.projection, 68);
  p.setdef("no such projection,lat=3");
  EXPECT_EQ(p.projection, 68);
  p.setdef("utm,zone=s30");
  EXPECT_EQ(p.projection, 230);
  p.setdef("French conic,zone=45");
  EXPECT_EQ(p.projection, 545);
  p.setdef("Web Psuedo-Mercator,easting=5");
  EXPECT_EQ(p.projection, 69);
  EXPECT_EQ(p.refeasting, 0);
}

TEST_F(EngineTest, EngineReaderEdgeCases) {
  TlatLong e;
  e.setdef("utm,zone=s30");
  EXPECT_EQ(e.projection(), 230);
  e.setdef("utm,zone=30"); // the first character is always the hemisphere
  EXPECT_EQ(e.projection(), 0);
  e.setdef("French conic,zone=45");
  EXPECT_EQ(e.projection(), 545);
  e.setdef("");
  EXPECT_EQ(e.projection(), 99);
  e.setdef("type 3,zone=1");
  EXPECT_EQ(e.projection(), 101);
  e.setcode(64);
  EXPECT_EQ(e.epsgCode, 0);
  EXPECT_EQ(e.getdef().rfind("Mercator,easting=0,northing=0", 0), 0u) << e.getdef();
}

// One definition per code group, read into the engine, written back and read
// again: the second text equals the first and the conversions agree.
const char* const kDefinitions[] = {
    "UK National Grid",
    "UTM,zone=N31",
    "UTM,zone=S33",
    "Transverse Mercator,lat=49,long=-2,easting=400000,northing=-100000,scaling=0.9996012717,"
    "datum=\"ORD SURV OF GREAT BRITAIN 36: MEAN FOR England, Isle of Man, "
    "Scotland, Shetland Islands, Wales\"",
    "Transverse Mercator,lat=0,long=21,easting=0,northing=0,scaling=1,south positive=yes",
    "Lamberts Conic,lat=46.5,long=3,easting=700000,northing=6600000,south=44,north=49,"
    "datum=\"RGF93: France\"",
    "Mercator,easting=100.5,northing=-20.25",
    "Orthographic,lat=51.5,long=-0.125,easting=10,northing=20",
    "Irish National Grid",
    "Irish Transverse Mercator",
    "Oblique Stereographic,lat=52.1561605556,long=5.3876388889,easting=155000,northing=463000,"
    "scaling=0.9999079",
    "Web Psuedo-Mercator",
    "Netherlands RD New",
    "Unspecified XY",
    "Lat/Long,datum=\"ORD SURV OF GREAT BRITAIN 36: MEAN FOR England, Isle of Man, "
    "Scotland, Shetland Islands, Wales\"",
    "Lat/Long (WGS84)",
    "Australian National Grid (1984),zone=50",
    "Australian National Grid (1994),zone=56",
    "France RGF93 / Lambert-93",
    "French Conic,zone=45",
    "Azimuth Equal Area,lat=52,long=10,easting=4321000,northing=3210000",
};

void roundTripDefinitions() {
  for (const char* def : kDefinitions) {
    SCOPED_TRACE(def);
    TlatLong a;
    a.setdef(def);
    const std::string first = a.getdef();
    TlatLong b;
    b.setdef(first);
    EXPECT_EQ(b.getdef(), first);
    EXPECT_EQ(b.projection(), a.projection());
    EXPECT_EQ(first.find(".000"), std::string::npos);
    double ax = 1, ay = 1, bx = 2, by = 2;
    a.getXY(2.5, 48.5, ax, ay);
    b.getXY(2.5, 48.5, bx, by);
    if (ax != 1 || ay != 1) {
      EXPECT_DOUBLE_EQ(ax, bx);
      EXPECT_DOUBLE_EQ(ay, by);
    }
    // The record carries the same system through getP and setP.
    TProjParams p(false);
    p.assign(a.getP());
    p.southPositive = a.getP().southPositive;
    TlatLong c;
    c.setP(p);
    EXPECT_EQ(c.getdef(), first);
    // The record's own writer and reader agree.
    TProjParams q(false);
    q.setdef(p.getdef());
    EXPECT_EQ(q.projection, p.projection);
    EXPECT_EQ(lower(q.getdef()), lower(p.getdef())); // the reader lowercases datum names
  }
}

TEST_F(EngineTest, DefinitionStringsRoundTripForEveryGroup) {
  roundTripDefinitions();
}

// Every number of a definition is written in the shortest text that reads
// back as the same double, whatever its size: each row's value is given to
// every number key of each line, and the engine and the record both write
// the row's text, which reads back as the same value and the same text.
struct TexactCase {
  const char* id;
  const char* given;   // the value as given in the definition
  const char* written; // the shortest text of that double
};
constexpr TexactCase kExactCases[] = {
    {"nines-1", "504155.99999999994", "504155.99999999994"},
    {"nines-2", "504155.9999999999", "504155.9999999999"},
    {"nines-3", "499078.9999999999", "499078.9999999999"},
    {"nines-4", "0.9999999999999999", "0.9999999999999999"},
    {"nines-5", "99.99999999999999", "99.99999999999999"},
    {"nines-6", "359.99999999999994", "359.99999999999994"},
    {"ones-1", "1.0000000000000002", "1.0000000000000002"},
    {"ones-2", "100.00000000000001", "100.00000000000001"},
    {"ones-3", "0.30000000000000004", "0.30000000000000004"},
    {"short-1", "52.5", "52.5"},
    {"short-2", "52.1561605556", "52.1561605556"},
    {"short-3", "-7.5000", "-7.5"},
    {"zero-1", "-0", "0"},
    {"tiny-1", "1e-300", "1e-300"},
    {"tiny-2", "-1E-300", "-1e-300"},
    {"tiny-3", "4.9406564584124654e-324", "5e-324"},
    {"tiny-4", "0.00001", "0.00001"},
    {"tiny-5", "0.000009999999999999999", "9.999999999999999e-06"},
    {"huge-1", "1e300", "1e+300"},
    {"huge-2", "-1e300", "-1e+300"},
    {"huge-3", "1.7976931348623157e308", "1.7976931348623157e+308"},
    {"huge-4", "99999999999999984", "99999999999999984"},
    {"huge-5", "1e17", "1e+17"},
    {"range-1", "90.00000000000001", "90.00000000000001"},
    {"range-2", "-91", "-91"},
    {"range-3", "180.00000000000003", "180.00000000000003"},
    {"range-4", "-540.0000000000001", "-540.0000000000001"},
    {"range-5", "1000000", "1000000"},
};

// A definition with every number key of the line `name` set to `v`, in the
// order the writers write them.
std::string allKeys(const std::string& name, const std::string& keys, const std::string& v) {
  std::string s = name;
  std::string rest = keys;
  while (!rest.empty()) {
    const size_t c = rest.find(' ');
    s += "," + rest.substr(0, c) + "=" + v;
    rest = c == std::string::npos ? "" : rest.substr(c + 1);
  }
  return s;
}

TEST_F(EngineTest, DefinitionNumbersRoundTripExactly) {
  struct Line {
    const char* name;
    const char* keys;
  };
  const Line lines[] = {
      {"Transverse Mercator", "lat long easting northing scaling"},
      {"Lamberts Conic", "lat long easting northing south north scaling"},
      {"Oblique Stereographic", "lat long easting northing scaling"},
      {"Azimuth Equal Area", "lat long easting northing"},
  };
  for (const Line& line : lines) {
    for (const TexactCase& c : kExactCases) {
      SCOPED_TRACE(std::string(c.id) + " " + line.name);
      const std::string given = allKeys(line.name, line.keys, c.given);
      const std::string want = allKeys(line.name, line.keys, c.written);
      EXPECT_EQ(std::strtod(c.written, nullptr), std::strtod(c.given, nullptr));
      TlatLong a;
      a.setdef(given);
      EXPECT_EQ(a.getdef(), want);
      TlatLong b;
      b.setdef(a.getdef());
      EXPECT_EQ(b.getdef(), want);
      TProjParams p(false);
      p.setdef(given);
      EXPECT_EQ(p.getdef().rfind(want, 0), 0u) << p.getdef();
      EXPECT_EQ(p.reflatitude, std::strtod(c.given, nullptr));
    }
  }
}

TEST_F(EngineTest, DefinitionStringsIgnoreTheLocale) {
  // The user's number format and the C library's locale both use a comma.
  osNumbers().decimalseparator = ",";
  osNumbers().thousandseparator = ".";
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  TlatLong e;
  e.setdef("Transverse Mercator,lat=49.5,long=-2.25,easting=400000.5,northing=-100000,"
           "scaling=0.9996012717");
  EXPECT_EQ(e.getdef(), "Transverse Mercator,lat=49.5,long=-2.25,easting=400000.5,"
                        "northing=-100000,scaling=0.9996012717");
  EXPECT_NE(e.getMIF().find("-2.25,49.5,0.9996012717,400000.5"), std::string::npos);
  roundTripDefinitions();
  std::setlocale(LC_ALL, saved.c_str());
  osNumbers().decimalseparator = ".";
  osNumbers().thousandseparator = ",";
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked with the program's comma";
}

TEST_F(EngineTest, LambertParallelsThroughSetPAndGetP) {
  TProjParams p(false);
  p.projection = 62;
  p.epsgcode = -1;
  p.parallelSouth = 44;
  p.parallelNorth = 49;
  p.reflatitude = 46.5;
  p.reflongitude = 3;
  TlatLong e;
  e.setP(p);
  const TProjParams& back = e.getP();
  EXPECT_NEAR(back.parallelSouth, 44, 1e-12);
  EXPECT_NEAR(back.parallelNorth, 49, 1e-12);
  EXPECT_NEAR(back.reflatitude, 46.5, 1e-12);
}

// A Lambert zone projects with its own scale factor, 1 unless given: never
// the 0.9996 that the datum table keeps for transverse Mercator.
TEST_F(EngineTest, LambertZonesTakeTheirOwnScale) {
  const std::string lcc = "+proj=lcc +lat_0=52 +lon_0=-3 +lat_1=50 +lat_2=55 +x_0=500000 "
                          "+y_0=300000 +ellps=airy";
  const std::string custom = "Lamberts conic,lat=52,long=-3,easting=500000,northing=300000,"
                             "south=50,north=55,datum=\"mine=Airy 1830,0.119480,375.0,-111.0,"
                             "431.0,573.604\"";
  const struct {
    const char* id;
    int texas;       // 1: the state plane zone Texas Central, else the definition
    std::string def; // our definition
    std::string proj;
    double lon, lat;
  } cases[] = {
      {"lam-1.1", 1, "",
       "+proj=lcc +lat_0=29.6666666666667 +lon_0=-100.333333333333 +lat_1=31.8833333333333 "
       "+lat_2=30.1166666666667 +x_0=700000 +y_0=3000000 +ellps=WGS84",
       -97.74, 30.27},
      {"lam-1.2", 1, "", "", -101.9, 31.2},
      {"lam-1.3", 0, custom, lcc, -1.5, 53.5},
      {"lam-1.4", 0, custom + ",scaling=0.9999", lcc + " +k_0=0.9999", -5, 51},
  };
  std::string texasProj;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TlatLong e;
    if (c.texas) {
      TstatePlane& sp = e.getSP();
      int32_t index = -1;
      for (int32_t i = 0; i < sp.count(); ++i)
        if (sp.usList[i].rfind("Texas=1,,0,100.20,29.40", 0) == 0) index = i;
      ASSERT_GE(index, 0);
      sp.setIndex(index);
      ASSERT_EQ(e.projection(), 62);
      if (!c.proj.empty()) texasProj = c.proj;
    } else {
      e.setdef(c.def);
      ASSERT_EQ(e.projection(), 62);
      TlatLong back;
      back.setdef(e.getdef());
      EXPECT_EQ(back.lc->scaling, e.lc->scaling) << e.getdef();
    }
    kvcoords::ProjOp op(c.proj.empty() ? texasProj : c.proj);
    ASSERT_TRUE(op.ok());
    double x = 0, y = 0, px = 0, py = 0;
    e.getXY(c.lon, c.lat, x, y);
    ASSERT_TRUE(op.fwd(c.lon, c.lat, px, py));
    EXPECT_LT(std::hypot(x - px, y - py), 0.001);
    double lon = 0, lat = 0;
    e.getLL(px, py, lon, lat);
    EXPECT_NEAR(lon, c.lon, 1e-9);
    EXPECT_NEAR(lat, c.lat, 1e-9);
  }
}

TEST_F(EngineTest, DatumGivenInFullIsUsedWithItsFactor) {
  TlatLong e;
  e.setdef("Transverse Mercator,lat=49,long=-2,easting=400000,northing=-100000,"
           "scaling=0.9996012717,datum=\"mine=Airy 1830,0.119480,375.0,-111.0,431.0,573.604\"");
  ASSERT_NE(e.tm->fdatum, nullptr);
  EXPECT_EQ(e.tm->fdatum->sfactor, 0.9996);
  EXPECT_EQ(e.tm->fdatum->param.a, 6377563.396);
  EXPECT_EQ(e.tm->a, 6377563.396); // the projection took the datum's axes
  EXPECT_NE(e.getdef().find("mine=airy 1830"), std::string::npos) << e.getdef();
}

// ---------------------------------------------------------------------------
// MapInfo clauses

TEST_F(EngineTest, MapInfoClausesWritten) {
  TlatLong e;
  EXPECT_EQ(e.getMIF(), "CoordSys Earth Projection 8,79,\"m\",-2,49,0.9996012717,400000,-100000");
  e.setcode(230);
  EXPECT_EQ(e.getMIF(), "CoordSys Earth Projection 8,104,\"m\",-3,0,0.9996,500000,10000000");
  e.setcode(350);
  EXPECT_EQ(e.getMIF(), "CoordSys Earth Projection 8,13,\"m\",117,0,0.9996,500000,10000000");
  e.setcode(450);
  EXPECT_EQ(e.getMIF(), "CoordSys Earth Projection 8,33,\"m\",117,0,0.9996,500000,10000000");
  e.setdef("Lamberts Conic,lat=49,long=-3,easting=1,northing=2,south=45,north=50");
  EXPECT_EQ(e.getMIF(), "CoordSys Earth projection 3,104,\"m\",-3,49,45,50,1,2");
  e.setcode(101);
  EXPECT_EQ(e.getMIF(), "CoordSys Earth projection 1,104");
  e.setcode(99);
  EXPECT_EQ(e.getMIF(), "CoordSys NonEarth Units \"m\"");
}

TEST_F(EngineTest, MapInfoClausesRead) {
  TlatLong e;
  e.setMIF("CoordSys Earth Projection 8,104,\"m\",3,0,0.9996,500000,0");
  EXPECT_EQ(e.projection(), 31);
  e.setMIF("CoordSys NonEarth Units \"m\"");
  EXPECT_EQ(e.projection(), 99);
  e.setMIF("CoordSys Earth Projection 8,13,\"m\",117,0,0.9996,500000,10000000");
  EXPECT_EQ(e.projection(), 350);
  e.setMIF("CoordSys Earth Projection 99,104");
  EXPECT_EQ(e.projection(), 350); // an unknown projection number changes nothing
  e.setMIF("garbage");
  EXPECT_EQ(e.projection(), 350);
}

TEST_F(EngineTest, MapInfoClausesRoundTripForEveryGroup) {
  for (const char* def : kDefinitions) {
    SCOPED_TRACE(def);
    TlatLong a;
    a.setdef(def);
    const std::string clause = a.getMIF();
    TlatLong b;
    b.setcode(61);
    b.setMIF(clause);
    // A transverse Mercator on the British grid's values reads back as the grid.
    EXPECT_EQ(lower(b.getMIF()), lower(clause));
  }
}

TEST_F(EngineTest, OgrinfoReadsOurClause) {
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("gdalsrsinfo");
  const struct {
    const char* def;
    const char* epsg; // the system GDAL identifies
  } cases[] = {
      {"UK National Grid", "EPSG:27700"},         {"UTM,zone=N30", "EPSG:32630"},
      {"Lat/Long (WGS84)", "EPSG:4326"},          {"France RGF93 / Lambert-93", "EPSG:2154"},
      {"Irish Transverse Mercator", "EPSG:2157"},
  };
  const std::string dir = kvtest::freshDir("mif");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def);
    TlatLong e;
    e.setdef(c.def);
    const std::string base = dir + "t" + std::to_string(n++);
    const std::string mif = "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\n" + e.getMIF() +
                            "\nColumns 1\n  id Integer\nData\n\nPoint 1 2\n";
    ASSERT_TRUE(kvtest::writeFile(base + ".mif", mif));
    ASSERT_TRUE(kvtest::writeFile(base + ".mid", "1\n"));
    const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-so", base + ".mif"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Feature Count: 1"), std::string::npos) << r.out;
    const auto id = kvtest::runTool({"gdalsrsinfo", "-e", base + ".mif"});
    EXPECT_NE(id.out.find(c.epsg), std::string::npos) << e.getMIF() << "\n" << id.out;
  }
}

} // namespace
