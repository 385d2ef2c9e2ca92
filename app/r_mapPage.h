#pragma once
// The Map tab's page (TmapPage2): creates, owns and lays out what the user
// works with on the map (the view panel, the drawing manager with its tool
// manager, the tool palette, the side bar, the scale bar, the data-source
// notice and the project shortcut strip), sets the first view of a session,
// carries out every go-to request and saves the map as a calibrated image,
// a drawing extract or (through seams) a PDF page, a quick printout or a
// Google Earth overlay.
//
// The palette (TtoolPick) and the side bar are reached through the small
// interfaces below; `makeSideBar` puts another control in the side bar's
// place. The main window's parts the
// page calls are std::function seams of TmapWindowLinks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TchildPanel;
class TdelayedOwner;
class TdrawMan;
class Tbitmap;
class TdibSection;
class Tgob;
class TgobArray;
class Tlayer;
class TlivelayerPanel;
class TmacroHub;
class TmicroStyle;
class TimagePage;
class Tnotice;
class TscalePanel;
class TshortGroup;
class Tview;
class TviewHistory;
class TviewPanel;
class TZQdlg;
class TmapPage2;

// What the page needs of the tool palette. The palette object is the sender
// of the page's "tool of the project" go-to (doNavigate case 3).
class TmapPalette : public TzqObject {
public:
  TmapPalette() : TzqObject("") {}
  ~TmapPalette() override = default;
  const char* moduleName() const override { return "r_mapPage"; }

  virtual Tcontrol& control() = 0;
  // Makes tool `tool` current in the palette and the tool manager.
  virtual void setTool(int32_t tool) = 0;
  virtual int32_t tool() const = 0;
  virtual int32_t lastTool() const = 0; // the tool current before the last change
  // The palette's height as shown: minimised or full (pixels).
  virtual int32_t currentHeight() const = 0;
  // The colour under the cursor (BGRA, byte 3 opacity) shown in the palette.
  virtual void setColourV(uint32_t colour) { (void)colour; }
  // Fills the palette with its default tool set.
  virtual void defaultToolSet() {}

  std::function<void()> onMinimize;     // minimised or restored
  std::function<void()> onShow;         // shown again
  std::function<void()> onSelectBut;    // the select button was pressed
  std::function<void()> onScaleChanged; // the palette changed the scale
};

// What the page needs of the side bar (sections Project, Live layer,
// Passive layers and Styles). Every operation does nothing by default.
class TmapSideBar {
public:
  virtual ~TmapSideBar() = default;
  virtual Tcontrol& control() = 0;
  virtual void doSelectBut() {}
  virtual void doUpdatescale() {}
  virtual void doManualSelect() {}
  // Opens the section of code (3: Live layer) / selects the section at index.
  virtual void openSection(int32_t code) { (void)code; }
  virtual void selectSection(int32_t index) { (void)index; }
  virtual int32_t selectedCode() const { return 0; }
  // The layer panel: its rows follow a scale change; it lists the stack
  // again; it exists and is visible.
  virtual void refreshVisibility() {}
  virtual void updateLayers() {}
  virtual bool layerPanelVisible() const { return false; }
  // The live layer panel after its objects were saved as a layer.
  virtual void liveSavedAsLayer() {}
  // The Styles panel's tool follows the palette (drawing tools only).
  virtual void stylesSetTool(int32_t tool) { (void)tool; }
  // The Live layer section's panel; none until the section was first opened.
  virtual TlivelayerPanel* livelayerPanel() const { return nullptr; }
};

// The main window's parts the page calls; each does nothing when unbound.
struct TmapWindowLinks {
  std::function<void(int32_t x)> setDivider;        // the tab form's divider (TtabForm::setx)
  std::function<void()> refreshButtons;             // re-place the caption-row buttons
  std::function<void(TmapPage2& page)> openProject; // open the project named in page key
  std::function<void()> reloadLast;                 // the project panel reloads the last one
  std::function<void(const std::string& filename)> projectSaved; // caption and status texts
  std::function<void()> closeWindow;                             // the main window closes
  std::function<void(const std::string& text)> message;          // a message to the user
  std::function<void()> clearStatus; // the right-hand status text is cleared
  TmacroHub* macroHub = nullptr;     // the command executor; not owned
};

// The export's file picker and dialog, and seams of later subsystems (PDF,
// quick print, Google Earth), each of which fails clearly while unbound.
struct TmapExports {
  // Picks a file to save of `fileType` (remembered-folder group "image" or
  // "project") at a screen point (0, 0: default place); empty when cancelled.
  // Unset: the program's file picker (Tpick).
  std::function<std::string(int32_t screenx, int32_t screeny, const std::string& group,
                            int32_t fileType)>
      pickSave;
  // A one-page PDF `widthMM` wide (page output).
  std::function<bool(TdibSection& bm, const std::string& filename, double widthMM)> pdf;
  // Quick print of the bitmap with a 10 mm margin (printing).
  std::function<bool(TdibSection& bm)> quickPrint;
  // A Google Earth overlay of the image file over the box.
  std::function<bool(const std::string& image, const std::string& title, double x1, double y1,
                     double x2, double y2)>
      googleEarth;
};

