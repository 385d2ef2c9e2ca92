// The flood tool's preview on a mouse move at 1920 x 1080, one metre a
// pixel, over a live drawing of 10,000 boundary segments (5,000 horizontal
// and 5,000 vertical one-segment lines of 20 to 200 m at random places) and
// a closed 300 x 200 m frame of four lines in the middle, kept clear of them.
// Checked first: a move inside the frame floods exactly its inside (extent
// one pixel within the frame's lines) and a click there adds one polygon of
// the frame's inside area within a pixel's width along its outline.
// Then:
//   move   one mouse move (doMouseMove2): the staleness check over the
//          drawing and view, the boundary image copied into the 8-bit image,
//          the flood from the cursor, the live bitmap copied onto the top
//          bitmap (24-bit), the tint and extent scan and the top bitmap
//          copied onto the 32-bit screen bitmap; median and 95th percentile
//          of 500 moves at random cursor positions, in ms.
//   panned the same move right after a one-pixel pan, which rebuilds the
//          boundary image first; 100 moves.
//   build  the boundary image drawn from the drawing (redraw), for reference.
// Run: taskset -c 2-7 build/bench/view/floodTool_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "view/r_floodTool.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double ringArea(const Txyvalues& r) {
  double a = 0;
  for (size_t i = 0; i + 1 < r.size(); i++) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return std::fabs(a) / 2;
}

} // namespace

int main() {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t W = 1920, H = 1080;
  Tview view;
  view.box = TRect{0, 0, W, H};
  view.setppmm(4);
  view.setmp(1);
  view.centrex = W / 2.0;
  view.centrey = H / 2.0; // world (x, y) is pixel (x, H - y)
  Tbitmap live(W, H, pf24bit), top(W, H, pf24bit), screen(W, H, pf32bit);
  live.Dib().fill(0xE0E0E0);
  TgobArray g;
  // The frame: 810..1110 x 440..640, its inside kept free of the random segments.
  const double fx1 = 810, fx2 = 1110, fy1 = 440, fy2 = 640;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ux(0, W), uy(0, H), ul(20, 200);
  int32_t segs = 0;
  while (segs < 10000) {
    const bool horiz = segs % 2 == 0;
    const double x = ux(rng), y = uy(rng), l = ul(rng);
    const double x2 = horiz ? x + l : x, y2 = horiz ? y : y + l;
    // Keep out of the frame and a margin of 3 m around it.
    if (std::max(x, x2) > fx1 - 3 && std::min(x, x2) < fx2 + 3 && std::max(y, y2) > fy1 - 3 &&
        std::min(y, y2) < fy2 + 3)
      continue;
    g.add(o_line, Txyvalues{{x, y}, {x2, y2}});
    segs++;
  }
  g.add(o_line, Txyvalues{{fx1, fy1}, {fx2, fy1}});
  g.add(o_line, Txyvalues{{fx2, fy1}, {fx2, fy2}});
  g.add(o_line, Txyvalues{{fx2, fy2}, {fx1, fy2}});
  g.add(o_line, Txyvalues{{fx1, fy2}, {fx1, fy1}});

  TfloodOps tool(nullptr);
  tool.fview = &view;
  tool.g = &g;
  tool.livebm = &live;
  tool.topbm = &top;
  tool.fcanvas = &screen.Canvas();
  auto at = [&](double x, double y) {
    view.screenXY(x, y, view.cursorx, view.cursory);
    view.worldx = x;
    view.worldy = y;
  };

  // Validation.
  tool.redraw();
  at(960, 540);
  tool.doMouseMove2(nullptr);
  int32_t px1, py1, px2, py2;
  view.screenXY(fx1, fy2, px1, py1);
  view.screenXY(fx2, fy1, px2, py2);
  if (!tool.found || tool.extent.left != px1 + 1 || tool.extent.right != px2 - 1 ||
      tool.extent.top != py1 + 1 || tool.extent.bottom != py2 - 1) {
    std::fprintf(stderr, "validation failed: flood extent %d %d %d %d, frame pixels %d %d %d %d\n",
                 tool.extent.left, tool.extent.top, tool.extent.right, tool.extent.bottom, px1, py1,
                 px2, py2);
    return 1;
  }
  const int32_t before = g.getcount();
  if (!tool.addFlooded() || g.getcount() != before + 1) {
    std::fprintf(stderr, "validation failed: the click added no polygon\n");
    return 1;
  }
  Tgob* added = g.getItem(before);
  const double want = (fx2 - fx1) * (fy2 - fy1), got = added ? ringArea(added->xy[0]) : 0;
  if (std::fabs(got - want) > 2 * ((fx2 - fx1) + (fy2 - fy1))) {
    std::fprintf(stderr, "validation failed: polygon area %.1f, frame %.1f\n", got, want);
    return 1;
  }
  g.delete_(before);

  std::vector<double> builds;
  for (int i = 0; i < 20; i++) {
    const auto t0 = Clock::now();
    tool.redraw();
    builds.push_back(msSince(t0));
  }
  std::uniform_real_distribution<double> cx(0, W), cy(0, H);
  std::vector<double> moves;
  int32_t flooded = 0;
  for (int i = 0; i < 500; i++) {
    at(cx(rng), cy(rng));
    const auto t0 = Clock::now();
    tool.doMouseMove2(nullptr);
    moves.push_back(msSince(t0));
    flooded += tool.found;
  }
  // Moves after a one-pixel pan: each rebuilds the boundary image first.
  std::vector<double> panned;
  for (int i = 0; i < 100; i++) {
    view.centrex += (i % 2 ? -1 : 1) * view.mp();
    at(cx(rng), cy(rng));
    const auto t0 = Clock::now();
    tool.doMouseMove2(nullptr);
    panned.push_back(msSince(t0));
  }
  std::printf("flood preview, %dx%d, %d segments, %zu moves (%d enclosed):\n", W, H, segs,
              moves.size(), flooded);
  std::printf("  move   median %.3f ms  p95 %.3f ms  (target 10 ms)\n", pct(moves, 0.5),
              pct(moves, 0.95));
  std::printf("  panned median %.3f ms  p95 %.3f ms  (move after a pan: rebuild + flood)\n",
              pct(panned, 0.5), pct(panned, 0.95));
  std::printf("  build  median %.3f ms  (boundary image, for reference)\n", pct(builds, 0.5));
  return pct(moves, 0.5) <= 10 && pct(moves, 0.95) <= 10 ? 0 : 2;
}
