// The terrain shading model against GDAL's C API in the same process:
// Tslope::Draw of a 1000 x 1000 view at 5 m a pixel (the model built from a
// height source and every pass: altitude colours, slope and bearing
// shading, contours, catchment traces, ridges and troughs) against
// GDALDEMProcessing "slope" plus "color-relief" of the same heights (a MEM
// dataset of the heights at the pixels' centres).
// Outputs agree first: the model's slopes within half a degree of GDAL's,
// and its altitude colours within two levels of GDAL's colour relief over
// the same colour table; then the two are timed in alternating runs and the
// medians and their ratio (ours / GDAL) are printed.
//
//   r_slope_bench [runs, default 5]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "bench/terrain/terBench.h"
#include "terrain/r_slope.h"

using namespace korvane;

namespace {

using kvterbench::Clock;

double slopeBenchHeight(double x, double y) {
  return kvterbench::height(x, y, 402500, 102500, 1500);
}

// Heights at the centres of a grid of cells, answered by bilinear
// interpolation with the gradient of the cell they fall in.
struct SlopeBenchGrid {
  int w = 0, h = 0;
  double left = 0, top = 0, cs = 1;
  std::vector<float> z; // row 0 at the top
  double at(int c, int r) const {
    c = std::clamp(c, 0, w - 1), r = std::clamp(r, 0, h - 1);
    return z[size_t(r) * size_t(w) + size_t(c)];
  }
  void answer(double x, double y, double& v, double& gx, double& gy) const {
    const double u = (x - left) / cs - 0.5, t = (top - y) / cs - 0.5;
    const int c = int(std::floor(u)), r = int(std::floor(t));
    const double fu = u - c, ft = t - r;
    const double z00 = at(c, r), z10 = at(c + 1, r), z01 = at(c, r + 1), z11 = at(c + 1, r + 1);
    v = z00 * (1 - fu) * (1 - ft) + z10 * fu * (1 - ft) + z01 * (1 - fu) * ft + z11 * fu * ft;
    gx = ((z10 - z00) * (1 - ft) + (z11 - z01) * ft) / cs;
    gy = -((z01 - z00) * (1 - fu) + (z11 - z10) * fu) / cs;
  }
};

// The grid answers the model a run of points at a time, as a terrain set does.
void slopeBenchBind(Tslope& s, const SlopeBenchGrid& g) {
  s.onNeedRun = [&g](TslopeRun& run) {
    for (int32_t i = 0; i < run.n; ++i) {
      double gx = 0, gy = 0;
      g.answer(run.x[i], run.y[i], run.z[i], gx, gy);
      if (!run.plus) continue;
      run.slope[i] = std::atan(std::hypot(gx, gy));
      run.bearing[i] = std::atan2(-gx, -gy);
      run.a[i] = -gx, run.b[i] = -gy, run.c[i] = 1;
    }
  };
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  createOs();
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  const int W = 1000, H = 1000;
  const double mp = 5, left = 400000, top = 105000;
  SlopeBenchGrid grid;
  grid.w = W, grid.h = H, grid.left = left, grid.top = top, grid.cs = mp;
  grid.z.resize(size_t(W) * H);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c)
      grid.z[size_t(r) * W + c] =
          float(slopeBenchHeight(left + (c + 0.5) * mp, top - (r + 0.5) * mp));

  Tbm24 bm;
  bm.setsize(W, H);
  Tview view;
  view.box = TRect{0, 0, W, H};
  view.setppmm(96 / 25.4);
  view.setmp(mp);
  view.centrex = left + W / 2.0 * mp;
  view.centrey = top - H / 2.0 * mp;
  view.setbm24(&bm);
  Tslope model;
  model.withForce = true; // every pass
  model.seedGrain(1);
  slopeBenchBind(model, grid);
  auto ours = [&]() {
    // A fresh model each time: the build is part of the work measured.
    Tslope s;
    s.withForce = true;
    slopeBenchBind(s, grid);
    bm.fillAll(Tbgr{255, 255, 255});
    if (!s.Draw(view)) std::exit(1);
  };

