// Web files (".ZQweb") on arbitrary bytes. The input is a selector byte, the
// web file's text as a part (fuzz::takePart) and the rest as what the server
// sends for every address; the downloader asked is a stand-in that writes
// those bytes and records where. Every file the cache writes must lie in the
// cache folder of the web file's address. The selector's bit 0 gives the
// server a date newer than any copy, so a cached copy is fetched again.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "layers/r_webFiles.h"

using namespace korvane;

namespace {

std::string served;
bool newer = false;
std::string cacheRoot;

class TfuzzDownload : public TwebDownload {
public:
  bool getfile(const std::string& url, const std::string& localName) override {
    // The name written must be inside the cache and must not climb out of it.
    if (localName.compare(0, cacheRoot.size(), cacheRoot) != 0 ||
        localName.find("/../") != std::string::npos || localName.find("/./") != std::string::npos) {
      std::fprintf(stderr, "a download of %s lands outside the cache: %s\n", url.c_str(),
                   localName.c_str());
      std::abort();
    }
    ++downloads;
    // A name the file system refuses (longer than a name may be) fails the
    // download, as it fails a real one.
    FILE* f = std::fopen(localName.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(served.data(), 1, served.size(), f) == served.size();
    return std::fclose(f) == 0 && ok;
  }
  double URLdate(const std::string&) override { return newer ? 1e6 : 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  newer = data[0] & 1;
  ++data, --size;
  const std::string text = fuzz::takePart(data, size);
  served.assign(reinterpret_cast<const char*>(data), size);
  const std::string web = fuzz::scratchFolder() + "/in.ZQweb";
  fuzz::writeFile(web, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Twebman man(std::make_unique<TfuzzDownload>());
  cacheRoot = man.cacheDir;
  if (cacheRoot.empty()) std::abort();
  const std::string local = man.getFile(web);
  if (!local.empty() && local.compare(0, cacheRoot.size(), cacheRoot) != 0) std::abort();
  man.getformat(web);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  man.getbounds(web, x1, y1, x2, y2);
  // The bounds written back into the web file read back without a download.
  if (man.getbounds(web, x1, y1, x2, y2)) {
    const int32_t before = man.http->downloads;
    double a = 0, b = 0, c = 0, d = 0;
    if (!man.getbounds(web, a, b, c, d) || man.http->downloads != before) std::abort();
  }
  return 0;
}
