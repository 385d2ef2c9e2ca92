// The terrain database, judged by sqlite3, Python's struct and
// gdallocationinfo on the rasters its tiles were cut from.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "raster/r_planeMin.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

// A smooth surface, the same in every raster: metres above the datum.
const char* kTerLiteSurface = "100 + 0.02 * (X - 320000) + 0.00001 * (Y - 670000) ** 2";

double terLiteSurface(double x, double y) {
  return 100 + 0.02 * (x - 320000) + 0.00001 * (y - 670000) * (y - 670000);
}

std::string terLiteSql(const std::string& db, const std::string& sql) {
  const kvtest::ToolResult r = kvtest::runTool({"sqlite3", db, sql});
  return r.exitCode == 0 ? r.out : "sqlite3 failed: " + r.err;
}

std::string terLiteSha(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"sha256sum", file});
  return r.out.substr(0, 64);
}

// The database of the must-show: a 50 m set over 320000..322000 x
// 670000..672000 in four tiles that share their seam nodes, and a 10 m set
// over its middle in two tiles, whose node at (321000, 671000) has no data.
struct TerLiteFixture {
  std::string dir, db, r50, r10;
  std::string why;
  bool make() {
    dir = kvtest::freshDir("terLite");
    r50 = dir + "r50.tif";
    r10 = dir + "r10.tif";
    // Cell centres on multiples of the spacing: nodes at 320000, 320050 ...
    if (!kvterrain::makeRaster(r50, 319975, 672025, 41, 41, 50, kTerLiteSurface, why)) return false;
    if (!kvterrain::makeRaster(r10, 320495, 671505, 101, 101, 10,
                               std::string("where((abs(X - 321000) < 1) & (abs(Y - 671000) < 1), "
                                           "-999, ") +
                                   kTerLiteSurface + ")",
                               why))
      return false;
    os.MakeDirectory(dir + "t50");
    os.MakeDirectory(dir + "t10");
    bool ok = true;
    ok &= kvterrain::cutAscii(r50, dir + "t50/a.asc", 0, 20, 21, 21);
    ok &= kvterrain::cutAscii(r50, dir + "t50/b.asc", 20, 20, 21, 21);
    ok &= kvterrain::cutAscii(r50, dir + "t50/c.asc", 0, 0, 21, 21);
    ok &= kvterrain::cutAscii(r50, dir + "t50/d.asc", 20, 0, 21, 21);
    ok &= kvterrain::cutAscii(r10, dir + "t10/a.asc", 0, 0, 51, 101, {"-a_nodata", "-999"});
    ok &= kvterrain::cutAscii(r10, dir + "t10/b.asc", 50, 0, 51, 101, {"-a_nodata", "-999"});
    if (!ok) {
      why = "gdal_translate failed";
      return false;
    }
    db = dir + "GBterrain.db";
    TterLite2 t(db);
    if (!t.add(dir + "t50", "terrain50", file_asc) || !t.add(dir + "t10", "terrain10", file_asc)) {
      why = t.err();
      return false;
    }
    return true;
  }
};

#define TER_LITE_FIXTURE(f)                                                                        \
  KV_NEED_TOOL("gdal_create");                                                                     \
  KV_NEED_TOOL("gdal_calc.py");                                                                    \
  KV_NEED_TOOL("gdal_translate");                                                                  \
  KV_NEED_TOOL("gdallocationinfo");                                                                \
  KV_NEED_TOOL("sqlite3");                                                                         \
  TerLiteFixture f;                                                                                \
  ASSERT_TRUE(f.make()) << f.why

} // namespace

