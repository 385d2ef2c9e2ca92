#pragma once
// The overlay engines of the polygon tools. `TTwoPolys` overlays two outlines
// A and B (or A and every polygon of a drawing) through the vertex tidy, a
// node-and-link network and its trace: each face is classed by whether its
// label point lies in A, in B, in both, in a gap between them or in neither,
// and from the classes come five relation flags and the pieces (A less B, the
// overlap, the union, A with the gaps filled). `TlineNet` gathers plain lines
// near a box, lengthens them and splits them at their mutual crossings so
// that no two cross except at their ends. Main thread only: both change the
// shared equality tolerance while they work and put it back.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class TlinksLite;
class TvertexTidy;
namespace zone {
class TexactVertices;
}
class TpolyIntersect;
class TgobArrays;

// Face classes of an overlay, held in each face's style number.
constexpr int32_t tp_neither = 0; // a hole of A or B, or any enclosed region that is no gap
constexpr int32_t tp_Aonly = 1;
constexpr int32_t tp_Bonly = 2;
constexpr int32_t tp_both = 3;
constexpr int32_t tp_gap = 4;      // outside A's and B's first rings, enclosed by them
constexpr int32_t tp_dropped = -1; // a piece of A given up by SnapAtoLine

class TTwoPolys : public TzqObject {
public:
  TTwoPolys();
  ~TTwoPolys() override;
  const char* moduleName() const override { return "r_PolyClip"; }

  // ---- loads (r_PolyClip_overlay.cpp) ----
  // Each load replaces the network, faces and flags. A is a polygon when it
  // has more than one part or its one part is closed, else a line; B alike.
  // A without parts (or B without parts, outside the background form) loads
  // nothing: the answer is false with the error "A has no parts" / "B has no
  // parts", the flags are cleared and every extraction answers false.
  // Otherwise true, also for a box load that ended early (no run of B near
  // the box): then BinA is false and AinB and intersects tell whether the
  // box centre lies in B.
  bool load(const Tgob& a, const Tgob& b);
  bool load(const TpolyXyValues& a, const TpolyXyValues& b);
  // B only near the bounds of A (box: min x, min y, max x, max y).
  bool loadForA(const Tgob& a, const Tgob& b);
  bool loadForA(const TpolyXyValues& a, const TpolyXyValues& b);
  bool loadForA(const TpolyXyValues& a, const TpolyXyValues& b, double x1, double y1, double x2,
                double y2);
  // B is every polygon of the drawing (its objects skipped by their bounds).
  bool loadForA(const TpolyXyValues& a, TgobArray& b, double x1, double y1, double x2, double y2);
  // The network of the lines of b near the box, with the box outline when
  // withBox is set; faces, flags and g1 are left as they were.
  TlinksLite& loadForBox(TgobArray& b, double x1, double y1, double x2, double y2, bool withBox);

  // ---- extractions: copies; true when something was given ----
  bool Aonly(TpolyPolyXYvalues& polys);        // faces of class 1
  bool AorAandBonly(TpolyPolyXYvalues& polys); // classes 1 and 3
  bool intersection(TpolyPolyXYvalues& polys); // class 3; "reject <class>" logged for others
  // One polygon each (the largest when the outline has several parts); after
  // a load that ended early (or failed) false and xy unchanged.
  bool Union(TpolyXyValues& xy);
  bool AorGaps(TpolyXyValues& xy);
  // Gaps already covered by a polygon of source stay open (last extraction of a load).
  bool AorGaps(TpolyXyValues& xy, TgobArray& source);
  // The piece of A holding (seedx, seedy) with the gaps to the line B; source may be nil.
  bool SnapAtoLine(TpolyXyValues& xy, double seedx, double seedy, TgobArray* source);
  // Inserts every network node lying on the outline (not at a segment's start) as a vertex.
  void PostCheckVertices(TpolyXyValues& xy);
  void PostCheckVertices(Tgob& ob);

  bool intersects() const { return fintersects; }
  bool cuts() const { return fcuts; }
  bool touches() const { return ftouch; }
  bool AinB() const { return fAinB; }
  bool BinA() const { return fBinA; }
  TvertexTidy& vertexTidy() { return *vt; }
  TgobArray* faces() const { return g1; } // the last full load's faces; nil otherwise

  std::unique_ptr<TgobArray> source; // A then B (or B's runs near the box)
  TgobArray* g1 = nullptr;           // faces of the last full load, owned by lil
  std::unique_ptr<TvertexTidy> vt;
  TpolyXyValues originalXY; // A as loaded by a load that ended early
  bool fintersects = false, fcuts = false, ftouch = false, fAinB = false, fBinA = false;
  std::unique_ptr<TlinksLite> lil;

private:
  bool doLoad(const TpolyXyValues& a, const TpolyXyValues& b, TgobArray* bg, bool useBox, double x1,
              double y1, double x2, double y2);
  bool addRuns(const TpolyXyValues& parts, double x1, double y1, double x2, double y2);
  bool inB(double x, double y) const;
  bool selectFaces(TpolyPolyXYvalues& polys, int32_t c1, int32_t c2, bool logRejects);
  bool assemble(TpolyXyValues& xy, int32_t mode, double seedx, double seedy);
  void openCoveredGaps(TgobArray& covering);

