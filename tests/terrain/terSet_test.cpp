// Terrain sets, their contours and hill shading, judged by GDAL: heights by
// gdallocationinfo on a gdalbuildvrt mosaic of the tiles, slopes by gdaldem
// slope, contours by gdal_contour and ogrinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_GeoPackage.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;

namespace {

// A hill on a tilted plain over the four 10 km squares SU00, SU10, SU01 and
// SU11, nodes every 50 m from the squares' south-west corners.
const char* kTerSetHill =
    "200 + 0.002 * (X - 400000) + 600 * exp(-((X - 410300) ** 2 + (Y - 109700) ** 2) / "
    "(2 * 1500.0 ** 2))";

struct TerSetFixture {
  std::string dir, raster, tiles, mosaic, slope, db, why;
  bool ok = false;
  TerSetFixture() {
    createOs();
    dir = kvtest::freshDir("terSet");
    raster = dir + "hill.tif";
    tiles = dir + "tiles/";
    os.MakeDirectory(tiles);
    if (!kvterrain::makeRaster(raster, 399975, 119975, 400, 400, 50, kTerSetHill, why)) return;
    const struct {
      const char* name;
      int x, y;
    } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
    std::vector<std::string> vrt = {"gdalbuildvrt", "-q", dir + "mosaic.vrt"};
    for (const auto& c : cut) {
      const std::string f = tiles + c.name + ".asc";
      if (!kvterrain::cutAscii(raster, f, c.x, c.y, 200, 200)) {
        why = "gdal_translate failed";
        return;
      }
      vrt.push_back(f);
    }
    mosaic = dir + "mosaic.vrt";
    if (kvtest::runTool(vrt).exitCode != 0) {
      why = "gdalbuildvrt failed";
      return;
    }
    slope = dir + "slope.tif";
    if (kvtest::runTool({"gdaldem", "slope", "-q", raster, slope}).exitCode != 0) {
      why = "gdaldem failed";
      return;
    }
    db = dir + "GBterrain.db";
    TterLite2 t(db);
    if (!t.add(tiles, "terrain50", file_asc)) {
      why = t.err();
      return;
    }
    ok = true;
  }
};

TerSetFixture& terSetFixture() {
  static TerSetFixture f;
  return f;
}

#define TER_SET_FIXTURE(f)                                                                         \
  KV_NEED_TOOL("gdal_create");                                                                     \
  KV_NEED_TOOL("gdal_calc.py");                                                                    \
  KV_NEED_TOOL("gdalbuildvrt");                                                                    \
  KV_NEED_TOOL("gdaldem");                                                                         \
  KV_NEED_TOOL("gdallocationinfo");                                                                \
  TerSetFixture& f = terSetFixture();                                                              \
  ASSERT_TRUE(f.ok) << f.why

// A view over a 24-bit bitmap filled with one grey.
struct TerSetSurface {
  Tbm24 bm;
  Tview view;
  TerSetSurface(int32_t w, int32_t h, double left, double top, double mp, uint8_t grey = 200) {
    bm.setsize(w, h);
    bm.fillAll(Tbgr{grey, grey, grey});
    view.box = TRect{0, 0, w, h};
    view.setppmm(10);
    view.setmp(mp);
    view.centrex = left + w / 2.0 * mp;
    view.centrey = top - h / 2.0 * mp;
    view.setbm24(&bm);
  }
  Tbgr at(int32_t c, int32_t r) {
    Tbgr p;
    bm.getPixel(c, r, p);
    return p;
  }
};

int terSetGrey(uint8_t grey, double slopeDegrees) {
  const int f = TterSet::shadeFactor(std::min(slopeDegrees, 30.0), ter_slope, 100);
  return int(std::nearbyint(grey * f / 255.0));
}

} // namespace

TEST(TerSet, NodesMatchTheMosaicAndSeamsHaveNoSteps) {
  createOs();
  TER_SET_FIXTURE(f);
  TterSet set(f.tiles, "asc");
  ASSERT_EQ(set.files.size(), 4u);
  EXPECT_EQ(set.x1, 400000);
  EXPECT_EQ(set.y1, 100000);
  EXPECT_EQ(set.x2, 420000);
  EXPECT_EQ(set.y2, 120000);
  double z = 0;
  EXPECT_FALSE(set.getZ(405000, 105000, z)); // no look-up list before initView
  set.initView(set.x1, set.y1, set.x2, set.y2);
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 400; ++i)
    for (int j = 0; j < 400; ++j) xy.push_back({400000 + 50.0 * i, 100000 + 50.0 * j});
  const std::vector<double> want = kvterrain::gdalValues(f.mosaic, xy);
  ASSERT_EQ(want.size(), xy.size());
  int off = 0;
  double worst = 0;
  for (size_t k = 0; k < xy.size(); ++k) {
    double h = 0;
    const bool got = set.getZ(xy[k].first, xy[k].second, h);
    const double e = got ? std::fabs(h - want[k]) : 1e9;
    worst = std::max(worst, e);
    // The outer three rings: the smoothing reaches beyond the data, whose
    // surface runs on from its edge (centimetres, where heights of 0 beyond
    // bent them by metres).
    const int i = int(k / 400), j = int(k % 400);
    const bool outer = i <= 2 || i >= 397 || j <= 2 || j >= 397;
    off += e > (outer ? 0.1 : 1e-3);
    EXPECT_EQ(set.gridZ(xy[k].first, xy[k].second), set.gridZ(xy[k].first, xy[k].second));
  }
  EXPECT_EQ(off, 0) << "worst " << worst;
  // Both sides of every seam, every metre along it, within 1 cm.
  double step = 0;
  for (int m = 0; m <= 20000; ++m) {
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(set.getZ(410000 - 0.001, 100000 + m, a) || m >= 19950);
    ASSERT_TRUE(set.getZ(410000 + 0.001, 100000 + m, b) || m >= 19950);
    ASSERT_TRUE(set.getZ(400000 + m, 110000 - 0.001, c) || m >= 19950);
    ASSERT_TRUE(set.getZ(400000 + m, 110000 + 0.001, d) || m >= 19950);
    step = std::max({step, std::fabs(a - b), std::fabs(c - d)});
  }
  EXPECT_LT(step, 0.01);
}

