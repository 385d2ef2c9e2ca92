// The 3D terrain menu's operations without the running program: its rows
// with and without GB terrain data, spot heights through the field lists,
// the extract's box and extent panel, contours as the spacing changes, the
// shaded bitmap saved before and after a preview, terraforming's refusals,
// the SRTM extent remembered, and the shapefile's height fields. Files are
// handed to the menu by its choice hook.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_georef.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "terrain/r_3d.h"
#include "terrain/r_tri.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "uk/r_ukRender.h"
#include "utilities/terrain/r_terConvert.h"
#include "utilities/terrain/r_terPanel.h"
#include "view/r_viewPanelVariants.h"

using namespace korvane;

namespace {

// A hill of 40 x 30 nodes every 50 m from (400000, 100000).
std::string hillTerTP(const std::string& file) {
  TTerWrite w(file, 40, 30, 400000, 100000, 50);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c)
      w.setZ(c, r, 60 + 80 * std::exp(-((c - 20) * (c - 20) + (r - 15) * (r - 15)) / 60.0));
  return file;
}

// The menu with its choices answered from a table by kind.
struct TerMenuTP {
  std::unique_ptr<Tcontrol> form = std::make_unique<Tcontrol>();
  TterPanel* p = nullptr;
  std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string> asked, messages;
  TerMenuTP() {
    p = new TterPanel(form.get(), nullptr);
    p->choose = [this](const std::string& kind, std::string& file, std::vector<std::string>& out) {
      asked.push_back(kind);
      auto f = files.find(kind);
      if (f == files.end() || f->second.empty()) return false;
      out = f->second;
      file = out.front();
      return true;
    };
    p->onMessage = [this](const std::string& m) { messages.push_back(m); };
  }
};

} // namespace

TEST(TerPanel, RowsWithoutGbDataHaveNoSubItems) {
  createOs();
  TerMenuTP m;
  ASSERT_EQ(m.p->count(), 8);
  const int32_t ids[] = {1, 2, 8, 7, 3, 4, 5, 6};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(m.p->getitem(i)->id, ids[i]);
    EXPECT_EQ(m.p->getitem(i)->menu->count(), 0) << i;
  }
  EXPECT_TRUE(m.p->getitem(2)->endOfGroup);
}

TEST(TerPanel, SpotHeightsThroughTheFieldListsBecomeATerrainFile) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelspot");
  kvtest::writeFile(dir + "s.csv", "e,n,X,y,Z\n0,0,400000,100000,10\n0,0,400500,100000,20\n"
                                   "0,0,400500,100400,30\n\n0,0,400000,100400,oops\n"
                                   "0,0,400200,100300,25\n");
  TerMenuTP m;
  m.files["spot"] = {dir + "s.csv"};
  m.files["tersave"] = {dir + "s.ter"};
  m.p->run(ter_opSpot, ter_opSpot);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o);
  EXPECT_EQ(o->option(), ter_optFields);
  EXPECT_EQ(o->xBox->gettext(), "X");
  EXPECT_EQ(o->yBox->gettext(), "y");
  EXPECT_EQ(o->zBox->gettext(), "Z");
  o->doClick(o->importBut);
  EXPECT_EQ(o->option(), ter_opSpot);
  ASSERT_TRUE(m.p->tri);
  ASSERT_EQ(m.messages.size(), 1u);
  EXPECT_NE(m.messages[0].find("1 blank and 1 non-numeric lines were skipped"), std::string::npos);
  // The box takes the points' extent; the spacing box sets the grid.
  ASSERT_TRUE(m.p->vpb);
  EXPECT_EQ(m.p->vpb->extent.left, 400000);
  EXPECT_EQ(m.p->vpb->extent.top, 100400);
  o->spaceEdit->setText("100");
  o->doClick(o->spaceEdit);
  EXPECT_EQ(m.p->vpb->grid, 100);
  o->doClick(o->saveBut);
  TTerRead t(dir + "s.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.cellsize, 100);
  EXPECT_EQ(t.cols, 6);
  EXPECT_EQ(t.rows, 5);
  EXPECT_NEAR(t.getrawz(5, 0), 20, 1e-4);
  EXPECT_EQ(t.getrawz(0, 4), -999); // outside the hull
  EXPECT_FALSE(m.p->tri);           // the display ended
}

