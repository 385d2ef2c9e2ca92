// Drawing files against shapefiles written and read by GDAL in the same run:
// writing N lines and multilines, reading them back, and a box query over 5 %
// of the extent (ours through TfastDra's index, GDAL's through ogrinfo -spat
// on a shapefile with a .qix spatial index). The box query is timed three
// ways: every object in the box decoded against ogrinfo's count (as before),
// and like for like: our count from the index alone (getNext of record
// indices) against ogrinfo's count, and every object in the box decoded
// against ogr2ogr copying every feature in the box into its in-memory driver. Checks first that our
// file reads back the objects written and that both sides return the same number of objects in the
// box, then prints the times and the ratio (ours / GDAL; below 1 is faster).
//
//   r_Dra_bench          100,000 objects (a few seconds)
//   r_Dra_bench --full   1,000,000 objects
//
// Shapefiles hold one geometry type per layer, so the data are lines and
// multilines (MULTILINESTRING in the shapefile). GDAL's write time includes
// parsing its CSV input. Every read on both sides runs as a command of its
// own, as a user would run it, timed from start to exit, ours and GDAL's in
// turn, best of five (three for whole reads). Ours are this program run again
// with --open, --read or --box (a fresh process, so nothing is reused from
// the writing). GDAL is timed reading two ways:
// ogrinfo -al -so (the extent, count and schema, answered from the file
// headers) beside our index-only Open, which answers the same and indexes
// every record; and ogr2ogr copying every feature into its in-memory driver
// (every geometry and attribute decoded and held) beside our whole Read.
// The save leaves our index file (".dra.kvx") beside the drawing, as GDAL's
// CREATE SPATIAL INDEX leaves its ".qix": our opens and box queries read it
// in place of walking the drawing's record heads.
//
//   r_Dra_bench --make <folder> <n>   only writes the data, for profiling
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "drawing/r_Dra.h"

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs ours and theirs in turn `rounds` times, so that both meet the same
// load on the machine, and keeps the best time of each; a run answers false
// when it went wrong.
// `ours` also reports the time of the reading itself, as our command measured
// it from before the reader was made to after its last object (start-up and
// exit left out).
struct Pair {
  double ours = 1e300, theirs = 1e300, oursInside = 1e300;
  bool ok = true;
};
Pair bestOf(int rounds, const std::function<bool(double& inside)>& ours,
            const std::function<bool()>& theirs) {
  Pair p;
  for (int i = 0; i < rounds; ++i) {
    bool good = true;
    double inside = 1e300;
    p.ours = std::min(p.ours, secondsOf([&] { good = ours(inside); }));
    p.oursInside = std::min(p.oursInside, inside);
    p.ok = p.ok && good;
    p.theirs = std::min(p.theirs, secondsOf([&] { good = theirs(); }));
    p.ok = p.ok && good;
  }
  return p;
}

// Runs a command line made only of our own paths and fixed options.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The feature count ogrinfo -so printed; -1 when it printed none.
long featureCount(const std::string& ogrinfo) {
  const size_t at = ogrinfo.find("Feature Count: ");
  return at == std::string::npos ? -1 : std::atol(ogrinfo.c_str() + at + 15);
}

void report(const char* what, double ours, double peer) {
  std::printf("%-38s ours %8.3f s   GDAL %8.3f s   ratio %.2f\n", what, ours, peer, ours / peer);
}

// A read: our command's time from start to exit, and the reading alone.
void report(const char* what, const Pair& p) {
  report(what, p.ours, p.theirs);
  std::printf("%-38s ours %8.3f s   (the reading inside our command)   ratio %.2f\n", "",
              p.oursInside, p.oursInside / p.theirs);
}

} // namespace