// Tiles as OS Terrain 50 and GDAL write them: xllcorner on the 10 km line,
// the nodes at the cell centres 25 m inside it. The surface is bilinear, so
// the curved heights and GDAL's bilinear resampling agree wherever both
// place the data alike.
TEST(TerSet, CellCentredTilesAnswerTheirWholeBoxAsGdalwarpOfTheMosaic) {
  createOs();
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdalbuildvrt");
  KV_NEED_TOOL("gdalwarp");
  const std::string dir = kvtest::freshDir("terSetCentred"), raster = dir + "plane.tif";
  const std::string asc = dir + "asc/", ter = dir + "ter/";
  os.MakeDirectory(asc);
  os.MakeDirectory(ter);
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(raster, 400000, 120000, 400, 400, 50,
                                    "100 + 0.1 * (X - 400000) + 0.05 * (Y - 100000) + 1e-6 * "
                                    "(X - 400000) * (Y - 100000)",
                                    why))
      << why;
  const struct {
    const char* name;
    int x, y;
  } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
  std::vector<std::string> vrt = {"gdalbuildvrt", "-q", dir + "mosaic.vrt"};
  for (const auto& c : cut) {
    const std::string f = asc + c.name + ".asc";
    ASSERT_TRUE(kvterrain::cutAscii(raster, f, c.x, c.y, 200, 200));
    ASSERT_NE(kvtest::readFile(f).find("xllcorner    " + std::to_string(400000 + c.x * 50)),
              std::string::npos);
    vrt.push_back(f);
    // The terrain import's conversion of a tile.
    Tgrid g;
    TArcGrid a;
    TTer t;
    ASSERT_TRUE(a.read(g, f) && t.saveAs(g, ter + c.name + ".ter"));
  }
  ASSERT_EQ(kvtest::runTool(vrt).exitCode, 0);
  // gdalwarp's bilinear heights at the centres of 20 m cells: 10 m, 30 m ...
  // from every 10 km line, inside the strips of both sides of every seam.
  const std::string warped = dir + "warped.bin";
  ASSERT_EQ(kvtest::runTool({"gdalwarp", "-q", "-r", "bilinear", "-of", "ENVI", "-ot", "Float64",
                             "-te", "400000", "100000", "420000", "120000", "-tr", "20", "20",
                             dir + "mosaic.vrt", warped})
                .exitCode,
            0);
  const std::string bytes = kvtest::readFile(warped);
  constexpr int n = 1000;
  ASSERT_EQ(bytes.size(), size_t(n) * n * 8);
  // The terrain database of the same tiles anchors its surface at their
  // nodes too.
  const std::string db = dir + "GBterrain.db";
  {
    TterLite2 t(db);
    ASSERT_TRUE(t.add(asc, "terrain50", file_asc)) << t.err();
  }
  for (const std::string kind : {"asc", "ter", "db"}) {
    SCOPED_TRACE(kind);
    auto made = kind == "db" ? std::make_unique<TterSet>(db)
                             : std::make_unique<TterSet>(kind == "asc" ? asc : ter, kind);
    TterSet& set = *made;
    if (kind != "db") {
      ASSERT_EQ(set.files.size(), 4u);
      set.initView(set.x1, set.y1, set.x2, set.y2);
    } else {
      ASSERT_TRUE(set.terLite()->StartView(400000, 100000, 420000, 120000));
    }
    int none = 0, off = 0;
    double worst = 0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const double x = 400010 + 20.0 * c, y = 119990 - 20.0 * r;
        // Beyond the set the ground is at 0 and GDAL holds the edge value:
        // the outer four cells of the mosaic lean apart.
        if (x < 400200 || x > 419800 || y < 100200 || y > 119800) continue;
        double want = 0;
        std::memcpy(&want, bytes.data() + (size_t(r) * n + c) * 8, 8);
        double z = 0;
        if (!set.getZ(x, y, z)) {
          ++none;
          continue;
        }
        worst = std::max(worst, std::fabs(z - want));
        off += std::fabs(z - want) > 1e-3;
      }
    EXPECT_EQ(none, 0);
    EXPECT_EQ(off, 0) << "worst " << worst << " m";
    // The shading across the seams and their corner, sampled every 10 m: no
    // unshaded line, no step between neighbouring pixels.
    TerSetSurface s(400, 400, 409000, 111000, 5);
    set.generateShade(s.view, 5, ter_slope, 100);
    int dark = 0, steps = 0;
    for (int r = 0; r < 400; ++r)
      for (int c = 0; c < 400; ++c) {
        const int p = s.at(c, r).red;
        dark += p < 150;
        if (c > 0) steps += std::abs(p - s.at(c - 1, r).red) > 1;
        if (r > 0) steps += std::abs(p - s.at(c, r - 1).red) > 1;
      }
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(steps, 0);
  }
}

TEST(TerSet, ViewsFreeAndReloadTilesImposedFilesAndDatabaseSets) {
  createOs();
  TER_SET_FIXTURE(f);
  TterSet set(f.tiles, "asc");
  set.initView(400000, 100000, 420000, 120000);
  double z = 0, slope = 0, bearing = 0;
  ASSERT_TRUE(set.getZ(405000, 105000, z, slope, bearing));
  ASSERT_TRUE(set.getZ(415000, 115000, z));
  EXPECT_EQ(set.loadedGrids(), 2);
  set.initView(0, 0, 1000, 1000); // far away
  EXPECT_EQ(set.loadedGrids(), 0);
  ASSERT_TRUE(set.getZ(405000, 105000, z));
  EXPECT_EQ(set.loadedGrids(), 1);
  // Beyond the data the surface falls towards 0.
  EXPECT_FALSE(set.getZ(420100, 105000, z));

  // An imposed file answers only inside its box, even over the tiles.
  Tgrid g(21, 21, 405000, 105000, 50);
  for (int c = 0; c < 21; ++c)
    for (int r = 0; r < 21; ++r) g.setItem(c, r, 7);
  TTer writer;
  ASSERT_TRUE(writer.saveAs(g, f.dir + "imposed.ter"));
  TTerRead imposed(f.dir + "imposed.ter");
  ASSERT_TRUE(imposed.valid());
  for (TterSet* s : {&set, new TterSet("", "ter")}) {
    s->imposedTer = &imposed;
    EXPECT_TRUE(s->getZ(405500, 105500, z));
    EXPECT_NEAR(z, 7, 1e-9);
    EXPECT_FALSE(s->getZ(404000, 105500, z));
    EXPECT_FALSE(s->getZ(imposed.boxx2 + 1, 105500, z));
    s->imposedTer = nullptr;
    if (s != &set) delete s;
  }

  // A database set reports its data sets' box and cell size, ignores
  // initView and answers once its tiles are bound.
  TterSet dbSet(f.db);
  EXPECT_TRUE(dbSet.UsingSingleFile());
  EXPECT_EQ(dbSet.x1, 400000);
  EXPECT_EQ(dbSet.y1, 100000);
  EXPECT_EQ(dbSet.x2, 419950);
  EXPECT_EQ(dbSet.y2, 119950);
  EXPECT_EQ(dbSet.cellsize, 50);
  ASSERT_TRUE(dbSet.terLite()->StartView(404000, 104000, 406000, 106000));
  ASSERT_TRUE(dbSet.getZ(405010, 105020, z, slope, bearing));
  double folder = 0;
  ASSERT_TRUE(set.getZ(405010, 105020, folder));
  EXPECT_NEAR(z, folder, 0.05);
}

