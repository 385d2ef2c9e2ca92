// The snapper on a mouse move of the line tool against GEOS's STRtree in the
// same run. A live drawing of 100,000 vertices (1,000 random-walk lines of
// 100 vertices) fills a 1920 x 1080 view at one metre a pixel. Checked
// first: for every cursor position the snap index gives the drawing scan's
// first hit, and that hit's segment is among those the STRtree query finds.
// Then:
//   move   one mouse move of the line tool with guides and lengths on: the
//          live bitmap copied into the top bitmap (24-bit, 1920 x 1080), the
//          full snap (objects, guides, proximity over 50 pixels), the
//          feedback painted into the top bitmap (Draw) and the top bitmap
//          copied onto the 32-bit screen bitmap; median and 95th percentile
//          of 2,000 moves, in ms.
//   hit    the hit test at a cursor position (hitEdge, first hit, 3-pixel
//          snap distance) through the snap index, against the STRtree query
//          of the same box (index built once, items collected); and the
//          drawing's own scan for reference. Ours and GEOS run interleaved,
//          7 rounds; medians of the rounds; ratio ours / GEOS.
// Run: taskset -c 2-7 build/bench/view/r_snapper_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <geos_c.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_Geom.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "view/r_snapIndex.h"
#include "view/r_snapper.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct SegItem {
  int32_t slot, part, vertex;
};

void collect(void* item, void* userdata) {
  static_cast<std::vector<const SegItem*>*>(userdata)->push_back(static_cast<const SegItem*>(item));
}

} // namespace