// The reads as commands of their own: print the number of objects found and
// leave without freeing (the system takes the memory back, as it does from
// GDAL's commands).
int child(int argc, char** argv) {
  const std::string mode = argv[1], file = argv[2];
  long found = -1;
  const auto t0 = Clock::now();
  if (mode == "--read") {
    auto* g = new TgobArray;
    if (ReadDra(*g, file)) found = g->getcount();
  } else if (mode == "--open") {
    auto* r = new TreadDra2;
    if (r->Open(file)) found = long(r->count());
  } else if ((mode == "--box" || mode == "--count") && argc == 7) {
    auto* r = new TfastDra;
    Tgob ob;
    int32_t record = 0;
    if (r->Open(file)) {
      found = 0;
      const double b[4] = {std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]),
                           std::atof(argv[6])};
      if (mode == "--box")
        while (r->getNext(ob, b[0], b[1], b[2], b[3])) ++found;
      else
        while (r->getNext(record, b[0], b[1], b[2], b[3])) ++found;
    }
  }
  std::printf("%ld %.6f\n", found, std::chrono::duration<double>(Clock::now() - t0).count());
  std::fflush(stdout);
  std::_Exit(found < 0 ? 1 : 0);
}

// The test data: `n` lines and multilines in `g` and as WKT in dir/in.csv.
void makeData(TgobArray& g, int32_t n, const std::string& dir) {
  g.addColumn("name", "", ftString);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> px(0, 700000), py(0, 1200000), d(-200, 200);
  std::ofstream csv(dir + "in.csv");
  csv << "WKT,name\n";
  char num[64];
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::round(px(rng)), y = std::round(py(rng));
    TpolyXyValues parts;
    const int nparts = i % 4 == 0 ? 2 : 1;
    for (int k = 0; k < nparts; ++k) {
      Txyvalues l;
      for (int v = 0; v < 4; ++v) l.push_back({x + std::round(d(rng)), y + std::round(d(rng))});
      parts.push_back(l);
    }
    Tgob* ob = g.a[size_t(g.add(nparts > 1 ? o_multiline : o_line, parts))];
    ob->getDataList()[0] = "n" + std::to_string(i);
    csv << "\"MULTILINESTRING(";
    for (size_t k = 0; k < parts.size(); ++k) {
      csv << (k ? ",(" : "(");
      for (size_t v = 0; v < parts[k].size(); ++v) {
        std::snprintf(num, sizeof num, "%s%.0f %.0f", v ? "," : "", parts[k][v].x, parts[k][v].y);
        csv << num;
      }
      csv << ")";
    }
    csv << ")\",n" << i << "\n";
  }
  csv.close();
}

