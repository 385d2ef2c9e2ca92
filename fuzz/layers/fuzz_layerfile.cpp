// Layer files (".ZQlayer", settings text) on arbitrary bytes: the layer's
// section read with its files, style, data link, click and mask choices.
// A folder layer (no file count) lists its folder with every subfolder: only
// folders inside the scratch folder are taken, so that an input naming "/"
// does not walk the machine's disks.
// Round trip: a layer that loads is written as a layer file, loaded from it
// and written again, and both files must be the same bytes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "foundation/r_ini.h"
#include "fuzz/foundation/scratch_folder.h"
#include "layers/r_layer.h"
#include "styles/r_microStyle.h"

using namespace korvane;

namespace {

struct TfuzzHost : TlayerHost {
  TmicroStyle* ms = nullptr;
  bool abort() override { return false; }
  TmicroStyle* projectMs() override { return ms; }
  double viewScale() override { return 10000; }
  Twebman* webMan() override { return nullptr; }
};

TfuzzHost* host = nullptr;

std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  host = new TfuzzHost;
  host->ms = new TmicroStyle("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string file = fuzz::scratchFile("in.ZQlayer", data, size);
  const std::string a = fuzz::scratchFolder() + "/a.ZQlayer",
                    b = fuzz::scratchFolder() + "/b.ZQlayer";
  std::remove(a.c_str());
  std::remove(b.c_str());
  {
    TZQini ini(file, true);
    if (ini.readInteger("layer", "files", 0) <= 0) {
      const std::string dir = ini.readFilename("layer", "directory", "");
      if (dir.compare(0, fuzz::scratchFolder().size(), fuzz::scratchFolder()) != 0 ||
          dir.find("..") != std::string::npos)
        return 0;
    }
  }
  Tlayer layer;
  layer.layers = host;
  if (!layer.loadfromfile(file)) return 0;
  if (!layer.savetofile(a)) return 0;
  Tlayer back;
  back.layers = host;
  if (!back.loadfromfile(a)) {
    std::fprintf(stderr, "a written layer file does not load:\n%s\n", slurp(a).c_str());
    std::abort();
  }
  if (!back.savetofile(b)) std::abort();
  const std::string ta = slurp(a), tb = slurp(b);
  if (ta != tb) {
    std::fprintf(stderr, "written:\n%s\n---- written again:\n%s\n", ta.c_str(), tb.c_str());
    std::abort();
  }
  return 0;
}
