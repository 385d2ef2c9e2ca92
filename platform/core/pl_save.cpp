// TsaveFile: a temporary file made with open(O_CREAT|O_EXCL|O_NOFOLLOW),
// flock, fchmod, fsync of the file and its folder, rename; the register's
// notes of the temporary files and their clean-up.
#include "platform/core/pl_save.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_random.h"
#include "platform/core/pl_saveSet.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr const char* saveMark = ".part-"; // then 16 lower-case hex digits

// The file that saving over `target` replaces: the file a symbolic link
// names (through any chain of links); the target itself otherwise.
std::string saveRealTarget(const std::string& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(target, ec)) return target;
  const std::filesystem::path p = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : p.string();
}

std::string saveFolderOf(const std::string& file) {
  const std::filesystem::path p(file);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string saveErrno(const char* what, int e) {
  return std::string(what) + ": " + std::strerror(e);
}

// The register's folder, ending with '/'; empty when none is kept.
std::string& saveRegisterFolder() {
  static std::string folder;
  return folder;
}

bool saveEndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The folder a descriptor has open, by its name in /proc; empty when unknown.
std::string saveFolderOfFd(int fd) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n <= 0 || size_t(n) >= sizeof buf || buf[0] != '/') return std::string();
  return std::string(buf, size_t(n));
}

// Makes the folder and each missing folder above it, the owner's only (a
// home where the window never ran holds none of the configuration folders).
void saveMakeFolders(const std::string& folder) {
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
    ::mkdir(folder.substr(0, at).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
}

} // namespace

void setSaveRegister(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  saveRegisterFolder() = f;
}

// A note is its temporary file's full name and nothing else (a name may hold
// any byte but NUL). It is written under "<hex>.new", locked, and then takes
// its "<hex>.note" name, so that a clean-up never reads one half written.
bool TsaveFile::noteTemporary(const std::string& path) {
  dropNote();
  const std::string& reg = saveRegisterFolder();
  if (reg.empty() || path.empty()) return false;
  std::string full = path;
  if (full[0] != '/') {
    std::error_code ec;
    full = std::filesystem::absolute(path, ec).string();
    if (ec || full.empty()) return false;
  }
  saveMakeFolders(reg);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)randomWord());
  const std::string fresh = reg + hex + ".new", note = reg + hex + ".note";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::flock(fd, LOCK_EX | LOCK_NB);
  const bool ok = ::write(fd, full.data(), full.size()) == ssize_t(full.size()) &&
                  ::rename(fresh.c_str(), note.c_str()) == 0;
  if (!ok) {
    ::unlink(fresh.c_str());
    ::close(fd);
    return false;
  }
  fnote = fd;
  fnoteName = note;
  return true;
}

void TsaveFile::dropNote() {
  if (fnote < 0) return;
  ::unlink(fnoteName.c_str());
  ::close(fnote);
  fnote = -1;
  fnoteName.clear();
}

