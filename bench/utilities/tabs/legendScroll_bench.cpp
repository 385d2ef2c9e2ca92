// Scrolling the Legends section's items list: a 50-item legend (polygon,
// line and point styles with notes, a title) in a list as tall as the
// program's window gives it, scrolled one row a step. A step sets the top
// row and paints the list as the window's paint does. Before timing, the
// first paint is checked to draw every row shown and a repaint of the same
// view to draw none again (the rows' images are kept). No peer draws these
// rows: the figure is the frame budget, 16 ms a step (median).
// Usage: legendScroll_bench [rounds]   (default 5; each round scrolls down and up)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/r_microStyle.h"
#include "utilities/tabs/r_resLegend.h"

using namespace korvane;

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  createOs();
  Application().Initialize();
  TmicroStyle engine("");
  Tform form;
  form.SetBounds(0, 0, 1280, 1000);
  auto* page = new TlegendPage(&form, &engine);
  page->SetBounds(290, 0, 990, 1000);
  TmicroLibrary& lib = *page->target;
  lib.legTitle = "Key to the map";
  const int32_t types[] = {o_polyGon, o_line, o_point};
  for (int32_t i = 0; i < 50; ++i) {
    const int32_t at = lib.add(types[i % 3]);
    TmicroLibraryItem* s = lib.getItem(at);
    s->name = "Style " + std::to_string(i + 1);
    s->notes =
        i % 2 ? "A longer description that wraps over the patch's right|and a second line" : "";
    s->setvalue(100, 0x204080 + 977 * i);
  }
  page->updatelegend(false);
  page->Resize();
  TlistBox* list = page->listBox;
  Tbitmap screen(list->Width(), list->Height());
  list->Paint(screen.Canvas());
  const int64_t first = page->rowsDrawn;
  list->Paint(screen.Canvas());
  if (first <= 0 || page->rowsDrawn != first) {
    std::fprintf(stderr, "check failed: first paint drew %lld rows, a repaint %lld more\n",
                 static_cast<long long>(first), static_cast<long long>(page->rowsDrawn - first));
    return 1;
  }
  std::vector<double> ms;
  const int32_t last = list->Count() - 1;
  for (int r = 0; r < rounds; ++r)
    for (int32_t step = 0; step < 2 * last; ++step) {
      const int32_t top = step < last ? step + 1 : 2 * last - step - 1;
      const auto t0 = std::chrono::steady_clock::now();
      list->SetTopIndex(top);
      list->Paint(screen.Canvas());
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
  std::printf("legend scroll: %zu steps over %d rows, %lld rows drawn in all\n", ms.size(),
              list->Count(), static_cast<long long>(page->rowsDrawn));
  std::printf("median %.2f ms, p95 %.2f ms, first step (cold rows) %.2f ms (budget 16 ms)\n",
              median, p95, ms.front());
  return 0;
}
