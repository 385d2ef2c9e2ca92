// The drawing manager's numbered commands: each object-menu id reaches its
// edit action with the values of the right click and of its dialog; a
// dialog cancelled, or answered with a width that is not a number, runs
// nothing; the script marker commands place, amend, delete and recentre.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "project/r_macro.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

struct CmdFixture {
  CmdFixture() : dm(nullptr, &g, kvtest::freshDir("drawman-commands")) {
    dm.toolMan().snapperRef().markers = &markers;
    dm.onNumbers = [this](int32_t id) { numbers.push_back(id); };
    dm.onLiveRedrawn = [this](TzqObject*) { ++liveRedraws; };
    dm.setPanel(&view);
    view.SetBounds(0, 0, 200, 150);
    view.doResize();
    Tview& v = view.view();
    v.setppmm(4);
    v.setscale(10000);
    v.centrex = 1000;
    v.centrey = 2000;
  }
  // The menu opened by a right click with the snapper on object `index`.
  void rightClick(int32_t index, int32_t loop = 0) {
    Tsnapper& sn = dm.toolMan().snapperRef();
    sn.snapIndex = index;
    sn.snapLoop = loop;
    dm.menu.snapper = &sn;
    dm.menu.menuAt = TPoint{40, 50};
  }
  void choose(int32_t id) {
    dm.menu.itemID = id;
    dm.doMenu();
  }
  // A record in the live drawing's hit list.
  Thitrec& hit(int32_t index, int32_t vertex, double x = 0, double y = 0, double u = 0) {
    Thitrec* h = g.hits().getitem(g.hits().add());
    h->index = index, h->loop = 0, h->vertex = vertex, h->x = x, h->y = y, h->u = u;
    return *h;
  }
  int32_t undoSteps() {
    dm.undoStore()->applyPending();
    return dm.undoStore()->count();
  }
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  Tmarkers markers;
  TviewPanel view; // outlives the manager, which unbinds it
  TdrawMan dm;
  std::vector<int32_t> numbers;
  int liveRedraws = 0;
};

