// The Map tab's side bar: its four sections, panels made once on first
// opening, section heights at two bar heights, the Project status from the
// settings, and the project, style, scale and function-key events it routes
// to the Map tab through its seams.
#include <gtest/gtest.h>

#include "app/r_projectPanel.h"
#include "app/r_sideBar.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "project/r_fkeys.h"
#include "project/r_project.h"
#include "project/r_livelayer.h"
#include "storage/r_File.h"
#include "drawing/r_Data.h"
#include "ui/controls/r_edit.h"
#include "platform/vcl/screen.h"
#include "tests/layers/page_host.h"

using namespace korvane;

namespace {

// A side bar on a form with every seam counted.
class SideBarTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    proj = std::make_unique<Tproject>(&view, nullptr);
    toolsIni = std::make_unique<TZQini>(kvtest::freshDir("tools") + "tool options.ini");
    savedFkeys = fkeys;
    fkeys = &table;
  }
  void TearDown() override {
    host.reset();
    fkeys = savedFkeys;
    proj.reset();
    kvpage::PageTest::TearDown();
  }

  // Hooks that log each call as a word in `calls`.
  TsideHooks countingHooks() {
    TsideHooks h;
    auto panel = [this](const char* name, int32_t height, TsectionHooks* out) {
      return [=, this](TsidePanel& bar, TsideItem&, TsectionHooks& hooks) {
        made.push_back(name);
        hooks.reenter = [=, this] { calls.push_back(std::string(name) + ".reenter"); };
        hooks.update = [=, this] { calls.push_back(std::string(name) + ".update"); };
        hooks.clickRow = [=, this](int32_t r) {
          calls.push_back(std::string(name) + ".row" + std::to_string(r));
        };
        if (out) *out = hooks;
        auto p = std::make_unique<TZQcontrol>(&bar);
        p->SetHeight(height);
        return std::unique_ptr<Tcontrol>(std::move(p));
      };
    };
    h.makeProjectPanel = panel("project", projectHeight, nullptr);
    h.makeLivelayerPanel = [this, base = panel("live", 80, nullptr)](TsidePanel& b, TsideItem& s,
                                                                     TsectionHooks& k) {
      auto p = base(b, s, k);
      k.close = [this](Tcontrol*) { calls.push_back("live.doclose"); };
      return p;
    };
    h.makeLayerPanel = panel("layers", 120, nullptr);
    h.makeSetPanel = panel("styles", 90, nullptr);
    h.hideFloating = [this] { calls.push_back("hideFloating"); };
    h.styleEditorShowing = [this] { return editorShowing; };
    h.freeStyleEditor = [this] { calls.push_back("freeStyleEditor"); };
    h.repaintScaleBar = [this] { calls.push_back("scaleBar"); };
    h.refreshNotice = [this] {
      calls.push_back("notice");
      return noticeGrew;
    };
    h.doResize = [this] { calls.push_back("doResize"); };
    h.updateShortcuts = [this] { calls.push_back("shortcuts"); };
    h.setDrawStyles = [this] { calls.push_back("setms"); };
    h.hideLayerEditor = [this] { calls.push_back("hideLayerEditor"); };
    h.doCaption = [this](TsideItem& s) { calls.push_back("caption " + s.currentstatus()); };
    h.setTabStatus = [this](int32_t tab, const std::string& t) {
      calls.push_back("tab" + std::to_string(tab) + " " + t);
    };
    h.navKey = [this](int32_t k, bool ctrl) {
      calls.push_back("key" + std::to_string(k) + (ctrl ? "+ctrl" : ""));
    };
    h.layerEditorTab = [this](int32_t t) { calls.push_back("layerTab" + std::to_string(t)); };
    h.paletteChanged = [this](Tcontrol* s) {
      const char* who = !s                           ? "none"
                        : s == bar                   ? "bar"
                        : s == bar->layerPanel.get() ? "layers"
                                                     : "?";
      calls.push_back(std::string("palette.doChanged ") + who);
    };
    h.paletteSetTool = [this](int32_t t) { calls.push_back("setTool" + std::to_string(t)); };
    h.paletteQueryId = [this] { return queryId; };
    h.prepareSelectTool = [this](int32_t q) { calls.push_back("select" + std::to_string(q)); };
    return h;
  }

  // A side bar of w x h pixels on a shown form, with the counting hooks.
  TsidePanel& makeBar(int32_t w = 290, int32_t h = 700, bool withHooks = true) {
    host = std::make_unique<kvpage::PageHost>(
        [&, this](Tcontrol* owner) {
          bar = new TsidePanel(owner, proj.get(), toolsIni.get(),
                               withHooks ? countingHooks() : TsideHooks{});
          return bar;
        },
        w, h, "Map");
    host->show();
    calls.clear();
    return *bar;
  }
  // The words logged that start with `prefix`, in order.
  std::vector<std::string> callsOf(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const auto& c : calls)
      if (c.rfind(prefix, 0) == 0) r.push_back(c);
    return r;
  }
  bool called(const std::string& word) const {
    return std::find(calls.begin(), calls.end(), word) != calls.end();
  }
  // Closes the open section as its caption click does.
  void closeOpenSection() {
    TsideItem* s = bar->selected();
    ASSERT_NE(s, nullptr);
    bar->setSel(nullptr);
  }

  Tview view;
  std::unique_ptr<Tproject> proj;
  std::unique_ptr<TZQini> toolsIni;
  std::unique_ptr<kvpage::PageHost> host;
  TsidePanel* bar = nullptr;
  Tfkey table;
  Tfkey* savedFkeys = nullptr;
  std::vector<std::string> calls, made;
  int32_t projectHeight = 300;
  int32_t queryId = -1;
  bool editorShowing = false, noticeGrew = false;
};

} // namespace

