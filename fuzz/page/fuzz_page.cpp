// Page files on arbitrary settings text: the page is read into a page
// model, written, read again and written again; the two writings must be
// the same text. Walks over the tree must not recurse per level, so deep
// parent chains load and save within the stack.
#include <string>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "fuzz/common/fuzz_common.h"
#include "page/model/r_furniture.h"

using namespace korvane;

namespace {

std::string pageText(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  auto ini = TZQini::fromText(std::string(reinterpret_cast<const char*>(data), size));
  Tfurniture f;
  if (!f.LoadFromIni(f.root.get(), *ini)) return 0; // refused with its cause
  TStrings first;
  f.SaveToList(f.root.get(), first);
  auto again = TZQini::fromText(pageText(first));
  Tfurniture g;
  if (!g.LoadFromIni(g.root.get(), *again)) fuzz::fail("written page refused", g.err());
  TStrings second;
  g.SaveToList(g.root.get(), second);
  if (first != second) fuzz::fail("page round trip", pageText(first), pageText(second));
  return 0;
}
