// Scrolling the Legends section's items list in the real window: the program
// that scripts/run starts, on its own Xvfb screen, opens a 50-item legend
// file (polygon, line and point styles with notes, a title) from "Choose
// legend file", and the wheel scrolls the items list five steps down and five
// up, five times (50 steps), each waited for by the window's ping round trip.
// The items list stamps each of its paints in the program's log with the time
// it took; the figure is the median and 95th percentile of the paints after
// the legend was loaded. No peer draws these rows: the target is the frame
// budget, 16 ms. Pin it as the issue's two cores do:
//   taskset -c 2,3 build/bench/utilities/tabs/legendScrollWindow_bench [runs]
// (default 1 run; each run is a fresh program and home folder under TMPDIR).
// The first paints of a row draw its entry (the slow ones); paints of rows
// already drawn only copy their kept images.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"

namespace fs = std::filesystem;

namespace {

const char* const kConfig = "home/Documents/Korvane/configuration/korvane5/";

std::string legendFile() {
  std::string s = "[legend]\r\ncolumn width=70\r\npatch width=20\r\nfont size=2.50\r\n"
                  "title=Key to the map\r\n\r\n";
  const char* types[] = {"polygon", "line", "point"};
  for (int i = 1; i <= 50; ++i) {
    s += "[" + std::to_string(i) + "]\r\ntype=" + types[i % 3] + "\r\nuid=" + std::to_string(i) +
         "\r\nname=Style " + std::to_string(i) + "\r\n";
    if (i % 2) s += "notes=A longer description that wraps over the patch|and a second line\r\n";
    s += "height=8\r\ncodes=100," + std::to_string(0x204080 + 977 * i) + ",\r\n\r\n";
  }
  return s;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

// Scrolls 50 wheel steps over the items list: down to the end, then up.
const char* const kSteps = R"SH(
export LANG=C LC_ALL=C
step start
start
waitfor menuup
key Escape
click 405 13
waitfor 'shot "$D/p.png" && [ "$(pixel "$D/p.png" 150 25)" = "238 232 236" ]'
click 100 93
waitfor 'grep -q "resource page 3 made" "$log"'
click 240 127

waitfor 'win "^Choose file" >/dev/null'
f=$(win "^Choose file"); geom "$f"
# The picker lists the work folder's one legend file in its first row.
pickfile "$f" $((580 - X)) $((209 - Y))
waitfor 'grep -q "legend loaded: .*big.legend" "$log"'
waitfor 'grep -q "legend items painted" "$log"'
echo "---- loaded $(grep -c 'legend items painted' "$log")" >> "$D/marks.txt"
xdotool mousemove --window "$wid" 430 500
# Five steps down and five up, five times: every step moves the list.
for round in 1 2 3 4 5; do
  for b in 5 5 5 5 5 4 4 4 4 4; do click 430 500 $b; done
done
echo "---- scrolled $(grep -c 'legend items painted' "$log")" >> "$D/marks.txt"
quit
)SH";

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  std::vector<double> all;
  for (int run = 0; run < runs; ++run) {
    const std::string dir = kvprog::makeSessionFolder("legendscroll", kConfig);
    if (dir.empty()) {
      std::perror("session folder");
      return 1;
    }
    if (!writeText(dir + "work/big.legend", legendFile())) return 1;
    const kvprog::SessionResult r = kvprog::runProgramSession(dir, kSteps);
    if (!r.ok) {
      std::fprintf(stderr, "session failed:\n%s\n", r.report.c_str());
      return 1;
    }
    // The paints after the legend was loaded, from the log.
    std::ifstream logf(dir + kConfig + "instance 1/log.txt");
    std::vector<double> paints;
    std::string line;
    const std::string key = "legend items painted in ";
    while (std::getline(logf, line)) {
      const size_t at = line.find(key);
      if (at != std::string::npos)
        paints.push_back(std::atof(line.c_str() + at + key.size()) / 1000);
    }
    std::ifstream marks(dir + "marks.txt");
    size_t loaded = 0, scrolled = 0;
    while (std::getline(marks, line)) {
      if (line.rfind("---- loaded ", 0) == 0) loaded = std::stoul(line.substr(12));
      if (line.rfind("---- scrolled ", 0) == 0) scrolled = std::stoul(line.substr(14));
    }
    if (scrolled > paints.size() || scrolled < loaded + 50) {
      std::fprintf(stderr, "run %d: %zu paints while scrolling, fewer than the 50 steps\n", run,
                   scrolled - std::min(scrolled, loaded));
      return 1;
    }
    std::vector<double> frames(paints.begin() + loaded, paints.begin() + scrolled);
    std::sort(frames.begin(), frames.end());
    std::printf(
        "run %d: %zu paints over 50 wheel steps, median %.2f ms, p95 %.2f ms, max %.2f ms\n", run,
        frames.size(), frames[frames.size() / 2],
        frames[std::min(frames.size() - 1, frames.size() * 95 / 100)], frames.back());
    all.insert(all.end(), frames.begin(), frames.end());
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::sort(all.begin(), all.end());
  std::printf("all runs: %zu paints, median %.2f ms, p95 %.2f ms (budget 16 ms a frame)\n",
              all.size(), all[all.size() / 2],
              all[std::min(all.size() - 1, all.size() * 95 / 100)]);
  return 0;
}
