#pragma once
// The pieces of an overlay of ours judged against GEOS's under the topology's
// vertex snap. The snap joins a vertex to an edge it lies within the snap of,
// so a neck of a piece narrower than the snap is pinched to a point and the
// piece comes back as two pieces touching there (at 80,000 vertices of two
// random stars, 36 of GEOS's 921,567 pieces, at spike tips within the snap
// of an edge), and a gap narrower than the snap may close. Pieces are not
// grouped by their distance: where a spike's tip is joined to an edge, the
// pieces either side of it may lie a few times the snap apart along the
// spike in GEOS's answer. Neither count alone is the judge; the pieces are
// matched:
// - each of our pieces lies (by a point on its surface) inside a piece of
//   GEOS's, and each piece of GEOS's inside one of ours or holds one of ours,
//   but slivers (4 area / perimeter under the snap, or no point farther than
//   the snap from the outline), which the snap may close or open;
// - the pieces of ours that lie in one piece of GEOS's touch each other
//   (within the snap, a chain of them) and are no larger together than it
//   but for the snap's band along its outline: its necks under the snap
//   pinched, no piece given twice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include <geos_c.h>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "geometry/r_Geom.h"

namespace kvbench {

// A clockwise star of n vertices round (cx, cy), radii drawn evenly from
// r1..r2 (seed), closed: the overlay benches' random stars.
inline korvane::Txyvalues randomStar(int n, double cx, double cy, double r1, double r2,
                                     uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> rad(r1, r2);
  korvane::Txyvalues r;
  for (int k = 0; k < n; k++) {
    const double a = -2 * M_PI * k / n, d = rad(rng);
    r.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
  }
  r.push_back(r.front());
  if (korvane::getLineman().area(r) < 0) korvane::getUtil().reverse(r);
  return r;
}

// A GEOS polygon of one closed ring.
inline GEOSGeometry* geosPolygon(GEOSContextHandle_t h, const korvane::Txyvalues& ring) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
  for (unsigned i = 0; i < ring.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, ring[i].x, ring[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

struct TpieceMatch {
  int ours = 0, theirs = 0; // pieces
  int split = 0;            // pieces of GEOS's pinched into more than one of ours
  int joined = 0;           // pieces of ours holding more than one of GEOS's
  int ourSlivers = 0;       // slivers of ours in no piece of GEOS's
  int theirSlivers = 0;     // slivers of GEOS's in none of ours and holding none
  int wrong = 0;            // breaches of the match
  bool agree() const { return wrong == 0; }
};

namespace pieces_detail {

inline int findPM(std::vector<int>& up, int i) {
  while (up[size_t(i)] != i) i = up[size_t(i)] = up[size_t(up[size_t(i)])];
  return i;
}

// A sliver: 4 area / perimeter under the snap, or no point of it farther
// than the snap from its outline (its largest inscribed circle's radius under
// the snap: a thin triangle whose widest end is just over the snap).
inline bool sliverPM(GEOSContextHandle_t h, const GEOSGeometry* g, double snap) {
  double a = 0, l = 0;
  GEOSArea_r(h, g, &a);
  GEOSLength_r(h, g, &l);
  if (4 * a < snap * l) return true;
  GEOSGeometry* radius = GEOSMaximumInscribedCircle_r(h, g, snap / 100);
  double r = INFINITY;
  if (radius) {
    GEOSLength_r(h, radius, &r);
    GEOSGeom_destroy_r(h, radius);
  }
  return r < snap;
}

// A GEOS polygon of one of our pieces: the ring of the largest area its
// shell, the others its holes.
inline GEOSGeometry* polygonPM(GEOSContextHandle_t h, const korvane::TpolyXyValues& rings) {
  size_t shell = 0;
  for (size_t r = 1; r < rings.size(); r++)
    if (std::fabs(korvane::getLineman().area(rings[r])) >
        std::fabs(korvane::getLineman().area(rings[shell])))
      shell = r;
  auto ring = [&](const korvane::Txyvalues& xy) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(xy.size()), 2);
    for (unsigned i = 0; i < xy.size(); i++) GEOSCoordSeq_setXY_r(h, s, i, xy[i].x, xy[i].y);
    return GEOSGeom_createLinearRing_r(h, s);
  };
  std::vector<GEOSGeometry*> holes;
  for (size_t r = 0; r < rings.size(); r++)
    if (r != shell) holes.push_back(ring(rings[r]));
  return GEOSGeom_createPolygon_r(h, ring(rings[shell]), holes.data(), unsigned(holes.size()));
}

} // namespace pieces_detail

// Our pieces against the pieces (polygons) of GEOS's result `theirs`, under
// the vertex snap `snap`. With `log`, each breach is printed.
inline TpieceMatch matchPieces(GEOSContextHandle_t h, const korvane::TpolyPolyXYvalues& ours,
                               const GEOSGeometry* theirs, double snap, bool log = true) {
  using namespace pieces_detail;
  TpieceMatch m;
  std::vector<GEOSGeometry*> own;
  for (const korvane::TpolyXyValues& p : ours)
    if (!p.empty()) own.push_back(polygonPM(h, p));
  std::vector<const GEOSGeometry*> a(own.begin(), own.end()), b;
  for (int i = 0; i < GEOSGetNumGeometries_r(h, theirs); i++)
    b.push_back(GEOSGetGeometryN_r(h, theirs, i));
  m.ours = int(a.size());
  m.theirs = int(b.size());
  // For each piece of `from`, the piece of `into` holding a point on its
  // surface, or -1; and for each of `into`, how many of `from` it holds.
  auto locate = [&](const std::vector<const GEOSGeometry*>& from,
                    const std::vector<const GEOSGeometry*>& into, std::vector<int>& holds) {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t j = 0; j < into.size(); j++) GEOSSTRtree_insert_r(h, tree, into[j], (void*)j);
    std::vector<const GEOSPreparedGeometry*> prepared(into.size(), nullptr);
    std::vector<int> at(from.size(), -1);
    holds.assign(into.size(), 0);
    for (size_t i = 0; i < from.size(); i++) {
      GEOSGeometry* pt = GEOSPointOnSurface_r(h, from[i]);
      std::vector<size_t> near;
      GEOSSTRtree_query_r(
          h, tree, pt,
          [](void* item, void* data) {
            static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item));
          },
          &near);
      for (size_t j : near) {
        if (!prepared[j]) prepared[j] = GEOSPrepare_r(h, into[j]);
        if (GEOSPreparedContains_r(h, prepared[j], pt) == 1) {
          at[i] = int(j);
          holds[j]++;
          break;
        }
      }
      GEOSGeom_destroy_r(h, pt);
    }
    for (const GEOSPreparedGeometry* p : prepared)
      if (p) GEOSPreparedGeom_destroy_r(h, p);
    GEOSSTRtree_destroy_r(h, tree);
    return at;
  };
  std::vector<int> theirsHold, oursHold;
  const std::vector<int> ourAt = locate(a, b, theirsHold);
  const std::vector<int> theirAt = locate(b, a, oursHold);
  for (size_t i = 0; i < a.size(); i++) {
    if (ourAt[i] >= 0) continue;
    if (sliverPM(h, a[i], snap)) {
      m.ourSlivers++;
    } else {
      m.wrong++;
      if (log) std::printf("  our piece %zu lies in no piece of GEOS's\n", i);
    }
  }
  for (size_t j = 0; j < b.size(); j++) {
    if (theirAt[j] >= 0 || theirsHold[j] > 0) continue;
    if (sliverPM(h, b[j], snap)) {
      m.theirSlivers++;
    } else {
      m.wrong++;
      if (log) std::printf("  GEOS's piece %zu lies in none of ours and holds none\n", j);
    }
  }
  for (int c : oursHold) m.joined += c > 1;
  // The pieces of ours in one piece of GEOS's: a chain of pieces within the
  // snap of each other.
  std::vector<std::vector<size_t>> in(b.size());
  for (size_t i = 0; i < a.size(); i++)
    if (ourAt[i] >= 0 && theirsHold[size_t(ourAt[i])] > 1) in[size_t(ourAt[i])].push_back(i);
  for (size_t j = 0; j < b.size(); j++) {
    const std::vector<size_t>& l = in[j];
    if (l.empty()) continue;
    std::vector<int> up(l.size());
    std::iota(up.begin(), up.end(), 0);
    int parts = int(l.size());
    for (size_t u = 0; u < l.size(); u++)
      for (size_t v = u + 1; v < l.size(); v++)
        if (findPM(up, int(u)) != findPM(up, int(v)) &&
            GEOSDistanceWithin_r(h, a[l[u]], a[l[v]], snap) == 1) {
          up[size_t(findPM(up, int(v)))] = findPM(up, int(u));
          parts--;
        }
    if (parts > 1) {
      m.wrong++;
      if (log) std::printf("  GEOS's piece %zu holds pieces of ours that do not touch\n", j);
    }
    // Pinched, not overlapping: together no larger than GEOS's piece but for
    // the snap's band along its outline.
    double sum = 0, want = 0, outline = 0;
    for (size_t i : l) {
      double v = 0;
      GEOSArea_r(h, a[i], &v);
      sum += v;
    }
    GEOSArea_r(h, b[j], &want);
    GEOSLength_r(h, b[j], &outline);
    if (sum > want + snap * outline) {
      m.wrong++;
      if (log)
        std::printf("  GEOS's piece %zu holds pieces of ours of %.6f in all against %.6f\n", j, sum,
                    want);
    }
  }
  for (int c : theirsHold) m.split += c > 1;
  for (GEOSGeometry* g : own) GEOSGeom_destroy_r(h, g);
  return m;
}

} // namespace kvbench
