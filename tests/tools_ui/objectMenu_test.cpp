// The object menu: the rows offered for what lies under the cursor (one
// table), the recent-file sub-rows, edit mode's own handling of ids 9 and
// 105, a chosen row handed to the drawing manager and run by the edit-action
// executor, and closing the menu without a choice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_objectMenu.h"
#include "ui/controls/r_edit.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"

using namespace korvane;

namespace {

// The rows of a menu tree as one line: headers by caption, other rows by id,
// a disabled row's id followed by 'x'.
std::string omRows(const TmenuItem3& root) {
  std::string s;
  for (const auto& r : root.items) {
    if (!s.empty()) s += ",";
    if (r->id == -2)
      s += r->caption;
    else
      s += std::to_string(r->id) + (r->enabled ? "" : "x");
  }
  return s;
}

struct MenuScene {
  TgobArray g;
  TgobArray sel;
  Tsnapper sn;
  Tmarkers markers;
  TtoolMenu menu;
  MenuScene() {
    menu.g = &g;
    menu.snapper = &sn;
    menu.recentLiveFiles = [] { return TStrings{}; };
    sn.markers = &markers;
  }
  Tgob* add(int32_t type, TpolyXyValues parts) {
    Tgob* ob = g.getItem(g.add(type, parts[0]));
    ob->xy = std::move(parts);
    return ob;
  }
  void snap(int32_t type, int32_t index, int32_t loop, int32_t v) {
    sn.snapType = type;
    sn.snapG = &g;
    sn.snapIndex = index;
    sn.snapLoop = loop;
    sn.snapV = v;
  }
  void hit(int32_t index, int32_t loop, int32_t vertex, double u, int32_t obType) {
    Thitrec* h = g.hits().getitem(g.hits().add());
    h->index = index;
    h->loop = loop;
    h->vertex = vertex;
    h->u = u;
    h->obType = obType;
  }
  std::string rows() {
    TmenuItem3 root;
    menu.buildMenu(root);
    return omRows(root);
  }
};

const Txyvalues kLine3{{0, 0}, {10, 0}, {20, 0}};
const Txyvalues kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Txyvalues kHole{{2, 2}, {4, 2}, {4, 4}, {2, 2}};

} // namespace

TEST(ObjectMenu, RowsFitWhatLiesUnderTheCursor) {
  const std::string live = "LIVE LAYER,3,4,2,1,67";
  const std::string lineRows = "LINE,9,105,123,121,111";
  const struct {
    const char* id;
    std::function<void(MenuScene&)> setUp;
    std::string rows;
  } cases[] = {
      {"om-1 segment middle",
       [](MenuScene& s) {
         s.add(o_line, {kLine3});
         s.snap(snap_line, 0, 0, 0);
         s.hit(0, 0, 0, 0.5, o_line);
       },
       "LINE SEGMENT,103,106," + lineRows + ",140," + live},
      {"om-2 end of one line",
       [](MenuScene& s) {
         s.add(o_line, {kLine3});
         s.snap(snap_vertex, 0, 0, 2);
         s.hit(0, 0, 2, 0, o_line);
       },
       "VERTEX,101,102,140," + lineRows + ",110," + live},
      {"om-3 inner vertex of a line",
       [](MenuScene& s) {
         s.add(o_line, {kLine3});
         s.snap(snap_vertex, 0, 0, 1);
         s.hit(0, 0, 1, 0, o_line);
       },
       "VERTEX,101,102,140,106," + lineRows + "," + live},
      {"om-4 two touching ends",
       [](MenuScene& s) {
         s.add(o_line, {{{0, 0}, {10, 0}}});
         s.add(o_line, {{{10, 0}, {20, 5}, {30, 5}}});
         s.snap(snap_vertex, 0, 0, 1);
         s.hit(0, 0, 1, 0, o_line);
         s.hit(1, 0, 0, 0, o_line);
       },
       "VERTEX,101,102,140," + lineRows + ",109," + live},
      {"om-5 end touching another line's middle vertex",
       [](MenuScene& s) {
         s.add(o_line, {{{0, 0}, {10, 0}}});
         s.add(o_line, {kLine3});
         s.snap(snap_vertex, 0, 0, 1);
         s.hit(0, 0, 1, 0, o_line);
         s.hit(1, 0, 1, 0, o_line);
       },
       "VERTEX,101,102,140," + lineRows + "," + live},
      {"om-6 closed line",
       [](MenuScene& s) {
         s.add(o_line, {kSquare});
         s.snap(snap_vertex, 0, 0, 0);
         s.hit(0, 0, 0, 0, o_line);
       },
       "VERTEX,101,102,140," + lineRows + ",108," + live},
      {"om-7 hole vertex",
       [](MenuScene& s) {
         s.add(o_polyGon, {kSquare, kHole});
         s.snap(snap_vertex, 0, 1, 1);
         s.hit(0, 1, 1, 0, o_polyGon);
       },
       "VERTEX,101,102,140,POLYGON,9,105,120,107,104," + live},
      {"om-8 one-ring polygon vertex",
       [](MenuScene& s) {
         s.add(o_polyGon, {kSquare});
         s.add(o_point, {{{50, 50}}});
         s.snap(snap_vertex, 0, 0, 1);
         s.hit(0, 0, 1, 0, o_polyGon);
       },
       "VERTEX,101,102,140,POLYGON,9,105,120,135,106," + live},
      {"om-9 edit mode on a polygon",
       [](MenuScene& s) {
         s.add(o_polyGon, {kSquare, kHole});
         s.sn.inEditMode = true;
         s.snap(snap_line, 0, 0, 0);
         s.hit(0, 0, 0, 0.5, o_polyGon);
       },
       "LINE SEGMENT,103,POLYGON,9,105,107,140,LIVE LAYER,1,67"},
      {"om-10 inside a polygon",
       [](MenuScene& s) {
         s.add(o_polyGon, {kSquare});
         s.snap(snap_polygon, 0, 0, 0);
       },
       "POLYGON,9,105,120," + live},
      {"om-11 a point",
       [](MenuScene& s) {
         s.add(o_point, {{{5, 5}}});
         s.snap(snap_point, 0, 0, 0);
       },
       "POINT OBJECT,9,105,102," + live},
      {"om-12 a text",
       [](MenuScene& s) {
         s.add(o_text, {{{5, 5}}});
         s.snap(snap_text, 0, 0, 0);
       },
       "TEXT OBJECT,9,105,VERTEX,102,140," + live},
      {"om-13 two markers, none under the cursor",
       [](MenuScene& s) {
         s.markers.add(1, 1);
         s.markers.add(2, 2);
       },
       "MARKERS,141,145,142,147,LIVE LAYER,3"},
      {"om-14 three hidden markers, one under the cursor",
       [](MenuScene& s) {
         for (int i = 0; i < 3; ++i) s.markers.add(i, i);
         s.markers.visible = false;
         s.sn.snapType = snap_marker;
       },
       "MARKERS,143,141,146,142,147,148,LIVE LAYER,3"},
      {"om-15 a selection",
       [](MenuScene& s) {
         Tgob* ob = s.add(o_point, {{{5, 5}}});
         s.sel.add(ob);
       },
       "SELECTION,160,161,162," + live},
      {"om-16 nothing at all", [](MenuScene&) {}, "LIVE LAYER,3"},
      {"om-17 a snap onto another drawing gives no object rows",
       [](MenuScene& s) {
         static TgobArray other;
         s.add(o_line, {kLine3});
         s.snap(snap_line, 0, 0, 0);
         s.sn.snapG = &other;
       },
       live},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    MenuScene s;
    s.menu.selG = &s.sel;
    t.setUp(s);
    EXPECT_EQ(s.rows(), t.rows);
  }
}

