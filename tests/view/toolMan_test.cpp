// The tool manager: one tool object per kind made on first choice, the
// full redraw throttled to one per 200 ms with a trailing redraw after a
// burst, and the overlap tint of the live redraw.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawTool.h"
#include "view/r_liveMan.h"
#include "view/r_metaClip.h"

using namespace korvane;

namespace {

struct StubTool : TviewOps {
  explicit StubTool(TtoolKind k) : kind(k) {}
  TtoolKind kind;
  void doMouseDown2(TzqObject*) override {}
  void doMouseUp2(TzqObject*) override {}
  void doMouseMove2(TzqObject*) override {}
  void doPaint2(TzqObject*) override {}
  void doKeyUp(TzqObject*, uint16_t&, TShiftState) override {}
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}
};

} // namespace

TEST(ToolMan, EachToolNumberMakesItsToolCurrent) {
  kvtm::ToolManFixture f;
  std::vector<TtoolKind> made;
  std::vector<int32_t> prepared;
  f.man.onMakeTool = [&](TtoolKind k, TtoolMan&) -> std::unique_ptr<TviewOps> {
    made.push_back(k);
    return std::make_unique<StubTool>(k);
  };
  f.man.onPrepareTool = [&](TtoolKind, TviewOps&, int32_t tool) {
    prepared.push_back(tool);
    return "help " + std::to_string(tool);
  };
  // Navigation exists from the start and is current for 1 and 2.
  EXPECT_NE(f.man.ops(tk_nav), nullptr);
  EXPECT_EQ(f.man.ops(tk_draw), nullptr);
  struct Case {
    const char* id;
    int32_t tool;
    TtoolKind kind;
  } const cases[] = {
      {"tool-1", 1, tk_nav},      {"tool-2", 2, tk_nav},      {"tool-5", 5, tk_box},
      {"tool-6", 6, tk_draw},     {"tool-7", 7, tk_draw},     {"tool-8", 8, tk_draw},
      {"tool-11", 11, tk_draw},   {"tool-15", 15, tk_draw},   {"tool-12", 12, tk_edit},
      {"tool-16", 16, tk_brush},  {"tool-55", 55, tk_brush},  {"tool-63", 63, tk_brush},
      {"tool-19", 19, tk_picker}, {"tool-21", 21, tk_select}, {"tool-65", 65, tk_flood},
      {"tool-3", 3, tk_none},     {"tool-99", 99, tk_none},   {"tool-0", 0, tk_none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.man.settool(c.tool);
    EXPECT_EQ(TtoolMan::kindOf(c.tool), c.kind);
    EXPECT_EQ(f.man.tool(), c.tool);
    EXPECT_EQ(f.view().tool, c.tool);
    EXPECT_EQ(f.panel.tool(), c.tool);
    EXPECT_EQ(f.panel.viewOps(), f.man.currentOps());
    if (c.kind == tk_none) {
      EXPECT_EQ(f.man.currentOps(), nullptr);
      EXPECT_TRUE(f.man.helpStr().empty());
      continue;
    }
    ASSERT_NE(f.man.currentOps(), nullptr);
    EXPECT_EQ(f.man.currentOps(), f.man.ops(c.kind));
    EXPECT_EQ(f.man.currentOps()->key, std::to_string(c.tool));
    EXPECT_EQ(f.man.currentOps()->topbm, &f.man.topBm());
    if (c.kind != tk_nav) {
      EXPECT_EQ(static_cast<StubTool*>(f.man.currentOps())->kind, c.kind);
      EXPECT_EQ(f.man.helpStr(), "help " + std::to_string(c.tool));
    } else {
      EXPECT_FALSE(f.man.helpStr().empty());
    }
  }
  // One object per kind, made once; the edit tool came before the drawing
  // tool that works with it.
  const std::vector<TtoolKind> expectMade = {tk_box,    tk_edit,   tk_draw, tk_brush,
                                             tk_picker, tk_select, tk_flood};
  EXPECT_EQ(made, expectMade);

  // Without a maker the drawing and edit tools are the real ones, the
  // drawing tool reused by 6 after 7;
  // an unknown tool number has no slot and none is current, yet the wheel
  // still zooms.
  kvtm::ToolManFixture bare;
  bare.man.settool(7);
  auto* draw = dynamic_cast<TdrawOps*>(bare.man.currentOps());
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->navOps, &bare.man.navOps());
  EXPECT_EQ(draw->toolsIni, &bare.man.toolsini());
  EXPECT_FALSE(bare.man.helpStr().empty());
  bare.man.settool(6);
  EXPECT_EQ(bare.man.currentOps(), draw);
  bare.man.settool(99);
  EXPECT_EQ(bare.man.currentOps(), nullptr);
  bool handled = false;
  bare.man.navOps().doMouseWheel(0, 120, 100, 75, handled);
  EXPECT_TRUE(bare.man.navOps().wheelPending());
}

