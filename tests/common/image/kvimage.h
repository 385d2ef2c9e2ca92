#pragma once
// Bitmap helpers for pixel tests: writing a bitmap as a PNG file to look at
// when a test fails, and comparing two bitmaps pixel by pixel.
#include <string>

#include "platform/gdi/dib.h"

namespace kvtest {

// Writes the bitmap as "<name>.png" into the folder named by the environment
// variable KORVANE_TEST_OUTPUT (default: test-output/ in the build folder),
// making the folder when needed. False when it cannot be written.
bool saveBitmapPng(const korvane::TdibSection& bm, const std::string& name);

// Number of pixels whose red, green or blue values (alpha too when both are
// 32-bit) differ by more than tolerance. Bitmaps of different sizes differ in
// every pixel of the larger one.
int countDifferentPixels(const korvane::TdibSection& a, const korvane::TdibSection& b,
                         int tolerance);

} // namespace kvtest
