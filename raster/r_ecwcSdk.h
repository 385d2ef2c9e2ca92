#pragma once
// The binary contract with the ECW SDK's compression library, loaded at run
// time ("NCSecwc" with the platform's library extension) from the program
// folder. The program fills a client record the library allocates, opens the
// compression, lets the library ask for lines, and closes it. Status results
// are 0 on success; 60 on opening means the image is too small to compress.
#include <cstdint>

namespace korvane::ecwcsdk {

struct Tclient;
extern "C" {
// Line request: fills bands[0..2] (red, green, blue as floats, nInOutSizeX
// each) for line `line`; false stops the compression.
using TreadLine = bool (*)(Tclient* client, uint32_t line, float** bands);
// Polled during compression; true asks the library to stop.
using Tcancel = bool (*)(Tclient* client);
}

struct Tclient {
  char szOutputFilename[260] = {}; // target, zero-terminated
  float fTargetCompression = 10;   // ratio; 1 is lossless
  int32_t CompressFormat = 0;      // 4: RGB
  int32_t nInOutSizeX = 0;         // pixels across
  int32_t nInOutSizeY = 0;         // lines
  int32_t nInputBands = 0;         // 3
  double fCellIncrementX = 1;      // pixel width
  double fCellIncrementY = -1;     // pixel height, negative: rows run south
  double fOriginX = 0;             // north-west corner
  double fOriginY = 0;
  TreadLine readCallback = nullptr;
  void* statusCallback = nullptr; // not used
  Tcancel cancelCallBack = nullptr;
  void* userData = nullptr; // the compressor object
};

extern "C" {
using TallocClient = Tclient* (*)();          // NCSEcwCompressAllocClient
using TfreeClient = int32_t (*)(Tclient*);    // NCSEcwCompressFreeClient
using Topen = int32_t (*)(Tclient*, bool);    // NCSEcwCompressOpen
using Tcompress = int32_t (*)(Tclient*);      // NCSEcwCompress
using TcloseCompress = int32_t (*)(Tclient*); // NCSEcwCompressClose
}

} // namespace korvane::ecwcsdk
