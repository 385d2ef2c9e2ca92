// The terrain shading passes against GDAL's C API in the same process, one
// pass against the same pass: the program's shaded bitmap of a terrain file
// (terSlopeBitmap: the model built from the file's heights through a terrain
// set, then the pass) of 1000 x 1000 pixels at 5 m with slope shading alone
// against GDALDEMProcessing "slope", and with altitude colours alone against
// "color-relief" over the same colour table. The terrain file holds the
// heights at the pixels' centres (and a few nodes beyond the view); GDAL
// reads those same heights from a MEM dataset. Both are made before
// anything is timed.
// Outputs agree first: each model's slopes within half a degree of GDAL's,
// and its altitude colours within two levels of GDAL's colour relief; then
// each pair is timed in alternating runs (a fresh model each run: the build
// is part of the work) and the medians and their ratio (ours / GDAL) are
// printed.
//
// Ours builds the model's rows and colours the altitudes in bands on the
// cores the process may use (GDAL's passes run on one): `taskset -c 3
// r_slope_bench ...` gives the figures on one core.
//
//   r_slope_bench [runs, default 7]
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
#include "graphics/r_view.h"
#include "graphics/r_bitmapRaw.h"
#include "bench/terrain/terBench.h"
#include "terrain/r_3d.h"
#include "terrain/r_slope.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

namespace {

using kvterbench::Clock;

double slopeBenchHeight(double x, double y) {
  return kvterbench::height(x, y, 402500, 102500, 1500);
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  kvterbench::programEnvironment();
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  const int W = 1000, H = 1000;
  const double mp = 5, left = 400000, top = 105000;
  const double x1 = left, y1 = top - H * mp, x2 = left + W * mp, y2 = top;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  const std::string terFile = (tmp / "kv-slope-bench.ter").string();

  // The terrain file: a node at every pixel's centre and `M` nodes beyond
  // the view on every side, for the model's probes past its edges.
  const int M = 8;
  {
    Tgrid g(W + 2 * M, H + 2 * M, x1 + mp / 2 - M * mp, y1 + mp / 2 - M * mp, mp);
    for (int r = 0; r < H + 2 * M; ++r)
      for (int c = 0; c < W + 2 * M; ++c)
        g.setItem(c, r, float(slopeBenchHeight(g.fminx + c * mp, g.fminy + r * mp)));
    TTer t;
    if (!t.saveAs(g, terFile)) {
      std::fprintf(stderr, "%s: %s\n", terFile.c_str(), t.err().c_str());
      return 1;
    }
  }
  TTerRead ter(terFile);
  if (!ter.valid() || !ter.inMemory() || ter.cols != W + 2 * M || ter.rows != H + 2 * M) {
    std::fprintf(stderr, "%s: cannot be read back\n", terFile.c_str());
    return 1;
  }
  // GDAL's raster holds the file's own heights at the view's pixels, row 0
  // at the top.
  std::vector<float> z(size_t(W) * H);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) z[size_t(r) * W + c] = float(ter.getrawz(c + M, M + H - 1 - r));
  {
    double v = 0;
    const double x = left + 100.5 * mp, y = top - 200.5 * mp;
    if (!ter.getZ(x, y, v) || std::fabs(v - z[size_t(200) * W + 100]) > 1e-3) {
      std::fprintf(stderr, "%s: its rows are not where the view's pixels are\n", terFile.c_str());
      return 1;
    }
  }

