// MasterMap Topography GML into a drawing file (TMasterMap::convert, one
// object held at a time) against GDAL's GML driver reading the same file in
// this process through the OGR C API: opened, and every feature taken with
// its geometry (its extent, so that every coordinate is read) and every
// field's value, in the file's order in one pass where the driver reads its
// layers so, else layer by layer. The synthetic file is written once; its
// ".gfs" is made beforehand by opening it with GDAL, so that both sides read
// the file once. Both are checked to find the same number of features, and
// the same number of each kind, before timing; rounds alternate ours and
// GDAL's, and the medians and their ratio are printed.
//
//   gml_bench [folder] [megabytes] [rounds]
//   gml_bench --convert source.gml target.dra   (the conversion alone, for /usr/bin/time -v)
//   gml_bench --write target.gml megabytes      (the synthetic file alone)
//   gml_bench --open file.dra                   (opens a drawing: indexes it when it has no index)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include "foundation/r_base.h"
#include "drawing/r_Dra.h"
#include "uk/r_gml.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Writes about `bytes` of MasterMap GML: areas with a hole, lines, points
// and texts in turn over a 5 km tile.
void gmlBenchWrite(const std::string& file, uint64_t bytes) {
  std::ofstream f(file, std::ios::binary);
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osgb:FeatureCollection "
       "xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
       "xmlns:gml=\"http://www.opengis.net/gml\" fid=\"bench\">\n";
  char b[2048];
  uint64_t written = 0;
  for (long i = 0; written < bytes; ++i) {
    const double x = 450000 + (i % 5000), y = 200000 + (i / 5000 % 5000) + (i % 7) * 0.25;
    int n = 0;
    switch (i % 4) {
    case 0:
      n = std::snprintf(
          b, sizeof b,
          "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb%ld\"><osgb:featureCode>10021"
          "</osgb:featureCode><osgb:version>3</osgb:version><osgb:theme>Buildings</osgb:theme>"
          "<osgb:calculatedAreaValue>0.81</osgb:calculatedAreaValue><osgb:descriptiveGroup>"
          "Building</osgb:descriptiveGroup><osgb:make>Manmade</osgb:make><osgb:physicalLevel>50"
          "</osgb:physicalLevel><osgb:polygon><gml:Polygon "
          "srsName=\"osgb:BNG\"><gml:outerBoundaryIs>"
          "<gml:LinearRing><gml:coordinates>%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f"
          "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs><gml:innerBoundaryIs>"
          "<gml:LinearRing><gml:coordinates>%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f"
          "</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs></gml:Polygon></osgb:polygon>"
          "</osgb:TopographicArea></osgb:topographicMember>\n",
          i, x, y, x + 0.9, y, x + 0.9, y + 0.9, x, y + 0.9, x, y, x + 0.2, y + 0.2, x + 0.5,
          y + 0.2, x + 0.5, y + 0.5, x + 0.2, y + 0.2);
      break;
    case 1:
      n = std::snprintf(
          b, sizeof b,
          "<osgb:topographicMember><osgb:TopographicLine fid=\"osgb%ld\"><osgb:featureCode>10019"
          "</osgb:featureCode><osgb:version>2</osgb:version><osgb:theme>Buildings</osgb:theme>"
          "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:descriptiveTerm>Outline"
          "</osgb:descriptiveTerm><osgb:physicalPresence>Obstructing</osgb:physicalPresence>"
          "<osgb:make>Manmade</osgb:make><osgb:polyline><gml:LineString srsName=\"osgb:BNG\">"
          "<gml:coordinates>%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f</gml:coordinates>"
          "</gml:LineString></osgb:polyline></osgb:TopographicLine></osgb:topographicMember>\n",
          i, x, y, x + 0.3, y + 0.1, x + 0.6, y + 0.4, x + 0.9, y + 0.2);
      break;
    case 2:
      n = std::snprintf(
          b, sizeof b,
          "<osgb:topographicMember><osgb:TopographicPoint fid=\"osgb%ld\"><osgb:featureCode>10197"
          "</osgb:featureCode><osgb:theme>Terrain and height</osgb:theme><osgb:descriptiveGroup>"
          "Terrain And Height</osgb:descriptiveGroup><osgb:descriptiveTerm>Spot Height"
          "</osgb:descriptiveTerm><osgb:point><gml:Point srsName=\"osgb:BNG\"><gml:coordinates>"
          "%.2f,%.2f</gml:coordinates></gml:Point></osgb:point></osgb:TopographicPoint>"
          "</osgb:topographicMember>\n",
          i, x, y);
      break;
    default:
      n = std::snprintf(
          b, sizeof b,
          "<osgb:cartographicMember><osgb:CartographicText fid=\"osgb%ld\"><osgb:featureCode>"
          "10026</osgb:featureCode><osgb:theme>Buildings</osgb:theme><osgb:anchorPosition>4"
          "</osgb:anchorPosition><osgb:font>2</osgb:font><osgb:height>1.5</osgb:height>"
          "<osgb:orientation>%ld</osgb:orientation><osgb:textString>Mill &amp; Farm %ld"
          "</osgb:textString><osgb:descriptiveGroup>Buildings Or Structure</osgb:descriptiveGroup>"
          "<osgb:point><gml:Point srsName=\"osgb:BNG\"><gml:coordinates>%.2f,%.2f"
          "</gml:coordinates></gml:Point></osgb:point></osgb:CartographicText>"
          "</osgb:cartographicMember>\n",
          i, i % 3600, i, x, y);
      break;
    }
    f.write(b, n);
    written += uint64_t(n);
  }
  f << "</osgb:FeatureCollection>\n";
}

double gmlBenchSeconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long gmlBenchOurs(const std::string& src, const std::string& dra) {
  TMasterMap m;
  if (!m.convert(src, dra)) {
    std::fprintf(stderr, "conversion failed: %s\n", m.err().c_str());
    return -1;
  }
  TfastDra d;
  return d.Open(dra) ? long(d.Count()) : -1;
}

// Counts of features GDAL reads: all, and of each kind (points, lines,
// areas; texts are points too).
struct TgmlBenchCount {
  long all = 0, points = 0, lines = 0, areas = 0;
  double check = 0; // sums of extents and field values, so nothing is left unread
};

void gmlBenchTake(OGRFeatureH f, TgmlBenchCount& n) {
  ++n.all;
  if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
    OGREnvelope e;
    OGR_G_GetEnvelope(g, &e);
    n.check += e.MaxX - e.MinX + e.MaxY - e.MinY;
    switch (wkbFlatten(OGR_G_GetGeometryType(g))) {
    case wkbPoint:
      ++n.points;
      break;
    case wkbLineString:
      ++n.lines;
      break;
    case wkbPolygon:
      ++n.areas;
      break;
    default:
      break;
    }
  }
  OGRFeatureDefnH d = OGR_F_GetDefnRef(f);
  for (int i = 0; i < OGR_FD_GetFieldCount(d); ++i) {
    if (!OGR_F_IsFieldSetAndNotNull(f, i)) continue;
    switch (OGR_Fld_GetType(OGR_FD_GetFieldDefn(d, i))) {
    case OFTInteger:
    case OFTInteger64:
      n.check += double(OGR_F_GetFieldAsInteger64(f, i));
      break;
    case OFTReal:
      n.check += OGR_F_GetFieldAsDouble(f, i);
      break;
    default:
      n.check += double(std::strlen(OGR_F_GetFieldAsString(f, i)));
      break;
    }
  }
}

