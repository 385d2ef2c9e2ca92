// Random coverages built into networks and traced back, judged by GEOS: one
// face per polygon, the area of the union, and the union's outline. The
// coverages are Voronoi cells made by GEOS, read directly and through a
// shapefile written by ogr2ogr.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "tests/common/kvtest.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_nodesLinks.h"

using namespace korvane;

namespace {

// Reads the polygons of a shapefile (type 5): each record one object with its
// rings as stored. Layout: a 100-byte header; records of an 8-byte big-endian
// header (number, length in 16-bit words) and a little-endian body: int32
// type 5, 4 doubles box, int32 parts, int32 points, parts x int32 first
// point, points x (double x, double y).
bool readShp(const std::string& path, TgobArray& g) {
  bool ok = false;
  const std::string b = kvtest::readFile(path, &ok);
  if (!ok || b.size() < 100) return false;
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  auto f64 = [&](size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
  };
  size_t at = 100;
  while (at + 8 + 44 <= b.size()) {
    const size_t body = at + 8;
    const int32_t parts = i32(body + 36), points = i32(body + 40);
    const size_t pts = body + 44 + size_t(parts) * 4;
    if (i32(body) != 5 || parts < 1 || points < 1 || pts + size_t(points) * 16 > b.size())
      return false;
    TpolyXyValues rings;
    for (int32_t p = 0; p < parts; p++) {
      const int32_t first = i32(body + 44 + size_t(p) * 4);
      const int32_t last = p + 1 < parts ? i32(body + 44 + size_t(p + 1) * 4) : points;
      Txyvalues r;
      for (int32_t k = first; k < last; k++)
        r.push_back({f64(pts + size_t(k) * 16), f64(pts + size_t(k) * 16 + 8)});
      rings.push_back(r);
    }
    g.add(o_polyGon, rings);
    at = pts + size_t(points) * 16;
  }
  g.updateBounds();
  return true;
}

// The coverage written as WKT in a CSV file and turned into a shapefile by ogr2ogr.
bool throughShapefile(TgobArray& source, TgobArray& out) {
  const std::string dir = kvtest::freshDir("coverage");
  std::string csv = "id,WKT\n";
  char num[64];
  for (int32_t i = 0; i < source.getcount(); i++) {
    csv += std::to_string(i) + ",\"POLYGON ((";
    const Txyvalues& r = source.a[size_t(i)]->xy[0];
    for (size_t k = 0; k < r.size(); k++) {
      snprintf(num, sizeof num, "%s%.17g %.17g", k ? "," : "", r[k].x, r[k].y);
      csv += num;
    }
    csv += "))\"\n";
  }
  if (!kvtest::writeFile(dir + "cells.csv", csv)) return false;
  const kvtest::ToolResult r =
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "cells.shp", dir + "cells.csv"});
  if (r.exitCode != 0) {
    ADD_FAILURE() << r.err;
    return false;
  }
  return readShp(dir + "cells.shp", out);
}

