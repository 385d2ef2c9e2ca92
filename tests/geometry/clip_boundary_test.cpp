// The clipper where map data lives, judged by GEOS: boundaries that touch or
// share edges (map sheets, tiles, parcels), collinear edges, and features of
// a millimetre at national-grid coordinates. Areas must equal GEOS's
// intersection to 1e-9 of the subject's area and every output polygon must be
// valid for GEOS.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "tests/geometry/geos_judge.h"

using namespace korvane;

namespace {

constexpr int32_t kPoly = Tclipper::ob_polyGon;
constexpr double gx = 650000, gy = 1200000; // a place on the national grid, metres

using kvgeos::Geos;

// Closed clockwise rectangle (y up).
Txyvalues rect(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

Txyvalues reversed(Txyvalues r) {
  std::reverse(r.begin(), r.end());
  return r;
}

TpolyXyValues shifted(TpolyXyValues p, double dx, double dy) {
  for (Txyvalues& r : p)
    for (xyrec& q : r) q.x += dx, q.y += dy;
  return p;
}

enum class Clip { box, loop, polygon };

struct Outcome {
  int32_t code = 0;
  double area = 0;
  bool valid = true;
  std::string invalid; // the first invalid output, as text
};

// Clips subject to clip (a box is clip[0]'s bounds) and measures the result.
Outcome clipAndMeasure(Geos& g, Tclipper& c, Clip how, const TpolyXyValues& clip,
                       const TpolyXyValues& subject) {
  Outcome o;
  TlineMan& lm = getLineman();
  switch (how) {
  case Clip::box: {
    double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
    lm.bounds(x1, y1, x2, y2, clip[0]);
    o.code = c.clipToBox(x1, y1, x2, y2, subject, kPoly);
    break;
  }
  case Clip::loop:
    o.code = c.clipToLoop(clip[0], subject, kPoly);
    break;
  case Clip::polygon:
    o.code = c.clipToPolygon(clip, subject, kPoly);
    break;
  }
  if (o.code == 4) {
    o.area = std::abs(lm.area(subject));
  } else if (o.code == 1 && how == Clip::polygon) {
    o.area = std::abs(lm.area(clip));
  } else if (o.code == 1 || o.code == 3) {
    for (const TpolyXyValues& p : c.results) {
      o.area += lm.area(p);
      if (o.valid && !g.valid(p)) {
        o.valid = false;
        for (const Txyvalues& r : p) {
          o.invalid += "(";
          for (const xyrec& q : r)
            o.invalid += std::to_string(q.x) + " " + std::to_string(q.y) + ",";
          o.invalid += ")";
        }
      }
    }
  }
  return o;
}

void expectGeosAnswer(Geos& g, Tclipper& c, Clip how, const TpolyXyValues& clip,
                      const TpolyXyValues& subject, const std::string& id) {
  SCOPED_TRACE(id);
  const double want = g.intersectionArea(subject, clip);
  ASSERT_GE(want, 0);
  const Outcome o = clipAndMeasure(g, c, how, clip, subject);
  const double scale = std::abs(getLineman().area(subject));
  EXPECT_NEAR(o.area, want, 1e-9 * scale) << "code " << o.code;
  EXPECT_TRUE(o.valid) << o.invalid;
}

TEST(ClipBoundary, ReproducersTable) {
  Geos g;
  Tclipper c;
  const TpolyXyValues square20{rect(0, 0, 20, 20)};
  const TpolyXyValues holed{rect(0, 0, 20, 20), reversed(rect(5, 5, 15, 15))};
  struct Case {
    const char* id;
    Clip how;
    TpolyXyValues clip, subject;
    double area; // GEOS's intersection area
  };
  const Case cases[] = {
      {"box-1 quadrilateral over the box",
       Clip::box,
       {rect(0, 0, 10, 10)},
       {{{-5, -5}, {-5, 15}, {10, 10}, {15, -5}, {-5, -5}}},
       100},
      {"box-2 box in the corner of a square", Clip::box, {rect(0, 0, 10, 10)}, square20, 100},
      {"box-3 box on the edge of a square",
       Clip::box,
       {rect(2, 0, 8, 5)},
       {rect(0, 0, 10, 10)},
       30},
      {"box-4 box equal to the square", Clip::box, {rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}, 100},
      {"box-5 square sharing the box's left edge",
       Clip::box,
       {rect(0, 0, 10, 10)},
       {rect(0, 2, 4, 6)},
       16},
      {"loop-1 ring equal to the square",
       Clip::loop,
       {rect(0, 0, 10, 10)},
       {rect(0, 0, 10, 10)},
       100},
      {"loop-2 ring touching from outside along an edge",
       Clip::loop,
       {rect(0, 0, 10, 10)},
       {rect(10, 0, 20, 10)},
       0},
      {"poly-1 strip over a square with a hole",
       Clip::polygon,
       holed,
       {{{-5, 5}, {-5, 15}, {10, 15}, {10, 5}, {-5, 5}}},
       50},
      {"poly-2 square filling the hole", Clip::polygon, holed, {rect(5, 5, 15, 15)}, 0},
      {"poly-3 square sharing the hole's edge from outside",
       Clip::polygon,
       holed,
       {rect(0, 5, 5, 15)},
       50},
      {"poly-4 subject with the clip's hole", Clip::polygon, holed, holed, 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_NEAR(g.intersectionArea(k.subject, k.clip), k.area, 1e-9); // the table itself
    expectGeosAnswer(g, c, k.how, k.clip, k.subject, k.id);
    // The same a thousand kilometres away on the grid.
    expectGeosAnswer(g, c, k.how, shifted(k.clip, gx, gy), shifted(k.subject, gx, gy),
                     std::string(k.id) + " on the grid");
  }
}

// Rectilinear shapes on a coarse lattice: tiles, sheets and parcels whose
// edges lie on one another, touch at corners or run collinear.
Txyvalues latticeShape(std::mt19937_64& rng, double cell) {
  std::uniform_int_distribution<int> at(0, 4), size(1, 3), kind(0, 2);
  const double x1 = at(rng) * cell, y1 = at(rng) * cell;
  const double x2 = x1 + size(rng) * cell, y2 = y1 + size(rng) * cell;
  switch (kind(rng)) {
  case 0:
    return rect(x1, y1, x2, y2);
  case 1: { // an L: the rectangle less its top right quarter
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    return {{x1, y1}, {x1, y2}, {mx, y2}, {mx, my}, {x2, my}, {x2, y1}, {x1, y1}};
  }
  default: // a triangle on the lattice
    return {{x1, y1}, {x1, y2}, {x2, y1}, {x1, y1}};
  }
}

TEST(ClipBoundary, LatticeShapesOnTheGridMatchGeos) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(2026);
  int wrong = 0;
  for (int i = 0; i < 1500; i++) {
    const double cell = (i % 3 == 0) ? 0.001 : (i % 3 == 1 ? 1.0 : 250.0);
    const double ox = (i % 2) ? gx : 0, oy = (i % 2) ? gy : 0;
    const TpolyXyValues subject = shifted({latticeShape(rng, cell)}, ox, oy);
    TpolyXyValues clip = shifted({rect(0, 0, 0, 0)}, 0, 0);
    const Clip how = static_cast<Clip>(i % 3);
    if (how == Clip::box) {
      const Txyvalues r = latticeShape(rng, cell);
      double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
      getLineman().bounds(x1, y1, x2, y2, r);
      clip = shifted({rect(x1, y1, x2, y2)}, ox, oy);
    } else if (how == Clip::loop) {
      clip = shifted({latticeShape(rng, cell)}, ox, oy);
    } else {
      clip = shifted(
          {rect(0, 0, 6 * cell, 6 * cell), reversed(rect(2 * cell, 2 * cell, 4 * cell, 4 * cell))},
          ox, oy);
    }
    const double want = g.intersectionArea(subject, clip);
    const Outcome o = clipAndMeasure(g, c, how, clip, subject);
    const double scale = std::abs(getLineman().area(subject));
    if (std::abs(o.area - want) > 1e-9 * scale || !o.valid) {
      if (++wrong <= 5)
        ADD_FAILURE() << "round " << i << " code " << o.code << " area " << o.area << " want "
                      << want << (o.valid ? "" : " invalid " + o.invalid);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Millimetre features at national-grid coordinates, lying across the clip
// boundary at random places.
TEST(ClipBoundary, MillimetreFeaturesOnTheGridMatchGeos) {
  Geos g;
  Tclipper c;
  std::mt19937_64 rng(1200000);
  std::uniform_real_distribution<double> off(-0.0015, 0.0005), ang(0, 6.283185307179586);
  int wrong = 0;
  for (int i = 0; i < 1500; i++) {
    const double x0 = gx + 0.123, y0 = gy + 0.456;
    // A 1 mm square, or a 1 mm triangle turned at random.
    const double dx = off(rng), dy = off(rng), t = ang(rng);
    Txyvalues r;
    const int n = (i % 2) ? 4 : 3;
    for (int k = 0; k < n; k++) {
      const double a = t - k * 6.283185307179586 / n;
      r.push_back({x0 + dx + 0.0007 * std::cos(a), y0 + dy + 0.0007 * std::sin(a)});
    }
    r.push_back(r.front());
    const TpolyXyValues subject{r};
    const Clip how = static_cast<Clip>(i % 3);
    TpolyXyValues clip{rect(x0, y0, x0 + 10, y0 + 10)};
    if (how == Clip::polygon)
      clip.push_back(reversed(rect(x0 + 0.0003, y0 + 0.0003, x0 + 5, y0 + 5)));
    const double want = g.intersectionArea(subject, clip);
    const Outcome o = clipAndMeasure(g, c, how, clip, subject);
    const double scale = std::abs(getLineman().area(subject));
    if (std::abs(o.area - want) > 1e-9 * scale || !o.valid) {
      if (++wrong <= 5)
        ADD_FAILURE() << "round " << i << " code " << o.code << " area " << o.area << " want "
                      << want << (o.valid ? "" : " invalid " + o.invalid);
    }
  }
  EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

// Length of GEOS's intersection of a line with a polygon.
double geosClipLength(Geos& g, const Txyvalues& line, const TpolyXyValues& poly) {
  GEOSGeometry* l = g.line(line);
  GEOSGeometry* p = g.polygon(poly);
  GEOSGeometry* i = GEOSIntersection_r(g.h, l, p);
  const double len = i ? g.length(i) : -1;
  if (i) g.free(i);
  g.free(l);
  g.free(p);
  return len;
}

} // namespace

// Lines along sheet edges and hole edges are on the clip boundary, so inside
// the clip area, as GEOS has them.
TEST(ClipBoundary, LinesAlongTheBoundaryTable) {
  Geos g;
  Tclipper c;
  const TpolyXyValues holed{rect(0, 0, 20, 20), reversed(rect(5, 5, 15, 15))};
  struct Case {
    const char* id;
    Clip how;
    TpolyXyValues clip;
    Txyvalues line;
    double length; // GEOS's
  } cases[] = {
      {"line-1 along the box's left edge", Clip::box, {rect(0, 0, 10, 10)}, {{0, -5}, {0, 15}}, 10},
      {"line-2 on the box's top edge only", Clip::box, {rect(0, 0, 10, 10)}, {{2, 10}, {8, 10}}, 6},
      {"line-3 along an edge, then inside",
       Clip::loop,
       {rect(0, 0, 10, 10)},
       {{-5, 0}, {5, 0}, {5, 5}},
       10},
      {"line-4 along a hole's edge", Clip::polygon, holed, {{5, 2}, {5, 18}}, 16},
      {"line-5 across the hole", Clip::polygon, holed, {{-5, 10}, {25, 10}}, 10},
  };
  for (const Case& k : cases) {
    for (const double o : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(k.id) + (o != 0 ? " on the grid" : ""));
      const TpolyXyValues clip = shifted(k.clip, o * gx, o * gy);
      const Txyvalues line = shifted({k.line}, o * gx, o * gy)[0];
      ASSERT_NEAR(geosClipLength(g, line, clip), k.length, 1e-9);
      int32_t code = 0;
      if (k.how == Clip::box) {
        double x1 = 0, y1 = 0, x2 = -1, y2 = 0;
        getLineman().bounds(x1, y1, x2, y2, clip[0]);
        code = c.clipToBox(x1, y1, x2, y2, {line}, Tclipper::ob_line);
      } else if (k.how == Clip::loop) {
        code = c.clipToLoop(clip[0], {line}, Tclipper::ob_line);
      } else {
        code = c.clipToPolygon(clip, {line}, Tclipper::ob_line);
      }
      double got = 0;
      if (code == 4) got = getLineman().linelength(line);
      if (code == 3)
        for (const TpolyXyValues& piece : c.results) got += getLineman().linelength(piece[0]);
      EXPECT_NEAR(got, k.length, 1e-9) << "code " << code;
    }
  }
}
