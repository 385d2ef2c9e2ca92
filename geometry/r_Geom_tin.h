#pragma once
// The triangulated network `Ttriangles`: an incremental Delaunay triangulation
// (Bowyer-Watson) of a set of nodes inside a frame triangle or a rectangle, or
// a regular grid; the triangles with their circumcircles, the edges between
// nodes and the outer boundary; point location, nearest node and edge,
// neighbours, interpolation weights; storage in a settings file or a string
// list. Triangles in standard order have their third node strictly right of
// the first edge (clockwise with y up). One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_progress.h"
#include "foundation/r_types.h"
#include "geometry/r_Geom_map.h"

namespace korvane {

class TZQini;
class TlinesIntersect;

struct TriRec {
  uint32_t a = 0, b = 0, c = 0;          // node indexes
  double Cx = 0, Cy = 0, Cradius = 0;    // circumcircle
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // box of the nodes
  int32_t tag = 0;                       // free for the owner
};

struct edgeRec {
  uint32_t a = 0, b = 0; // nodes, in the direction of the first triangle that used the edge
  double data = 0;       // free for the owner
  uint8_t flags = 0;     // 1 one triangle (or read from a file); 3 two triangles
};

class Ttriangles {
public:
  Ttriangles();
  ~Ttriangles();
  Ttriangles(const Ttriangles&) = delete;
  Ttriangles& operator=(const Ttriangles&) = delete;

  // Empties nodes, triangles, edges, bearings and boundary.
  void clear();
  // Builds the network over the points (the `xy` property's writer). A failure
  // shows "Ttriangles: " and the step label and leaves the network empty.
  void setXY(const Txyvalues& xy);
  const Txyvalues& xy() const { return fxy; }
  // Appends a triangle, computing its circumcircle and box; its index.
  int32_t addTri(uint32_t a, uint32_t b, uint32_t c);
  void updateCircumcircle(int32_t i);
  // Inserts node `index` into the triangles; false when it was left out.
  bool addPoint(int32_t index);
  // The order setXY inserts points in: along a Hilbert curve over their box
  // (equal points in input order), or the input order when minProximity is set.
  std::vector<int32_t> insertionOrder(const Txyvalues& xy) const;
  // Records the edge k-q: a new edge gets flags 1; an existing one run q->k
  // gets flags 3 (allowduplicates) or is removed (not allowduplicates).
  void addedge(uint32_t k, uint32_t q, bool allowduplicates);
  int32_t getcount() const { return int32_t(tri.size()); }
  int32_t count() const { return getcount(); }
  TriRec gettri(int32_t index) const { return tri[size_t(index)]; }

  // Nodes joined to the node by an edge, in edge order; ordered by bearing
  // from the node (ascending, -pi..pi, bearings left in `angles`).
  TiList getJunction(int32_t index) const;
  TiList getOrderedJunction(int32_t index);
  TiList getJunctionEdges(int32_t index) const;
  TiList getJunctionTriangles(int32_t index) const;
  // The first edge joining a and b in either direction, goingforward true when
  // it runs a->b; -1 (goingforward unchanged) when none.
  int32_t findEdge(uint32_t a, uint32_t b, bool& goingforward) const;
  void rectangularBounds(double x1, double y1, double x2, double y2);
  // A grid network of cols x rows nodes, row by row; nothing with fewer than 4 nodes.
  void LoadGrid(const Txyvalues& xy, int32_t cols, int32_t rows);
  void LoadGrid(int32_t cols, int32_t rows);
  void invalidateEdge(int32_t index);
  void invalidateEdgesOutside(const TpolyXyValues& polygon);
  bool PointInTriangle(int32_t index, double x, double y) const;
  void centroid(int32_t index, double& x, double& y);
  // The lowest-numbered triangle holding the point strictly inside; -1 when none.
  int32_t InTriangle(double x, double y) const;
  int32_t InOrOnTriangle(double x, double y) const;
  int32_t InOrOnTriangle(double x, double y, bool checkClockwise) const;
  int32_t closestNode(double x, double y) const;
  int32_t addNode(double x, double y);
  // The nearest edge, its nearest point in xc, yc and the fraction along it in u; 0 when none.
  int32_t closestEdge(double x, double y, double& xc, double& yc);
  void getWeights(double x, double y, uint32_t& a, uint32_t& b, uint32_t& c, double& wa, double& wb,
                  double& wc);
  void getEdge(int32_t index, double& x1, double& y1, double& x2, double& y2) const;
  int32_t findTriangle(uint32_t a, uint32_t b, uint32_t c) const;
  bool EdgeOfGroup(int32_t index) const { return (edge[size_t(index)].flags & 2) == 0; }

  // Sections "nodes", "triangles", "edges"; numbers with three decimals.
  void LoadFromIni(TZQini& ini);
  void SaveToIni(TZQini& ini) { SaveToIni(ini, false); }
  void SaveToIni(TZQini& ini, bool withZ);
  void SaveToList(TStrings& list) const;

  std::unique_ptr<Ttriangle> t;        // circumcircle calculator
  std::unique_ptr<TlinesIntersect> li; // segment-pair test of centroid, made on first use
  int32_t cols = 0, rows = 0;          // size of a grid network
  bool userectangle = false;           // build inside sx1..sy2 instead of a frame triangle
  bool isgrid = false;                 // made by LoadGrid
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  TprogressReport* onPercent = nullptr; // build progress, whole percent; none: not reported
  Txyvalues fxy;                        // nodes
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  double u = 0; // fraction along the edge found by closestEdge
  std::vector<TriRec> tri;
  std::vector<edgeRec> edge;
  Txyvalues perimeter;        // outer boundary, clockwise (y up), closed
  TiList perimeterI;          // its node indexes
  bool checkClockwise = true; // orient every triangle and trace the boundary
  double minProximity = 0;    // when positive, nearer points are left out
  Tdlist angles;              // bearings of the last ordered junction
  Tdlist z;                   // one height per node
  std::string step;           // label of the build step under way

private:
  struct Build;
  void percent(double value);
  bool fretry = false; // a build is being made again with a farther frame
  bool build(const Txyvalues& xy);
  // One build inside a frame reach times farther out than the plain one; false
  // when its triangles do not cover the convex hull of the points that went in.
  bool buildWith(const Txyvalues& xy, int32_t n, double reach);
  bool coversHull(const std::vector<bool>& in) const;
  void traceBoundary();
  void removeTriangle(int32_t index);
  std::unique_ptr<Build> fbuild; // fast search structures, alive during a build only
};

} // namespace korvane
