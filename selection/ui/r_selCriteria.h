#pragma once
// Selection criteria: one criterion row (TgobSelectItem) of a criteria list,
// a column of a drawing (an attribute column or a built-in value), an
// operator and a typed or chosen value, which fills one condition of the
// drawing's attribute filter; and the criteria file, a settings file with a
// "settings" section and one "criterion <n>" section per row.
//
// A criterion that cannot be evaluated as the user means it is marked in
// its row (`problem`) and fills no condition: a number column whose value
// text is no number (an empty one included), and a column the drawing does
// not have (a file made for another drawing), shown by the column's name.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TgobArray;
class TgobFilter;
class Tgob;
class TfilterItem;
class TZQini;
class TcomboBox;
class TeditPlus;
class Tbutton;

// The column code of the manual criterion (the objects picked by hand).
constexpr int32_t manual_select = -20;
// The most criteria a criteria file may hold; a file with more is refused.
constexpr int32_t kMaxCriteria = 200;

// What a criterion row holds, without its controls: read and written by
// the criteria file and shown by the row.
struct TselCriterion {
  int32_t colIndex = -2;   // attribute index, built-in code, or manual_select
  int32_t op = 4;          // f_equal
  int32_t option = 0;      // chosen option id (object type, yes = 1 / no = 0)
  std::string value;       // the value text as the user typed it
  std::string missingName; // set: the drawing has no such column (shown by this name)
};

class TgobSelectItem : public TZQcontrol {
public:
  explicit TgobSelectItem(Tcontrol* owner);
  ~TgobSelectItem() override;
  const char* ClassName() const override { return "TgobSelectItem"; }
  const char* moduleName() const override { return "r_selCriteria"; }

  // Binds the drawing whose columns are offered (none: nothing offered) and
  // chooses the first column, "style number", as a user's choice would. A
  // manual criterion is only laid out.
  void setG(TgobArray* drawing);
  // The user chose the column of `code` (an attribute index or a built-in
  // code): operators and options are refilled, the value text kept;
  // onChangeAtt then onSizechange.
  void chooseColumn(int32_t code);
  // The operator and option chosen; unknown ids leave the current choice.
  void setOperator(int32_t id);
  void setOption(int32_t id);
  // Sets the value text; raises onChange only when asked.
  void setValue(const std::string& text, bool raise = false);
  int32_t chosenOperator() const;
  int32_t chosenOption() const;
  std::string valueText() const;
  bool operatorShown() const;
  bool optionShown() const;
  bool valueShown() const;
  // The operator and option ids offered now, in display order.
  std::vector<int32_t> operatorsOffered() const;
  std::vector<int32_t> optionsOffered() const;

  // Why the criterion cannot be evaluated ("" when it can): its column is
  // missing, or its number value is no number.
  std::string problem() const;
  // Fills the filter condition; false (condition untouched) while problem()
  // is not empty.
  bool apply(TfilterItem& item) const;
  // The section of a criteria file: "column index", "column name" for an
  // attribute column, "operator", "value" (floats with "."), "option" while
  // options are offered.
  void savetoIni(TZQini& ini, const std::string& section) const;
  // Reads the section; `dotDecimals`: float values in the file use "." and
  // "," between list items (the file says so in "settings"). Raises no
  // onChange.
  void loadfromini(TZQini& ini, const std::string& section, bool dotDecimals);
  TselCriterion state() const;

  void Paint(Tcanvas& canvas) override;
  void doResize();
  void doClick(Tcontrol* sender);

  uint32_t manualCnt = 0;           // manual criterion: the objects picked by hand
  TgobArray* g = nullptr;           // not owned
  TcomboBox* attBox = nullptr;      // child
  TcomboBox* optBox = nullptr;      // child
  TcomboBox* operatorBox = nullptr; // child
  TeditPlus* valEdit = nullptr;     // child
  Tbutton* delBut = nullptr;        // child, "Clear"
  int32_t colIndex = -2;
  int32_t fttype = 3;      // ftInteger
  std::string missingName; // the missing column's name; empty when present
  std::function<void(TgobSelectItem*)> onDelete, onChangeAtt, onChange, onSizechange;
  // Return or Tab in the value box: the value as typed is to be applied.
  std::function<void(TgobSelectItem*)> onApply;

protected:
  void Resize() override { doResize(); }

private:
  void populate();
  bool loading = false;
};

// The type of a built-in or attribute column of the drawing (ftString for
// none); the captions of the built-in columns in list order.
int32_t criterionColumnType(TgobArray* g, int32_t code);
// The list delimiter of a float column's value for the user's separator.
char criterionDelimiter(int32_t fttype);

// Writes a whole criteria file: emptied, "settings" ("invert" = "yes" when
// inverted, "decimal separator" = "."), then each row in order. False when
// it cannot be stored (cause in error).
bool saveCriteriaFile(const std::string& filename, const std::vector<TgobSelectItem*>& rows,
                      bool invert, std::string& error);
// Reads the "criterion " sections of a criteria file in file order into
// `out` (at most kMaxCriteria; more refuse the file) and "settings"
// "invert". False, `out` untouched, when the file is missing, unreadable,
// has no criterion section or too many; the cause in error.
struct TcriteriaFile {
  std::vector<std::string> sections; // "criterion <n>" section names in file order
  bool invert = false;
  bool dotDecimals = false; // the file says its floats use "."
};
bool readCriteriaFile(TZQini& ini, TcriteriaFile& out, std::string& error);

// The one evaluation of a criteria list, shared by every page that holds
// one. The objects of `manual` (the hand-picked set; empty: none) restrict
// the search; each row but the manual criterion and rows whose column the
// drawing lacks fills one condition, in row order; `invert` gives the
// objects that do not pass. `result` receives the passing objects in
// drawing order and `conditions` the number of conditions filled. False,
// nothing evaluated and `error` naming the row's problem, while a row's
// number value is no number. Every object of `g` is left gob_normal; the
// objects' index and uid are never touched.
bool evaluateCriteria(TgobArray& g, const std::vector<Tgob*>& manual,
                      const std::vector<TgobSelectItem*>& rows, bool invert, TgobFilter& filter,
                      std::vector<Tgob*>& result, int32_t& conditions, std::string& error);

} // namespace korvane
