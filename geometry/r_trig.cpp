// Ttrig: angles, boxes, distances, sides and triangles, comparisons; Trandom; the global `trig`.
#include "geometry/r_trig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "geometry/r_util.h"
#include "foundation/r_os_free.h"

namespace korvane {

std::unique_ptr<Ttrig> trig;

Ttrig& getTrig() {
  if (!trig) trig = std::make_unique<Ttrig>();
  return *trig;
}

namespace {
// The environment object makes the list helper, the trigonometry object and
// the seeded random table when it is created and frees them when it goes, as
// it does its own services. Geometry sits above the foundation, so it hands the
// environment these steps instead of the environment calling up into it.
const bool registeredWithOs = [] {
  addOsService(
      "geometry",
      [] {
        getUtil();
        getTrig();
        if (!os.random) os.random = std::make_shared<Trandom>();
      },
      [] {
        osFreeing().unassign(os.random);
        osFreeing().unassign(trig);
        osFreeing().unassign(util);
      });
  return true;
}();
} // namespace

namespace {
constexpr double trigPi = std::numbers::pi;
constexpr double twoPiTrig = 2 * std::numbers::pi;
// Beyond this magnitude the add/subtract loops of in2pi/inPi reduce with fmod first.
constexpr double loopLimit = 1e4;

int sign(double v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
} // namespace

// ---- angles ----
double Ttrig::arcTan(double opposite, double adjacent) const {
  if (adjacent != 0) return std::atan2(opposite, adjacent);
  return opposite >= 0 ? trigPi / 2 : -trigPi / 2;
}

void Ttrig::sinCos(double angle, double& sinA, double& cosA) const {
  sinA = std::sin(angle);
  cosA = std::cos(angle);
}

double Ttrig::ArcCos(double X) const {
  if (X == 0) return trigPi / 2;
  X = std::clamp(X, -1.0, 1.0);
  return std::atan2(std::sqrt(1 - X * X), X);
}

double Ttrig::ArcSin(double X) const {
  if (X == 0) return 0;
  X = std::clamp(X, -1.0, 1.0);
  return std::atan2(X, std::sqrt(1 - X * X));
}

double Ttrig::Tan(double angle) const {
  return std::tan(angle);
}

double Ttrig::in2pi(double value) const {
  if (!std::isfinite(value)) return value;
  if (std::fabs(value) > loopLimit) value = std::fmod(value, twoPiTrig);
  while (value < 0) value += twoPiTrig;
  while (value > twoPiTrig) value -= twoPiTrig;
  return value;
}

double Ttrig::inPi(double value) const {
  if (!std::isfinite(value)) return value;
  if (std::fabs(value) > loopLimit) value = std::fmod(value, twoPiTrig);
  while (value < -trigPi) value += twoPiTrig;
  while (value > trigPi) value -= twoPiTrig;
  return value;
}

double Ttrig::AngleFromKnownSides(double a, double b, double c) const {
  if (!(a < b + c)) return 0;
  const double den = -2 * b * c;
  if (den == 0) return 0;
  return ArcCos((a * a - b * b - c * c) / den);
}

double Ttrig::AngleBetweenLines(double x1, double y1, double x2, double y2, double x3,
                                double y3) const {
  return AngleFromKnownSides(getdistance(x1, y1, x3, y3), getdistance(x2, y2, x1, y1),
                             getdistance(x2, y2, x3, y3));
}

double Ttrig::AngleBetweenLines(double x1, double y1, double z1, double x2, double y2, double z2,
                                double x3, double y3, double z3) const {
  return AngleFromKnownSides(getdistance(x1, y1, z1, x3, y3, z3),
                             getdistance(x2, y2, z2, x1, y1, z1),
                             getdistance(x2, y2, z2, x3, y3, z3));
}

double Ttrig::changeOfDirection(double x1, double y1, double x2, double y2, double x3,
                                double y3) const {
  return inPi(arcTan(x3 - x2, y3 - y2) - arcTan(x2 - x1, y2 - y1));
}

// ---- boxes ----
bool Ttrig::inBox(double x, double y, double x1, double y1, double x2, double y2) const {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

bool Ttrig::BoxesIntersect(double x1, double y1, double x2, double y2, double x3, double y3,
                           double x4, double y4) const {
  return x1 <= x4 && x2 >= x3 && y1 <= y4 && y2 >= y3;
}

bool Ttrig::BoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4) const {
  return x1 < x4 && x2 > x3 && y1 < y4 && y2 > y3;
}

bool Ttrig::BoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, boxrec& box) const {
  if (!BoxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
  box.left = std::max(x1, x3);
  box.bottom = std::max(y1, y3);
  box.right = std::min(x2, x4);
  box.top = std::min(y2, y4);
  return true;
}

bool Ttrig::ExtentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3,
                             double x4, double y4, double snap) const {
  order(x1, x2);
  order(y1, y2);
  order(x3, x4);
  order(y3, y4);
  return BoxesIntersect(x1 - snap, y1 - snap, x2 + snap, y2 + snap, x3, y3, x4, y4);
}

bool Ttrig::TriangleInBox(double tx1, double ty1, double tx2, double ty2, double tx3, double ty3,
                          double x1, double y1, double x2, double y2) const {
  double l, b, r, t;
  triangleExtent(tx1, ty1, tx2, ty2, tx3, ty3, l, b, r, t);
  return BoxesIntersect(l, b, r, t, x1, y1, x2, y2);
}

bool Ttrig::TriangleInBox(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, int32_t tx3,
                          int32_t ty3, const TRect& box) const {
  return TriangleInBox(double(tx1), double(ty1), double(tx2), double(ty2), double(tx3), double(ty3),
                       double(box.left), double(box.top), double(box.right), double(box.bottom));
}

void Ttrig::triangleExtent(double x1, double y1, double x2, double y2, double x3, double y3,
                           double& left, double& bottom, double& right, double& top) const {
  left = least(x1, x2, x3);
  bottom = least(y1, y2, y3);
  right = greatest(x1, x2, x3);
  top = greatest(y1, y2, y3);
}

// ---- distances ----
double Ttrig::getdistance(double x1, double y1, double z1, double x2, double y2, double z2) const {
  const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Ttrig::getdistance(double x1, double y1, double x2, double y2) const {
  return getdistance(x2 - x1, y2 - y1);
}

double Ttrig::getdistance(double x, double y) const {
  if (x == 0 && y == 0) return 0;
  return std::sqrt(x * x + y * y);
}

bool Ttrig::DistanceLessThan(double x1, double y1, double x2, double y2, double& d) const {
  if (!inBox(x1, y1, x2 - d, y2 - d, x2 + d, y2 + d)) return false;
  const double f = getdistance(x1, y1, x2, y2);
  if (!(f < d)) return false;
  d = f;
  return true;
}

bool Ttrig::DistanceLessThan(double x, double y, double x1, double y1, double x2, double y2,
                             double d) {
  double ax = x1, bx = x2, ay = y1, by = y2;
  order(ax, bx);
  order(ay, by);
  if (!inBox(x, y, ax - d, ay - d, bx + d, by + d)) return false;
  const double dx = x2 - x1, dy = y2 - y1;
  const double den = dx * dx + dy * dy;
  u = den == 0 ? 0 : ((x - x1) * dx + (y - y1) * dy) / den;
  if (u <= 0) {
    xc = x1;
    yc = y1;
  } else if (u >= 1) {
    xc = x2;
    yc = y2;
  } else {
    xc = x1 + u * dx;
    yc = y1 + u * dy;
  }
  return d * d > (xc - x) * (xc - x) + (yc - y) * (yc - y);
}

double Ttrig::DistanceTo(double x, double y, double x1, double y1, double x2, double y2, double& uo,
                         double& xco, double& yco) const {
  const double dx = x2 - x1, dy = y2 - y1;
  const double den = dx * dx + dy * dy;
  uo = den == 0 ? 0 : ((x - x1) * dx + (y - y1) * dy) / den;
  if (uo <= 0) {
    xco = x1;
    yco = y1;
  } else if (uo >= 1) {
    xco = x2;
    yco = y2;
  } else {
    xco = x1 + uo * dx;
    yco = y1 + uo * dy;
  }
  return getdistance(xco, yco, x, y);
}

double Ttrig::DistanceTo(double x, double y, double x1, double y1, double x2, double y2) const {
  double a, b, c;
  return DistanceTo(x, y, x1, y1, x2, y2, a, b, c);
}

void Ttrig::getCut(double x1, double y1, double x2, double y2, double uu, double& x,
                   double& y) const {
  x = x1 + uu * (x2 - x1);
  y = y1 + uu * (y2 - y1);
}

double Ttrig::DefaultSnap(double x1, double y1, double x2, double y2) const {
  const double v = std::max(x2 - x1, y2 - y1) / 100000;
  if (units) return units->NeatNumber(v, 2);
  const Tunits local;
  return local.NeatNumber(v, 2);
}

// ---- sides and triangles ----
bool Ttrig::rightOfLine(double x, double y, double x1, double y1, double x2, double y2) const {
  return (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1) < 0;
}

bool Ttrig::rightOfLine(double x, double y, double x1, double y1, double x2, double y2,
                        bool& onTheLine) const {
  const double cross = (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1);
  onTheLine = cross == 0;
  return cross < 0;
}

bool Ttrig::rightOrOnLine(double x, double y, double x1, double y1, double x2, double y2) const {
  return (y - y1) * (x2 - x1) - (x - x1) * (y2 - y1) <= 0;
}

bool Ttrig::pointInTriangle(double x, double y, double x1, double y1, double x2, double y2,
                            double x3, double y3) const {
  const int a = sign((x2 - x1) * (y - y1) - (x - x1) * (y2 - y1));
  const int b = sign((x3 - x2) * (y - y2) - (x - x2) * (y3 - y2));
  const int c = sign((x1 - x3) * (y - y3) - (x - x3) * (y1 - y3));
  return a == b && b == c;
}

bool Ttrig::InOrOnTriangle(double x, double y, double x1, double y1, double x2, double y2,
                           double x3, double y3) const {
  if ((x < x1 && x < x2 && x < x3) || (x > x1 && x > x2 && x > x3) ||
      (y < y1 && y < y2 && y < y3) || (y > y1 && y > y2 && y > y3))
    return false;
  Tdlist heights;
  const xyrec corner[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  for (int e = 0; e < 3; e++) {
    const xyrec& A = corner[e];
    const xyrec& B = corner[(e + 1) % 3];
    if ((A.x == x && A.y == y) || (B.x == x && B.y == y)) return true;
    if (!(A.x == x && B.x == x)) {
      if (A.x == B.x) continue;
      const double t = (x - A.x) / (B.x - A.x);
      if (t >= 0 && t <= 1) {
        const double h = A.y + t * (B.y - A.y);
        if (h == y) return true;
        getUtil().addSorted(heights, h, true, true);
      }
    } else if (B.y != A.y) {
      const double t = (y - A.y) / (B.y - A.y);
      if (t > 0 && t < 1) return true;
    }
  }
  return heights.size() == 2 && heights[0] < y && y < heights[1];
}

// ---- comparisons ----
double Ttrig::greatest(double a, double b) const {
  return a > b ? a : b;
}
double Ttrig::greatest(double a, double b, double c) const {
  return greatest(greatest(a, b), c);
}
double Ttrig::greatest(double a, double b, double c, double d) const {
  return greatest(greatest(a, b), greatest(c, d));
}
double Ttrig::least(double a, double b) const {
  return a < b ? a : b;
}
double Ttrig::least(double a, double b, double c) const {
  return least(least(a, b), c);
}
double Ttrig::least(double a, double b, double c, double d) const {
  return least(least(a, b), least(c, d));
}

namespace {
bool fuzzyEqual(double a, double b) {
  const double tol = std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
  return std::fabs(a - b) <= tol;
}
} // namespace

bool Ttrig::greaterEqual(double a, double b) const {
  return fuzzyEqual(a, b) || a > b;
}
bool Ttrig::lesserEqual(double a, double b) const {
  return fuzzyEqual(a, b) || a < b;
}
bool Ttrig::greater(double a, double b) const {
  return !fuzzyEqual(a, b) && a > b;
}
bool Ttrig::lesser(double a, double b) const {
  return !fuzzyEqual(a, b) && a < b;
}
bool Ttrig::lessthan(double a, double b, double c) const {
  return a < b && a < c;
}
bool Ttrig::lessthan(double a, double b, double c, double d) const {
  return a < b && a < c && a < d;
}
bool Ttrig::morethan(double a, double b, double c) const {
  return a > b && a > c;
}
bool Ttrig::morethan(double a, double b, double c, double d) const {
  return a > b && a > c && a > d;
}
void Ttrig::swap(double& a, double& b) const {
  std::swap(a, b);
}
void Ttrig::order(double& mn, double& mx) const {
  if (mn > mx) std::swap(mn, mx);
}
void Ttrig::order(int32_t& mn, int32_t& mx) const {
  if (mn > mx) std::swap(mn, mx);
}

// ---- Trandom ----
uint32_t Trandom::next(int32_t id) {
  if (id != currentId || lastIndex < 0) {
    int32_t row = getUtil().indexOf(pt, id);
    if (row < 0) {
      pt.push_back({id, defStartSeed});
      defStartSeed = static_cast<int32_t>(static_cast<uint32_t>(defStartSeed) + 1u);
      row = static_cast<int32_t>(pt.size()) - 1;
    }
    currentId = id;
    lastIndex = row;
  }
  const uint32_t state = static_cast<uint32_t>(pt[lastIndex].y) * 134775813u + 1u;
  pt[lastIndex].y = static_cast<int32_t>(state);
  return state;
}

double Trandom::value(int32_t id) {
  return next(id) * (1.0 / 4294967296.0);
}

int32_t Trandom::value(int32_t id, int32_t range) {
  const uint64_t s = next(id);
  return static_cast<int32_t>((uint64_t(uint32_t(range)) * s) >> 32);
}

void Trandom::clear() {
  pt.clear();
  currentId = -1;
  lastIndex = -1;
  defStartSeed = 1;
}

} // namespace korvane