TEST(TerLite, ImportWritesTheTablesBlobsIndexAndDataSets) {
  createOs();
  TER_LITE_FIXTURE(f);
  // Tables and columns in order, with their declarations.
  const char* want[][2] = {
      {"settings", "group TEXT|key TEXT|value TEXT|"},
      {"datasets", "name TEXT|cellSize DOUBLE|count INTEGER|minx DOUBLE|miny DOUBLE|maxx "
                   "DOUBLE|maxy DOUBLE|"},
      {"terrain50", "id INTEGER|name TEXT|tile BLOB|"},
      {"terrain50_index", "id TEXT|minx DOUBLE|miny DOUBLE|maxx DOUBLE|maxy DOUBLE|columns "
                          "INTEGER|rows INTEGER|"},
      {"colours", "id TEXT|b INTEGER|g INTEGER|r INTEGER|comment TEXT|"}};
  for (const auto& w : want) {
    std::string cols = terLiteSql(
        f.db, std::string("SELECT name || ' ' || type FROM pragma_table_info('") + w[0] + "')");
    std::string flat;
    for (char c : cols) flat += c == '\n' ? '|' : c;
    EXPECT_EQ(flat, w[1]) << w[0];
  }
  EXPECT_NE(terLiteSql(f.db, ".schema terrain50").find("'id' INTEGER PRIMARY KEY DEFAULT 0"),
            std::string::npos);
  EXPECT_EQ(terLiteSql(f.db, "SELECT * FROM settings"), "general|type|terrain\n");
  // The box is the grids' own nodes; ids follow the folder's name order.
  EXPECT_EQ(terLiteSql(f.db, "SELECT name, cellSize, count, minx, miny, maxx, maxy FROM datasets "
                             "ORDER BY cellSize"),
            "terrain10|10.0|2|320500.0|670500.0|321500.0|671500.0\n"
            "terrain50|50.0|4|320000.0|670000.0|322000.0|672000.0\n");
  // Index rows: miny and maxy one cell less 1 mm above the grid's own.
  EXPECT_EQ(terLiteSql(f.db, "SELECT * FROM terrain50_index ORDER BY id"),
            "1|320000.0|670049.999|321000.0|671049.999|21|21\n"
            "2|321000.0|670049.999|322000.0|671049.999|21|21\n"
            "3|320000.0|671049.999|321000.0|672049.999|21|21\n"
            "4|321000.0|671049.999|322000.0|672049.999|21|21\n");
  EXPECT_EQ(terLiteSql(f.db, "SELECT id, name FROM terrain50 ORDER BY id"), "1|a\n2|b\n3|c\n4|d\n");

  // Every blob, decoded with struct '<i', holds the millimetres of the raster
  // at the tile's nodes.
  const std::string script =
      "import sqlite3, struct, sys\n"
      "c = sqlite3.connect(sys.argv[1])\n"
      "for s in ('terrain50', 'terrain10'):\n"
      "  for i, x, y, n, cols, rows, b in c.execute('SELECT t.id, x.minx, x.miny, t.name, "
      "x.columns, x.rows, t.tile FROM ' + s + ' t JOIN ' + s + '_index x ON x.id = t.id'):\n"
      "    v = struct.unpack('<%di' % (cols * rows), b)\n"
      "    for k, h in enumerate(v): print(s, x, y, k % cols, k // cols, h)\n";
  const kvtest::ToolResult py = kvtest::runTool({"python3", "-c", script, f.db});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  std::istringstream in(py.out);
  std::string set;
  double minx = 0, miny = 0;
  int c = 0, r = 0;
  long mm = 0;
  std::vector<std::pair<double, double>> xy50, xy10;
  std::vector<long> mm50, mm10;
  while (in >> set >> minx >> miny >> c >> r >> mm) {
    const double s = set == "terrain50" ? 50 : 10;
    const double x = minx + c * s, y = miny - s + 0.001 + r * s;
    (s == 50 ? xy50 : xy10).push_back({x, y});
    (s == 50 ? mm50 : mm10).push_back(mm);
  }
  ASSERT_EQ(mm50.size(), 4u * 21 * 21);
  ASSERT_EQ(mm10.size(), 2u * 51 * 101);
  const std::vector<double> g50 = kvterrain::gdalValues(f.r50, xy50);
  const std::vector<double> g10 = kvterrain::gdalValues(f.r10, xy10);
  ASSERT_EQ(g50.size(), mm50.size());
  ASSERT_EQ(g10.size(), mm10.size());
  int bad = 0;
  for (size_t k = 0; k < g50.size(); ++k) bad += mm50[k] != std::lround(g50[k] * 1000);
  for (size_t k = 0; k < g10.size(); ++k) bad += mm10[k] != std::lround(g10[k] * 1000);
  EXPECT_EQ(bad, 0);
}

