#pragma once
// Planar trigonometry with the geometry's shared equality tolerance (`trig`):
// bearings, angle normalisation, clamped inverse functions, box tests, point and
// segment distances, side-of-line and triangle tests, fuzzy comparisons; and the
// repeatable per-caller random streams `Trandom`.
// Angles are radians; a bearing runs from +y (north) toward +x (east).
#include <cmath>
#include <memory>

#include "foundation/r_types.h"

namespace korvane {

class Ttrig {
public:
  double defEquality = 1e-6; // the default tolerance; never changed
  double equality = 1e-6;    // the shared tolerance of `equal` and the line engine, world units
  double xc = 0, yc = 0;     // nearest point of the last segment form of DistanceLessThan
  double u = 0;              // its fraction along that segment (0 start, 1 end)

  // ---- angles ----
  // atan2(opposite, adjacent); adjacent 0 gives +pi/2 (opposite >= 0) or -pi/2.
  // With (dx, dy) it is the bearing of the vector.
  double arcTan(double opposite, double adjacent) const;
  void sinCos(double angle, double& sinA, double& cosA) const;
  double ArcCos(double X) const; // X clamped to -1..1; result 0..pi
  double ArcSin(double X) const; // X clamped to -1..1
  double Tan(double angle) const;
  double in2pi(double value) const; // into 0..2pi, both ends possible
  double inPi(double value) const;  // into -pi..pi, both ends possible
  // Angle opposite side a by the law of cosines; 0 when a >= b + c or b or c is 0.
  double AngleFromKnownSides(double a, double b, double c) const;
  // Angle at p2 between p2-p1 and p2-p3, 0..pi.
  double AngleBetweenLines(double x1, double y1, double x2, double y2, double x3, double y3) const;
  double AngleBetweenLines(double x1, double y1, double z1, double x2, double y2, double z2,
                           double x3, double y3, double z3) const;
  // Turn at p2 in -pi..pi, positive clockwise (to the right) with y up.
  double changeOfDirection(double x1, double y1, double x2, double y2, double x3, double y3) const;

  // ---- boxes (minimum corner x1, y1; maximum corner x2, y2) ----
  bool inBox(double x, double y, double x1, double y1, double x2, double y2) const;
  bool BoxesIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4) const;
  bool BoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                    double y4) const;
  // As above; when true, box receives the common box.
  bool BoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                    double y4, boxrec& box) const;
  // Corners in any order; box 1 grown by snap on every side.
  bool ExtentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4, double snap = 0) const;
  bool TriangleInBox(double tx1, double ty1, double tx2, double ty2, double tx3, double ty3,
                     double x1, double y1, double x2, double y2) const;
  bool TriangleInBox(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, int32_t tx3, int32_t ty3,
                     const TRect& box) const;
  void triangleExtent(double x1, double y1, double x2, double y2, double x3, double y3,
                      double& left, double& bottom, double& right, double& top) const;

  // ---- distances and positions ----
  double getdistance(double x1, double y1, double z1, double x2, double y2, double z2) const;
  double getdistance(double x1, double y1, double x2, double y2) const;
  double getdistance(double x, double y) const;
  // Point to point: true and d lowered when the distance is below d.
  bool DistanceLessThan(double x1, double y1, double x2, double y2, double& d) const;
  // Point to segment: true when nearer than d; leaves xc, yc, u.
  bool DistanceLessThan(double x, double y, double x1, double y1, double x2, double y2, double d);
  // Point to segment; u the unclamped projection fraction, xc, yc the nearest point.
  double DistanceTo(double x, double y, double x1, double y1, double x2, double y2, double& u,
                    double& xc, double& yc) const;
  double DistanceTo(double x, double y, double x1, double y1, double x2, double y2) const;
  void getCut(double x1, double y1, double x2, double y2, double u, double& x, double& y) const;
  // Snapping distance for data of the extent (x1, y1)-(x2, y2): the larger side
  // / 100000, made neat by the units object's NeatNumber, option 2.
  double DefaultSnap(double x1, double y1, double x2, double y2) const;

  // ---- sides and triangles ----
  bool rightOfLine(double x, double y, double x1, double y1, double x2, double y2) const;
  bool rightOfLine(double x, double y, double x1, double y1, double x2, double y2,
                   bool& onTheLine) const;
  bool rightOrOnLine(double x, double y, double x1, double y1, double x2, double y2) const;
  bool pointInTriangle(double x, double y, double x1, double y1, double x2, double y2, double x3,
                       double y3) const;
  bool InOrOnTriangle(double x, double y, double x1, double y1, double x2, double y2, double x3,
                      double y3) const;

  // ---- comparisons ----
  bool equal(double a, double b, double snap) const { return std::abs(a - b) <= snap; }
  bool equal(double a, double b) const { return std::abs(a - b) <= equality; }
  bool equal(const xyrec& a, const xyrec& b) const { return equal(a.x, b.x) && equal(a.y, b.y); }
  double greatest(double a, double b) const;
  double greatest(double a, double b, double c) const;
  double greatest(double a, double b, double c, double d) const;
  double least(double a, double b) const;
  double least(double a, double b, double c) const;
  double least(double a, double b, double c, double d) const;
  // Fuzzy: equal within max(1e-12 * min(|a|, |b|), 1e-12).
  bool greaterEqual(double a, double b) const;
  bool lesserEqual(double a, double b) const;
  bool greater(double a, double b) const;
  bool lesser(double a, double b) const;
  bool lessthan(double a, double b, double c) const;
  bool lessthan(double a, double b, double c, double d) const;
  bool morethan(double a, double b, double c) const;
  bool morethan(double a, double b, double c, double d) const;
  void swap(double& a, double& b) const;
  void order(double& min, double& max) const;
  void order(int32_t& min, int32_t& max) const;
};

// The process-wide instance; the environment object creates and frees it.
extern std::unique_ptr<Ttrig> trig;
// `trig`, created on first use when the environment object has not made it yet.
Ttrig& getTrig();

// Repeatable pseudo-random streams, one per caller id: each new id gets the next
// start seed (1, 2, ...) and its own 32-bit linear congruential state.
class Trandom {
public:
  Trandom() = default;
  ~Trandom() { clear(); }
  void setStartSeed(int32_t value) { defStartSeed = value; }
  double value(int32_t id);                 // 0 (included) to 1 (excluded)
  int32_t value(int32_t id, int32_t range); // 0 to range - 1
  void clear();

private:
  uint32_t next(int32_t id);
  int32_t currentId = -1;
  int32_t lastIndex = -1;
  int32_t defStartSeed = 1;
  Tpoints pt; // rows: x the id, y its generator state
};

} // namespace korvane
