// The Ordnance Survey cartography on MasterMap Topography converted from GML:
// two scales against stored pictures, fill colours inside the areas, areas
// that are never drawn, symbols that vanish below 4 pixels while trees stay,
// and the size conversions' one-pixel floor. The renderer's MasterMap layer
// draws the same picture from the library folder.
#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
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
    keepDocs = os.documents;
    os.documents = dir + "Documents/";
    fsettings.reset();
    initSettings(dir + "settings.ini");
  }
  ~OdHome() {
    os.documents = keepDocs;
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
