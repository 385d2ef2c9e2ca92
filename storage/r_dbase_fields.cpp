// Tdbf field operations: exchanging, moving, inserting, deleting, renaming
// and amending fields, appending fields from a definition file, and the
// field-definition text of a table; extracts by identifier and updates and
// deletions from list files.
//
// A dBase file cannot change its field list in place, so every operation
// rebuilds the table (TdbfRebuild::run): the builder writes the new header in
// the temporary folder, the records are converted into a temporary file
// beside the table, and a rename puts that file in place of the table. The
// table is untouched until the rename, so a failure loses nothing.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "foundation/r_base.h"
#include "platform/core/pl_file.h"
#include "storage/r_dbase.h"
#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {

constexpr int32_t kMaxWidth = 255;
constexpr int32_t kReplaceBase = 10000; // generateDefinition: col >= this replaces a field
constexpr size_t kChunkRecords = 4096;  // records read per block while rebuilding

std::string trimmedText(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Upper-cases ASCII letters, turns blanks into "_" and cuts to 11 bytes.
std::string storedName(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == ' ') c = '_';
  }
  if (s.size() > 11) s.resize(11);
  return s;
}

std::string fixedPointFields(double v, int32_t decimals) {
  char buf[352];
  snprintf(buf, sizeof buf, "%.*f", int(std::clamp(decimals, 0, 30)), v);
  return buf;
}

// The trimmed text as a number; 0 when it is not one.
double numberOf(const std::string& t) {
  const char* b = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  const char* e = t.data() + t.size();
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e ? v : 0.0;
}

std::string fitted(std::string s, char letter, int32_t width) {
  const size_t w = size_t(std::max(width, 0));
  if (s.size() > w) s.resize(w);
  if (letter == 'N') return std::string(w - s.size(), ' ') + s;
  s.resize(w, ' ');
  return s;
}

std::string todayDigits() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Tdbf::DateAsDBFstring(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Letter, width and decimals of a new field of a data type. `forDefinition`
// gives ftTime and ftDateTime a text field of the width asked for.
struct TfieldSpec {
  char letter;
  int32_t width;
  int32_t decimals;
};
TfieldSpec newFieldSpec(int32_t dType, int32_t width, int32_t dplaces, bool forDefinition) {
  dplaces = std::clamp(dplaces, 0, 30);
  switch (dType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
    return {'N', 12, 0};
  case ftBoolean:
    return {'L', 1, 0};
  case ftFloat:
    return {'N', dplaces + 12, dplaces};
  case ftTime:
  case ftDateTime:
    if (forDefinition) return {'C', std::clamp(width, 1, kMaxWidth), 0};
    return {'D', 8, 0};
  case ftDate:
    return {'D', 8, 0};
  default:
    return {'C', std::clamp(width, 1, kMaxWidth), 0};
  }
}

// The text a new field holds in every record.
std::string defaultText(int32_t dType, const TfieldSpec& s) {
  switch (dType) {
  case ftInteger:
    return fitted("0", 'N', s.width);
  case ftBoolean:
    return fitted("N", 'L', s.width);
  case ftFloat:
    return fitted(fixedPointFields(0, s.decimals), 'N', s.width);
  case ftDate:
    return fitted(todayDigits(), 'D', s.width);
  default:
    return std::string(size_t(s.width), ' ');
  }
}

// The default of a field as setdefault writes it, by its letter.
std::string defaultForLetter(char letter, int32_t width, int32_t decimals) {
  const int32_t type = dbfDataType(letter, decimals);
  if (type == ftInteger) return fitted("0", 'N', width);
  if (type == ftFloat) return fitted(fixedPointFields(0, decimals), 'N', width);
  if (type == ftBoolean) return fitted("N", 'L', width);
  if (type == ftDate) return fitted(todayDigits(), 'D', width);
  return std::string(size_t(width), ' ');
}

} // namespace

// One field of a rebuilt table.
struct TnewField {
  std::string rawName; // in the table's code page, as stored
  char letter = 'C';
  int32_t width = 0;
  int32_t decimals = 0;
  int32_t from = -1;    // the source field copied; -1 for a new field
  bool convert = false; // convert the source value to this letter
  std::string fill;     // the bytes of a new field, exactly `width` long
};

