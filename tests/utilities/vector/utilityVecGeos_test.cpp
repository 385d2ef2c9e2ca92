// Merging (1016), clipping to polygons (602) and label points (1001) judged
// by GEOS on seeded drawings: coverages whose cells share only part of an
// edge, overlapping rectangles and stars, thin strips, each near the origin
// and moved to national-grid coordinates, where the answer must be the same.
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

constexpr double kFarXUG = 700000, kFarYUG = 1200000;
constexpr double kPiUG = 3.141592653589793;

using ShapesUG = std::vector<TpolyXyValues>;

// v on a grid of 1/4096: coordinates a drawing's grid keeps as they are,
// here and at national-grid coordinates.
double gridUG(double v) {
  return std::round(v * 4096) / 4096;
}

// A rectangle cut by random straight cuts, each piece cut again, into n
// cells: neighbours meet along parts of each other's sides. Some cells are
// left out so that the union has several parts and holes.
ShapesUG guillotineUG(std::mt19937& rng, int n) {
  struct Cell {
    double x1, y1, x2, y2;
  };
  std::vector<Cell> cells{{0, 0, 100, 60}};
  std::uniform_real_distribution<double> at(0.2, 0.8);
  while (int(cells.size()) < n) {
    const size_t k = rng() % cells.size();
    const Cell c = cells[k];
    const bool vertical = c.x2 - c.x1 > c.y2 - c.y1 ? rng() % 4 != 0 : rng() % 4 == 0;
    // Cuts on a 0.25 grid keep the cells apart from the snap band.
    const double f = at(rng);
    if (vertical) {
      const double x = std::round((c.x1 + (c.x2 - c.x1) * f) * 4) / 4;
      if (x <= c.x1 || x >= c.x2) continue;
      cells[k] = {c.x1, c.y1, x, c.y2};
      cells.push_back({x, c.y1, c.x2, c.y2});
    } else {
      const double y = std::round((c.y1 + (c.y2 - c.y1) * f) * 4) / 4;
      if (y <= c.y1 || y >= c.y2) continue;
      cells[k] = {c.x1, c.y1, c.x2, y};
      cells.push_back({c.x1, y, c.x2, c.y2});
    }
  }
  ShapesUG out;
  for (const Cell& c : cells)
    if (rng() % 10 >= 3) out.push_back({kvtopo::rect(c.x1, c.y1, c.x2, c.y2)});
  return out;
}

// A star of 5 to 11 points round (cx, cy), radii between r / 3 and r.
Txyvalues starUG(std::mt19937& rng, double cx, double cy, double r) {
  std::uniform_real_distribution<double> rad(r / 3, r);
  const int n = 5 + int(rng() % 7);
  Txyvalues ring;
  for (int i = 0; i < 2 * n; ++i) {
    const double a = kPiUG * i / n, d = i % 2 ? rad(rng) / 2 : rad(rng);
    ring.push_back({gridUG(cx + d * std::sin(a)), gridUG(cy + d * std::cos(a))});
  }
  return kvtopo::clockwise(ring);
}

// Overlapping rectangles, stars, thin strips and a square with a hole.
ShapesUG overlapsUG(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> pos(0, 80), size(3, 30);
  ShapesUG out;
  for (int i = 0; i < n; ++i) {
    const double x = gridUG(pos(rng)), y = gridUG(pos(rng));
    const double w = gridUG(size(rng)), h = gridUG(size(rng));
    switch (rng() % 4) {
    case 0:
      out.push_back({kvtopo::rect(x, y, x + w, y + h)});
      break;
    case 1:
      out.push_back({starUG(rng, x, y, w)});
      break;
    case 2:
      out.push_back({kvtopo::rect(x, y, x + 40, y + 0.05)});
      break;
    default: {
      const double s = w + 6;
      out.push_back({kvtopo::rect(x, y, x + s, y + s),
                     kvtopo::clockwise(kvtopo::rect(x + 2, y + 2, x + s - 2, y + s - 2), false)});
    }
    }
  }
  return out;
}

