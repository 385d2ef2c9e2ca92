// The Ordnance Survey cartography on MasterMap Topography converted from GML:
// two scales against stored pictures, fill colours inside the areas, areas
// that are never drawn, symbols that vanish below 4 pixels while trees stay,
// and the size conversions' one-pixel floor. The renderer's MasterMap layer
// draws the same picture from the library folder.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerPredefined.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"
#include "uk/r_gml.h"
#include "uk/r_osDraw.h"
#include "uk/r_simpleText.h"
#include "uk/r_ukData.h"
#include "uk/r_ukRender.h"
#include "uk/r_vecDir.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A fresh documents folder and settings file for the libraries.
struct OdHome {
  std::string dir, keepDocs;
  OdHome() {
    dir = kvtest::freshDir("odhome");
    keepDocs = osFiles().documents;
    osFiles().documents = dir + "Documents/";
    fsettings.reset();
    initSettings(dir + "settings.ini");
  }
  ~OdHome() {
    osFiles().documents = keepDocs;
    fsettings.reset();
  }
};

std::string odRing(double x1, double y1, double x2, double y2) {
  auto p = [](double x, double y) { return std::to_string(x) + "," + std::to_string(y) + " "; };
  return p(x1, y1) + p(x2, y1) + p(x2, y2) + p(x1, y2) + p(x1, y1);
}

std::string odArea(const char* fid, const char* group, const char* term, const char* make,
                   const std::string& ring) {
  return std::string("<osgb:topographicMember><osgb:TopographicArea fid=\"") + fid +
         "\"><osgb:featureCode>1</osgb:featureCode><osgb:theme>Land</osgb:theme>"
         "<osgb:descriptiveGroup>" +
         group + "</osgb:descriptiveGroup>" +
         (*term ? std::string("<osgb:descriptiveTerm>") + term + "</osgb:descriptiveTerm>" : "") +
         "<osgb:make>" + make +
         "</osgb:make><osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing>"
         "<gml:coordinates>" +
         ring +
         "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></osgb:polygon>"
         "</osgb:TopographicArea></osgb:topographicMember>\n";
}

std::string odPoint(const char* fid, const char* group, const char* term, const char* make,
                    double x, double y) {
  return std::string("<osgb:topographicMember><osgb:TopographicPoint fid=\"") + fid +
         "\"><osgb:featureCode>1</osgb:featureCode><osgb:theme>Land</osgb:theme>"
         "<osgb:descriptiveGroup>" +
         group + "</osgb:descriptiveGroup>" +
         (*term ? std::string("<osgb:descriptiveTerm>") + term + "</osgb:descriptiveTerm>" : "") +
         (*make ? std::string("<osgb:make>") + make + "</osgb:make>" : "") +
         "<osgb:point><gml:Point><gml:coordinates>" + std::to_string(x) + "," + std::to_string(y) +
         "</gml:coordinates></gml:Point></osgb:point></osgb:TopographicPoint>"
         "</osgb:topographicMember>\n";
}

// One tile: a building with its outline, foreshore, rock, woodland, a
// positioned tree, a structure point, a spot height and a water name.
std::string odMasterMapGml() {
  std::string g = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osgb:FeatureCollection "
                  "xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
                  "xmlns:gml=\"http://www.opengis.net/gml\" fid=\"GDS-1\">\n";
  g += odArea("a1", "Building", "", "Manmade", odRing(1020, 2020, 1120, 2120));
  g += odArea("a2", "Tidal Water", "Foreshore", "Natural", odRing(1150, 2020, 1250, 2120));
  g += odArea("a3", "Natural Environment", "Rock", "Natural", odRing(1280, 2020, 1380, 2120));
  g += odArea("a4", "Natural Environment", "Nonconiferous Trees", "Natural",
              odRing(1020, 2160, 1200, 2280));
  g += "<osgb:topographicMember><osgb:TopographicLine fid=\"l1\"><osgb:featureCode>1"
       "</osgb:featureCode><osgb:theme>Buildings</osgb:theme><osgb:descriptiveGroup>Building"
       "</osgb:descriptiveGroup><osgb:descriptiveTerm>Outline</osgb:descriptiveTerm>"
       "<osgb:physicalPresence>Obstructing</osgb:physicalPresence><osgb:make>Manmade</osgb:make>"
       "<osgb:polyline><gml:LineString><gml:coordinates>" +
       odRing(1020, 2020, 1120, 2120) +
       "</gml:coordinates></gml:LineString></osgb:polyline></osgb:TopographicLine>"
       "</osgb:topographicMember>\n";
  g += odPoint("p1", "General Feature", "Positioned Nonconiferous Tree", "Natural", 1300, 2200);
  g += odPoint("p2", "Structure", "", "Manmade", 1250, 2200);
  g += odPoint("p3", "Terrain And Height", "Spot Height", "", 1350, 2200);
  g += "<osgb:cartographicMember><osgb:CartographicText fid=\"t1\"><osgb:featureCode>1"
       "</osgb:featureCode><osgb:theme>Water</osgb:theme><osgb:anchorPosition>4"
       "</osgb:anchorPosition><osgb:height>8</osgb:height><osgb:orientation>0</osgb:orientation>"
       "<osgb:textString>River</osgb:textString><osgb:descriptiveGroup>Inland Water"
       "</osgb:descriptiveGroup><osgb:point><gml:Point><gml:coordinates>1300,2230"
       "</gml:coordinates></gml:Point></osgb:point></osgb:CartographicText>"
       "</osgb:cartographicMember>\n";
  return g + "</osgb:FeatureCollection>\n";
}

