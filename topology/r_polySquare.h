#pragma once
// `TpolySquare`: squares the polygons of a drawing. Each polygon gets a main
// direction (the length-weighted mean of its edges' bearings folded into a
// quarter turn); every edge is turned to that direction or a multiple of 90
// degrees from it about its own midpoint; points inside straight runs go;
// each corner moves to where its two turned edges cross. Corners come from
// direction vectors, so edges along or near an axis are squared like any
// other; two turned edges that are parallel (a spike) leave their corner.
// Holes are squared to their polygon's direction; other objects stay.
#include "foundation/r_object.h"

namespace korvane {

class TgobArray;

class TpolySquare : public TzqObject {
public:
  TpolySquare();
  ~TpolySquare() override;
  const char* moduleName() const override { return "r_polySquare"; }

  // Squares every polygon of g in place; bounds are recomputed.
  void load(TgobArray& g);
};

} // namespace korvane
