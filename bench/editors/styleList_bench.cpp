// Style lists over a set of 2,000 polygon styles, median of 10 each: the
// style set editor's list refilled for the type and repainted (every visible
// row draws its style's preview); the predefined list listing the type and
// repainted; the "Pick style" list made, filled with a style far down
// selected and centred, and painted. Each is first checked to list every
// style (and the picker its chosen row). No peer lists styles: the figure
// is the budget, 100 ms each.
// Usage: styleList_bench [repeats]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/r_Data.h"
#include "editors/r_predefinedList.h"
#include "editors/r_styleSetEdit.h"
#include "editors/r_stylePick.h"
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
    if (lib.getItem(i)->obtype == o_polyGon && !lib.getItem(i)->isDefault()) ++listed;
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

  auto* pre = new TpredefinedStyleList(&form, &engine);
  pre->SetBounds(0, 0, 300, 680);
  Tbitmap pbm(pre->listBox->Width(), pre->listBox->Height());
  std::vector<double> pms;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    pre->ftype = 0;
    pre->setType(o_polyGon);
    pre->listBox->SetTopIndex((r * 137) % count);
    pre->listBox->Paint(pbm.Canvas());
    pms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (pre->listBox->Count() != listed) {
      std::fprintf(stderr, "the predefined list listed %d of %d\n", pre->listBox->Count(), listed);
      return 1;
    }
  }
  std::sort(pms.begin(), pms.end());
  std::printf("predefined list of %d polygon styles: listing and repaint median %.2f ms, max %.2f "
              "ms\n",
              listed, pms[pms.size() / 2], pms.back());

  TmicroLibraryItem* chosen = lib.getItem(lib.getcount() - 300);
  std::vector<double> kms;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    auto* pick = new TstylePickForm(&form);
    pick->withFilter = false;
    pick->setSel(chosen);
    pick->setml(&lib);
    pick->SetBounds(0, 0, 300, 680);
    Tbitmap kbm(pick->listBox->Width(), pick->listBox->Height());
    pick->listBox->Paint(kbm.Canvas());
    kms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const int32_t at = pick->listBox->ItemIndex();
    if (pick->listBox->Count() != count + 1 || at < 0 || pick->row(at) != chosen ||
        pick->listBox->TopIndex() == 0) {
      std::fprintf(stderr, "the picker listed %d rows, row %d chosen, top %d\n",
                   pick->listBox->Count(), at, pick->listBox->TopIndex());
      return 1;
    }
    delete pick;
  }
  std::sort(kms.begin(), kms.end());
  std::printf("Pick style list of %d polygon styles: opening with its row selected median %.2f ms, "
              "max %.2f ms\n",
              listed, kms[kms.size() / 2], kms.back());
  return 0;
}
