// TcustomSymbols: constructors, create, destructor (write-back),
// loadFromTextFile, loadFromFile, addfromini, loadfromini, savetoIni,
// saveToFile, find, getItem, exists, indexOf, add (all forms), insert, new_,
// FindOrAdd, copy, append, update (all forms), delete_, swap, clear,
// checkCode. Global customSymbols, getCustomSymbols.
//
// Lines entering from files are capped in length (maxLineBytes); a longer
// line is dropped and logged, so that a damaged file cannot make the store
// decode an unbounded definition.
#include <algorithm>
#include <cstdio>

#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "platform/core/pl_save.h"

namespace korvane {

std::unique_ptr<TcustomSymbols> customSymbols;

TcustomSymbols& getCustomSymbols() {
  if (!customSymbols) customSymbols = TcustomSymbols::create();
  return *customSymbols;
}

namespace {

constexpr size_t maxLineBytes = 16u << 20; // 16 MiB: a bitmap element of 8 MiB

// The text before the first '=', or the whole line.
std::string codeText(const std::string& line) {
  return line.substr(0, line.find('='));
}
std::string restText(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? "" : line.substr(eq + 1);
}

// The lines of a text file (CR LF, LF or CR), over-long ones dropped.
TStrings fileLines(const std::string& filename) {
  TStrings out;
  const std::string text = madeOs(osFiles).ReadTextFile(filename);
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of("\r\n", p);
    if (e == std::string::npos) e = text.size();
    if (e - p <= maxLineBytes)
      out.push_back(text.substr(p, e - p));
    else
      korvane::log("custom symbols: line too long, skipped in " + filename);
    p = e;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  return out;
}

bool writeLines(const std::string& filename, const TStrings& lines) {
  std::string text, why;
  for (const std::string& l : lines) text += l + "\r\n";
  return platform::saveFileBytes(filename, text, why);
}

} // namespace

bool TcustomSymbols::checkCode(int32_t& code) {
  if (code >= customSymbolBase) return true;
  code = newSymbolCode();
  return false;
}

TcustomSymbols::TcustomSymbols() = default;

TcustomSymbols::TcustomSymbols(const std::string& filename) : fname(filename) {
  Tos& o = createOs();
  if (!o.FileExists(filename)) return;
  const int32_t ft = o.getFileType(filename);
  TStrings lines;
  if (ft == file_geo || ft == file_styles || ft == file_symbols) {
    TZQini ini(filename, true);
    if (ini.valid) {
      if (TiniLines* sec = ini.getSection("symbols")) lines = sec->strings();
    } else {
      lines = fileLines(filename);
      fname.clear();
    }
  } else {
    lines = fileLines(filename);
  }
  for (const std::string& l : lines)
    if (!o.Trim(l).empty() && l.size() <= maxLineBytes) addLine(l, 0);
  changed = false;
}

std::unique_ptr<TcustomSymbols> TcustomSymbols::create() {
  auto s = std::make_unique<TcustomSymbols>();
  Tos& o = createOs();
  std::string dir = o.configdir();
  if (dir.empty()) {
    // No configuration folder: a store of this run only, never written to
    // the working folder.
    korvane::log("custom symbols: no configuration folder");
    return s;
  }
  o.appendBackslash(dir);
  s->fname = dir + "custom symbols.txt";
  if (o.FileExists(s->fname)) s->loadFromTextFile(s->fname);
  s->changed = false;
  return s;
}

TcustomSymbols::~TcustomSymbols() {
  for (Tline& l : list) l.parsed.reset();
  if (!changed || fname.empty() || readonly) return;
  try {
    TStrings lines;
    auto ini = std::make_unique<TZQini>(fname);
    if (!ini->valid && madeOs(osFiles).FileExists(fname)) {
      // A plain list of lines (or an unreadable file): write a settings text
      // in its place, since the settings object refuses to write over it.
      ini = std::make_unique<TZQini>();
    } else if (TiniLines* old = ini->getSection("symbols")) {
      for (const std::string& l : old->strings())
        if (madeOs(osText).StrEqual(madeOs(osText).Trim(codeText(l)), "filename"))
          lines.push_back(l);
    }
    // The file's own "filename" entries are kept above; the store's copies of
    // them would double them on every write.
    for (const Tline& l : list)
      if (!restText(l.text).empty() &&
          !madeOs(osText).StrEqual(madeOs(osText).Trim(codeText(l.text)), "filename"))
        lines.push_back(l.text);
    ini->WriteSection("symbols", &lines);
    if (!ini->saveAs(fname)) korvane::log("custom symbols: cannot write " + fname);
    ini->changed = false;
  } catch (const std::exception& e) {
    korvane::log(std::string("custom symbols: ") + e.what());
  }
}

void TcustomSymbols::addLine(const std::string& text, int32_t) {
  Tline l;
  l.text = text;
  list.push_back(std::move(l));
  names.push_back(madeOs(osText).Trim(codeText(text)));
  changed = true;
}

void TcustomSymbols::loadFromTextFile(const std::string& filename) {
  clear();
  Tos& o = createOs();
  if (!o.FileExists(filename)) return;
  const TStrings lines = fileLines(filename);
  bool replaced = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 && !lines[i].empty() && lines[i][0] == '[') continue;
    if (o.Trim(lines[i]).empty()) continue;
    std::string rest = lines[i];
    int32_t code = o.StrToInt(o.GetnextEx(rest, '='));
    if (!checkCode(code)) replaced = true;
    addLine(std::to_string(code) + "=" + restText(lines[i]), code);
  }
  if (replaced) {
    TStrings out;
    for (const Tline& l : list) out.push_back(l.text);
    if (!writeLines(filename, out)) korvane::log("custom symbols: cannot write " + filename);
  }
}

