// The Vector section's step panel and preview, timed in one process:
//  - "merge polygons by criteria" on one attribute: a coverage of GEOS
//    Voronoi cells whose column "v" takes 1,000 distinct values (blocks of
//    neighbouring cells), merged the way the panel runs it
//    (TpolyNet::JoinOnAttributes), against GEOS uniting each value's cells
//    (GEOSUnaryUnion of a collection per value). Results are compared first:
//    per value the area (1e-9 relative) and the count of rings.
//  - the tidy preview ("eliminate overlaps and slivers") of the same
//    coverage at 1920 x 1080: the Vector section draws the drawing and the
//    engine's overlap tint into the preview view (TviewPanel::redraw); the
//    tint is checked to cover some pixels of a coverage with overlaps first.
// Runs alternate between ours and the peer; medians are printed.
//
//   r_vecParam_bench [runs]            100,000 cells, 7 runs
//   r_vecParam_bench --n N --runs R [--preview-only] [--dump FILE]
//   (--dump writes the preview's pixels, 0x00BBGGRR row by row, to FILE, so
//   that two builds' pictures can be compared with cmp)
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/topology/topo_bench.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_vecPanel.h"
#include "view/r_viewPanel.h"

using namespace korvane;
using kvbench::median;
using kvbench::timeMs;

namespace {

struct TvalueStats {
  double area = 0;
  int rings = 0;
};

// Area and rings per value of our merged drawing.
std::map<std::string, TvalueStats> statsOfOurs(kvtopo::Geos& geos, TgobArray& g) {
  std::map<std::string, TvalueStats> s;
  const int32_t vc = g.columns().indexOf("v");
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_polyGon) continue;
    // A polygon may hold several parts, each opening with its outer ring:
    // rings are counted as GEOS counts them, areas by GEOS.
    TvalueStats& v = s[ob->getcol(vc)];
    v.area += std::fabs(kvtopo::polyArea(ob->xy));
    v.rings += int(ob->xy.size());
  }
  (void)geos;
  return s;
}

int ringsOf(GEOSContextHandle_t h, const GEOSGeometry* g) {
  int n = 0;
  const int parts = GEOSGetNumGeometries_r(h, g);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* p = GEOSGetGeometryN_r(h, g, i);
    if (GEOSGeomTypeId_r(h, p) == GEOS_POLYGON) n += 1 + GEOSGetNumInteriorRings_r(h, p);
  }
  return n;
}

// GEOS: the union of each value's cells.
std::map<std::string, TvalueStats>
geosMerge(GEOSContextHandle_t h, const std::map<std::string, std::vector<GEOSGeometry*>>& groups) {
  std::map<std::string, TvalueStats> s;
  for (const auto& [value, cells] : groups) {
    std::vector<GEOSGeometry*> clones;
    clones.reserve(cells.size());
    for (GEOSGeometry* c : cells) clones.push_back(GEOSGeom_clone_r(h, c));
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                     unsigned(clones.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
    TvalueStats& v = s[value];
    GEOSArea_r(h, u, &v.area);
    v.rings = ringsOf(h, u);
    GEOSGeom_destroy_r(h, u);
    GEOSGeom_destroy_r(h, coll);
  }
  return s;
}

bool sameStats(const std::map<std::string, TvalueStats>& a,
               const std::map<std::string, TvalueStats>& b) {
  int bad = 0;
  double worst = 0;
  for (const auto& [value, v] : b) {
    auto it = a.find(value);
    if (it == a.end()) {
      if (bad++ < 5) std::printf("  value %s missing from ours\n", value.c_str());
      continue;
    }
    const double d = std::fabs(it->second.area - v.area) / std::max(v.area, 1e-12);
    worst = std::max(worst, d);
    if (d > 1e-9 || it->second.rings != v.rings) {
      if (bad++ < 5)
        std::printf("  value %s: area %.12g rings %d, GEOS %.12g rings %d\n", value.c_str(),
                    it->second.area, it->second.rings, v.area, v.rings);
    }
  }
  if (a.size() != b.size()) ++bad;
  std::printf("merge check: %zu values (GEOS %zu), largest area difference %.3g, %d differ\n",
              a.size(), b.size(), worst, bad);
  return bad == 0;
}

} // namespace