// GDAL's read of the whole file; `all` is -1 when it cannot be opened.
TgmlBenchCount gmlBenchGdal(const std::string& src) {
  TgmlBenchCount n;
  GDALDatasetH in =
      GDALOpenEx(src.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!in) {
    n.all = -1;
    return n;
  }
  if (GDALDatasetTestCapability(in, ODsCRandomLayerRead)) {
    while (OGRFeatureH f = GDALDatasetGetNextFeature(in, nullptr, nullptr, nullptr, nullptr)) {
      gmlBenchTake(f, n);
      OGR_F_Destroy(f);
    }
  } else {
    for (int i = 0; i < GDALDatasetGetLayerCount(in); ++i) {
      OGRLayerH l = GDALDatasetGetLayer(in, i);
      OGR_L_ResetReading(l);
      while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
        gmlBenchTake(f, n);
        OGR_F_Destroy(f);
      }
    }
  }
  GDALClose(in);
  return n;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  if (argc == 4 && std::string(argv[1]) == "--convert") {
    // Only the conversion, so that its peak memory is what is measured.
    TMasterMap m;
    if (!m.convert(argv[2], argv[3])) {
      std::fprintf(stderr, "conversion failed: %s\n", m.err().c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--write") {
    gmlBenchWrite(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--open") {
    TfastDra d;
    if (!d.Open(argv[2])) {
      std::fprintf(stderr, "cannot open %s\n", argv[2]);
      return 1;
    }
    std::printf("%ld objects\n", long(d.Count()));
    return 0;
  }
  const std::string dir = std::string(argc > 1 ? argv[1] : "/tmp/gml-bench") + "/";
  const uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  fs::create_directories(dir);
  const std::string src = dir + "mm" + std::to_string(mb) + ".gml";
  if (!fs::exists(src)) {
    std::printf("writing %s\n", src.c_str());
    gmlBenchWrite(src, mb << 20);
  }
  GDALAllRegister();
  // The ".gfs" beside the file, so that GDAL's timed reads read it once.
  {
    GDALDatasetH in =
        GDALOpenEx(src.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!in) {
      std::fprintf(stderr, "GDAL cannot open %s\n", src.c_str());
      return 1;
    }
    long n = 0;
    for (int i = 0; i < GDALDatasetGetLayerCount(in); ++i)
      n += long(OGR_L_GetFeatureCount(GDALDatasetGetLayer(in, i), 1));
    GDALClose(in);
    std::printf("GDAL counts %ld features\n", n);
  }
  const std::string dra = dir + "mm.dra";
  const long ours = gmlBenchOurs(src, dra);
  const TgmlBenchCount theirs = gmlBenchGdal(src);
  // Our objects of each kind: areas, lines, and the rest (points and texts).
  long areas = 0, lines = 0, rest = 0;
  {
    TfastDra d;
    Tgob ob;
    if (d.Open(dra))
      while (d.getNext(ob)) {
        const int32_t t = ob.obType();
        (t == o_polyGon ? areas : t == o_line ? lines : rest)++;
      }
  }
  std::printf("objects: ours %ld (%ld areas, %ld lines, %ld points and texts), GDAL %ld (%ld "
              "polygons, %ld lines, %ld points)\n",
              ours, areas, lines, rest, theirs.all, theirs.areas, theirs.lines, theirs.points);
  if (ours < 0 || ours != theirs.all || areas != theirs.areas || lines != theirs.lines ||
      rest != theirs.points) {
    std::fprintf(stderr, "the outputs disagree\n");
    return 1;
  }
  std::vector<double> a, o;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    gmlBenchOurs(src, dra);
    a.push_back(gmlBenchSeconds(t0));
    t0 = std::chrono::steady_clock::now();
    gmlBenchGdal(src);
    o.push_back(gmlBenchSeconds(t0));
    std::printf("round %d: ours %.3f s, GDAL %.3f s\n", r + 1, a.back(), o.back());
  }
  std::sort(a.begin(), a.end());
  std::sort(o.begin(), o.end());
  const double ma = a[a.size() / 2], mo = o[o.size() / 2];
  std::printf("MasterMap GML %llu MB: ours (to a drawing) %.3f s, GDAL (OGR read) %.3f s, ratio "
              "%.3f (median of %d)\n",
              static_cast<unsigned long long>(mb), ma, mo, ma / mo, rounds);
  return 0;
}
