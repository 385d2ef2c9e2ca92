#pragma once
// The attribute setter "Attribute to set": writes one column of many
// drawing objects or table rows in one go. Each value is put together from
// terms, each from a source (nothing, a serial number, a constant, the
// object's caption, id, style number or style name, its area, or another
// column): up to six terms end to end for a text column, two terms with an
// arithmetic operator for a number column, one term otherwise. Main thread
// only.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumns;
class Tdata;
class Tgob;
class TgobArray;
class TcomboBox;
class TmicroStyle;

// Value sources of a term (besides the columns, which are their index).
constexpr int32_t att_serial = -98, att_constant = -97;
// The operators of a number target.
constexpr int32_t op_add = 1, op_subtract = 2, op_multiply = 3, op_divide = 4;

class TattEdit : public TmodalControl {
public:
  TattEdit(TgobArray* g, Tcolumns* columns, int32_t index, TmicroStyle* ms);
  ~TattEdit() override;
  const char* ClassName() const override { return "TattEdit"; }

  // Runs the pop-up at a screen point; true for "Apply".
  bool run(int32_t x, int32_t y);
  // Chooses a source (or, in the operator row, an operator) by id in a row,
  // as the user does; the value box of a serial number or constant takes
  // `value`.
  void choose(int32_t row, int32_t id, const std::string& value = std::string());
  // "Apply" is offered: some term has a source.
  bool canApply() const;

  // Every object (or only those selected) with its position as the
  // visible-row number; failures are logged and counted, the others go on.
  int32_t apply(TgobArray& g, bool selectedOnly = false);
  bool apply(Tgob& ob, int32_t visrow);
  // One row of a table: visible-row number and source row.
  bool apply(Tdata& data, int32_t visrow, int32_t row);

  // The value a term gives for an object or a table row.
  std::string termValue(int32_t row, Tgob* ob, Tdata* data, int32_t visrow, int32_t srcRow,
                        bool objectSerial);
  std::string objectValue(Tgob& ob, int32_t visrow, bool serialFromIndex);

  TmicroStyle* ms = nullptr;
  std::string name;
  TgobArray* g = nullptr;
  Tcolumns* columns = nullptr;
  int32_t index = 0, decplaces = 0, ftType = 1;
  int32_t rowCount = 1; // 6 text, 3 number (term, operator, term), else 1
  std::vector<TcomboBox*> box;
  std::vector<Tedit*> edit;
  std::string err2; // the cause of the last failed row

  void Paint(Tcanvas& canvas) override;

private:
  void layout();
  void update();
  bool isNumber() const { return ftType == ftInteger || ftType == ftFloat; }
  int32_t sourceOf(int32_t row) const;
};

} // namespace korvane
