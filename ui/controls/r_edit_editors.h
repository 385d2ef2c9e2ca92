#pragma once
// Small modal editors of the control toolkit: one line of text (TstrEdit),
// "|"-separated lines (TmemoEdit), a coordinate pair (TcoordEdit) and a
// distance previewed at the map's scale (TdistanceEdit); the month calendar
// (Tpickdate2) and the number pop-up (TpickValue); and the dialog that names
// a new attribute column (TnewField). Each is made for one use, run once
// with execute and freed by its caller; Cancel leaves the caller's values
// untouched.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TcomboBox;
class TdateBox;

// ---------------------------------------------------------------------------
// One line of text beside the point that asked. With `simple` the plain box
// (14 points) is used in place of the box with picking buttons.
class TstrEdit : public Tform {
public:
  TstrEdit();
  const char* ClassName() const override { return "TstrEdit"; }

  TeditPlus* edit = nullptr; // owned by the form
  Tedit* simpleEdit = nullptr;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  std::string caption; // bold heading; empty for none
  bool simple = false;
  bool rightaligned = false; // the editor opens with its right edge at the anchor

  // Opens with its left (right when rightaligned) edge at screen x and top at
  // y on s; on OK writes the edited text into s and answers true. Any other
  // end answers false and leaves s as it was.
  bool execute(std::string& s, int32_t x, int32_t y);
  // Anchored one pixel inside the control's top-right corner (bottom-right
  // when rightaligned).
  bool execute(std::string& s, Tcontrol* win);
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// Several lines held as one "|"-separated text, with an optional third
// button that hands the text to onAbort in place of confirming.
class TmemoEdit : public Tform {
public:
  TmemoEdit();
  const char* ClassName() const override { return "TmemoEdit"; }

  TMemoPlus* memo = nullptr; // owned by the form
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  Tbutton* abortBut = nullptr; // shown only with a caption and onAbort
  std::string caption;
  TeditEvent onAbort;

  // On OK writes the memo's text into bartext and answers true; on the third
  // button calls onAbort (bartext untouched) and answers false.
  bool execute(std::string& bartext, int32_t x, int32_t y);
  bool execute(std::string& bartext, Tcontrol* but);
  std::string getBarText() const;
  std::string barText() const { return getBarText(); }
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// An X and a Y ordinate in metres.
class TcoordEdit : public Tform {
public:
  explicit TcoordEdit(Tcontrol* aowner = nullptr);
  const char* ClassName() const override { return "TcoordEdit"; }

  Tedit* xedit = nullptr; // owned by the form
  Tedit* yedit = nullptr;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;

  // Opens at (x, y) kept inside the screen's work area. On OK reads X, then
  // (only when X was a number) Y; answers whether both were numbers. A text
  // that is no number leaves its variable as it was.
  bool execute(double& xd, double& yd, int32_t x, int32_t y);
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// One distance in metres, drawn live as a red bar against a small scale bar
// at mp metres per screen pixel.
class TdistanceEdit : public Tform {
public:
  explicit TdistanceEdit(Tcontrol* aowner = nullptr);
  const char* ClassName() const override { return "TdistanceEdit"; }

  Tedit* dedit = nullptr; // owned by the form
  double mp = 1;          // metres per screen pixel of the map view
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  std::string title; // labels the box

  // On OK answers whether the text is a number, then stored in d.
  bool execute(double& d, double amp, int32_t x, int32_t y);
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// Moves a form of size w x h at (x, y) wholly inside the work area: right and
// bottom edges first, then left and top.
TPoint keepInWorkArea(int32_t x, int32_t y, int32_t w, int32_t h);

// ---------------------------------------------------------------------------
// The month calendar: year row, month row and a grid of day cells, Monday
// first; optionally hour and minute boxes.
class Tpickdate2 : public TmodalControl {
public:
  explicit Tpickdate2(bool withYear = true);
  ~Tpickdate2() override;
  const char* ClassName() const override { return "Tpickdate2"; }

