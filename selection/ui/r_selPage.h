#pragma once
// The select side page of the map (TselPage2): the selection of one layer,
// the live layer or a query layer, in three sections of a side bar:
// "Selected objects" (TselDataPage, the multi-record attribute form of the
// selected objects), "Criteria" (TgobSelectPage2: the objects picked by
// hand, attribute criteria, invert, criteria files) and "Actions"
// (TactionPage). A title row names the layer; a hover panel describes the
// object under the pointer while nothing is selected.
//
// Selection arrays borrow their objects from the layer's drawing and never
// free them. Every row, array and form of the page refers only to the
// drawing of the layer it is bound to: binding another layer or forgetting
// the layer (clearLayer, a project closing) drops the criteria, the manual
// set and the selection first.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TgobArray;
class TgobFilter;
class Tgob;
class Tlayer;
class TZQini;
class TcheckBox;
class Tbutton;
class Tsidemenu;
class TsideBar;
class TsideItem;
class TmultiDataEntry;
class ToverPanel;
class TgobSelectItem;
class Ttimer;
class TselPage2;
class TactionPage;
class TselDataPage;
class TbackUpLive;
class TbackUpDB;
class TdataLinkLite;
class TlabelPopOut;
class TcutterPopOut;
class Tform;

// The colours of the side bar by the kind of layer shown.
constexpr int32_t selLiveColour = 0xFADCBE;  // (190, 220, 250)
constexpr int32_t selOtherColour = 0xBEDCFA; // (250, 220, 190)

// ---------------------------------------------------------------------------
// "Selected objects".
class TselDataPage : public TZQcontrol {
public:
  explicit TselDataPage(Tcontrol* owner);
  ~TselDataPage() override;
  const char* ClassName() const override { return "TselDataPage"; }
  const char* moduleName() const override { return "r_selPage"; }

  // Binds the page to the layer (none: unbound; `live`: the live layer,
  // whose drawing is `liveG`). Forgets the objects shown before.
  void setlay(Tlayer* layer, bool live, TgobArray* liveG);
  // Shows the current contents of fg; sets the section's sub-caption.
  void update();
  // Drops every object the form shows without touching them (they may
  // have been freed): after a delete or a reload of their drawing.
  void forgetObjects();
  int32_t getNheight();
  // The form reports an edit of the field `column`.
  void edited(int32_t column);
  void doTimer();
  static std::string subCaption(int32_t count);
  void Paint(Tcanvas& canvas) override;

  TmultiDataEntry* dataEntry = nullptr; // child
  TsideItem* si = nullptr;              // not owned
  Tlayer* flay = nullptr;               // not owned
  bool isLive = false;
  std::unique_ptr<TgobArray> fg;  // the selected objects, borrowed
  TgobArray* originalg = nullptr; // the layer's drawing; not owned
  int32_t styleField = -99;       // the style-link column; -99 none
  std::vector<Tgob*> shownBefore; // the objects the form showed last; not owned
  // The redraw clock: tests keep their own. Started for 2000 ms by a
  // style-link edit; each new edit starts it again.
  std::function<void(uint32_t ms)> startTimer;
  std::function<void()> stopTimer;
  std::unique_ptr<Ttimer> timer;
  std::function<void()> onRefreshMap, onRedrawMap, onRedrawLive, onSizeChange;
  std::function<void(int32_t action, int32_t record)> onAction;

protected:
  void Resize() override;
};

// ---------------------------------------------------------------------------
// "Criteria".
class TgobSelectPage2 : public TZQcontrol {
public:
  explicit TgobSelectPage2(Tcontrol* owner);
  ~TgobSelectPage2() override;
  const char* ClassName() const override { return "TgobSelectPage2"; }
  const char* moduleName() const override { return "r_selPage"; }

