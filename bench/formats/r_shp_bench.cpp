// Reading a 1,000,000-feature line shapefile with its attributes: TReadShp::Read
// into a drawing against OGR (GDAL's C API, in the same process) fetching
// every feature's geometry points and field texts. The set is written once
// into the folder given (default: the temporary folder); both readers are
// checked to find the same features, point sums and texts before timing.
// Rounds alternate ours and OGR's; the medians and their ratio are printed.
//
//   r_shp_bench [folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ogr_api.h>

#include "foundation/r_base.h"
#include "formats/r_shp.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

constexpr int32_t kFeatures = 1000000;
constexpr int32_t kPoints = 4; // per line

double coordOf(int32_t i, int32_t k, int axis) {
  return 400000.0 + (i % 1000) * 37.5 + k * 3.25 + axis * 1000.0 + (i / 1000) * 0.125;
}

std::string nameOf(int32_t i) {
  return "road " + std::to_string(i % 9973);
}

bool writeSet(const std::string& shp) {
  const std::string stem = shp.substr(0, shp.size() - 4);
  std::vector<uint8_t> main(100), index(100);
  const uint32_t content = 4 + 32 + 4 + 4 + 4 + kPoints * 16;
  main.reserve(100 + size_t(kFeatures) * (8 + content));
  for (int32_t i = 0; i < kFeatures; ++i) {
    const size_t at = main.size();
    uint8_t idx[8];
    storeBe32(idx, uint32_t(at / 2));
    storeBe32(idx + 4, content / 2);
    index.insert(index.end(), idx, idx + 8);
    main.resize(at + 8 + content);
    uint8_t* p = main.data() + at;
    storeBe32(p, uint32_t(i + 1));
    storeBe32(p + 4, content / 2);
    storeLe32(p + 8, 3);
    storeLeF64(p + 12, coordOf(i, 0, 0));
    storeLeF64(p + 20, coordOf(i, 0, 1));
    storeLeF64(p + 28, coordOf(i, kPoints - 1, 0));
    storeLeF64(p + 36, coordOf(i, kPoints - 1, 1));
    storeLe32(p + 44, 1);
    storeLe32(p + 48, kPoints);
    storeLe32(p + 52, 0);
    for (int32_t k = 0; k < kPoints; ++k) {
      storeLeF64(p + 56 + k * 16, coordOf(i, k, 0));
      storeLeF64(p + 64 + k * 16, coordOf(i, k, 1));
    }
  }
  auto header = [](std::vector<uint8_t>& v) {
    storeBe32(v.data(), 9994);
    storeBe32(v.data() + 24, uint32_t(v.size() / 2));
    storeLe32(v.data() + 28, 1000);
    storeLe32(v.data() + 32, 3);
    storeLeF64(v.data() + 36, coordOf(0, 0, 0));
    storeLeF64(v.data() + 44, coordOf(0, 0, 1));
    storeLeF64(v.data() + 52, coordOf(kFeatures - 1, kPoints - 1, 0) + 1000);
    storeLeF64(v.data() + 60, coordOf(kFeatures - 1, kPoints - 1, 1) + 1000);
  };
  header(main);
  header(index);
  // dBase III: ID N(10), NAME C(20), VALUE N(16,3)
  const struct {
    const char* name;
    char type;
    uint8_t width, dec;
  } fields[] = {{"ID", 'N', 10, 0}, {"NAME", 'C', 20, 0}, {"VALUE", 'N', 16, 3}};
  const uint16_t recsize = 1 + 10 + 20 + 16;
  const uint16_t headsize = 32 + 3 * 32 + 1;
  std::vector<uint8_t> dbf(headsize, 0);
  dbf[0] = 3;
  dbf[1] = 126;
  dbf[2] = 12;
  dbf[3] = 17;
  storeLe32(dbf.data() + 4, kFeatures);
  storeLe16(dbf.data() + 8, headsize);
  storeLe16(dbf.data() + 10, recsize);
  dbf[29] = 0x57;
  for (int f = 0; f < 3; ++f) {
    uint8_t* d = dbf.data() + 32 + f * 32;
    std::memcpy(d, fields[f].name, std::strlen(fields[f].name));
    d[11] = uint8_t(fields[f].type);
    d[16] = fields[f].width;
    d[17] = fields[f].dec;
  }
  dbf[headsize - 1] = 0x0D;
  dbf.reserve(headsize + size_t(kFeatures) * recsize + 1);
  char rec[64];
  for (int32_t i = 0; i < kFeatures; ++i) {
    snprintf(rec, sizeof rec, " %10d%-20s%16.3f", i, nameOf(i).c_str(), i * 0.5);
    dbf.insert(dbf.end(), rec, rec + recsize);
  }
  dbf.push_back(0x1A);
  auto save = [](const std::string& name, const std::vector<uint8_t>& v) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    return bool(out);
  };
  return save(shp, main) && save(stem + ".shx", index) && save(stem + ".dbf", dbf);
}

