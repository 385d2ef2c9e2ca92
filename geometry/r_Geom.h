#pragma once
// The geometry module: segment intersection (`TlinesIntersect`), hit records
// (`Thitrec`, `ThitList`) and the line and polygon engine `TlineMan` with its
// shared instance `lineman`: crossings, distances and points on lines, lengths,
// areas, bounds, label points, shape measures, containment, overlap, identity,
// shared edges and joining. Lines and rings are `Txyvalues`, objects
// `TpolyXyValues` (foundation/r_types.h); a ring repeats its first point last,
// outer rings run clockwise (positive signed area, y up) and holes anticlockwise.
// A position along a line is a segment's first vertex index plus the fraction
// along that segment. Engines keep secondary results in fields that a caller
// reads right after the call. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"

namespace korvane {

// ---------------------------------------------------------------------------
// How two segments p1-p2 and p3-p4 meet, with tolerance `snap` (0.0001).
class TlinesIntersect {
public:
  TlinesIntersect() = default;

  void setX1(double v) {
    fx1 = v;
    fangleA = -99;
  }
  void setY1(double v) {
    fy1 = v;
    fangleA = -99;
  }
  void setX2(double v) {
    fx2 = v;
    fangleA = -99;
  }
  void setY2(double v) {
    fy2 = v;
    fangleA = -99;
  }
  void setX3(double v) {
    fx3 = v;
    fAngleB = -99;
  }
  void setY3(double v) {
    fy3 = v;
    fAngleB = -99;
  }
  void setX4(double v) {
    fx4 = v;
    fAngleB = -99;
  }
  void setY4(double v) {
    fy4 = v;
    fAngleB = -99;
  }
  // Sets both segments at once.
  void set(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
  double x1() const { return fx1; }
  double y1() const { return fy1; }
  double x2() const { return fx2; }
  double y2() const { return fy2; }
  double x3() const { return fx3; }
  double y3() const { return fy3; }
  double x4() const { return fx4; }
  double y4() const { return fy4; }
  double x0() const { return fx0; }
  double y0() const { return fy0; }
  double U1() const { return ua; }
  double U2() const { return ub; }
  bool congruent() const { return fcongruent; }
  bool endtoend() const { return fendtoend; }
  bool overlaps() const { return fOverLap; }
  bool inSameLine() const { return fInSameLine; }
  double angle1(); // bearing of p1-p2, cached
  double angle2(); // bearing of p3-p4, cached

  // Whether the segments meet; sets x0, y0, U1, U2 and the flags. Segment 2 of
  // zero length never meets anything.
  bool intersects();
  // Positions of the shared stretch after intersects() set overlaps.
  void getOverlap(double& u1a, double& u1b, double& u2a, double& u2b) const;
  // An end of one segment lies nearer than 1e-7 to the other segment.
  bool TeeJunction() const;
  // Shortest distance between the segments measured from their ends; the
  // nearest points go to closestXa ... closestYb.
  double Distance();

  double fx0 = 0, fy0 = 0;                   // meeting point; 0, 0 when none
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0; // segment 1
  double fx3 = 0, fy3 = 0, fx4 = 0, fy4 = 0; // segment 2
  double ua = 0;                             // position of the meeting point along segment 1
  double ub = 0;                             // position along segment 2
  double u3 = 0, u4 = 0;                     // same line: positions of p3, p4 along segment 1
  double fangleA = -99, fAngleB = -99;       // cached bearings; -99 unknown
  bool fcongruent = false, fendtoend = false, fOverLap = false, fInSameLine = false;
  bool end1 = false, end2 = false, end3 = false, end4 = false; // crossing at p1..p4
  double snap = 0.0001;                                        // tolerance of the test, world units
  double closestXa = 0, closestYa = 0, closestXb = 0, closestYb = 0;
};

// ---------------------------------------------------------------------------
// Hit types (sums of these).
constexpr int32_t hittest_none = 0;
constexpr int32_t hittest_inside = 1;
constexpr int32_t hittest_line = 2;
constexpr int32_t hittest_vertex = 4;
constexpr int32_t hittest_start = 8;
constexpr int32_t hittest_finish = 16;
constexpr int32_t hittest_point = 32;
constexpr int32_t hittest_text = 64;
constexpr int32_t hittest_caption = 128;
constexpr int32_t hittest_error = 256;

// What lies under a pointer or inside a search shape. A new record is all zero.
class Thitrec {
public:
  virtual ~Thitrec() = default;
  // Empties xy and allhits; closest, hittype, obType 0; uid, layerIndex -1; flags false.
  void clear();
  // Copies everything but styleDef and newvertex; xy and allhits deeply.
  void assign(const Thitrec& source);
  // Same hittype, uid and obType.
  bool isSame(const Thitrec& source) const;

  intptr_t tag = 0;     // the filler's reference (the drawing holding the object)
  int32_t styleDef = 0; // style reference
  double x = 0, y = 0;  // position of the hit, world units
  double u = 0;         // fraction along the hit segment
  bool newvertex = false;
  int32_t hittype = 0;    // sum of hittest_*
  int32_t eventType = 0;  // editing event code
  int32_t vertex = 0;     // vertex hit, or first vertex of the segment hit
  int32_t loop = 0;       // part (ring) hit
  int32_t index = 0;      // object's position in its drawing
  int32_t obType = 0;     // o_* type code
  int32_t uid = 0;        // object identifier
  int32_t layerIndex = 0; // layer position
  bool isNewVertex = false;
  bool isControl = false;
  int32_t closest = 0; // entry of allhits nearest the search point
  Txyzvalues allhits;  // every place a search along a line found
  TpolyXyValues xy;    // geometry carried with the hit
};

// The records of one search. Each record is owned according to how it came in:
// records made by add() or copied or moved in by append() belong to the list;
// records handed in with add(h) stay the caller's.
class ThitList {
public:
  ThitList() = default;
  ~ThitList();
  ThitList(const ThitList&) = delete;
  ThitList& operator=(const ThitList&) = delete;

