// The projection objects against PROJ (explicit PROJ strings with the same
// ellipsoid and parameters), cs2cs, and their own fixed points.
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LatLong.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/coords/proj_judge.h"

using namespace korvane;
using kvcoords::ProjOp;

namespace {

constexpr double kProjectionsMetresPerDegree = 111320;

double apart(double x1, double y1, double x2, double y2) {
  return std::hypot(x1 - x2, y1 - y2);
}
// Metres between two longitude/latitude points, a longitude and the same
// longitude 360 degrees on counting as one.
double degApart(double lon1, double lat1, double lon2, double lat2) {
  const double dl = std::remainder(lon1 - lon2, 360.0);
  return std::hypot(dl * std::cos(lat1 * M_PI / 180), lat1 - lat2) * kProjectionsMetresPerDegree;
}

class Projections : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
};

// A transverse Mercator set up as one grid, with its PROJ twin.
struct TmGrid {
  const char* id;
  double a, rf, k0, lat0, lon0, fe, fn;
};

void setGrid(Ttm& tm, const TmGrid& g) {
  tm.init(g.a, g.a * (1 - 1 / g.rf));
  tm.setScalefactor(g.k0);
  tm.setRefLatitude(g.lat0);
  tm.setRefLongitude(g.lon0);
  tm.setRefEasting(g.fe);
  tm.setRefNorthing(g.fn);
}

std::string projTm(const TmGrid& g) {
  char s[300];
  snprintf(s, sizeof s,
           "+proj=tmerc +a=%.4f +rf=%.10f +k=%.10f +lat_0=%.10f +lon_0=%.10f +x_0=%.3f +y_0=%.3f",
           g.a, g.rf, g.k0, g.lat0, g.lon0, g.fe, g.fn);
  return s;
}

// UTM zones, the British National Grid and a wide zone (Colombia's national
// origin, 7 degrees either side): 1 mm both ways out to 9 degrees from the
// central meridian.
TEST_F(Projections, TransverseMercatorAgreesWithProj) {
  const TmGrid grids[] = {
      {"tm-utm1n", 6378137, 298.257223563, 0.9996, 0, -177, 500000, 0},
      {"tm-utm30n", 6378137, 298.257223563, 0.9996, 0, -3, 500000, 0},
      {"tm-utm31s", 6378137, 298.257223563, 0.9996, 0, 3, 500000, 10000000},
      {"tm-utm60s", 6378137, 298.257223563, 0.9996, 0, 177, 500000, 10000000},
      {"tm-bng", 6377563.396, 299.3249646, 0.9996012717, 49, -2, 400000, -100000},
      {"tm-wide", 6378137, 298.257222101, 0.9992, 4, -73, 5000000, 2000000},
  };
  for (const auto& g : grids) {
    SCOPED_TRACE(g.id);
    Ttm tm;
    setGrid(tm, g);
    ProjOp op(projTm(g));
    ASSERT_TRUE(op.ok());
    const bool south = g.fn == 10000000;
    // Latitudes around the grid's own area.
    const double lat0 = g.lat0 != 0 ? g.lat0 + 6 : (south ? -45 : 45);
    const double span = g.lat0 != 0 ? 10 : 25;
    for (double dlat = -span; dlat <= span; dlat += 5) {
      const double lat = std::clamp(lat0 + dlat, -80.0, 80.0);
      for (double dlon : {-9.0, -6.0, -4.0, -2.5, -1.0, 0.0, 0.7, 2.0, 3.3, 4.0, 6.0, 8.5}) {
        const double lon = g.lon0 + dlon;
        double x, y, px, py;
        EXPECT_EQ(tm.getXY(lon, lat, x, y), std::fabs(dlon) <= 6);
        ASSERT_TRUE(op.fwd(lon, lat, px, py));
        EXPECT_LT(apart(x, y, px, py), 0.001) << lon << " " << lat;
        double blon, blat;
        tm.getLL(blon, blat, px, py);
        EXPECT_LT(degApart(blon, blat, lon, lat), 0.001) << lon << " " << lat;
      }
    }
  }
}

