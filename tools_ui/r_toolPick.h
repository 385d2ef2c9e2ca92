#pragma once
// The tool palette (TtoolPick): the owner-drawn control at the foot of the
// Map tab's left column through which the user chooses the current map tool.
// A caption bar with the title "tool box" and a minimise arrow, rows of tool
// buttons with undo and redo at the end of the bottom row, then the option
// controls of the current tool or the help panel. Every option change is
// written to the tool options file ("tool options.ini") at once and reported
// through onSettingChanged, so the tool objects read it without a tool change.
//
// Where a key is missing from the file, the palette shows the default the tool
// itself reads (toolOptionKeys), so what is ticked is what the tool does.
//
// Sources: r_toolPick.cpp (construction, layout, tool choice, mouse),
// r_toolPick_paint.cpp (painting), r_toolPick_options.cpp (UpdateOptions),
// r_toolPick_click.cpp (doClick, style choice, query layer and the binding
// to the drawing manager).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class TZQini;
class TmicroStyle;
class TmicroLibraryItem;
class TtoolMan;
class TdrawMan;
class Tview;
class TbackUpLive;
class TgobArray;
class TgobEdit;
class TtoolInfo;
class TbrushEdit;
class TquickColours;
class TcheckBox;
class TcomboBox;
class TlistBox;
class Tedit;
class TsliderLite;
class Tbutton;
class Tbitmap;

// Background colour of the edit panels and dialogs of the tool panels:
// (246, 255, 230), held as 0x00BBGGRR.
extern int32_t editColour;

// Area codes of TtoolPick::hit.
constexpr int32_t tph_diameter = 991, tph_minimise = 992, tph_brush = 994, tph_redo = 996,
                  tph_undo = 997, tph_units = 998;

// Stand-in for the style picker of the style editors (a later layer): shows
// the current style's number and name for one object type and reports a pick
// through onPick. The owner sets obType, the range, the search text and the
// current style.
class TtoolStylePick : public TZQcontrol {
public:
  explicit TtoolStylePick(Tcontrol* owner);
  const char* ClassName() const override { return "TstylePick2"; }
  const char* moduleName() const override { return "r_toolPick"; }

  int32_t obType = 0;                   // o_* code of the styles offered
  int32_t minNum = 0, maxNum = 9999;    // style number range shown
  std::string searchName;               // last search text
  TmicroLibraryItem* current = nullptr; // the marked style; none; not owned
  TmicroLibraryItem* picked = nullptr;  // the style last picked; not owned
  std::function<void(TtoolStylePick&)> onPick;
  // The user picked a style: marks it and reports it.
  void pick(TmicroLibraryItem* style);
  int32_t naturalHeight() const;
  void Paint(Tcanvas& canvas) override;
};

// One tool button: its caption (translated) and tool number.
struct TtoolEntry {
  std::string caption;
  int32_t id = 0;
};

class TtoolPick : public TZQcontrol {
public:
  // ini: the tool options file (not owned; writes "cutter width" = 0);
  // ms: style engine of the current style set (not owned; may be none).
  TtoolPick(Tcontrol* owner, TZQini* ini, TmicroStyle* ms);
  ~TtoolPick() override;
  const char* ClassName() const override { return "TtoolPick"; }
  const char* moduleName() const override { return "r_toolPick"; }

  // ---- tools ----
  void defaultToolSet();
  void add(const std::string& name, int32_t code);
  // Makes a tool current: selects its button, rebuilds the options, sets up
  // the brush tool when one exists, raises onTool, then shows the help text
  // held in `key`. A number without a button selects none but is passed on.
  void setTool(int32_t tool);
  int32_t tool() const { return ftool; }
  int32_t lastTool() const { return flastTool; }
  void refresh();
  void doResize();
  // A change elsewhere (layer, style, project): rebuilds the options;
  // "TlayerPanel" only while the select tool is current.
  void doChanged(TzqObject* sender);
  // Writes "cutter width" = 0 and rebuilds the options.
  void projectChanged();
  void setms(TmicroStyle* ms);
  TmicroStyle* ms() const { return fms; }
  bool enabled() const { return fenabled; }
  void setEnabled(bool flag);
  bool minimized() const { return fminimized; }
  void setMinimize(bool flag);
  int32_t currentHeight() const;
  int32_t tabsHeight() const { return fheight; }
  // Repaints; with a sender raises onScaleChanged with the view.
  void updateScale(TzqObject* sender);
  // The colour under the cursor: blue, green, red, and a fourth byte that is
  // non-zero when valid; repaints the readout while the tape is current.
  void setColourV(uint32_t colour);
  uint32_t colourV() const { return fcolourV; }
  // The readout's text ("005:120:255"); empty while the colour is not valid.
  std::string colourText() const;

