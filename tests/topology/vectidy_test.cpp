// Vertex tidy: snapping, vertex insertion, boundary lines, junction
// insertion, the snap of a longitude/latitude drawing, and identical.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_VecTidy.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::square;

namespace {

bool hasVertex(const Txyvalues& xy, const xyrec& p) {
  for (const xyrec& q : xy)
    if (q == p) return true;
  return false;
}

TEST(TvertexTidy, sharedEdgeSnapsAndComesOutOnce) {
  TgobArray g;
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {{{10.0005, -0.0005}, {10.0005, 10.0005}, {20, 10}, {20, 0}, {10.0005, -0.0005}}});
  TvertexTidy vt;
  vt.setg(&g);
  EXPECT_EQ(g.a[1]->xy[0][0], (xyrec{10, 0}));
  EXPECT_EQ(g.a[1]->xy[0][1], (xyrec{10, 10}));
  TpolyXyValues lines;
  vt.SaveAsLines(lines);
  ASSERT_EQ(lines.size(), 3u);
  int shared = 0;
  for (const Txyvalues& l : lines)
    if (l.size() == 2) {
      shared++;
      EXPECT_TRUE(hasVertex(l, {10, 0}) && hasVertex(l, {10, 10}));
    }
  EXPECT_EQ(shared, 1);
  vt.SaveAsLines(lines);
  EXPECT_TRUE(lines.empty());
}

TEST(TvertexTidy, vertexInsertion) {
  const struct {
    const char* id;
    xyrec v; // a vertex of the second object
    bool inserted;
  } cases[] = {
      {"tidy-1 near the middle", {5, 10.0004}, true},
      {"tidy-2 exactly at the end", {10, 10}, false},
      {"tidy-3 beyond the end", {10.0008, 10.0002}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addLine(g, {c.v, {c.v.x, 30}});
    TvertexTidy vt;
    vt.setg(&g);
    ASSERT_EQ(g.a[0]->xy[0].size(), c.inserted ? 6u : 5u);
    if (c.inserted) {
      EXPECT_EQ(g.a[0]->xy[0][2], c.v);
    }
  }
  // Vertices of one object are never snapped to each other.
  TgobArray g;
  addLine(g, {{0, 0}, {5, 0}, {5.0001, 0}, {9, 3}});
  TvertexTidy vt;
  vt.setg(&g);
  EXPECT_EQ(g.a[0]->xy[0][2], (xyrec{5.0001, 0}));
}

TEST(TvertexTidy, crossingsRingsAndSplits) {
  {
    SCOPED_TRACE("tidy-4 X crossing");
    TgobArray g;
    addLine(g, {{0, 0}, {10, 10}});
    addLine(g, {{0, 10}, {10, 0}});
    TvertexTidy vt;
    vt.setg(&g);
    TpolyXyValues lines;
    vt.SaveAsLines(lines);
    ASSERT_EQ(lines.size(), 4u);
    for (const Txyvalues& l : lines) EXPECT_TRUE(hasVertex(l, {5, 5}));
    int fours = 0;
    for (int32_t k = 0; k < vt.cnt; k++) fours += vt.xyi[size_t(k)].i == 4;
    EXPECT_EQ(fours, 1);
    // The junction goes into a line passing it, once; a line that already
    // has it as a vertex gets no repeated point.
    Txyvalues across = {{5, 0}, {5, 10}};
    vt.insertIntersections(across);
    EXPECT_EQ(across, (Txyvalues{{5, 0}, {5, 5}, {5, 10}}));
    vt.insertIntersections(across);
    EXPECT_EQ(across.size(), 3u);
  }
  {
    SCOPED_TRACE("tidy-5 second segment crossed by a later line");
    TgobArray g;
    addLine(g, {{0, 0}, {10, 0}, {10, 10}});
    addLine(g, {{5, 5}, {15, 5}});
    TvertexTidy vt;
    vt.setg(&g);
    TpolyXyValues lines;
    vt.SaveAsLines(lines);
    EXPECT_EQ(lines.size(), 4u);
    for (const Txyvalues& l : lines) EXPECT_TRUE(hasVertex(l, {10, 5}));
  }
  {
    SCOPED_TRACE("tidy-6 a single closed ring");
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    TvertexTidy vt;
    vt.setg(&g);
    TpolyXyValues lines;
    vt.SaveAsLines(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], square(0, 0, 10));
  }
}