TEST(TerSet, ContourCases) {
  createOs();
  struct Tri {
    double z[3];
    double step;
    bool includeZero, oneOnly;
    std::vector<double> levels;
  } cases[] = {
      {{9, 10, 11}, 10, false, false, {10}},
      {{-3, 0, 25}, 10, false, false, {10, 20}}, // nothing at or below 0
      {{0, 0, 0.5}, 10, true, false, {0}},       // the coast with includeZero
      {{-30, -5, 12}, 10, true, false, {-20, -10, 0, 10}},
      {{50, 150, 350}, 100, false, true, {100}}, // oneOnly at 100
      {{150, 250, 350}, 100, false, true, {}},
      {{20, 20, 20}, 10, false, false, {}}, // flat
  };
  for (const Tri& t : cases) {
    TterSet set("", "ter");
    Tgrid g(2, 2, 0, 0, 10);
    g.setItem(0, 0, t.z[0]);
    g.setItem(0, 1, t.z[1]);
    g.setItem(1, 1, t.z[2]);
    g.setItem(1, 0, t.z[2]);
    TTer w;
    const std::string file = kvtest::freshDir("terSetTri") + "t.ter";
    ASSERT_TRUE(w.saveAs(g, file));
    TTerRead r(file);
    set.imposedTer = &r;
    Tcontours c;
    set.generateVectorContours(c, 0, 0, 9.999, 9.999, t.step, 1, t.oneOnly, t.includeZero);
    std::vector<double> got;
    for (const xyrec& p : c.zList) got.push_back(p.y);
    EXPECT_EQ(got, t.levels) << t.z[0] << " " << t.z[1] << " " << t.z[2];
    // A box without width, however tall, traces nothing.
    Tcontours none;
    set.generateVectorContours(none, 5, 0, 5, 1e300, t.step, 1, false, false);
    set.generateVectorContours(none, 5, 0, 5, 1e9, t.step, 1, false, false);
    EXPECT_TRUE(none.a.empty());
  }
  // The segment through the middle vertex of 9, 10, 11.
  Tcontours c;
  c.add(0, 10, 5, 5, 10);
  c.add(5, 5, 0, 10, 10); // the same segment, ends swapped, joins it
  c.add(5, 5, 7, 3, 10);
  c.add(1, 1, 2, 2, 35.126);
  c.add(1, 1, 1, 1, 20); // no length: ignored
  c.add(3, 3, 4, 4, 5);
  c.tidy();
  ASSERT_EQ(c.zList.size(), 3u);
  EXPECT_EQ(c.find(10).lines.size(), 1u);
  TgobArray g;
  c.save(g);
  std::vector<std::pair<double, std::string>> saved;
  for (Tgob* ob : g.a)
    if (ob) saved.push_back({ob->z, ob->caption()});
  const std::vector<std::pair<double, std::string>> want = {
      {5, "5"}, {10, "10"}, {35.126, "35.13"}};
  EXPECT_EQ(saved, want);
}

// Segments of one open line and of one ring, added in a shuffled order and
// each either way round, join into those two lines whole: every join of a
// line's first or last point to another line's, whichever is larger.
TEST(TerSet, ContourSegmentsInAnyOrderJoinIntoTheirLines) {
  createOs();
  for (uint32_t seed : {1u, 7u, 12345u, 99991u}) {
    Txyvalues open, ring;
    for (int32_t i = 0; i < 300; ++i) {
      const double t = i * 0.05;
      open.push_back({400000 + 30 * t * std::cos(t), 200000 + 30 * t * std::sin(t)});
    }
    for (int32_t i = 0; i < 120; ++i)
      ring.push_back(
          {500000 + 50 * std::cos(i * 0.0523599), 100000 + 50 * std::sin(i * 0.0523599)});
    ring.push_back(ring.front());
    ring[40] = {0.0, 3}, ring[41] = {0.0, 3.5};
    struct Seg {
      xyrec a, b;
    };
    std::vector<Seg> segs;
    for (const auto* l : {&open, &ring})
      for (size_t i = 0; i + 1 < l->size(); ++i) segs.push_back({(*l)[i], (*l)[i + 1]});
    // A point at -0 is the point at 0.
    segs[open.size() - 1 + 39].b.x = -0.0;
    uint32_t r = seed;
    auto rnd = [&r]() {
      r = r * 1664525u + 1013904223u;
      return r >> 8;
    };
    for (size_t i = segs.size() - 1; i > 0; --i) std::swap(segs[i], segs[rnd() % (i + 1)]);
    Tcontours c;
    for (Seg s : segs) {
      if (rnd() % 2) std::swap(s.a, s.b);
      c.add(s.a.x, s.a.y, s.b.x, s.b.y, 10);
    }
    c.tidy();
    const TpolyXyValues& got = c.find(10).lines;
    ASSERT_EQ(got.size(), 2u) << seed;
    bool sawOpen = false, sawRing = false;
    for (Txyvalues l : got) {
      if (l.size() == open.size()) {
        if (!(l.front() == open.front())) std::reverse(l.begin(), l.end());
        EXPECT_EQ(l, open) << seed;
        sawOpen = true;
      } else {
        ASSERT_EQ(l.size(), ring.size()) << seed;
        EXPECT_EQ(l.front(), l.back()) << seed;
        // the same ring, from any of its points, either way round
        l.pop_back();
        Txyvalues want(ring.begin(), ring.end() - 1);
        const auto at = std::find(l.begin(), l.end(), want.front());
        ASSERT_NE(at, l.end()) << seed;
        std::rotate(l.begin(), at, l.end());
        if (!(l[1] == want[1])) std::reverse(l.begin() + 1, l.end());
        EXPECT_EQ(l, want) << seed;
        sawRing = true;
      }
    }
    EXPECT_TRUE(sawOpen && sawRing) << seed;
  }
}