// Rebuilds a table with a new field list; a friend of Tdbf.
class TdbfRebuild {
public:
  // The source fields as they are stored (raw names, letters, widths).
  static bool source(Tdbf& t, TdbfHeader& h, uint8_t& ldid) {
    if (!t.f) {
      t.seterr("no table");
      return false;
    }
    std::vector<uint8_t> head(t.headersize);
    if (!t.readAt(0, head.data(), head.size()) ||
        !readDbfHeader(head.data(), head.size(), t.fsize, h)) {
      t.seterr("cannot read the header");
      return false;
    }
    ldid = head[29];
    return true;
  }

  // A field name as stored in the table's code page; false, with err()
  // saying why, when it holds a letter the code page cannot hold.
  static bool rawName(Tdbf& t, const std::string& name, std::string& raw) {
    std::string bytes, bad;
    if (!toCodePage(name, t.fwriteCodepage, bytes, &bad)) {
      t.seterr("the name " + name + " holds \"" + bad +
               "\", which the table's code page cannot hold");
      return false;
    }
    // upper-cased and blanks made "_" as storedName does, cut at a whole letter
    raw = bytes;
    for (char& ch : raw) {
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      if (ch == ' ') ch = '_';
    }
    cutName(raw, t.fwriteCodepage);
    return true;
  }

  // The source's fields unchanged, to be edited by the caller.
  static std::vector<TnewField> keep(const TdbfHeader& h, bool upper) {
    std::vector<TnewField> plan;
    for (size_t i = 0; i < h.fields.size(); ++i) {
      const auto& fd = h.fields[i];
      TnewField nf;
      nf.rawName = upper ? storedName(fd.name) : fd.name;
      nf.letter = fd.letter;
      nf.width = fd.width;
      nf.decimals = fd.decimals;
      nf.from = int32_t(i);
      plan.push_back(nf);
    }
    return plan;
  }

  // Writes the table with `plan` as its fields through a temporary file and
  // a rename, then reopens it. `keepRow` (when given) says which records
  // stay; `resetFlags` marks every record valid.
  static bool run(Tdbf& t, const TdbfHeader& h, uint8_t ldid, const std::vector<TnewField>& plan,
                  const std::vector<char>* keepRow, bool resetFlags) {
    if (t.readonly) {
      t.seterr("the table is read only: " + t.fname);
      return false;
    }
    if (plan.empty()) {
      t.seterr("a table needs at least one field");
      return false;
    }
    Tos& o = createOs();
    // the new header, made by the builder in the temporary folder
    const std::string built = o.tempfilename("dbf");
    if (built.empty()) {
      t.seterr("no temporary folder");
      return false;
    }
    {
      TdbfMake make;
      make.allowLowerCase = true;
      make.codepage = t.fcodepage;
      for (const auto& nf : plan)
        make.add(fromCodePage(nf.rawName, t.fcodepage), nf.letter, nf.width, nf.decimals);
      const bool made = make.save(built);
      std::remove(cpgFileOf(built).c_str());
      if (!made) {
        std::remove(built.c_str());
        t.seterr("cannot build the new table: " + make.err());
        return false;
      }
    }
    bool ok = false;
    std::string head = o.ReadTextFile(built);
    std::remove(built.c_str());
    if (head.size() != 33 + 32 * plan.size()) {
      t.seterr("cannot build the new table");
      return false;
    }
    // names as stored in the table's own code page, and its code page kept
    head[29] = char(ldid);
    for (size_t i = 0; i < plan.size(); ++i) {
      char* d = head.data() + 32 + 32 * i;
      std::memset(d, 0, 11);
      std::memcpy(d, plan[i].rawName.data(), std::min<size_t>(11, plan[i].rawName.size()));
    }
    int32_t newLength = 1;
    for (const auto& nf : plan) newLength += nf.width;

    // the new table saved by rename beside the old one
    platform::TsaveFile save;
    std::string why;
    if (!save.begin(t.fname, why)) {
      t.seterr("cannot write beside " + t.fname + ": " + why);
      return false;
    }
    std::FILE* out = std::fopen(save.path().c_str(), "r+b");
    if (!out) {
      t.seterr("cannot write beside " + t.fname);
      return false;
    }
    ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    int32_t written = 0;
    std::vector<uint8_t> block;
    std::string rec(size_t(newLength), ' ');
    for (int32_t r0 = 0; ok && r0 < t.actualrows; r0 += int32_t(kChunkRecords)) {
      const int32_t n = std::min<int32_t>(int32_t(kChunkRecords), t.actualrows - r0);
      block.resize(size_t(n) * size_t(t.recordsize));
      if (!t.readAt(int64_t(t.headersize) + int64_t(r0) * t.recordsize, block.data(),
                    block.size())) {
        ok = false;
        break;
      }
      for (int32_t k = 0; k < n && ok; ++k) {
        if (keepRow && !(*keepRow)[size_t(r0 + k)]) continue;
        const uint8_t* src = block.data() + size_t(k) * size_t(t.recordsize);
        rec[0] = resetFlags ? ' ' : char(src[0]);
        size_t at = 1;
        for (const auto& nf : plan) {
          if (nf.from < 0) {
            rec.replace(at, size_t(nf.width), nf.fill);
          } else {
            const auto& sf = h.fields[size_t(nf.from)];
            const std::string old(
                reinterpret_cast<const char*>(src) + sf.offset,
                size_t(std::max(0, std::min(sf.width, t.recordsize - sf.offset))));
            std::string v;
            if (nf.convert) {
              v = Tdbf::AmendValue(old, sf.letter, nf.letter, nf.width, nf.decimals);
            } else {
              v = old;
              v.resize(size_t(nf.width), ' ');
            }
            rec.replace(at, size_t(nf.width), v);
          }
          at += size_t(nf.width);
        }
        ok = std::fwrite(rec.data(), 1, rec.size(), out) == rec.size();
        ++written;
      }
    }
    if (ok) {
      uint8_t count[4];
      for (int i = 0; i < 4; ++i) count[i] = uint8_t(uint32_t(written) >> (8 * i));
      ok = std::fseek(out, 4, SEEK_SET) == 0 && std::fwrite(count, 1, 4, out) == 4;
    }
    ok = std::fclose(out) == 0 && ok;
    ok = ok && save.commit(why);
    if (!ok) {
      save.cancel();
      t.seterr("cannot rewrite " + t.fname + (why.empty() ? "" : ": " + why));
      return false;
    }
    const std::string name = t.fname;
    t.setfname(name);
    return t.isOpen();
  }
};

