// TreadDbf: the read-only scanner of dBase tables (layout in r_dbase.cpp).
#include <algorithm>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_stream.h"
#include "storage/r_dbase.h"
#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {
constexpr int32_t kDbaseReadCurrentRow = -3;
}

TreadDbf::TreadDbf() = default;
TreadDbf::~TreadDbf() = default;

void TreadDbf::setfname(const std::string& name) {
  fname = name;
  columns.clear();
  position.clear();
  rs.reset();
  fsize = 0;
  if (name.empty()) return;
  auto r = std::make_unique<Treadstream>(name);
  if (!r->opened() || r->size() <= 0) return;
  std::vector<uint8_t> head(size_t(std::min<int64_t>(r->size(), 65536)));
  const uint32_t got = r->directread(0, head.data(), uint32_t(head.size()));
  TdbfHeader h;
  if (!readDbfHeader(head.data(), got, r->size(), h)) return;
  fsize = r->size();
  numOfRecords = h.numOfRecords;
  actualrows = h.actualrows;
  recordsize = h.recordsize;
  headersize = h.headersize;
  fcodepage = tableCodePage(h, name);
  h.codepage = fcodepage;
  headerToColumns(h, columns, position);
  rs = std::move(r);
  rs->setPos(headersize);
}

bool TreadDbf::gotorow(int32_t row) {
  if (!rs || row < 0) return false;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize + 1;
  if (at >= fsize) return false;
  rs->setPos(uint64_t(at));
  return true;
}

int32_t TreadDbf::currentRow() const {
  if (!rs || recordsize <= 0) return 0;
  // a row's reads run from its first field to the next record's flag, so
  // the flag byte still counts to the row before it
  return int32_t(std::max<int64_t>(0, int64_t(rs->position()) - 1 - headersize) / recordsize);
}

int32_t TreadDbf::GoToNextRow() {
  gotorow(currentRow() + 1);
  return currentRow();
}

std::string TreadDbf::cell(const uint8_t* rec, int32_t col) const {
  const Tcolumn& c = *columns.getitem(col);
  size_t a = 0, b = size_t(c.dbfwidth);
  const char* p = reinterpret_cast<const char*>(rec);
  while (a < b && static_cast<unsigned char>(p[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(p[b - 1]) <= ' ') --b;
  std::string s(p + a, b - a);
  if (blanksAsNull) {
    std::string v;
    if (nullAwareCell(s, c.fttype, v)) return v;
  }
  if (s.empty()) return emptyCellText(c.fttype, c.decplaces);
  if (isNullNumber(s, c.fttype)) return "";
  if (c.fttype == ftString) recodeFromCodePage(s, fcodepage);
  return s;
}

void TreadDbf::getRow(TStrings& list) {
  list.clear();
  if (!rs) return;
  // The row's fields in one read: what a file cut short lacks stays blank.
  const int32_t n = getcols();
  size_t width = 0;
  for (int32_t i = 0; i < n; ++i) width += size_t(ColumnWidth(i));
  std::vector<uint8_t> buf(width, ' ');
  rs->read(buf.data(), uint32_t(buf.size()));
  list.reserve(size_t(n));
  size_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    list.push_back(cell(buf.data() + at, i));
    at += size_t(ColumnWidth(i));
  }
}

std::string TreadDbf::getString(int32_t col, int32_t row) {
  if (row == kDbaseReadCurrentRow) row = currentRow();
  if (!rs || row < 0 || row >= actualrows) return "";
  std::vector<uint8_t> buf(size_t(ColumnWidth(col)), ' ');
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize + position[size_t(col)];
  rs->setPos(uint64_t(at));
  rs->read(buf.data(), uint32_t(buf.size()));
  return cell(buf.data(), col);
}

bool TreadDbf::deletedRow(int32_t row) {
  if (!rs || row < 0 || row >= actualrows) return false;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize;
  uint8_t flag = 0;
  rs->setPos(uint64_t(at));
  rs->read(&flag, 1);
  return flag == '*';
}

bool TreadDbf::validRow(int32_t row) {
  if (row == kDbaseReadCurrentRow) row = currentRow();
  if (!rs || row < 0 || row >= actualrows) return false;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize;
  uint8_t flag = 0;
  rs->setPos(uint64_t(at));
  rs->read(&flag, 1);
  rs->setPos(uint64_t(at));
  return flag == ' ';
}

int32_t TreadDbf::findRowFromValue(int32_t col, const std::string& value) {
  createOs();
  for (int32_t r = 0; r < actualrows; ++r)
    if (validRow(r) && osText().StrEqual(getString(col, r), value)) return r;
  return -1;
}

bool TreadDbf::findRowsFromValue(int32_t col, const std::string& value, TiList& list) {
  list.clear();
  createOs();
  for (int32_t r = 0; r < actualrows; ++r)
    if (validRow(r) && osText().StrEqual(getString(col, r), value)) list.push_back(r);
  return !list.empty();
}

} // namespace korvane
