// The single-instance channel. Wire format of one hand-over, client to
// server: a 32-bit little-endian byte count n (at most 1 MiB), then n bytes of
// UTF-8 start string; the server answers the one byte 'K' once it has passed
// the string on. The server hears several peers at once and cuts each one off
// kPeerMs after it connected, so the client's wait for the answer (kAnswerMs)
// always outlasts a server that is busy with other peers.
#include "platform/shell/sh_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/byte_order.h"

namespace korvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPeerMs = 2000;   // a peer's whole start string must arrive within this
constexpr int kAnswerMs = 5000; // a client waits this long for each step
constexpr uint32_t kMaxBytes = 1u << 20;
constexpr size_t kMaxPeers = 16; // peers heard at once; later ones wait in the backlog

enum class SendOutcome {
  delivered, // the running instance took the string
  stale,     // nobody listens: the socket was left by a dead process
  refused,   // an instance of this user runs but did not take the string
  unusable   // the socket cannot be used (another user's, or unreachable)
};

std::string trimmed(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Checks a folder for the socket: it must be a real folder (no symbolic
// link, checked with lstat and opened with O_NOFOLLOW), owned by this user.
// With `mend`, group and other permissions are removed; without, any such
// permission refuses the folder. False with `why` set when refused.
bool privateFolder(const std::string& dir, bool mend, std::string& why) {
  const std::string path = trimmed(dir);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    why = path + " is a symbolic link";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = path + " is not a folder";
    return false;
  }
  // What is used must be what was checked: opened without following a link.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why =
        path + (errno == ELOOP ? " is a symbolic link" : ": " + std::string(std::strerror(errno)));
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    why = path + " changed while it was checked";
    return false;
  }
  if (now.st_uid != geteuid()) {
    why = path + " belongs to another user";
    return false;
  }
  if ((now.st_mode & 077) != 0) {
    if (!mend || fchmod(fd, 0700) != 0) {
      why = path + " can be reached by other users";
      return false;
    }
  }
  return true;
}

void setTimeouts(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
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

bool readAllInstance(int fd, char* p, size_t n) {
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
  if (!makeAddress(path, addr)) return SendOutcome::unusable;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    fail(std::string("cannot make a socket: ") + std::strerror(errno));
    return SendOutcome::unusable;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kAnswerMs);
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED || errno == ENOENT) {
      fail("no instance listens at " + path);
      return SendOutcome::stale;
    }
    if (errno == EAGAIN) {
      // The running instance's backlog is full: it is busy, not gone.
      if (Clock::now() >= until) {
        fail("the running instance does not answer");
        return SendOutcome::refused;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (errno != EINPROGRESS) {
      fail("cannot reach the running instance: " + std::string(std::strerror(errno)));
      return SendOutcome::unusable;
    }
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, kAnswerMs) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
      fail("the running instance does not answer");
      return SendOutcome::refused;
    }
    break;
  }
  if (!peerIsUs(fd)) {
    fail("the instance socket is served by another user");
    return SendOutcome::unusable;
  }
  // Checked once a running instance is known to listen: the start fails
  // rather than running beside it.
  if (text.size() > kMaxBytes) {
    fail("the start string is too long to hand to the running instance (" +
         std::to_string(text.size()) + " bytes, at most " + std::to_string(kMaxBytes) + ")");
    return SendOutcome::refused;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  setTimeouts(fd, kAnswerMs);
  const uint32_t n = uint32_t(text.size());
  const char head[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                        char((n >> 24) & 0xFF)};
  char ack = 0;
  if (!writeAll(fd, head, 4) || !writeAll(fd, text.data(), text.size()) ||
      !readAllInstance(fd, &ack, 1) || ack != 'K') {
    fail("the running instance did not take the start string");
    return SendOutcome::refused;
  }
  return SendOutcome::delivered;
}

// One peer being heard: what it sent so far and when it is cut off.
struct Peer {
  int fd = -1;
  Clock::time_point deadline;
  std::string data; // the 4-byte count, then the string as it arrives
};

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
  // Reads what a peer has sent; false when the peer is done with (its string
  // passed on and answered) or is to be dropped.
  bool hear(Peer& peer);
};

