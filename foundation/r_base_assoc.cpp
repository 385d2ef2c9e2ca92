// File associations of the environment object: showing files with the
// user's program, link files, zip extraction, unpacking gzip text files, the
// program of an extension and the icon records of the program's file kinds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_zip.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_process.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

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

std::vector<std::string> readLinesAssoc(const std::string& path) {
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
    for (const std::string& line : readLinesAssoc(dir + "/mime/globs2")) {
      // weight:mime/type:glob[:flags]
      if (line.empty() || line[0] == '#') continue;
      const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      std::string pattern = line.substr(b + 1);
      pattern = pattern.substr(0, pattern.find(':'));
      if (asciiLower(pattern) != glob) continue;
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
  for (const std::string& line : readLinesAssoc(path)) {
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
  for (const std::string& line : readLinesAssoc(path)) {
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

bool isWebAddress(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

// File types of the table that run code when handed to the desktop: programs,
// libraries and the program's own and older script kinds.
bool isProgramType(int32_t code) {
  switch (code) {
  case file_dll:
  case file_exe:
  case file_act:
  case file_zut:
  case file_swf:
  case file_ZQscript:
  case file_script:
    return true;
  default:
    return false;
  }
}

// Splits a text at blanks into arguments (no quoting, no shell).
std::vector<std::string> splitBlanks(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Rewrites text lines with CR LF as the text arrives in pieces, writing to an
// open file. The first two bytes choose the unit: a UTF-16 byte-order mark
// (FF FE or FE FF) makes lines of 2-byte units in that order, anything else
// 1-byte units; the mark itself is kept. CR, LF and CR LF each end a line,
// a last line without an end gets one, and an odd trailing byte of UTF-16
// text is dropped. Output is buffered in 64 KiB.
class CrLfWriter {
public:
  explicit CrLfWriter(FILE* f) : f_(f) {}

  bool put(const char* p, size_t n) {
    if (!started_) {
      const size_t take = std::min(n, size_t(2) - head_.size());
      head_.append(p, take);
      if (head_.size() < 2) return true;
      if (!start()) return false;
      p += take;
      n -= take;
    }
    return unit_ == 1 ? putBytes(p, n) : putUnits(p, n);
  }

  bool finish() {
    if (!started_ && !start()) return false;
    if (pendingLine_) lineEnd();
    return flush();
  }

private:
  FILE* f_;
  bool started_ = false;
  std::string head_; // the first bytes, held until the unit is known
  size_t unit_ = 1;
  bool bigEndian_ = false;
  bool afterCr_ = false;     // the last unit was a CR: a LF right after it is dropped
  bool pendingLine_ = false; // units written since the last line end
  std::string odd_;          // the first byte of a UTF-16 unit split between pieces
  std::string out_;          // buffered output

  bool start() {
    started_ = true;
    const std::string head = std::move(head_);
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) unit_ = 2;
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF) {
      unit_ = 2;
      bigEndian_ = true;
    }
    return unit_ == 1 ? putBytes(head.data(), head.size()) : putUnits(head.data(), head.size());
  }

  void lineEnd() {
    if (unit_ == 1)
      out_ += "\r\n";
    else
      out_ += bigEndian_ ? std::string("\0\r\0\n", 4) : std::string("\r\0\n\0", 4);
    pendingLine_ = false;
  }

  bool flush() {
    const bool ok = out_.empty() || std::fwrite(out_.data(), 1, out_.size(), f_) == out_.size();
    out_.clear();
    return ok;
  }

  bool spill() { return out_.size() < chunk ? true : flush(); }

  // 1-byte text: runs between line ends are copied whole.
  bool putBytes(const char* p, size_t n) {
    const char* end = p + n;
    const char* lf = nullptr; // the next LF at or after p, when looked for
    bool lfKnown = false;
    while (p < end) {
      if (afterCr_) {
        afterCr_ = false;
        if (*p == '\n') {
          ++p;
          continue;
        }
      }
      if (!lfKnown || (lf && lf < p)) {
        lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        lfKnown = true;
      }
      const char* stop = lf ? lf : end;
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
      if (cr) stop = cr;
      if (stop > p) {
        out_.append(p, size_t(stop - p));
        pendingLine_ = true;
      }
      if (stop == end) break;
      lineEnd();
      afterCr_ = *stop == '\r';
      p = stop + 1;
      if (!spill()) return false;
    }
    return spill();
  }

  // 2-byte text, one unit at a time.
  bool putUnits(const char* p, size_t n) {
    size_t i = 0;
    if (!odd_.empty() && n > 0) {
      const char unit[2] = {odd_[0], p[0]};
      odd_.clear();
      putUnit(unit);
      i = 1;
    }
    for (; i + 1 < n; i += 2) putUnit(p + i);
    if (i < n) odd_.assign(1, p[i]);
    return spill();
  }

  void putUnit(const char* u) {
    const uint32_t c = bigEndian_ ? (uint32_t(uint8_t(u[0])) << 8) | uint8_t(u[1])
                                  : uint8_t(u[0]) | (uint32_t(uint8_t(u[1])) << 8);
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') return;
    }
    if (c == '\r' || c == '\n') {
      lineEnd();
      afterCr_ = c == '\r';
    } else {
      out_.append(u, 2);
      pendingLine_ = true;
    }
    if (out_.size() >= chunk) flush();
  }

  static constexpr size_t chunk = size_t(1) << 16;
};

} // namespace

bool Tos::IsDataFile(const std::string& name) const {
  const int32_t type = getFileType(name);
  if (type == file_unknown || type == file_directory || type == file_any || isProgramType(type))
    return false;
  return ExtractFileExt(name) != "desktop";
}

bool Tos::ViewFile(const std::string& filename, const std::string& parameters, bool hidden) {
  (void)hidden;
  std::string name = filename;
  if (name.find(".zqlink") != std::string::npos) {
    name = ReadTextFile(name);
    while (!name.empty() && (name.back() == 10 || name.back() == 13 || name.back() == 20))
      name.pop_back();
    if (isWebAddress(name)) return gotoWeb(name);
    // Only data files of a type the file-type table knows; anything else
    // (programs, scripts, archives that run, unknown kinds) is refused.
    if (!IsDataFile(name)) {
      seterr("link to a file that is not data refused: " + name);
      log("** ViewFile refused a link to a file that is not data: " + name);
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
      return shellStart && shellStart(args);
    }
  }
  return shellOpen && shellOpen(name);
}

bool Tos::desktopOpen(const std::string& target) {
  return platform::openDocument(target);
}

bool Tos::desktopStart(const std::vector<std::string>& args) {
  return platform::startDetached(args);
}

bool Tos::unzip(const std::string& source, const std::string& targetdir) {
  if (!DirectoryExists(targetdir)) return false;
  Tzip zip;
  if (zip.unzip(source, targetdir)) return true;
  seterr(zip.err());
  return false;
}

// The text is saved by rename as it is inflated, so memory stays bounded and
// a failure leaves any earlier target in place; the temporary file is made
// exclusively, so a link planted beside the target is never written through.
std::string Tos::UnzipGZ(const std::string& source, const std::string& ext) {
  if (source.size() < 2) return "";
  const std::string target = source.substr(0, source.size() - 2) + ext;
  platform::TsaveFile save;
  std::string why;
  const int fd = save.begin(target, why) ? ::dup(save.handle()) : -1;
  FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    seterr("cannot write " + target + (why.empty() ? "" : ": " + why));
    return "";
  }
  CrLfWriter writer(f);
  Tzip zip;
  bool writeFailed = false;
  const bool inflated = zip.gunzip(source, [&](const char* data, size_t size) {
    writeFailed = !writer.put(data, size);
    return !writeFailed;
  });
  bool ok = inflated && writer.finish();
  if (std::fclose(f) != 0) ok = false;
  if (ok) ok = save.commit(why);
  if (!ok) {
    save.cancel();
    seterr(inflated || writeFailed ? "cannot write " + target + (why.empty() ? "" : ": " + why)
                                   : zip.err());
    return "";
  }
  return target;
}

std::string Tos::GetAssociation(const std::string& FileName) const {
  const std::string name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  const std::string key = "." + asciiLower(dot == std::string::npos ? name : name.substr(dot + 1));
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

// Each desktop tool rebuilds one cache of the user's data folder; a tool whose
// folder is missing has nothing to rebuild and is skipped. The tools run with
// argument lists and a time limit, and their failures are only logged.
void Tos::RefreshAssociations() {
  const std::string data = platform::localAppDataFolder();
  struct Tool {
    const char* program;
    std::string folder; // the argument given to the tool
    std::string needs;  // the folder that must exist
  };
  const Tool tools[] = {{"update-desktop-database", data + "applications", data + "applications"},
                        {"update-mime-database", data + "mime", data + "mime/packages"}};
  for (const Tool& t : tools) {
    if (!DirectoryExists(t.needs)) continue;
    const std::string program = platform::findProgram(t.program);
    if (program.empty()) {
      log(std::string("?? RefreshAssociations: ") + t.program + " not found");
      continue;
    }
    platform::TrunResult r;
    constexpr int32_t timeoutMs = 60000;
    if (!platform::runAndCapture({program, t.folder}, "", r, timeoutMs) || r.exitCode != 0) {
      std::string why = r.err.substr(0, r.err.find('\n'));
      if (why.empty()) why = "exit code " + std::to_string(r.exitCode);
      log(std::string("?? RefreshAssociations: ") + t.program + " " + t.folder + " failed: " + why);
    }
  }
}

// Icons of a MIME type: the type's own icon name ("image/png" -> "image-png"),
// the generic icon the MIME database names for it, then "<media>-x-generic",
// looked up as PNG files in the hicolor and Adwaita themes of every data folder.
std::unique_ptr<TdibSection> Tos::getIcon(int32_t fType, bool small) const {
  const std::string ext = asciiLower(getEXT(fType));
  if (ext.empty() || ext == "*" || ext.find_first_of("/\\") != std::string::npos) return nullptr;
  const std::string mime = mimeOfKey("." + ext);
  const size_t slash = mime.find('/');
  if (mime.empty() || slash == std::string::npos || mime.find("..") != std::string::npos)
    return nullptr;
  std::vector<std::string> names{mime};
  names.front()[slash] = '-';
  for (const std::string& dir : dataDirs())
    for (const std::string& line : readLinesAssoc(dir + "/mime/generic-icons"))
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
