// The coordinate converter (system selection, OSTN15 first and the EPSG
// fallback, validity), the projection manager and the display link.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_ukGridRef.h"
#include "foundation/r_base.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using ConverterTest = CoordsTest;

// On the British National Grid the converter keeps one grid-reference
// object, which writes and reads references by the grid's own letters; on
// another system it has none, and back on the grid it is the same one.
TEST_F(ConverterTest, TheBritishGridKeepsOneGridReferenceObject) {
  TlatLong2 c;
  TukGridRef* g = c.ukGridRef();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(c.ukGridRef(), g);
  EXPECT_EQ(g->OScoord(651409, 313177, 10, false, false), "TG51409 13177");
  double x = 0, y = 0;
  ASSERT_TRUE(g->GridReftoXY("TQ 376 798", x, y));
  EXPECT_EQ(x, 537600);
  EXPECT_EQ(y, 179800);
  c.setEpsg(29902);
  EXPECT_EQ(c.ukGridRef(), nullptr);
  c.setEpsg(27700);
  EXPECT_EQ(c.ukGridRef(), g);
}

TEST_F(ConverterTest, SelectingSystems) {
  TlatLong2 c;
  EXPECT_EQ(c.projType(), 0);
  EXPECT_EQ(c.epsgcode(), 27700);
  const struct {
    int32_t epsg, type, reported;
  } cases[] = {
      {27700, 0, 27700},  {29902, 66, 29902}, {2157, 67, 2157},  {3857, 69, 3857},
      {28992, 70, 28992}, {4326, 101, 4326},  {2154, 500, 2154}, {3945, 545, 3945},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.epsg);
    c.setEpsg(k.epsg);
    EXPECT_EQ(c.projType(), k.type);
    EXPECT_EQ(c.epsgcode(), k.reported);
  }
  c.setProj(99);
  EXPECT_EQ(c.epsgcode(), 0);
  c.setEpsg(2157);
  c.setProj(30); // UTM keeps the engine's code
  EXPECT_EQ(c.epsgcode(), 2157);
  c.setEpsg(0);
  EXPECT_EQ(c.epsgcode(), 0);
  EXPECT_EQ(c.projType(), 30); // the projection stays
  c.setEpsg(-1);
  EXPECT_EQ(c.projType(), 30);
}

TEST_F(ConverterTest, EpsgSystemsThroughTheEngine) {
  KV_NEED_EPSG_DB();
  TlatLong2 c;
  c.setEpsg(32630);
  EXPECT_EQ(c.projType(), 10000);
  EXPECT_EQ(c.epsgcode(), 32630);
  EXPECT_EQ(c.latLong().projection(), 61);
  EXPECT_EQ(c.latLong().getdef(), "epsg,32630");
  c.setEpsg(32630); // the same code again changes nothing
  EXPECT_EQ(c.projType(), 10000);
  c.setEpsg(3035); // unsupported: the engine converts nothing
  EXPECT_EQ(c.latLong().projection(), -1);
  EXPECT_NE(c.err().find("EPSG:3035 cannot be converted: projection not supported: "
                         "Lambert_Azimuthal_Equal_Area"),
            std::string::npos)
      << c.err();
  double x = 3, y = 4;
  c.getXY(10, 52, x, y);
  EXPECT_EQ(x, 3);
  // An engine read from an EPSG definition applies that code's shift only.
  TlatLong e;
  e.setdef("epsg,29903");
  EXPECT_EQ(e.epsgCode, 29903);
  e.setcode(500);
  e.epsgCode = 2154;
  double fx = 0, fy = 0;
  e.getXY(2.35, 48.85, fx, fy);
  TlatLong f;
  f.setcode(500);
  double gx = 0, gy = 0;
  f.getXY(2.35, 48.85, gx, gy);
  EXPECT_EQ(fx, gx);
}

// Each converter keeps the datum shift of its own EPSG code: two converters
// used in turn give what each gives alone.
TEST_F(ConverterTest, ConvertersOnDifferentCodesKeepTheirOwnShift) {
  KV_NEED_EPSG_DB();
  const struct {
    int32_t code;
    double lon, lat;
  } systems[] = {{29903, -7.5, 53.2}, {32630, -3.5, 52.5}, {2193, 174.8, -41.3}};
  // Each system alone, in a converter of its own.
  double alone[3][4];
  for (int i = 0; i < 3; ++i) {
    TlatLong2 c;
    c.setEpsg(systems[i].code);
    c.getXY(systems[i].lon, systems[i].lat, alone[i][0], alone[i][1]);
    c.getLL(alone[i][0], alone[i][1], alone[i][2], alone[i][3]);
  }
  // All three alive, each selected in turn and then used alternately.
  TlatLong2 convs[3];
  for (int i = 0; i < 3; ++i) convs[i].setEpsg(systems[i].code);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(systems[i].code);
      double x = 0, y = 0, lon = 0, lat = 0;
      convs[i].getXY(systems[i].lon, systems[i].lat, x, y);
      convs[i].getLL(x, y, lon, lat);
      EXPECT_EQ(x, alone[i][0]);
      EXPECT_EQ(y, alone[i][1]);
      EXPECT_EQ(lon, alone[i][2]);
      EXPECT_EQ(lat, alone[i][3]);
    }
}

