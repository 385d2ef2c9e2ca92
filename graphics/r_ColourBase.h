#pragma once
// The 24-bit pixel record of the program's bitmaps and the byte-level colour
// routines the bitmap code shares: conversion between pixels and colour
// values (0x00BBGGRR, red in the low byte) and fading one colour towards another.
#include <cstdint>

namespace korvane {

// One pixel of a 24-bit device-independent bitmap: blue, green, red in memory order.
struct Tbgr {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  friend bool operator==(const Tbgr&, const Tbgr&) = default;
};
static_assert(sizeof(Tbgr) == 3);

inline Tbgr bgr(uint8_t blue, uint8_t green, uint8_t red) {
  return Tbgr{blue, green, red};
}
// The pixel of a colour value: red from bits 0-7, green 8-15, blue 16-23.
inline Tbgr bgr(int32_t colour) {
  return Tbgr{uint8_t((colour >> 16) & 0xFF), uint8_t((colour >> 8) & 0xFF),
              uint8_t(colour & 0xFF)};
}
// The colour value of a pixel: red + 256 * green + 65536 * blue.
inline int32_t colouri(const Tbgr& c) {
  return c.red + 256 * c.green + 65536 * c.blue;
}

// One channel moved from start towards target by percent (above 100 counts as
// 100): round(start + (target - start) * percent / 100), halves to even, at most 255.
uint8_t fadeByte(int32_t start, int32_t target, double percent);
// Each channel of c1 faded towards c2 with fadeByte; percent clamped to 0..100.
void FadeColour(const Tbgr& c1, const Tbgr& c2, double percent, Tbgr& out);

} // namespace korvane