  TpolyXyValues fa, fb; // A and B as last loaded
  // The vertices of the last full load as the vertex tidy noded them, and
  // those given that it moved: the network's coordinate grid rounds both,
  // and what is handed out takes their own coordinates back.
  std::unique_ptr<zone::TexactVertices> fnoded, fgiven;
  void exactVertices(TpolyPolyXYvalues& polys) const;
  TgobArray* fbg = nullptr;
  bool fApoly = false, fBpoly = false;
  bool floaded = false;  // a full load holds faces
  bool fearly = false;   // the last load ended early
  bool fpartial = false; // the latest addRuns left out a segment away from the box
};

// What BufferCutter does with the pieces inside the buffer.
constexpr int32_t buffer_preserve = 0; // keep them
constexpr int32_t buffer_delete = 1;   // delete them
constexpr int32_t buffer_merge = 2;    // delete them and add their merged outline

// The add modes of the polygon brushes.
constexpr int32_t add_overwrite = 0;
constexpr int32_t add_merge = 1;
constexpr int32_t add_modify = 2;
constexpr int32_t add_erase = 3;

// The geometry of the polygon brushes and of drawing under a mask: drawn
// areas (rings in world units, outer ring first, each closed) are added to a
// drawing, erased from it, merged with it or grown into one of its polygons;
// drawn polygons and lines are clipped to an outline drawing (the mask).
// Every operation changes the drawing in place; none records undo steps,
// redraws or reports to the user. Candidates are chosen by their stored
// bounds; walks that may delete run from the last object down.
class TpolyAdd : public TzqObject {
public:
  TpolyAdd();
  ~TpolyAdd() override;
  const char* moduleName() const override { return "r_PolyClip"; }

  // ---- adding and erasing (r_PolyClip_add.cpp) ----
  // The area (clipped to the outline when one is given) as new polygons.
  void AddSimple(TgobArray* outline, TgobArray& g, const TpolyXyValues& area);
  // Erases the area from every polygon, then adds it. With an outline only
  // the part of the area inside the outline is erased and added: an area
  // wholly outside it changes nothing.
  void AddOverwrite(TgobArray* outline, TgobArray& g, const TpolyXyValues& area);
  void AddOverwrite(TgobArray* outline, TgobArray& g, const Txyvalues& ring);
  // clipIndex >= 0: the polygon there is split along the area's boundary into
  // its parts outside and inside the area, all with its attributes. Negative:
  // the area is added only where no polygon covers it, split by the lines.
  void AddOverwrite(TgobArray* outline, TgobArray& g, int32_t clipIndex, const TpolyXyValues& area);
  void AddOverwrite(TgobArray* outline, TgobArray& g, int32_t clipIndex, const Txyvalues& ring);
  // Grows the polygon at index by the area and takes the area out of the others.
  void AddModify(TgobArray* outline, TgobArray& g, int32_t index, const TpolyXyValues& area,
                 bool allowNewIslands = true);
  void AddModify(TgobArray* outline, TgobArray& g, int32_t index, const Txyvalues& ring);
  // The area and every polygon it overlaps become one new polygon; nothing
  // happens when the area lies inside a polygon.
  void AddMerge(TgobArray& g, const TpolyXyValues& area);
  void AddMerge(TgobArray& g, const Txyvalues& ring);
  // The area less every other polygon grows the polygon at index.
  void AddModifyClipped(TgobArray& g, int32_t index, const TpolyXyValues& area);
  // Takes the area out of the polygon at clipIndex (-1: every polygon); true
  // when any polygon overlapped it.
  bool Erase(TgobArray& g, int32_t clipIndex, const TpolyXyValues& area);
  bool Erase(TgobArray& g, const TpolyXyValues& area);

  // ---- clipping to a mask (r_PolyClip_add.cpp) ----
  // pieces := the parts of the area inside the outline's polygons. Answers 0
  // when it overlaps none, 1 when it lies inside one, 2 when an outline
  // polygon lies inside it, 3 when it was cut.
  int32_t clipToOutline(TgobArray& outline, const TpolyXyValues& area, double x1, double y1,
                        double x2, double y2, TpolyPolyXYvalues& pieces);
  int32_t clipToOutline(TgobArray& outline, const TpolyXyValues& area, TpolyPolyXYvalues& pieces);
  int32_t clipToOutline(TgobArray& outline, const Txyvalues& ring, TpolyPolyXYvalues& pieces);
  void clipToOutline(const TpolyXyValues& outline, const TpolyXyValues& area, double x1, double y1,
                     double x2, double y2, TpolyPolyXYvalues& pieces);
  void clipToOutline(const TpolyXyValues& outline, const TpolyXyValues& area,
                     TpolyPolyXYvalues& pieces);
  // lines := the pieces of the line inside the outline polygon (or polygons).
  void clipLineToOutline(const TpolyXyValues& outline, const Txyvalues& line, TpolyXyValues& lines);
  void clipLineToOutline(TgobArray& outline, const Txyvalues& line, TpolyXyValues& lines);
  // pieces := the parts of the area outside every outline object.
  bool OutsideOutline(TgobArray& outline, const TpolyXyValues& area, TpolyPolyXYvalues& pieces);

