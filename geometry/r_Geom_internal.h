#pragma once
// Private helpers of the geometry module's sources: foot points, segment
// distances, reporting through the foundation's message path.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/r_Geom.h"

namespace korvane::geom {

// Perpendicular foot of P on the infinite line A-B: u the fraction along A-B,
// (xc, yc) the foot; A = B gives u 0 and the foot A. Returns the distance from
// the foot to P, exactly 0 when P lies on the line by the cross product;
// rightofline is true when P lies strictly right of A->B (y up).
inline double footToLine(double x, double y, double x1, double y1, double x2, double y2, double& u,
                         double& xc, double& yc, bool& rightofline) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double c = (y - y1) * dx - (x - x1) * dy;
  rightofline = c < 0;
  const double den = dx * dx + dy * dy;
  if (den == 0) {
    u = 0;
    xc = x1;
    yc = y1;
  } else {
    u = ((x - x1) * dx + (y - y1) * dy) / den;
    xc = x1 + u * dx;
    yc = y1 + u * dy;
  }
  if (c == 0) return 0;
  // From the cross product of differences at A: exact to the last bits far
  // from the origin too, where the foot point itself is rounded.
  if (den > 0 && std::isfinite(den)) return std::fabs(c) / std::sqrt(den);
  return std::sqrt((xc - x) * (xc - x) + (yc - y) * (yc - y));
}

// Distance from P to the segment A-B; u clamped to 0..1, (xc, yc) the nearest point.
inline double toSegment(double x, double y, double x1, double y1, double x2, double y2, double& u,
                        double& xc, double& yc) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double den = dx * dx + dy * dy;
  u = den == 0 ? 0 : ((x - x1) * dx + (y - y1) * dy) / den;
  if (u <= 0) {
    u = 0;
    xc = x1;
    yc = y1;
  } else if (u >= 1) {
    u = 1;
    xc = x2;
    yc = y2;
  } else {
    xc = x1 + u * dx;
    yc = y1 + u * dy;
  }
  const double ex = xc - x, ey = yc - y;
  return (ex == 0 && ey == 0) ? 0 : std::sqrt(ex * ex + ey * ey);
}

// Distance between two points; exactly 0 for equal points (sqrt of +0).
inline double dist(const xyrec& a, const xyrec& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Largest coordinate, distance or step the geometry works with, world units:
// far beyond any map, and small enough that squares and products of
// differences stay finite. NaN, infinities and larger values are refused.
constexpr double maxCoordinate = 1e12;
inline bool usable(double v) {
  return std::fabs(v) <= maxCoordinate;
}
template <class... More> inline bool usable(double v, double w, More... more) {
  return usable(v) && usable(w, more...);
}
inline bool usable(const xyrec& p) {
  return usable(p.x) && usable(p.y);
}
inline bool usable(const Txyvalues& xy) {
  for (const xyrec& p : xy)
    if (!usable(p)) return false;
  return true;
}
inline bool usable(const TpolyXyValues& xy) {
  for (const Txyvalues& part : xy)
    if (!usable(part)) return false;
  return true;
}
inline bool usable(const TpolyPolyXYvalues& xy) {
  for (const TpolyXyValues& ob : xy)
    if (!usable(ob)) return false;
  return true;
}
// Records why an operation refused its input on ob; returns false.
inline bool refuse(TzqObject& ob) {
  ob.seterr("numbers not finite or beyond 1e12");
  return false;
}

inline int32_t len(const Txyvalues& xy) {
  return static_cast<int32_t>(xy.size());
}

// A face of an overlay: rings[0] its outer ring (clockwise, closed), then its
// holes (anticlockwise). The counts say how many edges of each kind bound the
// face: boundary edges run with the polygon inside on their right, so a face
// with boundRev > 0 lies inside the boundary polygon; likewise pieceRev > 0
// puts the face on the right-hand side of a piece.
struct OverlayFace {
  TpolyXyValues rings;
  int32_t boundFwd = 0, boundRev = 0, pieceFwd = 0, pieceRev = 0;
};

// Overlays boundary rings (closed; inside on their right) and pieces whose ends
// lie on the boundary (or closed pieces anywhere) and returns every bounded
// face with the rings of components lying inside it as holes.
void overlay(const TpolyXyValues& boundary, const TpolyXyValues& pieces,
             std::vector<OverlayFace>& faces);

// Where P lies against a ring: 1 inside, 0 within tol of its boundary, -1
// outside (also for a NaN point). Crossing parity of the upward ray.
int ringSide(double x, double y, const Txyvalues& xy, double tol);

// Signed area with the program's sign: positive for clockwise rings, y up.
double signedArea(const Txyvalues& xy);

// The intersection of polygons a and b (each an outer ring, then its holes;
// closed and oriented: outer clockwise, holes anticlockwise), appended to
// results as valid polygons: the faces of the overlay of both boundaries that
// lie inside both. Edge meetings and points within tol of each other are one
// point; boundaries shared by a and b are kept once.
void intersectPolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                       TpolyPolyXYvalues& results);
// The union of a and b, likewise: each polygon's outer ring clockwise, then
// its holes. Either side may hold several polygons (their rings in one list).
void unitePolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                   TpolyPolyXYvalues& results);
// Both: the faces kept by the intersection, or the outline of the union.
void overlayPolygons(TlineMan& lm, const TpolyXyValues& a, const TpolyXyValues& b, double tol,
                     bool unite, TpolyPolyXYvalues& results);

// A polygon (outer ring, then holes; closed or open, either turning) clipped
// to the box x1 < x2, y1 < y2 in one walk of its rings, with Tclipper's codes:
// 1 the box lies inside it (results: the box ring, then the holes inside the
// box), 2 apart, 3 pieces appended to results (outer rings clockwise, holes
// anticlockwise), 4 the polygon lies inside the box. -1, results untouched,
// where the walk cannot decide: a vertex within tol of the box boundary, a
// crossing within tol of a box corner or of another crossing, or rings not
// alternating in and out.
int32_t clipPolygonToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                         double tol, TpolyPolyXYvalues& results);

// Groups closed rings by nesting depth into polygons: each ring of even depth,
// made clockwise, followed by the rings directly inside it, made anticlockwise;
// an island inside a hole is a polygon of its own.
void groupByDepth(const TpolyXyValues& rings, TpolyPolyXYvalues& polys);

// Shows a failure text through the foundation's message path (logged when headless).
void report(const std::string& text);

// Restores trig.equality when it goes out of scope.
class EqualityGuard {
public:
  explicit EqualityGuard(double value) : fsaved(getTrig().equality) { getTrig().equality = value; }
  ~EqualityGuard() { getTrig().equality = fsaved; }
  EqualityGuard(const EqualityGuard&) = delete;
  EqualityGuard& operator=(const EqualityGuard&) = delete;

private:
  double fsaved;
};

} // namespace korvane::geom
