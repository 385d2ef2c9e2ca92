// Randomized shapes judged by GEOS: overlays (four pieces and the union),
// mask clips, erasing, overwriting and merging, line polygonizing and noding.
// The shapes sit on a coarse lattice so that edges are shared, overlap
// collinearly and touch at vertices, with spikes and repeated lines mixed in.
// Every run draws the same cases (fixed seeds).
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <set>

#include "geometry/r_Geom.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;
using kvtopo::addLine;
using kvtopo::addPoly;
using kvtopo::clockwise;
using kvtopo::polyArea;
using kvtopo::rect;

namespace {

// Closed rings of four points or more (else GEOS cannot take them), valid.
bool validRG(kvtopo::Geos& geos, const TpolyXyValues& p) {
  for (const Txyvalues& r : p)
    if (r.size() < 4 || !(r.front() == r.back())) return false;
  return !p.empty() && geos.kvgeos::Geos::valid(p);
}

// The polygons as one GEOS multipolygon, those GEOS cannot take left out.
GEOSGeometry* multiRG(kvtopo::Geos& geos, const TpolyPolyXYvalues& polys) {
  TpolyPolyXYvalues ok;
  for (const TpolyXyValues& p : polys) {
    bool closed = !p.empty();
    for (const Txyvalues& r : p) closed = closed && r.size() >= 4 && r.front() == r.back();
    if (closed) ok.push_back(p);
  }
  return geos.multi(ok);
}

// A simple polygon on the lattice of step 1 within 0..n: a rectangle, a
// star-shaped ring round a lattice point, or either with a spike, each
// checked by GEOS (a drawn ring that is not valid is drawn again).
TpolyXyValues latticePolyRG(kvtopo::Geos& geos, std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> c(0, n), kind(0, 3);
  for (;;) {
    Txyvalues ring;
    const int k = kind(rng);
    if (k <= 1) {
      int x1 = c(rng), x2 = c(rng), y1 = c(rng), y2 = c(rng);
      if (x1 == x2 || y1 == y2) continue;
      ring = rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    } else {
      const double cx = c(rng), cy = c(rng);
      std::uniform_real_distribution<double> ang(0, 2 * M_PI), rad(1, n / 2.0);
      std::vector<double> as;
      const int m = 3 + int(rng() % 6);
      for (int i = 0; i < m; i++) as.push_back(ang(rng));
      std::sort(as.begin(), as.end());
      for (double a : as)
        ring.push_back(
            {std::round(cx + rad(rng) * std::cos(a)), std::round(cy + rad(rng) * std::sin(a))});
      ring = clockwise(ring);
    }
    if (kind(rng) == 0 && ring.size() >= 3) {
      // A spike out of the middle of the first edge, 1e-9 to 0.1 wide.
      const xyrec a = ring[0], b = ring[1];
      // Widths either well inside the snap band (no area to speak of) or outside it.
      static constexpr double widths[] = {1e-9, 1e-8, 1e-7, 1e-6, 0.01, 0.1};
      const double w = widths[rng() % 6];
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
      const double ux = dx / len, uy = dy / len, h = 1 + double(rng() % 4);
      const Txyvalues sp = {{mx - ux * w / 2, my - uy * w / 2},
                            {mx + uy * h, my - ux * h},
                            {mx + ux * w / 2, my + uy * w / 2}};
      ring.insert(ring.begin() + 1, sp.begin(), sp.end());
    }
    TpolyXyValues p{ring};
    if (std::fabs(polyArea(p)) > 0 && validRG(geos, p)) return p;
  }
}

double symDiffRG(kvtopo::Geos& geos, GEOSGeometry* ours, const GEOSGeometry* theirs) {
  GEOSGeometry* d = GEOSSymDifference_r(geos.h, ours, theirs);
  const double a = d ? geos.area(d) : 1e300;
  if (d) GEOSGeom_destroy_r(geos.h, d);
  GEOSGeom_destroy_r(geos.h, ours);
  return a;
}

bool allValidRG(kvtopo::Geos& geos, const TpolyPolyXYvalues& polys) {
  for (const TpolyXyValues& p : polys)
    if (!validRG(geos, p)) return false;
  return true;
}

GEOSGeometry* drawingRG(kvtopo::Geos& geos, TgobArray& g) {
  TpolyPolyXYvalues polys;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon) polys.push_back(ob->xy);
  GEOSGeometry* c = multiRG(geos, polys);
  GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
  GEOSGeom_destroy_r(geos.h, c);
  return u;
}

