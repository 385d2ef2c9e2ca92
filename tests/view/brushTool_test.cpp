// The brush tools driven through the view panel as the user drives them, with
// the tool made by the tool manager: strokes of the add, erase and modify
// brushes (areas judged by GEOS), the cutter with and without a buffer zone,
// Shift+wheel sizes, snap and join. Each change stores one undo step.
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
#include "graphics/r_brush.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "topology/r_PolyClip.h"
#include "view/r_brushTool.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// GEOS geometries of world rings and lines, freed with the helper.
struct Geos {
  Geos() : h(GEOS_init_r()) {}
  ~Geos() {
    for (GEOSGeometry* g : owned) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
  }
  GEOSGeometry* keep(GEOSGeometry* g) {
    owned.push_back(g);
    return g;
  }
  GEOSCoordSequence* seq(const Txyvalues& l) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(l.size()), 2);
    for (unsigned i = 0; i < l.size(); ++i) GEOSCoordSeq_setXY_r(h, s, i, l[i].x, l[i].y);
    return s;
  }
  GEOSGeometry* line(const Txyvalues& l) { return keep(GEOSGeom_createLineString_r(h, seq(l))); }
  // A polygon of rings (outer first); made valid so that pixel-traced rings
  // that touch themselves still measure.
  GEOSGeometry* poly(const TpolyXyValues& rings) {
    std::vector<GEOSGeometry*> holes;
    for (size_t i = 1; i < rings.size(); ++i)
      holes.push_back(GEOSGeom_createLinearRing_r(h, seq(rings[i])));
    GEOSGeometry* p = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq(rings[0])),
                                               holes.data(), unsigned(holes.size()));
    GEOSGeometry* v = GEOSMakeValid_r(h, p);
    GEOSGeom_destroy_r(h, p);
    return keep(v);
  }
  GEOSGeometry* buffer(GEOSGeometry* g, double d) { return keep(GEOSBuffer_r(h, g, d, 16)); }
  GEOSGeometry* inter(GEOSGeometry* a, GEOSGeometry* b) {
    return keep(GEOSIntersection_r(h, a, b));
  }
  GEOSGeometry* diff(GEOSGeometry* a, GEOSGeometry* b) { return keep(GEOSDifference_r(h, a, b)); }
  GEOSGeometry* uni(GEOSGeometry* a, GEOSGeometry* b) { return keep(GEOSUnion_r(h, a, b)); }
  GEOSGeometry* symDiff(GEOSGeometry* a, GEOSGeometry* b) {
    return keep(GEOSSymDifference_r(h, a, b));
  }
  double area(GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(h, g, &a);
    return a;
  }
  double length(GEOSGeometry* g) {
    double a = 0;
    GEOSLength_r(h, g, &a);
    return a;
  }
  double distance(GEOSGeometry* a, GEOSGeometry* b) {
    double d = 0;
    GEOSDistance_r(h, a, b, &d);
    return d;
  }
  GEOSContextHandle_t h;
  std::vector<GEOSGeometry*> owned;
};

TpolyXyValues square(double x1, double y1, double x2, double y2) {
  return {{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}}};
}