  int32_t count() const { return static_cast<int32_t>(a.size()); }
  // The record at index; none when index is out of range.
  Thitrec* getitem(int32_t index) const;
  int32_t add();           // a new owned record; its index
  int32_t add(Thitrec* h); // h itself, not owned; its index (-1 for none)
  int32_t IndexOf(int32_t uid) const;
  bool inList(int32_t index) const;
  bool IncludesObType(int32_t obType) const;
  void delete_(int32_t index);
  void clear();
  void append(ThitList& source, bool clearSource = false);
  void assign(ThitList& source, bool clearSource = false);
  void PurgeAllBut(int32_t obType);
  void PurgeAllButCommonest();

  bool changed = false;
  bool isAnEnd = false; // the hit is at an end of a line
  int32_t mostRelevant = 0;
  double newx = 0, newy = 0;

private:
  struct Entry {
    Thitrec* rec = nullptr;
    bool owned = false;
  };
  std::vector<Entry> a;
};

// ---------------------------------------------------------------------------
// Engines that later parts of the geometry fill; the line engine makes them.
// Where a polyline (line a) crosses another (line b) or the parts of an
// object: each crossing by its position along both lines and its point; then
// splitting at the crossings, inserting them as vertices, and self-cuts.
class TpolyIntersect {
public:
  TpolyIntersect();
  ~TpolyIntersect();

  // Segment (x1, y1)-(x2, y2), segment `vertex` of line a, against line b (xy);
  // loop goes to z of each crossing. excludeVertex: -1 nothing skipped; a
  // segment index k of xy: segments k-1, k, k+1 skipped (for k = 0 on a closed
  // xy its last segment instead of k-1); the vertex count of xy: a crossing at
  // xy's first vertex is dropped. Empties the lists unless keepResults is set.
  void dointersects(double x1, double y1, double x2, double y2, const Txyvalues& xy, int32_t vertex,
                    int32_t loop, int32_t excludeVertex);
  bool intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                  bool excludeEnds);
  bool intersects(double x1, double y1, double x2, double y2, const Txyvalues& xy);
  // Segment index of xy against xy itself, skipping it and its neighbours.
  bool intersects(int32_t index, const Txyvalues& xy);
  bool intersects(double x1, double y1, double x2, double y2, const TpolyXyValues& xy);
  // Every segment of a against every part of xy; with excludeends set, a
  // crossing at the very start or end of a is dropped.
  bool intersects(const Txyvalues& a, const TpolyXyValues& xy);
  bool intersects(const Txyvalues& a, const Txyvalues& b);
  // Split line a (b) at the a- (b-) positions of the last search; xy untouched
  // when it found nothing.
  void breakLine(const Txyvalues& a, TpolyXyValues& xy);
  void breakLineB(const Txyvalues& b, TpolyXyValues& xy);
  // The point of line b at cutB[index].
  void getCut(const Txyvalues& b, int32_t index, double& x, double& y);
  // Inserts the last search's crossings into a and b as vertices (none at or
  // next to an existing vertex).
  void insertresults(Txyvalues& a, Txyvalues& b);
  void insertresults(Txyvalues& b);
  // Breaks every line of both sets at their mutual crossings; xy gets the
  // lines of A, then those of B. True when any crossing was found.
  bool polysIntersect(const TpolyXyValues& linesA, const TpolyXyValues& linesB, TpolyXyValues& xy);
  // Inserts the mutual crossings of the lines of xy into them as vertices and,
  // with doBreak set, breaks the lines there.
  void spaghetti(TpolyXyValues& xy, bool doBreak);
  // Splits the line where it crosses itself into lines; true when it does.
  bool selfCuts(const Txyvalues& xy, TpolyXyValues& lines);
  // Finds the self-crossings only: positions in results, points in resultsXY.
  bool selfCuts(const Txyvalues& xy);

  bool keepResults = false;            // single-segment search adds to the lists
  std::string err;                     // label of the step under way
  std::unique_ptr<TlinesIntersect> li; // segment-pair test
  bool excludeends = false;            // drop crossings at segment (line) ends
  Tdlist cutB;                         // b-positions of the crossings, ascending
  Txyvalues resultsXY;                 // crossing points, entry for entry of results
  Txyzvalues results;                  // x a-position (ascending), y b-position, z part of b

private:
  bool doselfCuts(const Txyvalues& xy, TpolyXyValues& lines, bool breakLine);
  void record(double x, double y, const xyrec& p, int32_t loop, int32_t excludeVertex,
              int32_t countB);
  bool searchAll(const Txyvalues& a, const TpolyXyValues& parts);
};

// The smooth-curve engine: a cubic Bezier through every vertex of a line, one
// per segment, leaving and entering each vertex along the bisector of its
// turn; read by fraction of the curve's length (0 first vertex, 1 last).
class Tsinuous : public TzqObject {
public:
  Tsinuous();
  double endchange = -1; // turn (radians) at the end of an open line; -1 none

  // ---- Bezier smoothing (r_Geom_bezier.cpp) ----
  const Txyvalues& xy() const { return fxy; }
  double totalLength() const { return total; }
  // Builds the curve; fewer than two points change nothing else.
  void setXY(const Txyvalues& xy);
  void setXYi(const Tpoints& xy);
  // The point at fraction u (clamped to 0..1) of the curve's length; sets
  // localU and controlIndex. Nothing is written for a curve of fewer than two points.
  void getXY(double& x, double& y, double u);
  // The point at Bezier parameter localU_ of segment controlIndex_.
  void getXY(double& x, double& y, double localU_, int32_t controlIndex_) const;
  // Direction at fraction u in radians: atan2(y1 - y2, x2 - x1) over u -+ 0.005.
  double getDirection(double u);
  // The whole curve at equal fractions, steps no longer than maxstep (> 0).
  void GetXY(Txyvalues& curve, double maxstep);
  static void GetBezier(double& x, double& y, double control, double x0, double y0, double x1,
                        double y1, double x2, double y2, double x3, double y3);
  // Length of one cubic Bezier by 20 chords.
  static double getBezierLength(double x0, double y0, double x1, double y1, double x2, double y2,
                                double x3, double y3);

  Txyvalues a;              // Bezier points: vertex, two controls, vertex, ... (3n - 2)
  double localU = 0;        // Bezier parameter of the last point read
  int32_t controlIndex = 0; // its segment
  Tdlist control;           // fraction of the curve's length at each vertex

private:
  Txyvalues fxy;    // the line
  double total = 0; // length of the curve
  bool isClosed = false;
  Tdlist lengths; // length of each Bezier segment
};

// One axis-parallel box and how segments, lines and polygons meet it: segment
// crossings, crossing positions along a line (for splitting it there), whether
// a polygon touches the box, and a clip that keeps each ring one ring. The
// caller writes minx..maxy (minx <= maxx, miny <= maxy) and snap; each test
// leaves its secondary results in the fields below. Edges are tried in the
// order left, right, bottom, top.
class Tbox : public TzqObject {
public:
  const char* moduleName() const override { return "r_Geom"; }

  // Segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) meet, ends included; u1,
  // u2 the fractions along each (not written for parallel segments).
  bool linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4, double& u1, double& u2);
  // True when (x1, y1) lies outside the box; cutX, cutY then become the point
  // where the segment from it to the box centre meets the outline.
  bool radialIntersects(double x1, double y1, double& cutX, double& cutY);
  // The segment crosses an edge; sets minu, maxu, the found flags, isOutside.
  bool lineintersects(double x1, double y1, double x2, double y2);
  // Some segment of the line crosses an edge.
  bool lineintersects(const Txyvalues& xy);
  // Crossing positions of the line with the outline (ellipseSteps > 0: with the
  // inscribed ellipse of that many steps), ascending, into u; points in cutXY.
  bool lineintersects(const Txyvalues& xy, Tdlist& u);
  bool lineintersects(const Txyvalues& xy, Tdlist& u, int32_t ellipseSteps);
  // The ring (or line) with bounds x1..y2 touches the box.
  bool PolygonIntersects(double x1, double y1, double x2, double y2, const Txyvalues& xy,
                         bool isLine);
  bool PolygonIntersects(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                         bool isLine);
  bool PolygonIntersects(const TpolyXyValues& xy, bool isLine);
  // Adds the boundary crossings as vertices and pulls outside vertices onto the
  // outline towards the centre; drops rings with no vertex inside (the outer
  // ring: the whole object). False, nothing changed, when the bounds x1..y2
  // lie inside the box.
  bool clipPolygon(TpolyXyValues& xy, double x1, double y1, double x2, double y2);

  double minx = 0, miny = 0, maxx = 0, maxy = 0; // the box, world units
  double snap = 0;           // inward margin of the segment test's quick rejection
  double minu = 0, maxu = 0; // least and greatest crossing fraction of the last segment
  Txyvalues cutXY;           // crossing points of the last positions test, as found
  Tdlist cutU;               // crossing positions of the last one-ring polygon test
  bool cutfound = false;     // the last one-ring polygon test decided by crossings
  bool isOutside = false;    // the last segment or line test found it wholly outside
  bool minfound = false, maxfound = false;

private:
  bool crossSegment(double x1, double y1, double x2, double y2);
  bool crossLine(const Txyvalues& xy);
  bool pullToOutline(double x1, double y1, double& cutX, double& cutY);
};

// What the clipper needs of a map view: its world box, scale, rotation and the
// conversions between world points and fractional pixels. The view transform
// of the graphics module offers all of these; an adapter there implements it.
class TclipView {
public:
  virtual ~TclipView() = default;
  // World box of what the view shows (x1 <= x2, y1 <= y2).
  virtual void worldBounds(double& x1, double& y1, double& x2, double& y2) const = 0;
  virtual double worldPerPixel() const = 0; // world units per screen pixel
  virtual double rotation() const = 0;      // degrees; exactly 0 when unrotated
  // Pixel box of the view (left, top, right, bottom).
  virtual void pixelBox(double& x1, double& y1, double& x2, double& y2) const = 0;
  virtual void screenXYd(double x, double y, double& sx, double& sy) const = 0;
  virtual void worldXY(double& x, double& y, double sx, double sy) const = 0;
};

// Clips objects to boxes, rings and polygons with holes, cuts polygons and lines
// with a line, and finds where one set of lines crosses another. Result codes:
// 0 several parts, none crossing the clip boundary; 1 the clip area lies inside
// the (polygon) object; 2 the object lies outside; 3 cut, pieces in `results`;
// 4 the object lies inside (cuts: the cutter lies inside the polygon); 5 an open
// cutter lies inside the polygon. Each clip empties `results` first.
class Tclipper {
public:
  static constexpr int32_t ob_point = 1;
  static constexpr int32_t ob_line = 2;
  static constexpr int32_t ob_polyGon = 6;
  static constexpr int32_t ob_text = 20;

  Tclipper();
  ~Tclipper();

  // Positions where cutter segments cross each object part, ascending, no
  // repeats; collinear meetings are not cuts. cx1..cy2 the cutter's box, ox1..oy2
  // the object's box (computed in the shorter forms). True when any cut; `u` is
  // emptied when none (a single-line object's output is then left unchanged).
  bool findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1, double ox2,
                double oy2, const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, const TpolyXyValues& xy,
                const TpolyXyValues& cutter, TpolyDlist& u);
  bool findCuts(const TpolyXyValues& xy, const TpolyXyValues& cutter, TpolyDlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1, double ox2,
                double oy2, const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, const TpolyXyValues& xy,
                const Txyvalues& cutter, TpolyDlist& u);
  bool findCuts(const TpolyXyValues& xy, const Txyvalues& cutter, TpolyDlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1, double ox2,
                double oy2, const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, const Txyvalues& xy,
                const TpolyXyValues& cutter, Tdlist& u);
  bool findCuts(const Txyvalues& xy, const TpolyXyValues& cutter, Tdlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, double ox1, double oy1, double ox2,
                double oy2, const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u);
  bool findCuts(double cx1, double cy1, double cx2, double cy2, const Txyvalues& xy,
                const Txyvalues& cutter, Tdlist& u);
  bool findCuts(const Txyvalues& xy, const Txyvalues& cutter, Tdlist& u);

  // Clip to the box with corners (x1, y1), (x2, y2); an object whose box only
  // touches the clip box is outside (2).
  int32_t clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                    int32_t obType);
  int32_t clipToBox(double x1, double y1, double x2, double y2, const TpolyXyValues& xy,
                    double minx, double miny, double maxx, double maxy, int32_t obType);
  // Clip to what the view shows, grown by marginPx pixels on every side; the
  // object box minx > maxx is computed. A rotated view clips in pixels and
  // returns world points, outer rings clockwise.
  int32_t clip(const TclipView& view, const TpolyXyValues& xy, int32_t obType);
  int32_t clip(const TclipView& view, const TpolyXyValues& xy, int32_t obType, int32_t marginPx);
  int32_t clip(const TclipView& view, const TpolyXyValues& xy, double minx, double miny,
               double maxx, double maxy, int32_t obType, int32_t marginPx);
  // Clip to a closed ring; every part of a line is clipped.
  int32_t clipToLoop(const Txyvalues& loop, const TpolyXyValues& xy, int32_t obType);
  // Clip to a polygon: outer ring, then holes.
  int32_t clipToPolygon(const TpolyXyValues& poly, const TpolyXyValues& xy, int32_t obType);
  // Cut a polygon with a line: 3 the pieces, 4 a closed cutter inside (polygon
  // with hole, then the island), 5 an open cutter inside; others as the clip.
  int32_t cutPolygon(const TpolyXyValues& poly, const Txyvalues& cutter);
  // Cut a line with a line: 3 and the pieces in order, or 2 (results untouched).
  int32_t cutLine(const Txyvalues& line, const Txyvalues& cutter);
  int32_t cutLine(double x1, double y1, double x2, double y2, const Txyvalues& line,
                  const Txyvalues& cutter);

  bool outside = false;                // the object's and the cutter's boxes do not touch
  std::unique_ptr<TlinesIntersect> li; // segment-pair test
  std::unique_ptr<Tbox> box;           // the clipper's own box worker
  TpolyXyValues chains;                // working ring pieces
  TpolyPolyXYvalues results;           // output of the last clip or cut

