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
//                             (default: $TMPDIR/kv_bench_20000.tif); the warm
//                             case's 10,000 x 10,000 image beside it
//                             (kv_bench_10000.tif)
//   r_imageMan_bench tiff save  the warm case only, then the warm whole view
//                             drawn again and saved as PNG against GDAL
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

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "bench/raster/raster_bench.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_imageMan.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr int32_t kSize = 20000, kW = 1920, kH = 1080;
constexpr int32_t kWarmSize = 10000, kWhole = 1250; // the warm image; its whole view's side

uint8_t pat(int32_t x, int32_t y, int band) {
  return band == 0   ? uint8_t(x * 7 + y)
         : band == 1 ? uint8_t(y * 3 + (x >> 4))
                     : uint8_t((x ^ y) >> 3);
}

bool makeImage(const std::string& path, int32_t size) {
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "TILED", "YES");
  opts = CSLSetNameValue(opts, "BLOCKXSIZE", "256");
  opts = CSLSetNameValue(opts, "BLOCKYSIZE", "256");
  opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
  opts = CSLSetNameValue(opts, "ZLEVEL", "1");
  opts = CSLSetNameValue(opts, "INTERLEAVE", "PIXEL");
  GDALDatasetH ds = GDALCreate(drv, path.c_str(), size, size, 3, GDT_Byte, opts);
  CSLDestroy(opts);
  if (!ds) return false;
  double gt[6] = {100000, 1, 0, 100000.0 + size, 0, -1};
  GDALSetGeoTransform(ds, gt);
  std::vector<uint8_t> row(size_t(size) * 3 * 256);
  bool ok = true;
  for (int32_t y0 = 0; ok && y0 < size; y0 += 256) {
    const int32_t h = std::min(256, size - y0);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < size; x++)
        for (int b = 0; b < 3; b++) row[(size_t(y) * size + x) * 3 + b] = pat(x, y0 + y, b);
    ok = GDALDatasetRasterIO(ds, GF_Write, 0, y0, size, h, row.data(), size, h, GDT_Byte, 3,
                             nullptr, 3, size * 3, 1) == CE_None;
  }
  GDALClose(ds);
  return ok;
}

