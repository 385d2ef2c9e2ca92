// The select tool driven through the view panel: what a click, box, circle,
// polygon and line corridor select (checked against GEOS for the same
// shape), Shift toggling, and the edits of the selection with their undo
// steps and the question before deleting.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_liveMan.h"
#include "view/r_selectTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

struct PixelPt {
  int32_t x, y;
};

// A 200 x 150 pixel view at 1 m a pixel centred on (1000, 2000) with the
// select tool current; objects are laid out in pixels.
struct SelectRig {
  SelectRig() : dm(nullptr, &g, kvtest::freshDir("selecttool")) {
    dm.setPanel(&panel);
    panel.SetBounds(0, 0, 200, 150);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    dm.toolMan().onAskSure = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
  }
  xyrec world(PixelPt p) {
    xyrec w;
    panel.view().worldXY(w.x, w.y, p.x, p.y);
    return w;
  }
  Txyvalues worldOf(const std::vector<PixelPt>& pts) {
    Txyvalues out;
    for (PixelPt p : pts) out.push_back(world(p));
    return out;
  }
  int32_t addPoly(const std::vector<PixelPt>& ring) {
    Txyvalues w = worldOf(ring);
    w.push_back(w.front());
    return g.add(o_polyGon, w);
  }
  void addFixture() {
    addPoly({{20, 20}, {50, 20}, {50, 50}, {20, 50}});                             // 0 square
    addPoly({{120, 30}, {160, 30}, {140, 70}});                                    // 1 triangle
    addPoly({{60, 90}, {90, 90}, {90, 130}, {60, 130}});                           // 2 square
    g.add(o_line, worldOf({{20, 100}, {55, 140}}));                                // 3 line
    g.addPoint(world({150, 120}).x, world({150, 120}).y);                          // 4 point
    addPoly({{160, 80}, {195, 80}, {195, 145}, {185, 145}, {185, 90}, {160, 90}}); // 5 L
    for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->updateBounds();
    g.updateBounds();
  }
  void choose(int32_t obType = 0) {
    dm.toolMan().toolsini().writestring("options", "select buffer range", "8");
    dm.toolMan().settool(tool_select);
    tool().obType = obType;
  }
  TselectOps& tool() { return *dynamic_cast<TselectOps*>(dm.toolMan().ops(tk_select)); }
  void move(PixelPt p, TShiftState s = 0) { panel.doMouseMove(s, p.x, p.y); }
  void click(PixelPt p, TShiftState mods = 0) {
    move(p, mods);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft | mods, p.x, p.y);
    panel.doMouseUp(TMouseButton::mbLeft, mods, p.x, p.y);
  }
  void rightClick(PixelPt p) {
    move(p);
    panel.doMouseDown(TMouseButton::mbRight, ssRight, p.x, p.y);
    panel.doMouseUp(TMouseButton::mbRight, 0, p.x, p.y);
  }
  void drag(TMouseButton b, PixelPt from, PixelPt to, TShiftState mods = 0) {
    const TShiftState held = mods | (b == TMouseButton::mbLeft ? ssLeft : ssRight);
    move(from, mods);
    panel.doMouseDown(b, held, from.x, from.y);
    // In steps, as a hand moves.
    for (int k = 1; k <= 4; ++k)
      move(PixelPt{from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4}, held);
    panel.doMouseUp(b, mods, to.x, to.y);
  }
  void key(uint16_t k) { panel.onKeyUp(panel, k, 0); }
  std::set<int32_t> selected() {
    TselectOps& t = tool();
    return std::set<int32_t>(t.indices.begin(), t.indices.end());
  }
  int32_t steps() { return dm.undoStore()->count(); }

  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  TviewPanel panel;
  TdrawMan dm;
  std::vector<std::string> questions;
  bool answer = false;
};

// ---- GEOS's view of the same shapes ----

