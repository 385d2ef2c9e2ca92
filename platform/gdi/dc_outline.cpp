// The pixels a one-pixel pen paints along ellipses, rounded rectangles and
// elliptic arcs: roundedOutline, arcOutline and appendLinePixels.
//
// One quadrant of the curve is scan converted and mirrored into the other
// three, so the outline is mirror-symmetric about both axes of its box and
// every pixel of the closed figure is painted once. Offsets from the box's
// centre are kept doubled, so that boxes of even and odd size (centre on a
// pixel or between two) share one whole-number walk: a doubled offset u has
// the parity of the box's width minus one.
#include <algorithm>
#include <cmath>

#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

constexpr double piOutline = 3.14159265358979323846;

struct Tuv {
  int64_t u = 0; // doubled offset to the right of the centre
  int64_t v = 0; // doubled offset above the centre
};

// The whole number of the given parity nearest to x, clamped into [lo, hi].
int64_t nearestOfParity(double x, int64_t parity, int64_t lo, int64_t hi) {
  const int64_t n = parity + 2 * int64_t(std::floor((x - double(parity)) / 2 + 0.5));
  return std::clamp(n, lo, hi);
}

bool touching(const Tuv& a, const Tuv& b) {
  return std::llabs(a.u - b.u) <= 2 && std::llabs(a.v - b.v) <= 2;
}

// The upper right quadrant of the outline of an ellipse whose extreme pixels'
// centres lie A/2 pixels right and B/2 pixels above its centre (A, B >= 0),
// in order from the top (v = B) to the side (u = A). Columns are stepped
// where the curve is flatter than 45 degrees and rows where it is steeper;
// the pixel nearest the curve is taken in each, and corner pixels that only
// join two diagonal neighbours are left out, so the line stays one pixel thin.
std::vector<Tuv> ellipseQuadrant(int64_t A, int64_t B) {
  std::vector<Tuv> out;
  const int64_t p = A & 1, q = B & 1;
  if (A == 0) {
    for (int64_t v = B; v >= q; v -= 2) out.push_back({0, v});
    return out;
  }
  if (B == 0) {
    for (int64_t u = p; u <= A; u += 2) out.push_back({u, 0});
    return out;
  }
  const double a = double(A), b = double(B);
  const double split = a * a / std::sqrt(a * a + b * b); // where the slope is 1
  for (int64_t u = p; double(u) <= split; u += 2) {
    const double x = double(u) / a;
    out.push_back({u, nearestOfParity(b * std::sqrt(std::max(0.0, 1 - x * x)), q, q, B)});
  }
  const int64_t vTop = out.empty() ? B : out.back().v - 2;
  for (int64_t v = vTop; v >= q; v -= 2) {
    const double y = double(v) / b;
    int64_t u = nearestOfParity(a * std::sqrt(std::max(0.0, 1 - y * y)), p, p, A);
    if (!out.empty()) {
      u = std::max(u, out.back().u);
      // Where the walk turns from columns to rows it may jump sideways: keep
      // the line joined along the row above.
      while (u > out.back().u + 2) out.push_back({out.back().u + 2, out.back().v});
    }
    out.push_back({u, v});
  }
  // A flat ellipse reaches its side along its middle rows.
  while (out.back().u < A) out.push_back({out.back().u + 2, out.back().v});
  std::vector<Tuv> thin;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0 && i + 1 < out.size() && touching(thin.back(), out[i + 1])) continue;
    thin.push_back(out[i]);
  }
  return thin;
}

// The upper right quadrant of a rounded rectangle's outline: W, H the doubled
// half sizes of the box (as A, B above), A, B those of the corner ellipse.
std::vector<Tuv> roundedQuadrant(int64_t W, int64_t H, int64_t A, int64_t B) {
  const std::vector<Tuv> corner = ellipseQuadrant(A, B);
  const int64_t dx = W - A, dy = H - B;
  std::vector<Tuv> out;
  for (int64_t u = W & 1; u < corner.front().u + dx; u += 2) out.push_back({u, H});
  for (const Tuv& c : corner) out.push_back({c.u + dx, c.v + dy});
  for (int64_t v = corner.back().v + dy - 2; v >= (H & 1); v -= 2) out.push_back({W, v});
  return out;
}