TEST(TerSet, ImposedFileContoursLieOnTheFileNodesTriangles) {
  createOs();
  const std::string dir = kvtest::freshDir("terSetNodes");
  const int32_t cols = 60, rows = 50;
  Tgrid g(cols, rows, 1000, 2000, 10);
  uint32_t seed = 12345;
  auto rnd = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t r = 0; r < rows; ++r)
      g.setItem(c, r, c < 8 && r < 6 ? 0.0 : 80 * rnd() + 0.37 * c);
  TTer w;
  {
    // A file holding a sample that is not a number, or an infinite one, is
    // refused.
    const double keep = g.getItem(20, 20);
    for (const double bad : {std::nan(""), HUGE_VAL}) {
      g.setItem(20, 20, bad);
      ASSERT_TRUE(w.saveAs(g, dir + "bad.ter"));
      TTerRead r(dir + "bad.ter");
      EXPECT_FALSE(r.valid());
      EXPECT_EQ(r.err(), dir + "bad.ter: the sample at column 20, row 20 is not a number");
    }
    g.setItem(20, 20, keep);
  }
  ASSERT_TRUE(w.saveAs(g, dir + "a.ter"));
  TTerRead rd(dir + "a.ter");
  ASSERT_TRUE(rd.valid());
  // At a node with finite samples around it the curved surface is the sample.
  auto finiteAround = [&](int32_t c, int32_t r) {
    for (int32_t i = c - 1; i <= c + 2; ++i)
      for (int32_t j = r - 1; j <= r + 2; ++j)
        if (!std::isfinite(rd.getrawz(i, j))) return false;
    return true;
  };
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      double z = 0;
      ASSERT_TRUE(rd.getZ(1000 + c * 10, 2000 + r * 10, z));
      if (finiteAround(c, r)) {
        EXPECT_EQ(z, rd.getrawz(c, r)) << c << " " << r;
      }
    }
  // Every vertex lies at its level on the flat triangles of the nodes (each
  // cell cut along its diagonal from south-west to north-east); no line
  // reaches a cell beside a sample that is not finite.
  TterSet set("", "ter");
  set.imposedTer = &rd;
  Tcontours contours;
  set.generateVectorContours(contours, 1000, 2000, 1590, 2490, 10, 1, false, false);
  size_t vertices = 0;
  for (const auto& rec : contours.a)
    for (const Txyvalues& l : rec->lines)
      for (const xyrec& p : l) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // A vertex on a cell's side may come from either cell beside it.
        const double fc = (p.x - 1000) / 10, fr = (p.y - 2000) / 10;
        bool found = false;
        for (int32_t c = int32_t(fc) - 1; c <= int32_t(fc) && !found; ++c)
          for (int32_t r = int32_t(fr) - 1; r <= int32_t(fr) && !found; ++r) {
            const double fx = fc - c, fy = fr - r;
            if (c < 0 || r < 0 || c + 1 >= cols || r + 1 >= rows || fx > 1 + 1e-9 || fy > 1 + 1e-9)
              continue;
            const double z00 = rd.getrawz(c, r), z10 = rd.getrawz(c + 1, r),
                         z01 = rd.getrawz(c, r + 1), z11 = rd.getrawz(c + 1, r + 1);
            const bool sw = finiteAround(c, r), ne = finiteAround(c + 1, r + 1);
            // The north-west triangle, then the south-east one.
            if (fy >= fx - 1e-9 && sw && ne && finiteAround(c, r + 1))
              found = std::fabs(z00 + fy * (z01 - z00) + fx * (z11 - z01) - rec->z) < 1e-6;
            if (!found && fx >= fy - 1e-9 && sw && ne && finiteAround(c + 1, r))
              found = std::fabs(z00 + fx * (z10 - z00) + fy * (z11 - z10) - rec->z) < 1e-6;
          }
        EXPECT_TRUE(found) << p.x << " " << p.y << " at " << rec->z;
        ++vertices;
      }
  EXPECT_GT(vertices, 1000u);
}

// Vector contours of an imposed file traced in bands of rows on several
// threads are those of one trace: the same levels in the same order, each
// with the same lines, point for point. The ground holds a hill whose lines
// cross every band's edges, saddles (squares crossed on all four sides), a
// plateau exactly on a level, squares with corners on a level, heights
// about the coast; the lattice runs on the nodes and off them (more squares
// a cell), where the heights come from the curved surface, over the whole
// file and over a box inside it.
TEST(TerSet, VectorContoursAreTheSameOnAnyNumberOfBands) {
  createOs();
  const int32_t cols = 61, rows = 53;
  Tgrid g(cols, rows, 1000, 2000, 10);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      double z = 45 * std::exp(-((c - 30) * (c - 30) + (r - 26) * (r - 26)) / 180.0) - 8;
      if (c >= 40 && r >= 5 && r < 20) z = ((c + r) % 2 ? 31 : 9); // saddles
      if (c >= 5 && c < 15 && r >= 35 && r < 45) z = 20;           // a plateau on 20
      if (c < 12 && r < 12) z = std::round(z);                     // corners on levels
      g.setItem(c, r, float(z));
    }
  const std::string dir = kvtest::freshDir("terSetContourBands");
  TTer w;
  ASSERT_TRUE(w.saveAs(g, dir + "g.ter"));
  TTerRead rd(dir + "g.ter");
  ASSERT_TRUE(rd.valid() && rd.samples());
  struct Case {
    const char* id;
    double x1, y1, step;
    int32_t steps;
    bool oneOnly, includeZero;
  } cases[] = {
      {"bands-1 nodes", 1000, 2000, 10, 1, false, false},
      {"bands-2 coast", 1000, 2000, 5, 1, false, true},
      {"bands-3 three squares a cell", 1000, 2000, 10, 3, false, false},
      {"bands-4 a box inside", 1203.5, 2106.25, 4, 1, false, false},
      {"bands-5 one level only", 1000, 2000, 20, 1, true, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    auto trace = [&](int32_t bands) {
      TterSet set("", "ter");
      set.imposedTer = &rd;
      auto c = std::make_unique<Tcontours>();
      set.generateVectorContours(*c, t.x1, t.y1, 1600, 2520, t.step, t.steps, t.oneOnly,
                                 t.includeZero, bands);
      return c;
    };
    const std::unique_ptr<Tcontours> one = trace(1);
    size_t lines = 0;
    for (const auto& rec : one->a) lines += rec->lines.size();
    EXPECT_GE(one->a.size(), t.oneOnly ? 1u : 3u);
    EXPECT_GE(lines, t.oneOnly ? 1u : 10u);
    for (const int32_t bands : {2, 3, 7, 16}) {
      SCOPED_TRACE(bands);
      const std::unique_ptr<Tcontours> many = trace(bands);
      ASSERT_EQ(many->a.size(), one->a.size());
      for (size_t i = 0; i < one->a.size(); ++i) {
        EXPECT_EQ(many->a[i]->z, one->a[i]->z);
        EXPECT_TRUE(many->a[i]->lines == one->a[i]->lines) << one->a[i]->z;
      }
    }
  }
}

