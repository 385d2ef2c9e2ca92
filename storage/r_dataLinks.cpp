// TdataLinkLite and TdataLink.
//
// Link text: comma-separated key=value items, split quote-aware:
// "file=<name>" (path tokens against the settings file's folder; quoted when
// the name holds a comma), ",table=<table or sheet>", and for key links
// ",ext field=<table-side key>,field=<drawing-side key>". "close" is a link
// without a table.
#include "storage/r_dataLinks.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_iniValue.h"
#include "storage/r_File.h"
#include "storage/r_File_internal.h"

namespace korvane {

namespace {

using filelines::keyOf;
using filelines::startsWith;
using filelines::valueOf;

// The live layer's section of the column settings file: the data options'
// "ZQ:" switches and, as "field:" lines, its data link's field options.
constexpr const char kLiveFieldOptions[] = "live field options";

// A link value in double quotes when it holds a comma or a quote, or ends
// with a blank or a control character (which the reader trims off an
// unquoted value).
std::string quoted(const std::string& v) {
  if (v.find_first_of(",\"") == std::string::npos &&
      (v.empty() || static_cast<unsigned char>(v.back()) > ' '))
    return v;
  return "\"" + v + "\"";
}

std::string unquoted(std::string v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// The name of a "field:" line of the live layer's section, as a settings
// lookup sees its key (blanks and control characters trimmed, the prefix in
// any case); empty for any other line.
std::string liveFieldName(const std::string& line) {
  if (line.find('=') == std::string::npos) return "";
  Tos& o = createOs();
  const std::string key = o.Trim(keyOf(line));
  if (key.size() < 6 || !osText().StrEqual(key.substr(0, 6), "field:")) return "";
  const std::string name = o.Trim(key.substr(6));
  return name.empty() ? "field:" : name;
}

// The field options the live layer's last save kept as "field:" lines of its
// section, added to `options` as "name=value" lines.
void readLiveFieldOptions(TZQini& ini, TStrings& options) {
  const TiniLines* sec = ini.getSection(kLiveFieldOptions);
  if (!sec) return;
  Tos& o = createOs();
  for (const auto& line : sec->strings()) {
    const std::string name = liveFieldName(line);
    // a name given twice counts once, as a settings read finds its first line
    const auto same = [&](const std::string& opt) { return osText().StrEqual(keyOf(opt), name); };
    if (name.empty() || name == "field:" || std::any_of(options.begin(), options.end(), same))
      continue;
    options.push_back(name + "=" + iniUnescapeValue(o.Trim(valueOf(line))));
  }
}

// The kinds the data link page offers and setfname opens: dBase, CSV,
// workbooks and SQLite tables (".db" comes under either SQLite code).
bool linkable(int32_t type) {
  return type == file_dbf || type == file_csv || type == file_xlsx || type == file_xls ||
         type == file_sqlite || type == file_db;
}

} // namespace

// An open-addressed table over idList: each slot holds the hash of a
// case-folded key (high half) and its row + 1 (low half); 0 is an empty
// slot. Only a key's first row is entered.
struct TdataLinkLite::KeyIndex {
  std::vector<uint64_t> slots;
  size_t indexed = 0; // entries of idList entered
  size_t mask = 0;
};

namespace {

uint32_t dataLinkKeyHash(const std::string& folded) {
  const uint64_t h = std::hash<std::string>{}(folded);
  return uint32_t(h ^ (h >> 32));
}

} // namespace

TdataLinkLite::TdataLinkLite() : autoColumns(std::make_unique<Tcolumns>()) {}

TdataLinkLite::~TdataLinkLite() = default;

void TdataLinkLite::forgetKeys() {
  idList.clear();
  fkeys.reset();
}

int32_t TdataLinkLite::rowOfKey(const std::string& key) {
  createOs();
  const size_t n = idList.size();
  if (n == 0) return -1;
  if (!fkeys || fkeys->indexed > n) fkeys = std::make_unique<KeyIndex>();
  KeyIndex& k = *fkeys;
  // Half full at most: the table doubles (and is filled again) as keys come.
  if (k.slots.size() < 2 * n) {
    size_t size = 64;
    while (size < 2 * n) size *= 2;
    k.slots.assign(size, 0);
    k.mask = size - 1;
    k.indexed = 0;
  }
  const auto find = [&](const std::string& folded, uint32_t h, bool enter, int32_t row) {
    for (size_t i = h & k.mask;; i = (i + 1) & k.mask) {
      const uint64_t s = k.slots[i];
      if (s == 0) {
        if (enter) k.slots[i] = (uint64_t(h) << 32) | uint64_t(uint32_t(row + 1));
        return enter ? row : -1;
      }
      const int32_t r = int32_t(uint32_t(s)) - 1;
      if (uint32_t(s >> 32) == h && osText().FoldCase(idList[size_t(r)]) == folded) return r;
    }
  };
  for (; k.indexed < n; ++k.indexed) {
    const std::string f = osText().FoldCase(idList[k.indexed]);
    find(f, dataLinkKeyHash(f), true, int32_t(k.indexed));
  }
  const std::string f = osText().FoldCase(key);
  return find(f, dataLinkKeyHash(f), false, -1);
}

void TdataLinkLite::freeTable() {
  data.reset();
}

void TdataLinkLite::setfname(const std::string& file) {
  freeTable();
  finternalcol = col_none;
  std::string f = file, table;
  const size_t br = file.find('[');
  if (br != std::string::npos) {
    f = file.substr(0, br);
    table = file.substr(br + 1);
    if (!table.empty()) table.pop_back();
  }
  Tos& o = createOs();
  if (!o.FileExists(f)) {
    fname = f;
    fserial = true;
    finternalField.clear();
    fexternalField.clear();
    fallownew = false;
    forgetKeys();
    return;
  }
  data = std::make_unique<Tdata>();
  data->setname(f);
  fname = f;
  if (!table.empty()) data->setTable(table);
  fallownew = data->filetype() == file_dbf || data->filetype() == file_csv;
  createRecent().getcolumns(fname, data->getcolumns());
}

void TdataLinkLite::setInternal(const std::string& name) {
  finternalField = name;
  finternalcol = name == "col_caption"    ? col_caption
                 : name == "col_id"       ? col_id
                 : name == "col_stylenum" ? col_stylenum
                                          : col_none;
}

void TdataLinkLite::setExternal(const std::string& name) {
  std::string n = name;
  if (n.empty() && data && data->getcolumns().getcount() > 0) n = data->getcolumns().getName(0);
  fexternalField = n;
  fserial = false;
  makeIndex();
}

void TdataLinkLite::setSerial(bool value) {
  if (value) {
    fserial = true;
    forgetKeys();
    return;
  }
  setExternal(fexternalField);
}

void TdataLinkLite::makeIndex() {
  forgetKeys();
  fexternalcol = -1;
  if (fserial || !data || data->getRecords() <= 0) return;
  fexternalcol = data->getcolumns().indexOf(fexternalField);
  if (fexternalcol < 0) return;
  data->getRawColumn(fexternalcol, idList);
}

void TdataLinkLite::StartRedraw() {
  if (!data) return;
  if (!data->reloadIfChanged()) return;
  // The sheet read again comes with its own schema: the stored column
  // settings of the file apply to it as they did when it was opened.
  createRecent().getcolumns(fname, data->getcolumns());
  makeIndex();
  log("linked table read again from " + fname + ": " + std::to_string(data->getRecords()) +
      " rows");
}

std::string TdataLinkLite::getValue(int32_t row, int32_t col) {
  ffound = data && row >= 0 && row < data->getRecords();
  return ffound ? data->getRawItem(col, row) : std::string();
}

std::string TdataLinkLite::getValueOfKey(const std::string& key, int32_t col) {
  return getValue(rowOfKey(key), col);
}

std::string TdataLinkLite::keyText(Tgob* object, bool check) {
  Tcolumns* cols = object->g ? &object->g->columns() : nullptr;
  if (finternalcol == col_none) {
    const int32_t i = cols ? cols->indexOf(finternalField) : -1;
    finternalcol = i >= 0 ? i : col_id;
  } else if (check && object->index == 0) {
    // the drawing's columns may have changed since the key was resolved
    if (finternalField.empty()) {
      finternalcol = col_id;
    } else if (finternalcol >= 0) {
      const int32_t i = cols ? cols->indexOf(finternalField) : -1;
      finternalcol = i >= 0 ? i : col_id;
    }
  }
  return object->getcol(finternalcol);
}

int32_t TdataLinkLite::keyRow(Tgob* object) {
  return rowOfKey(keyText(object, false));
}

std::string TdataLinkLite::getValue(Tgob* object, int32_t col) {
  if (!object) {
    ffound = false;
    return "";
  }
  if (fserial) return getValue(int32_t(object->index), col);
  return getValueOfKey(keyText(object, true), col);
}

bool TdataLinkLite::setValue(int32_t row, int32_t col, const std::string& text) {
  if (!data || row < 0 || row >= data->getRecords()) return false;
  return data->setrawitem(col, row, text);
}

bool TdataLinkLite::setValueOfKey(const std::string& key, int32_t col, const std::string& text) {
  const int32_t r = rowOfKey(key);
  return r >= 0 && setValue(r, col, text);
}

bool TdataLinkLite::setValue(Tgob* object, int32_t col, const std::string& text) {
  if (!object) return false;
  if (fserial) return setValue(int32_t(object->index), col, text);
  const int32_t r = keyRow(object);
  return r >= 0 && setValue(r, col, text);
}

int32_t TdataLinkLite::newRow(const std::string& key) {
  if (!fallownew || key.empty() || !data || rowOfKey(key) >= 0) return -1;
  const int32_t col = data->getcolumns().indexOf(fexternalField);
  if (col < 0) return -1;
  const int32_t r = data->addrow();
  if (r < 0) return -1;
  data->setrawitem(col, r, key);
  idList.push_back(key);
  return r;
}

void TdataLinkLite::doLoadFromStr(const std::string& text, TZQini* settings) {
  setproc("doLoadFromStr");
  ProcGuard g(*this);
  if (text.empty()) return;
  freeTable();
  fallownew = false;
  if (text == "close") return;
  Tos& o = createOs();
  data = std::make_unique<Tdata>();
  bool named = false; // a file item opened the table
  std::string rest = text;
  while (!rest.empty() && data) {
    const std::string item = o.GetnextEx(rest, ',');
    const std::string key = keyOf(item);
    const std::string value = unquoted(valueOf(item));
    if (key == "file") {
      const std::string f = settings ? settings->detoken(value) : value;
      if (!linkable(o.getFileType(f))) {
        freeTable();
        seterr("not a table a link can open: " + f);
        break;
      }
      data->setname(f);
      fname = f;
      named = true;
      fallownew = data->filetype() == file_dbf || data->filetype() == file_csv;
      if ((data->filetype() == file_xlsx || data->filetype() == file_xls) &&
          rest.find("table=") == std::string::npos && data->tables() && !data->tables()->empty())
        data->setTable(data->tables()->front());
    } else if (key == "table") {
      data->setTable(value);
    } else if (key == "field") {
      setInternal(value);
    } else if (key == "ext field") {
      fserial = false;
      fexternalField = value;
    }
  }
  // A text that names no file links no table: it would write back as "file="
  // and read as nothing.
  if (data && !named) {
    freeTable();
    seterr("a link text without a file: " + text);
  }
  // The items may come in any order: the keys are read once, from the table
  // the whole text names.
  if (data && !fserial) setExternal(fexternalField);
  if (data) createRecent().getcolumns(fname, data->getcolumns());
}

std::string TdataLinkLite::saveToStr(TZQini* settings) const {
  if (!data) return "";
  std::string s = "file=" + quoted(settings ? settings->enToken(fname) : fname);
  if (!data->table().empty()) s += ",table=" + quoted(data->table());
  if (!fserial) s += ",ext field=" + quoted(fexternalField) + ",field=" + quoted(finternalField);
  return s;
}

bool TdataLinkLite::isLive(const std::string& group, const TZQini& settings) const {
  const std::string& docs = madeOs(osFiles).documents;
  return group == "live" && !docs.empty() && startsWith(settings.filename(), docs);
}

void TdataLinkLite::loadfromIni(const std::string& group, TZQini& settings, Tcolumns* columns) {
  setproc("LoadFromIni");
  ProcGuard g(*this);
  freeTable();
  fieldOptions.clear();
  fserial = true;
  forgetKeys();
  std::string text;
  const bool live = isLive(group, settings);
  if (projectVersion == 3) {
    const std::string db = settings.readString(group, "database", "");
    if (db.empty()) return;
    text = "file=" + quoted(db);
    const std::string table = settings.readString(group, "table", "");
    if (!table.empty()) text += ",table=" + quoted(table);
    const std::string link = settings.readString(group, "link column", "");
    if (!link.empty()) text += ",ext field=" + quoted(link);
    text += ",field=zq_id";
  } else {
    TiniLines* sec = settings.getSection(group);
    if (!live && sec) {
      for (const auto& line : sec->strings()) {
        const std::string key = keyOf(line);
        if (key.find("field:") == std::string::npos) continue;
        const std::string part = key.substr(key.find(':') + 1);
        // options are kept without the "ZQ:" prefix, as the default attributes read them
        if (startsWith(part, "ZQ:")) fieldOptions.push_back(part.substr(3) + "=" + valueOf(line));
      }
    }
    if (live) {
      Trecent& r = createRecent();
      TiniLines* lv = r.dataSettings().getSection("live");
      if (lv && !lv->empty()) {
        Tcolumns& dra = r.getDefaultCols();
        dra.clear();
        Tos& o = createOs();
        for (const auto& line : lv->strings()) {
          const std::string key = keyOf(line);
          if (key.find("field:") != std::string::npos) {
            const std::string part = key.substr(key.find(':') + 1);
            int32_t n = 0;
            if (!startsWith(part, "ZQ:") || !o.StrToInt(part.substr(3), n) || n <= 0) continue;
            Tcolumn* c = dra.Add(colTypeType(-n), colTypeStr(-n));
            c->tag = -n;
            c->readOnly = -n != col_stylenum && -n != col_stylename && -n != col_caption;
            c->hidden = !startsWith(valueOf(line), "yes");
          } else if (startsWith(key, "column") && columns) {
            columns->AddDef(valueOf(line));
          }
        }
      }
      readLiveFieldOptions(r.dataSettings(), fieldOptions);
    }
    text = settings.readString(group, "external data", "");
  }
  doLoadFromStr(text, &settings);
  if (!live && columns)
    createRecent().getExistingDefaultAttributes(settings, group, *columns, fieldOptions);
  // The live drawing's columns take their shown flag, width and pick list
  // from the column settings among the field options.
  if (group == "live" && columns && !fieldOptions.empty())
    createRecent().getcolumns(&fieldOptions, columns->setname, *columns);
}

void TdataLinkLite::saveToIni(const std::string& group, TZQini& settings, Tcolumns* columns) {
  log("TdataLinkLite savetoini a " + group);
  const bool live = isLive(group, settings);
  if (live) {
    TZQini& ini = createRecent().dataSettings();
    const std::string sec = kLiveFieldOptions;
    if (TiniLines* lines = ini.getSection(sec)) {
      TStrings kept;
      for (const auto& l : lines->strings())
        if (liveFieldName(l).empty()) kept.push_back(l);
      lines->assign(kept);
    }
    // split at the first "=" as the reader splits them, whatever quotes the
    // name holds
    for (const auto& opt : fieldOptions) ini.writestring(sec, "field:" + keyOf(opt), valueOf(opt));
    ini.changed = true;
    if (columns)
      for (int32_t i = 0; i < columns->getcount(); ++i)
        ini.writestring(sec, "column " + std::to_string(i + 1), columns->columnDef(i));
  } else {
    log("TdataLinkLite savetoini b");
    for (const auto& opt : fieldOptions) settings.writestring(group, "field:ZQ:" + opt);
  }
  log("TdataLinkLite savetoini c");
  const std::string text = saveToStr(&settings);
  if (!text.empty()) settings.writestring(group, "external data", text);
  log(std::string("TdataLinkLite savetoini d ") + (columns ? "yes" : "no"));
  if (!live && columns && columns->getcount() > 0)
    createRecent().saveDefaultAttributes(settings, group, columns, fieldOptions);
  log("TdataLinkLite savetoini e");
}

void TdataLinkLite::assign(TdataLinkLite& source, bool release) {
  freeTable();
  fieldOptions.clear();
  fserial = true;
  forgetKeys();
  fieldOptions = source.fieldOptions;
  const std::string text = source.saveToStr(nullptr);
  if (release) source.freeTable();
  if (!text.empty()) doLoadFromStr(text, nullptr);
}

// ---------------------------------------------------------------------------
// TdataLink

void TdataLink::setData1(Tdata* table, const std::string& column) {
  data1 = table;
  fdata1col = table ? table->getcolumns().indexOf(column) : -1;
  updateRows();
}

void TdataLink::setData2(Tdata* table, const std::string& column) {
  data2 = table;
  fdata2col = table ? table->getcolumns().indexOf(column) : -1;
  updateRows();
}

void TdataLink::updateRows() {
  rowList.clear();
  if (!data1 || !data2 || fdata1col < 0 || fdata2col < 0) return;
  // the second table's column read once and hashed: its first row of each text
  TStrings keys;
  data2->getRawColumn(fdata2col, keys);
  std::unordered_map<std::string, int32_t> first;
  first.reserve(keys.size());
  for (size_t r = 0; r < keys.size(); ++r) first.try_emplace(std::move(keys[r]), int32_t(r));
  const int32_t n = data1->getRecords();
  rowList.reserve(size_t(std::max(0, n)));
  for (int32_t r = 0; r < n; ++r) {
    const auto it = first.find(data1->getitem(fdata1col, r));
    rowList.push_back(it == first.end() ? -1 : it->second);
  }
}

} // namespace korvane
