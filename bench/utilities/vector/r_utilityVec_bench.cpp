// The vector utility engine against its peers in the same process, on a
// coverage of GEOS Voronoi cells with attributes:
//  - clip to polygons (602) against GDALVectorTranslate with -clipsrc and
//    against GEOS doing the same clip (an STRtree of the mask, prepared
//    intersections, each feature's pieces unioned), the mask being cells of
//    other random points shrunk by 20 m so that none touch;
//  - clip to a box (601) against GEOSClipByRect of every feature;
//  - removal of identical objects (1023) and keyed merging at n and 2n
//    objects (the time may grow at most 2.2 times).
// Each pair is checked first (area per feature to 1e-9 relative), then timed
// alternately; the medians and their ratios are printed.
//
//   r_utilityVec_bench                     100,000 cells, 1,000 mask cells, 7 runs
//   r_utilityVec_bench --n N --mask M --runs R [--skip-gdal] [--save-log]
//   r_utilityVec_bench --profile 601|602 [--runs R]   only ours, for perf
//   r_utilityVec_bench --only 601|602                 one comparison
#include <gdal.h>
#include <gdal_utils.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_linkBase.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;
using kvbench::median;
using kvbench::timeMs;

namespace {

struct Tfixture {
  kvtopo::Geos geos;
  TgobArray cov;                    // the coverage, columns id and name
  std::vector<GEOSGeometry*> cells; // the same cells in GEOS
  std::unique_ptr<TgobArray> mask;  // shrunk cells
  std::vector<GEOSGeometry*> masks; // the same in GEOS
  double w = 0;
  ~Tfixture() {
    for (GEOSGeometry* g : cells) GEOSGeom_destroy_r(geos.h, g);
    for (GEOSGeometry* g : masks) GEOSGeom_destroy_r(geos.h, g);
  }
};

void makeFixture(Tfixture& f, int n, int m) {
  f.w = std::sqrt(double(n)) * 100;
  kvbench::coverage(f.geos.h, n, f.w, f.w, 7, f.cov, &f.cells);
  // The engine snaps its input to the drawing's coordinate grid first; the
  // peers are given the same snapped cells, so that both do the same work.
  tidyCoordinates(f.cov);
  for (GEOSGeometry* g : f.cells) GEOSGeom_destroy_r(f.geos.h, g);
  f.cells.clear();
  for (int32_t i = 0; i < f.cov.count(); ++i)
    f.cells.push_back(f.geos.polygon(f.cov.getItem(i)->xy));
  f.cov.addColumn("id", "", ftInteger);
  f.cov.addColumn("name", "", ftString);
  for (int32_t i = 0; i < f.cov.count(); ++i) {
    f.cov.getItem(i)->setcol(0, std::to_string(i));
    f.cov.getItem(i)->setcol(1, "cell " + std::to_string(i));
  }
  TgobArray raw;
  std::vector<GEOSGeometry*> rawCells;
  kvbench::coverage(f.geos.h, m, f.w, f.w, 11, raw, &rawCells);
  f.mask = std::make_unique<TgobArray>();
  for (GEOSGeometry* c : rawCells) {
    GEOSGeometry* s = GEOSBuffer_r(f.geos.h, c, -20, 8);
    GEOSGeom_destroy_r(f.geos.h, c);
    if (!s || GEOSGeomTypeId_r(f.geos.h, s) != GEOS_POLYGON || GEOSisEmpty_r(f.geos.h, s)) {
      if (s) GEOSGeom_destroy_r(f.geos.h, s);
      continue;
    }
    TpolyXyValues r = f.geos.rings(s);
    r[0] = kvtopo::clockwise(r[0]);
    f.mask->add(o_polyGon, r);
    f.masks.push_back(s);
  }
  f.mask->updateBounds();
}

// Area per feature id of a drawing's polygons.
std::map<int, double> areasOfOurs(Tfixture& f, TgobArray& g) {
  std::map<int, double> a;
  const int32_t idc = g.columns().indexOf("id");
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_polyGon) continue;
    GEOSGeometry* p = f.geos.polygon(ob->xy);
    a[std::atoi(ob->getcol(idc).c_str())] += f.geos.area(p);
    f.geos.free(p);
  }
  return a;
}