TEST(TerLite, FinestSetAnswersAndFallsBackWhereItHasNoData) {
  createOs();
  TER_LITE_FIXTURE(f);
  const std::string before = terLiteSha(f.db);
  TterLite2 t(f.db);
  EXPECT_EQ(t.cellSize(), 50);
  ASSERT_EQ(t.setCount(), 2);
  EXPECT_EQ(t.set(0)->name, "terrain50"); // coarsest first
  EXPECT_EQ(t.set(1)->name, "terrain10");
  ASSERT_TRUE(t.StartView(320000, 670000, 322000, 672000));
  struct Case {
    double x, y;
    double resolution;
  } cases[] = {
      {320733.3, 670844.4, 10}, // inside the 10 m set
      {320200.0, 671800.0, 50}, // outside it
      {321004.0, 671003.0, 50}, // the 10 m node (321000, 671000) has no data
      {320996.0, 670996.0, 50}, // a cell whose twelve nodes include it
      {320503.0, 671003.0, 50}, // a cell whose twelve nodes reach beyond the 10 m tiles
  };
  // Twice: cells entered again answer alike.
  for (size_t i = 0; i < 2 * std::size(cases); ++i) {
    const size_t n = std::size(cases);
    const Case& k = cases[i % n];
    double z = 0, slope = 0, bearing = 0;
    ASSERT_TRUE(t.ViewZ(k.x, k.y, z, slope, bearing)) << k.x << " " << k.y;
    EXPECT_EQ(t.lastResolution(), k.resolution) << k.x << " " << k.y;
    // The index rows' miny and maxy lie one cell less 1 mm above the tile's
    // nodes: read back from the blob's rows, the heights answer in place.
    EXPECT_NEAR(z, terLiteSurface(k.x, k.y), 0.05) << k.x << " " << k.y;
  }
  double z = 1;
  EXPECT_FALSE(t.ViewZ(330000, 670500, z));
  EXPECT_EQ(z, 0);
  EXPECT_EQ(terLiteKey(50, "terrain50"), "00050.0=terrain50");
  EXPECT_EQ(terLiteKey(10, "terrain10"), "00010.0=terrain10");
  // Queries never change the file.
  EXPECT_EQ(terLiteSha(f.db), before);
}

// A cell's points answered together (as the hill shading asks them) equal
// each point asked alone, to the bit: inside the fine set, beside its node
// without data, across tile seams, near a cell's far sides (where the slope
// probes move back into the cell) and beyond the data.
TEST(TerLite, SlopesOfACellsPointsAreThoseOfEachPointAlone) {
  createOs();
  TER_LITE_FIXTURE(f);
  TterLite2 together(f.db), alone(f.db);
  ASSERT_TRUE(together.StartView(319900, 669900, 322100, 672100));
  ASSERT_TRUE(alone.StartView(319900, 669900, 322100, 672100));
  // Offsets within a cell: a pixel pitch, and the far sides' edge cases.
  const std::vector<std::vector<double>> within = {
      {1.3, 6.3, 11.3, 16.3, 21.3, 26.3, 31.3, 36.3, 41.3, 46.3},
      {0, 9.9995, 9.99995, 49.9995, 49.99995, 49.9999999},
      {0.5, 9.999, 19.9999, 29.99991}};
  int32_t asked = 0, together_ = 0, differ = 0;
  for (const std::vector<double>& offs : within)
    for (double cy = 669950; cy < 672050; cy += 50)
      for (double cx = 319950; cx < 322050; cx += 50) {
        std::vector<double> xs, ys;
        for (double o : offs) xs.push_back(cx + o);
        for (double o : offs) ys.push_back(cy + 50 - o); // top down, as a view's rows
        const size_t n = xs.size() * ys.size();
        std::vector<double> z(n), slope(n);
        std::vector<uint8_t> ok(n);
        const bool block =
            together.ViewSlopes(xs.data(), int32_t(xs.size()), ys.data(), int32_t(ys.size()),
                                z.data(), slope.data(), ok.data());
        together_ += block;
        for (size_t j = 0; j < ys.size(); ++j)
          for (size_t i = 0; i < xs.size(); ++i) {
            const size_t k = j * xs.size() + i;
            double z1 = 0, s1 = 0;
            const bool ok1 = alone.ViewSlope(xs[i], ys[j], z1, s1);
            if (!block) continue;
            ++asked;
            if (bool(ok[k]) != ok1 ||
                (ok1 && (std::bit_cast<uint64_t>(z[k]) != std::bit_cast<uint64_t>(z1) ||
                         std::bit_cast<uint64_t>(slope[k]) != std::bit_cast<uint64_t>(s1))))
              if (++differ < 10)
                ADD_FAILURE() << xs[i] << " " << ys[j] << ": together " << int(ok[k]) << " " << z[k]
                              << " " << slope[k] << "; alone " << ok1 << " " << z1 << " " << s1;
          }
      }
  EXPECT_EQ(differ, 0) << asked << " points";
  EXPECT_GT(together_, 100); // most cells answer together
  EXPECT_GT(asked, 10000);
}