  // The drawing queried: the data page's layer drawing; none when unbound.
  TgobArray* layerG() const;
  // Frees every criterion row, resets the filter and the invert box.
  void clear();
  // Refills the query layers and the recent criteria files.
  void update();
  // Evaluates the manual set, the criteria and invert into fg. False, the
  // selection unchanged, while a criterion's number value is no number.
  bool refreshSelection();
  int32_t getNheight();
  // The command rows by id (1 clear, 2 change layer, 3 add criterion, 4 line
  // range, 5 save, 6 load, 8 select all).
  void command(int32_t id, int32_t entry, const std::string& value, int32_t sx, int32_t sy);
  TgobSelectItem* addCriterion();
  void dodelete(TgobSelectItem* row);
  // Loads a criteria file; false, the criteria kept, when it is missing,
  // unreadable or holds no criterion (cause in lastError).
  bool loadFile(const std::string& filename);
  bool saveFile(const std::string& filename);
  // The line query range of the select tool (metres).
  double lineRange() const;
  bool setLineRange(double metres);
  void selectAll();
  bool inverted() const;
  void setInverted(bool value); // as a click: evaluates
  // The count lines shown under the invert box.
  std::vector<std::string> countLines();
  // Objects were picked on the map and the criteria, evaluated, leave every
  // one of them out.
  bool picksLeftOut() const;
  void layout();
  void Paint(Tcanvas& canvas) override;

  Tsidemenu* sm = nullptr;            // child
  TselPage2* selpage = nullptr;       // not owned
  TZQini* ini = nullptr;              // tool options; not owned
  TgobArray* fg = nullptr;            // the data page's selection; not owned
  std::unique_ptr<TgobArray> fmanual; // the manual set, borrowed objects
  std::vector<TgobSelectItem*> a;     // the criteria, children
  TselDataPage* dp = nullptr;
  TactionPage* ap = nullptr;
  std::string layername;
  std::vector<std::pair<std::string, int32_t>> queryLayers; // name, position
  TcheckBox* invertBox = nullptr;                           // child
  Tbutton* refreshBut = nullptr;                            // child
  std::unique_ptr<TgobFilter> filter;
  std::string lastError;
  std::function<void()> onChange, onRefreshMap, onSelChange, onSizeChange;
  std::function<void(const std::string& layer)> onChangeLayer;
  // The file dialogs; tests answer them. Return false when cancelled.
  std::function<bool(bool save, int32_t sx, int32_t sy, std::string& file)> onPickFile;
  // A message to the user (a refused file).
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override { layout(); }

private:
  void bindRow(TgobSelectItem* row);
  void enableRows();
};

// ---------------------------------------------------------------------------
// "Actions".
class TactionPage : public TZQcontrol {
public:
  explicit TactionPage(Tcontrol* owner);
  ~TactionPage() override;
  const char* ClassName() const override { return "TactionPage"; }
  const char* moduleName() const override { return "r_selPage"; }

  void setLive(bool value);
  // Which rows are enabled for the selection.
  void reenter();
  void clearSelection(bool refresh) { doClearSelection(refresh, false); }
  void doClearSelection(bool refresh, bool restore);
  void CopyToLiveLayer();
  // A row clicked (the menu's ids; `entry` the sub-menu entry, 0 none).
  void doClick(int32_t id, int32_t sx, int32_t sy, int32_t entry = 0);
  // Before a change of the live drawing: the pending undo step is stored, or
  // on an empty history the present drawing is kept for undo to return to.
  void selActBefore(TgobArray* live);
  // Whether a row is enabled now.
  bool rowEnabled(int32_t id) const;
  void Paint(Tcanvas& canvas) override;

