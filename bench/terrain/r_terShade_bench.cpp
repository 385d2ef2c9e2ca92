// The terrain layer's hill shading of a terrain file against GDAL's
// hillshade in the same process: the shaded render a map view of n x n
// pixels at one 10 m cell a pixel gets from a terrain set over a ".ter" file
// (TterSet::drawLayer, as the base map's terrain layer draws it: slope
// shading at full intensity) against GDALDEMProcessing "hillshade"
// (azimuth 315, altitude 45, z factor 1, Horn's gradient) of the same
// heights from a MEM dataset into a MEM dataset. The file and GDAL's raster are made before
// anything is timed, and the file is read as the program reads it (kept
// out of memory from its size on).
// Outputs agree first: at every seventh pixel of the inner view our grey
// level is the one GDAL's slope ("slope", Horn's, in degrees) gives by the
// layer's darkening rule (5 levels a degree up to 30 degrees), within one
// level at all but 0.5 % of them (our surface is a curve through the nodes,
// Horn's a plane through nine), and GDAL's hillshade has no no-data there.
// Then the pair is timed in alternating runs and the medians and their
// ratio (ours / GDAL) are printed.
//
// It runs in the environment the program's start-up makes. Ours draws its
// rows in bands on the cores the process may use (GDAL's hillshade runs on
// one): each round times ours and GDAL's with the process pinned to one
// core, then ours on every core it may use, and both figures are printed.
//
//   r_terShade_bench [runs, default 5] [size, default 4000] [the one core, default the first
//                    usable]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "bench/terrain/terBench.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_3d.h"
#include "terrain/r_terSet.h"