TEST(ToolMan, BurstOfRedrawsDrawsTwiceWithTheLastState) {
  kvtm::ToolManFixture f;
  const int before = f.man.fullRedraws;
  // Ten requests in 100 ms, each after moving the view.
  for (int i = 0; i < 10; ++i) {
    f.view().centrex = 1000 + i;
    f.man.Redraw();
    f.advance(11);
  }
  EXPECT_EQ(f.man.fullRedraws - before, 1);
  EXPECT_TRUE(f.man.redrawPending());
  f.advance(200);
  EXPECT_EQ(f.man.fullRedraws - before, 2);
  ASSERT_FALSE(f.drawnCentres.empty());
  EXPECT_EQ(f.drawnCentres.back(), 1009);
  EXPECT_FALSE(f.man.redrawPending());

  // Alone after the gap: drawn at once, nothing deferred.
  f.advance(250);
  f.man.Redraw();
  EXPECT_EQ(f.man.fullRedraws - before, 3);
  EXPECT_FALSE(f.man.redrawPending());

  // Suppressed redraws draw nothing.
  f.advance(250);
  f.man.supressRedraw = true;
  f.man.Redraw();
  EXPECT_EQ(f.man.fullRedraws - before, 3);
}

TEST(ToolMan, OverlapTintMovesPixelsTowardsRed) {
  kvtm::ToolManFixture f;
  // Four squares over the view centre (pixel 100, 75), staggered so that
  // strips are covered once to four times; a fifth (the dragged one) covers
  // everything and must not count.
  auto square = [&](double x1, double x2) {
    Txyvalues ring = {{x1, 1960}, {x2, 1960}, {x2, 2040}, {x1, 2040}, {x1, 1960}};
    return f.g.add(o_polyGon, ring);
  };
  square(900, 1100);
  square(950, 1100);
  square(980, 1100);
  square(990, 1100);
  const int32_t dragged = square(800, 1200);
  f.man.liveManRef().excludeGob = f.g.getItem(dragged);
  f.man.showOverlaps = true;
  f.advance(1000);
  f.man.Redraw();

  struct Case {
    const char* id;
    double worldx; // sample column, world metres (1 m per pixel, centre 1000 at pixel 100)
    int32_t r, g, b;
  } const cases[] = {
      {"cover-1", 920, 255, 255, 255}, {"cover-2", 965, 255, 166, 166},
      {"cover-3", 985, 255, 140, 140}, {"cover-4", 1050, 255, 115, 115},
      {"cover-0", 850, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t px = 0, py = 0;
    f.view().screenXY(c.worldx, 2000, px, py);
    const uint8_t* row = f.man.liveBitmap().ScanLine(py);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[px * 3 + 2], c.r);
    EXPECT_EQ(row[px * 3 + 1], c.g);
    EXPECT_EQ(row[px * 3 + 0], c.b);
  }
  // Without the switch nothing is tinted.
  f.man.showOverlaps = false;
  f.advance(1000);
  f.man.Redraw();
  int32_t px = 0, py = 0;
  f.view().screenXY(1050, 2000, px, py);
  EXPECT_EQ(f.man.liveBitmap().ScanLine(py)[px * 3 + 1], 255);
}

TEST(ToolMan, LiveRedrawAfterUndoClosesDialogsAndRefreshesTheReport) {
  kvtm::ToolManFixture f;
  std::vector<std::string> calls;
  f.man.onCloseDlgs = [&](TzqObject*) { calls.push_back("close"); };
  f.man.onUpdateReport = [&](TzqObject*) { calls.push_back("report"); };
  f.man.onRedrawLivelayer = [&](TzqObject*) { calls.push_back("live"); };
  TbackUpLive undo(kvtest::freshDir("toolman-undo") + "backUpLive.db");
  f.man.RedrawLive(&undo);
  EXPECT_EQ(calls, (std::vector<std::string>{"close", "report", "live"}));
  calls.clear();
  f.man.RedrawLive(&f.man); // any other sender
  EXPECT_EQ(calls, (std::vector<std::string>{"live"}));
  // The three bitmaps follow the panel's size.
  f.panel.SetBounds(0, 0, 120, 90);
  f.panel.doResize();
  for (Tbitmap* bm : {&f.man.baseBm(), &f.man.liveBitmap(), &f.man.topBm()}) {
    EXPECT_EQ(bm->Width(), 120);
    EXPECT_EQ(bm->Height(), 90);
  }
}

