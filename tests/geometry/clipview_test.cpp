// Clipping objects to what a map view shows, unrotated and rotated.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"

using namespace korvane;

namespace {

// A view of w by h pixels centred on (cx, cy), s world units a pixel, turned
// by deg degrees; pixel y runs downwards.
class FakeView : public TclipView {
public:
  FakeView(double cx, double cy, double s, double w, double h, double deg)
      : cx(cx), cy(cy), s(s), w(w), h(h), deg(deg) {}
  void worldBounds(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = y1 = 1e300;
    x2 = y2 = -1e300;
    for (double sx : {0.0, w})
      for (double sy : {0.0, h}) {
        double x = 0, y = 0;
        worldXY(x, y, sx, sy);
        x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
  }
  double worldPerPixel() const override { return s; }
  double rotation() const override { return deg; }
  void pixelBox(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = 0, y1 = 0, x2 = w, y2 = h;
  }
  void screenXYd(double x, double y, double& sx, double& sy) const override {
    const double a = deg * std::numbers::pi / 180, dx = x - cx, dy = y - cy;
    const double rx = dx * std::cos(a) - dy * std::sin(a), ry = dx * std::sin(a) + dy * std::cos(a);
    sx = w / 2 + rx / s;
    sy = h / 2 - ry / s;
  }
  void worldXY(double& x, double& y, double sx, double sy) const override {
    const double a = deg * std::numbers::pi / 180;
    const double rx = (sx - w / 2) * s, ry = (h / 2 - sy) * s;
    x = cx + rx * std::cos(a) + ry * std::sin(a);
    y = cy - rx * std::sin(a) + ry * std::cos(a);
  }

private:
  double cx, cy, s, w, h, deg;
};

const TpolyXyValues bigSquare{{{-100, -100}, {-100, 100}, {100, 100}, {100, -100}, {-100, -100}}};

TEST(ClipView, UnrotatedMatchesTheBoxClip) {
  Tclipper c;
  const FakeView view(10, 5, 0.5, 40, 20, 0); // world box -0..20 by 0..10
  ASSERT_EQ(c.clip(view, bigSquare, Tclipper::ob_polyGon), 1);
  const TpolyPolyXYvalues viaView = c.results;
  ASSERT_EQ(c.clipToBox(0, 0, 20, 10, bigSquare, Tclipper::ob_polyGon), 1);
  EXPECT_EQ(viaView, c.results);
  // A margin of 4 pixels grows the box by 2 world units each side.
  ASSERT_EQ(c.clip(view, bigSquare, Tclipper::ob_polyGon, 4), 1);
  EXPECT_NEAR(getLineman().area(c.results[0]), 24 * 14, 1e-9);
  const TpolyXyValues far{{{500, 500}, {500, 501}, {501, 501}, {500, 500}}};
  EXPECT_EQ(c.clip(view, far, Tclipper::ob_polyGon), 2);
}

TEST(ClipView, RotatedClipsInPixelsAndReturnsWorldPoints) {
  Tclipper c;
  const FakeView view(0, 0, 0.5, 40, 20, 30);
  ASSERT_EQ(c.clip(view, bigSquare, Tclipper::ob_polyGon), 1);
  ASSERT_EQ(c.results.size(), 1u);
  const Txyvalues& ring = c.results[0][0];
  EXPECT_NEAR(getLineman().area(ring), 20 * 10, 1e-9); // clockwise, the view's area
  for (const xyrec& p : ring) {
    double sx = 0, sy = 0;
    view.screenXYd(p.x, p.y, sx, sy);
    EXPECT_GT(sx, -1e-9);
    EXPECT_LT(sx, 40 + 1e-9);
  }
  // A line across the view keeps only its visible piece, in world units.
  const TpolyXyValues line{{{-50, 0}, {50, 0}}};
  ASSERT_EQ(c.clip(view, line, Tclipper::ob_line), 3);
  ASSERT_EQ(c.results.size(), 1u);
  EXPECT_NEAR(getLineman().linelength(c.results[0][0]), 20, 1e-9); // leaves by the long sides
}

} // namespace
