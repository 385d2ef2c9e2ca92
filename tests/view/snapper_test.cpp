// The snapper: its rules of priority as one table of cursor positions and
// settings, caption tips and rims, the grid step, and the vertex infill.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "graphics/r_view.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"

using namespace korvane;

namespace {

// A stand-in for the live overlay: markers, an id under every pixel and the
// caption boxes of a redraw.
struct FakeOverlay : TsnapOverlay {
  Tmarkers* m = nullptr;
  int32_t id = 0xFFFFFF;
  std::vector<captionBoxRec> boxes;
  Tmarkers* snapMarkers() override { return m; }
  int32_t getId(int32_t, int32_t) override { return id; }
  int32_t visibleCount() override { return int32_t(boxes.size()); }
  bool captionBox(int32_t i, captionBoxRec& out) override {
    if (i < 0 || i >= int32_t(boxes.size())) return false;
    out = boxes[size_t(i)];
    return true;
  }
};

// A 1000 x 1000 pixel view at one metre a pixel (snap distance 3 m), world
// y up, centred on (500, 500).
struct Rig {
  Tview v;
  TgobArray live;
  Tmarkers marks;
  FakeOverlay ov;
  Tsnapper s;
  Txyvalues drawn;
  ThitList dragged;
  TgobArrays layers;
  TgobArray layer;

  Rig() {
    v.box = TRect{0, 0, 1000, 1000};
    v.setppmm(4);
    v.setmp(1);
    v.centrex = v.centrey = 500;
    v.tool = tool_line;
    s.view = &v;
    s.g = &live;
    marks.fview = &v;
    ov.m = &marks;
    s.setOverlay(&ov);
    layers.add(&layer);
    s.snapLayers = &layers;
    // 0: a line with a corner; 1: a square; 2, 3: two lines crossing at
    // (750, 750).
    live.add(o_line, Txyvalues{{100, 100}, {200, 100}, {200, 200}});
    live.add(o_polyGon,
             TpolyXyValues{{{300, 300}, {400, 300}, {400, 400}, {300, 400}, {300, 300}}});
    live.add(o_line, Txyvalues{{700, 700}, {800, 800}});
    live.add(o_line, Txyvalues{{700, 800}, {800, 700}});
    live.updateBounds();
  }
  void at(double x, double y) {
    v.worldx = x;
    v.worldy = y;
    v.screenXY(x, y, v.cursorx, v.cursory);
  }
};

struct SnapCase {
  const char* id;
  std::function<void(Rig&)> setup; // after the rig, before placing the cursor
  double x, y;                     // cursor, world
  int32_t type;                    // expected snapType
  double ex, ey;                   // expected world position
};

} // namespace

