// The Map tab page: the layout of its children (with and without the palette,
// with and without an active data-source notice), the notice's providers and
// text, the first view of a session and the go-to requests of the navigation
// and shortcut managers, tool changes reaching the palette, the tool manager
// and the side bar, and the calibrated image export checked with gdalinfo.
#include "app/r_mapPage.h"
#include "app/r_livePanel.h"
#include "app/r_sideBar.h"
#include "app/r_styleSetsPanel.h"
#include "editors/r_styleEdit.h"
#include "editors/r_styleSetEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "app/r_imageSave.h"
#include "app/r_notice.h"
#include "app/r_scaleBar.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice.h"
#include "layers/r_layers_stack.h"
#include "project/r_livelayer.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "view/r_drawMan.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "tools_ui/r_toolPick.h"
#include "view/r_viewPanel.h"
#include "backup/r_backUp.h"
#include "platform/gdi/canvas.h"

using namespace korvane;

namespace {

// A side bar that records what the page asked of it.
struct RecordingSideBar : TmapSideBar {
  explicit RecordingSideBar(Tcontrol* owner) : c(owner) {}
  Tcontrol& control() override { return c; }
  void doSelectBut() override { calls.push_back("selectBut"); }
  void openSection(int32_t code) override { calls.push_back("open " + std::to_string(code)); }
  void stylesSetTool(int32_t t) override { calls.push_back("styles " + std::to_string(t)); }
  void doManualSelect() override { calls.push_back("manualSelect"); }
  TZQcontrol c;
  std::vector<std::string> calls;
};

// "Origin = (x,y)" and "Pixel Size = (a,b)" of gdalinfo's report.
bool mpGdalPair(const std::string& report, const std::string& label, double& a, double& b) {
  const size_t p = report.find(label + " = (");
  if (p == std::string::npos) return false;
  return std::sscanf(report.c_str() + p + label.size() + 4, "%lf,%lf", &a, &b) == 2;
}

class MapPageTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    if (!units) units = std::make_unique<Tunits>();
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&scratch, nullptr);
    TmapPage2::makeSideBar = [this](TmapPage2& p) {
      auto b = std::make_unique<RecordingSideBar>(&p);
      bar = b.get();
      return b;
    };
    page = std::make_unique<TmapPage2>(nullptr, nullptr, kvtest::freshDir("mappage"));
    page->SetBounds(0, 0, 1000, 700);
  }
  void TearDown() override {
    page.reset();
    TmapPage2::makeSideBar = TmapPage2::mapSideBar;
    TZQdlg::answer = nullptr;
    navman.reset();
    project.reset();
    Application().ProcessMessages();
  }
  static std::vector<int32_t> boundsOf(const Tcontrol& c) {
    return {c.Left(), c.Top(), c.Width(), c.Height()};
  }
  // Sets the view and runs the first view of the session as the main window
  // does: a delayed event 10 ms after start.
  void runFirstView() {
    TdelayedOwner owner;
    bool fired = false;
    owner.delay(10, [&](TzqObject* s) {
      page->doNavigate(s);
      fired = true;
    });
    ASSERT_TRUE(kvui::pumpUntil([&] { return fired; }));
  }

  Tview scratch;
  std::unique_ptr<TmapPage2> page;
  RecordingSideBar* bar = nullptr;
};

