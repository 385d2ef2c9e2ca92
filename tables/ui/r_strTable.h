#pragma once
// The string table control: binds an attribute schema (Tcolumns) to the
// virtual grid framed by the row and column headers. Every schema column
// becomes a grid column with a width, a colour by data type, an editing rule
// and a column menu; rows come from a row store the owner fills on demand
// (onNeedRow), or the owner answers the grid's value requests itself. Menu
// choices reach the owner as d_* command ids through onCommand. Main thread
// only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_delayed.h"
#include "tables/ui/r_grid.h"

namespace korvane {

class Tcolumns;
class TrowList;
class TcolList;

// Command ids handed to the owner.
enum : int32_t {
  d_deletecolumn = 1,
  d_insertcolumn = 2,
  d_addcolumn = 3,
  d_moveleft = 4,
  d_moveright = 5,
  d_changewidth = 6,
  d_picklist = 7,
  d_editdefault = 8,
  d_renamecolumn = 9,
  d_deleterow = 10,
  d_moveup = 11,
  d_movedown = 12,
  d_insertrow = 13,
  d_copyrow = 14,
  d_decplaces = 15,
  d_addfilter = 20,
  d_clearfilter = 21,
  d_clearfilters = 22,
  d_setvalues = 23,
  d_deleterows = 24,
  d_filename = 25,
  d_saveextract = 26,
  d_exportunique = 27,
  d_sortascending = 28,
  d_sortdescending = 29,
  d_statistics = 30,
  d_loadtable = 40,
  d_updateoriginal = 41,
  d_cleardata = 42,
  d_removepicklist = 50,
  d_choosepicklist = 51,
  d_editpicklist = 52,
  d_createPicklist = 53
};

class TZQstrTable : public TZQcontrol {
public:
  explicit TZQstrTable(Tcontrol* owner);
  ~TZQstrTable() override;
  const char* ClassName() const override { return "TZQstrTable"; }
  const char* moduleName() const override { return "r_strTable"; }

  // Binds a schema (not owned; must outlive the table or be unbound with
  // nullptr) and rebuilds the columns.
  void setCols(Tcolumns* columns);
  Tcolumns* columns() const { return fcolumns; }
  // The row count; negative counts as 0. Row lists from n on are freed.
  void setRows(int32_t n);
  int32_t rows() const { return frowcnt; }
  void setWithEdit(bool value);
  void setWithRowNew(bool value);
  void setWithRowMove(bool value);
  void setWithRowDelete(bool value);
  void setWithFilter(bool value) { fwithFilter = value; }
  bool withEditing() const { return fwithEditing; }
  void reenter();
  // Draws a cell anew with a value when it is in view.
  void refreshCell(int32_t viscol, int32_t visrow, const std::string& value);
  // Rebuilds the grid columns from the schema.
  void doChangeStructure();
  // The row store's list of a row; none until fetched.
  const TStrings* rowList(int32_t row) const;
  // Writes every row as a CSV file in UTF-8 (comma-separated, CR LF line
  // ends, a field holding a comma, a double quote or a line break quoted
  // with its quotes doubled): first the columns' names, then each row's
  // values as the grid asks for them (the row store or the owner's answers;
  // a cell the owner marks as having no value is empty). The file is
  // written beside the target and renamed over it, so a failed save keeps
  // an earlier file. False with err() set.
  bool saveCsv(const std::string& filename);

  bool fwithEditing = false, fwithRowNew = false, fwithRowMoving = false, fwithRowDelete = false;
  bool fwithFilter = false, fcolEdit = true, fwithPick = false;
  Tcolumns* fcolumns = nullptr;
  Tcolumns* ffcolumns = nullptr;
  int32_t frowcnt = 0;
  std::vector<std::unique_ptr<TStrings>> frows;
  TeditEvent onDataChanged, onColsChanged;
  TZQgrid* g = nullptr;
  TrowList* rowList_ = nullptr;
  TcolList* colList = nullptr;
  int32_t topmargin = 50, leftmargin = 50;
  TeditEvent onNewRow, onNeedRow, onEdited, onCommand;
  bool readonly = false;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void buildMenu(TgridCol& c, bool lastOfSchema);
  void doGetValue();
  void doSetValue();
  void doNewRow();
  void doMenuRow(int32_t id);
  void doMenuCol(TgridCol* c);
  void doDrawColumns(Tcanvas& canvas, int32_t col, const TRect& box);
  void unbind();
  TdelayedOwner fdelays; // last: frees pending commands first
};

} // namespace korvane
