// Tcolumn: clear, settype, assign. Tcolumns: setcount, Insert, Add (all
// forms), Delete, Swap, assign, indexOf, findOrAdd, findOnTag, sameNames,
// Merge, getnames, columnDef, savetoList, LoadFromList, saveToIni, loadFromIni,
// reset.
// Free routines columnTypeFromName, columnTypeName.
#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_ini.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// Comma-text item: quoted when it holds a blank, a control character, a comma
// or a double quote; inner quotes doubled.
std::string commaItem(const std::string& s) {
  bool quote = false;
  for (unsigned char c : s)
    if (c <= ' ' || c == ',' || c == '"') quote = true;
  if (!quote) return s;
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// Splits a comma text: items separated by commas, or ended by blanks and
// control characters when not quoted; a quoted item loses its quotes and
// the doubling.
TStrings splitCommaText(const std::string& s) {
  TStrings out;
  size_t i = 0;
  const size_t n = s.size();
  auto skipBlanks = [&]() {
    while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (s[i] == '"') {
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
    } else {
      while (i < n && s[i] != ',' && static_cast<unsigned char>(s[i]) > ' ') item += s[i++];
    }
    out.push_back(item);
    skipBlanks();
    if (i < n && s[i] == ',') {
      ++i;
      skipBlanks();
      if (i >= n) out.emplace_back();
    }
  }
  return out;
}

std::string trimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return osExists() ? osText().StrEqual(a, b) : sameTextIgnoringCase(a, b);
}

// A value that would lose its outer blanks or a quote on reading is written
// in single quotes.
std::string quotedValue(const std::string& v) {
  if (v.empty() || (v.front() != ' ' && v.back() != ' ' && v.front() != '\'')) return v;
  return "'" + v + "'";
}

} // namespace

int32_t columnTypeFromName(const std::string& name) {
  static const std::pair<const char*, int32_t> names[] = {
      {"smallint", ftSmallint}, {"integer", ftInteger},  {"word", ftWord},
      {"boolean", ftBoolean},   {"double", ftDouble},    {"date", ftDate},
      {"datetime", ftDateTime}, {"time", ftTime},        {"blob", ftBlob},
      {"filename", ftFilename}, {"filepath", ftFilename}};
  for (const auto& [n, t] : names)
    if (name == n) return t;
  return ftString;
}

std::string columnTypeName(int32_t type) {
  // Only these names differ from the environment's data-type names.
  switch (type) {
  case ftString:
    return "";
  case ftFile:
    return "filename";
  case ftFilename:
    return "filepath";
  default:
    return madeOs(osFileTypes).dataTypeStr(type);
  }
}

// ---------------------------------------------------------------------------
Tcolumn::Tcolumn() {
  clear();
}

Tcolumn::~Tcolumn() = default;

void Tcolumn::clear() {
  name = "new";
  fttype = ftString;
  decplaces = 2;
  width = 10;
  multiline = false;
  default_.clear();
  unitname.clear();
  fdisplay.clear();
}

void Tcolumn::settype(int32_t type) {
  fttype = type;
  switch (type) {
  case ftString:
    default_.clear();
    width = 200;
    break;
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftDouble:
    default_ = "0";
    width = 80;
    break;
  case ftBoolean:
    default_.clear();
    width = 50;
    break;
  case ftDate:
    default_ = createDateMan().SQLdatestamp();
    width = 80;
    break;
  case ftDateTime:
    default_ = createDateMan().SQLtimestamp();
    width = 110;
    dbfwidth = 8; // a dBase date field: "YYYYMMDD"
    break;
  case ftTime:
    default_.clear();
    width = 80;
    dbfwidth = 8;
    break;
  default:
    default_.clear();
    width = 80;
    break;
  }
}

void Tcolumn::assign(const Tcolumn& s) {
  if (&s == this) return;
  name = s.name;
  settype(s.fttype);
  fdisplay = s.fdisplay;
  unitname = s.unitname;
  readOnly = s.readOnly;
  default_ = s.default_;
  decplaces = s.decplaces;
  dbfwidth = s.dbfwidth;
  multiline = s.multiline;
  width = s.width;
  tag = s.tag;
  pickListName = s.pickListName;
  hidden = s.hidden;
  pickList = s.pickList;
}

