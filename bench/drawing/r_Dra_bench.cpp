// Drawing files against shapefiles written and read by GDAL in the same run:
// writing N lines and multilines, reading them back, and a box query over 5 %
// of the extent (ours through TfastDra's index, GDAL's through ogrinfo -spat
// on a shapefile with a .qix spatial index). Checks first that our file reads
// back the objects written and that both sides return the same number of
// objects in the box, then prints the times and the ratio (ours / GDAL; below
// 1 is faster).
//
//   r_Dra_bench          100,000 objects (a few seconds)
//   r_Dra_bench --full   1,000,000 objects
//
// Shapefiles hold one geometry type per layer, so the data are lines and
// multilines (MULTILINESTRING in the shapefile). GDAL's write time includes
// parsing its CSV input. GDAL is timed reading two ways: ogrinfo -al -so (the
// extent and count, answered from the file headers), shown beside our
// index-only Open, and ogr2ogr converting every feature to CSV with WKT
// geometry (every geometry and attribute decoded), shown beside our whole
// Read. Each of our readers is freed after its measurement.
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

void report(const char* what, double ours, double peer) {
  std::printf("%-38s ours %8.3f s   GDAL %8.3f s   ratio %.2f\n", what, ours, peer, ours / peer);
}

} // namespace

int main(int argc, char** argv) {
  createOs();
  const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  const int32_t n = full ? 1000000 : 100000;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/r_Dra_bench-" +
                          std::to_string(std::random_device()()) + "/";
  std::filesystem::create_directories(dir);

  TgobArray g;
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

  TgobArray back;
  const double ourRead = secondsOf([&] { ok = ReadDra(back, dra); });
  if (!ok || back.getcount() != n ||
      back.a[size_t(n - 1)]->getDataList()[0] != "n" + std::to_string(n - 1)) {
    std::fprintf(stderr, "read back failed\n");
    return 1;
  }
  double ourOpen = 0;
  {
    TreadDra2 index;
    ourOpen = secondsOf([&] { ok = index.Open(dra) && index.count() == uint32_t(n); });
  }
  if (!ok) {
    std::fprintf(stderr, "index open failed\n");
    return 1;
  }
  std::string summary;
  const double peerRead = secondsOf([&] { summary = run("ogrinfo -al -so '" + shp + "'"); });
  if (summary.find("Feature Count: " + std::to_string(n)) == std::string::npos) {
    std::fprintf(stderr, "GDAL summary does not count %d features\n", n);
    return 1;
  }
  std::string lines;
  const double peerFull = secondsOf([&] {
    lines = run("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT /vsistdout/ '" + shp + "' | wc -l");
  });
  if (std::atol(lines.c_str()) != long(n) + 1) {
    std::fprintf(stderr, "GDAL full read gave %s lines, not %d\n", lines.c_str(), n + 1);
    return 1;
  }

  // A box of 5 % of the extent's area, centred.
  const double w = 700000 * std::sqrt(0.05), h = 1200000 * std::sqrt(0.05);
  const double bx1 = 350000 - w / 2, by1 = 600000 - h / 2, bx2 = bx1 + w, by2 = by1 + h;
  run("ogrinfo -q '" + shp + "' -sql 'CREATE SPATIAL INDEX ON out'");
  int32_t ours = 0;
  const double ourBox = secondsOf([&] {
    TfastDra r;
    r.Open(dra);
    Tgob ob;
    while (r.getNext(ob, bx1, by1, bx2, by2)) ++ours;
  });
  std::string spat;
  char box[200];
  std::snprintf(box, sizeof box, "%.3f %.3f %.3f %.3f", bx1, by1, bx2, by2);
  const double peerBox = secondsOf(
      [&] { spat = run("ogrinfo -ro -al -so -spat " + std::string(box) + " '" + shp + "'"); });
  const size_t at = spat.find("Feature Count: ");
  const long theirs = at == std::string::npos ? -1 : std::atol(spat.c_str() + at + 15);
  // Our test is on bounds rounded outward to hundredths, GDAL's on exact
  // bounds: the counts may differ only by objects touching the box's edge.
  if (theirs < 0 || std::labs(theirs - ours) > ours / 100 + 5) {
    std::fprintf(stderr, "box query: ours %d objects, GDAL %ld\n", ours, theirs);
    return 1;
  }

  std::printf("%d lines and multilines; %d in the 5 %% box\n", n, ours);
  report("write", ourWrite, peerWrite);
  report("whole Read vs ogr2ogr (all features)", ourRead, peerFull);
  report("whole Read vs ogrinfo -so (headers)", ourRead, peerRead);
  report("read (ours: index Open only)", ourOpen, peerRead);
  report("box query, 5 % of the extent", ourBox, peerBox);
  std::filesystem::remove_all(dir);
  return 0;
}
