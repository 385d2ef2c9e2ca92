// Folder services: listFolder, folderHasSubFolder, isFolder, entryExists,
// effectiveAccess, renameNoReplace, makeFolder, currentFolder, hostName and
// fileSystemAnswers.
#include "platform/core/pl_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace korvane::platform {

namespace {

// Opens a folder for reading its entries; nullptr when it cannot.
DIR* plOpenFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (!d) ::close(fd);
  return d;
}

bool plIsDots(const char* n) {
  return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

} // namespace

bool listFolder(const std::string& folder, bool skipHidden,
                const std::function<bool(const char* name)>& wantFile,
                std::vector<TfolderEntry>& out) {
  DIR* d = plOpenFolder(folder);
  if (!d) return false;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const char* nm = e->d_name;
    if (plIsDots(nm) || (skipHidden && nm[0] == '.')) continue;
    const bool known = e->d_type != DT_UNKNOWN && e->d_type != DT_LNK;
    if (known && e->d_type == DT_DIR) {
      TfolderEntry f;
      f.name = nm;
      f.isDir = true;
      out.push_back(std::move(f));
      continue;
    }
    if (known && e->d_type != DT_REG) continue; // devices, pipes, sockets
    if (known && !wantFile(nm)) continue;
    struct statx sx {};
    if (::statx(dfd, nm, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
      continue;
    TfolderEntry f;
    f.name = nm;
    if (S_ISDIR(sx.stx_mode)) {
      f.isDir = true;
    } else if (!S_ISREG(sx.stx_mode) || (!known && !wantFile(nm))) {
      continue;
    } else {
      f.size = sx.stx_size;
      f.mtime = sx.stx_mtime.tv_sec;
      f.btime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    }
    out.push_back(std::move(f));
  }
  ::closedir(d);
  return true;
}

bool folderHasSubFolder(const std::string& folder) {
  DIR* d = plOpenFolder(folder);
  if (!d) return false;
  const int dfd = ::dirfd(d);
  bool any = false;
  while (const dirent* e = ::readdir(d)) {
    if (plIsDots(e->d_name)) continue;
    bool dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      dir = ::fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (dir) {
      any = true;
      break;
    }
  }
  ::closedir(d);
  return any;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool effectiveAccess(const std::string& path, bool read, bool write, bool search) {
  int mode = (read ? R_OK : 0) | (write ? W_OK : 0) | (search ? X_OK : 0);
  if (mode == 0) mode = F_OK;
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  // The kernel refuses the move when the target exists, so nothing is ever
  // replaced, also when another program makes the name meanwhile.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno ? errno : EIO;
}

bool makeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

std::string currentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string hostName() {
  char host[257] = {};
  return ::gethostname(host, 256) == 0 ? std::string(host) : std::string();
}

bool fileSystemAnswers(const std::string& path) {
  struct statvfs sv {};
  return ::statvfs(path.c_str(), &sv) == 0;
}

} // namespace korvane::platform