struct SelectGeos {
  SelectGeos() : h(GEOS_init_r()) {}
  ~SelectGeos() { GEOS_finish_r(h); }
  GEOSGeometry* shape(const Txyvalues& pts, int kind) { // 0 point, 1 line, 2 polygon
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, s, i, pts[i].x, pts[i].y);
    if (kind == 0) return GEOSGeom_createPoint_r(h, s);
    if (kind == 1) return GEOSGeom_createLineString_r(h, s);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
  }
  GEOSGeometry* object(Tgob& ob) {
    const int kind = ob.obType() == o_polyGon ? 2 : ob.obType() == o_line ? 1 : 0;
    return shape(ob.xy[0], kind);
  }
  // The objects of g (of the types) within `d` of the shape.
  std::set<int32_t> within(TgobArray& g, GEOSGeometry* s, double d, int32_t obType) {
    std::set<int32_t> out;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (obType != 0 && ob->obType() != obType) continue;
      GEOSGeometry* o = object(*ob);
      double dist = 0;
      GEOSDistance_r(h, s, o, &dist);
      if (dist <= d) out.insert(i);
      GEOSGeom_destroy_r(h, o);
    }
    GEOSGeom_destroy_r(h, s);
    return out;
  }
  GEOSContextHandle_t h;
};

} // namespace

// Each gesture selects what GEOS finds for the same shape.
TEST(SelectTool, GesturesSelectWhatGeosFinds) {
  enum Gesture { Click, LeftDrag, RightDrag, CtrlPolygon, AltLine };
  struct Case {
    const char* id;
    Gesture gesture;
    std::vector<PixelPt> pts; // click: one; drags: from, to; polygon and line: the vertices
    int32_t obType;
    bool allowMultiple;
    std::set<int32_t> expect; // as a cross-check of the fixture
  } const cases[] = {
      {"click-inside-square", Click, {{35, 35}}, 0, true, {0}},
      {"click-nothing", Click, {{100, 10}}, 0, true, {}},
      {"click-line-polygons-only", Click, {{30, 111}}, 6, true, {}},
      {"click-line-all-types", Click, {{30, 111}}, 0, true, {3}},
      {"box-over-two", LeftDrag, {{10, 10}, {125, 60}}, 0, true, {0, 1}},
      {"box-reversed", LeftDrag, {{125, 60}, {10, 10}}, 0, true, {0, 1}},
      {"box-in-L-notch-misses", LeftDrag, {{165, 100}, {180, 140}}, 0, true, {}},
      {"drag-3px-is-click", LeftDrag, {{33, 33}, {35, 35}}, 0, true, {0}},
      {"drag-single-mode-is-click", LeftDrag, {{100, 10}, {35, 35}}, 0, false, {0}},
      {"circle", RightDrag, {{110, 110}, {110, 135}}, 0, true, {2}},
      {"circle-wide", RightDrag, {{110, 100}, {155, 100}}, 0, true, {1, 2, 4}},
      {"polygon", CtrlPolygon, {{10, 80}, {100, 80}, {100, 145}, {10, 145}}, 0, true, {2, 3}},
      {"polygon-polygons-only", CtrlPolygon, {{10, 80}, {100, 80}, {100, 145}}, 6, true, {2}},
      {"polygon-closed-on-first-point",
       CtrlPolygon,
       {{10, 80}, {100, 80}, {100, 145}, {10, 145}, {10, 80}},
       0,
       true,
       {2, 3}},
      {"polygon-two-points", CtrlPolygon, {{10, 80}, {100, 80}}, 0, true, {}},
      {"line-corridor", AltLine, {{10, 56}, {115, 56}, {115, 10}}, 0, true, {0, 1}},
      {"line-corridor-one-point", AltLine, {{10, 65}}, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.addFixture();
    r.dm.toolMan().allowMultiple = c.allowMultiple;
    r.choose(c.obType);
    int fired = 0;
    r.tool().onSelect = [&](TzqObject*) { ++fired; };
    SelectGeos geos;
    std::set<int32_t> expect;
    const Txyvalues w = r.worldOf(c.pts);
    switch (c.gesture) {
    case Click:
      r.click(c.pts[0]);
      expect = geos.within(r.g, geos.shape(w, 0), r.panel.view().snap(), c.obType);
      break;
    case LeftDrag: {
      r.drag(TMouseButton::mbLeft, c.pts[0], c.pts[1]);
      const bool isClick = !c.allowMultiple || (std::abs(c.pts[1].x - c.pts[0].x) <= 3 &&
                                                std::abs(c.pts[1].y - c.pts[0].y) <= 3);
      if (isClick) {
        expect = geos.within(r.g, geos.shape({w[1]}, 0), r.panel.view().snap(), c.obType);
      } else {
        const double x1 = std::min(w[0].x, w[1].x), x2 = std::max(w[0].x, w[1].x);
        const double y1 = std::min(w[0].y, w[1].y), y2 = std::max(w[0].y, w[1].y);
        expect = geos.within(r.g, geos.shape({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}, 2),
                             0, c.obType);
      }
      break;
    }
    case RightDrag: {
      r.drag(TMouseButton::mbRight, c.pts[0], c.pts[1]);
      const double rad = std::hypot(w[1].x - w[0].x, w[1].y - w[0].y);
      expect = geos.within(r.g, geos.shape({w[0]}, 0), rad, c.obType);
      EXPECT_NEAR(r.tool().radius, rad, 1e-9);
      break;
    }
    case CtrlPolygon:
    case AltLine: {
      const TShiftState mod = c.gesture == CtrlPolygon ? ssCtrl : ssAlt;
      for (PixelPt p : c.pts) r.click(p, mod);
      // A polygon ends on its first point (snapped to it) or by a right click.
      const bool closed = c.pts.size() > 3 && c.pts.back().x == c.pts.front().x &&
                          c.pts.back().y == c.pts.front().y;
      if (!closed) r.rightClick(c.pts.back());
      if (c.gesture == CtrlPolygon && w.size() > 2) {
        Txyvalues ring = w;
        if (!closed) ring.push_back(w.front());
        expect = geos.within(r.g, geos.shape(ring, 2), 0, c.obType);
      } else if (c.gesture == AltLine && w.size() > 1) {
        expect = geos.within(r.g, geos.shape(w, 1), 8, c.obType);
      }
      break;
    }
    }
    EXPECT_EQ(expect, c.expect) << "fixture and GEOS disagree";
    EXPECT_EQ(r.selected(), expect);
    EXPECT_EQ(r.tool().selG.count(), int32_t(expect.size()));
    EXPECT_GE(fired, 1);
    EXPECT_FALSE(r.tool().shapeActive());
  }
}

// Selecting borrows the objects: their ids and slots stay as they were.
TEST(SelectTool, SelectionLeavesTheObjectsAlone) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  std::vector<std::pair<uint32_t, uint32_t>> before;
  for (int32_t i = 0; i < r.g.count(); ++i)
    before.push_back({r.g.getItem(i)->uid, r.g.getItem(i)->index});
  r.drag(TMouseButton::mbLeft, {150, 60}, {198, 148}); // objects 4, 5
  ASSERT_EQ(r.selected(), (std::set<int32_t>{4, 5}));
  for (int32_t i = 0; i < r.g.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.g.getItem(i)->uid, before[size_t(i)].first);
    EXPECT_EQ(r.g.getItem(i)->index, before[size_t(i)].second);
  }
}

