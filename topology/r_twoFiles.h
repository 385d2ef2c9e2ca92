#pragma once
// `TtwoFiles`: overlays two drawings A and B. Their polygons are cut along
// each other into pieces, each recording the polygon of A ("a") and of B
// ("b") it lies in (-1 none); points and texts of A record the polygon of B
// holding them; lines of A are cut at B's boundaries and each piece inside a
// polygon of B records the line and that polygon. The pieces can be read
// whole or filtered, given the attribute columns of A and/or B, and values
// can be transferred between drawings by location. Main thread only: the
// shared equality tolerance is put back on every way out.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TlinksLite;

class TtwoFiles : public TzqObject {
public:
  TtwoFiles();
  ~TtwoFiles() override;
  const char* moduleName() const override { return "r_twoFiles"; }

  // Overlays a (A) and b (B); object excludeA of A (-1 none) takes no part.
  // Polygons and multipolygons of both are cut into faces, each labelled
  // with the first polygon of A and of B holding a point strictly inside it
  // (with everyA: one piece for each polygon of A holding it; faces in
  // neither are dropped); points, texts and multipoints of A take
  // the first polygon of B holding (or touching) their first point; every
  // part of a line of A is cut at B's boundaries, one run per polygon of B
  // it passes through (with joinB: one run through all of B). True when at
  // least one polygon piece lies in both; false with an empty result when
  // neither drawing has a polygon. Objects with coordinates that are not
  // finite take no part. a and b are remembered for inheritAttributes.
  bool intersect(TgobArray& a, TgobArray& b);
  bool intersect(TgobArray& a, TgobArray& b, int32_t excludeA);

  // The views: drawings holding (not owning) the pieces of allPolys that are
  // in A and B, in A, in B, not in A, not in B, in their order; rebuilt at
  // every call, valid until the next intersect.
  TgobArray& getAandB();
  TgobArray& getA();
  TgobArray& getB();
  TgobArray& getNotA();
  TgobArray& getNotB();
  // Every piece of the last intersect, columns "a" and "b" (decimal text).
  TgobArray& allPolys() { return *source; }

  // newG := copies of resultG's pieces (geometry only) with A's columns
  // (wantA) followed by B's (wantB; a name A already has gets " (2)"), each
  // filled from the object its "a" or "b" names. Reads the drawings of the
  // last intersect, which must still be alive and unchanged.
  void inheritAttributes(TgobArray& resultG, std::unique_ptr<TgobArray>& newG, bool wantA,
                         bool wantB);
  // Each object of g takes the listed values (column indexes of src, and
  // col_caption, col_id, col_stylenum) of the first polygon of src holding
  // its label point. merge: the columns are appended (a name g has gets
  // " (2)") and g's values stay; else g's schema becomes the listed columns
  // and every object's values are emptied first.
  void inheritAttributesFromPolygons(TgobArray& g, TgobArray& src, const TiList& colList,
                                     bool merge);
  // Each polygon of g takes the listed values of the points of src lying in
  // it (the last in src's order wins).
  void inheritAttributesFromPoints(TgobArray& g, TgobArray& src, const TiList& colList, bool merge);
  // As from points, each line of src represented by the middle of its first part.
  void inheritAttributesFromLines(TgobArray& g, TgobArray& src, const TiList& colList, bool merge);
  // Progress of the tidy (first half) and of the network (second half).
  void doPercent(TzqObject* sender);

  TgobArray* originalA = nullptr; // A of the last intersect; not owned
  TgobArray* originalB = nullptr; // B of the last intersect; not owned
  bool joinB = false;             // lines: one run through all of B, not one per polygon
  bool everyA = false; // polygon faces: one piece per polygon of A holding it, not the first only

private:
  TgobArray& view(std::unique_ptr<TgobArray>& v, int32_t which);

  std::unique_ptr<TgobArray> source; // the pieces
  std::unique_ptr<TgobArray> g1, g2, g3, g5, g6;
  std::unique_ptr<TlinksLite> lil; // network of the last polygon overlay
  TzqObject* ftidy = nullptr;      // the vertex tidy while it runs
};

} // namespace korvane
