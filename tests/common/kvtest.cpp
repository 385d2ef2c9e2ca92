#include "tests/common/kvtest.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/common/kv_image.h"

namespace kvtest {

namespace fs = std::filesystem;

std::string& rootStorage() {
  static std::string root;
  return root;
}

const std::string& testRoot() {
  return rootStorage();
}

std::string freshDir(const std::string& name) {
  static std::atomic<int> counter{0};
  std::string base = testRoot().empty() ? fs::temp_directory_path().string() + "/" : testRoot();
  for (;;) {
    std::string dir = base + "work/" + name + "-" + std::to_string(counter++) + "/";
    std::error_code ec;
    // create_directories also makes the folders of a name holding "/"; it
    // answers false without an error only when the folder was there already.
    if (fs::create_directories(dir, ec)) return dir;
    if (ec) {
      ADD_FAILURE() << "cannot make the test folder " << dir << ": " << ec.message();
      return dir;
    }
  }
}

std::string xChildSanitizerOptions() {
  return "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0";
}

std::string sourceDir() {
  return std::string(KORVANE_SOURCE_DIR) + "/";
}

std::string sharedDataDir() {
  std::error_code ec;
  fs::path p = fs::path(KORVANE_SOURCE_DIR).parent_path() / "shared" / "data";
  if (fs::is_directory(p, ec)) return p.string() + "/";
  return "";
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(f);
}

std::string readFile(const std::string& path, bool* ok) {
  std::ifstream f(path, std::ios::binary);
  if (ok) *ok = bool(f);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    std::string p = dir + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// xvfb-run -a takes the first free display from 99 up, and two runs started
// at the same moment by parallel test processes can both take the same one
// (the loser's clients then fail with "Authorization required"). Each process
// starts its search at a display of its own.
static std::vector<std::string> kvXvfbOwnDisplay(const std::vector<std::string>& args) {
  std::vector<std::string> out = args;
  for (size_t i = 0; i + 1 < out.size() && i < 3; ++i) {
    if (out[i] != "xvfb-run") continue;
    for (const std::string& a : out)
      if (a == "-n" || a.rfind("--server-num", 0) == 0) return out;
    out.insert(out.begin() + long(i) + 1,
               {"-n", std::to_string(100 + (long(getpid()) % 4000) * 2)});
    break;
  }
  return out;
}

ToolResult runInChild(const std::function<std::string()>& fn) {
  ToolResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (child == 0) {
    close(fds[0]);
    const std::string out = fn();
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t k = write(fds[1], out.data() + done, out.size() - done);
      if (k <= 0) _exit(2);
      done += size_t(k);
    }
    _exit(0);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(k));
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool underFileSizeLimit(uint64_t bytes, const std::function<bool()>& fn) {
  struct rlimit was {};
  if (::getrlimit(RLIMIT_FSIZE, &was) != 0) {
    ADD_FAILURE() << "no file-size limit to set";
    return false;
  }
  const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = rlim_t(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ADD_FAILURE() << "the file-size limit was not set";
  const bool result = fn();
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::signal(SIGXFSZ, oldSignal);
  return result;
}

void returnsWithoutWaitingOnPipe(const std::string& fifo, const char* what,
                                 const std::function<void()>& step) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    step();
    done = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    ADD_FAILURE() << what << " waited on a pipe";
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  t.join();
}

ToolResult runTool(const std::vector<std::string>& givenArgs, const std::string& input) {
  ToolResult r;
  if (givenArgs.empty()) return r;
  const std::vector<std::string> args = kvXvfbOwnDisplay(givenArgs);
  int pin[2], pout[2], perr[2];
  if (pipe2(pin, O_CLOEXEC) || pipe2(pout, O_CLOEXEC) || pipe2(perr, O_CLOEXEC)) return r;
  // posix_spawn, not fork + exec: the tests run tools from several threads, and
  // a forked child of a threaded process must not allocate (a sanitizer's
  // allocator lock held by another thread at the fork never comes free).
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pin[0], 0);
  posix_spawn_file_actions_adddup2(&fa, pout[1], 1);
  posix_spawn_file_actions_adddup2(&fa, perr[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    // as exec failing in the child did: the tool could not be started
    for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]}) close(fd);
    r.exitCode = 127;
    return r;
  }
  close(pin[0]);
  close(pout[1]);
  close(perr[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) {
    close(pin[1]);
    pin[1] = -1;
  }
  pollfd fds[3] = {{pout[0], POLLIN, 0}, {perr[0], POLLIN, 0}, {pin[1], POLLOUT, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0 || fds[2].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0)
          (i == 0 ? r.out : r.err).append(buf, size_t(n));
        else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = (fds[2].revents & POLLOUT)
                      ? write(fds[2].fd, input.data() + written, input.size() - written)
                      : -1;
      if (n > 0) written += size_t(n);
      if (n <= 0 || written >= input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

long differingPixels(const std::string& a, const std::string& b, int fuzzPercent) {
  // PNG and PPM pictures of one size with 8-bit samples and no alpha are
  // counted here, as compare counts them; compare takes the rest.
  kvimage::Image ia, ib;
  if (kvimage::readImage(a, ia) && kvimage::readImage(b, ib) && !ia.alpha && !ib.alpha &&
      !ia.wide && !ib.wide && ia.w == ib.w && ia.h == ib.h)
    return kvimage::differing(ia, ib, fuzzPercent);
  // compare writes the count to standard error; it exits 1 when the pictures
  // differ at all and 2 when it cannot compare them.
  const ToolResult r = runTool(
      {"compare", "-metric", "AE", "-fuzz", std::to_string(fuzzPercent) + "%", a, b, "null:"});
  if ((r.exitCode != 0 && r.exitCode != 1) || r.err.empty()) return -1;
  return std::strtol(r.err.c_str(), nullptr, 10);
}

bool updatingReferences() {
  const char* u = std::getenv("KV_UPDATE_GOLDENS");
  return u && std::string(u) == "1";
}

::testing::AssertionResult matchesReference(const std::string& picture, const std::string& refPath,
                                            int fuzzPercent, long maxPixels) {
  const std::string ref = sourceDir() + refPath;
  if (updatingReferences()) {
    std::error_code ec;
    std::filesystem::copy_file(picture, ref, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot write " << ref << ": " << ec.message();
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(ref))
    return ::testing::AssertionFailure()
           << "no reference picture " << ref << " (run with KV_UPDATE_GOLDENS=1 to make it)";
  if (!haveTool("compare")) return ::testing::AssertionFailure() << "compare is not installed";
  const long differing = differingPixels(picture, ref, fuzzPercent);
  if (differing < 0)
    return ::testing::AssertionFailure() << "cannot compare " << picture << " with " << ref;
  if (differing <= maxPixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ from " << ref << " by more than " << fuzzPercent
         << " % (picture " << picture << ")";
}

} // namespace kvtest