TEST(TerSet, VectorContoursMatchGdalContour) {
  createOs();
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdallocationinfo");
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_TOOL("ogrinfo");
  // A 10 m hill, its lowest contour well inside the data: 200 x 200 nodes.
  const std::string dir = kvtest::freshDir("terSetContours");
  const std::string r = dir + "h10.tif";
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(r, 499995, 200995, 200, 200, 10,
                                    "13 + 95 * exp(-(X - 501000) ** 2 / (2 * 300.0 ** 2) - "
                                    "(Y - 200000) ** 2 / (2 * 400.0 ** 2))",
                                    why))
      << why;
  os.MakeDirectory(dir + "t");
  ASSERT_TRUE(kvterrain::cutAscii(r, dir + "t/hill.asc", 0, 0, 200, 200));
  TterSet set(dir + "t", "asc");
  set.cellsize = 10;
  Tcontours c;
  set.generateVectorContours(c, 500000, 199000, 501990, 200990, 10, 1, false, false);
  TgobArray g;
  c.save(g);
  ASSERT_GT(g.count(), 0);
  std::string err;
  ASSERT_TRUE(writeGpkg(&g, 27700, dir + "ours.gpkg", false, &err)) << err;
  ASSERT_EQ(kvtest::runTool({"gdal_contour", "-q", "-i", "10", "-a", "elev", "-f", "GPKG", r,
                             dir + "gdal.gpkg"})
                .exitCode,
            0);
  auto sums = [&](const std::string& file, const std::string& sql) {
    const kvtest::ToolResult t =
        kvtest::runTool({"ogrinfo", "-q", "-dialect", "SQLite", "-sql", sql, file});
    std::map<long, double> m;
    std::istringstream in(t.out);
    std::string line;
    long level = 0;
    while (std::getline(in, line)) {
      if (const size_t p = line.find("z (Real) = "); p != std::string::npos)
        level = std::lround(std::stod(line.substr(p + 11)));
      if (const size_t p = line.find("len (Real) = "); p != std::string::npos)
        m[level] = std::stod(line.substr(p + 13));
    }
    return m;
  };
  std::string ourTable;
  {
    const kvtest::ToolResult t = kvtest::runTool({"ogrinfo", "-q", dir + "ours.gpkg"});
    std::istringstream in(t.out);
    std::string line;
    while (std::getline(in, line))
      if (line.find(": ") != std::string::npos && ourTable.empty())
        ourTable = line.substr(line.find(": ") + 2,
                               line.find(' ', line.find(": ") + 2) - line.find(": ") - 2);
  }
  ASSERT_FALSE(ourTable.empty());
  const std::map<long, double> ours =
      sums(dir + "ours.gpkg",
           "SELECT CAST(zq_caption AS REAL) AS z, SUM(ST_Length(geom)) AS len FROM \"" + ourTable +
               "\" GROUP BY zq_caption");
  const std::map<long, double> gdal =
      sums(dir + "gdal.gpkg",
           "SELECT elev AS z, SUM(ST_Length(geom)) AS len FROM contour GROUP BY elev");
  ASSERT_FALSE(gdal.empty());
  for (const auto& [level, len] : gdal) {
    if (level <= 0) continue;
    ASSERT_TRUE(ours.count(level)) << level;
    EXPECT_NEAR(ours.at(level), len, len * 0.01) << level;
  }
  // Every vertex lies on its level, within 5 % of a step, between the
  // raster's four nodes around it (bilinear, as GDAL's own contours read it).
  std::vector<std::pair<double, double>> xy, corners;
  std::vector<double> level;
  for (Tgob* ob : g.a)
    if (ob)
      for (const xyrec& p : ob->xy[0]) {
        xy.push_back({p.x, p.y});
        level.push_back(ob->z);
        const double cx = std::floor(p.x / 10) * 10, cy = std::floor(p.y / 10) * 10;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {10, 0}, {0, 10}, {10, 10}})
          corners.push_back({std::min(cx + dx, 501990.0), std::min(cy + dy, 200990.0)});
      }
  const std::vector<double> node = kvterrain::gdalValues(r, corners);
  ASSERT_EQ(node.size(), corners.size());
  std::vector<double> at;
  for (size_t k = 0; k < xy.size(); ++k) {
    const double u = (xy[k].first - corners[4 * k].first) / 10;
    const double v = (xy[k].second - corners[4 * k].second) / 10;
    const double* n = &node[4 * k];
    at.push_back(n[0] * (1 - u) * (1 - v) + n[1] * u * (1 - v) + n[2] * (1 - u) * v + n[3] * u * v);
  }
  int off = 0;
  for (size_t k = 0; k < at.size(); ++k) off += std::fabs(at[k] - level[k]) > 0.5;
  EXPECT_EQ(off, 0);
}

// Per level, the number of lines and their summed length in a contour
// GeoPackage (as ogrinfo's SQLite dialect sums them); `z` names the level.
std::map<long, std::pair<long, double>>
terSetLevels(const std::string& file, const std::string& table, const std::string& z) {
  const kvtest::ToolResult t = kvtest::runTool(
      {"ogrinfo", "-q", "-dialect", "SQLite", "-sql",
       "SELECT CAST(" + z + " AS REAL) AS z, COUNT(*) AS n, SUM(ST_Length(geom)) AS len FROM \"" +
           table + "\" GROUP BY " + z,
       file});
  std::map<long, std::pair<long, double>> m;
  std::istringstream in(t.out);
  std::string line;
  long level = 0;
  while (std::getline(in, line)) {
    if (const size_t p = line.find("z (Real) = "); p != std::string::npos)
      level = std::lround(std::stod(line.substr(p + 11)));
    if (const size_t p = line.find("n (Integer) = "); p != std::string::npos)
      m[level].first = std::stol(line.substr(p + 14));
    if (const size_t p = line.find("len (Real) = "); p != std::string::npos)
      m[level].second = std::stod(line.substr(p + 13));
  }
  return m;
}

// Terraces: whole-metre heights and a whole-metre interval put nodes on the
// levels, and the lowest level is the grid's minimum. An edge on a level
// belongs to one side, as gdal_contour takes a node on a level as above it.
TEST(TerSet, ContoursOfNodesOnTheLevelsMatchGdalContour) {
  createOs();
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("terSetTerraces");
  const std::string r = dir + "h.tif";
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(r, 499995, 200995, 200, 200, 10,
                                    "rint(10 + 42 * exp(-(X - 501000) ** 2 / (2 * 300.0 ** 2) - "
                                    "(Y - 200000) ** 2 / (2 * 400.0 ** 2)))",
                                    why))
      << why;
  // The 3D-terrain panel's road: the grid imported to a terrain file, its
  // contours through a set imposing it.
  ASSERT_TRUE(kvterrain::cutAscii(r, dir + "hill.asc", 0, 0, 200, 200));
  {
    Tgrid grid;
    TArcGrid a;
    TTer t;
    ASSERT_TRUE(a.read(grid, dir + "hill.asc") && t.saveAs(grid, dir + "hill.ter"));
  }
  TTerRead file(dir + "hill.ter");
  ASSERT_TRUE(file.valid());
  TterSet set("", "ter");
  set.imposedTer = &file;
  set.cellsize = 10;
  Tcontours c;
  set.generateVectorContours(c, file.minx, file.miny, file.minx + 1990, file.miny + 1990, 5, 1,
                             false, false);
  TgobArray g;
  c.save(g);
  std::string err;
  ASSERT_TRUE(writeGpkg(&g, 27700, dir + "ours.gpkg", false, &err)) << err;
  ASSERT_EQ(kvtest::runTool(
                {"gdal_contour", "-q", "-i", "5", "-a", "elev", "-f", "GPKG", r, dir + "gdal.gpkg"})
                .exitCode,
            0);
  std::string table;
  {
    const std::string out = kvtest::runTool({"ogrinfo", "-q", dir + "ours.gpkg"}).out;
    const size_t p = out.find(": ");
    ASSERT_NE(p, std::string::npos);
    table = out.substr(p + 2, out.find(' ', p + 2) - p - 2);
  }
  auto ours = terSetLevels(dir + "ours.gpkg", table, "zq_caption");
  auto gdal = terSetLevels(dir + "gdal.gpkg", "contour", "elev");
  ours.erase(0), gdal.erase(0);
  EXPECT_EQ(gdal.count(10), 0u); // the minimum
  ASSERT_GE(gdal.size(), 7u);
  std::vector<long> levels;
  for (const auto& [level, v] : ours) levels.push_back(level);
  std::vector<long> want;
  for (const auto& [level, v] : gdal) want.push_back(level);
  EXPECT_EQ(levels, want);
  for (const auto& [level, v] : gdal) {
    SCOPED_TRACE(level);
    if (!ours.count(level)) continue;
    EXPECT_EQ(ours[level].first, v.first);
    EXPECT_NEAR(ours[level].second, v.second, v.second * 0.005);
  }
}