struct OdView {
  Tbm24 bm;
  Tview view;
  OdView(double mp) {
    bm.setsize(800, 600);
    bm.fillBlack();
    view.box = TRect{0, 0, 800, 600};
    view.setppmm(96 / 25.4);
    view.setmp(mp);
    view.centrex = 1200;
    view.centrey = 2150;
    view.canvas = bm.canvas();
    view.setbm24(&bm);
  }
  std::array<int, 3> at(double x, double y) {
    int32_t px = 0, py = 0;
    view.screenXY(x, y, px, py);
    if (px < 0 || py < 0 || px >= 800 || py >= 600) return {-1, -1, -1};
    const uint8_t* p = bm.rowPt(py) + 3 * px;
    return {p[2], p[1], p[0]};
  }
  // Pixels of a colour in the square of `r` pixels about a ground point.
  int32_t around(double x, double y, int32_t r, std::array<int, 3> colour) {
    int32_t px = 0, py = 0, n = 0;
    view.screenXY(x, y, px, py);
    for (int32_t j = py - r; j <= py + r; ++j)
      for (int32_t i = px - r; i <= px + r; ++i) {
        if (i < 0 || j < 0 || i >= 800 || j >= 600) continue;
        const uint8_t* p = bm.rowPt(j) + 3 * i;
        n += std::array<int, 3>{p[2], p[1], p[0]} == colour;
      }
    return n;
  }
};

using Rgb = std::array<int, 3>;

TEST(OsDraw, MasterMapDrawsItsFillsLinesSymbolsAndTexts) {
  OdHome home;
  const std::string dir = uklib::UKdataDir(uklib::os_mastermap);
  kvtest::writeFile(dir + "TQ3779.gml", odMasterMapGml());
  TvecDir vd(dir, file_gml, gml_master, false);
  ASSERT_EQ(vd.count(), 1);
  const struct {
    double mp;
    const char* golden;
    bool smallSymbols; // 1.5 m symbols reach 4 pixels
  } cases[] = {{0.5, "tests/uk/golden/os_mm_05.png", false},
               {0.3, "tests/uk/golden/os_mm_03.png", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    OdView v(c.mp);
    TosDraw draw;
    draw.DrawMasterMap(v.view, vd);
    EXPECT_EQ(v.at(1100, 2070), (Rgb{255, 245, 240})); // building
    EXPECT_EQ(v.at(1200, 2070), (Rgb{128, 128, 128})); // foreshore
    EXPECT_EQ(v.at(1300, 2070), (Rgb{255, 255, 255})); // rock: never drawn
    EXPECT_EQ(v.at(1270, 2140), (Rgb{255, 255, 255})); // background
    // The building outline: black, 0.35 mm.
    EXPECT_EQ(v.at(1120, 2070), (Rgb{0, 0, 0}));
    // Woodland: its base colour with tree symbols over it.
    EXPECT_GT(v.around(1110, 2220, 40, Rgb{230, 255, 240}), 200);
    EXPECT_LT(v.around(1110, 2220, 40, Rgb{230, 255, 240}), 81 * 81);
    // The positioned tree (6 m) stays; the structure point (1.5 m) needs 4 px.
    EXPECT_GT(v.around(1300, 2200, 6, Rgb{60, 200, 60}), 4);
    EXPECT_EQ(v.around(1250, 2200, 4, Rgb{0, 0, 0}) > 0, c.smallSymbols);
    // The water name in blue.
    EXPECT_GT(v.around(1300, 2230, 20, Rgb{100, 100, 255}), 0);
    const std::string shot = kvtest::freshDir("odpng") + "mm.png";
    ASSERT_TRUE(writePng(shot, *v.bm.bitmap()));
    EXPECT_TRUE(kvtest::matchesReference(shot, c.golden, 0, 0));
    // The renderer's MasterMap layer draws the library folder the same way.
    OdView r(c.mp);
    TukRender render;
    TpredefinedOptions po;
    po.predefined = uklib::os_mastermap;
    po.intensity = 100;
    render.Draw(po, r.view);
    const std::string shot2 = kvtest::freshDir("odpng2") + "mm.png";
    ASSERT_TRUE(writePng(shot2, *r.bm.bitmap()));
    EXPECT_EQ(kvtest::differingPixels(shot, shot2), 0);
  }
}

// VectorMap Local features for the GML converter: areas, roads, lines,
// points and texts by feature code.
std::string vmlFeature(const char* tag, int32_t code, const std::string& geom,
                       const std::string& extra = "") {
  return std::string("<os:featureMember><local:") + tag + "><local:featureCode>" +
         std::to_string(code) + "</local:featureCode>" + geom + extra + "</local:" + tag +
         "></os:featureMember>\n";
}

std::string vmlLine(std::initializer_list<double> xy) {
  std::string s;
  for (double v : xy) s += std::to_string(v) + " ";
  return "<local:polyline><gml:LineString><gml:posList srsDimension=\"2\">" + s +
         "</gml:posList></gml:LineString></local:polyline>";
}

std::string vmlArea(double x1, double y1, double x2, double y2) {
  auto p = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y) + " "; };
  return "<local:polygon><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList "
         "srsDimension=\"2\">" +
         p(x1, y1) + p(x2, y1) + p(x2, y2) + p(x1, y2) + p(x1, y1) +
         "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></local:polygon>";
}

