// The Vector section's import command (read, preview extent, save as a
// drawing file) against GDAL translating the same file in this process
// (GDALVectorTranslate to a GeoPackage without spatial index): a
// 1,000,000-point shapefile kept in its grid, and a synthetic OpenStreetMap
// file of about 100 MB converted to British National Grid (GDAL with
// -t_srs EPSG:27700). Both outputs are checked to hold the same number of
// objects before timing; rounds alternate ours and GDAL's, and the medians
// and their ratio are printed.
//
//   r_vecImport_bench [folder] [rounds] [osm megabytes] [OSTN15 folder]
//
// The converter uses the OSTN15 shifts of the folder given (by default
// /work/shared/data/ostn15 when it exists), else the datum-shift parameters.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "utilities/vector/r_vecImport.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

void writeShpVB(const std::string& file, int32_t n) {
  TgobArray g;
  g.addColumn("n", "", ftInteger);
  g.ignoreUpdateBounds = true;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k =
        g.add(o_point, Txyvalues{{400000.0 + (i % 1000) * 7.25, 300000.0 + (i / 1000) * 5.5}});
    g.getItem(k)->setcol(0, std::to_string(i));
  }
  g.ignoreUpdateBounds = false;
  g.updateBounds();
  TwriteSHP w;
  w.withDefaultColumns = false;
  if (!w.Write(g, o_point, file))
    std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), w.err().c_str());
}

