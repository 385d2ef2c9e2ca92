// The attribute-table filter over the engine of drawing/r_DataFilter.h: the
// table's rows as filter rows, conditions on columns, the search that
// rebuilds the visible rows, keeping the list in step with inserted rows,
// sorting by a column, lookups, setting a column from a template, and
// extracts of the visible rows.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "drawing/r_DataFilter.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "storage/r_tableFilter.h"

namespace korvane {

namespace {

// The value type of a column: built-in columns by their kind, others by the
// table's schema; text for a column the table does not have.
int32_t dataFilterTypeOf(Tdata* table, int32_t column) {
  Tcolumn* c = table ? table->getcol(column) : nullptr;
  return c ? c->fttype : ftString;
}

// A table's source rows as filter rows: a drawing table's rows are its
// objects, whose built-in columns the engine reads from them.
class TdataFilterRows : public TfilterRows {
public:
  // `wholeColumns`: an SQLite table's columns are read whole, once, for
  // work that visits rows in any order (a sort of sorted rows).
  explicit TdataFilterRows(Tdata* table, bool wholeColumns = false)
      : t(table), whole(wholeColumns && table && table->filetype() == file_sqlite) {}
  int32_t count() override { return t ? t->getRecords() : 0; }
  int32_t type(int32_t column) override { return dataFilterTypeOf(t, column); }
  Tgob* object(int32_t row) override {
    TgobArray* g = t ? t->g() : nullptr;
    return g && row >= 0 && row < g->getcount() ? g->getItem(row) : nullptr;
  }
  std::string text(int32_t column, int32_t row) override {
    if (!t) return {};
    if (column == col_acres || column == col_hectares || column == col_z || column == col_length ||
        column == col_area) {
      Tgob* ob = object(row);
      return ob ? madeOs(osNumbers).DoubleToStrUK(gobFilterValue(*ob, column).number, 2) : "";
    }
    if (whole && column >= 0 && row >= 0) {
      auto it = cols.find(column);
      if (it == cols.end()) {
        it = cols.emplace(column, TStrings{}).first;
        t->getRawColumn(column, it->second);
      }
      return row < int32_t(it->second.size()) ? it->second[size_t(row)] : std::string();
    }
    return t->getRawItem(column, row);
  }
  int32_t indexOf(const std::string& name) override {
    return t ? t->getcolumns().indexOf(name) : -1;
  }
  void setText(int32_t column, int32_t row, const std::string& text) override {
    if (t) t->setrawitem(column, row, text);
  }

private:
  Tdata* t;
  bool whole;
  std::map<int32_t, TStrings> cols; // columns read whole, by number
};

// The order of a numeric sort of `rows` by an SQLite column of integers or
// reals, read once with its stored numbers: the order filterSortOrder gives
// from the column's texts (every key a number: an integer column's values
// as 32-bit integers, others 0; a real column's as reals), but a stored
// real is taken as stored rather than through its 15-digit text. False
// (nothing done) for other tables and columns.
bool dataFilterNumericOrder(Tdata* table, const TiList& rows, int32_t column, bool ascending,
                            std::vector<size_t>& order) {
  const int32_t type = dataFilterTypeOf(table, column);
  if (!table || table->filetype() != file_sqlite || column < 0 ||
      (type != ftInteger && type != ftFloat))
    return false;
  TStrings texts;
  std::vector<double> numbers;
  std::vector<uint8_t> kinds;
  table->getRawColumnNumbers(column, texts, numbers, kinds);
  struct Key {
    double number;
    size_t place;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const int32_t r = rows[k];
    const bool in = r >= 0 && size_t(r) < kinds.size();
    double number = 0;
    if (in && kinds[size_t(r)] != 0) {
      number = numbers[size_t(r)];
      // an integer column reads its texts as 32-bit integers: a real's
      // text (it has a point) and a larger integer read as 0
      if (type == ftInteger && (kinds[size_t(r)] != 1 || number < INT32_MIN || number > INT32_MAX))
        number = 0;
    } else {
      TsortKey key{k, in ? texts[size_t(r)] : std::string(), 0, false};
      readSortKey(key, type);
      number = key.number;
    }
    keys.push_back({number, k});
  }
  std::stable_sort(keys.begin(), keys.end(), [ascending](const Key& x, const Key& y) {
    return ascending ? x.number < y.number : x.number > y.number;
  });
  order.clear();
  order.reserve(keys.size());
  for (const Key& k : keys) order.push_back(k.place);
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TdataFilterItem

TdataFilterItem::TdataFilterItem(Tdata* table, int32_t column)
    : c(table ? &table->getcolumns() : nullptr), data(table) {
  colIndex = column;
  setType(dataFilterTypeOf(table, column));
}

bool TdataFilterItem::passes(int32_t row, Tdata* table) {
  if (!table) return false;
  TdataFilterRows rows(table);
  return TfilterCondition::passes(rows.value(colIndex, row));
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

namespace {

// A condition whose rows the source may find itself: a text equal to a
// non-empty text that is no list.
bool dataFilterSourceMayFind(const TdataFilterItem& c) {
  const bool text = c.ftType != ftInteger && c.ftType != ftFloat && c.ftType != ftDate &&
                    c.ftType != ftDateTime && c.ftType != ftBoolean;
  return text && (c.op == f_equal || c.op == f_numeric_equal) && c.colIndex >= 0 &&
         !c.strValue.empty() && c.strValue.find(c.delimiter) == std::string::npos;
}

} // namespace

bool TdataFilter::search(Tdata* table) {
  const bool was = ffiltered;
  ffiltered = false;
  fList.clear();
  const int32_t n = table ? table->getRecords() : 0;
  // The source narrows the rows of one condition (an SQLite table runs the
  // query); the pre-filter and every condition are then judged on those rows
  // alone: a row outside them fails that condition.
  TdataFilterItem* key = nullptr;
  for (size_t i = 0; i < a.size() && !key; ++i)
    if (dataFilterSourceMayFind(*a[i])) key = a[i].get();
  TiList rows;
  TStrings cells;
  if (key && table->source() &&
      table->source()->rowsMaybeHolding(key->colIndex, key->strValue, rows, cells)) {
    for (size_t k = 0; k < rows.size(); ++k) {
      TfilterValue v;
      v.text = cells[k];
      bool ok = true;
      if (onPreFilter) {
        pendingRow = uint32_t(rows[k]);
        pendingOK = true;
        onPreFilter(this);
        ok = pendingOK;
      }
      for (size_t i = 0; i < a.size() && ok; ++i)
        ok = a[i]->colIndex == key->colIndex ? a[i]->TfilterCondition::passes(v)
                                             : a[i]->passes(rows[k], table);
      if (ok) fList.push_back(rows[k]);
    }
    ffiltered = int32_t(fList.size()) < n;
    if (was != ffiltered && onChange) onChange(this);
    return !fList.empty();
  }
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
  std::vector<size_t> order;
  if (!asNumbers || !dataFilterNumericOrder(table, fList, column, ascending, order)) {
    TdataFilterRows rows(table, true);
    order = filterSortOrder(rows, fList, column, ascending, asNumbers);
  }
  TiList sorted;
  sorted.reserve(order.size());
  for (size_t k : order) sorted.push_back(fList[k]);
  fList = std::move(sorted);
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
  TdataFilterRows rows(fdata);
  fList = filterSelectRows(rows, column, values);
  ffiltered = int32_t(fList.size()) != rows.count();
  if (onChange) onChange(this);
}

int32_t TdataFilter::findRow(int32_t column, const std::string& value) {
  TdataFilterRows rows(fdata);
  return filterFindRow(rows, column, value);
}

void TdataFilter::getMinMax(int32_t column, double& minimum, double& maximum) {
  TdataFilterRows rows(fdata, true);
  filterMinMax(rows, fList, column, minimum, maximum);
}

void TdataFilter::getUniqueValues(int32_t column, TStrings& list) {
  list.clear();
  if (!fdata) return;
  TdataFilterRows rows(fdata, true);
  list = filterUniqueValues(rows, fList, column);
}

void TdataFilter::setAll(int32_t column, const std::string& templ) {
  if (!fdata) return;
  TdataFilterRows rows(fdata);
  filterSetAll(rows, fList, column, templ);
}

} // namespace korvane
