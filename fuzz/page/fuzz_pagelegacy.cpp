// Older page layouts on arbitrary settings text: the text is written to a
// project file and imported as a version 4 layout (a project or, named
// ".ZQpage", a page template) and as a version 3 project. Box counts,
// parent indexes and file names come from the input; the import must stay
// bounded and never follow an index outside the boxes read before.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/r_os_files.h"
#include "fuzz/common/fuzz_common.h"
#include "page/model/r_furniture.h"

using namespace korvane;

namespace {

void pageLegacyWrite(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    fuzz::setUp();
    // TMPDIR is the run's private folder (fuzz::setUp).
    const char* t = std::getenv("TMPDIR");
    std::string d = std::string(t && *t ? t : "/tmp") + "/fuzz-pagelegacy/";
    osFiles().MakeDirectory(d);
    return d;
  }();
  const std::string project = dir + "older.geo", page = dir + "older.ZQpage";
  pageLegacyWrite(project, data, size);
  pageLegacyWrite(page, data, size);
  {
    Tfurniture f;
    f.LoadFromV4(project);
    if (f.root->getCount() > kMaxPageBoxes) fuzz::fail("too many boxes", "");
    for (Tpageitem* b : f.preorder(f.root.get()))
      if (b->parent == b) fuzz::fail("a box is its own parent", "");
  }
  {
    Tfurniture f;
    f.LoadFromV4(page);
  }
  {
    Tfurniture f;
    f.LoadFromV3(project);
  }
  return 0;
}
