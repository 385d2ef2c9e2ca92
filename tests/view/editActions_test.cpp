// The edit-action executor: every command clears its pending values, joins
// and splits lines, extends and shortens them, builds buffers and offsets,
// dissolves and traces borders (checked by GEOS), edits markers and the
// selection, reports failed file reads and writes, and stores one undo step
// per action.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "topology/r_PolyClip.h"
#include "view/r_editActions.h"
#include "view/r_markers.h"

using namespace korvane;

namespace {

Txyvalues eaSquare(double x, double y, double s) {
  // Clockwise with y up, closed.
  return Txyvalues{{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

void expectCleared(const TactionMan& am, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(am.pendingIndex, -1);
  EXPECT_EQ(am.pendingIndex2, -1);
  EXPECT_EQ(am.pendingLoop, -1);
  EXPECT_EQ(am.pendingVertex, -1);
  EXPECT_EQ(am.pendingColour, 0);
  EXPECT_EQ(am.pendingOption, 0);
  EXPECT_EQ(am.pendingX, 0);
  EXPECT_EQ(am.pendingY, 0);
  EXPECT_EQ(am.pendingValue, 0);
  EXPECT_EQ(am.pendingU, 0);
  EXPECT_TRUE(am.pendingCaption.empty());
  EXPECT_TRUE(am.pendingFilename.empty());
  EXPECT_TRUE(am.pendingRetain);
  EXPECT_EQ(am.selG, nullptr);
  EXPECT_TRUE(am.attCodes.empty());
  EXPECT_TRUE(am.attValues.empty());
}

void fillPending(TactionMan& am, TgobArray* sel) {
  am.pendingIndex = 0;
  am.pendingIndex2 = 1;
  am.pendingLoop = 0;
  am.pendingVertex = 1;
  am.pendingColour = 5;
  am.pendingOption = 12;
  am.pendingX = 3;
  am.pendingY = 4;
  am.pendingValue = 2;
  am.pendingU = 0.5;
  am.pendingCaption = "c";
  am.pendingFilename = "/nonexistent-folder/x.dra";
  am.pendingRetain = false;
  am.selG = sel;
  am.attCodes = {0};
  am.attValues = {"v"};
}

struct Fixture {
  Fixture() {
    am.g = &g;
    am.markers = &markers;
  }
  TgobArray g;
  Tmarkers markers;
  TactionMan am;
};

Txyvalues pts(const Tgob* ob) {
  return ob && !ob->xy.empty() ? ob->xy[0] : Txyvalues{};
}

void expectPoints(const Txyvalues& got, const Txyvalues& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
  }
}

// Sum of the signed areas of the polygon's rings, clockwise positive.
double eaArea(const Tgob& ob) {
  double a = 0;
  for (const Txyvalues& r : ob.xy)
    for (size_t k = 0; k + 1 < r.size(); ++k) a += r[k + 1].x * r[k].y - r[k].x * r[k + 1].y;
  return a / 2;
}

} // namespace

TEST(EditActions, CommandsWithoutAnActionChangeNothingAndEveryCommandClearsThePendingValues) {
  Fixture f;
  f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {20, 0}});
  f.g.add(o_line, Txyvalues{{0, 5}, {10, 5}});
  struct Case {
    int32_t command;
    bool changesNothing;
  };
  const Case cases[] = {{7, true},    {50, true},   {66, true},   {127, true},  {165, true},
                        {-5, true},   {8, true},    {14, true},   {68, true},   {131, true},
                        {101, false}, {111, false}, {122, false}, {140, false}, {160, false},
                        {5, false},   {2, false}};
  for (const Case& c : cases) {
    TgobArray sel;
    sel.add(f.g.getItem(1));
    const int32_t before = f.g.count();
    const Txyvalues first = pts(f.g.getItem(0));
    fillPending(f.am, &sel);
    const bool ok = f.am.execute(c.command);
    if (c.changesNothing) {
      EXPECT_FALSE(ok) << c.command;
      EXPECT_EQ(f.g.count(), before) << c.command;
      expectPoints(pts(f.g.getItem(0)), first);
    }
    expectCleared(f.am, "command " + std::to_string(c.command));
  }
}

