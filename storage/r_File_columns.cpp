// Trecent: per-file column settings and the default attribute columns.
//
// Column settings file: one section per data file (column name=yes|no,width
// [,pick list] and "last viewed"=yyyy-mm-dd), "dra default" (the built-in
// column set), "live" ("field:" default attribute lines and "field:ZQ:<code>"
// visibility of built-in columns), "data options" and "live field options"
// ("ZQ:" key=yes|no).
// Default attribute lines: "field:" + name=type word,yes|no,width,default
// (the default may hold commas) and "field:ZQ:" + key=value option lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "storage/r_File_internal.h"
#include "storage/r_File.h"

namespace korvane {

namespace {

constexpr const char* kDraDefault = "dra default";
constexpr const char* kLastViewed = "last viewed";
constexpr const char* kField = "field:";
constexpr const char* kFieldZQ = "field:ZQ:";
constexpr double kKeepDays = 180;

// Sections that belong to the program, not to a data file: never tidied.
constexpr const char* kOwnSections[] = {"data options", "live field options", "live",
                                        "dra default"};

using filelines::keyOf;
using filelines::startsWith;
using filelines::valueOf;

// The "ZQ:" key of a built-in column code; empty for other codes.
std::string zqKey(intptr_t code) {
  switch (code) {
  case col_stylename:
    return "ZQ:stylename";
  case col_caption:
    return "ZQ:caption";
  case col_acres:
    return "ZQ:acres";
  case col_hectares:
    return "ZQ:hectares";
  case col_length:
    return "ZQ:length";
  case col_area:
    return "ZQ:area";
  case col_id:
    return "ZQ:id";
  case col_obtype:
    return "ZQ:obtype";
  case col_stylenum:
    return "ZQ:style";
  default:
    return "";
  }
}

std::string typeWord(int32_t type) {
  switch (type) {
  case ftInteger:
    return "integer";
  case ftBoolean:
    return "boolean";
  case ftDouble:
    return "real";
  case ftDate:
    return "date";
  default:
    return "string";
  }
}

int32_t typeOfWord(const std::string& w) {
  if (w == "date") return ftDate;
  if (w == "real") return ftDouble;
  if (w == "integer") return ftInteger;
  if (w == "boolean") return ftBoolean;
  return ftString;
}

// A key's value in a list of key=value lines (keys ignore case); empty when none.
std::string listValue(const TStrings& list, const std::string& key) {
  createOs();
  for (const auto& line : list)
    if (osText().StrEqual(keyOf(line), key)) return valueOf(line);
  return "";
}

void listErase(TStrings& list, const std::string& key) {
  createOs();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::string& l) { return osText().StrEqual(keyOf(l), key); }),
             list.end());
}

void listWrite(TStrings& list, const std::string& key, const std::string& value) {
  createOs();
  for (auto& line : list)
    if (osText().StrEqual(keyOf(line), key)) {
      line = key + "=" + value;
      return;
    }
  list.push_back(key + "=" + value);
}

// The first comma-separated item of a value.
std::string firstItem(const std::string& v) {
  std::string rest = v;
  return madeOs(osText).getnext(rest);
}

} // namespace

int32_t Trecent::defaultWidth(int32_t dataType) {
  switch (dataType) {
  case ftString:
    return 200;
  case ftBoolean:
    return 50;
  case ftDateTime:
    return 110;
  default:
    return 80;
  }
}

void Trecent::noteViewed(const std::string& filename) {
  if (filename.empty()) return;
  if (std::find(viewed.begin(), viewed.end(), filename) == viewed.end()) viewed.push_back(filename);
}

std::string Trecent::defaultVisibility(const std::string& name) {
  const std::string v = dataIni->readString("data options", name, "");
  if (!v.empty()) return v;
  return name == "ZQ:datafirst" || name == "ZQ:stylename" ? "no" : "yes";
}

void Trecent::tidyColumns() {
  TdateMan& dm = createDateMan();
  createOs();
  const double today = std::floor(dm.NowJD() - 0.5) + 0.5;
  TStrings names;
  dataIni->ReadSections(names);
  for (size_t i = names.size(); i-- > 0;) {
    const std::string& s = names[i];
    bool own = false;
    for (const char* k : kOwnSections) own = own || osText().StrEqual(s, k);
    if (own) continue;
    if (dataIni->valueCount(s) <= 1) {
      dataIni->EraseSection(s);
      continue;
    }
    const std::string seen = dataIni->readString(s, kLastViewed, "");
    if (seen.empty())
      dataIni->writestring(s, kLastViewed, dm.SQLdatestamp());
    else if (today - dm.SQLtime(seen) > kKeepDays)
      dataIni->EraseSection(s);
  }
}

