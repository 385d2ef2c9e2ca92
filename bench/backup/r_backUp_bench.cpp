// One undo step of a 100,000-object drawing: the snapshot and the row stored
// by TbackUpLive::save, against the sqlite3 shell inserting the same blob
// (readfile) into a table of the same layout with the same connection
// settings, timed by the shell's own ".timer" (no process start counted).
// Checks first that a stored step reads back to the same snapshot, then
// prints both times and their ratio. Target: under 100 ms.
//
//   r_backUp_bench [steps]    100,000 objects, best of `steps` (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "backup/r_backUp.h"
#include "foundation/r_base.h"
#include "platform/shell/sh_process.h"

using namespace korvane;

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string sqlText(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

// The shell's best "Run Time: real" of `steps` inserts of the blob file, in
// ms; negative when the shell is missing or fails.
double peerInsert(const std::string& db, const std::string& blob, int steps, std::string& why) {
  std::string script;
  for (const char* pragma : TbackUpLive::connectionPragmas) script += std::string(pragma) + ";\n";
  script += "CREATE TABLE live (serial INTEGER DEFAULT 0, data BLOB, date TEXT, clue TEXT);\n"
            ".timer on\n";
  for (int i = 1; i <= steps; ++i)
    script += "INSERT INTO live VALUES (" + std::to_string(i) + ", readfile(" + sqlText(blob) +
              "), '00:00:00', 'bench');\n";
  platform::TrunResult r;
  if (platform::findProgram("sqlite3").empty()) {
    why = "sqlite3 not installed";
    return -1;
  }
  // glibc hands a freed block this large back to the system and the next
  // one faults in fresh pages, which costs more than the insert itself;
  // these keep the shell's memory, as our process keeps its buffer.
  setenv("MALLOC_MMAP_THRESHOLD_", "1000000000", 1);
  setenv("MALLOC_TRIM_THRESHOLD_", "1000000000", 1);
  if (!platform::runAndCapture({"sqlite3", db}, script, r, 120000) || r.exitCode != 0) {
    why = "sqlite3 failed: " + r.err;
    return -1;
  }
  // the shell times each statement after ".timer on": the inserts
  std::vector<double> times;
  for (size_t at = r.out.find("Run Time: real "); at != std::string::npos;
       at = r.out.find("Run Time: real ", at + 1))
    times.push_back(std::atof(r.out.c_str() + at + 15) * 1000);
  if (int(times.size()) < steps) {
    why = "sqlite3 printed no timing";
    return -1;
  }
  return *std::min_element(times.end() - steps, times.end());
}
} // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  createOs();
  const std::string dir = std::filesystem::temp_directory_path().string() + "/r_backUp_bench-" +
                          std::to_string(std::random_device()()) + "/";
  std::filesystem::create_directories(dir);
  TgobArray g;
  g.addColumn("name", "", ftString);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> c(0, 700000), d(-50, 50);
  for (int i = 0; i < 100000; ++i) {
    const double x = c(rng), y = c(rng);
    Tgob* ob = g.a[size_t(g.add(
        i % 3 == 0 ? o_point : o_line,
        i % 3 == 0 ? TpolyXyValues{{{x, y}}}
                   : TpolyXyValues{{{x, y}, {x + d(rng), y + d(rng)}, {x + d(rng), y + d(rng)}}}))];
    ob->getDataList()[0] = "object " + std::to_string(i);
  }
  g.updateBounds();

  TgobMem gm;
  TsnapStream m;
  double encode = 1e9;
  for (int run = 0; run < steps; ++run) {
    const auto t0 = Clock::now();
    gm.saveToMem(g, m);
    encode = std::min(encode, since(t0));
  }
  double best = 1e9;
  {
    TbackUpLive h(dir + "backUpLive.db");
    h.setG(&g);
    for (int run = 0; run < steps; ++run) {
      const auto t0 = Clock::now();
      if (!h.save("bench")) {
        std::fprintf(stderr, "step not stored: %s\n", h.err().c_str());
        return 1;
      }
      best = std::min(best, since(t0));
    }
    TgobArray back;
    TsnapStream again;
    if (!h.retrieve(back, steps) || back.getcount() != g.getcount() || !gm.saveToMem(back, again) ||
        again != m) {
      std::fprintf(stderr, "step does not read back\n");
      return 1;
    }
  }
  std::ofstream(dir + "blob.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
  std::string why;
  const double peer = peerInsert(dir + "peer.db", dir + "blob.bin", steps, why);
  std::filesystem::remove_all(dir);

  std::printf("snapshot of 100,000 objects: %.1f MB, coded in %.1f ms\n", double(m.size()) / 1e6,
              encode);
  std::printf("undo step stored (best of %d): ours %.1f ms (target < 100 ms)\n", steps, best);
  if (peer >= 0)
    std::printf("sqlite3 shell inserting the same blob, same settings: %.1f ms; ours / sqlite3 = "
                "%.2f (ours includes coding the snapshot, the shell reading the blob file)\n",
                peer, best / peer);
  else
    std::printf("sqlite3 comparison skipped: %s\n", why.c_str());
  return best < 100 ? 0 : 2;
}
