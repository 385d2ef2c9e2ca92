#pragma once
// The Map tab's side bar (TsidePanel): the sections Project, Live layer,
// Passive layers and Styles in the left column, each panel made the first
// time its section opens and kept from then on; and the Map tab's
// switchboard for a change of project, of the live layer's styles and of
// the map scale, for the selection page and for the function keys.
//
// The section panels, the Map tab, the palette, the main window and the
// selection page are reached through the narrow seams below (TsideHooks), so
// that each can be bound by whoever builds it. A section without a factory
// gets an empty panel that shows its caption.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/frame/r_sidePanel.h"

namespace korvane {

class TbackUpDB;
class Tproject;
class TprojectPanel;
class TZQini;
class Tview;
class TsidePanel;
class TsideSelPage;
class TgobArray;

// Section codes.
constexpr int32_t side_project = 1;
constexpr int32_t side_live = 3;
constexpr int32_t side_layers = 4;
constexpr int32_t side_styles = 7;

// What the side bar does with a section's panel once a factory made it.
// Every entry is optional; an empty one is skipped.
struct TsectionHooks {
  std::function<void()> reenter;             // on opening (the layer panel's `update`)
  std::function<void()> update;              // after a project change: layer panel `update`,
                                             // style sets panel `doPopulate`
  std::function<void(int32_t row)> clickRow; // forced click on a menu row
  // The section's close handler; empty: the side bar's own close (doCloseItem).
  std::function<void(Tcontrol* section)> close;
};

// A section panel factory: makes the panel (owner: the bar), fills `hooks`
// and may bind the panel's events to the bar (doProjectChanged,
// doStylesChanged, section.doChangeHeight). Returning none leaves the
// section without a panel.
using TsectionFactory = std::function<std::unique_ptr<Tcontrol>(TsidePanel& bar, TsideItem& section,
                                                                TsectionHooks& hooks)>;

// The selection page (of the selection subsystem) as the side bar serves
// it. Every operation does nothing by default.
class TsideSelPage {
public:
  virtual ~TsideSelPage() = default;
  virtual Tcontrol* control() { return nullptr; } // shown, hidden and placed by the bar
  virtual void setlayer(const std::string& name) { (void)name; }
  // The click-choice option of its current layer; -1 when that layer has none.
  virtual int32_t getOption() { return -1; }
  virtual void setCloseOnEmpty(bool value) { (void)value; }
  virtual void setmanual() {}     // takes the snapper's hand selection
  virtual void takeSelection() {} // getsel of the select tool's selectedG, then UpdateSelection
  virtual bool hasSelection() { return false; }
  virtual void clearSelection() {}
  virtual void clearLayer() {}
  virtual void selectDataPage() {}
  virtual void copyToLiveLayer() {} // the action page's CopyToLiveLayer
};

// A finished action of the selection page's action page.
struct TselAction {
  int32_t action = 0;                    // the action page's code
  bool onLive = false;                   // it worked on the live layer (fisLive)
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // action 3: the box to show, map units
  TgobArray* drawing = nullptr;          // action 4: the objects to copy; not owned
};

// Who asks doManualSelect: the drawing manager (selection cleared), a button,
// a hit list of hits (hitCount) or anything else.
enum class TmanualFrom { drawMan, button, hitList, other };

// Seams to the Map tab, the main window, the palette and the selection page.
struct TsideHooks {
  // Unset: the Project section gets the project panel (TprojectPanel) bound
  // to this bar and the Passive layers caption, and the other sections an
  // empty panel with their caption.
  TsectionFactory makeProjectPanel, makeLivelayerPanel, makeLayerPanel, makeSetPanel;
  // Binds the project panel's seams to the main window and the Map tab once
  // the default factory made it.
  std::function<void(TprojectPanel& panel)> bindProjectPanel;