Txyvalues sq(double x, double y, double s) {
  return Txyvalues{{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

} // namespace

TEST(DrawManCommands, ObjectMenuIdsReachTheirEditActions) {
  struct Case {
    const char* id;
    int32_t command;
    std::function<void(CmdFixture&)> setUp;
    std::function<void(CmdFixture&)> check;
  };
  const std::vector<Case> cases = {
      {"delete vertex (every hit)", vertex_delete,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {5, 5}, {10, 0}});
         f.g.add(o_line, Txyvalues{{5, 5}, {20, 20}, {30, 20}});
         f.hit(0, 1);
         f.hit(1, 0);
       },
       [](CmdFixture& f) {
         EXPECT_EQ(f.g.getItem(0)->xy[0].size(), 2u);
         EXPECT_EQ(f.g.getItem(1)->xy[0].size(), 2u);
       }},
      {"delete object at the snap", object_delete,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
         f.g.add(o_line, Txyvalues{{0, 5}, {10, 5}});
         f.rightClick(1);
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.g.count(), 1);
         EXPECT_EQ(f.g.getItem(0)->xy[0][0].y, 0);
       }},
      {"delete loop", delete_loop,
       [](CmdFixture& f) {
         f.g.add(o_polyGon, TpolyXyValues{sq(0, 0, 100), sq(10, 10, 10)});
         f.rightClick(0, 1);
       },
       [](CmdFixture& f) { EXPECT_EQ(f.g.getItem(0)->xy.size(), 1u); }},
      {"split at the first hit", vertex_split,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {20, 0}});
         f.hit(0, 1, 15, 0, 0.5);
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.g.count(), 2);
         EXPECT_EQ(f.g.getItem(1)->xy[0][0].x, 15);
       }},
      {"reverse", line_reverse,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
         f.hit(0, 0);
       },
       [](CmdFixture& f) { EXPECT_EQ(f.g.getItem(0)->xy[0][0].x, 10); }},
      {"line to polygon", line_topolygon,
       [](CmdFixture& f) {
         f.g.add(o_line, sq(0, 0, 10));
         f.hit(0, 0);
       },
       [](CmdFixture& f) { EXPECT_EQ(f.g.getItem(0)->obType(), o_polyGon); }},
      {"join the two hits", lines_join,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
         f.g.add(o_line, Txyvalues{{10, 0}, {20, 0}});
         f.hit(0, 1);
         f.hit(1, 0);
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.g.count(), 1);
         EXPECT_EQ(f.g.getItem(0)->xy[0].size(), 3u);
       }},
      {"polygon cut", topo_polygon_cut,
       [](CmdFixture& f) {
         f.g.add(o_polyGon, sq(0, 0, 20));
         f.g.add(o_polyGon, sq(10, 10, 20));
         f.rightClick(1);
       },
       [](CmdFixture& f) { EXPECT_GT(f.g.count(), 2); }},
      {"internal borders", topo_boundaries_internal,
       [](CmdFixture& f) {
         f.g.add(o_polyGon, sq(0, 0, 10));
         f.g.add(o_polyGon, sq(10, 0, 10));
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.g.count(), 1);
         EXPECT_EQ(f.g.getItem(0)->obType(), o_line);
       }},
      {"place marker at the hit", marker_place, [](CmdFixture& f) { f.hit(0, 0, 7, 8); },
       [](CmdFixture& f) {
         ASSERT_EQ(f.markers.count(), 1);
         EXPECT_EQ(f.markers.getitem(0)->xy[0][0].x, 7);
       }},
      {"delete the snapped marker", marker_delete,
       [](CmdFixture& f) {
         f.markers.add(1, 1, "A");
         f.markers.add(2, 2, "B");
         f.rightClick(-1);
         f.dm.toolMan().snapperRef().snapMarker = 0;
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.markers.count(), 1);
         EXPECT_EQ(f.markers.getitem(0)->caption(), "B");
       }},
      {"hide markers", markers_hide, [](CmdFixture& f) { f.markers.add(1, 1, "A"); },
       [](CmdFixture& f) { EXPECT_FALSE(f.markers.visible); }},
      {"delete a selection of three", sel_delete,
       [](CmdFixture& f) {
         for (int i = 0; i < 4; ++i) f.g.add(o_line, Txyvalues{{0, double(i)}, {9, double(i)}});
         static TgobArray sel;
         sel.clearObjects();
         for (int i : {0, 2, 3}) sel.add(f.g.getItem(i));
         f.rightClick(-1);
         f.dm.menu.selG = &sel;
       },
       [](CmdFixture& f) {
         ASSERT_EQ(f.g.count(), 1);
         EXPECT_EQ(f.g.getItem(0)->xy[0][0].y, 1);
       }},
      {"clear style codes", live_clearstylecodes,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
         f.g.getItem(0)->updateStyle(3, 5);
       },
       [](CmdFixture& f) { EXPECT_TRUE(f.g.getItem(0)->microstyle.empty()); }},
      {"clear live layer", live_clear,
       [](CmdFixture& f) {
         f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
         f.markers.add(1, 1, "A");
       },
       [](CmdFixture& f) {
         EXPECT_EQ(f.g.count(), 0);
         EXPECT_EQ(f.markers.count(), 0);
         EXPECT_EQ(f.dm.undoStore()->count(), 0);
       }},
      {"an unknown id shows its number", 999, [](CmdFixture&) {},
       [](CmdFixture& f) { EXPECT_EQ(f.numbers, std::vector<int32_t>{999}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CmdFixture f;
    c.setUp(f);
    const int redrawsBefore = f.liveRedraws;
    f.choose(c.command);
    c.check(f);
    // Every id but "save live layer as" ends with a live redraw.
    EXPECT_GT(f.liveRedraws, redrawsBefore);
    // The executor's values are cleared for the next command.
    EXPECT_EQ(f.dm.actions().pendingIndex, -1);
    EXPECT_EQ(f.dm.actions().hits, nullptr);
  }
}

// The buffer dialog previews the object under the right click without
// taking it over: the live object keeps its slot number and uid.
TEST(DrawManCommands, BufferDialogLeavesTheLiveObjectsNumbersAlone) {
  for (int32_t id : {topo_polygon_buffer, topo_line_buffer}) {
    SCOPED_TRACE(id);
    CmdFixture f;
    f.g.add(o_polyGon, sq(0, 0, 10));
    f.g.add(id == topo_line_buffer ? o_line : o_polyGon, sq(50, 0, 100));
    Tgob* ob = f.g.getItem(1);
    ob->uid = 77;
    f.rightClick(1);
    int dialogs = 0;
    f.dm.onBufferDialog = [&](TPoint, TgobArray& source, TdrawMan::TbufferAnswer&) {
      ++dialogs;
      EXPECT_EQ(source.getItem(0), ob);
      return false;
    };
    f.choose(id);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ob->index, 1u);
    EXPECT_EQ(ob->uid, 77u);
    EXPECT_EQ(f.g.getItem(1), ob);
  }
}

