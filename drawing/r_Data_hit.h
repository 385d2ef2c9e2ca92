// The hit records of a drawing's point hit tests. The drawing's own scan and
// the snap index's indexed search both build their records here, so that the
// index gives exactly the scan's records in the scan's order.
#pragma once

#include <cstdint>

#include "drawing/r_Data.h"

namespace korvane {

// These three run for every candidate object of a hit test, so they are
// inline.
// The object type is one of the types tested.
inline bool hitTypeWanted(const TtypeSet& types, int32_t type) {
  return type >= 0 && type < 256 && types.test(size_t(type));
}
// The boxes (ax1, ay1)-(ax2, ay2) and (bx1, by1)-(bx2, by2) touch or overlap.
inline bool hitBoxesTouch(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                          double bx2, double by2) {
  return ax1 <= bx2 && ax2 >= bx1 && ay1 <= by2 && ay2 >= by1;
}
// A point, or a text of one point, is hit at that point alone.
inline bool hitsAsPoint(const Tgob& ob) {
  return !ob.xy.empty() && !ob.xy[0].empty() &&
         (ob.fobtype == o_point || (ob.fobtype == o_text && ob.xy[0].size() == 1));
}
// A new record in list for the object at slot, of hit type hittype.
Thitrec* addHitRecord(ThitList& list, int32_t slot, const Tgob& ob, int32_t hittype);
// The record of a point-like object hit at its point.
void addPointHit(ThitList& list, int32_t slot, const Tgob& ob);
// The record of a hit on the line of part `part` (points p) at segment
// `vertex`, fraction u along it: at u 0 a vertex hit at that vertex (start
// and finish marked, the list's isAnEnd set at either end), else a line hit
// at (hx, hy).
void addLineHit(ThitList& list, int32_t slot, const Tgob& ob, const Txyvalues& p, int32_t part,
                int32_t vertex, double u, double hx, double hy);
// Marks every record with the drawing tested and returns the union of their
// hit types.
int32_t tagHits(ThitList& list, const TgobArray& drawing);

} // namespace korvane
