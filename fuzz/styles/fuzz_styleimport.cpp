// The style set editor's import page on arbitrary bytes: the selector byte
// picks the file's kind (a ".styles" file, a settings-form ".ini", a project
// file's style sections) and the rest is its text. The page opens it in a
// read-only engine and lists its styles of every type; a listed row is of
// that type and never a reserved uid, and the opened file keeps its bytes,
// also after the engine is let go.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editors/r_importPage.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/r_microStyle.h"

using namespace korvane;

namespace {

using fuzz::fail;

// Made once and kept to the end: the toolkit goes before static objects do.
Tform* importForm = nullptr;
TimportPage* importPage = nullptr;

std::string importBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  // The toolkit's own desktop, no screen needed.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Application().Initialize();
  importForm = new Tform();
  importForm->SetBounds(0, 0, 400, 600);
  importPage = new TimportPage(importForm);
  importPage->SetBounds(0, 0, 400, 600);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  static const char* const kinds[] = {".styles", ".ini", ".geo"};
  const std::string& file = fuzz::inputFile(data + 1, size - 1, kinds[data[0] % 3]);
  const std::string before = importBytes(file);
  importPage->open(file);
  for (int32_t type : {6, 2, 1, 20, 0, 7}) {
    importPage->FillList(type);
    for (int32_t i = 0; i < importPage->listBox->Count(); ++i) {
      const TmicroLibraryItem* s = importPage->row(i);
      if (s == nullptr || s->obtype != type) fail("an import row of another type", file);
      if (s->isDefault()) fail("a built-in default offered for import", std::to_string(s->uid));
    }
  }
  importPage->open("");
  if (importPage->listBox->Count() != 0) fail("rows left after clearing", file);
  if (importBytes(file) != before) fail("the imported file was written", file);
  return 0;
}
