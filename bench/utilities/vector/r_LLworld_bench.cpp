// The change of coordinate system of a drawing: 10,000 lines of 100
// vertices (1,000,000 points) in the British National Grid to WGS 84
// longitude/latitude without the OSTN15 shift files (the EPSG:1314 Helmert),
// against PROJ's proj_trans_generic on the same points with the same
// operation, in this process. The results are compared first; then five
// alternating runs of each, the median reported with the ratio.
//
// Usage: r_LLworld_bench [runs]
#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "utilities/vector/r_LLpanel.h"

using namespace korvane;

namespace {

double msSinceLB(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double medianLB(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  createOs();
  epsgDatabasePath() = KV_EPSG_DB;
  const std::string none =
      (std::filesystem::temp_directory_path() / "r_LLworld_bench-no-ostn/").string();
  std::filesystem::create_directories(none);
  ostn = std::make_unique<Tostn15>(none);
  // The drawing: lines wandering over Great Britain.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ex(100000, 600000), ny(100000, 900000), step(-500, 500);
  TgobArray source;
  std::vector<double> xs, ys;
  xs.reserve(1000000);
  ys.reserve(1000000);
  for (int l = 0; l < 10000; ++l) {
    Txyvalues line;
    double x = ex(rng), y = ny(rng);
    for (int k = 0; k < 100; ++k) {
      line.push_back({x, y});
      xs.push_back(x);
      ys.push_back(y);
      x += step(rng);
      y += step(rng);
    }
    source.add(o_line, line);
  }
  // PROJ: the same Helmert and projection.
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* raw = proj_create_crs_to_crs(
      ctx,
      "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
      "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs +type=crs",
      "+proj=lonlat +datum=WGS84 +no_defs +type=crs", nullptr);
  PJ* pj = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
  if (!pj) {
    std::fprintf(stderr, "PROJ cannot make the operation\n");
    return 1;
  }
  TlatLong2& conv = getLL2();
  const TLLsystem bng{p_UKgrid, 27700}, raw4326{p_latlong_wgs84, 4326};
  auto ours = [&](TgobArray& g, double& ms) {
    g.copy(source);
    std::string why;
    const auto t = std::chrono::steady_clock::now();
    const bool ok = convertDrawing(g, 3, bng, raw4326, conv, why);
    ms = msSinceLB(t);
    if (!ok) std::fprintf(stderr, "conversion refused: %s\n", why.c_str());
    return ok;
  };
  auto theirs = [&](std::vector<double>& x, std::vector<double>& y, double& ms) {
    x = xs;
    y = ys;
    const auto t = std::chrono::steady_clock::now();
    proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double),
                       y.size(), nullptr, 0, 0, nullptr, 0, 0);
    ms = msSinceLB(t);
  };
  // Results first.
  TgobArray g;
  std::vector<double> px, py;
  double ms = 0;
  if (!ours(g, ms)) return 1;
  theirs(px, py, ms);
  double worst = 0;
  size_t k = 0;
  for (int32_t i = 0; i < g.count(); ++i)
    for (const xyrec& p : g.getItem(i)->xy[0]) {
      worst = std::max({worst, std::fabs(p.x - px[k]), std::fabs(p.y - py[k])});
      ++k;
    }
  std::printf("points %zu, largest difference from PROJ %.3g degrees\n", k, worst);
  if (k != xs.size() || !(worst < 1e-8)) {
    std::fprintf(stderr, "results differ\n");
    return 1;
  }
  std::vector<double> a, b;
  for (int r = 0; r < runs; ++r) {
    double m1 = 0, m2 = 0;
    ours(g, m1);
    theirs(px, py, m2);
    a.push_back(m1);
    b.push_back(m2);
    std::printf("run %d: ours %.1f ms, PROJ %.1f ms\n", r + 1, m1, m2);
  }
  const double ma = medianLB(a), mb = medianLB(b);
  std::printf("median of %d: ours %.1f ms, PROJ proj_trans_generic %.1f ms, ratio %.2f\n", runs, ma,
              mb, ma / mb);
  proj_destroy(pj);
  proj_destroy(raw);
  proj_context_destroy(ctx);
  return 0;
}