void Trecent::finishColumns() {
  if (!dataIni) return;
  const std::string today = createDateMan().SQLdatestamp();
  for (const auto& f : viewed)
    if (dataIni->sectionExists(f)) dataIni->writestring(f, kLastViewed, today);
  dataIni->save();
}

Tcolumns& Trecent::getDefaultCols() {
  if (!fDefaultCols) {
    struct Def {
      const char* name;
      int32_t type;
      const char* display;
      int32_t code;
      bool hidden, readOnly, multiline;
    };
    static const Def defs[] = {
        {"object type", ftString, "", col_obtype, false, true, false},
        {"area", ftDouble, "area in|square metres", col_area, true, true, false},
        {"hectares", ftDouble, "area in|hectares", col_hectares, false, true, false},
        {"acres", ftDouble, "acres", col_acres, false, true, false},
        {"length", ftDouble, "length in|metres", col_length, false, true, false},
        {"caption", ftString, "default caption", col_caption, false, false, true},
        {"id", ftString, "default id", col_id, false, false, false},
        {"style number", ftInteger, "default|style number", col_stylenum, false, false, false},
        {"style name", ftString, "current|style name", col_stylename, false, true, false},
    };
    fDefaultCols = std::make_unique<Tcolumns>();
    fDefaultCols->setname = kDraDefault;
    fDefaultCols->setIndex = -1;
    for (const auto& d : defs) {
      Tcolumn* c = fDefaultCols->Add(d.type, d.name);
      c->fdisplay = d.display;
      c->tag = d.code;
      c->hidden = d.hidden;
      c->readOnly = d.readOnly;
      c->multiline = d.multiline;
    }
    getcolumns(nullptr, kDraDefault, *fDefaultCols);
  }
  return *fDefaultCols;
}

bool Trecent::want(const Tcolumn* column) {
  if (!column) return false;
  const std::string key = zqKey(column->tag);
  if (!key.empty()) return dataIni->readString("live field options", key, "yes") == "yes";
  return !column->hidden;
}

bool Trecent::ColVisible(TStrings* list, const std::string& filename, const std::string& name) {
  if (!list) noteViewed(filename);
  std::string v = list ? listValue(*list, name) : dataIni->readString(filename, name, "");
  if (v.empty()) v = startsWith(name, "ZQ:") ? defaultVisibility(name) : "yes";
  return firstItem(v) == "yes";
}

void Trecent::updateCol(TStrings* list, const Tcolumn& column) {
  const std::string file =
      column.columns && !column.columns->setname.empty() ? column.columns->setname : kDraDefault;
  const bool keep =
      column.hidden || column.width != defaultWidth(column.fttype) || !column.pickListName.empty();
  std::string v = std::string(column.hidden ? "no" : "yes") + "," + std::to_string(column.width);
  if (!column.pickListName.empty()) v += "," + column.pickListName;
  if (list) {
    if (keep)
      listWrite(*list, column.name, v);
    else
      listErase(*list, column.name);
  } else if (keep) {
    dataIni->writestring(file, column.name, v);
  } else {
    dataIni->EraseValue(file, column.name);
  }
}

void Trecent::updateCol(TStrings* list, const std::string& filename, const std::string& name,
                        int32_t dataType, int32_t width, bool visible) {
  const std::string file = !list && filename.empty() ? std::string("live") : filename;
  const bool defVisible = firstItem(defaultVisibility(name)) == "yes";
  const int32_t w = width == 0 ? defaultWidth(dataType) : width;
  const bool keep = visible != defVisible || w != defaultWidth(dataType);
  const std::string v = std::string(visible ? "yes" : "no") + "," + std::to_string(w);
  if (list) {
    if (keep)
      listWrite(*list, name, v);
    else
      listErase(*list, name);
  } else {
    if (keep)
      dataIni->writestring(file, name, v);
    else
      dataIni->EraseValue(file, name);
    dataIni->changed = true;
  }
}

void Trecent::getcolumns(TStrings* list, const std::string& filename, Tcolumns& columns) {
  Tos& o = createOs();
  if (list || (!filename.empty() && filename != kDraDefault)) {
    if (!list) noteViewed(filename);
    for (int32_t i = 0; i < columns.getcount(); ++i) {
      Tcolumn& c = *columns.getitem(i);
      std::string v = list ? listValue(*list, c.name) : dataIni->readString(filename, c.name, "");
      if (v.empty()) continue;
      c.hidden = o.getnext(v) == "no";
      c.width = o.StrToInt(o.getnext(v));
      c.customWidth = true;
      c.pickListName = o.Trim(v);
    }
    return;
  }
  for (int32_t i = 0; i < columns.getcount(); ++i) {
    Tcolumn& c = *columns.getitem(i);
    const std::string v = dataIni->readString(
        "live", kFieldZQ + std::to_string(std::llabs(static_cast<long long>(c.tag))), "");
    c.hidden = !startsWith(v, "yes");
  }
}

