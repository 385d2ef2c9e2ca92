#pragma once
// The drawing manager (TdrawMan): the Map tab's hub for editing the live
// layer. It owns the tool manager and the live layer's undo store, gives
// every new object of the drawing and brush tools the current style of its
// type (keys "point uid", "line uid", "polygon uid", "text uid" of the tool
// options file) and its automatic id, and opens it in the object edit panel.
//
// The object edit panel belongs to a later layer of the program: it reaches
// the manager through TobjectEditPanel, made by onMakeEditPanel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class Tlayer;
class TmicroStyle;
class TbackUpLive;
class TtoolMan;
class TviewPanel;
class Tcontrol;
class Tmarkers;
class Tview;
class TactionMan;
class TmacroHub;
class TmacroRec;
class Tsnapper;

// What the drawing manager needs of the object edit panel.
class TobjectEditPanel {
public:
  virtual ~TobjectEditPanel() = default;
  // Shows the object: new (isNew, revert hidden) or one under edit.
  virtual void showGob(Tgob& ob, bool isNew) = 0;
  virtual void hidePanel() = 0;
  virtual bool isVisible() const = 0;
  // The object shown; none when the panel holds none.
  virtual Tgob* gob() const = 0;
  // The panel reports a change of the object since it was shown.
  virtual bool changed() const = 0;
  // What was typed into the panel and still waits to be passed on goes into
  // the object now: the edit ends by a route other than the panel's own
  // finish (a right click on the map).
  virtual void takeTyping() {}
  // The object was deleted by another route: drop the reference now.
  virtual void dropGob() = 0;
  // The object in edit mode was changed by a drag of the edit tool.
  virtual void gobModified(Tgob& ob) { (void)ob; }
  // Places the panel on the Map tab (pixels of the view panel's owner).
  virtual void placePanel(int32_t left, int32_t top, int32_t width, int32_t height) {
    (void)left, (void)top, (void)width, (void)height;
  }
};

// What the drawing manager needs of the right-click object menu (made by a
// later layer through onMakeToolMenu): it opens the menu for the tool
// manager's right click and reads the chosen row when onMenu fires.
class TtoolMenuLink : public TzqObject {
public:
  // Opens the menu at the pointer (sender: the tool manager); true when a
  // row was chosen.
  virtual bool doExecute(TzqObject* sender) = 0;
  int32_t itemID = 0;           // id of the chosen row; 0 when the menu handled it itself
  std::string itemParentHint;   // hint of the chosen row's parent row
  std::string itemCaption;      // caption of the chosen row (a recent file: its name)
  int32_t menuX = 0, menuY = 0; // screen point of the right click
  Tsnapper* snapper = nullptr;  // the tool manager's snapper, set only while the menu runs
  TNotifyEvent onMenu;          // a row with an id above 0 was chosen (sender: the menu)
};

// Where the edit panel, the scale bar and the palette go while the panel is
// open: the panel fills the side bar's width down to the scale bar, which
// sits above the palette at the bottom of the view panel.
struct TeditLayout {
  int32_t panelLeft = 0, panelTop = 0, panelWidth = 0, panelHeight = 0;
  int32_t scaleTop = 0;   // top of the scale bar
  int32_t paletteTop = 0; // top of the palette
};
TeditLayout editPanelLayout(int32_t viewHeight, int32_t scaleHeight, int32_t toolsHeight,
                            int32_t xdivide);

// The caption pop-up's answer: result 0 cancelled, 1 OK, 2 its extra
// button ("Edit point", "Edit line", "Edit polygon"); text as edited.
struct TcaptionPopupResult {
  int32_t result = 0;
  std::string text;
};

// Where a pop-up of w x h screen pixels opens for a cursor at `cursor`
// (screen): at the cursor, to its left when it would pass the main window's
// right edge, above it when it would pass the bottom plus `margin` pixels.
TPoint captionPopupAt(TPoint cursor, int32_t w, int32_t h, const TRect& mainWindow, int32_t margin);

