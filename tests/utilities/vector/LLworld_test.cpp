// The Latitude and Longitude section's world maps without the running
// program: the graticule and sea of every projection, the projected points
// against PROJ, the equal area of the Gall-Peters map against GEOS and
// pyproj's Geod, the orthographic and Quarnel rules, and the saved map.
#include <cmath>
#include <cstdio>
#include <cctype>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "utilities/vector/r_LLpanel.h"

using namespace korvane;

namespace {

// A ring of a box with a point every degree along its edges, so that its
// projected outline follows the projection.
Txyvalues denseBoxLW(double x1, double y1, double x2, double y2) {
  Txyvalues r;
  for (double y = y1; y < y2; y += 1) r.push_back({x1, y});
  for (double x = x1; x < x2; x += 1) r.push_back({x, y2});
  for (double y = y2; y > y1; y -= 1) r.push_back({x2, y});
  for (double x = x2; x > x1; x -= 1) r.push_back({x, y1});
  r.push_back({x1, y1});
  return r;
}

struct TcountryLW {
  const char* name;
  const char* iso;
  Txyvalues ring;
};

// A small world: countries in degrees with captions and ISO codes, one of
// them Antarctica.
void worldLW(TgobArray& g) {
  g.clear();
  g.columns().Add(ftString, "ISO3166");
  const TcountryLW countries[] = {
      {"Britain", "GB", denseBoxLW(-6, 50, 2, 58)},
      {"Equatoria", "EQ", denseBoxLW(10, -5, 20, 5)},
      {"Midland", "MD", denseBoxLW(10, 25, 20, 35)},
      {"Northland", "NL", denseBoxLW(10, 55, 20, 65)},
      {"Farland", "FJ", denseBoxLW(170, -10, 178, 0)},
      {"Antarctica",
       "AQ",
       {{-180, -70},
        {-90, -72},
        {0, -70},
        {19, -71},
        {21, -71},
        {90, -70},
        {180, -70},
        {180, -90},
        {-180, -90},
        {-180, -70}}},
  };
  for (const TcountryLW& c : countries) {
    const int32_t i = g.add(o_polyGon, c.ring);
    Tgob* ob = g.getItem(i);
    ob->setcol(col_caption, c.name);
    ob->setdata("ISO3166", c.iso);
  }
}

Tgob* byNameLW(TgobArray& g, const std::string& name) {
  for (int32_t i = 0; i < g.count(); ++i)
    if (g.getItem(i)->caption() == name) return g.getItem(i);
  return nullptr;
}

// Sets the engine to a map's projection as the section does.
void selectLW(TlatLong& ll, int32_t code) {
  ll.setcode(code);
  if (code == p_orthographic) {
    ll.ortho->setReflongitude(-5);
    ll.ortho->setReflatitude(55);
  }
}

struct TmapLW {
  TlatLong ll;
  TgobArray g, sea, grid;
  explicit TmapLW(int32_t code, bool withCountries = true) {
    selectLW(ll, code);
    if (withCountries) worldLW(g);
    buildWorldMap(ll, code, g, sea, grid);
  }
};

// PROJ's projection of longitude/latitude points (cs2cs from WGS 84 degrees).
bool projLW(const std::string& target, const Txyvalues& in, Txyvalues& out) {
  std::string text;
  char line[96];
  for (const xyrec& p : in) {
    std::snprintf(line, sizeof line, "%.12f %.12f\n", p.x, p.y);
    text += line;
  }
  const auto r = kvtest::runTool(
      {"cs2cs", "-f", "%.6f", "+proj=lonlat +ellps=WGS84 +no_defs", "+to", target}, text);
  if (r.exitCode != 0) return false;
  std::istringstream s(r.out);
  out.clear();
  std::string a, b, z;
  while (s >> a >> b >> z) {
    if (a == "*") return false;
    out.push_back({std::stod(a), std::stod(b)});
  }
  return out.size() == in.size();
}

class LLworld : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
  void TearDown() override { freeCoordinates(); }
};

} // namespace

// ---- graticule and sea -----------------------------------------------------------

