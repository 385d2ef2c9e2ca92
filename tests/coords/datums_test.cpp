// The datum table, its shifts against PROJ's Molodensky and Helmert, the
// TOWGS84 clause reader and the state plane zones.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/coords/proj_judge.h"

using namespace korvane;
using kvcoords::ProjOp;

namespace {

constexpr double kMetresPerDegree = 111320; // for turning degree errors into metres

double metresApart(double lon1, double lat1, double lon2, double lat2) {
  const double dy = (lat1 - lat2) * kMetresPerDegree;
  const double dx = (lon1 - lon2) * kMetresPerDegree * std::cos(lat1 * M_PI / 180);
  return std::sqrt(dx * dx + dy * dy);
}

class DatumTable : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
  Tdatums& table() { return getDatumMan(); }
};

TEST_F(DatumTable, ShapeOrderAndBuiltInRows) {
  Tdatums& t = table();
  ASSERT_EQ(t.count(), 232);
  ASSERT_EQ(t.ellipsoids.size(), 27u);
  const char* head[] = {"WGS84: Global", "WGS72: Global", "WGS66: Global",
                        "WGS60: Global", "GRS80: Global", "GRS67: Global"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.nameOf(t.datum(i)), head[i]);
  EXPECT_EQ(t.wgs84, t.datum(0));
  EXPECT_EQ(t.wgs84->mifcode, 104);
  // The regional rows follow, sorted by text ignoring case.
  for (int i = 7; i < t.count(); ++i) {
    std::string a = t.datums[i - 1], b = t.datums[i];
    for (auto& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (auto& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_LE(a, b) << i;
  }

  const Tdatum* ie = t.find("ireland 1965: IRELAND");
  ASSERT_NE(ie, nullptr);
  EXPECT_EQ(ie->mifcode, 42);
  EXPECT_EQ(ie->param.a, 6377340.189);
  EXPECT_NEAR(ie->param.df, 0.1196e-4, 1e-12);
  EXPECT_EQ(ie->param.dx, 506);
  EXPECT_EQ(ie->param.dy, -122);
  EXPECT_EQ(ie->param.dz, 611);
  EXPECT_NEAR(ie->param.da, 796.811, 1e-9);
  EXPECT_EQ(ie->sfactor, 0.9996);
  EXPECT_NEAR(ie->scaled.a, 6377340.189 * 0.9996, 1e-6);
  EXPECT_NEAR(ie->scaled.e2, ie->param.e2, 1e-15);

  // Only the Australian Geodetic Datum row uses the seven-parameter form.
  for (int i = 0; i < t.count(); ++i) {
    const bool agd = t.nameOf(t.datum(i)) == "AUSTRALIAN GEODETIC DATUM: Australia";
    EXPECT_EQ(t.datum(i)->param.transform, agd ? 1 : 0) << t.datums[i];
  }
  const Tdatum* agd = t.find("AUSTRALIAN GEODETIC DATUM: Australia");
  EXPECT_EQ(agd->param.ppm, -0.191);
  EXPECT_NEAR(agd->param.rz, 0.277 / 206265, 1e-15);

  // Rows whose names hold parentheses still read their definitions.
  const Tdatum* dj = t.find("DJAKARTA (BATAVIA);: Sumatra (Indonesia)");
  ASSERT_NE(dj, nullptr);
  EXPECT_EQ(dj->param.a, 6377397.155);
  EXPECT_EQ(dj->param.dx, -377);
  EXPECT_EQ(dj->mifcode, 25);
  EXPECT_EQ(t.find("INDIAN 1960: Vietnam (near 16°N)")->param.dy, 881);
  // Of two rows with one name, the lookup finds the first in list order.
  const int first = t.indexOfName("INDIAN 1975: Thailand");
  ASSERT_GE(first, 0);
  EXPECT_EQ(t.find("INDIAN 1975: Thailand"), t.datum(first));
  EXPECT_EQ(t.nameOf(t.datum(first + 1)), "INDIAN 1975: Thailand");
  EXPECT_EQ(t.find("no such datum"), nullptr);
}

// da and df follow the row's ellipsoid except where the table keeps other values.
TEST_F(DatumTable, EllipsoidDifferencesFollowTheRows) {
  Tdatums& t = table();
  struct Exception {
    const char* name;
    double da, df1e4;
  };
  const Exception exceptions[] = {
      {"AFGOOYE: Somalia", 8, NAN},
      {"SCHWARZECK: Namibia", 653.135, NAN},
      {"INDIAN: Pakistan", 827.387, NAN},
      {"COORD SYSTEM 1937 OF ESTONIA: Estonia", 739.85, NAN},
      {"NTF: France", NAN, -0.547507},
      {"GRS67: Global", 0, 0},
      {"WGS60: Global", 0, 0},
      {"WGS66: Global", 0, 0},
      {"WGS72: Global", 0, 0},
  };
  for (int i = 0; i < t.count(); ++i) {
    const std::string name = t.nameOf(t.datum(i));
    SCOPED_TRACE(name);
    const TdatumParam& p = t.datum(i)->param;
    double da = 6378137 - p.a;
    double df = (1 / 298.257223563 - (p.a - p.b) / p.a) * 1e4;
    for (const auto& e : exceptions)
      if (name == e.name) {
        if (!std::isnan(e.da)) da = e.da;
        if (!std::isnan(e.df1e4)) df = e.df1e4;
      }
    EXPECT_NEAR(p.da, da, 1e-6);
    EXPECT_NEAR(p.df * 1e4, df, 1e-6);
  }
}

TEST_F(DatumTable, CustomFilesAddRowsWithoutReplacingBuiltIns) {
  const std::string dir = kvtest::freshDir("config");
  const std::string saved = os.configdir();
  os.setconfig(dir);
  ASSERT_TRUE(kvtest::writeFile(dir + "custom ellipsoids.txt",
                                "\xEF\xBB\xBFTest Spheroid=6378000,300\r\nAiry 1830=1,1\r\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "custom datums.txt",
                                "(7)MY DATUM: Here=Test Spheroid,0.5,1.5,-2,3e1,137\n"
                                "\n"
                                "IRELAND 1965: Ireland=Airy 1830,0,1,2,3,4\n"
                                "ODD ONE: There=No Such Ellipsoid,x,\"12\",,\n"
                                "(1e20)x=Airy 1830,0,0,0,0,0\n"
                                "(-3e9)y=Airy 1830,0,0,0,0,0\n"));
  Tdatums t;
  os.setconfig(saved);
  // A number in brackets beyond any datum number refuses its line, with the cause.
  EXPECT_EQ(t.find("(1e20)x"), nullptr);
  EXPECT_EQ(t.find("(-3e9)y"), nullptr);
  EXPECT_NE(t.err().find("out of range: (-3e9)y=Airy"), std::string::npos) << t.err();
  EXPECT_EQ(t.count(), 235);
  EXPECT_EQ(t.ellipsoids.size(), 29u);

  const Tdatum* mine = t.find("(7)MY DATUM: Here");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->mifcode, 0);
  EXPECT_EQ(mine->param.a, 6378000);
  EXPECT_NEAR(mine->param.b, 6378000 * (1 - 1 / 300.0), 1e-6);
  EXPECT_EQ(mine->param.df, 0.5 / 10000);
  EXPECT_EQ(mine->param.dx, 1.5);
  EXPECT_EQ(mine->param.dz, 30);
  EXPECT_EQ(mine->param.da, 137);
  EXPECT_EQ(t.find("MY DATUM: Here"), nullptr);

  // The built-in row of the same name is found first, with the built-in ellipsoid.
  const Tdatum* ie = t.find("IRELAND 1965: Ireland");
  EXPECT_EQ(ie->param.dx, 506);
  EXPECT_EQ(t.find("AIRY 1830: x"), nullptr);
  double a = 0, rf = 0;
  ASSERT_TRUE(t.findEllipsoid("Airy 1830", a, rf));
  EXPECT_EQ(a, 6377563.396);

  // An unknown ellipsoid leaves the axes at zero; bad numbers read as 0.
  const Tdatum* odd = t.find("ODD ONE: There");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->param.a, 0);
  EXPECT_EQ(odd->param.df, 0);
  EXPECT_EQ(odd->param.dx, 12);
  // Shifting with it changes nothing and produces no NaN.
  double lon = 1, lat = 50;
  t.transformdegrees(odd, t.wgs84, lon, lat);
  EXPECT_EQ(lon, 1);
  EXPECT_EQ(lat, 50);
}