TEST(TerPanel, TheExtractsBoxAndExtentPanelFollowEachOther) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelext");
  TerMenuTP m;
  m.files["ter"] = {hillTerTP(dir + "hill.ter")};
  m.files["tersave"] = {dir + "cut.ter"};
  m.p->run(ter_opExtract, ter_opExtract);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o && m.p->vpb);
  TextentPanel* e = o->extentPanel;
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(e->x2(), 401950);
  // A drag step of the box: all eight boxes follow.
  m.p->vpb->extent = boxrec{400120, 101010, 400880, 100240};
  m.p->doEvent(m.p->vpb);
  EXPECT_EQ(e->leftEdit->text(), "400120");
  EXPECT_EQ(e->bottomEdit->text(), "100240");
  EXPECT_EQ(e->xEdit->text(), "400500");
  EXPECT_EQ(e->widEdit->text(), "760");
  EXPECT_EQ(e->heiEdit->text(), "770");
  // Centre x 1000 and width 200 typed: the edges, and the box with them.
  e->xEdit->setText("400600");
  e->doClick(e->xEdit);
  e->widEdit->setText("200");
  e->doClick(e->widEdit);
  EXPECT_EQ(e->x1(), 400500);
  EXPECT_EQ(e->x2(), 400700);
  EXPECT_EQ(m.p->vpb->extent.left, 400500);
  EXPECT_EQ(m.p->vpb->extent.right, 400700);
  o->doClick(o->saveBut);
  TTerRead cut(dir + "cut.ter");
  ASSERT_TRUE(cut.valid()) << cut.err();
  EXPECT_EQ(cut.minx, 400500);
  EXPECT_EQ(cut.cols, 5);
  TTerRead src(dir + "hill.ter");
  EXPECT_EQ(cut.getrawz(2, 3), src.getrawz(12, 8));
}

TEST(TerPanel, ContoursFollowTheSpacingAndItsSwitches) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelcon");
  TerMenuTP m;
  m.files["ter"] = {hillTerTP(dir + "hill.ter")};
  m.files["dra"] = {dir + "c.dra"};
  m.p->run(ter_opContours, ter_opContours);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o && m.p->g);
  const int32_t at50 = m.p->g->count();
  EXPECT_GT(at50, 0);
  for (const char* bad : {"0", "-5", "x"}) {
    o->spaceEdit->setText(bad);
    o->doClick(o->spaceEdit);
    EXPECT_EQ(o->spacing, 50) << bad;
    EXPECT_EQ(m.p->g->count(), at50) << bad;
  }
  o->spaceEdit->setText("10");
  o->doClick(o->spaceEdit);
  EXPECT_EQ(o->spacing, 10);
  const int32_t at10 = m.p->g->count();
  EXPECT_GT(at10, at50);
  // One level only, at the spacing.
  o->spaceEdit->setText("100");
  o->doClick(o->spaceEdit);
  o->singleBox->setchecked(true);
  o->doClick(o->singleBox);
  std::map<long, int> levels;
  for (int32_t i = 0; i < m.p->g->count(); ++i) levels[std::lround(m.p->g->getItem(i)->z)]++;
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels.begin()->first, 100);
  o->doClick(o->saveBut);
  TgobArray saved;
  ASSERT_TRUE(readDrawingFile(saved, dir + "c.dra"));
  EXPECT_EQ(saved.count(), m.p->g->count());
}