private:
  int32_t doclipToBox(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, const TpolyXyValues& xy, int32_t obType);
  int32_t doclipToLoop(const Txyvalues& loop, double x1, double y1, double x2, double y2, double x3,
                       double y3, double x4, double y4, const TpolyXyValues& xy, int32_t obType);
  // Pieces of the object parts inside the clip polygon; marks which uncut
  // parts lie inside. Result 0..4 as the polygon clip's gathering step.
  int32_t gather(const TpolyXyValues& poly, const TpolyXyValues& xy, bool polygon,
                 TpolyXyValues& pieces);
  TpolyXyValues islands; // uncut rings of the object lying inside the clip ring
  bool fboxClip = false; // the ring clip under way is a box clip
};

// Overlap codes.
constexpr int32_t overlap_none = 0;
constexpr int32_t overlap_ainb = 1;
constexpr int32_t overlap_cut = 2;
constexpr int32_t overlap_bina = 3;

// Largest distance: the start value of the nearest-point searches.
constexpr double lineman_far = 2147483647.0;

// ---------------------------------------------------------------------------
// The line and polygon engine. tol below is trig.equality.
// ---- text along paths: what the line engine needs of a canvas ----
// Fonts, text measures, drawing text into the canvas's current path and
// reading that path back, in pixels. The graphics module's canvas offers all
// of these; an adapter there implements it, so geometry does not depend on it.
class TtextCanvas {
public:
  virtual ~TtextCanvas() = default;
  // Selects the font fontname with a height of height pixels.
  virtual void setFont(const std::string& fontname, int32_t height) = 0;
  // Ascent less internal leading of the selected font, pixels.
  virtual int32_t capHeight() = 0;
  // Extra space after every letter, pixels (0 none).
  virtual void setCharacterExtra(int32_t extra) = 0;
  // Width of the text (UTF-8) in the selected font with the extra space, pixels.
  virtual int32_t textWidth(const std::string& text) = 0;
  virtual void beginPath() = 0;
  virtual void endPath() = 0;
  // Draws the text with its baseline starting at (lx, ly) in a frame moved to
  // pixel (ox, oy) and turned by rotation radians (clockwise on screen for a
  // positive angle), background transparent, into the current path.
  virtual void drawText(double ox, double oy, double rotation, int32_t lx, int32_t ly,
                        const std::string& text) = 0;
  // The current path flattened: the points of its move-to and line-to entries
  // that do not close a figure, pixels.
  virtual void flatPath(std::vector<xyrec>& points) = 0;
};

class TlineMan : public TzqObject {
public:
  TlineMan();
  ~TlineMan() override;
  const char* moduleName() const override { return "r_Geom"; }

  double xc() const { return fxc; }
  double yc() const { return fyc; }
  double vc() const { return fvc; }
  Thitrec& hit(); // the engine's hit record (made again if its creation failed)
  double area_() const { return farea; }
  bool clockwise() const { return fclockwise; }

