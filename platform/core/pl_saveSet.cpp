// TsaveSet and finishSetSave: a set's journal made with
// open(O_CREAT|O_EXCL|O_NOFOLLOW) and held under flock, its renames replayed
// with rename and the folder flushed with fsync.
#include "platform/core/pl_saveSet.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/pl_save.h"

namespace korvane::platform {

namespace {

constexpr const char* saveSetHeader = "korvane save set 1";
constexpr const char* saveSetExt = ".journal";
constexpr size_t saveSetMaxBytes = 64 * 1024;
constexpr size_t saveSetMaxSteps = 256;
constexpr size_t saveSetMarkBytes = 22; // ".part-" and 16 hex digits

bool saveSetHex(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Position of a ".part-<16 hex>" mark in `name`, npos when there is none.
size_t saveSetMark(std::string_view name, size_t from = 0) {
  for (size_t at = name.find(".part-", from); at != std::string_view::npos;
       at = name.find(".part-", at + 1))
    if (at + saveSetMarkBytes <= name.size() && saveSetHex(name.substr(at + 6, 16))) return at;
  return std::string_view::npos;
}

bool saveSetLeafOk(std::string_view n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string_view::npos &&
         n.find('\0') == std::string_view::npos;
}

// The main file's name up to its last '.'; the whole name when it has none.
std::string_view saveSetStem(std::string_view mainLeaf) {
  const size_t dot = mainLeaf.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? mainLeaf : mainLeaf.substr(0, dot);
}

bool saveSetOfSet(std::string_view target, std::string_view mainLeaf) {
  const std::string_view stem = saveSetStem(mainLeaf);
  return target == mainLeaf ||
         (target.size() > stem.size() + 1 && target.substr(0, stem.size()) == stem &&
          target[stem.size()] == '.');
}

// `temp` is `target` with one ".part-<16 hex>" put in.
bool saveSetTempOf(std::string_view temp, std::string_view target) {
  for (size_t at = saveSetMark(temp); at != std::string_view::npos; at = saveSetMark(temp, at + 1))
    if (temp.size() == target.size() + saveSetMarkBytes &&
        temp.substr(0, at) == target.substr(0, at) &&
        temp.substr(at + saveSetMarkBytes) == target.substr(at))
      return true;
  return false;
}

std::string saveSetEncode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s)
    if (c == '%' || c < 0x20 || c == 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  return out;
}

bool saveSetDecode(std::string_view s, std::string& out) {
  out.clear();
  auto val = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int a = val(s[i + 1]), b = val(s[i + 2]);
    if (a < 0 || b < 0) return false;
    out += char(a * 16 + b);
    i += 2;
  }
  return true;
}

std::string saveSetFolderOf(const std::string& file) {
  const std::filesystem::path p(file);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string saveSetLeafOf(const std::string& file) {
  return std::filesystem::path(file).filename().string();
}

bool saveSetSyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool ok = ::fsync(dir) == 0 || errno == EINVAL;
  ::close(dir);
  return ok;
}

bool saveSetNewer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Finishes the journal `journalLeaf` of `folder` for the set `mainLeaf`.
bool saveSetFinish(const std::string& folder, const std::string& journalLeaf,
                   const std::string& mainLeaf) {
  const std::string path = folder + "/" + journalLeaf;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > saveSetMaxBytes ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // not ours to read, or a save still running holds it
    ::close(fd);
    return false;
  }
  std::string text(size_t(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  text.resize(got);
  std::vector<TsaveSetStep> steps;
  bool replay = parseSetJournal(text, mainLeaf, steps);
  // a target written after the journal: the set was saved again since
  for (const TsaveSetStep& s : steps) {
    struct stat t {};
    if (replay && !s.remove && ::lstat((folder + "/" + s.target).c_str(), &t) == 0 &&
        saveSetNewer(t, st))
      replay = false;
  }
  if (replay) {
    for (const TsaveSetStep& s : steps) {
      const std::string target = folder + "/" + s.target;
      struct stat t {};
      if (s.remove) {
        if (::lstat(target.c_str(), &t) == 0 && S_ISREG(t.st_mode)) ::unlink(target.c_str());
        continue;
      }
      const std::string temp = folder + "/" + s.temp;
      // a temporary file gone has taken its name already
      if (::lstat(temp.c_str(), &t) == 0 && S_ISREG(t.st_mode))
        ::rename(temp.c_str(), target.c_str());
    }
    saveSetSyncFolder(folder);
  }
  ::unlink(path.c_str());
  saveSetSyncFolder(folder);
  ::close(fd);
  return replay;
}

// The journal's name: one name per set, so that finding it takes no walk of
// the folder and two saves of one set never run at once.
std::string saveSetJournalLeaf(const std::string& mainLeaf) {
  return mainLeaf + ".part-0000000000000000" + saveSetExt;
}

// The main file's name of a journal's name, empty when it is none.
std::string saveSetMainOf(const std::string& journalLeaf) {
  const size_t ext = std::strlen(saveSetExt);
  if (journalLeaf.size() <= saveSetMarkBytes + ext ||
      journalLeaf.compare(journalLeaf.size() - ext, ext, saveSetExt) != 0)
    return "";
  const size_t mark = journalLeaf.size() - ext - saveSetMarkBytes;
  if (saveSetMark(journalLeaf, mark) != mark || mark == 0) return "";
  return journalLeaf.substr(0, mark);
}

} // namespace

std::string setJournalText(const std::vector<TsaveSetStep>& steps) {
  std::string t = std::string(saveSetHeader) + "\n";
  for (const TsaveSetStep& s : steps)
    t += s.remove ? "remove\t" + saveSetEncode(s.target) + "\n"
                  : "rename\t" + saveSetEncode(s.temp) + "\t" + saveSetEncode(s.target) + "\n";
  return t + "end\n";
}

bool parseSetJournal(std::string_view text, const std::string& mainLeaf,
                     std::vector<TsaveSetStep>& out) {
  out.clear();
  std::vector<TsaveSetStep> steps;
  if (text.size() > saveSetMaxBytes || !saveSetLeafOk(mainLeaf)) return false;
  bool header = false, ended = false, mainRenamed = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) return false; // cut short
    const std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    if (ended) return false;
    if (!header) {
      if (line != saveSetHeader) return false;
      header = true;
      continue;
    }
    if (line == "end") {
      ended = true;
      continue;
    }
    std::vector<std::string_view> f;
    for (size_t b = 0;;) {
      const size_t tab = line.find('\t', b);
      f.push_back(line.substr(b, tab == std::string_view::npos ? std::string_view::npos : tab - b));
      if (tab == std::string_view::npos) break;
      b = tab + 1;
    }
    TsaveSetStep s;
    if (f[0] == "remove" && f.size() == 2) {
      s.remove = true;
      if (!saveSetDecode(f[1], s.target)) return false;
      if (s.target == mainLeaf) return false;
    } else if (f[0] == "rename" && f.size() == 3) {
      if (!saveSetDecode(f[1], s.temp) || !saveSetDecode(f[2], s.target)) return false;
      if (!saveSetLeafOk(s.temp) || !saveSetTempOf(s.temp, s.target)) return false;
      mainRenamed = mainRenamed || s.target == mainLeaf;
    } else {
      return false;
    }
    if (!saveSetLeafOk(s.target) || !saveSetOfSet(s.target, mainLeaf)) return false;
    if (steps.size() >= saveSetMaxSteps) return false;
    steps.push_back(std::move(s));
  }
  if (!ended || !mainRenamed) return false;
  out = std::move(steps);
  return true;
}

