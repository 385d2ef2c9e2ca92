// The single-instance channel. Wire format of one hand-over, client to
// server: a 32-bit little-endian byte count n (at most 1 MiB), then n bytes of
// UTF-8 start string; the server answers the one byte 'K' once it has passed
// the string on.
#include "platform/shell/sh_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_folders.h"

namespace korvane::platform {

namespace {

constexpr int kTimeoutMs = 2000;
constexpr uint32_t kMaxBytes = 1u << 20;

enum class SendOutcome { delivered, stale, failed };

bool safeFolder(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

void setTimeouts(int fd) {
  timeval tv{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool readAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return fail("the socket path is too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

SendOutcome trySend(const std::string& path, const std::string& text) {
  sockaddr_un addr;
  if (!makeAddress(path, addr)) return SendOutcome::failed;
  if (text.size() > kMaxBytes) {
    fail("the start string is too long");
    return SendOutcome::failed;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    fail(std::string("cannot make a socket: ") + std::strerror(errno));
    return SendOutcome::failed;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == ECONNREFUSED || errno == ENOENT) {
      fail("no instance listens at " + path);
      return SendOutcome::stale;
    }
    if (errno != EINPROGRESS && errno != EAGAIN) {
      fail("cannot reach the running instance: " + std::string(std::strerror(errno)));
      return SendOutcome::failed;
    }
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, kTimeoutMs) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
      fail("the running instance does not answer");
      return SendOutcome::failed;
    }
  }
  if (!peerIsUs(fd)) {
    fail("the instance socket is served by another user");
    return SendOutcome::failed;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  setTimeouts(fd);
  const uint32_t n = uint32_t(text.size());
  const char head[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                        char((n >> 24) & 0xFF)};
  char ack = 0;
  if (!writeAll(fd, head, 4) || !writeAll(fd, text.data(), text.size()) || !readAll(fd, &ack, 1) ||
      ack != 'K') {
    fail("the running instance did not take the start string");
    return SendOutcome::failed;
  }
  return SendOutcome::delivered;
}

} // namespace

struct TsingleInstance::Impl {
  std::string name;
  std::string path;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  ino_t inode = 0;
  std::thread thread;
  std::function<void(const std::string&)>* onReceive = nullptr;

  void serve();
  void handle(int fd);
};

void TsingleInstance::Impl::handle(int fd) {
  // Only peers of this user are heard.
  if (!peerIsUs(fd)) return;
  setTimeouts(fd);
  unsigned char head[4];
  if (!readAll(fd, reinterpret_cast<char*>(head), 4)) return;
  const uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                     uint32_t(head[3]) << 24;
  if (n > kMaxBytes) return;
  std::string text(n, '\0');
  if (n && !readAll(fd, text.data(), n)) return;
  if (onReceive && *onReceive) (*onReceive)(text);
  const char ack = 'K';
  writeAll(fd, &ack, 1);
}

void TsingleInstance::Impl::serve() {
  for (;;) {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd);
    close(fd);
  }
}

TsingleInstance::TsingleInstance(std::string name) : fimpl(std::make_unique<Impl>()) {
  fimpl->name = std::move(name);
  fimpl->onReceive = &onReceive;
}

TsingleInstance::~TsingleInstance() {
  Impl& d = *fimpl;
  if (d.thread.joinable()) {
    const char stop = 1;
    (void)!write(d.stopPipe[1], &stop, 1);
    d.thread.join();
  }
  for (int fd : {d.stopPipe[0], d.stopPipe[1], d.listenFd})
    if (fd >= 0) close(fd);
  struct stat st {};
  // Only the socket this process made is removed.
  if (d.inode && lstat(d.path.c_str(), &st) == 0 && st.st_ino == d.inode) unlink(d.path.c_str());
}

std::string TsingleInstance::channelFolder() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (rt && *rt) {
    std::string dir = rt;
    if (dir.back() != '/') dir += '/';
    if (safeFolder(dir)) return dir;
  }
  const std::string dir = tempFolder() + "korvane-" + std::to_string(geteuid()) + "/";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

std::string TsingleInstance::socketPath() const {
  return fimpl->path;
}
bool TsingleInstance::listening() const {
  return fimpl->listenFd >= 0;
}

bool TsingleInstance::send(const std::string& path, const std::string& startString) {
  return trySend(path, startString) == SendOutcome::delivered;
}

TinstanceRole TsingleInstance::start(const std::string& startString) {
  Impl& d = *fimpl;
  if (d.listenFd >= 0) return TinstanceRole::first;
  const std::string folder = channelFolder();
  bool nameOk = !d.name.empty() && d.name[0] != '.';
  for (char c : d.name)
    nameOk =
        nameOk && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
  if (folder.empty() || !nameOk) {
    setLastError("no safe folder or name for the instance socket; running without it");
    return TinstanceRole::first;
  }
  d.path = folder + d.name + ".sock";
  sockaddr_un addr;
  if (!makeAddress(d.path, addr)) return TinstanceRole::first;
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st {};
    if (lstat(d.path.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
        setLastError(d.path + " is not this user's socket; running without the instance channel");
        return TinstanceRole::first;
      }
      const SendOutcome o = trySend(d.path, startString);
      if (o == SendOutcome::delivered) return TinstanceRole::second;
      if (o == SendOutcome::failed) return TinstanceRole::first;
      // Left by a dead process: remove it unless it was replaced meanwhile.
      struct stat again {};
      if (lstat(d.path.c_str(), &again) == 0 && again.st_ino == st.st_ino) unlink(d.path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      setLastError(std::string("cannot make a socket: ") + std::strerror(errno));
      return TinstanceRole::first;
    }
    const mode_t old = umask(0177);
    const int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int bindErr = errno;
    umask(old);
    if (rc != 0) {
      close(fd);
      if (bindErr == EADDRINUSE) continue; // another start made it first: hand over to it
      setLastError(std::string("cannot make the instance socket: ") + std::strerror(bindErr));
      return TinstanceRole::first;
    }
    chmod(d.path.c_str(), 0600);
    struct stat mine {};
    if (lstat(d.path.c_str(), &mine) == 0) d.inode = mine.st_ino;
    if (listen(fd, 16) != 0 || pipe2(d.stopPipe, O_CLOEXEC) != 0) {
      setLastError(std::string("cannot listen on the instance socket: ") + std::strerror(errno));
      close(fd);
      return TinstanceRole::first;
    }
    d.listenFd = fd;
    d.thread = std::thread([&d] { d.serve(); });
    return TinstanceRole::first;
  }
  setLastError("the instance socket keeps changing; running without it");
  return TinstanceRole::first;
}

} // namespace korvane::platform
