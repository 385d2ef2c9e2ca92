// Raster to vector against its peers on one generated one-bit scan (default
// 10,000 x 10,000 pixels) of rasterised boundaries and filled blobs:
//
//   simple  Tr2v::simple with asPolys and withBounds against GDALPolygonize
//           (4-connected, into a memory layer) of the same pixels in a MEM
//           dataset, in this process. Before timing, both results must agree:
//           the polygon count and the area per value (ours mapped through the
//           scan's palette).
//   thin    the thinned pipeline (Thin options 1 and 2 and ThinnedToVec)
//           against scikit-image's skeletonize(method='zhang') on the same
//           pixels, timed around the call in its own Python process.
//   memory  the thinned pipeline alone in a child run (--thin-only), whose
//           peak resident size (VmHWM) is compared with the scan's bytes plus
//           8 bytes per foreground pixel plus 64 MB.
//
//   r_geomBits_bench [size] [rounds]   rounds default 5, alternating, medians
//   r_geomBits_bench --thin-only size  the pipeline alone, then its VmHWM
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "utilities/bitmap/r_geomBits.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

void setBitGB(TdibSection& bm, int32_t c, int32_t r) {
  if (c < 0 || r < 0 || c >= bm.width() || r >= bm.height()) return;
  bm.scanLine(r)[c >> 3] |= uint8_t(0x80 >> (c & 7));
}

// Black (set bits) on white: a network of 1- to 3-pixel boundaries (a jittered
// grid of polylines, like parcels on a map) and filled blobs in some cells.
void makeScan(TdibSection& bm, int32_t n) {
  bm.create(n, n, 1);
  bm.palette() = {0xFFFFFF, 0x000000};
  std::mt19937 rng(11);
  const int32_t cell = 250;
  std::uniform_int_distribution<int32_t> jitter(-40, 40), width(1, 3), chance(0, 9);
  for (int32_t k = 0; k <= n / cell; k++) {
    // A horizontal and a vertical wandering line.
    int32_t y = k * cell + jitter(rng), x = k * cell + jitter(rng);
    const int32_t w = width(rng);
    // A step of one pixel every 50 keeps each line 4-connected.
    for (int32_t c = 0; c < n; c++) {
      const int32_t was = y;
      if (c % 50 == 0) y += jitter(rng) > 0 ? 1 : -1;
      for (int32_t t = std::min(0, was - y); t < w + std::max(0, was - y); t++)
        setBitGB(bm, c, y + t);
    }
    for (int32_t r = 0; r < n; r++) {
      const int32_t was = x;
      if (r % 50 == 0) x += jitter(rng) > 0 ? 1 : -1;
      for (int32_t t = std::min(0, was - x); t < w + std::max(0, was - x); t++)
        setBitGB(bm, x + t, r);
    }
  }
  for (int32_t i = 0; i < n / cell; i++)
    for (int32_t j = 0; j < n / cell; j++) {
      if (chance(rng) > 2) continue;
      const int32_t cx = i * cell + cell / 2, cy = j * cell + cell / 2, rad = 20 + chance(rng) * 4;
      for (int32_t r = cy - rad; r <= cy + rad; r++)
        for (int32_t c = cx - rad; c <= cx + rad; c++)
          if ((c - cx) * (c - cx) + (r - cy) * (r - cy) <= rad * rad) setBitGB(bm, c, r);
    }
}