std::string Tdbf::AmendValue(const std::string& old, char from, char to, int32_t width,
                             int32_t decimals) {
  const std::string t = trimmedText(old);
  std::string v;
  if (from == 'C' && to == 'C') {
    v = old;
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.pop_back();
  } else if (from == 'C' && to == 'L') {
    v = !t.empty() && (t[0] == 'Y' || t[0] == 'y') ? "Y" : "N";
  } else if ((from == 'C' || from == 'N') && to == 'N') {
    v = fixedPointFields(numberOf(t), decimals);
  } else if (from == 'L' && to == 'C') {
    v = t == "Y" ? "Yes" : "No";
  } else if (from == 'L' && to == 'N') {
    v = fixedPointFields(t == "Y" ? 1 : 0, decimals);
  } else if (from == 'N' && to == 'L') {
    v = numberOf(t) != 0 ? "Y" : "N";
  } else {
    // taken trimmed, so a right-aligned number keeps its digits when cut
    v = t;
  }
  return fitted(v, to, width);
}

bool Tdbf::swapColumns(int32_t a, int32_t b) {
  setproc("swapColumns");
  ProcGuard g(*this);
  if (a < 0 || b < 0 || a >= getcols() || b >= getcols()) {
    seterr("no such field");
    return g.fail();
  }
  if (a == b) return true;
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  auto plan = TdbfRebuild::keep(h, false);
  std::swap(plan[size_t(a)], plan[size_t(b)]);
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

bool Tdbf::MoveColumnLeft(int32_t col) {
  if (col <= 0 || col >= getcols()) return false;
  return swapColumns(col - 1, col);
}

bool Tdbf::InsertColumn(int32_t col, int32_t dType, int32_t width, int32_t dplaces,
                        const std::string& name) {
  setproc("InsertColumn");
  ProcGuard g(*this);
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  auto plan = TdbfRebuild::keep(h, true);
  const TfieldSpec s = newFieldSpec(dType, width, dplaces, false);
  TnewField nf;
  if (!TdbfRebuild::rawName(*this, name, nf.rawName)) return g.fail();
  nf.letter = s.letter;
  nf.width = s.width;
  nf.decimals = s.decimals;
  nf.fill = defaultText(dType, s);
  if (col < 0 || col > int32_t(plan.size())) col = int32_t(plan.size());
  plan.insert(plan.begin() + col, nf);
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

bool Tdbf::DeleteColumn(int32_t col) {
  setproc("DeleteColumn");
  ProcGuard g(*this);
  if (col < 0 || col >= getcols()) {
    seterr("no such field");
    return g.fail();
  }
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  auto plan = TdbfRebuild::keep(h, true);
  plan.erase(plan.begin() + col);
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

bool Tdbf::DeleteColumns(const TiList& cols) {
  setproc("DeleteColumns");
  ProcGuard g(*this);
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  std::vector<TnewField> plan;
  for (const auto& nf : TdbfRebuild::keep(h, true))
    if (std::find(cols.begin(), cols.end(), nf.from) == cols.end()) plan.push_back(nf);
  if (plan.size() == h.fields.size()) return true;
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, true));
}

bool Tdbf::renameColumn(int32_t col, const std::string& newname) {
  setproc("renameColumn");
  ProcGuard g(*this);
  if (col < 0 || col >= getcols()) {
    seterr("no such field");
    return g.fail();
  }
  if (readonly) {
    columns.getitem(col)->name = storedName(newname);
    return true;
  }
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  auto plan = TdbfRebuild::keep(h, false);
  if (!TdbfRebuild::rawName(*this, newname, plan[size_t(col)].rawName)) return g.fail();
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

bool Tdbf::AmendColumn(int32_t col, int32_t dType, int32_t width, int32_t dplaces,
                       const std::string& name) {
  setproc("AmendColumn");
  ProcGuard g(*this);
  if (col < 0 || col >= getcols()) {
    seterr("no such field");
    return g.fail();
  }
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  std::string raw;
  if (!TdbfRebuild::rawName(*this, name, raw)) return g.fail();
  std::vector<TnewField> plan;
  if (width == h.fields[size_t(col)].width) {
    // only the description changes; the stored values stay as they are
    plan = TdbfRebuild::keep(h, false);
    TnewField& nf = plan[size_t(col)];
    nf.rawName = raw;
    nf.letter = dType == ftString ? 'C' : dType == ftBoolean ? 'L' : dType == ftDate ? 'D' : 'N';
    nf.decimals = std::clamp(dplaces, 0, 30);
  } else {
    plan = TdbfRebuild::keep(h, true);
    const TfieldSpec s = newFieldSpec(dType, width, dplaces, true);
    TnewField& nf = plan[size_t(col)];
    nf.rawName = raw;
    nf.letter = s.letter;
    nf.width = s.width;
    nf.decimals = s.decimals;
    nf.convert = true;
  }
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

bool Tdbf::appendcolumns(const std::string& definitionFile) {
  setproc("appendcolumns");
  ProcGuard g(*this);
  Tos& o = createOs();
  if (!o.FileExists(definitionFile)) {
    seterr("no definition file: " + definitionFile);
    return g.fail();
  }
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) return g.fail();
  auto plan = TdbfRebuild::keep(h, true);
  const size_t before = plan.size();
  std::string text = o.ReadTextFile(definitionFile);
  while (!text.empty()) {
    std::string line = o.Trim(o.GetnextEx(text, '\n', false));
    if (line.empty()) continue;
    const std::string name = o.GetnextEx(line, ',');
    const int32_t width = std::clamp(o.StrToInt(o.GetnextEx(line, ',')), 1, kMaxWidth);
    const std::string letter = o.GetnextEx(line, ',');
    const int32_t dec = std::clamp(o.StrToInt(o.GetnextEx(line, ',')), 0, 30);
    if (name.empty()) continue;
    // a name already a field, as given or as it would be stored, is skipped
    std::string raw;
    if (!TdbfRebuild::rawName(*this, name, raw)) return g.fail();
    bool known = false;
    for (const auto& nf : plan) known = known || nf.rawName == raw;
    for (int32_t c = 0; c < getcols(); ++c) known = known || ColumnName(c) == name;
    if (known) continue;
    TnewField nf;
    nf.rawName = raw;
    nf.letter = letter.empty() ? 'C' : letter[0];
    nf.width = width;
    nf.decimals = dec;
    nf.fill = defaultForLetter(nf.letter, width, dec);
    plan.push_back(nf);
  }
  if (plan.size() == before) return true;
  return g.result(TdbfRebuild::run(*this, h, ldid, plan, nullptr, false));
}

int32_t Tdbf::generateDefinition(const std::string& target, int32_t col, int32_t type,
                                 int32_t width, int32_t decimals, const std::string& name) {
  setproc("generateDefinition");
  ProcGuard g(*this);
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid)) {
    g.fail();
    return -1;
  }
  const int32_t n = int32_t(h.fields.size());
  std::string text;
  auto line = [&text](const std::string& nm, int32_t w, char letter, int32_t dec) {
    text += nm + "," + std::to_string(w) + "," + std::string(1, letter) + "," +
            std::to_string(dec) + "\n";
  };
  int32_t newWidth = 0;
  TfieldSpec s{'C', 0, 0};
  int32_t at = -1;   // the new field goes before this field (n: at the end)
  int32_t skip = -1; // the field left out
  if (type == -1) {
    skip = col;
  } else {
    s = newFieldSpec(type, width, decimals, true);
    newWidth = s.width;
    if (col >= kReplaceBase) {
      skip = col - kReplaceBase;
      at = skip;
    } else {
      at = col < 0 || col > n ? n : col;
    }
  }
  for (int32_t i = 0; i <= n; ++i) {
    if (i == at) line(name, s.width, s.letter, s.decimals);
    if (i == n || i == skip) continue;
    const auto& fd = h.fields[size_t(i)];
    line(fromCodePage(fd.name, fcodepage), fd.width, fd.letter, fd.decimals);
  }
  if (!replaceFileAtomically(target, text)) {
    seterr("cannot write " + target);
    g.fail();
    return -1;
  }
  return newWidth;
}

