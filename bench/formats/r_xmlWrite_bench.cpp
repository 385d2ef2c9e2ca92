// The GPX, KML and OpenStreetMap writers against OGR (GDAL's C API, in the
// same process): 100,000 named points, then 100,000 named lines of 20
// points, in degrees. Ours writes from a drawing (TgpxWrite, TkmlWrite,
// TosmWrite, each with its save); OGR writes the same features, made
// beforehand, through OGR_L_CreateFeature with its GPX and KML drivers.
// OGR cannot write OpenStreetMap XML, so the OSM writer is measured against
// OGR's GML writer, its nearest XML vector writer, on the same features.
// Every file is read back with OGR first and must give the drawing's
// features, names and coordinate sums. Rounds alternate ours and OGR's; the
// medians and their ratio are printed.
//
//   r_xmlWrite_bench [folder] [rounds] [only]   (only: run the cases whose name holds it)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"
#include "formats/r_osm.h"

using namespace korvane;

namespace {

constexpr int kXmlWriteFeatures = 100000;
constexpr int kXmlWriteLinePoints = 20;

struct XmlWriteSums {
  long features = 0;
  long points = 0;
  double sum = 0;
  long nameBytes = 0;
};

xyrec xmlWritePoint(int i, int k) {
  return {-3 + (i % 1000) * 0.001 + k * 1e-5, 51 + (i / 1000) * 0.001 + k * 2e-5};
}

std::string xmlWriteName(int i) {
  return "feature " + std::to_string(i);
}

void xmlWriteDrawing(TgobArray& g, bool lines, XmlWriteSums& s) {
  for (int i = 0; i < kXmlWriteFeatures; ++i) {
    int32_t k;
    if (!lines) {
      const xyrec p = xmlWritePoint(i, 0);
      k = g.addPoint(p.x, p.y);
    } else {
      Txyvalues part;
      for (int j = 0; j < kXmlWriteLinePoints; ++j) part.push_back(xmlWritePoint(i, j));
      k = g.add(o_line, part);
    }
    Tgob* ob = g.getItem(k);
    ob->fcaption = xmlWriteName(i);
    ++s.features;
    s.nameBytes += long(ob->fcaption.size());
    for (const xyrec& p : ob->xy[0]) s.sum += p.x + p.y, ++s.points;
  }
  g.updateBounds();
}

std::vector<OGRFeatureH> xmlWriteFeatures(OGRFeatureDefnH defn, bool lines) {
  std::vector<OGRFeatureH> fs;
  fs.reserve(kXmlWriteFeatures);
  for (int i = 0; i < kXmlWriteFeatures; ++i) {
    OGRFeatureH f = OGR_F_Create(defn);
    OGR_F_SetFieldString(f, OGR_FD_GetFieldIndex(defn, "name"), xmlWriteName(i).c_str());
    OGRGeometryH geom = OGR_G_CreateGeometry(lines ? wkbLineString : wkbPoint);
    for (int j = 0; j < (lines ? kXmlWriteLinePoints : 1); ++j) {
      const xyrec p = xmlWritePoint(i, j);
      if (lines)
        OGR_G_AddPoint_2D(geom, p.x, p.y);
      else
        OGR_G_SetPoint_2D(geom, 0, p.x, p.y);
    }
    OGR_F_SetGeometryDirectly(f, geom);
    fs.push_back(f);
  }
  return fs;
}

enum XmlWriteFormat { xwGpx, xwKml, xwOsm };

bool xmlWriteOurs(XmlWriteFormat fmt, TgobArray& g, const std::string& file) {
  if (fmt == xwGpx) {
    TgpxWrite w(file);
    w.write(g, -1, -1, -1);
    return w.save();
  }
  if (fmt == xwKml) {
    TkmlWrite w(file, "bench", "bench");
    w.write(g, -1, -1, -1);
    return w.save();
  }
  TosmWrite w(file);
  w.write(g);
  return w.save();
}

// A new data source holding one layer with the field "name", as OGR's
// driver for the format makes it; null when it cannot be made.
OGRDataSourceH xmlWriteOgrOpen(XmlWriteFormat fmt, bool lines, const std::string& file,
                               OGRLayerH& l) {
  std::filesystem::remove(file);
  std::filesystem::remove(std::filesystem::path(file).replace_extension(".xsd"));
  const char* driver = fmt == xwGpx ? "GPX" : fmt == xwKml ? "KML" : "GML";
  char* dsco[] = {const_cast<char*>("NameField=name"), nullptr};
  OGRDataSourceH ds = OGR_Dr_CreateDataSource(OGRGetDriverByName(driver), file.c_str(),
                                              fmt == xwKml ? dsco : nullptr);
  if (!ds) return nullptr;
  const char* layerName = fmt == xwGpx ? (lines ? "routes" : "waypoints") : "features";
  l = OGR_DS_CreateLayer(ds, layerName, nullptr, lines ? wkbLineString : wkbPoint, nullptr);
  if (!l) {
    OGR_DS_Destroy(ds);
    return nullptr;
  }
  // GPX layers have their fixed fields, "name" among them
  if (fmt != xwGpx) {
    OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
    OGR_L_CreateField(l, name, TRUE);
    OGR_Fld_Destroy(name);
  }
  return ds;
}

bool xmlWriteOgr(XmlWriteFormat fmt, bool lines, const std::vector<OGRFeatureH>& fs,
                 const std::string& file) {
  OGRLayerH l = nullptr;
  OGRDataSourceH ds = xmlWriteOgrOpen(fmt, lines, file, l);
  if (!ds) return false;
  bool ok = true;
  for (OGRFeatureH f : fs) {
    OGR_F_SetFID(f, OGRNullFID);
    ok = ok && OGR_L_CreateFeature(l, f) == OGRERR_NONE;
  }
  OGR_DS_Destroy(ds);
  return ok;
}

// The features of the named layers (all when none is named) as OGR reads
// the file back.
XmlWriteSums xmlWriteReadBack(const std::string& file, const std::vector<std::string>& layers) {
  XmlWriteSums s;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) return s;
  OGRLayerH layer = nullptr;
  while (OGRFeatureH f = GDALDatasetGetNextFeature(ds, &layer, nullptr, nullptr, nullptr)) {
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    if (!layers.empty() &&
        std::find(layers.begin(), layers.end(), OGR_L_GetName(layer)) == layers.end()) {
      OGR_F_Destroy(f);
      continue;
    }
    int nameField = OGR_FD_GetFieldIndex(defn, "name");
    if (nameField < 0) nameField = OGR_FD_GetFieldIndex(defn, "Name");
    ++s.features;
    if (nameField >= 0) s.nameBytes += long(std::strlen(OGR_F_GetFieldAsString(f, nameField)));
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
      const int n = OGR_G_GetPointCount(geom);
      for (int k = 0; k < n; ++k) s.sum += OGR_G_GetX(geom, k) + OGR_G_GetY(geom, k), ++s.points;
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return s;
}

bool xmlWriteAgrees(const char* what, const XmlWriteSums& got, const XmlWriteSums& want) {
  if (got.features == want.features && got.points == want.points &&
      got.nameBytes == want.nameBytes &&
      std::fabs(got.sum - want.sum) <= 1e-6 * std::fabs(want.sum))
    return true;
  std::fprintf(stderr, "%s: read back %ld/%ld/%.6f/%ld, drawn %ld/%ld/%.6f/%ld\n", what,
               got.features, got.points, got.sum, got.nameBytes, want.features, want.points,
               want.sum, want.nameBytes);
  return false;
}

double xmlWriteMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  GDALAllRegister();
  // new objects have negative ids, which OGR's own node index does not take
  CPLSetConfigOption("OSM_USE_CUSTOM_INDEXING", "NO");
  struct Case {
    const char* name;
    XmlWriteFormat fmt;
    bool lines;
    const char* ext;
    const char* peerExt;
  } cases[] = {{"GPX points", xwGpx, false, ".gpx", ".gpx"},
               {"GPX lines", xwGpx, true, ".gpx", ".gpx"},
               {"KML points", xwKml, false, ".kml", ".kml"},
               {"KML lines", xwKml, true, ".kml", ".kml"},
               {"OSM points (OGR: GML)", xwOsm, false, ".osm", ".gml"},
               {"OSM lines (OGR: GML)", xwOsm, true, ".osm", ".gml"}};
  const std::string only = argc > 3 ? argv[3] : "";
  int status = 0;
  for (const Case& c : cases) {
    if (std::string(c.name).find(only) == std::string::npos) continue;
    const std::string ours = folder + "/xml_write_bench_ours" + c.ext;
    const std::string theirs = folder + "/xml_write_bench_ogr" + c.peerExt;
    TgobArray g;
    XmlWriteSums want;
    xmlWriteDrawing(g, c.lines, want);
    // the features are made on the layer definition the driver gives, so
    // their fields stand where its writer looks for them
    OGRLayerH scratchLayer = nullptr;
    OGRDataSourceH scratch = xmlWriteOgrOpen(c.fmt, c.lines, theirs, scratchLayer);
    if (!scratch) {
      std::fprintf(stderr, "%s: OGR cannot make the file\n", c.name);
      return 1;
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(scratchLayer);
    OGR_FD_Reference(defn); // kept past the features and the data source
    OGR_DS_Destroy(scratch);
    const std::vector<OGRFeatureH> fs = xmlWriteFeatures(defn, c.lines);
    auto cleanup = [&] {
      for (OGRFeatureH f : fs) OGR_F_Destroy(f);
      OGR_FD_Release(defn);
      std::filesystem::remove(ours);
      std::filesystem::remove(theirs);
      std::filesystem::remove(std::filesystem::path(theirs).replace_extension(".xsd"));
    };
    if (!xmlWriteOurs(c.fmt, g, ours) || !xmlWriteOgr(c.fmt, c.lines, fs, theirs)) {
      std::fprintf(stderr, "%s: a file could not be written\n", c.name);
      status = 1;
      cleanup();
      continue;
    }
    std::vector<std::string> layers;
    if (c.fmt == xwGpx) layers = {c.lines ? "routes" : "waypoints"};
    if (c.fmt == xwOsm) layers = {c.lines ? "lines" : "points"};
    const bool agree =
        xmlWriteAgrees((std::string(c.name) + ", ours").c_str(), xmlWriteReadBack(ours, layers),
                       want) &
        xmlWriteAgrees(
            (std::string(c.name) + ", OGR's").c_str(),
            xmlWriteReadBack(theirs, c.fmt == xwOsm ? std::vector<std::string>{} : layers), want);
    if (!agree) {
      status = 1;
      cleanup();
      continue;
    }
    std::vector<double> ta, tb;
    for (int i = 0; i < rounds; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      xmlWriteOurs(c.fmt, g, ours);
      auto t1 = std::chrono::steady_clock::now();
      xmlWriteOgr(c.fmt, c.lines, fs, theirs);
      auto t2 = std::chrono::steady_clock::now();
      ta.push_back(std::chrono::duration<double>(t1 - t0).count());
      tb.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double ma = xmlWriteMedian(ta), mo = xmlWriteMedian(tb);
    std::printf("%s write: ours %.3f s, OGR %.3f s, ratio %.3f (median of %d)\n", c.name, ma, mo,
                ma / mo, rounds);
    std::fflush(stdout);
    cleanup();
  }
  return status;
}
