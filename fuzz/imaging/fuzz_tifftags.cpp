// The TIFF directory walk without libtiff on arbitrary bytes, as the probes
// and the georeferencing readers use it: the header, the chain of directories
// (at most 16, each offset taken once, so a chain that loops ends) and every
// entry's values as numbers and as raw bytes. Values that are read must be as
// many as the entry holds, up to the number asked for. Its seeds are the
// TIFF files of the image decoders' corpus (make_corpus.sh).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/imaging/tiff_tags.h"

using namespace korvane;

namespace {

class TfuzzSource : public TbyteSource {
public:
  TfuzzSource(const uint8_t* data, size_t size) : fdata(data), fsize(size) {}
  uint64_t size() const override { return fsize; }
  bool read(uint64_t off, void* buf, size_t n) const override {
    if (off > fsize || n > fsize - off) return false;
    if (n) std::memcpy(buf, fdata + off, n);
    return true;
  }

private:
  const uint8_t* fdata;
  size_t fsize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TfuzzSource src(data, size);
  TtiffTagWalker w(src);
  if (!w.header()) return 0;
  std::set<uint64_t> seen;
  uint64_t offset = w.firstDirectory();
  for (int i = 0; i < 16 && offset && seen.insert(offset).second; ++i) {
    TtiffDirectory dir;
    if (!w.directory(offset, dir)) break;
    for (const TtiffEntry& e : dir.entries) {
      std::vector<double> v;
      if (w.numbers(e, v, 64) && v.size() != std::min<uint64_t>(e.count, 64)) std::abort();
      std::string bytes;
      if (w.valueBytes(e, bytes) && bytes.size() != e.count * uint64_t(tiffTypeSize(e.type)))
        std::abort();
    }
    offset = dir.next;
  }
  return 0;
}
