// The drawing tool driven through the map view control as a user drives it:
// mouse moves, presses and releases, right clicks and key releases reach the
// tool through the panel's hook chain. Lines, polygons, rectangles, circles,
// self-crossing lines, keys, texts, the tape, clipping to the mask (judged
// by GEOS), the undo step of each new object, stray clicks and the options.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/vcl_types.h"
#include "tests/common/kvtest.h"
#include "topology/r_PolyClip.h"
#include "view/r_drawTool.h"
#include "view/r_liveMan.h"
#include "view/r_metaClip.h"
#include "view/r_snapper.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A 400 x 300 panel at one metre a pixel centred on (500, 500): world (x, y)
// is pixel (x - 300, 650 - y). The tool is bound as the tool manager binds it.
struct DrawRig {
  explicit DrawRig(int32_t toolNo) : bul(kvtest::freshDir("drawtool") + "live.db"), tool(&bul) {
    panel.SetBounds(0, 0, 400, 300);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = v.centrey = 500;
    bul.setG(&live);
    snap.view = &v;
    snap.g = &live;
    live.updateBounds();
    top.SetPixelFormat(pf24bit);
    top.SetSize(400, 300);
    tool.snapper = &snap;
    tool.g = &live;
    tool.topbm = &top;
    tool.keyDown = [this](int32_t vk) { return vk == VK_CONTROL ? ctrl : alt; };
    tool.onNewObject = [this](TzqObject* o) { newObjects.push_back(static_cast<Tgob*>(o)); };
    tool.onPostNewObject = [this](TzqObject* o) { post.push_back(o); };
    tool.onStartLine = [this](TzqObject*) { ++startLines; };
    panel.setTool(toolNo);
    panel.setOps(&tool);
  }
  // setOptions sets the global units: put them back for the other tests.
  ~DrawRig() {
    units->LinearUnits = savedUnits[0];
    units->AreaUnits = savedUnits[1];
    units->LinearDecPlaces = savedUnits[2];
    units->areaDecPlaces = savedUnits[3];
  }
  void pixel(double x, double y, int32_t& px, int32_t& py) { panel.view().screenXY(x, y, px, py); }
  void move(double x, double y, TShiftState s = 0) {
    int32_t px, py;
    pixel(x, y, px, py);
    panel.doMouseMove(s, px, py);
  }
  void click(double x, double y) {
    int32_t px, py;
    pixel(x, y, px, py);
    panel.doMouseMove(0, px, py);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, px, py);
    panel.doMouseUp(TMouseButton::mbLeft, 0, px, py);
  }
  void rightClick(double x, double y) {
    int32_t px, py;
    pixel(x, y, px, py);
    panel.doMouseMove(0, px, py);
    panel.doMouseDown(TMouseButton::mbRight, ssRight, px, py);
    panel.doMouseUp(TMouseButton::mbRight, 0, px, py);
  }
  void key(uint16_t k) { panel.onKeyUp(panel, k, 0); }
  Txyvalues ring(int32_t i) {
    Tgob* ob = live.getItem(i);
    return ob && !ob->xy.empty() ? ob->xy[0] : Txyvalues{};
  }
  // The clues of the undo steps, in order.
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    const TStrings& l = bul.getList();
    for (const std::string& s : l) {
      out.push_back(s.substr(s.find("  ") + 2));
    }
    return out;
  }

  const int32_t savedUnits[4] = {units->LinearUnits, units->AreaUnits, units->LinearDecPlaces,
                                 units->areaDecPlaces};
  TviewPanel panel;
  TgobArray live;
  Tsnapper snap;
  TbackUpLive bul;
  TdrawOps tool;
  Tbitmap top;
  bool ctrl = false, alt = false;
  std::vector<Tgob*> newObjects;
  std::vector<TzqObject*> post;
  int startLines = 0;
};

void expectRing(const Txyvalues& got, const Txyvalues& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << i;
    EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << i;
  }
}

} // namespace

