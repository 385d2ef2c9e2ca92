#pragma once
// The node-and-link network `TlinksLite`: links that meet only at nodes, each
// knowing the source polygons on its two sides. Built from polygons (shared
// boundaries become single links) or from lines (end points become nodes),
// pruned, given boundary levels by its owner, traced into polygons with holes
// (every link learning the traced polygon on each side) and written out as
// lines and polygons. Nodes are found through a spatial hash of cells of the
// equality tolerance, so numbering is the order of first appearance without
// scanning. Main thread only: the builders change the shared tolerance.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "topology/r_linkBase.h"

namespace korvane {

class TgobArray;

class TlinksLite : public TzqObject {
public:
  using TlinkEvent = std::function<void(TlinkLite* sender)>;

  TlinksLite();
  ~TlinksLite() override;
  const char* moduleName() const override { return "r_nodesLinks"; }

  int32_t maxLevel() const { return fmaxLevel; }

  // ---- building (r_nodesLinks_build.cpp) ----
  // Frees the links and nodes and empties levelNames; the last trace's
  // drawings and maxLevel stay.
  void clear();
  // The network of the drawing's polygons (object position = polygon id): each
  // boundary shared by two polygons (rings running opposite ways, points equal
  // within the building tolerance) becomes one link with rightid the earlier
  // polygon and leftid the later, level 1; the rest are outline links, level 0.
  // The building tolerance, max(width, height) / 1e7 of the stored bounds but at
  // most 0.01, is left as the shared equality tolerance. Esc stops it where it
  // stands (links may be missing, no joining, no trace). Ends with maxLevel 1
  // and a level-0 trace (the union's outline in polys[0], gaps in outer).
  void MakeFromPolys2(TgobArray& g);
  // One link per line object (first part; other types skipped), the drawing
  // snapped in place by tidyCoordinates. A caption "r|l" gives rightIndex and
  // leftIndex (0 for what is no number). The tolerance is restored.
  void MakeFromLines(TgobArray& g);
  // One link per line of two or more points; lines snapped in place.
  void MakeFromLines(TpolyXyValues& lines);
  // The same, taking the lines' points instead of copying them.
  void MakeFromLines(TpolyXyValues&& lines);
  // The first node (in list order) within the equality tolerance of x, y on both
  // axes, else a new one there; x and y take the node's position.
  TnodeLite* FindNode(double& x, double& y);
  // Detaches and frees the link; its nodes stay. A link not in the network
  // changes nothing ("x" in the main window's caption).
  void deleteLink(TlinkLite* link);
  // Joins links at every node where only one link ends and another starts.
  void DeleteRedundantNodes();
  // Removes dangling links until every node has at least two spokes.
  void DeleteDangles();
  // Calls onNeedLevel for each link; maxLevel the highest level, -1 when
  // there are no links or no handler.
  void RemakeLinkLevels();

  // ---- tracing (r_nodesLinks_trace.cpp) ----
  // Every side of every enabled link traced at level 0 (levels set to 0):
  // one polygon per face, outer ring clockwise then its holes; dataid the
  // source id of the side the walk began on; attributes "+i"/"-i" per link.
  // A walk that passes each of its links both ways encloses nothing and
  // gives no face; a walk touching itself at a point gives one face per lobe,
  // an inverted loop inside it a hole, and a hole touching itself one hole
  // per loop.
  // The drawing belongs to the network and is refilled by the next trace.
  TgobArray& allPolys();
  // Levels set to 0; traces in the standard mode (left sides without a
  // source polygon left out).
  TgobArray& makePolys();
  // With stepTextsLater the trace keeps each face's links and lists them only
  // when this is called (once per trace; later calls do nothing).
  void writeStepTexts();

  // ---- writing out (r_nodesLinks_save.cpp) ----
  // g := one line per link of level <= level, style 10001 + level, caption
  // "rightIndex|leftIndex".
  void SaveAsLines(TgobArray& g, int32_t level);
  // g := the polygons of a level: at 0 the outline of the whole; at L >= 1 one
  // group per level name with the name (bars removed) as caption and, from
  // L = 2, columns "level 1".."level L". Nothing at L >= 1 without levelNames.
  void SavePolys(TgobArray& g, int32_t level);
  // g := the outlines of the connected parts that lie inside no other part;
  // every link's level becomes 0 and maxLevel 0.
  void SaveExternalPolys(TgobArray& g);

