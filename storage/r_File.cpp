// Trecent: recent files and folders of groups, recent fonts and EPSG codes,
// mapped drives and existence checks, and the global `recent`.
//
// Recent-files file sections: "groups" (group=folder in token form), one
// section per group (file=time of last use, "yyyy-mm-dd hh:mm:ss" local; a
// file under the documents folder stored as "<mydocs>" + the rest), "fonts"
// (name=place, 0 the most recent) and "epsg" (code=time of last use).
#include "storage/r_File.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "storage/r_File_internal.h"

namespace korvane {

std::unique_ptr<Trecent> recent;

namespace {

constexpr const char* kMyDocs = "<mydocs>";
constexpr const char* kDocumentsPrefix = "Documents/";
constexpr int32_t kMaxFonts = 6;
constexpr double kEpsgDays = 30;
constexpr int32_t kSlowCheckMs = 1000;

using filelines::keyOf;
using filelines::startsWith;
using filelines::valueOf;

// The part of a stored file key before any "|" item.
std::string baseName(const std::string& name) {
  return name.substr(0, name.find('|'));
}

// A time stamp as a Julian date; 0 (the oldest) when it cannot be read.
double stampTime(const std::string& stamp) {
  if (stamp.size() < 10 || !std::isdigit(static_cast<unsigned char>(stamp[0]))) return 0;
  return createDateMan().SQLtime(stamp);
}

} // namespace

void Texist::execute() {
  struct stat st {};
  if (::stat(filename.c_str(), &st) != 0) {
    result = false;
    return;
  }
  result = option == 0 ? !S_ISDIR(st.st_mode) : S_ISDIR(st.st_mode);
}

std::string Trecent::settingsFileName(const std::string& name) {
  Tos& o = createOs();
  std::string dir = osFiles().appDataDir();
  o.appendBackslash(dir);
  const std::string n = osFiles().appname();
  if (o.DirectoryExists(dir + n)) return dir + n + "/" + name;
  return dir + n + "-" + name;
}

Trecent::Trecent() {
  log("Trecent.create a");
  // The store writes its files when it is freed, through the date manager
  // and the environment object, which are globals of the foundation: freed
  // by the exit handlers in an order the linker picks. Freeing the global
  // store from a handler registered now, while the program runs, puts it
  // before every global made before main.
  static const bool freedAtExit = [] {
    std::atexit([] { recent.reset(); });
    return true;
  }();
  (void)freedAtExit;
  Tos& o = createOs();
  fdocuments = osFiles().documents;
  if (!fdocuments.empty()) o.appendBackslash(fdocuments);
  ini = std::make_unique<TZQini>(settingsFileName("recent.ini"));
  getMappedDrives();
  ini->ReadSection("fonts", fonts);
  dataIni = std::make_unique<TZQini>(settingsFileName("columns.ini"));
  tidyColumns();
  getDefaultCols();
}

Trecent::~Trecent() {
  log("Trecent destroy");
  ini->EraseSection("fonts");
  for (size_t i = 0; i < fonts.size(); ++i) ini->writeInteger("fonts", fonts[i], int32_t(i));
  clear();
  ini->save();
  fDefaultCols.reset();
  finishColumns();
  log("Trecent destroyed");
}

// ---------------------------------------------------------------------------
// folders and files of groups

std::string Trecent::getrecent(const std::string& group) {
  Tos& o = createOs();
  std::string dir = ini->readString("groups", group, "");
  if (!dir.empty()) o.checkpath("", dir, true);
  if (!dir.empty() && o.DirectoryExists(dir)) {
    o.appendBackslash(dir);
    return dir;
  }
  if (!defaultdir.empty() && !o.DirectoryExists(defaultdir)) defaultdir.clear();
  if (!defaultdir.empty()) return defaultdir;
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (!cwd.empty()) o.appendBackslash(cwd);
  return cwd;
}

void Trecent::setRecent(const std::string& group, const std::string& folder) {
  ini->writestring("groups", group, madeOs(osFiles).checkPathReverse(folder));
}

void Trecent::add(const std::string& group, const std::string& filename) {
  Tos& o = createOs();
  o.ferr = "Trecent.add " + group + " " + filename;
  if (group.empty() || filename.empty()) return;
  std::string dir = o.ExtractFilePath(filename);
  if (dir.size() > 2 && dir.find('/') != std::string::npos) o.appendBackslash(dir);
  setRecent(group, dir);
  const std::string stamp = createDateMan().SQLtimestamp();
  std::string key = filename;
  if (!fdocuments.empty() && startsWith(key, fdocuments))
    key = kMyDocs + key.substr(fdocuments.size());
  ini->writestring(group, key, stamp);
}

void Trecent::addMultifile(const std::string& group, const std::string& files) {
  Tos& o = createOs();
  std::string rest = files;
  std::string dir = o.GetnextEx(rest, '|', false);
  o.appendBackslash(dir);
  while (!rest.empty()) {
    const std::string f = o.GetnextEx(rest, '|', false);
    if (!f.empty()) add(group, dir + f);
  }
}

void Trecent::remove(const std::string& group, const std::string& filename) {
  std::string key = filename;
  if (!fdocuments.empty() && startsWith(key, fdocuments))
    key = kMyDocs + key.substr(fdocuments.size());
  ini->EraseValue(group, key);
}

bool Trecent::groupExists(const std::string& group) const {
  return ini->sectionExists(group);
}

const TStrings& Trecent::getGroupEx(const std::string& group, const std::set<int32_t>& types) {
  clear();
  TStrings keys; // the stored key of each entry, for erasing
  TiniLines* sec = ini->getSection(group);
  if (sec) {
    Tos& o = createOs();
    const TStrings lines = sec->strings();
    for (size_t i = lines.size(); i-- > 0;) {
      const std::string key = keyOf(lines[i]);
      if (key.empty()) continue;
      std::string name = key;
      if (startsWith(name, kMyDocs)) name = fdocuments + name.substr(std::string(kMyDocs).size());
      const std::string base = baseName(name);
      if (checkExist && !fileExistsEx(base, 500) && !DirectoryExistsEx(base, 500)) {
        ini->EraseValue(group, key);
        continue;
      }
      if (!types.empty()) {
        const int32_t ft = o.getFileType(base);
        if (ft > 255 || !types.count(ft)) continue;
      }
      const double jd = stampTime(valueOf(lines[i]));
      // newest first; an equal time keeps the order found
      size_t at = 0;
      while (at < ftimes.size() && ftimes[at].jd >= jd) ++at;
      list.insert(list.begin() + ptrdiff_t(at), name);
      keys.insert(keys.begin() + ptrdiff_t(at), key);
      ftimes.insert(ftimes.begin() + ptrdiff_t(at), Ttime{jd});
    }
  }
  while (int32_t(list.size()) > limit) {
    ini->EraseValue(group, keys.back());
    keys.pop_back();
    list.pop_back();
    ftimes.pop_back();
  }
  return list;
}

// ---------------------------------------------------------------------------
// fonts and EPSG codes

void Trecent::addfont(const std::string& name) {
  if (name.empty()) return;
  createOs();
  fonts.erase(std::remove_if(fonts.begin(), fonts.end(),
                             [&](const std::string& f) { return osText().StrEqual(f, name); }),
              fonts.end());
  fonts.insert(fonts.begin(), name);
  if (int32_t(fonts.size()) > kMaxFonts) fonts.resize(size_t(kMaxFonts));
}

void Trecent::addEPSG(int32_t code) {
  ini->writestring("epsg", std::to_string(code), createDateMan().SQLtimestamp());
}

const TStrings& Trecent::recentEPSG(int32_t lim) {
  clear();
  TiniLines* sec = ini->getSection("epsg");
  if (!sec) return list;
  TStrings lines = sec->strings();
  std::sort(lines.begin(), lines.end());
  sec->assign(lines);
  const double now = createDateMan().NowJD();
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string code = keyOf(lines[i]);
    const double jd = stampTime(valueOf(lines[i]));
    if (now - jd < kEpsgDays) {
      list.push_back(code);
      ftimes.push_back(Ttime{jd});
    } else {
      ini->EraseValue("epsg", code);
    }
  }
  while (int32_t(list.size()) > std::max(lim, 0)) {
    ini->EraseValue("epsg", list.back());
    list.pop_back();
    ftimes.pop_back();
  }
  return list;
}

