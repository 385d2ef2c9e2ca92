// Brush flood, headless: a view without a window, lines in a drawing, the
// flood under the brush, its preview tint and the polygon snapped to the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_BrushFlood.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::square;

namespace {

// Views ask the environment object for the screen's pixels per millimetre.
class brushFlood : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
};

// A 200 x 200 pixel view at 1 m a pixel centred on (20, 20), the cursor on
// the world point (x, y).
void setView(Tview& v, double x, double y) {
  v.centrex = 20;
  v.centrey = 20;
  v.setppmm(96 / 25.4);
  v.setmp(1);
  v.box = TRect{0, 0, 200, 200};
  double sx = 0, sy = 0;
  v.screenXYd(x, y, sx, sy);
  v.cursorx = int32_t(std::lround(sx));
  v.cursory = int32_t(std::lround(sy));
  v.worldXY(v.worldx, v.worldy, v.cursorx, v.cursory);
}

// Every vertex of the area within d of one of the drawing's lines.
bool allOnLines(const TpolyXyValues& area, TgobArray& g, double d) {
  for (const Txyvalues& ring : area)
    for (const xyrec& p : ring) {
      bool on = false;
      for (Tgob* ob : g.a) on = on || getLineman().DistanceLessThan(p.x, p.y, ob->xy, d);
      if (!on) return false;
    }
  return true;
}

TEST_F(brushFlood, floodInsideARing) {
  TgobArray live;
  addLine(live, square(0, 0, 40));
  Tview view;
  setView(view, 20, 20);
  TdibSection top(201, 200, 24); // one column wider than the view
  std::fill(top.bits(), top.bits() + size_t(top.rowBytes()) * 200, uint8_t(100));
  TbrushFlood bf;
  bf.setTop(top);
  EXPECT_EQ(bf.rowL, 604); // 201 x 3 padded to a multiple of 4
  bf.DrawBase(view, nullptr, &live);
  bf.DrawBrush(view, 60);
  // The cursor's pixel is tinted, one outside the ring is not.
  const uint8_t* in = top.scanLine(view.cursory) + 3 * view.cursorx;
  EXPECT_EQ(in[0], 65);  // 100 + 0.35 x (0 - 100)
  EXPECT_EQ(in[1], 135); // 100 + 0.35 x (200 - 100)
  EXPECT_EQ(in[2], 154); // 100 + 0.35 x (255 - 100), rounded
  const uint8_t* out = top.scanLine(view.cursory) + 3 * (view.cursorx + 40);
  EXPECT_EQ(out[0], 100);
  TpolyXyValues area;
  ASSERT_TRUE(bf.Flood(area));
  ASSERT_EQ(area.size(), 1u);
  EXPECT_TRUE(allOnLines(area, live, 1.5 + 1e-9));
  // The straight sides collapse to the ring's own corners.
  EXPECT_LE(area[0].size(), 6u);
  EXPECT_NEAR(std::fabs(getLineman().area(area[0])), 1600, 1600 * 0.02);
}