TEST_F(ConverterTest, PassThroughAndValidity) {
  TlatLong2 c;
  c.setProj(101);
  double x = 0, y = 0, Long = 0, lat = 0;
  c.getXY(12.5, -33.25, x, y);
  EXPECT_EQ(x, 12.5);
  EXPECT_EQ(y, -33.25);
  EXPECT_TRUE(c.getLL(12.5, -33.25, Long, lat));
  EXPECT_EQ(Long, 12.5);
  EXPECT_TRUE(c.validXY(180, -90));
  EXPECT_FALSE(c.validXY(180.1, 0));
  EXPECT_TRUE(c.validLL(-180, 90));
  c.setProj(0);
  EXPECT_FALSE(c.validXY(0, 5));
  EXPECT_FALSE(c.validXY(5, 1250000));
  EXPECT_TRUE(c.validXY(699999.9, 1249999.9));
  EXPECT_FALSE(c.validLL(-1, 52)); // the link cannot convert without its shift files
  c.setProj(99);
  EXPECT_TRUE(c.validXY(-1e9, 1e9));
}

TEST_F(ConverterTest, BritishGridFallsBackToTheDatabase) {
  KV_NEED_EPSG_DB();
  TlatLong2 c;
  double x = 0, y = 0;
  c.getXY(-1.5, 52.5, x, y);
  // The Helmert of EPSG 27700 (cs2cs without the OSTN15 grid gives the same).
  EXPECT_NEAR(x, 434039.457, 0.005);
  EXPECT_NEAR(y, 289239.281, 0.005);
  double Long = 0, lat = 0;
  EXPECT_FALSE(c.getLL(x, y, Long, lat)); // converted but not to be used
  EXPECT_NEAR(Long, -1.5, 1e-7);
  EXPECT_NEAR(lat, 52.5, 1e-7);
  EXPECT_FALSE(c.validLL(-1.5, 52.5));
  {
    // The guard takes such results while it lives, and then refuses them again.
    TacceptWithoutOstn accept(c);
    EXPECT_TRUE(c.getLL(x, y, Long, lat));
    EXPECT_TRUE(c.validLL(-1.5, 52.5));
    EXPECT_FALSE(c.validLL(10, 52.5)); // off the grid
    { TacceptWithoutOstn again(c); }
    EXPECT_TRUE(c.acceptNonOSTN); // an inner guard gives back what it found
  }
  EXPECT_FALSE(c.acceptNonOSTN);
  EXPECT_FALSE(c.getLL(x, y, Long, lat));
  c.acceptNonOSTN = true;
  EXPECT_TRUE(c.getLL(x, y, Long, lat));
  EXPECT_EQ(c.getEpsg().EPSGcode(), 27700);
  EXPECT_FALSE(c.getEpsg().includeUK);
}

TEST_F(ConverterTest, FailedFallbackIsReported) {
  epsgDatabasePath() = kvtest::freshDir("nodb") + "epsg.db";
  TlatLong2 c;
  c.acceptNonOSTN = true;
  for (int32_t type : {0, 66, 67}) {
    SCOPED_TRACE(type);
    c.setProj(type);
    double Long = 9, lat = 9, x = 1, y = 2;
    EXPECT_FALSE(c.getLL(400000, 300000, Long, lat));
    EXPECT_EQ(Long, 9);
    c.getXY(-1, 53, x, y);
    EXPECT_EQ(x, 1);
  }
}

TEST_F(ConverterTest, OstnFirstWhenPresent) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  TlatLong2 c;
  double x = 0, y = 0, Long = 0, lat = 0;
  // TP01 of the OS test points.
  c.getXY(-6.29977752014, 49.92226393730, x, y);
  EXPECT_NEAR(x, 91492.146, 0.001);
  EXPECT_NEAR(y, 11318.804, 0.001);
  EXPECT_TRUE(c.getLL(x, y, Long, lat));
  EXPECT_TRUE(c.validLL(-1, 52));
  EXPECT_NEAR(c.TrueNorthBearing(400000, 300000), 0, 0.01);
  c.setProj(66);
  EXPECT_TRUE(c.getLL(200000, 250000, Long, lat));
  EXPECT_NEAR(Long, -8, 0.01);
  EXPECT_NEAR(lat, 53.5, 0.01);
}

