// The main window's keys and coordinate read-out: the routing of each key
// release by tab, focus, pointer and tool; the coordinate text for a cursor
// position in grid and longitude/latitude projects, judged by PROJ's cs2cs;
// and the W key, which takes the three-word key from the secret store only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "app/OxbelMain.h"
#include "app/r_keys.h"
#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/shell/sh_secrets.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "tests/app/oxbel_test_util.h"
#include "tests/common/kvtest.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"

using namespace korvane;

TEST(OxbelKeys, RoutingTable) {
  // Base state: Map tab, pointer in the view, pan tool, nothing focused.
  auto map = [] {
    TkeyContext c;
    c.tab = tab_map;
    c.mouseInMapView = true;
    c.currentTool = tool_pan;
    c.projectTool = tool_pan;
    return c;
  };
  struct Case {
    const char* id;
    TkeyContext c;
    uint16_t key;
    TShiftState shift;
    TkeyAction want;
  };
  auto with = [&](auto change) {
    TkeyContext c = map();
    change(c);
    return c;
  };
  const Case cases[] = {
      {"esc-1 select tool with a selection", with([](TkeyContext& c) {
         c.currentTool = tool_select;
         c.selectionCount = 2;
       }),
       vk_escape, 0, TkeyAction::endSelect},
      {"esc-2 select tool, empty selection",
       with([](TkeyContext& c) { c.currentTool = tool_select; }), vk_escape, 0, TkeyAction::none},
      {"esc-3 other tool", with([](TkeyContext& c) { c.selectionCount = 2; }), vk_escape, 0,
       TkeyAction::none},
      {"esc-4 an open pop-out goes before the selection", with([](TkeyContext& c) {
         c.currentTool = tool_select;
         c.selectionCount = 2;
         c.popOutOpen = true;
         c.editFocused = true;
       }),
       vk_escape, 0, TkeyAction::closePopOut},
      {"esc-5 a pop-out is not the Page tab's", with([](TkeyContext& c) {
         c.tab = tab_page;
         c.popOutOpen = true;
       }),
       vk_escape, 0, TkeyAction::none},
      {"esc-6 a pop-out goes before a quick menu", with([](TkeyContext& c) {
         c.popOutOpen = true;
         c.quickMenuOpen = true;
       }),
       vk_escape, 0, TkeyAction::closePopOut},
      {"esc-7 a quick menu goes before the selection and the tool", with([](TkeyContext& c) {
         c.currentTool = tool_select;
         c.selectionCount = 2;
         c.quickMenuOpen = true;
       }),
       vk_escape, 0, TkeyAction::closeMenus},
      {"esc-8 a quick menu on the Page tab", with([](TkeyContext& c) {
         c.tab = tab_page;
         c.quickMenuOpen = true;
       }),
       vk_escape, 0, TkeyAction::closeMenus},
      {"home-1 map", map(), vk_home, 0, TkeyAction::navKeyUp},
      {"home-2 page tab still reaches the map", with([](TkeyContext& c) { c.tab = tab_page; }),
       vk_home, 0, TkeyAction::navKeyUp},
      {"home-3 edit focused", with([](TkeyContext& c) { c.editFocused = true; }), vk_add, 0,
       TkeyAction::none},
      {"arrow-1 map", map(), vk_left, 0, TkeyAction::navKeyUp},
      {"arrow-2 page", with([](TkeyContext& c) { c.tab = tab_page; }), vk_down, 0,
       TkeyAction::pageKeyUp},
      {"arrow-3 resources", with([](TkeyContext& c) { c.tab = tab_resources; }), vk_up, 0,
       TkeyAction::none},
      {"arrow-4 caption held by the edit tool", with([](TkeyContext& c) {
         c.currentTool = tool_edit;
         c.snapType = snap_label;
       }),
       vk_right, 0, TkeyAction::none},
      {"arrow-5 edit tool off a caption", with([](TkeyContext& c) { c.currentTool = tool_edit; }),
       vk_right, 0, TkeyAction::navKeyUp},
      {"arrow-6 edit focused", with([](TkeyContext& c) { c.editFocused = true; }), vk_left, 0,
       TkeyAction::none},
      {"m-1 map", map(), vk_M, 0, TkeyAction::navKeyUp},
      {"m-2 typed into an edit box", with([](TkeyContext& c) { c.editFocused = true; }), vk_M, 0,
       TkeyAction::none},
      {"m-3 pointer outside the view", with([](TkeyContext& c) { c.mouseInMapView = false; }), vk_M,
       0, TkeyAction::none},
      {"r-1 ctrl with a drawing tool", with([](TkeyContext& c) { c.projectTool = tool_edit; }),
       vk_R, ssCtrl, TkeyAction::navCtrlR},
      {"r-2 ctrl with pan", map(), vk_R, ssCtrl, TkeyAction::none},
      {"r-3 ctrl with zoom", with([](TkeyContext& c) { c.projectTool = tool_zoom; }), vk_R, ssCtrl,
       TkeyAction::none},
      {"r-4 without ctrl", with([](TkeyContext& c) { c.projectTool = tool_edit; }), vk_R, 0,
       TkeyAction::none},
      {"w-1 key stored", with([](TkeyContext& c) { c.hasW3wKey = true; }), vk_W, 0,
       TkeyAction::threeWords},
      {"w-2 no key", map(), vk_W, 0, TkeyAction::none},
      {"w-3 typed into an edit box", with([](TkeyContext& c) {
         c.hasW3wKey = true;
         c.editFocused = true;
       }),
       vk_W, 0, TkeyAction::none},
      {"f-1 map", with([](TkeyContext& c) { c.fkeyAction = 4; }), vk_F1 + 2, 0,
       TkeyAction::fkeySide},
      {"f-2 page, action 1", with([](TkeyContext& c) {
         c.tab = tab_page;
         c.fkeyAction = 1;
       }),
       vk_F12, 0, TkeyAction::fkeySide},
      {"f-3 page, other action", with([](TkeyContext& c) {
         c.tab = tab_page;
         c.fkeyAction = 4;
       }),
       vk_F1, 0, TkeyAction::beep},
      {"f-4 resources", with([](TkeyContext& c) {
         c.tab = tab_resources;
         c.fkeyAction = 1;
       }),
       vk_F1 + 2, 0, TkeyAction::beep},
      {"other-1 a letter", map(), 'Q', 0, TkeyAction::none},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(int(routeKeyUp(k.c, k.key, k.shift)), int(k.want));
  }
}