// Shift adds new hits and takes selected ones out; the hit list then holds
// the whole selection. A plain click starts again.
TEST(SelectTool, ShiftTogglesAndTheHitListHoldsTheSelection) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  struct Step {
    const char* id;
    PixelPt at;
    TShiftState mods;
    std::set<int32_t> expect;
  } const steps[] = {
      {"click-square", {35, 35}, 0, {0}},
      {"shift-add-triangle", {140, 40}, ssShift, {0, 1}},
      {"shift-add-square2", {75, 110}, ssShift, {0, 1, 2}},
      {"shift-remove-square", {35, 35}, ssShift, {1, 2}},
      {"plain-click-restarts", {75, 110}, 0, {2}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    r.click(s.at, s.mods);
    EXPECT_EQ(r.selected(), s.expect);
    if (s.mods & ssShift) {
      std::set<int32_t> listed;
      ThitList& hits = r.g.hits();
      for (int32_t i = 0; i < hits.count(); ++i) listed.insert(hits.getitem(i)->index);
      EXPECT_EQ(listed, s.expect);
    }
  }
}

// Arrow keys move the selection five pixels' worth of ground per key, each
// key one undo step; without a selection they go to the navigation tool.
TEST(SelectTool, ArrowsNudgeTheSelection) {
  struct Case {
    const char* id;
    uint16_t key;
    double dx, dy;
  } const cases[] = {
      {"left", 37, -10, 0},
      {"up", 38, 0, 10},
      {"right", 39, 10, 0},
      {"down", 40, 0, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.panel.view().setmp(2); // five pixels are ten metres
    r.addFixture();
    r.choose(0);
    const Txyvalues other = r.g.getItem(1)->xy[0];
    r.click({35, 35});
    ASSERT_EQ(r.selected(), std::set<int32_t>{0});
    const Txyvalues before = r.g.getItem(0)->xy[0];
    const double x1 = r.g.getItem(0)->x1, y2 = r.g.getItem(0)->y2;
    const int32_t steps = r.steps();
    r.key(c.key);
    const Txyvalues after = r.g.getItem(0)->xy[0];
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_DOUBLE_EQ(after[i].x, before[i].x + c.dx);
      EXPECT_DOUBLE_EQ(after[i].y, before[i].y + c.dy);
    }
    EXPECT_DOUBLE_EQ(r.g.getItem(0)->x1, x1 + c.dx);
    EXPECT_DOUBLE_EQ(r.g.getItem(0)->y2, y2 + c.dy);
    EXPECT_EQ(r.g.getItem(1)->xy[0], other);
    EXPECT_EQ(r.steps(), steps + 1);
  }
  // Without a selection an arrow pans the map and moves nothing.
  SelectRig r;
  r.addFixture();
  r.choose(0);
  const Txyvalues before = r.g.getItem(0)->xy[0];
  const double cx = r.panel.view().centrex;
  const int32_t steps = r.steps();
  r.key(39);
  EXPECT_EQ(r.g.getItem(0)->xy[0], before);
  EXPECT_NE(r.panel.view().centrex, cx);
  EXPECT_EQ(r.steps(), steps);
}

