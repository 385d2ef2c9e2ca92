#pragma once
// `TvertexTidy`: turns the lines and polygon rings of a drawing into boundary
// lines that run between shared junction nodes. Setting the drawing snaps
// later objects' vertices onto earlier ones within `snap` and inserts every
// vertex lying on another object's segment into it; SaveAsLines builds a
// network of all segments (points closer than the noding tolerance, a few
// steps of the coordinate grid, are one node), splits every link where
// another crosses it, ends on it or overlaps it (a link repeated between two
// nodes is kept once) and returns the chains between nodes that do not have
// exactly two links;
// insertIntersections puts the network's junctions into a line that passes
// them. `identical` compares two objects' geometry exactly. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;

// One entry of the vertex store: a candidate vertex while tidying, a node in
// the network.
struct Txyi {
  double x = 0, y = 0; // world units
  int32_t i = 0;       // tidying: the object's index; network: links at the node
  int32_t loop = 0;    // tidying: the part within the object
  int32_t v = 0;       // tidying: the vertex within the part
};

// One link of the network between two nodes.
struct Tlnk {
  uint32_t a = 0, b = 0;                         // first and second node
  bool used = false;                             // already written to a boundary line
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // box of the two nodes
};

// Metres on the ground in one degree of latitude, for snapping in a drawing of
// longitude and latitude at the ground distance `snap` stands for.
constexpr double metresPerDegree = 111319.49;

class TvertexTidy : public TzqObject {
public:
  TvertexTidy();
  ~TvertexTidy() override;
  const char* moduleName() const override { return "r_VecTidy"; }

  TgobArray* g() const { return fg; }
  // Stores the drawing (not owned; the caller keeps it alive) and tidies its
  // objects in place; any earlier network is discarded.
  void setg(TgobArray* g);
  // The same for plain lines (of a projected drawing unless `degrees`), each line one object:
  // the lines (not owned) are tidied in place, as setg would tidy a drawing
  // holding one line object per line, without making the objects.
  void setLines(TpolyXyValues* lines);
  // The same for objects given as their parts, each entry one object.
  void setObjects(std::vector<TpolyXyValues>* objects);
  // lines := the boundary lines, one per part; builds the network first when
  // there is none (a second call after one setg returns nothing).
  void SaveAsLines(TpolyXyValues& lines);
  // Inserts each junction node (more than two links) of the network into the
  // first segment of the line passing within snap of it. A node that is
  // already a vertex of that segment is not inserted again.
  void insertIntersections(Txyvalues& line);
  void insertIntersections(TpolyXyValues& lines);
  // The tolerance in use for the drawing last set: `snap` world units, or for
  // a drawing in longitude and latitude (or with `degrees`) the same distance
  // on the ground in degrees.
  double workingSnap() const { return fwsnap; }

  std::vector<Txyi> xyi; // vertex store; first cnt entries valid
  std::vector<Tlnk> lnk; // link store; first lcnt entries valid
  int32_t cnt = 0;
  int32_t lcnt = 0;     // 0: no network
  double snap = 0.001;  // tolerance: world units of a projected drawing (metres on the ground)
  bool degrees = false; // the lines or objects given are longitude and latitude

  struct Tobjects; // the tidy's view of the objects it was given (r_VecTidy.cpp)

private:
  void initLinks();
  // Nodes the points and the segments (pairs of indices into pts) into the stores.
  void nodeLinks(const std::vector<xyrec>& pts, const std::vector<int32_t>& segs);
  void tidy(Tobjects& objects);
  // Tidies the count objects fill gives, as a projected drawing's.
  void tidyProjected(const char* where, size_t count, const std::function<void(Tobjects&)>& fill);
  void saveLines(TpolyXyValues& lines);
  int32_t nodeAt(double x, double y);
  void addLink(int32_t a, int32_t b);
  TgobArray* fg = nullptr;                     // the drawing set, or
  TpolyXyValues* flines = nullptr;             // the lines set, or
  std::vector<TpolyXyValues>* fobjs = nullptr; // the objects set
  double fwsnap = 0.001;
  struct Tmaps;
  std::unique_ptr<Tmaps> fmaps; // node and link lookups of the network
};

// Same type, same parts, same point counts and exactly equal coordinates.
bool identical(const Tgob& a, const Tgob& b);

} // namespace korvane