int32_t removeRegisteredTemporaries(std::vector<std::string>* removed) {
  const std::string& reg = saveRegisterFolder();
  if (reg.empty()) return 0;
  struct Stale {
    int fd;
    std::string note, temp; // temp empty: the note names nothing of ours
  };
  std::vector<Stale> stale;
  std::vector<std::string> folders;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(reg, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string path = reg + name;
    if (saveEndsWith(name, ".new")) {
      // a note whose writer ended before it was whole
      removeUnlockedFile(path);
      continue;
    }
    if (!saveEndsWith(name, ".note")) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // held: its save is running in some process
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    char buf[8192];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    std::string temp = n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : "";
    const std::filesystem::path p(temp);
    if (temp.find('\0') != std::string::npos || !p.is_absolute() ||
        !isSaveTempName(p.filename().string()))
      temp.clear();
    if (!temp.empty()) {
      const std::string folder = p.parent_path().string();
      if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    }
    stale.push_back({fd, path, std::move(temp)});
  }
  // a set cut short between its renames takes its new files first
  for (const std::string& folder : folders) finishSetSaves(folder);
  int32_t count = 0;
  for (Stale& s : stale) {
    struct stat st {};
    if (!s.temp.empty() && ::lstat(s.temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        removeUnlockedFile(s.temp)) {
      ++count;
      if (removed) removed->push_back(s.temp);
    }
    ::unlink(s.note.c_str());
    ::close(s.fd);
  }
  return count;
}

TsaveFile::~TsaveFile() {
  cancel();
}

TsaveFile::TsaveFile(TsaveFile&& o) noexcept
    : ffd(o.ffd), ftemp(std::move(o.ftemp)), freal(std::move(o.freal)), fexisted(o.fexisted),
      fmode(o.fmode), fprepared(o.fprepared), fforced(o.fforced), fdurable(o.fdurable),
      fdir(o.fdir), fleaf(std::move(o.fleaf)) {
  o.ffd = -1;
  o.fdir = -1;
  o.ftemp.clear();
  ftag = std::move(o.ftag);
  fnote = o.fnote;
  fnoteName = std::move(o.fnoteName);
  o.fnote = -1;
}

TsaveFile& TsaveFile::operator=(TsaveFile&& o) noexcept {
  if (this != &o) {
    cancel();
    ffd = o.ffd;
    ftemp = std::move(o.ftemp);
    freal = std::move(o.freal);
    fexisted = o.fexisted;
    fmode = o.fmode;
    fprepared = o.fprepared;
    fforced = o.fforced;
    fdurable = o.fdurable;
    fdir = o.fdir;
    fleaf = std::move(o.fleaf);
    ftag = std::move(o.ftag);
    fnote = o.fnote;
    fnoteName = std::move(o.fnoteName);
    o.ffd = -1;
    o.fdir = -1;
    o.fnote = -1;
    o.ftemp.clear();
  }
  return *this;
}

bool TsaveFile::begin(const std::string& target, std::string& why, bool extensionLast,
                      const std::string& tag) {
  cancel();
  fprepared = false;
  fforced = false;
  if (target.empty()) {
    why = "no file name";
    return false;
  }
  freal = saveRealTarget(target);
  struct stat st {};
  fexisted = ::stat(freal.c_str(), &st) == 0;
  fmode = fexisted ? unsigned(st.st_mode & 07777) : 0u;
  if (fexisted && S_ISDIR(st.st_mode)) {
    why = "a folder has that name";
    return false;
  }
  // A device, pipe or socket is never replaced by a file of ours (a log
  // named /dev/null must not turn it into a plain file for everyone).
  if (fexisted && !S_ISREG(st.st_mode)) {
    why = "not a regular file: " + freal;
    return false;
  }
  const std::filesystem::path p(freal);
  const std::string name = p.filename().string();
  const std::string ext = extensionLast ? p.extension().string() : std::string();
  const std::string base = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
  const std::string stem = name.substr(0, name.size() - ext.size());
  // A file the replaced one's owner alone may read is never readable by
  // others while it is written: the bits are set at prepare.
  const mode_t createMode = fexisted ? 0600 : 0666;
  for (int attempt = 0; attempt < (tag.empty() ? 32 : 1); ++attempt) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)randomWord());
    if (!tag.empty()) std::snprintf(hex, sizeof hex, "%.16s", tag.c_str());
    const std::string temp = base + stem + saveMark + hex + ext;
    // noted before it exists: a kill from here on leaves it findable
    noteTemporary(temp);
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd < 0 && errno == EEXIST && tag.empty()) continue;
    if (fd < 0) {
      const int e = errno;
      dropNote();
      why = saveErrno(("cannot create a temporary file in " + saveFolderOf(freal)).c_str(), e);
      return false;
    }
    // the lock tells the start-up clean-up that this file is in use
    ::flock(fd, LOCK_EX | LOCK_NB);
    ffd = fd;
    ftemp = temp;
    ftag = hex;
    return true;
  }
  dropNote();
  why = "cannot make a temporary file name in " + saveFolderOf(freal);
  return false;
}

