// The multi-record form's "All" view over a large selection: 100,000 point
// objects with 20 text columns, half of them equal on every object (each is
// compared through all the objects) and half differing from the third
// object on (each stops at its first difference). Times the click on "All"
// (the rows' values, the "Various" marks and the layout) and reports the
// median; the rows are checked first. There is no peer: the target is an
// absolute time.
// Usage: r_multiDataEntry_bench [objects] [runs]   (default 100000, 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/controls.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_multiDataEntry.h"

using namespace korvane;

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
  Application().Initialize();
  createOs();
  TgobArray g;
  constexpr int32_t columns = 20;
  for (int32_t c = 0; c < columns; ++c) g.addColumn("c" + std::to_string(c), "", ftString);
  for (int32_t i = 0; i < count; ++i) {
    Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{double(i), 0}}));
    for (int32_t c = 0; c < columns; ++c)
      ob->setcol(c, c % 2 == 0 || i < 2 ? "the same value " + std::to_string(c)
                                        : "value " + std::to_string(i));
  }
  auto form = std::make_unique<Tform>();
  form->SetBounds(0, 0, 400, 800);
  auto* m = new TmultiDataEntry(form.get());
  m->SetBounds(0, 0, 400, 800);
  m->setG(&g);
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    m->doClick(m->allBut); // "All"
    const auto t1 = std::chrono::steady_clock::now();
    if (r == 0) {
      // Every odd column is "Various", every even one is not.
      int32_t wrong = 0, seen = 0;
      for (const TdataField* f : m->de->rows()) {
        if (f->columnCode < 0 || f->columnCode >= columns) continue;
        ++seen;
        wrong += f->various != (f->columnCode % 2 == 1);
      }
      if (seen != columns || wrong != 0) {
        std::fprintf(stderr, "the All view is wrong: %d columns seen, %d marked wrongly\n", seen,
                     wrong);
        return 1;
      }
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    m->doClick(m->allBut); // "Show one"
  }
  std::sort(ms.begin(), ms.end());
  std::printf("All over %d objects x %d columns: median %.1f ms (min %.1f, max %.1f), %d runs\n",
              count, columns, ms[ms.size() / 2], ms.front(), ms.back(), runs);
  return 0;
}