// The warm case: a 10,000 x 10,000 image drawn again at the view of its last
// draw, ours through the image manager, GDAL's RasterIO of the same window at
// the same output size from the dataset kept open (its blocks cached by the
// first read). Two views: the whole image into 1250 x 1250 pixels (a triangle
// filter as wide as the shrink factor: GDAL's bilinear), and a 1920 x 1080
// window at 1:1 (nearest). Each is drawn once by both and compared, then
// seven rounds of each, interleaved, and the picture drawn again compared.
bool warmRuns(const std::string& path) {
  if (!std::filesystem::exists(path)) {
    std::printf("making %s ...\n", path.c_str());
    if (!makeImage(path, kWarmSize)) {
      std::printf("FAIL: cannot make the image\n");
      return false;
    }
  }
  TimageMan& man = imageManGet();
  const int32_t k = man.add(path);
  if (k < 0 || man.getItem(k)->width != kWarmSize) {
    std::printf("FAIL: the image manager cannot open %s\n", path.c_str());
    return false;
  }
  TimageOb& ob = *man.getItem(k);
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) {
    std::printf("FAIL: GDAL cannot open %s\n", path.c_str());
    return false;
  }
  bool ok = true;
  for (const bool whole : {true, false}) {
    const int32_t w = whole ? kWhole : kW, h = whole ? kWhole : kH;
    const int32_t x0 = whole ? 0 : 3000, y0 = whole ? 0 : 4000;
    const int32_t sw = whole ? kWarmSize : w, sh = whole ? kWarmSize : h;
    Tbitmap out(w, h);
    Tview v;
    v.box = TRect{0, 0, w, h};
    v.setppmm(1);
    v.setmp(ob.mp * sw / w);
    v.setbm(&out);
    v.centrex = ob.x1 + (x0 + sw / 2.0) * ob.mp;
    v.centrey = ob.y2 - (y0 + sh / 2.0) * ob.mp;
    std::vector<uint8_t> buf(size_t(w) * h * 3);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = whole ? GRIORA_Bilinear : GRIORA_NearestNeighbour;
    auto gdal = [&] {
      return GDALDatasetRasterIOEx(ds, GF_Read, x0, y0, sw, sh, buf.data(), w, h, GDT_Byte, 3,
                                   nullptr, 3, w * 3LL, 1, &extra) == CE_None;
    };
    man.Draw(v, ob);
    if (!gdal()) {
      std::printf("FAIL: GDAL RasterIO failed\n");
      ok = false;
      break;
    }
    // the same pixels at 1:1; through the two filters, within a level or two
    const auto agree = [&](const char* when) {
      int64_t sum = 0, worst = 0, differ = 0;
      for (int32_t y = 0; y < h; y++) {
        const uint8_t* p = out.Dib().scanLine(y);
        const uint8_t* g = buf.data() + size_t(y) * w * 3;
        for (int32_t x = 0; x < w; x++)
          for (int b = 0; b < 3; b++) {
            const int64_t d = std::abs(int(p[3 * x + b]) - int(g[3 * x + 2 - b]));
            sum += d;
            worst = std::max(worst, d);
            differ += d != 0;
          }
      }
      const double mean = double(sum) / (double(w) * h * 3);
      std::printf("warm %s, %s: against GDAL mean difference %.3f levels, largest %lld, %lld "
                  "channel values differ\n",
                  whole ? "whole image" : "1:1 window", when, mean, (long long)worst,
                  (long long)differ);
      if (whole ? mean <= 1.0 : differ == 0) return true;
      std::printf("FAIL: the views differ\n");
      return false;
    };
    if (!agree("first draw")) {
      ok = false;
      break;
    }
    std::vector<double> to, tg;
    for (int run = 0; run < 7; run++) {
      double t = wallSeconds();
      man.Draw(v, ob);
      to.push_back(wallSeconds() - t);
      t = wallSeconds();
      gdal();
      tg.push_back(wallSeconds() - t);
    }
    // the picture drawn again is the same
    out.Dib().scanLine(h / 2)[0] ^= 0xFF;
    man.Draw(v, ob);
    if (!agree("drawn again")) {
      ok = false;
      break;
    }
    const double mo = median(to), mg = median(tg);
    std::printf("warm %s (%dx%d of %dx%d): image manager %.5f s  GDAL RasterIO %.5f s  ratio "
                "%.3f\n",
                whole ? "whole image" : "1:1 window", w, h, sw, sh, mo, mg, mo / mg);
  }
  GDALClose(ds);
  freeImageMan();
  return ok;
}

