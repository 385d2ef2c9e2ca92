// Legacy style exchange: Importstyles, ExportStyles, importStyles,
// SaveDefaultStyles, ChartName, ChartCode and the table encodings.
#include "styles/legacy/r_legacyExchange.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacyVocab.h"
#include "platform/core/text_case.h"

namespace korvane::r_style {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length in bytes of the valid UTF-8 sequence at s[i], its code point in
// `cp`; 0 where the bytes there are not valid UTF-8.
size_t exUtf8At(const std::string& s, size_t i, uint32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  int n = 0;
  if (c < 0x80)
    n = 0, cp = c;
  else if ((c & 0xE0) == 0xC0)
    n = 1, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0)
    n = 2, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0)
    n = 3, cp = c & 0x07;
  else
    return 0;
  if (i + size_t(n) >= s.size() && n > 0) return 0;
  for (int k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) ||
      (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return size_t(n) + 1;
}

// The code points of valid UTF-8; false for anything else.
bool exDecodeUtf8(const std::string& s, std::vector<uint32_t>& cps) {
  cps.clear();
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    const size_t n = exUtf8At(s, i, cp);
    if (n == 0) return false;
    cps.push_back(cp);
    i += n;
  }
  return true;
}

std::string exTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Rows of comma-separated fields: quote-aware (a quoted field may hold
// commas, doubled quotes and line breaks), blanks trimmed outside quotes,
// CR LF or LF ends. Each row keeps the number of the line it starts on.
struct TexRow {
  int32_t line;
  TStrings fields;
  bool blank;
};

std::vector<TexRow> exParse(const std::string& text) {
  std::vector<TexRow> rows;
  TexRow row{1, {}, true};
  std::string field;
  bool quoted = false, wasQuoted = false;
  int32_t line = 1;
  auto endField = [&] {
    row.fields.push_back(wasQuoted ? field : exTrim(field));
    if (!field.empty() || wasQuoted) row.blank = false;
    field.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && exTrim(field).empty()) {
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == ',') {
      endField();
      row.blank = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endField();
      rows.push_back(row);
      ++line;
      row = TexRow{line, {}, true};
    } else {
      field += c;
    }
  }
  if (!field.empty() || wasQuoted || !row.fields.empty()) {
    endField();
    rows.push_back(row);
  }
  return rows;
}

std::string exQuote(const std::string& f) {
  bool need = false;
  for (char c : f)
    if (c == ' ' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 32) need = true;
  if (!need) return f;
  std::string q = "\"";
  for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string exKey(const std::string& line) {
  return exTrim(line.substr(0, line.find('=')));
}

std::string exValue(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

bool exReadFile(const std::string& path, std::string& bytes) {
  std::string why;
  return platform::readRegularFile(path, bytes, why);
}

struct TexStyle {
  std::string uid;
  int32_t obType;
  TStrings lines;
};

// The styles of a whole table; false with the failing line in err.
bool exReadTable(const std::string& source, std::vector<TexStyle>& out, std::string& err) {
  std::string bytes;
  if (!exReadFile(source, bytes)) {
    err = "cannot read " + source;
    return false;
  }
  const std::vector<TexRow> rows = exParse(tableTextToUtf8(bytes));
  // Blank lines are no rows: a header followed by them alone is as empty as
  // a header alone (a set exported without styles reads the same way).
  if (rows.size() < 2 ||
      std::none_of(rows.begin() + 1, rows.end(), [](const TexRow& r) { return !r.blank; })) {
    err = source + ": no rows under the header";
    return false;
  }
  const TStrings& header = rows[0].fields;
  if (header.size() < 2 || header[0] != "id" || header[1] != "type") {
    err = source + ":1: the header does not begin with id and type";
    return false;
  }
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].blank) continue;
    const TStrings& f = rows[r].fields;
    if (f.size() != header.size()) {
      err = source + ":" + std::to_string(rows[r].line) + ": " + std::to_string(f.size()) +
            " fields where the header has " + std::to_string(header.size());
      return false;
    }
    TexStyle s{f[0], vocabCode(Tvocab::object, f[1]), {}};
    for (size_t k = 1; k < f.size(); ++k)
      if (!f[k].empty()) s.lines.push_back(header[k] + "=" + f[k]);
    out.push_back(std::move(s));
  }
  return true;
}

