// Sectioned settings files (TZQini) and the program settings file.
// Defines: TiniLines, TZQini (reading, sections, values, tokens, saving),
// settings, initSettings, setChanged, clearChanged.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_iniValue.h"
#include "platform/core/pl_save.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"

namespace korvane {

std::unique_ptr<TZQini> fsettings;

namespace {

bool isSepIni(char c) {
  return c == '/' || c == '\\';
}

// Strips leading and trailing characters below code 33.
std::string strip(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (unsigned char)s[a] < 33) ++a;
  while (b > a && (unsigned char)s[b - 1] < 33) --b;
  return s.substr(a, b - a);
}

bool startsWithIni(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string folderOf(const std::string& name) {
  for (size_t i = name.size(); i > 0; --i)
    if (isSepIni(name[i - 1])) return name.substr(0, i);
  return "";
}

// Length of the UTF-8 sequence that starts at s[i] (a lead byte followed by
// its continuation bytes); 0 when the bytes there do not form one.
size_t utf8Len(const std::string& s, size_t i) {
  const unsigned char c = s[i];
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if (((unsigned char)s[i + k] >> 6) != 2) return 0;
  return n;
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0, n = 0; i < s.size(); i += n)
    if ((n = utf8Len(s, i)) == 0) return false;
  return true;
}

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// Values that reading would not give back as they are start with this mark
// and hold the value escaped (see the header).
constexpr const char kEscMark[] = "<esc>";
constexpr size_t kEscMarkLen = sizeof kEscMark - 1;

bool needsEscape(const std::string& v) {
  if (v.empty()) return false;
  return hasLineBreak(v) || (unsigned char)v.front() < 33 || (unsigned char)v.back() < 33 ||
         startsWithIni(v, kEscMark) || !validUtf8(v);
}

std::string escapeValue(const std::string& v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = kEscMark;
  out.reserve(v.size() + v.size() / 8 + kEscMarkLen);
  auto hex = [&](unsigned char c) {
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
  };
  for (size_t i = 0; i < v.size();) {
    const unsigned char c = v[i];
    const size_t n = utf8Len(v, i);
    if (n == 0) {
      hex(c); // a byte that is not part of UTF-8 text
      ++i;
      continue;
    }
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 32 || c == 127 || (c == ' ' && (i == 0 || i + 1 == v.size())))
      hex(c);
    else
      out.append(v, i, n);
    i += n;
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value as a line holds it (already stripped) to the value written: the
// escaped form is decoded, any other text is returned as it is. A backslash
// that starts no known escape stays.
std::string unescapeValue(const std::string& t) {
  if (!startsWithIni(t, kEscMark)) return t;
  std::string out;
  out.reserve(t.size());
  for (size_t i = kEscMarkLen; i < t.size(); ++i) {
    const char c = t[i];
    if (c != '\\' || i + 1 >= t.size()) {
      out += c;
      continue;
    }
    const char e = t[i + 1];
    if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : '\\';
      ++i;
    } else if (e == 'x' && i + 3 < t.size() && hexDigit(t[i + 2]) >= 0 && hexDigit(t[i + 3]) >= 0) {
      out += char(hexDigit(t[i + 2]) * 16 + hexDigit(t[i + 3]));
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

// The name of a section header line "[name]": the text between '[' and the
// last character. A header without its ']' thus loses its last character,
// a whole UTF-8 sequence where one ends the line.
std::string headerName(const std::string& s) {
  if (s.size() < 2) return "";
  size_t last = s.size() - 1;
  size_t k = last;
  while (k > 1 && last - k < 3 && ((unsigned char)s[k] >> 6) == 2) --k;
  if (k < last && utf8Len(s, k) == last - k + 1) last = k;
  return s.substr(1, last - 1);
}

// Single-byte text of the Windows Western code page (1252) to UTF-8.
std::string cp1252ToUtf8(const std::string& s) {
  static constexpr uint16_t high[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char c : s) {
    const uint32_t cp = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The text of a file or stream: a byte-order mark selects UTF-8 or UTF-16;
// text without one that is not UTF-8 is read as the Western single-byte code
// page.
std::string decodeText(std::string bytes) {
  if (startsWithIni(bytes, "\xEF\xBB\xBF"))
    bytes.erase(0, 3);
  else if (startsWithIni(bytes, "\xFF\xFE"))
    return utf16BytesToUtf8(bytes.data() + 2, bytes.size() - 2, false);
  else if (startsWithIni(bytes, "\xFE\xFF"))
    return utf16BytesToUtf8(bytes.data() + 2, bytes.size() - 2, true);
  return validUtf8(bytes) ? bytes : cp1252ToUtf8(bytes);
}

// Splits text into lines: LF ends a line, CR is dropped wherever it stands.
TStrings splitLines(const std::string& text) {
  TStrings lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string sysError() {
  return std::strerror(errno);
}

enum class FileRead { ok, missing, refused };

// Reads the whole of a settings file into `bytes`, following links. Only a
// regular file of at most TZQini::kMaxIniBytes is read: the file is opened
// without waiting (a pipe with no writer would otherwise block) and checked
// with fstat before any read, so a pipe or a device is refused at once.
// missing: no such file, or a folder; refused: `why` says why.
FileRead readSettingsFile(const std::string& path, std::string& bytes, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return FileRead::missing;
    why = sysError();
    return FileRead::refused;
  }
  struct stat st {};
  FileRead r = FileRead::ok;
  if (::fstat(fd, &st) != 0) {
    why = sysError();
    r = FileRead::refused;
  } else if (S_ISDIR(st.st_mode)) {
    r = FileRead::missing;
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    r = FileRead::refused;
  } else if (st.st_size > TZQini::kMaxIniBytes) {
    why = "larger than 64 MB";
    r = FileRead::refused;
  }
  if (r == FileRead::ok) {
    bytes.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = sysError();
        r = FileRead::refused;
        break;
      }
      if (n == 0) break;
      bytes.append(buf, size_t(n));
      if (int64_t(bytes.size()) > TZQini::kMaxIniBytes) { // it grew while being read
        why = "larger than 64 MB";
        r = FileRead::refused;
        break;
      }
    }
  }
  ::close(fd);
  if (r != FileRead::ok) bytes.clear();
  return r;
}

// The file that `path` names once every symbolic link on its last part is
// followed (the link's text taken relative to the link's folder); `path`
// itself when it is no link. Empty, with `why`, for a loop of links.
std::string followLinks(const std::string& path, std::string& why) {
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) {
      why = "cannot read the link " + p;
      return "";
    }
    target.resize(size_t(n));
    p = target[0] == '/' ? target : folderOf(p) + target;
  }
  why = "too many levels of symbolic links";
  return "";
}

} // namespace

bool iniValueNeedsEscape(const std::string& value) {
  return needsEscape(value);
}

std::string iniEscapeValue(const std::string& value) {
  return escapeValue(value);
}

std::string iniValueText(const std::string& value) {
  return needsEscape(value) ? escapeValue(value) : value;
}

std::string iniUnescapeValue(const std::string& text) {
  return unescapeValue(text);
}

// ---------------------------------------------------------------------------
// TiniLines

void TiniLines::changedNow() {
  if (fupdate == 0 && fonChange) fonChange();
}
void TiniLines::add(const std::string& s) {
  fitems.push_back(s);
  changedNow();
}
void TiniLines::insert(int32_t index, const std::string& s) {
  if (index < 0 || index > count()) return;
  fitems.insert(fitems.begin() + index, s);
  changedNow();
}
void TiniLines::set(int32_t index, const std::string& s) {
  if (index < 0 || index >= count()) return;
  fitems[size_t(index)] = s;
  changedNow();
}
void TiniLines::del(int32_t index) {
  if (index < 0 || index >= count()) return;
  fitems.erase(fitems.begin() + index);
  changedNow();
}
void TiniLines::clear() {
  fitems.clear();
  changedNow();
}
void TiniLines::assign(const TStrings& lines) {
  fitems = lines;
  changedNow();
}
void TiniLines::endUpdate() {
  if (fupdate > 0 && --fupdate == 0 && fonChange) fonChange();
}

// ---------------------------------------------------------------------------
// Construction

TZQini::TZQini() {
  watchSections();
}

TZQini::TZQini(const TStrings& list) {
  loadfromList(&list);
  watchSections();
}

std::unique_ptr<TZQini> TZQini::fromText(const std::string& bytes) {
  auto ini = std::make_unique<TZQini>();
  const TStrings lines = splitLines(decodeText(bytes));
  ini->loadfromList(&lines);
  return ini;
}

TZQini::TZQini(const std::string& filename, bool readOnly) {
  setFolders(filename);
  fname = filename;
  fsource = filename;
  decplaces = 8;
  std::string bytes, why;
  const FileRead r = readSettingsFile(filename, bytes, why);
  if (r == FileRead::refused) {
    // a file that cannot be read is never written over
    fkeepFile = true;
    seterr("cannot read \"" + filename + "\": " + why);
    log(ferr);
    if (readOnly) fname.clear();
    return;
  }
  const bool exists = r == FileRead::ok;
  std::string text = decodeText(bytes);
  // blank lines before the first header do not hide the content
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) first = text.size();
  if (exists && first < text.size() && text[first] != '[') {
    fkeepFile = true;
    if (readOnly) fname.clear();
    return;
  }
  autoUpdate = false;
  if (readOnly) fname.clear();
  valid = false;
  loadText(text.substr(first));
  watchSections();
}