  // ---- options ----
  void UpdateOptions();
  void doClick(void* sender);
  void doStylePick(TtoolStylePick& picker);
  // Makes a style current for its object type (from the style sets panel).
  void setStyle(TmicroLibraryItem* style);
  // The selected query layer's id - 100: -1 the live layer, else its
  // position in the layer stack; -1 while nothing is selected.
  int32_t getqueryId() const;
  // Writes "query layers" = "live" and makes the select tool current.
  void setLiveQuery();
  const std::string& queryLayer() const { return fqueryLayer; }
  void setQueryLayer(const std::string& s) { fqueryLayer = s; }
  int32_t queryObType() const { return fqueryObType; }
  void setQueryObType(int32_t t) { fqueryObType = t; }
  TquickColours* quickColours() const { return qc; }

  // ---- handlers ----
  void doMouseMove(TShiftState shift, int32_t x, int32_t y);
  void doMouseDown(TMouseButton button, int32_t x, int32_t y);
  void doMouseLeave();
  // The brush tool changed its diameter (metres or pixels).
  void doBrushChange(double diameter);
  void doBackUpChange();
  // Radius of the brush sample in screen pixels.
  int32_t brushRadius() const;
  // The "approx. ..." text under the brush size; empty without a view.
  std::string approxText() const;

  // ---- state (see the comment of each) ----
  TtoolInfo* info = nullptr;                           // help panel; child
  std::string polyName, lineName, pointName, textName; // last search texts
  int32_t polymin = 0, polymax = 9999, linemin = 0, linemax = 9999;
  int32_t pointmin = 0, pointmax = 9999, textmin = 0, textmax = 9999;
  int32_t bottomrow = 2;           // tool row holding undo and redo
  TbrushEdit* brushEdit = nullptr; // made on the first press of the brush sample; child
  TmicroStyle* fms = nullptr;      // not owned
  std::vector<TtoolEntry> list;    // tool buttons
  // Places the red help box where it covers no option; the options end at
  // contentBottom.
  void placeTipBox(int32_t contentBottom);
  TRect tempbox{}, pixelBox{}, tipBox{}, undoRect{}, redoRect{}, brushRect{}, diaRect{},
      colourRect{}, minimBox{};
  std::vector<TRect> box;            // one per entry
  std::unique_ptr<Tbitmap> colourBm; // colour readout; made while the tape is current
  double brushDia = 40;              // metres or pixels as brushAsMetres says
  double cutterwidth = 0;            // metres
  bool brushAsMetres = false, brushClip = false, liveclip = false, existingClip = false;
  bool fenabled = true;
  int32_t columns = 1, rows = 0;
  int32_t hit = -1;      // entry index, area code, or -1
  int32_t selected = -1; // entry index of the current tool
  int32_t backColour = 0x00FAFAFA;
  int32_t brushShape = 0; // 0 circle, 1 triangle, 2 downward triangle, 3 square
  int32_t ftool = 0, flastTool = -1;
  int32_t toolHt = 18, colwidth = 80, capH = 12;
  int32_t y0 = 0; // top of the options area (brush tools: of the sample)
  int32_t cutterMode = 2;
  int32_t fqueryObType = 0; // 0 all
  std::string fqueryLayer;
  uint32_t fcolourV = 0;
  bool fminimized = false;
  TZQini* ini = nullptr;       // not owned
  TtoolMan* toolMan = nullptr; // not owned
  int32_t selectOption = 0;    // 9 while a rebuild for the layers panel runs
  int32_t minwidth = 80;
  int32_t fheight = 0;           // caption bar and tool rows
  Tview* view = nullptr;         // not owned
  TbackUpLive* backUp = nullptr; // not owned
  TgobArray* g = nullptr;        // the live drawing; not owned
  TgobEdit* ge = nullptr;        // open object edit panel; not owned
  TidStrings queryLayers;        // names and stack positions of the query layers