TEST_F(LLworld, EveryProjectionHasItsGraticuleAndSea) {
  struct Case {
    int32_t code;
    bool maySplit;       // meridians or parallels may come in pieces
    size_t seaPoints;    // of the first sea ring; 0: not checked
    int32_t meridianPts; // points of an unsplit meridian
    double topLat;       // latitude of a meridian's last point
  };
  const Case cases[] = {
      {p_latlong, false, 5, 2, 90},  {p_mercator, false, 5, 2, 86},
      {p_times, false, 183, 91, 90}, {p_orthographic, true, 181, 0, 87},
      {ll_rowGall, false, 5, 2, 90}, {p_quarnel, true, 0, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("projection " + std::to_string(c.code));
    TmapLW m(c.code);
    ASSERT_GE(m.sea.count(), 1);
    if (c.seaPoints) {
      EXPECT_EQ(m.sea.getItem(0)->xy[0].size(), c.seaPoints);
    }
    for (int32_t i = 0; i < m.sea.count(); ++i) EXPECT_EQ(m.sea.getItem(i)->obType(), o_polyGon);
    if (!c.maySplit) {
      ASSERT_EQ(m.grid.count(), 25 + 11);
      // Meridians from -180 to 180 first, each from its south end up.
      for (int32_t k = 0; k < 25; ++k) {
        const Txyvalues& l = m.grid.getItem(k)->xy[0];
        ASSERT_EQ(int32_t(l.size()), c.meridianPts);
        double x = 0, y = 0, x2 = 0, y2 = 0;
        if (c.code == p_latlong) {
          x = -180 + 15 * k, y = -c.topLat, x2 = x, y2 = c.topLat;
        } else {
          m.ll.getXY(-180 + 15 * k, -c.topLat, x, y);
          m.ll.getXY(-180 + 15 * k, c.topLat, x2, y2);
        }
        EXPECT_NEAR(l.front().x, x, 1e-6);
        EXPECT_NEAR(l.front().y, y, 1e-6);
        EXPECT_NEAR(l.back().x, x2, 1e-6);
        EXPECT_NEAR(l.back().y, y2, 1e-6);
      }
      // Parallels from -75 to 75, from -180 to 180.
      for (int32_t k = 0; k < 11; ++k) {
        const Txyvalues& l = m.grid.getItem(25 + k)->xy[0];
        ASSERT_EQ(l.size(), 2u);
        double x = -180, y = -75 + 15 * k, x2 = 180, y2 = y;
        if (c.code != p_latlong) {
          m.ll.getXY(-180, -75 + 15 * k, x, y);
          m.ll.getXY(180, -75 + 15 * k, x2, y2);
        }
        EXPECT_NEAR(l.front().x, x, 1e-6);
        EXPECT_NEAR(l.front().y, y, 1e-6);
        EXPECT_NEAR(l.back().x, x2, 1e-6);
        EXPECT_NEAR(l.back().y, y2, 1e-6);
      }
    } else {
      EXPECT_GE(m.grid.count(), 25 + 11);
      for (int32_t i = 0; i < m.grid.count(); ++i) EXPECT_EQ(m.grid.getItem(i)->obType(), o_line);
    }
  }
  // The orthographic meridians: 89 points from 89 S to 87 N, the far side on
  // the horizon circle.
  TmapLW o(p_orthographic);
  ASSERT_GE(o.grid.count(), 25);
  for (int32_t k = 0; k < 25; ++k) {
    const Txyvalues& l = o.grid.getItem(k)->xy[0];
    EXPECT_EQ(l.size(), 89u);
    for (const xyrec& p : l) EXPECT_LE(std::hypot(p.x, p.y), 6378137 + 1e-3);
  }
  // The Times outline runs up the meridian -180 and back down 180.
  TmapLW t(p_times);
  const Txyvalues& r = t.sea.getItem(0)->xy[0];
  EXPECT_EQ(r.front().x, r.back().x);
  EXPECT_EQ(r.front().y, r.back().y);
  EXPECT_LT(r[45].x, 0);
  EXPECT_GT(r[136].x, 0);
}

TEST_F(LLworld, MercatorEndsAtEightySixDegreesAndRaisesTheFarSouth) {
  TmapLW m(p_mercator);
  double x = 0, top = 0, bottom = 0;
  m.ll.getXY(0, 86, x, top);
  m.ll.getXY(0, -86, x, bottom);
  EXPECT_NEAR(m.sea.y2, top, 1e-6);
  EXPECT_NEAR(m.sea.y1, bottom, 1e-6);
  Tgob* a = byNameLW(m.g, "Antarctica");
  ASSERT_NE(a, nullptr);
  // The points at 90 S are drawn at 86 S: none lies below the sea's edge.
  EXPECT_NEAR(a->y1, bottom, 1e-6);
  int32_t atEdge = 0;
  for (const xyrec& p : a->xy[0]) atEdge += std::fabs(p.y - bottom) < 1e-6;
  EXPECT_EQ(atEdge, 2);
}

// ---- projected points against PROJ --------------------------------------------

TEST_F(LLworld, ProjectedCountriesAgreeWithProjToAMillimetre) {
  if (!kvtest::haveTool("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  struct Case {
    int32_t code;
    const char* proj; // empty: the identity
  };
  const Case cases[] = {
      {p_latlong, ""},
      {p_mercator, "+proj=merc +k_0=0.9996 +ellps=WGS84 +no_defs"},
      {p_orthographic, "+proj=ortho +lat_0=55 +lon_0=-5 +R=6378137 +no_defs"},
      {ll_rowGall, "+proj=cea +lat_ts=45 +R=6378137 +no_defs"},
  };
  TgobArray source;
  worldLW(source);
  for (const Case& c : cases) {
    SCOPED_TRACE("projection " + std::to_string(c.code));
    TmapLW m(c.code);
    int32_t compared = 0;
    for (int32_t i = 0; i < m.g.count(); ++i) {
      Tgob* ob = m.g.getItem(i);
      Tgob* from = byNameLW(source, ob->caption());
      ASSERT_NE(from, nullptr);
      Txyvalues in = from->xy[0];
      if (c.code == p_mercator)
        for (xyrec& p : in) p.y = std::max(p.y, -86.0);
      Txyvalues want = in;
      if (*c.proj) {
        // The orthographic map is judged on its visible points only.
        Txyvalues visible, got;
        for (size_t k = 0; k < in.size(); ++k) {
          double x = 0, y = 0;
          m.ll.getXY(in[k].x, in[k].y, x, y);
          if (c.code == p_orthographic && m.ll.ortho->hidden) continue;
          visible.push_back(in[k]);
          got.push_back(ob->xy[0][k]);
        }
        ASSERT_TRUE(projLW(c.proj, visible, want));
        ASSERT_EQ(want.size(), got.size());
        for (size_t k = 0; k < got.size(); ++k) {
          EXPECT_NEAR(got[k].x, want[k].x, 1e-3) << ob->caption() << " point " << k;
          EXPECT_NEAR(got[k].y, want[k].y, 1e-3) << ob->caption() << " point " << k;
          ++compared;
        }
      } else {
        for (size_t k = 0; k < in.size(); ++k) {
          EXPECT_EQ(ob->xy[0][k].x, in[k].x);
          EXPECT_EQ(ob->xy[0][k].y, in[k].y);
          ++compared;
        }
      }
    }
    EXPECT_GT(compared, 100);
  }
}

// The Gall-Peters map is equal area: each country's area on the map over its
// area on the ellipsoid is one ratio; Gall's stereographic map is not.
TEST_F(LLworld, GallPetersAreasKeepOneRatioToTheEllipsoid) {
  const auto probe = kvtest::runTool({"/usr/bin/python3", "-c", "import pyproj"});
  if (probe.exitCode != 0) GTEST_SKIP() << "python3-pyproj is not installed";
  TgobArray source;
  worldLW(source);
  // Areas on the ellipsoid by pyproj's Geod, one a line.
  std::string script = "from pyproj import Geod\ng = Geod(ellps='WGS84')\n";
  const char* names[] = {"Britain", "Equatoria", "Midland", "Northland", "Farland"};
  for (const char* n : names) {
    std::string lons, lats;
    for (const xyrec& p : byNameLW(source, n)->xy[0]) {
      lons += std::to_string(p.x) + ",";
      lats += std::to_string(p.y) + ",";
    }
    script += "print(abs(g.polygon_area_perimeter([" + lons + "],[" + lats + "])[0]))\n";
  }
  const auto r = kvtest::runTool({"/usr/bin/python3", "-c", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream in(r.out);
  std::vector<double> geodesic;
  for (double a = 0; in >> a;) geodesic.push_back(a);
  ASSERT_EQ(geodesic.size(), std::size(names));
  kvgeos::Geos geos;
  auto ratios = [&](int32_t code) {
    TmapLW m(code);
    std::vector<double> out;
    for (size_t k = 0; k < std::size(names); ++k) {
      GEOSGeometry* p = geos.polygon(byNameLW(m.g, names[k])->xy);
      out.push_back(geos.area(p) / geodesic[k]);
      geos.free(p);
    }
    return out;
  };
  std::vector<double> peters = ratios(ll_rowGall);
  std::vector<double> sorted = peters;
  std::sort(sorted.begin(), sorted.end());
  const double common = sorted[sorted.size() / 2];
  for (size_t k = 0; k < peters.size(); ++k) EXPECT_NEAR(peters[k] / common, 1, 0.01) << names[k];
  // Gall's stereographic map, the projection the row once drew, swells the
  // north: about 2.7 times at 60 degrees.
  std::vector<double> stereo = ratios(p_gall);
  EXPECT_GT(stereo[3] / stereo[1], 2);
}

// ---- orthographic and Quarnel rules -------------------------------------------

TEST_F(LLworld, OrthographicMapDropsHiddenCountriesAndBreaksParallels) {
  TmapLW m(p_orthographic);
  EXPECT_EQ(byNameLW(m.g, "Farland"), nullptr);
  EXPECT_NE(byNameLW(m.g, "Britain"), nullptr);
  EXPECT_NE(byNameLW(m.g, "Equatoria"), nullptr);
  // Every line lies on the disc; the parallels that cross behind the globe
  // come in more than one piece, so there are more than 36 lines, none
  // running along the horizon.
  EXPECT_GT(m.grid.count(), 36);
  for (int32_t i = 25; i < m.grid.count(); ++i) {
    const Txyvalues& l = m.grid.getItem(i)->xy[0];
    int32_t onRim = 0;
    for (const xyrec& p : l) {
      EXPECT_LE(std::hypot(p.x, p.y), 6378137 + 1e-3);
      onRim += std::hypot(p.x, p.y) > 6378137 - 1;
    }
    EXPECT_LE(onRim, 2) << "parallel piece " << i;
  }
  // Centred on 0, 0 the Greenwich meridian runs through the middle.
  TlatLong ll;
  ll.setcode(p_orthographic);
  ll.ortho->setReflongitude(0);
  ll.ortho->setReflatitude(0);
  TgobArray g, sea, grid;
  buildWorldMap(ll, p_orthographic, g, sea, grid);
  const Txyvalues& greenwich = grid.getItem(12)->xy[0];
  for (const xyrec& p : greenwich) EXPECT_NEAR(p.x, 0, 1e-6);
}

TEST_F(LLworld, QuarnelMovesStrayCountriesAndCutsAntarctica) {
  TlatLong ll;
  ll.setcode(p_quarnel);
  TgobArray g, sea, grid;
  worldLW(g);
  // A country given west of -180: its label point lies outside every lobe.
  const int32_t w = g.add(o_polyGon, denseBoxLW(-200, 50, -190, 60));
  g.getItem(w)->setcol(col_caption, "Wrapland");
  buildWorldMap(ll, p_quarnel, g, sea, grid);
  ASSERT_GE(sea.count(), 1);
  Tgob* wrap = byNameLW(g, "Wrapland");
  ASSERT_NE(wrap, nullptr);
  // Projected after a whole turn east: the same as the box at 160..170.
  TlatLong ref;
  ref.setcode(p_quarnel);
  double x = 0, y = 0;
  ref.quarnel->getXY(160, 50, x, y);
  EXPECT_NEAR(wrap->xy[0][0].x, x, 1e-6);
  EXPECT_NEAR(wrap->xy[0][0].y, y, 1e-6);
  g.getseed(*wrap);
  EXPECT_GE(sea.hitPoly(wrap->seedx, wrap->seedy), 0);
  // Antarctica was cut along 20 E down to 89 S before it was projected: of
  // its ten points the five below 89 S or beyond 179.5 went, and after
  // (19, -71) came (19.99, -71), (19.99, m) for m = -72 .. -89 and (20, -71).
  Tgob* a = byNameLW(g, "Antarctica");
  ASSERT_NE(a, nullptr);
  const Txyvalues& cut = a->xy[0];
  ASSERT_EQ(cut.size(), 5u + 20u);
  Txyvalues want{{19.99, -71}};
  for (int32_t m = -72; m >= -89; --m) want.push_back({19.99, double(m)});
  want.push_back({20, -71});
  for (size_t k = 0; k < want.size(); ++k) {
    double x = 0, y = 0;
    ref.quarnel->getXY(want[k].x, want[k].y, x, y);
    EXPECT_NEAR(cut[3 + k].x, x, 1e-6) << k;
    EXPECT_NEAR(cut[3 + k].y, y, 1e-6) << k;
  }
  const size_t expected = 25;
  EXPECT_EQ(cut.size(), expected);
}

// ---- the section and its saved map ---------------------------------------------

TEST_F(LLworld, MissingCountryFileGivesSeaAndGridAndAGridOnlySaveKeepsTheIsoColumn) {
  const std::string dir = kvtest::freshDir("llworld-none");
  const std::string keep = os.resourcedir;
  os.resourcedir = dir;
  TLLpanel section(nullptr, nullptr);
  section.onMessage = [](const std::string& m) { ADD_FAILURE() << m; };
  section.run(1, p_mercator);
  EXPECT_EQ(section.g->count(), 0);
  EXPECT_EQ(section.sea->count(), 1);
  EXPECT_EQ(section.grid->count(), 36);
  ASSERT_NE(section.options, nullptr);
  // With the country file the land is read and saved with its codes.
  TgobArray world;
  worldLW(world);
  ASSERT_TRUE(writeDrawingFile(world, dir + worldCountryFile));
  section.Redraw();
  EXPECT_EQ(section.g->count(), 6);
  const std::string all = dir + "all.dra";
  ASSERT_TRUE(section.options->saveTo(all));
  TgobArray back;
  TreadDra2 r;
  ASSERT_TRUE(r.Read(back, all));
  EXPECT_EQ(back.count(), 1 + 6 + 36);
  ASSERT_GE(back.columns().count(), 1);
  EXPECT_EQ(back.columns().a[0]->name, "ISO3166");
  int32_t coded = 0;
  for (int32_t i = 0; i < back.count(); ++i) coded += back.getItem(i)->getcol(0) == "GB";
  EXPECT_EQ(coded, 1);
  // Only the grid: the column is still there, every value empty.
  section.options->landBox->setchecked(false);
  section.options->seabox->setchecked(false);
  section.options->doClick(section.options->refreshBut);
  const std::string gridOnly = dir + "grid.dra";
  ASSERT_TRUE(section.options->saveTo(gridOnly));
  TgobArray g2;
  TreadDra2 r2;
  ASSERT_TRUE(r2.Read(g2, gridOnly));
  EXPECT_EQ(g2.count(), 36);
  ASSERT_GE(g2.columns().count(), 1);
  EXPECT_EQ(g2.columns().a[0]->name, "ISO3166");
  for (int32_t i = 0; i < g2.count(); ++i) EXPECT_EQ(g2.getItem(i)->getcol(0), "");
  // A save that cannot be written names the file and replaces nothing.
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  EXPECT_FALSE(section.options->saveTo(dir + "no-such-folder/map.dra"));
  EXPECT_NE(said.find("no-such-folder/map.dra"), std::string::npos) << said;
  // The orthographic options show the centre boxes, the others do not.
  section.options->setOption(p_orthographic);
  EXPECT_TRUE(section.options->refreshBut->Visible());
  EXPECT_EQ(section.options->Height(), os.gp(150));
  section.options->setOption(p_times);
  EXPECT_FALSE(section.options->refreshBut->Visible());
  EXPECT_EQ(section.options->Height(), os.gp(100));
  os.resourcedir = keep;
}

// ---- the shipped country file -----------------------------------------------------

namespace {

// A country's area in square kilometres by GEOS: its parts joined by the
// even-odd rule, so that a part inside another is a hole.
double countryAreaLW(kvgeos::Geos& geos, const TpolyXyValues& parts) {
  GEOSGeometry* all = nullptr;
  for (const Txyvalues& part : parts) {
    GEOSGeometry* p = geos.polygon({part});
    if (!all) {
      all = p;
      continue;
    }
    GEOSGeometry* x = GEOSSymDifference_r(geos.h, all, p);
    geos.free(all);
    geos.free(p);
    all = x;
    if (!all) return -1;
  }
  const double a = all ? geos.area(all) / 1e6 : -1;
  if (all) geos.free(all);
  return a;
}

} // namespace

// The world file the program ships: Natural Earth's 177 countries with their
// codes, each drawn by every map; on the equal-area map Great Britain,
// Ireland and France (with French Guiana and Corsica) have their sizes.
TEST_F(LLworld, TheShippedCountryFileHoldsTheCountriesWithTheirCodes) {
  TgobArray world;
  TreadDra2 r;
  ASSERT_TRUE(r.Read(world, std::string(KORVANE_SOURCE_DIR) + "/resources/" + worldCountryFile))
      << r.err();
  ASSERT_EQ(world.count(), 177);
  ASSERT_GE(world.columns().count(), 1);
  EXPECT_EQ(world.columns().a[0]->name, "ISO3166");
  std::set<std::string> codes;
  int32_t uncoded = 0;
  for (int32_t i = 0; i < world.count(); ++i) {
    Tgob* ob = world.getItem(i);
    EXPECT_EQ(ob->obType(), o_polyGon) << ob->caption();
    const std::string c = ob->getcol(0);
    if (c.empty()) {
      ++uncoded;
      continue;
    }
    EXPECT_TRUE(c.size() == 2 && std::isupper(c[0]) && std::isupper(c[1])) << c;
    EXPECT_TRUE(codes.insert(c).second) << "twice: " << c;
  }
  EXPECT_EQ(uncoded, 3); // N. Cyprus, Kosovo, Somaliland
  ASSERT_NE(byNameLW(world, "Antarctica"), nullptr);
  EXPECT_EQ(byNameLW(world, "Antarctica")->getcol(0), "AQ");
  EXPECT_EQ(byNameLW(world, "Côte d'Ivoire")->getcol(0), "CI");
  // Every map draws the countries with finite coordinates; the orthographic
  // one, about 55 N 5 W, only the half of the world it shows.
  for (int32_t code : {int32_t(p_latlong), int32_t(p_mercator), int32_t(p_times),
                       int32_t(p_orthographic), int32_t(ll_rowGall), int32_t(p_quarnel)}) {
    TlatLong ll;
    selectLW(ll, code);
    TgobArray g, sea, grid;
    g.copy(world);
    buildWorldMap(ll, code, g, sea, grid);
    if (code == p_orthographic) {
      EXPECT_GT(g.count(), 60);
      EXPECT_LT(g.count(), 177);
    } else {
      EXPECT_EQ(g.count(), 177) << code;
    }
    int64_t bad = 0;
    for (int32_t i = 0; i < g.count(); ++i)
      for (const Txyvalues& part : g.getItem(i)->xy)
        for (const xyrec& p : part) bad += !std::isfinite(p.x) || !std::isfinite(p.y);
    EXPECT_EQ(bad, 0) << code;
    if (code != p_quarnel) continue;
    // On the interrupted map every part of a country lies in a lobe: the
    // east of Russia past 180 degrees and Fiji's islands across it too.
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      for (size_t k = 0; k < ob->xy.size(); ++k) {
        size_t inside = 0;
        for (const xyrec& p : ob->xy[k]) inside += sea.hitPoly(p.x, p.y) >= 0;
        EXPECT_GE(2 * inside, ob->xy[k].size()) << ob->caption() << " part " << k;
      }
    }
  }
  // Areas on the Gall-Peters map (equal area on the sphere of 6378137 m).
  TlatLong ll;
  selectLW(ll, ll_rowGall);
  TgobArray g, sea, grid;
  g.copy(world);
  buildWorldMap(ll, ll_rowGall, g, sea, grid);
  kvgeos::Geos geos;
  const struct {
    const char* iso;
    double lo, hi;                      // km2
  } sizes[] = {{"GB", 220000, 270000},  // 243,600 km2
               {"IE", 50000, 80000},    // 70,300 km2, cut by the coarse coast
               {"FR", 600000, 680000}}; // 551,700 km2 in Europe, 83,500 in Guiana
  for (const auto& s : sizes) {
    Tgob* ob = nullptr;
    for (int32_t i = 0; i < g.count() && !ob; ++i)
      if (g.getItem(i)->getcol(0) == s.iso) ob = g.getItem(i);
    ASSERT_NE(ob, nullptr) << s.iso;
    const double a = countryAreaLW(geos, ob->xy);
    EXPECT_GT(a, s.lo) << s.iso;
    EXPECT_LT(a, s.hi) << s.iso;
    // The main land comes first.
    const double first = countryAreaLW(geos, {ob->xy[0]});
    for (size_t k = 1; k < ob->xy.size(); ++k)
      EXPECT_GE(first, countryAreaLW(geos, {ob->xy[k]})) << s.iso << " part " << k;
  }
  double land = 0;
  for (int32_t i = 0; i < g.count(); ++i) land += countryAreaLW(geos, g.getItem(i)->xy);
  EXPECT_GT(land, 140e6);
  EXPECT_LT(land, 155e6);
}