TZQini::~TZQini() {
  if (changed) save();
}

void TZQini::loadText(const std::string& text) {
  const TStrings lines = splitLines(text);
  loadfromList(&lines);
}

void TZQini::setFolders(const std::string& name) {
  fdir = folderOf(name);
  const std::string cut = fdir.empty() ? std::string() : fdir.substr(0, fdir.size() - 1);
  if (!cut.empty() && cut.back() != ':' && !isSepIni(cut.back()))
    fparentDir = folderOf(cut);
  else
    fparentDir.clear();
}

void TZQini::setname(const std::string& name) {
  fname = name;
  fdir = folderOf(name);
  const std::string cut = fdir.empty() ? std::string() : fdir.substr(0, fdir.size() - 1);
  if (!cut.empty() && cut.back() != ':' && !isSepIni(cut.back())) {
    const std::string p = folderOf(cut);
    if (!p.empty()) fparentDir = p;
  }
  fkeepFile = false;
}

// ---------------------------------------------------------------------------
// Change tracking

void TZQini::dochange() {
  if (autoUpdate)
    save();
  else
    changed = true;
}

void TZQini::watch(TiniLines& lines) {
  lines.fonChange = [this] { dochange(); };
}

void TZQini::watchSections() {
  fsecWatched = true;
}

