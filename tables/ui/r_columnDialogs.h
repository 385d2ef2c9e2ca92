#pragma once
// The small editors of the attribute table family: the multi-line editor
// that opens over a cell or a form row (TmultiLine), and the pop-ups that
// ask for a new column name (TnameCol), a number of decimal places
// (TplacesCol) and a whole new column (TnewCol). Each box of a pop-up has
// its caption to its left; a name box starts empty.
//
// A name is accepted only when no column has it as the source will store
// it: for a dBase table upper-cased, blanks made "_" and cut to the field
// name length, so that "population_2011" and "population_2021" are one name
// there. A new column's default must suit its type (a whole number, a
// number, a date).
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumns;
class TcomboBox;

class TmultiLine : public TZQcontrol {
public:
  explicit TmultiLine(Tcontrol* owner);
  ~TmultiLine() override;
  const char* ClassName() const override { return "TmultiLine"; }

  // The lines joined with "|"; set: a "|"-separated text as lines.
  std::string barText() const;
  void setBarText(const std::string& text);
  Tmemo* memo = nullptr;
  int32_t hit = 0;
  TRect closeBox;
  // The close cross was clicked; none: the editor hides itself.
  TeditEvent onCloseEdit;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

// The name as a source of `fileType` stores it (file_dbf: upper case,
// blanks as "_", at most ten characters); other kinds keep it as typed.
std::string storedColumnName(const std::string& name, int32_t fileType);
// Whether `name` is a new column name for `columns` in a source of
// `fileType`: not empty, not "?", and no column with the same stored name,
// letter case aside.
bool columnNameFree(const std::string& name, const Tcolumns* columns, int32_t fileType);
// Whether `text` (blanks at its edges aside) is a whole number and nothing
// else; `out` takes it.
bool wholeNumberText(const std::string& text, int64_t& out);
// Whether `text` is a default a column of type `fttype` can hold (empty is
// always allowed): a whole number for integers, a number for decimals, a
// date for dates, anything for the others.
bool columnDefaultFits(const std::string& text, int32_t fttype);

class TnameCol : public TmodalControl {
public:
  explicit TnameCol(Tcolumns* columns, int32_t fileType = 0);
  ~TnameCol() override;
  const char* ClassName() const override { return "TnameCol"; }
  bool execute(const TRect& r);
  // The box's text changed (also the typing of the user).
  void doChange();
  void Paint(Tcanvas& canvas) override;

  Tedit* edit = nullptr;
  Tcolumns* columns = nullptr; // not owned
  int32_t fileType = 0;
  std::string newname;
  bool valid() const { return fvalid; }

private:
  bool fvalid = false;
};

class TplacesCol : public TmodalControl {
public:
  TplacesCol();
  ~TplacesCol() override;
  const char* ClassName() const override { return "TplacesCol"; }
  // Opens with `places` chosen; on OK the chosen number is written back.
  bool execute(const TRect& r, int32_t& places);
  void Paint(Tcanvas& canvas) override;

  TcomboBox* placesBox = nullptr;
};

class TnewCol : public TmodalControl {
public:
  TnewCol(Tcontrol* owner, Tcolumns* columns);
  ~TnewCol() override;
  const char* ClassName() const override { return "TnewCol"; }
  bool execute(const TRect& r);
  // Fills the type and places boxes (before the pop-up shows).
  void prepare();
  void doChange(void* sender);
  void Paint(Tcanvas& canvas) override;
  // The name and the default both acceptable: OK is enabled.
  bool valid() const { return fnameValid && fdefaultValid; }

  Tedit* edit = nullptr;
  Tedit* defEdit = nullptr;
  TcomboBox* typeBox = nullptr;
  TcomboBox* placesBox = nullptr;
  Tcolumns* columns = nullptr; // not owned
  int32_t fileType = 0;
  int32_t fttype = 1;
  int32_t decplaces = 2;
  std::string newname;
  std::string default_;

private:
  void update();
  bool fnameValid = false, fdefaultValid = true;
  bool fsetting = false;
};

} // namespace korvane