// A 400 x 300 panel at one metre a pixel centred on (500, 500): world (x, y)
// is pixel (x - 300, 650 - y). The tool manager makes the brush tool.
struct BrushRig {
  BrushRig()
      : bul(kvtest::freshDir("brushbul") + "live.db"),
        man(&bul, &g, kvtest::freshDir("brushtool")) {
    bul.setG(&g);
    man.tickSource = [] { return uint32_t(1000000); };
    man.onStartRedrawTimer = [](uint32_t) {};
    man.setpanel(&panel);
    panel.SetBounds(0, 0, 400, 300);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = v.centrey = 500;
  }
  void option(const char* key, const std::string& value) {
    man.toolsini().writestring("options", key, value);
  }
  void choose(int32_t tool) {
    man.settool(tool);
    brush = dynamic_cast<TbrushOps*>(man.currentOps());
    ASSERT_NE(brush, nullptr);
    brush->onMessage = [this](const std::string& s) { messages.push_back(s); };
  }
  static TPoint px(const xyrec& p) {
    return {int32_t(std::lround(p.x - 300)), int32_t(std::lround(650 - p.y))};
  }
  // Press at the first point, move along the others (every pixel step of a
  // long segment is a move of its own for the brush), release at the last.
  void stroke(const Txyvalues& path) {
    TPoint p = px(path[0]);
    panel.doMouseMove(0, p.x, p.y);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, p.x, p.y);
    for (size_t i = 1; i < path.size(); ++i) {
      p = px(path[i]);
      panel.doMouseMove(ssLeft, p.x, p.y);
    }
    panel.doMouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
  }
  void click(const xyrec& w, TMouseButton b = TMouseButton::mbLeft) {
    const TPoint p = px(w);
    panel.doMouseMove(0, p.x, p.y);
    panel.doMouseDown(b, b == TMouseButton::mbLeft ? ssLeft : ssRight, p.x, p.y);
    panel.doMouseUp(b, 0, p.x, p.y);
  }
  // The wheel over the middle of the panel as the window layer reports it.
  void wheel(TShiftState shift, int32_t delta) {
    bool handled = false;
    ASSERT_TRUE(panel.onMouseWheel);
    panel.onMouseWheel(panel, shift, delta, panel.ClientToScreen({200, 150}), handled);
  }
  int32_t addPoly(const TpolyXyValues& rings) { return g.add(o_polyGon, rings); }
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const std::string& s : bul.getList()) out.push_back(s.substr(s.find("  ") + 2));
    return out;
  }
  double totalArea(Geos& gs) {
    double a = 0;
    for (int32_t i = 0; i < g.count(); ++i)
      if (Tgob* ob = g.getItem(i); ob && ob->obType() == o_polyGon) a += gs.area(gs.poly(ob->xy));
    return a;
  }
  // The largest overlap between two polygons of the drawing.
  double worstOverlap(Geos& gs) {
    double worst = 0;
    for (int32_t i = 0; i < g.count(); ++i)
      for (int32_t j = i + 1; j < g.count(); ++j)
        worst = std::max(worst,
                         gs.area(gs.inter(gs.poly(g.getItem(i)->xy), gs.poly(g.getItem(j)->xy))));
    return worst;
  }

  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  TbackUpLive bul;
  TviewPanel panel; // outlives the manager, which unbinds it
  TtoolMan man;
  TbrushOps* brush = nullptr;
  std::vector<std::string> messages;
};

// A stroke along the path with a 40-pixel brush covers the path buffered by
// 20 m; the traced outline may stray by a pixel along its length.
void expectCovers(Geos& gs, GEOSGeometry* got, GEOSGeometry* want) {
  const double tol = gs.length(want) * 1.0;
  EXPECT_LE(gs.area(gs.symDiff(got, want)), tol)
      << "got " << gs.area(got) << " want " << gs.area(want);
}

} // namespace

