#pragma once
// The scale bar's scale arithmetic: the neat-scale rows its quick menu offers
// around the current scale (with the row at which the menu opens) and the
// scale its slider proposes. The owner-drawn bar itself builds on these.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One menu row of a scale: caption "1: " and the scale with thousands
// separators, id the scale rounded to a whole number.
struct TscaleRow {
  std::string caption;
  int64_t id = 0;
};

// The neat scales 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9 times
// each power of ten up to 10,000,000,000 that lie within scale / 5 and
// scale x 5. `rowsBefore` is the number of menu rows above them; `topy`
// becomes the menu row index of the first neat scale not below `scale`
// (-1 when there is none).
std::vector<TscaleRow> scaleBarNeatRows(double scale, int32_t rowsBefore, int32_t& topy);

// The neat scale the slider proposes at `fraction` (0 left end, 1 right
// end, clamped) of its width: logarithmic from scale / 25 to scale x 25.
// 0 for a scale that is not positive.
double scaleBarProposal(double scale, double fraction);

} // namespace korvane