// The grid text with its grid reference, and the latitude and longitude of
// the same point as PROJ gives them, to the two places shown.
TEST(OxbelKeys, CoordinateReadout) {
  KV_NEED_TOOL("cs2cs");
  kvoxbel::flatOstn();
  const double x = 451234, y = 200000;
  const TcoordReadout grid = coordReadout(x, y, 10000, p_UKgrid, 0, false);
  ASSERT_GT(grid.coordLength, 0);
  ASSERT_GT(int32_t(grid.coord.size()), grid.coordLength);
  EXPECT_EQ(grid.coord.substr(grid.coordLength, 2), "  ");
  EXPECT_NE(grid.coord.find("SP"), std::string::npos) << grid.coord;
  EXPECT_EQ(grid.coord.substr(0, grid.coordLength), "451,234 m, 200,000 m") << grid.coord;

  const kvtest::ToolResult r =
      kvtest::runTool({"cs2cs", "-f", "%.6f", "EPSG:27700", "EPSG:4326"}, "451234 200000\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  double lat = 0, lon = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf", &lat, &lon), 2) << r.out;
  // 51° 41' 47.31" N   1° 15' 35.59" W: latitude, three blanks, longitude.
  const size_t gap = grid.right.find("   ");
  ASSERT_NE(gap, std::string::npos) << grid.right;
  auto degrees = [](const std::string& t) {
    double d = 0, m = 0, sec = 0;
    const std::string deg = "\xC2\xB0";
    const size_t a = t.find(deg), b = t.find('\'');
    if (a == std::string::npos || b == std::string::npos) return -1.0;
    d = std::atof(t.c_str());
    m = std::atof(t.c_str() + a + deg.size());
    sec = std::atof(t.c_str() + b + 1);
    return d + m / 60 + sec / 3600;
  };
  // Zero OSTN shifts put the point some 100 m off: within 0.003 degrees.
  EXPECT_NEAR(degrees(grid.right.substr(0, gap)), lat, 0.003) << grid.right;
  EXPECT_NEAR(degrees(grid.right.substr(gap + 3)), std::fabs(lon), 0.003) << grid.right;
  EXPECT_NE(grid.right.find('N'), std::string::npos) << grid.right;
  EXPECT_NE(grid.right.find('W'), std::string::npos) << grid.right;

  // A longitude/latitude stack shows degrees and leaves the right text alone;
  // a generic XY project has no longitude and latitude.
  const TcoordReadout ll = coordReadout(-1.26, 51.7, 10000, p_latlong_wgs84, 0, true);
  EXPECT_EQ(ll.right, "");
  EXPECT_NE(ll.coord.find("51.7"), std::string::npos) << ll.coord;
  EXPECT_EQ(ll.coordLength, int32_t(ll.coord.size()));
  const TcoordReadout xy = coordReadout(x, y, 10000, p_genericXY, 0, false);
  EXPECT_EQ(xy.right, "");
  EXPECT_EQ(xy.coordLength, int32_t(xy.coord.size()));
  freeCoordinates();
}

