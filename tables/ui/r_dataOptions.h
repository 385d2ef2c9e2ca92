#pragma once
// The data options dialog (TdataOptions): which built-in object values an
// attribute form or table shows beside the attribute columns, how some of
// them show, and which columns show. Options are kept per group: "data
// options" for the live layer and the object edit panel, the data file's
// name otherwise. Each click takes effect and is stored at once.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumns;
class TdataEntry;
class TZQini;

// Reads one option for a group: for "data options" section "live field
// options" of the column settings ("yes" unless stored otherwise; "no" for
// "ZQ:stylename" and "ZQ:datafirst"), for any other group the column
// settings of the group with their fall-backs.
bool dataOption(const std::string& group, const std::string& key, TStrings* fieldOptions = nullptr);
// Stores one option: as a column setting of the group and, for the group
// "data options", also in "live field options".
void storeDataOption(const std::string& group, const std::string& key, bool checked,
                     TStrings* fieldOptions = nullptr);
// The live layer's default fields in the section "live" ("field:ZQ:" and a
// built-in column's number) stand for the same options of "data options":
// an option stored in "live field options" counts first, then the default
// field. These read ("yes", "no" or empty) and write the option of a
// built-in column number in the column settings file.
std::string liveFieldOption(TZQini& ini, int32_t number);
void mirrorLiveFieldOption(TZQini& ini, int32_t number, bool shown);

class TdataOptions : public TmodalControl {
public:
  // Every argument may be none or empty: without a form the dialog edits
  // only the stored options (and shows "show user-defined fields first").
  TdataOptions(TdataEntry* dataEntry, TStrings* fieldOptions, const std::string& group,
               Tcolumns* columns);
  ~TdataOptions() override;
  const char* ClassName() const override { return "TdataOptions"; }

  // The option key a box stands for; empty for none of them.
  std::string keyOf(const TcheckBox* box) const;
  // A click on a box or the column list (as the user makes it).
  void doClick(void* sender);

  std::string fgroup;
  TdataEntry* de = nullptr;
  TStrings* fieldOptions = nullptr;
  Tcolumns* fcolumns = nullptr;
  TlistBox* listBox = nullptr;
  Tbutton* allBut = nullptr;
  Tbutton* noneBut = nullptr;
  TcheckBox *typeBox = nullptr, *idBox = nullptr, *styleBox = nullptr, *stylenameBox = nullptr,
            *capBox = nullptr, *multiBox = nullptr, *areaBox = nullptr, *haBox = nullptr,
            *acreBox = nullptr, *lenBox = nullptr, *beforeBox = nullptr;

private:
  void doPreShow();
  void syncEnabled();
  void storeColumns();
  std::vector<TcheckBox*> order() const;
};

} // namespace korvane
