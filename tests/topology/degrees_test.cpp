// The vertex snap is a distance on the ground: a drawing in longitude and
// latitude and the same drawing in metres (every coordinate times the metres
// in a degree) give the same pieces through the overlay, cropping, cleaning
// and buffer zones. Parcels beside each other keep a strip between them that
// is wider than the snap and close one that is narrower; zones a centimetre
// wide, whose snap is a hundred-thousandth of their width, match GEOS's in
// both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_bufferPolys.h"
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

// Zones of lines (some drawn twice, one 1e-7 m long) a centimetre and metres
// wide, and the bands and outer zones of stars, in a drawing in degrees and
// the same drawing in metres: the same pieces with the same areas on the
// ground, each within 1e-6 of GEOS's zone of the drawing in metres.
TEST(Degrees, BufferZonesInDegreesAreThoseOfTheSameDrawingInMetres) {
  createOs();
  kvtopo::Geos geos;
  struct Case {
    const char* id;
    char kind;     // 'l' line zones, 'b' polygon bands, 'e' outer zones of polygons
    double width;  // metres
    double extent; // metres: the side of the square the shapes lie in
  };
  const Case cases[] = {
      {"lines-1 width 1 cm", 'l', 0.01, 1}, {"lines-2 width 3 mm", 'l', 0.003, 0.3},
      {"lines-3 width 5 m", 'l', 5, 500},   {"band-1 width 3 m", 'b', 3, 200},
      {"band-2 width 2 cm", 'b', 0.02, 1},  {"outer-1 width 3 m", 'e', 3, 200}};
  const double x0 = -1.5, y0 = 52; // degrees
  std::mt19937 rng(14505);
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> pos(0, c.extent);
    for (int t = 0; t < 6; t++) {
      SCOPED_TRACE(testing::Message() << c.id << " case " << t);
      // The shapes in degrees.
      std::vector<Txyvalues> shapes;
      auto deg = [&](double u, double v) {
        return xyrec{x0 + u / metresPerDegree, y0 + v / metresPerDegree};
      };
      if (c.kind == 'l') {
        for (int k = 0; k < 4; k++) {
          Txyvalues l;
          for (int j = 0; j < 2 + k % 3; j++) l.push_back(deg(pos(rng), pos(rng)));
          shapes.push_back(l);
          if (k % 2 == 0) shapes.push_back(l);
        }
        const double u = pos(rng), v = pos(rng);
        shapes.push_back({deg(u, v), deg(u + 1e-7, v)});
      } else {
        for (int k = 0; k < 2; k++) {
          std::uniform_real_distribution<double> rad(c.extent / 10, c.extent / 3);
          const double cu = c.extent / 3 + k * c.extent / 4, cv = c.extent / 2;
          const int n = 7 + 2 * t;
          Txyvalues ring;
          for (int j = 0; j < n; j++) {
            const double a = -2 * M_PI * j / n, r = rad(rng);
            ring.push_back(deg(cu + r * std::cos(a), cv + r * std::sin(a)));
          }
          ring.push_back(ring.front());
          shapes.push_back(ring);
        }
      }
      // GEOS's zone of the drawing in metres.
      double want = 0;
      {
        GEOSGeometry* all = nullptr;
        for (const Txyvalues& s : shapes) {
          Txyvalues m = s;
          for (xyrec& p : m) p = {p.x * metresPerDegree, p.y * metresPerDegree};
          GEOSGeometry* g = c.kind == 'l' ? geos.line(m) : geos.polygon({m});
          GEOSGeometry* z = GEOSBuffer_r(geos.h, g, c.kind == 'b' ? -c.width : c.width, 6);
          if (c.kind == 'b') {
            // The band: the polygon less its core, each polygon on its own.
            want += geos.area(g) - geos.area(z);
            geos.free(z);
          } else if (c.kind == 'e') {
            GEOSGeometry* u = all ? GEOSUnion_r(geos.h, all, g) : GEOSGeom_clone_r(geos.h, g);
            if (all) geos.free(all);
            all = u;
            geos.free(z);
          } else if (!all) {
            all = z;
          } else {
            GEOSGeometry* u = GEOSUnion_r(geos.h, all, z);
            geos.free(all);
            geos.free(z);
            all = u;
          }
          geos.free(g);
        }
        if (c.kind == 'l') want = geos.area(all);
        if (c.kind == 'e') {
          GEOSGeometry* z = GEOSBuffer_r(geos.h, all, c.width, 6);
          want = geos.area(z) - geos.area(all);
          geos.free(z);
        }
        if (all) geos.free(all);
      }
      std::vector<double> areas[2];
      for (int k = 0; k < 2; k++) {
        const double scale = k == 0 ? 1 : metresPerDegree;
        TgobArray g, res;
        if (k == 0) g.projectionDef = "Lat/Long (WGS84)";
        for (Txyvalues s : shapes) {
          for (xyrec& p : s) p = {p.x * scale, p.y * scale};
          if (c.kind == 'l')
            kvtopo::addLine(g, s);
          else
            addPoly(g, {s});
        }
        g.updateBounds();
        TbufferPolys bp;
        const double w = c.width / metresPerDegree * scale;
        if (c.kind == 'l')
          ASSERT_TRUE(bp.LineBuffers(g, col_none, w, res));
        else if (c.kind == 'b')
          ASSERT_TRUE(bp.PolygonBuffers(g, col_none, w, res, false));
        else
          ASSERT_TRUE(bp.ExternalBuffers(g, col_none, w, res));
        areas[k] = areasDG(res, scale);
      }
      ASSERT_EQ(areas[0].size(), areas[1].size());
      double total[2] = {0, 0};
      for (size_t i = 0; i < areas[0].size(); i++) {
        EXPECT_NEAR(areas[0][i], areas[1][i], 1e-6 * want);
        total[0] += areas[0][i];
        total[1] += areas[1][i];
      }
      EXPECT_NEAR(total[0], want, 1e-6 * want);
      EXPECT_NEAR(total[1], want, 1e-6 * want);
    }
  }
}
