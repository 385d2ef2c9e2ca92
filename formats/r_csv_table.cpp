// CSV files as attribute tables (Tcsv): loading with type inference, cell
// and row edits, writing back; and the CSV source kind of the attribute
// table (TcsvSource), registered by registerCsvTables.
#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_csv.h"
#include "formats/r_csv_internal.h"
#include "platform/core/pl_save.h"
#include "storage/r_dataBase.h"
#include "storage/r_dbase.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool csvTableYesNo(const std::string& s) {
  if (s.size() != 2 && s.size() != 3) return false;
  std::string l = s;
  asciiLowerInPlace(l);
  return l == "yes" || l == "no";
}

// The number of code points of UTF-8 text.
int32_t csvTableLength(const std::string& s) {
  int32_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) n++;
  return n;
}

// The type a column takes after meeting a field (the inference of loading).
int32_t csvTableType(int32_t type, const std::string& field) {
  if (type == ftString) return ftString;
  if (field.empty()) return ftString;
  int32_t i = 0;
  double d = 0;
  const bool isInt = madeOs(osNumbers).StrToInt(field, i),
             isNum = isInt || madeOs(osNumbers).StrToDoubleUK(field, d);
  switch (type) {
  case ftUnknown:
    return isInt ? ftInteger : isNum ? ftFloat : csvTableYesNo(field) ? ftBoolean : ftString;
  case ftInteger:
    return isInt ? ftInteger : isNum ? ftFloat : ftString;
  case ftFloat:
    return isNum ? ftFloat : ftString;
  case ftBoolean:
    return csvTableYesNo(field) ? ftBoolean : ftString;
  default:
    return ftString;
  }
}

} // namespace

Tcsv::Tcsv() : TzqObject("csv"), fcolumns(std::make_unique<Tcolumns>()) {}

Tcsv::~Tcsv() = default;

bool Tcsv::setFilename(const std::string& name) {
  setproc("setFilename");
  ProcGuard guard(*this);
  ffilename = name;
  fcolumns->clear();
  fheader.clear();
  frows.clear();
  std::string bytes, why;
  if (!csvtext::readFileBytes(name, bytes, why)) {
    seterr(why);
    return guard.fail();
  }
  csvtext::Tencoding enc;
  const std::string text = csvtext::decode(bytes, enc);
  bytes = std::string();
  fencoding = int32_t(enc);
  const size_t firstBreak = text.find_first_of("\r\n");
  fcrlf = firstBreak == std::string::npos || text[firstBreak] == '\r';
  ftrailingBreak = text.empty() || text.back() == '\n' || text.back() == '\r';

  std::vector<std::string> f;
  size_t pos = 0;
  bool first = true;
  size_t cols = 0;
  while (csvtext::nextRecord(text, pos, f, false)) {
    if (first) {
      first = false;
      cols = f.size();
      bool header = firstLineIsHeader;
      for (const std::string& s : f) {
        double d = 0;
        if (s.empty() || madeOs(osNumbers).StrToDoubleUK(s, d)) header = false;
      }
      if (header) {
        fheader = f;
        continue;
      }
    }
    frows.push_back(f);
  }
  if (cols > size_t(Tcolumns::maxColumns)) {
    seterr(name + " has " + std::to_string(cols) + " columns; a table holds at most " +
           std::to_string(Tcolumns::maxColumns));
    frows.clear();
    fheader.clear();
    return guard.fail();
  }

  std::vector<int32_t> types(cols, ftUnknown), widths(cols, 0);
  for (const std::vector<std::string>& row : frows)
    for (size_t c = 0; c < cols; c++) {
      const std::string& s = c < row.size() ? row[c] : std::string();
      widths[c] = std::max(widths[c], csvTableLength(s));
      types[c] = csvTableType(types[c], s);
    }
  for (size_t c = 0; c < cols; c++) {
    const std::string colName =
        !fheader.empty() ? fheader[c]
                         : (c < 26 ? std::string(1, char('A' + c)) : "F" + std::to_string(c + 1));
    Tcolumn* col =
        fcolumns->Add(types[c] == ftUnknown && !frows.empty() ? ftString : types[c], colName);
    col->rawIndex = int32_t(c);
    const int32_t w = types[c] == ftString || types[c] == ftUnknown ? std::min(widths[c] + 10, 254)
                      : types[c] == ftInteger                       ? 10
                      : types[c] == ftBoolean                       ? 4
                                                                    : 16;
    col->width = w;
    col->dbfwidth = w;
    if (types[c] == ftFloat) col->decplaces = 2;
    if (types[c] == ftString) col->customWidth = true;
  }
  return true;
}