// Delete asks first: refused, nothing changes; agreed, the selected objects
// go from the drawing in one undo step and the selection empties.
TEST(SelectTool, DeleteAsksFirst) {
  struct Case {
    const char* id;
    bool answer;
  } const cases[] = {{"refused", false}, {"agreed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.addFixture();
    r.choose(0);
    r.answer = c.answer;
    r.drag(TMouseButton::mbLeft, {10, 10}, {125, 60}); // objects 0 and 1
    ASSERT_EQ(r.selected(), (std::set<int32_t>{0, 1}));
    Tgob* keep = r.g.getItem(2);
    const int32_t steps = r.steps();
    r.key(46);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0], "Do you really want to permanently delete this selection");
    if (!c.answer) {
      EXPECT_EQ(r.g.count(), 6);
      EXPECT_EQ(r.selected(), (std::set<int32_t>{0, 1}));
      EXPECT_EQ(r.steps(), steps);
    } else {
      EXPECT_EQ(r.g.count(), 4);
      EXPECT_EQ(r.g.getItem(0), keep);
      EXPECT_TRUE(r.selected().empty());
      EXPECT_EQ(r.tool().selG.count(), 0);
      EXPECT_EQ(r.steps(), steps + 1);
    }
  }
}

// Insert duplicates the selection as new objects of the same shape, in one
// undo step; the originals stay.
TEST(SelectTool, InsertDuplicatesInOneUndoStep) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  r.drag(TMouseButton::mbLeft, {10, 10}, {125, 60}); // objects 0 and 1
  const int32_t steps = r.steps();
  r.key(45);
  ASSERT_EQ(r.g.count(), 8);
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    Tgob* copy = r.g.getItem(6 + k);
    EXPECT_EQ(copy->obType(), o_polyGon);
    EXPECT_EQ(copy->xy, r.g.getItem(k)->xy);
    EXPECT_EQ(copy->state, gob_normal);
  }
  EXPECT_EQ(r.steps(), steps + 1);
}