TEST(TerSet, HillShadingDarkensByTheSlopeOfGdaldem) {
  createOs();
  TER_SET_FIXTURE(f);
  // The hill's flank at 5 m a pixel: lattice nodes every 50 m on pixels.
  const double left = 408000, top = 112000, mp = 5;
  const uint8_t grey = 200;
  std::vector<std::pair<double, double>> nodes;
  std::vector<std::pair<int, int>> px;
  for (int c = 0; c < 400; c += 10)
    for (int r = 0; r < 400; r += 10) {
      nodes.push_back({left + c * mp, top - r * mp});
      px.push_back({c, r});
    }
  const std::vector<double> slope = kvterrain::gdalValues(f.slope, nodes);
  ASSERT_EQ(slope.size(), nodes.size());
  {
    TterSet set(f.tiles, "asc");
    TerSetSurface s(400, 400, left, top, mp, grey);
    set.generateShade(s.view, 1, ter_slope, 100);
    int off = 0, steep = 0;
    for (size_t k = 0; k < px.size(); ++k) {
      const int want = terSetGrey(grey, slope[k]);
      const Tbgr p = s.at(px[k].first, px[k].second);
      off += std::abs(p.red - want) > 1 || p.red != p.green || p.red != p.blue;
      steep += slope[k] > 5;
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(steep, 100);
  }
  {
    // The database set per pixel: the same heights in the same place.
    TterSet set(f.db);
    TerSetSurface s(400, 400, left, top, mp, grey);
    set.generateShade(s.view, 1, ter_slope, 100);
    int off = 0;
    for (size_t k = 0; k < px.size(); ++k) {
      const int want = terSetGrey(grey, slope[k]);
      off += std::abs(s.at(px[k].first, px[k].second).red - want) > 1;
    }
    EXPECT_EQ(off, 0);
  }
  // Every pixel of a database set's shading, whose cells' pixels are
  // answered together, is its own point's shade value darkened, at the
  // default intensity and at one whose greys step at other slopes; a view
  // on a shifted grid of pixels crosses the cells elsewhere.
  for (const int32_t intensity : {100, 37})
    for (const double shift : {0.0, 1.7}) {
      TterSet set(f.db), alone(f.db);
      TerSetSurface s(400, 300, left + shift, top - shift, mp - 0.3, grey);
      set.generateShade(s.view, 1, ter_slope, intensity);
      ASSERT_TRUE(alone.terLite()->StartView(s.view));
      int32_t off = 0, dark = 0;
      for (int32_t r = 0; r < 300; ++r)
        for (int32_t c = 0; c < 400; ++c) {
          const double x = s.view.leftx() + c * s.view.mp(), y = s.view.topy() - r * s.view.mp();
          const int32_t k =
              TterSet::shadeFactor(alone.shadeValue(x, y, ter_slope), ter_slope, intensity);
          const int want = int(std::nearbyint(grey * k / 255.0));
          const Tbgr p = s.at(c, r);
          off += p.red != want || p.green != want || p.blue != want;
          dark += want < grey;
        }
      EXPECT_EQ(off, 0) << intensity << " " << shift;
      EXPECT_GT(dark, 60000) << intensity << " " << shift;
    }
}

// A terrain file's shading lattice whose nodes fall on pixels (one node a
// pixel, and one every tenth pixel) gives each such pixel its node's own
// shade value darkened, for both kinds of shading and two intensities; the
// layer's road (drawLayer, over a set made by overFile) draws the same.
TEST(TerSet, ShadingLatticeNodesOnPixelsTakeTheirOwnShade) {
  createOs();
  Tgrid g(120, 100, 300000, 500000, 10);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 120; ++c) {
      const double x = c * 10.0, y = r * 10.0;
      g.setItem(c, r,
                float(250 * std::exp(-((x - 600) * (x - 600) + (y - 500) * (y - 500)) / 1.2e5) +
                      15 * std::sin(x / 60) * std::cos(y / 45)));
    }
  const std::string dir = kvtest::freshDir("terSetNodes");
  TTer w;
  ASSERT_TRUE(w.saveAs(g, dir + "hill.ter"));
  TTerRead rd(dir + "hill.ter");
  ASSERT_TRUE(rd.valid());
  const uint8_t grey = 200;
  struct Case {
    double mp;
    int32_t resolution, step, choice, intensity;
  } cases[] = {{10, 1, 1, ter_slope, 100},
               {10, 1, 1, ter_hybrid, 100},
               {10, 1, 1, ter_slope, 37},
               {1, 1, 10, ter_slope, 100},
               {1, 1, 10, ter_hybrid, 60}};
  for (const Case& k : cases) {
    std::unique_ptr<TterSet> set = TterSet::overFile(rd), alone = TterSet::overFile(rd);
    // The view's corner on a multiple of the lattice's spacing.
    TerSetSurface s(80, 60, 300200, 500800, k.mp, grey);
    ASSERT_EQ(std::fmod(s.view.leftx(), 10.0), 0);
    set->generateShade(s.view, k.resolution, k.choice, k.intensity);
    alone->initView(300000, 500000, 301200, 501000);
    int32_t off = 0, dark = 0;
    for (int32_t r = 0; r < 60; r += k.step)
      for (int32_t c = 0; c < 80; c += k.step) {
        const double x = s.view.leftx() + c * k.mp, y = s.view.topy() - r * k.mp;
        const int32_t f =
            TterSet::shadeFactor(alone->shadeValue(x, y, k.choice), k.choice, k.intensity);
        const int want = (grey * f + 127) / 255;
        const Tbgr p = s.at(c, r);
        off += p.red != want || p.green != want || p.blue != want;
        dark += want < grey;
      }
    EXPECT_EQ(off, 0) << k.mp << " " << k.choice << " " << k.intensity;
    EXPECT_GT(dark, 20) << k.mp << " " << k.choice << " " << k.intensity;
    if (k.resolution == 1 && k.mp == 10) {
      TterLayerStyle style;
      style.choice = k.choice;
      style.intensity = k.intensity;
      style.resolution = 1;
      TerSetSurface t(80, 60, 300200, 500800, k.mp, grey);
      TterSet::overFile(rd)->drawLayer(t.view, style);
      int32_t differ = 0;
      for (int32_t r = 0; r < 60; ++r)
        for (int32_t c = 0; c < 80; ++c) {
          const Tbgr a = s.at(c, r), b = t.at(c, r);
          differ += a.red != b.red || a.green != b.green || a.blue != b.blue;
        }
      EXPECT_EQ(differ, 0) << k.choice << " " << k.intensity;
    }
  }
}