ShapesUG movedUG(ShapesUG shapes, double dx, double dy) {
  for (TpolyXyValues& p : shapes)
    for (Txyvalues& r : p)
      for (xyrec& v : r) v = {v.x + dx, v.y + dy};
  return shapes;
}

// A drawing of the shapes, each with its number in column "id". The engine
// works on the drawing's coordinate grid and gives back the vertices it
// leaves as they were given, so the shapes as given are the judge's input.
void drawingUG(const ShapesUG& shapes, TgobArray& g) {
  g.addColumn("id", "", ftString);
  for (size_t i = 0; i < shapes.size(); ++i)
    g.getItem(kvtopo::addPoly(g, shapes[i]))->setcol(0, std::to_string(i));
}

GEOSGeometry* collectionUG(kvtopo::Geos& geos, const ShapesUG& shapes) {
  std::vector<GEOSGeometry*> parts;
  for (const TpolyXyValues& p : shapes) parts.push_back(geos.polygon(p));
  return GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                     unsigned(parts.size()));
}

int ringsUG(kvtopo::Geos& geos, const GEOSGeometry* g) {
  int n = 0;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, g); ++i)
    n += 1 + GEOSGetNumInteriorRings_r(geos.h, GEOSGetGeometryN_r(geos.h, g, i));
  return n;
}

// Whether every vertex of each shape lies on another shape's boundary or
// clear of its 0.001 snap band (0.002 away): within the band the topology
// snaps by design, and GEOS does not.
bool clearOfSnapUG(kvtopo::Geos& geos, const ShapesUG& shapes) {
  std::vector<GEOSGeometry*> edges;
  for (const TpolyXyValues& p : shapes) {
    GEOSGeometry* g = geos.polygon(p);
    edges.push_back(GEOSBoundary_r(geos.h, g));
    geos.free(g);
  }
  bool clear = true;
  for (size_t i = 0; i < shapes.size() && clear; ++i)
    for (const Txyvalues& r : shapes[i])
      for (const xyrec& v : r) {
        GEOSGeometry* pt = geos.point(v.x, v.y);
        for (size_t j = 0; j < shapes.size() && clear; ++j) {
          if (j == i) continue;
          const double d = geos.distance(pt, edges[j]);
          clear = !(d > 1e-9 && d < 0.002);
        }
        geos.free(pt);
      }
  for (GEOSGeometry* e : edges) geos.free(e);
  return clear;
}

struct MergedUG {
  double area = 0, symDiff = 0;
  int rings = 0, theirRings = 0;
  double theirArea = 0;
};

// 1016 on the shapes against GEOS's unary union: areas, rings and the area
// of the symmetric difference.
MergedUG mergeUG(kvtopo::Geos& geos, ShapesUG shapes) {
  TgobArray g;
  drawingUG(shapes, g);
  TutilityVec e;
  EXPECT_TRUE(e.Transform(g, vec_merge));
  MergedUG m;
  ShapesUG ours;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    EXPECT_EQ(ob->fobtype, o_polyGon);
    GEOSGeometry* p = geos.polygon(ob->xy);
    EXPECT_TRUE(geos.valid(p)) << i;
    m.area += geos.area(p);
    geos.free(p);
    m.rings += int(ob->xy.size());
    ours.push_back(ob->xy);
  }
  GEOSGeometry* in = collectionUG(geos, shapes);
  GEOSGeometry* theirs = GEOSUnaryUnion_r(geos.h, in);
  m.theirArea = geos.area(theirs);
  m.theirRings = ringsUG(geos, theirs);
  GEOSGeometry* mine = collectionUG(geos, ours);
  GEOSGeometry* mineU = GEOSUnaryUnion_r(geos.h, mine);
  m.symDiff = geos.areaOf('d', mineU, theirs) + geos.areaOf('d', theirs, mineU);
  for (GEOSGeometry* x : {in, theirs, mine, mineU}) geos.free(x);
  return m;
}

// 602 of the sources by the mask: per source, the area of its pieces and
// GEOS's area of the source meeting the mask's union.
struct ClipUG {
  std::map<int, double> ours, theirs;
  bool attributes = true;
};

