// Dragging a box on the page canvas: an A3 landscape page whose map box draws
// 100,000 objects (rectangles filled through the canvas at random places),
// shown on a 1200 x 900 canvas. A box is pressed and dragged in 20 steps of
// 5 pixels; each step is the canvas's pointer handler and its paint into a
// screen-sized bitmap. The map (a previewed map box) must not be drawn during
// the drag (its drawing handler is called 0 times from the press to the
// release); then the median step time is printed against the 20 ms target.
// Usage: r_templateView_bench [objects] [steps]   (default 100000, 20)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"

using namespace korvane;

int main(int argc, char** argv) {
  const int32_t objects = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int32_t steps = argc > 2 ? std::atoi(argv[2]) : 20;
  createOs();
  Application().Initialize();
  Tfurniture page;
  page.root->fwidth = 420;
  page.root->fheight = 297;
  page.root->add(t_map);
  Tpageitem* map = page.root->getItem(0);
  map->leftmm = map->topmm = 10;
  map->fwidth = 300;
  map->fheight = 270;
  map->mapData->specifyCentre = map->mapData->specifyScale = true;
  map->mapData->scale = 25000;
  map->mapData->showPreview = true;
  page.root->add(t_blank);
  Tpageitem* box = page.root->getItem(1);
  box->leftmm = 330;
  box->topmm = 20;
  box->fwidth = 60;
  box->fheight = 40;
  int64_t mapDraws = 0;
  std::mt19937 rng(7);
  page.onDrawMap = [&](Tview& view, const TRect&, const TRect& inner, double, double, double,
                       TmapCore*) {
    ++mapDraws;
    if (!view.canvas) return;
    Tcanvas& cv = *view.canvas;
    std::uniform_int_distribution<int32_t> x(inner.left, std::max(inner.left, inner.right - 4)),
        y(inner.top, std::max(inner.top, inner.bottom - 4));
    cv.Brush.Style = bsSolid;
    cv.Pen.Style = psClear;
    for (int32_t i = 0; i < objects; ++i) {
      cv.Brush.Color = TColor(RGB(uint8_t(i), uint8_t(i >> 8), 128));
      const int32_t a = x(rng), b = y(rng);
      cv.FillRect(TRect{a, b, a + 3, b + 3});
    }
    cv.Pen.Style = psSolid;
  };
  TtemplateView tv(nullptr);
  tv.setFurniture(&page, false);
  tv.SetBounds(0, 0, 1200, 900);
  tv.supressredraw = false;
  tv.doResize();
  if (mapDraws < 1) {
    std::fprintf(stderr, "the map box was not drawn\n");
    return 1;
  }
  Tbitmap screen(1200, 900, pf32bit);
  int32_t x0 = 0, y0 = 0;
  tv.view->screenXY((box->getx() + 30) / 1000, (box->gety() - 20) / 1000, x0, y0);
  tv.doMouseMove(0, x0, y0);
  if (tv.fover != box) {
    std::fprintf(stderr, "the pointer is not over the box\n");
    return 1;
  }
  tv.doMouseDown(TMouseButton::mbLeft, 0, x0, y0);
  const int64_t before = mapDraws;
  const double left0 = box->leftmm;
  std::vector<double> ms;
  for (int32_t i = 1; i <= steps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    tv.doMouseMove(ssLeft, x0 - 5 * i, y0);
    tv.Paint(screen.Canvas());
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const int64_t during = mapDraws - before;
  // The paint showed the page: the map's objects reached the screen bitmap.
  int64_t ink = 0;
  const TdibSection& sd = screen.Dib();
  const TRect mr = map->innerBox(*tv.view);
  for (int32_t yy = std::max(0, mr.top); yy < std::min(sd.height(), mr.bottom); ++yy)
    for (int32_t xx = std::max(0, mr.left); xx < std::min(sd.width(), mr.right); ++xx) {
      const uint8_t* q = sd.scanLine(yy) + size_t(xx) * 4;
      if (q[2] != 255 || q[1] != 255) ++ink;
    }
  if (ink < (mr.right - mr.left) * (mr.bottom - mr.top) / 4) {
    std::fprintf(stderr, "the paint did not show the map (%lld inked pixels)\n", (long long)ink);
    return 1;
  }
  tv.doMouseUp(TMouseButton::mbLeft, 0, x0 - 5 * steps, y0);
  const int64_t after = mapDraws - before;
  const double moved = left0 - box->leftmm;
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("objects %d, steps %d: median step %.2f ms (max %.2f), map drawn %lld times during "
              "the drag and %lld after it, box moved %.2f mm\n",
              objects, steps, median, ms.back(), (long long)during, (long long)(after - during),
              moved);
  const bool ok = during == 0 && moved > 0;
  if (!ok) std::fprintf(stderr, "FAILED: the map was drawn during the drag or the box stayed\n");
  std::printf("target: median <= 20 ms: %s\n", median <= 20 ? "met" : "NOT met");
  return ok ? 0 : 1;
}
