// Drawing files against shapefiles through GDAL's C API in the same process:
// writing N lines and multilines with a name each, reading them back whole,
// opening (the count), and a box query over 5 % of the extent (ours through
// TfastDra's index, OGR's through a spatial filter on a shapefile with a
// ".qix" index made by CREATE SPATIAL INDEX).
//
//   r_Dra_bench [--full] [rounds]   100,000 objects, or 1,000,000 with --full;
//                                   rounds default 5
//   r_Dra_bench --make <file> <n> [<shp>]  only writes the drawing (and the
//                                   same objects as a shapefile), and
//   r_Dra_bench --read <file> <k>   only reads it k times (and frees it), for
//                                   profiling
//   r_Dra_bench --open <file> <k> [<shp>]  only opens it and counts k times;
//                                   with a shapefile of the same objects, OGR's
//                                   open and count in turn, and the medians
//
// Shapefiles hold one geometry type per layer, so the data are lines and
// multilines (MULTILINESTRING in the shapefile). Before anything is timed
// both files are read back and must agree: the object count, the sum of
// every coordinate, the names, and the objects found in the box (ours tests
// the box against each object's bounds, OGR against the lines themselves, so
// only objects whose bounds touch the box but whose lines miss it may
// differ). OGR reads with SHAPE_ENCODING set to "", so that it does not
// recode the ASCII names. Each figure is the median of `rounds` runs, ours and OGR's in
// turn, in this process after a first untimed run of each:
//   write   SaveDraFile (with its index) against OGR creating the shapefile
//           feature by feature in one transaction, then its spatial index;
//   read    ReadDra into a drawing, freed inside the timing, against OGR
//           fetching every feature's points and name, each feature freed;
//   open    TreadDra2::Open and its count against opening the shapefile and
//           asking for the feature count;
//   box     TfastDra's getNext over the box, every object decoded, against
//           OGR's spatially filtered features with their points and names;
//   count   TfastDra's getNext of record indices against OGR's filtered count.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "platform/core/pl_memory.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a read found: objects, the sum of every x and y, and the summed
// lengths of the names.
struct Found {
  int64_t objects = 0, nameChars = 0;
  double sum = 0;
  bool operator==(const Found& o) const {
    return objects == o.objects && nameChars == o.nameChars &&
           std::abs(sum - o.sum) <= 1e-9 * std::max(1.0, std::abs(sum));
  }
};

void addObject(Found& f, const Tgob& ob) {
  ++f.objects;
  for (const Txyvalues& part : ob.xy)
    for (const xyrec& p : part) f.sum += p.x + p.y;
  // The name as the program reads values (getcol, queries, exports): in
  // place, as OGR_F_GetFieldAsString answers from its feature.
  if (ob.fdataList.size() > 0) f.nameChars += int64_t(ob.fdataList.at(0).size());
}

// The test data: `n` lines and multilines (every fourth of two parts) of
// four whole-metre points each, named "n<i>".
void makeData(TgobArray& g, int32_t n) {
  g.addColumn("name", "", ftString);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> px(0, 700000), py(0, 1200000), d(-200, 200);
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::round(px(rng)), y = std::round(py(rng));
    TpolyXyValues parts;
    const int nparts = i % 4 == 0 ? 2 : 1;
    for (int k = 0; k < nparts; ++k) {
      Txyvalues l;
      for (int v = 0; v < 4; ++v) l.push_back({x + std::round(d(rng)), y + std::round(d(rng))});
      parts.push_back(l);
    }
    Tgob* ob = g.a[size_t(g.add(nparts > 1 ? o_multiline : o_line, parts))];
    ob->getDataList()[0] = "n" + std::to_string(i);
  }
  g.updateBounds();
}

// The same objects as a shapefile written by OGR, with its spatial index.
bool writeOgr(TgobArray& g, const std::string& shp) {
  GDALDriverH drv = GDALGetDriverByName("ESRI Shapefile");
  if (!drv) return false;
  if (std::filesystem::exists(shp)) GDALDeleteDataset(drv, shp.c_str());
  GDALDatasetH ds = GDALCreate(drv, shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds) return false;
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 27700);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "out", srs, wkbMultiLineString, nullptr);
  OSRDestroySpatialReference(srs);
  OGRFieldDefnH fd = OGR_Fld_Create("name", OFTString);
  OGR_Fld_SetWidth(fd, 20);
  OGR_L_CreateField(layer, fd, 1);
  OGR_Fld_Destroy(fd);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  bool ok = true;
  for (Tgob* ob : g.a) {
    OGRFeatureH f = OGR_F_Create(defn);
    OGR_F_SetFieldString(f, 0, (*ob->fdataList)[0].c_str());
    OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiLineString);
    for (const Txyvalues& part : ob->xy) {
      OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
      for (const xyrec& p : part) OGR_G_AddPoint_2D(line, p.x, p.y);
      OGR_G_AddGeometryDirectly(multi, line);
    }
    OGR_F_SetGeometryDirectly(f, multi);
    ok = ok && OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
    OGR_F_Destroy(f);
  }
  // The layer takes the file's name, so the index is asked for by that name.
  const std::string index = std::string("CREATE SPATIAL INDEX ON \"") + OGR_L_GetName(layer) + "\"";
  OGRLayerH r = GDALDatasetExecuteSQL(ds, index.c_str(), nullptr, nullptr);
  if (r) GDALDatasetReleaseResultSet(ds, r);
  GDALClose(ds);
  return ok;
}