// Areas per feature agree. A piece cut at a crossing may differ from GEOS's
// exact one by its cut length times the distance s the kernel may move a
// point: for the box clip the drawing's coordinate grid (width / 4294967295),
// for the overlay of 602 the vertex tidy's snap of 1 mm, within which it
// joins the vertices of the two drawings. A feature passes when it is within
// 1e-9 of the peer's area or within 10 sqrt(area) s. The count at 1e-9 alone
// is printed too.
bool sameAreas(const char* what, const std::map<int, double>& a, const std::map<int, double>& b,
               double step) {
  int bad = 0, strict = 0;
  double worst = 0;
  for (const auto& [id, v] : b) {
    if (v < 1e-6) continue;
    auto it = a.find(id);
    const double ours = it == a.end() ? 0 : it->second;
    const double d = std::fabs(ours - v);
    worst = std::max(worst, d / v);
    if (d > 1e-9 * v) ++strict;
    if (d > 1e-9 * v && d > 10 * std::sqrt(v) * step) {
      if (bad++ < 5) std::printf("  %s: feature %d area %.12g, peer %.12g\n", what, id, ours, v);
    }
  }
  for (const auto& [id, v] : a)
    if (v > 1e-6 && !b.count(id) && bad++ < 5)
      std::printf("  %s: feature %d only ours (%.12g)\n", what, id, v);
  std::printf("%s: %zu features each; %d beyond 1e-9 relative, largest %.3g; %d beyond the grid "
              "bound\n",
              what, b.size(), strict, worst, bad);
  return bad == 0;
}

// ---- 602 peers ----

std::map<int, double> geosClip(Tfixture& f) {
  GEOSContextHandle_t h = f.geos.h;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
  std::vector<const GEOSPreparedGeometry*> prep;
  for (size_t i = 0; i < f.masks.size(); ++i) {
    prep.push_back(GEOSPrepare_r(h, f.masks[i]));
    GEOSSTRtree_insert_r(h, tree, f.masks[i], reinterpret_cast<void*>(i));
  }
  std::map<int, double> out;
  struct Q {
    std::vector<size_t> hits;
  } q;
  for (size_t c = 0; c < f.cells.size(); ++c) {
    q.hits.clear();
    GEOSSTRtree_query_r(
        h, tree, f.cells[c],
        [](void* item, void* data) {
          static_cast<Q*>(data)->hits.push_back(reinterpret_cast<size_t>(item));
        },
        &q);
    std::vector<GEOSGeometry*> pieces;
    for (size_t k : q.hits) {
      if (!GEOSPreparedIntersects_r(h, prep[k], f.cells[c])) continue;
      GEOSGeometry* x = GEOSIntersection_r(h, f.cells[c], f.masks[k]);
      if (x) pieces.push_back(x);
    }
    if (pieces.empty()) continue;
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, pieces.data(),
                                                     unsigned(pieces.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
    double a = 0;
    GEOSArea_r(h, u, &a);
    if (a > 0) out[int(c)] = a;
    GEOSGeom_destroy_r(h, u);
    GEOSGeom_destroy_r(h, coll);
  }
  for (auto* p : prep) GEOSPreparedGeom_destroy_r(h, p);
  GEOSSTRtree_destroy_r(h, tree);
  return out;
}

OGRGeometryH ogrPolygon(const TpolyXyValues& rings) {
  OGRGeometryH p = OGR_G_CreateGeometry(wkbPolygon);
  for (const Txyvalues& r : rings) {
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const xyrec& pt : r) OGR_G_AddPoint_2D(ring, pt.x, pt.y);
    OGR_G_AddGeometryDirectly(p, ring);
  }
  return p;
}