ClipUG clipUG(kvtopo::Geos& geos, ShapesUG sources, const ShapesUG& mask) {
  TgobArray g;
  drawingUG(sources, g);
  g.addColumn("name", "", ftString);
  for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->setcol(1, "n" + std::to_string(i));
  auto m = std::make_unique<TgobArray>();
  for (const TpolyXyValues& p : mask) kvtopo::addPoly(*m, p);
  TutilityVec e;
  e.setG2(std::move(m));
  EXPECT_TRUE(e.Transform(g, vec_cliptopoly));
  ClipUG c;
  TgobArray& out = *e.g1();
  for (int32_t i = 0; i < out.count(); ++i) {
    Tgob* ob = out.getItem(i);
    const int id = std::stoi(ob->getcol(0));
    c.attributes = c.attributes && ob->getcol(1) == "n" + std::to_string(id);
    GEOSGeometry* p = geos.polygon(ob->xy);
    c.ours[id] += geos.area(p);
    geos.free(p);
  }
  GEOSGeometry* mc = collectionUG(geos, mask);
  GEOSGeometry* mu = GEOSUnaryUnion_r(geos.h, mc);
  for (size_t i = 0; i < sources.size(); ++i) {
    GEOSGeometry* s = geos.polygon(sources[i]);
    const double a = geos.areaOf('i', s, mu);
    if (a > 1e-9) c.theirs[int(i)] = a;
    geos.free(s);
  }
  geos.free(mu);
  geos.free(mc);
  return c;
}

void expectSameClipUG(const ClipUG& c, const std::string& where) {
  EXPECT_TRUE(c.attributes) << where;
  for (const auto& [id, a] : c.theirs) {
    const auto it = c.ours.find(id);
    EXPECT_NEAR(it == c.ours.end() ? 0 : it->second, a, 1e-6) << where << " source " << id;
  }
  for (const auto& [id, a] : c.ours) {
    if (!c.theirs.count(id)) {
      EXPECT_NEAR(a, 0, 1e-6) << where << " source " << id;
    }
  }
}

} // namespace

// Cells sharing part of an edge merge as their union: a square beside a
// shorter rectangle, three cells in a row with the middle one shorter, and
// two squares overlapping.
TEST(UtilityVecGeos, MergeOfSmallDrawingsIsTheUnion) {
  createOs();
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    ShapesUG shapes;
    double area;
    int rings;
  } cases[] = {
      {"t-junction", {{kvtopo::rect(0, 0, 10, 10)}, {kvtopo::rect(10, 0, 15, 8)}}, 140, 1},
      {"three-cells",
       {{kvtopo::rect(0, 0, 10, 10)}, {kvtopo::rect(10, 2, 20, 8)}, {kvtopo::rect(20, 0, 30, 10)}},
       260,
       1},
      {"overlap", {{kvtopo::rect(0, 0, 10, 10)}, {kvtopo::rect(5, 5, 15, 15)}}, 175, 1},
      {"ring-of-cells",
       {{kvtopo::rect(0, 0, 30, 10)},
        {kvtopo::rect(0, 10, 10, 20)},
        {kvtopo::rect(20, 10, 30, 20)},
        {kvtopo::rect(0, 20, 30, 30)}},
       800,
       2},
  };
  for (const Case& c : cases)
    for (const double d : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(c.id) + (d ? " far" : ""));
      const MergedUG m = mergeUG(geos, movedUG(c.shapes, d * kFarXUG, d * kFarYUG));
      EXPECT_NEAR(m.area, c.area, 1e-6);
      EXPECT_NEAR(m.theirArea, c.area, 1e-6);
      EXPECT_EQ(m.rings, c.rings);
      EXPECT_LT(m.symDiff, 1e-6);
    }
}