TEST_F(ConverterTest, IrishJurisdictionsTriedInTurn) {
  // A link that accepts only the Republic (datum 13).
  ostn = std::make_unique<Tostn15>(kvtest::freshDir("fake"));
  int calls = 0;
  ostn->convert = [&calls](int32_t, int32_t, int32_t, int32_t, const coords&, coords& out,
                           int32_t& datum) {
    ++calls;
    if (datum != 13) return false;
    out.x = 1;
    out.y = 2;
    return true;
  };
  TlatLong2 c;
  c.setProj(66);
  double x = 0, y = 0;
  c.getXY(-7, 53, x, y);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
}

TEST(ProjMan, BaseCodesAndLists) {
  createOs();
  int32_t zone = 0;
  bool south = false;
  EXPECT_EQ(TprojMan::basecode(233, zone, south), 1);
  EXPECT_EQ(zone, 33);
  EXPECT_TRUE(south);
  EXPECT_EQ(TprojMan::getcode(1, 33, true), 233);
  EXPECT_EQ(TprojMan::basecode(310, zone, south), 347);
  EXPECT_EQ(zone, 47);
  EXPECT_FALSE(south);
  EXPECT_EQ(TprojMan::getcode(347, 10, false), 347);
  EXPECT_EQ(TprojMan::getcode(542, 60, false), 550);
  EXPECT_EQ(TprojMan::basecode(61, zone, south), 61);
  EXPECT_EQ(zone, 0);
  TprojMan& m = getProjMan();
  EXPECT_EQ(m.doGetList(2).size(), 13u);
  EXPECT_EQ(m.projections().size(), 17u);
  EXPECT_EQ(m.standardProjections().size(), 17u);
  EXPECT_EQ(m.customProjections().size(), 0u);
  freeCoordinates();
}

TEST_F(ConverterTest, DisplayLinkBoxes) {
  TlatLong raw, display;
  raw.setcode(101);
  display.setcode(30); // UTM 30: the converted box is rotated against the raw one
  TProjParams dpp(false);
  dpp.projection = 30;
  TLLlink link;
  link.fLL = &raw;
  link.fDisplayLL = &display;
  link.fdisplayPP = &dpp;
  link.fpp->projection = 101;
  link.checkIfSame();
  EXPECT_FALSE(link.isSame());
  double x1 = -4, y1 = 50, x2 = -2, y2 = 52;
  link.ToDisplayBounds(x1, y1, x2, y2);
  double cx[4], cy[4];
  const double corners[4][2] = {{-4, 52}, {-2, 52}, {-4, 50}, {-2, 50}};
  for (int i = 0; i < 4; ++i) display.getXY(corners[i][0], corners[i][1], cx[i], cy[i]);
  EXPECT_DOUBLE_EQ(x1, std::min(std::min(cx[0], cx[1]), std::min(cx[2], cx[3])));
  EXPECT_DOUBLE_EQ(y2, std::max(std::max(cy[0], cy[1]), std::max(cy[2], cy[3])));
  EXPECT_EQ(x1, cx[2]); // the bottom-left corner lies furthest west
  // Back to raw: a box round the four corners again, close to the start.
  link.ToRawBounds(x1, y1, x2, y2);
  EXPECT_NEAR(x1, -4, 0.05);
  EXPECT_NEAR(x2, -2, 0.05);
  EXPECT_NEAR(y1, 50, 0.05);
  EXPECT_NEAR(y2, 52, 0.05);
  // The same system on both sides is left alone.
  dpp.projection = 101;
  link.checkIfSame();
  EXPECT_TRUE(link.isSame());
  double a = 1, b = 2, c = 3, d = 4;
  link.ToDisplayBounds(a, b, c, d);
  EXPECT_EQ(a, 1);
}

// A latitude beyond a pole has no point: refused with the outputs untouched
// whether or not the system has a datum shift (23030 has one, 32630 none).
TEST_F(ConverterTest, LatitudeBeyondAPoleIsRefused) {
  KV_NEED_EPSG_DB();
  for (const int32_t code : {23030, 32630, 2100}) {
    SCOPED_TRACE(code);
    TlatLong2 c;
    c.setEpsg(code);
    for (const double lat : {91.0, -90.5, 1e6, double(NAN)}) {
      SCOPED_TRACE(lat);
      double x = 11, y = 12;
      c.getXY(-3, lat, x, y);
      EXPECT_EQ(x, 11);
      EXPECT_EQ(y, 12);
      Tepsg2& e = c.getEpsg();
      e.setEPSG(code);
      x = 11;
      EXPECT_FALSE(e.getXY(-3, lat, x, y));
      EXPECT_EQ(x, 11);
    }
    double x = 0, y = 0; // the pole itself is a point
    c.getXY(-3, 89.9, x, y);
    EXPECT_NE(x, 0);
  }
}

} // namespace
