// The vertex snap is a distance on the ground: a drawing in longitude and
// latitude and the same drawing in metres (every coordinate times the metres
// in a degree) give the same pieces through the overlay, cropping and
// cleaning. Parcels beside each other keep a strip between them that is wider
// than the snap and close one that is narrower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_VecTidy.h"
#include "topology/r_crop.h"
#include "topology/r_polyTidy.h"
#include "topology/r_twoFiles.h"

using namespace korvane;
using kvtopo::addPoly;

namespace {

// Two parcels 0.001 degrees square side by side with a strip `gap` degrees
// wide between them (at 52 N), and a third lying over both; coordinates
// times `scale`, the drawing in degrees when scale is 1.
void parcelsDG(TgobArray& g, double gap, double scale, bool parcels = true, bool third = true) {
  if (scale == 1) g.projectionDef = "Lat/Long (WGS84)";
  auto r = [&](double x1, double y1, double x2, double y2) {
    return kvtopo::rect(x1 * scale, y1 * scale, x2 * scale, y2 * scale);
  };
  const double x0 = -1.5, y0 = 52;
  if (parcels) {
    addPoly(g, {r(x0, y0, x0 + 0.001, y0 + 0.001)});
    addPoly(g, {r(x0 + 0.001 + gap, y0, x0 + 0.002 + gap, y0 + 0.001)});
  }
  if (third) addPoly(g, {r(x0 + 0.0005, y0 + 0.0002, x0 + 0.0015 + gap, y0 + 0.0007)});
  g.updateBounds();
}

// The areas of the polygons, in square metres, sorted.
std::vector<double> areasDG(TgobArray& g, double scale) {
  const double toMetres = scale == 1 ? metresPerDegree * metresPerDegree : 1;
  std::vector<double> a;
  for (int32_t i = 0; i < g.count(); i++)
    if (g.getItem(i)->obType() == o_polyGon)
      a.push_back(std::abs(kvtopo::polyArea(g.getItem(i)->xy)) * toMetres);
  std::sort(a.begin(), a.end());
  return a;
}

} // namespace

TEST(Degrees, ADrawingInDegreesGivesTheTopologyOfTheSameDrawingInMetres) {
  struct Case {
    const char* id;
    double gap;      // degrees
    size_t overlaid; // pieces of the overlay with the third parcel
    bool closed;     // the second parcel's west side snaps onto the first's east
  };
  // 0.0006 degrees is some 67 m, 1e-5 about a metre; 5e-9 is half a
  // millimetre, within the snap of a millimetre.
  const Case cases[] = {{"gap-1 67 m", 0.0006, 5, false},
                        {"gap-2 1 m", 1e-5, 5, false},
                        {"gap-3 0.5 mm", 5e-9, 4, true}};
  // The drawing's coordinate system is read through the program's environment.
  createOs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<double> got[2][3];
    for (int k = 0; k < 2; k++) {
      const double scale = k == 0 ? 1 : metresPerDegree;
      // The overlay of the parcels with the third parcel.
      {
        TgobArray a, b;
        parcelsDG(a, c.gap, scale, true, false);
        parcelsDG(b, c.gap, scale, false, true);
        TtwoFiles tf;
        ASSERT_TRUE(tf.intersect(a, b));
        got[k][0] = areasDG(tf.allPolys(), scale);
      }
      // The parcels cropped to the third.
      {
        TgobArray a;
        parcelsDG(a, c.gap, scale);
        const TpolyXyValues clip = a.getItem(2)->xy;
        ASSERT_TRUE(Tcrop().crop(a, 2, clip, a.x1, a.y1, a.x2, a.y2));
        got[k][1] = areasDG(a, scale);
      }
      // The overlaps cleaned into a coverage.
      {
        TgobArray a;
        parcelsDG(a, c.gap, scale);
        TpolyTidy().eliminateOverlaps(a, 0);
        got[k][2] = areasDG(a, scale);
      }
    }
    EXPECT_EQ(got[0][0].size(), c.overlaid);
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(op);
      ASSERT_EQ(got[0][op].size(), got[1][op].size());
      for (size_t i = 0; i < got[0][op].size(); i++)
        EXPECT_NEAR(got[0][op][i], got[1][op][i], 1e-3);
    }
    // The coverage: both parcels and the third's part in the strip, or the
    // second parcel grown across the strip.
    const double m2 = metresPerDegree * metresPerDegree;
    double total = 0;
    for (double a : got[0][2]) total += a;
    EXPECT_NEAR(total, (2 * 0.001 * 0.001 + c.gap * (c.closed ? 0.001 : 0.0005)) * m2, 1e-3);
  }
}
