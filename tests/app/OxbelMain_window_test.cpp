// The main window on the test desktop: its tabs and their pages, the status
// texts that name the project, the delayed start-up project choice, size
// changes, the frame menu and the exit dialog's say over closing; then
// project switching: each project's view and tool come back when it is
// opened again, an older project names its copy, and a file that cannot be
// read leaves the open project alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/OxbelMain.h"
#include "app/r_mapPage.h"
#include "app/r_notice.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/app/oxbel_test_util.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "view/r_drawMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

class OxbelWindow : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    kvoxbel::quietStart();
    view.box = TRect{0, 0, 600, 400};
    view.setppmm(4);
    TOxbelForm::makeMapPage = [this](TOxbelForm& f, TmapTabLinks& l) {
      auto* page = new TZQcontrol(&f);
      l.page = page;
      l.view = &view;
      palette = new TZQcontrol(page);
      palette->SetBounds(0, 0, 290, 200);
      l.toolPick = palette;
      l.doResize = [this] { ++resizes; };
      l.doRedraw = [this] { ++redraws; };
      l.doNavigate = [this] { ++firstViews; };
      l.setTool = [this](int32_t t) { tools.push_back(t); };
      l.sideProjectChanged = [this] { ++sideChanges; };
      return true;
    };
    TOxbelForm::makePage = [this](TOxbelForm& f, int32_t id) -> Tcontrol* {
      made.push_back(id);
      return id == tab_page ? new TZQcontrol(&f) : nullptr;
    };
  }
  void TearDown() override {
    form.reset();
    TOxbelForm::makeMapPage = TOxbelForm::makeMapTab;
    TOxbelForm::makePage = nullptr;
    TOxbelForm::exitDialog = nullptr;
    project.reset();
    Application().ProcessMessages();
  }
  TOxbelForm& open(const std::string& start = "") {
    form = std::make_unique<TOxbelForm>();
    form->startProjectPanel = [this](bool) { ++panelStarts; };
    form->monitorList = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
    EXPECT_TRUE(form->FormCreate(start)) << form->ferr;
    form->setBounds(10, 10, 1204, 700);
    return *form;
  }
  // Runs the window's delayed steps that are due within `ms`.
  void settle(int ms = 400) {
    kvui::pumpUntil([] { return false; }, ms);
  }

  Tview view;
  std::unique_ptr<TOxbelForm> form;
  TZQcontrol* palette = nullptr;
  std::vector<int32_t> made, tools;
  int resizes = 0, redraws = 0, firstViews = 0, sideChanges = 0, panelStarts = 0;
};

} // namespace

TEST_F(OxbelWindow, TabsAndPagesMadeOnFirstUse) {
  TOxbelForm& f = open();
  struct Want {
    int32_t id;
    const char* caption;
    TColorRef sel;
    bool isShort;
  };
  const Want want[] = {{tab_map, "Map", RGB(128, 0, 0), false},
                       {tab_page, "Page", RGB(50, 100, 150), false},
                       {tab_resources, "Resources", RGB(120, 30, 70), true},
                       {tab_utilities, "Utilities", RGB(0, 85, 0), true},
                       {tab_help, "Help", RGB(0, 85, 0), true}};
  ASSERT_EQ(f.tabCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].caption);
    TformTab* t = f.getTab(i);
    EXPECT_EQ(t->id, want[i].id);
    EXPECT_EQ(t->fname, want[i].caption);
    EXPECT_EQ(t->selcolour, want[i].sel);
    EXPECT_EQ(t->colour, TColorRef(osBlend().FadeColour(want[i].sel, clWhite, 90)));
    EXPECT_EQ(t->fshort, want[i].isShort);
  }
  EXPECT_EQ(f.title(), "KORVANE 5");
  EXPECT_EQ(f.ClassName(), std::string("TOxbelForm"));
  EXPECT_EQ(OxbelForm, &f);
  // The Map tab's page is made at start-up and shown; no other page yet.
  ASSERT_NE(f.map.page, nullptr);
  EXPECT_EQ(f.getTab(0)->page, f.map.page);
  EXPECT_EQ(f.selected(), f.getTab(0));
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(f.view, &view);

  // The Page tab's page is the program's own, made once on its first selection.
  f.selectTab(1);
  Tcontrol* pagePage = f.getTab(1)->page;
  ASSERT_NE(pagePage, nullptr);
  EXPECT_STREQ(pagePage->ClassName(), "TpagePage");
  f.selectTab(0);
  f.selectTab(1);
  EXPECT_EQ(f.getTab(1)->page, pagePage);
  EXPECT_TRUE(made.empty());
  // The Help tab's page is the program's own, made on its first selection.
  f.selectTab(4);
  ASSERT_NE(f.getTab(4)->page, nullptr);
  EXPECT_STREQ(f.getTab(4)->page->ClassName(), "ThelpPage2");
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(f.map.page->Visible());
  f.selectTab(0);
  EXPECT_TRUE(f.map.page->Visible());
  settle();
  EXPECT_EQ(firstViews, 1);
}