bool TsaveFile::beginAt(int folderFd, const std::string& name, const std::string& shownPath,
                        std::string& why) {
  cancel();
  fprepared = false;
  fforced = false;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    why = "no file name";
    return false;
  }
  fdir = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (fdir < 0) {
    why = saveErrno("cannot use the folder", errno);
    return false;
  }
  freal = shownPath;
  fleaf = name;
  struct stat st {};
  const bool there = ::fstatat(fdir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISDIR(st.st_mode)) {
    why = "a folder has that name";
    cancel();
    return false;
  }
  if (there && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    why = "not a regular file: " + shownPath;
    cancel();
    return false;
  }
  fexisted = there && S_ISREG(st.st_mode);
  fmode = fexisted ? unsigned(st.st_mode & 07777) : 0u;
  const mode_t createMode = fexisted ? 0600 : 0666;
  const std::string folder = saveFolderOfFd(fdir);
  for (int attempt = 0; attempt < 32; ++attempt) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)randomWord());
    const std::string temp = name + saveMark + hex;
    if (!folder.empty()) noteTemporary(folder + "/" + temp);
    const int fd = ::openat(fdir, temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      why = saveErrno(("cannot create a temporary file for " + shownPath).c_str(), errno);
      cancel();
      return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    ffd = fd;
    ftemp = temp;
    ftag = hex;
    return true;
  }
  why = "cannot make a temporary file name for " + shownPath;
  cancel();
  return false;
}

bool TsaveFile::setMode(unsigned bits, std::string& why) {
  if (ffd < 0) {
    why = "no file open";
    return false;
  }
  fforced = true;
  fexisted = true;
  fmode = bits & 07777;
  if (::fchmod(ffd, mode_t(fmode)) == 0) return true;
  why = saveErrno("cannot set the permissions", errno);
  return false;
}

bool TsaveFile::write(const void* data, size_t size, std::string& why) {
  if (ffd < 0) {
    why = "no file open";
    return false;
  }
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(ffd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (n == 0) {
      why = std::strerror(ENOSPC);
      return false;
    }
    at += n;
    size -= size_t(n);
  }
  return true;
}

