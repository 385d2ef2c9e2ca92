// Reading a GeoPackage of 100,000 polygons with their attributes in a running
// process: TreadGpKg (open and read into a drawing) against OGR (GDAL's C
// API, in the same process) fetching every feature's ring points and field
// texts. The file is written once by OGR into the folder given (default: the
// temporary folder); both readers are checked to find the same features,
// point sums and texts before timing. Rounds alternate ours and OGR's; the
// medians and their ratio are printed.
//
//   r_gpkg_bench [folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

constexpr int32_t kFeatures = 100000;
constexpr int32_t kPoints = 6; // per ring, the first repeated last

double coordOf(int32_t i, int32_t k, int axis) {
  static const double dx[kPoints] = {0, 30, 40, 20, 0, 0}, dy[kPoints] = {0, 0, 20, 35, 20, 0};
  const double base = axis == 0 ? 400000.0 + (i % 1000) * 50.0 : 200000.0 + (i / 1000) * 50.0;
  return base + (axis == 0 ? dx[k] : dy[k]) + (i % 7) * 0.125;
}

std::string nameOf(int32_t i) {
  return "parcel " + std::to_string(i % 9973);
}

bool writeSet(const std::string& file) {
  GDALDriverH drv = GDALGetDriverByName("GPKG");
  if (!drv) return false;
  GDALDatasetH ds = GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds) return false;
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 27700);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "parcels", srs, wkbPolygon, nullptr);
  OSRDestroySpatialReference(srs);
  OGRFieldDefnH fd = OGR_Fld_Create("name", OFTString);
  OGR_L_CreateField(layer, fd, 1);
  OGR_Fld_Destroy(fd);
  fd = OGR_Fld_Create("rank", OFTInteger);
  OGR_L_CreateField(layer, fd, 1);
  OGR_Fld_Destroy(fd);
  fd = OGR_Fld_Create("value", OFTReal);
  OGR_L_CreateField(layer, fd, 1);
  OGR_Fld_Destroy(fd);
  GDALDatasetStartTransaction(ds, 0);
  for (int32_t i = 0; i < kFeatures; ++i) {
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(f, 0, nameOf(i).c_str());
    OGR_F_SetFieldInteger(f, 1, i);
    OGR_F_SetFieldDouble(f, 2, i * 0.5);
    OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (int32_t k = 0; k < kPoints; ++k)
      OGR_G_AddPoint_2D(ring, coordOf(i, k, 0), coordOf(i, k, 1));
    OGR_G_AddGeometryDirectly(poly, ring);
    OGR_F_SetGeometryDirectly(f, poly);
    const bool made = OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
    OGR_F_Destroy(f);
    if (!made) {
      GDALClose(ds);
      return false;
    }
  }
  GDALDatasetCommitTransaction(ds);
  GDALClose(ds);
  return true;
}

struct Result {
  int64_t features = 0;
  double sum = 0;      // of every x and y
  int64_t textSum = 0; // of the lengths of the name texts
  std::string name7;   // name of feature 8
};

// The drawing read is freed inside the timing (as OGR frees each feature);
// `freeSeconds`, when given, gets the time its freeing took.
Result readOurs(const std::string& file, double* freeSeconds = nullptr) {
  Result r;
  TreadGpKg reader;
  auto owned = std::make_unique<TgobArray>();
  TgobArray& g = *owned;
  struct FreeTimer {
    std::unique_ptr<TgobArray>& g;
    double* seconds;
    ~FreeTimer() {
      const auto t0 = std::chrono::steady_clock::now();
      g.reset();
      if (seconds)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  } freeTimer{owned, freeSeconds};
  if (!reader.setname(file) || !reader.read(g)) {
    fprintf(stderr, "our read failed: %s\n", reader.err().c_str());
    return r;
  }
  r.features = g.getcount();
  for (Tgob* ob : g.a) {
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y;
    if (ob->fdataList && !ob->fdataList->empty()) r.textSum += int64_t((*ob->fdataList)[0].size());
  }
  if (g.getcount() > 7) r.name7 = g.a[7]->getcol(0);
  return r;
}

Result readOgr(const std::string& file) {
  Result r;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) return r;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  const int nf = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      for (int g = 0; g < OGR_G_GetGeometryCount(geom); ++g) {
        OGRGeometryH ring = OGR_G_GetGeometryRef(geom, g);
        const int n = OGR_G_GetPointCount(ring);
        for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(ring, k) + OGR_G_GetY(ring, k);
      }
    }
    for (int i = 0; i < nf; ++i) {
      const char* s = OGR_F_GetFieldAsString(f, i);
      if (i == 0) r.textSum += int64_t(std::strlen(s));
      if (r.features == 8 && i == 0) r.name7 = s;
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  const std::string dir =
      argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  const std::string file = dir + "/kv_gpkg_bench_100k.gpkg";
  GDALAllRegister();
  createOs();
  if (!std::filesystem::exists(file) && !writeSet(file)) {
    fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const Result a = readOurs(file), b = readOgr(file);
  if (a.features != kFeatures || b.features != kFeatures ||
      std::abs(a.sum - b.sum) > 1e-6 * std::abs(b.sum) || a.textSum != b.textSum ||
      a.name7 != b.name7 || a.name7 != nameOf(7)) {
    fprintf(stderr,
            "results differ: ours %lld features sum %.3f texts %lld name7 '%s'; OGR %lld sum "
            "%.3f texts %lld '%s'\n",
            (long long)a.features, a.sum, (long long)a.textSum, a.name7.c_str(),
            (long long)b.features, b.sum, (long long)b.textSum, b.name7.c_str());
    return 1;
  }
  printf("validated: %d features, point sums and name texts equal\n", kFeatures);
  // wall time, and the thread's processor time (less disturbed by a loaded machine)
  auto cpuNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  };
  std::vector<double> ours, ogr, oursCpu, ogrCpu, frees;
  for (int k = 0; k < rounds; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuNow();
    double freeing = 0;
    readOurs(file, &freeing);
    frees.push_back(freeing);
    auto t1 = std::chrono::steady_clock::now();
    const double c1 = cpuNow();
    readOgr(file);
    auto t2 = std::chrono::steady_clock::now();
    const double c2 = cpuNow();
    ours.push_back(std::chrono::duration<double>(t1 - t0).count());
    ogr.push_back(std::chrono::duration<double>(t2 - t1).count());
    oursCpu.push_back(c1 - c0);
    ogrCpu.push_back(c2 - c1);
    printf("round %d: ours %.3f s (processor %.3f s), OGR %.3f s (processor %.3f s)\n", k + 1,
           ours.back(), oursCpu.back(), ogr.back(), ogrCpu.back());
  }
  const double mo = median(ours), mg = median(ogr);
  const double co = median(oursCpu), cg = median(ogrCpu);
  printf("median of %d rounds: ours %.3f s, OGR %.3f s, ratio ours/OGR %.2f; processor time "
         "ours %.3f s, OGR %.3f s, ratio %.2f\n",
         rounds, mo, mg, mo / mg, co, cg, co / cg);
  printf("of our time, freeing the drawing: median %.3f s\n", median(frees));
  freeOs();
  return 0;
}