// Seeded coverages with T-junctions and seeded overlaps: the merge equals
// GEOS's unary union in area, rings and point set, here and far away.
TEST(UtilityVecGeos, SeededMergesEqualGeosUnion) {
  createOs();
  kvtopo::Geos geos;
  std::mt19937 rng(145016);
  int ran = 0;
  for (int k = 0; k < 40; ++k) {
    const ShapesUG shapes = k % 2 ? overlapsUG(rng, 6 + k % 7) : guillotineUG(rng, 5 + k % 20);
    if (!clearOfSnapUG(geos, shapes)) continue;
    ++ran;
    for (const double d : {0.0, 1.0}) {
      SCOPED_TRACE("case " + std::to_string(k) + (d ? " far" : ""));
      const MergedUG m = mergeUG(geos, movedUG(shapes, d * kFarXUG, d * kFarYUG));
      // The crossings the merge makes lie on the drawing's grid, a step of
      // a 2^32nd of its extent from GEOS's.
      EXPECT_NEAR(m.area, m.theirArea, 1e-6 + 1e-9 * m.theirArea);
      EXPECT_EQ(m.rings, m.theirRings);
      EXPECT_LT(m.symDiff, 1e-6 + 1e-9 * m.theirArea);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GE(ran, 30);
}

// Merging by values (504): each group of equal values becomes its union, as
// GEOS unites the group's polygons: a group sharing part of an edge, one
// overlapping, and seeded coverages with T-junctions under random values.
TEST(UtilityVecGeos, MergeByValuesIsEachGroupsUnion) {
  createOs();
  kvtopo::Geos geos;
  auto check = [&](const ShapesUG& shapes, const std::vector<std::string>& keys,
                   const std::string& where) {
    TgobArray g;
    g.addColumn("k", "", ftString);
    for (size_t i = 0; i < shapes.size(); ++i)
      g.getItem(kvtopo::addPoly(g, shapes[i]))->setcol(0, keys[i]);
    TgobArray out;
    TpolyNet().JoinOnAttributes(g, out, {0});
    std::map<std::string, ShapesUG> groups, ours;
    for (size_t i = 0; i < shapes.size(); ++i) groups[keys[i]].push_back(shapes[i]);
    for (int32_t i = 0; i < out.count(); ++i)
      ours[out.getItem(i)->getcol(0)].push_back(out.getItem(i)->xy);
    EXPECT_EQ(ours.size(), groups.size()) << where;
    for (const auto& [key, members] : groups) {
      GEOSGeometry* c = collectionUG(geos, members);
      GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
      double area = 0;
      for (const TpolyXyValues& p : ours[key]) {
        GEOSGeometry* x = geos.polygon(p);
        area += geos.area(x);
        geos.free(x);
      }
      EXPECT_NEAR(area, geos.area(u), 1e-6) << where << " value " << key;
      geos.free(u);
      geos.free(c);
    }
  };
  check({{kvtopo::rect(0, 0, 10, 10)},
         {kvtopo::rect(10, 0, 15, 8)},
         {kvtopo::rect(0, 10, 10, 20)},
         {kvtopo::rect(5, 15, 15, 25)}},
        {"a", "a", "b", "b"}, "small");
  std::mt19937 rng(145504);
  for (int k = 0; k < 10; ++k) {
    const ShapesUG cells = guillotineUG(rng, 20);
    std::vector<std::string> keys;
    for (size_t i = 0; i < cells.size(); ++i) keys.push_back(rng() % 2 ? "x" : "y");
    for (const double d : {0.0, 1.0})
      check(movedUG(cells, d * kFarXUG, d * kFarYUG), keys,
            "case " + std::to_string(k) + (d ? " far" : ""));
  }
}

// Every source polygon is clipped as if alone: of two overlapping squares
// under one mask both keep 100; seeded overlapping sources and masks agree
// with GEOS per source, each piece carrying its own source's values.
TEST(UtilityVecGeos, ClipToPolygonsKeepsEachSourcesOwnPart) {
  createOs();
  kvtopo::Geos geos;
  const ShapesUG two = {{kvtopo::rect(0, 0, 10, 10)}, {kvtopo::rect(5, 5, 15, 15)}};
  const ShapesUG cover = {{kvtopo::rect(-5, -5, 20, 20)}};
  for (const double d : {0.0, 1.0}) {
    const ClipUG c = clipUG(geos, movedUG(two, d * kFarXUG, d * kFarYUG),
                            movedUG(cover, d * kFarXUG, d * kFarYUG));
    EXPECT_NEAR(c.ours.at(0), 100, 1e-6);
    EXPECT_NEAR(c.ours.at(1), 100, 1e-6);
    expectSameClipUG(c, d ? "two far" : "two");
  }
  std::mt19937 rng(145602);
  int ran = 0;
  for (int k = 0; k < 40; ++k) {
    const ShapesUG sources = k % 3 ? overlapsUG(rng, 8) : guillotineUG(rng, 12);
    const ShapesUG mask = overlapsUG(rng, 3);
    ShapesUG all = sources;
    all.insert(all.end(), mask.begin(), mask.end());
    if (!clearOfSnapUG(geos, all)) continue;
    ++ran;
    for (const double d : {0.0, 1.0}) {
      expectSameClipUG(clipUG(geos, movedUG(sources, d * kFarXUG, d * kFarYUG),
                              movedUG(mask, d * kFarXUG, d * kFarYUG)),
                       "case " + std::to_string(k) + (d ? " far" : ""));
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GE(ran, 25);
}

// 1001: the points of an L whose inner corner lies at mid-height and of a
// square whose hole's top edge does lie strictly inside their polygons. Two
// points span the drawing by (2^32 - 1) steps of 2^-26, so its coordinate
// grid keeps every vertex where it is.
TEST(UtilityVecGeos, PolygonsToPointsGivesPointsStrictlyInside) {
  createOs();
  kvtopo::Geos geos;
  const ShapesUG shapes = {
      {kvtopo::clockwise({{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}})},
      {kvtopo::rect(0, 0, 10, 10), kvtopo::clockwise(kvtopo::rect(2, 2, 5, 5), false)}};
  for (const double d : {0.0, 1.0}) {
    const ShapesUG moved = movedUG(shapes, d * kFarXUG, d * kFarYUG);
    TgobArray g;
    for (const TpolyXyValues& p : moved) kvtopo::addPoly(g, p);
    const double span = 4294967295.0 / 67108864.0;
    g.addPoint(d * kFarXUG - 1, d * kFarYUG - 1);
    g.addPoint(d * kFarXUG - 1 + span, d * kFarYUG - 1 + span);
    TutilityVec e;
    ASSERT_TRUE(e.Transform(g, vec_polygonstopoints));
    ASSERT_EQ(g.count(), 4);
    for (int32_t i = 0; i < 2; ++i) {
      Tgob* ob = g.getItem(i);
      ASSERT_EQ(ob->fobtype, o_point);
      GEOSGeometry* p = geos.polygon(moved[size_t(i)]);
      GEOSGeometry* pt = geos.point(ob->xy[0][0].x, ob->xy[0][0].y);
      EXPECT_EQ(GEOSContains_r(geos.h, p, pt), 1) << i << (d ? " far" : "");
      geos.free(pt);
      geos.free(p);
    }
  }
}

// Vertices no operation moves stay exactly as they were: a shift by nothing,
// a stretch by one, a merge of polygons apart from each other, a clip to a
// box holding them and labels to the seed point, on drawings whose extent
// puts no vertex on its grid (national-grid coordinates and random digits).
// A shift moves every vertex by exactly the shift.
TEST(UtilityVecGeos, VerticesARunLeavesStayExact) {
  createOs();
  std::mt19937 rng(1661);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    const char* id;
    int32_t code;
    double dx = 0, dy = 0; // shift
    bool moved = false;    // every vertex shifted by (dx, dy)
  };
  const Case cases[] = {{"shift by nothing", vec_shift},
                        {"shift", vec_shift, 12.345678901, -0.000123456, true},
                        {"stretch by one", vec_stretch},
                        {"merge of polygons apart", vec_merge},
                        {"clip to a box round them", vec_cliptobox},
                        {"labels back to the seed point", vec_labeldefault}};
  for (const Case& c : cases)
    for (const double d : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(c.id) + (d ? " far" : ""));
      // Stars and a line with random digits, each well apart from the others.
      TgobArray g;
      for (int k = 0; k < 4; k++) {
        Txyvalues ring;
        const double cx = d * kFarXUG + 300 * k + u(rng), cy = d * kFarYUG + 77 * k + u(rng);
        for (int i = 0; i < 9; i++) {
          const double a = -2 * kPiUG * i / 9, r = (i % 2 ? 40 : 100) * (0.8 + 0.4 * u(rng));
          ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        kvtopo::addPoly(g, {kvtopo::clockwise(ring)});
      }
      // (A merge keeps only polygons.)
      if (c.code != vec_merge)
        kvtopo::addLine(g, {{d * kFarXUG - 50 - u(rng), d * kFarYUG + u(rng)},
                            {d * kFarXUG - 20 + u(rng), d * kFarYUG + 40 + u(rng)}});
      g.updateBounds();
      std::vector<TpolyXyValues> before;
      for (int32_t i = 0; i < g.count(); i++) before.push_back(g.getItem(i)->xy);
      TutilityVec e;
      e.dx = c.dx;
      e.dy = c.dy;
      if (c.code == vec_stretch) {
        e.dx = (g.x1 + g.x2) / 2;
        e.dy = (g.y1 + g.y2) / 2;
        e.df = 1;
        e.dr = 0;
      }
      e.clipx1 = g.x1 - 1;
      e.clipy1 = g.y1 - 1;
      e.clipx2 = g.x2 + 1;
      e.clipy2 = g.y2 + 1;
      ASSERT_TRUE(e.Transform(g, c.code));
      TgobArray& out = c.code == vec_cliptobox ? *e.g1() : g;
      // The run may reorder objects: each vertex of the result is one of the
      // given vertices (shifted), and each given vertex is in the result.
      std::vector<xyrec> want, got;
      for (const TpolyXyValues& p : before)
        for (const Txyvalues& r : p)
          for (const xyrec& v : r) want.push_back(c.moved ? xyrec{v.x + c.dx, v.y + c.dy} : v);
      for (int32_t i = 0; i < out.count(); i++)
        for (const Txyvalues& r : out.getItem(i)->xy)
          for (const xyrec& v : r) got.push_back(v);
      auto order = [](const xyrec& a, const xyrec& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
      };
      for (auto* v : {&want, &got}) {
        std::sort(v->begin(), v->end(), order);
        v->erase(std::unique(v->begin(), v->end()), v->end());
      }
      EXPECT_EQ(got.size(), want.size());
      size_t differ = 0;
      for (size_t i = 0; i < std::min(got.size(), want.size()); i++) differ += !(got[i] == want[i]);
      EXPECT_EQ(differ, 0u);
    }
}

// 1001 on an L whose inner corner lies at mid-height and in the middle of
// the line there, and on a square whose hole's corner does, each beside a
// star that sets the drawing's extent: the points lie strictly inside.
TEST(UtilityVecGeos, PolygonsToPointsBesideAStarLieStrictlyInside) {
  createOs();
  kvtopo::Geos geos;
  std::mt19937 rng(1001);
  std::uniform_real_distribution<double> u(0, 1);
  int outside = 0;
  for (int t = 0; t < 200; t++) {
    const double d = t % 2, s = 10 + std::round(20 * u(rng));
    const ShapesUG shapes = {
        {kvtopo::clockwise({{0, 0}, {0, s}, {s, s}, {s, s / 2}, {s / 2, s / 2}, {s / 2, 0}})},
        {kvtopo::rect(0, 0, s, s),
         kvtopo::clockwise(kvtopo::rect(s / 2, s / 4, s / 2 + 3, s / 2), false)}};
    const ShapesUG moved = movedUG(shapes, d * kFarXUG, d * kFarYUG);
    TgobArray g;
    for (const TpolyXyValues& p : moved) kvtopo::addPoly(g, p);
    kvtopo::addPoly(
        g, {starUG(rng, d * kFarXUG + 50 + 1000 * u(rng), d * kFarYUG + 30 + 1000 * u(rng), 20)});
    TutilityVec e;
    ASSERT_TRUE(e.Transform(g, vec_polygonstopoints));
    for (int32_t i = 0; i < 2; ++i) {
      Tgob* ob = g.getItem(i);
      ASSERT_EQ(ob->fobtype, o_point);
      GEOSGeometry* p = geos.polygon(moved[size_t(i)]);
      GEOSGeometry* pt = geos.point(ob->xy[0][0].x, ob->xy[0][0].y);
      if (GEOSContains_r(geos.h, p, pt) != 1 && outside++ < 5)
        ADD_FAILURE() << "shape " << i << " case " << t << ": (" << ob->xy[0][0].x << ", "
                      << ob->xy[0][0].y << ") not strictly inside";
      geos.free(pt);
      geos.free(p);
    }
  }
  EXPECT_EQ(outside, 0);
}

// Lines to polygons through the utility: each drawing's faces are GEOS's
// polygonize of its noded lines, at the origin and at national-grid
// coordinates, and the lines are gone.
TEST(UtilityVecGeos, LinesToPolygonsGiveTheFacesGeosPolygonizes) {
  createOs();
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    std::vector<Txyvalues> lines;
  };
  const Case cases[] = {
      {"a hash of four lines",
       {{{0, 10}, {40, 10}}, {{0, 30}, {40, 30}}, {{10, 0}, {10, 40}}, {{30, 0}, {30, 40}}}},
      {"a closed line with a line ending on it and a dangle",
       {{{0, 0}, {0, 50}, {50, 50}, {50, 0}, {0, 0}},
        {{0, 25}, {25, 31.25}},
        {{25, 31.25}, {50, 20}},
        {{25, 31.25}, {25, 60}}}},
      {"near-parallel lines crossing at a shallow angle",
       {{{0, 0}, {100, 1}}, {{0, 0.6}, {100, 0.2}}, {{0, -5}, {0, 5}}, {{100, -5}, {100, 5}}}},
      {"three lines crossing close together",
       {{{0, 0}, {60, 60.01}},
        {{0, 60}, {60, 0.02}},
        {{30.05, -10}, {29.95, 70}},
        {{-5, 30}, {65, 30.03}}}},
  };
  for (const Case& c : cases)
    for (const xyrec off : {xyrec{0, 0}, xyrec{kFarXUG, kFarYUG}}) {
      SCOPED_TRACE(std::string(c.id) + (off.x ? " far" : ""));
      std::vector<GEOSGeometry*> ls;
      for (const Txyvalues& l : c.lines) ls.push_back(geos.line(l));
      GEOSGeometry* ml =
          GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
      GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
      const GEOSGeometry* parts[] = {noded};
      GEOSGeometry* polys = GEOSPolygonize_r(geos.h, parts, 1);
      GEOSGeometry* want = GEOSUnaryUnion_r(geos.h, polys);
      TgobArray g;
      for (Txyvalues l : c.lines) {
        for (xyrec& p : l) p = {p.x + off.x, p.y + off.y};
        kvtopo::addLine(g, l);
      }
      g.updateBounds();
      TutilityVec e;
      ASSERT_TRUE(e.Transform(g, vec_linetopolys));
      TpolyPolyXYvalues faces;
      for (int32_t i = 0; i < g.count(); i++) {
        EXPECT_EQ(g.getItem(i)->obType(), o_polyGon);
        faces.push_back(g.getItem(i)->xy);
        for (Txyvalues& r : faces.back())
          for (xyrec& p : r) p = {p.x - off.x, p.y - off.y};
        EXPECT_TRUE(geos.kvgeos::Geos::valid(faces.back()));
      }
      EXPECT_EQ(int(faces.size()), GEOSGetNumGeometries_r(geos.h, polys));
      GEOSGeometry* got = geos.multi(faces);
      EXPECT_LT(geos.areaOf('u', got, want) - geos.areaOf('i', got, want), 1e-6 * geos.area(want));
      for (GEOSGeometry* x : {ml, noded, polys, want, got}) geos.free(x);
    }
}
