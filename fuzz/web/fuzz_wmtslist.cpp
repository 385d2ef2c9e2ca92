// The XYZ service list's reader and writer on arbitrary text: every service
// read has a valid, unique name and a valid template; written out and read
// again, the same names, templates and levels come back in the same order.
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "web/r_wmtsServices.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TwmtsService> list;
  wmtsReadServices(text, list);
  // A second import of the same text renames every service again.
  wmtsReadServices(text, list);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!wmtsNameValid(list[i].name)) fuzz::fail("an invalid name", list[i].name, text);
    if (!wmtsUrlValid(list[i].url)) fuzz::fail("an invalid template", list[i].url, text);
    for (size_t k = 0; k < i; ++k)
      if (wmtsSameName(list[i].name, list[k].name)) fuzz::fail("a name twice", list[i].name, text);
  }
  std::vector<TwmtsService> back;
  wmtsReadServices(wmtsServicesText(list), back);
  if (back.size() != list.size()) fuzz::fail("a different count read back", "", text);
  for (size_t i = 0; i < list.size() && i < back.size(); ++i)
    if (back[i].name != list[i].name || back[i].url != list[i].url ||
        back[i].level != list[i].level)
      fuzz::fail("a different service read back", list[i].name, text);
  return 0;
}
