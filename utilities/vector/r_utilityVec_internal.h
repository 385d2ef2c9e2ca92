#pragma once
// Shared parts of the engine's files: the frame of one operation and two
// helpers over a drawing's slots.
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/r_progress.h"
#include "topology/r_linkBase.h"

namespace korvane {

class TgobArray;
class TutilityVec;

// The frame of one operation: the busy window while a panel is attached,
// and the shared equality tolerance put back on every way out.
struct TvecFrame {
  explicit TvecFrame(TutilityVec& e);
  ~TvecFrame();
  TvecFrame(const TvecFrame&) = delete;
  TvecFrame& operator=(const TvecFrame&) = delete;
  // Snaps g's lines and polygons to its coordinate grid and takes the grid
  // step as the tolerance while the operation runs.
  void snapTo(TgobArray& g);
  // Every vertex of g that lies where the snap put a vertex goes back to
  // where that vertex lay: what the operation leaves as it was stays exact.
  void putBack(TgobArray& g) { origins.restore(g); }
  TutilityVec& engine;
  double saved;
  TgridOrigins origins;          // where the snapped vertices lay
  std::optional<Tprogress> busy; // the operation's work while a panel is attached
};

// Whether every coordinate and box of g is finite.
bool finiteCoordinatesUV(TgobArray& g);
// out := copies of the objects of g whose bounds meet the box, in order, with
// g's columns; each copy's uid is its object's index in g.
void copyNearBoxUV(TgobArray& g, TgobArray& out, double x1, double y1, double x2, double y2);
void dropNearBoxMarksUV(TgobArray& out);
// Removes (and frees, when g owns them) the objects whose slot is marked, in
// one pass; later objects are renumbered.
void removeSlotsUV(TgobArray& g, const std::vector<char>& drop);

} // namespace korvane