// Checks the network of a coverage against GEOS's union of it: a face per
// polygon with its area, the union's area, and the outline; the shared
// tolerance stays the building tolerance through the trace and the outline.
void judge(kvtopo::Geos& geos, TgobArray& cells) {
  GEOSContextHandle_t h = geos.h;
  const int32_t n = cells.getcount();
  std::vector<double> areas;
  for (Tgob* ob : cells.a) areas.push_back(getLineman().area(ob->xy));
  GEOSGeometry* all = geos.collection(cells);
  GEOSGeometry* uni = GEOSUnaryUnion_r(h, all);
  const double whole = geos.area(uni);

  Ttrig& t = getTrig();
  const double before = t.equality;
  TlinksLite net;
  net.MakeFromPolys2(cells);
  const double building = std::min(0.01, std::max(cells.x2 - cells.x1, cells.y2 - cells.y1) / 1e7);
  EXPECT_EQ(t.equality, building);

  TgobArray& faces = net.allPolys();
  EXPECT_EQ(t.equality, building);
  std::set<int32_t> ids;
  double total = 0;
  for (Tgob* f : faces.a) {
    const int32_t id = int32_t(f->dataid);
    if (id < 0) continue; // a gap inside the union
    EXPECT_TRUE(ids.insert(id).second) << "face twice for polygon " << id;
    ASSERT_LT(id, n);
    const double a = getLineman().area(f->xy);
    EXPECT_NEAR(a, areas[size_t(id)], 1e-9 * whole) << id;
    total += a;
  }
  EXPECT_EQ(int32_t(ids.size()), n);
  EXPECT_NEAR(total, whole, 1e-9 * whole);

  // The outline: GEOS's union without its holes.
  TgobArray ext;
  net.SaveExternalPolys(ext);
  EXPECT_EQ(t.equality, building);
  std::vector<GEOSGeometry*> shells;
  for (int i = 0; i < GEOSGetNumGeometries_r(h, uni); i++) {
    const GEOSGeometry* p = GEOSGetGeometryN_r(h, uni, i);
    shells.push_back(geos.polygon({geos.rings(p)[0]}));
  }
  GEOSGeometry* outline =
      GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, shells.data(), unsigned(shells.size()));
  GEOSGeometry* ours = geos.collection(ext);
  GEOSGeometry* diff = GEOSSymDifference_r(h, outline, ours);
  EXPECT_LT(geos.area(diff), 1e-9 * whole);
  EXPECT_EQ(ext.getcount(), int32_t(shells.size()));
  for (GEOSGeometry* x : {all, uni, outline, ours, diff}) GEOSGeom_destroy_r(h, x);
  t.equality = before;
}

TEST(coverage, voronoiCellsFromGeos) {
  kvtopo::Geos geos;
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TgobArray cells;
    kvtopo::voronoiCoverage(geos, 400, seed, 1000, 700, cells);
    ASSERT_GT(cells.getcount(), 390);
    judge(geos, cells);
  }
}

TEST(coverage, voronoiCellsWithGaps) {
  // Every seventh cell left out: gaps inside the union and bays in its edge.
  kvtopo::Geos geos;
  TgobArray all, cells;
  kvtopo::voronoiCoverage(geos, 400, 9, 1000, 1000, all);
  for (int32_t i = 0; i < all.getcount(); i++)
    if (i % 7 != 3) cells.add(o_polyGon, all.a[size_t(i)]->xy);
  cells.updateBounds();
  judge(geos, cells);
}

TEST(coverage, stripsWithLongWigglyBorders) {
  // Six strips whose borders zigzag through 300 vertices each: neighbours
  // with many segments are matched through the cell index.
  kvtopo::Geos geos;
  TgobArray cells;
  auto border = [](int k, int j) { return xyrec{k * 10.0 + ((j * 7 + k) % 5) * 0.6, j * 0.5}; };
  const int n = 300;
  for (int k = 0; k < 6; k++) {
    Txyvalues ring;
    for (int j = 0; j <= n; j++) ring.push_back(border(k, j));
    for (int j = n; j >= 0; j--) ring.push_back(border(k + 1, j));
    ring.push_back(ring.front());
    cells.add(o_polyGon, TpolyXyValues{kvtopo::clockwise(ring)});
  }
  cells.updateBounds();
  judge(geos, cells);
  TlinksLite net;
  const double saved = getTrig().equality;
  net.MakeFromPolys2(cells);
  int shared = 0;
  for (auto& l : net.links) shared += l->level == 1;
  EXPECT_EQ(shared, 5);
  getTrig().equality = saved;
}

TEST(coverage, shapefileFromOgr2ogr) {
  KV_NEED_TOOL("ogr2ogr");
  kvtopo::Geos geos;
  TgobArray cells, shp;
  // British National Grid sized coordinates.
  kvtopo::voronoiCoverage(geos, 300, 77, 20000, 15000, cells);
  for (Tgob* ob : cells.a)
    for (xyrec& p : ob->xy[0]) {
      p.x += 400000;
      p.y += 300000;
    }
  ASSERT_TRUE(throughShapefile(cells, shp));
  ASSERT_EQ(shp.getcount(), cells.getcount());
  judge(geos, shp);
}

} // namespace
