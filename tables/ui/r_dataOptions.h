#pragma once
// The data options dialog (TdataOptions): which built-in object values an
// attribute form or table shows beside the attribute columns, how some of
// them show, and which columns show, for one group of the stored data
// options (tables/r_dataOptionStore.h). Each click takes effect and is
// stored at once.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "tables/r_dataOptionStore.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumns;
class TdataEntry;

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