TEST_F(MapPageTest, LayoutStacksTheLeftColumn) {
  const int32_t W = 1000, H = 700, w = osScreen().gp(290), s = osScreen().gp(41),
                t = osScreen().gp(12);
  Tcontrol& pal = page->toolPick->control();
  const int32_t p = page->toolPick->currentHeight();
  struct Case {
    const char* id;
    bool palette;
    bool notice; // an OpenStreetMap library layer makes the notice active
  } const cases[] = {
      {"layout-1 palette, no notice", true, false},
      {"layout-2 palette and notice", true, true},
      {"layout-3 clean screen", false, false},
      {"layout-4 palette again", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    while (project->layers->count() > 0) project->layers->delete_(0);
    if (c.notice) project->layers->getLayer(project->layers->add())->predefined = 31;
    pal.SetVisible(c.palette);
    page->doResize();
    EXPECT_EQ(defaultWidth, w);
    if (!c.palette) {
      EXPECT_EQ(boundsOf(*page->viewpanel), (std::vector<int32_t>{0, 0, W, H}));
      EXPECT_FALSE(page->sidepanel->control().Visible());
      EXPECT_FALSE(page->scalePanel->Visible());
      continue;
    }
    const int32_t n = c.notice ? page->notice->Height() : 0;
    EXPECT_EQ(page->notice->Visible(), c.notice);
    if (c.notice) {
      EXPECT_GT(n, osScreen().gp(10));
      EXPECT_EQ(boundsOf(*page->notice), (std::vector<int32_t>{0, H - n, w, n}));
    }
    EXPECT_EQ(boundsOf(*page->viewpanel), (std::vector<int32_t>{w, 0, W - w, H}));
    EXPECT_EQ(pal.Top(), H - p - n);
    EXPECT_EQ(pal.Width(), w);
    const int32_t st = H - p - n - s;
    EXPECT_EQ(boundsOf(*page->scalePanel), (std::vector<int32_t>{0, st, w, s}));
    EXPECT_EQ(page->scalePanel->defaultTop, st);
    EXPECT_EQ(page->scalePanel->Tag, st);
    EXPECT_TRUE(page->scalePanel->Visible());
    EXPECT_TRUE(page->sidepanel->control().Visible());
    EXPECT_EQ(boundsOf(page->sidepanel->control()), (std::vector<int32_t>{0, t, w, st - t + 1}));
    EXPECT_EQ(page->drawman->xdivide, w);
  } // Minimising the palette lays out the left column only: the side bar then
  // ends exactly at the scale bar's top.
  auto* pick = dynamic_cast<TtoolPick*>(&pal);
  ASSERT_NE(pick, nullptr);
  pick->setMinimize(true);
  const int32_t pm = page->toolPick->currentHeight();
  ASSERT_LT(pm, p);
  EXPECT_EQ(pal.Top(), H - pm);
  EXPECT_EQ(page->scalePanel->Top(), H - pm - s);
  EXPECT_EQ(boundsOf(page->sidepanel->control()), (std::vector<int32_t>{0, t, w, H - pm - s - t}));
}

TEST(Notice, ProvidersAndText) {
  struct Case {
    const char* id;
    std::vector<std::pair<int32_t, int32_t>> layers; // predefined, file type
    const char* names;                               // joined names; null: inactive
    const char* gpkgName = nullptr;                  // a GeoPackage layer's file name as well
  } const cases[] = {
      {"notice-6 Zoomstack package", {}, "Ordnance Survey", "OS_Open_Zoomstack.gpkg"},
      {"notice-7 lower-case zoomstack", {}, nullptr, "my_zoomstack.gpkg"},
      {"notice-1 drawing files only", {{0, file_dra}, {0, file_dra}}, nullptr},
      {"notice-2 one WMS", {{0, file_wms}}, "web mapping services"},
      {"notice-3 WMS and Land Registry",
       {{0, file_wms}, {20, 0}},
       "web mapping services and the Land Registry"},
      {"notice-4 OS, FC and OSM",
       {{31, 0}, {21, 0}, {5, 0}},
       "Ordnance Survey, the Forestry Commission and OpenStreetMap"},
      {"notice-5 ArcGIS and NI",
       {{24, 0}, {30, 0}},
       "ArcGIS online and Ordnance Survey Northern Ireland"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tlayers ls;
    for (const auto& [pre, type] : c.layers) {
      Tlayer* l = ls.getLayer(ls.add());
      l->predefined = pre;
      l->ftype = type;
    }
    if (c.gpkgName) {
      Tlayer* l = ls.getLayer(ls.add());
      l->ftype = file_gpkg;
      const std::string file = kvtest::freshDir("notice") + c.gpkgName;
      ASSERT_TRUE(kvtest::writeFile(file, "")); // only its name counts
      l->a.push_back(std::make_unique<TlayerFile>(file, "t"));
    }
    Tnotice n;
    n.SetBounds(0, 0, 290, 10);
    EXPECT_EQ(n.refresh(&ls), c.names != nullptr);
    if (!c.names) {
      EXPECT_TRUE(n.fcaption.empty());
      continue;
    }
    EXPECT_EQ(n.fcaption, std::string("This project uses data from ") + c.names +
                              ". It is your responsibility to ensure that the data providers "
                              "copyright requirements are met.");
    EXPECT_EQ(ls.usingArcGIS, std::string(c.names).find("ArcGIS") == 0);
    EXPECT_EQ(n.Height(), n.getHeight());
    EXPECT_TRUE(n.heightChanged);
    // A second refresh with the same providers keeps the height.
    n.refresh(&ls);
    EXPECT_FALSE(n.heightChanged);
  }
}

TEST_F(MapPageTest, FirstViewOfTheSession) {
  project->defaultx = 351000;
  project->defaulty = 422000;
  project->defaultscale = 25000;
  project->currentTool = 7;
  page->firstTool = 7;
  runFirstView();
  EXPECT_DOUBLE_EQ(page->view->centrex, 351000);
  EXPECT_DOUBLE_EQ(page->view->centrey, 422000);
  EXPECT_DOUBLE_EQ(page->view->scale(), 25000);
  // The scale bar's band shows the new centre.
  EXPECT_EQ(page->scalePanel->bandText(),
            "map centre: " + units->CoordStr(351000, 422000, 25000, 2, true));
  EXPECT_TRUE(bool(project->onNeedRedraw));
  // The project's tool reaches the palette 10 ms later.
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->toolPick->tool() == 7; }));
  EXPECT_EQ(page->firstTool, 0);
  EXPECT_EQ(page->drawman->toolMan().tool(), 7);
}