TEST(Snapper, RulesOfPriority) {
  const SnapCase cases[] = {
      {"obj-1 vertex", nullptr, 201, 101, snap_vertex, 200, 100},
      {"obj-2 edge", nullptr, 150, 102, snap_line, 150, 100},
      {"obj-3 inside a polygon does not move", [](Rig& r) { r.v.tool = tool_edit; }, 350, 351,
       snap_polygon, 350, 351},
      {"marker-1 beats a vertex", [](Rig& r) { r.marks.add(201, 100); }, 201, 101, snap_marker, 201,
       100},
      {"grid-1 switches objects and markers off",
       [](Rig& r) {
         r.marks.add(151, 102);
         r.s.setGrid(7);
       },
       151, 102, snap_none, 154, 105},
      {"start-1 within 1.6 snap distances",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}, {600, 600}};
       },
       504.5, 500, snap_start, 500, 500},
      {"start-2 not beyond 1.6 snap distances",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}, {600, 600}};
       },
       500, 505, snap_none, 500, 505},
      {"start-3 the guide step reaches it within one snap distance",
       [](Rig& r) {
         r.drawn = {{500, 600}, {500, 500}, {600, 600}};
         r.s.withGuides = true;
         r.s.setGrid(20);
       },
       494, 600.5, snap_start, 500, 600},
      {"start-4 two drawn points are no figure to close",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}};
       },
       501, 500, snap_none, 501, 500},
      {"selfcut-1 blocks objects",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}, {600, 600}};
         r.live.add(o_line, Txyvalues{{550, 450}, {560, 440}});
       },
       550, 450, snap_selfcut, 550, 450},
      {"selfcut-2 blocks the grid",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}, {600, 600}};
         r.s.setGrid(7);
       },
       550, 450, snap_selfcut, 550, 450},
      {"selfcut-3 blocks guides",
       [](Rig& r) {
         r.drawn = {{500, 500}, {600, 500}, {600, 600}};
         r.s.withGuides = true;
         r.s.setGrid(7);
         r.s.segmentGuides();
       },
       550, 450, snap_selfcut, 550, 450},
      {"cross-1 replaces an edge",
       [](Rig& r) {
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
       },
       751, 750.5, snap_intersection, 750, 750},
      {"cross-2 replaces the grid",
       [](Rig& r) {
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
         r.s.setGrid(7);
       },
       751, 750.5, snap_intersection, 750, 750},
      {"cross-3 replaces a polygon",
       [](Rig& r) {
         r.v.tool = tool_edit;
         r.live.add(o_polyGon, TpolyXyValues{{{600, 600}, {900, 600}, {900, 900}, {600, 600}}});
         r.live.delete_(3);
         r.live.delete_(2);
         r.layer.add(o_line, Txyvalues{{820, 700}, {880, 760}});
         r.layer.add(o_line, Txyvalues{{820, 760}, {880, 700}});
         r.s.snapToExisting = true;
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
       },
       851, 731, snap_intersection, 850, 730},
      {"cross-6 replaces a guide",
       [](Rig& r) {
         // Two lines crossing at (750, 751), each just over 3 m from the
         // cursor; the perpendicular guide at (750, 650) pulls the cursor
         // to (750, 750), 1 m from the crossing.
         r.live.delete_(3);
         r.live.delete_(2);
         const double base = std::atan2(2.9, 1.0); // square to the cursor's way to the crossing
         for (const double turn : {0.14, -0.14}) {
           const double a = base + turn;
           r.live.add(o_line, Txyvalues{{750 - 60 * std::cos(a), 751 - 60 * std::sin(a)},
                                        {750 + 60 * std::cos(a), 751 + 60 * std::sin(a)}});
         }
         r.drawn = {{700, 650}, {750, 650}};
         r.s.pxy = &r.drawn;
         r.s.withGuides = true;
         r.s.segmentGuides();
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
       },
       752.9, 750, snap_intersection, 750, 751},
      {"cross-4 never replaces a vertex",
       [](Rig& r) {
         r.live.insert(0);
         r.live.delete_(0);
         TgobArray& g = r.live;
         g.add(o_line, Txyvalues{{751, 751}, {760, 900}});
         g.MoveItem(g.count() - 1, 0);
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
       },
       751.5, 751, snap_vertex, 751, 751},
      {"cross-5 never replaces a start",
       [](Rig& r) {
         r.drawn = {{751, 750}, {900, 600}, {900, 700}};
         r.s.withProximity = true;
         r.s.proximityPixels = 50;
       },
       752, 750, snap_start, 751, 750},
      {"edit-1 the edited object never attracts",
       [](Rig& r) {
         r.v.tool = tool_edit;
         r.s.excludeIndex = 0;
       },
       201, 101, snap_none, 201, 101},
      {"edit-2 a dragged vertex never attracts",
       [](Rig& r) {
         r.v.tool = tool_edit;
         Thitrec* h = r.dragged.getitem(r.dragged.add());
         h->index = 0, h->loop = 0, h->vertex = 1, h->hittype = hittest_vertex;
         r.s.exclude = &r.dragged;
       },
       201, 101, snap_none, 201, 101},
      {"edit-3 a line's dragged end closes on its start",
       [](Rig& r) {
         r.v.tool = tool_edit;
         Thitrec* h = r.dragged.getitem(r.dragged.add());
         h->index = 0, h->loop = 0, h->vertex = 2, h->hittype = hittest_vertex;
         r.s.exclude = &r.dragged;
       },
       101, 102, snap_start, 100, 100},
      {"id-1 a multi-part object under the cursor keeps it where it is",
       [](Rig& r) {
         r.v.tool = tool_point;
         const int32_t i = r.live.add();
         r.live.getItem(i)->fobtype = o_multiline;
         r.live.getItem(i)->xy = {{{10, 10}, {20, 20}}, {{30, 30}, {40, 40}}};
         r.ov.id = i;
       },
       640, 220, snap_text, 640, 220},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.id);
    Rig r;
    if (c.setup) c.setup(r);
    r.live.updateBounds();
    if (!r.drawn.empty()) r.s.pxy = &r.drawn;
    r.at(c.x, c.y);
    EXPECT_EQ(r.s.snap(), c.type != snap_none);
    EXPECT_EQ(r.s.snapType, c.type);
    EXPECT_NEAR(r.v.worldx, c.ex, 1e-9);
    EXPECT_NEAR(r.v.worldy, c.ey, 1e-9);
    int32_t px = 0, py = 0;
    r.v.screenXY(r.v.worldx, r.v.worldy, px, py);
    if (c.type != snap_selfcut && c.type != snap_intersection) {
      EXPECT_EQ(r.v.cursorx, px);
      EXPECT_EQ(r.v.cursory, py);
    }
  }
}

