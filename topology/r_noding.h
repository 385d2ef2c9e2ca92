#pragma once
// Noding shared by the vertex tidy and the line network: where two straight
// segments meet, judged with one absolute tolerance in world units (never a
// fraction of a segment's length), a uniform grid of segment boxes that gives
// each segment the others near it, a point strictly inside a polygon, and the
// absolute tolerance that goes with a drawing's extent. Not part of the
// subsystem's interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {
class TgobArray;
class TlinksLite;
} // namespace korvane

namespace korvane::topo {

// One place where two segments meet: the position along each (0 start .. 1
// end; an end within the tolerance is exactly 0 or 1) and the point.
struct TmeetNO {
  double ta = 0, tb = 0;
  double x = 0, y = 0;
};

// Segment a (p1-p2) against segment b (p3-p4): 0, 1 or 2 meeting places.
// An end of either within tol of the other segment meets it at that end (a
// collinear overlap gives its two ends); otherwise a proper crossing gives
// its point. Segments shorter than tol meet nothing.
int32_t segmentsMeet(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4, double tol,
                     TmeetNO out[2]);

// The absolute tolerance of noding for an extent of this size and these
// coordinates: a few steps of the coordinate grid, never below what doubles
// of that magnitude can tell apart.
double nodingTolerance(double x1, double y1, double x2, double y2);

// A uniform grid over segment boxes: each box goes into the cells it covers.
class TsegGridNO {
public:
  // Boxes as minx, miny, maxx, maxy, each already grown by any tolerance.
  void build(const std::vector<double>& boxes, size_t count);
  // Straight segments (ends[2i], ends[2i+1]) with their boxes: each goes only
  // into the cells its line, widened by margin, passes through, on cells
  // small beside the segments, so that long slanting segments meet few others.
  // Cells are about 1 / cellsPerSegment of the average segment's length, or
  // smaller where the segments are many: about 4 cells a segment over the
  // extent. Point questions, which read one cell, want many cells a segment;
  // segment pairs, which read all of a segment's cells, few.
  void buildSegments(const std::vector<double>& boxes, const std::vector<xyrec>& ends, size_t count,
                     double margin, double cellsPerSegment = 8);
  // The indices of the boxes whose cells meet box i's and whose box meets
  // it, each once, excluding i itself.
  void near(size_t i, std::vector<int32_t>& out);
  // The indices of the boxes meeting the box (minx, miny, maxx, maxy), each once.
  void query(const double* box, std::vector<int32_t>& out);
  // The order in which query would give the point boxes (x, y, x, y) of a
  // grid built of them, without building it: by cell, then by index; boxes
  // that build would leave out are left out. A query's answer is then the
  // boxes of this order that meet the box, in this order.
  void scanOrder(const std::vector<double>& boxes, size_t count, std::vector<int32_t>& order);
  // The indices of the boxes in the cells of the row holding y from x's
  // column to the right edge, each once (a superset of those a ray from
  // (x, y) towards +x meets).
  void rowFrom(double x, double y, std::vector<int32_t>& out);
  // The layout: columns, rows, the cell holding a point (clamped to the
  // grid), a cell's centre and its entries [first, last) of items().
  int64_t cols() const { return fcols; }
  int64_t rows() const { return frows; }
  void cellOf(double x, double y, int64_t& c, int64_t& r) const;
  xyrec centre(int64_t c, int64_t r) const {
    return {fx1 + (c + 0.5) * fcw, fy1 + (r + 0.5) * fch};
  }
  double cellWidth() const { return fcw; }
  int32_t first(size_t cell) const { return fstart.empty() ? 0 : fstart[cell]; }
  int32_t last(size_t cell) const { return fstart.empty() ? 0 : fstart[cell + 1]; }
  const std::vector<int32_t>& items() const { return fitems; }
  // Whether the point lies in the grid's bounds.
  bool holds(double x, double y) const {
    return x >= fx1 && y >= fy1 && x <= fx1 + fcw * double(fcols) && y <= fy1 + fch * double(frows);
  }

private:
  // The cells' layout for the boxes (or lines), as build lays them.
  void layOut(const std::vector<double>& boxes, size_t count);
  void range(const double* b, int64_t& c1, int64_t& r1, int64_t& c2, int64_t& r2) const;
  // Calls f(cell) for each cell of item i (its box's cells, or its line's).
  template <class F> void cellsOf(size_t i, F&& f) const;
  const std::vector<double>* fboxes = nullptr;
  const std::vector<xyrec>* fends = nullptr;
  double fmargin = 0;
  double fperSegment = 8; // buildSegments: cells along a segment of average length
  double fx1 = 0, fy1 = 0, fcw = 1, fch = 1;
  int64_t fcols = 1, frows = 1;
  std::vector<int32_t> fstart; // per cell: first entry in fitems; size cells + 1
  std::vector<int32_t> fitems;
  std::vector<int32_t> ffill;   // build's scratch: next free entry per cell
  std::vector<int64_t> franges; // build's scratch: each box's cell range
  std::vector<int64_t> fcellOf; // scanOrder's scratch: each point's cell and index
  std::vector<uint32_t> fseen;
  uint32_t fstamp = 0;
};

// The polygons of a drawing indexed by their stored bounds for many "which
// polygon holds this point" questions, answered as TgobArray::hitPoly answers
// them (the first visible polygon, in object order, holding the point or
// passing through it). The drawing must not change while it is used.
class TringIndexNO;
class TpolyHitNO {
public:
  explicit TpolyHitNO(TgobArray& g);
  ~TpolyHitNO();
  int32_t hit(double x, double y); // object position; -1 none

private:
  TgobArray& fg;
  std::vector<double> fboxes;
  std::vector<int32_t> fslot;                        // object position of each box
  std::vector<std::unique_ptr<TringIndexNO>> frings; // per box, for large polygons once asked
  TsegGridNO fgrid;
  std::vector<int32_t> fout;
};

// The rings of a polygon indexed for many questions: whether a point lies
// inside and whether any edge passes near it.
class TringIndexNO {
public:
  explicit TringIndexNO(const TpolyXyValues& rings);
  // The same for rings held elsewhere, which need not outlive the index.
  explicit TringIndexNO(const std::vector<const Txyvalues*>& rings);
  // Inside the first ring and outside every other, as the line engine's
  // polygon test reads rings; a point on an edge may read either way.
  bool inside(double x, double y);
  // Whether some edge passes within d of the point.
  bool near(double x, double y, double d);

private:
  void build(const std::vector<const Txyvalues*>& rings);
  // Per cell, the rings holding its centre (bit k: ring k, by the ray rule
  // of inside), for up to 64 closed rings; made at the first inside.
  void centres();
  // Per cell, its reference point on the row's centre line (an index of the
  // shifts tried from the centre), clear of the cell's edges where one is.
  void references();
  // Whether the point t, at o (orientNO) from edge k's line, lies within d of it.
  bool nearEdge(size_t k, double o, const xyrec& t, double d) const;
  bool insideByRay(double x, double y);
  std::vector<xyrec> fa, fb; // the edges' ends
  std::vector<xyrec> fends;  // a and b of each edge in turn, for the grid
  std::vector<uint64_t> fcentre;
  std::vector<uint8_t> fref; // per cell: its reference point's shift
  bool fcentred = false;
  bool fclosed = true; // every ring ends where it starts
  double feps = 0;     // a reference point is this far from its cell's edges (1e-6 of the extent)
  double fonEdge = 0;  // nearer an edge than this, a point is asked by the ray
  std::vector<int32_t> fring; // the ring of each edge
  std::vector<double> flen;   // the length of each edge
  std::vector<uint8_t> fodd;  // per ring: crossings so far odd (a query's scratch)
  std::vector<int32_t> fhit;  // rings crossed by a query
  std::vector<double> fboxes;
  TsegGridNO fgrid;
  std::vector<int32_t> fout;
};

// A point strictly inside the polygon (outer ring then holes): the middle of
// the widest stretch inside it along a horizontal line between vertex
// heights. With `acceptable`, the first point along the widest stretches that
// it accepts (else the middle of the widest). False when the polygon has no area.
bool interiorPoint(const TpolyXyValues& poly, double& x, double& y,
                   const std::function<bool(double, double)>& acceptable = {});
// The distance from the point to the nearest segment of the rings.
double distanceToRings(const TpolyXyValues& rings, double x, double y);

// The polygons bounded by the links with a `way` (per link: 1 the wanted
// side is its right, -1 its left, 0 not a boundary): each ring walked with
// the wanted side on the right, turning at each node by the sharpest right
// turn as the trace does; a ring touching itself is cut into simple loops;
// clockwise loops are outer rings, each anticlockwise one a hole of the
// smallest outer ring round it. Renumbers the links' index.
TpolyPolyXYvalues boundaryPolygons(TlinksLite& net, const std::vector<int8_t>& way);

// The ring cut at every point it passes twice into loops that pass no point
// twice, the one through the ring's first point first.
std::vector<Txyvalues> splitPinches(const Txyvalues& ring);
// The same; a ring that passes no point twice moves into the result (one
// that does is left as it was).
std::vector<Txyvalues> splitPinches(Txyvalues&& ring);

} // namespace korvane::topo
