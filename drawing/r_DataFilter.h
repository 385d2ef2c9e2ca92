#pragma once
// The drawing attribute filter: conditions (`TfilterItem`) on attribute and
// built-in columns of one drawing's objects, and `TgobFilter`, which finds the
// objects that pass them all (as slot indexes and as a drawing that borrows
// the objects). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

// Comparison operators of attribute conditions.
constexpr int32_t f_contains = 1;
constexpr int32_t f_equal = 4;
constexpr int32_t f_not_equal = 5;
constexpr int32_t f_numeric_equal = 10;
constexpr int32_t f_numeric_greater = 11;
constexpr int32_t f_numeric_greater_or_equal = 12;
constexpr int32_t f_numeric_lesser = 13;
constexpr int32_t f_numeric_lesser_or_equal = 14;

// Whether `value` stands in relation `op` to the criterion `crit`: equal
// (f_equal, f_numeric_equal), not equal, greater, greater or equal, less, less
// or equal. Any other operator (f_contains) passes every value. Integers and
// booleans (0 and 1) compare exactly as doubles. The one comparison of the
// drawing's and the tables' filters.
bool compareFilterValue(int32_t op, double value, double crit);

// One condition on a column of a drawing's objects.
class TfilterItem : public TzqObject {
public:
  // A condition on the column `code` of the drawing (none: no schema).
  TfilterItem(TgobArray* g, int32_t code);
  const char* moduleName() const override { return "r_Data"; }
  bool passes(Tgob& ob);

  int32_t ftType = ftString; // value type: ftString, ftInteger, ftBoolean, ftFloat; others as text
  Tcolumns* c = nullptr;     // the drawing's schema, not owned
  int32_t colIndex = 0;      // column code
  char delimiter = ',';      // separator of value lists
  std::string strValue;      // text criterion; source of value lists
  double dValue = 0;
  bool bValue = false;
  int32_t iValue = 0;
  int32_t op = f_equal;
};

class TgobFilter : public TzqObject {
public:
  explicit TgobFilter(TgobArray* g = nullptr);
  ~TgobFilter() override;
  const char* moduleName() const override { return "r_Data"; }

  TgobArray* g() const { return fg; }
  void setG(TgobArray* g);
  // Frees the conditions; the result becomes every object of the drawing.
  void clear();
  TfilterItem* add(int32_t code);
  // Conditions from criteria lines: column name, "=", operator token, blank, value.
  void setFilter(const TStrings& lines);
  bool search();
  void SelectSelection();
  // Removes the row-th passing object from the result and deletes it from the drawing.
  void delete_(int32_t row);
  void setAll(int32_t column, const std::string& value);
  void saveSelection(TgobArray& target);
  const TStrings& fields();

  // Lookups and order over the passing objects, as the attribute-table
  // filter gives them over visible rows. A column is an attribute index or
  // a built-in code (col_*).
  // Reorders the passing objects (selected and selG alike) by a column.
  // asNumbers compares numbers (text that is not one, once not empty, turns
  // the whole sort into a text sort, case ignored); equal keys keep their
  // order in both directions.
  void Sort(int32_t column, bool ascending, bool asNumbers);
  // As numbers unless the column is a text column.
  void Sort(int32_t column, bool ascending);
  void Sort(int32_t column) { Sort(column, true); }
  // The smallest and largest value of a numeric column (integer or floating
  // point attribute, style number, object type or a measure) over the
  // passing objects; 0 and 0 for other columns or no objects.
  void getMinMax(int32_t column, double& minimum, double& maximum);
  // The slot of the first object of the drawing whose text in the column
  // (gobValue) equals the value; -1 when none.
  int32_t findRow(int32_t column, const std::string& value);
  // The result becomes every object of the drawing whose text in the column
  // is one of the values.
  void selectRows(int32_t column, const TStrings& values);
  // The distinct texts of the column over the passing objects (measures
  // with 2 decimals): in ascending numeric order when every text is a number
  // (no decimals when all are whole, else 3), else sorted ignoring case.
  void getUniqueValues(int32_t column, TStrings& list);

  TgobArray* fg = nullptr;
  TStrings ffields;
  std::vector<std::unique_ptr<TfilterItem>> a;
  TiList selected;                 // slots of the passing objects, ascending
  std::unique_ptr<TgobArray> selG; // the passing objects, borrowed
  bool selectionOnly = false;
  bool invert = false;
};

// A row's key when a filter sorts: its text, and its number when it has one.
struct TsortKey {
  size_t place = 0; // the row's place (or row number) before sorting
  std::string text;
  double number = 0;
  bool isNumber = false;
};
// Reads key.text as a value of a column of `type`: integers, booleans and
// reals become numbers with their text in standard form ("yes" or "no" for
// booleans); other types are numbers only when the text reads as one.
void readSortKey(TsortKey& key, int32_t type);
// True when the keys are to sort by number: `asNumbers` and every key a
// number or empty (empty keys are then given the lowest number); false as
// soon as one text is no number.
bool sortKeysByNumber(std::vector<TsortKey>& keys, bool asNumbers);

// The distinct values among `texts`: in ascending numeric order when every
// text is a number (written without decimals when all are whole, else with 3),
// else the texts sorted ignoring case. Shared by the drawing's and the
// tables' filters.
TStrings uniqueValueList(TStrings texts);

} // namespace korvane