  // ---- segment crossings (r_Geom_cross.cpp) ----
  // Crossing of p1-p2 with p3-p4; status codes: 1 parallel apart, 2 collinear
  // (+4 p3, +8 p4 inside segment 1, +16 p1, +32 p2 inside segment 2), 64/128
  // crossing strictly inside segment 1/2, 256/512/1024/2048 shared end points.
  bool linesCross(const xyrec& p1, const xyrec& p2, const xyrec& p3, const xyrec& p4);
  bool linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
  bool linesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4, int32_t& status);
  bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy);
  bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int32_t first,
                  int32_t last);
  // The crossing nearest (x1, y1) over segments first .. last - 1.
  bool linescross(double x1, double y1, double x2, double y2, const Txyvalues& xy, int32_t first,
                  int32_t last, bool wantClosest);
  bool linescross(const Txyvalues& a, const Txyvalues& b);
  // All crossing positions of two lines, ascending, no exact repeats.
  bool linescross(const Txyvalues& a, const Txyvalues& b, Tdlist& ca, Tdlist& cb);
  // All crossing fractions along the segment.
  bool linesCross(double x1, double y1, double x2, double y2, const Txyvalues& xy, Tdlist& u);
  bool linesCross(double x1, double y1, double x2, double y2, const TpolyXyValues& xy, Tdlist& u);
  // The point at a position (limited to the last vertex); an empty line gives 0, 0.
  void getCut(const Txyvalues& xy, double u, double& x, double& y);

  // ---- distances and points on lines (r_Geom_distance.cpp) ----
  double DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                double& u, double& xc, double& yc, bool& rightofline);
  double DistanceToInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                                double& u, double& xc, double& yc);
  double DistanceToInfiniteLine(double x, double y, double z, double x1, double y1, double z1,
                                double x2, double y2, double z2, double& u, double& xc, double& yc,
                                double& zc);
  double DistanceTo(double x, double y, double x1, double y1, double x2, double y2, double& u,
                    double& xc, double& yc);
  bool DistanceLessThan(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc,
                        double& d);
  double DistanceTo(double x, double y, const Txyvalues& xy, double& u, double& xc, double& yc);
  double DistanceTo(double x, double y, const Txyvalues& xy);
  bool DistanceLessThan(double x, double y, const TpolyXyValues& xy, int32_t& loop, double& u,
                        double& xc, double& yc, double& d);
  double DistanceTo(double x, double y, const TpolyXyValues& xy, int32_t& loopIndex, double& u,
                    double& xc, double& yc);
  double DistanceTo(double x, double y, const TpolyXyValues& xy);
  bool DistanceLessThan(double x, double y, const Txyvalues& xy, double d);
  bool DistanceLessThan(double x, double y, const TpolyXyValues& xy, double d);
  bool DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                        double& ub, double& xb, double& yb, double& d);
  double DistanceTo(const Txyvalues& a, const Txyvalues& b, double& ua, double& xa, double& ya,
                    double& ub, double& xb, double& yb);
  bool DistanceLessThan(const Txyvalues& a, const Txyvalues& b, double d);
  bool DistanceLessThan(const Txyvalues& a, const TpolyXyValues& b, double d);
  bool DistanceLessThan(const TpolyXyValues& a, const TpolyXyValues& b, int32_t& loopa, double& ua,
                        double& xa, double& ya, int32_t& loopb, double& ub, double& xb, double& yb,
                        double& d);
  double DistanceTo(const TpolyXyValues& a, const TpolyXyValues& b, int32_t& loopa, double& ua,
                    double& xa, double& ya, int32_t& loopb, double& ub, double& xb, double& yb);
  bool PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double snap,
                   double& u);
  bool PointOnLine(double x, double y, double x1, double y1, double x2, double y2, double& u);
  bool PointOnInfiniteLine(double x, double y, double x1, double y1, double x2, double y2,
                           double snap, double& u);
  bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, int32_t& vertex, double& u,
                   bool findfirst);
  bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, int32_t& vertex,
                   double& u);
  bool PointOnLine(double x, double y, double snap, const Txyvalues& xy);
  bool PointOnLine(double x, double y, const Txyvalues& xy, int32_t& vertex, double& u);
  bool PointOnLine(double x, double y, double snap, const TpolyXyValues& xy, int32_t& loop,
                   int32_t& vertex, double& u);
  bool PointOnLine(double x, double y, double snap, const TpolyXyValues& xy);
  // All hits: triples (vertex, fraction, distance).
  bool PointOnLine(double x, double y, double snap, const Txyvalues& xy, Txyzvalues& vud,
                   int32_t& closest);
  bool PointOnVertex(double x, double y, double& snap, const Txyvalues& xy, int32_t& vertex);
  bool insertVertex(double x, double y, double snap, TpolyXyValues& xy);

  // ---- lengths, areas, bounds, label points, shape measures (r_Geom_measure.cpp) ----
  double linelength(const Txyvalues& xy);
  double linelength(const TpolyXyValues& xy);
  double linelength(const Tpoints& xy);
  double linelength(const Txyvalues& xy, double vertex);
  double linelength(const Txyvalues& xy, double startU, double endU);
  // Signed area, positive for clockwise rings with y up; sets fclockwise.
  double area(const Txyvalues& xy);
  double area(const TpolyXyValues& xy);
  double area(const Tpoints& xy);
  double area(const Txyvalues& xy, double lastx, double lasty);
  // Minimum and maximum x and y; outputs unchanged when there are no points.
  void bounds(double& x1, double& y1, double& x2, double& y2, const Txyvalues& xy);
  void bounds(double& x1, double& y1, double& x2, double& y2, const TpolyXyValues& xy);
  void bounds(double& x1, double& y1, double& x2, double& y2, const TpolyPolyXYvalues& xy);
  void bounds(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const Tpoints& xy);
  bool seedPoint(double& x, double& y, const Txyvalues& xy);
  bool seedPoint(double& x, double& y, const TpolyXyValues& xy);
  bool seedPoint(double& x, double& y, const TpolyXyValues& xy, bool irregular);
  bool seedPointForY(double& x, double y, double x1, double x2, const TpolyXyValues& xy,
                     bool irregular);
  // Centroid of the ring; returns the unsigned area (0 and the outputs unchanged
  // for a ring without area).
  double Centroid(const Txyvalues& xy, double& x, double& y);
  void Centroid(const TpolyXyValues& xy, double& x, double& y);
  double psuedoWidth(double x1, double y1, double x2, double y2, const Txyvalues& loop);
  double psuedoWidth(const Txyvalues& loop);
  double aspectRatio(const Txyvalues& xy);
  void boundingCircle(const Txyvalues& xy, double& xc, double& yc, double& r);
  double plumpness(const Txyvalues& xy);
  void LinePercentPoint(double& x, double& y, double& dx, double& dy, const Txyvalues& xy,
                        double percent);
  void LinePercentPoint(double& x, double& y, const Txyvalues& xy, double percent);
  void LinePercentPoint(double& u, const Txyvalues& xy, double percent);
  void LinePercentPoint(int32_t& x, int32_t& y, double& dx, double& dy, const Tpoints& xy,
                        double percent);
  void LinePercentPoint(int32_t& x, int32_t& y, const Tpoints& xy, double percent);
  void lineFromEnd(int32_t& x, int32_t& y, double& dx, double& dy, const Tpoints& xy,
                   double distance, bool fromStart);
  void LineMidPoint(double& x, double& y, const Txyvalues& xy);
  void LineMidPoint(int32_t& x, int32_t& y, const Tpoints& xy);

  // ---- points in rings and polygons, ring closure (r_Geom_contain.cpp) ----
  // Inside the ring by an upward ray; the boundary (within tol) counts as outside.
  bool inLoop(double x, double y, const Txyvalues& xy);
  bool inLoop(int32_t x, int32_t y, const Tpoints& xy);
  // Inside or on the ring within snap; fills hit, farea, fclockwise.
  bool inOrOnLoop(double x, double y, double snap, const Txyvalues& xy);
  int32_t inWhichLoop(double x, double y, const TpolyXyValues& xy);
  int32_t inOrOnWhichLoop(double x, double y, double snap, const TpolyXyValues& xy);
  int32_t inHole(double x, double y, const TpolyXyValues& xy);
  int32_t closestToWhichLoop(double x, double y, const TpolyXyValues& xy);
  bool inLoops(double x, double y, const TpolyXyValues& xy);
  bool inPolygon(double x, double y, const TpolyXyValues& xy);
  bool inPolygon(double x, double y, const TpolyXyValues& xy, double minx, double miny, double maxx,
                 double maxy);
  int32_t inPolygon(double x, double y, const TpolyPolyXYvalues& xy);
  bool inOrOnPolygon(double x, double y, double snap, const TpolyXyValues& xy);
  bool equal(const xyrec& a, const xyrec& b, double snap);
  bool equal(const xyrec& a, const xyrec& b);
  bool closed(const Txyvalues& xy, double snap);
  bool closed(const Txyvalues& xy);
  bool acute(const Txyvalues& xy);
  void closeLoop(Txyvalues& xy);
  void shorten(Txyvalues& xy, int32_t shortenby);
  void shorten(Txyvalues& xy, int32_t vertex, double u);

  // ---- overlap, identity, shared edges and joining (r_Geom_join.cpp) ----
  int32_t Overlap(const Txyvalues& a, const Txyvalues& b);
  int32_t Overlap(const Txyvalues& a, const TpolyXyValues& b);
  int32_t Overlap(const TpolyXyValues& a, const TpolyXyValues& b);
  bool identical(const Txyvalues& a, const Txyvalues& b);
  bool identical(const TpolyXyValues& a, const TpolyXyValues& b);
  bool SelfAdjacent(Txyvalues& xy, TiList& links);
  bool SelfAdjacent(TpolyXyValues& xy, TpolyIlist& links);
  bool Adjacent(const Txyvalues& a, const Txyvalues& b);
  bool Adjacent(const Txyvalues& a, const Txyvalues& b, TiList& linksA, TiList& linksB,
                bool checkBounds);
  bool Adjacent(const TpolyXyValues& a, const TpolyXyValues& b, Tpoints& linksA, Tpoints& linksB,
                bool checkBounds);
  bool Adjacent(const TpolyXyValues& a, const TpolyXyValues& b);
  bool Join(Txyvalues& a, const Txyvalues& b, bool checkbounds);
  bool Join(TpolyXyValues& a, const TpolyXyValues& b, bool checkbounds, bool allowseparated);
  bool SelfJoin(Txyvalues& a, TpolyXyValues& xy);
  void SelfJoin(const Txyvalues& a, TpolyXyValues& xy, const TiList& list);
  bool SelfJoin(const TpolyXyValues& a, TpolyXyValues& xy);

  // ---- line pieces (r_Geom_pieces.cpp) ----
  // Splits a at vertex: b gets the points from vertex on, a keeps 0..vertex
  // (vertex beyond a's end: b emptied, a unchanged).
  void splitChain(Txyvalues& a, Txyvalues& b, int32_t vertex);
  // Splits a at position vertex + u (0 <= u < 1); false and nothing changed at
  // or before the start or at or beyond the last vertex.
  bool splitChain(Txyvalues& a, Txyvalues& b, int32_t vertex, double u);
  // Splits the line at ascending positions into pieces in order along it. A
  // position 0, at the last vertex, or equal to the one before makes no cut.
  // Earlier positions on a split segment are rescaled in u. Pieces hold no
  // repeated consecutive points; b holds at least the whole line.
  bool splitchain(const Txyvalues& a, TpolyXyValues& b, Tdlist& u);
  // The same with the positions in the z values of xyu (rescaled in place); each
  // cut point (x, y) is put exactly at the ends of the two pieces it joins.
  bool splitchain(const Txyvalues& a, TpolyXyValues& b, Txyzvalues& xyu);
  // a := b followed by a, without repeated consecutive points (exact); b is
  // reversed in place first when reverse is set and stays so.
  void prePend(Txyvalues& a, Txyvalues& b, bool reverse);
  // xy := the part of source between two positions (taken in either order);
  // false and xy untouched when they are equal or do not lie on the line.
  bool extract(Txyvalues& xy, const Txyvalues& source, int32_t vertex1, double u1, int32_t vertex2,
               double u2);
  bool extract(Txyvalues& xy, const Txyvalues& source, double u1, double u2);
  // Ends the line at the position (vertex + u, or the position number u).
  void truncate(Txyvalues& xy, double u);
  void truncate(Txyvalues& xy, int32_t vertex, double u);
  // Keeps the part between two positions, as extract gives it.
  void truncate(Txyvalues& xy, int32_t vertex1, double u1, int32_t vertex2, double u2);

  // ---- line transforms and cleaning (r_Geom_transform.cpp) ----
  void shift(TpolyXyValues& xy, double dx, double dy);
  // Scales about (x0, y0) by fx along x and fy along y.
  void stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy);
  // Scales about (x0, y0) along axes turned by rotation degrees.
  void stretch(TpolyXyValues& xy, double x0, double y0, double fx, double fy, double rotation);
  // Turns about (x0, y0), clockwise for a positive angle (y up).
  void rotate(TpolyXyValues& xy, double x0, double y0, double radians);
  // Merges runs of points equal within tol into their mean; true when any merged.
  bool eliminateDuplicates(Txyvalues& xy);
  void eliminateDuplicates(Txyvalues& xy, double snap);
  // Re-spaces the line into equal steps near maxgap (at least minsteps); keeps
  // both ends exactly, not the corners. False when it cannot act.
  bool resample(Txyvalues& xy, double maxgap, int32_t minsteps);
  void resample(Txyvalues& xy, double maxgap);
  void resample(Tpoints& xy, double maxgap);
  // Inserts evenly spaced points into segments longer than maxgap.
  void resampleWithoutloss(Txyvalues& xy, double maxgap);
  // Merges segments shorter than minlength into their shorter neighbour; the
  // line's end points stay. True when any point was deleted.
  bool removeShortSegments(Txyvalues& xy, double minlength);
  // Removes points where the line goes out and straight back. Rings wrap round
  // their ends; an open line's ends are never joined.
  void eliminateSpikes(Txyvalues& xy);
  // Removes points whose angle between their neighbours is below minangle
  // (radians); straight-through points count as angle 0.
  void eliminateSpikes(Txyvalues& xy, double minangle);

  // ---- object hit tests (r_Geom_objhit.cpp) ----
  // Whether a probe touches one object: xy its parts, obtype its o_* code (1
  // point, 2 line, 20 text, 6 polygon, 101 vector header), minx..maxy its
  // stored bounds. Each clears hit() first and leaves the details there
  // (hittype, x, y, u, vertex, loop, obType, a copy of xy). Bounds with minx
  // equal to maxx skip the bounds test, except in PointHit. Run on the shared
  // engine `lineman`; switches snaptocorners on.
  // Line hit within snap of (x, y): hittest_line, plus vertex, start, finish.
  bool PointHit(const Txyvalues& xy, double x, double y, double snap);
  bool PointHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny, double maxx,
                double maxy, double x, double y, double snap);
  bool CircleHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny, double maxx,
                 double maxy, double x, double y, double radius);
  // The box x1 <= x2, y1 <= y2.
  bool BoxHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny, double maxx,
              double maxy, double x1, double y1, double x2, double y2);
  bool PolyHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny, double maxx,
               double maxy, const TpolyXyValues& poly);
  // linexy: at least two points. Vector headers never hit.
  bool LineHit(const TpolyXyValues& xy, int32_t obtype, double minx, double miny, double maxx,
               double maxy, const Txyvalues& linexy, double snap);

  // ---- ring orientation and polygon assembly (r_Geom_rings.cpp) ----
  // Closes the rings, drops rings without area (below tol), makes rings of even
  // nesting depth clockwise and odd ones anticlockwise, and writes each outer
  // ring (largest first) followed by its holes.
  void CheckPolygon(TpolyXyValues& xy);
  // Groups rings into polygons: each ring that is no hole (or, with
  // saveInnerIslands, every ring) with the rings directly inside it as holes.
  // The caller's rings come back closed.
  void ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys, bool saveInnerIslands);
  void ParentPolys(TpolyXyValues& xy, TpolyPolyXYvalues& polys);
  // First ring clockwise, the others anticlockwise.
  void CheckClockwise(TpolyXyValues& xy);
  // Largest ring first, then oriented as CheckClockwise.
  void CheckClockwiseAndOrder(TpolyXyValues& xy);
  // Cuts the fractional part of every coordinate down to a multiple of snap.
  void snapOrdinates(TpolyXyValues& xy, double snap);

  // ---- joining pieces end to end (r_Geom_stitch.cpp) ----
  // Joins lines end to end where exactly one other line meets an end, and
  // closes a line whose two ends meet; drops empty lines. Two ends meet when x
  // and y each differ by less than snap (tol in the first form). A list of
  // fewer than two lines is left alone; the last line is never grown itself.
  void StitchLines(TpolyXyValues& lines);
  void StitchLines(TpolyXyValues& lines, double snap);
  // Ends lying less than snap from an edge of the box are never joined.
  void StitchLines(TpolyXyValues& lines, double minx, double miny, double maxx, double maxy,
                   double snap);
  // Only ends within snap of the vertical line at x (horizontal line at y) join.
  void StitchLinesOnXedge(TpolyXyValues& lines, double x, double snap);
  void StitchLinesOnYedge(TpolyXyValues& lines, double y, double snap);
  // Divides the region into the polygons the chains cut it into. Chains are
  // taken only where they lie inside the region: they are split where they
  // cross its boundary or each other, and stretches outside, along the
  // boundary, hanging loose or dividing nothing are dropped. A loop lying free
  // inside becomes a hole of the polygon around it and a polygon of its own.
  // Output polygons are valid, do not overlap and together cover the region:
  // outer ring clockwise, then its holes. The ring form gives nothing without
  // chains, the polygon form the polygon itself.
  void MakeManifold(const Txyvalues& ring, const TpolyXyValues& chains,
                    TpolyPolyXYvalues& polygons);
  void MakeManifold(const TpolyXyValues& polygon, const TpolyXyValues& chains,
                    TpolyPolyXYvalues& polygons);
  // The ring form on the box (x1, y1)-(x2, y2), or on the clockwise ellipse of
  // ellipseSteps steps starting at its top.
  void MakeManifold(double x1, double y1, double x2, double y2, const TpolyXyValues& pieces,
                    TpolyPolyXYvalues& polygons);
  void MakeManifold(double centrex, double centreY, double xRadius, double yRadius,
                    int32_t ellipseSteps, const TpolyXyValues& pieces, TpolyPolyXYvalues& polygons);

  // ---- slivers, polygon axes, squaring and straightening (r_Geom_sliver.cpp) ----
  // Bearings are radians from the y axis, clockwise.
  // Deletes, round after round, interior points where the line turns by less
  // than minangle degrees; the end points stay.
  void straighten(Txyvalues& xy, double minangle);
  // A closed ring of fewer than ten points that turns back almost on itself
  // (above 178 degrees) at one point, or nearly (above 175) at two.
  bool isSliver(const Txyvalues& xy);
  // Length-weighted mean bearing of the segments, each folded by quarter turns
  // to within pi/4 of the first segment's bearing; 0 for fewer than two points.
  double findPolyAxis(const Txyvalues& xy);
  // findPolyAxis, turned a quarter (into -pi..pi) when the points spread
  // further across it than along it.
  double findLongPolyAxis(const Txyvalues& xy);
  // Squares the corners of every closed part to the main direction of all
  // parts, merging sides of one direction and dropping points left straight.
  void MakeSquare(TpolyXyValues& xy);

  // ---- text along paths (r_Geom_textpath.cpp) ----
  // hJustify: 0 centre, 1 left, 2 right at the anchor a[0]; 1000 + p along the
  // line, p percent into the spare length. vJustify: 0 baseline half the text
  // height below the anchor; 100..499 up by (vJustify - 100) percent of the
  // height; 500..899 down by (vJustify - 400) percent; others at the anchor.
  // maxgap: extra letter spacing, percent of the text height. The letters
  // become the canvas's current path: a (pixels) the anchor, or the line whose
  // first segment gives the angle in place of rotation (radians, clockwise on
  // screen); original the same line in world units; TextHeight the height of
  // capitals in pixels.
  void GetTextPath(TtextCanvas& canvas, const std::string& fontname, const Tpoints& a,
                   int32_t TextHeight, int32_t hJustify, int32_t vJustify, double rotation,
                   const std::string& value, const TclipView& view, double maxgap,
                   const Txyvalues& original);
  // World box of the text drawn at the anchor (or along the line) xy with
  // capitals TextHeight world units tall, measured on the scratch canvas;
  // x1..y2 unchanged when xy is empty, TextHeight is not positive or nothing is drawn.
  void GetTextBounds(TtextCanvas& canvas, const std::string& fontname, double TextHeight,
                     int32_t hJustify, int32_t vJustify, double rotation, const std::string& value,
                     double maxgap, const Txyvalues& xy, double& x1, double& y1, double& x2,
                     double& y2);

  // ---- self-crossings and loops (r_Geom_loops.cpp) ----
  // The line crosses itself; on a closed line its first and last segments may meet.
  bool selfCuts(const Txyvalues& xy);
  // The edge from vertex1 to vertex2 (either order) crosses the line outside
  // the edge's neighbouring segments; false for vertices outside the line.
  bool selfCuts(const Txyvalues& xy, int32_t vertex1, int32_t vertex2);
  // The edge test on part loop, then segment vertex1 (-1: the part's last)
  // of that part against every other part.
  bool selfCuts(const TpolyXyValues& xy, int32_t loop, int32_t vertex1, int32_t vertex2);
  // Some part crosses itself or another part.
  bool selfCuts(const TpolyXyValues& xy);
  // Every self-crossing position of the line (inner ones only, repeats kept),
  // ascending, into u; true when any.
  bool selfcuts(const Txyvalues& xy, Tdlist& u);
  // Positions where parts cross other parts, one ascending list per part;
  // crossings within a part are not sought. True when any.
  bool selfcuts(const TpolyXyValues& xy, TpolyDlist& u);
  // Inserts points at the ascending positions u into the line; u is rescaled
  // to the shortened segments as the points go in.
  void applySelfCuts(Txyvalues& xy, Tdlist& u);
  // Walks the line cutting off each closed loop where it meets the line drawn
  // so far: pxy gets the remaining line (dropped when empty), then the loops.
  // True when a loop was cut off; a line of fewer than three points leaves pxy.
  bool splitIntoLoops(const Txyvalues& xy, TpolyXyValues& pxy);

  // ---- fields ----
  std::unique_ptr<TpolyIntersect> polyIntersect; // polyline intersection engine
  std::unique_ptr<Tsinuous> curve;               // smooth-curve engine
  bool assumeBounds = false; // the caller has compared boxes: crossing tests skip theirs
  double u1 = 0, u2 = 0;   // fractions of the last crossing (u1 also of the last percentage point)
  int32_t crossstatus = 0; // status of the last crossing test without a status argument
  bool snaptocorners = false; // point-on-line tests prefer vertices
  bool debug = false;

