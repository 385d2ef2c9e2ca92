// The style set editor's list over a set of 2,000 polygon styles: the list
// refilled for the type and repainted (every visible row draws its style's
// preview), median of 10. Before timing, the refill is checked to list every
// style. No peer lists styles: the figure is the budget, 100 ms a refill.
// Usage: styleList_bench [repeats]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/r_Data.h"
#include "editors/r_styleSetEdit.h"
#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  createOs();
  Application().Initialize();
  TmicroStyle engine("");
  TmicroLibrary& lib = engine.library();
  constexpr int32_t count = 2000;
  for (int32_t i = 0; i < count; ++i) {
    TmicroLibraryItem* s = lib.getItem(lib.add(o_polyGon));
    s->ms = &engine;
    s->name = "style " + std::to_string(i);
    s->UserStyleNum = i % 10000;
    s->setvalue(fill_type, i % 3 == 0 ? f_crosshatch : f_solid);
    s->setvalue(fill_colour, 0x102030 * (i % 7));
  }
  Tform form;
  form.SetBounds(0, 0, 400, 700);
  auto* page = new TmicroPage(&form, &engine);
  page->SetBounds(0, 0, 360, 680);
  int32_t listed = 0;
  for (int32_t i = 0; i < lib.getcount(); ++i)
    if (lib.getItem(i)->obtype == o_polyGon && lib.getItem(i)->uid % 10000 != 0) ++listed;
  Tbitmap bm(page->listBox->Width(), page->listBox->Height());
  std::vector<double> ms;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    page->fill();
    page->listBox->SetTopIndex((r * 137) % count);
    page->listBox->Paint(bm.Canvas());
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (r == 0) {
      int64_t ink = 0;
      for (int32_t y = 0; y < bm.Height(); ++y)
        for (int32_t x = 0; x < bm.Width(); ++x) ink += bm.Canvas().Pixel(x, y) != TColor(0xFFFFFF);
      if (ink < 1000) {
        std::fprintf(stderr, "the rows were not drawn (%lld pixels)\n", (long long)ink);
        return 1;
      }
    }
    if (page->listBox->Count() != listed) {
      std::fprintf(stderr, "listed %d of %d styles\n", page->listBox->Count(), listed);
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("style list of %d polygon styles: refill and repaint median %.2f ms, max %.2f ms (%d "
              "runs)\n",
              listed, ms[ms.size() / 2], ms.back(), repeats);
  return 0;
}
