// Shortcut lines on arbitrary bytes. Each line is split into its parts, run
// (nothing is shown and no script runs: the user's permission is refused)
// and loaded into the line editor, whose rebuilt line must load back to
// itself. The whole input is also a settings file whose "shortcuts" section
// is loaded, saved and loaded again to the same lines, and whose older-form
// buttons are converted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "project/r_shortcut.h"

using namespace korvane;

namespace {

using fuzz::fail;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStrings list;
  TshortMan man;
  man.shortCuts = &list;
  man.onAllow = [](const std::string&, const std::string&) { return false; };
  man.onView = [](const std::string&) { return true; };
  man.onViewCentre = [](double& x, double& y, double& scale) {
    x = 500000, y = 200000, scale = 10000;
    return true;
  };
  size_t start = 0;
  for (int n = 0; start <= text.size() && n < 32; ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const TshortParts parts = splitShortcut(line);
    if (shortKind(parts.kind) != parts.type) fail("a kind reads otherwise", line, parts.kind);
    shortKindText(parts.type);
    man.doShortcut(line);
    Tshort2 editor;
    editor.setshort(line);
    const std::string once = editor.getshort();
    Tshort2 back;
    back.setshort(once);
    if (back.getshort() != once)
      fail("an edited shortcut reads back otherwise", once, back.getshort());
  }

  const std::string file = fuzz::scratchFile("in.geo", data, size);
  TStrings older;
  man.getVersion4shortcuts(file, older);
  man.getVersion3shortcuts(file, older);
  man.projectFile = file;
  if (!man.LoadFromFile(file, false)) return 0;
  const TStrings first = list;
  const std::string saved = fuzz::scratchFolder() + "/saved.geo";
  std::remove(saved.c_str());
  if (!man.SaveAs(saved)) return 0; // a line the settings text cannot hold
  man.projectFile = saved;
  if (!man.LoadFromFile(saved, false)) fail("saved shortcuts do not load", saved, "");
  const TStrings second = list;
  std::remove(saved.c_str());
  if (!man.SaveAs(saved) || !man.LoadFromFile(saved, false))
    fail("shortcuts saved twice do not load", saved, "");
  if (list != second)
    fail("shortcuts saved twice read back otherwise", second.empty() ? "" : second[0],
         list.empty() ? "" : list[0]);
  return 0;
}