// The forward transverse Mercator stays within 0.1 mm of PROJ's exact one on
// random points out to 20 degrees from the central meridian, where the short
// series for the isometric longitude near the meridian and the general form
// farther out both serve.
TEST_F(Projections, TransverseMercatorForwardWithinATenthOfAMillimetre) {
  const TmGrid grids[] = {
      {"utm30n", 6378137, 298.257223563, 0.9996, 0, -3, 500000, 0},
      {"bng", 6377563.396, 299.3249646, 0.9996012717, 49, -2, 400000, -100000},
  };
  std::mt19937_64 rng(7012);
  std::uniform_real_distribution<double> dlon(-20, 20), lat(-80, 80);
  for (const auto& g : grids) {
    SCOPED_TRACE(g.id);
    Ttm tm;
    setGrid(tm, g);
    tm.zonewidth = 90;
    ProjOp op(projTm(g));
    ASSERT_TRUE(op.ok());
    double worst = 0;
    for (int k = 0; k < 4000; ++k) {
      // Half the points within a UTM zone's width of the meridian.
      const double lo = g.lon0 + (k % 2 ? dlon(rng) : dlon(rng) * 0.2), la = lat(rng);
      double x, y, px, py;
      ASSERT_TRUE(tm.getXY(lo, la, x, y)) << lo << " " << la;
      ASSERT_TRUE(op.fwd(lo, la, px, py));
      worst = std::max(worst, apart(x, y, px, py));
    }
    EXPECT_LT(worst, 1e-4);
  }
}

