// The navigation manager's commands with the dialog and pick list answered
// by the test: each command fires onNavigate once with its pending values, a
// cancel changes nothing, the view line and gazetteer lines, the named
// location, the layer commands and the three-word go-to.
#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "project/r_gaz.h"
#include "project/ui/r_goto.h"
#include "project/r_livelayer.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "platform/shell/sh_secrets.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

// What one onNavigate call saw.
struct NcFired {
  TzqObject* sender = nullptr;
  std::string project, gazLoc;
  double x = 0, y = 0, scale = 0;
  bool markers = false, select = false, objects = false;
};

class NavCommandsTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    proj = std::make_unique<Tproject>(&view, nullptr);
    view.centrex = 451234.5;
    view.centrey = 200000;
    view.setscale(2500);
    nm.proj = proj.get();
    nm.view = &view;
    nm.projectGaz = &proj->gaz;
    nm.pendingx = -1;
    nm.pendingy = -2;
    nm.pendingscale = -3;
    nm.onNavigate = [this](TzqObject* s) {
      fired.push_back({s, nm.pendingproject, nm.pendingGazLoc, nm.pendingx, nm.pendingy,
                       nm.pendingscale, nm.asMarkers, nm.selOnGoTo, nm.pendingObjects != nullptr});
    };
    nm.showDialog = [this](TgazDlg& d) {
      ++dialogs;
      lastMode = d.option;
      if (answer) return answer(d);
      return int32_t(mrCancel);
    };
    nm.pickList = [this](const std::string&, const std::vector<TnavPickItem>& items) {
      picked = items;
      return pick;
    };
  }
  void TearDown() override {
    sysGaz = nullptr;
    proj.reset();
  }

  Tview view;
  std::unique_ptr<Tproject> proj;
  TnavMan nm;
  std::vector<NcFired> fired;
  std::function<int32_t(TgazDlg&)> answer; // none: every dialog is cancelled
  int32_t dialogs = 0, lastMode = 0;
  int32_t pick = -1;
  std::vector<TnavPickItem> picked;
};

// Types texts into the dialog's boxes and presses OK.
std::function<int32_t(TgazDlg&)> ncType(const std::string& x, const std::string& y = "",
                                        bool marker = false) {
  return [=](TgazDlg& d) {
    if (d.edit) d.edit->SetText(x);
    if (d.xedit) d.xedit->SetText(x);
    if (d.yedit) d.yedit->SetText(y);
    if (d.markerBox) {
      d.markerBox->setchecked(marker);
      d.doClick(d.markerBox);
    }
    return int32_t(mrOk);
  };
}

} // namespace

TEST_F(NavCommandsTest, EachCommandFiresOnceWithItsPendingValues) {
  proj->gaz = {"Church=451234.5,200000,2500", "Tower=10.5,20.25,5000,45,30"};
  Tgaz sys;
  sys.add("default", "Gate", 300000, 400000, 1250);
  sysGaz = &sys;
  struct Case {
    const char* id;
    int32_t cmd;
    std::string s;
    std::function<int32_t(TgazDlg&)> answer;
    int32_t mode;
    NcFired want;
  } cases[] = {
      {"coord",
       1,
       "",
       ncType("412345", "123456", true),
       nav_coord,
       {nullptr, "", "", 412345, 123456, 2500, true}},
      {"scale", 2, "", ncType("50000"), nav_scale, {nullptr, "", "", 451234.5, 200000, 50000}},
      {"initial", 8, "", nullptr, 0, {nullptr, "default", "", -1, -2, -3}},
      {"previous-none", 9, "", nullptr, 0, {nullptr, "", "", -1, -2, -3}},
      {"entry", 20, "1.5,2.5,3000", nullptr, 0, {nullptr, "", "", 1.5, 2.5, 3000}},
      {"entry-bad", 21, "x,2,", nullptr, 0, {nullptr, "", "", 0, 2, 0}},
      {"more",
       99,
       "",
       [](TgazDlg& d) {
         d.listBox->SetItemIndex(1);
         d.doClick(d.listBox);
         return int32_t(d.ModalResult());
       },
       nav_gaz,
       {nullptr, "", "Tower", 10.5, 20.25, 5000}},
      {"system",
       100,
       "",
       [](TgazDlg& d) {
         d.listBox->SetItemIndex(0);
         d.doClick(d.listBox);
         return int32_t(d.ModalResult());
       },
       nav_gaz,
       {nullptr, "", "Gate", 300000, 400000, 1250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fired.clear();
    dialogs = 0;
    lastMode = 0;
    nm.pendingx = -1;
    nm.pendingy = -2;
    nm.pendingscale = -3;
    nm.pendingproject = "x";
    answer = c.answer;
    nm.doCommand(c.cmd, c.s);
    EXPECT_EQ(nm.lastCommand, c.cmd);
    EXPECT_EQ(dialogs, c.mode ? 1 : 0);
    EXPECT_EQ(lastMode, c.mode);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].sender, &nm);
    EXPECT_EQ(fired[0].project, c.want.project);
    EXPECT_EQ(fired[0].gazLoc, c.want.gazLoc);
    EXPECT_DOUBLE_EQ(fired[0].x, c.want.x);
    EXPECT_DOUBLE_EQ(fired[0].y, c.want.y);
    EXPECT_DOUBLE_EQ(fired[0].scale, c.want.scale);
    EXPECT_EQ(fired[0].markers, c.want.markers);

    // Cancelled, a dialog command fires nothing and changes nothing.
    if (c.mode) {
      fired.clear();
      nm.pendingx = -1;
      answer = nullptr;
      nm.doCommand(c.cmd, c.s);
      EXPECT_TRUE(fired.empty());
      EXPECT_EQ(nm.pendingx, -1);
    }
  }
}