// A view's rows of points across many cells (as the hill shading asks them
// a stretch at a time) answer as each point alone, to the bit, the slopes
// and their tangents alike: a point a cell side by side (on the nodes and
// off them), every other cell, several a cell, and cells whose nodes
// include the one without data.
TEST(TerLite, SlopesOfARowOfCellsAreThoseOfEachPointAlone) {
  createOs();
  TER_LITE_FIXTURE(f);
  TterLite2 together(f.db), alone(f.db);
  ASSERT_TRUE(together.StartView(319900, 669900, 322100, 672100));
  ASSERT_TRUE(alone.StartView(319900, 669900, 322100, 672100));
  struct Case {
    double x0, pitch;
    int32_t n;
    double y0, down;
    int32_t rows;
  } cases[] = {
      {320600, 10, 37, 670800, 10, 9},             // on the nodes, a cell each
      {320601.3, 10, 38, 670808.7, 10, 7},         // off them
      {320603.1, 20, 19, 670702.2, 20, 5},         // every other cell
      {320640.2, 3.3, 61, 670909.1, 3.3, 6},       // several a cell
      {320900.5, 10, 9, 671025.5, 10, 6},          // nodes without data among the twelve
      {320509.99995, 10, 40, 670599.99995, 10, 3}, // probes moved back into their cells
  };
  int32_t asked = 0, differ = 0;
  for (const Case& k : cases)
    for (const bool tangent : {false, true}) {
      std::vector<double> xs, ys;
      for (int32_t i = 0; i < k.n; ++i) xs.push_back(k.x0 + i * k.pitch);
      for (int32_t j = 0; j < k.rows; ++j) ys.push_back(k.y0 + (k.rows - 1 - j) * k.down);
      // a row of cells at a time, as the shading asks
      for (size_t j = 0; j < ys.size(); ++j) {
        std::vector<double> z(xs.size()), slope(xs.size());
        std::vector<uint8_t> ok(xs.size());
        ASSERT_TRUE(together.ViewSlopes(xs.data(), int32_t(xs.size()), &ys[j], 1, z.data(),
                                        slope.data(), ok.data(), tangent))
            << k.x0 << " " << ys[j];
        for (size_t i = 0; i < xs.size(); ++i) {
          double z1 = 0, s1 = 0;
          uint8_t ok1 = 0;
          ASSERT_TRUE(alone.ViewSlopes(&xs[i], 1, &ys[j], 1, &z1, &s1, &ok1, tangent));
          ++asked;
          if (ok[i] != ok1 ||
              (ok1 && (std::bit_cast<uint64_t>(z[i]) != std::bit_cast<uint64_t>(z1) ||
                       std::bit_cast<uint64_t>(slope[i]) != std::bit_cast<uint64_t>(s1))))
            if (++differ < 10)
              ADD_FAILURE() << xs[i] << " " << ys[j] << " tangent " << tangent << ": together "
                            << int(ok[i]) << " " << z[i] << " " << slope[i] << "; alone "
                            << int(ok1) << " " << z1 << " " << s1;
          // and alone without the batch, where the slope is not a tangent
          double z2 = 0, s2 = 0;
          if (!tangent && ok1 && alone.ViewSlope(xs[i], ys[j], z2, s2) &&
              std::bit_cast<uint64_t>(s2) != std::bit_cast<uint64_t>(s1) && ++differ < 10)
            ADD_FAILURE() << xs[i] << " " << ys[j] << ": ViewSlope " << s2 << ", one point " << s1;
        }
      }
    }
  EXPECT_EQ(differ, 0) << asked << " points";
}

