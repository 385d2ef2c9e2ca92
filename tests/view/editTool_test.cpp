// The edit tool driven through the map view panel as the user drives it:
// presses, moves and releases at pixels of a 200 x 150 view at 1 m a pixel
// centred on (1000, 2000), so pixel (x, y) is world (900 + x, 2075 - y).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_editTool.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

double etWx(int32_t px) {
  return 900.0 + px;
}
double etWy(int32_t py) {
  return 2075.0 - py;
}

struct DragFixture {
  explicit DragFixture(int32_t range = 0) : dm(nullptr, &g, kvtest::freshDir("edittool")) {
    dm.setPanel(&view);
    view.SetBounds(0, 0, 200, 150);
    view.doResize();
    Tview& v = view.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    dm.toolMan().toolsini().writeInteger("options", "drag influence range", range);
    dm.toolMan().toolsini().writeInteger("options", "show overlaps", 0);
    auto handler = dm.toolMan().onEditMode;
    dm.toolMan().onEditMode = [this, handler](TgobArray& set) {
      editModeCalls.push_back(set.count());
      if (handler) handler(set);
    };
  }
  // Chooses the edit tool once the drawing is in place.
  TeditOps& tool() {
    g.updateBounds();
    dm.toolMan().settool(tool_edit);
    dm.toolMan().Redraw();
    auto* e = dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit));
    EXPECT_NE(e, nullptr);
    e->clipCursor = [this](const TRect* r) { clips.push_back(r != nullptr); };
    e->shiftKeyDown = [this] { return shiftKey; };
    return *e;
  }
  Tgob& add(int32_t type, const Txyvalues& pts) {
    Tgob* ob = g.getItem(g.add(type, pts));
    ob->updateBounds();
    return *ob;
  }
  // A press at a pixel, moves along the given pixels, and the release at the last.
  void drag(int32_t x0, int32_t y0, const std::vector<TPoint>& path, TShiftState extra = 0) {
    view.doMouseMove(extra, x0, y0);
    view.doMouseDown(TMouseButton::mbLeft, ssLeft | extra, x0, y0);
    TPoint last{x0, y0};
    for (const TPoint& p : path) {
      view.doMouseMove(ssLeft | extra, p.x, p.y);
      last = p;
    }
    view.doMouseUp(TMouseButton::mbLeft, extra, last.x, last.y);
  }
  // Undo steps stored so far, after any delayed save was carried out.
  int32_t steps() {
    dm.undoStore()->applyPending();
    return dm.undoStore()->count();
  }
  std::string lastClue() {
    const TStrings& l = dm.undoStore()->getList();
    return l.empty() ? "" : l.back();
  }
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  Tlayer live; // given to the manager by the tests that draw the live layer
  TviewPanel view;
  TdrawMan dm;
  std::vector<int32_t> editModeCalls;
  std::vector<bool> clips;
  bool shiftKey = false;
};

void etExpectAt(const xyrec& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-6) << what;
  EXPECT_NEAR(p.y, y, 1e-6) << what;
}

} // namespace

TEST(EditTool, JitterOfOnePixelChangesNothingAndEntersEditMode) {
  DragFixture f;
  Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}});
  f.tool();
  const int32_t before = f.steps();
  f.drag(50, 75, {{51, 76}, {51, 74}, {50, 76}});
  ASSERT_EQ(line.xy[0].size(), 2u);
  etExpectAt(line.xy[0][0], 950, 2000, "vertex 0");
  EXPECT_EQ(f.steps(), before) << "a click stores no undo step";
  // The click put the line into edit mode, and the cursor was confined
  // during the press only.
  EXPECT_EQ(line.state, gob_edit);
  EXPECT_TRUE(f.dm.toolMan().snapperRef().inEditMode);
  EXPECT_EQ(f.editModeCalls, std::vector<int32_t>{1});
  EXPECT_EQ(f.clips, (std::vector<bool>{true, false}));
  // A click on empty map ends edit mode.
  f.drag(100, 20, {});
  EXPECT_EQ(line.state, gob_normal);
  EXPECT_FALSE(f.dm.toolMan().snapperRef().inEditMode);
  EXPECT_EQ(f.editModeCalls, (std::vector<int32_t>{1, 0}));
}

