// dBase tables on arbitrary bytes. The scanner and the random-access table
// read every record and field; then the table is edited in place (each text
// cell written back as read, every other cell of the first row too, a row
// added, copied, swapped and deleted). Every change goes to the file at once,
// so the file opened again must answer what the edited table answers, and a
// text cell written back must read as it was.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "storage/r_dbase.h"

using namespace korvane;

namespace {

constexpr int32_t kRows = 64; // rows and fields looked at, so that each input stays fast
constexpr int32_t kCols = 64;

void mismatch(const char* what, int32_t col, int32_t row, const std::string& a,
              const std::string& b) {
  std::fprintf(stderr, "%s differs at field %d, row %d: \"%s\" and \"%s\"\n", what, col, row,
               a.c_str(), b.c_str());
  std::abort();
}

std::vector<std::vector<std::string>> cells(Tdbf& t) {
  std::vector<std::vector<std::string>> out;
  const int32_t cols = std::min(t.getcols(), kCols);
  for (int32_t r = 0; r < std::min(t.records(), kRows); ++r) {
    out.emplace_back();
    for (int32_t c = 0; c < cols; ++c) out.back().push_back(t.getString(c, r));
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".dbf");
  {
    TreadDbf r;
    r.setfname(file);
    const int32_t cols = std::min(r.getcols(), kCols);
    TStrings row;
    for (int32_t i = 0; i < std::min(r.records(), kRows) && r.gotorow(i); ++i) {
      r.getRow(row);
      r.validRow(i);
    }
    for (int32_t c = 0; c < cols; ++c) {
      r.getString(c, 0);
      r.ColumnName(c);
      TiList found;
      r.findRowsFromValue(c, "a", found);
    }
    if (r.gotorow(0)) r.GoToNextRow();
  }

  Tdbf t;
  t.setfname(file);
  if (!t.isOpen()) return 0;
  const int32_t cols = std::min(t.getcols(), kCols);
  for (int32_t r = 0; r < std::min(t.records(), kRows); ++r) {
    t.getRow(r);
    t.validRow(r);
    for (int32_t c = 0; c < cols; ++c) {
      t.getInteger(c, r);
      t.getDouble(c, r);
      t.getBoolean(c, r);
      t.getDate(c, r);
    }
  }
  if (cols > 0) t.findRowFromValue(0, "a");
  if (t.readonly) return 0;

  // Text cells written back as read read the same.
  for (int32_t r = 0; r < std::min(t.records(), kRows); ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      if (t.ColumnType(c) != ftString) continue;
      const std::string v = t.getString(c, r);
      if (t.setStringValue(c, r, v) && t.getString(c, r) != v)
        mismatch("text written back", c, r, v, t.getString(c, r));
    }
  }
  for (int32_t c = 0; c < cols && t.records() > 0; ++c) t.setStringValue(c, 0, t.getString(c, 0));
  const int32_t added = t.addrow();
  if (added >= 0)
    for (int32_t c = 0; c < cols; ++c) t.setdefault(c, added);
  if (t.records() > 1) {
    t.insertRowAsCopy(0);
    t.Swaprows(0, t.records() - 1);
    t.deleteRow(1);
  }

  const auto edited = cells(t);
  Tdbf again;
  again.setfname(file);
  if (again.records() != t.records() || again.getcols() != t.getcols()) {
    std::fprintf(stderr, "the file holds %d rows of %d fields, the table %d of %d\n",
                 again.records(), again.getcols(), t.records(), t.getcols());
    std::abort();
  }
  const auto reread = cells(again);
  for (size_t r = 0; r < edited.size(); ++r)
    for (size_t c = 0; c < edited[r].size(); ++c)
      if (edited[r][c] != reread[r][c])
        mismatch("file opened again", int32_t(c), int32_t(r), edited[r][c], reread[r][c]);
  return 0;
}