TEST_F(NavCommandsTest, PreviousViewComesFromTheHistory) {
  nm.onPreviousView = [](double& x, double& y, double& s) {
    x = 7;
    y = 8;
    s = 9000;
    return true;
  };
  nm.doCommand(9, "");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].x, 7);
  EXPECT_EQ(fired[0].scale, 9000);
}

TEST_F(NavCommandsTest, UnknownIdsDoNothing) {
  for (int32_t id : {0, 3, 10, 13, 16, 19, -1, 400, 100000}) {
    SCOPED_TRACE(id);
    nm.doCommand(id, "1,2,3");
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(nm.lastCommand, id);
  }
}

TEST_F(NavCommandsTest, ViewpointIsAddedToTheProjectGazetteer) {
  answer = ncType("Church");
  nm.doCommand(5, "");
  ASSERT_EQ(proj->gaz.size(), 1u);
  EXPECT_EQ(proj->gaz[0], "Church=451234.5,200000,2500");
  EXPECT_TRUE(fired.empty());
  answer = nullptr;
  nm.doCommand(5, "");
  EXPECT_EQ(proj->gaz.size(), 1u);

  // Command 15 goes to the default system gazetteer.
  Tgaz sys;
  sysGaz = &sys;
  answer = ncType("Church");
  nm.doCommand(15, "");
  double x = 0, y = 0, s = 0;
  EXPECT_TRUE(sys.find("default", "Church", x, y, s));
  EXPECT_EQ(x, 451234.5);
}

