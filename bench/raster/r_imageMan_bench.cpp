// A raster-layer window through the image manager against GDAL's RasterIO in
// the same process: a 1920 x 1080 window at the image's own resolution (so
// both copy source pixels: nearest in GDAL, exact centres in ours) of a
// 20,000 x 20,000 tiled, deflate-compressed RGB GeoTIFF. Each run reads a
// fresh window (panning across the image) so that neither side draws from
// blocks cached by an earlier run; both use the same windows, interleaved.
// Checks first that both windows are identical, then prints the medians of
// seven runs (wall clock) and the ratio (ours / GDAL; 1 or below meets the
// target).
//
//   r_imageMan_bench [tiff]   the image is made there when missing
//                             (default: $TMPDIR/kv_bench_20000.tif)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "bench/raster/raster_bench.h"
#include "raster/r_imageMan.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr int32_t kSize = 20000, kW = 1920, kH = 1080;

uint8_t pat(int32_t x, int32_t y, int band) {
  return band == 0   ? uint8_t(x * 7 + y)
         : band == 1 ? uint8_t(y * 3 + (x >> 4))
                     : uint8_t((x ^ y) >> 3);
}

bool makeImage(const std::string& path) {
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "TILED", "YES");
  opts = CSLSetNameValue(opts, "BLOCKXSIZE", "256");
  opts = CSLSetNameValue(opts, "BLOCKYSIZE", "256");
  opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
  opts = CSLSetNameValue(opts, "ZLEVEL", "1");
  opts = CSLSetNameValue(opts, "INTERLEAVE", "PIXEL");
  GDALDatasetH ds = GDALCreate(drv, path.c_str(), kSize, kSize, 3, GDT_Byte, opts);
  CSLDestroy(opts);
  if (!ds) return false;
  double gt[6] = {100000, 1, 0, 100000 + kSize, 0, -1};
  GDALSetGeoTransform(ds, gt);
  std::vector<uint8_t> row(size_t(kSize) * 3 * 256);
  bool ok = true;
  for (int32_t y0 = 0; ok && y0 < kSize; y0 += 256) {
    const int32_t h = std::min(256, kSize - y0);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < kSize; x++)
        for (int b = 0; b < 3; b++) row[(size_t(y) * kSize + x) * 3 + b] = pat(x, y0 + y, b);
    ok = GDALDatasetRasterIO(ds, GF_Write, 0, y0, kSize, h, row.data(), kSize, h, GDT_Byte, 3,
                             nullptr, 3, kSize * 3, 1) == CE_None;
  }
  GDALClose(ds);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  createOs();
  GDALAllRegister();
  const char* tmp = std::getenv("TMPDIR");
  const std::string path =
      argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/kv_bench_20000.tif";
  if (!std::filesystem::exists(path)) {
    std::printf("making %s ...\n", path.c_str());
    if (!makeImage(path)) {
      std::printf("FAIL: cannot make the image\n");
      return 1;
    }
  }
  // Ours: the image manager with the layer's view bitmap.
  TimageMan& man = imageManGet();
  const int32_t k = man.add(path);
  if (k < 0 || man.getItem(k)->width != kSize) {
    std::printf("FAIL: the image manager cannot open %s\n", path.c_str());
    return 1;
  }
  TimageOb& ob = *man.getItem(k);
  Tbitmap out(kW, kH);
  Tview v;
  v.box = TRect{0, 0, kW, kH};
  v.setppmm(1);
  v.setmp(ob.mp);
  v.setbm(&out);
  // GDAL: the dataset kept open as a layer would keep it; nearest at 1:1.
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) {
    std::printf("FAIL: GDAL cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> buf(size_t(kW) * kH * 3);
  auto window = [&](int run, int32_t& x0, int32_t& y0) {
    x0 = 200 + (run % 8) * 2200, y0 = 300 + (run / 8) * 1500 + (run % 3) * 4000;
  };
  auto ours = [&](int run) {
    int32_t x0, y0;
    window(run, x0, y0);
    v.centrex = ob.x1 + (x0 + kW / 2.0) * ob.mp;
    v.centrey = ob.y2 - (y0 + kH / 2.0) * ob.mp;
    man.Draw(v, ob);
  };
  auto gdal = [&](int run) {
    int32_t x0, y0;
    window(run, x0, y0);
    return GDALDatasetRasterIO(ds, GF_Read, x0, y0, kW, kH, buf.data(), kW, kH, GDT_Byte, 3,
                               nullptr, 3, kW * 3, 1) == CE_None;
  };
  // Validation on a window of its own.
  ours(15);
  if (!gdal(15)) {
    std::printf("FAIL: GDAL RasterIO failed\n");
    return 1;
  }
  int64_t differ = 0;
  for (int32_t y = 0; y < kH; y++) {
    const uint8_t* p = out.Dib().scanLine(y);
    const uint8_t* g = buf.data() + size_t(y) * kW * 3;
    for (int32_t x = 0; x < kW; x++)
      differ +=
          p[3 * x] != g[3 * x + 2] || p[3 * x + 1] != g[3 * x + 1] || p[3 * x + 2] != g[3 * x];
  }
  if (differ != 0) {
    std::printf("FAIL: %lld pixels differ from GDAL's window\n", (long long)differ);
    return 1;
  }
  std::vector<double> to, tg;
  for (int run = 0; run < 7; run++) {
    double t = wallSeconds();
    ours(run);
    to.push_back(wallSeconds() - t);
    t = wallSeconds();
    gdal(run);
    tg.push_back(wallSeconds() - t);
  }
  const double mo = median(to), mg = median(tg);
  std::printf("window %dx%d of %dx%d tiled deflate TIFF, 7 runs interleaved\n", kW, kH, kSize,
              kSize);
  std::printf("image manager: %.4f s  GDAL RasterIO: %.4f s  ratio %.2f\n", mo, mg, mo / mg);
  GDALClose(ds);
  freeImageMan();
  return 0;
}
