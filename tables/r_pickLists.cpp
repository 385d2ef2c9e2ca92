// The pick-list manager (TpickListMan): reading and writing the pick-list
// file, and the list operations of the table views and attribute forms.
#include "tables/r_pickLists.h"

#include <algorithm>

#include "foundation/r_base.h"
#include "foundation/r_collate.h"
#include "foundation/r_ini.h"
#include "foundation/r_iniValue.h"
#include "platform/core/pl_save.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"

namespace korvane {

TpickListMan* pickListMan = nullptr;

namespace {

constexpr const char kPickSection[] = "pick list:";

bool pickValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    if (n == 2 && c < 0xC2) return false;
    i += n;
  }
  return true;
}

// Text of an older file, written in the Windows code page: each byte that
// is not part of UTF-8 becomes its Latin-1 character. UTF-8 text stays.
std::string pickUtf8(const std::string& s) {
  if (pickValidUtf8(s)) return s;
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A value or name as the file holds it (stripped): decoded when escaped.
std::string pickDecode(const std::string& text) {
  return pickUtf8(iniUnescapeValue(text));
}

std::string pickValueText(const std::string& value) {
  if (!value.empty() && value[0] == '[' && !iniValueNeedsEscape(value))
    return iniEscapeValue(value);
  return iniValueText(value);
}

std::string pickNameText(const std::string& name) {
  if (name.find(']') == std::string::npos && osText().Trim(name) == name &&
      !iniValueNeedsEscape(name))
    return name;
  std::string t = iniEscapeValue(name), out;
  for (const char c : t) out += c == ']' ? std::string("\\x5D") : std::string(1, c);
  return out;
}

} // namespace

TpickListMan::TpickListMan(const std::string& filename) : TzqObject("pickListMan") {
  createOs();
  fname = filename.empty() ? osFiles().configdir() + "pickLists.txt" : filename;
  read();
}

TpickListMan::TpickListMan(const std::string& filename, bool readOnly) : TpickListMan(filename) {
  if (readOnly) fname.clear();
}

TpickListMan::~TpickListMan() {
  fdelays.cancelAll();
  fpending = nullptr;
  if (fchanged && !fname.empty() && !save()) log("cannot write the pick lists: " + err());
  if (pickListMan == this) pickListMan = nullptr;
}

void TpickListMan::read() {
  if (!osFiles().FileExists(fname)) return;
  TZQini ini(fname, true);
  for (const TiniSection& s : ini.sections()) {
    const size_t at = s.name.find(kPickSection);
    if (at == std::string::npos) continue;
    auto l = std::make_unique<Tlist>();
    const size_t colon = s.name.find(':');
    l->name = pickDecode(osText().Trim(s.name.substr(colon + 1)));
    l->values = std::make_unique<TStrings>();
    for (const std::string& line : s.lines->strings()) {
      const size_t eq = line.find('=');
      std::string key = osText().Trim(line.substr(0, eq));
      key.erase(std::remove(key.begin(), key.end(), '"'), key.end());
      const std::string raw =
          eq == std::string::npos ? std::string() : osText().Trim(line.substr(eq + 1));
      if (key == "auto") {
        l->autoAdd = raw == "yes";
        continue;
      }
      // A value that is or decodes to nothing is dropped, as saving drops it.
      std::string v = pickDecode(raw);
      if (!v.empty()) l->values->push_back(std::move(v));
    }
    if (!l->values->empty()) flists.push_back(std::move(l));
  }
  sortNames();
}

void TpickListMan::sortNames() {
  // One collation key per list, not a collation per comparison: a file may
  // hold a great many lists.
  std::vector<std::pair<std::string, size_t>> keys(flists.size());
  for (size_t i = 0; i < flists.size(); ++i) keys[i] = {localeSortKey(flists[i]->name), i};
  std::sort(keys.begin(), keys.end());
  std::vector<std::unique_ptr<Tlist>> sorted;
  sorted.reserve(flists.size());
  for (const auto& k : keys) sorted.push_back(std::move(flists[k.second]));
  flists = std::move(sorted);
}

int32_t TpickListMan::indexOf(const Tlist* l) const {
  for (size_t i = 0; i < flists.size(); ++i)
    if (flists[i].get() == l) return int32_t(i);
  return -1;
}

bool TpickListMan::holds(const TStrings& values, const std::string& value) const {
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& v) { return osText().StrEqual(v, value); });
}

TStrings TpickListMan::names() const {
  TStrings out;
  out.reserve(flists.size());
  for (const auto& l : flists) out.push_back(l->name);
  return out;
}

bool TpickListMan::setname(int32_t index, const std::string& name) {
  const int32_t other = find(name);
  if (other >= 0 && other != index) {
    seterr("a pick list named \"" + flists[size_t(other)]->name + "\" exists");
    return false;
  }
  flists[size_t(index)]->name = name;
  sortNames();
  markChanged();
  return true;
}

