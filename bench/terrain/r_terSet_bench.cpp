// Terrain sets against GDAL's C API in the same process, in the
// environment the program's start-up makes:
//  - hill shading of a 1920 x 1080 view at 5 m a pixel from the terrain
//    database and from the folder of its tiles, two tiles of 4000 x 4000
//    nodes 5 m apart (TterSet::generateShade), against GDALDEMProcessing
//    "hillshade" of the same area and pixels (a MEM dataset of the heights
//    at the pixels) and QGIS's hillshade renderer over GeoTIFFs of the same
//    tiles (qgis_hillshade.py, where python3-qgis is installed);
//  - for grids of n x n nodes (10 m; 2000 and 4000 by default, files from
//    4000 up mapped rather than held): vector contours every 10 m
//    (TterSet::generateVectorContours on the imposed terrain file, joined
//    into lines) against GDALContourGenerate into a memory layer, and hill
//    shading of the whole file into a 1920 x 1080 view against
//    GDALDEMProcessing "hillshade" of the grid.
// Outputs agree first (shading: our grey levels within one of those GDAL's
// slope gives at all but 0.5 % of the view's pixels, QGIS's hillshade within a
// few levels of GDAL's, and the shading on the usable cores that of one thread;
// contours: the same levels and each level's length within 0.5 %, and the
// lines traced on the usable cores those of one thread), then the two are
// timed in alternating runs; medians and ratios (ours / peer) are printed.
// The views' shading is timed with the process pinned to one core (ours,
// GDAL's and QGIS's alike) and, beside it, ours on every core it may use.
//
//   r_terSet_bench [runs, default 5] [scratch folder, default /tmp/kv-terset-bench]
//                  [sizes, default 2000,4000 (e.g. 2000,4000,8000)] [the one core, default
//                  the first usable]
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include "bench/terrain/terBench.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"

using namespace korvane;

