// Writing 100,000 polygons (every tenth with a hole) with three fields as a
// GeoPackage: writeGpkg from a drawing against OGR (GDAL's C API, in the
// same process) writing the same features, made beforehand, through
// OGR_L_CreateFeature in one transaction with its spatial index, as ogr2ogr
// writes them. Both files are read back with OGR and checked to hold the same
// geometries and values before timing. Rounds alternate ours and OGR's; the
// medians and their ratio are printed.
//
//   r_gpkg_write_bench [folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_base.h"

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

bool writeOgr(const std::string& file, const std::vector<OGRFeatureH>& fs) {
  std::filesystem::remove(file);
  GDALDriverH drv = GDALGetDriverByName("GPKG");
  GDALDatasetH ds = drv ? GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
  if (!ds) return false;
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 27700);
  OGRLayerH l = GDALDatasetCreateLayer(ds, "Polygon_1", srs, wkbPolygon, nullptr);
  OSRDestroySpatialReference(srs);
  OGRFieldDefnH fd[3] = {OGR_Fld_Create("ID", OFTInteger), OGR_Fld_Create("NAME", OFTString),
                         OGR_Fld_Create("VALUE", OFTReal)};
  for (OGRFieldDefnH d : fd) {
    OGR_L_CreateField(l, d, TRUE);
    OGR_Fld_Destroy(d);
  }
  bool ok = GDALDatasetStartTransaction(ds, 0) == OGRERR_NONE;
  for (OGRFeatureH f : fs) {
    OGR_F_SetFID(f, OGRNullFID);
    ok = ok && OGR_L_CreateFeature(l, f) == OGRERR_NONE;
  }
  ok = ok && GDALDatasetCommitTransaction(ds) == OGRERR_NONE;
  GDALClose(ds);
  return ok;
}

// Every feature's geometry as WKT and its three values, as OGR reads them.
std::vector<std::string> readBack(const std::string& file) {
  std::vector<std::string> out;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) return out;
  OGRLayerH l = GDALDatasetGetLayerByName(ds, "Polygon_1");
  if (!l) {
    GDALClose(ds);
    return out;
  }
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(l);
  int idx[3];
  const char* names[3] = {"ID", "NAME", "VALUE"};
  for (int k = 0; k < 3; ++k) idx[k] = OGR_FD_GetFieldIndex(defn, names[k]);
  OGR_L_ResetReading(l);
  while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
    OGRGeometryH geom = OGR_F_GetGeometryRef(f);
    // ours may hold a multi-polygon of one member: compare the polygon
    if (geom && OGR_G_GetGeometryType(geom) == wkbMultiPolygon && OGR_G_GetGeometryCount(geom) == 1)
      geom = OGR_G_GetGeometryRef(geom, 0);
    char* wkt = nullptr;
    if (geom) OGR_G_ExportToWkt(geom, &wkt);
    std::string s = wkt ? wkt : "";
    CPLFree(wkt);
    for (int k : idx) s += std::string("|") + (k >= 0 ? OGR_F_GetFieldAsString(f, k) : "?");
    out.push_back(s);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  GDALAllRegister();
  createOs();
  const std::string ours = dir + "/r_gpkg_write_bench_ours.gpkg";
  const std::string theirs = dir + "/r_gpkg_write_bench_ogr.gpkg";
  TgobArray g;
  makeDrawing(g);
  OGRFeatureDefnH defn = OGR_FD_Create("o");
  OGR_FD_Reference(defn); // kept past the features
  // named as the layer's geometry column, which the driver matches by name
  OGR_GFld_SetName(OGR_FD_GetGeomFieldDefn(defn, 0), "geom");
  OGRFieldDefnH fd[3] = {OGR_Fld_Create("ID", OFTInteger), OGR_Fld_Create("NAME", OFTString),
                         OGR_Fld_Create("VALUE", OFTReal)};
  for (OGRFieldDefnH d : fd) {
    OGR_FD_AddFieldDefn(defn, d);
    OGR_Fld_Destroy(d);
  }
  const std::vector<OGRFeatureH> fs = makeFeatures(defn);
  std::string why;
  auto writeOurs = [&] { return writeGpkg(&g, 27700, ours, false, &why); };
  if (!writeOurs() || !writeOgr(theirs, fs)) {
    std::fprintf(stderr, "a file could not be written: %s\n", why.c_str());
    return 1;
  }
  const std::vector<std::string> a = readBack(ours), b = readBack(theirs);
  if (a.size() != size_t(kPolygons) || a != b) {
    size_t i = 0;
    while (i < std::min(a.size(), b.size()) && a[i] == b[i]) ++i;
    std::fprintf(
        stderr, "the files differ (%zu and %zu features; first difference at %zu)\n%s\n%s\n",
        a.size(), b.size(), i, i < a.size() ? a[i].c_str() : "", i < b.size() ? b[i].c_str() : "");
    return 1;
  }
  std::printf("validated: %d features, geometries and values equal in OGR\n", kPolygons);
  std::vector<double> tOurs, tOgr;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    writeOurs();
    auto t1 = std::chrono::steady_clock::now();
    writeOgr(theirs, fs);
    auto t2 = std::chrono::steady_clock::now();
    tOurs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    tOgr.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    std::printf("round %d: ours %.1f ms, OGR %.1f ms\n", r + 1, tOurs.back(), tOgr.back());
  }
  const double mo = median(tOurs), mg = median(tOgr);
  std::printf("GeoPackage write, %d polygons with 3 fields, median of %d rounds\n", kPolygons,
              rounds);
  std::printf("  ours (writeGpkg)          %8.1f ms\n", mo);
  std::printf("  OGR (OGR_L_CreateFeature) %8.1f ms\n", mg);
  std::printf("  ratio ours / OGR          %8.2f\n", mo / mg);
  std::printf("  file sizes: ours %lld bytes, OGR %lld bytes\n",
              (long long)std::filesystem::file_size(ours),
              (long long)std::filesystem::file_size(theirs));
  for (OGRFeatureH f : fs) OGR_F_Destroy(f);
  OGR_FD_Release(defn);
  freeOs();
  return 0;
}