void TpickListMan::setAuto(int32_t index, bool value) {
  Tlist& l = *flists[size_t(index)];
  if (l.autoAdd == value) return;
  l.autoAdd = value;
  // Kept with the lists: a list without values is never written, so only a
  // list that has some makes the file differ.
  if (!l.values->empty()) markChanged();
}

void TpickListMan::del(int32_t index) {
  flists.erase(flists.begin() + index);
  current = -1;
  currentItem = -1;
  markChanged();
}

int32_t TpickListMan::find(const std::string& name) const {
  for (size_t i = 0; i < flists.size(); ++i)
    if (osText().StrEqual(flists[i]->name, name)) return int32_t(i);
  return -1;
}

int32_t TpickListMan::findOrAdd(const std::string& name) {
  const int32_t at = find(name);
  if (at >= 0) return at;
  auto l = std::make_unique<Tlist>();
  l->name = name;
  l->values = std::make_unique<TStrings>();
  const Tlist* added = l.get();
  flists.push_back(std::move(l));
  sortNames();
  currentItem = -1;
  return indexOf(added);
}

int32_t TpickListMan::NewList() {
  const std::string base = osText().wd("data", "new list");
  std::string name = base;
  for (int32_t n = 1; find(name) >= 0; ++n) name = base + " " + std::to_string(n);
  return findOrAdd(name);
}

void TpickListMan::addItem(const std::string& listName, const std::string& value) {
  TStrings& values = *getitem(findOrAdd(listName));
  if (!holds(values, value)) values.push_back(value);
  markChanged();
}

void TpickListMan::addItems(const std::string& listName, const TStrings& given) {
  if (given.empty()) return;
  TStrings& values = *getitem(findOrAdd(listName));
  for (const std::string& v : given)
    if (!holds(values, v)) values.push_back(v);
  markChanged();
}

void TpickListMan::insertItems(const std::string& listName, const TStrings& given,
                               int32_t position) {
  if (given.empty()) return;
  TStrings& values = *getitem(findOrAdd(listName));
  if (position < 0 || position >= int32_t(values.size())) {
    addItems(listName, given);
    return;
  }
  size_t at = size_t(position);
  for (const std::string& v : given)
    if (!holds(values, v)) values.insert(values.begin() + std::ptrdiff_t(at++), v);
  markChanged();
}

void TpickListMan::deleteItem(const std::string& listName, const std::string& value) {
  TStrings& values = *getitem(findOrAdd(listName));
  const auto it = std::find_if(values.begin(), values.end(),
                               [&](const std::string& v) { return osText().StrEqual(v, value); });
  if (it != values.end()) {
    values.erase(it);
    currentItem = -1;
  }
  markChanged();
}

bool TpickListMan::stillValid(const TStrings* list) const {
  return list && std::any_of(flists.begin(), flists.end(), [list](const std::unique_ptr<Tlist>& l) {
           return l->values.get() == list;
         });
}

std::string TpickListMan::listName(const TStrings* list) const {
  for (const auto& l : flists)
    if (l->values.get() == list) return l->name;
  return std::string();
}

void TpickListMan::UpdateList(TStrings* list, const std::string& value) {
  if (!stillValid(list) || holds(*list, value)) return;
  list->push_back(value);
  localeSortTexts(*list);
  markChanged();
}

void TpickListMan::markChanged() {
  fchanged = true;
  saveLater();
}

void TpickListMan::saveLater() {
  if (fname.empty()) return;
  if (fpending) {
    fpending->restart();
    return;
  }
  fpending = fdelays.delay(kSaveDelayMs, [this](TzqObject*) {
    fpending = nullptr;
    if (!save()) log("cannot write the pick lists: " + err());
  });
}

std::string TpickListMan::fileText() const {
  std::string out;
  for (const auto& l : flists) {
    TStrings values;
    for (const std::string& v : *l->values)
      if (!v.empty()) values.push_back(v);
    if (values.empty()) continue;
    out += "[" + std::string(kPickSection) + pickNameText(l->name) + "]\r\n";
    if (l->autoAdd) out += "auto=yes\r\n";
    for (size_t i = 0; i < values.size(); ++i)
      out += std::to_string(i) + "=" + pickValueText(values[i]) + "\r\n";
    out += "\r\n";
  }
  return out;
}

bool TpickListMan::save() {
  if (!fchanged || fname.empty()) return true;
  // Empty values are dropped from the lists as they are written.
  for (const auto& l : flists)
    l->values->erase(std::remove(l->values->begin(), l->values->end(), std::string()),
                     l->values->end());
  platform::TsaveFile f;
  std::string why;
  if (!f.begin(fname, why) || !f.write(fileText(), why) || !f.commit(why)) {
    f.cancel();
    seterr("cannot write " + fname + ": " + why);
    return false;
  }
  fchanged = false;
  return true;
}

} // namespace korvane