  double fdate = 0;        // the value last given to setDate
  std::vector<TRect> days; // a cell per day, bitmap pixels
  std::unique_ptr<Tbitmap> bm;
  Tedit* yrBox = nullptr; // with the year row only
  Tedit* hrBox = nullptr; // with time only, made on the first setDate
  Tedit* minBox = nullptr;
  int32_t year = 2000, month = 1, day = 1, hour = 12, minute = 0;
  int32_t over = -1; // day cell under the pointer; -1 none
  TcomboBox* monBox = nullptr;
  TZQbutton* yrplus = nullptr;
  TZQbutton* yrminus = nullptr;
  TZQbutton* monPlus = nullptr;
  TZQbutton* monMinus = nullptr;
  bool withTime = false; // set before setDate
  bool withYear = true;

  void setDate(double value);
  // With time the picked hour and minute (seconds 0), else the day at 12:00.
  double getDate() const;
  double date() const { return getDate(); }
  // Draws the month into bm and repaints.
  void drawMonth();
  // Moves by whole months (negative back), wrapping over the year's ends.
  void stepMonth(int32_t delta);
  void stepYear(int32_t delta);
  // The bitmap's left-top on the pop-up.
  TPoint gridOrigin() const;
  // The index of the day cell under a client point; -1 for none.
  int32_t dayAt(int32_t x, int32_t y) const;
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void clampDay();
  void showYear();
  int32_t fh = 0; // arrow size and row height
};

// One number with a caption, optional units and an optional scale bar.
class TpickValue : public TmodalControl {
public:
  TpickValue();
  const char* ClassName() const override { return "TpickValue"; }

  double fvalue = 0;
  Tedit* edit = nullptr; // owned by the pop-up
  int32_t decplaces = 0;
  double scale = 0; // 1:scale of the small scale bar; 0 for none
  std::string units;

  double value() const { return fvalue; }
  void setValue(double v);
  void Paint(Tcanvas& canvas) override;
};

// ---------------------------------------------------------------------------
// The column schema the new column dialog checks names against and adds to.
// Layers above the toolkit implement it over a drawing (which adds the
// column with its default itself) or over a bare schema (which appends the
// column and sets its default).
class TnewFieldTarget {
public:
  virtual ~TnewFieldTarget() = default;
  // True when a column of that name exists, letter case ignored.
  virtual bool hasColumn(const std::string& name) const = 0;
  // Adds a column of the type code (ftString...) with the default text.
  virtual void addColumn(const std::string& name, const std::string& defaultValue,
                         int32_t type) = 0;
};

// The dialog that names a new attribute column, chooses its type and gives
// its default value.
class TnewField : public Tform {
public:
  // On a schema (or drawing): names are checked against it and the column
  // is added on OK. Not owned.
  explicit TnewField(TnewFieldTarget* columns);
  // On a list of names in use: nothing is added; the caller reads the
  // properties back. Not owned.
  explicit TnewField(const std::vector<std::string>* colNames);
  const char* ClassName() const override { return "TnewField"; }

  int32_t ftype;                                   // type code; ftString after construction
  std::string fname;                               // column name
  std::string fdefault;                            // default value as text
  bool fvis = true;                                // whether the column is to be visible
  const std::vector<std::string>* fList = nullptr; // names in use; not owned
  TnewFieldTarget* columns = nullptr;              // not owned
  Tedit* nameedit = nullptr;                       // owned by the form
  Tedit* defEdit = nullptr;
  TcomboBox* typeBox = nullptr;
  TcheckBox* boolBox = nullptr;
  TdateBox* dateBox = nullptr; // date only
  TcheckBox* visBox = nullptr;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  bool withVisible = false;
  // Further names the caller refuses (false: refused); none: any name
  // that is not in use.
  std::function<bool(const std::string& name)> nameAllowed;

  const std::string& name() const { return fname; }
  void setName(const std::string& v) { fname = v; }
  const std::string& defaultvalue() const { return fdefault; }
  void setDefaultvalue(const std::string& v) { fdefault = v; }
  int32_t fieldType() const { return ftype; }
  void setFieldType(int32_t v) { ftype = v; }
  bool visibleField() const { return fvis; }
  void setVisibleField(bool v) { fvis = v; }

  // Shows the dialog at the screen point; true when confirmed (the column has
  // been added, or the properties hold the result).
  bool execute(int32_t x, int32_t y);
  bool execute(Tcontrol* but);
  // Checks the name box: OK enabled and the box green when the name is valid.
  void checkName();
  // The type list's choice: sets ftype and shows its default control.
  void typeChosen();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void build();
  bool fbuilt = false;
};

} // namespace korvane