std::string Tcsv::getItem(int32_t col, int32_t row) const {
  if (row < 0 || row >= records() || col < 0) return "";
  const std::vector<std::string>& r = frows[size_t(row)];
  return size_t(col) < r.size() ? r[size_t(col)] : "";
}

bool Tcsv::setItem(int32_t col, int32_t row, const std::string& text) {
  if (row < 0 || row >= records() || col < 0 || col >= fcolumns->getcount()) return false;
  std::vector<std::string>& r = frows[size_t(row)];
  if (size_t(col) >= r.size()) r.resize(size_t(col) + 1);
  r[size_t(col)] = text;
  return true;
}

bool Tcsv::swapRows(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= records() || b >= records()) return false;
  std::swap(frows[size_t(a)], frows[size_t(b)]);
  return true;
}

bool Tcsv::deleteRow(int32_t row) {
  if (row < 0 || row >= records()) return false;
  frows.erase(frows.begin() + row);
  return true;
}

bool Tcsv::insertRow(int32_t row, bool asCopy) {
  if (row < 0 || row >= records()) return false;
  std::vector<std::string> r =
      asCopy ? frows[size_t(row)] : std::vector<std::string>(size_t(fcolumns->getcount()));
  frows.insert(frows.begin() + row, std::move(r));
  return true;
}

int32_t Tcsv::addrow() {
  frows.emplace_back(size_t(fcolumns->getcount()));
  return records() - 1;
}

bool Tcsv::renameColumn(int32_t col, const std::string& name) {
  if (col < 0 || col >= fcolumns->getcount() || name.empty()) return false;
  if (fheader.empty()) {
    // the file had no header: the names become one
    for (int32_t c = 0; c < fcolumns->getcount(); c++) fheader.push_back(fcolumns->getName(c));
  }
  if (size_t(col) < fheader.size()) fheader[size_t(col)] = name;
  fcolumns->getitem(col)->name = name;
  return true;
}

bool Tcsv::writeRows(const std::string& file, const TiList& rows, bool ownEncoding) {
  const std::string eol = ownEncoding && !fcrlf ? "\n" : "\r\n";
  std::string text;
  auto line = [&](const std::vector<std::string>& cells, size_t n) {
    for (size_t c = 0; c < n; c++) {
      if (c > 0) text += ',';
      if (c < cells.size()) text += csvtext::quoteField(cells[c], false);
    }
  };
  const size_t cols = size_t(fcolumns->getcount());
  if (!fheader.empty()) {
    line(fheader, std::max(cols, fheader.size()));
    text += eol;
  }
  auto row = [&](const std::vector<std::string>& r) {
    // a short line of the file stays short unless a cell past its end was set
    line(r, ownEncoding ? r.size() : cols);
    text += eol;
  };
  if (rows.empty())
    for (const auto& r : frows) row(r);
  else
    for (int32_t i : rows) {
      if (i < 0 || i >= records()) {
        seterr("row " + std::to_string(i) + " is not in the table");
        return false;
      }
      row(frows[size_t(i)]);
    }
  if (ownEncoding && !ftrailingBreak && text.size() >= eol.size())
    text.resize(text.size() - eol.size());
  const std::string bytes =
      ownEncoding ? csvtext::encode(text, csvtext::Tencoding(fencoding)) : text;
  std::string why;
  if (!platform::saveFileBytes(file, bytes, why)) {
    seterr("cannot write " + file + ": " + why + "; the file is left as it was");
    return false;
  }
  return true;
}