TEST_F(OxbelWindow, StatusTextNamesTheProject) {
  TOxbelForm& f = open();
  const std::string outside = kvtest::freshDir("maps") + "farm.geo";
  struct Case {
    const char* id;
    std::string file;
    const char* changed;
    std::string want;
  };
  const Case cases[] = {
      {"cap-1 no file", "", "yes", "New project"},
      {"cap-2 session file", osFiles().configdir() + "1/current.geo", "yes", "New project"},
      {"cap-3 unsaved", outside, "yes", outside + "   [not saved]"},
      {"cap-4 saved", outside, "no", outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    project->originalFileName = c.file;
    settings().writestring("settings", "changed", c.changed);
    f.doCaptionSettings();
    EXPECT_EQ(f.status(), c.want);
    EXPECT_EQ(f.getTab(1)->currentStatusStr, c.want);
  }
  f.doCaption();
  EXPECT_EQ(f.status(), "");
}

TEST_F(OxbelWindow, StartupChoiceNoneShowsTheProjectMenuOnlyWhenAsked) {
  settings().writestring("settings", "changed", "yes");
  open();
  // The unsaved mark of the previous run survives the start-up project.
  settings().writestring("settings", "changed", "no");
  // The start-up choice has run once it put the mark back.
  EXPECT_TRUE(
      kvui::pumpUntil([] { return settings().readString("settings", "changed", "") == "yes"; }));
  EXPECT_EQ(panelStarts, 0);
  EXPECT_EQ(form->status(), "New project");
  form.reset();
  project.reset();

  settings().writestring("preferences", "show project menu", "yes");
  open();
  EXPECT_TRUE(kvui::pumpUntil([this] { return panelStarts > 0; }));
  settle();
  EXPECT_EQ(panelStarts, 1);
}

TEST_F(OxbelWindow, EachSizeChangeSchedulesItsOwnRedraw) {
  TOxbelForm& f = open();
  settle();
  const int before = redraws, runs = f.sizeRedraws;
  f.doSizeChanged();
  f.doSizeChanged();
  EXPECT_EQ(f.sizeRedraws, runs); // not at once: 50 ms later
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.sizeRedraws == runs + 2; }));
  settle(150);
  EXPECT_EQ(f.sizeRedraws, runs + 2);
  EXPECT_EQ(redraws - before, 2);
  EXPECT_EQ(f.map.page->BoundsRect(), f.fclient);
  // Not while another tab shows.
  f.selectTab(1);
  f.doSizeChanged();
  settle(150);
  EXPECT_EQ(f.sizeRedraws, runs + 2);
}

