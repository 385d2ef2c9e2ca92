// File locks (flock), flushing (fsync) and permission bits (stat, chmod).
#include "platform/core/pl_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

int openRegularFile(const std::string& path, int flags, std::string& why) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISFIFO(st.st_mode)   ? "not a regular file: a pipe"
          : S_ISDIR(st.st_mode)  ? "not a regular file: a folder"
          : S_ISSOCK(st.st_mode) ? "not a regular file: a socket"
                                 : "not a regular file: a device";
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

std::FILE* openRegularStream(const std::string& path, std::string& why, bool update) {
  const int fd = openRegularFile(path, update ? O_RDWR : O_RDONLY, why);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, update ? "r+b" : "rb");
  if (!f) {
    const int e = errno;
    why = std::strerror(e);
    ::close(fd);
    errno = e;
  }
  return f;
}

bool readRegularFile(const std::string& path, std::string& bytes, std::string& why, size_t limit) {
  bytes.clear();
  const int fd = openRegularFile(path, O_RDONLY, why);
  if (fd < 0) return false;
  char buf[65536];
  bool ok = true;
  while (bytes.size() < limit) {
    const size_t want = std::min(sizeof buf, limit - bytes.size());
    const ssize_t r = ::read(fd, buf, want);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      why = std::strerror(errno);
      ok = false;
      break;
    }
    if (r == 0) break;
    bytes.append(buf, size_t(r));
  }
  ::close(fd);
  return ok;
}

int holdFileLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void releaseFileLock(int& handle) {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

bool removeUnlockedFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool copyFileMode(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return true;
  return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

} // namespace korvane::platform
