#pragma once
// The attribute table view: one attribute table (a drawing in memory, a
// drawing, dBase, CSV, workbook or SQLite file, optionally extended by an
// external data link) shown in a string table and edited in place. The view
// decides the columns and their order, answers each cell as it shows, writes
// each finished edit back and carries out the column and row menus'
// commands (sort, filter, set values, statistics, unique values, pick lists,
// structure). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumn;
class Tcolumns;
class Tdata;
class TdataFilter;
class TdataLinkLite;
class TgobArray;
class TgridCol;
class TmodalControl;
class TZQstrTable;
class Tbutton;

// The statistics lines of a column's values: the first blank-separated word
// of each non-empty value, read with '.' as the separator. Words that are not
// numbers are skipped and counted ("not numbers=n", only when there are
// some); with no number only "records=0" (and that count) is given.
TStrings tableStatistics(const TStrings& values);
// The steps of tableStatistics: a value's number added to `numbers`, or
// counted in `notNumbers`, or nothing for an empty value; and the lines of
// numbers so gathered.
void tableStatisticsAdd(const std::string& value, std::vector<double>& numbers,
                        int64_t& notNumbers);
TStrings tableStatisticsOf(const std::vector<double>& numbers, int64_t notNumbers);
// The distinct non-empty values, letter case aside (the first spelling
// kept), sorted in the locale's order ignoring case.
TStrings tableUniqueValues(const TStrings& values);

class TdataTable : public TZQcontrol {
public:
  explicit TdataTable(Tcontrol* owner);
  ~TdataTable() override;
  const char* ClassName() const override { return "TdataTable"; }
  const char* moduleName() const override { return "r_dataTable"; }

  // ---- sources: each first writes back the pending edits of the old one;
  // false (the cause shown, the old source kept) when they cannot be written.
  bool setg(TgobArray* g);
  // A file, optionally followed by "|" and its table or sheet.
  bool setname(const std::string& value);
  void settable(const std::string& value);
  void setGroup(const std::string& value);
  void setLink(TdataLinkLite* link);
  // Writes pending edits back to the source's file; false with the cause
  // shown when it cannot, the edits kept in the working copy.
  bool writeBack();

  void refreshColumns();
  void clearFilters();
  void reenter();

  // The command handler of the string table's menus (d_* ids); the grid's
  // pending fields say which column, row and box.
  void doCommand(int32_t id);

  Tdata* data() const { return fdata.get(); }
  TdataFilter* filter() const { return ffilter.get(); }
  Tcolumns& visibleColumns() const { return *fvisible; }
  Tcolumns& allColumns() const { return *fall; }
  TZQstrTable* strTable() const { return tb; }
  TgobArray* g() const { return fg; }
  TdataLinkLite* dataLink() const { return flink; }
  // The conditions on the linked table's columns: a row is shown when its
  // linked row passes them too.
  TdataFilter* linkFilter() const { return flinkFilter.get(); }
  // The linked table's row of a source row (its object's key row, or the
  // same row in serial order); -1 when there is none.
  int32_t linkedRow(int32_t row);
  const std::string& filename() const { return ffilename; }
  const std::string& table() const { return ftable; }
  const std::string& group() const { return fgroup; }
  int32_t ftype = 0;
  // The visible column at a grid column and its number as the commands use
  // it (a built-in code or the position in its set).
  Tcolumn* visibleColumn(int32_t viscol) const;
  int32_t columnNumber(const Tcolumn* c) const;
  bool isLinkColumn(const Tcolumn* c) const;
  bool isOwnColumn(const Tcolumn* c) const; // a column of the table's own schema
  // The values of a column for unique values and statistics: the visible
  // rows in display order.
  TStrings columnValues(const Tcolumn* c, int32_t n);
  // The text of a cell: displayed row, visible column.
  std::string cellText(int32_t viscol, int32_t row);
  // An edit of a cell as the grid finishes it.
  void editCell(int32_t viscol, int32_t row, const std::string& value);

  TStrings* fieldOptions = nullptr; // not owned
  void* ms = nullptr;               // the style engine of the setter; not owned
  bool withMenu = true, withDRAcolumns = true, withStylename = true;
  TeditEvent onUpdateButtons, onDataChanged, onLinkedDataChanged, onNeedStyleName, onTableChanged;
  // How a pop-up of the commands is run: by default `show` (the pop-up's
  // own modal run); true for OK.
  std::function<bool(TmodalControl& dialog, const std::function<bool()>& show)> runDialog;
  // How a question is put before something is deleted; true for yes.
  std::function<bool(const std::string& question)> ask;
  // How a failure is shown.
  std::function<void(const std::string& text)> report;
  std::string noData;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void buildColumns();
  void addOwnColumns();
  void addBuiltIns();
  std::string builtInText(int32_t code, int32_t row);
  void afterRowCountChange();
  // Counts an SQLite table's rows when they wait to be counted (they are
  // taken from its first and last ROWID for the first paint); true when they
  // were not the rows shown, which are then shown afresh and the filter
  // cleared.
  bool countRows();
  void setRowsToFilter();
  void doSetValues(Tcolumn* c, int32_t n);
  void doFilter(Tcolumn* c, int32_t n);
  void searchFilter();
  void doStatistics(Tcolumn* c, int32_t n);
  void doPickList(Tcolumn* c, int32_t n, const std::string& listName);
  void bindPickList(Tcolumn* c);
  TRect pendingBox() const;

  std::unique_ptr<Tdata> fdata;
  std::unique_ptr<TdataFilter> ffilter, flinkFilter;
  std::unique_ptr<Tcolumns> fvisible, fall;
  TgobArray* fg = nullptr;
  TdataLinkLite* flink = nullptr;
  std::string ffilename, ftable, fgroup = "data options";
  TZQstrTable* tb = nullptr;
  Tbutton* menuBut = nullptr;
  // Lives as long as the view: a count queued after a paint runs only while it does.
  std::shared_ptr<bool> falive = std::make_shared<bool>(true);
  bool fcountDue = false, fcountQueued = false; // an SQLite table's count after its paint
  bool fshownLogDue = false; // the first paint of a table's rows is still to be logged
};

} // namespace korvane
