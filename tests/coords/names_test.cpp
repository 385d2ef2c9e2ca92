// Coordinate-system names and codes, and the WKT files written for EPSG codes.
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

// The name readers use the environment's number routines.
struct CoordNames : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

TEST_F(CoordNames, projStringByEpsgCode) {
  const struct {
    int32_t epsg;
    const char* name;
  } cases[] = {
      {0, "Great Britain National Grid"},
      {27700, "Great Britain National Grid"},
      {29902, "Irish National Grid"},
      {2157, "Irish Transverse Mercator"},
      {3857, "Web Psuedo-Mercator"},
      {28992, "Netherlands RD New"},
      {4326, "Lat/Long (WGS84)"},
      {2154, "France RGF93 / Lambert-93"},
      {3942, "France RGF93 v1 / CC42"},
      {3950, "France RGF93 v1 / CC50"},
      {32630, "EPSG:32630"},
      {29903, "EPSG:29903"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.epsg);
    EXPECT_EQ(projString(66, c.epsg), c.name); // the type code is not used
  }
}

TEST_F(CoordNames, projCodeOfNames) {
  const struct {
    const char* name;
    int32_t typeIn, type, epsg;
  } cases[] = {
      {"UK National Grid", 5, 0, 27700},
      {"Great Britain National Grid", 5, 0, 27700},
      {"Irish National Grid", 5, 66, 29902},
      {"Irish Transverse Mercator", 5, 67, 2157},
      {"Unspecified XY", 5, 99, 0},
      {"Lat/Long (WGS84)", 5, 101, 4326},
      {"Web Psuedo-Mercator", 5, 69, 3857},
      {"Netherlands RD New", 5, 70, 28992},
      {"France RGF93", 5, 500, 2154},
      {"France RGF93 / Lambert-93", 5, 500, 2154},
      {"France RGF93 v1 / CC46", 5, 546, 3946},
      {"France RGF93 v1", 5, 500, 2154}, // "v1" is no number
      {"EPSG:4326", 5, 10000, 4326},
      {"EPSG 27700", 5, 10000, 27700},
      {"CRS:84", 5, 10000, 84},
      {"epsg:4326", 5, 5, 0}, // lower case matches nothing
      {"great britain national grid", 61, 61, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t type = c.typeIn, epsg = -7;
    projCode(c.name, type, epsg);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(epsg, c.epsg);
  }
}

TEST_F(CoordNames, namesRoundTripThroughCodes) {
  for (int32_t epsg : {27700, 29902, 2157, 3857, 28992, 4326, 2154, 3945, 32630}) {
    int32_t type = -1, back = 0;
    projCode(projString(0, epsg), type, back);
    EXPECT_EQ(back, epsg);
  }
}

TEST_F(CoordsTest, writeWKTWritesTheDatabaseTextOnly) {
  const std::string dir = kvtest::freshDir("wkt");
  const std::string target = dir + "kept.prj";
  ASSERT_TRUE(kvtest::writeFile(target, "old"));
  // A code the database lacks leaves the target as it was.
  EXPECT_FALSE(writeWKT(99999999, target));
  EXPECT_EQ(kvtest::readFile(target), "old");
  KV_NEED_EPSG_DB();
  ASSERT_TRUE(writeWKT(27700, target));
  EXPECT_NE(kvtest::readFile(target).find("British_National_Grid"), std::string::npos);
  // A folder that does not exist is a failure, not a file written.
  EXPECT_FALSE(writeWKT(27700, dir + "no such folder/a.prj"));
  EXPECT_FALSE(os.FileExists(dir + "no such folder/a.prj"));
}

TEST_F(CoordsTest, writeWKTWithoutDatabaseCreatesNoFile) {
  epsgDatabasePath() = kvtest::freshDir("nodb") + "epsg.db";
  const std::string target = kvtest::freshDir("wkt2") + "a.prj";
  EXPECT_FALSE(writeWKT(27700, target));
  EXPECT_FALSE(os.FileExists(target));
  EXPECT_FALSE(os.FileExists(epsgDatabasePath())); // the missing database is not created
}

TEST_F(CoordsTest, prjFileIsIdentifiedByGdal) {
  KV_NEED_EPSG_DB();
  KV_NEED_TOOL("gdalsrsinfo");
  const std::string dir = kvtest::freshDir("prj");
  for (int32_t code : {27700, 32630, 2157}) {
    SCOPED_TRACE(code);
    const std::string target = dir + std::to_string(code) + ".prj";
    ASSERT_TRUE(writeWKT(code, target));
    const auto r = kvtest::runTool({"gdalsrsinfo", "-e", target});
    EXPECT_NE(r.out.find("EPSG:" + std::to_string(code)), std::string::npos) << r.out << r.err;
  }
}

} // namespace
