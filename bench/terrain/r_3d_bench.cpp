// Terrain grids against GDAL in the same process:
//  - contours of a 4000 x 4000 grid at 20 levels (Tgrid::GetContours, one
//    pass over the cells) against GDALContourGenerate writing the same
//    levels into a memory layer;
//  - reading a 4000 x 4000 ESRI ASCII grid into a grid (TArcGrid::read)
//    against GDAL's AAIGrid driver reading it into memory (GDALRasterIO).
// Each checks that both sides agree first, then times them in alternating
// runs and prints the medians and their ratio (ours / GDAL).
//
//   r_3d_bench <scratch folder> [runs, default 5] [size, default 4000] [contours|ascii]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include "bench/terrain/terBench.h"
#include "terrain/r_3d.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double benchMs(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double benchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A smooth landscape of hills and ridges, 0 to about 900 m.
double benchHeight(int n, int c, int r) {
  const double x = double(c) / n, y = double(r) / n;
  auto hill = [&](double cx, double cy, double h, double w) {
    return h * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / w);
  };
  return hill(0.35, 0.4, 600, 0.03) + hill(0.7, 0.65, 450, 0.02) + hill(0.6, 0.25, 300, 0.01) +
         60 * std::sin(x * 9) * std::cos(y * 7) + 100;
}

double benchLength(const TpolyXyValues& lines) {
  double s = 0;
  for (const Txyvalues& l : lines)
    for (size_t i = 1; i < l.size(); i++) s += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
  return s;
}

// Contours of the band into a fresh memory layer; total length per level.
std::map<double, double> benchGdalContours(GDALRasterBandH band, const std::vector<double>& levels,
                                           bool measure) {
  GDALDriverH mem = GDALGetDriverByName("Memory");
  GDALDatasetH ds = GDALCreate(mem, "", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "c", nullptr, wkbLineString, nullptr);
  OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger);
  OGRFieldDefnH z = OGR_Fld_Create("z", OFTReal);
  OGR_L_CreateField(layer, id, TRUE);
  OGR_L_CreateField(layer, z, TRUE);
  OGR_Fld_Destroy(id);
  OGR_Fld_Destroy(z);
  GDALContourGenerate(band, 0, 0, int(levels.size()), const_cast<double*>(levels.data()), FALSE, 0,
                      layer, 0, 1, nullptr, nullptr);
  std::map<double, double> out;
  if (measure) {
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      out[OGR_F_GetFieldAsDouble(f, 1)] += OGR_G_Length(g);
      OGR_F_Destroy(f);
    }
  }
  GDALClose(ds);
  return out;
}

int benchContours(int n, int runs) {
  Tgrid g(static_cast<uint32_t>(n), static_cast<uint32_t>(n), 0.5, 0.5, 1);
  std::vector<double> rowsNorth(size_t(n) * n);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      const double h = benchHeight(n, c, r);
      g.setItem(c, r, h);
      rowsNorth[size_t(n - 1 - r) * n + c] = h;
    }
  std::vector<double> levels;
  for (int i = 0; i < 20; i++) levels.push_back(130 + i * 40);
  GDALDriverH memDrv = GDALGetDriverByName("MEM");
  GDALDatasetH ds = GDALCreate(memDrv, "", n, n, 1, GDT_Float64, nullptr);
  double gt[6] = {0, 1, 0, double(n), 0, -1};
  GDALSetGeoTransform(ds, gt);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (GDALRasterIO(band, GF_Write, 0, 0, n, n, rowsNorth.data(), n, n, GDT_Float64, 0, 0) !=
      CE_None)
    return 1;

  // Check: every level's length agrees with GDAL's; the one-pass lines equal
  // the single-level routine's.
  std::vector<TpolyXyValues> lines;
  g.GetContours(levels, lines);
  const std::map<double, double> theirs = benchGdalContours(band, levels, true);
  for (size_t i = 0; i < levels.size(); i++) {
    const double ours = benchLength(lines[i]);
    const auto it = theirs.find(levels[i]);
    const double t = it == theirs.end() ? 0 : it->second;
    if (std::abs(ours - t) > 0.01 * t + 2) {
      std::printf("level %g: length %.1f, GDAL %.1f\n", levels[i], ours, t);
      return 1;
    }
  }
  for (size_t i : {size_t(0), size_t(9), size_t(19)}) {
    TpolyXyValues one;
    g.GetContour(levels[i], one);
    if (one != lines[i]) {
      std::printf("level %g: the one-pass lines differ from the single level's\n", levels[i]);
      return 1;
    }
  }
  std::vector<double> ours, gdal;
  for (int k = 0; k < runs; k++) {
    auto t0 = Clock::now();
    std::vector<TpolyXyValues> l;
    g.GetContours(levels, l);
    ours.push_back(benchMs(t0));
    t0 = Clock::now();
    benchGdalContours(band, levels, false);
    gdal.push_back(benchMs(t0));
  }
  GDALClose(ds);
  const double a = benchMedian(ours), b = benchMedian(gdal);
  std::printf(
      "contours %d x %d, 20 levels: ours %.1f ms, GDALContourGenerate %.1f ms, ratio %.3f\n", n, n,
      a, b, a / b);
  return 0;
}