// ---------------------------------------------------------------------------
Tcolumns::Tcolumns() = default;

Tcolumns::~Tcolumns() {
  setcount(0);
}

void Tcolumns::reset() {
  setcount(0);
  ownsColumns = true;
  flist.clear();
  fileType = 0;
  changedcolumn = swapcolumn = 0;
  setname.clear();
  setIndex = 0;
}

void Tcolumns::freeColumn(Tcolumn* c) {
  if (ownsColumns) delete c;
}

void Tcolumns::setcount(int32_t n) {
  if (n > maxColumns || n < 0) n = 0;
  while (int32_t(a.size()) > n) {
    freeColumn(a.back());
    a.pop_back();
  }
  while (int32_t(a.size()) < n) {
    std::unique_ptr<Tcolumn> c;
    if (ownsColumns) {
      c = std::make_unique<Tcolumn>();
      c->columns = this;
    }
    a.push_back(c.get());
    c.release();
  }
}

Tcolumn* Tcolumns::Insert(int32_t index, int32_t type) {
  auto made = std::make_unique<Tcolumn>();
  Tcolumn* c = made.get();
  c->columns = this;
  c->settype(type);
  index = std::clamp(index, 0, getcount());
  a.insert(a.begin() + index, c);
  made.release();
  changedcolumn = index;
  if (onInsert) onInsert(this);
  return c;
}

Tcolumn* Tcolumns::Add(int32_t type, const std::string& name) {
  Tcolumn* c = Insert(getcount(), type);
  c->name = name;
  return c;
}

Tcolumn* Tcolumns::Add(int32_t type) {
  return Insert(getcount(), type);
}

Tcolumn* Tcolumns::Add() {
  return Add(ftString);
}

int32_t Tcolumns::Add(Tcolumn* column) {
  a.push_back(column);
  return getcount() - 1;
}

Tcolumn* Tcolumns::AddDef(const std::string& definition) {
  auto made = std::make_unique<Tcolumn>();
  Tcolumn* c = made.get();
  c->columns = this;
  a.push_back(c);
  made.release();
  for (const std::string& item : splitCommaText(definition)) {
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    std::string key = trimBlanks(item.substr(0, eq));
    std::string val = eq == std::string::npos ? "" : trimBlanks(item.substr(eq + 1));
    key.erase(std::remove(key.begin(), key.end(), '"'), key.end());
    // A value in single quotes keeps its blanks; a lone opening quote is
    // part of the value.
    if (val.size() >= 2 && val.front() == '\'' && val.back() == '\'')
      val = val.substr(1, val.size() - 2);
    if (key == "name")
      c->name = val;
    else if (key == "decplaces")
      c->decplaces = madeOs(osNumbers).StrToInt(val);
    else if (key == "default")
      c->default_ = val;
    else if (key == "units")
      c->unitname = val;
    else if (key == "width")
      c->width = madeOs(osNumbers).StrToInt(val);
    else if (key == "display")
      c->fdisplay = val;
    else if (key == "type") {
      // A name the schema does not know makes a text column and keeps the
      // default and width read so far.
      const int32_t t = columnTypeFromName(val);
      if (t == ftString && val != "string")
        c->fttype = ftString;
      else
        c->settype(t);
    } else if (key == "multiline")
      c->multiline = madeOs(osNumbers).StrAsBool(val);
    else if (key == "picklist name")
      c->pickListName = val;
    else if (key == "dbfwidth")
      c->dbfwidth = std::clamp(madeOs(osNumbers).StrToInt(val), 0, 254);
  }
  return c;
}

void Tcolumns::Delete(int32_t index) {
  changedcolumn = index;
  freeColumn(a[size_t(index)]);
  a.erase(a.begin() + index);
  if (onDelete) onDelete(this);
}

void Tcolumns::Swap(int32_t i, int32_t j) {
  std::swap(a[size_t(i)], a[size_t(j)]);
  changedcolumn = i;
  swapcolumn = j;
  if (onSwap) onSwap(this);
}