std::string vmlPoint(const char* tag, double x, double y) {
  return std::string("<local:") + tag + "><gml:Point><gml:pos srsDimension=\"2\">" +
         std::to_string(x) + " " + std::to_string(y) + "</gml:pos></gml:Point></local:" + tag + ">";
}

std::string vmlGml() {
  std::string g = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<os:FeatureCollection "
                  "xmlns:os=\"http://namespaces.os.uk/product/1.0\" "
                  "xmlns:local=\"http://namespaces.os.uk/product/1.0/local/vml\" "
                  "xmlns:gml=\"http://www.opengis.net/gml/3.2\" gml:id=\"c1\">\n";
  g += vmlFeature("Area", 15500, vmlArea(820, 860, 950, 980));
  g += vmlFeature("RoadCLine", 15780, vmlLine({800, 1120, 1200, 1120}),
                  "<local:drawLevel>0</local:drawLevel>");
  g += vmlFeature("RoadCLine", 15750, vmlLine({800, 1050, 1200, 1050}),
                  "<local:drawLevel>0</local:drawLevel>");
  g += vmlFeature("RoadCLine", 15710, vmlLine({1100, 850, 1100, 1150}),
                  "<local:drawLevel>0</local:drawLevel>");
  g += vmlFeature("RoadCLine", 15723, vmlLine({900, 1000, 900, 1150}),
                  "<local:drawLevel>0</local:drawLevel>");
  g += vmlFeature("Line", 15400, vmlLine({1000, 880, 1150, 880}));
  g += vmlFeature("Line", 15010, vmlLine({960, 860, 960, 980}));
  g += vmlFeature("VectorMapPoint", 15405, vmlPoint("point", 1050, 900));
  g += vmlFeature("VectorMapPoint", 15110, vmlPoint("point", 1150, 930));
  g += vmlFeature("VectorMapPoint", 15104, vmlPoint("point", 1150, 1000));
  g += vmlFeature("Text", 15804, vmlPoint("anchorPoint", 880, 920),
                  "<local:textString>Wood</local:textString><local:font>1</local:font>"
                  "<local:height>20</local:height><local:anchorPosition>4</local:anchorPosition>"
                  "<local:orientation>0</local:orientation>");
  return g + "</os:FeatureCollection>\n";
}

// Rows of a colour in the column through a ground point, within r pixels.
int32_t odRowsOf(OdView& v, double x, double y, int32_t r, Rgb colour) {
  int32_t px = 0, py = 0, n = 0;
  v.view.screenXY(x, y, px, py);
  for (int32_t j = py - r; j <= py + r; ++j)
    if (j >= 0 && j < 600) {
      const uint8_t* p = v.bm.rowPt(j) + 3 * px;
      n += Rgb{p[2], p[1], p[0]} == colour;
    }
  return n;
}

TEST(OsDraw, VectorMapLocalDrawsRoadsByClassAndContoursOnlyWhenAsked) {
  OdHome home;
  const std::string dir = uklib::UKdataDir(uklib::os_vectormaplocal);
  kvtest::writeFile(dir + "TQ37.gml", vmlGml());
  TvecDir vd(dir, file_gml, gml_local, false);
  ASSERT_EQ(vd.count(), 1);
  const struct {
    double mp;
    const char* golden;
  } cases[] = {{1.42, "tests/uk/golden/os_vml_142.png"}, {0.5, "tests/uk/golden/os_vml_05.png"}};
  for (const auto& c : cases)
    for (const bool contours : {false, true}) {
      SCOPED_TRACE(std::string(c.golden) + (contours ? " contours" : ""));
      OdView v(c.mp);
      v.bm.fillWhite();
      v.view.centrex = 1000;
      v.view.centrey = 1000;
      TosDraw draw;
      draw.withContours = contours;
      draw.DrawVectorLocal(v.view, vd);
      EXPECT_EQ(v.at(850, 880), (Rgb{209, 240, 206}));   // woodland
      EXPECT_EQ(v.at(1100, 1050), (Rgb{255, 255, 255})); // the motorway over the minor road
      EXPECT_EQ(v.at(1000, 1050), (Rgb{255, 243, 181})); // minor road infill
      EXPECT_EQ(v.at(900, 1020), (Rgb{55, 195, 91}));    // A road, primary
      EXPECT_EQ(v.at(1150, 930), (Rgb{255, 255, 255}));  // point feature 15110: never drawn
      EXPECT_EQ(odRowsOf(v, 1075, 880, 3, Rgb{140, 0, 0}) > 0, contours);
      if (c.mp > 1) {
        // Private road: casing 7.1 m = 5 px drawn 6 wide, infill 5 - 2 = 3 drawn 4.
        EXPECT_EQ(odRowsOf(v, 1000, 1120, 8, Rgb{255, 255, 255}) +
                      odRowsOf(v, 1000, 1120, 8, Rgb{80, 80, 80}),
                  6 + 17 - 6);
        EXPECT_EQ(odRowsOf(v, 1000, 1120, 8, Rgb{80, 80, 80}), 2);
      }
      EXPECT_GT(v.around(1150, 1000, 6, Rgb{0, 0, 0}), 0);              // the pylon, 9 m
      EXPECT_EQ(v.around(1050, 900, 3, Rgb{64, 64, 64}) > 0, contours); // spot height
      if (contours) continue;
      const std::string shot = kvtest::freshDir("vmlpng") + "vml.png";
      ASSERT_TRUE(writePng(shot, *v.bm.bitmap()));
      EXPECT_TRUE(kvtest::matchesReference(shot, c.golden, 0, 0));
    }
  // At 3 m per pixel 9 m is 3 pixels: point symbols are gone.
  OdView far(3);
  far.bm.fillWhite();
  far.view.centrex = 1000;
  far.view.centrey = 1000;
  TosDraw draw;
  draw.withContours = true;
  draw.DrawVectorLocal(far.view, vd);
  EXPECT_EQ(far.around(1150, 1000, 4, Rgb{0, 0, 0}), 0);
  EXPECT_EQ(far.around(1050, 900, 4, Rgb{64, 64, 64}), 0);
}