TEST(NavViewLine, DecimalsFollowTheKindOfView) {
  struct Case {
    const char* id;
    double x, y, scale;
    const char* line;
  } cases[] = {
      {"grid", 451234.5, 200000, 2500, "V=451234.5,200000,2500"},
      {"grid-2dp", 451234.567, 200000.004, 2500.4, "V=451234.57,200000,2500"},
      {"latlong", -1.2345671, 52.1234561, 25000, "V=-1.234567,52.123456,25000"},
      {"edge", 180, 80, 1000, "V=180.000000,80.000000,1000"},
      {"above-80", 10, 80.5, 1000, "V=10,80.5,1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TnavMan::viewLine("V", c.x, c.y, c.scale), c.line);
  }
}

TEST_F(NavCommandsTest, NamedLocationMatchesExactly) {
  proj->gaz = {"Tower=10.5,20.25,5000,45,30", "Church=451234.5,200000,2500"};
  Tgaz sys;
  sys.add("default", "Gate", 300000, 400000, 1250);
  sysGaz = &sys;
  nm.currentx = 1;
  EXPECT_EQ(nm.NamedLocation(451234.5, 200000, 2500), "Church");
  EXPECT_EQ(nm.currentx, 1); // restored
  EXPECT_EQ(nm.NamedLocation(451234.51, 200000, 2500), "");
  EXPECT_EQ(nm.NamedLocation(451234.5, 200000, 2501), "");
  EXPECT_EQ(nm.NamedLocation(10.5, 20.25, 5000), ""); // five numbers: never named
  EXPECT_EQ(nm.NamedLocation(300000, 400000, 1250), "Gate");
  TzqObject asker;
  nm.currentx = 300000;
  nm.currenty = 400000;
  nm.currentscale = 1250;
  nm.doNamedLocation(&asker);
  EXPECT_EQ(std::string(asker.key), "Gate");
}

namespace {

std::string ncDrawing(const std::string& path, double x0) {
  TgobArray g;
  g.addColumn("kind", "", ftString);
  for (int i = 0; i < 2; ++i) {
    const int32_t k = g.add(o_point, Txyvalues{{x0 + 100 * i, 1000.0 + 100 * i}});
    g.getItem(k)->setcol(col_caption, i ? "Well" : "Mill");
  }
  g.updateBounds();
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

// Chooses the caption field and then the result row whose text is `row`.
std::function<int32_t(TgazDlg&)> ncFind(const std::string& row, bool select, bool markers) {
  return [=](TgazDlg& d) {
    d.doClick(&d); // the delayed start of the search
    if (d.option == nav_object) {
      d.listBox->SetSelected(0, true);
      d.doClick(d.listBox);
      d.selBox->setchecked(select);
      d.doClick(d.selBox);
      d.markerBox->setchecked(markers);
      d.doClick(d.markerBox);
    }
    const int32_t i = d.listBox2->IndexOf(row);
    if (i < 0) return int32_t(mrCancel);
    d.listBox2->SetItemIndex(i);
    d.doClick(d.listBox2);
    return int32_t(d.ModalResult());
  };
}

} // namespace

TEST_F(NavCommandsTest, ObjectGoTosAndLayerCommands) {
  const std::string dir = kvtest::freshDir("nc-layers");
  Tlayer& roads = *proj->layers->getLayer(proj->layers->add());
  ASSERT_GE(roads.add(ncDrawing(dir + "roads.dra", 5000)), 0);
  roads.name = "roads";
  TgobArray& live = proj->live->liveG();
  live.getItem(live.add(o_point, Txyvalues{{10, 20}}))->setcol(col_caption, "Mill");
  live.updateBounds();
  TgobArray marks;
  marks.getItem(marks.add(o_point, Txyvalues{{30, 40}}))->setcol(col_caption, "Here");
  marks.updateBounds();
  nm.markers = &marks;

  struct Case {
    const char* id;
    int32_t cmd;
    const char* row;
    bool select, markers;
    int32_t layerIndex, mode;
    double x, y;
    bool wantSelect, wantMarkers, objects;
  } cases[] = {
      {"live", 4, "Mill", true, true, -1, nav_object, 10, 20, true, true, true},
      {"any", 6, "Mill", false, true, -3, nav_object, 2505, 510, false, true, true},
      {"marker", 7, "Here", false, false, -2, nav_marker, 30, 40, false, false, true},
      {"layer", 200, "Well", true, false, 0, nav_object, 5100, 1100, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fired.clear();
    answer = ncFind(c.row, c.select, c.markers);
    nm.doCommand(c.cmd, "");
    EXPECT_EQ(nm.layerIndex, c.layerIndex);
    EXPECT_EQ(lastMode, c.mode);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].x, c.x, 0.05);
    EXPECT_NEAR(fired[0].y, c.y, 0.05);
    EXPECT_EQ(fired[0].scale, 2500);
    EXPECT_EQ(fired[0].select, c.wantSelect);
    EXPECT_EQ(fired[0].markers, c.wantMarkers);
    EXPECT_EQ(fired[0].objects, c.objects);
    EXPECT_GT(nm.results->count(), 0);
    // The dialog is gone; the mark still reads as the chosen row.
    ASSERT_TRUE(nm.pendingObjects);
    EXPECT_EQ(nm.pendingObjects->indices.size(), size_t(nm.results->count()));
  }

  // 11: the pick list offers the live layer and the drawing layer; the
  // go-to never places markers or selects.
  fired.clear();
  pick = 100;
  answer = ncFind("Well", true, true);
  nm.doCommand(11, "");
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].first, 99);
  EXPECT_EQ(picked[1], (TnavPickItem{100, "roads"}));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0].x, 5100, 0.05);
  EXPECT_FALSE(fired[0].markers);
  EXPECT_FALSE(fired[0].select);
  EXPECT_FALSE(fired[0].objects);

  // 12: the live layer, a layer, a cancel, a choice of 1000 or more.
  struct Zoom {
    const char* id;
    int32_t pick;
    TzqObject* sender;
  } zooms[] = {{"live", 99, &live},
               {"layer", 100, &roads},
               {"cancel", -1, nullptr},
               {"1000", 1100, nullptr}};
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.id);
    fired.clear();
    pick = z.pick;
    nm.doCommand(12, "");
    if (!z.sender) {
      EXPECT_TRUE(fired.empty());
      continue;
    }
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].sender, z.sender);
  }
  // 300+ and 399 without a dialog.
  fired.clear();
  nm.doCommand(300, "");
  nm.doCommand(301, "");
  nm.doCommand(399, "");
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].sender, &roads);
  EXPECT_EQ(fired[1].sender, &live);
  EXPECT_EQ(dialogs, 5); // four searches and command 11's
}

