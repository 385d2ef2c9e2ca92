// Reading a DXF drawing of 100,000 placed entities (lines, lightweight
// polylines, texts and inserts of 10-entity blocks, made by ezdxf) and a
// MIF/MID pair of 100,000 objects (made by ogr2ogr): TReadDxf and TreadMif
// into a drawing against OGR (GDAL's C API, in the same process, blocks
// inlined, one feature per placed entity) fetching every feature's
// geometry points and field texts. Both are checked to find the same
// number of features and point sums before timing; rounds alternate ours
// and OGR's; the medians and their ratios are printed. With --rss FILE.dxf
// the program converts the one file to a drawing file (the path of a DXF
// layer) and then reads it into a drawing, and prints the peak resident
// memory of each against the file's size. With --convert FILE.dxf it times
// that conversion against a whole read followed by a whole write. With --dump FILE.dxf it prints
// every object read (kind, style, texts, values, points to 17 digits), the layers and the problems,
// so that two builds of the reader can be compared.
//
//   python3 bench/formats/r_dxf_bench_data.py FOLDER
//   r_dxf_bench FOLDER [rounds]
//   r_dxf_bench --rss FOLDER/bench.dxf
//   r_dxf_bench --convert FOLDER/bench.dxf [rounds]
//   r_dxf_bench --dump FILE.dxf
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>

#include <cpl_conv.h>
#include <ogr_api.h>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_dxf.h"
#include "formats/r_mif.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

struct Result {
  int64_t features = 0;
  int64_t points = 0;
  double sum = 0;
  int64_t textSum = 0;
};

void addGeometry(OGRGeometryH geom, Result& r) {
  const int parts = OGR_G_GetGeometryCount(geom);
  if (parts > 0) {
    for (int i = 0; i < parts; ++i) addGeometry(OGR_G_GetGeometryRef(geom, i), r);
    return;
  }
  const int n = OGR_G_GetPointCount(geom);
  for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k), ++r.points;
}

Result readOgr(const std::string& file) {
  Result r;
  OGRDataSourceH ds = OGROpen(file.c_str(), 0, nullptr);
  if (!ds) return r;
  OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  const int nf = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) addGeometry(geom, r);
    for (int i = 0; i < nf; ++i) r.textSum += int64_t(std::strlen(OGR_F_GetFieldAsString(f, i)));
    OGR_F_Destroy(f);
  }
  OGR_DS_Destroy(ds);
  return r;
}

void sumOurs(TgobArray& g, Result& r) {
  r.features = g.getcount();
  for (Tgob* ob : g.a) {
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y, ++r.points;
    r.textSum += int64_t(ob->getcaption().size());
    for (const std::string& v : ob->getDataList()) r.textSum += int64_t(v.size());
  }
}

Result readOursDxf(const std::string& file) {
  Result r;
  TgobArray g;
  TReadDxf rd(g);
  rd.filename = file;
  if (!rd.doImport()) {
    fprintf(stderr, "our read failed: %s\n", rd.err().c_str());
    return r;
  }
  sumOurs(g, r);
  return r;
}

Result readOursMif(const std::string& file) {
  Result r;
  TgobArray g;
  TreadMif rd;
  if (!rd.read(g, file)) {
    fprintf(stderr, "our read failed: %s\n", rd.err().c_str());
    return r;
  }
  sumOurs(g, r);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's peak resident set (VmHWM) in bytes.
int64_t peakRss() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return -1;
}

int64_t currentRss() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return -1;
}

