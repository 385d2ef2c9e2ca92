#include "fuzz/common/fuzz_common.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_log.h"

namespace korvane::fuzz {

namespace {
std::string home;
std::string input;

// KVFUZZ_FIXED=1 (scripts/fuzz's runs of a fixed count): what the program
// reads of the clock and of the system's randomness is made a fixed
// sequence, so that the same inputs take the same paths on every run and
// machine. Otherwise the number of digits of a log line's milliseconds,
// the name of a save's temporary file or the moment a 20 ms poll falls due
// changes what a run covers, and with it every mutation after.
bool fixedRun() {
  static const bool on = [] {
    const char* v = std::getenv("KVFUZZ_FIXED");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

std::atomic<uint64_t> monotonicReads{0};
constexpr uint64_t kFixedFileEpoch = 1767225600; // 2026-01-01 00:00:00 UTC
std::atomic<uint64_t> randomDraws{0};

uint64_t splitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The private home: in scripts/fuzz's runs the folder KVFUZZ_HOME names, of
// a fixed name, which the script holds for this run alone (what an earlier
// run left there is cleared); else a fresh folder.
std::string homeFolder() {
  if (const char* given = std::getenv("KVFUZZ_HOME"); given && *given == '/') {
    const std::string fixed = given;
    std::error_code ec;
    std::filesystem::create_directories(fixed, ec);
    for (const auto& e : std::filesystem::directory_iterator(fixed, ec))
      std::filesystem::remove_all(e.path(), ec);
    removeAtExit(fixed);
    return fixed;
  }
  char pattern[] = "/tmp/kvfuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  removeAtExit(dir);
  return dir;
}
} // namespace

void removeAtExit(const std::string& folder) {
  // Kept for the whole run: the exit handler needs them after static objects are gone.
  static std::vector<std::string>* folders = nullptr;
  if (!folders) {
    folders = new std::vector<std::string>;
    std::atexit([] {
      std::error_code ec;
      for (const std::string& f : *folders) std::filesystem::remove_all(f, ec);
    });
  }
  folders->push_back(folder);
}

void setUp() {
  home = homeFolder();
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
    std::filesystem::create_directories(home + "/" + sub);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  createOs();
  if (fixedRun()) {
    os.sessionID = 1234567;
    // SQLite (loaded by the storage layer) draws its temporary names and
    // some choices from a generator it seeds from /dev/urandom: seeded here.
    if (void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL)) {
      using TestControl = int (*)(int, ...);
      constexpr int kPrngSeed = 28; // SQLITE_TESTCTRL_PRNG_SEED
      if (auto control = reinterpret_cast<TestControl>(dlsym(lib, "sqlite3_test_control")))
        control(kPrngSeed, 1, nullptr);
    }
  }
  // Bad records are logged: lines go straight to nowhere instead of the whole
  // log being rewritten after each one.
  log("fuzzing");
  if (r_log::log) r_log::log->setName("/dev/null");
}

void writeFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  if (fixedRun()) {
    // The file system stamps a write with a coarse clock (a tick of a few
    // milliseconds), so two inputs written within one tick would carry one
    // time, and a reader that keeps what it read of an unchanged file would
    // take the one for the other as often as the machine is fast: each
    // input is given a time of its own.
    static uint64_t written = 0;
    const struct timespec times[2] = {{time_t(kFixedFileEpoch + written), 0},
                                      {time_t(kFixedFileEpoch + written), 0}};
    ++written;
    ::utimensat(AT_FDCWD, name.c_str(), times, 0);
  }
}

std::string buildFile(const char* name) {
  if (const char* h = std::getenv("KVFUZZ_HOME"); h && *h == '/') {
    const std::string home = h;
    return home.substr(0, home.rfind('/') + 1) + name;
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return name;
  return (exe.parent_path().parent_path().parent_path() / name).string();
}

const std::string& inputFile(const uint8_t* data, size_t size, const char* extension) {
  input = home + "/input" + extension;
  writeFile(input, data, size);
  return input;
}

std::string takePart(const uint8_t*& data, size_t& size) {
  if (size < 2) {
    size = 0;
    return {};
  }
  size_t n = size_t(data[0]) | size_t(data[1]) << 8;
  data += 2, size -= 2;
  if (n > size) n = size;
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n, size -= n;
  return s;
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s:\n  %s\n  %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

} // namespace korvane::fuzz

// The clocks (steady_clock, which the program's timers and log read, and
// the real-time one of its dates) and getrandom, which names temporary
// files. In a fixed run both clocks advance 50 microseconds a reading from a
// fixed moment; libFuzzer's alarm is off there (scripts/fuzz), the only one
// of its parts that measured time to act on it.
namespace {
constexpr uint64_t kFixedEpochSeconds = 1780272000; // 2026-06-01 00:00:00 UTC

uint64_t fixedNanoseconds() {
  return 50000ull * korvane::fuzz::monotonicReads.fetch_add(1);
}
} // namespace

extern "C" int clock_gettime(clockid_t clk, struct timespec* ts) {
  if (korvane::fuzz::fixedRun()) {
    const bool monotonic = clk == CLOCK_MONOTONIC || clk == CLOCK_MONOTONIC_RAW ||
                           clk == CLOCK_MONOTONIC_COARSE || clk == CLOCK_BOOTTIME;
    if (monotonic || clk == CLOCK_REALTIME || clk == CLOCK_REALTIME_COARSE) {
      const uint64_t ns = fixedNanoseconds() + (monotonic ? 1000000000ull : 0);
      ts->tv_sec = time_t((monotonic ? 0 : kFixedEpochSeconds) + ns / 1000000000ull);
      ts->tv_nsec = long(ns % 1000000000ull);
      return 0;
    }
  }
  return int(syscall(SYS_clock_gettime, clk, ts));
}

extern "C" int gettimeofday(struct timeval* tv, void* tz) {
  if (!korvane::fuzz::fixedRun()) return int(syscall(SYS_gettimeofday, tv, tz));
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}

extern "C" time_t time(time_t* out) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out) *out = ts.tv_sec;
  return ts.tv_sec;
}