int main() {
  createOs();
  const int W = 1920, H = 1080;
  Tview view;
  view.box = TRect{0, 0, W, H};
  view.setppmm(96 / 25.4);
  view.setmp(1);
  view.centrex = W / 2.0;
  view.centrey = H / 2.0;
  view.tool = tool_line;

  TgobArray live;
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> ux(0, W), uy(0, H), step(-10, 10);
  for (int i = 0; i < 1000; ++i) {
    Txyvalues line;
    double x = ux(rng), y = uy(rng);
    for (int j = 0; j < 100; ++j) {
      line.push_back({x, y});
      x = std::clamp(x + step(rng), 0.0, double(W));
      y = std::clamp(y + step(rng), 0.0, double(H));
    }
    live.add(o_line, line);
  }
  live.updateBounds();

  // Cursor positions: half near a vertex, half anywhere.
  std::vector<xyrec> cursors;
  for (int i = 0; i < 2000; ++i) {
    if (i % 2 == 0) {
      const Tgob* ob = live.getItem(int32_t(rng() % 1000));
      const xyrec& p = ob->xy[0][rng() % 100];
      cursors.push_back({p.x + step(rng) / 5, p.y + step(rng) / 5});
    } else {
      cursors.push_back({ux(rng), uy(rng)});
    }
  }
  const double snapDist = view.snap();

  // GEOS: one envelope per segment.
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
  std::vector<SegItem> items;
  items.reserve(100000);
  std::vector<GEOSGeometry*> envs;
  for (int32_t i = 0; i < live.count(); ++i) {
    const Txyvalues& p = live.getItem(i)->xy[0];
    for (size_t v = 0; v + 1 < p.size(); ++v) items.push_back({i, 0, int32_t(v)});
  }
  for (SegItem& it : items) {
    const Txyvalues& p = live.getItem(it.slot)->xy[0];
    const xyrec& a = p[size_t(it.vertex)];
    const xyrec& b = p[size_t(it.vertex) + 1];
    GEOSGeometry* env = GEOSGeom_createRectangle_r(h, std::min(a.x, b.x), std::min(a.y, b.y),
                                                   std::max(a.x, b.x), std::max(a.y, b.y));
    envs.push_back(env);
    GEOSSTRtree_insert_r(h, tree, env, &it);
  }
  std::vector<GEOSGeometry*> queries;
  for (const xyrec& c : cursors)
    queries.push_back(GEOSGeom_createRectangle_r(h, c.x - snapDist, c.y - snapDist, c.x + snapDist,
                                                 c.y + snapDist));
  std::vector<const SegItem*> got;
  GEOSSTRtree_query_r(h, tree, queries[0], collect, &got); // builds the tree

  // Check: the index gives the scan's first hit, and GEOS finds its segment.
  TsnapIndex index(&live);
  ThitList a, b;
  const TtypeSet edges = typeSet({o_line, o_polyGon});
  int hits = 0;
  for (size_t i = 0; i < cursors.size(); ++i) {
    const xyrec& c = cursors[i];
    const bool ra = live.doHit(a, c.x, c.y, snapDist, false, true, edges);
    const bool rb = index.doHit(b, c.x, c.y, snapDist, false, true, edges);
    if (ra != rb ||
        (ra && (a.getitem(0)->index != b.getitem(0)->index ||
                a.getitem(0)->vertex != b.getitem(0)->vertex ||
                a.getitem(0)->x != b.getitem(0)->x || a.getitem(0)->y != b.getitem(0)->y))) {
      std::printf("FAIL: index and scan differ at cursor %zu\n", i);
      return 1;
    }
    if (!ra) continue;
    hits++;
    got.clear();
    GEOSSTRtree_query_r(h, tree, queries[i], collect, &got);
    const int32_t slot = a.getitem(0)->index;
    if (std::none_of(got.begin(), got.end(), [&](const SegItem* s) { return s->slot == slot; })) {
      std::printf("FAIL: the STRtree misses the hit object at cursor %zu\n", i);
      return 1;
    }
  }
  std::printf("checked %zu cursor positions, %d on an edge or vertex\n", cursors.size(), hits);
  if (std::getenv("SNAP_BENCH_HITS_ONLY")) { // for a profiler: the hit test alone
    size_t n = 0;
    for (int r = 0; r < 500; ++r)
      for (const xyrec& c : cursors) n += index.doHit(b, c.x, c.y, snapDist, false, true, edges);
    std::printf("%zu\n", n);
    return 0;
  }

  // Mouse moves of the line tool.
  Tsnapper s;
  s.view = &view;
  s.g = &live;
  s.withProximity = true;
  s.proximityPixels = 50;
  Txyvalues drawn{{100, 100}, {300, 120}};
  s.pxy = &drawn;
  s.withGuides = true;
  s.withDistance = true;
  Tbitmap liveBm(W, H, pf24bit), topBm(W, H, pf24bit), screen(W, H, pf32bit);
  liveBm.Canvas().Brush.Color = 0xC0E0E0;
  liveBm.Canvas().FillRect(TRect{0, 0, W, H});
  s.setBm(&topBm);
  const size_t bytes = size_t((W * 3 + 3) / 4 * 4) * size_t(H);
  std::vector<double> moves, tCopy, tSnap, tDraw, tBlit;
  for (const xyrec& c : cursors) {
    const auto t0 = Clock::now();
    std::memcpy(topBm.ScanLine(H - 1), liveBm.ScanLine(H - 1), bytes);
    const auto t1 = Clock::now();
    view.worldx = c.x;
    view.worldy = c.y;
    view.screenXY(c.x, c.y, view.cursorx, view.cursory);
    s.snap();
    const auto t2 = Clock::now();
    s.Draw(topBm.Canvas());
    const auto t3 = Clock::now();
    screen.Canvas().Draw(0, 0, topBm);
    moves.push_back(msSince(t0));
    tCopy.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    tSnap.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    tDraw.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    tBlit.push_back(msSince(t3));
  }
  auto report = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("  %-34s median %7.3f ms  p95 %7.3f ms\n", what, v[v.size() / 2],
                v[v.size() * 95 / 100]);
  };
  std::printf("move (target p95 <= 8 ms):\n");
  report("whole move", moves);
  report("live bitmap into top bitmap", tCopy);
  report("snap", tSnap);
  report("feedback (Draw)", tDraw);
  report("top bitmap onto screen (platform)", tBlit);

  // Hit test against the STRtree query, interleaved.
  std::vector<double> ours, query, geos, scan;
  std::vector<TsegRef> segs;
  size_t sink = 0;
  for (int round = 0; round < 7; ++round) {
    auto t0 = Clock::now();
    for (const xyrec& c : cursors) sink += index.doHit(b, c.x, c.y, snapDist, false, true, edges);
    ours.push_back(msSince(t0) * 1e3 / double(cursors.size()));
    t0 = Clock::now();
    for (const xyrec& c : cursors) {
      index.segmentsIn(c.x - snapDist, c.y - snapDist, c.x + snapDist, c.y + snapDist, segs);
      sink += segs.size();
    }
    query.push_back(msSince(t0) * 1e3 / double(cursors.size()));
    t0 = Clock::now();
    for (GEOSGeometry* q : queries) {
      got.clear();
      GEOSSTRtree_query_r(h, tree, q, collect, &got);
      sink += got.size();
    }
    geos.push_back(msSince(t0) * 1e3 / double(cursors.size()));
    t0 = Clock::now();
    for (size_t i = 0; i < cursors.size(); i += 10)
      sink += live.doHit(a, cursors[i].x, cursors[i].y, snapDist, false, true, edges);
    scan.push_back(msSince(t0) * 1e3 / double(cursors.size() / 10));
  }
  std::printf("hit    ours %.2f us  GEOS STRtree query %.2f us  ratio %.2f  (scan %.1f us)\n",
              median(ours), median(geos), median(ours) / median(geos), median(scan));
  std::printf("query  ours %.2f us  GEOS STRtree query %.2f us  ratio %.2f\n", median(query),
              median(geos), median(query) / median(geos));
  std::printf("(sink %zu)\n", sink);

  for (GEOSGeometry* q : queries) GEOSGeom_destroy_r(h, q);
  GEOSSTRtree_destroy_r(h, tree);
  for (GEOSGeometry* e : envs) GEOSGeom_destroy_r(h, e);
  GEOS_finish_r(h);
  return 0;
}
