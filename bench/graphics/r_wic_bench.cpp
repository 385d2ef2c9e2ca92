// Drawing a 1920 x 1080 view window of a large tiled TIFF: ours (Twic reads
// only the tiles under the window and shrinks the 2x window by area
// averaging) against gdal_translate -srcwin ... -outsize 1920 1080 in the same
// run. Checks first that an extract equals GDAL's pixel for pixel and that the
// drawn window is close to GDAL's, then times both and prints the ratio
// (ours / GDAL; below 1 is faster).
//
//   r_wic_bench          a 6,000 x 6,000 image (a few seconds)
//   r_wic_bench --full   a 20,000 x 20,000 image
#include <dlfcn.h>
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

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Pixels of a binary PPM as RGB bytes; w and h set; empty on failure.
std::string ppmPixels(const std::string& b, int& w, int& h) {
  int mx = 0, n = 0;
  if (std::sscanf(b.c_str(), "P6 %d %d %d%n", &w, &h, &mx, &n) != 3) return "";
  return b.substr(size_t(n) + 1);
}

// GDAL's C library, bound at run time so that the benchmark needs only the
// library that gdal-bin installs (no development headers): open, RasterIOEx
// with a resampling algorithm, close. The extra-argument record is GDAL's
// version 1 layout.
struct TgdalApi {
  struct ExtraArg {
    int nVersion = 1;
    int eResampleAlg = 5; // average
    void* pfnProgress = nullptr;
    void* pProgressData = nullptr;
    int bFloatingPointWindowValidity = 0;
    double dfXOff = 0, dfYOff = 0, dfXSize = 0, dfYSize = 0;
  };
  void (*allRegister)() = nullptr;
  void* (*open)(const char*, int) = nullptr;
  void (*close)(void*) = nullptr;
  int (*rasterIOEx)(void*, int, int, int, int, int, void*, int, int, int, int, int*, long long,
                    long long, long long, ExtraArg*) = nullptr;
  bool load() {
    void* h = dlopen("libgdal.so.32", RTLD_NOW | RTLD_LOCAL);
    if (!h) h = dlopen("libgdal.so", RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    allRegister = reinterpret_cast<decltype(allRegister)>(dlsym(h, "GDALAllRegister"));
    open = reinterpret_cast<decltype(open)>(dlsym(h, "GDALOpen"));
    close = reinterpret_cast<decltype(close)>(dlsym(h, "GDALClose"));
    rasterIOEx = reinterpret_cast<decltype(rasterIOEx)>(dlsym(h, "GDALDatasetRasterIOEx"));
    if (!allRegister || !open || !close || !rasterIOEx) return false;
    allRegister();
    return true;
  }
  // The window (x, y, w, h) averaged into ow x oh interleaved RGB bytes.
  bool read(const std::string& path, int x, int y, int w, int h, int ow, int oh,
            std::vector<uint8_t>& out) {
    void* ds = open(path.c_str(), 0);
    if (!ds) return false;
    out.resize(size_t(ow) * size_t(oh) * 3);
    int bands[3] = {1, 2, 3};
    ExtraArg a;
    const int err = rasterIOEx(ds, 0, x, y, w, h, out.data(), ow, oh, 1 /* byte */, 3, bands, 3,
                               3LL * ow, 1, &a);
    close(ds);
    return err == 0;
  }
};

double seconds(Clock::time_point a) {
  return std::chrono::duration<double>(Clock::now() - a).count();
}

} // namespace

