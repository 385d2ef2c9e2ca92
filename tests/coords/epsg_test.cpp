// The EPSG database: the generated file judged by sqlite3, parameter records,
// the WKT parser, and conversions of EPSG systems against cs2cs.
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "coords/r_LatLong.h"
#include "foundation/r_base.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using EpsgTest = CoordsTest;

TEST_F(EpsgTest, GeneratedDatabaseSchemaAndContents) {
  KV_NEED_EPSG_DB();
  KV_NEED_TOOL("sqlite3");
  auto r = kvtest::runTool({"sqlite3", KV_EPSG_DB, ".schema epsg"});
  EXPECT_NE(r.out.find("CREATE TABLE epsg (code INTEGER PRIMARY KEY, name TEXT, projection TEXT, "
                       "params TEXT, wkt TEXT)"),
            std::string::npos)
      << r.out;
  r = kvtest::runTool({"sqlite3", KV_EPSG_DB, "SELECT count(*) FROM epsg WHERE projection <> ''"});
  EXPECT_GE(std::stoi(r.out), 5000);
  r = kvtest::runTool({"sqlite3", KV_EPSG_DB, "SELECT params FROM epsg WHERE code=27700"});
  // EPSG 1314, OSGB36 to WGS 84 (6), position vector, arc-seconds and ppm.
  EXPECT_NE(r.out.find("towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489"),
            std::string::npos)
      << r.out;
}

TEST_F(EpsgTest, RecordsOfCodes) {
  KV_NEED_EPSG_DB();
  Tepsg2 e;
  TProjParams p(false);
  EXPECT_TRUE(e.getPP(p, 27700));
  EXPECT_EQ(p.projection, 0);
  e.includeUK = true;
  EXPECT_TRUE(e.getPP(p, 27700));
  EXPECT_EQ(p.projection, 61);
  EXPECT_DOUBLE_EQ(p.scaling, 0.9996012717);
  EXPECT_EQ(p.datumName, "epsg,6377563.396,299.3249646,0.9996012717");
  EXPECT_EQ(p.towgs84str, "446.448,-125.157,542.06,0.15,0.247,0.842,-20.489");
  EXPECT_TRUE(e.w->valid);
  EXPECT_TRUE(e.getPP(p, 28992));
  EXPECT_EQ(p.projection, 70);
  EXPECT_TRUE(e.getPP(p, 3857));
  EXPECT_EQ(p.projection, 69);
  EXPECT_TRUE(e.getPP(p, 2154)); // Lambert conic, two parallels
  EXPECT_EQ(p.projection, 62);
  EXPECT_DOUBLE_EQ(p.parallelSouth, 44);
  EXPECT_DOUBLE_EQ(p.parallelNorth, 49);
  EXPECT_FALSE(e.getPP(p, 3035)); // Lambert azimuthal equal area: not supported
  EXPECT_EQ(p.epsgcode, 0);
  EXPECT_EQ(e.unsupportedName, "Lambert_Azimuthal_Equal_Area");
  EXPECT_FALSE(e.getPP(p, 99999999)); // no row
  EXPECT_EQ(p.projection, 100);
  EXPECT_FALSE(e.supported(3035));
  EXPECT_EQ(e.unsupportedName, "3035 \"Lambert_Azimuthal_Equal_Area\"");
  EXPECT_TRUE(e.supported(32630));
  // Lambert variants with formulas of their own are refused, not converted
  // as the plain conic: west-orientated (Greenland) and Belgian.
  EXPECT_FALSE(e.supported(2218));
  EXPECT_FALSE(e.supported(31300));
  EXPECT_TRUE(e.supported(27500)); // one parallel, angles in grads
  EXPECT_FALSE(e.supported(4326)); // geographic: empty projection
  EXPECT_EQ(e.EPSGname(27700), "OSGB36 / British National Grid");
  EXPECT_TRUE(e.codeExists(2157));
  EXPECT_FALSE(e.codeExists(1));
}