void TZQini::sectionsChanged() {
  if (fsecWatched) dochange();
}

// ---------------------------------------------------------------------------
// Text

void TZQini::loadfromList(const TStrings* list) {
  std::vector<TiniSection> fresh;
  TiniLines* cur = nullptr;
  if (list) {
    for (const std::string& s : *list) {
      if (s.empty()) continue;
      if (s[0] == '[') {
        if (cur) {
          watch(*cur);
          cur->beginUpdate();
          cur->endUpdate();
        }
        fresh.push_back({headerName(s), std::make_unique<TiniLines>()});
        cur = fresh.back().lines.get();
        valid = true;
      } else if (cur) {
        cur->fitems.push_back(s);
      }
    }
  }
  sec = std::move(fresh);
  sub = nullptr;
  if (cur) {
    // closing the last section's bulk load is a change
    watch(*cur);
    cur->beginUpdate();
    cur->endUpdate();
  }
}

void TZQini::saveToList(TStrings& list) const {
  for (const TiniSection& s : sec) {
    if (s.lines->empty()) continue;
    list.push_back("[" + s.name + "]");
    for (const std::string& l : s.lines->strings()) list.push_back(l);
    list.push_back("");
  }
}

std::string TZQini::asText() const {
  TStrings lines;
  saveToList(lines);
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

void TZQini::assign(const TZQini& source) {
  EraseAll();
  for (const TiniSection& s : source.sec) {
    auto lines = std::make_unique<TiniLines>();
    lines->fitems = s.lines->strings();
    sec.push_back({s.name, std::move(lines)});
  }
}

// ---------------------------------------------------------------------------
// Sections

int32_t TZQini::indexOfSection(const std::string& section) const {
  for (size_t i = 0; i < sec.size(); ++i)
    if (sameTextIgnoringCase(sec[i].name, section)) return int32_t(i);
  return -1;
}

TiniLines* TZQini::addSection(const std::string& section, bool watched) {
  sec.push_back({section, std::make_unique<TiniLines>()});
  TiniLines* l = sec.back().lines.get();
  if (watched) watch(*l);
  sectionsChanged();
  return l;
}

void TZQini::ReadSections(TStrings& list) const {
  list.clear();
  for (const TiniSection& s : sec) list.push_back(s.name);
}

bool TZQini::sectionExists(const std::string& section) const {
  return indexOfSection(section) >= 0;
}

TiniLines* TZQini::getSection(const std::string& section) {
  const int32_t i = indexOfSection(section);
  return i < 0 ? nullptr : sec[size_t(i)].lines.get();
}

TiniLines* TZQini::getSection(int32_t index) {
  return index < 0 || size_t(index) >= sec.size() ? nullptr : sec[size_t(index)].lines.get();
}

TiniLines* TZQini::getOrCreateSection(const std::string& section) {
  TiniLines* l = getSection(section);
  if (l) return l;
  return sectionRefused(section) ? nullptr : addSection(section, false);
}

bool TZQini::insertSection(int32_t index, const std::string& section) {
  if (sectionRefused(section)) return false;
  if (index < 0 || size_t(index) > sec.size()) index = int32_t(sec.size());
  sec.insert(sec.begin() + index, TiniSection{section, std::make_unique<TiniLines>()});
  sectionsChanged();
  changed = true;
  return true;
}

void TZQini::ClearSection(const std::string& section) {
  TiniLines* l = getSection(section);
  if (!l) return;
  l->clear();
  changed = true;
}

void TZQini::EraseSection(const std::string& section) {
  const int32_t i = indexOfSection(section);
  if (i >= 0) EraseSection(i);
}

void TZQini::EraseSection(int32_t index) {
  if (index < 0 || size_t(index) >= sec.size()) return;
  if (sub == sec[size_t(index)].lines.get()) sub = nullptr;
  sec.erase(sec.begin() + index);
  sectionsChanged();
  changed = true;
}

void TZQini::EraseAll() {
  if (sec.empty()) return;
  while (!sec.empty()) sec.pop_back();
  sub = nullptr;
  sectionsChanged();
  changed = true;
}

void TZQini::ReadSection(const std::string& section, TStrings& list) const {
  const int32_t i = indexOfSection(section);
  if (i < 0) return;
  list.clear();
  for (const std::string& l : sec[size_t(i)].lines->strings()) {
    const size_t eq = l.find('=');
    list.push_back(eq == std::string::npos ? std::string() : l.substr(0, eq));
  }
}

void TZQini::ReadSectionValues(const std::string& section, TStrings& list) {
  list.clear();
  sub = getSection(section);
  if (!sub) return;
  for (const std::string& l : sub->strings()) {
    const size_t eq = l.find('=');
    std::string v = eq == std::string::npos ? std::string() : l.substr(eq + 1);
    // an escaped value comes back as written; others untrimmed, as they stand
    const std::string t = strip(v);
    list.push_back(startsWithIni(t, kEscMark) ? unescapeValue(t) : std::move(v));
  }
}

void TZQini::ReadSectionWithValues(const std::string& section, TStrings& list) const {
  const int32_t i = indexOfSection(section);
  if (i < 0) return;
  list = sec[size_t(i)].lines->strings();
}

bool TZQini::WriteSection(const std::string& section, const TStrings* list) {
  if (sectionRefused(section)) return false;
  if (list)
    for (const std::string& line : *list)
      if (hasLineBreak(line) || startsWithIni(line, "[") || !validUtf8(line))
        return seterr("line refused in section \"" + section +
                      "\": a line break, a leading '[' or text that is not UTF-8");
  TiniLines* l = getSection(section);
  if (!l) l = addSection(section, false);
  l->assign(list ? *list : TStrings());
  changed = true;
  return true;
}

int32_t TZQini::valueCount(const std::string& section) const {
  const int32_t i = indexOfSection(section);
  return i < 0 ? 0 : sec[size_t(i)].lines->count();
}

bool TZQini::valueExists(const std::string& section, const std::string& key) const {
  const int32_t i = indexOfSection(section);
  if (i < 0) return false;
  for (const std::string& l : sec[size_t(i)].lines->strings()) {
    const size_t eq = l.find('=');
    if (sameTextIgnoringCase(eq == std::string::npos ? std::string() : l.substr(0, eq), key))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Values

std::string TZQini::readString(const std::string& section, const std::string& key,
                               const std::string& def) const {
  const int32_t i = indexOfSection(section);
  if (i < 0) return def;
  const TStrings& lines = sec[size_t(i)].lines->strings();
  const int32_t k = osNumbers().IndexOfKey(lines, strip(key));
  if (k < 0) return def;
  const std::string& line = lines[size_t(k)];
  const size_t eq = line.find('=');
  return unescapeValue(eq == std::string::npos ? std::string() : strip(line.substr(eq + 1)));
}

std::string TZQini::readOrCreateString(const std::string& section, const std::string& key,
                                       const std::string& def) {
  if (!sectionExists(section)) {
    if (sectionRefused(section) || keyRefused(key)) return def;
    TiniLines* l = addSection(section, false);
    l->add(key + "=" + (needsEscape(def) ? escapeValue(def) : def));
    changed = true;
    return def;
  }
  return readString(section, key, def);
}

bool TZQini::writestring(const std::string& section, const std::string& key,
                         const std::string& value) {
  if (sectionRefused(section) || keyRefused(key)) return false;
  TiniLines* l = getSection(section);
  if (!l) l = addSection(section, true);
  const std::string line = key + "=" + (needsEscape(value) ? escapeValue(value) : value);
  const int32_t i = osNumbers().IndexOfKey(l->strings(), strip(key));
  if (i >= 0)
    l->set(i, line);
  else
    l->add(line);
  return true;
}

bool TZQini::writestring(const std::string& section, const std::string& key,
                         const std::string& value, bool clearBlanks) {
  if (clearBlanks && value.empty()) {
    EraseValue(section, key);
    return true;
  }
  return writestring(section, key, value);
}

bool TZQini::writestring(const std::string& section, const std::string& keyvalue) {
  std::string rest = keyvalue;
  const std::string key = osText().GetnextEx(rest, '=', true);
  if (!writestring(section, key, strip(rest))) return false;
  changed = true;
  return true;
}

void TZQini::EraseValue(const std::string& section, const std::string& key) {
  TiniLines* l = getSection(section);
  if (!l) return;
  const int32_t i = osNumbers().IndexOfKey(l->strings(), strip(key));
  if (i >= 0) l->del(i);
}

int32_t TZQini::readInteger(const std::string& section, const std::string& key, int32_t def) const {
  return osNumbers().StrToInt(readString(section, key, std::to_string(def)));
}

int32_t TZQini::readOrCreateInteger(const std::string& section, const std::string& key,
                                    int32_t def) {
  return osNumbers().StrToInt(readOrCreateString(section, key, std::to_string(def)));
}

bool TZQini::writeInteger(const std::string& section, const std::string& key, int32_t value) {
  return writestring(section, key, std::to_string(value));
}

uint32_t TZQini::readCardinal(const std::string& section, const std::string& key,
                              uint32_t def) const {
  uint32_t c = def;
  if (!osNumbers().StrToCardinal(readString(section, key, std::to_string(def)), c)) return def;
  return c;
}

bool TZQini::writeCardinal(const std::string& section, const std::string& key, uint32_t value) {
  return writestring(section, key, std::to_string(value));
}

double TZQini::readFloat(const std::string& section, const std::string& key, double def) const {
  return osNumbers().StrToDoubleUK(
      readString(section, key, osNumbers().DoubleToStrUK(def, decplaces)));
}

bool TZQini::writeFloat(const std::string& section, const std::string& key, double value) {
  return writestring(section, key, osNumbers().DoubleToStrUK(value, decplaces));
}

int32_t TZQini::readRGB(const std::string& section, const std::string& key, int32_t def) const {
  const int32_t i = indexOfSection(section);
  if (i < 0 || osNumbers().IndexOfKey(sec[size_t(i)].lines->strings(), strip(key)) < 0) return def;
  std::string rest = readString(section, key, "");
  int32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const bool present = !rest.empty();
    const size_t comma = rest.find(',');
    const std::string field = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const int32_t byte =
        present && !field.empty() ? (osNumbers().StrToInt(field) & 0xFF) : ((def >> shift) & 0xFF);
    out |= byte << shift;
  }
  return out;
}

bool TZQini::writeRGB(const std::string& section, const std::string& key, int32_t value) {
  return writestring(section, key,
                     std::to_string(value & 0xFF) + "," + std::to_string((value >> 8) & 0xFF) +
                         "," + std::to_string((value >> 16) & 0xFF));
}

int32_t TZQini::RGBstr(const std::string& text) const {
  std::string rest = text;
  int32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    std::string field;
    if (k < 2) {
      const size_t comma = rest.find(',');
      field = rest.substr(0, comma);
      rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    } else {
      field = rest;
    }
    out |= (field.empty() ? 0 : (osNumbers().StrToInt(field) & 0xFF)) << (8 * k);
  }
  return out;
}

int32_t TZQini::readBinaryStream(const std::string& section, const std::string& key,
                                 std::vector<uint8_t>& mem) const {
  mem.clear();
  const std::string s = readString(section, key, "");
  if (s.empty()) return 0;
  osText().memFromHex(mem, s);
  return int32_t(mem.size());
}

bool TZQini::writeBinaryStream(const std::string& section, const std::string& key,
                               const std::vector<uint8_t>& mem) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(mem.size() * 2);
  for (uint8_t b : mem) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return writestring(section, key, hex);
}

