// Polygon cleaning judged by GEOS: overlaps removed into a coverage of the
// union, each piece with the values of the lowest-index polygon holding it,
// gaps marked, dropped or merged, slivers merged across their longest
// border; line work to polygons, stitched and noded as GEOS does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_polyTidy.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::rect;
using kvtopo::square;

namespace {

// Crossings are placed on the network's coordinate grid (2^32 steps across
// the drawing), so areas that meet at crossings agree to about 1e-8.
constexpr double kRelPT = 1e-8;

Txyvalues starPT(std::mt19937& rng, double cx, double cy, double r1, double r2, int n) {
  std::uniform_real_distribution<double> rad(r1, r2);
  Txyvalues ring;
  for (int k = 0; k < n; k++) {
    const double a = -2 * M_PI * k / n;
    const double r = rad(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

int32_t namedPT(TgobArray& g, const TpolyXyValues& p, const std::string& name) {
  const int32_t i = addPoly(g, p);
  g.getItem(i)->setcol(0, name);
  return i;
}

double absAreaPT(const Tgob& ob) {
  return std::abs(kvtopo::polyArea(ob.xy));
}

} // namespace

TEST(PolyTidy, TwoOverlappingSquaresGiveThreePiecesTheOverlapToTheFirst) {
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    TgobArray g;
    g.addColumn("name", "", ftString);
    namedPT(g, {square(swapped ? 5 : 0, 0, 10)}, swapped ? "B" : "A");
    namedPT(g, {square(swapped ? 0 : 5, 0, 10)}, swapped ? "A" : "B");
    g.updateBounds();
    TpolyTidy().eliminateOverlaps(g, 0);
    ASSERT_EQ(g.count(), 3);
    const std::string first = swapped ? "B" : "A";
    double firstArea = 0, otherArea = 0;
    for (int32_t i = 0; i < g.count(); i++)
      (g.getItem(i)->getcol(0) == first ? firstArea : otherArea) += absAreaPT(*g.getItem(i));
    EXPECT_NEAR(firstArea, 100, 1e-9);
    EXPECT_NEAR(otherArea, 50, 1e-9);
  }
}

// Random overlapping polygons: no two pieces overlap, together they cover
// exactly the union, each piece has the values of the lowest-index polygon
// holding its interior point.
TEST(PolyTidy, RandomOverlapsBecomeACoverageOfTheUnion) {
  kvtopo::Geos geos;
  std::mt19937 rng(130);
  std::uniform_real_distribution<double> pos(0, 4000);
  TgobArray g;
  g.addColumn("k", "", ftString);
  std::vector<GEOSGeometry*> input;
  const int n = 2000;
  for (int k = 0; k < n; k++) {
    const Txyvalues ring = starPT(rng, pos(rng), pos(rng), 20, 90, 5 + k % 7);
    namedPT(g, {ring}, std::to_string(k));
    input.push_back(geos.polygon({ring}));
  }
  g.updateBounds();
  GEOSGeometry* all = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, input.data(),
                                                  unsigned(input.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, all);
  const double unionArea = geos.area(u);
  TpolyTidy().eliminateOverlaps(g, 0);
  ASSERT_GT(g.count(), n / 2);
  // The pieces and their union.
  std::vector<GEOSGeometry*> pieces;
  double total = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    pieces.push_back(geos.polygon(g.getItem(i)->xy));
    total += geos.area(pieces.back());
  }
  EXPECT_NEAR(total, unionArea, kRelPT * unionArea);
  GEOSGeometry* pc = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, pieces.data(),
                                                 unsigned(pieces.size()));
  GEOSGeometry* pu = GEOSUnaryUnion_r(geos.h, pc);
  GEOSGeometry* x = GEOSSymDifference_r(geos.h, pu, u);
  EXPECT_LT(geos.area(x), kRelPT * unionArea);
  // Pairwise overlaps.
  double overlap = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    const GEOSGeometry* a = GEOSGetGeometryN_r(geos.h, pc, i);
    for (int32_t j = i + 1; j < g.count(); j++) {
      const GEOSGeometry* b = GEOSGetGeometryN_r(geos.h, pc, j);
      double ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
      GEOSGeom_getXMin_r(geos.h, a, &ax1);
      GEOSGeom_getXMax_r(geos.h, a, &ax2);
      GEOSGeom_getXMin_r(geos.h, b, &bx1);
      GEOSGeom_getXMax_r(geos.h, b, &bx2);
      if (ax2 < bx1 || bx2 < ax1) continue;
      GEOSGeom_getYMin_r(geos.h, a, &ay1);
      GEOSGeom_getYMax_r(geos.h, a, &ay2);
      GEOSGeom_getYMin_r(geos.h, b, &by1);
      GEOSGeom_getYMax_r(geos.h, b, &by2);
      if (ay2 < by1 || by2 < ay1) continue;
      GEOSGeometry* ij = GEOSIntersection_r(geos.h, a, b);
      overlap += geos.area(ij);
      geos.free(ij);
    }
  }
  EXPECT_LT(overlap, 1e-9 * unionArea);
  // Values: the lowest-index input polygon holding the piece's interior point.
  int wrong = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    GEOSGeometry* p = GEOSPointOnSurface_r(geos.h, GEOSGetGeometryN_r(geos.h, pc, i));
    int want = -1;
    for (int k = 0; k < n && want < 0; k++)
      if (GEOSContains_r(geos.h, input[size_t(k)], p) == 1) want = k;
    geos.free(p);
    if (std::to_string(want) != g.getItem(i)->getcol(0)) wrong++;
  }
  EXPECT_EQ(wrong, 0);
  geos.free(x);
  geos.free(pu);
  geos.free(pc);
  geos.free(u);
  geos.free(all);
}