// The sum of the areas of the drawing's polygons less the area of their union.
double overlapRG(kvtopo::Geos& geos, TgobArray& g) {
  double sum = 0;
  for (Tgob* ob : g.a)
    if (ob && ob->fobtype == o_polyGon) sum += std::fabs(polyArea(ob->xy));
  GEOSGeometry* u = drawingRG(geos, g);
  const double a = geos.area(u);
  GEOSGeom_destroy_r(geos.h, u);
  return sum - a;
}

} // namespace

TEST(randomGeos, overlayPieces) {
  kvtopo::Geos geos;
  std::mt19937 rng(20261218);
  int bad = 0;
  for (int t = 0; t < 1000; t++) {
    TpolyXyValues a = latticePolyRG(geos, rng, 8), b = latticePolyRG(geos, rng, 8);
    // A third of the pairs at national-grid coordinates, a third near 1e7.
    const double off = t % 3 == 1 ? 700000 : t % 3 == 2 ? 1e7 : 0;
    for (TpolyXyValues* p : {&a, &b})
      for (Txyvalues& r : *p)
        for (xyrec& q : r) {
          q.x += off;
          q.y += off / 2;
        }
    const double tol = 1e-6 * std::max(std::fabs(polyArea(a)), std::fabs(polyArea(b)));
    TTwoPolys tp;
    ASSERT_TRUE(tp.load(a, b));
    GEOSGeometry* ga = geos.polygon(a);
    GEOSGeometry* gb = geos.polygon(b);
    GEOSGeometry* want[] = {GEOSDifference_r(geos.h, ga, gb), GEOSIntersection_r(geos.h, ga, gb),
                            GEOSUnion_r(geos.h, ga, gb)};
    TpolyPolyXYvalues polys;
    tp.Aonly(polys);
    const double e0 = symDiffRG(geos, multiRG(geos, polys), want[0]);
    const bool v0 = allValidRG(geos, polys);
    tp.intersection(polys);
    const double e1 = symDiffRG(geos, multiRG(geos, polys), want[1]);
    const bool v1 = allValidRG(geos, polys);
    tp.AorAandBonly(polys);
    const double e2 = symDiffRG(geos, multiRG(geos, polys), ga);
    double e3 = 0;
    bool v3 = true;
    if (GEOSGeomTypeId_r(geos.h, want[2]) == GEOS_POLYGON) {
      TpolyXyValues u;
      tp.Union(u);
      e3 = symDiffRG(geos, multiRG(geos, {u}), want[2]);
      v3 = validRG(geos, u);
    }
    const bool ok = e0 <= tol && e1 <= tol && e2 <= tol && e3 <= tol && v0 && v1 && v3;
    if (!ok && bad++ < 5) {
      std::cerr << "\ndisagrees with GEOS: "
                << "case " << t << " errors " << e0 << " " << e1 << " " << e2 << " " << e3
                << " valid " << v0 << v1 << v3;
    }
    for (GEOSGeometry* x : want) GEOSGeom_destroy_r(geos.h, x);
    GEOSGeom_destroy_r(geos.h, ga);
    GEOSGeom_destroy_r(geos.h, gb);
  }
  EXPECT_EQ(bad, 0);
}

