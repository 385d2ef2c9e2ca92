#pragma once
// The attribute filter engine and the drawing attribute filter. The engine is
// the one rule set of every filter of the program: a condition
// (`TfilterCondition`) on a column of rows (`TfilterRows`: a drawing's
// objects here, a table's rows in storage/r_tableFilter.h), and the order,
// lookups and column setting over a list of rows. The drawing filter:
// conditions (`TfilterItem`) on attribute and built-in columns of one
// drawing's objects, and `TgobFilter`, which finds the objects that pass them
// all (as slot indexes and as a drawing that borrows the objects). Main
// thread only.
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
// booleans (0 and 1) compare exactly as doubles.
bool compareFilterValue(int32_t op, double value, double crit);

// ---- the engine -----------------------------------------------------------

// The value of one row in one column for a condition or a sort.
struct TfilterValue {
  std::string text;      // the cell's text; for the object type its word
  double number = 0;     // a built-in count or measure of the row's object
  bool isNumber = false; // number holds the value (built-in columns)
  bool none = false;     // a built-in column of a row without an object: no value
};

// The value type of a built-in column of a drawing (col_*): integer for the
// serial, object type and style number, floating point for the measures
// and z, text for the rest.
int32_t builtinFilterType(int32_t code);
// A date cell as days since 30 December 1899: a number as it stands, an SQL
// date or date-time ("2024-03-05 10:00:00"), or "year month day" with the
// month's name or number; 0 (no date) for any other text.
double filterDate(const std::string& text);
// The value of an object in a column: built-in columns from the object,
// attribute columns their text as Tgob::getcol gives it.
TfilterValue gobFilterValue(Tgob& ob, int32_t column);

// The rows a filter works on, by row number from 0.
class TfilterRows {
public:
  virtual ~TfilterRows() = default;
  virtual int32_t count() = 0;
  // The value type of a column (ftString for a column there is not).
  virtual int32_t type(int32_t column) = 0;
  // The object of a row of a drawing; none for rows of other tables.
  virtual Tgob* object(int32_t row) = 0;
  // A cell's text as lookups, value lists and templates take it (built-in
  // measures with 2 decimals).
  virtual std::string text(int32_t column, int32_t row) = 0;
  // An attribute column by name, case ignored; -1 when there is none.
  virtual int32_t indexOf(const std::string& name) = 0;
  virtual void setText(int32_t column, int32_t row, const std::string& text) = 0;
  // Whether the row holds anything (a drawing's empty slot does not): lookups,
  // value lists and the minimum and maximum pass over rows that do not.
  virtual bool exists(int32_t) { return true; }
  // The value of a row for a condition: built-in columns (negative codes
  // but the style name) from the row's object, others from their text.
  virtual TfilterValue value(int32_t column, int32_t row);
};

// One condition on a column: the rule set of every filter.
//   Value lists: with f_equal, f_numeric_equal or f_not_equal, a criterion
//     text holding the delimiter ("," or, for a floating-point column while
//     the decimal separator is ",", ";") is a list of items (Tos::GetnextEx:
//     blanks trimmed, double quotes removed, so a quoted item may hold the
//     delimiter); the condition passes when any item equals the value (none,
//     for f_not_equal). Boolean columns take no lists.
//   Numbers are read with either "." or "," as decimal point
//     (Tos::StrToDoubleUK), whole numbers with Tos::StrToInt, both 0 when
//     the text is no number; dates with filterDate, and a row without a date
//     fails every date condition.
//   Integer, floating point and date: the six comparisons; f_contains passes.
//   Boolean: equal and not equal; any other operator passes.
//   Text (every other type): contains (case-sensitive; an empty criterion
//     is found nowhere), equal, not equal, and the four orderings comparing
//     both texts read as numbers.
struct TfilterCondition {
  int32_t ftType =
      ftString; // value type: ftInteger, ftBoolean, ftFloat, ftDate, ftDateTime; others text
  int32_t colIndex = 0; // column code
  char delimiter = ','; // separator of value lists
  std::string strValue; // text criterion; source of value lists
  double dValue = 0;    // criterion of floating-point and date columns
  bool bValue = false;  // criterion of boolean columns
  int32_t iValue = 0;   // criterion of integer columns
  int32_t op = f_equal;

  // Sets the type and the delimiter it takes.
  void setType(int32_t type);
  // Sets the criterion of the condition's type from a text (a text column's
  // criterion loses its single quotes); strValue keeps the text for lists.
  void setCriterion(const std::string& text);
  bool passes(const TfilterValue& v) const;
};

// The places (0 to rows.size() - 1) of `rows` in the order of a column:
// by number when asNumbers (or for a date column) and every value is a
// number or empty (empty values lowest), else by text ignoring case; equal
// keys keep their order in both directions.
std::vector<size_t> filterSortOrder(TfilterRows& src, const TiList& rows, int32_t column,
                                    bool ascending, bool asNumbers);
// The smallest and largest value of an integer or floating-point column over
// the rows; 0 and 0 for other columns or no rows.
void filterMinMax(TfilterRows& src, const TiList& rows, int32_t column, double& minimum,
                  double& maximum);
// The first row of src whose text in the column equals the value; -1 when none.
int32_t filterFindRow(TfilterRows& src, int32_t column, const std::string& value);
// Every row of src whose text in the column is one of the values.
TiList filterSelectRows(TfilterRows& src, int32_t column, const TStrings& values);
// The distinct texts of the column over the rows (uniqueValueList).
TStrings filterUniqueValues(TfilterRows& src, const TiList& rows, int32_t column);
// Sets the column of each row to the template with its fields expanded, left
// to right and once each: "[#]" the row's place in the list (from 0),
// "[#+n]" and "[#-n]" that place plus or minus n, "[#area]" and
// "[#hectares]" the object's area in square metres or hectares with 2
// decimals, "[name]" the row's text of that column (for drawings also
// "caption", "id" and "style number"); other fields stay as written.
void filterSetAll(TfilterRows& src, const TiList& rows, int32_t column, const std::string& templ);

// ---- the drawing filter ---------------------------------------------------

// One condition on a column of a drawing's objects.
class TfilterItem : public TzqObject, public TfilterCondition {
public:
  // A condition on the column `code` of the drawing (none: no schema).
  TfilterItem(TgobArray* g, int32_t code);
  const char* moduleName() const override { return "r_Data"; }
  bool passes(Tgob& ob);

  Tcolumns* c = nullptr; // the drawing's schema, not owned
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
  // Sets the column of every passing object to the template with its
  // fields expanded (filterSetAll): the caption, z, id, style number or an
  // attribute column.
  void setAll(int32_t column, const std::string& templ);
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
