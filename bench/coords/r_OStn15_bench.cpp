// WGS 84 (ETRS89) longitude/latitude to the British National Grid, 1,000,000
// random points: ours with the OSTN15 shifts against PROJ in the same run.
// PROJ can only have the OSTN15 grid as a separate download, so it is given
// the same shifts as a grid of its own kind made here from ours (NTv2, a
// minute of arc) and runs the same class of work: a bilinear look-up and a
// series transverse Mercator (hgridshift, tmerc +approx), through its array
// call as ours runs through getXYArray, the two interleaved run by run. PROJ's
// Helmert of EPSG 1314 and our own Helmert path (the EPSG database fallback)
// are timed beside them, and ours one call per point, in random and in
// latitude order. Checks first: the OS test point TP01 to 1 mm, our Helmert
// path against PROJ's to 5 mm, the array form against getXY bit for bit, and
// PROJ with the grid against ours to 5 cm. Then times each (median of five
// runs, processor time) and prints ns per point and the ratios. Target: OSTN15
// under 100 ns per point (array form). Without the shift files the OSTN15
// path is timed on a flat grid of the same size and PROJ's grid is left out.
//
//   r_OStn15_bench [shift folder] [points]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <proj.h>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {

constexpr double kTargetNs = 100;

// This thread's processor time, seconds: steadier than the wall clock on a
// shared machine.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The median of five timed runs, seconds of processor time.
template <class F> double medianOf5(F&& f) {
  double t[5];
  for (double& s : t) {
    const double t0 = cpuSeconds();
    f();
    s = cpuSeconds() - t0;
  }
  std::sort(t, t + 5);
  return t[2];
}

// A folder with shift files of the right size and no shift, for timing only
// when the OSTN15 files are absent (the look-up costs the same either way).
std::string flatShiftFolder() {
  char name[] = "/tmp/kv-ostn-flat-XXXXXX";
  if (!mkdtemp(name)) return "";
  const std::string folder = std::string(name) + "/";
  const std::vector<char> zeros(size_t(701) * 1251 * 2, 0);
  for (const char* f : {"ostn_east_shift_82140", "ostn_north_shift_-84180"}) {
    FILE* out = std::fopen((folder + f).c_str(), "wb");
    if (!out) return "";
    std::fwrite(zeros.data(), 1, zeros.size(), out);
    std::fclose(out);
  }
  return folder;
}

// The folder of the OSTN15 shift files, ending with '/'; empty when absent.
std::string sharedShiftFolder() {
  const auto has = [](const std::string& folder) {
    return std::filesystem::exists(folder + "ostn_east_shift_82140");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    std::string folder = env;
    if (folder.back() != '/') folder += '/';
    folder += "ostn15/";
    return has(folder) ? folder : "";
  }
  for (std::filesystem::path p = std::filesystem::path(KV_SOURCE_DIR).parent_path(); !p.empty();
       p = p.parent_path()) {
    const std::string folder = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(folder)) return folder;
    if (p == p.root_path()) break;
  }
  return "";
}

// PROJ's form of a grid transformation to the National Grid: a shift grid in
// geographic seconds (NTv2) and then the transverse Mercator on Airy. The grid
// is made here from ours, one node a minute of arc over the benchmark's area,
// ETRS89 to OSGB36, so that PROJ does the same work as ours: a bilinear
// look-up and a series transverse Mercator per point. Nodes off our grid take
// the node to their north. Returns the file name, empty on failure.
//
// NTv2 layout, little-endian, in 16-byte records of an 8-byte key and an
// 8-byte value (int32 and 4 bytes of padding, text, or float64):
//   overview: NUM_OREC 11, NUM_SREC 11, NUM_FILE 1, GS_TYPE "SECONDS",
//     VERSION, SYSTEM_F, SYSTEM_T, MAJOR_F, MINOR_F, MAJOR_T, MINOR_T;
//   subgrid: SUB_NAME, PARENT, CREATED, UPDATED, S_LAT, N_LAT, E_LONG, W_LONG,
//     LAT_INC, LONG_INC (float64 seconds, longitudes positive west), GS_COUNT;
//   GS_COUNT nodes of four float32 (latitude shift, longitude shift positive
//     west, two accuracies), rows from the south, each row from the east;
//   "END" record.
struct TntvGrid {
  double south = 49.5, north = 59, east = 2.5, west = -7.5, step = 1.0 / 60; // degrees
};