bool TsaveFile::prepare(std::string& why) {
  if (ffd < 0) {
    why = "no file open";
    return false;
  }
  if (fprepared) return true;
  // A writer that replaced the temporary file by its own rename left this
  // descriptor on the file it replaced: the file now under the name is the
  // one to keep.
  struct stat held {
  }, named{};
  if (fdir >= 0) {
    // by descriptor: nothing but this writer renames into the temporary name
    struct stat st {};
    if (!fforced && ::fstatat(fdir, fleaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      fexisted = true;
      fmode = unsigned(st.st_mode & 07777);
    }
    if (fexisted && ::fchmod(ffd, mode_t(fmode)) != 0) {
      why = saveErrno("cannot keep the permissions", errno);
      return false;
    }
    if (fdurable && ::fsync(ffd) != 0) {
      why = saveErrno("cannot write to the disk", errno);
      return false;
    }
    fprepared = true;
    return true;
  }
  if (::fstat(ffd, &held) == 0 && ::lstat(ftemp.c_str(), &named) == 0 &&
      (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
    if (!S_ISREG(named.st_mode)) {
      why = "the temporary file " + ftemp + " was replaced by another kind of file";
      return false;
    }
    const int fd = ::open(ftemp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      why = saveErrno(("cannot open " + ftemp).c_str(), errno);
      return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::close(ffd);
    ffd = fd;
  }
  // the bits of the file replaced as it is now; a file that went away meanwhile
  // keeps the bits it had
  struct stat st {};
  if (!fforced && ::stat(freal.c_str(), &st) == 0) {
    fexisted = true;
    fmode = unsigned(st.st_mode & 07777);
  }
  if (fexisted && ::fchmod(ffd, mode_t(fmode)) != 0) {
    why = saveErrno("cannot keep the permissions", errno);
    return false;
  }
  if (fdurable && ::fsync(ffd) != 0) {
    why = saveErrno("cannot write to the disk", errno);
    return false;
  }
  fprepared = true;
  return true;
}

bool TsaveFile::commit(std::string& why) {
  if (!prepare(why)) {
    cancel();
    return false;
  }
  if (fdir >= 0) {
    if (::renameat(fdir, ftemp.c_str(), fdir, fleaf.c_str()) != 0) {
      why = saveErrno(("cannot replace " + freal).c_str(), errno);
      cancel();
      return false;
    }
    ftemp.clear();
    dropNote();
    ::close(ffd);
    ffd = -1;
    bool ok = true;
    if (fdurable && ::fsync(fdir) != 0 && errno != EINVAL) {
      why = saveErrno("cannot write the folder to the disk", errno);
      ok = false;
    }
    ::close(fdir);
    fdir = -1;
    return ok;
  }
  if (::rename(ftemp.c_str(), freal.c_str()) != 0) {
    why = saveErrno(("cannot replace " + freal).c_str(), errno);
    cancel();
    return false;
  }
  ftemp.clear();
  dropNote();
  // closing drops the lock; the name is already the target's
  ::close(ffd);
  ffd = -1;
  if (!fdurable) return true;
  const int dir = ::open(saveFolderOf(freal).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = true;
  if (dir >= 0) {
    ok = ::fsync(dir) == 0 || errno == EINVAL;
    if (!ok) why = saveErrno("cannot write the folder to the disk", errno);
    ::close(dir);
  }
  return ok;
}

void TsaveFile::cancel() {
  if (!ftemp.empty()) {
    if (fdir >= 0)
      ::unlinkat(fdir, ftemp.c_str(), 0);
    else
      ::unlink(ftemp.c_str());
  }
  ftemp.clear();
  dropNote();
  if (ffd >= 0) ::close(ffd);
  ffd = -1;
  if (fdir >= 0) ::close(fdir);
  fdir = -1;
  fprepared = false;
}

bool saveFileBytes(const std::string& target, std::string_view bytes, std::string& why,
                   bool durable) {
  TsaveFile f;
  f.setDurable(durable);
  return f.begin(target, why) && (f.write(bytes, why) || (f.cancel(), false)) && f.commit(why);
}

bool copyFileReplacing(const std::string& source, const std::string& target, std::string& why) {
  const int in = openRegularFile(source, O_RDONLY, why);
  if (in < 0) {
    why = "cannot read " + source + ": " + why;
    return false;
  }
  struct stat from {
  }, to{};
  const bool fresh = ::stat(target.c_str(), &to) != 0;
  TsaveFile f;
  bool ok = ::fstat(in, &from) == 0 && f.begin(target, why);
  // a new file takes the source's permission bits, as a copy does
  if (ok && fresh) ok = f.setMode(unsigned(from.st_mode & 0777), why);
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = saveErrno(("cannot read " + source).c_str(), errno);
      ok = false;
    }
    if (n <= 0) break;
    ok = f.write(buf, size_t(n), why);
  }
  ::close(in);
  if (ok) return f.commit(why);
  f.cancel();
  return false;
}

bool isSaveTempName(const std::string& n) {
  const size_t mark = n.rfind(saveMark);
  if (mark == std::string::npos || mark == 0) return false;
  size_t at = mark + 6;
  while (at < n.size() && ((n[at] >= '0' && n[at] <= '9') || (n[at] >= 'a' && n[at] <= 'f'))) ++at;
  if (at - mark - 6 != 16) return false;
  if (at == n.size()) return true;
  // one extension after the digits
  return at + 1 < n.size() && n[at] == '.' && n.find('.', at + 1) == std::string::npos;
}

} // namespace korvane::platform