TEST(BrushTool, AddStrokeAddsThePaintedRegion) {
  struct Case {
    const char* id;
    bool overlaps; // "add brush allow overlaps"
  } const cases[] = {{"overlaps-off", false}, {"overlaps-on", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BrushRig r;
    Geos gs;
    r.option("add brush diameter", "40");
    r.option("add brush allow overlaps", c.overlaps ? "yes" : "no");
    const TpolyXyValues under = square(380, 450, 480, 550);
    r.addPoly(under);
    r.choose(tool_paintadd);
    const Txyvalues path = {{400, 500}, {450, 500}, {500, 500}, {550, 500}, {600, 500}};
    r.stroke(path);
    ASSERT_GE(r.g.count(), 2);
    Tgob* added = r.g.getItem(r.g.count() - 1);
    GEOSGeometry* want = gs.buffer(gs.line(path), 20);
    GEOSGeometry* sq = gs.poly(under);
    if (c.overlaps) {
      expectCovers(gs, gs.poly(added->xy), want);
      EXPECT_NEAR(gs.area(gs.poly(r.g.getItem(0)->xy)), 10000, 1e-3); // left unchanged
    } else {
      // The new polygon holds the painted region; the square loses it.
      expectCovers(gs, gs.poly(added->xy), want);
      const double lost = gs.area(gs.inter(sq, want));
      EXPECT_GT(lost, 500);
      const double rest = r.totalArea(gs) - gs.area(gs.poly(added->xy));
      EXPECT_NEAR(rest, 10000 - lost, gs.length(want) * 0.5);
      EXPECT_LT(r.worstOverlap(gs), 1e-3);
    }
    EXPECT_EQ(r.steps(), std::vector<std::string>{"brush"});
    EXPECT_EQ(r.brush->newIndex, r.g.count() - 1);
  }
}

TEST(BrushTool, RingStrokeKeepsItsHoleOnlyWithNewIslands) {
  const Txyvalues loop = {{400, 400}, {400, 600}, {600, 600}, {600, 400}, {400, 400}, {400, 500}};
  for (const bool islands : {false, true}) {
    SCOPED_TRACE(islands ? "islands" : "no-islands");
    BrushRig r;
    r.option("add brush diameter", "20");
    r.option("allow new islands", islands ? "yes" : "no");
    r.choose(tool_paintadd);
    r.stroke(loop);
    ASSERT_EQ(r.g.count(), 1);
    const TpolyXyValues& got = r.g.getItem(0)->xy;
    EXPECT_EQ(got.size(), islands ? 2u : 1u);
    Geos gs;
    // Without islands the polygon is the stroke's outer outline filled.
    const double outer = gs.area(gs.poly({got[0]}));
    EXPECT_NEAR(outer, 220.0 * 220.0, 220 * 4 * 1.0);
    EXPECT_EQ(r.steps().size(), 1u);
  }
}

TEST(BrushTool, EraseAndModifyStrokes) {
  Geos gs;
  const TpolyXyValues big = square(400, 400, 600, 600);
  {
    SCOPED_TRACE("erase takes the stroke out of the polygon under it");
    BrushRig r;
    r.option("erase brush diameter", "40");
    r.addPoly(big);
    r.choose(tool_painterase);
    const Txyvalues path = {{350, 500}, {450, 500}, {550, 500}, {650, 500}};
    r.stroke(path);
    GEOSGeometry* want = gs.diff(gs.poly(big), gs.buffer(gs.line(path), 20));
    GEOSGeometry* got = nullptr;
    for (int32_t i = 0; i < r.g.count(); ++i) {
      GEOSGeometry* p = gs.poly(r.g.getItem(i)->xy);
      got = got ? gs.uni(got, p) : p;
    }
    ASSERT_NE(got, nullptr);
    expectCovers(gs, got, want);
    EXPECT_EQ(r.g.count(), 2); // cut in two
    EXPECT_EQ(r.steps(), std::vector<std::string>{"brush"});
  }
  {
    SCOPED_TRACE("modify grows the start polygon and takes the area from its neighbour");
    BrushRig r;
    r.option("modify brush diameter", "40");
    r.addPoly(big);
    const TpolyXyValues next = square(600, 400, 680, 600);
    r.addPoly(next);
    r.choose(tool_paintmodify);
    const Txyvalues path = {{550, 450}, {600, 450}, {650, 450}};
    r.stroke(path);
    ASSERT_EQ(r.g.count(), 2);
    GEOSGeometry* stroke = gs.buffer(gs.line(path), 20);
    expectCovers(gs, gs.poly(r.g.getItem(0)->xy), gs.uni(gs.poly(big), stroke));
    expectCovers(gs, gs.poly(r.g.getItem(1)->xy), gs.diff(gs.poly(next), stroke));
    EXPECT_LT(r.worstOverlap(gs), 1e-3);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"brush"});
  }
  {
    SCOPED_TRACE("modify started outside every polygon changes nothing");
    BrushRig r;
    r.addPoly(big);
    r.choose(tool_paintmodify);
    r.stroke({{300, 300}, {350, 300}});
    ASSERT_EQ(r.g.count(), 1);
    EXPECT_NEAR(gs.area(gs.poly(r.g.getItem(0)->xy)), 40000, 1e-3);
    EXPECT_TRUE(r.steps().empty());
  }
}

TEST(BrushTool, CutterSplitsPolygonsAndBuffersByMode) {
  struct Case {
    const char* id;
    double width; // "cutter width"
    int32_t mode; // "cutter mode"
    int32_t count;
    bool areaKept;
  } const cases[] = {
      {"plain", 0, 2, 4, true},
      {"preserve", 5, 0, 6, true},
      {"delete", 5, 1, 4, false},
      {"merge", 5, 2, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BrushRig r;
    Geos gs;
    r.option("cutter width", std::to_string(c.width));
    r.option("cutter mode", std::to_string(c.mode));
    const TpolyXyValues a = square(400, 400, 500, 600), b = square(500, 400, 600, 600);
    r.addPoly(a);
    r.addPoly(b);
    r.choose(tool_cutter);
    r.click({350, 500});
    r.click({650, 500});
    r.click({650, 500}, TMouseButton::mbRight); // finishes the cut
    EXPECT_EQ(r.g.count(), c.count);
    const double total = r.totalArea(gs);
    GEOSGeometry* zone = gs.buffer(gs.line({{350, 500}, {650, 500}}), c.width);
    const double inZone = gs.area(gs.inter(zone, gs.uni(gs.poly(a), gs.poly(b))));
    if (c.areaKept)
      EXPECT_NEAR(total, 40000, 1);
    else
      EXPECT_NEAR(total, 40000 - inZone, 10);
    EXPECT_LT(r.worstOverlap(gs), 1e-3);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"cut"});
  }
}

