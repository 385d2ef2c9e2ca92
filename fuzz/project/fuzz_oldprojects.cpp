// Version 3 and 4 project files on arbitrary bytes, through the conversion
// of the Utilities tab's older-version section: the project reader, its
// delayed layers, the current-form writer and both shortcut-button readers.
// A conversion that reports success must leave a current-form project that
// loads again; one that fails must leave no target; the shared coordinate
// system's type is the same afterwards either way.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "utilities/tabs/r_legacyPanel.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32768) return 0;
  // The first byte chooses the form the text is put in.
  const uint8_t selector = data[0];
  ++data, --size;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (selector & 1) text = "[version 4 project]\r\n" + text;
  if (selector & 2) text = "[Project]\r\ntype=Korvane project\r\n" + text;
  const std::string dir = fuzz::scratchFolder() + "/";
  const std::string src = dir + "old.geo", out = dir + "new.geo";
  std::error_code ec;
  for (const char* f : {"new.geo", "new.livelayer", "new.styles"})
    std::filesystem::remove(dir + f, ec);
  fuzz::writeFile(src, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  TStrings lines;
  TshortMan sm;
  sm.getVersion3shortcuts(src, lines);
  sm.getVersion4shortcuts(src, lines);
  const int32_t before = getProjection().LL().projType();
  std::string why;
  const bool ok = legacyConvertProject(src, out, why);
  if (getProjection().LL().projType() != before) {
    std::fprintf(stderr, "the coordinate system changed: %d -> %d\n", before,
                 getProjection().LL().projType());
    std::abort();
  }
  if (!ok) {
    if (std::filesystem::exists(out)) {
      std::fprintf(stderr, "a failed conversion left a target: %s\n", why.c_str());
      std::abort();
    }
    return 0;
  }
  TZQini back(out, true);
  if (back.sectionExists("version 4 project")) {
    std::fprintf(stderr, "the target is still in an older form\n");
    std::abort();
  }
  return 0;
}