class TdrawMan : public TzqObject {
public:
  // ms: the style engine of the edit tools; none: the manager opens its own
  // over the configuration folder's "styles.ini", copied there from the
  // program folder when missing. g: the live drawing. configDir holds
  // "styles.ini", "tool options.ini" and "backUpLive.db" (empty: the
  // environment's configuration folder). The undo store becomes the
  // project's (when a project exists) until the manager goes.
  TdrawMan(TmicroStyle* ms, TgobArray* g, const std::string& configDir = "");
  ~TdrawMan() override;
  const char* moduleName() const override { return "r_drawMan"; }

  TtoolMan& toolMan() const { return *ftoolMan; }
  TbackUpLive* undoStore() const { return bul.get(); }
  // The style engine of the edit tools, handed on to the tool manager; the
  // manager's own set (when it opened one) stays until it goes.
  void setms(TmicroStyle* ms);
  bool stylesOwned = false; // the manager opened its own style set
  void setPanel(TviewPanel* panel);

  // A tool added `ob` to the live drawing: state 4, the current style of
  // its type, then newObject; the live layer's bounds follow and
  // onLiveChanged fires.
  void doNewObject(Tgob& ob);
  // Gives the automatic id and opens the edit panel on a new object.
  void newObject(Tgob& ob);
  // The panel's finish button: hides it, redraws the live layer when the
  // panel reports a change.
  void finishNew();
  // A right click on the map with nothing drawn while a new object or a
  // text label is open: the object's state goes to 0, then finishNew.
  void finishFromMap();
  // The panel's delete button (also the snapper's delete): hides the panel,
  // drops its reference, deletes its object from the live drawing.
  void deleteNew();
  // The snapper's delete: removes the object from the live drawing (the
  // panel drops it first when it shows it), hides the panel and redraws the
  // live layer.
  void doDelete(Tgob* ob);
  // A new line begins: the edit panel hides.
  void doStartLine();
  // A marker was clicked (the snapper's snapMarker): the marker editor
  // opens at the cursor; -1 deletes the marker and clears the snap, 1 keeps
  // the edit; both redraw the live layer; any other result changes nothing.
  void doEditMarker();
  // The edit tool asks to edit an object's label: a text object opens in
  // the edit panel; any other object's caption is edited in the caption
  // pop-up at the cursor, whose extra button leads into vertex editing.
  void doEditLabel(Tgob& ob);
  // Edit mode changed (the edit tool, with the objects in edit). Leaving
  // (the snapper's inEditMode false): the panel hides and a tool the edit
  // tool holds pending becomes current. Entering with objects: the first
  // opens in the panel as an existing object.
  void doEditMode(const std::vector<Tgob*>& objects);
  // The panel's finish (or delete) button in edit mode: the edit tool quits
  // (or deletes) the edit, then the panel hides.
  void doFinishEdit(bool deleteButton);
  // Leaves edit mode when the panel exists.
  void quitEditMode();
  // Lays the open edit panel, the scale bar and the palette out again.
  void HeightChanged();
  // A text object's bounds from its style (the style engine's text manager).
  void doTextBounds(Tgob& ob);
  // Draws live objects for the live overlay: no sender prepares the live
  // layer's drawer from its style choice, an object gets its drawing
  // priority, a view gets the overlay's pending object drawn into it.
  void doDrawLiveGob(TzqObject* sender);
  // Lays out the caption of the overlay's pending object in view `v` and
  // leaves its caption box (anchor, box, font height, circle and line-label
  // mode, whether labels are on and whether it has caption text) in the
  // overlay's pending box: a text object's box is its first point's pixel
  // +-4 across and +-2 down; an object with captions gets the box its label
  // is drawn in; one without gets +-12 by +-6 pixels around its label point.
  // Nothing when the overlay draws no captions and the object is no text.
  void doDrawLiveCaption(Tview& v);
  // The live-layer part of the tool manager's live redraw: the live overlay
  // redraws the live drawing over the base bitmap, then onLiveRedrawn.
  void doredrawLive();
  TobjectEditPanel* editPanel() const { return ge.get(); }
  // A quick colour was chosen (colour red bits 0..7, fill type): once the
  // attribute picker exists it paints the objects clicked next with it, and
  // the object under the mouse at once when the mouse is over the map view.
  // Nothing before the picker was first used.
  void doColourPick(int32_t colour, int32_t fillStyle);
  // The palette's query layer changed to layer `index` (negative: the live
  // layer) with query object type `obType` (0 all): the old query drawing's
  // object states are cleared, the select tool is made (and made current)
  // when it does not exist yet, and it queries that layer's drawing;
  // onClearSelection fires.
  void doChangeQueryLayer(int32_t index, int32_t obType);
  // Empties the select tool's selection (and the live drawing's hit list)
  // when it is a selection of the live drawing: before a brush stroke and
  // after an action that replaced the drawing's objects.
  void dropLiveSelection();
  // The drawing of layer `index` of the layer stack; unbound or none: the
  // select tool has no query drawing for that layer.
  std::function<TgobArray*(int32_t index)> queryDrawing;
  TNotifyEvent onClearSelection;