// The table's own worked example and PROJ's Molodensky, both directions.
TEST_F(DatumTable, MolodenskyAgreesWithProj) {
  Tdatums& t = table();
  {
    const Tdatum* osgb = t.find(
        "ORD SURV OF GREAT BRITAIN 36: MEAN FOR England, Isle of Man, Scotland, Shetland Islands, "
        "Wales");
    double lon = -0.1, lat = 51.5;
    t.transformdegrees(osgb, t.wgs84, lon, lat);
    EXPECT_NEAR((lon + 0.1) * 3600, -5.72, 0.01);
    EXPECT_NEAR((lat - 51.5) * 3600, 1.65, 0.01);
  }
  struct Case {
    const char* id;
    const char* datum;
    const char* ellps; // PROJ's name of the same ellipsoid
    double lon, lat;
  };
  const Case cases[] = {
      {"molo-1.1",
       "ORD SURV OF GREAT BRITAIN 36: MEAN FOR England, Isle of Man, Scotland, Shetland Islands, "
       "Wales",
       "airy", -3.5, 55.9},
      {"molo-1.2", "ORD SURV OF GREAT BRITAIN 36: England", "airy", 1.7, 50.2},
      {"molo-1.3", "IRELAND 1965: Ireland", "mod_airy", -8.0, 53.3},
      {"molo-2.1", "NORTH AMERICAN 1927: MEAN FOR (CONUS)", "clrk66", -100, 40},
      {"molo-2.2", "TOKYO: Japan", "bessel", 139.7, 35.7},
      {"molo-2.3", "ARC 1950: Zambia", "clrk80", 28.3, -15.4},
      {"molo-2.4", "PROVISIONAL S. AMERICAN 1956: Peru", "intl", -77, -12},
      {"molo-2.5", "OLD HAWAIIAN: Oahu", "clrk66", -158, 21.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Tdatum* d = t.find(c.datum);
    ASSERT_NE(d, nullptr);
    const TdatumParam& p = d->param;
    char def[400];
    snprintf(def, sizeof def,
             "+proj=molodensky +ellps=%s +dx=%.6f +dy=%.6f +dz=%.6f +da=%.6f +df=%.15g", c.ellps,
             p.dx, p.dy, p.dz, p.da, p.df);
    ProjOp op(def, true);
    ASSERT_TRUE(op.ok()) << def;
    double lon = c.lon, lat = c.lat, plon, plat;
    t.transformdegrees(d, t.wgs84, lon, lat);
    ASSERT_TRUE(op.fwd(c.lon, c.lat, plon, plat));
    EXPECT_LT(metresApart(lon, lat, plon, plat), 0.005);
    // From WGS 84 back to the datum.
    double blon = lon, blat = lat, qlon, qlat;
    t.transformdegrees(t.wgs84, d, blon, blat);
    ASSERT_TRUE(op.inv(lon, lat, qlon, qlat));
    EXPECT_LT(metresApart(blon, blat, qlon, qlat), 0.005);
    // The shift is first order: there and back returns within a decimetre.
    EXPECT_LT(metresApart(blon, blat, c.lon, c.lat), 0.1);
  }
}

// Seven-parameter shifts against PROJ's Helmert (position vector) through
// geocentric coordinates.
TEST_F(DatumTable, SevenParameterAgreesWithProjHelmert) {
  Tdatums& t = table();
  const Tdatum* agd = t.find("AUSTRALIAN GEODETIC DATUM: Australia");
  const std::string agdPipe =
      "+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=-117.783 +y=-51.510 "
      "+z=139.061 +rx=0.292 +ry=0.443 +rz=0.277 +s=-0.191 +convention=position_vector "
      "+step +inv +proj=cart +ellps=WGS84";
  ProjOp agdOp(agdPipe, true);
  ASSERT_TRUE(agdOp.ok());

  TtoWGS84 rd;
  rd.loadTowgs(6377397.155, 299.15281, "565.417,50.3319,465.552,-0.398957,0.343988,-1.8774,4.0725");
  ProjOp rdOp("+proj=pipeline +step +proj=cart +a=6377397.155 +rf=299.15281 +step +proj=helmert "
              "+x=565.417 +y=50.3319 +z=465.552 +rx=-0.398957 +ry=0.343988 +rz=-1.8774 "
              "+s=4.0725 +convention=position_vector +step +inv +proj=cart +ellps=WGS84",
              true);
  ASSERT_TRUE(rdOp.ok());

  const double agdPoints[][2] = {{151.2, -33.9}, {115.9, -32.0}, {133.0, -25.0}, {147.3, -42.9}};
  for (const auto& pt : agdPoints) {
    double lon = pt[0], lat = pt[1], plon, plat;
    t.transformdegrees(agd, t.wgs84, lon, lat);
    ASSERT_TRUE(agdOp.fwd(pt[0], pt[1], plon, plat));
    EXPECT_LT(metresApart(lon, lat, plon, plat), 0.001) << pt[0] << " " << pt[1];
    double blon = lon, blat = lat;
    t.transformdegrees(t.wgs84, agd, blon, blat);
    EXPECT_LT(metresApart(blon, blat, pt[0], pt[1]), 0.01);
  }
  const double rdPoints[][2] = {{5.387, 52.156}, {3.4, 51.3}, {7.2, 53.5}, {6.0, 50.8}};
  for (const auto& pt : rdPoints) {
    double lon = pt[0], lat = pt[1], plon, plat;
    rd.transformDegrees(lon, lat);
    ASSERT_TRUE(rdOp.fwd(pt[0], pt[1], plon, plat));
    EXPECT_LT(metresApart(lon, lat, plon, plat), 0.001);
    double blon = lon, blat = lat;
    rd.reverseTransformDegrees(blon, blat);
    EXPECT_LT(metresApart(blon, blat, pt[0], pt[1]), 0.01);
  }
}

// The reverse shift WGS 84 -> local inverts the seven parameters as PROJ's
// Helmert does: the shift removed first, then the scale, then the rotation by
// its transpose. Fatu Iva 72 and Helle 1954 have the largest rotations of the
// database (a first-order inverse is metres out there).
TEST(TowgsClause, ReverseShiftAgreesWithProj) {
  const struct {
    const char* id;
    double a, rf;
    const char* towgs;
    double lon, lat;
  } cases[] = {
      {"rev-1.1", 6378388, 297, "347.175,1077.618,2623.677,33.9058,-70.6776,9.4013,186.0647",
       -138.67, -10.48},
      {"rev-1.2", 6378388, 297,
       "982.6087,552.753,-540.873,6.681626625,-31.61149241,-19.848161,16.805", -8.3, 71.0},
      {"rev-1.3", 6377397.155, 299.15281,
       "565.417,50.3319,465.552,-0.398957,0.343988,-1.8774,4.0725", 5.4, 52.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtoWGS84 w;
    w.loadTowgs(c.a, c.rf, c.towgs);
    ASSERT_TRUE(w.valid);
    double v[7];
    std::string rest = c.towgs;
    for (double& x : v) {
      x = std::stod(rest);
      rest = rest.substr(std::min(rest.size(), rest.find(',') + 1));
    }
    char pipe[500];
    std::snprintf(pipe, sizeof pipe,
                  "+proj=pipeline +step +proj=cart +a=%.3f +rf=%.10g +step +proj=helmert +x=%.10g "
                  "+y=%.10g +z=%.10g +rx=%.10g +ry=%.10g +rz=%.10g +s=%.10g "
                  "+convention=position_vector +step +inv +proj=cart +ellps=WGS84",
                  c.a, c.rf, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    ProjOp op(pipe, true);
    ASSERT_TRUE(op.ok());
    double lon = c.lon, lat = c.lat, plon = 0, plat = 0;
    w.reverseTransformDegrees(lon, lat);
    ASSERT_TRUE(op.inv(c.lon, c.lat, plon, plat));
    EXPECT_LT(metresApart(lon, lat, plon, plat), 0.001);
    // Forward, the exact inverse: PROJ's reverse takes our result back to
    // the start. PROJ's own forward drops the WGS 84 height between its
    // steps, so that with rotations this large it is decimetres from
    // returning there, and from ours.
    lon = c.lon;
    lat = c.lat;
    w.transformDegrees(lon, lat);
    ASSERT_TRUE(op.inv(lon, lat, plon, plat));
    EXPECT_LT(metresApart(c.lon, c.lat, plon, plat), 0.001);
    ASSERT_TRUE(op.fwd(c.lon, c.lat, plon, plat));
    EXPECT_LT(metresApart(lon, lat, plon, plat), 0.5);
  }
}

TEST_F(DatumTable, SameDatumAndDefault) {
  Tdatums& t = table();
  double lon = 2.5, lat = 48.8, h = 0;
  t.transform(t.wgs84, t.wgs84, lon, lat, h);
  EXPECT_EQ(lon, 2.5);
  EXPECT_EQ(lat, 48.8);
  const Tdatum* ed50 = t.find("EUROPEAN 1950: Portugal, Spain");
  double dl = -3.7, dp = 40.4;
  t.transformdegrees(ed50, ed50, dl, dp);
  EXPECT_LT(metresApart(dl, dp, -3.7, 40.4), 0.05);

  t.setDefault(6378388, 297);
  t.setDefault(6377563.396, 299.3249646);
  EXPECT_EQ(t.default_.sfactor, 1);
  EXPECT_EQ(t.default_.scaled.a, 6377563.396);
  EXPECT_NEAR(t.default_.scaled.b, 6356256.909, 1e-3);
  EXPECT_EQ(t.default_.scaled.e2, t.default_.param.e2);

  Tdatum d = *t.find("GRS80: Global");
  d.setfactor(1);
  EXPECT_EQ(d.scaled.a, d.param.a);
  EXPECT_EQ(d.scaled.b, d.param.b);
  EXPECT_NEAR(d.scaled.e2, d.param.e2, 1e-18);
}

// Geocentric conversion stays finite at the poles and the centre.
TEST(Geocentric, PolesAndCentre) {
  const double a = 6378137, b = 6356752.314245, e2 = (a * a - b * b) / (a * a);
  double lon, lat, h;
  xyzToGeo(0, 0, b + 10, a, b, e2, lon, lat, h);
  EXPECT_NEAR(lat, M_PI / 2, 1e-12);
  EXPECT_NEAR(h, 10, 1e-6);
  xyzToGeo(0, 0, 0, a, b, e2, lon, lat, h);
  EXPECT_TRUE(std::isfinite(lat) && std::isfinite(h));
}

TEST(TowgsClause, FormsAndInvalidClauses) {
  createOs();
  struct Case {
    const char* id;
    const char* def;
    bool valid, param3;
  };
  const Case cases[] = {
      {"towgs-1", "565.417,50.3319,465.552,-0.398957,0.343988,-1.8774,4.0725", true, false},
      {"towgs-2", "0,0,0,0,0,0,0", false, false},
      {"towgs-3", "", false, false},
      {"towgs-4", "0,0,0", true, true},
      {"towgs-5", "10,-20,30,0,0,0,0", true, true},
      {"towgs-6", "10,-20,30,1,2,3", false, false},
      {"towgs-7", "10,-20,30,1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtoWGS84 w;
    w.loadTowgs(6377397.155, 299.15281, c.def);
    EXPECT_EQ(w.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(w.param3, c.param3);
    }
  }
  TtoWGS84 w;
  w.loadTowgs(6377397.155, 299.15281, cases[0].def);
  EXPECT_NEAR(w.p.ppm, 4.0725e-6, 1e-18);
  EXPECT_NEAR(w.p.rz, -1.8774 / 3600 * 0.017453292519943295, 1e-18);
  // An invalid object passes points through.
  w.loadTowgs(6377397.155, 299.15281, "0,0,0,0,0,0,0");
  double lon = 5, lat = 52;
  w.transformDegrees(lon, lat);
  EXPECT_EQ(lon, 5);
  EXPECT_EQ(lat, 52);
  // Three zero shifts change only by the ellipsoid difference (geodetic latitude kept on the
  // normal, so the change is small but not zero).
  w.loadTowgs(6377397.155, 299.15281, "0,0,0");
  w.transformDegrees(lon, lat);
  EXPECT_NE(lat, 52);
  EXPECT_NEAR(lat, 52, 0.01);
}

TEST(StatePlane, ZonesAndSelection) {
  TstatePlane sp;
  EXPECT_EQ(sp.count(), 129);
  int events = 0;
  sp.onSelect = [&](TstatePlane*) { ++events; };
  sp.setIndex(0);
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(sp.isTransverse);
  EXPECT_NEAR(sp.reflong, -(85 + 50 / 60.0), 1e-12);
  EXPECT_EQ(sp.reflat, 30.5);
  EXPECT_NEAR(sp.scaling, 0.99996, 1e-15);
  EXPECT_EQ(sp.refeasting, 200000);

  // The rows the table fixes appear as written; the first 54 are transverse Mercator.
  const char* fixed[] = {"Alabama=0,85.50,25000,,30.30,200000.00,0.00,,",
                         "Texas=1,,0,101.30,34.00,200000.00,1000000.00,36.11,34.39",
                         "Alabama=0,87.30,15000,,30.00,600000.00,0.00,,",
                         "Alaska=1,,0,176.00,51.00,1000000.00,0.00,53.50,51.50",
                         "Hawaii=0,160.10,0,,21.40,500000.00,0.00,,",
                         "Nevada=0,115.35,10000,,34.45,200000.00,8000000.00,,",
                         "Colorado=1,,0,105.30,39.20,914401.83,304800.61,40.47,39.43",
                         "Samoa=1,,0,170.00,0.00,609601.22,0.00,-14.16,-14.16",
                         "Texas=1,,0,98.30,25.40,300000.00,5000000.00,27.50,26.10"};
  int hawaii = -1, samoa = -1;
  for (const char* f : fixed) {
    bool found = false;
    for (size_t i = 0; i < sp.usList.size(); ++i)
      if (sp.usList[i] == f) {
        found = true;
        if (std::string(f).rfind("Hawaii", 0) == 0) hawaii = static_cast<int>(i);
        if (std::string(f).rfind("Samoa", 0) == 0) samoa = static_cast<int>(i);
      }
    EXPECT_TRUE(found) << f;
  }
  for (int i = 0; i < sp.count(); ++i)
    EXPECT_EQ(sp.usList[i].find("=0,") != std::string::npos, i < 54) << sp.usList[i];

  sp.setIndex(hawaii);
  EXPECT_EQ(sp.scaling, 1.0);
  const double scaling = sp.scaling;
  sp.setIndex(samoa);
  EXPECT_FALSE(sp.isTransverse);
  EXPECT_NEAR(sp.parallel1, -(14 + 16 / 60.0), 1e-12);
  EXPECT_NEAR(sp.parallel2, -(14 + 16 / 60.0), 1e-12);
  EXPECT_EQ(sp.reflong, -170);
  EXPECT_EQ(sp.scaling, scaling); // a Lambert zone keeps the scale
  EXPECT_NEAR(sp.refeasting, 609601.22, 1e-9);

  events = 0;
  sp.setIndex(-1);
  EXPECT_EQ(sp.index(), -1);
  sp.setIndex(sp.count());
  EXPECT_EQ(events, 0);
}

} // namespace