// Times one format: validated first, then alternating rounds.
bool bench(const char* what, const std::string& file, Result (*ours)(const std::string&),
           int rounds, double& ratio) {
  const Result a = ours(file), b = readOgr(file);
  if (a.features == 0 || a.features != b.features || a.points != b.points ||
      std::abs(a.sum - b.sum) > 1e-6 * std::abs(b.sum)) {
    fprintf(stderr,
            "%s: results differ: ours %lld features %lld points sum %.3f; OGR %lld %lld %.3f\n",
            what, (long long)a.features, (long long)a.points, a.sum, (long long)b.features,
            (long long)b.points, b.sum);
    return false;
  }
  printf(
      "%s validated: %lld features, %lld points, point sums equal; text bytes ours %lld OGR %lld\n",
      what, (long long)a.features, (long long)a.points, (long long)a.textSum, (long long)b.textSum);
  std::vector<double> o, g;
  for (int k = 0; k < rounds; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    ours(file);
    auto t1 = std::chrono::steady_clock::now();
    readOgr(file);
    auto t2 = std::chrono::steady_clock::now();
    o.push_back(std::chrono::duration<double>(t1 - t0).count());
    g.push_back(std::chrono::duration<double>(t2 - t1).count());
    printf("%s round %d: ours %.3f s, OGR %.3f s\n", what, k + 1, o.back(), g.back());
  }
  ratio = median(o) / median(g);
  printf("%s median of %d rounds: ours %.3f s, OGR %.3f s, ratio ours/OGR %.2f\n", what, rounds,
         median(o), median(g), ratio);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  if (argc > 2 && std::string(argv[1]) == "--dump") {
    TgobArray g;
    TReadDxf rd(g);
    rd.filename = argv[2];
    if (!rd.doImport()) {
      printf("failed: %s\n", rd.err().c_str());
      return 0;
    }
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      printf("%d type %d style %d z %.17g caption [%s] text %.17g %.17g %d %d\n", i, ob->obType(),
             ob->styleNumber, ob->z, ob->caption().c_str(), ob->textheight, ob->textrotation.get(),
             ob->hJustify(), ob->vJustify());
      for (const std::string& v : ob->getDataList()) printf("  value [%s]\n", v.c_str());
      for (const Txyvalues& part : ob->xy) {
        printf("  part");
        for (const xyrec& p : part) printf(" %.17g,%.17g", p.x, p.y);
        printf("\n");
      }
    }
    for (const TdxfLayer& l : rd.layers) printf("layer [%s] %d\n", l.name.c_str(), l.id);
    for (const std::string& p : rd.problems) printf("problem %s\n", p.c_str());
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--convert") {
    // The conversion objects written as they are read, against reading the
    // whole drawing and then writing it, in alternating rounds.
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    const std::string target =
        (std::filesystem::temp_directory_path() / "r_dxf_bench_convert.dra").string();
    std::vector<double> each, whole;
    for (int k = 0; k < rounds; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      std::string why;
      if (!convertDxfFile(argv[2], target, &why)) {
        fprintf(stderr, "our conversion failed: %s\n", why.c_str());
        return 1;
      }
      auto t1 = std::chrono::steady_clock::now();
      {
        TgobArray g;
        TReadDxf rd(g);
        rd.filename = argv[2];
        TwriteDra w;
        if (!rd.doImport() || !w.write(g, target)) {
          fprintf(stderr, "the whole read and write failed\n");
          return 1;
        }
      }
      auto t2 = std::chrono::steady_clock::now();
      each.push_back(std::chrono::duration<double>(t1 - t0).count());
      whole.push_back(std::chrono::duration<double>(t2 - t1).count());
      printf("round %d: as read %.3f s, whole %.3f s\n", k + 1, each.back(), whole.back());
    }
    std::filesystem::remove(target);
    printf("DXF to drawing file, median of %d rounds: objects written as read %.3f s, the whole "
           "drawing read and written %.3f s\n",
           rounds, median(each), median(whole));
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--rss") {
    // First the conversion to a drawing file that a DXF layer is read
    // through, objects written as they are read; then, the peak counted
    // afresh, the read into a drawing that holds them all.
    const auto size = int64_t(std::filesystem::file_size(argv[2]));
    {
      const std::string target =
          (std::filesystem::temp_directory_path() / "r_dxf_bench_rss.dra").string();
      const int64_t start = currentRss();
      std::string why;
      if (!convertDxfFile(argv[2], target, &why)) {
        fprintf(stderr, "our conversion failed: %s\n", why.c_str());
        return 1;
      }
      const int64_t peak = peakRss();
      std::filesystem::remove(target);
      printf("DXF to drawing file, file %.1f MB: peak RSS %.1f MB above the start (%.2f x the "
             "file)\n",
             size / 1e6, (peak - start) / 1e6, double(peak - start) / double(size));
      malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    }
    const int64_t before = currentRss();
    const int64_t heapBefore = int64_t(mallinfo2().uordblks);
    TgobArray g;
    TReadDxf rd(g);
    rd.filename = argv[2];
    if (!rd.doImport()) {
      fprintf(stderr, "our read failed: %s\n", rd.err().c_str());
      return 1;
    }
    const int64_t peak = peakRss(), held = currentRss();
    printf("DXF into a drawing, %d objects, file %.1f MB: peak RSS %.1f MB above the start (%.2f x "
           "the file); the "
           "drawing read holds %.1f MB of it (%.2f x), the reading's own peak above that %.1f MB "
           "(%.2f x)\n",
           g.getcount(), size / 1e6, (peak - before) / 1e6, double(peak - before) / double(size),
           (held - before) / 1e6, double(held - before) / double(size), (peak - held) / 1e6,
           double(peak - held) / double(size));
    // Where the held memory is: the general heap (points, value lists,
    // captions, the object table) and, beside it, the object slabs.
    const int64_t heap = int64_t(mallinfo2().uordblks) - heapBefore;
    int64_t points = 0;
    for (int32_t i = 0; i < g.getcount(); ++i)
      if (Tgob* ob = g.getItem(i))
        for (const Txyvalues& part : ob->xy) points += int64_t(part.size());
    printf("held: heap %.1f MB (%.0f bytes an object; %lld vertices, %.1f an object), outside the "
           "heap %.1f MB (objects of %zu bytes in slabs: %.1f MB)\n",
           heap / 1e6, double(heap) / g.getcount(), static_cast<long long>(points),
           double(points) / g.getcount(), (held - before - heap) / 1e6, sizeof(Tgob),
           double(sizeof(Tgob)) * g.getcount() / 1e6);
    return 0;
  }
  const std::string dir =
      argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  OGRRegisterAll();
  // One feature per placed entity, as ours makes one object each.
  CPLSetConfigOption("DXF_MERGE_BLOCK_GEOMETRIES", "FALSE");
  double dxfRatio = 0, mifRatio = 0;
  if (!bench("DXF", dir + "/bench.dxf", readOursDxf, rounds, dxfRatio)) return 1;
  if (!bench("MIF", dir + "/bench.mif", readOursMif, rounds, mifRatio)) return 1;
  return 0;
}
