// Projections against PROJ in the same run: WGS 84 longitude/latitude to UTM
// zone 30 north (against PROJ's series transverse Mercator, +approx, and its
// exact default), and to the British National Grid through the OSGB36
// Helmert shift (geocentric, position-vector convention) and transverse
// Mercator on Airy 1830. Checks that both agree first, then times each (the
// median of five runs) and prints the ratio (ours / PROJ; below 1 is faster).
//
//   r_LatLong_bench          100,000 points per case (a few seconds)
//   r_LatLong_bench --full   1,000,000 points per case
//   r_LatLong_bench --one ours|proj REPS
//                            only UTM 30N (+approx) on 1,000,000 points, REPS
//                            times, by one side: run under an instruction
//                            counter (valgrind --tool=lackey --basic-counts=yes)
//                            with REPS 0 and 1, the difference is that side's
//                            work, free of the machine's load
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <proj.h>

#include "foundation/r_base.h"
#include "coords/r_LatLong.h"

using namespace korvane;

namespace {

constexpr const char* kOsgbHelmert = "446.448,-125.157,542.060,0.1502,0.2470,0.8421,-20.4894";
constexpr double kCheckTolerance = 0.01; // metres between ours and PROJ

struct Points {
  std::vector<double> lon, lat; // degrees
};

Points gbPoints(size_t n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> lo(-6.5, 1.5), la(50, 58.5);
  Points p;
  p.lon.resize(n);
  p.lat.resize(n);
  for (size_t i = 0; i < n; ++i) {
    p.lon[i] = lo(rng);
    p.lat[i] = la(rng);
  }
  return p;
}

// This thread's processor time, seconds: steadier than the wall clock on a
// shared machine.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One timed run, seconds of processor time.
template <class F> double seconds(F&& f) {
  const double t0 = cpuSeconds();
  f();
  return cpuSeconds() - t0;
}

struct Ours {
  TuTM utm;
  Ttm bng;
  TtoWGS84 osgb;
  Ours() {
    bng.init(6377563.396, 6356256.909);
    bng.setScalefactor(0.9996012717);
    bng.setRefLatitude(49);
    bng.setRefLongitude(-2);
    bng.setRefEasting(400000);
    bng.setRefNorthing(-100000);
    osgb.loadTowgs(6377563.396, 299.3249646, kOsgbHelmert);
  }
  void toUtm(const Points& p, std::vector<double>& x, std::vector<double>& y) {
    for (size_t i = 0; i < p.lon.size(); ++i) utm.getXY(p.lon[i], p.lat[i], x[i], y[i]);
  }
  void toBng(const Points& p, std::vector<double>& x, std::vector<double>& y) {
    for (size_t i = 0; i < p.lon.size(); ++i) {
      double lo = p.lon[i], la = p.lat[i];
      osgb.reverseTransformDegrees(lo, la);
      bng.getXY(lo, la, x[i], y[i]);
    }
  }
};

// PROJ on a copy of the points (it converts in place), radians in.
void projRun(PJ* op, const Points& p, std::vector<double>& x, std::vector<double>& y) {
  const size_t n = p.lon.size();
  for (size_t i = 0; i < n; ++i) {
    x[i] = proj_torad(p.lon[i]);
    y[i] = proj_torad(p.lat[i]);
  }
  proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr,
                     0, 0, nullptr, 0, 0);
}

bool runCase(const char* name, PJ* op, const Points& p,
             void (Ours::*mine)(const Points&, std::vector<double>&, std::vector<double>&),
             Ours& ours) {
  const size_t n = p.lon.size();
  std::vector<double> x(n), y(n), px(n), py(n);
  (ours.*mine)(p, x, y);
  projRun(op, p, px, py);
  double worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::hypot(x[i] - px[i], y[i] - py[i]));
  if (!(worst <= kCheckTolerance)) {
    std::printf("%s: results differ by %.4f m (limit %.3f m)\n", name, worst, kCheckTolerance);
    return false;
  }
  // Ours and PROJ's runs alternate, so that a change of load on a shared
  // machine falls on both; each figure is the median of its five runs.
  double runs[2][5];
  for (int r = 0; r < 5; ++r) {
    runs[0][r] = seconds([&] { (ours.*mine)(p, x, y); });
    runs[1][r] = seconds([&] { projRun(op, p, px, py); });
  }
  std::sort(runs[0], runs[0] + 5);
  std::sort(runs[1], runs[1] + 5);
  const double tOurs = runs[0][2], tProj = runs[1][2];
  std::printf("%-28s %9zu points  ours %8.1f ns/pt  PROJ %8.1f ns/pt  ratio %.2f  (max diff "
              "%.2e m)\n",
              name, n, tOurs * 1e9 / n, tProj * 1e9 / n, tOurs / tProj, worst);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
    const bool mine = std::strcmp(argv[2], "ours") == 0;
    const int reps = std::atoi(argv[3]);
    const size_t n = 1000000;
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* op = proj_create(ctx, "+proj=utm +zone=30 +ellps=WGS84 +approx");
    const Points p = gbPoints(n);
    std::vector<double> x(n), y(n);
    Ours ours;
    for (int r = 0; r < reps; ++r) {
      if (mine)
        ours.toUtm(p, x, y);
      else
        projRun(op, p, x, y);
    }
    std::printf("%s: %d runs, x[0] %.3f\n", mine ? "ours" : "PROJ", reps, x[0]);
    proj_destroy(op);
    proj_context_destroy(ctx);
    return 0;
  }
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const size_t n = full ? 1000000 : 100000;
  setenv("PROJ_NETWORK", "OFF", 1);
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  PJ* utm = proj_create(ctx, "+proj=utm +zone=30 +ellps=WGS84");
  PJ* utmApprox = proj_create(ctx, "+proj=utm +zone=30 +ellps=WGS84 +approx");
  PJ* bng = proj_create(
      ctx, "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert +x=446.448 "
           "+y=-125.157 +z=542.060 +rx=0.1502 +ry=0.2470 +rz=0.8421 +s=-20.4894 "
           "+convention=position_vector +step +inv +proj=cart +ellps=airy +step +proj=tmerc "
           "+lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy");
  if (!utm || !utmApprox || !bng) {
    std::printf("PROJ could not create the operations\n");
    return 1;
  }
  const Points p = gbPoints(n);
  Ours ours;
  bool ok = runCase("WGS84 -> UTM 30N (+approx)", utmApprox, p, &Ours::toUtm, ours);
  ok = runCase("WGS84 -> UTM 30N (exact)", utm, p, &Ours::toUtm, ours) && ok;
  ok = runCase("WGS84 -> BNG (Helmert)", bng, p, &Ours::toBng, ours) && ok;
  proj_destroy(utm);
  proj_destroy(utmApprox);
  proj_destroy(bng);
  proj_context_destroy(ctx);
  return ok ? 0 : 1;
}