bool TsingleInstance::Impl::hear(Peer& peer) {
  char buf[65536];
  for (;;) {
    const ssize_t r = recv(peer.fd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (r == 0) return false; // gone before its string was whole
    peer.data.append(buf, size_t(r));
    if (peer.data.size() < 4) continue;
    const uint32_t n = loadLe32(reinterpret_cast<const uint8_t*>(peer.data.data()));
    if (n > kMaxBytes || peer.data.size() > 4 + size_t(n)) return false;
    if (peer.data.size() < 4 + size_t(n)) continue;
    if (onReceive && *onReceive) (*onReceive)(peer.data.substr(4));
    const char ack = 'K';
    (void)!::send(peer.fd, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return false;
  }
}

void TsingleInstance::Impl::serve() {
  std::vector<Peer> peers;
  std::vector<pollfd> p;
  for (;;) {
    p.clear();
    p.push_back({stopPipe[0], POLLIN, 0});
    // A negative descriptor is left out by poll: no new peers while full.
    p.push_back({peers.size() < kMaxPeers ? listenFd : -1, POLLIN, 0});
    int timeout = -1;
    const Clock::time_point now = Clock::now();
    for (const Peer& peer : peers) {
      p.push_back({peer.fd, POLLIN, 0});
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - now).count();
      const int ms = int(std::clamp<int64_t>(left, 0, kPeerMs));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    const int r = poll(p.data(), p.size(), timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[0].revents) break;
    const Clock::time_point after = Clock::now();
    for (size_t i = peers.size(); i-- > 0;) {
      const bool keep = (p[i + 2].revents == 0 || hear(peers[i])) && after < peers[i].deadline;
      if (!keep) {
        close(peers[i].fd);
        peers.erase(peers.begin() + std::ptrdiff_t(i));
      }
    }
    if (!(p[1].revents & POLLIN)) continue;
    while (peers.size() < kMaxPeers) {
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      // Only peers of this user are heard.
      if (!peerIsUs(fd)) {
        close(fd);
        continue;
      }
      Peer peer;
      peer.fd = fd;
      peer.deadline = after + std::chrono::milliseconds(kPeerMs);
      peers.push_back(std::move(peer));
    }
  }
  for (const Peer& peer : peers) close(peer.fd);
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
  std::string whyRuntime;
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (rt && *rt) {
    std::string dir = rt;
    if (dir.back() != '/') dir += '/';
    if (privateFolder(dir, false, whyRuntime)) return dir;
    whyRuntime = "$XDG_RUNTIME_DIR " + whyRuntime + "; ";
  }
  const std::string dir = tempFolder() + "korvane-" + std::to_string(geteuid()) + "/";
  if (mkdir(trimmed(dir).c_str(), 0700) != 0 && errno != EEXIST) {
    setLastError("no safe folder for the instance socket: " + whyRuntime + "cannot make " + dir +
                 ": " + std::strerror(errno));
    return {};
  }
  std::string why;
  if (!privateFolder(dir, true, why)) {
    setLastError("no safe folder for the instance socket: " + whyRuntime + why);
    return {};
  }
  return dir;
}

std::string TsingleInstance::socketPath() const {
  return fimpl->path;
}
bool TsingleInstance::listening() const {
  return fimpl->listenFd >= 0;
}

namespace {
constexpr char kArgsHeader[] = "korvane-args 1\n";
} // namespace

std::string TsingleInstance::packArguments(const std::vector<std::string>& args) {
  std::string s = kArgsHeader;
  for (const std::string& a : args) {
    const uint32_t n = uint32_t(a.size());
    const char head[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                          char((n >> 24) & 0xFF)};
    s.append(head, 4);
    s += a;
  }
  return s;
}

bool TsingleInstance::unpackArguments(const std::string& startString,
                                      std::vector<std::string>& args) {
  args.clear();
  const size_t headLen = sizeof kArgsHeader - 1;
  if (startString.compare(0, headLen, kArgsHeader) != 0) return false;
  size_t at = headLen;
  while (at < startString.size()) {
    if (startString.size() - at < 4) {
      args.clear();
      return false;
    }
    const uint32_t n = loadLe32(reinterpret_cast<const uint8_t*>(startString.data() + at));
    at += 4;
    if (n > startString.size() - at) {
      args.clear();
      return false;
    }
    args.push_back(startString.substr(at, n));
    at += n;
  }
  return true;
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
  if (folder.empty()) {
    setLastError(lastError() + "; running without the instance channel");
    return TinstanceRole::first;
  }
  if (!nameOk) {
    setLastError("no safe name for the instance socket; running without it");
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
      // A running instance that did not take the string: this start fails
      // (lastError says why) rather than running beside it.
      if (o == SendOutcome::refused) return TinstanceRole::failed;
      if (o == SendOutcome::unusable) return TinstanceRole::first;
      // Left by a dead process: remove it unless it was replaced meanwhile.
      struct stat again {};
      if (lstat(d.path.c_str(), &again) == 0 && again.st_ino == st.st_ino) unlink(d.path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