TEST(randomGeos, brushesAndMaskClips) {
  kvtopo::Geos geos;
  std::mt19937 rng(69);
  int bad = 0;
  for (int t = 0; t < 600; t++) {
    // A drawing of a few non-overlapping lattice polygons.
    TgobArray g;
    for (int k = 0; k < 4; k++) {
      TpolyXyValues p = latticePolyRG(geos, rng, 12);
      GEOSGeometry* gp = geos.polygon(p);
      GEOSGeometry* u = drawingRG(geos, g);
      GEOSGeometry* x = GEOSIntersection_r(geos.h, gp, u);
      if (geos.area(x) == 0) addPoly(g, p);
      for (GEOSGeometry* y : {gp, u, x}) GEOSGeom_destroy_r(geos.h, y);
    }
    const TpolyXyValues area = latticePolyRG(geos, rng, 12);
    const double tol = 1e-6 * 144;
    GEOSGeometry* ga = geos.polygon(area);
    GEOSGeometry* before = drawingRG(geos, g);
    std::string what;
    double err = 0;
    TpolyAdd pa;
    switch (t % 6) {
    case 0: {
      what = "clipToOutline";
      TpolyPolyXYvalues pieces;
      pa.clipToOutline(g, area, pieces);
      GEOSGeometry* want = GEOSIntersection_r(geos.h, ga, before);
      err = symDiffRG(geos, multiRG(geos, pieces), want);
      if (!allValidRG(geos, pieces)) err = 1e300;
      GEOSGeom_destroy_r(geos.h, want);
      break;
    }
    case 1: {
      what = "Erase";
      pa.Erase(g, area);
      GEOSGeometry* want = GEOSDifference_r(geos.h, before, ga);
      err = symDiffRG(geos, drawingRG(geos, g), want) + overlapRG(geos, g);
      GEOSGeom_destroy_r(geos.h, want);
      break;
    }
    case 2: {
      what = "AddOverwrite";
      pa.AddOverwrite(nullptr, g, area);
      GEOSGeometry* want = GEOSUnion_r(geos.h, before, ga);
      err = symDiffRG(geos, drawingRG(geos, g), want) + overlapRG(geos, g);
      GEOSGeom_destroy_r(geos.h, want);
      break;
    }
    case 3: {
      what = "AddMerge";
      // Unless the area lies inside a polygon, the polygons it overlaps and
      // the area become one polygon and the drawing covers the union.
      GEOSGeometry* want = GEOSUnion_r(geos.h, before, ga);
      int overlapped = 0, inOne = 0;
      for (Tgob* ob : g.a) {
        GEOSGeometry* p = multiRG(geos, {ob->xy});
        overlapped += geos.areaOf('i', p, ga) > 0;
        inOne += geos.areaOf('d', ga, p) == 0;
        GEOSGeom_destroy_r(geos.h, p);
      }
      const int32_t count = g.getcount();
      pa.AddMerge(g, area);
      err = symDiffRG(geos, drawingRG(geos, g), want) + overlapRG(geos, g);
      if (!inOne && g.getcount() != count - overlapped + 1) err = 1e300;
      if (inOne) err = g.getcount() == count ? 0 : 1e300;
      GEOSGeom_destroy_r(geos.h, want);
      break;
    }
    case 4: {
      what = "AddModify";
      if (g.getcount() == 0) break;
      GEOSGeometry* p0 = multiRG(geos, {g.a[0]->xy});
      const bool grows = geos.areaOf('i', p0, ga) > 0;
      GEOSGeometry* want =
          grows ? GEOSUnion_r(geos.h, before, ga) : GEOSDifference_r(geos.h, before, ga);
      GEOSGeometry* want0 = GEOSUnion_r(geos.h, p0, ga);
      const bool one = GEOSGeomTypeId_r(geos.h, want0) == GEOS_POLYGON;
      pa.AddModify(nullptr, g, 0, area);
      err = symDiffRG(geos, drawingRG(geos, g), want) + overlapRG(geos, g);
      if (grows && one) err += symDiffRG(geos, multiRG(geos, {g.a[0]->xy}), want0);
      for (GEOSGeometry* x : {p0, want, want0}) GEOSGeom_destroy_r(geos.h, x);
      break;
    }
    default: {
      what = "OutsideOutline";
      TpolyPolyXYvalues pieces;
      pa.OutsideOutline(g, area, pieces);
      GEOSGeometry* want = GEOSDifference_r(geos.h, ga, before);
      err = symDiffRG(geos, multiRG(geos, pieces), want);
      if (!allValidRG(geos, pieces)) err = 1e300;
      GEOSGeom_destroy_r(geos.h, want);
    }
    }
    for (Tgob* ob : g.a)
      if (ob && ob->fobtype == o_polyGon && !validRG(geos, ob->xy)) err = 1e300;
    if (err > tol && bad++ < 5)
      std::cerr << "\ndisagrees with GEOS: "
                << "case " << t << " " << what << " error " << err;
    GEOSGeom_destroy_r(geos.h, ga);
    GEOSGeom_destroy_r(geos.h, before);
  }
  EXPECT_EQ(bad, 0);
}