GDALDatasetH gdalCoverage(Tfixture& f) {
  GDALDriverH mem = GDALGetDriverByName("Memory");
  GDALDatasetH ds = GDALCreate(mem, "cov", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH lyr = GDALDatasetCreateLayer(ds, "cov", nullptr, wkbPolygon, nullptr);
  OGRFieldDefnH fid = OGR_Fld_Create("id", OFTInteger);
  OGR_L_CreateField(lyr, fid, TRUE);
  OGR_Fld_Destroy(fid);
  OGRFieldDefnH fname = OGR_Fld_Create("name", OFTString);
  OGR_L_CreateField(lyr, fname, TRUE);
  OGR_Fld_Destroy(fname);
  for (int32_t i = 0; i < f.cov.count(); ++i) {
    OGRFeatureH ft = OGR_F_Create(OGR_L_GetLayerDefn(lyr));
    OGR_F_SetFieldInteger(ft, 0, i);
    OGR_F_SetFieldString(ft, 1, f.cov.getItem(i)->getcol(1).c_str());
    OGR_F_SetGeometryDirectly(ft, ogrPolygon(f.cov.getItem(i)->xy));
    if (OGR_L_CreateFeature(lyr, ft) != OGRERR_NONE) std::printf("feature %d not stored\n", i);
    OGR_F_Destroy(ft);
  }
  return ds;
}

std::string maskWkt(Tfixture& f) {
  // The collection takes its parts: it gets copies of the masks.
  std::vector<GEOSGeometry*> copies;
  for (GEOSGeometry* g : f.masks) copies.push_back(GEOSGeom_clone_r(f.geos.h, g));
  GEOSGeometry* coll = GEOSGeom_createCollection_r(f.geos.h, GEOS_MULTIPOLYGON, copies.data(),
                                                   unsigned(copies.size()));
  GEOSWKTWriter* w = GEOSWKTWriter_create_r(f.geos.h);
  GEOSWKTWriter_setRoundingPrecision_r(f.geos.h, w, 17);
  char* s = GEOSWKTWriter_write_r(f.geos.h, w, coll);
  std::string out = s;
  GEOSFree_r(f.geos.h, s);
  GEOSWKTWriter_destroy_r(f.geos.h, w);
  GEOSGeom_destroy_r(f.geos.h, coll);
  return out;
}

std::map<int, double> gdalClip(GDALDatasetH src, const std::string& wkt) {
  std::vector<std::string> args = {"-f", "Memory", "-clipsrc", wkt};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GDALVectorTranslateOptions* opt = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
  int err = 0;
  GDALDatasetH out = GDALVectorTranslate("clip", nullptr, 1, &src, opt, &err);
  GDALVectorTranslateOptionsFree(opt);
  std::map<int, double> a;
  if (!out) return a;
  OGRLayerH lyr = GDALDatasetGetLayer(out, 0);
  OGR_L_ResetReading(lyr);
  while (OGRFeatureH ft = OGR_L_GetNextFeature(lyr)) {
    OGRGeometryH g = OGR_F_GetGeometryRef(ft);
    if (g) a[OGR_F_GetFieldAsInteger(ft, 0)] += OGR_G_Area(g);
    OGR_F_Destroy(ft);
  }
  GDALClose(out);
  return a;
}

// ---- 601 peer ----

std::map<int, double> geosBox(Tfixture& f, double x1, double y1, double x2, double y2) {
  std::map<int, double> out;
  for (size_t c = 0; c < f.cells.size(); ++c) {
    GEOSGeometry* x = GEOSClipByRect_r(f.geos.h, f.cells[c], x1, y1, x2, y2);
    double a = 0;
    if (x && GEOSArea_r(f.geos.h, x, &a) && a > 0) out[int(c)] = a;
    if (x) GEOSGeom_destroy_r(f.geos.h, x);
  }
  return out;
}

// ---- linear growth ----

// n objects of which every second repeats an earlier one's geometry and key.
void repeatsOf(int n, TgobArray& g) {
  g.clear();
  g.addColumn("key", "", ftString);
  for (int i = 0; i < n; ++i) {
    const int k = i % 2 ? i - 1 : i;
    const double x = k * 37.0;
    const int32_t j = g.add(o_line, Txyvalues{{x, x / 2}, {x + 5, x / 2 + 7}, {x + 9, x / 2}});
    g.getItem(j)->setcol(0, "Key" + std::to_string(k));
  }
  g.updateBounds();
}

double growth(const char* what, int n, int runs, bool merge) {
  std::vector<double> t1, t2;
  for (int r = 0; r < runs; ++r)
    for (int m : {n, 2 * n}) {
      TgobArray g, h;
      repeatsOf(m, g);
      repeatsOf(m, h);
      TutilityVec e;
      const double ms = merge ? timeMs([&] { e.mergeFiles(g, h, 0, dup_last); })
                              : timeMs([&] { e.Transform(g, vec_duplicateobjects); });
      (m == n ? t1 : t2).push_back(ms);
    }
  const double ratio = median(t2) / median(t1);
  std::printf("%s: %d objects %.1f ms, %d objects %.1f ms, growth %.2f (target <= 2.2)\n", what, n,
              median(t1), 2 * n, median(t2), ratio);
  return ratio;
}

} // namespace

// The vertex tidy's snap in the overlay of two drawings (TvertexTidy::snap).
constexpr double kOverlaySnap = 0.001;

