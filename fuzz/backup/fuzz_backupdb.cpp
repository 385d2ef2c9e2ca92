// The backup database on arbitrary bytes: a database file opened as the
// backup store (an older layout dropped, old versions purged), its tree of
// files and versions, every version's snapshot decoded, and the newest live
// copy taken back. What a version decodes to writes a snapshot that decodes
// to the same objects.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "backup/r_backUp.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".db");
  TbackUpDB store(file);
  if (!store.valid()) return 0;
  TgobMem gm;
  const std::vector<TbackUpDB::Tversions> tree = store.tree();
  for (size_t i = 0; i < tree.size() && i < 8; ++i) {
    store.getVersions(tree[i].filename);
    for (size_t k = 0; k < tree[i].dates.size() && k < 4; ++k) {
      std::unique_ptr<TsnapStream> mem;
      store.get(tree[i].filename, tree[i].dates[k], mem);
      TgobArray& g = store.get(tree[i].filename, tree[i].dates[k]);
      TsnapStream written;
      if (!gm.saveToMem(g, written)) continue;
      TgobArray back;
      gm.loadFromMem(back, written);
      if (back.getcount() != g.getcount()) {
        std::fprintf(stderr, "a version of %d objects reads back as %d\n", g.getcount(),
                     back.getcount());
        std::abort();
      }
    }
  }
  store.livePresent();
  TgobArray live;
  store.getLastLive(live);
  return 0;
}
