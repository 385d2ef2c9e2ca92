// A page's metafile box on arbitrary bytes: the file read as the page reads
// it, then drawn into a 300 x 200 bitmap fitted to the box and at real size
// at 47 pixels a millimetre (printing at 1,200 dpi), with the box's clip.
// Any metafile must draw in bounded time and memory at page scale.
#include "fuzz/common/fuzz_common.h"
#include "page/model/r_pageMetafile.h"
#include "platform/gdi/canvas.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size > 100000) return 0;
  const std::string& file = fuzz::inputFile(data, size, ".emf");
  TpageMetafile m;
  if (!readPageMetafile(file, m)) return 0;
  (void)m.widthMM();
  (void)m.heightMM();
  Tbitmap bm(300, 200);
  const TRect inner{10, 10, 290, 190};
  drawPageMetafile(bm.Canvas(), m, inner, false, 47);
  drawPageMetafile(bm.Canvas(), m, inner, true, 47);
  return 0;
}
