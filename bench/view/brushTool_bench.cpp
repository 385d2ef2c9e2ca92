// The brush preview per mouse move at 1920 x 1080 over a live drawing of
// 10,000 boundary segments (250 polygons of 40 sides). Two kinds of move are
// timed, each the work one mouse move of the add brush costs:
//  - drag: a stroke under way (the region drawer stamps the brush along the
//    segment, the live picture is copied onto the top bitmap, the painted
//    region is tinted over it and the result is copied to the screen);
//  - hover: the pointer moves without a button (the overlay is repainted
//    with the footprint, which with "add brush clip to live" on floods the
//    area the live lines enclose under the brush and tints it).
// Before timing, the preview is checked: after a drag the pixels under the
// stroke are tinted and those away from it are the live picture's; a hover
// inside a polygon tints pixels there.
// Usage: brushTool_bench [moves] (default 2000). Prints the median and the
// 95th percentile of each kind in milliseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_brush.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "view/r_brushTool.h"
#include "view/r_snapper.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const double med = v[v.size() / 2];
  const double p95 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
  std::printf("%-6s moves %zu  median %.3f ms  p95 %.3f ms  (limit 8 ms) %s\n", what, v.size(), med,
              p95, p95 <= 8 ? "ok" : "OVER");
}

bool pixelIs(Tbitmap& bm, int32_t x, int32_t y, const uint8_t bgr[3]) {
  const uint8_t* p = bm.ScanLine(y) + 3 * x;
  return p[0] == bgr[0] && p[1] == bgr[1] && p[2] == bgr[2];
}

} // namespace

int main(int argc, char** argv) {
  // The brush reads its colour from the program settings: keep them out of
  // the user's folders.
  char home[] = "/tmp/brushbenchXXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", home, 1);
  setenv("XDG_DATA_HOME", home, 1);
  setenv("XDG_CACHE_HOME", home, 1);
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t moves = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
  Tview view;
  view.box = {0, 0, width, height};
  view.setppmm(4);
  view.setmp(1);
  view.centrex = width / 2.0;
  view.centrey = height / 2.0;
  view.tool = tool_paintadd;

  // 250 polygons of 40 sides on a 25 x 10 grid of 76 x 108 pixel cells.
  TgobArray g;
  for (int32_t row = 0; row < 10; ++row)
    for (int32_t col = 0; col < 25; ++col) {
      const double cx = 38 + col * 76.8, cy = 54 + row * 108, r = 34;
      Txyvalues ring;
      for (int32_t k = 0; k <= 40; ++k) {
        const double a = -6.283185307179586 * (k % 40) / 40;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      g.add(o_polyGon, TpolyXyValues{ring});
    }

  Tbitmap live(width, height), top(width, height), screen(width, height);
  live.Canvas().Brush.Color = 0xE0F0E0;
  live.Canvas().FillRect(TRect{0, 0, width, height});
  Tsnapper snapper;
  snapper.view = &view;
  snapper.g = &g;
  TbrushOps brush(nullptr, snapper);
  brush.fview = &view;
  brush.g = &g;
  brush.livebm = &live;
  brush.topbm = &top;
  brush.fcanvas = &screen.Canvas();
  brush.fmouseInView = true;
  brush.onNeedRefresh = [&](TzqObject*) { brush.doPaint2(&brush); };
  TZQini ini;
  ini.writestring("options", "add brush diameter", "40");
  ini.writestring("options", "add brush clip to live", "yes");
  brush.setOptions(tool_paintadd, ini);
  brush.doViewChanged(nullptr);
  const uint8_t liveBgr[3] = {0xE0, 0xF0, 0xE0};

  // Drag: a stroke zigzagging over the view, one move per 3 pixels.
  auto drag = [&](int32_t i) {
    const int32_t x = 100 + (i * 3) % (width - 200);
    const int32_t y = 300 + int32_t(200 * std::sin(i * 0.01));
    view.cursorx = x;
    view.cursory = y;
    brush.doMouseMove2(&brush);
  };
  auto hover = [&](int32_t i) {
    view.cursorx = 38 + (i * 7) % (width - 76);
    view.cursory = 54 + ((i * 13) % 9) * 108;
    view.worldx = view.cursorx;
    view.worldy = height - view.cursory;
    brush.doMouseMove2(&brush);
  };

  // Validation: a short stroke is tinted, a far pixel is not.
  view.cursorx = 400;
  view.cursory = 700;
  view.shiftState = ssLeft;
  brush.leftDown = true;
  brush.fdragging = true;
  brush.doMouseDown2(&brush);
  for (int32_t x = 400; x <= 600; x += 3) {
    view.cursorx = x;
    brush.doMouseMove2(&brush);
  }
  if (pixelIs(top, 500, 700, liveBgr) || !pixelIs(top, 500, 900, liveBgr)) {
    std::fprintf(stderr, "drag preview wrong: stroke not tinted or tint outside it\n");
    return 1;
  }
  brush.fdragging = false;
  brush.leftDown = false;
  brush.regionDrawer().MouseQuit();
  // Hover inside polygon (row 0, col 0): the flood tints its inside.
  view.cursorx = 38;
  view.cursory = height - 54;
  brush.doMouseMove2(&brush);
  if (pixelIs(top, 38 + 10, height - 54, liveBgr)) {
    std::fprintf(stderr, "hover preview wrong: no flood tint inside the polygon\n");
    return 1;
  }

  std::vector<double> tDrag, tHover;
  tDrag.reserve(size_t(moves));
  tHover.reserve(size_t(moves));
  view.cursorx = 100;
  view.cursory = 300;
  brush.fdragging = true;
  brush.leftDown = true;
  brush.doMouseDown2(&brush);
  // Interleaved in blocks so that load from other work on the machine falls
  // on both kinds alike.
  for (int32_t i = 0; i < moves; i += 50) {
    brush.fdragging = true;
    for (int32_t k = i; k < i + 50 && k < moves; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      drag(k);
      tDrag.push_back(msSince(t0));
    }
    brush.fdragging = false;
    for (int32_t k = i; k < i + 50 && k < moves; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      hover(k);
      tHover.push_back(msSince(t0));
    }
  }
  std::printf("brush preview at %d x %d, %d live boundary segments\n", width, height, 250 * 40);
  report("drag", tDrag);
  report("hover", tHover);
  return 0;
}