int main(int argc, char** argv) {
  int n = 100000, runs = 7;
  bool previewOnly = false;
  const char* dump = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--preview-only"))
      previewOnly = true;
    else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc)
      dump = argv[++i];
    else if (!std::strcmp(argv[i], "--n") && i + 1 < argc)
      n = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else
      runs = std::atoi(argv[i]);
  }
  if (runs < 1) runs = 7;
  kvbench::privateHome();
  createOs();
  Application().Initialize();
  kvtopo::Geos geos;
  GEOSContextHandle_t h = geos.h;
  const double w = std::sqrt(double(n)) * 100;
  TgobArray cov;
  std::vector<GEOSGeometry*> cells;
  kvbench::coverage(h, n, w, w, 7, cov, &cells);
  // The engine snaps to the drawing's grid first; GEOS gets the same cells.
  tidyCoordinates(cov);
  for (GEOSGeometry* c : cells) GEOSGeom_destroy_r(h, c);
  cells.clear();
  for (int32_t i = 0; i < cov.count(); ++i) cells.push_back(geos.polygon(cov.getItem(i)->xy));
  // 1,000 values: a 40 x 25 grid of blocks, each cell taking its centre's block.
  cov.addColumn("v", "", ftString);
  std::map<std::string, std::vector<GEOSGeometry*>> groups;
  for (int32_t i = 0; i < cov.count(); ++i) {
    Tgob* ob = cov.getItem(i);
    const double cx = (ob->x1 + ob->x2) / 2, cy = (ob->y1 + ob->y2) / 2;
    const int bx = std::min(39, int(cx / (w / 40))), by = std::min(24, int(cy / (w / 25)));
    const std::string v = "b" + std::to_string(by * 40 + bx);
    ob->setcol(0, v);
    groups[v].push_back(cells[size_t(i)]);
  }
  std::printf("coverage: %d cells, %zu values\n", cov.count(), groups.size());

  // ---- merge by one attribute ----
  if (!previewOnly) {
    TiList cols;
    cols.push_back(0);
    auto oursMerge = [&](TgobArray& out) {
      TpolyNet net;
      net.JoinOnAttributes(cov, out, cols);
    };
    {
      TgobArray out;
      oursMerge(out);
      if (!sameStats(statsOfOurs(geos, out), geosMerge(h, groups))) {
        std::printf("merge results differ: not timed\n");
        return 1;
      }
    }
    std::vector<double> ours, peer;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(timeMs([&] {
        TgobArray out;
        oursMerge(out);
      }));
      peer.push_back(timeMs([&] { geosMerge(h, groups); }));
    }
    const double mo = median(ours), mp = median(peer);
    std::printf(
        "merge on one attribute: ours %.1f ms, GEOSUnaryUnion per value %.1f ms, ratio %.2f "
        "(target <= 1.0)\n",
        mo, mp, mo / mp);
  }

  // ---- the tidy preview at 1920 x 1080 ----
  // Every tenth cell is pushed by a third of its width, so that the tint has
  // overlaps to paint.
  for (int32_t i = 0; i < cov.count(); i += 10) {
    Tgob* ob = cov.getItem(i);
    const double d = (ob->x2 - ob->x1) / 3;
    for (Txyvalues& ring : ob->xy)
      for (xyrec& p : ring) p.x += d;
    ob->updateBounds();
  }
  cov.updateBounds();
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/vecparam_bench_" + std::to_string(::getpid()) + ".dra";
  if (!writeDrawingFile(cov, file)) {
    std::printf("cannot write %s\n", file.c_str());
    return 1;
  }
  Tform form;
  form.SetBounds(0, 0, 1940, 1100);
  Tvecpanel section(&form, nullptr);
  section.onMessage = [](const std::string& m) { std::printf("message: %s\n", m.c_str()); };
  if (!section.runEngine(5, 501, file)) {
    std::printf("the tidy did not start\n");
    std::remove(file.c_str());
    return 1;
  }
  std::remove(file.c_str());
  // The preview strip gives its view panel a bitmap of the panel's size.
  TviewPanel& vp = *section.vp;
  Tbitmap picture(1920, 1080);
  vp.view().setbm(&picture);
  vp.SetParent(&form);
  vp.SetBounds(0, 0, 1920, 1080);
  vp.Show();
  vp.initView(*section.g);
  vp.redraw();
  // The tint: plainly red pixels of the view's picture.
  Tbitmap* bm = vp.view().bm();
  long red = 0;
  if (bm)
    for (int32_t y = 0; y < bm->Height(); y += 2)
      for (int32_t x = 0; x < bm->Width(); x += 2) {
        const uint32_t c = uint32_t(bm->Canvas().Pixel(x, y));
        red += (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 150 && ((c >> 16) & 0xFF) < 150;
      }
  std::printf("preview: %d x %d, %ld red pixels of every fourth\n", bm ? bm->Width() : 0,
              bm ? bm->Height() : 0, red);
  if (!bm || red == 0) {
    std::printf("no tint drawn: not timed\n");
    return 1;
  }
  if (dump) {
    if (FILE* f = std::fopen(dump, "wb")) {
      for (int32_t y = 0; y < bm->Height(); ++y)
        for (int32_t x = 0; x < bm->Width(); ++x) {
          const uint32_t c = uint32_t(bm->Canvas().Pixel(x, y));
          std::fwrite(&c, sizeof c, 1, f);
        }
      std::fclose(f);
    }
  }
  std::vector<double> draws;
  for (int r = 0; r < runs; ++r) draws.push_back(timeMs([&] { vp.redraw(); }));
  std::printf("tidy preview of %d polygons at 1920 x 1080, tint included: median %.1f ms "
              "(target < 150)\n",
              cov.count(), median(draws));
  for (GEOSGeometry* c : cells) GEOSGeom_destroy_r(h, c);
  return 0;
}
