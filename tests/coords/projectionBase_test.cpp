// The projection base: the UK switch, the status-line coordinate text and
// the conversion of longitude/latitude drawings into the map's grid.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "tests/coords/coords_fixture.h"

using namespace korvane;
using kvcoords::CoordsTest;

namespace {

using ProjectionBaseTest = CoordsTest;

// Sets LC_ALL for the test's life and puts the old value back.
struct LocaleEnv {
  explicit LocaleEnv(const char* value) {
    const char* old = getenv("LC_ALL");
    had = old != nullptr;
    if (had) saved = old;
    setenv("LC_ALL", value, 1);
  }
  ~LocaleEnv() {
    if (had)
      setenv("LC_ALL", saved.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  bool had = false;
  std::string saved;
};

TEST_F(ProjectionBaseTest, DefaultsAndUkSwitch) {
  LocaleEnv env("fr_FR.UTF-8");
  settings().EraseValue("settings", "is uk");
  {
    TprojectionBase p;
    EXPECT_FALSE(p.UKenabled()) << "a non-UK locale without \"is uk\"";
    EXPECT_EQ(p.defaultX, 100000);
    EXPECT_EQ(p.defaultY, 100000);
    EXPECT_EQ(p.defaultScale, 10000);
    EXPECT_EQ(p.LL().projType(), p_UKgrid);
    EXPECT_EQ(p.epsg(), &p.LL().getEpsg());
    EXPECT_TRUE(p.err().empty()) << p.err();
  }
  settings().writestring("settings", "is uk", "yes");
  EXPECT_TRUE(TprojectionBase().UKenabled());
  settings().writestring("settings", "is uk", "Yes");
  EXPECT_FALSE(TprojectionBase().UKenabled()) << "only exactly \"yes\" counts";
  settings().EraseValue("settings", "is uk");
  LocaleEnv uk("en_GB.UTF-8");
  EXPECT_TRUE(TprojectionBase().UKenabled());
}

TEST_F(ProjectionBaseTest, CoordinateText) {
  TprojectionBase p;
  const std::string grid = p.coordStr(p_UKgrid, 530000, 180000, 10000);
  const std::string metric = grid.substr(0, size_t(p.coordLength));
  EXPECT_NE(metric.find("530"), std::string::npos) << grid;
  EXPECT_NE(metric.find("180"), std::string::npos) << grid;
  ASSERT_GT(grid.size(), metric.size() + 2);
  EXPECT_EQ(grid.substr(metric.size(), 2), "  ") << grid;
  EXPECT_EQ(grid.substr(metric.size() + 2), "TQ300800") << grid;

  const std::string other = p.coordStr(69, 530000, 180000, 10000);
  EXPECT_EQ(p.coordLength, int32_t(other.size())) << "only type 0 adds a grid reference";
  EXPECT_EQ(other, metric);

  for (double scale : {1000.0, 1e6}) {
    const std::string ll = p.coordStr(p_latlong, -1.5, 52.25, scale);
    EXPECT_EQ(p.coordLength, int32_t(ll.size()));
    EXPECT_NE(ll.find("1.500"), std::string::npos) << ll;
    EXPECT_NE(ll.find(",  "), std::string::npos) << ll;
    EXPECT_NE(ll.find("52.250"), std::string::npos) << ll;
  }
}

TEST_F(ProjectionBaseTest, ConvertFromLatLong) {
  if (!haveDb()) GTEST_SKIP() << "epsg.db was not built";
  TprojectionBase p;
  TgobArray g;
  g.add(o_line, Txyvalues{{-0.1275, 51.5072}, {-1.2577, 51.752}});
  g.add(o_point, Txyvalues{{-3.1883, 55.9533}});

  p.LL().setEpsg(4326);
  ASSERT_EQ(p.LL().projType(), p_latlong_wgs84);
  p.convertFromLatLong(g);
  EXPECT_EQ(g.getItem(0)->xy[0][0].x, -0.1275) << "a WGS84 map leaves points as they are";

  p.LL().setEpsg(27700);
  p.convertFromLatLong(g);
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    SCOPED_TRACE(i);
    EXPECT_GT(ob->x1, 100000);
    EXPECT_GT(ob->y1, 100000) << "the object's box is recomputed";
  }
  double e = 0, n = 0;
  if (kvcoords::cs2cs("EPSG:4326", "EPSG:27700", 51.5072, -0.1275, e, n)) {
    EXPECT_NEAR(g.getItem(0)->xy[0][0].x, e, 5) << "5 m";
    EXPECT_NEAR(g.getItem(0)->xy[0][0].y, n, 5) << "5 m";
  }
  EXPECT_GT(g.x1, 100000) << "the drawing's box is recomputed";
}

} // namespace
