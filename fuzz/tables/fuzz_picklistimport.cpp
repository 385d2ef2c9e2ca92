// The pick-list text import on arbitrary bytes: the groups read, exported one
// by one and read again must give the same names and values.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "tables/ui/r_pickListPanel.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto groups = pickListImportGroups(text);
  for (const auto& [name, values] : groups) {
    // A name holding a line end or a "]" cannot be written as one line.
    if (name.find_first_of("\r\n") != std::string::npos) continue;
    bool plain = true;
    for (const std::string& v : values)
      plain = plain && v.find_first_of("\r\n") == std::string::npos;
    if (!plain || values.empty()) continue;
    const auto again = pickListImportGroups(pickListExportText(name, values));
    if (again.size() != 1 || again[0].first != name || again[0].second != values) {
      std::fprintf(stderr, "group \"%s\" of %zu values reads back differently\n", name.c_str(),
                   values.size());
      std::abort();
    }
  }
  return 0;
}
