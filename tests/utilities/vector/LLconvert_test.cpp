// The coordinate converter and the projection change of files, without the
// running program: one point both ways against the OS test points and
// cs2cs, the converter's validity marks, delay and copy text; drawings, KML
// and GPX in the three change modes against ogr2ogr, the outputs read by
// GDAL, the refusals, and an image against gdalwarp.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "layers/ui/r_projChoose.h"
#include "platform/vcl/application.h"
#include "tests/common/kvtest.h"
#include "tests/coords/coords_fixture.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_pickers.h"
#include "utilities/vector/r_LLpanel.h"

using namespace korvane;

namespace {

const char* kWgs84LC = "+proj=lonlat +datum=WGS84 +no_defs";
const char* kBngHelmertLC =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";
const char* kIrishLC = "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 "
                       "+a=6377340.189 +rf=299.3249646 "
                       "+towgs84=482.5,-130.6,564.6,-1.042,-0.214,-0.631,8.15 +units=m +no_defs";

// cs2cs of one point between two PROJ definitions.
bool cs2csLC(const std::string& from, const std::string& to, double a, double b, double& outA,
             double& outB) {
  char line[96];
  std::snprintf(line, sizeof line, "%.12f %.12f\n", a, b);
  const auto r = kvtest::runTool({"cs2cs", "-f", "%.9f", from, "+to", to}, line);
  if (r.exitCode != 0) return false;
  std::istringstream in(r.out);
  std::string sa, sb;
  if (!(in >> sa >> sb) || sa == "*" || sa == "inf") return false;
  outA = std::stod(sa);
  outB = std::stod(sb);
  return true;
}

// Pumps the main loop until done; false after the time limit.
template <class F> bool pumpLC(F done, int ms = 30000) {
  Tapplication& app = Application();
  const uint32_t until = app.TickCount() + uint32_t(ms);
  const uint64_t limit = app.CallLater(uint32_t(ms) + 1, [] {});
  bool ok = true;
  while (!done()) {
    if (app.TickCount() > until) {
      ok = false;
      break;
    }
    app.HandleMessage();
  }
  app.CancelCall(limit);
  return ok;
}

class LLconvert : public kvcoords::CoordsTest {
protected:
  void SetUp() override {
    kvcoords::CoordsTest::SetUp();
    dir = kvtest::freshDir("llconvert");
  }
  std::string dir;
};

// Sets the converter's system as its chooser does.
void chooseLC(TcoordPanel& p, int32_t type, int32_t epsg) {
  if (type == p_epsg)
    p.LL->setEpsg(epsg);
  else
    p.LL->setProj(type);
}

void entriesLC(TcoordPanel& p, double lat, double Long) {
  p.latEdit->setangle(lat);
  p.longEdit->setangle(Long);
}

Txyvalues ringLC(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// A drawing of a polygon, a line and a point in longitude/latitude.
void llDrawingLC(TgobArray& g) {
  g.clear();
  g.add(o_polyGon, ringLC(-3.5, 55.5, -3.0, 56.0));
  g.add(o_line, Txyvalues{{-2.0, 52.0}, {-1.5, 52.5}, {-1.0, 52.25}});
  g.add(o_point, Txyvalues{{-0.12, 51.5}});
  for (int32_t i = 0; i < g.count(); ++i)
    g.getItem(i)->setcol(col_caption, "ob" + std::to_string(i + 1));
  g.updateBounds();
}

// ogr2ogr's points of a file, converted, in file order, as "x y" pairs.
bool ogrPointsLC(const std::string& file, const std::string& from, const std::string& to,
                 Txyvalues& out) {
  const std::string csv = file + ".csv";
  std::filesystem::remove(csv);
  const auto r = kvtest::runTool(
      {"ogr2ogr", "-f", "CSV", csv, file, "-s_srs", from, "-t_srs", to, "-lco", "GEOMETRY=AS_WKT"});
  if (r.exitCode != 0) return false;
  const std::string text = kvtest::readFile(csv);
  out.clear();
  // Every number pair inside the WKT texts.
  for (size_t i = 0; i < text.size();) {
    const size_t open = text.find('(', i);
    if (open == std::string::npos) break;
    size_t close = text.find(')', open);
    if (close == std::string::npos) break;
    std::string inner = text.substr(open + 1, close - open - 1);
    while (!inner.empty() && inner[0] == '(') inner.erase(0, 1);
    std::istringstream s(inner);
    std::string pair;
    while (std::getline(s, pair, ',')) {
      std::istringstream ps(pair);
      double x = 0, y = 0;
      if (ps >> x >> y) out.push_back({x, y});
    }
    i = close + 1;
  }
  return !out.empty();
}

void allPointsLC(TgobArray& g, Txyvalues& out) {
  out.clear();
  for (int32_t i = 0; i < g.count(); ++i)
    for (const Txyvalues& part : g.getItem(i)->xy)
      for (const xyrec& p : part) out.push_back(p);
}

} // namespace

// ---- the coordinate converter ---------------------------------------------------

TEST_F(LLconvert, OnePointBothWaysAgreesWithTheReferences) {
  KV_NEED_EPSG_DB();
  if (!kvtest::haveTool("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  TcoordPanel p(nullptr);
  struct Case {
    const char* id;
    int32_t type, epsg;
    const char* target; // PROJ definition of the same operation
    double Long, lat;
  };
  const Case cases[] = {
      {"gb-helmert", p_UKgrid, 27700, kBngHelmertLC, -3.25, 55.5},
      {"irish", p_irish, 29902, kIrishLC, -6.26, 53.35},
      {"itm", p_irishtm, 2157,
       "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=0.99982 +x_0=600000 +y_0=750000 +ellps=GRS80", -9.05,
       53.27},
      {"rd-new", p_dutch, 28992,
       "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k=0.9999079 "
       "+x_0=155000 +y_0=463000 +ellps=bessel "
       "+towgs84=565.417,50.3319,465.552,-0.398957,0.343988,-1.8774,4.0725",
       5.1, 52.1},
      {"lambert-93", p_epsg, 2154,
       "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
       2.35, 48.85},
      {"web-mercator", p_webmercator, 3857,
       "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +nadgrids=@null",
       -3.25, 55.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    chooseLC(p, c.type, c.epsg);
    double X = 0, Y = 0;
    ASSERT_TRUE(cs2csLC(kWgs84LC, c.target, c.Long, c.lat, X, Y));
    entriesLC(p, c.lat, c.Long);
    p.convert(1);
    EXPECT_TRUE(p.isValid());
    EXPECT_NEAR(p.x, X, 1e-3);
    EXPECT_NEAR(p.y, Y, 1e-3);
    // Back from the grid: the boxes hold X and Y to the millimetre.
    p.xedit->setText(osNumbers().DoubleToString(X, 3));
    p.yEdit->setText(osNumbers().DoubleToString(Y, 3));
    p.convert(2);
    EXPECT_TRUE(p.isValid());
    double lo = 0, la = 0;
    ASSERT_TRUE(cs2csLC(c.target, kWgs84LC, p.x, p.y, lo, la));
    // 2e-8 degrees (2 mm): the datum shift is inverted exactly, so that it
    // goes back to the grid, where PROJ negates the shift's parameters.
    EXPECT_NEAR(p.Long, lo, 2e-8);
    EXPECT_NEAR(p.lat, la, 2e-8);
  }
  // The database's 3035 is a projection the engine does not have: it is
  // marked not converted rather than given a wrong number.
  chooseLC(p, p_epsg, 3035);
  entriesLC(p, 52, 10);
  p.convert(1);
  EXPECT_FALSE(p.isValid());
}

TEST_F(LLconvert, GbNationalGridWithOstnMatchesTheOsTestPoints) {
  if (!useOstn()) GTEST_SKIP() << "OSTN15 shift files are absent from the shared data folder";
  TcoordPanel p(nullptr);
  const struct {
    const char* id;
    double lat, Long, E, N;
  } points[] = {
      {"TP01", 49.92226393730, -6.29977752014, 91492.146, 11318.804},
      {"TP02", 49.96006137820, -5.20304609998, 170370.718, 11572.405},
      {"TP03", 50.43885825610, -4.10864563561, 250359.811, 62016.569},
  };
  for (const auto& t : points) {
    SCOPED_TRACE(t.id);
    entriesLC(p, t.lat, t.Long);
    p.convert(1);
    EXPECT_NEAR(p.x, t.E, 1e-3);
    EXPECT_NEAR(p.y, t.N, 1e-3);
    p.xedit->setText(osNumbers().DoubleToString(t.E, 3));
    p.yEdit->setText(osNumbers().DoubleToString(t.N, 3));
    p.convert(2);
    // A millimetre is about 1e-8 degrees.
    EXPECT_NEAR(p.lat, t.lat, 2e-8);
    EXPECT_NEAR(p.Long, t.Long, 2e-8);
  }
}

TEST_F(LLconvert, ConverterMarksDelaysAndCopies) {
  TcoordPanel p(nullptr);
  // 0, 0 on GB National Grid is no place on the grid.
  EXPECT_FALSE(p.isValid());
  EXPECT_FALSE(p.xedit->valid());
  EXPECT_FALSE(p.yEdit->valid());
  EXPECT_FALSE(p.copyLLBut->enabled());
  EXPECT_FALSE(p.copyXYbut->enabled());
  // Two changes within the delay convert once.
  entriesLC(p, 55.5, -3.25);
  const int32_t before = p.conversions;
  p.doClick(p.latEdit);
  p.doClick(p.longEdit);
  ASSERT_TRUE(pumpLC([&] { return p.conversions > before && !p.timer->Enabled(); }));
  EXPECT_EQ(p.conversions, before + 1);
  EXPECT_TRUE(p.isValid());
  EXPECT_TRUE(p.copyLLBut->enabled());
  EXPECT_EQ(p.llText(), "55.5 -3.25");
  const double x = p.x, y = p.y;
  EXPECT_EQ(p.xyText(), osNumbers().DoubleToString(x, 3) + " " + osNumbers().DoubleToString(y, 3));
  // A change of system keeps X and Y and recomputes latitude and longitude.
  p.LL->setProj(p_webmercator);
  p.doClick(p.projPanel);
  ASSERT_TRUE(pumpLC([&] { return p.conversions > before + 1 && !p.timer->Enabled(); }));
  EXPECT_EQ(p.xedit->text(), osNumbers().DoubleToString(x, 3));
  EXPECT_EQ(p.x, osNumbers().StrToDouble(p.xedit->text()));
  EXPECT_EQ(p.y, osNumbers().StrToDouble(p.yEdit->text()));
  TlatLong2 web;
  web.setProj(p_webmercator);
  double lo = 0, la = 0;
  web.getLL(p.x, p.y, lo, la);
  EXPECT_NEAR(p.latEdit->angle(), la, 1e-6);
  EXPECT_NEAR(p.longEdit->angle(), lo, 1e-6);
}

// ---- projection change of files -------------------------------------------------

namespace {

// Opens a file in the section for a change and sets both systems.
bool openLC(TLLpanel& section, int32_t mode, const std::string& file, const TLLsystem& first,
            const TLLsystem& second) {
  if (!section.openFile(mode, file)) return false;
  TprojOptions2& o = *section.projOptions;
  if (!o.isLatLong) {
    o.projType = first.projType;
    o.epsgCode = first.epsgCode;
  }
  o.projType2 = second.projType;
  o.epsgcode2 = second.epsgCode;
  return true;
}

// British National Grid polygons (one with a hole) and their shapefile.
void gridDrawingLC(TgobArray& g) {
  g.clear();
  g.add(o_polyGon, TpolyXyValues{ringLC(130000, 520000, 150000, 540000),
                                 ringLC(135000, 525000, 140000, 530000)});
  g.add(o_polyGon, ringLC(120000, 500000, 121000, 501000));
  g.getItem(0)->setcol(col_caption, "moor");
  g.getItem(1)->setcol(col_caption, "park");
  g.updateBounds();
}

// The same points, each within tol of one of the other list (a shapefile
// may turn rings the other way round).
void expectSameLC(const Txyvalues& got, const Txyvalues& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    double best = HUGE_VAL;
    for (const xyrec& w : want)
      best = std::min(best, std::max(std::fabs(got[k].x - w.x), std::fabs(got[k].y - w.y)));
    EXPECT_LE(best, tol) << "point " << k << " " << got[k].x << " " << got[k].y;
  }
}

bool readDraLC(const std::string& file, TgobArray& g) {
  TreadDra2 r;
  return r.Read(g, file);
}

} // namespace

TEST_F(LLconvert, DrawingsAgreeWithOgr2ogrInEveryModeAndTheOutputsReadInGdal) {
  KV_NEED_EPSG_DB();
  for (const char* tool : {"ogr2ogr", "ogrinfo", "gdalsrsinfo"})
    if (!kvtest::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TgobArray grid, ll;
  gridDrawingLC(grid);
  llDrawingLC(ll);
  ll.delete_(2); // polygons and lines only: one shapefile layer each
  const std::string gridDra = dir + "grid.dra", gridShp = dir + "grid.shp";
  const std::string llDra = dir + "ll.dra", llShp = dir + "llpoly.shp";
  ASSERT_TRUE(writeDrawingFile(grid, gridDra));
  ASSERT_TRUE(SaveVectorFile(grid, 0, gridShp));
  ASSERT_TRUE(writeDrawingFile(ll, llDra));
  TgobArray llPolys;
  llPolys.add(o_polyGon, ll.getItem(0)->xy);
  ASSERT_TRUE(SaveVectorFile(llPolys, 0, llShp));
  TLLpanel section(nullptr, nullptr);
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  const TLLsystem bng{p_UKgrid, 27700}, irish{p_irish, 29902}, raw{p_latlong_wgs84, 4326};
  struct Case {
    const char* id;
    int32_t mode;
    const std::string* source;
    const std::string* judgeSource; // the same objects as a shapefile for ogr2ogr
    TLLsystem first, second;
    const char *from, *to;
    const char* out;
  };
  const Case cases[] = {
      {"mode2", 2, &llDra, &llShp, bng, raw, kWgs84LC, kBngHelmertLC, "m2.dra"},
      {"mode3", 3, &gridDra, &gridShp, bng, raw, kBngHelmertLC, kWgs84LC, "m3.shp"},
      {"mode5", 5, &gridDra, &gridShp, bng, irish, kBngHelmertLC, kIrishLC, "m5.dra"},
      {"mode5-raw", 5, &gridDra, &gridShp, bng, raw, kBngHelmertLC, kWgs84LC, "m5.dra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    said.clear();
    ASSERT_TRUE(openLC(section, c.mode, *c.source, c.first, c.second)) << said;
    const std::string out = dir + c.out;
    ASSERT_TRUE(section.projOptions->saveTo(out)) << said;
    Txyvalues want, got;
    ASSERT_TRUE(ogrPointsLC(*c.judgeSource, c.from, c.to, want));
    if (osFileTypes().getFileType(out) == file_shp) {
      ASSERT_TRUE(ogrPointsLC(out, "EPSG:4326", "EPSG:4326", got));
      const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", dir + "m3.prj"});
      EXPECT_NE(srs.out.find("EPSG:4326"), std::string::npos) << srs.out;
    } else {
      TgobArray back;
      ASSERT_TRUE(readDraLC(out, back));
      TgobArray polys;
      for (int32_t i = 0; i < back.count(); ++i)
        if (back.getItem(i)->obType() == o_polyGon) polys.add(o_polyGon, back.getItem(i)->xy);
      allPointsLC(polys, got);
      const TLLsystem now = c.mode == 2 ? c.first : c.second;
      TreadDra2 head;
      ASSERT_TRUE(head.Open(out));
      EXPECT_EQ(head.gobArray().getIni().readString("context", "projection", ""),
                projString(now.projType, ownEpsgCode(now)));
    }
    const bool degrees = c.mode == 3 || (c.mode == 5 && c.second.projType == p_latlong_wgs84);
    expectSameLC(got, want, degrees ? 1e-8 : 1e-3);
  }
  // KML and GPX outputs read in GDAL.
  for (const char* name : {"m3.kml", "m3.gpx"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(openLC(section, 3, gridDra, bng, raw));
    ASSERT_TRUE(section.projOptions->saveTo(dir + name)) << said;
    const auto info = kvtest::runTool({"ogrinfo", "-ro", "-al", "-so", dir + name});
    EXPECT_EQ(info.exitCode, 0) << info.err;
  }
  // Mode 5 offers the exchange formats only for a longitude/latitude target.
  ASSERT_TRUE(openLC(section, 5, gridDra, bng, irish));
  EXPECT_FALSE(section.projOptions->outputTypes().test(file_shp));
  section.projOptions->projType2 = p_latlong_wgs84;
  EXPECT_TRUE(section.projOptions->outputTypes().test(file_kml));
}

TEST_F(LLconvert, GpxInLongitudeAndLatitudeGoesOnlyToTheSecondSystem) {
  KV_NEED_EPSG_DB();
  if (!kvtest::haveTool("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  const std::string gpx = dir + "walk.gpx";
  kvtest::writeFile(gpx, "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"t\">\n"
                         "<wpt lat=\"53.35\" lon=\"-6.26\"><name>start</name></wpt>\n"
                         "<rte><name>r</name><rtept lat=\"53.30\" lon=\"-6.30\"/>"
                         "<rtept lat=\"53.40\" lon=\"-6.20\"/></rte>\n</gpx>\n");
  TLLpanel section(nullptr, nullptr);
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  settings().writestring("preferences", "projection", "France RGF93 / Lambert-93");
  ASSERT_TRUE(section.openFile(5, gpx)) << said;
  TprojOptions2& o = *section.projOptions;
  EXPECT_TRUE(o.isLatLong);
  EXPECT_EQ(o.projType, p_latlong_wgs84);
  EXPECT_FALSE(o.projBox->enabled());
  o.projType2 = p_irish;
  o.epsgcode2 = 29902;
  const std::string out = dir + "walk.dra";
  ASSERT_TRUE(o.saveTo(out)) << said;
  TgobArray back;
  ASSERT_TRUE(readDraLC(out, back));
  Txyvalues got;
  allPointsLC(back, got);
  const double in[][2] = {{-6.26, 53.35}, {-6.30, 53.30}, {-6.20, 53.40}};
  ASSERT_EQ(got.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    double X = 0, Y = 0;
    ASSERT_TRUE(cs2csLC(kWgs84LC, kIrishLC, in[k][0], in[k][1], X, Y));
    bool found = false;
    for (const xyrec& p : got) found |= std::fabs(p.x - X) < 1e-3 && std::fabs(p.y - Y) < 1e-3;
    EXPECT_TRUE(found) << "point " << k;
  }
}

TEST_F(LLconvert, RefusalsAndFailuresWriteNothingAndSaySo) {
  KV_NEED_EPSG_DB();
  TLLpanel section(nullptr, nullptr);
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  // Mode 2 takes a longitude/latitude extent only: x1 = -185 is refused,
  // x2 = 184.99 taken.
  const struct {
    double x1, x2;
    bool ok;
  } extents[] = {{-185, 10, false}, {-184.99, 10, true}, {0, 184.99, true}, {0, 185, false}};
  for (const auto& e : extents) {
    SCOPED_TRACE(e.x1);
    TgobArray g;
    g.add(o_line, Txyvalues{{e.x1, 10}, {e.x2, 20}});
    const std::string f = dir + "extent.dra";
    ASSERT_TRUE(writeDrawingFile(g, f));
    said.clear();
    EXPECT_EQ(section.openFile(2, f), e.ok);
    EXPECT_EQ(said.empty(), e.ok) << said;
    if (!e.ok) {
      EXPECT_EQ(said, "The coordinates of this file exceed lat/long ranges");
    }
  }
  // An image without calibration.
  const std::string bmp = dir + "plain.bmp";
  {
    Tbitmap b(8, 8);
    ASSERT_TRUE(BMsave(b, bmp));
  }
  said.clear();
  EXPECT_FALSE(section.openFile(5, bmp));
  EXPECT_EQ(said, "This file is not calibrated");
  // One point outside the target's range: nothing is written and the
  // object is named.
  TgobArray g;
  llDrawingLC(g);
  g.add(o_point, Txyvalues{{100, 10}});
  g.getItem(3)->setcol(col_caption, "far away");
  const std::string src = dir + "far.dra", out = dir + "far-out.dra";
  ASSERT_TRUE(writeDrawingFile(g, src));
  ASSERT_TRUE(openLC(section, 2, src, {p_UKgrid, 27700}, {}));
  said.clear();
  EXPECT_FALSE(section.projOptions->saveTo(out));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_NE(said.find("1 object does not convert"), std::string::npos) << said;
  EXPECT_NE(said.find("object 4 (\"far away\")"), std::string::npos) << said;
  EXPECT_NE(said.find(out), std::string::npos) << said;
  // A write that fails names the file and leaves the panel open.
  ASSERT_TRUE(openLC(section, 3, src, {p_latlong_wgs84, 4326}, {}));
  said.clear();
  EXPECT_FALSE(section.projOptions->saveTo(dir + "missing/folder.dra"));
  EXPECT_NE(said.find("missing/folder.dra"), std::string::npos) << said;
  EXPECT_NE(section.projOptions, nullptr);
}

TEST_F(LLconvert, AStoredSystemWithoutAnEntryShowsAsEpsgAndIsUsed) {
  KV_NEED_EPSG_DB();
  settings().writestring("preferences", "projection", "France RGF93 / Lambert-93");
  settings().writestring("preferences", "projection2", "raw latitude and longitude (WGS84)");
  TgobArray g;
  g.add(o_point, Txyvalues{{652469.02, 6862035.26}});
  const std::string f = dir + "paris.dra";
  ASSERT_TRUE(writeDrawingFile(g, f));
  TLLpanel section(nullptr, nullptr);
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  ASSERT_TRUE(section.openFile(5, f)) << said;
  TprojOptions2& o = *section.projOptions;
  EXPECT_EQ(o.projType, p_epsg);
  EXPECT_EQ(o.epsgCode, 2154);
  EXPECT_EQ(o.projBox->getselId(), p_epsg);
  EXPECT_TRUE(o.epsgBox->Visible());
  EXPECT_EQ(o.epsgBox->epsgCode(), 2154);
  const std::string out = dir + "paris-ll.dra";
  ASSERT_TRUE(o.saveTo(out)) << said;
  TgobArray back;
  ASSERT_TRUE(readDraLC(out, back));
  EXPECT_NEAR(back.getItem(0)->xy[0][0].x, 2.3522, 1e-3);
  EXPECT_NEAR(back.getItem(0)->xy[0][0].y, 48.8566, 1e-3);
}

namespace {

// The four corner numbers of gdalinfo's "Upper Left" and "Lower Right".
bool cornersLC(const std::string& file, double& x1, double& y2, double& x2, double& y1, int& w,
               int& h) {
  const auto r = kvtest::runTool({"gdalinfo", file});
  if (r.exitCode != 0) return false;
  auto after = [&](const char* key, double& a, double& b) {
    const size_t at = r.out.find(key);
    return at != std::string::npos &&
           std::sscanf(r.out.c_str() + at + std::strlen(key), " ( %lf , %lf", &a, &b) == 2;
  };
  const size_t sz = r.out.find("Size is ");
  return sz != std::string::npos &&
         std::sscanf(r.out.c_str() + sz, "Size is %d, %d", &w, &h) == 2 &&
         after("Upper Left", x1, y2) && after("Lower Right", x2, y1);
}

} // namespace

TEST_F(LLconvert, ACalibratedGeoTiffLandsWhereGdalwarpPutsIt) {
  KV_NEED_EPSG_DB();
  for (const char* tool : {"gdal_translate", "gdalwarp", "gdalinfo"})
    if (!kvtest::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string bmp = dir + "scan.bmp", tif = dir + "scan.tif";
  {
    Tbitmap b(64, 64);
    ASSERT_TRUE(BMsave(b, bmp));
  }
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:27700",
                             "-a_ullr", "300000", "700000", "310000", "690000", bmp, tif})
                .exitCode,
            0);
  TLLpanel section(nullptr, nullptr);
  std::string said;
  section.onMessage = [&](const std::string& m) { said = m; };
  ASSERT_TRUE(openLC(section, 3, tif, {p_UKgrid, 27700}, {})) << said;
  EXPECT_FALSE(section.projOptions->outputTypes().test(file_dra));
  const std::string out = dir + "scan-ll.tif", ref = dir + "scan-ref.tif";
  ASSERT_TRUE(section.projOptions->saveTo(out)) << said;
  double ax1 = 0, ay2 = 0, ax2 = 0, ay1 = 0;
  int w = 0, h = 0;
  ASSERT_TRUE(cornersLC(out, ax1, ay2, ax2, ay1, w, h));
  ASSERT_EQ(kvtest::runTool({"gdalwarp", "-q", "-t_srs", "EPSG:4326", "-ts", std::to_string(w),
                             std::to_string(h), tif, ref})
                .exitCode,
            0);
  double bx1 = 0, by2 = 0, bx2 = 0, by1 = 0;
  int w2 = 0, h2 = 0;
  ASSERT_TRUE(cornersLC(ref, bx1, by2, bx2, by1, w2, h2));
  const double px = (bx2 - bx1) / w, py = (by2 - by1) / h;
  EXPECT_NEAR(ax1, bx1, px);
  EXPECT_NEAR(ax2, bx2, px);
  EXPECT_NEAR(ay1, by1, py);
  EXPECT_NEAR(ay2, by2, py);
}