  // ---- cutting, fitting, joining, snapping (r_PolyClip_cut.cpp) ----
  // Cuts the lines and polygons the line crosses (objects in state 128 are
  // left alone); a closed line cuts its inside out as a hole, or as a
  // polygon of its own with retainCutterIsland or when it crosses the edge.
  void Cutter(TgobArray& g, const Txyvalues& line);
  // Cuts the polygons along the rings' outline; the pieces inside are kept,
  // deleted, or deleted and added back merged, by insideMode (buffer_*).
  void BufferCutter(TgobArray& g, const TpolyXyValues& rings, int32_t insideMode = buffer_preserve);
  // The polygon at index and every polygon it overlaps become the faces of
  // their overlay; lines crossing it are split at its edge.
  void CutWithPoly(TgobArray& g, int32_t index);
  // Splits the polygon at index by the background's polygons when that gives
  // two or more pieces; true when split.
  bool CutPolyWithBackground(TgobArray* g, int32_t index, TgobArray& background);
  // a := its first piece outside b; false (a emptied) when nothing is left.
  bool clipToB(TpolyXyValues& a, const TpolyXyValues& b);
  // Fits the area to the lines and polygons of a drawing (excludeIndex
  // skipped in the object pass), keeping the piece holding the seed.
  void clipToLines(TpolyXyValues& area, TgobArray* lines, int32_t excludeIndex, double seedx,
                   double seedy);
  void clipToLines(TpolyXyValues& area, TgobArrays& lines, double seedx, double seedy);
  // Merges polygon b into polygon a (b < 0: opens the holes of a under the
  // point); true when anything changed.
  bool Join(TgobArray& g, int32_t a, int32_t b, double bx, double by, double preSnap = 0);
  bool Join(TgobArray& g, int32_t a, int32_t b);
  // a := the union of a and b; true when it gave a polygon.
  bool Join(TpolyXyValues& a, const TpolyXyValues& b);
  // Polygon A takes B's edge: gives up the overlap, fills the gap; B gains
  // the matching vertices. True when they touch or overlap.
  bool SnapAtoB(Tgob& A, Tgob& B, double seedx, double seedy, double preSnap = 0);
  bool SnapAtoB(TgobArray& g, int32_t a, int32_t b);
  // Grows the polygon at index into the free space around it within
  // distance; true when it was replaced.
  bool SnapA(TgobArray& g, int32_t index, double distance, double seedx, double seedy);

  TTwoPolys& twoPolys() { return *tp; }

  std::unique_ptr<TTwoPolys> tp;
  std::unique_ptr<TpolyIntersect> pi;
  std::unique_ptr<TlinksLite> lil;
  TiList newPolys; // polygons added by the last AddSimple or AddOverwrite
  TiList indices;
  bool wantInsertVertices = false;
  bool retainCutterIsland = false;

private:
  int32_t addPolygon(TgobArray& g, const TpolyXyValues& parts);
  bool aonlyOrInside(TpolyPolyXYvalues& polys);
  void addUncovered(TgobArray& g, const TpolyXyValues& area);
};

// One crossing found on one line of a TlineNet.
struct intersectRec {
  int32_t index = 0; // the line in xy
  double x = 0, y = 0;
  double u = 0; // position along the line: segment's first vertex + fraction
};

class TlineNet : public TzqObject {
public:
  TlineNet();
  ~TlineNet() override;
  const char* moduleName() const override { return "r_PolyClip"; }

  // ---- (r_PolyClip_lines.cpp) ----
  // xy := every part of every line and polygon object, in object order.
  void load(TgobArray& source);
  // xy := the runs of the lines whose segments meet the box widened by 1 unit.
  void loadRelevantLines(const TpolyXyValues& lines, double x1, double y1, double x2, double y2);
  // Moves both ends of every line v further out along its end segment (v < 0
  // shortens). A line of fewer than two points is left alone; a zero-length
  // end segment is passed over to the nearest distinct point for its bearing,
  // and a line with no two distinct points is left alone.
  void extendLines(double v);
  // Splits every line at its crossings with the others and with itself (not
  // at its own ends) and snaps them all onto the grid of their extent.
  void findIntersections();

  double startPc = 0, finishPc = 0; // busy-window range in percent; equal: not shown
  std::vector<intersectRec> intersect;
  TpolyXyValues xy; // the lines, one part each

private:
  Txyzvalues xyu;
  std::vector<boxrec> br;
  std::unique_ptr<TpolyIntersect> pi;
};

} // namespace korvane
