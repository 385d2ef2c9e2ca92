#pragma once
// Helpers of the drawing engines (buffers, cleaning, cropping), not part of
// their interfaces: lines noded and traced into faces, each face judged by
// its interior point and the faces of each class dissolved into polygons;
// even-odd point tests; and an index of objects for "inside any" and
// "within its width of any" questions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/r_types.h"
#include "topology/r_noding.h"

namespace korvane::zone {

// Even-odd test of a point against one ring (closed or not).
bool inRing(double x, double y, const Txyvalues& ring);
// The distance from the point to the polyline (one point: to that point).
double distanceToLine(double x, double y, const Txyvalues& line);

// Rings read even-odd: a point is inside when an odd number of rings hold it.
class TringSet {
public:
  explicit TringSet(const TpolyXyValues& rings) : frings(rings) {}
  bool inside(double x, double y) const;

private:
  const TpolyXyValues& frings;
};

// Objects (parts, width) indexed by their boxes grown by the width.
class TnearIndex {
public:
  void add(const TpolyXyValues& parts, double width);
  void build();
  bool empty() const { return fparts.empty(); }
  // Some object's rings hold the point even-odd (polygons).
  bool inside(double x, double y);
  // Index of the first object (in order added) whose rings hold the point; -1 none.
  int32_t firstInside(double x, double y);
  // Indexes (ascending) of every object whose rings hold the point.
  void allInside(double x, double y, std::vector<int32_t>& out);
  // Some object lies within its width of the point.
  bool within(double x, double y);
  const TpolyXyValues& parts(size_t i) const { return fparts[i]; }
  size_t size() const { return fparts.size(); }

private:
  std::vector<TpolyXyValues> fparts;
  std::vector<double> fwidth;
  std::vector<double> fboxes; // minx, miny, maxx, maxy grown by the width
  topo::TsegGridNO fgrid;
  bool fbuilt = false;
  std::vector<int32_t> fout;
};

// Nodes the lines (vertex tidy, network, trace), asks classOf for the class
// of each face (0 .. classes - 1; -1 none) at a point strictly inside it, and
// gives in out[c] the polygons, outer ring first then its holes, of the
// regions of class c. The lines are not changed. degrees: the lines are
// longitude and latitude (the vertex snap is a ground distance). snap: the
// vertex snap in metres on the ground; 0 the vertex tidy's own millimetre.
void dissolveFaces(const TpolyXyValues& lines,
                   const std::function<int32_t(double x, double y)>& classOf, int32_t classes,
                   std::vector<TpolyPolyXYvalues>& out, bool degrees = false, double snap = 0);

// The vertices of lines by their places, to put back onto them every vertex
// that the network's coordinate grid moved by less than the noding tolerance
// of the lines' extent, so that vertices of the input (and the crossings the
// noding made) come out exactly as they went in.
class TexactVertices {
public:
  TexactVertices() = default;
  explicit TexactVertices(const TpolyXyValues& lines);
  // The vertices of lines, less those skip holds exactly (skip may be nil).
  void build(const TpolyXyValues& lines, const TexactVertices* skip);
  // Each vertex of the polygons becomes the nearest vertex within the tolerance.
  void apply(TpolyPolyXYvalues& polys) const;
  // Whether p is one of the vertices, exactly.
  bool holds(const xyrec& p) const;

private:
  // A cell of the table: its key and its points [first, last) in fpoints;
  // last 0 an empty entry.
  struct Tcell {
    uint64_t key = 0;
    uint32_t first = 0, last = 0;
  };
  bool holds(const Tcell* c, const xyrec& p) const;
  int64_t cell(double v) const;
  static uint64_t key(int64_t x, int64_t y);
  size_t home(uint64_t k) const;
  const Tcell* find(uint64_t k) const;
  double ftol = 0;
  size_t fmask = 0;
  std::vector<Tcell> fcells; // open addressing by key
  std::vector<xyrec> fpoints;
};

// Every vertex of the polygons within the noding tolerance of a vertex of the
// lines becomes that vertex exactly (undoing the network grid's rounding).
void snapBackVertices(const TpolyXyValues& lines, TpolyPolyXYvalues& polys);
// The same after putting back, first, the vertices of the noded lines (as the
// vertex tidy gave them to the network): the crossings the noding computed
// from the lines' own coordinates, where the network's grid rounded them.
void snapBackVertices(const TpolyXyValues& lines, const TpolyXyValues& noded,
                      TpolyPolyXYvalues& polys);

} // namespace korvane::zone