TEST(EditTool, VertexDragMovesTheVertexAndStoresOneEditStep) {
  DragFixture f;
  Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {1000, 2000}, {1050, 2000}});
  f.tool();
  const int32_t before = f.steps();
  f.drag(100, 75, {{105, 70}, {110, 60}, {120, 50}});
  etExpectAt(line.xy[0][1], etWx(120), etWy(50), "dragged vertex");
  etExpectAt(line.xy[0][0], 950, 2000, "vertex 0 stays");
  EXPECT_EQ(line.state, gob_normal) << "a drag does not enter edit mode";
  EXPECT_EQ(f.steps(), before + 1);
  EXPECT_NE(f.lastClue().find("edit"), std::string::npos) << f.lastClue();
  EXPECT_DOUBLE_EQ(line.y2, etWy(50)) << "bounds follow";
  // The moved vertex is found at its new place by the next press (the
  // drawing was told of the change, so the snapper's index follows).
  f.drag(120, 50, {{115, 55}, {110, 65}});
  etExpectAt(line.xy[0][1], etWx(110), etWy(65), "dragged again");
}

// During a drag only the changed area of the live picture is redrawn; it
// must show what a whole redraw shows.
TEST(EditTool, DragAreaRedrawMatchesAWholeRedraw) {
  struct Case {
    const char* id;
    int32_t range;
  } const cases[] = {{"area-plain", 0}, {"area-influence", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f(c.range);
    f.live.styleChoice = std::make_unique<TstyleChoice>();
    f.live.styleChoice->externalStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = f.live.styleChoice->externalStyles->library();
    lib.getItem(lib.add(o_line));
    f.live.styleChoice->labelVisible = false;
    f.dm.live = &f.live;
    Tgob& line = f.add(o_line, Txyvalues{{920, 2000}, {980, 2000}, {1040, 2000}, {1080, 2010}});
    f.add(o_line, Txyvalues{{900, 1960}, {1100, 2040}}); // crosses the dragged area
    f.add(o_line, Txyvalues{{960, 1940}, {990, 2060}});
    f.tool();
    Tbitmap& live = f.dm.toolMan().liveBitmap();
    f.view.doMouseMove(0, 80, 75);
    f.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 80, 75);
    for (const TPoint& p : std::vector<TPoint>{{85, 70}, {95, 60}, {100, 50}})
      f.view.doMouseMove(ssLeft, p.x, p.y);
    ASSERT_NEAR(line.xy[0][1].x, etWx(100), 1e-9);
    std::vector<uint8_t> partial;
    for (int32_t y = 0; y < live.Height(); ++y)
      partial.insert(partial.end(), live.ScanLine(y), live.ScanLine(y) + 3 * live.Width());
    f.view.doMouseUp(TMouseButton::mbLeft, 0, 100, 50); // redraws it all
    int differ = 0, painted = 0;
    for (int32_t y = 0; y < live.Height(); ++y)
      for (int32_t x = 0; x < 3 * live.Width(); ++x) {
        const uint8_t b = live.ScanLine(y)[x];
        differ += b != partial[size_t(y * 3 * live.Width() + x)];
        painted += b != 255;
      }
    EXPECT_GT(painted, 100);
    EXPECT_EQ(differ, 0);
  }
}