  GDALDatasetH src = GDALCreate(mem, "", W, H, 1, GDT_Float32, nullptr);
  double gt[6] = {left, mp, 0, top, 0, -mp};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, W, H, grid.z.data(), W, H,
                   GDT_Float32, 0, 0) != CE_None)
    return 1;
  // The model's altitude bands as GDAL's colour table.
  const std::string colours =
      (std::filesystem::temp_directory_path() / "kv-slope-bench-colours.txt").string();
  {
    std::ofstream f(colours);
    f << "-1000 240 245 255\n0 180 235 70\n150 100 210 50\n300 208 188 144\n450 192 156 64\n"
         "1000 216 208 255\n1500 255 255 255\n";
  }
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* opts = GDALDEMProcessingOptionsNew(args, nullptr);
  GDALDatasetH gslope = nullptr, grelief = nullptr;
  auto theirs = [&]() {
    if (gslope) GDALClose(gslope);
    if (grelief) GDALClose(grelief);
    gslope = GDALDEMProcessing("", src, "slope", nullptr, opts, nullptr);
    grelief = GDALDEMProcessing("", src, "color-relief", colours.c_str(), opts, nullptr);
    if (!gslope || !grelief) std::exit(1);
  };

  // ---- agreement ----
  if (!model.Draw(view)) return 1;
  theirs();
  std::vector<float> deg(size_t(W) * H);
  std::vector<uint8_t> rel(size_t(W) * H * 3);
  if (GDALRasterIO(GDALGetRasterBand(gslope, 1), GF_Read, 0, 0, W, H, deg.data(), W, H, GDT_Float32,
                   0, 0) != CE_None)
    return 1;
  for (int b = 0; b < 3; ++b)
    if (GDALRasterIO(GDALGetRasterBand(grelief, b + 1), GF_Read, 0, 0, W, H,
                     rel.data() + size_t(b) * W * H, W, H, GDT_Byte, 0, 0) != CE_None)
      return 1;
  long off = 0, samples = 0, colourOff = 0;
  double worst = 0;
  for (int r = 2; r < H - 2; r += 7)
    for (int c = 2; c < W - 2; c += 7) {
      const double x = left + (c + 0.5) * mp, y = top - (r + 0.5) * mp;
      const double ours = model.Slope(x, y) * 180 / 3.14159265358979323846;
      const double d = std::fabs(ours - deg[size_t(r) * W + c]);
      worst = std::max(worst, d);
      off += d > 0.5;
      uint8_t rgb[3];
      model.getcolour(model.Altitude(x, y), rgb[0], rgb[1], rgb[2]);
      for (int b = 0; b < 3; ++b)
        colourOff += std::abs(int(rgb[b]) - int(rel[size_t(b) * W * H + size_t(r) * W + c])) > 2;
      ++samples;
    }
  if (off > 0 || colourOff > 0) {
    std::fprintf(stderr,
                 "outputs disagree: %ld of %ld slopes beyond 0.5 degrees (worst %.3f), %ld colour "
                 "channels beyond 2 levels\n",
                 off, samples, worst, colourOff);
    return 1;
  }
  std::printf("agreement: %ld samples, slopes within %.3f degrees, colours within 2 levels\n",
              samples, worst);

  // ---- timing, alternating ----
  std::vector<double> a, b;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    ours();
    a.push_back(kvterbench::ms(t0));
    t0 = Clock::now();
    theirs();
    b.push_back(kvterbench::ms(t0));
  }
  const double ma = kvterbench::median(a), mb = kvterbench::median(b);
  std::printf("Tslope::Draw %d x %d (model and every pass): %.1f ms; GDALDEMProcessing slope + "
              "color-relief %.1f ms; ratio %.3f (target <= 4; medians of %d)\n",
              W, H, ma, mb, ma / mb, runs);
  GDALClose(gslope);
  GDALClose(grelief);
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);
  std::filesystem::remove(colours);
  return 0;
}
