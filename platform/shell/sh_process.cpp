#include "platform/shell/sh_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/pl_error.h"

extern char** environ;

namespace korvane::platform {

namespace {

bool isExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<char*> argvOf(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

int32_t statusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

// Spawns args with the given descriptors as its standard input, output and error.
int64_t spawnWith(const std::vector<std::string>& args, int in, int out, int err) {
  if (args.empty() || args[0].empty()) {
    fail("no program named");
    return -1;
  }
  const std::string path = findProgram(args[0]);
  if (path.empty()) {
    fail("program not found: " + args[0]);
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in >= 0)
    posix_spawn_file_actions_adddup2(&fa, in, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&fa, err, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling whatever this process changed.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv = argvOf(args);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    fail("cannot start " + args[0] + ": " + std::strerror(rc));
    return -1;
  }
  return pid;
}

} // namespace

std::string findProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return isExecutable(name) ? name : std::string();
  const char* pathEnv = std::getenv("PATH");
  const std::string path = pathEnv && *pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end > start ? path.substr(start, end - start) : std::string(1, '.');
    const std::string candidate = dir + "/" + name;
    if (isExecutable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

int64_t startProgram(const std::vector<std::string>& args) {
  return spawnWith(args, -1, -1, -1);
}

TwaitResult waitProgram(int64_t pid, int32_t timeoutMs, int32_t* exitCode) {
  if (pid <= 0) {
    fail("no such process");
    return TwaitResult::failed;
  }
  int status = 0;
  if (timeoutMs < 0) {
    pid_t r;
    do r = waitpid(pid_t(pid), &status, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
      fail(std::string("cannot wait for the program: ") + std::strerror(errno));
      return TwaitResult::failed;
    }
    if (exitCode) *exitCode = statusCode(status);
    return TwaitResult::ended;
  }
  // A process descriptor becomes readable when the process ends, so the wait
  // sleeps in poll instead of polling waitpid.
  const int pfd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (pfd >= 0) {
    pollfd p{pfd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    close(pfd);
    if (r == 0) return TwaitResult::running;
  } else {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
      if (r == pid_t(pid)) {
        if (exitCode) *exitCode = statusCode(status);
        return TwaitResult::ended;
      }
      if (r < 0 && errno != EINTR) {
        fail(std::string("cannot wait for the program: ") + std::strerror(errno));
        return TwaitResult::failed;
      }
      if (std::chrono::steady_clock::now() >= until) return TwaitResult::running;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  pid_t r;
  do r = waitpid(pid_t(pid), &status, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0) {
    fail(std::string("cannot wait for the program: ") + std::strerror(errno));
    return TwaitResult::failed;
  }
  if (exitCode) *exitCode = statusCode(status);
  return TwaitResult::ended;
}

bool runProgram(const std::vector<std::string>& args, int32_t* exitCode) {
  const int64_t pid = startProgram(args);
  if (pid < 0) return false;
  return waitProgram(pid, -1, exitCode) == TwaitResult::ended;
}

bool startDetached(const std::vector<std::string>& args) {
  const int64_t pid = startProgram(args);
  if (pid < 0) return false;
  // Reaps the program when it ends, so that no zombie stays behind.
  std::thread([pid] { waitProgram(pid, -1, nullptr); }).detach();
  return true;
}

bool runAndCapture(const std::vector<std::string>& args, const std::string& input,
                   TrunResult& result, int32_t timeoutMs) {
  result = TrunResult{};
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open())
    return fail(std::string("cannot make pipes: ") + std::strerror(errno));
  const int64_t pid = spawnWith(args, in.fd[0], out.fd[1], err.fd[1]);
  in.close(0);
  out.close(1);
  err.close(1);
  if (pid < 0) return false;
  for (int fd : {in.fd[1], out.fd[0], err.fd[0]})
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) in.close(1);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  char buf[65536];
  for (;;) {
    pollfd p[3];
    int n = 0;
    if (in.fd[1] >= 0) p[n++] = {in.fd[1], POLLOUT, 0};
    if (out.fd[0] >= 0) p[n++] = {out.fd[0], POLLIN, 0};
    if (err.fd[0] >= 0) p[n++] = {err.fd[0], POLLIN, 0};
    // Short waits: the program's end is checked between them, since a
    // background child may keep the pipes open after the program has gone.
    const int r = n ? poll(p, nfds_t(n), ended ? 0 : 50) : 0;
    if (r < 0 && errno != EINTR) break;
    bool got = false;
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == in.fd[1]) {
        const ssize_t w = write(in.fd[1], input.data() + written, input.size() - written);
        if (w > 0) written += size_t(w);
        if (w < 0 && errno != EAGAIN) in.close(1);
        if (written >= input.size()) in.close(1);
        continue;
      }
      const ssize_t k = read(p[i].fd, buf, sizeof buf);
      std::string& dest = p[i].fd == out.fd[0] ? result.out : result.err;
      if (k > 0) {
        dest.append(buf, size_t(k));
        got = true;
      } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (p[i].fd == out.fd[0])
          out.close(0);
        else
          err.close(0);
      }
    }
    if (ended && !got) break;
    if (!ended) {
      const pid_t w = waitpid(pid_t(pid), &status, WNOHANG);
      if (w == pid_t(pid)) ended = true;
      if (!ended && n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended && out.fd[0] < 0 && err.fd[0] < 0) break;
    if (!ended && timeoutMs >= 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      kill(pid_t(pid), SIGKILL);
      waitpid(pid_t(pid), &status, 0);
      return fail(args[0] + " did not finish in time");
    }
  }
  result.exitCode = statusCode(status);
  return true;
}

bool openDocument(const std::string& pathOrAddress) {
  const std::string& s = pathOrAddress;
  auto startsWith = [&](const char* p) { return s.rfind(p, 0) == 0; };
  bool ok = false;
  if (startsWith("http://") || startsWith("https://")) {
    // An address with blanks or control characters is not a single address.
    ok = s.find_first_of(" \t\r\n") == std::string::npos;
  } else if (!s.empty() && s[0] != '-') {
    struct stat st {};
    ok = stat(s.c_str(), &st) == 0;
  }
  if (!ok) return fail("not an http(s) address or an existing file: " + s);
  if (findProgram("xdg-open").empty()) return fail("xdg-open is not installed");
  return startDetached({"xdg-open", s});
}

} // namespace korvane::platform
