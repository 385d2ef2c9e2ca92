// Tables of arbitrary bytes, read as CSV and as dBase, joined into a small
// drawing by each kind of link (serial order, id, caption, style number and
// an attribute column), their field updated from a drawing attribute, and
// the drawing written only when the table was read. Every link must give
// each object at most one row inside the table, and the written drawing
// must read back with the objects it had.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_csv.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "storage/r_dataBase.h"
#include "storage/r_dbase.h"
#include "utilities/tabs/r_dataExchange.h"
#include "utilities/tabs/r_dataPanel.h"

using namespace korvane;

namespace {

void attrImportDrawing(TgobArray& g) {
  g.addColumn("key", "", ftString);
  for (int32_t i = 0; i < 5; ++i) {
    const double x = i * 100;
    const int32_t k = g.add(o_polyGon, Txyvalues{{x, 0}, {x + 50, 0}, {x + 50, 50}, {x, 0}});
    Tgob* ob = g.getItem(k);
    ob->setcol(col_id, std::to_string(i + 1));
    ob->setcol(col_caption, i % 2 ? "a" : "b");
    ob->setcol(0, std::to_string(i * 7));
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  registerCsvTables();
  registerDbaseExport();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32768) return 0;
  const std::string dir = fuzz::scratchFolder() + "/";
  for (const char* ext : {"csv", "dbf"}) {
    const std::string table = dir + "t." + ext, dra = dir + "d.dra";
    fuzz::writeFile(table, data, size);
    Tdata t;
    t.setname(table);
    const int32_t rows = t.getRecords(), cols = t.getcolumns().count();
    if (rows < 0) fuzz::fail("a negative row count", ext, std::to_string(rows));
    const bool read = cols > 0;
    for (const int32_t link : {col_none, col_id, col_caption, col_stylenum, int32_t(0)}) {
      TgobArray g;
      attrImportDrawing(g);
      TdataRowMatcher match(t, link, 0);
      for (int32_t i = 0; i < g.count(); ++i) {
        const int32_t r = match.rowOf(g, i);
        if (r < -1 || r >= rows) fuzz::fail("a row outside the table", ext, std::to_string(r));
      }
      TiList all;
      for (int32_t c = 0; c < cols && c < 64; ++c) all.push_back(c);
      dataExistingColumns(g, t, all);
      dataImportColumns(g, t, link, 0, all);
      if (g.count() != 5)
        fuzz::fail("the import changed the objects", ext, std::to_string(g.count()));
      dataUpdateField(g, t, link, 0, col_area, cols - 1);
      std::error_code ec;
      std::filesystem::remove(dra, ec);
      if (!read) continue;
      std::string why;
      if (!dataWriteReplacing(
              dra,
              [&](const std::string& tmp, std::string& w) {
                if (SaveDraFile(g, tmp)) return true;
                w = "not written";
                return false;
              },
              why))
        continue;
      TgobArray back;
      if (!ReadDra(back, dra) || back.count() != 5)
        fuzz::fail("the written drawing does not read back", ext, std::to_string(back.count()));
    }
  }
  return 0;
}
