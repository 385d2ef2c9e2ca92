// The scripted map image as a whole command: `korvane5 --script` saving a
// 4000 x 3000 TIFF from a 20,000 x 20,000 tiled, deflate-compressed RGB
// GeoTIFF (1 m a pixel, the window 2.5 m a pixel, bilinear), against
// `gdal_translate -r bilinear -projwin ... -outsize 4000 3000` writing the
// same window. Both are started as processes, turn about, so that the
// figures cover start-up, reading and writing alike. Checks first that both
// images have the same size and nearly the same pixels, then prints each of
// seven runs and their medians (wall clock) and the ratio (ours /
// gdal_translate; the target is 1.5 or below).
//
//   headless_bench [folder]   the image is made there when missing
//                             (default: $TMPDIR/kv_headless_bench/)
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "bench/raster/raster_bench.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"

extern char** environ;

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr int32_t kSize = 20000, kW = 4000, kH = 3000;
constexpr double kLeft = 400000, kTop = 320000; // the source's top-left corner, 1 m a pixel
constexpr double kMp = 2.5;                     // the window's metres per pixel
constexpr double kCx = 410000, kCy = 310000;    // the window's centre

// Colour blocks with a gentle gradient: a map-like picture that compresses
// as scanned maps do.
uint8_t headlessPat(int32_t x, int32_t y, int band) {
  const int32_t bx = x / 97, by = y / 89;
  return band == 0   ? uint8_t(bx * 37 + (x >> 7))
         : band == 1 ? uint8_t(by * 53 + (y >> 7))
                     : uint8_t((bx + by) * 29);
}

bool makeImage(const std::string& path) {
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "TILED", "YES");
  opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
  opts = CSLSetNameValue(opts, "INTERLEAVE", "PIXEL");
  GDALDatasetH ds = GDALCreate(drv, path.c_str(), kSize, kSize, 3, GDT_Byte, opts);
  CSLDestroy(opts);
  if (!ds) return false;
  double gt[6] = {kLeft, 1, 0, kTop, 0, -1};
  GDALSetGeoTransform(ds, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 27700);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  std::vector<uint8_t> rows(size_t(kSize) * 3 * 256);
  bool ok = true;
  for (int32_t y0 = 0; ok && y0 < kSize; y0 += 256) {
    const int32_t h = std::min(256, kSize - y0);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < kSize; x++)
        for (int b = 0; b < 3; b++)
          rows[(size_t(y) * kSize + x) * 3 + b] = headlessPat(x, y0 + y, b);
    ok = GDALDatasetRasterIO(ds, GF_Write, 0, y0, kSize, h, rows.data(), kSize, h, GDT_Byte, 3,
                             nullptr, 3, kSize * 3, 1) == CE_None;
  }
  GDALClose(ds);
  return ok;
}

// Runs a program and waits; its exit status, -1 when it could not start.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

} // namespace

int main(int argc, char** argv) {
  createOs();
  GDALAllRegister();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/kv_headless_bench";
  if (dir.back() != '/') dir += '/';
  std::filesystem::create_directories(dir);
  const std::string src = dir + "source20000.tif";
  if (!std::filesystem::exists(src)) {
    std::printf("making %s ...\n", src.c_str());
    if (!makeImage(src)) {
      std::printf("FAIL: cannot make the image\n");
      return 1;
    }
  }
  // The view is as large as the image, so the scale follows from 96 dpi.
  const double scale = kMp * 96 / 25.4 * 1000;
  {
    std::ofstream s(dir + "save.script");
    s << "command=add layer\nfilename=" << src << "\ncommand=save screen\nfilename=" << dir
      << "ours.tif\nwidth=" << kW << "\nheight=" << kH << "\nx=" << num(kCx) << "\ny=" << num(kCy)
      << "\nscale=" << num(scale) << "\n";
  }
  const std::vector<std::string> ours = {KORVANE5_EXE, "--script", dir + "save.script", "--size",
                                         std::to_string(kW) + "x" + std::to_string(kH)};
  const std::vector<std::string> peer = {"gdal_translate",
                                         "-q",
                                         "-r",
                                         "bilinear",
                                         "-projwin",
                                         num(kCx - kW / 2 * kMp),
                                         num(kCy + kH / 2 * kMp),
                                         num(kCx + kW / 2 * kMp),
                                         num(kCy - kH / 2 * kMp),
                                         "-outsize",
                                         std::to_string(kW),
                                         std::to_string(kH),
                                         src,
                                         dir + "peer.tif"};

  // Validate: both succeed, the same size, and a small RMSE.
  if (run(ours) != 0 || run(peer) != 0) {
    std::printf("FAIL: a command failed\n");
    return 1;
  }
  TbitMan bm;
  TdibSection a, b;
  if (!bm.GetAsBmp(a, dir + "ours.tif") || !bm.GetAsBmp(b, dir + "peer.tif") || a.width() != kW ||
      a.height() != kH || b.width() != kW || b.height() != kH) {
    std::printf("FAIL: the images cannot be read or differ in size\n");
    return 1;
  }
  double sum = 0;
  for (int32_t y = 0; y < kH; ++y) {
    const uint8_t* ra = a.scanLine(y);
    const uint8_t* rb = b.scanLine(y);
    for (int32_t i = 0; i < kW * 3; ++i) sum += double(ra[i] - rb[i]) * (ra[i] - rb[i]);
  }
  const double rmse = std::sqrt(sum / (double(kW) * kH * 3)) / 255;
  std::printf("normalised RMSE ours vs gdal_translate: %.5f\n", rmse);
  if (rmse > 0.01) {
    std::printf("FAIL: the images differ\n");
    return 1;
  }

  std::vector<double> to, tp, ratio;
  for (int i = 0; i < 7; ++i) {
    double t0 = wallSeconds();
    run(ours);
    const double o = wallSeconds() - t0;
    t0 = wallSeconds();
    run(peer);
    const double p = wallSeconds() - t0;
    to.push_back(o);
    tp.push_back(p);
    ratio.push_back(o / p);
    std::printf("run %d: korvane5 %.3f s, gdal_translate %.3f s, ratio %.2f\n", i + 1, o, p, o / p);
  }
  std::printf("korvane5 --script   median %.3f s\n", median(to));
  std::printf("gdal_translate      median %.3f s\n", median(tp));
  std::printf("ratio (pairwise median) %.2f (target 1.5 or below)\n", median(ratio));
  return 0;
}