TsaveSet::TsaveSet(std::string mainTarget) : fmain(std::move(mainTarget)) {}

TsaveSet::~TsaveSet() {
  if (ffd >= 0) {
    ::unlink(fjournal.c_str());
    ::close(ffd);
  }
}

void TsaveSet::rename(const std::string& temp, const std::string& target) {
  fsteps.push_back({false, temp, target});
}

void TsaveSet::remove(const std::string& target) {
  fsteps.push_back({true, std::string(), target});
}

bool TsaveSet::begin(std::string& why) {
  const std::string folder = saveSetFolderOf(fmain), mainLeaf = saveSetLeafOf(fmain);
  std::vector<TsaveSetStep> leaves;
  bool local = true;
  for (const TsaveSetStep& s : fsteps) {
    local = local && saveSetFolderOf(s.target) == folder &&
            (s.remove || saveSetFolderOf(s.temp) == folder);
    leaves.push_back({s.remove, s.remove ? "" : saveSetLeafOf(s.temp), saveSetLeafOf(s.target)});
  }
  const std::string text = setJournalText(leaves);
  std::vector<TsaveSetStep> back;
  if (!local || !parseSetJournal(text, mainLeaf, back)) return true; // saved as before
  finishSetSave(fmain);
  fjournal = folder + "/" + saveSetJournalLeaf(mainLeaf);
  ffd = ::open(fjournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (ffd < 0) {
    why = errno == EEXIST ? "another save of the set is running"
                          : std::string("cannot make the save's journal: ") + std::strerror(errno);
    fjournal.clear();
    return false;
  }
  ::flock(ffd, LOCK_EX | LOCK_NB);
  size_t put = 0;
  while (put < text.size()) {
    const ssize_t n = ::write(ffd, text.data() + put, text.size() - put);
    if (n <= 0) break;
    put += size_t(n);
  }
  if (put != text.size() || ::fsync(ffd) != 0 || !saveSetSyncFolder(folder)) {
    why = std::string("cannot write the save's journal: ") + std::strerror(errno);
    ::unlink(fjournal.c_str());
    ::close(ffd);
    ffd = -1;
    fjournal.clear();
    return false;
  }
  return true;
}

bool TsaveSet::end(std::string& why) {
  if (ffd < 0) return true;
  ::unlink(fjournal.c_str());
  ::close(ffd);
  ffd = -1;
  fjournal.clear();
  if (!saveSetSyncFolder(saveSetFolderOf(fmain))) {
    why = std::string("cannot flush the folder: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int32_t finishSetSave(const std::string& mainTarget) {
  const std::string leaf = saveSetLeafOf(mainTarget);
  return saveSetFinish(saveSetFolderOf(mainTarget), saveSetJournalLeaf(leaf), leaf) ? 1 : 0;
}

int32_t finishSetSaves(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> journals;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string mainLeaf = saveSetMainOf(name);
    if (!mainLeaf.empty()) journals.push_back({name, mainLeaf});
  }
  int32_t done = 0;
  for (const auto& [j, m] : journals) done += saveSetFinish(folder, j, m);
  return done;
}

} // namespace korvane::platform