TEST_F(SideBarTest, SectionsInOrderWithLayerCountSubCaption) {
  TsidePanel& b = makeBar();
  const int32_t codes[] = {side_project, side_live, side_layers, side_styles};
  const char* captions[] = {"Project", "Live layer", "Passive layers", "Styles"};
  ASSERT_EQ(b.count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.getitem(i)->code, codes[i]);
    EXPECT_EQ(b.getitem(i)->caption, captions[i]);
    EXPECT_EQ(b.getitem(i)->fpanel, nullptr) << "no panel before a section opens";
  }
  EXPECT_EQ(b.find(side_layers)->subCaption(), "");
  struct Case {
    int32_t count;
    const char* text;
  } cases[] = {{0, ""}, {1, "1 layer"}, {2, "2 layers"}, {11, "11 layers"}};
  for (const Case& c : cases) EXPECT_EQ(TsidePanel::layersSubCaption(c.count), c.text) << c.count;
  // A project change recounts.
  proj->layers->add();
  b.doProjectChanged(nullptr);
  EXPECT_EQ(b.find(side_layers)->subCaption(), "1 layer");
}

// Each panel is made the first time its section opens and kept when the
// section closes and opens again; opening refreshes the panel after hiding
// the floating editors.
TEST_F(SideBarTest, PanelsMadeOnceAndKeptAcrossClosing) {
  TsidePanel& b = makeBar();
  b.open(side_live);
  Tcontrol* live = b.livelayerPanel.get();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(b.find(side_live)->fpanel, live);
  EXPECT_EQ(calls, (std::vector<std::string>{"hideFloating", "live.reenter"}));
  closeOpenSection();
  b.open(side_live);
  EXPECT_EQ(b.livelayerPanel.get(), live);
  EXPECT_EQ(made, (std::vector<std::string>{"live"}));
  EXPECT_TRUE(b.find(side_live)->open());
  EXPECT_TRUE(live->Visible());
}

// Opening Passive layers first makes the project panel too; the Project
// section stays closed.
TEST_F(SideBarTest, PassiveLayersFirstMakesTheProjectPanel) {
  TsidePanel& b = makeBar();
  b.open(side_layers);
  EXPECT_EQ(made, (std::vector<std::string>{"layers", "project"}));
  ASSERT_NE(b.projectPanel, nullptr);
  EXPECT_EQ(b.find(side_project)->fpanel, b.projectPanel.get());
  EXPECT_FALSE(b.find(side_project)->open());
  EXPECT_FALSE(b.projectPanel->Visible());
  EXPECT_EQ(b.selected(), b.find(side_layers));
  b.open(side_project);
  EXPECT_EQ(made.size(), 2u) << "the project panel is not made twice";
}