TEST(DrawTool, ClicksAndARightClickFinishOrAbandon) {
  struct Case {
    const char* id;
    int32_t tool;
    std::vector<xyrec> clicks; // then a right click at (600, 600)
    int32_t obType;            // 0: nothing stored
    Txyvalues stored;
  };
  const std::vector<Case> cases = {
      {"line of three",
       tool_line,
       {{400, 400}, {450, 420}, {480, 380}},
       o_line,
       {{400, 400}, {450, 420}, {480, 380}}},
      {"line of one abandoned", tool_line, {{400, 400}}, 0, {}},
      {"polygon of three closed",
       tool_polygon,
       {{400, 400}, {450, 420}, {480, 380}},
       o_polyGon,
       {{400, 400}, {450, 420}, {480, 380}, {400, 400}}},
      {"polygon of two abandoned", tool_polygon, {{400, 400}, {450, 420}}, 0, {}},
      {"polygon closed on its start",
       tool_polygon,
       {{400, 400}, {450, 420}, {480, 380}, {401, 401}},
       o_polyGon,
       {{400, 400}, {450, 420}, {480, 380}, {400, 400}}},
      {"tape never stores", tool_tape, {{400, 400}, {450, 420}, {480, 380}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(c.tool);
    for (const xyrec& p : c.clicks) r.click(p.x, p.y);
    const bool closedByClick = c.clicks.size() == 4;
    if (!closedByClick) r.rightClick(600, 600);
    EXPECT_TRUE(r.tool.xy.empty());
    EXPECT_TRUE(r.tool.pt.empty());
    EXPECT_EQ(r.startLines, c.tool == tool_tape ? 0 : 1);
    if (!c.obType) {
      EXPECT_EQ(r.live.count(), 0);
      EXPECT_TRUE(r.steps().empty());
      EXPECT_TRUE(r.newObjects.empty());
      continue;
    }
    ASSERT_EQ(r.live.count(), 1);
    EXPECT_EQ(r.live.getItem(0)->obType(), c.obType);
    expectRing(r.ring(0), c.stored);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
    ASSERT_EQ(r.newObjects.size(), 1u);
    EXPECT_EQ(r.newObjects[0], r.live.getItem(0));
    ASSERT_EQ(r.post.size(), 1u);
    EXPECT_EQ(r.post[0], r.live.getItem(0));
    EXPECT_EQ(r.tool.newIndex, 0);
  }
}

// A double click puts the last vertex with its first press and ends the
// figure with its second, as a right click would.
TEST(DrawTool, ADoubleClickOnTheLastVertexFinishesTheFigure) {
  struct Case {
    const char* id;
    int32_t tool;
    std::vector<xyrec> clicks; // the last one is double-clicked
    int32_t obType;            // 0: nothing stored
    Txyvalues stored;
  };
  const std::vector<Case> cases = {
      {"dbl-1 polygon of three closed",
       tool_polygon,
       {{400, 400}, {450, 420}, {480, 380}},
       o_polyGon,
       {{400, 400}, {450, 420}, {480, 380}, {400, 400}}},
      {"dbl-2 line of three",
       tool_line,
       {{400, 400}, {450, 420}, {480, 380}},
       o_line,
       {{400, 400}, {450, 420}, {480, 380}}},
      {"dbl-3 polygon of two abandoned", tool_polygon, {{400, 400}, {450, 420}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(c.tool);
    for (const xyrec& p : c.clicks) r.click(p.x, p.y);
    int32_t px, py;
    r.pixel(c.clicks.back().x, c.clicks.back().y, px, py);
    r.panel.doMouseDown(TMouseButton::mbLeft, ssLeft | ssDouble, px, py);
    r.panel.doMouseUp(TMouseButton::mbLeft, 0, px, py);
    EXPECT_TRUE(r.tool.xy.empty());
    if (!c.obType) {
      EXPECT_EQ(r.live.count(), 0);
      continue;
    }
    ASSERT_EQ(r.live.count(), 1);
    EXPECT_EQ(r.live.getItem(0)->obType(), c.obType);
    expectRing(r.ring(0), c.stored);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
  }
}

// Without an undo store the object is still added.
TEST(DrawTool, WithoutAnUndoStoreTheObjectIsStillAdded) {
  DrawRig r(tool_line);
  r.tool.bul = nullptr;
  r.click(400, 400);
  r.click(450, 420);
  r.rightClick(450, 420);
  EXPECT_EQ(r.live.count(), 1);
  EXPECT_EQ(r.bul.count(), 0);
  EXPECT_EQ(r.newObjects.size(), 1u);
}

TEST(DrawTool, CtrlMakesACircleAndAltARectangleFromTwoClicks) {
  {
    SCOPED_TRACE("circle");
    DrawRig r(tool_polygon);
    r.ctrl = true;
    r.click(500, 500);
    r.ctrl = false;
    r.click(510, 500);
    ASSERT_EQ(r.live.count(), 1);
    const Txyvalues c = r.ring(0);
    ASSERT_EQ(c.size(), 91u);
    EXPECT_EQ(c.front().x, c.back().x);
    EXPECT_EQ(c.front().y, c.back().y);
    for (const xyrec& p : c) EXPECT_NEAR(std::hypot(p.x - 500, p.y - 500), 10, 1e-9);
    EXPECT_NEAR(c[0].y, 510, 1e-9); // starts north, turning clockwise
    EXPECT_NEAR(c[1].x, 500 + 10 * std::sin(4 * M_PI / 180), 1e-9);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
  }
  {
    SCOPED_TRACE("rectangle");
    DrawRig r(tool_polygon);
    r.alt = true;
    r.click(400, 400);
    r.click(450, 430);
    ASSERT_EQ(r.live.count(), 1);
    expectRing(r.ring(0), {{400, 400}, {450, 400}, {450, 430}, {400, 430}, {400, 400}});
  }
  {
    SCOPED_TRACE("keys at a later click change nothing");
    DrawRig r(tool_polygon);
    r.click(400, 400);
    r.ctrl = r.alt = true;
    r.click(450, 430);
    EXPECT_EQ(r.live.count(), 0);
    EXPECT_EQ(r.tool.xy.size(), 2u);
    EXPECT_EQ(r.tool.polyMode, 0);
  }
}

TEST(DrawTool, ALineEndsAtItsOwnCrossingAndAPolygonIgnoresIt) {
  for (int32_t toolNo : {tool_line, tool_polygon}) {
    SCOPED_TRACE(toolNo);
    DrawRig r(toolNo);
    r.click(400, 400);
    r.click(500, 400);
    r.click(500, 500);
    // From (500, 500) to (450, 350) the rubber band crosses the first
    // segment at (466.67, 400).
    r.click(450, 350);
    if (toolNo == tool_line) {
      ASSERT_EQ(r.live.count(), 1);
      const Txyvalues l = r.ring(0);
      ASSERT_EQ(l.size(), 4u);
      EXPECT_NEAR(l[3].x, 500 - 50 * (100.0 / 150.0), 1e-9);
      EXPECT_NEAR(l[3].y, 400, 1e-9);
      EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
    } else {
      EXPECT_EQ(r.live.count(), 0);
      EXPECT_EQ(r.tool.xy.size(), 3u);
    }
  }
}

TEST(DrawTool, BackspaceAndEscape) {
  struct Case {
    const char* id;
    int32_t clicks;
    std::vector<uint16_t> keys;
    size_t left;
  };
  const std::vector<Case> cases = {
      {"backspace removes the last vertex", 3, {8}, 2},
      {"delete likewise", 3, {46}, 2},
      {"backspace with one vertex abandons", 1, {8}, 0},
      {"backspace with none does nothing", 0, {8}, 0},
      {"esc abandons", 3, {27}, 0},
      {"other keys do nothing", 3, {65}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(tool_line);
    for (int32_t i = 0; i < c.clicks; ++i) r.click(400 + 30 * i, 400 + 10 * (i % 2));
    for (uint16_t k : c.keys) r.key(k);
    EXPECT_EQ(r.tool.xy.size(), c.left);
    EXPECT_EQ(r.tool.pt.size(), c.left);
    // A right click now finishes what is left, or stores nothing.
    r.rightClick(600, 600);
    EXPECT_EQ(r.live.count(), c.left > 1 ? 1 : 0);
    if (c.left > 1) {
      EXPECT_EQ(r.ring(0).size(), c.left);
    }
  }
}

// The navigation keys go on to the navigation tool, with or without an
// object under construction, and leave the vertices alone.
TEST(DrawTool, NavigationKeysGoToTheNavigationTool) {
  struct NavRec : TviewOps {
    std::vector<uint16_t> keys;
    void doMouseDown2(TzqObject*) override {}
    void doMouseUp2(TzqObject*) override {}
    void doMouseMove2(TzqObject*) override {}
    void doPaint2(TzqObject*) override {}
    void doKeyUp(TzqObject*, uint16_t& k, TShiftState) override { keys.push_back(k); }
    void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}
  } nav;
  DrawRig r(tool_line);
  r.tool.navOps = &nav;
  r.key(37);
  r.click(400, 400);
  r.click(430, 400);
  for (uint16_t k : {36, 40, 107, 109, 8}) r.key(k);
  EXPECT_EQ(nav.keys, (std::vector<uint16_t>{37, 36, 40, 107, 109}));
  EXPECT_EQ(r.tool.xy.size(), 1u);
  EXPECT_TRUE(r.tool.needToRefreshPt);
}

TEST(DrawTool, TapeMeasuresStartsOverWhenClosedAndAddsNothing) {
  DrawRig r(tool_tape);
  r.click(400, 400);
  r.click(430, 440);
  EXPECT_DOUBLE_EQ(r.snap.tapeLength, 50);
  r.click(470, 440);
  EXPECT_DOUBLE_EQ(r.snap.tapeLength, 90);
  r.key(8);
  EXPECT_DOUBLE_EQ(r.snap.tapeLength, 50);
  r.click(470, 440);
  // Clicking the start again closes the tape: it starts over.
  r.click(401, 401);
  EXPECT_TRUE(r.tool.xy.empty());
  EXPECT_EQ(r.snap.tapeLength, 0);
  r.click(400, 400);
  r.click(430, 440);
  r.rightClick(430, 440);
  EXPECT_TRUE(r.tool.xy.empty());
  EXPECT_EQ(r.live.count(), 0);
  EXPECT_TRUE(r.steps().empty());
}

TEST(DrawTool, TapeLabelDecimalPlacesFollowTheTickSpacing) {
  const std::vector<std::pair<double, int32_t>> cases = {
      {1, 0}, {0.1, 1}, {0.05, 2}, {0.01, 3}, {2, 0}, {0.2, 0}, {0.5, 1}, {0.25, 2}, {25, 0}};
  for (const auto& [step, places] : cases) EXPECT_EQ(TdrawOps::tapeDecPlaces(step), places) << step;
}

TEST(DrawTool, PointsAndTexts) {
  {
    DrawRig r(tool_point);
    r.click(420, 430);
    ASSERT_EQ(r.live.count(), 1);
    EXPECT_EQ(r.live.getItem(0)->obType(), o_point);
    expectRing(r.ring(0), {{420, 430}});
    EXPECT_TRUE(r.tool.xy.empty());
  }
  struct Case {
    const char* id;
    const char* autosize; // none: key absent
    double height;
  };
  const double autoH = units->NeatScale(10.0);
  const std::vector<Case> cases = {
      {"autosize by default", nullptr, autoH},
      {"autosize no without a height", "no", 5},
      {"anything but no is autosize", "No", autoH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(tool_text);
    TZQini ini;
    if (c.autosize) ini.writestring("options", "text autosize", c.autosize);
    r.tool.setOptions(tool_text, ini);
    int bounds = 0;
    r.tool.onTextBounds = [&](TzqObject*) { ++bounds; };
    r.click(420, 430);
    ASSERT_EQ(r.live.count(), 1);
    Tgob& t = *r.live.getItem(0);
    EXPECT_EQ(t.obType(), o_text);
    EXPECT_EQ(t.caption(), "New");
    EXPECT_DOUBLE_EQ(t.textheight, c.height);
    expectRing(r.ring(0), {{420, 430}, {420 + 3 * autoH, 430}});
    EXPECT_EQ(bounds, 1);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
  }
}

// A click on a live line's segment puts the same point into that line.
TEST(DrawTool, ASnapOntoALiveSegmentSharesTheVertex) {
  DrawRig r(tool_line);
  r.live.add(o_line, Txyvalues{{400, 450}, {600, 450}});
  r.live.updateBounds();
  r.click(500, 400);
  r.click(520, 451); // snaps onto the segment at (520, 450)
  ASSERT_EQ(r.tool.xy.size(), 2u);
  EXPECT_DOUBLE_EQ(r.tool.xy[1].y, 450);
  expectRing(r.ring(0), {{400, 450}, {520, 450}, {600, 450}});
}

// A press made where no move put the pointer is not taken at the position
// the last move snapped to.
TEST(DrawTool, APressAwayFromTheLastSnappedPointerIsDropped) {
  for (bool drop : {true, false}) {
    SCOPED_TRACE(drop);
    DrawRig r(tool_line);
    r.tool.dropStrayClicks = drop;
    r.click(400, 400);
    r.move(450, 450);
    int32_t px, py;
    r.pixel(480, 420, px, py);
    r.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, px, py);
    r.panel.doMouseUp(TMouseButton::mbLeft, 0, px, py);
    EXPECT_EQ(r.tool.xy.size(), drop ? 1u : 2u);
  }
  // A start snap 4 pixels off the pointer still closes the polygon.
  DrawRig r(tool_polygon);
  r.click(400, 400);
  r.click(450, 420);
  r.click(480, 380);
  r.click(403, 403);
  ASSERT_EQ(r.live.count(), 1);
  expectRing(r.ring(0), {{400, 400}, {450, 420}, {480, 380}, {400, 400}});
}

// Clipping to the mask: the stored pieces are those GEOS finds as the
// intersection of the drawn shape with the mask, through the topology's
// polygon adder and through the geometry's clipper alike.
TEST(DrawTool, ShapesAreClippedToTheMaskAsGeosIntersectsThem) {
  GEOSContextHandle_t h = GEOS_init_r();
  auto geosLine = [&](const Txyvalues& l, bool ring) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(l.size()), 2);
    for (unsigned i = 0; i < l.size(); ++i) GEOSCoordSeq_setXY_r(h, s, i, l[i].x, l[i].y);
    return ring ? GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0)
                : GEOSGeom_createLineString_r(h, s);
  };
  const Txyvalues maskRing = {{400, 400}, {500, 400}, {500, 500}, {400, 500}, {400, 400}};
  struct Case {
    const char* id;
    int32_t tool;
    Txyvalues clicks; // then a right click
    bool adder;       // the polygon adder handed in
  };
  const std::vector<Case> cases = {
      {"line across the edge, adder", tool_line, {{450, 450}, {550, 470}}, true},
      {"line across the edge, clipper", tool_line, {{450, 450}, {550, 470}}, false},
      {"line in and out twice, adder",
       tool_line,
       {{450, 450}, {550, 450}, {550, 480}, {460, 480}},
       true},
      {"polygon across a corner, adder", tool_polygon, {{450, 450}, {550, 450}, {550, 550}}, true},
      {"polygon across a corner, clipper",
       tool_polygon,
       {{450, 450}, {550, 450}, {550, 550}},
       false},
      {"line wholly outside", tool_line, {{550, 550}, {580, 560}}, true},
      {"point outside", tool_point, {{550, 550}}, true},
      {"point inside", tool_point, {{450, 450}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(c.tool);
    TliveMan lm;
    TmetaClip mask;
    mask.fclipG = std::make_unique<TgobArray>();
    mask.fclipG->add(o_polyGon, TpolyXyValues{maskRing});
    mask.fclipG->updateBounds();
    mask.setClip(&r.panel.view(), mask.fclipG.get());
    lm.metaclip = &mask;
    r.snap.setLiveMan(&lm);
    TpolyAdd adder;
    if (c.adder) {
      r.tool.clipPolygon = [&](TgobArray& o, const Txyvalues& ring, TpolyPolyXYvalues& parts) {
        adder.clipToOutline(o, ring, parts);
      };
      r.tool.clipLine = [&](TgobArray& o, const Txyvalues& line, TpolyXyValues& lines) {
        adder.clipLineToOutline(o, line, lines);
      };
    }
    ASSERT_TRUE(mask.isActive());
    for (const xyrec& p : c.clicks) r.click(p.x, p.y);
    if (c.tool != tool_point) r.rightClick(300, 650);
    r.snap.setLiveMan(nullptr);

    Txyvalues drawn = c.clicks;
    if (c.tool == tool_polygon) drawn.push_back(drawn.front());
    GEOSGeometry* m = geosLine(maskRing, true);
    GEOSGeometry* d = c.tool == tool_point ? GEOSGeom_createPointFromXY_r(h, drawn[0].x, drawn[0].y)
                                           : geosLine(drawn, c.tool == tool_polygon);
    GEOSGeometry* want = GEOSIntersection_r(h, d, m);
    GEOSGeometry* wantMerged =
        c.tool == tool_line ? GEOSLineMerge_r(h, want) : GEOSGeom_clone_r(h, want);
    if (GEOSisEmpty_r(h, want)) {
      EXPECT_EQ(r.live.count(), 0);
      EXPECT_TRUE(r.steps().empty());
      EXPECT_TRUE(r.newObjects.empty());
      ASSERT_EQ(r.post.size(), 1u);
      EXPECT_EQ(r.post[0], nullptr);
    } else {
      ASSERT_GE(r.live.count(), 1);
      EXPECT_EQ(r.steps(), std::vector<std::string>{"new object"});
      EXPECT_EQ(r.newObjects.size(), 1u);
      std::vector<GEOSGeometry*> parts;
      for (int32_t i = 0; i < r.live.count(); ++i) {
        const Txyvalues got = r.ring(i);
        parts.push_back(c.tool == tool_point ? GEOSGeom_createPointFromXY_r(h, got[0].x, got[0].y)
                                             : geosLine(got, c.tool == tool_polygon));
      }
      GEOSGeometry* gotAll = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                         unsigned(parts.size()));
      GEOSGeometry* gotU = GEOSUnaryUnion_r(h, gotAll);
      GEOSGeometry* wantU = GEOSUnaryUnion_r(h, wantMerged);
      // Both normalised: equal vertex for vertex.
      GEOSNormalize_r(h, gotU);
      GEOSNormalize_r(h, wantU);
      EXPECT_EQ(GEOSEqualsExact_r(h, gotU, wantU, 1e-9), 1)
          << GEOSGeomToWKT_r(h, gotU) << " / " << GEOSGeomToWKT_r(h, wantU);
      if (c.tool == tool_line) {
        EXPECT_EQ(r.live.count(), GEOSGetNumGeometries_r(h, wantMerged));
      }
      GEOSGeom_destroy_r(h, gotU);
      GEOSGeom_destroy_r(h, wantU);
      GEOSGeom_destroy_r(h, gotAll);
    }
    GEOSGeom_destroy_r(h, want);
    GEOSGeom_destroy_r(h, wantMerged);
    GEOSGeom_destroy_r(h, d);
    GEOSGeom_destroy_r(h, m);
  }
  GEOS_finish_r(h);
}

TEST(DrawTool, OptionsSetTheSnapperAndTheGrid) {
  struct Case {
    const char* id;
    int32_t tool;
    std::vector<std::pair<const char*, const char*>> keys;
    bool withSnapLayer;
    double rawgrid;
    const char* writtenBack; // "snap to grid" after the call; none: absent
  };
  const std::vector<Case> cases = {
      {"grid off by default", tool_line, {}, false, 0, "no"},
      {"grid step", tool_line, {{"snap to grid", "yes"}, {"grid", "25"}}, false, 25, "yes"},
      {"grid 0 asks for an automatic grid",
       tool_point,
       {{"snap to grid", "yes"}, {"grid", "0"}},
       false,
       -1,
       "yes"},
      {"snapping to a layer turns the grid off",
       tool_polygon,
       {{"snap to grid", "yes"}, {"snap to existing", "yes"}},
       true,
       0,
       "no"},
      {"no snap layer: the grid stays",
       tool_polygon,
       {{"snap to grid", "yes"}, {"grid", "10"}, {"snap to existing", "yes"}},
       false,
       10,
       "yes"},
      {"the text keeps its grid",
       tool_text,
       {{"snap to grid", "yes"}, {"grid", "10"}, {"snap to existing", "yes"}},
       true,
       10,
       "yes"},
      {"the tape leaves the grid",
       tool_tape,
       {{"snap to grid", "yes"}, {"grid", "10"}},
       false,
       7,
       "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(c.tool);
    TgobArray layer;
    TgobArrays layers;
    if (c.withSnapLayer) {
      layers.add(&layer);
      r.snap.snapLayers = &layers;
    }
    r.snap.setGrid(7);
    TZQini ini;
    for (const auto& kv : c.keys) ini.writestring("options", kv.first, kv.second);
    r.tool.setOptions(c.tool, ini);
    EXPECT_DOUBLE_EQ(r.snap.rawgrid, c.rawgrid);
    EXPECT_EQ(ini.readString("options", "snap to grid", "(absent)"), c.writtenBack);
    EXPECT_EQ(r.snap.snapToExisting, c.withSnapLayer);
    r.snap.snapLayers = nullptr;
  }
  DrawRig r(tool_tape);
  TZQini ini;
  ini.writestring("units", "area", "104");
  ini.writestring("options", "show area", "yes");
  ini.writestring("options", "with cursor circle", "yes");
  ini.writestring("options", "cursor circle", "30");
  r.tool.setOptions(tool_tape, ini);
  EXPECT_EQ(r.tool.areaUnit, 104);
  EXPECT_EQ(units->AreaUnits, 104);
  EXPECT_TRUE(r.tool.showPolyArea);
  EXPECT_TRUE(r.snap.withCursorCircle);
  EXPECT_DOUBLE_EQ(r.snap.cursorCircle, 30);
}

TEST(DrawTool, PaintsTheObjectUnderConstructionOnlyWithAPointer) {
  DrawRig r(tool_line);
  Tbitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(400, 300);
  r.tool.fcanvas = &screen.Canvas();
  auto nonWhite = [&](Tbitmap& b) {
    int n = 0;
    for (int32_t y = 0; y < b.Height(); ++y) {
      const uint8_t* p = b.ScanLine(y);
      for (int32_t x = 0; x < 3 * b.Width(); ++x) n += p[x] != 255;
    }
    return n;
  };
  screen.Canvas().Brush.Color = 0xFFFFFF;
  screen.Canvas().FillRect(TRect{0, 0, 400, 300});
  r.top.Canvas().Brush.Color = 0xFFFFFF;
  r.top.Canvas().FillRect(TRect{0, 0, 400, 300});
  r.panel.view().cursorx = 0;
  r.tool.doPaint2(&r.panel.view());
  EXPECT_EQ(nonWhite(screen), 0) << "no pointer yet: nothing painted";
  r.click(400, 400);
  r.click(450, 420);
  r.move(480, 380);
  r.tool.doPaint2(&r.panel.view());
  EXPECT_GT(nonWhite(screen), 100);
  EXPECT_EQ(r.tool.pt.size(), 2u) << "the paint cuts the pointer off again";
}

TEST(DrawTool, HelpTexts) {
  DrawRig r(tool_line);
  const std::string common = "With any tool selected you can use the arrow keys";
  for (int32_t t : {tool_line, tool_point, tool_text, tool_tape, 99}) {
    const std::string s = r.tool.helpStr(t);
    EXPECT_NE(s.find(common), std::string::npos) << t;
  }
  EXPECT_EQ(r.tool.helpStr(tool_polygon).find(common), std::string::npos)
      << "the polygon's text ends with its own line";
  EXPECT_EQ(r.tool.helpStr(99).find('\r'), std::string::npos);
  const std::string line = r.tool.helpStr(tool_line);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\r'), 5);
}

// Pencil drawing: with Shift held a move more than 20 pixels from the last
// vertex adds the midpoint, and the timer adds the pointer while Shift stays
// down; a pencil move onto the start finishes the polygon. Automatic
// digitizing adds a vertex snapped to without a click.
TEST(DrawTool, PencilAndAutomaticDigitizing) {
  {
    SCOPED_TRACE("pencil");
    DrawRig r(tool_polygon);
    r.click(400, 400);
    r.move(410, 400, ssShift); // 10 px: no vertex yet, the timer runs
    EXPECT_EQ(r.tool.xy.size(), 1u);
    EXPECT_TRUE(r.tool.pencilTimer()->Enabled());
    r.tool.doTimer(&r.tool); // a tick adds the pointer
    ASSERT_EQ(r.tool.xy.size(), 2u);
    EXPECT_DOUBLE_EQ(r.tool.xy[1].x, 410);
    r.move(450, 400, ssShift); // 40 px on: the midpoint (430, 400)
    ASSERT_EQ(r.tool.xy.size(), 3u);
    EXPECT_DOUBLE_EQ(r.tool.xy[2].x, 430);
    r.move(450, 450, ssShift);
    r.move(400, 450, ssShift);
    r.move(401, 401, ssShift); // onto the start
    ASSERT_EQ(r.live.count(), 1);
    EXPECT_TRUE(r.tool.xy.empty());
    r.panel.view().shiftState = 0;
    r.tool.doTimer(&r.tool);
    EXPECT_FALSE(r.tool.pencilTimer()->Enabled());
  }
  {
    SCOPED_TRACE("automatic digitizing");
    DrawRig r(tool_line);
    r.live.add(o_line, Txyvalues{{420, 400}, {460, 440}});
    r.live.updateBounds();
    r.snap.snapAuto = true;
    r.click(400, 400);
    r.move(421, 401); // a vertex snap adds (420, 400)
    ASSERT_EQ(r.tool.xy.size(), 2u);
    EXPECT_DOUBLE_EQ(r.tool.xy[1].x, 420);
    r.move(421, 401); // the same vertex again adds nothing
    EXPECT_EQ(r.tool.xy.size(), 2u);
  }
}

// Every preview paints without fault: the rectangle and circle previews,
// the polygon's area readout, segment lengths, the tape with its ticks, the
// cursor circle and the new object's highlight.
TEST(DrawTool, PreviewsOfEveryToolPaint) {
  struct Case {
    const char* id;
    int32_t tool;
    bool ctrl, alt;
    std::vector<xyrec> clicks;
  };
  const std::vector<Case> cases = {
      {"polygon with area", tool_polygon, false, false, {{400, 400}, {450, 420}, {480, 380}}},
      {"rectangle preview", tool_polygon, false, true, {{400, 400}}},
      {"circle preview", tool_polygon, true, false, {{400, 400}}},
      {"line", tool_line, false, false, {{400, 400}, {450, 420}}},
      {"tape", tool_tape, false, false, {{320, 400}, {450, 420}, {480, 380}}},
      {"point with highlight", tool_point, false, false, {{400, 400}}},
      {"text", tool_text, false, false, {{400, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawRig r(c.tool);
    Tbitmap screen;
    screen.SetPixelFormat(pf24bit);
    screen.SetSize(400, 300);
    r.tool.fcanvas = &screen.Canvas();
    r.tool.showPolyArea = r.tool.withsegments = true;
    r.snap.withCursorCircle = true;
    r.snap.cursorCircle = 30;
    r.ctrl = c.ctrl;
    r.alt = c.alt;
    for (const xyrec& p : c.clicks) r.click(p.x, p.y);
    r.ctrl = r.alt = false;
    const size_t before = r.tool.pt.size();
    r.move(470, 460);
    r.tool.doPaint2(&r.panel.view());
    EXPECT_EQ(r.tool.pt.size(), before);
    EXPECT_EQ(r.tool.pt.size(), r.tool.xy.size());
    r.tool.doMouseLeave(&r.tool);
  }
}
