// Writing 100,000 polygons (every tenth with a hole) with three fields as a
// shapefile: TwriteSHP::Write from a drawing against OGR (GDAL's C API, in
// the same process) writing the same features, made beforehand, through
// OGR_L_CreateFeature. Both sets are read back with OGR and checked to hold
// the same geometries and values before timing. Rounds alternate ours and
// OGR's; the medians and their ratio are printed.
//
//   r_shp_write_bench [folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <ogr_api.h>
#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include "foundation/r_base.h"
#include "formats/r_shp.h"

using namespace korvane;

namespace {

constexpr int32_t kPolygons = 100000;

double cornerOf(int32_t i, int axis) {
  return 400000.0 + (i % 1000) * 40.0 + axis * 100000.0 + (i / 1000) * 0.5;
}

TpolyXyValues ringsOf(int32_t i) {
  const double x = cornerOf(i, 0), y = cornerOf(i, 1);
  TpolyXyValues r = {{{x, y}, {x, y + 30}, {x + 30, y + 30}, {x + 30, y}, {x, y}}};
  if (i % 10 == 0)
    r.push_back(
        {{x + 10, y + 10}, {x + 20, y + 10}, {x + 20, y + 20}, {x + 10, y + 20}, {x + 10, y + 10}});
  return r;
}

std::string nameOf(int32_t i) {
  return "parcel " + std::to_string(i % 9973);
}

std::string valueOf(int32_t i) {
  char b[32];
  snprintf(b, sizeof b, "%.3f", (i % 100000) * 0.125 - 999.999);
  return b;
}

void makeDrawing(TgobArray& g) {
  g.addColumn("ID", "", ftInteger);
  g.addColumn("NAME", "", ftString);
  g.addColumn("VALUE", "", ftFloat);
  Tcolumns& c = g.getColumns();
  c.getitem(0)->dbfwidth = 9;
  c.getitem(1)->dbfwidth = 20;
  c.getitem(2)->dbfwidth = 16;
  c.getitem(2)->decplaces = 3;
  for (int32_t i = 0; i < kPolygons; ++i) {
    const int32_t k = g.add(o_polyGon, ringsOf(i));
    Tgob& ob = *g.a[size_t(k)];
    ob.getDataList() = {std::to_string(i), nameOf(i), valueOf(i)};
  }
  g.updateBounds();
}

std::vector<OGRFeatureH> makeFeatures(OGRFeatureDefnH defn) {
  std::vector<OGRFeatureH> fs;
  fs.reserve(kPolygons);
  for (int32_t i = 0; i < kPolygons; ++i) {
    OGRFeatureH f = OGR_F_Create(defn);
    OGR_F_SetFieldInteger(f, 0, i);
    OGR_F_SetFieldString(f, 1, nameOf(i).c_str());
    OGR_F_SetFieldDouble(f, 2, std::stod(valueOf(i)));
    OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
    for (const Txyvalues& r : ringsOf(i)) {
      OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
      for (const xyrec& p : r) OGR_G_AddPoint_2D(ring, p.x, p.y);
      OGR_G_AddGeometryDirectly(poly, ring);
    }
    OGR_F_SetGeometryDirectly(f, poly);
    fs.push_back(f);
  }
  return fs;
}

void removeSet(const std::string& shp) {
  const std::string stem = shp.substr(0, shp.size() - 4);
  for (const char* e : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) std::filesystem::remove(stem + e);
}

bool writeOgr(const std::string& shp, const std::vector<OGRFeatureH>& fs) {
  removeSet(shp);
  OGRSFDriverH drv = OGRGetDriverByName("ESRI Shapefile");
  OGRDataSourceH ds = OGR_Dr_CreateDataSource(drv, shp.c_str(), nullptr);
  if (!ds) return false;
  OGRLayerH l = OGR_DS_CreateLayer(ds, "o", nullptr, wkbPolygon, nullptr);
  OGRFieldDefnH id = OGR_Fld_Create("ID", OFTInteger);
  OGR_Fld_SetWidth(id, 9);
  OGRFieldDefnH name = OGR_Fld_Create("NAME", OFTString);
  OGR_Fld_SetWidth(name, 20);
  OGRFieldDefnH value = OGR_Fld_Create("VALUE", OFTReal);
  OGR_Fld_SetWidth(value, 16);
  OGR_Fld_SetPrecision(value, 3);
  for (OGRFieldDefnH d : {id, name, value}) {
    OGR_L_CreateField(l, d, TRUE);
    OGR_Fld_Destroy(d);
  }
  bool ok = true;
  for (OGRFeatureH f : fs) {
    OGR_F_SetFID(f, OGRNullFID);
    ok = ok && OGR_L_CreateFeature(l, f) == OGRERR_NONE;
  }
  OGR_DS_Destroy(ds);
  return ok;
}

// Every feature's geometry as WKT and its values, as OGR reads them.
std::vector<std::string> readBack(const std::string& shp) {
  std::vector<std::string> out;
  OGRDataSourceH ds = OGROpen(shp.c_str(), FALSE, nullptr);
  if (!ds) return out;
  OGRLayerH l = OGR_DS_GetLayer(ds, 0);
  OGR_L_ResetReading(l);
  while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
    char* wkt = nullptr;
    OGR_G_ExportToWkt(OGR_F_GetGeometryRef(f), &wkt);
    std::string s = wkt ? wkt : "";
    CPLFree(wkt);
    for (int i = 0; i < OGR_F_GetFieldCount(f); ++i)
      s += std::string("|") + OGR_F_GetFieldAsString(f, i);
    out.push_back(s);
    OGR_F_Destroy(f);
  }
  OGR_DS_Destroy(ds);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  OGRRegisterAll();
  const std::string ours = dir + "/r_shp_write_bench_ours.shp";
  const std::string theirs = dir + "/r_shp_write_bench_ogr.shp";
  TgobArray g;
  makeDrawing(g);
  OGRFeatureDefnH defn = OGR_FD_Create("o");
  OGR_FD_Reference(defn); // kept past the features
  OGRFieldDefnH fd[3] = {OGR_Fld_Create("ID", OFTInteger), OGR_Fld_Create("NAME", OFTString),
                         OGR_Fld_Create("VALUE", OFTReal)};
  for (OGRFieldDefnH d : fd) {
    OGR_FD_AddFieldDefn(defn, d);
    OGR_Fld_Destroy(d);
  }
  const std::vector<OGRFeatureH> fs = makeFeatures(defn);
  auto writeOurs = [&] {
    TwriteSHP w;
    w.withDefaultColumns = false;
    w.isUK = false;
    return w.Write(g, ours);
  };
  if (!writeOurs() || !writeOgr(theirs, fs)) {
    std::fprintf(stderr, "a set could not be written\n");
    return 1;
  }
  const std::vector<std::string> a = readBack(ours), b = readBack(theirs);
  if (a.size() != size_t(kPolygons) || a != b) {
    size_t i = 0;
    while (i < std::min(a.size(), b.size()) && a[i] == b[i]) ++i;
    std::fprintf(
        stderr, "the sets differ (%zu and %zu features; first difference at %zu)\n%s\n%s\n",
        a.size(), b.size(), i, i < a.size() ? a[i].c_str() : "", i < b.size() ? b[i].c_str() : "");
    return 1;
  }
  std::vector<double> tOurs, tOgr;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    writeOurs();
    auto t1 = std::chrono::steady_clock::now();
    writeOgr(theirs, fs);
    auto t2 = std::chrono::steady_clock::now();
    tOurs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    tOgr.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double mo = median(tOurs), mg = median(tOgr);
  std::printf("shapefile write, %d polygons with 3 fields, median of %d rounds\n", kPolygons,
              rounds);
  std::printf("  ours (TwriteSHP::Write)   %8.1f ms\n", mo);
  std::printf("  OGR (OGR_L_CreateFeature) %8.1f ms\n", mg);
  std::printf("  ratio ours / OGR          %8.2f\n", mo / mg);
  for (OGRFeatureH f : fs) OGR_F_Destroy(f);
  OGR_FD_Release(defn);
  removeSet(ours);
  removeSet(theirs);
  return 0;
}
