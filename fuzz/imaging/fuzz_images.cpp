// The image decoders on arbitrary bytes: the probe, a whole decode, a window
// forced to 24 bits, and for TIFF the first pages through the reader, with
// every tag read as numbers and as text and a window of each page.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/imaging/image_codec.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TimageInfo info;
  probeImageMemory(data, size, info);
  TdibSection whole;
  readImageMemory(data, size, whole, nullptr, &info);
  TimageReadOptions window;
  window.force24 = true;
  window.window = TRect{1, 1, 9, 7};
  TdibSection part;
  readImageMemory(data, size, part, &window);
  if (detectImageFormat(data, size) != TimageFormat::tiff) return 0;
  TtiffReader r;
  if (!r.openMemory(data, size)) return 0;
  for (int32_t p = 0; p < std::min(r.pageCount(), 3); ++p) {
    if (!r.setPage(p)) continue;
    for (uint16_t t : r.tags()) {
      std::vector<double> v;
      std::string s;
      r.tagNumbers(t, v);
      r.tagText(t, s);
    }
    TdibSection d;
    r.readWindow(TRect{3, 2, 20, 12}, d);
  }
  return 0;
}