TEST(randomGeos, linePolygonizeAndNoding) {
  kvtopo::Geos geos;
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> c(0, 10);
  int bad = 0;
  for (int t = 0; t < 400; t++) {
    TpolyXyValues lines;
    const int m = 2 + int(rng() % 6);
    for (int i = 0; i < m; i++) {
      Txyvalues l;
      const int pts = 2 + int(rng() % 3);
      for (int k = 0; k < pts; k++) {
        xyrec p{double(c(rng)), double(c(rng))};
        if (l.empty() || !(l.back() == p)) l.push_back(p);
      }
      if (l.size() < 2) continue;
      lines.push_back(l);
      if (rng() % 6 == 0) lines.push_back(l); // repeated
    }
    if (lines.size() < 2) continue;
    // Polygonize: the faces against GEOS's polygonize of GEOS's noding.
    {
      kvtopo::KeepTol keep;
      TgobArray g;
      for (const Txyvalues& l : lines) addLine(g, l);
      TvertexTidy vt;
      vt.setg(&g);
      TpolyXyValues out;
      vt.SaveAsLines(out);
      TlinksLite net;
      net.MakeFromLines(out);
      net.DeleteDangles();
      TpolyPolyXYvalues faces;
      for (Tgob* f : net.allPolys().a) faces.push_back(f->xy);
      std::vector<GEOSGeometry*> ls;
      for (const Txyvalues& l : lines) ls.push_back(geos.line(l));
      GEOSGeometry* ml =
          GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
      GEOSGeometry* noded = GEOSNode_r(geos.h, ml);
      const GEOSGeometry* parts[] = {noded};
      GEOSGeometry* polys = GEOSPolygonize_r(geos.h, parts, 1);
      GEOSGeometry* want = GEOSUnaryUnion_r(geos.h, polys);
      const double err = symDiffRG(geos, multiRG(geos, faces), want);
      // GEOS's own noding leaves slivers some 1e-16 wide where three lines
      // nearly meet; faces of no area are not counted.
      int geosFaces = 0;
      for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, polys); k++)
        geosFaces += geos.area(GEOSGetGeometryN_r(geos.h, polys, k)) > 1e-9;
      const bool countOk = int(faces.size()) == geosFaces;
      if ((err > 1e-6 * 100 || !countOk || !allValidRG(geos, faces)) && bad++ < 5)
        std::cerr << "\ndisagrees with GEOS: "
                  << "polygonize case " << t << " error " << err << " faces " << faces.size()
                  << " geos " << GEOSGetNumGeometries_r(geos.h, polys);
      // The same lines split by the line network and traced straight away
      // (segment by segment: the network splits a line where others cross
      // it, not where it crosses itself).
      TlineNet ln;
      for (const Txyvalues& l : lines)
        for (size_t k = 0; k + 1 < l.size(); k++) ln.xy.push_back({l[k], l[k + 1]});
      ln.findIntersections();
      TlinksLite net2;
      net2.MakeFromLines(ln.xy);
      net2.DeleteDangles();
      TpolyPolyXYvalues faces2;
      for (Tgob* f : net2.allPolys().a) faces2.push_back(f->xy);
      GEOSGeometry* want2 = GEOSUnaryUnion_r(geos.h, polys);
      const double err2 = symDiffRG(geos, multiRG(geos, faces2), want2);
      if ((err2 > 1e-6 * 100 || int(faces2.size()) != geosFaces || !allValidRG(geos, faces2)) &&
          bad++ < 5)
        std::cerr << "\ndisagrees with GEOS: line network polygonize case " << t << " error "
                  << err2 << " faces " << faces2.size() << " geos " << geosFaces;
      GEOSGeom_destroy_r(geos.h, want2);
      for (GEOSGeometry* x : {ml, noded, polys, want}) GEOSGeom_destroy_r(geos.h, x);
    }
    // Noding: no piece crosses another away from their ends, and the pieces
    // cover what the lines cover.
    {
      // Straight lines: a line is split where others meet it, not where it
      // crosses itself.
      TlineNet ln;
      for (const Txyvalues& l : lines) ln.xy.push_back({l[0], l[1]});
      lines = ln.xy;
      ln.findIntersections();
      std::vector<GEOSGeometry*> ls, ps;
      for (const Txyvalues& l : lines) ls.push_back(geos.line(l));
      for (const Txyvalues& l : ln.xy) ps.push_back(geos.line(l));
      GEOSGeometry* a =
          GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ls.data(), unsigned(ls.size()));
      GEOSGeometry* b =
          GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, ps.data(), unsigned(ps.size()));
      GEOSGeometry* nb = GEOSNode_r(geos.h, b);
      GEOSGeometry* na = GEOSNode_r(geos.h, a);
      std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> distinct;
      for (const Txyvalues& l : ln.xy) {
        auto p = std::make_pair(l.front().x, l.front().y),
             q = std::make_pair(l.back().x, l.back().y);
        distinct.insert({std::min(p, q), std::max(p, q)});
      }
      const int already = GEOSGetNumGeometries_r(geos.h, nb);
      GEOSGeometry* d = GEOSUnaryUnion_r(geos.h, a);
      GEOSGeometry* e = GEOSUnaryUnion_r(geos.h, b);
      const double dl = std::fabs(geos.length(d) - geos.length(e));
      GEOSGeom_destroy_r(geos.h, e);
      if ((size_t(already) != distinct.size() || dl > 1e-6) && bad++ < 5)
        std::cerr << "\ndisagrees with GEOS: "
                  << "noding case " << t << " pieces " << distinct.size() << " geos " << already
                  << " length apart " << dl;
      for (GEOSGeometry* x : {a, b, na, nb, d}) GEOSGeom_destroy_r(geos.h, x);
    }
  }
  EXPECT_EQ(bad, 0);
}