  // ---- fields ----
  int32_t fmaxLevel = 0;
  double startPercent = 0, finishPercent = 0; // busy-window range of building from lines
  TlinkEvent onNeedLevel;                     // sets a link's level (RemakeLinkLevels)
  bool stepTexts = true;       // traced faces list their links' "+i"/"-i" (off: no attributes)
  bool stepTextsLater = false; // with stepTexts: the lists wait for writeStepTexts
  std::vector<std::unique_ptr<TlinkLite>> links;
  std::vector<std::unique_ptr<TnodeLite>> nodes;
  std::unique_ptr<TgobArray> outer; // outermost rings of the latest trace
  TStrings levelNames;              // per source polygon: names coarse to fine, "|" separated

private:
  // The node index: an open-addressed table of grid cells eight tolerances
  // wide, each holding the head of its nodes' chain (TnodeLite::cellNext).
  struct TcellSlot {
    int64_t ix = 0, iy = 0;
    TnodeLite* head = nullptr; // nullptr: the slot is free
  };
  int64_t cellIndex(double v) const;
  TcellSlot& slotOf(int64_t ix, int64_t iy);
  TnodeLite* cellHead(int64_t ix, int64_t iy) const;
  void indexNode(TnodeLite* n);
  void rebuildIndex();
  // Links and nodes marked dead are freed and taken out of their lists.
  void compact();
  void detachLink(TlinkLite* link);
  TlinkLite* newLink(Txyvalues&& xy);
  void buildFromLines(TpolyXyValues& lines, bool take);
  void buildFromPolys(TgobArray& g);
  void makepolys(int32_t level);
  void savePolys(TgobArray& g, int32_t level);
  std::string levelName(int32_t id, int32_t level) const;

  std::vector<std::unique_ptr<TgobArray>> polys; // per trace level; [0] the latest trace
  struct TlaterStep {
    int32_t face; // position in polys[0]
    int32_t link;
    bool forward;
  };
  std::vector<TlaterStep> flaterSteps; // the latest trace's lists, in walk order, not yet written
  std::vector<TcellSlot> fcells;       // size a power of two, at most half used
  size_t fcellsUsed = 0;
  double fcellTol = -1; // the tolerance the index was built with; -1 none
  double fcellSize = 0; // the cells' width: 8 tolerances; 0 exact positions
  bool findexValid = false;
  uint64_t fnextSeq = 0;
};

// A coverage of polygons as one network: the outer edge, the borders between
// polygons, the dissolve of neighbours with equal values, sliver removal, and
// the level of a border between two hierarchical codes. Each traced face
// knows the first source polygon holding its label point (idList; -1 gap).
class TpolyNet : public TzqObject {
public:
  TpolyNet();
  ~TpolyNet() override;
  const char* moduleName() const override { return "r_nodesLinks"; }

  // ---- (r_nodesLinks_polyNet.cpp) ----
  // Builds the network of the source's polygons (wellFormed: shared borders
  // already exact; otherwise snapped and split by a vertex tidy first) and
  // traces it. The source is borrowed and never changed.
  void load(TgobArray& src, bool wellFormed);
  TgobArray& allPolygons(); // the faces, owned by the network
  // In temp: every face with a source polygon, with its attributes.
  TgobArray& allValidPolygons();
  // Slivers (area below minarea, or below maxarea and perimeter / sqrt(area)
  // at least narrowness) merge across their longest border; faces in no
  // source polygon are then deleted from the face list. idList keeps one
  // entry per face as traced, so border and edge results stay right.
  void EliminateSlivers(double minarea, double maxarea, double narrowness);
  TgobArray& OutsideEdge();     // in temp: the outline polygons of the covered area
  TgobArray& InternalBorders(); // in temp: borders between two covered faces, as lines
  TgobArray& AllBorders();      // in temp: every link as a line, caption "left|right"
  // Dissolve in place: borders between faces whose sources agree in every
  // column (exact text) disappear; faces take their source's attributes.
  TgobArray& JoinOnAttributes(const TiList& columns);
  // Merge into a new drawing: target := the outlines of each group of source
  // objects with equal values in the columns (keys compared ignoring case;
  // the first key met names the group), the values written back into
  // target's columns of the same names (added when missing).
  void JoinOnAttributes(TgobArray& src, TgobArray& target, const TiList& columns);
  // target := the union of src's polygons (overlapping or not) as outer
  // rings with their holes, parts that touch at a point kept apart. Built as
  // a cascade: the polygons in groups of neighbours, each group's outline
  // traced through a network of its own, then neighbouring outlines
  // together, until one group is left; borders inside the union go at the
  // first level where both their sides are covered, so the work follows the
  // outlines rather than every crossing of every polygon. src is unchanged.
  void UnionOf(TgobArray& src, TgobArray& target);
  // The level of the border between two codes: 0 both empty, 1 one empty,
  // else 2 + the index of the first differing run (letters, digits, separators).
  int32_t borderLevel(const std::string& idA, const std::string& idB);

  std::unique_ptr<TlinksLite> lil;
  TgobArray* allPolys = nullptr; // faces of the last trace, owned by lil
  TgobArray* source = nullptr;   // borrowed
  TiList idList;                 // per traced face: source polygon index, -1 none
  TiList cols;
  TStrings Alist, Blist;
  std::unique_ptr<TgobArray> temp;

private:
  void trace();
  void sideIds(const TlinkLite& l, int32_t& left, int32_t& right) const;
  // Puts the vertices of g's objects that the network's coordinate grid
  // moved back where the loaded polygons and the vertex tidy had them.
  void exactVertices(TgobArray& g) const;
  TiList fcurIds;                    // source polygon of each face of allPolys as it now stands
  TpolyXyValues fgiven;              // the rings of the loaded polygons as given
  TpolyXyValues fnoded;              // the vertex tidy's lines: the crossings as computed
  std::unique_ptr<TgobArray> fgroup; // the last group of a merge
};

} // namespace korvane