TEST(EditTool, SegmentPressInsertsAVertexOnlyWhenDragged) {
  struct Case {
    const char* id;
    std::vector<TPoint> path;
    size_t points;
  } const cases[] = {
      {"seg-click", {}, 2},
      {"seg-jitter", {{76, 76}}, 2},
      {"seg-drag", {{80, 70}, {75, 40}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f;
    Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}});
    f.tool();
    f.drag(75, 75, c.path);
    ASSERT_EQ(line.xy[0].size(), c.points);
    if (c.points == 3) etExpectAt(line.xy[0][1], etWx(75), etWy(40), "new vertex");
    etExpectAt(line.xy[0].front(), 950, 2000, "start");
    etExpectAt(line.xy[0].back(), 1050, 2000, "end");
  }
}

TEST(EditTool, DraggingVertexZeroOfARingKeepsItClosed) {
  DragFixture f;
  Tgob& poly = f.add(o_polyGon,
                     Txyvalues{{950, 2000}, {1000, 2000}, {1000, 2050}, {950, 2050}, {950, 2000}});
  f.tool();
  f.drag(50, 75, {{45, 80}, {40, 85}});
  const Txyvalues& r = poly.xy[0];
  ASSERT_EQ(r.size(), 5u);
  etExpectAt(r[0], etWx(40), etWy(85), "vertex 0");
  etExpectAt(r[4], r[0].x, r[0].y, "closing point");
}

// With a range of R = 20 pixels (20 m), a drag by D carries each vertex at
// distance r < R by (1 + cos(pi r / R)) / 2 x D; without Shift vertices of
// other objects in range follow too, with Shift only the dragged object's
// run of vertices within range.
TEST(EditTool, InfluenceDragWeightsVerticesByDistance) {
  auto w = [](double r) { return (1 + std::cos(M_PI * r / 20)) / 2; };
  struct Case {
    const char* id;
    TShiftState shift;
    double pointWeight; // the point object 6 m from the press point
  } const cases[] = {
      {"infl-all", 0, w(6)},
      {"infl-shift-own-object", ssShift, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f(20);
    // Vertices 0, 10 and 20 m from the dragged vertex 0, and one far away.
    Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {960, 2000}, {970, 2000}, {1050, 2000}});
    Tgob& pt = f.add(o_point, Txyvalues{{950, 2006}});
    pt.x1 = pt.x2 = 950;
    pt.y1 = pt.y2 = 2006;
    f.tool();
    f.shiftKey = c.shift != 0;
    const int32_t before = f.steps();
    // D = (0, +30) m: the cursor goes 30 pixels up.
    f.drag(50, 75, {{50, 70}, {50, 60}, {50, 45}}, c.shift);
    etExpectAt(line.xy[0][0], 950, 2030, "dragged vertex moves by D");
    etExpectAt(line.xy[0][1], 960, 2015, "half the range moves D/2");
    etExpectAt(line.xy[0][2], 970, 2000, "at the range nothing moves");
    etExpectAt(line.xy[0][3], 1050, 2000, "far vertex");
    etExpectAt(pt.xy[0][0], 950, 2006 + 30 * c.pointWeight, "other object");
    EXPECT_EQ(f.steps(), before + 1);
  }
}

