#pragma once
// The Utilities tab's Databases section (TdataPanel): opens the attributes of
// a drawing file, a dBase table, a CSV file or a workbook sheet in the tab's
// table view, writes edits back, exports all or the filtered rows, deletes
// columns and strips a drawing's user-defined attributes. Unwritten edits are
// never dropped or written without the user's word; every file a command
// writes goes under a temporary name renamed over the target when complete.
// The column picker (TcolumnDlg) ticks the columns to keep.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tcolumns;
class TdataExportOptions;
class TdataPage;
class TdelayedOwner;
class TgobArray;
class TsidePage;
class Tview;
class TviewPanel;
class TdataTable;
class TviewScroll;

// Row ids of the menu.
constexpr int32_t dp_edit = 1, dp_clear = 2, dp_update = 3, dp_export = 4, dp_deleteColumns = 5,
                  dp_exportAtt = 10, dp_importAtt = 11, dp_updateField = 12, dp_close = 13,
                  dp_removeAtt = 14;

// Writes `target` through `write`, which is handed a temporary name beside
// it with the same extension (a platform::TsaveFile's); the temporary file
// is renamed over the target once written, with the files the writer put
// beside it under the same stem (a table's ".cpg", a drawing's index), and
// removed with them when the write fails or writes nothing. A dBase table
// written without a ".cpg" drops the old table's. False with the cause in
// `why` (the target untouched).
bool dataWriteReplacing(const std::string& target,
                        const std::function<bool(const std::string& tmp, std::string& why)>& write,
                        std::string& why);

// Empties the column schema and every object's attribute values of the
// drawing file `file`, rewriting it through a temporary file. `fields`
// receives the number of user fields it had. False with the cause in `why`
// (the file as it was).
bool dataRemoveUserAttributes(const std::string& file, std::string& why);
// The number of user fields of a drawing file, -1 when it cannot be read.
int32_t dataUserFieldCount(const std::string& file);

// Tick the columns to keep: a check list of the columns, all ticked, with a
// select/deselect button; OK returns 1.
class TcolumnDlg : public TmodalControl {
public:
  explicit TcolumnDlg(Tcolumns& columns);
  const char* ClassName() const override { return "TcolumnDlg"; }
  // The positions of the unticked columns.
  std::vector<int32_t> columnsToBeDeleted() const;
  void doClick();

  TlistBox* listBox = nullptr;
  Tbutton* allBut = nullptr;
};

class TdataPanel : public Tsidemenu {
public:
  explicit TdataPanel(Tcontrol* owner);
  ~TdataPanel() override;
  const char* ClassName() const override { return "TdataPanel"; }
  const char* moduleName() const override { return "r_dataPanel"; }

  void RefreshMenu();
  void doDataChanged();
  void doFilter();
  void doClick(Tcontrol* sender);
  // The table view is made by the Utilities page and handed over here.
  void setDataPage(TdataPage* page);
  TdataTable* table() const;
  // Closes the open table after asking about unwritten edits; false when the
  // user cancelled or the edits could not be written (the table stays).
  bool closeTable();

  // The drawing read for an attribute command, its preview and its options
  // in the page's pop-out; from the drawing's choice until the pop-out closes.
  void doAttributeCommand(int32_t top, int32_t id);
  void closePopOut();
  void doDraw(Tview* view);

  TdataPage* dataPage = nullptr;          // owned child; placed by the Utilities page
  TsidePage* sidePage = nullptr;          // the Utilities page, whose pop-out hosts the options
  TviewPanel* vp = nullptr;               // child, hidden; previews the drawing in `preview`
  TdataExportOptions* optPanel = nullptr; // owned while the pop-out shows it
  std::unique_ptr<TgobArray> g;           // the drawing of the running attribute command
  TviewScroll* preview = nullptr;         // the page's shared preview; not owned
  int32_t ftype = 0;                      // file_* kind of the open table; 0 none

  // How the user is asked: yes/no questions (true for yes) and messages.
  std::function<bool(const std::string& question)> ask;
  std::function<void(const std::string& text)> report;

private:
  void finishOptions();
  std::unique_ptr<TdelayedOwner> fdelays;
  void openRecent(const std::string& value);
  void openKind(int32_t kind);
  bool openTable(int32_t kind, const std::string& file, const std::string& sheet);
  void afterOpen();
  void doExport(int32_t kind);
  void doDeleteColumns();
  void doRemoveAttributes();
  bool settleEdits();
  void markChanged();
  bool hasEdits() const;
  Tsidemenuitem* row(int32_t id) const { return find(id); }
};

} // namespace korvane