// Caption boxes of the edit tool: a tip within 3 pixels in x and y, a rim
// within 2 pixels of the border, neither for labels along a line.
TEST(Snapper, CaptionTipAndRim) {
  struct Case {
    const char* id;
    int32_t xi, yi, linelabelmode;
    int32_t type;
    int32_t sx, sy; // pixel of the snap mark
  };
  // Box (400, 400)-(460, 420), anchor (430, 410), tip 20 m right and 20 m
  // down at 1 m a pixel: (450, 430).
  const Case cases[] = {
      {"tip-1 three pixels off in x and y", 453, 433, 0, snap_labelarrow, 450, 430},
      {"tip-2 four pixels off", 454, 433, 0, snap_none, 454, 433},
      {"tip-3 none along a line", 450, 430, 10, snap_none, 450, 430},
      {"rim-1 one pixel inside the border", 401, 410, 0, snap_labelrotate, 401, 410},
      {"rim-2 two pixels inside is inside", 402, 410, 0, snap_label, 402, 410},
      {"rim-3 the bottom edge row", 430, 418, 0, snap_labelrotate, 430, 418},
      {"rim-4 none along a line", 401, 410, 10, snap_label, 401, 410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rig r;
    r.v.tool = tool_edit;
    Tgob* ob = r.live.getItem(0);
    ob->fcaption = std::string("Lane");
    ob->tipx = 20;
    ob->tipy = -20;
    captionBoxRec cb;
    cb.inx = 430, cb.iny = 410, cb.box = TRect{400, 400, 460, 420};
    cb.linelabelmode = c.linelabelmode;
    cb.gob = ob;
    r.ov.boxes.push_back(cb);
    double wx = 0, wy = 0;
    r.v.worldXY(wx, wy, c.xi, c.yi);
    r.v.worldx = wx, r.v.worldy = wy;
    r.v.cursorx = c.xi, r.v.cursory = c.yi;
    r.s.snap();
    EXPECT_EQ(r.s.snapType, c.type);
    if (c.type == snap_none) continue;
    EXPECT_EQ(r.s.snapXi, c.sx);
    EXPECT_EQ(r.s.snapYi, c.sy);
    EXPECT_EQ(r.s.snapIndex, 0);
    EXPECT_EQ(r.v.cursorx, c.xi) << "a caption does not move the cursor";
  }
}

TEST(Snapper, GridStepAutomaticAndDrawnSpansMoreThanThreePixels) {
  ASSERT_TRUE(units);
  Rig r;
  r.v.setppmm(96 / 25.4);
  r.v.setscale(10000); // about 2.65 m a pixel
  r.s.setGrid(-1);
  EXPECT_DOUBLE_EQ(r.s.rawgrid, -1);
  EXPECT_DOUBLE_EQ(r.s.fgrid, 100) << "10 mm at 1:10,000 is 100 m";
  EXPECT_DOUBLE_EQ(r.s.gridstep, 100);
  r.s.setGrid(1);
  EXPECT_DOUBLE_EQ(r.s.fgrid, 1);
  EXPECT_DOUBLE_EQ(r.s.gridstep, 10) << "1 m is 0.38 pixels; 10 m is 3.8";
  r.s.setGrid(0);
  EXPECT_DOUBLE_EQ(r.s.fgrid, 0);
  EXPECT_DOUBLE_EQ(r.s.gridstep, 0);
  r.v.setscale(0.001);
  r.s.setGrid(-1); // a scale too small for a grid must not hang the step loop
  SUCCEED();
}

// ---------------------------------------------------------------------------
TEST(Snapper, InfillFollowsTheObjectBetweenTwoClickedVertices) {
  const Txyvalues square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const Txyvalues strip{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}};
  const Txyvalues zigzag{{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 0}};
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues object;
    bool onLayer;
    Txyvalues clicks, expected;
  };
  const Case cases[] = {
      {"ring-1 equal ways go from the higher vertex through the end",
       o_polyGon,
       square,
       false,
       {{0, 0}, {10, 10}},
       {{0, 0}, {0, 10}, {10, 10}}},
      {"ring-2 the same clicked the other way",
       o_polyGon,
       square,
       false,
       {{10, 10}, {0, 0}},
       {{10, 10}, {0, 10}, {0, 0}}},
      {"ring-3 the shorter way",
       o_polyGon,
       strip,
       false,
       {{0, 0}, {20, 0}},
       {{0, 0}, {10, 0}, {20, 0}}},
      {"ring-4 the shorter way through the ring's end",
       o_polyGon,
       strip,
       false,
       {{-5, -5}, {20, 10}, {10, 0}},
       {{-5, -5}, {20, 10}, {20, 0}, {10, 0}}},
      {"line-1 vertices between, in drawing order",
       o_line,
       zigzag,
       false,
       {{15, 5}, {5, 5}},
       {{15, 5}, {10, 0}, {5, 5}}},
      {"line-2 forwards", o_line, zigzag, false, {{0, 0}, {20, 0}}, zigzag},
      {"line-3 neighbours: nothing between",
       o_line,
       zigzag,
       false,
       {{5, 5}, {10, 0}},
       {{5, 5}, {10, 0}}},
      {"tol-1 within 0.0001 in both",
       o_line,
       zigzag,
       false,
       {{15.00005, 5}, {5, 4.99995}},
       {{15.00005, 5}, {15, 5}, {10, 0}, {5, 5}}},
      {"tol-2 off in one coordinate",
       o_line,
       zigzag,
       false,
       {{15, 5}, {5, 5.001}},
       {{15, 5}, {5, 5.001}}},
      {"tol-3 a click matched within 0.0001 keeps the drawing direction",
       o_line,
       zigzag,
       false,
       {{5.00005, 5}, {15, 5}},
       {{5.00005, 5}, {5, 5}, {10, 0}, {15, 5}}},
      {"layer-1 a snap layer when the live drawing has none",
       o_line,
       zigzag,
       true,
       {{15, 5}, {5, 5}},
       {{15, 5}, {10, 0}, {5, 5}}},
      {"one-1 a single point", o_line, zigzag, false, {{5, 5}}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rig r;
    r.live.clearObjects();
    TgobArray& target = c.onLayer ? r.layer : r.live;
    if (c.type == o_polyGon)
      target.add(o_polyGon, TpolyXyValues{c.object});
    else
      target.add(o_line, c.object);
    Txyvalues points = c.clicks;
    r.s.InfillLast(points);
    ASSERT_EQ(points.size(), c.expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-3) << i;
      EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-3) << i;
    }
  }
}

