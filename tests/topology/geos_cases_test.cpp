// Shapes that once gave plainly wrong answers, each judged by GEOS near the
// origin and at national-grid coordinates: bands of polygons whose rings
// touch, the overlay of two drawings whose crossings lie micrometres apart,
// and a seeded generator of touching rings, reflex corners and holes that
// touch their shells for the bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_bufferPolys.h"
#include "topology/r_linkBase.h"
#include "topology/r_twoFiles.h"

using namespace korvane;

namespace {

constexpr double kFarXGC = 700000, kFarYGC = 1200000;

// The polygons of a WKT polygon, multipolygon or collection of polygons.
std::vector<TpolyXyValues> polygonsGC(kvtopo::Geos& geos, const std::string& wkt) {
  GEOSWKTReader* r = GEOSWKTReader_create_r(geos.h);
  GEOSGeometry* g = GEOSWKTReader_read_r(geos.h, r, wkt.c_str());
  GEOSWKTReader_destroy_r(geos.h, r);
  std::vector<TpolyXyValues> out;
  if (!g) return out;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, g); i++)
    out.push_back(geos.rings(GEOSGetGeometryN_r(geos.h, g, i)));
  geos.free(g);
  return out;
}

std::vector<TpolyXyValues> movedGC(std::vector<TpolyXyValues> polys, double dx, double dy) {
  for (TpolyXyValues& p : polys)
    for (Txyvalues& r : p)
      for (xyrec& v : r) v = {v.x + dx, v.y + dy};
  return polys;
}

GEOSGeometry* unionGC(kvtopo::Geos& geos, const std::vector<TpolyXyValues>& polys) {
  std::vector<GEOSGeometry*> parts;
  for (const TpolyXyValues& p : polys) parts.push_back(geos.polygon(p));
  GEOSGeometry* c = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                unsigned(parts.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
  geos.free(c);
  return u;
}

// The area of the symmetric difference of the drawing's polygons (as one
// union) and want, over want's area; every polygon valid.
double mismatchGC(kvtopo::Geos& geos, TgobArray& ours, const GEOSGeometry* want, bool& valid) {
  std::vector<TpolyXyValues> polys;
  for (int32_t i = 0; i < ours.count(); i++) {
    polys.push_back(ours.getItem(i)->xy);
    GEOSGeometry* one = geos.polygon(polys.back());
    valid = valid && geos.valid(one);
    geos.free(one);
  }
  GEOSGeometry* u = unionGC(geos, polys);
  GEOSGeometry* x = GEOSSymDifference_r(geos.h, u, want);
  const double r = geos.area(x) / std::max(geos.area(want), 1e-300);
  geos.free(x);
  geos.free(u);
  return r;
}

struct BandsGC {
  double band = 0, core = 0, zone = 0; // mismatches against GEOS
  bool valid = true;
};

// The inner band, its core and the outer zone of one polygon at width w,
// against GEOS's P - buffer(P, -w), buffer(P, -w) and buffer(P, w) - P.
BandsGC bandsGC(kvtopo::Geos& geos, const TpolyXyValues& p, double w) {
  GEOSGeometry* P = geos.polygon(p);
  GEOSGeometry* core = GEOSBuffer_r(geos.h, P, -w, 6);
  GEOSGeometry* grown = GEOSBuffer_r(geos.h, P, w, 6);
  GEOSGeometry* band = GEOSDifference_r(geos.h, P, core);
  GEOSGeometry* zone = GEOSDifference_r(geos.h, grown, P);
  TgobArray g;
  kvtopo::addPoly(g, p);
  BandsGC r;
  TbufferPolys bp;
  TgobArray inner, both, outer;
  bp.PolygonBuffers(g, col_none, w, inner, false);
  bp.PolygonBuffers(g, col_none, w, both, true);
  bp.ExternalBuffers(g, col_none, w, outer);
  r.band = mismatchGC(geos, inner, band, r.valid);
  TgobArray coreOnly;
  for (int32_t i = inner.count(); i < both.count(); i++)
    coreOnly.add(o_polyGon, both.getItem(i)->xy);
  r.core = geos.area(core) > 0 ? mismatchGC(geos, coreOnly, core, r.valid) : coreOnly.count();
  r.zone = mismatchGC(geos, outer, zone, r.valid);
  for (GEOSGeometry* x : {P, core, grown, band, zone}) geos.free(x);
  return r;
}

// A random ring on a 10-unit lattice of the square (0, 0)-(s, s): a stack of
// columns, so that it has reflex corners and horizontal edges at the heights
// of its neighbours' vertices.
Txyvalues columnsGC(std::mt19937& rng, double s) {
  const int n = 2 + int(rng() % 5);
  const double w = s / n;
  Txyvalues ring{{0, 0}};
  for (int i = 0; i < n; i++) {
    const double h = 10 * double(1 + rng() % unsigned(s / 10));
    ring.push_back({i * w, h});
    ring.push_back({(i + 1) * w, h});
  }
  ring.push_back({s, 0});
  return kvtopo::clockwise(ring);
}

} // namespace

