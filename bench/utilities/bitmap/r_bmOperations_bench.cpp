// Four-corner rectification against GDAL's warper on one generated 8-bit
// scan (default 10,000 x 10,000 pixels), in this process: TBMoperations::
// rectify through four reference points of a turned, slightly distorted
// quadrilateral, and GDALChunkAndWarpImage on MEM datasets with a
// transformer that computes the same four-corner mapping (nearest
// neighbour, one thread, the same output grid). Before timing, the two
// outputs must agree on at least 99.9 % of their pixels.
//
//   r_bmOperations_bench [size] [rounds]   rounds default 5, alternating, medians
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

#include "foundation/r_base.h"
#include "geometry/r_Geom_map.h"
#include "tests/utilities/bitmap/gdal_fourcorners.h"
#include "bench/utilities/bitmap/gdal_race.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "utilities/bitmap/r_bmOperations.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  Tbitmap scan(n, n, pf8bit);
  for (int32_t y = 0; y < n; ++y) {
    uint8_t* row = scan.ScanLine(y);
    for (int32_t x = 0; x < n; ++x) row[x] = uint8_t((x * 7 + y * 13 + (x ^ y)) & 0xFF);
  }
  const double a = 0.05, s = 0.5;
  const double px[4][2] = {{0, 0}, {double(n), 0}, {double(n), double(n)}, {0, double(n)}};
  double tg[4][2];
  for (int i = 0; i < 4; ++i) {
    tg[i][0] = 400000 + s * (std::cos(a) * px[i][0] + std::sin(a) * px[i][1]);
    tg[i][1] = 300000 + s * (std::sin(a) * px[i][0] - std::cos(a) * px[i][1]);
  }
  tg[2][0] += 1.5;
  TBMoperations op;
  TfourCorners fc;
  for (int i = 0; i < 4; ++i) {
    op.cp[i].column = int32_t(px[i][0]), op.cp[i].row = int32_t(px[i][1]);
    op.cp[i].targetx = tg[i][0], op.cp[i].targety = tg[i][1];
  }
  fc.setTopLeft(px[0][0], px[0][1], tg[0][0], tg[0][1]);
  fc.setTopRight(px[1][0], px[1][1], tg[1][0], tg[1][1]);
  fc.setBottomRight(px[2][0], px[2][1], tg[2][0], tg[2][1]);
  fc.setBottomLeft(px[3][0], px[3][1], tg[3][0], tg[3][1]);

  std::unique_ptr<Tbitmap> ours;
  double left = 0, bottom = 0, mp = 0;
  auto runOurs = [&] {
    ours.reset();
    const auto t0 = Clock::now();
    if (!op.rectify(scan, ours, left, bottom, mp)) {
      std::fprintf(stderr, "rectify failed: %s\n", op.err().c_str());
      std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  runOurs();
  const int32_t W = ours->Width(), H = ours->Height();
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH src = GDALCreate(mem, "", n, n, 1, GDT_Byte, nullptr);
  std::vector<uint8_t> buf(size_t(n) * size_t(n));
  for (int32_t y = 0; y < n; ++y) std::copy_n(scan.ScanLine(y), n, buf.data() + size_t(y) * n);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, n, n, buf.data(), n, n, GDT_Byte, 0,
                   0) != CE_None)
    return 1;
  kvbits::FourCornersArg arg{&fc, left, bottom + H * mp, mp};
  GDALDatasetH dst = GDALCreate(mem, "", W, H, 1, GDT_Byte, nullptr);
  auto runGdal = [&] {
    return kvbench::timedWarp(src, dst, GRA_NearestNeighbour, kvbits::fourCornersTransform, &arg);
  };
  runGdal();
  // The results first.
  std::vector<uint8_t> theirs(size_t(W) * size_t(H));
  if (GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, W, H, theirs.data(), W, H, GDT_Byte, 0,
                   0) != CE_None)
    return 1;
  int64_t same = 0;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* row = ours->ScanLine(y);
    for (int32_t x = 0; x < W; ++x) same += row[x] == theirs[size_t(y) * W + x];
  }
  const double agree = double(same) / (double(W) * H);
  std::printf("output %d x %d, %.4f %% of pixels agree\n", W, H, 100 * agree);
  if (agree < 0.999) {
    std::fprintf(stderr, "the outputs differ\n");
    return 1;
  }
  const auto [mo, mg] = kvbench::alternate(rounds, runOurs, runGdal);
  std::printf("four corners: ours %.3f s, GDALWarp %.3f s, ratio %.3f\n", mo, mg, mo / mg);
  GDALClose(src);
  GDALClose(dst);
  return 0;
}
