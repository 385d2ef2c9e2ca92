// The flood tool as the tool manager makes it, driven through the view
// panel's mouse events; GEOS judges the polygons it adds.
#include "view/r_floodTool.h"

#include <cmath>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A 400 x 300 panel at one metre a pixel centred on (500, 500): world (x, y)
// is pixel (x - 300, 650 - y).
struct FloodRig {
  FloodRig() : dir(kvtest::freshDir("flood")), bul(dir + "live.db"), man(&bul, &live, dir) {
    bul.setG(&live);
    man.setpanel(&panel);
    panel.SetBounds(0, 0, 400, 300);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = v.centrey = 500;
  }
  ~FloodRig() { static_cast<TunitsRec&>(*units) = savedUnits; }
  void choose(bool toEdge = false, bool closeGaps = false) {
    man.toolsini().writestring("options", "flood to edge", toEdge ? "yes" : "no");
    man.toolsini().writestring("options", "close line gaps", closeGaps ? "yes" : "no");
    man.settool(tool_flood);
    tool = dynamic_cast<TfloodOps*>(man.currentOps());
    ASSERT_NE(tool, nullptr);
  }
  void pixel(double x, double y, int32_t& px, int32_t& py) { panel.view().screenXY(x, y, px, py); }
  void move(double x, double y) {
    int32_t px, py;
    pixel(x, y, px, py);
    panel.doMouseMove(0, px, py);
  }
  void click(double x, double y) {
    int32_t px, py;
    pixel(x, y, px, py);
    panel.doMouseMove(0, px, py);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, px, py);
    panel.doMouseUp(TMouseButton::mbLeft, 0, px, py);
  }
  void line(const Txyvalues& pts) { live.add(o_line, pts); }
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const std::string& s : bul.getList()) out.push_back(s.substr(s.find("  ") + 2));
    return out;
  }
  // Whether the top bitmap's pixel at the world point is tinted red.
  bool tinted(double x, double y) {
    int32_t px, py;
    pixel(x, y, px, py);
    const TColorRef t = man.topBm().Dib().pixel(px, py);
    const TColorRef l = man.liveBitmap().Dib().pixel(px, py);
    return t != l && (t & 0xFF) == (l & 0xFF);
  }

  TunitsRec savedUnits = *units;
  std::string dir;
  TgobArray live;
  TbackUpLive bul;
  TviewPanel panel;
  TtoolMan man;
  TfloodOps* tool = nullptr;
};

// The face of GEOS's polygonize of the noded lines that holds the point; its area.
double polygonizedArea(const std::vector<Txyvalues>& lines, double x, double y) {
  kvgeos::Geos geos;
  std::vector<GEOSGeometry*> parts;
  for (const Txyvalues& l : lines) parts.push_back(geos.line(l));
  GEOSGeometry* coll = GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, parts.data(),
                                                   unsigned(parts.size()));
  GEOSGeometry* noded = GEOSUnaryUnion_r(geos.h, coll);
  const GEOSGeometry* in[] = {noded};
  GEOSGeometry* faces = GEOSPolygonize_r(geos.h, in, 1);
  GEOSGeometry* pt = geos.point(x, y);
  double area = -1;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, faces); i++) {
    const GEOSGeometry* f = GEOSGetGeometryN_r(geos.h, faces, i);
    if (GEOSContains_r(geos.h, f, pt) == 1) area = geos.area(f);
  }
  geos.free(pt);
  geos.free(faces);
  geos.free(noded);
  geos.free(coll);
  return area;
}

double polygonArea(const TpolyXyValues& rings) {
  kvgeos::Geos geos;
  GEOSGeometry* p = geos.polygon(rings);
  const double a = geos.area(p);
  geos.free(p);
  return a;
}

// A square ring of two lines, 400..600 in x and y, crossed by a line at y 450
// that reaches past it on both sides.
const std::vector<Txyvalues> kRing = {{{400, 400}, {600, 400}, {600, 600}},
                                      {{600, 600}, {400, 600}, {400, 400}},
                                      {{380, 450}, {620, 450}}};

TEST(FloodTool, ClickInsideRingOfLinesAddsThePolygonize) {
  FloodRig r;
  for (const Txyvalues& l : kRing) r.line(l);
  r.choose();
  r.move(500, 520);
  EXPECT_TRUE(r.tool->found);
  EXPECT_TRUE(r.tinted(500, 520));
  EXPECT_FALSE(r.tinted(500, 430)); // the other face, below the crossing line
  EXPECT_FALSE(r.tinted(300, 520)); // outside the ring
  r.click(500, 520);
  ASSERT_EQ(r.live.getcount(), 4);
  Tgob* ob = r.live.getItem(3);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->fobtype, o_polyGon);
  const double want = polygonizedArea(kRing, 500, 520); // 200 x 150
  ASSERT_GT(want, 0);
  // Within one pixel's width (1 m) along the outline.
  EXPECT_NEAR(polygonArea(ob->xy), want, 2 * (200 + 150) * 1.0);
  EXPECT_EQ(r.steps(), std::vector<std::string>{"flood"});
}