TEST(BrushTool, ShiftWheelStepsTheSizeWithinItsLimitsAndStoresIt) {
  struct Case {
    const char* id;
    int32_t tool;
    const char* key;
    const char* before; // null: missing
    int32_t delta;
    double after;
  } const cases[] = {
      {"add default up", tool_paintadd, "add brush diameter", nullptr, 120, 45},
      {"add down", tool_paintadd, "add brush diameter", "40", -120, 35},
      {"add top", tool_paintadd, "add brush diameter", "398", 120, 400},
      {"add bottom", tool_paintadd, "add brush diameter", "7", -120, 5},
      {"erase up", tool_painterase, "erase brush diameter", "100", 120, 105},
      {"modify down", tool_paintmodify, "modify brush diameter", "5", -120, 5},
      {"cutter up", tool_cutter, "cutter width", nullptr, 120, 5},
      {"cutter floor", tool_cutter, "cutter width", "0", -120, 0},
      {"cutter top", tool_cutter, "cutter width", "399", 120, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BrushRig r;
    if (c.before) r.option(c.key, c.before);
    r.choose(c.tool);
    int changes = 0;
    r.brush->onBrushChange = [&](TzqObject*) { ++changes; };
    r.wheel(ssShift, c.delta);
    EXPECT_DOUBLE_EQ(r.man.toolsini().readFloatUK("options", c.key, -1), c.after);
    EXPECT_DOUBLE_EQ(r.brush->brushD, c.after);
    EXPECT_EQ(changes, 1);
    if (c.tool == tool_cutter)
      EXPECT_DOUBLE_EQ(r.brush->cutterBufferWidth, c.after);
    else
      EXPECT_EQ(r.brush->regionDrawer().penwidth(), int32_t(c.after));
  }
  BrushRig r;
  r.choose(tool_join);
  r.wheel(ssShift, 120);
  EXPECT_EQ(r.man.toolsini().readString("options", "cutter width", "none"), "none");
}

TEST(BrushTool, SnapClosesAGapAndJoinMerges) {
  Geos gs;
  {
    SCOPED_TRACE("snap onto a neighbour two metres away");
    BrushRig r;
    r.addPoly(square(400, 400, 498, 600));
    r.addPoly(square(500, 400, 600, 600));
    r.choose(tool_snap);
    r.stroke({{450, 500}, {475, 500}, {499, 500}, {530, 500}});
    EXPECT_LT(gs.distance(gs.poly(r.g.getItem(0)->xy), gs.poly(r.g.getItem(1)->xy)), 1e-3);
    EXPECT_LT(r.worstOverlap(gs), 1e-3);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"snap"});
  }
  {
    SCOPED_TRACE("join into the polygon's own hole removes it");
    BrushRig r;
    TpolyXyValues holed = square(400, 400, 600, 600);
    holed.push_back({{480, 480}, {520, 480}, {520, 520}, {480, 520}, {480, 480}});
    r.addPoly(holed);
    r.choose(tool_join);
    r.stroke({{420, 500}, {460, 500}, {500, 500}});
    ASSERT_EQ(r.g.count(), 1);
    EXPECT_EQ(r.g.getItem(0)->xy.size(), 1u);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"join"});
  }
  {
    SCOPED_TRACE("join two neighbours; released in the same polygon it only tells how");
    BrushRig r;
    r.addPoly(square(400, 400, 500, 600));
    r.addPoly(square(500, 400, 600, 600));
    r.choose(tool_join);
    r.stroke({{450, 500}, {460, 500}, {470, 500}});
    EXPECT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.g.count(), 2);
    r.stroke({{450, 500}, {500, 500}, {550, 500}});
    ASSERT_EQ(r.g.count(), 1);
    EXPECT_NEAR(gs.area(gs.poly(r.g.getItem(0)->xy)), 40000, 1e-3);
    EXPECT_EQ(r.steps(), std::vector<std::string>{"join"});
  }
}

