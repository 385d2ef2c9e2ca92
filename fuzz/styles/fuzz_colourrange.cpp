// Colour range definitions on arbitrary text: read, written, read again and
// written again give the same text, and every lookup answers inside the
// bands; the range then draws as a legend and as a row of patches into a
// 256 x 256 image, its style bands found in a small set.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TcolourRange r;
  r.setdef(text);
  if (r.getcount() < 1) fuzz::fail("no band after reading", text);
  const std::string first = r.getdef();
  TcolourRange again;
  again.setdef(first);
  const std::string second = again.getdef();
  if (first != second) fuzz::fail("definition not stable", first, second);
  for (double v : {-1e300, -1.0, 0.0, 0.5, 50.0, 1e300, r.getmin(), r.getmax(), r.topvalue}) {
    const int32_t c = r.getColour(v);
    if (c < -1 || c > 0x7FFFFFFF) fuzz::fail("colour", std::to_string(c));
    r.getSize(v);
    r.getStyle(v);
  }
  r.getStrStyle("a");
  {
    static Tstylesetrec* set = [] {
      auto* s = new Tstylesetrec();
      for (int32_t type : {6, 2, 1}) {
        Tstylerec* sr = s->add(type);
        sr->a = {"name=default", "fill.type=symbols", "line.type=dot dash",
                 "symbol.type=solid square"};
      }
      return s;
    }();
    r.ssr = set;
    TdibSection dib(256, 256, 24);
    Tcanvas canvas(&dib);
    const double ppmm = 1 + double(size % 8);
    r.DrawLegend(canvas, int32_t(size % 40) - 20, 0, ppmm);
    styleman().RangePatch(canvas, TRect{0, 0, 256, 40}, set, r, ppmm);
    styleman().currentMp = 1;
    r.ssr = nullptr;
  }
  r.insert(0);
  r.insert(r.getcount() - 1);
  r.insert(r.getcount());
  return 0;
}
