#pragma once
// Colour texts and the table of 23 named colours (codes 2001 to 2023): names,
// codes and values, the reading of colour texts ("red", "red:50", "0,0,255",
// "16711680", "$FF0000", "none") and their writing, and intensities (tints)
// that fade a colour towards white.
#include <cstdint>
#include <string>

#include "graphics/r_ColourBase.h"

namespace korvane {

constexpr int32_t col_blue = 2001, col_midgray = 2002, col_gray = 2003, col_ltgray = 2004,
                  col_dkgray = 2005, col_dkblue = 2006, col_cyan = 2007, col_ltcyan = 2008,
                  col_dkgreen = 2009, col_green = 2010, col_ltgreen = 2011, col_yellow = 2012,
                  col_ltyellow = 2013, col_bluegray = 2014, col_paleblue = 2015, col_ltblue = 2016,
                  col_dkyellow = 2017, col_orange = 2018, col_white = 2019, col_black = 2020,
                  col_red = 2021, col_dkred = 2022, col_purple = 2023, col_max = 2023;

// A base colour and an intensity in percent (100 full colour, lower towards
// white); as one 32-bit value r is the low byte and p the high byte.
struct Trgbp {
  uint8_t r = 0, g = 0, b = 0;
  uint8_t p = 100;
};

// The grey of the same mean brightness: (r + g + b) div 3 in every channel.
int32_t grayed(int32_t colour);
void FadeColour(uint8_t red1, uint8_t green1, uint8_t blue1, uint8_t red2, uint8_t green2,
                uint8_t blue2, double percent, uint8_t& red, uint8_t& green, uint8_t& blue);

// The code of a name (exact, lower case); 2004 (light gray) when unknown.
int32_t colourCodeFromName(const std::string& name);
// The name of a code; "light gray" when unknown.
std::string colourNameFromCode(int32_t code);
// The value of a code; light gray (220, 220, 220) when unknown.
int32_t colourFromCode(int32_t code);
// The name with exactly that value (the highest code when several share it),
// else the value in decimal.
std::string colourNameFromRGB(int32_t colour);
// Reads a colour text: the faded value, with the base colour and the
// intensity apart. "none" gives -1, base -1, intensity 100. Never fails.
int32_t colourFromName(const std::string& text, int32_t& base, int32_t& intensity);
int32_t colourFromName(const std::string& text);
Trgbp RGBPfromName(const std::string& text);
int32_t colourFromRGBP(const Trgbp& c);
// colourNameFromRGB, then ":" and the percentage when it is below 100.
std::string colourNameFromRGBP(int32_t colour, int32_t percent);

// The colour operations of the shared util object: the same table and
// grammar as the routines above, with util's own forms. Never fail.
class TutilColour {
public:
  int32_t colourCodeFromName(const std::string& name) const;
  std::string colourNameFromCode(int32_t code) const;
  int32_t colourFromCode(int32_t code) const;
  std::string colourNameFromRGB(int32_t colour) const;
  // The base colour (unfaded) and the tint after ":" (100 without one) of a
  // colour text; a red, green and blue list takes no fourth field. "none"
  // gives -1 and 100. Always true.
  bool colourFromName(const std::string& text, int32_t& colour, int32_t& tint) const;
  // That colour moved from white towards the base colour by its tint.
  int32_t colourFromName(const std::string& text) const;
  // The code of the named colour of exactly that value (the highest such
  // code); 2004 (light gray) when none has it.
  int32_t colourCodeFromRGB(int32_t colour) const;
  // Percentages of cyan, magenta, yellow and black: with f = 1 - black / 100,
  // red = round((1 - cyan / 100) x 255 x f), green and blue alike from
  // magenta and yellow; each the low byte of that; the colour value of them.
  int32_t colourFromCMYK(double cyan, double magenta, double yellow, double black, uint8_t& red,
                         uint8_t& green, uint8_t& blue) const;
  int32_t colourFromCMYK(double cyan, double magenta, double yellow, double black) const;
};

} // namespace korvane
