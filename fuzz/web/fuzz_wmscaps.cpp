// The WMS capabilities reader on arbitrary documents, and the tokenizer's
// pass over a feature-information answer: a document read gives a layer
// list within the limits, each named layer in the tree; one refused leaves
// no layers and says why.
#include <algorithm>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "graphics/r_view.h"
#include "web/r_wms.h"

using namespace korvane;

namespace {

int32_t fuzzWmsDepth(const TwmsLayer2& l) {
  int32_t d = 0;
  for (const auto& c : l.items) d = std::max(d, fuzzWmsDepth(*c) + 1);
  return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Twms2 w;
  w.fetch = [](const std::string&, std::string&, int64_t) { return false; };
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (w.readCapabilitiesText(text)) {
    if (!w.root) fuzz::fail("a document read without a layer tree", "");
    if (int32_t(w.layers.size()) > kWmsMaxLayers)
      fuzz::fail("more layers than the limit", std::to_string(w.layers.size()));
    if (fuzzWmsDepth(*w.root) > kWmsMaxDepth)
      fuzz::fail("layers nested beyond the limit", std::to_string(fuzzWmsDepth(*w.root)));
    for (const auto& [name, layer] : w.layers)
      if (!layer || layer->name != name) fuzz::fail("a named layer out of the tree", name);
    (void)w.image().hitRequest(Tview(), 27700, 1, 1);
  } else if (!w.layers.empty() || w.lastError.empty()) {
    fuzz::fail("a refused document left layers or no cause", w.lastError);
  }
  return 0;
}