// Longitudes are taken from the central meridian across the 180 degree
// meridian, both ways: UTM zones 1 and 60 and a Lambert zone whose central
// meridian lies at 176 W (the Aleutians).
TEST_F(Projections, AntimeridianBothWays) {
  TuTM utm;
  TLambertsConic lc;
  lc.fdatum = getDatumMan().wgs84;
  lc.setReflongitude(-176);
  lc.setReflatitude(51);
  lc.setParallelSouth(51 + 50 / 60.0);
  lc.setParallelNorth(53 + 50 / 60.0);
  lc.refeasting = 1000000;
  const struct {
    const char* id;
    int zone; // 0: the Lambert zone
    bool south;
    double lon, lat;
  } cases[] = {
      {"am-1.1", 1, false, 179.9, 60},    {"am-1.2", 1, true, 179.5, -17},
      {"am-1.3", 1, false, -179.19, 52},  {"am-1.4", 60, false, -179.9, 65},
      {"am-1.5", 60, true, -179.19, -18}, {"am-1.6", 60, false, 179.9, 66},
      {"am-1.7", 0, false, 172.5, 52.8},  {"am-1.8", 0, false, 179.99, 52},
      {"am-1.9", 0, false, -170, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string def;
    if (c.zone) {
      utm.setZone(c.zone);
      utm.setSouth(c.south);
      def = "+proj=utm +ellps=WGS84 +zone=" + std::to_string(c.zone) + (c.south ? " +south" : "");
    } else {
      def = "+proj=lcc +ellps=WGS84 +lat_0=51 +lon_0=-176 +lat_1=51.8333333333333 "
            "+lat_2=53.8333333333333 +x_0=1000000";
    }
    ProjOp op(def);
    ASSERT_TRUE(op.ok());
    double x = 0, y = 0, px = 0, py = 0;
    ASSERT_TRUE(op.fwd(c.lon, c.lat, px, py));
    if (c.zone)
      EXPECT_TRUE(utm.getXY(c.lon, c.lat, x, y));
    else
      lc.getXY(c.lon, c.lat, x, y);
    EXPECT_LT(apart(x, y, px, py), 0.001);
    double lon = 0, lat = 0;
    if (c.zone)
      EXPECT_TRUE(utm.getLL(lon, lat, px, py));
    else
      lc.getLL(lon, lat, px, py);
    EXPECT_NEAR(lon, c.lon, 1e-9); // the same side of the meridian, within -180..180
    EXPECT_NEAR(lat, c.lat, 1e-9);
  }
}

TEST_F(Projections, UtmAndAustralianGrids) {
  TuTM utm;
  double x = 1, y = 1;
  EXPECT_TRUE(utm.getXY(-3, 0, x, y));
  EXPECT_NEAR(x, 500000, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  utm.setZone(31);
  utm.setSouth(true);
  EXPECT_EQ(utm.RefLongitude(), 3);
  EXPECT_TRUE(utm.getXY(3, 0, x, y));
  EXPECT_NEAR(y, 10000000, 1e-6);
  utm.setZone(1);
  EXPECT_EQ(utm.RefLongitude(), -177);
  utm.setZone(60);
  EXPECT_EQ(utm.RefLongitude(), 177);

  // The validity flag: exactly 6 degrees is inside; beyond it the point is still converted.
  utm.setZone(30);
  utm.setSouth(false);
  EXPECT_TRUE(utm.getXY(3, 50, x, y));
  x = y = 0;
  EXPECT_FALSE(utm.getXY(3.5, 50, x, y));
  EXPECT_GT(x, 900000);
  double lon, lat;
  EXPECT_FALSE(utm.getLL(lon, lat, x, y));
  EXPECT_NEAR(lon, 3.5, 1e-6);

  Taus aus;
  EXPECT_TRUE(aus.is94());
  EXPECT_EQ(aus.zone(), 54);
  EXPECT_EQ(aus.RefLongitude(), 141);
  ProjOp gda94("+proj=utm +zone=54 +south +ellps=GRS80");
  double px, py;
  ASSERT_TRUE(gda94.fwd(143.2, -37.5, px, py));
  aus.getXY(143.2, -37.5, x, y);
  EXPECT_LT(apart(x, y, px, py), 0.001);
  aus.setIs94(false);
  EXPECT_EQ(aus.zone(), 54);
  EXPECT_EQ(aus.a, 6378160);
  ProjOp agd84("+proj=utm +zone=54 +south +a=6378160 +rf=298.25");
  ASSERT_TRUE(agd84.fwd(143.2, -37.5, px, py));
  aus.getXY(143.2, -37.5, x, y);
  EXPECT_LT(apart(x, y, px, py), 0.001);
  aus.setZone(56);
  EXPECT_EQ(aus.RefLongitude(), 153);
}

TEST_F(Projections, SouthOrientatedAndUnsetAxes) {
  Ttm tm;
  double x = 7, y = 8;
  EXPECT_FALSE(tm.getXY(1, 1, x, y)); // no axes: nothing computed
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  double lon = 3, lat = 4;
  EXPECT_FALSE(tm.getLL(lon, lat, 1000, 1000));
  EXPECT_EQ(lon, 3);

  tm.init(6378137, 6378137 * (1 - 1 / 298.257222101));
  tm.setScalefactor(1);
  tm.setRefLongitude(25);
  tm.southPositive = true;
  ASSERT_TRUE(tm.getXY(26, -30, x, y));
  EXPECT_LT(x, 0);
  EXPECT_GT(y, 0);
  ProjOp wo("+proj=tmerc +axis=wsu +lon_0=25 +k=1 +ellps=GRS80");
  double px, py;
  ASSERT_TRUE(wo.fwd(26, -30, px, py));
  EXPECT_LT(apart(x, y, px, py), 0.001);
  ASSERT_TRUE(tm.getLL(lon, lat, x, y));
  EXPECT_LT(degApart(lon, lat, 26, -30), 0.001);

  // A latitude of origin of 22 S (the Schwarzeck grids): westing and
  // southing from the false origin, W = FE - E and S = FN - N.
  tm.setRefLatitude(-22);
  tm.setRefLongitude(17);
  tm.setRefEasting(1000);
  tm.setRefNorthing(2000);
  ProjOp schwarzeck("+proj=pipeline +step +proj=tmerc +lat_0=-22 +lon_0=17 +k=1 +ellps=GRS80 "
                    "+step +proj=affine +xoff=1000 +yoff=2000 +s11=-1 +s22=-1");
  ASSERT_TRUE(schwarzeck.ok());
  const double points[][2] = {{16, -24}, {18.5, -19.5}};
  for (const auto& p : points) {
    ASSERT_TRUE(tm.getXY(p[0], p[1], x, y));
    ASSERT_TRUE(schwarzeck.fwd(p[0], p[1], px, py));
    EXPECT_LT(apart(x, y, px, py), 0.001);
    ASSERT_TRUE(tm.getLL(lon, lat, px, py));
    EXPECT_LT(degApart(lon, lat, p[0], p[1]), 0.001);
  }
}

TEST_F(Projections, LambertFrenchGrids) {
  Tdatums& t = getDatumMan();
  Tfrance fr(&t);
  ASSERT_NE(fr.rgf93, nullptr);
  EXPECT_EQ(fr.rgf93->scalingfactor(), 1);
  double x = 0, y = 0;
  fr.getXY(fr.rgf93, 3, 46.5, x, y);
  EXPECT_EQ(x, 700000);
  EXPECT_EQ(y, 6600000);
  fr.setZone(46);
  fr.getXY(fr.rgf93, 3, 46, x, y);
  EXPECT_EQ(x, 1700000);
  EXPECT_EQ(y, 5200000);
  fr.setZone(30);
  EXPECT_EQ(fr.zone(), 42);
  fr.setZone(60);
  EXPECT_EQ(fr.zone(), 50);

  struct Zone {
    int zone;
    const char* proj;
  };
  const Zone zones[] = {
      {0, "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 "
          "+ellps=GRS80"},
      {43, "+proj=lcc +lat_0=43 +lon_0=3 +lat_1=42.25 +lat_2=43.75 +x_0=1700000 +y_0=2200000 "
           "+ellps=GRS80"},
      {49, "+proj=lcc +lat_0=49 +lon_0=3 +lat_1=48.25 +lat_2=49.75 +x_0=1700000 +y_0=8200000 "
           "+ellps=GRS80"},
  };
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    fr.setZone(z.zone);
    ProjOp op(z.proj);
    ASSERT_TRUE(op.ok());
    for (double lon = -4.5; lon <= 9.5; lon += 3.5)
      for (double lat = 42; lat <= 51; lat += 1.5) {
        double px, py, lo = 0, la = 0;
        fr.getXY(fr.rgf93, lon, lat, x, y);
        ASSERT_TRUE(op.fwd(lon, lat, px, py));
        EXPECT_LT(apart(x, y, px, py), 0.001);
        fr.getLL(fr.rgf93, lo, la, x, y);
        EXPECT_NEAR(lo, lon, 1e-9);
        EXPECT_NEAR(la, lat, 1e-9);
      }
  }

  // The zone's own scale factor scales the offsets about the false origin and
  // the inverse removes it; the datum's factor plays no part.
  Tdatum scaledGrs = *fr.rgf93;
  scaledGrs.setfactor(0.9996);
  fr.setZone(0);
  double x1, y1;
  fr.getXY(fr.rgf93, 5, 47, x, y);
  fr.getXY(&scaledGrs, 5, 47, x1, y1);
  EXPECT_EQ(x1, x);
  EXPECT_EQ(y1, y);
  fr.scaling = 0.9999;
  fr.getXY(fr.rgf93, 5, 47, x1, y1);
  EXPECT_NEAR(x1 - 700000, (x - 700000) * 0.9999, 1e-6);
  EXPECT_NEAR(y1 - 6600000, (y - 6600000) * 0.9999, 1e-6);
  double lo, la;
  fr.getLL(fr.rgf93, lo, la, x1, y1);
  EXPECT_NEAR(lo, 5, 1e-9);
  EXPECT_NEAR(la, 47, 1e-9);

  // Equal parallels make the cone tangent there (one standard parallel).
  TLambertsConic tangent;
  tangent.setDatum(fr.rgf93);
  tangent.setReflatitude(45);
  tangent.setParallelNorth(45);
  tangent.setParallelSouth(45);
  ProjOp lcc1("+proj=lcc +lat_1=45 +lat_0=45 +lon_0=0 +ellps=GRS80");
  double px, py;
  ASSERT_TRUE(lcc1.fwd(3, 47, px, py));
  tangent.getXY(3, 47, x, y);
  EXPECT_LT(apart(x, y, px, py), 0.001);
}

TEST_F(Projections, ObliqueStereographicAndRdNew) {
  Tdatums& t = getDatumMan();
  TobliqueStereo os1;
  os1.setRefLatitude(52);
  os1.setRefLongitude(5);
  double x = 9, y = 9;
  ASSERT_TRUE(os1.getXY(5, 52, x, y));
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  os1.getXY(5, 53, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_GT(y, 0);
  os1.getXY(6, 52, x, y);
  EXPECT_GT(x, 0);
  double lon = 1, lat = 1;
  ASSERT_TRUE(os1.getLL(lon, lat, 0, 0));
  EXPECT_NEAR(lon, 5, 1e-12);
  EXPECT_NEAR(lat, 52, 1e-12);

  // Origin first then datum converts as datum first then origin.
  Tdatum* intl = t.find("EUROPEAN 1950: Portugal, Spain");
  TobliqueStereo a, b;
  a.setRefLatitude(40);
  a.setDatum(intl);
  b.setDatum(intl);
  b.setRefLatitude(40);
  for (TobliqueStereo* s : {&a, &b}) {
    s->setRefLongitude(-4);
    s->setScalefactor(0.9996);
    s->setRefEasting(600000);
    s->setRefNorthing(2200000);
  }
  double ax, ay, bx, by;
  a.getXY(-2, 41, ax, ay);
  b.getXY(-2, 41, bx, by);
  EXPECT_EQ(ax, bx);
  EXPECT_EQ(ay, by);
  // The double stereographic of the EPSG guidance (method 9809) is PROJ's sterea.
  ProjOp stere("+proj=sterea +lat_0=40 +lon_0=-4 +k=0.9996 +x_0=600000 +y_0=2200000 +ellps=intl");
  for (double lo2 = -9; lo2 <= 3; lo2 += 3)
    for (double la2 = 36; la2 <= 44; la2 += 2) {
      double px, py;
      a.getXY(lo2, la2, x, y);
      ASSERT_TRUE(stere.fwd(lo2, la2, px, py));
      EXPECT_LT(apart(x, y, px, py), 0.001) << lo2 << " " << la2;
      a.getLL(lon, lat, px, py);
      EXPECT_LT(degApart(lon, lat, lo2, la2), 0.001);
    }

  TdutchRDnew rd;
  // The Amersfoort origin on Bessel.
  ASSERT_TRUE(rd.projectXY(5 + 23 / 60.0 + 15.5 / 3600, 52 + 9 / 60.0 + 22.178 / 3600, x, y));
  EXPECT_LT(apart(x, y, 155000, 463000), 0.002);
  ProjOp rdProj("+proj=pipeline +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert "
                "+x=565.417 +y=50.3319 +z=465.552 +rx=-0.398957 +ry=0.343988 +rz=-1.8774 "
                "+s=4.0725 +convention=position_vector +step +inv +proj=cart +a=6377397.155 "
                "+rf=299.15281 +step +proj=sterea +lat_0=52.1561605555556 "
                "+lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 +a=6377397.155 "
                "+rf=299.15281");
  ASSERT_TRUE(rdProj.ok());
  for (double lo2 = 3.4; lo2 <= 7.2; lo2 += 0.95)
    for (double la2 = 50.8; la2 <= 53.5; la2 += 0.9) {
      double px, py;
      rd.getXY(lo2, la2, x, y);
      ASSERT_TRUE(rdProj.fwd(lo2, la2, px, py));
      EXPECT_LT(apart(x, y, px, py), 0.001) << lo2 << " " << la2;
      rd.getLL(lon, lat, x, y);
      EXPECT_LT(degApart(lon, lat, lo2, la2), 0.001);
      double bx2, by2;
      rd.projectXY(lo2, la2, bx2, by2);
      rd.projectLL(lon, lat, bx2, by2);
      EXPECT_NEAR(lon, lo2, 1e-8);
      EXPECT_NEAR(lat, la2, 1e-8);
    }
}

// The world projections on the sphere of 6378137 m against PROJ, to 1 mm.
TEST_F(Projections, WorldProjectionsAgreeWithProj) {
  struct Case {
    const char* id;
    int32_t code;
    double reflon, reflat;
    std::string proj;
  };
  const double nu1 = 6378137 / std::sqrt(1 - 0.00669438 * std::pow(std::sin(50 * M_PI / 180), 2));
  const std::vector<Case> cases = {
      {"world-miller", p_miller, 0, 0, "+proj=mill +R=6378137"},
      {"world-gall", p_gall, 0, 0, "+proj=gall +R=6378137"},
      {"world-peters", p_peters, 0, 0, "+proj=cea +lat_ts=45 +R=6378137"},
      {"world-sinus", p_cossin, 0, 0, "+proj=sinu +R=6378137"},
      {"world-webmerc", p_webmercator, 0, 0, "+proj=merc +R=6378137"},
      {"world-laea", p_azimuth_equal, -5, 52, "+proj=laea +lat_0=52 +lon_0=-5 +R=6378137"},
      {"world-bonne", p_bonne, 10, 50, "+proj=bonne +lat_1=50 +lon_0=10 +R=" + std::to_string(nu1)},
      {"world-merc", p_mercator, 0, 0, "+proj=merc +k_0=0.9996 +ellps=WGS84"},
  };
  Tdatums& t = getDatumMan();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tglobe g;
    g.fcode = c.code;
    g.setDatum(t.wgs84);
    g.setReflongitude(c.reflon);
    g.setReflatitude(c.reflat);
    ProjOp op(c.proj);
    ASSERT_TRUE(op.ok());
    // Bonne's plane has its origin at the cone's apex.
    const double yShift = c.code == p_bonne ? nu1 / std::tan(50 * M_PI / 180) : 0;
    for (double lon = -170; lon <= 170; lon += 34)
      for (double lat = -80; lat <= 80; lat += 20) {
        if (c.code == p_azimuth_equal) { // the far hemisphere goes to the rim instead
          const double r = M_PI / 180;
          if (std::sin(52 * r) * std::sin(lat * r) +
                  std::cos(52 * r) * std::cos(lat * r) * std::cos((lon + 5) * r) <
              0)
            continue;
        }
        double x = 0, y = 0, px, py;
        g.getXY(lon, lat, x, y);
        ASSERT_TRUE(op.fwd(lon, lat, px, py));
        EXPECT_LT(apart(x, y + yShift, px, py), 0.001) << lon << " " << lat;
        if (c.code == p_mercator || c.code == p_webmercator || c.code == p_azimuth_equal) {
          double lo = 0, la = 0;
          g.getLL(lo, la, x, y);
          EXPECT_LT(degApart(lo, la, lon, lat), 0.001) << lon << " " << lat;
        }
      }
  }
}

TEST_F(Projections, WorldProjectionFixedPoints) {
  Tglobe g;
  g.fcode = p_webmercator;
  double x = 0, y = 0, lon = 0, lat = 0;
  g.getXY(180, 0, x, y);
  EXPECT_NEAR(x, 20037508.342789244, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  g.getLL(lon, lat, x, y);
  EXPECT_NEAR(lon, 180, 1e-12);

  g.fcode = p_mercator;
  g.setDatum(getDatumMan().wgs84);
  g.getXY(1, 0, x, y);
  EXPECT_NEAR(x, g.datum()->scaled.a * M_PI / 180, 1e-6);
  g.getXY(20, 85, x, y);
  g.getLL(lon, lat, x, y);
  EXPECT_LT(degApart(lon, lat, 20, 85), 0.001);
  // No finite image at the pole, nor for Bonne on the equator: outputs stay.
  x = 5;
  y = 6;
  g.getXY(0, 90, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  g.fcode = p_bonne;
  g.getXY(3, 40, x, y);
  EXPECT_EQ(x, 5);

  g.fcode = p_miller;
  lon = lat = 7;
  g.getLL(lon, lat, 1000, 1000);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);

  g.fcode = p_azimuth_equal;
  g.getXY(90, 0, x, y);
  EXPECT_NEAR(x, std::sqrt(2.0) * 6378137, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  g.getXY(120, 0, x, y);
  EXPECT_NEAR(x, std::sqrt(2.0) * 6378137, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  x = y = 3;
  g.getXY(180, 0, x, y); // the antipode
  EXPECT_EQ(x, 3);

  EXPECT_EQ(Tglobe::getDisplayName(p_peters), "Peters (Gall) Equal Area");
  EXPECT_EQ(Tglobe::getDisplayName(0), "");
  EXPECT_EQ(Tglobe::getDisplayName(3010), "");
  EXPECT_EQ(projectionFamily(230), TprojFamily::utm);
  EXPECT_EQ(projectionFamily(550), TprojFamily::france);
  EXPECT_EQ(projectionFamily(3008), TprojFamily::quarnel);
  EXPECT_EQ(projectionFamily(100), TprojFamily::none);
}

TEST_F(Projections, Orthographic) {
  Tortho o;
  double x = 1, y = 1, lon, lat;
  ASSERT_TRUE(o.getXY(0, 0, x, y));
  EXPECT_NEAR(x, 0, 1e-9);
  o.getXY(90, 0, x, y);
  EXPECT_NEAR(x, 6378137, 1e-6);
  EXPECT_FALSE(o.hidden);
  o.getXY(120, 0, x, y);
  EXPECT_TRUE(o.hidden);
  EXPECT_NEAR(x, 6378137, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  x = y = 4;
  EXPECT_FALSE(o.getXY(0, 91, x, y));
  EXPECT_EQ(x, 4);

  o.setReflongitude(-5);
  o.setReflatitude(55);
  o.refeasting = 1000;
  o.refnorthing = 2000;
  o.getXY(-5, 55, x, y);
  EXPECT_NEAR(x, 1000, 1e-6);
  EXPECT_NEAR(y, 2000, 1e-6);
  o.getXY(175, 55, x, y);
  EXPECT_FALSE(o.hidden);
  EXPECT_NEAR(x, 1000, 1e-6);
  EXPECT_NEAR(y - 2000, 6378137 * std::sin(70 * M_PI / 180), 1e-6);
  ASSERT_TRUE(o.getLL(lon, lat, x, y));
  EXPECT_NEAR(std::fmod(lon + 360, 360), 175, 1e-7);
  EXPECT_NEAR(lat, 55, 1e-7);
  EXPECT_FALSE(o.getLL(lon, lat, 1000 + 6378138, 2000));
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
  ASSERT_TRUE(o.getLL(lon, lat, 1000 + 6378137, 2000));
  EXPECT_NEAR(lat, 0, 1e-6);
  EXPECT_NEAR(lon, 85, 1e-6);

  ProjOp op("+proj=ortho +lat_0=55 +lon_0=-5 +x_0=1000 +y_0=2000 +R=6378137");
  for (double lo2 = -80; lo2 <= 70; lo2 += 15)
    for (double la2 = -20; la2 <= 89; la2 += 12) {
      double px, py;
      o.getXY(lo2, la2, x, y);
      if (o.hidden) continue;
      ASSERT_TRUE(op.fwd(lo2, la2, px, py));
      EXPECT_LT(apart(x, y, px, py), 0.001) << lo2 << " " << la2;
      ASSERT_TRUE(o.getLL(lon, lat, x, y));
      EXPECT_LT(degApart(lon, lat, lo2, la2), 0.001) << lo2 << " " << la2;
    }

  o.setReflongitude(190);
  EXPECT_EQ(o.reflongitude(), -170);
  o.setReflongitude(-540);
  EXPECT_EQ(o.reflongitude(), -180);
}

TEST_F(Projections, InterruptedWorldProjection) {
  Tquarnel q(0, 0);
  const double R = 6367467;
  double x = 1, y = 1, lon, lat;
  q.getXY(20, 15, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(q.step, R * M_PI / 180, 1e-6);
  q.getXY(20, -30, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_LT(y, 0);
  EXPECT_NEAR(q.ax, 0, 1e-6);

  struct Edge {
    double lat, expected, tol;
  };
  const Edge edges[] = {{-56, -92, 1e-12}, {-30, -118, 1e-12}, {0, -148.0088, 1e-4},
                        {52, -190, 1e-12}, {67, -169, 1e-12},  {80, -169, 1e-12},
                        {-60, -169, 1e-12}};
  for (const auto& e : edges) EXPECT_NEAR(q.QuarnelLeftedge(e.lat), e.expected, e.tol) << e.lat;
  EXPECT_EQ(q.QuarnelEdge(20), -40);
  EXPECT_NEAR(q.QuarnelEdge(19.999), -64, 1e-3);
  EXPECT_TRUE(q.InAntarctica(20, -41));
  EXPECT_FALSE(q.InAntarctica(20, -39));
  EXPECT_EQ(q.inZone(-100, 10), 0);
  EXPECT_EQ(q.inZone(0, 10), 1);
  EXPECT_EQ(q.inZone(100, 10), 3);
  EXPECT_EQ(q.inZone(-178, 10), 3);
  EXPECT_EQ(q.inZone(20, -50), 4);

  // Round trips: exact in the southern lobes and the cap, to the interpolation in the north.
  struct Trip {
    double lon, lat, tol;
  };
  const Trip trips[] = {{-60, -20, 1e-9}, {10, -30, 1e-9},   {130, 5, 1e-9},   {150, -30, 1e-9},
                        {30, -70, 1e-9},  {-100, -75, 1e-9}, {10, 52.5, 3e-4}, {-100, 60, 3e-4},
                        {100, 40, 3e-4},  {-90, 25, 1e-9}};
  for (const auto& tr : trips) {
    q.getXY(tr.lon, tr.lat, x, y);
    ASSERT_TRUE(q.getLL(lon, lat, x, y)) << tr.lon << " " << tr.lat;
    EXPECT_NEAR(lon * 180 / M_PI, tr.lon, tr.tol) << tr.lon << " " << tr.lat;
    EXPECT_NEAR(lat * 180 / M_PI, tr.lat, tr.tol) << tr.lon << " " << tr.lat;
  }
  q.getXY(10, 52.5, x, y); // linear between whole degrees of latitude
  ASSERT_TRUE(q.getLL(lon, lat, x, y));
  EXPECT_NEAR(lon * 180 / M_PI, 9.99998, 1e-5);
  EXPECT_NEAR(lat * 180 / M_PI, 52.50009, 1e-5);
  EXPECT_FALSE(q.getLL(lon, lat, 0, 2.5 * q.p0)); // beyond the north pole
  EXPECT_FALSE(q.getLL(lon, lat, 4e8, -4e8));

  Txyvalues line = {{60, -10}, {80, -10}};
  q.processLine(line);
  ASSERT_EQ(q.results.size(), 2u);
  double ex, ey, sx, sy;
  q.getXY(70, -10, ex, ey);
  q.getXY(70.019, -10, sx, sy);
  EXPECT_EQ(q.results[0].back().x, ex);
  EXPECT_EQ(q.results[0].back().y, ey);
  EXPECT_EQ(q.results[1].front().x, sx);
  EXPECT_EQ(q.results[1].front().y, sy);

  Txyvalues meridian = {{0, 80}, {0, -80}};
  q.processLine(meridian);
  ASSERT_EQ(q.results.size(), 2u);
  q.getXY(0, q.QuarnelEdge(0) - 0.001, sx, sy);
  EXPECT_EQ(q.results[1].front().x, sx);
  EXPECT_EQ(q.results[1].front().y, sy);

  q.QuarnelSea();
  ASSERT_EQ(q.results.size(), 1u);
  EXPECT_GT(q.results[0].size(), 400u);
  for (const auto& p : q.results[0]) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_TRUE(q.started);
  q.getXY(10, 52.5, x, y); // the inverse rebuilds its lookup after the outline
  ASSERT_TRUE(q.getLL(lon, lat, x, y));
  EXPECT_NEAR(lat * 180 / M_PI, 52.5, 3e-4);
}

// cs2cs, the tool users have, reads the same grid values.
TEST_F(Projections, Cs2csReadsOurGridValues) {
  KV_NEED_TOOL("cs2cs");
  auto r = kvtest::runTool({"cs2cs", "-f", "%.4f", "+proj=longlat +ellps=WGS84", "+to", "+proj=utm",
                            "+zone=30", "+ellps=WGS84"},
                           "-2.5 53.2\n-5.9 49.9\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TuTM utm;
  double x, y;
  std::istringstream in(r.out);
  for (auto pt : {std::pair{-2.5, 53.2}, std::pair{-5.9, 49.9}}) {
    double px, py, pz;
    ASSERT_TRUE(in >> px >> py >> pz);
    utm.getXY(pt.first, pt.second, x, y);
    EXPECT_LT(apart(x, y, px, py), 0.001);
  }
}

} // namespace

namespace {

// Extreme inputs never leave NaN or infinity in the outputs: each conversion
// either gives finite values or leaves its (finite) outputs as they were.
TEST_F(Projections, ExtremeInputsGiveFiniteResults) {
  const double lonlat[][2] = {{0, 90},     {0, -90},  {180, 0},     {-180, 0},   {180, 90},
                              {-180, -90}, {360, 45}, {0, 89.9999}, {45, 1e-300}};
  const double grid[][2] = {{0, 0},    {1e9, 1e9},   {-1e9, 1e9}, {1e9, -1e9},
                            {0, 1e12}, {6378137, 0}, {1e-300, 0}, {-4e7, -4e7}};
  Tdatums& t = getDatumMan();
  auto check = [](const char* what, double a, double b) {
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b)) << what << " " << a << " " << b;
  };
  TuTM utm;
  Tfrance fr(&t);
  TobliqueStereo st;
  st.setRefLatitude(90);
  TdutchRDnew rd;
  Tortho o;
  Tquarnel q(0, 0);
  std::vector<std::unique_ptr<Tglobe>> globes;
  for (int32_t code : {p_mercator, p_webmercator, p_times, p_miller, p_gall, p_peters, p_cossin,
                       p_bonne, p_azimuth_equal}) {
    globes.push_back(std::make_unique<Tglobe>());
    globes.back()->fcode = code;
    globes.back()->setDatum(t.wgs84);
    globes.back()->setReflatitude(code == p_bonne ? 90 : 30);
  }
  for (const auto& p : lonlat) {
    double x = 1, y = 2;
    utm.getXY(p[0], p[1], x, y);
    check("utm fwd", x, y);
    fr.getXY(fr.rgf93, p[0], p[1], x, y);
    check("lcc fwd", x, y);
    st.getXY(p[0], p[1], x, y);
    check("stereo fwd", x, y);
    rd.getXY(p[0], p[1], x, y);
    check("rd fwd", x, y);
    o.getXY(p[0], p[1], x, y);
    check("ortho fwd", x, y);
    q.getXY(p[0], p[1], x, y);
    check("quarnel fwd", x, y);
    for (auto& g : globes) {
      g->getXY(p[0], p[1], x, y);
      check(Tglobe::getDisplayName(g->fcode).c_str(), x, y);
    }
    double lon = p[0], lat = p[1];
    t.transformdegrees(t.find("TOKYO: Japan"), t.find("AUSTRALIAN GEODETIC DATUM: Australia"), lon,
                       lat);
    check("datum shift", lon, lat);
  }
  for (const auto& g2 : grid) {
    double lon = 1, lat = 2;
    utm.getLL(lon, lat, g2[0], g2[1]);
    check("utm inv", lon, lat);
    fr.getLL(fr.rgf93, lon, lat, g2[0], g2[1]);
    check("lcc inv", lon, lat);
    st.getLL(lon, lat, g2[0], g2[1]);
    check("stereo inv", lon, lat);
    rd.getLL(lon, lat, g2[0], g2[1]);
    check("rd inv", lon, lat);
    o.getLL(lon, lat, g2[0], g2[1]);
    check("ortho inv", lon, lat);
    q.getLL(lon, lat, g2[0], g2[1]);
    check("quarnel inv", lon, lat);
    for (auto& g : globes) {
      g->getLL(lon, lat, g2[0], g2[1]);
      check(Tglobe::getDisplayName(g->fcode).c_str(), lon, lat);
    }
  }
}

} // namespace