TEST(TerPanel, ShadedBitmapsSaveWholeWithWorldFileAndPrj) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelbm");
  TerMenuTP m;
  m.files["ter"] = {hillTerTP(dir + "hill.ter")};
  m.files["bitmap"] = {dir + "shade.bmp"};
  m.p->run(ter_opBitmap, ter_opBitmap);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o);
  EXPECT_TRUE(m.p->previewValid);
  EXPECT_EQ(m.p->previewBm->width(), 1000);
  o->pixelEdit->setText("400");
  o->doClick(o->pixelEdit);
  EXPECT_EQ(o->pixelwidth, 400);
  // Saving after a change renders the preview first.
  m.p->previewValid = false;
  ASSERT_TRUE(m.p->saveBitmap(dir + "shade.bmp"));
  EXPECT_EQ(m.p->previewBm->width(), 400);
  EXPECT_EQ(m.p->previewBm->height(), 300);
  double x1 = 0, y2 = 0, mp = 0;
  ASSERT_TRUE(getWorldFile(dir + "shade.bpw", x1, y2, mp));
  // GDAL's box of the file's cells, half a cell beyond its outer nodes.
  EXPECT_EQ(x1, 399975);
  EXPECT_EQ(mp, 5);
  EXPECT_EQ(y2, 101475);
  EXPECT_TRUE(std::filesystem::exists(dir + "shade.prj"));
  // A width beyond the limit is refused with its size; nothing is saved.
  o->pixelEdit->setText("30000");
  o->doClick(o->pixelEdit);
  m.p->previewValid = false;
  EXPECT_FALSE(m.p->saveBitmap(dir + "big.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir + "big.bmp"));
  ASSERT_FALSE(m.messages.empty());
  EXPECT_NE(m.messages.back().find("30000 x 22500"), std::string::npos) << m.messages.back();
}

TEST(TerPanel, TerraformRefusesUncalibratedAndOutlyingImages) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelform");
  hillTerTP(dir + "hill.ter");
  Tbm24 img;
  img.setsize(100, 50);
  img.fillAll(Tbgr{200, 180, 160});
  ASSERT_TRUE(BMsave(img, dir + "plain.bmp"));
  ASSERT_TRUE(BMsave(img, dir + "away.bmp"));
  ASSERT_TRUE(MakeWorldFile(dir + "away.bmp", 100, 50, 900000, 900000, 10));
  ASSERT_TRUE(BMsave(img, dir + "on.bmp"));
  ASSERT_TRUE(MakeWorldFile(dir + "on.bmp", 100, 50, 400200, 100300, 10));
  TerMenuTP m;
  m.files["ter"] = {dir + "hill.ter"};
  m.files["image"] = {dir + "plain.bmp"};
  m.p->run(ter_opTerraform, ter_opTerraform);
  ASSERT_EQ(m.messages.size(), 1u);
  EXPECT_EQ(m.messages[0], "the bitmap is not calibrated");
  m.files["image"] = {dir + "away.bmp"};
  m.p->run(ter_opTerraform, ter_opTerraform);
  ASSERT_EQ(m.messages.size(), 2u);
  EXPECT_EQ(m.messages[1], "The selected terrain file does not include the area of the image");
  EXPECT_FALSE(m.p->previewValid);
  m.files["image"] = {dir + "on.bmp"};
  m.p->run(ter_opTerraform, ter_opTerraform);
  EXPECT_EQ(m.messages.size(), 2u);
  ASSERT_TRUE(m.p->previewValid);
  EXPECT_EQ(m.p->previewBm->width(), 100);
  EXPECT_EQ(m.p->previewBm->height(), 50);
  // The image's colours, darkened by the slope under them.
  Tbgr px;
  m.p->previewBm->getPixel(50, 25, px);
  EXPECT_LE(px.red, 200);
  EXPECT_GT(px.red, 0);
}

TEST(TerPanel, SrtmExtentIsRememberedAndShapefileHeightFieldsListed) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelsrtm");
  os.MakeDirectory(dir + "hgt");
  TerMenuTP m;
  m.files["hgt"] = {dir + "hgt/"};
  m.p->run(ter_opSrtm, ter_opSrtm);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o && o->po);
  EXPECT_EQ(o->extentPanel->x2(), 105000);
  settings().writeFloatUK("srtm", "x1", 200000);
  settings().writeFloatUK("srtm", "x2", 201500);
  m.p->run(ter_opSrtm, ter_opSrtm);
  EXPECT_EQ(m.p->optPanel->extentPanel->x1(), 200000);
  EXPECT_EQ(m.p->optPanel->extentPanel->x2(), 201500);
  // A shapefile's height fields come from its dBase table.
  KV_NEED_TOOL("ogr2ogr");
  kvtest::writeFile(dir + "c.csv", "WKT,elev,name\n\"LINESTRING (0 0,10 10)\",100,a\n");
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-q", "-f", "ESRI Shapefile", dir + "c.shp", dir + "c.csv",
                             "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  m.files["contours"] = {dir + "c.shp"};
  m.p->run(ter_opFromContours, ter_opFromContours);
  TcomboBox* b = m.p->optPanel->xBox;
  ASSERT_TRUE(b);
  ASSERT_GE(b->Count(), 4);
  EXPECT_EQ(b->getID(0), -10);
  EXPECT_EQ(b->getID(1), -4);
  EXPECT_EQ(b->Strings(2), "elev");
  EXPECT_EQ(b->Strings(3), "name");
}