TEST(ObjectMenu, PointsAndPolygonInsidesShiftThePopUp) {
  MenuScene s;
  s.add(o_point, {{{5, 5}}});
  s.snap(snap_point, 0, 0, 0);
  s.rows();
  EXPECT_EQ(s.menu.shiftX, -10);
  EXPECT_EQ(s.menu.shiftY, -osScreen().gp(21));
  s.snap(snap_none, -1, 0, 0);
  s.rows();
  EXPECT_EQ(s.menu.shiftX, 0);
  EXPECT_EQ(s.menu.shiftY, 0);
}

TEST(ObjectMenu, RecentLiveFilesBecomeSubRows) {
  MenuScene s;
  s.add(o_point, {{{5, 5}}});
  s.menu.recentLiveFiles = [] {
    return TStrings{"/d/a.dra", "/d/b.dra", "/d/c.dra", "/d/d.dra", "/d/e.dra"};
  };
  TmenuItem3 root;
  s.menu.buildMenu(root);
  const struct {
    int32_t row, base;
  } groups[] = {{live_load, 1000}, {live_append, 1100}, {live_save, 1200}};
  for (const auto& gr : groups) {
    SCOPED_TRACE(gr.row);
    TmenuItem3* r = nullptr;
    for (auto& c : root.items)
      if (c->count() > 0 && c->items[0]->id == gr.row) r = c.get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(omRows(*r), std::to_string(gr.row) + ",-1x," + std::to_string(gr.base) + "," +
                              std::to_string(gr.base + 1) + "," + std::to_string(gr.base + 2) +
                              "," + std::to_string(gr.base + 3) + "," +
                              std::to_string(gr.base + 4));
    EXPECT_EQ(r->items[1]->caption, "-");
    EXPECT_EQ(r->items[4]->caption, "/d/c.dra");
  }
  // More than 100 recent files would run into the next group's ids: the
  // rows stop at 100.
  s.menu.recentLiveFiles = [] { return TStrings(150, "/d/x.dra"); };
  TmenuItem3 many;
  s.menu.buildMenu(many);
  for (auto& c : many.items)
    if (c->count() > 0 && c->items[0]->id == live_load) {
      EXPECT_EQ(c->count(), 102);
      EXPECT_EQ(c->items.back()->id, 1099);
    }
}

