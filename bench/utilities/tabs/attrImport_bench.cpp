// Importing 3 columns of a 100,000-row CSV into a 100,000-object drawing by
// the object id, as "Import attributes to a DRA file" does: the drawing file
// read, the CSV opened as a table, its link column indexed once and the
// three columns copied into every matched object (dataImportColumns).
//
// The peer is GDAL in the same process doing the same join the way its users
// would: the CSV translated into a table of a GeoPackage that holds the
// drawing's points (GDALVectorTranslate), an index made on its link field,
// then the SQLite LEFT JOIN of the drawing's layer and that table, every
// row and field fetched. (Joining the CSV itself through the SQLite dialect
// gives the CSV's virtual table no index: the join then reads the CSV once
// for every object and does not finish in minutes.) The GeoPackage of the
// points is copied before each of its rounds, outside the time.
//
// The CSV's rows are in another order than the objects, and its fields hold
// quoted texts with doubled quotes. Both results are compared first, every
// object's three values; then the two alternate and the medians and their
// ratio are printed (target <= 2).
// Usage: attrImport_bench FOLDER [rounds] (5 by default).
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_csv.h"
#include "storage/r_dataBase.h"
#include "utilities/tabs/r_dataExchange.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kRows = 100000;
using Values = std::map<std::string, std::string>; // object id -> its three values, '|' between

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// The drawing (points with their ids), the same points as a GeoPackage made
// by ogr2ogr, and the table: id, three imported fields and one more, its row
// r holding the id (r * 7919) mod 100,000 + 1.
bool makeFiles(const std::string& dir) {
  if (fs::exists(dir + "attr_points.gpkg")) return true;
  {
    std::ofstream pts(dir + "attr_points.csv", std::ios::binary);
    std::ofstream tab(dir + "attr_table.csv", std::ios::binary);
    pts << "id,X,Y\n";
    tab << "id,name,kind,code,note\n";
    char buf[256];
    for (int32_t i = 0; i < kRows; ++i) {
      snprintf(buf, sizeof buf, "%d,%.3f,%.3f\n", i + 1, 400000 + (i % 1000) * 37.5,
               200000 + (i / 1000) * 41.25);
      pts << buf;
      const int32_t id = int32_t((int64_t(i) * 7919) % kRows) + 1;
      snprintf(buf, sizeof buf, "%d,\"place \"\"%d\"\"\",k%d,C%05d,note %d\n", id, id % 997, id % 7,
               id, id % 13);
      tab << buf;
    }
    if (!pts.flush() || !tab.flush()) return false;
  }
  TgobArray g;
  g.addColumn("name", "", ftString);
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t at =
        g.add(o_point, Txyvalues{{400000 + (i % 1000) * 37.5, 200000 + (i / 1000) * 41.25}});
    g.getItem(at)->setcol(col_id, std::to_string(i + 1));
    g.getItem(at)->setcol(0, "object " + std::to_string(i));
  }
  TwriteDra w;
  if (!w.write(g, dir + "attr_drawing.dra")) return false;
  return run("ogr2ogr -q -f GPKG -a_srs EPSG:27700 -oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y "
             "-nln drawing '" +
             dir + "attr_points.gpkg' '" + dir + "attr_points.csv'");
}

// Ours: the drawing file read, the table opened, the columns imported.
bool ours(const std::string& dir, Values* out) {
  TgobArray g;
  TreadDra2 r;
  if (!r.Read(g, dir + "attr_drawing.dra")) return false;
  Tdata t;
  t.setname(dir + "attr_table.csv");
  if (t.getRecords() != kRows) return false;
  const int32_t n = dataImportColumns(g, t, col_id, 0, TiList{1, 2, 3});
  if (n != kRows) return false;
  if (out) {
    // "name" was a column of the drawing: it takes the table's values
    const int32_t name = g.columns().indexOf("name");
    const int32_t kind = g.columns().indexOf("kind"), code = g.columns().indexOf("code");
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob& ob = *g.getItem(i);
      (*out)[ob.getcol(col_id)] = ob.getcol(name) + "|" + ob.getcol(kind) + "|" + ob.getcol(code);
    }
  }
  return true;
}

