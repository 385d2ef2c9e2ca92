#pragma once
// The incremental triangulated network Ttri: scattered x,y,z points inserted
// one at a time into a frame triangle far outside any map, each insertion
// splitting the triangle that holds the point and flipping the edges opposite
// it while the two triangles beside an edge fail the opposite-angle test
// (a Delaunay triangulation). Every triangle keeps its box and plane, so
// heights, slopes and bearings anywhere come from the plane of the triangle
// holding the position. Networks are also made from given triangles or from
// points with index triples, and saved to and read from a small text file
// ("v x y z" and "f i j k" lines, corners counted from 1).
//
// Triangles are stored clockwise in plan (x east, y north), so a triangle's
// plane bearing is the direction in which the surface rises. One thread at a
// time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TplaneLite;

// One triangle: corners (indexes into the network's points, clockwise), the
// plane coefficients A..D and the box of the corners.
struct TTriRec {
  uint32_t a = 0, b = 0, c = 0;
  int32_t definededge = -1; // -1 for triangles added through the list's add
  double da = 0, db = 0, dc = 0, dd = 0;
  double minx = 0, miny = 0, minz = 0, maxx = 0, maxy = 0, maxz = 0;
  void assign(const TTriRec& source) { *this = source; }
};

// The triangles in insertion order.
class TtriList {
public:
  TTriRec& add();
  TTriRec& item(int32_t index) { return fa[size_t(index)]; }
  const TTriRec& item(int32_t index) const { return fa[size_t(index)]; }
  int32_t count() const { return int32_t(fa.size()); }
  void delete_(int32_t index);
  void clear() { fa.clear(); }
  // True when fewer than three other triangles share an edge with it.
  bool isEdge(int32_t index) const;

  std::vector<TTriRec> fa;
};

class Ttri : public TzqObject {
public:
  static constexpr double frameX = 1073741823.5;   // 2147483647 / 2
  static constexpr double frameY = 536870911.75;   // 2147483647 / 4
  static constexpr int32_t maxFlipTests = 500;     // per flip chain
  static constexpr int64_t maxTextBytes = 1 << 30; // largest network text file read

  Ttri();
  ~Ttri() override;
  Ttri(const Ttri&) = delete;
  Ttri& operator=(const Ttri&) = delete;
  const char* moduleName() const override { return "r_tri"; }

  // Empties normals, points and triangles; with start, adds the frame.
  void clear(bool start);
  void addpoint(double x, double y, double z) { doaddpoint(x, y, z, -1); }
  // Inserts point n (already in the list), or a new one when n < 0.
  void doaddpoint(double x, double y, double z, int32_t n);
  // Rebuilds the network from the points (primed).
  void setXYZ(const Txyzvalues& points);
  const Txyzvalues& xyz() const { return fxyz; }
  void deletePoint(int32_t index);
  void addtri(uint32_t a, uint32_t b, uint32_t c);
  // Sets triangle i: clockwise corners, box and plane.
  void updateTri(int32_t i, uint32_t a, uint32_t b, uint32_t c);
  void deleteTri(int32_t i);
  // Index below count and no corner a frame point.
  bool isValid(int32_t index) const;
  // A triangle holding the point, edges and corners included; -1 when none.
  int32_t InOrOnTriangle(double x, double y) const;
  // A real triangle (no frame corner) holding the point, edges and corners
  // included, found by walking from triangle `hint` (the last answer of a
  // scan, -1 for none); -1 outside the network's hull.
  int32_t realTriangleAt(double x, double y, int32_t hint = -1) const;
  void getPlane(double x, double y);
  double height(double x, double y);
  double height(int32_t index, double x, double y);
  // Degrees: the direction in which the surface rises, and the slope.
  double direction(double x, double y);
  double slope(double x, double y);
  double slope(int32_t index);
  // Signed area (negative for the stored clockwise triangles).
  double area(int32_t index) const;
  void centroid(int32_t index, double& x, double& y) const;
  void refreshNormals();
  // Replaces points and triangles; each entry's first three points are its corners.
  void InitFromTriangles(const std::vector<Txyzvalues>& triangles);
  // One triangle per three consecutive indexes; not primed; bounds unchanged.
  // False (network empty) when an index names no point.
  bool InitFromVertices(const Txyzvalues& points, const TcList& indexes);
  void updateBounds();
  // The text file; false with the cause in the error text.
  bool savetofile(const std::string& filename);
  bool loadfromfile(const std::string& filename);
  // The same reading from bytes held in memory (name used in messages).
  bool loadfromtext(const std::string& text, const std::string& name);

  bool valid() const { return maxx > minx && maxy > miny; }
  int32_t count() const { return tri.count(); }
  // The real triangles (no frame corner) as index triples of the real points
  // (frame points not counted in a primed network).
  std::vector<std::array<uint32_t, 3>> realTriangles() const;

  std::unique_ptr<TplaneLite> plane; // working plane
  Txyzvalues fxyz;                   // points; a primed network's first three are the frame
  Txyzvalues fxyzNormals;            // one mean normal per point (smoothing only)
  double totalz = 0;                 // sum of the inserted points' heights
  int32_t last = -1;                 // triangle whose coefficients plane holds; -1 none
  bool abort = false;                // a failure stopped insertions
  bool debug = false;                // not shown here: no message boxes in this library
  bool primed = true;                // started with the frame triangle
  bool useSmoothing = false;         // normals interpolated from the corners
  TtriList tri;
  double minx = 0, miny = 0, minz = 0, maxx = 0, maxy = 0, maxz = 0; // inserted points
  double snap = 0; // duplicate distance in x and y (0: exact repeats only)

private:
  // Neighbour across edge k (corner k to corner k + 1) of each triangle; -1 outside.
  std::vector<std::array<int32_t, 3>> fnb;
  int32_t fstart = 0;    // where the walking search starts
  int64_t finserted = 0; // real points inserted since the last clear
  // The points by cell of side snap (by exact position when snap is 0).
  std::unordered_map<uint64_t, std::vector<int32_t>> fcells;
  uint64_t cellKey(double x, double y, int64_t dx, int64_t dy) const;
  bool duplicate(double x, double y) const;
  void indexPoint(int32_t i);
  int32_t walk(double x, double y, int32_t from = -1) const;
  void setCorners(int32_t t, uint32_t a, uint32_t b, uint32_t c);
  void relink(int32_t t, uint32_t a, uint32_t b, int32_t to);
  void flips(int32_t t, uint32_t p);
  bool flipWanted(uint32_t e, uint32_t f, uint32_t p, uint32_t g) const;
  std::vector<int32_t> ftodo; // the flip chain's triangles still to test
  bool fwalkable = true;      // the links and the clockwise order of an insertion build hold
};

} // namespace korvane