// A terrain file's slope shading with a node on every pixel, over a view
// tall enough to be drawn in bands of rows at once and reaching past the
// file: every pixel of a coloured picture is darkened channel by channel by
// its node's own shade value (none beyond the file and over a patch of
// zeros), at intensities whose greys step at whole, fractional and tiny
// slopes; and a lattice with a node every fifth pixel, drawn in bands too,
// gives the pixels on its nodes their own shade.
TEST(TerSet, SlopeShadingOnNodesInBandsTakesEachNodesOwnShade) {
  createOs();
  Tgrid g(150, 400, 300000, 500000, 10);
  for (int r = 0; r < 400; ++r)
    for (int c = 0; c < 150; ++c) {
      const double x = c * 10.0, y = r * 10.0;
      double z = 300 * std::exp(-((x - 700) * (x - 700) + (y - 2000) * (y - 2000)) / 8e5) +
                 20 * std::sin(x / 70) * std::cos(y / 55);
      if (c > 40 && c < 60 && r > 100 && r < 130) z = 0;
      g.setItem(c, r, float(z));
    }
  const std::string dir = kvtest::freshDir("terSetBands");
  TTer w;
  ASSERT_TRUE(w.saveAs(g, dir + "hill.ter"));
  TTerRead rd(dir + "hill.ter");
  ASSERT_TRUE(rd.valid());
  const int32_t W = 170, H = 420;
  for (const int32_t intensity : {100, 37, 250, 3}) {
    SCOPED_TRACE(intensity);
    TerSetSurface s(W, H, 299900, 504100, 10);
    auto colour = [](int32_t c, int32_t r) {
      return Tbgr{uint8_t(60 + (c * 7) % 190), uint8_t(255 - r % 120), uint8_t(90 + (c + r) % 160)};
    };
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) s.bm.setPixel(c, r, colour(c, r));
    TterSet::overFile(rd)->generateShade(s.view, 1, ter_slope, intensity);
    std::unique_ptr<TterSet> alone = TterSet::overFile(rd);
    alone->initView(299900, 499900, 301600, 504200);
    int32_t off = 0, dark = 0, kept = 0;
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        const double x = s.view.leftx() + c * 10.0, y = s.view.topy() - r * 10.0;
        const int32_t f =
            TterSet::shadeFactor(alone->shadeValue(x, y, ter_slope), ter_slope, intensity);
        const Tbgr was = colour(c, r), p = s.at(c, r);
        auto want = [f](uint8_t v) { return (v * f + 127) / 255; };
        off += p.red != want(was.red) || p.green != want(was.green) || p.blue != want(was.blue);
        dark += f < 255;
        kept += f == 255;
      }
    EXPECT_EQ(off, 0);
    EXPECT_GT(dark, W * H / 3);
    EXPECT_GT(kept, 2000); // beyond the file and over the zeros
  }
  // A node every fifth pixel, between them the pixels' own sums, in bands
  // too: each pixel on a node takes the node's own shade, for both kinds.
  for (const int32_t choice : {ter_slope, ter_hybrid}) {
    SCOPED_TRACE(choice);
    TerSetSurface s(300, 1000, 300000, 503000, 2);
    TterSet::overFile(rd)->generateShade(s.view, 1, choice, 60);
    std::unique_ptr<TterSet> alone = TterSet::overFile(rd);
    alone->initView(299900, 499900, 301600, 504200);
    int32_t off = 0, dark = 0;
    for (int32_t r = 0; r < 1000; r += 5)
      for (int32_t c = 0; c < 300; c += 5) {
        const double x = s.view.leftx() + c * 2.0, y = s.view.topy() - r * 2.0;
        const int32_t f = TterSet::shadeFactor(alone->shadeValue(x, y, choice), choice, 60);
        const int want = (200 * f + 127) / 255;
        off += s.at(c, r).red != want;
        dark += want < 200;
      }
    EXPECT_EQ(off, 0);
    EXPECT_GT(dark, 2000);
  }
}

// Hill shading of the terrain database and of a folder of tiles is the
// same picture drawn in one band, in three and on the usable cores: over
// views crossing the tiles' seams, reaching past the data and over a tile
// missing, for both kinds of shading, and again after
// the set has drawn another view (its bands' readers kept and bound anew).
TEST(TerSet, HillShadingIsTheSameOnAnyNumberOfBands) {
  createOs();
  TER_SET_FIXTURE(f);
  // The same tiles but SU11 (410000..420000, 110000..120000).
  const std::string three = f.dir + "three/", db3 = f.dir + "three.db";
  os.MakeDirectory(three);
  for (const char* name : {"SU00", "SU10", "SU01"})
    std::filesystem::copy_file(f.tiles + name + ".asc", three + name + ".asc",
                               std::filesystem::copy_options::overwrite_existing);
  {
    TterLite2 t(db3);
    ASSERT_TRUE(t.add(three, "terrain50", file_asc)) << t.err();
  }
  // (the hill lies by the seams; the plain past the data has no slope to
  // shade, but a folder's surface falls at the data's edge)
  struct View {
    const char* what;
    double left, top, mp;
    bool hill;
  } views[] = {{"the seams", 409300, 110900, 4.3, true},
               {"past the data", 418700, 101100, 7.1, false},
               {"the seams", 409300, 110900, 2.7, true}};
  const int32_t W = 260, H = 330;
  auto colour = [](int32_t c, int32_t r) {
    return Tbgr{uint8_t(70 + (c * 5) % 180), uint8_t(250 - r % 110), uint8_t(80 + (c + r) % 170)};
  };
  auto draw = [&](TterSet& set, const View& v, int32_t choice, int32_t bands) {
    TerSetSurface s(W, H, v.left, v.top, v.mp);
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) s.bm.setPixel(c, r, colour(c, r));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    s.view.bounds(x1, y1, x2, y2);
    set.initView(x1, y1, x2, y2);
    set.generateShade(s.view, 5, choice, 80, bands);
    std::vector<uint8_t> px;
    int32_t dark = 0;
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        const Tbgr p = s.at(c, r), was = colour(c, r);
        px.insert(px.end(), {p.red, p.green, p.blue});
        dark += p.red != was.red || p.green != was.green || p.blue != was.blue;
      }
    return std::make_pair(px, dark);
  };
  struct Road {
    const char* what;
    std::function<std::unique_ptr<TterSet>()> make;
  } roads[] = {{"database", [&] { return std::make_unique<TterSet>(f.db); }},
               {"database, SU11 missing", [&] { return std::make_unique<TterSet>(db3); }},
               {"folder", [&] { return std::make_unique<TterSet>(f.tiles, "asc"); }},
               {"folder, SU11 missing", [&] { return std::make_unique<TterSet>(three, "asc"); }}};
  for (const Road& road : roads)
    for (const int32_t choice : {ter_slope, ter_hybrid})
      for (const View& v : views) {
        SCOPED_TRACE(std::string(road.what) + ", " + v.what + " at " + std::to_string(v.mp) +
                     (choice == ter_slope ? ", slope" : ", hybrid"));
        const auto one = draw(*road.make(), v, choice, 1);
        if (v.hill) {
          EXPECT_GT(one.second, W * H / 4); // the shading darkens
        }
        // the bytes that differ
        auto differ = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
          size_t n = 0;
          for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
          return n;
        };
        std::unique_ptr<TterSet> set = road.make();
        EXPECT_EQ(differ(draw(*set, v, choice, 3).first, one.first), 0u);
        EXPECT_EQ(differ(draw(*set, views[1], choice, 0).first,
                         draw(*road.make(), views[1], choice, 1).first),
                  0u);
        EXPECT_EQ(differ(draw(*set, v, choice, 0).first, one.first), 0u);
      }
}