TEST(EpsgLists, RecordsOfParameterLists) {
  createOs();
  Tepsg2 e(kvtest::freshDir("none") + "epsg.db");
  TProjParams p(false);
  // Defaults: Airy's spheroid, scale 1 written with 10 decimals.
  EXPECT_TRUE(e.getPP(p, "Transverse Mercator", {}));
  EXPECT_EQ(p.datumName, "epsg,6377563.396,299.3249646,1.0000000000");
  // One standard parallel: north = origin latitude, south just below it.
  EXPECT_TRUE(e.getPP(p, "Lambert_Conformal_Conic_2SP",
                      {"latitude_of_origin=46.8", "standard_parallel_1=45"}));
  EXPECT_TRUE(p.singleParallel);
  EXPECT_DOUBLE_EQ(p.parallelNorth, 46.8);
  EXPECT_DOUBLE_EQ(p.parallelSouth, 46.8 - 0.00001);
  // Parallels given the wrong way round are swapped.
  EXPECT_TRUE(e.getPP(p, "Lambert_Conformal_Conic_2SP",
                      {"standard_parallel_1=50", "standard_parallel_2=40"}));
  EXPECT_DOUBLE_EQ(p.parallelSouth, 40);
  EXPECT_DOUBLE_EQ(p.parallelNorth, 50);
  EXPECT_TRUE(
      e.getPP(p, "Transverse_Mercator_South_Orientated", {"unit=0.3048", "false_easting=10"}));
  EXPECT_TRUE(p.southPositive);
  EXPECT_DOUBLE_EQ(p.refeasting, 3.048);
  // Without the database nothing is found and nothing converts.
  EXPECT_FALSE(e.getPP(p, 32630));
  e.setEPSG(32630);
  EXPECT_EQ(e.EPSGcode(), 0);
  double x = 5, y = 6;
  EXPECT_FALSE(e.getXY(1, 2, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(e.EPSGname(27700), "");
  EXPECT_FALSE(os.FileExists(kvtest::testRoot() + "none/epsg.db"));
}

TEST(EpsgLists, WKTtoList) {
  createOs();
  const std::string wkt =
      "PROJCS[\"OSGB36 / British National Grid\",GEOGCS[\"OSGB36\",DATUM[\"OSGB_1936\","
      "SPHEROID[\"Airy 1830\",6377563.396,299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],"
      "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],AUTHORITY[\"EPSG\",\"6277\"]],"
      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4277\"]],"
      "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",49],"
      "PARAMETER[\"central_meridian\",-2],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],"
      "AXIS[\"Easting\",EAST],AUTHORITY[\"EPSG\",\"27700\"]]";
  TStrings list;
  EXPECT_EQ(Tepsg2::WKTtoList(wkt, list), "unknown");
  const TStrings expect = {
      "spheroid=6377563.396,299.3249646",
      "towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489",
      "datum=OSGB_1936",
      "primem=0",
      "angle units=1.00000000",
      "geogcs=OSGB36",
      "projection=\"Transverse_Mercator\"",
      "latitude_of_origin=49",
      "central_meridian=-2",
      "unit=1",
      "projcs=OSGB36 / British National Grid",
  };
  EXPECT_EQ(list, expect);
  // Unbalanced text ends cleanly.
  list.clear();
  Tepsg2::WKTtoList("]]]A[B[C[D[E[F[G[H[I[J[K[L[M[\"x\"]]]", list);
  Tepsg2::WKTtoList("", list);
}

// Every EPSG system of the list against cs2cs with the same datum shift.
TEST_F(EpsgTest, ConverterAgainstCs2cs) {
  KV_NEED_EPSG_DB();
  KV_NEED_TOOL("cs2cs");
  const struct {
    int32_t code;
    double Long, lat;
    bool northFirst; // cs2cs writes the system's own axis order
  } cases[] = {
      {32630, -3.5, 52.5, false}, {2193, 174.8, -41.3, true},   {3006, 18.1, 59.3, true},
      {2154, 2.35, 48.85, false}, {29903, -6.26, 53.35, false}, {27700, -1.5, 52.5, false},
      {2157, -8.5, 53.0, false},  {3112, 133.0, -25.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TlatLong2 conv;
    conv.setEpsg(c.code);
    double x = 0, y = 0, ex = 0, ey = 0;
    conv.getXY(c.Long, c.lat, x, y);
    ASSERT_TRUE(
        kvcoords::cs2cs("EPSG:4326", "EPSG:" + std::to_string(c.code), c.lat, c.Long, ex, ey));
    if (c.northFirst) std::swap(ex, ey);
    EXPECT_NEAR(x, ex, 0.005);
    EXPECT_NEAR(y, ey, 0.005);
    double Long = 0, lat = 0;
    conv.getLL(x, y, Long, lat);
    EXPECT_NEAR(Long, c.Long, 1e-7);
    EXPECT_NEAR(lat, c.lat, 1e-7);
  }
}

} // namespace
