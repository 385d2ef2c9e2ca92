// The slope-and-direction preview of a grid at one cell per pixel against
// GDAL's hillshade of the same grid, in the same process: TgridRender painting
// an n x n grid into an n x n raw bitmap (slope and direction shading, no
// tint) against GDALDEMProcessing "hillshade" from a MEM dataset of the
// heights into a MEM dataset. It checks first that both shade the inner grid
// (ours white at under 0.1 % of the sampled pixels, GDAL's without no-data),
// then times them in alternating runs and prints the
// medians and their ratio (ours / GDAL).
//
//   r_gridRender_bench [runs, default 5] [size, default 4000]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "bench/terrain/terBench.h"
#include "graphics/r_ColourBase.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "terrain/r_3d.h"
#include "terrain/r_gridRender.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double renderBenchMs(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double renderBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double renderBenchHeight(int n, int c, int r) {
  const double x = double(c) / n, y = double(r) / n;
  return 300 * std::exp(-((x - 0.4) * (x - 0.4) + (y - 0.45) * (y - 0.45)) / 0.03) +
         60 * std::sin(x * 9) * std::cos(y * 7) + 100;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int n = argc > 2 ? std::max(16, std::atoi(argv[2])) : 4000;
  kvterbench::programEnvironment();
  Tgrid g{uint32_t(n), uint32_t(n), 0, 0, 1};
  std::vector<double> rows(size_t(n) * n);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      const double z = renderBenchHeight(n, c, r);
      g.setItem(c, r, z);
      rows[size_t(n - 1 - r) * n + c] = z; // north row first
    }

  TrawBitmap24 bm;
  bm.setsize(n, n);
  Tcanvas canvas(bm.getBMdc());
  Tview view;
  view.box = TRect{0, 0, n, n};
  view.centrex = (n - 1) / 2.0;
  view.centrey = (n - 1) / 2.0;
  view.setppmm(96 / 25.4);
  view.setmp(1);
  view.canvas = &canvas;
  TgridRender p;
  p.showAltitude = false;
  p.showSlope = true;
  p.showDirection = true;
  auto ours = [&]() {
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect(TRect{0, 0, n, n});
    p.Preview(view, g);
  };

  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH src = GDALCreate(mem, "", n, n, 1, GDT_Float64, nullptr);
  double gt[6] = {-0.5, 1, 0, n - 0.5, 0, -1};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, n, n, rows.data(), n, n, GDT_Float64,
                   0, 0) != CE_None)
    return 1;
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* opts = GDALDEMProcessingOptionsNew(args, nullptr);
  auto theirs = [&]() {
    GDALDatasetH out = GDALDEMProcessing("", src, "hillshade", nullptr, opts, nullptr);
    return out;
  };

  // Agreement: both shade the inner pixels.
  ours();
  long white = 0, samples = 0;
  for (int y = 1; y < n - 1; y += 7)
    for (int x = 1; x < n - 1; x += 7) {
      Tbgr c;
      bm.getPixel(x, y, c);
      if (c == Tbgr{255, 255, 255}) white++;
      samples++;
    }
  GDALDatasetH h = theirs();
  if (!h) return 1;
  std::vector<uint8_t> shade(size_t(n) * n);
  if (GDALRasterIO(GDALGetRasterBand(h, 1), GF_Read, 0, 0, n, n, shade.data(), n, n, GDT_Byte, 0,
                   0) != CE_None)
    return 1;
  long nodata = 0;
  for (int y = 1; y < n - 1; y += 7)
    for (int x = 1; x < n - 1; x += 7) nodata += shade[size_t(y) * n + x] == 0;
  GDALClose(h);
  // A level spot facing south-west is white by the shading rules: a few only.
  if (white * 1000 > samples || nodata > 0) {
    std::fprintf(stderr, "unshaded pixels: ours %ld, GDAL %ld\n", white, nodata);
    return 1;
  }

  std::vector<double> a, b;
  for (int r = 0; r < runs; r++) {
    auto t0 = Clock::now();
    ours();
    a.push_back(renderBenchMs(t0));
    t0 = Clock::now();
    GDALClose(theirs());
    b.push_back(renderBenchMs(t0));
  }
  const double ma = renderBenchMedian(a), mb = renderBenchMedian(b);
  std::printf("slope and direction preview of %d x %d: %.1f ms; GDALDEMProcessing hillshade "
              "%.1f ms; ratio %.3f (medians of %d)\n",
              n, n, ma, mb, ma / mb, runs);
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);
  return 0;
}