TEST(Snapper, TakesTheLiveOverlaysMarkersAndLendsThemItsOthers) {
  TliveMan lm;
  if (!lm.markers) lm.markers = std::make_unique<Tmarkers>();
  {
    Tsnapper s;
    s.setLiveMan(&lm);
    EXPECT_EQ(s.liveman(), &lm);
    EXPECT_EQ(s.markers, lm.markers.get());
    EXPECT_EQ(lm.markers->others, s.others.get());
  }
  EXPECT_EQ(lm.markers->others, nullptr) << "no list left behind that has gone";
}

// Guides: a segment guide, the start guide overriding it (reported but not
// followed by the cutter), a guide through an earlier vertex, and the band
// in whole grid steps.
TEST(Snapper, Guides) {
  struct Case {
    const char* id;
    int32_t tool;
    Txyvalues drawn;
    double grid;
    double x, y;
    int32_t type;
    double ex, ey;
  };
  const Case cases[] = {
      {"seg-1 onto the perpendicular at the last point",
       tool_line,
       {{100, 100}, {200, 100}},
       0,
       202,
       150,
       snap_guide,
       200,
       150},
      {"start-1 the start guide overrides the segment guide",
       tool_line,
       {{100, 152}, {150, 100}, {200, 100}},
       0,
       201,
       151,
       snap_guide_start,
       200,
       152},
      {"start-2 the cutter reports it but is not moved onto it",
       tool_cutter,
       {{100, 152}, {150, 100}, {200, 100}},
       0,
       201,
       151,
       snap_guide_start,
       200,
       151},
      {"vertex-1 the perpendicular through an earlier vertex",
       tool_line,
       {{100, 100}, {150, 41}, {200, 100}},
       0,
       201,
       40,
       snap_guide_vertex,
       200.969,
       41.849},
      {"grid-1 the band in whole grid steps",
       tool_line,
       {{100, 100}},
       10,
       134,
       100,
       snap_none,
       130,
       100},
      {"grid-2 its direction follows the cursor",
       tool_line,
       {{100, 100}},
       10,
       121,
       121,
       snap_none,
       100 + 30 / std::sqrt(2.0),
       100 + 30 / std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rig r;
    r.live.clearObjects();
    r.v.tool = c.tool;
    r.s.withGuides = true;
    r.drawn = c.drawn;
    r.s.pxy = &r.drawn;
    r.s.segmentGuides();
    if (c.grid > 0) r.s.setGrid(c.grid);
    r.at(c.x, c.y);
    r.s.snap();
    EXPECT_EQ(r.s.snapType, c.type);
    EXPECT_NEAR(r.v.worldx, c.ex, 0.001);
    EXPECT_NEAR(r.v.worldy, c.ey, 0.001);
    if (c.type == snap_guide_vertex) {
      EXPECT_EQ(r.s.guideVertices.size(), 1u);
    }
  }
}

// Proximity: vertices within the radius but more than two pixels away, not
// the dragged one nor a part's last; crossings only where neither segment
// is touched at an end.
TEST(Snapper, ProximityPointsAndCrossings) {
  Rig r;
  r.live.clearObjects();
  r.live.add(o_line, Txyvalues{{500, 500}, {510, 500}, {520, 500}, {530, 500}});
  r.live.add(o_line, Txyvalues{{505, 520}, {505, 480}}); // crosses at (505, 500)
  r.live.add(o_line, Txyvalues{{515, 520}, {515, 500}}); // ends on the first line
  r.live.updateBounds();
  r.s.withProximity = true;
  r.s.proximityPixels = 50;
  r.s.dragIndex = 0, r.s.dragLoop = 0, r.s.dragV = 2;
  r.at(501, 501);
  r.s.snap();
  EXPECT_EQ(r.s.snapType, snap_vertex) << "the vertex at (500, 500) wins";
  std::string vertices;
  for (int32_t i = 0; i < r.s.proxIntersect; ++i)
    vertices += std::to_string(int(r.s.prox[size_t(i)].x)) + "," +
                std::to_string(int(r.s.prox[size_t(i)].y)) + " ";
  EXPECT_EQ(vertices, "510,500 505,520 515,520 ")
      << "not the one under two pixels, the dragged one or a part's last";
  // Objects and vertices aside: the crossing at (505, 500) only, and it
  // takes over an edge snap.
  Rig q;
  q.live.clearObjects();
  q.live.add(o_line, Txyvalues{{500, 500}, {530, 500}});
  q.live.add(o_line, Txyvalues{{505, 520}, {505, 480}});
  q.live.add(o_line, Txyvalues{{515, 520}, {515, 500}});
  q.live.updateBounds();
  q.s.withProximity = true;
  q.s.proximityPixels = 50;
  q.at(506, 501);
  q.s.snap();
  ASSERT_EQ(int32_t(q.s.prox.size()) - q.s.proxIntersect, 1);
  EXPECT_DOUBLE_EQ(q.s.prox.back().x, 505);
  EXPECT_DOUBLE_EQ(q.s.prox.back().y, 500);
  EXPECT_EQ(q.s.snapType, snap_intersection);
  EXPECT_DOUBLE_EQ(q.v.worldx, 505);
  EXPECT_DOUBLE_EQ(q.v.worldy, 500);
  EXPECT_TRUE(q.s.intersections.empty()) << "a working list only";
}
