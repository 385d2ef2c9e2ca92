// GeoJSON on arbitrary bytes, from memory and from a file, with the default
// caps and with a low nesting cap. The two reads must agree: the same result
// and the same objects.
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_json.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Tjson j;
  TgobArray a, b;
  const bool okText = j.doImportText(a, text);
  const bool okFile = j.doImport(b, fuzz::inputFile(data, size, ".geojson"));
  if (okText != okFile || a.count() != b.count())
    fuzz::fail("memory and file reads differ", std::to_string(a.count()),
               std::to_string(b.count()));
  for (int32_t i = 0; i < a.count(); i++)
    if (a.getItem(i)->xy.size() != b.getItem(i)->xy.size()) fuzz::fail("parts differ", "", "");
  j.maxDepth = 4;
  TgobArray c;
  j.doImportText(c, text);
  return 0;
}
