#pragma once
// The ground of the node-and-link network: the coordinate grid that pulls a
// drawing or a list of lines onto 2^32 - 1 steps across its extent
// (`tidyCoordinates`), the element records of the network (links `TlinkLite`,
// nodes `TnodeLite`, spokes `TspokeLite`), and a guard that puts the shared
// equality tolerance of `trig` back on every way out of an operation that
// installs its own. Bearings are radians 0..2pi clockwise from +y (north).
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TnodeLite;

// Snaps every line and polygon of the drawing onto the grid laid over its
// extent, merges repeated points, drops line parts of fewer than 2 points and
// rings of fewer than 4, deletes objects left without parts, and snaps the
// cached bounds of every object and of the drawing. Returns the grid step (the
// coarser axis's), which callers install as the equality tolerance: always
// finite and above 0 (an axis of zero extent takes the other axis's step; a
// drawing of one point or none gets the default equality tolerance).
double tidyCoordinates(TgobArray& g);

// Where the vertices of a drawing lay before tidyCoordinates moved them onto
// its grid: per grid point the one place it came from. A grid point that
// several places (or a vertex that stood there already) went to has none.
class TgridOrigins {
public:
  // Each vertex of g that lies on one of the grid points goes back to the
  // place it came from; the bounds of what moved are made again. True when
  // any vertex moved.
  bool restore(TgobArray& g) const;
  bool empty() const { return fmoves.empty(); }

private:
  friend double tidyCoordinates(TgobArray& g, TgridOrigins* origins);
  struct Tmove {
    xyrec to, from;
    bool several = false;
  };
  // The move to grid point p in moves (sorted by grid point); nil none.
  template <class Moves> static auto* find(Moves& moves, const xyrec& p);
  std::vector<Tmove> fmoves; // by grid point
};

// tidyCoordinates, noting in origins (when given) where each moved vertex lay.
double tidyCoordinates(TgobArray& g, TgridOrigins* origins);
// The same for lines changed in place; a line left with fewer than 2 points is removed.
double tidyCoordinates(TpolyXyValues& lines);

// One link: a polyline between two nodes and what lies on its two sides. A new
// link has ids and side indices -1, enabled true, level and index 0. The link
// owns its points, never its nodes. Links and nodes come from pools of their
// own (a network makes hundreds of thousands of them): they lie together in
// memory and cost no general allocation each.
class TlinkLite {
public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  TnodeLite* start = nullptr;  // node at the first point; none once detached
  TnodeLite* finish = nullptr; // node at the last point
  int32_t leftid = -1;         // source polygon on the left of the point order; -1 none
  int32_t rightid = -1;        // source polygon on the right; -1 none
  int32_t rightIndex = -1;     // traced polygon on the right after the latest trace; -1 none
  int32_t leftIndex = -1;      // traced polygon on the left; -1 none
  int32_t index = 0;           // position in the network's list, renewed by every trace
  bool leftUsed = false;       // side marks of the trace under way
  bool rightUsed = false;
  bool enabled = true; // a disabled link is passed over by tracing
  int32_t level = 0;   // boundary level: 0 outline, higher ever finer
  Txyvalues xy;        // the points, world units
  bool dead = false;   // detached and waiting to be freed by the network
};

// One link end at a node: the bearing at which the link leaves the node.
struct TspokeLite {
  TlinkLite* link = nullptr; // not owned
  double bearing = 0;        // radians 0..2pi clockwise from north
  bool goingForward = false; // the link starts here (leaves along its first segment)
};

// The spokes of a node in order: up to four (most nodes meet three or four
// links) held in the node itself, more in a block of their own.
class TspokeList {
public:
  TspokeList() = default;
  TspokeList(const TspokeList& o) { append(o); }
  TspokeList& operator=(const TspokeList& o);
  ~TspokeList() { release(); }

  std::size_t size() const { return fsize; }
  bool empty() const { return fsize == 0; }
  TspokeLite& operator[](std::size_t i) { return fdata[i]; }
  const TspokeLite& operator[](std::size_t i) const { return fdata[i]; }
  TspokeLite* begin() { return fdata; }
  TspokeLite* end() { return fdata + fsize; }
  const TspokeLite* begin() const { return fdata; }
  const TspokeLite* end() const { return fdata + fsize; }
  // s goes in at position `at` (0..size), those from there move up one.
  void insert(std::size_t at, const TspokeLite& s);
  // The spoke at `at` goes, those after it move down one.
  void erase(std::size_t at);
  void clear() { fsize = 0; }

private:
  static constexpr uint32_t kInline = 4;
  void append(const TspokeList& o);
  void release();
  TspokeLite finline[kInline];
  TspokeLite* fdata = finline;
  uint32_t fsize = 0, fcap = kInline;
};

// A node: a point where link ends meet, its spokes in ascending bearing order
// (the order tracing walks). A closed link has two spokes at its one node.
class TnodeLite {
public:
  TnodeLite() = default;
  TnodeLite(double x_, double y_) : x(x_), y(y_) {}
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // Inserts a spoke for the link's start (goingForward) or end, before the
  // first spoke whose bearing is not smaller: a spoke joins a run of equal
  // bearings at its front. A link of fewer than 2 points gets bearing pi/2.
  void add(TlinkLite* link, bool goingForward);
  // Removes the last spoke carrying the link in that direction and detaches
  // the link from both of its nodes (removing its other spoke too). When there
  // is no such spoke nothing changes and the user is told
  // "TnodeList delete spoke - no".
  void delete_(TlinkLite* link, bool goingForward);
  // Index of the last spoke carrying the link in that direction; -1 none.
  int32_t spokeOf(const TlinkLite* link, bool goingForward) const;

  double x = 0, y = 0;           // position, world units
  TspokeList spokes;             // ascending bearing
  uint64_t seq = 0;              // creation order within the network (list order key)
  bool dead = false;             // waiting to be freed by the network
  TnodeLite* cellNext = nullptr; // the next node of its cell in the network's index
};

// The bearing (0..2pi, clockwise from north) of the direction (dx, dy); pi/2 for (0, 0).
double spokeBearing(double dx, double dy);

// Saves the shared equality tolerance and puts it back when it goes out of
// scope, whatever way the scope is left; keep() leaves the current value.
class TkeepEquality {
public:
  TkeepEquality();
  ~TkeepEquality();
  TkeepEquality(const TkeepEquality&) = delete;
  TkeepEquality& operator=(const TkeepEquality&) = delete;
  void keep() { fkeep = true; }
  double saved() const { return fsaved; }

private:
  double fsaved;
  bool fkeep = false;
};

} // namespace korvane