  // Removes the selected objects from their drawings (one pass over each
  // drawing), empties the selection, the criteria and the manual set; the
  // select tool and the form let go of the objects first. False when
  // nothing was selected.
  bool deleteSelection();
  // The selection as a drawing file; false, cause in lastError and an
  // existing file left whole, when it cannot be written.
  bool saveSelection(const std::string& filename);
  // The selection's attributes as dBase (".dbf") or CSV (".csv"), one
  // record per object in selection order; false, nothing written, when there
  // is nothing to write or the file cannot be written (cause in lastError).
  bool SaveAttributes(const std::string& filename, bool builtIn, TdataLinkLite* link);
  // Crops the live drawing with the selected polygons (a passive
  // selection only). A crop that would keep nothing leaves the live layer
  // as it was; false, cause in lastError.
  bool clipLiveLayer(TgobArray& drawing);
  // Runs transform `code` on the selected live objects: they are replaced
  // by the results only when the engine makes some; false otherwise, the
  // selection left where it was (cause in lastError).
  // Buffers (901..903) take `width` metres.
  bool transform(int32_t code, double width = 0);
  // The proposed buffer width for the selection's box (1, 2.5, 5, 10, ...).
  static double proposedBufferWidth(double width, double height);
  // "amend labels" entry `code` on the selected live objects, and the
  // coordinate entries 1011, 1012 and 1018 of "transform": the label
  // pop-out asks for its values (1107 needs none); one undo step when it
  // changed anything. False when cancelled or nothing changed.
  bool amendLabels(int32_t code, int32_t sx, int32_t sy);
  // "amend text objects" entries 1 (text height) and 4 (clockwise rotation)
  // through their number pop-ups; justification entries 100..299.
  bool amendTexts(int32_t entry, int32_t sx, int32_t sy);
  // "cut live layer polygons with selected line": the one selected line or
  // polygon cuts the live layer's polygons; a live polygon cuts at once,
  // anything else after the cutter pop-out. One undo step "cut".
  bool cutLiveLayer(int32_t sx, int32_t sy);
  // "apply one style to the selected objects" through the style dialog.
  bool applyOneStyle(int32_t sx, int32_t sy);

  Tsidemenu* sm = nullptr; // child
  TselPage2* selpage = nullptr;
  TgobSelectPage2* gsp = nullptr;
  TgobArray* fg = nullptr;      // the selection; not owned
  TgobArray* fmanual = nullptr; // not owned
  bool fisLive = true;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t action = 0;
  int32_t screenx = 0, screeny = 0;
  bool running = false;                       // a row's action is under way
  std::unique_ptr<TlabelPopOut> labelPanel;   // while one is open
  std::unique_ptr<TcutterPopOut> cutterPanel; // while one is open
  TbackUpLive* bul = nullptr;                 // the live layer's undo store; may be absent
  TbackUpDB* backUp = nullptr;                // the previous live layers; may be absent
  std::string lastError;
  std::function<void()> onRefreshMap, onRedrawLive;
  // The attribute table of the selection at (screenx, screeny).
  std::function<void()> onEditAttributes;
  // The file dialogs at the click point: kind 1 a drawing file, 5 a dBase or
  // CSV file. False when cancelled.
  std::function<bool(int32_t kind, int32_t sx, int32_t sy, std::string& file)> onPickFile;
  // A message to the user (a failed save, a crop that keeps nothing).
  std::function<void(const std::string& text)> onMessage;
  // The vector utility engine, installed by the program: transform `code`
  // on `work` in place (601 clips to the box x1..y2); false when it refuses,
  // cause in `why`. Unset: the transform row stays disabled.
  std::function<bool(TgobArray& work, int32_t code, double x1, double y1, double x2, double y2,
                     std::string& why)>
      onTransform;
  // The map view's box in world units, for "clip to current view".
  std::function<bool(double& x1, double& y1, double& x2, double& y2)> viewBox;
  // The buffer zones of the vector engine (901 lines and points, 902 inside
  // polygons, 903 outside) of `width` metres on `work` in place; false when
  // none was made. Unset: the buffer entries stay disabled.
  std::function<bool(TgobArray& work, int32_t code, double width, std::string& why)> onBuffer;
  // Shows a pop-up (the label and cutter pop-outs, the number pop-ups) at
  // the click point; true on OK. `value` carries the number of a number
  // pop-up in and out. Tests answer it.
  std::function<bool(Tform& pop, int32_t sx, int32_t sy, double& value)> onPopUp;
  // The live layer's style dialog for the selection, shown at the point;
  // true when a style was applied. Unset: row 7 stays disabled.
  std::function<bool(TgobArray& selection, int32_t sx, int32_t sy)> onApplyStyle;
  // Whether the live layer takes one style for chosen objects (its style
  // choice reads styles from a field or from the objects' style numbers).
  std::function<bool()> liveTakesStyles;
  // The map view's metres per pixel, for the distance pop-up.
  std::function<double()> metresPerPixel;
  // "amend labels" entry 1110 (three-word captions): whether the program's
  // what3words service is set up and a key is in the secret store (unset:
  // the entry stays disabled); the service (degrees in, words out; unset:
  // the web services' process-wide lookup); the open project's coordinate
  // system (projection type and EPSG code; unset: the British National
  // Grid); the question asked before anything is sent (unset: the program's
  // confirm dialog).
  std::function<bool()> threeWordsOffered;
  std::function<std::string(double lng, double lat)> threeWords;
  std::function<void(int32_t& projType, int32_t& epsgCode)> projectSystem;
  std::function<bool(const std::string& question)> onAsk;
  // Enables entry 1110 of "amend labels" while threeWordsOffered says so,
  // else disables it with a hint naming what it needs. Run as the
  // sub-menu opens, so that a key stored since the page was built counts.
  void updateThreeWordsEntry();

protected:
  void Resize() override;

private:
  // The select tool, the form, the selection and the manual set let go of
  // the live objects (before a change that may free them).
  void releaseLiveSelection();
  // After a change of the live drawing: bounds, the form, a redraw and the
  // undo step with its clue.
  void liveChanged(const char* clue);
  // Entry 1110: the selected live objects' captions become their three-word
  // addresses; one undo step when any changed. False, cause in lastError.
  bool threeWordCaptions(TgobArray& live);
};