TEST(TerSet, RasterContoursBlendAtTheirOpacityWithTheIndexRules) {
  createOs();
  // A plane rising 1 m a metre eastwards: level z is the column x = z.
  Tgrid g(101, 21, 0, 0, 10);
  for (int c = 0; c <= 100; ++c)
    for (int r = 0; r < 21; ++r) g.setItem(c, r, c * 10);
  TTer w;
  const std::string dir = kvtest::freshDir("terSetRaster");
  ASSERT_TRUE(w.saveAs(g, dir + "plane.ter"));
  TTerRead rd(dir + "plane.ter");
  TterSet set("", "ter");
  set.imposedTer = &rd;
  set.cellsize = 10;
  TerSetSurface s(1000, 100, 0, 150, 1, 200);
  set.generateContours(s.view, 10, 1, 128, 35);
  struct Case {
    int col;
    int mask;
  } cases[] = {{100, 255}, {50, 140}, {30, 80}, {25, 0}};
  for (const Case& k : cases) {
    const Tbgr p = s.at(k.col, 50);
    const int red = 200 + int(std::nearbyint(0.35 * (k.mask / 255.0) * (128 - 200)));
    const int gb = 200 + int(std::nearbyint(0.35 * (k.mask / 255.0) * (0 - 200)));
    EXPECT_EQ(p.red, red) << k.col;
    EXPECT_EQ(p.green, gb) << k.col;
    EXPECT_EQ(p.blue, gb) << k.col;
  }
  // Pen widths: 0.12 mm every fifth and tenth level, 0.07 mm the others.
  for (const auto& [i, mask, mm] : {std::tuple{10, 255, 0.12},
                                    {20, 255, 0.12},
                                    {5, 140, 0.12},
                                    {15, 140, 0.12},
                                    {3, 80, 0.07}}) {
    int32_t m = 0;
    double width = 0;
    TterSet::contourPen(i, m, width);
    EXPECT_EQ(m, mask) << i;
    EXPECT_EQ(width, mm) << i;
  }
}
// A folder's tiles keep the cells their surfaces read from one drawing to
// the next: a view drawn after others, tiles freed and read again between
// them, is the view drawn by a set that drew nothing before.
TEST(TerSet, FolderShadingIsTheSameAfterOtherViews) {
  createOs();
  TER_SET_FIXTURE(f);
  const int32_t W = 240, H = 180;
  auto draw = [&](TterSet& set, double left, double top, double mp, int32_t resolution,
                  int32_t bands) {
    TerSetSurface s(W, H, left, top, mp);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    s.view.bounds(x1, y1, x2, y2);
    set.initView(x1, y1, x2, y2);
    set.generateShade(s.view, resolution, ter_hybrid, 80, bands);
    std::vector<uint8_t> px;
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        const Tbgr p = s.at(c, r);
        px.insert(px.end(), {p.red, p.green, p.blue});
      }
    return px;
  };
  for (const int32_t resolution : {1, 3})
    for (const int32_t bands : {1, 4}) {
      SCOPED_TRACE("resolution " + std::to_string(resolution) + ", bands " + std::to_string(bands));
      TterSet fresh(f.tiles, "asc"), used(f.tiles, "asc");
      const std::vector<uint8_t> want = draw(fresh, 409300, 110900, 4.3, resolution, bands);
      draw(used, 408000, 112000, 6.1, resolution, bands);  // over the seams
      draw(used, 399000, 121000, 12.5, resolution, bands); // the north-west corner
      used.initView(0, 0, 1000, 1000);                     // every tile freed
      EXPECT_EQ(used.loadedGrids(), 0);
      draw(used, 414500, 104200, 3.3, resolution, bands);
      EXPECT_EQ(draw(used, 409300, 110900, 4.3, resolution, bands), want);
    }
}

// A folder's run of heights with slopes (and bearings or not) answers each
// place as getZ does, to the bit: inside the tiles, across the seams, along
// the data's west and south edges (where a tile's surface takes its cells by
// floor) and past the data.
TEST(TerSet, FolderRunsAnswerAsEachPlaceAlone) {
  createOs();
  TER_SET_FIXTURE(f);
  for (const bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smoothed" : "axis only");
    TterSet run(f.tiles, "asc"), one(f.tiles, "asc");
    run.smoothen = one.smoothen = smooth;
    run.initView(399000, 99000, 421000, 121000);
    one.initView(399000, 99000, 421000, 121000);
    // rows of places: along the south edge, over the seam, a row on it, and
    // inside the tiles between rows of nodes and on one
    for (const double y : {100000.0, 100010.0, 109987.5, 110000.0, 119990.0, 104990.0, 115025.0})
      for (const double step : {12.5, 37.0}) {
        std::vector<double> xs, ys;
        for (double x = 399950; x < 420100; x += step) xs.push_back(x), ys.push_back(y);
        const int32_t n = int32_t(xs.size());
        std::vector<double> z(xs.size()), slope(xs.size()), bearing(xs.size());
        std::vector<uint8_t> ok(xs.size());
        // with bearings, and the slopes alone as the shading asks them
        for (const bool bearings : {true, false}) {
          std::fill(bearing.begin(), bearing.end(), 0.0);
          run.getRun(n, xs.data(), ys.data(), z.data(), slope.data(),
                     bearings ? bearing.data() : nullptr, ok.data());
          int32_t answered = 0;
          for (int32_t i = 0; i < n; ++i) {
            double z1 = 0, s1 = 0, b1 = 0;
            const bool ok1 = one.getZ(xs[size_t(i)], y, z1, s1, b1);
            answered += ok1;
            ASSERT_TRUE(ok[size_t(i)] == ok1 && z[size_t(i)] == z1 && slope[size_t(i)] == s1 &&
                        bearing[size_t(i)] == (bearings ? b1 : 0))
                << xs[size_t(i)] << ", " << y;
          }
          EXPECT_GT(answered, n / 2);
        }
      }
  }
}
