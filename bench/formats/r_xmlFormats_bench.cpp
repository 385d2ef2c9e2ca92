// The GPX, KML and OpenStreetMap readers against OGR (GDAL's C API, in the
// same process): files of 100,000 points and of 100,000 lines of 20 points,
// made by ogr2ogr from CSV, and an OpenStreetMap file of 100,000 named ways
// over a million nodes, written here and normalised by `osmium sort`. Each
// is read by Tgpx / Tkml / Tosm into a drawing and by OGR fetching every
// geometry's points and every field (the OSM file through the data set's
// own feature loop, OGR's way for that driver). Both are checked to find
// the same features and coordinate sums before timing; rounds alternate
// ours and OGR's, and the medians and their ratio are printed for each file.
//
//   r_xmlFormats_bench [folder] [rounds] [only]   (only: run the cases whose name holds it)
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

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"
#include "formats/r_osm.h"

using namespace korvane;

namespace {

constexpr int kXmlBenchFeatures = 100000;

struct XmlBenchResult {
  long features = 0;
  double sum = 0;
  long textBytes = 0;
};

bool xmlBenchCsv(const std::string& file, bool lines) {
  std::ofstream f(file);
  f << "name,WKT\n";
  char b[64];
  for (int i = 0; i < kXmlBenchFeatures; ++i) {
    f << "\"feature " << i << "\",\"";
    const double x = -3 + (i % 1000) * 0.001, y = 51 + (i / 1000) * 0.001;
    if (!lines) {
      std::snprintf(b, sizeof b, "POINT (%.6f %.6f)", x, y);
      f << b;
    } else {
      f << "LINESTRING (";
      for (int k = 0; k < 20; ++k) {
        std::snprintf(b, sizeof b, "%s%.6f %.6f", k ? "," : "", x + k * 1e-5, y + k * 2e-5);
        f << b;
      }
      f << ")";
    }
    f << "\"\n";
  }
  return bool(f);
}

XmlBenchResult xmlBenchOurs(const std::string& file, bool kml) {
  XmlBenchResult r;
  TgobArray g;
  if (kml) {
    Tkml k;
    if (!k.doImport(g, file)) return r;
  } else {
    Tgpx x;
    if (!x.read(g, file)) return r;
  }
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    ++r.features;
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y;
    r.textBytes += long(ob->caption().size());
  }
  return r;
}

XmlBenchResult xmlBenchOgr(const std::string& file, const char* layerName) {
  XmlBenchResult r;
  OGRDataSourceH ds = OGROpen(file.c_str(), 0, nullptr);
  if (!ds) return r;
  OGRLayerH layer = layerName ? OGR_DS_GetLayerByName(ds, layerName) : OGR_DS_GetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  const int nf = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
  const int nameField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "name") >= 0
                            ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "name")
                            : OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "Name");
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      const int n = OGR_G_GetPointCount(geom);
      for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k);
    }
    for (int i = 0; i < nf; ++i) {
      const char* s = OGR_F_GetFieldAsString(f, i);
      if (i == nameField) r.textBytes += long(std::strlen(s));
    }
    OGR_F_Destroy(f);
  }
  OGR_DS_Destroy(ds);
  return r;
}

constexpr int kXmlBenchOsmNodesPerWay = 10;

// 100,000 ways of ten nodes each, named and tagged as streets, written ways
// first and nodes from the last, so that `osmium sort` has work to do.
bool xmlBenchOsm(const std::string& raw, const std::string& sorted) {
  {
    std::ofstream f(raw);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"bench\">\n";
    for (int w = kXmlBenchFeatures; w-- > 0;) {
      f << " <way id=\"" << w + 1 << "\" version=\"1\">\n";
      for (int k = 0; k < kXmlBenchOsmNodesPerWay; ++k)
        f << "  <nd ref=\"" << w * kXmlBenchOsmNodesPerWay + k + 1 << "\"/>\n";
      f << "  <tag k=\"highway\" v=\"residential\"/>\n  <tag k=\"name\" v=\"street " << w
        << "\"/>\n </way>\n";
    }
    char b[160];
    for (int n = kXmlBenchFeatures * kXmlBenchOsmNodesPerWay; n-- > 0;) {
      const int w = n / kXmlBenchOsmNodesPerWay, k = n % kXmlBenchOsmNodesPerWay;
      std::snprintf(b, sizeof b, " <node id=\"%d\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                    n + 1, 51 + (w / 1000) * 0.001 + k * 2e-5, -3 + (w % 1000) * 0.001 + k * 1e-5);
      f << b;
    }
    f << "</osm>\n";
    if (!f) return false;
  }
  std::filesystem::remove(sorted);
  const std::string cmd = "osmium sort --no-progress -o '" + sorted + "' '" + raw + "'";
  return std::system(cmd.c_str()) == 0;
}

XmlBenchResult xmlBenchOursOsm(const std::string& file) {
  XmlBenchResult r;
  TgobArray g;
  Tosm o;
  if (!o.doImport(g, file)) return r;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    ++r.features;
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part) r.sum += p.x + p.y;
    r.textBytes += long(ob->caption().size());
  }
  return r;
}

