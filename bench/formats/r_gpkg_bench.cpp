// Reading a GeoPackage of 100,000 polygons with their attributes in a running
// process: TreadGpKg (open and read into a drawing) against OGR (GDAL's C
// API, in the same process) fetching every feature's ring points and its
// fields (a text, an integer and a real) in their own types. The polygons
// have 5 to 200 corners, as buildings and land parcels do. The file is written once by OGR into the
// folder given (default: the temporary folder); both readers are checked to find the same features,
// point counts and sums and attribute values as the generator made them before
// timing. Rounds alternate ours and OGR's; the
// medians and their ratio are printed.
//
//   r_gpkg_bench [folder] [rounds] [ours|ogr]
// (the third argument times one side only, for a profiler)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_base.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

constexpr int32_t kFeatures = 100000;

// A mix of shapes like those of a large-scale topographic survey: buildings
// of 5 to 40 corners (most of them 5 to 12), land parcels of 41 to 200, one
// in twenty with a courtyard (an inner ring of 4 corners); coordinates to the
// centimetre. Each ring's first point is repeated last.
uint32_t mixOf(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

int32_t cornersOf(int32_t i) {
  const uint32_t h = mixOf(uint32_t(i) * 2654435761U + 1U);
  const uint32_t kind = h % 100;
  if (kind < 60) return 5 + int32_t((h >> 8) % 8);   // 5..12
  if (kind < 90) return 13 + int32_t((h >> 8) % 28); // 13..40
  return 41 + int32_t((h >> 8) % 160);               // 41..200
}

bool hasCourtyard(int32_t i) {
  return mixOf(uint32_t(i) + 77U) % 20 == 0;
}

double centimetre(double v) {
  return std::round(v * 100.0) / 100.0;
}

// Ring `ring` (0 outer, 1 the courtyard) of feature i, closed.
std::vector<std::pair<double, double>> ringOf(int32_t i, int32_t ring) {
  const double cx = 400000.0 + (i % 1000) * 120.0, cy = 200000.0 + (i / 1000) * 120.0;
  const int32_t n = ring == 0 ? cornersOf(i) : 4;
  const double radius = ring == 0 ? (n > 40 ? 50.0 : 8.0 + n * 0.5) : 2.0;
  std::vector<std::pair<double, double>> pts;
  pts.reserve(size_t(n) + 1);
  constexpr double kTwoPi = 6.283185307179586;
  for (int32_t k = 0; k < n; ++k) {
    // outer rings run anticlockwise, the courtyard clockwise
    const double a = (ring == 0 ? 1.0 : -1.0) * kTwoPi * k / n;
    const double r =
        radius *
        (ring == 0 ? 0.75 + 0.25 * double(mixOf(uint32_t(i * 211 + k)) % 1000) / 1000.0 : 1.0);
    pts.emplace_back(centimetre(cx + r * std::cos(a)), centimetre(cy + r * std::sin(a)));
  }
  pts.push_back(pts.front());
  return pts;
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
    for (int32_t ringNo = 0; ringNo < (hasCourtyard(i) ? 2 : 1); ++ringNo) {
      OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
      for (const auto& [x, y] : ringOf(i, ringNo)) OGR_G_AddPoint_2D(ring, x, y);
      OGR_G_AddGeometryDirectly(poly, ring);
    }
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
  int64_t points = 0;  // of every ring, each closing point counted
  double sum = 0;      // of every x and y
  int64_t textSum = 0; // of the lengths of the name texts
  int64_t rankSum = 0; // of the integer column
  double valueSum = 0; // of the real column
  std::string name7;   // name of feature 8
};

// What the file holds, from the generator.
Result expected() {
  Result r;
  r.features = kFeatures;
  for (int32_t i = 0; i < kFeatures; ++i) {
    for (int32_t ringNo = 0; ringNo < (hasCourtyard(i) ? 2 : 1); ++ringNo)
      for (const auto& [x, y] : ringOf(i, ringNo)) {
        ++r.points;
        r.sum += x + y;
      }
    r.textSum += int64_t(nameOf(i).size());
    r.rankSum += i;
    r.valueSum += i * 0.5;
  }
  r.name7 = nameOf(7);
  return r;
}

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
    for (const Txyvalues& part : ob->xy) {
      r.points += int64_t(part.size());
      for (const xyrec& p : part) r.sum += p.x + p.y;
    }
    // the values as they are held, without making a list of them
    if (ob->fdataList.size() >= 3) {
      r.textSum += int64_t(ob->fdataList.at(0).size());
      const std::string_view rank = ob->fdataList.at(1), value = ob->fdataList.at(2);
      int64_t n = 0;
      double d = 0;
      std::from_chars(rank.data(), rank.data() + rank.size(), n);
      std::from_chars(value.data(), value.data() + value.size(), d);
      r.rankSum += n;
      r.valueSum += d;
    }
  }
  if (g.getcount() > 7) r.name7 = std::string(g.a[7]->fdataList.at(0));
  return r;
}

