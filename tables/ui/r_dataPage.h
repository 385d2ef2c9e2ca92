#pragma once
// The attribute table view on the program's side pages: the data page that
// holds one view (TdataPage), the panel with "Choose database" and "Clear
// filters" that drives it (TdataControl), the small window that asks for a
// workbook's sheet (TChooseTable). Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TdataTable;
class TsideItem;
namespace r_edit {
class TopenFileButton;
}

class TdataPage : public TZQcontrol {
public:
  explicit TdataPage(Tcontrol* owner);
  ~TdataPage() override;
  const char* ClassName() const override { return "TdataPage"; }
  // 21: clear filters.
  void doCommand(int32_t id);
  TdataTable* table = nullptr; // a child

protected:
  void Resize() override;
};

class TdataControl : public TZQcontrol {
public:
  explicit TdataControl(Tcontrol* owner);
  ~TdataControl() override;
  const char* ClassName() const override { return "TdataControl"; }
  // A file chosen with "Choose database" ("file|table" names its sheet).
  void open(const std::string& result);
  void updateButtons();
  void layout();

  r_edit::TopenFileButton* dataBut = nullptr;
  Tbutton* clearBut = nullptr;
  std::string fname;
  TsideItem* si = nullptr;
  TdataTable* table = nullptr;
  TdataPage* dataPage = nullptr;
  // Asks for a workbook's sheet; the table chooser by default.
  std::function<bool(const std::string& workbook, std::string& sheet)> askSheet;

protected:
  void Resize() override;
};

class TChooseTable : public TmodalControl {
public:
  explicit TChooseTable(const std::string& workbook);
  const char* ClassName() const override { return "TChooseTable"; }
  bool run();
  void Paint(Tcanvas& canvas) override;
  std::string fname, tablename;
  TlistBox* listBox = nullptr;
};

} // namespace korvane