int benchAscii(const std::string& dir, int n, int runs) {
  const std::string file = dir + "/bench.asc";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 1;
    std::fprintf(
        f, "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n", n, n);
    std::string line;
    char b[32];
    for (int r = n - 1; r >= 0; r--) {
      line.clear();
      for (int c = 0; c < n; c++) {
        std::snprintf(b, sizeof b, c ? " %.2f" : "%.2f", benchHeight(n, c, r));
        line += b;
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
  }
  std::vector<double> buf(size_t(n) * n);
  auto gdalRead = [&] {
    GDALDatasetH ds = GDALOpen(file.c_str(), GA_ReadOnly);
    if (!ds) return false;
    const bool ok = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, n, n, buf.data(), n, n,
                                 GDT_Float64, 0, 0) == CE_None;
    GDALClose(ds);
    return ok;
  };
  Tgrid g;
  TArcGrid a;
  if (!a.read(g, file) || !gdalRead()) return 1;
  for (int r = 0; r < n; r += 37)
    for (int c = 0; c < n; c += 41)
      if (std::abs(g.getItem(c, r) - buf[size_t(n - 1 - r) * n + c]) > 1e-3) {
        std::printf("node %d,%d: %g, GDAL %g\n", c, r, g.getItem(c, r),
                    buf[size_t(n - 1 - r) * n + c]);
        return 1;
      }
  std::vector<double> ours, gdal;
  for (int k = 0; k < runs; k++) {
    auto t0 = Clock::now();
    Tgrid h;
    TArcGrid reader;
    reader.read(h, file);
    ours.push_back(benchMs(t0));
    t0 = Clock::now();
    gdalRead();
    gdal.push_back(benchMs(t0));
  }
  std::remove(file.c_str());
  const double x = benchMedian(ours), y = benchMedian(gdal);
  std::printf("ESRI ASCII %d x %d: ours %.1f ms, GDAL AAIGrid + RasterIO %.1f ms, ratio %.3f\n", n,
              n, x, y, x / y);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: r_3d_bench <scratch folder> [runs] [size]\n");
    return 2;
  }
  kvterbench::programEnvironment();

  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int n = argc > 3 ? std::max(16, std::atoi(argv[3])) : 4000;
  const std::string only = argc > 4 ? argv[4] : "";
  GDALAllRegister();
  if (only != "ascii" && benchContours(n, runs) != 0) {
    std::printf("contour check failed\n");
    return 1;
  }
  if (only != "contours" && benchAscii(argv[1], n, runs) != 0) {
    std::printf("ESRI ASCII check failed\n");
    return 1;
  }
  return 0;
}