int main(int argc, char** argv) {
  createOs();
  // --make <folder> <n>: only writes the data (out.dra, in.csv) into the folder, for profiling.
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    TgobArray g;
    const std::string dir = std::string(argv[2]) + "/";
    makeData(g, std::atoi(argv[3]), dir);
    return SaveDraFile(g, dir + "out.dra") ? 0 : 1;
  }
  if (argc >= 3 && argv[1][0] == '-' && std::strcmp(argv[1], "--full") != 0)
    return child(argc, argv);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const int32_t n = full ? 1000000 : 100000;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/r_Dra_bench-" +
                          std::to_string(std::random_device()()) + "/";
  std::filesystem::create_directories(dir);

  TgobArray g;
  makeData(g, n, dir);

  const std::string dra = dir + "out.dra", shp = dir + "out.shp";
  bool ok = true;
  const double ourWrite = secondsOf([&] { ok = SaveDraFile(g, dra); });
  const double peerWrite = secondsOf([&] {
    run("ogr2ogr -f 'ESRI Shapefile' -nlt MULTILINESTRING '" + shp + "' '" + dir + "in.csv'");
  });
  if (!ok || !std::filesystem::exists(shp)) {
    std::fprintf(stderr, "writing failed\n");
    return 1;
  }

  {
    TgobArray back;
    if (!ReadDra(back, dra) || back.getcount() != n ||
        back.a[size_t(n - 1)]->getDataList()[0] != "n" + std::to_string(n - 1)) {
      std::fprintf(stderr, "read back failed\n");
      return 1;
    }
  }
  g.clear();
  // Runs this program with `args` as one of our read commands: the number of
  // objects it found (-1 when it failed) and the time of the reading inside it.
  const auto ourCommand = [&](const std::string& args, double& inside) {
    long found = -1;
    return std::sscanf(run("'" + self + "' " + args).c_str(), "%ld %lf", &found, &inside) == 2
               ? found
               : -1L;
  };
  const Pair open = bestOf(
      5, [&](double& t) { return ourCommand("--open '" + dra + "'", t) == n; },
      [&] { return featureCount(run("ogrinfo -al -so '" + shp + "'")) == n; });
  // Every feature into GDAL's in-memory driver.
  const Pair whole = bestOf(
      3, [&](double& t) { return ourCommand("--read '" + dra + "'", t) == n; },
      [&] { return run("ogr2ogr -f Memory /vsimem/x '" + shp + "' 2>&1; echo $?") == "0\n"; });
  if (!open.ok || !whole.ok) {
    std::fprintf(stderr, "a read command failed\n");
    return 1;
  }

  // A box of 5 % of the extent's area, centred.
  const double w = 700000 * std::sqrt(0.05), h = 1200000 * std::sqrt(0.05);
  const double bx1 = 350000 - w / 2, by1 = 600000 - h / 2, bx2 = bx1 + w, by2 = by1 + h;
  run("ogrinfo -q '" + shp + "' -sql 'CREATE SPATIAL INDEX ON out'");
  char box[200];
  std::snprintf(box, sizeof box, "%.3f %.3f %.3f %.3f", bx1, by1, bx2, by2);
  long ours = -1, theirs = -1, oursCount = -1, theirsCount = -1, theirsCopy = -1;
  const Pair query = bestOf(
      5,
      [&](double& t) {
        ours = ourCommand("--box '" + dra + "' " + box, t);
        return ours > 0;
      },
      [&] {
        theirs =
            featureCount(run("ogrinfo -ro -al -so -spat " + std::string(box) + " '" + shp + "'"));
        return theirs >= 0;
      });
  // Like for like: a count from the index alone against ogrinfo's count, and
  // every object in the box decoded against ogr2ogr copying every feature in
  // the box into its in-memory driver.
  const Pair count = bestOf(
      5,
      [&](double& t) {
        oursCount = ourCommand("--count '" + dra + "' " + box, t);
        return oursCount > 0;
      },
      [&] {
        theirsCount =
            featureCount(run("ogrinfo -ro -al -so -spat " + std::string(box) + " '" + shp + "'"));
        return theirsCount >= 0;
      });
  const Pair copy = bestOf(
      5, [&](double& t) { return ourCommand("--box '" + dra + "' " + box, t) == ours; },
      [&] {
        theirsCopy = run("ogr2ogr -spat " + std::string(box) + " -f Memory /vsimem/x '" + shp +
                         "' 2>&1; echo $?") == "0\n";
        return theirsCopy == 1;
      });
  // Our test is on bounds rounded outward to hundredths, GDAL's on exact
  // bounds: the counts may differ only by objects touching the box's edge.
  if (!query.ok || !count.ok || !copy.ok || std::labs(theirs - ours) > ours / 100 + 5 ||
      oursCount != ours || theirsCount != theirs) {
    std::fprintf(stderr, "box query: ours %ld objects (%ld counted), GDAL %ld (%ld)\n", ours,
                 oursCount, theirs, theirsCount);
    return 1;
  }

  std::printf("%d lines and multilines; %ld in the 5 %% box\n", n, ours);
  report("write", ourWrite, peerWrite);
  report("open: index vs ogrinfo -al -so", open);
  report("whole Read vs ogr2ogr -f Memory", whole);
  report("whole Read vs ogrinfo -al -so", whole.ours, open.theirs);
  report("box query, 5 % of the extent", query);
  report("box count from the index vs ogrinfo", count);
  report("box objects vs ogr2ogr -spat -f Memory", copy);
  std::filesystem::remove_all(dir);
  return 0;
}
