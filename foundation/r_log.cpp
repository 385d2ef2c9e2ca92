// The program log: Tlog and the globals of module r_log.
#include "foundation/r_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "foundation/r_base.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/text_case.h"

namespace fs = std::filesystem;

namespace korvane {

namespace {

constexpr size_t purgeAbove = 1000; // lines kept in memory before a purge
constexpr size_t purgeFrom = 800;   // first old line kept by a purge

// Appends `bytes` to the file, creating it when missing; failures are ignored.
// A named log only grows, so appending in place is sound: a killed program
// leaves every line written before the kill.
void appendBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return;
  // a log may hold what the user typed or a server sent: the owner's only
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Appends `bytes` to a file that exists; false when it cannot be opened (a
// file removed meanwhile is then written whole again by the caller).
bool appendExisting(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  const bool ok = std::fseek(f, 0, SEEK_END) == 0 &&
                  std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The whole of a file; empty when it cannot be read.
std::string readLogBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Saves `bytes` as the whole of the log file `path`, readable by its owner
// only; failures are ignored.
void saveLogBytes(const std::string& path, const std::string& bytes, bool durable) {
  platform::TsaveFile save;
  std::string why;
  if (!save.begin(path, why) || !save.setMode(0600, why)) {
    save.cancel();
    return;
  }
  save.setDurable(durable);
  if (!save.write(bytes, why) || !save.commit(why)) save.cancel();
}

std::string withSlashLog(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

} // namespace

namespace {

// Set as the process ends, just after the program log is freed: static
// objects freed after it (a settings file saved by its destructor) log
// nowhere rather than into the freed log.
bool rLogEnded = false;
struct TlogEndMark {
  ~TlogEndMark() { rLogEnded = true; }
};

} // namespace

namespace r_log {

// Made before the log, so freed just after it.
TlogEndMark endMark;
std::unique_ptr<Tlog> log;

bool ended() {
  return rLogEnded;
}
std::string loggingdir;
std::string logname = "log";

uint32_t tickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string startStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

void removeStaleLogTemporaries(const std::string& dir) {
  // A log writes its files through the descriptor of a locked temporary
  // file, so another running log's temporary is held; one begun meanwhile is
  // newer than this.
  const fs::file_time_type before = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const std::string name = it->path().filename().string();
    if (!platform::isSaveTempName(name) || name.find(".txt.part-") == std::string::npos) continue;
    if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
    const fs::file_time_type written = it->last_write_time(e2);
    if (!e2 && written < before) platform::removeUnlockedFile(it->path().string());
  }
}

void deleteOldLogs(const std::string& dir, double days) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  const auto age = std::chrono::duration_cast<fs::file_time_type::duration>(
      std::chrono::duration<double, std::ratio<86400>>(days));
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::string ext = p.extension().string();
    asciiLowerInPlace(ext);
    if (ext != ".txt") continue;
    std::error_code e2;
    if (!fs::is_regular_file(fs::symlink_status(p, e2))) continue;
    const auto written = fs::last_write_time(p, e2);
    if (e2) continue;
    if (written + age < now) fs::remove(p, e2);
  }
}

void init() {
  const std::string dir = withSlashLog(platform::commonAppDataFolder()) + "Korvane/" +
                          appNameFromPath(platform::programPath()) + "/";
  const std::string app = appNameFromPath(platform::programPath());
  const std::string user = platform::userName();
  const std::string userDir = dir + "log/" + user + "/";
  std::error_code ec;
  fs::create_directories(userDir, ec);
  deleteOldLogs(userDir, 10);
  if (log) log->abandon(); // an existing log is replaced without being ended
  log = std::make_unique<Tlog>(withSlashLog(platform::documentsFolder()) +
                               "Korvane/configuration/" + app + "/");
  log->setName(userDir + user + " " + log->startTime + ".txt");
}

} // namespace r_log

Tlog::Tlog(const std::string& logdir_) {
  userName = platform::userName();
  list = std::make_unique<std::vector<std::string>>();
  logdir = logdir_.empty() ? withSlashLog(platform::documentsFolder()) + "Korvane/"
                           : withSlashLog(logdir_);
  logcnt = r_log::tickCount();
  startTime = r_log::startStamp();
  r_log::removeStaleLogTemporaries(logdir);
  list->push_back(userName + " " + platform::programPath() + "  " + startTime);
}

Tlog::~Tlog() {
  if (list) {
    save();
    list.reset();
  }
  if (!fname.empty()) {
    appendBytes(fname, std::to_string(r_log::tickCount() - logcnt) + " finishing log\r");
    std::error_code ec;
    fs::create_directories(logdir, ec);
    // The copy replaces the last run's whole, never leaving half of either.
    saveLogBytes(logdir + r_log::logname + ".txt", readLogBytes(fname), true);
  }
}

void Tlog::log(const std::string& s) {
  const std::string line = std::to_string(uint32_t(r_log::tickCount() - logcnt)) + " " + s;
  if (!fname.empty()) {
    appendBytes(fname, line + "\r");
    return;
  }
  if (!list) return;
  list->push_back(line);
  if (list->size() > purgeAbove) {
    // Trimmed when full: the files are written whole once, then grow again.
    purge();
    if (saveEachTime) save();
    return;
  }
  if (!saveEachTime) return;
  // Each line is appended to files that already hold the lines before it;
  // a file not yet written, or written before a purge, is written whole.
  for (const std::string& path : savePaths()) {
    if (!fwhole.count(path) || !appendExisting(path, line + "\r\n")) writeList(path);
  }
}

std::vector<std::string> Tlog::savePaths() const {
  std::vector<std::string> paths{logdir + r_log::logname + ".txt"};
  if (!fuserDir.empty())
    paths.push_back(withSlashLog(fuserDir) + userName + " " + startTime + ".txt");
  return paths;
}

void Tlog::writeList(const std::string& path) {
  if (!list) return;
  fwhole.insert(path);
  std::string bytes;
  for (const std::string& l : *list) bytes += l + "\r\n";
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  // Written whole by rename, so that a kill leaves the last whole version,
  // and without flushing to the disk each time; the lines that follow are
  // appended until the next purge.
  saveLogBytes(path, bytes, false);
}

void Tlog::save() {
  if (!list || !fname.empty()) return;
  for (const std::string& path : savePaths()) writeList(path);
}

void Tlog::saveTo(const std::string& filename) {
  if (!list || !fname.empty()) return;
  writeList(filename);
}

void Tlog::setName(const std::string& value) {
  if (!fname.empty() || !list) return;
  fname = value;
  writeList(fname);
  list.reset();
}

void Tlog::setUserDir(const std::string& value) {
  fuserDir = value;
  if (value.empty()) return;
  r_log::deleteOldLogs(value, limit);
  r_log::removeStaleLogTemporaries(value);
}

void Tlog::purge() {
  if (!list || !fname.empty()) return;
  auto kept = std::make_unique<std::vector<std::string>>();
  kept->push_back((*list)[0]);
  if (list->size() > 1) kept->push_back((*list)[1]);
  kept->push_back("purged");
  for (size_t i = purgeFrom; i < list->size(); ++i) kept->push_back((*list)[i]);
  list = std::move(kept);
  fwhole.clear(); // the files hold lines the list no longer has
}

void Tlog::abandon() {
  list.reset();
  fname.clear();
}

void Tlog::takebreath() {
  if (!list || !fname.empty()) return;
  list->push_back("");
  list->pop_back();
}

} // namespace korvane