bool Tcsv::updateOriginal() {
  setproc("updateOriginal");
  ProcGuard guard(*this);
  if (ffilename.empty()) return seterr("no table"), guard.fail();
  return guard.result(writeRows(ffilename, TiList{}, true));
}

bool Tcsv::SaveAs(const std::string& csvFile) {
  return SaveAs(csvFile, TiList{});
}

bool Tcsv::SaveAs(const std::string& csvFile, const TiList& rowList) {
  setproc("SaveAs");
  ProcGuard guard(*this);
  if (ffilename.empty()) return seterr("no table"), guard.fail();
  return guard.result(writeRows(csvFile, rowList, rowList.empty() && csvFile == ffilename));
}

// ---------------------------------------------------------------------------
// The CSV source of the attribute table.

namespace {

class TcsvSource : public TdataSource {
public:
  using TdataSource::TdataSource;
  int32_t kind() const override { return file_csv; }
  bool open(const std::string& filename) override {
    if (!fcsv.setFilename(filename)) return d.seterr(fcsv.err()), false;
    return true;
  }
  Tcolumns* columns() override { return &fcsv.columns(); }
  int32_t records() override { return fcsv.records(); }
  std::string getRawItem(int32_t col, int32_t row) override { return fcsv.getItem(col, row); }
  bool setRawItem(int32_t col, int32_t row, const std::string& text) override {
    return fcsv.setItem(col, row, text) || (d.seterr("no such cell"), false);
  }
  bool swapRows(int32_t a, int32_t b) override { return fcsv.swapRows(a, b); }
  bool deleteRow(int32_t row) override { return fcsv.deleteRow(row); }
  bool insertRow(int32_t row) override { return fcsv.insertRow(row, false); }
  bool insertRowAsCopy(int32_t row) override { return fcsv.insertRow(row, true); }
  int32_t addrow() override { return fcsv.addrow(); }
  bool renameColumn(int32_t col, const std::string& name) override {
    if (name.empty()) return d.seterr("a column needs a name"), false;
    return fcsv.renameColumn(col, name);
  }
  bool updateOriginal(const std::string& target) override {
    const bool ok = target.empty() ? fcsv.updateOriginal() : fcsv.SaveAs(target);
    if (!ok) d.seterr(fcsv.err());
    return ok;
  }
  bool saveAs(const std::string& target, const TiList& rows) override {
    const int32_t kind = madeOs(osFileTypes).getFileType(target);
    if (kind == file_csv) {
      if (!fcsv.SaveAs(target, rows)) return d.seterr(fcsv.err()), false;
      return true;
    }
    if (kind == file_dbf) return saveAsDbf(target, rows);
    return unsupported("saving a CSV table as " + madeOs(osFiles).ExtractFileExt(target));
  }

private:
  // A dBase file of the listed rows, with the columns' types.
  bool saveAsDbf(const std::string& target, const TiList& rows) {
    TdbfMake make;
    Tcolumns& cols = fcsv.columns();
    make.allowLowerCase = true;
    make.codepage = 65001;
    make.add(cols);
    if (!make.save(target)) return d.seterr("cannot write " + target + ": " + make.err()), false;
    Tdbf out;
    out.setfname(target);
    if (!out.isOpen()) return d.seterr("cannot write " + target), false;
    TiList all = rows;
    if (all.empty())
      for (int32_t i = 0; i < fcsv.records(); i++) all.push_back(i);
    for (int32_t r : all) {
      const int32_t rec = out.addrow();
      if (rec < 0) return d.seterr("cannot write " + target + ": " + out.err()), false;
      for (int32_t c = 0; c < cols.getcount(); c++)
        if (!out.setStringValue(c, rec, fcsv.getItem(c, r)))
          return d.seterr("cannot write " + target + ": " + out.err()), false;
    }
    return true;
  }
  Tcsv fcsv;
};

} // namespace

void registerCsvTables() {
  registerDataSource(file_csv, [](Tdata& t) { return std::make_unique<TcsvSource>(t); });
}

} // namespace korvane
