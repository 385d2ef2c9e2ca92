#pragma once
// What the bitmap benchmarks against GDAL's warper share: a one-band,
// one-thread warp of a source dataset onto a destination through a
// transformer (white where nothing lands), and alternating timed rounds of
// ours and GDAL's with their medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

namespace kvbench {

// Seconds of one warp of the whole destination; the program ends on a
// failed warp.
inline double timedWarp(GDALDatasetH src, GDALDatasetH dst, GDALResampleAlg alg,
                        GDALTransformerFunc transformer, void* arg) {
  GDALWarpOptions* wo = GDALCreateWarpOptions();
  wo->hSrcDS = src;
  wo->hDstDS = dst;
  wo->nBandCount = 1;
  wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  wo->panSrcBands[0] = wo->panDstBands[0] = 1;
  wo->eResampleAlg = alg;
  wo->pfnTransformer = transformer;
  wo->pTransformerArg = arg;
  wo->dfWarpMemoryLimit = 512.0 * 1024 * 1024;
  wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "255");
  wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "NUM_THREADS", "1");
  const auto t0 = std::chrono::steady_clock::now();
  GDALWarpOperationH h = GDALCreateWarpOperation(wo);
  const CPLErr e = GDALChunkAndWarpImage(h, 0, 0, GDALGetRasterXSize(dst), GDALGetRasterYSize(dst));
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  GDALDestroyWarpOperation(h);
  GDALDestroyWarpOptions(wo);
  if (e != CE_None) {
    std::fprintf(stderr, "GDAL's warp failed\n");
    std::exit(1);
  }
  return t;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// `rounds` rounds, ours first in even rounds and GDAL's first in odd ones;
// the medians of ours and of GDAL's seconds.
template <class Ours, class Theirs>
std::pair<double, double> alternate(int rounds, const Ours& ours, const Theirs& theirs) {
  std::vector<double> to, tg;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      to.push_back(ours());
      tg.push_back(theirs());
    } else {
      tg.push_back(theirs());
      to.push_back(ours());
    }
  }
  return {median(to), median(tg)};
}

} // namespace kvbench