// Named points and open ways of ten nodes over Oxfordshire, until the file
// holds about `bytes`.
void writeOsmVB(const std::string& file, uint64_t bytes, long& pois, long& ways) {
  std::ofstream f(file, std::ios::binary);
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"bench\">\n";
  pois = ways = 0;
  long id = 1;
  uint64_t written = 0;
  char b[256];
  std::vector<long> wayNodes;
  std::string waysText;
  while (written < bytes) {
    wayNodes.clear();
    for (int k = 0; k < 10; ++k) {
      const double lon = -1.5 + (id % 2000) * 0.0004, lat = 51.6 + (id / 2000 % 1000) * 0.0003;
      const int n = std::snprintf(b, sizeof b,
                                  "  <node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                                  id, lat, lon);
      f.write(b, n);
      written += uint64_t(n);
      wayNodes.push_back(id++);
    }
    // One named point.
    const int n =
        std::snprintf(b, sizeof b,
                      "  <node id=\"%ld\" version=\"1\" lat=\"51.7%05ld\" lon=\"-1.2%05ld\">"
                      "<tag k=\"name\" v=\"poi %ld\"/><tag k=\"amenity\" v=\"bench\"/></node>\n",
                      id, id % 100000, (id * 7) % 100000, id);
    f.write(b, n);
    written += uint64_t(n);
    ++id;
    ++pois;
    std::string w = "  <way id=\"" + std::to_string(ways + 1) + "\" version=\"1\">";
    for (long r : wayNodes) w += "<nd ref=\"" + std::to_string(r) + "\"/>";
    w += "<tag k=\"highway\" v=\"residential\"/></way>\n";
    waysText += w;
    written += w.size();
    ++ways;
  }
  f << waysText << "</osm>\n";
}

double secondsVB(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long oursVB(int32_t row, const std::string& src, const std::string& dra, TlatLong2& conv) {
  std::unique_ptr<TgobArray> g;
  TimportSource s;
  std::string why, first;
  if (!importRead(row, src, g, s, why, first)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return -1;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!importExtent(*g, s.isLL, x1, y1, x2, y2)) return -1;
  if (!importSave(*g, dra, s, nullptr, TimportTarget{0, 27700}, conv, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return -1;
  }
  TfastDra d;
  return d.Open(dra) ? long(d.Count()) : -1;
}

long gdalVB(const std::string& src, const std::string& gpkg, bool toBng) {
  fs::remove(gpkg);
  GDALDatasetH in =
      GDALOpenEx(src.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!in) return -1;
  std::vector<char*> args = {const_cast<char*>("-f"), const_cast<char*>("GPKG"),
                             const_cast<char*>("-lco"), const_cast<char*>("SPATIAL_INDEX=NO")};
  if (toBng) {
    args.push_back(const_cast<char*>("-t_srs"));
    args.push_back(const_cast<char*>("EPSG:27700"));
    // The layers the reader fills: named points and lines.
    args.push_back(const_cast<char*>("points"));
    args.push_back(const_cast<char*>("lines"));
  }
  args.push_back(nullptr);
  GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(args.data(), nullptr);
  int err = 0;
  GDALDatasetH out = GDALVectorTranslate(gpkg.c_str(), nullptr, 1, &in, o, &err);
  GDALVectorTranslateOptionsFree(o);
  GDALClose(in);
  if (!out) return -1;
  long n = 0;
  for (int i = 0; i < GDALDatasetGetLayerCount(out); ++i)
    n += long(OGR_L_GetFeatureCount(GDALDatasetGetLayer(out, i), 1));
  GDALClose(out);
  return n;
}

bool runVB(const char* what, int32_t row, const std::string& src, const std::string& dir,
           int rounds, bool toBng, TlatLong2& conv) {
  const std::string dra = dir + "out.dra", gpkg = dir + "out.gpkg";
  const long ours = oursVB(row, src, dra, conv), theirs = gdalVB(src, gpkg, toBng);
  std::printf("%s objects: ours %ld, GDAL %ld\n", what, ours, theirs);
  if (ours < 0 || ours != theirs) {
    std::fprintf(stderr, "the outputs disagree\n");
    return false;
  }
  std::vector<double> a, o;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    oursVB(row, src, dra, conv);
    a.push_back(secondsVB(t0));
    t0 = std::chrono::steady_clock::now();
    gdalVB(src, gpkg, toBng);
    o.push_back(secondsVB(t0));
    std::printf("%s round %d: ours %.3f s, GDAL %.3f s\n", what, r + 1, a.back(), o.back());
  }
  std::sort(a.begin(), a.end());
  std::sort(o.begin(), o.end());
  const double ma = a[a.size() / 2], mo = o[o.size() / 2];
  std::printf("%s: ours %.3f s, GDAL %.3f s, ratio %.3f (median of %d)\n", what, ma, mo, ma / mo,
              rounds);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const std::string dir = std::string(argc > 1 ? argv[1] : "/tmp/vecimport-bench") + "/";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const uint64_t mb = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100;
  fs::create_directories(dir);
  createOs();
  epsgDatabasePath() = KV_EPSG_DB;
  std::string shifts = argc > 4 ? argv[4] : "/work/shared/data/ostn15/";
  if (!fs::exists(shifts)) {
    shifts = dir + "no-ostn/";
    fs::create_directories(shifts);
  }
  if (shifts.back() != '/') shifts += '/';
  ostn = std::make_unique<Tostn15>(shifts);
  std::printf("OSTN15 shifts %s\n", ostn->valid() ? "in use" : "absent: datum-shift parameters");
  GDALAllRegister();
  CPLSetConfigOption("OSM_USE_CUSTOM_INDEXING", "NO");
  const std::string shp = dir + "points.shp", osm = dir + "bench" + std::to_string(mb) + ".osm";
  if (!fs::exists(shp)) writeShpVB(shp, 1000000);
  if (!fs::exists(osm)) {
    long pois = 0, ways = 0;
    writeOsmVB(osm, mb << 20, pois, ways);
    std::printf("wrote %s: %ld named points, %ld ways\n", osm.c_str(), pois, ways);
  }
  TlatLong2& conv = getLL2();
  bool ok = runVB("shapefile 1,000,000 points", file_shp, shp, dir, rounds, false, conv);
  ok = runVB("OSM to British National Grid", file_osm, osm, dir, rounds, true, conv) && ok;
  return ok ? 0 : 1;
}
