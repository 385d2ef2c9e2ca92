#pragma once
// Joining line pieces end to end for a caller that checks each point as it
// makes its pieces, and so need not have every point read again at each join.
#include "geometry/r_Geom.h"

namespace korvane {

// A point within the geometry's range (TlineMan refuses lines holding others).
bool stitchPointUsable(double x, double y);

// TlineMan::StitchLines(lines, snap) for lines made only of points that
// stitchPointUsable accepts: the same joins, without first reading every point.
void stitchCheckedLines(TlineMan& lm, TpolyXyValues& lines, double snap);

} // namespace korvane