void exFill(Tstylesetrec& set, const std::vector<TexStyle>& styles) {
  set.list.clear();
  set.polystyleID = "0", set.linestyleID = "10000", set.pointstyleID = "20000",
  set.textstyleID = "30000";
  std::unordered_set<std::string> uids;
  for (const TexStyle& s : styles) {
    // A uid given twice keeps its first row's style.
    if (!uids.insert(s.uid).second) continue;
    auto r = std::make_unique<Tstylerec>(&set);
    r->uid = s.uid;
    r->obType = s.obType;
    r->a = s.lines;
    r->globalUid = set.newGlobalUid();
    set.list.push_back(std::move(r));
  }
  set.settleDefaults();
  set.changed = true;
}

} // namespace

std::string tableTextToUtf8(const std::string& bytes) {
  std::vector<uint32_t> cps;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    // Marked as UTF-8: a byte that is not valid there becomes U+FFFD, so the
    // text read back without its mark is taken the same way.
    std::string out;
    for (size_t i = 3; i < bytes.size();) {
      uint32_t cp = 0;
      const size_t n = exUtf8At(bytes, i, cp);
      if (n == 0) {
        appendUtf8(out, 0xFFFD);
        ++i;
      } else {
        out.append(bytes, i, n);
        i += n;
      }
    }
    return out;
  }
  if (exDecodeUtf8(bytes, cps)) return bytes;
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    uint32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
    appendUtf8(out, cp);
  }
  return out;
}

std::string tableTextFromUtf8(const std::string& text) {
  std::vector<uint32_t> cps;
  if (!exDecodeUtf8(text, cps)) return "\xEF\xBB\xBF" + text;
  std::string out;
  for (uint32_t cp : cps) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] && kCp1252High[k] == cp) found = k;
    if (found < 0) return "\xEF\xBB\xBF" + text;
    out += char(0x80 + found);
  }
  // Code-page bytes that happen to form UTF-8 ("Ã¿" is C3 BF) would be read
  // back as UTF-8: such a text is written as UTF-8 with its mark instead.
  std::vector<uint32_t> again;
  if (out != text && exDecodeUtf8(out, again)) return "\xEF\xBB\xBF" + text;
  return out;
}

void Importstyles(Tstylesetrec& source, Tstylesetrec& target, const TStrings& names,
                  bool overwrite) {
  if (names.empty()) return;
  std::unordered_set<std::string> copied; // symbol styles copied in this call
  TStrings todo = names;
  bool symbols = false;
  while (!todo.empty()) {
    TStrings noted;
    std::unordered_set<std::string> seen;
    for (const std::string& uid : todo) {
      const int32_t si = source.IndexOfUid(uid);
      if (si < 0) continue;
      const Tstylerec& src = *source.getrec(si);
      if (symbols && !copied.insert(uid).second) continue;
      // Symbol styles are found by name, as their users name them: a copy
      // given a new uid in the target is not found again by the source's uid.
      int32_t ti = symbols ? target.IndexOf(17, src.read("name")) : target.IndexOfUid(uid);
      Tstylerec* dst = nullptr;
      if (ti < 0)
        dst = target.add(src.obType);
      else if (overwrite)
        dst = target.getrec(ti);
      if (!dst) continue;
      dst->assign(src);
      target.changed = true;
      for (const std::string& line : dst->a)
        if (line.find("symbol.type") != std::string::npos) {
          const std::string name = exValue(line);
          if (seen.insert(name).second) noted.push_back(name);
        }
    }
    TStrings next;
    for (auto it = noted.rbegin(); it != noted.rend(); ++it) {
      const int32_t i = source.IndexOf(17, *it);
      if (i >= 0 && !copied.count(source.getrec(i)->uid)) next.push_back(source.getrec(i)->uid);
    }
    todo = next;
    symbols = true;
  }
}

bool ExportStyles(Tstylesetrec& ssr, const std::string& filename, const std::set<int32_t>& obtypes,
                  std::string& err) {
  std::vector<const Tstylerec*> styles;
  for (const auto& s : ssr.list)
    if (obtypes.empty() || obtypes.count(s->obType)) styles.push_back(s.get());
  TStrings columns;
  std::unordered_set<std::string> have{"type"};
  for (const Tstylerec* s : styles)
    for (const std::string& line : s->a) {
      const std::string k = exKey(line);
      if (have.insert(k).second) columns.push_back(k);
    }
  std::stable_sort(columns.begin(), columns.end(), [](const std::string& a, const std::string& b) {
    return asciiLower(a) < asciiLower(b);
  });
  std::string text = "id,type";
  for (const std::string& c : columns) text += "," + exQuote(c);
  text += "\r\n";
  for (const Tstylerec* s : styles) {
    text += exQuote(s->uid) + "," + exQuote(vocabName(Tvocab::object, s->obType));
    for (const std::string& c : columns) text += "," + exQuote(s->read(c));
    text += "\r\n";
  }
  platform::TsaveFile out;
  std::string why;
  if (!out.begin(filename, why) || !out.write(tableTextFromUtf8(text), why) || !out.commit(why)) {
    err = why.empty() ? "cannot write " + filename : why;
    return false;
  }
  return true;
}