// Closing: Project and Styles go through the bar's close (the style-set
// editor let go, which saves a changed live set); Live layer uses its
// panel's close.
TEST_F(SideBarTest, ClosingRoutesToTheSectionsCloseHandler) {
  TsidePanel& b = makeBar();
  struct Case {
    const char* id;
    int32_t code;
    std::vector<std::string> closeCalls;
  } cases[] = {
      {"close-1 project", side_project, {"freeStyleEditor"}},
      {"close-2 styles", side_styles, {"freeStyleEditor"}},
      {"close-3 live layer", side_live, {"live.doclose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.open(c.code);
    calls.clear();
    closeOpenSection();
    std::vector<std::string> got;
    for (const auto& w : calls)
      if (w == "freeStyleEditor" || w == "live.doclose") got.push_back(w);
    EXPECT_EQ(got, c.closeCalls);
    EXPECT_FALSE(b.find(c.code)->open());
    EXPECT_EQ(b.selected(), nullptr);
  }
}

// The open section's height at two bar heights: Live layer takes what the
// other caption bands leave; Project is as tall as its panel, and no taller
// than the bar allows.
TEST_F(SideBarTest, LayoutAtTwoHeights) {
  struct Case {
    const char* id;
    int32_t barHeight;
    int32_t code;
    bool takesRest; // else the panel's height plus the caption band
  } cases[] = {
      {"layout-1 tall: live takes the rest", 700, side_live, true},
      {"layout-2 tall: project its panel", 700, side_project, false},
      {"layout-3 short: live takes the rest", 330, side_live, true},
      {"layout-4 short: project cut to the rest", 330, side_project, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TsidePanel& b = makeBar(290, c.barHeight);
    b.open(c.code);
    TsideItem* s = b.find(c.code);
    const int32_t cap = s->capHt;
    const int32_t rest = b.Height() - 3 * cap;
    if (c.takesRest)
      EXPECT_EQ(s->Height(), rest);
    else
      EXPECT_EQ(s->Height(), projectHeight + cap);
    // Stacked from the top without gaps, in section order.
    int32_t y = 0;
    for (int i = 0; i < b.count(); ++i) {
      EXPECT_EQ(b.getitem(i)->Top(), y) << i;
      y += b.getitem(i)->Height();
    }
    EXPECT_LE(y, b.Height());
  }
}

// The Project section's status comes from the project's file name, else
// from the settings' "last project".
TEST_F(SideBarTest, ProjectStatusFromTheSettings) {
  TsidePanel& b = makeBar();
  struct Case {
    const char* id;
    const char* fname;
    const char* last; // nullptr: key absent
    const char* status;
  } cases[] = {
      {"status-1 file name", "/maps/a.geo", "/maps/b.geo", "/maps/a.geo"},
      {"status-2 last project", "", "/maps/b.geo", "/maps/b.geo"},
      {"status-3 empty value", "", "", "New project"},
      {"status-4 absent", "", nullptr, "New project"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    proj->fname = c.fname;
    settings().ClearSection("settings");
    if (c.last) settings().writestring("settings", "last project", c.last);
    calls.clear();
    b.doProjectChanged(nullptr);
    EXPECT_EQ(b.find(side_project)->currentstatus(), c.status);
    EXPECT_EQ(callsOf("caption"), (std::vector<std::string>{std::string("caption ") + c.status}));
    EXPECT_EQ(callsOf("tab"), (std::vector<std::string>{std::string("tab1 ") + c.status}));
  }
}

// A project opened (no sender): the selection page's layer is cleared, the
// Passive layers section opens unless a style-set editor shows, and the Map
// tab lays out again only when the notice's height changed.
TEST_F(SideBarTest, ProjectOpenedRefreshesWhatShowsIt) {
  TsidePanel& b = makeBar();
  struct Case {
    const char* id;
    bool editor, noticeGrew;
    bool opensLayers, resizes;
  } cases[] = {
      {"opened-1 plain", false, false, true, false},
      {"opened-2 style editor shows", true, false, false, false},
      {"opened-3 notice grew", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.setSel(nullptr);
    editorShowing = c.editor;
    noticeGrew = c.noticeGrew;
    calls.clear();
    b.doProjectChanged(nullptr);
    EXPECT_EQ(b.selected() == b.find(side_layers), c.opensLayers);
    EXPECT_TRUE(called("notice"));
    EXPECT_EQ(called("doResize"), c.resizes);
    EXPECT_EQ(b.procname(), "") << "the procedure is cleared afterwards";
  }
}

// The page-template panel names the project's file: status, caption and the
// first tab's status follow, and nothing else is refreshed.
TEST_F(SideBarTest, TemplatePanelNamesTheProject) {
  TsidePanel& b = makeBar();
  TZQcontrol templatePanel(&host->page());
  b.hooks.templateFile = [&](Tcontrol* s, std::string& file) {
    if (s != &templatePanel) return false;
    file = "/maps/page.geo";
    return true;
  };
  b.doProjectChanged(&templatePanel);
  EXPECT_EQ(proj->fname, "/maps/page.geo");
  EXPECT_EQ(calls, (std::vector<std::string>{"caption /maps/page.geo", "tab0 /maps/page.geo"}));
  EXPECT_EQ(b.procname(), "");
}

// Function key 2 writes the live drawing to the last live-layer file, which
// GDAL reads back; with nothing to save no file is written.
TEST_F(SideBarTest, FunctionKeySavesTheLiveLayer) {
  KV_NEED_TOOL("ogrinfo");
  TsidePanel& b = makeBar();
  if (!recent) recent = std::make_unique<Trecent>();
  const std::string dir = kvtest::freshDir("fkey2");
  recent->lastLiveLayer = dir + "empty.shp";
  b.doFkey(2);
  EXPECT_FALSE(osFiles().FileExists(dir + "empty.shp")) << "an empty live layer is not saved";

  TgobArray& g = proj->live->liveG();
  g.add(o_point, Txyvalues{{350000, 420000}});
  g.add(o_point, Txyvalues{{351000, 421000}});
  recent->lastLiveLayer = dir + "live.shp";
  b.doFkey(2);
  ASSERT_TRUE(osFiles().FileExists(dir + "live.shp"));
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-so", "-al", dir + "live.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
  EXPECT_NE(out.find("Point"), std::string::npos) << out;
  recent.reset();
}

// A project command (a sender): panels refreshed, palette tool set, query
// layer resolved and written back, select tool prepared for tool 21.
TEST_F(SideBarTest, ProjectCommandSetsQueryLayerAndTool) {
  TsidePanel& b = makeBar();
  Tlayer& roads = *proj->layers->getLayer(proj->layers->add());
  roads.name = "Roads";
  Tlayer& sites = *proj->layers->getLayer(proj->layers->add());
  sites.name = "Sites";
  struct Case {
    const char* id;
    int32_t version;
    bool roadsHit, sitesHit;
    const char* stored; // nullptr: absent
    const char* query;
  } cases[] = {
      {"query-1 v3 first hitable", 3, false, true, "Roads", "Sites"},
      {"query-2 v3 stack order", 3, true, true, nullptr, "Roads"},
      {"query-3 v3 none hitable", 3, false, false, "Roads", ""},
      {"query-4 v5 stored", 5, true, true, "Sites", "Sites"},
      {"query-5 v5 default", 5, true, true, nullptr, "live layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    proj->projectVersion = c.version;
    roads.hitable = c.roadsHit;
    sites.hitable = c.sitesHit;
    toolsIni->ClearSection("options");
    if (c.stored) toolsIni->writestring("options", "query layers", c.stored);
    b.doProjectChanged(&b);
    EXPECT_EQ(toolsIni->readString("options", "query layers", "?"), c.query);
  }
  // Panels and the tool; the Project section gives way to Passive layers.
  b.open(side_styles);
  b.open(side_project);
  proj->currentTool = 21;
  queryId = 1;
  calls.clear();
  b.doProjectChanged(&b);
  EXPECT_TRUE(called("hideLayerEditor"));
  EXPECT_TRUE(called("styles.update"));
  EXPECT_TRUE(called("layers.update"));
  EXPECT_TRUE(called("shortcuts"));
  EXPECT_TRUE(called("setTool21"));
  EXPECT_TRUE(called("select1"));
  EXPECT_EQ(b.selected(), b.find(side_layers));
  proj->currentTool = 2;
  calls.clear();
  b.doProjectChanged(&b);
  EXPECT_TRUE(callsOf("select").empty()) << "the select tool is prepared only for tool 21";
}

TEST_F(SideBarTest, SelectionPageLayerFromToolOptions) {
  TsidePanel& b = makeBar();
  proj->layers->getLayer(proj->layers->add())->name = "Roads";
  struct Case {
    const char* stored;
    const char* layer;
  } cases[] = {{nullptr, "live layer"},
               {"live", "live layer"},
               {"live layer", "live layer"},
               {"Roads", "Roads"},
               {"Rivers", "live layer"}};
  for (const Case& c : cases) {
    toolsIni->ClearSection("options");
    if (c.stored) toolsIni->writestring("options", "query layers", c.stored);
    EXPECT_EQ(b.selPageLayer(), c.layer) << (c.stored ? c.stored : "(absent)");
  }
}

TEST_F(SideBarTest, ScaleAndStylesChangesReachTheMapTab) {
  TsidePanel& b = makeBar();
  b.doUpdatescale(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"scaleBar"})) << "no palette before the layer panel";
  b.open(side_layers);
  calls.clear();
  b.doUpdatescale(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"scaleBar", "palette.doChanged layers"}));

  b.open(side_styles);
  proj->stylesHaveChanged = true;
  clearChanged();
  calls.clear();
  b.doStylesChanged(nullptr);
  // The style set editor goes first: it may list styles of the set just read.
  EXPECT_EQ(calls, (std::vector<std::string>{"freeStyleEditor", "palette.doChanged bar", "setms",
                                             "styles.reenter"}));
  EXPECT_FALSE(proj->stylesHaveChanged);
  EXPECT_EQ(settings().readString("settings", "changed", "no"), "yes");
}

// Function keys that reach sections, the navigation tool and the palette.
TEST_F(SideBarTest, FunctionKeyActions) {
  TsidePanel& b = makeBar();
  struct Case {
    const char* id;
    int32_t action;
    int32_t opens; // section code selected afterwards; 0 unchanged
    std::vector<std::string> calls;
  } cases[] = {
      {"fkey-3 styles editor", 3, side_styles, {"styles.row2"}},
      {"fkey-4 live attributes", 4, side_live, {"live.row8", "layerTab7"}},
      {"fkey-5 marker", 5, 0, {"key77"}},
      {"fkey-6 pan", 6, 0, {"key36"}},
      {"fkey-7 redraw", 7, 0, {"key82+ctrl"}},
      {"fkey-8 no selection page", 8, 0, {}},
      {"fkey-1005 tool", 1005, 0, {"setTool5"}},
      {"fkey-9 unknown", 9, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.setSel(nullptr);
    calls.clear();
    b.doFkey(c.action);
    std::vector<std::string> got;
    for (const auto& w : calls)
      if (w.find(".row") != std::string::npos || w.rfind("key", 0) == 0 ||
          w.rfind("layerTab", 0) == 0 || w.rfind("setTool", 0) == 0)
        got.push_back(w);
    EXPECT_EQ(got, c.calls);
    if (c.opens) {
      EXPECT_EQ(b.selected(), b.find(c.opens));
    }
  }
  EXPECT_EQ(proj->currentTool, 5);
}

// Function key 1 saves a project that has a file name; a failed save leaves
// the status and the changed mark as they were.
TEST_F(SideBarTest, FunctionKeySaveKeepsStateOnFailure) {
  TsidePanel& b = makeBar();
  b.find(side_project)->setStatus("before");
  setChanged();
  b.doFkey(1); // no file name: nothing
  EXPECT_EQ(b.find(side_project)->currentstatus(), "before");

  const std::string file = kvtest::freshDir("fkey") + "work.geo";
  proj->fname = file;
  projectWriteCheck = [](const std::string&) { return false; };
  b.doFkey(1);
  projectWriteCheck = nullptr;
  EXPECT_EQ(b.find(side_project)->currentstatus(), "before");
  EXPECT_EQ(settings().readString("settings", "changed", "no"), "yes");
  EXPECT_EQ(Screen().Cursor(), crDefault);

  b.doFkey(1);
  EXPECT_TRUE(osFiles().FileExists(file));
  EXPECT_EQ(b.find(side_project)->currentstatus(), file);
  EXPECT_EQ(settings().readString("settings", "changed", "yes"), "no");
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

// The function-key list shows under the sections only while all are closed,
// and not at all when no key is bound.
TEST_F(SideBarTest, FunctionKeyListWhileAllClosed) {
  TsidePanel& b = makeBar(290, 500);
  for (int k = 1; k <= 12; ++k) table.setkey(k, 0);
  EXPECT_TRUE(TsidePanel::fkeyLines().empty());
  table.setkey(2, 1);
  table.setkey(5, 1003);
  const std::vector<std::string> lines = TsidePanel::fkeyLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "F2 = " + Tfkey::getname(1));
  EXPECT_EQ(lines[1].rfind("F5 = ", 0), 0u);

  // Dark text pixels in the band under the closed sections.
  auto inkUnderSections = [&] {
    Tbitmap bm(b.Width(), b.Height());
    b.Paint(bm.Canvas());
    const TsideItem* last = b.getitem(b.count() - 1);
    const int32_t top = last->Top() + last->Height();
    int ink = 0;
    for (int32_t y = top; y < std::min(b.Height(), top + 150); ++y)
      for (int32_t x = 0; x < 200; ++x) {
        const uint32_t p = uint32_t(bm.Canvas().Pixel(x, y));
        if ((p & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80) ++ink;
      }
    return ink;
  };
  b.setSel(nullptr);
  EXPECT_GT(inkUnderSections(), 20) << "heading and two keys drawn";
  for (int k = 1; k <= 12; ++k) table.setkey(k, 0);
  EXPECT_EQ(inkUnderSections(), 0) << "no keys: no list and no heading";
}

TEST(SideBarSelection, ActionEffects) {
  struct Case {
    int32_t action;
    TselEffect effect;
  } cases[] = {
      {0, TselEffect::refresh},        {1, TselEffect::refresh},    {2, TselEffect::redrawLive},
      {3, TselEffect::zoomRedraw},     {4, TselEffect::copyToLive}, {5, TselEffect::refresh},
      {6, TselEffect::clearSelection}, {7, TselEffect::redraw},     {8, TselEffect::redrawLive},
      {9, TselEffect::redrawLive},     {10, TselEffect::refresh},   {42, TselEffect::refresh}};
  for (const Case& c : cases) EXPECT_EQ(selActionEffect(c.action), c.effect) << c.action;
}

// Without bound factories the Project section gets the project panel, bound
// to the bar, the Live layer section the live layer panel, and the other
// sections an empty panel with their caption.
TEST_F(SideBarTest, UnboundSectionsGetDefaultPanels) {
  TsidePanel& b = makeBar(290, 700, false);
  TprojectPanel* bound = nullptr;
  b.hooks.bindProjectPanel = [&](TprojectPanel& p) { bound = &p; };
  for (int32_t code : {side_live, side_layers, side_styles}) {
    b.open(code);
    ASSERT_NE(b.find(code)->fpanel, nullptr) << code;
    // The Live layer, Passive layers and Styles sections have their own
    // panels without a factory.
    EXPECT_STREQ(b.find(code)->fpanel->ClassName(), code == side_live     ? "TlivelayerPanel"
                                                    : code == side_layers ? "TlayerPanel"
                                                                          : "TsetPanel");
  }
  // Passive layers made the project panel already.
  auto* pp = dynamic_cast<TprojectPanel*>(b.projectPanel.get());
  ASSERT_NE(pp, nullptr);
  EXPECT_EQ(bound, pp);
  EXPECT_EQ(pp->si, b.find(side_project));
  EXPECT_EQ(pp->project, proj.get());

  // A project change in the panel reaches the bar: the Project section gives
  // way to Passive layers, whose caption counts the layers.
  b.open(side_project);
  EXPECT_TRUE(pp->Visible());
  proj->layers->add();
  proj->layers->add();
  pp->doClick(pp);
  EXPECT_EQ(b.selected(), b.find(side_layers));
  EXPECT_EQ(b.find(side_layers)->subCaption(), "2 layers");
  EXPECT_EQ(b.find(side_project)->currentstatus(), osText().wd("project", "New project"));

  // No selection page and no maker: nothing happens.
  b.doFkey(8);
  b.doSelectBut(nullptr);
  b.doManualSelect(TmanualFrom::drawMan);
  b.doManualSelect(TmanualFrom::hitList, 3);
  EXPECT_EQ(b.selPage, nullptr);
}

namespace {

// A selection page that logs what the bar asks of it.
struct FakeSelPage : TsideSelPage {
  explicit FakeSelPage(std::vector<std::string>& log) : calls(log) {}
  Tcontrol* control() override { return page; }
  void setlayer(const std::string& name) override { calls.push_back("setlayer " + name); }
  int32_t getOption() override { return option; }
  void setCloseOnEmpty(bool v) override { calls.push_back(v ? "closeOnEmpty" : "keepOnEmpty"); }
  void setmanual() override { calls.push_back("setmanual"); }
  void takeSelection() override { calls.push_back("takeSelection"); }
  bool hasSelection() override { return selection; }
  void clearSelection() override { calls.push_back("clearSelection"); }
  void clearLayer() override { calls.push_back("clearLayer"); }
  void selectDataPage() override { calls.push_back("dataPage"); }
  void copyToLiveLayer() override { calls.push_back("copyToLive"); }
  std::vector<std::string>& calls;
  Tcontrol* page = nullptr;
  int32_t option = -1;
  bool selection = false;
};

} // namespace

// The select button makes the page once, sets its layer from the tool
// options, places it over the side bar when its layer has no click choice,
// and shows it only once the project has been loaded for a second.
TEST_F(SideBarTest, SelectButtonPreparesTheSelectionPage) {
  TsidePanel& b = makeBar(290, 700);
  FakeSelPage fake(calls);
  auto* page = new TZQcontrol(&host->page());
  page->SetBounds(0, 0, 100, 100);
  fake.page = page;
  int makes = 0;
  uint32_t now = 50000;
  b.hooks.makeSelPage = [&] {
    ++makes;
    return &fake;
  };
  b.hooks.tickCount = [&] { return now; };
  b.hooks.selPageRoom = [] { return 400; };
  b.hooks.placeUnderSelPage = [this](int32_t h) { calls.push_back("under" + std::to_string(h)); };
  b.hooks.placeScaleBarBack = [this] { calls.push_back("scaleBarBack"); };
  b.hooks.bindManualSelect = [this] { calls.push_back("bindManual"); };
  Tbutton selectBut(&host->page());
  Tbutton other(&host->page());
  b.selectButton = &selectBut;
  toolsIni->writestring("options", "query layers", "live");
  struct Case {
    const char* id;
    Tcontrol* sender;
    uint32_t sinceLoad; // ms
    int32_t option;
    bool shown, placed;
    std::vector<std::string> order; // closeOnEmpty and setmanual calls
  } cases[] = {
      {"select-1 palette button, loaded long ago",
       &selectBut,
       5000,
       0,
       true,
       true,
       {"keepOnEmpty", "setmanual", "closeOnEmpty"}},
      {"select-2 within a second of loading",
       &selectBut,
       999,
       0,
       false,
       true,
       {"keepOnEmpty", "setmanual", "closeOnEmpty"}},
      {"select-3 layer with a click choice",
       &selectBut,
       1000,
       2,
       true,
       false,
       {"keepOnEmpty", "setmanual", "closeOnEmpty"}},
      {"select-4 another button", &other, 5000, -1, true, false, {"setmanual", "closeOnEmpty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->SetBounds(0, 500, 100, 100);
    proj->loadTickCount = now - c.sinceLoad;
    fake.option = c.option;
    calls.clear();
    b.doSelectBut(c.sender);
    EXPECT_EQ(b.selPage, &fake);
    EXPECT_TRUE(called("setlayer live layer"));
    EXPECT_EQ(page->Visible(), c.shown);
    EXPECT_EQ(called("under400"), c.placed);
    if (c.placed) {
      EXPECT_EQ(page->BoundsRect(), (TRect{0, 0, b.Width(), 400}));
    } else {
      EXPECT_EQ(page->Top(), 500);
    }
    std::vector<std::string> order;
    for (const auto& w : calls)
      if (w == "setmanual" || w.find("OnEmpty") != std::string::npos) order.push_back(w);
    EXPECT_EQ(order, c.order);
    EXPECT_TRUE(called("bindManual"));
    EXPECT_EQ(calls.back(), "takeSelection");
  }
  EXPECT_EQ(makes, 1) << "the page is made once";

  // The page's own onHide puts the scale bar back and hands over the selection.
  calls.clear();
  b.doSelectBut(page);
  EXPECT_EQ(calls, (std::vector<std::string>{"scaleBarBack", "takeSelection"}));

  // Function key 8 and a project change now reach the page.
  calls.clear();
  b.doFkey(8);
  b.doProjectChanged(nullptr);
  EXPECT_TRUE(called("copyToLive"));
  EXPECT_TRUE(called("clearLayer"));
}

// The action page's actions: redraws by the table, a zoom to its box, and a
// copy into the live layer that selects the appended objects.
TEST_F(SideBarTest, ActionPageActions) {
  TsidePanel& b = makeBar();
  FakeSelPage fake(calls);
  b.selPage = &fake;
  b.hooks.redrawLive = [this] { calls.push_back("redrawLive"); };
  b.hooks.redraw = [this] { calls.push_back("redraw"); };
  b.hooks.refreshView = [this] { calls.push_back("refresh"); };
  b.hooks.zoomToBox = [this](double x1, double y1, double x2, double y2) {
    calls.push_back("zoom " + std::to_string(int(x1)) + " " + std::to_string(int(y1)) + " " +
                    std::to_string(int(x2)) + " " + std::to_string(int(y2)));
  };
  b.hooks.clearSelectTool = [this] { calls.push_back("clearTool"); };
  b.hooks.selectLive = [this](int32_t first, int32_t last) {
    calls.push_back("selectLive " + std::to_string(first) + ".." + std::to_string(last));
  };
  b.hooks.paletteFirstQuery = [this] { calls.push_back("firstQuery"); };
  struct Case {
    const char* id;
    TselAction a;
    std::vector<std::string> calls;
  } cases[] = {
      {"action-1 live redraw", {8}, {"redrawLive"}},
      {"action-2 zoom", {3, false, 10, 20, 30, 40}, {"zoom 10 20 30 40", "redraw"}},
      {"action-3 clear on live", {6, true}, {"clearTool", "redrawLive"}},
      {"action-4 clear on a layer", {6, false}, {"clearTool", "redraw"}},
      {"action-5 redraw", {7}, {"redraw"}},
      {"action-6 others refresh", {10}, {"refresh"}},
      {"action-7 copy nothing", {4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    calls.clear();
    b.doSelAction(c.a);
    EXPECT_EQ(calls, c.calls);
  }

  // Three objects into a live layer of ten select objects 10 to 12.
  TgobArray& live = proj->live->liveG();
  for (int i = 0; i < 10; ++i) live.add(o_point, Txyvalues{{350000.0 + i, 420000}});
  TgobArray picked;
  for (int i = 0; i < 3; ++i) picked.add(o_point, Txyvalues{{360000.0 + i, 420000}});
  calls.clear();
  b.doSelAction({4, false, 0, 0, 0, 0, &picked});
  EXPECT_EQ(live.count(), 13);
  EXPECT_EQ(calls, (std::vector<std::string>{"clearSelection", "clearTool", "redraw", "firstQuery",
                                             "setlayer live", "selectLive 10..12", "setmanual"}));
  EXPECT_EQ(toolsIni->readString("options", "query layers", "?"), "live");
  b.selPage = nullptr;
}

// A hand selection: a cleared selection empties the page and the snapper's
// hand selection; a hit list opens a hidden page on its data view; a button
// with nothing selected clears the select tool's drawn selection.
TEST_F(SideBarTest, ManualSelectionFeedsThePage) {
  TsidePanel& b = makeBar();
  FakeSelPage fake(calls);
  auto* page = new TZQcontrol(&host->page());
  fake.page = page;
  bool manual = false;
  b.hooks.makeSelPage = [&] { return &fake; };
  b.hooks.tickCount = [] { return 100000u; };
  b.hooks.snapperHasManual = [&] { return manual; };
  b.hooks.clearSnapperManual = [this] { calls.push_back("clearSnapper"); };
  b.hooks.selectToolDrawClear = [this] { calls.push_back("drawClear"); };
  proj->loadTickCount = 0;

  b.doManualSelect(TmanualFrom::drawMan); // before the page exists: nothing to clear
  EXPECT_FALSE(called("clearSelection"));
  EXPECT_EQ(b.selPage, nullptr);

  b.doManualSelect(TmanualFrom::hitList, 2);
  EXPECT_EQ(b.selPage, &fake) << "a hit list opens the page";
  EXPECT_TRUE(page->Visible());
  EXPECT_TRUE(called("dataPage"));
  EXPECT_TRUE(called("drawClear")) << "nothing selected";

  struct Case {
    const char* id;
    TmanualFrom from;
    bool manual, selection, hidden;
    std::vector<std::string> calls;
  } cases[] = {
      {"manual-1 cleared",
       TmanualFrom::drawMan,
       true,
       false,
       false,
       {"clearSelection", "clearSnapper"}},
      {"manual-2 cleared, no hand selection",
       TmanualFrom::drawMan,
       false,
       false,
       false,
       {"clearSelection"}},
      {"manual-3 button with a selection", TmanualFrom::button, false, true, false, {"setmanual"}},
      {"manual-4 hit list on a shown page",
       TmanualFrom::hitList,
       false,
       true,
       false,
       {"dataPage", "setmanual"}},
      {"manual-5 button, nothing selected",
       TmanualFrom::button,
       false,
       false,
       false,
       {"setmanual", "drawClear"}},
      {"manual-6 other sender", TmanualFrom::other, true, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    manual = c.manual;
    fake.selection = c.selection;
    calls.clear();
    b.doManualSelect(c.from, 1);
    EXPECT_EQ(calls, c.calls);
  }
  // A hidden page is prepared again first.
  page->Hide();
  calls.clear();
  b.doManualSelect(TmanualFrom::button);
  EXPECT_TRUE(page->Visible());
  EXPECT_TRUE(called("setlayer live layer"));
}