TEST(TerLite, TilesBindPerViewAndHalfOpenBoxesBelongToTheNextTile) {
  createOs();
  TER_LITE_FIXTURE(f);
  TterLite2 t(f.db);
  ASSERT_TRUE(t.StartView(320100, 670100, 320900, 670900));
  TterLiteSet& s = *t.set(0);
  ASSERT_EQ(s.a.size(), 1u);
  sqlite3_blob* first = s.a[0].pt;
  ASSERT_NE(first, nullptr);
  // The same box again binds nothing new and releases nothing.
  ASSERT_TRUE(t.StartView(320100, 670100, 320900, 670900));
  ASSERT_EQ(s.a.size(), 1u);
  EXPECT_EQ(s.a[0].pt, first);
  // One tile east: the old tile goes, the new one comes.
  ASSERT_TRUE(t.StartView(321100, 670100, 321900, 670900));
  ASSERT_EQ(s.a.size(), 1u);
  EXPECT_EQ(s.a[0].id, 2);
  // A point on a tile's maxx belongs to the next tile.
  ASSERT_TRUE(t.StartView(320000, 670000, 322000, 672000));
  const int32_t west = s.inTile(320500, 670500), east = s.inTile(321000, 670500);
  ASSERT_GE(west, 0);
  ASSERT_GE(east, 0);
  EXPECT_EQ(s.a[size_t(west)].id, 1);
  EXPECT_EQ(s.a[size_t(east)].id, 2);
  // Past the last tile, its last node answers one cell more, then nothing;
  // the southernmost row of nodes, below the index box, is the tile's own.
  EXPECT_EQ(s.a[size_t(s.inTile(322000, 670500))].id, 2);
  EXPECT_EQ(s.inTile(322050, 670500), -1);
  ASSERT_GE(s.inTile(320500, 670000), 0);
  EXPECT_EQ(s.a[size_t(s.inTile(320500, 670000))].id, 1);
  EXPECT_EQ(s.inTile(320500, 669950), -1);
  // Facets: the lower-right half takes the corners (0,0), (1,1), (1,0), the
  // upper-left half (0,0), (0,1), (1,1).
  const double x0 = s.x1 + 4 * 50, y0 = s.y1 + 6 * 50;
  auto node = [&](double dx, double dy) {
    double h = 0;
    EXPECT_TRUE(s.gridZ(x0 + dx * 50, y0 + dy * 50, h));
    return h;
  };
  struct Half {
    double u, v;
    double c[3][2];
  } halves[] = {{0.7, 0.2, {{0, 0}, {1, 1}, {1, 0}}}, {0.2, 0.7, {{0, 0}, {0, 1}, {1, 1}}}};
  for (const Half& h : halves) {
    TplaneMin p;
    p.init(x0 + h.c[0][0] * 50, y0 + h.c[0][1] * 50, node(h.c[0][0], h.c[0][1]),
           x0 + h.c[1][0] * 50, y0 + h.c[1][1] * 50, node(h.c[1][0], h.c[1][1]),
           x0 + h.c[2][0] * 50, y0 + h.c[2][1] * 50, node(h.c[2][0], h.c[2][1]));
    double z = 0, slope = 0, bearing = 0;
    const double x = x0 + h.u * 50, y = y0 + h.v * 50;
    ASSERT_TRUE(s.FacetZ(x, y, z, slope, bearing));
    EXPECT_NEAR(z, p.z(x, y), 1e-9) << h.u << " " << h.v;
  }
}