bool importStyles(const std::string& source, Tstylesetrec& target, std::string& err) {
  std::vector<TexStyle> styles;
  if (!exReadTable(source, styles, err)) return false;
  exFill(target, styles);
  return true;
}

bool importStyles(const std::string& source, const std::string& targetFile, std::string& err) {
  std::vector<TexStyle> styles;
  if (!exReadTable(source, styles, err)) return false;
  Tstylesetrec set;
  set.loadFromFile(targetFile);
  exFill(set, styles);
  if (!set.savetofile(targetFile)) {
    err = set.ferr;
    return false;
  }
  return true;
}

void SaveDefaultStyles(TZQini& ini) {
  ini.EraseSection("styles");
  // The first source that exists gives its [styles] lines whole.
  std::string source = styleman().defaultStylefile;
  if (source.empty() || !osFiles().FileExists(source))
    source = osFiles().basedir() + "default styles.ZQstyles";
  if (osFiles().FileExists(source)) {
    TZQini from(source, true);
    TStrings lines;
    from.ReadSectionWithValues("styles", lines);
    for (const std::string& line : lines) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      ini.writestring("styles", line.substr(0, eq), line.substr(eq + 1));
    }
    return;
  }
  const struct {
    const char* uid;
    const char* type;
    const char* name;
  } pairs[] = {{"0", "polygon", "default polygon"},
               {"10000", "line", "default line"},
               {"20000", "point", "default point"},
               {"30000", "text", "default text"}};
  for (const auto& p : pairs) {
    ini.writestring("styles", std::string(p.uid) + ".type", p.type);
    ini.writestring("styles", std::string(p.uid) + ".name", osText().wd("styles", p.name));
  }
}

bool SaveDefaultStyles(const std::string& filename, std::string& err) {
  TZQini ini(filename);
  if (!ini.valid && !ini.err().empty()) {
    err = ini.err();
    return false;
  }
  SaveDefaultStyles(ini);
  if (!ini.save()) {
    err = ini.err().empty() ? "cannot write " + filename : ini.err();
    return false;
  }
  return true;
}

void getTypeList(int32_t obType, const Tstylesetrec* ssr,
                 std::vector<std::pair<std::string, Tstylerec*>>& list) {
  getTypeList(std::set<int32_t>{obType}, ssr, list);
}

void getTypeList(const std::set<int32_t>& obTypes, const Tstylesetrec* ssr,
                 std::vector<std::pair<std::string, Tstylerec*>>& list) {
  list.clear();
  if (!ssr) return;
  for (const auto& s : ssr->list)
    if (obTypes.count(s->obType)) list.emplace_back(s->uid, s.get());
}

void getStyleList(const Tstylesetrec* ssr, std::vector<std::pair<std::string, int32_t>>& list) {
  if (!ssr) return;
  list.clear();
  for (const auto& s : ssr->list) list.emplace_back(s->read("name"), s->obType);
}

Tstylerec* addRange(const std::string& typestr, Tstylesetrec& ssr, const std::string& definition) {
  Tstylerec* s = ssr.add(vocabCode(Tvocab::object, typestr));
  size_t pos = 0;
  while (pos <= definition.size()) {
    size_t end = definition.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = definition.size();
    if (end > pos) s->a.push_back(definition.substr(pos, end - pos));
    pos = end + 1;
  }
  return s;
}

std::string ChartName(int32_t code) {
  static const char* const names[] = {"table",          "shop label", "pie",  "histogram",
                                      "unit histogram", "graph",      "rose", "split circle"};
  return code >= 1 && code <= 8 ? names[code - 1] : "single pie";
}

int32_t ChartCode(const std::string& name) {
  for (int32_t c = 1; c <= 8; ++c)
    if (ChartName(c) == name) return c;
  return 3;
}

} // namespace korvane::r_style