// Dropping a dragged vertex on another line's segment makes it a vertex of
// that line too, once, even when the vertex is the shared end of two lines.
TEST(EditTool, VertexDroppedOnAnotherLinesSegmentIsInsertedThere) {
  struct Case {
    const char* id;
    bool sharedEnd; // a second line starts where the dragged one starts
  } const cases[] = {{"drop-one-line", false}, {"drop-shared-end", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f;
    Tgob& a = f.add(o_line, Txyvalues{{950, 1980}, {950, 1940}});  // pixels (50, 95)-(50, 135)
    Tgob& b = f.add(o_line, Txyvalues{{900, 2010}, {1100, 2010}}); // pixel row 65
    Tgob* other = c.sharedEnd ? &f.add(o_line, Txyvalues{{950, 1980}, {990, 1940}}) : nullptr;
    f.tool();
    const int32_t before = f.steps();
    f.drag(50, 95, {{55, 85}, {65, 70}, {70, 65}});
    ASSERT_EQ(b.xy[0].size(), 3u) << "the dropped vertex joins the segment once";
    etExpectAt(b.xy[0][1], 970, 2010, "inserted vertex");
    etExpectAt(a.xy[0][0], 970, 2010, "the dragged vertex");
    if (other) etExpectAt(other->xy[0][0], 970, 2010, "the shared end moves too");
    EXPECT_EQ(f.steps(), before + 1);
  }
}

// Dragging another object while one is in edit mode ends edit mode, and the
// drawing manager hears of it (its panel must not stay on the old object).
TEST(EditTool, DragElsewhereEndsEditModeAndTellsTheManager) {
  DragFixture f;
  Tgob& a = f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}}); // row 75
  Tgob& b = f.add(o_line, Txyvalues{{950, 1960}, {1050, 1960}}); // row 115
  f.tool();
  f.drag(100, 75, {});
  ASSERT_EQ(a.state, gob_edit);
  f.drag(50, 115, {{55, 110}, {60, 105}});
  EXPECT_EQ(a.state, gob_normal);
  EXPECT_EQ(b.state, gob_normal);
  EXPECT_FALSE(f.dm.toolMan().snapperRef().inEditMode);
  ASSERT_FALSE(f.editModeCalls.empty());
  EXPECT_EQ(f.editModeCalls.back(), 0);
}

TEST(EditTool, RightClickReachesTheObjectMenu) {
  DragFixture f;
  f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}});
  f.tool();
  int menus = 0;
  f.dm.toolMan().onRightClick = [&](TzqObject*) { ++menus; };
  f.view.doMouseMove(0, 75, 75);
  f.view.doMouseDown(TMouseButton::mbRight, ssRight, 75, 75);
  f.view.doMouseUp(TMouseButton::mbRight, 0, 75, 75);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(f.g.getItem(0)->xy[0].size(), 2u);
}

TEST(EditTool, QuitAndDisconnectLeaveEditMode) {
  DragFixture f;
  Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}});
  TeditOps& e = f.tool();
  e.tempEdit(line, tool_polygon);
  EXPECT_EQ(line.state, gob_edit);
  EXPECT_EQ(e.pendingTool, tool_polygon);
  f.dm.onQuitEdit();
  EXPECT_EQ(line.state, gob_normal);
  EXPECT_EQ(e.editIndex, -1);
  EXPECT_EQ(f.dm.toolMan().tool(), tool_polygon) << "edit mode's end returns to the pending tool";
  f.dm.toolMan().settool(tool_edit);
  e.tempEdit(line, 0);
  f.dm.toolMan().settool(tool_pan); // another tool disconnects this one
  EXPECT_EQ(line.state, gob_normal);
  EXPECT_FALSE(f.dm.toolMan().snapperRef().inEditMode);
}

