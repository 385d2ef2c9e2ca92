// The index file kept beside a drawing (".dra.kvx") on arbitrary bytes, with
// the drawing it describes. The input is a u32 (little-endian) length L, L
// bytes of drawing and the rest as its index file. So that the readers get
// past the stamp and checksum and act on the entries, the index file's stamp
// (bytes 8..23) is set to the drawing written here and its checksums (bytes
// 88..103) to its bytes; the entries themselves are as the fuzzer made them.
// Both readers then open the drawing through the index file and read it all.
#include <algorithm>
#include <string>
#include <vector>

#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/core/byte_order.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  // Every drawing, however small, is opened through its index file.
  dra::indexMinBytes = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t draBytes = std::min<size_t>(loadLe32(data), size - 4);
  const std::string& file = fuzz::inputFile(data + 4, draBytes);
  std::vector<uint8_t> kvx(data + 4 + draBytes, data + size);
  dra::Tstamp stamp;
  if (kvx.size() >= 104 && dra::fileStamp(file, stamp)) {
    storeLe64(kvx.data() + 8, uint64_t(stamp.size));
    storeLe64(kvx.data() + 16, uint64_t(stamp.mtime));
    // Entries as far as the head's count reaches; the rest is settings text.
    const size_t entryBytes =
        std::min<size_t>(size_t(loadLe32(kvx.data() + 24)) * 32, kvx.size() - 104);
    storeLe64(kvx.data() + 88, dra::indexEntriesChecksum(kvx.data() + 104, entryBytes));
    storeLe64(kvx.data() + 96, dra::indexHeadChecksum(kvx.data(), kvx.data() + 104 + entryBytes,
                                                      kvx.size() - 104 - entryBytes));
  }
  fuzz::writeFile(dra::indexFileName(file), kvx.data(), kvx.size());

  {
    TfastDra r;
    if (r.Open(file)) {
      Tgob ob;
      while (r.getNext(ob)) r.getseed(ob);
      r.returnToStart();
      while (r.getNext(ob, r.x1, r.y1, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2)) r.getseed(ob);
      for (int32_t i = 0; i < int32_t(r.Count()); ++i) r.getseed(*r.getOb(i));
      for (int32_t i = 0; i < int32_t(r.allCount()); ++i) r.getAttribute(ob, i);
    }
  }
  // The index file was replaced if it was refused; read it as written.
  fuzz::writeFile(dra::indexFileName(file), kvx.data(), kvx.size());
  TreadDra2 r;
  if (r.Open(file)) {
    for (int32_t i = 0; i < int32_t(r.getcnt()); ++i) {
      r.inView(0, 0, 1000, 1000, i);
      r.getOb(i);
    }
    for (int32_t i = 0; i < int32_t(r.index().size()); ++i) {
      Tgob ob;
      r.getgob(ob, i);
      r.getAttribute(ob, i);
    }
    r.gobArray().setChanged(false); // never write the input back
  }
  return 0;
}
