// Rich text on arbitrary bytes: the RTF reader reads them, the document is
// laid out into a 600 x 400 pixel box at the screen's resolution and drawn,
// and the RTF written from it reads back to the same text. Depth, counts
// and sizes in the input are bounded by the reader, so time and memory
// follow the input's length.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "page/model/r_rtf.h"
#include "page/model/r_textBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

// The text without the control characters RTF cannot carry as text.
std::string fuzzRtfVisible(const std::string& s) {
  std::string out;
  for (char c : s)
    if (uint8_t(c) >= 0x20 || c == '\t' || c == '\n') out += c;
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static TdibSection bm(600, 400, 24);
  static Tcanvas canvas(&bm);
  TRtfRender r;
  r.loadFromString(bytes);
  const int32_t h = r.getHeight(600, 400);
  if (h < 0 || h > 400) fuzz::fail("height outside the box", std::to_string(h));
  r.Draw(canvas, TRect{0, 0, 600, 400});
  const std::string written = rtfWrite(r.doc);
  TrtfDoc back;
  std::string why;
  if (!rtfRead(written, back, why)) fuzz::fail("written rich text refused", why);
  const std::string a = fuzzRtfVisible(r.doc.plainText()), b = fuzzRtfVisible(back.plainText());
  if (a != b) fuzz::fail("rich text round trip", a, b);
  return 0;
}