// GDAL: the table into a fresh copy of the points' GeoPackage, indexed,
// joined; `elapsed` from after the copy.
bool gdal(const std::string& dir, Values* out, double& elapsed) {
  const std::string gpkg = dir + "attr_join.gpkg";
  fs::remove(gpkg);
  fs::copy_file(dir + "attr_points.gpkg", gpkg);
  const auto t0 = std::chrono::steady_clock::now();
  GDALDatasetH csv = GDALOpenEx((dir + "attr_table.csv").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                nullptr, nullptr, nullptr);
  GDALDatasetH dst =
      GDALOpenEx(gpkg.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
  if (!csv || !dst) return false;
  const char* args[] = {"-nln", "tab", nullptr};
  GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(const_cast<char**>(args), nullptr);
  int bad = 0;
  GDALDatasetH done = GDALVectorTranslate(nullptr, dst, 1, &csv, o, &bad);
  GDALVectorTranslateOptionsFree(o);
  GDALClose(csv);
  if (!done || bad) return false;
  GDALDatasetReleaseResultSet(
      dst, GDALDatasetExecuteSQL(dst, "CREATE INDEX tab_id ON tab(id)", nullptr, nullptr));
  OGRLayerH rows = GDALDatasetExecuteSQL(
      dst,
      "SELECT d.id, d.geom, t.name, t.kind, t.code FROM drawing d LEFT JOIN tab t ON t.id = d.id",
      nullptr, nullptr);
  if (!rows) return false;
  int64_t n = 0;
  double sum = 0;
  while (OGRFeatureH f = OGR_L_GetNextFeature(rows)) {
    ++n;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) sum += OGR_G_GetX(geom, 0);
    const std::string v = std::string(OGR_F_GetFieldAsString(f, 1)) + "|" +
                          OGR_F_GetFieldAsString(f, 2) + "|" + OGR_F_GetFieldAsString(f, 3);
    if (out) (*out)[OGR_F_GetFieldAsString(f, 0)] = v;
    OGR_F_Destroy(f);
  }
  GDALDatasetReleaseResultSet(dst, rows);
  GDALClose(dst);
  elapsed = seconds(t0);
  return n == kRows && sum > 0;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  std::string dir = argc > 1 ? argv[1] : fs::temp_directory_path().string();
  if (dir.back() != '/') dir += '/';
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  fs::create_directories(dir);
  registerCsvTables();
  GDALAllRegister();
  if (!makeFiles(dir)) {
    fprintf(stderr, "cannot make the files in %s\n", dir.c_str());
    return 1;
  }
  Values a, b;
  double elapsed = 0;
  if (!ours(dir, &a) || !gdal(dir, &b, elapsed)) {
    fprintf(stderr, "a run failed\n");
    return 1;
  }
  if (a != b) {
    size_t shown = 0;
    for (const auto& [id, v] : a)
      if (b[id] != v && shown++ < 3)
        fprintf(stderr, "id %s: ours '%s', GDAL '%s'\n", id.c_str(), v.c_str(), b[id].c_str());
    fprintf(stderr, "the results differ (%zu and %zu objects)\n", a.size(), b.size());
    return 1;
  }
  printf("validated: %zu objects, each object's three values equal\n", a.size());
  std::vector<double> tOurs, tGdal;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (!ours(dir, nullptr)) return 1;
    tOurs.push_back(seconds(t0));
    if (!gdal(dir, nullptr, elapsed)) return 1;
    tGdal.push_back(elapsed);
  }
  printf("median of %d: ours %.3f s, GDAL (translate, index, LEFT JOIN) %.3f s, "
         "ours / GDAL %.2f (target <= 2)\n",
         rounds, median(tOurs), median(tGdal), median(tOurs) / median(tGdal));
  return 0;
}