TEST_F(OxbelWindow, MenuAndExitDialog) {
  TOxbelForm& f = open();
  std::vector<std::pair<int32_t, std::string>> shown;
  int32_t choice = -1;
  f.popupMenu = [&](const std::vector<std::pair<int32_t, std::string>>& items) {
    shown = items;
    return choice;
  };
  f.doMenu();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].first, 999);
  EXPECT_EQ(shown[1].first, 998);
  EXPECT_EQ(shown[3], (std::pair<int32_t, std::string>{996, "exit"}));
  f.setMaximized(true);
  f.doMenu();
  EXPECT_EQ(shown[0].first, 997);

  int asked = 0;
  bool letClose = false;
  TOxbelForm::exitDialog = [&](TOxbelForm&) {
    ++asked;
    return letClose;
  };
  choice = 996;
  f.doMenu();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.Visible());
  letClose = true;
  f.doSelect(nullptr); // the script's "exit"
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(f.Visible());
}

// ---- project switching ----

namespace {

// Saves the open project as `file` with the view at (x, y, scale) and `tool`.
void saveProjectAs(const std::string& file, double x, double y, double scale, int32_t tool,
                   Tview& view) {
  view.centrex = x;
  view.centrey = y;
  view.setscale(scale);
  project->currentTool = tool;
  ASSERT_TRUE(project->saveAs(file)) << project->err();
}

} // namespace

TEST_F(OxbelWindow, SwitchingProjectsRestoresEachViewAndTool) {
  TOxbelForm& f = open();
  settle();
  const std::string dir = kvtest::freshDir("switch");
  const std::string a = dir + "alpha.geo", b = dir + "beta.geo";
  saveProjectAs(a, 451000, 201000, 10000, tool_zoom, view);
  saveProjectAs(b, 300000, 700000, 25000, tool_edit, view);
  palette->SetVisible(true);

  TzqObject sender("click");
  struct Step {
    const std::string& file;
    double x, y, scale;
    int32_t tool;
  };
  const Step steps[] = {{a, 451000, 201000, 10000, tool_zoom},
                        {b, 300000, 700000, 25000, tool_edit},
                        {a, 451000, 201000, 10000, tool_zoom}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.file);
    tools.clear();
    const int sideBefore = sideChanges;
    settings().writestring("settings", "changed", "yes");
    sender.key = s.file;
    f.doOpenProject2(&sender);
    EXPECT_EQ(project->fname, s.file);
    EXPECT_DOUBLE_EQ(view.centrex, s.x);
    EXPECT_DOUBLE_EQ(view.centrey, s.y);
    EXPECT_DOUBLE_EQ(view.scale(), s.scale);
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools.back(), s.tool);
    EXPECT_EQ(f.status(), s.file);
    EXPECT_EQ(f.getTab(0)->currentStatusStr, s.file);
    EXPECT_EQ(settings().readString("settings", "last project", ""), s.file);
    EXPECT_EQ(settings().readString("settings", "changed", ""), "no");
    EXPECT_EQ(sideChanges, sideBefore + 1);
    EXPECT_TRUE(palette->Visible());
  }
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->getGroup("project").size(), 2u);

  // An empty key, or a file that cannot be read, leaves the project alone.
  sender.key = "";
  f.doOpenProject2(&sender);
  sender.key = dir + "missing.geo";
  f.doOpenProject2(&sender);
  EXPECT_EQ(project->fname, a);
  EXPECT_EQ(settings().readString("settings", "last project", ""), a);
  EXPECT_NE(f.rightStatus().find("missing.geo"), std::string::npos) << f.rightStatus();
}

TEST_F(OxbelWindow, CleanScreenHidesThePaletteWithOneLayout) {
  TOxbelForm& f = open();
  settle();
  const std::string file = kvtest::freshDir("clean") + "clean.geo";
  project->cleanScreen = true;
  saveProjectAs(file, 451000, 201000, 10000, tool_pan, view);
  project->cleanScreen = false;
  palette->SetVisible(true);
  const int resizesBefore = resizes, redrawsBefore = redraws;
  TzqObject sender("click");
  sender.key = file;
  f.doOpenProject2(&sender);
  EXPECT_TRUE(project->cleanScreen);
  EXPECT_FALSE(palette->Visible());
  EXPECT_EQ(resizes - resizesBefore, 1);
  // Opening it again changes nothing and lays nothing out.
  f.doOpenProject2(&sender);
  EXPECT_EQ(resizes - resizesBefore, 1);
  (void)redrawsBefore;
}