void TcustomSymbols::loadFromFile(const std::string& filename) {
  clear();
  if (!madeOs(osFiles).FileExists(filename)) return;
  TZQini ini(filename, true);
  addfromini(ini);
}

void TcustomSymbols::addfromini(TZQini& ini) {
  TiniLines* sec = ini.getSection("symbols");
  if (!sec) sec = ini.getSection("custom symbols");
  if (!sec) return;
  const TStrings lines = sec->strings();
  for (const std::string& l : lines) {
    if (l.size() > maxLineBytes) continue;
    int32_t code = madeOs(osNumbers).StrToInt(madeOs(osText).Trim(codeText(l)));
    checkCode(code);
    if (!exists(code)) addLine(std::to_string(code) + "=" + restText(l), code);
  }
}

void TcustomSymbols::loadfromini(TZQini& ini) {
  clear();
  addfromini(ini);
}

void TcustomSymbols::savetoIni(TZQini& ini) {
  if (ini.sectionExists("symbols")) ini.ClearSection("symbols");
  if (list.empty()) return;
  TStrings lines;
  for (size_t i = 0; i < list.size(); ++i) {
    int32_t code = madeOs(osNumbers).StrToInt(names[i]);
    if (!checkCode(code)) {
      names[i] = std::to_string(code);
      list[i].text = names[i] + "=" + restText(list[i].text);
      if (list[i].parsed) list[i].parsed->code = code;
      changed = true;
    }
    lines.push_back(list[i].text);
  }
  ini.WriteSection("symbols", &lines);
}

void TcustomSymbols::saveToFile(const std::string& filename) {
  TZQini ini(filename);
  savetoIni(ini);
  if (!ini.save()) korvane::log("custom symbols: cannot write " + filename);
}

// ---------------------------------------------------------------------------
TsymbolElements* TcustomSymbols::parsedAt(int32_t index) {
  Tline& l = list[size_t(index)];
  if (!l.parsed) {
    l.parsed = std::make_unique<TsymbolElements>();
    l.parsed->setdef(l.text);
    if (l.parsed->name.empty()) l.parsed->name = madeOs(osText).wd("general", "unnamed");
  }
  return l.parsed.get();
}

TsymbolElements* TcustomSymbols::find(int32_t code) {
  const std::string c = std::to_string(code);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == c) return parsedAt(int32_t(i));
  return nullptr;
}

TsymbolElements* TcustomSymbols::getItem(int32_t index) {
  if (index < 0 || index >= getcount()) return nullptr;
  se = parsedAt(index);
  return se;
}

