#pragma once
// `TpolyTidy`: cleans the objects of one drawing in place. Overlapping
// polygons become a coverage (every piece of ground to the polygon of lowest
// index holding it, enclosed gaps kept, marked or dropped, slivers merged
// across their longest border), built exactly through the kernel's vertex
// tidy, network and tracing; line work and polygon outlines become the
// polygons they enclose; lines are stitched end to end; outlines are broken
// at every crossing; vertices snap onto neighbouring polygons and needle
// spikes go. Objects an operation does not work on stay as they are.
// Main thread only: the shared equality tolerance is put back on every way out.
#include <cstdint>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;

// The style number of an enclosed gap kept by eliminateOverlaps.
constexpr int32_t tidy_gapStyle = 999;

class TpolyTidy : public TzqObject {
public:
  TpolyTidy();
  ~TpolyTidy() override;
  const char* moduleName() const override { return "r_polyTidy"; }

  // The polygons of g (with `only`, just those of its objects) replaced by
  // pieces that do not overlap: each piece takes the values of the polygon
  // of lowest index holding it. Enclosed gaps: minSliver 0 dropped, below 0
  // kept with style 999 and no values, above 0 pieces and gaps smaller than
  // minSliver merged into the neighbour across their longest border and
  // larger gaps dropped. Other objects stay, in their order, before the pieces.
  void eliminateOverlaps(TgobArray& g, double minSliver, const std::vector<Tgob*>* only = nullptr);
  // The lines of g and the outlines of its polygons, cut at their crossings,
  // replaced by the polygons they enclose; each face takes the values of the
  // polygon of lowest index holding it. With deleteDangles, the links that
  // lead nowhere are left out first (they enclose nothing either way).
  // Points, texts and other objects stay.
  void linesToPolygons(TgobArray& g, bool deleteDangles = false);
  // The line objects of g replaced by the lines joined where their ends lie
  // within snap (0: equal ends) of each other; other objects stay.
  void stitchLines(TgobArray& g, double snap);
  // g's lines and polygon outlines replaced by the boundary lines between
  // their crossings and junctions; other objects stay.
  void spaghettiLines(TgobArray& g);

  // The snapping operations visit the polygons in order, each seeing the
  // changes made before it, and look only at other polygons whose bounds
  // meet its own grown by max (world units); lines, points and texts are
  // neither moved nor snapped to. A drawing of fewer than two objects stays.
  // Each vertex of a polygon moves onto the nearest vertex of another
  // polygon nearer than max; a vertex that already coincides with one met
  // in the search stays.
  void snapVertices(TgobArray& g, double max);
  // Each vertex of a polygon moves onto the nearest point of another
  // polygon's outline within max (a vertex within max is preferred); a
  // point inside an edge becomes a vertex of that edge too.
  void snapToLines(TgobArray& g, double max);
  // An edge of another polygon gains a vertex at the position of a polygon's
  // vertex lying within max of it across an empty gap, when exactly one
  // such edge is found; no vertex moves.
  void snapLinesToVertices(TgobArray& g, double max);
  // Vertices of polygons whose angle is below 7 degrees are removed, rings
  // staying closed.
  void eliminateSpikes(TgobArray& g);
};

} // namespace korvane