TEST(DrawManCommands, DialogsThatAreCancelledOrNotGivenANumberRunNothing) {
  struct Case {
    const char* id;
    bool ok;
    std::string width;
    bool runs;
  };
  const Case cases[] = {
      {"cancelled", false, "10", false},       {"not a number", true, "abc", false},
      {"number and text", true, "10m", false}, {"empty", true, "", false},
      {"a number", true, " 10 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Buffer: the source is removed only when a real width ran the action.
    {
      CmdFixture f;
      f.g.add(o_polyGon, sq(0, 0, 100));
      f.rightClick(0);
      f.dm.onBufferDialog = [&](TPoint at, TgobArray& source, TdrawMan::TbufferAnswer& a) {
        EXPECT_EQ(at.x, 40);
        EXPECT_EQ(source.count(), 1);
        EXPECT_EQ(source.getItem(0), f.g.getItem(0));
        a.width = c.width;
        a.option = buffer_internal;
        a.retain = false;
        a.count = 1;
        return c.ok;
      };
      const int32_t steps = f.undoSteps();
      f.choose(topo_polygon_buffer);
      // The band (the square with a hole) replaced the square.
      ASSERT_EQ(f.g.count(), 1);
      EXPECT_EQ(f.g.getItem(0)->xy.size(), c.runs ? 2u : 1u);
      EXPECT_EQ(f.undoSteps(), steps + (c.runs ? 1 : 0));
      // The source drawing of the dialog never owned the live object.
      EXPECT_NE(f.g.getItem(0), nullptr);
    }
    // Extend: the distance dialog starts at the scale / 100.
    {
      CmdFixture f;
      f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
      f.hit(0, 1);
      double start = 0;
      f.dm.onDistanceEdit = [&](TPoint, double s, double, std::string& d) {
        start = s;
        d = c.width;
        return c.ok;
      };
      f.choose(lines_extend);
      EXPECT_EQ(start, 100);
      EXPECT_EQ(f.g.getItem(0)->xy[0][1].x, c.runs ? 20 : 10);
    }
    // Cutter and sliver size.
    {
      CmdFixture f;
      f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
      f.rightClick(0);
      f.dm.onCutDialog = [&](TPoint, TdrawMan::TcutAnswer& a) {
        a.width = c.width;
        return c.ok;
      };
      const int32_t steps = f.undoSteps();
      f.choose(topo_line_cut);
      EXPECT_EQ(f.undoSteps(), steps + (c.runs ? 1 : 0));
    }
  }
}

TEST(DrawManCommands, LiveFileIdsStoreTheirStepsAndSaveSkipsTheRedraw) {
  const std::string dir = kvtest::freshDir("drawman-commands-files");
  {
    SCOPED_TRACE("load cancelled");
    CmdFixture f;
    std::vector<TiList> asked;
    f.dm.onFileDialog = [&](bool save, const std::string& group, const TiList& types) {
      EXPECT_FALSE(save);
      EXPECT_EQ(group, "live");
      asked.push_back(types);
      return std::string();
    };
    const int32_t steps = f.undoSteps();
    f.choose(live_load);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (TiList{file_dra, file_shp, file_gpkg}));
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_NE(f.dm.undoStore()->getList().back().find("load file"), std::string::npos);
  }
  {
    SCOPED_TRACE("save live layer as: no live redraw");
    CmdFixture f;
    f.dm.onFileDialog = [](bool, const std::string&, const TiList&) { return std::string(); };
    const int before = f.liveRedraws;
    f.choose(live_save);
    EXPECT_EQ(f.liveRedraws, before);
  }
  {
    SCOPED_TRACE("recent save row");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    f.dm.menu.itemCaption = dir + "recent.dra";
    f.choose(1200);
    TgobArray back;
    ASSERT_TRUE(readDrawingFile(back, dir + "recent.dra"));
    EXPECT_EQ(back.count(), 1);
  }
  {
    SCOPED_TRACE("markers load zooms no finer than 1:1000");
    CmdFixture f;
    Tmarkers one;
    one.add(5000, 6000, "M");
    ASSERT_TRUE(one.saveAs(dir + "one.dra"));
    f.dm.onFileDialog = [&](bool, const std::string&, const TiList&) { return dir + "one.dra"; };
    f.choose(markers_load);
    ASSERT_EQ(f.markers.count(), 1);
    EXPECT_GE(f.view.view().scale(), 1000);
    EXPECT_DOUBLE_EQ(f.view.view().centrex, 5000);
    EXPECT_DOUBLE_EQ(f.view.view().centrey, 6000);
  }
}

