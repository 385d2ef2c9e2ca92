// TlineMan shape operations on single rings and lines: straighten,
// isSliver, findPolyAxis, findLongPolyAxis and MakeSquare.
#include <algorithm>
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double quarterPi = 0.7853981633974483;
constexpr double halfPi = 1.5707963267948966;
constexpr double twoPi = 6.283185307179586;
constexpr double degToRadSliver = 0.017453292519943295;
constexpr double radToDeg = 57.29577951308232;
constexpr double squareMinTurn = 0.15707963267948966; // 9 degrees
constexpr int32_t squarePasses = 5;
constexpr double northTurns = 0.0001; // fraction of a turn

// Bearing of a -> b from the y axis, clockwise.
double bearing(const xyrec& a, const xyrec& b) {
  return getTrig().arcTan(b.x - a.x, b.y - a.y);
}

// Absolute turn at b on the way a -> b -> c.
double turnAt(const xyrec& a, const xyrec& b, const xyrec& c) {
  return std::abs(getTrig().changeOfDirection(a.x, a.y, b.x, b.y, c.x, c.y));
}

// Moves b by whole quarter turns into [ref - pi/4, ref + pi/4).
double fold(double b, double ref) {
  return b - std::floor((b - (ref - quarterPi)) / halfPi) * halfPi;
}

// Adds the length-weighted folded bearings of the line's segments.
void addFolded(const Txyvalues& xy, double ref, double& sum, double& weight) {
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const double l = geom::dist(xy[i], xy[i + 1]);
    if (l == 0) continue;
    sum += fold(bearing(xy[i], xy[i + 1]), ref) * l;
    weight += l;
  }
}

// Deletes, from the second-to-last point down to the second, every point
// where the line turns by less than minTurn (radians); true when any went.
bool dropStraightPoints(Txyvalues& xy, double minTurn) {
  bool any = false;
  for (size_t i = xy.size() >= 3 ? xy.size() - 2 : 0; i >= 1 && i + 1 < xy.size(); i--) {
    if (turnAt(xy[i + 1], xy[i], xy[i - 1]) < minTurn) {
      xy.erase(xy.begin() + static_cast<std::ptrdiff_t>(i));
      any = true;
    }
  }
  return any;
}

// Where the line through p1 with bearing b1 meets the line through p2 with
// bearing b2; false for parallel lines.
bool crossingSliver(const xyrec& p1, double b1, const xyrec& p2, double b2, xyrec& out) {
  const double d1x = std::sin(b1), d1y = std::cos(b1);
  const double d2x = std::sin(b2), d2y = std::cos(b2);
  const double den = d1x * d2y - d1y * d2x;
  if (std::abs(den) < 1e-12) return false;
  const double s = ((p2.x - p1.x) * d2y - (p2.y - p1.y) * d2x) / den;
  out = {p1.x + s * d1x, p1.y + s * d1y};
  return true;
}

// The main direction snapped to the nearest whole quarter turn from b, in 0..2pi.
double snapBearing(double b, double main) {
  return getTrig().in2pi(main + std::nearbyint((b - main) / halfPi) * halfPi);
}

} // namespace

void TlineMan::straighten(Txyvalues& xy, double minangle) {
  if (!geom::usable(xy) || !geom::usable(minangle)) {
    geom::refuse(*this);
    return;
  }
  const double minTurn = minangle * degToRadSliver;
  while (xy.size() >= 3 && dropStraightPoints(xy, minTurn)) {
  }
}

bool TlineMan::isSliver(const Txyvalues& xy) {
  if (!geom::usable(xy)) return geom::refuse(*this);
  const size_t n = xy.size();
  if (n >= 10 || n < 4) return false;
  int32_t score = 0;
  for (size_t k = 0; k + 1 < n; k++) {
    const xyrec& before = k == 0 ? xy[n - 2] : xy[k - 1];
    const double turn = turnAt(before, xy[k], xy[k + 1]) * radToDeg;
    if (turn > 178)
      score += 2;
    else if (turn > 175)
      score += 1;
  }
  return score > 1;
}

