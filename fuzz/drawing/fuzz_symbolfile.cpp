// Symbol files on arbitrary bytes, as the custom symbol manager imports them:
// the input read as a settings-type symbol file (section "symbols") and as a
// plain list of code=definition lines, then every symbol drawn into a 64 x 64
// canvas through the point-symbol drawer, bitmap payloads through the BMP
// reader and metafile payloads through the metafile player.
#include <cstdint>
#include <string>

#include "drawing/r_DataSymbols.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microSymbols.h"

using namespace korvane;

namespace {

void drawEvery(TcustomSymbols& store) {
  TmicroSymbols set;
  set.loadSymbols(store);
  set.StyleSetSymbols = &store;
  Tbitmap bm(64, 64);
  for (int32_t i = 0; i < store.getcount(); ++i) {
    TsymbolElements* s = store.getItem(i);
    if (s == nullptr) continue;
    set.DrawSymbol(bm.Canvas(), 32, 32, 60, 2, -1, -1, 0.0, s);
    set.DrawSymbol(bm.Canvas(), 32, 32, 60, 2, -2, -2, 30.0, s);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  {
    const std::string& file = fuzz::inputFile(data, size, ".symbols");
    TcustomSymbols store(file);
    store.fname.clear();
    drawEvery(store);
  }
  {
    const std::string& file = fuzz::inputFile(data, size, ".txt");
    TcustomSymbols store(file);
    store.fname.clear();
    drawEvery(store);
  }
  return 0;
}