// Coverages on a lattice: cells of a 6 x 6 grid, some left out (gaps, some
// touching at corners), the rest grouped at random and each group dissolved
// by GEOS into polygons (holes included). The network's faces must give each
// source polygon its area and the outside edge must be GEOS's union; the
// cells themselves, exact neighbours, go through the well-formed build too.
TEST(randomGeos, polygonNetworks) {
  kvtopo::Geos geos;
  std::mt19937 rng(1200);
  int bad = 0;
  for (int t = 0; t < 150; t++) {
    kvtopo::KeepTol keep;
    const bool cellsOnly = t % 2 == 0;
    std::vector<std::vector<GEOSGeometry*>> groups(8);
    for (int r = 0; r < 6; r++)
      for (int c = 0; c < 6; c++) {
        if (rng() % 4 == 0) continue;
        groups[rng() % 8].push_back(
            multiRG(geos, {{rect(c * 10, r * 10, c * 10 + 10, r * 10 + 10)}}));
      }
    TgobArray src;
    for (auto& grp : groups) {
      if (grp.empty()) continue;
      if (cellsOnly) {
        for (GEOSGeometry* x : grp) {
          addPoly(src, geos.rings(GEOSGetGeometryN_r(geos.h, x, 0)));
          GEOSGeom_destroy_r(geos.h, x);
        }
        continue;
      }
      GEOSGeometry* c = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, grp.data(),
                                                    unsigned(grp.size()));
      GEOSGeometry* u = GEOSUnaryUnion_r(geos.h, c);
      for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, u); k++) {
        TpolyXyValues p = geos.rings(GEOSGetGeometryN_r(geos.h, u, k));
        p[0] = clockwise(p[0]);
        for (size_t h = 1; h < p.size(); h++) p[h] = clockwise(p[h], false);
        addPoly(src, p);
      }
      GEOSGeom_destroy_r(geos.h, u);
      GEOSGeom_destroy_r(geos.h, c);
    }
    if (src.getcount() == 0) continue;
    TpolyNet pn;
    pn.load(src, cellsOnly);
    TgobArray& faces = pn.allPolygons();
    std::vector<double> got(size_t(src.getcount()), 0);
    for (int32_t i = 0; i < faces.getcount(); i++) {
      const int32_t id = pn.idList[size_t(i)];
      if (id >= 0) got[size_t(id)] += polyArea(faces.a[size_t(i)]->xy);
    }
    double err = 0;
    for (int32_t k = 0; k < src.getcount(); k++)
      err += std::fabs(got[size_t(k)] - polyArea(src.a[size_t(k)]->xy));
    TpolyPolyXYvalues edge;
    for (Tgob* ob : pn.OutsideEdge().a) edge.push_back(ob->xy);
    GEOSGeometry* want = drawingRG(geos, src);
    err += symDiffRG(geos, multiRG(geos, edge), want);
    if (!allValidRG(geos, edge)) err = 1e300;
    GEOSGeom_destroy_r(geos.h, want);
    if (err > 1e-6 * 3600 && bad++ < 5)
      std::cerr << "\ndisagrees with GEOS: network case " << t << " error " << err;
  }
  EXPECT_EQ(bad, 0);
}