// ---------------------------------------------------------------------------
// extracts by identifier and updates from list files

namespace {

// Identifiers folded as Tos::CompareText folds them, so a key matches the
// same identifiers a case-insensitive comparison would.
std::string foldKey(const std::string& s) {
  return madeOs(osText).FoldCase(s);
}

// The lines of a text file, trimmed, empty ones left out.
bool readLines(const std::string& file, TStrings& lines) {
  Tos& o = createOs();
  lines.clear();
  std::string why;
  std::FILE* in = platform::openRegularStream(file, why);
  if (!in) return false;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
  const bool bad = std::ferror(in) != 0;
  std::fclose(in);
  if (bad) return false;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string line = o.Trim(text.substr(from, to - from));
    if (!line.empty()) lines.push_back(line);
    from = to + 1;
  }
  return true;
}

std::string listItem(const std::string& v) {
  if (v.find_first_of(",\"") == std::string::npos) return v;
  std::string r = "\"";
  for (char c : v) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

} // namespace

// The valid rows of a table by the text of one column, ignoring case; each
// row is handed out once by take().
class TdbfIdIndex {
public:
  TdbfIdIndex(Tdbf& t, int32_t col) {
    for (int32_t r = 0; r < t.records(); ++r)
      if (t.validRow(r)) frows[foldKey(t.getString(col, r))].push_back(r);
  }
  // The first row matching `id`; -1 when none.
  int32_t first(const std::string& id) const {
    const auto it = frows.find(foldKey(id));
    return it == frows.end() ? -1 : it->second.front();
  }
  // The first matching row not taken yet; -1 when none.
  int32_t take(const std::string& id) {
    const auto it = frows.find(foldKey(id));
    if (it == frows.end()) return -1;
    size_t& next = fnext[it->first];
    return next < it->second.size() ? it->second[next++] : -1;
  }

private:
  std::map<std::string, std::vector<int32_t>> frows;
  std::map<std::string, size_t> fnext;
};

