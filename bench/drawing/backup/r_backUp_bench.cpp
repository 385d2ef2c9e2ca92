// One undo step of a 100,000-object drawing: the snapshot and the row stored
// by TbackUpLive::save, against the sqlite3 shell inserting the same blob
// (readfile) into a table of the same layout. Checks first that the step
// reads back with every object, then prints both times. Target: under 100 ms.
//
//   r_backUp_bench          100,000 objects, best of 3 steps
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "drawing/backup/r_backUp.h"

using namespace korvane;

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
} // namespace

int main() {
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
  double best = 1e9;
  {
    TbackUpLive h(dir + "backUpLive.db");
    h.setG(&g);
    for (int run = 0; run < 3; ++run) {
      const auto t0 = Clock::now();
      if (!h.save("bench")) {
        std::fprintf(stderr, "step not stored: %s\n", h.err().c_str());
        return 1;
      }
      best = std::min(best, since(t0));
    }
    TgobArray back;
    if (!h.retrieve(back, 3) || back.getcount() != g.getcount()) {
      std::fprintf(stderr, "step does not read back\n");
      return 1;
    }
  }
  TgobMem gm;
  TsnapStream m;
  gm.saveToMem(g, m);
  std::ofstream(dir + "blob.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
  const std::string db = dir + "peer.db";
  std::system(("sqlite3 '" + db +
               "' 'CREATE TABLE live (serial INTEGER DEFAULT 0, data BLOB, date TEXT, clue TEXT)'")
                  .c_str());
  const auto t0 = Clock::now();
  const int rc = std::system(("sqlite3 '" + db + "' \"INSERT INTO live VALUES (1, readfile('" +
                              dir + "blob.bin'), '00:00:00', 'bench')\"")
                                 .c_str());
  const double peer = since(t0);
  std::printf("snapshot of 100,000 objects: %.1f MB\n", double(m.size()) / 1e6);
  std::printf("undo step stored: ours %.1f ms (target < 100 ms); sqlite3 shell inserting the "
              "same blob %.1f ms%s\n",
              best, peer, rc == 0 ? "" : " (sqlite3 failed)");
  std::filesystem::remove_all(dir);
  return best < 100 ? 0 : 2;
}
