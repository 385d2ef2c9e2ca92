#pragma once
// Shared by the terrain benchmarks: timing, medians and the synthetic hill
// they shade and contour.
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_os_files.h"

namespace kvterbench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times `ours` and `theirs` turn about, `runs` times each, appending each
// run's milliseconds to `a` and `b`.
template <class Ours, class Theirs>
void turnAbout(int runs, Ours&& ours, Theirs&& theirs, std::vector<double>& a,
               std::vector<double>& b) {
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    ours();
    a.push_back(ms(t0));
    t0 = Clock::now();
    theirs();
    b.push_back(ms(t0));
  }
}

// A hill of 400 m over ground at 150 m, its top at (cx, cy) and its spread
// `sigma` metres, with ripples of 40 m.
inline double height(double x, double y, double cx, double cy, double sigma) {
  return 150 + 400 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)) +
         40 * std::sin(x / 900) * std::cos(y / 700);
}

// The program's environment as its start-up makes it (the environment
// object, the configuration folder, the settings and the log written out
// after every line), in a fresh folder rather than the user's home.
// The folder goes when the process ends.
inline void programEnvironment() {
  static std::string home = "/tmp/korvane-bench-XXXXXX";
  if (mkdtemp(home.data())) {
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                          "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR", "TMPDIR"})
      setenv(v, home.c_str(), 1);
    // (the log is ended first: it writes its file as it goes)
    std::atexit([] {
      korvane::r_log::log.reset();
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    });
  }
  korvane::createOs();
  std::string prog = korvane::osFiles().appname();
  for (char& c : prog)
    if (c == ' ') c = '_';
  korvane::os.setconfig(korvane::osFiles().documents + "Korvane/configuration/" + prog + "/");
  korvane::initSettings(korvane::osFiles().configdir() + "settings.ini");
}

// The cores the process may use, and the process pinned to one of them (the
// first, or `cpu` where it is one of them) until it is let go again.
class Pinning {
public:
  Pinning() { sched_getaffinity(0, sizeof fall, &fall); }
  int cores() const { return CPU_COUNT(&fall); }
  int one(int cpu = -1) {
    int use = -1;
    for (int c = 0; c < CPU_SETSIZE && use < 0; ++c)
      if (CPU_ISSET(c, &fall) && (cpu < 0 || c == cpu)) use = c;
    if (use < 0) return one();
    cpu_set_t s;
    CPU_ZERO(&s);
    CPU_SET(use, &s);
    sched_setaffinity(0, sizeof s, &s);
    return use;
  }
  void all() { sched_setaffinity(0, sizeof fall, &fall); }

private:
  cpu_set_t fall{};
};

} // namespace kvterbench