// A hole that touches its shell at the middle of the shell's first edge, or
// at a vertex, or along an edge, and two holes that touch each other: the
// band, core and zone are GEOS's, whichever vertex each ring starts at.
TEST(GeosCases, BandsOfPolygonsWhoseRingsTouch) {
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    const char* wkt;
    double width;
  };
  const Case cases[] = {
      {"hole touching the middle of the shell's first edge",
       "POLYGON((0 0,0 100,100 100,100 0,0 0),(0 50,30 40,30 60,0 50))", 5},
      {"the same, band past the hole",
       "POLYGON((0 0,0 100,100 100,100 0,0 0),(0 50,30 40,30 60,0 50))", 20},
      {"the same, shell started elsewhere",
       "POLYGON((100 100,100 0,0 0,0 100,100 100),(0 50,30 40,30 60,0 50))", 5},
      {"hole touching at a shell vertex",
       "POLYGON((0 0,0 100,100 100,100 0,0 0),(0 0,40 20,20 40,0 0))", 5},
      {"hole along part of the shell's edge",
       "POLYGON((0 0,0 100,100 100,100 0,0 0),(0 30,0 70,30 50,0 30))", 8},
      {"two holes touching at a point",
       "POLYGON((0 0,0 100,100 100,100 0,0 0),(20 20,20 50,50 50,20 20),"
       "(50 50,80 50,80 80,50 50))",
       6},
  };
  for (const Case& c : cases) {
    const std::vector<TpolyXyValues> here = polygonsGC(geos, c.wkt);
    ASSERT_EQ(here.size(), 1u) << c.id;
    for (const double d : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << c.id << (d ? " at national-grid coordinates" : ""));
      const TpolyXyValues p = movedGC(here, d * kFarXGC, d * kFarYGC)[0];
      const BandsGC r = bandsGC(geos, p, c.width);
      EXPECT_LT(r.band, 1e-6);
      EXPECT_LT(r.core, 1e-6);
      EXPECT_LT(r.zone, 1e-6);
      EXPECT_TRUE(r.valid);
    }
  }
}

