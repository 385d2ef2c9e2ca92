// Redraws of the virtual grid at 1920 x 1080 (about 60 rows of 20 columns)
// over an owner of 1,000,000 rows: 200 scroll steps of each kind (wheel: one
// row, page: one page, thumb: a jump to a random row), each step's redraw
// timed with its fetch of the window's cells. The owner is a fake that
// answers "row:column", or with a dBase file given, that table read through
// the attribute table (Tdata) as the layer's data page reads it. Before
// timing, every redraw's cache is checked against the owner. No peer draws
// a grid: the figures are the frame budgets (16 ms p95, 8 ms median).
// Usage: r_grid_bench [runs] [file.dbf]   (default 5 runs, the fake owner)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "storage/r_dataBase.h"
#include "tables/ui/r_grid.h"

using namespace korvane;

namespace {

struct BenchFigures {
  double median = 0, p95 = 0;
};

BenchFigures benchFigures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  BenchFigures f;
  f.median = ms[ms.size() / 2];
  f.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
  return f;
}

} // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dbf = argc > 2 ? argv[2] : "";
  createOs();
  Application().Initialize();
  Tform form;
  form.SetBounds(0, 0, 1940, 1100);
  auto* g = new TZQgrid(&form);
  g->wantDelay = false;
  g->SetBounds(0, 0, 1920, 1080);
  Tdata data;
  int32_t rows = 1000000, cols = 20;
  if (!dbf.empty()) {
    data.setname(dbf);
    if (!data.source()) {
      std::fprintf(stderr, "cannot open %s: %s\n", dbf.c_str(), data.err().c_str());
      return 1;
    }
    rows = data.getRecords();
    cols = data.getcolumns().count();
  }
  for (int32_t i = 0; i < 20; ++i) g->addCol(96, 0xFFFFFF, nullptr, nullptr);
  g->rows = rows;
  g->initScroll();
  auto expected = [&](int32_t c, int32_t r) {
    if (r >= rows) return std::string();
    if (!dbf.empty()) return c < cols ? data.getitem(c, r) : std::string();
    return std::to_string(r) + ":" + std::to_string(c);
  };
  g->onNeedValue = [&](void*) {
    const int32_t c = g->pendingcol, r = g->pendingrow;
    if (r >= rows) return;
    if (!dbf.empty()) {
      if (c < cols) g->pendingValue = data.getitem(c, r);
    } else {
      g->pendingValue = std::to_string(r) + ":" + std::to_string(c);
    }
  };
  const int32_t page = g->pageRows();
  std::printf("grid %dx%d, %d rows in view, %d columns, %d rows (%s)\n", g->bm->Width(),
              g->bm->Height(), page, cols, rows, dbf.empty() ? "fake owner" : dbf.c_str());
  const char* kinds[] = {"wheel", "page", "thumb"};
  std::vector<double> medians[3], p95s[3];
  for (int run = 0; run < runs; ++run) {
    std::mt19937 rng(uint32_t(run + 1));
    for (int k = 0; k < 3; ++k) {
      g->toprow = 0;
      g->redraw();
      std::vector<double> ms;
      for (int step = 0; step < 200; ++step) {
        int32_t top = g->toprow;
        if (k == 0)
          top += 1;
        else if (k == 1)
          top += page;
        else
          top = int32_t(rng() % uint32_t(rows - page));
        g->toprow = std::min(top, rows - page);
        const auto t0 = std::chrono::steady_clock::now();
        g->redraw();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // The window's cells are the owner's.
        for (int32_t c : {0, g->maxcol()})
          for (int32_t r : {g->toprow, g->maxrow()})
            if (g->cachedValue(c, r) != expected(c, r)) {
              std::fprintf(stderr, "cell %d,%d: %s, expected %s\n", c, r,
                           g->cachedValue(c, r).c_str(), expected(c, r).c_str());
              return 1;
            }
      }
      const BenchFigures f = benchFigures(ms);
      medians[k].push_back(f.median);
      p95s[k].push_back(f.p95);
    }
  }
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    const double med = benchFigures(medians[k]).median, p95 = benchFigures(p95s[k]).median;
    std::printf("%-6s redraw: median %.2f ms, p95 %.2f ms (median of %d runs)%s\n", kinds[k], med,
                p95, runs, med <= 8 && p95 <= 16 ? "" : "  OVER BUDGET");
    ok = ok && med <= 8 && p95 <= 16;
  }
  delete g;
  return ok ? 0 : 2;
}
