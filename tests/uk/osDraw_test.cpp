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
