#pragma once
// Test images for the codec tests: a synthetic 97 x 61 source whose pixels
// all differ (a shifted or flipped row shows), files made from it at test time
// by ImageMagick and GDAL, and the pixels those tools decode, as judges.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"

namespace kvimg {

constexpr int kW = 97, kH = 61;

// The source pattern: colour and alpha of pixel (x, y).
uint8_t srcR(int x, int y);
uint8_t srcG(int x, int y);
uint8_t srcB(int x, int y);
uint8_t srcA(int x, int y);
// 16-bit grey of the 16-bit source.
uint16_t srcGrey16(int x, int y);

// The pattern as a bitmap of 24 or 32 bits (32 with the pattern's alpha).
korvane::TdibSection patternBitmap(int bitCount);

// Path of a corpus file, made on first use in this process ("" when the tool
// failed; the reason is in lastToolError()). Names are those of recipes().
std::string corpusFile(const std::string& name);
const std::string& lastToolError();

// Which tool decodes a file for comparison.
enum class Judge { gdal, magick };

// Pixels as a tool decodes them: RGBA 8 bits each, top row first. For GDAL,
// 16-bit samples are reduced by taking their high byte, palettes expanded,
// grey copied into red, green and blue; bands tells how many GDAL reported.
struct Decoded {
  bool ok = false;
  int width = 0, height = 0, bands = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> rgba;
  std::string error;
};
Decoded decodeWith(Judge judge, const std::string& path);

// Pixels (RGB, and alpha when both have it) that differ by more than tolerance.
// Saves the bitmap as a PNG named after tag for inspection when any differ.
int countDiff(const korvane::TdibSection& dib, const Decoded& ref, int tolerance,
              const std::string& tag);

} // namespace kvimg
