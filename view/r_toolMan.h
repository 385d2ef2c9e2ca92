#pragma once
// The tool manager (TtoolMan): keeper of the Map tab's tools. It holds one
// tool object per kind of tool (made the first time a tool number of that
// kind is chosen, kept until the manager goes), makes the right one current
// on the view panel, owns the three bitmaps of the map picture (base: the
// layers; live: base plus the live layer, markers and overlap tint; top:
// live plus the tool's overlay), the shared snapper, the live overlay and
// the tool options file, and runs the two redraws: the full redraw (at most
// one per 200 ms; a request inside that time is deferred to one trailing
// redraw at its end) and the whole-view live redraw.
//
// The navigation, drawing, edit, brush, box, picker, select and flood tools
// are made here (makeOwnTool); tests hand in stand-in tools through
// onMakeTool, with onPrepareTool and onToolOptions for their options.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "graphics/r_view.h"

namespace korvane {

class TZQini;
class Ttimer;
class Tbitmap;
class Tbm24;
class Tview;
class TviewPanel;
class TgobArray;
class TbackUpLive;
class TliveMan;
class Tsnapper;
class TnavOps;
class TcntBuf;
class TmetaClip;
class TviewHistory;
class TdataLinkLite;
class TselectOps;

// The kinds of tool object, one slot each.
enum TtoolKind : int32_t {
  tk_none = -1,
  tk_brush = 0,
  tk_flood,
  tk_draw,
  tk_edit,
  tk_select,
  tk_picker,
  tk_box,
  tk_nav,
  tk_count
};

class TtoolMan : public TzqObject {
public:
  // bul and g are kept, not owned. configDir holds "tool options.ini"
  // (empty: the environment's configuration folder).
  TtoolMan(TbackUpLive* bul, TgobArray* g, const std::string& configDir = "");
  ~TtoolMan() override;
  const char* moduleName() const override { return "r_toolMan"; }

  // The kind serving a tool number; tk_none for numbers outside the table.
  static TtoolKind kindOf(int32_t tool);

  // Binds the panel (resize, wheel, paint-done), hands its view to the
  // snapper, the overlay and the navigation tool, then settool(tool()).
  void setpanel(TviewPanel* panel);
  TviewPanel* viewPanel() const { return fpanel; }
  // Makes the tool of the number current (made on first use when a maker
  // exists); a number outside the table leaves none current.
  void settool(int32_t tool);
  int32_t tool() const { return ftool; }
  TviewOps* currentOps() const { return fops; }
  // The tool object of a kind, none until made.
  TviewOps* ops(TtoolKind kind) const;
  TnavOps& navOps() const { return *fnav; }
  // The select tool, made on first need with the snapper, the live drawing,
  // the navigation tool, the bitmaps and onSelect bound to doSelect; its
  // allowMultiple follows the manager's.
  TselectOps* checkSelectTool();
  // A selection was completed (sender: the select tool, or the picker):
  // onSelection gets the query drawing (the picker's: the live drawing),
  // whose hit list holds the selection; unbound, the select tool's own
  // selection becomes the one it highlights and edits.
  void doSelect(TzqObject* sender);
  const std::string& helpStr() const { return fhelp; }

