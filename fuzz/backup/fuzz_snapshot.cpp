// Snapshot blobs of the undo history and the backup database on arbitrary
// bytes. The block size at 0 is set to the input's length so that the reader
// gets past it to the column list and the records. The whole block is read
// with and without the box and type filters, its column list on its own and
// each record through getGob; then what was read is written, read and
// written again, and each later writing must give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backup/r_backUp.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/core/byte_order.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TsnapStream mem(data, data + size);
  if (mem.size() >= 4) storeLe32(mem.data(), uint32_t(mem.size()));
  TgobMem gm;
  {
    TgobArray g;
    gm.loadFromMem(g, 0, 0, 100, 100, mem);
    gm.loadFromMem(g, typeSet({o_line, o_polyGon}), mem);
    Tcolumns columns;
    gm.getColumns(columns, mem);
  }
  // Each record in turn, walking the sizes as the reader does.
  if (mem.size() >= TgobMem::headSize) {
    size_t at = TgobMem::headSize + loadLe16(mem.data() + 44);
    for (int i = 0; i < 64 && at + 4 <= mem.size(); ++i) {
      const uint32_t n = loadLe32(mem.data() + at);
      if (n < TgobMem::gobHeadSize || n > mem.size() - at) break;
      gm.getGob(mem.data() + at, n);
      at += n;
    }
  }

  // The first writing settles the column list: a number column whose default
  // was emptied reads back with its type's default. From then on a snapshot
  // must read and write back to the same bytes.
  TgobArray g;
  gm.loadFromMem(g, mem);
  TsnapStream first, second;
  if (!gm.saveToMem(g, second)) return 0;
  gm.loadFromMem(g, second);
  if (!gm.saveToMem(g, first)) std::abort();
  TgobArray back;
  const bool read = gm.loadFromMem(back, first);
  if (read != (g.getcount() > 0) || back.getcount() != g.getcount()) std::abort();
  if (!gm.saveToMem(back, second)) std::abort();
  if (second != first) {
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    std::fprintf(stderr, "rewritten snapshot differs at byte %zu (%zu and %zu bytes)\n", at,
                 first.size(), second.size());
    std::abort();
  }
  return 0;
}