  // ---- links set by the Map tab ----
  Tlayer* live = nullptr;         // the project's live layer, not owned
  TviewPanel* fpanel = nullptr;   // the map view panel, not owned
  Tcontrol* scalePanel = nullptr; // the scale bar; its Tag holds its normal top; not owned
  Tcontrol* palette = nullptr;    // the tool palette; not owned
  int32_t xdivide = 0;            // width of the Map tab's side bar
  // The palette's current height (smaller when minimised); unbound: its height.
  std::function<int32_t()> toolsHeight;
  // The bound palette takes the view of the panel given to setPanel.
  std::function<void(Tview& view)> onPaletteView;
  TmicroStyle* fms = nullptr; // style engine of the edit tools, not owned
  TgobArray* g = nullptr;     // the live drawing, not owned
  TNotifyEvent onLiveChanged; // objects were added or deleted (sender: the manager)
  TNotifyEvent onChangeTool;  // the current tool changed
  TNotifyEvent onLiveRedrawn; // the live layer was redrawn (sender: the live drawing)
  // Makes the object edit panel (on first need); unbound: no panel.
  std::function<std::unique_ptr<TobjectEditPanel>(TdrawMan&)> onMakeEditPanel;
  // Runs the marker editor on marker `index` at a screen point and returns
  // its result; unbound: nothing is edited.
  std::function<int32_t(Tmarkers& markers, int32_t index, TPoint screen)> onMarkerEditor;
  // Runs the caption pop-up (title, caption, extra button text) at a screen
  // point of the pop-up's top-left corner; unbound: nothing is edited.
  std::function<TcaptionPopupResult(const std::string& title, const std::string& caption,
                                    const std::string& extra, TPoint at)>
      onCaptionPopup;
  // Size of the caption pop-up (screen pixels) and the main window's screen
  // rectangle, for placing it.
  int32_t popupWidth = 300, popupHeight = 120;
  std::function<TRect()> mainWindowRect;
  // The edit tool enters vertex editing of an object (the pop-up's extra
  // button). Bound by the manager to the edit tool's intoEditMode (the tool
  // is made when needed); the owner may replace it.
  std::function<void(Tgob& ob)> onIntoEditMode;
  // The edit tool's side of edit mode: the tool it holds pending (0 none;
  // taking it clears it), quitting and deleting the edit. Bound by the
  // manager to the edit tool; the owner may replace them.
  std::function<int32_t()> takePendingTool;
  std::function<void()> onQuitEdit, onDeleteEdit;
  // The object menu, made on the first right click that reaches the
  // manager (the tool manager's onRightClick); unbound: no menu opens. Its
  // maker binds the menu's onMenu (to doMenu, through `menu`).
  std::function<std::unique_ptr<TtoolMenuLink>(TdrawMan&)> onMakeToolMenu;
  TtoolMenuLink* toolMenu() const { return ftoolMenu.get(); }
  // The tool manager's right click: makes the menu when needed and opens it.
  void doRightClick();