TEST(TerLite, ImportCasesAndAReimportTakesTheNewBoxAndSpacing) {
  createOs();
  TER_LITE_FIXTURE(f);
  // Spacings 50, 50 and 10 in name order: ids 1 and 2, the third skipped.
  os.MakeDirectory(f.dir + "mixed");
  ASSERT_TRUE(kvterrain::cutAscii(f.r50, f.dir + "mixed/1.asc", 0, 0, 21, 21));
  ASSERT_TRUE(kvterrain::cutAscii(f.r50, f.dir + "mixed/2.asc", 20, 0, 21, 21));
  ASSERT_TRUE(kvterrain::cutAscii(f.r10, f.dir + "mixed/3.asc", 0, 0, 51, 51));
  TterLite2 t(f.db);
  ASSERT_TRUE(t.add(f.dir + "mixed", "it's mixed", file_asc)) << t.err();
  EXPECT_EQ(terLiteSql(f.db, "SELECT id FROM \"it's mixed\" ORDER BY id"), "1\n2\n");
  EXPECT_EQ(terLiteSql(f.db, "SELECT cellSize, count FROM datasets WHERE name = 'it''s mixed'"),
            "50.0|2\n");
  // The same group again from the 10 m tiles: new count, spacing and box.
  ASSERT_TRUE(t.add(f.dir + "t10", "it's mixed", file_asc)) << t.err();
  EXPECT_EQ(terLiteSql(f.db, "SELECT cellSize, count, minx, miny, maxx, maxy FROM datasets WHERE "
                             "name = 'it''s mixed'"),
            "10.0|2|320500.0|670500.0|321500.0|671500.0\n");
  EXPECT_EQ(terLiteSql(f.db, "SELECT count(*) FROM datasets"), "3\n");
  // The re-imported set is read at its new spacing inside its new box.
  TterLite2 r(f.db);
  r.useFineSets = true;
  ASSERT_TRUE(r.StartView(320500, 670500, 321500, 671500));
  double z = 0;
  ASSERT_TRUE(r.GridZ(321400, 670600, z));
  EXPECT_EQ(r.lastResolution(), 10);
}

TEST(TerLite, MissingOrForeignFilesGiveNoDataAndStayAsTheyWere) {
  createOs();
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("terLiteMissing");
  // A moved library: nothing is created.
  {
    TterLite2 t(dir + "gone/GBterrain.db");
    double z = 1;
    EXPECT_FALSE(t.StartView(0, 0, 1000, 1000));
    EXPECT_FALSE(t.ViewZ(10, 10, z));
    EXPECT_EQ(z, 0);
    EXPECT_EQ(t.cellSize(), 0);
    EXPECT_EQ(t.colours().m1500, bgr(255, 255, 255));
    TterSet set(dir + "gone/GBterrain.db");
    EXPECT_EQ(set.x2, 0);
  }
  EXPECT_FALSE(os.FileExists(dir + "gone/GBterrain.db"));
  EXPECT_FALSE(os.DirectoryExists(dir + "gone"));
  // A database without the terrain tables, and one whose colours lack a row.
  const std::string other = dir + "other.db";
  ASSERT_EQ(terLiteSql(other, "CREATE TABLE t (a); INSERT INTO t VALUES (1);"), "");
  const std::string sum = terLiteSha(other);
  {
    TterLite2 t(other);
    double z = 0;
    EXPECT_FALSE(t.StartView(0, 0, 1000, 1000));
    EXPECT_FALSE(t.ViewZ(10, 10, z));
    EXPECT_EQ(t.colours().m0, bgr(70, 235, 180));
  }
  EXPECT_EQ(terLiteSha(other), sum);
  EXPECT_EQ(terLiteSql(other, "SELECT name FROM sqlite_master"), "t\n");
}