TEST(PolyTidy, ANarrowVergeSurvivesAndGapsAreMarkedDroppedOrMerged) {
  // A verge 1,000 long and 0.5 wide half under a field.
  {
    TgobArray g;
    g.addColumn("name", "", ftString);
    namedPT(g, {rect(0, 0, 1000, 0.5)}, "verge");
    namedPT(g, {rect(400, -100, 600, 0.25)}, "field");
    g.updateBounds();
    TpolyTidy().eliminateOverlaps(g, 0);
    double verge = 0;
    for (int32_t i = 0; i < g.count(); i++)
      if (g.getItem(i)->getcol(0) == "verge") verge += absAreaPT(*g.getItem(i));
    EXPECT_NEAR(verge, 500, 1e-5);
  }
  // Three polygons round a 10 x 10 gap.
  struct Case {
    double minSliver;
    int32_t count;
    int gaps;
  };
  for (const Case c : {Case{0, 3, 0}, Case{-1, 4, 1}, Case{150, 3, 0}}) {
    SCOPED_TRACE(c.minSliver);
    TgobArray g;
    g.addColumn("name", "", ftString);
    namedPT(g, {rect(0, 0, 30, 10)}, "south");
    namedPT(g, {rect(0, 10, 10, 30)}, "west");
    // The east-and-north piece: an L round the gap, with the longest border on the gap.
    namedPT(g, {{{10, 20}, {10, 30}, {30, 30}, {30, 10}, {20, 10}, {20, 20}, {10, 20}}}, "ell");
    g.updateBounds();
    TpolyTidy().eliminateOverlaps(g, c.minSliver);
    EXPECT_EQ(g.count(), c.count);
    int gaps = 0;
    double total = 0;
    for (int32_t i = 0; i < g.count(); i++) {
      gaps += g.getItem(i)->styleNumber == tidy_gapStyle;
      total += absAreaPT(*g.getItem(i));
    }
    EXPECT_EQ(gaps, c.gaps);
    EXPECT_NEAR(total, c.minSliver == 0 ? 800 : 900, 1e-9);
  }
}