// The four mirror images of a quadrant as device pixels, anticlockwise on the
// screen from the right side. Images on an axis (u or v 0) are their own
// mirror images and are taken once, where the walk first meets them.
std::vector<TPoint> mirrorQuadrant(const std::vector<Tuv>& q, int64_t cx2, int64_t cy2) {
  std::vector<TPoint> out;
  out.reserve(q.size() * 4);
  auto put = [&](int64_t u, int64_t v) {
    out.push_back({int32_t((cx2 + u) / 2), int32_t((cy2 - v) / 2)});
  };
  const size_t n = q.size();
  for (size_t i = n; i-- > 0;) put(q[i].u, q[i].v);
  for (size_t i = 0; i < n; ++i)
    if (q[i].u != 0) put(-q[i].u, q[i].v);
  for (size_t i = n; i-- > 0;)
    if (q[i].u != 0 && q[i].v != 0) put(-q[i].u, -q[i].v);
  for (size_t i = 0; i < n; ++i)
    if (q[i].v != 0) put(q[i].u, -q[i].v);
  return out;
}

} // namespace

std::vector<TPoint> roundedOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t cw,
                                   int32_t ch) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const int64_t W = int64_t(x1) - x0, H = int64_t(y1) - y0;
  const int64_t A = std::clamp<int64_t>(cw, 0, W), B = std::clamp<int64_t>(ch, 0, H);
  return mirrorQuadrant(roundedQuadrant(W, H, A, B), int64_t(x0) + x1, int64_t(y0) + y1);
}

std::vector<TPoint> arcOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double a0,
                               double sweep) {
  const std::vector<TPoint> loop = roundedOutline(x0, y0, x1, y1, x1 - x0, y1 - y0);
  if (loop.empty()) return {};
  const double cx = (double(x0) + x1) / 2, cy = (double(y0) + y1) / 2;
  const double rx = std::max(std::fabs(double(x1) - x0) / 2, 1e-9);
  const double ry = std::max(std::fabs(double(y1) - y0) / 2, 1e-9);
  // Each pixel's parametric angle counted from a0; the loop runs anticlockwise,
  // so the pixels within the sweep follow each other from the smallest.
  std::vector<double> rel(loop.size());
  size_t start = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    double a = std::atan2(-(loop[i].y - cy) / ry, (loop[i].x - cx) / rx) - a0;
    a = std::fmod(a, 2 * piOutline);
    if (a < 0) a += 2 * piOutline;
    rel[i] = a;
    if (a < rel[start]) start = i;
  }
  std::vector<TPoint> out;
  for (size_t k = 0; k < loop.size(); ++k) {
    const size_t i = (start + k) % loop.size();
    if (rel[i] > sweep + 1e-9) break;
    out.push_back(loop[i]);
  }
  return out;
}

void appendLinePixels(TPoint a, TPoint b, std::vector<TPoint>& out) {
  const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = std::llabs(int64_t(b.y) - a.y);
  const int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  const int64_t steps = std::max(dx, dy);
  if (steps == 0) {
    out.push_back(a);
    return;
  }
  const bool xMajor = dx >= dy;
  const int64_t dmin = xMajor ? dy : dx;
  // The same rounding as the one-pixel line from a towards b.
  for (int64_t k = 0; k <= steps; ++k) {
    const int64_t m = (2 * k * dmin + steps) / (2 * steps);
    out.push_back(xMajor ? TPoint{int32_t(a.x + sx * k), int32_t(a.y + sy * m)}
                         : TPoint{int32_t(a.x + sx * m), int32_t(a.y + sy * k)});
  }
}

} // namespace korvane
