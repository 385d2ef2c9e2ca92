// A stand-in for the ECW SDK, loaded by the tests exactly as the program loads
// the real library. Its "images" are text files:
//   FAKEECW width height bands units cellX cellY originX originY projection
// Line i of a view, pixel j, is blue = i, green = j, red = 0x5A (alpha 0x77).
// The last window set and the number of open views can be read back.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "raster/r_ecwSdk.h"

using korvane::ecwsdk::TViewInfo;

namespace {

struct Tview {
  TViewInfo info;
  std::string projection;
  uint32_t width = 0, height = 0, next = 0;
};

int openViews = 0;
uint32_t lastWindow[6] = {};

std::string utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) {
    const uint32_t c = *s;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

} // namespace

extern "C" {

int32_t NCSOpenFileViewW(const char16_t* name, void** view, void*) {
  std::ifstream f(utf8(name));
  std::string magic;
  auto* v = new Tview;
  int32_t bands = 0;
  if (!(f >> magic >> v->info.nSizeX >> v->info.nSizeY >> bands >> v->info.eCellSizeUnits >>
        v->info.fCellIncrementX >> v->info.fCellIncrementY >> v->info.fOriginX >>
        v->info.fOriginY >> v->projection) ||
      magic != "FAKEECW") {
    delete v;
    return 1;
  }
  v->info.nBands = int16_t(bands);
  v->info.szProjection = v->projection.c_str();
  *view = v;
  ++openViews;
  return 0;
}

int32_t NCSGetViewFileInfo(void* view, TViewInfo** info) {
  *info = &static_cast<Tview*>(view)->info;
  return 0;
}

int32_t NCSSetFileView(void* view, uint32_t, const uint32_t*, uint32_t left, uint32_t top,
                       uint32_t right, uint32_t bottom, uint32_t width, uint32_t height) {
  auto* v = static_cast<Tview*>(view);
  const uint32_t w[6] = {left, top, right, bottom, width, height};
  for (int i = 0; i < 6; ++i) lastWindow[i] = w[i];
  v->width = width;
  v->height = height;
  v->next = 0;
  return 0;
}

int32_t NCSReadViewLineBGR(void* view, uint8_t* line) {
  auto* v = static_cast<Tview*>(view);
  if (v->next >= v->height) return 1;
  for (uint32_t j = 0; j < v->width; ++j) {
    line[3 * j] = uint8_t(v->next);
    line[3 * j + 1] = uint8_t(j);
    line[3 * j + 2] = 0x5A;
  }
  ++v->next;
  return 0;
}

int32_t NCSReadViewLineBGRA(void* view, uint32_t* line) {
  auto* v = static_cast<Tview*>(view);
  if (v->next >= v->height) return 1;
  for (uint32_t j = 0; j < v->width; ++j)
    line[j] = uint32_t(uint8_t(v->next)) | uint32_t(uint8_t(j)) << 8 | 0x5Au << 16 | 0x77u << 24;
  ++v->next;
  return 0;
}

int32_t NCSCloseFileView(void* view) {
  delete static_cast<Tview*>(view);
  --openViews;
  return 0;
}

int32_t fakeEcwOpenViews() {
  return openViews;
}

void fakeEcwLastWindow(uint32_t* out) {
  for (int i = 0; i < 6; ++i) out[i] = lastWindow[i];
}
}
