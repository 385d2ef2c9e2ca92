// Reading the tabular formats against OGR (GDAL's C API, in the same
// process), every geometry and field fetched:
//   csv      100,000 points with 8 fields (ogr2ogr -f CSV -lco GEOMETRY=AS_XY),
//            ours TGobCsv::doImport, OGR's CSV driver with X/Y_POSSIBLE_NAMES
//   geojson  100,000 points, lines and polygons (ogr2ogr -f GeoJSON),
//            ours Tjson::doImport (geometries only, as the reader reads),
//            OGR's GeoJSON driver told to ignore the fields
//   xlsx     100,000 rows of 8 columns (ogr2ogr -f XLSX), ours TxlsxRead
//            loading the sheet and reading every cell, OGR's XLSX driver
// The files are made once in the folder given (default: the temporary
// folder). Both readers are checked to find the same features and the same
// coordinate sums before timing; rounds alternate ours and OGR's and the
// medians and their ratio are printed. Then each of our reads runs alone in
// a child process, which prints its peak resident memory against the file's
// size: the whole peak, its growth over the process's size before reading,
// and what stays once the reader is gone and only the result (the drawing,
// or the loaded sheet) is kept.
//
//   r_tables_bench [folder] [rounds]
//   r_tables_bench --rss csv|geojson|xlsx FILE   (the child)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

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

#include <gdal.h>
#include <ogr_api.h>

#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "formats/r_json.h"
#include "formats/r_xlsx.h"
#include "foundation/r_base.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

constexpr int32_t kRows = 100000;

struct Result {
  int64_t features = 0;
  double sum = 0;      // of every x and y
  int64_t textSum = 0; // of the lengths of every field text
};

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// The source of every file: a CSV of WKT geometries and fields, turned by
// ogr2ogr into the three inputs.
bool makeFiles(const std::string& dir) {
  const std::string src = dir + "/kv_tables_src.csv", srcPts = dir + "/kv_tables_pts.csv";
  std::ofstream mixed(src), pts(srcPts);
  mixed << "WKT,id,name,kind,value\n";
  pts << "WKT,id,name,kind,value,code,flag,note,height\n";
  char buf[512];
  for (int32_t i = 0; i < kRows; i++) {
    const double x = 400000 + (i % 1000) * 37.5, y = 200000 + (i / 1000) * 41.25;
    snprintf(buf, sizeof buf,
             "\"POINT (%.3f %.3f)\",%d,\"name %d, \"\"q\"\"\",k%d,%.4f,C%05d,%s,\"note %d\",%.2f\n",
             x, y, i, i % 997, i % 7, i * 0.25, i, i % 2 ? "yes" : "no", i % 13, (i % 500) * 0.5);
    pts << buf;
    if (i % 3 == 0)
      snprintf(buf, sizeof buf, "\"POINT (%.3f %.3f)\",%d,n%d,p,%.2f\n", x, y, i, i % 101, i * 0.5);
    else if (i % 3 == 1)
      snprintf(buf, sizeof buf, "\"LINESTRING (%.3f %.3f,%.3f %.3f,%.3f %.3f)\",%d,n%d,l,%.2f\n", x,
               y, x + 10, y + 5, x + 20, y, i, i % 101, i * 0.5);
    else
      snprintf(buf, sizeof buf,
               "\"POLYGON ((%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f))\",%d,n%d,a,%.2f\n",
               x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y, i, i % 101, i * 0.5);
    mixed << buf;
  }
  mixed.close();
  pts.close();
  const std::string q = "ogr2ogr -q -overwrite -a_srs EPSG:27700 -oo GEOM_POSSIBLE_NAMES=WKT ";
  return run(q + "-f CSV -lco GEOMETRY=AS_XY '" + dir + "/kv_tables.csv' '" + srcPts + "'") &&
         run(q + "-f GeoJSON '" + dir + "/kv_tables.geojson' '" + src + "'") &&
         run("ogr2ogr -q -overwrite -f XLSX -oo AUTODETECT_TYPE=YES '" + dir +
             "/kv_tables.xlsx' '" + srcPts + "' -nln points");
}

void addPoints(Result& r, TgobArray& g) {
  r.features += g.getcount();
  for (Tgob* ob : g.a) {
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y;
    for (const std::string& v : ob->getDataList()) r.textSum += int64_t(v.size());
  }
}

Result oursCsv(const std::string& file) {
  Result r;
  TgobArray g;
  TGobCsv imp(&g);
  if (!imp.setFilename(file) || !imp.doImport()) return r;
  addPoints(r, g);
  return r;
}

Result oursJson(const std::string& file) {
  Result r;
  TgobArray g;
  Tjson j;
  if (!j.doImport(g, file)) return r;
  // one object per feature here: no multi geometries
  addPoints(r, g);
  return r;
}

Result oursXlsx(const std::string& file) {
  Result r;
  TxlsxRead x(file);
  if (x.sheets().empty() || !x.setSheet(x.sheets().front())) return r;
  const int32_t cols = x.columns()->getcount();
  for (int32_t row = 0; row < x.records(); row++) {
    r.features++;
    for (int32_t c = 0; c < cols; c++) {
      const std::string v = x.getItem(c, row);
      r.textSum += int64_t(v.size());
      if (c == 0 || c == 1) r.sum += std::atof(v.c_str()); // X, Y
    }
  }
  return r;
}

