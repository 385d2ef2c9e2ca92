// Project files on arbitrary bytes, in all their forms (the current one and
// forms 3 and 4, told apart by their sections). The input is a selector
// byte, the ".livelayer" drawing and the ".styles" style set as parts
// (fuzz::takePart; selector bits 0 and 1 leave them out) and the rest as the
// project text. Round trip: a project that loads and may be written is
// saved and loaded back twice over, and the last two saves must be the same
// text but for the name of the file each was loaded from.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "graphics/r_view.h"
#include "project/r_project.h"

using namespace korvane;

namespace {

Tview* view = nullptr;
Tproject* proj = nullptr;

void put(const std::string& name, const std::string& bytes, bool present) {
  std::error_code ec;
  std::filesystem::remove(name, ec);
  if (present) fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The file's text without its "filename=" line, which names the file the
// project was last loaded from.
std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::string text, line;
  while (std::getline(f, line))
    if (line.compare(0, 9, "filename=") != 0) text += line + "\n";
  return text;
}

void removeSet(const std::string& base) {
  std::error_code ec;
  for (const char* ext : {".geo", ".livelayer", ".styles", ".livelayer.kvx"})
    std::filesystem::remove(base + ext, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  view = new Tview;
  proj = new Tproject(view, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t selector = data[0];
  ++data, --size;
  const std::string live = fuzz::takePart(data, size);
  const std::string styles = fuzz::takePart(data, size);
  const std::string dir = fuzz::scratchFolder() + "/";
  put(dir + "in.livelayer", live, !(selector & 1));
  put(dir + "in.styles", styles, !(selector & 2));
  fuzz::writeFile(dir + "in.geo", data, size);
  for (const char* set : {"a", "b", "c"}) removeSet(dir + set);
  Tproject& p = *proj;
  if (!p.LoadFromFile(dir + "in.geo") || p.readOnly) {
    p.clear();
    return 0;
  }
  if (!p.saveAs(dir + "a.geo")) {
    p.clear();
    return 0;
  }
  // An older form's first save may write what its reading left at defaults;
  // from the second save on the text must stay the same.
  for (const char* step : {"b", "c"}) {
    const std::string from = dir + (step[0] == 'b' ? "a" : "b") + ".geo";
    if (!p.LoadFromFile(from)) {
      std::fprintf(stderr, "a saved project does not load: %s\n", p.err().c_str());
      std::abort();
    }
    if (!p.saveAs(dir + step + ".geo")) {
      std::fprintf(stderr, "a project loaded back cannot be saved: %s\n", p.err().c_str());
      std::abort();
    }
  }
  const std::string b = slurp(dir + "b.geo"), c = slurp(dir + "c.geo");
  if (b != c) {
    std::fprintf(stderr, "saved:\n%s\n---- saved again:\n%s\n", b.c_str(), c.c_str());
    std::abort();
  }
  p.clear();
  return 0;
}
