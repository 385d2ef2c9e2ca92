#pragma once
// The vector drawer: draws a whole drawing (in memory, through the indexed
// drawing-file reader or a shapefile held whole) into a view, object by object
// with each object's style, in ascending drawing-priority levels and within a
// level polygons, road bases, lines, text, points; labels come after all
// objects. The drawer asks its owner for styles and captions through two
// events and hands each object to the style engine. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_pageAlloc.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class Tview;
class Tcanvas;
class Tbm24;
class TmicroStyle;
class TreadDra2;
class TreadShp2;
class TfastDra;
class TfastArray;

// The group labeller of the map view tools, which places the circle labels of
// a whole layer at once. The drawer only hands it the view; the layer's style
// choice makes and sets it up through `makeGroupLabels`.
class TgroupLabels {
public:
  virtual ~TgroupLabels() = default;
  // Draws every label of the drawing given with setg; backColour 0x00BBGGRR,
  // opacity in percent.
  virtual void Draw(Tview& view, int32_t backColour, int32_t opacity) = 0;
  virtual void setg(TgobArray* g) = 0;

  TidStrings* labelOptions = nullptr; // the style choice's label lines, shared
  bool asMetres = false;              // circle size in metres on the ground
  bool allowDuplicates = false;       // the same text may label several circles
  double fontMM = 2.5;                // label font height, mm
  int32_t labelType = 0;              // 2 circle, 3 split circle
  int32_t arrowType = -1;             // -1 none set
  bool found = false;                 // the drawing holds objects to label
  // What only the owner knows of an object: the style name (column -16)
  // and the values of linked data (columns from 0); empty when unset.
  std::function<std::string(Tgob& ob, int32_t column)> ownerText;
};

// Makes the group labeller when the program has one; none until the map view
// tools install it (then circle labels of a layer are drawn one by one).
extern std::function<std::unique_ptr<TgroupLabels>()> makeGroupLabels;

// "priority" (code 20013) of a style list; 0 for none or without the code.
int32_t stylePriority(const Tpoints* style);

class TvecDraw : public TzqObject {
public:
  TvecDraw();
  ~TvecDraw() override;
  const char* moduleName() const override { return "r_vecDraw"; }

  // An in-memory drawing, every object (or with a non-empty groupIds, those
  // whose group byte is in the set). `ms` must be set.
  void Draw(Tview& view, TgobArray& g);
  void Draw(Tview& view, TgobArray& g, const std::set<uint8_t>& groupIds);
  // A drawing file open in the indexed reader; only objects in view stay
  // loaded for a large file. `ms` must be set.
  void Draw(Tview& view, TreadDra2& rd);
  // A shapefile held whole: pass 0 objects, pass 2 labels, others nothing;
  // the two-argument form runs pass 0 and, unless aborted, pass 2.
  void Draw(Tview& view, TreadShp2& shp, int32_t pass);
  void Draw(Tview& view, TreadShp2& shp);
  // Sequential readers, without priority levels: pass 0 objects (polygons,
  // road bases, lines, text, points), pass 2 labels (with wantLabels);
  // the two-argument form runs both. The list form runs each kind over all
  // its readers.
  void Draw(Tview& view, TfastDra& f, int32_t pass);
  void Draw(Tview& view, TfastDra& f);
  void Draw(Tview& view, TfastArray& fa);

  // One object with its style (nothing with onlyShowLabels, or for a live
  // object in edit); painted into idbm in colour idIndex when idbm is set.
  void doDraw(Tview& view, Tgob& ob);
  void doDrawRoadBase(Tview& view, Tgob& ob);
  // Labels one object; the label's pixel box, empty when none was drawn.
  TRect doLabel(Tview& view, Tgob& ob);
  // The object's "priority" from a fresh style request; 0 unless a style
  // engine, the style event and an earlier non-empty answer are all present.
  // A negative priority answers 0: such objects draw at level 0.
  int32_t GetPriority(Tgob& ob);
  // Adds a line's first part or a polygon's rings to allLines as new lines.
  void doAllLines(Tgob& ob);

  Tgob* gob = nullptr;                 // the object under way; not owned
  TNotifyEvent onWantStyle;            // asks the owner for pendingGob's style
  TNotifyEvent onWantCaption;          // asks for captions, or the label-scale question
  double pendingScale = 0;             // view scale; the caption event sets 0 for no labels
  Tgob* pendingGob = nullptr;          // the object asked about; none: scale question
  Tpoints* pendingStyles = nullptr;    // style event's answer; owned by the style set
  TStrings pendingCaptions;            // caption event's answer, one line each
  double pendingOffsetX = 0;           // label offset, mm
  double pendingOffsetY = 0;           // label offset, mm
  double circleDia = 10.0;             // circle-label size from the caption event
  bool onlyShowLabels = false;         // labels only, no objects
  bool wantLabels = false;             // the label stage runs only when set
  bool wantallLines = true;            // collect drawn linework into allLines
  bool supressLabels = false;          // circle labels measured, not painted
  bool isLiveLayer = false;            // the live layer's drawing
  TmicroStyle* ms = nullptr;           // style engine; not owned
  Tbm24* idbm = nullptr;               // object-id bitmap; not owned
  TgobArray* allLines = nullptr;       // linework collection; not owned
  TgroupLabels* groupLabels = nullptr; // group labeller; not owned
  int32_t idIndex = 0;                 // colour of the current object in idbm
  // While an in-memory draw asks the style of every object in view, one after
  // another with nothing else between (the styles stay as they are), an odd
  // number that no other run of any drawer has; 0 otherwise.
  uint64_t styleRun = 0;

  // Lines of an in-memory drawing go into allLines by reference, copied when
  // a tool asks for them (TgobArray::addLineOf); off for a drawing whose
  // objects are read again for each box asked for: its lines are copied as
  // drawn.
  bool referLines = true;

private:
  struct Tentry {
    int32_t index = 0;         // object index in the drawing
    int32_t level = 0;         // priority level
    Tpoints* styles = nullptr; // the style event's answer for it
  };
  // A draw's entries, one an object in view: of a large drawing, pages of
  // their own that go back to the system when the draw ends.
  using Tentries = std::vector<Tentry, TpageAllocator<Tentry>>;
  void addLevel(std::vector<int32_t>& levels, int32_t level) const;
  bool askLabelScale(Tview& view);
  // One pass of a sequential reader over the objects of a kind in view:
  // 0 draw, 1 road base, 2 label.
  void fastPass(Tview& view, TfastDra& f, int32_t kind, int32_t step);
  std::unique_ptr<Tgob> fastGob; // the reusable object of the sequential forms
  void paintId(Tview& view, Tgob& ob, Tpoints* style);
};

// Draws a drawing unstyled into `rect` of the canvas, fitted with a 5% margin
// at the larger axis: polygons, then lines, then points (3 x 3 pixels), in the
// canvas's pen and brush. A drawing without extent is centred at one metre a
// pixel; an empty rectangle draws nothing.
void Preview(Tcanvas& canvas, const TRect& rect, TgobArray& g);

// The lines Draw(view, g) collects into d.allLines for a view of bounds
// (x1, y1)-(x2, y2), collected without drawing: those of the objects it
// draws there, in slot order.
void vdCollectLinesInBox(TvecDraw& d, TgobArray& g, double x1, double y1, double x2, double y2);

} // namespace korvane