  // Map tab.
  std::function<void()> hideFloating;       // child panel, layer editor, selection editor
  std::function<bool()> styleEditorShowing; // a style-set editor exists and is shown
  std::function<void()> freeStyleEditor;    // calls its onHide, frees it; nothing when none
  std::function<void()> repaintScaleBar;
  std::function<bool()> refreshNotice;   // true when the notice's height changed
  std::function<void()> doResize;        // the Map tab lays itself out again
  std::function<void()> updateShortcuts; // the shortcut strip's doUpdate
  std::function<void()> setDrawStyles;   // drawing manager gets the live layer's style engine
  std::function<void()> hideLayerEditor; // hides the layer editor, marks it hidden

  // Main window.
  std::function<void(TsideItem& projectSection)> doCaption;
  std::function<void(int32_t tab, const std::string& text)> setTabStatus;
  std::function<void(int32_t key, bool ctrl)> navKey; // navigation tool key release
  std::function<void(int32_t tab)> layerEditorTab;    // the layer editor switches tab
  // True when `sender` is the page-template panel, with its file name.
  std::function<bool(Tcontrol* sender, std::string& file)> templateFile;

  // Palette.
  std::function<void(Tcontrol* sender)> paletteChanged; // doChanged
  std::function<void(int32_t tool)> paletteSetTool;     // setTool
  std::function<int32_t()> paletteTool;                 // the palette's tool now
  std::function<int32_t()> paletteQueryId;              // getqueryId; < 0 the live layer

  // Tool manager: makes the select tool (21) when missing and sets its
  // `hidden` for the query layer index (< 0 the live layer: shown).
  std::function<void(int32_t queryIndex)> prepareSelectTool;

  // Selection page. makeSelPage makes it on the first press of the select
  // button (owner: the Map tab, which binds its onHide and onRefreshMap to
  // doSelectBut with the page's control) and keeps it; none: not made.
  std::function<TsideSelPage*()> makeSelPage;
  std::function<void()> selRefreshSoon; // view panel refreshTickCount := now + 200 ms
  std::function<int32_t()> selPageRoom; // Map tab height - scale bar - palette tools
  std::function<void(int32_t pageHeight)> placeUnderSelPage; // scale bar at it, palette under
  std::function<void()> placeScaleBarBack; // scale bar at its layout top, palette under
  std::function<void()> bindManualSelect;  // tool manager onSelect, drawman onClearSelection
  std::function<bool()> snapperHasManual;  // the snapper holds a hand selection
  std::function<void()> clearSnapperManual;
  std::function<void()> selectToolDrawClear;       // the select tool's DrawClear
  std::function<uint32_t()> tickCount = sideTicks; // the application's tick count
  static uint32_t sideTicks();
  // Redraws and the select tool, for the action page's actions.
  std::function<void()> redrawLive;                                          // TtoolMan::RedrawLive
  std::function<void()> redraw;                                              // TtoolMan::Redraw
  std::function<void()> refreshView;                                         // the view panel
  std::function<void(double x1, double y1, double x2, double y2)> zoomToBox; // neat scales
  std::function<void()> clearSelectTool; // the select tool's selection
  // The select tool works on the live drawing and selects objects first..last.
  std::function<void(int32_t first, int32_t last)> selectLive;
  std::function<void()> paletteFirstQuery; // the palette's query list shows its first entry
};

// The side bar of the Map tab.
class TsidePanel : public TsideBar {
public:
  // Adds the four sections, sets the Passive layers sub-caption from the
  // project, loads "banner.jpg" from programDir when present and binds the
  // bar's events. `project` and `toolsIni` are not owned and may be none;
  // hooks are copied. The program settings are settings().
  TsidePanel(Tcontrol* owner, Tproject* project, TZQini* toolsIni, TsideHooks hooks,
             const std::string& programDir = "");
  ~TsidePanel() override;
  const char* ClassName() const override { return "TsidePanel"; }
  const char* moduleName() const override { return "r_sideBar"; }