TEST(TvertexTidy, latLongDrawingSnapsAtTheSameGroundDistance) {
  // 0.0005 degrees is some 55 m: far apart on the ground, never one place.
  const struct {
    const char* id;
    const char* projection;
    double gap;
    bool snapped;
  } cases[] = {
      {"snap-1 projected, 0.5 mm", "UK National Grid", 0.0005, true},
      {"snap-2 lat/long, 55 m", "Lat/Long (WGS84)", 0.0005, false},
      {"snap-3 lat/long, 0.5 mm", "Lat/Long (WGS84)", 0.0005 / metresPerDegree, true},
  };
  // The drawing's coordinate system is read through the program's environment.
  createOs();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    g.projectionDef = c.projection;
    addLine(g, {{-1, 52}, {-1.01, 52.01}});
    addLine(g, {{-1 + c.gap, 52}, {-0.99, 51.99}});
    TvertexTidy vt;
    vt.setg(&g);
    EXPECT_EQ(g.a[1]->xy[0][0] == (xyrec{-1, 52}), c.snapped);
  }
}

// Random lines: the boundary lines meet only at their ends, and junction
// insertion puts every junction on the lines that pass it.
TEST(TvertexTidy, randomLinesJudgedByGeos) {
  kvtopo::Geos geos;
  GEOSContextHandle_t h = geos.h;
  std::mt19937 rng(50);
  std::uniform_real_distribution<double> d(0, 100);
  std::uniform_int_distribution<int> np(2, 4);
  for (int round = 0; round < 5; round++) {
    SCOPED_TRACE(round);
    TgobArray g;
    for (int i = 0; i < 40; i++) {
      Txyvalues xy;
      for (int k = np(rng); k > 0; k--) xy.push_back({d(rng), d(rng)});
      addLine(g, xy);
    }
    TvertexTidy vt;
    vt.setg(&g);
    TpolyXyValues lines;
    vt.SaveAsLines(lines);
    ASSERT_GT(lines.size(), 40u);
    std::vector<GEOSGeometry*> gl;
    for (const Txyvalues& l : lines) {
      ASSERT_GE(l.size(), 2u);
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(l.size()), 2);
      for (unsigned i = 0; i < l.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, l[i].x, l[i].y);
      gl.push_back(GEOSGeom_createLineString_r(h, s));
    }
    std::vector<boxrec> box;
    for (const Txyvalues& l : lines) {
      boxrec b{l[0].x, l[0].y, l[0].x, l[0].y};
      getLineman().bounds(b.left, b.bottom, b.right, b.top, l);
      box.push_back(b);
    }
    int crossings = 0;
    for (size_t a = 0; a < gl.size(); a++)
      for (size_t b = a + 1; b < gl.size(); b++)
        if (box[a].left <= box[b].right && box[b].left <= box[a].right &&
            box[a].bottom <= box[b].top && box[b].bottom <= box[a].top)
          crossings += GEOSRelatePattern_r(h, gl[a], gl[b], "F********") != 1;
    EXPECT_EQ(crossings, 0);
    for (GEOSGeometry* x : gl) GEOSGeom_destroy_r(h, x);

    int junctions = 0;
    for (Tgob* ob : g.a) {
      Txyvalues line = ob->xy[0];
      vt.insertIntersections(line);
      for (int32_t k = 0; k < vt.cnt; k++) {
        const Txyi& n = vt.xyi[size_t(k)];
        if (n.i <= 2 || !getLineman().DistanceLessThan(n.x, n.y, ob->xy[0], 1e-9)) continue;
        junctions++;
        EXPECT_TRUE(hasVertex(line, {n.x, n.y}));
      }
    }
    EXPECT_GT(junctions, 20);
  }
}

TEST(identical, exactGeometryOnly) {
  TgobArray g;
  addPoly(g, {square(0, 0, 10)});
  addLine(g, square(0, 0, 10));
  addPoly(g, {square(0, 0, 10)});
  addPoly(g, {square(0, 0, 10 + 1e-12)});
  g.a[2]->fcaption = "other";
  EXPECT_TRUE(identical(*g.a[0], *g.a[2]));
  EXPECT_FALSE(identical(*g.a[0], *g.a[1]));
  EXPECT_FALSE(identical(*g.a[0], *g.a[3]));
}

} // namespace