private:
  void walkJoin(const Txyvalues& xy, const TiList& links, TpolyXyValues& pieces, int32_t& k,
                bool& failed);

  double fxc = 0, fyc = 0; // result point
  double fvc = 0;          // secondary result value
  double farea = 0;        // signed area of the last ring of the in-or-on test
  std::unique_ptr<Thitrec> fhit;
  double lastx = 0, lasty = 0;
  bool fclockwise = false; // last measured ring had signed area >= 0
};

// A ring prepared for many point-in-ring questions: its edges are copied into
// vertical bands by x once, so each question visits only the edges of the band
// under the point. side() answers exactly as TlineMan::inLoop with the same
// tol (1 inside, 0 within tol of the boundary, -1 outside or a NaN point). The
// index holds its own copy: a ring changed later needs assign again.
class TringIndex {
public:
  // False (and an empty index that answers -1) only when memory runs out.
  bool assign(const Txyvalues& xy, double tol);
  int side(double x, double y) const;
  bool inside(double x, double y) const { return side(x, y) > 0; }
  double tol() const { return ftol; }

private:
  struct Edge {
    double ax, ay, bx, by;
  };
  size_t band(double x, size_t bands) const; // the band holding x, clamped to 0 .. bands - 1
  std::vector<Edge> fedges;                  // edges of every band, band by band
  std::vector<uint32_t> fstart;              // band b's edges: fedges[fstart[b] .. fstart[b + 1])
  double fx0 = 0, fx1 = -1; // x range any edge reaches (tol included); empty when x1 < x0
  double fscale = 0;        // bands per world unit of x
  double ftol = 0;          // boundary tolerance, world units
  Txyvalues fraw;           // the ring itself when a vertex is unusable (plain test)
};