// The VectorMap Local draw's text size factor and letter spacing end with
// it: MasterMap texts drawn afterwards by the same cartography keep their size.
TEST(OsDraw, VectorMapLocalLeavesTheTextDrawerAsItFoundIt) {
  OdHome home;
  kvtest::writeFile(uklib::UKdataDir(uklib::os_vectormaplocal) + "TQ37.gml", vmlGml());
  kvtest::writeFile(uklib::UKdataDir(uklib::os_mastermap) + "TQ3779.gml", odMasterMapGml());
  TvecDir local(uklib::UKdataDir(uklib::os_vectormaplocal), file_gml, gml_local, false);
  TvecDir master(uklib::UKdataDir(uklib::os_mastermap), file_gml, gml_master, false);
  OdView fresh(0.3), after(0.3), scratch(1);
  TosDraw a;
  a.DrawMasterMap(fresh.view, master);
  TosDraw b;
  b.DrawVectorLocal(scratch.view, local);
  EXPECT_EQ(b.st->fiddleFactor, 1);
  EXPECT_EQ(b.st->extraSpace, 0);
  b.DrawMasterMap(after.view, master);
  EXPECT_EQ(fresh.around(1300, 2230, 40, Rgb{100, 100, 255}),
            after.around(1300, 2230, 40, Rgb{100, 100, 255}));
  EXPECT_GT(after.around(1300, 2230, 40, Rgb{100, 100, 255}), 20);
}

// A drawing tile of lines, areas and points with their feature codes.
struct OdOb {
  int32_t type;
  uint32_t code;
  Txyvalues xy;
  const char* caption = "";
};

void odTile(const std::string& file, const std::vector<OdOb>& obs) {
  TgobArray g;
  for (const OdOb& o : obs) {
    Tgob* ob = o.type == o_point ? g.getItem(g.addPoint(o.xy[0].x, o.xy[0].y))
                                 : g.getItem(g.add(o.type, o.xy));
    ob->dataid = o.code;
    ob->fcaption = o.caption;
  }
  g.updateBounds();
  ASSERT_TRUE(SaveDraFile(g, file));
}

Txyvalues odBox(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

// A shapefile made by ogr2ogr from WKT rows with one text attribute.
bool odShapefile(const std::string& shp, const std::string& field,
                 const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string csv = "WKT," + field + "\n";
  for (const auto& [wkt, value] : rows) csv += "\"" + wkt + "\"," + value + "\n";
  const std::string csvFile = shp + ".csv";
  kvtest::writeFile(csvFile, csv);
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", shp, csvFile,
                          "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
             .exitCode == 0;
}

std::string odWktBox(double x1, double y1, double x2, double y2) {
  auto p = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
  return "POLYGON ((" + p(x1, y1) + "," + p(x2, y1) + "," + p(x2, y2) + "," + p(x1, y2) + "," +
         p(x1, y1) + "))";
}

// Rows from the first to the last pixel of a colour set in the column
// through a ground point, within r pixels.
int32_t odRun(OdView& v, double x, double y, int32_t r, const std::vector<Rgb>& colours) {
  int32_t px = 0, py = 0, first = -1, last = -1;
  v.view.screenXY(x, y, px, py);
  for (int32_t j = py - r; j <= py + r; ++j) {
    if (j < 0 || j >= 600) continue;
    const uint8_t* p = v.bm.rowPt(j) + 3 * px;
    for (const Rgb& c : colours)
      if (Rgb{p[2], p[1], p[0]} == c) {
        if (first < 0) first = j;
        last = j;
      }
  }
  return first < 0 ? 0 : last - first + 1;
}

// Casing and infill across a road drawn on white with a black casing: the
// span of black rows in the column through a ground point, and the rows
// inside that span that are not black.
std::pair<int32_t, int32_t> odCasing(OdView& v, double x, double y, int32_t r) {
  int32_t px = 0, py = 0, first = -1, last = -1, black = 0;
  v.view.screenXY(x, y, px, py);
  for (int32_t j = std::max(0, py - r); j <= std::min(599, py + r); ++j) {
    const uint8_t* p = v.bm.rowPt(j) + 3 * px;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
      if (first < 0) first = j;
      last = j;
      ++black;
    }
  }
  return first < 0 ? std::pair{0, 0} : std::pair{last - first + 1, last - first + 1 - black};
}

