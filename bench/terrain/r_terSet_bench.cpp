// Terrain sets against GDAL's C API in the same process:
//  - hill shading of a 1920 x 1080 view at 5 m a pixel from the terrain
//    database and from the folder of its tiles, two tiles of 4000 x 4000
//    nodes 5 m apart (TterSet::generateShade)
//    against GDALDEMProcessing "hillshade" of the same area and pixels (a
//    MEM dataset of the heights at the pixels);
//  - for grids of n x n nodes (10 m; 2000 and 4000 by default, files from
//    4000 up mapped rather than held): vector contours every 10 m
//    (TterSet::generateVectorContours on the imposed terrain file, joined
//    into lines) against GDALContourGenerate into a memory layer, and hill
//    shading of the whole file into a 1920 x 1080 view against
//    GDALDEMProcessing "hillshade" of the grid.
// Outputs agree first (shading: both darken the view's sloping pixels, and
// the database's shading on the usable cores is that of one thread;
// contours: the same levels and each level's length within 0.5 %, and the
// lines traced on the usable cores those of one thread), then the
// two are timed in alternating runs; medians and ratios (ours / GDAL) are
// printed.
//
//   r_terSet_bench [runs, default 5] [scratch folder, default /tmp/kv-terset-bench]
//                  [sizes, default 2000,4000 (e.g. 2000,4000,8000)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  createOs();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "tiles");
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");

  // ---- hill shading from the database ----
  // Two tiles of the size the Ordnance Survey's 5 m data comes in at its
  // largest: 4000 x 4000 nodes 5 m apart (20 km squares), side by side from
  // (400000, 100000).
  for (int tx = 0; tx < 2; ++tx) {
    Tgrid g(kTile, kTile, 400000 + tx * kTile * kCell, 100000, kCell);
    for (int c = 0; c < kTile; ++c)
      for (int r = 0; r < kTile; ++r)
        g.setItem(c, r, terBenchHeight(g.fminx + c * kCell, g.fminy + r * kCell));
    TTer t;
    if (!t.saveAs(g, dir + "tiles/t" + std::to_string(tx) + "0.ter")) return 1;
  }
  {
    TterLite2 db(dir + "GBterrain.db");
    if (!db.add(dir + "tiles", "terrain5", file_ter)) {
      std::fprintf(stderr, "import: %s\n", db.err().c_str());
      return 1;
    }
  }
  const int W = 1920, H = 1080;
  // (across the seam of the two tiles at 420000)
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
  double gt[6] = {left, mp, 0, top, 0, -mp};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, W, H, px.data(), W, H, GDT_Float32, 0,
                   0) != CE_None)
    return 1;
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* opts = GDALDEMProcessingOptionsNew(args, nullptr);
  auto theirs = [&]() { return GDALDEMProcessing("", src, "hillshade", nullptr, opts, nullptr); };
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
  std::vector<double> a, b;
  double ma = 0, mb = 0;
  for (Road road :
       {Road{"the terrain database", dbSet, 1}, Road{"a folder of tiles", folderSet, 2}}) {
    ours(road);
    long dark = 0, samples = 0;
    for (int r = 1; r < H - 1; r += 7)
      for (int c = 1; c < W - 1; c += 7) {
        Tbgr p;
        bm.getPixel(c, r, p);
        dark += p.red < 250;
        samples++;
      }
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
    GDALDatasetH hs = theirs();
    if (!hs) return 1;
    std::vector<uint8_t> shade(size_t(W) * H);
    if (GDALRasterIO(GDALGetRasterBand(hs, 1), GF_Read, 0, 0, W, H, shade.data(), W, H, GDT_Byte, 0,
                     0) != CE_None)
      return 1;
    GDALClose(hs);
    long nodata = 0;
    for (int r = 1; r < H - 1; r += 7)
      for (int c = 1; c < W - 1; c += 7) nodata += shade[size_t(r) * W + c] == 0;
    if (dark * 2 < samples || nodata > 0) {
      std::fprintf(stderr, "shading of %s disagrees: ours darkens %ld of %ld, GDAL leaves %ld\n",
                   road.what, dark, samples, nodata);
      return 1;
    }
    a.clear();
    b.clear();
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      ours(road);
      a.push_back(kvterbench::ms(t0));
      t0 = Clock::now();
      GDALClose(theirs());
      b.push_back(kvterbench::ms(t0));
    }
    ma = kvterbench::median(a), mb = kvterbench::median(b);
    std::printf("hill shading %d x %d from %s: %.1f ms; GDALDEMProcessing "
                "hillshade %.1f ms; ratio %.3f (target <= 1; medians of %d)\n",
                W, H, road.what, ma, mb, ma / mb, runs);
  }
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);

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
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      oursC(false);
      a.push_back(kvterbench::ms(t0));
      t0 = Clock::now();
      theirsC(false);
      b.push_back(kvterbench::ms(t0));
    }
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
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      oursS();
      a.push_back(kvterbench::ms(t0));
      t0 = Clock::now();
      GDALClose(theirsS());
      b.push_back(kvterbench::ms(t0));
    }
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