XmlBenchResult xmlBenchOgrOsm(const std::string& file) {
  XmlBenchResult r;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) return r;
  OGRLayerH layer = nullptr;
  while (OGRFeatureH f = GDALDatasetGetNextFeature(ds, &layer, nullptr, nullptr, nullptr)) {
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    const int nf = OGR_FD_GetFieldCount(defn), nameField = OGR_FD_GetFieldIndex(defn, "name");
    ++r.features;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      const int n = OGR_G_GetPointCount(geom);
      for (int k = 0; k < n; ++k) r.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k);
    }
    for (int i = 0; i < nf; ++i) {
      const char* s = OGR_F_GetFieldAsString(f, i);
      if (i == nameField) r.textBytes += long(std::strlen(s));
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return r;
}

double xmlBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  GDALAllRegister();
  struct Case {
    const char* name;
    bool lines, kml;
    const char* driver;
    const char* layer;
  } cases[] = {{"GPX points", false, false, "GPX", "waypoints"},
               {"GPX lines", true, false, "GPX", "routes"},
               {"KML points", false, true, "KML", nullptr},
               {"KML lines", true, true, "KML", nullptr}};
  const std::string only = argc > 3 ? argv[3] : "";
  int status = 0;
  for (const Case& c : cases) {
    if (std::string(c.name).find(only) == std::string::npos) continue;
    const std::string csv = folder + "/xml_bench.csv";
    const std::string file = folder + "/xml_bench" + (c.kml ? ".kml" : ".gpx");
    std::filesystem::remove(file);
    if (!xmlBenchCsv(csv, c.lines)) return 1;
    const std::string cmd = std::string("ogr2ogr -f ") + c.driver + " '" + file + "' '" + csv +
                            "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt " +
                            (c.lines ? "LINESTRING" : "POINT") +
                            (c.kml ? " -dsco NameField=name" : "");
    if (std::system(cmd.c_str()) != 0) return 1;
    const XmlBenchResult a = xmlBenchOurs(file, c.kml), b = xmlBenchOgr(file, c.layer);
    if (a.features != kXmlBenchFeatures || a.features != b.features ||
        std::fabs(a.sum - b.sum) > 1e-6 * std::fabs(b.sum) || a.textBytes != b.textBytes) {
      std::fprintf(stderr, "%s: the readers disagree: %ld/%.6f/%ld against %ld/%.6f/%ld\n", c.name,
                   a.features, a.sum, a.textBytes, b.features, b.sum, b.textBytes);
      status = 1;
      continue;
    }
    std::vector<double> ta, tb;
    for (int i = 0; i < rounds; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      xmlBenchOurs(file, c.kml);
      auto t1 = std::chrono::steady_clock::now();
      xmlBenchOgr(file, c.layer);
      auto t2 = std::chrono::steady_clock::now();
      ta.push_back(std::chrono::duration<double>(t1 - t0).count());
      tb.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ma = xmlBenchMedian(ta), mo = xmlBenchMedian(tb);
    std::printf("%s: ours %.3f s, OGR %.3f s, ratio %.3f (median of %d)\n", c.name, ma, mo, ma / mo,
                rounds);
    std::filesystem::remove(file);
    std::filesystem::remove(csv);
  }
  if (std::string("OSM ways").find(only) == std::string::npos) return status;
  const std::string raw = folder + "/xml_bench_raw.osm", osm = folder + "/xml_bench.osm";
  if (!xmlBenchOsm(raw, osm)) return 1;
  std::filesystem::remove(raw);
  const XmlBenchResult a = xmlBenchOursOsm(osm), b = xmlBenchOgrOsm(osm);
  if (a.features != kXmlBenchFeatures || a.features != b.features ||
      std::fabs(a.sum - b.sum) > 1e-6 * std::fabs(b.sum) || a.textBytes != b.textBytes) {
    std::fprintf(stderr, "OSM ways: the readers disagree: %ld/%.6f/%ld against %ld/%.6f/%ld\n",
                 a.features, a.sum, a.textBytes, b.features, b.sum, b.textBytes);
    status = 1;
  } else {
    std::vector<double> ta, tb;
    for (int i = 0; i < rounds; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      xmlBenchOursOsm(osm);
      auto t1 = std::chrono::steady_clock::now();
      xmlBenchOgrOsm(osm);
      auto t2 = std::chrono::steady_clock::now();
      ta.push_back(std::chrono::duration<double>(t1 - t0).count());
      tb.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ma = xmlBenchMedian(ta), mo = xmlBenchMedian(tb);
    std::printf("OSM ways: ours %.3f s, OGR %.3f s, ratio %.3f (median of %d)\n", ma, mo, ma / mo,
                rounds);
  }
  std::filesystem::remove(osm);
  return status;
}