TEST(OsDraw, OpenMapLocalNamesItsLayersAndRunsOneInfillPassPerRoadClass) {
  KV_NEED_TOOL("ogr2ogr");
  OdHome home;
  const std::string dir = uklib::UKdataDir(uklib::os_openmap);
  odTile(dir + "NT25_Road.dra", {{o_line, 15710, {{800, 1000}, {1200, 1000}}},
                                 {o_line, 15750, {{1000, 850}, {1000, 1150}}}});
  odTile(dir + "NT25_road.dra", {});
  odTile(dir + "NT25_Woodland.dra", {{o_polyGon, 15999, odBox(820, 860, 950, 980)},
                                     {o_polyGon, 15500, odBox(1050, 860, 1180, 980)}});
  odTile(dir + "NT25_Building.dra",
         {{o_polyGon, 15014, odBox(820, 1050, 900, 1120)}, {o_point, 15104, {{1150, 1100}}}});
  const std::string ex = home.dir + "extras/";
  fs::create_directories(ex);
  odTile(ex + "NT25_Settlement_Area.dra", {{o_polyGon, 1, odBox(1050, 1050, 1180, 1140)}});
  const std::string forest = home.dir + "forest.shp";
  ASSERT_TRUE(odShapefile(forest, "IFT_IOA", {{odWktBox(830, 870, 940, 970), "Conifer"}}));
  const std::string roads = home.dir + "roads.shp";
  ASSERT_TRUE(odShapefile(roads, "NAME", {{"LINESTRING (800 1130,1200 1130)", "track"}}));

  TvecDir vd(dir, file_dra, false);
  TvecDir extras(ex, file_dra, false);
  TosDraw::initOpenMap(vd, extras);
  std::map<std::string, int32_t> cats;
  for (int32_t i = 0; i < vd.count(); ++i)
    cats[fs::path(vd.getTile(i)->name).filename().string()] = vd.getTile(i)->category;
  EXPECT_EQ(cats["NT25_Road.dra"], 8);
  EXPECT_EQ(cats["NT25_road.dra"], 0);
  EXPECT_EQ(cats["NT25_Woodland.dra"], 12);
  EXPECT_EQ(cats["NT25_Building.dra"], 1);
  EXPECT_EQ(extras.getTile(0)->category, 14);

  const struct {
    double mp;
    const char* golden;
  } cases[] = {{2, "tests/uk/golden/os_om_2.png"}, {0.5, "tests/uk/golden/os_om_05.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    OdView v(c.mp);
    v.view.centrex = 1000;
    v.view.centrey = 1000;
    TosDraw draw;
    draw.DrawOpenMap2(v.view, vd, &extras);
    EXPECT_EQ(draw.infillPasses, (std::vector<uint32_t>{15750, 15710}));
    EXPECT_EQ(v.at(1000, 1000), (Rgb{255, 255, 255})); // the motorway over the minor road
    EXPECT_EQ(v.at(1000, 900), (Rgb{255, 243, 181}));  // minor road infill
    EXPECT_EQ(v.at(880, 900), (Rgb{200, 255, 160}));   // 15999 without the forestry layer
    EXPECT_EQ(v.at(1100, 900), (Rgb{209, 240, 206}));  // woodland
    EXPECT_EQ(v.at(860, 1080), (Rgb{254, 222, 183}));  // building
    EXPECT_EQ(v.at(1100, 1060), (Rgb{250, 240, 240})); // settlement extras
    // Casing and infill across the motorway (15 m at 80 %): never more than
    // 4 px apart.
    const auto [casing, infill] = odCasing(v, 900, 1000, 40);
    EXPECT_EQ(casing % 2, 0);
    EXPECT_EQ(infill % 2, 0);
    EXPECT_LE(casing - infill, 4);
    EXPECT_GT(infill, 0);
    const std::string shot = kvtest::freshDir("ompng") + "om.png";
    ASSERT_TRUE(writePng(shot, *v.bm.bitmap()));
    EXPECT_TRUE(kvtest::matchesReference(shot, c.golden, 0, 0));
  }
  // However many pixels a millimetre has, the infill loses at most 4.
  {
    OdView v(0.5);
    v.view.setppmm(20);
    v.view.setmp(0.5);
    v.view.centrex = 1000;
    v.view.centrey = 1000;
    TosDraw draw;
    draw.DrawOpenMap2(v.view, vd, nullptr);
    const auto [casing, infill] = odCasing(v, 900, 1000, 150);
    EXPECT_GT(infill, 0);
    EXPECT_EQ(casing - infill, 4);
  }
  // Far out a road is still 0.6 mm wide, made even: 2 px at 96 dpi.
  {
    OdView v(50);
    v.view.centrex = 1000;
    v.view.centrey = 1000;
    TosDraw draw;
    draw.DrawOpenMap2(v.view, vd, nullptr);
    EXPECT_EQ(odRun(v, 1100, 1000, 6, {Rgb{0, 0, 0}}), 2);
  }
  // The forestry layer replaces the 15999 areas; forest roads are drawn when asked.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    OdView v(0.5);
    v.view.centrex = 1000;
    v.view.centrey = 1000;
    TosDraw draw;
    draw.setForestry(forest);
    draw.setForestRoad(roads);
    draw.withNFI = draw.withNFIroads = on;
    draw.DrawOpenMap2(v.view, vd, nullptr);
    EXPECT_EQ(v.at(885, 920) == (Rgb{199, 221, 195}), on);
    EXPECT_EQ(v.around(825, 865, 3, Rgb{200, 255, 160}) > 0, !on);
    EXPECT_EQ(v.around(1100, 1130, 3, Rgb{60, 180, 60}) > 0, on);
  }
}

