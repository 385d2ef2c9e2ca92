// The warp of a fitted scan's save against GDAL's warper on one generated
// 8-bit scan (default 10,000 x 10,000 pixels) written as a TIFF, in this
// process: TbmTriangle draws the image file (read through Twic, bilinear)
// into the north-up output through the two triangles of the turned and
// scaled rectangle, and GDALChunkAndWarpImage warps the same file on a MEM
// output with a transformer that computes the same affine mapping (bilinear,
// one thread, the same output grid). File reading and writing are outside
// the timings. Before timing, the two outputs must agree within one grey
// level on at least 99.9 % of the pixels inside the image.
//
//   r_fitSave_bench [size] [rounds]   rounds default 5, alternating, medians
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

#include "foundation/r_base.h"
#include "graphics/r_wic.h"
#include "bench/utilities/bitmap/gdal_race.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "utilities/bitmap/r_bmTriangle.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

// Output pixel (x, y) = t + x * u / n + y * v / n for source pixel (x, y).
struct AffineArg {
  double tx, ty, ux, uy, vx, vy, n;
};

int affineTransform(void* arg, int dstToSrc, int count, double* x, double* y, double*, int* ok) {
  const AffineArg& a = *static_cast<AffineArg*>(arg);
  const double det = (a.ux * a.vy - a.vx * a.uy) / (a.n * a.n);
  for (int i = 0; i < count; ++i) {
    double ox = 0, oy = 0;
    if (dstToSrc) {
      const double dx = x[i] - a.tx, dy = y[i] - a.ty;
      ox = (dx * a.vy - dy * a.vx) / a.n / det;
      oy = (dy * a.ux - dx * a.uy) / a.n / det;
    } else {
      ox = a.tx + (x[i] * a.ux + y[i] * a.vx) / a.n;
      oy = a.ty + (x[i] * a.uy + y[i] * a.vy) / a.n;
    }
    x[i] = ox, y[i] = oy, ok[i] = TRUE;
  }
  return TRUE;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  GDALAllRegister();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("fitsave-" + std::to_string(getpid()) + ".tif"))
          .string();
  {
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), n, n, 1, GDT_Byte, nullptr);
    std::vector<uint8_t> row(n);
    for (int32_t y = 0; y < n; ++y) {
      for (int32_t x = 0; x < n; ++x) row[x] = uint8_t((x * 7 + y * 13 + (x ^ y)) & 0xFF);
      if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, y, n, 1, row.data(), n, 1, GDT_Byte,
                       0, 0) != CE_None)
        return 1;
    }
    GDALClose(ds);
  }
  // The scan turned by about 5.7 degrees at about its own pixel size, on
  // whole-pixel corners, with 2 pixels of margin as a save makes.
  const double s = n / 10000.0;
  const AffineArg arg{2 + 995 * s, 2, 9950 * s, 995 * s, -995 * s, 9950 * s, double(n)};
  const int32_t W = int32_t(std::lround(arg.tx + arg.ux)) + 3,
                H = int32_t(std::lround(arg.uy + arg.vy)) + 5;
  const int32_t cx[4] = {int32_t(std::lround(arg.tx)), int32_t(std::lround(arg.tx + arg.ux)),
                         int32_t(std::lround(arg.tx + arg.ux + arg.vx)),
                         int32_t(std::lround(arg.tx + arg.vx))};
  const int32_t cy[4] = {int32_t(std::lround(arg.ty)), int32_t(std::lround(arg.ty + arg.uy)),
                         int32_t(std::lround(arg.ty + arg.uy + arg.vy)),
                         int32_t(std::lround(arg.ty + arg.vy))};

  Twic wic(file);
  if (wic.width() != n) {
    std::fprintf(stderr, "the scan cannot be read\n");
    return 1;
  }
  TbmTriangle bt;
  bt.setWic(&wic);
  Tbitmap ours(W, H);
  auto runOurs = [&] {
    const auto t0 = Clock::now();
    ours.Canvas().Brush.Color = clWhite;
    ours.Canvas().FillRect(TRect{0, 0, W, H});
    bt.Draw(ours, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3]);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  runOurs();
  GDALDatasetH src = GDALOpen(file.c_str(), GA_ReadOnly);
  GDALDatasetH dst = GDALCreate(GDALGetDriverByName("MEM"), "", W, H, 1, GDT_Byte, nullptr);
  AffineArg garg = arg;
  auto runGdal = [&] { return kvbench::timedWarp(src, dst, GRA_Bilinear, affineTransform, &garg); };
  GDALSetCacheMax64(int64_t(2) * n * n + (int64_t(256) << 20));
  runGdal();
  std::vector<uint8_t> theirs(size_t(W) * size_t(H));
  if (GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, W, H, theirs.data(), W, H, GDT_Byte, 0,
                   0) != CE_None)
    return 1;
  // Pixels at least two pixels inside the image: the edges blend with the
  // white outside differently.
  int64_t same = 0, inside = 0;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* row = ours.ScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      double sx = x + 0.5, sy = y + 0.5, z = 0;
      int ok = 0;
      affineTransform(&garg, TRUE, 1, &sx, &sy, &z, &ok);
      if (sx < 2 || sy < 2 || sx > n - 2 || sy > n - 2) continue;
      ++inside;
      same += std::abs(int(row[3 * x]) - int(theirs[size_t(y) * W + x])) <= 1;
    }
  }
  const double agree = inside ? double(same) / double(inside) : 0;
  std::printf("output %d x %d, %.4f %% of %lld pixels inside agree within 1\n", W, H, 100 * agree,
              static_cast<long long>(inside));
  if (agree < 0.999) {
    std::fprintf(stderr, "the outputs differ\n");
    return 1;
  }
  const auto [mo, mg] = kvbench::alternate(rounds, runOurs, runGdal);
  std::printf("fit save warp: ours %.3f s, GDALWarp %.3f s, ratio %.3f\n", mo, mg, mo / mg);
  GDALClose(src);
  GDALClose(dst);
  std::filesystem::remove(file);
  return 0;
}
