// Spot heights to a terrain grid against GDAL in the same process: 100,000
// scattered heights in a CSV file read (readSpotHeightsFile), triangulated
// (Ttri::setXYZ) and sampled at 1000 x 1000 nodes into a terrain file
// (terTriToTer), against the same file's numbers parsed and gridded by
// GDALGridCreate with the linear algorithm (Delaunay triangles, no data
// outside the hull) over the same nodes, its grid written to a file of
// 32-bit floats. Both sides' nodes are checked to agree first; the runs
// alternate and the medians and their ratio (ours / GDAL) are printed.
//
//   r_spotGrid_bench <scratch folder> [runs, default 5] [points, default 100000]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>

#include "bench/terrain/terBench.h"
#include "foundation/r_base.h"
#include "platform/core/pl_file.h"
#include "terrain/r_3d.h"
#include "terrain/r_tri.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double msSG(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double medianSG(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kNodesSG = 1000;
constexpr double kCellSG = 10;

bool oursSG(const std::string& csv, const std::string& out) {
  TspotHeights s;
  if (!readSpotHeightsFile(csv, "X", "Y", "Z", s)) {
    std::fprintf(stderr, "read: %s\n", s.why.c_str());
    return false;
  }
  Ttri tri;
  tri.setXYZ(s.points);
  std::string why;
  if (!terTriToTer(tri, out, 0, 0, (kNodesSG - 1) * kCellSG, (kNodesSG - 1) * kCellSG, kCellSG,
                   why)) {
    std::fprintf(stderr, "grid: %s\n", why.c_str());
    return false;
  }
  return true;
}

// The peer: the same text parsed into arrays, gridded, written as floats.
bool gdalSG(const std::string& csv, const std::string& out, std::vector<float>& grid) {
  std::string text, why;
  if (!platform::readRegularFile(csv, text, why)) return false;
  std::vector<double> x, y, z;
  const char* p = text.data();
  const char* end = p + text.size();
  p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))) + 1; // header
  while (p < end) {
    double v[3];
    for (int k = 0; k < 3; ++k) {
      auto r = std::from_chars(p, end, v[k]);
      p = r.ptr + 1;
    }
    x.push_back(v[0]);
    y.push_back(v[1]);
    z.push_back(v[2]);
  }
  GDALGridLinearOptions opts{};
  opts.nSizeOfStructure = sizeof opts;
  opts.dfRadius = 0;
  opts.dfNoDataValue = -999;
  grid.assign(size_t(kNodesSG) * kNodesSG, 0);
  const double lo = -kCellSG / 2, hi = (kNodesSG - 0.5) * kCellSG;
  const CPLErr e =
      GDALGridCreate(GGA_Linear, &opts, GUInt32(x.size()), x.data(), y.data(), z.data(), lo, hi, lo,
                     hi, kNodesSG, kNodesSG, GDT_Float32, grid.data(), nullptr, nullptr);
  if (e != CE_None) return false;
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(grid.data(), sizeof(float), grid.size(), f) == grid.size();
  return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: r_spotGrid_bench <scratch folder> [runs] [points]\n");
    return 2;
  }
  kvterbench::programEnvironment();
  GDALAllRegister();
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int n = argc > 3 ? std::max(10, std::atoi(argv[3])) : 100000;
  // Heights of a smooth landscape at random positions over the grid's area.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(0, (kNodesSG - 1) * kCellSG);
  std::string text = "X,Y,Z\n";
  char b[96];
  for (int i = 0; i < n; ++i) {
    const double x = u(rng), y = u(rng);
    const double z = 200 + 150 * std::sin(x / 1300) * std::cos(y / 900) + 0.01 * x;
    std::snprintf(b, sizeof b, "%.3f,%.3f,%.4f\n", x, y, z);
    text += b;
  }
  const std::string csv = dir + "spots.csv";
  if (FILE* f = std::fopen(csv.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "cannot write %s\n", csv.c_str());
    return 1;
  }
  // Agreement first: every node GDAL places inside the hull holds the same
  // height, and every node outside it is no data on both sides.
  std::vector<float> grid;
  if (!oursSG(csv, dir + "ours.ter") || !gdalSG(csv, dir + "gdal.f32", grid)) return 1;
  TTerRead t(dir + "ours.ter");
  if (!t.valid() || t.cols != kNodesSG || t.rows != kNodesSG) {
    std::fprintf(stderr, "our grid is not %d x %d\n", kNodesSG, kNodesSG);
    return 1;
  }
  int64_t off = 0, inside = 0;
  for (int r = 0; r < kNodesSG; ++r)
    for (int c = 0; c < kNodesSG; ++c) {
      const double g = grid[size_t(r) * kNodesSG + c], o = t.getrawz(c, r);
      if (g != -999) ++inside;
      off += std::fabs(g - o) > 1e-3;
    }
  std::printf("nodes inside the hull: %lld of %d; differing: %lld\n",
              static_cast<long long>(inside), kNodesSG * kNodesSG, static_cast<long long>(off));
  if (off > 0) return 1;
  std::vector<double> ours, peer;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    if (!oursSG(csv, dir + "ours.ter")) return 1;
    ours.push_back(msSG(t0));
    t0 = Clock::now();
    if (!gdalSG(csv, dir + "gdal.f32", grid)) return 1;
    peer.push_back(msSG(t0));
  }
  const double a = medianSG(ours), g = medianSG(peer);
  std::printf("%d points to %d x %d nodes, median of %d: ours %.1f ms, GDALGridCreate %.1f ms, "
              "ratio %.3f\n",
              n, kNodesSG, kNodesSG, runs, a, g, a / g);
  std::remove((dir + "ours.ter").c_str());
  std::remove((dir + "gdal.f32").c_str());
  std::remove(csv.c_str());
  return 0;
}