namespace {

using kvterbench::Clock;

double terBenchHeight(double x, double y) {
  return kvterbench::height(x, y, 419000, 106000, 2500);
}

// The shading's tiles: nodes a side and metres between them.
constexpr int kTile = 4000;
constexpr double kCell = 5;

// Our grey levels at every pixel of the inner view against those GDAL's
// slope (Horn's, in degrees) gives by the layer's darkening rule: the
// pixels more than one level off, those off at all, and the worst.
struct Agreement {
  long samples = 0, off = 0, differ = 0;
  int worst = 0;
};
Agreement againstSlope(Tbm24& bm, const std::vector<float>& deg, int W, int H) {
  Agreement g;
  for (int r = 2; r < H - 2; ++r)
    for (int c = 2; c < W - 2; ++c) {
      Tbgr p;
      bm.getPixel(c, r, p);
      const int want =
          TterSet::shadeFactor(std::min(double(deg[size_t(r) * W + c]), 30.0), ter_slope, 100);
      const int d = std::abs(int(p.red) - want);
      g.worst = std::max(g.worst, d);
      g.off += d > 1;
      g.differ += d > 0;
      g.samples++;
    }
  return g;
}

// QGIS's hillshade renderer over the tiles (qgis_hillshade.py beside this
// file, run without a shell, pinned to `cpu` unless it is negative): the median seconds a
// render, 0 where it cannot run; its first picture saved at `png`.
double qgisRender(const std::string& vrt, double x1, double y1, double x2, double y2, int W, int H,
                  int runs, const std::string& png, int cpu) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) return 0;
  // The script's arguments as they are, no shell between.
  auto num = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", v);
    return std::string(b);
  };
  const std::vector<std::string> words = {python,
                                          KV_BENCH_TERRAIN_DIR "/qgis_hillshade.py",
                                          vrt,
                                          num(x1),
                                          num(y1),
                                          num(x2),
                                          num(y2),
                                          std::to_string(W),
                                          std::to_string(H),
                                          std::to_string(runs),
                                          png};
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) {
    close(out[0]), close(out[1]);
    return 0;
  }
  if (child == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    dup2(out[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(out[0]), close(out[1]);
    execv(python, argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  double median = 0;
  if (f) {
    char line[4096];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "median ", 7) == 0) median = std::atof(line + 7);
    std::fclose(f);
  } else {
    close(out[0]);
  }
  // (its exit status is left: QGIS may fail on its way out after the
  // median is printed)
  int status = 0;
  waitpid(child, &status, 0);
  return median;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = (argc > 2 ? std::string(argv[2]) : "/tmp/kv-terset-bench") + "/";
  std::vector<int> sizes;
  for (const char* p = argc > 3 ? argv[3] : "2000,4000"; *p;) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    if (v >= 16 && v <= 20000) sizes.push_back(int(v));
    p = *end == ',' ? end + 1 : end;
  }
  const int pinTo = argc > 4 ? std::atoi(argv[4]) : -1;
  kvterbench::Pinning pinning;
  kvterbench::programEnvironment();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "tiles");
  std::filesystem::create_directories(dir + "tif");
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDriverH gtiff = GDALGetDriverByName("GTiff");

  // ---- hill shading from the database ----
  // Two tiles of the size the Ordnance Survey's 5 m data comes in at its
  // largest: 4000 x 4000 nodes 5 m apart (20 km squares), side by side from
  // (400000, 100000); the same heights as GeoTIFFs (a node a pixel's
  // centre) under a VRT for QGIS.
  std::vector<std::string> tifs;
  for (int tx = 0; tx < 2; ++tx) {
    Tgrid g(kTile, kTile, 400000 + tx * kTile * kCell, 100000, kCell);
    std::vector<float> north(size_t(kTile) * kTile);
    for (int c = 0; c < kTile; ++c)
      for (int r = 0; r < kTile; ++r) {
        const double z = terBenchHeight(g.fminx + c * kCell, g.fminy + r * kCell);
        g.setItem(c, r, z);
        north[size_t(kTile - 1 - r) * kTile + c] = float(z);
      }
    TTer t;
    if (!t.saveAs(g, dir + "tiles/t" + std::to_string(tx) + "0.ter")) return 1;
    tifs.push_back(dir + "tif/t" + std::to_string(tx) + "0.tif");
    GDALDatasetH ds = GDALCreate(gtiff, tifs.back().c_str(), kTile, kTile, 1, GDT_Float32, nullptr);
    if (!ds) return 1;
    double tgt[6] = {
        g.fminx - kCell / 2, kCell, 0, g.fminy + (kTile - 1) * kCell + kCell / 2, 0, -kCell};
    GDALSetGeoTransform(ds, tgt);
    GDALSetProjection(ds, "EPSG:27700");
    const CPLErr e = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, kTile, kTile,
                                  north.data(), kTile, kTile, GDT_Float32, 0, 0);
    GDALClose(ds);
    if (e != CE_None) return 1;
  }
  const std::string vrt = dir + "tif/tiles.vrt";
  {
    std::vector<const char*> names;
    for (const std::string& t : tifs) names.push_back(t.c_str());
    GDALDatasetH v =
        GDALBuildVRT(vrt.c_str(), int(names.size()), nullptr, names.data(), nullptr, nullptr);
    if (!v) return 1;
    GDALClose(v);
  }
  {
    TterLite2 db(dir + "GBterrain.db");
    if (!db.add(dir + "tiles", "terrain5", file_ter)) {
      std::fprintf(stderr, "import: %s\n", db.err().c_str());
      return 1;
    }
  }
  const int W = 1920, H = 1080;
  // (across the seam of the two tiles at 420000, every pixel on a node)
  const double mp = 5, left = 415000, top = 109000;
  Tbm24 bm;
  bm.setsize(W, H);
  Tview view;
  view.box = TRect{0, 0, W, H};
  view.setppmm(96 / 25.4);
  view.setmp(mp);
  view.centrex = left + W / 2.0 * mp;
  view.centrey = top - H / 2.0 * mp;
  view.setbm24(&bm);
  std::vector<float> px(size_t(W) * H);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c)
      px[size_t(r) * W + c] = float(terBenchHeight(left + c * mp, top - r * mp));
  GDALDatasetH src = GDALCreate(mem, "", W, H, 1, GDT_Float32, nullptr);
  double gt[6] = {left - mp / 2, mp, 0, top + mp / 2, 0, -mp};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, W, H, px.data(), W, H, GDT_Float32, 0,
                   0) != CE_None)
    return 1;
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* opts = GDALDEMProcessingOptionsNew(args, nullptr);
  auto theirs = [&](const char* mode = "hillshade") {
    return GDALDEMProcessing("", src, mode, nullptr, opts, nullptr);
  };
  std::vector<float> deg(size_t(W) * H);
  std::vector<uint8_t> shade(size_t(W) * H);
  {
    GDALDatasetH sl = theirs("slope"), hs = theirs();
    if (!sl || !hs ||
        GDALRasterIO(GDALGetRasterBand(sl, 1), GF_Read, 0, 0, W, H, deg.data(), W, H, GDT_Float32,
                     0, 0) != CE_None ||
        GDALRasterIO(GDALGetRasterBand(hs, 1), GF_Read, 0, 0, W, H, shade.data(), W, H, GDT_Byte, 0,
                     0) != CE_None)
      return 1;
    GDALClose(sl);
    GDALClose(hs);
  }
  // QGIS first, each render on one core, its picture against GDAL's
  // hillshade.
  const int cpu = pinning.one(pinTo);
  pinning.all();
  const std::string qpng = dir + "qgis.png";
  const double qgisOne =
      std::getenv("KV_SHADE_ONLY")
          ? 0
          : qgisRender(vrt, left - mp / 2, top - H * mp + mp / 2, left + W * mp - mp / 2,
                       top + mp / 2, W, H, runs, qpng, cpu) *
                1000;
  if (qgisOne > 0) {
    GDALDatasetH q = GDALOpen(qpng.c_str(), GA_ReadOnly);
    std::vector<uint8_t> grey(size_t(W) * H);
    if (!q || GDALGetRasterXSize(q) != W || GDALGetRasterYSize(q) != H ||
        GDALRasterIO(GDALGetRasterBand(q, 1), GF_Read, 0, 0, W, H, grey.data(), W, H, GDT_Byte, 0,
                     0) != CE_None) {
      std::fprintf(stderr, "QGIS's picture cannot be read\n");
      return 1;
    }
    GDALClose(q);
    // (QGIS's renderer has a shading formula of its own: the same
    // picture within a few levels)
    std::vector<int> diff;
    for (int r = 2; r < H - 2; r += 7)
      for (int c = 2; c < W - 2; c += 7)
        diff.push_back(std::abs(int(grey[size_t(r) * W + c]) - int(shade[size_t(r) * W + c])));
    std::sort(diff.begin(), diff.end());
    const int med = diff[diff.size() / 2], p99 = diff[diff.size() * 99 / 100];
    if (p99 > 12) {
      std::fprintf(stderr,
                   "QGIS's hillshade and GDAL's differ: median %d levels, 99th percentile %d\n",
                   med, p99);
      return 1;
    }
    std::printf("QGIS's hillshade renderer against GDAL's hillshade: median %d levels apart, 99th "
                "percentile %d (%zu samples)\n",
                med, p99, diff.size());
  } else if (!std::getenv("KV_SHADE_ONLY")) {
    std::printf("QGIS's hillshade renderer could not be run (python3-qgis)\n");
  }
  // The database at any scale, the folder of the same tiles on the lattice
  // the view's scale gives it (two nodes a cell).
  struct Road {
    const char* what;
    TterSet& set;
    int32_t resolution;
  };
  TterSet dbSet(dir + "GBterrain.db"), folderSet(dir + "tiles", "ter");
  auto ours = [&](Road& road) {
    bm.fillAll(Tbgr{255, 255, 255});
    road.set.generateShade(view, road.resolution, ter_slope, 100);
  };
  // KV_SHADE_ONLY=database|folder: that road's shading alone, again and
  // again on one core, for a profile.
  if (const char* only = std::getenv("KV_SHADE_ONLY")) {
    Road road = std::string(only) == "folder" ? Road{"folder", folderSet, 2} : Road{"db", dbSet, 1};
    pinning.one(cpu);
    for (int r = 0; r < runs; ++r) ours(road);
    return 0;
  }
  // KV_SHADE_SAVE=prefix: each road's pictures of the view and of views at
  // other scales written raw (prefix-road-scale.bgr), to compare builds;
  // KV_SHADE_AGAINST=prefix: each picture against the one saved there (by
  // another build), its pixels that differ and by how many levels at most.
  const char* against = std::getenv("KV_SHADE_AGAINST");
  if (const char* save = std::getenv("KV_SHADE_SAVE") ? std::getenv("KV_SHADE_SAVE") : against) {
    struct Saved {
      double mp, dx, dy;
      int32_t choice;
    };
    for (Road road :
         {Road{"db", dbSet, 1}, Road{"folder", folderSet, 2}, Road{"folder1", folderSet, 1}})
      for (const Saved& k : {Saved{5, 0, 0, ter_slope}, Saved{5, 0.37, -0.21, ter_slope},
                             Saved{5, 1.25, 2.5, ter_hybrid}, Saved{3.7, 0.37, -0.21, ter_slope},
                             Saved{11.3, 0.37, -0.21, ter_slope}, Saved{10, 0, 0, ter_slope},
                             Saved{2.5, 0, 0, ter_slope}, Saved{1.9, 0.37, -0.21, ter_hybrid}}) {
        Tview v;
        v.box = view.box;
        v.setppmm(96 / 25.4);
        v.setmp(k.mp);
        v.centrex = view.centrex + k.dx, v.centrey = view.centrey + k.dy;
        v.setbm24(&bm);
        bm.fillAll(Tbgr{255, 255, 255});
        road.set.generateShade(v, road.resolution, k.choice, 100);
        char name[64];
        std::snprintf(name, sizeof name, "-%s-%g-%g-%d.bgr", road.what, k.mp, k.dx, k.choice);
        if (save != against) {
          FILE* f = std::fopen((std::string(save) + name).c_str(), "wb");
          if (!f) return 1;
          for (int r = 0; r < H; ++r) std::fwrite(bm.rowPt(r), 1, 3 * size_t(W), f);
          std::fclose(f);
        }
        if (!against) continue;
        FILE* f = std::fopen((std::string(against) + name).c_str(), "rb");
        std::vector<uint8_t> was(3 * size_t(W) * H);
        const bool read = f && std::fread(was.data(), 1, was.size(), f) == was.size();
        if (f) std::fclose(f);
        if (!read) {
          std::fprintf(stderr, "no saved picture %s%s\n", against, name);
          return 1;
        }
        long differ = 0;
        int worst = 0;
        for (int r = 0; r < H; ++r)
          for (int q = 0; q < 3 * W; q += 3) {
            int d = 0;
            for (int ch = 0; ch < 3; ++ch)
              d = std::max(
                  d, std::abs(int(bm.rowPt(r)[q + ch]) - int(was[3 * size_t(r) * W + q + ch])));
            differ += d > 0;
            worst = std::max(worst, d);
          }
        std::printf("picture %s against the saved one: %ld of %d pixels differ, by %d levels at "
                    "most\n",
                    name + 1, differ, W * H, worst);
      }
  }
  std::vector<double> a, b, c;
  for (Road road :
       {Road{"the terrain database", dbSet, 1}, Road{"a folder of tiles", folderSet, 2}}) {
    ours(road);
    {
      // The picture shaded on the usable cores is that of one thread.
      std::vector<uint8_t> cores;
      for (int r = 0; r < H; ++r) cores.insert(cores.end(), bm.rowPt(r), bm.rowPt(r) + 3 * W);
      bm.fillAll(Tbgr{255, 255, 255});
      road.set.generateShade(view, road.resolution, ter_slope, 100, 1);
      for (int r = 0; r < H; ++r)
        if (!std::equal(bm.rowPt(r), bm.rowPt(r) + 3 * W,
                        cores.begin() + 3 * std::ptrdiff_t(r) * W)) {
          std::fprintf(stderr, "shading of %s on the cores differs from one thread's at row %d\n",
                       road.what, r);
          return 1;
        }
    }
    // Our grey levels are those GDAL's slope gives (within a level at all
    // but 0.5 % of the pixels: our surface is a curve through the nodes,
    // Horn's a plane through nine), and GDAL's hillshade has no no-data.
    const Agreement g = againstSlope(bm, deg, W, H);
    long nodata = 0;
    for (int r = 2; r < H - 2; r += 7)
      for (int k = 2; k < W - 2; k += 7) nodata += shade[size_t(r) * W + k] == 0;
    if (g.off * 200 > g.samples || nodata > 0) {
      std::fprintf(stderr,
                   "shading of %s disagrees: %ld of %ld pixels beyond a level of GDAL's slope "
                   "(worst %d), %ld without GDAL's hillshade\n",
                   road.what, g.off, g.samples, g.worst, nodata);
      return 1;
    }
    std::printf("shading of %s agrees with GDAL's slope: %ld of %ld pixels beyond one level, "
                "%ld off at all (worst %d)\n",
                road.what, g.off, g.samples, g.differ, g.worst);
    // Alternating: ours and GDAL's on one core, then ours on the cores.
    a.clear(), b.clear(), c.clear();
    for (int r = 0; r < runs; ++r) {
      pinning.one(cpu);
      auto t0 = Clock::now();
      ours(road);
      a.push_back(kvterbench::ms(t0));
      t0 = Clock::now();
      GDALClose(theirs());
      b.push_back(kvterbench::ms(t0));
      pinning.all();
      t0 = Clock::now();
      ours(road);
      c.push_back(kvterbench::ms(t0));
    }
    const double ma = kvterbench::median(a), mb = kvterbench::median(b), mc = kvterbench::median(c);
    std::printf("hill shading %d x %d from %s, one core: %.1f ms; GDALDEMProcessing hillshade "
                "%.1f ms; ratio %.3f (target <= 1; medians of %d)\n",
                W, H, road.what, ma, mb, ma / mb, runs);
    if (qgisOne > 0)
      std::printf("hill shading %d x %d from %s, one core: ratio to QGIS's hillshade renderer "
                  "(%.1f ms) %.3f\n",
                  W, H, road.what, qgisOne, ma / qgisOne);
    std::printf("hill shading %d x %d from %s on %d cores: %.1f ms (%.2f x one core's); "
                "GDALDEMProcessing and QGIS's render of one layer run on one\n",
                W, H, road.what, pinning.cores(), mc, ma / mc);
  }
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);
  double ma = 0, mb = 0;

  // ---- contours and hill shading of n x n grids through the imposed file ----
  for (const int n : sizes) {
    const double cs = 10, x0 = 400000, y0 = 100000;
    // Written a row at a time: an 8000 x 8000 grid of doubles would not fit.
    std::vector<float> rows(size_t(n) * n);
    {
      TTerWrite w(dir + "c.ter", uint32_t(n), uint32_t(n), x0, y0, cs);
      if (!w.ok()) return 1;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
          const double z = terBenchHeight(x0 + c * cs * 1.5 + 5000, y0 + r * cs * 1.5 - 5000);
          w.setZ(c, r, z);
          rows[size_t(n - 1 - r) * n + c] = float(z);
        }
      if (!w.finish()) return 1;
    }
    TTerRead rd(dir + "c.ter");
    if (!rd.valid()) return 1;
    TterSet cset("", "ter");
    cset.imposedTer = &rd;
    const double x1 = x0, y1 = y0, x2 = x0 + (n - 1) * cs, y2 = y0 + (n - 1) * cs;
    std::map<long, double> ourLen, gdalLen;
    bool sameOnOneThread = true;
    auto oursC = [&](bool measure) {
      Tcontours c;
      cset.generateVectorContours(c, x1, y1, x2, y2, 10, 1, false, false);
      if (!measure) return;
      for (const auto& rec : c.a)
        for (const Txyvalues& l : rec->lines)
          for (size_t i = 1; i < l.size(); ++i)
            ourLen[std::lround(rec->z)] += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
      // The lines traced on the usable cores are those of one thread.
      Tcontours one;
      cset.generateVectorContours(one, x1, y1, x2, y2, 10, 1, false, false, 1);
      sameOnOneThread = one.a.size() == c.a.size();
      for (size_t i = 0; sameOnOneThread && i < c.a.size(); ++i)
        sameOnOneThread = one.a[i]->z == c.a[i]->z && one.a[i]->lines == c.a[i]->lines;
    };
    GDALDatasetH csrc = GDALCreate(mem, "", n, n, 1, GDT_Float32, nullptr);
    double cgt[6] = {x0 - cs / 2, cs, 0, y0 + (n - 1) * cs + cs / 2, 0, -cs};
    GDALSetGeoTransform(csrc, cgt);
    if (GDALRasterIO(GDALGetRasterBand(csrc, 1), GF_Write, 0, 0, n, n, rows.data(), n, n,
                     GDT_Float32, 0, 0) != CE_None)
      return 1;
    OGRSFDriverH ogrMem = OGRGetDriverByName("Memory");
    auto theirsC = [&](bool measure) {
      OGRDataSourceH ds = OGR_Dr_CreateDataSource(ogrMem, "c", nullptr);
      OGRLayerH layer = OGR_DS_CreateLayer(ds, "contour", nullptr, wkbLineString, nullptr);
      OGRFieldDefnH fd = OGR_Fld_Create("elev", OFTReal);
      OGR_L_CreateField(layer, fd, 0);
      OGR_Fld_Destroy(fd);
      GDALContourGenerate(GDALGetRasterBand(csrc, 1), 10, 0, 0, nullptr, 0, 0, layer, -1, 0,
                          nullptr, nullptr);
      if (measure) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
          gdalLen[std::lround(OGR_F_GetFieldAsDouble(f, 0))] +=
              OGR_G_Length(OGR_F_GetGeometryRef(f));
          OGR_F_Destroy(f);
        }
      }
      OGR_DS_Destroy(ds);
    };
    oursC(true);
    theirsC(true);
    double ot = 0, gtot = 0, worst = 0;
    for (const auto& [z, l] : gdalLen) {
      gtot += l;
      worst = std::max(worst, std::fabs(ourLen[z] - l) / l);
    }
    for (const auto& [z, l] : ourLen) ot += l;
    if (!sameOnOneThread) {
      std::fprintf(stderr, "contours of %d x %d on the cores differ from one thread's\n", n, n);
      return 1;
    }
    if (ourLen.size() != gdalLen.size() || worst > 0.005) {
      std::fprintf(stderr,
                   "contours of %d x %d disagree: %zu levels %.0f m against %zu levels %.0f m "
                   "(worst level %.2f %%)\n",
                   n, n, ourLen.size(), ot, gdalLen.size(), gtot, worst * 100);
      return 1;
    }
    a.clear();
    b.clear();
    kvterbench::turnAbout(
        runs, [&] { oursC(false); }, [&] { theirsC(false); }, a, b);
    ma = kvterbench::median(a), mb = kvterbench::median(b);
    std::printf("vector contours of %d x %d every 10 m (%s, %zu levels, %.0f km, worst level "
                "%.3f %%): %.1f ms; GDALContourGenerate %.1f ms; ratio %.3f (target <= 1; "
                "medians of %d)\n",
                n, n, rd.inMemory() ? "held" : "mapped", gdalLen.size(), gtot / 1000, worst * 100,
                ma, mb, ma / mb, runs);

    // Hill shading of the whole grid into a 1920 x 1080 view of the file
    // against GDAL's hillshade of the grid's own nodes (its cost is the
    // grid's, ours the view's pixels plus the nodes they read).
    const double smp = std::max((x2 - x1) / W, (y2 - y1) / H);
    Tview sview;
    sview.box = TRect{0, 0, W, H};
    sview.setppmm(96 / 25.4);
    sview.setmp(smp);
    sview.centrex = (x1 + x2) / 2;
    sview.centrey = (y1 + y2) / 2;
    sview.setbm24(&bm);
    auto oursS = [&]() {
      bm.fillAll(Tbgr{255, 255, 255});
      cset.generateShade(sview, 1, ter_slope, 100);
    };
    GDALDEMProcessingOptions* sopts = GDALDEMProcessingOptionsNew(args, nullptr);
    auto theirsS = [&]() {
      return GDALDEMProcessing("", csrc, "hillshade", nullptr, sopts, nullptr);
    };
    oursS();
    long sdark = 0, ssamples = 0;
    for (int r = 1; r < H - 1; r += 7)
      for (int c = 1; c < W - 1; c += 7) {
        Tbgr p;
        bm.getPixel(c, r, p);
        sdark += p.red < 250;
        ssamples++;
      }
    if (sdark * 4 < ssamples) {
      std::fprintf(stderr, "shading of %d x %d darkens %ld of %ld pixels\n", n, n, sdark, ssamples);
      return 1;
    }
    a.clear();
    b.clear();
    kvterbench::turnAbout(
        runs, oursS, [&] { GDALClose(theirsS()); }, a, b);
    ma = kvterbench::median(a), mb = kvterbench::median(b);
    std::printf("hill shading of the %d x %d file into %d x %d pixels: %.1f ms; "
                "GDALDEMProcessing hillshade of its nodes %.1f ms; ratio %.3f (medians of %d)\n",
                n, n, W, H, ma, mb, ma / mb, runs);
    GDALDEMProcessingOptionsFree(sopts);
    GDALClose(csrc);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