// The warm whole view drawn again and saved as a PNG file: ours through the
// image manager and writePng, GDAL's bilinear RasterIO of the same view into
// a MEM dataset copied to its PNG driver (libpng, zlib level 6, libpng's
// filters). Checks first that GDAL reads our file back exactly as drawn and
// its own as read, then seven rounds, interleaved, and the medians with the
// file sizes.
bool warmSaveRuns(const std::string& path) {
  TimageMan& man = imageManGet();
  const int32_t k = man.add(path);
  if (k < 0) {
    std::printf("FAIL: the image manager cannot open %s\n", path.c_str());
    return false;
  }
  TimageOb& ob = *man.getItem(k);
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) {
    std::printf("FAIL: GDAL cannot open %s\n", path.c_str());
    return false;
  }
  const int32_t w = kWhole, h = kWhole;
  Tbitmap out(w, h);
  Tview v;
  v.box = TRect{0, 0, w, h};
  v.setppmm(1);
  v.setmp(ob.mp * kWarmSize / w);
  v.setbm(&out);
  v.centrex = ob.x1 + kWarmSize / 2.0 * ob.mp;
  v.centrey = ob.y2 - kWarmSize / 2.0 * ob.mp;
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const std::string oursPng = dir + "/kv_bench_saved_ours.png",
                    peerPng = dir + "/kv_bench_saved_gdal.png";
  std::vector<uint8_t> buf(size_t(w) * h * 3);
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_Bilinear;
  GDALDriverH mem = GDALGetDriverByName("MEM"), png = GDALGetDriverByName("PNG");
  auto ours = [&] {
    man.Draw(v, ob);
    return writePng(oursPng, out.Dib());
  };
  auto gdal = [&] {
    if (GDALDatasetRasterIOEx(ds, GF_Read, 0, 0, kWarmSize, kWarmSize, buf.data(), w, h, GDT_Byte,
                              3, nullptr, 3, w * 3LL, 1, &extra) != CE_None)
      return false;
    GDALDatasetH m = GDALCreate(mem, "", w, h, 0, GDT_Byte, nullptr);
    for (int b = 0; b < 3; b++) {
      char ptr[64];
      CPLPrintPointer(ptr, buf.data() + b, sizeof ptr);
      char** o = CSLSetNameValue(nullptr, "DATAPOINTER", ptr);
      o = CSLSetNameValue(o, "PIXELOFFSET", "3");
      o = CSLSetNameValue(o, "LINEOFFSET", std::to_string(w * 3).c_str());
      GDALAddBand(m, GDT_Byte, o);
      CSLDestroy(o);
    }
    GDALDatasetH f = GDALCreateCopy(png, peerPng.c_str(), m, FALSE, nullptr, nullptr, nullptr);
    GDALClose(m);
    if (!f) return false;
    GDALClose(f);
    return true;
  };
  // Each file read back by GDAL holds exactly the picture it was made from.
  auto readBack = [&](const std::string& file, std::vector<uint8_t>& rgb) {
    GDALDatasetH f = GDALOpen(file.c_str(), GA_ReadOnly);
    if (!f) return false;
    rgb.assign(size_t(w) * h * 3, 0);
    const bool ok = GDALGetRasterXSize(f) == w && GDALGetRasterYSize(f) == h &&
                    GDALGetRasterCount(f) == 3 &&
                    GDALDatasetRasterIO(f, GF_Read, 0, 0, w, h, rgb.data(), w, h, GDT_Byte, 3,
                                        nullptr, 3, w * 3, 1) == CE_None;
    GDALClose(f);
    return ok;
  };
  bool ok = ours() && gdal();
  std::vector<uint8_t> a, b;
  ok = ok && readBack(oursPng, a) && readBack(peerPng, b);
  for (int32_t y = 0; ok && y < h; y++) {
    const uint8_t* p = out.Dib().scanLine(y);
    for (int32_t x = 0; ok && x < w; x++)
      for (int c = 0; c < 3; c++) ok = ok && a[(size_t(y) * w + x) * 3 + c] == p[3 * x + 2 - c];
  }
  ok = ok && a.size() == b.size() && b == buf;
  if (!ok) {
    std::printf("FAIL: a saved PNG does not read back as drawn\n");
    GDALClose(ds);
    return false;
  }
  std::vector<double> to, tg;
  for (int run = 0; run < 7; run++) {
    double t = wallSeconds();
    ours();
    to.push_back(wallSeconds() - t);
    t = wallSeconds();
    gdal();
    tg.push_back(wallSeconds() - t);
  }
  const double mo = median(to), mg = median(tg);
  std::printf("warm whole image drawn and saved as PNG (%dx%d): ours %.5f s (%lld bytes)  GDAL "
              "RasterIO + PNG %.5f s (%lld bytes)  ratio %.3f\n",
              w, h, mo, (long long)std::filesystem::file_size(oursPng), mg,
              (long long)std::filesystem::file_size(peerPng), mo / mg);
  GDALClose(ds);
  freeImageMan();
  return true;
}

} // namespace

int main(int argc, char** argv) {
  createOs();
  GDALAllRegister();
  const char* tmp = std::getenv("TMPDIR");
  const std::string path =
      argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/kv_bench_20000.tif";
  const std::string warm =
      std::filesystem::path(path).replace_filename("kv_bench_10000.tif").string();
  if (argc > 2 && std::string(argv[2]) == "save")
    return warmRuns(warm) && warmSaveRuns(warm) ? 0 : 1;
  if (!std::filesystem::exists(path)) {
    std::printf("making %s ...\n", path.c_str());
    if (!makeImage(path, kSize)) {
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
  return warmRuns(warm) ? 0 : 1;
}
