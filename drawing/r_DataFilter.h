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

  TgobArray* fg = nullptr;
  TStrings ffields;
  std::vector<std::unique_ptr<TfilterItem>> a;
  TiList selected;                 // slots of the passing objects, ascending
  std::unique_ptr<TgobArray> selG; // the passing objects, borrowed
  bool selectionOnly = false;
  bool invert = false;
};

} // namespace korvane