TEST(TerPanel, GbOperationsWorkOnTheLibrarysBoxAndFocus) {
  createOs();
  const std::string dir = kvtest::freshDir("terpanelgb");
  const std::string lib = dir + "terrain50/";
  os.MakeDirectory(lib);
  // Two tiles side by side: 20 x 30 nodes each, heights c * 1000 + r overall.
  for (int t = 0; t < 2; ++t) {
    TTerWrite w(lib + (t ? "east.ter" : "west.ter"), 20, 30, 400000 + t * 1000, 100000, 50);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 20; ++c) w.setZ(c, r, (c + 20 * t) * 1000 + r);
  }
  settings().writestring("libraries", "terrain50", lib);
  projection.reset();
  makeBaseMapRenderer = [] { return std::make_unique<TukRender>(); };
  TerMenuTP m;
  ASSERT_TRUE(m.p->ukPresent);
  for (int32_t id : {3, 4, 5, 6}) {
    Tsidemenuitem* row = m.p->find(id);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->menu->count(), 2) << id;
    EXPECT_EQ(row->menu->getMi(0)->id, ter_opGB);
    EXPECT_EQ(row->menu->getMi(1)->id, id);
  }
  // The GB extract: the extent panel starts from the library's box and
  // moves the box; the saved nodes are the library's.
  m.files["tersave"] = {dir + "gb.ter"};
  m.p->run(ter_opExtract, ter_opGB);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o && m.p->vpb);
  TextentPanel* e = o->extentPanel;
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(e->x1(), 400000);
  e->setExtent(300000.4, 600000, 310000, 610000.6);
  o->saveGB();
  EXPECT_EQ(settings().readString("preferences", "GB focus", ""), "300000,600000,310000,610001");
  e->setExtent(400800, 100200, 401300, 100500);
  e->doClick(e->leftEdit);
  EXPECT_EQ(m.p->vpb->extent.left, 400800);
  EXPECT_EQ(settings().readString("preferences", "GB focus", ""), "400800,100200,401300,100500");
  o->doClick(o->saveBut);
  TTerRead t(dir + "gb.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.minx, 400800);
  EXPECT_EQ(t.cols, 11);
  int off = 0;
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.cols; ++c) off += t.getrawz(c, r) != (c + 16) * 1000 + (r + 4);
  EXPECT_EQ(off, 0);
  // The bitmap operation starts from the stored focus and its extent panel
  // leaves the box where it is; the contour operation's moves it.
  m.p->run(ter_opBitmap, ter_opGB);
  o = m.p->optPanel;
  EXPECT_EQ(o->extentPanel->x1(), 400800);
  const boxrec before = m.p->vpb->extent;
  o->extentPanel->setExtent(400100, 100100, 400600, 100600);
  o->extentPanel->doClick(o->extentPanel->leftEdit);
  EXPECT_EQ(m.p->vpb->extent, before);
  m.p->run(ter_opContours, ter_opGB);
  o = m.p->optPanel;
  o->extentPanel->setExtent(400100, 100100, 400600, 100600);
  o->extentPanel->doClick(o->extentPanel->leftEdit);
  EXPECT_EQ(m.p->vpb->extent.left, 400100);
  projection.reset();
  makeBaseMapRenderer = nullptr;
}

TEST(TerPanel, TerraformKeepsTheGeoTiffsSizeAndGeoreference) {
  createOs();
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("terpanelgeotiff");
  hillTerTP(dir + "hill.ter");
  Tbm24 img;
  img.setsize(120, 90);
  img.fillAll(Tbgr{120, 200, 90});
  ASSERT_TRUE(BMsave(img, dir + "plain.bmp"));
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:27700",
                             "-a_ullr", "400300", "101200", "401500", "100300", dir + "plain.bmp",
                             dir + "photo.tif"})
                .exitCode,
            0);
  TerMenuTP m;
  m.files["ter"] = {dir + "hill.ter"};
  m.files["image"] = {dir + "photo.tif"};
  m.p->run(ter_opTerraform, ter_opTerraform);
  ASSERT_TRUE(m.messages.empty()) << m.messages[0];
  ASSERT_TRUE(m.p->previewValid);
  ASSERT_TRUE(m.p->saveBitmap(dir + "formed.tif"));
  const auto info = kvtest::runTool({"gdalinfo", dir + "formed.tif"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Size is 120, 90"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Origin = (400300.000000000000000,101200.000000000000000)"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Pixel Size = (10.000000000000000,-10.000000000000000)"),
            std::string::npos)
      << info.out;
}