double TlineMan::findPolyAxis(const Txyvalues& xy) {
  if (xy.size() < 2) return 0;
  const double ref = bearing(xy[0], xy[1]);
  double sum = 0, weight = 0;
  addFolded(xy, ref, sum, weight);
  return weight > 0 ? sum / weight : ref;
}

double TlineMan::findLongPolyAxis(const Txyvalues& xy) {
  const double axis = findPolyAxis(xy);
  if (xy.size() < 2) return axis;
  double acrossMin = 0, acrossMax = 0, alongMin = 0, alongMax = 0;
  for (size_t i = 0; i + 1 < xy.size(); i++) {
    const double r = std::hypot(xy[i].x, xy[i].y);
    const double t = getTrig().arcTan(xy[i].x, xy[i].y);
    const double across = r * std::sin(t - axis), along = r * std::cos(t - axis);
    if (i == 0) {
      acrossMin = acrossMax = across;
      alongMin = alongMax = along;
    }
    acrossMin = std::min(acrossMin, across);
    acrossMax = std::max(acrossMax, across);
    alongMin = std::min(alongMin, along);
    alongMax = std::max(alongMax, along);
  }
  if (acrossMax - acrossMin > alongMax - alongMin) return getTrig().inPi(axis + halfPi);
  return axis;
}

void TlineMan::MakeSquare(TpolyXyValues& xy) {
  if (!geom::usable(xy)) {
    geom::refuse(*this);
    return;
  }
  if (xy.empty() || xy[0].size() < 2) return;
  // 1. Main direction over every part.
  const double ref = bearing(xy[0][0], xy[0][1]);
  double sum = 0, weight = 0;
  for (const Txyvalues& part : xy) addFolded(part, ref, sum, weight);
  if (!(weight > 0)) return;
  const double main = sum / weight;
  auto quadrant = [&](double b) {
    const double q = std::fmod(std::nearbyint((b - main) / halfPi), 4.0);
    return static_cast<int32_t>(q < 0 ? q + 4 : q);
  };
  // 2. Merge runs of segments in the same quadrant.
  for (Txyvalues& part : xy) {
    if (part.size() < 3) continue;
    std::vector<int32_t> quad;
    for (size_t i = 0; i + 1 < part.size(); i++)
      quad.push_back(quadrant(bearing(part[i], part[i + 1])));
    for (size_t s = quad.size() - 1; s-- > 0;) {
      if (quad[s] != quad[s + 1]) continue;
      part.erase(part.begin() + static_cast<std::ptrdiff_t>(s + 1));
      quad.erase(quad.begin() + static_cast<std::ptrdiff_t>(s + 1));
    }
  }
  // 3. Each corner to the crossing of its two sides, snapped to the main
  // direction and drawn through their midpoints.
  for (int32_t pass = 0; pass < squarePasses; pass++)
    for (Txyvalues& part : xy) {
      const size_t n = part.size();
      if (n < 4) continue;
      std::vector<double> bearings(n - 1);
      for (size_t i = 0; i + 1 < n; i++) bearings[i] = bearing(part[i], part[i + 1]);
      for (size_t k = 0; k + 1 < n; k++) {
        const size_t before = k == 0 ? n - 2 : k - 1;
        const xyrec m1{(part[before].x + part[before + 1].x) / 2,
                       (part[before].y + part[before + 1].y) / 2};
        const xyrec m2{(part[k].x + part[k + 1].x) / 2, (part[k].y + part[k + 1].y) / 2};
        const double b1 = snapBearing(bearings[before], main);
        // A side snapped to due north keeps its corner.
        const double turns = b1 / twoPi;
        if (turns - std::floor(turns) < northTurns) continue;
        xyrec p;
        if (crossingSliver(m1, b1, m2, snapBearing(bearings[k], main), p)) part[k] = p;
      }
      part.back() = part.front();
    }
  // 4. Drop points left nearly straight.
  for (Txyvalues& part : xy) dropStraightPoints(part, squareMinTurn);
}

} // namespace korvane