  GDALDatasetH src = GDALCreate(mem, "", W, H, 1, GDT_Float32, nullptr);
  double gt[6] = {left, mp, 0, top, 0, -mp};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, W, H, z.data(), W, H, GDT_Float32, 0,
                   0) != CE_None)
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

  // One pass alone: slope shading over the plain background, or the
  // altitude colours at full strength.
  auto onePass = [](Tslope& s, bool slope) {
    s.withalt = !slope;
    s.withBackground = true;
    s.withSlope = slope;
    s.withSlopePlus = false;
    s.withContours = s.withDirection = s.withForce = false;
    if (!slope) s.altPercent = 100;
  };
  Tbm24 bm;
  std::string why;
  // GDAL's answer of one mode, closed by the caller.
  auto theirs = [&](const char* mode) {
    GDALDatasetH out = GDALDEMProcessing(
        "", src, mode, std::string(mode) == "slope" ? nullptr : colours.c_str(), opts, nullptr);
    if (!out) std::exit(1);
    return out;
  };
  int failed = 0;
  for (const bool slope : {true, false}) {
    const char* mode = slope ? "slope" : "color-relief";
    // ---- agreement ----
    Tslope model;
    onePass(model, slope);
    model.seedGrain(1);
    if (!terSlopeBitmap(&ter, nullptr, x1, y1, x2, y2, W, bm, model, why)) {
      std::fprintf(stderr, "shading: %s\n", why.c_str());
      return 1;
    }
    // The model kept for the view terSlopeBitmap made answers queries of it
    // without a rebuild.
    bool rebuilt = false;
    model.onNeedRun = [&rebuilt](TslopeRun&) { rebuilt = true; };
    Tview view;
    view.box = TRect{0, 0, W, H};
    view.setppmm(os.getppmm());
    view.setmp(mp);
    view.centrex = (x1 + x2) / 2;
    view.centrey = y1 + H * mp / 2;
    view.setbm24(&bm);
    if (!model.setView(view) || rebuilt) {
      std::fprintf(stderr, "the model was not kept for its view\n");
      return 1;
    }
    GDALDatasetH g = theirs(mode);
    long off = 0, samples = 0;
    double worst = 0;
    if (slope) {
      std::vector<float> deg(size_t(W) * H);
      if (GDALRasterIO(GDALGetRasterBand(g, 1), GF_Read, 0, 0, W, H, deg.data(), W, H, GDT_Float32,
                       0, 0) != CE_None)
        return 1;
      for (int r = 2; r < H - 2; r += 7)
        for (int c = 2; c < W - 2; c += 7) {
          const double x = left + (c + 0.5) * mp, y = top - (r + 0.5) * mp;
          const double d =
              std::fabs(model.Slope(x, y) * 180 / 3.14159265358979323846 - deg[size_t(r) * W + c]);
          worst = std::max(worst, d);
          off += d > 0.5;
          ++samples;
        }
    } else {
      std::vector<uint8_t> rel(size_t(W) * H * 3);
      for (int b = 0; b < 3; ++b)
        if (GDALRasterIO(GDALGetRasterBand(g, b + 1), GF_Read, 0, 0, W, H,
                         rel.data() + size_t(b) * W * H, W, H, GDT_Byte, 0, 0) != CE_None)
          return 1;
      for (int r = 2; r < H - 2; r += 7)
        for (int c = 2; c < W - 2; c += 7) {
          const double x = left + (c + 0.5) * mp, y = top - (r + 0.5) * mp;
          uint8_t rgb[3];
          model.getcolour(model.Altitude(x, y), rgb[0], rgb[1], rgb[2]);
          for (int b = 0; b < 3; ++b) {
            const int d = std::abs(int(rgb[b]) - int(rel[size_t(b) * W * H + size_t(r) * W + c]));
            worst = std::max(worst, double(d));
            off += d > 2;
          }
          ++samples;
        }
    }
    GDALClose(g);
    if (off > 0) {
      std::fprintf(stderr, "%s: outputs disagree: %ld of %ld samples beyond %s (worst %.3f)\n",
                   mode, off, samples, slope ? "0.5 degrees" : "2 levels", worst);
      ++failed;
      continue;
    }
    std::printf("%s agrees: %ld samples, within %.3f %s\n", mode, samples, worst,
                slope ? "degrees" : "levels");

    // ---- timing, alternating ----
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      Tslope s; // a fresh model each time: the build is part of the work measured
      onePass(s, slope);
      if (!terSlopeBitmap(&ter, nullptr, x1, y1, x2, y2, W, bm, s, why)) {
        std::fprintf(stderr, "shading: %s\n", why.c_str());
        return 1;
      }
      a.push_back(kvterbench::ms(t0));
      t0 = Clock::now();
      GDALClose(theirs(mode));
      b.push_back(kvterbench::ms(t0));
    }
    const double ma = kvterbench::median(a), mb = kvterbench::median(b);
    std::printf("%d x %d, %s alone: ours (model and pass) %.1f ms, GDALDEMProcessing %.1f ms, "
                "ratio %.3f (medians of %d)\n",
                W, H, slope ? "slope shading" : "altitude colours", ma, mb, ma / mb, runs);
  }
  GDALDEMProcessingOptionsFree(opts);
  GDALClose(src);
  std::filesystem::remove(colours);
  std::filesystem::remove(terFile);
  return failed ? 1 : 0;
}