TEST(TerPanel, TerrainFromGdalContoursIsCloseToTheSurface) {
  createOs();
  KV_NEED_GDAL_PYTHON();
  KV_NEED_TOOL("gdal_contour");
  const std::string dir = kvtest::freshDir("terpanelfromcon");
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(dir + "hill.tif", 400000, 101000, 40, 40, 25,
                                    "100 + 80*exp(-((X-400500)**2 + (Y-100500)**2)/90000.0)", why))
      << why;
  ASSERT_EQ(kvtest::runTool(
                {"gdal_contour", "-q", "-a", "elev", "-i", "5", dir + "hill.tif", dir + "c.shp"})
                .exitCode,
            0);
  TerMenuTP m;
  m.files["contours"] = {dir + "c.shp"};
  m.files["tersave"] = {dir + "made.ter"};
  m.p->run(ter_opFromContours, ter_opFromContours);
  TterOptions* o = m.p->optPanel;
  ASSERT_TRUE(o && o->xBox);
  int32_t elev = -1;
  for (int32_t i = 0; i < o->xBox->Count(); ++i)
    if (o->xBox->Strings(i) == "elev") elev = i;
  ASSERT_GE(elev, 0);
  o->xBox->setIndex(elev);
  o->spaceEdit->setText("25");
  o->doClick(o->spaceEdit);
  o->doClick(o->saveBut);
  ASSERT_TRUE(m.messages.empty()) << m.messages[0];
  TTerRead t(dir + "made.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  // Inside the outermost contour (heights above 105 m) the made terrain is
  // within half the 5 m contour interval, RMS, of the surface at its nodes
  // (2.07 m here).
  int n = 0;
  const double rms = kvterrain::terrainRms(t, dir + "hill.tif", 105, n);
  ASSERT_GT(n, 50);
  EXPECT_GE(rms, 0);
  EXPECT_LT(rms, 2.5) << n << " nodes";
}

TEST(TerConvert, TheSeaLevelContourOnlyWhenAsked) {
  createOs();
  const std::string dir = kvtest::freshDir("terzero");
  {
    TTerWrite w(dir + "coast.ter", 20, 10, 0, 0, 50);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 20; ++c) w.setZ(c, r, (c - 9.5) * 4);
  }
  TTerRead t(dir + "coast.ter");
  std::string why;
  for (bool zero : {false, true}) {
    TgobArray g;
    ASSERT_TRUE(terFileContours(t, 10, false, zero, g, why)) << why;
    bool seaLevel = false;
    for (int32_t i = 0; i < g.count(); ++i) seaLevel |= g.getItem(i)->z == 0;
    EXPECT_EQ(seaLevel, zero);
  }
}

// The GB overview picture is read at the menu's creation with GB data:
// "gb.png" of the resources with its world file "gb.pgw"; without either, or
// with a file that is no picture, the menu has none and draws the squares.
TEST(TerPanel, TheGbOverviewPictureNeedsItsWorldFile) {
  createOs();
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("terpaneloverview");
  const std::string lib = dir + "terrain50/";
  os.MakeDirectory(lib);
  {
    TTerWrite w(lib + "one.ter", 20, 30, 400000, 100000, 50);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 20; ++c) w.setZ(c, r, c + r);
  }
  settings().writestring("libraries", "terrain50", lib);
  projection.reset();
  makeBaseMapRenderer = [] { return std::make_unique<TukRender>(); };
  const std::string kept = os.resourcedir;
  const struct {
    const char* id;
    bool picture, world, garbage, loaded;
  } cases[] = {{"overview-1 picture and world file", true, true, false, true},
               {"overview-2 no world file", true, false, false, false},
               {"overview-3 no picture", false, true, false, false},
               {"overview-4 not a picture", false, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string res = dir + c.id + "/";
    os.MakeDirectory(res);
    if (c.picture) {
      ASSERT_EQ(kvtest::runTool({"convert", "-size", "4x6", "xc:red", "PNG24:" + res + "gb.png"})
                    .exitCode,
                0);
    }
    if (c.garbage) kvtest::writeFile(res + "gb.png", "not a picture");
    if (c.world) kvtest::writeFile(res + "gb.pgw", "1000\n0\n0\n-1000\n399500\n101500\n");
    os.resourcedir = res;
    TerMenuTP m;
    ASSERT_TRUE(m.p->ukPresent);
    EXPECT_EQ(bool(m.p->overview), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(m.p->overview->Width(), 4);
      EXPECT_EQ(m.p->overview->Height(), 6);
      EXPECT_EQ(m.p->ovLeft, 399000);
      EXPECT_EQ(m.p->ovTop, 102000);
      EXPECT_EQ(m.p->ovMp, 1000);
      EXPECT_EQ(m.p->ovMpy, 1000);
    }
  }
  os.resourcedir = kept;
  projection.reset();
  makeBaseMapRenderer = nullptr;
}