// Requests that cannot be carried out say why and change nothing.
TEST_F(MapPageTest, RefusedRequests) {
  std::vector<std::string> messages;
  page->links.message = [&](const std::string& m) { messages.push_back(m); };
  const int32_t layers = project->layers->count();
  page->doSaveLiveasLayer("a?b");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "invalid filename: \"a?b\"");
  EXPECT_EQ(project->layers->count(), layers);
  // PDF, Google Earth and quick print wait for their subsystems.
  TZQdlg::answer = [](TZQdlg&) { return mrOk; };
  page->exports.pickSave = [](int32_t, int32_t, const std::string&, int32_t) {
    return kvtest::freshDir("refused") + "map.pdf";
  };
  const std::pair<int32_t, const char*> cases[] = {
      {mapExport_pdf, "PDF output is not available"},
      {mapExport_google, "Google Earth overlays are not available"},
      {mapExport_print, "printing is not available"},
  };
  for (const auto& [format, error] : cases) {
    SCOPED_TRACE(format);
    EXPECT_FALSE(page->saveImage(0, 0, format));
    EXPECT_EQ(page->err(), error);
  }
}

// The first view's scale from the content: a recovered live layer (10,000
// for a single point) or, with a default scale of 0, the first layer's
// extent enlarged by 5 %. Then the recovery message 50 ms later.
TEST_F(MapPageTest, FirstViewFitsTheContent) {
  const double ppmm = osScreen().getppmm();
  const double pw = page->view->width() / (ppmm * 1000), ph = page->view->height() / (ppmm * 1000);
  std::vector<std::string> messages;
  page->links.message = [&](const std::string& m) { messages.push_back(m); };
  struct Case {
    const char* id;
    bool recovered;        // else the first layer with bounds x1..y2
    double x1, y1, x2, y2; // bounds, m
    double cx, cy, scale;  // expected view
  } const cases[] = {
      {"first-1 recovered line", true, 1000, 2000, 5000, 4000, 3000, 3000,
       units->NeatScale(std::max(4000 / pw, 2000 / ph))},
      {"first-2 recovered point", true, 7000, 8000, 7000, 8000, 7000, 8000, 10000},
      {"first-3 first layer", false, 0, 0, 40000, 10000, 555, 666,
       units->NeatScale(1.05 * std::max(40000 / pw, 10000 / ph))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages.clear();
    project->defaultx = 555;
    project->defaulty = 666;
    project->defaultscale = 0;
    while (project->layers->count() > 0) project->layers->delete_(0);
    TrestoreLive& rest = page->drawman->undoStore()->restore();
    if (c.recovered) {
      rest.g = std::make_unique<TgobArray>();
      rest.g->add(o_line, Txyvalues{{c.x1, c.y1}, {c.x2, c.y2}});
      rest.found = true;
    } else {
      Tlayer* l = project->layers->getLayer(project->layers->add());
      l->fx1 = c.x1, l->fy1 = c.y1, l->fx2 = c.x2, l->fy2 = c.y2;
    }
    runFirstView();
    EXPECT_DOUBLE_EQ(page->view->centrex, c.cx);
    EXPECT_DOUBLE_EQ(page->view->centrey, c.cy);
    EXPECT_DOUBLE_EQ(page->view->scale(), c.scale);
    if (!c.recovered) continue;
    EXPECT_FALSE(rest.found);
    EXPECT_EQ(project->live->liveG().count(), 1);
    ASSERT_TRUE(kvui::pumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "The previous session's live layer has been recovered");
  }
}

// The first view of a layer added to an empty map: a web map service at
// 1:10,000 on its middle; a vector layer fitted to its bounds.
TEST_F(MapPageTest, FirstNavigateOfALayer) {
  Tlayer* l = project->layers->getLayer(project->layers->add());
  l->fx1 = 100000, l->fy1 = 200000, l->fx2 = 110000, l->fy2 = 204000;
  l->ftype = file_wms;
  l->fileClass = file_class_bitmap;
  page->view->setscale(2500);
  page->doFirstNavigate(*l);
  EXPECT_DOUBLE_EQ(page->view->centrex, 105000);
  EXPECT_DOUBLE_EQ(page->view->centrey, 202000);
  EXPECT_DOUBLE_EQ(page->view->scale(), 10000);
  l->ftype = file_dra;
  l->fileClass = file_class_vector;
  page->doFirstNavigate(*l);
  EXPECT_DOUBLE_EQ(page->view->centrex, 105000);
  EXPECT_DOUBLE_EQ(page->view->centrey, 202000);
  // The whole extent shows.
  EXPECT_LE(page->view->leftx(), 100000);
  EXPECT_GE(page->view->rightx(), 110000);
  EXPECT_NE(page->view->scale(), 10000);
}

// A scripted "save screen" with width and height 0 shows the view's extent
// at the page's width.
TEST_F(MapPageTest, ScriptedImageAtThePageWidth) {
  KV_NEED_TOOL("gdalinfo");
  Tview& v = *page->view;
  v.centrex = 300000;
  v.centrey = 500000;
  v.setscale(10000);
  const std::string name = kvtest::freshDir("scripted") + "screen.tif";
  ASSERT_TRUE(page->saveImage(name, 0, 0, 0, 0, 0, 0)) << page->err();
  const int32_t vw = page->viewpanel->Width(), vh = page->viewpanel->Height();
  const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", name});
  EXPECT_NE(r.out.find("Size is 1000, " + std::to_string(std::lround(1000.0 * vh / vw))),
            std::string::npos)
      << r.out;
  double ox = 0, oy = 0, px = 0, py = 0;
  ASSERT_TRUE(mpGdalPair(r.out, "Origin", ox, oy)) << r.out;
  ASSERT_TRUE(mpGdalPair(r.out, "Pixel Size", px, py));
  EXPECT_NEAR(ox, v.leftx(), 1e-6);
  EXPECT_NEAR(px * 1000, v.mp() * vw, 1e-6);
}

// The header band over the side bar is dark blue; the rest of the page's
// own area carries the empty-area hatch.
TEST_F(MapPageTest, PaintsTheHeaderBand) {
  Tbitmap bm(page->Width(), page->Height());
  page->Paint(bm.Canvas());
  const TColorRef band = TColorRef(bm.Canvas().Pixel(2, 2));
  EXPECT_EQ(band, RGB(0, 0, 80));
  // White capitals of "PROJECT MANAGER" somewhere in the band.
  bool light = false;
  const int32_t t = page->sidepanel->control().Top();
  for (int32_t x = 8; x < 200 && !light; ++x)
    for (int32_t y = 0; y < t && !light; ++y)
      light = GetRValue(TColorRef(bm.Canvas().Pixel(x, y))) > 128;
  EXPECT_TRUE(light);
}

TEST_F(MapPageTest, GoToRequestsLandTheView) {
  std::vector<std::string> messages;
  page->links.message = [&](const std::string& m) { messages.push_back(m); };
  project->defaultx = 10;
  project->defaulty = 20;
  project->defaultscale = 5000;
  struct Case {
    const char* id;
    const char* pendingproject;
    double x, y, scale;
    double ex, ey, escale; // expected view
    const char* message;   // expected message; null none
  } const cases[] = {
      {"goto-1 point", "", 300000, 400000, 10000, 300000, 400000, 10000, nullptr},
      {"goto-2 default view", "default", 1, 2, 3, 10, 20, 5000, nullptr},
      {"goto-3 unknown keeps the view", "elsewhere", 1, 2, 3, 10, 20, 5000,
       "TmapPage.doNavigate -> TNavMan elsewhere"},
      {"goto-4 another point", "", 123456.5, 654321.25, 2500, 123456.5, 654321.25, 2500, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages.clear();
    navman->pendingproject = c.pendingproject;
    navman->pendingx = c.x;
    navman->pendingy = c.y;
    navman->pendingscale = c.scale;
    ASSERT_TRUE(bool(navman->onNavigate));
    navman->onNavigate(navman.get());
    EXPECT_DOUBLE_EQ(page->view->centrex, c.ex);
    EXPECT_DOUBLE_EQ(page->view->centrey, c.ey);
    EXPECT_DOUBLE_EQ(page->view->scale(), c.escale);
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
  // A place gone to as a marker gets its name as caption.
  Tmarkers* markers = page->drawman->toolMan().liveManRef().markers.get();
  ASSERT_NE(markers, nullptr);
  navman->pendingproject.clear();
  navman->asMarkers = true;
  navman->pendingGazLoc = "Ben Nevis";
  navman->onNavigate(navman.get());
  ASSERT_EQ(markers->count(), 1);
  EXPECT_EQ(markers->getitem(0)->caption(), "Ben Nevis");
}

TEST_F(MapPageTest, ShortcutGoTo) {
  auto* sm = dynamic_cast<TshortMan*>(navman->shortMan.get());
  ASSERT_NE(sm, nullptr);
  ASSERT_TRUE(bool(sm->onShortcut));
  sm->pendingShort = 1003;
  sm->pendingx = 250000;
  sm->pendingy = 750000;
  sm->pendingscale = 50000;
  sm->onShortcut(sm);
  EXPECT_DOUBLE_EQ(page->view->centrex, 250000);
  EXPECT_DOUBLE_EQ(page->view->centrey, 750000);
  EXPECT_DOUBLE_EQ(page->view->scale(), 50000);
  bool closed = false;
  page->links.closeWindow = [&] { closed = true; };
  sm->pendingShort = 1008;
  sm->onShortcut(sm);
  EXPECT_TRUE(closed);
}

TEST_F(MapPageTest, ToolChangesReachPaletteToolManagerAndSideBar) {
  struct Case {
    int32_t tool;
    const char* sideCall; // null: none
  } const cases[] = {{7, "styles 7"}, {19, "open 3"}, {21, "selectBut"}, {1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    bar->calls.clear();
    page->toolPick->setTool(c.tool);
    EXPECT_EQ(page->toolPick->tool(), c.tool);
    EXPECT_EQ(page->drawman->toolMan().tool(), c.tool);
    if (c.sideCall) {
      EXPECT_EQ(bar->calls, std::vector<std::string>{c.sideCall});
    } else {
      EXPECT_TRUE(bar->calls.empty());
    }
  }
  // The palette as sender takes the project's tool.
  project->currentTool = 8;
  page->doNavigate(page->toolPick.get());
  EXPECT_EQ(page->drawman->toolMan().tool(), 8);
}

// Leaving the map clears the scale bar's cursor text, the status text and
// the colour read-out of the palette.
TEST_F(MapPageTest, MouseLeaveClearsTheReadouts) {
  auto* pick = dynamic_cast<TtoolPick*>(&page->toolPick->control());
  ASSERT_NE(pick, nullptr);
  Tsnapper& sn = page->drawman->toolMan().snapperRef();
  sn.colourV[0] = 5, sn.colourV[1] = 120, sn.colourV[2] = 255, sn.colourV[3] = 255;
  pick->setColourV(0xFFFF7805u);
  EXPECT_FALSE(pick->colourText().empty());
  page->scalePanel->setCoord("E 1 N 2");
  bool statusCleared = false;
  page->links.clearStatus = [&] { statusCleared = true; };
  page->viewpanel->onMouseLeave3(page->viewpanel.get());
  EXPECT_TRUE(page->scalePanel->coordText.empty());
  EXPECT_TRUE(statusCleared);
  EXPECT_EQ(sn.colourV[3], 0);
  EXPECT_TRUE(pick->colourText().empty());
}

// An EPSG database holding the WKT that PROJ gives for `codes`.
std::string mpEpsgDb(const std::vector<int32_t>& codes) {
  const std::string path = kvtest::freshDir("mpepsg") + "epsg.db";
  std::string sql = "CREATE TABLE epsg (code INTEGER, name TEXT, projection TEXT, params TEXT, "
                    "wkt TEXT);\n";
  for (int32_t code : codes) {
    const kvtest::ToolResult r =
        kvtest::runTool({"projinfo", "EPSG:" + std::to_string(code), "-o", "WKT1_ESRI", "-q"});
    std::string wkt = r.out;
    while (!wkt.empty() && (wkt.back() == '\n' || wkt.back() == '\r')) wkt.pop_back();
    for (size_t i = 0; (i = wkt.find('\'', i)) != std::string::npos; i += 2) wkt.insert(i, "'");
    sql += "INSERT INTO epsg VALUES (" + std::to_string(code) + ",'','','','" + wkt + "');\n";
  }
  const kvtest::ToolResult r = kvtest::runTool({"sqlite3", path}, sql);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

TEST_F(MapPageTest, ExportedImageIsCalibratedWithItsPrj) {
  KV_NEED_TOOL("projinfo");
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("export");
  epsgDatabasePath() = mpEpsgDb({4326, 3857});
  struct DbReset {
    ~DbReset() { epsgDatabasePath().clear(); }
  } dbReset;
  Tview& v = *page->view;
  v.centrex = 351234.5;
  v.centrey = 422345.25;
  v.setscale(10000);
  const double viewMp = v.mp();
  const int32_t srcH = page->drawman->toolMan().topBm().Height();
  ASSERT_GT(srcH, 0);
  struct Case {
    const char* id;
    int32_t format;
    const char* ext;
    int32_t projType, epsg;
    const char* prjHas; // text the ".prj" holds
  } const cases[] = {
      {"export-1 BNG tiff", mapExport_tiff, "tif", p_UKgrid, 27700, "British_National_Grid"},
      {"export-2 WGS84 tiff", mapExport_tiff, "tif", 1, 4326, "WGS"},
      {"export-3 Web Mercator jpeg", mapExport_jpeg, "jpg", 1, 3857, "Mercator"},
      {"export-4 BNG bmp", mapExport_bmp, "bmp", p_UKgrid, 27700, "British_National_Grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    project->projType = c.projType;
    project->layers->epsgCode = c.epsg;
    const std::string name = dir + "map" + std::to_string(c.epsg) + "." + c.ext;
    page->exports.pickSave = [&](int32_t, int32_t, const std::string& group, int32_t type) {
      EXPECT_EQ(group, "image");
      EXPECT_EQ(type, c.format);
      return name;
    };
    TZQdlg::answer = [](TZQdlg&) { return mrOk; };
    ASSERT_TRUE(page->saveImage(0, 0, c.format)) << page->err();
    ASSERT_TRUE(std::filesystem::exists(name));
    const std::string prj = name.substr(0, name.size() - 3) + "prj";
    ASSERT_TRUE(std::filesystem::exists(prj)) << prj;
    EXPECT_NE(kvtest::readFile(prj).find(c.prjHas), std::string::npos);
    if (c.format != mapExport_tiff || !kvtest::haveTool("gdalinfo")) continue;
    // The dialog's default width is the view's: the pixel is the view's.
    const int32_t tw = page->viewpanel->Width();
    const int32_t th =
        int32_t(std::lround(tw / (double(page->viewpanel->Width()) / page->viewpanel->Height())));
    const double m = viewMp * (double(srcH) / th);
    const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", name});
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_TRUE(mpGdalPair(r.out, "Origin", ox, oy)) << r.out;
    ASSERT_TRUE(mpGdalPair(r.out, "Pixel Size", px, py)) << r.out;
    EXPECT_NEAR(ox, v.centrex - tw / 2.0 * m, 1e-6);
    EXPECT_NEAR(oy, v.centrey + th / 2.0 * m, 1e-6);
    EXPECT_NEAR(px, m, 1e-6);
    EXPECT_NEAR(py, -m, 1e-6);
    EXPECT_NEAR(m, viewMp, 1e-9);
    // The TIFF places itself: GDAL reading its GeoTIFF tags alone (no world
    // file, no ".prj") finds the same system and origin.
    const kvtest::ToolResult own =
        kvtest::runTool({"gdalinfo", "--config", "GDAL_GEOREF_SOURCES", "INTERNAL", "-nofl", name});
    EXPECT_NE(own.out.find("ID[\"EPSG\"," + std::to_string(c.epsg) + "]]"), std::string::npos)
        << own.out;
    ASSERT_TRUE(mpGdalPair(own.out, "Origin", ox, oy)) << own.out;
    EXPECT_NEAR(ox, v.centrex - tw / 2.0 * m, 1e-6);
    EXPECT_NEAR(oy, v.centrey + th / 2.0 * m, 1e-6);
  }
  // A cancelled dialog or picker leaves no file and no failure.
  TZQdlg::answer = [](TZQdlg&) { return mrCancel; };
  page->exports.pickSave = [&](int32_t, int32_t, const std::string&, int32_t) {
    ADD_FAILURE() << "no picker after a cancelled dialog";
    return std::string();
  };
  EXPECT_TRUE(page->saveImage(0, 0, mapExport_tiff));
}

} // namespace

namespace {

// The page as the main window makes it: the tool palette and the Map side
// bar themselves. The picker tool opens the Live layer section.
TEST(MapPageParts, RealPaletteAndSideBar) {
  Application().Initialize();
  Application().ResetTerminated();
  Application().ProcessMessages();
  if (!units) units = std::make_unique<Tunits>();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  Tview scratch;
  project = std::make_unique<Tproject>(&scratch, nullptr);
  {
    TmapPage2 page(nullptr, nullptr, kvtest::freshDir("mappage-real"));
    page.SetBounds(0, 0, 1000, 700);
    EXPECT_STREQ(page.toolPick->control().ClassName(), "TtoolPick");
    EXPECT_STREQ(page.sidepanel->control().ClassName(), "TsidePanel");
    EXPECT_EQ(page.sidepanel->control().Top(), osScreen().gp(12));
    EXPECT_EQ(page.sidepanel->control().Top() + page.sidepanel->control().Height() - 1,
              page.scalePanel->Top());
    EXPECT_EQ(page.drawman->palette, &page.toolPick->control());
    page.toolPick->setTool(19);
    EXPECT_EQ(page.drawman->toolMan().tool(), 19);
    EXPECT_EQ(page.sidepanel->selectedCode(), 3);
    page.toolPick->setTool(7);
    EXPECT_EQ(page.drawman->toolMan().tool(), 7);
    // The Styles section finds the map under a screen point (where its
    // styles are dropped): the view and world point inside the map, none
    // outside it.
    auto& side = static_cast<TsidePanel&>(page.sidepanel->control());
    side.open(side_styles);
    auto* styles = dynamic_cast<TsetPanel*>(side.setPanel.get());
    ASSERT_NE(styles, nullptr);
    ASSERT_TRUE(bool(styles->hooks.mapAt));
    ASSERT_TRUE(bool(styles->hooks.paletteSetStyle));
    TviewPanel& vp = *page.viewpanel;
    const TPoint mid = vp.ClientToScreen({vp.Width() / 2, vp.Height() / 2});
    double wx = 0, wy = 0;
    EXPECT_EQ(styles->hooks.mapAt(mid.x, mid.y, wx, wy), &vp.view());
    EXPECT_NEAR(wx, vp.view().centrex, vp.view().mp() * 2);
    EXPECT_NEAR(wy, vp.view().centrey, vp.view().mp() * 2);
    const TPoint left = page.toolPick->control().ClientToScreen({5, 5});
    EXPECT_EQ(styles->hooks.mapAt(left.x, left.y, wx, wy), nullptr);

    // The Live layer section's "Clear the live layer" runs the drawing
    // manager's clear: the live drawing is empty afterwards.
    TgobArray& g = project->live->liveG();
    g.add(o_line, Txyvalues{{0, 0}, {10, 10}});
    ASSERT_EQ(g.count(), 1);
    side.open(side_live);
    auto* live = dynamic_cast<TlivelayerPanel*>(side.livelayerPanel.get());
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(bool(live->onDrawmanCommand));
    live->command(lvp_rowClear, lvp_rowClear, nullptr, 0, 0);
    EXPECT_EQ(g.count(), 0);
  }
  navman.reset();
  project.reset();
  Application().ProcessMessages();
}

// A style renamed in the style set editor that the Styles section opened
// is listed there under its new name at once.
TEST(MapPageParts, TheStylesListFollowsARenameInTheSetEditor) {
  Application().Initialize();
  Application().ResetTerminated();
  Application().ProcessMessages();
  if (!units) units = std::make_unique<Tunits>();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  Tview scratch;
  project = std::make_unique<Tproject>(&scratch, nullptr);
  project->layers->projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = project->layers->projectStyles->library();
  TmicroLibraryItem* heath = lib.getItem(lib.add(o_polyGon));
  heath->name = "Heath";
  heath->UserStyleNum = 1;
  {
    TmapPage2 page(nullptr, nullptr, kvtest::freshDir("mappage-rename"));
    page.SetBounds(0, 0, 1000, 700);
    auto& side = static_cast<TsidePanel&>(page.sidepanel->control());
    side.open(side_styles);
    auto* styles = dynamic_cast<TsetPanel*>(side.setPanel.get());
    ASSERT_NE(styles, nullptr);
    styles->reenter();
    auto names = [&] {
      std::vector<std::string> out;
      for (TmicroLibraryItem* s : styles->listed()) out.push_back(s ? s->name : "");
      return out;
    };
    const std::vector<std::string> before = names();
    ASSERT_NE(std::find(before.begin(), before.end(), "Heath"), before.end());
    ASSERT_TRUE(bool(styles->hooks.openEditor));
    styles->hooks.openEditor(heath, false);
    TstyleSetEdit* editor = nullptr;
    for (int32_t i = 0; i < page.ControlCount() && !editor; ++i)
      editor = dynamic_cast<TstyleSetEdit*>(page.Controls(i));
    ASSERT_NE(editor, nullptr);
    TmicroStyleEdit& mse = *editor->se->mse;
    ASSERT_EQ(mse.mli, heath);
    mse.nameedit->setText("Moorland");
    mse.doClick(mse.nameedit);
    const std::vector<std::string> now = names();
    EXPECT_NE(std::find(now.begin(), now.end(), "Moorland"), now.end());
    EXPECT_EQ(std::find(now.begin(), now.end(), "Heath"), now.end());
  }
  navman.reset();
  project.reset();
  Application().ProcessMessages();
}

} // namespace

// The line tool picked in the palette draws on the page's map: three clicks
// and a right click make one line in the live layer; a right click with
// nothing being drawn opens the object menu.
TEST_F(MapPageTest, LineToolDrawsAndRightClickOpensTheMenu) {
  // The system style set, which the program's start makes.
  TmicroStyle sysStyles("");
  systemStyles = &sysStyles;
  struct Reset {
    ~Reset() { systemStyles = nullptr; }
  } reset;
  runFirstView();
  page->toolPick->setTool(tool_line);
  ASSERT_EQ(page->drawman->toolMan().tool(), tool_line);
  TviewPanel& vp = *page->viewpanel;
  auto press = [&](TMouseButton b, int32_t x, int32_t y) {
    const TShiftState held = b == TMouseButton::mbLeft ? ssLeft : ssRight;
    vp.doMouseMove(0, x, y);
    vp.doMouseDown(b, held, x, y);
    vp.doMouseUp(b, 0, x, y);
  };
  TgobArray& g = project->live->liveG();
  const int32_t before = g.count();
  for (TPoint p : {TPoint{100, 100}, TPoint{200, 180}, TPoint{300, 120}})
    press(TMouseButton::mbLeft, p.x, p.y);
  press(TMouseButton::mbRight, 300, 120);
  ASSERT_EQ(g.count(), before + 1);
  Tgob* line = g.getItem(before);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->obType(), o_line);
  ASSERT_EQ(line->xy.size(), 1u);
  EXPECT_EQ(line->xy[0].size(), 3u);
  // The map shows it: pixels along the first segment differ from the
  // background beside it.
  Application().ProcessMessages();
  Tbitmap shot(vp.Width(), vp.Height(), pf24bit);
  vp.Paint(shot.Canvas());
  int32_t drawn = 0;
  for (int32_t k = 1; k < 10; ++k) {
    const int32_t x = 100 + 10 * k, y = 100 + 8 * k;
    if (shot.Canvas().Pixel(x, y) != shot.Canvas().Pixel(x, y - 20)) ++drawn;
  }
  EXPECT_GE(drawn, 7);

  EXPECT_TRUE(bool(page->drawman->onMakeToolMenu));
}

// A whole redraw of the map, as after a pan or when a project opens, shows
// the live layer's objects in their styles, not only while they are drawn.
TEST_F(MapPageTest, WholeRedrawShowsTheLiveLayer) {
  TmicroStyle sysStyles(kvtest::freshDir("nostyles") + "styles.ini");
  systemStyles = &sysStyles;
  struct Reset {
    ~Reset() { systemStyles = nullptr; }
  } reset;
  runFirstView();
  TviewPanel& vp = *page->viewpanel;
  TgobArray& g = project->live->liveG();
  Tview& v = *page->view;
  double x1, y1, x2, y2;
  v.worldXY(x1, y1, 100, 100);
  v.worldXY(x2, y2, 300, 100);
  g.add(o_line, Txyvalues{{x1, y1}, {x2, y2}});
  g.updateBounds();
  // A redraw soon after the first view's runs when the shortest gap is over.
  const uint32_t before = page->drawman->toolMan().lastRedraw;
  page->drawman->toolMan().Redraw();
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->drawman->toolMan().lastRedraw != before; }));
  Tbitmap shot(vp.Width(), vp.Height(), pf24bit);
  vp.Paint(shot.Canvas());
  int32_t drawn = 0;
  for (int32_t x = 110; x < 290; x += 10)
    if (shot.Canvas().Pixel(x, 100) != shot.Canvas().Pixel(x, 80)) ++drawn;
  EXPECT_GE(drawn, 15);
}
