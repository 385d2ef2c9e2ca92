// A stand-in for the ECW compression library. It writes the text "image"
// that the stand-in decoding library reads:
//   FAKEECW width height 3 0 cellX cellY originX originY RAW
// followed by a line "sum <n>" of every band value it was given. Images
// narrower or lower than 16 pixels are refused on opening with status 60.
// The number of openings can be read back.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "raster/r_ecwcSdk.h"

using korvane::ecwcsdk::Tclient;

namespace {
int openings = 0;
}

extern "C" {

Tclient* NCSEcwCompressAllocClient() {
  return new Tclient;
}
int32_t NCSEcwCompressFreeClient(Tclient* c) {
  delete c;
  return 0;
}
int32_t NCSEcwCompressOpen(Tclient* c, bool) {
  openings++;
  if (c->nInOutSizeX < 16 || c->nInOutSizeY < 16) return 60;
  return 0;
}
int32_t NCSEcwCompress(Tclient* c) {
  std::vector<float> b[3];
  float* bands[3];
  for (int i = 0; i < 3; i++) {
    b[i].assign(size_t(c->nInOutSizeX), 0);
    bands[i] = b[i].data();
  }
  double sum = 0;
  for (int32_t y = 0; y < c->nInOutSizeY; y++) {
    if (c->cancelCallBack && c->cancelCallBack(c)) return 1;
    if (!c->readCallback(c, uint32_t(y), bands)) return 2;
    for (auto& v : b)
      for (float f : v) sum += f;
  }
  FILE* f = std::fopen(c->szOutputFilename, "w");
  if (!f) return 3;
  std::fprintf(f, "FAKEECW %d %d 3 0 %.17g %.17g %.17g %.17g RAW\nsum %.0f\n", c->nInOutSizeX,
               c->nInOutSizeY, c->fCellIncrementX, c->fCellIncrementY, c->fOriginX, c->fOriginY,
               sum);
  std::fclose(f);
  return 0;
}
int32_t NCSEcwCompressClose(Tclient*) {
  return 0;
}
int32_t fakeEcwcOpenings() {
  return openings;
}
}
