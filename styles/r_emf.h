#pragma once
// Enhanced metafiles: reading the header of an EMF stream (its bounds and
// frame) and playing its records onto a canvas: poly-lines, polygons,
// Béziers, ellipses, rectangles, paths, pens, brushes, fonts and text (with
// the advances the records give), device-independent bitmaps, world
// transforms, window and viewport mapping, and saved states. Records it
// does not play are skipped and counted in the program log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;

struct TemfHeader {
  TRect bounds;         // rclBounds: the picture's box in device pixels, inclusive
  TRect frame;          // rclFrame: the picture's frame in 0.01 millimetres, inclusive
  TSize device;         // szlDevice: the reference device in pixels
  TSize millimeters;    // szlMillimeters: the reference device in millimetres
  uint32_t bytes = 0;   // nBytes: the stream's length
  uint32_t records = 0; // nRecords
};

// Reads the header record of an EMF stream of `size` bytes. False when the
// stream does not start with a header record of the EMF signature whose
// sizes lie inside the stream.
bool readEmfHeader(const uint8_t* data, size_t size, TemfHeader& header);

// Plays the stream so that its frame fills `dest` (logical coordinates of
// the canvas under the world transform in force, right and bottom
// exclusive). False when the header cannot be read; records that overrun
// the stream end the play. `skipped`, when given, receives the number of
// records not played. The canvas's pen, brush, font and world transform are
// restored afterwards. A metafile with a point mapped farther outside its
// picture's frame than a fixed margin is not played: false, with the cause
// in `error` when given.
bool playEnhMetaFile(Tcanvas& canvas, const uint8_t* data, size_t size, const TRect& dest,
                     int32_t* skipped = nullptr, std::string* error = nullptr);

} // namespace korvane