TEST(EditActions, LinesJoinAtTouchingEndsInTheFourOrders) {
  const Txyvalues A{{10, 0}, {20, 0}};
  struct Case {
    const char* id;
    Txyvalues b;
    Txyvalues joined; // empty: no join
  };
  const Case cases[] = {
      {"start-start", {{10, 0}, {10, 10}}, {{10, 10}, {10, 0}, {20, 0}}},
      {"start-end", {{0, 10}, {10, 0}}, {{0, 10}, {10, 0}, {20, 0}}},
      {"end-start", {{20, 0}, {30, 10}}, {{10, 0}, {20, 0}, {30, 10}}},
      {"end-end", {{30, 10}, {20, 0}}, {{10, 0}, {20, 0}, {30, 10}}},
      // Near but not equal ends both stay.
      {"0.0005 apart",
       {{20.0005, 0.0005}, {30, 10}},
       {{10, 0}, {20, 0}, {20.0005, 0.0005}, {30, 10}}},
      {"0.002 apart", {{20.002, 0.002}, {30, 10}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    const int32_t a = f.g.add(o_line, A);
    f.g.getItem(a)->styleNumber = 7;
    f.g.getItem(a)->setcol(col_caption, "A");
    const int32_t b = f.g.add(o_line, c.b);
    Tgob* aob = f.g.getItem(a);
    f.am.pendingIndex = a;
    f.am.pendingIndex2 = b;
    const bool ok = f.am.execute(lines_join);
    if (c.joined.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(f.g.count(), 2);
      expectPoints(pts(f.g.getItem(a)), A);
      expectPoints(pts(f.g.getItem(b)), c.b);
      continue;
    }
    EXPECT_TRUE(ok);
    ASSERT_EQ(f.g.count(), 1);
    // The joined line is A's object: its style and caption stay.
    EXPECT_EQ(f.g.getItem(0), aob);
    EXPECT_EQ(aob->styleNumber, 7);
    EXPECT_EQ(aob->caption(), "A");
    expectPoints(pts(aob), c.joined);
  }
}

TEST(EditActions, SplitAtVertexTwoHalfWayAndOpeningPolygons) {
  {
    Fixture f;
    const int32_t k = f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {20, 0}, {30, 10}, {40, 10}});
    f.g.getItem(k)->styleNumber = 9;
    f.g.getItem(k)->setHjustify(2);
    f.am.pendingIndex = k;
    f.am.pendingLoop = 0;
    f.am.pendingVertex = 2;
    f.am.pendingU = 0.5;
    EXPECT_TRUE(f.am.execute(vertex_split));
    ASSERT_EQ(f.g.count(), 2);
    expectPoints(pts(f.g.getItem(0)), {{0, 0}, {10, 0}, {20, 0}, {25, 5}});
    expectPoints(pts(f.g.getItem(1)), {{25, 5}, {30, 10}, {40, 10}});
    EXPECT_EQ(f.g.getItem(1)->styleNumber, 9);
    EXPECT_EQ(f.g.getItem(1)->hJustify(), 2);
  }
  struct Case {
    const char* id;
    int32_t vertex;
    double u;
    Txyvalues want;
  };
  const Txyvalues ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const Case cases[] = {
      {"vertex 0, U 0", 0, 0, ring},
      {"vertex 2, U 0", 2, 0, {{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}},
      {"vertex 1, U 0.5", 1, 0.5, {{5, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {5, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    const int32_t k = f.g.add(o_polyGon, ring);
    f.am.pendingIndex = k;
    f.am.pendingVertex = c.vertex;
    f.am.pendingU = c.u;
    EXPECT_TRUE(f.am.execute(vertex_split));
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_EQ(f.g.getItem(0)->obType(), o_line);
    EXPECT_EQ(f.g.getItem(0)->seedx, seed_unset);
    expectPoints(pts(f.g.getItem(0)), c.want);
  }
  // The last vertex has no segment to split.
  Fixture f;
  f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
  f.am.pendingIndex = 0;
  f.am.pendingVertex = 1;
  EXPECT_FALSE(f.am.execute(vertex_split));
  EXPECT_EQ(f.g.count(), 1);
}

TEST(EditActions, ExtendingAndShorteningALineEnd) {
  const Txyvalues line{{0, 0}, {10, 0}, {10, 4}};
  struct Case {
    const char* id;
    int32_t vertex;
    double value;
    bool ok;
    Txyvalues want;
  };
  const Case cases[] = {
      {"extend the end", 2, 3, true, {{0, 0}, {10, 0}, {10, 7}}},
      {"extend the start", 0, 5, true, {{-5, 0}, {10, 0}, {10, 4}}},
      {"shorten within the segment", 2, -1, true, {{0, 0}, {10, 0}, {10, 3}}},
      // More than the last segment: the last point goes, the rest comes off
      // the new last segment.
      {"shorten past the last segment", 2, -6, true, {{0, 0}, {8, 0}}},
      // The whole length or more would leave no line: refused, unchanged.
      {"shorten by the whole length", 2, -14, false, line},
      {"shorten by more than the length", 0, -20, false, line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.g.add(o_line, line);
    f.am.pendingIndex = 0;
    f.am.pendingVertex = c.vertex;
    f.am.pendingValue = c.value;
    EXPECT_EQ(f.am.execute(lines_extend), c.ok);
    ASSERT_EQ(f.g.count(), 1);
    expectPoints(pts(f.g.getItem(0)), c.want);
  }
}

TEST(EditActions, VertexEditsCheckTheirRangeAndKeepRingsClosed) {
  const Txyvalues ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  struct Case {
    const char* id;
    int32_t command, loop, vertex;
    bool ok;
    Txyvalues want;
  };
  const Case cases[] = {
      {"delete vertex 0", vertex_delete, 0, 0, true, {{0, 10}, {10, 10}, {10, 0}, {0, 10}}},
      {"move vertex 0", vertex_coord, 0, 0, true, {{1, 2}, {0, 10}, {10, 10}, {10, 0}, {1, 2}}},
      {"insert after 1",
       vertex_insert,
       0,
       1,
       true,
       {{0, 0}, {0, 10}, {1, 2}, {10, 10}, {10, 0}, {0, 0}}},
      {"insert after the last",
       vertex_insert,
       0,
       4,
       true,
       {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {1, 2}}},
      {"vertex out of range", vertex_delete, 0, 5, false, ring},
      {"loop out of range", vertex_coord, 1, 0, false, ring},
      {"negative vertex", vertex_insert, 0, -1, false, ring},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.g.add(o_polyGon, ring);
    f.am.pendingIndex = 0;
    f.am.pendingLoop = c.loop;
    f.am.pendingVertex = c.vertex;
    f.am.pendingX = 1;
    f.am.pendingY = 2;
    EXPECT_EQ(f.am.execute(c.command), c.ok);
    expectPoints(pts(f.g.getItem(0)), c.want);
  }
  // With hits, a shared vertex moves in every object to the first hit's point.
  Fixture f;
  f.g.add(o_line, Txyvalues{{0, 0}, {5, 5}});
  f.g.add(o_line, Txyvalues{{5, 5}, {9, 0}});
  ThitList hits;
  Thitrec* h0 = hits.getitem(hits.add());
  h0->index = 0, h0->loop = 0, h0->vertex = 1, h0->x = 6, h0->y = 7;
  Thitrec* h1 = hits.getitem(hits.add());
  h1->index = 1, h1->loop = 0, h1->vertex = 0;
  f.am.hits = &hits;
  EXPECT_TRUE(f.am.execute(vertex_coord));
  expectPoints(pts(f.g.getItem(0)), {{0, 0}, {6, 7}});
  expectPoints(pts(f.g.getItem(1)), {{6, 7}, {9, 0}});
}

TEST(EditActions, RemovingIslandsDeletesHolesAndThePolygonsInsideOnly) {
  Fixture f;
  const int32_t big = f.g.add(
      o_polyGon, TpolyXyValues{eaSquare(0, 0, 100), eaSquare(10, 10, 10), eaSquare(50, 50, 10)});
  f.g.add(o_polyGon, eaSquare(10, 10, 10)); // fills a hole
  f.g.add(o_polyGon, eaSquare(100, 0, 20)); // outside, box touching
  f.g.add(o_line, Txyvalues{{12, 12}, {14, 14}});
  f.am.pendingIndex = big;
  EXPECT_TRUE(f.am.execute(absorb_islands));
  ASSERT_EQ(f.g.count(), 3);
  EXPECT_EQ(f.g.getItem(0)->xy.size(), 1u);
  expectPoints(pts(f.g.getItem(1)), eaSquare(100, 0, 20));
  EXPECT_EQ(f.g.getItem(2)->obType(), o_line);
  // A polygon without holes is left alone.
  f.am.pendingIndex = 0;
  EXPECT_FALSE(f.am.execute(absorb_islands));
  EXPECT_EQ(f.g.count(), 3);
}

TEST(EditActions, APointBufferIsA181PointClockwiseCircleFromTheNorth) {
  Fixture f;
  f.g.addPoint(0, 0);
  f.am.pendingIndex = 0;
  f.am.pendingValue = 100;
  EXPECT_TRUE(f.am.execute(topo_point_buffer));
  ASSERT_EQ(f.g.count(), 2);
  const Tgob* c = f.g.getItem(1);
  EXPECT_EQ(c->obType(), o_polyGon);
  const Txyvalues r = pts(c);
  ASSERT_EQ(r.size(), 181u);
  EXPECT_NEAR(r[0].x, 0, 1e-9);
  EXPECT_NEAR(r[0].y, 100, 1e-9);
  EXPECT_NEAR(r[45].x, 100, 1e-9); // east at a quarter: clockwise
  EXPECT_NEAR(r[45].y, 0, 1e-9);
  EXPECT_EQ(r[180].x, r[0].x);
  EXPECT_EQ(r[180].y, r[0].y);
  // No radius, no circle.
  f.am.pendingIndex = 0;
  EXPECT_FALSE(f.am.execute(topo_point_buffer));
  EXPECT_EQ(f.g.count(), 2);
}

TEST(EditActions, PolygonBuffersNestAndTheSourceGoesOnlyWhenNotKept) {
  // A quarter circle of six chords: the rounded corners of an outer zone.
  const double quarter = 0.5 * 100 * 6 * std::sin(3.14159265358979323846 / 12);
  struct Case {
    const char* id;
    int32_t option, count;
    bool retain;
    std::vector<double> areas; // of the added polygons, in order
  };
  const Case cases[] = {
      {"3 of kind 0, kept: three bands, each inside the one before, and the core",
       buffer_internalAndResidue,
       3,
       true,
       {3600, 2800, 2000, 1600}},
      {"1 external, kept", buffer_external, 0, true, {4000 + 4 * quarter}},
      {"2 internal, not kept", buffer_internal, 2, false, {3600, 2800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.g.add(o_polyGon, eaSquare(0, 0, 100));
    f.am.pendingIndex = 0;
    f.am.pendingIndex2 = c.count;
    f.am.pendingOption = c.option;
    f.am.pendingValue = 10;
    f.am.pendingRetain = c.retain;
    EXPECT_TRUE(f.am.execute(topo_polygon_buffer));
    const int32_t first = c.retain ? 1 : 0;
    ASSERT_EQ(f.g.count(), first + int32_t(c.areas.size()));
    if (c.retain) expectPoints(pts(f.g.getItem(0)), eaSquare(0, 0, 100));
    for (size_t k = 0; k < c.areas.size(); ++k)
      EXPECT_NEAR(eaArea(*f.g.getItem(first + int32_t(k))), c.areas[k], c.areas[k] * 1e-6)
          << "polygon " << k;
  }
  // A width of 0 does nothing.
  Fixture f;
  f.g.add(o_polyGon, eaSquare(0, 0, 100));
  f.am.pendingIndex = 0;
  f.am.pendingValue = 0;
  f.am.pendingRetain = false;
  EXPECT_FALSE(f.am.execute(topo_polygon_buffer));
  EXPECT_EQ(f.g.count(), 1);
}

TEST(EditActions, OffsetLinesAreTranslatedCopiesAlongTheChordsNormal) {
  struct Case {
    const char* id;
    int32_t option;
    bool retain;
    std::vector<double> shifts; // positive: to the right of the chord (here -y)
  };
  const Case cases[] = {
      {"left, 2 of 5", buffer_line_leftline, true, {5, 10}},
      {"right, 2 of 5, source not kept", buffer_line_rightline, false, {-5, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 3}, {20, 0}});
    f.am.pendingIndex = 0;
    f.am.pendingIndex2 = 2;
    f.am.pendingValue = 5;
    f.am.pendingOption = c.option;
    f.am.pendingRetain = c.retain;
    EXPECT_TRUE(f.am.execute(topo_line_buffer));
    const int32_t first = c.retain ? 1 : 0;
    ASSERT_EQ(f.g.count(), first + 2);
    for (int32_t k = 0; k < 2; ++k)
      expectPoints(
          pts(f.g.getItem(first + k)),
          {{0, c.shifts[size_t(k)]}, {10, 3 + c.shifts[size_t(k)]}, {20, c.shifts[size_t(k)]}});
  }
}

TEST(EditActions, DissolveAndBordersAgreeWithGeos) {
  kvgeos::Geos geos;
  // A 2 x 2 block of squares of side 10; the left column "a", the right "b".
  auto build = [](TgobArray& g) {
    g.addColumn("k", "", ftString);
    const double xs[] = {0, 0, 10, 10}, ys[] = {0, 10, 0, 10};
    const char* keys[] = {"a", "a", "b", "b"};
    for (int i = 0; i < 4; ++i) {
      Tgob* ob = g.getItem(g.add(o_polyGon, eaSquare(xs[i], ys[i], 10)));
      ob->setcol(0, keys[i]);
    }
  };
  auto unionOf = [&](const std::vector<Txyvalues>& rings) {
    std::vector<GEOSGeometry*> parts;
    for (const Txyvalues& r : rings) parts.push_back(geos.polygon({r}));
    GEOSGeometry* coll = GEOSGeom_createCollection_r(geos.h, GEOS_MULTIPOLYGON, parts.data(),
                                                     unsigned(parts.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, coll);
    geos.free(coll);
    return u;
  };
  auto symDiffArea = [&](const TpolyXyValues& ours, GEOSGeometry* theirs) {
    GEOSGeometry* a = geos.polygon(ours);
    GEOSGeometry* d = GEOSSymDifference_r(geos.h, a, theirs);
    const double area = geos.area(d);
    geos.free(a);
    geos.free(d);
    return area;
  };
  {
    SCOPED_TRACE("merge all adjacent polygons");
    Fixture f;
    build(f.g);
    f.am.attCodes = {col_none};
    EXPECT_TRUE(f.am.execute(topo_merge));
    ASSERT_EQ(f.g.count(), 1);
    GEOSGeometry* u = unionOf(
        {eaSquare(0, 0, 10), eaSquare(0, 10, 10), eaSquare(10, 0, 10), eaSquare(10, 10, 10)});
    EXPECT_NEAR(symDiffArea(f.g.getItem(0)->xy, u), 0, 1e-6);
    geos.free(u);
  }
  {
    SCOPED_TRACE("dissolve on column k");
    Fixture f;
    build(f.g);
    f.am.attCodes = {0};
    EXPECT_TRUE(f.am.execute(topo_merge));
    ASSERT_EQ(f.g.count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
      Tgob* ob = f.g.getItem(i);
      const double x = ob->getcol(0) == "a" ? 0 : 10;
      GEOSGeometry* u = unionOf({eaSquare(x, 0, 10), eaSquare(x, 10, 10)});
      EXPECT_NEAR(symDiffArea(ob->xy, u), 0, 1e-6) << ob->getcol(0);
      geos.free(u);
    }
  }
  // Border lengths from GEOS: every border counted once is half of the sum
  // of the perimeters plus the outline; the internal ones half of the sum
  // minus the outline.
  double perimeters = 0;
  for (const auto& s :
       {eaSquare(0, 0, 10), eaSquare(0, 10, 10), eaSquare(10, 0, 10), eaSquare(10, 10, 10)}) {
    GEOSGeometry* p = geos.polygon({s});
    perimeters += geos.length(p);
    geos.free(p);
  }
  GEOSGeometry* all =
      unionOf({eaSquare(0, 0, 10), eaSquare(0, 10, 10), eaSquare(10, 0, 10), eaSquare(10, 10, 10)});
  const double outline = geos.length(all);
  struct Case {
    const char* id;
    int32_t command;
    double length;
  };
  const Case cases[] = {
      {"all borders", topo_boundaries_all, (perimeters + outline) / 2},
      {"internal borders", topo_boundaries_internal, (perimeters - outline) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    build(f.g);
    EXPECT_TRUE(f.am.execute(c.command));
    double total = 0;
    for (int32_t i = 0; i < f.g.count(); ++i) {
      Tgob* ob = f.g.getItem(i);
      ASSERT_EQ(ob->obType(), o_line);
      for (const Txyvalues& part : ob->xy) {
        GEOSGeometry* l = geos.line(part);
        total += geos.length(l);
        geos.free(l);
      }
    }
    EXPECT_NEAR(total, c.length, 1e-6);
  }
  {
    SCOPED_TRACE("outside edge");
    Fixture f;
    build(f.g);
    EXPECT_TRUE(f.am.execute(topo_boundaries_external));
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_NEAR(symDiffArea(f.g.getItem(0)->xy, all), 0, 1e-6);
  }
  geos.free(all);
}

TEST(EditActions, FileActionsReportAFailedReadOrWriteAndACancelledChoice) {
  const std::string dir = kvtest::freshDir("editActions-files");
  const std::string bad = dir + "no-such-folder/x.dra";
  const std::string junk = dir + "junk.dra";
  ASSERT_TRUE(kvtest::writeFile(junk, "this is not a drawing"));
  struct Case {
    const char* id;
    int32_t command;
    std::string file;
  };
  const Case cases[] = {
      {"save live to an unwritable path", live_save, bad},
      {"load a missing file", live_load, dir + "missing.dra"},
      {"append a corrupt file", live_append, junk},
      {"save markers to an unwritable path", markers_save, bad},
      {"load markers from a missing file", markers_load, dir + "missing.dra"},
      {"load markers from a corrupt file", markers_load, junk},
      {"save the selection to an unwritable path", sel_saveas, bad},
      {"save live, cancelled", live_save, ""},
      {"load, cancelled", live_load, ""},
      {"save markers, cancelled", markers_save, ""},
      {"save the selection, cancelled", sel_saveas, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    f.markers.add(1, 2, "M");
    TgobArray sel;
    sel.add(f.g.getItem(0));
    f.am.selG = &sel;
    int asked = 0;
    f.am.onAskFilename = [&](bool, const std::string& group, int32_t type) {
      ++asked;
      EXPECT_EQ(group, "live");
      EXPECT_EQ(type, file_dra);
      return std::string();
    };
    f.am.pendingFilename = c.file;
    EXPECT_FALSE(f.am.execute(c.command));
    EXPECT_EQ(asked, c.file.empty() ? 1 : 0);
    EXPECT_EQ(f.g.count(), 1);
    EXPECT_EQ(f.markers.count(), 1);
  }
  // The good paths: save, load back, append, markers out and in, selection.
  Fixture f;
  f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
  f.am.pendingFilename = dir + "live.dra";
  EXPECT_TRUE(f.am.execute(live_save));
  f.am.pendingFilename = dir + "live.dra";
  EXPECT_TRUE(f.am.execute(live_append));
  EXPECT_EQ(f.g.count(), 2);
  f.am.pendingFilename = dir + "live.dra";
  EXPECT_TRUE(f.am.execute(live_load));
  EXPECT_EQ(f.g.count(), 1);
  f.markers.add(1, 2, "M");
  f.am.pendingFilename = dir + "markers.dra";
  EXPECT_TRUE(f.am.execute(markers_save));
  f.markers.clear();
  f.am.pendingFilename = dir + "markers.dra";
  EXPECT_TRUE(f.am.execute(markers_load));
  EXPECT_EQ(f.markers.count(), 1);
  TgobArray sel;
  sel.add(f.g.getItem(0));
  f.am.selG = &sel;
  f.am.pendingFilename = dir + "sel.dra";
  EXPECT_TRUE(f.am.execute(sel_saveas));
  TgobArray back;
  ASSERT_TRUE(readDrawingFile(back, dir + "sel.dra"));
  EXPECT_EQ(back.count(), 1);
}

TEST(EditActions, MarkersArePlacedAmendedAndTurnedIntoObjects) {
  Fixture f;
  f.am.pendingX = 100;
  f.am.pendingY = 200;
  f.am.pendingCaption = "A";
  f.am.pendingValue = 2.5;
  f.am.pendingColour = 255;
  EXPECT_TRUE(f.am.execute(marker_place));
  ASSERT_EQ(f.markers.count(), 1);
  EXPECT_EQ(f.markers.value(0, 0), "2.5");
  EXPECT_EQ(f.markers.value(0, 1), "255");
  // X 0 keeps x; Y 5000 sets y.
  f.am.pendingIndex = 0;
  f.am.pendingY = 5000;
  EXPECT_TRUE(f.am.execute(marker_amend));
  EXPECT_EQ(f.markers.getitem(0)->xy[0][0].x, 100);
  EXPECT_EQ(f.markers.getitem(0)->xy[0][0].y, 5000);
  EXPECT_EQ(f.markers.getitem(0)->caption(), "A");
  f.am.pendingIndex = 3;
  EXPECT_FALSE(f.am.execute(marker_delete));
  f.am.pendingX = 300;
  f.am.pendingY = 400;
  EXPECT_TRUE(f.am.execute(marker_place));
  EXPECT_TRUE(f.am.execute(markers_topoints));
  EXPECT_EQ(f.markers.count(), 0);
  ASSERT_EQ(f.g.count(), 2);
  EXPECT_EQ(f.g.getItem(0)->obType(), o_point);
  EXPECT_EQ(f.g.getItem(0)->caption(), "A");
}

TEST(EditActions, TheSelectionIsDeletedOrDeselected) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.g.add(o_line, Txyvalues{{0, double(i)}, {10, double(i)}});
  Tgob* keep = f.g.getItem(1);
  TgobArray sel;
  sel.add(f.g.getItem(0));
  sel.add(f.g.getItem(2));
  sel.add(f.g.getItem(3));
  f.am.selG = &sel;
  EXPECT_TRUE(f.am.execute(sel_delete));
  ASSERT_EQ(f.g.count(), 1);
  EXPECT_EQ(f.g.getItem(0), keep);
  EXPECT_EQ(sel.count(), 0);
  // An empty selection does nothing.
  f.am.selG = &sel;
  EXPECT_FALSE(f.am.execute(sel_deselect));
}

TEST(EditActions, EachActionStoresOneUndoStep) {
  struct Case {
    const char* id;
    int32_t command;
    const char* clue;
  };
  const Case cases[] = {
      {"vertex", vertex_delete, "vertex operation"},
      {"failed vertex edit", vertex_split, "vertex operation"},
      {"topology", topo_point_buffer, "topography"},
      {"selection", sel_delete, "delete selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    TbackUpLive bul(kvtest::freshDir("editActions-undo") + "undo.db");
    bul.setG(&f.g);
    f.am.bul = &bul;
    f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {20, 0}});
    TgobArray sel;
    sel.add(f.g.getItem(0));
    f.am.selG = &sel;
    f.am.pendingIndex = 0;
    f.am.pendingLoop = 0;
    f.am.pendingVertex = 1;
    f.am.pendingValue = 5;
    const int32_t before = bul.count();
    f.am.execute(c.command);
    bul.applyPending();
    EXPECT_EQ(bul.count(), before + 1);
    ASSERT_FALSE(bul.getList().empty());
    EXPECT_NE(bul.getList().back().find(c.clue), std::string::npos) << bul.getList().back();
  }
}

TEST(EditActions, CuttingAttributesInheritanceAndMarkerLines) {
  {
    SCOPED_TRACE("a line with no width cuts the polygon it crosses");
    Fixture f;
    f.g.add(o_polyGon, eaSquare(0, 0, 10));
    const int32_t cutter = f.g.add(o_line, Txyvalues{{5, -5}, {5, 15}});
    f.am.pendingIndex = cutter;
    EXPECT_TRUE(f.am.execute(topo_line_cut));
    int32_t polys = 0;
    for (int32_t i = 0; i < f.g.count(); ++i) {
      Tgob* ob = f.g.getItem(i);
      if (ob->obType() == o_polyGon) {
        ++polys;
        EXPECT_NEAR(ob->getarea(), 50, 1e-6);
      } else {
        EXPECT_EQ(ob->state, gob_normal); // the cutter's mark is gone
      }
    }
    EXPECT_EQ(polys, 2);
  }
  {
    SCOPED_TRACE("a buffered cutter deletes the pieces inside");
    Fixture f;
    f.g.add(o_polyGon, eaSquare(0, 0, 10));
    const int32_t cutter = f.g.add(o_line, Txyvalues{{5, -5}, {5, 15}});
    f.am.pendingIndex = cutter;
    f.am.pendingValue = 1;
    f.am.pendingOption = buffer_delete;
    EXPECT_TRUE(f.am.execute(topo_line_cut));
    double area = 0;
    for (int32_t i = 0; i < f.g.count(); ++i)
      if (f.g.getItem(i)->obType() == o_polyGon) area += f.g.getItem(i)->getarea();
    EXPECT_NEAR(area, 80, 1e-6);
  }
  {
    SCOPED_TRACE("set attributes on every object, then inherit from source polygons");
    Fixture f;
    f.g.addColumn("note", "", ftString);
    f.g.addPoint(5, 5);
    f.g.addPoint(50, 50);
    f.am.attCodes = {0};
    f.am.attValues = {"x"};
    EXPECT_TRUE(f.am.execute(live_setattributes));
    EXPECT_EQ(f.g.getItem(1)->getcol(0), "x");
    f.am.attCodes = {0, 1};
    f.am.attValues = {"x"};
    EXPECT_FALSE(f.am.execute(live_setattributes)); // one value short
    TgobArray zones;
    zones.addColumn("Zone", "", ftString);
    zones.getItem(zones.add(o_polyGon, eaSquare(0, 0, 10)))->setcol(0, "Z1");
    f.am.sourceG = &zones;
    EXPECT_FALSE(f.am.execute(inherit_attributes)); // its result is always false
    const int32_t zone = gobColIndex(&f.g, "zone");
    ASSERT_GE(zone, 0);
    EXPECT_EQ(f.g.getItem(0)->getcol(zone), "Z1");
    EXPECT_EQ(f.g.getItem(1)->getcol(zone), "");
  }
  {
    SCOPED_TRACE("markers to a polygon and a line");
    Fixture f;
    for (const xyrec p : Txyvalues{{0, 0}, {0, 10}, {10, 10}}) f.markers.add(p.x, p.y, "");
    EXPECT_TRUE(f.am.execute(markers_topoly));
    ASSERT_EQ(f.g.count(), 1);
    EXPECT_EQ(f.g.getItem(0)->obType(), o_polyGon);
    const Txyvalues r = pts(f.g.getItem(0));
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r.front().x, r.back().x);
    EXPECT_EQ(r.front().y, r.back().y);
    EXPECT_EQ(f.markers.count(), 0);
    EXPECT_FALSE(f.am.execute(markers_toline)); // no markers left
    f.markers.add(0, 0, "");
    f.markers.add(5, 0, "");
    EXPECT_TRUE(f.am.execute(markers_toline));
    EXPECT_EQ(f.g.getItem(1)->obType(), o_line);
  }
}
