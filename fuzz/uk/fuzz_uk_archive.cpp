// Archive trees on arbitrary bytes through the UK library import's
// extraction: the input is unpacked as an archive (archives inside it one
// level deep) into a folder of its own within a jail folder, with a small
// budget, then imported as zipped ASCII grids. Nothing may appear in the jail
// outside the unpack folder, no link may be unpacked, the bytes written stay
// within the budget (one write past it at most), the import's work folders
// are gone afterwards and its target holds terrain tiles only.
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/r_os_files.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "uk/r_ukImport.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kArchiveBudget = uint64_t(1) << 20;

// The regular files and links under `dir`, and their bytes.
void archiveWalk(const std::string& dir, uint64_t& bytes, int& links, std::string& outside,
                 const std::string& allowed) {
  bytes = 0;
  links = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const std::string p = it->path().string();
    if (it->is_symlink(e2)) ++links;
    if (it->is_regular_file(e2)) bytes += it->file_size(e2);
    if (p.rfind(allowed, 0) != 0 && p + "/" != allowed && outside.empty()) outside = p;
  }
}

int archiveWorkFolders() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(osFiles().getTempDir(), ec))
    if (e.path().filename().string().rfind("uk-import-", 0) == 0) ++n;
  return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string base = fuzz::scratchFolder() + "/archive/";
  std::error_code ec;
  fs::remove_all(base, ec);
  const std::string jail = base + "jail/", into = jail + "into/", src = base + "src/",
                    target = base + "target/";
  fs::create_directories(into, ec);
  fs::create_directories(src, ec);
  fuzz::writeFile(src + "input.zip", data, size);

  TukUnpackBudget budget;
  budget.bytes = kArchiveBudget;
  budget.files = 2000;
  std::string why;
  const bool ok = ukUnpackTree(src + "input.zip", into, budget, why);
  if (!ok && why.empty()) fuzz::fail("refused without a cause", "");
  uint64_t bytes = 0;
  int links = 0;
  std::string outside;
  archiveWalk(jail, bytes, links, outside, into);
  if (!outside.empty()) fuzz::fail("written outside the unpack folder", outside);
  if (links) fuzz::fail("a link was unpacked", std::to_string(links));
  if (bytes > 2 * kArchiveBudget + (uint64_t(1) << 16))
    fuzz::fail("past the budget", std::to_string(bytes));

  const int before = archiveWorkFolders();
  TukUnpackBudget small;
  small.bytes = kArchiveBudget;
  small.files = 2000;
  const TukImportResult r = ukImportZippedAscFolder(src, target, small);
  if (archiveWorkFolders() != before) fuzz::fail("a work folder was left", r.message);
  for (fs::recursive_directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() < 4 || n.substr(n.size() - 4) != ".ter")
      fuzz::fail("the target holds more than terrain tiles", n);
  }
  if (r.converted == 0 && r.message.empty()) fuzz::fail("nothing converted, nothing said", "");
  fs::remove_all(base, ec);
  return 0;
}
