// Reading every cell of a dBase table (10 fields) with Tdbf against GDAL's
// `ogr2ogr -f CSV` of the same table, in the same run.
// Usage: r_dbase_bench [rows] (500000 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "storage/r_dbase.h"

using namespace korvane;

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs a program with arguments, output discarded; its exit status.
int run(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 500000;
  createOs();
  const std::string dir = os.getTempDir();
  const std::string file = dir + "bench.dbf";

  // the table: five text, three number, one date and one logical field
  TdbfMake make;
  for (int i = 0; i < 5; ++i) make.add("TEXT" + std::to_string(i), 'C', 20, 0);
  for (int i = 0; i < 3; ++i) make.add("NUM" + std::to_string(i), 'N', 12, 3);
  make.add("DAY", 'D', 8, 0);
  make.add("OK", 'L', 1, 0);
  if (!make.save(file)) return 1;
  {
    Tdbf t;
    t.setfname(file);
    std::vector<uint8_t> rec(size_t(t.recordsize), ' ');
    for (int32_t r = 0; r < rows; ++r) {
      std::string s;
      for (int i = 0; i < 5; ++i) {
        std::string v = "value " + std::to_string(r * 5 + i);
        v.resize(20, ' ');
        s += v;
      }
      for (int i = 0; i < 3; ++i) {
        char buf[16];
        snprintf(buf, sizeof buf, "%12.3f", r * 0.25 + i);
        s += buf;
      }
      s += "20240131";
      s += (r % 2) ? "Y" : "N";
      std::copy(s.begin(), s.end(), rec.begin() + 1);
      t.addrowWithData(rec.data());
    }
  }

  // check, then time ours
  auto t0 = std::chrono::steady_clock::now();
  Tdbf t;
  t.setfname(file);
  size_t bytes = 0;
  for (int32_t r = 0; r < t.records(); ++r)
    for (int32_t c = 0; c < t.getcols(); ++c) bytes += t.getString(c, r).size();
  const double ours = seconds(t0);
  if (t.records() != rows ||
      t.getString(0, rows - 1) != "value " + std::to_string((rows - 1) * 5) ||
      t.getDouble(5, 1) != 0.25) {
    std::fprintf(stderr, "wrong table contents\n");
    return 1;
  }

  t0 = std::chrono::steady_clock::now();
  const std::string csv = dir + "bench.csv";
  std::remove(csv.c_str());
  const int rc = run({"ogr2ogr", "-f", "CSV", csv, file});
  const double gdal = seconds(t0);
  std::printf("rows %d, cells %d, %zu bytes of text\n", rows, rows * 10, bytes);
  std::printf("Tdbf every cell:   %.3f s\n", ours);
  if (rc == 0) {
    std::printf("ogr2ogr -f CSV:    %.3f s\n", gdal);
    std::printf("ratio ours/GDAL:   %.2f\n", ours / gdal);
  } else {
    std::printf("ogr2ogr not available\n");
  }
  std::remove(file.c_str());
  std::remove(csv.c_str());
  return 0;
}