// Lines that end inside the flooded face bound nothing: the polygon is the
// face round them (GEOS's polygonize of the lines), valid, with no slit
// running in along them.
TEST_F(brushFlood, danglingLinesLeaveNoSlit) {
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    std::vector<Txyvalues> dangles;
  };
  const Case cases[] = {
      {"dangle-1 from the west side", {{{0, 20}, {22, 20}}}},
      {"dangle-2 bent, from the south", {{{12, 0}, {12, 14}, {26, 24}}}},
      {"dangle-3 free inside", {{{8, 30}, {30, 8}}}},
      {"dangle-4 two from one corner", {{{0, 0}, {18, 12}}, {{0, 0}, {10, 25}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray live;
    addLine(live, square(0, 0, 40));
    for (const Txyvalues& d : c.dangles) addLine(live, d);
    Tview view;
    setView(view, 33, 33);
    TbrushFlood bf;
    bf.DrawBase(view, nullptr, &live);
    bf.DrawBrush(view, 60);
    TpolyXyValues area;
    ASSERT_TRUE(bf.Flood(area));
    ASSERT_FALSE(area.empty());
    for (Txyvalues& r : area)
      if (r.front() != r.back()) r.push_back(r.front());
    GEOSGeometry* p = geos.polygon(area);
    EXPECT_TRUE(GEOSisValid_r(geos.h, p)) << "a slit or spike along a dangle";
    EXPECT_NEAR(geos.area(p), 1600, 1600 * 0.02);
    geos.free(p);
  }
}

TEST_F(brushFlood, clickOnALineFloodsNothing) {
  TgobArray live;
  addLine(live, square(0, 0, 40));
  Tview view;
  setView(view, 0, 20);
  TbrushFlood bf;
  bf.DrawBase(view, nullptr, &live);
  bf.DrawBrush(view, 60);
  TpolyXyValues area = {{{1, 1}}};
  EXPECT_FALSE(bf.Flood(area));
  EXPECT_EQ(area, (TpolyXyValues{{{1, 1}}}));
}

TEST_F(brushFlood, islands) {
  TgobArray all;
  addLine(all, square(0, 0, 40));
  addLine(all, square(25, 25, 8)); // a small closed line inside
  for (bool islands : {true, false}) {
    SCOPED_TRACE(islands ? "with islands" : "without islands");
    Tview view;
    setView(view, 10, 10);
    TbrushFlood bf;
    bf.withIslands = islands;
    bf.DrawBase(view, &all, nullptr);
    bf.DrawBrush(view, 60);
    TpolyXyValues area;
    ASSERT_TRUE(bf.Flood(area));
    EXPECT_EQ(area.size(), islands ? 2u : 1u);
    EXPECT_TRUE(allOnLines(area, all, 1.5 + 1e-9));
  }
}

TEST_F(brushFlood, outerRingLostInSnappingIsRefused) {
  // Fixed fault: only a short open line lies inside the brush circle, so the
  // flood is bounded by the circle; the circle's vertices find no line within
  // the snap distance and the outer ring loses every point. That used to
  // answer true with an empty outer ring.
  TgobArray live;
  addLine(live, {{15, 20}, {25, 20}});
  Tview view;
  setView(view, 20, 30);
  TbrushFlood bf;
  bf.DrawBase(view, nullptr, &live);
  bf.DrawBrush(view, 30);
  TpolyXyValues area = {{{7, 7}}};
  EXPECT_FALSE(bf.Flood(area));
  EXPECT_EQ(area, (TpolyXyValues{{{7, 7}}}));
}

TEST_F(brushFlood, redundantVerticesAndHalfway) {
  // snapToLines alone: vertices near a straight line collapse to its ends,
  // the line's own vertices are kept.
  TgobArray live;
  addLine(live, {{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  Tview view;
  setView(view, 10, 10);
  TbrushFlood bf;
  bf.DrawBase(view, nullptr, &live);
  bf.DrawBrush(view, 5);
  TpolyXyValues area = {{{0.2, 0.3},
                         {5, 0.4},
                         {10.3, 0.2},
                         {15, -0.3},
                         {19.8, 0.1},
                         {20.2, 10},
                         {19.9, 19.8},
                         {10, 20.3},
                         {0.1, 20.1},
                         {-0.2, 10},
                         {0.2, 0.3}}};
  bf.snapToLines(area);
  ASSERT_EQ(area.size(), 1u);
  // (10, 0) is a line vertex the ring met: it stays although it is straight-through.
  bool has10 = false;
  for (const xyrec& p : area[0]) has10 = has10 || (p == xyrec{10, 0});
  EXPECT_TRUE(has10);
  for (const xyrec& p : area[0]) EXPECT_TRUE(p.x == 0 || p.x == 20 || p.y == 0 || p.y == 20);
}

} // namespace

// Floods from a point inside seeded closed lines of six vertices, brush 90 at
// four scales, at the origin and at national-grid coordinates: where the
// brush circle and the view hold the whole face, the polygon is GEOS's face
// of the line, to the base's resolution.
TEST_F(brushFlood, SeededRingsFloodToTheFaceGeosHas) {
  kvtopo::Geos geos;
  int bad = 0;
  int judged = 0;
  for (int t = 0; t < 60; t++)
    for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, {700000.0, 1200000.0}})
      for (const double mp : {0.5, 1.0, 2.0, 3.7}) {
        std::mt19937 rng(uint32_t(900 + t));
        std::uniform_real_distribution<double> u(0, 1);
        const double cx = 20 + 30 * u(rng), cy = 10 + 30 * u(rng);
        Txyvalues ring;
        for (int k = 0; k < 6; k++) {
          const double a = -2 * M_PI * (k + 0.4 * u(rng)) / 6, r = 10 + 40 * u(rng);
          ring.push_back({ox + cx + r * std::cos(a), oy + cy + r * std::sin(a)});
        }
        ring.push_back(ring.front());
        TgobArray live;
        addLine(live, ring);
        Tview view;
        view.centrex = ox + 20;
        view.centrey = oy + 20;
        view.setppmm(96 / 25.4);
        view.setmp(mp);
        view.box = TRect{0, 0, 200, 200};
        double sx = 0, sy = 0;
        GEOSGeometry* f0 = geos.polygon({ring});
        double px = ox + cx, py = oy + cy;
        for (int k = 0; k < 50; k++) {
          const double qx = ox + cx + 40 * (2 * u(rng) - 1), qy = oy + cy + 40 * (2 * u(rng) - 1);
          GEOSGeometry* q = geos.point(qx, qy);
          // (A click within a pixel or two of the line floods nothing.)
          double d = 0;
          GEOSGeometry* b = GEOSBoundary_r(geos.h, f0);
          GEOSDistance_r(geos.h, b, q, &d);
          geos.free(b);
          const bool in = GEOSContains_r(geos.h, f0, q) == 1 && d > 3 * mp;
          geos.free(q);
          if (in) {
            px = qx, py = qy;
            break;
          }
        }
        geos.free(f0);
        view.centrex = px + 7 * mp;
        view.centrey = py - 5 * mp;
        view.screenXYd(px, py, sx, sy);
        view.cursorx = int32_t(std::lround(sx));
        view.cursory = int32_t(std::lround(sy));
        view.worldXY(view.worldx, view.worldy, view.cursorx, view.cursory);
        TdibSection top(200, 200, 24);
        TbrushFlood bf;
        bf.setTop(top);
        bf.DrawBase(view, nullptr, &live);
        bf.DrawBrush(view, 90);
        TpolyXyValues area;
        const bool ok = bf.Flood(area);
        // The judge: the face within the brush circle, and within the view.
        Txyvalues rel = ring;
        GEOSGeometry* face = geos.polygon({rel});
        GEOSGeometry* c = geos.point(view.worldx, view.worldy);
        GEOSGeometry* disc = GEOSBuffer_r(geos.h, c, 90 * mp, 64);
        const double h = 100 * mp;
        const double vx = view.centrex, vy = view.centrey;
        Txyvalues box{{vx - h, vy - h},
                      {vx - h, vy + h},
                      {vx + h, vy + h},
                      {vx + h, vy - h},
                      {vx - h, vy - h}};
        GEOSGeometry* vb = geos.polygon({box});
        GEOSGeometry* w1 = GEOSIntersection_r(geos.h, face, disc);
        GEOSGeometry* want = GEOSIntersection_r(geos.h, w1, vb);
        const double wantA = geos.area(want);
        // Where the brush circle or the view cuts the face, the outline's arc
        // becomes a chord between lines: those are left out.
        const bool whole = std::fabs(wantA - geos.area(face)) < 1e-9 * wantA;
        judged += whole;
        double err = whole ? wantA : 0;
        if (whole && ok && !area.empty()) {
          GEOSGeometry* got = geos.polygon(area);
          err = geos.areaOf('u', got, want) - geos.areaOf('i', got, want);
          geos.free(got);
        }
        if (err > 0.03 * wantA && bad++ < 20)
          std::cerr << "seed " << 900 + t << " at " << ox << " mp " << mp << " ok " << ok
                    << " error " << err << " of " << wantA << "\n";
        for (GEOSGeometry* x : {face, c, disc, vb, w1, want}) geos.free(x);
      }
  EXPECT_GT(judged, 200);
  EXPECT_EQ(bad, 0);
}