// The cascaded union of many lattice shapes (shared and touching edges,
// collinear overlaps, spikes, repeats; more than one group of the cascade)
// is GEOS's unary union, in valid polygons.
TEST(randomGeos, unionOfMany) {
  kvtopo::Geos geos;
  kvtopo::KeepTol keep;
  std::mt19937 rng(4242);
  int bad = 0;
  for (int t = 0; t < 200; t++) {
    TgobArray src;
    const int n = 5 + int(rng() % 90);
    for (int i = 0; i < n; i++) {
      TpolyXyValues p = latticePolyRG(geos, rng, 12);
      const double dx = double(rng() % 40), dy = double(rng() % 40);
      for (Txyvalues& r : p)
        for (xyrec& q : r) q = {q.x + dx, q.y + dy};
      addPoly(src, p);
      if (rng() % 10 == 0) addPoly(src, p); // the same polygon twice
    }
    src.updateBounds();
    TpolyNet pn;
    TgobArray out;
    pn.UnionOf(src, out);
    TpolyPolyXYvalues got;
    for (Tgob* ob : out.a) got.push_back(ob->xy);
    GEOSGeometry* want = drawingRG(geos, src);
    // The input's size: the polygons' areas added up.
    double size = 0;
    for (Tgob* ob : src.a) size += std::fabs(polyArea(ob->xy));
    double err = symDiffRG(geos, multiRG(geos, got), want);
    if (!allValidRG(geos, got)) err = 1e300;
    GEOSGeom_destroy_r(geos.h, want);
    if (err > 1e-6 * size && bad++ < 5)
      std::cerr << "\ndisagrees with GEOS: union case " << t << " error " << err;
  }
  EXPECT_EQ(bad, 0);
  TgobArray none, out;
  TpolyNet pn;
  pn.UnionOf(none, out);
  EXPECT_EQ(out.getcount(), 0);
}

