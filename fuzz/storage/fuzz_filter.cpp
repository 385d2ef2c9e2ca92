// Column and criteria texts on arbitrary lines, against a small drawing of
// every kind of object with text, whole-number, real, logical and date
// columns. A line "column <definition>" is read as a column definition,
// which from its second reading on must write back to the same text;
// "template <text>" fills a column of the visible rows through the table
// filter; "value <text>" is a condition on every column of the table filter
// and a value to look up; any other line is a criteria line of the drawing
// filter. The filters' results must be rows of the drawing, in order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_fileTypes.h"
#include "fuzz/common/fuzz_common.h"
#include "storage/r_tableFilter.h"

using namespace korvane;

namespace {

using fuzz::fail;

void drawing(TgobArray& g) {
  g.addColumn("name", "", ftString);
  g.addColumn("n", "0", ftInteger);
  g.addColumn("h", "0", ftFloat);
  g.addColumn("flag", "", ftBoolean);
  g.addColumn("when", "", ftDate);
  g.add(o_point, Txyvalues{{1, 1}});
  g.add(o_line, Txyvalues{{0, 0}, {10, 5}});
  g.add(o_polyGon, Txyvalues{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
  g.add(o_text, Txyvalues{{5, 5}});
  g.add(o_multiline, TpolyXyValues{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
  const char* rows[][5] = {{"Oak", "3", "2.5", "yes", "2024-03-05"},
                           {"ash", "-7", "1e3", "no", ""},
                           {"", "", "", "", "x"},
                           {"Oak tree", "12", "-0.25", "yes", "1999-12-31"},
                           {"Bryn \xc2\xa3", "0", "nan", "maybe", "2024-02-30"}};
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    for (int32_t c = 0; c < 5; ++c) ob->setcol(c, rows[i][c]);
    ob->fcaption = rows[i][0];
    ob->fid = std::to_string(i * 3);
    ob->styleNumber = i * 2;
  }
  g.updateBounds();
}

// A column definition written from what was read reads back to the same text
// from its second reading on (an emptied number default reads as "0").
void checkColumn(const std::string& def) {
  Tcolumns first, second, third;
  first.AddDef(def);
  second.AddDef(first.columnDef(0));
  const std::string again = second.columnDef(0);
  third.AddDef(again);
  if (third.columnDef(0) != again)
    fail("a column definition reads back otherwise", again, third.columnDef(0));
}

void checkRows(const TiList& rows, int32_t count, const char* what) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] < 0 || rows[i] >= count) fail(what, "holds a row outside the drawing", "");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStrings criteria, values, templates;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("column ", 0) == 0)
      checkColumn(line.substr(7));
    else if (line.rfind("template ", 0) == 0)
      templates.push_back(line.substr(9));
    else if (line.rfind("value ", 0) == 0)
      values.push_back(line.substr(6));
    else
      criteria.push_back(line);
  }

  TgobArray g;
  drawing(g);
  const int32_t n = g.getcount();
  const int32_t codes[] = {0, 1, 2, 3, 4, col_caption, col_id, col_stylenum, col_obtype, col_z};
  {
    TgobFilter f(&g);
    f.setFilter(criteria);
    f.search();
    checkRows(f.selected, n, "the drawing filter");
    if (!std::is_sorted(f.selected.begin(), f.selected.end()))
      fail("the drawing filter's rows are out of order", "", "");
    for (int32_t code : codes) {
      f.Sort(code, true, true);
      f.Sort(code, false, false);
      double lo = 0, hi = 0;
      f.getMinMax(code, lo, hi);
      TStrings unique;
      f.getUniqueValues(code, unique);
      for (const std::string& v : values) f.findRow(code, v);
    }
    if (!values.empty()) f.selectRows(0, values);
    checkRows(f.selected, n, "the drawing filter's chosen rows");
  }

  Tdata table;
  table.setg(&g);
  TdataFilter f;
  f.setData(&table);
  for (const std::string& v : values) {
    for (int32_t c = 0; c < 5; ++c) {
      TdataFilterItem* it = f.add(c);
      it->op = v.empty() ? f_equal : f_contains + uint8_t(v[0]) % 14;
      it->strValue = v;
      it->iValue = int32_t(v.size());
      it->dValue = double(v.size()) / 2;
    }
    f.search();
    checkRows(f.selected(), n, "the table filter");
    f.searchFromSelection();
    f.findRow(0, v);
    f.clearFilterAndSelectAll();
  }
  f.fList = {3, 0, 2};
  for (const std::string& t : templates) {
    f.setAll(0, t);
    f.setAll(col_caption, t);
  }
  for (int32_t code : codes) {
    f.SortSelection(code, true, true);
    checkRows(f.selected(), n, "the sorted table filter");
    TStrings unique;
    f.getUniqueValues(code, unique);
  }
  return 0;
}