TEST(DrawManCommands, ScriptMarkerCommands) {
  CmdFixture f;
  std::vector<double> redrawnAt;
  f.dm.onRedraw = [&](Tview& v) { redrawnAt.push_back(v.centrex); };
  f.dm.onLatLongToXY = [](double lng, double lat, double& x, double& y) {
    x = lng * 1000, y = lat * 1000;
    return true;
  };
  auto run = [&](TmacroRec& mr) { f.dm.doMacro(mr); };
  // View: 200 x 150 pixels at 1:10000, 4 pixels a millimetre: 500 x 375 m
  // round (1000, 2000).
  const double w = f.view.view().rightx() - f.view.view().leftx();
  ASSERT_NEAR(w, 500, 1e-6);
  struct Case {
    const char* id;
    double x, y, lat, lng;
    double wantX;   // the marker's x
    bool recentres; // margin 40
  };
  const Case cases[] = {
      {"inside the central 80 %", 1190, 2000, 0, 0, 1190, false},
      {"outside it", 1210, 2000, 0, 0, 1210, true},
      {"latitude and longitude", 0, 0, 2.0, 1.0, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.view.view().centrex = 1000;
    f.view.view().centrey = 2000;
    redrawnAt.clear();
    TmacroRec mr;
    mr.command = 20;
    mr.x = c.x, mr.y = c.y, mr.lat = c.lat, mr.lng = c.lng;
    mr.name = c.id;
    mr.minscale = 40;
    run(mr);
    const int32_t k = f.markers.count() - 1;
    ASSERT_GE(k, 0);
    EXPECT_EQ(f.markers.getitem(k)->xy[0][0].x, c.wantX);
    EXPECT_EQ(f.view.view().centrex, c.recentres ? c.x : 1000);
    EXPECT_EQ(redrawnAt.size(), c.recentres ? 1u : 0u);
  }
  // Delete A;B;Z where Z does not exist deletes A and B.
  f.markers.clear();
  for (const char* n : {"A", "B", "C"}) f.markers.add(1, 1, n);
  TmacroRec del;
  del.command = 22;
  del.name = "A;B;Z";
  run(del);
  ASSERT_EQ(f.markers.count(), 1);
  EXPECT_EQ(f.markers.getitem(0)->caption(), "C");
  // Amend renames and moves; an unknown name changes nothing.
  TmacroRec amend;
  amend.command = 21;
  amend.name = "C";
  amend.target = "D";
  amend.y = 5000;
  run(amend);
  EXPECT_EQ(f.markers.getitem(0)->caption(), "D");
  EXPECT_EQ(f.markers.getitem(0)->xy[0][0].x, 1);
  EXPECT_EQ(f.markers.getitem(0)->xy[0][0].y, 5000);
  amend.command = 21;
  amend.name = "nobody";
  amend.target = "E";
  run(amend);
  EXPECT_EQ(f.markers.getitem(0)->caption(), "D");
  // Delete without a name clears them all.
  TmacroRec all;
  all.command = 22;
  run(all);
  EXPECT_EQ(f.markers.count(), 0);
}

// "save markers" writes a drawing or comma-separated text by the name's type;
// a name of another type writes nothing and the command fails saying why.
TEST(DrawManCommands, ScriptSavesMarkersByTheNamesTypeOrSaysWhyNot) {
  CmdFixture f;
  const std::string dir = kvtest::freshDir("drawman-commands-markers");
  f.markers.add(400000, 300000, "one");
  struct Case {
    const char* name;
    bool written;
  };
  const Case cases[] = {{"m.dra", true},  {"m.csv", true},  {"m.loc", true},
                        {"m.shp", false}, {"m.txt", false}, {"m.gpkg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmacroRec mr;
    mr.command = 24;
    mr.filename = dir + c.name;
    f.dm.macroError.clear();
    const bool ok = f.dm.doMacro(mr);
    EXPECT_EQ(ok, c.written);
    EXPECT_EQ(std::filesystem::exists(mr.filename), c.written);
    if (!c.written) {
      EXPECT_NE(f.dm.macroError.find("markers are saved as a drawing (.dra) or comma-separated"),
                std::string::npos)
          << f.dm.macroError;
    }
  }
}

// An object deleted or replaced by a menu command while the edit panel shows
// it leaves the panel without it.
namespace {
struct HoldingPanel : TobjectEditPanel {
  Tgob* fgob = nullptr;
  bool visible = false;
  void showGob(Tgob& ob, bool) override { fgob = &ob, visible = true; }
  void hidePanel() override { visible = false; }
  bool isVisible() const override { return visible; }
  Tgob* gob() const override { return fgob; }
  bool changed() const override { return false; }
  void dropGob() override { fgob = nullptr; }
};
} // namespace

TEST(DrawManCommands, TheEditPanelLetsGoOfObjectsACommandFrees) {
  struct Case {
    const char* id;
    int32_t command;
    int32_t shownIndex;
    bool dropped;
  };
  const Case cases[] = {
      {"delete the shown object", object_delete, 1, true},
      {"delete another object", object_delete, 0, false},
      {"borders replace the drawing", topo_boundaries_all, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CmdFixture f;
    HoldingPanel* panel = nullptr;
    f.dm.onMakeEditPanel = [&](TdrawMan&) {
      auto p = std::make_unique<HoldingPanel>();
      panel = p.get();
      return p;
    };
    f.g.add(o_polyGon, sq(0, 0, 10));
    f.g.add(o_polyGon, sq(10, 0, 10));
    Tsnapper& sn = f.dm.toolMan().snapperRef();
    sn.inEditMode = true;
    Tgob* shown = f.g.getItem(c.shownIndex);
    f.dm.doEditMode({shown});
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->gob(), shown);
    f.rightClick(1);
    f.choose(c.command);
    EXPECT_EQ(panel->gob(), c.dropped ? nullptr : shown);
    EXPECT_EQ(panel->isVisible(), !c.dropped);
  }
}

TEST(DrawManCommands, DialogAndToolIdsHandTheirValuesOn) {
  {
    SCOPED_TRACE("edit object: the edit tool takes the first hit's object");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    f.g.add(o_line, Txyvalues{{0, 5}, {10, 5}});
    f.hit(1, 0);
    Tgob* edited = nullptr;
    f.dm.onTempEdit = [&](Tgob& ob) { edited = &ob; };
    f.choose(object_edit);
    EXPECT_EQ(edited, f.g.getItem(1));
  }
  {
    SCOPED_TRACE("zoom to the live layer");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{5000, 7000}, {5100, 7100}});
    f.g.updateBounds();
    f.choose(live_zoomto);
    EXPECT_DOUBLE_EQ(f.view.view().centrex, 5050);
    EXPECT_DOUBLE_EQ(f.view.view().centrey, 7050);
  }
  {
    SCOPED_TRACE("merge dialog codes");
    CmdFixture f;
    f.g.add(o_polyGon, sq(0, 0, 10));
    f.g.add(o_polyGon, sq(10, 0, 10));
    f.dm.onMergeDialog = [](TPoint, TiList& codes) {
      codes = {col_none};
      return true;
    };
    f.choose(topo_merge);
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_NEAR(f.g.getItem(0)->getarea(), 200, 1e-6);
  }
  {
    SCOPED_TRACE("coordinate editor moves every hit vertex");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    f.hit(0, 1, 10, 0);
    f.dm.onCoordEdit = [](TPoint, double& x, double& y) {
      EXPECT_EQ(x, 10);
      x = 12, y = 3;
      return true;
    };
    f.choose(vertex_coord);
    EXPECT_EQ(f.g.getItem(0)->xy[0][1].x, 12);
    EXPECT_EQ(f.g.getItem(0)->xy[0][1].y, 3);
  }
  {
    SCOPED_TRACE("tidier: lines to polygons and overlaps of the selection or of all");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{0, 50}, {0, 60}, {10, 60}, {10, 50}, {0, 50}});
    f.choose(topo_spaghetti);
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_EQ(f.g.getItem(0)->obType(), o_polyGon);
    EXPECT_NEAR(std::abs(f.g.getItem(0)->getarea()), 100, 1e-6);
    f.g.clearObjects();
    for (const double x : {0.0, 5.0, 100.0, 105.0}) f.g.add(o_polyGon, sq(x, 0, 10));
    TgobArray sel;
    sel.add(f.g.getItem(0));
    sel.add(f.g.getItem(1));
    f.dm.onOverlapDialog = [](TPoint, std::string& size) {
      size = "0";
      return true;
    };
    // The selection's two squares become three pieces; the others stay first.
    f.rightClick(0);
    f.dm.menu.selG = &sel;
    f.dm.menu.itemParentHint = "selection";
    f.choose(topo_overlaps);
    ASSERT_EQ(f.g.count(), 5);
    EXPECT_EQ(f.g.getItem(0)->xy[0], sq(100, 0, 10));
    EXPECT_EQ(f.g.getItem(1)->xy[0], sq(105, 0, 10));
    // Then the whole live layer: the other pair too.
    f.dm.menu.selG = nullptr;
    f.dm.menu.itemParentHint = "live layer";
    f.choose(topo_overlaps);
    EXPECT_EQ(f.g.count(), 6);
    double total = 0;
    for (int32_t i = 0; i < f.g.count(); ++i) total += std::abs(f.g.getItem(i)->getarea());
    EXPECT_NEAR(total, 2 * 150, 1e-6);
  }
  {
    SCOPED_TRACE("save selection as, de-select");
    const std::string dir = kvtest::freshDir("drawman-commands-sel");
    CmdFixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    f.g.getItem(0)->state = 1;
    TgobArray sel;
    sel.add(f.g.getItem(0));
    f.dm.onFileDialog = [&](bool save, const std::string&, const TiList& types) {
      EXPECT_TRUE(save);
      EXPECT_EQ(types, TiList{file_dra});
      return dir + "sel.dra";
    };
    f.rightClick(0);
    f.dm.menu.selG = &sel;
    f.choose(sel_saveas);
    TgobArray back;
    EXPECT_TRUE(readDrawingFile(back, dir + "sel.dra"));
    f.choose(sel_deselect);
    EXPECT_EQ(sel.count(), 0);
    EXPECT_EQ(f.g.getItem(0)->state, gob_normal);
  }
}
