// The file names of a split by field on arbitrary bytes as values (NUL
// separates them): every name lies directly inside the folder, begins with
// the prefix and a dash, ends with ".dra", holds no separator or control
// character, its value part at most 100 characters plus a " (n)" count, and
// no two names are equal.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "selection/ui/r_fieldSelectPage.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  std::vector<std::string> values(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      values.emplace_back();
    else
      values.back() += char(data[i]);
  }
  const std::string folder = "/split/folder/";
  const std::vector<std::string> names = splitFileNames(folder, "p", values);
  if (names.size() != values.size()) fuzz::fail("one name per value", "");
  std::set<std::string> seen;
  for (const std::string& n : names) {
    if (n.rfind(folder + "p-", 0) != 0) fuzz::fail("name outside the folder", n);
    const std::string rest = n.substr(folder.size());
    for (unsigned char c : rest)
      if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) fuzz::fail("separator or control", n);
    if (rest.size() < 6 || rest.compare(rest.size() - 4, 4, ".dra") != 0)
      fuzz::fail("not a drawing file name", n);
    const std::filesystem::path p = std::filesystem::path(n).lexically_normal();
    if (p.parent_path() != std::filesystem::path("/split/folder")) fuzz::fail("parent", n);
    // 100 characters of at most 4 bytes, the prefix, a count and ".dra".
    if (rest.size() > 2 + 400 + 16 + 4) fuzz::fail("name too long", n);
    if (!seen.insert(n).second) fuzz::fail("two values share a name", n);
  }
  return 0;
}