using namespace korvane;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int n = argc > 2 ? std::max(64, std::atoi(argv[2])) : 4000;
  const int pinTo = argc > 3 ? std::atoi(argv[3]) : -1;
  kvterbench::Pinning pinning;
  kvterbench::programEnvironment();
  GDALAllRegister();
  const double mp = 10, left = 200000, top = 200000 + n * mp;
  const std::string terFile =
      (std::filesystem::temp_directory_path() / "kv-tershade-bench.ter").string();
  // Nodes at the pixels' centres, two beyond the view on every side.
  const int M = 2, N = n + 2 * M;
  const double cx = left + n * mp * 0.4, cy = top - n * mp * 0.55, spread = n * mp / 6;
  {
    Tgrid g{uint32_t(N), uint32_t(N), left + mp / 2 - M * mp, top - n * mp + mp / 2 - M * mp, mp};
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c)
        g.setItem(c, r,
                  float(kvterbench::height(g.fminx + c * mp, g.fminy + r * mp, cx, cy, spread)));
    TTer t;
    if (!t.saveAs(g, terFile)) {
      std::fprintf(stderr, "%s: %s\n", terFile.c_str(), t.err().c_str());
      return 1;
    }
  }
  TTerRead ter(terFile);
  if (!ter.valid() || ter.cols != N || ter.rows != N) {
    std::fprintf(stderr, "%s: cannot be read back\n", terFile.c_str());
    return 1;
  }
  // GDAL's raster: the file's heights at the view's pixels, north row first.
  std::vector<float> z(size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) z[size_t(r) * n + c] = float(ter.getrawz(c + M, M + n - 1 - r));
  GDALDatasetH src = GDALCreate(GDALGetDriverByName("MEM"), "", n, n, 1, GDT_Float32, nullptr);
  double gt[6] = {left, mp, 0, top, 0, -mp};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, n, n, z.data(), n, n, GDT_Float32, 0,
                   0) != CE_None)
    return 1;
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"),  const_cast<char*>("-az"),
                  const_cast<char*>("315"), const_cast<char*>("-alt"), const_cast<char*>("45"),
                  const_cast<char*>("-z"),  const_cast<char*>("1"),    nullptr};
  GDALDEMProcessingOptions* opts = GDALDEMProcessingOptionsNew(args, nullptr);
  auto theirs = [&](const char* mode) {
    GDALDatasetH out = GDALDEMProcessing("", src, mode, nullptr, opts, nullptr);
    if (!out) std::exit(1);
    return out;
  };

  // Ours: the terrain layer's set over the file, a view of n x n pixels.
  std::unique_ptr<TterSet> set = TterSet::overFile(ter);
  TterLayerStyle style; // slope shading at full intensity, one node a pixel
  style.resolution = 1;
  Tbm24 bm;
  bm.setsize(n, n);
  Tview view;
  view.box = TRect{0, 0, n, n};
  view.setppmm(96 / 25.4);
  view.setmp(mp);
  view.centrex = left + n * mp / 2;
  view.centrey = top - n * mp / 2;
  view.setbm24(&bm);
  auto ours = [&]() {
    bm.fillAll(Tbgr{255, 255, 255});
    set->drawLayer(view, style);
  };

  // ---- agreement ----
  ours();
  GDALDatasetH sl = theirs("slope");
  std::vector<float> deg(size_t(n) * n);
  if (GDALRasterIO(GDALGetRasterBand(sl, 1), GF_Read, 0, 0, n, n, deg.data(), n, n, GDT_Float32, 0,
                   0) != CE_None)
    return 1;
  GDALClose(sl);
  GDALDatasetH hs = theirs("hillshade");
  std::vector<uint8_t> shade(size_t(n) * n);
  if (GDALRasterIO(GDALGetRasterBand(hs, 1), GF_Read, 0, 0, n, n, shade.data(), n, n, GDT_Byte, 0,
                   0) != CE_None)
    return 1;
  GDALClose(hs);
  long samples = 0, off = 0, nodata = 0;
  int worst = 0;
  for (int r = 2; r < n - 2; r += 7)
    for (int c = 2; c < n - 2; c += 7) {
      Tbgr p;
      bm.getPixel(c, r, p);
      const int want =
          TterSet::shadeFactor(std::min(double(deg[size_t(r) * n + c]), 30.0), ter_slope, 100);
      const int d = std::abs(int(p.red) - want);
      worst = std::max(worst, d);
      off += d > 1;
      nodata += shade[size_t(r) * n + c] == 0;
      ++samples;
    }
  if (off * 200 > samples || nodata > 0) {
    std::fprintf(stderr,
                 "outputs disagree: %ld of %ld samples beyond one level (worst %d), %ld without "
                 "GDAL's hillshade\n",
                 off, samples, worst, nodata);
    return 1;
  }
  std::printf("%d x %d: shading agrees with GDAL's slope: %ld of %ld samples beyond one level "
              "(worst %d)\n",
              n, n, off, samples, worst);

  // ---- timing, alternating ----
  std::vector<double> a, b, c;
  const int cpu = pinning.one(pinTo);
  for (int r = 0; r < runs; ++r) {
    pinning.one(cpu);
    auto t0 = kvterbench::Clock::now();
    ours();
    a.push_back(kvterbench::ms(t0));
    t0 = kvterbench::Clock::now();
    GDALClose(theirs("hillshade"));
    b.push_back(kvterbench::ms(t0));
    pinning.all();
    t0 = kvterbench::Clock::now();
    ours();
    c.push_back(kvterbench::ms(t0));
  }
  const double ma = kvterbench::median(a), mb = kvterbench::median(b), mc = kvterbench::median(c);
  std::printf("%d x %d, one core: terrain layer's shading %.1f ms, GDALDEMProcessing hillshade "
              "%.1f ms, ratio %.3f (medians of %d)\n",
              n, n, ma, mb, ma / mb, runs);
  std::printf("%d x %d on %d cores: terrain layer's shading %.1f ms (%.2f x one core's); "
              "GDALDEMProcessing runs on one\n",
              n, n, pinning.cores(), mc, ma / mc);
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);
  std::filesystem::remove(terFile);
  return 0;
}
