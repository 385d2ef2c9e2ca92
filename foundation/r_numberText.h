#pragma once
// Short fixed-point texts of numbers for files and controls.

#include <cstdint>
#include <string>

namespace korvane {

// fixedText (r_base.h) less the zeros that end its decimals, and a point
// left last; "-0" becomes "0": 2.50 gives "2.5", 3.000 "3", -0.0001 at two
// places "0". Every digit of a large number is kept.
std::string trimmedFixedText(double v, int32_t places);

} // namespace korvane