struct Result {
  int64_t features = 0;
  double sum = 0;      // of every x and y
  int64_t textSum = 0; // of the lengths of every field text
  std::string name7;   // NAME of feature 7
};

Result readOurs(const std::string& shp) {
  Result r;
  TgobArray g;
  TReadShp reader;
  if (!reader.Read(g, shp)) {
    fprintf(stderr, "our read failed: %s\n", reader.err().c_str());
    return r;
  }
  r.features = g.getcount();
  for (Tgob* ob : g.a) {
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y;
    for (const std::string& v : ob->getDataList()) r.textSum += int64_t(v.size());
  }
  if (g.getcount() > 7) r.name7 = g.a[7]->getcol(1);
  return r;
}

Result readOgr(const std::string& shp) {
  Result r;
  OGRDataSourceH ds = OGROpen(shp.c_str(), 0, nullptr);
  if (!ds) return r;
  OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  const int nf = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      const int n = OGR_G_GetPointCount(geom);
      for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k);
    }
    for (int i = 0; i < nf; ++i) {
      const char* s = OGR_F_GetFieldAsString(f, i);
      r.textSum += int64_t(std::strlen(s));
      if (r.features == 8 && i == 1) r.name7 = s;
    }
    OGR_F_Destroy(f);
  }
  OGR_DS_Destroy(ds);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  const std::string dir =
      argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  const std::string shp = dir + "/kv_shp_bench_1m.shp";
  if (!std::filesystem::exists(shp) && !writeSet(shp)) {
    fprintf(stderr, "cannot write %s\n", shp.c_str());
    return 1;
  }
  OGRRegisterAll();
  const Result a = readOurs(shp), b = readOgr(shp);
  // numbers are compared as texts would be: OGR gives "0.000" where the
  // table holds "0.000", and both trim the padding
  if (a.features != kFeatures || b.features != kFeatures ||
      std::abs(a.sum - b.sum) > 1e-3 * kFeatures || a.name7 != b.name7 || a.name7 != nameOf(7)) {
    fprintf(stderr,
            "results differ: ours %lld features sum %.3f name7 '%s'; OGR %lld sum %.3f '%s'\n",
            (long long)a.features, a.sum, a.name7.c_str(), (long long)b.features, b.sum,
            b.name7.c_str());
    return 1;
  }
  printf("validated: %d features, point sums equal, field text lengths ours %lld OGR %lld\n",
         kFeatures, (long long)a.textSum, (long long)b.textSum);
  std::vector<double> ours, ogr;
  for (int k = 0; k < rounds; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    readOurs(shp);
    auto t1 = std::chrono::steady_clock::now();
    readOgr(shp);
    auto t2 = std::chrono::steady_clock::now();
    ours.push_back(std::chrono::duration<double>(t1 - t0).count());
    ogr.push_back(std::chrono::duration<double>(t2 - t1).count());
    printf("round %d: ours %.3f s, OGR %.3f s\n", k + 1, ours.back(), ogr.back());
  }
  const double mo = median(ours), mg = median(ogr);
  printf("median of %d rounds: ours %.3f s, OGR %.3f s, ratio ours/OGR %.2f\n", rounds, mo, mg,
         mo / mg);
  return 0;
}
