#pragma once
// Shared inside the terrain library (and its tests): the indexed joining of
// contour pieces.
#include "foundation/r_types.h"

namespace korvane::terrain {

// Joins lines end to end exactly as the line engine's StitchLines(lines,
// snap) does (the same lines, points and order), finding the ends that meet
// through a hash of their positions instead of a scan of every line, and
// building each line at both ends without copying it.
void stitchPieces(TpolyXyValues& lines, double snap);

} // namespace korvane::terrain