TEST(FloodTool, PolygonsBoundTheFloodAndAreNeverOverlapped) {
  struct Case {
    const char* id;
    double x, y;   // the click
    int32_t added; // new polygons
  } cases[] = {
      {"beside-polygon", 550, 500, 1},
      {"inside-polygon", 450, 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FloodRig r;
    const TpolyXyValues block = {{{400, 400}, {400, 600}, {500, 600}, {500, 400}, {400, 400}}};
    r.live.add(o_polyGon, block);
    r.line({{500, 400}, {600, 400}, {600, 600}, {500, 600}});
    r.choose();
    r.click(c.x, c.y);
    ASSERT_EQ(r.live.getcount(), 2 + c.added);
    EXPECT_EQ(r.steps().size(), size_t(c.added));
    if (!c.added) continue;
    const TpolyXyValues& got = r.live.getItem(2)->xy;
    kvgeos::Geos geos;
    EXPECT_NEAR(polygonArea(got), 100 * 200, 2 * (100 + 200) * 1.0);
    EXPECT_LT(geos.intersectionArea(got, block), 1.0);
  }
}

// The boundary image follows the view and the live drawing: after a pan, a
// zoom or a new line the flood works on the current picture.
TEST(FloodTool, BoundaryImageFollowsViewAndDrawing) {
  struct Case {
    const char* id;
    int change; // 0 pan, 1 zoom, 2 line added after the tool was chosen
  } cases[] = {{"pan", 0}, {"zoom", 1}, {"new-lines", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FloodRig r;
    if (c.change != 2)
      for (const Txyvalues& l : kRing) r.line(l);
    r.choose();
    Tview& v = r.panel.view();
    if (c.change == 0) v.centrex = 560, v.centrey = 470;
    if (c.change == 1) v.setmp(0.8);
    if (c.change == 2)
      for (const Txyvalues& l : kRing) r.line(l);
    r.click(500, 520);
    ASSERT_EQ(r.live.getcount(), 4);
    EXPECT_NEAR(polygonArea(r.live.getItem(3)->xy), 200 * 150, 2 * (200 + 150) * 1.0);
  }
}

// A flood open to the border of the view encloses nothing unless "flood to
// edge" is on; then the polygon reaches the view's border widened by 4 pixels.
TEST(FloodTool, FloodToTheEdge) {
  for (bool toEdge : {false, true}) {
    SCOPED_TRACE(toEdge ? "edge on" : "edge off");
    FloodRig r;
    r.line({{400, 400}, {400, 600}, {600, 600}, {600, 400}}); // a cup open downwards
    r.choose(toEdge);
    r.move(500, 500);
    EXPECT_EQ(r.tool->found, toEdge);
    EXPECT_EQ(r.tinted(500, 500), toEdge);
    r.click(500, 500);
    ASSERT_EQ(r.live.getcount(), toEdge ? 2 : 1);
    EXPECT_EQ(r.steps().size(), toEdge ? 1u : 0u);
    if (!toEdge) continue;
    Tgob* ob = r.live.getItem(1);
    ob->updateBounds();
    // The flood leaves the cup and covers the view (300..700, 350..650):
    // the polygon is the view's border widened by 4 pixels.
    EXPECT_NEAR(ob->x1, 300 - 4, 1.5);
    EXPECT_NEAR(ob->x2, 700 + 4, 1.5);
    EXPECT_NEAR(ob->y1, 350 - 4, 1.5);
    EXPECT_NEAR(ob->y2, 650 + 4, 1.5);
  }
}

TEST(FloodTool, OptionsAndHelpFromTheToolManager) {
  FloodRig r;
  r.choose();
  EXPECT_FALSE(r.tool->allowFloodToEdge);
  EXPECT_EQ(r.man.helpStr().substr(0, 40), "The flood tool creates polygons from are");
  r.man.toolsini().writestring("options", "flood to edge", "yes");
  r.man.toolsini().writestring("options", "close line gaps", "Yes"); // only "yes" counts
  r.man.doSettingChanged(nullptr);
  EXPECT_TRUE(r.tool->allowFloodToEdge);
  EXPECT_FALSE(r.tool->closeGaps);
}

TEST(FloodTool, ClickOnALineOrRightClickAddsNothing) {
  FloodRig r;
  for (const Txyvalues& l : kRing) r.line(l);
  r.choose();
  r.click(400, 500); // on the ring
  int32_t px, py;
  r.pixel(500, 520, px, py);
  r.panel.doMouseMove(0, px, py);
  r.panel.doMouseDown(TMouseButton::mbRight, ssRight, px, py);
  r.panel.doMouseUp(TMouseButton::mbRight, 0, px, py);
  EXPECT_EQ(r.live.getcount(), 3);
  EXPECT_TRUE(r.steps().empty());
}

// A ring whose lines stop 0.6 m short of meeting: closed on the screen, open
// as vectors. Only with "close line gaps" does the cut follow the lines.
TEST(FloodTool, CloseLineGapsBridgesSubPixelGaps) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close gaps" : "gaps left");
    FloodRig r;
    r.line({{400, 400}, {600, 400}, {600, 600}});
    r.line({{600, 600}, {400, 600}, {400, 400.6}});
    r.choose(false, close);
    r.click(500, 500);
    ASSERT_EQ(r.live.getcount(), 3);
    const double a = polygonArea(r.live.getItem(2)->xy);
    if (close)
      EXPECT_NEAR(a, 200 * 200, 4 * 200 * 1.0);
    else
      EXPECT_GT(a, 200 * 200 + 4 * 200 * 1.0); // the box around the flood, uncut
  }
}

} // namespace