  // Makes the section's panel through its factory; nothing when it has one.
  void doNeedpanel(Tcontrol* section);
  // Hides floating editors, then refreshes the section's panel.
  void doOpen(Tcontrol* section);
  // The bar's close of the Project and Styles sections.
  void doCloseItem(Tcontrol* section);
  // The function-key list, drawn while every section is closed.
  void doPaint2(Tcontrol* sender);
  void doUpdatescale(Tcontrol* sender);
  // No sender: a project was opened, created or saved; the page-template
  // panel: its file becomes the project's; any other sender: a project
  // panel command or the main window after opening a project.
  void doProjectChanged(Tcontrol* sender);
  // The live layer's style set changed: the palette, the drawing manager and
  // the Styles section take it and the project is redrawn. The project's own
  // style set stays as it is: the passive layers hold its styles by uid, and
  // one set is never written over with another.
  void doStylesChanged(Tcontrol* sender);
  // Sender: the select button (a button: the page is made on first use,
  // prepared and placed), the page's control (its onHide or onRefreshMap),
  // or another control; every sender then hands the select tool's
  // selection to the page.
  void doSelectBut(Tcontrol* sender);
  // Carries out what the action page reports (the action table): redraws,
  // a zoom to its box, or its drawing copied into the live layer and
  // selected there.
  void doSelAction(const TselAction& a);
  // A hand selection for the selection page.
  void doManualSelect(TmanualFrom from, int32_t hitCount = 0);
  // Runs one function-key action (the table's codes).
  void doFkey(int32_t action);
  void reenter() {}
  // Keeps the canvas for doPaint2 while the bar paints.
  void Paint(Tcanvas& canvas) override;

  // The function-key list lines, "F<n> = <name>", of the bound keys in order.
  static std::vector<std::string> fkeyLines();

  // The Passive layers sub-caption for `count` layers: "" / "1 layer" / "n layers".
  static std::string layersSubCaption(int32_t count);
  // The Project section's status: the project's file name, else
  // [settings] "last project" (default and when empty "New project").
  std::string projectStatus() const;
  // The query layer after a project change: the first hitable layer (stack
  // order) for a version-3 project, else [options] "query layers" of the
  // tool options file (default "live layer"); written back there.
  std::string updateQueryLayer();
  // The selection page's layer from [options] "query layers": "live" and a
  // name that is not a layer of the project become "live layer".
  std::string selPageLayer() const;

  std::unique_ptr<Tcontrol> projectPanel;   // Project; none until first opened
  std::unique_ptr<Tcontrol> livelayerPanel; // Live layer
  std::unique_ptr<Tcontrol> layerPanel;     // Passive layers
  std::unique_ptr<Tcontrol> setPanel;       // Styles
  TsectionHooks projectHooks, liveHooks, layerHooks, setHooks;

  Tproject* project = nullptr; // not owned
  TZQini* toolsIni = nullptr;  // tool options file; not owned
  TsideHooks hooks;
  TsideSelPage* selPage = nullptr; // none until the select button is first pressed; not owned
  // The back-up store of saved drawing versions and live copies; none
  // until whoever builds the Map tab opens it.
  std::unique_ptr<TbackUpDB> backupStore;
  Tcontrol* selectButton = nullptr; // the palette's select button; not owned

private:
  void makeProjectPanel(TsideItem& section);
  std::unique_ptr<Tcontrol> newProjectPanel(TsideItem& section);
  void pressSelect(bool paletteButton);
  Tcanvas* fcanvas = nullptr; // the canvas of the paint in progress
  // The project and file the palette was last set for after a change: setting
  // the tool the palette already has again redraws the map, which the row
  // that changed the project has done already (and a second draw would fetch
  // the web tiles that Escape had just stopped).
  const Tproject* ftoolProject = nullptr;
  std::string ftoolFile;
};

// The selection page's finished actions and what the side bar does for them.
enum class TselEffect { redrawLive, zoomRedraw, copyToLive, clearSelection, redraw, refresh };
TselEffect selActionEffect(int32_t action);

} // namespace korvane