bool Tdbf::makeExtract(const std::string& target, const TStrings& IDlist, int32_t idcol) {
  if (IDlist.empty() || !f || idcol < 0 || idcol >= getcols()) return false;
  TdbfIdIndex index(*this, idcol);
  TiList rows;
  for (const auto& id : IDlist) {
    const int32_t r = index.first(id);
    if (r >= 0) rows.push_back(r);
  }
  return makeExtractFromRowNumbers(target, rows);
}

bool Tdbf::makeExtract(const std::string& target, const std::string& IDfile, int32_t idcol) {
  setproc("makeExtract");
  ProcGuard g(*this);
  TStrings ids;
  if (!readLines(IDfile, ids)) {
    seterr("cannot read " + IDfile);
    return g.fail();
  }
  return g.result(makeExtract(target, ids, idcol));
}

bool Tdbf::listValues(const std::string& IDfile, int32_t IDcol, const std::string& target,
                      const std::string& columnNames) {
  setproc("listValues");
  ProcGuard g(*this);
  if (!f) {
    seterr("no table");
    return g.fail();
  }
  Tos& o = createOs();
  TiList cols;
  std::string names = columnNames;
  while (!names.empty()) {
    const int32_t c = ColumnFromName(o.GetnextEx(names, ','));
    if (c >= 0) cols.push_back(c);
  }
  if (o.Trim(columnNames).empty())
    for (int32_t c = 0; c < getcols(); ++c) cols.push_back(c);
  TiList rows;
  if (IDfile.empty()) {
    for (int32_t r = 0; r < actualrows; ++r)
      if (validRow(r)) rows.push_back(r);
  } else {
    TStrings ids;
    if (!readLines(IDfile, ids)) {
      seterr("cannot read " + IDfile);
      return g.fail();
    }
    if (IDcol < 0 || IDcol >= getcols()) {
      seterr("no such field");
      return g.fail();
    }
    TdbfIdIndex index(*this, IDcol);
    for (const auto& id : ids) {
      const int32_t r = index.first(id);
      if (r >= 0) rows.push_back(r);
    }
  }
  std::string text;
  for (int32_t r : rows) {
    for (size_t i = 0; i < cols.size(); ++i)
      text += (i ? "," : "") + listItem(getString(cols[i], r));
    text += "\n";
  }
  const bool ok = replaceFileAtomically(target, text);
  if (!ok) seterr("cannot write " + target);
  return g.result(ok);
}

