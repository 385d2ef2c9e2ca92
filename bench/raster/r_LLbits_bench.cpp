// Raster reprojection against GDAL's warper in the same process: a 4000 x
// 4000 image of one degree square in EPSG:4326 to the British National Grid
// (the EPSG:1314 shift on both sides, OSTN15 off), nearest neighbour, onto
// the same target grid. Both read the source from memory and write into
// memory. Checks first that every pixel both fill comes from within one
// source pixel of the other's, then times each five times interleaved and
// prints the medians (wall clock) and the ratio (ours / GDAL; 1 or below
// meets the target).
//
//   r_LLbits_bench [size]     size defaults to 4000
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "bench/raster/raster_bench.h"
#include "raster/r_LLbits.h"
#include "tests/raster/positionBitmap.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr const char* kOsgb =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";

} // namespace

int main(int argc, char** argv) {
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 4000;
  if (n < 16 || n > 4096) {
    std::printf("FAIL: size must lie between 16 and 4096\n");
    return 1;
  }
  createOs();
  epsgDatabasePath() = KV_EPSG_DB;
  GDALAllRegister();
  const double x1 = -3.0, y1 = 52.0, mp = 1.0 / n;

  TdibSection src;
  rasterfx::positionBitmap(src, n, n);
  TlatLong2 wgs, osgb;
  wgs.setEpsg(4326);
  osgb.setEpsg(27700);
  TLLbits ours;
  ours.sLL = &wgs;
  ours.tLL = &osgb;
  auto runOurs = [&] {
    ours.setsource(&src, x1, y1, mp);
    ours.convert();
  };
  runOurs();
  if (!ours.target()) {
    std::printf("FAIL: %s\n", ours.err().c_str());
    return 1;
  }
  const int32_t th = ours.target()->height();

  // GDAL's source: a memory dataset of the same pixels, bands in byte order.
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH sds = GDALCreate(mem, "", n, n, 3, GDT_Byte, nullptr);
  std::vector<uint8_t> band(size_t(n) * n);
  for (int b = 0; b < 3; b++) {
    for (int32_t y = 0; y < n; y++)
      for (int32_t x = 0; x < n; x++) band[size_t(y) * n + x] = src.scanLine(y)[3 * x + b];
    if (GDALRasterIO(GDALGetRasterBand(sds, b + 1), GF_Write, 0, 0, n, n, band.data(), n, n,
                     GDT_Byte, 0, 0) != CE_None) {
      std::printf("FAIL: cannot fill GDAL's source\n");
      return 1;
    }
  }
  double gt[6] = {x1, mp, 0, y1 + n * mp, 0, -mp};
  GDALSetGeoTransform(sds, gt);
  GDALSetProjection(sds, "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
                         "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\","
                         "0.0174532925199433],AXIS[\"Longitude\",EAST],AXIS[\"Latitude\",NORTH]]");
  char te[4][32];
  std::snprintf(te[0], 32, "%.9f", ours.tx1);
  std::snprintf(te[1], 32, "%.9f", ours.targetBottom());
  std::snprintf(te[2], 32, "%.9f", ours.tx2);
  std::snprintf(te[3], 32, "%.9f", ours.ty2);
  const std::string ws = std::to_string(n), hs = std::to_string(th);
  const char* args[] = {"-r",  "near", "-t_srs",   kOsgb,      "-te", te[0], te[1],  te[2],
                        te[3], "-ts",  ws.c_str(), hs.c_str(), "-of", "MEM", nullptr};
  GDALWarpAppOptions* opts = GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  GDALDatasetH gds = nullptr;
  auto runGdal = [&] {
    if (gds) GDALClose(gds);
    int err = 0;
    gds = GDALWarp("", nullptr, 1, &sds, opts, &err);
  };
  runGdal();
  if (!gds) {
    std::printf("FAIL: GDALWarp gave no result\n");
    return 1;
  }

  // Check: the same target grid, every pixel both fill within one source pixel.
  std::vector<uint8_t> gb[3];
  for (int b = 0; b < 3; b++) {
    gb[b].resize(size_t(n) * th);
    if (GDALRasterIO(GDALGetRasterBand(gds, b + 1), GF_Read, 0, 0, n, th, gb[b].data(), n, th,
                     GDT_Byte, 0, 0) != CE_None) {
      std::printf("FAIL: cannot read GDAL's result\n");
      return 1;
    }
  }
  int64_t compared = 0, far = 0;
  for (int32_t y = 0; y < th; y++) {
    const uint8_t* o = ours.target()->scanLine(y);
    for (int32_t x = 0; x < n; x++) {
      const size_t i = size_t(y) * n + x;
      int32_t ox, oy, gx, gy;
      if (!rasterfx::positionOf(o + 3 * x, ox, oy)) continue;
      if (gb[0][i] == 0 && gb[1][i] == 0 && gb[2][i] == 0) continue; // GDAL's no data
      const uint8_t g[3] = {gb[0][i], gb[1][i], gb[2][i]};
      if (!rasterfx::positionOf(g, gx, gy)) continue;
      compared++;
      if (std::abs(ox - gx) > 1 || std::abs(oy - gy) > 1) far++;
    }
  }
  if (far > 0 || compared < int64_t(n) * th * 9 / 10) {
    std::printf("FAIL: %lld of %lld pixels lie more than one source pixel from GDAL's\n",
                (long long)far, (long long)compared);
    return 1;
  }
  std::printf("check: %lld pixels compared, all within one source pixel of GDAL's\n",
              (long long)compared);

  std::vector<double> tOurs, tGdal;
  for (int r = 0; r < 5; r++) {
    double t0 = wallSeconds();
    runOurs();
    tOurs.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    runGdal();
    tGdal.push_back(wallSeconds() - t0);
  }
  const double a = median(tOurs), b = median(tGdal);
  std::printf("%d x %d EPSG:4326 -> 27700, nearest: ours %.3f s, GDAL %.3f s, ratio %.3f\n", n, n,
              a, b, a / b);
  GDALClose(gds);
  GDALWarpAppOptionsFree(opts);
  GDALClose(sds);
  return 0;
}