namespace {

// Reads the "field:" lines of a section into columns (added, or only the
// existing ones updated) and options.
void readDefaultAttributes(TzqObject& who, TZQini& ini, const std::string& section,
                           Tcolumns& columns, TStrings& options, bool addColumns) {
  options.clear();
  TiniLines* sec = ini.getSection(section);
  if (!sec) return;
  const TStrings lines = sec->strings();
  for (const auto& line : lines) {
    if (!startsWith(line, kField)) continue;
    const std::string rest = line.substr(std::string(kField).size());
    if (startsWith(rest, "ZQ:")) {
      options.push_back(rest.substr(3));
      continue;
    }
    const std::string name = keyOf(rest);
    const std::string value = valueOf(rest);
    // type word, visibility and width; the default is the rest, commas and all
    size_t p1 = value.find(',');
    size_t p2 = p1 == std::string::npos ? p1 : value.find(',', p1 + 1);
    size_t p3 = p2 == std::string::npos ? p2 : value.find(',', p2 + 1);
    Tos& o = createOs();
    const std::string word = o.Trim(value.substr(0, p1));
    const std::string vis =
        p1 == std::string::npos ? "" : o.Trim(value.substr(p1 + 1, p2 - p1 - 1));
    const std::string width =
        p2 == std::string::npos ? "" : o.Trim(value.substr(p2 + 1, p3 - p2 - 1));
    const std::string def = p3 == std::string::npos ? "" : value.substr(p3 + 1);
    Tcolumn* c = nullptr;
    if (addColumns) {
      c = columns.Add(typeOfWord(word), name);
    } else {
      const int32_t i = columns.indexOf(name);
      if (i >= 0) c = columns.getitem(i);
    }
    if (!c) continue;
    c->hidden = vis != "yes";
    c->width = o.StrToInt(width);
    c->default_ = def;
    who.logEx("read " + name);
  }
}

} // namespace

void Trecent::getDefaultAttributes(TZQini& ini, const std::string& section, Tcolumns& columns,
                                   TStrings& options) {
  setproc("getDefaultAttributes");
  ProcGuard g(*this);
  columns.clear();
  readDefaultAttributes(*this, ini, section, columns, options, true);
}

void Trecent::getExistingDefaultAttributes(TZQini& ini, const std::string& section,
                                           Tcolumns& columns, TStrings& options) {
  setproc("getExistingDefaultAttributes");
  ProcGuard g(*this);
  readDefaultAttributes(*this, ini, section, columns, options, false);
}

bool Trecent::saveDefaultAttributes(TZQini& ini, const std::string& section,
                                    const Tcolumns* columns, const TStrings& options) {
  if (!columns || columns->getcount() == 0) {
    log("Trecent savedefaultattributes columns failed");
    return false;
  }
  log("Trecent savedefaultattributes a " + section);
  TiniLines* sec = ini.getSection(section);
  if (sec) {
    TStrings kept;
    for (const auto& line : sec->strings())
      if (!startsWith(line, kField)) kept.push_back(line);
    sec->assign(kept);
  }
  for (const auto& opt : options) ini.writestring(section, kFieldZQ + keyOf(opt), valueOf(opt));
  for (int32_t i = 0; i < columns->getcount(); ++i) {
    const Tcolumn& c = *columns->getitem(i);
    ini.writestring(section, kField + c.name,
                    typeWord(c.fttype) + "," + (c.hidden ? "no" : "yes") + "," +
                        std::to_string(c.width) + "," + c.default_);
  }
  log("Trecent savedefaultattributes b " + std::to_string(columns->getcount()));
  return true;
}

void Trecent::getVisibleFields(TZQini& ini, const std::string& section, TiList& list) {
  list.clear();
  TStrings keys;
  ini.ReadSection(section.empty() ? std::string("default attributes") : section, keys);
  for (const auto& k : keys) {
    if (!startsWith(k, "ZQ:")) continue;
    const std::string n = k.substr(3);
    if (n.empty() || n.size() > 2 || !std::all_of(n.begin(), n.end(), ::isdigit)) continue;
    list.push_back(-std::atoi(n.c_str()));
  }
  if (list.empty()) list = {-3, -4, -10, -2, -16, -5, -8, -6};
}

} // namespace korvane
