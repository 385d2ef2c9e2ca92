// Zip archives on arbitrary bytes, extracted into a fresh folder as the
// program extracts them: nothing may land beside that folder. Then the round
// trip with our writer: the input cut into three files is packed (one of them
// in a sub-folder) and extracted again, and every file must come back whole.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/r_zip.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::string work; // a folder of its own, holding only "out" while extracting

std::string fileText(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  if (!f) std::abort();
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Empties the work folder and makes "out" in it.
std::string freshOut() {
  fs::remove_all(work);
  fs::create_directories(work + "/out");
  return work + "/out";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  work = fuzz::scratchFolder() + "/work";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = fuzz::scratchFile("input.zip", data, size);
  {
    Tzip z;
    z.maxUnzipSize = 1 << 20;
    z.unzip(archive, freshOut());
    // Whatever the entries say, everything stays inside "out".
    for (const fs::directory_entry& e : fs::directory_iterator(work))
      if (e.path().filename() != "out") std::abort();
  }

  const std::string out = freshOut();
  const size_t cut1 = size / 3, cut2 = 2 * size / 3;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string parts[3] = {bytes.substr(0, cut1), bytes.substr(cut1, cut2 - cut1),
                                bytes.substr(cut2)};
  const char* const entries[3] = {"a.txt", "sub/b.bin", "c d"};
  Tzip z;
  for (int i = 0; i < 3; ++i) {
    const std::string name = work + "/src" + std::to_string(i);
    fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size());
    z.add(name, entries[i]);
  }
  const std::string packed = work + "/packed.zip";
  if (!z.zip(packed) || !z.unzip(packed, out)) std::abort();
  for (int i = 0; i < 3; ++i)
    if (fileText(out + "/" + entries[i]) != parts[i]) std::abort();
  return 0;
}
