// Style-set files on arbitrary bytes: the selector byte picks the file's
// type (".styles", ".ini", ".legend", ".ZQstyles", a form-4 project) and the
// rest is its text, loaded into a style set. Round trip: a set that loads is
// saved as a ".styles" text and must load back with as many styles, and from
// then on the saved text reads back to the same text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "styles/r_microStyle.h"

using namespace korvane;

namespace {

using fuzz::fail;

std::string text(TmicroLibrary& lib) {
  TStrings lines;
  lib.saveToLines(lines, nullptr, nullptr, fuzz::scratchFolder() + "/");
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  static const char* const types[] = {".styles", ".ini", ".legend", ".ZQstyles", ".geo"};
  const char* type = types[data[0] % 5];
  const std::string file = fuzz::scratchFile(std::string("in") + type, data + 1, size - 1);
  TmicroStyle ms("");
  TmicroLibrary lib("", &ms);
  if (!lib.loadfromfile(file)) return 0;
  const std::string once = fuzz::scratchFolder() + "/once.styles";
  if (!lib.savetofile(once)) return 0; // nothing to write
  TmicroLibrary back("", &ms);
  if (!back.loadfromfile(once)) fail("a saved style set does not load", back.err());
  if (back.count() != lib.count())
    fail("a saved style set loads with another number of styles",
         std::to_string(lib.count()) + " then " + std::to_string(back.count()));
  const std::string twice = fuzz::scratchFolder() + "/twice.styles";
  if (!back.savetofile(twice)) fail("a style set loaded back cannot be saved", back.err());
  TmicroLibrary again("", &ms);
  if (!again.loadfromfile(twice)) fail("a style set saved twice does not load", again.err());
  const std::string a = text(back), b = text(again);
  if (a != b) fail("a saved style set reads back to another text", "\n" + a + "----\n" + b);
  return 0;
}
