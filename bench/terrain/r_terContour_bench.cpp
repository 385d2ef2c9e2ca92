// "Generate contours" of an OS-sized tile against GDAL's contour generator
// in the same process: an ESRI grid of 4000 x 4000 nodes 2.5 m apart laid
// out as OS tiles are (corners on the 10 km lines, nodes at cell centres),
// imported as the program imports it and traced every 10 m by
// terFileContours (the Utilities road: traced, joined, saved as line
// objects), against GDALContourGenerate of the same ESRI file into a memory
// layer. Two grids: a smooth hill with heights to 0.1 m (nodes on levels)
// and the same hill with up to 1 m of noise (saddles everywhere).
// Outputs agree first (each level's line count and length within 0.5 %);
// the totals are printed, then the two are timed in alternating runs and
// the medians and their ratio (ours / GDAL) printed.
//
// Ours traces on the cores the process may use (GDAL on one):
// `taskset -c 3 r_terContour_bench` gives the figures on one core.
//
//   r_terContour_bench [runs, default 5] [scratch folder, default /tmp/kv-tercontour-bench]
//                      [nodes a side, default 4000]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include "bench/terrain/terBench.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "terrain/r_3d.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

namespace {

using kvterbench::Clock;

struct TlevelLines {
  long lines = 0;
  double length = 0;
};

double lineLength(const Txyvalues& l) {
  double len = 0;
  for (size_t i = 1; i < l.size(); ++i) len += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
  return len;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = (argc > 2 ? std::string(argv[2]) : "/tmp/kv-tercontour-bench") + "/";
  const int n = argc > 3 ? std::clamp(std::atoi(argv[3]), 16, 8000) : 4000;
  kvterbench::programEnvironment(); // the environment the program makes, with its log
  GDALAllRegister();
  std::filesystem::create_directories(dir);
  const double cs = 2.5, x0 = 400000, y0 = 100000, step = 10;
  OGRSFDriverH ogrMem = OGRGetDriverByName("Memory");
  int status = 0;
  for (const bool noisy : {false, true}) {
    const std::string asc = dir + (noisy ? "noisy.asc" : "smooth.asc");
    const std::string ter = dir + (noisy ? "noisy.ter" : "smooth.ter");
    {
      std::FILE* f = std::fopen(asc.c_str(), "w");
      if (!f) return 1;
      std::fprintf(f, "ncols %d\nnrows %d\nxllcorner %.1f\nyllcorner %.1f\ncellsize %.1f\n", n, n,
                   x0, y0, cs);
      std::fprintf(f, "NODATA_value -9999\n");
      std::mt19937 random(11);
      std::uniform_real_distribution<double> noise(-1, 1);
      for (int r = n - 1; r >= 0; --r)
        for (int c = 0; c < n; ++c) {
          // The hill of the other terrain benches, 4 nodes to its 10 m.
          const double x = x0 + (c + 0.5) * cs, y = y0 + (r + 0.5) * cs;
          double z = kvterbench::height(x0 + (x - x0) * 6 + 5000, y0 + (y - y0) * 6 - 5000, 419000,
                                        106000, 2500);
          if (noisy) z += noise(random);
          std::fprintf(f, c + 1 < n ? "%.1f " : "%.1f\n", std::nearbyint(z * 10) / 10);
        }
      std::fclose(f);
    }
    std::string why;
    if (!terImportAsc(asc, ter, why)) {
      std::fprintf(stderr, "%s: %s\n", asc.c_str(), why.c_str());
      return 1;
    }
    TTerRead rd(ter);
    if (!rd.valid()) return 1;
    GDALDatasetH src = GDALOpen(asc.c_str(), GA_ReadOnly);
    if (!src) return 1;
    std::map<long, TlevelLines> ours, theirs;
    auto oursC = [&](bool measure) {
      TgobArray g;
      if (!terFileContours(rd, step, false, false, g, why)) {
        std::fprintf(stderr, "contours: %s\n", why.c_str());
        std::exit(1);
      }
      if (!measure) return;
      for (int32_t i = 0; i < g.count(); ++i) {
        Tgob* ob = g.getItem(i);
        TlevelLines& l = ours[std::lround(ob->z)];
        for (const Txyvalues& part : ob->xy) {
          ++l.lines;
          l.length += lineLength(part);
        }
      }
    };
    auto theirsC = [&](bool measure) {
      OGRDataSourceH ds = OGR_Dr_CreateDataSource(ogrMem, "c", nullptr);
      OGRLayerH layer = OGR_DS_CreateLayer(ds, "contour", nullptr, wkbLineString, nullptr);
      OGRFieldDefnH fd = OGR_Fld_Create("elev", OFTReal);
      OGR_L_CreateField(layer, fd, 0);
      OGR_Fld_Destroy(fd);
      GDALContourGenerate(GDALGetRasterBand(src, 1), step, 0, 0, nullptr, 0, 0, layer, -1, 0,
                          nullptr, nullptr);
      if (measure) {
        // GDAL runs its lines half a cell on to the raster's edge, where
        // ours end at the outer nodes: its lines are cut to the nodes' box.
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        const double a = x0 + cs / 2, b = y0 + cs / 2, e = x0 + (n - 0.5) * cs,
                     t = y0 + (n - 0.5) * cs;
        for (const auto& [x, y] : {std::pair{a, b}, {e, b}, {e, t}, {a, t}, {a, b}})
          OGR_G_AddPoint_2D(ring, x, y);
        OGRGeometryH box = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(box, ring);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
          OGRGeometryH cut = OGR_G_Intersection(OGR_F_GetGeometryRef(f), box);
          TlevelLines& l = theirs[std::lround(OGR_F_GetFieldAsDouble(f, 0))];
          const int parts = OGR_G_GetGeometryCount(cut);
          if (wkbFlatten(OGR_G_GetGeometryType(cut)) == wkbLineString) {
            l.lines += OGR_G_Length(cut) > 0;
          } else {
            for (int k = 0; k < parts; ++k) {
              OGRGeometryH p = OGR_G_GetGeometryRef(cut, k);
              l.lines +=
                  wkbFlatten(OGR_G_GetGeometryType(p)) == wkbLineString && OGR_G_Length(p) > 0;
            }
          }
          l.length += OGR_G_Length(cut);
          OGR_G_DestroyGeometry(cut);
          OGR_F_Destroy(f);
        }
        OGR_G_DestroyGeometry(box);
      }
      OGR_DS_Destroy(ds);
    };
    oursC(true);
    theirsC(true);
    long ol = 0, gl = 0, differ = 0;
    double olen = 0, glen = 0, worst = 0;
    for (const auto& [z, l] : theirs) {
      if (!l.lines) continue;
      gl += l.lines, glen += l.length;
      const TlevelLines& o = ours[z];
      worst = std::max(worst, std::fabs(o.length - l.length) / l.length);
      if (o.lines != l.lines && ++differ <= 5)
        std::printf("  level %ld: ours %ld lines %.3f m, GDAL %ld lines %.3f m\n", z, o.lines,
                    o.length, l.lines, l.length);
    }
    for (const auto& [z, l] : ours) {
      ol += l.lines, olen += l.length;
      differ += l.lines && (!theirs.count(z) || !theirs[z].lines);
    }
    std::printf("%s %d x %d grid every %.0f m: ours %ld lines %.3f km, GDAL %ld lines %.3f km "
                "(%zu levels, %ld with another line count, worst level length %.4f %%)\n",
                noisy ? "noisy" : "smooth", n, n, step, ol, olen / 1000, gl, glen / 1000,
                theirs.size(), differ, worst * 100);
    std::fflush(stdout);
    if (differ || worst > 0.005) {
      std::fprintf(stderr, "the contours disagree\n");
      status = 1;
    } else {
      std::vector<double> a, b;
      kvterbench::turnAbout(
          runs, [&] { oursC(false); }, [&] { theirsC(false); }, a, b);
      const double ma = kvterbench::median(a), mb = kvterbench::median(b);
      std::printf("  Generate contours %.1f ms; GDALContourGenerate %.1f ms; ratio %.3f "
                  "(medians of %d)\n",
                  ma, mb, ma / mb, runs);
    }
    GDALClose(src);
  }
  return status;
}
