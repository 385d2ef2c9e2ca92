#pragma once
// The attribute-table filter: which source rows of a `Tdata` are shown and in
// which order. `TdataFilter` keeps the visible rows (`fList`), rebuilds them
// from column conditions (`TdataFilterItem`), sorts them by a column and
// writes them to a new file. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_DataFilter.h"
#include "storage/r_dataBase.h"

namespace korvane {

class TdataFilter;

// One condition on a column of a table: a schema column (0 and up) or a
// built-in column of a drawing (negative code), with the rules of
// TfilterCondition.
class TdataFilterItem : public TfilterCondition {
public:
  TdataFilterItem(Tdata* table, int32_t column);
  // Whether a source row of `table` (the condition's own table when none)
  // satisfies the condition.
  bool passes(int32_t row, Tdata* table);
  bool passes(int32_t row) { return passes(row, data); }

  Tcolumns* c = nullptr; // the table's schema when the condition was made; not owned
  Tdata* data = nullptr; // the filter's table; not owned
};

class TdataFilter {
public:
  using Tevent = std::function<void(TdataFilter* sender)>;

  TdataFilter() = default;
  ~TdataFilter();
  TdataFilter(const TdataFilter&) = delete;
  TdataFilter& operator=(const TdataFilter&) = delete;

  // Takes the table (not owned) and shows every row.
  void setData(Tdata* table);
  Tdata* data() const { return fdata; }
  const TiList& selected() const { return fList; }
  bool filtered() const { return ffiltered; }
  int32_t count() const { return int32_t(a.size()); }
  TdataFilterItem* getItem(int32_t index) const { return a[size_t(index)].get(); }

  // A new condition on a column (operator f_equal); the caller sets op and
  // the criterion, then searches.
  TdataFilterItem* add(int32_t column);
  void delete_(int32_t index);
  void delete_(TdataFilterItem* item);
  void clearFilterOnly();
  // Frees the conditions; the list becomes every source row in order.
  void clearFilterAndSelectAll();
  void clearFilterOnCol(int32_t column);
  // Rebuilds the list from the rows that pass every condition; true when a
  // row is visible. The table searched may be another than the filter's own.
  bool search();
  bool search(Tdata* table);
  // Keeps the list in step after the view inserted source row `row` (-1: a
  // row appended to an SQLite table).
  void insertRow(int32_t row);
  // Reorders the list by a column; asNumbers compares numbers and falls back
  // to text as soon as a non-empty text is not a number.
  void SortSelection(int32_t column, bool ascending, bool asNumbers);
  void SortSelection(Tdata* table, int32_t column, bool ascending, bool asNumbers);
  // Writes the visible rows in list order to a new file (".dra" for a
  // drawing; ".dbf" or ".csv" for dBase and CSV tables). False when no row is
  // visible, the kind has no extract or writing failed.
  bool makeExtract(const std::string& target, const std::string& sheet = "");

  // Sets the column (a schema column, or a drawing's caption, z, id or
  // style number) of every visible row to the template with its fields
  // expanded (filterSetAll).
  void setAll(int32_t column, const std::string& templ);
  // Whether a condition of the filter is on the column.
  bool colIsFiltered(int32_t column) const;
  // Narrows the visible list to the rows passing every condition, from the
  // last to the first; true when a row is left.
  bool searchFromSelection();
  bool searchFromSelection(Tdata* table);
  // The list becomes every source row whose text in the column is one of
  // the values.
  void selectRows(int32_t column, const TStrings& values);
  // The first source row whose text in the column equals the value; -1 when none.
  int32_t findRow(int32_t column, const std::string& value);
  // The smallest and largest value of a numeric column (integer, float or a
  // built-in measure) over the visible rows; 0 and 0 for other columns.
  void getMinMax(int32_t column, double& minimum, double& maximum);
  // The distinct texts of the column over the visible rows: numbers in
  // ascending order (no decimals when all are whole, else 3) when every text
  // is one, else sorted as text ignoring case.
  void getUniqueValues(int32_t column, TStrings& list);

  std::vector<std::unique_ptr<TdataFilterItem>> a; // the conditions
  TiList fList;                                    // visible source rows in display order
  Tdata* fdata = nullptr;                          // the table; not owned
  bool ffiltered = false;                          // the list is not every row in source order
  Tevent onPreFilter;                              // per row before the conditions
  Tevent onChange;                                 // list reset, sorted, or filtered changed
  uint32_t pendingRow = 0;                         // during onPreFilter: the row under test
  bool pendingOK = false;                          // during onPreFilter: clear to leave the row out
};

} // namespace korvane