TEST(PolyTidy, ASliverMergesAcrossItsLongestBorderAndOtherObjectsStay) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  namedPT(g, {rect(0, 0, 100, 100)}, "big");
  namedPT(g, {rect(100, 0, 200, 100)}, "right");
  // A thin strip over the border of the two, mostly on the right square's side.
  namedPT(g, {rect(98, 0, 101, 100)}, "strip");
  const int32_t line = addLine(g, {{0, 200}, {100, 250}});
  g.add(o_point, Txyvalues{{5, 5}});
  g.add(o_text, Txyvalues{{6, 6}});
  g.updateBounds();
  const Txyvalues lineXY = g.getItem(line)->xy[0];
  TpolyTidy().eliminateOverlaps(g, 1000);
  // The line, point and text first, as they were.
  ASSERT_GE(g.count(), 5);
  EXPECT_EQ(g.getItem(0)->xy[0], lineXY);
  EXPECT_EQ(g.getItem(1)->obType(), o_point);
  EXPECT_EQ(g.getItem(2)->obType(), o_text);
  // The strip's own piece (100 x 1 on the right square's ground) is under
  // 1000 and merges into its neighbour: no piece is left with its name.
  double big = 0, right = 0;
  for (int32_t i = 3; i < g.count(); i++) {
    const std::string n = g.getItem(i)->getcol(0);
    EXPECT_NE(n, "strip");
    (n == "big" ? big : right) += absAreaPT(*g.getItem(i));
  }
  EXPECT_NEAR(big + right, 20000, 1e-9);
}

TEST(PolyTidy, LineWorkBecomesPolygonsAsGeosPolygonizesIt) {
  kvtopo::Geos geos;
  std::mt19937 rng(1300);
  std::uniform_real_distribution<double> pos(0, 100);
  for (const bool dangles : {false, true}) {
    SCOPED_TRACE(dangles);
    TgobArray g;
    std::vector<GEOSGeometry*> ls;
    for (int k = 0; k < 25; k++) {
      Txyvalues l{{pos(rng), pos(rng)}, {pos(rng), pos(rng)}, {pos(rng), pos(rng)}};
      addLine(g, l);
      ls.push_back(geos.line(l));
    }
    g.add(o_point, Txyvalues{{50, 50}});
    g.updateBounds();
    GEOSGeometry* ml =
        GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
    const GEOSGeometry* parts[] = {noded};
    GEOSGeometry* polys = GEOSPolygonize_r(geos.h, parts, 1);
    const double want = geos.area(polys);
    const int wantCount = GEOSGetNumGeometries_r(geos.h, polys);
    TpolyTidy().linesToPolygons(g, dangles);
    double got = 0;
    int count = 0, points = 0;
    for (int32_t i = 0; i < g.count(); i++) {
      if (g.getItem(i)->obType() == o_point) points++;
      if (g.getItem(i)->obType() != o_polyGon) continue;
      got += absAreaPT(*g.getItem(i));
      count++;
    }
    EXPECT_EQ(points, 1);
    EXPECT_EQ(count, wantCount);
    EXPECT_NEAR(got, want, 1e-9 * want);
    geos.free(polys);
    geos.free(noded);
    geos.free(ml);
  }
}

TEST(PolyTidy, StitchingAndNodingAgreeWithGeos) {
  kvtopo::Geos geos;
  // Stitch: a chain of pieces whose ends meet, in shuffled order and direction.
  {
    TgobArray g;
    const std::vector<Txyvalues> pieces = {
        {{10, 0}, {20, 5}}, {{0, 0}, {10, 0}}, {{30, 0}, {20, 5}}, {{50, 50}, {60, 60}}};
    std::vector<GEOSGeometry*> ls;
    for (const Txyvalues& p : pieces) {
      addLine(g, p);
      ls.push_back(geos.line(p));
    }
    g.updateBounds();
    GEOSGeometry* ml =
        GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
    GEOSGeometry* merged = GEOSLineMerge_r(geos.h, ml);
    TpolyTidy().stitchLines(g, 0);
    EXPECT_EQ(g.count(), GEOSGetNumGeometries_r(geos.h, merged));
    double len = 0;
    for (int32_t i = 0; i < g.count(); i++) len += getLineman().linelength(g.getItem(i)->xy[0]);
    EXPECT_NEAR(len, geos.length(merged), 1e-9);
    geos.free(merged);
    geos.free(ml);
  }
  // Spaghetti: outlines of overlapping polygons broken at every crossing.
  {
    TgobArray g;
    addPoly(g, {square(0, 0, 10)});
    addPoly(g, {square(5, 5, 10)});
    addLine(g, {{-5, 2}, {20, 2}});
    g.updateBounds();
    std::vector<GEOSGeometry*> ls;
    for (int32_t i = 0; i < g.count(); i++) ls.push_back(geos.line(g.getItem(i)->xy[0]));
    GEOSGeometry* ml =
        GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
    TpolyTidy().spaghettiLines(g);
    int segments = 0;
    double len = 0;
    for (int32_t i = 0; i < g.count(); i++) {
      ASSERT_EQ(g.getItem(i)->obType(), o_line);
      segments += int(g.getItem(i)->xy[0].size()) - 1;
      len += getLineman().linelength(g.getItem(i)->xy[0]);
    }
    int want = 0;
    for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, noded); k++)
      want += GEOSGeomGetNumPoints_r(geos.h, GEOSGetGeometryN_r(geos.h, noded, k)) - 1;
    EXPECT_EQ(segments, want);
    EXPECT_NEAR(len, geos.length(noded), 1e-9);
    geos.free(noded);
    geos.free(ml);
  }
}

