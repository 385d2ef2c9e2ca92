// The attribute-table filter: conditions on columns, the search that rebuilds
// the visible rows, keeping the list in step with inserted rows, sorting by a
// column, and extracts of the visible rows.
#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/r_DataFilter.h"
#include "drawing/r_Dra.h"
#include "foundation/r_date.h"
#include "storage/r_dataFilter.h"

namespace korvane {

namespace {

bool isDateType(int32_t t) {
  return t == ftDate || t == ftDateTime;
}

// The value type of a column: built-in columns by their kind, others by the
// table's schema; text for a column the table does not have.
int32_t typeOf(Tdata* table, int32_t column) {
  Tcolumn* c = table ? table->getcol(column) : nullptr;
  return c ? c->fttype : ftString;
}

// The numeric value of a built-in column of a drawing's object; true when
// the column is one of them.
bool builtinNumber(Tgob& ob, int32_t column, double& v) {
  switch (column) {
  case col_acres:
    v = ob.getarea() / sqm_per_acre;
    return true;
  case col_hectares:
    v = ob.getarea() / 10000;
    return true;
  case col_z:
    v = ob.z;
    return true;
  case col_length:
    v = ob.getlength();
    return true;
  case col_area:
    v = ob.getarea();
    return true;
  case col_stylenum:
    v = ob.styleNumber;
    return true;
  case col_obtype:
    v = ob.fobtype;
    return true;
  default:
    return false;
  }
}

// The object behind a source row of a drawing table; none for other kinds.
Tgob* objectOf(Tdata* table, int32_t row) {
  TgobArray* g = table ? table->g() : nullptr;
  return g && row >= 0 && row < g->getcount() ? g->getItem(row) : nullptr;
}

// A date cell as a date-time (days since 30 Dec 1899); 0 when it holds none.
double readDate(const std::string& s) {
  Tos& o = createOs();
  double v = 0;
  if (o.StrToDoubleUK(s, v)) return v;
  if (s.size() < 6) return 0;
  if (s[4] == '-') return createDateMan().SQLtimeDT(s);
  if (s[4] == ' ') {
    std::string rest = s;
    int32_t y = 0, d = 0;
    if (!o.StrToInt(o.GetnextEx(rest, ' '), y)) return 0;
    const int32_t m = createDateMan().MonthIndex(o.GetnextEx(rest, ' ')) + 1;
    if (m < 1 || !o.StrToInt(o.Trim(rest), d)) return 0;
    return createDateMan().EncodeDateTime(y, m, d, 0.0);
  }
  return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// TdataFilterItem

TdataFilterItem::TdataFilterItem(Tdata* table, int32_t column)
    : c(table ? &table->getcolumns() : nullptr), data(table), colIndex(column),
      ftType(typeOf(table, column)) {}

bool TdataFilterItem::passes(int32_t row, Tdata* table) {
  if (!table) return false;
  Tos& o = createOs();
  std::string text;
  double number = 0;
  bool haveNumber = false;
  if (colIndex < 0 && colIndex != col_stylename) {
    Tgob* ob = objectOf(table, row);
    if (!ob) return false;
    if (colIndex == col_caption)
      text = ob->fcaption;
    else if (colIndex == col_id)
      text = ob->fid;
    else if (colIndex == col_obtype)
      text = objectTypeWord(ob->fobtype);
    else
      haveNumber = builtinNumber(*ob, colIndex, number);
  } else {
    text = table->getRawItem(colIndex, row);
  }
  switch (ftType) {
  case ftInteger:
    return compareFilterValue(op, haveNumber ? int32_t(number) : o.StrToInt(o.Trim(text)), iValue);
  case ftFloat:
    return compareFilterValue(op, haveNumber ? number : o.StrToDoubleUK(o.Trim(text)), dValue);
  case ftBoolean:
    if (op != f_equal && op != f_numeric_equal && op != f_not_equal) return true;
    return compareFilterValue(op, o.StrAsBool(o.Trim(text)), bValue);
  case ftDate:
  case ftDateTime: {
    const double v = readDate(o.Trim(text));
    return v > 0 && compareFilterValue(op, v, dValue);
  }
  default:
    break;
  }
  switch (op) {
  case f_contains:
    return !strValue.empty() && text.find(strValue) != std::string::npos;
  case f_equal:
  case f_numeric_equal:
    return text == strValue;
  case f_not_equal:
    return text != strValue;
  case f_numeric_greater:
  case f_numeric_greater_or_equal:
  case f_numeric_lesser:
  case f_numeric_lesser_or_equal:
    return compareFilterValue(op, o.StrToDouble(o.Trim(text)), o.StrToDouble(o.Trim(strValue)));
  default:
    return true;
  }
}

// ---------------------------------------------------------------------------
// TdataFilter: conditions and search

TdataFilter::~TdataFilter() {
  fdata = nullptr;
}

void TdataFilter::setData(Tdata* table) {
  fdata = table;
  clearFilterAndSelectAll();
}

TdataFilterItem* TdataFilter::add(int32_t column) {
  a.push_back(std::make_unique<TdataFilterItem>(fdata, column));
  return a.back().get();
}

void TdataFilter::delete_(int32_t index) {
  if (index >= 0 && index < count()) a.erase(a.begin() + index);
}

void TdataFilter::delete_(TdataFilterItem* item) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == item) {
      a.erase(a.begin() + ptrdiff_t(i));
      return;
    }
}

void TdataFilter::clearFilterOnly() {
  a.clear();
}

void TdataFilter::clearFilterAndSelectAll() {
  a.clear();
  fList.clear();
  const int32_t n = fdata ? fdata->getRecords() : 0;
  fList.reserve(size_t(n));
  for (int32_t r = 0; r < n; ++r) fList.push_back(r);
  ffiltered = false;
  if (onChange) onChange(this);
}

void TdataFilter::clearFilterOnCol(int32_t column) {
  a.erase(std::remove_if(a.begin(), a.end(),
                         [column](const auto& it) { return it->colIndex == column; }),
          a.end());
  search();
}

bool TdataFilter::search() {
  return search(fdata);
}

bool TdataFilter::search(Tdata* table) {
  const bool was = ffiltered;
  ffiltered = false;
  fList.clear();
  const int32_t n = table ? table->getRecords() : 0;
  for (int32_t r = 0; r < n; ++r) {
    bool ok = true;
    if (onPreFilter) {
      pendingRow = uint32_t(r);
      pendingOK = true;
      onPreFilter(this);
      ok = pendingOK;
    }
    for (size_t i = 0; i < a.size() && ok; ++i) ok = a[i]->passes(r, table);
    if (ok)
      fList.push_back(r);
    else
      ffiltered = true;
  }
  if (was != ffiltered && onChange) onChange(this);
  return !fList.empty();
}

void TdataFilter::insertRow(int32_t row) {
  if (row < 0) {
    // a row appended to an SQLite table: the new last row shows at the end
    int32_t last = fdata ? fdata->getRecords() - 1 : -1;
    if (!fdata)
      for (int32_t v : fList) last = std::max(last, v + 1);
    if (last < 0) last = 0;
    fList.push_back(last);
    return;
  }
  // every shown row at or after the insertion moved one on; the new row
  // shows where the row it displaced was shown
  size_t at = fList.size();
  for (size_t i = 0; i < fList.size(); ++i)
    if (fList[i] == row) {
      at = i;
      break;
    }
  if (at == fList.size())
    for (size_t i = 0; i < fList.size(); ++i)
      if (fList[i] > row) {
        at = i;
        break;
      }
  for (int32_t& v : fList)
    if (v >= row) ++v;
  fList.insert(fList.begin() + ptrdiff_t(at), row);
}

// ---------------------------------------------------------------------------
// TdataFilter: sorting

void TdataFilter::SortSelection(int32_t column, bool ascending, bool asNumbers) {
  SortSelection(fdata, column, ascending, asNumbers);
}

void TdataFilter::SortSelection(Tdata* table, int32_t column, bool ascending, bool asNumbers) {
  if (!table) return;
  Tos& o = createOs();
  int32_t sortType;
  switch (column) {
  case col_stylename:
  case col_caption:
  case col_id:
    sortType = ftString;
    break;
  case col_acres:
  case col_hectares:
  case col_z:
  case col_length:
  case col_area:
    sortType = ftFloat;
    break;
  case col_obtype:
  case col_stylenum:
    sortType = ftInteger;
    break;
  default:
    sortType = typeOf(table, column);
  }
  // keys in the present order: the text, and the number when there is one
  std::vector<TsortKey> keys;
  keys.reserve(fList.size());
  for (int32_t r : fList) {
    TsortKey k{size_t(r), "", 0, false};
    Tgob* ob = column < 0 && column != col_stylename ? objectOf(table, r) : nullptr;
    if (ob && builtinNumber(*ob, column, k.number)) {
      k.isNumber = true;
      k.text = sortType == ftInteger && std::fabs(k.number) < 9e18
                   ? std::to_string(int64_t(k.number))
               : sortType == ftInteger ? o.DoubleToStrUK(k.number, 0)
                                       : o.DoubleToStrUK(k.number, 6);
    } else {
      if (ob)
        k.text = column == col_caption ? ob->fcaption : column == col_id ? ob->fid : "";
      else
        k.text = table->getRawItem(column, r);
      if (isDateType(sortType)) {
        // dates sort by their date, an empty or unreadable one first
        k.number = readDate(o.Trim(k.text));
        k.isNumber = true;
      } else {
        readSortKey(k, sortType);
      }
    }
    keys.push_back(std::move(k));
  }
  const bool numeric = sortKeysByNumber(keys, asNumbers || isDateType(sortType));
  if (numeric) {
    std::stable_sort(keys.begin(), keys.end(), [ascending](const TsortKey& x, const TsortKey& y) {
      return ascending ? x.number < y.number : x.number > y.number;
    });
  } else {
    std::stable_sort(keys.begin(), keys.end(), [&o](const TsortKey& x, const TsortKey& y) {
      return o.CompareText(x.text, y.text) < 0;
    });
    if (!ascending) std::reverse(keys.begin(), keys.end());
  }
  for (size_t i = 0; i < keys.size(); ++i) fList[i] = int32_t(keys[i].place);
  ffiltered = true;
  if (onChange) onChange(this);
}

// ---------------------------------------------------------------------------
// TdataFilter: extracts

bool TdataFilter::makeExtract(const std::string& target, const std::string&) {
  if (!fdata || fList.empty()) return false;
  switch (fdata->filetype()) {
  case file_dra: {
    TgobArray* src = fdata->g();
    if (!src) return false;
    TgobArray out;
    out.inheritColumns(*src);
    for (int32_t r : fList) {
      Tgob* ob = src->getItem(r);
      if (!ob) continue;
      Tgob* copy = out.getItem(out.add(ob->fobtype, ob->xy));
      if (!copy) continue;
      copy->polyxy = ob->polyxy;
      copy->inherit(*ob);
    }
    TwriteDra w;
    if (!w.write(out, target)) {
      fdata->seterr("cannot write " + target + ": " + w.err());
      return false;
    }
    return true;
  }
  case file_dbf:
  case file_csv:
    return fdata->saveAs(target, fList);
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// TdataFilter: lookups over the visible rows

namespace {

bool isMeasure(int32_t column) {
  return column == col_acres || column == col_hectares || column == col_z || column == col_length ||
         column == col_area;
}

// The text of a cell as the unique-value list shows it: built-in measures
// with 2 decimals.
std::string listText(Tdata& table, int32_t column, int32_t row) {
  if (isMeasure(column)) {
    double v = 0;
    Tgob* ob = objectOf(&table, row);
    return ob && builtinNumber(*ob, column, v) ? createOs().DoubleToStrUK(v, 2) : "";
  }
  return table.getRawItem(column, row);
}

} // namespace

bool TdataFilter::colIsFiltered(int32_t column) const {
  for (const auto& it : a)
    if (it->colIndex == column) return true;
  return false;
}

bool TdataFilter::searchFromSelection() {
  return searchFromSelection(fdata);
}

bool TdataFilter::searchFromSelection(Tdata* table) {
  if (!table) return false;
  for (size_t k = fList.size(); k-- > 0;) {
    bool ok = true;
    for (size_t i = 0; i < a.size() && ok; ++i) ok = a[i]->passes(fList[k], table);
    if (!ok) {
      fList.erase(fList.begin() + ptrdiff_t(k));
      ffiltered = true;
    }
  }
  return !fList.empty();
}

void TdataFilter::selectRows(int32_t column, const TStrings& values) {
  fList.clear();
  const int32_t n = fdata ? fdata->getRecords() : 0;
  for (int32_t r = 0; r < n; ++r)
    if (std::find(values.begin(), values.end(), fdata->getRawItem(column, r)) != values.end())
      fList.push_back(r);
  ffiltered = int32_t(fList.size()) != n;
  if (onChange) onChange(this);
}

int32_t TdataFilter::findRow(int32_t column, const std::string& value) {
  const int32_t n = fdata ? fdata->getRecords() : 0;
  for (int32_t r = 0; r < n; ++r)
    if (fdata->getRawItem(column, r) == value) return r;
  return -1;
}

void TdataFilter::getMinMax(int32_t column, double& minimum, double& maximum) {
  minimum = maximum = 0;
  if (!fdata) return;
  const int32_t type = typeOf(fdata, column);
  const bool numeric = isMeasure(column) || (column >= 0 && (type == ftInteger || type == ftFloat));
  if (!numeric) return;
  Tos& o = createOs();
  bool first = true;
  for (int32_t r : fList) {
    double v = 0;
    Tgob* ob = column < 0 ? objectOf(fdata, r) : nullptr;
    if (column < 0 && !(ob && builtinNumber(*ob, column, v))) continue;
    if (column >= 0) v = o.StrToDoubleUK(o.Trim(fdata->getRawItem(column, r)));
    minimum = first ? v : std::min(minimum, v);
    maximum = first ? v : std::max(maximum, v);
    first = false;
  }
}

void TdataFilter::getUniqueValues(int32_t column, TStrings& list) {
  list.clear();
  if (!fdata) return;
  TStrings texts;
  for (int32_t r : fList) texts.push_back(listText(*fdata, column, r));
  list = uniqueValueList(std::move(texts));
}

// ---------------------------------------------------------------------------
// TdataFilter: setting a column from a template

namespace {

// The text of one template field for a row at place `place` of the list;
// false when the field is none the template knows.
bool fieldText(Tdata& table, const std::string& name, int32_t place, int32_t row,
               std::string& out) {
  Tos& o = createOs();
  Tgob* ob = objectOf(&table, row);
  if (!name.empty() && name[0] == '#') {
    const std::string rest = name.substr(1);
    if (rest.empty()) {
      out = std::to_string(place);
      return true;
    }
    if (rest[0] == '+' || rest[0] == '-') {
      int32_t n = 0;
      if (!o.StrToInt(rest.substr(1), n)) return false;
      out = std::to_string(int64_t(place) + (rest[0] == '+' ? n : -int64_t(n)));
      return true;
    }
    if (ob && (rest == "area" || rest == "hectares")) {
      const double a = ob->getarea();
      out = o.DoubleToStrUK(rest == "area" ? a : a / 10000, 2);
      return true;
    }
    return false;
  }
  const int32_t col = table.getcolumns().indexOf(name);
  if (col >= 0) {
    out = table.getRawItem(col, row);
    return true;
  }
  if (ob && name == "caption") {
    out = ob->fcaption;
    return true;
  }
  if (ob && name == "id") {
    out = ob->fid;
    return true;
  }
  if (ob && name == "style number") {
    out = std::to_string(ob->styleNumber);
    return true;
  }
  return false;
}

} // namespace

void TdataFilter::setAll(int32_t column, const std::string& templ) {
  if (!fdata) return;
  for (size_t place = 0; place < fList.size(); ++place) {
    const int32_t row = fList[place];
    std::string text;
    size_t at = 0;
    while (at < templ.size()) {
      const size_t open = templ.find('[', at);
      const size_t close = open == std::string::npos ? open : templ.find(']', open + 1);
      if (close == std::string::npos) {
        text += templ.substr(at);
        break;
      }
      text += templ.substr(at, open - at);
      std::string value;
      if (fieldText(*fdata, templ.substr(open + 1, close - open - 1), int32_t(place), row, value))
        text += value;
      else
        text += templ.substr(open, close - open + 1);
      at = close + 1;
    }
    fdata->setrawitem(column, row, text);
  }
}

} // namespace korvane
