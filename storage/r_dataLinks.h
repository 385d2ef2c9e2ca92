#pragma once
// Data links: the objects of a drawing joined to the rows of an external
// table (dBase, CSV, workbook or SQLite) by serial order or by a key field
// (`TdataLinkLite`), stored as a one-line link text in settings files; and
// `TdataLink`, a pairing of the rows of two tables by a column. Main thread
// only.
#include <cstdint>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "storage/r_dataBase.h"

namespace korvane {

class TdataLinkLite : public TzqObject {
public:
  TdataLinkLite();
  ~TdataLinkLite() override;
  const char* moduleName() const override { return "r_dataLinks"; }

  // Opens "file" or "file[table]"; a missing file leaves the link serial,
  // without fields or table.
  void setfname(const std::string& file);
  const std::string& filename() const { return fname; }
  // "col_caption", "col_id", "col_stylenum" or an attribute column name.
  void setInternal(const std::string& name);
  const std::string& internalField() const { return finternalField; }
  int32_t internalCol() const { return finternalcol; }
  // An empty name is the table's first column; makes a key link and
  // rebuilds the key index.
  void setExternal(const std::string& name);
  const std::string& externalField() const { return fexternalField; }
  void setSerial(bool value);
  bool serialOrder() const { return fserial; }
  bool found() const { return ffound; }
  bool allownewRow() const { return fallownew; }
  void makeIndex();

  // Values of a source row, of the first row whose key equals `key`
  // (ignoring case), or of the row an object is linked to. The empty text
  // with found() false when there is no such row or no table.
  std::string getValue(int32_t row, int32_t col);
  std::string getValueOfKey(const std::string& key, int32_t col);
  // The first source row whose key in idList equals `key` ignoring case;
  // -1. Looked up in a hashed index of idList, made at the first lookup
  // after the keys were read again.
  int32_t rowOfKey(const std::string& key);
  std::string getValue(Tgob* object, int32_t col);
  bool setValue(int32_t row, int32_t col, const std::string& text);
  bool setValueOfKey(const std::string& key, int32_t col, const std::string& text);
  bool setValue(Tgob* object, int32_t col, const std::string& text);
  // Appends a row holding a new key in the external field; its row, -1 when
  // rows may not be added, the key is empty or known, or there is no field.
  int32_t newRow(const std::string& key);
  // Called before the layer draws: a table whose file changed since it was
  // read (a workbook sheet) is read again, and a key link's index rebuilt.
  void StartRedraw();

  void loadFromStr(const std::string& text) { doLoadFromStr(text, nullptr); }
  // Restores the link from a link text; path tokens are expanded against
  // the settings file's folder when one is given.
  void doLoadFromStr(const std::string& text, TZQini* settings);
  // The link text: "file=" + name (quoted when it holds a comma or quote),
  // ",table=" + table when chosen, and for a key link ",ext field=" and
  // ",field="; empty without a table.
  std::string saveToStr(TZQini* settings) const;
  void loadfromIni(const std::string& group, TZQini& settings, Tcolumns* columns);
  void saveToIni(const std::string& group, TZQini& settings, Tcolumns* columns);
  void assign(TdataLinkLite& source, bool release);

  TNotifyEvent onNeedStyleName;
  TStrings idList;       // external key text of every source row (key links)
  TStrings fieldOptions; // "name=value" lines
  std::unique_ptr<Tdata> data;
  int32_t projectVersion = 5;
  std::unique_ptr<Tcolumns> autoColumns;

private:
  struct KeyIndex;
  bool isLive(const std::string& group, const TZQini& settings) const;
  void forgetKeys(); // idList emptied, its index with it
  int32_t keyRow(Tgob* object);
  std::string keyText(Tgob* object, bool check);
  void freeTable();
  std::string finternalField, fexternalField, fname;
  int32_t finternalcol = col_none;
  int32_t fexternalcol = -1;
  bool fserial = true, ffound = false, fallownew = false;
  std::unique_ptr<KeyIndex> fkeys;
};

// Rows of a first table paired with the rows of a second by a column.
class TdataLink {
public:
  ~TdataLink() { rowList.clear(); }
  void setData1(Tdata* table, const std::string& column);
  void setData2(Tdata* table, const std::string& column);
  // For each source row of the first table, the first row of the second
  // whose column text equals the first's cell exactly, or -1.
  void updateRows();
  int32_t getRow2(int32_t row) const {
    return row >= 0 && row < int32_t(rowList.size()) ? rowList[size_t(row)] : -1;
  }
  int32_t data1col() const { return fdata1col; }
  int32_t data2col() const { return fdata2col; }

  TiList rowList;
  Tdata* data1 = nullptr;
  Tdata* data2 = nullptr;

private:
  int32_t fdata1col = -1, fdata2col = -1;
};

} // namespace korvane