Result readOgr(const std::string& file) {
  Result r;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) return r;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  const int fName = OGR_FD_GetFieldIndex(defn, "name"), fRank = OGR_FD_GetFieldIndex(defn, "rank"),
            fValue = OGR_FD_GetFieldIndex(defn, "value");
  // each field in its own type, as an OGR program reads them
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      for (int g = 0; g < OGR_G_GetGeometryCount(geom); ++g) {
        OGRGeometryH ring = OGR_G_GetGeometryRef(geom, g);
        const int n = OGR_G_GetPointCount(ring);
        r.points += n;
        for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(ring, k) + OGR_G_GetY(ring, k);
      }
    }
    const char* s = OGR_F_GetFieldAsString(f, fName);
    r.textSum += int64_t(std::strlen(s));
    if (r.features == 8) r.name7 = s;
    r.rankSum += OGR_F_GetFieldAsInteger64(f, fRank);
    r.valueSum += OGR_F_GetFieldAsDouble(f, fValue);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Checks that both readers find in `file` what the generator made, then
// times them in alternate rounds and prints the medians and their ratio.
bool raceOn(const std::string& file, int rounds, const std::string& only) {
  const Result want = expected(), a = readOurs(file), b = readOgr(file);
  const auto agrees = [&](const Result& x) {
    return x.features == want.features && x.points == want.points &&
           std::abs(x.sum - want.sum) <= 1e-9 * std::abs(want.sum) && x.textSum == want.textSum &&
           x.rankSum == want.rankSum &&
           std::abs(x.valueSum - want.valueSum) <= 1e-9 * std::abs(want.valueSum) &&
           x.name7 == want.name7;
  };
  if (!agrees(a) || !agrees(b)) {
    for (const auto& [who, x] : {std::pair{"file", &want}, {"ours", &a}, {"OGR", &b}})
      fprintf(stderr,
              "%s: %lld features, %lld points, sum %.3f, texts %lld, ranks %lld, values "
              "%.3f, name7 '%s'\n",
              who, (long long)x->features, (long long)x->points, x->sum, (long long)x->textSum,
              (long long)x->rankSum, x->valueSum, x->name7.c_str());
    return false;
  }
  printf("validated: %d polygons of 5 to 200 corners (%lld points), point sums and every "
         "attribute equal\n",
         kFeatures, (long long)want.points);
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
    if (only != "ogr") readOurs(file, &freeing);
    frees.push_back(freeing);
    auto t1 = std::chrono::steady_clock::now();
    const double c1 = cpuNow();
    if (only != "ours") readOgr(file);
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
  return true;
}

} // namespace

int main(int argc, char** argv) {
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  const std::string dir =
      argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  const std::string only = argc > 3 ? argv[3] : "";
  const std::string file = dir + "/kv_gpkg_bench_os100k.gpkg";
  GDALAllRegister();
  createOs();
  if (!std::filesystem::exists(file) && !writeSet(file)) {
    fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  // The same drawing saved by the program (writeGpkg: one object a row, its
  // own zq_ columns beside the attributes), read again by both.
  const std::string ownFile = dir + "/kv_gpkg_bench_ours100k.gpkg";
  if (!std::filesystem::exists(ownFile)) {
    TreadGpKg reader;
    TgobArray g;
    std::string why;
    if (!reader.setname(file) || !reader.read(g) || !writeGpkg(&g, 27700, ownFile, false, &why)) {
      fprintf(stderr, "cannot write %s: %s\n", ownFile.c_str(), why.c_str());
      return 1;
    }
  }
  for (const std::string& file : {file, ownFile}) {
    printf("%s\n", file == ownFile ? "the file written by writeGpkg:" : "the file written by OGR:");
    if (!raceOn(file, rounds, only)) return 1;
  }
  freeOs();
  return 0;
}