// Every feature of the shapefile (inside the box when one is given), its
// points and its name fetched, each feature freed.
Found readOgr(const std::string& shp, const double* box = nullptr) {
  Found f;
  GDALDatasetH ds =
      GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return f;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  if (box) OGR_L_SetSpatialFilterRect(layer, box[0], box[1], box[2], box[3]);
  while (OGRFeatureH ft = OGR_L_GetNextFeature(layer)) {
    ++f.objects;
    if (OGRGeometryH geom = OGR_F_GetGeometryRef(ft)) {
      const int parts = OGR_G_GetGeometryCount(geom);
      for (int k = 0; k < std::max(parts, 1); ++k) {
        OGRGeometryH line = parts > 0 ? OGR_G_GetGeometryRef(geom, k) : geom;
        const int n = OGR_G_GetPointCount(line);
        for (int v = 0; v < n; ++v) f.sum += OGR_G_GetX(line, v) + OGR_G_GetY(line, v);
      }
    }
    f.nameChars += int64_t(std::strlen(OGR_F_GetFieldAsString(ft, 0)));
    OGR_F_Destroy(ft);
  }
  GDALClose(ds);
  return f;
}

// The feature count: of the whole file from its header, or of the box.
int64_t countOgr(const std::string& shp, const double* box = nullptr) {
  GDALDatasetH ds =
      GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return -1;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  if (box) OGR_L_SetSpatialFilterRect(layer, box[0], box[1], box[2], box[3]);
  const int64_t n = OGR_L_GetFeatureCount(layer, 1);
  GDALClose(ds);
  return n;
}

Found readOurs(const std::string& dra) {
  Found f;
  auto g = std::make_unique<TgobArray>();
  if (!ReadDra(*g, dra)) return f;
  for (const Tgob* ob : g->a) addObject(f, *ob);
  return f; // the drawing is freed here, inside the timing
}

Found boxOurs(const std::string& dra, const double* b) {
  Found f;
  TfastDra r;
  if (!r.Open(dra)) return f;
  Tgob ob;
  while (r.getNext(ob, b[0], b[1], b[2], b[3])) addObject(f, ob);
  return f;
}

int64_t countOurs(const std::string& dra, const double* b) {
  TfastDra r;
  if (!r.Open(dra)) return -1;
  int64_t n = 0;
  int32_t record = 0;
  while (r.getNext(record, b[0], b[1], b[2], b[3])) ++n;
  return n;
}

struct Row {
  const char* what;
  double ours, peer;
};

// Medians of `rounds` runs of ours and the peer in turn, after one untimed
// run of each.
Row timed(const char* what, int rounds, const std::function<void()>& ours,
          const std::function<void()>& peer) {
  ours();
  peer();
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    a.push_back(secondsOf(ours));
    b.push_back(secondsOf(peer));
  }
  return {what, median(a), median(b)};
}

} // namespace