std::string TZQini::detoken(const std::string& path) const {
  if (startsWithIni(path, "<root parent>")) return fparentDir + path.substr(13);
  if (startsWithIni(path, "<root>")) return fdir + path.substr(6);
  return path;
}

std::string TZQini::enToken(const std::string& path) const {
  if (!fdir.empty() && startsWithIni(path, fdir)) return "<root>" + path.substr(fdir.size());
  if (!fparentDir.empty() && startsWithIni(path, fparentDir))
    return "<root parent>" + path.substr(fparentDir.size());
  return path;
}

std::string TZQini::readFilename(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  return detoken(readString(section, key, def));
}

bool TZQini::writeFilename(const std::string& section, const std::string& key,
                           const std::string& value) {
  return writestring(section, key, enToken(value));
}

bool TZQini::writeFilename(const std::string& rootdir, const std::string& section,
                           const std::string& key, const std::string& value) {
  const std::string keep = fdir;
  fdir = rootdir;
  const std::string v = enToken(value);
  fdir = keep;
  return writestring(section, key, v);
}

std::string TZQini::wd(const std::string& words) const {
  return readString("words", words, words);
}

// ---------------------------------------------------------------------------
// Refusals

bool TZQini::seterr(const std::string& text) {
  ferr = text.empty() ? std::string() : "r_base.TZQini." + text;
  if (osExists()) os.err = ferr;
  return false;
}