void Tcolumns::assign(const Tcolumns& s) {
  if (&s == this) return;
  const int32_t n = s.getcount() > maxColumns ? 0 : s.getcount();
  setcount(n);
  setname = s.setname;
  for (int32_t i = 0; i < n; ++i) {
    if (ownsColumns) {
      if (s.a[size_t(i)]) a[size_t(i)]->assign(*s.a[size_t(i)]);
    } else {
      a[size_t(i)] = s.a[size_t(i)];
    }
  }
  if (onInsert) onInsert(this);
}

int32_t Tcolumns::indexOf(const Tcolumn* column) const {
  auto it = std::find(a.begin(), a.end(), column);
  return it == a.end() ? -1 : int32_t(it - a.begin());
}

int32_t Tcolumns::indexOf(const std::string& name) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] && equalNoCase(a[i]->name, name)) return int32_t(i);
  return -1;
}

Tcolumn* Tcolumns::findOrAdd(const std::string& name, int32_t type) {
  const int32_t i = indexOf(name);
  return i >= 0 ? a[size_t(i)] : Add(type, name);
}

Tcolumn* Tcolumns::findOnTag(intptr_t tag) const {
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] && a[i]->tag == tag) return a[i];
  return nullptr;
}

bool Tcolumns::sameNames(const Tcolumns& other) const {
  if (other.getcount() != getcount()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->name != other.a[i]->name) return false;
  return true;
}

void Tcolumns::Merge(const Tcolumns& other) {
  if (sameNames(other)) return;
  for (const Tcolumn* c : other.a)
    if (c && indexOf(c->name) < 0) Add()->assign(*c);
}

const TnamedTypes& Tcolumns::getnames() {
  flist.clear();
  for (const Tcolumn* c : a)
    if (c) flist.emplace_back(c->name, c->fttype);
  return flist;
}

std::string Tcolumns::columnDef(int32_t index) const {
  const Tcolumn& c = *a[size_t(index)];
  TStrings items;
  items.push_back("name=" + quotedValue(c.name));
  if (c.fttype != ftString) items.push_back("type=" + columnTypeName(c.fttype));
  if (c.decplaces != 2) items.push_back("decplaces=" + std::to_string(c.decplaces));
  if (!c.default_.empty()) items.push_back("default=" + quotedValue(c.default_));
  if (!c.unitname.empty()) items.push_back("units=" + quotedValue(c.unitname));
  if (!c.fdisplay.empty()) items.push_back("display=" + quotedValue(c.fdisplay));
  if (c.width != 80) items.push_back("width=" + std::to_string(c.width));
  if (c.multiline) items.push_back("multiline=yes");
  if (!c.pickListName.empty()) items.push_back("picklist name=" + quotedValue(c.pickListName));
  // an integer column's width tells a 64-bit one (20 digits) from the rest
  if (c.fttype == ftInteger && c.dbfwidth > 0)
    items.push_back("dbfwidth=" + std::to_string(c.dbfwidth));
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) r += ',';
    r += commaItem(items[i]);
  }
  return r;
}

void Tcolumns::savetoList(TStrings& list) const {
  list.clear();
  for (int32_t i = 0; i < getcount(); ++i) list.push_back(std::to_string(i) + "=" + columnDef(i));
}

void Tcolumns::LoadFromList(const TStrings* list) {
  clear();
  if (!list) return;
  for (const std::string& line : *list) {
    const size_t eq = line.find('=');
    AddDef(eq == std::string::npos ? line : line.substr(eq + 1));
  }
}

void Tcolumns::saveToIni(TZQini& ini) const {
  if (getcount() == 0) {
    ini.EraseSection("columns");
    return;
  }
  TStrings list;
  savetoList(list);
  ini.WriteSection("columns", &list);
}

void Tcolumns::loadFromIni(TZQini& ini) {
  TiniLines* sec = ini.getSection("columns");
  if (!sec) {
    clear();
    return;
  }
  const TStrings lines = sec->strings();
  LoadFromList(&lines);
}

} // namespace korvane
