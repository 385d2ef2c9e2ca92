#pragma once
// A grid of segment boxes over one drawing (TsnapIndex). It answers the
// drawing's point hit tests (doHit and the forms built on it: hit, hitEdge,
// hitPoly) with the same records in the same order as the drawing's own scan
// over every object, but looks only at the segments, points and polygon
// boxes near the point; and it lists the segments whose boxes meet a box, in
// drawing order, for the snapper's vertex infill and proximity search.
//
// It follows the drawing's change events (onChanged, onAdd, onDelete,
// onChangeArea), chaining to the handlers already set, and rebuilds on the
// next query after any of them fired. A handler set later over ours is
// noticed on the next query: the index hooks in again and rebuilds. Code that
// moves vertices reports it through setChanged or ChangeArea, as every edit
// of a drawing does.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

class ThitList;

// One segment of a drawing: the object's slot, its part and the index of the
// segment's first vertex.
struct TsegRef {
  int32_t slot = 0;
  int32_t part = 0;
  int32_t vertex = 0;
};

class TsnapIndex {
public:
  explicit TsnapIndex(TgobArray* g = nullptr);
  ~TsnapIndex();
  TsnapIndex(const TsnapIndex&) = delete;
  TsnapIndex& operator=(const TsnapIndex&) = delete;

  // The drawing indexed (borrowed; it must outlive its use here). Hooks into
  // its events on the first query.
  void setDrawing(TgobArray* g);
  TgobArray* drawing() const;
  // Forgets the grid: the next query rebuilds it.
  void invalidate();

  // As TgobArray::doHit on the drawing: the same records in the same order,
  // the drawing's hittest set alike. The drawing's polyIn is only set when
  // withInside is on (the scan also sets it from the insides of polygons it
  // does not record). A position that the geometry refuses (not finite, or
  // beyond its coordinate range) is handed to the drawing's own scan.
  bool doHit(ThitList& list, double x, double y, double snap, bool withInside, bool justOne,
             const TtypeSet& types);
  // TgobArray::hit, hitEdge (two forms) and hitPoly through the index.
  bool hit(double x, double y, double snap);
  bool hitEdge(double x, double y, double snap);
  bool hitEdge(ThitList& list, double x, double y, double snap);
  int32_t hitPoly(double x, double y);

  // The segments of lines and polygons (o_line, o_polyGon) whose boxes meet
  // the box (edges included), each once, in drawing order (slot, part,
  // vertex). Hidden objects are listed too; callers filter.
  void segmentsIn(double x1, double y1, double x2, double y2, std::vector<TsegRef>& out);

  // How many times the grid has been built (for tests of its upkeep).
  int32_t builds() const;

  struct Impl;

private:
  std::unique_ptr<Impl> fimpl;
};

} // namespace korvane