TEST(TerLite, HostileIndexRowsAndDataSetsGiveNoData) {
  createOs();
  TER_LITE_FIXTURE(f);
  const std::string bad = f.dir + "bad.db";
  ASSERT_TRUE(os.copyfile(f.db, bad));
  // Index rows naming missing ids, more cells than the blob, non-finite and
  // inverted bounds; data sets with quotes, no cell size or a NaN box.
  ASSERT_EQ(terLiteSql(bad, "INSERT INTO terrain50_index VALUES ('99', 320000, 670000, 322000, "
                            "672000, 21, 21);"
                            "UPDATE terrain50_index SET columns = 5000, rows = 5000 WHERE id = '2';"
                            "UPDATE terrain50_index SET minx = 'nan', maxx = -1e308 WHERE id = '3';"
                            "UPDATE terrain50_index SET miny = maxy + 10 WHERE id = '4';"
                            "INSERT INTO datasets VALUES ('x'' OR 1=1 --', 5, 1, 0, 0, 1e9, 1e9);"
                            "INSERT INTO datasets VALUES ('nan', 0, 1, 0, 0, 1e9, 1e9);"
                            "UPDATE datasets SET cellSize = -10 WHERE name = 'terrain10';"),
            "");
  const std::string sum = terLiteSha(bad);
  TterLite2 t(bad);
  ASSERT_EQ(t.setCount(), 2); // the quoted name and terrain50; no others have a cell size
  EXPECT_TRUE(t.StartView(320000, 670000, 322000, 672000));
  double z = 0;
  // Only tile 1 is whole: every other tile gives nothing.
  EXPECT_TRUE(t.ViewZ(320400, 670500, z));
  for (const auto& p : {std::pair{321500.0, 670500.0}, {320500.0, 671500.0}, {321500.0, 671500.0}})
    EXPECT_FALSE(t.ViewZ(p.first, p.second, z)) << p.first << " " << p.second;
  EXPECT_EQ(terLiteSha(bad), sum);
}

// Nodes read a piece of a row at a time answer exactly what the tile holds,
// in any order and after slots are taken over by other rows; replacing the
// second file releases its sets' readers before the file goes.
TEST(TerLite, NodesReadByRowPiecesEqualTheTileInAnyOrder) {
  createOs();
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("terLitePieces");
  const int32_t cols = 150, rows = 7; // three pieces a row, the last one short
  auto height = [](int32_t c, int32_t r) { return r * 1000.0 + c * 0.125 - 300; };
  os.MakeDirectory(dir + "t");
  {
    std::ofstream a(dir + "t/a.asc");
    a.precision(3);
    a << std::fixed;
    a << "ncols " << cols << "\nnrows " << rows
      << "\nxllcenter 400000\nyllcenter 200000\ncellsize 10\nNODATA_value -9999\n";
    for (int32_t r = rows - 1; r >= 0; --r) {
      for (int32_t c = 0; c < cols; ++c) a << height(c, r) << (c + 1 < cols ? " " : "\n");
    }
  }
  const std::string db = dir + "GBterrain.db";
  {
    TterLite2 w(db);
    ASSERT_TRUE(w.add(dir + "t", "grid", file_asc)) << w.err();
  }
  ASSERT_EQ(terLiteSql(db, "SELECT columns, rows FROM grid_index;"), "150|7\n");
  TterLite2 t(db);
  ASSERT_TRUE(t.StartView(400000, 200000, 401490, 200060));
  TterLiteSet& s = *t.set(0);
  std::vector<std::pair<int32_t, int32_t>> order;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) order.emplace_back(c, r);
  uint32_t seed = 12345;
  for (size_t i = order.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[seed % i]);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [c, r] : order) {
      double z = 0;
      ASSERT_TRUE(s.gridZ(400000 + c * 10.0, 200000 + r * 10.0, z)) << c << " " << r;
      ASSERT_EQ(z, height(c, r)) << c << " " << r;
    }
  // A second file added twice: each time the sets are bound again from both.
  const std::string two = dir + "second.db";
  ASSERT_TRUE(os.copyfile(db, two));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(t.addSecondFile(two));
    ASSERT_EQ(t.setCount(), 2);
    ASSERT_TRUE(t.StartView(400000, 200000, 401490, 200060));
    double z = 0;
    ASSERT_TRUE(t.GridZ(400730, 200040, z));
    EXPECT_EQ(z, height(73, 4));
  }
  EXPECT_FALSE(t.addSecondFile(dir + "missing.db"));
  EXPECT_FALSE(os.FileExists(dir + "missing.db"));
  ASSERT_EQ(t.setCount(), 1);
}