  // Full redraw, throttled (see the header comment).
  void Redraw() { doredraw(); }
  void doredraw();
  // The same after the view moved by whole pixels only: unless a full redraw
  // was asked for since the last draw, the layer stack may shift its picture
  // and draw the uncovered edges.
  void doPanRedraw();
  // The deferred redraw's timer event: the trailing redraw when one waits.
  void doDeferredRedraw();
  bool redrawPending() const { return fredrawPending; }
  // Live redraw: sender the undo store (after undo/redo) closes the tool
  // dialogs, updates the report, redraws and copies live onto top; any
  // other sender redraws and repaints.
  void RedrawLive(TzqObject* sender);
  void doredrawlive();
  // The live redraw of a pixel area only (a tool's drag changed the live
  // drawing there), then Refresh. With the overlap tint on it is a full one.
  void RedrawLiveArea(const TRect& pixels);
  // The area of the live redraw under way; none for a whole one.
  const TRect* liveArea() const { return fliveAreaSet ? &fliveArea : nullptr; }
  void Refresh();
  void RefreshView();
  // A tool option changed: with a sender the tool is set up again; without
  // one the brush or drawing tool (or the picker, when current) rereads its
  // options.
  void doSettingChanged(TzqObject* sender);
  // Sizes the three bitmaps (and the overlap counters) to the panel.
  void doResize2();
  // A mouse move the application saw anywhere: while the picker is the
  // view's tool and the move was not the panel's own, a pointer inside the
  // view's pixel box hovers the picker there.
  void doMouseMoving();

  Tbitmap& baseBm() const { return *basebm; }
  Tbitmap& liveBitmap() const { return *liveBm; }
  Tbitmap& topBm() const { return *topbm; }
  // The base and live pictures in the raw form the style engine fills
  // (polygon fills, labels): the layers and the live overlay draw into
  // these, and each redraw copies them into baseBm and liveBitmap, which
  // the tools and the panel show.
  Tbm24& baseBm24() const { return *basebm24; }
  Tbm24& liveBm24() const { return *livebm24; }
  Tsnapper& snapperRef() const { return *snapper; }
  TliveMan& liveManRef() const { return *liveMan; }
  TZQini& toolsini() const { return *ftoolsini; }
  TRect updateBox() const { return t; }
  uint32_t ticks() const;

  // ---- the tools and the redraw timer; tests hand in stand-ins ----
  // Makes the tool object of a kind (not navigation): the manager's own
  // (makeOwnTool). Returning none leaves the slot empty.
  std::function<std::unique_ptr<TviewOps>(TtoolKind kind, TtoolMan& man)> onMakeTool =
      [](TtoolKind kind, TtoolMan& man) { return man.makeOwnTool(kind); };
  // Each time a tool becomes current: its options, style engine and events
  // for that tool number; returns its help text (prepareOwnTool).
  std::function<std::string(TtoolKind kind, TviewOps& ops, int32_t tool)> onPrepareTool =
      [this](TtoolKind kind, TviewOps& ops, int32_t tool) {
        return prepareOwnTool(kind, ops, tool);
      };
  // Rereads a tool's options (doSettingChanged without a sender; the
  // palette after an option change): rereadOwnTool.
  std::function<void(TtoolKind kind, TviewOps& ops, int32_t tool)> onToolOptions =
      [this](TtoolKind kind, TviewOps& ops, int32_t tool) { rereadOwnTool(kind, ops, tool); };
  // Starts the deferred-redraw timer (ms): a platform timer whose event is
  // doDeferredRedraw (platformRedrawTimer), unless a test keeps its own clock.
  std::function<void(uint32_t ms)> onStartRedrawTimer = [this](uint32_t ms) {
    platformRedrawTimer(ms);
  };
  // The manager's own tool of a kind (none for navigation and unknown kinds),
  // their preparation and their options reread.
  std::unique_ptr<TviewOps> makeOwnTool(TtoolKind kind);
  std::string prepareOwnTool(TtoolKind kind, TviewOps& ops, int32_t tool);
  void rereadOwnTool(TtoolKind kind, TviewOps& ops, int32_t tool);
  void platformRedrawTimer(uint32_t ms);
  std::function<uint32_t()> tickSource; // the clock in ms; tests replace it

