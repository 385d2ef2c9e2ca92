// Drawing a 1920 x 1080 view window of a large tiled TIFF: ours (Twic reads
// only the tiles under the window and shrinks the 2x window by area
// averaging) against GDAL's C API in the same process (RasterIO of the
// window into 1920 x 1080 with average resampling). Both open and close the
// file every run, so neither keeps decoded tiles between runs. Checks first
// that a 300 x 200 extract equals GDAL's pixel for pixel and that the drawn
// windows agree (mean and largest channel difference), then alternates ours
// and GDAL's and prints the medians and their ratio (ours / GDAL; below 1 is
// faster).
//
//   r_wic_bench [--full] [rounds]   a 6,000 x 6,000 image (a few seconds), or
//                                   20,000 x 20,000 with --full; 5 rounds
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>

#include "foundation/r_base.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kOutW = 1920, kOutH = 1080;

// Runs a program with an argument list (no shell); true on exit status 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The window (x, y, w, h) of the file read by GDAL into ow x oh interleaved
// RGB bytes, averaged (or nearest at 1:1).
bool gdalRead(const std::string& path, int x, int y, int w, int h, int ow, int oh,
              std::vector<uint8_t>& out) {
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) return false;
  out.resize(size_t(ow) * size_t(oh) * 3);
  int bands[3] = {1, 2, 3};
  GDALRasterIOExtraArg a;
  INIT_RASTERIO_EXTRA_ARG(a);
  a.eResampleAlg = GRIORA_Average;
  const CPLErr err = GDALDatasetRasterIOEx(ds, GF_Read, x, y, w, h, out.data(), ow, oh, GDT_Byte, 3,
                                           bands, 3, 3LL * ow, 1, &a);
  GDALClose(ds);
  return err == CE_None;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds(Clock::time_point a) {
  return std::chrono::duration<double>(Clock::now() - a).count();
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const int rounds = std::max(1, argc > 1 + full ? std::atoi(argv[1 + full]) : 5);
  const int32_t n = full ? 20000 : 6000;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("r_wic_bench_" + std::to_string(getpid())))
          .string() +
      "/";
  std::filesystem::create_directories(dir);
  GDALAllRegister();
  // Source: a 500 x 500 pattern enlarged to n x n, tiled 256 x 256, deflated.
  {
    std::string p = "P6 500 500 255\n";
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 500; ++x) {
        p += char((x * 7 + y) & 255);
        p += char((y * 3 + x / 5) & 255);
        p += char((x ^ y) & 255);
      }
    std::ofstream(dir + "src.ppm", std::ios::binary) << p;
  }
  const std::string big = dir + "big.tif";
  const std::string ns = std::to_string(n);
  std::printf("making a %d x %d tiled TIFF ...\n", n, n);
  if (!run({"gdal_translate", "-q", "-outsize", ns, ns, "-r", "bilinear", "-co", "TILED=YES", "-co",
            "COMPRESS=DEFLATE", dir + "src.ppm", big})) {
    std::fprintf(stderr, "gdal_translate is needed to make the image\n");
    return 1;
  }
  const int32_t sw = 2 * kOutW, sh = 2 * kOutH;
  const int32_t sx = n / 2 - sw / 2 + 13, sy = n / 2 - sh / 2 + 7;
  // Check 1: an extract equals GDAL's -srcwin pixel for pixel.
  Twic w(big);
  if (w.width() != n) {
    std::fprintf(stderr, "our header read gives width %d\n", w.width());
    return 1;
  }
  std::vector<uint8_t> ext;
  if (!gdalRead(big, sx, sy, 300, 200, 300, 200, ext) || !w.getBuf(sx, sy, sx + 300, sy + 200)) {
    std::fprintf(stderr, "extract failed\n");
    return 1;
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t r, g, b;
      w.getPixel(x, y, r, g, b);
      const uint8_t* e = ext.data() + (size_t(y) * 300 + x) * 3;
      if (e[0] != r || e[1] != g || e[2] != b) {
        std::fprintf(stderr, "extract differs from GDAL at (%d, %d)\n", x, y);
        return 1;
      }
    }
  w.release();

  // Check 2: the drawn window against GDAL's averaged window.
  Tbitmap out(kOutW, kOutH);
  const TRect src{sx, sy, sx + sw, sy + sh}, target{0, 0, kOutW, kOutH};
  std::vector<uint8_t> g;
  if (!w.Draw(out.Canvas(), src, target) || !gdalRead(big, sx, sy, sw, sh, kOutW, kOutH, g)) {
    std::fprintf(stderr, "drawing failed\n");
    return 1;
  }
  w.release();
  double mean = 0;
  int worst = 0;
  for (int y = 0; y < kOutH; ++y)
    for (int x = 0; x < kOutW; ++x) {
      const TColorRef c = out.Dib().pixel(x, y);
      const uint8_t* e = g.data() + (size_t(y) * kOutW + x) * 3;
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int((c >> (8 * k)) & 0xFF) - e[k]);
        mean += d;
        worst = std::max(worst, d);
      }
    }
  mean /= double(kOutW) * kOutH * 3;
  std::printf("drawn window against GDAL's averaged window: mean channel difference %.3f, "
              "largest %d\n",
              mean, worst);
  if (mean > 1 || worst > 2) {
    std::fprintf(stderr, "the drawn window differs from GDAL's\n");
    return 1;
  }

  std::vector<double> ours, peer;
  bool ok = true;
  for (int i = 0; i < rounds && ok; ++i) {
    auto t0 = Clock::now();
    ok = w.Draw(out.Canvas(), src, target);
    w.release();
    ours.push_back(seconds(t0));
    t0 = Clock::now();
    ok = ok && gdalRead(big, sx, sy, sw, sh, kOutW, kOutH, g);
    peer.push_back(seconds(t0));
  }
  if (!ok) {
    std::fprintf(stderr, "a timed run failed\n");
    return 1;
  }
  std::printf("1920 x 1080 view of a %d x %d tiled TIFF, median of %d: ours %.3f s, GDAL "
              "RasterIO (average) %.3f s, ratio %.2f\n",
              n, n, rounds, median(ours), median(peer), median(ours) / median(peer));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