TEST(ToolMan, ASettingChangeReachesTheDrawingTool) {
  kvtm::ToolManFixture f;
  f.man.settool(tool_polygon);
  auto* draw = dynamic_cast<TdrawOps*>(f.man.currentOps());
  ASSERT_NE(draw, nullptr);
  EXPECT_FALSE(draw->withsegments);
  EXPECT_FALSE(draw->showPolyArea);
  TZQini& ini = f.man.toolsini();
  ini.writestring("options", "show segments", "yes");
  f.man.doSettingChanged(nullptr); // the tool rereads its options
  EXPECT_TRUE(draw->withsegments);
  ini.writestring("options", "show polygon area", "yes");
  f.man.doSettingChanged(&f.man); // the tool is set up again
  EXPECT_TRUE(draw->showPolyArea);
  EXPECT_EQ(f.man.currentOps(), draw);
  // The tape reads its own area key when it becomes current.
  f.man.settool(tool_tape);
  EXPECT_FALSE(draw->showPolyArea);
}

// Another tool chosen while a figure is being drawn: a figure that can
// stand is finished as its tool would finish it, one that cannot is dropped.
TEST(ToolMan, ChangingToolFinishesTheFigureBeingDrawn) {
  struct Case {
    const char* id;
    int32_t tool;
    Txyvalues vertices;
    int32_t obType; // 0: nothing stored
    size_t stored;  // vertices of the stored figure
  };
  const Case cases[] = {
      {"change-1 polygon of three",
       tool_polygon,
       {{990, 1990}, {1010, 1990}, {1000, 2010}},
       o_polyGon,
       4},
      {"change-2 line of two", tool_line, {{990, 1990}, {1010, 1990}}, o_line, 2},
      {"change-3 polygon of two dropped", tool_polygon, {{990, 1990}, {1010, 1990}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kvtm::ToolManFixture f;
    f.man.settool(c.tool);
    auto* draw = dynamic_cast<TdrawOps*>(f.man.currentOps());
    ASSERT_NE(draw, nullptr);
    for (const xyrec& p : c.vertices) {
      int32_t px, py;
      f.view().screenXY(p.x, p.y, px, py);
      f.panel.doMouseMove(0, px, py);
      f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, px, py);
      f.panel.doMouseUp(TMouseButton::mbLeft, 0, px, py);
    }
    ASSERT_EQ(draw->xy.size(), c.vertices.size());
    f.man.settool(tool_pan);
    EXPECT_TRUE(draw->xy.empty());
    if (!c.obType) {
      EXPECT_EQ(f.g.count(), 0);
      continue;
    }
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_EQ(f.g.getItem(0)->obType(), c.obType);
    ASSERT_FALSE(f.g.getItem(0)->xy.empty());
    EXPECT_EQ(f.g.getItem(0)->xy[0].size(), c.stored);
  }
}

TEST(ToolMan, TheLiveOverlayUsesTheProjectMaskOrItsOwn) {
  kvtm::ToolManFixture f;
  f.man.settool(tool_pan);
  TmetaClip* own = f.man.mask();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(f.man.liveManRef().metaclip, own);
  TmetaClip projectMask;
  f.man.projectMask = &projectMask;
  f.man.settool(tool_zoom);
  EXPECT_EQ(f.man.liveManRef().metaclip, &projectMask);
  EXPECT_EQ(f.man.mask(), &projectMask);
}

// The deferred redraw on the platform's own timer and clock.
TEST(ToolMan, TrailingRedrawRunsOnThePlatformTimer) {
  Application().Initialize(); // timers work without a display
  kvtm::ToolManFixture f;
  f.man.tickSource = nullptr;
  f.man.onStartRedrawTimer = [&](uint32_t ms) { f.man.platformRedrawTimer(ms); };
  const int before = f.man.fullRedraws;
  f.view().centrex = 1500;
  f.man.Redraw();
  f.view().centrex = 1600;
  f.man.Redraw(); // within 200 ms on any machine that got here at once
  const int first = f.man.fullRedraws - before;
  ASSERT_GE(first, 1);
  if (first == 2) GTEST_SKIP() << "the machine took over 200 ms between two calls";
  EXPECT_TRUE(f.man.redrawPending());
  const uint32_t start = r_log::tickCount();
  while (f.man.redrawPending() && r_log::tickCount() - start < 10000) Application().HandleMessage();
  EXPECT_EQ(f.man.fullRedraws - before, 2);
  ASSERT_FALSE(f.drawnCentres.empty());
  EXPECT_EQ(f.drawnCentres.back(), 1600);
}