// Roads of OpenMap Local files carry codes of their own and a
// classification: the classification names the class (ignoring case), a
// class's code is drawn as before, and a line whose classification names no
// class stays a thin black line.
TEST(OsDraw, OpenMapLocalRoadsTakeTheClassTheirClassificationNames) {
  OdHome home;
  const std::string dir = home.dir + "om/";
  fs::create_directories(dir);
  auto road = [](int code, const char* classification, int y) {
    return "<omap:featureMember><oml:Road gml:id=\"r" + std::to_string(y) + "\"><oml:featureCode>" +
           std::to_string(code) + "</oml:featureCode>" +
           (*classification
                ? std::string("<oml:classification>") + classification + "</oml:classification>"
                : std::string()) +
           "<oml:geometry><gml:LineString gml:id=\"l" + std::to_string(y) + "\"><gml:posList>800 " +
           std::to_string(y) + " 1200 " + std::to_string(y) +
           "</gml:posList></gml:LineString></oml:geometry></oml:Road></omap:featureMember>\n";
  };
  const std::string gml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<omap:FeatureCollection "
                          "xmlns:omap=\"http://namespaces.os.uk/open/oml/1.0\" "
                          "xmlns:oml=\"http://namespaces.os.uk/open/oml/1.0\" "
                          "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n" +
                          road(25723, "Primary Road", 900) + road(25743, "b road", 950) +
                          road(15729, "", 1000) + road(25799, "Restricted Byway", 1050) +
                          "</omap:FeatureCollection>\n";
  ASSERT_TRUE(kvtest::writeFile(home.dir + "om.gml", gml));
  {
    TOpenMap reader;
    ASSERT_TRUE(reader.setName(home.dir + "om.gml"));
    ASSERT_TRUE(reader.saveAs(dir + "TQ00_Road.dra"));
  }
  TvecDir vd(dir, file_dra, false);
  TosDraw::initOpenMap(vd);
  OdView v(0.5);
  v.view.centrex = 1000;
  v.view.centrey = 1000;
  TosDraw draw;
  draw.DrawOpenMap2(v.view, vd, nullptr);
  EXPECT_EQ(draw.infillPasses, (std::vector<uint32_t>{15743, 15729, 15723}));
  EXPECT_EQ(v.at(1000, 900), (Rgb{55, 195, 91}));    // primary A road
  EXPECT_EQ(v.at(1000, 950), (Rgb{255, 192, 115}));  // B road
  EXPECT_EQ(v.at(1000, 1000), (Rgb{255, 135, 138})); // A road by its code
  EXPECT_EQ(v.at(1000, 1050), (Rgb{0, 0, 0}));       // no class: a hairline
  EXPECT_EQ(v.at(1000, 1052), (Rgb{255, 255, 255}));
}

TEST(OsDraw, ForestryTypesAndForestRoads) {
  KV_NEED_TOOL("ogr2ogr");
  OdHome home;
  const std::string forest = home.dir + "forest.shp";
  ASSERT_TRUE(odShapefile(forest, "IFT_IOA",
                          {{odWktBox(820, 860, 900, 940), "Broadleaved"},
                           {odWktBox(920, 860, 1000, 940), "Grassland"},
                           {odWktBox(1020, 860, 1100, 940), "Felled"},
                           {odWktBox(1120, 860, 1180, 940), "River"}}));
  const std::string roads = home.dir + "roads.shp";
  ASSERT_TRUE(odShapefile(roads, "NAME", {{"LINESTRING (800 1050,1200 1050)", "track"}}));
  for (const bool symbols : {false, true}) {
    SCOPED_TRACE(symbols);
    OdView v(0.5);
    v.bm.fillWhite();
    v.view.centrex = 1000;
    v.view.centrey = 1000;
    TosDraw draw;
    draw.setForestry(forest);
    draw.withForestrySymbols = symbols;
    draw.DrawForest(v.view, nullptr);
    EXPECT_EQ(v.at(860, 900), (Rgb{219, 251, 205}));
    EXPECT_EQ(v.around(960, 900, 30, Rgb{255, 255, 255}), 61 * 61);  // Grassland: never drawn
    EXPECT_EQ(v.around(1150, 900, 20, Rgb{255, 255, 255}), 41 * 41); // River: never drawn
    const int32_t grey = v.around(1060, 900, 30, Rgb{220, 220, 220});
    EXPECT_GT(grey, 0);
    // The left hatch covers part of the felled area only with symbols on.
    EXPECT_EQ(grey < 61 * 61, symbols);
  }
  // At 0.5 m per pixel a forest road is 10 px of infill in a casing of
  // 10 + 2 x 0.2 mm.
  OdView r(0.5);
  r.bm.fillAll(Tbgr{30, 20, 10});
  r.view.centrex = 1000;
  r.view.centrey = 1000;
  TosDraw roadDraw;
  roadDraw.setForestRoad(roads);
  roadDraw.DrawForestRoads(r.view, nullptr);
  const int32_t edge = TosDraw::mmPx(r.view, 0.2);
  EXPECT_EQ(odRun(r, 905, 1050, 20, {Rgb{64, 64, 64}, Rgb{255, 255, 255}, Rgb{60, 180, 60}}),
            10 + 2 * edge);
  EXPECT_EQ(odRun(r, 905, 1050, 20, {Rgb{255, 255, 255}, Rgb{60, 180, 60}}), 10);
  EXPECT_GT(r.around(1000, 1050, 20, Rgb{60, 180, 60}), 0); // the dashed centre
  // A name that names no file clears the layer: nothing is drawn.
  OdView v(0.5);
  v.bm.fillWhite();
  v.view.centrex = 1000;
  v.view.centrey = 1000;
  TosDraw draw;
  draw.setForestry(home.dir + "missing.shp");
  EXPECT_EQ(draw.forestry(), "");
  draw.DrawForest(v.view, nullptr);
  EXPECT_EQ(v.at(860, 900), (Rgb{255, 255, 255}));
}