int32_t Tdbf::updateData(const std::string& IDfile, const std::string& columnNames, int32_t idcol) {
  setproc("updateData");
  ProcGuard g(*this);
  TStrings lines;
  if (!f || readonly || idcol < 0 || idcol >= getcols() || !readLines(IDfile, lines)) {
    seterr(!f         ? "no table"
           : readonly ? "the table is read only: " + fname
                      : "cannot read " + IDfile);
    g.fail();
    return -1;
  }
  Tos& o = createOs();
  TiList cols; // -1 for a name that is not a field: its value is skipped
  std::string names = columnNames;
  while (!names.empty()) cols.push_back(ColumnFromName(o.GetnextEx(names, ',')));
  TdbfIdIndex index(*this, idcol);
  int32_t done = 0;
  for (std::string line : lines) {
    const int32_t r = index.first(o.GetnextEx(line, ','));
    if (r < 0) continue;
    for (int32_t c : cols) {
      const std::string v = o.GetnextEx(line, ',');
      if (c < 0) continue;
      if (ColumnType(c) == ftInteger || ColumnType(c) == ftFloat) {
        // numbers stay right-aligned as the engine writes them
        const std::string t = o.Trim(v);
        setStringValue(
            c, r,
            std::string(size_t(std::max<int64_t>(0, int64_t(ColumnWidth(c)) - int64_t(t.size()))),
                        ' ') +
                t);
      } else {
        setStringValue(c, r, v);
      }
    }
    ++done;
  }
  return done;
}

int32_t Tdbf::deleteData(const std::string& IDfile, int32_t idcol) {
  setproc("deleteData");
  ProcGuard g(*this);
  TStrings lines;
  if (!f || idcol < 0 || idcol >= getcols() || !readLines(IDfile, lines)) {
    seterr(!f ? "no table" : "cannot read " + IDfile);
    g.fail();
    return -1;
  }
  TdbfIdIndex index(*this, idcol);
  std::vector<char> keep(size_t(actualrows), 1);
  int32_t gone = 0;
  for (const auto& id : lines) {
    const int32_t r = index.take(id);
    if (r >= 0) {
      keep[size_t(r)] = 0;
      ++gone;
    }
  }
  if (gone == 0) return 0;
  TdbfHeader h;
  uint8_t ldid = 0;
  if (!TdbfRebuild::source(*this, h, ldid) ||
      !TdbfRebuild::run(*this, h, ldid, TdbfRebuild::keep(h, false), &keep, false)) {
    g.fail();
    return -1;
  }
  return gone;
}

} // namespace korvane