extern "C" ssize_t getrandom(void* buf, size_t n, unsigned flags) {
  if (!korvane::fuzz::fixedRun()) return ssize_t(syscall(SYS_getrandom, buf, n, flags));
  auto* out = static_cast<unsigned char*>(buf);
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t v = korvane::fuzz::splitMix64(korvane::fuzz::randomDraws.fetch_add(1));
    std::memcpy(out + i, &v, std::min<size_t>(8, n - i));
  }
  return ssize_t(n);
}

// The names and numbers of the machine and its user: in a fixed run the same
// on every machine (the user's and host's names, the uid, the kernel's
// release and the number of processors), so that the lengths of the texts
// the program makes from them, and the values it compares, do not change
// what a run reaches.
namespace {
constexpr uid_t kFixedUid = 1000;
} // namespace

extern "C" uid_t getuid() {
  return korvane::fuzz::fixedRun() ? kFixedUid : uid_t(syscall(SYS_getuid));
}

extern "C" uid_t geteuid() {
  return korvane::fuzz::fixedRun() ? kFixedUid : uid_t(syscall(SYS_geteuid));
}

extern "C" int gethostname(char* name, size_t len) {
  struct utsname u {};
  if (uname(&u) != 0) return -1;
  const size_t n = std::strlen(u.nodename);
  if (n >= len) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(name, u.nodename, n + 1);
  return 0;
}

extern "C" int uname(struct utsname* u) {
  if (syscall(SYS_uname, u) != 0) return -1;
  if (korvane::fuzz::fixedRun()) {
    std::snprintf(u->nodename, sizeof u->nodename, "%s", "kvfuzz");
    std::snprintf(u->release, sizeof u->release, "%s", "6.1.0");
    std::snprintf(u->version, sizeof u->version, "%s", "#1 SMP");
    std::snprintf(u->domainname, sizeof u->domainname, "%s", "(none)");
  }
  return 0;
}

extern "C" struct passwd* getpwuid(uid_t uid) {
  if (!korvane::fuzz::fixedRun()) {
    // The C library's own, found past this definition.
    using Tlookup = struct passwd* (*)(uid_t);
    static const auto real = reinterpret_cast<Tlookup>(dlsym(RTLD_NEXT, "getpwuid"));
    return real ? real(uid) : nullptr;
  }
  if (uid != kFixedUid) return nullptr;
  // Plain buffers: the program asks for its user on the way out too, after
  // the static objects are gone.
  static char user[] = "kvfuzz", none[] = "x", shell[] = "/bin/sh";
  static char home[4096];
  char now[sizeof home];
  const char* h = std::getenv("HOME");
  std::snprintf(now, sizeof now, "%s", h ? h : "/");
  std::memcpy(home, now, sizeof home);
  static struct passwd pw {};
  pw = {user, none, kFixedUid, kFixedUid, none, home, shell};
  return &pw;
}

// One processor: a reader that would hand part of its work to a second
// thread then does it all itself, so that no thread's timing decides the
// order of the allocations.
extern "C" int get_nprocs() {
  return korvane::fuzz::fixedRun() ? 1 : int(sysconf(_SC_NPROCESSORS_ONLN));
}

extern "C" int get_nprocs_conf() {
  return korvane::fuzz::fixedRun() ? 1 : int(sysconf(_SC_NPROCESSORS_CONF));
}

// One processor too for what sizes its work by the cores this process may
// run on (platform::usableCores): a terrain drawing's bands, for one.
extern "C" int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  if (korvane::fuzz::fixedRun()) {
    if (!set || size < sizeof(cpu_set_t)) {
      errno = EINVAL;
      return -1;
    }
    CPU_ZERO_S(size, set);
    CPU_SET_S(0, size, set);
    return 0;
  }
  // The system call answers the bytes it wrote; the C library's function
  // clears the rest and answers 0.
  const long written = syscall(SYS_sched_getaffinity, pid, size, set);
  if (written < 0) return -1;
  if (size_t(written) < size)
    std::memset(reinterpret_cast<char*>(set) + written, 0, size - size_t(written));
  return 0;
}