int64_t foreground(const TdibSection& bm) {
  int64_t n = 0;
  const int32_t w = (bm.width() + 7) / 8;
  for (int32_t r = 0; r < bm.height(); r++) {
    const uint8_t* row = bm.scanLine(r);
    for (int32_t i = 0; i < w; i++) n += __builtin_popcount(row[i]);
  }
  return n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double vmHwmMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

void copyScan(const TdibSection& from, TdibSection& to) {
  to.create(from.width(), from.height(), 1);
  to.palette() = from.palette();
  std::memcpy(to.bits(), from.bits(), from.sizeBytes());
}

struct GdalResult {
  int64_t count = 0;
  std::map<int, double> area; // by value
};

GdalResult gdalPolygonize(const TdibSection& bm, double left, double top, double mp, bool measure) {
  const int32_t w = bm.width(), h = bm.height();
  GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", w, h, 1, GDT_Byte, nullptr);
  double gt[6] = {left, mp, 0, top, 0, -mp};
  GDALSetGeoTransform(mem, gt);
  GDALRasterBandH band = GDALGetRasterBand(mem, 1);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int32_t r = 0; r < h; r++) {
    const uint8_t* src = bm.scanLine(r);
    for (int32_t c = 0; c < w; c++) row[size_t(c)] = (src[c >> 3] >> (7 - (c & 7))) & 1;
    if (GDALRasterIO(band, GF_Write, 0, r, w, 1, row.data(), w, 1, GDT_Byte, 0, 0) != CE_None)
      std::abort();
  }
  GDALDatasetH out = GDALCreate(GDALGetDriverByName("Memory"), "p", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(out, "p", nullptr, wkbPolygon, nullptr);
  OGRFieldDefnH fd = OGR_Fld_Create("value", OFTInteger);
  OGR_L_CreateField(layer, fd, 0);
  OGR_Fld_Destroy(fd);
  GDALPolygonize(band, nullptr, layer, 0, nullptr, nullptr, nullptr);
  GdalResult res;
  res.count = OGR_L_GetFeatureCount(layer, 1);
  if (measure) {
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      res.area[OGR_F_GetFieldAsInteger(f, 0)] += OGR_G_Area(OGR_F_GetGeometryRef(f));
      OGR_F_Destroy(f);
    }
  }
  GDALClose(out);
  GDALClose(mem);
  return res;
}

double polyAreaGB(const TpolyXyValues& rings) {
  double a = 0;
  for (size_t i = 0; i < rings.size(); i++) {
    double s = 0;
    const Txyvalues& r = rings[i];
    for (size_t k = 0; k + 1 < r.size(); k++) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
    a += (i == 0 ? 0.5 : -0.5) * std::fabs(s);
  }
  return a;
}