  // ---- numbered commands on the live layer (r_drawMan_commands.cpp) ----
  // The object menu's chosen row: its id, caption, the hint of its parent
  // menu, the screen point where the menu opened, the snapper of the right
  // click and the selection then (none when the id came through execute).
  struct TmenuChoice {
    int32_t itemID = 0;
    std::string itemCaption, itemParentHint;
    TPoint menuAt{0, 0};
    Tsnapper* snapper = nullptr;
    TgobArray* selG = nullptr;
  };
  TmenuChoice menu;
  // Runs a command id as if chosen in the object menu, without a snapper.
  void execute(int32_t command);
  // The object menu's handler: runs menu.itemID, then (except for saving
  // the live layer) redraws the live layer.
  void doMenu();
  // Script marker commands 20 to 29; other numbers do nothing. False, the
  // cause in macroError, when the command's action failed (a file not
  // written or read, too few markers for a line or polygon); a marker named
  // for amending or deleting that does not exist is no failure.
  bool doMacro(TmacroRec& mr);
  std::string macroError; // why the last marker command failed, for the user
  // The edit-action executor, made on first use over the live drawing, the
  // undo store and the snapper's markers.
  TactionMan& actions();
  TmacroHub* macroHub = nullptr; // live load, append, save and clear; not owned
  // The answers of the option dialogs. Numbers come back as the text typed:
  // one that is not a number stores nothing and runs nothing.
  struct TbufferAnswer {
    std::string width;
    int32_t option = 0;
    bool retain = true; // keep the source objects
    int32_t count = 1;  // number of buffers
  };
  struct TcutAnswer {
    std::string width;
    int32_t option = 0;
  };
  // Dialog seams; unbound ones count as cancelled. Points are screen pixels.
  // The file dialog: save or open, remembered-folder group, file types.
  std::function<std::string(bool save, const std::string& group, const TiList& types)> onFileDialog;
  std::function<bool(TPoint at, double& x, double& y)> onCoordEdit;
  std::function<bool(TPoint at, double start, double metresPerPixel, std::string& distance)>
      onDistanceEdit;
  std::function<bool(TPoint at, TgobArray& source, TbufferAnswer& answer)> onBufferDialog;
  std::function<bool(TPoint at, TcutAnswer& answer)> onCutDialog;
  std::function<bool(TPoint at, TiList& codes)> onMergeDialog;
  std::function<bool(TPoint at, std::string& sliverSize)> onOverlapDialog;
  // The edit tool edits the object for the time being, then returns to the
  // tool current before.
  std::function<void(Tgob& ob)> onTempEdit;
  // Shows an id no command knows as a bare number.
  std::function<void(int32_t id)> onNumbers;
  // Longitude and latitude to the project's coordinates; false when not
  // possible.
  std::function<bool(double lng, double lat, double& x, double& y)> onLatLongToXY;
  // The layer stack draws the view again after a script recentred it.
  std::function<void(Tview& view)> onRedraw;

private:
  void bindEditTool();
  void applyCurrentStyle(Tgob& ob);
  void liveBoundsChanged();
  void endNewObject();
  TobjectEditPanel* prepareEditPanel();
  void layoutOpen();
  void layoutClosed();

  std::unique_ptr<TmicroStyle> ownedMs;
  std::unique_ptr<TbackUpLive> bul;
  std::unique_ptr<TtoolMan> ftoolMan;
  std::unique_ptr<TobjectEditPanel> ge;
  std::unique_ptr<TactionMan> am;
  void runMenuId(int32_t id);
  bool runAction(int32_t command);
  void markerMargin(const TmacroRec& mr, double x, double y);
  std::unique_ptr<TtoolMenuLink> ftoolMenu;
};

} // namespace korvane