// The frame's drag handle moves the selection by the drag, its rotate
// handle turns it about the frame's centre; each one undo step.
TEST(SelectTool, HandlesMoveAndTurnInOneUndoStep) {
  struct Case {
    const char* id;
    bool turn;
  } const cases[] = {{"move", false}, {"turn", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.addFixture();
    r.choose(0);
    r.click({75, 110}); // object 2, a 30 x 40 rectangle
    ASSERT_EQ(r.selected(), std::set<int32_t>{2});
    TliveMan& lm = r.dm.toolMan().liveManRef();
    const TRect handle = c.turn ? lm.rotateBox : lm.dragBox;
    ASSERT_GT(handle.right, handle.left) << "the frame was not drawn";
    const PixelPt from{(handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2};
    const Txyvalues before = r.g.getItem(2)->xy[0];
    const int32_t steps = r.steps();
    const PixelPt to =
        c.turn ? PixelPt{from.x + 30, from.y - 20} : PixelPt{from.x + 12, from.y - 7};
    r.drag(TMouseButton::mbLeft, from, to);
    const Txyvalues after = r.g.getItem(2)->xy[0];
    ASSERT_EQ(after.size(), before.size());
    if (!c.turn) {
      for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_DOUBLE_EQ(after[i].x, before[i].x + 12);
        EXPECT_DOUBLE_EQ(after[i].y, before[i].y + 7);
      }
    } else {
      EXPECT_NE(after, before);
      // A turn keeps the side lengths.
      for (size_t i = 0; i + 1 < after.size(); ++i)
        EXPECT_NEAR(std::hypot(after[i + 1].x - after[i].x, after[i + 1].y - after[i].y),
                    std::hypot(before[i + 1].x - before[i].x, before[i + 1].y - before[i].y), 1e-6);
    }
    EXPECT_EQ(r.steps(), steps + 1);
    EXPECT_TRUE(r.selected() == std::set<int32_t>{2});
  }
}

// A shape being made: Backspace takes off its last point, the last one
// clears it; a right click without movement opens the object menu.
TEST(SelectTool, BackspaceAndRightClick) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  for (PixelPt p : {PixelPt{10, 80}, PixelPt{100, 80}, PixelPt{100, 145}, PixelPt{10, 145}})
    r.click(p, ssCtrl);
  ASSERT_EQ(r.tool().xy.size(), 4u);
  r.key(8);
  EXPECT_EQ(r.tool().xy.size(), 3u);
  EXPECT_EQ(r.tool().xyi.size(), 3u);
  r.key(8);
  r.key(8);
  EXPECT_EQ(r.tool().xy.size(), 1u);
  r.key(8);
  EXPECT_FALSE(r.tool().shapeActive());
  EXPECT_TRUE(r.tool().xy.empty());

  int menus = 0;
  r.dm.toolMan().snapperRef().onRightClick = [&](TzqObject*) { ++menus; };
  r.click({35, 35});
  ASSERT_EQ(r.selected(), std::set<int32_t>{0});
  r.rightClick({75, 110});
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(r.selected(), std::set<int32_t>{0});
  EXPECT_FALSE(r.tool().shapeActive());
}

