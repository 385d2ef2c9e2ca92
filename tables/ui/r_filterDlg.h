#pragma once
// The filter dialog of a table column ("Filter data"): one row per condition
// the column adds to the table's filter, each with an operator and a value
// typed after the column's data type. It opens with the column's existing
// conditions; conditions are added and removed as the user works, and
// Cancel puts the column's conditions back as they were when it opened.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_DataFilter.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TdataFilter;
class TdataFilterItem;
class TcomboBox;

class TfilterRow : public TZQcontrol {
public:
  TfilterRow(Tcontrol* owner, TdataFilterItem* condition);
  const char* ClassName() const override { return "TfilterRow"; }
  // The value control's text as the user typed it (numbers, text).
  void setValueText(const std::string& text);
  void setOperator(int32_t op);
  void setChecked(bool value);
  void Paint(Tcanvas& canvas) override;

  TdataFilterItem* f = nullptr; // not owned
  TcomboBox* opBox = nullptr;
  Tedit* valueEdit = nullptr;    // text, integer and float conditions
  TcheckBox* valueBox = nullptr; // boolean conditions
  Tbutton* clearBut = nullptr;
  TeditEvent onClear, onChange;

protected:
  void Resize() override;

private:
  void store();
};

class TfilterDlg : public TmodalControl {
public:
  TfilterDlg(TdataFilter* filter, int32_t column);
  ~TfilterDlg() override;
  const char* ClassName() const override { return "TfilterDlg"; }

  // "Add filter": a new condition (equals) and its row.
  TfilterRow* addCondition();
  // A row's "Clear filter": its condition leaves the filter.
  void clearRow(TfilterRow* row);
  // Puts the column's conditions back as they were when the dialog opened.
  void restore();
  // Shows the dialog at a box; Cancel restores. True for OK.
  bool run(const TRect& at);

  TdataFilter* filter = nullptr;
  int32_t column = 0;
  std::vector<TfilterRow*> rows;
  Tbutton* addBut = nullptr;

private:
  void layout();
  std::vector<TfilterCondition> fsaved;
};

} // namespace korvane