// Seeded shapes: stacks of columns (reflex corners, horizontal edges), L
// shapes and squares whose reflex corner or hole corner lies where the label
// line meets it, holes touching the shell at a vertex or in the middle of
// its first edge, holes touching each other, and shells started at every
// vertex. No band, core or zone differs from GEOS's, and every label point
// lies strictly inside, also once a drawing's grid has moved the vertices
// (the polygon beside a star that sets the drawing's extent).
TEST(GeosCases, SeededTouchingRingsGiveGeosBandsAndInnerSeedPoints) {
  kvtopo::Geos geos;
  std::mt19937 rng(166);
  int wrong = 0, cases = 0, seedsWrong = 0, seeds = 0, invalid = 0;
  auto seedInside = [&](const TpolyXyValues& q, const char* how) {
    double x = 0, y = 0;
    seeds++;
    const bool found = getLineman().seedPoint(x, y, q);
    GEOSGeometry* P = geos.polygon(q);
    GEOSGeometry* pt = geos.point(x, y);
    const bool inside = found && GEOSContains_r(geos.h, P, pt) == 1;
    geos.free(pt);
    geos.free(P);
    if (!inside && seedsWrong++ < 5)
      ADD_FAILURE() << how << ": seed (" << x << ", " << y << ") not strictly inside";
  };
  std::uniform_real_distribution<double> unit(0.2, 0.8);
  for (int t = 0; t < 1000; t++) {
    const double s = 100;
    TpolyXyValues p;
    xyrec touch{s / 2, 0}, top{s / 2 + 10, 5};
    size_t start = size_t(t); // the shell's first vertex, modulo its size
    switch (t % 4) {
    case 0:
    case 1: {
      // Columns with a triangle hole touching the shell at a reflex corner
      // (0), on the base or in the middle of the shell's first edge (1).
      const Txyvalues shell = columnsGC(rng, s);
      p.push_back(shell);
      Txyvalues hole{touch, top, {touch.x - 5, 5}};
      for (size_t i = 1; t % 4 == 0 && i + 2 < shell.size(); i++) {
        const xyrec& c = shell[i];
        const xyrec& d = shell[i + 1];
        // Clockwise, the columns' tops run left to right: a rise from one
        // top to the next is a reflex corner at the lower one's end.
        if (c.x == d.x && d.y > c.y && c.y >= 10) {
          touch = c;
          top = {c.x + 2, c.y - 5};
          hole = {touch, top, {c.x - 3, c.y - 4}};
          break;
        }
      }
      if (t % 8 == 5) {
        touch = {10 + 10 * double(rng() % 3), 0};
        top = {touch.x + 10, 5};
        hole = {touch, top, {touch.x - 5, 5}};
      } else if (t % 4 == 1) {
        // On the middle of the first edge, which runs up the left side.
        touch = {0, shell[1].y / 2};
        top = {4, touch.y + 2};
        hole = {touch, {4, touch.y - 2}, top};
        start = 0;
      }
      p.push_back(kvtopo::clockwise(hole, false));
      break;
    }
    case 2: {
      // An L whose reflex corner lies at mid-height and in the middle of
      // the line there, half of them with a hole touching that corner.
      const double w = 10 * std::round(10 * unit(rng)) + 20, h = 2 * std::round(40 * unit(rng));
      touch = {w / 2, h / 2};
      top = {w / 2 + 2, h / 2 + 3};
      p.push_back(kvtopo::clockwise({{0, 0}, {0, h}, {w, h}, {w, h / 2}, touch, {w / 2, 0}}));
      if (t % 8 == 2) p.push_back(kvtopo::clockwise({touch, top, {w / 2 - 2, h / 2 + 4}}, false));
      break;
    }
    default: {
      // A square whose hole's top edge lies at mid-height with its corner
      // in the middle of the line there; the hole touches the shell.
      const double a = std::round(30 * unit(rng)), c = std::round(30 * unit(rng));
      touch = {s / 2, s / 2};
      top = {s / 2 + a, s / 2};
      p.push_back(kvtopo::rect(0, 0, s, s));
      p.push_back(kvtopo::clockwise(
          {touch, top, {s / 2 + a, s / 2 - c}, {s, s / 2 - c - 5}, {s / 2, s / 2 - c}}, false));
      break;
    }
    }
    if (t % 3 == 0)
      p.push_back(
          kvtopo::clockwise({top, {top.x + 3, top.y + 1.5}, {top.x + 1, top.y + 2.5}}, false));
    Txyvalues& r = p[0];
    r.pop_back();
    std::rotate(r.begin(), r.begin() + long(start % r.size()), r.end());
    r.push_back(r.front());
    GEOSGeometry* P = geos.polygon(p);
    const bool ok = GEOSisValid_r(geos.h, P) == 1;
    invalid += !ok;
    geos.free(P);
    if (!ok) continue;
    for (const double d : {0.0, 1.0}) {
      const TpolyXyValues q = movedGC({p}, d * kFarXGC, d * kFarYGC)[0];
      seedInside(q, d ? "far" : "here");
      // Beside a star some way off, on the drawing's grid.
      TgobArray g;
      kvtopo::addPoly(g, q);
      const double off = 1000 + 50000 * double(rng() % 20);
      Txyvalues star;
      for (int k = 0; k < 10; k++) {
        const double a = -2 * M_PI * k / 10, rad = k % 2 ? 40 : 100;
        star.push_back({q[0][0].x + off + rad * std::cos(a), q[0][0].y + off + rad * std::sin(a)});
      }
      kvtopo::addPoly(g, {kvtopo::clockwise(star)});
      tidyCoordinates(g);
      seedInside(g.getItem(0)->xy, d ? "far, on the grid" : "here, on the grid");
    }
    // The bands of the first shapes: they take longer.
    for (const double w : {2.0, 4.5}) {
      if (t >= 120) break;
      for (const double d : {0.0, 1.0}) {
        const TpolyXyValues q = movedGC({p}, d * kFarXGC, d * kFarYGC)[0];
        const BandsGC b = bandsGC(geos, q, w);
        cases++;
        if (b.band < 1e-6 && b.core < 1e-6 && b.zone < 1e-6 && b.valid) continue;
        if (wrong++ < 5)
          ADD_FAILURE() << "case " << t << " width " << w << (d ? " far" : "") << ": band "
                        << b.band << " core " << b.core << " zone " << b.zone;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(seedsWrong, 0);
  EXPECT_EQ(invalid, 0);
}

// Two drawings whose boundaries cross twice 17 micrometres apart beside a
// hole of A: every piece's numbers say what GEOS says of a point inside it,
// and the pieces of each kind have GEOS's area.
TEST(GeosCases, OverlayOfDrawingsWithCrossingsMicrometresApart) {
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    const char* a;
    const char* b;
  };
  // Drawn at national-grid coordinates; moved to the origin exactly.
  const Case cases[] = {
      {"nested squares with holes and a nine-sided polygon",
       "GEOMETRYCOLLECTION(POLYGON((700000.0 1200000.0,700000.0 1200241.2539662032,"
       "700241.2539662033 1200241.2539662032,700241.2539662033 1200000.0,700000.0 1200000.0),"
       "(700024.1253966204 1200024.1253966202,700024.1253966204 1200217.128569583,"
       "700217.128569583 1200217.128569583,700217.128569583 1200024.1253966202,"
       "700024.1253966204 1200024.1253966202)),POLYGON((700048.2507932406 1200048.2507932407,"
       "700048.2507932406 1200193.0031729627,700193.0031729626 1200193.0031729627,"
       "700193.0031729626 1200048.2507932407,700048.2507932406 1200048.2507932407),"
       "(700072.376189861 1200072.376189861,700072.376189861 1200168.8777763422,"
       "700168.8777763423 1200168.8777763422,700168.8777763423 1200072.376189861,"
       "700072.376189861 1200072.376189861)),POLYGON((700096.5015864813 1200096.5015864812,"
       "700096.5015864813 1200144.752379722,700144.752379722 1200144.752379722,"
       "700144.752379722 1200096.5015864812,700096.5015864813 1200096.5015864812)))",
       "POLYGON((700224.2194057496 1200085.8589307135,700222.0177088964 1200160.2638693887,"
       "700149.5776344575 1200177.9167568556,700067.3327836113 1200200.1960598961,"
       "700056.6692689346 1200113.7667440574,700022.8734341232 1200045.650439456,"
       "700066.6463922649 1199970.3329368448,700157.1434786691 1199950.8930698438,"
       "700206.9168525363 1200024.1251150402,700224.2194057496 1200085.8589307135))"},
  };
  for (const Case& c : cases) {
    const std::vector<TpolyXyValues> a0 = polygonsGC(geos, c.a), b0 = polygonsGC(geos, c.b);
    ASSERT_FALSE(a0.empty());
    ASSERT_FALSE(b0.empty());
    for (const double d : {-1.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << c.id << (d ? " at the origin" : ""));
      const auto pa = movedGC(a0, d * kFarXGC, d * kFarYGC);
      const auto pb = movedGC(b0, d * kFarXGC, d * kFarYGC);
      TgobArray a, b;
      for (const TpolyXyValues& p : pa) kvtopo::addPoly(a, p);
      for (const TpolyXyValues& p : pb) kvtopo::addPoly(b, p);
      GEOSGeometry* ga = unionGC(geos, pa);
      GEOSGeometry* gb = unionGC(geos, pb);
      TtwoFiles tf;
      ASSERT_TRUE(tf.intersect(a, b));
      TgobArray& all = tf.allPolys();
      double area[2][2] = {{0, 0}, {0, 0}};
      int mislabelled = 0;
      for (int32_t i = 0; i < all.count(); i++) {
        Tgob* ob = all.getItem(i);
        const bool inA = ob->getcol(0) != "-1", inB = ob->getcol(1) != "-1";
        GEOSGeometry* piece = geos.polygon(ob->xy);
        GEOSGeometry* pt = GEOSPointOnSurface_r(geos.h, piece);
        const bool geosA = GEOSContains_r(geos.h, ga, pt) == 1;
        const bool geosB = GEOSContains_r(geos.h, gb, pt) == 1;
        if (geosA != inA || geosB != inB) {
          mislabelled++;
          ADD_FAILURE() << "piece " << i << " of " << std::fabs(kvtopo::polyArea(ob->xy))
                        << " labelled A " << inA << " B " << inB << ", GEOS A " << geosA << " B "
                        << geosB;
        }
        area[inA][inB] += geos.area(piece);
        geos.free(pt);
        geos.free(piece);
      }
      EXPECT_EQ(mislabelled, 0);
      const double tol = 1e-6 * geos.area(ga);
      EXPECT_NEAR(area[1][0], geos.areaOf('d', ga, gb), tol);
      EXPECT_NEAR(area[1][1], geos.areaOf('i', ga, gb), tol);
      EXPECT_NEAR(area[0][1], geos.areaOf('d', gb, ga), tol);
      geos.free(ga);
      geos.free(gb);
    }
  }
}

// Stars banded at a width just under their inscribed radius (found by GEOS),
// near the origin and at national-grid coordinates: the little core left is
// GEOS's, bounded by the chords of the arcs round the reflex corners.
TEST(GeosCases, CoresOfStarsAtWidthsJustUnderTheirInscribedRadius) {
  kvtopo::Geos geos;
  std::mt19937 rng(1000);
  std::uniform_real_distribution<double> rad(20, 150);
  int wrong = 0;
  for (int t = 0; t < 300; t++) {
    const int k = 5 + t % 23;
    Txyvalues ring;
    for (int i = 0; i < k; i++) {
      const double a = -2 * M_PI * i / k, r = rad(rng);
      ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    ring.push_back(ring.front());
    GEOSGeometry* P = geos.polygon({ring});
    double lo = 0, hi = 150; // the largest width GEOS leaves a core at
    for (int it = 0; it < 40; it++) {
      const double mid = (lo + hi) / 2;
      GEOSGeometry* c = GEOSBuffer_r(geos.h, P, -mid, 6);
      (geos.area(c) > 0 ? lo : hi) = mid;
      geos.free(c);
    }
    const double w = lo * (0.9 + 0.009 * (t % 10));
    GEOSGeometry* core = GEOSBuffer_r(geos.h, P, -w, 6);
    const double want = geos.area(core);
    geos.free(core);
    geos.free(P);
    for (const double d : {0.0, 1.0}) {
      Txyvalues r = ring;
      for (xyrec& p : r) p = {p.x + d * kFarXGC, p.y + d * kFarYGC};
      TgobArray g;
      kvtopo::addPoly(g, {r});
      TbufferPolys bp;
      TgobArray band, both;
      bp.PolygonBuffers(g, col_none, w, band, false);
      bp.PolygonBuffers(g, col_none, w, both, true);
      double got = 0;
      for (int32_t i = band.count(); i < both.count(); i++)
        got += kvtopo::polyArea(both.getItem(i)->xy);
      if (std::fabs(got - want) <= 0.005 * want + 1e-6) continue;
      if (wrong++ < 5)
        ADD_FAILURE() << "star " << t << " width " << w << (d ? " far" : "") << ": core " << got
                      << ", GEOS " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}