// Hundreds of lattice shapes over a field they cover about once: the cascade
// runs four levels deep, and the union has many holes and separate parts
// (the deeper levels keep the outlines that meet nothing else as they are).
TEST(randomGeos, unionOfManyLevelsWithHoles) {
  kvtopo::Geos geos;
  kvtopo::KeepTol keep;
  std::mt19937 rng(777);
  struct {
    int n, field;
  } cases[] = {{700, 150}, {900, 140}, {600, 220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " shapes over " + std::to_string(c.field));
    TgobArray src;
    for (int i = 0; i < c.n; i++) {
      TpolyXyValues p = latticePolyRG(geos, rng, 12);
      const double dx = double(rng() % unsigned(c.field)), dy = double(rng() % unsigned(c.field));
      for (Txyvalues& r : p)
        for (xyrec& q : r) q = {q.x + dx, q.y + dy};
      addPoly(src, p);
      if (rng() % 10 == 0) addPoly(src, p);
    }
    src.updateBounds();
    TpolyNet pn;
    TgobArray out;
    pn.UnionOf(src, out);
    TpolyPolyXYvalues got;
    size_t holes = 0;
    for (Tgob* ob : out.a) {
      got.push_back(ob->xy);
      holes += ob->xy.size() - 1;
    }
    EXPECT_GT(holes, 10u);
    EXPECT_GT(got.size(), 1u);
    GEOSGeometry* want = drawingRG(geos, src);
    double size = 0;
    for (Tgob* ob : src.a) size += std::fabs(polyArea(ob->xy));
    EXPECT_LE(symDiffRG(geos, multiRG(geos, got), want), 1e-6 * size);
    EXPECT_TRUE(allValidRG(geos, got));
    GEOSGeom_destroy_r(geos.h, want);
  }
}

// The cutter and the join on lattice shapes: cutting keeps every polygon's
// area in valid, non-overlapping pieces; joining two polygons gives GEOS's
// union whenever that is one polygon.
TEST(randomGeos, cutterAndJoin) {
  kvtopo::Geos geos;
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> c(-1, 13);
  int bad = 0;
  for (int t = 0; t < 300; t++) {
    const TpolyXyValues a = latticePolyRG(geos, rng, 12), b = latticePolyRG(geos, rng, 12);
    double err = 0;
    std::string what;
    if (t % 2 == 0) {
      what = "Cutter";
      TgobArray g;
      addPoly(g, a);
      GEOSGeometry* ga = geos.polygon(a);
      GEOSGeometry* gb = geos.polygon(b);
      if (geos.areaOf('i', ga, gb) == 0) addPoly(g, b);
      GEOSGeometry* before = drawingRG(geos, g);
      Txyvalues line;
      const int pts = 2 + int(rng() % 2);
      for (int k = 0; k < pts; k++) line.push_back({double(c(rng)), double(c(rng))});
      TpolyAdd pa;
      pa.Cutter(g, line);
      err = symDiffRG(geos, drawingRG(geos, g), before) + overlapRG(geos, g);
      for (Tgob* ob : g.a)
        if (ob && ob->fobtype == o_polyGon && !validRG(geos, ob->xy)) err = 1e300;
      for (GEOSGeometry* x : {ga, gb, before}) GEOSGeom_destroy_r(geos.h, x);
    } else {
      what = "Join";
      GEOSGeometry* ga = geos.polygon(a);
      GEOSGeometry* gb = geos.polygon(b);
      GEOSGeometry* u = GEOSUnion_r(geos.h, ga, gb);
      TpolyAdd pa;
      TpolyXyValues j = a;
      const bool ok = pa.Join(j, b);
      if (GEOSGeomTypeId_r(geos.h, u) == GEOS_POLYGON) {
        err = ok ? symDiffRG(geos, multiRG(geos, {j}), u) : 1e300;
        if (ok && !validRG(geos, j)) err = 1e300;
      }
      for (GEOSGeometry* x : {ga, gb, u}) GEOSGeom_destroy_r(geos.h, x);
    }
    if (err > 1e-6 * 144 && bad++ < 5)
      std::cerr << "\ndisagrees with GEOS: " << what << " case " << t << " error " << err;
  }
  EXPECT_EQ(bad, 0);
}