// `fields` false: OGR is told to skip the fields, as our GeoJSON reader reads
// geometries alone (like for like).
Result ogrRead(const std::string& file, bool xyColumns, bool sumXY, bool fields = true) {
  Result r;
  const char* csvOptions[] = {"X_POSSIBLE_NAMES=X", "Y_POSSIBLE_NAMES=Y", "KEEP_GEOM_COLUMNS=NO",
                              nullptr};
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                               xyColumns ? csvOptions : nullptr, nullptr);
  if (!ds) return r;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  int nf = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
  std::vector<std::string> names;
  std::vector<const char*> ignored;
  if (!fields) {
    for (int i = 0; i < nf; i++)
      names.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(OGR_L_GetLayerDefn(layer), i)));
    for (const std::string& n : names) ignored.push_back(n.c_str());
    ignored.push_back(nullptr);
    OGR_L_SetIgnoredFields(layer, ignored.data());
    nf = 0;
  }
  auto sumGeom = [&r](OGRGeometryH geom, auto& self) -> void {
    const int parts = OGR_G_GetGeometryCount(geom);
    if (parts > 0) {
      for (int k = 0; k < parts; k++) self(OGR_G_GetGeometryRef(geom, k), self);
      return;
    }
    const int n = OGR_G_GetPointCount(geom);
    for (int k = 0; k < n; k++) r.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k);
  };
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) sumGeom(geom, sumGeom);
    for (int i = 0; i < nf; ++i) {
      const char* s = OGR_F_GetFieldAsString(f, i);
      r.textSum += int64_t(std::strlen(s));
      if (sumXY && i < 2) r.sum += std::atof(s);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return r;
}

// The resident size now, freed heap pages given back first.
double residentMiB() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F> double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  if (argc == 4 && std::string(argv[1]) == "--rss") {
    const std::string kind = argv[2], file = argv[3];
    // The process's own resident size before reading (its libraries, GDAL's
    // among them, and the environment object the program makes at start),
    // so that the read's share is told from it.
    createOs();
    const double start = residentMiB();
    double held = 0; // resident once the reader is gone and only the result is kept
    int64_t features = 0;
    TgobArray g;
    if (kind == "csv") {
      {
        TGobCsv imp(&g);
        if (imp.setFilename(file)) imp.doImport();
      }
      features = g.getcount();
      held = residentMiB();
    } else if (kind == "geojson") {
      Tjson j;
      j.doImport(g, file);
      features = g.getcount();
      held = residentMiB();
    } else {
      TxlsxRead x(file);
      if (!x.sheets().empty() && x.setSheet(x.sheets().front())) features = x.records();
      held = residentMiB(); // the loaded table: the shared strings and the SQLite sheet
    }
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    const double peak = double(u.ru_maxrss) / 1024,
                 size = double(std::filesystem::file_size(file)) / (1 << 20);
    printf("%-8s file %.1f MiB; peak RSS %.1f MiB (%.2f x the file); at start %.1f MiB; "
           "growth %.1f MiB (%.2f x); held by the result %.1f MiB (%.2f x); %lld features\n",
           kind.c_str(), size, peak, peak / size, start, peak - start, (peak - start) / size,
           held - start, (held - start) / size, (long long)features);
    return 0;
  }
  const std::string dir =
      argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  if (!std::filesystem::exists(dir + "/kv_tables.xlsx") && !makeFiles(dir)) {
    fprintf(stderr, "cannot make the files in %s (ogr2ogr)\n", dir.c_str());
    return 1;
  }
  OGRRegisterAll();
  struct Kind {
    const char* name;
    std::string file;
    Result (*ours)(const std::string&);
    bool xy, sumXY, fields;
  } kinds[] = {{"csv", dir + "/kv_tables.csv", oursCsv, true, false, true},
               {"geojson", dir + "/kv_tables.geojson", oursJson, false, false, false},
               {"xlsx", dir + "/kv_tables.xlsx", oursXlsx, false, true, true}};
  int failed = 0;
  for (const Kind& k : kinds) {
    const Result a = k.ours(k.file), b = ogrRead(k.file, k.xy, k.sumXY, k.fields);
    if (a.features != kRows || b.features != kRows ||
        std::abs(a.sum - b.sum) > 1e-6 * std::abs(b.sum)) {
      fprintf(stderr, "%s: results differ: ours %lld features sum %.3f; OGR %lld sum %.3f\n",
              k.name, (long long)a.features, a.sum, (long long)b.features, b.sum);
      failed = 1;
      continue;
    }
    std::vector<double> ours, ogr;
    for (int r = 0; r < rounds; r++) {
      ours.push_back(seconds([&] { k.ours(k.file); }));
      ogr.push_back(seconds([&] { ogrRead(k.file, k.xy, k.sumXY, k.fields); }));
    }
    printf("%-8s validated (%d features, coordinate sums equal; field text ours %lld OGR %lld); "
           "median of %d: ours %.3f s, OGR %.3f s, ours / OGR %.2f\n",
           k.name, kRows, (long long)a.textSum, (long long)b.textSum, rounds, median(ours),
           median(ogr), median(ours) / median(ogr));
  }
  fflush(stdout); // before the children's lines
  for (const Kind& k : kinds)
    run(std::string("'") + argv[0] + "' --rss " + k.name + " '" + k.file + "'");
  return failed;
}
