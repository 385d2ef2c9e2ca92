#pragma once
// The pick-list dialog of a table column ("Edit pick list"): edits a pick
// list, or makes one from the column's distinct values. OK makes the list
// hold exactly the memo's non-empty lines. Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tdata;

class TpicklistDlg : public TmodalControl {
public:
  TpicklistDlg(Tdata* data, int32_t col);
  ~TpicklistDlg() override;
  const char* ClassName() const override { return "TpicklistDlg"; }

  // Fills the boxes from listName (editing) or the column (creating).
  void prepare();
  bool run(const TRect& at);
  // The list named in the name box becomes the memo's non-empty lines, in
  // their order (duplicates, letter case aside, once); nothing for an empty
  // memo.
  void SaveIt();

  Tdata* data = nullptr;
  int32_t col = 0;
  std::string listName;
  Tedit* nameedit = nullptr;
  TcheckBox* asYouGoBox = nullptr;
  Tmemo* memo = nullptr;

private:
  bool fprepared = false;
  TStrings fnames;
};

} // namespace korvane