int main(int argc, char** argv) {
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const int32_t n = full ? 20000 : 6000;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("r_wic_bench_" + std::to_string(getpid())))
          .string() +
      "/";
  std::filesystem::create_directories(dir);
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
  const std::vector<std::string> peer = {"gdal_translate",
                                         "-q",
                                         "-of",
                                         "PNM",
                                         "-r",
                                         "average",
                                         "-srcwin",
                                         std::to_string(sx),
                                         std::to_string(sy),
                                         std::to_string(sw),
                                         std::to_string(sh),
                                         "-outsize",
                                         std::to_string(kOutW),
                                         std::to_string(kOutH),
                                         big,
                                         dir + "peer.ppm"};

  // Check 1: an extract equals GDAL's -srcwin pixel for pixel.
  Twic w(big);
  if (w.width() != n) {
    std::fprintf(stderr, "our header read gives width %d\n", w.width());
    return 1;
  }
  if (!run({"gdal_translate", "-q", "-of", "PNM", "-srcwin", std::to_string(sx), std::to_string(sy),
            "300", "200", big, dir + "ext.ppm"}) ||
      !w.getBuf(sx, sy, sx + 300, sy + 200)) {
    std::fprintf(stderr, "extract failed\n");
    return 1;
  }
  int ew = 0, eh = 0;
  const std::string ext = ppmPixels(slurp(dir + "ext.ppm"), ew, eh);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t r, g, b;
      w.getPixel(x, y, r, g, b);
      const char* e = ext.data() + (size_t(y) * 300 + x) * 3;
      if (uint8_t(e[0]) != r || uint8_t(e[1]) != g || uint8_t(e[2]) != b) {
        std::fprintf(stderr, "extract differs from GDAL at (%d, %d)\n", x, y);
        return 1;
      }
    }
  w.release();

  // Check 2 and timing: the drawn window against GDAL's averaged window.
  Tbitmap out(kOutW, kOutH);
  const TRect src{sx, sy, sx + sw, sy + sh}, target{0, 0, kOutW, kOutH};
  // Best of three runs each, as the machine may be busy.
  double ours = 1e9, gdal = 1e9;
  bool drawn = true, peerOk = true;
  for (int i = 0; i < 3 && drawn && peerOk; ++i) {
    auto t0 = Clock::now();
    drawn = w.Draw(out.Canvas(), src, target);
    ours = std::min(ours, seconds(t0));
    w.release();
    t0 = Clock::now();
    peerOk = run(peer);
    gdal = std::min(gdal, seconds(t0));
  }
  if (!drawn || !peerOk) {
    std::fprintf(stderr, "drawing failed (ours %d, GDAL %d)\n", drawn, peerOk);
    return 1;
  }
  int pw = 0, ph = 0;
  const std::string pp = ppmPixels(slurp(dir + "peer.ppm"), pw, ph);
  double diff = 0;
  for (int y = 0; y < kOutH; ++y)
    for (int x = 0; x < kOutW; ++x) {
      const TColorRef c = out.Dib().pixel(x, y);
      const char* e = pp.data() + (size_t(y) * kOutW + x) * 3;
      diff += std::abs(int(c & 0xFF) - uint8_t(e[0])) +
              std::abs(int((c >> 8) & 0xFF) - uint8_t(e[1])) +
              std::abs(int((c >> 16) & 0xFF) - uint8_t(e[2]));
    }
  diff /= double(kOutW) * kOutH * 3;
  std::printf("mean channel difference to GDAL's averaged window: %.2f\n", diff);
  if (diff > 8) {
    std::fprintf(stderr, "drawn window differs from GDAL's\n");
    return 1;
  }
  std::printf("1920 x 1080 view of a %d x %d tiled TIFF: ours %.3f s, gdal_translate %.3f s, "
              "ratio %.2f\n",
              n, n, ours, gdal, ours / gdal);

  // In process: GDAL's RasterIO with average resampling, opened and closed
  // each run as ours is, so neither keeps decoded tiles between runs.
  TgdalApi api;
  if (!api.load()) {
    std::printf("GDAL's library is not available: no in-process comparison\n");
  } else {
    std::vector<uint8_t> g;
    double inproc = 1e9, ours2 = 1e9;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      auto t0 = Clock::now();
      ok = api.read(big, sx, sy, sw, sh, kOutW, kOutH, g);
      inproc = std::min(inproc, seconds(t0));
      t0 = Clock::now();
      ok = ok && w.Draw(out.Canvas(), src, target);
      ours2 = std::min(ours2, seconds(t0));
      w.release();
    }
    double d2 = 0;
    for (int y = 0; ok && y < kOutH; ++y)
      for (int x = 0; x < kOutW; ++x) {
        const TColorRef c = out.Dib().pixel(x, y);
        const uint8_t* e = g.data() + (size_t(y) * kOutW + x) * 3;
        d2 += std::abs(int(c & 0xFF) - e[0]) + std::abs(int((c >> 8) & 0xFF) - e[1]) +
              std::abs(int((c >> 16) & 0xFF) - e[2]);
      }
    d2 /= double(kOutW) * kOutH * 3;
    if (!ok || d2 > 8) {
      std::fprintf(stderr, "in-process GDAL read failed or differs (mean %.2f)\n", d2);
      return 1;
    }
    std::printf("in process, mean channel difference %.2f: ours %.3f s, GDAL RasterIO (average) "
                "%.3f s, ratio %.2f\n",
                d2, ours2, inproc, ours2 / inproc);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