// The pop-up in the window layer's test desktop, chosen with the keyboard.
class ObjectMenuRun : public kvui::VclTest {
protected:
  // Runs the menu and, once it shows, taps the keys into it.
  bool runWith(TtoolMenu& m, std::vector<SDL_Keycode> keys) {
    m.onPopup = [&m, keys](TzqObject*) {
      TpopUpMenu3* pm = m.pm;
      Application().CallLater(20, [pm, keys] {
        for (SDL_Keycode k : keys)
          if (Tform* w = pm->menu->LevelWindow(0)) kvui::tap(*w, k);
      });
    };
    return m.execute(100, 100);
  }
  // Keys that reach row `index` of the first level from the top.
  static std::vector<SDL_Keycode> downTo(int index) {
    std::vector<SDL_Keycode> k(size_t(index + 1), SDLK_DOWN);
    k.push_back(SDLK_RETURN);
    return k;
  }
};

TEST_F(ObjectMenuRun, EditModeHandlesQuitAndDeleteItself) {
  MenuScene s;
  s.add(o_polyGon, {kSquare});
  s.sn.inEditMode = true;
  int quits = 0, deletes = 0, menus = 0;
  s.menu.onQuitEdit = [&] { ++quits; };
  s.menu.onDeleteEdit = [&] { ++deletes; };
  s.menu.onMenu = [&](TzqObject*) { ++menus; };
  const struct {
    const char* id;
    int32_t wanted;
    int quits, deletes;
  } cases[] = {{"edit-1 quit edit mode", object_edit, 1, 0},
               {"edit-2 delete object", object_delete, 1, 1}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    s.menu.snapper = &s.sn; // execute unsets it
    s.snap(snap_polygon, 0, 0, 0);
    TmenuItem3 root;
    s.menu.buildMenu(root);
    int index = -1;
    for (int i = 0; i < root.count(); ++i)
      if (root.items[size_t(i)]->id == t.wanted) index = i;
    ASSERT_GE(index, 0);
    // Headers are passed over by the keys: count the enabled rows above.
    int steps = 0;
    for (int i = 0; i < index; ++i)
      if (root.items[size_t(i)]->enabled) ++steps;
    EXPECT_TRUE(runWith(s.menu, downTo(steps)));
    EXPECT_EQ(s.menu.itemID, 0);
    EXPECT_EQ(quits, t.quits);
    EXPECT_EQ(deletes, t.deletes);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(s.sn.snapType, snap_none);
  }
}

TEST_F(ObjectMenuRun, ClosingWithoutAChoiceRunsNothing) {
  MenuScene s;
  s.add(o_line, {kLine3});
  s.snap(snap_line, 0, 0, 0);
  int menus = 0;
  s.menu.onMenu = [&](TzqObject*) { ++menus; };
  EXPECT_FALSE(runWith(s.menu, {SDLK_ESCAPE}));
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(s.sn.snapType, snap_none);
  EXPECT_EQ(s.menu.snapper, nullptr);
}

// The drawing manager's right click opens the menu; "reverse line" is run by
// the edit-action executor on the line under the cursor.
TEST_F(ObjectMenuRun, ChosenRowRunsThroughTheDrawingManager) {
  TgobArray g;
  TdrawMan dm(nullptr, &g, kvtest::freshDir("objectmenu"));
  bindToolMenu(dm);
  Tgob* ob = g.getItem(g.add(o_line, kLine3));
  Tsnapper& sn = dm.toolMan().snapperRef();
  sn.snapType = snap_line;
  sn.snapG = &g;
  sn.snapIndex = 0;
  Thitrec* h = g.hits().getitem(g.hits().add());
  h->index = 0;
  h->vertex = 0;
  h->u = 0.5;
  h->obType = o_line;
  // Rows: LINE SEGMENT, 103, 106, LINE, 9, 105, 123, 121, 111: the keys
  // pass over the headers, so 111 is the seventh stop.
  bool shown = false;
  TtoolMenu* m = nullptr;
  auto make = dm.onMakeToolMenu;
  dm.onMakeToolMenu = [&](TdrawMan& d) {
    auto made = make(d);
    m = dynamic_cast<TtoolMenu*>(made.get());
    m->onPopup = [&](TzqObject*) {
      shown = true;
      TpopUpMenu3* pm = m->pm;
      Application().CallLater(20, [pm] {
        for (int i = 0; i < 7; ++i) kvui::tap(*pm->menu->LevelWindow(0), SDLK_DOWN);
        kvui::tap(*pm->menu->LevelWindow(0), SDLK_RETURN);
      });
    };
    return made;
  };
  dm.toolMan().onRightClick(&dm.toolMan());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(dm.toolMenu(), m);
  EXPECT_TRUE(shown);
  EXPECT_EQ(m->itemID, line_reverse);
  ASSERT_EQ(ob->xy[0].size(), 3u);
  EXPECT_EQ(ob->xy[0][0].x, 20);
  EXPECT_EQ(ob->xy[0][2].x, 0);
  EXPECT_EQ(m->snapper, nullptr);
  EXPECT_EQ(sn.snapType, snap_none);
}
