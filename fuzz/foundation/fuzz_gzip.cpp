// Gzip files on arbitrary bytes, inflated whole and in pieces as the text
// unpacker reads them; both must give the same bytes or both fail. Then the
// round trip: the input compressed by zlib as two gzip members must inflate
// back to the input.
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "foundation/r_zip.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

namespace {

// One gzip member of `size` bytes at `data`, appended to `out`.
void appendGzip(const uint8_t* data, size_t size, std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::vector<unsigned char> buf(deflateBound(&zs, uLong(size)) + 64);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = uInt(size);
  zs.next_out = buf.data();
  zs.avail_out = uInt(buf.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) std::abort();
  out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - zs.avail_out);
  deflateEnd(&zs);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz::scratchFile("input.gz", data, size);
  Tzip z;
  z.maxUnzipSize = 1 << 20;
  std::string whole, pieces;
  const bool ok = z.gunzip(file, whole);
  const bool ok2 = z.gunzip(file, [&pieces](const char* p, size_t n) {
    if (n > 64 * 1024) std::abort();
    pieces.append(p, n);
    return true;
  });
  if (ok != ok2 || (ok && whole != pieces) || (!ok && !whole.empty())) std::abort();

  std::string packed;
  const size_t half = size / 2;
  appendGzip(data, half, packed);
  appendGzip(data + half, size - half, packed);
  const std::string name = file + ".packed.gz";
  fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
  std::string back;
  if (!z.gunzip(name, back) || back != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}