// The query layer: a layer's drawing becomes the select tool's (made and
// current when it did not exist); the old selection goes.
TEST(SelectTool, QueryLayerChangeSwitchesTheDrawing) {
  SelectRig r;
  r.addFixture();
  TgobArray layerG;
  layerG.add(o_polyGon, r.worldOf({{20, 20}, {50, 20}, {50, 50}, {20, 20}}));
  r.dm.queryDrawing = [&](int32_t i) { return i == 3 ? &layerG : nullptr; };
  int cleared = 0;
  r.dm.onClearSelection = [&](TzqObject*) { ++cleared; };
  ASSERT_EQ(r.dm.toolMan().ops(tk_select), nullptr);
  r.dm.doChangeQueryLayer(3, 6);
  ASSERT_NE(r.dm.toolMan().ops(tk_select), nullptr);
  EXPECT_EQ(r.dm.toolMan().tool(), tool_select);
  EXPECT_EQ(r.tool().g, &layerG);
  EXPECT_FALSE(r.tool().isLive);
  EXPECT_EQ(cleared, 1);
  r.click({40, 30});
  EXPECT_EQ(r.selected(), std::set<int32_t>{0});
  EXPECT_EQ(r.tool().selG.getItem(0), layerG.getItem(0));
  r.dm.doChangeQueryLayer(-1, 0);
  EXPECT_EQ(r.tool().g, &r.g);
  EXPECT_TRUE(r.tool().isLive);
  EXPECT_EQ(r.tool().obType, 0);
  EXPECT_TRUE(r.selected().empty());
  // A layer not drawn at this scale: gestures select nothing but report.
  int fired = 0;
  r.tool().onSelect = [&](TzqObject*) { ++fired; };
  r.tool().hidden = true;
  r.click({35, 35});
  EXPECT_TRUE(r.selected().empty());
  EXPECT_EQ(fired, 1);
  r.tool().hidden = false;
  // A layer without a drawing: a finished gesture selects nothing.
  r.dm.doChangeQueryLayer(9, 0);
  EXPECT_EQ(r.tool().g, nullptr);
  r.click({35, 35});
  EXPECT_TRUE(r.selected().empty());
}

// The corridor tint moves masked pixels 10% towards blue and leaves a mask
// of another size alone.
TEST(SelectTool, FadePixels) {
  Tbitmap bm(16, 2, pf24bit), mask(16, 2, pf1bit), small(8, 2, pf1bit);
  for (int32_t y = 0; y < 2; ++y) {
    std::fill(bm.ScanLine(y), bm.ScanLine(y) + 48, uint8_t(100));
    std::fill(mask.ScanLine(y), mask.ScanLine(y) + 2, uint8_t(0));
  }
  mask.ScanLine(0)[0] = 0x80; // pixel 0
  mask.ScanLine(1)[1] = 0x01; // pixel 15
  TselectOps::fadePixels(bm, small, 16711680, 10);
  EXPECT_EQ(bm.ScanLine(0)[0], 100);
  TselectOps::fadePixels(bm, mask, 16711680, 10);
  // Blue byte first: 100 + 0.1 * (255 - 100) = 115.5 -> 116; green, red 90.
  const uint8_t* p0 = bm.ScanLine(0);
  EXPECT_EQ(p0[0], 116);
  EXPECT_EQ(p0[1], 90);
  EXPECT_EQ(p0[2], 90);
  EXPECT_EQ(p0[3], 100);
  const uint8_t* p15 = bm.ScanLine(1) + 45;
  EXPECT_EQ(p15[0], 116);
  EXPECT_EQ(bm.ScanLine(1)[42], 100);
}

// Undo reloads the live drawing: the selection, which borrowed the old
// objects, is dropped rather than left pointing at freed ones.
TEST(SelectTool, UndoDropsTheSelection) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  r.dm.undoStore()->save("start");
  r.click({35, 35});
  ASSERT_EQ(r.selected(), std::set<int32_t>{0});
  r.key(39);
  ASSERT_TRUE(r.dm.undoStore()->undo());
  EXPECT_EQ(r.tool().selG.count(), 0);
  EXPECT_TRUE(r.selected().empty());
  // Keys and a repaint afterwards touch no freed object.
  r.answer = true;
  r.key(39);
  r.key(46);
  r.tool().doPaint2(nullptr);
  EXPECT_EQ(r.g.count(), 6);
}

// An object deleted from the live drawing by another route leaves the
// selection, and the positions of the others follow their new slots.
TEST(SelectTool, ObjectDeletedElsewhereLeavesTheSelection) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  r.click({35, 35});
  r.click({75, 110}, ssShift);
  ASSERT_EQ(r.selected(), (std::set<int32_t>{0, 2}));
  Tgob* second = r.g.getItem(2);
  r.dm.doDelete(r.g.getItem(0));
  ASSERT_EQ(r.g.count(), 5);
  EXPECT_EQ(r.selected(), std::set<int32_t>{1});
  ASSERT_EQ(r.tool().selG.count(), 1);
  EXPECT_EQ(r.tool().selG.getItem(0), second);
  r.dm.doDelete(r.g.getItem(0)); // not selected: the selection's position moves down
  EXPECT_EQ(r.selected(), std::set<int32_t>{0});
  EXPECT_EQ(r.tool().selG.getItem(0), second);
}