  // The option controls, children, made in this order.
  TcomboBox *linearBox = nullptr, *areaBox = nullptr, *decplacesBox = nullptr,
            *AreaDecPlacesBox = nullptr;
  TlistBox* queryBox = nullptr;
  TlistBox* pickBox = nullptr;
  TcheckBox* pickCheck = nullptr;
  TcheckBox* showAreaBox = nullptr;
  TtoolStylePick* stylePick = nullptr;
  Tedit* diaBox = nullptr;
  TcomboBox* brushBox = nullptr;
  TcheckBox *snapToExistingBox = nullptr, *snapInfillBox = nullptr, *snapAutoBox = nullptr;
  TcheckBox *localBox = nullptr, *overlapBox = nullptr, *clipToLiveBox = nullptr,
            *clipToExistingBox = nullptr;
  TcheckBox *guideBox = nullptr, *distanceBox = nullptr, *segmentBox = nullptr, *gridBox = nullptr;
  Tedit* gridsizeBox = nullptr;
  TcheckBox* circleBox = nullptr;
  Tedit* circleEdit = nullptr;
  Tedit* rangeBox = nullptr;
  TsliderLite* rangeSlider = nullptr;
  TcheckBox *closegapBox = nullptr, *floodBox = nullptr, *islandsBox = nullptr,
            *modifyIslandBox = nullptr, *cutterIslandBox = nullptr;
  TquickColours* qc = nullptr;
  TcomboBox* cutterBox = nullptr;
  Tbutton* selectBut = nullptr;
  TcomboBox* typeBox = nullptr; // made the first time the select tool's options are built

  // ---- events ----
  TZQevent onTool, onShow, onSettingChanged, onNeedRedraw, onChangeQueryLayer, onNeedSnapLayers,
      onStyleChanged, onSelectBut, onMinimize, onNeedQueryLayer;
  std::function<void(TidStrings& layers)> onNeedQueryLayers;
  std::function<void(Tview* view)> onScaleChanged;
  // The snapper's list of snap layers: -1 none, else its length
  // (snapperLayerCount unless a test answers).
  std::function<int32_t()> snapLayerCount = [this] { return snapperLayerCount(); };
  int32_t snapperLayerCount() const;
  // The live layer's style choice option (1, 2, 3: not chosen here; 0 free).
  std::function<int32_t()> styleOption;
  // The columns of the live layer's linked table in table order; a hidden
  // column is an empty name (it keeps its place: row ids are 1000 + index).
  std::function<std::vector<std::string>()> onNeedLinkColumns;
  // The project's stored query layer, and its writer; unbound: none.
  std::function<std::string()> projectQueryLayer;
  std::function<void(const std::string&)> setProjectQueryLayer;
  std::function<void(int32_t tool)> setProjectTool;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;

private:
  void paintAll(Tcanvas& c);
  void closeRow(int32_t first, int32_t end, int32_t row, int32_t& running, bool justified,
                const std::vector<int32_t>& natural);
  void repaintEntry(int32_t index);
  void prepareBrushTool();
  void hideOptions();
  void buildStylePicker(int32_t& y);
  void buildSnapping(int32_t& y);
  void buildGrid(int32_t& y, int32_t cx);
  void buildCircle(int32_t y);
  void buildBrushShape(int32_t& y, int32_t cx);
  void buildQueryLayer(int32_t& y, int32_t cx);
  void buildPickList(int32_t& y, int32_t cx);
  void buildTape(int32_t& y);
  void paintOptionCaptions(Tcanvas& c);
  void paintBrush(Tcanvas& c);
  void paintColour(Tcanvas& c);
  void setGridEnabling();
  void settingChanged(bool quiet);
  void brushReread();
  bool isBrushTool() const;
  void diaChanged();
};

// Binds a palette to the drawing manager: the palette's undo store, drawing,
// view (also when the panel comes later), tool manager and events (tool
// choice, setting changes, redraws) and the manager's palette height. The
// query-layer change and the quick colours stay for the owners of the select
// and picker tools to bind.
void bindPalette(TdrawMan& dm, TtoolPick& pick);

} // namespace korvane