// ---------------------------------------------------------------------------
// paths

void Trecent::getMappedDrives() {
  // drive letters mapped to network paths do not exist on this platform
  mappedDrives.clear();
}

std::string Trecent::MappedPath(const std::string& filename) const {
  for (const auto& line : mappedDrives) {
    const std::string net = keyOf(line);
    if (!net.empty() && startsWith(filename, net))
      return valueOf(line) + filename.substr(net.size());
  }
  return filename;
}

std::string Trecent::MyDocPath(const std::string& filename) const {
  if (!fdocuments.empty() && startsWith(filename, fdocuments))
    return kDocumentsPrefix + filename.substr(fdocuments.size());
  return filename;
}

std::string Trecent::UnMyDocPath(const std::string& filename) const {
  if (startsWith(filename, kDocumentsPrefix))
    return fdocuments + filename.substr(std::string(kDocumentsPrefix).size());
  return filename;
}

void Trecent::clear() {
  list.clear();
  ftimes.clear();
}

bool Trecent::fileExistsEx(const std::string& filename, int32_t) {
  if (filename.empty()) return false;
  const auto t0 = std::chrono::steady_clock::now();
  Texist e;
  e.option = 0;
  e.filename = filename;
  e.execute();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  if (ms > kSlowCheckMs) log("Trecent " + filename + " " + std::to_string(ms));
  return e.result;
}

bool Trecent::DirectoryExistsEx(const std::string& folder, int32_t) {
  if (folder.empty()) return false;
  Texist e;
  e.option = 1;
  e.filename = folder;
  if (e.filename.size() > 1 && (e.filename.back() == '/' || e.filename.back() == '\\'))
    e.filename.pop_back();
  e.execute();
  return e.result;
}

// ---------------------------------------------------------------------------
// the global

Trecent& createRecent() {
  if (!recent) recent = std::make_unique<Trecent>();
  return *recent;
}

void freeRecent() {
  recent.reset();
}

std::unique_ptr<TZQini> helpIni;

bool openHelpIni() {
  if (helpIni) return true;
  Tos& o = createOs();
  std::string dir = o.basedir();
  if (dir.empty()) return false;
  o.appendBackslash(dir);
  // The program's resources folder holds it; an older installation kept it
  // in the program folder itself.
  for (const std::string& name : {osFiles().resourcedir + "help.ini", dir + "help.ini"}) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    helpIni = std::make_unique<TZQini>(name, true);
    return true;
  }
  return false;
}

void freeHelpIni() {
  helpIni.reset();
}

namespace filelines {

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string keyOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

std::string valueOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

} // namespace filelines

} // namespace korvane