// A click without dragging with clipping to the live lines fills the area
// the lines enclose under the brush; the erase brush floods too with the
// clip-to-live option the add brush left on. With both clip options off a
// click paints one dab.
TEST(BrushTool, ClickFloodsTheAreaTheLiveLinesEnclose) {
  struct Case {
    const char* id;
    int32_t tool;
    bool clipToLive;
    double area; // of the new polygon
    const char* step;
  } const cases[] = {
      {"add flood", tool_paintadd, true, 1600, "new object"},
      {"erase flood", tool_painterase, true, 1600, "new object"},
      {"add dab", tool_paintadd, false, 3.14159265 * 50 * 50, "brush"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BrushRig r;
    r.option("add brush diameter", "100");
    r.option("erase brush diameter", "100");
    r.option("add brush clip to live", c.clipToLive ? "yes" : "no");
    r.g.add(o_line, Txyvalues{{480, 480}, {480, 520}, {520, 520}, {520, 480}, {480, 480}});
    r.choose(tool_paintadd);
    if (c.tool != tool_paintadd) r.choose(c.tool);
    r.click({500, 500});
    ASSERT_EQ(r.g.count(), 2);
    Tgob* added = r.g.getItem(1);
    EXPECT_EQ(added->obType(), o_polyGon);
    Geos gs;
    GEOSGeometry* got = gs.poly(added->xy);
    // Within a pixel's width along the outline.
    EXPECT_NEAR(gs.area(got), c.area, gs.length(gs.keep(GEOSBoundary_r(gs.h, got))) * 1.0);
    EXPECT_EQ(r.steps(), std::vector<std::string>{c.step});
    // The line is left as it was.
    EXPECT_EQ(r.g.getItem(0)->obType(), o_line);
  }
}

// With clipping to the existing lines, a click floods the area that the
// lines of the latest map draw enclose: the drawn lines are noted as the
// layer stack notes them and made when the brush asks for them. Lines of a
// drawing freed since the draw bound nothing, and the click paints one dab.
TEST(BrushTool, ClickFloodsTheAreaTheDrawnLinesEnclose) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "source freed" : "source kept");
    BrushRig r;
    r.option("add brush diameter", "100");
    r.option("add brush clip to live", "no");
    r.option("add brush clip to existing", "yes");
    auto passive = std::make_unique<TgobArray>();
    passive->add(o_point, Txyvalues{{0, 0}});
    passive->add(o_line, Txyvalues{{480, 480}, {480, 520}, {520, 520}, {520, 480}, {480, 480}});
    TgobArray drawn;
    drawn.noteLineOf(*passive, 1, 0);
    r.man.snapperRef().allLines = &drawn;
    if (freed) passive.reset();
    r.choose(tool_paintadd);
    r.click({500, 500});
    ASSERT_EQ(r.g.count(), 1);
    Tgob* added = r.g.getItem(0);
    EXPECT_EQ(added->obType(), o_polyGon);
    Geos gs;
    GEOSGeometry* got = gs.poly(added->xy);
    const double want = freed ? 3.14159265 * 50 * 50 : 1600;
    EXPECT_NEAR(gs.area(got), want, gs.length(gs.keep(GEOSBoundary_r(gs.h, got))) * 1.0);
    EXPECT_EQ(drawn.getcount(), freed ? 0 : 1);
    r.man.snapperRef().allLines = nullptr;
  }
}

// Options are read when a tool is chosen and again when a setting changes
// without a sender; a tool keeps what it does not read from the last brush.
TEST(BrushTool, OptionsFollowTheToolOptionsFile) {
  BrushRig r;
  r.choose(tool_cutter);
  EXPECT_EQ(r.brush->cutterBufferMode, 2); // merge by default
  EXPECT_DOUBLE_EQ(r.brush->cutterBufferWidth, 0);
  EXPECT_FALSE(r.brush->polyAdd().retainCutterIsland);
  r.option("cutter width", "-3"); // no buffer rather than a negative one
  r.option("cutter mode", "7");   // unknown: the default
  r.option("retain cutter islands", "yes");
  r.man.doSettingChanged(nullptr);
  EXPECT_DOUBLE_EQ(r.brush->cutterBufferWidth, 0);
  EXPECT_EQ(r.brush->cutterBufferMode, 2);
  EXPECT_TRUE(r.brush->polyAdd().retainCutterIsland);

  r.option("add brush clip to live", "yes");
  r.option("add brush diameter", "60");
  r.choose(tool_paintadd);
  EXPECT_TRUE(r.brush->cliptolive);
  EXPECT_EQ(r.brush->regionDrawer().penwidth(), 60);
  r.option("add brush allow overlaps", "yes");
  r.man.doSettingChanged(nullptr);
  EXPECT_TRUE(r.brush->allowOverlaps);
  r.choose(tool_painterase); // reads no clip-to-live of its own
  EXPECT_TRUE(r.brush->cliptolive);
  EXPECT_EQ(r.brush->regionDrawer().penwidth(), 40);
  r.choose(tool_paintmodify);
  EXPECT_FALSE(r.brush->clipToLocal);
  EXPECT_FALSE(r.brush->cliptolive);
}