TEST_F(OxbelWindow, OlderProjectNamesItsCopy) {
  TOxbelForm& f = open();
  settle();
  const std::string dir = kvtest::freshDir("old");
  fs::copy_file(kvtest::sourceDir() + "tests/project/data/parish4.geo", dir + "parish4.geo");
  TStrings shown;
  f.showMessage = [&](const TStrings& lines) { shown = lines; };
  TZQcontrol sender(&f);
  sender.key = dir + "parish4.geo";
  f.doOpenProject2(&sender);
  EXPECT_EQ(project->projectVersion, 4);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "This project was created in Korvane 4");
  EXPECT_EQ(shown[3], "with the name \"parish4_ZQ4.geo\"");
}

// ---- the Map tab's own page in the window ----

namespace {

TRect rectOf(const Tcontrol& c) {
  return TRect{c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}

// The page's child of a class (the scale bar's header is kept out of this
// file: its hit codes share names with the frame's).
const Tcontrol* childOf(const Tcontrol& page, const std::string& className) {
  for (int32_t i = 0; i < page.ControlCount(); ++i)
    if (page.Controls(i)->ClassName() == className) return page.Controls(i);
  return nullptr;
}

} // namespace

// The left column, 290 pixels wide, stacks from the foot the data-source
// notice, the palette, the scale bar and the side bar; the view takes the
// rest. Checked after the window is resized, at two sizes; clean-screen mode
// then gives the whole page to the view.
TEST_F(OxbelWindow, LeftColumnStacksAtTwoWindowSizes) {
  TOxbelForm::makeMapPage = TOxbelForm::makeMapTab;
  TOxbelForm& f = open();
  settle();
  auto* page = dynamic_cast<TmapPage2*>(f.map.page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(f.view, page->view);
  EXPECT_EQ(f.map.toolMan, &page->drawman->toolMan());
  // An OpenStreetMap library layer makes the notice show.
  project->layers->getLayer(project->layers->add())->predefined = 31;
  const int32_t w = osScreen().gp(290);
  const Tcontrol* scaleBar = childOf(*page, "TscalePanel");
  ASSERT_NE(scaleBar, nullptr);
  for (const TPoint size : {TPoint{1100, 650}, TPoint{900, 560}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    const int runs = f.sizeRedraws;
    f.setBounds(20, 20, size.x, size.y);
    ASSERT_TRUE(kvui::pumpUntil([&] { return f.sizeRedraws > runs; }));
    settle(100);
    ASSERT_EQ(rectOf(*page), f.fclient);
    const int32_t H = page->Height(), W = page->Width();
    const TRect notice = rectOf(*page->notice), pal = rectOf(*f.map.toolPick),
                scale = rectOf(*scaleBar), side = rectOf(page->sidepanel->control()),
                viewR = rectOf(*page->viewpanel);
    EXPECT_TRUE(page->notice->Visible());
    EXPECT_EQ(notice, (TRect{0, H - notice.height(), w, H}));
    EXPECT_GT(notice.height(), 0);
    EXPECT_EQ(pal.left, 0);
    EXPECT_EQ(pal.right, w);
    EXPECT_EQ(pal.bottom, notice.top);
    EXPECT_EQ(scale, (TRect{0, pal.top - osScreen().gp(41), w, pal.top}));
    EXPECT_EQ(side.top, osScreen().gp(12));
    EXPECT_EQ(side.right, w);
    EXPECT_GE(side.bottom, scale.top);
    EXPECT_EQ(viewR, (TRect{w, 0, W, H}));
  }

  const std::string file = kvtest::freshDir("cleanmap") + "clean.geo";
  project->cleanScreen = true;
  ASSERT_TRUE(project->saveAs(file)) << project->err();
  project->cleanScreen = false;
  TzqObject sender("click");
  sender.key = file;
  f.doOpenProject2(&sender);
  EXPECT_FALSE(f.map.toolPick->Visible());
  EXPECT_FALSE(page->sidepanel->control().Visible());
  EXPECT_FALSE(scaleBar->Visible());
  EXPECT_EQ(rectOf(*page->viewpanel), (TRect{0, 0, page->Width(), page->Height()}));
}

// Start-up tidies the spreadsheet exchange folder (files only) and makes the
// common data folder.
TEST_F(OxbelWindow, StartupFolders) {
  const std::string excel = osFiles().getTempDir() + "Excel/";
  fs::create_directories(excel + "keep");
  ASSERT_TRUE(kvtest::writeFile(excel + "left.xlsx", "x"));
  open();
  EXPECT_FALSE(fs::exists(excel + "left.xlsx"));
  EXPECT_TRUE(fs::is_directory(excel + "keep"));
  EXPECT_EQ(osFiles().commonDataDir, osFiles().CommonAppDir + "Korvane/common data/");
  EXPECT_TRUE(fs::is_directory(osFiles().commonDataDir));
}

// The project opening a file itself (a layer's click action with a view)
// brings the palette's tool and the status text into line.
TEST_F(OxbelWindow, ProjectOpenedByItselfReachesTheWindow) {
  TOxbelForm& f = open();
  settle();
  const std::string file = kvtest::freshDir("self") + "self.geo";
  saveProjectAs(file, 451000, 201000, 10000, tool_edit, view);
  project->currentTool = tool_pan;
  int panelRefreshes = 0;
  f.projectPanelChanged = [&] { ++panelRefreshes; };
  tools.clear();
  TzqObject sender("click");
  sender.key = "\"" + file + "\" 452000 202000 5000";
  project->doOpenProject(&sender);
  EXPECT_EQ(f.status(), file);
  EXPECT_EQ(f.getTab(1)->currentStatusStr, file);
  EXPECT_EQ(tools, std::vector<int32_t>{tool_edit});
  EXPECT_EQ(panelRefreshes, 1);
  EXPECT_DOUBLE_EQ(view.centrex, 452000);
  EXPECT_DOUBLE_EQ(view.scale(), 5000);
}

// Each cursor move writes the coordinates into the scale bar and the
// latitude and longitude into the right-hand status text, which stays empty
// for a generic XY project.
TEST_F(OxbelWindow, CursorMoveReadsOut) {
  kvoxbel::flatOstn();
  TOxbelForm& f = open();
  settle();
  std::vector<std::string> coords;
  f.map.setCoord = [&](const std::string& c) { coords.push_back(c); };
  view.centrex = 451234;
  view.centrey = 200000;
  view.setscale(10000);
  view.cursorx = (view.box.left + view.box.right) / 2;
  view.cursory = (view.box.top + view.box.bottom) / 2;
  project->projType = p_UKgrid;
  f.doCoord();
  ASSERT_EQ(coords.size(), 1u);
  EXPECT_EQ(coords[0], f.lastCoordText);
  EXPECT_NE(coords[0].find("  S"), std::string::npos) << coords[0]; // the grid reference
  EXPECT_NE(f.rightStatus().find(" N   "), std::string::npos) << f.rightStatus();
  project->projType = p_genericXY;
  f.doCoord();
  ASSERT_EQ(coords.size(), 2u);
  EXPECT_EQ(f.rightStatus(), "");
  EXPECT_EQ(coords[1].find("  S"), std::string::npos) << coords[1];
  freeCoordinates();
}

// A change of displays puts the window back in its normal box, not maximised.
TEST_F(OxbelWindow, DisplayChangeResetsTheBox) {
  TOxbelForm& f = open();
  f.setMaximized(true);
  ASSERT_TRUE(f.maximized());
  Tmsg m{};
  m.message = WM_DISPLAYCHANGE;
  ASSERT_TRUE(f.onMessage);
  f.onMessage(f, m);
  EXPECT_FALSE(f.maximized());
  EXPECT_EQ(f.Width(), 1000);
  EXPECT_EQ(f.Height(), 720);
}
