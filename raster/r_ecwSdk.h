#pragma once
// The binary contract with the ECW SDK, a library loaded at run time from the
// program folder ("NCSecw" with the platform's library extension). These are
// the only SDK calls the program makes; each is a C entry point found by name.
// All return 0 on success unless said otherwise.
#include <cstdint>

namespace korvane::ecwsdk {

// The SDK's description of an open file view, owned by the SDK and valid while
// the view is open.
struct TViewInfo {
  int32_t nSizeX = 0;          // cells across
  int32_t nSizeY = 0;          // cells down
  int16_t nBands = 0;          // band count
  uint32_t eCellSizeUnits = 0; // 3: cell sizes and origin in feet
  double fCellIncrementX = 0;  // cell width
  double fCellIncrementY = 0;  // cell height (may be negative)
  double fOriginX = 0;         // top-left corner
  double fOriginY = 0;
  const char* szProjection = nullptr; // "RAW": no projection
};

extern "C" {
// Opens a view of the file (zero-terminated UTF-16 name) into *view.
using TNCSOpenFileViewW = int32_t (*)(const char16_t* name, void** view, void* refreshCallback);
// Points *info at the view's file description.
using TNCSGetViewFileInfo = int32_t (*)(void* view, TViewInfo** info);
// Sets the window of inclusive cell indexes (left, top, right, bottom) to be
// read resampled to width x height pixels, top line first, from the bands listed.
using TNCSSetFileView = int32_t (*)(void* view, uint32_t bandCount, const uint32_t* bands,
                                    uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                    uint32_t width, uint32_t height);
// The next line of the view: 3 bytes a pixel (blue, green, red) ...
using TNCSReadViewLineBGR = int32_t (*)(void* view, uint8_t* line);
// ... or 4 bytes a pixel, the first three blue, green, red.
using TNCSReadViewLineBGRA = int32_t (*)(void* view, uint32_t* line);
using TNCSCloseFileView = int32_t (*)(void* view);
}

} // namespace korvane::ecwsdk
