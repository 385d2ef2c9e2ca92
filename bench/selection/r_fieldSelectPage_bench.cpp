// Split by field: 200,000 squares with 1,000 distinct values of a text
// column split into 1,000 drawing files (budget 5 s). Checked first: 1,000
// files, each read back with its 200 objects of one value. The time is the
// page's save (each object's value computed once, then the files written).
// Usage: r_fieldSelectPage_bench [runs]  (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "selection/ui/r_fieldSelectPage.h"

using namespace korvane;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  createOs();
  Application().Initialize();
  constexpr int32_t objects = 200000, values = 1000;
  TgobArray g;
  g.addColumn("name", "", ftString);
  for (int32_t i = 0; i < objects; ++i) {
    const double x = (i % 1000) * 20.0, y = (i / 1000) * 20.0;
    const int32_t k = g.add(
        o_polyGon, TpolyXyValues{{{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}}});
    g.getItem(k)->setcol(0, "parcel " + std::to_string(i % values));
  }
  TfieldSelectPage page(nullptr);
  page.setg(&g);
  if (!page.chooseField(0) || page.values().size() != size_t(values)) {
    std::fprintf(stderr, "split: %zu values, want %d\n", page.values().size(), values);
    return 1;
  }
  const fs::path root =
      fs::temp_directory_path() / ("korvane-split-bench-" + std::to_string(getpid()));
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string folder = root.string() + "/";
    const auto t0 = std::chrono::steady_clock::now();
    std::string why;
    const bool ok = page.save(folder, "split", why);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) {
      std::fprintf(stderr, "split failed: %s\n", why.c_str());
      return 1;
    }
    if (r == 0) {
      int32_t files = 0;
      for (const auto& e : fs::directory_iterator(root)) {
        if (e.path().extension() != ".dra") continue;
        ++files;
        TgobArray part;
        if (!readDrawingFile(part, e.path().string()) || part.count() != objects / values) {
          std::fprintf(stderr, "split: %s holds %d objects\n", e.path().c_str(), part.count());
          return 1;
        }
        const std::string v = part.getItem(0)->getcol(0);
        for (int32_t i = 1; i < part.count(); ++i)
          if (part.getItem(i)->getcol(0) != v) {
            std::fprintf(stderr, "split: %s mixes values\n", e.path().c_str());
            return 1;
          }
      }
      if (files != values) {
        std::fprintf(stderr, "split: %d files, want %d\n", files, values);
        return 1;
      }
    }
  }
  fs::remove_all(root);
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  std::printf("split %d objects into %d files: median %.0f ms of %d runs (budget 5000 ms)\n",
              objects, values, med, runs);
  return med <= 5000 ? 0 : 1;
}