// Every forest type of the National Forest Inventory in one shapefile, at
// two scales with symbols off and on: each drawn type's fill inside its
// polygon, its pattern only with symbols, the dark outline, the four types
// that are never drawn, and "Felled" grey under a left hatch (lines running
// down to the right) of the grey faded 40 % toward green.
TEST(OsDraw, EveryForestTypeDrawsItsFillAndPattern) {
  KV_NEED_TOOL("ogr2ogr");
  OdHome home;
  const struct Type {
    const char* value;
    Rgb fill;       // {-1, -1, -1}: never drawn
    bool patterned; // a pattern is laid over the fill with symbols on
  } types[] = {
      {"Broadleaved", {219, 251, 205}, true},
      {"Conifer", {199, 221, 195}, true},
      {"Young trees", {209, 241, 205}, true},
      {"Mixed mainly conifer", {209, 241, 205}, true},
      {"Mixed mainly broadleaved", {209, 241, 205}, true},
      {"Assumed woodland", {209, 241, 205}, true},
      {"Shrub", {209, 241, 205}, true},
      {"Felled", {220, 220, 220}, true},
      {"Coppice", {209, 241, 205}, false}, // any other value
      {"Bare area", {-1, -1, -1}, false},
      {"Grassland", {-1, -1, -1}, false},
      {"Open water", {-1, -1, -1}, false},
      {"River", {-1, -1, -1}, false},
  };
  // Five columns of 60 x 70 m boxes, three rows, inside the view at either scale.
  auto boxOf = [](size_t k, double* b) {
    b[0] = 1010 + 78 * double(k % 5);
    b[1] = 2200 - 90 * double(k / 5);
    b[2] = b[0] + 60;
    b[3] = b[1] + 70;
  };
  std::vector<std::pair<std::string, std::string>> rows;
  for (size_t k = 0; k < std::size(types); ++k) {
    double b[4];
    boxOf(k, b);
    rows.push_back({odWktBox(b[0], b[1], b[2], b[3]), types[k].value});
  }
  const std::string forest = home.dir + "every.shp";
  ASSERT_TRUE(odShapefile(forest, "IFT_IOA", rows));
  const Rgb outline{64, 64, 64}, white{255, 255, 255}, hatch{132, 183, 132};
  const struct {
    double mp;
    const char* golden; // with symbols on
  } scales[] = {{0.5, "tests/uk/golden/os_forest_05.png"}, {1, "tests/uk/golden/os_forest_1.png"}};
  for (const auto& sc : scales)
    for (const bool symbols : {false, true}) {
      SCOPED_TRACE(std::to_string(sc.mp) + (symbols ? " symbols" : ""));
      OdView v(sc.mp);
      v.bm.fillWhite();
      TosDraw draw;
      draw.setForestry(forest);
      draw.withForestrySymbols = symbols;
      draw.DrawForest(v.view, nullptr);
      for (size_t k = 0; k < std::size(types); ++k) {
        const Type& t = types[k];
        SCOPED_TRACE(t.value);
        double b[4];
        boxOf(k, b);
        int32_t l = 0, top = 0, r = 0, bottom = 0;
        v.view.screenXY(b[0], b[3], l, top);
        v.view.screenXY(b[2], b[1], r, bottom);
        const bool drawn = t.fill[0] >= 0;
        // The outline on the polygon's west edge, half way up.
        EXPECT_EQ(v.around(b[0], (b[1] + b[3]) / 2, 1, outline) > 0, drawn);
        // Inside, two pixels in from the outline: fill, pattern or nothing.
        std::map<Rgb, int32_t> seen;
        std::vector<std::pair<int32_t, int32_t>> marks;
        for (int32_t y = top + 3; y < bottom - 2; ++y)
          for (int32_t x = l + 3; x < r - 2; ++x) {
            const uint8_t* p = v.bm.rowPt(y) + 3 * x;
            const Rgb c{p[2], p[1], p[0]};
            ++seen[c];
            if (drawn && c != t.fill) marks.push_back({x, y});
          }
        if (!drawn) {
          EXPECT_EQ(seen.size(), 1u);
          EXPECT_EQ(seen.begin()->first, white);
          continue;
        }
        EXPECT_GT(seen[t.fill], 0);
        EXPECT_EQ(!marks.empty(), symbols && t.patterned) << marks.size() << " marked";
        if (std::string(t.value) != "Felled" || !symbols) continue;
        // The hatch alone marks the felled area, along lines x - y = const.
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_GT(seen[hatch], 0);
        std::set<std::pair<int32_t, int32_t>> at(marks.begin(), marks.end());
        int32_t down = 0, up = 0;
        for (const auto& [x, y] : marks) {
          down += at.count({x + 1, y + 1}) > 0;
          up += at.count({x + 1, y - 1}) > 0;
        }
        EXPECT_GT(down, int32_t(marks.size()) / 2);
        EXPECT_EQ(up, 0);
      }
      if (!symbols) continue;
      const std::string shot = kvtest::freshDir("odforest") + "forest.png";
      ASSERT_TRUE(writePng(shot, *v.bm.bitmap()));
      EXPECT_TRUE(kvtest::matchesReference(shot, sc.golden, 0, 0));
    }
}