namespace {

// Seeded line work of the kinds that trouble a noder: random polylines,
// near-parallel pairs, three lines crossing close together, lines that end
// on another line, and lines between grid points that share vertices.
TpolyXyValues lineWorkPT(std::mt19937& rng, double ox, double oy) {
  std::uniform_real_distribution<double> pos(0, 100), unit(0, 1);
  auto grid = [&] { return double(rng() % 11) * 10; };
  TpolyXyValues lines;
  const int n = 4 + int(rng() % 10);
  for (int i = 0; i < n; i++) {
    switch (rng() % 8) {
    case 0: { // a random polyline
      Txyvalues l;
      const int pts = 2 + int(rng() % 4);
      for (int k = 0; k < pts; k++) l.push_back({pos(rng), pos(rng)});
      lines.push_back(l);
      break;
    }
    case 1: { // a line and a near-parallel one, nearly on it
      const xyrec a{pos(rng), pos(rng)}, b{pos(rng), pos(rng)};
      const double e = std::pow(10.0, -1 - 1.3 * unit(rng));
      lines.push_back({a, b});
      lines.push_back({{a.x + e, a.y - e}, {b.x - e * unit(rng), b.y + e}});
      break;
    }
    case 2: { // three lines crossing within a small distance
      const xyrec c{pos(rng), pos(rng)};
      const double e = std::pow(10.0, -1 - 1.3 * unit(rng));
      for (int k = 0; k < 3; k++) {
        const double a = M_PI * unit(rng), r = 20 + 30 * unit(rng);
        const double cx = c.x + e * unit(rng), cy = c.y + e * unit(rng);
        lines.push_back({{cx - r * std::cos(a), cy - r * std::sin(a)},
                         {cx + r * std::cos(a), cy + r * std::sin(a)}});
      }
      break;
    }
    case 3: { // lines that end on a line between grid points, exactly
      const xyrec a{grid(), grid()}, b{grid(), grid()};
      if (a == b) break;
      lines.push_back({a, b});
      const double t = double(1 + rng() % 15) / 16;
      const xyrec p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      lines.push_back({{pos(rng), pos(rng)}, p});
      if (rng() % 2) lines.push_back({p, {pos(rng), pos(rng)}});
      break;
    }
    case 5: { // a closed ring drawn as a line, at times twice, once reversed
      const double x = pos(rng), y = pos(rng), r = 2 + 20 * unit(rng);
      Txyvalues l;
      const int n = 3 + int(rng() % 5);
      for (int k = 0; k < n; k++)
        l.push_back({x + r * std::cos(2 * M_PI * k / n), y + r * std::sin(2 * M_PI * k / n)});
      l.push_back(l.front());
      lines.push_back(l);
      if (rng() % 3 == 0) lines.push_back(Txyvalues(l.rbegin(), l.rend()));
      break;
    }
    case 6: { // pieces of one line between grid points that overlap it
      const xyrec a{grid(), grid()}, b{grid(), grid()};
      if (a == b) break;
      auto at = [&](double t) { return xyrec{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
      lines.push_back({a, b});
      const double t1 = double(rng() % 16) / 16, t2 = double(1 + rng() % 16) / 16;
      if (t1 != t2) lines.push_back({at(t1), at(t2)});
      break;
    }
    case 7: { // a line through vertices of lines already drawn
      if (lines.empty()) break;
      Txyvalues l;
      for (int k = 0; k < 3; k++) {
        const Txyvalues& from = lines[rng() % lines.size()];
        const xyrec p = from[rng() % from.size()];
        if (l.empty() || !(l.back() == p)) l.push_back(p);
      }
      if (l.size() >= 2) lines.push_back(l);
      break;
    }
    default: { // lines between grid points
      Txyvalues l;
      const int pts = 2 + int(rng() % 4);
      for (int k = 0; k < pts; k++) {
        const xyrec p{grid(), grid()};
        if (l.empty() || !(l.back() == p)) l.push_back(p);
      }
      if (l.size() >= 2) lines.push_back(l);
    }
    }
  }
  for (Txyvalues& l : lines)
    for (xyrec& p : l) p = {p.x + ox, p.y + oy};
  return lines;
}

// Whether a vertex of one line lies within the tidy's snap (1 mm) of another
// line without lying on it: the tidy joins them there, where GEOS does not.
bool inSnapBandPT(const TpolyXyValues& lines) {
  auto dist = [](const xyrec& p, const xyrec& a, const xyrec& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  };
  for (size_t i = 0; i < lines.size(); i++)
    for (size_t j = 0; j < lines.size(); j++)
      for (const xyrec& p : lines[i])
        for (size_t k = 0; k + 1 < lines[j].size(); k++) {
          if (i == j && (p == lines[j][k] || p == lines[j][k + 1])) continue;
          const double d = dist(p, lines[j][k], lines[j][k + 1]);
          if (d > 1e-9 && d < 0.002) return true;
        }
  return false;
}

} // namespace

// Line work to polygons against GEOS's polygonize of its own noding. The
// same lines moved to national-grid coordinates and beyond must give the same
// faces, moved: GEOS judges them at the origin, where its noding is exact
// enough (far out it misses crossings of near-parallel lines and leaves
// faces out). Every face is valid.
TEST(PolyTidy, SeededLineWorkBecomesWhatGeosPolygonizes) {
  kvtopo::Geos geos;
  const int runs = 400;
  const uint32_t seed0 = 5000;
  int bad = 0, cases = 0;
  for (int t = 0; t < runs; t++) {
    std::mt19937 rng(seed0 + uint32_t(t));
    const TpolyXyValues lines = lineWorkPT(rng, 0, 0);
    if (inSnapBandPT(lines)) continue;
    std::vector<GEOSGeometry*> ls;
    for (const Txyvalues& l : lines) ls.push_back(geos.line(l));
    GEOSGeometry* ml =
        GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
    GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
    if (!noded) { // GEOS's noder gives up on a few of these
      geos.free(ml);
      continue;
    }
    const GEOSGeometry* parts[] = {noded};
    GEOSGeometry* polys = GEOSPolygonize_r(geos.h, parts, 1);
    GEOSGeometry* want = GEOSUnaryUnion_r(geos.h, polys);
    const double wantArea = geos.area(polys);
    for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, {700000.0, 1200000.0}, {-1e6, -1e6}})
      for (const bool dangles : {false, true}) {
        cases++;
        TgobArray g;
        for (Txyvalues l : lines) {
          for (xyrec& v : l) v = {v.x + ox, v.y + oy};
          addLine(g, l);
        }
        g.updateBounds();
        TpolyTidy().linesToPolygons(g, dangles);
        korvane::TpolyPolyXYvalues faces;
        bool valid = true;
        for (int32_t i = 0; i < g.count(); i++)
          if (g.getItem(i)->obType() == o_polyGon) {
            faces.push_back(g.getItem(i)->xy);
            valid = valid && geos.kvgeos::Geos::valid(faces.back());
            for (Txyvalues& r : faces.back())
              for (xyrec& v : r) v = {v.x - ox, v.y - oy};
          }
        GEOSGeometry* got = geos.multi(faces);
        const double err = geos.areaOf('u', got, want) - geos.areaOf('i', got, want);
        if (err > 1e-6 * std::max(wantArea, 1.0) || !valid) {
          if (bad++ < 20)
            std::cerr << "seed " << seed0 + uint32_t(t) << " at " << ox << " dangles " << dangles
                      << " error " << err << " missing " << geos.areaOf('d', want, got) << " of "
                      << wantArea << (valid ? "" : " invalid") << "\n";
        }
        geos.free(got);
      }
    for (GEOSGeometry* x : {ml, noded, polys, want}) geos.free(x);
  }
  EXPECT_GT(cases, 2000); // (few drawings are left out)
  EXPECT_EQ(bad, 0);
}