int main(int argc, char** argv) {
  int n = 100000, m = 1000, runs = 7;
  bool skipGdal = false, saveLog = false;
  int profile = 0, only = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--n") && i + 1 < argc) n = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--mask") && i + 1 < argc) m = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--skip-gdal")) skipGdal = true;
    if (!std::strcmp(argv[i], "--save-log")) saveLog = true;
    if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) profile = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = std::atoi(argv[++i]);
  }
  kvbench::privateHome();
  createOs();
  // The log stays in memory: the program rewrites its whole log file after
  // every line, which would time the disk, not the clip (--save-log keeps it).
  if (r_log::log && !saveLog) r_log::log->saveEachTime = false;
  GDALAllRegister();
  Tfixture f;
  makeFixture(f, n, m);
  std::printf("coverage %d cells, mask %zu cells, %d runs\n", f.cov.count(), f.masks.size(), runs);

  const double bx1 = f.w * 0.2, by1 = f.w * 0.3, bx2 = f.w * 0.75, by2 = f.w * 0.9;
  if (profile) {
    // Only our clip, again and again, so that a profile shows nothing else.
    TutilityVec e;
    e.clipx1 = bx1;
    e.clipy1 = by1;
    e.clipx2 = bx2;
    e.clipy2 = by2;
    if (profile == vec_cliptopoly) {
      auto maskCopy = std::make_unique<TgobArray>();
      maskCopy->copy(*f.mask);
      e.setG2(std::move(maskCopy));
    }
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) t.push_back(timeMs([&] { e.Transform(f.cov, profile); }));
    // A digest of the result's every coordinate and value, to show that a
    // faster path gives exactly what it gave before.
    kvbench::Tdigest d;
    for (int32_t i = 0; i < e.g1()->count(); ++i) {
      Tgob* ob = e.g1()->getItem(i);
      if (!ob) continue;
      d.mix(uint64_t(ob->fobtype));
      for (const Txyvalues& part : ob->xy) d.part(part);
      for (int32_t c = 0; c < e.g1()->columns().count(); ++c)
        for (char ch : ob->getcol(c)) d.mix(uint64_t(uint8_t(ch)));
    }
    std::printf("%d: ours %.1f ms, %d objects, digest %016llx\n", profile, median(t),
                e.g1()->count(), static_cast<unsigned long long>(d.value));
    return 0;
  }
  // 601 against GEOSClipByRect.
  if (only != vec_cliptopoly) {
    TutilityVec box;
    box.clipx1 = bx1;
    box.clipy1 = by1;
    box.clipx2 = bx2;
    box.clipy2 = by2;
    box.Transform(f.cov, vec_cliptobox);
    if (!sameAreas("601 against GEOSClipByRect", areasOfOurs(f, *box.g1()),
                   geosBox(f, bx1, by1, bx2, by2), f.w / 4294967295.0))
      return 1;
    std::vector<double> ours, peer;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(timeMs([&] { box.Transform(f.cov, vec_cliptobox); }));
      peer.push_back(timeMs([&] { geosBox(f, bx1, by1, bx2, by2); }));
    }
    std::printf("601: ours %.1f ms, GEOSClipByRect %.1f ms, ratio %.3f (target <= 1.0)\n",
                median(ours), median(peer), median(ours) / median(peer));
  }
  if (only == vec_cliptobox) return 0;

  // 602 against GEOS and GDAL.
  TutilityVec clip;
  auto maskCopy = std::make_unique<TgobArray>();
  maskCopy->copy(*f.mask);
  clip.setG2(std::move(maskCopy));
  clip.Transform(f.cov, vec_cliptopoly);
  const std::map<int, double> ourAreas = areasOfOurs(f, *clip.g1());
  bool ok = sameAreas("602 against GEOS", ourAreas, geosClip(f), kOverlaySnap);
  GDALDatasetH src = skipGdal ? nullptr : gdalCoverage(f);
  const std::string wkt = skipGdal ? std::string() : maskWkt(f);
  if (src)
    ok = sameAreas("602 against GDALVectorTranslate", ourAreas, gdalClip(src, wkt), kOverlaySnap) &&
         ok;
  if (!ok) return 1;
  std::vector<double> o2, g2, d2;
  for (int r = 0; r < runs; ++r) {
    o2.push_back(timeMs([&] { clip.Transform(f.cov, vec_cliptopoly); }));
    g2.push_back(timeMs([&] { geosClip(f); }));
    if (src) d2.push_back(timeMs([&] { gdalClip(src, wkt); }));
  }
  double best = median(g2);
  if (src) best = std::min(best, median(d2));
  std::printf("602: ours %.1f ms, GEOS %.1f ms, GDALVectorTranslate %.1f ms, ratio to the faster "
              "%.3f (target <= 1.0)\n",
              median(o2), median(g2), src ? median(d2) : 0.0, median(o2) / best);
  if (src) GDALClose(src);
  if (only) return 0;

  growth("1023", n, runs, false);
  growth("mergeFiles keyed", n, runs, true);
  return 0;
}