// The Land Registry layer draws the library's folder, ids only when asked,
// and follows the folder when the settings point it elsewhere.
TEST(OsDraw, LandRegistryDrawsItsLibraryFolderWhereverItIs) {
  OdHome home;
  odTile(uklib::UKdataDir(uklib::uk_landregistry) + "lr.dra",
         {{o_polyGon, 1, odBox(850, 850, 1000, 1000), "4711"}});
  const std::string second = home.dir + "elsewhere/";
  fs::create_directories(second);
  odTile(second + "lr2.dra", {{o_polyGon, 1, odBox(1050, 1050, 1150, 1150), "42"}});
  odTile(uklib::UKdataDir(uklib::os_water) + "w.dra",
         {{o_polyGon, 1, odBox(1020, 860, 1100, 940)}});
  TukRender render;
  auto draw = [&](int32_t code, bool ids) {
    auto v = std::make_unique<OdView>(0.5);
    v->bm.fillWhite();
    v->view.centrex = 1000;
    v->view.centrey = 1000;
    TpredefinedOptions po;
    po.predefined = code;
    po.withLandRegIds = ids;
    render.Draw(po, v->view);
    return v;
  };
  for (const bool ids : {false, true}) {
    SCOPED_TRACE(ids);
    auto v = draw(uklib::uk_landregistry, ids);
    EXPECT_EQ(v->at(850, 920), (Rgb{255, 0, 0}));
    EXPECT_EQ(v->around(925, 925, 30, Rgb{128, 0, 0}) > 0, ids);
  }
  uklib::setUKdataDir(uklib::uk_landregistry, second);
  auto moved = draw(uklib::uk_landregistry, true);
  EXPECT_EQ(moved->at(1050, 1100), (Rgb{255, 0, 0}));
  EXPECT_EQ(moved->at(850, 920), (Rgb{255, 255, 255}));
  EXPECT_GT(moved->around(1100, 1100, 30, Rgb{128, 0, 0}), 0);
  // Water bodies: filled, no outline.
  auto water = draw(uklib::os_water, false);
  EXPECT_EQ(water->at(1060, 900), (Rgb{213, 244, 248}));
  EXPECT_EQ(water->at(1020, 900), (Rgb{213, 244, 248}));
}

// A VectorMap Local GeoPackage folder: the road centre lines are read and
// stroked, the areas filled, as for drawings converted from GML.
TEST(OsDraw, VectorMapLocalGeoPackagesDrawTheirRoadCentreLines) {
  KV_NEED_TOOL("ogr2ogr");
  OdHome home;
  const std::string dir = home.dir + "vmlgpkg/", gpkg = dir + "SK20.gpkg";
  fs::create_directories(dir);
  const struct {
    const char* table;
    const char* nlt;
    std::string header, row;
  } tables[] = {
      {"Area", "POLYGON", "WKT;featureCode;featureDescription",
       "POLYGON((820 860,950 860,950 980,820 980,820 860));15500;w"},
      {"RoadCLine", "LINESTRING", "WKT;featureCode;featureDescription;roadName;roadNumber",
       "LINESTRING(800 1050,1200 1050);15750;r;High Street;B1"},
  };
  bool first = true;
  for (const auto& t : tables) {
    const std::string csv = dir + t.table + ".csv";
    kvtest::writeFile(csv, t.header + "\n" + t.row + "\n");
    std::vector<std::string> args = {"ogr2ogr", "-f", "GPKG"};
    if (!first) args.push_back("-update");
    for (const char* a :
         {"-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
          "AUTODETECT_TYPE=YES", "-a_srs", "EPSG:27700", "-lco", "GEOMETRY_NAME=geom", "-nln"})
      args.push_back(a);
    args.push_back(t.table);
    args.push_back("-nlt");
    args.push_back(t.nlt);
    args.push_back(gpkg);
    args.push_back(csv);
    ASSERT_EQ(kvtest::runTool(args).exitCode, 0) << t.table;
    fs::remove(csv);
    first = false;
  }
  TvecDir vd(dir, file_gpkg, false);
  ASSERT_EQ(vd.count(), 1);
  OdView v(0.5);
  v.bm.fillWhite();
  v.view.centrex = 1000;
  v.view.centrey = 1000;
  TosDraw draw;
  draw.DrawVectorLocal(v.view, vd);
  EXPECT_EQ(v.at(850, 880), (Rgb{209, 240, 206}));   // woodland
  EXPECT_EQ(v.at(1000, 1050), (Rgb{255, 243, 181})); // the minor road's infill
  EXPECT_GT(odRowsOf(v, 1000, 1050, 20, Rgb{80, 80, 80}), 0);
}

TEST(OsDraw, SizesNeverDrawNarrowerThanOnePixel) {
  Tview v;
  v.box = TRect{0, 0, 100, 100};
  v.setppmm(96 / 25.4);
  const struct {
    double mp, mm, m;
    int32_t mmPx, mPx;
  } cases[] = {
      {0.5, 0.2, 1.5, 1, 3},   {0.5, 0.35, 6, 1, 12}, {0.25, 1, 1.5, 4, 6},
      {1000, 0.01, 0.5, 1, 1}, {0.5, 0, 0, 0, 0},     {0.5, 6.5, 2.5, 25, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mm);
    v.setmp(c.mp);
    EXPECT_EQ(TosDraw::mmPx(v, c.mm), c.mmPx);
    EXPECT_EQ(TosDraw::mPx(v, c.m), c.mPx);
  }
}

} // namespace