std::string writeNtv2FromOurs(Tostn15& link, PJ_CONTEXT* ctx) {
  const TntvGrid g;
  const int rows = int(std::lround((g.north - g.south) / g.step)) + 1;
  const int cols = int(std::lround((g.east - g.west) / g.step)) + 1;
  PJ* airy = proj_create(ctx, "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 "
                              "+y_0=-100000 +ellps=airy");
  if (!airy) return "";
  std::vector<float> node(size_t(rows) * cols * 4, 0.0f);
  std::vector<bool> have(size_t(rows) * cols, false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double lat = g.south + r * g.step, lon = g.east - c * g.step;
      double e = 0, n = 0;
      if (!link.getXY(lon, lat, e, n)) continue;
      const PJ_COORD ll = proj_trans(airy, PJ_INV, proj_coord(e, n, 0, 0));
      const size_t k = size_t(r) * cols + c;
      node[4 * k] = float((proj_todeg(ll.lp.phi) - lat) * 3600);
      node[4 * k + 1] = float(-(proj_todeg(ll.lp.lam) - lon) * 3600);
      have[k] = true;
    }
  proj_destroy(airy);
  for (int r = rows - 2; r >= 0; --r)
    for (int c = 0; c < cols; ++c) {
      const size_t k = size_t(r) * cols + c;
      if (have[k]) continue;
      node[4 * k] = node[4 * (k + cols)];
      node[4 * k + 1] = node[4 * (k + cols) + 1];
      have[k] = have[k + cols];
    }
  std::string out;
  const auto key = [&](const char* k) {
    char b[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(b, k, std::min<size_t>(8, std::strlen(k)));
    out.append(b, 8);
  };
  const auto i32 = [&](const char* k, int32_t v) {
    key(k);
    char b[8] = {};
    std::memcpy(b, &v, 4);
    out.append(b, 8);
  };
  const auto f64 = [&](const char* k, double v) {
    key(k);
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
  };
  const auto txt = [&](const char* k, const char* v) {
    key(k);
    key(v);
  };
  i32("NUM_OREC", 11);
  i32("NUM_SREC", 11);
  i32("NUM_FILE", 1);
  txt("GS_TYPE", "SECONDS");
  txt("VERSION", "NTv2.0");
  txt("SYSTEM_F", "ETRS89");
  txt("SYSTEM_T", "OSGB36");
  f64("MAJOR_F", 6378137.0);
  f64("MINOR_F", 6356752.314140347);
  f64("MAJOR_T", 6377563.396);
  f64("MINOR_T", 6356256.909);
  txt("SUB_NAME", "OSTN15");
  txt("PARENT", "NONE");
  txt("CREATED", "");
  txt("UPDATED", "");
  f64("S_LAT", g.south * 3600);
  f64("N_LAT", g.north * 3600);
  f64("E_LONG", -g.east * 3600);
  f64("W_LONG", -g.west * 3600);
  f64("LAT_INC", g.step * 3600);
  f64("LONG_INC", g.step * 3600);
  i32("GS_COUNT", rows * cols);
  out.append(reinterpret_cast<const char*>(node.data()), node.size() * sizeof(float));
  txt("END", "");
  char name[] = "/tmp/kv-ostn-ntv2-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "wb");
  const bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f) std::fclose(f);
  return ok ? name : "";
}

} // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : sharedShiftFolder();
  const size_t n = argc > 2 ? size_t(std::atol(argv[2])) : 1000000;
  createOs();
  std::string shifts = folder;
  bool flat = false;
  if (!Tostn15(shifts).valid()) {
    shifts = flatShiftFolder();
    flat = true;
    std::printf("OSTN15 shift files not found in %s: timing with a flat stand-in grid of the "
                "same size (no accuracy check)\n",
                folder.c_str());
  }
  Tostn15 link(shifts);
  if (!link.valid()) {
    std::printf("FAIL: no shift grid\n");
    return 1;
  }
  // Check 1: the OS test point TP01.
  double x = 0, y = 0;
  if (!flat && (!link.getXY(-6.29977752014, 49.92226393730, x, y) ||
                std::fabs(x - 91492.146) > 0.001 || std::fabs(y - 11318.804) > 0.001)) {
    std::printf("FAIL: TP01 gives %.4f %.4f\n", x, y);
    return 1;
  }

  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> lo(-6.5, 1.5), la(50, 58.5);
  std::vector<double> lon(n), lat(n), ox(n), oy(n);
  for (size_t i = 0; i < n; ++i) {
    lon[i] = lo(rng);
    lat[i] = la(rng);
  }

  // Our Helmert path: the transverse Mercator and shift of EPSG 27700.
  Tepsg2 fallback(KV_EPSG_DB);
  const bool haveDb = [&] {
    fallback.includeUK = true;
    fallback.setEPSG(27700);
    return fallback.EPSGcode() == 27700;
  }();

  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  PJ* op = proj_create(ctx, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                            "+step +proj=push +v_3 +step +proj=cart +ellps=WGS84 "
                            "+step +inv +proj=helmert +x=446.448 +y=-125.157 +z=542.06 "
                            "+rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489 +convention=position_vector "
                            "+step +inv +proj=cart +ellps=airy +step +proj=pop +v_3 "
                            "+step +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 "
                            "+x_0=400000 +y_0=-100000 +ellps=airy");
  if (!op) {
    std::printf("FAIL: PROJ pipeline\n");
    return 1;
  }
  std::vector<PJ_COORD> pc(n);
  const auto projRun = [&] {
    for (size_t i = 0; i < n; ++i) pc[i] = proj_coord(lon[i], lat[i], 0, 0);
    proj_trans_array(op, PJ_FWD, n, pc.data());
  };
  // Check 2: our Helmert path against PROJ's.
  if (haveDb) {
    projRun();
    for (size_t i = 0; i < n; i += 997) {
      double hx = 0, hy = 0;
      fallback.getXY(lon[i], lat[i], hx, hy);
      if (std::fabs(hx - pc[i].xy.x) > 0.005 || std::fabs(hy - pc[i].xy.y) > 0.005) {
        std::printf("FAIL: Helmert path %.4f %.4f, PROJ %.4f %.4f\n", hx, hy, pc[i].xy.x,
                    pc[i].xy.y);
        return 1;
      }
    }
  }

  // Check 3: the array form gives what getXY gives, bit for bit.
  {
    const size_t m = std::min<size_t>(n, 100000);
    std::vector<double> ax(m), ay(m);
    std::vector<uint8_t> ok(m);
    link.getXYArray(m, lon.data(), lat.data(), ax.data(), ay.data(), ok.data());
    for (size_t i = 0; i < m; ++i) {
      double px = 0, py = 0;
      const bool good = link.getXY(lon[i], lat[i], px, py);
      if (good != bool(ok[i]) || (good && (px != ax[i] || py != ay[i]))) {
        std::printf("FAIL: array form at point %zu: %.6f %.6f, getXY %.6f %.6f\n", i, ax[i], ay[i],
                    px, py);
        return 1;
      }
    }
  }

  // PROJ with the same shifts (check 4: within 5 cm of ours). Its grid, a
  // minute of arc in geographic seconds (5.5 MB against our 3.5 MB), follows
  // OSTN15's kilometre grid to about 3 cm; a finer one would be slower to read.
  PJ* opGrid = nullptr;
  std::string ntv2;
  if (!flat) {
    ntv2 = writeNtv2FromOurs(link, ctx);
    const std::string def = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                            "+step +proj=hgridshift +grids=" +
                            ntv2 +
                            " +step +proj=tmerc +approx +lat_0=49 +lon_0=-2 +k=0.9996012717 "
                            "+x_0=400000 +y_0=-100000 +ellps=airy";
    opGrid = ntv2.empty() ? nullptr : proj_create(ctx, def.c_str());
    if (!opGrid) {
      if (!ntv2.empty()) std::remove(ntv2.c_str());
      std::printf("FAIL: PROJ grid pipeline\n");
      return 1;
    }
  }
  std::vector<PJ_COORD> gc(n);
  const auto projGridRun = [&] {
    for (size_t i = 0; i < n; ++i) gc[i] = proj_coord(lon[i], lat[i], 0, 0);
    proj_trans_array(opGrid, PJ_FWD, n, gc.data());
  };
  if (opGrid) {
    projGridRun();
    double worst = 0;
    for (size_t i = 0; i < n; i += 97) {
      double px = 0, py = 0;
      link.getXY(lon[i], lat[i], px, py);
      worst = std::max({worst, std::fabs(px - gc[i].xy.x), std::fabs(py - gc[i].xy.y)});
    }
    std::printf("PROJ with the grid against ours: largest difference %.4f m\n", worst);
    if (!(worst < 0.05)) {
      std::printf("FAIL: PROJ with the grid is %.4f m from ours\n", worst);
      std::remove(ntv2.c_str());
      return 1;
    }
  }

  // Ours (array form) and PROJ with the grid, interleaved run by run.
  size_t converted = 0;
  double runs[2][5] = {};
  for (int r = 0; r < 5; ++r) {
    double t0 = cpuSeconds();
    converted = link.getXYArray(n, lon.data(), lat.data(), ox.data(), oy.data());
    runs[0][r] = cpuSeconds() - t0;
    if (!opGrid) continue;
    t0 = cpuSeconds();
    projGridRun();
    runs[1][r] = cpuSeconds() - t0;
  }
  std::sort(runs[0], runs[0] + 5);
  std::sort(runs[1], runs[1] + 5);
  const double tArray = runs[0][2], tProjGrid = runs[1][2];
  const double tOstn = medianOf5([&] {
    converted = 0;
    for (size_t i = 0; i < n; ++i) converted += link.getXY(lon[i], lat[i], ox[i], oy[i]);
  });
  // The same points in latitude order: neighbouring points share grid rows,
  // so the difference from the random order is the cost of the grid reads.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lat[a] < lat[b]; });
  std::vector<double> slon(n), slat(n);
  for (size_t i = 0; i < n; ++i) {
    slon[i] = lon[order[i]];
    slat[i] = lat[order[i]];
  }
  const double tSorted = medianOf5([&] {
    for (size_t i = 0; i < n; ++i) link.getXY(slon[i], slat[i], ox[i], oy[i]);
  });
  const double tProj = medianOf5(projRun);
  double tHelmert = 0;
  if (haveDb)
    tHelmert = medianOf5([&] {
      for (size_t i = 0; i < n; ++i) fallback.getXY(lon[i], lat[i], ox[i], oy[i]);
    });
  const double nsArray = tArray * 1e9 / double(n), nsProj = tProj * 1e9 / double(n);
  std::printf("points: %zu (%zu inside OSTN15)\n", n, converted);
  std::printf("ours OSTN15 array:  %7.1f ns/point (target < %.0f)\n", nsArray, kTargetNs);
  std::printf("ours OSTN15 getXY:  %7.1f ns/point (one call per point)\n", tOstn * 1e9 / double(n));
  std::printf("ours OSTN15 sorted: %7.1f ns/point (getXY, points in latitude order)\n",
              tSorted * 1e9 / double(n));
  if (opGrid)
    std::printf("PROJ grid + tmerc:  %7.1f ns/point (hgridshift, tmerc +approx)\n",
                tProjGrid * 1e9 / double(n));
  std::printf("PROJ Helmert 1314:  %7.1f ns/point\n", nsProj);
  if (haveDb) std::printf("ours Helmert 27700: %7.1f ns/point\n", tHelmert * 1e9 / double(n));
  if (opGrid) std::printf("ratio ours OSTN15 array / PROJ grid: %.2f\n", tArray / tProjGrid);
  std::printf("ratio ours OSTN15 array / PROJ Helmert: %.2f\n", nsArray / nsProj);
  if (haveDb) std::printf("ratio ours Helmert / PROJ: %.2f\n", tHelmert / tProj);
  proj_destroy(op);
  if (opGrid) proj_destroy(opGrid);
  proj_context_destroy(ctx);
  if (!ntv2.empty()) std::remove(ntv2.c_str());
  if (flat) {
    std::remove((shifts + "ostn_east_shift_82140").c_str());
    std::remove((shifts + "ostn_north_shift_-84180").c_str());
    std::remove(shifts.c_str());
  }
  std::printf("target %s\n", nsArray < kTargetNs ? "met" : "missed (is the machine busy?)");
  return 0;
}
