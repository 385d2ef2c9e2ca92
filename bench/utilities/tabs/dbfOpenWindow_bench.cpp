// Opening a 1,000,000-row dBase table through "Edit data table" in the real
// window: the program that scripts/run starts, on its own Xvfb screen, opens
// the Utilities tab's Databases section and picks the table (made by
// ogr2ogr from a generated CSV) in its picker. The program's log stamps (in
// milliseconds since its start) the opening's start ("data panel opening")
// and the first paint of the table's rows on the screen ("table first rows
// painted"); the figure is their difference, median of the runs, against the
// 100 ms target. Each run is a fresh program and home folder under TMPDIR:
//   taskset -c 2,3 build/bench/utilities/tabs/dbfOpenWindow_bench [runs] [rows]
// (5 runs of 1,000,000 rows by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"

namespace fs = std::filesystem;

namespace {

const char* const kConfig = "home/Documents/Korvane/configuration/korvane5/";

const char* const kSteps = R"SH(
export LANG=C LC_ALL=C
step start
start
waitfor menuup
click 458 13
waitfor 'grep -q "Utilities sections: " "$log"'
click 100 109
waitfor 'grep -q "data panel menu" "$log"'
menuhover 126 145
click 340 145
p=$(picker)
geom "$p"
pickfile "$p" 300 89
waitfor 'grep -q "table first rows painted: .*big.dbf" "$log"'
quit
)SH";

// The number before the first blank of the log line holding `key`; -1 none.
long stampOf(const std::string& log, const std::string& key) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) return std::atol(line.c_str());
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const long rows = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1000000L;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/";
  // The table, made once per row count and linked into each run's folder.
  const std::string table = base + "dbfopen" + std::to_string(rows) + "/big.dbf";
  if (!fs::exists(table)) {
    fs::create_directories(fs::path(table).parent_path());
    const std::string csv = fs::path(table).parent_path().string() + "/big.csv";
    {
      std::ofstream out(csv, std::ios::binary | std::ios::trunc);
      out << "id,name,value,code\n";
      for (long i = 0; i < rows; ++i)
        out << i + 1 << ",place " << (i * 7919) % 100003 << "," << (i % 1000) * 0.25 << ",C"
            << (i % 97) << "\n";
    }
    const std::string cmd = "ogr2ogr -f 'ESRI Shapefile' -oo AUTODETECT_TYPE=YES '" + table +
                            "' '" + csv + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(table)) {
      std::fprintf(stderr, "cannot make the table with ogr2ogr\n");
      return 1;
    }
  }
  std::vector<long> times;
  for (int run = 0; run < runs; ++run) {
    const std::string dir = kvprog::makeSessionFolder("dbfopenwin", kConfig);
    if (dir.empty()) {
      std::perror("session folder");
      return 1;
    }
    std::error_code ec;
    fs::create_hard_link(table, dir + "work/big.dbf", ec);
    if (ec) fs::copy_file(table, dir + "work/big.dbf", ec);
    const kvprog::SessionResult r = kvprog::runProgramSession(dir, kSteps);
    if (!r.ok) {
      std::fprintf(stderr, "session failed:\n%s\n", r.report.c_str());
      return 1;
    }
    const std::string log = dir + kConfig + "instance 1/log.txt";
    const long from = stampOf(log, "data panel opening "),
               to = stampOf(log, "table first rows painted: ");
    if (from < 0 || to < from) {
      std::fprintf(stderr, "run %d: no stamps in %s\n", run, log.c_str());
      return 1;
    }
    std::printf("run %d: first rows on the screen %ld ms after the choice\n", run, to - from);
    times.push_back(to - from);
    fs::remove_all(dir, ec);
  }
  std::sort(times.begin(), times.end());
  const long med = times[times.size() / 2];
  std::printf("%ld rows, median of %d runs: %ld ms (target <= 100 ms)\n", rows, runs, med);
  return med <= 100 ? 0 : 3;
}
