#pragma once
// The live overlay (TliveMan): keeps the picture of the live layer over the
// base map. The base map lies in a base bitmap; a live redraw copies it into
// the live bitmap and draws the live drawing's objects over it in priority
// order, then the group labels, the captions and the label dots. While it
// draws it records the visible objects with their caption boxes and paints
// every object into a 24-bit object-id bitmap in the colour equal to its
// index, so that the snapper and the main window can ask which object lies
// under a pixel. It also carries the select tool's highlight, drag and
// rotate previews and owns the markers, group labels and halo painter that
// every tool borrows.
//
// Seams: the drawing manager and the tool manager handle the on... events
// (the drawing manager's view handler paints ids with paintId); the polygon
// adder of the topology layer is handed in through `polyAdd`; the left
// button's state comes from `mouseButtonDown`.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tbm24;
class Tcanvas;
class Tgob;
class TgobArray;
class Tview;
class Tmarkers;
namespace r_groupLabels {
class TgroupLabels;
}
class TbufLine;
class TmetaClip;
class TpolyClip;

// One caption as drawn on the screen.
struct captionBoxRec {
  int32_t inx = 0, iny = 0;  // the label's anchor point, pixels
  int32_t linelabelmode = 0; // placement mode; 10 and above: along a line
  double fontHt = 0;         // font height
  TRect box;                 // pixels, before rotation
  TRect bounds;              // pixels, holds the rotated outline (right, bottom inclusive)
  Tgob* gob = nullptr;       // the object, not owned
  TPoint pt[5];              // the caption outline, pt[4] == pt[0]
  bool circle = false;       // drawn in a circle
  bool active = false;       // the live layer shows labels
  bool empty = false;        // the object has no caption text
};

class TliveMan : public TzqObject {
public:
  TliveMan();
  ~TliveMan() override;
  const char* moduleName() const override { return "r_liveMan"; }

  // Sizes tempbm and idbm to basebm and sets ptid and rowL; the owner calls
  // it after the view changes size. Nothing without a base bitmap.
  void checksize();

  // ---- visible list; slot i of captionBoxes belongs to vis slot i ----
  void clearVis();
  // Appends the object, growing vis and captionBoxes by 1000 slots when
  // full; returns its slot.
  int32_t addToVis(Tgob* gob);
  // The object's slot among the first viscnt, else addToVis.
  int32_t findOrAddToVis(Tgob* gob);
  // Removes the object from the first viscnt slots, shifting the later
  // objects and caption records down; nothing when absent.
  void removeFromVis(Tgob* gob);
  // The first caption slot of the whole capacity (not only the visible
  // count) whose gob is the object: true with cbr pointing into the array,
  // else false with cbr none. The pointer is good until the next redraw.
  bool findCaption(const Tgob* gob, captionBoxRec*& cbr);
  // pt and bounds of a record from inx, iny, box and its object's
  // labelRotation (degrees, turning the outline clockwise on screen).
  void updateCaptionBox(captionBoxRec& cb);
  int32_t VisibleCount() const { return viscnt; }
  Tgob* visItem(int32_t i) const; // none outside 0..VisibleCount()-1
  int32_t capacity() const { return int32_t(vis.size()); }

  // ---- redraw queue: every redraw the tools trigger is a full one ----
  void addToRedrawrect(Tgob* gob) { (void)gob; }
  void addToRedrawrect(double x, double y) { (void)x, (void)y; }
  void addToRedrawrect(const TRect& t) { (void)t; }
  void clearRedrawRect();
  void repaintFinished();

  // ---- redraws ----
  // The base bitmap, all of it (box none) or the part in a pixel rectangle.
  void RedrawBaseMap(const TRect* box = nullptr);
  void RedrawLive();                 // full, without excludeGob
  void RedrawLive(const TRect* box); // with excludeGob left out
  void RedrawLive(const TRect* box, Tgob* exclude);
  // The live redraw of a pixel area (none: the whole view) without the
  // objects of the list.
  void RedrawLive(const TRect* box, TgobArray* exclude);
  // A world box (x1 < x2, y1 < y2).
  void RedrawLive(double x1, double y1, double x2, double y2);
  // The area of one object (or the joint area of several, nothing for an
  // empty list) redrawn without it.
  void RedrawLiveWithout(Tgob* exclude);
  void RedrawLiveWithout(TgobArray* exclude);
  // Copies the live bitmap to the canvas at (0, 0) when the live drawing
  // has objects or there are markers, else the base bitmap.
  void DrawToCanvas(Tcanvas& canvas);
  // The same looking at the live drawing only.
  void DrawAllToCanvas(Tcanvas& canvas);

  // ---- the object-id bitmap ----
  // The colour value painted at a pixel of the id bitmap: the index of the
  // object drawn last there, 16777215 (white) for no object or a pixel
  // outside the bitmap.
  int32_t getId(int32_t x, int32_t y) const;
  // Paints one object into the id bitmap, aliased, in the colour equal to
  // its index, through the view's transform, clipped to the view's pixel
  // box: polygons on exactly the pixels the style engine fills, points as
  // discs of radius 4, lines three pixels wide, texts their box. The drawing
  // manager's view handler calls it for every object it draws.
  void paintId(Tview& view, Tgob& ob);
  // The same for a polygon or multipolygon that the style engine has just
  // drawn: its pixels are read from the mask of that engine's rasteriser
  // (TmicroStyle::pc) without rasterising it again. The mask must be the
  // object's last one, made through this view.
  void paintId(Tview& view, Tgob& ob, const TpolyClip& drawn);