// W adds a marker captioned with the three words of the cursor's position.
// The service's key is the one in the platform's secret store; a key left in
// the settings file moves there first and leaves the file. Without a key W
// does nothing.
TEST(OxbelKeys, WKeyTakesTheKeyFromTheSecretStore) {
  kvoxbel::flatOstn();
  ASSERT_TRUE(platform::deleteSecret("what3words key"));
  settings().EraseValue("settings", "w3w key");
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  Tview view;
  view.box = TRect{0, 0, 400, 300};
  view.setppmm(4);
  view.centrex = 451234;
  view.centrey = 200000;
  view.setscale(10000);
  view.cursorx = 200;
  view.cursory = 150;
  project = std::make_unique<Tproject>(&view, nullptr);
  TgobArray g;
  TtoolMan tm(nullptr, &g, kvtest::freshDir("w3wtools"));
  Tmarkers* markers = tm.snapperRef().markers;
  ASSERT_NE(markers, nullptr);
  {
    TOxbelForm form;
    form.project = project.get();
    form.map.view = &view;
    form.map.toolMan = &tm;
    int liveRedraws = 0;
    form.map.doRedrawLiveLayer = [&] { ++liveRedraws; };
    form.add("Map", tab_map);
    form.setSel(form.getTab(0));
    form.editFocused = [] { return false; };
    form.mouseInMapView = [] { return true; };
    std::vector<std::string> keysSeen;
    double seenLat = 0;
    form.threeWords = [&](const std::string& key, double, double lat, std::string& words) {
      keysSeen.push_back(key);
      seenLat = lat;
      words = "index.home.raft";
      return true;
    };
    uint16_t w = vk_W;
    form.FormKeyUp(w, 0);
    EXPECT_EQ(markers->count(), 0);
    EXPECT_TRUE(keysSeen.empty());

    ASSERT_TRUE(platform::storeSecret("what3words key", "stored-K3Y"));
    w = vk_W;
    form.FormKeyUp(w, 0);
    ASSERT_EQ(markers->count(), 1);
    EXPECT_EQ(markers->getitem(0)->caption(), "index.home.raft");
    EXPECT_EQ(keysSeen, std::vector<std::string>{"stored-K3Y"});
    double wx = 0, wy = 0;
    view.worldXY(wx, wy, view.cursorx, view.cursory);
    EXPECT_DOUBLE_EQ(markers->getitem(0)->x1, wx);
    EXPECT_DOUBLE_EQ(markers->getitem(0)->y1, wy);
    EXPECT_GT(seenLat, 49);
    EXPECT_LT(seenLat, 61);
    EXPECT_EQ(liveRedraws, 1);
    // Typed into an edit box: no marker.
    form.editFocused = [] { return true; };
    w = vk_W;
    form.FormKeyUp(w, 0);
    EXPECT_EQ(markers->count(), 1);
    form.editFocused = [] { return false; };

    settings().writestring("settings", "w3w key", "file-K3Y");
    w = vk_W;
    form.FormKeyUp(w, 0);
    EXPECT_EQ(markers->count(), 2);
    EXPECT_EQ(keysSeen.back(), "file-K3Y");
    EXPECT_FALSE(settings().valueExists("settings", "w3w key"));
  }
  ASSERT_TRUE(platform::deleteSecret("what3words key"));
  project.reset();
  freeCoordinates();
}