  TNotifyEvent onRedraw;          // draws the map into a view (sender: the view)
  TNotifyEvent onRedrawLivelayer; // draws the live layer into a view (sender: the view)
  TNotifyEvent onRightClick, onCloseDlgs, onUpdateReport, onDrawn;
  TNotifyEvent onEditMarker; // handed to the navigation tool
  // Handed to the drawing and brush tools: an object they finished was
  // added to the live drawing (sender: the object); onStartLine: a new
  // line begins.
  TNotifyEvent onNewObject, onPostNewObject, onStartLine;
  // Handed to the brush tools: the live drawing is about to change
  // (sender: none); existing polygons were changed (sender: the tool).
  TNotifyEvent onPreChange, onModifyObject;
  TNotifyEvent onTextBounds; // update a text object's bounds (sender: the object)
  // The attribute picker's hovered or pressed object changed (sender: the
  // object or none).
  TNotifyEvent onPickerHover;
  // The selection page's side of a completed selection (see doSelect).
  std::function<void(TgobArray& queryG)> onSelection;
  // Asks a yes/no question for the select tool; unbound: the toolkit's.
  std::function<bool(const std::string& question)> onAskSure;
  // The live layer's data link handed to the attribute picker; unbound or
  // none: the picker copies no data link fields.
  std::function<TdataLinkLite*()> liveDataLink;
  // Handed to the edit tool each time it is chosen: a caption was clicked
  // (sender: its object); a vertex or caption moved (sender: the tool); edit
  // mode began or ended (the edit set, empty when it ended).
  TNotifyEvent onEditLabel, onMoveVertex;
  std::function<void(TgobArray& editSet)> onEditMode;
  // At the end of every live redraw, after the live bitmap was copied onto
  // the top bitmap: the owner of the search results highlights them on the
  // top bitmap and empties them, so hits show on the next live redraw only.
  std::function<void(Tview& view, Tbitmap& top)> onHighlightResults;
  TzqObject* fms = nullptr;   // style engine handed to the drawing and edit tools, not owned
  bool supressRedraw = false; // full redraws are skipped while set
  bool allowMultiple = true;  // multiple selection in the select tool
  bool showOverlaps = false;  // tint the pixels covered by several live polygons
  TviewHistory* viewHistory = nullptr; // the project's view history, not owned
  // The live layer's mask while a project is open (set by the Map tab);
  // none: the manager's own mask, made at the first settool without one.
  TmetaClip* projectMask = nullptr;
  TmetaClip* mask() const;
  TbackUpLive* bul = nullptr; // the live undo store, not owned
  TgobArray* g = nullptr;     // the live drawing, not owned
  uint32_t lastRedraw = 0;    // tick at the end of the last full redraw
  int32_t fullRedraws = 0;    // full redraws run so far

private:
  void wireCurrent();
  TviewOps* makeKind(TtoolKind kind);
  void tintOverlaps();
  void countOverlaps(const Tview& v);

  int32_t ftool = 0;
  std::unique_ptr<TmetaClip> fmetaclip;
  std::unique_ptr<TliveMan> liveMan;
  TviewPanel* fpanel = nullptr;
  TviewOps* fops = nullptr;
  TRect t;
  Tview* fview = nullptr; // the panel's view; none before setpanel
  std::string fhelp;
  std::unique_ptr<Tbitmap> basebm, liveBm, topbm;
  std::unique_ptr<Tbm24> basebm24, livebm24; // kept the size of the platform ones
  std::unique_ptr<Tsnapper> snapper;
  std::unique_ptr<TcntBuf> cntBuf;
  std::array<std::unique_ptr<TviewOps>, tk_count> slots;
  TnavOps* fnav = nullptr; // slots[tk_nav]
  std::unique_ptr<TZQini> ftoolsini;
  std::unique_ptr<Ttimer> redrawTimer;
  bool fredrawPending = false;
  bool fwholeRedraw = true; // a redraw other than a pan's was asked for since the last draw
  void redrawMap();
  TRect fliveArea{0, 0, 0, 0};
  bool fliveAreaSet = false;
  bool fredrawnOnce = false;
  // Ours while the manager lives: the application's mouse-move hook reaches
  // doMouseMoving through it, and stops doing so when it goes.
  std::shared_ptr<TtoolMan*> movingCell;
};

} // namespace korvane
