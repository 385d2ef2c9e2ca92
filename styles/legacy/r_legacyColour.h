#pragma once
// Colours as the older style engine writes them: a colour value (red in the
// low byte, green, blue; -1 for none) with a tint percentage that mixes it
// with white, and the reading of its colour texts ("none", a colour name, a
// decimal value, or red, green and blue numbers, each with an optional
// ":tint"). Names and codes are the graphics layer's 23 named colours.
// Pure: no state, any thread.
#include <cstdint>
#include <string>

namespace korvane::r_style {

// Reads a colour text into a colour value and a tint (100 when none is
// given). The whole text "none" gives -1; a text after the first ":" is the
// tint; a whole signed integer is the colour value; a text with a comma is
// red, green and blue (low 8 bits of each; a whole fourth field is the tint);
// else a colour name, light gray when unknown. With `grayscale` a colour
// (not "no colour") becomes its grey. Never fails.
bool legacyColourFromName(const std::string& text, int32_t& colour, int32_t& tint,
                          bool grayscale = false);
// The colour at a tint (held to 0..100): each channel 255 + (c - 255) x t / 100,
// rounded half to even; -1 stays -1.
int32_t legacyTinted(int32_t colour, int32_t tint);
// The grey of the mean of the three channels, in all three.
int32_t legacyColourToGray(int32_t colour);
// The code (2001..2023) of the named colour of exactly that value, the
// highest when several share it; 2004 (light gray) when none has it.
int32_t legacyColourCodeFromRGB(int32_t colour);

// A colour value with its tint.
class Tcolour {
public:
  int32_t base = 0;   // colour value, -1 none
  int32_t tint = 100; // percent of the colour's strength

  void clear() { base = 0, tint = 100; }
  void assign(const Tcolour& other) { base = other.base, tint = other.tint; }
  void setColour(int32_t colour, int32_t t) { base = colour, tint = t; }
  int32_t gettint(int32_t t) const { return legacyTinted(base, t); }
  int32_t getcol() const { return legacyTinted(base, tint); }
  void setcol(int32_t colour) { base = colour, tint = 100; }
  // "none"; else the value in decimal, then ":" and the tint when it is not 100.
  std::string getS() const;
  // Reads a colour text by the legacy manager's rules (its grayscale switch
  // included), making the manager when none exists yet.
  void setS(const std::string& text);
};

} // namespace korvane::r_style
