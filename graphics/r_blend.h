#pragma once
// The blending and tinting service owned by the environment object: its
// work bitmaps and the largest bitmap it blends in one piece.
#include <cstdint>
#include <memory>

namespace korvane {

class TdibSection;

class Tblend {
public:
  // Makes a 200 x 200 24-bit work bitmap and the 24-, 1- and 8-bit work
  // bitmaps. Does not fail.
  Tblend();
  ~Tblend();

  std::unique_ptr<TdibSection> work;   // 200 x 200, 24-bit
  std::unique_ptr<TdibSection> work24; // 24-bit, sized on use
  std::unique_ptr<TdibSection> mask1;  // 1-bit mask, sized on use
  std::unique_ptr<TdibSection> grey8;  // 8-bit, sized on use
  int64_t sizeLimit = 25000000;        // largest bitmap blended in one piece, pixels
};

} // namespace korvane