// ---------------------------------------------------------------------------
// The page.
class TselPage2 : public TZQcontrol {
public:
  explicit TselPage2(Tcontrol* owner, TZQini* toolsIni);
  ~TselPage2() override;
  const char* ClassName() const override { return "TselPage2"; }
  const char* moduleName() const override { return "r_selPage"; }

  // The layer by name ("" or "live": the live layer); `layerOf` finds a
  // layer of the project by name (none: the live layer). Binding another
  // layer drops the criteria, the manual set and the selection.
  void setlayer(const std::string& name);
  // The selection picked on the map (none: nothing handed over; empty:
  // nothing was picked).
  void setmanual(TgobArray* picked);
  TgobArray* getsel() const;
  int32_t getOption();
  // Forgets the layer and everything that refers to its drawing.
  void clearLayer();
  // The live drawing was reloaded (undo, redo, restore): a live selection
  // borrowed objects that are gone, and is dropped without touching them.
  void liveReloaded();
  void hide();
  void clearSelection();
  void selectDataPage();
  void selectActionPage();
  // 0 the pointer is over the map at (wx, wy) with `snap` map units of
  // tolerance; any other: it left the map.
  void setStatus(int32_t status, double wx = 0, double wy = 0, double snap = 0);
  // A record action of the form on record `record`.
  void doAction(int32_t code, int32_t record);
  bool isLiveLayer() const { return layerId < 0; }
  // Whether edits of the query layer's objects reach a file: the live layer,
  // or a passive layer whose first file is a drawing file or a shapefile
  // (GeoPackage tables, GPX and the rest are never written back).
  bool layerWritable() const;
  // Writes a passive query layer's first file back after its objects were
  // edited; false, with a message, when it cannot be written (the file is
  // left whole). The live layer: nothing to write, true.
  bool writeBackLayer();
  void Paint(Tcanvas& canvas) override;

  bool validObjects = true;
  TsideBar* sidebar = nullptr;     // child
  ToverPanel* overpanel = nullptr; // child
  TRect closebox{};
  int32_t hit = -1;
  std::string flayername;
  TgobSelectPage2* gsp = nullptr; // child of the side bar's section
  TactionPage* ap = nullptr;
  TselDataPage* dp = nullptr;
  int32_t layerId = -1;
  TgobArray* fLive = nullptr; // the live drawing; not owned
  TZQini* toolsIni = nullptr; // not owned
  // The layer of the stack by name (its position in `position`); none:
  // there is none. Set by the host.
  std::function<Tlayer*(const std::string& name, int32_t& position)> layerOf;
  // The layer's click command for an object; empty: none. Runs it.
  std::function<int32_t(Tlayer* layer)> clickOption;
  std::function<void(Tlayer* layer, Tgob* ob)> runClickCommand;
  std::function<void()> onRefreshMap, onHide, onRedrawLive, onRedrawMap;
  // The map follows an action: action code, box, the objects to copy.
  std::function<void(TactionPage& page)> onMapAction;
  std::function<void()> onSelectToolClear;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;

private:
  void bindLayer();
  Tlayer* flayer = nullptr;
  bool fsizing = false; // a section is being sized: its bar's report comes back here
};

} // namespace korvane
