// Files and folders of the environment object. Defines: path parts, path
// tokens and resolving, folder tests and creation, file lists, copying and
// clearing folder trees, temporary and numbered names, and the single-file
// routines (handles, dates, sizes, text files, copy and delete).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_fileBase.h"
#include "platform/core/pl_file.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace fs = std::filesystem;

namespace korvane {

namespace {

constexpr double unixEpochDays = 25569.0; // 1 January 1970 in days since 30 December 1899

bool isSep(char c) {
  return c == '/' || c == '\\';
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string withSlashFiles(std::string s) {
  if (!s.empty() && !isSep(s.back())) s += '/';
  return s;
}

// Parent of a folder text ending in a separator: up to and including the
// separator before its last folder name; empty when there is none.
std::string parentOf(const std::string& dir) {
  if (dir.size() < 2) return "";
  size_t i = dir.size() - 2;
  while (true) {
    if (isSep(dir[i])) return dir.substr(0, i + 1);
    if (i == 0) return "";
    --i;
  }
}

// Unix seconds to days since 30 December 1899, truncated to even seconds.
double toDateTime(time_t t) {
  t -= t % 2;
  return double(t) / 86400.0 + unixEpochDays;
}

bool hidden(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

// The plain (non-hidden) files of dir matching prefix + "." + ext (shell
// patterns, letter case ignored), in name order.
std::vector<std::string> matchFiles(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (hidden(name)) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The sub-folders of dir (not links to folders), names not beginning with '.', in name order.
std::vector<std::string> subDirs(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (hidden(name)) continue;
    std::error_code e2;
    if (it->is_directory(e2) && !it->is_symlink(e2)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder that belongs to this user alone: made with mode 0700 when
// missing; accepted only when it is a real folder (not a link) owned by the
// user, whose mode is then narrowed to 0700.
bool privateFolder(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if ((st.st_mode & 0777) != 0700 && ::chmod(d.c_str(), 0700) != 0) return false;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// r_fileBase

namespace r_fileBase {

std::string LocationOf(int32_t code) {
  switch (code) {
  case CSIDL_PERSONAL:
    return withSlashFiles(platform::documentsFolder());
  case CSIDL_LOCAL_APPDATA:
    return withSlashFiles(platform::localAppDataFolder());
  case CSIDL_COMMON_APPDATA:
    return withSlashFiles(platform::commonAppDataFolder());
  case CSIDL_APPDATA: {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    if (cfg && *cfg == '/') return withSlashFiles(cfg);
    const char* home = std::getenv("HOME");
    return home && *home ? withSlashFiles(home) + ".config/" : std::string();
  }
  default:
    return "";
  }
}

bool FileExists(const std::string& FileName) {
  std::error_code ec;
  return !FileName.empty() && fs::exists(FileName, ec) && !fs::is_directory(FileName, ec);
}

std::string ExtractFilePath(const std::string& FileName) {
  for (size_t i = FileName.size(); i > 0; --i)
    if (isSep(FileName[i - 1])) return FileName.substr(0, i);
  return FileName;
}

std::string ExtractFileName(const std::string& FileName) {
  for (size_t i = FileName.size(); i > 0; --i)
    if (isSep(FileName[i - 1])) return FileName.substr(i);
  return FileName;
}

bool fileOpen(int32_t& f, const std::string& filename) {
  std::string why;
  f = platform::openRegularFile(filename, O_RDONLY, why);
  return f != -1;
}

bool fileCreate(int32_t& f, const std::string& filename) {
  f = ::open(filename.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return f != -1;
}

bool Fileamend(int32_t& f, const std::string& filename) {
  f = ::open(filename.c_str(), O_RDWR | O_CLOEXEC);
  if (f == -1) {
    struct stat st {};
    if (::stat(filename.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode) && ::chmod(filename.c_str(), st.st_mode | S_IWUSR) == 0)
        f = ::open(filename.c_str(), O_RDWR | O_CLOEXEC);
    } else {
      fileCreate(f, filename);
    }
  }
  if (f != -1) ::lseek(f, 0, SEEK_SET);
  return f != -1;
}

bool FileClose(int32_t f) {
  return f != -1 && ::close(f) == 0;
}

uint32_t FileRead(int32_t f, void* v, uint32_t size) {
  if (f == -1 || !v) return 0;
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(f, static_cast<char*>(v) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint32_t(n);
  }
  return done;
}

bool FileWrite(int32_t f, const void* v, uint32_t size) {
  if (f == -1 || (!v && size)) return false;
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(f, static_cast<const char*>(v) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += uint32_t(n);
  }
  return true;
}

int32_t filesize(int32_t f) {
  if (f == -1) return -1;
  const off_t pos = ::lseek(f, 0, SEEK_CUR);
  const off_t end = ::lseek(f, 0, SEEK_END);
  ::lseek(f, pos, SEEK_SET);
  return end < 0 || end > INT32_MAX ? -1 : int32_t(end);
}

bool FileSeek(int32_t f, int32_t position) {
  return f != -1 && position >= 0 && ::lseek(f, position, SEEK_SET) >= 0;
}

bool FileList(const std::string& dir, const std::string& ext, std::vector<std::string>& items) {
  items.clear();
  const std::string d = withSlashFiles(dir);
  for (const std::string& n : matchFiles(d, "*." + ext)) items.push_back(d + n);
  return !items.empty();
}

double FileDateTime(const std::string& filename) {
  struct statx sx {};
  if (::statx(AT_FDCWD, filename.c_str(), 0, STATX_BTIME | STATX_CTIME | STATX_TYPE, &sx) != 0 ||
      !S_ISREG(sx.stx_mode))
    return 0;
  const time_t t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  return toDateTime(t);
}

} // namespace r_fileBase

// ---------------------------------------------------------------------------
// Path parts

std::string TosFiles::ExtractFilePath(const std::string& FileName) const {
  return r_fileBase::ExtractFilePath(FileName);
}

std::string TosFiles::ExtractFileName(const std::string& FileName) const {
  return r_fileBase::ExtractFileName(FileName);
}

std::string TosFiles::ExtractFileExt(const std::string& FileName) const {
  // only the last component counts: the extension of "dir.v2/name" is empty
  const std::string name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : asciiLower(name.substr(dot + 1));
}

std::string TosFiles::ExtractFilePrefix(const std::string& FileName) const {
  const std::string name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void TosFiles::appendBackslash(std::string& dir) const {
  dir = withSlashFiles(dir);
}

// ---------------------------------------------------------------------------
// Tokens

std::string TosFiles::detoken(const std::string& rootdir, const std::string& path) const {
  if (rootdir.empty()) return path;
  const std::string root = withSlashFiles(rootdir);
  if (startsWith(path, "<root>")) return root + path.substr(6);
  if (startsWith(path, "<root parent>")) return parentOf(root) + path.substr(13);
  if (startsWith(path, "<mydocs>"))
    return withSlashFiles(platform::documentsFolder()) + path.substr(8);
  return path;
}

std::string TosFiles::enToken(const std::string& rootdir, const std::string& path) const {
  if (rootdir.empty()) return path;
  const std::string root = withSlashFiles(rootdir);
  const std::string parent = parentOf(root);
  const std::string docs = withSlashFiles(platform::documentsFolder());
  if (startsWith(path, root)) return "<root>" + path.substr(root.size());
  if (!parent.empty() && startsWith(path, parent))
    return "<root parent>" + path.substr(parent.size());
  if (startsWith(path, docs)) return "<mydocs>" + path.substr(docs.size());
  return path;
}

const std::string& TosFiles::myDataDir() {
  if (defaultDataDir.empty()) {
    std::string w = envOf(*this).wd("general", "My Maps");
    if (w.empty()) w = "My Maps";
    defaultDataDir = withSlashFiles(platform::documentsFolder()) + w + "/";
  }
  return defaultDataDir;
}

bool TosFiles::checkpath(const std::string& refname, std::string& filename, bool asDir) {
  auto exists = [&](const std::string& n) { return asDir ? DirectoryExists(n) : FileExists(n); };
  if (startsWith(filename, "<path>")) {
    filename = (refname.empty() ? std::string() : ExtractFilePath(refname)) + filename.substr(6);
    return exists(filename);
  }
  if (startsWith(filename, "<my data>")) {
    filename = myDataDir() + filename.substr(9);
    return exists(filename);
  }
  if (startsWith(filename, "<root>")) {
    filename = fbasedir + filename.substr(6);
    return exists(filename);
  }
  if (startsWith(filename, "<root parent>")) {
    filename = parentdir + filename.substr(13);
    return exists(filename);
  }
  if (startsWith(filename, "<mydocs>")) {
    filename = withSlashFiles(platform::documentsFolder()) + filename.substr(8);
    return exists(filename);
  }
  if (!filename.empty() && exists(filename)) return true;
  const std::string candidate = fbasedir + filename;
  if (!filename.empty() && exists(candidate)) {
    filename = candidate;
    return true;
  }
  filename.clear();
  return false;
}

std::string TosFiles::checkPathReverse(const std::string& refname, const std::string& filename) {
  const std::string lf = asciiLower(filename);
  auto tryPrefix = [&](const std::string& folder, const char* token, std::string& out) {
    if (folder.empty() || !startsWith(lf, asciiLower(folder))) return false;
    out = token + filename.substr(folder.size());
    return true;
  };
  std::string out;
  if (!refname.empty() && tryPrefix(ExtractFilePath(refname), "<path>", out)) return out;
  if (tryPrefix(defaultDataDir, "<my data>", out)) return out;
  if (tryPrefix(fbasedir, "<root>", out)) return out;
  if (tryPrefix(parentdir, "<root parent>", out)) return out;
  if (tryPrefix(withSlashFiles(platform::documentsFolder()), "<mydocs>", out)) return out;
  return filename;
}

// ---------------------------------------------------------------------------
// Folders

bool TosFiles::DirectoryExists(const std::string& Dir) const {
  if (Dir.empty()) return false;
  std::error_code ec;
  return fs::is_directory(Dir, ec);
}

bool TosFiles::MakeDirectory(const std::string& Dir) {
  if (Dir.empty()) return true;
  std::string d = Dir;
  if (isSep(d.back()) && d.size() > 1) d.pop_back();
  if (DirectoryExists(d)) return true;
  try {
    const std::string parent = ExtractFilePath(d);
    bool ok = true;
    if (parent != d && parent.size() > 1) ok = MakeDirectory(parent);
    // a name without a folder part is made in the current folder
    if (ok) ok = ::mkdir(d.c_str(), 0777) == 0 || DirectoryExists(d);
    if (!ok) envOf(*this).log("?? make directory failed: " + d);
    return ok;
  } catch (...) {
    envOf(*this).log("** make directory failed: " + d);
    return false;
  }
}

bool TosFiles::ValidFilename(const std::string& Filename, bool NewDirAllowed) {
  if (Filename.size() <= 4) return false;
  if (Filename.find_first_of("\"*<>?|:") != std::string::npos) return false;
  const std::string dir = ExtractFilePath(Filename);
  if (dir == Filename) return false;
  if (DirectoryExists(dir)) return true;
  return NewDirAllowed && MakeDirectory(dir);
}

void TosFiles::copyDirectory(const std::string& source, const std::string& target) {
  MakeDirectory(target);
  const std::string s = withSlashFiles(source), t = withSlashFiles(target);
  for (const std::string& n : matchFiles(s, "*")) copyfile(s + n, t + n);
  for (const std::string& d : subDirs(s)) copyDirectory(s + d, t + d);
}

// A link given as `path` (with or without trailing separators) is removed
// itself: its target is never listed or emptied.
bool TosFiles::clearDirectory(const std::string& path, bool removeit) {
  std::string bare = path;
  while (bare.size() > 1 && isSep(bare.back())) bare.pop_back();
  struct stat lst {};
  if (!bare.empty() && ::lstat(bare.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
    return ::unlink(bare.c_str()) == 0;
  const std::string p = withSlashFiles(path);
  bool ok = true;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const fs::path& e : entries) {
    const std::string name = e.filename().string();
    std::error_code e2;
    const fs::file_status st = fs::symlink_status(e, e2);
    if (hidden(name)) continue; // hidden entries are not listed, so their folder stays
    if (e2) {
      ok = false;
    } else if (fs::is_directory(st)) {
      ok = clearDirectory(e.string(), true) && ok;
    } else {
      // plain files and links (the link itself, never its target)
      ok = deletefile(e.string()) && ok;
    }
  }
  if (ok && removeit) {
    std::string d = p;
    d.pop_back();
    ok = ::rmdir(d.c_str()) == 0;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Lists

bool TosFiles::FileListEx(const std::string& dir, const std::string& prefix, const std::string& ext,
                          TStrings& items, bool shortformat) {
  items.clear();
  const std::string pre = prefix.empty() ? "*" : prefix;
  const std::string d = withSlashFiles(dir);
  size_t start = 0;
  while (start <= ext.size()) {
    size_t comma = ext.find(',', start);
    if (comma == std::string::npos) comma = ext.size();
    const std::string e = ext.substr(start, comma - start);
    // "*" alone lists every plain file, with or without a dot
    const std::string pattern = pre == "*" && e == "*" ? "*" : pre + "." + e;
    for (const std::string& n : matchFiles(d, pattern)) items.push_back(shortformat ? n : d + n);
    start = comma + 1;
  }
  return !items.empty();
}

bool TosFiles::FileList(const std::string& dir, const std::string& ext, TStrings& items) {
  return FileListEx(dir, "*", ext, items, false);
}

bool TosFiles::ShortFileList(const std::string& dir, const std::string& ext, TStrings& items) {
  return FileListEx(dir, "*", ext, items, true);
}

bool TosFiles::doSubDir(const std::string& dir, TStrings& items, bool longname) {
  items.clear();
  const std::string d = withSlashFiles(dir);
  for (const std::string& n : subDirs(d)) items.push_back(longname ? d + n : n);
  return !items.empty();
}

bool TosFiles::SubDirList(const std::string& dir, TStrings& items) {
  return doSubDir(dir, items, true);
}

bool TosFiles::SubDirListShort(const std::string& dir, TStrings& items) {
  return doSubDir(dir, items, false);
}

void TosFiles::FileListWithSubdirs(const std::string& dir, const std::string& prefix,
                                   const std::string& ext, TStrings& items) {
  items.clear();
  TStrings here, subs, below;
  FileListEx(dir, prefix, ext, here, false);
  items = here;
  SubDirList(dir, subs);
  for (const std::string& s : subs) {
    FileListWithSubdirs(s, prefix, ext, below);
    items.insert(items.end(), below.begin(), below.end());
  }
}

int32_t TosFiles::FileCountWithSubdirs(const std::string& dir, const std::string& ext) {
  TStrings files, subs;
  FileList(dir, ext, files);
  int32_t n = int32_t(files.size());
  SubDirList(dir, subs);
  for (const std::string& s : subs) n += FileCountWithSubdirs(s, ext);
  return n;
}

// ---------------------------------------------------------------------------
// Temporary and numbered names

std::string TosFiles::getTempDir() {
  if (ftempfiledir.empty()) {
    // a folder of this user alone holds the program's temporary files, so no
    // other user can foresee, pre-create or replace them
    const std::string user =
        withSlashFiles(platform::tempFolder()) + "korvane-" + std::to_string(::geteuid()) + "/";
    ftempfiledir = user + "Korvane/" + fapp + "/";
  }
  const std::string user = ExtractFilePath(ftempfiledir.substr(0, ftempfiledir.size() - 1));
  const std::string top = ExtractFilePath(user.substr(0, user.size() - 1));
  if (!privateFolder(top) || !privateFolder(user) || !privateFolder(ftempfiledir)) {
    envOf(*this).log("?? make directory failed: " + ftempfiledir);
    return "";
  }
  return ftempfiledir;
}

std::string TosFiles::tempfilename(const std::string& ext) {
  const std::string dir = getTempDir();
  if (dir.empty()) return "";
  const std::string e = "." + (ext.empty() ? std::string("tmp") : ext);
  std::string templ = dir + std::to_string(envOf(*this).sessionID) + "-XXXXXX" + e;
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = ::mkstemps(buf.data(), int(e.size()));
  if (fd < 0) {
    envOf(*this).log("?? temporary file failed: " + templ);
    return "";
  }
  ::close(fd);
  return std::string(buf.data());
}

std::string TosFiles::autofilename(const std::string& dir, const std::string& prefix,
                                   const std::string& ext) {
  MakeDirectory(dir);
  const std::string e = ext.empty() ? std::string("tmp") : ext;
  for (int64_t n = 1;; ++n) {
    const std::string name = prefix.empty() ? dir + std::to_string(n) + "." + e
                                            : dir + prefix + "-" + std::to_string(n) + "." + e;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(name, ec))) return name;
  }
}

void TosFiles::clearTempDir() {
  const std::string d = getTempDir();
  if (!d.empty()) clearDirectory(d, false);
}

// ---------------------------------------------------------------------------
// Single files

bool TosFiles::FileExists(const std::string& FileName) const {
  if (FileName.empty()) return false;
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool TosFiles::fileOpen(int32_t& f, const std::string& n) {
  return r_fileBase::fileOpen(f, n);
}
bool TosFiles::fileCreate(int32_t& f, const std::string& n) {
  return r_fileBase::fileCreate(f, n);
}
bool TosFiles::fileamend(int32_t& f, const std::string& n) {
  return r_fileBase::Fileamend(f, n);
}
bool TosFiles::FileClose(int32_t f) {
  return r_fileBase::FileClose(f);
}
uint32_t TosFiles::FileRead(int32_t f, void* v, uint32_t size) {
  return r_fileBase::FileRead(f, v, size);
}
bool TosFiles::FileWrite(int32_t f, const void* v, uint32_t size) {
  return r_fileBase::FileWrite(f, v, size);
}
int32_t TosFiles::filesize(int32_t f) {
  return r_fileBase::filesize(f);
}
bool TosFiles::FileSeek(int32_t f, int32_t position) {
  return r_fileBase::FileSeek(f, position);
}

int32_t TosFiles::filePosition(int32_t f) {
  if (f == -1) return -1;
  const off_t p = ::lseek(f, 0, SEEK_CUR);
  return p < 0 || p > INT32_MAX ? -1 : int32_t(p);
}

bool TosFiles::fileEnd(int32_t f) {
  const int32_t p = filePosition(f), s = filesize(f);
  return p < 0 || s < 0 || p >= s;
}

double TosFiles::FileDateTime(const std::string& filename) {
  return r_fileBase::FileDateTime(filename);
}

double TosFiles::FileLastModified(const std::string& filename) {
  struct stat st {};
  if (::stat(filename.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return toDateTime(st.st_mtime);
}

bool TosFiles::SetDateTime(const std::string& FileName, double, double dtLastAccessTime,
                           double dtLastWriteTime) {
  // local date-times in 2-second steps to Unix seconds
  auto toUnix = [](double dt) {
    const double days = std::floor(dt);
    int64_t secs = int64_t(std::llround((dt - days) * 86400.0));
    secs -= secs % 2;
    std::tm tm{};
    tm.tm_year = 70;
    tm.tm_mday = 1 + int(days - unixEpochDays);
    tm.tm_sec = int(secs);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  };
  struct timespec ts[2];
  ts[0].tv_sec = toUnix(dtLastAccessTime);
  ts[0].tv_nsec = 0;
  ts[1].tv_sec = toUnix(dtLastWriteTime);
  ts[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, FileName.c_str(), ts, 0) == 0;
}

double TosFiles::GetDirectoryDate(const std::string& Folder) {
  std::string d = Folder;
  if (d.size() > 1 && isSep(d.back())) d.pop_back();
  struct stat st {};
  if (d.empty() || hidden(ExtractFileName(d)) || ::stat(d.c_str(), &st) != 0) return 0;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  const double secs = tm.tm_hour * 3600 + tm.tm_min * 60 + (tm.tm_sec - tm.tm_sec % 2);
  // days of the local calendar date since 30 December 1899
  std::tm day{};
  day.tm_year = tm.tm_year;
  day.tm_mon = tm.tm_mon;
  day.tm_mday = tm.tm_mday;
  const time_t utcMidnight = timegm(&day);
  return double(utcMidnight / 86400) + unixEpochDays + secs / 86400.0;
}

uint32_t TosFiles::getfilesize(const std::string& filename) {
  int32_t f = -1;
  if (!FileExists(filename) || !fileOpen(f, filename)) return 0;
  const int32_t s = filesize(f);
  FileClose(f);
  return s < 0 ? 0 : uint32_t(s);
}

std::string TosFiles::getfilesizeStr(const std::string& filename) {
  return getfilesizeStr(getfilesize(filename));
}

std::string TosFiles::getfilesizeStr(uint32_t size) {
  if (size < 1024) return std::to_string(size) + " bytes";
  if (size < 1048576) return envOf(*this).DoubleToStr(size / 1024.0, 2) + " Kb";
  return envOf(*this).DoubleToStr(size / 1048576.0, 2) + " Mb";
}

bool TosFiles::FileInUse(const std::string& fName) {
  if (!FileExists(fName)) return false;
  const int fd = ::open(fName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

std::string TosFiles::ReadTextFile(const std::string& filename) {
  if (!FileExists(filename)) return "";
  std::string why;
  const int fd = platform::openRegularFile(filename, O_RDONLY, why);
  FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    envOf(*this).log("cannot read " + filename + ": " + why);
    return "";
  }
  std::string all;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad || all.size() <= 1 ? std::string() : all;
}

void TosFiles::WriteTextFile(const std::string& filename, const std::string& s) {
  // saved by rename: a failed write leaves the old file whole
  std::string why;
  if (!platform::saveFileBytes(filename, s, why))
    envOf(*this).seterr("cannot write " + filename + ": " + why);
}

void TosFiles::AppendToTextFile(const std::string& filename, const std::string& s) {
  if (FileInUse(filename)) return;
  const int fd = ::open(filename.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX) == 0) {
    r_fileBase::FileWrite(fd, s.data(), uint32_t(s.size()));
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
}

bool TosFiles::readOnlyFile(const std::string& filename) {
  struct stat st {};
  return ::stat(filename.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

void TosFiles::clearReadOnly(const std::string& filename) {
  struct stat st {};
  if (::stat(filename.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::chmod(filename.c_str(), st.st_mode | S_IWUSR);
}

bool TosFiles::IsDirectoryWriteable(const std::string& dir) {
  const int fd = ::open(withSlashFiles(dir).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // file systems without unnamed temporary files
  const std::string chk = withSlashFiles(dir) + "chk.tmp";
  const int f2 = ::open(chk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (f2 < 0) return false;
  ::close(f2);
  ::unlink(chk.c_str());
  return true;
}

bool TosFiles::deletefile(const std::string& filename) {
  if (::unlink(filename.c_str()) == 0) return true;
  envOf(*this).log("** delete file failed: " + filename);
  return false;
}

bool TosFiles::copyfile(const std::string& source, const std::string& target) {
  // by rename: a failed copy keeps the old target whole
  std::string why;
  if (platform::copyFileReplacing(source, target, why)) return true;
  envOf(*this).log("** copy file failed: " + source + " -> " + target + ": " + why);
  return false;
}

} // namespace korvane
