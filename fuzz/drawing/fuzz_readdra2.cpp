// The indexed reader on arbitrary bytes: the whole read (ReadDra) and loads
// on demand through the reader's drawing, with a deletion between them.
#include "drawing/r_Dra.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = fuzz::inputFile(data, size);
  {
    TgobArray g;
    ReadDra(g, file);
    for (int32_t i = 0; i < g.getcount(); ++i) g.getItem(i);
  }
  TreadDra2 r;
  if (r.Open(file)) {
    const int32_t n = int32_t(r.getcnt());
    for (int32_t i = n - 1; i >= 0; i -= 2) {
      r.getType(i);
      r.inView(0, 0, 1000, 1000, i);
      r.getOb(i);
    }
    if (n > 1) r.gobArray().delete_(0);
    for (int32_t i = 0; i < int32_t(r.getcnt()); ++i) r.getOb(i);
    for (int32_t i = 0; i < int32_t(r.index().size()); ++i) {
      Tgob ob;
      r.getgob(ob, i);
      r.getAttribute(ob, i);
    }
    r.gobArray().setChanged(false); // never write the input back
  }
  return 0;
}