// A completed selection goes to the selection page when one is bound (the
// query drawing with its hit list); without one the tool edits its own.
TEST(SelectTool, SelectionGoesToTheSelectionPage) {
  struct Case {
    const char* id;
    bool pageBound;
  } const cases[] = {{"page", true}, {"no-page", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.addFixture();
    std::vector<std::set<int32_t>> handed;
    if (c.pageBound)
      r.dm.toolMan().onSelection = [&](TgobArray& qg) {
        EXPECT_EQ(&qg, &r.g);
        std::set<int32_t> s;
        for (int32_t i = 0; i < qg.hits().count(); ++i) s.insert(qg.hits().getitem(i)->index);
        handed.push_back(s);
      };
    r.choose(0);
    r.drag(TMouseButton::mbLeft, {10, 10}, {125, 60});
    if (c.pageBound) {
      ASSERT_EQ(handed.size(), 1u);
      EXPECT_EQ(handed[0], (std::set<int32_t>{0, 1}));
      EXPECT_EQ(r.tool().selectedG, nullptr);
    } else {
      EXPECT_EQ(r.tool().selectedG, &r.tool().selG);
    }
  }
}

// Without a selection page the map shows the selection: a red tint round
// the selected square on the top bitmap, none round the unselected one.
TEST(SelectTool, MapShowsTheSelection) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  r.click({35, 35});
  ASSERT_EQ(r.selected(), std::set<int32_t>{0});
  Tcanvas& top = r.dm.toolMan().topBm().Canvas();
  Tcanvas& live = r.dm.toolMan().liveBitmap().Canvas();
  auto tinted = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const TColorRef c = TColorRef(top.Pixel(x, y));
        const int32_t red = c & 255, green = (c >> 8) & 255, blue = (c >> 16) & 255;
        if (top.Pixel(x, y) != live.Pixel(x, y) && red > green + 60 && red > blue + 60) ++n;
      }
    return n;
  };
  EXPECT_GT(tinted(0, 0, 70, 70), 100);  // round square 0
  EXPECT_EQ(tinted(58, 74, 93, 147), 0); // round square 2
}

// Actions that replace every object of the live drawing free what the
// selection borrowed: the selection is emptied, and later keys and paints
// touch no freed object.
TEST(SelectTool, ActionsReplacingTheDrawingDropTheSelection) {
  struct Case {
    const char* id;
    int32_t command;
  };
  const Case cases[] = {{"clear the live layer", live_clear},
                        {"all borders", topo_boundaries_all},
                        {"dissolve", topo_merge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SelectRig r;
    r.addFixture();
    r.choose(0);
    r.click({35, 35});
    r.click({75, 110}, ssShift);
    ASSERT_EQ(r.selected(), (std::set<int32_t>{0, 2}));
    r.dm.onMergeDialog = [](TPoint, TiList&) { return true; };
    r.dm.execute(c.command);
    EXPECT_EQ(r.tool().selG.count(), 0);
    EXPECT_TRUE(r.selected().empty());
    r.key(39);
    r.tool().doPaint2(nullptr);
  }
}

// The brushes: a stroke about to change the live drawing drops the
// selection first; polygons it changed report the live layer changed.
TEST(SelectTool, BrushEventsReachTheDrawingManager) {
  SelectRig r;
  r.addFixture();
  r.choose(0);
  r.click({35, 35});
  ASSERT_EQ(r.selected(), std::set<int32_t>{0});
  int liveChanges = 0;
  r.dm.onLiveChanged = [&](TzqObject*) { ++liveChanges; };
  TtoolMan& man = r.dm.toolMan();
  ASSERT_TRUE(man.onPreChange);
  man.onPreChange(nullptr);
  EXPECT_TRUE(r.selected().empty());
  EXPECT_EQ(r.tool().selG.count(), 0);
  ASSERT_TRUE(man.onModifyObject);
  man.onModifyObject(nullptr);
  EXPECT_EQ(liveChanges, 1);
}
