// File associations of the environment object: showing files with the
// user's program, link files, zip extraction, unpacking gzip text files, the
// program of an extension and the icon records of the program's file kinds.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "foundation/r_base.h"
#include "foundation/r_zip.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_process.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string envOr(const char* name, const std::string& def) {
  const char* v = getenv(name);
  return v && *v ? std::string(v) : def;
}

std::string home() {
  return envOr("HOME", "");
}

// The XDG data folders, the user's first.
std::vector<std::string> dataDirs() {
  std::vector<std::string> dirs{envOr("XDG_DATA_HOME", home() + "/.local/share")};
  std::stringstream rest(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  std::string d;
  while (std::getline(rest, d, ':'))
    if (!d.empty()) dirs.push_back(d);
  return dirs;
}

std::vector<std::string> configDirs() {
  std::vector<std::string> dirs{envOr("XDG_CONFIG_HOME", home() + "/.config")};
  std::stringstream rest(envOr("XDG_CONFIG_DIRS", "/etc/xdg"));
  std::string d;
  while (std::getline(rest, d, ':'))
    if (!d.empty()) dirs.push_back(d);
  return dirs;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The MIME type of a "." + extension key from the shared MIME globs (the
// highest weight wins; the first data folder wins ties).
std::string mimeOfKey(const std::string& key) {
  const std::string glob = "*" + key;
  std::string best;
  int bestWeight = -1;
  for (const std::string& dir : dataDirs()) {
    for (const std::string& line : readLines(dir + "/mime/globs2")) {
      // weight:mime/type:glob[:flags]
      if (line.empty() || line[0] == '#') continue;
      const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      std::string pattern = line.substr(b + 1);
      pattern = pattern.substr(0, pattern.find(':'));
      if (lower(pattern) != glob) continue;
      const int weight = atoi(line.substr(0, a).c_str());
      if (weight > bestWeight) {
        bestWeight = weight;
        best = line.substr(a + 1, b - a - 1);
      }
    }
  }
  return best;
}

// The desktop entries named for a MIME type in one list file's sections.
std::vector<std::string> entriesFor(const std::string& path, const std::string& mime,
                                    const std::vector<std::string>& sections) {
  std::vector<std::string> out;
  bool inSection = false;
  for (const std::string& line : readLines(path)) {
    if (!line.empty() && line[0] == '[') {
      inSection = false;
      for (const std::string& s : sections) inSection = inSection || line == s;
      continue;
    }
    if (!inSection || line.rfind(mime + "=", 0) != 0) continue;
    std::stringstream list(line.substr(mime.size() + 1));
    std::string e;
    while (std::getline(list, e, ';'))
      if (!e.empty()) out.push_back(e);
  }
  return out;
}

// The value of a key of the [Desktop Entry] group.
std::string desktopValue(const std::string& path, const std::string& key) {
  bool inEntry = false;
  for (const std::string& line : readLines(path)) {
    if (!line.empty() && line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (inEntry && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// The program of a desktop entry's Exec line, as a full path.
std::string programOfEntry(const std::string& entry) {
  for (const std::string& dir : dataDirs()) {
    const std::string path = dir + "/applications/" + entry;
    if (!fs::is_regular_file(path)) continue;
    std::string exec = desktopValue(path, "Exec");
    std::string prog;
    if (!exec.empty() && exec[0] == '"') {
      const size_t end = exec.find('"', 1);
      prog = exec.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
      prog = exec.substr(0, exec.find(' '));
    }
    return prog.empty() ? "" : platform::findProgram(prog);
  }
  return "";
}

bool isProgramFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) return true;
  const std::string ext = lower(fs::path(path).extension().string());
  return ext == ".desktop" || ext == ".sh" || ext == ".exe" || ext == ".bat" || ext == ".cmd";
}

// Splits a text at blanks into arguments (no quoting, no shell).
std::vector<std::string> splitBlanks(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Rewrites text lines with CR LF in units of `unit` bytes (1, or 2 for
// UTF-16 of the given byte order), keeping any byte-order mark.
std::string withCrLf(const std::string& data) {
  size_t unit = 1;
  bool bigEndian = false;
  if (data.size() >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xFE) unit = 2;
  if (data.size() >= 2 && uint8_t(data[0]) == 0xFE && uint8_t(data[1]) == 0xFF) {
    unit = 2;
    bigEndian = true;
  }
  auto code = [&](size_t i) -> uint32_t {
    if (unit == 1) return uint8_t(data[i]);
    return bigEndian ? (uint32_t(uint8_t(data[i])) << 8) | uint8_t(data[i + 1])
                     : uint8_t(data[i]) | (uint32_t(uint8_t(data[i + 1])) << 8);
  };
  auto put = [&](std::string& out, uint32_t c) {
    if (unit == 1) {
      out += char(c);
    } else if (bigEndian) {
      out += char(c >> 8);
      out += char(c & 0xFF);
    } else {
      out += char(c & 0xFF);
      out += char(c >> 8);
    }
  };
  std::string out;
  const size_t n = data.size() - data.size() % unit;
  bool pendingLine = false;
  for (size_t i = 0; i < n; i += unit) {
    const uint32_t c = code(i);
    if (c == '\r' || c == '\n') {
      put(out, '\r');
      put(out, '\n');
      pendingLine = false;
      if (c == '\r' && i + unit < n && code(i + unit) == '\n') i += unit;
    } else {
      out.append(data, i, unit);
      pendingLine = true;
    }
  }
  if (pendingLine) {
    put(out, '\r');
    put(out, '\n');
  }
  return out;
}

} // namespace

bool Tos::ViewFile(const std::string& filename, const std::string& parameters, bool hidden) {
  (void)hidden;
  std::string name = filename;
  if (name.find(".zqlink") != std::string::npos) {
    name = ReadTextFile(name);
    while (!name.empty() && (name.back() == 10 || name.back() == 13 || name.back() == 20))
      name.pop_back();
    if (name.rfind("http", 0) == 0) return gotoWeb(name);
    if (isProgramFile(name)) {
      seterr("link to a program refused: " + name);
      log("** ViewFile refused a link to a program: " + name);
      return false;
    }
  }
  if (name.empty() || !(FileExists(name) || DirectoryExists(name))) {
    seterr("no such file: " + name);
    return false;
  }
  if (!parameters.empty()) {
    const std::string program = GetAssociation(name);
    if (!program.empty()) {
      std::vector<std::string> args{program};
      for (std::string& a : splitBlanks(parameters)) args.push_back(std::move(a));
      args.push_back(name);
      return shellStart ? shellStart(args) : platform::startDetached(args);
    }
  }
  return shellOpen ? shellOpen(name) : platform::openDocument(name);
}

bool Tos::unzip(const std::string& source, const std::string& targetdir) {
  if (!DirectoryExists(targetdir)) return false;
  Tzip zip;
  if (zip.unzip(source, targetdir)) return true;
  seterr(zip.err());
  return false;
}

std::string Tos::UnzipGZ(const std::string& source, const std::string& ext) {
  if (source.size() < 2) return "";
  const std::string target = source.substr(0, source.size() - 2) + ext;
  Tzip zip;
  std::string data;
  if (!zip.gunzip(source, data)) {
    seterr(zip.err());
    return "";
  }
  const std::string text = withCrLf(data);
  const std::string temp = target + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      seterr("cannot write " + target);
      return "";
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    seterr("cannot write " + target);
    return "";
  }
  return target;
}

std::string Tos::GetAssociation(const std::string& FileName) const {
  const std::string name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  const std::string key = "." + lower(dot == std::string::npos ? name : name.substr(dot + 1));
  const std::string mime = mimeOfKey(key);
  if (mime.empty()) return "";
  std::vector<std::string> lists;
  for (const std::string& d : configDirs()) lists.push_back(d + "/mimeapps.list");
  for (const std::string& d : dataDirs()) lists.push_back(d + "/applications/mimeapps.list");
  for (const std::string& list : lists)
    for (const std::string& entry : entriesFor(list, mime, {"[Default Applications]"})) {
      const std::string prog = programOfEntry(entry);
      if (!prog.empty()) return prog;
    }
  for (const std::string& d : dataDirs())
    for (const std::string& entry :
         entriesFor(d + "/applications/mimeinfo.cache", mime, {"[MIME Cache]"})) {
      const std::string prog = programOfEntry(entry);
      if (!prog.empty()) return prog;
    }
  return "";
}

bool Tos::AssociateIcon(int32_t ftype, const std::string& icoFile, const std::string& description) {
  const std::string ext = getEXT(ftype);
  if (ext.empty() || ext == "*" || ext.find('/') != std::string::npos) return false;
  std::string classes = platform::localAppDataFolder();
  appendBackslash(classes);
  classes += "Korvane/classes/";
  const std::string cls = classes + "ZQ_" + ext + "/";
  if (!MakeDirectory(cls)) return false;
  std::ifstream in(cls + "DefaultIcon", std::ios::binary);
  if (in) {
    const std::string stored((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (stored == icoFile) return false;
  }
  WriteTextFile(cls + "DefaultIcon", icoFile);
  WriteTextFile(classes + "." + ext, "ZQ_" + ext);
  WriteTextFile(cls + "default", description);
  return true;
}

// Icons of a MIME type: the type's own icon name ("image/png" -> "image-png"),
// the generic icon the MIME database names for it, then "<media>-x-generic",
// looked up as PNG files in the hicolor and Adwaita themes of every data folder.
std::unique_ptr<TdibSection> Tos::getIcon(int32_t fType, bool small) const {
  const std::string ext = lower(getEXT(fType));
  if (ext.empty() || ext == "*" || ext.find_first_of("/\\") != std::string::npos) return nullptr;
  const std::string mime = mimeOfKey("." + ext);
  const size_t slash = mime.find('/');
  if (mime.empty() || slash == std::string::npos || mime.find("..") != std::string::npos)
    return nullptr;
  std::vector<std::string> names{mime};
  names.front()[slash] = '-';
  for (const std::string& dir : dataDirs())
    for (const std::string& line : readLines(dir + "/mime/generic-icons"))
      if (line.size() > mime.size() && line.compare(0, mime.size(), mime) == 0 &&
          line[mime.size()] == ':') {
        const std::string icon = line.substr(mime.size() + 1);
        if (!icon.empty() && icon.find('/') == std::string::npos) names.push_back(icon);
      }
  names.push_back(mime.substr(0, slash) + "-x-generic");
  const std::vector<std::string> sizes =
      small ? std::vector<std::string>{"16x16", "22x22", "24x24", "32x32"}
            : std::vector<std::string>{"48x48", "64x64", "32x32"};
  for (const std::string& name : names)
    for (const std::string& dir : dataDirs())
      for (const char* theme : {"hicolor", "Adwaita"})
        for (const std::string& size : sizes) {
          const std::string path =
              dir + "/icons/" + theme + "/" + size + "/mimetypes/" + name + ".png";
          std::error_code ec;
          if (!fs::is_regular_file(path, ec)) continue;
          auto icon = std::make_unique<TdibSection>();
          if (readImage(path, *icon)) return icon;
        }
  return nullptr;
}

} // namespace korvane