TEST_F(NavCommandsTest, ThreeWordGoToStaysInsideTheUKBox) {
  const std::string db = KV_EPSG_DB;
  epsgDatabasePath() = db;
  ostn = std::make_unique<Tostn15>(kvtest::freshDir("nc-no-ostn"));
  getLL2().setProj(p_UKgrid);
  struct Case {
    const char* id;
    double lon, lat;
    bool marker, fires;
  } cases[] = {{"london", -0.1275, 51.5072, true, true},
               {"unmarked", -1.5, 52.5, false, true},
               {"paris", 2.35, 48.85, true, false},
               {"edge", 2, 52, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fired.clear();
    std::string asked;
    nm.what3wordsCoords = [&](const std::string& w, double& lon, double& lat) {
      asked = w;
      lon = c.lon;
      lat = c.lat;
      return true;
    };
    answer = ncType("index.home.raft", "", c.marker);
    nm.doCommand(14, "");
    EXPECT_EQ(asked, "index.home.raft");
    ASSERT_EQ(fired.size(), c.fires ? 1u : 0u);
    if (!c.fires) continue;
    double x = 0, y = 0;
    getLL2().getXY(c.lon, c.lat, x, y);
    EXPECT_EQ(fired[0].x, x);
    EXPECT_EQ(fired[0].gazLoc, "index.home.raft");
    EXPECT_EQ(fired[0].markers, c.marker);
    EXPECT_FALSE(fired[0].objects);
  }
  // An address the service does not resolve ends the command silently.
  fired.clear();
  nm.what3wordsCoords = [](const std::string&, double&, double&) { return false; };
  nm.doCommand(14, "");
  EXPECT_TRUE(fired.empty());
  freeCoordinates();
}

// The key moves from the settings file into the secret store once; the
// commands are offered only while a key is stored.
TEST(NavWhat3wordsKey, MovesFromTheSettingsFileToTheSecretStore) {
  createOs();
  ASSERT_TRUE(platform::deleteSecret("what3words key"));
  settings().EraseValue("settings", "w3w key");
  EXPECT_FALSE(what3wordsOffered());
  EXPECT_EQ(what3wordsKey(), "");

  settings().writestring("settings", "w3w key", "K3Y-in-the-clear");
  EXPECT_EQ(what3wordsKey(), "K3Y-in-the-clear");
  EXPECT_FALSE(settings().valueExists("settings", "w3w key"));
  std::string stored;
  ASSERT_TRUE(platform::loadSecret("what3words key", stored));
  EXPECT_EQ(stored, "K3Y-in-the-clear");
  EXPECT_TRUE(what3wordsOffered());
  TStrings saved;
  settings().saveToList(saved);
  for (const std::string& line : saved) EXPECT_EQ(line.find("K3Y"), std::string::npos) << line;
  ASSERT_TRUE(platform::deleteSecret("what3words key"));
  EXPECT_FALSE(what3wordsOffered());
}