int main(int argc, char** argv) {
  platform::setHeapForManyBlocks(); // the heap as the program sets it at start
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make") == 0) {
    createOs();
    TgobArray g;
    makeData(g, std::atoi(argv[3]));
    if (argc == 5) {
      GDALAllRegister();
      if (!writeOgr(g, argv[4])) return 1;
    }
    return SaveDraFile(g, argv[2]) ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
    createOs();
    for (int k = std::atoi(argv[3]); k > 0; --k) {
      auto g = std::make_unique<TgobArray>();
      const double t = secondsOf([&] { ReadDra(*g, argv[2]); });
      const long long found = g->getcount();
      const double f = secondsOf([&] { g.reset(); });
      std::printf("%lld objects read in %.3f s, freed in %.3f s\n", found, t, f);
    }
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--open") == 0) {
    createOs();
    GDALAllRegister();
    CPLSetConfigOption("SHAPE_ENCODING", ""); // as in the full run
    uint32_t found = 0;
    const auto ours = [&] {
      TreadDra2 r;
      found = r.Open(argv[2]) ? r.count() : 0;
    };
    const Row row =
        timed("open and count", std::max(1, std::atoi(argv[3])), ours, [&] { countOgr(argv[4]); });
    if (int64_t(found) != countOgr(argv[4])) {
      std::fprintf(stderr, "count: ours %u, OGR %lld\n", found, (long long)countOgr(argv[4]));
      return 1;
    }
    std::printf("%u objects, median of %d rounds: open and count ours %.4f s, OGR %.4f s, "
                "ratio %.2f\n",
                found, std::max(1, std::atoi(argv[3])), row.ours, row.peer, row.ours / row.peer);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--open") == 0) {
    createOs();
    for (int k = std::atoi(argv[3]); k > 0; --k) {
      uint32_t found = 0;
      const double t = secondsOf([&] {
        TreadDra2 r;
        if (r.Open(argv[2])) found = r.count();
      });
      std::printf("%u objects counted in %.4f s\n", found, t);
    }
    return 0;
  }
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const int rounds = std::max(1, argc > 1 + full ? std::atoi(argv[1 + full]) : 5);
  const int32_t n = full ? 1000000 : 100000;
  createOs();
  GDALAllRegister();
  const std::string dir = std::filesystem::temp_directory_path().string() + "/r_Dra_bench-" +
                          std::to_string(std::random_device()()) + "/";
  std::filesystem::create_directories(dir);
  const std::string dra = dir + "out.dra", shp = dir + "out.shp";

  std::vector<Row> rows;
  {
    TgobArray g;
    makeData(g, n);
    bool ok = true;
    rows.push_back(timed(
        "write", std::max(1, rounds / 2), [&] { ok = ok && SaveDraFile(g, dra); },
        [&] { ok = ok && writeOgr(g, shp); }));
    if (!ok) {
      std::fprintf(stderr, "writing failed\n");
      return 1;
    }
  }

  // OGR in its best mode for these all-ASCII names: no recoding of each text
  // from the shapefile's code page (ours passes ASCII through as it is).
  CPLSetConfigOption("SHAPE_ENCODING", "");
  // The checks: both files hold the same objects, and the box finds the same.
  const Found ours = readOurs(dra), peer = readOgr(shp);
  if (!(ours == peer) || ours.objects != n) {
    std::fprintf(stderr, "read back: ours %lld objects sum %.1f names %lld, OGR %lld %.1f %lld\n",
                 (long long)ours.objects, ours.sum, (long long)ours.nameChars,
                 (long long)peer.objects, peer.sum, (long long)peer.nameChars);
    return 1;
  }
  const double w = 700000 * std::sqrt(0.05), h = 1200000 * std::sqrt(0.05);
  const double box[4] = {350000 - w / 2, 600000 - h / 2, 350000 + w / 2, 600000 + h / 2};
  const Found inBox = boxOurs(dra, box), peerBox = readOgr(shp, box);
  const int64_t counted = countOurs(dra, box), peerCounted = countOgr(shp, box);
  if (inBox.objects == 0 || counted != inBox.objects || peerCounted != peerBox.objects ||
      peerBox.objects > inBox.objects ||
      inBox.objects - peerBox.objects > inBox.objects / 100 + 5 || countOgr(shp) != n) {
    std::fprintf(stderr, "box: ours %lld objects (%lld counted), OGR %lld (%lld)\n",
                 (long long)inBox.objects, (long long)counted, (long long)peerBox.objects,
                 (long long)peerCounted);
    return 1;
  }
  std::printf("validated: %d lines and multilines read back equal (points, names); box: ours "
              "%lld, OGR %lld (bounds against lines)\n",
              n, (long long)inBox.objects, (long long)peerBox.objects);

  rows.push_back(timed(
      "read: ReadDra vs every OGR feature", rounds, [&] { readOurs(dra); }, [&] { readOgr(shp); }));
  rows.push_back(timed(
      "open and count", rounds,
      [&] {
        TreadDra2 r;
        if (!r.Open(dra) || r.count() != uint32_t(n)) std::abort();
      },
      [&] { countOgr(shp); }));
  rows.push_back(timed(
      "box: objects decoded", rounds, [&] { boxOurs(dra, box); }, [&] { readOgr(shp, box); }));
  rows.push_back(timed(
      "box: count", rounds, [&] { countOurs(dra, box); }, [&] { countOgr(shp, box); }));

  std::printf("%d objects, median of %d rounds (writes %d):\n", n, rounds, std::max(1, rounds / 2));
  for (const Row& r : rows)
    std::printf("  %-36s ours %8.4f s   OGR %8.4f s   ratio %.2f\n", r.what, r.ours, r.peer,
                r.ours / r.peer);
  std::filesystem::remove_all(dir);
  return 0;
}
