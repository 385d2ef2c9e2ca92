#pragma once
// Helpers shared by TpolyAdd's sources (r_PolyClip_add.cpp, r_PolyClip_cut.cpp),
// not part of its interface.
#include <cstdint>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"

namespace korvane::topo {

// A bounding box in drawing units; empty as all zeros.
struct TpolyBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

inline TpolyBox polyBox(const TpolyXyValues& xy) {
  TpolyBox b;
  getLineman().bounds(b.x1, b.y1, b.x2, b.y2, xy);
  return b;
}

// Whether ob's bounds meet b grown by `grow` on every side.
inline bool touchesBox(const Tgob& ob, const TpolyBox& b, double grow = 0) {
  return getTrig().BoxesIntersect(ob.x1, ob.y1, ob.x2, ob.y2, b.x1 - grow, b.y1 - grow, b.x2 + grow,
                                  b.y2 + grow);
}

// A polygon with parts that is not deleted.
inline bool livePolygon(const Tgob* ob) {
  return ob && ob->fobtype == o_polyGon && !ob->xy.empty() && !(ob->state & gob_deleted);
}

// nb takes ob's attributes with its values; it keeps its own uid, so that
// uids stay unique within the drawing. nb's bounds are brought up to date.
inline void inheritKeepingUid(Tgob& nb, const Tgob& ob) {
  const uint32_t uid = nb.uid;
  nb.inherit(ob, true);
  nb.uid = uid;
  nb.updateBounds();
}

// ob's parts replaced by `parts`: bounds brought up to date, label seed unset.
inline void setParts(Tgob& ob, const TpolyXyValues& parts) {
  ob.xy = parts;
  ob.updateBounds();
  ob.seedx = seed_unset;
}

} // namespace korvane::topo