// Esc with the button still down puts back what the drag changed (the
// dragged vertex, a vertex the press inserted, the vertices the influence
// range carried) and the release that follows does nothing: no undo step,
// edit mode as it was. Esc after the release ends edit mode.
TEST(EditTool, EscapeDuringADragPutsTheObjectsBack) {
  struct Case {
    const char* id;
    int32_t range;   // drag influence range, pixels
    int32_t x0, y0;  // the press
    bool inEditMode; // the line is in edit mode before the press
  } const cases[] = {
      {"esc-1 vertex", 0, 100, 75, false},
      {"esc-2 segment (inserted vertex)", 0, 75, 75, false},
      {"esc-3 influence range", 20, 50, 75, false},
      {"esc-4 vertex in edit mode", 0, 100, 75, true},
  };
  const uint16_t esc = 27;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f(c.range);
    Tgob& line = f.add(o_line, Txyvalues{{950, 2000}, {1000, 2000}, {1050, 2000}});
    Tgob& pt = f.add(o_point, Txyvalues{{950, 2006}});
    TeditOps& e = f.tool();
    if (c.inEditMode) f.drag(100, 75, {});
    ASSERT_EQ(f.dm.toolMan().snapperRef().inEditMode, c.inEditMode);
    const Txyvalues lineBefore = line.xy[0], ptBefore = pt.xy[0];
    const int32_t steps = f.steps();
    const size_t editModeCalls = f.editModeCalls.size();
    f.view.doMouseMove(0, c.x0, c.y0);
    f.view.doMouseDown(TMouseButton::mbLeft, ssLeft, c.x0, c.y0);
    for (const TPoint& p : {TPoint{c.x0 + 5, c.y0 - 10}, TPoint{c.x0 + 10, c.y0 - 30}})
      f.view.doMouseMove(ssLeft, p.x, p.y);
    ASSERT_TRUE(f.view.onKeyUp);
    uint16_t k = esc;
    f.view.onKeyUp(f.view, k, 0);
    f.view.doMouseMove(ssLeft, c.x0 + 20, c.y0 - 40);
    f.view.doMouseUp(TMouseButton::mbLeft, 0, c.x0 + 20, c.y0 - 40);
    ASSERT_EQ(line.xy[0].size(), lineBefore.size());
    for (size_t i = 0; i < lineBefore.size(); ++i)
      etExpectAt(line.xy[0][i], lineBefore[i].x, lineBefore[i].y, "line vertex");
    etExpectAt(pt.xy[0][0], ptBefore[0].x, ptBefore[0].y, "point");
    EXPECT_DOUBLE_EQ(line.y2, 2000) << "bounds follow";
    EXPECT_EQ(f.steps(), steps) << "an abandoned drag stores no undo step";
    EXPECT_EQ(f.dm.toolMan().snapperRef().inEditMode, c.inEditMode);
    EXPECT_EQ(line.state, c.inEditMode ? gob_edit : gob_normal);
    EXPECT_EQ(f.editModeCalls.size(), editModeCalls) << "edit mode neither began nor ended";
    EXPECT_EQ(f.clips.back(), false) << "the pointer is let go";
    // The next drag works as ever.
    f.drag(100, 75, {{105, 70}, {110, 60}});
    etExpectAt(line.xy[0][1], etWx(110), etWy(60), "dragged after the abandoned drag");
    // Esc with no button down ends edit mode.
    if (c.inEditMode) {
      k = esc;
      f.view.onKeyUp(f.view, k, 0);
      EXPECT_FALSE(f.dm.toolMan().snapperRef().inEditMode);
      EXPECT_EQ(e.editIndex, -1);
    }
  }
}

TEST(EditTool, HelpAndOptions) {
  DragFixture f(25);
  TeditOps& e = f.tool();
  EXPECT_EQ(e.edgeRange, 25);
  const std::string h = f.dm.toolMan().helpStr();
  EXPECT_EQ(std::count(h.begin(), h.end(), '\r'), 4);
  EXPECT_EQ(h.rfind("Click and drag on a vertex", 0), 0u);
}

// Wandering over empty map asks for no overlay repaint; reaching a vertex
// does, and with an influence range every move does (its circle follows).
TEST(EditTool, HoverRepaintsOnlyWhenSomethingChanged) {
  struct Case {
    const char* id;
    int32_t range;
    int emptyRepaints; // for the three moves over empty map
  } const cases[] = {{"hover-plain", 0, 0}, {"hover-range", 20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DragFixture f(c.range);
    f.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}});
    TeditOps& e = f.tool();
    int repaints = 0;
    e.onNeedRefresh = [&](TzqObject*) { ++repaints; };
    f.view.doMouseMove(0, 20, 20);
    repaints = 0;
    f.view.doMouseMove(0, 22, 21);
    f.view.doMouseMove(0, 25, 23);
    f.view.doMouseMove(0, 27, 26);
    EXPECT_EQ(repaints, c.emptyRepaints);
    f.view.doMouseMove(0, 50, 75); // onto vertex 0
    EXPECT_EQ(repaints, c.emptyRepaints + 1);
  }
}