  // ---- selection previews (drawn into the view's bitmap) ----
  void HighlightObject(Tview& view, Tgob& gob, TColorRef colour, bool withFill);
  void HighlightObjects(Tview& view, TgobArray& g, TColorRef colour);
  void HighlightStart(Tcanvas& canvas, Tview& view, Tgob& gob);
  void HighlightBox(Tview& view, TgobArray& g);
  void showDragged(Tcanvas& canvas, int32_t dx, int32_t dy);
  void showRotated(Tview& view, double x, double y);
  void applyRotation(Tview& view, double x, double y);

  // ---- bitmaps ----
  Tbitmap* basebm = nullptr;       // the base map, not owned
  Tbitmap* livebm = nullptr;       // base map plus live overlay, not owned
  std::unique_ptr<Tbitmap> tempbm; // scratch, kept the size of basebm
  std::unique_ptr<Tbm24>
      idbm;                // object ids, kept the size of basebm (raw: the drawer paints it too)
  uint8_t* ptid = nullptr; // first byte of idbm's bottom row
  int32_t rowL = 0;        // bytes per row of idbm
  // The base and live bitmaps in raw form, the form the style engine fills:
  // when the owner sets both they are used in place of basebm and livebm,
  // and partial redraws go through tempbm24 (owned, made on first need).
  Tbm24* basebm24 = nullptr; // not owned
  Tbm24* livebm24 = nullptr; // not owned
  std::unique_ptr<Tbm24> tempbm24;

  // ---- what is drawn ----
  Tview* view = nullptr;      // not owned
  TgobArray* liveG = nullptr; // the live drawing, not owned
  Tgob* excludeGob = nullptr; // left out of every redraw while set, not owned

  // ---- visible list ----
  std::vector<Tgob*> vis; // slots 0..viscnt-1: drawn by the last redraw
  int32_t viscnt = 0;
  std::vector<captionBoxRec> captionBoxes; // slot i belongs to vis slot i

  // ---- queue and history ----
  // edgeG and tempg refer to objects they do not own through their slots
  // (`a`), filled directly: TgobArray::add(Tgob*) would renumber the
  // objects' index and uid.
  std::unique_ptr<TgobArray> edgeG; // objects whose caption area a partial redraw includes
  bool used = false;                // a redraw ran since the queue was emptied
  TRect priorRect;                  // area of the previous partial redraw while the button was down
  std::unique_ptr<TgobArray> tempg; // the exclusion list of one redraw

  // ---- exchange with the event handlers ----
  Tgob* pendingGob = nullptr;
  captionBoxRec pendingBox;
  double pendingx1 = 0, pendingy1 = 0, pendingx2 = 0, pendingy2 = 0; // world bounds of pendingGob

  // ---- switches ----
  bool withCaptions = true;
  bool withBlueDots = false;
  bool withGrouplabels = false;

  // ---- events (handled by the drawing manager and the tool manager) ----
  // No sender: prepare the style and switches. A Tgob: store its priority in
  // transitoryIndex. The view: draw pendingGob into the view's bitmap and
  // (paintId) into the id bitmap, leaving pendingBox as it was.
  TNotifyEvent onDrawLiveGob;
  // The view: draw pendingGob's caption and fill pendingBox.
  TNotifyEvent onDrawLiveCaption;
  // The view: draw the passive layers into the view's bitmap.
  TNotifyEvent onDrawBasemap;
  // The view: set pendingx1..pendingy2 to pendingGob's current bounds.
  TNotifyEvent onGobExtent;
  // Whether the left mouse button is down now: the platform's answer unless
  // a test replaces it.
  std::function<bool()> mouseButtonDown = &TliveMan::platformButtonDown;
  static bool platformButtonDown(); // the platform's state of the mouse buttons

  // ---- objects lent to the tools ----
  std::unique_ptr<Tmarkers> markers;
  std::unique_ptr<r_groupLabels::TgroupLabels> groupLabels;
  std::unique_ptr<TbufLine> bufLine;
  std::unique_ptr<TzqObject> polyAdd; // the polygon adder; set by the tool manager
  TmetaClip* metaclip = nullptr;      // not owned
  Tpoints* editStyle = nullptr;       // style property list the edit tool draws with, not owned

  // ---- selection preview ----
  TgobArray* selG = nullptr;      // not owned
  double selXc = 0, selYc = 0;    // world centre of the selection box
  int32_t selXci = 0, selYci = 0; // its screen centre
  double startAngle = 0;          // radians
  TRect selBox, dragBox, rotateBox;
  TiList obTypes;            // per object: its type, 0 when skipped
  std::vector<Tpoints> a;    // per object: its screen points
  std::vector<TiList> polys; // per object: its part point counts

private:
  struct Surface; // one of the bitmaps drawn into, platform or raw form
  Surface baseSurface() const;
  Surface liveSurface() const;
  Surface tempSurface();
  void growVis();
  bool mouseDown() const;
  void fillIdWhite(const TRect& r);
  void drawBlueDots(Tcanvas& canvas);
  void copyRect(const Surface& dst, const Surface& src, const TRect& r);
  void idFromMask(const Tview& view, const Tgob& ob, const TpolyClip& pc);
  TiList drawnNow;                   // slots drawn by the partial redraw under way
  std::unique_ptr<TpolyClip> idClip; // the style engine's rasteriser, for polygon ids
};

} // namespace korvane