// Cuts one closed ring into two along a line whose ends lie on it (within tol).
// The line is taken to run inside the ring.
class TCutLoop : public TzqObject {
public:
  const char* moduleName() const override { return "r_Geom"; }
  // True when both ends of xy lie on the loop; a and b then hold the two rings,
  // both closed and sharing the line.
  bool cut(const Txyvalues& loop, const Txyvalues& xy);
  // Builds a and b from the positions v1, u1, v2, u2 already found.
  void apply(const Txyvalues& loop, const Txyvalues& xy);
  const Txyvalues& left() const { return a; }
  const Txyvalues& right() const { return b; }

  Txyvalues a;            // ring from the first end round to the last, back along the line
  Txyvalues b;            // the line, then round from the last end to the first
  double x1 = 0, y1 = 0;  // first point of the line
  double x2 = 0, y2 = 0;  // last point of the line
  double u1 = 0, u2 = 0;  // fraction along the ring segment of each end
  int32_t v1 = 0, v2 = 0; // first vertex of that segment
};

// Cuts a polygon with holes along a line: outline to outline splits it in two;
// a line between two rings opens them into one ring along a slit.
class TCutPoly : public TzqObject {
public:
  TCutPoly();
  ~TCutPoly() override;
  const char* moduleName() const override { return "r_Geom"; }
  // True when both ends of xy lie on rings of poly; results then holds the
  // polygons (outer ring clockwise, then its holes).
  bool cut(const TpolyXyValues& poly, const Txyvalues& xy);

  std::unique_ptr<TCutLoop> cl;
  TpolyPolyXYvalues results;
};

// The shared engines: made on first use, never freed before the process ends.
extern std::unique_ptr<TlineMan> lineman;
extern std::unique_ptr<Tclipper> clipper;
// `lineman`, created on first use.
TlineMan& getLineman();

} // namespace korvane