// Export formats of saveImage (file-type codes).
constexpr int32_t mapExport_extract = 1, mapExport_bmp = 3, mapExport_tiff = 4, mapExport_jpeg = 5,
                  mapExport_pdf = 33, mapExport_google = 125, mapExport_print = 1000;

class TmapPage2 : public TZQcontrol {
public:
  // Builds the page's children in order on `owner` (the main window's tab
  // sheet) for the global `project`; `projectStyles` is the style engine of
  // the project's layers. Sets `navman`, `toolsIni` and `defaultWidth`
  // (ui/frame). configDir as TdrawMan's (empty: the configuration folder).
  TmapPage2(Tcontrol* owner, TmicroStyle* projectStyles, const std::string& configDir = "");
  // Frees the selection parts, the palette and the drawing manager, then
  // the remaining children.
  ~TmapPage2() override;
  const char* ClassName() const override { return "TmapPage2"; }
  const char* moduleName() const override { return "r_mapPage"; }

  // Layout (pixels scaled by Tos::gp): the left column 290 wide; the side bar
  // from 12 down to the scale bar (41 high) above the palette, above the
  // notice at the foot. Without the palette the view takes the whole page.
  // The map is redrawn afterwards.
  void doResize();
  // The same layout after a change in the left column (the notice's height,
  // a side bar row): the map is redrawn only when the view changed size or
  // has never been drawn, so that the draw of the action that caused the
  // change stays the only one.
  void relayout();
  // The left column only.
  void doMinimize();
  void Paint(Tcanvas& canvas) override;

  // Go-to requests by sender: the undo store, a TDelayedEvent (the first view
  // of the session), the palette, a drawing, a layer, the shortcut manager
  // or the navigation manager.
  void doNavigate(TzqObject* sender);
  // The first view of a layer added to a new or empty map.
  void doFirstNavigate(Tlayer& layer);
  void doStartNavigate(); // the first view of the session (the window's delayed start step)
  void doPostMacro(TzqObject* sender);
  void doChangeTool(TzqObject* sender);
  void zoomTo(double x1, double y1, double x2, double y2);
  // Draws the layer stack into `bm` at the map view's aspect ratio (its
  // height follows; width 0 takes the view panel's).
  void doDrawImage(Tbitmap& bm);
  // Map export by format (mapExport_*) from a screen point; false (cause in
  // err()) on a failure, true also when the user cancelled.
  bool saveImage(int32_t screenx, int32_t screeny, int32_t format);
  // The scripted map image; see TimageSave.
  bool saveImage(const std::string& filename, int32_t width, int32_t height, double x, double y,
                 double scale, double ppmm);
  void leave();
  // The live layer's objects saved to `filename` and added as a layer.
  void doSaveLiveasLayer(const std::string& filename);
  void doDrawFinished(TzqObject* sender);
  void doRedrawLiveLayer(TzqObject* sender);
  void doRedraw(TzqObject* sender);
  void doMouseMove2(TzqObject* sender);
  void doMouseLeave(TzqObject* sender);
  // A cursor move over the map while the side bar shows its Live layer
  // section: the section's cursor-over panel shows and reports the live
  // object under the cursor when it is another than the one reported last
  // (not while the attribute picker is current with a button down).
  void doHoverReport();
  void doCloseDlgs(TzqObject* sender);
  void closeDown();

  // The view panel's view; not owned.
  Tview* view = nullptr;
  int32_t firstTool = 0;             // the project's tool at creation; 0 once applied
  TshortGroup* shortGroup = nullptr; // child of the view panel, freed with it
  std::unique_ptr<Tnotice> notice;
  double lastScale = 0; // the view scale at the end of the last full redraw
  std::unique_ptr<TviewPanel> viewpanel;
  std::unique_ptr<TchildPanel> childPanel;
  std::unique_ptr<TdrawMan> drawman;
  std::unique_ptr<TmapPalette> toolPick;
  std::unique_ptr<TscalePanel> scalePanel;
  std::unique_ptr<TmapSideBar> sidepanel;
  // The views shown this session (the tool manager's and the project's view
  // history); outlives the drawing manager.
  std::unique_ptr<TviewHistory> viewHistory;

  TmapWindowLinks links;
  TmapExports exports;

  // The maker of the side bar on this page: by default the Map side bar
  // (TsidePanel); tests put a stand-in here.
  static std::function<std::unique_ptr<TmapSideBar>(TmapPage2& page)> makeSideBar;
  static std::unique_ptr<TmapSideBar> mapSideBar(TmapPage2& page);

  // The file names of the last export: image and companions.
  std::string lastExport;

private:
  void firstView();
  void navFromNavMan();
  void navFromShortcut(TzqObject* sender);
  void defaultView();
  void layoutNotice(int32_t& n);
  // doResize's layout without the redraw; false without a view.
  bool layoutPage();
  // Stacks palette and scale bar from the bottom of the left column of width
  // w, above a notice n high, and the side bar from the top down to the scale
  // bar, `overlap` pixels into it.
  void stackLeftColumn(int32_t w, int32_t n, int32_t overlap);
  bool exportImage(int32_t screenx, int32_t screeny, int32_t format);
  bool exportExtract(int32_t screenx, int32_t screeny);
  std::unique_ptr<TdelayedOwner> delays;
};

} // namespace korvane
