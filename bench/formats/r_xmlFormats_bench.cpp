// The GPX and KML readers against OGR (GDAL's C API, in the same process):
// files of 100,000 points and of 100,000 lines of 20 points, made by
// ogr2ogr from CSV, read by Tgpx / Tkml into a drawing and by OGR fetching
// every geometry's points and every field. Both are checked to find the
// same features and coordinate sums before timing; rounds alternate ours and
// OGR's, and the medians and their ratio are printed for each file.
//
//   r_xmlFormats_bench [folder] [rounds]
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

#include <ogr_api.h>

#include "drawing/r_Data.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"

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

double xmlBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  OGRRegisterAll();
  struct Case {
    const char* name;
    bool lines, kml;
    const char* driver;
    const char* layer;
  } cases[] = {{"GPX points", false, false, "GPX", "waypoints"},
               {"GPX lines", true, false, "GPX", "routes"},
               {"KML points", false, true, "KML", nullptr},
               {"KML lines", true, true, "KML", nullptr}};
  int status = 0;
  for (const Case& c : cases) {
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
  return status;
}