bool TcustomSymbols::exists(int32_t code) const {
  return std::find(names.begin(), names.end(), std::to_string(code)) != names.end();
}

int32_t TcustomSymbols::indexOf(const TsymbolElements* symbol) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (symbol && list[i].parsed.get() == symbol) return int32_t(i);
  return -1;
}

int32_t TcustomSymbols::unusedCode() const {
  int32_t code = newSymbolCode();
  while (exists(code)) code = newSymbolCode();
  return code;
}

bool TcustomSymbols::add(const std::string& code_, const std::string& rest) {
  int32_t code = madeOs(osNumbers).StrToInt(madeOs(osText).Trim(code_));
  // A code below the custom range gets a new one that no symbol here uses.
  if (!checkCode(code)) code = unusedCode();
  if (exists(code)) return false;
  addLine(std::to_string(code) + "=" + rest, code);
  return true;
}

int32_t TcustomSymbols::add(const std::string& rest) {
  const int32_t code = unusedCode();
  addLine(std::to_string(code) + "=" + rest, code);
  return getcount() - 1;
}

int32_t TcustomSymbols::insert(int32_t index, const std::string& rest) {
  const int32_t code = unusedCode();
  index = std::clamp(index, 0, getcount());
  Tline l;
  l.text = std::to_string(code) + "=" + rest;
  list.insert(list.begin() + index, std::move(l));
  names.insert(names.begin() + index, std::to_string(code));
  changed = true;
  return code;
}

void TcustomSymbols::add(const TsymbolElements& symbol) {
  auto copy = std::make_unique<TsymbolElements>();
  copy->assign(symbol);
  copy->code = symbol.code;
  addLine(copy->getdef(), symbol.code);
  list.back().parsed = std::move(copy);
}

TsymbolElements* TcustomSymbols::new_() {
  auto s = std::make_unique<TsymbolElements>();
  addLine(std::to_string(s->code) + "=", s->code);
  list.back().parsed = std::move(s);
  return list.back().parsed.get();
}

TsymbolElements* TcustomSymbols::FindOrAdd(int32_t code) {
  if (TsymbolElements* s = find(code)) return s;
  auto s = std::make_unique<TsymbolElements>();
  s->code = code;
  addLine(std::to_string(code) + "=", code);
  list.back().parsed = std::move(s);
  return list.back().parsed.get();
}

int32_t TcustomSymbols::copy(TcustomSymbols& source, int32_t code) {
  TsymbolElements* s = source.find(code);
  if (!s) return -1;
  TsymbolElements* t = FindOrAdd(code);
  if (t != s) t->assign(*s);
  t->code = code;
  update(t);
  return indexOf(t);
}

void TcustomSymbols::append(TcustomSymbols& other) {
  if (&other == this) return;
  for (int32_t i = 0; i < other.getcount(); ++i)
    if (TsymbolElements* s = other.getItem(i)) add(*s);
}

void TcustomSymbols::update(int32_t code) {
  const auto it = std::find(names.begin(), names.end(), std::to_string(code));
  if (it != names.end()) update(list[size_t(it - names.begin())].parsed.get());
}

void TcustomSymbols::update(TsymbolElements* symbol) {
  const int32_t i = indexOf(symbol);
  if (i < 0) return;
  const std::string text = symbol->getdef();
  if (text != list[size_t(i)].text) {
    list[size_t(i)].text = text;
    names[size_t(i)] = madeOs(osText).Trim(codeText(text));
    changed = true;
  }
}

void TcustomSymbols::update() {
  for (int32_t i = 0; i < getcount(); ++i) update(parsedAt(i));
}

void TcustomSymbols::delete_(int32_t index) {
  if (index < 0 || index >= getcount()) return;
  if (se == list[size_t(index)].parsed.get()) se = nullptr;
  list.erase(list.begin() + index);
  names.erase(names.begin() + index);
  changed = true;
}

void TcustomSymbols::swap(int32_t i, int32_t j) {
  std::swap(list[size_t(i)], list[size_t(j)]);
  std::swap(names[size_t(i)], names[size_t(j)]);
  changed = true;
}

void TcustomSymbols::clear() {
  se = nullptr;
  if (!list.empty()) changed = true;
  list.clear();
  names.clear();
}

} // namespace korvane