// Plain lines and objects given as their parts are tidied exactly as a
// drawing holding the same objects: the same moved and inserted vertices and
// the same boundary lines, bit for bit. The lines are drawn near each other
// and near a lattice, so that many vertices snap and many lie on segments.
TEST(TvertexTidy, plainLinesAndPartsTidyAsADrawingDoes) {
  std::mt19937 rng(71);
  std::uniform_real_distribution<double> d(0, 50), wobble(-0.0008, 0.0008);
  std::uniform_int_distribution<int> np(2, 6), lattice(0, 10);
  for (int round = 0; round < 8; round++) {
    SCOPED_TRACE(round);
    std::vector<TpolyXyValues> objects;
    for (int i = 0; i < 60; i++) {
      TpolyXyValues parts(size_t(1 + i % 2));
      for (Txyvalues& part : parts)
        for (int k = np(rng); k > 0; k--)
          part.push_back(k % 2 ? xyrec{5.0 * lattice(rng) + wobble(rng), 5.0 * lattice(rng)}
                               : xyrec{d(rng), d(rng)});
      objects.push_back(parts);
    }
    TgobArray g, single;
    TpolyXyValues lines;
    for (const TpolyXyValues& o : objects) {
      g.add(o_line, o);
      for (const Txyvalues& part : o) {
        single.add(o_line, part);
        lines.push_back(part);
      }
    }
    g.updateBounds();
    single.updateBounds();
    std::vector<TpolyXyValues> parts = objects;

    TvertexTidy byDrawing, byParts, byOne, byLines;
    byDrawing.setg(&g);
    byParts.setObjects(&parts);
    byOne.setg(&single);
    byLines.setLines(&lines);
    EXPECT_NE(parts, objects); // vertices were snapped or put in
    for (size_t i = 0; i < objects.size(); i++) EXPECT_EQ(parts[i], g.a[i]->xy) << "object " << i;
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_EQ(lines[i], single.a[i]->xy[0]) << "line " << i;
    TpolyXyValues a, b, c, e;
    byDrawing.SaveAsLines(a);
    byParts.SaveAsLines(b);
    byOne.SaveAsLines(c);
    byLines.SaveAsLines(e);
    EXPECT_GT(a.size(), objects.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, e);
  }
}

// An object of few vertices among many candidates: every vertex of the cells
// along its edges goes into it, each edge's in order along it, each once.
TEST(TvertexTidy, fewVerticesTakeManyCandidatesInOrder) {
  TgobArray g;
  addPoly(g, {square(0, 0, 100)});
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 10; j++) addPoly(g, {square(10.0 * i, 10.0 * j, 10)});
  g.updateBounds();
  TvertexTidy vt;
  vt.setg(&g);
  const Txyvalues& ring = g.a[0]->xy[0];
  ASSERT_EQ(ring.size(), 41u);
  for (size_t k = 0; k + 1 < ring.size(); k++)
    EXPECT_DOUBLE_EQ(std::hypot(ring[k + 1].x - ring[k].x, ring[k + 1].y - ring[k].y), 10)
        << "after vertex " << k;
}

// Two lines from one node on a drawing 10,000 km wide, where the noding
// tolerance (0.01) is wider than the snap: the longer one is split at the
// other's far end only when that end lies within the tolerance of it.
TEST(TvertexTidy, linesFromOneNodeSplitWhereOneEndsOnTheOther) {
  const struct {
    const char* id;
    double off; // the shorter line's far end off the longer one's line
    bool split;
  } cases[] = {
      {"from-node-1 on the line", 0, true},
      {"from-node-2 within the tolerance", 0.005, true},
      {"from-node-3 beyond the tolerance", 0.015, false},
      {"from-node-4 well off the line", 0.05, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TpolyXyValues in = {{{0, 0}, {1e7, 0}}, {{0, 0}, {5e6, c.off}}};
    TvertexTidy vt;
    vt.setLines(&in);
    TpolyXyValues lines;
    vt.SaveAsLines(lines);
    // Split: one chain through the far end; else one chain through the shared node.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[0][1] == (xyrec{0, 0}), !c.split);
  }
}