int thinOnly(int32_t n) {
  TdibSection bm;
  makeScan(bm, n);
  const int64_t fg = foreground(bm);
  Tr2v r2v;
  r2v.tidyLines = false;
  r2v.Thin(bm, 1);
  r2v.Thin(bm, 2);
  r2v.ThinnedToVec(bm, 0, n, 1, nullptr);
  const double peak = vmHwmMb();
  const double bound = (double(bm.sizeBytes()) + 8.0 * double(fg)) / 1048576.0 + 64;
  std::printf("thin-only %d: foreground %lld, rows %d + %d, peak %.1f MB, bound %.1f MB: %s\n", n,
              (long long)fg, r2v.a->rowcount(), r2v.b->rowcount(), peak, bound,
              peak <= bound ? "within" : "OVER");
  return peak <= bound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  createOs();
  if (argc >= 3 && std::string(argv[1]) == "--thin-only") return thinOnly(std::atoi(argv[2]));
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  GDALAllRegister();
  TdibSection scan;
  makeScan(scan, n);
  const int64_t fg = foreground(scan);
  std::printf("scan %d x %d, %lld foreground pixels\n", n, n, (long long)fg);
  const double left = 400000, top = 400000 + n, mp = 1;

  // ---- simple against GDALPolygonize: check first ----
  {
    TdibSection work;
    copyScan(scan, work);
    Tr2v r2v;
    r2v.asPolys = true;
    r2v.withBounds = true;
    TgobArray g;
    if (!r2v.simple(work, left, top, mp, g)) {
      std::printf("simple failed: %s\n", r2v.message.c_str());
      return 1;
    }
    const GdalResult ref = gdalPolygonize(scan, left, top, mp, true);
    std::map<int, double> ours;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      // White (16777215) is value 0 of the scan, black (0) value 1.
      ours[ob->getdata("colour") == "0" ? 1 : 0] += polyAreaGB(ob->xy);
    }
    bool agree = g.count() == ref.count;
    for (const auto& [v, a] : ref.area) agree = agree && std::fabs(ours[v] - a) <= 1e-6 * a;
    std::printf(
        "simple: %d polygons, GDAL %lld; area of value 0 %.0f / %.0f, of 1 %.0f / %.0f: %s\n",
        g.count(), (long long)ref.count, ours[0], ref.area.count(0) ? ref.area.at(0) : 0.0, ours[1],
        ref.area.count(1) ? ref.area.at(1) : 0.0, agree ? "agree" : "DIFFER");
    if (!agree) return 1;
  }
  std::vector<double> tOurs, tGdal, ratios;
  for (int k = 0; k < rounds; k++) {
    TdibSection work;
    copyScan(scan, work);
    Tr2v r2v;
    r2v.asPolys = true;
    r2v.withBounds = true;
    TgobArray g;
    auto t0 = Clock::now();
    r2v.simple(work, left, top, mp, g);
    const double a = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    gdalPolygonize(scan, left, top, mp, false);
    const double b = std::chrono::duration<double>(Clock::now() - t0).count();
    tOurs.push_back(a);
    tGdal.push_back(b);
    ratios.push_back(a / b);
    std::printf("  round %d: simple %.3f s, GDALPolygonize %.3f s, ratio %.3f\n", k + 1, a, b,
                a / b);
  }
  std::printf("simple: median %.3f s against GDALPolygonize %.3f s, median ratio %.3f\n",
              median(tOurs), median(tGdal), median(ratios));

  // ---- the thinned pipeline against skimage ----
  const std::string npy = std::filesystem::temp_directory_path().string() + "/r2v_bench_scan.u8";
  {
    std::vector<uint8_t> bytes(size_t(n) * size_t(n));
    for (int32_t r = 0; r < n; r++) {
      const uint8_t* src = scan.scanLine(r);
      for (int32_t c = 0; c < n; c++)
        bytes[size_t(r) * size_t(n) + size_t(c)] = (src[c >> 3] >> (7 - (c & 7))) & 1;
    }
    std::ofstream(npy, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string py =
      "/usr/bin/python3 -c \"import numpy as np, time\nfrom skimage.morphology import skeletonize\n"
      "a = np.fromfile('" +
      npy + "', dtype=np.uint8).reshape(" + std::to_string(n) + ", " + std::to_string(n) +
      ").astype(bool)\nt = time.perf_counter(); s = skeletonize(a, "
      "method='zhang'); print(time.perf_counter() - t, int(s.sum()))\"";
  std::vector<double> tThin, tSk, thinRatios;
  for (int k = 0; k < rounds; k++) {
    TdibSection work;
    copyScan(scan, work);
    Tr2v r2v;
    r2v.tidyLines = false;
    TgobArray g;
    auto t0 = Clock::now();
    r2v.Thin(work, 1);
    r2v.Thin(work, 2);
    r2v.ThinnedToVec(work, left, top, mp, &g);
    const double a = std::chrono::duration<double>(Clock::now() - t0).count();
    FILE* p = popen(py.c_str(), "r");
    double b = -1;
    long long skPixels = 0;
    if (p) {
      if (std::fscanf(p, "%lf %lld", &b, &skPixels) != 2) b = -1;
      pclose(p);
    }
    if (b <= 0) {
      std::printf("skimage did not run\n");
      break;
    }
    tThin.push_back(a);
    tSk.push_back(b);
    thinRatios.push_back(a / b);
    std::printf("  round %d: thinned pipeline %.3f s (%d lines), skimage %.3f s (%lld pixels), "
                "ratio %.3f\n",
                k + 1, a, g.count(), b, skPixels, a / b);
  }
  if (!thinRatios.empty())
    std::printf("thin: median %.3f s against skimage %.3f s, median ratio %.3f\n", median(tThin),
                median(tSk), median(thinRatios));
  std::filesystem::remove(npy);
  // ---- peak memory of the pipeline alone ----
  std::fflush(stdout);
  return std::system((std::string(argv[0]) + " --thin-only " + std::to_string(n)).c_str()) == 0 ? 0
                                                                                                : 1;
}
