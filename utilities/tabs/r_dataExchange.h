#pragma once
// Attribute exchange between a drawing and an external table for the
// Databases section: the export of chosen drawing attributes (with areas,
// lengths and seed points) to a dBase, CSV or drawing file, the import of
// table columns into a drawing by a link field or in serial order, and the
// update of one table field from a drawing attribute. The options panel
// (TdataExportOptions) collects the choices in the Utilities tab's pop-out.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tdata;
class TgobArray;
class TcomboBox;
class TsidePopOut;
struct TdataRowIndex;

// The drawing's object that a table row belongs to: with `linkCode`
// col_none the object's position (rows past the table's end have none);
// otherwise the first row whose cell in `linkCol` equals, as text, the
// object's value of `linkCode`. The link column is indexed once.
class TdataRowMatcher {
public:
  TdataRowMatcher(Tdata& table, int32_t linkCode, int32_t linkCol);
  ~TdataRowMatcher();
  // The table row of the object at `index`; -1 when none.
  int32_t rowOf(TgobArray& g, int32_t index);

private:
  Tdata& ftable;
  int32_t fcode, fcol, frows;
  std::unique_ptr<TdataRowIndex> findex;
};

// Writes the export of the drawing's columns `codes` (built-in codes and
// attribute indexes, col_seedx giving two fields) to `target`, a dBase, CSV
// or drawing file, through a temporary file. False with the cause in `why`.
bool dataExportAttributes(TgobArray& g, const TiList& codes, const std::string& target,
                          std::string& why);

// The table columns of `cols` whose names the drawing already has (letter case aside).
TiList dataExistingColumns(TgobArray& g, Tdata& table, const TiList& cols);
// Copies the table columns `cols` into the drawing: missing columns are
// added with the table column's type; each object with a row takes that
// row's cells; objects without one keep their values. Returns the number
// of objects that took values.
int32_t dataImportColumns(TgobArray& g, Tdata& table, int32_t linkCode, int32_t linkCol,
                          const TiList& cols);
// Writes each matched object's value of `attrCode` into column `field` of
// the table (not yet written back). Returns the number of cells set.
int32_t dataUpdateField(TgobArray& g, Tdata& table, int32_t linkCode, int32_t linkCol,
                        int32_t attrCode, int32_t field);

class TdataExportOptions : public TZQcontrol {
public:
  explicit TdataExportOptions(Tcontrol* owner);
  ~TdataExportOptions() override;
  const char* ClassName() const override { return "TdataExportOptions"; }

  // 1 import, 2 update a table field, 3 export; prepares the lists.
  void setOption(int32_t value);
  int32_t option() const { return foption; }
  void doClick(void* sender);
  // Option 3: writes the export of the ticked fields; false with the cause
  // in `why`, nothing written without a ticked field.
  bool saveTo(const std::string& filename, std::string& why);
  void Paint(Tcanvas& canvas) override;

  bool ok = false;
  TsidePopOut* sidePopOut = nullptr; // not owned
  TgobArray* g = nullptr;            // the drawing; not owned
  int32_t format = 0;                // option 3's target kind
  std::string dataFile, draFile, tablename, sourceName;
  std::unique_ptr<Tdata> data; // the external table of options 1 and 2
  TcomboBox* intBox = nullptr;
  TcomboBox* linkBox = nullptr;
  TlistBox* fieldBox = nullptr;
  TlistBox* intFieldBox = nullptr;
  Tbutton* executeBut = nullptr;
  Tbutton* allBut = nullptr;
  Tbutton* noneBut = nullptr;
  TeditEvent onFinish;
  // How the overwrite question is put (true for yes) and results shown.
  std::function<bool(const std::string& question)> ask;
  std::function<void(const std::string& text)> report;
  std::string lastResult; // what the last Apply did, for the status line

protected:
  void Resize() override;

private:
  void apply();
  void layout();
  int32_t foption = 0;
};

} // namespace korvane
