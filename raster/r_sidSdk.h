#pragma once
// The binary contract with the MrSID decoding SDK, a library loaded at run
// time ("ltidsdk" with the platform's library extension) from "MrSid/" in the
// add-on folder, else from the program folder. These are the only SDK calls
// the program makes; each is a C entry point found by name. Status results
// are 0 on success.
#include <cstdint>

namespace korvane::sidsdk {

extern "C" {
using Topen = int32_t (*)(void** image, const char* fileName); // ltic_openMrSIDImageFile
using Tclose = int32_t (*)(void* image);                       // ltic_closeImage
using Tsize = uint32_t (*)(void* image);                       // ltic_getWidth, ltic_getHeight
using Tint = int32_t (*)(void* image);    // ltic_getColorSpace, ltic_getDataType
using Tbands = uint16_t (*)(void* image); // ltic_getNumBands
using Treal = double (*)(void* image);    // origins (centre of the top-left pixel),
                                          // resolution, magnification range
// Decodes the scene x, y, width, height (pixels at the magnification) into
// one byte buffer per band of width x height bytes, rows top first.
using Tdecode = int32_t (*)(void* image, double x, double y, double width, double height,
                            double magnification, uint8_t** bands);
}

} // namespace korvane::sidsdk