// A section name is written as the line "[" + name + "]", which reads back
// as that name unless the name holds a line break; text that is not UTF-8
// would make the whole file read in the single-byte code page.
bool TZQini::sectionRefused(const std::string& section) {
  if (!hasLineBreak(section) && validUtf8(section)) return false;
  seterr("section name refused: a line break or text that is not UTF-8");
  return true;
}

// A key must name one line and find it again: no line break, no '=' (the
// key ends at the first), not empty once stripped (it would match lines
// without '='), no leading '[' (the line would open a section), UTF-8 only.
bool TZQini::keyRefused(const std::string& key) {
  const char* why = hasLineBreak(key)                    ? "a line break"
                    : key.find('=') != std::string::npos ? "'='"
                    : strip(key).empty()                 ? "an empty name"
                    : startsWithIni(key, "[")            ? "a leading '['"
                    : !validUtf8(key)                    ? "text that is not UTF-8"
                                                         : nullptr;
  if (!why) return false;
  seterr(std::string("key refused: ") + why);
  return true;
}

// ---------------------------------------------------------------------------
// Saving

bool TZQini::save() {
  if (fname.empty()) return true;
  if (saveAs(fname)) {
    changed = false;
    return true;
  }
  return false;
}

bool TZQini::saveAs(const std::string& filename) {
  if (!autoUpdate) log("TZQini save as " + filename + " " + std::to_string(sec.size()));
  bool ok = true;
  if (fkeepFile && filename == fname) {
    log("TZQini not saved: " + filename + " could not be read as a settings file");
    ok = seterr("not saved: \"" + filename + "\" could not be read as a settings file");
  }
  std::string bytes;
  for (const TiniSection& s : sec) {
    if (s.lines->empty()) continue;
    bytes += "[" + s.name + "]\r\n";
    for (const std::string& l : s.lines->strings())
      if (!l.empty()) bytes += l + "\r\n";
    bytes += "\r\n";
  }
  // a link stays a link: the file it leads to is the one replaced
  std::string why;
  const std::string target = ok ? followLinks(filename, why) : std::string();
  if (ok && target.empty()) ok = seterr("cannot write \"" + filename + "\": " + why);
  // the new text is saved by rename: a temporary file beside the target first
  platform::TsaveFile save;
  if (ok && !save.begin(target, why)) ok = seterr("cannot write \"" + filename + "\": " + why);
  if (ok && !(save.write(bytes, why) && save.prepare(why)))
    ok = seterr("cannot write \"" + filename + "\": " + why);
  if (ok) {
    // the previous file stays reachable as "_old" until the new one is in place
    const std::string backup = target + "_old";
    struct stat st {};
    const bool had = ::stat(target.c_str(), &st) == 0;
    if (had) {
      ::unlink(backup.c_str());
      if (::link(target.c_str(), backup.c_str()) != 0) {
        std::string old, whyOld;
        if (readSettingsFile(target, old, whyOld) == FileRead::ok)
          platform::saveFileBytes(backup, old, whyOld, false);
      }
    }
    if (!save.commit(why)) ok = seterr("cannot write \"" + filename + "\": " + why);
    if (had) ::unlink(backup.c_str());
  }
  if (!autoUpdate) log("finished saving");
  return ok;
}

// ---------------------------------------------------------------------------
// The program settings file

TZQini& settings() {
  if (!fsettings) {
    // The environment is made first when nothing has made it yet.
    Tos& o = createOs();
    const std::string prog = platform::programPath();
    fsettings =
        std::make_unique<TZQini>(osFiles().appDataDir() + o.ExtractFilePrefix(prog) + ".ini");
  }
  return *fsettings;
}

void initSettings(const std::string& filename) {
  if (!fsettings) fsettings = std::make_unique<TZQini>(filename);
}

// The mark changes only when it differs; a change is reported through
// onChangedChanged (the main window's caption shows "[not saved]").
void setChanged() {
  if (fsettings && fsettings->readString("settings", "changed", "no") != "yes") {
    fsettings->writestring("settings", "changed", "yes");
    if (appState().onChangedChanged) appState().onChangedChanged();
  }
}

void clearChanged() {
  if (fsettings && fsettings->readString("settings", "changed", "no") != "no") {
    fsettings->writestring("settings", "changed", "no");
    if (appState().onChangedChanged) appState().onChangedChanged();
  }
}

void Tos::setChanged(TzqObject*) {
  korvane::setChanged();
}

} // namespace korvane
